// Opening a configurable window whose selector is a chain of three (a default selector naming a
// table selector, whose assignment for the record's value names a boolean selector, whose
// "Oui" selection names the view) beside the same window opened with its view given, in one
// run, on a cache made by the packaged script; and the selector's part of that opening with
// and without what it reads ahead for later switches (the type's views, the chain's selectors
// and assigned values). Needs a display (xvfb-run).

#include <cstdint>
#include <memory>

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
const TableId kTable = TableId::From(5);
constexpr int32_t kEntries = 50;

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

DbId StoreSelector(const SelectorType& type, const Buffer& blob)
{
    ConfigurableWindowSelectorAccess selector;
    selector.SetWindowId(kType);
    selector.SetSelectorType(type);
    selector.SetOnlineData(blob);
    selector.Save(true);
    return selector.GetConfigurableWindowSelectorID();
}

// The table type, a view of 50 entries, the chain, the window type and one record.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

    DbId view;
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
        Store(kTable.Val(), "Consultations", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{}},
              {Field{Configuration::TextStorageType, 0, 0, "Actif", Configuration::BoolFieldType},
               Field{Configuration::TableStorageType, 0, 0, "Statut", Configuration::TableFieldType}});
        const Configuration::FieldEntry_t active(RelationPath(), Configuration::BoolFieldType, kTable,
                                                 SubTableId::From(0), SubTableIndex::From(0));
        const Configuration::FieldEntry_t status(RelationPath(), Configuration::TableFieldType, kTable,
                                                 SubTableId::From(0), SubTableIndex::From(0));

        ConfigurableWindowTableContentAccess open;
        open.SetTableId(kTable);
        open.SetSubTableId(SubTableId::From(0));
        open.SetSubTableIndex(SubTableIndex::From(0));
        open.SetName(MyString("Ouvert"));
        open.Save(true);
        const DbId openId = open.GetConfigurableWindowTableContentID();
        ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(openId);

        ConfigurableWindowWindowEntryAccess window;
        window.SetWindowId(kType);
        window.SetDisplayData(elementbench::Record(MyString("view")));
        window.Save(true);
        view = window.GetConfigurableWindowWindowEntryID();
        ConfigurableWindowGUISizerAccess sizer;
        sizer.SetWindowEntryID(view);
        sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
        sizer.SetSizerType(SizerType::From(-5));
        sizer.SetDisplayOrder(Int32(0));
        sizer.SetDisplayData(elementbench::Record(MyString("box")));
        sizer.Save(true);
        const FieldType entryType = Configuration::GetAllFieldTypes().GetElement(0).id;
        for (int32_t e = 0; e < kEntries; ++e) {
            ConfigurableWindowGUIEntryAccess row;
            row.SetWindowEntryID(view);
            row.SetParentGUISizerID(sizer.GetConfigurableWindowGUISizerID());
            row.SetNormalEntryType(elementbench::kBenchEntry);
            row.SetFieldRelationPath(RelationPath());
            row.SetFieldTableId(kTable);
            row.SetFieldSubTableId(SubTableId::From(0));
            row.SetFieldSubTableIndex(SubTableIndex::From(0));
            row.SetFieldType(entryType);
            row.SetDisplayOrder(Int32(e));
            row.SetDisplayData(elementbench::Record(MyString("entry %d", static_cast<int>(e))));
            row.Save(true);
        }

        BooleanSelector::Configuration_t boolean;
        boolean.field = active;
        boolean.trueSelection = ToView(view);
        const DbId booleanId = StoreSelector(Selector::BOOLEAN_SELECTOR_ID, BooleanSelector::ToBlob(boolean));
        TableSelector::Configuration_t table;
        table.field = status;
        table.entries.AddElement(
            TableSelector::TableEntryInfo_t(openId, ToSelector(booleanId, Selector::BOOLEAN_SELECTOR_ID)));
        const DbId tableId = StoreSelector(Selector::TABLE_SELECTOR_ID, TableSelector::ToBlob(table));
        const DbId defaultId = StoreSelector(
            Selector::DEFAULT_SELECTOR_ID,
            DefaultSelector::WrapSelection(ToSelector(tableId, Selector::TABLE_SELECTOR_ID)));
        ConfigurableWindowWindowTypeAccess type;
        type.SetWindowId(kType);
        type.SetName(MyString("Type"));
        type.SetIsForSearch(Bool(false));
        type.SetMainTableId(kTable);
        type.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
        type.SetSelectorId(defaultId);
        type.Save(true);
        selector = defaultId;

        ConfigurableWindowDataAccess data(kTable, DbId(DbId::NEW_ID), true);
        data.SetBooleanEntries(Bool(true), active.subTableId, active.subTableIndex);
        data.SetTableEntries(openId, status.subTableId, status.subTableIndex);
        data.Save(true, false);
        record = data.GetConfigurableWindowData();
    }

    BenchFolders m_folders;
};

ConfigurableWindow::ConfigurableWindow* Open(wxFrame* frame, bool viewGiven)
{
    using Window = ConfigurableWindow::ConfigurableWindow;
    const Definition& definition = Definition::Get();
    return Window::GetInstance(nullptr, false, frame, kType, nullptr, DbId(DbId::NEW_ID), viewGiven,
                               viewGiven ? definition.view : DbId(DbId::NEW_ID), definition.record,
                               MyArray<TableRelation::LinkedTableInfo_t>(), Window::AddCallback_t(),
                               Window::AddCallback_t(), nullptr, RelationPath(),
                               MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

void OpenAndClose(benchmark::State& state, bool viewGiven)
{
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
        ConfigurableWindow::ConfigurableWindow* window = Open(frame, viewGiven);
        if (window == nullptr || window->GetWindowEntryId().GetLocalId() != Definition::Get().view.GetLocalId())
            state.SkipWithError("the window does not show the chain's view");
        delete frame;
    }
    for (auto _ : state) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
        benchmark::DoNotOptimize(Open(frame, viewGiven));
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}

void WindowThroughSelectorChain(benchmark::State& state)
{
    OpenAndClose(state, false);
}
BENCHMARK(WindowThroughSelectorChain)->Unit(benchmark::kMillisecond);

void WindowWithViewGiven(benchmark::State& state)
{
    OpenAndClose(state, true);
}
BENCHMARK(WindowWithViewGiven)->Unit(benchmark::kMillisecond);

// The selector's part of the opening: the chain made and its view chosen, with the read ahead
// the window does at its opening (views, then PrepareSwitches) or without it.
void SelectorAtOpening(benchmark::State& state, bool readAhead)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
    ConfigurableWindow::ConfigurableWindow* window = Open(frame, true);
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
