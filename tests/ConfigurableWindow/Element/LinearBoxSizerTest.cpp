// The box sizer of linear layout: the sizes and positions of the toolkit's own box sizer in
// every case (a table of the kinds of settling, then a seeded sweep), and the panel of a view
// that takes its children without walking them: the same list, parents and frozen states.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "ConfigurableWindow/src/Element/Sizer/LinearBoxSizer.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace elementtest;

// One item: its minimal size, proportion, flags, border, shown or not, and its maximal size
// (-1 for none in a direction).
struct Item {
    wxSize minimal;
    int proportion;
    int flags;
    int border;
    bool shown;
    wxSize maximal;
};

// The name is a bare pointer that the layout does not own, so the text it points to has to live as
// long as the layout is used.
struct Layout {
    const char* what;
    int orientation;
    wxSize room;
    std::vector<Item> items;
};

class LinearBoxSizers : public ::testing::Test {
protected:
    LinearBoxSizers() : frame(new wxFrame(nullptr, wxID_ANY, "boxes", wxDefaultPosition, wxSize(600, 600))) {}
    ~LinearBoxSizers() override
    {
        // Destroy only schedules the deletion of a top-level window; running the pending events
        // lets it happen before the next test.
        frame->Destroy();
        guitest::ProcessPendingEvents();
    }

    // The rectangles the shown items get in `sizer` laid out in the case's room.
    std::vector<wxRect> Place(const Layout& layout, wxBoxSizer* sizer)
    {
        // A new panel for each call keeps the two sizers apart. The panel owns the sizer it is
        // given and deletes it with itself, so callers pass a new one and must not use it
        // afterwards.
        auto* panel = new wxPanel(frame);
        panel->SetSizer(sizer);
        std::vector<wxWindow*> windows;
        for (const Item& item : layout.items) {
            // The windows start at 1x1, so the sizes they end up with come from the limits set
            // below and from the sizer.
            auto* own = new wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0);
            own->SetMinSize(item.minimal);
            own->SetMaxSize(item.maximal);
            sizer->Add(own, item.proportion, item.flags, item.border);
            own->Show(item.shown);
            windows.push_back(own);
        }
        // The origin is neither zero nor the same in both directions, so a sizer that forgot it or
        // swapped the two would give other rectangles.
        sizer->SetDimension(wxPoint(3, 7), layout.room);
        std::vector<wxRect> rects;
        // A hidden item gives an empty rectangle instead of being left out, so that index i means
        // the same item in both results.
        for (size_t i = 0; i < windows.size(); ++i)
            rects.push_back(layout.items[i].shown ? windows[i]->GetRect() : wxRect());
        panel->Destroy();
        return rects;
    }

    void ExpectSameAsToolkit(const Layout& layout)
    {
        SCOPED_TRACE(layout.what);
        // The toolkit's result is the expected value, so no positions are written down by hand and
        // the cases hold for its own rounding.
        const std::vector<wxRect> toolkit = Place(layout, new wxBoxSizer(layout.orientation));
        const std::vector<wxRect> linear = Place(layout, new ConfigurableWindow::LinearBoxSizer(layout.orientation));
        ASSERT_EQ(toolkit.size(), linear.size());
        for (size_t i = 0; i < toolkit.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(linear[i], toolkit[i]);
        }
    }

    wxFrame* frame;
};

const wxSize kNone(-1, -1);

TEST_F(LinearBoxSizers, PlaceEachItemAsTheToolkitsBoxSizer)
{
    // Two cases with their numbers. Sharing: 301 less the fixed 10 leaves 291 for proportions 1, 2
    // and 3; the first takes 291 / 6 = 48, the second 243 * 2 / 5 = 97, the last the remaining
    // 146. Settling: 400 among four equal items is 100 each, so the minimum of 200 settles; the
    // other 200 gives 66 each, so 90 settles; then 110 gives 55, so 60 settles and the last item
    // gets 50.
    const Layout layouts[] = {
        {"fixed items only", wxVERTICAL, {200, 300}, {{{10, 20}, 0, wxALL, 5, true, kNone},
                                                     {{30, 10}, 0, wxEXPAND, 0, true, kNone},
                                                     {{15, 15}, 0, wxALIGN_RIGHT, 2, true, kNone},
                                                     {{15, 15}, 0, wxALIGN_CENTRE_HORIZONTAL, 0, true, kNone}}},
        {"flexible items share the rest by proportion, rounded down in order",
         wxVERTICAL, {100, 301}, {{{10, 10}, 1, 0, 0, true, kNone}, {{10, 10}, 2, 0, 0, true, kNone},
                                  {{10, 10}, 0, 0, 0, true, kNone}, {{10, 10}, 3, wxEXPAND, 1, true, kNone}}},
        {"a flexible item whose share is below its minimum takes its minimum, and the others share less",
         wxHORIZONTAL, {200, 50}, {{{150, 10}, 1, 0, 0, true, kNone}, {{10, 10}, 1, 0, 0, true, kNone},
                                   {{40, 10}, 2, 0, 0, true, kNone}, {{5, 10}, 0, 0, 0, true, kNone}}},
        {"one settling makes another: the second largest minimum settles only after the first",
         wxVERTICAL, {50, 400}, {{{10, 90}, 1, 0, 0, true, kNone}, {{10, 200}, 1, 0, 0, true, kNone},
                                 {{10, 10}, 1, 0, 0, true, kNone}, {{10, 60}, 1, 0, 0, true, kNone}}},
        {"a flexible item whose share is above its maximum takes its maximum",
         wxVERTICAL, {80, 400}, {{{10, 10}, 1, 0, 0, true, {-1, 30}}, {{10, 10}, 1, 0, 0, true, kNone},
                                 {{10, 10}, 3, wxEXPAND, 0, true, {50, 200}}}},
        {"too little room: fixed items first, then flexible ones, cut to what is left",
         wxHORIZONTAL, {70, 30}, {{{40, 10}, 1, 0, 0, true, kNone}, {{30, 10}, 0, 0, 0, true, kNone},
                                  {{30, 10}, 0, wxALIGN_BOTTOM, 0, true, kNone}, {{20, 10}, 2, 0, 0, true, kNone}}},
        {"hidden items take nothing", wxVERTICAL, {60, 100}, {{{10, 30}, 1, 0, 0, false, kNone},
                                                              {{10, 30}, 1, wxEXPAND, 0, true, kNone},
                                                              {{10, 30}, 0, 0, 0, false, kNone}}},
        {"items wider than the room across are cut to it", wxVERTICAL, {40, 100},
         {{{90, 10}, 0, 0, 0, true, kNone}, {{90, 10}, 0, wxALIGN_RIGHT, 0, true, {60, -1}}}},
    };
    for (const Layout& layout : layouts)
        ExpectSameAsToolkit(layout);
}

TEST_F(LinearBoxSizers, PlaceSeededRandomBoxesAsTheToolkitsBoxSizer)
{
    // The seed is fixed, so a failing round comes back in each run. The generator is used directly
    // with a remainder because the results of the standard distributions may differ between
    // libraries.
    std::mt19937 random(63);
    // Gives a number from 0 to n - 1, so n has to be positive.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 300; ++round) {
        Layout layout{"", below(2) == 0 ? wxVERTICAL : wxHORIZONTAL, {below(300), below(300)}, {}};
        const bool vertical = layout.orientation == wxVERTICAL;
        // Only the flags the toolkit takes in a box of that orientation.
        const int flags[] = {0, wxEXPAND, vertical ? wxALIGN_RIGHT : wxALIGN_BOTTOM,
                             vertical ? wxALIGN_CENTRE_HORIZONTAL : wxALIGN_CENTRE_VERTICAL, wxSHAPED};
        for (int n = 1 + below(12); n > 0; --n) {
            // About half the items are fixed: a third by the first draw and a quarter of the rest
            // by the second. One in seven is hidden, and the border counts only when wxALL is
            // drawn.
            Item item{{below(60), below(60)}, below(3) == 0 ? 0 : below(4), flags[below(5)] | (below(2) ? wxALL : 0),
                      below(6), below(7) != 0, kNone};
            // The maximum is built on the minimum so that it is never the smaller of the two: a
            // minimal width of 20 gives a maximum between 20 and 59.
            if (below(3) == 0)
                item.maximal = wxSize(item.minimal.x + below(40), item.minimal.y + below(40));
            layout.items.push_back(item);
        }
        // Kept in a variable of its own because the layout stores only the pointer.
        const std::string what = "round " + std::to_string(round);
        layout.what = what.c_str();
        ExpectSameAsToolkit(layout);
        // The helper's checks do not leave this loop by themselves, so it stops after the first
        // round that differs instead of reporting up to 300.
        if (HasFailure())
            return;
    }
}

// The view's panel keeps, for each child it takes, what the toolkit's addition gives.
class ViewPanel : public ElementTreeTest {};

TEST_F(ViewPanel, TakesItsChildrenInOrderWithTheirParentAndFrozenState)
{
    // Three spacers numbered 0 to 2, so that the order in the panel's list can be compared with
    // the order of the view's children.
    for (int32_t i = 0; i < 3; ++i)
        AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::SpacerSizer, i, Buffer(100u));
    Open();
    wxWindow* panel = window->GetWindowPtrForChildren();
    ASSERT_EQ(panel->GetChildren().GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        wxWindow* own = window->GetChild(i)->GetWindowPtrForParent();
        EXPECT_EQ(panel->GetChildren().Item(i)->GetData(), own);
        EXPECT_EQ(own->GetParent(), panel);
    }

    // A window created under a frozen parent has to start frozen and be released along with it; a
    // panel that kept its list differently could miss either step.
    panel->Freeze();
    auto* added = new wxWindow(panel, wxID_ANY);
    EXPECT_TRUE(added->IsFrozen());
    panel->Thaw();
    EXPECT_FALSE(added->IsFrozen());
    EXPECT_EQ(panel->GetChildren().GetLast()->GetData(), added);

    // Out to another parent and back: listed once, last.
    wxWindow* first = panel->GetChildren().GetFirst()->GetData();
    first->Reparent(frame);
    EXPECT_EQ(panel->GetChildren().IndexOf(first), wxNOT_FOUND);
    first->Reparent(panel);
    // The three spacers and the added window make four. Five would mean that the returning child
    // was listed twice.
    EXPECT_EQ(panel->GetChildren().GetCount(), 4u);
    EXPECT_EQ(panel->GetChildren().GetLast()->GetData(), first);
    EXPECT_EQ(first->GetParent(), panel);
    // Deleting a child directly has to take it off the parent's list as well, which brings the
    // count back to three.
    delete added;
    EXPECT_EQ(panel->GetChildren().GetCount(), 3u);
}

}  // namespace
