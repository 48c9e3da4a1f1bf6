// Opening a configurable window whose selector is a chain of three (a default selector naming a
// table selector, whose assignment for the record's value names a boolean selector, whose
// "Oui" selection names the view) beside the same window opened with its view given, in one
// run, on a cache made by the packaged script: its other view's value lists read ahead for a
// switch, or no value list to read; and the selector's part of that opening with and without
// what it reads ahead for later switches (the type's views, the chain's selectors and assigned
// values). Needs a display (xvfb-run).

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/log.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Selector/BooleanSelector.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Selector/TableSelector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace {

using namespace ConfigurableWindow;
using Data_t = SelectorSelection::Data_t;

const WindowId kType = WindowId::From(1);
const WindowId kPlain = WindowId::From(2);
const TableId kTable = TableId::From(5);
constexpr int32_t kEntries = 50;
// The value lists of kType's second view (the table sub-table's other 4 slots), and the
// choices of each.
constexpr int32_t kLists = 4;
constexpr int32_t kChoices = 10;

Buffer ToView(const DbId& view)
{
    Data_t selection;
    selection.targetKind = Data_t::VIEW_TARGET;
    selection.targetId = view;
    return selection.Serialise();
}

Buffer ToSelector(const DbId& selector, const SelectorType& type)
{
    Data_t selection;
    selection.targetKind = Data_t::SELECTOR_TARGET;
    selection.targetId = selector;
    selection.targetSelectorType = type;
    return selection.Serialise();
}

DbId StoreSelector(const WindowId& window, const SelectorType& type, const Buffer& blob)
{
    ConfigurableWindowSelectorAccess selector;
    selector.SetWindowId(window);
    selector.SetSelectorType(type);
    selector.SetOnlineData(blob);
    selector.Save(true);
    return selector.GetConfigurableWindowSelectorID();
}

// A view of window type `type` holding one box sizer of `count` entries of kind `kind` on
// the table's fields `field(e)`, each with the type of its bank.
template <class Field>
DbId StoreView(const WindowId& type, const NormalEntryType& kind, int32_t count, Field field)
{
    ConfigurableWindowWindowEntryAccess window;
    window.SetWindowId(type);
    window.SetDisplayData(elementbench::Record(MyString("view")));
    window.Save(true);
    const DbId view = window.GetConfigurableWindowWindowEntryID();
    ConfigurableWindowGUISizerAccess sizer;
    sizer.SetWindowEntryID(view);
    sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
    sizer.SetSizerType(SizerType::From(-5));
    sizer.SetDisplayOrder(Int32(0));
    sizer.SetDisplayData(elementbench::Record(MyString("box")));
    sizer.Save(true);
    for (int32_t e = 0; e < count; ++e) {
        const Configuration::FieldEntry_t at = field(e);
        ConfigurableWindowGUIEntryAccess row;
        row.SetWindowEntryID(view);
        row.SetParentGUISizerID(sizer.GetConfigurableWindowGUISizerID());
        row.SetNormalEntryType(kind);
        row.SetFieldRelationPath(RelationPath());
        row.SetFieldTableId(at.tableId);
        row.SetFieldSubTableId(at.subTableId);
        row.SetFieldSubTableIndex(at.subTableIndex);
        row.SetFieldType(at.type);
        row.SetDisplayOrder(Int32(e));
        row.SetDisplayData(elementbench::Record(MyString("entry %d", static_cast<int>(e))));
        row.Save(true);
    }
    return view;
}

// The table type, one record, and two window types that open through the chain on a view of
// 50 entries: kType with a second view showing kLists value lists (read ahead at the
// opening for a switch to it), kPlain with the same second view of plain entries.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

    DbId view;
    DbId plainView;
    DbId record;
    DbId selector;

private:
    Definition() : m_folders("selector-window-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string());
        ConfigurableWindow::ConfigurableWindow::RegisterNormalGuiHandler(
            elementbench::kBenchEntry, MyArray<FieldType>(), MyArray<FieldType>(), MyString("Bench"),
            &elementbench::BenchEntry::Instanciate, nullptr);
        using namespace ConfiguredTableTypes;
        std::vector<Field> fields{Field{Configuration::TextStorageType, 0, 0, "Actif", Configuration::BoolFieldType},
                                  Field{Configuration::TableStorageType, 0, 0, "Statut", Configuration::TableFieldType}};
        for (int32_t l = 1; l <= kLists; ++l)
            fields.push_back(Field{Configuration::TableStorageType, 0, static_cast<uint32_t>(l), "Liste",
                                   Configuration::TableFieldType});
        Store(kTable.Val(), "Consultations", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{}}, fields);
        const Configuration::FieldEntry_t active(RelationPath(), Configuration::BoolFieldType, kTable,
                                                 SubTableId::From(0), SubTableIndex::From(0));
        const Configuration::FieldEntry_t status(RelationPath(), Configuration::TableFieldType, kTable,
                                                 SubTableId::From(0), SubTableIndex::From(0));
        const auto list = [](int32_t l) {
            return Configuration::FieldEntry_t(RelationPath(), Configuration::TableFieldType, kTable,
                                               SubTableId::From(0), SubTableIndex::From(static_cast<uint32_t>(l)));
        };

        ConfigurableWindowTableContentAccess open;
        open.SetTableId(kTable);
        open.SetSubTableId(SubTableId::From(0));
        open.SetSubTableIndex(SubTableIndex::From(0));
        open.SetName(MyString("Ouvert"));
        open.Save(true);
        const DbId openId = open.GetConfigurableWindowTableContentID();
        ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(openId);
        for (int32_t l = 1; l <= kLists; ++l)
            for (int32_t c = 0; c < kChoices; ++c) {
                ConfigurableWindowTableContentAccess choice;
                choice.SetTableId(kTable);
                choice.SetSubTableId(SubTableId::From(0));
                choice.SetSubTableIndex(SubTableIndex::From(static_cast<uint32_t>(l)));
                choice.SetName(MyString("Choix %d", static_cast<int>(c)));
                choice.SetDisplayOrder(Int32(c));
                choice.Save(true);
            }

        const FieldType entryType = Configuration::GetAllFieldTypes().GetElement(0).id;
        const auto plain = [&](int32_t) {
            return Configuration::FieldEntry_t(RelationPath(), entryType, kTable, SubTableId::From(0),
                                               SubTableIndex::From(0));
        };
        view = StoreView(kType, elementbench::kBenchEntry, kEntries, plain);
        StoreView(kType, NormalGuiElement::TableType, kLists, [&](int32_t e) { return list(e + 1); });
        plainView = StoreView(kPlain, elementbench::kBenchEntry, kEntries, plain);
        StoreView(kPlain, elementbench::kBenchEntry, kLists, plain);
        selector = StoreChain(kType, view, active, status, openId);
        StoreChain(kPlain, plainView, active, status, openId);

        ConfigurableWindowDataAccess data(kTable, DbId(DbId::NEW_ID), true);
        data.SetBooleanEntries(Bool(true), active.subTableId, active.subTableIndex);
        data.SetTableEntries(openId, status.subTableId, status.subTableIndex);
        data.Save(true, false);
        record = data.GetConfigurableWindowData();
    }

    // The chain of window type `type` to `shown` and the type's row; the chain's first selector.
    static DbId StoreChain(const WindowId& type, const DbId& shown, const Configuration::FieldEntry_t& active,
                           const Configuration::FieldEntry_t& status, const DbId& openId)
    {
        BooleanSelector::Configuration_t boolean;
        boolean.field = active;
        boolean.trueSelection = ToView(shown);
        const DbId booleanId = StoreSelector(type, Selector::BOOLEAN_SELECTOR_ID, BooleanSelector::ToBlob(boolean));
        TableSelector::Configuration_t table;
        table.field = status;
        table.entries.AddElement(
            TableSelector::TableEntryInfo_t(openId, ToSelector(booleanId, Selector::BOOLEAN_SELECTOR_ID)));
        const DbId tableId = StoreSelector(type, Selector::TABLE_SELECTOR_ID, TableSelector::ToBlob(table));
        const DbId defaultId = StoreSelector(
            type, Selector::DEFAULT_SELECTOR_ID,
            DefaultSelector::WrapSelection(ToSelector(tableId, Selector::TABLE_SELECTOR_ID)));
        ConfigurableWindowWindowTypeAccess row;
        row.SetWindowId(type);
        row.SetName(MyString("Type"));
        row.SetIsForSearch(Bool(false));
        row.SetMainTableId(kTable);
        row.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
        row.SetSelectorId(defaultId);
        row.Save(true);
        return defaultId;
    }

    BenchFolders m_folders;
};

// A window of `type` on the record, with the type's chained view given or chosen.
ConfigurableWindow::ConfigurableWindow* Open(wxFrame* frame, const WindowId& type, bool viewGiven)
{
    using Window = ConfigurableWindow::ConfigurableWindow;
    const Definition& definition = Definition::Get();
    const DbId& shown = type == kType ? definition.view : definition.plainView;
    return Window::GetInstance(nullptr, false, frame, type, nullptr, DbId(DbId::NEW_ID), viewGiven,
                               viewGiven ? shown : DbId(DbId::NEW_ID), definition.record,
                               MyArray<TableRelation::LinkedTableInfo_t>(), Window::AddCallback_t(),
                               Window::AddCallback_t(), nullptr, RelationPath(),
                               MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

void OpenAndClose(benchmark::State& state, const WindowId& type, bool viewGiven)
{
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
        ConfigurableWindow::ConfigurableWindow* window = Open(frame, type, viewGiven);
        const Definition& definition = Definition::Get();
        const DbId& shown = type == kType ? definition.view : definition.plainView;
        if (window == nullptr || window->GetWindowEntryId().GetLocalId() != shown.GetLocalId())
            state.SkipWithError("the window does not show the chain's view");
        delete frame;
    }
    for (auto _ : state) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
        benchmark::DoNotOptimize(Open(frame, type, viewGiven));
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}

// Its other view's value lists read ahead.
void WindowThroughSelectorChain(benchmark::State& state)
{
    OpenAndClose(state, kType, false);
}
BENCHMARK(WindowThroughSelectorChain)->Unit(benchmark::kMillisecond);

// The same opening with no value list to read ahead.
void WindowThroughSelectorChainWithoutLists(benchmark::State& state)
{
    OpenAndClose(state, kPlain, false);
}
BENCHMARK(WindowThroughSelectorChainWithoutLists)->Unit(benchmark::kMillisecond);

// The raw opening: the view given, nothing read ahead.
void WindowWithViewGiven(benchmark::State& state)
{
    OpenAndClose(state, kType, true);
}
BENCHMARK(WindowWithViewGiven)->Unit(benchmark::kMillisecond);

// The selector's part of the opening: the chain made and its view chosen, with the read ahead
// the window does at its opening (views, then PrepareSwitches) or without it.
void SelectorAtOpening(benchmark::State& state, bool readAhead)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
    ConfigurableWindow::ConfigurableWindow* window = Open(frame, kType, true);
    const Definition& definition = Definition::Get();
    for (auto _ : state) {
        std::unique_ptr<Selector> selector(
            Selector::Instanciate(window, Selector::DEFAULT_SELECTOR_ID, definition.selector, kType));
        if (readAhead) {
            const auto views = ConfigurableWindowWindowEntryAccess::GetByWindowId(kType);
            for (uint32_t i = 0; i < views.GetSize(); ++i)
                ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(views.GetElement(i).Id);
            benchmark::DoNotOptimize(views.GetSize());
            selector->PrepareSwitches(*window);
        }
        const DbId chosen = selector->SelectWindowEntry(*window);
        if (chosen.GetLocalId() != definition.view.GetLocalId())
            state.SkipWithError("the chain does not choose its view");
    }
    delete frame;
}

void SelectorWithReadAhead(benchmark::State& state)
{
    SelectorAtOpening(state, true);
}
BENCHMARK(SelectorWithReadAhead)->Unit(benchmark::kMicrosecond);

void SelectorWithoutReadAhead(benchmark::State& state)
{
    SelectorAtOpening(state, false);
}
BENCHMARK(SelectorWithoutReadAhead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
