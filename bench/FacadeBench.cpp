// The table-type facade in local mode against its local-cache class doing the same work, on the
// local cache "Tulvo" with this client's identity in its synchronisation record:
// - the instance getter of a stored row;
// - the setter of a stored row (alternating two values);
// - Save of 100,000 new rows inside one transaction (the facade's first save writes twice);
// - the translation of a synchronised identity into a row id among 10,000 rows, against the
//   local class's identity search.
#include <string>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "bench/BenchSupport.h"

namespace {

using Facade = ConfigurableWindowTableTypeAccess;
using Cache = CacheConfigurableWindowTableTypeAccess;

constexpr int kRows = 100000;
constexpr int kLookupRows = 10000;

// A private data directory, the registry and the local cache with an identity, made once.
class Setting {
public:
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    // A stored row of the table.
    const DbId& Row() const { return m_row; }
    // The client entry ids of the rows the translation looks up are 1 to kLookupRows.
    Setting() : m_folders("facade-bench", true)
    {
        TulvoSynchronize::Instance().CheckSyncInfo(MyString("Bench"), Int64(7), Int64(42));
        Facade::BeginTransaction();
        for (int i = 0; i < kLookupRows; ++i) {
            Facade row;
            row.SetTableId(ConfigurableWindow::TableId::From(i));
            row.SetName(MyString("Table %d", i));
            row.Save(true);
            if (i == 0)
                m_row = row.GetConfigurableWindowTableTypeID();
        }
        Facade::CommitTransaction();
    }

private:
    BenchFolders m_folders;
    DbId m_row;
};

template <class Row>
void Getter(benchmark::State& state)
{
    Row row(Setting::Get().Row());
    for (auto _ : state)
        benchmark::DoNotOptimize(row.GetName());
}
BENCHMARK_TEMPLATE(Getter, Cache);
BENCHMARK_TEMPLATE(Getter, Facade);

template <class Row>
void Setter(benchmark::State& state)
{
    Row row(Setting::Get().Row());
    const MyString names[2] = {MyString("Patients"), MyString("Actes")};
    int i = 0;
    for (auto _ : state)
        row.SetName(names[++i & 1]);
    row.ResetModificationFlags();
}
BENCHMARK_TEMPLATE(Setter, Cache);
BENCHMARK_TEMPLATE(Setter, Facade);

template <class Row>
void SaveNewRows(benchmark::State& state)
{
    Setting::Get();
    const MyString name("Nouvelle table");
    for (auto _ : state) {
        Row::BeginTransaction(Cache::DefaultDbPath);
        for (int i = 0; i < kRows; ++i) {
            Row row;
            row.SetTableId(ConfigurableWindow::TableId::From(i));
            row.SetName(name);
            row.Save(true);
        }
        state.PauseTiming();
        Row::RollbackTransaction(Cache::DefaultDbPath);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// The facade's statics take no database key: the same calls with the key dropped.
struct FacadeRow : Facade {
    static void BeginTransaction(const MyString&) { Facade::BeginTransaction(); }
    static void RollbackTransaction(const MyString&) { Facade::RollbackTransaction(); }
};
BENCHMARK_TEMPLATE(SaveNewRows, Cache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(SaveNewRows, FacadeRow)->Unit(benchmark::kMillisecond)->Iterations(3);

void TranslateCache(benchmark::State& state)
{
    Setting::Get();
    int32_t entry = 0;
    for (auto _ : state) {
        entry = entry % kLookupRows + 1;
        benchmark::DoNotOptimize(
            Cache::SearchByFKId(Int64(7), Int64(42), DbId(entry, 0), Bool(false), Cache::DefaultDbPath).GetElement(0).Id.GetId());
    }
}
BENCHMARK(TranslateCache);

void TranslateFacade(benchmark::State& state)
{
    Setting::Get();
    int32_t entry = 0;
    for (auto _ : state) {
        entry = entry % kLookupRows + 1;
        const DbId id(false, 0, 0, 7, 42, entry);
        benchmark::DoNotOptimize(Facade::GetConfigurableWindowTableTypeID(id).GetId());
    }
}
BENCHMARK(TranslateFacade);

}  // namespace
