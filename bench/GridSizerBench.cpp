// The grid-bag sizer. Needs a display (xvfb-run).
//
// GridBagReconfigure: ReconfigureSizer of a grid-bag sizer 10 columns wide holding 1,000 field
// entries (label on the left, text control, button), built from its definition on a cache made
// by the packaged script; beside GridBagDirect: the same windows in a panel, detached from a
// wxGridBagSizer and added again at the same positions with the same flexible column, then
// laid out, in one run.
// GridBagGenerator/N: the grid-bag description of N such entries; beside GridBagQueriesAndWriter/N:
// the same four facade queries, each child's record read, and the same text written directly
// (checked equal once); GridBagQueriesCompletionAndWriter/N: the same with each child's id
// completed with its synchronised identity, as the generator passes it to the child's own
// generator (one row read per child). The cost per child at 1,000 beside that at 100 shows the
// text is not built quadratically.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/LocalCacheReadScope.h"
#include "ConfigurableWindow/src/Element/Sizer/GridBagSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"

namespace {

using namespace ConfigurableWindow;
using elementbench::BenchEntry;
using elementbench::kBenchEntry;
using elementbench::Record;

// Measures the grid-bag sizer against hand-written equivalents, once for laying out live windows
// and once for producing the JSON and HTML description. Definition stores a large and a small grid
// in a cache on first use, and both kinds of benchmark draw on it. The layout runs share a window
// fixture, also built on first use, while the description runs pick a grid by their argument and
// read it through the facades. The toolkit must be started before the fixture is built, and the
// fixture must go before the toolkit ends.
constexpr int32_t kColumns = 10;
// Also serves as a key: GridFixture recognises the large grid by this number of children, and
// SizerOf picks it when the argument equals it. The small grid must keep a different count.
constexpr int32_t kEntries = 1000;

// The child texts both sides write.
void WriteEntry(const Element::ElementConfiguration_t& record, HtmlGeneratorGeneratedData_t& generated)
{
    generated.json.Append("{\"entry\":\"%s\"}", record.name.GetCString());
    generated.html.Append("<input name='%s'/>", record.name.GetCString());
    generated.labelHtml.Append("<label>%s</label>", record.name.GetCString());
    generated.labelAfterHtml = MyString("<button/>");
    // WriteDirectly does not look at these two flags; it writes the label and button cells for
    // each child regardless.
    generated.hasLabel = true;
    generated.hasLabelAfter = true;
}

// Registered as the description callback of kBenchEntry. The configuration has to be parsed first,
// because WriteEntry takes the name from it.
void DescribeEntry(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    WriteEntry(generated.elementConfiguration, generated);
}

// The grid record: 10 columns, column 0 stretches.
Buffer GridRecord()
{
    Buffer buffer = Record(MyString("grid"), Element::LABEL_LEFT);
    // Written straight after the common record, in a fixed order. The column count and the 1 that
    // follows it reappear as nb_columns and nb_rows in the JSON of WriteDirectly.
    buffer << uint32_t{11} << kColumns << int32_t{1};
    MyArray<int32_t> none;
    MyArray<int32_t> columns;
    columns.AddElement(0);
    MyArray<int32_t> proportions;
    proportions.AddElement(1);
    // Four lists in the order flexible rows, flexible columns, row proportions, column
    // proportions: [], [0], [], [1]. WriteDirectly has these values as literal text, so a change
    // here must be made there too, or SameText fails.
    none.Serialise(buffer);
    columns.Serialise(buffer);
    none.Serialise(buffer);
    proportions.Serialise(buffer);
    return buffer;
}

// One window entry; grid sizers of 100 and 1,000 entries under its top level.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

    DbId entry;
    DbId small;
    DbId large;

private:
    Definition() : m_folders("grid-sizer-bench", true)
    {
        // Set before any entry is built, so that entries have the button that fills the third cell
        // of each group.
        BenchEntry::withButton = true;
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string());
        // One registration serves both halves of the program: Instanciate makes the entry's
        // windows, DescribeEntry writes its text.
        ConfigurableWindow::ConfigurableWindow::RegisterNormalGuiHandler(kBenchEntry, MyArray<FieldType>(),
                                                                         MyArray<FieldType>(), MyString("Bench"),
                                                                         &BenchEntry::Instanciate, &DescribeEntry);
        const FieldType fieldType = Configuration::GetAllFieldTypes().GetElement(0).id;
        // A single transaction spans the window, the two sizers and their 1,100 entries.
        ConfigurableWindowWindowEntryAccess::BeginTransaction();
        ConfigurableWindowWindowEntryAccess window;
        window.SetWindowId(WindowId::From(1));
        window.SetDisplayData(Record(MyString("view"), Element::LABEL_LEFT));
        window.Save(true);
        // Read after Save, because the sizers and entries below refer to the window by this id.
        entry = window.GetConfigurableWindowWindowEntryID();
        // Each tuple gives the member that receives the sizer's id, the number of entries and the
        // display order. The id is stored through the pointer before the inner loop, which needs
        // it as the parent of its entries.
        for (const auto& [id, count, order] : {std::tuple{&large, kEntries, 0}, std::tuple{&small, 100, 1}}) {
            ConfigurableWindowGUISizerAccess sizer;
            sizer.SetWindowEntryID(entry);
            sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
            sizer.SetSizerType(SizerElement::GidBagSizer);
            sizer.SetDisplayOrder(Int32(order));
            sizer.SetDisplayData(GridRecord());
            sizer.Save(true);
            *id = sizer.GetConfigurableWindowGUISizerID();
            for (int32_t e = 0; e < count; ++e) {
                ConfigurableWindowGUIEntryAccess row;
                row.SetWindowEntryID(entry);
                row.SetParentGUISizerID(*id);
                row.SetNormalEntryType(kBenchEntry);
                row.SetFieldRelationPath(RelationPath());
                row.SetFieldTableId(TableId::From(1));
                row.SetFieldSubTableId(SubTableId::From(0));
                // Field slots repeat every ten entries: entry 23 uses slot 3.
                row.SetFieldSubTableIndex(SubTableIndex::From(static_cast<uint32_t>(e % 10)));
                row.SetFieldType(fieldType);
                // The display order follows e, so entry e is also the e-th child, as the position
                // arithmetic in FillDirectly and WriteDirectly expects.
                row.SetDisplayOrder(Int32(e));
                row.SetDisplayData(Record(MyString("entry %d", static_cast<int>(e)), Element::LABEL_LEFT));
                row.Save(true);
            }
        }
        ConfigurableWindowWindowEntryAccess::CommitTransaction();
        display = ConfigurableWindowWindowEntryAccess::GetDisplayData(entry);
    }

    BenchFolders m_folders;

public:
    // The window's display data as stored, read once after the commit and handed to Build by
    // GridFixture.
    Buffer display;
};

// --- reconfiguration --------------------------------------------------------------------------

struct GridFixture {
    GridFixture()
    {
        // Parent of everything the fixture creates, directly or through the host and the panel, so
        // deleting it takes the windows with it.
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1200, 900));
        auto* host = new ConfigurableWindow::ConfigurableWindow();
        host->Create(frame, wxID_ANY);
        window = new SelectedEntryWindow(host, host, nullptr);
        window->Build(Definition::Get().entry, Definition::Get().display);
        // Both grids are children of the window; the count tells them apart. If none matches, grid
        // stays null and GridBagReconfigure reports an error instead of running.
        for (uint32_t i = 0; i < window->GetNbChildren(); ++i) {
            if (auto* sizer = dynamic_cast<GridBagSizer*>(window->GetChild(i)); sizer && sizer->GetNbChildren() == kEntries)
                grid = sizer;
        }
        // The same windows for the direct side, in a panel of their own.
        panel = new wxPanel(frame, wxID_ANY);
        direct = new wxGridBagSizer(0, 0);
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(direct, 1, wxEXPAND);
        // The panel now owns the box, and the box owns the grid-bag sizer, so direct is a borrowed
        // pointer.
        panel->SetSizer(box);
        // The controls are created once, here. FillDirectly only moves them in and out of the
        // sizer, so window creation is not in its time.
        for (int32_t e = 0; e < kEntries; ++e) {
            labels.push_back(new wxStaticText(panel, wxID_ANY, wxString::Format("entry %d", static_cast<int>(e))));
            texts.push_back(new wxTextCtrl(panel, wxID_ANY));
            buttons.push_back(new wxButton(panel, wxID_ANY, "..."));
        }
        FillDirectly();
        panel->SetSize(1200, 900);
        panel->Layout();
    }

    // Child e at logical (e / 10, e % 10): label (2r, 3c), control (2r, 3c + 1) span (2, 1),
    // button (2r, 3c + 2), as the grid-bag sizer places them.
    void FillDirectly()
    {
        // Detach leaves the windows alive but frees their cells; a wxGridBagSizer refuses an item
        // at an occupied position. Going from the end means no remaining item has to shift. On the
        // first call there is nothing to detach.
        while (direct->GetItemCount() > 0)
            direct->Detach(static_cast<int>(direct->GetItemCount() - 1));
        // False on the first call. Later the mark has to be taken off, since wxWidgets asserts
        // when a growable column is made growable again below.
        if (direct->IsColGrowable(1))
            direct->RemoveGrowableCol(1);
        // For e = 23, r is 2 * 2 = 4 and c is 3 * 3 = 9: label at (4, 9), control at (4, 10)
        // reaching down to row 5, button at (4, 11).
        for (int32_t e = 0; e < kEntries; ++e) {
            const int r = 2 * (e / kColumns);
            const int c = 3 * (e % kColumns);
            direct->Add(labels[e], wxGBPosition(r, c), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);
            direct->Add(texts[e], wxGBPosition(r, c + 1), wxGBSpan(2, 1), wxALL | wxEXPAND, 2);
            direct->Add(buttons[e], wxGBPosition(r, c + 2), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);
        }
        // Physical column 1 holds the controls of logical column 0 (3 * 0 + 1), the one GridRecord
        // marks as flexible, with the same proportion of 1.
        direct->AddGrowableCol(1, 1);
        direct->Layout();
    }

    wxFrame* frame;
    SelectedEntryWindow* window;
    GridBagSizer* grid = nullptr;
    wxPanel* panel;
    wxGridBagSizer* direct;
    std::vector<wxWindow*> labels;
    std::vector<wxWindow*> texts;
    std::vector<wxWindow*> buttons;
};

// A plain pointer rather than a static object, so that main can release the fixture while the
// toolkit still runs; a static would be destroyed only after main returns.
GridFixture* gridFixture = nullptr;

GridFixture& Grid()
{
    // Built only when a layout benchmark asks for it, so a run filtered to the descriptions
    // creates no windows.
    if (gridFixture == nullptr)
        gridFixture = new GridFixture();
    return *gridFixture;
}

void GridBagReconfigure(benchmark::State& state)
{
    GridFixture& fixture = Grid();
    if (fixture.grid == nullptr) {
        state.SkipWithError("no grid of 1,000 entries");
        return;
    }
    for (auto _ : state)
        fixture.grid->ReconfigureSizer(true);
}
BENCHMARK(GridBagReconfigure)->Unit(benchmark::kMillisecond);

void GridBagDirect(benchmark::State& state)
{
    GridFixture& fixture = Grid();
    for (auto _ : state)
        fixture.FillDirectly();
}
BENCHMARK(GridBagDirect)->Unit(benchmark::kMillisecond);

// --- description ------------------------------------------------------------------------------

HtmlGeneratorSizerElementData_t DataOf(const DbId& sizer)
{
    HtmlGeneratorSizerElementData_t data;
    data.id = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(sizer);
    data.configuration = ConfigurableWindowGUISizerAccess::GetDisplayData(sizer);
    data.windowEntryId = Definition::Get().entry;
    return data;
}

const DbId& SizerOf(const benchmark::State& state)
{
    // Any argument other than 1,000 selects the small grid, so the other registered argument must
    // stay equal to its 100 entries for the cost per child to be right.
    return state.range(0) == kEntries ? Definition::Get().large : Definition::Get().small;
}

// The same text without the element tree: the four queries, the children in display order,
// each child's record read and its cells written at the positions a 10-column grid gives them.
void WriteDirectly(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                   bool completeIds = false)
{
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    // Literal counterpart of GridRecord, apart from the element part and the column count.
    generated.json.Append(
        "{\"type\":\"grid-bag-sizer\",\"element\":%s,\"config\":{\"nb_columns\":%d,\"nb_rows\":%d,\"flexible_rows\":[],"
        "\"flexible_columns\":[0],\"flexible_rows_prop\":[],\"flexible_columns_prop\":[1]},\"children\":[",
        HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString(), kColumns, 1);
    const SizerChildrenCache::Rows_t rows{
        ConfigurableWindowGUISizerAccess::GetByWindowAndParent(data.windowEntryId, data.id),
        ConfigurableWindowGUIEntryAccess::GetBySizer(data.windowEntryId, data.id),
        ConfigurableWindowGUISpecialEntryAccess::GetBySizer(data.windowEntryId, data.id),
        ConfigurableWindowTableLinkEntryAccess::GetBySizer(data.windowEntryId, data.id)};
    const auto order = rows.InDisplayOrder();
    // Kept apart from the result because the opening tag, written after the loop, states the
    // number of rows, which is known only then.
    MyString body;
    uint32_t lastRow = 0;
    for (uint32_t u = 0; u < order.GetSize(); ++u) {
        HtmlGeneratorGeneratedData_t child(generated.globalData);
        // The position is looked up among the normal entries alone. That holds because Definition
        // puts no special entry, table link or nested sizer under these grids.
        const auto& row = rows.guis.GetElement(order.GetElement(u).position);
        // Adds the cost of one row read per child; the completed id is not used in the text.
        if (completeIds)
            benchmark::DoNotOptimize(ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK(row.Id));
        child.elementConfiguration = Element::ParseElementConfiguration(row.DisplayData);
        WriteEntry(child.elementConfiguration, child);
        if (u > 0)
            generated.json << ",";
        generated.json << child.json;
        // Child 23 gives r = 2 and x = 9, hence cells 9, 10 and 11 of row 2. Rows are counted
        // logically here, not doubled as in FillDirectly.
        const uint32_t r = u / kColumns;
        const int32_t x = static_cast<int32_t>(3 * (u % kColumns));
        // The children come in order, so r rises by one at a time and a single row break is
        // enough. Row 0 is opened by the table header below.
        if (r > lastRow) {
            body << "</tr><tr>";
            lastRow = r;
        }
        body.Append("<td col_id='%d' row_id='%d' colspan='1' rowspan='1'>%s</td>", x, static_cast<int32_t>(r),
                    child.labelHtml.GetCString());
        body.Append("<td col_id='%d' row_id='%d' colspan='%d' rowspan='%d' expand_h='%d' expand_v='%d'>%s</td>", x + 1,
                    static_cast<int32_t>(r), 1, 1, 1, 1, child.html.GetCString());
        body.Append("<td col_id='%d' row_id='%d' colspan='1' rowspan='1'>%s</td>", x + 2, static_cast<int32_t>(r),
                    child.labelAfterHtml.GetCString());
    }
    generated.json << "]}";
    // With fewer than ten children only the columns in use count: 4 children would give nb_cols
    // 12. Both stored grids fill all ten, giving 30, with 10 rows for the small one and 100 for
    // the large.
    const uint32_t columns = order.GetSize() < static_cast<uint32_t>(kColumns) ? order.GetSize() : kColumns;
    // The doubled percent signs come out as single ones, since this text is a format string.
    // Growable column 1 is the control column of logical column 0.
    generated.html.Append("<div class='flexgrid' style='height:100%%;width:100%%' nb_cols='%d' nb_rows='%d' "
                          "growable_cols='1' growable_rows='' cols_proportions='1' rows_proportions=''><table "
                          "class='grid_bag_sizer'><tr>\n",
                          static_cast<int32_t>(3 * columns), static_cast<int32_t>(lastRow + 1));
    generated.html << body << "</tr></table></div>\n";
}

// The time per child, in seconds.
void CountPerChild(benchmark::State& state)
{
    // The rate flag multiplies the children by the iterations and divides by the time; the
    // inversion turns that into time per child. An iteration of 50 ms over 1,000 children shows as
    // 0.00005 s.
    state.counters["s_per_child"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

bool SameText(benchmark::State& state)
{
    HtmlGeneratorGlobalData_t global;
    HtmlGeneratorGeneratedData_t ours(global);
    HtmlGeneratorGeneratedData_t theirs(global);
    const HtmlGeneratorSizerElementData_t data = DataOf(SizerOf(state));
    GridBagSizer::HtmlGenerator(data, ours);
    // Takes its own DataOf rather than reusing data, whose configuration buffer has already been
    // read by the generator.
    WriteDirectly(DataOf(SizerOf(state)), theirs);
    if (ours.json == theirs.json && ours.html == theirs.html)
        return true;
    // Marks the run as failed; GridBagGenerator then returns without timing anything.
    state.SkipWithError("the direct writer writes another text");
    return false;
}

void GridBagGenerator(benchmark::State& state)
{
    if (!SameText(state))
        return;
    const HtmlGeneratorSizerElementData_t data = DataOf(SizerOf(state));
    for (auto _ : state) {
        // New for each iteration, because the writers append: reused objects would make the text
        // grow from one iteration to the next.
        HtmlGeneratorGlobalData_t global;
        HtmlGeneratorGeneratedData_t generated(global);
        // Parsing the configuration moves the buffer's read position, so it is put back to the
        // start before each description.
        data.configuration.SetSeekPosition(0);
        // A description run as the product starts one: in one read of the local cache.
        const LocalCacheReadScope reading;
        GridBagSizer::HtmlGenerator(data, generated);
        benchmark::DoNotOptimize(generated.html.Size());
    }
    CountPerChild(state);
}
BENCHMARK(GridBagGenerator)->Arg(100)->Arg(kEntries)->Unit(benchmark::kMillisecond);

void Direct(benchmark::State& state, bool completeIds)
{
    const HtmlGeneratorSizerElementData_t data = DataOf(SizerOf(state));
    for (auto _ : state) {
        HtmlGeneratorGlobalData_t global;
        HtmlGeneratorGeneratedData_t generated(global);
        // Rewound for the same reason as in GridBagGenerator: the buffer is shared by all
        // iterations.
        data.configuration.SetSeekPosition(0);
        WriteDirectly(data, generated, completeIds);
        benchmark::DoNotOptimize(generated.html.Size());
    }
    CountPerChild(state);
}

void GridBagQueriesAndWriter(benchmark::State& state)
{
    Direct(state, false);
}
BENCHMARK(GridBagQueriesAndWriter)->Arg(100)->Arg(kEntries)->Unit(benchmark::kMillisecond);

void GridBagQueriesCompletionAndWriter(benchmark::State& state)
{
    Direct(state, true);
}
BENCHMARK(GridBagQueriesCompletionAndWriter)->Arg(100)->Arg(kEntries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!StartGuiBenchmark(argc, argv))
        return 1;
    wxLog::EnableLogging(false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Still null when the chosen benchmarks included no layout run.
    if (gridFixture != nullptr) {
        // The frame goes first, as its pointer is kept in the fixture, which does not delete it
        // itself. Both go before EndGuiBenchmark, since windows cannot outlive the toolkit.
        delete gridFixture->frame;
        delete gridFixture;
    }
    EndGuiBenchmark();
    return 0;
}
