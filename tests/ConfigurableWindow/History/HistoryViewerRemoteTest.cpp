// The history viewer in remote mode (process-wide, hence a program of its own) on the test
// command's PostgreSQL cluster, reached through a relay, under its X server: moving through a
// value-list field's history with real keys while the server is silent.

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "ConfigurableWindow/src/History/HistoryViewer.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::HistoryViewer;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

const TableId kTable = TableId::From(50);
const DbId kRecord(true, 5, 0, 7, 42, 5);

// Remote mode from the start, before any facade exists.
void EnterRemoteMode(int, char**)
{
    RemoteModeTest::root = MakePrivateFolders("history-viewer-remote-test");
    UseRemoteDatabase = 1;
}
const bool hooked = guitest::SetStartupHook(&EnterRemoteMode);

class Viewer : public HistoryViewer {
public:
    using HistoryViewer::HistoryViewer;
    void SelectField(long line)
    {
        fieldList->SetItemState(line, 0, wxLIST_STATE_SELECTED);
        fieldList->SetItemState(line, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    wxListCtrl& HistoryList() { return *historyList; }
    std::string Line() { return std::string(lineValue->GetValue().utf8_str()); }
};

class RemoteHistoryViewerTest : public RemoteModeTest {};

// The value list's names are read when the viewer is filled: with the server silent, each key
// moves to the next line and shows its value at once, and nothing is sent.
TEST_F(RemoteHistoryViewerTest, KeysThroughAValueListsHistoryWhileTheServerIsSilent)
{
    LoopbackProxy proxy(suite->server.host.c_str(), suite->server.port);
    StartRegistry(false, proxy.Port());
    ConfiguredTableTypes::Store(kTable.Val(), "Patients", {{0, 1}, {0, 1}, {0, 1}, {0, 1}},
                                {{Configuration::TableStorageType, 0, 0, "Couleur",
                                  ConfiguredTableTypes::WithHistory(Configuration::TableFieldType)}});
    HistoryManagerCache::CheckHistoryFile();
    const auto value = [](const char* name) {
        ConfigurableWindowTableContentAccess entry;
        entry.SetTableId(kTable);
        entry.SetSubTableId(SubTableId::From(0));
        entry.SetSubTableIndex(SubTableIndex::From(0));
        entry.SetName(MyString("%s", name));
        entry.Save(true);
        return ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(
            entry.GetConfigurableWindowTableContentID());
    };
    const char* const names[] = {"Rouge", "Vert", "Bleu"};
    for (int day = 1; day <= 3; ++day) {
        const DbId chosen = value(names[day - 1]);
        HistoryConfigurableWindowTableDataTableAccess row;
        row.SetTableDataID_BV(Int64(kRecord.GetBackupVersion()));
        row.SetTableDataID_CID(Int64(kRecord.GetClientID()));
        row.SetTableDataID_CEID(Int32(kRecord.GetLocalId()));
        row.SetTableId(kTable);
        row.SetSubTableId(SubTableId::From(0));
        row.SetSubTableIndex(SubTableIndex::From(0));
        row.SetChangeTimestamp(MyTimestamp(MyDate(day, 1, 2024), MyHour(10, 0, 0)));
        row.SetNewValue_BV(Int64(chosen.GetBackupVersion()));
        row.SetNewValue_CID(Int64(chosen.GetClientID()));
        row.SetNewValue_CEID(Int32(chosen.GetLocalId()));
        row.Save(true);
    }
    Viewer viewer(nullptr, kTable, kRecord);
    viewer.Show();
    viewer.SelectField(0);
    ASSERT_EQ(viewer.Line(), "Bleu");  // the newest first
    wxListCtrl& list = viewer.HistoryList();
    list.SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    list.SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return list.HasFocus(); }));

    ClearStatements();
    proxy.SetSilent(true);
    wxUIActionSimulator keys;
    for (const char* shown : {"Vert", "Rouge"}) {
        keys.Char(WXK_DOWN);
        EXPECT_TRUE(guitest::WaitUntil([&] { return viewer.Line() == shown; }, std::chrono::seconds(3)))
            << shown << ", shown: " << viewer.Line();
    }
    proxy.SetSilent(false);
    EXPECT_TRUE(Statements().empty()) << testing::PrintToString(Statements());
}

}  // namespace
