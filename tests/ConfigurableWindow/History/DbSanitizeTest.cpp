// The start-up check of the record-field banks on a real local cache ("Tulvo.db3" from the
// packaged script): table types, record heads and bank rows are written as the cache holds
// them (identities of other clients, broken rows), the check runs through the real facades,
// and a recorder stands for the online services' warning publisher.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/PublishWarning.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/History/DbSanitize.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

using Cells = std::vector<std::vector<std::string>>;

const char* const kBanks[] = {"ConfigurableWindowTableDataText", "ConfigurableWindowTableDataPhoneticText",
                              "ConfigurableWindowTableDataTable", "ConfigurableWindowTableDataBuffer"};
const char* const kText = "ConfigurableWindowTableDataText";

// The synchronisation columns of every row, then their values for a row of another client
// with the synchronised identity `fk` (three SQL literals) and the locally deleted mark.
const std::string kSyncColumns =
    "DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, DbSyncDeleted, "
    "DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, DbSyncShallDelete, "
    "DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId";
std::string SyncValues(const std::string& fk, bool deleted)
{
    return "5, 1, 3, 9, 0, 0, 1, 1, 0, " + std::string(deleted ? "1" : "0") + ", 0, " + fk;
}

struct Warning {
    bool hasParent;
    std::string subject;
    std::string text;
};

class DbSanitizeTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        UseRemoteDatabase = 0;
        warnings.clear();
        ConfigurationManager::WriteString("OnlineService", "Configured", "1");
        previous = Application::SetWarningPublisher(
            [this](wxWindow* parent, const MyString& subject, const MyString& text) {
                warnings.push_back({parent != nullptr, subject.GetCString(), text.GetCString()});
            });
        // The watched table and another one, each with one writable and two read-only
        // sub-tables in the text bank and one of each kind in the other banks.
        TableType(-1025, "Example");
        TableType(5, "Autre");
    }
    void TearDown() override
    {
        Application::SetWarningPublisher(std::move(previous));
        FacadeTest::TearDown();
    }

    void TableType(int table, const std::string& name)
    {
        Run("INSERT INTO ConfigurableWindowTableType (TableId, Name, DisplayOrder, XmlDisplayData, NbWritableTextTables, "
            "NbWritablePhoneticTextTables, NbWritableTableTables, NbWritableBufferTables, NbReadOnlyTextTables, "
            "NbWReadOnlyPhoneticTextTables, NbReadOnlyTableTables, NbReadOnlyBufferTables, " +
            kSyncColumns + ") VALUES (" + std::to_string(table) + ", '" + name + "', 0, '', 1, 1, 1, 1, 2, 1, 1, 1, " +
            SyncValues("1, 7, " + std::to_string(1000 + table), false) + ")");
    }
    // A record head of `table` with the synchronised identity `identity` (three SQL literals).
    void Head(int table, const std::string& identity, bool deleted = false)
    {
        Run("INSERT INTO ConfigurableWindowTableData (TableId, " + kSyncColumns + ") VALUES (" + std::to_string(table) +
            ", " + SyncValues(identity, deleted) + ")");
    }
    // A row of `bank` for the record `record` (three SQL literals) in `table`'s sub-table
    // `subTable`, with its own synchronised identity `fk`; `entryId` "NULL" for the next one.
    void Row(const char* bank, const std::string& record, int table, int subTable, const std::string& fk,
             bool deleted = false, const std::string& entryId = "NULL")
    {
        Run(std::string("INSERT INTO ") + bank + " (entry_id, TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, " +
            "SubTableId, " + kSyncColumns + ") VALUES (" + entryId + ", " + record + ", " + std::to_string(table) + ", " +
            std::to_string(subTable) + ", " + SyncValues(fk, deleted) + ")");
    }
    // Every row of the record heads and the four banks, as stored.
    Cells Everything()
    {
        Cells all = Query("SELECT * FROM ConfigurableWindowTableData ORDER BY entry_id");
        for (const char* bank : kBanks) {
            const Cells rows = Query(std::string("SELECT '") + bank + "', * FROM " + bank + " ORDER BY entry_id");
            all.insert(all.end(), rows.begin(), rows.end());
        }
        return all;
    }
    // The live text rows of a record in sub-table -2: entry id, TableId, own identity.
    Cells LiveRows(const std::string& record)
    {
        return Query("SELECT entry_id, TableId, SubTableId, DbSyncFKBackupVersion || '-' || DbSyncFKClientUniqueId || '-' "
                     "|| DbSyncFKClientEntryId FROM ConfigurableWindowTableDataText WHERE SubTableId = -2 AND "
                     "DbSyncLocallyDeleted = 0 AND TableDataID_BV || '-' || TableDataID_CID || '-' || TableDataID_CEID = '" +
                     record + "' ORDER BY entry_id");
    }

    std::vector<Warning> warnings;
    Application::WarningPublisher_t previous;
};

TEST_F(DbSanitizeTest, SelectionAdmitsOnlyTheSecondReadOnlyTextSubTableOfTableMinus1025)
{
    using ConfigurableWindow::SubTableId;
    using ConfigurableWindow::TableId;
    EXPECT_TRUE(ShallSanitize(kText, TableId::From(-1025), SubTableId::From(-2)));
    EXPECT_FALSE(ShallSanitize(kText, TableId::From(-1025), SubTableId::From(-1)));
    EXPECT_FALSE(ShallSanitize(kText, TableId::From(-1025), SubTableId::From(2)));
    EXPECT_FALSE(ShallSanitize(kText, TableId::From(1025), SubTableId::From(-2)));
    for (const char* bank : {"ConfigurableWindowTableDataPhoneticText", "ConfigurableWindowTableDataTable",
                             "ConfigurableWindowTableDataBuffer", "configurableWindowTableDataText"})
        EXPECT_FALSE(ShallSanitize(bank, TableId::From(-1025), SubTableId::From(-2))) << bank;
}

// One fault of each kind, reported and repaired as the report says.
TEST_F(DbSanitizeTest, MissingAndSurplusRowsAreReportedAndRepaired)
{
    Head(-1025, "1, 7, 42");
    Head(-1025, "1, 7, 43");
    Row(kText, "1, 7, 43", -1025, -2, "1, 7, 100", false, "118");
    Row(kText, "1, 7, 43", -1025, -2, "1, 7, 200", false, "119");

    DbSanitize();

    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_FALSE(warnings[0].hasParent);
    EXPECT_EQ(warnings[0].subject, "DbSanitize");
    EXPECT_EQ(warnings[0].text, "Errors found :\n"
                                "   - no ConfigurableWindowTableDataText in table Example (ID 1-7-42)\n"
                                "      ==> Correct\n"
                                "   - 2 ConfigurableWindowTableDataText in table Example (ID 1-7-43)\n"
                                "      ==> Correct\n"
                                "          - suppress 118\n");
    // The new row: the record's identity, the table and sub-table, this client's identity of
    // its own, entries at their defaults.
    const Cells created = LiveRows("1-7-42");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0][1], "-1025");
    EXPECT_EQ(created[0][2], "-2");
    EXPECT_EQ(created[0][3], "7-42-" + created[0][0]);
    EXPECT_EQ(One("SELECT TextEntries_0 || '|' || TextEntries_9 FROM ConfigurableWindowTableDataText WHERE entry_id = " +
                  created[0][0]),
              "|");
    // The surplus row is marked for deletion, locally and on the server; the other stays.
    EXPECT_EQ(Query("SELECT DbSyncLocallyDeleted, DbSyncShallDelete FROM ConfigurableWindowTableDataText WHERE "
                    "entry_id = 118"),
              (Cells{{"1", "1"}}));
    EXPECT_EQ(LiveRows("1-7-43"), (Cells{{"119", "-1025", "-2", "1-7-200"}}));

    // Nothing left to find: no second warning.
    DbSanitize();
    EXPECT_EQ(warnings.size(), 1u);
}

// The row kept is the live one with the highest identity: backup version, then client unique
// id, then client entry id; a deleted row is never the one kept.
TEST_F(DbSanitizeTest, SurplusRowsLeaveTheHighestLiveIdentity)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> rows;  // own identity, deleted; entry ids 10, 11, 12
        const char* live;                                // how many of them are live
        std::string suppressed;                          // the report's suppress lines
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"backup version first", {{"2, 9, 9", false}, {"3, 0, 0", false}, {"1, 99, 99", false}}, "3",
         "          - suppress 10\n          - suppress 12\n", "11"},
        {"then client unique id", {{"1, 5, 9", false}, {"1, 4, 99", false}, {"1, 6, 0", false}}, "3",
         "          - suppress 10\n          - suppress 11\n", "12"},
        {"then client entry id", {{"1, 1, 7", false}, {"1, 1, 5", false}, {"1, 1, 6", false}}, "3",
         "          - suppress 12\n          - suppress 11\n", "10"},
        {"a deleted row with the highest identity", {{"1, 1, 5", false}, {"1, 1, 6", false}, {"9, 9, 9", true}}, "2",
         "          - suppress 10\n", "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Head(-1025, "1, 7, 43");
        int entryId = 10;
        for (const auto& [fk, deleted] : c.rows)
            Row(kText, "1, 7, 43", -1025, -2, fk, deleted, std::to_string(entryId++));

        DbSanitize();

        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].text, "Errors found :\n   - " + std::string(c.live) +
                                        " ConfigurableWindowTableDataText in table Example (ID 1-7-43)\n      ==> Correct\n" +
                                        c.suppressed);
        const Cells left = LiveRows("1-7-43");
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0][0], c.kept);
        if (c.rows.back().second) {
            EXPECT_EQ(One("SELECT DbSyncLocallyDeleted FROM ConfigurableWindowTableDataText WHERE entry_id = 12"), "1");
        }
    }
}

// Only live records and live rows count: a deleted record needs no row, a deleted row is no
// row, and a deleted second row is no surplus.
TEST_F(DbSanitizeTest, DeletedRecordsAndRowsAreNotLive)
{
    Head(-1025, "1, 7, 70", true);
    Head(-1025, "1, 7, 71");
    Row(kText, "1, 7, 71", -1025, -2, "1, 7, 300", true);
    Head(-1025, "1, 7, 72");
    Row(kText, "1, 7, 72", -1025, -2, "1, 7, 301");
    Row(kText, "1, 7, 72", -1025, -2, "1, 7, 302", true);

    DbSanitize();

    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "Errors found :\n"
                                "   - no ConfigurableWindowTableDataText in table Example (ID 1-7-71)\n"
                                "      ==> Correct\n");
    EXPECT_EQ(LiveRows("1-7-70").size(), 0u);
    EXPECT_EQ(LiveRows("1-7-71").size(), 1u);
    EXPECT_EQ(LiveRows("1-7-72").size(), 1u);
}

// However broken the other tables, sub-tables and banks are, a database whose watched
// sub-table is sound gets no warning and no change.
TEST_F(DbSanitizeTest, EverythingButTheWatchedSubTableIsLeftAlone)
{
    Head(-1025, "1, 7, 60");
    Row(kText, "1, 7, 60", -1025, -2, "1, 7, 400");
    Row(kText, "1, 7, 60", -1025, -1, "1, 7, 401");
    Row(kText, "1, 7, 60", -1025, -1, "1, 7, 402");
    Row(kText, "1, 7, 60", -1025, 1, "1, 7, 403");
    Head(5, "1, 7, 50");
    Head(5, "1, 7, 51");
    Row(kText, "1, 7, 51", 5, -2, "1, 7, 404");
    Row(kText, "1, 7, 51", 5, -2, "1, 7, 405");
    for (const char* bank : {"ConfigurableWindowTableDataPhoneticText", "ConfigurableWindowTableDataTable",
                             "ConfigurableWindowTableDataBuffer"}) {
        Row(bank, "1, 7, 60", -1025, -1, "1, 7, 406");
        Row(bank, "1, 7, 60", -1025, -1, "1, 7, 407");
        Row(bank, "1, 7, 51", 5, 0, "1, 7, 408");
        Row(bank, "1, 7, 51", 5, 0, "1, 7, 409");
    }
    const Cells before = Everything();

    DbSanitize();

    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Everything(), before);
}

// Identities are read as numbers of their widths (64-bit backup version and client unique
// id, 32-bit client entry id) before they reach a statement or a facade; any other text is
// reported and its record left alone. Spliced as text, "1 OR 1=1" would have listed every row
// of backup version 1 for removal.
TEST_F(DbSanitizeTest, IdentityThatIsNotANumberIsReportedNeverUsed)
{
    for (const char* record : {"1, 7, 80", "1, 7, 81"}) {
        Head(-1025, record);
        Row(kText, record, -1025, -2, "1, 7, 500");
        Row(kText, record, -1025, -1, "1, 7, 501");
    }
    Row(kText, "'1 OR 1=1', 7, 80", -1025, -2, "1, 7, 502");
    Row(kText, "'1 OR 1=1', 7, 80", -1025, -2, "1, 7, 503");
    Head(-1025, "'x', 7, 90");
    Head(-1025, "1, 7, 4294967296");
    Head(-1025, "NULL, 7, 91");
    const Cells before = Everything();

    DbSanitize();

    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "Errors found :\n"
                                "   - no ConfigurableWindowTableDataText in table Example (ID x-7-90)\n"
                                "      ==> Invalid ID, not corrected\n"
                                "   - no ConfigurableWindowTableDataText in table Example (ID 1-7-4294967296)\n"
                                "      ==> Invalid ID, not corrected\n"
                                "   - no ConfigurableWindowTableDataText in table Example (ID (null)-7-91)\n"
                                "      ==> Invalid ID, not corrected\n"
                                "   - 2 ConfigurableWindowTableDataText in table Example (ID 1 OR 1=1-7-80)\n"
                                "      ==> Invalid ID, not corrected\n");
    EXPECT_EQ(Everything(), before);
}

// A failing repair ends the check before the warning; the repairs made before it stay.
TEST_F(DbSanitizeTest, FailedRepairEndsTheCheckWithoutWarning)
{
    Head(-1025, "1, 7, 42");
    Head(-1025, "1, 7, 43");
    Row(kText, "1, 7, 43", -1025, -2, "1, 7, 100", false, "118");
    Row(kText, "1, 7, 43", -1025, -2, "1, 7, 200", false, "119");
    Run("CREATE TRIGGER refuse BEFORE UPDATE OF DbSyncLocallyDeleted ON ConfigurableWindowTableDataText BEGIN "
        "SELECT RAISE(ABORT, 'refused'); END");

    EXPECT_THROW(DbSanitize(), MyException);

    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(LiveRows("1-7-42").size(), 1u) << "the row made before the failure stays";
    EXPECT_EQ(LiveRows("1-7-43").size(), 2u);
}

// The start-up runs the check in local mode only: not when the launch is remote.
TEST_F(DbSanitizeTest, StartUpSkipsTheCheckForARemoteLaunch)
{
    struct Case {
        const char* enableRemote;  // null: no key
        bool runs;
    };
    for (const Case& c : std::vector<Case>{{nullptr, true}, {"0", true}, {"1", false}}) {
        SCOPED_TRACE(c.enableRemote ? c.enableRemote : "no key");
        TearDown();
        SetUp();
        Head(-1025, "1, 7, 42");
        if (c.enableRemote != nullptr)
            ConfigurationManager::WriteString("General", "ENABLE_REMOTE", c.enableRemote);

        DbSanitizeAtStartUp();

        EXPECT_EQ(LiveRows("1-7-42").size(), c.runs ? 1u : 0u);
        EXPECT_EQ(warnings.size(), c.runs ? 1u : 0u);
    }
}

}  // namespace
