// The local database's version check and upgrade, on local caches made by the packaged
// creation script and then brought to the layout of each older version.

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/CheckDbVersion.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

using Cells = std::vector<std::vector<std::string>>;

// Shared by all cases of the process and never reset, so the keys run local-0, local-1 and so on
// without repeating. A key names both the file that Make creates and the instance that Db asks
// for, so a repeated one would mix two cases.
std::atomic<int> keyCounter{0};

// Replaces the packaged table with one that has neither OnlineUserId nor OS, the layout of
// versions 0 and 1. It leaves the table empty and ends in a semicolon, so each user appends its
// own INSERT.
const char kOldTable[] = "DROP TABLE DbVersion; CREATE TABLE DbVersion (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER);";

class CheckDbVersionTest : public SQLiteTest {
protected:
    void SetUp() override
    {
        SQLiteTest::SetUp();
        NewKey();
    }
    // A database key no earlier case has used, for the next Make.
    void NewKey() { m_key = MyString("local-%d", keyCounter++); }

    // A local cache from the packaged script, then `sql` run on it, opened under the test's key.
    SQLiteDataBase& Make(const std::string& sql)
    {
        {
            // The creating connection lives only in this block, so it is destroyed before Db()
            // asks for the instance under the same key.
            std::unique_ptr<SQLiteDataBase> creator(OpenFile(DbFile(std::string(m_key.GetCString()))));
            // The text goes through "%s" because MyString takes a printf-style format; a percent
            // sign in the script would otherwise be read as a directive.
            creator->Execute(MyString("%s", ReadFileBytes(KYL_TULVO_SCHEMA_SCRIPT).c_str()));
            if (!sql.empty()) {
                creator->Execute(MyString("%s", sql.c_str()));
            }
        }
        return Db();
    }
    // Looks the instance up by the current m_key on every call, so after NewKey it no longer
    // refers to the previous cache. Call Make first, so that the file has its schema.
    SQLiteDataBase& Db()
    {
        return SQLiteDataBase::GetInstance(m_key, TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    }
    // Needs the current layout: on an older table the missing OnlineUserId or OS column would make
    // the query fail. A NULL shows as "(null)", which keeps it apart from an empty string.
    Cells Versions() { return Rows(Db(), "SELECT Version, OnlineUserId, OS FROM DbVersion ORDER BY entry_id"); }
    std::set<std::string> Names(const char* type)
    {
        std::set<std::string> names;
        // The name filter leaves out the objects SQLite makes for itself, such as automatic
        // indexes, which no script statement names.
        for (const auto& row : SQLiteTest::Rows(Db(), (std::string("SELECT name FROM sqlite_master WHERE type = '") + type +
                                                       "' AND name NOT LIKE 'sqlite_%'").c_str())) {
            names.insert(row[0]);
        }
        return names;
    }

    MyString m_key;
};

// The index step's statements are the schema's 72 indexes, each dropped just before it is made.
TEST_F(CheckDbVersionTest, IndexStepRebuildsTheSchemasIndexes)
{
    std::vector<std::string> expected;
    // Appends a drop and then its create, so drops sit at even positions and creates at odd ones.
    // The final comparison is ordered, so the calls below must follow the order of the rebuild.
    auto index = [&](const std::string& name, const std::string& table, const std::string& columns) {
        expected.push_back("DROP INDEX IF EXISTS " + name);
        expected.push_back("CREATE INDEX " + name + " ON " + table + " (" + columns + ")");
    };
    for (const char* table :
         {"ConfigurableWindowTableType", "ConfigurableWindowTableTypeText", "ConfigurableWindowTableTypePhoneticText",
          "ConfigurableWindowTableTypeTable", "ConfigurableWindowTableTypeTableValue", "ConfigurableWindowTableDataTableValue",
          "ConfigurableWindowTableTypeBuffer", "ConfigurableWindowRelationType", "ConfigurableWindowTableContent",
          "ConfigurableWindowTableData", "ConfigurableWindowTableDataText", "ConfigurableWindowTableDataPhoneticText",
          "ConfigurableWindowTableDataTable", "ConfigurableWindowTableDataBuffer", "ConfigurableWindowRelationData",
          "ConfigurableWindowSelector", "ConfigurableWindowWindowType", "ConfigurableWindowWindowEntry",
          "ConfigurableWindowGUISizer", "ConfigurableWindowGUISpecialEntry", "ConfigurableWindowGUIEntry",
          "ConfigurableWindowTableLinkEntry"}) {
        index(std::string(table) + "_index_0", table, "DbSyncID");
        index(std::string(table) + "_index_1", table, "DbSyncShallDelete");
    }
    index("RelationDataTable1Index", "ConfigurableWindowRelationData", "RelationId, Table1_CEID, Table1_CID, Table1_BV");
    index("RelationDataTable2Index", "ConfigurableWindowRelationData", "RelationId, Table2_CEID, Table2_CID, Table2_BV");
    index("TableDataTableIndex", "ConfigurableWindowTableData", "TableId, DbSyncLocallyDeleted");
    index("TableDataFKIndex", "ConfigurableWindowTableData", "DbSyncFKClientEntryId, DbSyncFKClientUniqueId, DbSyncFKBackupVersion");
    index("TableDataTableTableDataFKIndex", "ConfigurableWindowTableDataTable", "TableDataID_CEID, TableDataID_CID, TableDataID_BV");
    index("TableDataTableTextDataFKIndex", "ConfigurableWindowTableDataText", "TableDataID_CEID, TableDataID_CID, TableDataID_BV");
    index("TableDataBufferTableDataFKIndex", "ConfigurableWindowTableDataBuffer", "TableDataID_CEID, TableDataID_CID, TableDataID_BV");
    index("TableDataPhoneticTextTableDataFKIndex", "ConfigurableWindowTableDataPhoneticText",
          "TableDataID_CEID, TableDataID_CID, TableDataID_BV");
    for (int k = 0; k < 10; ++k) {
        index("DataTextVal" + std::to_string(k) + "_index", "ConfigurableWindowTableDataText",
              "SubTableId, TextEntries_" + std::to_string(k));
    }
    // Each k gives two indexes, one on the text column and one, with a P in its name, on the
    // matching _phonetics column.
    for (int k = 0; k < 5; ++k) {
        const std::string n = std::to_string(k);
        index("DataPhoneticTextVal" + n + "_index", "ConfigurableWindowTableDataPhoneticText", "SubTableId, PhoneticTextEntries_" + n);
        index("DataPhoneticTextVal" + n + "P_index", "ConfigurableWindowTableDataPhoneticText",
              "SubTableId, PhoneticTextEntries_" + n + "_phonetics");
    }
    // 22 tables with 2 indexes each give 44, then come 8 named ones, 10 for text and 10 for
    // phonetic text: 72 indexes, 144 statements. The assertion stops the test here if the expected
    // list itself is miscounted.
    ASSERT_EQ(expected.size(), 144u);

    const MyArray<MyString> statements = CheckDbVersion::IndexRebuildStatements();
    std::vector<std::string> actual;
    for (uint32_t i = 0; i < statements.GetSize(); ++i) {
        actual.push_back(statements.GetElement(i).GetCString());
    }
    EXPECT_EQ(actual, expected);
}

// Each layout the check meets, and what it leaves: every row's version, owner and marker.
TEST_F(CheckDbVersionTest, EachVersionIsBroughtToTheCurrentOne)
{
    // `layout` is SQL run on the freshly packaged cache, where an empty string leaves it as
    // packaged; `after` holds the rows in entry_id order.
    struct Case {
        const char* name;
        std::string layout;
        Cells after;
        std::vector<std::string> columns;
    };
    const std::vector<std::string> current = {"entry_id", "Version", "OnlineUserId", "OS"};
    // An owner column added by the upgrade reads as empty, while the packaged one stays NULL. With
    // rows 3 and 1 the check starts from 1, brings both rows to 3 and marks only the first. The
    // version 0 row also drops TableDataFKIndex, which the index step has to put back. A marker
    // that is not a number is replaced by 1, not refused.
    const std::vector<Case> cases = {
        {"as packaged", "", {{"3", "(null)", "1"}}, current},
        {"version 3 with its owner and marker", "UPDATE DbVersion SET OnlineUserId = '17', OS = '1'", {{"3", "17", "1"}}, current},
        {"no table", "DROP TABLE DbVersion", {{"3", "", "1"}}, current},
        {"version 0", std::string(kOldTable) + "INSERT INTO DbVersion (Version) VALUES (0); DROP INDEX TableDataFKIndex",
         {{"3", "", "1"}}, current},
        {"version 1", std::string(kOldTable) + "INSERT INTO DbVersion (Version) VALUES (1)", {{"3", "", "1"}}, current},
        {"version 2",
         "DROP TABLE DbVersion; CREATE TABLE DbVersion (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, "
         "OnlineUserId TEXT); INSERT INTO DbVersion (Version, OnlineUserId) VALUES (2, '17')",
         {{"3", "17", "1"}}, current},
        {"an empty current table", "DELETE FROM DbVersion", {{"3", "(null)", "1"}}, current},
        {"two rows, the lowest decides", std::string(kOldTable) + "INSERT INTO DbVersion (Version) VALUES (3), (1)",
         {{"3", "", "1"}, {"3", "", ""}}, current},
        {"a marker that is not a number", "UPDATE DbVersion SET OS = 'abc'", {{"3", "(null)", "1"}}, current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewKey();
        Make(c.layout);
        CheckDbVersion::Check(m_key);
        EXPECT_EQ(Versions(), c.after);
        std::vector<std::string> columns;
        for (const auto& row : Rows(Db(), "pragma table_info(DbVersion)")) {
            columns.push_back(row[1]);
        }
        EXPECT_EQ(columns, c.columns);
        EXPECT_FALSE(Db().IsInTransaction());
        // Every index of the schema and of its speed additions is there.
        std::set<std::string> expected;
        const MyArray<MyString> statements = CheckDbVersion::IndexRebuildStatements();
        // Steps by two to visit only the drops. "DROP INDEX IF EXISTS " is 21 characters long, so
        // "DROP INDEX IF EXISTS TableDataFKIndex" leaves "TableDataFKIndex".
        for (uint32_t i = 0; i < statements.GetSize(); i += 2) {
            expected.insert(std::string(statements.GetElement(i).GetCString()).substr(21));
        }
        for (const auto& addition : TulvoGenerationInfo::GetGenerationinfo().GetAdditions()) {
            // Additions of other types are skipped, since the set is compared with the names of
            // indexes alone.
            if (addition.type == "index") {
                expected.insert(addition.name.GetCString());
            }
        }
        // Whole sets are compared, so a leftover index fails the case just as a missing one does.
        EXPECT_EQ(Names("index"), expected);
    }
}

TEST_F(CheckDbVersionTest, RefusedVersionsAndMarkers)
{
    struct Case {
        const char* name;
        std::string layout;
        const char* error;
        Cells after;
    };
    // Versions on both sides of the accepted range 0 to 3 are covered. The rows in `after` equal
    // those set up: the marker is still NULL after a refused version, where an accepted cache
    // would have received 1.
    const std::vector<Case> cases = {
        {"version 4", "UPDATE DbVersion SET Version = 4", "Invalid version id ", {{"4", "(null)", "(null)"}}},
        {"a negative version", "UPDATE DbVersion SET Version = -1", "Invalid version id ", {{"-1", "(null)", "(null)"}}},
        {"another system's marker", "UPDATE DbVersion SET OS = '2'", "DB not configured for Windows", {{"3", "(null)", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewKey();
        Make(c.layout);
        try {
            CheckDbVersion::Check(m_key);
            // Records the failure without leaving the loop, so the rows are still compared and the
            // remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const MyException& e) {
            EXPECT_STREQ(e.GetClassName().GetCString(), "CheckDbVersion");
            EXPECT_STREQ(e.GetFunctionName().GetCString(), "Check");
            // The match is exact, including the trailing space of "Invalid version id "; the
            // offending number is not part of the description.
            EXPECT_STREQ(e.GetDescription().GetCString(), c.error);
        }
        EXPECT_EQ(Versions(), c.after);
    }
}

// A step that fails is rolled back whole and reported; the steps before it stay, and the next
// check goes on from there.
TEST_F(CheckDbVersionTest, FailingStepIsRolledBackAndTheEarlierOnesStay)
{
    // The trigger aborts only the update that sets Version to 1, which makes the step from 0 to 1,
    // the one that rebuilds the indexes, fail.
    Make(std::string(kOldTable) + "INSERT INTO DbVersion (Version) VALUES (0);"
         "CREATE TRIGGER refuse BEFORE UPDATE OF Version ON DbVersion WHEN new.Version = 1 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(CheckDbVersion::Check(m_key), DataBase::InternalError);
    EXPECT_FALSE(Db().IsInTransaction());
    // Selects Version alone because the old table lacks the other two columns that Versions()
    // reads.
    EXPECT_EQ(Rows(Db(), "SELECT Version FROM DbVersion"), (Cells{{"0"}}));
    EXPECT_EQ(Names("index").count("ConfigurableWindowTableType_index_0"), 1u) << "the step's drops are undone";

    // The index step passes; the owner step meets a column already there.
    Db().Execute(MyString("DROP TRIGGER refuse"));
    // SQLite refuses to add a column whose name exists, so creating it beforehand makes the owner
    // step fail after the index step has been committed. The version therefore stops at 1.
    Db().Execute(MyString("ALTER TABLE DbVersion ADD COLUMN OnlineUserId TEXT"));
    EXPECT_THROW(CheckDbVersion::Check(m_key), DataBase::InternalError);
    EXPECT_FALSE(Db().IsInTransaction());
    EXPECT_EQ(Rows(Db(), "SELECT Version FROM DbVersion"), (Cells{{"1"}}));

    // Declares the owner column as already handled, so only the marker step is left. The owner
    // stays NULL because the column was added here without a default.
    Db().Execute(MyString("UPDATE DbVersion SET Version = 2"));
    CheckDbVersion::Check(m_key);
    EXPECT_EQ(Versions(), (Cells{{"3", "(null)", "1"}}));
}

TEST_F(CheckDbVersionTest, OwnerAndMarkerOfTheFirstRow)
{
    Make("");
    // -1 stands for no owner, whether the column is NULL or, as checked further down, an empty
    // string.
    EXPECT_EQ(ReadDbVersionOnlineUserId(m_key), -1) << "NULL";
    StoreDbVersionOnlineUserId(4242, m_key);
    EXPECT_EQ(Rows(Db(), "SELECT OnlineUserId FROM DbVersion"), (Cells{{"4242"}}));
    EXPECT_EQ(ReadDbVersionOnlineUserId(m_key), 4242);
    Db().Execute(MyString("UPDATE DbVersion SET OnlineUserId = ''"));
    EXPECT_EQ(ReadDbVersionOnlineUserId(m_key), -1) << "empty";

    EXPECT_EQ(ReadDbVersionOS(Db()), 0) << "NULL";
    // Fills in the missing marker and returns the resulting value, which the next read confirms is
    // stored.
    EXPECT_EQ(EnsureDbVersionOS(m_key), 1);
    EXPECT_EQ(ReadDbVersionOS(Db()), 1);
    WriteDbVersionOS(Db(), 2);
    // Reading reports a foreign marker as it is; refusing it is left to Check.
    EXPECT_EQ(ReadDbVersionOS(Db()), 2);

    Db().Execute(MyString("DELETE FROM DbVersion"));
    try {
        // With no row, the owner read asks for element 0 of an empty result and throws, whereas
        // the marker read below returns 0 for the same table.
        ReadDbVersionOnlineUserId(m_key);
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "GetElement");
        EXPECT_STREQ(e.GetDescription().GetCString(), "Invalid id : 0 (nb_elements : 0)");
    }
    EXPECT_EQ(ReadDbVersionOS(Db()), 0) << "no row";
}

// Another file's marker, read without its table classes: a file older than version 3 has none.
TEST_F(CheckDbVersionTest, MarkerOfAnyFile)
{
    Make(std::string(kOldTable) + "INSERT INTO DbVersion (Version) VALUES (1)");
    // A missing column, a missing table, a NULL and an empty table all read as 0, so a caller
    // cannot tell them apart by the result.
    EXPECT_EQ(ReadDbVersionOS(Db()), 0);
    Db().Execute(MyString("DROP TABLE DbVersion"));
    EXPECT_EQ(ReadDbVersionOS(Db()), 0);
}

}  // namespace
