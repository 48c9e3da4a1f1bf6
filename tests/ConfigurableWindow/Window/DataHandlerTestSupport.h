#pragma once

// What the data handler's tests stand on: three tables linked one-to-many (practice ->
// patient -> consultation) plus a doctor for the consultation and a table outside the
// consultation's graph, configured through the facades in whichever mode runs; a window and
// a view that record what the handler asks of them, made without starting the toolkit.

#include <functional>
#include <string>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace handler_test {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::ConfigurableWindowDataHandler;
using ConfigurableWindow::DbStorageType;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::RelationPathStep_t;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableRelation;
using Links = MyArray<TableRelation::LinkedTableInfo_t>;
using Defaults = MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>;
using AddCallback = Callback<ConfigurableWindowDataHandler::AddCallbackData_t>;

inline const TableId kPractice = TableId::From(1);
inline const TableId kPatient = TableId::From(2);
inline const TableId kConsultation = TableId::From(3);
inline const TableId kDoctor = TableId::From(4);
inline const TableId kOutside = TableId::From(9);
inline const RelationId kPracticePatients = RelationId::From(10);
inline const RelationId kPatientConsultations = RelationId::From(20);
inline const RelationId kDoctorConsultations = RelationId::From(21);
inline const SubTableId kSub = SubTableId::From(0);

inline SubTableIndex Index(uint32_t i)
{
    return SubTableIndex::From(i);
}
inline RelationPath PathOf(std::initializer_list<RelationId> relations)
{
    RelationPath path;
    for (const RelationId& relation : relations)
        path.AddElement(RelationPathStep_t(relation, false));
    return path;
}
inline const RelationPath kRoot;
inline const RelationPath kToPatient = PathOf({kPatientConsultations});
inline const RelationPath kToPractice = PathOf({kPatientConsultations, kPracticePatients});
inline const RelationPath kToDoctor = PathOf({kDoctorConsultations});

inline std::string S(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// The first name a list reads of `record` (the value readers other than the record's window).
inline std::string ListedName(const TableId& table, const DbId& record)
{
    return S(ConfigurableWindowDataAccess::GetTextValue(table, record, kSub, Index(0)));
}

// Text 0: "Nom" (text), 1 "Actif" (boolean), 2 "Date" (date), 3 "Heure" (hour), 4 "Quand"
// (date-time); phonetic 0 "Ville"; table 0 "Sexe"; buffer 0 "Photo".
void StoreSchema();

// A stored record of `table` named `name` (text 0/0).
DbId StoredRecord(const TableId& table, const char* name);
// A link of `parent` (Table1) to `child` (Table2) through `relation`.
DbId Link(const RelationId& relation, const DbId& parent, const DbId& child);
// "Visite 1" of patient "Dupont" of practice "Cabinet Sud", seen by doctor "Dr Martin".
struct LinkedConsultation {
    DbId practice, patient, doctor, consultation;
};
LinkedConsultation StoreLinkedConsultation();
// A record of the linked consultation's window removed elsewhere (its rows and links gone) and
// made again by the next save with what was typed, and the links it gets back: to the window's
// records next to it, as the window showed them. The cases for each mode.
struct ShownRecord {
    RelationPath path;
    TableId table;
};
struct ShownLink {
    RelationId relation;
    ShownRecord parent, child;
};
struct RemovedAndLinkedAgain {
    const char* removed;
    ShownRecord record;
    std::vector<ShownLink> links;
};
inline std::vector<RemovedAndLinkedAgain> RemovedRecordsLinkedAgain()
{
    const ShownRecord consultation{kRoot, kConsultation}, patient{kToPatient, kPatient},
        practice{kToPractice, kPractice}, doctor{kToDoctor, kDoctor};
    return {
        {"the patient", patient, {{kPatientConsultations, patient, consultation}, {kPracticePatients, practice, patient}}},
        {"the consultation", consultation,
         {{kPatientConsultations, patient, consultation}, {kDoctorConsultations, doctor, consultation}}},
    };
}
// The name (text 0/0) of the record the accessor shows.
std::string NameOf(ConfigurableWindowDataAccess& accessor);
// The local id of the record the handler shows for the pair, -1 new, -2 none.
int32_t Shown(ConfigurableWindowDataHandler& handler, const RelationPath& path, const TableId& table);

// The view: answers and records the one-to-many operations and the reloads.
class RecordingView : public ConfigurableWindow::SelectedEntryWindow {
public:
    explicit RecordingView(ConfigurableWindow::ConfigurableWindow* window, std::vector<std::string>& events)
        : SelectedEntryWindow(nullptr, window, nullptr), events(events)
    {
    }
    bool OneToManyFromSelectorIsModified() override { return modified; }
    bool CanSaveOneToManyFromSelector(bool quiet) override
    {
        events.push_back(quiet ? "can-save quiet" : "can-save");
        return canSave;
    }
    void SaveOneToManyFromSelector() override
    {
        events.push_back("one-to-many");
        if (onSave)
            onSave();
    }
    void TakeStoredOneToManyFromSelector() override { events.push_back("one-to-many stored"); }
    void ChangeEntry(const RelationPath& path, TableId table) override
    {
        events.push_back("reload " + std::to_string(path.GetNbElements()) + ":" + std::to_string(table.Val()));
    }

    // The save check's answer: false as while one of its entries shows a text it refused.
    bool ConfirmsShownTexts(bool) override { return confirms; }

    bool modified = false;
    bool canSave = true;
    bool confirms = true;
    std::function<void()> onSave;

private:
    std::vector<std::string>& events;
};

// The window: answers and records what the handler asks of it.
class RecordingWindow : public ConfigurableWindow::ConfigurableWindow {
public:
    RecordingWindow() : view(this, events) {}
    ~RecordingWindow() override = default;

    ::ConfigurableWindow::SelectedEntryWindow* GetSelectedEntryWindow() override { return hasView ? &view : nullptr; }
    bool HasSelector() override { return hasSelector; }
    ::ConfigurableWindow::WindowId GetConfigurableWindowTypeID() override { return ::ConfigurableWindow::WindowId::From(7); }
    void OnCreationPre() override { events.push_back("creation-pre"); }
    void OnCreationPost() override { events.push_back("creation-post"); }
    // The failure's box, as its text; "Reessayer" chosen `retries` times (after `beforeRetry`,
    // when set), then not.
    bool SayFailedSave(const MyException& failure) override
    {
        failuresSaid.push_back(FailedWriteText(failure).GetCString());
        if (retries == 0)
            return false;
        --retries;
        if (beforeRetry)
            beforeRetry();
        return true;
    }
    // What became of a save whose answer was lost, as the box's text.
    void SayLostSaveOutcome(bool stored) override { outcomesSaid.push_back(LostSaveOutcomeText(stored).GetCString()); }
    void UpdateGui() override { events.push_back("update-gui"); }
    bool HasSelectorToChange(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex index) override
    {
        events.push_back("selector? " + std::to_string(index.Val()));
        return selectorToChange;
    }
    bool CheckSelectorChange() override
    {
        events.push_back("check-selector");
        return selectorMoves;
    }
    void OnElementChanged(const RelationPath& path, TableId table, DbStorageType, SubTableId,
                          SubTableIndex index) override
    {
        events.push_back("element " + std::to_string(path.GetNbElements()) + ":" + std::to_string(table.Val()) + ":" +
                         std::to_string(index.Val()));
    }
    void OnMainRecordDeleted() override { events.push_back("record-deleted"); }

    std::vector<std::string> events;
    std::vector<std::string> failuresSaid;
    std::vector<std::string> outcomesSaid;
    RecordingView view;
    bool hasView = true;
    bool hasSelector = true;
    bool selectorToChange = false;
    bool selectorMoves = false;
    int retries = 0;
    std::function<void()> beforeRetry;
};

// The add or suppress callback's calls, as the local ids they carry.
struct CallbackCalls {
    std::vector<int32_t> ids;
    static void Heard(const ConfigurableWindowDataHandler::AddCallbackData_t& data, CallbackCalls*& calls)
    {
        calls->ids.push_back(data.entryId.GetId());
    }
    AddCallback Make() { return AddCallback(&Heard, this); }
};

// Runs a save over `window` that fails for a reason other than a user's No: true when it
// raised nothing, answered false and reported so once; what it reported goes to `text` when given.
bool SaysItFailed(RecordingWindow& window, const std::function<bool()>& save, std::string* text = nullptr);

}  // namespace handler_test
