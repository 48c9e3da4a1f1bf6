// The generated local-cache classes against raw SQLite prepared statements on the same work,
// on the buffer-field table (21 columns, one BLOB), both on a cache the program made (the
// schema's statements and what is added to them for speed: the same indexes and triggers):
// - Save of 10,000 and of 100,000 new rows inside one transaction, each side alone and both in
//   turns in one benchmark (its ratio counters);
// - FlushAll of 100,000 cached rows with one changed column each, inside one transaction;
// - the static getter by id over a warm cache (the row is held by a row object), against a
//   prepared one-column SELECT.
// The Save benchmark also reports the memory that the cached rows take (resident set growth
// while their row objects live, divided by the row count).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataBufferAccess.h"
#include "bench/BenchSupport.h"

namespace {

// The run folders' prefix.
constexpr char kRunName[] = "cache-tables-bench";

namespace fs = std::filesystem;
using Access = CacheConfigurableWindowTableDataBufferAccess;

constexpr int kRows = 100000;
constexpr int kBlobBytes = 64;

// The run's data directory.
const fs::path& DataDir()
{
    return RunFolders(kRunName).DataDir();
}

// A database key never used before, so that every run starts from an empty file.
MyString NewKey()
{
    RunFolders(kRunName);
    static int keys = 0;
    return MyString("bench-%d", keys++);
}

Buffer Blob(int i)
{
    Buffer blob(kBlobBytes);
    for (int b = 0; b < kBlobBytes; ++b) {
        const uint8_t byte = static_cast<uint8_t>(i + b);
        blob.PushPod(1, &byte);
    }
    return blob;
}

void Fill(Access& row, int i, const Buffer& blob)
{
    row.SetTableDataID_BV(Int64(2));
    row.SetTableDataID_CID(Int64(3));
    row.SetTableDataID_CEID(Int32(i));
    row.SetTableId(ConfigurableWindow::TableId::From(7));
    row.SetSubTableId(ConfigurableWindow::SubTableId::From(1));
    row.SetBufferEntries_0(blob);
    row.SetDbSyncID(Int64(-1));
    row.SetDbSyncLocallyModified(Bool(true));
}

long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// A raw connection of its own to a fresh cache that the program made (so with the additions
// for speed, whose index on the synchronised identity every insert also writes); the
// program's connection stays open and idle.
sqlite3* RawDatabase()
{
    const MyString key = NewKey();
    Access::GetTable(key);
    const fs::path file = DataDir() / (std::string(key.GetCString()) + ".db3");
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        std::abort();
    }
    return db;
}

const char kRawInsert[] =
    "INSERT INTO ConfigurableWindowTableDataBuffer (TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, "
    "SubTableId, BufferEntries_0, DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, "
    "DbSyncInsertedClientEntryId, DbSyncDeleted, DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, "
    "DbSyncLastModifiedTimeStamp, DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, "
    "DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING entry_id";

void RawInsertRows(sqlite3* db, int count)
{
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, kRawInsert, -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        const Buffer blob = Blob(i);
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, 2);
        sqlite3_bind_int64(insert, 2, 3);
        sqlite3_bind_int(insert, 3, i);
        sqlite3_bind_int64(insert, 4, 7);
        sqlite3_bind_int64(insert, 5, 1);
        sqlite3_bind_blob(insert, 6, blob.GetDataPtr(), static_cast<int>(blob.GetSize()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 7, -1);
        for (int column = 8; column <= 20; ++column) {
            sqlite3_bind_int64(insert, column, column == 17 ? 1 : (column == 10 || column == 20 ? -1 : 0));
        }
        while (sqlite3_step(insert) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(insert, 0));
        }
    }
    sqlite3_finalize(insert);
}

// Saves `count` new rows of `key`, filled, in one transaction; the row objects stay in `rows`.
void SaveKeptRows(const MyString& key, std::vector<std::unique_ptr<Access>>& rows, int count = kRows)
{
    Access::BeginTransaction(key);
    for (int i = 0; i < count; ++i) {
        rows.push_back(std::make_unique<Access>(DbId(DbId::NEW_ID), key, false));
        Fill(*rows.back(), i, Blob(i));
        rows.back()->Save(true);
    }
    Access::CommitTransaction(key);
}

// state.range(0) new rows.
void SaveNewRows(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    long perRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const MyString key = NewKey();
        Access::GetTable(key);
        std::vector<std::unique_ptr<Access>> rows;
        rows.reserve(count);
        const long before = ResidentBytes();
        state.ResumeTiming();

        SaveKeptRows(key, rows, count);

        state.PauseTiming();
        // The first run grows the heap; later ones reuse what it freed.
        perRow = std::max(perRow, (ResidentBytes() - before) / count);
        rows.clear();
        state.ResumeTiming();
    }
    state.counters["bytes_per_cached_row"] = static_cast<double>(perRow);
    state.SetItemsProcessed(state.iterations() * count);
}

void RawSaveNewRows(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = RawDatabase();
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        RawInsertRows(db, count);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The time of the calling thread on the CPU, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The two saves of state.range(0) new rows in turns in every iteration (each goes first every
// other time), so that both meet the same load: the counters "ratio" (elapsed time) and
// "cpu_ratio" (this thread's time on the CPU, which a busy machine disturbs less) are the
// program's over the raw inserts'.
void SaveNewRowsBesideRaw(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int count = static_cast<int>(state.range(0));
    double program = 0;
    double raw = 0;
    double programCpu = 0;
    double rawCpu = 0;
    bool programFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            state.PauseTiming();
            const bool isProgram = programFirst == (turn == 0);
            MyString key;
            sqlite3* db = nullptr;
            std::vector<std::unique_ptr<Access>> rows;
            if (isProgram) {
                key = NewKey();
                Access::GetTable(key);
                rows.reserve(count);
            } else {
                db = RawDatabase();
            }
            state.ResumeTiming();
            const auto start = Clock::now();
            const double startCpu = ThreadSeconds();
            if (isProgram) {
                SaveKeptRows(key, rows, count);
            } else {
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                RawInsertRows(db, count);
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
            const double cpu = ThreadSeconds() - startCpu;
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            (isProgram ? program : raw) += elapsed;
            (isProgram ? programCpu : rawCpu) += cpu;
            state.PauseTiming();
            rows.clear();
            if (db != nullptr) {
                sqlite3_close(db);
            }
            state.ResumeTiming();
        }
        programFirst = !programFirst;
    }
    if (raw > 0 && rawCpu > 0) {
        state.counters["ratio"] = program / raw;
        state.counters["cpu_ratio"] = programCpu / rawCpu;
    }
    state.SetItemsProcessed(state.iterations() * count * 2);
}

void FlushAllModifiedRows(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const MyString key = NewKey();
        std::vector<std::unique_ptr<Access>> rows;
        rows.reserve(kRows);
        SaveKeptRows(key, rows);
        for (int i = 0; i < kRows; ++i) {
            rows[i]->SetTableDataID_CEID(Int32(i + 1));
        }
        state.ResumeTiming();

        Access::BeginTransaction(key);
        Access::FlushAll(key);
        Access::CommitTransaction(key);

        state.PauseTiming();
        rows.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void RawUpdateRows(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = RawDatabase();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        RawInsertRows(db, kRows);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_stmt* update = nullptr;
        sqlite3_prepare_v2(db, "UPDATE ConfigurableWindowTableDataBuffer SET TableDataID_CEID = ? WHERE entry_id = ?", -1,
                           &update, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_reset(update);
            sqlite3_bind_int(update, 1, i + 1);
            sqlite3_bind_int(update, 2, i + 1);
            sqlite3_step(update);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(update);

        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void StaticGetterWarmCache(benchmark::State& state)
{
    const MyString key = NewKey();
    Access row(DbId(DbId::NEW_ID), key, false);
    Fill(row, 1, Blob(1));
    row.Save(true);
    const DbId id = row.GetConfigurableWindowTableDataBufferID();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Access::GetTableDataID_CEID(id, key));
    }
    state.SetItemsProcessed(state.iterations());
}

void RawSelectById(benchmark::State& state)
{
    sqlite3* db = RawDatabase();
    RawInsertRows(db, 1);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT TableDataID_CEID FROM ConfigurableWindowTableDataBuffer WHERE entry_id = ?", -1,
                       &select, nullptr);
    for (auto _ : state) {
        sqlite3_reset(select);
        sqlite3_bind_int(select, 1, 1);
        if (sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(SaveNewRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawSaveNewRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SaveNewRowsBesideRaw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(FlushAllModifiedRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawUpdateRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StaticGetterWarmCache);
BENCHMARK(RawSelectById);
