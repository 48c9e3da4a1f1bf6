/*
 * Edits a fixed five-character text by overwriting one digit at a time. A key press goes from
 * onKeyDown to ApplyKey, which moves the selection, refuses the key or lets it through; onKeyDown
 * then replaces the selected character itself. Typed changes and clicks queue
 * SelectAtEditPosition, so one character is selected again once the toolkit has moved its caret.
 */
#include "Utilities/wxWidgets/Widgets/HourCtrl.h"

#include <cstdio>

wxBEGIN_EVENT_TABLE(HourCtrl, wxTextCtrl)
    EVT_LEFT_UP(HourCtrl::onMouseClick)
    EVT_TEXT(wxID_ANY, HourCtrl::onTextChanged)
    EVT_CHAR(HourCtrl::onChar)
    EVT_KEY_DOWN(HourCtrl::onKeyDown)
wxEND_EVENT_TABLE()

HourCtrl::HourCtrl(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                 wxDefaultValidator, wxASCII_STR(wxTextCtrlNameStr))
{
    // A full "HH-MM" takes no further character, which onKeyDown detects by comparing lengths.
    SetMaxLength(5);
}

MyHour HourCtrl::Get() const
{
    const MyString text(GetValue());
    int hour = 0;
    int minute = 0;
    if (std::sscanf(text.GetCString(), "%d%*c%d", &hour, &minute) != 2)
        throw InternalError("Get", MyString("HourCtrl::Get : Cannot convert control data to hour : %s",
                                            text.GetCString()));
    return MyHour(static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0);
}

void HourCtrl::Set(const MyHour& hour)
{
    // Zero padding keeps the separator at position 2, where the editing rules expect it: 7 h 5
    // becomes "07-05".
    ChangeValue(wxString::Format("%02d-%02d", hour.GetHour(), hour.GetMinute()));
}

void HourCtrl::setInsertionPoint(unsigned long position, bool forward)
{
    if (position == 2)
        position = forward ? 3 : 1;
    SetSelection(static_cast<long>(position), static_cast<long>(position) + 1);
}

long HourCtrl::GetEditPosition() const
{
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    return from != to ? from : GetInsertionPoint();
}

void HourCtrl::SelectAtEditPosition()
{
    const long position = GetEditPosition();
    // After the last digit is typed the caret stands at 5, past the text; selecting 4 to 5 lets
    // the next digit overwrite that last one.
    if (position > 4)
        SetSelection(4, 5);
    else
        setInsertionPoint(static_cast<unsigned long>(position), true);
}

void HourCtrl::onChar(wxKeyEvent& event)
{
    if (ApplyKey(event.GetKeyCode()))
        event.Skip();
}

void HourCtrl::onKeyDown(wxKeyEvent& event)
{
    int key = event.GetKeyCode();
    const bool arrow = key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN;
    const bool erases = key == WXK_BACK || key == WXK_DELETE;
    const wxChar typed = event.GetUnicodeKey();
    // Combinations with Ctrl or Alt are no characters here, so shortcuts such as Ctrl+C go on to
    // the toolkit.
    const bool character = typed != WXK_NONE && typed >= 32 && typed != 127 &&
                           !event.HasModifiers();
    if (!arrow && !erases && !character) {
        event.Skip();  // Tab, Enter, Escape and the other keys keep their usual meaning
        return;
    }
    if (character)
        key = static_cast<int>(typed);
    if (ApplyKey(key)) {
        long from = 0;
        long to = 0;
        // Read only after ApplyKey, which may have narrowed or moved the selection.
        GetSelection(&from, &to);
        const long length = GetLastPosition();
        Replace(from, to, wxString(wxUniChar(key)));
        // At once, so that a key typed before the text-changed rule runs meets the selection;
        // a digit the full field refused changes nothing.
        if (from != to || GetLastPosition() != length)
            SelectAtEditPosition();
    }
}

bool HourCtrl::ApplyKey(int key)
{
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    // A wider selection shrinks to its first character, so one digit never replaces several.
    if (from != to)
        SetSelection(from, from + 1);
    if (from == 2 || from > 4)
        SetSelection(3, 3);

    const long position = GetEditPosition();
    if (key == WXK_LEFT || key == WXK_DOWN) {
        // From 3, the step lands on the separator and setInsertionPoint carries it on to 1; at 0
        // it stays.
        setInsertionPoint(position == 0 ? 0 : static_cast<unsigned long>(position - 1), false);
        return false;
    }
    if (key == WXK_RIGHT || key == WXK_UP) {
        setInsertionPoint(position > 3 ? 4 : static_cast<unsigned long>(position + 1), true);
        return false;
    }
    // Backspace and Delete end here too: they are consumed and erase nothing, so the text keeps
    // its length.
    if (key < '0' || key > '9' || position > 4)
        return false;

    const wxString text = GetValue();
    switch (position) {
    case 0:
        if (key >= '3')
            return false;
        // With "19-30", typing 2 writes "20-30" here and selects the units. ChangeValue sends no
        // text event, so the selection is set by hand, and false keeps the caller from inserting
        // the digit again.
        if (key == '2' && text.length() > 1 && text[1] > '3') {
            // "2" then a units digit above 3 is no hour: the units become 0.
            ChangeValue("20" + text.Mid(2));
            SetSelection(1, 2);
            return false;
        }
        return true;
    case 1:
        // After a tens digit of 2 only 0 to 3 pass, which keeps the hour at 23 or below.
        return !(text.length() > 0 && text[0] == '2' && key > '3');
    case 2:
        return false;
    case 3:
        return key <= '5';
    default:
        return true;
    }
}

void HourCtrl::onTextChanged(wxCommandEvent& event)
{
    event.Skip();
    // GTK places the caret after the inserted text only once the change is notified.
    CallAfter([this] { SelectAtEditPosition(); });
}

void HourCtrl::onMouseClick(wxMouseEvent& event)
{
    event.Skip();
    CallAfter([this] { SelectAtEditPosition(); });
}
