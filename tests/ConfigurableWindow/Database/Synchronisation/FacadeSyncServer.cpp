#include "tests/ConfigurableWindow/Database/Synchronisation/FacadeSyncServer.h"

#include <chrono>
#include <cstring>

#include "tests/ConfigurableWindow/Database/Synchronisation/SyncProtocolScript.h"

namespace SyncTest {

std::string LE(uint64_t value, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string EncodedText(const std::string& text) { return LE(text.size(), 4) + text + '\0'; }

// --- ByteReader -----------------------------------------------------------------------------

uint32_t ByteReader::U32()
{
    if (position + 4 > bytes.size())
        throw ServerError("message too short");
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + position, 4);
    position += 4;
    return value;
}

int64_t ByteReader::I64()
{
    if (position + 8 > bytes.size())
        throw ServerError("message too short");
    int64_t value = 0;
    std::memcpy(&value, bytes.data() + position, 8);
    position += 8;
    return value;
}

bool ByteReader::Flag()
{
    if (position + 1 > bytes.size())
        throw ServerError("message too short");
    return bytes[position++] != 0;
}

std::string ByteReader::Text()
{
    const uint32_t length = U32();
    if (position + length + 1 > bytes.size())
        throw ServerError("text too short");
    std::string text = bytes.substr(position, length);
    position += length + 1;
    return text;
}

// --- ModelStore -----------------------------------------------------------------------------

std::vector<ModelRow> ModelStore::Rows(int32_t table) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = rows.find(table);
    return found != rows.end() ? found->second : std::vector<ModelRow>();
}

void ModelStore::Put(int32_t table, const ModelRow& row)
{
    std::lock_guard<std::mutex> guard(lock);
    for (ModelRow& held : rows[table]) {
        if (held.dbSyncId == row.dbSyncId && held.insertedBackupVersion == row.insertedBackupVersion) {
            held = row;
            return;
        }
    }
    rows[table].push_back(row);
}

ModelRow& ModelStore::Add(int32_t table, ModelRow row)
{
    std::lock_guard<std::mutex> guard(lock);
    row.dbSyncId = nextId++;
    row.insertedBackupVersion = backupVersion;
    row.lastModifiedBackupVersion = backupVersion;
    row.lastModifiedTimeStamp = ++clock;
    rows[table].push_back(row);
    return rows[table].back();
}

ModelRow* ModelStore::Find(int32_t table, int64_t dbSyncId, int64_t insertedBackupVersion)
{
    std::lock_guard<std::mutex> guard(lock);
    for (ModelRow& held : rows[table])
        if (held.dbSyncId == dbSyncId && held.insertedBackupVersion == insertedBackupVersion)
            return &held;
    return nullptr;
}

// --- The script -----------------------------------------------------------------------------

namespace {

using Fault = ModelScript::Fault;

constexpr int kFacadeClientCloseWait = 15000;

class Reader {
public:
    explicit Reader(Session& session) : session(session) {}
    std::string raw;
    uint64_t Value(size_t size) { return ReadRawValue(session, size, raw); }
    void Skip(size_t size) { raw += session.FromClient().ReadBytes(size); }
    void Texts(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t length = static_cast<uint32_t>(Value(4));
            if (length > (1u << 26))
                throw ServerError("unreasonable text length");
            raw += session.FromClient().ReadBytes(length + 1);
        }
    }

private:
    Session& session;
};

struct Run {
    ModelScript script;
    ModelStore& store;
    ModelObserved& observed;
    Session& session;

    uint32_t TextCount(int32_t table) const
    {
        for (const auto& entry : script.tables)
            if (entry.first == table)
                return entry.second;
        throw ServerError("message for an unknown table " + std::to_string(table));
    }

    // One message of the client: its type, table number and the rest of its bytes.
    ModelMessage Read()
    {
        Reader reader(session);
        ModelMessage message;
        message.type = static_cast<uint32_t>(reader.Value(4));
        if (message.type == 6 || message.type == 12)
            return message;
        message.table = static_cast<int32_t>(reader.Value(4));
        reader.raw.clear();
        switch (message.type) {
        case 0:
            break;
        case 1:
            reader.Skip(4 + 8 + 8);
            break;
        case 2:
            reader.Skip(8 + 8 + 8 + 4 + 1 + 8 + 8 + 8 + 8 + 4);
            reader.Texts(TextCount(message.table));
            break;
        case 8:
            reader.Skip(8 + 4 + 4 + 8 + 8 + 4);
            reader.Texts(TextCount(message.table));
            break;
        case 9:
            reader.Skip(4 + 8 + 8);
            break;
        case 10:
            reader.Skip(4 + 8 + 8 + 8 + 8);
            reader.Texts(TextCount(message.table));
            break;
        case 11:
            reader.Skip(8);
            break;
        default:
            throw ServerError("unexpected client message " + std::to_string(message.type));
        }
        message.bytes = reader.raw;
        return message;
    }

    static std::vector<std::string> ReadTexts(ByteReader& in, uint32_t count)
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < count; ++i)
            texts.push_back(in.Text());
        return texts;
    }

    std::string Texts(const ModelRow& row) const
    {
        std::string bytes;
        for (const std::string& text : row.texts)
            bytes += EncodedText(text);
        return bytes;
    }

    std::string ListEntry(const ModelRow& row, int64_t secondBv, int64_t secondTs, int64_t thirdBv, int64_t thirdTs)
    {
        return LE(1, 4) + LE(row.dbSyncId, 8) + LE(row.insertedBackupVersion, 8) + LE(row.insertedClientUniqueId, 8) +
               LE(static_cast<uint32_t>(row.insertedClientEntryId), 4) + LE(row.lastModifiedBackupVersion, 8) +
               LE(row.lastModifiedTimeStamp, 8) + LE(secondBv, 8) + LE(secondTs, 8) + LE(thirdBv, 8) + LE(thirdTs, 8);
    }

    // A client that has an identity keeps it; a new one gets the next.
    bool Restore(const SyncRequest& request)
    {
        int64_t clientUniqueId = request.clientUniqueId;
        if (clientUniqueId <= 0) {
            std::lock_guard<std::mutex> guard(store.lock);
            clientUniqueId = store.nextClientUniqueId++;
        }
        session.WriteI64(store.backupVersion);
        session.WriteI64(clientUniqueId);
        for (size_t i = 0; i < script.tables.size(); ++i) {
            ModelMessage header = Read();
            observed.restoreMessages.push_back(header);
            if (header.type != 0)
                throw ServerError("expected a restore request");
        }
        // Every list first (small test data: the client's requests wait in the socket).
        bool firstTable = true;
        for (const auto& [table, count] : script.tables) {
            const bool faultTable = script.faultTable == -1 ? firstTable : table == script.faultTable;
            std::string list = LE(3, 4) + LE(static_cast<uint32_t>(table), 4);
            list += LE(faultTable && script.fault == Fault::kBadMarker ? 7 : 0xFFFFFFFFu, 4);
            const std::vector<ModelRow> rows = store.Rows(table);
            for (size_t r = 0; r < rows.size(); ++r) {
                const ModelRow& row = rows[r];
                const std::string entry = ListEntry(row, row.lastModifiedBackupVersion, row.lastModifiedTimeStamp,
                                                    row.lastModifiedBackupVersion, row.lastModifiedTimeStamp);
                list += entry;
                if (r == 0 && faultTable && script.fault == Fault::kDuplicateIdentity)
                    list += entry;
            }
            const auto extra = script.extraListEntries.find(table);
            if (extra != script.extraListEntries.end())
                for (const auto& e : extra->second)
                    list += ListEntry(e.row, e.secondBackupVersion, e.secondTimeStamp, e.thirdBackupVersion,
                                      e.thirdTimeStamp);
            list += LE(0, 4);
            session.ToClient().WriteBytes(list);
            if (faultTable && (script.fault == Fault::kBadMarker || script.fault == Fault::kDuplicateIdentity)) {
                observed.clientClosed = session.WaitForClientClose(kFacadeClientCloseWait);
                return false;
            }
            firstTable = false;
        }
        bool firstEntry = true;
        for (;;) {
            ModelMessage message = Read();
            observed.restoreMessages.push_back(message);
            if (message.type == 6)
                break;
            ByteReader in(message.bytes);
            if (message.type == 1) {
                const int32_t localId = in.I32();
                const int64_t insertedBackupVersion = in.I64();
                const int64_t dbSyncId = in.I64();
                ModelRow row;
                bool found = false;
                for (const ModelRow& held : store.Rows(message.table))
                    if (held.dbSyncId == dbSyncId && held.insertedBackupVersion == insertedBackupVersion) {
                        row = held;
                        found = true;
                    }
                const auto extra = script.extraListEntries.find(message.table);
                if (!found && extra != script.extraListEntries.end())
                    for (const auto& e : extra->second)
                        if (e.row.dbSyncId == dbSyncId && e.row.insertedBackupVersion == insertedBackupVersion) {
                            row = e.row;
                            found = true;
                        }
                if (!found)
                    throw ServerError("request for a row the server does not have");
                const int32_t named = !firstEntry && script.fault == Fault::kUnknownLocalId ? 999999 : localId;
                std::string answer = LE(5, 4) + LE(static_cast<uint32_t>(message.table), 4) +
                                     LE(static_cast<uint32_t>(named), 4) + LE(row.dbSyncId, 8) +
                                     LE(row.insertedBackupVersion, 8) + LE(row.insertedClientUniqueId, 8) +
                                     LE(static_cast<uint32_t>(row.insertedClientEntryId), 4) + LE(row.deleted, 1) +
                                     LE(row.removedFromServer, 1) + LE(row.lastModifiedBackupVersion, 8) +
                                     LE(row.lastModifiedTimeStamp, 8) + LE(row.fkBackupVersion, 8) +
                                     LE(row.fkClientUniqueId, 8) + LE(static_cast<uint32_t>(row.fkClientEntryId), 4);
                if (firstEntry && script.fault == Fault::kOversizedText) {
                    session.ToClient().WriteBytes(answer + LE(0xFFFFFFFFu, 4));
                    observed.clientClosed = session.WaitForClientClose(kFacadeClientCloseWait);
                    return false;
                }
                firstEntry = false;
                session.ToClient().WriteBytes(answer + Texts(row));
            } else if (message.type == 2) {
                ModelRow row;
                row.dbSyncId = in.I64();
                row.insertedBackupVersion = in.I64();
                row.insertedClientUniqueId = in.I64();
                row.insertedClientEntryId = in.I32();
                row.deleted = in.Flag();
                row.lastModifiedBackupVersion = in.I64();
                row.lastModifiedTimeStamp = in.I64();
                row.fkBackupVersion = in.I64();
                row.fkClientUniqueId = in.I64();
                row.fkClientEntryId = in.I32();
                row.texts = ReadTexts(in, TextCount(message.table));
                store.Put(message.table, row);
                session.ToClient().WriteBytes(LE(4, 4) + LE(static_cast<uint32_t>(message.table), 4) + LE(0, 4));
            } else {
                throw ServerError("unexpected restore message " + std::to_string(message.type));
            }
        }
        session.WriteU32(7);
        return true;
    }

    std::string ServerChange(int32_t table, const ModelRow& row) const
    {
        return LE(16, 4) + LE(static_cast<uint32_t>(table), 4) + LE(row.dbSyncId, 8) + LE(row.insertedBackupVersion, 8) +
               LE(row.insertedClientUniqueId, 8) + LE(static_cast<uint32_t>(row.insertedClientEntryId), 4) +
               LE(row.deleted, 1) + LE(row.removedFromServer, 1) + LE(row.lastModifiedBackupVersion, 8) +
               LE(row.lastModifiedTimeStamp, 8) + LE(row.fkBackupVersion, 8) + LE(row.fkClientUniqueId, 8) +
               LE(static_cast<uint32_t>(row.fkClientEntryId), 4);
    }

    void Refresh()
    {
        size_t ends = 0;
        bool firstAdd = true;
        bool firstChange = true;
        while (ends < script.tables.size()) {
            ModelMessage message = Read();
            observed.refreshMessages.push_back(message);
            ByteReader in(message.bytes);
            const std::string table = LE(static_cast<uint32_t>(message.table), 4);
            const uint32_t count = message.type == 11 ? 0 : TextCount(message.table);
            if (message.type == 8) {
                ModelRow row;
                row.insertedClientUniqueId = in.I64();
                row.insertedClientEntryId = in.I32();
                row.deleted = in.I32() != 0;
                row.fkBackupVersion = in.I64();
                row.fkClientUniqueId = in.I64();
                row.fkClientEntryId = in.I32();
                row.texts = ReadTexts(in, count);
                if (firstAdd && script.fault == Fault::kAddStatus2) {
                    session.ToClient().WriteBytes(LE(13, 4) + table + LE(2, 4));
                    observed.clientClosed = session.WaitForClientClose(kFacadeClientCloseWait);
                    return;
                }
                ModelRow stored = store.Add(message.table, row);
                if (script.answerOtherSecondText && stored.texts.size() > 1)
                    stored.texts[1] += " (before the user's change)";
                const int32_t entryId =
                    firstAdd && script.fault == Fault::kUnknownEntry ? 999999 : stored.insertedClientEntryId;
                firstAdd = false;
                session.ToClient().WriteBytes(
                    LE(13, 4) + table + LE(0, 4) + LE(static_cast<uint32_t>(entryId), 4) + LE(stored.dbSyncId, 8) +
                    LE(stored.insertedBackupVersion, 8) + LE(stored.insertedClientUniqueId, 8) +
                    LE(static_cast<uint32_t>(stored.insertedClientEntryId), 4) + LE(stored.deleted, 1) +
                    LE(stored.removedFromServer, 1) + LE(stored.lastModifiedBackupVersion, 8) +
                    LE(stored.lastModifiedTimeStamp, 8) + Texts(stored));
            } else if (message.type == 9) {
                const int32_t entryId = in.I32();
                const int64_t dbSyncId = in.I64();
                const int64_t insertedBackupVersion = in.I64();
                ModelRow* held = store.Find(message.table, dbSyncId, insertedBackupVersion);
                int64_t timestamp = store.NextTimestamp();
                if (held != nullptr) {
                    held->deleted = true;
                    held->lastModifiedTimeStamp = timestamp;
                }
                session.ToClient().WriteBytes(LE(14, 4) + table + LE(0, 4) + LE(static_cast<uint32_t>(entryId), 4) +
                                              LE(1, 1) + LE(0, 1) + LE(store.backupVersion, 8) + LE(timestamp, 8));
            } else if (message.type == 10) {
                const int32_t entryId = in.I32();
                const int64_t dbSyncId = in.I64();
                const int64_t insertedBackupVersion = in.I64();
                in.I64();
                in.I64();
                std::vector<std::string> texts = ReadTexts(in, count);
                ModelRow* held = store.Find(message.table, dbSyncId, insertedBackupVersion);
                const int64_t timestamp = store.NextTimestamp();
                ModelRow answered;
                if (held != nullptr) {
                    if (script.modifyStatus == 0)
                        held->texts = texts;
                    held->lastModifiedTimeStamp = timestamp;
                    answered = *held;
                } else {
                    answered.texts = texts;
                }
                session.ToClient().WriteBytes(LE(15, 4) + table + LE(script.modifyStatus, 4) +
                                              LE(static_cast<uint32_t>(entryId), 4) + LE(answered.deleted, 1) +
                                              LE(answered.removedFromServer, 1) + LE(store.backupVersion, 8) +
                                              LE(timestamp, 8) + Texts(answered));
            } else if (message.type == 11) {
                ++ends;
                const auto changes = script.serverChanges.find(message.table);
                if (changes != script.serverChanges.end())
                    for (const ModelRow& row : changes->second) {
                        std::string bytes = ServerChange(message.table, row);
                        if (firstChange && script.fault == Fault::kInvalidUtf8) {
                            std::vector<std::string> texts = row.texts;
                            texts[1] = "\xC3";
                            for (const std::string& text : texts)
                                bytes += EncodedText(text);
                            session.ToClient().WriteBytes(bytes);
                            observed.clientClosed = session.WaitForClientClose(kFacadeClientCloseWait);
                            return;
                        }
                        firstChange = false;
                        session.ToClient().WriteBytes(bytes + Texts(row));
                    }
                session.ToClient().WriteBytes(LE(17, 4) + table);
            } else {
                throw ServerError("unexpected refresh message " + std::to_string(message.type));
            }
        }
        ModelMessage complete = Read();
        observed.refreshMessages.push_back(complete);
        if (complete.type != 12)
            throw ServerError("expected the end of the refresh");
        session.WriteU32(18);
        observed.clientClosed = session.WaitForClientClose(kFacadeClientCloseWait);
    }
};

}  // namespace

SyncTestServer::Script MakeModelScript(ModelScript script, ModelStore& store, ModelObserved& observed)
{
    return [script, &store, &observed](Session& session) {
        const SyncRequest request = ReadSyncRequest(session, script.tlsContext);
        session.WriteU32(script.answer);
        Run run{script, store, observed, session};
        try {
            if (script.answer == 1 && !run.Restore(request))
                return;
            run.Refresh();
        } catch (const ServerError&) {
            // A client that gave up: it closed while the server still spoke.
            if (script.fault == Fault::kNone)
                throw;
            observed.clientClosed = session.WaitForClientClose(kFacadeClientCloseWait);
        }
    };
}

}  // namespace SyncTest
