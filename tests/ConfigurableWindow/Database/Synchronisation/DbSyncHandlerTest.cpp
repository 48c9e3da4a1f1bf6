/*
 * Checks the synchronisation record, the table registry, automatic transactions, the GUI work
 * queue and the conflict reports, all without a server. The record tests load an identity and
 * timestamps into the handler, make one change, and compare two views of the result: the handler's
 * getters and StoredRecord, the text that reached storage. Loading stores nothing, so a non-empty
 * StoredRecord shows that the tested call wrote it. The queue test instead pits a producer thread
 * against the test's own thread, which runs queued items only while its event loop turns.
 */
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncHandler.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncEngineTestSupport.h"

using namespace SyncTest;

namespace {

// Identity 7, 3, 99 with a timestamp for table 4 alone; the other tables stay at -1. Table 4 is
// not among the registered tables, so the record tests also show that a timestamp needs no
// registered table.
DbSyncHandler::SyncInfo_t StoredInfo()
{
    DbSyncHandler::SyncInfo_t info;
    info.applicationName = "7";
    info.backupVersion = 3;
    info.clientUniqueId = 99;
    info.lastSyncTimestamps[4] = 100;
    return info;
}

// --- The synchronisation record -------------------------------------------------------------

// Without a record the identity is -1 and -1, and no timestamp is taken.
TEST_F(SyncEngineTest, HandlerWithoutRecordHasNoIdentity)
{
    // Starting at 5 proves that the call writes -1 itself rather than leaving the arguments
    // untouched.
    Int64 backupVersion(5), clientUniqueId(5);
    handler->GetSyncIdentity(backupVersion, clientUniqueId);
    EXPECT_EQ(backupVersion.GetValue(), -1);
    EXPECT_EQ(clientUniqueId.GetValue(), -1);
    handler->UpdateLastSyncTimestamp(4, 150);
    EXPECT_FALSE(handler->IsSyncInfoLoaded());
    EXPECT_EQ(handler->StoredRecord(), "");
}

// One identity handed to CheckSyncInfo. With loaded false the handler starts without a record;
// replaced is the expected outcome, from which the test derives both the timestamp of table 4 and
// whether anything was stored.
struct CheckCase {
    const char* name;
    bool loaded;
    const char* application;
    int64_t backupVersion;
    int64_t clientUniqueId;
    bool replaced;
};

// GoogleTest finds this overload by its name and prints the case's name in a failure instead of
// its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class CheckSyncInfo : public SyncEngineTest, public ::testing::WithParamInterface<CheckCase> {};

// The record survives a restore of the identity it already holds; any other identity
// replaces it with every timestamp reset, and the new record is stored.
TEST_P(CheckSyncInfo, KeepsOrReplacesTheRecord)
{
    const CheckCase& c = GetParam();
    if (c.loaded)
        handler->LoadSyncInfo(StoredInfo());
    handler->CheckSyncInfo(c.application, c.backupVersion, c.clientUniqueId);

    const DbSyncHandler::SyncInfo_t info = handler->GetSyncInfo();
    EXPECT_STREQ(info.applicationName.GetCString(), c.application);
    EXPECT_EQ(info.backupVersion, c.backupVersion);
    EXPECT_EQ(info.clientUniqueId, c.clientUniqueId);
    // A kept record still has the loaded 100, while a replaced one starts again at -1, even when
    // only one part of the identity differs.
    EXPECT_EQ(handler->GetLastSyncTimestamp(4), c.replaced ? -1 : 100);
    for (int32_t table = 0; table < DbSyncHandler::TABLE_COUNT; ++table) {
        if (table != 4) {
            EXPECT_EQ(handler->GetLastSyncTimestamp(table), -1);
        }
    }
    // Keeping the record must not write it: StoredRecord is empty exactly when nothing was
    // replaced.
    EXPECT_EQ(handler->StoredRecord().empty(), !c.replaced);
}

// Each of the "Other" cases changes a single part of 7, 3, 99, so a comparison that skipped one
// part would fail its own case. NoRecordYet passes the usual identity, but with nothing loaded it
// still counts as a replacement.
INSTANTIATE_TEST_SUITE_P(
    Identities, CheckSyncInfo,
    ::testing::Values(CheckCase{"SameIdentity", true, "7", 3, 99, false},
                      CheckCase{"OtherBackupVersion", true, "7", 4, 99, true},
                      CheckCase{"OtherClientUniqueId", true, "7", 3, 100, true},
                      CheckCase{"OtherApplication", true, "8", 3, 99, true},
                      CheckCase{"NoRecordYet", false, "7", 3, 99, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One update made on top of StoredInfo; stored says whether that update had to write the record.
struct TimestampCase {
    const char* name;
    int32_t table;
    int64_t timestamp;
    int64_t expected;  // the table's timestamp afterwards (the stored one is 100 for table 4)
    bool stored;
};

void PrintTo(const TimestampCase& c, std::ostream* out) { *out << c.name; }

class Timestamp : public SyncEngineTest, public ::testing::WithParamInterface<TimestampCase> {};

// A table's timestamp only moves forward; numbers outside 0 to 21 are ignored.
TEST_P(Timestamp, OnlyMovesForward)
{
    const TimestampCase& c = GetParam();
    handler->LoadSyncInfo(StoredInfo());
    handler->UpdateLastSyncTimestamp(c.table, c.timestamp);
    EXPECT_EQ(handler->GetLastSyncTimestamp(c.table), c.expected);
    // An update aimed at another table, or at a number out of range, must leave table 4 at 100.
    EXPECT_EQ(handler->GetLastSyncTimestamp(4), c.table == 4 ? c.expected : 100);
    EXPECT_EQ(!handler->StoredRecord().empty(), c.stored);
}

// Only a strictly newer value is taken: 50 and 100 leave table 4 at 100 and write nothing, while
// 150 replaces it. Table 21 goes from -1 to 1. Reading 22 or -1 gives -1 instead of raising an
// error.
INSTANTIATE_TEST_SUITE_P(
    Updates, Timestamp,
    ::testing::Values(TimestampCase{"Older", 4, 50, 100, false}, TimestampCase{"Equal", 4, 100, 100, false},
                      TimestampCase{"Newer", 4, 150, 150, true}, TimestampCase{"LastTable", 21, 1, 1, true},
                      TimestampCase{"BeyondLastTable", 22, 500, -1, false},
                      TimestampCase{"Negative", -1, 500, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A rolled-back restore takes its identity back with it, in the database and in the handler.
TEST_F(SyncEngineTest, RollbackRestoresTheRecord)
{
    handler->LoadSyncInfo(StoredInfo());
    handler->BeginTransaction();
    // Both numbers differ from the loaded 3 and 99, so the record is replaced and written inside
    // the open transaction.
    handler->CheckSyncInfo("7", 8, 100);
    EXPECT_NE(handler->StoredRecord(), "");
    handler->RollbackTransaction();

    // Empty again, because the loaded record was held only by the handler and had never been
    // stored before the transaction.
    EXPECT_EQ(handler->StoredRecord(), "");
    Int64 backupVersion, clientUniqueId;
    handler->GetSyncIdentity(backupVersion, clientUniqueId);
    EXPECT_EQ(backupVersion.GetValue(), 3);
    EXPECT_EQ(clientUniqueId.GetValue(), 99);
    EXPECT_EQ(handler->GetLastSyncTimestamp(4), 100);
}

// --- Tables ---------------------------------------------------------------------------------

TEST_F(SyncEngineTest, HandlerFindsTablesByNumber)
{
    // Comparing addresses shows that the handler returns the registered object itself, not a copy.
    EXPECT_EQ(handler->GetSynchronisedTable(3), &Table(3));
    ExpectRaises<MyException>([&] { handler->GetSynchronisedTable(4); }, "Get", "Element not found");
    // Constructing a second table 9 raises nothing; only registering it does. The failed
    // registration leaves the three tables as they were.
    StubTable duplicate(9, *database, *handler, gui);
    ExpectRaises<MyException>([&] { handler->RegisterTable(duplicate); }, "Insert", "Element already exists");
    EXPECT_EQ(handler->GetSynchronisedTables().GetSize(), 3u);
}

// --- Automatic transactions -----------------------------------------------------------------

// Disabled, the helper never calls the handler; enabled, it switches automatic transactions
// on for its scope and off when the scope ends, also through an exception.
TEST_F(SyncEngineTest, AutomaticTransactionHelperCoversItsScope)
{
    { DbSync::AutomaticTransactionHelper helper(false, *handler, 250); }
    EXPECT_TRUE(handler->AutoTransactionCalls().empty());

    try {
        DbSync::AutomaticTransactionHelper helper(true, *handler, 250);
        // Inside the scope only the switch-on, with its period of 250, has been recorded; the "-"
        // appears once the exception has unwound the helper.
        EXPECT_EQ(handler->AutoTransactionCalls(), std::vector<std::string>{"+250"});
        throw std::runtime_error("leaving the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(handler->AutoTransactionCalls(), (std::vector<std::string>{"+250", "-"}));
}

// --- Work for the GUI thread ----------------------------------------------------------------

class Recording : public DbSync::MainThreadExecutor {
public:
    Recording(std::vector<int>& order, int number, std::thread::id& thread)
        : order(order), number(number), thread(thread) {}
    // Records its number, followed by -1 if it runs on any other thread, so a misplaced item
    // breaks both the expected size and the expected sequence.
    void Execute(bool withCallbacks) override
    {
        order.push_back(number);
        if (std::this_thread::get_id() != thread)
            order.push_back(-1);
    }

private:
    std::vector<int>& order;
    int number;
    std::thread::id& thread;
};

// The queue holds 500 items: while the GUI thread is busy, the 501st producer waits until one
// has run. Items run on the GUI thread in the order they were queued.
TEST_F(SyncEngineTest, FullQueueMakesTheProducerWait)
{
    std::vector<int> order;
    std::atomic<int> queued{0};
    std::thread producer([&] {
        for (int i = 0; i < 501; ++i) {
            engine->ExecuteInMainThread(new Recording(order, i, gui));
            // Counted only after the call has returned, so a producer blocked on its 501st item
            // leaves this at 500.
            ++queued;
        }
    });
    const auto start = std::chrono::steady_clock::now();
    // Sleeping rather than running the event loop keeps the queue from draining. The ten-second
    // limit stops a stuck producer from hanging this wait.
    while (queued < 500 && ElapsedMilliseconds(start) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Gives the producer time to get a 501st item in if the queue would take it; without this
    // pause, reading 500 would not show that it is blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(queued, 500);
    EXPECT_TRUE(order.empty());

    EXPECT_TRUE(RunLoopUntil([&] { return order.size() >= 501; }));
    // Joining before the loop has run would deadlock, as the producer waits for room that only
    // this thread can make.
    producer.join();
    EXPECT_EQ(queued, 501);
    ASSERT_EQ(order.size(), 501u);
    for (int i = 0; i < 501; ++i)
        EXPECT_EQ(order[i], i);
}

// --- Conflict reports -----------------------------------------------------------------------

TEST(DbSyncError, ReportsAreCollectedOnce)
{
    // The collected reports are shared by the whole process, so the count of two below relies on
    // none being left over when this test starts.
    DbSyncError::LogSyncError("ConfigurableWindowTableTypeAccess (12) : <ul>");
    DbSyncError::LogSyncError("<li>Name : a ==> b</li>");
    const MyArray<MyString> first = DbSyncError::GetAllErrors();
    ASSERT_EQ(first.GetSize(), 2u);
    EXPECT_STREQ(first.GetElement(0).GetCString(), "ConfigurableWindowTableTypeAccess (12) : <ul>");
    EXPECT_STREQ(first.GetElement(1).GetCString(), "<li>Name : a ==> b</li>");
    // The first call emptied the collection as it returned the reports in the order they were
    // logged.
    EXPECT_EQ(DbSyncError::GetAllErrors().GetSize(), 0u);
}

}  // namespace
