#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dateevt.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "Utilities/DateUtility.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/wxWidgets/Widgets/CheckBox.h"
#include "Utilities/wxWidgets/Widgets/DateCtrl.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include "Utilities/wxWidgets/Widgets/HourCtrl.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/TextCtrl.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// Keys go through the control's own event handler as the toolkit delivers them: the key press,
// then, when no handler consumed it, the character. A character that no handler consumed is
// what the native field would insert: the harness does that (replacing the selection), which
// also sends the text-changed event. True when the key reached the native field.
bool Press(wxTextCtrl& control, int key)
{
    for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.m_uniChar = key < WXK_START ? key : 0;
        event.SetEventObject(&control);
        if (control.GetEventHandler()->ProcessEvent(event)) {
            guitest::ProcessPendingEvents();
            return false;
        }
    }
    if (key >= 32 && key < WXK_START)
        control.WriteText(wxString(wxUniChar(key)));
    guitest::ProcessPendingEvents();
    return true;
}

void Type(wxTextCtrl& control, const std::string& keys)
{
    for (char key : keys)
        Press(control, static_cast<unsigned char>(key));
}

// The focus loss the toolkit sends `text` as the focus leaves it.
void SendFocusLoss(wxTextCtrl& text)
{
    wxFocusEvent event(wxEVT_KILL_FOCUS, text.GetId());
    event.SetEventObject(&text);
    text.ProcessWindowEvent(event);
}

class InputControlsTest : public testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "controls"); }
    void TearDown() override { frame->Destroy(); guitest::ProcessPendingEvents(); }

    // The focus moves from `text` to another window of the program, as a click moves it: the
    // toolkit names that window for the focus at once.
    void Leave(wxTextCtrl& text) const
    {
        frame->SetFocus();
        SendFocusLoss(text);
    }

    wxFrame* frame = nullptr;
};

TEST_F(InputControlsTest, NumberFieldFiltersKeySequences)
{
    struct Case {
        const char* name;
        std::string before;  // text, caret at its end unless `caret` says
        long caret;
        std::string keys;
        std::string shown;
        unsigned long digits = 0;
        unsigned long decimals = 3;
    } const cases[] = {
        {"point types the separator", "", -1, "12.5", "12,5"},
        {"one separator at most", "", -1, "1,2,3.4", "1,234"},
        {"letters and minus are dropped", "", -1, "-a1b2 e", "12"},
        {"decimals limited", "1,25", -1, "7", "1,257"},
        {"decimals full", "1,257", -1, "8", "1,257"},
        {"two decimals full", "1,25", -1, "9", "1,25", 0, 2},
        {"integer part free before separator", "1,25", 0, "9", "91,25", 0, 2},
        {"integer digits full before separator", "123,4", 1, "5", "123,4", 3},
        {"integer digits below the limit", "12,4", 0, "5", "512,4", 3},
        {"no separator, digits not limited", "12345", -1, "67", "1234567", 3},
        {"no decimals: separators do nothing", "", -1, "1.2,3", "123", 0, 0},
        {"ctrl+v refused", "1", -1, "\x16", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextCtrl control(frame, wxID_ANY, true);
        control.SetNbDigits(c.digits);
        control.SetNbDecimals(c.decimals);
        control.ChangeValue(c.before);
        control.SetInsertionPoint(c.caret < 0 ? control.GetLastPosition() : c.caret);
        Type(control, c.keys);
        EXPECT_EQ(control.GetValue().utf8_string(), c.shown);
    }
}

TEST_F(InputControlsTest, NumberFieldShowsItsSeparatorAndExchangesCommas)
{
    TextCtrl control(frame, wxID_ANY, true);
    control.SetSeparator('.');
    MyArray<char> accepted;
    accepted.AddElement(',');
    control.SetAcceptedSeparators(accepted);
    Type(control, "3,14");
    EXPECT_EQ(control.GetValue(), "3.14");
    EXPECT_STREQ(control.Get().GetCString(), "3,14");
    control.Set("2,5");
    EXPECT_EQ(control.GetValue(), "2.5");

    // Control keys and the arrows pass to the field.
    EXPECT_TRUE(Press(control, WXK_BACK));
    EXPECT_TRUE(Press(control, WXK_LEFT));
}

TEST_F(InputControlsTest, PlainTextFieldAcceptsEveryKeyAndKeepsCommas)
{
    TextCtrl control(frame, wxID_ANY, false, TextCtrl::NORMAL_STYLE);
    Type(control, "a-1,2.");
    EXPECT_EQ(control.GetValue(), "a-1,2.");
    EXPECT_TRUE(Press(control, 22));
    control.Set("x,y");
    EXPECT_STREQ(control.Get().GetCString(), "x,y");
    EXPECT_EQ(TextCtrl::MULTILINE_STYLE, wxTE_MULTILINE | wxTE_PROCESS_ENTER);
}

TEST_F(InputControlsTest, HourFieldReadsAndWritesItsText)
{
    HourCtrl control(frame, wxID_ANY);
    EXPECT_THROW(control.Get(), HourCtrl::InternalError);
    control.Set(MyHour(9, 5));
    EXPECT_EQ(control.GetValue(), "09-05");
    control.ChangeValue("7:30");
    EXPECT_EQ(control.Get(), MyHour(7, 30, 0));
    control.ChangeValue("12");
    try {
        control.Get();
        FAIL();
    } catch (const HourCtrl::InternalError& e) {
        EXPECT_STREQ(e.GetDescription().GetCString(),
                     "HourCtrl::Get : Cannot convert control data to hour : 12");
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "Get");
    }
    EXPECT_EQ(control.GetValue(), "12");
}

TEST_F(InputControlsTest, HourFieldEditsInPlace)
{
    struct Case {
        const char* name;
        const char* before;
        long position;  // the selected character
        std::string keys;
        const char* shown;
        long selected;  // start of the one-character selection afterwards
        long selectedEnd = -1;  // its end, when not selected + 1
    } const cases[] = {
        {"2 over a units digit above 3", "09-05", 0, "2", "20-05", 1},
        {"2 over a units digit up to 3", "13-05", 0, "2", "23-05", 1},
        {"3 at the hour tens dropped", "09-05", 0, "3", "09-05", 0},
        {"hour units above 3 after 2 dropped", "20-05", 1, "4", "20-05", 1},
        {"hour units jump over the separator", "10-05", 1, "7", "17-05", 3},
        {"6 at the minute tens dropped", "09-05", 3, "6", "09-05", 3},
        {"minute tens then units", "09-05", 3, "42", "09-42", 4},
        {"last digit stays selected", "09-05", 4, "7", "09-07", 4},
        {"whole time typed", "00-00", 0, "1230", "12-30", 4},
        {"non-digits dropped", "09-05", 0, "-a \b", "09-05", 0},
        // The caret goes to 3 with nothing selected; the full field takes no further digit.
        {"on the separator the caret goes to 3", "09-05", 2, "5", "09-05", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HourCtrl control(frame, wxID_ANY);
        control.ChangeValue(c.before);
        control.SetSelection(c.position, c.position + 1);
        Type(control, c.keys);
        EXPECT_EQ(control.GetValue(), c.shown);
        long from = 0, to = 0;
        control.GetSelection(&from, &to);
        EXPECT_EQ(from, c.selected);
        EXPECT_EQ(to, c.selectedEnd < 0 ? c.selected + 1 : c.selectedEnd);
    }
}

TEST_F(InputControlsTest, HourFieldArrowsMoveOneDigitAndSkipTheSeparator)
{
    struct Case {
        long from;
        int key;
        long to;
    } const cases[] = {
        {1, WXK_RIGHT, 3}, {1, WXK_UP, 3},  {3, WXK_LEFT, 1}, {3, WXK_DOWN, 1},
        {0, WXK_LEFT, 0},  {4, WXK_RIGHT, 4}, {0, WXK_RIGHT, 1}, {4, WXK_LEFT, 3},
    };
    HourCtrl control(frame, wxID_ANY);
    control.Set(MyHour(9, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        control.SetSelection(c.from, c.from + 1);
        EXPECT_FALSE(Press(control, c.key));
        long from = 0, to = 0;
        control.GetSelection(&from, &to);
        EXPECT_EQ(from, c.to);
        EXPECT_EQ(to, c.to + 1);
        EXPECT_EQ(control.GetValue(), "09-05");
    }
}

TEST_F(InputControlsTest, HourFieldSelectsAfterAClickEnds)
{
    HourCtrl control(frame, wxID_ANY);
    control.Set(MyHour(9, 5));
    for (const auto& [caret, selected] : {std::pair<long, long>{2, 3}, {5, 4}, {0, 0}}) {
        control.SetInsertionPoint(caret);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(&control);
        control.GetEventHandler()->ProcessEvent(up);
        guitest::ProcessPendingEvents();
        long from = 0, to = 0;
        control.GetSelection(&from, &to);
        EXPECT_EQ(from, selected) << caret;
        EXPECT_EQ(to, selected + 1) << caret;
    }
}

TEST_F(InputControlsTest, FreshHourFieldTakesOnlyTheHourDigits)
{
    HourCtrl control(frame, wxID_ANY);
    Type(control, "1-234");
    EXPECT_EQ(control.GetValue(), "12");
}

TEST_F(InputControlsTest, DatePickerCanBeLeftEmpty)
{
    DateCtrl control(frame, wxID_ANY, true, false);
    EXPECT_EQ(control.GetName(), "datectrl");
    EXPECT_TRUE(control.AllowsNone());
    EXPECT_EQ(control.Get(), MyDate::INVALID_DATE);
    EXPECT_FALSE(control.GetValidity().GetValue());

    control.Set(MyDate(29, 2, 2024), true);
    EXPECT_EQ(control.Get(), MyDate(29, 2, 2024));
    EXPECT_EQ(control.GetTextCtrl()->GetValue(), "29/02/2024");
    EXPECT_TRUE(control.GetValidity().GetValue());
    control.Set(MyDate(1, 3, 2024), false);
    EXPECT_EQ(control.Get(), MyDate::INVALID_DATE);

    control.Set(MyDate(1, 3, 2024), true);
    EXPECT_THROW(control.Set(MyDate(31, 2, 2024), true), DateUtility::InvalidData);
    EXPECT_EQ(control.Get(), MyDate(1, 3, 2024));
}

// A text typed into the picker and the focus leaving it: what it then holds and shows, and
// whether it refused it. The picker holds 1 February 2000 before each text. A refused text stays
// as typed, marked, while the date held stays; mended, it reads and the mark goes.
TEST_F(InputControlsTest, DatePickerReadsTypedTextsDayFirstAndRefusesTheRestKeepingItsDate)
{
    const auto registry = std::make_unique<MyStaticInitialisator>();  // the refusal's text
    const struct {
        const char* typed;
        bool allowNone;
        const char* held;  // afterwards; "" for no date
        bool refused;
    } cases[] = {
        {"15/03/1970", false, "15/03/1970", false},
        {"05/03/1970", false, "05/03/1970", false},  // the 5th of March
        {"5/3/1970", false, "05/03/1970", false},
        {"15.03.1970", false, "15/03/1970", false},
        {"31/02/1970", false, "01/02/2000", true},
        {"01/01/0000", false, "01/02/2000", true},
        {"03/15/1970", false, "01/02/2000", true},
        {"15/03/70", false, "01/02/2000", true},
        {"", false, "01/02/2000", true},
        {"", true, "", false},
        {"pas une date", true, "01/02/2000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"" + (c.allowNone ? " (no date allowed)" : ""));
        DayFirstDatePicker picker(frame, wxID_ANY, wxDateTime(1, wxDateTime::Feb, 2000), c.allowNone);
        int notified = 0;
        picker.Bind(wxEVT_DATE_CHANGED, [&notified](wxDateEvent&) { ++notified; });
        wxTextCtrl& text = *picker.GetTextCtrl();
        const wxColour unmarked = text.GetBackgroundColour();
        ASSERT_EQ(text.GetValue(), "01/02/2000");
        text.SelectAll();
        if (*c.typed == '\0')
            text.Clear();
        else
            text.WriteText(wxString::FromUTF8(c.typed));
        const auto leave = [&] {
            Leave(text);
            guitest::ProcessPendingEvents();  // the refusal comes after the focus change
        };
        if (c.refused) {
            wxTEST_DIALOG(leave(), wxExpectModal<wxMessageDialog>(wxID_OK));
        } else {
            leave();
        }
        EXPECT_EQ(text.GetValue().utf8_string(), c.refused ? c.typed : c.held);
        const wxString held = picker.GetDate().IsValid()
                                  ? DateUtility::ToDayFirstText(DateUtility::FromWxDateToMyDate(picker.GetDate()))
                                  : wxString();
        EXPECT_EQ(held.utf8_string(), c.held);
        EXPECT_EQ(notified, c.refused ? 0 : 1);
        EXPECT_EQ(picker.HoldsRefusedText(), c.refused);
        EXPECT_EQ(text.GetBackgroundColour() != unmarked, c.refused) << "marked";
        EXPECT_EQ(picker.ConfirmTyped(true), !c.refused);
        if (!c.refused)
            continue;
        // Mended: the text reads, the mark goes with the refusal.
        text.SelectAll();
        text.WriteText("28/02/1970");
        EXPECT_FALSE(picker.HoldsRefusedText());
        EXPECT_EQ(text.GetBackgroundColour(), unmarked);
        EXPECT_TRUE(picker.ConfirmTyped(false));
    }
}

// Inside a step that comes after the user's last action (the program's exit), a refusal the
// focus change reported for this very text is refused without a second box, the text given the
// focus all the same; a press in the program since, or the text typed again, says it again.
// Outside such a step every save reports it.
TEST_F(InputControlsTest, DatePickerGateSaysNotAgainWhatTheSameActionSaid)
{
    const auto registry = std::make_unique<MyStaticInitialisator>();
    DayFirstDatePicker picker(frame, wxID_ANY, wxDateTime(1, wxDateTime::Feb, 2000), false);
    wxTextCtrl& text = *picker.GetTextCtrl();
    text.SelectAll();
    text.WriteText("31/02/1990");
    const auto leave = [&] { Leave(text); };
    const auto press = [&] {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    };
    {
        const DayFirstDatePicker::UnrepeatedRefusals gate;
        wxTEST_DIALOG({
            leave();
            guitest::ProcessPendingEvents();
            EXPECT_FALSE(picker.ConfirmTyped(false));
        }, wxExpectModal<wxMessageDialog>(wxID_OK));
        wxWindow* focus = wxWindow::FindFocus();
        EXPECT_TRUE(focus == &text || focus == &picker) << "refused without a box, the date did not get the focus";
        press();
        wxTEST_DIALOG(EXPECT_FALSE(picker.ConfirmTyped(false)), wxExpectModal<wxMessageDialog>(wxID_OK));
        {
            guitest::NoDialog none;
            EXPECT_FALSE(picker.ConfirmTyped(false)) << "said by this gate, nothing pressed since";
        }
        text.SelectAll();
        text.WriteText("31/02/1990");
        wxTEST_DIALOG(EXPECT_FALSE(picker.ConfirmTyped(false)), wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    wxTEST_DIALOG(EXPECT_FALSE(picker.ConfirmTyped(false)), wxExpectModal<wxMessageDialog>(wxID_OK));
}

// A refused text too long for the toolkit's box (a paste of 5,000 characters without a blank)
// is reported in a box that stays inside the screen, its OK button in it.
TEST_F(InputControlsTest, DatePickerSaysALongRefusedTextInsideTheScreen)
{
    const auto registry = std::make_unique<MyStaticInitialisator>();
    DayFirstDatePicker picker(frame, wxID_ANY, wxDateTime(1, wxDateTime::Feb, 2000), false);
    picker.GetTextCtrl()->ChangeValue(wxString(std::string(5000, '9')));
    struct Inside : wxExpectModalBase<MyMessageDialog> {
        int OnInvoked(MyMessageDialog* dialog) const override
        {
            const wxRect screen = wxDisplay(0u).GetClientArea();
            EXPECT_TRUE(screen.Contains(dialog->GetRect())) << "the box stands out of the screen";
            EXPECT_NE(dialog->GetMessage().Find(std::string(5000, '9')), wxNOT_FOUND);
            auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
            EXPECT_NE(ok, nullptr);
            if (ok != nullptr) {
                wxRect place(ok->GetPosition(), ok->GetSize());
                for (wxWindow* up = ok->GetParent(); up != dialog; up = up->GetParent())
                    place.Offset(up->GetPosition());
                EXPECT_TRUE(wxRect(wxPoint(0, 0), dialog->GetClientSize()).Contains(place)) << "OK is off the box";
            }
            return wxID_OK;
        }
    };
    wxTEST_DIALOG(EXPECT_FALSE(picker.ConfirmTyped(false)), Inside());
}

// The message box of a refusal, answered OK after taking the focus from the text as a shown
// box does.
class RefusalTakingTheFocus : public wxExpectModalBase<wxMessageDialog, RefusalTakingTheFocus> {
public:
    explicit RefusalTakingTheFocus(wxTextCtrl& text) : m_text(text) {}

protected:
    int OnInvoked(wxMessageDialog*) const override
    {
        SendFocusLoss(m_text);
        return wxID_OK;
    }

private:
    wxTextCtrl& m_text;
};

// A refused text is reported once whichever comes first, the message of the focus loss or the
// save's (whose box takes the focus from the text); a save asked again says it again, a quiet
// one never. A save's refusal gives the text the focus back: the focus loss that follows,
// nothing typed, says nothing more.
TEST_F(InputControlsTest, DatePickerSaysARefusalOncePerFocusLossAndAtEachSaveAfter)
{
    const auto registry = std::make_unique<MyStaticInitialisator>();
    DayFirstDatePicker picker(frame, wxID_ANY, wxDateTime(1, wxDateTime::Feb, 2000), false);
    wxTextCtrl& text = *picker.GetTextCtrl();
    text.SelectAll();
    text.WriteText("31/02/1990");
    const auto leave = [&] { Leave(text); };
    // A save before the focus change is over (the button the focus went to): its message only.
    wxTEST_DIALOG({
        leave();
        EXPECT_FALSE(picker.ConfirmTyped(false));
        guitest::ProcessPendingEvents();
    }, wxExpectModal<wxMessageDialog>(wxID_OK));
    // The focus loss's message first: the save after it says it again. (Typed again: the first
    // focus loss after a save's refusal, which gave the text the focus, says nothing more.)
    text.SelectAll();
    text.WriteText("31/02/1990");
    wxTEST_DIALOG({
        leave();
        guitest::ProcessPendingEvents();
        EXPECT_FALSE(picker.ConfirmTyped(false));
    }, wxExpectModal<wxMessageDialog>(wxID_OK), wxExpectModal<wxMessageDialog>(wxID_OK));
    {
        guitest::NoDialog none;
        EXPECT_FALSE(picker.ConfirmTyped(true));
        // A save while the text still has the focus: its box takes it, and nothing more is reported.
        wxTEST_DIALOG({
            EXPECT_FALSE(picker.ConfirmTyped(false));
            guitest::ProcessPendingEvents();
        }, RefusalTakingTheFocus(text));
    }
    EXPECT_EQ(text.GetValue(), "31/02/1990");
    EXPECT_TRUE(picker.GetDate().IsSameDate(wxDateTime(1, wxDateTime::Feb, 2000)));
    // A date set by the program replaces the refused text: nothing is reported of it any more.
    leave();
    picker.SetDate(wxDateTime(3, wxDateTime::Mar, 2001));
    {
        guitest::NoDialog none;
        guitest::ProcessPendingEvents();
        EXPECT_TRUE(picker.ConfirmTyped(false));
    }
    EXPECT_EQ(text.GetValue(), "03/03/2001");
}

// The focus gone from the program (another program's window, the window manager moving this
// one) says nothing: the text stays as typed, marked; once the focus moves on inside the
// program the refusal is reported, and a save says it again.
TEST_F(InputControlsTest, DatePickerSaysARefusalOnlyWhenTheFocusMovesInsideTheProgram)
{
    const auto registry = std::make_unique<MyStaticInitialisator>();
    DayFirstDatePicker picker(frame, wxID_ANY, wxDateTime(1, wxDateTime::Feb, 2000), false);
    wxTextCtrl& text = *picker.GetTextCtrl();
    const wxColour unmarked = text.GetBackgroundColour();
    text.SelectAll();
    text.WriteText("31/02/1990");
    const auto loseFocus = [&] {
        SendFocusLoss(text);
        guitest::ProcessPendingEvents();
    };
    // No window of this program has the focus: the frame is never shown, and the window named
    // for it last is gone.
    {
        auto* last = new wxWindow(frame, wxID_ANY);
        last->SetFocus();
        last->Destroy();
        guitest::ProcessPendingEvents();
    }
    ASSERT_EQ(wxWindow::FindFocus(), nullptr);
    for (int away = 0; away < 2; ++away) {
        SCOPED_TRACE(away == 0 ? "another program" : "again, as each Alt+Tab");
        guitest::NoDialog none;
        loseFocus();
        EXPECT_EQ(text.GetValue(), "31/02/1990");
        EXPECT_TRUE(picker.HoldsRefusedText());
        EXPECT_NE(text.GetBackgroundColour(), unmarked) << "the refused text is not marked";
    }
    wxTEST_DIALOG({
        frame->SetFocus();
        loseFocus();
    }, wxExpectModal<wxMessageDialog>(wxID_OK));
    wxTEST_DIALOG(EXPECT_FALSE(picker.ConfirmTyped(false)), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(text.GetValue(), "31/02/1990");
    EXPECT_TRUE(picker.GetDate().IsSameDate(wxDateTime(1, wxDateTime::Feb, 2000)));
}

TEST_F(InputControlsTest, CheckBoxReadsAndWritesABool)
{
    CheckBox box(frame, wxID_ANY);
    EXPECT_FALSE(box.Get().GetValue());
    box.Set(true);
    EXPECT_TRUE(box.Get().GetValue());
    box.Set(false);
    EXPECT_FALSE(box.IsChecked());
}

}  // namespace
