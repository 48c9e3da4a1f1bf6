#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

// The synchronisation protocol on the test server's side, over the channel layer of
// SyncTestServer: the request (with the TLS switch), the answer, a restore and a refresh with
// the stub tables' message bodies (StubSyncTables.h), and the misbehaviours a run must end
// with a clean status for.
namespace SyncTest {

// The request as the client sent it.
struct SyncRequest {
    // The bytes of the request's first part, from the kind up to the client unique id.
    std::string firstPart;
    std::string applicationId, userName, computerName, fingerprint, applicationIdAgain;
    int64_t backupVersion = 0;
    int64_t clientUniqueId = 0;
    // Where the user name and the access token travelled.
    bool credentialsOverTls = false;
    std::string serverName;
    std::string userNameAgain, accessToken;
};

// One message of the client, in the stub tables' forms.
struct ClientMessage {
    uint32_t type = 0;
    int32_t table = -1;
    int64_t timestamp = 0;  // message 11
    std::string value;      // messages 2, 8, 9, 10
    int32_t localId = 0;    // message 1
    int64_t id = 0;         // message 1 (the DbSyncID)
};

struct SyncScript {
    // What goes wrong, and where.
    enum class Fault {
        kNone,
        kSilentBeforeAnswer,      // reads the request, then says nothing
        kRestoreDrop,             // drops both connections once the restore requests are read
        kRestoreDropMidTable,     // drops them in the middle of the first table's data
        kRestoreTableFails,       // message 4 with result 1 for the last table's push
        kRestoreBadMarker,        // the first table's list starts with 0, not 0xFFFFFFFF
        kRestoreAnswerBeforeList, // message 4 for the first table before its list
        kRestoreListTwice,        // the first table's list sent twice
        kRestoreEndsEarly,        // message 7 before any table has answered
        kRestoreSendsRefreshEnd,  // message 18 during the restore
        kRestoreSendsClientType,  // message 6 (a client's type) during the restore
        kRestoreUnknownTable,     // message 4 for a table number the client does not have
        kRestoreEntryFails,       // the first table's entry cannot be applied (stub side)
        kRefreshEntryFails,       // the first table's server change cannot be applied (stub side)
        kRefreshAnswerKind2,      // message 13 with kind 2
        kRefreshAddFlag2,         // message 14 with leading value 2
        kRefreshModifyFlag2,      // message 15 with leading value 2
        kRefreshUnknownType,      // message type 99
        kRefreshUnknownTable,     // message 17 for a table number the client does not have
        kRefreshDrop,             // drops both connections after the first refresh request
        kRefreshSilent,           // reads every request, then says nothing
        kLeaveAfterRestore,       // no refresh: after the restore (or answer 0) waits for the
                                  // client to leave
    };

    uint32_t answer = 0;
    // With a context the server switches both connections to TLS after the first part.
    ssl_ctx_st* tlsContext = nullptr;
    // The client's tables, in its order.
    std::vector<int32_t> tables;
    // The identity the restore assigns.
    int64_t backupVersion = 7;
    int64_t clientUniqueId = 4242;
    // Restore content per table: the rows of message 3; the entries the list makes the client
    // request (message 1, answered by message 5 with the entry); the texts it makes the
    // client push (message 2, answered by message 4).
    std::map<int32_t, std::vector<std::string>> restoreRows;
    std::map<int32_t, std::vector<std::string>> restoreEntries;
    std::map<int32_t, std::vector<std::string>> restorePushes;
    // Refresh: per table, the server's changes (message 16) sent after its refresh request,
    // with the timestamps 1000 + 10 x table + index, then message 17. The client's 8 is
    // answered by 13 (status 1 for a text starting "ack", else 0 with the text), 9 by 14 and
    // 10 by 15 with status 1, both with the text.
    std::map<int32_t, std::vector<std::string>> serverChanges;
    // After each table's restore answer but the last, check that the client's message 6 has
    // not left yet (waits this long each time; 0 skips the check).
    int earlyCompleteCheckMilliseconds = 0;
    Fault fault = Fault::kNone;
};

// What the server saw, filled while the script runs (read it after SyncTestServer::Finish).
struct SyncObserved {
    SyncRequest request;
    // Set once the whole request is read: the one member a test may read while the server runs
    // (the client then waits for the answer).
    std::atomic<bool> requestRead{false};
    std::vector<ClientMessage> restoreMessages;
    std::vector<ClientMessage> refreshMessages;
    // The client's message 6 came before the last table had answered.
    bool completeTooEarly = false;
    // The client closed its connections at the end.
    bool clientClosed = false;
};

// The timestamp of the server's `index`th change to `table`.
int64_t ChangeTimestamp(int32_t table, size_t index);

// Reads a little-endian value of `size` bytes (at most 8) from the client and appends its bytes
// to `raw`.
uint64_t ReadRawValue(Session& session, size_t size, std::string& raw);
// Reads the request; with `tlsContext` switches both connections to TLS in between.
SyncRequest ReadSyncRequest(Session& session, ssl_ctx_st* tlsContext);
// Reads one client message (types 0, 1, 2, 6, 8, 9, 10, 11, 12).
ClientMessage ReadClientMessage(Session& session);

// The whole server side of one run as `script` says; `observed` must outlive the server.
SyncTestServer::Script MakeSyncScript(SyncScript script, SyncObserved& observed);

}  // namespace SyncTest
