// What the local-cache classes of the relation types, the selectors, the value lists of table
// types and the values records hold from them have of their own: their columns and statements,
// their queries with their texts and row orders, the relation type's change record, the
// selector's payloads and the unsigned identifiers. The behaviour they share runs over every
// class in CacheTablePatternTest.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeTableValueAccess.h"
#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"

namespace {

using RelationType = CacheConfigurableWindowRelationTypeAccess;
using Selector = CacheConfigurableWindowSelectorAccess;
using TableValue = CacheConfigurableWindowTableTypeTableValueAccess;
using RecordValue = CacheConfigurableWindowTableDataTableValueAccess;

using ConfigurableWindow::RelationId;
using ConfigurableWindow::SelectorType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableValueId;
using ConfigurableWindow::WindowId;

// Starts with a space so that it can be appended straight to a statement: id 7 gives " WHERE
// entry_id = 7".
std::string Row(const DbId& id) { return " WHERE entry_id = " + std::to_string(id.GetId()); }

// ---------------------------------------------------------------------------------------------
// Columns and statements, as the tables' definitions give them.

// The seven synchronisation statements, "<T>" standing for the table.
const std::vector<std::string> kSyncTexts = {
    "SELECT entry_id, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId FROM <T> WHERE DbSyncID == ? "
    "ORDER BY entry_id",
    "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM <T> WHERE DbSyncID != ? AND "
    "DbSyncShallDelete == ? ORDER BY entry_id",
    "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM <T> WHERE DbSyncLocallyDeleted "
    "== ? AND DbSyncLocallyModified == ? AND DbSyncID != ? ORDER BY entry_id",
    "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM <T> WHERE DbSyncID == ? AND "
    "DbSyncInsertedBackupVersion == ? ORDER BY entry_id",
    "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion, DbSyncLastModifiedBackupVersion, "
    "DbSyncLastModifiedTimeStamp, DbSyncRemovedFromServer FROM <T> WHERE DbSyncID != ? ORDER BY entry_id",
    "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM <T> WHERE entry_id == ? ORDER "
    "BY entry_id",
    "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM <T> WHERE DbSyncFKBackupVersion "
    "== ? AND DbSyncFKClientUniqueId == ? AND DbSyncFKClientEntryId == ? AND DbSyncLocallyDeleted == ? ORDER BY "
    "entry_id",
};

// What the typed tests expect of one table class. The primary template has no definition, so a
// class added to Classes without a specialisation does not compile. OwnTexts, OwnStatements and
// RunOwn must name the same queries in the same order, since the tests compare them position by
// position.
template <class Class>
struct Facts;

// Ends in a space after the placeholder, so each query continues with "AND ..." or directly with
// "ORDER BY". XmlDisplayData is a column of the table but is not among those selected.
const char* const kRelationSelect =
    "SELECT entry_id, RelationId, Table1Id, Table2Id, RelationType, RelationFromName, RelationToName FROM "
    "ConfigurableWindowRelationType WHERE DbSyncLocallyDeleted == ? ";

template <>
struct Facts<RelationType> {
    static constexpr const char* kTable = "ConfigurableWindowRelationType";
    static std::vector<ColumnFact> Own()
    {
        return {{"RelationId", 10, "0", false},      {"Table1Id", 9, "0", false},
                {"Table2Id", 9, "0", false},         {"RelationType", 13, "0", false},
                {"XmlDisplayData", 0, "", false},    {"RelationFromName", 0, "", false},
                {"RelationToName", 0, "", false}};
    }
    static std::vector<std::string> OwnTexts()
    {
        // The copy into a std::string is needed for the + below, as two character pointers cannot
        // be added.
        const std::string select = kRelationSelect;
        return {select + "ORDER BY entry_id",
                select + "AND RelationId == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
                         "DbSyncFKClientEntryId, entry_id",
                select + "AND Table1Id == ? ORDER BY entry_id", select + "AND Table2Id == ? ORDER BY entry_id",
                select + "AND Table1Id == ? AND Table2Id == ? ORDER BY entry_id"};
    }
    static std::vector<uint32_t> OwnStatements(const RelationType::Table& t)
    {
        return {t.GetAll_StatementId, t.GetByRelationId_StatementId, t.GetByFromTable_StatementId,
                t.GetByToTable_StatementId, t.GetByFromAndToTable_StatementId};
    }
    // Runs the five queries in the order of OwnTexts. The expected texts hold "?" where the
    // arguments go, so the values chosen here do not affect the comparison.
    static void RunOwn(const MyString& key)
    {
        const Bool live(false);
        RelationType::GetAll(live, key);
        RelationType::GetByRelationId(live, RelationId::From(1), key);
        RelationType::GetByFromTable(live, TableId::From(1), key);
        RelationType::GetByToTable(live, TableId::From(1), key);
        RelationType::GetByFromAndToTable(live, TableId::From(1), TableId::From(2), key);
    }
};

template <>
struct Facts<Selector> {
    static constexpr const char* kTable = "ConfigurableWindowSelector";
    static std::vector<ColumnFact> Own()
    {
        return {{"SelectorType", 14, "0", false},
                {"WindowId", 15, "0", false},
                {"OnlineData", 6, "", true},
                {"OfflineData", 6, "", true}};
    }
    // The selector has no queries of its own. With these three members empty, the statement test
    // checks just the seven synchronisation statements for it.
    static std::vector<std::string> OwnTexts() { return {}; }
    static std::vector<uint32_t> OwnStatements(const Selector::Table&) { return {}; }
    static void RunOwn(const MyString&) {}
};

template <>
struct Facts<TableValue> {
    static constexpr const char* kTable = "ConfigurableWindowTableTypeTableValue";
    static std::vector<ColumnFact> Own()
    {
        return {{"TableId", 9, "0", false},
                {"SubTableId", 11, "0", false},
                {"SubTableIndex", 12, "0", false},
                {"ValueId", 23, "0", false},
                {"Name", 0, "", false}};
    }
    static std::vector<std::string> OwnTexts()
    {
        // Ends after "AND ", so both queries append their first condition directly.
        const std::string select =
            "SELECT entry_id, TableId, SubTableId, SubTableIndex, ValueId, Name FROM ConfigurableWindowTableTypeTableValue "
            "WHERE DbSyncLocallyDeleted == ? AND ";
        return {select + "TableId == ? AND SubTableId == ? AND SubTableIndex == ? AND ValueId == ? ORDER BY entry_id",
                select + "Name == ? ORDER BY entry_id"};
    }
    static std::vector<uint32_t> OwnStatements(const TableValue::Table& t)
    {
        return {t.GetByTableEntry_StatementId, t.GetByName_StatementId};
    }
    static void RunOwn(const MyString& key)
    {
        TableValue::GetByTableEntry(Bool(false), TableId::From(1), SubTableId::From(0), SubTableIndex::From(2),
                                    TableValueId::From(3), key);
        TableValue::GetByName(Bool(false), MyString("x"), key);
    }
};

template <>
struct Facts<RecordValue> {
    static constexpr const char* kTable = "ConfigurableWindowTableDataTableValue";
    // The defaults 1, -1 and -1 of the three reference columns are the values that
    // NewRowReferencesNoRecord expects in a fresh row.
    static std::vector<ColumnFact> Own()
    {
        return {{"ValueId", 23, "0", false},
                {"TableEntry_BV", 8, "1", false},
                {"TableEntry_CID", 8, "-1", false},
                {"TableEntry_CEID", 4, "-1", false},
                {"Value", 0, "", false}};
    }
    static std::vector<std::string> OwnTexts()
    {
        // The result holds just the id and the text. ValueId and the three reference parts are
        // conditions, so the caller already knows them.
        return {"SELECT entry_id, Value FROM ConfigurableWindowTableDataTableValue WHERE DbSyncLocallyDeleted == ? AND "
                "ValueId == ? AND TableEntry_BV == ? AND TableEntry_CID == ? AND TableEntry_CEID == ? ORDER BY entry_id"};
    }
    static std::vector<uint32_t> OwnStatements(const RecordValue::Table& t) { return {t.GetByTableEntry_StatementId}; }
    static void RunOwn(const MyString& key)
    {
        RecordValue::GetByTableEntry(Bool(false), TableValueId::From(1), Int64(1), Int64(2), Int32(3), key);
    }
};

// GoogleTest needs a class template for a typed suite. Each class in Classes runs both tests
// below, each time with a database key of its own from CacheTableTest.
template <class Class>
class ValueTablesShape : public CacheTableTest {};

using Classes = ::testing::Types<RelationType, Selector, TableValue, RecordValue>;
TYPED_TEST_SUITE(ValueTablesShape, Classes);

// Every column in order with its value-type code, default text and BLOB flag.
TYPED_TEST(ValueTablesShape, ColumnsAreTheTablesOwn)
{
    // entry_id leads every table, then come the class's own columns, then the fourteen
    // synchronisation columns. For the selector that makes 1 + 4 + 14 = 19.
    std::vector<ColumnFact> expected = {{"entry_id", 3, "-1", false}};
    // The braced list holds copies of both vectors and lives until the loop ends, so the temporary
    // that Own returns can be read here.
    for (const auto& part : {Facts<TypeParam>::Own(), SyncColumns()}) {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    // Key comes from a base class that depends on the template parameter, so it has to be reached
    // through this->.
    EXPECT_EQ(Str(TypeParam::GetTableDescription(this->Key()).tableName), Facts<TypeParam>::kTable);
    ExpectColumns<TypeParam>(this->Key(), expected);
}

// The seven synchronisation statements first, then the own queries, prepared once in that
// order; each query runs exactly its text.
TYPED_TEST(ValueTablesShape, StatementsAreTheTablesOwnInTheirOrder)
{
    // The order of this list is the expected order of preparation, and it must match kSyncTexts
    // above as well as the calls further down.
    const auto& t = TypeParam::GetTable(this->Key());
    std::vector<uint32_t> statements = {t.SearchEntriesToAdd_StatementId, t.SearchEntriesToDelete_StatementId,
                                        t.SearchEntriesToUpdate_StatementId, t.SearchByRemoteId_StatementId,
                                        t.SearchAllEntries_StatementId,    t.SearchByID_StatementId,
                                        t.SearchByFKId_StatementId};
    for (uint32_t id : Facts<TypeParam>::OwnStatements(t)) {
        statements.push_back(id);
    }
    // Each id must be the first one plus its position, so a statement prepared out of turn, or an
    // extra one in between, fails here. The relation type has 7 + 5 = 12, and its last id must be
    // the first plus 11.
    for (uint32_t i = 1; i < statements.size(); ++i) {
        EXPECT_EQ(statements[i], statements[0] + i) << "statement " << i + 1;
    }

    std::vector<std::string> expected;
    // Taken by value, because the placeholder is replaced in the copy while kSyncTexts stays
    // usable for the next class.
    for (std::string text : kSyncTexts) {
        // Each search starts again at the front. That ends because no table name contains "<T>"
        // itself; the 3 in the replacement is the length of that placeholder.
        for (size_t at = text.find("<T>"); at != std::string::npos; at = text.find("<T>")) {
            text.replace(at, 3, Facts<TypeParam>::kTable);
        }
        expected.push_back(text);
    }
    for (const std::string& text : Facts<TypeParam>::OwnTexts()) {
        expected.push_back(text);
    }
    const MyString& key = this->Key();
    // Comes after GetTable, so that whatever the first access to the table ran is gone from the
    // log and just the calls below are compared.
    StatementLog::Clear();
    TypeParam::SearchEntriesToAdd(Int64(-1), key);
    TypeParam::SearchEntriesToDelete(Int64(-1), Bool(true), key);
    TypeParam::SearchEntriesToUpdate(Bool(false), Bool(true), Int64(-1), key);
    TypeParam::SearchByRemoteId(Int64(1), Int64(1), key);
    TypeParam::SearchAllEntries(Int64(-1), key);
    TypeParam::SearchByID(DbId(1), key);
    TypeParam::SearchByFKId(Int64(1), Int64(1), DbId(1), Bool(false), key);
    Facts<TypeParam>::RunOwn(key);
    // Comparing the whole lists also catches a query that runs no statement, or more than one,
    // besides a wrong text or order.
    EXPECT_EQ(StatementLog::Texts(), expected);
}

// A new row of `Class` with its defaults, saved; its id.
template <class Class, DbId (Class::*Id)() const>
DbId NewRow(const MyString& key)
{
    // The id getter is a template argument rather than a parameter, so that each instance of
    // NewRow is a plain function taking just the key, as StaticGetterCase::insert requires.
    Class row(DbId(DbId::NEW_ID), key, false);
    row.Save(true);
    return (row.*Id)();
}

// The static getters read one column as plain text; a BLOB through QUOTE under its own name.
struct StaticGetterCase {
    // Also becomes the last part of the test's name, so it must be unique among the cases and hold
    // nothing but letters, digits and underscores.
    const char* name;
    std::function<DbId(const MyString&)> insert;
    // Returns nothing: the test looks at the statement that ran, and the value read is dropped.
    std::function<void(const DbId&, const MyString&)> get;
    const char* sql;  // "%d" stands for the row id
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StaticGetterCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const StaticGetterCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter without bringing in a second test base class, which
// TestWithParam would do beside the one from CacheTableTest.
class StaticGetterText : public CacheTableTest, public ::testing::WithParamInterface<StaticGetterCase> {};

TEST_P(StaticGetterText, IsTheColumnsOneSelect)
{
    const StaticGetterCase& c = GetParam();
    const DbId id = c.insert(Key());
    // Drops the statements of the insertion, so that the getter's own SELECT is the one entry left
    // to compare.
    StatementLog::Clear();
    c.get(id, Key());
    // The case's SQL is itself the format string, so it may hold no percent sign besides the one
    // "%d". For row id 1 the expected text ends in "WHERE entry_id = 1".
    const std::string expected = Str(MyString(c.sql, static_cast<int>(id.GetId())));
    EXPECT_EQ(StatementLog::Texts(), std::vector<std::string>{expected});
}

// The cases are built before any test runs, when there is no key yet. That is why insert and get
// take the key as an argument and are called in the test body.
INSTANTIATE_TEST_SUITE_P(
    Tables, StaticGetterText,
    ::testing::Values(
        StaticGetterCase{"SelectorOnlineData",
                         NewRow<Selector, &Selector::GetConfigurableWindowSelectorID>,
                         [](const DbId& id, const MyString& key) { Selector::GetOnlineData(id, key); },
                         "SELECT QUOTE(OnlineData) AS OnlineData FROM ConfigurableWindowSelector WHERE entry_id = %d"},
        StaticGetterCase{"SelectorOfflineData",
                         NewRow<Selector, &Selector::GetConfigurableWindowSelectorID>,
                         [](const DbId& id, const MyString& key) { Selector::GetOfflineData(id, key); },
                         "SELECT QUOTE(OfflineData) AS OfflineData FROM ConfigurableWindowSelector WHERE entry_id = %d"},
        StaticGetterCase{"SelectorWindowId",
                         NewRow<Selector, &Selector::GetConfigurableWindowSelectorID>,
                         [](const DbId& id, const MyString& key) { Selector::GetWindowId(id, key); },
                         "SELECT WindowId FROM ConfigurableWindowSelector WHERE entry_id = %d"},
        StaticGetterCase{"RelationTypeRelationFromName",
                         NewRow<RelationType, &RelationType::GetConfigurableWindowRelationTypeID>,
                         [](const DbId& id, const MyString& key) { RelationType::GetRelationFromName(id, key); },
                         "SELECT RelationFromName FROM ConfigurableWindowRelationType WHERE entry_id = %d"},
        StaticGetterCase{"TableValueSubTableIndex",
                         NewRow<TableValue, &TableValue::GetConfigurableWindowTableTypeTableValueID>,
                         [](const DbId& id, const MyString& key) { TableValue::GetSubTableIndex(id, key); },
                         "SELECT SubTableIndex FROM ConfigurableWindowTableTypeTableValue WHERE entry_id = %d"},
        StaticGetterCase{"RecordValueTableEntry_CEID",
                         NewRow<RecordValue, &RecordValue::GetConfigurableWindowTableDataTableValueID>,
                         [](const DbId& id, const MyString& key) { RecordValue::GetTableEntry_CEID(id, key); },
                         "SELECT TableEntry_CEID FROM ConfigurableWindowTableDataTableValue WHERE entry_id = %d"}),
    [](const ::testing::TestParamInfo<StaticGetterCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Relation types.

class RelationTypes : public CacheTableTest {
protected:
    // The row's synchronised identity, its parts in the order in which GetByRelationId sorts by
    // them. Insert uses -1 for all three when a test gives none.
    struct Fk {
        int64_t backupVersion;
        int64_t clientUniqueId;
        int32_t clientEntryId;
    };
    // Derives the remaining columns from the relation number, so that a test can predict them:
    // relation 7 gets the names "from 7" and "to 7" and the relation type 7 % 3 = 1.
    DbId Insert(int32_t relation, int32_t from, int32_t to, Fk fk = {-1, -1, -1}, bool locallyDeleted = false)
    {
        RelationType row(DbId(DbId::NEW_ID), Key(), false);
        row.SetRelationId(RelationId::From(relation));
        row.SetTable1Id(TableId::From(from));
        row.SetTable2Id(TableId::From(to));
        row.SetRelationType(ConfigurableWindow::RelationType::From(relation % 3));
        row.SetRelationFromName(MyString("from %d", relation));
        row.SetRelationToName(MyString("to %d", relation));
        row.SetXmlDisplayData(MyString("<line/>"));
        row.SetDbSyncFKBackupVersion(Int64(fk.backupVersion));
        row.SetDbSyncFKClientUniqueId(Int64(fk.clientUniqueId));
        row.SetDbSyncFKClientEntryId(DbId(fk.clientEntryId));
        row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
        row.Save(true);
        return row.GetConfigurableWindowRelationTypeID();
    }
};

// The change record names the relation as it stood before the change, beside the row's own
// synchronised id, in every kind.
TEST_F(RelationTypes, ChangeRecordCarriesTheRelation)
{
    using Record = RelationType::CallbackData_t;
    Recorder<Record> records;
    // Registered for the class before the row exists. The two setters that follow add no record,
    // as the row is still new; Save then adds the single record of kind 0.
    const uint32_t slot = RelationType::RegisterClassCallback(&Recorder<Record>::Receive, &records, Key());
    RelationType row(DbId(DbId::NEW_ID), Key(), false);
    row.SetRelationId(RelationId::From(5));
    row.SetDbSyncFKClientEntryId(DbId(77));
    row.Save(true);
    ASSERT_EQ(records.records.size(), 1u) << "a new row's changes reach its own callbacks only";
    EXPECT_EQ(records.records[0].Kind, 0u);
    // The record of an insertion already holds what was set before Save: relation 5 and the
    // synchronised entry id 77.
    EXPECT_EQ(records.records[0].RelationId, RelationId::From(5));
    EXPECT_EQ(records.records[0].DbSyncFKClientEntryId.GetId(), 77);

    // On a saved row each setter reports at once, without waiting for Save. Two setters make two
    // records of kind 1, three in all, and each flags just the column it changed.
    row.SetTable1Id(TableId::From(9));
    row.SetRelationId(RelationId::From(6));
    ASSERT_EQ(records.records.size(), 3u);
    // This reference and the next point into a vector that may move its elements when it grows, so
    // they must not be used once Remove below has added records.
    const Record& table1 = records.records[1];
    EXPECT_EQ(table1.Kind, 1u);
    EXPECT_TRUE(table1.Table1IdModified);
    EXPECT_FALSE(table1.RelationIdModified);
    EXPECT_EQ(table1.RelationId, RelationId::From(5));
    const Record& relation = records.records[2];
    EXPECT_TRUE(relation.RelationIdModified);
    EXPECT_FALSE(relation.Table1IdModified);
    EXPECT_EQ(relation.RelationId, RelationId::From(5)) << "the value before the change";
    EXPECT_EQ(relation.DbSyncFKClientEntryId.GetId(), 77);

    // While this callback is registered, the removal is refused: Remove throws and the row stays.
    // It must be unregistered before the second Remove, which would otherwise be aborted in the
    // same way.
    const uint32_t veto = RelationType::RegisterClassCallback(&VetoRemoval<Record>, nullptr, Key());
    EXPECT_THROW(row.Remove(), DbTableAccess::DeletionAborted);
    RelationType::UnregisterClassCallback(veto, Key());
    row.Remove();
    std::vector<uint32_t> kinds;
    // Skips the first three records, the insertion and the two modifications. The relation is 6 by
    // now, so the removal records must all carry 6.
    for (size_t i = 3; i < records.records.size(); ++i) {
        kinds.push_back(records.records[i].Kind);
        EXPECT_EQ(records.records[i].RelationId, RelationId::From(6)) << "kind " << records.records[i].Kind;
        EXPECT_FALSE(records.records[i].RelationIdModified);
    }
    // The refused removal leaves 2 and then 4, the completed one 2 and then 3. A listener that
    // acted on kind 2 therefore learns from the next record how the removal ended.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{2, 4, 2, 3}));
    // The registration holds a pointer to the local recorder, so it has to go before the test
    // returns.
    RelationType::UnregisterClassCallback(slot, Key());
}

// GetByRelationId alone orders by the row's synchronised identity first; ties fall back to
// entry_id.
TEST_F(RelationTypes, GetByRelationIdOrdersBySynchronisedIdentityFirst)
{
    // Worked order: b comes first, as backup version 1 is below 2. The others share (2, 10), so
    // the client entry id decides: c and d with 1 come before a with 3. The tie between c and d
    // falls to entry_id, and c was inserted earlier.
    const DbId a = Insert(5, 1, 2, {2, 10, 3});
    const DbId b = Insert(5, 1, 2, {1, 99, 99});
    const DbId c = Insert(5, 1, 2, {2, 10, 1});
    const DbId d = Insert(5, 1, 2, {2, 10, 1});
    // This row and the locally deleted one below have the identity (0, 0, 0), which would sort
    // ahead of the rest. A query that missed either condition would show them at the front of its
    // result.
    Insert(6, 1, 2, {0, 0, 0});
    const DbId deleted = Insert(5, 1, 2, {0, 0, 0}, true);

    EXPECT_EQ(Ids(RelationType::GetByRelationId(Bool(false), RelationId::From(5), Key())),
              (std::vector<int32_t>{b.GetId(), c.GetId(), d.GetId(), a.GetId()}));
    // The flag selects one state or the other: true returns the locally deleted rows alone, not
    // the live ones as well.
    EXPECT_EQ(Ids(RelationType::GetByRelationId(Bool(true), RelationId::From(5), Key())),
              (std::vector<int32_t>{deleted.GetId()}));
    // a was inserted first but comes last in the order by identity, so finding it at the front
    // tells the two orders apart.
    EXPECT_EQ(Ids(RelationType::GetAll(Bool(false), Key())).front(), a.GetId()) << "GetAll keeps entry_id order";
}

// From and to are two columns: the swapped pair finds the other direction.
TEST_F(RelationTypes, QueriesTellTheTwoDirectionsApart)
{
    const DbId oneToTwo = Insert(1, 1, 2);
    const DbId twoToOne = Insert(2, 2, 1);
    const DbId oneToThree = Insert(3, 1, 3);
    // Same direction as the first row but locally deleted. It would turn up under "from 1", "1 to
    // 2" and "all" if a query ignored the flag.
    const DbId gone = Insert(4, 1, 2, {-1, -1, -1}, true);
    const Bool live(false);
    struct Case {
        const char* name;
        // Filled while the array is initialised, so all six queries have run before the first
        // comparison.
        MyArray<RelationType::GetAllResult_t> found;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"from 1", RelationType::GetByFromTable(live, TableId::From(1), Key()), {oneToTwo.GetId(), oneToThree.GetId()}},
        {"to 1", RelationType::GetByToTable(live, TableId::From(1), Key()), {twoToOne.GetId()}},
        {"1 to 2", RelationType::GetByFromAndToTable(live, TableId::From(1), TableId::From(2), Key()), {oneToTwo.GetId()}},
        {"2 to 1", RelationType::GetByFromAndToTable(live, TableId::From(2), TableId::From(1), Key()), {twoToOne.GetId()}},
        {"all", RelationType::GetAll(live, Key()), {oneToTwo.GetId(), twoToOne.GetId(), oneToThree.GetId()}},
        {"all deleted", RelationType::GetAll(Bool(true), Key()), {gone.GetId()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ids(c.found), c.expected) << c.name;
    }
}

// A result carries every selected column; a NULL name is an empty text, a NULL identifier
// fails the whole query.
TEST_F(RelationTypes, ResultRecordsReadTheirColumns)
{
    const DbId id = Insert(7, 3, 4);
    // Plain SQL puts a NULL in the column behind the row class, whose text setter was given "to 7"
    // for it.
    Run("UPDATE ConfigurableWindowRelationType SET RelationToName = NULL" + Row(id));
    const auto found = RelationType::GetAll(Bool(false), Key());
    ASSERT_EQ(found.GetSize(), 1u);
    const auto& record = found.GetElement(0);
    EXPECT_TRUE(record.Id == id);
    EXPECT_EQ(record.RelationId, RelationId::From(7));
    EXPECT_EQ(record.Table1Id, TableId::From(3));
    EXPECT_EQ(record.Table2Id, TableId::From(4));
    // Insert stores the relation number modulo 3, and 7 % 3 is 1.
    EXPECT_EQ(record.RelationType, ConfigurableWindow::RelationType::From(1));
    EXPECT_EQ(Str(record.RelationFromName), "from 7");
    EXPECT_EQ(Str(record.RelationToName), "");

    // Table1Id has no counterpart to the empty text: NULL cannot be converted to a number, so
    // GetAll throws for the whole result instead of leaving out the row.
    Run("UPDATE ConfigurableWindowRelationType SET Table1Id = NULL" + Row(id));
    ExpectRaises<MyException>([&] { RelationType::GetAll(Bool(false), Key()); }, "GetFromDbString",
                              "cannot convert to int32 value");
}

// ---------------------------------------------------------------------------------------------
// Selectors.

class Selectors : public CacheTableTest {
protected:
    // The selector type 2 and the window -1 are fixed, because the tests below expect to read
    // exactly these back beside the payloads.
    DbId Insert(const Buffer& online, const Buffer& offline)
    {
        Selector row(DbId(DbId::NEW_ID), Key(), false);
        row.SetSelectorType(SelectorType::From(2));
        row.SetWindowId(WindowId::From(-1));
        row.SetOnlineData(online);
        row.SetOfflineData(offline);
        row.Save(true);
        return row.GetConfigurableWindowSelectorID();
    }
    // QUOTE shows a BLOB as hexadecimal, X'09' for the one byte 9, and an absent value as NULL.
    // That keeps an empty payload, X'', apart from a NULL one, which the getters do not. The
    // column name goes into the SQL as it is.
    std::string Quoted(const char* column, const DbId& id)
    {
        return Value(std::string("SELECT QUOTE(") + column + ") FROM ConfigurableWindowSelector" + Row(id));
    }
};

// The schema lets a payload hold NULL. Such a payload reads as an empty one, through a row
// object and the static getter alike, so that the row can still be opened, changed and removed.
TEST_F(Selectors, NullPayloadReadsAsEmpty)
{
    struct Case {
        const char* nulled;
        bool online;
        bool offline;
    };
    // A true flag means that the column is set to NULL, not that it keeps its payload.
    const Case cases[] = {{"OnlineData", true, false}, {"OfflineData", false, true}, {"both", true, true}};
    const Buffer online = Bytes({1, 2, 3});
    const Buffer offline = Bytes({0xAB});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nulled);
        const DbId id = Insert(online, offline);
        // The comma is added just when both columns are listed. For "both" this gives "SET
        // OnlineData = NULL, OfflineData = NULL" followed by the WHERE from Row, whose leading
        // space separates the two.
        Run(std::string("UPDATE ConfigurableWindowSelector SET ") + (c.online ? "OnlineData = NULL" : "") +
            (c.online && c.offline ? ", " : "") + (c.offline ? "OfflineData = NULL" : "") + Row(id));
        const Buffer onlineRead = c.online ? Buffer() : online;
        const Buffer offlineRead = c.offline ? Buffer() : offline;
        EXPECT_TRUE(Selector::GetOnlineData(id, Key()) == onlineRead);
        EXPECT_TRUE(Selector::GetOfflineData(id, Key()) == offlineRead);
        {
            // Lives in a block of its own, so that this object is gone before the same row is
            // opened again for removal.
            Selector row(id, Key(), false);
            EXPECT_TRUE(row.GetOnlineData() == onlineRead);
            EXPECT_TRUE(row.GetOfflineData() == offlineRead);
            EXPECT_EQ(row.GetSelectorType(), SelectorType::From(2));
            // Reading NULL as an empty buffer must not count as a difference from the database, so
            // the freshly opened row is up to date.
            EXPECT_TRUE(row.IsUpToDate());
            row.SetOnlineData(Bytes({9}));
            row.Save(true);
        }
        EXPECT_EQ(Quoted("OnlineData", id), "X'09'");
        // Where OfflineData was set to NULL it must still be NULL and not X'': opening and saving
        // the row may not turn the one into the other.
        EXPECT_EQ(Quoted("OfflineData", id), c.offline ? "NULL" : "X'AB'") << "an unchanged column is not written";
        Selector row(id, Key(), false);
        row.Remove();
        // Counts this row alone, as the cases share one database.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ConfigurableWindowSelector" + Row(id)), "0");
    }
}

// An empty payload is stored as an empty BLOB, never NULL; every byte value survives the trip
// through the database and a reload.
TEST_F(Selectors, PayloadsKeepEveryByte)
{
    Buffer all;
    std::string literal = "X'";
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end. The payload starts with a zero byte, so treating it as a zero-terminated text anywhere
    // would lose all of it.
    for (int byte = 0; byte < 256; ++byte) {
        const uint8_t value = static_cast<uint8_t>(byte);
        all.PushPod(1, &value);
        static const char digits[] = "0123456789ABCDEF";
        // The high four bits give the first digit and the low four the second: 171 becomes 10 and
        // 11, so "AB". The digits are upper case because QUOTE writes them so.
        literal += digits[byte >> 4];
        literal += digits[byte & 15];
    }
    literal += "'";
    const DbId id = Insert(Buffer(), all);
    EXPECT_EQ(Quoted("OnlineData", id), "X''");
    // typeof separates an empty BLOB from an empty text and from NULL.
    EXPECT_EQ(Value("SELECT typeof(OnlineData) FROM ConfigurableWindowSelector" + Row(id)), "blob");
    EXPECT_EQ(Quoted("OfflineData", id), literal);
    // The static getter and the row object are two separate ways of reading the column, so both
    // are compared with the full payload.
    EXPECT_TRUE(Selector::GetOfflineData(id, Key()) == all);
    Selector row(id, Key(), false);
    EXPECT_TRUE(row.GetOfflineData() == all);
    EXPECT_EQ(row.GetOnlineData().GetSize(), 0u);
    EXPECT_EQ(row.GetWindowId(), WindowId::From(-1));
}

// ---------------------------------------------------------------------------------------------
// Value lists of table types.

class TableValues : public CacheTableTest {
protected:
    DbId Insert(int32_t table, int32_t subTable, uint32_t index, uint32_t value, const char* name,
                bool locallyDeleted = false)
    {
        TableValue row(DbId(DbId::NEW_ID), Key(), false);
        row.SetTableId(TableId::From(table));
        row.SetSubTableId(SubTableId::From(subTable));
        row.SetSubTableIndex(SubTableIndex::From(index));
        row.SetValueId(TableValueId::From(value));
        // Names pass through "%s" because one of them, "50% off", holds a percent sign of its own.
        row.SetName(MyString("%s", name));
        row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
        row.Save(true);
        return row.GetConfigurableWindowTableTypeTableValueID();
    }
};

// SubTableIndex and ValueId are unsigned 32-bit: stored, bound and read back as unsigned
// decimals, where the signed TableId and SubTableId stay negative.
TEST_F(TableValues, UnsignedIdentifiersKeepTheirUnsignedForms)
{
    // Both unsigned values lie beyond the signed range: 4294967295 has the same 32 bits as -1, and
    // 2147483648 is one more than the largest signed 32-bit number. A signed conversion on the way
    // would make them negative.
    const DbId id = Insert(-1, -1, 4294967295u, 2147483648u, "top");
    // Joins the columns with || because Value reads a single value. A NULL in any of them would
    // make the whole text NULL.
    EXPECT_EQ(Value("SELECT TableId || ' ' || SubTableId || ' ' || SubTableIndex || ' ' || ValueId || ' ' || "
                    "typeof(SubTableIndex) FROM ConfigurableWindowTableTypeTableValue" + Row(id)),
              "-1 -1 4294967295 2147483648 integer");

    StatementLog::Clear();
    const auto found = TableValue::GetByTableEntry(Bool(false), TableId::From(-1), SubTableId::From(-1),
                                                   SubTableIndex::From(4294967295u), TableValueId::From(2147483648u), Key());
    ASSERT_EQ(Ids(found), (std::vector<int32_t>{id.GetId()}));
    EXPECT_EQ(found.GetElement(0).SubTableIndex.Val(), 4294967295u);
    EXPECT_EQ(found.GetElement(0).ValueId.Val(), 2147483648u);
    EXPECT_EQ(found.GetElement(0).TableId.Val(), -1);
    // The entries found here show the bound values in place of the placeholders, which makes it
    // visible that the unsigned numbers are bound as 4294967295 and 2147483648.
    const auto statements = StatementLog::Containing("ValueId ==");
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_NE(statements[0].find("TableId == '-1' AND SubTableId == '-1' AND SubTableIndex == '4294967295' AND "
                                 "ValueId == '2147483648'"),
              std::string::npos)
        << statements[0];

    // A stored -1 reads as the largest unsigned value.
    Run("UPDATE ConfigurableWindowTableTypeTableValue SET SubTableIndex = -1, ValueId = -1" + Row(id));
    EXPECT_EQ(TableValue::GetSubTableIndex(id, Key()).Val(), 4294967295u);
    EXPECT_EQ(TableValue::GetValueId(id, Key()).Val(), 4294967295u);
    EXPECT_EQ(TableValue::GetTableId(id, Key()).Val(), -1);
}

// GetByName compares the whole name, byte for byte: no case folding, no prefix, no pattern.
TEST_F(TableValues, GetByNameMatchesTheWholeNameExactly)
{
    const DbId plain = Insert(1, 0, 2, 0, "Rouge");
    const DbId quoted = Insert(1, 0, 2, 1, "l'orange");
    const DbId percent = Insert(1, 0, 2, 2, "50% off");
    // Same name under another table id. GetByName is not limited to one table, so it must return
    // this row after the first "Rouge".
    const DbId twin = Insert(2, 0, 0, 0, "Rouge");
    Insert(1, 0, 2, 3, "Vert", true);
    struct Case {
        const char* name;
        std::vector<int32_t> expected;
    };
    // "50%" would find "50% off" if the name were used as a LIKE pattern, and the apostrophe in
    // "l'orange" would end a text literal if the name were pasted into the SQL.
    const Case cases[] = {
        {"Rouge", {plain.GetId(), twin.GetId()}},
        {"rouge", {}},
        {"Roug", {}},
        {"Rouge ", {}},
        {"l'orange", {quoted.GetId()}},
        {"50%", {}},
        {"50% off", {percent.GetId()}},
        {"Vert", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ids(TableValue::GetByName(Bool(false), MyString("%s", c.name), Key())), c.expected) << c.name;
    }
    // "Vert" is stored once, locally deleted, so the loop above finds nothing for it. Value 3 and
    // index 2 identify it as that row.
    const auto deleted = TableValue::GetByName(Bool(true), MyString("Vert"), Key());
    ASSERT_EQ(deleted.GetSize(), 1u);
    EXPECT_EQ(deleted.GetElement(0).ValueId.Val(), 3u);
    EXPECT_EQ(deleted.GetElement(0).SubTableIndex.Val(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Values records hold.

class RecordValues : public CacheTableTest {
protected:
    // The value id is unsigned and the tests use 4000000000, which does not fit a signed 32-bit
    // number.
    DbId Insert(uint32_t value, int64_t bv, int64_t cid, int32_t ceid, const char* text, bool locallyDeleted = false)
    {
        RecordValue row(DbId(DbId::NEW_ID), Key(), false);
        row.SetValueId(TableValueId::From(value));
        row.SetTableEntry_BV(Int64(bv));
        row.SetTableEntry_CID(Int64(cid));
        row.SetTableEntry_CEID(Int32(ceid));
        row.SetValue(MyString("%s", text));
        row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
        row.Save(true);
        return row.GetConfigurableWindowTableDataTableValueID();
    }
};

// A new row refers to no record: its backup version part is 1, the two other parts -1.
TEST_F(RecordValues, NewRowReferencesNoRecord)
{
    RecordValue row(DbId(DbId::NEW_ID), Key(), false);
    // Read before Save, so these defaults come from the row object. The query after Save then
    // checks that the same values reach the table.
    EXPECT_EQ(row.GetTableEntry_BV().GetValue(), 1);
    EXPECT_EQ(row.GetTableEntry_CID().GetValue(), -1);
    EXPECT_EQ(row.GetTableEntry_CEID().GetValue(), -1);
    EXPECT_EQ(row.GetValueId().Val(), 0u);
    row.Save(true);
    // quote turns the empty text into '' and would turn a NULL into the word NULL, so the expected
    // ending shows that the default value is stored as an empty text.
    EXPECT_EQ(Value("SELECT TableEntry_BV || ' ' || TableEntry_CID || ' ' || TableEntry_CEID || ' ' || ValueId || ' ' "
                    "|| quote(Value) FROM ConfigurableWindowTableDataTableValue" +
                    Row(row.GetConfigurableWindowTableDataTableValueID())),
              "1 -1 -1 0 ''");
}

// GetByTableEntry lists the values one record holds for one value, in entry_id order, apart
// from the locally deleted ones; every part of the reference counts.
TEST_F(RecordValues, GetByTableEntryFindsTheValuesOfOneRecord)
{
    // Two rows share the whole reference, as one record may hold several texts for the same value.
    const DbId first = Insert(4000000000u, 3, 77, 12, "un");
    const DbId second = Insert(4000000000u, 3, 77, 12, "deux");
    // This row and the next three each differ from the wanted reference in exactly one part, so a
    // condition missing from the query would let one of them in.
    Insert(4000000001u, 3, 77, 12, "other value");
    Insert(4000000000u, 4, 77, 12, "other backup version");
    Insert(4000000000u, 3, 78, 12, "other client");
    Insert(4000000000u, 3, 77, 13, "other entry");
    const DbId gone = Insert(4000000000u, 3, 77, 12, "gone", true);
    Run("UPDATE ConfigurableWindowTableDataTableValue SET Value = NULL" + Row(second));

    // Leaves the statements of the insertions out of the log, so that exactly one entry can match
    // below.
    StatementLog::Clear();
    const auto found = RecordValue::GetByTableEntry(Bool(false), TableValueId::From(4000000000u), Int64(3), Int64(77),
                                                    Int32(12), Key());
    EXPECT_EQ(Ids(found), (std::vector<int32_t>{first.GetId(), second.GetId()}));
    ASSERT_EQ(found.GetSize(), 2u);
    EXPECT_EQ(Str(found.GetElement(0).Value), "un");
    EXPECT_EQ(Str(found.GetElement(1).Value), "") << "a NULL value is an empty text";
    const auto statements = StatementLog::Containing("TableEntry_CEID ==");
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_NE(statements[0].find("DbSyncLocallyDeleted == '0' AND ValueId == '4000000000' AND TableEntry_BV == '3' AND "
                                 "TableEntry_CID == '77' AND TableEntry_CEID == '12'"),
              std::string::npos)
        << statements[0];
    EXPECT_EQ(Ids(RecordValue::GetByTableEntry(Bool(true), TableValueId::From(4000000000u), Int64(3), Int64(77),
                                               Int32(12), Key())),
              (std::vector<int32_t>{gone.GetId()}));
    // The column holds the positive number. Stored through a signed 32-bit type it would read
    // -294967296.
    EXPECT_EQ(Value("SELECT ValueId FROM ConfigurableWindowTableDataTableValue" + Row(first)), "4000000000");
}

// The change record carries the row's synchronised id as it was before the change: the
// record-value facade tells a first synchronisation (from -1) from a later one by it.
TEST_F(RecordValues, ChangeRecordCarriesThePreviousSynchronisedId)
{
    using Record = RecordValue::CallbackData_t;
    const DbId id = Insert(1, 1, -1, -1, "v");
    // Declared before the row, and so destroyed after it: the row's callback holds a pointer to
    // this recorder.
    Recorder<Record> records;
    RecordValue row(id, Key(), false);
    row.RegisterInstanceCallback(&Recorder<Record>::Receive, &records);
    // Changes the id from -1 to 31, and the record still carries -1. The change of the value after
    // it carries 31, because by then that is the row's current id.
    row.SetDbSyncFKClientEntryId(DbId(31));
    row.SetValue(MyString("w"));
    ASSERT_EQ(records.records.size(), 2u);
    EXPECT_TRUE(records.records[0].DbSyncFKClientEntryIdModified);
    EXPECT_EQ(records.records[0].DbSyncFKClientEntryId.GetId(), -1);
    EXPECT_TRUE(records.records[1].ValueModified);
    EXPECT_FALSE(records.records[1].DbSyncFKClientEntryIdModified);
    EXPECT_EQ(records.records[1].DbSyncFKClientEntryId.GetId(), 31);
}

}  // namespace
