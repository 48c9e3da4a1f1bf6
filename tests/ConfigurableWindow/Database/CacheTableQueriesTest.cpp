// What each generated local-cache class has of its own: its queries with their exact texts,
// its statement order and its quirks; and the seven synchronisation queries of the
// synchronised tables.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheDbVersionAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheTulvoSyncInfo.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::TableId;
using TableType = CacheConfigurableWindowTableTypeAccess;
using TableDataBuffer = CacheConfigurableWindowTableDataBufferAccess;

// The generated id has a differently named getter in each class, so a template body cannot ask for
// it directly; this overload set gives the typed tests one name. Each class in SynchronisedClasses
// needs an overload here, or the typed tests that call GeneratedIdOf stop compiling for it. The
// set has to stand above those templates: when they are instantiated, lookup from that point
// searches only the namespaces of the argument types, not this unnamed one.
DbId GeneratedIdOf(const TableType& row) { return row.GetConfigurableWindowTableTypeID(); }
DbId GeneratedIdOf(const TableDataBuffer& row) { return row.GetConfigurableWindowTableDataBufferID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableTypeTextAccess& row) { return row.GetConfigurableWindowTableTypeTextID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowWindowTypeAccess& row) { return row.GetConfigurableWindowWindowTypeID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowWindowEntryAccess& row) { return row.GetConfigurableWindowWindowEntryID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowGUISizerAccess& row) { return row.GetConfigurableWindowGUISizerID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowGUISpecialEntryAccess& row) { return row.GetConfigurableWindowGUISpecialEntryID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowGUIEntryAccess& row) { return row.GetConfigurableWindowGUIEntryID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableLinkEntryAccess& row) { return row.GetConfigurableWindowTableLinkEntryID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowRelationDataAccess& row) { return row.GetConfigurableWindowRelationDataID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableDataPhoneticTextAccess& row) { return row.GetConfigurableWindowTableDataPhoneticTextID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableDataTableAccess& row) { return row.GetConfigurableWindowTableDataTableID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableDataTextAccess& row) { return row.GetConfigurableWindowTableDataTextID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableContentAccess& row) { return row.GetConfigurableWindowTableContentID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableDataAccess& row) { return row.GetConfigurableWindowTableDataID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableTypeBufferAccess& row) { return row.GetConfigurableWindowTableTypeBufferID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableTypePhoneticTextAccess& row) { return row.GetConfigurableWindowTableTypePhoneticTextID(); }
DbId GeneratedIdOf(const CacheConfigurableWindowTableTypeTableAccess& row) { return row.GetConfigurableWindowTableTypeTableID(); }

// ---- DbVersion ----

class VersionTable : public CacheTableTest {
protected:
    // The id exists only once Save has run, so it is read from the row afterwards. The row object
    // is gone when the function returns, which leaves the database as the only holder of the
    // values.
    DbId Insert(int32_t version, const char* os)
    {
        CacheDbVersionAccess row(DbId(DbId::NEW_ID), Key(), false);
        row.SetVersion(Int32(version));
        row.SetOS(MyString("%s", os));
        row.Save(true);
        return row.GetDbVersionID();
    }
};

// Three rows are stored and one of them is then changed without a Save. Only if GetAll writes that
// change before it selects can the result show both the new value and the new position.
TEST_F(VersionTable, GetAllWritesPendingChangesThenOrdersByVersionAndId)
{
    // An empty table gives an empty array, not an exception.
    EXPECT_EQ(CacheDbVersionAccess::GetAll(Key()).GetSize(), 0u);
    const DbId a = Insert(3, "a");
    const DbId b = Insert(1, "b");
    const DbId c = Insert(3, "c");
    CacheDbVersionAccess changed(b, Key(), false);
    changed.SetVersion(Int32(7));
    changed.SetOS(MyString("changed"));

    // Clearing the log here means the text found below can only come from the GetAll call and not
    // from the inserts.
    StatementLog::Clear();
    const MyArray<CacheDbVersionAccess::GetAllResult_t> all = CacheDbVersionAccess::GetAll(Key());
    // The two spaces before ORDER BY belong to the expected text: this query has no WHERE clause
    // between table name and ordering.
    EXPECT_TRUE(StatementLog::Ran("SELECT entry_id, Version, OS FROM DbVersion  ORDER BY Version, entry_id"));
    // Stored with version 1, b would come first. With its pending 7 written it sorts last, and a
    // and c, both at version 3, fall back to entry_id.
    EXPECT_EQ(Ids(all), (std::vector<int32_t>{a.GetId(), c.GetId(), b.GetId()}));
    EXPECT_EQ(all.GetElement(2).Version.GetValue(), 7);
    EXPECT_STREQ(all.GetElement(2).OS.GetCString(), "changed");
    EXPECT_TRUE(changed.IsUpToDate()) << "the query wrote the change";
}

// The same getter is called twice: first with no row object alive for the id, then with one that
// holds an unsaved value.
TEST_F(VersionTable, StaticGetterReadsTheCacheBeforeTheDatabase)
{
    const DbId id = Insert(3, "stored");
    StatementLog::Clear();
    // The object that Insert used is already destroyed, so the getter has to select the column
    // from the database.
    EXPECT_STREQ(CacheDbVersionAccess::GetOS(id, Key()).GetCString(), "stored");
    EXPECT_TRUE(StatementLog::Ran("SELECT OS FROM DbVersion WHERE entry_id = " + std::to_string(id.GetId())));

    // This object must stay in scope during the next getter call, because its unsaved text is what
    // the getter is expected to find.
    CacheDbVersionAccess row(id, Key(), false);
    row.SetOS(MyString("unsaved"));
    StatementLog::Clear();
    EXPECT_STREQ(CacheDbVersionAccess::GetOS(id, Key()).GetCString(), "unsaved");
    // An empty log shows that the getter neither read the row nor wrote the pending change. That
    // differs from GetAll, which writes pending changes first.
    EXPECT_TRUE(StatementLog::Statements().empty());
}

// ---- TulvoSyncInfo ----

class SyncInfoTable : public CacheTableTest {
protected:
    // Overriding SetUp replaces the inherited one, so the base version is called explicitly, and
    // before Key() and Run() are used.
    void SetUp() override
    {
        CacheTableTest::SetUp();
        // The row the packaged creation script carries.
        std::string columns = "entry_id, ApplicationName, BackupVersion, ClientUniqueId";
        std::string values = "1, '', 0, 0";
        const auto& description = CacheTulvoSyncInfo::GetTableDescription(Key());
        // The first four columns are written out by hand above, so the loop starts at index 4 and
        // gives every later column -1. This relies on the table description listing those four
        // first. A column appended to the description is picked up here without an edit.
        for (uint32_t i = 4; i < description.GetColumnCount(); ++i) {
            columns += std::string(", ") + description.columns.GetElement(i).name.GetCString();
            values += ", -1";
        }
        Run("INSERT INTO TulvoSyncInfo (" + columns + ") VALUES (" + values + ")");
    }
    // Writes the row with plain SQL, so the caller can choose the entry_id, gaps included, and the
    // columns not named take the defaults of the schema.
    void InsertIdentity(int32_t entryId, int64_t backupVersion, int64_t clientUniqueId)
    {
        Run("INSERT INTO TulvoSyncInfo (entry_id, BackupVersion, ClientUniqueId) VALUES (" + std::to_string(entryId) +
            ", " + std::to_string(backupVersion) + ", " + std::to_string(clientUniqueId) + ")");
    }
};

TEST_F(SyncInfoTable, SearchLastEntryGivesTheHighestIdsFirst)
{
    // Entry 1 is the row that SetUp inserted; every test of this fixture starts with it.
    EXPECT_EQ(Ids(CacheTulvoSyncInfo::SearchLastEntry(1, Key())), (std::vector<int32_t>{1}));
    // A limit of 0 yields no rows; it does not mean unlimited.
    EXPECT_EQ(CacheTulvoSyncInfo::SearchLastEntry(0, Key()).GetSize(), 0u);
    InsertIdentity(2, 4, 9);
    InsertIdentity(5, 4, 9);
    StatementLog::Clear();
    // The ids run 5, 2, 1: the order follows the id downwards and gaps do not matter. With a limit
    // of 2, as below, the lowest id drops out.
    EXPECT_EQ(Ids(CacheTulvoSyncInfo::SearchLastEntry(3, Key())), (std::vector<int32_t>{5, 2, 1}));
    EXPECT_TRUE(StatementLog::Ran("SELECT entry_id FROM TulvoSyncInfo  ORDER BY entry_id DESC LIMIT ?"));
    EXPECT_EQ(Ids(CacheTulvoSyncInfo::SearchLastEntry(2, Key())), (std::vector<int32_t>{5, 2}));
}

TEST_F(SyncInfoTable, SearchEntryFindsAnIdentitySeenThroughTheCache)
{
    InsertIdentity(2, 4, 9);
    InsertIdentity(3, 4, 8);
    InsertIdentity(4, 4, 9);
    StatementLog::Clear();
    // Rows 2 and 4 share the pair 4 and 9. Row 3 matches on the backup version only, its client id
    // being 8, and is left out.
    EXPECT_EQ(Ids(CacheTulvoSyncInfo::SearchEntry(Int64(4), Int64(9), Key())), (std::vector<int32_t>{2, 4}));
    EXPECT_TRUE(StatementLog::Ran("SELECT entry_id FROM TulvoSyncInfo WHERE BackupVersion == ? AND ClientUniqueId == ? ORDER BY entry_id"));
    EXPECT_EQ(CacheTulvoSyncInfo::SearchEntry(Int64(6), Int64(6), Key()).GetSize(), 0u);

    // Row 3 now has the wanted pair in memory only. The search finds it because pending changes of
    // stored rows are written before the select runs.
    CacheTulvoSyncInfo stored(DbId(3), Key(), false);
    stored.SetClientUniqueId(Int64(9));
    CacheTulvoSyncInfo fresh(DbId(DbId::NEW_ID), Key(), false);
    fresh.SetBackupVersion(Int64(4));
    fresh.SetClientUniqueId(Int64(9));
    EXPECT_EQ(Ids(CacheTulvoSyncInfo::SearchEntry(Int64(4), Int64(9), Key())), (std::vector<int32_t>{2, 3, 4}));
    // The unsaved record has the same pair but still carries NEW_ID, which proves that the search
    // did not insert it as a side effect.
    EXPECT_TRUE(fresh.GetTulvoSyncInfoID() == DbId::NEW_ID) << "a new row is not written by a search";

    // Adjacent numbers mean that SearchEntry is prepared directly after SearchLastEntry, with no
    // other statement in between.
    const CacheTulvoSyncInfo::Table& table = CacheTulvoSyncInfo::GetTable(Key());
    EXPECT_EQ(table.SearchEntry_StatementId, table.SearchLastEntry_StatementId + 1);
}

TEST_F(SyncInfoTable, NewRecordStartsAtZeroAndSavesEveryColumn)
{
    CacheTulvoSyncInfo record(DbId(DbId::NEW_ID), Key(), false);
    EXPECT_EQ(record.GetBackupVersion().GetValue(), 0);
    // A record made in memory starts its timestamps at 0, while the row from SetUp carries -1 in
    // the same columns. The two starting states are different and must not be taken for each
    // other.
    EXPECT_EQ(record.GetConfigurableWindowTableLinkEntryLastSyncModifiedTimestamp().GetValue(), 0);
    EXPECT_TRUE(record.GetApplicationName().IsEmpty());
    record.SetApplicationName(MyString("app"));
    record.SetConfigurableWindowGUIEntryLastSyncModifiedTimestamp(Int64(-1));
    record.Save(true);
    // The id is 2 because the row from SetUp already holds 1.
    EXPECT_EQ(record.GetTulvoSyncInfoID().GetId(), 2);
    EXPECT_EQ(Value("SELECT ConfigurableWindowGUIEntryLastSyncModifiedTimestamp FROM TulvoSyncInfo WHERE entry_id = 2"), "-1");
    EXPECT_EQ(Value("SELECT ApplicationName FROM TulvoSyncInfo WHERE entry_id = 2"), "app");
}

// ---- ConfigurableWindowTableType ----

class TableTypeTable : public CacheTableTest {
protected:
    // displayOrder decides the position in GetAll, fkBackupVersion the position in GetAllInit and
    // GetByTableId. Rows that leave the version at 0 tie on it and are separated by the later sort
    // columns.
    DbId Insert(int32_t tableId, const char* name, int32_t displayOrder, int64_t fkBackupVersion = 0,
                bool locallyDeleted = false)
    {
        TableType row(DbId(DbId::NEW_ID), Key(), false);
        row.SetTableId(TableId::From(tableId));
        row.SetName(MyString("%s", name));
        row.SetDisplayOrder(Int32(displayOrder));
        row.SetDbSyncFKBackupVersion(Int64(fkBackupVersion));
        row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
        row.Save(true);
        return row.GetConfigurableWindowTableTypeID();
    }
};

TEST_F(TableTypeTable, QueriesRunTheirTextsInTheirOrder)
{
    // The rows sort differently by display order and by foreign-key version. Patient is second
    // among the visible rows by display order (2) but last by version (5), so a query with the
    // wrong ORDER BY produces a visibly different list.
    const DbId patient = Insert(1, "Patient", 2, 5);
    const DbId groups = Insert(-1001, "Groupes", 1000, 1);
    // The literal is split because a hex escape takes every hex digit that follows it: written in
    // one piece, the d, e and c of the name would be read as part of the escape.
    const DbId doctor = Insert(2, "M\xE9" "decin", 1, 3);
    const DbId users = Insert(-1002, "Utilisateurs", 1000, 2);
    // With display order 0 and version 0 this row would head both lists, so its absence from the
    // results for false shows that the deleted flag filters it.
    const DbId deleted = Insert(3, "Lieu de vie", 0, 0, true);
    const DbId twin = Insert(1, "Patient bis", 9, 4);

    StatementLog::Clear();
    // Display orders are 1, 2, 9, 1000 and 1000. Groups and users tie on 1000, and the lower
    // entry_id goes first.
    EXPECT_EQ(Ids(TableType::GetAll(Bool(false), Key())),
              (std::vector<int32_t>{doctor.GetId(), patient.GetId(), twin.GetId(), groups.GetId(), users.GetId()}));
    EXPECT_TRUE(StatementLog::Ran("SELECT entry_id, TableId, Name FROM ConfigurableWindowTableType WHERE DbSyncLocallyDeleted == ? "
                    "ORDER BY DisplayOrder, entry_id"));
    EXPECT_EQ(Ids(TableType::GetAll(Bool(true), Key())), (std::vector<int32_t>{deleted.GetId()}));
    // The same five rows by foreign-key version: 1, 2, 3, 4, 5. Display order plays no part in
    // this query.
    EXPECT_EQ(Ids(TableType::GetAllInit(Bool(false), Key())),
              (std::vector<int32_t>{groups.GetId(), users.GetId(), doctor.GetId(), twin.GetId(), patient.GetId()}));
    EXPECT_TRUE(StatementLog::Ran("SELECT entry_id, TableId, Name FROM ConfigurableWindowTableType WHERE DbSyncLocallyDeleted == ? "
                    "ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id"));

    const auto byId = TableType::GetByTableId(Bool(false), TableId::From(1), Key());
    // Two rows may share one TableId. The twin comes first although it was inserted later, because
    // its version 4 is below the 5 of patient, so a caller that takes element 0 gets "Patient
    // bis".
    EXPECT_EQ(Ids(byId), (std::vector<int32_t>{twin.GetId(), patient.GetId()}));
    EXPECT_STREQ(byId.GetElement(0).Name.GetCString(), "Patient bis");
    EXPECT_TRUE(StatementLog::Ran("SELECT entry_id, Name FROM ConfigurableWindowTableType WHERE DbSyncLocallyDeleted == ? AND "
                    "TableId == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id"));
    EXPECT_EQ(TableType::GetByTableId(Bool(false), TableId::From(77), Key()).GetSize(), 0u);

    const auto all = TableType::GetAll(Bool(false), Key());
    EXPECT_EQ(all.GetElement(0).TableId.Val(), 2);
    // The single byte 0xE9 comes back unchanged; the text is not converted on its way through the
    // database.
    EXPECT_STREQ(all.GetElement(0).Name.GetCString(), "M\xE9" "decin");
}

TEST_F(TableTypeTable, UnsavedChangesCountAndNewRowsDoNot)
{
    const DbId first = Insert(1, "first", 1);
    const DbId second = Insert(2, "second", 2);
    TableType row(first, Key(), false);
    row.SetDisplayOrder(Int32(5));
    TableType fresh(DbId(DbId::NEW_ID), Key(), false);
    fresh.SetDisplayOrder(Int32(0));
    // The pending display order 5 moves the first row behind the second, which has 2. The new row
    // has order 0 and would lead the list if the query had written it.
    EXPECT_EQ(Ids(TableType::GetAll(Bool(false), Key())), (std::vector<int32_t>{second.GetId(), first.GetId()}));
}

TEST_F(TableTypeTable, StatementsArePreparedOncePerDatabaseInOrder)
{
    // Another statement first: a Table's numbers are whatever the database hands out.
    Db().CreatePreparedStatement(MyString("SELECT 1"));
    const TableType::Table& table = TableType::GetTable(Key());
    // Asking again for the same key returns the same Table object, so its statements are not
    // prepared a second time.
    EXPECT_EQ(&TableType::GetTable(Key()), &table);
    // The members are listed in the order of preparation. The loop below checks that each number
    // is exactly one higher than the one before, so moving or inserting a prepared statement means
    // changing this list as well.
    const std::vector<uint32_t> ids = {table.SearchEntriesToAdd_StatementId, table.SearchEntriesToDelete_StatementId,
                                       table.SearchEntriesToUpdate_StatementId, table.SearchByRemoteId_StatementId,
                                       table.SearchAllEntries_StatementId, table.SearchByID_StatementId,
                                       table.SearchByFKId_StatementId, table.GetByTableId_StatementId,
                                       table.GetAll_StatementId, table.GetAllInit_StatementId};
    for (uint32_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], ids[0] + i);
    }
    // The extra statement created at the start took a number of its own. This check fails for a
    // class that counts from 0 by itself instead of storing what the database returned.
    EXPECT_NE(ids[0], 0u);

    // Another key leads to another database with its own Table and its own numbering. Nothing was
    // prepared there beforehand, so the first statement gets number 0.
    const MyString otherKey("%s-other", Key().GetCString());
    const TableType::Table& other = TableType::GetTable(otherKey);
    EXPECT_NE(&other, &table);
    EXPECT_NE(other.database, table.database);
    EXPECT_EQ(other.SearchEntriesToAdd_StatementId, 0u);
}

TEST_F(TableTypeTable, ChangeRecordCarriesThePayloadBeforeTheChange)
{
    const DbId id = Insert(4, "four", 1);
    TableType row(id, Key(), false);
    row.SetDbSyncFKClientEntryId(id);
    // The callback is a plain function pointer with a user pointer, so the receiver is a static
    // member and reaches its object through user. It copies the record, which lets the checks run
    // after the setter has returned; each further change overwrites the copy.
    struct Last {
        TableType::CallbackData_t record;
        static void Receive(void* data, void* user) { static_cast<Last*>(user)->record = *static_cast<TableType::CallbackData_t*>(data); }
    } last;
    row.RegisterInstanceCallback(&Last::Receive, &last);
    row.SetTableId(TableId::From(5));
    // On the change from 4 to 5 the record marks TableId as modified but still carries 4. Fields
    // that did not change, such as DbSyncFKClientEntryId, are filled in too.
    EXPECT_TRUE(last.record.TableIdModified);
    EXPECT_EQ(last.record.TableId.Val(), 4);
    EXPECT_TRUE(last.record.DbSyncFKClientEntryId == id);
    EXPECT_FALSE(last.record.NameModified);
    row.SetName(MyString("renamed"));
    // The second change concerns the name only. The record now shows TableId 5, the value before
    // this change, and the flag of the earlier change is not carried over.
    EXPECT_EQ(last.record.TableId.Val(), 5);
    EXPECT_FALSE(last.record.TableIdModified);
}

TEST_F(TableTypeTable, XmlDisplayDataIsFreeText)
{
    // The texts are an empty string, real XML and a string with a quote and SQL in it. None is
    // parsed or rejected, and a quote must not end the statement that stores it.
    const std::vector<const char*> texts = {
        "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><object type=\"TableShape\"/>", "it's; DROP TABLE x; --"};
    for (const char* text : texts) {
        TableType row(DbId(DbId::NEW_ID), Key(), false);
        row.SetXmlDisplayData(MyString("%s", text));
        row.Save(true);
        EXPECT_STREQ(TableType::GetXmlDisplayData(row.GetConfigurableWindowTableTypeID(), Key()).GetCString(), text);
        // From here the object stands for a new row that is not saved, so the table ends up with
        // one row per text, which is the 3 checked below.
        row.ChangeEntry(DbId(DbId::NEW_ID));
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ConfigurableWindowTableType"), "3");
}

TEST_F(TableTypeTable, OneTransactionPerDatabaseWhicheverClass)
{
    TableType::BeginTransaction(Key());
    // The open transaction belongs to the database and not to the class that began it, so a second
    // begin through another class raises. The failed attempt leaves the first transaction open, as
    // the next two checks show.
    ExpectRaises<MyException>([&] { TableDataBuffer::BeginTransaction(Key()); }, "BeginTransaction",
                              "Already in transaction");
    EXPECT_TRUE(TableDataBuffer::IsInTransaction(Key()));
    EXPECT_TRUE(TableType::IsInTransaction(Key()));
    // Any class on the same database can end the transaction; here it is not the one that started
    // it.
    TableDataBuffer::CommitTransaction(Key());
    EXPECT_FALSE(TableType::IsInTransaction(Key()));
}

// A rollback through one class brings the cached rows of the other classes on the database
// back in step too.
TEST_F(TableTypeTable, RollbackThroughOneClassReachesTheOthers)
{
    TableDataBuffer buffer(DbId(DbId::NEW_ID), Key(), false);
    TableType::BeginTransaction(Key());
    buffer.Save(true);
    TableType::RollbackTransaction(Key());
    // The save inside the transaction inserted the row and the rollback took it away again. The
    // object then reports INVALID_ID; it neither keeps the id of the vanished row nor returns to
    // NEW_ID.
    EXPECT_TRUE(buffer.GetConfigurableWindowTableDataBufferID() == DbId::INVALID_ID);
}

// ---- ConfigurableWindowTableDataBuffer ----

class TableDataBufferTable : public CacheTableTest {
protected:
    DbId Insert(int64_t bv, int64_t cid, int32_t ceid, int32_t subTable, bool locallyDeleted = false)
    {
        TableDataBuffer row(DbId(DbId::NEW_ID), Key(), false);
        SaveBankRow(row, bv, cid, ceid, subTable, locallyDeleted);
        return row.GetConfigurableWindowTableDataBufferID();
    }
};

TEST_F(TableDataBufferTable, NewRowReferencesNoRecord)
{
    TableDataBuffer row(DbId(DbId::NEW_ID), Key(), false);
    // The empty reference is 1, -1, -1 and not three times -1, so code that looks for an unset
    // reference cannot go by the first part being -1.
    EXPECT_EQ(row.GetTableDataID_BV().GetValue(), 1);
    EXPECT_EQ(row.GetTableDataID_CID().GetValue(), -1);
    EXPECT_EQ(row.GetTableDataID_CEID().GetValue(), -1);
    EXPECT_EQ(row.GetBufferEntries_0().GetSize(), 0u);
    row.Save(true);
    const std::string id = std::to_string(row.GetConfigurableWindowTableDataBufferID().GetId());
    // For a NULL column length() is NULL, and so is the whole concatenation; an empty string would
    // give "text 0". Only a stored blob without bytes yields "blob 0".
    EXPECT_EQ(Value("SELECT typeof(BufferEntries_0) || ' ' || length(BufferEntries_0) FROM "
                    "ConfigurableWindowTableDataBuffer WHERE entry_id = " + id),
              "blob 0")
        << "an empty buffer is an empty blob, not NULL";
}

TEST_F(TableDataBufferTable, GetByTableDataIDFindsTheRowsOfOneRecordAndSubTable)
{
    // a and b match completely. The three rows after them each differ in one condition: the
    // deleted flag, the sub-table and the last part of the reference.
    const DbId a = Insert(2, 3, 4, 1);
    const DbId b = Insert(2, 3, 4, 1);
    Insert(2, 3, 4, 1, true);
    Insert(2, 3, 4, 2);
    Insert(2, 3, 5, 1);
    // This row is stored as 9, 9, 9 and receives the wanted reference in memory only, so it
    // appears in the result just because the query writes pending changes first.
    const DbId moved = Insert(9, 9, 9, 1);
    TableDataBuffer row(moved, Key(), false);
    row.SetTableDataID_BV(Int64(2));
    row.SetTableDataID_CID(Int64(3));
    row.SetTableDataID_CEID(Int32(4));

    StatementLog::Clear();
    EXPECT_EQ(Ids(TableDataBuffer::GetByTableDataID(Bool(false), Int64(2), Int64(3), Int32(4), SubTableId::From(1), Key())),
              (std::vector<int32_t>{a.GetId(), b.GetId(), moved.GetId()}));
    EXPECT_TRUE(StatementLog::Ran("SELECT entry_id FROM ConfigurableWindowTableDataBuffer WHERE DbSyncLocallyDeleted == ? AND "
                    "TableDataID_BV == ? AND TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ? "
                    "ORDER BY entry_id"));
    // With the flag set to true only the locally deleted row is left; the flag selects one group
    // or the other, not both.
    EXPECT_EQ(TableDataBuffer::GetByTableDataID(Bool(true), Int64(2), Int64(3), Int32(4), SubTableId::From(1), Key())
                  .GetSize(),
              1u);
    EXPECT_EQ(TableDataBuffer::GetByTableDataID(Bool(false), Int64(1), Int64(1), Int32(1), SubTableId::From(1), Key())
                  .GetSize(),
              0u);
}

TEST_F(TableDataBufferTable, BufferEqualityIsByBytes)
{
    const uint8_t bytes[] = {0x00, 0x10, 0xFF};
    // The two buffers hold the same three bytes but are created with different sizes, 4 and 4096.
    // Equality has to depend on the content alone.
    Buffer small(4);
    small.PushPod(sizeof bytes, bytes);
    Buffer large(4096);
    large.PushPod(sizeof bytes, bytes);
    TableDataBuffer row(DbId(DbId::NEW_ID), Key(), false);
    row.SetBufferEntries_0(small);
    row.Save(true);
    const DbId id = row.GetConfigurableWindowTableDataBufferID();
    int records = 0;
    // A lambda without captures converts to the plain function pointer the registration takes, so
    // the counter travels through the user pointer.
    row.RegisterInstanceCallback([](void*, void* user) { ++*static_cast<int*>(user); }, &records);
    row.SetBufferEntries_0(large);
    // Setting equal bytes is no change: no callback runs and the row stays up to date, so there is
    // nothing to write.
    EXPECT_EQ(records, 0);
    EXPECT_TRUE(row.IsUpToDate());
    EXPECT_EQ(Value("SELECT QUOTE(BufferEntries_0) FROM ConfigurableWindowTableDataBuffer WHERE entry_id = " +
                    std::to_string(id.GetId())),
              "X'0010FF'");
    EXPECT_TRUE(TableDataBuffer::GetBufferEntries_0(id, Key()) == small);
}

// ---- The seven synchronisation queries, on every synchronised table ----

template <class Class>
class SyncQueries : public CacheTableTest {};

using SynchronisedClasses = ::testing::Types<TableType, TableDataBuffer,
                                             CacheConfigurableWindowTableDataPhoneticTextAccess,
                                             CacheConfigurableWindowTableDataTableAccess,
                                             CacheConfigurableWindowTableDataTextAccess,
                                             CacheConfigurableWindowTableContentAccess,
                                             CacheConfigurableWindowTableDataAccess,
                                             CacheConfigurableWindowTableTypeBufferAccess,
                                             CacheConfigurableWindowTableTypePhoneticTextAccess,
                                             CacheConfigurableWindowTableTypeTableAccess,
                                             CacheConfigurableWindowTableTypeTextAccess,
                                             CacheConfigurableWindowWindowTypeAccess,
                                             CacheConfigurableWindowWindowEntryAccess,
                                             CacheConfigurableWindowGUISizerAccess,
                                             CacheConfigurableWindowGUISpecialEntryAccess,
                                             CacheConfigurableWindowGUIEntryAccess,
                                             CacheConfigurableWindowTableLinkEntryAccess,
                                             CacheConfigurableWindowRelationDataAccess>;
// Every TYPED_TEST below runs once for each class in the list, so a newly synchronised table is
// covered by adding its class there and an overload of GeneratedIdOf.
TYPED_TEST_SUITE(SyncQueries, SynchronisedClasses);

TYPED_TEST(SyncQueries, TextsAreThePatternsWithTheTableName)
{
    // The table name comes from the class's own description, so one set of patterns serves all
    // classes. Key() needs this-> because the fixture is a template and its base members are not
    // found by plain lookup.
    const std::string table = TypeParam::GetTableDescription(this->Key()).tableName.GetCString();
    StatementLog::Clear();
    TypeParam::SearchEntriesToAdd(Int64(-1), this->Key());
    TypeParam::SearchEntriesToDelete(Int64(-1), Bool(true), this->Key());
    TypeParam::SearchEntriesToUpdate(Bool(false), Bool(true), Int64(-1), this->Key());
    TypeParam::SearchByRemoteId(Int64(1), Int64(1), this->Key());
    TypeParam::SearchAllEntries(Int64(-1), this->Key());
    TypeParam::SearchByID(DbId(1), this->Key());
    TypeParam::SearchByFKId(Int64(1), Int64(1), DbId(1), Bool(false), this->Key());
    // The whole log is compared, so the texts must stand in the order of the calls above, and any
    // extra statement run by one of the searches would fail the test.
    const std::vector<std::string> expected = {
        "SELECT entry_id, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId FROM " + table +
            " WHERE DbSyncID == ? ORDER BY entry_id",
        "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM " + table +
            " WHERE DbSyncID != ? AND DbSyncShallDelete == ? ORDER BY entry_id",
        "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM " + table +
            " WHERE DbSyncLocallyDeleted == ? AND DbSyncLocallyModified == ? AND DbSyncID != ? ORDER BY entry_id",
        "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM " + table +
            " WHERE DbSyncID == ? AND DbSyncInsertedBackupVersion == ? ORDER BY entry_id",
        "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion, DbSyncLastModifiedBackupVersion, "
        "DbSyncLastModifiedTimeStamp, DbSyncRemovedFromServer FROM " + table + " WHERE DbSyncID != ? ORDER BY entry_id",
        "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM " + table +
            " WHERE entry_id == ? ORDER BY entry_id",
        "SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM " + table +
            " WHERE DbSyncFKBackupVersion == ? AND DbSyncFKClientUniqueId == ? AND DbSyncFKClientEntryId == ? AND "
            "DbSyncLocallyDeleted == ? ORDER BY entry_id",
    };
    EXPECT_EQ(StatementLog::Texts(), expected);
}

TYPED_TEST(SyncQueries, QueriesSelectByTheBookkeepingColumns)
{
    EXPECT_EQ(TypeParam::SearchEntriesToAdd(Int64(-1), this->Key()).GetSize(), 0u);
    EXPECT_EQ(TypeParam::SearchAllEntries(Int64(-1), this->Key()).GetSize(), 0u);
    // NEW_ID is accepted and simply finds nothing, unlike the non-normal id at the end of this
    // test, which raises.
    EXPECT_EQ(TypeParam::SearchByID(DbId(DbId::NEW_ID), this->Key()).GetSize(), 0u);
    auto make = [&](int64_t syncId, bool locallyDeleted, bool shallDelete) {
        TypeParam row(DbId(DbId::NEW_ID), this->Key(), false);
        row.SetDbSyncID(Int64(syncId));
        row.SetDbSyncInsertedBackupVersion(Int64(3));
        row.SetDbSyncLastModifiedTimeStamp(Int64(1700000000000LL + syncId));
        row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
        row.SetDbSyncShallDelete(Bool(shallDelete));
        row.SetDbSyncFKBackupVersion(Int64(2));
        row.SetDbSyncFKClientUniqueId(Int64(6));
        row.Save(true);
        const DbId id = GeneratedIdOf(row);
        row.SetDbSyncFKClientEntryId(id);
        // The second save is needed because DbSyncFKClientEntryId is to hold the row's own id,
        // which exists only after the first.
        row.Save(true);
        return id;
    };
    const DbId neverSent = make(-1, false, false);
    const DbId deletedNeverSent = make(-1, true, false);
    const DbId known = make(70, false, false);
    const DbId toDelete = make(71, true, true);

    // The query looks at DbSyncID alone, so a row that was deleted locally while its DbSyncID was
    // still -1 is returned as well. A caller cannot assume that these rows are undeleted.
    EXPECT_EQ(Ids(TypeParam::SearchEntriesToAdd(Int64(-1), this->Key())),
              (std::vector<int32_t>{neverSent.GetId(), deletedNeverSent.GetId()}));
    EXPECT_EQ(Ids(TypeParam::SearchAllEntries(Int64(-1), this->Key())), (std::vector<int32_t>{known.GetId(), toDelete.GetId()}));
    EXPECT_EQ(Ids(TypeParam::SearchEntriesToDelete(Int64(-1), Bool(true), this->Key())), (std::vector<int32_t>{toDelete.GetId()}));
    EXPECT_EQ(Ids(TypeParam::SearchByRemoteId(Int64(70), Int64(3), this->Key())), (std::vector<int32_t>{known.GetId()}));
    // All four rows share the values 2 and 6, so the client entry id is what singles out one of
    // them.
    EXPECT_EQ(Ids(TypeParam::SearchByFKId(Int64(2), Int64(6), known, Bool(false), this->Key())),
              (std::vector<int32_t>{known.GetId()}));
    // The reference matches, but this row is locally deleted: it is hidden when the flag is false
    // and found when it is true.
    EXPECT_EQ(TypeParam::SearchByFKId(Int64(2), Int64(6), toDelete, Bool(false), this->Key()).GetSize(), 0u);
    EXPECT_EQ(Ids(TypeParam::SearchByFKId(Int64(2), Int64(6), toDelete, Bool(true), this->Key())),
              (std::vector<int32_t>{toDelete.GetId()}));

    const auto all = TypeParam::SearchAllEntries(Int64(-1), this->Key());
    EXPECT_EQ(all.GetElement(0).DbSyncID.GetValue(), 70);
    EXPECT_EQ(all.GetElement(0).DbSyncInsertedBackupVersion.GetValue(), 3);
    // The time stamp is 1700000000000 plus the sync id 70.
    EXPECT_EQ(all.GetElement(0).DbSyncLastModifiedTimeStamp.GetValue(), 1700000000070LL);
    const auto toAdd = TypeParam::SearchEntriesToAdd(Int64(-1), this->Key());
    EXPECT_TRUE(toAdd.GetElement(0).DbSyncFKClientEntryId == neverSent);
    EXPECT_EQ(toAdd.GetElement(0).DbSyncFKClientUniqueId.GetValue(), 6);

    // A pending change is written before the query; a new row never is.
    TypeParam modified(known, this->Key(), false);
    modified.SetDbSyncLocallyModified(Bool(true));
    TypeParam fresh(DbId(DbId::NEW_ID), this->Key(), false);
    fresh.SetDbSyncID(Int64(-1));
    EXPECT_EQ(Ids(TypeParam::SearchEntriesToUpdate(Bool(false), Bool(true), Int64(-1), this->Key())),
              (std::vector<int32_t>{known.GetId()}));
    // Still the two rows from before. The new object also has DbSyncID -1 and would make it three
    // if a query had inserted it.
    EXPECT_EQ(TypeParam::SearchEntriesToAdd(Int64(-1), this->Key()).GetSize(), 2u);
    EXPECT_EQ(Ids(TypeParam::SearchByID(known, this->Key())), (std::vector<int32_t>{known.GetId()}));

    // An id that is not of the normal type has no database form, so the search raises from
    // ToDbString and does not return an empty result.
    ExpectRaises<DbId::InvalidData>(
        [&] { TypeParam::SearchByID(DbId(false, 0, 0, 1, 1, 1), this->Key()); }, "ToDbString",
        "Not allowed on non-normal type");
}

// The cache schema lets the five boolean flags hold NULL, and rows written by other means than
// the classes (a peer's or a patch's) leave some out: NULL reads as false through the static
// getters, a row object and a query's result, and the row can still be changed and removed.
// What is not written stays NULL.
TYPED_TEST(SyncQueries, NullBooleanFlagsReadAsFalse)
{
    const std::string table = TypeParam::GetTableDescription(this->Key()).tableName.GetCString();
    DbId id;
    {
        // The inner scope destroys this object before the UPDATE below. If it lived on, the static
        // getters would answer from its cached values instead of reading the NULLs.
        TypeParam made(DbId(DbId::NEW_ID), this->Key(), false);
        made.SetDbSyncID(Int64(70));
        // Two flags start as true, so a false read later must come from the NULL and cannot be a
        // value left over from the insert.
        made.SetDbSyncDeleted(Bool(true));
        made.SetDbSyncRemovedFromServer(Bool(true));
        made.Save(true);
        id = GeneratedIdOf(made);
    }
    const std::string row = " WHERE entry_id = " + std::to_string(id.GetId());
    this->Run("UPDATE " + table + " SET DbSyncDeleted = NULL, DbSyncRemovedFromServer = NULL, DbSyncShallDelete = NULL, "
              "DbSyncLocallyDeleted = NULL, DbSyncLocallyModified = NULL" + row);

    EXPECT_FALSE(TypeParam::GetDbSyncDeleted(id, this->Key()).GetValue());
    EXPECT_FALSE(TypeParam::GetDbSyncRemovedFromServer(id, this->Key()).GetValue());
    EXPECT_FALSE(TypeParam::GetDbSyncShallDelete(id, this->Key()).GetValue());
    EXPECT_FALSE(TypeParam::GetDbSyncLocallyDeleted(id, this->Key()).GetValue());
    EXPECT_FALSE(TypeParam::GetDbSyncLocallyModified(id, this->Key()).GetValue());
    const auto all = TypeParam::SearchAllEntries(Int64(-1), this->Key());
    // An assertion that stops the test, because the next line accesses element 0. The query has no
    // condition on a flag, so the NULLs do not keep the row out; DbSyncID 70 differs from -1 and
    // lets it in.
    ASSERT_EQ(Ids(all), (std::vector<int32_t>{id.GetId()}));
    EXPECT_FALSE(all.GetElement(0).DbSyncRemovedFromServer.GetValue());
    {
        TypeParam loaded(id, this->Key(), false);
        EXPECT_FALSE(loaded.GetDbSyncDeleted().GetValue());
        EXPECT_FALSE(loaded.GetDbSyncRemovedFromServer().GetValue());
        EXPECT_FALSE(loaded.GetDbSyncShallDelete().GetValue());
        EXPECT_FALSE(loaded.GetDbSyncLocallyDeleted().GetValue());
        EXPECT_FALSE(loaded.GetDbSyncLocallyModified().GetValue());
        loaded.SetDbSyncLocallyModified(Bool(true));
        loaded.Save(true);
    }
    // QUOTE turns NULL into the word NULL, which keeps the concatenation from becoming NULL
    // itself. The result shows that Save wrote the flag that was set and left DbSyncDeleted as
    // NULL, although the object had read it as false.
    EXPECT_EQ(this->Value("SELECT QUOTE(DbSyncLocallyModified) || QUOTE(DbSyncDeleted) FROM " + table + row), "1NULL");
    // The temporary object loads the row with its remaining NULLs, removes it and is gone at the
    // end of the statement; the count then comes straight from the table.
    TypeParam(id, this->Key(), false).Remove();
    EXPECT_EQ(this->Value("SELECT COUNT(*) FROM " + table + row), "0");
}

}  // namespace
