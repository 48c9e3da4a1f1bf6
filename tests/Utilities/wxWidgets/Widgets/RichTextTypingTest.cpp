// The rich-text control under real input through the X server: these cases need the keyboard
// focus and run one at a time.
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"
#include "tests/Utilities/wxWidgets/Widgets/ManyPictures.h"
#include "tests/Utilities/wxWidgets/Widgets/RichTextTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/StoredRichText.h"

namespace {

class OneProposal : public RichTextControl::Dictionary {
public:
    ~OneProposal() override = default;
    MyArray<MyString> GetCompletions(const MyString& typedWord, unsigned long, bool&) override
    {
        MyArray<MyString> result;
        result.AddElement(MyString("%sdef", typedWord.GetCString()));
        return result;
    }
};

class RichTextTypingTest : public RichTextFixture {
protected:
    // Bare Xvfb has no window manager: the keyboard goes where the pointer is.
    bool Focus(wxWindow& window)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window.GetScreenRect().GetPosition() + wxPoint(5, 5));
        window.SetFocus();
        return guitest::WaitUntil([&] { return wxWindow::FindFocus() == &window; });
    }
};

TEST_F(RichTextTypingTest, CtrlSpaceCompletesTheTypedWord)
{
    OneProposal dictionary;
    RichTextControl& typing = MakeControl(&dictionary);
    ASSERT_TRUE(Focus(typing));
    wxUIActionSimulator sim;
    sim.Text("ab");
    ASSERT_TRUE(guitest::WaitUntil([&] { return typing.GetValue() == "ab"; })) << typing.GetValue();
    sim.Char(WXK_SPACE, wxMOD_CONTROL);
    EXPECT_TRUE(guitest::WaitUntil([&] { return typing.GetValue().Trim() == "abdef"; })) << typing.GetValue();
}

TEST_F(RichTextTypingTest, ToolbarActsOnTheFocusedControlOnly)
{
    auto* toolbar = new RichTextControl::RitchTextToolbar(m_frame, wxID_ANY, m_control);
    auto* other = new wxTextCtrl(m_frame, wxID_ANY, "plain");
    m_frame->GetSizer()->Add(toolbar, 0, wxEXPAND);
    m_frame->GetSizer()->Add(other, 0, wxEXPAND);
    m_frame->Layout();
    m_control->WriteText("word");
    m_control->SetSelection(0, 4);
    auto press = [&] {
        wxCommandEvent tool(wxEVT_MENU, RichTextControl::RitchTextToolbar::BoldId());
        tool.SetInt(1);
        tool.SetEventObject(toolbar);
        toolbar->GetEventHandler()->ProcessEvent(tool);
    };

    ASSERT_TRUE(Focus(*other));
    press();
    EXPECT_FALSE(m_control->IsSelectionBold());

    ASSERT_TRUE(Focus(*m_control));
    m_control->SetSelection(0, 4);
    press();
    EXPECT_TRUE(m_control->IsSelectionBold());
}

// A stored text of many small pictures: the answers, as they come, are laid out together, so
// that a key typed while they come is answered at once, and each picture is drawn at its size.
TEST_F(RichTextTypingTest, AKeyTypedWhileManyPicturesComeIsAnswered)
{
    for (const int count : storedrichtext::MANY_PICTURES) {
        SCOPED_TRACE(count);
        RichTextControl& control = *m_control;
        control.LoadFromBuffer(ToBuffer(storedrichtext::ManyPictures(count)));
        control.SetInsertionPoint(0);
        storedrichtext::ExpectAKeyAnsweredWhilePicturesCome(control, count, control, 'k', [&] {
            return control.GetValue().StartsWith("k");
        });
    }
}

// Keys typed while a pasted picture is read land after it, in the order typed.
TEST_F(RichTextTypingTest, KeysTypedAfterAPasteComeAfterThePicture)
{
    {
        wxClipboardLocker locked;
        ASSERT_FALSE(!locked);
        const std::string png = storedrichtext::SoundPng(2000, 1500);
        auto* data = new wxCustomDataObject(wxDataFormat("image/png"));
        data->SetData(png.size(), png.data());
        ASSERT_TRUE(wxTheClipboard->SetData(data));
    }
    m_control->WriteText("avant ");
    ASSERT_TRUE(Focus(*m_control));
    m_control->SetInsertionPointEnd();
    wxUIActionSimulator sim;
    sim.Char('v', wxMOD_CONTROL);
    sim.Text("apres");
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_control->GetValue().EndsWith("apres"); }, std::chrono::seconds(60)))
        << m_control->GetValue();
    EXPECT_FALSE(m_control->PastePending());
    // "avant ", the picture at 6, then the keys.
    auto* picture = dynamic_cast<RichTextPicture*>(m_control->GetFocusObject()->GetLeafObjectAtPosition(6));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(m_control->GetRange(7, 12), "apres");
    EXPECT_EQ(m_control->GetLastPosition(), 12);
    {
        wxClipboardLocker locked;
        wxTheClipboard->Clear();
    }
}

}  // namespace
