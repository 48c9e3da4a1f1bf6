#pragma once

#include <wx/textctrl.h>

#include "Utilities/MyException.h"
#include "Utilities/MyHour.h"

// An hour-and-minute field "HH-MM" edited in place: the selection always covers the one
// character the next digit replaces, the separator is skipped, arrows move by one digit, and
// digits that would make no valid hour or minute tens are refused. GUI thread only.
class HourCtrl : public wxTextCtrl {
public:
    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("HourCtrl", functionName, description) {}
    };

    HourCtrl(wxWindow* parent, wxWindowID id);

    // The hour and minute of a text "<number><any one character><number>", second 0, no range
    // check. Raises InternalError ("Get", "HourCtrl::Get : Cannot convert control data to
    // hour : <text>") otherwise.
    MyHour Get() const;
    // Writes "HH-MM" without a text-changed event.
    void Set(const MyHour& hour);
    // Selects the character at `position`; the separator's position 2 becomes 3 going
    // forward and 1 going back.
    void setInsertionPoint(unsigned long position, bool forward);

    // The position the next digit replaces: the start of the selection, or the caret when
    // nothing is selected (GTK's own insertion point is the end of a selection).
    long GetEditPosition() const;

    // The editing rules on a character; a digit that passes replaces the selected character.
    void onChar(wxKeyEvent& event);
    // GTK deletes the selection before it reports a typed character, which would lose the
    // character to be overwritten: the rules run on the key press instead, for the arrows,
    // Backspace, Delete and every key that types a character, and a digit that passes is put
    // in place here. Other keys (Tab, Enter...) keep their usual meaning.
    void onKeyDown(wxKeyEvent& event);
    // Selects the character after a typed change once the field has placed its caret (right
    // after the change's notification on GTK).
    void onTextChanged(wxCommandEvent& event);
    // The end of a click (on GTK the left button's release: the field has moved its caret
    // only after this handler, so the selection rule runs right after it).
    void onMouseClick(wxMouseEvent& event);

private:
    // The rules of one key: true when the key is a digit that replaces the selected
    // character; false when the key was consumed (arrows move the selection) or refused.
    bool ApplyKey(int key);
    // Selects the character at the edit position (4 when past the end, 3 for the separator).
    void SelectAtEditPosition();

    wxDECLARE_EVENT_TABLE();
};
