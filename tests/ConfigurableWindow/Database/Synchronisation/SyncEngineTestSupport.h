#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/StubSyncTables.h"

// What the engine tests stand on: a fresh SQLite database file with the stub schema, the stub
// handler with three stub tables (numbers 0, 3 and 9, in that order), and the engine, all
// built on the GUI thread of the test program's toolkit application.
namespace SyncTest {

// Runs an event loop of the application's kind on this (the GUI) thread until `done` holds
// or `limit` passes; true when `done` held.
bool RunLoopUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

// A callback that records every status it is given.
struct StatusRecord {
    std::vector<int32_t> statuses;
    Callback<DbSync::SyncStatus_t> MakeCallback();
};

class SyncEngineTest : public ::testing::Test {
protected:
    static constexpr int32_t kTables[3] = {0, 3, 9};

    void SetUp() override;
    void TearDown() override;

    // Starts a run on 127.0.0.1:`port` with the scheme and the test identity; without `wait`
    // runs the loop until the callback has been called (or the limit passed). The statuses given.
    std::vector<int32_t> Run(const std::string& scheme, uint16_t port, bool wait = false,
                             bool executorFlag = true, bool automaticTransactions = false);
    void StartRun(const std::string& scheme, uint16_t port, StatusRecord& record, bool wait,
                  bool executorFlag, bool automaticTransactions);

    StubTable& Table(int32_t number);
    // The table numbers as a vector, in the handler's order.
    static std::vector<int32_t> TableNumbers() { return {kTables[0], kTables[1], kTables[2]}; }

    std::thread::id gui = std::this_thread::get_id();
    std::filesystem::path savedDirectory;
    std::unique_ptr<SQLiteDataBase> database;
    std::unique_ptr<StubHandler> handler;
    std::vector<std::unique_ptr<StubTable>> tables;
    std::unique_ptr<DbSync> engine;
};

}  // namespace SyncTest
