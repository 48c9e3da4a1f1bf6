#pragma once

// The behaviour every remote class shares, as a typed suite run over each generated class
// (one generated source per class instantiates it). Each test runs on the suite's database
// of remote tables made by the packaged creation script, and checks the statements the
// engine sends and, through its own connection, what reached the tables.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/RemoteColumns.h"
#include "tests/ConfigurableWindow/Database/RemoteTableTestSupport.h"
#include "Utilities/MyMutex.h"

template <class Class>
class RemotePattern : public RemoteTableTest {
protected:
    using Facts = RemoteClass<Class>;
    using Record = typename Class::CallbackData_t;

    std::string Table() const { return Facts::kTableName; }
    std::string ClassName() const { return Facts::kClassName; }

    // A stored row with every column at sample `k`, its id.
    DbId Insert(int k)
    {
        Class row;
        for (const auto& column : Facts::Columns())
            column.set(row, k);
        row.Save(true);
        return Facts::GetId(row);
    }
    // A column as the test's own connection reads it, as a literal.
    std::string Stored(const RemoteColumnCase<Class>& column, const DbId& id)
    {
        const auto rows = Admin().Rows("SELECT \"" + column.name + "\" FROM \"" + Table() +
                                       "\" WHERE entry_id = " + std::to_string(id.GetId()));
        if (rows.size() != 1)
            return "<no row>";
        return column.fromText(FromAdmin(rows[0][0]));
    }
    int RowCount() { return std::stoi(Admin().Value("SELECT count(*) FROM \"" + Table() + "\"")); }
    static std::vector<std::string> Only(const std::vector<std::string>& all, const std::string& prefix)
    {
        std::vector<std::string> kept;
        for (const auto& s : all)
            if (s.rfind(prefix, 0) == 0)
                kept.push_back(s);
        return kept;
    }

    // Change records heard by a callback.
    struct Heard {
        std::vector<Record> records;
        static void Callback(void* data, void* user)
        {
            static_cast<Heard*>(user)->records.push_back(*static_cast<Record*>(data));
        }
    };
};

TYPED_TEST_SUITE_P(RemotePattern);

// A new object holds the parsed defaults; nothing is sent until one column differs or the
// save is forced, and the insert writes every column and gives the object its row.
TYPED_TEST_P(RemotePattern, NewRowDefaultsAndInsert)
{
    using Class = TypeParam;
    {
        Class row;
        for (const auto& column : RemoteClass<TypeParam>::Columns())
            EXPECT_EQ(column.get(row), column.defaultValue()) << column.name;
        EXPECT_TRUE(row.IsUpToDate());
        row.Save(false);
        Class::FlushAll(MyString());
    }
    EXPECT_TRUE(this->Statements().empty());
    EXPECT_EQ(this->RowCount(), 0);

    Class row;
    for (const auto& column : RemoteClass<TypeParam>::Columns())
        column.set(row, 1);
    EXPECT_FALSE(row.IsUpToDate());
    this->ClearStatements();
    row.Save(false);
    const DbId id = RemoteClass<TypeParam>::GetId(row);
    ASSERT_EQ(PgTableAccess::StateOf(id), PgTableAccess::State::Stored);
    const auto sent = this->Statements();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].rfind("INSERT INTO \"" + this->Table() + "\" (", 0), 0u) << sent[0];
    EXPECT_NE(sent[0].find(") RETURNING \"entry_id\""), std::string::npos);
    EXPECT_EQ(this->RowCount(), 1);
    EXPECT_TRUE(row.IsUpToDate());
    for (const auto& column : RemoteClass<TypeParam>::Columns()) {
        EXPECT_EQ(this->Stored(column, id), column.get(row)) << column.name;
        EXPECT_EQ(column.get(row), column.sample(1)) << column.name;
    }
    // A second save has nothing to write.
    this->ClearStatements();
    row.Save(true);
    EXPECT_TRUE(this->Statements().empty());
}

// The trigger of the creation script gives a row made with client entry id -1 its own id;
// the object takes what the row holds.
TYPED_TEST_P(RemotePattern, InsertTakesTheRowsIdentity)
{
    using Class = TypeParam;
    Class row;
    row.Save(true);
    const DbId id = RemoteClass<TypeParam>::GetId(row);
    EXPECT_TRUE(id.HasDbSyncFK());
    EXPECT_EQ(id.GetLocalId(), id.GetId());
    EXPECT_EQ(row.GetDbSyncFKClientEntryId().GetValue(), id.GetId());
    EXPECT_EQ(this->Admin().Value("SELECT \"DbSyncFKClientEntryId\" FROM \"" + this->Table() + "\""),
              std::to_string(id.GetId()));
}

// Without the trigger a row keeps the -1 identity: it is still a stored row (no second
// insert, shared by a second object, removable).
TYPED_TEST_P(RemotePattern, RowWithDefaultIdentityIsStored)
{
    using Class = TypeParam;
    this->DropTrigger(this->Table());
    Class row;
    row.Save(true);
    const DbId id = RemoteClass<TypeParam>::GetId(row);
    EXPECT_EQ(id.GetLocalId(), -1);
    row.Save(true);
    row.Save(false);
    Class::FlushAll(MyString());
    EXPECT_EQ(this->RowCount(), 1);
    {
        Class second(id, MyString());
        EXPECT_EQ(RemoteClass<TypeParam>::GetId(second).GetId(), id.GetId());
    }
    row.Remove();
    EXPECT_EQ(this->RowCount(), 0);
}

// A stored row writes only its changed columns, one UPDATE per save, in the rule's form.
TYPED_TEST_P(RemotePattern, UpdateWritesChangedColumnsOnly)
{
    using Class = TypeParam;
    const DbId id = this->Insert(1);
    Class row(id, MyString());
    for (const auto& column : RemoteClass<TypeParam>::Columns()) {
        this->ClearStatements();
        column.set(row, 1);  // the same value: no change
        EXPECT_TRUE(row.IsUpToDate()) << column.name;
        column.set(row, 2);
        EXPECT_FALSE(row.IsUpToDate()) << column.name;
        row.Save(false);
        const std::vector<std::string> expected{"UPDATE \"" + this->Table() + "\" SET \"" + column.name +
                                                "\" = " + column.sample(2) + " WHERE entry_id = " +
                                                std::to_string(id.GetId())};
        EXPECT_EQ(this->Statements(), expected) << column.name;
        EXPECT_EQ(this->Stored(column, id), column.sample(2)) << column.name;
        EXPECT_TRUE(row.IsUpToDate());
    }
}

// Two live objects of one row: the second copies the first (no read), a setter reaches the
// other object and the class with a kind-1 record holding the previous value, never the
// setter's own callbacks; the static getter answers from a live object without a statement.
TYPED_TEST_P(RemotePattern, LiveObjectsShareValuesAndCallbacks)
{
    using Class = TypeParam;
    using Heard = typename RemotePattern<Class>::Heard;
    const DbId id = this->Insert(1);
    Class first(id, MyString());
    this->ClearStatements();
    Class second(id, MyString());
    EXPECT_TRUE(this->Only(this->Statements(), "SELECT \"entry_id\" , ").empty());
    Heard own, other, cls;
    first.RegisterInstanceCallback(&Heard::Callback, &own);
    second.RegisterInstanceCallback(&Heard::Callback, &other);
    const uint32_t registration = Class::RegisterClassCallback(&Heard::Callback, &cls, MyString());
    for (const auto& column : RemoteClass<TypeParam>::Columns()) {
        other.records.clear();
        cls.records.clear();
        column.set(first, 2);
        EXPECT_EQ(column.get(second), column.sample(2)) << column.name;
        EXPECT_FALSE(second.IsUpToDate());
        ASSERT_EQ(other.records.size(), 1u) << column.name;
        ASSERT_EQ(cls.records.size(), 1u);
        const auto& record = other.records[0];
        EXPECT_EQ(record.Kind, 1u);
        EXPECT_EQ(record.Id.GetId(), id.GetId());
        EXPECT_TRUE(column.modified(record));
        EXPECT_EQ(column.recordValue(record), column.sample(1)) << column.name;
        this->ClearStatements();
        EXPECT_EQ(column.staticGet(id, MyString()), column.sample(2)) << column.name;
        EXPECT_TRUE(this->Statements().empty());
    }
    EXPECT_TRUE(own.records.empty());
    Class::UnregisterClassCallback(registration, MyString());
}

// The static getter without a live object runs one single-column statement; a missing row
// is an InternalError.
TYPED_TEST_P(RemotePattern, StaticGetterReadsTheDatabase)
{
    using Class = TypeParam;
    const DbId id = this->Insert(2);
    for (const auto& column : RemoteClass<TypeParam>::Columns()) {
        this->ClearStatements();
        EXPECT_EQ(column.staticGet(DbId(id.GetId()), MyString()), column.sample(2)) << column.name;
        const std::vector<std::string> expected{"SELECT \"" + column.name + "\" FROM \"" + this->Table() +
                                                "\" WHERE \"entry_id\" = " + std::to_string(id.GetId())};
        EXPECT_EQ(this->Statements(), expected);
    }
    const auto columns = RemoteClass<TypeParam>::Columns();
    const auto& column = columns.front();
    try {
        column.staticGet(DbId(id.GetId() + 100), MyString());
        ADD_FAILURE() << "no exception";
    } catch (const typename Class::InternalError& e) {
        EXPECT_EQ(std::string(e.GetDescription().GetCString()),
                  this->ClassName() + "::Get" + column.name + " : Unable to read " + this->Table() +
                      " data from database");
    }
}

// The last object of a changed row writes it when destroyed; a re-pointed object writes its
// old row and takes the defaults of a new one (parsed even when built on a stored row).
TYPED_TEST_P(RemotePattern, DestructionAndChangeOfRowWritePendingChanges)
{
    using Class = TypeParam;
    const DbId id = this->Insert(1);
    const auto columns = RemoteClass<TypeParam>::Columns();
    {
        Class row(id, MyString());
        {
            Class other(id, MyString());
            columns.front().set(other, 2);
        }
        EXPECT_TRUE(this->Only(this->Statements(), "UPDATE").empty());
    }
    EXPECT_EQ(this->Stored(columns.front(), id), columns.front().sample(2));

    Class row(id, MyString());
    columns.back().set(row, 2);
    RemoteClass<TypeParam>::Change(row, DbId(DbId::NEW_ID));
    EXPECT_EQ(this->Stored(columns.back(), id), columns.back().sample(2));
    for (const auto& column : columns)
        EXPECT_EQ(column.get(row), column.defaultValue()) << column.name;
    row.Save(true);
    const DbId fresh = RemoteClass<TypeParam>::GetId(row);
    for (const auto& column : columns) {
        if (column.name.rfind("DbSyncFK", 0) != 0) {
            EXPECT_EQ(this->Stored(column, fresh), column.defaultValue()) << column.name;
        }
    }
}

// Removal: a vetoing kind-2 callback (any exception, the refused re-entry included) keeps
// everything; otherwise the exact DELETE runs, and the other objects become removed.
TYPED_TEST_P(RemotePattern, RemoveVetoAndDelete)
{
    using Class = TypeParam;
    using Heard = typename RemotePattern<Class>::Heard;
    const DbId id = this->Insert(1);
    Class row(id, MyString());
    Class other(id, MyString());
    struct Veto {
        static void ReadStatically(void* data, void*)
        {
            const auto* record = static_cast<typename Class::CallbackData_t*>(data);
            if (record->Kind == 2)
                RemoteClass<Class>::Columns().front().staticGet(record->Id, MyString());
        }
    };
    Heard cls;
    const uint32_t veto = Class::RegisterClassCallback(&Veto::ReadStatically, nullptr, MyString());
    const uint32_t listen = Class::RegisterClassCallback(&Heard::Callback, &cls, MyString());
    EXPECT_THROW(row.Remove(), typename Class::DeletionAborted);
    ASSERT_EQ(cls.records.size(), 2u);
    EXPECT_EQ(cls.records[0].Kind, 2u);
    EXPECT_EQ(cls.records[1].Kind, 4u);
    EXPECT_EQ(this->RowCount(), 1);
    EXPECT_EQ(RemoteClass<TypeParam>::GetId(other).GetId(), id.GetId());

    Class::UnregisterClassCallback(veto, MyString());
    cls.records.clear();
    this->ClearStatements();
    row.Remove();
    EXPECT_EQ(this->Statements(),
              std::vector<std::string>{"DELETE FROM \"" + this->Table() + "\" WHERE \"entry_id\" = " +
                                       std::to_string(id.GetId())});
    ASSERT_EQ(cls.records.size(), 2u);
    EXPECT_EQ(cls.records[1].Kind, 3u);
    EXPECT_EQ(this->RowCount(), 0);
    EXPECT_EQ(PgTableAccess::StateOf(RemoteClass<TypeParam>::GetId(other)), PgTableAccess::State::Deleted);
    const auto columns = RemoteClass<TypeParam>::Columns();
    const auto& column = columns.front();
    try {
        column.get(other);
        ADD_FAILURE() << "no exception";
    } catch (const typename Class::DeletedEntry& e) {
        EXPECT_EQ(std::string(e.GetDescription().GetCString()),
                  this->ClassName() + "::Get" + column.name + " : Entry has been deleted");
    }
    EXPECT_THROW(other.Save(false), typename Class::DeletedEntry);
    EXPECT_THROW(other.Remove(), typename Class::InvalidParameter);
    Class::UnregisterClassCallback(listen, MyString());
}

// A refused DELETE leaves the row and its objects as they were.
TYPED_TEST_P(RemotePattern, RefusedDeleteChangesNothing)
{
    using Class = TypeParam;
    this->RefuseStatementsStartingWith("DELETE");
    const DbId id = this->Insert(1);
    Class row(id, MyString());
    Class other(id, MyString());
    EXPECT_THROW(row.Remove(), DataBase::InvalidOperation);
    EXPECT_EQ(this->RowCount(), 1);
    EXPECT_EQ(RemoteClass<TypeParam>::GetId(row).GetId(), id.GetId());
    const auto columns = RemoteClass<TypeParam>::Columns();
    const auto& column = columns.front();
    column.set(row, 2);
    EXPECT_EQ(column.get(other), column.sample(2));
}

// A write refused when the last object goes is logged, not raised, and kept: a new object of
// the row starts from it and the next flush writes it.
TYPED_TEST_P(RemotePattern, FailedFinalWriteIsKeptForTheFlush)
{
    using Class = TypeParam;
    this->RefuseStatementsStartingWith("UPDATE");
    const DbId id = this->Insert(1);
    const auto columns = RemoteClass<TypeParam>::Columns();
    const auto& column = columns.front();
    {
        Class row(id, MyString());
        column.set(row, 2);
    }
    EXPECT_EQ(this->Stored(column, id), column.sample(1));
    {
        Class again(id, MyString());
        EXPECT_EQ(column.get(again), column.sample(2));
        EXPECT_FALSE(again.IsUpToDate());
    }
    this->AcceptEveryStatement();
    Class::FlushAll(MyString());
    EXPECT_EQ(this->Stored(column, id), column.sample(2));
}

// Mended: a kept write from before a transaction that a flush made inside it was lost with
// the transaction's rollback. It is kept again for the next flush; where an object took the
// row over since, the object holds it as a pending change.
TYPED_TEST_P(RemotePattern, AWriteKeptFromBeforeATransactionOutlivesItsRollback)
{
    using Class = TypeParam;
    this->RefuseStatementsStartingWith("UPDATE");
    const DbId id = this->Insert(1);
    const DbId bound = this->Insert(1);
    const auto columns = RemoteClass<TypeParam>::Columns();
    const auto& column = columns.front();
    {
        Class row(id, MyString());
        column.set(row, 2);
        Class other(bound, MyString());
        column.set(other, 2);
    }
    this->AcceptEveryStatement();
    Class::BeginTransaction(MyString());
    Class::FlushAll(MyString());
    Class takenOver(bound, MyString());
    Class::RollbackTransaction(MyString());
    EXPECT_EQ(this->Stored(column, id), column.sample(1));
    EXPECT_EQ(this->Stored(column, bound), column.sample(1));
    EXPECT_EQ(column.get(takenOver), column.sample(2));
    EXPECT_FALSE(takenOver.IsUpToDate());
    Class::FlushAll(MyString());
    EXPECT_EQ(this->Stored(column, id), column.sample(2));
    EXPECT_EQ(this->Stored(column, bound), column.sample(2));
}

// After a rollback the live rows are read again: a row the transaction inserted is gone and
// its object removed; a saved change is undone where nothing is pending; a row it removed is
// stored again, and the objects that stood on it stand on it again, pending changes kept.
TYPED_TEST_P(RemotePattern, RollbackReadsLiveRowsAgain)
{
    using Class = TypeParam;
    const DbId id = this->Insert(1);
    const auto columns = RemoteClass<TypeParam>::Columns();
    Class kept(id, MyString());
    Class::BeginTransaction(MyString());
    Class inserted;
    inserted.Save(true);
    columns.front().set(kept, 2);
    kept.Save(false);
    columns.back().set(kept, 2);  // pending, not written
    Class::RollbackTransaction(MyString());
    EXPECT_EQ(PgTableAccess::StateOf(RemoteClass<TypeParam>::GetId(inserted)), PgTableAccess::State::Deleted);
    EXPECT_EQ(columns.front().get(kept), columns.front().sample(1));
    EXPECT_EQ(columns.back().get(kept), columns.back().sample(2));
    EXPECT_EQ(this->RowCount(), 1);

    {
        Class remover(id, MyString());
        Class::BeginTransaction(MyString());
        remover.Remove();
        EXPECT_EQ(PgTableAccess::StateOf(RemoteClass<TypeParam>::GetId(kept)), PgTableAccess::State::Deleted);
        Class::RollbackTransaction(MyString());
    }
    EXPECT_EQ(PgTableAccess::StateOf(RemoteClass<TypeParam>::GetId(kept)), PgTableAccess::State::Stored);
    EXPECT_EQ(RemoteClass<TypeParam>::GetId(kept).GetId(), id.GetId());
    EXPECT_EQ(columns.front().get(kept), columns.front().sample(1));
    EXPECT_EQ(columns.back().get(kept), columns.back().sample(2));
    EXPECT_EQ(this->RowCount(), 1);
    this->AcceptEveryStatement();
    kept.Save(false);
    EXPECT_EQ(this->Stored(columns.back(), id), columns.back().sample(2));
}

// The synchronisation lookups and the identity translations.
TYPED_TEST_P(RemotePattern, IdentityLookups)
{
    using Class = TypeParam;
    const DbId id = this->Insert(1);
    const auto found = Class::SearchByFKId(Int64(5000000001LL), Int64(5000000001LL), Int32(-101), MyString());
    ASSERT_EQ(found.GetSize(), 1u);
    EXPECT_EQ(found.GetElement(0).Id.GetId(), id.GetId());
    EXPECT_FALSE(found.GetElement(0).Id.HasDbSyncFK());
    const auto byId = Class::SearchByID(DbId(id.GetId()), MyString());
    ASSERT_EQ(byId.GetSize(), 1u);
    EXPECT_EQ(byId.GetElement(0).DbSyncFKClientEntryId.GetValue(), -101);

    DbId local(id.GetId());
    Class::TranslateToDbSync(local, MyString());
    EXPECT_EQ(local.GetBackupVersion(), 5000000001LL);
    try {
        DbId missing(id.GetId() + 50);
        Class::TranslateToDbSync(missing, MyString());
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_STREQ(e.GetDescription().GetCString(), "invalid DB ID");
        EXPECT_EQ(std::string(e.GetFunctionName().GetCString()), "Get" + this->Table() + "FK");
    }
    this->ClearStatements();
    DbId fresh(DbId::NEW_ID);
    Class::TranslateToDbSync(fresh, MyString());
    Class::TranslateToLocal(fresh, MyString());
    EXPECT_TRUE(this->Statements().empty());
}

// Constructing with the invalid id, and setters on a removed object, raise the pattern's
// texts; the setter leaves its trace line, the instance getter none.
TYPED_TEST_P(RemotePattern, ErrorsAndTraceLines)
{
    using Class = TypeParam;
    try {
        Class row(DbId(DbId::INVALID_ID), MyString());
        ADD_FAILURE() << "no exception";
    } catch (const typename Class::InvalidParameter& e) {
        EXPECT_EQ(std::string(e.GetDescription().GetCString()), this->ClassName() + "::" + this->ClassName() + " : invalid ID");
    }
    const DbId id = this->Insert(1);
    Class row(id, MyString());
    row.Remove();
    const auto columns = RemoteClass<TypeParam>::Columns();
    const auto& column = columns.back();
    EXPECT_THROW(column.set(row, 2), typename Class::DeletedEntry);
    EXPECT_THROW(column.get(row), typename Class::DeletedEntry);
    column.setDefault(row, 2);
    const auto lines = this->TraceLines();
    const std::string setterTrace = this->ClassName() + "::Set" + column.name + " : Unknown error";
    const std::string getterTrace = this->ClassName() + "::Get" + column.name + " : Unknown error";
    EXPECT_NE(std::find(lines.begin(), lines.end(), setterTrace), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), getterTrace), lines.end());
}

REGISTER_TYPED_TEST_SUITE_P(RemotePattern, NewRowDefaultsAndInsert, InsertTakesTheRowsIdentity,
                            RowWithDefaultIdentityIsStored, UpdateWritesChangedColumnsOnly,
                            LiveObjectsShareValuesAndCallbacks, StaticGetterReadsTheDatabase,
                            DestructionAndChangeOfRowWritePendingChanges, RemoveVetoAndDelete,
                            RefusedDeleteChangesNothing, FailedFinalWriteIsKeptForTheFlush,
                            AWriteKeptFromBeforeATransactionOutlivesItsRollback, RollbackReadsLiveRowsAgain, IdentityLookups, ErrorsAndTraceLines);
