// The choice list of the one-partner entries. Needs a display (xvfb-run).
//
// ChoiceListRebuild: the list of a one-to-X entry over a target table of 1,000 records rebuilt
// once per iteration, as any change of a target record makes it: one search of the table, then
// per record a data handler, a display string and its value, then the sort and the control.
// SearchAndStrings: its raw counterpart in the same run: the same search, then the same display
// string evaluated 1,000 times on one record access. Reported, no target.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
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
using Entries = MyArray<ConfigurableStringConfiguration::Entry_t>;

constexpr int32_t kRecords = 1000;
const TableId kTable = TableId::From(5);
const WindowId kHostWindow = WindowId::From(1);
// A relation without type row: the window loads no partner, so the list writes nothing.
const RelationId kRelation = RelationId::From(77);

// The table's records 1 .. 1,000 named "nom <i>" (the shared named-records cache) and an empty
// window type on it, made once.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

private:
    Definition() : m_folders("one-partner-bench", true)
    {
        linked_records::CreateNamedRecords(m_folders, kTable, kRecords);
        elementbench::StoreBoxedView(kHostWindow, kTable, 1, 0, [](ConfigurableWindowGUIEntryAccess&, int32_t, int32_t) {});
    }

    BenchFolders m_folders;
};

Entries NameString()
{
    Entries entries(50u);
    entries.AddElement(ConfigurableStringConfiguration::Entry_t::OfField(Configuration::FieldEntry_t(
        RelationPath(), Configuration::TextFieldType, kTable, SubTableId::From(0), SubTableIndex::From(0))));
    return entries;
}

void ChoiceListRebuild(benchmark::State& state)
{
    Definition::Get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    Window* host = Window::GetInstance(nullptr, false, frame, kHostWindow, nullptr, DbId(DbId::NEW_ID), false,
                                       DbId(DbId::NEW_ID), DbId(1, 0), MyArray<TableRelation::LinkedTableInfo_t>(),
                                       Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                                       MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    SelectedEntryWindow* shown = host->GetSelectedEntryWindow();
    CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t row;
    row.Id = DbId(DbId::NEW_ID);
    row.TableLinkEntryType = TableLinkElement::OneToXChoiceType;
    row.FieldRelationId = kRelation;
    row.DisplayData = elementbench::Record(MyString("liste"));
    row.DisplayData << ZeroOrOneToXEntryChoiceBase::CONFIGURATION_VERSION;
    NameString().Serialise(row.DisplayData);
    auto* list = new OneToXEntry::OneToXEntryChoice(shown, nullptr, shown, row, row.TableLinkEntryType, kTable,
                                                    kTable, false, DbId(DbId::INVALID_ID));
    if (list->GetCount() != static_cast<unsigned>(kRecords))
        state.SkipWithError("the list does not hold every record");
    for (auto _ : state)
        list->OnDatabaseChangeCallback(nullptr, nullptr);
    state.counters["items"] = static_cast<double>(list->GetCount());
    // The list goes with the host window inside the frame.
    delete frame;
}
BENCHMARK(ChoiceListRebuild)->Unit(benchmark::kMillisecond);

void SearchAndStrings(benchmark::State& state)
{
    Definition::Get();
    ConfigurableWindowDataHandler handler(kTable, DbId(1, 0), false, MyArray<TableRelation::LinkedTableInfo_t>(),
                                          nullptr, Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
                                          Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
                                          MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>());
    ConfigurableWindowDataHandlerHelper helper(handler, RelationPath(), kTable, false);
    ConfigurableString label(ConfigurableStringConfiguration::SerialiseConfiguration(NameString()), nullptr, &helper,
                             MyArray<TableId>(), Callback<MyString>());
    size_t total = 0;
    for (auto _ : state) {
        const MyArray<MyArray<MyString>> found = SearchCriterions(kTable).PerformSearch(true);
        for (uint32_t i = 0; i < found.GetSize(); ++i)
            total += label.GetValue(false, MyArray<ConfigurableString::ParentTableInfo_t>()).Size();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(SearchAndStrings)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
