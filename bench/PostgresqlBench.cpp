// The PostgreSQL engine beside the client library used directly, on the same statements:
// 10,000 single-row INSERTs in one transaction, and a SELECT of 10,000 rows through Execute
// and through the row callback.
//
// Needs the test cluster: KYL_TEST_PG_HOST, _PORT, _USER and _PASSWORD (scripts/pg-test-cluster.sh).
// Each run works in a database of its own, dropped at the end.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

constexpr int kRows = 10000;

const char* Variable(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

class BenchSettings : public PostgresqlDataBase::RegistrationInfo {
public:
    explicit BenchSettings(std::string database) : m_database(std::move(database)) {}
    MyString GetServerAddress(const MyString&) override { return MyString("%s", Variable("KYL_TEST_PG_HOST", "127.0.0.1")); }
    uint32_t GetServerPort(const MyString&) override { return std::strtoul(Variable("KYL_TEST_PG_PORT", "0"), nullptr, 10); }
    MyString GetUserName(const MyString&) override { return MyString("%s", Variable("KYL_TEST_PG_USER", "postgres")); }
    MyString GetPassword(const MyString&) override { return MyString("%s", Variable("KYL_TEST_PG_PASSWORD", "")); }
    MyString GetDatabaseName(const MyString&) override { return MyString("%s", m_database.c_str()); }
    RegistrationInfo* Clone() const override { return new BenchSettings(m_database); }

private:
    std::string m_database;
};

PGconn* Connect(const std::string& database)
{
    PGconn* connection = PQsetdbLogin(Variable("KYL_TEST_PG_HOST", "127.0.0.1"),
                                      Variable("KYL_TEST_PG_PORT", "0"), nullptr, nullptr,
                                      database.c_str(), Variable("KYL_TEST_PG_USER", "postgres"),
                                      Variable("KYL_TEST_PG_PASSWORD", ""));
    PQclear(PQexec(connection, "SET client_encoding TO 'UTF8'; SET bytea_output=escape;"));
    return connection;
}

void Run(PGconn* connection, const std::string& sql)
{
    PQclear(PQexec(connection, sql.c_str()));
}

// The bench database, the engine's instance on it and a direct connection to it.
class Fixture {
public:
    Fixture()
        : m_registry(std::make_unique<MyStaticInitialisator>()),
          m_database("kyl_bench_" + std::to_string(getpid()))
    {
        m_cluster = Connect("postgres");
        Run(m_cluster, "CREATE DATABASE " + m_database + " ENCODING 'UTF8' TEMPLATE template0");
        direct = Connect(m_database);
        Run(direct, "CREATE TABLE bench_rows (id integer, name text, amount integer)");
        PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Tulvo", BenchSettings(m_database));
        PostgresqlDataBase::DisableConfirmation();
        engine = &PostgresqlDataBase::GetInstance("Tulvo", "");
    }
    ~Fixture()
    {
        PQfinish(direct);
        m_registry.reset();
        Run(m_cluster, "DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)");
        PQfinish(m_cluster);
    }

    bool Ready() const { return PQstatus(direct) == CONNECTION_OK; }

    void Fill()
    {
        Run(direct, "TRUNCATE bench_rows");
        Run(direct, "INSERT INTO bench_rows SELECT i, 'Patient name ' || i, i * 3 "
                    "FROM generate_series(1, " + std::to_string(kRows) + ") AS i");
    }

    PGconn* direct = nullptr;
    PostgresqlDataBase* engine = nullptr;

private:
    std::unique_ptr<MyStaticInitialisator> m_registry;
    std::string m_database;
    PGconn* m_cluster = nullptr;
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

void BM_EngineInsert10k(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (f == nullptr)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Run(f->direct, "TRUNCATE bench_rows");
        state.ResumeTiming();
        f->engine->BeginTransaction();
        for (int i = 0; i < kRows; ++i)
            f->engine->Execute(MyString("%s", InsertStatement(i).c_str()));
        f->engine->CommitTransaction();
    }
}

void BM_LibpqInsert10k(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (f == nullptr)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Run(f->direct, "TRUNCATE bench_rows");
        state.ResumeTiming();
        Run(f->direct, "BEGIN TRANSACTION");
        for (int i = 0; i < kRows; ++i)
            Run(f->direct, InsertStatement(i));
        Run(f->direct, "COMMIT TRANSACTION");
    }
}

const char* const kSelect = "SELECT id, name, amount FROM bench_rows ORDER BY id";

void BM_EngineSelect10k(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (f == nullptr)
        return;
    f->Fill();
    for (auto _ : state) {
        const MyArray<MyArray<DataBase::result_t>> rows = f->engine->Execute(kSelect);
        benchmark::DoNotOptimize(rows.GetSize());
    }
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
    Fixture* f = Shared(state);
    if (f == nullptr)
        return;
    f->Fill();
    for (auto _ : state) {
        size_t bytes = 0;
        f->engine->ExecuteCb(kSelect, &CountRowBytes, &bytes);
        benchmark::DoNotOptimize(bytes);
    }
}

// The direct reader reads every cell, as a caller of the client library would.
void BM_LibpqSelect10k(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (f == nullptr)
        return;
    f->Fill();
    for (auto _ : state) {
        PGresult* result = PQexec(f->direct, kSelect);
        size_t bytes = 0;
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                bytes += std::strlen(PQgetvalue(result, r, c));
        benchmark::DoNotOptimize(bytes);
        PQclear(result);
    }
}

}  // namespace

BENCHMARK(BM_EngineInsert10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpqInsert10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineSelect10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineSelectCb10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpqSelect10k)->Unit(benchmark::kMillisecond)->UseRealTime();
