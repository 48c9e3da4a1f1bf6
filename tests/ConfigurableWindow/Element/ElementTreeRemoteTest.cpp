// A window definition opened in remote mode (process-wide, hence a program of its own) on the
// test command's PostgreSQL cluster, under its X server.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace elementtest;

// Remote mode from the start, before any facade exists.
void EnterRemoteMode(int, char**)
{
    RemoteModeTest::root = MakePrivateFolders("element-remote-test");
    UseRemoteDatabase = 1;
}
// Initialising this constant installs the hook before main starts; the value itself only gives the
// call a place to stand.
const bool hooked = guitest::SetStartupHook(&EnterRemoteMode);

// Adds nothing to its base; it gives the test a suite name of its own.
class RemoteElementTree : public RemoteModeTest {};

// Writes a view, one box and two entries through the facades, then checks that the built tree and
// the screen both follow the display order.
TEST_F(RemoteElementTree, AStoredDefinitionOpensAsALaidOutTree)
{
    // The kind must be known before Build meets the rows that carry kTestEntry.
    RegisterTestKinds();
    ConfigurableWindowWindowEntryAccess view;
    view.SetWindowId(CW::WindowId::From(9));
    view.SetDisplayData(Named("view"));
    // Saved before its id is read, because the box and the entries refer to the view by that id.
    view.Save(true);
    const DbId entry = view.GetConfigurableWindowWindowEntryID();
    ConfigurableWindowGUISizerAccess box;
    box.SetWindowEntryID(entry);
    box.SetParentGUISizerID(DbId(DbId::NEW_ID));
    box.SetSizerType(CW::SizerElement::BoxSizer);
    box.SetDisplayOrder(Int32(0));
    box.SetDisplayData(Named("box"));
    box.Save(true);
    // The row with order 1 is stored first, so "second" precedes "first" in the table. The checks
    // below pass only if the tree goes by display order and not by the order of insertion.
    for (int32_t order : {1, 0}) {
        ConfigurableWindowGUIEntryAccess row;
        row.SetWindowEntryID(entry);
        row.SetParentGUISizerID(box.GetConfigurableWindowGUISizerID());
        row.SetNormalEntryType(kTestEntry);
        row.SetFieldRelationPath(CW::RelationPath());
        row.SetFieldTableId(CW::TableId::From(3));
        row.SetFieldSubTableId(CW::SubTableId::From(0));
        row.SetFieldSubTableIndex(CW::SubTableIndex::From(0));
        row.SetFieldType(CW::Configuration::GetAllFieldTypes().GetElement(0).id);
        row.SetDisplayOrder(Int32(order));
        row.SetDisplayData(Named(order == 0 ? "first" : "second"));
        row.Save(true);
    }

    auto* frame = new wxFrame(nullptr, wxID_ANY, "remote", wxDefaultPosition, wxSize(600, 400));
    auto* host = new CW::ConfigurableWindow();
    host->Create(frame, wxID_ANY);
    // The null configurator opens the view for use, not for design.
    auto* window = new CW::SelectedEntryWindow(host, host, nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    host->SetSizer(sizer);
    window->Build(entry, ConfigurableWindowWindowEntryAccess::GetDisplayData(entry));
    EXPECT_TRUE(guitest::ShowAndWait(*frame));
    // An assertion, because GetChild(0) below needs the child to be there; the same holds for the
    // two entries.
    ASSERT_EQ(window->GetNbChildren(), 1u);
    CW::Element* boxElement = window->GetChild(0);
    ASSERT_EQ(boxElement->GetNbChildren(), 2u);
    EXPECT_STREQ(boxElement->GetChild(0)->GetName().GetCString(), "first");
    EXPECT_STREQ(boxElement->GetChild(1)->GetName().GetCString(), "second");
    // The cast holds because both rows have the kind kTestEntry, whose registered function creates
    // a TestEntry.
    auto& first = static_cast<TestEntry&>(*boxElement->GetChild(0));
    auto& second = static_cast<TestEntry&>(*boxElement->GetChild(1));
    // Positions may settle only while events are handled, so this waits for the order instead of
    // checking it once.
    EXPECT_TRUE(guitest::WaitUntil([&] { return first.GetPosition().y < second.GetPosition().y; }));
    // Takes the host, the window and its controls along, so the references above end here.
    delete frame;
}

}  // namespace
