#include "tests/ConfigurableWindow/Database/Synchronisation/SyncProtocolScript.h"

#include <chrono>
#include <cstring>

namespace SyncTest {

uint64_t ReadRawValue(Session& session, size_t size, std::string& raw)
{
    const std::string bytes = session.FromClient().ReadBytes(size);
    raw += bytes;
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

namespace {

constexpr int kClientCloseWait = 15000;

std::string ReadRawString(Session& session, std::string& raw)
{
    const uint32_t length = static_cast<uint32_t>(ReadRawValue(session, 4, raw));
    if (length > 1 << 20)
        throw ServerError("unreasonable text length in the request");
    const std::string bytes = session.FromClient().ReadBytes(length + 1);
    raw += bytes;
    if (bytes.back() != '\0')
        throw ServerError("text without its zero byte");
    return bytes.substr(0, length);
}

void Expect(bool condition, const std::string& what)
{
    if (!condition)
        throw ServerError(what);
}

// Sends what a misbehaving server sends, then waits for the client to give up.
void MisbehaveAndWait(Session& session, SyncObserved& observed, const std::string& bytes)
{
    session.ToClient().WriteBytes(bytes);
    observed.clientClosed = session.WaitForClientClose(kClientCloseWait);
}

std::string U32(uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

using Fault = SyncScript::Fault;

const std::vector<std::string>& Of(const std::map<int32_t, std::vector<std::string>>& map, int32_t table)
{
    static const std::vector<std::string> none;
    const auto found = map.find(table);
    return found != map.end() ? found->second : none;
}

// The restore; false when the script ended in it.
bool RunRestore(Session& session, const SyncScript& script, SyncObserved& observed)
{
    session.WriteI64(script.backupVersion);
    session.WriteI64(script.clientUniqueId);
    for (size_t i = 0; i < script.tables.size(); ++i) {
        ClientMessage request = ReadClientMessage(session);
        observed.restoreMessages.push_back(request);
        Expect(request.type == 0, "expected a restore request");
    }
    if (script.fault == Fault::kRestoreDrop) {
        session.Drop();
        return false;
    }

    for (size_t i = 0; i < script.tables.size(); ++i) {
        const int32_t table = script.tables[i];
        const bool first = i == 0;
        const bool last = i + 1 == script.tables.size();
        const std::vector<std::string>& rows = Of(script.restoreRows, table);
        const std::vector<std::string>& entries = Of(script.restoreEntries, table);
        const std::vector<std::string>& pushes = Of(script.restorePushes, table);

        if (first && script.fault == Fault::kRestoreAnswerBeforeList) {
            MisbehaveAndWait(session, observed, U32(4) + U32(static_cast<uint32_t>(table)) + U32(0));
            return false;
        }
        std::string list = U32(3) + U32(static_cast<uint32_t>(table));
        if (first && script.fault == Fault::kRestoreBadMarker) {
            MisbehaveAndWait(session, observed, list + U32(0) + U32(0) + U32(0) + U32(0));
            return false;
        }
        session.WriteU32(3);
        session.WriteI32(table);
        session.WriteU32(0xFFFFFFFF);
        if (first && script.fault == Fault::kRestoreDropMidTable) {
            session.WriteU32(3);
            session.WriteString("only-one-of-three");
            session.Drop();
            return false;
        }
        session.WriteU32(static_cast<uint32_t>(rows.size()));
        for (const std::string& value : rows)
            session.WriteString(value);
        session.WriteU32(static_cast<uint32_t>(entries.size()));
        for (size_t e = 0; e < entries.size(); ++e)
            session.WriteI64(static_cast<int64_t>(e + 1));
        session.WriteU32(static_cast<uint32_t>(pushes.size()));
        for (const std::string& value : pushes)
            session.WriteString(value);
        if (first && script.fault == Fault::kRestoreListTwice) {
            MisbehaveAndWait(session, observed, list + U32(0xFFFFFFFF) + U32(0) + U32(0) + U32(0));
            return false;
        }

        // The client's requests and pushes, then one answer to each.
        for (size_t e = 0; e < entries.size(); ++e) {
            ClientMessage request = ReadClientMessage(session);
            observed.restoreMessages.push_back(request);
            Expect(request.type == 1 && request.table == table && request.id == static_cast<int64_t>(e + 1),
                   "expected the request of entry " + std::to_string(e + 1));
        }
        for (const std::string& value : pushes) {
            ClientMessage push = ReadClientMessage(session);
            observed.restoreMessages.push_back(push);
            Expect(push.type == 2 && push.table == table && push.value == value, "expected the push of " + value);
        }
        if (first && script.fault == Fault::kRestoreEndsEarly) {
            MisbehaveAndWait(session, observed, U32(7));
            return false;
        }
        if (first && script.fault == Fault::kRestoreUnknownTable) {
            MisbehaveAndWait(session, observed, U32(4) + U32(99) + U32(0));
            return false;
        }
        for (const std::string& value : entries) {
            session.WriteU32(5);
            session.WriteI32(table);
            session.WriteI32(-1);
            session.WriteString(value);
        }
        for (size_t p = 0; p < pushes.size(); ++p) {
            if (last && p + 1 == pushes.size() && script.fault == Fault::kRestoreTableFails) {
                MisbehaveAndWait(session, observed, U32(4) + U32(static_cast<uint32_t>(table)) + U32(1));
                return false;
            }
            session.WriteU32(4);
            session.WriteI32(table);
            session.WriteU32(0);
        }
        if (first && script.fault == Fault::kRestoreSendsRefreshEnd) {
            MisbehaveAndWait(session, observed, U32(18));
            return false;
        }
        if (first && script.fault == Fault::kRestoreSendsClientType) {
            MisbehaveAndWait(session, observed, U32(6));
            return false;
        }
        if (!last && script.earlyCompleteCheckMilliseconds > 0 &&
            session.FromClient().WaitForEnd(script.earlyCompleteCheckMilliseconds) !=
                ServerConnection::End::kTimedOut)
            observed.completeTooEarly = true;
    }
    if (script.fault == Fault::kRestoreEntryFails) {
        // The client gives up on its own.
        observed.clientClosed = session.WaitForClientClose(kClientCloseWait);
        return false;
    }
    const ClientMessage complete = ReadClientMessage(session);
    observed.restoreMessages.push_back(complete);
    Expect(complete.type == 6, "expected the end of the restore requests");
    session.WriteU32(7);
    return true;
}

// Answers one of the client's messages 8, 9 and 10.
void AnswerLocalChange(Session& session, const ClientMessage& message)
{
    if (message.type == 8) {
        session.WriteU32(13);
        session.WriteI32(message.table);
        if (message.value.rfind("ack", 0) == 0) {
            session.WriteU32(1);
            return;
        }
        session.WriteU32(0);
    } else {
        session.WriteU32(message.type == 9 ? 14 : 15);
        session.WriteI32(message.table);
        session.WriteU32(message.type == 9 ? 0 : 1);
    }
    session.WriteString(message.value);
}

void RunRefresh(Session& session, const SyncScript& script, SyncObserved& observed)
{
    size_t requests = 0;
    const bool answer = script.fault != Fault::kRefreshSilent;
    while (requests < script.tables.size()) {
        ClientMessage message = ReadClientMessage(session);
        observed.refreshMessages.push_back(message);
        if (message.type == 8 || message.type == 9 || message.type == 10) {
            if (answer)
                AnswerLocalChange(session, message);
            continue;
        }
        Expect(message.type == 11, "expected a refresh request");
        const bool first = requests == 0;
        ++requests;
        if (first) {
            const std::string table = U32(static_cast<uint32_t>(message.table));
            switch (script.fault) {
            case Fault::kRefreshAnswerKind2:
                MisbehaveAndWait(session, observed, U32(13) + table + U32(2));
                return;
            case Fault::kRefreshAddFlag2:
                MisbehaveAndWait(session, observed, U32(14) + table + U32(2));
                return;
            case Fault::kRefreshModifyFlag2:
                MisbehaveAndWait(session, observed, U32(15) + table + U32(2));
                return;
            case Fault::kRefreshUnknownType:
                MisbehaveAndWait(session, observed, U32(99));
                return;
            case Fault::kRefreshUnknownTable:
                MisbehaveAndWait(session, observed, U32(17) + U32(99));
                return;
            case Fault::kRefreshDrop:
                session.Drop();
                return;
            default:
                break;
            }
        }
        if (!answer)
            continue;
        const std::vector<std::string>& changes = Of(script.serverChanges, message.table);
        for (size_t i = 0; i < changes.size(); ++i) {
            session.WriteU32(16);
            session.WriteI32(message.table);
            session.WriteI64(ChangeTimestamp(message.table, i));
            session.WriteString(changes[i]);
        }
        session.WriteU32(17);
        session.WriteI32(message.table);
    }
    if (!answer) {
        observed.clientClosed = session.WaitForClientClose(kClientCloseWait);
        return;
    }
    const ClientMessage complete = ReadClientMessage(session);
    observed.refreshMessages.push_back(complete);
    Expect(complete.type == 12, "expected the end of the refresh requests");
    session.WriteU32(18);
    observed.clientClosed = session.WaitForClientClose(kClientCloseWait);
}

void RunWholeScript(Session& session, const SyncScript& script, SyncObserved& observed)
{
    observed.request = ReadSyncRequest(session, script.tlsContext);
    observed.requestRead = true;
    if (script.fault == Fault::kSilentBeforeAnswer) {
        observed.clientClosed = session.WaitForClientClose(kClientCloseWait);
        return;
    }
    session.WriteU32(script.answer);
    if (script.answer == 1 && !RunRestore(session, script, observed))
        return;
    if (script.fault == Fault::kLeaveAfterRestore) {
        observed.clientClosed = session.WaitForClientClose(kClientCloseWait);
        return;
    }
    if (script.answer == 0 || script.answer == 1) {
        RunRefresh(session, script, observed);
        return;
    }
    observed.clientClosed = session.WaitForClientClose(kClientCloseWait);
}

}  // namespace

int64_t ChangeTimestamp(int32_t table, size_t index)
{
    return 1000 + 10 * table + static_cast<int64_t>(index);
}

SyncRequest ReadSyncRequest(Session& session, ssl_ctx_st* tlsContext)
{
    SyncRequest request;
    std::string& raw = request.firstPart;
    Expect(ReadRawValue(session, 4, raw) == 1, "the request kind is not 1");
    request.applicationId = ReadRawString(session, raw);
    request.userName = ReadRawString(session, raw);
    request.computerName = ReadRawString(session, raw);
    request.fingerprint = ReadRawString(session, raw);
    request.applicationIdAgain = ReadRawString(session, raw);
    request.backupVersion = static_cast<int64_t>(ReadRawValue(session, 8, raw));
    ReadRawValue(session, 8, raw);
    ReadRawValue(session, 4, raw);
    request.clientUniqueId = static_cast<int64_t>(ReadRawValue(session, 8, raw));
    if (tlsContext != nullptr) {
        Expect(session.EnterTls(tlsContext), "the TLS handshake failed");
        request.serverName = session.FromClient().ServerName();
    }
    request.credentialsOverTls = session.FromClient().IsTls();
    request.userNameAgain = session.ReadString();
    request.accessToken = session.ReadString();
    return request;
}

ClientMessage ReadClientMessage(Session& session)
{
    ClientMessage message;
    message.type = session.ReadU32();
    switch (message.type) {
    case 0:
        message.table = session.ReadI32();
        break;
    case 1:
        message.table = session.ReadI32();
        message.localId = session.ReadI32();
        Expect(session.ReadI64() == 0, "a request with an inserted backup version other than 0");
        message.id = session.ReadI64();
        break;
    case 2:
    case 8:
    case 9:
    case 10:
        message.table = session.ReadI32();
        message.value = session.ReadString();
        break;
    case 11:
        message.table = session.ReadI32();
        message.timestamp = session.ReadI64();
        break;
    case 6:
    case 12:
        break;
    default:
        throw ServerError("unknown client message " + std::to_string(message.type));
    }
    return message;
}

SyncTestServer::Script MakeSyncScript(SyncScript script, SyncObserved& observed)
{
    return [script, &observed](Session& session) {
        if (script.fault == Fault::kRestoreEntryFails || script.fault == Fault::kRefreshEntryFails) {
            // The client gives up as soon as the GUI thread meets the entry, possibly while the
            // server is still sending: a failed write then means that it has left.
            try {
                RunWholeScript(session, script, observed);
            } catch (const ServerError&) {
                observed.clientClosed = session.WaitForClientClose(kClientCloseWait);
            }
            return;
        }
        RunWholeScript(session, script, observed);
    };
}

}  // namespace SyncTest
