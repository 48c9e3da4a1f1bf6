// The field entries. Needs a display (xvfb-run).
//
// EntryWindow: the configurable window of a window type whose default selector names a view
// of 1,000 field entries of mixed kinds (every text-entry kind: plain, phonetic, multi-line,
// e-mail, telephone, fax, integer and decimal) in 20 box sizers, made by GetInstance on a
// stored record, each entry showing its field; beside DirectEntryControls: the same type,
// selector, view and definition reads, the record access on the same record, then the same
// panel, sizers and 1,000 text controls made directly and filled with ChangeValue from the
// same record-access reads, in one run.
// MoveWindow: a window of 200 text entries of those kinds (but phonetic) in 4 box sizers moved
// by ChangeEntry to record after record of a table of KYL_BENCH_RECORDS records (default
// 100,000); beside MoveDirectControls: a record access on the same table moved to the same
// records and 200 text controls shown the same reads with ChangeValue.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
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
using elementbench::Record;

constexpr int32_t kSizers = 20;
constexpr int32_t kEntriesPerSizer = 50;
const TableId kTable = TableId::From(3);
const WindowId kWindow = WindowId::From(1);
const TableId kLargeTable = TableId::From(5);
const WindowId kMoveWindow = WindowId::From(2);
constexpr int32_t kMoveSizers = 4;

int Records()
{
    const char* value = std::getenv("KYL_BENCH_RECORDS");
    const int records = value != nullptr ? std::atoi(value) : 100000;
    return records > 0 ? records : 100000;
}

// One kind of the mix: the entry kind, its field and whether its control is multi-line.
struct Kind {
    NormalEntryType type;
    DbStorageType bank;
    uint32_t index;
    FieldType fieldType;
    bool multiLine;
};

const std::vector<Kind>& Kinds()
{
    using C = Configuration;
    using N = NormalGuiElement;
    static const std::vector<Kind> kinds{
        {N::TextType, C::TextStorageType, 0, C::TextFieldType, false},
        {N::TextType, C::PhoneticTextStorageType, 0, C::PhoneticTextFieldType, false},
        {N::MultiLineTextType, C::TextStorageType, 1, C::MultilineTextFieldType, true},
        {N::EMailType, C::TextStorageType, 2, C::EMailFieldType, false},
        {N::PhoneNrType, C::TextStorageType, 3, C::PhoneFieldType, false},
        {N::FaxNrType, C::TextStorageType, 4, C::FaxFieldType, false},
        {N::IntegerType, C::TextStorageType, 5, C::IntegerFieldType, false},
        {N::FloatType, C::TextStorageType, 6, C::FloatFieldType, false},
    };
    return kinds;
}

const Kind& KindOf(int32_t sizer, int32_t entry)
{
    return Kinds()[static_cast<size_t>(sizer * kEntriesPerSizer + entry) % Kinds().size()];
}

// The kinds of the moving window: every text-bank kind (the large table has no phonetic rows).
const Kind& MoveKindOf(int32_t sizer, int32_t entry)
{
    const size_t k = static_cast<size_t>(sizer * kEntriesPerSizer + entry) % (Kinds().size() - 1);
    return Kinds()[k == 0 ? 0 : k + 1];
}

// The cache, the table type, the record and the window definition, made once.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

    DbId record;
    DbId entry;
    DbId selectorId;
    std::vector<DbId> sizers;
    const int records = Records();

private:
    Definition() : m_folders("field-entry-bench", true)
    {
        // The large table's records 1 .. n, each with its seven texts, written by SQL.
        std::string columns = "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId";
        std::string values = "1, 2, i, " + std::to_string(kLargeTable.Val()) + ", 0";
        for (const Kind& kind : Kinds()) {
            if (kind.bank != Configuration::TextStorageType)
                continue;
            columns += ", TextEntries_" + std::to_string(kind.index);
            values += ", 'texte " + std::to_string(kind.index) + " ' || i";
        }
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string(),
                    {IdentityStatement(),
                     FillStatement("ConfigurableWindowTableData", 1, records,
                                   std::string("TableId") + linked_records::kSyncColumns,
                                   std::to_string(kLargeTable.Val()) + linked_records::kSyncValues),
                     FillStatement("ConfigurableWindowTableDataText", 1, records, columns + linked_records::kSyncColumns,
                                   values + linked_records::kSyncValues)});
        std::vector<ConfiguredTableTypes::Field> fields;
        std::vector<ConfiguredTableTypes::Field> textFields;
        for (const Kind& kind : Kinds()) {
            fields.push_back({kind.bank, 0, kind.index, "champ", kind.fieldType});
            if (kind.bank == Configuration::TextStorageType)
                textFields.push_back(fields.back());
        }
        ConfiguredTableTypes::Store(kTable.Val(), "Fiches", {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, fields);
        ConfiguredTableTypes::Store(kLargeTable.Val(), "Archives", {{0, 1}, {}, {}, {}}, textFields);
        moveSelectorId = elementbench::StoreBoxedView(
                             kMoveWindow, kLargeTable, kMoveSizers, kEntriesPerSizer,
                             [](ConfigurableWindowGUIEntryAccess& row, int32_t s, int32_t e) {
                                 const Kind& kind = MoveKindOf(s, e);
                                 row.SetNormalEntryType(kind.type);
                                 row.SetFieldTableId(kLargeTable);
                                 row.SetFieldSubTableIndex(SubTableIndex::From(kind.index));
                                 row.SetFieldType(kind.fieldType);
                             })
                             .selectorId;
        {
            ConfigurableWindowDataAccess data(kTable, DbId(DbId::NEW_ID), false);
            for (const Kind& kind : Kinds()) {
                const MyString text("valeur %u", kind.index);
                if (kind.bank == Configuration::PhoneticTextStorageType)
                    data.SetPhoneticTextEntries(text, SubTableId::From(0), SubTableIndex::From(kind.index));
                else
                    data.SetTextEntries(text, SubTableId::From(0), SubTableIndex::From(kind.index));
            }
            data.Save(true, false);
            record = data.GetConfigurableWindowData();
        }
        const elementbench::BoxedView view = elementbench::StoreBoxedView(
            kWindow, kTable, kSizers, kEntriesPerSizer, [](ConfigurableWindowGUIEntryAccess& row, int32_t s, int32_t e) {
                const Kind& kind = KindOf(s, e);
                row.SetNormalEntryType(kind.type);
                row.SetFieldTableId(kTable);
                row.SetFieldSubTableIndex(SubTableIndex::From(kind.index));
                row.SetFieldType(kind.fieldType);
            });
        entry = view.entry;
        selectorId = view.selectorId;
        sizers = view.sizers;
    }

    DbId moveSelectorId;
    BenchFolders m_folders;
};

wxFrame* NewFrame()
{
    return new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
}

ConfigurableWindow::ConfigurableWindow* Open(wxFrame* frame)
{
    using Window = ConfigurableWindow::ConfigurableWindow;
    return Window::GetInstance(nullptr, false, frame, kWindow, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
                               Definition::Get().record, MyArray<TableRelation::LinkedTableInfo_t>(),
                               Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                               MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

void EntryWindow(benchmark::State& state)
{
    Definition::Get();
    delete NewFrame();
    {
        wxFrame* frame = NewFrame();
        Open(frame);
        delete frame;
    }
    for (auto _ : state) {
        wxFrame* frame = NewFrame();
        benchmark::DoNotOptimize(Open(frame));
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}
BENCHMARK(EntryWindow)->Unit(benchmark::kMillisecond);

// The reads the window makes of its definition: type, selector, view, then its tree's.
void ReadDefinition()
{
    const Definition& definition = Definition::Get();
    elementbench::ReadTypeSelectorAndView(kWindow, definition.selectorId, definition.entry);
    elementbench::ReadDefinitionRows(definition.entry, definition.sizers);
}

void DirectEntryControls(benchmark::State& state)
{
    Definition::Get();
    for (auto _ : state) {
        ReadDefinition();
        auto data = std::make_unique<ConfigurableWindowDataAccess>(kTable, Definition::Get().record, false);
        wxFrame* frame = NewFrame();
        elementbench::BuildBoxedControls(frame, kSizers, kEntriesPerSizer, [&data](wxWindow* panel, int32_t s, int32_t e) {
            const Kind& kind = KindOf(s, e);
            auto* text = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        kind.multiLine ? wxTE_MULTILINE : 0);
            const SubTableIndex index = SubTableIndex::From(kind.index);
            text->ChangeValue(wxString(kind.bank == Configuration::PhoneticTextStorageType
                                           ? data->GetPhoneticTextEntries(SubTableId::From(0), index)
                                           : data->GetTextEntries(SubTableId::From(0), index)));
            return text;
        });
        state.PauseTiming();
        delete frame;
        data.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(DirectEntryControls)->Unit(benchmark::kMillisecond);

// Record after record, spread over the whole table.
DbId NextRecord(int& step)
{
    const int n = Definition::Get().records;
    step = (step + 7919) % n;
    return DbId(step + 1, 0);
}

void MoveWindow(benchmark::State& state)
{
    Definition::Get();
    using Window = ConfigurableWindow::ConfigurableWindow;
    wxFrame* frame = NewFrame();
    Window* window = Window::GetInstance(nullptr, false, frame, kMoveWindow, nullptr, DbId(DbId::NEW_ID), false,
                                         DbId(DbId::NEW_ID), DbId(1, 0), MyArray<TableRelation::LinkedTableInfo_t>(),
                                         Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                                         MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    int step = 0;
    for (auto _ : state)
        window->ChangeEntry(NextRecord(step), MyArray<TableRelation::LinkedTableInfo_t>());
    delete frame;
}
BENCHMARK(MoveWindow)->Unit(benchmark::kMicrosecond);

void MoveDirectControls(benchmark::State& state)
{
    Definition::Get();
    wxFrame* frame = NewFrame();
    ConfigurableWindowDataAccess data(kLargeTable, DbId(1, 0), false);
    std::vector<std::pair<wxTextCtrl*, SubTableIndex>> shown;
    elementbench::BuildBoxedControls(frame, kMoveSizers, kEntriesPerSizer, [&shown](wxWindow* panel, int32_t s, int32_t e) {
        const Kind& kind = MoveKindOf(s, e);
        auto* text = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    kind.multiLine ? wxTE_MULTILINE : 0);
        shown.emplace_back(text, SubTableIndex::From(kind.index));
        return text;
    });
    int step = 0;
    for (auto _ : state) {
        data.ChangeConfigurableWindowData(NextRecord(step));
        for (const auto& [text, index] : shown)
            text->ChangeValue(wxString(data.GetTextEntries(SubTableId::From(0), index)));
    }
    delete frame;
}
BENCHMARK(MoveDirectControls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
