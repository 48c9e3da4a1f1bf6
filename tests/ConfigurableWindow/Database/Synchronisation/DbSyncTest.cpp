#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncEngineTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncProtocolScript.h"

using namespace SyncTest;

namespace {

using Fault = SyncScript::Fault;

std::string U32(uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::string I64(int64_t value)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

std::string Text(const std::string& text)
{
    return U32(static_cast<uint32_t>(text.size())) + text + std::string(1, '\0');
}

std::vector<std::string> Sorted(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// "type:table" of each message, with the value or the timestamp where the message has one.
std::vector<std::string> Describe(const std::vector<ClientMessage>& messages)
{
    std::vector<std::string> result;
    for (const ClientMessage& m : messages) {
        std::string text = std::to_string(m.type);
        if (m.table >= 0)
            text += ":" + std::to_string(m.table);
        if (m.type == 1)
            text += ":" + std::to_string(m.id);
        if (m.type == 2 || m.type == 8 || m.type == 9 || m.type == 10)
            text += ":" + m.value;
        if (m.type == 11)
            text += ":" + std::to_string(m.timestamp);
        result.push_back(text);
    }
    return result;
}

// The stored record's text for an identity and per-table timestamps (the others -1).
std::string Record(const std::string& application, int64_t backupVersion, int64_t clientUniqueId,
                   const std::vector<std::pair<int, int64_t>>& timestamps)
{
    std::vector<int64_t> all(DbSyncHandler::TABLE_COUNT, -1);
    for (const auto& [table, timestamp] : timestamps)
        all[table] = timestamp;
    std::string text = application + "|" + std::to_string(backupVersion) + "|" + std::to_string(clientUniqueId) + "|";
    for (size_t i = 0; i < all.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(all[i]);
    return text;
}

// A restore with rows, requested entries and pushes, and a refresh with changes made on the
// server.
SyncScript FullScript(uint32_t answer)
{
    SyncScript script;
    script.answer = answer;
    script.tables = {0, 3, 9};
    script.restoreRows = {{0, {"r0-a", "r0-b"}}, {3, {"r3-a"}}, {9, {}}};
    script.restoreEntries = {{0, {"e0-a"}}, {9, {"e9-a", "e9-b"}}};
    script.restorePushes = {{3, {"p3-a"}}, {9, {"p9-a"}}};
    script.serverChanges = {{0, {"s0-a"}}, {3, {"s3-a", "s3-b"}}};
    return script;
}

// --- A whole run ----------------------------------------------------------------------------

struct FullRunCase {
    const char* name;
    bool tls;
    bool executorFlag;
};

void PrintTo(const FullRunCase& c, std::ostream* out) { *out << c.name; }

class FullRun : public SyncEngineTest, public ::testing::WithParamInterface<FullRunCase> {};

// A restore followed by a refresh, plain and over TLS: every message in its order, the
// restored rows and the refreshed ones in the database, the assigned identity and the
// tables' new timestamps stored, the executors run on the GUI thread with the caller's flag.
TEST_P(FullRun, RestoreThenRefreshSucceeds)
{
    const FullRunCase& c = GetParam();
    ServerContext context = MakeServerContext(Trusted());
    SyncScript script = FullScript(1);
    script.tlsContext = c.tls ? context.get() : nullptr;
    script.earlyCompleteCheckMilliseconds = 150;
    Table(0).SetLocalChanges({{10, "m0"}, {9, "r0-b"}});
    Table(9).SetLocalChanges({{8, "local-9"}});
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));

    EXPECT_EQ(Run(c.tls ? "syncs" : "sync", server.Port(), false, c.executorFlag),
              std::vector<int32_t>{DbSync::SYNC_SUCCESS});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_TRUE(observed.clientClosed);

    const SyncRequest& request = observed.request;
    EXPECT_EQ(request.credentialsOverTls, c.tls);
    EXPECT_EQ(request.userNameAgain, "alice");
    EXPECT_EQ(request.accessToken, "token-xyz");
    // Never synchronised: -1 and -1.
    EXPECT_EQ(request.backupVersion, -1);
    EXPECT_EQ(request.clientUniqueId, -1);

    // Each table's requests and pushes follow its list; message 6 only once every one of
    // them is answered.
    EXPECT_EQ(Describe(observed.restoreMessages),
              (std::vector<std::string>{"0:0", "0:3", "0:9", "1:0:1", "2:3:p3-a", "1:9:1", "1:9:2", "2:9:p9-a", "6"}));
    EXPECT_FALSE(observed.completeTooEarly);
    // The restore reset the timestamps: every refresh request carries -1.
    EXPECT_EQ(Describe(observed.refreshMessages),
              (std::vector<std::string>{"10:0:m0", "9:0:r0-b", "11:0:-1", "11:3:-1", "8:9:local-9", "11:9:-1", "12"}));

    EXPECT_EQ(Sorted(StubRows(*database)),
              Sorted({"0:restore:r0-a", "3:restore:r3-a", "0:entry:e0-a", "9:entry:e9-a", "9:entry:e9-b",
                      "0:overridden:m0", "0:server:s0-a", "3:server:s3-a", "3:server:s3-b", "9:answer:local-9"}));
    // Only the server's own changes carry a timestamp; a table without any keeps -1.
    EXPECT_EQ(handler->StoredRecord(), Record("7", 7, 4242, {{0, ChangeTimestamp(0, 0)}, {3, ChangeTimestamp(3, 1)}}));

    int executed = 0;
    for (int32_t number : TableNumbers()) {
        executed += Table(number).observed.executed;
        EXPECT_EQ(Table(number).observed.offGuiThread, 0);
        EXPECT_EQ(Table(number).observed.withCallbacks, c.executorFlag ? Table(number).observed.executed.load() : 0);
    }
    EXPECT_EQ(executed, 9);
}

INSTANTIATE_TEST_SUITE_P(Channel, FullRun,
                         ::testing::Values(FullRunCase{"Plain", false, true}, FullRunCase{"Tls", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A database synchronised before sends its identity as it is, and each table its stored
// timestamp; answer 0 is a refresh alone.
TEST_F(SyncEngineTest, RefreshCarriesTheStoredIdentityAndTimestamps)
{
    DbSyncHandler::SyncInfo_t info;
    info.applicationName = "7";
    info.backupVersion = 3;
    info.clientUniqueId = 99;
    info.lastSyncTimestamps[3] = 1234;
    handler->LoadSyncInfo(info);
    Table(3).SetLocalChanges({{8, "ack-3"}});
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(FullScript(0), observed));

    EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_SUCCESS});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(observed.request.backupVersion, 3);
    EXPECT_EQ(observed.request.clientUniqueId, 99);
    EXPECT_TRUE(observed.restoreMessages.empty());
    EXPECT_EQ(Describe(observed.refreshMessages),
              (std::vector<std::string>{"11:0:-1", "8:3:ack-3", "11:3:1234", "11:9:-1", "12"}));
    // Table 3's server changes are older than its stored timestamp, which stays.
    EXPECT_EQ(handler->StoredRecord(), Record("7", 3, 99, {{0, ChangeTimestamp(0, 0)}, {3, 1234}}));
}

// The request's first part, byte for byte: kind 1, the identity texts 1, 2, 4, 5 and 6, the
// backup version, the fixed -1 and 4, the client unique id.
TEST_F(SyncEngineTest, RequestTravelsInTheProtocolsForm)
{
    SyncScript script;
    script.answer = 2;
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));

    EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_ACCESS_TOKEN_REFUSED});
    EXPECT_EQ(server.Finish(), "");
    const std::string expected = U32(1) + Text("7") + Text("alice") + Text("host-1") + Text("fingerprint-1") +
                                 Text("7") + I64(-1) + I64(-1) + U32(4) + I64(-1);
    EXPECT_EQ(observed.request.firstPart, expected);
    EXPECT_EQ(observed.request.userNameAgain, "alice");
    EXPECT_EQ(observed.request.accessToken, "token-xyz");
}

// --- Answers --------------------------------------------------------------------------------

struct AnswerCase {
    uint32_t answer;
    int32_t status;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << "answer " << c.answer; }

class Answer : public SyncEngineTest, public ::testing::WithParamInterface<AnswerCase> {};

// Every refusal ends the run with its status, exchanges no data and closes the channel.
TEST_P(Answer, EndsTheRunWithItsStatus)
{
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(FullScript(GetParam().answer), observed));

    EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{GetParam().status});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_TRUE(observed.clientClosed);
    EXPECT_TRUE(StubRows(*database).empty());
    EXPECT_EQ(handler->StoredRecord(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, Answer,
    ::testing::Values(AnswerCase{2, 2}, AnswerCase{3, 5}, AnswerCase{4, 6}, AnswerCase{5, 8}, AnswerCase{6, 9},
                      AnswerCase{7, 10}, AnswerCase{8, 4}, AnswerCase{9, 11}, AnswerCase{13, 15},
                      AnswerCase{17, 19}, AnswerCase{18, 7}, AnswerCase{0xFFFFFFFF, 7}),
    [](const auto& info) { return "Answer" + std::to_string(info.param.answer); });

// --- Misbehaving servers --------------------------------------------------------------------

struct MisbehaviourCase {
    const char* name;
    uint32_t answer;
    Fault fault;
    int32_t status;
    // The read time-out of the run, in milliseconds.
    const char* readTimeout = "5000";
};

void PrintTo(const MisbehaviourCase& c, std::ostream* out) { *out << c.name; }

class Misbehaviour : public SyncEngineTest, public ::testing::WithParamInterface<MisbehaviourCase> {};

// Each misbehaviour ends the run with its status, promptly; a failed restore leaves nothing
// of itself in the database, neither rows nor the identity it assigned.
TEST_P(Misbehaviour, EndsTheRunWithItsStatus)
{
    const MisbehaviourCase& c = GetParam();
    ConfigurationManager::WriteString("Synchronisation", "ReadTimeout", c.readTimeout);
    if (c.fault == Fault::kRestoreEntryFails || c.fault == Fault::kRefreshEntryFails)
        Table(0).FailNextEntry();
    SyncScript script = FullScript(c.answer);
    script.fault = c.fault;
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{c.status});
    EXPECT_LT(ElapsedMilliseconds(start), 8000);
    EXPECT_EQ(server.Finish(), "");
    if (c.fault != Fault::kRestoreDrop && c.fault != Fault::kRestoreDropMidTable && c.fault != Fault::kRefreshDrop) {
        EXPECT_TRUE(observed.clientClosed);
    }
    if (c.answer == 1) {
        EXPECT_EQ(StubRows(*database), std::vector<std::string>{});
        EXPECT_EQ(handler->StoredRecord(), "");
        Int64 backupVersion, clientUniqueId;
        handler->GetSyncIdentity(backupVersion, clientUniqueId);
        EXPECT_EQ(backupVersion.GetValue(), -1);
        EXPECT_EQ(clientUniqueId.GetValue(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, Misbehaviour,
    ::testing::Values(
        MisbehaviourCase{"SilentBeforeAnswer", 0, Fault::kSilentBeforeAnswer, 3, "300"},
        MisbehaviourCase{"RestoreDroppedAfterRequests", 1, Fault::kRestoreDrop, 3},
        MisbehaviourCase{"RestoreDroppedMidTable", 1, Fault::kRestoreDropMidTable, 3},
        MisbehaviourCase{"RestoreTableFails", 1, Fault::kRestoreTableFails, 7},
        MisbehaviourCase{"RestoreListWithoutMarker", 1, Fault::kRestoreBadMarker, 7},
        MisbehaviourCase{"RestoreAnswerBeforeList", 1, Fault::kRestoreAnswerBeforeList, 7},
        MisbehaviourCase{"RestoreListTwice", 1, Fault::kRestoreListTwice, 7},
        MisbehaviourCase{"RestoreEndsBeforeTablesAnswered", 1, Fault::kRestoreEndsEarly, 7},
        MisbehaviourCase{"RefreshEndDuringRestore", 1, Fault::kRestoreSendsRefreshEnd, 7},
        MisbehaviourCase{"ClientTypeDuringRestore", 1, Fault::kRestoreSendsClientType, 7},
        MisbehaviourCase{"UnknownTableDuringRestore", 1, Fault::kRestoreUnknownTable, 4},
        MisbehaviourCase{"RestoreEntryRejected", 1, Fault::kRestoreEntryFails, 4},
        MisbehaviourCase{"AnswerKindOutsideProtocol", 0, Fault::kRefreshAnswerKind2, 7},
        MisbehaviourCase{"DeletionStatusOutsideProtocol", 0, Fault::kRefreshAddFlag2, 7},
        MisbehaviourCase{"ModificationStatusOutsideProtocol", 0, Fault::kRefreshModifyFlag2, 7},
        MisbehaviourCase{"RefreshEntryRejected", 0, Fault::kRefreshEntryFails, 4},
        MisbehaviourCase{"UnknownMessageType", 0, Fault::kRefreshUnknownType, 7},
        MisbehaviourCase{"UnknownTableDuringRefresh", 0, Fault::kRefreshUnknownTable, 4},
        MisbehaviourCase{"RefreshDropped", 0, Fault::kRefreshDrop, 3},
        MisbehaviourCase{"SilentDuringRefresh", 0, Fault::kRefreshSilent, 3, "300"}),
    [](const auto& info) { return std::string(info.param.name); });

// A work item that cannot be applied ends the phase with 4 and is reported with the table's
// class name; its table never finishes, so its timestamp stays where it was.
TEST_F(SyncEngineTest, FailedWorkItemIsReportedAndKeepsItsTablesTimestamp)
{
    DbSyncHandler::SyncInfo_t info;
    info.applicationName = "7";
    info.backupVersion = 3;
    info.clientUniqueId = 99;
    info.lastSyncTimestamps[0] = 10;
    handler->LoadSyncInfo(info);
    DbSyncError::GetAllErrors();
    Table(0).FailNextEntry();
    SyncScript script = FullScript(0);
    script.fault = Fault::kRefreshEntryFails;
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));

    EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_UNEXPECTED_FAILURE});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(handler->GetLastSyncTimestamp(0), 10);
    EXPECT_FALSE(Table(0).GetProgress().IsFinished());
    const MyArray<MyString> reports = DbSyncError::GetAllErrors();
    ASSERT_EQ(reports.GetSize(), 1u);
    EXPECT_STREQ(reports.GetElement(0).GetCString(),
                 "StubTable (0) : <ul><li>StubTable::Apply : The row could not be applied</li></ul>");
}

// Tables whose lists ask for nothing finish inside their message 3: the client sends 6 at
// once and the restore commits.
TEST_F(SyncEngineTest, RestoreOfEmptyListsFinishesEveryTableAtOnce)
{
    SyncScript script;
    script.answer = 1;
    script.tables = {0, 3, 9};
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));

    EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_SUCCESS});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(Describe(observed.restoreMessages), (std::vector<std::string>{"0:0", "0:3", "0:9", "6"}));
    EXPECT_EQ(handler->StoredRecord(), Record("7", 7, 4242, {}));
    for (int32_t number : TableNumbers())
        EXPECT_TRUE(Table(number).GetProgress().IsFinished());
}

// More server changes than the GUI thread's queue holds, with answers to the table's own
// messages among them: the receiving thread waits for room, every change is applied, and the
// table finishes once, with the newest change's timestamp.
TEST_F(SyncEngineTest, RefreshLongerThanTheWorkQueueFinishesOnce)
{
    DbSyncHandler::SyncInfo_t info;
    info.applicationName = "7";
    info.backupVersion = 3;
    info.clientUniqueId = 99;
    handler->LoadSyncInfo(info);
    SyncScript script = FullScript(0);
    std::vector<std::string> changes;
    for (int i = 0; i < 520; ++i)
        changes.push_back("c" + std::to_string(i));
    script.serverChanges = {{3, changes}};
    Table(3).SetLocalChanges({{8, "ack-a"}, {8, "added"}, {10, "mod"}});
    // The server stays silent while the GUI thread applies the queued changes, one per idle
    // event; on a loaded machine under the sanitizers that can take longer than the fixture's
    // short read time-out, which is not what this test is about.
    ConfigurationManager::WriteString("Synchronisation", "ReadTimeout", "60000");
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));

    EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_SUCCESS});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(StubRows(*database).size(), 522u);
    EXPECT_EQ(handler->GetLastSyncTimestamp(3), ChangeTimestamp(3, 519));
    const SyncTableBuilder::Progress_t& progress = Table(3).GetProgress();
    EXPECT_TRUE(progress.IsFinished());
    // Three changes and the end message, and the server's own 520.
    EXPECT_EQ(progress.GetPending(), 524u);
    EXPECT_EQ(progress.GetDone(), 524u);
}

// A connection lost in the middle of a phase gives the channel-failure status, whichever
// thread meets the loss first.
TEST_F(SyncEngineTest, LostConnectionGivesOneStatusWhateverTheTiming)
{
    for (int round = 0; round < 8; ++round) {
        for (Fault fault : {Fault::kRestoreDrop, Fault::kRestoreDropMidTable, Fault::kRefreshDrop}) {
            SyncScript script = FullScript(fault == Fault::kRefreshDrop ? 0 : 1);
            script.fault = fault;
            SyncObserved observed;
            SyncTestServer server(MakeSyncScript(script, observed));
            EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_CHANNEL_FAILURE})
                << "round " << round << ", fault " << static_cast<int>(fault);
            EXPECT_EQ(server.Finish(), "");
        }
    }
    EXPECT_TRUE(StubRows(*database).empty());
}

// --- TLS and the access token ---------------------------------------------------------------

struct SchemeCase {
    const char* name;
    const char* scheme;
    const char* allowPlainText;
    // Whether the run reaches the server, and over TLS.
    bool connects;
    bool tls;
};

void PrintTo(const SchemeCase& c, std::ostream* out) { *out << c.name; }

class Scheme : public SyncEngineTest, public ::testing::WithParamInterface<SchemeCase> {};

// Only the exact scheme "syncs" switches to TLS. The access token leaves only over TLS unless
// the setting allows plain text; otherwise the run ends before anything is sent.
TEST_P(Scheme, DecidesWhetherTheTokenMayLeave)
{
    const SchemeCase& c = GetParam();
    ConfigurationManager::WriteString("Synchronisation", "AllowPlainTextAccessToken", c.allowPlainText);
    if (!c.connects) {
        Listener listener;
        EXPECT_EQ(Run(c.scheme, listener.Port()), std::vector<int32_t>{DbSync::SYNC_UNEXPECTED_FAILURE});
        EXPECT_FALSE(listener.HasPendingConnection());
        return;
    }
    ServerContext context = MakeServerContext(Trusted());
    SyncScript script;
    script.answer = 2;
    script.tlsContext = c.tls ? context.get() : nullptr;
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));
    EXPECT_EQ(Run(c.scheme, server.Port()), std::vector<int32_t>{DbSync::SYNC_ACCESS_TOKEN_REFUSED});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(observed.request.credentialsOverTls, c.tls);
    EXPECT_EQ(observed.request.accessToken, "token-xyz");
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, Scheme,
    ::testing::Values(SchemeCase{"TlsScheme", "syncs", "0", true, true},
                      SchemeCase{"PlainSchemeRefused", "sync", "0", false, false},
                      SchemeCase{"OtherCaseIsNotTls", "SYNCS", "0", false, false},
                      SchemeCase{"PlainSchemeAllowed", "sync", "1", true, false},
                      SchemeCase{"OtherCaseAllowedInPlain", "SYNCS", "1", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A server whose certificate the trust file does not hold gets neither the user name nor the
// token: the handshake fails and the run ends.
TEST_F(SyncEngineTest, UntrustedServerCertificateEndsTheRun)
{
    ServerContext context = MakeServerContext(Untrusted());
    SyncScript script;
    script.answer = 0;
    script.tlsContext = context.get();
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));
    EXPECT_EQ(Run("syncs", server.Port()), std::vector<int32_t>{DbSync::SYNC_UNEXPECTED_FAILURE});
    EXPECT_EQ(server.Finish(), "the TLS handshake failed");
    EXPECT_EQ(observed.request.accessToken, "");
}

// --- Runs and the caller --------------------------------------------------------------------

// A second run asked for while one is going is ignored: its callback is never called, the
// first run's exactly once.
TEST_F(SyncEngineTest, SecondRunWhileRunningIsIgnored)
{
    ConfigurationManager::WriteString("Synchronisation", "ReadTimeout", "400");
    SyncScript script;
    script.fault = Fault::kSilentBeforeAnswer;
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(script, observed));
    StatusRecord first, second;
    StartRun("sync", server.Port(), first, false, true, false);
    StartRun("sync", server.Port(), second, false, true, false);
    ASSERT_TRUE(RunLoopUntil([&] { return !first.statuses.empty(); }));
    RunLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(first.statuses, std::vector<int32_t>{DbSync::SYNC_CHANNEL_FAILURE});
    EXPECT_TRUE(second.statuses.empty());
    EXPECT_EQ(server.Finish(), "");
}

// An engine destroyed while its run waits on a silent server, or while the run is still
// connecting to it, ends the run at once; the callback is not called.
TEST_F(SyncEngineTest, DestroyingTheEngineEndsItsRun)
{
    for (const bool requestRead : {true, false}) {
        SCOPED_TRACE(requestRead ? "waiting for the answer" : "connecting");
        if (engine == nullptr)
            engine = std::make_unique<DbSync>(*handler);
        SyncScript script;
        script.fault = Fault::kSilentBeforeAnswer;
        SyncObserved observed;
        SyncTestServer server(MakeSyncScript(script, observed));
        StatusRecord record;
        StartRun("sync", server.Port(), record, false, true, false);
        // A loaded machine takes any time to get the run to the server's wait.
        if (requestRead) {
            ASSERT_TRUE(RunLoopUntil([&] { return observed.requestRead.load(); }));
        }
        const auto start = std::chrono::steady_clock::now();
        engine.reset();
        EXPECT_LT(ElapsedMilliseconds(start), 2000);
        EXPECT_TRUE(record.statuses.empty());
        // Ended before its request, the run leaves the server a request cut short.
        const std::string served = server.Finish();
        if (requestRead) {
            EXPECT_EQ(served, "");
            EXPECT_EQ(observed.request.accessToken, "token-xyz");
            EXPECT_TRUE(observed.clientClosed);
        }
    }
}

// A waiting caller gets control back once the run has ended and its callback has been called;
// the queued work ran meanwhile.
TEST_F(SyncEngineTest, WaitingRunReturnsAfterItsEnd)
{
    Table(9).SetLocalChanges({{8, "local-9"}});
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(FullScript(1), observed));
    EXPECT_EQ(Run("sync", server.Port(), true), std::vector<int32_t>{DbSync::SYNC_SUCCESS});
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(Table(9).observed.executed, 3);
}

struct AutoTransactionCase {
    const char* name;
    bool enabled;
    uint32_t answer;
    std::vector<std::string> calls;
};

void PrintTo(const AutoTransactionCase& c, std::ostream* out) { *out << c.name; }

class AutoTransactions : public SyncEngineTest, public ::testing::WithParamInterface<AutoTransactionCase> {};

// Automatic transactions, when asked for, are on for the whole run with the period 10000 and
// switched off however it ends.
TEST_P(AutoTransactions, CoverTheRun)
{
    const AutoTransactionCase& c = GetParam();
    SyncObserved observed;
    SyncTestServer server(MakeSyncScript(FullScript(c.answer), observed));
    const std::vector<int32_t> statuses = Run("sync", server.Port(), false, true, c.enabled);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(handler->AutoTransactionCalls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AutoTransactions,
    ::testing::Values(AutoTransactionCase{"SuccessfulRun", true, 1, {"+10000", "-"}},
                      AutoTransactionCase{"RefusedRun", true, 2, {"+10000", "-"}},
                      AutoTransactionCase{"NotAskedFor", false, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
