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

}  // namespace

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "table-relation-remote-test");
}
