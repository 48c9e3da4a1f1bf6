// What the table-type facade and the synchronisation handler's identity have of their own in
// local mode: the three queries, the record's TableId, the soft delete's write, the record of
// the client's identity and its timestamps.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

using TableType = ConfigurableWindowTableTypeAccess;
using Record = TableType::CallbackData_t;

// Rows are made through the facade under test, so each carries the fixture's identity (7, 42) and
// goes through the same first save the tests examine.
class TableTypeFacade : public FacadeTest {
protected:
    // Saves before asking for the id, because the local id is the row's entry_id, which exists
    // only after the insert. The row object is gone when the caller gets the id, so it does not
    // delay a later removal of the same row.
    DbId NewTableType(int32_t table, const char* name, int32_t displayOrder)
    {
        TableType row;
        row.SetTableId(Table(table));
        row.SetName(MyString("%s", name));
        row.SetDisplayOrder(Int32(displayOrder));
        row.Save(true);
        return row.GetConfigurableWindowTableTypeID();
    }
    // Keeps the order of the result, so one comparison checks both which rows came back and how
    // they were sorted.
    template <class Result>
    static std::vector<std::string> Names(const MyArray<Result>& rows)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            names.push_back(Text(rows.GetElement(i).Name));
        return names;
    }
};

// C and B share display order 1, so GetAll falls back on entry_id and gives C (made first), then
// B, then A with order 2.
TEST_F(TableTypeFacade, QueriesLeaveLocallyDeletedRowsOutInTheirOrders)
{
    const DbId c = NewTableType(3, "C", 1);
    NewTableType(1, "A", 2);
    const DbId b = NewTableType(1, "B", 1);
    // Display order 0 would put this row at the front of GetAll if the deletion filter did not
    // leave it out.
    const DbId gone = NewTableType(1, "Gone", 0);
    {
        // The inner scope ends the only object on the row, and with it the wait before the
        // deletion is written.
        TableType row(gone);
        row.Remove();
    }
    // The synchronised identity orders GetAllInit and GetByTableId: give C the smallest.
    Run("UPDATE ConfigurableWindowTableType SET DbSyncFKBackupVersion = 1 WHERE entry_id = " + std::to_string(c.GetId()));
    // A keeps backup version 7, so by ascending identity the rows run C (1), B (2), A (7). By
    // entry_id alone A would come before B.
    Run("UPDATE ConfigurableWindowTableType SET DbSyncFKBackupVersion = 2 WHERE entry_id = " + std::to_string(b.GetId()));

    EXPECT_EQ(Names(TableType::GetAll()), (std::vector<std::string>{"C", "B", "A"})) << "DisplayOrder, then entry_id";
    EXPECT_EQ(Names(TableType::GetAllInit()), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(Names(TableType::GetByTableId(Table(1))), (std::vector<std::string>{"B", "A"}));
    // A table without rows gives an empty array, not an exception.
    EXPECT_TRUE(TableType::GetByTableId(Table(9)).GetSize() == 0);
    const auto all = TableType::GetAll();
    // TableId and Id are checked on the same element, so a record that mixed the columns of two
    // rows would fail.
    EXPECT_EQ(all.GetElement(0).TableId, Table(3));
    EXPECT_EQ(all.GetElement(0).Id.GetId(), c.GetId());
}

TEST_F(TableTypeFacade, TheRecordCarriesTheRowsTableId)
{
    FacadeRecorder<Record> listener;
    // The registration holds the address of a local object, so the number is kept to end it before
    // the listener leaves scope.
    const uint32_t number = TableType::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &listener);
    TableType row;
    row.SetTableId(Table(12));
    row.Save(true);
    // Kind 0 is the added row. It comes once, at the first save, although a setter ran before it.
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(listener.records[0].TableId, Table(12)) << "an added row's TableId is read from the row";
    listener.Clear();

    // The setter alone sends the change (kind 1); no Save is needed for listeners to hear it.
    row.SetName(MyString("Patients"));
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1}));
    // Only the second of the twelve flags, the name's, is set. TableId is filled in all the same,
    // so a listener can tell which table is concerned without a change to that column.
    EXPECT_EQ(FacadeClass<TableType>::Flags(listener.records[0]),
              (std::vector<bool>{false, true, false, false, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(listener.records[0].TableId, Table(12));
    listener.Clear();

    row.Remove();
    // Kind 3 is the removal, sent by Remove itself while the row object still exists and can
    // supply the TableId.
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{3}));
    EXPECT_EQ(listener.records[0].TableId, Table(12));
    TableType::UnregisterClassCallback(number);
}

TEST_F(TableTypeFacade, FirstSaveWritesTheIdentityOnceAndRemoveWritesWhenTheLastObjectLeaves)
{
    TableType row;
    row.SetName(MyString("Actes"));
    row.Save(true);
    const DbId id = row.GetConfigurableWindowTableTypeID();
    const std::string condition = " WHERE entry_id = " + std::to_string(id.GetId());
    const std::string where = " FROM ConfigurableWindowTableType" + condition;
    // The entry part of the identity is the row's own entry_id, which is known only once the row
    // has been inserted.
    EXPECT_EQ(One("SELECT DbSyncFKClientEntryId" + where), std::to_string(id.GetId()));
    // A later save does not write the identity again: change it behind the cache's back.
    Run("UPDATE ConfigurableWindowTableType SET DbSyncFKClientEntryId = 77" + condition);
    // A second save that wrote the identity again would put the entry_id back in place of 77.
    row.SetName(MyString("Actes 2"));
    row.Save(true);
    EXPECT_EQ(One("SELECT DbSyncFKClientEntryId" + where), "77");

    {
        // A second object on the same row makes Remove on the first one leave the stored deletion
        // mark at 0.
        TableType other(id);
        row.Remove();
        EXPECT_EQ(One("SELECT DbSyncLocallyDeleted" + where), "0") << "another object still holds the row";
        // One uses raw SQL and sees only what is stored, while the facade's query first writes
        // what objects still hold. That is why the column reads 0 just above and yet the row is
        // left out here.
        EXPECT_EQ(TableType::GetAll().GetSize(), 0u) << "a query writes the pending marks first";
    }
    // The two marks are joined as text, so "11" means that both columns are 1.
    EXPECT_EQ(One("SELECT DbSyncShallDelete || DbSyncLocallyDeleted" + where), "11");
}

TEST_F(TableTypeFacade, ConstructionOnASynchronisedIdentityAndTheInstanceId)
{
    const DbId id = NewTableType(2, "Rendez-vous", 3);
    // The last three arguments are backup version, client id and entry id. With 7 and 42 they name
    // this client's own row, which the constructor has to find without a usable local id.
    const DbId identity(false, 0, 0, 7, 42, id.GetId());
    TableType row(identity);
    EXPECT_EQ(Text(row.GetName()), "Rendez-vous");
    const DbId own = row.GetConfigurableWindowTableTypeID();
    EXPECT_EQ(own.GetId(), id.GetId());
    EXPECT_EQ(own.GetBackupVersion(), 7);
    EXPECT_EQ(own.GetClientID(), 42);
    EXPECT_EQ(own.GetLocalId(), id.GetId());
    EXPECT_EQ(Text(TableType::GetName(id)), "Rendez-vous");
    EXPECT_EQ(TableType::GetDisplayOrder(id), Int32(3));
    // The facade and the fixture's raw SQL share one database object, hence also one transaction.
    EXPECT_EQ(&TableType::GetDatabase(), static_cast<DataBase*>(&Db()));
    TableType::BeginTransaction();
    EXPECT_TRUE(TableType::IsInTransaction());
    row.SetName(MyString("Annulé"));
    row.Save(false);
    TableType::RollbackTransaction();
    EXPECT_FALSE(TableType::IsInTransaction());
    // `row` is still alive after its rolled-back change, and the static getter must still give the
    // stored name.
    EXPECT_EQ(Text(TableType::GetName(id)), "Rendez-vous");
}

// Adds nothing to FacadeTest; it groups the identity tests under a name of their own.
class SynchronisationIdentity : public FacadeTest {};

TEST_F(SynchronisationIdentity, ComesFromTheLastRecordOfTheSynchronisationTable)
{
    // An older identity and the current one.
    Run("CREATE TEMP TABLE Copy AS SELECT * FROM TulvoSyncInfo");
    // The copy keeps the first record's other columns and takes entry_id 2 to become the last one.
    // It must be stored before the first call to the handler, which loads the record on first use.
    Run("UPDATE Copy SET entry_id = 2, BackupVersion = 8, ClientUniqueId = 43, "
        "ConfigurableWindowTableTypeLastSyncModifiedTimestamp = 1000, ConfigurableWindowTableTypeBufferLastSyncModifiedTimestamp = 6000, "
        "ConfigurableWindowTableLinkEntryLastSyncModifiedTimestamp = 21000");
    Run("INSERT INTO TulvoSyncInfo SELECT * FROM Copy");
    EXPECT_EQ(TulvoSynchronize::GetBackupVersion().GetValue(), 8);
    EXPECT_EQ(TulvoSynchronize::GetClientUniqueId().GetValue(), 43);
    struct Case {
        int32_t table;
        int64_t expected;
    };
    // Numbers 0, 6 and 21 match the three columns set above. Number 1 has no timestamp yet, and 22
    // and -1 get the same -1 rather than an exception.
    for (const Case& c : std::vector<Case>{{0, 1000}, {1, -1}, {6, 6000}, {21, 21000}, {22, -1}, {-1, -1}})
        EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(c.table).GetValue(), c.expected) << c.table;
    EXPECT_TRUE(TulvoSynchronize::IsLocalClient(Int64(8), Int64(43)));
    EXPECT_TRUE(TulvoSynchronize::IsLocalClient(Int64(7), Int64(42))) << "an identity this database had before";
    // Version and client must match within one record: 8 belongs to 43 and 42 to 7, so the mixed
    // pair is not local.
    EXPECT_FALSE(TulvoSynchronize::IsLocalClient(Int64(8), Int64(42)));
}

TEST_F(SynchronisationIdentity, TimestampsOnlyGrowAndANewIdentityAddsARecord)
{
    TulvoSynchronize& handler = TulvoSynchronize::Instance();
    handler.UpdateLastSyncTimestamp(3, 500);
    // A smaller timestamp is ignored: 400 after 500 leaves 500.
    handler.UpdateLastSyncTimestamp(3, 400);
    handler.UpdateLastSyncTimestamp(22, 900);
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(3).GetValue(), 500);
    // The raw read shows that the value reached the record itself and not just the handler's
    // memory.
    EXPECT_EQ(One("SELECT ConfigurableWindowTableTypeTableLastSyncModifiedTimestamp FROM TulvoSyncInfo"), "500");

    handler.CheckSyncInfo(MyString("Cabinet"), Int64(7), Int64(42));
    EXPECT_EQ(One("SELECT COUNT(*) FROM TulvoSyncInfo"), "1") << "the same identity changes nothing";
    handler.CheckSyncInfo(MyString("Cabinet"), Int64(9), Int64(44));
    // Timestamps belong to an identity: the first record keeps its 500, while the record added for
    // (9, 44) starts again at -1.
    EXPECT_EQ(Query("SELECT entry_id, BackupVersion, ClientUniqueId, "
                    "ConfigurableWindowTableTypeTableLastSyncModifiedTimestamp FROM TulvoSyncInfo ORDER BY entry_id"),
              (std::vector<std::vector<std::string>>{{"1", "7", "42", "500"}, {"2", "9", "44", "-1"}}));
    EXPECT_EQ(TulvoSynchronize::GetBackupVersion().GetValue(), 9);
    EXPECT_TRUE(TulvoSynchronize::IsLocalClient(Int64(7), Int64(42)));
    // New rows take the new identity.
    TableType row;
    row.SetName(MyString("Nouveau"));
    row.Save(true);
    EXPECT_EQ(row.GetConfigurableWindowTableTypeID().GetBackupVersion(), 9);
    EXPECT_EQ(row.GetConfigurableWindowTableTypeID().GetClientID(), 44);
}

TEST_F(SynchronisationIdentity, IsMinusOneWithoutARecord)
{
    // The registry is fresh for each test, so the handler first loads its data after this delete
    // and finds no record.
    Run("DELETE FROM TulvoSyncInfo");
    EXPECT_EQ(TulvoSynchronize::GetBackupVersion().GetValue(), -1);
    EXPECT_EQ(TulvoSynchronize::GetClientUniqueId().GetValue(), -1);
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(0).GetValue(), -1);
    TulvoSynchronize::Instance().UpdateLastSyncTimestamp(0, 5);
    EXPECT_EQ(One("SELECT COUNT(*) FROM TulvoSyncInfo"), "0") << "nothing is stored before the record is set up";
}

}  // namespace
