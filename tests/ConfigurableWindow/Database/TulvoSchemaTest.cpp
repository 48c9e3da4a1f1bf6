/*
 * Checks the Tulvo cache schema in three forms: the statements the generation info hands out, a
 * database the engine creates from them, and a database made by running the packaged script. A
 * second, independent copy of the schema is built from a table list and a few text helpers, and
 * the tests compare against it character by character. The additions, which replace five triggers
 * and add indexes, are laid over that copy before it is compared with sqlite_master. The last
 * tests read the rows the script puts in and decode the stored layout of its relation.
 */
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Base64.h"
#include "Utilities/MyArray.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

// --- The schema as the local cache's file format has it -------------------------------

const std::string kKey = "entry_id INTEGER PRIMARY KEY AUTOINCREMENT";
// These columns follow each synchronised table's own ones. The mix of "integer" and "INTEGER" has
// to stay, because the statements are compared as text, where case counts although SQLite's typing
// ignores it.
const std::string kSync =
    "DbSyncID integer, DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer, "
    "DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER, "
    "DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER, "
    "DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer, "
    "DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER";

// "<prefix>0<suffix>, <prefix>1<suffix>, ..." for n columns.
std::string Family(const std::string& prefix, const std::string& suffix, int n)
{
    std::string columns;
    for (int i = 0; i < n; ++i) {
        // The separator goes before every column but the first, so the result can be joined to
        // other lists without a stray comma. Family("TextEntries_", " TEXT", 10) runs from
        // "TextEntries_0 TEXT" to "TextEntries_9 TEXT", and an n of 0 gives an empty string.
        columns += (i > 0 ? ", " : "") + prefix + std::to_string(i) + suffix;
    }
    return columns;
}

// A reference to a row of another table takes three columns. They are matched against the target's
// DbSyncFKBackupVersion, DbSyncFKClientUniqueId and DbSyncFKClientEntryId, as the sizer query
// further down does, and not against its entry_id alone.
std::string Reference(const std::string& name)
{
    return name + "_BV integer, " + name + "_CID integer, " + name + "_CEID INTEGER";
}

// The columns are the table's own. ExpectedStatements puts the key before them and the bookkeeping
// columns after them, so neither belongs in the list.
struct SyncedTable {
    std::string name;
    std::string columns;
};

// The 22 synchronised tables in creation order (their synchronisation numbers 0 to 21).
const std::vector<SyncedTable>& SyncedTables()
{
    // Built on the first call and shared by reference afterwards. The order counts: it sets the
    // order of the timestamp columns in TulvoSyncInfo and the position of each statement the tests
    // address by number.
    static const std::vector<SyncedTable> tables = {
        {"ConfigurableWindowTableType",
         "TableId INTEGER, Name TEXT, DisplayOrder INTEGER, XmlDisplayData TEXT, NbWritableTextTables INTEGER, "
         "NbWritablePhoneticTextTables INTEGER, NbWritableTableTables INTEGER, NbWritableBufferTables INTEGER, "
         "NbReadOnlyTextTables INTEGER, NbWReadOnlyPhoneticTextTables INTEGER, NbReadOnlyTableTables INTEGER, "
         "NbReadOnlyBufferTables INTEGER"},
        {"ConfigurableWindowTableTypeText",
         "TableId INTEGER, SubTableId INTEGER, " + Family("TextEntriesUsed_", " INTEGER", 10) + ", " +
             Family("TextEntriesLabels_", " TEXT", 10) + ", " + Family("TextEntriesTypes_", " INTEGER", 10)},
        {"ConfigurableWindowTableTypePhoneticText",
         "TableId INTEGER, SubTableId INTEGER, " + Family("PhoneticTextEntriesUsed_", " INTEGER", 5) + ", " +
             Family("PhoneticTextEntriesLabels_", " TEXT", 5) + ", " + Family("PhoneticTextEntriesTypes_", " INTEGER", 5)},
        {"ConfigurableWindowTableTypeTable",
         "TableId INTEGER, SubTableId INTEGER, " + Family("TableEntriesUsed_", " INTEGER", 5) + ", " +
             Family("TableEntriesLabels_", " TEXT", 5) + ", " + Family("TableEntriesTypes_", " INTEGER", 5) + ", " +
             Family("AssociatedNbValues_", " INTEGER", 5)},
        {"ConfigurableWindowTableTypeTableValue",
         "TableId INTEGER, SubTableId INTEGER, SubTableIndex INTEGER, ValueId INTEGER, Name TEXT"},
        {"ConfigurableWindowTableDataTableValue", "ValueId INTEGER, " + Reference("TableEntry") + ", Value TEXT"},
        {"ConfigurableWindowTableTypeBuffer",
         "TableId INTEGER, SubTableId INTEGER, BufferEntriesUsed_0 INTEGER, BufferEntriesLabels_0 TEXT, "
         "BufferEntriesTypes_0 INTEGER"},
        {"ConfigurableWindowRelationType",
         "RelationId INTEGER, Table1Id INTEGER, Table2Id INTEGER, RelationType INTEGER, XmlDisplayData TEXT, "
         "RelationFromName TEXT, RelationToName TEXT"},
        {"ConfigurableWindowTableContent",
         "TableId INTEGER, SubTableId INTEGER, SubTableIndex INTEGER, Name TEXT, Value TEXT, DisplayOrder INTEGER"},
        {"ConfigurableWindowTableData", "TableId INTEGER"},
        {"ConfigurableWindowTableDataText",
         Reference("TableDataID") + ", TableId INTEGER, SubTableId INTEGER, " + Family("TextEntries_", " TEXT", 10)},
        {"ConfigurableWindowTableDataPhoneticText",
         Reference("TableDataID") + ", TableId INTEGER, SubTableId INTEGER, PhoneticTextEntries_0 TEXT, "
             "PhoneticTextEntries_0_phonetics TEXT, PhoneticTextEntries_1 TEXT, PhoneticTextEntries_1_phonetics TEXT, "
             "PhoneticTextEntries_2 TEXT, PhoneticTextEntries_2_phonetics TEXT, PhoneticTextEntries_3 TEXT, "
             "PhoneticTextEntries_3_phonetics TEXT, PhoneticTextEntries_4 TEXT, PhoneticTextEntries_4_phonetics TEXT"},
        {"ConfigurableWindowTableDataTable",
         Reference("TableDataID") + ", TableId INTEGER, SubTableId INTEGER, " + Reference("TableEntries_0") + ", " +
             Reference("TableEntries_1") + ", " + Reference("TableEntries_2") + ", " + Reference("TableEntries_3") +
             ", " + Reference("TableEntries_4")},
        {"ConfigurableWindowTableDataBuffer",
         Reference("TableDataID") + ", TableId INTEGER, SubTableId INTEGER, BufferEntries_0 BLOB"},
        {"ConfigurableWindowRelationData", "RelationId INTEGER, " + Reference("Table1") + ", " + Reference("Table2")},
        {"ConfigurableWindowSelector", "SelectorType INTEGER, WindowId INTEGER, OnlineData BLOB, OfflineData BLOB"},
        {"ConfigurableWindowWindowType",
         "WindowId INTEGER, Name TEXT, IsForSearch INTEGER, MainTableId INTEGER, DisplayOrder INTEGER, "
         "SelectorType INTEGER, " + Reference("SelectorId")},
        {"ConfigurableWindowWindowEntry", "WindowId INTEGER, DisplayData BLOB"},
        {"ConfigurableWindowGUISizer",
         Reference("WindowEntryID") + ", SizerType INTEGER, " + Reference("ParentGUISizerID") +
             ", DisplayOrder INTEGER, DisplayData BLOB"},
        {"ConfigurableWindowGUISpecialEntry",
         "SpecialEntryType INTEGER, " + Reference("WindowEntryID") + ", " + Reference("ParentGUISizerID") +
             ", DisplayOrder INTEGER, DisplayData BLOB"},
        {"ConfigurableWindowGUIEntry",
         Reference("ParentGUISizerID") + ", " + Reference("WindowEntryID") +
             ", NormalEntryType INTEGER, FieldRelationPath TEXT, FieldTableId INTEGER, FieldSubTableId INTEGER, "
             "FieldSubTableIndex INTEGER, FieldType INTEGER, DisplayOrder INTEGER, DisplayData BLOB"},
        {"ConfigurableWindowTableLinkEntry",
         "TableLinkEntryType INTEGER, FieldRelationPath TEXT, FieldRelationId INTEGER, " + Reference("WindowEntryID") +
             ", " + Reference("ParentGUISizerID") + ", DisplayOrder INTEGER, DisplayData BLOB"},
    };
    return tables;
}

// The trigger texts, spaces included.
std::string Trigger(int n, const std::string& kind, const std::string& event)
{
    // The kind goes into the trigger's name and the event into its SQL, so Trigger(0, "insert",
    // "INSERT") names its trigger ..._PhoneticTextEntries_0_phonetics_insert_trigger and makes it
    // fire AFTER INSERT.
    const std::string column = "PhoneticTextEntries_" + std::to_string(n);
    return "CREATE TRIGGER ConfigurableWindowTableDataPhoneticText_" + column + "_phonetics_" + kind +
           "_trigger AFTER " + event +
           " ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE "
           "ConfigurableWindowTableDataPhoneticText SET " + column + "_phonetics = DbSyncGetPhonetics(new." + column +
           ")  WHERE entry_id = new.entry_id ; END";
}

// Builds the expected statements in creation order: the synchronisation table, then each
// synchronised table with its triggers and two indexes, then DbVersion, then the indexes for
// look-ups. Tests use fixed positions in the result, so a statement added in the middle shifts the
// numbers 35, 36, 77 and 105 used below.
std::vector<std::string> ExpectedStatements()
{
    std::vector<std::string> statements;
    std::string timestamps;
    for (const SyncedTable& table : SyncedTables()) {
        // Each piece starts with its own comma because the list is appended straight after the
        // ClientUniqueId column.
        timestamps += ", " + table.name + "LastSyncModifiedTimestamp integer";
    }
    statements.push_back("CREATE TABLE TulvoSyncInfo (" + kKey +
                         ", ApplicationName TEXT, BackupVersion integer, ClientUniqueId integer" + timestamps + ")");
    for (const SyncedTable& table : SyncedTables()) {
        statements.push_back("CREATE TABLE " + table.name + " (" + kKey + ", " + table.columns + ", " + kSync + ")");
        // The triggers come between their table and its indexes. Eleven tables of three statements
        // precede this one, after TulvoSyncInfo, so its CREATE TABLE is at 34, the first insert
        // trigger at 35, and update trigger n at 36 + 2n.
        if (table.name == "ConfigurableWindowTableDataPhoneticText") {
            for (int n = 0; n < 5; ++n) {
                statements.push_back(Trigger(n, "insert", "INSERT"));
                statements.push_back(Trigger(n, "update", "UPDATE"));
            }
        }
        statements.push_back("CREATE INDEX " + table.name + "_index_0 ON " + table.name + " (DbSyncID)");
        statements.push_back("CREATE INDEX " + table.name + "_index_1 ON " + table.name + " (DbSyncShallDelete)");
    }
    // DbVersion is not synchronised, so it gets neither the bookkeeping columns nor the two
    // standard indexes.
    statements.push_back("CREATE TABLE DbVersion (" + kKey + ", Version INTEGER, OnlineUserId TEXT, OS TEXT)");
    for (const char* index : {
             "CREATE INDEX RelationDataTable1Index ON ConfigurableWindowRelationData (RelationId, Table1_CEID, Table1_CID, Table1_BV)",
             "CREATE INDEX RelationDataTable2Index ON ConfigurableWindowRelationData (RelationId, Table2_CEID, Table2_CID, Table2_BV)",
             "CREATE INDEX TableDataTableIndex ON ConfigurableWindowTableData (TableId, DbSyncLocallyDeleted)",
             "CREATE INDEX TableDataFKIndex ON ConfigurableWindowTableData (DbSyncFKClientEntryId, DbSyncFKClientUniqueId, DbSyncFKBackupVersion)",
             "CREATE INDEX TableDataTableTableDataFKIndex ON ConfigurableWindowTableDataTable (TableDataID_CEID, TableDataID_CID, TableDataID_BV)",
             "CREATE INDEX TableDataTableTextDataFKIndex ON ConfigurableWindowTableDataText (TableDataID_CEID, TableDataID_CID, TableDataID_BV)",
             "CREATE INDEX TableDataBufferTableDataFKIndex ON ConfigurableWindowTableDataBuffer (TableDataID_CEID, TableDataID_CID, TableDataID_BV)",
             "CREATE INDEX TableDataPhoneticTextTableDataFKIndex ON ConfigurableWindowTableDataPhoneticText (TableDataID_CEID, TableDataID_CID, TableDataID_BV)",
         }) {
        statements.push_back(index);
    }
    for (int n = 0; n < 10; ++n) {
        const std::string i = std::to_string(n);
        statements.push_back("CREATE INDEX DataTextVal" + i + "_index ON ConfigurableWindowTableDataText (SubTableId, TextEntries_" + i + ")");
    }
    // Each phonetic text gets two indexes in a row, one on the text and one, with a P in its name,
    // on the computed key. These ten statements end the schema.
    for (int n = 0; n < 5; ++n) {
        const std::string i = std::to_string(n);
        statements.push_back("CREATE INDEX DataPhoneticTextVal" + i +
                             "_index ON ConfigurableWindowTableDataPhoneticText (SubTableId, PhoneticTextEntries_" + i + ")");
        statements.push_back("CREATE INDEX DataPhoneticTextVal" + i +
                             "P_index ON ConfigurableWindowTableDataPhoneticText (SubTableId, PhoneticTextEntries_" + i +
                             "_phonetics)");
    }
    return statements;
}

std::vector<std::string> Texts(const MyArray<MyString>& statements)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < statements.GetSize(); ++i) {
        // Takes the length from Size() instead of stopping at the first NUL, so a string whose
        // recorded length is wrong shows up as a difference.
        texts.emplace_back(statements.GetElement(i).GetCString(), statements.GetElement(i).Size());
    }
    return texts;
}

// --- The statements -------------------------------------------------------------------

TEST(TulvoSchemaStatements, AreTheSchemaInCreationOrder)
{
    const std::vector<std::string> actual = Texts(TulvoGenerationInfo::GetGenerationinfo().GetData());
    const std::vector<std::string> expected = ExpectedStatements();
    // Both sizes are asserted before the loop, which reads both vectors with one index. The 106
    // are 1 for TulvoSyncInfo, 66 for 22 tables with two indexes each, 10 triggers, 1 for
    // DbVersion, and 8 + 10 + 10 further indexes.
    ASSERT_EQ(actual.size(), 106u);
    ASSERT_EQ(expected.size(), 106u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "statement " << i + 1;
    }
    // Searching backwards from position 0 can match at the start and nowhere else, which makes
    // this a test for a prefix. These checks spell out texts at fixed positions, so they do not
    // depend on the helpers that build the expected list.
    EXPECT_EQ(actual[0].rfind("CREATE TABLE TulvoSyncInfo (", 0), 0u);
    EXPECT_EQ(actual[77].rfind("CREATE TABLE DbVersion (", 0), 0u);
    EXPECT_EQ(actual[105],
              "CREATE INDEX DataPhoneticTextVal4P_index ON ConfigurableWindowTableDataPhoneticText (SubTableId, "
              "PhoneticTextEntries_4_phonetics)");
    // The first trigger, as the databases in the field hold it.
    EXPECT_EQ(actual[35],
              "CREATE TRIGGER ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_0_phonetics_insert_trigger "
              "AFTER INSERT ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE "
              "ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_0_phonetics = "
              "DbSyncGetPhonetics(new.PhoneticTextEntries_0)  WHERE entry_id = new.entry_id ; END");
}

// The additions' triggers are the schema's five update triggers, each firing on its own text
// column only; every index has a name of its own and belongs to the table it names.
TEST(TulvoSchemaStatements, AdditionsReplaceTheUpdateTriggersAndAddIndexes)
{
    const std::vector<std::string> statements = ExpectedStatements();
    std::set<std::string> names;
    for (const std::string& statement : statements) {
        // Cuts a table or index statement before its column list, leaving for example "CREATE
        // INDEX RelationDataTable1Index ON ConfigurableWindowRelationData". A trigger has no " ("
        // in its text, so find gives npos and the whole statement is kept.
        names.insert(statement.substr(0, statement.find(" (")));
    }
    int triggers = 0;
    int indexes = 0;
    for (const auto& addition : TulvoGenerationInfo::GetGenerationinfo().GetAdditions()) {
        const std::string type(addition.type.GetCString());
        const std::string name(addition.name.GetCString());
        const std::string table(addition.table.GetCString());
        const std::string statement(addition.statement.GetCString());
        if (type == "trigger") {
            // The counter rises here, so from now on the current trigger's number is triggers - 1.
            // The name check that follows also requires the additions to list their triggers in
            // the order 0 to 4.
            const std::string n = std::to_string(triggers++);
            ASSERT_EQ(name, "ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_" + n + "_phonetics_update_trigger");
            // A copy of the schema's update trigger with the same number: the first addition is
            // held against statement 36, the fifth against 44.
            std::string replaced = statements[36 + 2 * (triggers - 1)];
            ASSERT_EQ(replaced.rfind("CREATE TRIGGER " + name + " AFTER UPDATE ON ", 0), 0u) << replaced;
            // Turns "AFTER UPDATE ON" into "AFTER UPDATE OF PhoneticTextEntries_0 ON" and leaves
            // the rest as it was. The trigger's body sets the _phonetics column of the same table,
            // so with this limit its own write does not fire it or its four siblings.
            replaced.insert(std::string("CREATE TRIGGER " + name + " AFTER UPDATE").size(),
                            " OF PhoneticTextEntries_" + n);
            EXPECT_EQ(statement, replaced);
            EXPECT_EQ(table, "ConfigurableWindowTableDataPhoneticText");
        } else {
            ++indexes;
            EXPECT_EQ(type, "index");
            EXPECT_EQ(statement.rfind("CREATE INDEX IF NOT EXISTS " + name + " ON " + table + " (", 0), 0u) << statement;
            // The insertion fails when the same index name and table are already in the set. New
            // entries stay in it, so the additions are checked against each other as well as
            // against the schema.
            EXPECT_TRUE(names.insert("CREATE INDEX " + name + " ON " + table).second) << name;
        }
    }
    EXPECT_EQ(triggers, 5);
    EXPECT_EQ(indexes, 47);
}

TEST(TulvoSchemaStatements, EachCallGivesItsOwnArray)
{
    const TulvoGenerationInfo& info = TulvoGenerationInfo::GetGenerationinfo();
    // The info object is one shared instance, which is why the arrays it hands out must not share
    // their contents.
    EXPECT_EQ(&info, &TulvoGenerationInfo::GetGenerationinfo());
    MyArray<MyString> first = info.GetData();
    const MyArray<MyString> second = info.GetData();
    EXPECT_TRUE(first == second);
    // Changes one element and removes another in the first array. If the arrays shared storage,
    // either edit would show in the second array or in the one fetched last.
    first.GetElement(0) = MyString("changed");
    first.RemoveElement(1);
    EXPECT_EQ(Texts(second), Texts(info.GetData()));
}

// --- The real database ----------------------------------------------------------------

std::set<std::string> Names(SQLiteDataBase& db, const char* type)
{
    std::set<std::string> names;
    for (const auto& row :
         SQLiteTest::Rows(db, (std::string("SELECT name FROM sqlite_master WHERE type = '") + type + "'").c_str())) {
        names.insert(row[0]);
    }
    return names;
}

void ExpectTheWholeSchema(SQLiteDataBase& db)
{
    EXPECT_EQ(SQLiteTest::Value(db, "PRAGMA integrity_check"), "ok");
    // SQLite creates sqlite_sequence by itself as soon as a table uses AUTOINCREMENT, which every
    // key here does. The sets are compared as a whole, so an unexpected table fails just as a
    // missing one does.
    std::set<std::string> tables{"TulvoSyncInfo", "DbVersion", "sqlite_sequence"};
    for (const SyncedTable& table : SyncedTables()) {
        tables.insert(table.name);
    }
    EXPECT_EQ(Names(db, "table"), tables);

    // The schema's triggers and indexes, the additions in place of the triggers they replace.
    std::map<std::string, std::string> expected;
    for (const std::string& statement : ExpectedStatements()) {
        for (const std::string kind : {"CREATE TRIGGER ", "CREATE INDEX "}) {
            if (statement.rfind(kind, 0) == 0) {
                // The name is what stands between the prefix and the next space. For "CREATE INDEX
                // DataTextVal0_index ON ..." the prefix is 13 long and the next space is at 31,
                // which gives the 18 characters of the name.
                expected[statement.substr(kind.size(), statement.find(' ', kind.size()) - kind.size())] = statement;
            }
        }
    }
    for (const auto& addition : TulvoGenerationInfo::GetGenerationinfo().GetAdditions()) {
        std::string statement(addition.statement.GetCString());
        const std::string ifNotExists = "IF NOT EXISTS ";
        if (const size_t at = statement.find(ifNotExists); at != std::string::npos) {
            statement.erase(at, ifNotExists.size());  // SQLite keeps the text without it
        }
        // Has to run after the loop over the schema. An added trigger has the name of the one it
        // replaces and overwrites its entry, while an added index has a new name and makes a new
        // entry.
        expected[addition.name.GetCString()] = statement;
    }
    std::map<std::string, std::string> stored;
    for (const auto& row : SQLiteTest::Rows(db, "SELECT name, sql FROM sqlite_master WHERE type IN ('trigger', 'index')")) {
        stored[row[0]] = row[1];
    }
    // Comparing the maps catches a missing object, an extra one and a changed text. An INTEGER
    // PRIMARY KEY needs no automatic index, so SQLite adds none of its own to the list.
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(Names(db, "trigger").size(), 10u);
    // The schema has 72 indexes: two for each of the 22 synchronised tables, 8 look-up indexes,
    // and 10 each for the texts and the phonetic texts. The triggers stay at 10 because the
    // additions replace five of them.
    EXPECT_EQ(Names(db, "index").size(), 72u + 47u);
}

using TulvoDatabase = SQLiteTest;

TEST_F(TulvoDatabase, CreatedByTheEngineHoldsTheWholeSchemaAndNoRow)
{
    SQLiteDataBase& db =
        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    EXPECT_TRUE(std::filesystem::exists(DbFile("Tulvo")));
    ExpectTheWholeSchema(db);
    // Neither count can be negative, so a sum of 0 means both tables are empty. The engine creates
    // the structure alone; the first rows come with the packaged script.
    EXPECT_EQ(Value(db, "SELECT (SELECT count(*) FROM DbVersion) + (SELECT count(*) FROM TulvoSyncInfo)"), "0");
}

TEST_F(TulvoDatabase, PhoneticColumnsFollowTheirTexts)
{
    SQLiteDataBase& db =
        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    const char* phonetics =
        "SELECT PhoneticTextEntries_0_phonetics, PhoneticTextEntries_1_phonetics, PhoneticTextEntries_2_phonetics, "
        "PhoneticTextEntries_3_phonetics, PhoneticTextEntries_4_phonetics FROM ConfigurableWindowTableDataPhoneticText";
    db.Execute(
        "INSERT INTO ConfigurableWindowTableDataPhoneticText (PhoneticTextEntries_0, PhoneticTextEntries_1, "
        "PhoneticTextEntries_2, PhoneticTextEntries_3, PhoneticTextEntries_4) "
        "VALUES ('SMITH', 'SCHMIDT', 'XAVIER', '', NULL)");
    // A key is two codes with a space between them. An empty text therefore still gives a single
    // space, while a NULL text gives NULL, which Rows shows as "(null)".
    EXPECT_EQ(Rows(db, phonetics),
              (std::vector<std::vector<std::string>>{{"SM0 XMT", "XMT SMT", "SF SFR", " ", "(null)"}}));

    // An update recomputes the key of each text it writes.
    db.Execute("UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_4 = 'MICHAEL'");
    EXPECT_EQ(Rows(db, phonetics),
              (std::vector<std::vector<std::string>>{{"SM0 XMT", "XMT SMT", "SF SFR", " ", "MKL MXL"}}));
    db.Execute("UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_0 = 'PAIN BLANC', "
               "PhoneticTextEntries_2 = NULL");
    // One statement writes two texts, so two update triggers run. The text set to NULL loses its
    // old key, and the three columns left out of the statement keep theirs.
    EXPECT_EQ(Rows(db, phonetics),
              (std::vector<std::vector<std::string>>{{"PNPL PNPL", "XMT SMT", "(null)", " ", "MKL MXL"}}));
}

TEST_F(TulvoDatabase, PackagedScriptCreatesTheSameSchemaWithItsRows)
{
    const std::string script = ReadFileBytes(KYL_TULVO_SCHEMA_SCRIPT);
    ASSERT_FALSE(script.empty()) << KYL_TULVO_SCHEMA_SCRIPT;
    std::unique_ptr<SQLiteDataBase> db(OpenFile(DbFile("Tulvo")));
    db->BeginTransaction();
    // The script is passed as an argument and not as the format string, so a percent sign inside
    // it is not read as a conversion.
    db->Execute(MyString("%s", script.c_str()));
    db->CommitTransaction();
    ExpectTheWholeSchema(*db);

    // Object for object, the same texts as a database created by the engine.
    SQLiteDataBase& engine =
        SQLiteDataBase::GetInstance("Reference", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    // Ordering by rowid compares the order of the objects too. The sql column also covers the
    // CREATE TABLE texts, of which ExpectTheWholeSchema checks the names alone.
    const char* objects = "SELECT type, name, sql FROM sqlite_master WHERE name <> 'sqlite_sequence' ORDER BY rowid";
    EXPECT_EQ(Rows(*db, objects), Rows(engine, objects));

    // typeof tells a real NULL from a text that happens to read "(null)". The quote call in the
    // next query serves the same end: it gives '' for an empty string and NULL for a missing one.
    EXPECT_EQ(Rows(*db, "SELECT entry_id, Version, typeof(OnlineUserId), typeof(OS) FROM DbVersion"),
              (std::vector<std::vector<std::string>>{{"1", "3", "null", "null"}}));
    EXPECT_EQ(Rows(*db, "SELECT entry_id, quote(ApplicationName), BackupVersion, ClientUniqueId, "
                        "ConfigurableWindowTableTypeLastSyncModifiedTimestamp, "
                        "ConfigurableWindowTableLinkEntryLastSyncModifiedTimestamp FROM TulvoSyncInfo"),
              (std::vector<std::vector<std::string>>{{"1", "''", "0", "0", "-1", "-1"}}));
    std::string sum = "SELECT ";
    for (const SyncedTable& table : SyncedTables()) {
        // "SELECT " is 7 characters long, so a greater length means a column is already there and
        // a plus sign is needed.
        sum += (sum.size() > 7 ? " + " : "") + table.name + "LastSyncModifiedTimestamp";
    }
    // Adds up the 22 timestamp columns, each expected at -1. A NULL in one of them would make the
    // whole sum NULL, so a column the script left unset is caught too.
    EXPECT_EQ(Value(*db, (sum + " FROM TulvoSyncInfo").c_str()), "-22");
}

}  // namespace

namespace {

// A database made by the packaged script, as a new application's first start makes it.
class ReadyMadeConfiguration : public SQLiteTest {
protected:
    // Runs the script anew for each test. The assertion ends the set-up early when the script
    // cannot be read; googletest then skips the test body, so no test uses the null pointer.
    void SetUp() override
    {
        SQLiteTest::SetUp();
        const std::string script = ReadFileBytes(KYL_TULVO_SCHEMA_SCRIPT);
        ASSERT_FALSE(script.empty()) << KYL_TULVO_SCHEMA_SCRIPT;
        db.reset(OpenFile(DbFile("Tulvo")));
        db->BeginTransaction();
        db->Execute(MyString("%s", script.c_str()));
        db->CommitTransaction();
    }
    void TearDown() override
    {
        // Destroys the database before the base class tears down, the reverse of the set-up order.
        // After a set-up that stopped early the pointer is null and this does nothing.
        db.reset();
        SQLiteTest::TearDown();
    }
    std::unique_ptr<SQLiteDataBase> db;
};

TEST_F(ReadyMadeConfiguration, BuiltInTablesRelationAndMainWindow)
{
    using Rows_t = std::vector<std::vector<std::string>>;
    // A query and the rows it must return, with numbers in text form as Rows delivers them. The
    // order of the rows counts, so queries that expect several sort by entry_id.
    struct Case {
        std::string query;
        Rows_t rows;
    };
    const std::vector<Case> cases = {
        {"SELECT TableId, Name, DisplayOrder, quote(XmlDisplayData), NbWritableTextTables + NbWritablePhoneticTextTables + "
         "NbWritableTableTables + NbWritableBufferTables, NbReadOnlyTextTables, NbWReadOnlyPhoneticTextTables + "
         "NbReadOnlyTableTables + NbReadOnlyBufferTables FROM ConfigurableWindowTableType ORDER BY entry_id",
         {{"-1001", "Groupes", "1000", "''", "0", "1", "0"},
          {"-1002", "Utilisateurs", "1000", "''", "0", "1", "0"},
          {"-1024", "Documents", "1000", "''", "0", "1", "0"},
          // The hidden tables of the icon and parameter stores, which a first start needs.
          {"-1003", "IconManager", "1000", "''", "0", "1", "0"},
          {"-1017", "EmbeddedConfiguration", "1000", "''", "0", "1", "0"}}},
        // Each read-only text sub-table has its definition row, no field in use yet.
        {"SELECT TableId, SubTableId, " + Family("TextEntriesUsed_", "", 10) + " FROM ConfigurableWindowTableTypeText "
         "ORDER BY entry_id",
         {{"-1001", "-1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
          {"-1002", "-1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
          {"-1024", "-1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
          {"-1003", "-1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
          {"-1017", "-1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}}},
        {"SELECT RelationId, Table1Id, Table2Id, RelationType, RelationFromName, RelationToName "
         "FROM ConfigurableWindowRelationType",
         {{"-1000", "-1001", "-1002", "1", "", ""}}},
        {"SELECT WindowId, IsForSearch, MainTableId, SelectorType FROM ConfigurableWindowWindowType",
         {{"-1", "0", "2147483647", "0"}}},
        {"SELECT WindowId, length(DisplayData) FROM ConfigurableWindowWindowEntry", {{"-1", "0"}}},
        // The root sizer sits in the view of window -1: its parent is no sizer.
        {"SELECT s.SizerType, s.ParentGUISizerID_BV, s.ParentGUISizerID_CID, s.ParentGUISizerID_CEID, e.WindowId "
         "FROM ConfigurableWindowGUISizer s JOIN ConfigurableWindowWindowEntry e ON "
         "s.WindowEntryID_BV = e.DbSyncFKBackupVersion AND s.WindowEntryID_CID = e.DbSyncFKClientUniqueId AND "
         "s.WindowEntryID_CEID = e.DbSyncFKClientEntryId",
         {{"-5", "-1", "-1", "-1", "-1"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(*db, c.query.c_str()), c.rows) << c.query;

    // Every row of every synchronised table carries the bookkeeping of a row never sent.
    for (const SyncedTable& table : SyncedTables()) {
        // Counts the rows that break the pattern, so a table without rows passes. The last three
        // conditions give each row the address 0, 0, entry_id, and a reference finds its row by
        // these values: the one to row 1 holds 0, 0 and 1.
        const std::string wrong =
            "SELECT count(*) FROM " + table.name +
            " WHERE NOT (DbSyncID = -1 AND DbSyncInsertedBackupVersion = -1 AND DbSyncInsertedClientUniqueId = -1 AND "
            "DbSyncInsertedClientEntryId = -1 AND DbSyncDeleted = 0 AND DbSyncRemovedFromServer = 0 AND "
            "DbSyncLastModifiedBackupVersion = -1 AND DbSyncLastModifiedTimeStamp = -1 AND DbSyncShallDelete = 0 AND "
            "DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncFKBackupVersion = 0 AND "
            "DbSyncFKClientUniqueId = 0 AND DbSyncFKClientEntryId = entry_id)";
        EXPECT_EQ(Value(*db, wrong.c_str()), "0") << table.name;
    }
}

TEST_F(ReadyMadeConfiguration, TheRelationLayoutPlacesItsLineAndLabels)
{
    // The column holds Base64 text that decodes to a serialised array of XML documents. The query
    // has no WHERE because the script defines a single relation, which the test above checks.
    const Buffer buffer = Base64::Decode(MyString("%s", Value(*db, "SELECT XmlDisplayData FROM ConfigurableWindowRelationType").c_str()));
    MyArray<MyString> documents;
    documents.Deserialise(buffer);
    // Must stop the test on a mismatch, since the loop below reads four elements whatever the
    // array holds.
    ASSERT_EQ(documents.GetSize(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"RelationShape", "0.000000,0.000000"},
        {"wxSFTextShape", "-42.000000,-18.000000"},
        {"wxSFTextShape", "-2.000000,12.000000"},
        {"wxSFTextShape", "-4.000000,-30.000000"},
    };
    // Position matters: the line's shape comes first and its three labels follow. The coordinates
    // are compared as text with six decimals, so the same value written as "-42,-18" would fail.
    for (uint32_t i = 0; i < 4; ++i) {
        const std::string document(documents.GetElement(i).GetCString());
        EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << document;
        EXPECT_NE(document.find("<object type=\"" + expected[i].first + "\">"), std::string::npos) << document;
        EXPECT_NE(document.find("<property name=\"relative_position\" type=\"realpoint\">" + expected[i].second +
                                "</property>"),
                  std::string::npos)
            << document;
    }
}

}  // namespace
