#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

// A small synchronisation server for the facades' builders, on the test server's channel
// layer: it keeps rows per table and speaks the builders' real messages (the restore list and
// its answers 4 and 5; the answers 13, 14 and 15 to the client's rows; the server's changes
// 16; the ends 17 and 18). Rows it holds are sent to the clients that sync after them, so a
// row made by one client comes back into another client's empty cache. The column texts
// travel as they came (the server never looks into them), each table with its number of texts.
namespace SyncTest {

struct ModelRow {
    int64_t dbSyncId = -1;
    int64_t insertedBackupVersion = -1;
    int64_t insertedClientUniqueId = -1;
    int32_t insertedClientEntryId = -1;
    bool deleted = false;
    bool removedFromServer = false;
    int64_t lastModifiedBackupVersion = -1;
    int64_t lastModifiedTimeStamp = -1;
    int64_t fkBackupVersion = -1;
    int64_t fkClientUniqueId = -1;
    int32_t fkClientEntryId = -1;
    std::vector<std::string> texts;
};

// One client message as the server read it.
struct ModelMessage {
    uint32_t type = 0;
    int32_t table = -1;
    std::string bytes;  // the whole message after its type and table number
};

// The server's rows; shared by the sessions of several runs (and clients). Thread-safe.
class ModelStore {
public:
    // The identity the server hands to a restoring client.
    int64_t backupVersion = 5;
    int64_t nextClientUniqueId = 100;

    std::vector<ModelRow> Rows(int32_t table) const;
    void Put(int32_t table, const ModelRow& row);
    // A new row of `table` with the next DbSyncID and the next timestamp.
    ModelRow& Add(int32_t table, ModelRow row);
    ModelRow* Find(int32_t table, int64_t dbSyncId, int64_t insertedBackupVersion);
    int64_t NextTimestamp() { return ++clock; }

    mutable std::mutex lock;

private:
    std::map<int32_t, std::vector<ModelRow>> rows;
    int64_t nextId = 1000;
    int64_t clock = 5000;
};

struct ModelScript {
    enum class Fault {
        kNone,
        kBadMarker,          // the fault table's list starts with 7
        kDuplicateIdentity,  // the fault table's list names its first row twice
        kAddStatus2,         // message 13 with status 2
        kOversizedText,      // the first text of the first message 5 announces 4 GiB
        kInvalidUtf8,        // the first text of the first message 16 is not UTF-8
        kUnknownEntry,       // message 13 names an entry id the client does not have
        kUnknownLocalId,     // every message 5 after the first names a local id the client does not have
    };

    // 1: restore, then refresh; 0: refresh only.
    uint32_t answer = 1;
    ssl_ctx_st* tlsContext = nullptr;
    // The client's tables in its order, with their number of column texts.
    std::vector<std::pair<int32_t, uint32_t>> tables;
    // During the refresh, the server's own changes sent to every client (message 16), per
    // table, whatever the client's last timestamp.
    std::map<int32_t, std::vector<ModelRow>> serverChanges;
    // Restore list entries sent besides the store's rows (their second and third stamps
    // equal the last one unless set here), per table.
    struct ListEntry {
        ModelRow row;
        int64_t secondBackupVersion, secondTimeStamp, thirdBackupVersion, thirdTimeStamp;
    };
    std::map<int32_t, std::vector<ListEntry>> extraListEntries;
    // How the server answers message 15 (1: its values win and it sends them).
    uint32_t modifyStatus = 0;
    // Answers 13 carry a second text other than the one the client sent (as when the user
    // changed the row while it travelled).
    bool answerOtherSecondText = false;
    Fault fault = Fault::kNone;
    // The table whose restore list carries kBadMarker or kDuplicateIdentity; -1: the first.
    int32_t faultTable = -1;
};

// What the server saw.
struct ModelObserved {
    std::vector<ModelMessage> restoreMessages;
    std::vector<ModelMessage> refreshMessages;
    bool clientClosed = false;
};

// The server side of one run; `store` and `observed` must outlive the server.
SyncTestServer::Script MakeModelScript(ModelScript script, ModelStore& store, ModelObserved& observed);

// The channel's byte forms, for expected messages: `value` in `size` little-endian bytes; a
// text as its length, its bytes and a zero byte.
std::string LE(uint64_t value, size_t size);
std::string EncodedText(const std::string& text);

// Little-endian readers over a message's bytes.
class ByteReader {
public:
    explicit ByteReader(const std::string& bytes) : bytes(bytes) {}
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64();
    bool Flag();
    std::string Text();
    bool AtEnd() const { return position == bytes.size(); }

private:
    const std::string& bytes;
    size_t position = 0;
};

}  // namespace SyncTest
