// The target window and the selection dialog. Needs a display (xvfb-run).
//
// Each table of bench/LinkedRecordsBenchSupport.h holds KYL_BENCH_RECORDS records (default
// 1,000; run again with 100000). The consultations have a record view and a search view of 100
// field entries in two boxes, each chosen by its type's default selector. A modal hook ends
// every modal run as soon as it starts, so what is timed is building, the run's entry and
// destroying.
//
// TargetDialog: TargetWindow::Show of a modal target on a consultation (records spread over the
// table), its title a text and the name; beside PlainDialog: ConfigurableWindow::GetInstance of
// the same view on the same record in a plain dialog with the same sizer.
// SelectionDialogSelect: SelectionDialog::Select on the search view; beside PlainSelection: the same
// GetInstance in a plain dialog with its three buttons made and laid out directly.

#include <cstdlib>

#include <benchmark/benchmark.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "bench/BenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"

namespace {

using namespace ConfigurableWindow;
using elementbench::BenchEntry;
using elementbench::kBenchEntry;
using linked_records::kConsultation;

const WindowId kRecordView = WindowId::From(1);
const WindowId kSearchView = WindowId::From(2);
constexpr int kEntries = 100;

int Records()
{
    const char* value = std::getenv("KYL_BENCH_RECORDS");
    const int records = value != nullptr ? std::atoi(value) : 1000;
    return records > 0 ? records : 1000;
}

// Ends every modal run at once, as a user who closes the window at first sight.
class EndAtOnce : public wxModalDialogHook {
public:
    EndAtOnce() { Register(); }
    ~EndAtOnce() override { Unregister(); }

protected:
    int Enter(wxDialog*) override { return 0; }
    void Exit(wxDialog*) override {}
};

class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }

    int records;
    // The dialogs' parent: none, as for a window opened from the main window's menus.
    wxWindow* parent = nullptr;

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : records(Records()), folders("target-window-bench", true)
    {
        linked_records::Create(folders, records);
        ConfigurableWindow::ConfigurableWindow::RegisterNormalGuiHandler(
            kBenchEntry, MyArray<FieldType>(), MyArray<FieldType>(), MyString("Bench"), &BenchEntry::Instanciate, nullptr);
        StoreType(kRecordView, false);
        StoreType(kSearchView, true);
    }

    static void StoreType(const WindowId& id, bool forSearch)
    {
        ConfigurableWindowWindowEntryAccess view;
        view.SetWindowId(id);
        view.SetDisplayData(elementbench::Record(MyString("view")));
        view.Save(true);
        for (int box = 0; box < 2; ++box) {
            ConfigurableWindowGUISizerAccess sizer;
            sizer.SetWindowEntryID(view.GetConfigurableWindowWindowEntryID());
            sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
            sizer.SetSizerType(SizerType::From(-5));
            sizer.SetDisplayOrder(Int32(box));
            sizer.SetDisplayData(elementbench::Record(MyString("box")));
            sizer.Save(true);
            for (int e = 0; e < kEntries / 2; ++e) {
                ConfigurableWindowGUIEntryAccess row;
                row.SetWindowEntryID(view.GetConfigurableWindowWindowEntryID());
                row.SetParentGUISizerID(sizer.GetConfigurableWindowGUISizerID());
                row.SetNormalEntryType(kBenchEntry);
                row.SetFieldRelationPath(RelationPath());
                row.SetFieldTableId(kConsultation);
                row.SetFieldSubTableId(SubTableId::From(0));
                row.SetFieldSubTableIndex(SubTableIndex::From(0));
                row.SetFieldType(Configuration::TextFieldType);
                row.SetDisplayOrder(Int32(e));
                row.SetDisplayData(elementbench::Record(MyString("entry %d", e)));
                row.Save(true);
            }
        }
        SelectorSelection::Data_t selection;
        selection.targetKind = SelectorSelection::Data_t::VIEW_TARGET;
        selection.targetId = view.GetConfigurableWindowWindowEntryID();
        ConfigurableWindowSelectorAccess selector;
        selector.SetWindowId(id);
        selector.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
        selector.SetOnlineData(DefaultSelector::WrapSelection(selection.Serialise()));
        selector.Save(true);
        ConfigurableWindowWindowTypeAccess type;
        type.SetWindowId(id);
        type.SetName(MyString(forSearch ? "Recherche" : "Fiche"));
        type.SetIsForSearch(Bool(forSearch));
        type.SetMainTableId(kConsultation);
        type.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
        type.SetSelectorId(selector.GetConfigurableWindowSelectorID());
        type.Save(true);
    }

    BenchFolders folders;
};

// The consultation of iteration `i`, spread over the table.
DbId RecordAt(int64_t i)
{
    const int n = Setting::Get().records;
    return linked_records::RecordOf(4, static_cast<int>((i * 7919) % n), n);
}

ConfigurableWindow::ConfigurableWindow* Hosted(wxWindow* host, const WindowId& view, const DbId& record)
{
    return ConfigurableWindow::ConfigurableWindow::GetInstance(
        nullptr, true, host, view, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), record,
        MyArray<TableRelation::LinkedTableInfo_t>(), TargetWindow::AddCallback_t(), TargetWindow::AddCallback_t(),
        nullptr, RelationPath(),
        MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

void TargetDialog(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    MyArray<TargetWindow::Entry_t> title;
    title.AddElement(TargetWindow::Entry_t::OfText(MyString("Consultation ")));
    title.AddElement(TargetWindow::Entry_t::OfField(Configuration::FieldEntry_t(
        RelationPath(), Configuration::TextFieldType, kConsultation, SubTableId::From(0), SubTableIndex::From(0))));
    TargetWindow target(MyString("Cible"), kConsultation, false, false, {}, TargetWindow::DIALOG_TYPE, kRecordView,
                        title);
    EndAtOnce hook;
    int64_t i = 0;
    for (auto _ : state) {
        DbId shown;
        benchmark::DoNotOptimize(target.Show(shown, setting.parent, false, RecordAt(i++),
                                             MyArray<TableRelation::LinkedTableInfo_t>(), {},
                                             TargetWindow::AddCallback_t(), TargetWindow::AddCallback_t(),
                                             MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false));
    }
}
BENCHMARK(TargetDialog)->Unit(benchmark::kMillisecond);

void PlainDialog(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    EndAtOnce hook;
    int64_t i = 0;
    for (auto _ : state) {
        wxDialog dialog(setting.parent, wxID_ANY, wxString());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(Hosted(&dialog, kRecordView, RecordAt(i++)), 1, wxEXPAND | wxALL, 0);
        dialog.SetSizer(sizer);
        dialog.Layout();
        benchmark::DoNotOptimize(dialog.ShowModal());
    }
}
BENCHMARK(PlainDialog)->Unit(benchmark::kMillisecond);

void SelectionDialogSelect(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    EndAtOnce hook;
    for (auto _ : state) {
        MyArray<DbId> result;
        benchmark::DoNotOptimize(ConfigurableWindow::SelectionDialog::Select(
            setting.parent, kSearchView, MyString("Choisir"), result, true,
            MyArray<ConfigurableWindow::SelectionDialog::DefaultSearchValue_t>(),
            ConfigurableWindow::SelectionDialog::FilteringData()));
    }
}
BENCHMARK(SelectionDialogSelect)->Unit(benchmark::kMillisecond);

void PlainSelection(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    EndAtOnce hook;
    for (auto _ : state) {
        wxDialog dialog(setting.parent, wxID_ANY, wxString("Choisir"), wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(Hosted(&dialog, kSearchView, DbId(DbId::NEW_ID)), 1, wxEXPAND | wxALL, 0);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        for (const char* label : {"OK", "Annuler", "Aucun"})
            buttons->Add(new wxButton(&dialog, wxID_ANY, label), 0, wxALL, 5);
        sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
        dialog.SetSizer(sizer);
        dialog.Layout();
        dialog.Centre(wxBOTH);
        benchmark::DoNotOptimize(dialog.ShowModal());
    }
}
BENCHMARK(PlainSelection)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
