// The tab chain set in one pass: the sibling lists it leaves are those of the toolkit's own
// moves one by one, and Tab follows them.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Element/TabOrderChain.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using ConfigurableWindow::ChainInTabOrder;

// One frame per test owns every panel and control made in it, so the pointers Panel() hands out
// are good only until the destructor runs.
class TabOrderChain : public ::testing::Test {
protected:
    TabOrderChain() : frame(new wxFrame(nullptr, wxID_ANY, "tab order", wxDefaultPosition, wxSize(400, 600))) {}
    ~TabOrderChain() override
    {
        // Destroy() on a top-level window only queues its deletion, so events are processed here
        // for the frame to go before the next test makes its own.
        frame->Destroy();
        guitest::ProcessPendingEvents();
    }

    // A panel of `count` children, text controls and buttons by turns.
    std::vector<wxWindow*> Panel(int count)
    {
        auto* panel = new wxPanel(frame);
        std::vector<wxWindow*> children;
        for (int i = 0; i < count; ++i) {
            // Children are made in index order, so child i starts at place i and Order() of an
            // untouched panel reads 0, 1, 2 and so on.
            if (i % 2 == 0)
                children.push_back(new wxTextCtrl(panel, wxID_ANY, wxString::Format("%d", i)));
            else
                children.push_back(new wxButton(panel, wxID_ANY, wxString::Format("%d", i)));
        }
        return children;
    }

    // The places of `children` in their parent's list, in that list's order.
    static std::vector<int> Order(const std::vector<wxWindow*>& children)
    {
        std::vector<int> order;
        // Walks the parent's list, reached through the first child, so the vector must not be
        // empty. A child missing from the vector would show up as children.size(), one past the
        // last valid index.
        for (wxWindow* child : children.front()->GetParent()->GetChildren())
            order.push_back(static_cast<int>(std::find(children.begin(), children.end(), child) - children.begin()));
        return order;
    }

    wxFrame* frame;
};

TEST_F(TabOrderChain, LeavesTheSiblingListsOfTheToolkitsMovesOneByOne)
{
    struct Case {
        const char* what;
        int siblings;
        std::vector<int> chain;
    } cases[] = {
        {"empty", 5, {}},
        {"one window", 5, {3}},
        {"short chain, the toolkit's own calls", 6, {4, 1, 3}},
        {"all reversed", 40, {39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
                              19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"a few among unmoved siblings", 20, {12, 3, 17, 0, 8, 19, 5}},
        {"already in place", 10, {2, 3, 4, 5, 6, 7}},
        {"starting after the last sibling", 10, {9, 0, 1, 2, 3, 4}},
        {"a window twice in a row", 10, {5, 5, 2, 2, 7, 1, 1}},
        {"a window again later", 12, {4, 9, 1, 4, 11, 0, 9, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<wxWindow*> byToolkit = Panel(c.siblings);
        const std::vector<wxWindow*> inOnePass = Panel(c.siblings);
        std::vector<wxWindow*> chain;
        for (size_t i = 0; i < c.chain.size(); ++i) {
            // The first window stays put and each later one goes after its predecessor. For 4, 1,
            // 3 among six, moving 1 after 4 gives 0 2 3 4 1 5, then moving 3 after 1 gives 0 2 4 1
            // 3 5.
            if (i > 0)
                byToolkit[c.chain[i]]->MoveAfterInTabOrder(byToolkit[c.chain[i - 1]]);
            chain.push_back(inOnePass[c.chain[i]]);
        }
        ChainInTabOrder(chain);
        EXPECT_EQ(Order(inOnePass), Order(byToolkit));
    }
}

TEST_F(TabOrderChain, TabFollowsTheChain)
{
    // Text controls made 0 .. 7, chained 7, 5, 3, 1, 6, 4, 2, 0 once on screen.
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    std::vector<wxWindow*> controls;
    for (int i = 0; i < 8; ++i) {
        controls.push_back(new wxTextCtrl(panel, wxID_ANY, wxString::Format("%d", i)));
        sizer->Add(controls.back(), 0, wxEXPAND | wxALL, 2);
    }
    panel->SetSizer(sizer);
    // Shown first, so that the toolkit has taken the creation order as its focus chain.
    ASSERT_TRUE(guitest::ShowAndWait(*frame));
    frame->Layout();
    guitest::ProcessPendingEvents();
    // No step goes to the next higher number, so a Tab still following creation order would miss
    // at the first press.
    const std::vector<int> order = {7, 5, 3, 1, 6, 4, 2, 0};
    std::vector<wxWindow*> chain;
    for (int i : order)
        chain.push_back(controls[i]);
    ChainInTabOrder(chain);

    wxUIActionSimulator sim;
    sim.MouseMove(chain.front()->GetScreenRect().GetPosition() + wxPoint(5, 5));
    chain.front()->SetFocus();
    // Focus arrives through events and the checks below count from this control, so the test stops
    // here if it never comes.
    ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == chain.front(); }));
    for (size_t i = 1; i < chain.size(); ++i) {
        SCOPED_TRACE(order[i]);
        sim.Char(WXK_TAB);
        // Waiting before the next Tab keeps the presses from running ahead of the focus.
        EXPECT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == chain[i]; }));
    }
}

}  // namespace
