// Long choice boxes: past 100 items the drop-down is a list (GTK's menu form fills in quadratic
// time), with the same items and selection as the toolkit's Set gives.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include "Utilities/wxWidgets/Widgets/ChoiceItems.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

bool DropsDownAsList(wxChoice& choice)
{
    gboolean list = FALSE;
    gtk_widget_style_get(choice.GetHandle(), "appears-as-list", &list, nullptr);
    return list != FALSE;
}

wxArrayString Items(size_t count)
{
    wxArrayString items;
    for (size_t i = 0; i < count; ++i)
        items.Add(wxString::Format("item %d", static_cast<int>(count - i)));
    return items;
}

std::vector<std::string> Texts(const wxChoice& choice)
{
    std::vector<std::string> texts;
    for (unsigned i = 0; i < choice.GetCount(); ++i)
        texts.push_back(choice.GetString(i).utf8_string());
    return texts;
}

TEST(ChoiceItems, PastAHundredItemsTheDropDownIsAListWithTheSameItems)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "choices");
    auto* set = new wxChoice(frame, wxID_ANY);
    auto* filled = new wxChoice(frame, wxID_ANY);
    ASSERT_TRUE(guitest::ShowAndWait(*frame));
    struct Case {
        size_t count;
        bool list;
    } cases[] = {{3, false}, {kChoiceMenuItems, false}, {kChoiceMenuItems + 1, true}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        set->Set(Items(c.count));
        set->SetSelection(1);
        SetChoiceItems(*filled, Items(c.count));
        filled->SetSelection(1);
        // Once a list, the box stays one when it gets shorter again.
        EXPECT_EQ(DropsDownAsList(*filled), c.list);
        EXPECT_EQ(Texts(*filled), Texts(*set));
        EXPECT_EQ(filled->GetSelection(), 1);
        EXPECT_EQ(filled->GetStringSelection(), set->GetStringSelection());
    }
    frame->Destroy();
    guitest::ProcessPendingEvents();
}

}  // namespace
