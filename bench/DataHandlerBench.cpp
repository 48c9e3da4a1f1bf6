// The window data handler's ChangeEntry on a consultation linked to its patient, the
// patient's practice and a doctor (three linked tables), beside the same
// TableRelation::GetLinkedTables and ChangeConfigurableWindowData calls made directly on
// accessors of the same four tables, in one run. Each table holds KYL_BENCH_RECORDS records
// (default 1,000; run again with 100000 to see that both stay flat in the cache's size),
// written into a cache made by the packaged creation script; the entries visited are spread
// over the whole table.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::ConfigurableWindowDataHandler;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableRelation;

using linked_records::kConsultation;

int Records()
{
    const char* value = std::getenv("KYL_BENCH_RECORDS");
    const int records = value != nullptr ? std::atoi(value) : 1000;
    return records > 0 ? records : 1000;
}

// The records of bench/LinkedRecordsBenchSupport.h.
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }
    const int n = Records();
    DbId Consultation(int k) const { return linked_records::RecordOf(4, k, n); }

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : folders("data-handler-bench", true)
    {
        // The toolkit lives to the end of the process: the history cache's timer goes with
        // the singletons, after every static object.
        static wxInitializer* const toolkit = new wxInitializer;
        (void)toolkit;
        linked_records::Create(folders, n);
    }

    BenchFolders folders;
};

// Consultations visited in a scattered order over the whole table.
int Scattered(int64_t step, int n)
{
    return static_cast<int>((step * 7919) % n);
}

void HandlerChangeEntry(benchmark::State& state)
{
    const Setting& setting = Setting::Get();
    ConfigurableWindowDataHandler handler(kConsultation, setting.Consultation(0), false,
                                          MyArray<TableRelation::LinkedTableInfo_t>(), nullptr,
                                          Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
                                          Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
                                          MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>());
    const MyArray<TableRelation::LinkedTableInfo_t> none;
    int64_t step = 0;
    for (auto _ : state)
        handler.ChangeEntry(setting.Consultation(Scattered(++step, setting.n)), none);
    if (handler.GetLinkedTablesInfo().tables.GetSize() != 4 || handler.GetUnsatisfiedRelations().GetSize() != 0)
        state.SkipWithError("the consultation is not linked to its three records");
    state.counters["records"] = setting.n;
}
BENCHMARK(HandlerChangeEntry)->Unit(benchmark::kMicrosecond);

// The same calls without the handler: the walk, then each accessor moved to its record.
void DirectLinkedTablesAndChangeData(benchmark::State& state)
{
    const Setting& setting = Setting::Get();
    TableRelation::LinkedTablesInfo_t first;
    TableRelation::GetLinkedTables(kConsultation, setting.Consultation(0), MyArray<TableRelation::LinkedTableInfo_t>(),
                                   first, false);
    std::vector<std::unique_ptr<ConfigurableWindowDataAccess>> accessors;
    for (uint32_t i = 0; i < first.tables.GetSize(); ++i)
        accessors.push_back(std::make_unique<ConfigurableWindowDataAccess>(first.tables.GetElement(i).table,
                                                                           first.tables.GetElement(i).entry, false));
    const MyArray<TableRelation::LinkedTableInfo_t> none;
    int64_t step = 0;
    for (auto _ : state) {
        TableRelation::LinkedTablesInfo_t info;
        TableRelation::GetLinkedTables(kConsultation, setting.Consultation(Scattered(++step, setting.n)), none, info,
                                       false);
        for (uint32_t i = 0; i < info.tables.GetSize(); ++i) {
            const DbId& entry = info.tables.GetElement(i).entry;
            accessors[i]->ChangeConfigurableWindowData(entry == DbId::INVALID_ID ? DbId(DbId::NEW_ID) : entry);
        }
    }
    state.counters["records"] = setting.n;
}
BENCHMARK(DirectLinkedTablesAndChangeData)->Unit(benchmark::kMicrosecond);

}  // namespace
