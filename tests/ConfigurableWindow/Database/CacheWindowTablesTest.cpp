// What the local-cache classes of the text-field definitions, the window definitions (window
// types, window entries, sizers, special, field and table-link entries) and the relation links
// have of their own: their columns and statements as the table definitions give them, their own
// queries with their texts, bind order and row order, their literal forms and the relation
// links' change record. The behaviour they share runs over every class in CacheTablePatternTest.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowWindowTypeAccess.h"
#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"

namespace {

using TableTypeText = CacheConfigurableWindowTableTypeTextAccess;
using WindowType = CacheConfigurableWindowWindowTypeAccess;
using WindowEntry = CacheConfigurableWindowWindowEntryAccess;
using GUISizer = CacheConfigurableWindowGUISizerAccess;
using GUISpecialEntry = CacheConfigurableWindowGUISpecialEntryAccess;
using GUIEntry = CacheConfigurableWindowGUIEntryAccess;
using TableLinkEntry = CacheConfigurableWindowTableLinkEntryAccess;
using RelationData = CacheConfigurableWindowRelationDataAccess;

using ConfigurableWindow::FieldType;
using ConfigurableWindow::NormalEntryType;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SelectorType;
using ConfigurableWindow::SizerType;
using ConfigurableWindow::SpecialEntryType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableLinkEntryType;
using ConfigurableWindow::WindowId;

// 64-bit parts above 2^32, so that a 32-bit conversion anywhere on the way shows.
constexpr int64_t kBig = 5000000000LL;

// ---------------------------------------------------------------------------------------------
// Columns and statements, written out from the table definitions.

std::vector<ColumnFact> Triple(const std::string& reference)
{
    // Expands one reference into its three column facts, in the order the tables keep them:
    // Triple("Table1") gives Table1_BV, Table1_CID and Table1_CEID with default texts 1, -1 and
    // -1. The first two share a value-type code and the third has another, in line with the 64-bit
    // and 32-bit values that the queries below bind for them.
    return {{reference + "_BV", 8, "1", false}, {reference + "_CID", 8, "-1", false}, {reference + "_CEID", 4, "-1", false}};
}

std::vector<ColumnFact> Join(std::initializer_list<std::vector<ColumnFact>> parts)
{
    // Concatenates the parts in the order given, and that order is the expected column order. The
    // elements of an initializer_list are const, so the facts are copied into the result rather
    // than moved.
    std::vector<ColumnFact> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Shared by the tables that keep a display order and display bytes, so that one change of type
// code or default reaches all of their lists.
const ColumnFact kDisplayOrder{"DisplayOrder", 4, "0", false};
// The one own column whose last field, the BLOB flag, is true. The own queries match this by
// selecting it as QUOTE(DisplayData).
const ColumnFact kDisplayData{"DisplayData", 6, "", true};

// Per class: its own columns (after entry_id, before the fourteen bookkeeping columns) and its
// prepared statements in the order the table definition gives them.
template <class Class>
struct Facts;

template <>
struct Facts<TableTypeText> {
    static std::vector<ColumnFact> Own()
    {
        // Three groups of ten numbered columns follow the two keys. With entry_id at index 0, the
        // used flags take 3 to 12, the labels 13 to 22 and the types 23 to 32. The literal cases
        // (3, 13, 23) and FieldTypeColumn (26) rely on these positions, so a column added here
        // moves them as well.
        std::vector<ColumnFact> own = {{"TableId", 9, "0", false}, {"SubTableId", 11, "0", false}};
        for (int i = 0; i < 10; ++i) own.push_back({"TextEntriesUsed_" + std::to_string(i), 5, "0", false});
        for (int i = 0; i < 10; ++i) own.push_back({"TextEntriesLabels_" + std::to_string(i), 0, "", false});
        for (int i = 0; i < 10; ++i) own.push_back({"TextEntriesTypes_" + std::to_string(i), 20, "0", false});
        return own;
    }
    static std::vector<uint32_t> Own(const TableTypeText::Table& t) { return {t.GetByTableId_StatementId}; }
};

template <>
struct Facts<WindowType> {
    static std::vector<ColumnFact> Own()
    {
        // DisplayOrder stands in the middle of the table at index 5, which puts SelectorType at 6
        // and the selector's triple at 7 to 9. The literal case for SelectorId_BV therefore uses
        // column 7.
        return {{"WindowId", 15, "0", false},     {"Name", 0, "", false},          {"IsForSearch", 5, "0", false},
                {"MainTableId", 9, "0", false},   {"DisplayOrder", 4, "0", false}, {"SelectorType", 14, "0", false},
                {"SelectorId_BV", 8, "1", false}, {"SelectorId_CID", 8, "-1", false}, {"SelectorId_CEID", 4, "-1", false}};
    }
    static std::vector<uint32_t> Own(const WindowType::Table& t)
    {
        // The order is part of the expectation, because the test demands consecutive statement
        // numbers. These four follow the seven synchronisation statements, so they must be the
        // first number plus 7, 8, 9 and 10.
        return {t.GetAll_StatementId, t.GetByWindowId_StatementId, t.GetBySearchAndMainTableId_StatementId,
                t.GetBySearch_StatementId};
    }
};

template <>
struct Facts<WindowEntry> {
    static std::vector<ColumnFact> Own() { return {{"WindowId", 15, "0", false}, kDisplayData}; }
    static std::vector<uint32_t> Own(const WindowEntry::Table& t) { return {t.GetByWindowId_StatementId}; }
};

template <>
struct Facts<GUISizer> {
    static std::vector<ColumnFact> Own()
    {
        // The kind column lies between the two references: the window entry takes 1 to 3,
        // SizerType 4, the parent 5 to 7, DisplayOrder 8 and DisplayData 9. ColumnTextsReadBack
        // uses 4 for the kind and 7 for the parent's last part.
        return Join({Triple("WindowEntryID"), {{"SizerType", 16, "0", false}}, Triple("ParentGUISizerID"),
                     {kDisplayOrder, kDisplayData}});
    }
    static std::vector<uint32_t> Own(const GUISizer::Table& t) { return {t.GetByWindowAndParent_StatementId}; }
};

template <>
struct Facts<GUISpecialEntry> {
    static std::vector<ColumnFact> Own()
    {
        // Here the kind comes first and both references follow it, unlike in the sizer table.
        // WindowEntryID_CEID is therefore column 4, the index its literal case uses.
        return Join({{{"SpecialEntryType", 17, "0", false}}, Triple("WindowEntryID"), Triple("ParentGUISizerID"),
                     {kDisplayOrder, kDisplayData}});
    }
    static std::vector<uint32_t> Own(const GUISpecialEntry::Table& t) { return {t.GetBySizer_StatementId}; }
};

template <>
struct Facts<GUIEntry> {
    static std::vector<ColumnFact> Own()
    {
        // The parent's triple precedes the window entry's in this table, the reverse of the other
        // three element tables. After the six reference columns come NormalEntryType at 7, the
        // path at 8, the sub-table index at 11 and FieldType at 12, indexes that later tests give
        // as plain numbers.
        return Join({Triple("ParentGUISizerID"), Triple("WindowEntryID"),
                     {{"NormalEntryType", 18, "0", false},
                      {"FieldRelationPath", 21, "", false},
                      {"FieldTableId", 9, "0", false},
                      {"FieldSubTableId", 11, "0", false},
                      {"FieldSubTableIndex", 12, "0", false},
                      {"FieldType", 20, "0", false},
                      kDisplayOrder,
                      kDisplayData}});
    }
    static std::vector<uint32_t> Own(const GUIEntry::Table& t) { return {t.GetBySizer_StatementId}; }
};

template <>
struct Facts<TableLinkEntry> {
    static std::vector<ColumnFact> Own()
    {
        // The three link-specific columns lead, so the path is column 2 and the relation id column
        // 3, ahead of both references.
        return Join({{{"TableLinkEntryType", 19, "0", false},
                      {"FieldRelationPath", 21, "", false},
                      {"FieldRelationId", 10, "0", false}},
                     Triple("WindowEntryID"),
                     Triple("ParentGUISizerID"),
                     {kDisplayOrder, kDisplayData}});
    }
    static std::vector<uint32_t> Own(const TableLinkEntry::Table& t) { return {t.GetBySizer_StatementId}; }
};

template <>
struct Facts<RelationData> {
    static std::vector<ColumnFact> Own()
    {
        // Two triples after the relation id: Table1 takes columns 2 to 4 and Table2 columns 5 to
        // 7. Both sides have the same types and defaults, so only the names and positions tell
        // them apart.
        return Join({{{"RelationId", 10, "0", false}}, Triple("Table1"), Triple("Table2")});
    }
    static std::vector<uint32_t> Own(const RelationData::Table& t)
    {
        // Seven own statements, expected at the first statement number plus 7 to 13. Moving a
        // query in the table definition changes its number, and this list has to follow.
        return {t.GetAll_StatementId,         t.GetAllByTable1_StatementId, t.GetByTable1_StatementId,
                t.GetAllByTable2_StatementId, t.GetByTable2_StatementId,    t.GetByTable1Table2_StatementId,
                t.GetByAll_StatementId};
    }
};

template <class Table>
std::vector<uint32_t> SyncStatements(const Table& t)
{
    // These come first in the expected numbering, and SearchEntriesToAdd supplies the base from
    // which the other numbers are counted.
    return {t.SearchEntriesToAdd_StatementId, t.SearchEntriesToDelete_StatementId, t.SearchEntriesToUpdate_StatementId,
            t.SearchByRemoteId_StatementId,   t.SearchAllEntries_StatementId,      t.SearchByID_StatementId,
            t.SearchByFKId_StatementId};
}

// One body runs for all eight classes. As the fixture is a template, its base depends on the type
// parameter, and members such as Key() have to be reached through this-> inside the test.
template <class Class>
class CacheOwnColumns : public CacheTableTest {};

using Classes = ::testing::Types<TableTypeText, WindowType, WindowEntry, GUISizer, GUISpecialEntry, GUIEntry,
                                 TableLinkEntry, RelationData>;
// GoogleTest needs the suite bound to its type list before the first TYPED_TEST that uses it. A
// class added to the list also needs a Facts specialisation, since the primary template is
// declared without a body.
TYPED_TEST_SUITE(CacheOwnColumns, Classes);

// Every column in order with its value-type code, default text and BLOB flag; the seven
// synchronisation statements first, then the own queries in the definition's order, each
// prepared once (the relation links' last two queries share a text, not a statement); and the
// column index one past the last refused with the flag array's text.
TYPED_TEST(CacheOwnColumns, ColumnsAndStatementsAreTheTablesOwn)
{
    // The expected list is built as entry_id, then the class's own columns, then the shared
    // bookkeeping columns. Position in this vector is the column index, so its size is also the
    // first index that has no column.
    std::vector<ColumnFact> expected = {{"entry_id", 3, "-1", false}};
    for (const auto& part : {Facts<TypeParam>::Own(), SyncColumns()}) {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    // A fatal failure inside a helper returns only from that helper. The wrapper ends the test
    // here too, so that wrong columns do not lead to a string of follow-up failures below.
    ASSERT_NO_FATAL_FAILURE(ExpectColumns<TypeParam>(this->Key(), expected));

    const auto& table = TypeParam::GetTable(this->Key());
    std::vector<uint32_t> statements = SyncStatements(table);
    for (uint32_t id : Facts<TypeParam>::Own(table)) {
        statements.push_back(id);
    }
    // Checks that the numbers are consecutive, not what the first one is, so the test does not
    // depend on where the numbering starts. A statement prepared twice, or in another place, would
    // leave a gap or exchange two numbers. The text-field definitions have 8 statements, the
    // relation links 14.
    for (uint32_t i = 1; i < statements.size(); ++i) {
        EXPECT_EQ(statements[i], statements[0] + i) << "statement " << i + 1;
    }

    const uint32_t count = static_cast<uint32_t>(expected.size());
    // An unsaved row is enough, because the index is checked against the row's in-memory flags.
    // With 22 expected columns, for instance, the valid indexes are 0 to 21 and the call with 22
    // must raise "Invalid id : 22 (nb_elements : 22)".
    TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
    const std::string text = "Invalid id : " + std::to_string(count) + " (nb_elements : " + std::to_string(count) + ")";
    ExpectRaises<MyArray<bool>::InvalidParameter>([&] { row.IsUpToDate(count); }, "GetElement", text.c_str());
}

// ---------------------------------------------------------------------------------------------
// The own queries: each runs its statement with the text the table definition gives and binds
// its arguments, as unquoted texts, in the definition's order.

struct QueryCase {
    // Serves both as the printed form and as the suffix of the test's name, so it must be unique
    // within the suite and made of letters, digits and underscores.
    const char* name;
    const char* sql;
    // The bound values in placeholder order, as the text between the quotes. The first is the
    // deleted flag, since the WHERE clause of these statements starts with it.
    std::vector<std::string> arguments;
    // Calls the query with the database key and drops the result: these cases look at the
    // statement that was run, not at the rows it finds.
    std::function<void(const MyString&)> run;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case by name.
// Without it, a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.name; }

class OwnQuery : public CacheTableTest, public ::testing::WithParamInterface<QueryCase> {};

// Builds the statement as the log should show it, by replacing the placeholders from left to right
// with quoted arguments. "A == ? AND B == ?" with 0 and 7 becomes "A == '0' AND B == '7'". The
// text is taken by value because it is edited in place.
std::string WithArguments(std::string sql, const std::vector<std::string>& arguments)
{
    size_t at = 0;
    for (const std::string& argument : arguments) {
        at = sql.find('?', at);
        if (at == std::string::npos) {
            // This marker matches no statement, so a case with too many arguments fails with a
            // readable reason. With too few, the leftover question marks stay in the text and the
            // comparison fails on those.
            return "(more arguments than placeholders)";
        }
        const std::string quoted = "'" + argument + "'";
        sql.replace(at, 1, quoted);
        // Continues behind the inserted text, so a question mark inside an argument would not be
        // taken for the next placeholder.
        at += quoted.size();
    }
    return sql;
}

TEST_P(OwnQuery, RunsItsTextWithItsArgumentsInOrder)
{
    const QueryCase& c = GetParam();
    // The first run also triggers the one-time set-up, whose statements would otherwise be logged
    // together with the query. Clearing the log between the two runs leaves just what the query
    // itself does on an existing table.
    c.run(Key());  // the database and the Table exist from here on
    StatementLog::Clear();
    c.run(Key());
    const std::vector<std::string> texts = StatementLog::Texts();
    const std::vector<std::string> statements = StatementLog::Statements();
    // Fatal, because the next lines read element 0. It also pins down that the query runs exactly
    // one statement when no change is waiting to be written.
    ASSERT_EQ(texts.size(), 1u) << "a flush with nothing pending writes nothing";
    EXPECT_EQ(texts[0], c.sql);
    // The text check above covers the SQL with its placeholders; this one covers the bound values.
    // Two arguments exchanged in the call would leave the text alone and show up here.
    EXPECT_EQ(statements[0], WithArguments(c.sql, c.arguments));
}

// Named for the usual first argument, the deleted flag: false selects live rows. Both constants
// also serve as the search flag, so GetBySearch(kLive, kLive) asks for live window types that are
// not for searching.
const Bool kLive(false);
const Bool kYes(true);

// The texts are compared character by character, so a change of column list, spacing or sort order
// in a definition needs the same change here. Reference parts get six different values,
// 5000000001, 5000000002, 3, 5000000004, 5000000005 and -6, so that no two can be exchanged or cut
// to 32 bits without a failure.
INSTANTIATE_TEST_SUITE_P(
    Tables, OwnQuery,
    ::testing::Values(
        QueryCase{"TableTypeText_GetByTableId",
                  "SELECT entry_id, TableId, SubTableId FROM ConfigurableWindowTableTypeText WHERE DbSyncLocallyDeleted == ? "
                  "AND TableId == ? AND SubTableId == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
                  "DbSyncFKClientEntryId, entry_id",
                  {"0", "-1003", "2"},
                  [](const MyString& k) { TableTypeText::GetByTableId(kLive, TableId::From(-1003), SubTableId::From(2), k); }},
        QueryCase{"WindowType_GetAll",
                  "SELECT entry_id, WindowId, Name, IsForSearch, MainTableId, SelectorType, SelectorId_BV, SelectorId_CID, "
                  "SelectorId_CEID FROM ConfigurableWindowWindowType WHERE DbSyncLocallyDeleted == ? ORDER BY "
                  "DisplayOrder, entry_id",
                  {"1"},
                  [](const MyString& k) { WindowType::GetAll(kYes, k); }},
        QueryCase{"WindowType_GetByWindowId",
                  "SELECT entry_id, WindowId, Name, IsForSearch, MainTableId, SelectorType, SelectorId_BV, SelectorId_CID, "
                  "SelectorId_CEID FROM ConfigurableWindowWindowType WHERE DbSyncLocallyDeleted == ? AND WindowId == ? "
                  "ORDER BY DisplayOrder, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id",
                  {"0", "7"},
                  [](const MyString& k) { WindowType::GetByWindowId(kLive, WindowId::From(7), k); }},
        QueryCase{"WindowType_GetBySearchAndMainTableId",
                  "SELECT entry_id, WindowId, Name, IsForSearch, MainTableId, SelectorType, SelectorId_BV, SelectorId_CID, "
                  "SelectorId_CEID FROM ConfigurableWindowWindowType WHERE DbSyncLocallyDeleted == ? AND IsForSearch == ? "
                  "AND MainTableId == ? ORDER BY DisplayOrder, entry_id",
                  {"0", "1", "2"},
                  [](const MyString& k) { WindowType::GetBySearchAndMainTableId(kLive, kYes, TableId::From(2), k); }},
        QueryCase{"WindowType_GetBySearch",
                  "SELECT entry_id, WindowId, Name, IsForSearch, MainTableId, SelectorType, SelectorId_BV, SelectorId_CID, "
                  "SelectorId_CEID FROM ConfigurableWindowWindowType WHERE DbSyncLocallyDeleted == ? AND IsForSearch == ? "
                  "ORDER BY DisplayOrder, entry_id",
                  {"0", "1"},
                  [](const MyString& k) { WindowType::GetBySearch(kLive, kYes, k); }},
        QueryCase{"WindowEntry_GetByWindowId",
                  "SELECT entry_id, QUOTE(DisplayData) AS DisplayData FROM ConfigurableWindowWindowEntry WHERE "
                  "DbSyncLocallyDeleted == ? AND WindowId == ? ORDER BY entry_id",
                  {"0", "42"},
                  [](const MyString& k) { WindowEntry::GetByWindowId(kLive, WindowId::From(42), k); }},
        QueryCase{"GUISizer_GetByWindowAndParent",
                  "SELECT entry_id, WindowEntryID_BV, WindowEntryID_CID, WindowEntryID_CEID, SizerType, DisplayOrder, "
                  "QUOTE(DisplayData) AS DisplayData FROM ConfigurableWindowGUISizer WHERE DbSyncLocallyDeleted == ? AND "
                  "WindowEntryID_BV == ? AND WindowEntryID_CID == ? AND WindowEntryID_CEID == ? AND ParentGUISizerID_BV == ? "
                  "AND ParentGUISizerID_CID == ? AND ParentGUISizerID_CEID == ? ORDER BY DisplayOrder, entry_id",
                  {"0", "5000000001", "5000000002", "3", "5000000004", "5000000005", "-6"},
                  [](const MyString& k) {
                      // Seven placeholders are filled: the deleted flag, three parts of the window
                      // entry and three of the parent. The negative last part also checks that the
                      // sign survives the conversion to text.
                      GUISizer::GetByWindowAndParent(kLive, kBig + 1, kBig + 2, 3, kBig + 4, kBig + 5, -6, k);
                  }},
        QueryCase{"GUISpecialEntry_GetBySizer",
                  "SELECT entry_id, SpecialEntryType, DisplayOrder, QUOTE(DisplayData) AS DisplayData FROM "
                  "ConfigurableWindowGUISpecialEntry WHERE DbSyncLocallyDeleted == ? AND WindowEntryID_BV == ? AND "
                  "WindowEntryID_CID == ? AND WindowEntryID_CEID == ? AND ParentGUISizerID_BV == ? AND ParentGUISizerID_CID "
                  "== ? AND ParentGUISizerID_CEID == ? ORDER BY DisplayOrder, entry_id",
                  {"0", "5000000001", "5000000002", "3", "5000000004", "5000000005", "-6"},
                  [](const MyString& k) {
                      GUISpecialEntry::GetBySizer(kLive, kBig + 1, kBig + 2, 3, kBig + 4, kBig + 5, -6, k);
                  }},
        // The window entry is bound before the parent sizer, although the parent's columns come
        // first in the table.
        QueryCase{"GUIEntry_GetBySizer",
                  "SELECT entry_id, FieldRelationPath, FieldTableId, FieldSubTableId, FieldSubTableIndex, FieldType, "
                  "NormalEntryType, DisplayOrder, QUOTE(DisplayData) AS DisplayData FROM ConfigurableWindowGUIEntry WHERE "
                  "DbSyncLocallyDeleted == ? AND WindowEntryID_BV == ? AND WindowEntryID_CID == ? AND WindowEntryID_CEID == "
                  "? AND ParentGUISizerID_BV == ? AND ParentGUISizerID_CID == ? AND ParentGUISizerID_CEID == ? ORDER BY "
                  "DisplayOrder, entry_id",
                  {"0", "5000000001", "5000000002", "3", "5000000004", "5000000005", "-6"},
                  [](const MyString& k) { GUIEntry::GetBySizer(kLive, kBig + 1, kBig + 2, 3, kBig + 4, kBig + 5, -6, k); }},
        QueryCase{"TableLinkEntry_GetBySizer",
                  "SELECT entry_id, TableLinkEntryType, FieldRelationPath, FieldRelationId, DisplayOrder, QUOTE(DisplayData) "
                  "AS DisplayData FROM ConfigurableWindowTableLinkEntry WHERE DbSyncLocallyDeleted == ? AND WindowEntryID_BV "
                  "== ? AND WindowEntryID_CID == ? AND WindowEntryID_CEID == ? AND ParentGUISizerID_BV == ? AND "
                  "ParentGUISizerID_CID == ? AND ParentGUISizerID_CEID == ? ORDER BY DisplayOrder, entry_id",
                  {"0", "5000000001", "5000000002", "3", "5000000004", "5000000005", "-6"},
                  [](const MyString& k) {
                      TableLinkEntry::GetBySizer(kLive, kBig + 1, kBig + 2, 3, kBig + 4, kBig + 5, -6, k);
                  }},
        QueryCase{"RelationData_GetAll",
                  "SELECT entry_id, RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID FROM "
                  "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == ? AND RelationId == ? ORDER BY entry_id",
                  {"0", "9"},
                  [](const MyString& k) { RelationData::GetAll(kLive, RelationId::From(9), k); }},
        QueryCase{"RelationData_GetAllByTable1",
                  "SELECT entry_id, RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID FROM "
                  "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == ? AND Table1_BV == ? AND Table1_CID == ? "
                  "AND Table1_CEID == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, "
                  "entry_id",
                  {"0", "5000000001", "5000000002", "3"},
                  [](const MyString& k) { RelationData::GetAllByTable1(kLive, kBig + 1, kBig + 2, 3, k); }},
        QueryCase{"RelationData_GetByTable1",
                  "SELECT entry_id, RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID FROM "
                  "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == ? AND RelationId == ? AND Table1_BV == ? "
                  "AND Table1_CID == ? AND Table1_CEID == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
                  "DbSyncFKClientEntryId, entry_id",
                  {"0", "9", "5000000001", "5000000002", "3"},
                  [](const MyString& k) { RelationData::GetByTable1(kLive, RelationId::From(9), kBig + 1, kBig + 2, 3, k); }},
        QueryCase{"RelationData_GetAllByTable2",
                  "SELECT entry_id, RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID FROM "
                  "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == ? AND Table2_BV == ? AND Table2_CID == ? "
                  "AND Table2_CEID == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, "
                  "entry_id",
                  {"0", "5000000004", "5000000005", "-6"},
                  [](const MyString& k) { RelationData::GetAllByTable2(kLive, kBig + 4, kBig + 5, -6, k); }},
        QueryCase{"RelationData_GetByTable2",
                  "SELECT entry_id, RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID FROM "
                  "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == ? AND RelationId == ? AND Table2_BV == ? "
                  "AND Table2_CID == ? AND Table2_CEID == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
                  "DbSyncFKClientEntryId, entry_id",
                  {"0", "9", "5000000004", "5000000005", "-6"},
                  [](const MyString& k) { RelationData::GetByTable2(kLive, RelationId::From(9), kBig + 4, kBig + 5, -6, k); }},
        QueryCase{"RelationData_GetByTable1Table2",
                  "SELECT entry_id, RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID FROM "
                  "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == ? AND RelationId == ? AND Table1_BV == ? "
                  "AND Table1_CID == ? AND Table1_CEID == ? AND Table2_BV == ? AND Table2_CID == ? AND Table2_CEID == ? "
                  "ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id",
                  {"0", "9", "5000000001", "5000000002", "3", "5000000004", "5000000005", "-6"},
                  [](const MyString& k) {
                      // The relation id is bound second, between the deleted flag and the first
                      // triple, which makes eight arguments in all. The Table1 parts come before
                      // the Table2 parts in the call as well as in the text.
                      RelationData::GetByTable1Table2(kLive, RelationId::From(9), kBig + 1, kBig + 2, 3, kBig + 4, kBig + 5,
                                                      -6, k);
                  }},
        QueryCase{"RelationData_GetByAll",
                  "SELECT entry_id, RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID FROM "
                  "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == ? AND RelationId == ? AND Table1_BV == ? "
                  "AND Table1_CID == ? AND Table1_CEID == ? AND Table2_BV == ? AND Table2_CID == ? AND Table2_CEID == ? "
                  "ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id",
                  {"0", "9", "5000000001", "5000000002", "3", "5000000004", "5000000005", "-6"},
                  [](const MyString& k) {
                      RelationData::GetByAll(kLive, RelationId::From(9), kBig + 1, kBig + 2, 3, kBig + 4, kBig + 5, -6, k);
                  }}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The queries by sizer of the four element tables: exact match on all six reference parts, the
// window entry's before the parent's, live rows only, by DisplayOrder then entry_id.

struct Reference {
    int64_t bv;
    int64_t cid;
    int32_t ceid;
    // Compares all three parts. Link's own defaulted comparison depends on it, and with that every
    // EXPECT_EQ on whole links.
    bool operator==(const Reference&) const = default;
};
// The two references differ in all three parts. Exchanging them therefore gives a different key,
// which the swapped row in the element test needs.
const Reference kWindowEntry{kBig + 1, kBig + 2, 3};
const Reference kParent{kBig + 4, kBig + 5, -6};

// How a test reaches one element table: its kind setter, the kind in a query result and its
// query by window entry and parent sizer.
template <class Class, class KindType, void (Class::*SetKindColumn)(const KindType&), class Result,
          KindType Result::*KindColumn,
          MyArray<Result> (*ByReferences)(const Bool&, const Int64&, const Int64&, const Int32&, const Int64&,
                                          const Int64&, const Int32&, const MyString&)>
struct SizerKeyedBy {
    // The setter is a pointer to member given as a template argument, so the call has to be
    // written with the object and the pointer in parentheses. From turns the plain number into the
    // table's own kind type.
    static void SetKind(Class& row, int32_t kind) { (row.*SetKindColumn)(KindType::From(kind)); }
    static int32_t Kind(const Result& r) { return (r.*KindColumn).Val(); }
    // Gives the four tables one call shape although their queries differ in name and result type.
    // The window entry is passed before the parent, in the order of the query's parameters; all
    // six parts are plain integers, so the compiler would not notice an exchange.
    static MyArray<Result> Query(bool deleted, const Reference& w, const Reference& p, const MyString& key)
    {
        return ByReferences(Bool(deleted), w.bv, w.cid, w.ceid, p.bv, p.cid, p.ceid, key);
    }
};

// Declared without a body, so that using an element class that has no specialisation fails to
// compile instead of testing the wrong thing.
template <class Class>
struct SizerKeyed;

// The sizer table's query has its own name and result type, GetByWindowAndParent, where the other
// three tables use GetBySizer. The rest of the test sees no difference.
template <>
struct SizerKeyed<GUISizer>
    : SizerKeyedBy<GUISizer, SizerType, &GUISizer::SetSizerType, GUISizer::GetByWindowAndParentResult_t,
                   &GUISizer::GetByWindowAndParentResult_t::SizerType, &GUISizer::GetByWindowAndParent> {};
template <>
struct SizerKeyed<GUISpecialEntry>
    : SizerKeyedBy<GUISpecialEntry, SpecialEntryType, &GUISpecialEntry::SetSpecialEntryType,
                   GUISpecialEntry::GetBySizerResult_t, &GUISpecialEntry::GetBySizerResult_t::SpecialEntryType,
                   &GUISpecialEntry::GetBySizer> {};
template <>
struct SizerKeyed<GUIEntry>
    : SizerKeyedBy<GUIEntry, NormalEntryType, &GUIEntry::SetNormalEntryType, GUIEntry::GetBySizerResult_t,
                   &GUIEntry::GetBySizerResult_t::NormalEntryType, &GUIEntry::GetBySizer> {};
template <>
struct SizerKeyed<TableLinkEntry>
    : SizerKeyedBy<TableLinkEntry, TableLinkEntryType, &TableLinkEntry::SetTableLinkEntryType,
                   TableLinkEntry::GetBySizerResult_t, &TableLinkEntry::GetBySizerResult_t::TableLinkEntryType,
                   &TableLinkEntry::GetBySizer> {};

template <class Class>
class CacheSizerChildren : public CacheTableTest {
protected:
    using K = SizerKeyed<Class>;

    // A saved row of kind `kind` (its entry_id order is the order of the calls).
    void Insert(const Reference& w, const Reference& p, int32_t order, int32_t kind, bool deleted = false)
    {
        // Builds the row through the public setters, as a caller would, instead of writing SQL.
        // The kind doubles as a label: the test recognises a row in a result by it.
        Class row(DbId(DbId::NEW_ID), this->Key(), false);
        row.SetWindowEntryID_BV(w.bv);
        row.SetWindowEntryID_CID(w.cid);
        row.SetWindowEntryID_CEID(w.ceid);
        row.SetParentGUISizerID_BV(p.bv);
        row.SetParentGUISizerID_CID(p.cid);
        row.SetParentGUISizerID_CEID(p.ceid);
        row.SetDisplayOrder(order);
        // The kind's low byte sits between 0x00 and 0xFF. Bytes cut off at the first zero or
        // passed through a text conversion would not compare equal later, and bytes taken from
        // another row would show the wrong label.
        row.SetDisplayData(Bytes({0x00, static_cast<uint8_t>(kind), 0xFF}));
        row.SetDbSyncLocallyDeleted(deleted);
        K::SetKind(row, kind);
        row.Save(true);
    }
};

using SizerKeyedClasses = ::testing::Types<GUISizer, GUISpecialEntry, GUIEntry, TableLinkEntry>;
TYPED_TEST_SUITE(CacheSizerChildren, SizerKeyedClasses);

TYPED_TEST(CacheSizerChildren, ExactReferencesLiveRowsInDisplayOrder)
{
    using K = SizerKeyed<TypeParam>;
    // Differs from kParent in the last part alone, -5 instead of -6, so a query that left out this
    // part would wrongly return the row of kind 3.
    const Reference otherParent{kParent.bv, kParent.cid, kParent.ceid + 1};
    // Each row that must stay out of the live result, kinds 3, 4 and 6, has display order 0, below
    // the matching rows' 1 and 2. If a filter failed, the stray row would appear at the front, not
    // just change the count.
    this->Insert(kWindowEntry, kParent, 2, 1);
    this->Insert(kWindowEntry, kParent, 1, 2);
    this->Insert(kWindowEntry, otherParent, 0, 3);
    this->Insert(kParent, kWindowEntry, 0, 4);  // the two references swapped
    this->Insert(kWindowEntry, kParent, 1, 5);
    this->Insert(kWindowEntry, kParent, 0, 6, true);

    const auto live = K::Query(false, kWindowEntry, kParent, this->Key());
    ASSERT_EQ(live.GetSize(), 3u);
    // Three rows match. Kinds 2 and 5 share display order 1 and keep their insertion order, and
    // kind 1 follows with order 2, although it was inserted first.
    const int32_t kinds[] = {2, 5, 1};  // DisplayOrder 1, 1 (later entry_id), 2
    const int32_t orders[] = {1, 1, 2};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(K::Kind(live.GetElement(i)), kinds[i]) << i;
        EXPECT_EQ(live.GetElement(i).DisplayOrder.GetValue(), orders[i]) << i;
        EXPECT_TRUE(live.GetElement(i).DisplayData == Bytes({0x00, static_cast<uint8_t>(kinds[i]), 0xFF})) << i;
    }
    // Confirms that the tie between the first two rows is settled by ascending entry_id, the
    // second sort key.
    EXPECT_LT(live.GetElement(0).Id.GetId(), live.GetElement(1).Id.GetId());

    // The same key with the deleted flag set finds just the row left out above. The flag chooses
    // one of two disjoint sets; it does not add deleted rows to live ones.
    const auto deleted = K::Query(true, kWindowEntry, kParent, this->Key());
    ASSERT_EQ(deleted.GetSize(), 1u);
    EXPECT_EQ(K::Kind(deleted.GetElement(0)), 6);

    // With the references exchanged, the row saved that way round is the one match. This proves
    // that window entry and parent are not mixed up between writing and querying.
    const auto swapped = K::Query(false, kParent, kWindowEntry, this->Key());
    ASSERT_EQ(swapped.GetSize(), 1u);
    EXPECT_EQ(K::Kind(swapped.GetElement(0)), 4);
    // Asks with the default values of a reference triple as the parent. No row was saved with
    // them, and the answer must be an empty array, not an error.
    EXPECT_EQ(K::Query(false, kWindowEntry, Reference{1, -1, -1}, this->Key()).GetSize(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The relation links. Their change record carries, beside the modified flags, the seven link
// values as the row stood before the change (kind 1) or as it stands (kinds 0, 2, 3, 4).

struct Link {
    int32_t relation;
    Reference first;
    Reference second;
    bool operator==(const Link&) const = default;
};

// Lets a failed comparison of links print all seven values, so the part that differs can be seen
// at once.
void PrintTo(const Link& l, std::ostream* out)
{
    *out << "{" << l.relation << ", (" << l.first.bv << ", " << l.first.cid << ", " << l.first.ceid << "), ("
         << l.second.bv << ", " << l.second.cid << ", " << l.second.ceid << ")}";
}

// A change record or a query result: both name the link fields after the columns.
template <class T>
Link LinkOf(const T& r)
{
    // Relies on the member names alone, so it compiles for any record with these seven fields.
    // RelationId is read with Val() because it is an identifier type, while the plain integer
    // columns use GetValue().
    return {r.RelationId.Val(),
            {r.Table1_BV.GetValue(), r.Table1_CID.GetValue(), r.Table1_CEID.GetValue()},
            {r.Table2_BV.GetValue(), r.Table2_CID.GetValue(), r.Table2_CEID.GetValue()}};
}

// Seven separate setter calls, not one atomic change. A listener registered beforehand can hear
// about the parts while the link is half written, so tests that count records register afterwards
// or clear what was heard.
void SetLink(RelationData& row, const Link& l)
{
    row.SetRelationId(RelationId::From(l.relation));
    row.SetTable1_BV(l.first.bv);
    row.SetTable1_CID(l.first.cid);
    row.SetTable1_CEID(l.first.ceid);
    row.SetTable2_BV(l.second.bv);
    row.SetTable2_CID(l.second.cid);
    row.SetTable2_CEID(l.second.ceid);
}

using LinkRecord = RelationData::CallbackData_t;
const Link kLink{9, kWindowEntry, kParent};

class CacheRelationLinks : public CacheTableTest {
protected:
    // Saves a link and returns its id, read after Save. The foreign key's backup version is a
    // parameter because it is the first sort key of the queries by record, and giving it lets a
    // test choose an order other than that of insertion.
    DbId InsertLink(const Link& l, int64_t fkBackupVersion = 0, bool deleted = false)
    {
        RelationData row(DbId(DbId::NEW_ID), Key(), false);
        SetLink(row, l);
        row.SetDbSyncFKBackupVersion(fkBackupVersion);
        row.SetDbSyncLocallyDeleted(deleted);
        row.Save(true);
        return row.GetConfigurableWindowRelationDataID();
    }
};

struct LinkWrite {
    // Must be spelled exactly as in kLinkFlags, since the test finds the one flag that should be
    // set by comparing these names.
    const char* column;
    std::function<void(RelationData&)> write;
};

// The modified flags that the link's listeners read.
const std::vector<std::pair<const char*, bool LinkRecord::*>> kLinkFlags = {
    {"RelationId", &LinkRecord::RelationIdModified},
    {"Table1_BV", &LinkRecord::Table1_BVModified},
    {"Table1_CID", &LinkRecord::Table1_CIDModified},
    {"Table1_CEID", &LinkRecord::Table1_CEIDModified},
    {"Table2_BV", &LinkRecord::Table2_BVModified},
    {"Table2_CID", &LinkRecord::Table2_CIDModified},
    {"Table2_CEID", &LinkRecord::Table2_CEIDModified},
    {"DbSyncLocallyDeleted", &LinkRecord::DbSyncLocallyDeletedModified},
    {"DbSyncFKClientEntryId", &LinkRecord::DbSyncFKClientEntryIdModified},
};

TEST_F(CacheRelationLinks, ChangeRecordCarriesTheLinkAsItStoodBeforeTheWrite)
{
    // Every write gives a value the fresh row does not already hold, such as relation 10 for 9 or
    // 13 for 3. An unchanged value might produce no record at all, and the count of one would then
    // fail for the wrong reason.
    const std::vector<LinkWrite> writes = {
        {"RelationId", [](RelationData& r) { r.SetRelationId(RelationId::From(10)); }},
        {"Table1_BV", [](RelationData& r) { r.SetTable1_BV(kBig + 11); }},
        {"Table1_CID", [](RelationData& r) { r.SetTable1_CID(kBig + 12); }},
        {"Table1_CEID", [](RelationData& r) { r.SetTable1_CEID(13); }},
        {"Table2_BV", [](RelationData& r) { r.SetTable2_BV(kBig + 14); }},
        {"Table2_CID", [](RelationData& r) { r.SetTable2_CID(kBig + 15); }},
        {"Table2_CEID", [](RelationData& r) { r.SetTable2_CEID(16); }},
        {"DbSyncLocallyDeleted", [](RelationData& r) { r.SetDbSyncLocallyDeleted(true); }},
        {"DbSyncFKClientEntryId", [](RelationData& r) { r.SetDbSyncFKClientEntryId(DbId(77)); }},
    };
    // A new row for each write keeps the cases apart: the values before the change are kLink every
    // time, and no earlier change can leave a flag set.
    for (const LinkWrite& w : writes) {
        SCOPED_TRACE(w.column);
        const DbId id = InsertLink(kLink);
        RelationData row(id, Key(), false);
        // Points the foreign key at the row's own id, so that the old value is known and can be
        // told from the 77 written later. This is saved before the listener is registered and
        // therefore stays out of the count.
        row.SetDbSyncFKClientEntryId(id);
        row.Save(true);
        Recorder<LinkRecord> heard;
        row.RegisterInstanceCallback(&Recorder<LinkRecord>::Receive, &heard);
        w.write(row);
        // The record is expected directly after the setter, without a Save: listeners are told of
        // the change in memory, not of its writing to the database.
        ASSERT_EQ(heard.records.size(), 1u);
        const LinkRecord& record = heard.records[0];
        EXPECT_EQ(record.Kind, 1u);
        EXPECT_TRUE(record.Id == id);
        // Compares the whole link, so the column being written must also show its old value. After
        // SetRelationId with 10, the record still says 9.
        EXPECT_EQ(LinkOf(record), kLink);
        EXPECT_TRUE(record.DbSyncFKClientEntryId == id) << "the foreign key before the write";
        for (const auto& [name, flag] : kLinkFlags) {
            // Exactly one of the nine flags may be set. Converting the name to std::string makes
            // this a comparison of text; two plain character pointers would be compared by
            // address.
            EXPECT_EQ(record.*flag, std::string(name) == w.column) << name;
        }
    }
}

// Moving one side of a link part by part: each record shows the parts already moved.
TEST_F(CacheRelationLinks, ChangeRecordsOfATripleWrittenPartByPart)
{
    // The listener is registered after the link is stored, so the three records below stem from
    // the three setters alone.
    RelationData row(InsertLink(kLink), Key(), false);
    Recorder<LinkRecord> heard;
    row.RegisterInstanceCallback(&Recorder<LinkRecord>::Receive, &heard);
    const Reference moved{kBig + 21, kBig + 22, 23};
    row.SetTable1_BV(moved.bv);
    row.SetTable1_CID(moved.cid);
    row.SetTable1_CEID(moved.ceid);
    ASSERT_EQ(heard.records.size(), 3u);
    // Only this first record still holds the complete old reference, 5000000001, 5000000002 and 3.
    // Code that needs the reference from before the move has to take it here, because later
    // records mix new and old parts.
    EXPECT_EQ(heard.records[0].Table1_BV.GetValue(), kLink.first.bv);
    // By the second record the first part already reads 5000000021, while the second, now being
    // changed, still shows 5000000002.
    EXPECT_EQ(heard.records[1].Table1_BV.GetValue(), moved.bv);
    EXPECT_EQ(heard.records[1].Table1_CID.GetValue(), kLink.first.cid);
    EXPECT_EQ(heard.records[2].Table1_CID.GetValue(), moved.cid);
    // The last part is flagged as modified yet still reads 3; its new value, 23, appears in none
    // of the three records and must be read from the row.
    EXPECT_EQ(heard.records[2].Table1_CEID.GetValue(), kLink.first.ceid);
    EXPECT_TRUE(heard.records[2].Table1_CEIDModified);
    // Moving the Table1 side leaves the Table2 side as it was, even in the last record.
    EXPECT_EQ(LinkOf(heard.records[2]).second, kLink.second);
}

TEST_F(CacheRelationLinks, InsertAndRemovalRecordsCarryTheCurrentLink)
{
    Recorder<LinkRecord> heard;
    RelationData row(DbId(DbId::NEW_ID), Key(), false);
    row.RegisterInstanceCallback(&Recorder<LinkRecord>::Receive, &heard);
    SetLink(row, kLink);
    // Drops whatever the seven setters reported, so that the list starts with the record of the
    // insertion.
    heard.records.clear();
    row.Save(true);

    // The refusing callback is registered for the class and the recorder for the instance, so the
    // recorder hears the refused attempt as well. While the veto stands, Remove throws.
    const uint32_t veto = RelationData::RegisterClassCallback(&VetoRemoval<LinkRecord>, nullptr, Key());
    EXPECT_THROW(row.Remove(), DbTableAccess::DeletionAborted);
    RelationData::UnregisterClassCallback(veto, Key());
    // The same object is used again after the refused removal. With the veto gone, the second
    // attempt goes through.
    row.Remove();

    // One record comes from Save and two from each call of Remove, which makes five.
    ASSERT_EQ(heard.records.size(), 5u);
    // 0 belongs to the insertion, 2 and 4 to the refused removal, 2 and 3 to the completed one. A
    // listener that acts on kind 2 must therefore be ready for a 4 to follow in place of a 3.
    const uint32_t kinds[] = {0, 2, 4, 2, 3};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(heard.records[i].Kind, kinds[i]) << i;
        // The link is readable in all five records, including the last one, so a listener can
        // still tell which two records were linked once the row has been removed.
        EXPECT_EQ(LinkOf(heard.records[i]), kLink) << "kind " << kinds[i];
    }
}

// Both reference indexes lead with the relation and take the triple from its client entry id
// back to its backup version; the queries by relation and record use them.
TEST_F(CacheRelationLinks, ReferenceIndexesServeTheQueriesByRecord)
{
    // Called for its effect: the table and its indexes must exist before the raw SQL below looks
    // at them. The returned reference is not needed.
    RelationData::GetTable(Key());
    const std::vector<std::pair<std::string, std::string>> indexes = {
        {"RelationDataTable1Index", "RelationId Table1_CEID Table1_CID Table1_BV"},
        {"RelationDataTable2Index", "RelationId Table2_CEID Table2_CID Table2_BV"},
    };
    for (const auto& [index, columns] : indexes) {
        std::string names;
        // SQLite returns one row per indexed column, in index order, with the column name in the
        // third field. An index that does not exist gives no rows, so the names stay empty and the
        // comparison fails.
        for (const auto& row : SQLiteTest::Rows(Db(), ("pragma index_info(" + index + ")").c_str())) {
            names += (names.empty() ? "" : " ") + row[2];
        }
        EXPECT_EQ(names, columns) << index;
    }
    // Shortened queries with the same conditions as GetByTable1 and GetByTable2, but without their
    // result columns and sort order. They are copies, so a change to the conditions in the table
    // definition has to be repeated here. The literal values do not matter, as no rows are read.
    const std::vector<std::pair<std::string, std::string>> plans = {
        {"RelationDataTable1Index", "SELECT entry_id FROM ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == 0 "
                                    "AND RelationId == 9 AND Table1_BV == 1 AND Table1_CID == 2 AND Table1_CEID == 3"},
        {"RelationDataTable2Index", "SELECT entry_id FROM ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == 0 "
                                    "AND RelationId == 9 AND Table2_BV == 1 AND Table2_CID == 2 AND Table2_CEID == 3"},
    };
    for (const auto& [index, query] : plans) {
        std::string plan;
        for (const auto& row : SQLiteTest::Rows(Db(), ("EXPLAIN QUERY PLAN " + query).c_str())) {
            // The last field of each plan row is SQLite's description of the step, which names the
            // index it uses. The test looks for that name alone, because the wording around it can
            // vary between SQLite releases.
            plan += row.back() + "\n";
        }
        EXPECT_NE(plan.find(index), std::string::npos) << plan;
    }
}

// For messages only; unlike the names of the parameterised cases it may contain spaces, since it
// goes to SCOPED_TRACE.
struct LinkQuery {
    const char* name;
    std::function<MyArray<RelationData::SearchResult_t>(const MyString&)> run;
    std::vector<int> rows;  // indexes into the rows of the fixture, in the expected order
};

// Links of relation 9 and 8 between the records A, B and C; the synchronised keys put the
// second link before the first.
TEST_F(CacheRelationLinks, QueriesFindTheLinksOfARelationOrARecord)
{
    // Record a stands only on the first side and b only on the second, while c appears on both,
    // though never in the same link. That lets the test tell the two sides apart.
    const Reference a = kWindowEntry, b = kParent, c{kBig + 7, kBig + 8, 9};
    const std::vector<Link> links = {{9, a, b}, {9, a, c}, {8, a, b}, {9, c, b}, {9, a, b}};
    std::vector<DbId> ids;
    // The first sort key of the queries by record, chosen to run against the insertion order. Live
    // links to b sort as 3, 0, 2 and those from a as 1, 0, 2. GetAll sorts by entry_id and ignores
    // these values.
    const int64_t fkOrder[] = {2, 1, 3, 0, 0};
    for (size_t i = 0; i < links.size(); ++i) {
        // The last link repeats the first one but is marked deleted, with key 0. If it slipped
        // into a live result, it would come first or tie for first in the queries by record.
        ids.push_back(InsertLink(links[i], fkOrder[i], i == 4));
    }
    const RelationId r9 = RelationId::From(9);
    // The expected lists follow from the rows above. GetAllByTable1 for a finds links 0, 1 and 2
    // with keys 2, 1 and 3, hence the order 1, 0, 2; restricting it to relation 9 drops link 2.
    // The last case asks for b on the first side, where it never stands, and expects nothing.
    const std::vector<LinkQuery> cases = {
        {"GetAll", [&](const MyString& k) { return RelationData::GetAll(kLive, r9, k); }, {0, 1, 3}},
        {"GetAll deleted", [&](const MyString& k) { return RelationData::GetAll(kYes, r9, k); }, {4}},
        {"GetAll other relation", [&](const MyString& k) { return RelationData::GetAll(kLive, RelationId::From(7), k); },
         {}},
        {"GetAllByTable1", [&](const MyString& k) { return RelationData::GetAllByTable1(kLive, a.bv, a.cid, a.ceid, k); },
         {1, 0, 2}},
        {"GetByTable1", [&](const MyString& k) { return RelationData::GetByTable1(kLive, r9, a.bv, a.cid, a.ceid, k); },
         {1, 0}},
        {"GetAllByTable2", [&](const MyString& k) { return RelationData::GetAllByTable2(kLive, b.bv, b.cid, b.ceid, k); },
         {3, 0, 2}},
        {"GetByTable2", [&](const MyString& k) { return RelationData::GetByTable2(kLive, r9, b.bv, b.cid, b.ceid, k); },
         {3, 0}},
        {"GetByTable1Table2",
         [&](const MyString& k) {
             return RelationData::GetByTable1Table2(kLive, r9, a.bv, a.cid, a.ceid, b.bv, b.cid, b.ceid, k);
         },
         {0}},
        {"GetByAll",
         [&](const MyString& k) { return RelationData::GetByAll(kLive, r9, a.bv, a.cid, a.ceid, b.bv, b.cid, b.ceid, k); },
         {0}},
        {"GetByTable1 record on the other side",
         [&](const MyString& k) { return RelationData::GetByTable1(kLive, r9, b.bv, b.cid, b.ceid, k); },
         {}},
    };
    for (const LinkQuery& q : cases) {
        SCOPED_TRACE(q.name);
        const auto found = q.run(Key());
        // Checks the size first and stops on a difference, as the loop uses the same index for the
        // result and for the expected rows.
        ASSERT_EQ(found.GetSize(), q.rows.size());
        for (uint32_t i = 0; i < found.GetSize(); ++i) {
            EXPECT_TRUE(found.GetElement(i).Id == ids[q.rows[i]]) << i;
            EXPECT_EQ(LinkOf(found.GetElement(i)), links[q.rows[i]]) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Window types: four lists of one record, ordered by DisplayOrder, which the record leaves out.

template <class R>
concept HasDisplayOrder = requires(R r) { r.DisplayOrder; };
// Checked at compile time: adding the column to the record breaks the build here. Callers get the
// display order through the position in the list and cannot read its value from the result.
static_assert(!HasDisplayOrder<WindowType::GetAllResult_t>);

struct WindowRow {
    int32_t window;
    const char* name;
    bool search;
    int32_t mainTable;
    // Sorts the lists but is absent from the results, so the test can observe it only through the
    // order of the rows.
    int32_t order;
    // Takes effect in GetByWindowId alone, the one window-type query that sorts by the
    // synchronised key after the display order.
    int64_t fkBackupVersion;
    bool deleted;
};

TEST_F(CacheTableTest, WindowTypeListsInDisplayOrder)
{
    // Rows 0 and 3 share window, table and display order 3 and differ in the synchronised key, 5
    // against 0. GetAll settles the tie by entry_id and returns 0 before 3, whereas GetByWindowId
    // goes by the key and returns 3 before 0. The deleted row has display order 0 and would lead
    // any list it slipped into.
    const std::vector<WindowRow> rows = {
        {7, "Fiche", false, 1, 3, 5, false}, {7, "Recherche", true, 1, 1, 0, false}, {8, "d'accueil", true, 2, 1, 0, false},
        {7, "Liste", false, 1, 3, 0, false}, {7, "Ancienne", false, 1, 0, 0, true},
    };
    std::vector<DbId> ids;
    for (const WindowRow& w : rows) {
        WindowType row(DbId(DbId::NEW_ID), Key(), false);
        row.SetWindowId(WindowId::From(w.window));
        // The name is passed as an argument of the format, not as the format itself, so a percent
        // sign in it would be kept as text. The apostrophe in one of the names also has to survive
        // the trip through the database.
        row.SetName(MyString("%s", w.name));
        row.SetIsForSearch(w.search);
        row.SetMainTableId(TableId::From(w.mainTable));
        row.SetDisplayOrder(w.order);
        // The selector's four values are derived from the window number, so the expectations can
        // be calculated again instead of stored. Window 7 gives 70, 5000000007, 5000000107 and -7,
        // which all differ, so an exchanged column would be noticed.
        row.SetSelectorType(SelectorType::From(w.window * 10));
        row.SetSelectorId_BV(kBig + w.window);
        row.SetSelectorId_CID(kBig + 100 + w.window);
        row.SetSelectorId_CEID(-w.window);
        row.SetDbSyncFKBackupVersion(w.fkBackupVersion);
        row.SetDbSyncLocallyDeleted(w.deleted);
        row.Save(true);
        ids.push_back(row.GetConfigurableWindowWindowTypeID());
    }
    struct Case {
        const char* name;
        // All four queries return the same record type, GetAllResult_t, which is what allows a
        // single table of cases.
        std::function<MyArray<WindowType::GetAllResult_t>(const MyString&)> run;
        std::vector<int> rows;
    };
    const std::vector<Case> cases = {
        {"GetAll", [](const MyString& k) { return WindowType::GetAll(kLive, k); }, {1, 2, 0, 3}},
        {"GetAll deleted", [](const MyString& k) { return WindowType::GetAll(kYes, k); }, {4}},
        {"GetByWindowId", [](const MyString& k) { return WindowType::GetByWindowId(kLive, WindowId::From(7), k); },
         {1, 3, 0}},
        {"GetBySearch search", [](const MyString& k) { return WindowType::GetBySearch(kLive, kYes, k); }, {1, 2}},
        {"GetBySearch other", [](const MyString& k) { return WindowType::GetBySearch(kLive, kLive, k); }, {0, 3}},
        {"GetBySearchAndMainTableId",
         [](const MyString& k) { return WindowType::GetBySearchAndMainTableId(kLive, kYes, TableId::From(1), k); },
         {1}},
        {"GetBySearchAndMainTableId no table",
         [](const MyString& k) { return WindowType::GetBySearchAndMainTableId(kLive, kLive, TableId::From(3), k); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = c.run(Key());
        ASSERT_EQ(found.GetSize(), c.rows.size());
        for (uint32_t i = 0; i < found.GetSize(); ++i) {
            const auto& record = found.GetElement(i);
            // Goes from the position in the result to the original row, so every field is compared
            // with what was saved and not merely the id.
            const WindowRow& w = rows[c.rows[i]];
            EXPECT_TRUE(record.Id == ids[c.rows[i]]) << i;
            EXPECT_STREQ(record.Name.GetCString(), w.name);
            EXPECT_EQ(record.WindowId.Val(), w.window);
            EXPECT_EQ(record.IsForSearch.GetValue(), w.search);
            EXPECT_EQ(record.MainTableId.Val(), w.mainTable);
            EXPECT_EQ(record.SelectorType.Val(), w.window * 10);
            EXPECT_EQ(record.SelectorId_BV.GetValue(), kBig + w.window);
            EXPECT_EQ(record.SelectorId_CID.GetValue(), kBig + 100 + w.window);
            EXPECT_EQ(record.SelectorId_CEID.GetValue(), -w.window);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Text-field definitions and window entries: their one query each.

TEST_F(CacheTableTest, TextFieldDefinitionsOfOneSubTableBySynchronisedKey)
{
    struct Row {
        int32_t table;
        int32_t subTable;
        int64_t fkBackupVersion;
        bool deleted;
    };
    // Rows 0 and 2 are the live matches for table 5 and sub-table 1. Their keys are 4 and 2, so
    // row 2 must come first. Row 1 differs only in the sub-table and row 3 only in the table,
    // apart from the key, which shows that both conditions apply.
    const std::vector<Row> rows = {{5, 1, 4, false}, {5, 0, 0, false}, {5, 1, 2, false}, {6, 1, 0, false}, {5, 1, 0, true}};
    std::vector<DbId> ids;
    for (const Row& r : rows) {
        TableTypeText row(DbId(DbId::NEW_ID), Key(), false);
        row.SetTableId(TableId::From(r.table));
        row.SetSubTableId(SubTableId::From(r.subTable));
        row.SetTextEntriesLabels_9(MyString("Nom"));
        row.SetDbSyncFKBackupVersion(r.fkBackupVersion);
        row.SetDbSyncLocallyDeleted(r.deleted);
        row.Save(true);
        ids.push_back(row.GetConfigurableWindowTableTypeTextID());
    }
    const auto found = TableTypeText::GetByTableId(kLive, TableId::From(5), SubTableId::From(1), Key());
    ASSERT_EQ(found.GetSize(), 2u);
    EXPECT_TRUE(found.GetElement(0).Id == ids[2]);
    EXPECT_TRUE(found.GetElement(1).Id == ids[0]);
    EXPECT_EQ(found.GetElement(0).TableId.Val(), 5);
    EXPECT_EQ(found.GetElement(0).SubTableId.Val(), 1);
    const auto deleted = TableTypeText::GetByTableId(kYes, TableId::From(5), SubTableId::From(1), Key());
    ASSERT_EQ(deleted.GetSize(), 1u);
    EXPECT_TRUE(deleted.GetElement(0).Id == ids[4]);
    // Neither a definition for table 7 nor an error is expected: an unknown table gives an empty
    // array.
    EXPECT_EQ(TableTypeText::GetByTableId(kLive, TableId::From(7), SubTableId::From(0), Key()).GetSize(), 0u);
}

TEST_F(CacheTableTest, WindowEntriesOfOneWindowWithTheirDisplayData)
{
    std::vector<DbId> ids;
    const int32_t windows[] = {42, 43, 42};
    for (int i = 0; i < 3; ++i) {
        WindowEntry row(DbId(DbId::NEW_ID), Key(), false);
        row.SetWindowId(WindowId::From(windows[i]));
        // A zero byte and an apostrophe are the two values most likely to be damaged in a text
        // form, by ending the string or closing the quotes. The third byte is the loop index and
        // identifies the row.
        row.SetDisplayData(Bytes({0x00, '\'', static_cast<uint8_t>(i)}));
        row.Save(true);
        ids.push_back(row.GetConfigurableWindowWindowEntryID());
    }
    // A second object for the row that was stored with window 43. It stays alive, with its change
    // unsaved, while the query runs.
    WindowEntry moved(ids[1], Key(), false);
    moved.SetWindowId(WindowId::From(42));  // not saved: the query's flush writes it

    const auto found = WindowEntry::GetByWindowId(kLive, WindowId::From(42), Key());
    // Just two rows were saved with window 42. The third is found because the pending change is
    // written before the SELECT; otherwise the query would answer from outdated data.
    ASSERT_EQ(found.GetSize(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(found.GetElement(i).Id == ids[i]);
        EXPECT_TRUE(found.GetElement(i).DisplayData == Bytes({0x00, '\'', static_cast<uint8_t>(i)})) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Switching a field's history on or off is a change of the stored number: it is kept, reported
// and written, like any other new field type.

template <class Class>
struct FieldTypeColumn;
template <>
struct FieldTypeColumn<TableTypeText> {
    // Counted from entry_id at 0: two keys, ten used flags and ten labels put TextEntriesTypes_0
    // at 23 and therefore TextEntriesTypes_3 at 26. The number must name the same column as kName
    // and the accessors below.
    static constexpr uint32_t kColumn = 26;
    static constexpr const char* kName = "TextEntriesTypes_3";
    static void Set(TableTypeText& row, const FieldType& type) { row.SetTextEntriesTypes_3(type); }
    static FieldType Get(const TableTypeText& row) { return row.GetTextEntriesTypes_3(); }
    static DbId Id(const TableTypeText& row) { return row.GetConfigurableWindowTableTypeTextID(); }
};
template <>
struct FieldTypeColumn<GUIEntry> {
    // Six reference columns, then NormalEntryType, the path, the table, the sub-table and its
    // index come before this column, which makes it 12.
    static constexpr uint32_t kColumn = 12;
    static constexpr const char* kName = "FieldType";
    static void Set(GUIEntry& row, const FieldType& type) { row.SetFieldType(type); }
    static FieldType Get(const GUIEntry& row) { return row.GetFieldType(); }
    static DbId Id(const GUIEntry& row) { return row.GetConfigurableWindowGUIEntryID(); }
};

template <class Class>
class CacheFieldTypeColumn : public CacheTableTest {};
using FieldTypeClasses = ::testing::Types<TableTypeText, GUIEntry>;
TYPED_TEST_SUITE(CacheFieldTypeColumn, FieldTypeClasses);

TYPED_TEST(CacheFieldTypeColumn, SaveHistorySwitchIsStored)
{
    using F = FieldTypeColumn<TypeParam>;
    // Types 5 and 6 with history switched on are stored as 1000000006 and 1000000007. The switch
    // is part of the number itself, so no other column has to be checked.
    FieldType flagged = FieldType::From(5);
    flagged.SetSaveHistory(true);
    FieldType other = FieldType::From(6);
    other.SetSaveHistory(true);

    TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
    // Starts from type 5 without history and saves it, so the first change below touches the
    // switch and nothing else. The listener is registered afterwards and does not hear this step.
    F::Set(row, FieldType::From(5));
    row.Save(true);
    const DbId id = F::Id(row);
    Recorder<typename TypeParam::CallbackData_t> heard;
    row.RegisterInstanceCallback(&decltype(heard)::Receive, &heard);

    const std::string table = Str(TypeParam::GetTableDescription(this->Key()).tableName);
    // Reads the column with plain SQL, past the row object, so the check sees what was stored and
    // not what the object remembers.
    const std::string stored = std::string("SELECT ") + F::kName + " FROM " + table +
                               " WHERE entry_id = " + std::to_string(id.GetId());

    F::Set(row, flagged);
    // The type is 5 before and after, yet a record is expected: the comparison has to include the
    // history switch. If it looked only at the type, the change would be dropped and never
    // written.
    ASSERT_EQ(heard.records.size(), 1u);
    EXPECT_EQ(F::Get(row).RawVal(), 1000000006);
    // The setter changes memory only. The column counts as out of date until Save writes it.
    EXPECT_FALSE(row.IsUpToDate(F::kColumn));
    row.Save(true);
    EXPECT_EQ(this->Value(stored), "1000000006");

    F::Set(row, flagged);
    EXPECT_EQ(heard.records.size(), 1u) << "the same number is no change";
    // Also shows that the preceding Save marked the column as up to date and that setting an equal
    // value does not undo this.
    EXPECT_TRUE(row.IsUpToDate(F::kColumn));

    // Changes the type while the history stays on, to show that two flagged numbers are told apart
    // as well.
    F::Set(row, other);
    ASSERT_EQ(heard.records.size(), 2u);
    EXPECT_EQ(F::Get(row).RawVal(), 1000000007);
    EXPECT_FALSE(row.IsUpToDate(F::kColumn));
    row.Save(true);
    EXPECT_EQ(this->Value(stored), "1000000007");
}

// ---------------------------------------------------------------------------------------------
// Literal and text forms of the columns that are not plain numbers or texts.

struct LiteralCase {
    const char* name;
    std::function<std::string(const MyString&)> literal;
    const char* expected;
};

void PrintTo(const LiteralCase& c, std::ostream* out) { *out << c.name; }

// T is deduced from both the member pointer and the value, so the value must have exactly the
// column's type: Bool(true), not true. The column index is given separately and not checked
// against the member, so the two must be kept in step by hand.
template <class Class, class T>
std::function<std::string(const MyString&)> LiteralOf(uint32_t column, T Class::Values_t::*member, T value)
{
    // Captures by copy, because the function is called long after LiteralOf has returned. The
    // table is fetched inside it, as the database key is known only when the test runs.
    return [=](const MyString& key) {
        typename Class::Values_t values;
        // Just this one member is set. The literal is made from the column asked for, so the
        // remaining values can keep their defaults.
        values.*member = value;
        return Str(Class::GetTable(key).GetDbValue(column, values));
    };
}

class ColumnLiteral : public CacheTableTest, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(ColumnLiteral, IsTheStatementText)
{
    EXPECT_EQ(GetParam().literal(Key()), GetParam().expected);
}

// Three forms appear: numbers and identifiers stand bare, texts, flags and relation paths are
// quoted, and bytes are written as X'00AB27'. An apostrophe in a text is doubled, so l'adresse
// becomes 'l''adresse'. Some numbers sit at the limits: 4294967295 must not turn into -1, and
// -5000000000 does not fit into 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Tables, ColumnLiteral,
    ::testing::Values(
        LiteralCase{"TableTypeText_Label", LiteralOf<TableTypeText>(13, &TableTypeText::Values_t::TextEntriesLabels_0,
                                                                    MyString("l'adresse")),
                    "'l''adresse'"},
        LiteralCase{"TableTypeText_Used", LiteralOf<TableTypeText>(3, &TableTypeText::Values_t::TextEntriesUsed_0, Bool(true)),
                    "'1'"},
        LiteralCase{"TableTypeText_FieldType", LiteralOf<TableTypeText>(23, &TableTypeText::Values_t::TextEntriesTypes_0,
                                                                        FieldType::From(5)),
                    "5"},
        LiteralCase{"TableTypeText_FieldTypeWithHistory",
                    LiteralOf<TableTypeText>(23, &TableTypeText::Values_t::TextEntriesTypes_0, FieldType::FromRaw(1000000006)),
                    "1000000006"},
        LiteralCase{"WindowType_Name", LiteralOf<WindowType>(2, &WindowType::Values_t::Name, MyString("d'accueil")),
                    "'d''accueil'"},
        LiteralCase{"WindowType_IsForSearch", LiteralOf<WindowType>(3, &WindowType::Values_t::IsForSearch, Bool(true)),
                    "'1'"},
        LiteralCase{"WindowType_WindowId", LiteralOf<WindowType>(1, &WindowType::Values_t::WindowId, WindowId::From(7)), "7"},
        LiteralCase{"WindowType_SelectorBackupVersion", LiteralOf<WindowType>(7, &WindowType::Values_t::SelectorId_BV, Int64(1)),
                    "1"},
        LiteralCase{"WindowEntry_WindowId", LiteralOf<WindowEntry>(1, &WindowEntry::Values_t::WindowId, WindowId::From(42)),
                    "42"},
        LiteralCase{"WindowEntry_DisplayData",
                    LiteralOf<WindowEntry>(2, &WindowEntry::Values_t::DisplayData, Bytes({0x00, 0xAB, 0x27})), "X'00AB27'"},
        LiteralCase{"GUISizer_SizerType", LiteralOf<GUISizer>(4, &GUISizer::Values_t::SizerType, SizerType::From(2)), "2"},
        LiteralCase{"GUISizer_DisplayOrder", LiteralOf<GUISizer>(8, &GUISizer::Values_t::DisplayOrder, Int32(-1)), "-1"},
        LiteralCase{"GUISpecialEntry_Type",
                    LiteralOf<GUISpecialEntry>(1, &GUISpecialEntry::Values_t::SpecialEntryType, SpecialEntryType::From(3)), "3"},
        LiteralCase{"GUISpecialEntry_WindowEntryCEID",
                    LiteralOf<GUISpecialEntry>(4, &GUISpecialEntry::Values_t::WindowEntryID_CEID, Int32(-1)), "-1"},
        LiteralCase{"GUIEntry_SubTableIndex",
                    LiteralOf<GUIEntry>(11, &GUIEntry::Values_t::FieldSubTableIndex, SubTableIndex::From(4294967295u)),
                    "4294967295"},
        LiteralCase{"GUIEntry_EmptyRelationPath",
                    LiteralOf<GUIEntry>(8, &GUIEntry::Values_t::FieldRelationPath, RelationPath()), "'25Qz5gEAAAAAAAAA'"},
        LiteralCase{"TableLinkEntry_RelationPath",
                    LiteralOf<TableLinkEntry>(2, &TableLinkEntry::Values_t::FieldRelationPath,
                                              RelationPath::INVALID_RELATION_PATH),
                    "'25Qz5gEAAAABAAAA////fwA='"},
        LiteralCase{"TableLinkEntry_RelationId",
                    LiteralOf<TableLinkEntry>(3, &TableLinkEntry::Values_t::FieldRelationId, RelationId::From(2147483647)),
                    "2147483647"},
        LiteralCase{"RelationData_RelationId",
                    LiteralOf<RelationData>(1, &RelationData::Values_t::RelationId, RelationId::From(7)), "7"},
        LiteralCase{"RelationData_BackupVersion",
                    LiteralOf<RelationData>(2, &RelationData::Values_t::Table1_BV, Int64(-kBig)), "-5000000000"}),
    [](const ::testing::TestParamInfo<LiteralCase>& info) { return std::string(info.param.name); });

// Database texts read back: "(null)" in a 32-bit column is 0, in an identifier column an error;
// the stored empty path is the empty path.
TEST_F(CacheTableTest, ColumnTextsReadBack)
{
    auto& sizers = GUISizer::GetTable(Key());
    GUISizer::Values_t sizer;
    // Column 4 is the sizer's kind. Text that is not a number has to raise an error instead of
    // quietly becoming some valid kind.
    ExpectRaises<MyException>([&] { sizers.SetDbValue(4, MyString("deux"), sizer); }, "GetFromDbString",
                              "cannot convert to int32 value");
    // Set to 5 beforehand so that the 0 found afterwards must come from the read and cannot be a
    // value that was there already.
    sizer.ParentGUISizerID_CEID = Int32(5);
    sizers.SetDbValue(7, MyString("(null)"), sizer);
    EXPECT_EQ(sizer.ParentGUISizerID_CEID.GetValue(), 0);

    auto& entries = GUIEntry::GetTable(Key());
    GUIEntry::Values_t entry;
    // Starts from a path whose stored form differs from that of the empty path, so that a read
    // that did nothing would be noticed.
    entry.FieldRelationPath = RelationPath::INVALID_RELATION_PATH;
    // The same text as in the literal case for the empty path, without the SQL quotes: what is
    // written for an empty path must also be understood when read.
    entries.SetDbValue(8, MyString("25Qz5gEAAAAAAAAA"), entry);
    EXPECT_EQ(entry.FieldRelationPath.GetNbElements(), 0u);
    // The largest unsigned 32-bit value; a conversion through a signed type could not hold it.
    entries.SetDbValue(11, MyString("4294967295"), entry);
    EXPECT_EQ(entry.FieldSubTableIndex.Val(), 4294967295u);

    auto& links = RelationData::GetTable(Key());
    RelationData::Values_t link;
    links.SetDbValue(3, MyString("-5000000002"), link);
    // The text is below the 32-bit range, so the exact result, -5000000002, shows that the whole
    // 64-bit number is converted along with its sign.
    EXPECT_EQ(link.Table1_CID.GetValue(), -kBig - 2);
}

}  // namespace
