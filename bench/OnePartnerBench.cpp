// The choice list of the one-partner entries. Needs a display (xvfb-run).
//
// ChoiceListRebuild: the list of a one-to-X entry over a target table of 1,000 records rebuilt
// once per iteration, as any change of a target record makes it: one search of the table, then
// per record a data handler, a display string and its value, then the sort and the control.
// ChoiceListBesideOneQuery: the same rebuild in turns with one hand-written query of the
// records' display texts in their order and a plain choice box of the same form (a drop-down
// list past 100 items) filled with them in one call ("ratio", "cpu_ratio").
// SearchAndStrings: the same search, then the same display string evaluated 1,000 times on one
// record access. Reported, no target.
// KYL_BENCH_RECORDS sets the number of target records (1,000 unless given).

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/choice.h>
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
#include "bench/InTurnsBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"
#include "Utilities/wxWidgets/Widgets/ChoiceItems.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace {

using namespace ConfigurableWindow;
using Window = ConfigurableWindow::ConfigurableWindow;
using Entries = MyArray<ConfigurableStringConfiguration::Entry_t>;

int32_t Records()
{
    const char* value = std::getenv("KYL_BENCH_RECORDS");
    const int32_t records = value != nullptr ? std::atoi(value) : 1000;
    return records > 0 ? records : 1000;
}
const int32_t kRecords = Records();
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

public:
    std::string File() const { return (m_folders.DataDir() / "Tulvo.db3").string(); }

private:
    BenchFolders m_folders;
};

Entries NameString()
{
    Entries entries(50u);
    entries.AddElement(ConfigurableStringConfiguration::Entry_t::OfField(Configuration::FieldEntry_t(
        RelationPath(), Configuration::TextFieldType, kTable, SubTableId::From(0), SubTableIndex::From(0))));
    return entries;
}

// The one-to-X choice list of the bench's window, made on its host inside `frame`.
OneToXEntry::OneToXEntryChoice* MakeList(wxFrame* frame)
{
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
    return new OneToXEntry::OneToXEntryChoice(shown, nullptr, shown, row, row.TableLinkEntryType, kTable, kTable,
                                              false, DbId(DbId::INVALID_ID));
}

void ChoiceListRebuild(benchmark::State& state)
{
    Definition::Get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* list = MakeList(frame);
    if (list->GetCount() != static_cast<unsigned>(kRecords))
        state.SkipWithError("the list does not hold every record");
    for (auto _ : state)
        list->OnDatabaseChangeCallback(nullptr, nullptr);
    state.counters["items"] = static_cast<double>(list->GetCount());
    // The list goes with the host window inside the frame.
    delete frame;
}
BENCHMARK(ChoiceListRebuild)->Unit(benchmark::kMillisecond);

// The records' display texts in the list's order, by one query.
wxArrayString QueriedNames(sqlite3* db)
{
    static const char* const kNames =
        "SELECT t.TextEntries_0 FROM ConfigurableWindowTableData d CROSS JOIN ConfigurableWindowTableDataText t "
        "ON t.TableDataID_CEID = d.DbSyncFKClientEntryId AND t.TableDataID_CID = d.DbSyncFKClientUniqueId "
        "AND t.TableDataID_BV = d.DbSyncFKBackupVersion AND t.SubTableId = 0 AND t.DbSyncLocallyDeleted = 0 "
        "WHERE d.TableId = ?1 AND d.DbSyncLocallyDeleted = 0 ORDER BY t.TextEntries_0";
    wxArrayString names;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kNames, -1, &statement, nullptr) != SQLITE_OK)
        return names;
    sqlite3_bind_int(statement, 1, static_cast<int>(kTable.Val()));
    names.reserve(static_cast<size_t>(kRecords));
    while (sqlite3_step(statement) == SQLITE_ROW)
        names.Add(wxString::FromUTF8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    return names;
}

void ChoiceListBesideOneQuery(benchmark::State& state)
{
    const Definition& definition = Definition::Get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* list = MakeList(frame);
    // A plain choice box in the list's form.
    auto* plain = new wxChoice(frame, wxID_ANY);
    if (kRecords > static_cast<int32_t>(kChoiceMenuItems))
        ShowChoiceAsList(*plain);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(definition.File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("no database");
        sqlite3_close(db);
        delete frame;
        return;
    }
    plain->Set(QueriedNames(db));
    bool same = list->GetCount() == plain->GetCount() && list->GetCount() == static_cast<unsigned>(kRecords);
    for (unsigned i = 0; same && i < list->GetCount(); ++i)
        same = list->GetString(i) == plain->GetString(i);
    if (!same)
        state.SkipWithError("the list and the query differ");
    inturns::RunInTurns(
        state,
        [&] {
            list->OnDatabaseChangeCallback(nullptr, nullptr);
            return list->GetCount() == static_cast<unsigned>(kRecords);
        },
        [&] {
            plain->Set(QueriedNames(db));
            return plain->GetCount() == static_cast<unsigned>(kRecords);
        });
    state.counters["items"] = static_cast<double>(list->GetCount());
    sqlite3_close(db);
    delete frame;
}
BENCHMARK(ChoiceListBesideOneQuery)->Unit(benchmark::kMillisecond);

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
