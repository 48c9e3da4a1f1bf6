// The CSV generator's export. Needs a display (xvfb-run).
//
// CsvExportBesidePlainStream: the file of 100,000 result rows of 5 text fields, all ticked,
// written by the generator of a configured window (what its "Exporter" does once the file is
// chosen); beside, in turns in the same run, the same bytes (quoted cells, ";", line feeds)
// written from the same rows through a plain file stream. Target ratio 1.5.

#include <cstdint>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/CsvGenerator.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "bench/BenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"
#include "bench/PlainCsvSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace ConfigurableWindow;

// The benchmark stores a window definition once, opens the real window on it and searches its
// widget tree for the generator, which then receives the rows that Rows() makes. Selection() feeds
// both the stored configuration and the plain writer's header, so the two sides agree on field
// names and order. Both writers run once before the timing, and their files have to match byte for
// byte. The order matters: definition stored, window opened, rows delivered, then files written.
constexpr uint32_t kRows = 100000;
constexpr uint32_t kFields = 5;
const TableId kTable = TableId::From(5);
const WindowId kWindow = WindowId::From(1);

GridCellFieldsSelector::DatabaseValue_t Selection()
{
    GridCellFieldsSelector::DatabaseValue_t selection(kTable);
    for (uint32_t i = 0; i < kFields; ++i) {
        selection.fields.AddElement(Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, kTable,
                                                                SubTableId::From(0), SubTableIndex::From(i)));
        // Fields and names grow in the same pass, so index i means the same column in both arrays.
        selection.names.AddElement(MyString("Champ %u", i));
    }
    return selection;
}

// Rows as the result list hands them: the identity, then the fields.
MyArray<MyArray<MyString>> Rows()
{
    MyArray<MyArray<MyString>> rows(kRows);
    for (uint32_t r = 0; r < kRows; ++r) {
        MyArray<MyString> row(kFields + 1);
        // The identity sits at index 0, so field i is at i + 1. Identities count from 1 and texts
        // from 0: the first row is "1|2|1", "valeur 0 de la ligne 0" and so on.
        row.AddElement(MyString("1|2|%u", r + 1));
        for (uint32_t i = 0; i < kFields; ++i)
            row.AddElement(MyString("valeur %u de la ligne %u", i, r));
        rows.AddElement(row);
    }
    return rows;
}

// Holds the folders and the stored window definition. The constructor is private, with RunSetting
// as friend, so the benchmark obtains it through Get().
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }

    std::string Path(const char* name) const { return (folders.Root() / name).string(); }

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : folders("csv-export-bench", true)
    {
        // These ten records are not what gets exported: the exported rows come from Rows().
        linked_records::CreateNamedRecords(folders, kTable, 10);
        CsvGenerator::Register();
        // With 0 sizers the empty callback is never called: only the view, its default selector
        // and the window type row are written.
        const elementbench::BoxedView view = elementbench::StoreBoxedView(
            kWindow, kTable, 0, 0, [](ConfigurableWindowGUIEntryAccess&, int32_t, int32_t) {});
        // The order of the blob is fixed: common element record, marker, then the serialised
        // selection.
        Buffer blob = elementbench::Record(MyString("Export"));
        blob << CsvGenerator::CONFIGURATION_MARKER;
        Selection().Serialise(blob);
        viewdef::StoreSpecial(view.entry, viewdef::kTop, CsvGenerator::TYPE, 0, blob);
    }

    BenchFolders folders;
};

// Searches depth first, testing the window itself before its children, and returns the first
// generator met or null. The argument must not be null, and the result still belongs to its window
// tree.
CsvGenerator* FindGenerator(wxWindow* window)
{
    if (auto* generator = dynamic_cast<CsvGenerator*>(window))
        return generator;
    for (wxWindow* child : window->GetChildren())
        if (CsvGenerator* generator = FindGenerator(child))
            return generator;
    return nullptr;
}

// Separators go before each cell but the first and a line feed before each row, so the file ends
// without a line feed. Binary mode keeps that line feed a single byte on every platform.
bool PlainStream(const std::string& path, const GridCellFieldsSelector::DatabaseValue_t& selection,
                 const MyArray<MyArray<MyString>>& rows)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uint32_t i = 0; i < kFields; ++i) {
        if (i > 0)
            out.put(';');
        plaincsv::WriteCell(out, selection.names.GetElement(i));
    }
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        out.put('\n');
        const MyArray<MyString>& row = rows.GetElement(r);
        for (uint32_t i = 0; i < kFields; ++i) {
            if (i > 0)
                out.put(';');
            // The + 1 steps over the identity, which is not exported.
            plaincsv::WriteCell(out, row.GetElement(i + 1));
        }
    }
    // Closing flushes what is still buffered, so the state returned next also covers a failed last
    // write, as well as a failed open.
    out.close();
    return static_cast<bool>(out);
}

void CsvExportBesidePlainStream(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    ConfigurableWindow::ConfigurableWindow* window = ConfigurableWindow::ConfigurableWindow::GetInstance(
        nullptr, true, frame, kWindow, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), DbId(1, 0),
        MyArray<TableRelation::LinkedTableInfo_t>(), ConfigurableWindow::ConfigurableWindow::AddCallback_t(),
        ConfigurableWindow::ConfigurableWindow::AddCallback_t(), nullptr, RelationPath(),
        MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    CsvGenerator* generator = FindGenerator(window);
    // A count of five check boxes shows that the stored selection was read back whole. Otherwise
    // the run stops here, before any file is written.
    if (generator == nullptr || generator->GetCheckBoxes().GetSize() != kFields) {
        state.SkipWithError("no generator with its fields");
        delete frame;
        return;
    }
    const MyArray<MyArray<MyString>> rows = Rows();
    // WriteFile takes no rows, so they have to be delivered before its first call. Doing it once
    // keeps the delivery out of the timing.
    generator->OnListResultRefreshed(rows);
    const GridCellFieldsSelector::DatabaseValue_t selection = Selection();
    MyArray<bool> ticked;
    for (uint32_t i = 0; i < kFields; ++i)
        ticked.AddElement(true);
    const std::string exported = setting.Path("export.csv");
    const std::string plain = setting.Path("plain.csv");
    // One untimed export each, to compare the contents: times for different bytes would say
    // nothing about the ratio.
    generator->WriteFile(ticked, MyString("%s", exported.c_str()));
    PlainStream(plain, selection, rows);
    if (plaincsv::ReadWhole(exported) != plaincsv::ReadWhole(plain))
        state.SkipWithError("the two files differ");
    const MyString target("%s", exported.c_str());
    inturns::RunInTurns(
        state,
        [&] {
            generator->WriteFile(ticked, target);
            return true;
        },
        [&] { return PlainStream(plain, selection, rows); });
    // The plain file's size serves for both sides, since their contents were compared above.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plaincsv::ReadWhole(plain).size()));
    delete frame;
}
BENCHMARK(CsvExportBesidePlainStream)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
