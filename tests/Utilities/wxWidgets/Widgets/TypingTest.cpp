// Real typing through the X server's test extension: these cases need the keyboard focus and
// run one at a time.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "Utilities/wxWidgets/Widgets/HourCtrl.h"
#include "Utilities/wxWidgets/Widgets/TextCtrl.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

class TypingTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "typing", wxPoint(0, 0), wxSize(300, 120));
        number = new TextCtrl(frame, wxID_ANY, true);
        hour = new HourCtrl(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(number, 0, wxEXPAND | wxALL, 5);
        sizer->Add(hour, 0, wxEXPAND | wxALL, 5);
        frame->SetSizer(sizer);
        frame->Layout();
        ASSERT_TRUE(guitest::ShowAndWait(*frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::ProcessPendingEvents();
    }

    // Puts the pointer over `control` (bare Xvfb has no window manager: the keyboard goes
    // where the pointer is) and gives it the focus.
    bool Focus(wxWindow& control)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(control.GetScreenRect().GetPosition() + wxPoint(5, 5));
        control.SetFocus();
        return guitest::WaitUntil([&] { return wxWindow::FindFocus() == &control; });
    }

    wxFrame* frame = nullptr;
    TextCtrl* number = nullptr;
    HourCtrl* hour = nullptr;
};

TEST_F(TypingTest, NumberFieldTypesTheSeparatorForAPointAndDropsLetters)
{
    ASSERT_TRUE(Focus(*number));
    wxUIActionSimulator().Text("3.1x4.5");
    EXPECT_TRUE(guitest::WaitUntil([&] { return number->GetValue() == "3,145"; }))
        << number->GetValue();
}

TEST_F(TypingTest, NumberFieldRefusesCtrlV)
{
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject("abc"));
        wxTheClipboard->Close();
    }
    // A plain field pastes, so the clipboard holds the text.
    auto* plain = new TextCtrl(frame, wxID_ANY, false);
    frame->GetSizer()->Add(plain, 0, wxEXPAND | wxALL, 5);
    frame->Layout();
    ASSERT_TRUE(Focus(*plain));
    wxUIActionSimulator sim;
    sim.Char('v', wxMOD_CONTROL);
    ASSERT_TRUE(guitest::WaitUntil([&] { return plain->GetValue() == "abc"; })) << plain->GetValue();

    ASSERT_TRUE(Focus(*number));
    sim.Text("12");
    sim.Char('v', wxMOD_CONTROL);
    sim.Text("3");
    EXPECT_TRUE(guitest::WaitUntil([&] { return number->GetValue() == "123"; })) << number->GetValue();
}

TEST_F(TypingTest, HourFieldIsOverwrittenDigitByDigit)
{
    hour->Set(MyHour(9, 5));
    ASSERT_TRUE(Focus(*hour));
    hour->SetSelection(0, 1);
    wxUIActionSimulator().Text("27314");
    EXPECT_TRUE(guitest::WaitUntil([&] { return hour->GetValue() == "23-14"; }))
        << hour->GetValue();
    long from = 0, to = 0;
    hour->GetSelection(&from, &to);
    EXPECT_EQ(from, 4);
    EXPECT_EQ(to, 5);
}

}  // namespace
