// What the table-type, buffer-field and phonetic-text-field remote classes have of their own:
// their exact statements, their queries, and values that must travel unchanged.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "tests/ConfigurableWindow/Database/RemoteTableTestSupport.h"

namespace {

using TableType = PgConfigurableWindowTableTypeAccess;
using DataBuffer = PgConfigurableWindowTableDataBufferAccess;
using PhoneticText = PgConfigurableWindowTableDataPhoneticTextAccess;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::TableId;

// Drives the table-type, buffer and phonetic-text classes against a live PostgreSQL database and
// checks what they do from several sides: the SQL recorded on its way out, the objects' own
// getters and exceptions, the trace lines, and cells read through the separate Admin() connection.
// Rows come either from InsertRow12 or from the Save of a new object. Recorded statements pile up,
// so ClearStatements has to come right before the step whose statements are compared. Objects
// often live in an inner scope, so that a later read cannot be answered by a live one. Tests that
// alter the schema undo it themselves, because the suite shares one database.
const MyString kDefault;

// Adds to the base fixture a row that exists without any remote object having made it, so that
// opening, updating and removing can be tested apart from inserting.
class RemoteTablesTest : public RemoteTableTest {
protected:
    // A row with entry_id 12 (and the identity (1, 2, 3)) put in by the test's own connection.
    void InsertRow12(const std::string& table)
    {
        // Columns that are not named take the table's defaults, which later lookups rely on.
        // PostgreSQL folds unquoted names to lower case, so the mixed-case columns need their
        // quotes while entry_id does not.
        Admin().Run("INSERT INTO \"" + table + "\" (entry_id, \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
                    "\"DbSyncFKClientEntryId\") VALUES (12, 1, 2, 3)");
    }
    std::vector<std::string> Without(const std::string& prefix)
    {
        std::vector<std::string> kept;
        for (const auto& s : Statements())
            if (s.rfind(prefix, 0) != 0)
                kept.push_back(s);
        return kept;
    }
};

// The examples of the statements, exactly as sent.
TEST_F(RemoteTablesTest, TableTypeStatements)
{
    InsertRow12("ConfigurableWindowTableType");
    ClearStatements();
    {
        TableType row(DbId(12), kDefault);
        // Opening an object by id takes two reads: the first fetches the id with its
        // synchronisation identity, the second loads the columns. Whole strings are compared, so
        // the blank after the first 12 and the one before the first comma of the second SELECT
        // belong to the expected text.
        const std::vector<std::string> opened{
            "SELECT \"entry_id\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\" "
            "FROM \"ConfigurableWindowTableType\" WHERE \"entry_id\" = 12 ",
            "SELECT \"entry_id\" , \"TableId\", \"Name\", \"DisplayOrder\", \"XmlDisplayData\", \"NbWritableTextTables\", "
            "\"NbWritablePhoneticTextTables\", \"NbWritableTableTables\", \"NbWritableBufferTables\", "
            "\"NbReadOnlyTextTables\", \"NbWReadOnlyPhoneticTextTables\", \"NbReadOnlyTableTables\", "
            "\"NbReadOnlyBufferTables\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
            "\"DbSyncFKClientEntryId\" FROM \"ConfigurableWindowTableType\" WHERE \"entry_id\" = 12"};
        EXPECT_EQ(Statements(), opened);
        // The 1 is the backup version InsertRow12 wrote, so the identity did reach the object's
        // id.
        EXPECT_EQ(row.GetConfigurableWindowTableTypeID().GetBackupVersion(), 1);
        ClearStatements();
        // Only the changed column may appear in the UPDATE; writing the others back could
        // overwrite what someone else stored in them meanwhile.
        row.SetDisplayOrder(Int32(5));
        row.Save(false);
        EXPECT_EQ(Statements(), std::vector<std::string>{
                                    "UPDATE \"ConfigurableWindowTableType\" SET \"DisplayOrder\" = 5 WHERE entry_id = 12"});
        ClearStatements();
        // Two setters before one Save give one UPDATE. Its columns follow the table's order and
        // not the order of the calls: Name is set first, yet TableId is written first. The quote
        // in the text is doubled for SQL.
        row.SetName(MyString("%s", "l'arbre"));
        row.SetTableId(TableId::From(7));
        row.Save(false);
        EXPECT_EQ(Statements(), std::vector<std::string>{
                                    "UPDATE \"ConfigurableWindowTableType\" SET \"TableId\" = 7, \"Name\" = 'l''arbre' "
                                    "WHERE entry_id = 12"});
        ClearStatements();
        // Remove sends its DELETE at once; no Save follows it here.
        row.Remove();
        EXPECT_EQ(Statements(),
                  std::vector<std::string>{"DELETE FROM \"ConfigurableWindowTableType\" WHERE \"entry_id\" = 12"});
    }

    // An object on which nothing was set is still inserted by Save, with every column spelled out:
    // zeros, empty texts, and -1 for the three parts of the identity.
    TableType fresh;
    ClearStatements();
    fresh.Save(true);
    const auto sent = Statements();
    // Stops the test before sent[0] is read from an empty vector. Only a lower bound is asked for,
    // so statements after the INSERT do not matter here.
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              "INSERT INTO \"ConfigurableWindowTableType\" (\"TableId\", \"Name\", \"DisplayOrder\", \"XmlDisplayData\", "
              "\"NbWritableTextTables\", \"NbWritablePhoneticTextTables\", \"NbWritableTableTables\", "
              "\"NbWritableBufferTables\", \"NbReadOnlyTextTables\", \"NbWReadOnlyPhoneticTextTables\", "
              "\"NbReadOnlyTableTables\", \"NbReadOnlyBufferTables\", \"DbSyncFKBackupVersion\", "
              "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (0, '', 0, '', 0, 0, 0, 0, 0, 0, 0, 0, "
              "-1, -1, -1) RETURNING \"entry_id\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
              "\"DbSyncFKClientEntryId\"");
}

// The three queries: texts, order, the flush before them and the live objects' values.
TEST_F(RemoteTablesTest, TableTypeQueries)
{
    EXPECT_EQ(TableType::GetAll(kDefault).GetSize(), 0u);
    const char* names[] = {"Patients", "Actes", "Courriers"};
    // Together with the client entry ids below, these numbers keep the expected orders apart from
    // the insertion order: by DisplayOrder the rows come as 1, 2, 0 and by identity as 2, 1, 0.
    const int orders[] = {3, 1, 2};
    std::vector<DbId> ids;
    for (int i = 0; i < 3; ++i) {
        TableType row;
        row.SetTableId(TableId::From(10 + i));
        row.SetName(MyString("%s", names[i]));
        row.SetDisplayOrder(Int32(orders[i]));
        row.SetDbSyncFKBackupVersion(Int64(1));
        row.SetDbSyncFKClientUniqueId(Int64(1));
        // Falls as i grows: 100, 99, 98. The backup version and client id are equal for the three
        // rows, so this part alone decides the order by identity.
        row.SetDbSyncFKClientEntryId(Int32(100 - i));
        row.Save(false);
        // The id is copied while the row is alive; the object is gone at the end of each turn.
        ids.push_back(row.GetConfigurableWindowTableTypeID());
    }
    TableType live(ids[0], kDefault);
    // Left unsaved on purpose. The query below must bring this change out by itself.
    live.SetName(MyString("%s", "Dossiers"));
    ClearStatements();
    const auto all = TableType::GetAll(kDefault);
    const auto sent = Statements();
    // Exactly one flush statement and one SELECT. The assertion also guards the two indexed reads
    // that follow.
    ASSERT_EQ(sent.size(), 2u);
    // rfind with start position 0 can match only at the beginning, so the result is 0 exactly when
    // the statement starts with UPDATE.
    EXPECT_EQ(sent[0].rfind("UPDATE", 0), 0u);  // the flush
    EXPECT_EQ(sent[1], "SELECT \"entry_id\", \"TableId\", \"Name\" FROM \"ConfigurableWindowTableType\" ORDER BY \"DisplayOrder\"");
    ASSERT_EQ(all.GetSize(), 3u);
    EXPECT_STREQ(all.GetElement(0).Name.GetCString(), "Actes");
    // Row 0 has DisplayOrder 3 and so comes last, and it already shows the name that was only set
    // on the live object.
    EXPECT_STREQ(all.GetElement(2).Name.GetCString(), "Dossiers");
    // The statement selects entry_id without the identity columns, so the id in a record has no
    // synchronisation identity to offer.
    EXPECT_FALSE(all.GetElement(0).Id.HasDbSyncFK());

    ClearStatements();
    const auto init = TableType::GetAllInit(kDefault);
    // Only the last statement is compared, so a flush sent ahead of the SELECT would not disturb
    // the check.
    EXPECT_EQ(Statements().back(), "SELECT \"entry_id\", \"TableId\", \"Name\" FROM \"ConfigurableWindowTableType\" ORDER BY "
                                   "\"DbSyncFKBackupVersion\" , \"DbSyncFKClientUniqueId\" , \"DbSyncFKClientEntryId\"");
    ASSERT_EQ(init.GetSize(), 3u);
    // The third row has the lowest client entry id, 98, and so comes first; its table id is 10 + 2
    // = 12.
    EXPECT_EQ(init.GetElement(0).TableId.Val(), 12);

    ClearStatements();
    // Table id 11 belongs to the second row, "Actes". The statement fetches no TableId, since the
    // caller already knows it.
    const auto byTable = TableType::GetByTableId(TableId::From(11), kDefault);
    EXPECT_EQ(Statements().back(), "SELECT \"entry_id\", \"Name\" FROM \"ConfigurableWindowTableType\" WHERE \"TableId\" = 11  "
                                   "ORDER BY \"DbSyncFKBackupVersion\" , \"DbSyncFKClientUniqueId\" , \"DbSyncFKClientEntryId\"");
    ASSERT_EQ(byTable.GetSize(), 1u);
    EXPECT_STREQ(byTable.GetElement(0).Name.GetCString(), "Actes");
    // No match gives an empty result and no exception.
    EXPECT_EQ(TableType::GetByTableId(TableId::From(99), kDefault).GetSize(), 0u);
}

// A query row whose entry_id is no number raises with the query's name; the mutex is free.
TEST_F(RemoteTablesTest, QueryRefusesABadId)
{
    // Tables and views share one set of names in PostgreSQL, so the real table must step aside
    // before a view can answer the unchanged query text.
    Admin().Run("ALTER TABLE \"ConfigurableWindowTableType\" RENAME TO \"TableTypeSaved\"");
    // Only the id is unreadable; the other columns hold plain values, so the exception can be put
    // down to entry_id. DisplayOrder has to be there because GetAll sorts by it.
    Admin().Run("CREATE VIEW \"ConfigurableWindowTableType\" AS SELECT ''::text AS entry_id, 1 AS \"TableId\", "
                "'x'::text AS \"Name\", 0 AS \"DisplayOrder\"");
    try {
        TableType::GetAll(kDefault);
        ADD_FAILURE() << "no exception";
    } catch (const TableType::InternalError& e) {
        EXPECT_STREQ(e.GetDescription().GetCString(),
                     "PgConfigurableWindowTableTypeAccess::GetAll : Invalid ID retrieved from database");
    }
    const auto lines = TraceLines();
    // The exception carries the precise reason, while the trace line for the same failure has only
    // the general wording.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PgConfigurableWindowTableTypeAccess::GetAll : unknown error"),
              lines.end());
    // The view must go before the table can have its name back, and later tests in the suite need
    // the real table.
    Admin().Run("DROP VIEW \"ConfigurableWindowTableType\"");
    Admin().Run("ALTER TABLE \"TableTypeSaved\" RENAME TO \"ConfigurableWindowTableType\"");
    // Runs the same query again on the same thread after the exception, which works only if the
    // failed call released what it held. The restored table is empty, hence 0.
    EXPECT_EQ(TableType::GetAll(kDefault).GetSize(), 0u);
}

// Buffers: the bytea literal, every byte value and the backslash round trip, an empty buffer.
TEST_F(RemoteTablesTest, BufferValuesTravelWhole)
{
    InsertRow12("ConfigurableWindowTableDataBuffer");
    {
        DataBuffer row(DbId(12), kDefault);
        Buffer bytes;
        // 0x01 shows that a small byte keeps its leading zero, and 0xAB that the hexadecimal
        // letters are written in upper case: the two bytes become 01AB.
        const uint8_t two[] = {0x01, 0xAB};
        bytes.PushPod(sizeof two, two);
        ClearStatements();
        row.SetBufferEntries_0(bytes);
        row.Save(false);
        // The four backslashes in this source are two in the statement. PostgreSQL's E'' string
        // turns those two into one, which leaves \x01AB, the hexadecimal input form of bytea.
        EXPECT_EQ(Statements(), std::vector<std::string>{
                                    "UPDATE \"ConfigurableWindowTableDataBuffer\" SET \"BufferEntries_0\" = E'\\\\x01AB' "
                                    "WHERE entry_id = 12"});
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Holds the values 0 to 255 once each, among them the zero byte, the quote (0x27) and the
    // backslash (0x5C).
    std::vector<uint8_t> all;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<uint8_t>(i));
    // In bytea's escape form a backslash is doubled and also opens octal codes, so 5C 5C 30 comes
    // back wrong if the text is unescaped once too often or once too little.
    const Case cases[] = {{"every byte", all}, {"backslash", {0x5C}}, {"two backslashes", {0x5C, 0x5C, 0x30}}, {"empty", {}}};
    for (const Case& c : cases) {
        Buffer value;
        // An empty vector may have a null data pointer, so nothing is pushed for the empty case.
        if (!c.bytes.empty())
            value.PushPod(static_cast<uint32_t>(c.bytes.size()), c.bytes.data());
        DbId id;
        {
            // The writing object ends with this scope; otherwise the reads below could be answered
            // from its memory and would show nothing about the stored bytes.
            DataBuffer row;
            row.SetBufferEntries_0(value);
            row.Save(true);
            id = row.GetConfigurableWindowTableDataBufferID();
        }
        // For bytea, length counts bytes. The empty buffer must give "0", which also shows that an
        // empty value was stored and not NULL, whose length would be NULL.
        EXPECT_EQ(Admin().Value("SELECT length(\"BufferEntries_0\") FROM \"ConfigurableWindowTableDataBuffer\" "
                                "WHERE entry_id = " + std::to_string(id.GetId())),
                  std::to_string(c.bytes.size())) << c.name;
        // The value is read back in two ways, by the static getter and by a newly opened object.
        // The id is rebuilt from its bare number, so neither depends on the identity.
        const Buffer read = DataBuffer::GetBufferEntries_0(DbId(id.GetId()), kDefault);
        EXPECT_TRUE(read == value) << c.name;
        DataBuffer again(DbId(id.GetId()), kDefault);
        EXPECT_TRUE(again.GetBufferEntries_0() == value) << c.name;
    }
}

// Texts with quotes, backslashes, ";" and accents, and 64-bit values at both ends, change no
// statement and come back as written.
TEST_F(RemoteTablesTest, TextsAndWideNumbersTravelWhole)
{
    // Each text would break a statement that did not escape it; the third would close the VALUES
    // list and drop a table. The accented letters are single bytes, and each hexadecimal escape is
    // followed by a character that is no hexadecimal digit, so it ends where it should.
    const char* texts[] = {"l'arbre", "a\\b\\\\c", "x'); DROP TABLE \"ConfigurableWindowTableType\"; --",
                           "\xE9t\xE9 \xE0 No\xEBl", "''", ""};
    for (const char* text : texts) {
        DbId id;
        {
            PhoneticText row;
            row.SetPhoneticTextEntries_2(MyString("%s", text));
            // The two ends of the 64-bit range would be cut or change sign if they passed through
            // a 32-bit number or a floating-point one on the way.
            row.SetTableDataID_BV(Int64(INT64_MIN));
            row.SetTableDataID_CID(Int64(INT64_MAX));
            row.Save(true);
            id = row.GetConfigurableWindowTableDataPhoneticTextID();
        }
        PhoneticText again(DbId(id.GetId()), kDefault);
        EXPECT_STREQ(again.GetPhoneticTextEntries_2().GetCString(), text);
        EXPECT_EQ(again.GetTableDataID_BV().GetValue(), INT64_MIN);
        EXPECT_EQ(again.GetTableDataID_CID().GetValue(), INT64_MAX);
    }
    // The table named in the DROP text is still there to be counted, and it has gained no row.
    EXPECT_EQ(Admin().Value("SELECT count(*) FROM \"ConfigurableWindowTableType\""), "0");
    // One row for each of the six texts, the empty one included.
    EXPECT_EQ(Admin().Value("SELECT count(*) FROM \"ConfigurableWindowTableDataPhoneticText\""), "6");
}

// The phonetic-text fields: the examples of the statements, no phonetic column anywhere,
// and the lookup by owning record and sub-table.
TEST_F(RemoteTablesTest, PhoneticTextStatementsAndLookup)
{
    InsertRow12("ConfigurableWindowTableDataPhoneticText");
    {
        PhoneticText row(DbId(12), kDefault);
        ClearStatements();
        row.SetPhoneticTextEntries_2(MyString("%s", "l'arbre"));
        row.Save(false);
        // The second UPDATE lists only what changed since the first Save, so PhoneticTextEntries_2
        // is not in it. TableDataID_CEID is set last but written first, again by the table's
        // order.
        row.SetPhoneticTextEntries_0(MyString("%s", "hiver"));
        row.SetTableDataID_CEID(Int32(4));
        row.Save(false);
        EXPECT_EQ(Statements(),
                  (std::vector<std::string>{
                      "UPDATE \"ConfigurableWindowTableDataPhoneticText\" SET \"PhoneticTextEntries_2\" = 'l''arbre' WHERE entry_id = 12",
                      "UPDATE \"ConfigurableWindowTableDataPhoneticText\" SET \"TableDataID_CEID\" = 4, \"PhoneticTextEntries_0\" = 'hiver' WHERE entry_id = 12"}));
        // Not saved, so the lookup must flush it first to find the row. That is why two statements
        // are expected and the SELECT is the second.
        row.SetSubTableId(SubTableId::From(2));
        ClearStatements();
        // The 1 and -1 are set nowhere in this test: they are the table's defaults for the columns
        // InsertRow12 leaves out.
        const auto found = PhoneticText::GetByTableDataID(Int64(1), Int64(-1), Int32(4), SubTableId::From(2), kDefault);
        ASSERT_EQ(Statements().size(), 2u);
        EXPECT_EQ(Statements()[1],
                  "SELECT \"entry_id\" FROM \"ConfigurableWindowTableDataPhoneticText\" WHERE \"TableDataID_BV\" = 1  AND "
                  "\"TableDataID_CID\" = -1  AND \"TableDataID_CEID\" = 4  AND \"SubTableId\" = 2 ");
        ASSERT_EQ(found.GetSize(), 1u);
        EXPECT_EQ(found.GetElement(0).Id.GetId(), 12);
        // The same owning record with another sub-table finds nothing, so SubTableId really
        // narrows the result.
        EXPECT_EQ(PhoneticText::GetByTableDataID(Int64(1), Int64(-1), Int32(4), SubTableId::From(1), kDefault).GetSize(), 0u);
    }
    PhoneticText fresh;
    fresh.SetSubTableId(SubTableId::From(2));
    // An object that was never saved is not found, since the flush before a query does not insert
    // new rows.
    EXPECT_EQ(PhoneticText::GetByTableDataID(Int64(1), Int64(-1), Int32(-1), SubTableId::From(2), kDefault).GetSize(), 0u);
    for (const auto& statement : Statements())
        EXPECT_EQ(statement.find("_phonetics"), std::string::npos) << statement;
}

TEST_F(RemoteTablesTest, BufferLookupByOwningRecord)
{
    for (int i = 0; i < 2; ++i) {
        // The two rows differ only in TableId (0 and 1), which the lookup does not ask about, so
        // both must be found. The rest of the owner's triple stays at a new row's 1 and -1.
        DataBuffer row;
        row.SetTableDataID_CEID(Int32(4));
        row.SetTableId(TableId::From(i));
        row.SetSubTableId(SubTableId::From(2));
        row.Save(false);
    }
    ClearStatements();
    const auto found = DataBuffer::GetByTableDataID(Int64(1), Int64(-1), Int32(4), SubTableId::From(2), kDefault);
    EXPECT_EQ(found.GetSize(), 2u);
    EXPECT_EQ(Statements().back(),
              "SELECT \"entry_id\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE \"TableDataID_BV\" = 1  AND "
              "\"TableDataID_CID\" = -1  AND \"TableDataID_CEID\" = 4  AND \"SubTableId\" = 2 ");
}

// No connection is opened before a statement needs one: callbacks and an empty flush work
// without a reachable database.
TEST_F(RemoteTablesTest, NothingConnectsBeforeAStatement)
{
    // A static member of a local struct can be passed as a plain function pointer, which is what
    // the registration takes.
    struct Ignore {
        static void Callback(void*, void*) {}
    };
    const uint32_t number = TableType::RegisterClassCallback(&Ignore::Callback, nullptr, MyString("%s", "elsewhere"));
    TableType::FlushAll(MyString("%s", "elsewhere"));
    DataBase::Flush();
    TableType::UnregisterClassCallback(number, MyString("%s", "elsewhere"));
    // An object for a new row has nothing to read, so neither building it nor setting its name
    // sends a statement.
    TableType row(DbId(DbId::NEW_ID), MyString("%s", "elsewhere"));
    row.SetName(MyString("%s", "x"));
    EXPECT_TRUE(Statements().empty());
    // The INSERT is the first step that needs the connection, so the failure shows up here and not
    // earlier.
    EXPECT_THROW(row.Save(false), MyException);
}

// The new id is the insert's own: a trigger that adds a second row does not mislead it.
TEST_F(RemoteTablesTest, InsertTakesItsOwnIdDespiteATriggerRow)
{
    // The copy's own INSERT fires the trigger as well; the test on the name 'twin' ends it there,
    // since the added row is called 'copy'.
    Admin().Run("CREATE FUNCTION kyl_twin() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "IF NEW.\"Name\" = 'twin' THEN INSERT INTO \"ConfigurableWindowTableType\" (\"Name\") VALUES ('copy'); END IF; "
                "RETURN NEW; END $$");
    // Because it runs after the insert, the copy takes the next number: if the saved row gets n,
    // the copy gets n + 1. Asking for the newest id would therefore return the wrong row.
    Admin().Run("CREATE TRIGGER kyl_twin AFTER INSERT ON \"ConfigurableWindowTableType\" FOR EACH ROW EXECUTE FUNCTION kyl_twin()");
    DbId id;
    {
        TableType row;
        row.SetName(MyString("%s", "twin"));
        row.Save(false);
        id = row.GetConfigurableWindowTableTypeID();
        EXPECT_STREQ(row.GetName().GetCString(), "twin");
    }
    EXPECT_EQ(Admin().Value("SELECT \"Name\" FROM \"ConfigurableWindowTableType\" WHERE entry_id = " + std::to_string(id.GetId())),
              "twin");
    // Shows that the trigger did add its row; without that the checks above would prove nothing.
    EXPECT_EQ(Admin().Value("SELECT max(entry_id) FROM \"ConfigurableWindowTableType\""), std::to_string(id.GetId() + 1));
    // The trigger depends on the function, so PostgreSQL refuses to drop the function first.
    Admin().Run("DROP TRIGGER kyl_twin ON \"ConfigurableWindowTableType\"");
    Admin().Run("DROP FUNCTION kyl_twin()");
}

// The pattern's exceptions and the trace lines the operations leave on the way out.
TEST_F(RemoteTablesTest, ExceptionTextsAndTraceLines)
{
    // One failing call with the function name and description its exception must carry. When trace
    // is null the log is not looked at.
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* function;
        const char* description;
        const char* trace;  // null: none expected
    };
    InsertRow12("ConfigurableWindowTableType");
    // Stays alive for the whole test, because two of the cases use the object after its row has
    // been removed.
    auto removed = std::make_shared<TableType>(DbId(12), kDefault);
    removed->Remove();
    const Case cases[] = {
        {"save of a removed row", [&] { removed->Save(false); }, "Save",
         "PgConfigurableWindowTableTypeAccess::Save : Entry has been deleted", "PgConfigurableWindowTableTypeAccess::Save : Unknown error"},
        {"removal of a new row", [] { TableType row; row.Remove(); }, "Remove",
         "PgConfigurableWindowTableTypeAccess::Remove : Cannot remove a non-existing entry",
         "PgConfigurableWindowTableTypeAccess::Remove : Unknown error"},
        {"row that does not exist", [] { TableType row(DbId(77), kDefault); }, "GetConfigurableWindowTableTypeFK",
         "invalid DB ID", nullptr},
        {"synchronised identity no row has", [] {
             // The last three numbers are the identity row 12 had. Its row was deleted above, so
             // no row answers to them.
             DbId id(false, 0, 0, 1, 2, 3);
             TableType::GetConfigurableWindowTableTypeID(id, kDefault);
         }, "GetConfigurableWindowTableTypeID",
         "invalid DB ID", nullptr},
        {"static getter of a missing row", [] { TableType::GetName(DbId(77), kDefault); }, "GetName",
         "PgConfigurableWindowTableTypeAccess::GetName : Unable to read ConfigurableWindowTableType data from database",
         "PgConfigurableWindowTableTypeAccess::GetName : Unknown error"},
        {"getter of a removed row", [&] { removed->GetName(); }, "GetName",
         "PgConfigurableWindowTableTypeAccess::GetName : Entry has been deleted", nullptr},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const MyException& e) {
            EXPECT_STREQ(e.GetFunctionName().GetCString(), c.function) << c.what;
            EXPECT_STREQ(e.GetDescription().GetCString(), c.description) << c.what;
        }
        // The log is not emptied between cases, but the expected lines name different methods
        // (Save, Remove, GetName), so a line from an earlier case cannot stand in for a later one.
        const auto lines = TraceLines();
        if (c.trace != nullptr) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.trace), lines.end()) << c.what;
        }
    }
}

// A failed flush leaves its trace (a refused statement's names the refusal), and the rows
// after the failing one stay pending.
TEST_F(RemoteTablesTest, FailedFlushIsTraced)
{
    // The prefix lets the SELECTs that open the row through and stops just the flush.
    RefuseStatementsStartingWith("UPDATE");
    InsertRow12("ConfigurableWindowTableType");
    TableType row(DbId(12), kDefault);
    row.SetName(MyString("%s", "x"));
    // A refusal by the hook is an InvalidOperation, distinct from the Failure raised when the
    // database itself turns a statement down.
    EXPECT_THROW(TableType::FlushAll(kDefault), DataBase::InvalidOperation);
    const auto lines = TraceLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PgConfigurableWindowTableTypeAccess::FlushCallback : Refused by the user"),
              lines.end());
    // The change survives the failed flush, so the second FlushAll below has something to write.
    EXPECT_FALSE(row.IsUpToDate());
    AcceptEveryStatement();
    TableType::FlushAll(kDefault);
    EXPECT_TRUE(row.IsUpToDate());
    EXPECT_EQ(Admin().Value("SELECT \"Name\" FROM \"ConfigurableWindowTableType\" WHERE entry_id = 12"), "x");
}

// A port of the loopback address where nothing listens (taken, then let go).
uint32_t UnusedPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // The address is zeroed, so the port is 0 and bind lets the system choose a free one;
    // getsockname then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint32_t port = 0;
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The socket never listened, and once it is closed a connection to the port finds nobody
    // there.
    if (probe >= 0)
        close(probe);
    // Stays 0 if a step failed, so the caller must check for it.
    return port;
}

// A failure's trace line names its kind, never an unknown error: a write the database refuses,
// the server out of reach.
TEST_F(RemoteTablesTest, FailuresAreTracedByTheirKind)
{
    // Does two things: it fails the test if a line written so far speaks of an unknown error, and
    // it returns whether the wanted line is there. Both spellings are searched because the classes
    // write both.
    const auto traced = [this](const std::string& line) {
        const auto lines = TraceLines();
        for (const std::string& written : lines) {
            EXPECT_EQ(written.find("Unknown error"), std::string::npos) << written;
            EXPECT_EQ(written.find("unknown error"), std::string::npos) << written;
        }
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    InsertRow12("ConfigurableWindowTableType");
    // PostgreSQL checks existing rows when a constraint is added, so this works only because row
    // 12 has another name at this point.
    Admin().Run("ALTER TABLE \"ConfigurableWindowTableType\" ADD CONSTRAINT refuse_name CHECK (\"Name\" <> 'Refuse')");
    {
        TableType row(DbId(12), kDefault);
        row.SetName(MyString("%s", "Refuse"));
        EXPECT_THROW(TableType::FlushAll(kDefault), DataBase::Failure);
        EXPECT_TRUE(traced("PgConfigurableWindowTableTypeAccess::FlushCallback : Refused by the database"));
        // Replaces the refused name and writes it while the object lives, so it leaves the scope
        // with nothing pending.
        row.SetName(MyString("%s", "Accepte"));
        TableType::FlushAll(kDefault);
    }
    Admin().Run("ALTER TABLE \"ConfigurableWindowTableType\" DROP CONSTRAINT refuse_name");

    const uint32_t port = UnusedPort();
    // Port 0 is also StartRegistry's default, for which it does not redirect the connection. Going
    // on with 0 would try the real server, and no failure would come.
    ASSERT_NE(port, 0u);
    StartRegistry(false, port);
    EXPECT_THROW(TableType::BeginTransaction(kDefault), DataBase::Failure);
    EXPECT_TRUE(traced("PgConfigurableWindowTableTypeAccess::BeginTransaction : Server out of reach"));
}

// Kind 0 reaches the inserting object's own callbacks, then the class's; kind 1 never reaches
// the setter's own object.
TEST_F(RemoteTablesTest, InsertNotifiesOwnCallbacksThenTheClass)
{
    // Static because the member functions of a local struct cannot use the test's ordinary local
    // variables. It outlives the test, hence the clear before use.
    static std::vector<std::string> heard;
    heard.clear();
    struct Listener {
        static void Own(void* data, void*) { heard.push_back("own " + std::to_string(static_cast<TableType::CallbackData_t*>(data)->Kind)); }
        static void Class(void* data, void*) { heard.push_back("class " + std::to_string(static_cast<TableType::CallbackData_t*>(data)->Kind)); }
    };
    const uint32_t number = TableType::RegisterClassCallback(&Listener::Class, nullptr, kDefault);
    TableType row;
    row.RegisterInstanceCallback(&Listener::Own, nullptr);
    // Set before the row exists, and it notifies nobody: the expected list begins with the
    // insert's kind 0.
    row.SetName(MyString("%s", "Patients"));
    row.Save(false);
    // The insert gives "own 0" and then "class 0"; this later change gives only "class 1",
    // although the object's own callback is still registered.
    row.SetName(MyString("%s", "Actes"));
    EXPECT_EQ(heard, (std::vector<std::string>{"own 0", "class 0", "class 1"}));
    TableType::UnregisterClassCallback(number, kDefault);
}

// A change of row that fails leaves the object removed and out of the registry; the pending
// changes of the row it left are written first.
TEST_F(RemoteTablesTest, FailedChangeOfRowLeavesTheObjectRemoved)
{
    InsertRow12("ConfigurableWindowTableType");
    TableType row(DbId(12), kDefault);
    // Left pending, to show that the change is written to row 12 before the object turns to the
    // row that does not exist.
    row.SetName(MyString("%s", "before"));
    try {
        row.ChangeConfigurableWindowTableType(DbId(99));
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_STREQ(e.GetDescription().GetCString(), "invalid DB ID");
    }
    EXPECT_EQ(Admin().Value("SELECT \"Name\" FROM \"ConfigurableWindowTableType\" WHERE entry_id = 12"), "before");
    EXPECT_EQ(PgTableAccess::StateOf(row.GetConfigurableWindowTableTypeID()), PgTableAccess::State::Deleted);
    // With no row behind it, the object refuses its getters and does not hand out the last name it
    // held.
    EXPECT_THROW(row.GetName(), TableType::DeletedEntry);
    const auto lines = TraceLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "PgConfigurableWindowTableTypeAccess::ChangeConfigurableWindowTableType : Unknown error"),
              lines.end());
    // Nothing stands for row 12 any more: the static getter reads the database.
    ClearStatements();
    EXPECT_STREQ(TableType::GetName(DbId(12), kDefault).GetCString(), "before");
    EXPECT_EQ(Statements().size(), 1u);
    // And the object can be pointed at a row again.
    row.ChangeConfigurableWindowTableType(DbId(12));
    EXPECT_STREQ(row.GetName().GetCString(), "before");
}

}  // namespace
