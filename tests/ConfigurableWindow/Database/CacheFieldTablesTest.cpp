// The record-field banks, table contents, record heads and field definitions: what each of
// these local-cache classes has beyond the shared pattern (CacheTablePattern.h and the
// synchronisation queries of CacheTableQueriesTest run over them too).

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeTableAccess.h"
#include "Utilities/Phonetic/PhoneticComparison.h"
#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"

namespace {

using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableValueId;
using PhoneticBank = CacheConfigurableWindowTableDataPhoneticTextAccess;
using LinkBank = CacheConfigurableWindowTableDataTableAccess;
using TextBank = CacheConfigurableWindowTableDataTextAccess;
using Content = CacheConfigurableWindowTableContentAccess;
using Heads = CacheConfigurableWindowTableDataAccess;
using BufferTypes = CacheConfigurableWindowTableTypeBufferAccess;
using PhoneticTypes = CacheConfigurableWindowTableTypePhoneticTextAccess;
using LinkTypes = CacheConfigurableWindowTableTypeTableAccess;

// ---- Column lists, as the Parts' column tables give them ----

// entry_id, the owning record's reference triple, TableId, SubTableId.
std::vector<ColumnFact> BankHead()
{
    // Each entry is a column name, its value-type code and its default text. entry_id is column 0,
    // the owner's triple takes 1 to 3, TableId is 4 and SubTableId 5, so a bank's own fields start
    // at index 6. The column numbers given to LiteralOf further down count on this layout.
    return {{"entry_id", 3, "-1"},      {"TableDataID_BV", 8, "1"}, {"TableDataID_CID", 8, "-1"},
            {"TableDataID_CEID", 4, "-1"}, {"TableId", 9, "0"},        {"SubTableId", 11, "0"}};
}

// Takes the list by value and appends the synchronisation columns, so they come after a class's
// own columns. For the record heads, with two columns of their own, the first synchronisation
// column is index 2.
std::vector<ColumnFact> Expected(std::vector<ColumnFact> columns)
{
    for (const ColumnFact& column : SyncColumns()) {
        columns.push_back(column);
    }
    return columns;
}

// Builds the list for the classes with five field definitions per row. The prefix is the bank's
// field name, and withValueLists adds the five value-list columns that the table-link definitions
// have at the end.
std::vector<ColumnFact> FieldDefinitionColumns(const std::string& prefix, bool withValueLists)
{
    std::vector<ColumnFact> columns = {{"entry_id", 3, "-1"}, {"TableId", 9, "0"}, {"SubTableId", 11, "0"}};
    // The columns are grouped by property, not by field, which is why there is one loop for each
    // group: Used is 3 to 7, Labels 8 to 12, Types 13 to 17. Merging the loops would interleave
    // the groups and give a different order.
    for (int n = 0; n < 5; ++n) columns.push_back({prefix + "Used_" + std::to_string(n), 5, "0"});
    for (int n = 0; n < 5; ++n) columns.push_back({prefix + "Labels_" + std::to_string(n), 0, ""});
    for (int n = 0; n < 5; ++n) columns.push_back({prefix + "Types_" + std::to_string(n), 20, "0"});
    if (withValueLists) {
        // These take indexes 18 to 22, behind the types, so the type columns have the same indexes
        // with and without value lists.
        for (int n = 0; n < 5; ++n) columns.push_back({"AssociatedNbValues_" + std::to_string(n), 23, "0"});
    }
    return Expected(columns);
}

// One table with its real and its expected columns. The class is hidden behind a std::function, so
// eight unrelated classes fit in one vector and one loop can check them.
struct DescriptionCase {
    const char* table;
    // Takes the key as an argument because the cases are built by a free function, while the key
    // comes from the test fixture at the time of the check.
    std::function<std::vector<ColumnFact>(const MyString&)> described;
    std::vector<ColumnFact> expected;
};

// Returns a function that reads a class's own table description and turns each column into a
// ColumnFact, the form in which the expected lists are written. Nothing is read until the function
// is called with a key.
template <class Class>
std::function<std::vector<ColumnFact>(const MyString&)> DescribedColumns()
{
    return [](const MyString& key) {
        std::vector<ColumnFact> columns;
        const auto& description = Class::GetTableDescription(key);
        for (uint32_t i = 0; i < description.GetColumnCount(); ++i) {
            const auto& column = description.columns.GetElement(i);
            // A non-fatal EXPECT is needed here: the lambda returns a value, and the ASSERT macros
            // work only in functions returning void.
            EXPECT_FALSE(column.isBlob) << column.name.GetCString();
            columns.push_back({Str(column.name), column.valueType, Str(column.defaultText)});
        }
        return columns;
    };
}

std::vector<DescriptionCase> DescriptionCases()
{
    std::vector<ColumnFact> phonetic = BankHead();
    // Each text is followed at once by its key, so text n is column 6 + 2n and its key 7 + 2n. For
    // n = 3 that is 12 and 13.
    for (int n = 0; n < 5; ++n) {
        phonetic.push_back({"PhoneticTextEntries_" + std::to_string(n), 0, ""});
        phonetic.push_back({"PhoneticTextEntries_" + std::to_string(n) + "_phonetics", 0, ""});
    }
    std::vector<ColumnFact> links = BankHead();
    // Each link is a reference triple of its own with the owner's defaults 1, -1, -1. Link n
    // starts at column 6 + 3n, so link 4 has its _BV at 18, _CID at 19 and _CEID at 20.
    for (int n = 0; n < 5; ++n) {
        const std::string field = "TableEntries_" + std::to_string(n);
        links.push_back({field + "_BV", 8, "1"});
        links.push_back({field + "_CID", 8, "-1"});
        links.push_back({field + "_CEID", 4, "-1"});
    }
    std::vector<ColumnFact> texts = BankHead();
    // Ten fields here, against five in the other two banks: columns 6 to 15.
    for (int n = 0; n < 10; ++n) {
        texts.push_back({"TextEntries_" + std::to_string(n), 0, ""});
    }
    // The pairs must match: each DescribedColumns class stands beside the columns expected of it,
    // and the table name serves as the trace label. The buffer definitions hold a single field, so
    // their columns are written out and do not come from FieldDefinitionColumns.
    return {
        {"ConfigurableWindowTableDataPhoneticText", DescribedColumns<PhoneticBank>(), Expected(phonetic)},
        {"ConfigurableWindowTableDataTable", DescribedColumns<LinkBank>(), Expected(links)},
        {"ConfigurableWindowTableDataText", DescribedColumns<TextBank>(), Expected(texts)},
        {"ConfigurableWindowTableContent", DescribedColumns<Content>(),
         Expected({{"entry_id", 3, "-1"},
                   {"TableId", 9, "0"},
                   {"SubTableId", 11, "0"},
                   {"SubTableIndex", 12, "0"},
                   {"Name", 0, ""},
                   {"Value", 0, ""},
                   {"DisplayOrder", 4, "0"}})},
        {"ConfigurableWindowTableData", DescribedColumns<Heads>(), Expected({{"entry_id", 3, "-1"}, {"TableId", 9, "0"}})},
        {"ConfigurableWindowTableTypeBuffer", DescribedColumns<BufferTypes>(),
         Expected({{"entry_id", 3, "-1"},
                   {"TableId", 9, "0"},
                   {"SubTableId", 11, "0"},
                   {"BufferEntriesUsed_0", 5, "0"},
                   {"BufferEntriesLabels_0", 0, ""},
                   {"BufferEntriesTypes_0", 20, "0"}})},
        {"ConfigurableWindowTableTypePhoneticText", DescribedColumns<PhoneticTypes>(),
         FieldDefinitionColumns("PhoneticTextEntries", false)},
        {"ConfigurableWindowTableTypeTable", DescribedColumns<LinkTypes>(), FieldDefinitionColumns("TableEntries", true)},
    };
}

// Adds nothing to the shared fixture; it groups the tests that run over several of the classes
// under one suite name.
class FieldTables : public CacheTableTest {};

// Compares position by position, so a column that is added, dropped or moved fails here as surely
// as one with a wrong type code or default.
TEST_F(FieldTables, ColumnsCodesAndDefaultsAreThoseOfTheColumnTables)
{
    for (const DescriptionCase& c : DescriptionCases()) {
        SCOPED_TRACE(c.table);
        const std::vector<ColumnFact> described = c.described(Key());
        // Fatal on purpose: with lists of different lengths the loop below would read past the end
        // of the shorter one. It ends the whole test, so the tables after this one are not checked
        // in that run.
        ASSERT_EQ(described.size(), c.expected.size());
        for (size_t i = 0; i < described.size(); ++i) {
            // The message gives the position, not the name, because after a moved column the
            // expected name alone would not tell where the lists part.
            EXPECT_EQ(described[i].name, c.expected[i].name) << i;
            EXPECT_EQ(described[i].code, c.expected[i].code) << c.expected[i].name;
            EXPECT_EQ(described[i].defaultText, c.expected[i].defaultText) << c.expected[i].name;
        }
    }
}

// A new row holds the reference triples 1, -1, -1: the owning record's and each link's.
TEST_F(FieldTables, NewRowsReferToNoRowYet)
{
    // NEW_ID gives a row object that stands for no stored row, so the getters below show the
    // defaults.
    LinkBank links(DbId(DbId::NEW_ID), Key(), false);
    // The three lists run in parallel: entry 0 is the owning record, entries 1 to 5 are links 0 to
    // 4. The lambdas hold links by reference and must not outlive it.
    const std::vector<std::function<int64_t()>> backupVersions = {
        [&] { return links.GetTableDataID_BV().GetValue(); },  [&] { return links.GetTableEntries_0_BV().GetValue(); },
        [&] { return links.GetTableEntries_1_BV().GetValue(); }, [&] { return links.GetTableEntries_2_BV().GetValue(); },
        [&] { return links.GetTableEntries_3_BV().GetValue(); }, [&] { return links.GetTableEntries_4_BV().GetValue(); }};
    const std::vector<std::function<int64_t()>> clientIds = {
        [&] { return links.GetTableDataID_CID().GetValue(); },  [&] { return links.GetTableEntries_0_CID().GetValue(); },
        [&] { return links.GetTableEntries_1_CID().GetValue(); }, [&] { return links.GetTableEntries_2_CID().GetValue(); },
        [&] { return links.GetTableEntries_3_CID().GetValue(); }, [&] { return links.GetTableEntries_4_CID().GetValue(); }};
    // The client entry ids are 32-bit numbers, not row identities.
    const std::vector<std::function<Int32()>> entryIds = {
        [&] { return links.GetTableDataID_CEID(); },  [&] { return links.GetTableEntries_0_CEID(); },
        [&] { return links.GetTableEntries_1_CEID(); }, [&] { return links.GetTableEntries_2_CEID(); },
        [&] { return links.GetTableEntries_3_CEID(); }, [&] { return links.GetTableEntries_4_CEID(); }};
    // One index goes through all three lists, so they must keep the same length and order. The
    // index in a failure message is 0 for the owner and n + 1 for link n.
    for (size_t i = 0; i < backupVersions.size(); ++i) {
        EXPECT_EQ(backupVersions[i](), 1) << i;
        EXPECT_EQ(clientIds[i](), -1) << i;
        EXPECT_EQ(entryIds[i]().GetValue(), -1) << i;
    }
    // The other two banks share the head columns, so a sample of them is enough here; the last
    // text field also shows that a new text is empty and not null.
    PhoneticBank phonetic(DbId(DbId::NEW_ID), Key(), false);
    TextBank text(DbId(DbId::NEW_ID), Key(), false);
    EXPECT_EQ(phonetic.GetTableDataID_BV().GetValue(), 1);
    EXPECT_EQ(phonetic.GetTableDataID_CEID().GetValue(), -1);
    EXPECT_EQ(text.GetTableDataID_CID().GetValue(), -1);
    EXPECT_STREQ(text.GetTextEntries_9().GetCString(), "");

    // Save(true) puts the new row into the table. The id used in the query below is read after it,
    // when the row has one.
    links.Save(true);
    const std::string id = std::to_string(links.GetConfigurableWindowTableDataTableID().GetId());
    // Joins the owner's triple and the last link's triple into one text. In SQLite a NULL operand
    // makes the whole || expression NULL, so a column stored without its default would spoil the
    // entire result and not pass unnoticed.
    EXPECT_EQ(Value("SELECT TableDataID_BV || ',' || TableDataID_CID || ',' || TableDataID_CEID || ',' || "
                    "TableEntries_4_BV || ',' || TableEntries_4_CID || ',' || TableEntries_4_CEID FROM "
                    "ConfigurableWindowTableDataTable WHERE entry_id = " + id),
              "1,-1,-1,1,-1,-1");
}

// ---- SQL literal forms: 32-bit and unsigned forms kept, 64-bit values whole ----

struct LiteralCase {
    const char* what;
    // Gives the SQL text of one column for the given key; built by LiteralOf.
    std::function<std::string(const MyString&)> literal;
    const char* expected;
};

// Yields the text that a class puts into a statement for one column. It loads the column defaults
// into a bare Values_t, lets fill change what the case is about, and asks the table for the
// literal. No row object or stored row takes part.
template <class Class, class Fill>
std::function<std::string(const MyString&)> LiteralOf(uint32_t column, Fill fill)
{
    return [column, fill](const MyString& key) {
        typename Class::Values_t values;
        // A bare Values_t does not start with the column defaults: the end of the next test finds
        // a link's _BV at 0 where the column default is 1. Without this loop the "default" cases
        // would test the wrong numbers.
        for (uint32_t i = 0; i < Class::GetTableDescription(key).GetColumnCount(); ++i) {
            Class::GetTable(key).SetDbValue(i, Class::GetTableDescription(key).columns.GetElement(i).defaultText, values);
        }
        // Must follow the loop above, which would otherwise overwrite the case's value with the
        // default.
        fill(values);
        return Str(Class::GetTable(key).GetDbValue(column, values));
    };
}

// Covers both directions: the literal made from a value, and at the end a value read from text
// into one column.
TEST_F(FieldTables, LiteralsKeepTheirWidthsAndSigns)
{
    // The numbers are column indexes. In the link bank 6 + 3*3 + 1 = 16 is TableEntries_3_CID, and
    // 29 is a Bool among the synchronisation columns, which start at 21. 4294967295 and -1 have
    // the same 32 bits, so the pair shows that SubTableIndex and TableValueId are written unsigned
    // while TableId keeps its sign. Numbers stand bare, a Bool and a text are quoted, and a quote
    // within a text is doubled.
    const std::vector<LiteralCase> cases = {
        {"link backup version default", LiteralOf<LinkBank>(6, [](LinkBank::Values_t&) {}), "1"},
        {"link client entry id default", LiteralOf<LinkBank>(8, [](LinkBank::Values_t&) {}), "-1"},
        {"Bool in statement text", LiteralOf<LinkBank>(29, [](LinkBank::Values_t&) {}), "'0'"},
        {"TableId bare", LiteralOf<LinkBank>(4, [](LinkBank::Values_t& v) { v.TableId = TableId::From(7); }), "7"},
        {"negative TableId", LiteralOf<TextBank>(4, [](TextBank::Values_t& v) { v.TableId = TableId::From(-1001); }),
         "-1001"},
        {"text with a quote",
         LiteralOf<TextBank>(8, [](TextBank::Values_t& v) { v.TextEntries_2 = MyString("l'adresse"); }), "'l''adresse'"},
        {"smallest client entry id",
         LiteralOf<LinkBank>(20, [](LinkBank::Values_t& v) { v.TableEntries_4_CEID = Int32(INT32_MIN); }),
         "-2147483648"},
        {"largest 64-bit link",
         LiteralOf<LinkBank>(16, [](LinkBank::Values_t& v) { v.TableEntries_3_CID = Int64(INT64_MAX); }),
         "9223372036854775807"},
        {"sub-table index, unsigned",
         LiteralOf<Content>(3, [](Content::Values_t& v) { v.SubTableIndex = SubTableIndex::From(4294967295u); }),
         "4294967295"},
        {"value list id, unsigned",
         LiteralOf<LinkTypes>(18, [](LinkTypes::Values_t& v) { v.AssociatedNbValues_0 = TableValueId::From(4294967295u); }),
         "4294967295"},
        {"TableId of the same bits",
         LiteralOf<LinkTypes>(1, [](LinkTypes::Values_t& v) { v.TableId = TableId::From(-1); }), "-1"},
        {"field type with its save-history flag",
         LiteralOf<BufferTypes>(5, [](BufferTypes::Values_t& v) { v.BufferEntriesTypes_0 = FieldType::FromRaw(1000000006); }),
         "1000000006"},
        {"negative field type with the flag",
         LiteralOf<PhoneticTypes>(17, [](PhoneticTypes::Values_t& v) { v.PhoneticTextEntriesTypes_4 = FieldType::FromRaw(-1000000004); }),
         "-1000000004"},
        {"64-bit bookkeeping value",
         LiteralOf<Heads>(2, [](Heads::Values_t& v) { v.DbSyncID = Int64(5000000000LL); }), "5000000000"},
        {"record head's own id", LiteralOf<Heads>(15, [](Heads::Values_t&) {}), "-1"},
    };
    // Each case runs with a fresh Values_t made inside the function, so no case can influence the
    // next.
    for (const LiteralCase& c : cases) {
        EXPECT_EQ(c.literal(Key()), c.expected) << c.what;
    }
    // Left without defaults on purpose: the check below needs a value that SetDbValue has not
    // touched.
    typename LinkBank::Values_t values;
    // Column 20 is the _CEID of link 4 (6 + 3*4 + 2), so the text "42" must end up in that member
    // alone.
    LinkBank::GetTable(Key()).SetDbValue(20, MyString("42"), values);
    EXPECT_EQ(values.TableEntries_4_CEID.GetValue(), 42);
    // 0 is what the bare Values_t holds, not the column default 1. A setter that reset the whole
    // link would show up as another number.
    EXPECT_EQ(values.TableEntries_4_BV.GetValue(), 0) << "the other columns of the link are left alone";
}

// Whole 64-bit and 32-bit ranges through the database and back, by row object, static getter
// and the stored integer.
TEST_F(FieldTables, ExtremeNumbersSurviveTheRoundTrip)
{
    // One reference triple with the widths of its three columns: two 64-bit numbers and a 32-bit
    // one.
    struct Case {
        int64_t bv;
        int64_t cid;
        int32_t ceid;
    };
    // The first two cases swap the limits, so each of the three columns meets both its smallest
    // and its largest value. The third sets _BV to 0, which differs from its default 1, while the
    // two -1 equal the defaults and so must survive without being a change.
    const std::vector<Case> cases = {{INT64_MAX, INT64_MIN, INT32_MIN}, {INT64_MIN, INT64_MAX, INT32_MAX}, {0, -1, -1}};
    for (const Case& c : cases) {
        // Declared outside the block because the row object that supplies it ends before the reads
        // begin.
        DbId id;
        {
            // The block ends this object before anything is read back, so the checks below do not
            // lean on a row object that still holds the values.
            LinkBank row(DbId(DbId::NEW_ID), Key(), false);
            row.SetTableEntries_2_BV(Int64(c.bv));
            row.SetTableEntries_2_CID(Int64(c.cid));
            row.SetTableEntries_2_CEID(Int32(c.ceid));
            // A synchronisation column gets the same 64-bit extreme, as those columns are read by
            // a static getter of their own below.
            row.SetDbSyncLastModifiedTimeStamp(Int64(c.cid));
            row.Save(true);
            id = row.GetConfigurableWindowTableDataTableID();
        }
        const std::string where = " FROM ConfigurableWindowTableDataTable WHERE entry_id = " + std::to_string(id.GetId());
        // Read with plain SQL first, past the class's own conversion. A mistake made alike in
        // writing and in reading would cancel out in the getter checks, but not here.
        EXPECT_EQ(Value("SELECT TableEntries_2_BV" + where), std::to_string(c.bv));
        EXPECT_EQ(Value("SELECT TableEntries_2_CID" + where), std::to_string(c.cid));
        EXPECT_EQ(Value("SELECT TableEntries_2_CEID" + where), std::to_string(c.ceid));
        // SQLite may hold a number as REAL, which keeps about 15 digits. INT64_MAX would then come
        // back rounded, so the storage class is checked as well as the digits.
        EXPECT_EQ(Value("SELECT typeof(TableEntries_2_CID)" + where), "integer");
        // The static getters take an id and a key and need no row object of the caller's.
        EXPECT_EQ(LinkBank::GetTableEntries_2_BV(id, Key()).GetValue(), c.bv);
        EXPECT_EQ(LinkBank::GetDbSyncLastModifiedTimeStamp(id, Key()).GetValue(), c.cid);
        // The third way of reading: a new row object made from the id.
        LinkBank again(id, Key(), false);
        EXPECT_EQ(again.GetTableEntries_2_CID().GetValue(), c.cid);
        EXPECT_EQ(again.GetTableEntries_2_CEID().GetValue(), c.ceid);
    }
}

// ---- Own statements: texts, order and behaviour ----

struct StatementCase {
    // Label for the failure message; text below is the exact statement expected in the log.
    const char* query;
    std::function<void(const MyString&)> run;
    const char* text;
};

// Runs each class's own look-up once and checks the statement text in the log. The results are
// ignored, so the tables need no rows; what the queries find is tested further down for each
// class.
TEST_F(FieldTables, OwnQueriesRunThePartsTexts)
{
    // The value asked of DbSyncLocallyDeleted in all these look-ups. The lambdas capture it by
    // reference, and it lives as long as they do.
    const Bool no(false);
    // The values passed are arbitrary, because the texts hold a ? in their place. The orders
    // matter to callers: the choice list sorts by DisplayOrder, the field definitions by the
    // DbSyncFK triple, and both end with entry_id so that ties have a fixed order. The banks and
    // record heads sort by entry_id alone.
    const std::vector<StatementCase> cases = {
        {"phonetic bank by record",
         [&](const MyString& key) { PhoneticBank::GetByTableDataID(no, Int64(1), Int64(-1), Int32(-1), SubTableId::From(0), key); },
         "SELECT entry_id FROM ConfigurableWindowTableDataPhoneticText WHERE DbSyncLocallyDeleted == ? AND TableDataID_BV "
         "== ? AND TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ? ORDER BY entry_id"},
        {"link bank by record",
         [&](const MyString& key) { LinkBank::GetByTableDataID(no, Int64(1), Int64(-1), Int32(-1), SubTableId::From(0), key); },
         "SELECT entry_id FROM ConfigurableWindowTableDataTable WHERE DbSyncLocallyDeleted == ? AND TableDataID_BV == ? "
         "AND TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ? ORDER BY entry_id"},
        {"text bank by record",
         [&](const MyString& key) { TextBank::GetByTableDataID(no, Int64(1), Int64(-1), Int32(-1), SubTableId::From(0), key); },
         "SELECT entry_id FROM ConfigurableWindowTableDataText WHERE DbSyncLocallyDeleted == ? AND TableDataID_BV == ? AND "
         "TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ? ORDER BY entry_id"},
        {"choice list",
         [&](const MyString& key) { Content::GetAll(no, TableId::From(1), SubTableId::From(0), SubTableIndex::From(0), key); },
         "SELECT entry_id, Name, Value, DisplayOrder FROM ConfigurableWindowTableContent WHERE DbSyncLocallyDeleted == ? "
         "AND TableId == ? AND SubTableId == ? AND SubTableIndex == ? ORDER BY DisplayOrder, entry_id"},
        {"record heads of a table", [&](const MyString& key) { Heads::GetAll(no, TableId::From(1), key); },
         "SELECT entry_id FROM ConfigurableWindowTableData WHERE DbSyncLocallyDeleted == ? AND TableId == ? ORDER BY entry_id"},
        {"record head by id", [&](const MyString& key) { Heads::GetById(no, DbId(1), key); },
         "SELECT entry_id FROM ConfigurableWindowTableData WHERE DbSyncLocallyDeleted == ? AND entry_id == ? ORDER BY entry_id"},
        {"buffer field definitions",
         [&](const MyString& key) { BufferTypes::GetByTableId(no, TableId::From(1), SubTableId::From(0), key); },
         "SELECT entry_id, TableId, SubTableId FROM ConfigurableWindowTableTypeBuffer WHERE DbSyncLocallyDeleted == ? AND "
         "TableId == ? AND SubTableId == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, "
         "entry_id"},
        {"phonetic-text field definitions",
         [&](const MyString& key) { PhoneticTypes::GetByTableId(no, TableId::From(1), SubTableId::From(0), key); },
         "SELECT entry_id, TableId, SubTableId FROM ConfigurableWindowTableTypePhoneticText WHERE DbSyncLocallyDeleted == ? "
         "AND TableId == ? AND SubTableId == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
         "DbSyncFKClientEntryId, entry_id"},
        {"table-link field definitions",
         [&](const MyString& key) { LinkTypes::GetByTableId(no, TableId::From(1), SubTableId::From(0), key); },
         "SELECT entry_id, TableId, SubTableId FROM ConfigurableWindowTableTypeTable WHERE DbSyncLocallyDeleted == ? AND "
         "TableId == ? AND SubTableId == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, "
         "entry_id"},
    };
    for (const StatementCase& c : cases) {
        // Cleared before each case, so that a statement logged by an earlier one cannot satisfy
        // this one.
        StatementLog::Clear();
        c.run(Key());
        // The comparison is exact: a changed space, column order or operator in a class's query
        // fails here and needs the same change in the text above.
        EXPECT_TRUE(StatementLog::Ran(c.text)) << c.query;
    }
    // The record heads' two look-ups follow the seven synchronisation statements.
    const Heads::Table& heads = Heads::GetTable(Key());
    // The ids are expected to be consecutive, so a statement registered between these and
    // SearchByFKId moves them and fails this check.
    EXPECT_EQ(heads.GetAll_StatementId, heads.SearchByFKId_StatementId + 1);
    EXPECT_EQ(heads.GetById_StatementId, heads.SearchByFKId_StatementId + 2);
}

// The look-ups by key run on the schema's indexes, not over the whole table.
TEST_F(FieldTables, LookupsByKeyUseAnIndex)
{
    // The texts are copies, so a query changed in a class must be changed here too; otherwise the
    // plan examined is no longer that of the statement in use. The last two come from the
    // synchronisation look-ups, by entry_id and by DbSyncID.
    const std::vector<const char*> lookups = {
        "SELECT entry_id FROM ConfigurableWindowTableDataPhoneticText WHERE DbSyncLocallyDeleted == ? AND TableDataID_BV "
        "== ? AND TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ? ORDER BY entry_id",
        "SELECT entry_id FROM ConfigurableWindowTableDataTable WHERE DbSyncLocallyDeleted == ? AND TableDataID_BV == ? "
        "AND TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ? ORDER BY entry_id",
        "SELECT entry_id FROM ConfigurableWindowTableDataText WHERE DbSyncLocallyDeleted == ? AND TableDataID_BV == ? AND "
        "TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ? ORDER BY entry_id",
        "SELECT entry_id FROM ConfigurableWindowTableData WHERE DbSyncLocallyDeleted == ? AND TableId == ? ORDER BY entry_id",
        "SELECT entry_id FROM ConfigurableWindowTableData WHERE DbSyncLocallyDeleted == ? AND entry_id == ? ORDER BY entry_id",
        "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM ConfigurableWindowTableContent "
        "WHERE entry_id == ? ORDER BY entry_id",
        "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM ConfigurableWindowTableTypeBuffer "
        "WHERE DbSyncID == ? AND DbSyncInsertedBackupVersion == ? ORDER BY entry_id",
    };
    Heads::GetTable(Key());  // opens the database
    for (const char* lookup : lookups) {
        // EXPLAIN QUERY PLAN describes the steps without running the statement, so the ?
        // parameters can stay unbound and the tables can be empty.
        for (const auto& step : SQLiteTest::Rows(Db(), (std::string("EXPLAIN QUERY PLAN ") + lookup).c_str())) {
            // The last column of a plan row is its description, such as one beginning with SEARCH
            // or SCAN.
            const std::string& detail = step.back();
            // rfind with position 0 tests for a prefix: it returns 0 if the text begins with SCAN
            // and npos if not. A walk through a whole index begins with SCAN too and is refused as
            // well, while a separate sorting step passes.
            EXPECT_NE(detail.rfind("SCAN", 0), 0u) << lookup << "\n  " << detail;
        }
    }
}

// ---- Look-ups of the record-field banks by record, on each bank ----

template <class Bank>
struct BankTraits;
// Each bank names its id getter after its own table, so the typed tests reach it through this
// trait. The general template is declared without a body: a bank added to Banks without a
// specialisation does not compile.
template <>
struct BankTraits<PhoneticBank> {
    static DbId Id(const PhoneticBank& row) { return row.GetConfigurableWindowTableDataPhoneticTextID(); }
};
template <>
struct BankTraits<LinkBank> {
    static DbId Id(const LinkBank& row) { return row.GetConfigurableWindowTableDataTableID(); }
};
template <>
struct BankTraits<TextBank> {
    static DbId Id(const TextBank& row) { return row.GetConfigurableWindowTableDataTextID(); }
};

// Fixture for one bank; its helpers take plain numbers and wrap them in the column types, so the
// tests below read the same for the three banks.
template <class Bank>
class RecordBank : public CacheTableTest {
protected:
    // Stores one row with the given owner and sub-table and returns its id. The row object ends
    // with the call, so a test that wants a live one must open it by that id.
    DbId Insert(int64_t bv, int64_t cid, int32_t ceid, int32_t subTable, bool locallyDeleted = false)
    {
        Bank row(DbId(DbId::NEW_ID), Key(), false);
        SaveBankRow(row, bv, cid, ceid, subTable, locallyDeleted);
        return BankTraits<Bank>::Id(row);
    }
    // The arguments come in the order of Insert's, except that the locally-deleted flag is first,
    // as in the query itself.
    MyArray<typename Bank::GetByTableDataIDResult_t> Find(bool locallyDeleted, int64_t bv, int64_t cid, int32_t ceid,
                                                         int32_t subTable)
    {
        return Bank::GetByTableDataID(Bool(locallyDeleted), Int64(bv), Int64(cid), Int32(ceid), SubTableId::From(subTable),
                                      Key());
    }
};

using Banks = ::testing::Types<PhoneticBank, LinkBank, TextBank>;
// Each TYPED_TEST on RecordBank is run once per bank, with TypeParam as the bank class.
TYPED_TEST_SUITE(RecordBank, Banks);

// Around the rows that match stand others that differ from them in one part of the key, so a
// condition missing from the query would let exactly one of them in.
TYPED_TEST(RecordBank, GetByTableDataIDFindsTheRowsOfOneRecordAndSubTable)
{
    const int64_t bv = 5000000002LL;  // beyond 32 bits, as backup versions may be
    const DbId first = this->Insert(bv, 3, 4, 1);
    // This row and the three after it differ from the first in one value each: the backup version,
    // the client id, the client entry id and the sub-table.
    this->Insert(bv + 1, 3, 4, 1);
    this->Insert(bv, 4, 4, 1);
    this->Insert(bv, 3, 5, 1);
    this->Insert(bv, 3, 4, 2);
    // Matches in the whole key but is marked as locally deleted, so it belongs to the search with
    // true and not to the one with false.
    const DbId deleted = this->Insert(bv, 3, 4, 1, true);
    const DbId second = this->Insert(bv, 3, 4, 1);
    // Stored under sub-table 3 and moved to 1 below without a save, to see whether the query takes
    // account of it.
    const DbId moving = this->Insert(bv, 3, 4, 3);

    // A pending change of a cached row counts; a new row that was never saved does not.
    TypeParam moved(moving, this->Key(), false);
    // Changes the object only; at this point the table still has 3 for this row.
    moved.SetSubTableId(SubTableId::From(1));
    // Given the full key that is searched for, so it would appear in the result if the query also
    // wrote new rows.
    TypeParam unsaved(DbId(DbId::NEW_ID), this->Key(), false);
    unsaved.SetTableDataID_BV(Int64(bv));
    unsaved.SetTableDataID_CID(Int64(3));
    unsaved.SetTableDataID_CEID(Int32(4));
    unsaved.SetSubTableId(SubTableId::From(1));

    const auto found = this->Find(false, bv, 3, 4, 1);
    // The ids rise in the order of insertion and the query sorts by entry_id, so the moved row
    // comes last although it was the latest to match.
    EXPECT_EQ(Ids(found), (std::vector<int32_t>{first.GetId(), second.GetId(), moving.GetId()}));
    EXPECT_TRUE(moved.IsUpToDate()) << "the query wrote the pending change first";
    // The ids in a result carry no user data and no synchronised identity, just the local row
    // number.
    EXPECT_EQ(found.GetElement(0).Id.GetUserData(), 0u);
    EXPECT_FALSE(found.GetElement(0).Id.HasDbSyncFK()) << "a plain local id";
    EXPECT_TRUE(this->Find(false, bv, 3, 4, 3).GetSize() == 0) << "the row left its old sub-table";
    EXPECT_EQ(Ids(this->Find(true, bv, 3, 4, 1)), (std::vector<int32_t>{deleted.GetId()}));
    // No match gives an empty array, not an error.
    EXPECT_EQ(this->Find(false, bv, 3, 4, 9).GetSize(), 0u);
}

// A change record carries the owning record, its table and sub-table and the row's own
// client entry id as they were before the change, and the changed column's flag alone.
TYPED_TEST(RecordBank, ChangeRecordsCarryTheRecordBeforeTheChange)
{
    // Owner 2, 3, 4 in sub-table 1: four different numbers, so a record that mixed up two of the
    // members would be noticed.
    const DbId id = this->Insert(2, 3, 4, 1);
    TypeParam row(id, this->Key(), false);
    // This and the next change come before the callback is registered and therefore leave no
    // record; the count of two below depends on it.
    row.SetTableId(TableId::From(6));
    row.SetDbSyncFKClientEntryId(id);
    Recorder<typename TypeParam::CallbackData_t> records;
    row.RegisterInstanceCallback(&decltype(records)::Receive, &records);
    row.SetTableDataID_CEID(Int32(9));
    row.SetDbSyncFKClientEntryId(DbId(77));
    // Fatal, since the lines below index into the list.
    ASSERT_EQ(records.records.size(), 2u);
    const auto& ceid = records.records[0];
    // Kind 1 is a changed value; the two records of a removal have 2 and 3, as the record-head
    // test below shows.
    EXPECT_EQ(ceid.Kind, 1u);
    EXPECT_TRUE(ceid.TableDataID_CEIDModified);
    EXPECT_FALSE(ceid.TableDataID_BVModified);
    EXPECT_FALSE(ceid.SubTableIdModified);
    EXPECT_EQ(ceid.TableDataID_BV.GetValue(), 2);
    EXPECT_EQ(ceid.TableDataID_CID.GetValue(), 3);
    // The record has the old 4 while its flag says that this column changed, so a receiver can
    // still tell which record the row belonged to.
    EXPECT_EQ(ceid.TableDataID_CEID.GetValue(), 4);
    EXPECT_EQ(ceid.TableId.Val(), 6);
    EXPECT_EQ(ceid.SubTableId.Val(), 1);
    EXPECT_TRUE(ceid.DbSyncFKClientEntryId == id);
    const auto& own = records.records[1];
    // The second record is taken before the second change but after the first: the row's own entry
    // id is still the old one, while TableDataID_CEID is already 9.
    EXPECT_TRUE(own.DbSyncFKClientEntryIdModified);
    EXPECT_TRUE(own.DbSyncFKClientEntryId == id) << "the value before the change";
    EXPECT_EQ(own.TableDataID_CEID.GetValue(), 9);
}

// ---- The phonetic keys: filled by the schema, never by the class ----

template <class Class, class = void>
struct HasPhoneticKeyMembers : std::false_type {};
// Chosen when the expression in decltype is valid for Class, that is, when the setter exists. If
// it does not, the substitution fails quietly and the false_type above is used.
template <class Class>
struct HasPhoneticKeyMembers<Class, std::void_t<decltype(&Class::SetPhoneticTextEntries_0_phonetics)>> : std::true_type {};
template <class Class, class = void>
struct HasPhoneticKeyGetter : std::false_type {};
// Probes for the default setter of a key, on another field than the setter probe above.
template <class Class>
struct HasPhoneticKeyGetter<Class, std::void_t<decltype(&Class::SetDefaultPhoneticTextEntries_2_phonetics)>>
    : std::true_type {};
// Checked while compiling: giving the class a setter for this key stops the build of the test. A
// settable key could drift from its text, which the triggers are there to keep in step.
static_assert(!HasPhoneticKeyMembers<PhoneticBank>::value, "the phonetic keys have no setter");
static_assert(!HasPhoneticKeyGetter<PhoneticBank>::value, "nor a default setter");
template <class Record, class = void>
struct HasPhoneticKeyFlag : std::false_type {};
// The same probe on the change record: it looks for a data member, not a method.
template <class Record>
struct HasPhoneticKeyFlag<Record, std::void_t<decltype(&Record::PhoneticTextEntries_0_phoneticsModified)>> : std::true_type {};
// A record has no flag for the key, as the class itself has no way to change it.
static_assert(!HasPhoneticKeyFlag<PhoneticBank::CallbackData_t>::value, "nor a modified flag");

// Compares the key that the database stores with the one that PhoneticComparison computes in C++.
// The two must agree, or a search for a key computed in the program would miss stored rows.
TEST_F(FieldTables, PhoneticKeysAreComputedByTheSchemasTriggers)
{
    // Beside plain words the list has a word with the single byte 0xFC, one with an apostrophe and
    // an empty text, the inputs most likely to be treated differently by SQL and C++.
    const std::vector<std::string> texts = {"Martin", "Dupont", "Schmidt", "M\xFC" "ller", "O'Neil", ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        PhoneticBank row(DbId(DbId::NEW_ID), Key(), false);
        // MyString takes a format, so the text goes in as an argument of %s and a percent sign in
        // it would not be read as a directive.
        row.SetPhoneticTextEntries_3(MyString("%s", text.c_str()));
        row.Save(true);
        const std::string where =
            " FROM ConfigurableWindowTableDataPhoneticText WHERE entry_id = " +
            std::to_string(row.GetConfigurableWindowTableDataPhoneticTextID().GetId());
        EXPECT_EQ(Value("SELECT PhoneticTextEntries_3_phonetics" + where),
                  Str(PhoneticComparison::ComputePhonetic(MyString("%s", text.c_str()))));
        // Field 0 is left unset in every one of these rows. Its key is one space and not an empty
        // text, so a test for an empty key would not find such fields.
        EXPECT_EQ(Value("SELECT PhoneticTextEntries_0_phonetics" + where), " ") << "the key of an empty text";
    }
    // The function itself gives the same space, so the stored value above is the computed key of
    // an empty text and not a separate default.
    EXPECT_EQ(Str(PhoneticComparison::ComputePhonetic(MyString(""))), " ");

    // An update names the text only; the trigger brings its key along.
    DbId id;
    {
        PhoneticBank row(DbId(DbId::NEW_ID), Key(), false);
        row.SetPhoneticTextEntries_0(MyString("Dupont"));
        row.Save(true);
        id = row.GetConfigurableWindowTableDataPhoneticTextID();
    }
    // A new object opened on the stored row, so the one change made below is an update and not
    // part of the insert.
    PhoneticBank row(id, Key(), false);
    StatementLog::Clear();
    row.SetPhoneticTextEntries_0(MyString("Martin"));
    row.SetDbSyncLocallyModified(Bool(true));
    row.Save(true);
    // Exactly one write is expected. It names the changed text and the flag, and no phonetics
    // column; the key checked next can thus have come only from the trigger.
    EXPECT_EQ(StatementLog::Writes(), (std::vector<std::string>{"UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_0 "
                                                  "= 'Martin', DbSyncLocallyModified = '1' WHERE entry_id = " +
                                                  std::to_string(id.GetId())}));
    EXPECT_EQ(Value("SELECT PhoneticTextEntries_0_phonetics FROM ConfigurableWindowTableDataPhoneticText WHERE entry_id = " +
                    std::to_string(id.GetId())),
              Str(PhoneticComparison::ComputePhonetic(MyString("Martin"))));
}

// ---- The texts of the Parts' statement examples ----

TEST_F(FieldTables, TextBankUpdateNamesTheChangedColumnsInColumnOrder)
{
    // Kept outside the block so that the renumbering below can use it after the first row object
    // has ended.
    DbId id;
    {
        TextBank row(DbId(DbId::NEW_ID), Key(), false);
        // Save(true) is needed to put the new row into the table; with false a new row stays out
        // of it, as the choice-list test shows.
        row.Save(true);
        id = row.GetConfigurableWindowTableDataTextID();
    }
    // Gives the row the fixed number 12, so the expected statement can be written out in full. It
    // is done while no row object in this test is on the row, as an object would still have the
    // old number.
    Run("UPDATE ConfigurableWindowTableDataText SET entry_id = 12 WHERE entry_id = " + std::to_string(id.GetId()));
    TextBank row(DbId(12), Key(), false);
    StatementLog::Clear();
    // Set first but expected last in the statement: the order follows the columns, not the calls.
    row.SetDbSyncLocallyModified(Bool(true));
    row.SetTextEntries_2(MyString("abc"));
    row.SetTextEntries_5(MyString("it's"));
    // The column was changed and then set back to what is stored, so it counts as unchanged and
    // TextEntries_5 must be missing from the statement.
    row.SetTextEntries_5(MyString(""));  // back to the stored value
    // On a row that is already stored, Save(false) writes the pending changes too; the argument
    // makes the difference for new rows.
    row.Save(false);
    EXPECT_EQ(StatementLog::Writes(), (std::vector<std::string>{
                            "UPDATE ConfigurableWindowTableDataText SET TextEntries_2 = 'abc', DbSyncLocallyModified = '1' "
                            "WHERE entry_id = 12"}));
}

// Follows one row object through an insert and, after a renumbering, an update, and compares both
// statement texts.
TEST_F(FieldTables, RecordHeadStatementsAreThePartsExamples)
{
    Heads head(DbId(DbId::NEW_ID), Key(), false);
    // As the facade prepares a new head.
    head.SetTableId(TableId::From(7));
    // The five setters have the same signature, which lets a braced list of member pointers deduce
    // one type. Adding a setter with another parameter type would not compile.
    for (auto setter : {&Heads::SetDbSyncID, &Heads::SetDbSyncInsertedBackupVersion, &Heads::SetDbSyncInsertedClientUniqueId,
                        &Heads::SetDbSyncLastModifiedBackupVersion, &Heads::SetDbSyncLastModifiedTimeStamp}) {
        (head.*setter)(Int64(-1));
    }
    head.SetDbSyncFKBackupVersion(Int64(3));
    head.SetDbSyncFKClientUniqueId(Int64(42));
    // Nothing has been written yet by this test's changes; clearing here leaves the insert as the
    // sole write in the log.
    StatementLog::Clear();
    head.Save(true);
    const std::vector<std::string> inserts = StatementLog::Writes();
    ASSERT_EQ(inserts.size(), 1u);
    // Compared as a prefix, so whatever may follow the closing bracket is not tested. entry_id is
    // not in the column list, as the database assigns it. The two client entry ids were not set
    // above and show their default -1; the insert names all the remaining columns, changed or not.
    EXPECT_EQ(inserts[0].rfind("INSERT INTO ConfigurableWindowTableData (TableId, DbSyncID, DbSyncInsertedBackupVersion, "
                               "DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, DbSyncDeleted, "
                               "DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, "
                               "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
                               "DbSyncFKClientUniqueId, DbSyncFKClientEntryId) VALUES (7, -1, -1, -1, -1, '0', '0', -1, "
                               "-1, '0', '0', '0', 3, 42, -1)",
                               0),
              0u)
        << inserts[0];

    const DbId id = head.GetConfigurableWindowTableDataID();
    // Takes the object off the row before the row is renumbered behind its back; it goes on to the
    // new number two lines below.
    head.ChangeEntry(DbId(DbId::NEW_ID));
    Run("UPDATE ConfigurableWindowTableData SET entry_id = 17 WHERE entry_id = " + std::to_string(id.GetId()));
    head.ChangeEntry(DbId(17));
    StatementLog::Clear();
    head.SetDbSyncLocallyModified(Bool(true));
    head.SetDbSyncLastModifiedTimeStamp(Int64(1000));
    // Timestamp and flag were set in the opposite order, and the update again lists them in column
    // order.
    head.Save(true);
    EXPECT_EQ(StatementLog::Writes(), (std::vector<std::string>{"UPDATE ConfigurableWindowTableData SET DbSyncLastModifiedTimeStamp = "
                                                  "1000, DbSyncLocallyModified = '1' WHERE entry_id = 17"}));
}

// ---- Record heads ----

class RecordHeads : public CacheTableTest {
protected:
    // Stores a head for the given table and returns its id; the flag allows a test to set up a row
    // that is already marked as deleted.
    DbId Insert(int32_t tableId, bool locallyDeleted = false)
    {
        Heads row(DbId(DbId::NEW_ID), Key(), false);
        row.SetTableId(TableId::From(tableId));
        row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
        row.Save(true);
        return row.GetConfigurableWindowTableDataID();
    }
};

// Goes through both look-ups with the flag on and off, then a deletion, then a call that fails
// after it has begun its work.
TEST_F(RecordHeads, GetAllAndGetByIdFilterOnTheLocallyDeletedFlag)
{
    const DbId a = Insert(1);
    const DbId gone = Insert(1, true);
    Insert(2);
    const DbId b = Insert(1);
    // Head of table 2 and the deleted one are left out; a and b come in the order of their ids.
    EXPECT_EQ(Ids(Heads::GetAll(Bool(false), TableId::From(1), Key())), (std::vector<int32_t>{a.GetId(), b.GetId()}));
    EXPECT_EQ(Ids(Heads::GetAll(Bool(true), TableId::From(1), Key())), (std::vector<int32_t>{gone.GetId()}));
    EXPECT_EQ(Heads::GetAll(Bool(false), TableId::From(3), Key()).GetSize(), 0u);

    EXPECT_EQ(Ids(Heads::GetById(Bool(false), a, Key())), (std::vector<int32_t>{a.GetId()}));
    // The id alone is not enough: an existing row asked for with the wrong flag gives an empty
    // result, the same as the unknown id 9999 below.
    EXPECT_EQ(Heads::GetById(Bool(true), a, Key()).GetSize(), 0u);
    EXPECT_EQ(Ids(Heads::GetById(Bool(true), gone, Key())), (std::vector<int32_t>{gone.GetId()}));
    EXPECT_EQ(Heads::GetById(Bool(false), DbId(9999), Key()).GetSize(), 0u);

    // The facade's deletion: the marks reach the database when the row object leaves the row.
    {
        Heads row(b, Key(), false);
        row.SetDbSyncShallDelete(Bool(true));
        row.SetDbSyncLocallyDeleted(Bool(true));
        row.ChangeEntry(DbId(DbId::NEW_ID));
    }
    EXPECT_EQ(Ids(Heads::GetAll(Bool(false), TableId::From(1), Key())), (std::vector<int32_t>{a.GetId()}));

    // Gives the failing call below something to write, so that the order of its steps can be seen.
    Heads pending(a, Key(), false);
    pending.SetTableId(TableId::From(5));
    StatementLog::Clear();
    // An id that stands for a synchronised identity and not for a local row has no number to bind,
    // so turning it into SQL text raises the exception.
    ExpectRaises<DbId::InvalidData>([&] { Heads::GetById(Bool(false), DbId(false, 0, 0, 1, 1, 1), Key()); }, "ToDbString",
                                    "Not allowed on non-normal type");
    // The query flushes pending rows before it converts its parameters. A caller that catches the
    // exception must therefore reckon with changes that have already been stored.
    EXPECT_EQ(StatementLog::Writes().size(), 1u) << "the pending change was written first";
    EXPECT_TRUE(pending.IsUpToDate());
}

// Two changes give one record each and Remove gives two more, so four are expected in this order.
TEST_F(RecordHeads, ChangeAndRemovalRecordsCarryTheTable)
{
    const DbId id = Insert(4);
    Heads row(id, Key(), false);
    Recorder<Heads::CallbackData_t> records;
    row.RegisterInstanceCallback(&decltype(records)::Receive, &records);
    // Set after the callback is registered, so unlike in the bank test this change is recorded.
    row.SetTableId(TableId::From(8));
    row.SetDbSyncFKClientEntryId(id);
    row.Remove();
    ASSERT_EQ(records.records.size(), 4u);
    EXPECT_TRUE(records.records[0].TableIdModified);
    EXPECT_EQ(records.records[0].TableId.Val(), 4) << "before the change";
    EXPECT_TRUE(records.records[1].DbSyncFKClientEntryIdModified);
    EXPECT_FALSE(records.records[1].TableIdModified);
    // The default of a row that has not been given its own id yet.
    EXPECT_TRUE(records.records[1].DbSyncFKClientEntryId == DbId(-1));
    // The two records of the removal sit at indexes 2 and 3 and happen to have the same numbers as
    // their Kind, which is why i serves for both. They carry the new table 8, since both changes
    // were made by then.
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(records.records[i].Kind, i);
        EXPECT_EQ(records.records[i].TableId.Val(), 8);
        EXPECT_TRUE(records.records[i].DbSyncFKClientEntryId == id);
    }
}

// ---- Choice lists ----

class ChoiceLists : public CacheTableTest {
protected:
    // Stores one entry of a list. A list is named by table, sub-table and index together; name and
    // order describe the entry.
    DbId Insert(int32_t tableId, int32_t subTable, uint32_t index, const char* name, int32_t order,
                bool locallyDeleted = false)
    {
        Content row(DbId(DbId::NEW_ID), Key(), false);
        row.SetTableId(TableId::From(tableId));
        row.SetSubTableId(SubTableId::From(subTable));
        row.SetSubTableIndex(SubTableIndex::From(index));
        row.SetName(MyString("%s", name));
        // The value is derived from the name, so a result that swapped the two columns would be
        // noticed.
        row.SetValue(MyString("v:%s", name));
        row.SetDisplayOrder(Int32(order));
        row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
        row.Save(true);
        return row.GetConfigurableWindowTableContentID();
    }
    MyArray<Content::GetAllResult_t> List(bool locallyDeleted, int32_t tableId, int32_t subTable, uint32_t index)
    {
        return Content::GetAll(Bool(locallyDeleted), TableId::From(tableId), SubTableId::From(subTable),
                               SubTableIndex::From(index), Key());
    }
};

// Checks filter, order and contents on one list, then that unsaved changes of order count and that
// an unsaved new row does not.
TEST_F(ChoiceLists, GetAllListsOneListByDisplayOrderThenId)
{
    // The largest 32-bit index, used with table -1, which has the same bits. A query that treated
    // either with the other's sign would find nothing.
    const uint32_t last = 4294967295u;
    // Inserted before the entry that must come first, so the result cannot be right by order of
    // insertion alone.
    const DbId second = Insert(-1, 2, last, "b", 1);
    const DbId first = Insert(-1, 2, last, "l'a", 0);
    const DbId tie = Insert(-1, 2, last, "c", 1);
    // Its display order 0 would place it near the front if the deleted flag were ignored.
    const DbId removed = Insert(-1, 2, last, "gone", 0, true);
    // This row and the two after it differ from the list in one part each: index, sub-table and
    // table.
    Insert(-1, 2, 0, "other index", 0);
    Insert(-1, 3, last, "other sub-table", 0);
    Insert(1, 2, last, "other table", 0);

    const auto list = List(false, -1, 2, last);
    // Orders are 0, 1, 1: the entry with 0 leads although its id is higher, and the two with 1
    // follow by id.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{first.GetId(), second.GetId(), tie.GetId()}));
    EXPECT_STREQ(list.GetElement(0).Name.GetCString(), "l'a");
    EXPECT_STREQ(list.GetElement(0).Value.GetCString(), "v:l'a");
    EXPECT_EQ(list.GetElement(2).DisplayOrder.GetValue(), 1);
    EXPECT_EQ(Ids(List(true, -1, 2, last)), (std::vector<int32_t>{removed.GetId()}));
    EXPECT_EQ(List(false, -1, 2, 7).GetSize(), 0u);
    // The stored numbers themselves: the index positive and the table negative.
    EXPECT_EQ(Value("SELECT SubTableIndex || ' ' || TableId FROM ConfigurableWindowTableContent WHERE entry_id = " +
                    std::to_string(first.GetId())),
              "4294967295 -1");

    // Moving an entry up swaps two display orders; the list sees it before any save.
    Content a(first, Key(), false);
    Content b(second, Key(), false);
    // After the two calls the orders are 1 for the first entry and 0 for the second, with the
    // third still at 1. The first now ties with the third and comes before it by its lower id.
    a.SetDisplayOrder(Int32(1));
    b.SetDisplayOrder(Int32(0));
    EXPECT_EQ(Ids(List(false, -1, 2, last)), (std::vector<int32_t>{second.GetId(), first.GetId(), tie.GetId()}));
    Content fresh(DbId(DbId::NEW_ID), Key(), false);
    fresh.SetTableId(TableId::From(-1));
    fresh.SetSubTableId(SubTableId::From(2));
    fresh.SetSubTableIndex(SubTableIndex::From(last));
    // The row has the list's key and would be the fourth entry if it had been inserted.
    fresh.Save(false);
    EXPECT_EQ(List(false, -1, 2, last).GetSize(), 3u) << "a row saved with false is not in the table";
}

// ---- Field definitions ----

template <class Class>
struct FieldTypeColumn {
    // Column name as used in SQL; together with the members below it lets one test body run over
    // each type column of each class.
    const char* name;
    // Position in the column table, as IsUpToDate expects it. It must match the name above; the
    // order of the columns is fixed by the first test of this file.
    uint32_t index;
    // Called on a row as (row.*column.get)(), with the setter below used in the same way.
    FieldType (Class::*get)() const;
    void (Class::*set)(const FieldType&);
};

template <class Class>
struct Definitions;
// The general template has no body, so a class listed in DefinitionClasses must have its own
// specialisation. This one describes the single buffer field, whose type is column 5.
template <>
struct Definitions<BufferTypes> {
    static DbId Id(const BufferTypes& row) { return row.GetConfigurableWindowTableTypeBufferID(); }
    static const char* Table() { return "ConfigurableWindowTableTypeBuffer"; }
    static std::vector<FieldTypeColumn<BufferTypes>> Types()
    {
        return {{"BufferEntriesTypes_0", 5, &BufferTypes::GetBufferEntriesTypes_0, &BufferTypes::SetBufferEntriesTypes_0}};
    }
};
// The type columns start at 13: three head columns, five Used and five Labels come before them.
template <>
struct Definitions<PhoneticTypes> {
    using C = PhoneticTypes;
    static DbId Id(const C& row) { return row.GetConfigurableWindowTableTypePhoneticTextID(); }
    static const char* Table() { return "ConfigurableWindowTableTypePhoneticText"; }
    static std::vector<FieldTypeColumn<C>> Types()
    {
        return {{"PhoneticTextEntriesTypes_0", 13, &C::GetPhoneticTextEntriesTypes_0, &C::SetPhoneticTextEntriesTypes_0},
                {"PhoneticTextEntriesTypes_1", 14, &C::GetPhoneticTextEntriesTypes_1, &C::SetPhoneticTextEntriesTypes_1},
                {"PhoneticTextEntriesTypes_2", 15, &C::GetPhoneticTextEntriesTypes_2, &C::SetPhoneticTextEntriesTypes_2},
                {"PhoneticTextEntriesTypes_3", 16, &C::GetPhoneticTextEntriesTypes_3, &C::SetPhoneticTextEntriesTypes_3},
                {"PhoneticTextEntriesTypes_4", 17, &C::GetPhoneticTextEntriesTypes_4, &C::SetPhoneticTextEntriesTypes_4}};
    }
};
// The same indexes as for the phonetic texts, because the value-list columns of this class stand
// behind the types.
template <>
struct Definitions<LinkTypes> {
    using C = LinkTypes;
    static DbId Id(const C& row) { return row.GetConfigurableWindowTableTypeTableID(); }
    static const char* Table() { return "ConfigurableWindowTableTypeTable"; }
    static std::vector<FieldTypeColumn<C>> Types()
    {
        return {{"TableEntriesTypes_0", 13, &C::GetTableEntriesTypes_0, &C::SetTableEntriesTypes_0},
                {"TableEntriesTypes_1", 14, &C::GetTableEntriesTypes_1, &C::SetTableEntriesTypes_1},
                {"TableEntriesTypes_2", 15, &C::GetTableEntriesTypes_2, &C::SetTableEntriesTypes_2},
                {"TableEntriesTypes_3", 16, &C::GetTableEntriesTypes_3, &C::SetTableEntriesTypes_3},
                {"TableEntriesTypes_4", 17, &C::GetTableEntriesTypes_4, &C::SetTableEntriesTypes_4}};
    }
};

// Fixture for one definition class; D supplies the names that differ from class to class.
template <class Class>
class FieldDefinitions : public CacheTableTest {
protected:
    using D = Definitions<Class>;
    // fkBackupVersion is the first sort key of GetByTableId. The rest of the synchronised identity
    // stays at its default, so equal versions are decided by entry_id.
    DbId Insert(int32_t tableId, int32_t subTable, int64_t fkBackupVersion, bool locallyDeleted = false)
    {
        Class row(DbId(DbId::NEW_ID), Key(), false);
        row.SetTableId(TableId::From(tableId));
        row.SetSubTableId(SubTableId::From(subTable));
        row.SetDbSyncFKBackupVersion(Int64(fkBackupVersion));
        row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
        row.Save(true);
        return D::Id(row);
    }
    // Reads the column straight from the table, so it shows what was written and not what a row
    // object holds.
    std::string Stored(const FieldTypeColumn<Class>& column, const DbId& id)
    {
        return Value(std::string("SELECT ") + column.name + " FROM " + D::Table() +
                     " WHERE entry_id = " + std::to_string(id.GetId()));
    }
};

using DefinitionClasses = ::testing::Types<BufferTypes, PhoneticTypes, LinkTypes>;
TYPED_TEST_SUITE(FieldDefinitions, DefinitionClasses);

// The rows are inserted out of their sort order, and those that must be left out have the lowest
// backup versions, so they would come first if a condition were missing.
TYPED_TEST(FieldDefinitions, GetByTableIdOrdersBySynchronisedIdentity)
{
    const DbId later = this->Insert(3, 1, 9);
    const DbId earlier = this->Insert(3, 1, 2);
    const DbId tie = this->Insert(3, 1, 9);
    const DbId deleted = this->Insert(3, 1, 1, true);
    this->Insert(3, 2, 0);
    this->Insert(-3, 1, 0);
    const auto found = TypeParam::GetByTableId(Bool(false), TableId::From(3), SubTableId::From(1), this->Key());
    // Versions 2, 9, 9: the row inserted second leads, and the two with 9 follow by id.
    EXPECT_EQ(Ids(found), (std::vector<int32_t>{earlier.GetId(), later.GetId(), tie.GetId()}));
    EXPECT_EQ(found.GetElement(0).TableId.Val(), 3);
    EXPECT_EQ(found.GetElement(0).SubTableId.Val(), 1);
    EXPECT_EQ(Ids(TypeParam::GetByTableId(Bool(true), TableId::From(3), SubTableId::From(1), this->Key())),
              (std::vector<int32_t>{deleted.GetId()}));
    // Table -3 and sub-table 2 both occur, but not in the same row, so the result is empty only if
    // both conditions must hold together.
    EXPECT_EQ(TypeParam::GetByTableId(Bool(false), TableId::From(-3), SubTableId::From(2), this->Key()).GetSize(), 0u);

    // A sub-table changed and not saved is found under its new number only.
    TypeParam row(later, this->Key(), false);
    // Not saved; the next look-up writes it before it searches, and the one after that no longer
    // finds the row under sub-table 1.
    row.SetSubTableId(SubTableId::From(4));
    EXPECT_EQ(Ids(TypeParam::GetByTableId(Bool(false), TableId::From(3), SubTableId::From(4), this->Key())),
              (std::vector<int32_t>{later.GetId()}));
    EXPECT_EQ(Ids(TypeParam::GetByTableId(Bool(false), TableId::From(3), SubTableId::From(1), this->Key())),
              (std::vector<int32_t>{earlier.GetId(), tie.GetId()}));
}

// Switching a field's history on or off is a change of the stored number: it is kept, counted
// as modified, reported and written, alone or through the detour that callers take.
TYPED_TEST(FieldDefinitions, SaveHistorySwitchIsStored)
{
    using Record = typename TypeParam::CallbackData_t;
    // Type 5 with the save-history offset: 1000000006, the number expected as text in the
    // statements below.
    const int32_t withHistory = 1000000001 + 5;
    // Runs the whole sequence for each type column on a row of its own, so a mistake in one of
    // five similar setters is found and named by the trace.
    for (const auto& column : Definitions<TypeParam>::Types()) {
        SCOPED_TRACE(column.name);
        DbId id;
        {
            TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
            (row.*column.set)(FieldType::FromRaw(5));
            row.Save(true);
            id = Definitions<TypeParam>::Id(row);
        }
        // Opened from the stored row, so 5 is the reference against which the changes below are
        // measured.
        TypeParam row(id, this->Key(), false);
        Recorder<Record> records;
        row.RegisterInstanceCallback(&Recorder<Record>::Receive, &records);

        (row.*column.set)(FieldType::FromRaw(withHistory));
        EXPECT_EQ((row.*column.get)().RawVal(), withHistory);
        // Asks about this column alone. A comparison that dropped the history offset would see 5
        // against 5 and lose the change.
        EXPECT_FALSE(row.IsUpToDate(column.index));
        EXPECT_EQ(records.records.size(), 1u);
        StatementLog::Clear();
        row.Save(true);
        // The update names just the changed column, and the number stands in it bare and whole.
        EXPECT_EQ(StatementLog::Writes(), (std::vector<std::string>{std::string("UPDATE ") + Definitions<TypeParam>::Table() + " SET " +
                                                      column.name + " = 1000000006 WHERE entry_id = " +
                                                      std::to_string(id.GetId())}));
        EXPECT_EQ(this->Stored(column, id), "1000000006");

        (row.*column.set)(FieldType::FromRaw(withHistory));
        // Setting what the row already has sends no second record.
        EXPECT_EQ(records.records.size(), 1u) << "the same number is no change";
        (row.*column.set)(FieldType::FromRaw(5));
        (row.*column.set)(FieldType::FromRaw(withHistory));
        // Since the save the stored number is 1000000006, so going to 5 and back again leaves
        // nothing to write.
        EXPECT_TRUE(row.IsUpToDate(column.index)) << "back to the stored number";

        // The detour through another type, with a save after each step, still ends where it should.
        (row.*column.set)(FieldType::FromRaw(6));
        // Saved in between, so that each step has a new stored number to compare with; the history
        // offset must be gone after the last one.
        row.Save(true);
        (row.*column.set)(FieldType::FromRaw(5));
        row.Save(true);
        EXPECT_EQ(this->Stored(column, id), "5");
    }

    // On a new row the reference is the object's default, raw number and all.
    const auto column = Definitions<TypeParam>::Types().front();
    // The default of a type column is 0, and 1000000001 is that type with the history offset
    // added. The two differ only in the offset, so this shows that a new row compares raw numbers
    // too.
    TypeParam fresh(DbId(DbId::NEW_ID), this->Key(), false);
    (fresh.*column.set)(FieldType::FromRaw(1000000001));
    EXPECT_EQ((fresh.*column.get)().RawVal(), 1000000001);
    EXPECT_FALSE(fresh.IsUpToDate(column.index));
}

}  // namespace
