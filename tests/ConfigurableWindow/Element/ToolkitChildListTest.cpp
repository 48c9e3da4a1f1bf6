// The view's panel adds and places its children through its own keeping of the toolkit's
// native child lists: the same rectangles, native allocations and native child order as the
// toolkit's own road gives the same view, through nested box sizers, hidden children, children
// added and destroyed after the first layout, and a scrolled panel.

#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/Sizer/ToolkitChildList.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace elementtest;

// What the toolkit and GTK hold for each child of a panel, the children in the panel's order.
struct Snapshot {
    std::vector<wxRect> rects;
    std::vector<bool> shown;
    std::vector<wxRect> allocations;  // of the shown children only
    std::vector<int> nativeOrder;     // GTK's children as indexes in the panel's order

    bool operator==(const Snapshot& other) const
    {
        return rects == other.rects && shown == other.shown && allocations == other.allocations &&
               nativeOrder == other.nativeOrder;
    }
};

Snapshot Take(wxWindow& panel)
{
    Snapshot snapshot;
    std::vector<GtkWidget*> widgets;
    for (wxWindow* child : panel.GetChildren()) {
        snapshot.rects.push_back(child->GetRect());
        snapshot.shown.push_back(child->IsShown());
        if (child->IsShown()) {
            GtkAllocation allocation;
            gtk_widget_get_allocation(child->m_widget, &allocation);
            snapshot.allocations.emplace_back(allocation.x, allocation.y, allocation.width, allocation.height);
        }
        widgets.push_back(child->m_widget);
    }
    GList* native = gtk_container_get_children(GTK_CONTAINER(panel.m_wxwindow));
    for (GList* node = native; node != nullptr; node = node->next) {
        int index = -1;
        for (size_t i = 0; i < widgets.size(); ++i) {
            if (widgets[i] == node->data)
                index = static_cast<int>(i);
        }
        snapshot.nativeOrder.push_back(index);
    }
    g_list_free(native);
    return snapshot;
}

std::string Listed(const Snapshot& snapshot)
{
    std::string text;
    for (size_t i = 0; i < snapshot.rects.size(); ++i) {
        const wxRect& r = snapshot.rects[i];
        text += std::to_string(i) + (snapshot.shown[i] ? "" : " hidden") + " (" + std::to_string(r.x) + "," +
                std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height) + ")\n";
    }
    text += "allocations:";
    for (const wxRect& r : snapshot.allocations)
        text += " (" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                std::to_string(r.height) + ")";
    text += "\nnative order:";
    for (int i : snapshot.nativeOrder)
        text += " " + std::to_string(i);
    return text;
}

class ToolkitChildLists : public ElementTreeTest {
protected:
    struct View {
        wxFrame* frame;
        TestWindow* window;
        CW::SizerElement* outer;  // the box sizer at the top level
        CW::SizerElement* inner;  // the box sizer inside it
    };

    void TearDown() override
    {
        CW::ToolkitChildList::SetEnabled(true);
        for (View& view : views)
            delete view.frame;
        ElementTreeTest::TearDown();
    }

    // Top level: spacers, a horizontal box of spacers, entries and a vertical box of entries,
    // then spacers again.
    void Define()
    {
        const DbId top(DbId::NEW_ID);
        int32_t order = 0;
        for (int i = 0; i < 12; ++i)
            AddSizer(top, CW::SizerElement::SpacerSizer, order++, Buffer(100u));
        const DbId outer = AddSizer(top, CW::SizerElement::BoxSizer, order++, BoxBlob("outer", wxHORIZONTAL, {}, {}));
        for (int32_t i = 0; i < 4; ++i)
            AddSizer(outer, CW::SizerElement::SpacerSizer, i, Buffer(100u));
        AddEntry(outer, 4, Named("e1"));
        const DbId inner = AddSizer(outer, CW::SizerElement::BoxSizer, 5, BoxBlob("inner", wxVERTICAL, {}, {}));
        AddEntry(inner, 0, Named("e2"));
        AddEntry(inner, 1, Named("e3", 0));
        AddSizer(inner, CW::SizerElement::SpacerSizer, 2, Buffer(100u));
        AddEntry(outer, 6, Named("e4"));
        for (int i = 0; i < 400; ++i)
            AddSizer(top, CW::SizerElement::SpacerSizer, order++, Buffer(100u));
    }

    // The view built in a frame of its own, the fast road on or off.
    void Build(bool fast)
    {
        CW::ToolkitChildList::SetEnabled(fast);
        auto* host = new wxFrame(nullptr, wxID_ANY, fast ? "own lists" : "toolkit lists", wxDefaultPosition,
                                 wxSize(500, 400));
        auto* configurable = new CW::ConfigurableWindow();
        configurable->Create(host, wxID_ANY);
        auto* view = new TestWindow(configurable, configurable, nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        configurable->SetSizer(sizer);
        view->Build(entry, ConfigurableWindowWindowEntryAccess::GetDisplayData(entry));
        CW::ToolkitChildList::SetEnabled(true);
        EXPECT_TRUE(guitest::ShowAndWait(*host));
        auto* outer = static_cast<CW::SizerElement*>(view->GetChild(12));
        views.push_back({host, view, outer, static_cast<CW::SizerElement*>(outer->GetChild(5))});
    }

    // Does `act` to both views, lays both out and expects the same snapshots.
    template <class Act>
    void Expect(const char* what, Act act)
    {
        SCOPED_TRACE(what);
        for (View& view : views) {
            act(view);
            view.window->Layout();
        }
        // GTK allocates late: wait until the two agree, then show where they do not.
        guitest::WaitUntil([&] { return Take(*views[0].window) == Take(*views[1].window); });
        const Snapshot toolkit = Take(*views[0].window);
        const Snapshot own = Take(*views[1].window);
        EXPECT_EQ(toolkit.rects.size(), own.rects.size());
        EXPECT_TRUE(toolkit == own) << "toolkit's road:\n" << Listed(toolkit) << "\nown lists:\n" << Listed(own);
    }

    std::vector<View> views;
};

TEST_F(ToolkitChildLists, GiveTheToolkitsRectanglesAllocationsAndNativeOrder)
{
    Define();
    Build(false);
    Build(true);
    ASSERT_EQ(views[0].window->GetChildren().GetCount(), views[1].window->GetChildren().GetCount());
    ASSERT_GT(views[0].window->GetChildren().GetCount(), 400u);

    Expect("built and laid out", [](View&) {});
    Expect("hidden children", [](View& view) {
        wxWindowList& children = view.window->GetChildren();
        children.Item(3)->GetData()->Hide();
        children.Item(14)->GetData()->Hide();  // a spacer of the outer box
        children.GetLast()->GetData()->Hide();
    });
    Expect("children added into the top level and into the nested boxes", [](View& view) {
        auto* first = new wxWindow(view.window, wxID_ANY, wxDefaultPosition, wxSize(7, 9));
        view.window->GetBoxSizer()->Insert(2, first, 0, wxALL, 3);
        auto* second = new wxWindow(view.window, wxID_ANY, wxDefaultPosition, wxSize(11, 5));
        view.inner->GetSizerPtrForParent()->Insert(0, second, 1, wxEXPAND);
        auto* third = new wxWindow(view.window, wxID_ANY, wxDefaultPosition, wxSize(4, 4));
        view.outer->GetSizerPtrForParent()->Add(third, 0, wxALL, 2);
    });
    Expect("children destroyed in the middle and at the end, and one shown again", [](View& view) {
        wxWindowList& children = view.window->GetChildren();
        delete children.Item(children.GetCount() - 2)->GetData();  // the nested box's new window
        delete children.GetLast()->GetData();                      // the last one added
        children.Item(3)->GetData()->Show();
    });
    Expect("a child added to the scrolled panel", [](View& view) {
        view.window->SetScrollRate(5, 5);
        view.window->FitInside();
        view.window->Scroll(0, 40);
        EXPECT_EQ(view.window->GetViewStart().y, 40);
        auto* added = new wxWindow(view.window, wxID_ANY, wxPoint(3, 4), wxSize(6, 6));
        view.window->GetBoxSizer()->Add(added, 0, wxALL, 1);
    });
    Expect("the whole panel relaid in a narrower frame", [](View& view) { view.frame->SetSize(wxSize(300, 500)); });
}

}  // namespace
