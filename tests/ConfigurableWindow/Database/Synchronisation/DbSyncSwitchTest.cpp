// The engine's test switches are process-wide and nothing clears them: this program holds
// their one test, which sets them in turn.
#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/Synchronisation/SyncEngineTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncProtocolScript.h"

using namespace SyncTest;

namespace {

using Fault = SyncScript::Fault;

// What the listening callback saw. The fields are atomic so that the callback may write them from
// another thread while the test reads them.
struct Listening {
    std::atomic<int> calls{0};
    std::atomic<const Communication*> channel{nullptr};
};

// The second parameter is the pointer given at registration, so that Listening has to outlive the
// registration. The channel is set before the count, so whoever sees the new count also sees the
// channel.
void OnStartListening(const Communication& channel, Listening*& listening)
{
    listening->channel = &channel;
    listening->calls++;
}

// Gives each kind of data its own table, so a row's text tells which step wrote it: r0-a is a
// restored row, e9-a a requested entry and s3-a a server change sent by a refresh. Answer 1
// restores first, answer 0 only refreshes.
SyncScript Script(uint32_t answer, Fault fault)
{
    SyncScript script;
    script.answer = answer;
    script.tables = {0, 3, 9};
    script.restoreRows = {{0, {"r0-a"}}};
    script.restoreEntries = {{9, {"e9-a"}}};
    script.serverChanges = {{3, {"s3-a"}}};
    script.fault = fault;
    return script;
}

// Counts copies instead of testing for presence, because every committed restore adds the same
// rows again.
size_t Count(const std::vector<std::string>& rows, const std::string& row)
{
    size_t count = 0;
    for (const std::string& r : rows)
        count += r == row ? 1 : 0;
    return count;
}

TEST_F(SyncEngineTest, TestSwitchesChangeWhereARunEnds)
{
    // The listening callback sees the refresh's channel once per refresh, until cleared.
    Listening listening;
    DbSync::UtRegisterStartRefreshListeningCallback(Callback<Communication>(&OnStartListening, &listening));
    {
        // Declared before the server, whose script writes into it, so that it is destroyed after
        // the server.
        SyncObserved observed;
        SyncTestServer server(MakeSyncScript(Script(0, Fault::kNone), observed));
        EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_SUCCESS});
        EXPECT_EQ(server.Finish(), "");
    }
    EXPECT_EQ(listening.calls, 1);
    // Only compared with null, never dereferenced, since the run that owned the channel has ended.
    EXPECT_NE(listening.channel.load(), nullptr);
    DbSync::UtRegisterStartRefreshListeningCallback(Callback<Communication>());
    {
        SyncObserved observed;
        SyncTestServer server(MakeSyncScript(Script(0, Fault::kNone), observed));
        EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_SUCCESS});
        EXPECT_EQ(server.Finish(), "");
    }
    // The second run refreshed successfully too, so an unchanged count shows that the empty
    // callback replaced the first.
    EXPECT_EQ(listening.calls, 1);

    // No refresh: a restore is committed and the run ends with 1; after answer 0 likewise.
    DbSync::SkipAutoRefresh();
    for (uint32_t answer : {1u, 0u}) {
        SyncObserved observed;
        SyncTestServer server(MakeSyncScript(Script(answer, Fault::kLeaveAfterRestore), observed));
        EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_REFRESH_SKIPPED}) << answer;
        EXPECT_EQ(server.Finish(), "");
        EXPECT_TRUE(observed.refreshMessages.empty());
        EXPECT_TRUE(observed.clientClosed);
    }
    // Of the two runs only the one with answer 1 restores, hence one copy of each row.
    EXPECT_EQ(Count(StubRows(*database), "0:restore:r0-a"), 1u);
    EXPECT_EQ(Count(StubRows(*database), "9:entry:e9-a"), 1u);
    // The earlier refreshes took this table out of restoring; finding it there now shows that no
    // refresh began after the restore.
    EXPECT_TRUE(Table(3).GetProgress().IsRestoring());

    // A simulated failure after the committed restore, before any refresh; it wins over the
    // skip.
    DbSync::SimulateSyncFailed();
    // The skip is still set, yet the status is the failure one for both answers.
    for (uint32_t answer : {1u, 0u}) {
        SyncObserved observed;
        SyncTestServer server(MakeSyncScript(Script(answer, Fault::kLeaveAfterRestore), observed));
        EXPECT_EQ(Run("sync", server.Port()), std::vector<int32_t>{DbSync::SYNC_UNEXPECTED_FAILURE}) << answer;
        EXPECT_EQ(server.Finish(), "");
        EXPECT_TRUE(observed.refreshMessages.empty());
    }
    // One more copy than before: the restore of the answer 1 run stays committed although that run
    // reports a failure.
    EXPECT_EQ(Count(StubRows(*database), "0:restore:r0-a"), 2u);
    EXPECT_EQ(Count(StubRows(*database), "9:entry:e9-a"), 2u);
    EXPECT_EQ(listening.calls, 1);
}

}  // namespace
