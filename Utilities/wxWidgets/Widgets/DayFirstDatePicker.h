#pragma once

#include <wx/combo.h>
#include <wx/datetime.h>

class wxActivateEvent;
class wxFocusEvent;
class wxGenericCalendarCtrl;
class wxTopLevelWindow;

// A date typed and shown day first ("15/03/1970", DateUtility's day-first form) in a text
// part, with a calendar drop-down. The form never depends on the C library's locale; the
// calendar's month and day names are those of its LC_TIME (French once the program's start-up
// installed it).
//
// A text that reads as a date becomes the value at once and is notified as wxEVT_DATE_CHANGED
// (a wxDateEvent from this control), as is a day chosen in the calendar. When the focus leaves
// the text part, a text that does not read (a day the calendar lacks, year 0, another form) is
// refused: it stays as typed, marked, for the user to mend, while the picker holds the value
// it held before the typing (notified when the typing had passed through another date), and a
// message box says why once the focus change is over, when the focus went to another window
// of the program (not when it left the program: another program's window, the window manager
// moving this one; nor when ConfirmTyped reported it meanwhile, or reported it last and gave the text
// the focus, nothing typed since).
// The mark goes when the text reads again or a date is set or chosen. Only a picker built with
// `allowNone` can hold no date (its empty text).
// Window name "datectrl". GUI thread only.
class DayFirstDatePicker : public wxComboCtrl {
public:
    DayFirstDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date, bool allowNone, long style = 0);
    ~DayFirstDatePicker() override;

    // The date held; invalid when the picker holds none. (GetValue and SetValue are the text
    // part's, as in every combo.)
    wxDateTime GetDate() const { return m_value; }
    // Shows `date` without an event. No date (an invalid one) only with `allowNone`; a
    // mandatory picker then keeps what it holds. A year before 1 is not taken either.
    void SetDate(const wxDateTime& date);
    bool AllowsNone() const { return m_allowNone; }
    // The calendar of the drop-down, once it was first shown; null before.
    wxGenericCalendarCtrl* GetCalendar() const;

    // The text part holds a text that does not read as a date (the empty text reads as no
    // date with `allowNone` only): what is shown is not the date held.
    bool HoldsRefusedText() const;
    // For whatever is about to use the date held (a save): true when the text is that date;
    // false while it is refused, the text then marked and, unless `quiet`, a modal message box
    // saying why (so never from inside a focus change; inside an UnrepeatedRefusals not again
    // when just reported, below), after which the text has the focus with the whole text selected,
    // for the user to mend it.
    bool ConfirmTyped(bool quiet);

    // The message of a refused text.
    static wxString RefusalText(const wxString& typed);

    // While one lives (a step such as the program's exit, run after the user's last action),
    // ConfirmTyped(false) still refuses, marks and gives the focus, but does not say again a
    // refusal its picker reported last for the text it shows, when nothing was typed in it and no
    // key or mouse button was pressed in the program since that box was answered: one box for
    // one action. GUI thread.
    class UnrepeatedRefusals {
    public:
        UnrepeatedRefusals();
        ~UnrepeatedRefusals();
        UnrepeatedRefusals(const UnrepeatedRefusals&) = delete;
        UnrepeatedRefusals& operator=(const UnrepeatedRefusals&) = delete;
    };

private:
    class Popup;
    friend class Popup;

    void OnText(wxCommandEvent& event);
    void OnTextKillFocus(wxFocusEvent& event);
    // The window activated again after a refusal gave the text the focus while another was in
    // front (the close's question over the main window): the text takes it back, whatever
    // control of the window had it last.
    void OnTopActivate(wxActivateEvent& event);
    // `date` held and notified, when it differs from the held one.
    void Take(const wxDateTime& date);
    // Shows the held date, which takes the mark away.
    void ShowHeld();
    void Mark(bool refused);
    void TellRefusal();

    wxDateTime m_value;
    // The value when the text was last read whole (set, chosen or left with a readable text):
    // what a refused text gives back.
    wxDateTime m_committed;
    bool m_allowNone;
    // While the text is written by the picker itself, not typed.
    bool m_writing = false;
    bool m_marked = false;
    // A refusal at focus loss whose message is still to come.
    bool m_tellPending = false;
    // While the message box of a refusal is shown.
    bool m_telling = false;
    // A save's refusal gave the text the focus, and nothing was typed since.
    bool m_focusGiven = false;
    // The text whose refusal this picker reported last, and the count of the user's presses in the
    // program when its box was answered; nothing reported, or typed since: m_said false.
    bool m_said = false;
    wxString m_saidText;
    unsigned long m_saidAtPress = 0;
    // The window watched for OnTopActivate (once a refusal gave the text the focus), and
    // whether its next activation gives it back.
    wxTopLevelWindow* m_watchedTop = nullptr;
    bool m_focusOnActivation = false;
    Popup* m_popup = nullptr;
};
