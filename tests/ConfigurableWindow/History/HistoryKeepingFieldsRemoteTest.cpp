// The history-keeping record fields in remote mode: the rows live on the PostgreSQL test
// cluster, their history in the local history file of the data directory, as in local mode.
// The mode flag is process-wide and set before any facade exists, so this program sets it in
// its own main.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/HistoryManagerGenerationInfo.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Cells = std::vector<std::vector<std::string>>;

Cells Rows(SQLiteDataBase& database, const char* sql)
{
    const auto rows = database.Execute(MyString("%s", sql));
    Cells cells;
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        cells.emplace_back();
        for (uint32_t j = 0; j < rows.GetElement(i).GetSize(); ++j)
            cells.back().push_back(rows.GetElement(i).GetElement(j).value.GetCString());
    }
    return cells;
}

class RemoteHistoryFields : public RemoteModeToolkitTest {};

TEST_F(RemoteHistoryFields, HistoryIsRecordedInTheLocalHistoryFile)
{
    const TableId table = TableId::From(-1025);
    const SubTableId sub = SubTableId::From(2);
    {
        ConfigurableWindowTableTypeTextAccess definitions;
        definitions.SetTableId(table);
        definitions.SetSubTableId(sub);
        definitions.SetTextEntriesTypes(FieldType::FromRaw(1000000001 + 6), SubTableIndex::From(1));
        definitions.Save(true);
    }
    ConfigurableWindowTableDataAccess head;
    head.SetTableId(table);
    head.Save(true);
    const DbId record = head.GetConfigurableWindowTableDataID();

    ConfigurableWindowTableDataTextAccess row;
    row.SetTableDataID(record);
    row.SetTableId(table);
    row.SetSubTableId(sub);
    for (const char* value : {"A", "A", "B"}) {
        row.SetTextEntries(MyString("%s", value), SubTableIndex::From(1));
        row.Save(true);
    }
    EXPECT_EQ(Admin().Rows("SELECT \"TextEntries_1\" FROM \"ConfigurableWindowTableDataText\""), (Cells{{"B"}}));

    EXPECT_TRUE(std::filesystem::is_regular_file(data / "HistoryManager.db3"));
    SQLiteDataBase& history = SQLiteDataBase::GetInstance("HistoryManager", HistoryManagerGenerationInfo::GetGenerationinfo(),
                                                          SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(Rows(history, "SELECT TableDataID_BV || '/' || TableDataID_CID || '/' || TableDataID_CEID, "
                                        "SubTableIndex, NewValue FROM HistoryConfigurableWindowTableDataText ORDER BY entry_id"),
              (Cells{{"-1/-1/" + std::to_string(record.GetLocalId()), "1", "A"},
                     {"-1/-1/" + std::to_string(record.GetLocalId()), "1", "B"}}));
}

}  // namespace

int main(int argc, char** argv)
{
    // Private folders for the settings, the local cache the builders open and the history file.
    return RemoteModeMain(argc, argv, "history-remote-test");
}
