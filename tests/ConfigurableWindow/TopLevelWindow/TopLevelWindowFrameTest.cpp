// A frame hosting a configurable window through the host interface: its menu and tool actions,
// title, icon, command ids and hosted windows, on a shown frame.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace CW = ConfigurableWindow;
using Data = CW::TopLevelWindow::ActionCallbackData_t;
using RecordingFrame = toplevelwindowtest::RecordingFrame;

namespace {

// What the actions were run with.
struct ActionRun {
    // The pointers are kept just to be compared with the test's own objects; the two flags say
    // whether the ids were left at NEW_ID.
    CW::ConfigurableWindow* window;
    wxWindow* parent;
    CW::TopLevelWindow* host;
    bool noElement;
    bool noRelation;
    int tag;
};
// Where an action's runs go, and the tag they are recorded with.
struct Recorder {
    // Points to the test's vector, so copies of a recorder held by different callbacks all add to
    // one list, in the order they ran. The vector must outlive the callbacks' use.
    std::vector<ActionRun>* runs;
    int tag;
};
void Record(const Data& data, Recorder& recorder)
{
    recorder.runs->push_back(ActionRun{data.configurableWindow, data.parentWindow, data.topLevelWindow,
                                       data.elementId == DbId::NEW_ID, data.relationId == DbId::NEW_ID, recorder.tag});
}

// ProcessWindowEvent handles the event before it returns, so a test can check the result on the
// next line. One helper serves menu items and tools because wxWidgets uses the same event type for
// both.
void Command(wxFrame& frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
}

class TopLevelWindowFrameTest : public TopLevelWindowTest {
protected:
    void SetUp() override
    {
        TopLevelWindowTest::SetUp();
        // Built with true, and the first test expects the host to report a read-only parent.
        frame = new RecordingFrame(true);
        frame->Show();
    }
    void TearDown() override
    {
        // The hosted windows go now, while the registry they leave still exists.
        frame->DestroyChildren();
        // Destroy merely queues a top-level window for deletion. Without the call above, its
        // children would live on past the base TearDown.
        frame->Destroy();
        TopLevelWindowTest::TearDown();
    }

    RecordingFrame* frame = nullptr;
};

TEST_F(TopLevelWindowFrameTest, TitlesIconsAndIdsReachTheFrame)
{
    CW::TopLevelWindow& host = *frame;
    EXPECT_TRUE(host.GetParentIsReadOnly());
    // The literal is split because a hex escape takes in every hex digit that follows, and the "d"
    // of "dical" is one.
    host.SetTitle(MyString("Dossier m\xE9" "dical"));
    host.SetTitle(MyString());
    EXPECT_EQ(frame->titles, (std::vector<std::string>{"Dossier m\xE9" "dical", ""}));
    host.SetTitle(MyString("Patient"));
    EXPECT_EQ(frame->GetTitle(), "Patient");
    // The toolkit's own form stays callable on the frame and records nothing.
    frame->SetTitle(wxString("Direct"));
    EXPECT_EQ(frame->GetTitle(), "Direct");
    // Two titles were set at first and "Patient" made three; "Direct" went through the toolkit's
    // own method and adds none.
    EXPECT_EQ(frame->titles.size(), 3u);

    host.SetIcon(wxBitmap(16, 16));
    EXPECT_EQ(frame->icons, std::vector<wxSize>{wxSize(16, 16)});
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetWidth(), 16);

    for (int id : {wxID_OK, wxID_CANCEL, wxID_FORWARD, wxID_BACKWARD})
        host.HandleId(id);
    EXPECT_EQ(frame->ids, (std::vector<int>{wxID_OK, wxID_CANCEL, wxID_FORWARD, wxID_BACKWARD}));
}

TEST_F(TopLevelWindowFrameTest, MenuAndToolActionsRunWithTheirHost)
{
    // Construction and Create are separate steps. Create makes the window a child of the frame,
    // which destroys it in TearDown; `root` just tells the host which window it shows.
    auto* root = new CW::ConfigurableWindow();
    ASSERT_TRUE(root->Create(frame, wxID_ANY));
    frame->root = root;

    auto* menu = new wxMenu();
    wxMenuItem* item = menu->Append(wxID_ANY, "Imprimer");
    auto* bar = new wxMenuBar();
    bar->Append(menu, "Fichier");
    frame->SetMenuBar(bar);
    wxToolBar* toolBar = frame->CreateToolBar();
    wxToolBarToolBase* tool = toolBar->AddTool(wxID_ANY, "Exporter", wxBitmap(16, 16));
    toolBar->Realize();

    std::vector<ActionRun> runs;
    CW::TopLevelWindow& host = *frame;
    host.ConnectMenuItemToCallback(item, Callback<Data>(&Record, Recorder{&runs, 1}));
    host.ConnectToolBarItemToCallback(tool, Callback<Data>(&Record, Recorder{&runs, 2}));
    // The tool is triggered first although the menu item was connected first, so the tags 2 then 1
    // show that each id reaches its own callback and not merely the next in line.
    Command(*frame, tool->GetId());
    Command(*frame, item->GetId());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].tag, 2);
    EXPECT_EQ(runs[1].tag, 1);
    for (const ActionRun& run : runs) {
        EXPECT_EQ(run.window, root);
        EXPECT_EQ(run.parent, frame);
        EXPECT_EQ(run.host, &host);
        // Neither command concerns a record, so both ids are expected to be NEW_ID.
        EXPECT_TRUE(run.noElement && run.noRelation);
    }
}

TEST_F(TopLevelWindowFrameTest, TheHostedWindowsAreTheRootFirst)
{
    // With no root set the list is empty; it does not hold a null pointer.
    EXPECT_EQ(frame->GetAllConfigurableWindows().GetSize(), 0u);
    auto* root = new CW::ConfigurableWindow();
    ASSERT_TRUE(root->Create(frame, wxID_ANY));
    frame->root = root;
    const MyArray<CW::ConfigurableWindow*> windows = frame->GetAllConfigurableWindows();
    ASSERT_EQ(windows.GetSize(), 1u);
    EXPECT_EQ(windows.GetElement(0), root);
}

TEST_F(TopLevelWindowFrameTest, ActionRecordsKeepTheirRelation)
{
    // The element id comes before the relation id. The differing values 3 and 8 would reveal a
    // swap.
    const Data withRelation(nullptr, frame, frame, DbId(3), DbId(8));
    EXPECT_EQ(withRelation.elementId.GetId(), 3);
    EXPECT_EQ(withRelation.relationId.GetId(), 8);
    const Data withoutRelation(nullptr, frame, frame, DbId(3));
    // A relation left out is marked with NEW_ID, the same mark Record tests for.
    EXPECT_TRUE(withoutRelation.relationId == DbId::NEW_ID);
    EXPECT_EQ(withoutRelation.parentWindow, frame);
}

}  // namespace
