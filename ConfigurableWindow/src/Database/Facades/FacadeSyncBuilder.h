#pragma once

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstring>
#include <string>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"
#include "ConfigurableWindow/src/Database/Synchronisation/SyncColumn.h"
#include "ConfigurableWindow/src/Database/Synchronisation/SyncRestore.h"
#include "ConfigurableWindow/src/Database/Synchronisation/SyncTableBuilder.h"
#include "Utilities/DbId.h"
#include "Utilities/MyString.h"

// The synchronisation half of every facade's Builder, written once: the upload of the
// table's local changes (messages 8, 9, 10), the restore of the table from the server's list
// (messages 1 and 2 out, 5 in) and the work items that apply the server's answers and
// changes (messages 13 to 16) on the GUI thread. The framing, the counting of answers and the
// report of a finished table are SyncTableBuilder's (its header states the pairing).
//
// `Traits` names one table (the generator writes them from the table's description):
//   Cache, Row, Identity          the local row class; the facade (local mode) whose row
//                                 object the work items write through; the holder of this
//                                 client's synchronisation identity (TulvoSynchronize);
//   TableNumber, ClassName, TableName   the table's number, its facade's class name (change
//                                 logs, trace lines), its SQL table name;
//   DescribeColumns(SyncColumns<Cache>&)   adds the wire columns in table order;
//   NewRow(bool quiet)            a Row on a new row;
//   PointAt(Row&, int32_t localId)   moves it to the row `localId` without the facade's check
//                                 for locally deleted rows (the work items handle those);
//   Local(Row&)                   the Row's local row object, whose own setters the work
//                                 items use (they never mark the row locally modified);
//   Save(Row&)                    saves through the facade (its first-save step included).
//
// Threads: WriteLocalChanges on the engine's thread, the readers on its receiving thread, the
// work items on the GUI thread. The upload reads rows under the database's lock taken per
// statement; every work item reads and writes the cache through its row objects only.
template <class Traits>
class FacadeSyncBuilder : public SyncTableBuilder {
public:
    using Cache = typename Traits::Cache;
    using Row = typename Traits::Row;
    using Identity = typename Traits::Identity;
    using Values_t = typename Cache::Values_t;
    using RemoteId_t = SyncRestore::RemoteId_t;
    using Timestamp_t = SyncRestore::Timestamp_t;

    FacadeSyncBuilder() : SyncTableBuilder(Traits::TableNumber, Traits::ClassName)
    {
        Traits::DescribeColumns(columns);
        const MyString list = columns.SelectList();
        newRowsQuery = MyString("SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,"
                                "DbSyncShallDelete,%s FROM %s WHERE DbSyncID=-1",
                                list.GetCString(), Traits::TableName);
        deletedRowsQuery = MyString("SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM %s WHERE DbSyncID != -1 "
                                    "AND DbSyncShallDelete = 1 ORDER BY entry_id",
                                    Traits::TableName);
        modifiedRowsQuery = MyString("SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,"
                                     "DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,%s FROM %s WHERE "
                                     "DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER "
                                     "BY entry_id",
                                     list.GetCString(), Traits::TableName);
    }

    // The upload's three queries, as built from the columns.
    const MyString& GetNewRowsQuery() const { return newRowsQuery; }
    const MyString& GetDeletedRowsQuery() const { return deletedRowsQuery; }
    const MyString& GetModifiedRowsQuery() const { return modifiedRowsQuery; }

protected:
    // --- Upload ----------------------------------------------------------------------------

    void WriteLocalChanges(DbSync& engine, Communication& channel) override
    {
        upload = &channel;
        clientUniqueId = Identity::GetClientUniqueId().GetValue();
        // Changes still held by row objects are written first, so that the queries see them;
        // but not those of a record the windows hold (a text refused, a failed save): they stay
        // pending for the upload after their own save.
        {
            DataBase::HeldRowsSnapshot held;
            Cache::FlushAll(Cache::DefaultDbPath);
        }
        SQLiteDataBase& database = *Cache::GetTable(Cache::DefaultDbPath).database;
        uploadBytes.clear();
        uploadPending = 0;
        database.ExecuteCb(newRowsQuery, &FacadeSyncBuilder::WriteNewRow, this, true);
        database.ExecuteCb(deletedRowsQuery, &FacadeSyncBuilder::WriteDeletedRow, this, true);
        database.ExecuteCb(modifiedRowsQuery, &FacadeSyncBuilder::WriteModifiedRow, this, true);
        SendUploadBytes();
    }

    int64_t GetLastSyncTimestamp() override
    {
        return Identity::GetLastSyncModifiedTimestamp(Traits::TableNumber).GetValue();
    }

    // --- Restore ---------------------------------------------------------------------------

    bool ReadRestoreList(DbSync& engine, Communication& channel) override
    {
        MyArray<SyncRestore::LocalRow_t> local;
        const auto snapshot = Cache::SearchAllEntries(Int64(-1), Cache::DefaultDbPath);
        for (uint32_t i = 0; i < snapshot.GetSize(); ++i) {
            const auto& entry = snapshot.GetElement(i);
            SyncRestore::LocalRow_t row;
            row.localId = entry.Id.GetId();
            row.identity = RemoteId_t{entry.DbSyncID.GetValue(), entry.DbSyncInsertedBackupVersion.GetValue()};
            row.stamp = Timestamp_t{entry.DbSyncLastModifiedBackupVersion.GetValue(),
                                    entry.DbSyncLastModifiedTimeStamp.GetValue()};
            row.removedFromServer = entry.DbSyncRemovedFromServer.GetValue();
            local.AddElement(row);
        }
        MyArray<SyncRestore::ServerRow_t> server;
        if (!SyncRestore::ReadList(channel, server)) {
            engine.EndRestore(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
            return false;
        }
        MyArray<uint32_t> matchedLocal, matchedServer, localOnly, serverOnly;
        // Raises for an identity listed twice, before any message is written.
        SyncRestore::MatchRemoteIds(local, server, matchedLocal, matchedServer, localOnly, serverOnly);

        for (uint32_t i = 0; i < matchedLocal.GetSize(); ++i) {
            const SyncRestore::LocalRow_t& row = local.GetElement(matchedLocal.GetElement(i));
            const SyncRestore::ServerRow_t& entry = server.GetElement(matchedServer.GetElement(i));
            switch (SyncRestore::DecideMatched(row.stamp, entry)) {
            case SyncRestore::Action_t::PUSH_LOCAL:
                PushRow(channel, row.localId);
                break;
            case SyncRestore::Action_t::REQUEST_SERVER:
                WriteRowRequest(channel, row.localId, entry.identity.insertedBackupVersion, entry.identity.dbSyncId);
                break;
            case SyncRestore::Action_t::NOTHING:
                break;
            }
        }
        for (uint32_t i = 0; i < serverOnly.GetSize(); ++i) {
            const SyncRestore::ServerRow_t& entry = server.GetElement(serverOnly.GetElement(i));
            int32_t localId = -1;
            // A row made here whose answer never came: it still has its local row.
            if (Identity::IsLocalClient(Int64(entry.identity.insertedBackupVersion), Int64(entry.insertedClientUniqueId)) &&
                Cache::SearchByID(DbId(entry.insertedClientEntryId, 0), Cache::DefaultDbPath).GetSize() > 0)
                localId = entry.insertedClientEntryId;
            WriteRowRequest(channel, localId, entry.identity.insertedBackupVersion, entry.identity.dbSyncId);
        }
        for (uint32_t i = 0; i < localOnly.GetSize(); ++i) {
            const SyncRestore::LocalRow_t& row = local.GetElement(localOnly.GetElement(i));
            if (!row.removedFromServer)
                PushRow(channel, row.localId);
        }

        const int64_t backupVersion = Identity::GetBackupVersion().GetValue();
        const SyncRestore::Shortcut_t shortcut = SyncRestore::FindShortcut(local.GetSize() == 0, server, backupVersion);
        if (shortcut.patched) {
            Identity::Instance().UpdateLastSyncTimestamp(Traits::TableNumber, shortcut.best);
            SyncRestore::Trace::Write(MyString("%s : has patched optim with value %" PRId32 " %" PRId32 "\n",
                                               Traits::ClassName, static_cast<int32_t>(backupVersion),
                                               static_cast<int32_t>(shortcut.best)));
        } else {
            SyncRestore::Trace::Write(MyString("%s : has not patched optim\n", Traits::ClassName));
        }
        return true;
    }

    Executor_t ReadRestoreEntry(DbSync& engine, Communication& channel) override
    {
        auto executor = std::make_unique<RestoreGetFullEntryExecutor>(*this);
        channel >> executor->localId;
        ReadFields(channel, executor->identity);
        ReadFields(channel, executor->sync);
        ReadFields(channel, executor->reference);
        columns.ExtractAll(channel, executor->values);
        return executor;
    }

    // --- Answers and server changes ----------------------------------------------------------

    Executor_t ReadAddedRowAnswer(DbSync& engine, Communication& channel) override
    {
        auto executor = std::make_unique<HandleRefreshAddEntryExecutor>(*this);
        channel >> executor->entryId;
        ReadFields(channel, executor->identity);
        ReadFields(channel, executor->sync);
        columns.ExtractAll(channel, executor->values);
        return executor;
    }

    Executor_t ReadDeletedRowAnswer(DbSync& engine, Communication& channel, uint32_t status) override
    {
        auto executor = std::make_unique<HandleRefreshSuppressEntryExecutor>(*this);
        channel >> executor->entryId;
        ReadFields(channel, executor->sync);
        return executor;
    }

    Executor_t ReadModifiedRowAnswer(DbSync& engine, Communication& channel, bool overridden) override
    {
        auto executor = std::make_unique<HandleRefreshModifyEntryExecutor>(*this);
        executor->overridden = overridden;
        channel >> executor->entryId;
        ReadFields(channel, executor->sync);
        columns.ExtractAll(channel, executor->values);
        return executor;
    }

    Executor_t ReadServerChange(DbSync& engine, Communication& channel) override
    {
        auto executor = std::make_unique<RefreshRefreshEntryExecutor>(*this);
        ReadFields(channel, executor->identity);
        ReadFields(channel, executor->sync);
        ReadFields(channel, executor->reference);
        columns.ExtractAll(channel, executor->values);
        return executor;
    }

private:
    // DbSyncDeleted, DbSyncRemovedFromServer and the last modification stamp of an answer.
    struct SyncFields_t {
        bool deleted = false;
        bool removedFromServer = false;
        int64_t lastModifiedBackupVersion = -1;
        int64_t lastModifiedTimeStamp = -1;
    };

    // The row's synchronised identity as the server gives it.
    struct RowIdentity_t {
        int64_t dbSyncId = -1;
        int64_t insertedBackupVersion = -1;
        int64_t insertedClientUniqueId = -1;
        int32_t insertedClientEntryId = -1;
    };
    // The row's reference triple (DbSyncFK...).
    struct Reference_t {
        int64_t backupVersion = -1;
        int64_t clientUniqueId = -1;
        int32_t clientEntryId = -1;
    };

    static void ReadFields(Communication& channel, SyncFields_t& fields)
    {
        channel >> fields.deleted >> fields.removedFromServer >> fields.lastModifiedBackupVersion >>
            fields.lastModifiedTimeStamp;
    }
    static void ReadFields(Communication& channel, RowIdentity_t& identity)
    {
        channel >> identity.dbSyncId >> identity.insertedBackupVersion >> identity.insertedClientUniqueId >>
            identity.insertedClientEntryId;
    }
    static void ReadFields(Communication& channel, Reference_t& reference)
    {
        channel >> reference.backupVersion >> reference.clientUniqueId >> reference.clientEntryId;
    }

    static void ApplyStamps(Cache& row, const SyncFields_t& fields)
    {
        row.SetDbSyncDeleted(Bool(fields.deleted));
        row.SetDbSyncRemovedFromServer(Bool(fields.removedFromServer));
        row.SetDbSyncLastModifiedBackupVersion(Int64(fields.lastModifiedBackupVersion));
        row.SetDbSyncLastModifiedTimeStamp(Int64(fields.lastModifiedTimeStamp));
    }
    // The stamps; the shall-delete rule (a row the user deleted that the server still has is
    // deleted on the server next time); with `deletedRule`, a deletion on the server marks the
    // row locally deleted.
    static void ApplySyncFields(Cache& row, const SyncFields_t& fields, bool deletedRule)
    {
        ApplyStamps(row, fields);
        row.SetDbSyncShallDelete(Bool(row.GetDbSyncLocallyDeleted().GetValue() && !fields.deleted));
        if (deletedRule && fields.deleted)
            row.SetDbSyncLocallyDeleted(Bool(true));
    }
    static void ApplyIdentity(Cache& row, const RowIdentity_t& identity)
    {
        row.SetDbSyncID(Int64(identity.dbSyncId));
        row.SetDbSyncInsertedBackupVersion(Int64(identity.insertedBackupVersion));
        row.SetDbSyncInsertedClientUniqueId(Int64(identity.insertedClientUniqueId));
        row.SetDbSyncInsertedClientEntryId(DbId(identity.insertedClientEntryId, 0));
    }
    static void ApplyReference(Cache& row, const Reference_t& reference)
    {
        row.SetDbSyncFKBackupVersion(Int64(reference.backupVersion));
        row.SetDbSyncFKClientUniqueId(Int64(reference.clientUniqueId));
        row.SetDbSyncFKClientEntryId(DbId(reference.clientEntryId, 0));
    }

    // The local row differs from the received values; never for a locally deleted row.
    bool Differs(const Cache& row, const Values_t& values) const
    {
        return !row.GetDbSyncLocallyDeleted().GetValue() && columns.AnyDiffers(row, values);
    }

    // Takes the server's values of an overridden row and logs what changed; true when the
    // label rule kept a local label.
    bool MergeOverridden(Cache& row, const Values_t& values) const
    {
        MyString log("%s (%" PRId32 ") : <ul>", Traits::ClassName, static_cast<int32_t>(row.GetDbSyncID().GetValue()));
        bool keptLocal = false;
        for (uint32_t i = 0; i < columns.GetSize(); ++i) {
            const SyncColumnBase<Cache>& column = columns[i];
            if (column.rule == SyncMergeRule_t::LONGER_LABEL) {
                if (!column.Differs(row, values))
                    continue;
                const bool takeServer = column.LocalSize(row) <= column.ReceivedSize(values);
                log.Append("<li>%s (%s) : %s ==> %s</li>", column.name, takeServer ? "take server" : "keep local",
                           column.LocalLogText(row).GetCString(), column.ReceivedLogText(values).GetCString());
                if (takeServer)
                    column.Apply(row, values);
                else
                    keptLocal = true;
                continue;
            }
            if (column.rule != SyncMergeRule_t::SILENT && column.Differs(row, values))
                log.Append("<li>%s : %s ==> %s</li>", column.name, column.LocalLogText(row).GetCString(),
                           column.ReceivedLogText(values).GetCString());
            column.Apply(row, values);
        }
        log << "</ul>";
        DbSyncError::LogSyncError(log);
        return keptLocal;
    }

    // Message 2: the local row in full, read through a facade object.
    void PushRow(Communication& channel, int32_t localId)
    {
        std::unique_ptr<Row> row = Traits::NewRow(false);
        Traits::PointAt(*row, localId);
        const Cache& local = Traits::Local(*row);
        BeginRowPush(channel);
        channel << local.GetDbSyncID().GetValue() << local.GetDbSyncInsertedBackupVersion().GetValue()
                << local.GetDbSyncInsertedClientUniqueId().GetValue() << local.GetDbSyncInsertedClientEntryId().GetId()
                << local.GetDbSyncDeleted().GetValue() << local.GetDbSyncLastModifiedBackupVersion().GetValue()
                << local.GetDbSyncLastModifiedTimeStamp().GetValue() << local.GetDbSyncFKBackupVersion().GetValue()
                << local.GetDbSyncFKClientUniqueId().GetValue() << local.GetDbSyncFKClientEntryId().GetId();
        for (uint32_t i = 0; i < columns.GetSize(); ++i)
            channel << columns[i].EncodeValue(local);
    }

    // The number texts of the upload's rows; a NULL cell reads as `nullValue`.
    // (MyString::GetLong's reading: decimal, saturated at the 32-bit bounds.)
    static int32_t Int32Cell(const char* text, int32_t nullValue)
    {
        if (text == nullptr)
            return nullValue;
        return static_cast<int32_t>(std::clamp<long>(std::strtol(text, nullptr, 10), INT32_MIN, INT32_MAX));
    }
    static int64_t Int64Cell(const char* text, int64_t nullValue)
    {
        return text == nullptr ? nullValue : static_cast<int64_t>(std::strtoll(text, nullptr, 10));
    }

    // The upload's messages are put together here in the channel's byte forms and handed to
    // the (buffering) channel in large pieces: one channel write per value would cost a write
    // to its spool file each.
    static constexpr size_t UPLOAD_PIECE = 1u << 20;
    static_assert(std::endian::native == std::endian::little);
    template <class T>
    void Put(T value)
    {
        const char* bytes = reinterpret_cast<const char*>(&value);
        uploadBytes.append(bytes, sizeof value);
    }
    void PutText(const char* text)
    {
        const size_t length = std::strlen(text);
        Put(static_cast<uint32_t>(length));
        uploadBytes.append(text, length + 1);
    }
    // A message that expects an answer: counted before it can leave (with the other messages
    // of its piece, just before the piece is handed to the channel).
    void BeginMessage(uint32_t code)
    {
        ++uploadPending;
        Put(code);
        Put(static_cast<int32_t>(Traits::TableNumber));
    }
    void EndMessage()
    {
        if (uploadBytes.size() >= UPLOAD_PIECE)
            SendUploadBytes();
    }
    void SendUploadBytes()
    {
        if (uploadPending > 0)
            GetProgress().AddPending(uploadPending);
        uploadPending = 0;
        if (!uploadBytes.empty())
            upload->Write(static_cast<uint32_t>(uploadBytes.size()), uploadBytes.data());
        uploadBytes.clear();
    }

    void PutColumnTexts(char** values, int first)
    {
        for (uint32_t i = 0; i < columns.GetSize(); ++i)
            PutText(columns[i].EncodeRowText(values[first + static_cast<int>(i)]));
    }

    // Row callbacks of the upload's queries (under the database's lock).
    static int WriteNewRow(void* data, int, char** values, char**)
    {
        auto& self = *static_cast<FacadeSyncBuilder*>(data);
        self.BeginMessage(8);
        self.Put(self.clientUniqueId);
        self.Put(Int32Cell(values[0], -1));
        self.Put(Int32Cell(values[4], 0) != 0 ? int32_t{1} : int32_t{0});
        self.Put(Int64Cell(values[1], -1));
        self.Put(Int64Cell(values[2], -1));
        self.Put(Int32Cell(values[3], -1));
        self.PutColumnTexts(values, 5);
        self.EndMessage();
        return 0;
    }
    static int WriteDeletedRow(void* data, int, char** values, char**)
    {
        auto& self = *static_cast<FacadeSyncBuilder*>(data);
        self.BeginMessage(9);
        self.Put(Int32Cell(values[0], -1));
        self.Put(Int64Cell(values[1], -1));
        self.Put(Int64Cell(values[2], -1));
        self.EndMessage();
        return 0;
    }
    static int WriteModifiedRow(void* data, int, char** values, char**)
    {
        auto& self = *static_cast<FacadeSyncBuilder*>(data);
        self.BeginMessage(10);
        self.Put(Int32Cell(values[0], -1));
        for (int i = 1; i <= 4; ++i)
            self.Put(Int64Cell(values[i], -1));
        self.PutColumnTexts(values, 5);
        self.EndMessage();
        return 0;
    }

    // --- Work items (GUI thread) -----------------------------------------------------------

    class WorkItem : public EntryExecutor {
    protected:
        explicit WorkItem(FacadeSyncBuilder& owner) : EntryExecutor(owner), owner(owner) {}
        FacadeSyncBuilder& owner;
    };

    // Message 5: the server's full row, written over the local row named in message 1 (or
    // as a new row).
    class RestoreGetFullEntryExecutor final : public WorkItem {
    public:
        explicit RestoreGetFullEntryExecutor(FacadeSyncBuilder& owner) : WorkItem(owner) {}

        int32_t localId = -1;
        RowIdentity_t identity;
        SyncFields_t sync;
        Reference_t reference;
        Values_t values;

    private:
        int64_t Apply(bool notify) override
        {
            std::unique_ptr<Row> row = Traits::NewRow(!notify);
            if (localId != -1)
                Traits::PointAt(*row, localId);
            Cache& local = Traits::Local(*row);
            ApplyIdentity(local, identity);
            ApplyStamps(local, sync);
            local.SetDbSyncShallDelete(Bool(local.GetDbSyncLocallyDeleted().GetValue() && !sync.deleted));
            local.SetDbSyncLocallyDeleted(Bool(sync.deleted || local.GetDbSyncLocallyDeleted().GetValue()));
            local.SetDbSyncLocallyModified(Bool(false));
            ApplyReference(local, reference);
            this->owner.columns.ApplyAll(local, values);
            Traits::Save(*row);
            return -1;
        }
    };

    // Message 13 with status 0: the server's copy of a row this client added.
    class HandleRefreshAddEntryExecutor final : public WorkItem {
    public:
        explicit HandleRefreshAddEntryExecutor(FacadeSyncBuilder& owner) : WorkItem(owner) {}

        int32_t entryId = -1;
        RowIdentity_t identity;
        SyncFields_t sync;
        Values_t values;

    private:
        int64_t Apply(bool notify) override
        {
            std::unique_ptr<Row> row = Traits::NewRow(!notify);
            Traits::PointAt(*row, entryId);
            Cache& local = Traits::Local(*row);
            ApplyIdentity(local, identity);
            ApplySyncFields(local, sync, false);
            // Changed by the user while it travelled: it goes up again as an update.
            local.SetDbSyncLocallyModified(Bool(this->owner.Differs(local, values)));
            Traits::Save(*row);
            return -1;
        }
    };

    // Message 14: the server's answer to a row this client deleted.
    class HandleRefreshSuppressEntryExecutor final : public WorkItem {
    public:
        explicit HandleRefreshSuppressEntryExecutor(FacadeSyncBuilder& owner) : WorkItem(owner) {}

        int32_t entryId = -1;
        SyncFields_t sync;

    private:
        int64_t Apply(bool notify) override
        {
            Cache local(DbId(entryId, 0), Cache::DefaultDbPath, !notify);
            ApplyStamps(local, sync);
            local.SetDbSyncShallDelete(Bool(false));
            local.SetDbSyncLocallyModified(Bool(false));
            local.Save(true);
            return -1;
        }
    };

    // Message 15: the server's answer to a row this client updated; `overridden` when the
    // server's values replace the client's.
    class HandleRefreshModifyEntryExecutor final : public WorkItem {
    public:
        explicit HandleRefreshModifyEntryExecutor(FacadeSyncBuilder& owner) : WorkItem(owner) {}

        bool overridden = false;
        int32_t entryId = -1;
        SyncFields_t sync;
        Values_t values;

    private:
        int64_t Apply(bool notify) override
        {
            std::unique_ptr<Row> row = Traits::NewRow(!notify);
            Traits::PointAt(*row, entryId);
            Cache& local = Traits::Local(*row);
            ApplySyncFields(local, sync, true);
            if (!overridden) {
                local.SetDbSyncLocallyModified(Bool(this->owner.Differs(local, values)));
            } else {
                local.SetDbSyncLocallyModified(Bool(false));
                if (!local.GetDbSyncLocallyDeleted().GetValue() && this->owner.MergeOverridden(local, values))
                    local.SetDbSyncLocallyModified(Bool(true));
            }
            Traits::Save(*row);
            return -1;
        }
    };

    // Message 16: a row changed on the server. Completes with the row's modification
    // timestamp, so that the table's last timestamp advances to the newest change seen.
    class RefreshRefreshEntryExecutor final : public WorkItem {
    public:
        explicit RefreshRefreshEntryExecutor(FacadeSyncBuilder& owner) : WorkItem(owner) {}

        RowIdentity_t identity;
        SyncFields_t sync;
        Reference_t reference;
        Values_t values;

    private:
        int64_t Apply(bool notify) override
        {
            const auto found = Cache::SearchByRemoteId(Int64(identity.dbSyncId), Int64(identity.insertedBackupVersion),
                                                       Cache::DefaultDbPath);
            std::unique_ptr<Row> row;
            if (found.GetSize() > 0) {
                const auto& first = found.GetElement(0);
                const int64_t localVersion = first.DbSyncLastModifiedBackupVersion.GetValue();
                const int64_t localTime = first.DbSyncLastModifiedTimeStamp.GetValue();
                if (localVersion > sync.lastModifiedBackupVersion ||
                    (localVersion == sync.lastModifiedBackupVersion && localTime >= sync.lastModifiedTimeStamp))
                    return sync.lastModifiedTimeStamp;
                row = Traits::NewRow(!notify);
                Traits::PointAt(*row, first.Id.GetId());
            } else if (Identity::IsLocalClient(Int64(identity.insertedBackupVersion),
                                               Int64(identity.insertedClientUniqueId))) {
                // Made here, and its answer never came.
                row = Traits::NewRow(!notify);
                Traits::PointAt(*row, identity.insertedClientEntryId);
                ApplyIdentity(Traits::Local(*row), identity);
            } else {
                row = Traits::NewRow(!notify);
                Cache& local = Traits::Local(*row);
                ApplyIdentity(local, identity);
                ApplyStamps(local, sync);
                local.SetDbSyncShallDelete(Bool(false));
                local.SetDbSyncLocallyDeleted(Bool(sync.deleted));
                local.SetDbSyncLocallyModified(Bool(false));
                ApplyReference(local, reference);
                this->owner.columns.ApplyAll(local, values);
                Traits::Save(*row);
                return sync.lastModifiedTimeStamp;
            }
            Cache& local = Traits::Local(*row);
            ApplySyncFields(local, sync, true);
            local.SetDbSyncLocallyModified(Bool(false));
            if (!local.GetDbSyncLocallyDeleted().GetValue())
                this->owner.columns.ApplyAll(local, values);
            Traits::Save(*row);
            return sync.lastModifiedTimeStamp;
        }
    };

    SyncColumns<Cache> columns;
    MyString newRowsQuery;
    MyString deletedRowsQuery;
    MyString modifiedRowsQuery;
    // The channel, the bytes not yet handed to it and this client's unique id of the upload
    // under way (engine's thread).
    Communication* upload = nullptr;
    std::string uploadBytes;
    // The messages in uploadBytes, not yet counted as pending.
    uint32_t uploadPending = 0;
    int64_t clientUniqueId = -1;
};
