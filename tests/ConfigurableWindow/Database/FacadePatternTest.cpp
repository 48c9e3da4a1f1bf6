// The facade pattern in local mode, run on every generated facade: the first-synchronisation
// guard, the defaults of a new row and its first save, the locally-modified mark, the soft
// delete, the identity translations and the notifications as listeners see them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccessCases.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

// An id with its synchronised part only.
DbId SyncOnly(int64_t backupVersion, int64_t clientUniqueId, int32_t clientEntryId)
{
    // The leading false marks the normal part as absent, so ToLocal must find the row by the three
    // numbers that follow.
    return DbId(false, 0, 0, backupVersion, clientUniqueId, clientEntryId);
}

// Each test is written once against F, which supplies what differs between facades: table name,
// class name, table number, record flags and the id translations.
template <class Facade>
class FacadePattern : public FacadeTest {
protected:
    using F = FacadeClass<Facade>;
    using Record = typename Facade::CallbackData_t;

    // A row saved through a facade, with TableId `table`.
    DbId NewRow(int32_t table)
    {
        // The id is read after Save(true), since the row has no number of its own until it is
        // inserted. The facade is gone on return, so callers start with a stored row that this
        // object no longer holds.
        Facade row;
        row.SetTableId(Table(table));
        row.Save(true);
        return F::GetId(row);
    }
    // Asks the table by SQL instead of a facade, so it shows what was really stored and not a
    // value still pending in an object.
    std::string Column(const DbId& id, const std::string& column)
    {
        return One("SELECT " + column + " FROM " + F::kTableName + " WHERE entry_id = " + std::to_string(id.GetId()));
    }
    // The record's flags when only TableId changed.
    static std::vector<bool> OnlyFirstFlag()
    {
        // Facades differ in the number of flags and in the position of TableId among them, so both
        // come from F.
        std::vector<bool> flags(F::kRecordFlags, false);
        flags[F::kTableIdFlag] = true;
        return flags;
    }
    // The expectation for added and deleted records, which name no changed column.
    static std::vector<bool> NoFlag() { return std::vector<bool>(F::kRecordFlags, false); }
};

using Facades = ::testing::Types<ConfigurableWindowTableTypeAccess, ConfigurableWindowTableTypeTextAccess,
                                 ConfigurableWindowTableTypePhoneticTextAccess, ConfigurableWindowTableTypeTableAccess,
                                 ConfigurableWindowTableTypeTableValueAccess, ConfigurableWindowTableTypeBufferAccess,
                                 ConfigurableWindowTableDataAccess, ConfigurableWindowTableDataTextAccessImpl,
                                 ConfigurableWindowTableDataPhoneticTextAccessImpl, ConfigurableWindowTableDataTableAccessImpl,
                                 ConfigurableWindowTableDataBufferAccessImpl, ConfigurableWindowTableContentAccess>;
// Instantiates every test below for each type in the list; a facade without a FacadeClass
// specialisation fails to compile here.
TYPED_TEST_SUITE(FacadePattern, Facades);

TYPED_TEST(FacadePattern, RefusesTheLocalCacheBeforeTheFirstSynchronisation)
{
    using F = FacadeClass<TypeParam>;
    // A copied database starts unsynchronised: the record is gone.
    this->Run("DELETE FROM TulvoSyncInfo");
    try {
        // The guard sits in the constructor, so not even an empty row can be made; control gets
        // past this line only if the guard failed.
        TypeParam row;
        ADD_FAILURE() << "constructed";
    } catch (const MyException& e) {
        EXPECT_EQ(Text(e.GetClassName()), F::kClassName);
        EXPECT_EQ(Text(e.GetFunctionName()), "ctor");
        EXPECT_EQ(Text(e.GetDescription()), "Cannot use database until first synchronisation");
    }
}

// Follows a row from construction through a save without insertion to its first real save, and
// checks all bookkeeping columns at the end.
TYPED_TEST(FacadePattern, ANewRowGetsTheClientsDefaultsAndItsOwnIdentityAtItsFirstSave)
{
    using F = FacadeClass<TypeParam>;
    EXPECT_EQ(FacadePeer<TypeParam>::TableNumber(), F::kTableNumber);
    EXPECT_EQ(FacadePeer<TypeParam>::BuilderTableNumber(), F::kTableNumber);
    // The count is compared with itself later, so the test does not depend on the table being
    // empty.
    const std::string before = this->One(std::string("SELECT COUNT(*) FROM ") + F::kTableName);
    TypeParam row;
    EXPECT_EQ(F::GetId(row).GetId(), DbId::NEW_ID);
    // For a row not yet stored, false means that nothing is inserted; for an existing row the same
    // call writes the changes, as the next test shows.
    row.Save(false);
    EXPECT_EQ(F::GetId(row).GetId(), DbId::NEW_ID) << "a save without insertion stores nothing";
    EXPECT_EQ(this->One(std::string("SELECT COUNT(*) FROM ") + F::kTableName), before);

    row.SetTableId(Table(5));
    row.Save(true);
    const DbId id = F::GetId(row);
    // Stops here on failure, because the query below selects the row by this number.
    ASSERT_GT(id.GetId(), 0);
    const std::string own = std::to_string(id.GetId());
    // The row is unknown to the server, hence the -1 values, and is marked as locally modified.
    // Its identity is backup version 7, client 42 and its own entry_id: a row inserted as 12 ends
    // with 7, 42, 12. The last number exists only after the insert, so it cannot be part of the
    // defaults.
    EXPECT_EQ(this->Query(std::string("SELECT DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, "
                                      "DbSyncInsertedClientEntryId, DbSyncDeleted, DbSyncRemovedFromServer, "
                                      "DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, DbSyncShallDelete, "
                                      "DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
                                      "DbSyncFKClientUniqueId, DbSyncFKClientEntryId FROM ") +
                          F::kTableName + " WHERE entry_id = " + own),
              (std::vector<std::vector<std::string>>{
                  {"-1", "-1", "-1", "-1", "0", "0", "-1", "-1", "0", "0", "1", "7", "42", own}}));
    // The id taken from the facade already carries the identity, with no translation call in
    // between.
    EXPECT_TRUE(id.HasDbSyncFK());
    EXPECT_EQ(id.GetBackupVersion(), 7);
    EXPECT_EQ(id.GetClientID(), 42);
    EXPECT_EQ(id.GetLocalId(), id.GetId());
}

TYPED_TEST(FacadePattern, EverySetterMarksTheRowEvenWithTheSameValueAndDefaultSettersNever)
{
    using F = FacadeClass<TypeParam>;
    const DbId id = this->NewRow(3);
    // The first save leaves the mark at 1; it has to be cleared, or the checks below could not
    // tell who set it.
    this->Run(std::string("UPDATE ") + F::kTableName + " SET DbSyncLocallyModified = 0");
    {
        TypeParam row(id);
        // 9 differs from the stored 3, so the mark stays 0 even though a default setter gives a
        // really different value.
        row.SetDefaultTableId(Table(9));
        row.Save(false);
    }
    EXPECT_EQ(this->Column(id, "DbSyncLocallyModified"), "0");
    {
        TypeParam row(id);
        // The stored value again: the column does not change, but the mark goes from 0 to 1 and
        // Save(false) must write it although IsUpToDate() is true. Code that skips the save when
        // IsUpToDate() is true would lose the mark.
        row.SetTableId(Table(3));
        EXPECT_TRUE(row.IsUpToDate()) << "the mark alone leaves the data columns up to date";
        row.Save(false);
    }
    EXPECT_EQ(this->Column(id, "DbSyncLocallyModified"), "1");
    EXPECT_EQ(this->Column(id, "TableId"), "3");

    TypeParam row(id);
    row.SetTableId(Table(4));
    EXPECT_FALSE(row.IsUpToDate());
    // The row counts as up to date again without having been saved.
    row.ResetModificationFlags();
    EXPECT_TRUE(row.IsUpToDate());
}

// The facade's setter writes the mark and the value in one call of the local class: its
// listeners hear what its own two setters in turn would give them.
TYPED_TEST(FacadePattern, TheLocalClassHearsTheMarkThenTheValueAsFromItsTwoSetters)
{
    using F = FacadeClass<TypeParam>;
    using Cache = typename TypeParam::Cache;
    using CacheRecord = typename Cache::CallbackData_t;
    const DbId id = this->NewRow(3);
    FacadeRecorder<CacheRecord> listener;
    // Registered with the local class beneath the facade, which does report the mark; the facade's
    // own listeners are tested further down.
    const uint32_t number =
        Cache::RegisterClassCallback(&FacadeRecorder<CacheRecord>::Receive, &listener, Cache::DefaultDbPath);
    // A record reduced to the two flags compared here; two entries in a list mean two separate
    // notifications in that order.
    struct Heard {
        bool mark;
        bool value;
        bool operator==(const Heard&) const = default;
    };
    struct Case {
        const char* what;
        // Text, because it is pasted into the UPDATE statement.
        const char* markBefore;
        int32_t table;
        std::vector<Heard> heard;
    };
    // Each case starts from the value the one before stored.
    const std::vector<Case> cases = {
        {"unmarked, changed", "0", 5, {{true, false}, {false, true}}},
        {"unmarked, unchanged", "0", 5, {{true, false}}},
        {"marked, changed", "1", 6, {{false, true}}},
        {"marked, unchanged", "1", 6, {}},
    };
    // The row starts with TableId 3. Case one sets 5 on an unmarked row: first the mark is
    // reported, then the value. Case two sets 5 again, so only the mark changes. Case three starts
    // marked and goes from 5 to 6, so only the value is reported. Case four repeats 6 on a marked
    // row and is silent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the row object is made, so that the object loads this mark.
        this->Run(std::string("UPDATE ") + F::kTableName + " SET DbSyncLocallyModified = " + c.markBefore);
        // Drops whatever the previous case's save reported after its comparison.
        listener.Clear();
        {
            TypeParam row(id);
            row.SetTableId(Table(c.table));
            std::vector<Heard> heard;
            for (const CacheRecord& record : listener.records) {
                // Kind 1 is a modification; the notification test below also meets 0 for an added
                // row and 3 for a deleted one.
                EXPECT_EQ(record.Kind, 1u);
                EXPECT_EQ(record.Id.GetId(), id.GetId());
                heard.push_back({record.DbSyncLocallyModifiedModified, record.TableIdModified});
            }
            EXPECT_EQ(heard, c.heard);
            // Stores the value that the next case takes as its starting point.
            row.Save(false);
        }
        EXPECT_EQ(this->Column(id, "DbSyncLocallyModified"), "1");
        EXPECT_EQ(this->Column(id, "TableId"), std::to_string(c.table));
    }
    // The listener lives on this test's stack, so the class must forget it before the test
    // returns.
    Cache::UnregisterClassCallback(number, Cache::DefaultDbPath);
}

// The row stays in the table with both deletion marks set, and the object moves on to a new, empty
// row.
TYPED_TEST(FacadePattern, RemoveOnlyMarksTheRowAndTheFacadeCannotReturnToIt)
{
    using F = FacadeClass<TypeParam>;
    const DbId id = this->NewRow(8);
    {
        TypeParam row(id);
        row.Remove();
        EXPECT_EQ(F::GetId(row).GetId(), DbId::NEW_ID) << "the facade stands on a new row";
        // The new row has the default 0, not the 8 of the row just removed.
        EXPECT_EQ(row.GetTableId(), Table(0));
    }
    EXPECT_EQ(this->Query(std::string("SELECT DbSyncShallDelete, DbSyncLocallyDeleted FROM ") + F::kTableName +
                          " WHERE entry_id = " + std::to_string(id.GetId())),
              (std::vector<std::vector<std::string>>{{"1", "1"}}));

    TypeParam row;
    // The refusal comes after the move: the exception leaves the object on the deleted row, as the
    // TableId of 8 shows. A caller that catches it must change the entry again before using the
    // object.
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { row.ChangeEntry(id); }, "ChangeEntry",
                                              "Trying to access an invalid element");
    EXPECT_EQ(row.GetTableId(), Table(8)) << "the facade stands on the deleted row";
    // The object is still usable after the refusal and can go to a new row.
    row.ChangeEntry(DbId(DbId::NEW_ID));
    EXPECT_EQ(F::GetId(row).GetId(), DbId::NEW_ID);
}

// Covers both directions: ToLocal finds the row number for an identity, ToDbSync the identity for
// a row number.
TYPED_TEST(FacadePattern, TranslatesSynchronisedIdentitiesLiveRowsFirstThenLocallyDeletedOnes)
{
    using F = FacadeClass<TypeParam>;
    const DbId live = this->NewRow(1);
    const DbId deleted = this->NewRow(2);
    {
        TypeParam row(deleted);
        row.Remove();
    }
    const std::string table = F::kTableName;
    // Two live rows sharing one identity, and a deleted row that shares a live row's.
    const DbId twin = this->NewRow(3);
    // Together with twin it gets the identity 1, 2, 3 below, which then no longer names a single
    // row.
    const DbId twinToo = this->NewRow(4);
    this->Run("UPDATE " + table + " SET DbSyncFKBackupVersion = 1, DbSyncFKClientUniqueId = 2, DbSyncFKClientEntryId = 3"
              " WHERE entry_id IN (" + std::to_string(twin.GetId()) + ", " + std::to_string(twinToo.GetId()) + ")");

    struct Case {
        const char* what;
        DbId id;
        int32_t expected;  // 0: raises
    };
    // A deleted row is still found if no live one matches, while two live matches are an error
    // rather than a choice. Client 43 with an existing entry number fails, so all three numbers
    // have to match. The new and invalid ids pass whatever their other numbers are. An id with a
    // normal part is returned as it is: 4711 is accepted although this test made no such row.
    const std::vector<Case> cases = {
        {"live row", SyncOnly(7, 42, live.GetId()), live.GetId()},
        {"locally deleted row", SyncOnly(7, 42, deleted.GetId()), deleted.GetId()},
        {"two live rows", SyncOnly(1, 2, 3), 0},
        {"no row", SyncOnly(7, 42, 999), 0},
        {"another client", SyncOnly(7, 43, live.GetId()), 0},
        {"new", SyncOnly(123, 456, DbId::NEW_ID), DbId::NEW_ID},
        {"invalid", SyncOnly(123, 456, DbId::INVALID_ID), DbId::INVALID_ID},
        {"normal part kept", DbId(4711, 3), 4711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected == 0) {
            // The function name in the exception contains the table's name: for a table X it is
            // GetXID, and GetXFK in the other direction.
            ExpectRaises<DbTableAccess::InvalidUsage>([&] { F::ToLocal(c.id); },
                                                      (std::string("Get") + table + "ID").c_str(),
                                                      "Cannot get normal ID of a non-existing element");
            continue;
        }
        const DbId& result = F::ToLocal(c.id);
        // ToLocal returns its own argument, and fills in the normal part although the id is const.
        // Whoever else refers to the same id sees the completed value too.
        EXPECT_EQ(&result, &c.id) << "completed in place";
        EXPECT_EQ(c.id.GetId(), c.expected);
    }
    // With neither a normal nor a synchronised part there is nothing to start from, so both
    // directions refuse it.
    const DbId neither = DbId::UnMarshall(MyString("0-0-0-0-0-0-0"));
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { F::ToLocal(neither); }, (std::string("Get") + table + "ID").c_str(),
                                              "Cannot get normal ID of a non-existing element");
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { F::ToDbSync(neither); }, (std::string("Get") + table + "FK").c_str(),
                                              "Cannot get FK ID of a non-existing element");

    // The other way: a stored row's identity is read from it; -1 needs no row.
    const DbId plain(live.GetId(), 0);
    // Only the row number is known before this call; 7, 42 and the entry number are those stored
    // by the row's first save.
    F::ToDbSync(plain);
    EXPECT_TRUE(plain.HasDbSyncFK());
    EXPECT_EQ(plain.GetBackupVersion(), 7);
    EXPECT_EQ(plain.GetClientID(), 42);
    EXPECT_EQ(plain.GetLocalId(), live.GetId());
    const DbId newOnly = DbId::UnMarshall(MyString("1--1-0-0-0-0-0"));
    F::ToDbSync(newOnly);
    EXPECT_EQ(newOnly.GetBackupVersion(), -1);
    EXPECT_EQ(newOnly.GetClientID(), -1);
    EXPECT_EQ(newOnly.GetLocalId(), -1);

    // Static getters translate their argument in place.
    const DbId byIdentity = SyncOnly(7, 42, live.GetId());
    EXPECT_EQ(TypeParam::GetTableId(byIdentity), Table(1));
    // The static getter leaves its const argument changed: the row number has been added by the
    // lookup.
    EXPECT_EQ(byIdentity.GetId(), live.GetId());
}

// The identity is read from its three columns alone: a held row's pending values win, a row
// nobody holds is read from the table, deleted or not; the failures are a row object's.
TYPED_TEST(FacadePattern, CompletesIdentitiesFromHeldRowsOrTheTableAsARowObjectWould)
{
    using F = FacadeClass<TypeParam>;
    using Cache = typename F::Cache;
    // Three rows for three sources: one read from the table, one deleted, one held by an object
    // with an unsaved change.
    const DbId stored = this->NewRow(1);
    const DbId deleted = this->NewRow(2);
    {
        TypeParam row(deleted);
        row.Remove();
    }
    const DbId held = this->NewRow(3);
    // 5, 6, 7 differ from the 7, 42 and own number of a first save, so the expected result can
    // only come from the stored columns.
    this->Run(std::string("UPDATE ") + F::kTableName + " SET DbSyncFKBackupVersion = 5, DbSyncFKClientUniqueId = 6,"
              " DbSyncFKClientEntryId = 7 WHERE entry_id = " + std::to_string(stored.GetId()));
    // Has to stay alive through the loop: the pending value exists only while this object holds
    // the row.
    Cache holder(held, Cache::DefaultDbPath, true);
    // Not saved, so the table still has 42 for this row; the translation must answer 77.
    holder.SetDbSyncFKClientUniqueId(Int64(77));

    struct Case {
        const char* what;
        int32_t id;
        int64_t backupVersion, clientUniqueId;
        int32_t clientEntryId;
    };
    const std::vector<Case> cases = {
        {"row nobody holds", stored.GetId(), 5, 6, 7},
        {"locally deleted row", deleted.GetId(), 7, 42, deleted.GetId()},
        {"held row, pending change", held.GetId(), 7, 77, held.GetId()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh id for each case, because the translation completes it in place and a completed
        // one would prove nothing.
        const DbId id(c.id, 0);
        F::ToDbSync(id);
        EXPECT_EQ(id.GetBackupVersion(), c.backupVersion);
        EXPECT_EQ(id.GetClientID(), c.clientUniqueId);
        EXPECT_EQ(id.GetLocalId(), c.clientEntryId);
    }
    // A number without a row fails while loading, with the same function name and text as when a
    // row object is made for it.
    ExpectRaises<DbTableAccess::InvalidUsage>([] { F::ToDbSync(DbId(999999, 0)); }, "LoadFromDb", "Invalid id");
    // An id that cannot name a row is refused at an earlier step than a missing row, hence the
    // other function name.
    ExpectRaises<DbTableAccess::InvalidUsage>([] { F::ToDbSync(DbId::UnMarshall(MyString("1--2-0-0-0-0-0"))); },
                                              "RegisterAccess", "Trying to insert an invalid element");
}

// One row is taken through its whole life with a listener on the class and one on the object, and
// the lists are emptied after each step so that every check sees that step alone.
TYPED_TEST(FacadePattern, ListenersHearAddedModifiedAndDeletedButNotTheBookkeeping)
{
    using F = FacadeClass<TypeParam>;
    using Record = typename TypeParam::CallbackData_t;
    FacadeRecorder<Record> classListener;
    // Hears the stored rows of this class whichever object changes them, while the instance
    // listener hears one facade only.
    const uint32_t classNumber = TypeParam::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &classListener);
    FacadeRecorder<Record> instanceListener;

    DbId id;
    {
        TypeParam row;
        row.RegisterInstanceCallback(&FacadeRecorder<Record>::Receive, &instanceListener);
        row.SetTableId(Table(6));
        EXPECT_EQ(instanceListener.Kinds(), (std::vector<uint32_t>{1})) << "a new row notifies its own facade only";
        EXPECT_EQ(F::Flags(instanceListener.records[0]), this->OnlyFirstFlag());
        EXPECT_TRUE(classListener.records.empty());
        instanceListener.Clear();

        // The identity needs the new row number and the save therefore has more to write than the
        // insert, yet listeners must hear a single record.
        row.Save(true);
        id = F::GetId(row);
        for (auto* listener : {&instanceListener, &classListener}) {
            // An assertion and not an expectation, because records[0] is read next and must exist.
            ASSERT_EQ(listener->Kinds(), (std::vector<uint32_t>{0})) << "announced once, by the first-save step";
            EXPECT_EQ(listener->records[0].Id.GetId(), id.GetId());
            EXPECT_EQ(F::Flags(listener->records[0]), this->NoFlag());
            listener->Clear();
        }

        row.SetTableId(Table(7));
        for (auto* listener : {&instanceListener, &classListener}) {
            ASSERT_EQ(listener->Kinds(), (std::vector<uint32_t>{1})) << "the locally-modified mark is not passed on";
            EXPECT_EQ(F::Flags(listener->records[0]), this->OnlyFirstFlag());
            listener->Clear();
        }
        row.SetTableId(Table(7));
        EXPECT_TRUE(classListener.records.empty()) << "an unchanged value changes nothing but the mark";

        row.Remove();
        for (auto* listener : {&instanceListener, &classListener}) {
            ASSERT_EQ(listener->Kinds(), (std::vector<uint32_t>{3}));
            // The record names the removed row, although the facade itself already stands on a new
            // one.
            EXPECT_EQ(listener->records[0].Id.GetId(), id.GetId());
            EXPECT_EQ(F::Flags(listener->records[0]), this->NoFlag());
            listener->Clear();
        }
    }

    // A quiet facade's changes reach no listener in local mode.
    {
        TypeParam quiet(DbId(DbId::NEW_ID), true);
        quiet.RegisterInstanceCallback(&FacadeRecorder<Record>::Receive, &instanceListener);
        // The sequence covers a change before the insert, the insert and a change after it. Both
        // listeners would have heard some of these from an ordinary facade.
        quiet.SetTableId(Table(1));
        quiet.Save(true);
        quiet.SetTableId(Table(2));
        quiet.Save(true);
    }
    EXPECT_TRUE(classListener.records.empty());
    EXPECT_TRUE(instanceListener.records.empty());

    // While the switch is up nothing is relayed.
    FacadePeer<TypeParam>::Deactivated() = true;
    {
        TypeParam row;
        row.RegisterInstanceCallback(&FacadeRecorder<Record>::Receive, &instanceListener);
        row.SetTableId(Table(1));
        row.Save(true);
        row.Remove();
    }
    // The switch is a static of the class, so it has to come down again or the later checks and
    // tests of this facade would hear nothing.
    FacadePeer<TypeParam>::Deactivated() = false;
    EXPECT_TRUE(classListener.records.empty());
    EXPECT_TRUE(instanceListener.records.empty());

    // A row that comes with its identity (as the synchronisation writes them) is announced
    // at its insert.
    {
        // Written through the local class and not the facade. With all three identity numbers set
        // before the save no first-save step is needed, so the insert itself gives the one record
        // of kind 0.
        typename TypeParam::Cache row(DbId(DbId::NEW_ID), MyString("Tulvo"), false);
        row.SetDbSyncFKBackupVersion(Int64(3));
        row.SetDbSyncFKClientUniqueId(Int64(4));
        row.SetDbSyncFKClientEntryId(DbId(5));
        row.Save(true);
        ASSERT_EQ(classListener.Kinds(), (std::vector<uint32_t>{0}));
        EXPECT_EQ(classListener.records[0].Id.GetId(), F::CacheId(row).GetId());
    }
    // The class would otherwise keep a pointer to a recorder that dies with this test.
    TypeParam::UnregisterClassCallback(classNumber);
}

}  // namespace
