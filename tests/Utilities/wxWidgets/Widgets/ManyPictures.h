#pragma once

// A stored formatted text of many small pictures, and the check that a real key is answered
// while their answers come, for every program that shows such a text (the control, the entry,
// the history viewer). Real input: the cases that use it run one at a time.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/uiaction.h>

#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/StoredRichText.h"

namespace storedrichtext {

// The counts of pictures the cases load: a layout for each answer made a key wait seconds at
// the first and minutes at the second.
inline const int MANY_PICTURES[] = {100, 400};
inline const wxSize MANY_PICTURES_SIZE(24, 16);

// The stored form of one paragraph of `count` sound PNGs of MANY_PICTURES_SIZE.
inline std::string ManyPictures(int count)
{
    const std::string picture =
        ImageElement(SoundPng(MANY_PICTURES_SIZE.x, MANY_PICTURES_SIZE.y), wxBITMAP_TYPE_PNG);
    std::string pictures;
    for (int i = 0; i < count; ++i)
        pictures += picture;
    return WithContent(pictures);
}

// The pictures of `control`'s paragraphs, in order.
inline std::vector<RichTextPicture*> PicturesOf(wxRichTextCtrl& control)
{
    std::vector<RichTextPicture*> found;
    for (auto paragraph = control.GetBuffer().GetChildren().GetFirst(); paragraph; paragraph = paragraph->GetNext()) {
        auto* box = dynamic_cast<wxRichTextCompositeObject*>(paragraph->GetData());
        for (auto child = box ? box->GetChildren().GetFirst() : nullptr; child; child = child->GetNext()) {
            if (auto* picture = dynamic_cast<RichTextPicture*>(child->GetData()))
                found.push_back(picture);
        }
    }
    return found;
}

// With `control` just given ManyPictures(count): a real `key` typed into `target` (the pointer
// moved over it, as bare Xvfb has no window manager) is answered, as `answered` says, while
// the answers come, far within the seconds a layout for each answer takes; then every picture
// comes, drawn at its size.
inline void ExpectAKeyAnsweredWhilePicturesCome(wxRichTextCtrl& control, int count, wxWindow& target, int key,
                                                const std::function<bool()>& answered)
{
    wxUIActionSimulator sim;
    sim.MouseMove(target.GetScreenRect().GetPosition() + wxPoint(5, 5));
    target.SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == &target; }));
    sim.Char(key);
    EXPECT_TRUE(guitest::WaitUntil(answered, std::chrono::milliseconds(1500))) << "the key was not answered";
    const std::vector<RichTextPicture*> shown = PicturesOf(control);
    ASSERT_EQ(shown.size(), static_cast<size_t>(count));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return std::all_of(shown.begin(), shown.end(), [](RichTextPicture* p) { return p->HasPicture(); }); },
        std::chrono::milliseconds(60000)));
    guitest::ProcessPendingEvents();
    for (RichTextPicture* picture : shown)
        ASSERT_EQ(picture->GetOriginalImageSize(), MANY_PICTURES_SIZE);
}

}  // namespace storedrichtext
