#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <wx/calctrl.h>
#include <wx/dateevt.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/generic/calctrlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "Utilities/DateUtility.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace {

wxString TextOf(const wxDateTime& date)
{
    return date.IsValid() ? DateUtility::ToDayFirstText(DateUtility::FromWxDateToMyDate(date)) : wxString();
}

// The background of a refused text.
wxColour RefusedBackground()
{
    return wxColour(255, 205, 205);
}

// Which modal dialogs are up, the latest last: the refusal a focus change leaves to say later
// is not reported beside another question (the close's, say), whose answer settles the text
// anyway; an entry of the latest dialog itself (a record window shown modally) says it.
class QuestionsUp : public wxModalDialogHook {
public:
    QuestionsUp() { Register(); }
    ~QuestionsUp() override { Unregister(); }
    QuestionsUp(const QuestionsUp&) = delete;
    QuestionsUp& operator=(const QuestionsUp&) = delete;

    // Whether a modal dialog other than the one holding `window` is the latest up.
    bool Above(const wxWindow* window) const
    {
        return !m_up.empty() && m_up.back() != wxGetTopLevelParent(const_cast<wxWindow*>(window));
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        m_up.push_back(dialog);
        return wxID_NONE;
    }
    // Also notified of a dialog a later hook answered without showing it.
    void Exit(wxDialog* dialog) override
    {
        const auto found = std::find(m_up.rbegin(), m_up.rend(), dialog);
        if (found != m_up.rend())
            m_up.erase(std::next(found).base());
    }

private:
    std::vector<wxDialog*> m_up;
};

QuestionsUp& Questions()
{
    static QuestionsUp questions;
    return questions;
}

// Counts the user's presses of keys and mouse buttons (and double clicks) in the program's
// windows: a new one after a refusal was answered is a new action, after which a check may say
// the refusal again. A click's release is no new press: the click that moved the focus away
// from the date and whose release runs a button's action is one action.
class Presses : public wxEventFilter {
public:
    Presses() { wxEvtHandler::AddFilter(this); }
    ~Presses() override { wxEvtHandler::RemoveFilter(this); }
    Presses(const Presses&) = delete;
    Presses& operator=(const Presses&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN ||
            type == wxEVT_LEFT_DCLICK || type == wxEVT_KEY_DOWN || type == wxEVT_MENU)
            ++count;
        return Event_Skip;
    }

    unsigned long count = 0;
};

Presses& PressCount()
{
    static Presses presses;
    return presses;
}

// The number of UnrepeatedRefusals alive.
int unrepeatedScopes = 0;

}  // namespace

// The calendar of the drop-down. The generic calendar, not the native one: it names months
// and days through the toolkit's own date names, which follow LC_TIME alone whatever the
// character type of the locale.
class DayFirstDatePicker::Popup : public wxGenericCalendarCtrl, public wxComboPopup {
public:
    explicit Popup(DayFirstDatePicker& owner) : m_owner(owner) {}

    bool Create(wxWindow* parent) override
    {
        if (!wxGenericCalendarCtrl::Create(parent, wxID_ANY, Initial(m_owner.GetDate()), wxPoint(0, 0),
                                           wxDefaultSize, wxCAL_MONDAY_FIRST | wxWANTS_CHARS))
            return false;
        SetDateRange(wxDateTime(1, wxDateTime::Jan, 1), wxDateTime(31, wxDateTime::Dec, 9999));
        Bind(wxEVT_CALENDAR_SEL_CHANGED, &Popup::OnChosen, this);
        Bind(wxEVT_CALENDAR_DOUBLECLICKED, &Popup::OnChosen, this);
        Bind(wxEVT_KEY_DOWN, &Popup::OnKey, this);
        Bind(wxEVT_LEFT_DOWN, &Popup::OnClick, this);
        m_created = true;
        return true;
    }
    wxWindow* GetControl() override { return this; }
    // Made at its first showing: a window with date entries opens without building their
    // calendars (a few milliseconds each), which most openings never show.
    bool LazyCreate() override { return true; }
    // The calendar's own size, however wide the entry: stretched, its days keep to the left.
    wxSize GetAdjustedSize(int, int, int) override { return GetBestSize(); }
    // The calendar opens at the typed date when it reads, else at the held one.
    void SetStringValue(const wxString& text) override
    {
        const std::optional<MyDate> typed = DateUtility::FromDayFirstText(text);
        const wxDateTime date = typed ? DateUtility::FromMyDateToWxDate(*typed) : m_owner.GetDate();
        m_quiet = true;
        SetDate(Initial(date));
        m_quiet = false;
    }
    wxString GetStringValue() const override { return TextOf(m_owner.GetDate()); }

    bool IsCreated() const { return m_created; }

private:
    static wxDateTime Initial(const wxDateTime& date) { return date.IsValid() ? date : wxDateTime::Today(); }

    void OnChosen(wxCalendarEvent& event)
    {
        if (m_quiet)
            return;
        m_owner.Take(GetDate());
        m_owner.m_committed = m_owner.m_value;
        m_owner.ShowHeld();
        if (event.GetEventType() == wxEVT_CALENDAR_DOUBLECLICKED)
            Dismiss();
    }
    // A click on a day takes it (the calendar's own handler, through OnChosen) and closes the
    // calendar; arrows, the month and the year only move the selection and leave it open.
    void OnClick(wxMouseEvent& event)
    {
        wxDateTime day;
        if (HitTest(event.GetPosition(), &day) == wxCAL_HITTEST_DAY)
            CallAfter([this] {
                if (m_owner.IsPopupShown())
                    Dismiss();
            });
        event.Skip();
    }
    void OnKey(wxKeyEvent& event)
    {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasModifiers())
            Dismiss();
        else
            event.Skip();
    }

    DayFirstDatePicker& m_owner;
    bool m_created = false;
    bool m_quiet = false;
};

DayFirstDatePicker::DayFirstDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date, bool allowNone,
                                       long style)
    : wxComboCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, "datectrl"),
      m_allowNone(allowNone)
{
    // Watching before any question this entry could meet is asked.
    Questions();
    PressCount();
    m_popup = new Popup(*this);
    SetPopupControl(m_popup);
    // The calendar opens under its button, at the right end, where the click was.
    SetPopupAnchor(wxRIGHT);
    // Room for the widest form, "00/00/0000", beside the button.
    SetMinSize(wxSize(GetTextExtent("00/00/0000").x + GetButtonSize().x + 16, -1));
    GetTextCtrl()->Bind(wxEVT_TEXT, &DayFirstDatePicker::OnText, this);
    GetTextCtrl()->Bind(wxEVT_KILL_FOCUS, &DayFirstDatePicker::OnTextKillFocus, this);
    if (date.IsValid() || allowNone)
        SetDate(date);
    else
        SetDate(wxDateTime::Today());
}

DayFirstDatePicker::~DayFirstDatePicker()
{
    // The text part goes with the combo's children, after this part of the object.
    GetTextCtrl()->Unbind(wxEVT_TEXT, &DayFirstDatePicker::OnText, this);
    GetTextCtrl()->Unbind(wxEVT_KILL_FOCUS, &DayFirstDatePicker::OnTextKillFocus, this);
    if (m_watchedTop != nullptr)
        m_watchedTop->Unbind(wxEVT_ACTIVATE, &DayFirstDatePicker::OnTopActivate, this);
}

void DayFirstDatePicker::SetDate(const wxDateTime& date)
{
    if ((!date.IsValid() && !m_allowNone) || (date.IsValid() && date.GetYear() < 1))
        return;
    m_value = date.IsValid() ? date.GetDateOnly() : wxDateTime();
    m_committed = m_value;
    ShowHeld();
}

wxGenericCalendarCtrl* DayFirstDatePicker::GetCalendar() const
{
    return m_popup->IsCreated() ? m_popup : nullptr;
}

wxString DayFirstDatePicker::RefusalText(const wxString& typed)
{
    return wxString::Format(wxString(TranslatedString("La date \"%s\" n'est pas valide.\nSaisissez le jour, le mois "
                                                      "puis l'annee : jj/mm/aaaa (par exemple 15/03/1970).")),
                            typed);
}

bool DayFirstDatePicker::HoldsRefusedText() const
{
    const wxString typed = GetTextCtrl()->GetValue();
    if (DateUtility::FromDayFirstText(typed))
        return false;
    return !m_allowNone || !typed.Strip(wxString::both).empty();
}

bool DayFirstDatePicker::ConfirmTyped(bool quiet)
{
    if (!HoldsRefusedText())
        return true;
    Mark(true);
    if (quiet)
        return false;
    // Reported last for this very text, and answered, within the action that brings this check.
    const bool saidJustNow = unrepeatedScopes > 0 && m_said && m_saidText == GetTextCtrl()->GetValue() &&
                             m_saidAtPress == PressCount().count;
    if (!saidJustNow)
        TellRefusal();
    GetTextCtrl()->SetFocus();
    GetTextCtrl()->SelectAll();
    m_focusGiven = true;
    // Given while another window is in front, the focus is only the window's choice for later;
    // the toolkit may then give it to the control that had it before: taken back at activation.
    if (m_watchedTop == nullptr) {
        m_watchedTop = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
        if (m_watchedTop != nullptr)
            m_watchedTop->Bind(wxEVT_ACTIVATE, &DayFirstDatePicker::OnTopActivate, this);
    }
    m_focusOnActivation = true;
    return false;
}

void DayFirstDatePicker::OnTopActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive() || !m_focusOnActivation)
        return;
    m_focusOnActivation = false;
    // After the toolkit's own choice of the control to focus.
    CallAfter([this] {
        if (!HoldsRefusedText())
            return;
        GetTextCtrl()->SetFocus();
        GetTextCtrl()->SelectAll();
    });
}

void DayFirstDatePicker::Mark(bool refused)
{
    if (m_marked == refused)
        return;
    m_marked = refused;
    GetTextCtrl()->SetBackgroundColour(refused ? RefusedBackground() : wxNullColour);
    GetTextCtrl()->Refresh();
}

void DayFirstDatePicker::TellRefusal()
{
    m_tellPending = false;
    m_telling = true;
    MyMessageDialog::Box(RefusalText(GetTextCtrl()->GetValue()), wxString(TranslatedString("Date invalide")),
                         wxOK | wxICON_WARNING, this);
    m_telling = false;
    m_said = true;
    m_saidText = GetTextCtrl()->GetValue();
    m_saidAtPress = PressCount().count;
}

void DayFirstDatePicker::ShowHeld()
{
    Mark(false);
    const wxString text = TextOf(m_value);
    if (GetTextCtrl()->GetValue() == text)
        return;
    m_writing = true;
    GetTextCtrl()->ChangeValue(text);
    m_writing = false;
}

void DayFirstDatePicker::Take(const wxDateTime& date)
{
    const wxDateTime day = date.IsValid() ? date.GetDateOnly() : wxDateTime();
    if (day.IsValid() == m_value.IsValid() && (!day.IsValid() || day.IsSameDate(m_value)))
        return;
    m_value = day;
    wxDateEvent event(this, m_value, wxEVT_DATE_CHANGED);
    ProcessWindowEvent(event);
}

void DayFirstDatePicker::OnText(wxCommandEvent& event)
{
    event.Skip();
    if (m_writing)
        return;
    // An emptied text is only taken when the typing ends: replacing the text empties it first.
    if (const std::optional<MyDate> typed = DateUtility::FromDayFirstText(GetTextCtrl()->GetValue()))
        Take(DateUtility::FromMyDateToWxDate(*typed));
    // A refused text stays marked while it is mended, until it reads.
    if (m_marked && !HoldsRefusedText())
        Mark(false);
    m_focusGiven = false;
    m_focusOnActivation = false;
    m_said = false;
}

DayFirstDatePicker::UnrepeatedRefusals::UnrepeatedRefusals()
{
    ++unrepeatedScopes;
}

DayFirstDatePicker::UnrepeatedRefusals::~UnrepeatedRefusals()
{
    --unrepeatedScopes;
}

void DayFirstDatePicker::OnTextKillFocus(wxFocusEvent& event)
{
    event.Skip();
    // The drop-down taking the focus is no end of the typing, nor the box saying why the text
    // is refused.
    if (m_telling || IsPopupShown() || event.GetWindow() == this ||
        (GetCalendar() != nullptr && event.GetWindow() != nullptr && GetCalendar()->IsDescendant(event.GetWindow())))
        return;
    const wxString typed = GetTextCtrl()->GetValue();
    const std::optional<MyDate> read = DateUtility::FromDayFirstText(typed);
    if (read || (m_allowNone && typed.Strip(wxString::both).empty())) {
        Take(read ? DateUtility::FromMyDateToWxDate(*read) : wxDateTime());
        m_committed = m_value;
        ShowHeld();  // the held form of what was typed ("5/3/1970" shows as "05/03/1970")
        return;
    }
    // The text stays for the user to mend; what the typing passed through (a day before its
    // second digit) is not kept as the date.
    Take(m_committed);
    Mark(true);
    // Just reported by the save that gave the text the focus: not again as the focus leaves.
    if (m_focusGiven) {
        m_focusGiven = false;
        return;
    }
    // Not inside the focus change: the toolkit is still moving the focus. A save the focus
    // went to may have reported it first. The focus gone from the program (another program's
    // window, the window manager moving this one, a box up) says nothing: the text stays
    // marked, and is reported when the focus moves on inside the program or at a save.
    m_tellPending = true;
    CallAfter([this] {
        // One question at a time: with another up, the text stays marked and the save that
        // meets it says why. Nor while another program holds the focus.
        if (m_tellPending && HoldsRefusedText() && !Questions().Above(this) && wxWindow::FindFocus() != nullptr)
            TellRefusal();
        m_tellPending = false;
    });
}
