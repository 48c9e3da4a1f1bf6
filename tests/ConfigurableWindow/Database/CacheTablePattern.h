// The behaviour every generated local-cache class shares, as a type-parameterised suite: each
// class's generated <Class>PatternTest.cpp instantiates it, one source per class, and where a
// rule is per column it runs over every column of the class (its generated <Class>Columns.h).
#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"
#include "tests/ConfigurableWindow/Database/GeneratedColumns.h"

namespace {

// Used on both sides when an UPDATE statement is compared, so the letter case of keywords and
// names does not count. Literals inside the statement are folded too, so the case of a text value
// has to be checked through Cell.
inline std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Everything class-specific comes through GeneratedClass and ColumnCase. Values travel as SQL
// literals in text form, so one body can compare columns of different types. The base depends on a
// template parameter, so the tests reach its members through this-> and declare G and Record
// again.
template <class Class>
class CachePattern : public CacheTableTest {
protected:
    using G = GeneratedClass<Class>;
    using Record = typename Class::CallbackData_t;

    // The class opens this test's database itself, so that it is made from the class's schema.
    void SetUp() override
    {
        // The base set-up runs before the class is asked for its table under Key().
        CacheTableTest::SetUp();
        Class::GetTable(Key());
    }

    // Table and column names go unquoted into the SQL built here and in the tests.
    std::string Table() const { return G::kTableName; }

    // A new row with every column at its description default, saved.
    DbId InsertRow()
    {
        // The third constructor argument makes a row object silent when true; false keeps its
        // callbacks active. Until Save(true) the object carries NEW_ID, so the id is read only
        // after the save.
        Class row(DbId(DbId::NEW_ID), Key(), false);
        row.Save(true);
        return G::GetId(row);
    }
    // A saved row whose column `column` holds sample `k`.
    DbId InsertRowWith(const ColumnCase<Class>& column, int k)
    {
        Class row(DbId(DbId::NEW_ID), Key(), false);
        // Set before the save, so the INSERT already carries the sample and the test starts with
        // it as the database value, with no change pending.
        column.set(row, k);
        row.Save(true);
        return G::GetId(row);
    }
    // The literal of what the database holds in `column` of row `id`.
    std::string Cell(const ColumnCase<Class>& column, const DbId& id)
    {
        // A blob is read through QUOTE, which yields a printable SQL literal instead of raw bytes.
        // Other columns are read as they are, and fromText brings either form to the literal that
        // sample() and get() are compared with.
        const std::string select = column.blob ? "QUOTE(" + column.name + ")" : column.name;
        const std::string text =
            Value("SELECT " + select + " FROM " + Table() + " WHERE entry_id = " + std::to_string(id.GetId()));
        // The text is passed as an argument to "%s", so a percent sign in a stored value is not
        // taken for a format directive.
        return column.fromText(MyString("%s", text.c_str()));
    }
    // The statement a save of one changed column is expected to issue. For a column c, sample 2
    // and id 7 it reads "UPDATE <table> SET c = <sample 2> WHERE entry_id = 7". Having a single
    // SET entry is what lets a test prove that no other column was written.
    std::string Update(const ColumnCase<Class>& column, int k, const DbId& id)
    {
        return "UPDATE " + Table() + " SET " + column.name + " = " + column.sample(k) +
               " WHERE entry_id = " + std::to_string(id.GetId());
    }
};

TYPED_TEST_SUITE_P(CachePattern);


// The descriptions are a file format: every column, in order, as the cache schema creates it.
TYPED_TEST_P(CachePattern, DescriptionFollowsTheCacheSchema)
{
    using G = GeneratedClass<TypeParam>;
    const auto& description = TypeParam::GetTableDescription(this->Key());
    // In each row of table_info, field 1 is the column name and field 2 its declared type; the
    // loop below relies on those positions.
    const auto schema = SQLiteTest::Rows(this->Db(), ("pragma table_info(" + this->Table() + ")").c_str());
    // These two sizes are asserted rather than expected, because the loop indexes both lists up to
    // kColumnCount and would run past the end of a shorter one.
    ASSERT_EQ(schema.size(), G::kColumnCount);
    ASSERT_EQ(description.GetColumnCount(), G::kColumnCount);
    EXPECT_STREQ(description.tableName.GetCString(), G::kTableName);
    for (uint32_t i = 0; i < G::kColumnCount; ++i) {
        const auto& column = description.columns.GetElement(i);
        EXPECT_EQ(column.name.GetCString(), schema[i][1]) << "column " << i;
        EXPECT_EQ(column.isBlob, schema[i][2] == "BLOB") << schema[i][1];
        // The lookup by name has to lead back to the same position, since the flags and the
        // table's value access work with the index.
        EXPECT_EQ(description.columnIndexes.Get(column.name), i);
    }
    // The key column is fixed at position 0. EveryColumnIsInsertedAndReadBack depends on this when
    // it starts its column list at 1.
    EXPECT_STREQ(description.columns.GetElement(0).name.GetCString(), "entry_id");
    EXPECT_STREQ(description.columns.GetElement(0).defaultText.GetCString(), "-1");
}

// An untouched new row counts as up to date in each column although it is not stored. Save(false)
// does not insert it: no statement runs, not even a read, and the id stays NEW_ID.
TYPED_TEST_P(CachePattern, NewRowStartsFromTheDefaultsAndSaveFalseWritesNothing)
{
    using G = GeneratedClass<TypeParam>;
    TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
    for (const auto& column : G::Columns()) {
        EXPECT_EQ(column.get(row), column.defaultValue()) << column.name;
        EXPECT_TRUE(row.IsUpToDate(column.index)) << column.name;
    }
    StatementLog::Clear();
    row.Save(false);
    EXPECT_TRUE(StatementLog::Statements().empty());
    EXPECT_TRUE(G::GetId(row) == DbId::NEW_ID);
}

// Save(true) inserts every column in one statement; each comes back through the database,
// the static getter and a fresh row object.
TYPED_TEST_P(CachePattern, EveryColumnIsInsertedAndReadBack)
{
    using G = GeneratedClass<TypeParam>;
    const auto columns = G::Columns();
    // Declared outside the block so that the id outlives the row object. The object must be gone
    // before the reference check and before `again` is built, or `again` would merely share its
    // row.
    DbId id;
    {
        TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
        for (const auto& column : columns) {
            column.set(row, 1);
            // This requires sample 1 of each column to differ from the column's default; otherwise
            // the flag would not drop.
            EXPECT_FALSE(row.IsUpToDate(column.index)) << column.name;
        }
        StatementLog::Clear();
        row.Save(true);
        id = G::GetId(row);
        // Asserted because the statement is indexed further down. All columns were changed, so
        // more than one write would mean the insert had been split.
        ASSERT_EQ(StatementLog::Writes().size(), 1u);
        // From the description: a column the database fills has no members but is inserted.
        std::string names;
        const auto& description = TypeParam::GetTableDescription(this->Key());
        for (uint32_t i = 1; i < description.GetColumnCount(); ++i) {
            // Starts at 1 to skip entry_id, which the database assigns. With columns entry_id, a
            // and b the list becomes "a, b".
            names += std::string(names.empty() ? "" : ", ") + description.columns.GetElement(i).name.GetCString();
        }
        // rfind with start position 0 can match only at the beginning, so a result of 0 means
        // "starts with". The values after the parenthesis are not compared here; reading them back
        // below covers them.
        EXPECT_EQ(StatementLog::Writes()[0].rfind("INSERT INTO " + this->Table() + " (" + names + ") VALUES (", 0), 0u)
            << "every column but entry_id, in column order: " << StatementLog::Writes()[0];
        EXPECT_TRUE(row.IsUpToDate());
        StatementLog::Clear();
        row.Save(true);
        EXPECT_TRUE(StatementLog::Statements().empty()) << "a second save without change writes nothing";
    }
    ASSERT_TRUE(id.GetId() > 0);
    // With the row saved and its only object destroyed, nothing may remain registered for it.
    EXPECT_TRUE(TypeParam::ReferencesAreClean(this->Key()));
    TypeParam again(id, this->Key(), false);
    for (const auto& column : columns) {
        EXPECT_EQ(this->Cell(column, id), column.sample(1)) << column.name;
        EXPECT_EQ(column.staticGet(id, this->Key()), column.sample(1)) << column.name;
        EXPECT_EQ(column.get(again), column.sample(1)) << column.name;
    }
}

// One column changed on a stored row: its flag alone drops, one kind 1 record names it alone,
// and Save writes it alone; setting the current value, or going back to the database value,
// writes nothing.
TYPED_TEST_P(CachePattern, ChangingOneColumnWritesThatColumnOnly)
{
    using G = GeneratedClass<TypeParam>;
    const auto columns = G::Columns();
    for (const auto& column : columns) {
        SCOPED_TRACE(column.name);
        // A fresh row for each column, so a value left by an earlier pass cannot influence the
        // flags or the statement.
        const DbId id = this->InsertRowWith(column, 1);
        Recorder<typename TypeParam::CallbackData_t> classRecords;
        Recorder<typename TypeParam::CallbackData_t> rowRecords;
        // The slot is kept because the recorder lives only for one pass of the loop. Without the
        // unregistration at the end, the next pass would call into a destroyed recorder.
        const uint32_t slot = TypeParam::RegisterClassCallback(&decltype(classRecords)::Receive, &classRecords, this->Key());
        TypeParam row(id, this->Key(), false);
        // rowRecords is declared before the row, so it is destroyed after it and the registered
        // pointer stays valid for the row object's whole life.
        row.RegisterInstanceCallback(&decltype(rowRecords)::Receive, &rowRecords);

        // Cleared only now, because inserting and loading the row have already run statements of
        // their own.
        StatementLog::Clear();
        column.set(row, 2);
        EXPECT_TRUE(StatementLog::Statements().empty()) << "a setter writes nothing";
        for (const auto& other : columns) {
            // The right-hand side is false for the changed column alone, so this checks both that
            // its flag dropped and that no other did.
            EXPECT_EQ(row.IsUpToDate(other.index), other.index != column.index) << other.name;
        }
        ASSERT_EQ(classRecords.records.size(), 1u);
        ASSERT_EQ(rowRecords.records.size(), 1u);
        const auto& record = rowRecords.records[0];
        EXPECT_EQ(record.Kind, 1u);
        EXPECT_TRUE(record.Id == id);
        for (const auto& other : columns) {
            // Classes without kChangeFlags have no per-column information in their records, so
            // there modified() has to be false for the changed column as well.
            EXPECT_EQ(other.modified(record), G::kChangeFlags && other.index == column.index) << other.name;
        }

        row.Save(true);
        const std::vector<std::string> writes = StatementLog::Writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(Lower(writes[0]), Lower(this->Update(column, 2, id)));
        EXPECT_EQ(this->Cell(column, id), column.sample(2));

        StatementLog::Clear();
        row.Save(true);
        // After the save, 2 is both the cached and the stored value. The record count therefore
        // stays at the 1 left by the first change.
        column.set(row, 2);
        EXPECT_EQ(rowRecords.records.size(), 1u) << "setting the current value sends nothing";
        // The flag compares with the database value, not with the history of calls. The database
        // holds 2: setting 1 drops the flag, setting 2 again restores it, and the save that
        // follows has nothing to write.
        column.set(row, 1);
        EXPECT_FALSE(row.IsUpToDate(column.index));
        column.set(row, 2);
        EXPECT_TRUE(row.IsUpToDate(column.index)) << "back to the database value";
        row.Save(true);
        EXPECT_TRUE(StatementLog::Writes().empty());
        TypeParam::UnregisterClassCallback(slot, this->Key());
    }
}

// On a new row a column counts as changed against the row object's own default; the default
// setter moves that reference and nothing else, and a new row starts from it.
TYPED_TEST_P(CachePattern, NewRowFlagsFollowTheObjectsDefaults)
{
    using G = GeneratedClass<TypeParam>;
    for (const auto& column : G::Columns()) {
        SCOPED_TRACE(column.name);
        Recorder<typename TypeParam::CallbackData_t> classRecords;
        Recorder<typename TypeParam::CallbackData_t> rowRecords;
        const uint32_t slot = TypeParam::RegisterClassCallback(&decltype(classRecords)::Receive, &classRecords, this->Key());
        TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
        row.RegisterInstanceCallback(&decltype(rowRecords)::Receive, &rowRecords);
        // One object is built before the default setter runs and one after it, so both a change to
        // existing objects and a change to the shared description would show.
        TypeParam before(DbId(DbId::NEW_ID), this->Key(), false);

        column.setDefault(row, 1);
        EXPECT_EQ(column.get(row), column.defaultValue()) << "the default setter leaves the row alone";
        // The defaults it sets are this object's own: others, made before or after, keep the
        // description's.
        TypeParam after(DbId(DbId::NEW_ID), this->Key(), false);
        // Neither object may have picked up the new default: each still reads the description's
        // value and measures its flag against that value.
        for (TypeParam* other : {&before, &after}) {
            EXPECT_EQ(column.get(*other), column.defaultValue());
            column.set(*other, 1);
            // Sample 1 may happen to equal the description's default, and then the set is no
            // modification; hence the comparison instead of a plain false.
            EXPECT_EQ(other->IsUpToDate(column.index), column.sample(1) == column.defaultValue());
        }
        // The row still holds the description's default while its object's default is now sample
        // 1, yet the flag stays up: moving the default does not re-evaluate it.
        EXPECT_TRUE(row.IsUpToDate(column.index));
        // From here the reference is sample 1. Setting 1 keeps the flag up, 2 drops it and 1
        // raises it again, the reverse of what `before` and `after` show.
        column.set(row, 1);
        EXPECT_EQ(column.get(row), column.sample(1));
        EXPECT_TRUE(row.IsUpToDate(column.index)) << "a change to the object's default is no modification";
        column.set(row, 2);
        EXPECT_FALSE(row.IsUpToDate(column.index));
        column.set(row, 1);
        EXPECT_TRUE(row.IsUpToDate(column.index));
        // One record for each of the three sets on this object (1, 2, 1). The default setter sent
        // none, and the sets on the other two objects do not arrive here.
        EXPECT_EQ(rowRecords.records.size(), 3u);
        EXPECT_TRUE(classRecords.records.empty()) << "changes of a new row reach its own callbacks only";

        // Binding the object to another new row starts that row from the object's own default, so
        // it reads sample 1 and is unmodified without any set.
        row.ChangeEntry(DbId(DbId::NEW_ID));
        EXPECT_EQ(column.get(row), column.sample(1));
        EXPECT_TRUE(row.IsUpToDate());
        TypeParam::UnregisterClassCallback(slot, this->Key());
    }
}

// Row objects are handles on one cached row. A change made through one shows in the others, and
// the pending write happens when the last handle goes away.
TYPED_TEST_P(CachePattern, RowObjectsOnOneRowShareItAndTheLastOneWritesIt)
{
    using G = GeneratedClass<TypeParam>;
    const auto column = G::Columns().front();
    const DbId id = this->InsertRow();
    // Held by pointers so that the test decides when each object is released.
    auto first = std::make_unique<TypeParam>(id, this->Key(), false);
    StatementLog::Clear();
    auto second = std::make_unique<TypeParam>(id, this->Key(), false);
    EXPECT_TRUE(StatementLog::Statements().empty()) << "a cached row is not read again";

    column.set(*first, 1);
    EXPECT_EQ(column.get(*second), column.sample(1));
    EXPECT_FALSE(second->IsUpToDate(column.index));
    EXPECT_EQ(column.staticGet(id, this->Key()), column.sample(1)) << "the static getter sees the cache";

    // The change was made through this object, but the second one still holds the row, so its
    // release must not write.
    first.reset();
    EXPECT_TRUE(StatementLog::Writes().empty());
    second.reset();
    const std::vector<std::string> writes = StatementLog::Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Lower(writes[0]), Lower(this->Update(column, 1, id)));
    EXPECT_TRUE(TypeParam::ReferencesAreClean(this->Key()));

    // Counterpart to the release above: loading and releasing a row without changes writes
    // nothing.
    StatementLog::Clear();
    { TypeParam unchanged(id, this->Key(), false); }
    EXPECT_TRUE(StatementLog::Writes().empty());
}

// Removal acts on the cached row, not just on the object it was called through. All objects bound
// to the row lose it, and each stays unusable until ChangeEntry binds it to another row.
TYPED_TEST_P(CachePattern, RemoveTurnsEveryRowObjectRemoved)
{
    using G = GeneratedClass<TypeParam>;
    using Record = typename TypeParam::CallbackData_t;
    const auto column = G::Columns().front();
    const DbId id = this->InsertRow();
    const DbId other = this->InsertRow();
    Recorder<Record> classRecords;
    Recorder<Record> remover;
    Recorder<Record> bystander;
    TypeParam::RegisterClassCallback(&Recorder<Record>::Receive, &classRecords, this->Key());
    TypeParam a(id, this->Key(), false);
    TypeParam b(id, this->Key(), false);
    a.RegisterInstanceCallback(&Recorder<Record>::Receive, &remover);
    b.RegisterInstanceCallback(&Recorder<Record>::Receive, &bystander);

    a.Remove();
    // Kind 2 announces the removal and kind 3 reports it done. The class callback and the removing
    // object get both; the other object on the row hears only the announcement, as it has lost the
    // row by the time of the report.
    EXPECT_EQ(classRecords.Kinds(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(remover.Kinds(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(bystander.Kinds(), (std::vector<uint32_t>{2}));
    EXPECT_TRUE(G::GetId(a) == DbId::INVALID_ID);
    EXPECT_TRUE(G::GetId(b) == DbId::INVALID_ID);
    EXPECT_EQ(this->Value("SELECT COUNT(*) FROM " + this->Table() + " WHERE entry_id = " + std::to_string(id.GetId())), "0");

    // The expected method name is the one the exception carries, which can differ from the call
    // made: reading and setting a column both report GetValues, and ResetModificationFlags reports
    // SetIsUpToDate.
    ExpectRaises<DbTableAccess::DeletedEntry>([&] { column.get(b); }, "GetValues", "Entry has been deleted");
    ExpectRaises<DbTableAccess::DeletedEntry>([&] { column.set(b, 1); }, "GetValues", "Entry has been deleted");
    ExpectRaises<DbTableAccess::DeletedEntry>([&] { b.Save(true); }, "Save", "Entry has been deleted");
    ExpectRaises<DbTableAccess::DeletedEntry>([&] { b.Remove(); }, "Remove", "Entry has been deleted");
    ExpectRaises<DbTableAccess::DeletedEntry>([&] { b.IsUpToDate(0); }, "GetIsUpToDate", "Entry has been deleted");
    ExpectRaises<DbTableAccess::DeletedEntry>([&] { b.ResetModificationFlags(); }, "SetIsUpToDate",
                                              "Entry has been deleted");
    column.setDefault(b, 1);  // a removed row object keeps its defaults

    // A stored row brings its own values: this one was inserted with the description's defaults,
    // so the default set on the object two steps earlier must not show.
    b.ChangeEntry(other);
    EXPECT_TRUE(G::GetId(b) == other);
    EXPECT_EQ(column.get(b), column.defaultValue());
    // Only a new row takes the object's defaults, and the one set while the object was removed
    // counts.
    b.ChangeEntry(DbId(DbId::NEW_ID));
    EXPECT_EQ(column.get(b), column.sample(1));
}

// A class callback can stop a removal. The attempt raises DeletionAborted, issues no write and
// leaves the object bound to its row.
TYPED_TEST_P(CachePattern, VetoedRemovalChangesNothing)
{
    using Record = typename TypeParam::CallbackData_t;
    const DbId id = this->InsertRow();
    Recorder<Record> records;
    TypeParam::RegisterClassCallback(&VetoRemoval<Record>, nullptr, this->Key());
    TypeParam row(id, this->Key(), false);
    row.RegisterInstanceCallback(&Recorder<Record>::Receive, &records);
    StatementLog::Clear();
    ExpectRaises<DbTableAccess::DeletionAborted>([&] { row.Remove(); }, "RemoveFromDb", "Deletion was aborted");
    // Kind 4 takes the place of kind 3 when the removal is aborted, so a listener that prepared
    // for it on kind 2 learns that the row stays.
    EXPECT_EQ(records.Kinds(), (std::vector<uint32_t>{2, 4}));
    EXPECT_TRUE(StatementLog::Writes().empty());
    EXPECT_TRUE(GeneratedClass<TypeParam>::GetId(row) == id);

    // The third argument makes this object silent, so the vetoing callback is not called and the
    // removal goes through. It still unbinds `row`, whose recorder gets no further record.
    TypeParam silent(id, this->Key(), true);
    silent.Remove();  // nobody is asked
    EXPECT_TRUE(GeneratedClass<TypeParam>::GetId(row) == DbId::INVALID_ID);
    EXPECT_EQ(records.Kinds(), (std::vector<uint32_t>{2, 4}));
}

// Insert, change, save and removal through a silent object stay unheard even by class callbacks.
TYPED_TEST_P(CachePattern, SilentRowObjectsSendNoRecords)
{
    using G = GeneratedClass<TypeParam>;
    using Record = typename TypeParam::CallbackData_t;
    Recorder<Record> classRecords;
    TypeParam::RegisterClassCallback(&Recorder<Record>::Receive, &classRecords, this->Key());
    TypeParam row(DbId(DbId::NEW_ID), this->Key(), true);
    G::Columns().front().set(row, 1);
    row.Save(true);
    G::Columns().front().set(row, 2);
    row.Remove();
    EXPECT_TRUE(classRecords.records.empty());

    // The same class recorder is still registered. That it hears this object shows the silence
    // above came from the row object and not from a missing registration.
    TypeParam loud(DbId(DbId::NEW_ID), this->Key(), false);
    Recorder<Record> rowRecords;
    loud.RegisterInstanceCallback(&Recorder<Record>::Receive, &rowRecords);
    loud.Save(true);
    EXPECT_EQ(classRecords.Kinds(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(rowRecords.Kinds(), (std::vector<uint32_t>{0}));
    // Kind 0 reports the insertion, and its record already carries the id the database assigned
    // rather than NEW_ID.
    EXPECT_TRUE(rowRecords.records[0].Id == G::GetId(loud));
}

TYPED_TEST_P(CachePattern, RefusedStatesAndMissingRows)
{
    using G = GeneratedClass<TypeParam>;
    // No row is inserted in this test, so the id cannot exist.
    const DbId missing(9999);
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { TypeParam row(DbId(DbId::INVALID_ID), this->Key(), false); },
                                              "RegisterAccess", "Trying to insert an invalid element");
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { TypeParam row(missing, this->Key(), false); }, "LoadFromDb",
                                              "Invalid id");
    EXPECT_TRUE(TypeParam::ReferencesAreClean(this->Key())) << "a failed construction registers nothing";

    TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { row.Remove(); }, "Remove",
                                              "Trying to remove an entry that has not been inserted in database");
    // A live object counts as a reference even when its row is new and not stored.
    EXPECT_FALSE(TypeParam::ReferencesAreClean(this->Key()));
    // The object lets go of its old row before the new one is loaded. When the load fails there is
    // nothing to return to, so it ends up in the removed state; the IsUpToDate check further down
    // relies on that.
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { row.ChangeEntry(missing); }, "LoadFromDb", "Invalid id");
    EXPECT_TRUE(G::GetId(row) == DbId::INVALID_ID) << "a failed ChangeEntry leaves the object removed";

    for (const auto& column : G::Columns()) {
        // Unlike a row object, which raises InvalidUsage for an unknown id, the static getter
        // raises InternalError and names itself after the column: "Get" followed by the column
        // name.
        ExpectRaises<DbTableAccess::InternalError>([&] { column.staticGet(missing, this->Key()); },
                                                   ("Get" + column.name).c_str(), "Unable to read value from database");
    }
    auto& table = TypeParam::GetTable(this->Key());
    typename TypeParam::Values_t values;
    // The index bounds: kColumnCount - 1 is the last one accepted and kColumnCount the first one
    // refused.
    EXPECT_NO_THROW(table.GetDbValue(G::kColumnCount - 1, values));
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { table.GetDbValue(G::kColumnCount, values); }, "GetDbValue",
                                              "invalid parameter_id parameter");
    // The setter reports the method name GetDbValue for a bad index, and the test pins that.
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { table.SetDbValue(G::kColumnCount, MyString("1"), values); },
                                              "GetDbValue", "invalid parameter_id parameter");
    // Written out instead of using ExpectRaises because the class name in the exception is checked
    // too. FAIL() returns from the test if nothing is thrown.
    try {
        row.IsUpToDate(0);
        FAIL();
    } catch (const DbTableAccess::DeletedEntry& e) {
        // The same literal is expected for every class that instantiates the suite; it does not
        // follow the class under test.
        EXPECT_STREQ(e.GetClassName().GetCString(), "MessagesAccess");
    }
    try {
        table.GetDbValue(G::kColumnCount, values);
        FAIL();
    } catch (const DbTableAccess::InvalidUsage& e) {
        EXPECT_STREQ(e.GetClassName().GetCString(), "DbTableAccess");
    }
}

// With row objects loaded but unchanged, a flush runs no statement at all. With changes it writes
// one statement per row and raises the flags of the live objects.
TYPED_TEST_P(CachePattern, FlushAllWritesPendingRowsAndNothingElse)
{
    using G = GeneratedClass<TypeParam>;
    const auto column = G::Columns().front();
    const DbId first = this->InsertRow();
    const DbId second = this->InsertRow();
    TypeParam a(first, this->Key(), false);
    TypeParam b(second, this->Key(), false);
    StatementLog::Clear();
    TypeParam::FlushAll(this->Key());
    EXPECT_TRUE(StatementLog::Statements().empty());

    column.set(a, 1);
    column.set(b, 2);
    TypeParam::FlushAll(this->Key());
    EXPECT_EQ(StatementLog::Writes().size(), 2u);
    EXPECT_EQ(this->Cell(column, first), column.sample(1));
    EXPECT_EQ(this->Cell(column, second), column.sample(2));
    EXPECT_TRUE(a.IsUpToDate());

    StatementLog::Clear();
    column.set(a, 2);
    // The flags go up without a write, so cache and database now differ on purpose: the cache
    // reads sample 2 while the database still holds the flushed sample 1.
    a.ResetModificationFlags();
    TypeParam::FlushAll(this->Key());
    EXPECT_TRUE(StatementLog::Writes().empty()) << "reset flags take the change out of every write";
    EXPECT_EQ(column.get(a), column.sample(2)) << "while the cache keeps it";
}

// The INSERT and its id are one statement: a row another writer (here a trigger) adds at the
// same moment is not taken for the new one.
TYPED_TEST_P(CachePattern, NewIdIsTheInsertedRowsOwn)
{
    using G = GeneratedClass<TypeParam>;
    // For each inserted row the trigger adds a second one 1000 higher, so inserting id 1 also
    // creates 1001. The WHEN condition keeps the added row from setting off the trigger again.
    this->Run("CREATE TRIGGER extra AFTER INSERT ON " + this->Table() +
              " WHEN new.entry_id < 1000 BEGIN INSERT INTO " + this->Table() +
              " (entry_id) VALUES (new.entry_id + 1000); END");
    TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
    G::Columns().front().set(row, 1);
    row.Save(true);
    const DbId id = G::GetId(row);
    // Asking for the highest id after the insert would give the trigger's row, which is above
    // 1000. Reading the cell below confirms that the id really leads to the saved values.
    EXPECT_LT(id.GetId(), 1000);
    EXPECT_EQ(this->Cell(G::Columns().front(), id), G::Columns().front().sample(1));
}

// A refused INSERT raises an exception from Save and leaves the row as it was: still new, with its
// values, so the same object can be saved again once the cause is gone.
TYPED_TEST_P(CachePattern, FailedInsertKeepsTheNewRow)
{
    using G = GeneratedClass<TypeParam>;
    const auto column = G::Columns().front();
    this->Run("CREATE TRIGGER refuse BEFORE INSERT ON " + this->Table() + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
    column.set(row, 1);
    EXPECT_THROW(row.Save(true), MyException);
    EXPECT_TRUE(G::GetId(row) == DbId::NEW_ID);
    EXPECT_EQ(column.get(row), column.sample(1));

    this->Run("DROP TRIGGER refuse");
    row.Save(true);
    EXPECT_EQ(this->Cell(column, G::GetId(row)), column.sample(1));
}

// A write that fails when the last row object goes away neither escapes the destructor nor
// loses the change: it waits in the cache for the next flush.
TYPED_TEST_P(CachePattern, FailedWriteAtReleaseStaysPending)
{
    using G = GeneratedClass<TypeParam>;
    const auto column = G::Columns().front();
    const DbId id = this->InsertRow();
    // Created after InsertRow and bound to UPDATE only, so the row exists and just the write of
    // the change is refused.
    this->Run("CREATE TRIGGER refuse BEFORE UPDATE ON " + this->Table() + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    {
        TypeParam row(id, this->Key(), false);
        column.set(row, 1);
    }
    // The pending change keeps the row in the cache without any row object, so the references are
    // not clean and the static getter still returns the unsaved value.
    EXPECT_FALSE(TypeParam::ReferencesAreClean(this->Key()));
    EXPECT_EQ(column.staticGet(id, this->Key()), column.sample(1));
    // An explicit flush passes the failure on to its caller, unlike the destructor. The change
    // stays pending even so, as the flush after the trigger is dropped shows.
    EXPECT_THROW(TypeParam::FlushAll(this->Key()), MyException);

    this->Run("DROP TRIGGER refuse");
    TypeParam::FlushAll(this->Key());
    EXPECT_EQ(this->Cell(column, id), column.sample(1));
    EXPECT_TRUE(TypeParam::ReferencesAreClean(this->Key()));
}

// Mended: a change pending from before a transaction, its row object gone, that a flush wrote
// inside the transaction was lost with the transaction's rollback. It stays pending for the
// next flush; where a row object took the row over since, the object holds it.
TYPED_TEST_P(CachePattern, AChangePendingFromBeforeATransactionOutlivesItsRollback)
{
    using G = GeneratedClass<TypeParam>;
    const auto column = G::Columns().front();
    const DbId id = this->InsertRow();
    const DbId bound = this->InsertRow();
    // Taken from one row but compared with both later: the two were inserted with the same
    // defaults.
    const std::string before = this->Cell(column, id);
    // Refusing updates is how the test gets pending changes without row objects: both objects
    // release their rows, the writes fail, and the changes wait in the cache.
    this->Run("CREATE TRIGGER refuse BEFORE UPDATE ON " + this->Table() + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    {
        TypeParam row(id, this->Key(), false);
        column.set(row, 1);
        TypeParam other(bound, this->Key(), false);
        column.set(other, 1);
    }
    this->Run("DROP TRIGGER refuse");
    // The order matters: the changes are pending before the transaction starts, and the flush
    // inside it is the first write to succeed.
    TypeParam::BeginTransaction(this->Key());
    TypeParam::FlushAll(this->Key());
    EXPECT_EQ(this->Cell(column, id), column.sample(1));
    // Bound after the flush and before the rollback, so this object holds a row that looks up to
    // date until the rollback takes the written value back.
    TypeParam takenOver(bound, this->Key(), false);
    TypeParam::RollbackTransaction(this->Key());
    EXPECT_EQ(this->Cell(column, id), before);
    EXPECT_EQ(this->Cell(column, bound), before);
    EXPECT_EQ(column.get(takenOver), column.sample(1));
    EXPECT_FALSE(takenOver.IsUpToDate(column.index));
    // Outside any transaction now, so this write lasts. It must cover both the row without an
    // object and the one held by takenOver.
    TypeParam::FlushAll(this->Key());
    EXPECT_EQ(this->Cell(column, id), column.sample(1));
    EXPECT_EQ(this->Cell(column, bound), column.sample(1));
}

// After a rollback the cache agrees with the database: rows inserted in the transaction are
// gone (their ids are handed out again, safely), values written in it are back to the
// database's, and changes never written stay pending.
TYPED_TEST_P(CachePattern, RollbackBringsTheCacheBackInStep)
{
    using G = GeneratedClass<TypeParam>;
    const auto columns = G::Columns();
    // The two columns have to be different, because one is expected up to date and the other
    // modified after the rollback; a class therefore needs at least two columns here.
    const auto& written = columns.front();
    const auto& pending = columns.back();
    const DbId stored = this->InsertRowWith(written, 1);
    TypeParam kept(stored, this->Key(), false);

    TypeParam::BeginTransaction(this->Key());
    EXPECT_TRUE(TypeParam::IsInTransaction(this->Key()));
    TypeParam inserted(DbId(DbId::NEW_ID), this->Key(), false);
    inserted.Save(true);
    // The id is noted while the transaction is open, since the rollback turns the object's id into
    // INVALID_ID.
    const DbId phantom = G::GetId(inserted);
    // Three states meet the rollback: a row inserted in the transaction, a value changed and saved
    // in it (1 to 2), and a value changed but never saved.
    written.set(kept, 2);
    kept.Save(true);
    pending.set(kept, 1);
    TypeParam::RollbackTransaction(this->Key());
    EXPECT_FALSE(TypeParam::IsInTransaction(this->Key()));

    EXPECT_TRUE(G::GetId(inserted) == DbId::INVALID_ID);
    EXPECT_EQ(written.get(kept), written.sample(1));
    // The cached 2 has been replaced by the database's 1, so this column has no change left to
    // write.
    EXPECT_TRUE(kept.IsUpToDate(written.index));
    EXPECT_EQ(pending.get(kept), pending.sample(1));
    EXPECT_FALSE(kept.IsUpToDate(pending.index));

    TypeParam next(DbId(DbId::NEW_ID), this->Key(), false);
    next.Save(true);
    // The database hands out the rolled-back id again. Had the cache kept the old row under it,
    // the new row would collide with stale values.
    EXPECT_TRUE(G::GetId(next) == phantom);
    // Writes only the column that stayed pending; the other must still read sample 1 afterwards,
    // not the rolled-back 2.
    kept.Save(true);
    EXPECT_EQ(this->Cell(pending, stored), pending.sample(1));
    EXPECT_EQ(this->Cell(written, stored), written.sample(1));
}

// A flush writes each row whose changes are not written yet, once, and no other row: neither
// a row object's row without changes nor one whose changes were saved, discarded, set back,
// rolled back or removed.
TYPED_TEST_P(CachePattern, FlushWritesExactlyTheRowsWithPendingChanges)
{
    using G = GeneratedClass<TypeParam>;
    const auto columns = G::Columns();
    const auto& first = columns.front();
    const auto& last = columns.back();
    const auto flush = [&] { TypeParam::FlushAll(this->Key()); };
    const auto begin = [&] { TypeParam::BeginTransaction(this->Key()); };
    const auto rollback = [&] { TypeParam::RollbackTransaction(this->Key()); };
    // On a row stored with sample 1 in the first column; `last` is the sample the last column
    // holds afterwards (0: as stored); a negative `first` says the row is gone.
    const struct {
        const char* name;
        std::function<void(TypeParam& row, const DbId& id)> steps;
        // Counts only the writes of the flush that follows the steps; writes made by the steps
        // themselves are cleared away first.
        size_t writes;
        int first;
        int last;
    } cases[] = {
        {"changed", [&](TypeParam& row, const DbId&) { first.set(row, 2); }, 1, 2, 0},
        {"changed and set back",
         [&](TypeParam& row, const DbId&) {
             // Set from 1 to 2 and back to 1, which is the stored value, so nothing is left to
             // write.
             first.set(row, 2);
             first.set(row, 1);
         },
         0, 1, 0},
        {"changed and saved",
         [&](TypeParam& row, const DbId&) {
             first.set(row, 2);
             row.Save(true);
         },
         0, 2, 0},
        {"changed and discarded",
         [&](TypeParam& row, const DbId&) {
             first.set(row, 2);
             row.DiscardChanges();
         },
         0, 1, 0},
        {"changed, flushed, changed again",
         [&](TypeParam& row, const DbId&) {
             // The flush makes 2 the database value. Going back to the original 1 is then a real
             // change and needs one more write.
             first.set(row, 2);
             flush();
             first.set(row, 1);
         },
         1, 1, 0},
        {"changed, flushed in a transaction, rolled back",
         [&](TypeParam& row, const DbId&) {
             // The change was made inside the transaction, so the rollback drops it, unlike one
             // already pending before the transaction began.
             begin();
             first.set(row, 2);
             flush();
             rollback();
         },
         0, 1, 0},
        {"changed, flushed in a transaction, changed again, rolled back",
         [&](TypeParam& row, const DbId&) {
             // The first column was written and returns to 1 with the rollback. The last one was
             // never written and keeps its 2, so exactly one write remains.
             begin();
             first.set(row, 2);
             flush();
             last.set(row, 2);
             rollback();
         },
         1, 1, 2},
        {"changed, then removed through another row object",
         [&](TypeParam& row, const DbId& id) {
             first.set(row, 2);
             // A temporary object on the same row removes it, and the pending change must go with
             // it: an UPDATE for the missing row would count as a write.
             TypeParam(id, this->Key(), false).Remove();
         },
         0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DbId id = this->InsertRowWith(first, 1);
        // Read before the steps run, as the value to expect where a case gives 0 for the last
        // column.
        const std::string lastStored = this->Cell(last, id);
        // A second row with a live object but no changes; a flush that wrote every loaded row
        // would be caught by the count.
        TypeParam untouched(this->InsertRow(), this->Key(), false);
        TypeParam row(id, this->Key(), false);
        c.steps(row, id);
        // Drops what the inserts and the steps have logged, so that only the flush under test is
        // counted.
        StatementLog::Clear();
        flush();
        EXPECT_EQ(StatementLog::Writes().size(), c.writes);
        if (c.first < 0) {
            EXPECT_EQ(this->Value("SELECT COUNT(*) FROM " + this->Table() + " WHERE entry_id = " +
                                  std::to_string(id.GetId())),
                      "0");
        } else {
            EXPECT_EQ(this->Cell(first, id), first.sample(c.first));
            EXPECT_EQ(this->Cell(last, id), c.last == 0 ? lastStored : last.sample(c.last));
        }
        StatementLog::Clear();
        flush();
        EXPECT_TRUE(StatementLog::Writes().empty()) << "a second flush finds nothing pending";
    }
}

// Every query that looks rows up by key (the synchronised and remote identity lookups included)
// finds them through an index, and where the index is one the cache adds for it, its order too
// (no sort of the rows).
TYPED_TEST_P(CachePattern, KeyedOwnQueriesUseAnIndex)
{
    using G = GeneratedClass<TypeParam>;
    TypeParam::GetTableDescription(this->Key());  // opens the database
    std::set<std::string> added;
    // Collects the names of what the cache adds to the schema, to tell its own indexes from the
    // others further down.
    for (const auto& addition : TulvoGenerationInfo::GetGenerationinfo().GetAdditions()) {
        added.insert(addition.name.GetCString());
    }
    for (const auto& [name, sql] : G::KeyedQueries()) {
        std::string plan;
        for (const auto& step : SQLiteTest::Rows(this->Db(), ("EXPLAIN QUERY PLAN " + sql).c_str())) {
            // The last field of each plan row is the readable detail text, the only part examined.
            plan += step.back() + "\n";
        }
        // The first step has to be a keyed search, and no later step may be a scan; together the
        // two checks cover queries with several steps.
        EXPECT_EQ(plan.rfind("SEARCH ", 0), 0u) << name << "\n" << plan;
        EXPECT_EQ(plan.find("SCAN "), std::string::npos) << name << "\n" << plan;
        const size_t index = plan.find(" INDEX ");
        // The 7 skips the length of " INDEX ", and the name runs to the next space: "SEARCH t
        // USING INDEX idx_a (x=?)" gives "idx_a". A search by integer primary key names no index
        // and leaves this empty. Only the first index in the plan is looked at.
        const std::string used = index == std::string::npos ? "" : plan.substr(index + 7, plan.find(' ', index + 7) - index - 7);
        if (added.count(used) > 0) {
            // SQLite lists a temporary B-tree when it has to sort or group rows itself. That is
            // ruled out only for indexes the cache adds; queries served by other indexes may still
            // sort.
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << name << "\n" << plan;
        }
    }
}

// A typed suite takes its tests from this list, so a new TYPED_TEST_P above must be added here as
// well; googletest reports one that is left out.
REGISTER_TYPED_TEST_SUITE_P(CachePattern,
    DescriptionFollowsTheCacheSchema,
    NewRowStartsFromTheDefaultsAndSaveFalseWritesNothing,
    EveryColumnIsInsertedAndReadBack,
    ChangingOneColumnWritesThatColumnOnly,
    NewRowFlagsFollowTheObjectsDefaults,
    RowObjectsOnOneRowShareItAndTheLastOneWritesIt,
    RemoveTurnsEveryRowObjectRemoved,
    VetoedRemovalChangesNothing,
    SilentRowObjectsSendNoRecords,
    RefusedStatesAndMissingRows,
    FlushAllWritesPendingRowsAndNothingElse,
    NewIdIsTheInsertedRowsOwn,
    FailedInsertKeepsTheNewRow,
    FailedWriteAtReleaseStaysPending,
    AChangePendingFromBeforeATransactionOutlivesItsRollback,
    RollbackBringsTheCacheBackInStep,
    FlushWritesExactlyTheRowsWithPendingChanges,
    KeyedOwnQueriesUseAnIndex);

}  // namespace
