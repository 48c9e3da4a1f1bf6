/*
 * Checks an agenda panel of month calendars at three levels: the arithmetic of DateGrid alone, the
 * panel driven by hand-made size, mouse and date changes, and the panel tied to a main window's
 * size notifications. The panel holds a fixed grid of child calendars and shows the top-left part
 * that fits, so calendars are addressed by child index, 15 to a row. RecordingAccess takes the
 * place of the agenda's data and logs loads and releases; a test empties the log with Take before
 * the step it examines. Months are offsets from today, so the expectations follow the day of the
 * run.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "Utilities/DateUtility.h"
#include "Utilities/wxWidgets/Widgets/Panels/Agenda/DateGrid.h"
#include "Utilities/wxWidgets/Widgets/Panels/Agenda/DateSelection.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using Calendar = DateSelection::myCalendarCtrl;

TEST(DateGridTest, GridFitsWholeCellsPlusACalendarWithoutItsGap)
{
    // The last calendar needs no gap after it, so n columns fit when n * (180 + 5) - 5 <= width:
    // two need 365, and 364 gives one. Rows follow the same rule, two needing 325. The result is
    // held between 1 and 15 either way: 3000 has room for 16 columns and gives 15, and a zero or
    // negative size still gives one.
    struct Case {
        int64_t width;
        int64_t height;
        DateGrid::Size_t size;
    } const cases[] = {
        {100, 100, {1, 1}},  {364, 164, {1, 1}},  {365, 164, {2, 1}},   {370, 325, {2, 2}},
        {3000, 330, {15, 2}}, {0, 0, {1, 1}},     {-5, 5000, {1, 15}},  {184, 160, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(DateGrid::Fit(180, 160, 5, 5, c.width, c.height), c.size);
    }
    // Each row starts 15 indices after the one above however many columns are shown, so the second
    // row of three is 15, 16, 17 and not 3, 4, 5.
    EXPECT_EQ(DateGrid::DisplayOrder({3, 2}), (std::vector<uint32_t>{0, 1, 2, 15, 16, 17}));
}

TEST(DateGridTest, MonthsEnterAndLeaveOnceAndStatusesFollowTheirMonths)
{
    using Changes = DateGrid::MonthChanges_t;
    using Copies = std::vector<DateGrid::StatusCopy_t>;
    // The first list holds the months that enter, the second those that leave, as offsets from the
    // first month shown before the change. Growing from two to three brings in month 2; stepping
    // back with three shown brings in -1 and drops 2.
    EXPECT_EQ(DateGrid::Reshape(2, 3), (Changes{{2}, {}}));
    EXPECT_EQ(DateGrid::Reshape(3, 1), (Changes{{}, {1, 2}}));
    EXPECT_EQ(DateGrid::Reshape(4, 4), (Changes{}));
    EXPECT_EQ(DateGrid::Increment(3), (Changes{{3}, {0}}));
    EXPECT_EQ(DateGrid::Decrement(3), (Changes{{-1}, {2}}));

    // Three in a row become two by two: the third month moves to the second row.
    EXPECT_EQ(DateGrid::ReshapeCopies({0, 1, 2}, {0, 1, 15, 16}), (Copies{{0, 0}, {1, 1}, {15, 2}}));
    // A pair is the destination calendar, then its source. The order matters when copying in
    // place: forward goes from the first calendar up, backward from the last down, so that no
    // status is overwritten before it has been copied on.
    EXPECT_EQ(DateGrid::IncrementCopies({0, 1, 2}), (Copies{{0, 1}, {1, 2}}));
    EXPECT_EQ(DateGrid::DecrementCopies({0, 1, 2}), (Copies{{2, 1}, {1, 0}}));
    EXPECT_TRUE(DateGrid::IncrementCopies({0}).empty());
}

// Records what the panel tells the agenda's data.
class RecordingAccess : public AgendaDataAccess {
public:
    // Sets no status on the panel, so those a test finds are the ones it set itself or that the
    // panel moved.
    void LoadMonthStatus(unsigned long month, unsigned long year, DateSelection* panel) override
    {
        calls.push_back("load " + std::to_string(year) + "-" + std::to_string(month));
        lastPanel = panel;
    }
    void ReleaseMonthStatus(unsigned long month, unsigned long year) override
    {
        calls.push_back("release " + std::to_string(year) + "-" + std::to_string(month));
    }
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    DateSelection* lastPanel = nullptr;
};

// The month `offset` months from today's, as the calls name it.
std::string Month(const char* verb, int offset)
{
    // Adding months stays in the target month when the day does not exist there (31 January plus
    // one month gives the end of February), so an offset skips no month.
    const wxDateTime month = wxDateTime::Today() + wxDateSpan::Months(offset);
    return std::string(verb) + " " + std::to_string(month.GetYear()) + "-" +
           std::to_string(static_cast<int>(month.GetMonth()) + 1);
}

MyDate DayOfMonth(int offset, int day)
{
    const wxDateTime month = wxDateTime::Today() + wxDateSpan::Months(offset);
    return MyDate(static_cast<uint8_t>(day), static_cast<uint8_t>(month.GetMonth() + 1),
                  static_cast<uint16_t>(month.GetYear()));
}

class DateSelectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "agenda", wxDefaultPosition, wxSize(1200, 900));
        panel = new DateSelection(frame, nullptr, 0, &access);
        cell = Calendar0()->GetBestSize() + wxSize(5, 5);
    }
    void TearDown() override
    {
        // Destroying a top-level window only queues its deletion, so the events have to run for
        // the frame and its panel to go while `access` still exists.
        frame->Destroy();
        guitest::ProcessPendingEvents();
    }

    // Relies on the panel's children being its calendars, in grid order; another kind of child at
    // that index would give null.
    Calendar* At(uint32_t index) const
    {
        return dynamic_cast<Calendar*>(panel->GetChildren()[index]);
    }
    Calendar* Calendar0() const { return At(0); }
    // The panel is given room for `columns` x `rows` calendars.
    void Resize(int columns, int rows)
    {
        wxSizeEvent event(wxSize(columns * cell.x, rows * cell.y));
        event.SetEventObject(panel);
        panel->SetSize(event.GetSize());
        // Handled at once rather than through the queue, so the calls and the shown calendars can
        // be checked as soon as this returns.
        panel->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<uint32_t> Shown() const
    {
        std::vector<uint32_t> shown;
        for (uint32_t i = 0; i < 225; ++i)
            if (At(i)->IsShown())
                shown.push_back(i);
        return shown;
    }
    static wxPoint Centre(const wxRect& rect) { return rect.GetPosition() + rect.GetSize() / 2; }
    // The centre of `day`'s cell in `calendar`, from the geometry its painting uses.
    static wxPoint CellCentre(Calendar& calendar, const wxDateTime& day)
    {
        const auto g = calendar.GetGeometry();
        const wxDateTime date = calendar.GetDate();
        wxDateTime first(1, date.GetMonth(), date.GetYear());
        // Weeks start on Monday while GetWeekDay gives 0 for Sunday, so this counts the empty
        // cells before the 1st. For a month starting on a Wednesday, back is (3 + 6) % 7 = 2, and
        // the 15th has index 16: column 2 of the third week. The 1 added to the row below skips
        // the line of weekday names.
        const int back = (first.GetWeekDay() + 6) % 7;
        const int index = back + day.GetDay() - 1;
        return wxPoint(g.x0 + (index % 7) * g.columnWidth + g.columnWidth / 2,
                       g.rowOffset + g.rowHeight * (1 + index / 7) + g.rowHeight / 2);
    }

    RecordingAccess access;
    wxFrame* frame = nullptr;
    DateSelection* panel = nullptr;
    wxSize cell;
};

TEST_F(DateSelectionTest, ANewPanelShowsTodaysMonthWithBothArrows)
{
    EXPECT_EQ(access.Take(), (std::vector<std::string>{Month("load", 0)}));
    EXPECT_EQ(access.lastPanel, panel);
    EXPECT_EQ(panel->GetChildren().size(), 225u);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Calendar0()->GetName(), "CalendarCtrl");
    EXPECT_TRUE(Calendar0()->IsSelectedDisplayed());
    EXPECT_TRUE(Calendar0()->IsLeftSelectorDisplayed());
    EXPECT_TRUE(Calendar0()->IsRightSelectorDisplayed());
    EXPECT_EQ(panel->GetCurrentDate(), DateUtility::GetCurrentDate());
    EXPECT_EQ(panel->GetSizer()->CalcMin(), wxSize(1, 1));
}

TEST_F(DateSelectionTest, ReshapingLoadsEnteringAndReleasesLeavingMonthsKeepingStatuses)
{
    access.Take();
    Resize(2, 1);
    EXPECT_EQ(access.Take(), (std::vector<std::string>{Month("load", 1)}));
    panel->SetDayStatus(DayOfMonth(0, 3), true);
    panel->SetDayStatus(DayOfMonth(1, 4), true);
    Resize(3, 1);
    EXPECT_EQ(access.Take(), (std::vector<std::string>{Month("load", 2)}));
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 1, 2}));
    // Statuses are indexed from 0, so the 3rd is entry 2. Months 0 and 1 keep their calendars
    // here, and their flags must survive the reshaping.
    EXPECT_EQ(At(0)->GetDayStatus()[2], 1);
    EXPECT_EQ(At(1)->GetDayStatus()[3], 1);
    // The right arrow moved to the last calendar of the first row.
    EXPECT_FALSE(At(0)->IsRightSelectorDisplayed());
    EXPECT_TRUE(At(2)->IsRightSelectorDisplayed());
    EXPECT_TRUE(At(0)->IsLeftSelectorDisplayed());

    // Two rows of two: the third month moves to the second row with its statuses.
    panel->SetDayStatus(DayOfMonth(2, 5), true);
    // From three months to four, so just month 3 is loaded. Month 2 goes from calendar 2 to
    // calendar 15, the first of the second row, and calendar 2 is hidden.
    Resize(2, 2);
    EXPECT_EQ(access.Take(), (std::vector<std::string>{Month("load", 3)}));
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 1, 15, 16}));
    EXPECT_EQ(At(15)->GetDayStatus()[4], 1);
    EXPECT_EQ(At(15)->GetDate().GetMonth(), (wxDateTime::Today() + wxDateSpan::Months(2)).GetMonth());

    Resize(1, 1);
    EXPECT_EQ(access.Take(), (std::vector<std::string>{Month("release", 1), Month("release", 2),
                                                       Month("release", 3)}));
    EXPECT_TRUE(At(0)->IsRightSelectorDisplayed());
}

TEST_F(DateSelectionTest, ArrowsMoveEveryMonthAndTheStatusesWithThem)
{
    Resize(3, 1);
    access.Take();
    panel->SetDayStatus(DayOfMonth(1, 10), true);
    panel->SetDayStatus(DayOfMonth(2, 20), true);
    guitest::ProcessPendingEvents();

    // Arrows are active only on the first calendar (left) and the last of the first row.
    EXPECT_TRUE(At(1)->GetGeometry().leftArrow.IsEmpty());
    EXPECT_TRUE(At(1)->GetGeometry().rightArrow.IsEmpty());
    EXPECT_TRUE(At(0)->GetGeometry().rightArrow.IsEmpty());
    const wxRect right = At(2)->GetGeometry().rightArrow;
    ASSERT_FALSE(right.IsEmpty());
    // HitTest does the arrow's work itself: a point inside it moves the months, and the result
    // tells the caller that no day was hit.
    EXPECT_EQ(At(2)->HitTest(Centre(right)), wxCAL_HITTEST_NOWHERE);
    EXPECT_EQ(access.Take(), (std::vector<std::string>{Month("release", 0), Month("load", 3)}));
    EXPECT_EQ(At(0)->GetDayStatus()[9], 1);
    EXPECT_EQ(At(1)->GetDayStatus()[19], 1);
    EXPECT_EQ(At(2)->GetDayStatus()[19], 1);  // kept until the data access sets the new month's
    EXPECT_EQ(At(0)->GetDate().GetMonth(), (wxDateTime::Today() + wxDateSpan::Months(1)).GetMonth());

    const wxRect left = At(0)->GetGeometry().leftArrow;
    ASSERT_FALSE(left.IsEmpty());
    At(0)->HitTest(Centre(left));
    EXPECT_EQ(access.Take(), (std::vector<std::string>{Month("release", 3), Month("load", 0)}));
    // The copies ran from the last calendar down. Had calendar 0 gone into 1 first, calendar 2
    // would now hold the flag of the 10th and not that of the 20th.
    EXPECT_EQ(At(1)->GetDayStatus()[9], 1);
    EXPECT_EQ(At(2)->GetDayStatus()[19], 1);
    EXPECT_EQ(At(0)->GetDate().GetMonth(), wxDateTime::Today().GetMonth());
}

TEST_F(DateSelectionTest, CurrentDateIsHighlightedInItsMonthOnly)
{
    Resize(3, 1);
    const MyDate inSecond = DayOfMonth(1, 12);
    panel->SetCurrentDate(inSecond);
    EXPECT_FALSE(At(0)->IsSelectedDisplayed());
    EXPECT_TRUE(At(1)->IsSelectedDisplayed());
    EXPECT_EQ(DateUtility::FromWxDateToMyDate(At(1)->GetDate()), inSecond);
    EXPECT_EQ(panel->GetCurrentDate(), inSecond);

    // Outside the shown months nothing is highlighted; the first month does not move.
    panel->SetCurrentDate(DayOfMonth(7, 1));
    for (uint32_t i : {0u, 1u, 2u})
        EXPECT_FALSE(At(i)->IsSelectedDisplayed()) << i;
    EXPECT_EQ(At(0)->GetDate().GetMonth(), wxDateTime::Today().GetMonth());
    // There is no 30 February; the exception has to leave the former current date in place.
    EXPECT_THROW(panel->SetCurrentDate(MyDate(30, 2, 2025)), DateUtility::InvalidData);
    EXPECT_EQ(panel->GetCurrentDate(), DayOfMonth(7, 1));
}

TEST_F(DateSelectionTest, AStatusOfAMonthNotShownChangesNothing)
{
    Resize(2, 1);
    // Months 5 and -1 lie on either side of the two shown. The search covers hidden calendars too,
    // since a wrongly computed index could land on one of those.
    panel->SetDayStatus(DayOfMonth(5, 3), true);
    panel->SetDayStatus(DayOfMonth(-1, 3), true);
    for (uint32_t i = 0; i < 225; ++i)
        EXPECT_EQ(At(i)->GetDayStatus(), Calendar::DayStatus_t{}) << i;
}

// Receives the panel's date picks through a static function, with the object itself passed as user
// data. Both dates are copied out, so the pick's pointer is not needed after the call.
struct Picks {
    std::vector<std::pair<MyDate, MyDate>> seen;
    static void Record(void* data, void* userData)
    {
        const auto* pick = static_cast<const DateSelection::DatePick_t*>(data);
        static_cast<Picks*>(userData)->seen.emplace_back(pick->currentDate, pick->pickedDate);
    }
};

TEST_F(DateSelectionTest, AClickOnADayTellsTheOldAndThePickedDate)
{
    Resize(2, 1);
    Picks picks;
    panel->RegisterCallback(&Picks::Record, &picks);
    const MyDate before = panel->GetCurrentDate();
    const wxDateTime clicked = (wxDateTime::Today() + wxDateSpan::Months(1)).SetDay(15);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(CellCentre(*At(1), clicked));
    click.SetEventObject(At(1));
    At(1)->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(picks.seen.size(), 1u);
    EXPECT_EQ(picks.seen[0].first, before);
    EXPECT_EQ(picks.seen[0].second, DateUtility::FromWxDateToMyDate(clicked));
    // A click only reports. The panel keeps its current date until the receiver of the callback
    // sets the picked one, as the next line does.
    EXPECT_EQ(panel->GetCurrentDate(), before);
    panel->SetCurrentDate(picks.seen[0].second);
    EXPECT_TRUE(At(1)->IsSelectedDisplayed());
    EXPECT_FALSE(At(0)->IsSelectedDisplayed());
}

TEST_F(DateSelectionTest, HitTestAndPaintingAgreeOnEveryDay)
{
    Resize(1, 1);
    Calendar& calendar = *Calendar0();
    calendar.SetHolidayColours(*wxRED, wxColour(255, 255, 0));
    calendar.SetHighlightColours(*wxWHITE, wxColour(0, 0, 255));
    const wxDateTime date = calendar.GetDate();
    // Must not be the selected day, which shows the highlight colour instead of the holiday one:
    // the 1st, or the 2nd when the selected day is the 1st.
    const MyDate flagged = DateUtility::FromWxDateToMyDate(wxDateTime(date).SetDay(date.GetDay() == 1 ? 2 : 1));
    panel->SetDayStatus(flagged, true);

    const wxSize size = calendar.GetClientSize();
    ASSERT_GT(size.x, 0);
    wxBitmap picture(size.x, size.y, 24);
    {
        wxMemoryDC dc(picture);
        calendar.Paint(dc);
    }
    const wxImage image = picture.ConvertToImage();
    picture.SaveFile(wxString(guitest::OutputFolder()) + "/date-panel-calendar.png", wxBITMAP_TYPE_PNG);
    const auto g = calendar.GetGeometry();
    auto colourAt = [&](const wxPoint& p) {
        // A corner of the cell, away from the digits.
        return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
    };

    const int days = wxDateTime::GetNumberOfDays(date.GetMonth(), date.GetYear());
    for (int day = 1; day <= days; ++day) {
        const wxDateTime each = wxDateTime(date).SetDay(static_cast<wxDateTime::wxDateTime_t>(day));
        const wxPoint centre = CellCentre(calendar, each);
        wxDateTime hit;
        EXPECT_EQ(calendar.HitTest(centre, &hit), wxCAL_HITTEST_DAY) << day;
        EXPECT_TRUE(hit.IsSameDate(each)) << day;
        // One pixel inside the cell's top left. The halves taken off are the same integer
        // divisions that CellCentre added, so they cancel exactly, for odd widths too.
        const wxPoint corner(centre.x - g.columnWidth / 2 + 1, centre.y - g.rowHeight / 2 + 1);
        if (each.IsSameDate(date))
            EXPECT_EQ(colourAt(corner), wxColour(0, 0, 255)) << day;
        else if (DateUtility::FromWxDateToMyDate(each) == flagged)
            EXPECT_EQ(colourAt(corner), wxColour(255, 255, 0)) << day;
        else
            EXPECT_EQ(colourAt(corner), calendar.GetBackgroundColour()) << day;
    }
    // Both arrows of the single calendar are drawn black.
    const wxPoint inLeft = g.leftArrowAt + wxPoint(g.arrowHeight / 4 + 1, g.arrowHeight / 2);
    const wxPoint inRight = g.rightArrowAt + wxPoint(1, g.arrowHeight / 2);
    EXPECT_EQ(colourAt(inLeft), *wxBLACK);
    EXPECT_EQ(colourAt(inRight), *wxBLACK);

    // The header rows and the margin report as the toolkit's hit test does.
    wxDateTime::WeekDay weekday = wxDateTime::Inv_WeekDay;
    EXPECT_EQ(calendar.HitTest(wxPoint(g.x0 + 6 * g.columnWidth + 1, g.rowOffset + 2), nullptr, &weekday),
              wxCAL_HITTEST_HEADER);
    EXPECT_EQ(weekday, wxDateTime::Sun);
    EXPECT_EQ(calendar.HitTest(wxPoint(g.x0 + 1, g.rowOffset / 2)), wxCAL_HITTEST_NOWHERE);
    // The names and at most six weeks end 7 rows below rowOffset (31 days after 6 empty cells
    // reach index 36, in the sixth week), so 8 rows down is past the grid.
    EXPECT_EQ(calendar.HitTest(wxPoint(g.x0 + 1, g.rowOffset + 8 * g.rowHeight)), wxCAL_HITTEST_NOWHERE);
    if (g.x0 > 0) {
        EXPECT_EQ(calendar.HitTest(wxPoint(g.x0 - 1, g.rowOffset + 2 * g.rowHeight)), wxCAL_HITTEST_NOWHERE);
    }
}

}  // namespace

namespace {

TEST(DateSelectionMainWindowTest, FollowsTheMainWindowsSizeNotificationsWhileItLives)
{
    CallbackHandler sizeChanges;
    AgendaMainWindow mainWindow;
    // The panel's third argument is an index into these handlers: it is built with 1, so it must
    // listen to the second and leave the null one at 0 alone.
    mainWindow.callbackHandlers.AddElement(nullptr);
    mainWindow.callbackHandlers.AddElement(&sizeChanges);
    RecordingAccess access;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "agenda");
    auto* panel = new DateSelection(frame, &mainWindow, 1, &access);
    const wxSize cell = panel->GetChildren()[0]->GetBestSize() + wxSize(5, 5);
    access.Take();

    AgendaMainWindow::SizeChange_t change{static_cast<uint32_t>(2 * cell.x),
                                          static_cast<uint32_t>(cell.y)};
    sizeChanges.TriggerCallbacks(&change, true);
    EXPECT_EQ(access.Take(), (std::vector<std::string>{Month("load", 1)}));
    EXPECT_TRUE(panel->GetChildren()[1]->IsShown());

    // Gone, the panel is no longer called.
    panel->Destroy();
    guitest::ProcessPendingEvents();
    // Room for a third column would load month 2 if the panel still listened, so an empty log
    // shows that it withdrew its callback.
    change.width = static_cast<uint32_t>(3 * cell.x);
    sizeChanges.TriggerCallbacks(&change, true);
    EXPECT_TRUE(access.Take().empty());
    frame->Destroy();
    guitest::ProcessPendingEvents();
}

}  // namespace
