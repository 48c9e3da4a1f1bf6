// What the remote classes of the record banks, table contents, record heads and field
// definitions have of their own: their lookups, the value forms of their column types, and
// the new-row values the records and fields start from.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/PgConfigurableWindowTableContentAccessColumns.h"
#include "tests/ConfigurableWindow/Database/PgConfigurableWindowTableDataAccessColumns.h"
#include "tests/ConfigurableWindow/Database/PgConfigurableWindowTableDataTableAccessColumns.h"
#include "tests/ConfigurableWindow/Database/PgConfigurableWindowTableDataTextAccessColumns.h"
#include "tests/ConfigurableWindow/Database/PgConfigurableWindowTableTypeBufferAccessColumns.h"
#include "tests/ConfigurableWindow/Database/PgConfigurableWindowTableTypePhoneticTextAccessColumns.h"
#include "tests/ConfigurableWindow/Database/PgConfigurableWindowTableTypeTableAccessColumns.h"
#include "tests/ConfigurableWindow/Database/PgConfigurableWindowTableTypeTextAccessColumns.h"
#include "tests/ConfigurableWindow/Database/RemoteTableTestSupport.h"

namespace {

using Content = PgConfigurableWindowTableContentAccess;
using RecordHead = PgConfigurableWindowTableDataAccess;
using TableBank = PgConfigurableWindowTableDataTableAccess;
using TextBank = PgConfigurableWindowTableDataTextAccess;
using BufferFields = PgConfigurableWindowTableTypeBufferAccess;
using PhoneticFields = PgConfigurableWindowTableTypePhoneticTextAccess;
using TableFields = PgConfigurableWindowTableTypeTableAccess;
using TextFields = PgConfigurableWindowTableTypeTextAccess;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableValueId;

// The database argument for the lookups, static getters and loading constructors below. Left
// default-constructed, it addresses the default database, where the rows are saved.
const MyString kFieldDefault;

// The text travels as an argument of "%s", never as the format itself, so a sample such as "100 %s
// %d" keeps its percent signs as plain data.
MyString Text(const char* text) { return MyString("%s", text); }

// Takes any lookup result whose elements carry an Id, and keeps the order of the result. Tests of
// a query with ORDER BY compare the list directly; the others sort it first.
std::vector<int32_t> Ids(const auto& found)
{
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < found.GetSize(); ++i)
        ids.push_back(found.GetElement(i).Id.GetId());
    return ids;
}

// The using-declarations make the base's helpers public here, because the free check templates
// below get the fixture by reference and are not members of it.
class RemoteFieldTablesTest : public RemoteTableTest {
public:
    using RemoteTableTest::Admin;
    using RemoteTableTest::ClearStatements;
    using RemoteTableTest::Statements;

protected:
    // Reads one stored value through the admin connection, bypassing the remote class under test,
    // so a write and a read that are wrong in the same way cannot hide each other. The quotes
    // around the names matter: PostgreSQL folds unquoted identifiers to lower case.
    std::string Cell(const std::string& table, const std::string& column, const DbId& id)
    {
        return Admin().Value("SELECT \"" + column + "\" FROM \"" + table + "\" WHERE entry_id = " +
                             std::to_string(id.GetId()));
    }
    // Gives `column` of `table` the type text and puts `value` in every row, for the length
    // of the test (TearDown truncates; the type is put back here).
    struct TextColumn {
        // Held by reference because the destructor needs the admin connection again, so the
        // fixture has to outlive this object.
        RemoteFieldTablesTest& test;
        std::string table, column, sqlType;
        TextColumn(RemoteFieldTablesTest& t, std::string tb, std::string c, std::string type, const std::string& value)
            : test(t), table(std::move(tb)), column(std::move(c)), sqlType(std::move(type))
        {
            // The default goes in the same statement as the type change. A default left behind as
            // text would block the way back, since PostgreSQL does not apply a USING expression to
            // a column's default.
            test.Admin().Run("ALTER TABLE \"" + table + "\" ALTER COLUMN \"" + column + "\" DROP DEFAULT, ALTER COLUMN \"" +
                             column + "\" TYPE text");
            // The value is placed between the quotes as it stands, so callers must pass text
            // without a single quote.
            test.Admin().Run("UPDATE \"" + table + "\" SET \"" + column + "\" = '" + value + "'");
        }
        // Runs at the closing brace of the block that holds the object, so later blocks of the
        // same test see the numeric column again. The earlier values are not brought back: every
        // row is left with 0 in this column.
        ~TextColumn()
        {
            // This must come before the type change: texts such as "x1" or "" have no numeric
            // cast, and the ALTER below would fail on them.
            test.Admin().Run("UPDATE \"" + table + "\" SET \"" + column + "\" = '0'");
            test.Admin().Run("ALTER TABLE \"" + table + "\" ALTER COLUMN \"" + column + "\" TYPE " + sqlType +
                             " USING \"" + column + "\"::" + sqlType + ", ALTER COLUMN \"" + column + "\" SET DEFAULT 0");
        }
    };
    // Passes only when `run` throws a MyException with exactly this description. A mismatch is
    // recorded without leaving the test, so a surrounding TextColumn still restores its column in
    // the normal way; an exception of another type is not caught here.
    static void ExpectConversionError(const std::function<void()>& run, const char* what)
    {
        try {
            run();
            ADD_FAILURE() << what << ": no exception";
        } catch (const MyException& e) {
            EXPECT_STREQ(e.GetDescription().GetCString(), "cannot convert to int32 value") << what;
        }
    }
};

// Both field banks find a record's rows by its identity and sub-table only: a row of another
// table with the same identity is found too, and the rows come in the server's order.
template <class Bank>
void CheckBankLookup(RemoteFieldTablesTest& test, const std::string& table)
{
    // Only the parts that vary between rows are listed; the first two parts of the identity are 7
    // and 8 for all of them.
    struct Row {
        int32_t tableId, ceid, subTable;
    };
    // The lookup asks for identity (7, 8, 9) in sub-table 2. The first two rows match and differ
    // only in their table, 1 and 2; the third fails on sub-table 3, the fourth on the identity's
    // last part, 10.
    const Row rows[] = {{1, 9, 2}, {2, 9, 2}, {1, 9, 3}, {1, 10, 2}};
    std::vector<int32_t> ids;
    for (const Row& r : rows) {
        Bank row;
        row.SetTableDataID_BV(Int64(7));
        row.SetTableDataID_CID(Int64(8));
        row.SetTableDataID_CEID(Int32(r.ceid));
        row.SetTableId(TableId::From(r.tableId));
        row.SetSubTableId(SubTableId::From(r.subTable));
        row.Save(false);
        // Read after Save, because the server assigns the number when the row is inserted.
        ids.push_back(RemoteClass<Bank>::GetId(row).GetId());
    }
    // Drops the INSERT statements from the log, so that the comparison below sees the lookup
    // alone.
    test.ClearStatements();
    const auto found = Bank::GetByTableDataID(Int64(7), Int64(8), Int32(9), SubTableId::From(2), kFieldDefault);
    // The comparison is exact, so the double blanks before AND and the blank at the end are part
    // of the expected text.
    EXPECT_EQ(test.Statements(), std::vector<std::string>{"SELECT \"entry_id\" FROM \"" + table +
                                                          "\" WHERE \"TableDataID_BV\" = 7  AND \"TableDataID_CID\" = 8  "
                                                          "AND \"TableDataID_CEID\" = 9  AND \"SubTableId\" = 2 "});
    // The query has no ORDER BY, so the result order is not fixed and is sorted before comparing.
    // The expected list is in insertion order, which relies on entry_id growing with each insert.
    std::vector<int32_t> got = Ids(found);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int32_t>{ids[0], ids[1]})) << table;
    // A sub-table without rows gives an empty result, not an error.
    EXPECT_EQ(Bank::GetByTableDataID(Int64(7), Int64(8), Int32(9), SubTableId::From(4), kFieldDefault).GetSize(), 0u);
}

TEST_F(RemoteFieldTablesTest, BankLookupsIgnoreTheTableAndKeepTheServersOrder)
{
    CheckBankLookup<TableBank>(*this, "ConfigurableWindowTableDataTable");
    CheckBankLookup<TextBank>(*this, "ConfigurableWindowTableDataText");
}

// The list of a table-link field: the exact text, ascending display order, and a live
// object's unsaved change written first and supplying its record.
TEST_F(RemoteFieldTablesTest, ContentListOfOneField)
{
    struct Entry {
        int32_t tableId, subTable;
        uint32_t field;
        const char* name;
        int32_t order;
    };
    // Rows 0, 1 and 5 belong to the list asked for: table 3, sub-table 1, field 0. Each of the
    // others differs in exactly one of these three and has display order 0, so a missing filter
    // would put it at the head of the list.
    const Entry entries[] = {{3, 1, 0, "Dr Martin", 2}, {3, 1, 0, "Dr Dupont", 1}, {3, 1, 1, "other field", 0},
                             {3, 2, 0, "other sub-table", 0}, {4, 1, 0, "other table", 0}, {3, 1, 0, "Dr Lef\xE8vre", 3}};
    std::vector<DbId> ids;
    for (const Entry& e : entries) {
        Content row;
        row.SetTableId(TableId::From(e.tableId));
        row.SetSubTableId(SubTableId::From(e.subTable));
        row.SetSubTableIndex(SubTableIndex::From(e.field));
        row.SetName(Text(e.name));
        row.SetValue(MyString("v%d", e.order));
        row.SetDisplayOrder(Int32(e.order));
        row.Save(false);
        ids.push_back(row.GetConfigurableWindowTableContentID());
    }
    ClearStatements();
    auto list = Content::GetAll(TableId::From(3), SubTableId::From(1), SubTableIndex::From(0), kFieldDefault);
    EXPECT_EQ(Statements(), std::vector<std::string>{
                                "SELECT \"entry_id\", \"Name\", \"Value\", \"DisplayOrder\" FROM \"ConfigurableWindowTableContent\" "
                                "WHERE \"TableId\" = 3  AND \"SubTableId\" = 1  AND \"SubTableIndex\" = 0  ORDER BY \"DisplayOrder\""});
    // Display orders 1, 2 and 3 belong to entries 1, 0 and 5, so insertion order and expected
    // order differ and a lost ORDER BY can show.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{ids[1].GetId(), ids[0].GetId(), ids[5].GetId()}));
    EXPECT_STREQ(list.GetElement(2).Name.GetCString(), "Dr Lef\xE8vre");
    EXPECT_STREQ(list.GetElement(2).Value.GetCString(), "v3");

    Content live(ids[5], kFieldDefault);
    // A second object open on the same row. The pending change must still go out as one UPDATE,
    // which the statement count below checks.
    Content second(ids[5], kFieldDefault);
    // No Save follows these setters: the changes are pending when the list is asked for, and the
    // lookup itself has to send them.
    live.SetName(Text("Dr L'H\xF4pital"));
    live.SetValue(Text("c:\\notes"));
    live.SetDisplayOrder(Int32(0));
    ClearStatements();
    list = Content::GetAll(TableId::From(3), SubTableId::From(1), SubTableIndex::From(0), kFieldDefault);
    // One UPDATE and one SELECT. This is an ASSERT because the next check indexes the list.
    ASSERT_EQ(Statements().size(), 2u);
    // The apostrophe is doubled inside the SQL literal, while the backslash goes out single; the
    // doubled one here is only C++ escaping. All three changed columns share one statement.
    EXPECT_EQ(Statements()[0], "UPDATE \"ConfigurableWindowTableContent\" SET \"Name\" = 'Dr L''H\xF4pital', \"Value\" = "
                               "'c:\\notes', \"DisplayOrder\" = 0 WHERE entry_id = " + std::to_string(ids[5].GetId()));
    // Entry 5 moves from last to first because its new display order 0 is already stored when the
    // server sorts. Were the UPDATE sent after the SELECT, the old order would come back.
    ASSERT_EQ(Ids(list), (std::vector<int32_t>{ids[5].GetId(), ids[1].GetId(), ids[0].GetId()}));
    EXPECT_STREQ(list.GetElement(0).Name.GetCString(), "Dr L'H\xF4pital");
    EXPECT_STREQ(list.GetElement(0).Value.GetCString(), "c:\\notes");
    EXPECT_EQ(list.GetElement(0).DisplayOrder.GetValue(), 0);
    // Confirms through the admin connection that the lookup stored the change for good and did not
    // just patch the returned record.
    EXPECT_STREQ(FromAdmin(Cell("ConfigurableWindowTableContent", "Name", ids[5])).GetCString(), "Dr L'H\xF4pital");
    EXPECT_EQ(Content::GetAll(TableId::From(9), SubTableId::From(1), SubTableIndex::From(0), kFieldDefault).GetSize(), 0u);
}

// Record heads: both lookups without ORDER BY; an id without its local part is refused before
// anything is sent.
TEST_F(RemoteFieldTablesTest, RecordHeadLookups)
{
    std::vector<int32_t> ids;
    // Two heads of table 5 around one of table 6, so the lookup by table has to skip a row in the
    // middle.
    for (int32_t tableId : {5, 6, 5}) {
        RecordHead row;
        row.SetTableId(TableId::From(tableId));
        row.Save(false);
        ids.push_back(row.GetConfigurableWindowTableDataID().GetId());
    }
    ClearStatements();
    auto found = RecordHead::GetAll(TableId::From(5), kFieldDefault);
    // The id is rebuilt from the local number alone, which is all that the WHERE clause uses.
    auto byId = RecordHead::GetById(DbId(ids[1]), kFieldDefault);
    EXPECT_EQ(Statements(), (std::vector<std::string>{
                                "SELECT \"entry_id\" FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 5 ",
                                "SELECT \"entry_id\" FROM \"ConfigurableWindowTableData\" WHERE \"entry_id\" = " +
                                    std::to_string(ids[1]) + " "}));
    std::vector<int32_t> got = Ids(found);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int32_t>{ids[0], ids[2]}));
    EXPECT_EQ(Ids(byId), std::vector<int32_t>{ids[1]});
    // A number 100 past the last inserted one matches no row; the lookup answers with an empty
    // result and does not throw.
    EXPECT_EQ(RecordHead::GetById(DbId(ids[2] + 100), kFieldDefault).GetSize(), 0u);

    // Cleared again so that the empty log after the exception speaks for the refused call only.
    ClearStatements();
    EXPECT_THROW(RecordHead::GetById(DbId(false, 0, 0, 1, 2, 3), kFieldDefault), DbId::InvalidData);
    EXPECT_TRUE(Statements().empty());
}

// The statements of the buffer-field definitions, as the table of statements gives them.
TEST_F(RemoteFieldTablesTest, BufferFieldStatements)
{
    const std::string table = "\"ConfigurableWindowTableTypeBuffer\"";
    ClearStatements();
    DbId id;
    {
        // No setter is called, so the INSERT below shows the starting values of a new row. The
        // block ends the object's life before the row is opened again by its id.
        BufferFields row;
        row.Save(true);
        id = row.GetConfigurableWindowTableTypeBufferID();
    }
    ASSERT_FALSE(Statements().empty());
    // Only the first statement of the save is compared. RETURNING brings back the new entry_id and
    // the three DbSyncFK columns in the same round trip, so the object can learn what the server
    // stored in place of the -1 values sent.
    EXPECT_EQ(Statements()[0], "INSERT INTO " + table + " (\"TableId\", \"SubTableId\", \"BufferEntriesUsed_0\", "
                               "\"BufferEntriesLabels_0\", \"BufferEntriesTypes_0\", \"DbSyncFKBackupVersion\", "
                               "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (0, 0, '0', '', 0, -1, -1, -1) "
                               "RETURNING \"entry_id\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
                               "\"DbSyncFKClientEntryId\"");
    const std::string n = std::to_string(id.GetId());
    ClearStatements();
    BufferFields::GetTableId(DbId(id.GetId()), kFieldDefault);
    BufferFields row(DbId(id.GetId()), kFieldDefault);
    row.Remove();
    // The static getter accounts for the first SELECT, with its single column. Opening and
    // removing the row account for the rest: a SELECT of its identity, a SELECT of the whole row
    // and the DELETE.
    EXPECT_EQ(Statements(), (std::vector<std::string>{
                                "SELECT \"TableId\" FROM " + table + " WHERE \"entry_id\" = " + n,
                                "SELECT \"entry_id\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
                                "\"DbSyncFKClientEntryId\" FROM " + table + " WHERE \"entry_id\" = " + n + " ",
                                "SELECT \"entry_id\" , \"TableId\", \"SubTableId\", \"BufferEntriesUsed_0\", "
                                "\"BufferEntriesLabels_0\", \"BufferEntriesTypes_0\", \"DbSyncFKBackupVersion\", "
                                "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\" FROM " + table + " WHERE \"entry_id\" = " + n,
                                "DELETE FROM " + table + " WHERE \"entry_id\" = " + n}));
}

// Field definitions of one sub-table, in the order of their synchronised identity; a live
// object's table and sub-table fill its record.
template <class Fields>
void CheckFieldLookup(RemoteFieldTablesTest& test, const std::string& table)
{
    struct Row {
        int32_t tableId, subTable;
        int64_t backup, unique;
        int32_t entry;
    };
    // Sorted by backup, unique and entry, the rows of table 3 come as (1,1,1), (1,5,2), (1,5,9),
    // (2,1,1), that is rows 3, 2, 1, 0. This is the reverse of insertion, and each of the three
    // sort columns decides at least one place. The last row has the same identity as row 3 but
    // belongs to table 4, so it stays out.
    const Row rows[] = {{3, 1, 2, 1, 1}, {3, 1, 1, 5, 9}, {3, 1, 1, 5, 2}, {3, 2, 1, 1, 1}, {4, 1, 1, 1, 1}};
    std::vector<DbId> ids;
    for (const Row& r : rows) {
        Fields row;
        row.SetTableId(TableId::From(r.tableId));
        row.SetSubTableId(SubTableId::From(r.subTable));
        row.SetDbSyncFKBackupVersion(Int64(r.backup));
        row.SetDbSyncFKClientUniqueId(Int64(r.unique));
        row.SetDbSyncFKClientEntryId(Int32(r.entry));
        row.Save(false);
        ids.push_back(RemoteClass<Fields>::GetId(row));
    }
    Fields live(ids[3], kFieldDefault);
    // Row 3 is stored under sub-table 2 and moved to 1 only in memory. It can match the query's
    // WHERE only if this change is written before the SELECT runs.
    live.SetSubTableId(SubTableId::From(1));
    test.ClearStatements();
    const auto found = Fields::GetByTableId(TableId::From(3), SubTableId::From(1), kFieldDefault);
    const auto sent = test.Statements();
    // The indexing below needs both statements, so a wrong count ends this check at once. The
    // ASSERT leaves only this function; the caller goes on with the next class.
    ASSERT_EQ(sent.size(), 2u) << table;
    EXPECT_EQ(sent[0], "UPDATE \"" + table + "\" SET \"SubTableId\" = 1 WHERE entry_id = " + std::to_string(ids[3].GetId()));
    EXPECT_EQ(sent[1], "SELECT \"entry_id\", \"TableId\", \"SubTableId\" FROM \"" + table +
                           "\" WHERE \"TableId\" = 3  AND \"SubTableId\" = 1  ORDER BY \"DbSyncFKBackupVersion\" , "
                           "\"DbSyncFKClientUniqueId\" , \"DbSyncFKClientEntryId\"");
    EXPECT_EQ(Ids(found), (std::vector<int32_t>{ids[3].GetId(), ids[2].GetId(), ids[1].GetId(), ids[0].GetId()})) << table;
    // The check covers row 3 as well, whose record must carry the new sub-table 1 and not the 2 it
    // was inserted with.
    for (uint32_t i = 0; i < found.GetSize(); ++i) {
        EXPECT_EQ(found.GetElement(i).TableId.Val(), 3);
        EXPECT_EQ(found.GetElement(i).SubTableId.Val(), 1);
    }
}

TEST_F(RemoteFieldTablesTest, FieldDefinitionLookups)
{
    CheckFieldLookup<BufferFields>(*this, "ConfigurableWindowTableTypeBuffer");
    CheckFieldLookup<PhoneticFields>(*this, "ConfigurableWindowTableTypePhoneticText");
    CheckFieldLookup<TableFields>(*this, "ConfigurableWindowTableTypeTable");
    CheckFieldLookup<TextFields>(*this, "ConfigurableWindowTableTypeText");
}

// A new object's values by the columns' role: references to other rows start at (1, -1, -1),
// the row's own identity at (-1, -1, -1), numbers at 0, texts empty, flags off.
template <class Class>
void CheckNewRowValues()
{
    // The object is never saved, so the values compared are those set by its constructor.
    Class fresh;
    for (const auto& column : RemoteClass<Class>::Columns()) {
        const std::string& n = column.name;
        // The type gives the first guess and the name may override it below. Values are compared
        // as statement literals, hence the quotes around texts and flags and none around numbers.
        std::string expected = column.type == "MyString" ? "''" : column.type == "Bool" ? "'0'" : "0";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. For example, "DbSyncFKClientEntryId" expects -1, "TableDataID_BV" expects 1, and
        // "TableDataID_CID" and "TableDataID_CEID" expect -1. The length checks keep the start
        // position of compare from wrapping below zero on short names.
        if (n.rfind("DbSyncFK", 0) == 0)
            expected = "-1";
        else if (n.size() > 3 && n.compare(n.size() - 3, 3, "_BV") == 0)
            expected = "1";
        else if ((n.size() > 4 && n.compare(n.size() - 4, 4, "_CID") == 0) ||
                 (n.size() > 5 && n.compare(n.size() - 5, 5, "_CEID") == 0))
            expected = "-1";
        EXPECT_EQ(column.get(fresh), expected) << RemoteClass<Class>::kClassName << "::" << n;
    }
}

TEST_F(RemoteFieldTablesTest, NewRowValues)
{
    CheckNewRowValues<TableBank>();
    CheckNewRowValues<TextBank>();
    CheckNewRowValues<Content>();
    CheckNewRowValues<RecordHead>();
    CheckNewRowValues<BufferFields>();
    CheckNewRowValues<PhoneticFields>();
    CheckNewRowValues<TableFields>();
    CheckNewRowValues<TextFields>();
    // The loop above checks only the columns that the class lists, so a column that vanished would
    // go unnoticed there; the fixed counts catch it. A change to a table's columns must be matched
    // here.
    EXPECT_EQ(RemoteClass<TableBank>::kColumnCount, 23u);
    EXPECT_EQ(RemoteClass<TextBank>::kColumnCount, 18u);
    EXPECT_EQ(RemoteClass<Content>::kColumnCount, 9u);
    EXPECT_EQ(RemoteClass<RecordHead>::kColumnCount, 4u);
    EXPECT_EQ(RemoteClass<BufferFields>::kColumnCount, 8u);
    EXPECT_EQ(RemoteClass<PhoneticFields>::kColumnCount, 20u);
    EXPECT_EQ(RemoteClass<TableFields>::kColumnCount, 25u);
    EXPECT_EQ(RemoteClass<TextFields>::kColumnCount, 35u);
}

// Unsigned identifiers keep the whole 32-bit range: written as unsigned decimals, "-1" read as
// 4294967295, a text that is no number refused with the identifiers' error.
TEST_F(RemoteFieldTablesTest, UnsignedColumnsKeepTheirRange)
{
    DbId id;
    {
        Content row;
        // 4294967295 is the largest 32-bit unsigned value and has the same bits as a signed -1.
        // The signed SubTableId beside it really is -1, so the statement must show two different
        // texts for equal bits.
        row.SetSubTableIndex(SubTableIndex::From(4294967295u));
        row.SetSubTableId(SubTableId::From(-1));
        ClearStatements();
        row.Save(false);
        ASSERT_FALSE(Statements().empty());
        EXPECT_NE(Statements()[0].find("VALUES (0, -1, 4294967295, '', '', 0, -1, -1, -1)"), std::string::npos)
            << Statements()[0];
        id = row.GetConfigurableWindowTableContentID();
    }
    // The stored number is beyond the signed 32-bit limit of 2147483647, so the column has to be a
    // wider type; the test restores it below as bigint.
    EXPECT_EQ(Cell("ConfigurableWindowTableContent", "SubTableIndex", id), "4294967295");
    EXPECT_EQ(Content::GetSubTableIndex(id, kFieldDefault).Val(), 4294967295u);
    // The same unsigned text has to appear in the WHERE clause, otherwise the row just stored
    // would not be found.
    EXPECT_EQ(Content::GetAll(TableId::From(0), SubTableId::From(-1), SubTableIndex::From(4294967295u), kFieldDefault).GetSize(), 1u);
    // Puts a negative number in the column directly, which the class itself does not write. On
    // reading, -1 wraps to 2^32 - 1 = 4294967295.
    Admin().Run("UPDATE \"ConfigurableWindowTableContent\" SET \"SubTableIndex\" = -1");
    EXPECT_EQ(Content(id, kFieldDefault).GetSubTableIndex().Val(), 4294967295u);

    DbId fields;
    {
        TableFields row;
        // The edges of the range: 2147483648 is the first value that a signed 32-bit number cannot
        // hold, and the last two are the top of the unsigned range.
        const uint32_t values[] = {0u, 1u, 2147483648u, 4294967294u, 4294967295u};
        row.SetAssociatedNbValues_0(TableValueId::From(values[0]));
        row.SetAssociatedNbValues_1(TableValueId::From(values[1]));
        row.SetAssociatedNbValues_2(TableValueId::From(values[2]));
        row.SetAssociatedNbValues_3(TableValueId::From(values[3]));
        row.SetAssociatedNbValues_4(TableValueId::From(values[4]));
        row.Save(true);
        fields = row.GetConfigurableWindowTableTypeTableID();
    }
    // Joins the five columns into one text, so a single query checks them all. It has no WHERE and
    // relies on this being the only row in the table.
    EXPECT_EQ(Admin().Value("SELECT concat_ws(',', \"AssociatedNbValues_0\", \"AssociatedNbValues_1\", \"AssociatedNbValues_2\", "
                            "\"AssociatedNbValues_3\", \"AssociatedNbValues_4\") FROM \"ConfigurableWindowTableTypeTable\""),
              "0,1,2147483648,4294967294,4294967295");
    {
        TableFields again(fields, kFieldDefault);
        EXPECT_EQ(again.GetAssociatedNbValues_2().Val(), 2147483648u);
        EXPECT_EQ(again.GetAssociatedNbValues_4().Val(), 4294967295u);
    }
    Admin().Run("UPDATE \"ConfigurableWindowTableTypeTable\" SET \"AssociatedNbValues_3\" = -1");
    EXPECT_EQ(TableFields::GetAssociatedNbValues_3(fields, kFieldDefault).Val(), 4294967295u);

    {
        // Both ways of reading are tried: loading the whole row and fetching the single column by
        // id. Each has to refuse the text by itself.
        TextColumn bad(*this, "ConfigurableWindowTableContent", "SubTableIndex", "bigint", "x1");
        ExpectConversionError([&] { Content row(id, kFieldDefault); }, "SubTableIndex on load");
        ExpectConversionError([&] { Content::GetSubTableIndex(id, kFieldDefault); }, "SubTableIndex by id");
    }
    {
        // An empty text is not taken as 0; it is refused like any other text that is no number.
        TextColumn bad(*this, "ConfigurableWindowTableTypeTable", "AssociatedNbValues_1", "bigint", "");
        ExpectConversionError([&] { TableFields row(fields, kFieldDefault); }, "empty AssociatedNbValues_1");
    }
    DbId head;
    {
        RecordHead row;
        row.Save(true);
        head = row.GetConfigurableWindowTableDataID();
    }
    {
        // TableId is a signed identifier in an integer column, and it must report the same error
        // as the unsigned ones. The type named here is the one the column gets back.
        TextColumn bad(*this, "ConfigurableWindowTableData", "TableId", "integer", "");
        ExpectConversionError([&] { RecordHead row(head, kFieldDefault); }, "empty TableId");
    }
    // The value was 4294967295 before the first TextColumn block. Reading 0 now shows that the
    // column was reset and is readable as a number again.
    EXPECT_EQ(Content(id, kFieldDefault).GetSubTableIndex().Val(), 0u);
}

// Flags are written '0' / '1' and read from the server's "t" / "f", in every field-definition
// class.
template <class Class>
void CheckBoolColumns(RemoteFieldTablesTest& test)
{
    const std::string table = RemoteClass<Class>::kTableName;
    for (const auto& column : RemoteClass<Class>::Columns()) {
        // The column list comes from the class facts, so a new flag joins this test without any
        // change here.
        if (column.type != "Bool")
            continue;
        SCOPED_TRACE(table + "." + column.name);
        DbId id;
        {
            Class row;
            row.Save(true);
            id = RemoteClass<Class>::GetId(row);
            // The row is already inserted at this point, so the log then holds just the UPDATE,
            // and that must name the one changed flag and no other column.
            test.ClearStatements();
            column.set(row, 1);
            row.Save(false);
            EXPECT_EQ(test.Statements(), std::vector<std::string>{"UPDATE \"" + table + "\" SET \"" + column.name +
                                                                  "\" = '1' WHERE entry_id = " + std::to_string(id.GetId())});
        }
        const std::string where = " WHERE entry_id = " + std::to_string(id.GetId());
        // PostgreSQL gives a boolean as "t" or "f" in text form, although it was sent as '1'.
        EXPECT_EQ(test.Admin().Value("SELECT \"" + column.name + "\" FROM \"" + table + "\"" + where), "t");
        EXPECT_EQ(column.staticGet(id, kFieldDefault), "'1'");
        // Changed behind the class's back, so the two reads that follow must get the "f" from the
        // server and turn it into '0'.
        test.Admin().Run("UPDATE \"" + table + "\" SET \"" + column.name + "\" = false" + where);
        EXPECT_EQ(column.staticGet(id, kFieldDefault), "'0'");
        Class again(id, kFieldDefault);
        EXPECT_EQ(column.get(again), "'0'");
    }
}

TEST_F(RemoteFieldTablesTest, BoolColumnsTravelAsTheServerWritesThem)
{
    CheckBoolColumns<BufferFields>(*this);
    CheckBoolColumns<PhoneticFields>(*this);
    CheckBoolColumns<TableFields>(*this);
    CheckBoolColumns<TextFields>(*this);
}

// Switching a field's history on or off changes the stored number: the setter keeps it,
// reports it and the save writes it; the detour through another type callers take still works.
template <class Class>
void CheckSaveHistorySwitch(RemoteFieldTablesTest& test, const char* column, void (Class::*set)(const FieldType&),
                            FieldType (Class::*get)() const)
{
    SCOPED_TRACE(column);
    const std::string table = RemoteClass<Class>::kTableName;
    // Collects the records an object reports. The callback is a static function with untyped
    // pointers, so the Heard instance is passed along as the user pointer and cast back here.
    struct Heard {
        std::vector<typename Class::CallbackData_t> records;
        static void Callback(void* data, void* user)
        {
            static_cast<Heard*>(user)->records.push_back(*static_cast<typename Class::CallbackData_t*>(data));
        }
    };
    // The sum is 1000000006, which still fits int32_t and is the number expected in the UPDATE
    // below.
    const int32_t withHistory = 1000000001 + 5;
    DbId id;
    {
        Class row;
        (row.*set)(FieldType::FromRaw(5));
        row.Save(true);
        id = RemoteClass<Class>::GetId(row);
    }
    Class row(id, kFieldDefault);
    // A second object on the same row. The change made through `row` must show here and reach the
    // callback before anything is saved.
    Class other(id, kFieldDefault);
    Heard heard;
    other.RegisterInstanceCallback(&Heard::Callback, &heard);
    (row.*set)(FieldType::FromRaw(withHistory));
    EXPECT_EQ((row.*get)().RawVal(), withHistory);
    EXPECT_EQ((other.*get)().RawVal(), withHistory);
    // The new number so far lives only in memory; Save must still see it as pending, or the UPDATE
    // below would not be sent.
    EXPECT_FALSE(row.IsUpToDate());
    EXPECT_EQ(heard.records.size(), 1u);
    test.ClearStatements();
    row.Save(false);
    EXPECT_EQ(test.Statements(), std::vector<std::string>{"UPDATE \"" + table + "\" SET \"" + column +
                                                          "\" = 1000000006 WHERE entry_id = " + std::to_string(id.GetId())});
    (row.*set)(FieldType::FromRaw(withHistory));
    // The count covers everything since the registration, so it also shows that Save did not
    // report the change a second time.
    EXPECT_EQ(heard.records.size(), 1u) << "the same number is no change";

    // The detour: another type, saved, then the wanted one.
    (row.*set)(FieldType::FromRaw(6));
    // Saved in between, so the last step is a true change from 6 to 5 and not a return to a value
    // that was never written.
    row.Save(false);
    (row.*set)(FieldType::FromRaw(5));
    row.Save(false);
    EXPECT_EQ(test.Admin().Value("SELECT \"" + std::string(column) + "\" FROM \"" + table + "\" WHERE entry_id = " +
                                 std::to_string(id.GetId())),
              "5");
}

TEST_F(RemoteFieldTablesTest, SaveHistorySwitchIsStored)
{
    CheckSaveHistorySwitch<BufferFields>(*this, "BufferEntriesTypes_0", &BufferFields::SetBufferEntriesTypes_0,
                                         &BufferFields::GetBufferEntriesTypes_0);
    CheckSaveHistorySwitch<PhoneticFields>(*this, "PhoneticTextEntriesTypes_4", &PhoneticFields::SetPhoneticTextEntriesTypes_4,
                                           &PhoneticFields::GetPhoneticTextEntriesTypes_4);
    CheckSaveHistorySwitch<TableFields>(*this, "TableEntriesTypes_2", &TableFields::SetTableEntriesTypes_2,
                                        &TableFields::GetTableEntriesTypes_2);
    CheckSaveHistorySwitch<TextFields>(*this, "TextEntriesTypes_9", &TextFields::SetTextEntriesTypes_9,
                                       &TextFields::GetTextEntriesTypes_9);
}

// Labels and text banks keep quotes, backslashes, percent signs and accents through the server.
TEST_F(RemoteFieldTablesTest, TextsTravelWhole)
{
    // The literal is split before the final "a" because a hex escape takes every hex digit that
    // follows: written in one piece, "\xC7a" would be read as a single escape. The list ends with
    // the empty text, which must come back empty.
    const char* texts[] = {"It's", "'", "a\\b\\\\", "100 %s %d", "\xE9l\xE8ve \xE0 No\xEBl \xC7" "a", ""};
    for (const char* text : texts) {
        DbId bank, label;
        {
            TextBank row;
            row.SetTextEntries_9(Text(text));
            row.Save(true);
            bank = row.GetConfigurableWindowTableDataTextID();
            TextFields fields;
            fields.SetTextEntriesLabels_0(Text(text));
            fields.Save(true);
            label = fields.GetConfigurableWindowTableTypeTextID();
        }
        // The bank text is read through a loaded object and the label through a static getter, so
        // both ways of reading are covered; the admin connection then confirms the stored bank
        // text.
        EXPECT_STREQ(TextBank(bank, kFieldDefault).GetTextEntries_9().GetCString(), text);
        EXPECT_STREQ(TextFields::GetTextEntriesLabels_0(label, kFieldDefault).GetCString(), text);
        EXPECT_STREQ(FromAdmin(Cell("ConfigurableWindowTableDataText", "TextEntries_9", bank)).GetCString(), text);
    }
}

// Copying a row object's values can fail only where a column holds text; the classes made of
// numbers alone therefore never write the copy and reset failure lines.
static_assert(std::is_nothrow_copy_assignable_v<TableBank::Values_t>);
static_assert(std::is_nothrow_copy_assignable_v<RecordHead::Values_t>);
// The opposite cases, also checked by the compiler. If copying a text column's value were ever
// declared noexcept, these lines would stop the build and show that the expectation about failure
// lines has changed.
static_assert(!std::is_nothrow_copy_assignable_v<TextBank::Values_t>);
static_assert(!std::is_nothrow_copy_assignable_v<Content::Values_t>);
static_assert(!std::is_nothrow_copy_assignable_v<TextFields::Values_t>);

}  // namespace
