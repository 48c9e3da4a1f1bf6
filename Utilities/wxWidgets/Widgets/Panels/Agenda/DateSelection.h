#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <wx/datetime.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDate.h"
#include "Utilities/wxWidgets/Widgets/Panels/Agenda/AgendaDataAccess.h"
#include "Utilities/wxWidgets/Widgets/Panels/Agenda/AgendaMainWindow.h"

// The agenda's date panel: as many month calendars as fit (up to 15 x 15), consecutive months
// in reading order from a first month. Arrows on the first calendar (left) and on the last of
// the first row (right) move the whole grid by a month; one current date is highlighted; days
// flagged with SetDayStatus show in the holiday colours; a click on a day notifies the
// registered callbacks with a DatePick_t. A data access, when given, is notified of every month
// entering the view (once) and leaving it (once). All 225 calendars exist for the panel's
// life and are only shown, hidden, re-dated and refreshed. GUI thread only.
class DateSelection : public wxPanel {
public:
    // The data of a date-pick notification.
    struct DatePick_t {
        MyDate currentDate;  // the panel's current date at the click
        MyDate pickedDate;
    };

    class myCalendarCtrl;

    // Restrains the minimum size to 1 x 1, so that the panel can be smaller than its
    // calendars; the row heights and column widths are still computed for the layout.
    class FlexGridSizer : public wxFlexGridSizer {
    public:
        FlexGridSizer(int rows, int columns, int verticalGap, int horizontalGap)
            : wxFlexGridSizer(rows, columns, verticalGap, horizontalGap) {}
        wxSize CalcMin() override;
    };

    // What the panel knows each calendar shows, so that it touches a calendar only for a
    // change.
    struct calendars_info_t {
        bool shown = false;
        bool selected = false;
        bool leftSelectorShown = false;
        bool rightSelectorShown = false;
        wxDateTime date;
    };

    // With `mainWindow`, the panel follows the size notifications of its registry number
    // `callbackIndex` (which must exist); otherwise its own size events. `dataAccess` (may be
    // null) must outlive the panel.
    DateSelection(wxWindow* parent, AgendaMainWindow* mainWindow, unsigned long callbackIndex,
                  AgendaDataAccess* dataAccess);
    ~DateSelection() override;

    MyDate GetCurrentDate() const;
    // Highlights `date` when its month is shown; the first month does not move. A date the
    // conversion refuses raises DateUtility::InvalidData and changes nothing.
    void SetCurrentDate(const MyDate& date);
    // Flags (or clears) the day of `date` in the calendar showing its month, and refreshes
    // it; ignored when the month is not shown.
    void SetDayStatus(const MyDate& date, bool status);
    // `function` receives a DatePick_t* and `userData` at each click on a day.
    void RegisterCallback(void (*function)(void* data, void* userData), void* userData);

private:
    void IncrementMonth();
    void DecrementMonth();
    void RedrawCalendars();
    void OnDateChange(wxCalendarEvent& event);
    void OnSizeChange(unsigned long width, unsigned long height);
    void OnSizeChange(void* data, void* userData);
    void OnSizeChangeu(wxSizeEvent& event);

    wxDateTime MonthAt(int32_t offset) const;
    void TellLoad(int32_t offset);
    void TellRelease(int32_t offset);

    AgendaDataAccess* m_dataAccess;
    std::vector<uint32_t> m_displayOrder;
    wxDateTime m_currentDate;
    wxDateTime m_firstMonth;
    std::vector<myCalendarCtrl*> m_calendars;
    std::vector<calendars_info_t> m_states;
    int32_t m_calendarWidth = 0;
    int32_t m_calendarHeight = 0;
    int32_t m_horizontalGap = 0;
    int32_t m_verticalGap = 0;
    FlexGridSizer* m_sizer = nullptr;
    uint32_t m_columns = 1;
    uint32_t m_rows = 1;
    CallbackHandler m_callbacks;
    // The main window's registration, withdrawn when the panel goes.
    CallbackHandler* m_sizeNotifier = nullptr;
    uint32_t m_sizeRegistration = CallbackHandler::INVALID_CALLBACK_ID;

    friend class myCalendarCtrl;
    wxDECLARE_EVENT_TABLE();
};

// One month of the panel. Its own geometry, painting and hit test take the place of the
// generic calendar's (private in the toolkit): the month arrows are drawn and active only
// when the panel puts them on this calendar, the control's date is highlighted only while it
// is the panel's current date, and flagged days use the holiday colours.
class DateSelection::myCalendarCtrl : public wxGenericCalendarCtrl {
public:
    // 31 flags, day d at index d - 1.
    using DayStatus_t = std::array<uint8_t, 31>;

    // The layout shared by the painting and the hit test.
    struct Geometry_t {
        int columnWidth = 0;
        int rowHeight = 0;
        int rowOffset = 0;  // height of the month header row
        int x0 = 0;         // left edge of the seven day columns
        wxRect leftArrow;   // empty when no left arrow is shown
        wxRect rightArrow;
        wxPoint leftArrowAt;
        wxPoint rightArrowAt;
        int arrowHeight = 0;
    };

    myCalendarCtrl(wxWindow* parent, wxWindowID id, long style, DateSelection* owner);

    DayStatus_t GetDayStatus() const { return m_dayStatus; }
    void SetDayStatus(const DayStatus_t& status) { m_dayStatus = status; }
    // Ignores a day outside 1 to 31. None of the three refreshes the control.
    void SetDayStatus(const MyDate& date, bool status);

    void DisplayLeftSelector(bool display);
    void DisplayRightSelector(bool display);
    void DisplaySelected(bool display);
    bool IsLeftSelectorDisplayed() const { return m_leftSelector; }
    bool IsRightSelectorDisplayed() const { return m_rightSelector; }
    bool IsSelectedDisplayed() const { return m_selected; }

    // An arrow runs the owning panel's month move; the rest as the toolkit's hit test.
    wxCalendarHitTestResult HitTest(const wxPoint& position, wxDateTime* date = nullptr,
                                    wxDateTime::WeekDay* weekday = nullptr) override;
    // The geometry for the control's current size and font.
    Geometry_t GetGeometry() const;
    // Draws the control on `dc` (its paint handler's drawing).
    void Paint(wxDC& dc) const;

protected:
    virtual void OnPaint(wxPaintEvent& event);

private:
    // The first date of the six week rows.
    wxDateTime GetFirstShownDate() const;
    bool InRange(const wxDateTime& date) const;
    bool ArrowAllowed(const wxDateTime& neighbour) const;

    DayStatus_t m_dayStatus{};
    bool m_selected = false;
    bool m_leftSelector = false;
    bool m_rightSelector = false;
    DateSelection* m_owner;

    wxDECLARE_EVENT_TABLE();
};
