// The PostgreSQL engine beside the client library used directly, on the same statements:
// 10,000 single-row INSERTs in one transaction, and a SELECT of 10,000 rows through Execute
// and through the row callback.
//
// Needs the test cluster: KYL_TEST_PG_HOST, _PORT, _USER and _PASSWORD (scripts/pg-test-cluster.sh).
// Each run works in a database of its own, dropped at the end.
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/PgBenchSupport.h"

namespace {

using pg_bench::Run;
constexpr int kRows = 10000;

// The bench database with one table of plain rows, and the engine's instance on it.
class Fixture : public pg_bench::Database {
public:
    Fixture()
        : pg_bench::Database("kyl_bench_", "CREATE TABLE bench_rows (id integer, name text, amount integer)"),
          engine(&PostgresqlDataBase::GetInstance("Tulvo", ""))
    {
    }

    void Fill()
    {
        Run(direct, "TRUNCATE bench_rows");
        Run(direct, "INSERT INTO bench_rows SELECT i, 'Patient name ' || i, i * 3 "
                    "FROM generate_series(1, " + std::to_string(kRows) + ") AS i");
    }

    PostgresqlDataBase* engine = nullptr;
};

Fixture* Shared(benchmark::State& state)
{
    if (std::getenv("KYL_TEST_PG_PORT") == nullptr) {
        state.SkipWithError("KYL_TEST_PG_PORT unset: start the test cluster first");
        return nullptr;
    }
    static Fixture fixture;
    if (!fixture.Ready()) {
        state.SkipWithError("cannot connect to the test cluster");
        return nullptr;
    }
    return &fixture;
}

std::string InsertStatement(int i)
{
    return "INSERT INTO bench_rows VALUES (" + std::to_string(i) + ", 'Patient name " +
           std::to_string(i) + "', " + std::to_string(i * 3) + ")";
}

// Times `insert` (the kRows rows in one transaction) on the shared fixture, each time into an
// emptied table.
template <class Insert>
void TimeInserts(benchmark::State& state, Insert insert)
{
    Fixture* f = Shared(state);
    if (f == nullptr)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Run(f->direct, "TRUNCATE bench_rows");
        state.ResumeTiming();
        insert(*f);
    }
}

void BM_EngineInsert10k(benchmark::State& state)
{
    TimeInserts(state, [](Fixture& f) {
        f.engine->BeginTransaction();
        for (int i = 0; i < kRows; ++i)
            f.engine->Execute(MyString("%s", InsertStatement(i).c_str()));
        f.engine->CommitTransaction();
    });
}

void BM_LibpqInsert10k(benchmark::State& state)
{
    TimeInserts(state, [](Fixture& f) {
        Run(f.direct, "BEGIN TRANSACTION");
        for (int i = 0; i < kRows; ++i)
            Run(f.direct, InsertStatement(i));
        Run(f.direct, "COMMIT TRANSACTION");
    });
}

const char* const kSelect = "SELECT id, name, amount FROM bench_rows ORDER BY id";

// Times `select` (kSelect read once) on the shared fixture, its table filled with kRows rows.
template <class Select>
void TimeSelects(benchmark::State& state, Select select)
{
    Fixture* f = Shared(state);
    if (f == nullptr)
        return;
    f->Fill();
    for (auto _ : state)
        select(*f);
}

void BM_EngineSelect10k(benchmark::State& state)
{
    TimeSelects(state, [](Fixture& f) {
        const MyArray<MyArray<DataBase::result_t>> rows = f.engine->Execute(kSelect);
        benchmark::DoNotOptimize(rows.GetSize());
    });
}

// The callback's caller reads every cell, as the direct reader below does.
int CountRowBytes(void* total, int columnCount, const MyString* values, const MyString*)
{
    for (int c = 0; c < columnCount; ++c)
        *static_cast<size_t*>(total) += values[c].Size();
    return 0;
}

void BM_EngineSelectCb10k(benchmark::State& state)
{
    TimeSelects(state, [](Fixture& f) {
        size_t bytes = 0;
        f.engine->ExecuteCb(kSelect, &CountRowBytes, &bytes);
        benchmark::DoNotOptimize(bytes);
    });
}

// The direct reader reads every cell, as a caller of the client library would.
void BM_LibpqSelect10k(benchmark::State& state)
{
    TimeSelects(state, [](Fixture& f) {
        PGresult* result = PQexec(f.direct, kSelect);
        size_t bytes = 0;
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                bytes += std::strlen(PQgetvalue(result, r, c));
        benchmark::DoNotOptimize(bytes);
        PQclear(result);
    });
}

}  // namespace

BENCHMARK(BM_EngineInsert10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpqInsert10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineSelect10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineSelectCb10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpqSelect10k)->Unit(benchmark::kMillisecond)->UseRealTime();
