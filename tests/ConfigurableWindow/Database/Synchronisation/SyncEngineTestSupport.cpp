#include "tests/ConfigurableWindow/Database/Synchronisation/SyncEngineTestSupport.h"

#include <atomic>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyFileSystemAccess.h"
#include "tests/Utilities/EventLoopTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"

namespace SyncTest {

namespace {

std::atomic<int> databaseCounter{0};

void Note(const DbSync::SyncStatus_t& status, StatusRecord*& record)
{
    record->statuses.push_back(status);
}

}  // namespace

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    return testsupport::RunEventLoopUntil(done, limit);
}

Callback<DbSync::SyncStatus_t> StatusRecord::MakeCallback()
{
    return Callback<DbSync::SyncStatus_t>(&Note, this);
}

void SyncEngineTest::SetUp()
{
    savedDirectory = std::filesystem::current_path();
    const std::string file = WorkFolder() + "/engine-" + std::to_string(databaseCounter++) + ".db3";
    database = std::make_unique<SQLiteDataBase>(MyFileSystemAccess::GetFileName(MyString("%s", file.c_str())));
    CreateStubSchema(*database);
    handler = std::make_unique<StubHandler>(*database);
    for (int32_t number : kTables) {
        tables.push_back(std::make_unique<StubTable>(number, *database, *handler, gui));
        handler->RegisterTable(*tables.back());
    }
    engine = std::make_unique<DbSync>(*handler);
    // Bounded waits everywhere: a client that goes wrong fails the test instead of hanging it.
    ConfigurationManager::WriteString("Synchronisation", "ReadTimeout", "5000");
    ConfigurationManager::WriteString("Synchronisation", "AllowPlainTextAccessToken", "1");
}

void SyncEngineTest::TearDown()
{
    engine.reset();
    handler.reset();
    tables.clear();
    database.reset();
    std::filesystem::current_path(savedDirectory);
}

StubTable& SyncEngineTest::Table(int32_t number)
{
    for (auto& table : tables) {
        if (table->GetSyncTableNumber() == number)
            return *table;
    }
    throw std::runtime_error("no such stub table");
}

void SyncEngineTest::StartRun(const std::string& scheme, uint16_t port, StatusRecord& record, bool wait,
                              bool executorFlag, bool automaticTransactions)
{
    const MyString address("%s:127.0.0.1:%u", scheme.c_str(), static_cast<unsigned>(port));
    engine->PerformSync(record.MakeCallback(), address, MyString("%s", TrustFile().c_str()), "7", "alice",
                        "token-xyz", "host-1", "fingerprint-1", "7", wait, nullptr, executorFlag,
                        automaticTransactions);
}

std::vector<int32_t> SyncEngineTest::Run(const std::string& scheme, uint16_t port, bool wait,
                                         bool executorFlag, bool automaticTransactions)
{
    StatusRecord record;
    StartRun(scheme, port, record, wait, executorFlag, automaticTransactions);
    if (!wait)
        RunLoopUntil([&] { return !record.statuses.empty(); });
    return record.statuses;
}

}  // namespace SyncTest
