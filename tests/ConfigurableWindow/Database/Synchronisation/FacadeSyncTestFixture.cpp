/*
 * Builds a fresh cache file for a test, runs the real synchronisation handler against a scripted
 * server on loopback and returns the status a run ended with. SetUp leaves handler, engine and
 * script ready; Run starts a server from the script and a store, then RunAgainst starts the client
 * and turns the event loop until a status arrives. The store outlives each server, so a later run
 * finds the rows of an earlier one. A second client is this same program started as a child
 * process, which learns its port, trust file and output path from environment variables.
 */
#include "tests/ConfigurableWindow/Database/Synchronisation/FacadeSyncTestFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeAccess.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyFileSystemAccess.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncEngineTestSupport.h"
#include "tests/Utilities/FilesTestSupport.h"

namespace SyncTest {

// Each pair is a table number and its count of texts per row, in the client's table order. {0, 12}
// matches the twelve texts ServerRow fills in, so a new travelling column changes both.
const std::vector<std::pair<int32_t, uint32_t>> kFacadeTables = {
    {0, 12}, {1, 32}, {2, 17}, {3, 22}, {4, 5},   {5, 5},   {6, 5},  {7, 7},
    {8, 6},  {9, 1},  {10, 15}, {11, 10}, {12, 20}, {13, 6}, {14, 7},
    {15, 3}, {16, 9}, {17, 2}, {18, 9}, {19, 9}, {20, 14}, {21, 11}};

void FacadeSyncBuilderTest::SetUp()
{
    const std::filesystem::path dataDir = std::filesystem::path(WorkFolder()) / "data";
    std::filesystem::create_directories(dataDir);
    ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", dataDir.c_str()));
    {
        // The inner scope destroys creator, and with it this connection, before the handler is
        // first used below.
        std::ifstream in(KYL_TULVO_SCHEMA_SCRIPT, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A script that cannot be opened also leaves the text empty, so this catches a wrong path
        // too.
        ASSERT_FALSE(text.str().empty());
        SQLiteDataBase creator(MyFileSystemAccess::GetFileName(MyString("%s", (dataDir / "Tulvo.db3").c_str())));
        creator.BeginTransaction();
        // Passed through "%s" because MyString formats its first argument: a percent sign in the
        // SQL would otherwise be read as a conversion.
        creator.Execute(MyString("%s", text.str().c_str()));
        // The runs count the rows of their own tables.
        creator.Execute(MyString("%s", kRemoveReadyMadeConfiguration));
        // Runs inside the open transaction, after the ready-made rows are gone, so what a subclass
        // adds is committed together with the schema.
        PrepareCache(creator);
        creator.CommitTransaction();
    }
    handler = &TulvoSynchronize::Instance();
    builder = dynamic_cast<Builder*>(handler->GetSynchronisedTable(0));
    ASSERT_NE(builder, nullptr);
    engine = std::make_unique<DbSync>(*handler);
    ConfigurationManager::WriteString("Synchronisation", "ReadTimeout", "5000");
    ConfigurationManager::WriteString("Synchronisation", "AllowPlainTextAccessToken", "1");
    script.tables = kFacadeTables;
}

// Destroys the engine while the store, script and observed messages still exist; harmless when
// SetUp stopped before making it.
void FacadeSyncBuilderTest::TearDown() { engine.reset(); }

// The script holds only a raw pointer to the TLS context, so the context is declared before the
// server and outlives it. The pointer is cleared before returning, or the next plain run would
// carry a dangling one. A server error fails the test but the client's status is still returned.
int32_t FacadeSyncBuilderTest::Run(bool tls, ModelStore& with)
{
    ServerContext context = MakeServerContext(Trusted());
    if (tls)
        script.tlsContext = context.get();
    SyncTestServer server(MakeModelScript(script, with, observed));
    const int32_t status = RunAgainst(server.Port(), tls, TrustFile());
    EXPECT_EQ(server.Finish(), "");
    script.tlsContext = nullptr;
    return status;
}

int32_t FacadeSyncBuilderTest::RunAgainst(uint16_t port, bool tls, const std::string& trustFile)
{
    StatusRecord record;
    const MyString address("%s:127.0.0.1:%u", tls ? "syncs" : "sync", static_cast<unsigned>(port));
    handler->PerformSync(*engine, record.MakeCallback(), address, MyString("%s", trustFile.c_str()), "7", "alice",
                         "token-xyz", "host-1", "fingerprint-1", "7", false, nullptr, true, false);
    // The status comes through the callback, so the loop has to turn here; -1 below means the wait
    // ended without one.
    RunLoopUntil([&] { return !record.statuses.empty(); });
    return record.statuses.empty() ? -1 : record.statuses[0];
}

// Client id 77 differs from the 100 that FirstSync obtains, so the row counts as another client's.
// Its DbSyncID and last-modified stamp keep their -1 defaults for the caller or the store to fill.
ModelRow FacadeSyncBuilderTest::ServerRow(const char* name, int32_t tableId)
{
    ModelRow row;
    row.insertedClientUniqueId = 77;
    row.insertedClientEntryId = 3;
    row.fkBackupVersion = 2;
    row.fkClientUniqueId = 77;
    row.fkClientEntryId = 3;
    row.texts = {std::to_string(tableId), name, "4", "<x/>", "1", "0", "2", "0", "0", "0", "0", "1"};
    return row;
}

// Works in two steps: the facade creates the row and yields its id, then the cache class
// overwrites the bookkeeping columns. The order matters, as the flags in `wanted` must have the
// last word over what the facade's save recorded.
int32_t FacadeSyncBuilderTest::MakeLocalRow(const LocalRowShape& wanted)
{
    using Cache = CacheConfigurableWindowTableTypeAccess;
    int32_t id;
    {
        ConfigurableWindowTableTypeAccess made(DbId(DbId::NEW_ID), true);
        made.SetTableId(ConfigurableWindow::TableId::From(21));
        made.SetName(MyString("%s", wanted.name));
        made.Save(true);
        id = made.GetConfigurableWindowTableTypeID().GetId();
    }
    Cache row(DbId(id, 0), Cache::DefaultDbPath, true);
    row.SetDbSyncID(Int64(wanted.dbSyncId));
    row.SetDbSyncInsertedBackupVersion(Int64(wanted.insertedBackupVersion));
    row.SetDbSyncInsertedClientUniqueId(Int64(100));
    row.SetDbSyncLastModifiedBackupVersion(Int64(wanted.stampVersion));
    row.SetDbSyncLastModifiedTimeStamp(Int64(wanted.stampTime));
    row.SetDbSyncRemovedFromServer(Bool(wanted.removedFromServer));
    row.SetDbSyncLocallyDeleted(Bool(wanted.locallyDeleted));
    row.SetDbSyncLocallyModified(Bool(wanted.locallyModified));
    row.SetDbSyncShallDelete(Bool(wanted.shallDelete));
    row.Save(true);
    return id;
}

// Leaves script.answer at 1, so a test that wants a refresh only must set it to 0 afterwards. A
// failed ASSERT leaves just this method, not the calling test.
void FacadeSyncBuilderTest::FirstSync()
{
    script.answer = 1;
    ASSERT_EQ(Run(), 0);
    observed = ModelObserved();
}

// Types 8 (table 0), 8 (table 1) and 12 (no table, -1) give 8, 12.
std::vector<uint32_t> FacadeSyncBuilderTest::Types(const std::vector<ModelMessage>& messages)
{
    std::vector<uint32_t> types;
    for (const ModelMessage& m : messages)
        if (m.table == 0 || m.table == -1)
            types.push_back(m.type);
    return types;
}

std::vector<ModelMessage> FacadeSyncBuilderTest::OfTable(const std::vector<ModelMessage>& messages, int32_t table)
{
    std::vector<ModelMessage> mine;
    for (const ModelMessage& m : messages)
        if (m.table == table)
            mine.push_back(m);
    return mine;
}

// Anything but one row with one cell is a non-fatal failure and yields an empty string. The
// explicit size keeps a value containing a zero byte whole.
std::string CacheValue(const std::string& sql)
{
    using Cache = CacheConfigurableWindowTableTypeAccess;
    const auto rows = Cache::GetTable(Cache::DefaultDbPath).database->Execute(MyString("%s", sql.c_str()));
    if (rows.GetSize() != 1 || rows.GetElement(0).GetSize() != 1) {
        ADD_FAILURE() << "expected one value from: " << sql;
        return {};
    }
    const MyString& value = rows.GetElement(0).GetElement(0).value;
    return std::string(value.GetCString(), value.Size());
}

void CacheExecute(const std::string& sql)
{
    using Cache = CacheConfigurableWindowTableTypeAccess;
    Cache::GetTable(Cache::DefaultDbPath).database->Execute(MyString("%s", sql.c_str()));
}

namespace {
constexpr const char* kSecondClientPort = "KYL_SECOND_CLIENT_PORT";
constexpr const char* kSecondClientTrust = "KYL_SECOND_CLIENT_TRUST";
constexpr const char* kSecondClientOutput = "KYL_SECOND_CLIENT_OUTPUT";
}  // namespace

int FacadeSyncBuilderTest::RunSecondClient(const std::string& test, uint16_t port, const std::string& output)
{
    // A restore takes a few seconds, under a loaded machine some more; far below the test's own
    // limit, so a client that hangs is reported with what it wrote instead of silencing the test.
    constexpr std::chrono::seconds kLimit(120);
    // gtest skips DISABLED_ tests even when the filter names them, so without the second flag the
    // child would run nothing.
    ChildProcess child({"--gtest_filter=" + test, "--gtest_also_run_disabled_tests"},
                       {std::string(kSecondClientPort) + "=" + std::to_string(port),
                        std::string(kSecondClientTrust) + "=" + TrustFile(),
                        std::string(kSecondClientOutput) + "=" + output},
                       true);
    std::string written;
    const int status = child.Finish(written, kLimit);
    if (child.TimedOut())
        ADD_FAILURE() << "the second client " << test << " was still running after " << kLimit.count()
                      << " s and was killed; it wrote:\n"
                      << written;
    else if (status != 0)
        ADD_FAILURE() << "the second client " << test << " ended with " << status << "; it wrote:\n" << written;
    return status;
}

// The port variable alone decides whether this is a child; RunSecondClient sets all three
// together.
bool FacadeSyncBuilderTest::SecondClient(SecondClient_t& where)
{
    const char* port = std::getenv(kSecondClientPort);
    if (port == nullptr)
        return false;
    where.port = static_cast<uint16_t>(std::atoi(port));
    where.trustFile = std::getenv(kSecondClientTrust);
    where.output = std::getenv(kSecondClientOutput);
    return true;
}

// Works on a copy of the script and its own observed messages, so the fixture's stay as they were.
// The server is up before the child starts, since the child needs its port.
std::string FacadeSyncBuilderTest::RestoreInSecondClient(const std::string& test)
{
    ServerContext context = MakeServerContext(Trusted());
    ModelScript second = script;
    second.answer = 1;
    second.tlsContext = context.get();
    ModelObserved secondObserved;
    SyncTestServer server(MakeModelScript(second, store, secondObserved));
    const std::string output = WorkFolder() + "/second-client.txt";
    // Removes an earlier run's output, which would otherwise pass for the result of a child that
    // wrote nothing.
    std::filesystem::remove(output);
    RunSecondClient(test, server.Port(), output);
    EXPECT_EQ(server.Finish(), "");
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace SyncTest
