// The record access in remote mode: the head and bank rows on the PostgreSQL test cluster,
// their history in the local history file. The mode flag is process-wide and set before any
// facade exists, so this program sets it in its own main.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Access = ConfigurableWindowDataAccess;
using Cells = std::vector<std::vector<std::string>>;

const TableId kTable = TableId::From(40);

// The kinds a table's class callbacks hear.
class Kinds {
public:
    Kinds() { number = Access::RegisterClassCallback(kTable, &Kinds::Heard, this); }
    ~Kinds() { Access::UnregisterClassCallback(kTable, number); }
    std::vector<uint32_t> heard;
    std::vector<int32_t> fieldTypes;

private:
    static void Heard(void* data, void* self)
    {
        const auto& record = *static_cast<const Access::CallbackData_t*>(data);
        auto& kinds = *static_cast<Kinds*>(self);
        kinds.heard.push_back(record.kind);
        for (uint32_t i = 0; i < record.modifiedFields.GetSize(); ++i)
            kinds.fieldTypes.push_back(record.modifiedFields.GetElement(i).type.RawVal());
    }
    uint32_t number;
};

class RemoteRecordAccess : public RemoteModeToolkitTest {
protected:
    void SetUp() override
    {
        RemoteModeToolkitTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        const auto& C = Configuration::TextStorageType;
        ConfiguredTableTypes::Store(kTable.Val(), "Distant", {{1, 1}, {0, 1}, {0, 1}, {1, 0}},
                                    {{C, 0, 3, "Nom", ConfiguredTableTypes::WithHistory(Configuration::TextFieldType)},
                                     {C, 0, 4, "Naissance", Configuration::DateFieldType}});
    }
    std::string Rows(const char* bank, const DbId& record)
    {
        return Admin().Value(std::string("SELECT COUNT(*) FROM \"ConfigurableWindowTableData") + bank +
                             "\" WHERE \"TableDataID_CEID\" = " + std::to_string(record.GetLocalId()));
    }
};

TEST_F(RemoteRecordAccess, ARecordIsSavedInOneRemoteTransactionLoadedChangedAndRemoved)
{
    Kinds kinds;
    DbId record;
    {
        Access access(kTable, DbId(DbId::NEW_ID), false);
        EXPECT_STREQ(access.GetTextEntries(SubTableId::From(0), SubTableIndex::From(4)).GetCString(), "2000-01-01");
        access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), SubTableIndex::From(3));
        ClearStatements();
        access.Save(true, false);
        record = access.GetConfigurableWindowData();
        const auto statements = Statements();
        ASSERT_FALSE(statements.empty());
        EXPECT_EQ(statements.front(), "BEGIN TRANSACTION");
        EXPECT_EQ(statements.back(), "COMMIT TRANSACTION");
    }
    EXPECT_EQ(kinds.heard, std::vector<uint32_t>{0});
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 40"), "1");
    EXPECT_EQ(Rows("Text", record), "2");
    EXPECT_EQ(Rows("Buffer", record), "1");

    // A row the record lacks is made by the load.
    Admin().Run("DELETE FROM \"ConfigurableWindowTableDataPhoneticText\"");
    Access access(kTable, record, false);
    EXPECT_EQ(Rows("PhoneticText", record), "1");
    EXPECT_STREQ(access.GetTextEntries(SubTableId::From(0), SubTableIndex::From(3)).GetCString(), "Dupont");
    EXPECT_STREQ(Access::GetTextValue(kTable, record, SubTableId::From(0), SubTableIndex::From(3)).GetCString(), "Dupont");

    kinds.heard.clear();
    access.SetTextEntries(MyString("%s", "Durand"), SubTableId::From(0), SubTableIndex::From(3));
    EXPECT_EQ(kinds.heard, std::vector<uint32_t>{1});
    EXPECT_EQ(kinds.fieldTypes, std::vector<int32_t>{ConfiguredTableTypes::WithHistory(Configuration::TextFieldType).RawVal()});
    access.Save(true, false);
    EXPECT_EQ(Admin().Value("SELECT \"TextEntries_3\" FROM \"ConfigurableWindowTableDataText\" WHERE \"SubTableId\" = 0"),
              "Durand");

    kinds.heard.clear();
    access.Remove(false);
    ASSERT_FALSE(kinds.heard.empty());
    EXPECT_EQ(kinds.heard.front(), 2u);
    EXPECT_EQ(kinds.heard.back(), 3u);
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\""), "0");
    EXPECT_EQ(Rows("Text", record), "0");
}

TEST_F(RemoteRecordAccess, AFailedRemoteSaveLeavesNothingOnTheServer)
{
    Admin().Run(
        "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
    Admin().Run("CREATE TRIGGER refuse BEFORE INSERT ON \"ConfigurableWindowTableDataBuffer\" "
                "FOR EACH ROW EXECUTE FUNCTION refuse()");
    Kinds kinds;
    Access access(kTable, DbId(DbId::NEW_ID), false);
    access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), SubTableIndex::From(3));
    EXPECT_THROW(access.Save(true, false), MyException);
    Admin().Run("DROP TRIGGER refuse ON \"ConfigurableWindowTableDataBuffer\"");
    Admin().Run("DROP FUNCTION refuse()");
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\""), "0");
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableDataText\""), "0");
    EXPECT_TRUE(kinds.heard.empty());
    EXPECT_TRUE(access.GetConfigurableWindowData() == DbId(DbId::NEW_ID));

    access.Save(true, false);
    EXPECT_EQ(Rows("Text", access.GetConfigurableWindowData()), "2");
    EXPECT_EQ(Admin().Value("SELECT \"TextEntries_3\" FROM \"ConfigurableWindowTableDataText\" WHERE \"SubTableId\" = 0"),
              "Dupont");
    EXPECT_EQ(kinds.heard, std::vector<uint32_t>{0});
}

// Inside a caller's transaction a save joins it: it neither begins nor commits, so the
// caller's rollback takes the record back.
TEST_F(RemoteRecordAccess, ASaveInsideTheCallersTransactionJoinsIt)
{
    ConfigurableWindowTableDataAccess::BeginTransaction();
    {
        Access access(kTable, DbId(DbId::NEW_ID), false);
        access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), SubTableIndex::From(3));
        ClearStatements();
        access.Save(true, false);
        for (const std::string& statement : Statements()) {
            EXPECT_NE(statement, "BEGIN TRANSACTION");
            EXPECT_NE(statement, "COMMIT TRANSACTION");
        }
    }
    ConfigurableWindowTableDataAccess::RollbackTransaction();
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\""), "0");
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableDataText\""), "0");
}

}  // namespace

int main(int argc, char** argv)
{
    // Private folders for the settings, the local cache the builders open and the history file.
    return RemoteModeMain(argc, argv, "record-access-remote-test");
}
