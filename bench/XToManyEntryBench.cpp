// The to-many entry. Needs a display (xvfb-run).
//
// ToManyRefresh: a to-many entry in a window on a record with 1,000 links, one name column;
// each iteration refreshes it (the search of the linked records, the index, the sort and the
// redraw of the list).
// LinkedSearchAlone: the same search (the same result column and relation criterion) by
// SearchCriterions::PerformSearch alone, in the same run.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace {

using namespace ConfigurableWindow;
using Window = ConfigurableWindow::ConfigurableWindow;

// Builds one linked-records cache and times two readers of it: a to-many entry refreshed inside a
// real frame, and the bare search. Both benchmarks call Definition::Get before their timed loop,
// so whichever runs first builds the cache and no iteration pays for it. They share the ids below,
// the relation and NameField, so the gap between their times is what the entry adds to the search.
constexpr int32_t kLinks = 1000;
const TableId kSource = TableId::From(1);
const TableId kTarget = TableId::From(2);
const RelationId kRelation = RelationId::From(30);
const WindowId kHostWindow = WindowId::From(1);

// The cache with the source record 1, the target records 2 .. 1,001 all linked to it, both
// table types, the relation and an empty window type on the source table, made once.
class Definition {
public:
    static Definition& Get()
    {
        // The benchmark library may call a benchmark function several times to settle its
        // iteration count; the function-local static still fills the cache only once.
        static Definition definition;
        return definition;
    }

private:
    Definition() : m_folders("to-many-entry-bench", true)
    {
        const std::string sync = linked_records::kSyncColumns;
        const std::string values = linked_records::kSyncValues;
        // The sync strings are glued straight onto the column and value lists, so both must bring
        // their own leading comma and stay in the same order.
        const auto records = [&](int first, int last, const TableId& table) {
            return FillStatement("ConfigurableWindowTableData", first, last, "TableId" + sync,
                                 std::to_string(table.Val()) + values);
        };
        // i is the row number, used both as the record's CEID and in its text: target record 2 is
        // named "Nom 2", record 1,001 "Nom 1001".
        const auto names = [&](int first, int last, const TableId& table) {
            return FillStatement("ConfigurableWindowTableDataText", first, last,
                                 "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, "
                                 "TextEntries_0" + sync,
                                 "1, 2, i, " + std::to_string(table.Val()) + ", 0, 'Nom ' || i" + values);
        };
        // Link i joins source record 1 to target 1 + i: i = 1 gives record 2 and i = 1,000 gives
        // record 1,001, the same range as the target rows above.
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string(),
                    {IdentityStatement(), records(1, 1, kSource), records(2, kLinks + 1, kTarget),
                     names(1, 1, kSource), names(2, kLinks + 1, kTarget),
                     FillStatement("ConfigurableWindowRelationData", 1, kLinks,
                                   "RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, "
                                   "Table2_CEID" + sync,
                                   std::to_string(kRelation.Val()) + ", 1, 2, 1, 1, 2, 1 + i" + values)});
        // Both tables share this one text field. Its zeros, the TextEntries_0 column filled above
        // and the slot in NameField must agree, or the list would read another column.
        const std::vector<ConfiguredTableTypes::Field> fields{
            {Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}};
        ConfiguredTableTypes::Store(kSource.Val(), "Patients", {{0, 1}, {}, {}, {}}, fields);
        ConfiguredTableTypes::Store(kTarget.Val(), "Consultations", {{0, 1}, {}, {}, {}}, fields);
        // The source is table 1 of the relation, as in the Table1 columns of the link rows, which
        // puts the many records on the target side.
        ConfigurableWindowRelationTypeAccess type;
        type.SetRelationId(kRelation);
        type.SetRelationType(TableRelation::OneToMany);
        type.SetTable1Id(kSource);
        type.SetTable2Id(kTarget);
        type.Save(true);
        // The callback adds no element: the benchmark creates the entry itself.
        elementbench::StoreBoxedView(kHostWindow, kSource, 1, 0, [](ConfigurableWindowGUIEntryAccess&, int32_t, int32_t) {});
    }

    // Initialised before the constructor's body, which needs its data folder for the database
    // path.
    BenchFolders m_folders;
};

// The empty path means the field lies on the target table itself, with no relation to follow.
Configuration::FieldEntry_t NameField()
{
    return Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, kTarget, SubTableId::From(0),
                                       SubTableIndex::From(0));
}

// The entry's stored configuration: the common record, the list's section (the name column),
// the entry's default settings.
Buffer EntryConfiguration()
{
    GridCellFieldsSelector::DatabaseValue_t columns(kTarget);
    // fields and names run in parallel: one title for each column.
    columns.fields.AddElement(NameField());
    columns.names.AddElement(MyString("Nom"));
    // The parts carry no labels, so their order is the format. The empty arrays and the three
    // empty strings still have to be written to keep the later parts in place.
    Buffer buffer = elementbench::Record(MyString("Consultations"));
    buffer << ListResultInterface::PARAMETERS_VERSION;
    GridCellFieldsSelector::FromDbValueToString(columns).Serialise(buffer);
    MyArray<Buffer>().Serialise(buffer);
    MyArray<MyString>().Serialise(buffer);
    for (int i = 0; i < 3; ++i)
        MyString().Serialise(buffer);
    XToManyEntry::Parameters_t(kSource, kTarget).Serialise(buffer, false);
    return buffer;
}

void ToManyRefresh(benchmark::State& state)
{
    Definition::Get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
    // DbId(1, 0) is the source record, the same id the bare search uses as its criterion.
    Window* host = Window::GetInstance(nullptr, false, frame, kHostWindow, nullptr, DbId(DbId::NEW_ID), false,
                                       DbId(DbId::NEW_ID), DbId(1, 0), MyArray<TableRelation::LinkedTableInfo_t>(),
                                       Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                                       MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    // The row is filled in memory, with a new id, instead of being read from the database.
    CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t row;
    row.Id = DbId(DbId::NEW_ID);
    row.TableLinkEntryType = TableLinkElement::NormalXToManyType;
    row.FieldRelationPath = RelationPath();
    row.FieldRelationId = kRelation;
    row.DisplayOrder = Int32(0);
    row.DisplayData = EntryConfiguration();
    SelectedEntryWindow* window = host->GetSelectedEntryWindow();
    // The cast relies on the type passed here matching the class created.
    auto* entry = static_cast<XToManyEntry*>(
        XToManyEntry::InstanciateNormal(window, nullptr, window, row, TableLinkElement::NormalXToManyType));
    entry->SetSize(600, 400);
    frame->Show();
    for (auto _ : state)
        entry->ChangeEntry();
    state.counters["rows"] = static_cast<double>(entry->GetListPtr()->GetItemCount());
    // Guards against a flattering time from an empty or partial list.
    if (entry->GetListPtr()->GetItemCount() != kLinks)
        state.SkipWithError("the entry does not list the 1,000 linked records");
    // Destroyed before the frame, which deletes the children it still has.
    entry->Destroy();
    delete frame;
}
BENCHMARK(ToManyRefresh)->Unit(benchmark::kMillisecond);

void LinkedSearchAlone(benchmark::State& state)
{
    Definition::Get();
    const Configuration::FieldEntry_t name = NameField();
    RelationPath step;
    // A single step, from the target through the relation to its linked source record.
    step.AddElement(RelationPathStep_t(kRelation, false));
    SearchCriterions::Criterion linked(SearchCriterions::IdEquals);
    linked.Id = DbId(1, 0);
    size_t rows = 0;
    for (auto _ : state) {
        // Built anew in each iteration, so the time includes setting up the criteria.
        SearchCriterions criteria(kTarget);
        criteria.AddResult(name.path, name.tableId, Configuration::TextStorageType, name.subTableId,
                           name.subTableIndex);
        // The criterion compares a record id and not a field, hence no storage type and the
        // highest values as slot.
        criteria.AddCriterion(step, kTarget, Configuration::NoStorageType, SubTableId::From(INT32_MAX),
                              SubTableIndex::Max(), linked);
        const auto found = criteria.PerformSearch(false);
        rows = found.GetSize();
        // Keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(LinkedSearchAlone)->Unit(benchmark::kMillisecond);

}  // namespace

// Windows need a running toolkit, so the benchmarks start through the GUI helper and not the
// library's stock main.
int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
