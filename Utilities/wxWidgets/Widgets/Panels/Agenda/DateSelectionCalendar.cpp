// The calendars of the date panel: geometry, painting and hit test of their own.
#include <algorithm>

#include <wx/dcbuffer.h>

#include "Utilities/wxWidgets/Widgets/Panels/Agenda/DateSelection.h"

using myCalendarCtrl = DateSelection::myCalendarCtrl;

// Draws one month of the panel and turns a mouse position into a date, a weekday or a month move.
// GetGeometry works the layout out afresh from the client size, font, style and date at each call,
// and both Paint and HitTest start from it, so that what is drawn and what answers a click stay
// aligned. The flags set through the Display methods and SetDayStatus decide on arrows, highlight
// and holiday colours. The table's paint entry is found before the base class's, and OnPaint does
// not skip the event, so the toolkit's own paint handler does not run after it.
wxBEGIN_EVENT_TABLE(myCalendarCtrl, wxGenericCalendarCtrl)
    EVT_PAINT(myCalendarCtrl::OnPaint)
wxEND_EVENT_TABLE()

myCalendarCtrl::myCalendarCtrl(wxWindow* parent, wxWindowID id, long style, DateSelection* owner)
    : wxGenericCalendarCtrl(parent, id, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize, style,
                            "CalendarCtrl"),
      m_owner(owner)
{
}

void myCalendarCtrl::SetDayStatus(const MyDate& date, bool status)
{
    // Day 1 goes to index 0 and day 31 to index 30. Month and year are not compared, so the caller
    // must already have picked the calendar showing that month.
    if (date.GetDay() >= 1 && date.GetDay() <= 31)
        m_dayStatus[date.GetDay() - 1] = status ? 1 : 0;
}

void myCalendarCtrl::DisplayLeftSelector(bool display)
{
    // GetGeometry reads this flag, so the arrow answers clicks at once, while its drawing waits
    // for the repaint requested below. An unchanged value is not filtered out: it repaints too.
    m_leftSelector = display;
    Refresh(true);
}

void myCalendarCtrl::DisplayRightSelector(bool display)
{
    m_rightSelector = display;
    Refresh(true);
}

void myCalendarCtrl::DisplaySelected(bool display)
{
    m_selected = display;
    Refresh(true);
}

wxDateTime myCalendarCtrl::GetFirstShownDate() const
{
    const wxDateTime date = GetDate();
    wxDateTime first(1, date.GetMonth(), date.GetYear());
    const int weekday = first.GetWeekDay();  // Sunday 0
    // The number of days from the row's first column to the 1st. With Monday first, a 1st on a
    // Wednesday (3) gives (3 + 6) % 7 = 2 and one on a Sunday (0) gives 6; with Sunday first the
    // weekday is itself the count.
    const int back = HasFlag(wxCAL_MONDAY_FIRST) ? (weekday + 6) % 7 : weekday;
    first -= wxDateSpan::Days(back);
    // When the 1st already sits in the first column, one more week is taken, so that the first row
    // belongs to the previous month.
    if (HasFlag(wxCAL_SHOW_SURROUNDING_WEEKS) && back == 0)
        first -= wxDateSpan::Week();
    return first;
}

bool myCalendarCtrl::InRange(const wxDateTime& date) const
{
    wxDateTime lower;
    wxDateTime upper;
    GetDateRange(&lower, &upper);
    // An invalid bound counts as open; a valid one is itself within the range.
    return (!lower.IsValid() || date >= lower) && (!upper.IsValid() || date <= upper);
}

bool myCalendarCtrl::ArrowAllowed(const wxDateTime& neighbour) const
{
    // `neighbour` is the nearest day of the adjoining month, so the arrow goes away as soon as
    // that day is out of range. Under wxCAL_NO_YEAR_CHANGE, January refuses its left neighbour, 31
    // December, and December its right one, 1 January.
    return InRange(neighbour) &&
           (neighbour.GetYear() == GetDate().GetYear() || !HasFlag(wxCAL_NO_YEAR_CHANGE));
}

myCalendarCtrl::Geometry_t myCalendarCtrl::GetGeometry() const
{
    Geometry_t g;
    int width = 0;
    int height = 0;
    // The widest and the highest of the two-digit days and the weekday names set one cell size for
    // the whole grid.
    for (int day = 10; day <= 31; ++day) {
        GetTextExtent(wxString::Format("%d", day), &width, &height);
        g.columnWidth = std::max(g.columnWidth, width);
        g.rowHeight = std::max(g.rowHeight, height);
    }
    for (int weekday = 0; weekday < 7; ++weekday) {
        GetTextExtent(wxDateTime::GetWeekDayName(static_cast<wxDateTime::WeekDay>(weekday),
                                                 wxDateTime::Name_Abbr),
                      &width, &height);
        g.columnWidth = std::max(g.columnWidth, width);
        g.rowHeight = std::max(g.rowHeight, height);
    }
    g.columnWidth += 2;
    g.rowHeight += 2;
    g.rowOffset = HasFlag(wxCAL_SEQUENTIAL_MONTH_SELECTION) ? g.rowHeight : 0;
    // Centres the seven columns: a client width of 200 with columns of 24 gives (200 - 168) / 2 =
    // 16. A control narrower than its columns gives 0, and the last columns are cut off on the
    // right.
    g.x0 = std::max(0, (GetClientSize().x - 7 * g.columnWidth) / 2);

    // Leaving here keeps both arrow rectangles empty, which Paint and HitTest take as no arrow.
    if (!HasFlag(wxCAL_SEQUENTIAL_MONTH_SELECTION) || !AllowMonthChange())
        return g;
    const wxDateTime date = GetDate();
    int headerHeight = 0;
    GetTextExtent(date.Format("%B %Y"), &width, &headerHeight);
    // A header text 16 high gives h = 8 and a triangle 4 wide. With rows of 18, columns of 24 and
    // x0 at 16, the arrows start at (26, 5) and (170, 5), centred in the first and the last
    // column.
    const int h = headerHeight / 2;
    g.arrowHeight = h;
    const int y = (g.rowHeight - h) / 2;
    const int x = (g.columnWidth - h / 2) / 2 + g.x0;
    g.leftArrowAt = wxPoint(x, y);
    g.rightArrowAt = wxPoint(x + 6 * g.columnWidth, y);
    const wxDateTime first(1, date.GetMonth(), date.GetYear());
    if (m_leftSelector && ArrowAllowed(first - wxDateSpan::Day()))
        g.leftArrow = wxRect(x - 3, y - 3, h / 2 + 8, h + 6);
    // SetToLastMonthDay changes the object it is called on, hence the copy of `first`.
    if (m_rightSelector && ArrowAllowed(wxDateTime(first).SetToLastMonthDay() + wxDateSpan::Day()))
        g.rightArrow = wxRect(g.rightArrowAt.x - 4, y - 3, h / 2 + 8, h + 6);
    return g;
}

wxCalendarHitTestResult myCalendarCtrl::HitTest(const wxPoint& position, wxDateTime* date,
                                                wxDateTime::WeekDay* weekday)
{
    const Geometry_t g = GetGeometry();
    // More than a query: a call with a position inside a shown arrow moves the panel's months at
    // once, so this must not be called merely to inspect a position.
    if (HasFlag(wxCAL_SEQUENTIAL_MONTH_SELECTION)) {
        // The arrows lie in the header row, which reports nowhere: the toolkit's own click
        // handling then changes nothing.
        if (m_leftSelector && g.leftArrow.Contains(position))
            m_owner->DecrementMonth();
        if (m_rightSelector && g.rightArrow.Contains(position))
            m_owner->IncrementMonth();
    }
    // Left of the seven columns is nowhere (a truncated division would give column 0 or a
    // day of the row above).
    if (position.x < g.x0 || g.columnWidth <= 0 || g.rowHeight <= 0)
        return wxCAL_HITTEST_NOWHERE;
    const int column = (position.x - g.x0) / g.columnWidth;
    const int y = position.y;
    if (y < g.rowOffset + g.rowHeight) {
        if (y <= g.rowOffset || column >= 7)
            return wxCAL_HITTEST_NOWHERE;
        if (weekday != nullptr) {
            // The columns start on Monday while the enumeration starts with Sunday at 0: column 0
            // becomes 1 and column 6 wraps to 0.
            if (HasFlag(wxCAL_MONDAY_FIRST))
                *weekday = static_cast<wxDateTime::WeekDay>(column == 6 ? 0 : column + 1);
            else
                *weekday = static_cast<wxDateTime::WeekDay>(column);
        }
        return wxCAL_HITTEST_HEADER;
    }
    // `y` is past the weekday names here, so the row is not negative. With rows of 18, an offset
    // of 18, x0 at 16 and columns of 24, the point (100, 80) gives row 44 / 18 = 2 and column 84 /
    // 24 = 3, thus 17 days after the first shown date.
    const int row = (y - g.rowHeight - g.rowOffset) / g.rowHeight;
    if (row >= 6 || column >= 7)
        return wxCAL_HITTEST_NOWHERE;
    const wxDateTime hit = GetFirstShownDate() + wxDateSpan::Days(row * 7 + column);
    const bool sameMonth = hit.GetMonth() == GetDate().GetMonth();
    if (!sameMonth && !HasFlag(wxCAL_SHOW_SURROUNDING_WEEKS))
        return wxCAL_HITTEST_NOWHERE;
    // Filled for a surrounding day too. The earlier returns leave it untouched, so a caller must
    // look at the result before using the date.
    if (date != nullptr)
        *date = hit;
    return sameMonth ? wxCAL_HITTEST_DAY : wxCAL_HITTEST_SURROUNDING_WEEK;
}

void myCalendarCtrl::Paint(wxDC& dc) const
{
    const Geometry_t g = GetGeometry();
    const wxDateTime date = GetDate();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    // Header: the month over the seven columns.
    const wxString header = date.Format("%B %Y");
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(header, &width, &height);
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawText(header, g.x0 + (7 * g.columnWidth - width) / 2, (g.rowHeight - height) / 2);

    // Weekday names.
    dc.SetBrush(wxBrush(GetHeaderColourBg()));
    dc.SetPen(wxPen(GetHeaderColourBg()));
    dc.DrawRectangle(g.x0, g.rowOffset, 7 * g.columnWidth, g.rowHeight);
    dc.SetTextForeground(GetHeaderColourFg());
    for (int column = 0; column < 7; ++column) {
        const int weekday = HasFlag(wxCAL_MONDAY_FIRST) ? (column + 1) % 7 : column;
        const wxString name = wxDateTime::GetWeekDayName(static_cast<wxDateTime::WeekDay>(weekday),
                                                         wxDateTime::Name_Abbr);
        dc.GetTextExtent(name, &width, &height);
        dc.DrawText(name, g.x0 + column * g.columnWidth + (g.columnWidth - width) / 2, g.rowOffset + 1);
    }

    // Days of the month.
    const wxDateTime first = GetFirstShownDate();
    for (int row = 0; row < 6; ++row) {
        const int y = g.rowOffset + g.rowHeight * (row + 1);
        for (int column = 0; column < 7; ++column) {
            const wxDateTime day = first + wxDateSpan::Days(row * 7 + column);
            // Cells of the neighbouring months stay blank; skipping them also keeps `number` tied
            // to this month's flags and attributes.
            if (day.GetMonth() != date.GetMonth())
                continue;
            const int x = g.x0 + column * g.columnWidth;
            const unsigned number = day.GetDay();
            const wxCalendarDateAttr* attr = GetAttr(number);
            const bool isControlDate = day.IsSameDate(date);
            wxColour foreground = GetForegroundColour();
            wxColour background;
            // The order is the precedence: highlight, then day flag, then attribute colours. A
            // control date that is not selected falls through and is coloured like other days. A
            // colour that is not set leaves the default foreground, or no fill.
            if (isControlDate && m_selected) {
                foreground = GetHighlightColourFg();
                background = GetHighlightColourBg();
            } else if (m_dayStatus[number - 1] != 0) {
                if (GetHolidayColourFg().IsOk())
                    foreground = GetHolidayColourFg();
                if (GetHolidayColourBg().IsOk())
                    background = GetHolidayColourBg();
            } else if (attr != nullptr) {
                if (attr->HasTextColour())
                    foreground = attr->GetTextColour();
                if (attr->HasBackgroundColour())
                    background = attr->GetBackgroundColour();
            }
            if (background.IsOk()) {
                dc.SetBrush(wxBrush(background));
                dc.SetPen(wxPen(background));
                dc.DrawRectangle(x, y, g.columnWidth, g.rowHeight);
            }
            // The font is set before the measuring, since the centring and the border's width both
            // come from this text's extent.
            dc.SetFont(attr != nullptr && attr->HasFont() ? attr->GetFont() : GetFont());
            const wxString text = wxString::Format("%u", number);
            dc.GetTextExtent(text, &width, &height);
            const int textX = x + (g.columnWidth - width) / 2;
            dc.SetTextForeground(foreground);
            dc.DrawText(text, textX, y + 1);
            // The control's date gets no border, even while it is not highlighted.
            if (attr != nullptr && attr->HasBorder() && !isControlDate) {
                const wxColour border =
                    attr->HasBorderColour() ? attr->GetBorderColour() : GetForegroundColour();
                dc.SetPen(wxPen(border, 1));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                if (attr->GetBorder() == wxCAL_BORDER_ROUND)
                    dc.DrawEllipse(textX - 2, y, width + 4, g.rowHeight);
                else
                    dc.DrawRectangle(textX - 2, y, width + 4, g.rowHeight);
            }
            // The hatching comes last, so that it lies over the number and the fill.
            if (!InRange(day)) {
                dc.SetBrush(wxBrush(GetForegroundColour(), wxBRUSHSTYLE_FDIAGONAL_HATCH));
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.DrawRectangle(x, y, g.columnWidth, g.rowHeight);
            }
            dc.SetFont(GetFont());
        }
    }

    // Month arrows, only where the panel put them.
    const int h = g.arrowHeight;
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    if (!g.leftArrow.IsEmpty()) {
        // With h = 8 the corners are (0, 4), (4, 0) and (4, 7), a tip pointing left; DrawPolygon
        // shifts them to the arrow's place.
        const wxPoint left[] = {wxPoint(0, h / 2), wxPoint(h / 2, 0), wxPoint(h / 2, h - 1)};
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawPolygon(3, left, g.leftArrowAt.x, g.leftArrowAt.y);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(g.leftArrow);
    }
    if (!g.rightArrow.IsEmpty()) {
        const wxPoint right[] = {wxPoint(0, 0), wxPoint(h / 2, h / 2), wxPoint(0, h - 1)};
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawPolygon(3, right, g.rightArrowAt.x, g.rightArrowAt.y);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(g.rightArrow);
    }
}

void myCalendarCtrl::OnPaint(wxPaintEvent&)
{
    // The drawing goes to a bitmap that reaches the window when `dc` is destroyed, so the clearing
    // in Paint does not flicker.
    wxBufferedPaintDC dc(this);
    Paint(dc);
}
