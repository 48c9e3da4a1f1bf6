// The station's two panes as a user resizes it under a window manager: at the size it opens
// at, maximized, and restored, before and after the sash is dragged by the real pointer, then
// at the next start. Each pane stands inside the frame, the record side's captions whole, the
// search's list as wide as its longest text needs up to half the window until the sash is
// dragged, and the dragged share kept through every size and the restart.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/control.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/ConfigurableWindow/EndToEnd/Station.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"

// Its own namespace: the run's sources are built as one unit.
namespace e2e::panes {

namespace {

namespace n = names;
using use::Station;

// Where the sash is dragged at the maximized size: far to the right, as the user did.
constexpr double kDraggedShare = 0.8;

wxRect ClientOnScreen(wxWindow& window)
{
    return wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
}

// The widest text of the first column of `list`, as its font draws it.
int WidestText(wxListCtrl& list)
{
    wxClientDC dc(&list);
    dc.SetFont(list.GetFont());
    int widest = 0;
    for (long line = 0; line < list.GetItemCount(); ++line)
        widest = std::max(widest, dc.GetTextExtent(list.GetItemText(line, 0)).x);
    return widest;
}

// What the screen shows at the frame's present size, `size` naming it.
void ExpectInView(Station& station, const std::string& size)
{
    SCOPED_TRACE("at the " + size + " size");
    guitest::ProcessPendingEvents();
    const wxRect frame = ClientOnScreen(*station.frame);
    wxWindow& search = *station.tabs->GetWindow1();
    wxWindow& record = *station.tabs->GetWindow2();
    for (wxWindow* pane : {&search, &record}) {
        const wxRect rect = pane->GetScreenRect();
        EXPECT_TRUE(frame.Contains(rect)) << (pane == &search ? "the search" : "the record") << " pane at "
                                          << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height
                                          << " out of the frame's " << frame.x << "," << frame.y << " "
                                          << frame.width << "x" << frame.height;
    }
    // The record's form whole (its captions, fields and button), inside its pane as the frame
    // shows it.
    const wxRect shownRecord = record.GetScreenRect().Intersect(frame);
    int captions = 0;
    for (wxControl* control : guitest::All<wxControl>(&station.RecordSide())) {
        if (!control->IsShownOnScreen())
            continue;
        const std::string label = control->GetLabelText().utf8_string();
        captions += label == n::kName || label == n::kBirth;
        const wxRect at = control->GetScreenRect();
        EXPECT_TRUE(shownRecord.Contains(at)) << "\"" << label << "\" (" << control->GetClassInfo()->GetClassName()
                                              << ") at x " << at.x << " to " << at.GetRight()
                                              << ", the record pane shows x " << shownRecord.x << " to "
                                              << shownRecord.GetRight();
    }
    EXPECT_EQ(captions, 2) << "the record's captions \"" << n::kName << "\" and \"" << n::kBirth << "\" are not shown";
}

// The default sash: the list's longest text whole on screen, or the search pane at half the width.
void ExpectDefaultSash(Station& station)
{
    std::vector<wxListCtrl*> lists = guitest::All<wxListCtrl>(&station.SearchSide());
    ASSERT_FALSE(lists.empty()) << "the search shows no result list";
    wxListCtrl& list = *lists.front();
    ASSERT_TRUE(Await("the list filled", [&] { return list.GetItemCount() > 0; }));
    guitest::ProcessPendingEvents();
    const int half = station.tabs->GetClientSize().x / 2;
    const int searchWidth = station.tabs->GetWindow1()->GetSize().x;
    const wxRect shown = list.GetScreenRect().Intersect(station.tabs->GetWindow1()->GetScreenRect());
    const int needed = WidestText(list) + 8;
    if (searchWidth < half - 2)
        EXPECT_GE(shown.width, needed) << "the list's longest text is cut: " << shown.width << " px shown of "
                                       << needed;
    else
        EXPECT_LE(searchWidth, half + 2) << "the search pane takes more than half the width";
}

double ShareOf(Station& station)
{
    return static_cast<double>(station.tabs->GetSashPosition()) / station.tabs->GetClientSize().x;
}

void AwaitSize(Station& station, const std::string& what, const std::function<bool()>& reached)
{
    // The size the window manager gave, held for a moment and laid out: the toolkit tells a
    // maximized state before the manager has given its size.
    wxSize now = station.frame->GetSize();
    auto since = std::chrono::steady_clock::now();
    Await(what, [&] {
        guitest::ProcessPendingEvents();
        if (station.frame->GetSize() != now) {
            now = station.frame->GetSize();
            since = std::chrono::steady_clock::now();
        }
        return reached() && std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(300);
    });
    guitest::ProcessPendingEvents();
}

// The sash dragged by the real pointer to `share` of the splitter's width.
void DragSash(Station& station, double share)
{
    wxWindow& tabs = *station.tabs;
    const int y = tabs.GetClientSize().y / 2;
    const wxPoint from = tabs.ClientToScreen(wxPoint(station.tabs->GetSashPosition() + station.tabs->GetSashSize() / 2, y));
    const wxPoint to = tabs.ClientToScreen(wxPoint(static_cast<int>(tabs.GetClientSize().x * share), y));
    ASSERT_TRUE(realpointer::MoveOver(tabs, from)) << "the pointer never came over the sash";
    wxUIActionSimulator input;
    input.MouseDown();
    guitest::ProcessPendingEvents();
    for (int step = 1; step <= 8; ++step)
        ASSERT_TRUE(realpointer::MoveTo(from + (to - from) * step / 8));
    input.MouseUp();
    Await("the sash dragged", [&] { return std::abs(station.tabs->GetSashPosition() - tabs.ScreenToClient(to).x) <= 4; });
}

}  // namespace

}  // namespace e2e::panes

namespace e2e {

void PanesInView()
{
    using namespace panes;
    Station station;
    Step("the station opened again", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("the panes at the first size", [&] {
        station.frame->SetSize(station.opened);
        AwaitSize(station, "the first size", [&] { return station.frame->GetSize() == station.opened; });
        ExpectInView(station, "first");
        ExpectDefaultSash(station);
    });
    Step("the panes maximized", [&] {
        station.frame->Maximize(true);
        AwaitSize(station, "maximized", [&] { return station.frame->IsMaximized() && station.frame->GetSize().x > station.opened.x; });
        ExpectInView(station, "maximized");
        ExpectDefaultSash(station);
    });
    Step("the sash dragged maximized, then the first size again", [&] {
        DragSash(station, kDraggedShare);
        ExpectInView(station, "maximized");
        const double dragged = ShareOf(station);
        const int maximized = station.frame->GetSize().x;
        SaveScreenshots("persons day the sash dragged maximized");
        station.frame->Maximize(false);
        AwaitSize(station, "restored", [&] { return !station.frame->IsMaximized() && station.frame->GetSize().x < maximized; });
        ExpectInView(station, "restored");
        SaveScreenshots("persons day the sash restored");
        station.frame->Maximize(true);
        AwaitSize(station, "maximized again", [&] { return station.frame->IsMaximized() && station.frame->GetSize().x == maximized; });
        ExpectInView(station, "maximized again");
        EXPECT_NEAR(ShareOf(station), dragged, 0.01) << "the dragged share was not kept";
        station.frame->Maximize(false);
        AwaitSize(station, "restored again", [&] { return !station.frame->IsMaximized() && station.frame->GetSize().x < maximized; });
    });
    Step("the station closed with its sash", [&] { use::CloseStation(station); });
}

void PanesInViewAgain()
{
    using namespace panes;
    Station station;
    Step("the station opened at the next start", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("the panes as they were left", [&] {
        station.frame->SetSize(station.opened);
        AwaitSize(station, "the first size", [&] { return station.frame->GetSize() == station.opened; });
        ExpectInView(station, "first");
        station.frame->Maximize(true);
        AwaitSize(station, "maximized", [&] { return station.frame->IsMaximized(); });
        ExpectInView(station, "maximized");
        EXPECT_NEAR(ShareOf(station), kDraggedShare, 0.02) << "the share dragged at the last start was not kept";
        station.frame->Maximize(false);
        AwaitSize(station, "restored", [&] { return !station.frame->IsMaximized(); });
        ExpectInView(station, "restored");
    });
    Step("the station closed again", [&] { use::CloseStation(station); });
}

}  // namespace e2e
