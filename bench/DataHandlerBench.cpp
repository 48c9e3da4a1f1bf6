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
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::ConfigurableWindowDataHandler;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableRelation;

const TableId kPractice = TableId::From(1);
const TableId kPatient = TableId::From(2);
const TableId kDoctor = TableId::From(3);
const TableId kConsultation = TableId::From(4);

int Records()
{
    const char* value = std::getenv("KYL_BENCH_RECORDS");
    const int records = value != nullptr ? std::atoi(value) : 1000;
    return records > 0 ? records : 1000;
}

// The synchronisation columns FillStatement leaves empty, as a stored row has them.
const std::string kSyncColumns =
    ", DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, DbSyncDeleted, "
    "DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, DbSyncShallDelete, "
    "DbSyncLocallyModified";
const std::string kSyncValues = ", 1, 2, i, 0, 0, 1, 0, 0, 0";

// Records of table t (1..4) have the local ids (t - 1) x n + 1 .. t x n, and the
// synchronised identity (1, 2, local id) the fill gives them. Consultation k links to patient
// k and doctor k, patient k to practice k.
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }
    const int n = Records();
    DbId Consultation(int k) const { return DbId(3 * n + 1 + k % n, 0); }

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : folders("data-handler-bench", true)
    {
        // The toolkit lives to the end of the process: the history cache's timer goes with
        // the singletons, after every static object.
        static wxInitializer* const toolkit = new wxInitializer;
        (void)toolkit;
        std::vector<std::string> fill{IdentityStatement()};
        for (int t = 1; t <= 4; ++t) {
            const int first = (t - 1) * n + 1;
            const int last = t * n;
            fill.push_back(FillStatement("ConfigurableWindowTableData", first, last, "TableId" + kSyncColumns,
                                         std::to_string(t) + kSyncValues));
            fill.push_back(FillStatement("ConfigurableWindowTableDataText", first, last,
                                         "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, "
                                         "TextEntries_0" + kSyncColumns,
                                         "1, 2, i, " + std::to_string(t) + ", 0, 'Nom ' || i" + kSyncValues));
        }
        const auto links = [&](int relation, int parentTable, int childTable) {
            const std::string parent = std::to_string((parentTable - 1) * n) + " + i";
            const std::string child = std::to_string((childTable - 1) * n) + " + i";
            fill.push_back(FillStatement("ConfigurableWindowRelationData", 1, n,
                                         "RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, "
                                         "Table2_CEID" + kSyncColumns,
                                         std::to_string(relation) + ", 1, 2, " + parent + ", 1, 2, " + child +
                                             kSyncValues));
        };
        links(10, 1, 2);
        links(20, 2, 4);
        links(21, 3, 4);
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (folders.DataDir() / "Tulvo.db3").string(), fill);
        const ConfiguredTableTypes::Layout layout{{0, 1}, {}, {}, {}};
        const std::vector<ConfiguredTableTypes::Field> fields{
            {Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}};
        const char* names[] = {"Cabinets", "Patients", "Medecins", "Consultations"};
        for (int t = 1; t <= 4; ++t)
            ConfiguredTableTypes::Store(t, names[t - 1], layout, fields);
        for (const auto& [relation, from, to] : {std::tuple{10, 1, 2}, std::tuple{20, 2, 4}, std::tuple{21, 3, 4}}) {
            ConfigurableWindowRelationTypeAccess row;
            row.SetRelationId(RelationId::From(relation));
            row.SetRelationType(TableRelation::OneToMany);
            row.SetTable1Id(TableId::From(from));
            row.SetTable2Id(TableId::From(to));
            row.Save(true);
        }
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
