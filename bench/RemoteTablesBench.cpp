// The generated remote classes beside the client library used directly, sending the same
// statement texts on its own connection: saves of 10,000 new and of 10,000 changed buffer
// rows in one transaction, the static getter without a live object, SearchByFKId, and
// GetByTableDataID answering 10,000 rows (also with a live object on each row).
//
// Needs the test cluster (see RemoteBenchSupport.h).
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataBufferAccess.h"
#include "bench/RemoteBenchSupport.h"

namespace {

using remote_bench::Run;
using remote_bench::Text;
using Access = PgConfigurableWindowTableDataBufferAccess;
constexpr int kRows = 10000;
const MyString kDefault;

// The bench database and the buffer rows of the runs.
class Fixture : public remote_bench::Database {
public:
    void Empty() { Run(direct, "TRUNCATE \"ConfigurableWindowTableDataBuffer\" RESTART IDENTITY"); }
    // kRows rows of one record and sub-table, put in directly.
    void Fill()
    {
        Empty();
        Run(direct, "INSERT INTO \"ConfigurableWindowTableDataBuffer\" (\"TableDataID_BV\", \"TableDataID_CID\", "
                    "\"TableDataID_CEID\", \"SubTableId\", \"BufferEntries_0\") SELECT 1, -1, 4, 2, '\\x0102'::bytea "
                    "FROM generate_series(1, " + std::to_string(kRows) + ")");
    }
};

Fixture& Bench()
{
    static Fixture fixture;
    return fixture;
}

Buffer Bytes(int i)
{
    Buffer buffer;
    const uint8_t bytes[] = {uint8_t(i), uint8_t(i >> 8), 0x5C, 0x27, 0x00, 0xFF, 0x10, 0x20};
    buffer.PushPod(sizeof bytes, bytes);
    return buffer;
}

// The raw counterpart of an insert: the same INSERT ... RETURNING and identity read.
void RawInsert(PGconn* connection, int i)
{
    const std::string insert =
        "INSERT INTO \"ConfigurableWindowTableDataBuffer\" (\"TableDataID_BV\", \"TableDataID_CID\", \"TableDataID_CEID\", "
        "\"TableId\", \"SubTableId\", \"BufferEntries_0\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
        "\"DbSyncFKClientEntryId\") VALUES (1, -1, " + std::to_string(i) + ", 0, 0, " + Text(Bytes(i).ToDbString(POSTGRESQL_STATEMENT)) +
        ", -1, -1, -1) RETURNING \"entry_id\"";
    PGresult* result = PQexec(connection, insert.c_str());
    const std::string id = PQgetvalue(result, 0, 0);
    PQclear(result);
    result = PQexec(connection, ("SELECT \"entry_id\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
                                 "\"DbSyncFKClientEntryId\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE \"entry_id\" = " +
                                 id + " ").c_str());
    benchmark::DoNotOptimize(std::strtoll(PQgetvalue(result, 0, 3), nullptr, 10));
    PQclear(result);
}

void BM_SaveNew_Class(benchmark::State& state)
{
    Fixture& f = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        f.Empty();
        state.ResumeTiming();
        Access::BeginTransaction(kDefault);
        for (int i = 0; i < kRows; ++i) {
            Access row;
            row.SetTableDataID_CEID(Int32(i));
            row.SetBufferEntries_0(Bytes(i));
            row.Save(false);
        }
        Access::CommitTransaction(kDefault);
    }
}

void BM_SaveNew_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        f.Empty();
        state.ResumeTiming();
        Run(f.direct, "BEGIN TRANSACTION");
        for (int i = 0; i < kRows; ++i)
            RawInsert(f.direct, i);
        Run(f.direct, "COMMIT TRANSACTION");
    }
}

void BM_SaveChanged_Class(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    std::vector<std::unique_ptr<Access>> rows;
    for (int i = 1; i <= kRows; ++i)
        rows.push_back(std::make_unique<Access>(DbId(i), kDefault));
    int round = 0;
    for (auto _ : state) {
        ++round;
        Access::BeginTransaction(kDefault);
        for (int i = 0; i < kRows; ++i) {
            rows[i]->SetBufferEntries_0(Bytes(i + round));
            rows[i]->Save(false);
        }
        Access::CommitTransaction(kDefault);
    }
}

void BM_SaveChanged_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    int round = 0;
    for (auto _ : state) {
        ++round;
        Run(f.direct, "BEGIN TRANSACTION");
        for (int i = 0; i < kRows; ++i)
            Run(f.direct, "UPDATE \"ConfigurableWindowTableDataBuffer\" SET \"BufferEntries_0\" = " +
                              Text(Bytes(i + round).ToDbString(POSTGRESQL_STATEMENT)) + " WHERE entry_id = " + std::to_string(i + 1));
        Run(f.direct, "COMMIT TRANSACTION");
    }
}

void BM_StaticGetter_Class(benchmark::State& state)
{
    Bench().Fill();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Access::GetBufferEntries_0(DbId(1 + (i++ % kRows)), kDefault));
}

void BM_StaticGetter_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    int i = 0;
    for (auto _ : state) {
        PGresult* result = PQexec(f.direct, ("SELECT \"BufferEntries_0\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE \"entry_id\" = " +
                                             std::to_string(1 + (i++ % kRows))).c_str());
        Buffer value;
        value.FromDbString(MyString("%s", PQgetvalue(result, 0, 0)), POSTGRESQL_STATEMENT);
        benchmark::DoNotOptimize(value);
        PQclear(result);
    }
}

void BM_SearchByFKId_Class(benchmark::State& state)
{
    Bench().Fill();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Access::SearchByFKId(Int64(-1), Int64(-1), Int32(1 + (i++ % kRows)), kDefault));
}

void BM_SearchByFKId_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    int i = 0;
    for (auto _ : state) {
        PGresult* result = PQexec(f.direct, ("SELECT \"entry_id\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE "
                                             "\"DbSyncFKBackupVersion\" = -1  AND \"DbSyncFKClientUniqueId\" = -1  AND "
                                             "\"DbSyncFKClientEntryId\" = " + std::to_string(1 + (i++ % kRows)) + " ").c_str());
        std::vector<int> ids;
        for (int r = 0; r < PQntuples(result); ++r)
            ids.push_back(std::atoi(PQgetvalue(result, r, 0)));
        benchmark::DoNotOptimize(ids);
        PQclear(result);
    }
}

void BM_GetByTableDataID_Class(benchmark::State& state)
{
    Bench().Fill();
    std::vector<std::unique_ptr<Access>> rows;
    if (state.range(0) != 0)
        for (int i = 1; i <= kRows; ++i)
            rows.push_back(std::make_unique<Access>(DbId(i), kDefault));
    for (auto _ : state) {
        const auto found = Access::GetByTableDataID(Int64(1), Int64(-1), Int32(4), ConfigurableWindow::SubTableId::From(2), kDefault);
        if (found.GetSize() != kRows)
            state.SkipWithError("wrong row count");
    }
}

void BM_GetByTableDataID_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    for (auto _ : state) {
        PGresult* result = PQexec(f.direct, "SELECT \"entry_id\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE "
                                            "\"TableDataID_BV\" = 1  AND \"TableDataID_CID\" = -1  AND \"TableDataID_CEID\" = 4  "
                                            "AND \"SubTableId\" = 2 ");
        std::vector<DbId> ids;
        ids.reserve(PQntuples(result));
        for (int r = 0; r < PQntuples(result); ++r)
            ids.emplace_back(std::atoi(PQgetvalue(result, r, 0)));
        if (ids.size() != kRows)
            state.SkipWithError("wrong row count");
        PQclear(result);
    }
}

}  // namespace

BENCHMARK(BM_SaveNew_Class)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveNew_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveChanged_Class)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveChanged_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StaticGetter_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticGetter_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchByFKId_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchByFKId_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetByTableDataID_Class)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetByTableDataID_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
