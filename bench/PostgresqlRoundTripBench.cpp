// A save's round trips to a distant server: one record's UPDATE in a transaction through the
// engine (BeginTransaction, Execute, CommitTransaction) beside the same three statements sent
// straight through the client library, both over a loopback proxy that delays every request by
// 60 ms (30 ms each way). The time ratio is the ratio of round trips; "round_trips" counts them
// per save as the proxy relayed them.
//
// Needs the test cluster: KYL_TEST_PG_HOST, _PORT, _USER and _PASSWORD (scripts/pg-test-cluster.sh).
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/PgBenchSupport.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"

namespace {

using pg_bench::Variable;

constexpr std::chrono::milliseconds kRoundTripDelay(60);

// The bench settings with the proxy's port in place of the server's.
class ProxiedSettings : public pg_bench::BenchSettings {
public:
    ProxiedSettings(std::string database, uint32_t port) : BenchSettings(database), m_database(std::move(database)), m_port(port) {}
    uint32_t GetServerPort(const MyString&) override { return m_port; }
    RegistrationInfo* Clone() const override { return new ProxiedSettings(m_database, m_port); }

private:
    std::string m_database;
    uint32_t m_port;
};

class Fixture : public pg_bench::Database {
public:
    Fixture()
        : pg_bench::Database("kyl_bench_trips_", "CREATE TABLE patients (id integer PRIMARY KEY, name text); "
                                                 "INSERT INTO patients VALUES (1, 'Dupont')"),
          proxy(Variable("KYL_TEST_PG_HOST", "127.0.0.1"),
                static_cast<uint32_t>(std::strtoul(Variable("KYL_TEST_PG_PORT", "0"), nullptr, 10)))
    {
        const std::string name = "kyl_bench_trips_" + std::to_string(getpid());
        PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Proxied", ProxiedSettings(name, proxy.Port()));
        engine = &PostgresqlDataBase::GetInstance("Proxied", "");
        const std::string port = std::to_string(proxy.Port());
        straight = PQsetdbLogin(Variable("KYL_TEST_PG_HOST", "127.0.0.1"), port.c_str(), nullptr, nullptr,
                                name.c_str(), Variable("KYL_TEST_PG_USER", "postgres"),
                                Variable("KYL_TEST_PG_PASSWORD", ""));
        proxy.SetDelay(kRoundTripDelay);
    }
    ~Fixture() { PQfinish(straight); }

    LoopbackProxy proxy;
    PostgresqlDataBase* engine = nullptr;
    PGconn* straight = nullptr;
};

Fixture* Shared(benchmark::State& state)
{
    if (std::getenv("KYL_TEST_PG_PORT") == nullptr) {
        state.SkipWithError("KYL_TEST_PG_PORT unset: start the test cluster first");
        return nullptr;
    }
    static Fixture fixture;
    if (!fixture.Ready() || PQstatus(fixture.straight) != CONNECTION_OK) {
        state.SkipWithError("cannot connect to the test cluster");
        return nullptr;
    }
    return &fixture;
}

template <class Save>
void TimeSaves(benchmark::State& state, Save&& save)
{
    Fixture* fixture = Shared(state);
    if (fixture == nullptr)
        return;
    const uint64_t before = fixture->proxy.Requests();
    int i = 0;
    for (auto _ : state)
        save(*fixture, ++i);
    state.counters["round_trips"] = benchmark::Counter(static_cast<double>(fixture->proxy.Requests() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_EngineSave(benchmark::State& state)
{
    TimeSaves(state, [](Fixture& fixture, int i) {
        fixture.engine->BeginTransaction();
        fixture.engine->Execute(MyString("UPDATE patients SET name = 'Name %d' WHERE id = 1", i));
        fixture.engine->CommitTransaction();
    });
}

void BM_LibpqSave(benchmark::State& state)
{
    TimeSaves(state, [](Fixture& fixture, int i) {
        pg_bench::Run(fixture.straight, "BEGIN TRANSACTION");
        pg_bench::Run(fixture.straight, "UPDATE patients SET name = 'Name " + std::to_string(i) + "' WHERE id = 1");
        pg_bench::Run(fixture.straight, "COMMIT TRANSACTION");
    });
}

}  // namespace

BENCHMARK(BM_EngineSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_LibpqSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
