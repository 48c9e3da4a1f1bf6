// The window layout editor beside the toolkit and SQLite used directly, in one run (needs a
// display: xvfb-run), on a cache made by the packaged script holding a view of 1,000 field
// entries in 20 box sizers:
// - EditorOpening: the editor built on that view (the live window, one tree item per element,
//   the root's parameter rows), not shown; beside DirectEditorControls: the same tool bar,
//   splitters, tree items, grid rows, panel, sizers and controls made directly.
// - EditorSave: what OK writes (the view's row, every sizer and entry row, in one window-entry
//   transaction) after each row was changed behind its back (the position of every sizer and
//   entry, the view's record), so that every row is written again; beside RawPreparedSave: the
//   same rows and columns written back by prepared statements in one transaction after the same
//   change; EditorSaveBesideRaw: both in turns in one benchmark.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <benchmark/benchmark.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/ViewConfiguratorDialog.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"

namespace {

using namespace ConfigurableWindow;
using elementbench::BenchEntry;
using elementbench::kBenchEntry;

constexpr int32_t kSizers = 20;
constexpr int32_t kEntriesPerSizer = 50;
const WindowId kWindow = WindowId::From(1);

// The view and the cache file, made once.
class LayoutDefinition {
public:
    static LayoutDefinition& Get()
    {
        static LayoutDefinition definition;
        return definition;
    }

    DbId entry;
    std::string file;

private:
    LayoutDefinition() : m_folders("layout-editor-bench", true)
    {
        file = (m_folders.DataDir() / "Tulvo.db3").string();
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, file);
        ConfigurableWindow::ConfigurableWindow::RegisterNormalGuiHandler(
            kBenchEntry, MyArray<FieldType>(), MyArray<FieldType>(), MyString("Bench"), &BenchEntry::Instanciate, nullptr);
        const FieldType fieldType = Configuration::GetAllFieldTypes().GetElement(0).id;
        entry = elementbench::StoreBoxedView(kWindow, Configuration::INVALID_TABLE_ID, kSizers, kEntriesPerSizer,
                                             [fieldType](ConfigurableWindowGUIEntryAccess& row, int32_t, int32_t e) {
                                                 row.SetNormalEntryType(kBenchEntry);
                                                 row.SetFieldTableId(TableId::From(1));
                                                 row.SetFieldSubTableIndex(SubTableIndex::From(static_cast<uint32_t>(e % 10)));
                                                 row.SetFieldType(fieldType);
                                             })
                    .entry;
    }

    BenchFolders m_folders;
};

wxFrame* NewFrame()
{
    return new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(950, 600));
}

ViewConfiguratorDialog* OpenEditor(wxFrame* frame)
{
    return new ViewConfiguratorDialog(frame, MyString("Edition d'une fenetre"), kWindow, false, LayoutDefinition::Get().entry);
}

// The root's parameter rows, as the editor shows them at opening.
int RootParameterRows()
{
    static const int rows = [] {
        wxFrame* frame = NewFrame();
        ViewConfiguratorDialog* editor = OpenEditor(frame);
        const int count = editor->GetGrid()->GetNumberRows();
        delete editor;
        delete frame;
        return count;
    }();
    return rows;
}

// The editor's controls made directly: tool bar, splitters, the tree with one item per element,
// the two-column grid with the root's rows, then the view's panel, sizers and controls.
void BuildEditorDirectly(wxFrame* frame, int parameterRows)
{
    auto* dialog = new wxDialog(frame, wxID_ANY, "direct", wxDefaultPosition, wxSize(950, 600),
                                wxCAPTION | wxRESIZE_BORDER);
    auto* bar = new wxToolBar(dialog, wxID_ANY);
    for (int tool = 0; tool < 11; ++tool)
        bar->AddTool(wxWindow::NewControlId(), "tool", wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, wxSize(16, 16)));
    bar->Realize();
    auto* panel = new wxPanel(dialog, wxID_ANY);
    auto* main = new wxSplitterWindow(panel, wxID_ANY);
    auto* left = new wxSplitterWindow(main, wxID_ANY);
    auto* tree = new wxTreeCtrl(left, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    const wxTreeItemId root = tree->AddRoot("view");
    for (int32_t s = 0; s < kSizers; ++s) {
        const wxTreeItemId box = tree->AppendItem(root, wxString::Format("box %d", static_cast<int>(s)));
        for (int32_t e = 0; e < kEntriesPerSizer; ++e)
            tree->EnsureVisible(tree->AppendItem(box, wxString::Format("entry %d", static_cast<int>(e))));
    }
    tree->SelectItem(root);
    auto* grid = new wxGrid(left, wxID_ANY);
    grid->CreateGrid(parameterRows, 2);
    for (int r = 0; r < parameterRows; ++r) {
        grid->SetCellRenderer(r, 1, new wxGridCellStringRenderer);
        grid->SetCellEditor(r, 1, new wxGridCellTextEditor);
        grid->SetCellValue(r, 0, "parametre");
        grid->SetCellValue(r, 1, "valeur");
    }
    left->SplitHorizontally(tree, grid, 245);
    auto* view = new wxPanel(main, wxID_ANY);
    elementbench::BuildBoxedControls(view, kSizers, kEntriesPerSizer,
                                     [](wxWindow* parent, int32_t, int32_t) { return new wxTextCtrl(parent, wxID_ANY); });
    main->SplitVertically(left, view, 411);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(main, 1, wxEXPAND);
    panelSizer->Add(new wxButton(panel, wxID_ANY, "OK"), 0, wxALL, 5);
    panel->SetSizer(panelSizer);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND);
    sizer->Add(panel, 1, wxEXPAND);
    dialog->SetSizer(sizer);
    dialog->Layout();
}

void EditorOpening(benchmark::State& state)
{
    LayoutDefinition::Get();
    RootParameterRows();
    for (auto _ : state) {
        wxFrame* frame = NewFrame();
        ViewConfiguratorDialog* editor = OpenEditor(frame);
        benchmark::DoNotOptimize(editor);
        state.PauseTiming();
        delete editor;
        delete frame;
        state.ResumeTiming();
    }
}
BENCHMARK(EditorOpening)->Unit(benchmark::kMillisecond);

void DirectEditorControls(benchmark::State& state)
{
    const int rows = RootParameterRows();
    for (auto _ : state) {
        wxFrame* frame = NewFrame();
        BuildEditorDirectly(frame, rows);
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}
BENCHMARK(DirectEditorControls)->Unit(benchmark::kMillisecond);

// The rows of a table as stored, written back column by column.
struct RawTable {
    std::string update;
    std::vector<std::vector<sqlite3_value*>> rows;  // the columns, then entry_id
};

void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

RawTable ReadTable(sqlite3* db, const std::string& table, const std::vector<std::string>& columns)
{
    RawTable read;
    std::string list;
    read.update = "UPDATE " + table + " SET ";
    for (size_t c = 0; c < columns.size(); ++c) {
        list += (c == 0 ? "" : ", ") + columns[c];
        read.update += (c == 0 ? "" : ", ") + columns[c] + " = ?";
    }
    read.update += ", DbSyncLocallyModified = 1 WHERE entry_id = ?";
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, ("SELECT " + list + ", entry_id FROM " + table + " WHERE DbSyncLocallyDeleted = 0").c_str(),
                             -1, &select, nullptr),
          db);
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        for (int c = 0; c <= static_cast<int>(columns.size()); ++c)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
        read.rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    return read;
}

// What the editor changes back: every sizer's and entry's position moved, the view's record
// replaced, through a connection of its own.
void ChangeBehindTheEditor(sqlite3* db)
{
    Check(sqlite3_exec(db,
                       "BEGIN; UPDATE ConfigurableWindowGUIEntry SET DisplayOrder = DisplayOrder + 1000; "
                       "UPDATE ConfigurableWindowGUISizer SET DisplayOrder = DisplayOrder + 1000; "
                       "UPDATE ConfigurableWindowWindowEntry SET DisplayData = x'00'; COMMIT",
                       nullptr, nullptr, nullptr),
          db);
}

sqlite3* OpenRaw()
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(LayoutDefinition::Get().file.c_str(), &db), db);
    return db;
}

void EditorSave(benchmark::State& state)
{
    LayoutDefinition::Get();
    sqlite3* db = OpenRaw();
    wxFrame* frame = NewFrame();
    ViewConfiguratorDialog* editor = OpenEditor(frame);
    for (auto _ : state) {
        state.PauseTiming();
        ChangeBehindTheEditor(db);
        state.ResumeTiming();
        editor->SaveAll();
    }
    sqlite3_stmt* moved = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM ConfigurableWindowGUIEntry WHERE DisplayOrder >= 1000", -1, &moved,
                             nullptr),
          db);
    sqlite3_step(moved);
    if (sqlite3_column_int(moved, 0) != 0)
        state.SkipWithError("the save left rows unwritten");
    sqlite3_finalize(moved);
    sqlite3_close(db);
    delete editor;
    delete frame;
}
BENCHMARK(EditorSave)->Unit(benchmark::kMillisecond);

// The raw save: the columns the editor's save writes back after the change, read once, then
// written by prepared statements in one transaction at each Write.
class RawSave {
public:
    explicit RawSave(sqlite3* db) : m_db(db)
    {
        m_tables.push_back(ReadTable(db, "ConfigurableWindowWindowEntry", {"DisplayData"}));
        m_tables.push_back(ReadTable(db, "ConfigurableWindowGUISizer", {"DisplayOrder"}));
        m_tables.push_back(ReadTable(db, "ConfigurableWindowGUIEntry", {"DisplayOrder"}));
        for (const RawTable& table : m_tables) {
            sqlite3_stmt* statement = nullptr;
            Check(sqlite3_prepare_v2(db, table.update.c_str(), -1, &statement, nullptr), db);
            m_statements.push_back(statement);
        }
    }
    ~RawSave()
    {
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
        for (RawTable& table : m_tables)
            for (auto& row : table.rows)
                for (sqlite3_value* value : row)
                    sqlite3_value_free(value);
    }
    RawSave(const RawSave&) = delete;
    RawSave& operator=(const RawSave&) = delete;

    void Write()
    {
        Check(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr), m_db);
        for (size_t t = 0; t < m_tables.size(); ++t) {
            for (const std::vector<sqlite3_value*>& row : m_tables[t].rows) {
                for (size_t c = 0; c < row.size(); ++c)
                    sqlite3_bind_value(m_statements[t], static_cast<int>(c + 1), row[c]);
                Check(sqlite3_step(m_statements[t]), m_db);
                sqlite3_reset(m_statements[t]);
            }
        }
        Check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db);
    }

private:
    sqlite3* m_db;
    std::vector<RawTable> m_tables;
    std::vector<sqlite3_stmt*> m_statements;
};

void RawPreparedSave(benchmark::State& state)
{
    LayoutDefinition::Get();
    sqlite3* db = OpenRaw();
    {
        RawSave raw(db);
        for (auto _ : state) {
            state.PauseTiming();
            ChangeBehindTheEditor(db);
            state.ResumeTiming();
            raw.Write();
        }
    }
    sqlite3_close(db);
}
BENCHMARK(RawPreparedSave)->Unit(benchmark::kMillisecond);

// EditorSave and RawPreparedSave in turns, each after the same change, so that a busy machine
// meets both alike ("ratio", "cpu_ratio").
void EditorSaveBesideRaw(benchmark::State& state)
{
    LayoutDefinition::Get();
    sqlite3* db = OpenRaw();
    wxFrame* frame = NewFrame();
    ViewConfiguratorDialog* editor = OpenEditor(frame);
    {
        RawSave raw(db);
        inturns::RunInTurnsEachAfter(
            state, [&] { ChangeBehindTheEditor(db); },
            [&] {
                editor->SaveAll();
                return true;
            },
            [&] {
                raw.Write();
                return true;
            });
    }
    sqlite3_close(db);
    delete editor;
    delete frame;
}
BENCHMARK(EditorSaveBesideRaw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
