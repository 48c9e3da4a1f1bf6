// The history database and its five classes: what they have beyond the shared pattern
// (CacheTablePattern.h runs over each of them too), on real history files in a temporary
// data directory.

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/HistoryManagerGenerationInfo.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryDbVersionAccess.h"
#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using TextHistory = HistoryConfigurableWindowTableDataTextAccess;
using PhoneticHistory = HistoryConfigurableWindowTableDataPhoneticTextAccess;
using LinkHistory = HistoryConfigurableWindowTableDataTableAccess;
using BufferHistory = HistoryConfigurableWindowTableDataBufferAccess;
using Versions = HistoryDbVersionAccess;

// The tables that hold one value per change of a field. HistoryDbVersion is left out because it
// has neither the record columns nor an index: the schema test derives one index name from each
// entry (name + "_index_0"), and the query plan test runs its field query on each.
const char* const kBankTables[] = {"HistoryConfigurableWindowTableDataText", "HistoryConfigurableWindowTableDataPhoneticText",
                                   "HistoryConfigurableWindowTableDataTable", "HistoryConfigurableWindowTableDataBuffer"};

// Every test opens its history database through a history class, so that the file is made
// from the history schema; Db() then returns that same connection.
class HistoryTablesTest : public CacheTableTest {
protected:
    // Runs the base set-up, then opens the history file, so that a test body can call Db() or
    // Run() straight away.
    void SetUp() override
    {
        CacheTableTest::SetUp();
        // Called for its effect alone: the first GetTable of a key opens the file, and the table
        // it returns is not needed here.
        TextHistory::GetTable(Key());
    }

    // Points a history row at one field of record 1-7-<record> (table 5, sub-table 0, index).
    template <class Class>
    static void OnField(Class& row, uint32_t index = 3, int32_t record = 42)
    {
        // These six columns are the whole WHERE clause of GetFieldHistory. The constants have to
        // stay equal to those in History() below, or the rows saved here are no longer found.
        // ChangeTimestamp is not set, so rows that only pass through here share the default time.
        row.SetTableDataID_BV(Int64(1));
        row.SetTableDataID_CID(Int64(7));
        row.SetTableDataID_CEID(Int32(record));
        row.SetTableId(TableId::From(5));
        row.SetSubTableId(SubTableId::From(0));
        row.SetSubTableIndex(SubTableIndex::From(index));
    }
    // A text history row of that field at `when`.
    DbId Record(const MyTimestamp& when, uint32_t index = 3, int32_t record = 42)
    {
        // The row exists only in memory until Save(true) inserts it, which is why its id is read
        // after the save.
        TextHistory row(DbId(DbId::NEW_ID), Key(), false);
        OnField(row, index, record);
        row.SetChangeTimestamp(when);
        // Only this part of the user is set. The tests read back 3 for it and the column default,
        // 1, for ChangeUser_BV.
        row.SetChangeUser_CEID(Int32(3));
        row.Save(true);
        return row.GetHistoryConfigurableWindowTableDataTextID();
    }
    template <class Class>
    MyArray<typename Class::GetFieldHistoryResult_t> History(uint32_t index = 3)
    {
        // Asks for record 42 and, by default, index 3, the same defaults as OnField. A row made
        // with index 4 or record 43 therefore stays out of the result.
        return Class::GetFieldHistory(Int64(1), Int64(7), Int32(42), TableId::From(5), SubTableId::From(0),
                                      SubTableIndex::From(index), Key());
    }
};

// A time on a June morning: At(1, 30) is 2024-06-01 09:30:00. MyDate takes day, month, year in
// that order.
MyTimestamp At(int day, int minute)
{
    return MyTimestamp(MyDate(static_cast<uint8_t>(day), 6, 2024), MyHour(9, static_cast<uint8_t>(minute), 0));
}

// Built with the size, so that a zero byte inside the text does not end the comparison early.
std::string Text(const MyString& text) { return std::string(text.GetCString(), text.Size()); }

// ---- The schema ----

TEST_F(HistoryTablesTest, NewDatabaseHoldsTheHistorySchemaAndItsVersionRow)
{
    EXPECT_TRUE(std::filesystem::exists(DbFile(Text(Key())))) << "a local file <key>.db3 in the data directory";
    std::set<std::string> tables, indexes, triggers;
    // Whatever is neither a table nor an index lands among the triggers, so an unexpected view
    // would make the trigger comparison below fail instead of going unnoticed.
    for (const auto& row : SQLiteTest::Rows(Db(), "SELECT type, name FROM sqlite_master")) {
        (row[0] == "table" ? tables : row[0] == "index" ? indexes : triggers).insert(row[1]);
    }
    std::set<std::string> expectedTables(std::begin(kBankTables), std::end(kBankTables));
    expectedTables.insert("HistoryDbVersion");
    // SQLite makes this table itself as soon as a table is declared with AUTOINCREMENT, and lists
    // it in sqlite_master with the others.
    expectedTables.insert("sqlite_sequence");
    EXPECT_EQ(tables, expectedTables);
    std::set<std::string> expectedIndexes;
    for (const char* table : kBankTables) {
        expectedIndexes.insert(std::string(table) + "_index_0");
    }
    EXPECT_EQ(indexes, expectedIndexes);
    // Only the phonetic table has triggers. As whole sets are compared, one object too many fails
    // as surely as one missing.
    EXPECT_EQ(triggers, (std::set<std::string>{
                            "HistoryConfigurableWindowTableDataPhoneticText_NewValue_phonetics_insert_trigger",
                            "HistoryConfigurableWindowTableDataPhoneticText_NewValue_phonetics_update_trigger"}));
    // The stored texts are the statements as given, blanks included.
    EXPECT_EQ(Value("SELECT sql FROM sqlite_master WHERE name = "
                    "'HistoryConfigurableWindowTableDataPhoneticText_NewValue_phonetics_update_trigger'"),
              "CREATE TRIGGER HistoryConfigurableWindowTableDataPhoneticText_NewValue_phonetics_update_trigger AFTER "
              "UPDATE ON HistoryConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE "
              "HistoryConfigurableWindowTableDataPhoneticText SET NewValue_phonetics = "
              "DbSyncGetPhonetics(new.NewValue)  WHERE entry_id = new.entry_id ; END");

    // Double-quoted values read as strings: the affinities make the first two integers.
    EXPECT_EQ(SQLiteTest::Rows(Db(), "SELECT typeof(entry_id), entry_id, typeof(Version), Version, "
                                     "typeof(OnlineUserId), OnlineUserId, typeof(OS), OS FROM HistoryDbVersion"),
              (std::vector<std::vector<std::string>>{{"integer", "1", "integer", "2", "text", "-1", "text", "-1"}}));
    // The twelve statements match what was found above: five tables, four indexes, two triggers
    // and the insertion of the version row. The size is asserted, not expected, because element 11
    // is read next.
    const MyArray<MyString> statements = HistoryManagerGenerationInfo::GetGenerationinfo().GetData();
    ASSERT_EQ(statements.GetSize(), 12u);
    EXPECT_EQ(Text(statements.GetElement(11)),
              "INSERT INTO HistoryDbVersion (entry_id, Version, OnlineUserId, OS) VALUES (\"1\", \"2\", \"-1\", \"-1\")");
}

// Every history class of one key works on the one connection; the schema ran once, when the
// first of them opened the file.
TEST_F(HistoryTablesTest, ClassesOfOneKeyShareOneConnection)
{
    // Gives the text table one row, so that the counts below show whether the file was made anew
    // when the other classes opened their tables.
    const DbId id = Record(At(1, 0));
    SQLiteDataBase* database = TextHistory::GetTable(Key()).database;
    EXPECT_EQ(PhoneticHistory::GetTable(Key()).database, database);
    EXPECT_EQ(LinkHistory::GetTable(Key()).database, database);
    EXPECT_EQ(BufferHistory::GetTable(Key()).database, database);
    EXPECT_EQ(Versions::GetTable(Key()).database, database);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HistoryConfigurableWindowTableDataText"), "1");
    // Still one version row after five classes have asked for their table: the insertion that ends
    // the schema was not run again.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HistoryDbVersion"), "1");
    EXPECT_EQ(TextHistory::GetChangeUser_CEID(id, Key()).GetValue(), 3);
    // One default name for the five classes. The loop collects addresses, which works because the
    // getters return references.
    for (const MyString* key : {&TextHistory::GetDefaultDbPath(), &PhoneticHistory::GetDefaultDbPath(),
                                &LinkHistory::GetDefaultDbPath(), &BufferHistory::GetDefaultDbPath(),
                                &Versions::GetDefaultDbPath()}) {
        EXPECT_EQ(Text(*key), "HistoryManager");
    }
}

// The column descriptions, as the history tables' column lists give them.
TEST_F(HistoryTablesTest, ColumnDescriptions)
{
    // The eleven columns with which the four value tables begin, in table order. HistoryDbVersion
    // shares only entry_id and is listed in full below.
    const std::vector<ColumnFact> head = {
        {"entry_id", 3, "-1"},        {"TableDataID_BV", 8, "1"},  {"TableDataID_CID", 8, "-1"},
        {"TableDataID_CEID", 4, "-1"}, {"TableId", 9, "0"},         {"SubTableId", 11, "0"},
        {"SubTableIndex", 12, "0"},   {"ChangeTimestamp", 7, "2000-01-01 00:00:00:000"},
        {"ChangeUser_BV", 8, "1"},    {"ChangeUser_CID", 8, "-1"}, {"ChangeUser_CEID", 4, "-1"}};
    // Each call extends its own copy of the head, so one table's columns do not leak into the next
    // expectation.
    auto with = [&](std::vector<ColumnFact> tail) {
        std::vector<ColumnFact> columns = head;
        columns.insert(columns.end(), tail.begin(), tail.end());
        return columns;
    };
    ExpectColumns<TextHistory>(Key(), with({{"NewValue", 0, ""}}));
    ExpectColumns<PhoneticHistory>(Key(), with({{"NewValue", 0, ""}, {"NewValue_phonetics", 0, ""}}));
    ExpectColumns<LinkHistory>(Key(), with({{"NewValue_BV", 8, "-1"}, {"NewValue_CID", 8, "-1"}, {"NewValue_CEID", 4, "-1"}}));
    ExpectColumns<BufferHistory>(Key(), with({{"NewValue", 6, "", true}}));
    ExpectColumns<Versions>(Key(), {{"entry_id", 3, "-1"}, {"Version", 4, "0"}, {"OnlineUserId", 0, "-1"}, {"OS", 0, "-1"}});

    LinkHistory link(DbId(DbId::NEW_ID), Key(), false);
    // The row was never saved, so these are the defaults. The _BV columns do not share one: the
    // new value starts at -1, while the record and the user start at 1.
    EXPECT_EQ(link.GetNewValue_BV().GetValue(), -1);
    EXPECT_EQ(link.GetTableDataID_BV().GetValue(), 1);
    EXPECT_EQ(link.GetChangeUser_BV().GetValue(), 1);
}

// ---- The phonetic key ----

TEST_F(HistoryTablesTest, PhoneticKeyFollowsTheNewText)
{
    // The expected key comes from the same SQL function that the triggers call, so the test does
    // not depend on how a key is computed. The text is pasted between single quotes and must not
    // contain one.
    auto key = [&](const std::string& text) { return Value("SELECT DbSyncGetPhonetics('" + text + "')"); };
    // Reads the column by SQL, not through the row object, to see what the trigger left in the
    // file.
    auto stored = [&](const DbId& id) {
        return Value("SELECT NewValue_phonetics FROM HistoryConfigurableWindowTableDataPhoneticText WHERE entry_id = " +
                     std::to_string(id.GetId()));
    };
    PhoneticHistory empty(DbId(DbId::NEW_ID), Key(), false);
    StatementLog::Clear();
    // Save(true) inserts the row although nothing was set on it, so the key of an empty text is
    // checked too.
    empty.Save(true);
    ASSERT_EQ(StatementLog::Writes().size(), 1u);
    EXPECT_NE(StatementLog::Writes()[0].find(", NewValue, NewValue_phonetics) VALUES ("), std::string::npos)
        << "the key is named in every insertion: " << StatementLog::Writes()[0];
    EXPECT_EQ(stored(empty.GetHistoryConfigurableWindowTableDataPhoneticTextID()), key(""));

    PhoneticHistory row(DbId(DbId::NEW_ID), Key(), false);
    row.SetNewValue(MyString("Dupont"));
    row.Save(true);
    const DbId id = row.GetHistoryConfigurableWindowTableDataPhoneticTextID();
    EXPECT_EQ(stored(id), key("Dupont"));
    // Without this, the checks after the change to "Martin" would prove nothing: with equal keys,
    // a stale one would pass as well.
    EXPECT_NE(key("Dupont"), key("Martin"));

    row.SetNewValue(MyString("Martin"));
    StatementLog::Clear();
    row.Save(true);
    ASSERT_EQ(StatementLog::Writes().size(), 1u);
    // The update names only what the object changed and leaves the key to the trigger. The check
    // after it shows that the key has followed the new text all the same.
    EXPECT_EQ(StatementLog::Writes()[0].find("NewValue_phonetics"), std::string::npos) << StatementLog::Writes()[0];
    EXPECT_EQ(stored(id), key("Martin"));
    // Any change of the row recomputes it from the row's text.
    Run("UPDATE HistoryConfigurableWindowTableDataPhoneticText SET NewValue_phonetics = 'x', TableId = 9 WHERE "
        "entry_id = " + std::to_string(id.GetId()));
    // The update set the key to 'x' and touched TableId, not NewValue. The trigger is declared for
    // any UPDATE of the table, so it put the key of "Martin" back. Its own UPDATE does not fire it
    // again, as SQLite has recursive triggers off by default.
    EXPECT_EQ(stored(id), key("Martin"));
    // Counted from 0 in the order given in ColumnDescriptions, 12 is NewValue_phonetics: 0 to 10
    // are the shared columns and 11 is NewValue.
    EXPECT_TRUE(row.IsUpToDate(12));
}

// ---- The field history ----

// Oldest first, equal times in insertion order; only the asked field of the asked record; the
// changes of live row objects are written first, unsaved new rows are not.
TEST_F(HistoryTablesTest, FieldHistoryIsFlushedAndOrdered)
{
    // Saved first but dated last, so an order by entry_id alone would put it in front. The next
    // two share 09:30 on the day before, so only entry_id can decide between them.
    const DbId late = Record(At(2, 0));
    const DbId early = Record(At(1, 30));
    const DbId tie = Record(At(1, 30));
    Record(At(1, 0), 4);      // another field
    Record(At(1, 0), 3, 43);  // another record

    // Both objects have to be alive when the history is read: the first holds a change that is not
    // yet written, the second a row that was never inserted.
    TextHistory changed(tie, Key(), false);
    changed.SetNewValue(MyString("pending"));
    TextHistory unsaved(DbId(DbId::NEW_ID), Key(), false);

    // Cleared after the preparations, so that only the writes caused by the query itself are
    // counted.
    StatementLog::Clear();
    const auto history = History<TextHistory>();
    EXPECT_EQ(Ids(history), (std::vector<int32_t>{early.GetId(), tie.GetId(), late.GetId()}));
    // Element 1 is the tie row. Its pending text shows that the write came before the SELECT and
    // not merely in the same call.
    EXPECT_EQ(Text(history.GetElement(1).NewValue), "pending");
    EXPECT_TRUE(history.GetElement(0).ChangeTimestamp == At(1, 30));
    EXPECT_EQ(history.GetElement(0).ChangeUser_CEID.GetValue(), 3);
    EXPECT_EQ(history.GetElement(0).ChangeUser_BV.GetValue(), 1);
    EXPECT_EQ(StatementLog::Writes().size(), 1u) << "the pending change, before the query";
    EXPECT_TRUE(StatementLog::Ran("SELECT entry_id, ChangeTimestamp, ChangeUser_BV, ChangeUser_CID, ChangeUser_CEID, "
                                  "NewValue FROM HistoryConfigurableWindowTableDataText WHERE TableDataID_BV == ? AND "
                                  "TableDataID_CID == ? AND TableDataID_CEID == ? AND TableId == ? AND SubTableId == ? "
                                  "AND SubTableIndex == ? ORDER BY ChangeTimestamp, entry_id"));
    // The write made on behalf of the query also settled the object's change, so a later save has
    // nothing left to write.
    EXPECT_TRUE(changed.IsUpToDate());
    // A field without changes gives an empty array, not an error.
    EXPECT_EQ(History<TextHistory>(9).GetSize(), 0u);
}

// The query finds a field's rows through the index on the record's identity, in every table.
TEST_F(HistoryTablesTest, FieldHistoryUsesTheRecordIndex)
{
    for (const char* table : kBankTables) {
        // Keeps the WHERE and ORDER BY of the real field query, since these decide which index is
        // used. EXPLAIN QUERY PLAN runs without values bound to the question marks.
        const std::string sql = "EXPLAIN QUERY PLAN SELECT entry_id FROM " + std::string(table) +
                                " WHERE TableDataID_BV == ? AND TableDataID_CID == ? AND TableDataID_CEID == ? AND "
                                "TableId == ? AND SubTableId == ? AND SubTableIndex == ? ORDER BY ChangeTimestamp, entry_id";
        std::string plan;
        for (const auto& step : SQLiteTest::Rows(Db(), sql.c_str())) {
            // The last column of a plan row is its readable text; those before it are numbers.
            plan += step.back() + "\n";
        }
        // The " (" at the end closes the index name, so an index such as "_index_01" would not
        // match by its beginning.
        EXPECT_NE(plan.find("SEARCH " + std::string(table) + " USING INDEX " + table + "_index_0 ("), std::string::npos)
            << plan;
        // No step may read a whole table or index. A separate sorting step is allowed, as its text
        // does not contain SCAN.
        EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
    }
}

// Values come back as they went in, through the field history, the static getters and a row
// object that loads the row.
TEST_F(HistoryTablesTest, NewValuesRoundTrip)
{
    // Values that a statement put together from plain text could garble: an empty one, both kinds
    // of quote with a backslash and a percent sign, and bytes above 0x7F followed by what would
    // end a statement and open a comment.
    const MyString texts[] = {MyString(""), MyString("%s", "it's \"quoted\" \\ 100%"), MyString("caf\xE9 \x80\xFF;--")};
    for (const MyString& text : texts) {
        TextHistory row(DbId(DbId::NEW_ID), Key(), false);
        OnField(row);
        row.SetNewValue(text);
        row.Save(true);
        const DbId id = row.GetHistoryConfigurableWindowTableDataTextID();
        const auto history = History<TextHistory>();
        // The rows of earlier rounds are still there. All have the default time, so entry_id
        // orders them and the last element is the row just saved.
        EXPECT_EQ(Text(history.GetElement(history.GetSize() - 1).NewValue), Text(text));
        EXPECT_EQ(Text(TextHistory::GetNewValue(id, Key())), Text(text));
    }

    // 256 bytes, 0x00 to 0xFF. The zero comes first, so code that took the value for a C string
    // would find it empty.
    Buffer everyByte;
    for (int b = 0; b < 256; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        everyByte.PushPod(1, &byte);
    }
    const Buffer buffers[] = {Buffer(), Bytes({0x00, 0x7F, 0xA5}), everyByte};
    for (const Buffer& bytes : buffers) {
        DbId id;
        {
            // The object ends with this block, before the value is read back. A live one could
            // answer with the value it holds, as the version row test shows, and the stored BLOB
            // would not be put to the test.
            BufferHistory row(DbId(DbId::NEW_ID), Key(), false);
            OnField(row);
            row.SetNewValue(bytes);
            row.Save(true);
            id = row.GetHistoryConfigurableWindowTableDataBufferID();
        }
        const std::string where = " FROM HistoryConfigurableWindowTableDataBuffer WHERE entry_id = " + std::to_string(id.GetId());
        // Expects "blob 0", "blob 3" and "blob 256" in turn. With a NULL value, length() and so
        // the whole concatenation would be NULL.
        EXPECT_EQ(Value("SELECT typeof(NewValue) || ' ' || length(NewValue)" + where),
                  "blob " + std::to_string(bytes.GetSize()))
            << "an empty buffer is a zero-length BLOB, not NULL";
        const auto history = History<BufferHistory>();
        EXPECT_TRUE(history.GetElement(history.GetSize() - 1).NewValue == bytes);
        EXPECT_TRUE(BufferHistory::GetNewValue(id, Key()) == bytes);
        BufferHistory loaded(id, Key(), false);
        EXPECT_TRUE(loaded.GetNewValue() == bytes);
    }
    // Of the lengths 0, 3 and 256, only the middle buffer matches. QUOTE writes a BLOB as
    // hexadecimal digits, which shows the bytes and their order.
    EXPECT_EQ(Value("SELECT QUOTE(NewValue) FROM HistoryConfigurableWindowTableDataBuffer WHERE length(NewValue) = 3"),
              "X'007FA5'");

    // The ends of the ranges. -big is one above the lowest int64_t, so the negation cannot
    // overflow. Three different values also reveal columns that were exchanged.
    const int64_t big = std::numeric_limits<int64_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    LinkHistory link(DbId(DbId::NEW_ID), Key(), false);
    OnField(link);
    link.SetNewValue_BV(Int64(big));
    link.SetNewValue_CID(Int64(-big));
    link.SetNewValue_CEID(Int32(small));
    link.Save(true);
    const auto links = History<LinkHistory>();
    // One row, although the text and buffer rows above were saved for the same field: each class
    // reads its own table.
    ASSERT_EQ(links.GetSize(), 1u);
    EXPECT_EQ(links.GetElement(0).NewValue_BV.GetValue(), big);
    EXPECT_EQ(links.GetElement(0).NewValue_CID.GetValue(), -big);
    EXPECT_EQ(links.GetElement(0).NewValue_CEID.GetValue(), small);
}

// A buffer row whose value is NULL cannot be read: the error passes out of the query, whose
// partial result is dropped, and neither the Table nor the connection stays locked.
TEST_F(HistoryTablesTest, NullBufferRaisesAndLeavesNothingLocked)
{
    // Written by plain SQL, because a row object stores even an empty buffer as a zero-length
    // BLOB. It is the first row of its table, so the constructor below finds it as id 1.
    Run("INSERT INTO HistoryConfigurableWindowTableDataBuffer (TableDataID_BV, TableDataID_CID, TableDataID_CEID, "
        "TableId, SubTableId, SubTableIndex, ChangeTimestamp, NewValue) VALUES (1, 7, 42, 5, 0, 3, "
        "'2024-06-01 09:00:00', NULL)");
    // The 4 in the message is the length of the word NULL, the text that the buffer was given.
    ExpectRaises<Buffer::StringConversionError>([&] { History<BufferHistory>(); }, "Buffer::operator=",
                                                "Buffer::operator= : string has invalid size : 4 (NULL)");
    // No destructor runs for an object whose constructor throws, so the constructor has to give
    // back on its own what it had taken. ReferencesAreClean checks that next.
    ExpectRaises<Buffer::StringConversionError>([&] { BufferHistory row(DbId(1), Key(), false); }, "Buffer::operator=",
                                                "Buffer::operator= : string has invalid size : 4 (NULL)");
    EXPECT_TRUE(BufferHistory::ReferencesAreClean(Key()));
    // The lambda takes its own copy of the key and so needs nothing from this function's frame.
    const MyString key = Key();
    // A lock left behind by the two errors would show here as a failed expectation once the ten
    // seconds are over.
    EXPECT_TRUE(FinishesWithin(std::chrono::seconds(10), [key] {
        // Index 4, not 3: that field has no rows, so the query passes through the same code
        // without meeting the NULL again. The insertion after it tries the connection for writing.
        BufferHistory::GetFieldHistory(Int64(1), Int64(7), Int32(42), TableId::From(5), SubTableId::From(0),
                                       SubTableIndex::From(4), key);
        BufferHistory row(DbId(DbId::NEW_ID), key, false);
        row.Save(true);
    }));
}

// Change times are stored as "YYYY-MM-DD HH:MM:SS"; the default text and stored texts with
// milliseconds read as the same second.
TEST_F(HistoryTablesTest, ChangeTimestampForm)
{
    TextHistory row(DbId(DbId::NEW_ID), Key(), false);
    EXPECT_TRUE(row.GetChangeTimestamp() == MyTimestamp());
    // Written without the ":000" that the column's default text has.
    row.Save(true);
    const DbId first = row.GetHistoryConfigurableWindowTableDataTextID();
    EXPECT_EQ(Value("SELECT ChangeTimestamp FROM HistoryConfigurableWindowTableDataText WHERE entry_id = " +
                    std::to_string(first.GetId())),
              "2000-01-01 00:00:00");

    Run("INSERT INTO HistoryConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, "
        "SubTableId, SubTableIndex, ChangeTimestamp, NewValue) VALUES (1, 7, 42, 5, 0, 3, '2013-05-06 07:08:09:123', 'old')");
    // Day before month: this is 2013-05-06 07:08:09, and the 123 milliseconds of the stored text
    // are dropped.
    const MyTimestamp expected(MyDate(6, 5, 2013), MyHour(7, 8, 9));
    const auto history = History<TextHistory>();
    // The row saved first is not in the result. It never went through OnField, so its
    // TableDataID_CID is the default -1 and not 7.
    ASSERT_EQ(history.GetSize(), 1u);
    EXPECT_TRUE(history.GetElement(0).ChangeTimestamp == expected);
    TextHistory loaded(history.GetElement(0).Id, Key(), false);
    EXPECT_TRUE(loaded.GetChangeTimestamp() == expected);
    EXPECT_TRUE(TextHistory::GetChangeTimestamp(history.GetElement(0).Id, Key()) == expected);
}

// ---- The version table ----

TEST_F(HistoryTablesTest, VersionRowIsReadChangedAndSaved)
{
    // The one row comes from the last statement of the schema; the test itself has saved nothing
    // yet.
    const auto all = Versions::GetAll(Key());
    ASSERT_EQ(all.GetSize(), 1u);
    EXPECT_EQ(all.GetElement(0).Id.GetId(), 1);
    EXPECT_EQ(all.GetElement(0).Version.GetValue(), 2);
    EXPECT_EQ(Text(all.GetElement(0).OnlineUserId), "-1");
    EXPECT_EQ(Text(all.GetElement(0).OS), "-1");

    Recorder<Versions::CallbackData_t> records;
    Versions::RegisterClassCallback(&Recorder<Versions::CallbackData_t>::Receive, &records, Key());
    // Two objects on one row share the held value: what is set through the first is read through
    // the second before anything is saved.
    Versions row(all.GetElement(0).Id, Key(), false);
    Versions other(all.GetElement(0).Id, Key(), false);
    row.SetOS(MyString("1"));
    EXPECT_EQ(Text(other.GetOS()), "1");
    EXPECT_EQ(Text(Versions::GetOS(all.GetElement(0).Id, Key())), "1") << "the held value, not yet written";
    // Plain SQL sees the file only and does not cause held changes to be written, so the old value
    // is still there until Save.
    EXPECT_EQ(Value("SELECT OS FROM HistoryDbVersion"), "-1");
    // A single notice so far, that of SetOS: opening the two objects and reading through them sent
    // none.
    ASSERT_EQ(records.Kinds(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(records.records[0].Id.GetId(), 1);
    row.Save(false);
    EXPECT_EQ(Value("SELECT OS FROM HistoryDbVersion"), "1");

    Versions fresh(DbId(DbId::NEW_ID), Key(), false);
    EXPECT_EQ(fresh.GetVersion().GetValue(), 0);
    EXPECT_EQ(Text(fresh.GetOnlineUserId()), "-1");
    // Save(false) does not insert a new row on which nothing was set, so the table keeps its one
    // row. Save(true) would insert it, as the phonetic key test does with its empty row.
    fresh.Save(false);
    EXPECT_EQ(Versions::GetAll(Key()).GetSize(), 1u);
}

}  // namespace
