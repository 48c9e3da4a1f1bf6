// A user's day in a small application: its steps timed through the windows, driven by posted
// events, each beside the same reads and writes made directly, in turns in one run. Needs a
// display (xvfb-run).
//
// The application (stored through the model, as the designer's dialogs store it): the patients
// (a phonetic name that keeps its history, a birth date, a weight, a blood group from a value
// list of three), the doctors (a name), each patient with one attending doctor; a record window
// on the patients with the four entries, the doctor's choice list and the buttons "OK" and
// "Historique"; a search window with the phonetic name, the result list and the CSV element.
// One doctor and three patients are stored before the run; the station ("Accueil") holds
// both windows.
//
// EnterAndSave: the record window opened as a modal target on a new patient, each entry given
// its value and its toolkit event, the partner chosen, "OK" clicked (the target saves); beside,
// a record access given the same values and saved, and the link row stored.
// PhoneticSearch: a differently spelt but phonetically equal name typed into the search window
// and "Chercher" clicked, the list showing the one patient; beside, the same criterion and
// result columns given to SearchCriterions and run.
// EditAndSave: the target opened on a stored patient, the name changed, "OK" clicked; beside, a
// record access on it changed and saved.
// ShowHistory: "Historique" clicked in the record window, the viewer shown and filled with the
// name's two values, then closed; beside, GetFieldHistory of the same field.
// ShowHistoryAgain: the same, after a first view; beside, GetFieldHistory and its rows put
// into a plain report list.
// CsvExport: "Exporter" clicked in the search window, the file dialog answered with the path,
// the file written and its message answered; beside, the same bytes written from the same rows
// through a plain file stream (the files are compared first).
// StationBuilt: the window of the station (a tabbed search of two entries, the patients' search
// window beside their record window shown, the doctors' pair behind the second button) made by
// GetInstance in a frame not shown, destroyed untimed; beside, the controls shown made directly
// in a plain frame (BuildPlainStation).
// StationShown: the station opened as a target frame, then the event loop run until its
// shown list has been painted and no event waits; beside, the plain frame's controls made,
// shown and drawn the same way.
// The counters "ratio" and "cpu_ratio" of each are the window's time over the direct one's.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NumberEntry.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/ActionButton.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/CsvGenerator.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/SearchResultEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryChoiceBase.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "ConfigurableWindow/src/TopLevelWindow/ButtonActions.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/DateUtility.h"
#include "Utilities/Phonetic/PhoneticComparison.h"
#include "Utilities/Translation.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"
#include "bench/PlainCsvSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace ConfigurableWindow;
using Window = ConfigurableWindow::ConfigurableWindow;
using Strings = MyArray<ConfigurableStringConfiguration::Entry_t>;
namespace names = e2e::names;

const TableId kPatients = TableId::From(1);
const TableId kDoctors = TableId::From(2);
const RelationId kAttending = RelationId::From(1);
const WindowId kRecordWindow = WindowId::From(1);
const WindowId kSearchWindow = WindowId::From(2);
const WindowId kStationWindow = WindowId::From(3);
const WindowId kDoctorSearchWindow = WindowId::From(4);
const WindowId kDoctorWindow = WindowId::From(5);

// A field of the application.
struct Field {
    TableId table;
    DbStorageType bank;
    uint32_t index;
    FieldType type;
    const char* label;

    Configuration::FieldEntry_t Entry() const
    {
        return Configuration::FieldEntry_t(RelationPath(), type, table, SubTableId::From(0), SubTableIndex::From(index));
    }
};
const SubTableId kSub = SubTableId::From(0);
const Field kName{kPatients, Configuration::PhoneticTextStorageType, 0,
                  ConfiguredTableTypes::WithHistory(Configuration::PhoneticTextFieldType), names::kName};
const Field kBirth{kPatients, Configuration::TextStorageType, 0, Configuration::DateFieldType, names::kBirth};
const Field kWeight{kPatients, Configuration::TextStorageType, 1, Configuration::IntegerFieldType, names::kWeight};
const Field kGroup{kPatients, Configuration::TableStorageType, 0, Configuration::TableFieldType, names::kGroup};
const Field kDoctorName{kDoctors, Configuration::TextStorageType, 0, Configuration::TextFieldType, names::kDoctorName};
const Field kListed[] = {kName, kBirth, kWeight, kGroup};

const MyDate kBirthDate(5, 3, 1970);
constexpr int kWeightValue = 72;

MyString M(const char* text)
{
    return MyString("%s", text);
}

// --- the stored forms of the definitions ----------------------------------------------------

Buffer Blob(const char* name, const Buffer& section = Buffer(100u))
{
    Element::ElementConfiguration_t record;
    record.name = M(name);
    record.label_position = Element::LABEL_LEFT;
    Buffer blob = viewdef::WriteElementRecord(record);
    if (section.GetSize() != 0)
        blob.PushPod(section.GetSize(), section.GetDataPtr());
    return blob;
}

Buffer TextSection()
{
    Buffer section(100u);
    section << TextEntry::VERSION << static_cast<uint8_t>(0);
    Strings(50u).Serialise(section);
    return section;
}

Buffer DateSection()
{
    Buffer section(100u);
    section << DateEntry::VERSION << DateEntry::DEFAULT_NONE << uint32_t{0};
    return section;
}

Buffer NumberSection()
{
    Buffer section(100u);
    section << NumberEntry::VERSION << static_cast<uint8_t>(0) << int32_t{0} << static_cast<uint8_t>(0)
            << int32_t{9999} << static_cast<uint8_t>(0);
    Strings(50u).Serialise(section);
    return section;
}

// The doctor's choice list, each doctor shown by name.
Buffer ChoiceSection()
{
    Strings display(50u);
    display.AddElement(ConfigurableStringConfiguration::Entry_t::OfField(kDoctorName.Entry()));
    Buffer section(100u);
    section << ZeroOrOneToXEntryChoiceBase::CONFIGURATION_VERSION;
    display.Serialise(section);
    return section;
}

Buffer ButtonSection(const char* label, const Buffer& action)
{
    Buffer section(100u);
    section << GenericActionButton::VERSION;
    static_cast<const Serialisable&>(M(label)).Serialise(section);
    section << GenericActionButton::NO_ICON;
    static_cast<const Serialisable&>(action).Serialise(section);
    return section;
}

Buffer OkAction()
{
    return MenuAndToolBar::ActionHandlerManager::MakeStoredForm(
        MenuAndToolBar::ActionHandlerManager::ButtonHandlerId,
        MenuAndToolBar::ButtonAction::Encode(MenuAndToolBar::ButtonActionTraits::Config_t()));
}

Buffer HistoryAction()
{
    return MenuAndToolBar::ActionHandlerManager::MakeStoredForm(
        MenuAndToolBar::ActionHandlerManager::ShowHistoryActionHandlerId, Buffer(100u));
}

GridCellFieldsSelector::DatabaseValue_t ListedFields()
{
    GridCellFieldsSelector::DatabaseValue_t selection(kPatients);
    for (const Field& field : kListed) {
        selection.fields.AddElement(field.Entry());
        selection.names.AddElement(M(field.label));
    }
    return selection;
}

// The result list: the prefix (one selection, no filter label), the common record, the list's
// section (`columns`, by default the patients' four; no menu, no scripts) and its own (no
// buttons but "Chercher").
Buffer ResultListData(const GridCellFieldsSelector::DatabaseValue_t& columns = ListedFields())
{
    Buffer list(100u);
    list << ListResultInterface::PARAMETERS_VERSION;
    GridCellFieldsSelector::FromDbValueToString(columns).Serialise(list);
    MyArray<Buffer>().Serialise(list);
    MyArray<MyString>().Serialise(list);
    for (int i = 0; i < 3; ++i)
        MyString().Serialise(list);
    Buffer own(100u);
    own << SearchResultEntryBase::VERSION << false << false << false;
    Strings(50u).Serialise(own);
    Strings(50u).Serialise(own);
    own << false;
    MyString().Serialise(own);
    list.PushPod(own.GetSize(), own.GetDataPtr());
    Buffer whole(100u);
    whole << SearchResultEntryBase::VERSION << false;
    MyString().Serialise(whole);
    const Buffer rest = Blob("Resultats", list);
    whole.PushPod(rest.GetSize(), rest.GetDataPtr());
    return whole;
}

Buffer CsvData()
{
    Buffer blob = Blob("Export");
    blob << CsvGenerator::CONFIGURATION_MARKER;
    ListedFields().Serialise(blob);
    return blob;
}

void StoreEntry(const DbId& view, const NormalEntryType& type, const Field& field, int32_t order, const Buffer& blob)
{
    ConfigurableWindowGUIEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(viewdef::kTop);
    row.SetNormalEntryType(type);
    row.SetFieldRelationPath(RelationPath());
    row.SetFieldTableId(field.table);
    row.SetFieldSubTableId(kSub);
    row.SetFieldSubTableIndex(SubTableIndex::From(field.index));
    row.SetFieldType(field.type);
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(blob);
    row.Save(true);
}

void StoreLink(const DbId& view, const TableLinkEntryType& type, const RelationId& relation, int32_t order,
               const Buffer& blob)
{
    ConfigurableWindowTableLinkEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(viewdef::kTop);
    row.SetTableLinkEntryType(type);
    row.SetFieldRelationPath(RelationPath());
    row.SetFieldRelationId(relation);
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(blob);
    row.Save(true);
}

// A window type on `table` whose default selector shows its one view; returns the view.
DbId StoreWindow(const WindowId& window, const char* name, bool forSearch, const TableId& table = kPatients)
{
    const DbId view = viewdef::StoreView(window.Val(), viewdef::ViewBlob("Vue", SelectedEntryWindow::Config_t()));
    SelectorSelection::Data_t selection;
    selection.targetKind = SelectorSelection::Data_t::VIEW_TARGET;
    selection.targetId = view;
    ConfigurableWindowSelectorAccess selector;
    selector.SetWindowId(window);
    selector.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
    selector.SetOnlineData(DefaultSelector::WrapSelection(selection.Serialise()));
    selector.Save(true);
    ConfigurableWindowWindowTypeAccess type;
    type.SetWindowId(window);
    type.SetName(M(name));
    type.SetIsForSearch(Bool(forSearch));
    type.SetMainTableId(table);
    type.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
    type.SetSelectorId(selector.GetConfigurableWindowSelectorID());
    type.Save(true);
    return view;
}

// --- driving the windows ---------------------------------------------------------------------

template <class T>
void Collect(wxWindow* window, std::vector<T*>& found)
{
    if (auto* match = dynamic_cast<T*>(window))
        found.push_back(match);
    for (wxWindow* child : window->GetChildren())
        Collect(child, found);
}

// The one control of class T under `window` (with `label`, for buttons); null when there is
// not exactly one.
template <class T>
T* Find(wxWindow* window, const char* label = nullptr)
{
    std::vector<T*> found;
    Collect(window, found);
    std::vector<T*> matching;
    for (T* control : found)
        if (label == nullptr || control->GetLabel() == label)
            matching.push_back(control);
    return matching.size() == 1 ? matching.front() : nullptr;
}

// Posts `event` to `control` as the toolkit would deliver it.
void Post(wxWindow& control, wxEvent& event)
{
    event.SetEventObject(&control);
    wxPostEvent(&control, event);
}

void PostText(wxTextCtrl& control, const char* text)
{
    control.ChangeValue(wxString::FromUTF8(text));
    wxCommandEvent event(wxEVT_TEXT, control.GetId());
    event.SetString(control.GetValue());
    Post(control, event);
}

void PostClick(wxButton& button)
{
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    Post(button, event);
}

// Runs the event loop until `done` holds (10 s at most); false when it never did.
bool PumpUntil(const std::function<bool()>& done)
{
    wxGUIEventLoop* running = static_cast<wxGUIEventLoop*>(wxEventLoopBase::GetActive());
    wxGUIEventLoop own;
    std::unique_ptr<wxEventLoopActivator> active;
    if (running == nullptr)
        active = std::make_unique<wxEventLoopActivator>(&own);
    wxGUIEventLoop& loop = running != nullptr ? *running : own;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

// Runs the posted events, then the idle time in which closed windows go, as the program's
// loop does between two user actions.
bool Flush()
{
    if (!PumpUntil([] { return !wxTheApp->HasPendingEvents(); }))
        return false;
    for (int round = 0; round < 100 && wxTheApp->ProcessIdle(); ++round) {
    }
    return true;
}

// Hands each modal dialog shown while it lives to `answer`: a non-zero result ends the dialog
// at once with it, wxID_NONE lets it run (`answer` has posted what ends it).
class Answer : public wxModalDialogHook {
public:
    explicit Answer(std::function<int(wxDialog*)> answer) : answer(std::move(answer)) { Register(); }
    ~Answer() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override { return answer(dialog); }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog*)> answer;
};

// --- the application and its records ---------------------------------------------------------

class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }

    std::string Path(const char* name) const { return (folders.Root() / name).string(); }

    DbId doctor;
    DbId groups[3];
    DbId searched, edited, withHistory;

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : folders("end-to-end-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (folders.DataDir() / "Tulvo.db3").string(), {IdentityStatement()});
        HistoryManagerCache::CheckHistoryFile();
        CsvGenerator::Register();
        MenuAndToolBar::RegisterBuiltInActionTypes();

        const ConfiguredTableTypes::Layout layout{{0, 1}, {0, 1}, {0, 1}, {0, 1}};
        std::vector<ConfiguredTableTypes::Field> patientFields;
        for (const Field& field : kListed)
            patientFields.push_back({field.bank, 0, field.index, field.label, field.type});
        ConfiguredTableTypes::Store(kPatients.Val(), names::kPatients, layout, patientFields);
        ConfiguredTableTypes::Store(kDoctors.Val(), names::kDoctors, layout,
                                    {{kDoctorName.bank, 0, kDoctorName.index, kDoctorName.label, kDoctorName.type}});
        ConfigurableWindowRelationTypeAccess relation;
        relation.SetRelationId(kAttending);
        relation.SetRelationType(TableRelation::OneToMany);
        relation.SetTable1Id(kDoctors);
        relation.SetTable2Id(kPatients);
        relation.SetRelationFromName(M(names::kPatients));
        relation.SetRelationToName(M(names::kAttending));
        relation.Save(true);
        for (int32_t i = 0; i < 3; ++i) {
            ConfigurableWindowTableContentAccess row;
            row.SetTableId(kPatients);
            row.SetSubTableId(kSub);
            row.SetSubTableIndex(SubTableIndex::From(kGroup.index));
            row.SetName(M(names::kGroupValues[i]));
            row.SetValue(M(names::kGroupValues[i]));
            row.SetDisplayOrder(Int32(i));
            row.Save(true);
            groups[i] = DbId(ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(
                row.GetConfigurableWindowTableContentID()));
        }

        const DbId record = StoreWindow(kRecordWindow, names::kPatients, false);
        int32_t order = 0;
        StoreEntry(record, NormalGuiElement::TextType, kName, order++, Blob(kName.label, TextSection()));
        StoreEntry(record, NormalGuiElement::DateType, kBirth, order++, Blob(kBirth.label, DateSection()));
        StoreEntry(record, NormalGuiElement::SpinCtrlType, kWeight, order++, Blob(kWeight.label, NumberSection()));
        StoreEntry(record, NormalGuiElement::TableType, kGroup, order++, Blob(kGroup.label));
        StoreLink(record, TableLinkElement::OneToXChoiceType, kAttending, order++,
                  Blob(names::kAttending, ChoiceSection()));
        viewdef::StoreSpecial(record, viewdef::kTop, SpecialGuiElement::TextActionButtonType, order++,
                              Blob("OK", ButtonSection("OK", OkAction())));
        viewdef::StoreSpecial(record, viewdef::kTop, SpecialGuiElement::TextActionButtonType, order++,
                              Blob("Historique", ButtonSection("Historique", HistoryAction())));

        const DbId search = StoreWindow(kSearchWindow, "Recherche", true);
        StoreEntry(search, NormalGuiElement::TextType, kName, 0, Blob(kName.label, TextSection()));
        StoreLink(search, TableLinkElement::SearchResultType, Configuration::INVALID_RELATION_ID, 1, ResultListData());
        viewdef::StoreSpecial(search, viewdef::kTop, CsvGenerator::TYPE, 2, CsvData());
        // The doctors' search window (the name, the list of names) and record window.
        const DbId doctorSearch = StoreWindow(kDoctorSearchWindow, "Recherche medecin", true, kDoctors);
        StoreEntry(doctorSearch, NormalGuiElement::TextType, kDoctorName, 0, Blob(kDoctorName.label, TextSection()));
        GridCellFieldsSelector::DatabaseValue_t doctorColumns(kDoctors);
        doctorColumns.fields.AddElement(kDoctorName.Entry());
        doctorColumns.names.AddElement(M(kDoctorName.label));
        StoreLink(doctorSearch, TableLinkElement::SearchResultType, Configuration::INVALID_RELATION_ID, 1,
                  ResultListData(doctorColumns));
        StoreEntry(StoreWindow(kDoctorWindow, names::kDoctors, false, kDoctors), NormalGuiElement::TextType,
                   kDoctorName, 0, Blob(kDoctorName.label, TextSection()));
        // The station: the patients' entry, whose one tab searches through the search window and
        // shows the record picked in the record window, then the doctors' entry.
        MyArray<TabbedSearchElement::Entry_t> entries;
        for (const auto& [name, searchWindow, recordWindow] :
             {std::tuple(names::kPatientsEntry, kSearchWindow, kRecordWindow),
              std::tuple(names::kDoctorsEntry, kDoctorSearchWindow, kDoctorWindow)}) {
            TabbedSearchElement::Entry_t entry;
            entry.name = M(name);
            entry.searchWindows.AddElement(searchWindow);
            entry.resultWindows.AddElement(recordWindow);
            entry.tabNames.AddElement(MyString());
            entries.AddElement(entry);
        }
        Buffer tabbed = viewdef::ElementRecord("Recherche");
        TabbedSearchElement::WriteEntries(tabbed, entries);
        viewdef::StoreSpecial(StoreWindow(kStationWindow, names::kStationWindow, false), viewdef::kTop,
                              SpecialGuiElement::TabbedSearchType, 0, tabbed);

        ConfigurableWindowDataAccess lambert(kDoctors, DbId(DbId::NEW_ID), false);
        lambert.SetTextEntries(M(names::kDoctor), kSub, SubTableIndex::From(kDoctorName.index));
        lambert.Save(true, false);
        doctor = lambert.GetConfigurableWindowData();
        searched = StorePatient(names::kPatientNames[0], 0);
        withHistory = StorePatient(names::kPatientNames[1], 1);
        edited = StorePatient(names::kPatientNames[2], 2);
        // The viewer's field holds two values, as after the user's edit.
        ConfigurableWindowDataAccess twice(kPatients, withHistory, false);
        twice.SetPhoneticTextEntries(MyString("%se", names::kPatientNames[1]), kSub, SubTableIndex::From(kName.index));
        twice.Save(false, false);
    }

    DbId StorePatient(const char* name, int group)
    {
        ConfigurableWindowDataAccess record(kPatients, DbId(DbId::NEW_ID), false);
        FillPatient(record, name, group);
        record.Save(true, false);
        Link(record.GetConfigurableWindowData());
        return record.GetConfigurableWindowData();
    }

public:
    void FillPatient(ConfigurableWindowDataAccess& record, const char* name, int group) const
    {
        record.SetPhoneticTextEntries(M(name), kSub, SubTableIndex::From(kName.index));
        record.SetDateEntries(kBirthDate, kSub, SubTableIndex::From(kBirth.index));
        record.SetTextEntries(MyString("%d", kWeightValue), kSub, SubTableIndex::From(kWeight.index));
        record.SetTableEntries(groups[group], kSub, SubTableIndex::From(kGroup.index));
    }
    void Link(const DbId& patient) const
    {
        ConfigurableWindowRelationDataAccess link;
        link.SetRelationId(kAttending);
        link.SetTable1(doctor);
        link.SetTable2(patient);
        link.Save(true);
    }

private:
    BenchFolders folders;
};

MyString NameOf(const DbId& patient)
{
    return ConfigurableWindowDataAccess::GetPhoneticTextValue(kPatients, patient, kSub,
                                                              SubTableIndex::From(kName.index));
}

// The record window as the menu entry opens it: a modal target on `record`. `fill` gives the
// entries their values (events posted), then "OK" is clicked; true when the target saved and
// returned the record, whose id goes to `saved`.
bool RunRecordDialog(const DbId& record, const std::function<bool(wxDialog&)>& fill, DbId& saved)
{
    TargetWindow target(M(names::kPatients), kPatients, false, false, MyArray<FieldSelector::AdditionalTableInfo_t>(),
                        TargetWindow::DIALOG_TYPE, kRecordWindow, MyArray<TargetWindow::Entry_t>());
    bool filled = false;
    bool other = false;
    Answer answer([&](wxDialog* dialog) {
        // Any other dialog (a message) means the step went wrong: answered at once.
        if (dynamic_cast<TopLevelWindow*>(dialog) == nullptr) {
            other = true;
            return static_cast<int>(wxID_OK);
        }
        dialog->CallAfter([&, dialog] {
            auto* ok = Find<wxButton>(dialog, "OK");
            filled = ok != nullptr && fill(*dialog);
            if (filled)
                PostClick(*ok);
            else
                dialog->EndModal(wxID_CANCEL);
        });
        return static_cast<int>(wxID_NONE);
    });
    const TargetWindow::ShowStatus_t status = target.Show(
        saved, nullptr, false, record, MyArray<TableRelation::LinkedTableInfo_t>(), {}, TargetWindow::AddCallback_t(),
        TargetWindow::AddCallback_t(), MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    return Flush() && filled && !other && status == TargetWindow::STATUS_OK;
}

// A new patient typed in and saved through the record window; its id goes to `saved`.
bool EnterThroughWindow(const char* name, int group, DbId& saved)
{
    const bool ok = RunRecordDialog(
        DbId(DbId::NEW_ID),
        [&](wxDialog& dialog) {
            auto* text = Find<TextEntry>(&dialog);
            auto* date = Find<DateEntry>(&dialog);
            auto* weight = Find<NumberEntry>(&dialog);
            auto* list = Find<TableEntry>(&dialog);
            auto* partner = Find<OneToXEntry::OneToXEntryChoice>(&dialog);
            if (text == nullptr || date == nullptr || weight == nullptr || list == nullptr || partner == nullptr ||
                list->GetCount() != 3 || partner->GetCount() != 1)
                return false;
            PostText(*text, name);
            date->SetDate(DateUtility::FromMyDateToWxDate(kBirthDate));
            wxDateEvent dated(date, date->GetDate(), wxEVT_DATE_CHANGED);
            Post(*date, dated);
            weight->SetValue(kWeightValue);
            wxSpinEvent spun(wxEVT_SPINCTRL, weight->GetId());
            spun.SetPosition(kWeightValue);
            Post(*weight, spun);
            list->SetSelection(group);
            wxCommandEvent picked(wxEVT_COMBOBOX, list->GetId());
            picked.SetInt(group);
            Post(*list, picked);
            partner->SetSelection(0);
            wxCommandEvent chosen(wxEVT_CHOICE, partner->GetId());
            chosen.SetInt(0);
            Post(*partner, chosen);
            return true;
        },
        saved);
    return ok && saved.GetId() != DbId::NEW_ID && NameOf(saved) == M(name);
}

bool EnterDirectly(const char* name, int group)
{
    ConfigurableWindowDataAccess record(kPatients, DbId(DbId::NEW_ID), false);
    Setting& setting = Setting::Get();
    setting.FillPatient(record, name, group);
    record.Save(true, false);
    setting.Link(record.GetConfigurableWindowData());
    return true;
}

// The names typed into new records: none sounds like the searched one.
const char* EnteredName(int64_t i)
{
    return names::kPatientNames[1 + i % 2];
}

// Whether `patient` holds every value the window was given and its one partner.
bool HoldsEntered(const DbId& patient, int group)
{
    const Setting& setting = Setting::Get();
    ConfigurableWindowDataAccess stored(kPatients, patient, true);
    const auto partners = ConfigurableWindowRelationDataAccess::GetByTable2(kAttending, patient);
    return stored.GetDateEntries(kSub, SubTableIndex::From(kBirth.index)) == kBirthDate &&
           stored.GetTextEntries(kSub, SubTableIndex::From(kWeight.index)) == MyString("%d", kWeightValue) &&
           stored.GetTableEntries(kSub, SubTableIndex::From(kGroup.index)) == setting.groups[group] &&
           partners.GetSize() == 1 && partners.GetElement(0).Table1 == setting.doctor;
}

void EnterAndSave(benchmark::State& state)
{
    Setting::Get();
    DbId saved;
    if (!EnterThroughWindow(EnteredName(0), 2, saved) || !HoldsEntered(saved, 2)) {
        state.SkipWithError("the window stored another record than the one typed");
        return;
    }
    int64_t i = 0, j = 0;
    inturns::RunInTurns(
        state,
        [&] {
            ++i;
            return EnterThroughWindow(EnteredName(i), static_cast<int>(i % 3), saved);
        },
        [&] {
            ++j;
            return EnterDirectly(EnteredName(j), static_cast<int>(j % 3));
        },
        "a record was not saved through the window");
}
BENCHMARK(EnterAndSave)->Unit(benchmark::kMillisecond);

// A window of `type` on `record` in a frame of its own, shown, as the main window hosts one.
struct Hosted {
    Hosted(const WindowId& type, const DbId& record) : frame(new wxFrame(nullptr, wxID_ANY, "bench"))
    {
        window = Window::GetInstance(nullptr, false, frame, type, nullptr, DbId(DbId::NEW_ID), false,
                                     DbId(DbId::NEW_ID), record, MyArray<TableRelation::LinkedTableInfo_t>(),
                                     Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                                     MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
        if (window != nullptr) {
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(window, 1, wxEXPAND);
            frame->SetSizer(sizer);
        }
        frame->SetSize(wxSize(800, 700));
        frame->Show();
        PumpUntil([this] { return frame->IsShownOnScreen(); });
    }
    ~Hosted()
    {
        frame->Destroy();
        Flush();
    }
    Hosted(const Hosted&) = delete;
    Hosted& operator=(const Hosted&) = delete;

    wxFrame* frame;
    Window* window = nullptr;
};

// The search window's controls.
struct SearchScreen {
    SearchScreen()
        : hosted(kSearchWindow, DbId(DbId::NEW_ID)),
          text(Find<TextEntry>(hosted.frame)),
          search(Find<wxButton>(hosted.frame, "Chercher")),
          generator(Find<CsvGenerator>(hosted.frame))
    {
    }
    bool Complete() const { return hosted.window != nullptr && text != nullptr && search != nullptr && generator != nullptr; }
    // Types the text, clicks "Chercher", waits for the list; true when it shows `expected` alone.
    bool Search(const char* typed, const DbId& expected)
    {
        PostText(*text, typed);
        PostClick(*search);
        if (!Flush())
            return false;
        const auto& rows = hosted.window->GetLastListResultRefresh();
        return rows.GetSize() == 1 &&
               SearchCriterions::ExtractID(rows.GetElement(0).GetElement(0)).GetId() == expected.GetId();
    }

    Hosted hosted;
    TextEntry* text;
    wxButton* search;
    CsvGenerator* generator;
};

// The same search: the name's phonetic keys as the criterion, the list's four columns.
bool SearchDirectly(const char* typed, const DbId& expected)
{
    SearchCriterions criteria(kPatients);
    const MyArray<MyString> codes = PhoneticComparison::ComputePhonetics(M(typed));
    for (uint32_t i = 0; i < codes.GetSize(); ++i)
        criteria.AddCriterion(RelationPath(), kPatients, kName.bank, kSub, SubTableIndex::From(kName.index),
                              SearchCriterions::Criterion(SearchCriterions::Phonetic,
                                                          codes.GetElement(i).ToDbSearchString(SQLITE_STATEMENT, false, false)));
    for (const Field& field : kListed)
        criteria.AddResult(RelationPath(), kPatients, field.bank, kSub, SubTableIndex::From(field.index));
    const MyArray<MyArray<MyString>> rows = criteria.PerformSearch(true);
    return rows.GetSize() == 1 && SearchCriterions::ExtractID(rows.GetElement(0).GetElement(0)).GetId() == expected.GetId();
}

void PhoneticSearch(benchmark::State& state)
{
    const DbId expected = Setting::Get().searched;
    SearchScreen screen;
    if (!screen.Complete()) {
        state.SkipWithError("the search window lacks a control");
        return;
    }
    inturns::RunInTurns(
        state, [&] { return screen.Search(names::kSearchText, expected); },
        [&] { return SearchDirectly(names::kSearchText, expected); }, "the search did not find the one patient");
}
BENCHMARK(PhoneticSearch)->Unit(benchmark::kMillisecond);

// The name given at the i-th edit: two spellings in turn, each a change.
MyString EditedName(int64_t i)
{
    return MyString("%s%s", names::kPatientNames[2], i % 2 == 0 ? "" : "in");
}

bool EditThroughWindow(const DbId& record, const MyString& name)
{
    DbId saved;
    const bool ok = RunRecordDialog(
        record,
        [&](wxDialog& dialog) {
            auto* text = Find<TextEntry>(&dialog);
            if (text == nullptr)
                return false;
            PostText(*text, name.GetCString());
            return true;
        },
        saved);
    return ok && NameOf(record) == name;
}

bool EditDirectly(const DbId& record, const MyString& name)
{
    ConfigurableWindowDataAccess access(kPatients, record, false);
    access.SetPhoneticTextEntries(name, kSub, SubTableIndex::From(kName.index));
    access.Save(false, false);
    return true;
}

void EditAndSave(benchmark::State& state)
{
    const DbId record = Setting::Get().edited;
    int64_t i = 0;
    inturns::RunInTurns(
        state, [&] { return EditThroughWindow(record, EditedName(++i)); },
        [&] { return EditDirectly(record, EditedName(++i)); }, "the edit was not saved through the window");
}
BENCHMARK(EditAndSave)->Unit(benchmark::kMillisecond);

// The largest number of lines a list of `dialog` shows.
int LongestList(wxWindow* dialog)
{
    std::vector<wxListCtrl*> lists;
    Collect(dialog, lists);
    int longest = 0;
    for (wxListCtrl* list : lists)
        longest = std::max(longest, list->GetItemCount());
    return longest;
}

// The record window on the patient with history, its "Historique" button and the hook that
// answers the viewer, noting the longest list it shows.
struct HistoryScreen {
    HistoryScreen()
        : record(Setting::Get().withHistory),
          hosted(kRecordWindow, record),
          button(Find<wxButton>(hosted.frame, "Historique")),
          answer([this](wxDialog* dialog) {
              shown = LongestList(dialog);
              return static_cast<int>(wxID_OK);
          })
    {
    }
    bool Complete() const { return hosted.window != nullptr && button != nullptr; }
    // Clicks "Historique", waits for the viewer to close; true when it showed the name's two values.
    bool View()
    {
        shown = 0;
        PostClick(*button);
        return Flush() && shown == 2;
    }
    // The same field's history, queried directly.
    MyArray<HistoryConfigurableWindowTableDataPhoneticTextAccess::GetFieldHistoryResult_t> Query() const
    {
        return HistoryConfigurableWindowTableDataPhoneticTextAccess::GetFieldHistory(
            Int64(record.GetBackupVersion()), Int64(record.GetClientID()), Int32(record.GetLocalId()), kPatients, kSub,
            SubTableIndex::From(kName.index), HistoryConfigurableWindowTableDataPhoneticTextAccess::GetDefaultDbPath());
    }

    const DbId record;
    Hosted hosted;
    wxButton* button;
    int shown = 0;
    Answer answer;
};

void ShowHistory(benchmark::State& state)
{
    HistoryScreen screen;
    if (!screen.Complete()) {
        state.SkipWithError("the record window lacks its history button");
        return;
    }
    inturns::RunInTurns(
        state, [&] { return screen.View(); }, [&] { return screen.Query().GetSize() == 2; },
        "the viewer did not show the name's two values");
}
BENCHMARK(ShowHistory)->Unit(benchmark::kMillisecond);

// The record window's later views of the history (its first one made before the turns), beside
// the same query and the same rows put into a plain report list kept from turn to turn.
void ShowHistoryAgain(benchmark::State& state)
{
    HistoryScreen screen;
    if (!screen.Complete()) {
        state.SkipWithError("the record window lacks its history button");
        return;
    }
    if (!screen.View()) {
        state.SkipWithError("the first view did not show the name's two values");
        return;
    }
    auto* plain =
        new wxListCtrl(screen.hosted.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    plain->InsertColumn(0, "Date");
    plain->InsertColumn(1, "Utilisateur");
    inturns::RunInTurns(
        state, [&] { return screen.View(); },
        [&] {
            const auto history = screen.Query();
            plain->DeleteAllItems();
            const uint32_t count = history.GetSize();
            for (uint32_t k = 0; k < count; ++k) {
                const auto& row = history.GetElement(count - 1 - k);
                const long line = plain->InsertItem(static_cast<long>(k), wxString(row.ChangeTimestamp.ToString()));
                plain->SetItem(line, 1, wxString());
            }
            return plain->GetItemCount() == 2;
        },
        "the viewer did not show the name's two values");
}
BENCHMARK(ShowHistoryAgain)->Unit(benchmark::kMillisecond);

// The list's rows as the file holds them: the titles, then per row its shown cells.
bool PlainStream(const std::string& path, const MyArray<MyArray<MyString>>& rows)
{
    const GridCellFieldsSelector::DatabaseValue_t fields = ListedFields();
    const SearchCriterions::Labels_t labels = SearchCriterions::ReadValueLabels(fields.fields);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uint32_t i = 0; i < fields.names.GetSize(); ++i) {
        if (i > 0)
            out.put(';');
        plaincsv::WriteCell(out, fields.names.GetElement(i));
    }
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        out.put('\n');
        for (uint32_t i = 0; i < fields.fields.GetSize(); ++i) {
            if (i > 0)
                out.put(';');
            plaincsv::WriteCell(out, SearchCriterions::GetDisplayableField(rows.GetElement(r), i, fields.fields.GetElement(i).type,
                                                                 labels));
        }
    }
    out.close();
    return static_cast<bool>(out);
}

void CsvExport(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    SearchScreen screen;
    if (!screen.Complete() || !screen.Search(names::kSearchText, setting.searched)) {
        state.SkipWithError("the search window did not list the patient");
        return;
    }
    auto* exporter = dynamic_cast<wxButton*>(screen.generator->GetExportButton());
    const std::string exported = setting.Path("export.csv");
    const std::string plain = setting.Path("plain.csv");
    const wxString chosen = wxString::FromUTF8(exported);
    const wxString success(TranslatedString("Le fichier a ete correctement genere !"));
    bool written = false;
    // The file dialog takes the path once the toolkit has run; the message that follows is
    // the success's.
    Answer answer([&](wxDialog* dialog) {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            files->SetPath(chosen);
            return static_cast<int>(PumpUntil([&] { return files->GetPath() == chosen; }) ? wxID_OK : wxID_CANCEL);
        }
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        written = message != nullptr && message->GetMessage() == success;
        return static_cast<int>(wxID_OK);
    });
    const auto exportThroughWindow = [&] {
        written = false;
        PostClick(*exporter);
        return Flush() && written;
    };
    const MyArray<MyArray<MyString>> rows = screen.hosted.window->GetLastListResultRefresh();
    if (exporter == nullptr || !exportThroughWindow() || !PlainStream(plain, rows) ||
        plaincsv::ReadWhole(exported) != plaincsv::ReadWhole(plain)) {
        state.SkipWithError("the exported file differs from the plain one");
        return;
    }
    inturns::RunInTurns(state, exportThroughWindow, [&] { return PlainStream(plain, rows); },
                        "the file was not exported through the window");
    state.counters["bytes"] = static_cast<double>(plaincsv::ReadWhole(plain).size());
}
BENCHMARK(CsvExport)->Unit(benchmark::kMillisecond);

// --- the station: built, then shown until drawn ----------------------------------------------

// The station's window made in `frame` as its content (the frame not shown).
Window* BuildStation(wxFrame& frame)
{
    Window* window = Window::GetInstance(nullptr, false, &frame, kStationWindow, nullptr, DbId(DbId::NEW_ID), false,
                                         DbId(DbId::NEW_ID), DbId(DbId::NEW_ID),
                                         MyArray<TableRelation::LinkedTableInfo_t>(), Window::AddCallback_t(),
                                         Window::AddCallback_t(), nullptr, RelationPath(),
                                         MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame.SetSizerAndFit(sizer);
    return window;
}

// The controls the station shows, made directly in `frame` as a program written for this one
// window would make them: a splitter between two scrolled panes, the search form above the
// entries' two buttons on the left (the name with its phonetic box, "Chercher", the list of the
// four columns, the export's button and column boxes), the record form on the right (the four
// entries, the doctor's choice, the two buttons), each with its label.
void BuildPlainStation(wxFrame& frame)
{
    auto* splitter = new wxSplitterWindow(&frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D);
    auto* left = new wxPanel(splitter, wxID_ANY);
    auto* search = new wxScrolledWindow(left, wxID_ANY);
    auto* form = new wxFlexGridSizer(2, 5, 5);
    form->Add(new wxStaticText(search, wxID_ANY, M(names::kName)), 0, wxALIGN_CENTER_VERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxTextCtrl(search, wxID_ANY), 1, wxEXPAND);
    auto* phonetic = new wxCheckBox(search, wxID_ANY, wxString());
    phonetic->SetToolTip(wxString(TranslatedString(TextEntry::PHONETIC_TIP)));
    nameRow->Add(phonetic, 0, wxALIGN_CENTER_VERTICAL);
    form->Add(nameRow, 1, wxEXPAND);
    auto* results = new wxBoxSizer(wxVERTICAL);
    results->Add(new wxButton(search, wxID_ANY, wxString(TranslatedString("Chercher"))), 0, wxALIGN_CENTER | wxALL, 5);
    auto* list = new wxListCtrl(search, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL);
    for (const Field& field : kListed)
        list->AppendColumn(M(field.label));
    results->Add(list, 1, wxEXPAND | wxALL, 5);
    form->AddSpacer(0);
    form->Add(results, 1, wxEXPAND);
    form->Add(new wxStaticText(search, wxID_ANY, "Export"), 0, wxALIGN_CENTER_VERTICAL);
    auto* exporting = new wxBoxSizer(wxVERTICAL);
    exporting->Add(new wxButton(search, wxID_ANY, wxString(TranslatedString("Exporter"))), 0, wxALL, 5);
    for (const Field& field : kListed)
        exporting->Add(new wxCheckBox(search, wxID_ANY, M(field.label)), 0, wxALL, 2);
    form->Add(exporting);
    form->AddGrowableCol(1);
    form->AddGrowableRow(1);
    search->SetSizer(form);
    search->SetScrollRate(10, 10);
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftSizer->Add(search, 1, wxEXPAND);
    for (int entry = 0; entry < 2; ++entry)
        leftSizer->Add(new wxBitmapButton(left, wxID_ANY, wxBitmap(100, 32, 32)), 0, wxEXPAND);
    left->SetSizer(leftSizer);
    auto* record = new wxScrolledWindow(splitter, wxID_ANY);
    auto* entries = new wxFlexGridSizer(2, 5, 5);
    const auto labelled = [record, entries](const char* label, const std::function<wxWindow*()>& control) {
        entries->Add(new wxStaticText(record, wxID_ANY, M(label)), 0, wxALIGN_CENTER_VERTICAL);
        entries->Add(control(), 1, wxEXPAND);
    };
    labelled(names::kName, [record] { return new wxTextCtrl(record, wxID_ANY); });
    // The date's text and button; its calendar, never shown here, is not made (as the entry's).
    labelled(names::kBirth, [record] { return new wxComboCtrl(record, wxID_ANY); });
    labelled(names::kWeight, [record] { return new wxSpinCtrl(record, wxID_ANY); });
    labelled(names::kGroup, [record] {
        wxString groups[3];
        for (int i = 0; i < 3; ++i)
            groups[i] = M(names::kGroupValues[i]);
        return new wxComboBox(record, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 3, groups,
                              wxCB_READONLY);
    });
    labelled(names::kAttending, [record] {
        const wxString doctor = M(names::kDoctor);
        return new wxChoice(record, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, &doctor);
    });
    for (const char* button : {"OK", "Historique"})
        labelled(button, [record, button] { return new wxButton(record, wxID_ANY, button); });
    entries->AddGrowableCol(1);
    record->SetSizer(entries);
    record->SetScrollRate(10, 10);
    splitter->SplitVertically(left, record, TabbedSearchElement::INITIAL_SASH);
    // A splitter asks no size of its own: both panes' whole forms beside the sash.
    const wxSize searchSide = leftSizer->GetMinSize();
    const wxSize recordSide = entries->GetMinSize();
    splitter->SetMinSize(wxSize(std::max(searchSide.x, TabbedSearchElement::INITIAL_SASH) + splitter->GetSashSize() +
                                    recordSide.x,
                                std::max(searchSide.y, recordSide.y)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter, 1, wxEXPAND);
    frame.SetSizerAndFit(sizer);
}

// Runs `program` and `raw` in turns, each given the place of the top-level window it makes
// and true when its step succeeded; the window is destroyed untimed before the next step.
template <class Program, class Raw>
void StationInTurns(benchmark::State& state, Program&& program, Raw&& raw, const char* error)
{
    Setting::Get();
    wxTopLevelWindow* frame = nullptr;
    const auto gone = [&frame] {
        if (frame != nullptr)
            frame->Destroy();
        frame = nullptr;
        Flush();
    };
    inturns::RunInTurnsEachAfter(
        state, gone, [&] { return program(frame); }, [&] { return raw(frame); }, error);
    gone();
}

void StationBuilt(benchmark::State& state)
{
    StationInTurns(
        state,
        [](wxTopLevelWindow*& frame) {
            auto* made = new wxFrame(nullptr, wxID_ANY, "bench");
            frame = made;
            return BuildStation(*made) != nullptr;
        },
        [](wxTopLevelWindow*& frame) {
            auto* made = new wxFrame(nullptr, wxID_ANY, "bench");
            frame = made;
            BuildPlainStation(*made);
            return true;
        },
        "the station was not built");
}
BENCHMARK(StationBuilt)->Unit(benchmark::kMillisecond);

// The list's lines under `top` painted and no event waiting, the loop run as the program runs
// it; false when not within its bound.
bool Drawn(wxWindow& top)
{
    std::vector<wxListCtrl*> lists;
    Collect(&top, lists);
    wxWindow* lines = nullptr;
    for (wxListCtrl* list : lists) {
        bool shown = true;
        for (wxWindow* up = list; up != &top && shown; up = up->GetParent())
            shown = up->IsShown();
        if (shown)
            lines = LinesWindow(*list);
    }
    if (lines == nullptr)
        return false;
    auto painted = std::make_shared<bool>(false);
    lines->Bind(wxEVT_PAINT, [painted](wxPaintEvent& event) {
        event.Skip();
        *painted = true;
    });
    return RunLoopUntil([&painted] { return *painted && !wxTheApp->HasPendingEvents(); });
}

// The station opened as the menu entry opens it: a target frame on a new record.
wxTopLevelWindow* OpenStation()
{
    TargetWindow target(M(names::kStationTitle), kPatients, false, false,
                        MyArray<FieldSelector::AdditionalTableInfo_t>(), TargetWindow::FRAME_TYPE, kStationWindow,
                        MyArray<TargetWindow::Entry_t>());
    DbId shown;
    target.Show(shown, nullptr, false, DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>(), {},
                TargetWindow::AddCallback_t(), TargetWindow::AddCallback_t(),
                MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<TargetWindow::Frame*>(top))
            return frame;
    return nullptr;
}

void StationShown(benchmark::State& state)
{
    StationInTurns(
        state,
        [](wxTopLevelWindow*& frame) {
            frame = OpenStation();
            return frame != nullptr && Drawn(*frame);
        },
        [](wxTopLevelWindow*& frame) {
            auto* plain = new wxFrame(nullptr, wxID_ANY, M(names::kStationTitle));
            frame = plain;
            BuildPlainStation(*plain);
            plain->Show();
            return Drawn(*plain);
        },
        "the station was not drawn");
}
BENCHMARK(StationShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
