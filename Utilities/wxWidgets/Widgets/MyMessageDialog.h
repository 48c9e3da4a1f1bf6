#pragma once

#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "Utilities/MyArray.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MyString.h"

// A modal message with a caller-chosen row of buttons, reached only through DiplayMessage, Ask
// and Box. The button at index i has the same window id in every message dialog of the process
// (the table of ids only grows, under a lock). The dialog never stands out of the screen it opens
// on: the message wraps (inside a word that is wider than the line too) and scrolls past the
// screen's height, so the buttons always show. GUI thread.
class MyMessageDialog : public wxDialog {
public:
    // A yes/no question, as wxMessageBox(message, caption, wxYES_NO | wxICON_QUESTION, parent)
    // asks it (wxYES or wxNO), in the toolkit's box while the text fits half the screen, else in
    // this one with the toolkit's "Yes" and "No" labels; its close box answers wxNO.
    // There the buttons are wxID_YES and wxID_NO, as a modal hook answers the toolkit's box.
    static int Ask(wxWindow* parent, const wxString& caption, const wxString& message);
    // Any message whose text may hold a stored, typed or long value: answered as
    // wxMessageBox(message, caption, style, parent) answers (wxOK, wxYES, wxNO or wxCANCEL, the
    // buttons of `style`, wxNO_DEFAULT and wxCANCEL_DEFAULT), in the toolkit's box while the
    // text fits half the screen, else in this one. `yes` and `no`, when not empty, label the
    // Yes and No buttons. In this one Escape and the close box answer wxCANCEL with a Cancel
    // button, else wxNO with a No button, else wxOK.
    static int Box(const wxString& message, const wxString& caption, long style = wxOK, wxWindow* parent = nullptr,
                   const wxString& yes = wxString(), const wxString& no = wxString());
    // The same box answering the button id it ended with (wxID_OK, wxID_YES, wxID_NO,
    // wxID_CANCEL, or what the toolkit's box gave), for callers that map ids themselves.
    static int BoxButton(const wxString& message, const wxString& caption, long style = wxOK,
                         wxWindow* parent = nullptr, const wxString& yes = wxString(), const wxString& no = wxString());
    // The message as given, before wrapping.
    const wxString& GetMessage() const { return message; }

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
    // `buttons`: window id and label of each, left to right.
    MyMessageDialog(wxWindow* parent, const wxString& title, const wxString& message,
                    const std::vector<std::pair<int, wxString>>& buttons);

    // The client area of the screen `parent` is on (the first screen without one).
    static wxRect ScreenArea(wxWindow* parent);
    // Whether the toolkit's box holds `message` on `parent`'s screen: no unbroken run wider
    // than half the screen, and a height (wrapped at half the screen) under half of it.
    static bool FitsTheToolkitsBox(wxWindow* parent, const wxString& message);
    // `text` with line breaks where its lines pass `width` pixels in `window`'s font: after
    // the last space that fits, else inside the word.
    static wxString WrapToWidth(const wxWindow& window, const wxString& text, int width);

    // The button ids by index, and the lock that guards them.
    static MyArray<int>& ButtonIds();
    static MyMutex& Mutex();

    wxString message;

    wxDECLARE_EVENT_TABLE();
};
