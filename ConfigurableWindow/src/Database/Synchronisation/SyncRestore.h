#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

// The table-independent half of a table's restore: the server's restore list, the match of
// its identities with the local snapshot, the stamp rules that decide per row whether the
// local copy is pushed, the server's requested, or nothing sent, and the shortcut that can
// raise a never-synchronised table's last timestamp. The builders (one per table) supply the
// snapshot and write the messages.
namespace SyncRestore {

// A row's synchronised identity (DbSyncID, DbSyncInsertedBackupVersion).
struct RemoteId_t {
    int64_t dbSyncId = -1;
    int64_t insertedBackupVersion = -1;

    bool operator==(const RemoteId_t& other) const
    {
        return dbSyncId == other.dbSyncId && insertedBackupVersion == other.insertedBackupVersion;
    }
    // The sum, modulo 2^32, of the four 32-bit halves.
    static uint32_t Hash(const RemoteId_t& id);
};

// A (backup version, timestamp) stamp, ordered by backup version, then timestamp, both signed.
struct Timestamp_t {
    int64_t backupVersion = -1;
    int64_t timestamp = -1;

    bool operator==(const Timestamp_t& other) const
    {
        return backupVersion == other.backupVersion && timestamp == other.timestamp;
    }
    bool operator>(const Timestamp_t& other) const
    {
        return backupVersion != other.backupVersion ? backupVersion > other.backupVersion
                                                    : timestamp > other.timestamp;
    }
};

// One row of the local snapshot (every row ever synchronised, in ascending entry_id).
struct LocalRow_t {
    int32_t localId = -1;
    RemoteId_t identity;
    Timestamp_t stamp;
    bool removedFromServer = false;
};

// One entry of the server's restore list.
struct ServerRow_t {
    RemoteId_t identity;
    int64_t insertedClientUniqueId = -1;
    int32_t insertedClientEntryId = -1;
    Timestamp_t lastModified;
    Timestamp_t secondStamp;
    Timestamp_t thirdStamp;
};

// Reads the rest of message 3 after the table number: the start marker 0xFFFFFFFF, then
// entries each introduced by the word 1, up to the word 0. False (the entries read so far
// dropped) for another marker or word: the caller ends the phase.
bool ReadList(Communication& channel, MyArray<ServerRow_t>& list);

// Matches the local identities with the server's through a MyHashTable (79 buckets at first,
// load factor 1.0). Fills the matched pairs (local and server indexes, in snapshot order), the
// local-only indexes (snapshot order) and the server-only ones (the table's iteration order).
// An identity the server lists twice raises MyHashTable's InvalidParameter ("Insert", "Element
// already exists") before anything is filled.
void MatchRemoteIds(const MyArray<LocalRow_t>& local, const MyArray<ServerRow_t>& server,
                    MyArray<uint32_t>& matchedLocal, MyArray<uint32_t>& matchedServer,
                    MyArray<uint32_t>& localOnly, MyArray<uint32_t>& serverOnly);

enum class Action_t { NOTHING, PUSH_LOCAL, REQUEST_SERVER };

// A row on both sides: with L the local stamp, S the server's lastModified, P and Q its second
// and third stamps: L > S pushes when P == Q, else requests; otherwise nothing when Q == S and
// P == Q, else requests.
Action_t DecideMatched(const Timestamp_t& local, const ServerRow_t& server);

// The shortcut for a table that had no synchronised row: when the list is not empty, no third
// stamp has a backup version above `backupVersion` and one of them has that version, the
// greatest such timestamp (else -1; `patched` false).
struct Shortcut_t {
    bool patched = false;
    int64_t best = -1;
};
Shortcut_t FindShortcut(bool localSnapshotEmpty, const MyArray<ServerRow_t>& list, int64_t backupVersion);

// The restore's trace lines. They go to the file that the setting "RestoreTraceFile" of
// section "Synchronisation" names, appended to, and nowhere when it names none (the default).
// The file is opened for each line without following a symbolic link (a link, or a file that
// cannot be opened, drops the line) and created with mode 0600.
namespace Trace {
// Reads the setting; GUI thread (the configuration is the GUI thread's). Until called, no
// trace is written.
void Configure();
// Sets the file directly ("" for none); any thread.
void SetFile(const MyString& path);
MyString GetFile();
// Appends `line` as it is; any thread.
void Write(const MyString& line);
}  // namespace Trace

}  // namespace SyncRestore
