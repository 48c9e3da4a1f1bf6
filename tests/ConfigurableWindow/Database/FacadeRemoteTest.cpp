// The facades in remote mode, on the PostgreSQL test cluster: the mode flag is process-wide and
// set before any facade exists, so this program sets it in its own main. Rows are forwarded to
// the remote classes, no synchronisation column is touched, and listeners hear the remote
// classes' changes in the facades' form.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "tests/ConfigurableWindow/Database/FacadeValueSupport.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

using TableType = ConfigurableWindowTableTypeAccess;
using Record = TableType::CallbackData_t;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;

// The builders also register with the local classes, which open a local cache in the test's
// data directory.
class RemoteFacade : public RemoteModeTest {
protected:
    // Counts statements, not occurrences: a fragment found twice in one statement counts once.
    // Tests that look at one step call ClearStatements before it, so that what the setup sent does
    // not count.
    int Sent(const std::string& fragment)
    {
        const auto all = Statements();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& s) {
            return s.find(fragment) != std::string::npos;
        }));
    }
};

TEST_F(RemoteFacade, WorksWithoutSynchronisationAndTouchesNoSynchronisationColumn)
{
    // With no synchronisation there is no version, client or timestamp to report, and -1 stands
    // for each of them. Even the pair (0, 0) is not taken for the local client.
    EXPECT_EQ(TulvoSynchronize::GetBackupVersion().GetValue(), -1);
    EXPECT_EQ(TulvoSynchronize::GetClientUniqueId().GetValue(), -1);
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(0).GetValue(), -1);
    EXPECT_FALSE(TulvoSynchronize::IsLocalClient(Int64(0), Int64(0)));

    TableType row;
    row.SetTableId(Table(4));
    row.SetName(MyString("Patients"));
    row.SetName(MyString("Patients"));
    row.Save(true);
    const DbId id = row.GetConfigurableWindowTableTypeID();
    ASSERT_GT(id.GetId(), 0);
    EXPECT_EQ(Sent("DbSyncLocally"), 0);
    // A row saved from here becomes its own synchronised identity: its client entry id is its own
    // entry id, so a row with entry id 17 would give Patients/17.
    EXPECT_EQ(One("SELECT \"Name\" || '/' || \"DbSyncFKClientEntryId\" FROM \"ConfigurableWindowTableType\""),
              "Patients/" + std::to_string(id.GetId()));
    // The identity handed back after Save already has its synchronised part, with backup version
    // -1 and the row's own id as local id. No separate call is needed to complete it.
    EXPECT_TRUE(id.HasDbSyncFK());
    EXPECT_EQ(id.GetBackupVersion(), -1);
    EXPECT_EQ(id.GetLocalId(), id.GetId());
    // Both sides are compared as DataBase pointers, to show that the facade gives out the very
    // connection object of the remote class and not a second one.
    EXPECT_EQ(&TableType::GetDatabase(), static_cast<DataBase*>(&PgConfigurableWindowTableTypeAccess::GetDatabase(MyString())));

    row.Remove();
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowTableType\""), "0") << "remote rows are deleted for good";
}

TEST_F(RemoteFacade, QueriesGiveLocalRecordsInTheRemoteOrderAndIdentitiesAreReadFromTheRows)
{
    // The three rows sort differently by each key: by DisplayOrder A, B, C, by synchronised
    // identity C, A, B, and by insertion B, A, C. The names found therefore tell which order a
    // query used.
    Admin().Run("INSERT INTO \"ConfigurableWindowTableType\" (\"TableId\", \"Name\", \"DisplayOrder\", "
                "\"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES "
                "(1, 'B', 2, 5, 6, 30), (2, 'A', 1, 5, 6, 20), (1, 'C', 3, 5, 6, 10)");
    const auto all = TableType::GetAll();
    ASSERT_EQ(all.GetSize(), 3u);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < all.GetSize(); ++i)
        names.push_back(Text(all.GetElement(i).Name));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    // The sorting is left to the server, in a single statement.
    EXPECT_EQ(Sent("ORDER BY \"DisplayOrder\""), 1);
    const DbId& first = all.GetElement(0).Id;
    EXPECT_FALSE(first.HasDbSyncFK()) << "a remote record's id is a normal id only";
    EXPECT_EQ(all.GetElement(0).TableId, Table(2));
    // The reference is const, yet the call fills in the synchronised part of the identity inside
    // the result itself. Row A was inserted as (5, 6, 20), and those are the values read back
    // below.
    TableType::GetConfigurableWindowTableTypeFK(first);
    EXPECT_EQ(first.GetBackupVersion(), 5);
    EXPECT_EQ(first.GetClientID(), 6);
    EXPECT_EQ(first.GetLocalId(), 20);

    // Table 1 has B with local id 30 and C with local id 10. C comes first here, although its
    // DisplayOrder of 3 would put it after B.
    const auto byTable = TableType::GetByTableId(Table(1));
    ASSERT_EQ(byTable.GetSize(), 2u);
    EXPECT_EQ(Text(byTable.GetElement(0).Name), "C") << "ordered by the synchronised identity";
    EXPECT_EQ(TableType::GetAllInit().GetSize(), 3u);

    // An identity with its synchronised part alone. The static getter finds the row from (5, 6,
    // 30) and leaves the normal id in the caller's object, so a later call need not translate it
    // again.
    const DbId identity(false, 0, 0, 5, 6, 30);
    EXPECT_EQ(Text(TableType::GetName(identity)), "B");
    EXPECT_TRUE(identity.HasNormal());
    ExpectRaises<DbTableAccess::InvalidUsage>(
        [] { TableType::GetConfigurableWindowTableTypeID(DbId(false, 0, 0, 5, 6, 99)); },
        "GetConfigurableWindowTableTypeID", "Cannot get normal ID of a non-existing element");
    // NEW_ID as local id is the exception to the failure above: it matches no stored row either,
    // but it is translated to NEW_ID instead of raising.
    const DbId newRow(false, 0, 0, 5, 6, DbId::NEW_ID);
    TableType::GetConfigurableWindowTableTypeID(newRow);
    EXPECT_EQ(newRow.GetId(), DbId::NEW_ID);
}

// Completing an identity reads its three columns only (a live object's pending values win);
// the failures stay those of opening a row object.
TEST_F(RemoteFacade, IdentitiesAreReadAloneWithTheFailuresOfARowObject)
{
    Admin().Run("INSERT INTO \"ConfigurableWindowTableType\" (\"TableId\", \"Name\", \"DisplayOrder\", "
                "\"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES "
                "(1, 'B', 2, 5, 6, 30), (2, 'A', 1, 5, 6, 20)");
    const auto all = TableType::GetAll();
    ASSERT_EQ(all.GetSize(), 2u);
    // The result is in DisplayOrder, so stored is row A with local id 20, and held is row B with
    // local id 30.
    const int32_t stored = all.GetElement(0).Id.GetId();
    const int32_t held = all.GetElement(1).Id.GetId();
    // Opens row B directly through the remote class and changes its client id without saving. The
    // object has to stay alive until the pending identity is read below, since the value 66 exists
    // nowhere else.
    PgConfigurableWindowTableTypeAccess live(DbId(held, 0), MyString());
    live.SetDbSyncFKClientUniqueId(Int64(66));

    // Clears what GetAll and the live object sent, so that the count below covers the identity
    // read alone.
    ClearStatements();
    const DbId plain(stored, 0);
    TableType::GetConfigurableWindowTableTypeFK(plain);
    EXPECT_EQ(plain.GetBackupVersion(), 5);
    EXPECT_EQ(plain.GetClientID(), 6);
    EXPECT_EQ(plain.GetLocalId(), 20);
    // XmlDisplayData is not part of an identity, so its appearance in a statement would mean that
    // the whole row was read.
    EXPECT_EQ(Sent("\"XmlDisplayData\""), 0) << "no full-row read";
    const DbId pending(held, 0);
    TableType::GetConfigurableWindowTableTypeFK(pending);
    // The client id 66 comes from the live object's unsaved change, while the local id 30 is still
    // the stored one.
    EXPECT_EQ(pending.GetClientID(), 66);
    EXPECT_EQ(pending.GetLocalId(), 30);

    // A local id alone (a sentinel made by DbId's constructor carries its synchronised part).
    const auto raises = [](int32_t id, const char* function, const std::string& description) {
        SCOPED_TRACE(id);
        try {
            TableType::GetConfigurableWindowTableTypeFK(DbId::UnMarshall(MyString("1-%d-0-0-0-0-0", id)));
            ADD_FAILURE() << "no exception";
        } catch (const MyException& e) {
            // The errors carry the name of the remote class, not of the facade: its exceptions
            // pass through unchanged.
            EXPECT_EQ(Text(e.GetClassName()), "PgConfigurableWindowTableTypeAccess");
            EXPECT_EQ(Text(e.GetFunctionName()), function);
            EXPECT_EQ(Text(e.GetDescription()), description);
        }
    };
    // Both ids are positive, so their sum plus 100 is larger than either and belongs to no row.
    // With ids 1 and 2 it is 103.
    raises(held + stored + 100, "GetConfigurableWindowTableTypeFK", "invalid DB ID");
    // The invalid id is refused earlier than an unknown one, under the constructor's name, so the
    // two failures can be told apart by their function.
    raises(DbId::INVALID_ID, "PgConfigurableWindowTableTypeAccess",
           "PgConfigurableWindowTableTypeAccess::PgConfigurableWindowTableTypeAccess : invalid ID");
    // A new row has no stored identity to read. It is completed without an exception and with
    // client -1.
    const DbId newRow(DbId::NEW_ID, 0);
    TableType::GetConfigurableWindowTableTypeFK(newRow);
    EXPECT_EQ(newRow.GetClientID(), -1);
}

void VetoRemovals(void* data, void*)
{
    // Kind 2 is sent before the row is deleted, so an exception thrown here stops the removal. The
    // cast holds only when this function is registered with the remote class that sends this
    // record type.
    if (static_cast<PgConfigurableWindowTableTypeAccess::CallbackData_t*>(data)->Kind == 2)
        throw MyException("test", "veto", "no");
}

TEST_F(RemoteFacade, ListenersHearTheRemoteChangesAndNothingOfAVetoedRemoval)
{
    FacadeRecorder<Record> classListener;
    const uint32_t number = TableType::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &classListener);
    EXPECT_EQ(FacadePeer<TableType>::BuilderTableNumber(), 0);
    FacadeRecorder<Record> instanceListener;
    // Declared outside the blocks because each of them opens the same stored row again, with
    // facade objects of its own.
    DbId id;
    {
        TableType row;
        row.RegisterInstanceCallback(&FacadeRecorder<Record>::Receive, &instanceListener);
        // As in local mode, a facade's own setter reaches its own listeners: a new row's
        // those only.
        row.SetTableId(Table(12));
        ASSERT_EQ(instanceListener.Kinds(), (std::vector<uint32_t>{1})) << "a new row notifies its own facade only";
        EXPECT_TRUE(instanceListener.records[0].TableIdModified);
        EXPECT_TRUE(classListener.records.empty());
        // Cleared so that the next check sees the repeated value alone. The same clearing
        // separates the steps throughout this test.
        instanceListener.Clear();
        row.SetTableId(Table(12));
        EXPECT_TRUE(instanceListener.records.empty()) << "an unchanged value is no change";
        row.Save(true);
        id = row.GetConfigurableWindowTableTypeID();
        // Once the row is stored, its addition reaches the class listener and the row's own
        // listener alike, one notice each.
        for (auto* listener : {&classListener, &instanceListener}) {
            ASSERT_EQ(listener->Kinds(), (std::vector<uint32_t>{0}));
            EXPECT_EQ(listener->records[0].TableId, Table(12));
            listener->Clear();
        }
        row.SetName(MyString("Soins"));
        for (auto* listener : {&classListener, &instanceListener}) {
            ASSERT_EQ(listener->Kinds(), (std::vector<uint32_t>{1})) << "a stored row's own change";
            EXPECT_TRUE(listener->records[0].NameModified);
            listener->Clear();
        }
        row.Save(false);
    }
    {
        // A quiet facade's changes still reach the class listeners and the other facades on
        // the row: the remote classes have no quiet mode.
        TableType other(id);
        other.RegisterInstanceCallback(&FacadeRecorder<Record>::Receive, &instanceListener);
        TableType quiet(id, true);
        quiet.SetName(MyString("Actes"));
        for (auto* listener : {&classListener, &instanceListener}) {
            ASSERT_EQ(listener->Kinds(), (std::vector<uint32_t>{1}));
            EXPECT_TRUE(listener->records[0].NameModified);
            EXPECT_FALSE(listener->records[0].TableIdModified);
            // The name is the one column that changed, but the notice still carries the row's
            // TableId, so a listener can tell which table is concerned without reading the row.
            EXPECT_EQ(listener->records[0].TableId, Table(12)) << "the row's TableId, not the record's empty value";
            listener->Clear();
        }
        quiet.SetName(MyString("Actes"));
        EXPECT_TRUE(classListener.records.empty());
        quiet.Save(false);
    }
    {
        // Registered directly with the remote class, since the facade's listeners hear of a
        // removal only when it is done, as Kind 3.
        const uint32_t veto =
            PgConfigurableWindowTableTypeAccess::RegisterClassCallback(&VetoRemovals, nullptr, MyString());
        TableType row(id);
        EXPECT_THROW(row.Remove(), MyException);
        EXPECT_TRUE(classListener.records.empty());
        // The veto has to be withdrawn before the last block, where the same row must really be
        // removed.
        PgConfigurableWindowTableTypeAccess::UnregisterClassCallback(veto, MyString());
    }
    // The switch belongs to the facade class, not to one object, so it is set back before the
    // removal whose notice is expected below. The row is changed and saved meanwhile, and the
    // class listener hears nothing.
    FacadePeer<TableType>::Deactivated() = true;
    {
        TableType row(id);
        row.SetName(MyString("Silence"));
        row.Save(false);
    }
    FacadePeer<TableType>::Deactivated() = false;
    EXPECT_TRUE(classListener.records.empty());
    {
        TableType row(id);
        row.Remove();
    }
    // The single record proves two things at once: the vetoed attempt left no trace, and the
    // removal itself is announced without the earlier Kind 2.
    ASSERT_EQ(classListener.Kinds(), (std::vector<uint32_t>{3}));
    EXPECT_EQ(classListener.records[0].Id.GetId(), id.GetId());
    EXPECT_EQ(classListener.records[0].TableId, Table(12));
    TableType::UnregisterClassCallback(number);
}

TEST_F(RemoteFacade, OtherFacadesForwardTheirBanksAndQueries)
{
    using Text_ = ConfigurableWindowTableTypeTextAccess;
    using Value = ConfigurableWindowTableTypeTableValueAccess;
    {
        Text_ row;
        row.SetTableId(Table(3));
        // Index 9 is the last label of the bank and 10 is the first one refused. The failed call
        // leaves the row usable, as the Save after it shows.
        row.SetTextEntriesLabels(MyString("Nom"), ConfigurableWindow::SubTableIndex::From(9));
        ExpectRaises<MyException>([&] { row.SetTextEntriesLabels(MyString("x"), ConfigurableWindow::SubTableIndex::From(10)); },
                                  "SetTextEntriesLabels", "Invalid index");
        row.Save(true);
    }
    EXPECT_EQ(One("SELECT \"TextEntriesLabels_9\" FROM \"ConfigurableWindowTableTypeText\""), "Nom");
    // The row was saved without a sub-table id and is found under sub-table 0.
    EXPECT_EQ(Text_::GetByTableId(Table(3), ConfigurableWindow::SubTableId::From(0)).GetSize(), 1u);

    // 4294967295 is the largest unsigned 32-bit value. It would turn into -1 if it were handled as
    // a signed int on the way to the server or back.
    Admin().Run("INSERT INTO \"ConfigurableWindowTableTypeTableValue\" (\"TableId\", \"SubTableId\", \"SubTableIndex\", "
                "\"ValueId\", \"Name\") VALUES (4, 0, 0, 4294967295, 'Cardiologie'), (4, 0, 0, 4294967295, 'Doublon')");
    ClearStatements();
    const auto values = Value::GetByTableEntry(Table(4), ConfigurableWindow::SubTableId::From(0),
                                               ConfigurableWindow::SubTableIndex::From(0),
                                               ConfigurableWindow::TableValueId::From(4294967295u));
    // Two rows share the whole key and both are returned. As they have the same ValueId too, the
    // check on element 0 holds whichever comes first.
    ASSERT_EQ(values.GetSize(), 2u);
    EXPECT_EQ(values.GetElement(0).ValueId, ConfigurableWindow::TableValueId::From(4294967295u));
    EXPECT_EQ(Value::GetByName(MyString("Cardiologie")).GetSize(), 1u);
    // The search by name distinguishes upper and lower case.
    EXPECT_EQ(Value::GetByName(MyString("cardiologie")).GetSize(), 0u);
    EXPECT_EQ(Sent("ORDER BY"), 0) << "the value list's remote queries have no order";
}

// The callback's user value is a pointer handed over by reference, so the count is kept in the
// test's own variable.
void NoteStatus(const DbSync::SyncStatus_t&, int*& told) { ++*told; }

// No synchronisation runs in remote mode, so no restore either: even a waiting run returns at
// once, having opened no connection and reported no status; the builders are registered all the same.
TEST_F(RemoteFacade, NoSynchronisationRunsInRemoteMode)
{
    // A real listener that a connection attempt could reach. It is non-blocking so that the accept
    // at the end returns at once when nobody has connected, instead of hanging the test.
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so the system picks a free one. getsockname below reads it back
    // for the address given to PerformSync.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // From here on the system completes connections by itself and queues them, so an attempt made
    // during PerformSync would still be found by the accept after it.
    ASSERT_EQ(::listen(listening, 4), 0);
    ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length), 0);

    TulvoSynchronize& handler = TulvoSynchronize::Instance();
    EXPECT_EQ(handler.GetSynchronisedTables().GetSize(), 22u);
    DbSync engine(handler);
    int told = 0;
    // The callback takes its user value by reference to a pointer, which needs a named pointer
    // variable and not just the address of told.
    int* record = &told;
    // ntohs is needed because the port is held in network byte order; without it the address could
    // name another port, and the check on accept would prove nothing.
    handler.PerformSync(engine, Callback<DbSync::SyncStatus_t>(&NoteStatus, record),
                        MyString("sync:127.0.0.1:%u", static_cast<unsigned>(ntohs(address.sin_port))), MyString(),
                        "7", "alice", "token", "host", "fingerprint", "7", true, nullptr, true, false);
    EXPECT_EQ(told, 0);
    EXPECT_LT(::accept(listening, nullptr, nullptr), 0) << "no connection was opened";
    ::close(listening);
}

// References on the server: the targets carry their synchronised identity; the facades store
// it, translate it through the target's remote rows and find rows by it.
TEST_F(RemoteFacade, RecordsNameTheirTargetsByTheirSynchronisedIdentity)
{
    using ConfigurableWindow::SubTableId;
    using ConfigurableWindow::SubTableIndex;
    using Head = ConfigurableWindowTableDataAccess;
    using Content = ConfigurableWindowTableContentAccess;
    using Link = ConfigurableWindowTableDataTableAccessImpl;
    // Two records in table 2 and one in table 3, so a query on table 2 must give 2 and not 3. The
    // entry ids are chosen by the server, so the test reaches the rows by their synchronised
    // identities.
    Admin().Run("INSERT INTO \"ConfigurableWindowTableData\" (\"TableId\", \"DbSyncFKBackupVersion\", "
                "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (2, 5, 6, 30), (2, 5, 6, 31), (3, 5, 6, 32)");
    // Oui is inserted second but has the smaller DisplayOrder, so finding it first shows that the
    // order was applied.
    Admin().Run("INSERT INTO \"ConfigurableWindowTableContent\" (\"TableId\", \"SubTableId\", \"SubTableIndex\", \"Name\", "
                "\"DisplayOrder\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES "
                "(2, 1, 0, 'Non', 2, 5, 6, 40), (2, 1, 0, 'Oui', 1, 5, 6, 41)");
    const DbId record(false, 0, 0, 5, 6, 30);
    Head::GetConfigurableWindowTableDataID(record);
    ASSERT_TRUE(record.HasNormal());
    EXPECT_EQ(Head::GetAll(Table(2)).GetSize(), 2u);
    EXPECT_EQ(Head::GetById(DbId(record.GetId(), 0)).GetSize(), 1u);

    ClearStatements();
    const auto choices = Content::GetAll(Table(2), SubTableId::From(1), SubTableIndex::From(0));
    ASSERT_EQ(choices.GetSize(), 2u);
    EXPECT_EQ(Text(choices.GetElement(0).Name), "Oui");
    EXPECT_EQ(Sent("ORDER BY \"DisplayOrder\""), 1);
    // A choice taken from a query result has its normal id only, so storing it as a reference
    // below requires reading its identity (5, 6, 41) from its row.
    const DbId yes = choices.GetElement(0).Id;

    using Record = Link::CallbackData_t;
    FacadeRecorder<Record> listener;
    const uint32_t number = Link::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &listener);
    DbId id;
    {
        Link row;
        // The target is named by its local id alone here and by its synchronised identity alone
        // further down. Both forms must end up as the same kind of stored reference.
        row.SetTableDataID(DbId(record.GetId(), 0));
        row.SetSubTableId(SubTableId::From(1));
        row.SetTableEntries(yes, SubTableIndex::From(3));
        row.Save(true);
        id = row.GetConfigurableWindowTableDataTableID();
        // The getters go the other way, from the stored identity to the target's entry id on this
        // server.
        EXPECT_EQ(row.GetTableEntries(SubTableIndex::From(3)).GetId(), yes.GetId());
        EXPECT_EQ(row.GetTableDataID().GetId(), record.GetId());
    }
    // Each reference is three columns with the target's identity, and no entry id of the target is
    // stored. The row thus keeps its meaning on another database, where entry ids differ.
    EXPECT_EQ(One("SELECT \"TableDataID_BV\" || ',' || \"TableDataID_CID\" || ',' || \"TableDataID_CEID\" || ';' || "
                  "\"TableEntries_3_BV\" || ',' || \"TableEntries_3_CID\" || ',' || \"TableEntries_3_CEID\" "
                  "FROM \"ConfigurableWindowTableDataTable\""),
              "5,6,30;5,6,41");
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(listener.records[0].TableDataID.GetId(), record.GetId());
    listener.Clear();
    {
        Link row(id);
        // Moves the row from the record with local id 30 to the one with 31. Version and client
        // stay equal, and the change gives one notice.
        row.SetTableDataID(DbId(false, 0, 0, 5, 6, 31));
        row.Save(false);
    }
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(listener.records[0].TableDataIDModified);
    Link::UnregisterClassCallback(number);

    const DbId other(false, 0, 0, 5, 6, 31);
    const auto links = Link::GetByTableDataID(other, SubTableId::From(1));
    // The row must be found under its new record and, two checks below, no longer under the old
    // one.
    ASSERT_EQ(links.GetSize(), 1u);
    EXPECT_EQ(links.GetElement(0).Id.GetId(), id.GetId());
    EXPECT_EQ(Link::GetByTableDataID(record, SubTableId::From(1)).GetSize(), 0u);
    // The function named in the error is the one that translates the row's own identity: the
    // lookup fails on the row, before its reference is looked at.
    ExpectRaises<DbTableAccess::InvalidUsage>([] { Link::GetTableDataID(DbId(false, 0, 0, 5, 6, 99)); },
                                              "GetConfigurableWindowTableDataTableID",
                                              "Cannot get normal ID of a non-existing element");

    // A text bank row and a value of a choice, found by their reference.
    {
        ConfigurableWindowTableDataTextAccessImpl text;
        text.SetTableDataID(record);
        text.SetTextEntries(MyString("Dupont"), SubTableIndex::From(0));
        text.Save(true);
        ConfigurableWindowTableDataTableValueAccess value;
        value.SetValueId(ConfigurableWindow::TableValueId::From(4294967295u));
        // The value refers to the choice and not to a record. It is searched for below by the
        // choice's local id, which has to be translated to the identity stored here.
        value.SetTableEntry(yes);
        value.SetValue(MyString("12"));
        value.Save(true);
    }
    // The text row was saved without a sub-table id, so it is searched for under sub-table 0.
    const auto texts = ConfigurableWindowTableDataTextAccessImpl::GetByTableDataID(record, SubTableId::From(0));
    ASSERT_EQ(texts.GetSize(), 1u);
    EXPECT_EQ(Text(ConfigurableWindowTableDataTextAccessImpl::GetTextEntries(texts.GetElement(0).Id, SubTableIndex::From(0))),
              "Dupont");
    const auto values = ConfigurableWindowTableDataTableValueAccess::GetByTableEntry(
        ConfigurableWindow::TableValueId::From(4294967295u), DbId(yes.GetId(), 0));
    ASSERT_EQ(values.GetSize(), 1u);
    EXPECT_EQ(Text(values.GetElement(0).Value), "12");
}

// Three records on the server, with their synchronised identities (5, 6, 30) to (5, 6, 32).
void InsertRecords(AdminConnection& admin)
{
    // The entry ids are left to the server. A test that needs one has to translate the identity
    // first.
    admin.Run("INSERT INTO \"ConfigurableWindowTableData\" (\"TableId\", \"DbSyncFKBackupVersion\", "
              "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (2, 5, 6, 30), (2, 5, 6, 31), (2, 5, 6, 32)");
}

// What a listener of the links reads of the row it is notified of, at the moment of the notice.
struct LinkReader {
    using Link = ConfigurableWindowRelationDataAccess;
    std::vector<Link::CallbackData_t> records;
    std::vector<DbId> table1;

    static void Receive(void* data, void* user)
    {
        auto* self = static_cast<LinkReader*>(user);
        const auto& record = *static_cast<const Link::CallbackData_t*>(data);
        self->records.push_back(record);
        // A removed row is not read back. For the other kinds nothing is caught here, so a test
        // using this reader may set only first records that exist; otherwise the lookup would
        // throw out of the callback.
        if (record.Kind != 3)
            self->table1.push_back(Link::GetTable1(DbId(record.Id.GetId(), 0)));
    }
    void Clear()
    {
        records.clear();
        table1.clear();
    }
};

TEST_F(RemoteFacade, RelationLinksNameTheirRecordsByIdentityAndAreHeardOncePerChangedRecord)
{
    using Link = ConfigurableWindowRelationDataAccess;
    InsertRecords(Admin());
    const DbId a = SyncOnly(5, 6, 30);
    const DbId c = SyncOnly(5, 6, 32);
    // Completes both identities in place, because the test passes them by local id and compares
    // translated results with their GetId.
    ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(a);
    ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(c);
    LinkReader reader;
    const uint32_t number = Link::RegisterClassCallback(&LinkReader::Receive, &reader);
    DbId id;
    {
        Link link;
        link.SetRelationId(RelationId::From(3));
        // One record is given by its local id and the other by its identity, so that the added
        // row's notice can be checked to have both translated.
        link.SetTable1(DbId(a.GetId(), 0));
        link.SetTable2(SyncOnly(5, 6, 31));
        EXPECT_TRUE(reader.records.empty()) << "a row not stored yet is announced to nobody";
        link.Save(true);
        id = link.GetConfigurableWindowRelationDataID();
        ASSERT_EQ(reader.records.size(), 1u);
        EXPECT_EQ(reader.records[0].Kind, 0u);
        EXPECT_EQ(reader.records[0].RelationId, RelationId::From(3));
        EXPECT_EQ(reader.records[0].Table1.GetId(), a.GetId()) << "an added row's records are read again, translated";
        EXPECT_TRUE(reader.records[0].Table2.HasNormal());
        reader.Clear();

        link.SetTable1(DbId(a.GetId(), 0));
        EXPECT_TRUE(reader.records.empty()) << "the same record: no notification";
        // The link goes from (5, 6, 30) to (5, 6, 32), with one notice for the changed record and
        // the flag of the other one unset.
        link.SetTable1(DbId(c.GetId(), 0));
        ASSERT_EQ(reader.records.size(), 1u);
        EXPECT_EQ(reader.records[0].Kind, 1u);
        EXPECT_TRUE(reader.records[0].Table1Modified);
        EXPECT_FALSE(reader.records[0].Table2Modified);
        EXPECT_FALSE(reader.records[0].Table1.HasNormal()) << "a change's records as stored";
        ASSERT_EQ(reader.table1.size(), 1u);
        EXPECT_EQ(reader.table1[0].GetId(), c.GetId()) << "the listener reads the link's new record";
        EXPECT_EQ(link.GetTable1().GetId(), c.GetId());
        link.Save(false);
    }
    // Both records must be stored as identities whichever form the setter was given. The last term
    // shows that the link's own client entry id is its entry id.
    EXPECT_EQ(One("SELECT \"RelationId\" || ';' || \"Table1_BV\" || ',' || \"Table1_CID\" || ',' || \"Table1_CEID\" || ';' || "
                  "\"Table2_BV\" || ',' || \"Table2_CID\" || ',' || \"Table2_CEID\" || ';' || "
                  "(\"DbSyncFKClientEntryId\" = \"entry_id\") FROM \"ConfigurableWindowRelationData\""),
              "3;5,6,32;5,6,31;true");
    EXPECT_EQ(Sent("DbSyncLocally"), 0);
    EXPECT_EQ(Link::GetTable2(DbId(id.GetId(), 0)).GetLocalId(), 31);

    reader.Clear();
    // Plain SQL points the second reference at a record that does not exist, which no setter call
    // in this test does.
    Admin().Run("UPDATE \"ConfigurableWindowRelationData\" SET \"Table2_CEID\" = 99");
    {
        Link link(DbId(id.GetId(), 0));
        ExpectRaises<DbTableAccess::InvalidUsage>([&] { link.GetTable2(); }, "GetConfigurableWindowTableDataID",
                                                  "Cannot get normal ID of a non-existing element");
        // A link whose record is missing can still be removed, although reading that record
        // raises. The notice then shows the stored identity (5, 6, 99) without translating it.
        link.Remove();
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\""), "0") << "remote rows are deleted for good";
    ASSERT_EQ(reader.records.size(), 1u);
    EXPECT_EQ(reader.records[0].Kind, 3u);
    EXPECT_EQ(reader.records[0].Table2, SyncOnly(5, 6, 99));
    Link::UnregisterClassCallback(number);
}

TEST_F(RemoteFacade, RelationLinkQueriesGiveTheRecordsInSynchronisedFormInTheRemoteOrder)
{
    using Link = ConfigurableWindowRelationDataAccess;
    InsertRecords(Admin());
    // Links whose own identities order them against their entry order.
    Admin().Run("INSERT INTO \"ConfigurableWindowRelationData\" (\"RelationId\", \"Table1_BV\", \"Table1_CID\", "
                "\"Table1_CEID\", \"Table2_BV\", \"Table2_CID\", \"Table2_CEID\", \"DbSyncFKBackupVersion\", "
                "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES "
                "(3, 5, 6, 30, 5, 6, 31, 5, 6, 12), (3, 5, 6, 30, 5, 6, 31, 5, 6, 11), "
                "(3, 5, 6, 30, 5, 6, 32, 5, 6, 10), (4, 5, 6, 30, 5, 6, 31, 5, 6, 13)");
    // Indexed directly by the client entry id, so link[10] to link[13] hold the entry ids the
    // server gave and the lower places stay unused.
    std::vector<int32_t> link(14);
    for (int ceid = 10; ceid <= 13; ++ceid)
        link[ceid] = std::stoi(
            One("SELECT \"entry_id\" FROM \"ConfigurableWindowRelationData\" WHERE \"DbSyncFKClientEntryId\" = " +
                std::to_string(ceid)));
    auto ids = [](const MyArray<Link::SearchResult_t>& rows) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            out.push_back(rows.GetElement(i).Id.GetId());
        return out;
    };
    const DbId a = SyncOnly(5, 6, 30);
    const DbId b = SyncOnly(5, 6, 31);
    const DbId c = SyncOnly(5, 6, 32);
    ClearStatements();
    // 12 was inserted before 11, so this result cannot come from the entry order.
    EXPECT_EQ(ids(Link::GetByAll(RelationId::From(3), a, b)), (std::vector<int32_t>{link[11], link[12]}));
    EXPECT_EQ(ids(Link::GetByTable1Table2(RelationId::From(3), a, b)), (std::vector<int32_t>{link[11], link[12]}));
    EXPECT_EQ(ids(Link::GetByTable1(RelationId::From(3), a)), (std::vector<int32_t>{link[10], link[11], link[12]}));
    // The link of relation 4 is included here because no relation is given, and its client entry
    // id 13 puts it last.
    EXPECT_EQ(ids(Link::GetAllByTable1(a)), (std::vector<int32_t>{link[10], link[11], link[12], link[13]}));
    EXPECT_EQ(ids(Link::GetByTable2(RelationId::From(3), c)), (std::vector<int32_t>{link[10]}));
    EXPECT_EQ(ids(Link::GetAllByTable2(b)), (std::vector<int32_t>{link[11], link[12], link[13]}));
    // One ordered statement for each of the six searches above. The later searches are not
    // counted, as they come after this check.
    EXPECT_EQ(Sent("ORDER BY \"DbSyncFKBackupVersion\""), 6);
    EXPECT_EQ(Sent("DbSyncLocally"), 0) << "no deletion filter";

    // A record given by its local id is completed in place, then sent as its identity.
    const DbId local(std::stoi(One("SELECT \"entry_id\" FROM \"ConfigurableWindowTableData\" WHERE "
                                   "\"DbSyncFKClientEntryId\" = 32")),
                     0);
    EXPECT_EQ(ids(Link::GetAllByTable2(local)), (std::vector<int32_t>{link[10]}));
    EXPECT_EQ(local.GetLocalId(), 32);

    ClearStatements();
    auto all = ids(Link::GetAll(RelationId::From(3)));
    // Without an order from the server the sequence is not fixed, so the ids are sorted before
    // comparison. The expected list starts with link[12] because that row was inserted first and
    // has the smallest entry id.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int32_t>{link[12], link[11], link[10]}));
    EXPECT_EQ(Sent("ORDER BY"), 0) << "GetAll comes in the server's order";
    const auto rows = Link::GetByTable2(RelationId::From(3), c);
    ASSERT_EQ(rows.GetSize(), 1u);
    const Link::SearchResult_t& row = rows.GetElement(0);
    EXPECT_EQ(row.RelationId, RelationId::From(3));
    // The result gives the records as stored. A caller who needs a local id has to translate it
    // first.
    EXPECT_FALSE(row.Table1.HasNormal());
    EXPECT_EQ(row.Table1, a);
    EXPECT_EQ(row.Table2, c);
    EXPECT_EQ(Link::GetByTable1(RelationId::From(9), a).GetSize(), 0u);
}

TEST_F(RemoteFacade, RelationTypesForwardTheirColumnsAndOnlyTheSearchByRelationIsOrdered)
{
    using Relation = ConfigurableWindowRelationTypeAccess;
    using RelationRecord = Relation::CallbackData_t;
    FacadeRecorder<RelationRecord> listener;
    const uint32_t number = Relation::RegisterClassCallback(&FacadeRecorder<RelationRecord>::Receive, &listener);
    DbId id;
    {
        Relation row;
        row.SetRelationId(RelationId::From(5));
        row.SetTable1Id(Table(1));
        row.SetTable2Id(Table(2));
        row.SetRelationType(ConfigurableWindow::RelationType::From(1));
        row.SetXmlDisplayData(MyString("<a b='c'/>"));
        // The quote and the backslash would break or change the text if it were put into a
        // statement without proper quoting. The stored value is compared with the same characters
        // below.
        row.SetRelationFromName(MyString("Medecin l'aine \\ traitant"));
        row.SetRelationToName(MyString("Patient"));
        row.Save(true);
        id = row.GetConfigurableWindowRelationTypeID();
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{0}));
        EXPECT_EQ(listener.records[0].RelationId, RelationId::From(5));
        listener.Clear();
        row.SetRelationToName(MyString("Patiente"));
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1}));
        EXPECT_TRUE(listener.records[0].RelationToNameModified);
        EXPECT_FALSE(listener.records[0].RelationIdModified);
        EXPECT_EQ(listener.records[0].RelationId, RelationId::From(5)) << "the row's RelationId, not the record's empty value";
        listener.Clear();
        // For a change of the relation itself the notice has the old value 5, not the 6 just set.
        // In the change of the name before it, the same field simply repeated the row's current
        // relation.
        row.SetRelationId(RelationId::From(6));
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1}));
        EXPECT_TRUE(listener.records[0].RelationIdModified);
        EXPECT_EQ(listener.records[0].RelationId, RelationId::From(5)) << "the previous value";
        row.Save(false);
    }
    EXPECT_EQ(One("SELECT \"RelationId\" || '/' || \"Table1Id\" || '/' || \"Table2Id\" || '/' || \"RelationType\" || '/' || "
                  "\"XmlDisplayData\" || '/' || \"RelationFromName\" || '/' || \"RelationToName\" || '/' || "
                  "(\"DbSyncFKClientEntryId\" = \"entry_id\") FROM \"ConfigurableWindowRelationType\""),
              "6/1/2/1/<a b='c'/>/Medecin l'aine \\ traitant/Patiente/true");
    EXPECT_EQ(Sent("DbSyncLocally"), 0);

    // The two rows are inserted against their identity order: Second has local id 21 and Premier
    // 20.
    Admin().Run("INSERT INTO \"ConfigurableWindowRelationType\" (\"RelationId\", \"Table1Id\", \"Table2Id\", "
                "\"RelationFromName\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") "
                "VALUES (6, 1, 3, 'Second', 5, 6, 21), (6, 2, 3, 'Premier', 5, 6, 20)");
    auto names = [](const MyArray<Relation::Cache::GetAllResult_t>& rows) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            out.push_back(Text(rows.GetElement(i).RelationFromName));
        return out;
    };
    ClearStatements();
    const auto byRelation = Relation::GetByRelationId(RelationId::From(6));
    // Sorted by backup version first, -1 comes before 5; between the two rows with version 5 and
    // client 6, local id 20 comes before 21.
    EXPECT_EQ(names(byRelation), (std::vector<std::string>{"Medecin l'aine \\ traitant", "Premier", "Second"}))
        << "the row made here has no backup version (-1): first";
    EXPECT_EQ(Sent("ORDER BY"), 1);
    ASSERT_EQ(byRelation.GetSize(), 3u);
    // Element 0 is the row saved through the facade, so its columns can be compared with the
    // values set above, including the changed relation and name.
    const auto& copied = byRelation.GetElement(0);
    EXPECT_EQ(copied.Id.GetId(), id.GetId());
    EXPECT_EQ(copied.RelationId, RelationId::From(6));
    EXPECT_EQ(copied.Table1Id, Table(1));
    EXPECT_EQ(copied.Table2Id, Table(2));
    EXPECT_EQ(copied.RelationType, ConfigurableWindow::RelationType::From(1));
    EXPECT_EQ(Text(copied.RelationToName), "Patiente");

    ClearStatements();
    // The remaining queries have no order, so their names are sorted before comparison. The search
    // by both tables matches a single row and needs no sorting.
    auto sorted = [&](const MyArray<Relation::Cache::GetAllResult_t>& rows) {
        std::vector<std::string> out = names(rows);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(sorted(Relation::GetAll()), (std::vector<std::string>{"Medecin l'aine \\ traitant", "Premier", "Second"}));
    EXPECT_EQ(sorted(Relation::GetByFromTable(Table(1))), (std::vector<std::string>{"Medecin l'aine \\ traitant", "Second"}));
    EXPECT_EQ(sorted(Relation::GetByToTable(Table(3))), (std::vector<std::string>{"Premier", "Second"}));
    EXPECT_EQ(names(Relation::GetByFromAndToTable(Table(2), Table(3))), (std::vector<std::string>{"Premier"}));
    EXPECT_EQ(Sent("ORDER BY"), 0);
    EXPECT_EQ(Sent("DbSyncLocally"), 0) << "no deletion filter";

    listener.Clear();
    {
        Relation row(id);
        row.Remove();
    }
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{3}));
    // The removal notice carries the relation as last saved, 6 and not the 5 the row was created
    // with.
    EXPECT_EQ(listener.records[0].RelationId, RelationId::From(6));
    EXPECT_EQ(names(Relation::GetByRelationId(RelationId::From(6))), (std::vector<std::string>{"Premier", "Second"}));
    Relation::UnregisterClassCallback(number);
}

TEST_F(RemoteFacade, PhoneticAndBufferBanksForwardTheirEntriesAndRefuseBadIndexesWithTheClassText)
{
    using Phonetic = ConfigurableWindowTableDataPhoneticTextAccessImpl;
    using Buffers = ConfigurableWindowTableDataBufferAccessImpl;
    InsertRecords(Admin());
    const DbId record = SyncOnly(5, 6, 30);
    // Compares the three parts of the exception exactly. The class text has no Impl and ends with
    // two colons, unlike the name of the facade type used here.
    auto expectInvalidIndex = [](auto statement, const char* classText, const char* function) {
        try {
            statement();
            ADD_FAILURE() << function;
        } catch (const MyException& e) {
            EXPECT_EQ(Text(e.GetClassName()), classText);
            EXPECT_EQ(Text(e.GetFunctionName()), function);
            EXPECT_EQ(Text(e.GetDescription()), "Invalid index");
        }
    };
    Buffer bytes(100);
    // A zero byte, a quote, a byte that is not valid UTF-8 and a backslash: values that get lost
    // or altered when binary data is handled as text.
    const unsigned char raw[] = {0, 'X', '\'', 0xFF, '\\'};
    bytes.PushPod(sizeof raw, raw);
    {
        Phonetic phonetic;
        phonetic.SetTableDataID(record);
        phonetic.SetSubTableId(SubTableId::From(1));
        // Index 4 is the last entry of this bank and 5 the first one refused, while the buffer
        // bank below has index 0 alone.
        phonetic.SetPhoneticTextEntries(MyString("Martin"), SubTableIndex::From(4));
        expectInvalidIndex([&] { phonetic.SetPhoneticTextEntries(MyString("x"), SubTableIndex::From(5)); },
                           "ConfigurableWindowTableDataPhoneticTextAccess::", "SetPhoneticTextEntries");
        phonetic.Save(true);
        Buffers buffer;
        buffer.SetTableDataID(record);
        buffer.SetSubTableId(SubTableId::From(1));
        buffer.SetBufferEntries(bytes, SubTableIndex::From(0));
        expectInvalidIndex([&] { buffer.GetBufferEntries(SubTableIndex::From(1)); },
                           "ConfigurableWindowTableDataBufferAccess::", "GetBufferEntries");
        buffer.Save(true);
    }
    EXPECT_EQ(One("SELECT \"TableDataID_BV\" || ',' || \"TableDataID_CID\" || ',' || \"TableDataID_CEID\" || '/' || "
                  "\"PhoneticTextEntries_4\" FROM \"ConfigurableWindowTableDataPhoneticText\""),
              "5,6,30/Martin");
    // The five bytes in order: 00, 58 for X, 27 for the quote, ff, and 5c for the backslash.
    // Nothing was cut at the zero byte or escaped twice.
    EXPECT_EQ(One("SELECT encode(\"BufferEntries_0\", 'hex') FROM \"ConfigurableWindowTableDataBuffer\""), "005827ff5c");
    EXPECT_EQ(Sent("_phonetics"), 0) << "the remote table has no phonetic keys";

    // Completes the identity so that the next search can be made by local id, while the searches
    // after it pass the completed identity.
    ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(record);
    const auto phonetics = Phonetic::GetByTableDataID(DbId(record.GetId(), 0), SubTableId::From(1));
    ASSERT_EQ(phonetics.GetSize(), 1u);
    EXPECT_EQ(Text(Phonetic::GetPhoneticTextEntries(phonetics.GetElement(0).Id, SubTableIndex::From(4))), "Martin");
    // The same record with another sub-table id finds nothing: both parts of the key have to
    // match.
    EXPECT_EQ(Phonetic::GetByTableDataID(record, SubTableId::From(2)).GetSize(), 0u);
    const auto buffers = Buffers::GetByTableDataID(record, SubTableId::From(1));
    ASSERT_EQ(buffers.GetSize(), 1u);
    // Written out as an SQLite blob literal, the buffer read back shows the same five bytes as the
    // hex check on the server.
    EXPECT_EQ(Text(Buffers::GetBufferEntries(buffers.GetElement(0).Id, SubTableIndex::From(0)).ToDbString(SQLITE_STATEMENT)),
              "X'005827FF5C'");
    {
        Buffers buffer(buffers.GetElement(0).Id);
        EXPECT_EQ(buffer.GetTableDataID().GetId(), record.GetId());
    }
    // The static getter translates the row before it looks at the index.
    ExpectRaises<DbTableAccess::InvalidUsage>(
        [] { Buffers::GetBufferEntries(SyncOnly(5, 6, 99), SubTableIndex::From(1)); },
        "GetConfigurableWindowTableDataBufferID", "Cannot get normal ID of a non-existing element");
    // The row exists this time, so the call gets as far as the index and fails there, with the
    // same text as on an open object.
    expectInvalidIndex([&] { Buffers::GetBufferEntries(buffers.GetElement(0).Id, SubTableIndex::From(1)); },
                       "ConfigurableWindowTableDataBufferAccess::", "GetBufferEntries");
}

}  // namespace

int main(int argc, char** argv)
{
    // Private folders for the settings and the local cache the builders open.
    return RemoteModeMain(argc, argv, "facade-remote-test");
}
