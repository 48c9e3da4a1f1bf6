// The rich-text control under real input through the X server: these cases need the keyboard
// focus and run one at a time.
#include <gtest/gtest.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/RichTextTestSupport.h"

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

}  // namespace
