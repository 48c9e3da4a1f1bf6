// The facades' synchronisation beside the raw work it stands for, in one program:
//   - the upload of 100,000 modified table-type rows (StartSync: the query, message 10 per row,
//     the end message) over loopback, beside the same SELECT through sqlite3 writing the same
//     bytes to a raw socket;
//   - 100,000 rows changed on the server (message 16) read from the channel and applied by the
//     builder's work items, beside the local-cache class saving the same rows;
//   - 100,000 text-bank rows of a restore (message 5) read from the channel and applied by the
//     text bank's builder, beside the local-cache class saving the same rows.
// The server end is the channel tests' loopback server; it drains or produces as fast as it
// can. Both sides of the second and third pairs run in one transaction of the local cache.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/SyncBenchSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestCertificate.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

namespace {

using namespace SyncTest;
using Cache = CacheConfigurableWindowTableTypeAccess;
using Facade = ConfigurableWindowTableTypeAccess;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::TableId;
using TextCache = CacheConfigurableWindowTableDataTextAccess;
using TextFacade = ConfigurableWindowTableDataTextAccessImpl;

constexpr int kRows = 100000;

// The builder's hooks for the second pair: a builder of its own, reading message 16 bodies.
class BenchBuilder : public Facade::Builder {
public:
    Executor_t ReadChange(DbSync& engine, Communication& channel) { return ReadServerChange(engine, channel); }
};
// The same for the text bank's restore, reading message 5 bodies.
class BenchTextBuilder : public TextFacade::Builder {
public:
    Executor_t ReadRestored(DbSync& engine, Communication& channel) { return ReadRestoreEntry(engine, channel); }
};

// A local cache made from the packaged script, with kRows modified synchronised rows, the
// trust file and the synchronisation handler.
class Setting {
public:
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    const std::string& TrustFile() const { return m_folders.TrustFile(); }
    const std::string& CacheFile() const { return m_cacheFile; }

private:
    Setting()
        : m_folders("Facade sync bench server", "facade-sync-bench", true),
          m_cacheFile((m_folders.Folders().DataDir() / "Tulvo.db3").string())
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, m_cacheFile,
                    {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
                     ") INSERT INTO ConfigurableWindowTableType (TableId, Name, DisplayOrder, XmlDisplayData, "
                     "NbWritableTextTables, NbWritablePhoneticTextTables, NbWritableTableTables, NbWritableBufferTables, "
                     "NbReadOnlyTextTables, NbWReadOnlyPhoneticTextTables, NbReadOnlyTableTables, NbReadOnlyBufferTables, "
                     "DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, "
                     "DbSyncDeleted, DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, "
                     "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
                     "DbSyncFKClientUniqueId, DbSyncFKClientEntryId) SELECT i, 'Table type ' || i, i, '<box x=\"' || i || "
                     "'\"/>', 1, 0, 2, 0, 0, 0, 1, 0, 4294967296 + i, 7, 100, i, 0, 0, 7, 1000 + i, 0, 0, 1, 7, 100, i "
                     "FROM n"});
        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
        TulvoSynchronize::Instance();
    }

    TrustedServerFolders m_folders;
    std::string m_cacheFile;
};

std::unique_ptr<Communication> Open(const SyncTestServer& server)
{
    return OpenChannel(server, Setting::Get().TrustFile(), 60000);
}

// --- The upload of modified rows ------------------------------------------------------------

void BM_StartSyncModifiedRows(benchmark::State& state)
{
    Setting::Get();
    DbSync engine(TulvoSynchronize::Instance());
    auto* builder = dynamic_cast<SyncTableBuilder*>(TulvoSynchronize::Instance().GetSynchronisedTable(0));
    SyncTestServer server([](Session& session) { Drain(session.FromClient()); });
    {
        std::unique_ptr<Communication> channel = Open(server);
        for (auto _ : state)
            builder->StartSync(engine, *channel);
    }
    server.Finish();
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StartSyncModifiedRows)->Unit(benchmark::kMillisecond)->UseRealTime();

int RawModifiedRow(void* data, int, char** values, char**)
{
    std::string& out = *static_cast<std::string*>(data);
    out += LE(10, 4);
    out += LE(0, 4);
    out += LE(static_cast<uint32_t>(std::atoi(values[0])), 4);
    for (int i = 1; i <= 4; ++i)
        out += LE(static_cast<uint64_t>(std::strtoll(values[i], nullptr, 10)), 8);
    for (int i = 5; i < 17; ++i)
        AppendText(out, values[i] != nullptr ? values[i] : "");
    return 0;
}

void BM_RawSelectToSocket(benchmark::State& state)
{
    Setting::Get();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Setting::Get().CacheFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    const char* query =
        "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,"
        "DbSyncLastModifiedTimeStamp,TableId,Name,DisplayOrder,XmlDisplayData,NbWritableTextTables,"
        "NbWritablePhoneticTextTables,NbWritableTableTables,NbWritableBufferTables,NbReadOnlyTextTables,"
        "NbWReadOnlyPhoneticTextTables,NbReadOnlyTableTables,NbReadOnlyBufferTables FROM ConfigurableWindowTableType "
        "WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id";
    {
        RawPair pair(Drain);
        std::string out;
        for (auto _ : state) {
            out.clear();
            sqlite3_exec(db, query, &RawModifiedRow, &out, nullptr);
            out += LE(11, 4) + LE(0, 4) + LE(static_cast<uint64_t>(-1), 8);
            pair.Send(out.data(), out.size());
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawSelectToSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Rows changed on the server -------------------------------------------------------------

int64_t nextServerId = 10000000;

// Three runs of kRows messages made by `messages` from the next server ids on, served in one
// go. Each iteration reads one run from the channel (type and table number first) and applies
// every message through the work item that `read` of a `Builder` of its own gives, in one
// transaction of `Cache`.
template <class Cache, class Builder, class Read>
void ApplyServed(benchmark::State& state, std::string (*messages)(int64_t), Read read)
{
    Setting::Get();
    DbSync engine(TulvoSynchronize::Instance());
    Builder builder;
    std::vector<std::string> batches;
    for (int i = 0; i < 3; ++i) {
        batches.push_back(messages(nextServerId));
        nextServerId += kRows;
    }
    SyncTestServer server(Serve(batches));
    {
        std::unique_ptr<Communication> channel = Open(server);
        for (auto _ : state) {
            Cache::BeginTransaction(Cache::DefaultDbPath);
            for (int i = 0; i < kRows; ++i) {
                uint32_t type = 0;
                int32_t table = 0;
                *channel >> type >> table;
                auto executor = (builder.*read)(engine, *channel);
                executor->Execute(false);
            }
            Cache::CommitTransaction(Cache::DefaultDbPath);
        }
    }
    server.Finish();
    state.SetItemsProcessed(state.iterations() * kRows);
}

// kRows messages 16 (type and table number included) for rows new to this client.
std::string ServerChanges(int64_t firstId)
{
    std::string bytes;
    for (int i = 0; i < kRows; ++i) {
        bytes += LE(16, 4) + LE(0, 4) + LE(firstId + i, 8) + LE(7, 8) + LE(555, 8) + LE(static_cast<uint32_t>(i + 1), 4);
        bytes += LE(0, 1) + LE(0, 1) + LE(7, 8) + LE(5000 + i, 8) + LE(7, 8) + LE(555, 8) + LE(static_cast<uint32_t>(i + 1), 4);
        const std::string id = std::to_string(i);
        for (const std::string& text : {id, "Server type " + id, id, std::string("<box/>"), std::string("1"),
                                        std::string("0"), std::string("2"), std::string("0"), std::string("0"),
                                        std::string("0"), std::string("1"), std::string("0")})
            AppendText(bytes, text.c_str());
    }
    return bytes;
}

void BM_ServerChangesApplied(benchmark::State& state)
{
    ApplyServed<Cache, BenchBuilder>(state, &ServerChanges, &BenchBuilder::ReadChange);
}
BENCHMARK(BM_ServerChangesApplied)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CacheClassSavesRows(benchmark::State& state)
{
    Setting::Get();
    for (auto _ : state) {
        Cache::BeginTransaction(Cache::DefaultDbPath);
        for (int i = 0; i < kRows; ++i) {
            const int64_t id = nextServerId++;
            Cache row(DbId(DbId::NEW_ID), Cache::DefaultDbPath, true);
            row.SetTableId(TableId::From(i));
            row.SetName(MyString("Server type %d", i));
            row.SetDisplayOrder(Int32(i));
            row.SetXmlDisplayData(MyString("%s", "<box/>"));
            row.SetNbWritableTextTables(SubTableId::From(1));
            row.SetNbWritablePhoneticTextTables(SubTableId::From(0));
            row.SetNbWritableTableTables(SubTableId::From(2));
            row.SetNbWritableBufferTables(SubTableId::From(0));
            row.SetNbReadOnlyTextTables(SubTableId::From(0));
            row.SetNbWReadOnlyPhoneticTextTables(SubTableId::From(0));
            row.SetNbReadOnlyTableTables(SubTableId::From(1));
            row.SetNbReadOnlyBufferTables(SubTableId::From(0));
            SetServerBookkeeping(row, id, i + 1, 5000 + i);
            row.Save(true);
        }
        Cache::CommitTransaction(Cache::DefaultDbPath);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CacheClassSavesRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// --- Text-bank rows of a restore ----------------------------------------------------------

// The texts of restored row `i`: three of its ten entries filled, as a record's name fields.
struct RestoredTexts {
    explicit RestoredTexts(int i)
        : name("Dupont " + std::to_string(i)), street(std::to_string(i % 200) + " rue des Lilas")
    {
    }
    std::string name;
    std::string first = "Jean";
    std::string street;
};

// kRows messages 5 (type and table number included) for rows new to this client (local id
// -1), each naming record i + 1 of another client.
std::string RestoredTextRows(int64_t firstId)
{
    std::string bytes;
    for (int i = 0; i < kRows; ++i) {
        bytes += LE(5, 4) + LE(10, 4) + LE(0xFFFFFFFFu, 4);
        bytes += LE(firstId + i, 8) + LE(7, 8) + LE(555, 8) + LE(static_cast<uint32_t>(i + 1), 4);
        bytes += LE(0, 1) + LE(0, 1) + LE(7, 8) + LE(5000 + i, 8);
        bytes += LE(7, 8) + LE(555, 8) + LE(static_cast<uint32_t>(i + 1), 4);
        const RestoredTexts texts(i);
        for (const std::string& text : {std::string("7"), std::string("555"), std::to_string(i + 1),
                                        std::string("2"), std::string("1"), texts.name, texts.first, texts.street})
            AppendText(bytes, text.c_str());
        for (int entry = 3; entry < 10; ++entry)
            AppendText(bytes, "");
    }
    return bytes;
}

void BM_RestoredTextRowsApplied(benchmark::State& state)
{
    ApplyServed<TextCache, BenchTextBuilder>(state, &RestoredTextRows, &BenchTextBuilder::ReadRestored);
}
BENCHMARK(BM_RestoredTextRowsApplied)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CacheClassSavesTextRows(benchmark::State& state)
{
    Setting::Get();
    const MyString empty;
    for (auto _ : state) {
        TextCache::BeginTransaction(TextCache::DefaultDbPath);
        for (int i = 0; i < kRows; ++i) {
            const int64_t id = nextServerId++;
            const RestoredTexts texts(i);
            TextCache row(DbId(DbId::NEW_ID), TextCache::DefaultDbPath, true);
            SetServerBookkeeping(row, id, i + 1, 5000 + i);
            row.SetTableDataID_BV(Int64(7));
            row.SetTableDataID_CID(Int64(555));
            row.SetTableDataID_CEID(Int32(i + 1));
            row.SetTableId(TableId::From(2));
            row.SetSubTableId(SubTableId::From(1));
            row.SetTextEntries_0(MyString("%s", texts.name.c_str()));
            row.SetTextEntries_1(MyString("%s", texts.first.c_str()));
            row.SetTextEntries_2(MyString("%s", texts.street.c_str()));
            row.SetTextEntries_3(empty);
            row.SetTextEntries_4(empty);
            row.SetTextEntries_5(empty);
            row.SetTextEntries_6(empty);
            row.SetTextEntries_7(empty);
            row.SetTextEntries_8(empty);
            row.SetTextEntries_9(empty);
            row.Save(true);
        }
        TextCache::CommitTransaction(TextCache::DefaultDbPath);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CacheClassSavesTextRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
