// The registry of tables and relations in remote mode, on the PostgreSQL test cluster (the
// mode flag is process-wide and set in this program's main): built from the remote rows,
// kept current by the remote facades' notifications, the designer's writes going to the
// server; the views of the local cache are not made in this mode.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "ConfigurableWindow/src/Database/ViewGenerator.h"
#include "Utilities/Callback.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/TableRelations/TableRelationTestSupport.h"

namespace {

using namespace relations_test;
using ConfigurableWindow::ViewGenerator;

// The facades' builders also register with the local classes, which open a local cache in the
// test's data directory.
class RemoteRegistry : public RemoteModeTest {};

TEST_F(RemoteRegistry, BuiltFromTheRemoteRowsAndKeptCurrent)
{
    Admin().Run("INSERT INTO \"ConfigurableWindowTableType\" (\"TableId\", \"Name\", \"DisplayOrder\") VALUES "
                "(3, 'Patients', 1), (7, 'Consultations', 2), (3, 'Doublon', 3)");
    Admin().Run("INSERT INTO \"ConfigurableWindowRelationType\" (\"RelationId\", \"Table1Id\", \"Table2Id\", \"RelationType\", "
                "\"RelationFromName\", \"RelationToName\") VALUES (4, 3, 7, 1, 'P', 'C'), (5, 7, 3, 1, 'back', 'cycle')");

    EXPECT_EQ(S(TableRelation::GetTableName(T(3))), "Patients");
    EXPECT_TRUE(TableRelation::CheckDependencyExists(R(4)));
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(5))) << "it would close a cycle";
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationType\""), "2") << "left as it is";

    const TableId added = TableRelation::AddTable(MyString("Documents"));
    EXPECT_EQ(added, T(8));
    EXPECT_EQ(One("SELECT \"TableId\" || '/' || \"DisplayOrder\" FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = 'Documents'"),
              "8/9");
    EXPECT_EQ(S(TableRelation::GetTableName(T(8))), "Documents");
    const RelationId relation = TableRelation::AddDependency(Dependency(TableRelation::OneToMany, 7, 8, "C -> D", "D <- C"));
    EXPECT_EQ(relation, R(6));
    EXPECT_EQ(One("SELECT \"Table1Id\" || '/' || \"Table2Id\" || '/' || \"RelationToName\" FROM \"ConfigurableWindowRelationType\" "
                  "WHERE \"RelationId\" = 6"),
              "7/8/D <- C");
    EXPECT_EQ(TableRelation::GetLinkedTables(T(8)).GetSize(), 3u);

    TableRelation::RenameTable(T(8), MyString("Pieces"));
    EXPECT_EQ(One("SELECT \"Name\" FROM \"ConfigurableWindowTableType\" WHERE \"TableId\" = 8"), "Pieces");

    // Suppressing deletes the remote rows; the registry follows the notifications.
    EXPECT_TRUE(TableRelation::SuppressTable(T(8), false));
    EXPECT_FALSE(TableRelation::CheckTableExists(T(8)));
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(6)));
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationType\" WHERE \"RelationId\" = 6"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowTableType\" WHERE \"TableId\" = 8"), "0");

    // A relation announced by another writer of the same database.
    TableRow(9, "Annexes");
    const DbId row = RelationRow(10, TableRelation::ManyToMany, 9, 9, "a", "b");
    EXPECT_EQ(Numbers(TableRelation::GetAllRelationsOfTable(T(9))), std::vector<int32_t>{10});
    RemoveRelationRow(row);
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(10)));
}

TEST_F(RemoteRegistry, SuppressDependencyDeletesTheLinksAndTheRelation)
{
    TableRow(1, "Patients");
    TableRow(2, "Visites");
    RelationRow(3, TableRelation::OneToMany, 1, 2);
    Link(3, Record(1), Record(2));
    EXPECT_FALSE(TableRelation::SuppressDependency(R(3), false));
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\""), "1");
    EXPECT_TRUE(TableRelation::SuppressDependency(R(3), true));
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\""), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationType\""), "0");
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(3)));
}

TEST_F(RemoteRegistry, NoViewsInRemoteMode)
{
    TableRow(1, "Patients");
    ClearStatements();
    ViewGenerator::GenerateViews();
    EXPECT_TRUE(Statements().empty());
    EXPECT_FALSE(std::filesystem::exists(data / "Tulvo.xml"));
    // The local cache the builders opened holds no view either.
    auto& cache = SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(S(cache.Execute("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view'").GetElement(0).GetElement(0).value), "0");
}

// --- links of records on the server ----------------------------------------------------------

TEST_F(RemoteRegistry, DeletionAlongTheRelationsUndoneWholeByAVeto)
{
    TableRelation::CheckTableExists(T(1));
    TableRow(1, "Patients");
    TableRow(2, "Consultations");
    TableRow(3, "Documents");
    RelationRow(10, TableRelation::OneToMany, 1, 2);
    RelationRow(11, TableRelation::OneToMany, 2, 3);
    RelationRow(12, TableRelation::ManyToMany, 3, 1);
    const DbId patient = Record(1);
    const DbId other = Record(1);
    const DbId first = Record(2);
    const DbId document = Record(3);
    const DbId second = Record(2);
    Link(10, patient, first);
    Link(11, first, document);
    Link(12, document, other);
    Link(10, patient, second);
    const auto count = [this](const char* table) {
        return One(std::string("SELECT COUNT(*) FROM \"") + table + "\"");
    };
    {
        Removals removals({1, 2, 3});
        removals.veto = second.GetId();
        EXPECT_THROW(TableRelation::DeleteTableEntry(patient), CallbackHandler::ExceptionGenerated);
        EXPECT_EQ(removals.order, (std::vector<int32_t>{document.GetId(), first.GetId()})) << "removed, then undone";
    }
    // Rolled back on the server: this connection sees every row again, and no session of
    // this test's database (others run beside it) is left inside a transaction.
    EXPECT_EQ(ConfigurableWindowTableDataAccess::GetAll(T(2)).GetSize(), 2u);
    EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetAllByTable1(patient).GetSize(), 2u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM pg_stat_activity"
                  " WHERE datname = current_database() AND state LIKE 'idle in transaction%'"),
              "0");
    EXPECT_EQ(count("ConfigurableWindowTableData"), "5");
    EXPECT_EQ(count("ConfigurableWindowRelationData"), "4");

    TableRelation::DeleteTableEntry(patient);
    EXPECT_EQ(One("SELECT string_agg(\"entry_id\"::text, ',') FROM \"ConfigurableWindowTableData\""),
              std::to_string(other.GetId()));
    EXPECT_EQ(count("ConfigurableWindowRelationData"), "0");
}

TEST_F(RemoteRegistry, TheLinkJustWrittenIsTheOneKept)
{
    TableRelation::CheckTableExists(T(1));
    TableRow(1, "Parents");
    TableRow(2, "Enfants");
    RelationRow(20, TableRelation::OneToMany, 1, 2);
    RelationRow(21, TableRelation::ManyToMany, 1, 2);
    const DbId a = Record(1);
    const DbId b = Record(1);
    const DbId x = Record(2);
    const DbId y = Record(2);
    const auto links = [this](int relation) {
        return One("SELECT string_agg(\"entry_id\"::text, ',' ORDER BY \"entry_id\") FROM \"ConfigurableWindowRelationData\" "
                   "WHERE \"RelationId\" = " + std::to_string(relation));
    };
    Link(20, a, x);
    const DbId again = Link(20, a, x);
    EXPECT_EQ(links(20), std::to_string(again.GetId())) << "the same link saved twice";
    const DbId moved = Link(20, b, x);
    EXPECT_EQ(links(20), std::to_string(moved.GetId())) << "the record moves to its new parent";
    const DbId other = Link(20, b, y);
    EXPECT_EQ(links(20), std::to_string(moved.GetId()) + "," + std::to_string(other.GetId()));

    const DbId ax = Link(21, a, x);
    const DbId bx = Link(21, b, x);
    const DbId ay = Link(21, a, y);
    EXPECT_EQ(links(21), std::to_string(ax.GetId()) + "," + std::to_string(bx.GetId()) + "," + std::to_string(ay.GetId()));

    // Deleting a many-to-many link leaves both records; a one-to-many link takes its to record.
    TableRelation::DeleteRelation(bx);
    EXPECT_EQ(links(21), std::to_string(ax.GetId()) + "," + std::to_string(ay.GetId()));
    TableRelation::DeleteRelation(other);
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"entry_id\" = " + std::to_string(y.GetId())), "0");
    EXPECT_EQ(links(21), std::to_string(ax.GetId()));
}

// The change is announced by the setter, inside the remote row class's lock: the upkeep
// reads the row's new ends and removes the other link from within it.
TEST_F(RemoteRegistry, AChangedLinkIsKeptByTheEndsItHasNow)
{
    TableRelation::CheckTableExists(T(1));
    TableRow(1, "Parents");
    TableRow(2, "Enfants");
    RelationRow(30, TableRelation::OneToMany, 1, 2);
    const DbId a = Record(1);
    const DbId b = Record(1);
    const DbId x = Record(2);
    const DbId y = Record(2);
    Link(30, a, x);
    const DbId moved = Link(30, b, y);
    {
        ConfigurableWindowRelationDataAccess link(moved);
        link.SetTable2(x);
        link.Save(true);
    }
    EXPECT_EQ(One("SELECT string_agg(\"entry_id\"::text || ':' || \"Table2_CEID\"::text, ',') FROM \"ConfigurableWindowRelationData\""),
              std::to_string(moved.GetId()) + ":" + std::to_string(x.GetId()));
}

}  // namespace

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "table-relation-remote-test");
}
