// The configurable sets in remote mode, on the PostgreSQL test cluster: the storage table made
// and cleaned on the server, the stored subsets read by the search statement the server runs,
// whatever order it returns its rows in. The mode flag is process-wide, so this program sets it
// in its own main.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "tests/ConfigurableWindow/Configuration/ConfigurableSetSupport.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

using namespace ConfigurableSetSupport;
using Cells = std::vector<std::vector<std::string>>;

std::string Str(const MyString& text) { return text.GetCString(); }

std::vector<TableId> masked;
void Mask(const TableId& table) { masked.push_back(table); }

class RemoteConfigurableSet : public RemoteModeTest {
protected:
    void SetUp() override
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        masked.clear();
        previousHook = ConfigurableSet::SetMaskTableHook(&Mask);
    }
    void TearDown() override
    {
        ConfigurableSet::SetMaskTableHook(previousHook);
        RemoteModeTest::TearDown();
    }
    // A fresh run of the program on the same server.
    void NextRun() { StartRegistry(false); }

    // The statements sent that begin with one of `verbs`, each as its verb.
    std::vector<std::string> Verbs(const std::vector<std::string>& verbs) const
    {
        std::vector<std::string> found;
        for (const std::string& statement : Statements())
            for (const std::string& verb : verbs)
                if (statement.rfind(verb, 0) == 0)
                    found.push_back(verb);
        return found;
    }
    std::string TypeRows() { return One("SELECT COUNT(*) FROM \"ConfigurableWindowTableType\" WHERE \"TableId\" = -1020"); }
    std::string TextTypeRows()
    {
        return One("SELECT COUNT(*) FROM \"ConfigurableWindowTableTypeText\" WHERE \"TableId\" = -1020 AND "
                   "\"SubTableId\" = -1");
    }

    ConfigurableSet::MaskTableHook_t previousHook = nullptr;
};

TEST_F(RemoteConfigurableSet, TheStorageTableIsMadeOnceOnTheServerAndMasked)
{
    ConfigurableSet::RegisterSet(Set(5), Subset(1), "Jeu", "Sous-jeu", Types({0}), Names(1));
    EXPECT_EQ(masked, (std::vector<TableId>{ConfigurableSet::TABLE_ID}));
    EXPECT_EQ(Admin().Rows("SELECT \"Name\", \"DisplayOrder\", \"NbReadOnlyTextTables\", \"NbReadOnlyBufferTables\", "
                           "\"NbReadOnlyTableTables\", \"NbWReadOnlyPhoneticTextTables\", \"NbWritableBufferTables\", "
                           "\"NbWritablePhoneticTextTables\", \"NbWritableTableTables\", \"NbWritableTextTables\" "
                           "FROM \"ConfigurableWindowTableType\" WHERE \"TableId\" = -1020"),
              (Cells{{"Jeu de configuration", "1000", "1", "0", "0", "0", "0", "0", "0", "0"}}));
    EXPECT_EQ(TextTypeRows(), "1");

    NextRun();
    ClearStatements();
    EXPECT_THROW(ConfigurableSet::GetSetName(Set(5)), MyException);  // loads; the set is not stored
    EXPECT_EQ(masked.size(), 2u);
    // Nothing surplus: nothing written, and no server transaction opened for it.
    EXPECT_EQ(Verbs({"BEGIN", "COMMIT", "ROLLBACK", "INSERT", "UPDATE", "DELETE"}), std::vector<std::string>{});
    EXPECT_EQ(TypeRows(), "1");
    EXPECT_EQ(TextTypeRows(), "1");
}

// Rows made by two clients before they synchronised: all but one of each go, in one server
// transaction; the first of the identity order stays.
TEST_F(RemoteConfigurableSet, SurplusStorageRowsAreRemovedInOneServerTransaction)
{
    for (int i = 0; i < 3; ++i) {
        ConfigurableWindowTableTypeAccess type;
        type.SetTableId(ConfigurableSet::TABLE_ID);
        type.SetName(MyString("Copie %d", i));
        type.Save(true);
    }
    for (int i = 0; i < 2; ++i) {
        ConfigurableWindowTableTypeTextAccess text;
        text.SetTableId(ConfigurableSet::TABLE_ID);
        text.SetSubTableId(SubTableId::From(-1));
        text.Save(true);
    }
    // The server's heap order no longer follows the identities.
    Admin().Run("UPDATE \"ConfigurableWindowTableType\" SET \"Name\" = \"Name\" WHERE \"Name\" = 'Copie 0'");
    NextRun();
    ClearStatements();
    EXPECT_THROW(ConfigurableSet::GetTableParameter(Set(1), Subset(1), Entry(0)), MyException);  // loads
    const auto verbs = Verbs({"BEGIN", "COMMIT", "ROLLBACK", "DELETE", "UPDATE", "INSERT"});
    EXPECT_EQ(verbs, (std::vector<std::string>{"BEGIN", "DELETE", "DELETE", "DELETE", "COMMIT"}));
    EXPECT_EQ(TypeRows(), "1");
    EXPECT_EQ(TextTypeRows(), "1");
    EXPECT_EQ(One("SELECT \"Name\" FROM \"ConfigurableWindowTableType\" WHERE \"TableId\" = -1020"), "Copie 0");
}

// The search runs on the server; the subsets are found by their set and subset numbers, not by
// the order of the rows (the first stored record is moved to the end of the server's heap).
TEST_F(RemoteConfigurableSet, StoredSubsetsAreReadThroughTheServersSearchAndAlignedWithTheirDeclaration)
{
    const DbId first = Store(5, 1, "Stocke", "Premier", List({TableParameter(12), EntryParameter(7, 42, 9)}));
    const DbId second = Store(5, 2, "Stocke", "Second", List({FieldParameter(30, 4)}));
    Store(9, 1, "Non declare", "Garde", List({TableParameter(44)}));
    Admin().Run("UPDATE \"ConfigurableWindowTableDataText\" SET \"TextEntries_3\" = \"TextEntries_3\" WHERE "
                "\"TextEntries_3\" = 'Premier'");
    NextRun();
    ClearStatements();

    ConfigurableSet::RegisterSet(Set(5), Subset(1), "Declare", "x", Types({0, 2, 2}), Names(3));
    std::vector<std::string> searches;
    for (const std::string& statement : Statements())
        if (statement.rfind("SELECT", 0) == 0 && statement.find("TextEntries_4") != std::string::npos)
            searches.push_back(statement);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_NE(searches[0].find("FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = -1020"), std::string::npos)
        << searches[0];

    EXPECT_EQ(ConfigurableSet::GetTableParameter(Set(5), Subset(1), Entry(0)), TableId::From(12));
    const DbId entry = ConfigurableSet::GetTableEntry(Set(5), Subset(1), Entry(1));
    EXPECT_EQ(entry.GetBackupVersion(), 7);
    EXPECT_EQ(entry.GetClientID(), 42);
    EXPECT_EQ(entry.GetLocalId(), 9);
    EXPECT_EQ(ConfigurableSet::GetTableEntry(Set(5), Subset(1), Entry(2)).GetLocalId(), DbId::INVALID_ID);
    EXPECT_EQ(Str(ConfigurableSet::GetSetName(Set(5))), "Stocke");
    EXPECT_EQ(Str(ConfigurableSet::GetSubset(Set(5), Subset(1)).name), "Premier");
    EXPECT_EQ(ConfigurableSet::GetSubset(Set(5), Subset(1)).recordId.GetId(), first.GetId());

    // The set's other subset is read as stored.
    EXPECT_EQ(ConfigurableSet::GetFieldParameter(Set(5), Subset(2), Entry(0)).tableId, TableId::From(30));
    EXPECT_EQ(ConfigurableSet::GetSubset(Set(5), Subset(2)).recordId.GetId(), second.GetId());
    EXPECT_EQ(ConfigurableSet::GetTableParameter(Set(9), Subset(1), Entry(0)), TableId::From(44));
}

}  // namespace

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "configurable-set-remote-test");
}
