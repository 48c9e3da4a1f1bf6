// The facades in local mode against their local-cache classes doing the same work, in one run,
// on the local cache "Tulvo.db3" made by the packaged creation script with this client's
// identity (backup version 7, client unique id 42) in its synchronisation record:
// - the instance getter and setter of a stored row (the setter alternating two values), on the
//   table types and on one entry of a field-definition bank;
// - Save of 100,000 new rows inside one transaction (the facade's first save writes twice);
// - the identity translations among 10,000 rows: a synchronised identity to the row id
//   (GetConfigurableWindowTableTypeID) against the local class's identity search, and a row id
//   to its synchronised identity (GetConfigurableWindowTableTypeFK) against reading the three
//   columns through a local row object.
#include <string>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"

#ifndef KYL_TULVO_SCHEMA_SCRIPT
#error "KYL_TULVO_SCHEMA_SCRIPT must name the packaged creation script"
#endif

namespace {

using Facade = ConfigurableWindowTableTypeAccess;
using Cache = CacheConfigurableWindowTableTypeAccess;
using BankFacade = ConfigurableWindowTableTypeTextAccess;
using BankCache = CacheConfigurableWindowTableTypeTextAccess;

constexpr int kRows = 100000;
constexpr int kLookupRows = 10000;
constexpr int64_t kBackupVersion = 7;
constexpr int64_t kClientUniqueId = 42;

// A private data directory holding "Tulvo.db3" from the packaged script with the identity
// written into its record, before anything opens it; then kLookupRows table types saved
// through the facade (client entry ids 1 to kLookupRows) and one field-definition row. Made
// once, at the first benchmark's start.
class Setting {
public:
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    const DbId& Row() const { return m_row; }
    const DbId& BankRow() const { return m_bankRow; }

private:
    Setting() : m_folders("facade-bench", true)
    {
        const std::string file = (m_folders.DataDir() / "Tulvo.db3").string();
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, file, {IdentityStatement("Cabinet", kBackupVersion, kClientUniqueId)});
        Facade::BeginTransaction();
        for (int i = 0; i < kLookupRows; ++i) {
            Facade row;
            row.SetTableId(ConfigurableWindow::TableId::From(i));
            row.SetName(MyString("Table %d", i));
            row.Save(true);
            if (i == 0)
                m_row = row.GetConfigurableWindowTableTypeID();
        }
        BankFacade bank;
        bank.SetTableId(ConfigurableWindow::TableId::From(1));
        bank.SetTextEntriesLabels(MyString("Nom"), ConfigurableWindow::SubTableIndex::From(3));
        bank.Save(true);
        m_bankRow = bank.GetConfigurableWindowTableTypeTextID();
        Facade::CommitTransaction();
    }

    BenchFolders m_folders;
    DbId m_row;
    DbId m_bankRow;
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

// Entry 3 of the label bank: the local class's own column, the facade's by index.
const ConfigurableWindow::SubTableIndex kEntry = ConfigurableWindow::SubTableIndex::From(3);

void BankGetterCache(benchmark::State& state)
{
    BankCache row(Setting::Get().BankRow(), BankCache::DefaultDbPath, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(row.GetTextEntriesLabels_3());
}
BENCHMARK(BankGetterCache);

void BankGetterFacade(benchmark::State& state)
{
    BankFacade row(Setting::Get().BankRow());
    for (auto _ : state)
        benchmark::DoNotOptimize(row.GetTextEntriesLabels(kEntry));
}
BENCHMARK(BankGetterFacade);

void BankSetterCache(benchmark::State& state)
{
    BankCache row(Setting::Get().BankRow(), BankCache::DefaultDbPath, false);
    const MyString labels[2] = {MyString("Nom"), MyString("Prénom")};
    int i = 0;
    for (auto _ : state)
        row.SetTextEntriesLabels_3(labels[++i & 1]);
    row.ResetModificationFlags();
}
BENCHMARK(BankSetterCache);

void BankSetterFacade(benchmark::State& state)
{
    BankFacade row(Setting::Get().BankRow());
    const MyString labels[2] = {MyString("Nom"), MyString("Prénom")};
    int i = 0;
    for (auto _ : state)
        row.SetTextEntriesLabels(labels[++i & 1], kEntry);
    row.ResetModificationFlags();
}
BENCHMARK(BankSetterFacade);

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

// The row ids of the lookup rows are 1 to kLookupRows, as are their client entry ids.
int32_t NextEntry(int32_t entry)
{
    return entry % kLookupRows + 1;
}

void ToLocalCache(benchmark::State& state)
{
    Setting::Get();
    int32_t entry = 0;
    for (auto _ : state) {
        entry = NextEntry(entry);
        benchmark::DoNotOptimize(Cache::SearchByFKId(Int64(kBackupVersion), Int64(kClientUniqueId), DbId(entry, 0),
                                                     Bool(false), Cache::DefaultDbPath)
                                     .GetElement(0)
                                     .Id.GetId());
    }
}
BENCHMARK(ToLocalCache);

void ToLocalFacade(benchmark::State& state)
{
    Setting::Get();
    int32_t entry = 0;
    for (auto _ : state) {
        entry = NextEntry(entry);
        const DbId id(false, 0, 0, kBackupVersion, kClientUniqueId, entry);
        benchmark::DoNotOptimize(Facade::GetConfigurableWindowTableTypeID(id).GetId());
    }
}
BENCHMARK(ToLocalFacade);

void ToDbSyncCache(benchmark::State& state)
{
    Setting::Get();
    int32_t entry = 0;
    for (auto _ : state) {
        entry = NextEntry(entry);
        const Cache row(DbId(entry, 0), Cache::DefaultDbPath, false);
        benchmark::DoNotOptimize(row.GetDbSyncFKBackupVersion().GetValue());
        benchmark::DoNotOptimize(row.GetDbSyncFKClientUniqueId().GetValue());
        benchmark::DoNotOptimize(row.GetDbSyncFKClientEntryId().GetId());
    }
}
BENCHMARK(ToDbSyncCache);

void ToDbSyncFacade(benchmark::State& state)
{
    Setting::Get();
    int32_t entry = 0;
    for (auto _ : state) {
        entry = NextEntry(entry);
        const DbId id(entry, 0);
        benchmark::DoNotOptimize(Facade::GetConfigurableWindowTableTypeFK(id).GetLocalId());
    }
}
BENCHMARK(ToDbSyncFacade);

}  // namespace
