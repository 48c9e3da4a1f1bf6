#pragma once

#include <wx/dialog.h>

#include "Utilities/MyArray.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MyString.h"

// A modal message with a caller-chosen row of buttons, reached only through DiplayMessage.
// The button at index i has the same window id in every message dialog of the process (the
// table of ids only grows, under a lock). GUI thread.
class MyMessageDialog : public wxDialog {
public:
    // Shows the message modally; the index of the pressed button, or -1 when the dialog ended
    // otherwise (close box, Escape).
    static long DiplayMessage(wxWindow* parent, const MyString& title, const MyString& message,
                              const MyArray<MyString>& buttons);
    // The same with `count` zero-terminated Windows-1252 texts.
    static long DiplayMessage(wxWindow* parent, const MyString& title, const MyString& message,
                              unsigned long count, const char* const* buttons);

    // Ends the modal loop with the clicked button's id.
    void OnButtonClicked(wxCommandEvent& event);

private:
    MyMessageDialog(wxWindow* parent, const MyString& title, const MyString& message,
                    const MyArray<MyString>& buttons);

    // The button ids by index, and the lock that guards them.
    static MyArray<int>& ButtonIds();
    static MyMutex& Mutex();

    wxDECLARE_EVENT_TABLE();
};
