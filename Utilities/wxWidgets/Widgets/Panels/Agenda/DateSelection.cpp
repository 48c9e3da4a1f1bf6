/*
 * Shows consecutive months in a resizable grid of calendars and reports the user's date picks to
 * registered callbacks. The calendars are created once; m_firstMonth and m_displayOrder decide
 * which month each visible one stands for. A resize or a month move first shifts the day statuses
 * between calendars, then tells the data access which months enter and leave, and finally lets
 * RedrawCalendars bring the controls in line. The data access may answer through SetDayStatus,
 * which looks months up in those two members, so both must describe the new view before a load is
 * announced.
 */
#include "Utilities/wxWidgets/Widgets/Panels/Agenda/DateSelection.h"

#include <wx/windowid.h>

#include "Utilities/DateUtility.h"
#include "Utilities/wxWidgets/Widgets/Panels/Agenda/DateGrid.h"

namespace {

constexpr long CALENDAR_STYLE =
    static_cast<long>(wxBORDER_SIMPLE) | wxCAL_SEQUENTIAL_MONTH_SELECTION | wxCAL_SHOW_HOLIDAYS | wxCAL_MONDAY_FIRST;
constexpr int GAP = 5;

// One window id for every calendar of every panel, reserved once.
wxWindowID CalendarId()
{
    // A function-local static is reserved at its first use, so the event table below gets a valid
    // id even while static objects are still being initialised. Sharing the id lets one table
    // entry serve all the calendars.
    static const wxWindowID id = wxIdManager::ReserveId(1);
    return id;
}

bool SameMonth(const wxDateTime& a, const wxDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth();
}

}  // namespace

wxBEGIN_EVENT_TABLE(DateSelection, wxPanel)
    EVT_CALENDAR_SEL_CHANGED(CalendarId(), DateSelection::OnDateChange)
wxEND_EVENT_TABLE()

wxSize DateSelection::FlexGridSizer::CalcMin()
{
    // The base call is needed for its side effect of measuring the rows and columns used in
    // layout. Its result is dropped so that the calendars now shown don't stop the panel from
    // shrinking.
    wxFlexGridSizer::CalcMin();
    return wxSize(1, 1);
}

DateSelection::DateSelection(wxWindow* parent, AgendaMainWindow* mainWindow,
                             unsigned long callbackIndex, AgendaDataAccess* dataAccess)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
              wxASCII_STR(wxPanelNameStr)),
      m_dataAccess(dataAccess)
{
    m_sizer = new FlexGridSizer(DateGrid::MAX_ROWS, DateGrid::MAX_COLUMNS, GAP, GAP);
    // All 15 x 15 calendars are created hidden, in index order, so m_calendars, m_states and the
    // sizer positions share one numbering. Hidden calendars keep their sizer position, so a later
    // resize only shows and hides.
    for (uint32_t row = 0; row < DateGrid::MAX_ROWS; ++row) {
        for (uint32_t column = 0; column < DateGrid::MAX_COLUMNS; ++column) {
            auto* calendar = new myCalendarCtrl(this, CalendarId(), CALENDAR_STYLE, this);
            m_calendars.push_back(calendar);
            m_sizer->Insert(row * DateGrid::MAX_COLUMNS + column, calendar, 0, 0, 0);
            m_sizer->Hide(calendar);
            calendars_info_t state;
            state.date = calendar->GetDate();
            m_states.push_back(state);
        }
    }
    // Measured once from the first calendar; every later grid calculation assumes that all
    // calendars have this size.
    const wxSize best = m_calendars[0]->GetBestSize();
    m_calendarWidth = best.x;
    m_calendarHeight = best.y;
    m_horizontalGap = m_sizer->GetHGap();
    m_verticalGap = m_sizer->GetVGap();

    // The first month and the display order must be set before TellLoad, because the data access
    // receives this panel and may call SetDayStatus at once.
    m_currentDate = m_firstMonth = wxDateTime::Today();
    m_displayOrder = {0};
    TellLoad(0);

    myCalendarCtrl* first = m_calendars[0];
    first->DisplaySelected(true);
    first->DisplayLeftSelector(true);
    first->DisplayRightSelector(true);
    m_sizer->Show(first);
    first->SetDate(m_firstMonth);
    // Records what the calls above applied, since RedrawCalendars touches a control only where it
    // differs from its record.
    m_states[0] = {true, true, true, true, m_firstMonth};

    // Just one source of sizes is used: the main window's notifications if there is one, else the
    // panel's own size events. The cast picks the callback overload of OnSizeChange.
    if (mainWindow != nullptr) {
        m_sizeNotifier = mainWindow->callbackHandlers.GetElement(static_cast<uint32_t>(callbackIndex));
        m_sizeRegistration = m_sizeNotifier->RegisterCallback(
            this, static_cast<void (DateSelection::*)(void*, void*)>(&DateSelection::OnSizeChange),
            nullptr);
    } else {
        Bind(wxEVT_SIZE, &DateSelection::OnSizeChangeu, this);
    }

    SetSizer(m_sizer);
    Layout();
    // CalcMin reports 1 x 1 and the sizer takes the larger of the two, so this sets the real lower
    // limit at one calendar.
    m_sizer->SetMinSize(first->GetMinSize());
}

DateSelection::~DateSelection()
{
    // A notification after the panel went would call into freed memory.
    if (m_sizeNotifier != nullptr)
        m_sizeNotifier->UnregisterCallback(m_sizeRegistration);
}

MyDate DateSelection::GetCurrentDate() const
{
    return DateUtility::FromWxDateToMyDate(m_currentDate);
}

void DateSelection::SetCurrentDate(const MyDate& date)
{
    // The view doesn't move: a date outside the shown months is stored, but no calendar is marked
    // as selected until its month comes into view.
    m_currentDate = DateUtility::FromMyDateToWxDate(date);
    RedrawCalendars();
}

void DateSelection::SetDayStatus(const MyDate& date, bool status)
{
    if (date.GetDay() < 1 || date.GetDay() > 31)
        return;
    // Finds the calendar by month, as its number depends on the current grid. A status for a month
    // that is not shown is dropped.
    for (size_t i = 0; i < m_displayOrder.size(); ++i) {
        const wxDateTime month = MonthAt(static_cast<int32_t>(i));
        if (month.GetYear() == date.GetYear() &&
            static_cast<int>(month.GetMonth()) + 1 == date.GetMonth()) {
            myCalendarCtrl* calendar = m_calendars[m_displayOrder[i]];
            calendar->SetDayStatus(date, status);
            calendar->Refresh(true);
            return;
        }
    }
}

void DateSelection::RegisterCallback(void (*function)(void* data, void* userData), void* userData)
{
    m_callbacks.RegisterCallback(function, userData);
}

wxDateTime DateSelection::MonthAt(int32_t offset) const
{
    // Adding months clamps the day to the target month's length (31 January plus one month is the
    // last day of February), so no month is skipped.
    return m_firstMonth + wxDateSpan::Months(offset);
}

void DateSelection::TellLoad(int32_t offset)
{
    if (m_dataAccess == nullptr)
        return;
    // wxDateTime counts months from 0, the data access from 1.
    const wxDateTime month = MonthAt(offset);
    m_dataAccess->LoadMonthStatus(static_cast<unsigned long>(month.GetMonth()) + 1,
                                  static_cast<unsigned long>(month.GetYear()), this);
}

void DateSelection::TellRelease(int32_t offset)
{
    if (m_dataAccess == nullptr)
        return;
    const wxDateTime month = MonthAt(offset);
    m_dataAccess->ReleaseMonthStatus(static_cast<unsigned long>(month.GetMonth()) + 1,
                                     static_cast<unsigned long>(month.GetYear()));
}

void DateSelection::OnSizeChange(unsigned long width, unsigned long height)
{
    const DateGrid::Size_t size =
        DateGrid::Fit(m_calendarWidth, m_calendarHeight, m_horizontalGap, m_verticalGap,
                      static_cast<int64_t>(width), static_cast<int64_t>(height));
    m_columns = size.columns;
    m_rows = size.rows;
    // The old order is kept because both the status copies and the month changes are derived from
    // comparing it with the new one.
    const std::vector<uint32_t> before = m_displayOrder;
    m_displayOrder = DateGrid::DisplayOrder(size);

    // All statuses are read before any is written, since a calendar can be the source of one copy
    // and the target of another.
    std::vector<myCalendarCtrl::DayStatus_t> taken;
    const auto copies = DateGrid::ReshapeCopies(before, m_displayOrder);
    for (const auto& copy : copies)
        taken.push_back(m_calendars[copy.from]->GetDayStatus());
    for (size_t i = 0; i < copies.size(); ++i)
        m_calendars[copies[i].to]->SetDayStatus(taken[i]);

    const auto changes = DateGrid::Reshape(static_cast<uint32_t>(before.size()),
                                           static_cast<uint32_t>(m_displayOrder.size()));
    for (int32_t offset : changes.loads)
        TellLoad(offset);
    for (int32_t offset : changes.releases)
        TellRelease(offset);
    RedrawCalendars();
    Layout();
}

void DateSelection::OnSizeChange(void* data, void*)
{
    const auto* change = static_cast<const AgendaMainWindow::SizeChange_t*>(data);
    OnSizeChange(change->width, change->height);
}

void DateSelection::OnSizeChangeu(wxSizeEvent& event)
{
    // The sizes become unsigned, so a negative one is raised to 0 first; otherwise it would turn
    // into a huge extent and the largest grid.
    OnSizeChange(static_cast<unsigned long>(std::max(event.GetSize().x, 0)),
                 static_cast<unsigned long>(std::max(event.GetSize().y, 0)));
    event.Skip();
}

void DateSelection::IncrementMonth()
{
    for (const auto& copy : DateGrid::IncrementCopies(m_displayOrder))
        m_calendars[copy.to]->SetDayStatus(m_calendars[copy.from]->GetDayStatus());
    const auto changes = DateGrid::Increment(static_cast<uint32_t>(m_displayOrder.size()));
    // The release comes before m_firstMonth moves and the load after it. With March first and 4
    // months shown, March is released at offset 0; then April is first and July, offset 4 before
    // the move, is loaded at offset 3.
    for (int32_t offset : changes.releases)
        TellRelease(offset);
    m_firstMonth += wxDateSpan::Months(1);
    for (int32_t offset : changes.loads)
        TellLoad(offset - 1);
    RedrawCalendars();
}

void DateSelection::DecrementMonth()
{
    for (const auto& copy : DateGrid::DecrementCopies(m_displayOrder))
        m_calendars[copy.to]->SetDayStatus(m_calendars[copy.from]->GetDayStatus());
    const auto changes = DateGrid::Decrement(static_cast<uint32_t>(m_displayOrder.size()));
    // Mirror of IncrementMonth: with May first and 4 shown, August is released at offset 3, then
    // April becomes first and is loaded at -1 + 1 = 0.
    for (int32_t offset : changes.releases)
        TellRelease(offset);
    m_firstMonth -= wxDateSpan::Months(1);
    for (int32_t offset : changes.loads)
        TellLoad(offset + 1);
    RedrawCalendars();
}

void DateSelection::RedrawCalendars()
{
    for (uint32_t column = 0; column < DateGrid::MAX_COLUMNS; ++column) {
        for (uint32_t row = 0; row < DateGrid::MAX_ROWS; ++row) {
            const uint32_t index = row * DateGrid::MAX_COLUMNS + column;
            myCalendarCtrl* calendar = m_calendars[index];
            calendars_info_t& state = m_states[index];
            // Only visibility is updated for calendars outside the grid; their other records stay
            // as they are and are compared again when they return.
            if (column >= m_columns || row >= m_rows) {
                if (state.shown) {
                    m_sizer->Hide(calendar);
                    state.shown = false;
                }
                continue;
            }
            // The month offset counts with the current columns, the calendar index with 15: in a
            // grid 3 wide, row 1 column 0 is calendar 15 showing month 3.
            wxDateTime date = MonthAt(static_cast<int32_t>(m_columns * row + column));
            const bool selected = SameMonth(date, m_currentDate);
            // The calendar of the current month gets the exact current date, so that its marked
            // day is the chosen one.
            if (selected)
                date = m_currentDate;
            if (state.selected != selected) {
                calendar->DisplaySelected(selected);
                state.selected = selected;
            }
            if (date.GetYear() != state.date.GetYear() || date.GetMonth() != state.date.GetMonth() ||
                date.GetDay() != state.date.GetDay()) {
                state.date = date;
                calendar->SetDate(date);
            }
            if (!state.shown) {
                m_sizer->Show(calendar);
                state.shown = true;
            }
            // The right arrow belongs to the top right calendar, which changes with the column
            // count. The left one stays on calendar 0, where the constructor put it.
            const bool right = row == 0 && column == m_columns - 1;
            if (state.rightSelectorShown != right) {
                calendar->DisplayRightSelector(right);
                state.rightSelectorShown = right;
            }
        }
    }
}

void DateSelection::OnDateChange(wxCalendarEvent& event)
{
    // Listeners get the old date and the picked one. m_currentDate is not changed here, so a
    // listener that accepts the pick has to hand it to SetCurrentDate.
    DatePick_t pick{DateUtility::FromWxDateToMyDate(m_currentDate),
                    DateUtility::FromWxDateToMyDate(event.GetDate())};
    m_callbacks.TriggerCallbacks(&pick, true);
    Refresh();
}
