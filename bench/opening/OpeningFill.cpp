// Fills the application the opening of "Accueil" is timed on: the table "Patient" made by
// the README's first steps (make-app.sh runs them) gets the text fields "Prenom" and "Notes" as
// the field editor adds them, then the rows of a CSV file ("Nom;Prenom;Naissance;Notes", UTF-8,
// dates jj/mm/aaaa) are stored through the record layer, each as a record window stores a new
// record. The whole file is checked before the program starts; the table must hold no record
// yet. Needs a display and an installed application under $KYL_HOME:
//
//   KYL_HOME=DIR xvfb-run -a -s "-screen 0 1280x1024x24" build-release/bench/opening/OpeningFill patients.csv

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "ConfigurableWindow/src/Application/ApplicationFolders.h"
#include "ConfigurableWindow/src/Application/ApplicationObject.h"
#include "ConfigurableWindow/src/Application/ApplicationPackage.h"
#include "ConfigurableWindow/src/Application/ProcessHeap.h"
#include "ConfigurableWindow/src/Application/ProgramStart.h"
#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/FieldSlots.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "Utilities/Bool.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DateUtility.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

namespace {

using namespace ConfigurableWindow;

// One transaction per batch, so that a failure part-way leaves whole batches only.
constexpr size_t kBatch = 1000;

// The process's exit status, kept apart from the toolkit's application, which wxEntry deletes.
int fillStatus = 0;

struct Patient {
    MyString name;
    MyString firstName;
    MyDate birth;
    MyString notes;
};

// The Windows-1252 form a text entry stores of `utf8`; none when it holds a character that
// form lacks.
std::optional<MyString> StoredText(const std::string& utf8)
{
    const wxString text = wxString::FromUTF8(utf8);
    if (!utf8.empty() && text.empty())
        return std::nullopt;
    MyString stored(text);
    if (!text.empty() && stored.IsEmpty())
        return std::nullopt;
    return stored;
}

// Reads the whole file; false with `error` naming the first bad line.
bool ReadPatients(const std::string& path, std::vector<Patient>& patients, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    // A line ending of either form.
    const auto next = [&] {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    if (!next() || line != "Nom;Prenom;Naissance;Notes") {
        error = path + ": the first line is not \"Nom;Prenom;Naissance;Notes\"";
        return false;
    }
    for (size_t number = 2; next(); ++number) {
        const auto fail = [&](const char* why) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        std::vector<std::string> cells(1);
        for (char c : line) {
            if (c == ';')
                cells.emplace_back();
            else
                cells.back().push_back(c);
        }
        if (cells.size() != 4)
            return fail("not four values separated by ';'");
        const auto name = StoredText(cells[0]), firstName = StoredText(cells[1]), notes = StoredText(cells[3]);
        if (!name || !firstName || !notes)
            return fail("a text is not UTF-8 or has a character the program cannot store");
        const std::optional<MyDate> birth = DateUtility::FromDayFirstText(wxString::FromUTF8(cells[2]));
        if (!birth)
            return fail("the date is not a date jj/mm/aaaa");
        patients.push_back(Patient{*name, *firstName, *birth, *notes});
    }
    if (patients.empty()) {
        error = path + ": no patient";
        return false;
    }
    return true;
}

// Where a field of the table type lies in its bank.
struct Slot {
    SubTableId subTable = SubTableId::From(0);
    SubTableIndex index = SubTableIndex::From(0);
};

FieldType WithoutHistory(const FieldType& type)
{
    FieldType base = type;
    base.SetSaveHistory(false);
    return base;
}

const Configuration::FieldTypeInfo& Kind(const FieldType& type)
{
    const MyArray<Configuration::FieldTypeInfo>& kinds = Configuration::GetAllFieldTypes();
    for (uint32_t k = 0; k < kinds.GetSize(); ++k)
        if (kinds.GetElement(k).id == type)
            return kinds.GetElement(k);
    throw std::runtime_error("the program has no field type for a text, phonetic text or date");
}

// The slot of the used field `label` of kind `type`; none when the type has no such field.
std::optional<Slot> FindField(ConfigurableWindowTypeAccess& access, const FieldType& type, const char* label)
{
    const Configuration::FieldTypeInfo& kind = Kind(type);
    const int32_t low = (access.*kind.getMinSimplifiedIndex)().Val();
    const int32_t high = (access.*kind.getMaxSimplifiedIndex)().Val();
    for (int32_t s = low; s <= high; ++s) {
        const SimplifiedIndex index = SimplifiedIndex::From(s);
        if ((access.*kind.getUsed)(index).GetValue() && WithoutHistory((access.*kind.getType)(index)) == type &&
            (access.*kind.getLabel)(index) == MyString("%s", label)) {
            const Configuration::FullIndex_t full = kind.getFullIndex(index);
            return Slot{full.subTableId, full.subTableIndex};
        }
    }
    return std::nullopt;
}

// Adds the field `label` of kind `type` as the field editor does: the lowest free writable
// slot of its bank, else a new writable sub-table. Saved by the caller.
Slot AddField(ConfigurableWindowTypeAccess& access, const FieldType& type, const char* label)
{
    const Configuration::FieldTypeInfo& kind = Kind(type);
    bool appended = false;
    const SimplifiedIndex index = FirstFreeSlot(kind, access, appended);
    (access.*kind.setUsed)(Bool(true), index);
    (access.*kind.setLabel)(MyString("%s", label), index);
    (access.*kind.setType)(type, index);
    const Configuration::FullIndex_t full = kind.getFullIndex(index);
    return Slot{full.subTableId, full.subTableIndex};
}

struct PatientTable {
    TableId table = TableId::From(0);
    Slot name, firstName, birth, notes;
};

// The table "Patient" with its four fields, the two text fields added when missing.
PatientTable PreparePatientTable()
{
    const auto types = ConfigurableWindowTableTypeAccess::GetAll();
    std::optional<CacheConfigurableWindowTableTypeAccess::GetAllResult_t> found;
    for (uint32_t i = 0; i < types.GetSize(); ++i) {
        if (types.GetElement(i).Name != MyString("Patient"))
            continue;
        if (found)
            throw std::runtime_error("the application has two tables \"Patient\"");
        found = types.GetElement(i);
    }
    if (!found)
        throw std::runtime_error("the application has no table \"Patient\" (run make-app.sh)");
    PatientTable patient;
    patient.table = found->TableId;
    ConfigurableWindowTypeAccess access(found->Id);
    const auto name = FindField(access, Configuration::PhoneticTextFieldType, "Nom");
    const auto birth = FindField(access, Configuration::DateFieldType, "Naissance");
    if (!name || !birth)
        throw std::runtime_error("the table \"Patient\" lacks its phonetic \"Nom\" or its date \"Naissance\"");
    patient.name = *name;
    patient.birth = *birth;
    auto firstName = FindField(access, Configuration::TextFieldType, "Prenom");
    auto notes = FindField(access, Configuration::TextFieldType, "Notes");
    if (!firstName)
        firstName = AddField(access, Configuration::TextFieldType, "Prenom");
    if (!notes)
        notes = AddField(access, Configuration::TextFieldType, "Notes");
    access.Save(true);
    patient.firstName = *firstName;
    patient.notes = *notes;
    return patient;
}

void StorePatients(const PatientTable& patient, const std::vector<Patient>& patients)
{
    if (ConfigurableWindowTableDataAccess::GetAll(patient.table).GetSize() != 0)
        throw std::runtime_error("the table \"Patient\" holds records already: fill a new application");
    for (size_t first = 0; first < patients.size(); first += kBatch) {
        HistoryRecordingScope history;
        ConfigurableWindowTableDataAccess::BeginTransaction();
        try {
            for (size_t i = first; i < std::min(first + kBatch, patients.size()); ++i) {
                const Patient& p = patients[i];
                ConfigurableWindowDataAccess record(patient.table, DbId(DbId::NEW_ID), false);
                record.SetPhoneticTextEntries(p.name, patient.name.subTable, patient.name.index);
                record.SetTextEntries(p.firstName, patient.firstName.subTable, patient.firstName.index);
                record.SetDateEntries(p.birth, patient.birth.subTable, patient.birth.index);
                record.SetTextEntries(p.notes, patient.notes.subTable, patient.notes.index);
                record.Save(true, false, ConfigurableWindowDataAccess::Gate::Passed);
            }
            ConfigurableWindowTableDataAccess::CommitTransaction();
        } catch (...) {
            if (ConfigurableWindowTableDataAccess::StillInTransaction())
                ConfigurableWindowTableDataAccess::RollbackTransaction();
            throw;
        }
        history.Commit();
    }
}

class FillApp : public wxApp {
public:
    explicit FillApp(std::vector<Patient> rows) : patients(std::move(rows)) {}

    bool OnInit() override
    {
        wxInitAllImageHandlers();
        // As the program: no debug chatter unless the application's configuration asks for it.
        wxLog::SetLogLevel(wxLOG_Info);
        std::string error;
        Application::EmbeddedPackage package;
        if (!Application::PrepareProcess(error) || !Application::EmbeddedPackage::FromProgram(package, error))
            return Fail(error);
        const std::string folder = Application::ApplicationsFolder(error) + "/" + package.information.name;
        if (!error.empty() || !std::filesystem::is_directory(folder))
            return Fail("no application at " + folder + " (run make-app.sh) " + error);
        Application::Started_t started = Application::StartApplication(package, [this](int exitStatus) {
            if (fillStatus == 0)
                fillStatus = exitStatus;
            ExitMainLoop();
        });
        application = std::move(started.application);
        if (application == nullptr)
            return Fail("the program did not start (status " + std::to_string(started.status) + ")");
        CallAfter([this] { Fill(); });
        return true;
    }

    int OnRun() override
    {
        wxApp::OnRun();
        return fillStatus;
    }

    int OnExit() override
    {
        std::unique_ptr<Application::ApplicationObject> ending = std::move(application);
        if (ending)
            ending->Exit(fillStatus);
        ending.reset();
        return wxApp::OnExit();
    }

private:
    bool Fail(const std::string& why)
    {
        std::fprintf(stderr, "OpeningFill: %s\n", why.c_str());
        fillStatus = 1;
        return false;
    }

    void Fill()
    {
        const auto began = std::chrono::steady_clock::now();
        try {
            const PatientTable patient = PreparePatientTable();
            StorePatients(patient, patients);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            std::printf("OpeningFill: %zu patients stored in table %d in %.1f s\n", patients.size(),
                        static_cast<int>(patient.table.Val()), seconds);
        } catch (const MyException& failure) {
            Fail(std::string(failure.GetClassName().GetCString()) + " : " + failure.GetFunctionName().GetCString() +
                 " -> " + failure.GetDescription().GetCString());
        } catch (const std::exception& failure) {
            Fail(failure.what());
        }
        application->Exit(fillStatus);
    }

    std::vector<Patient> patients;
    std::unique_ptr<Application::ApplicationObject> application;
};

}  // namespace

int main(int argc, char** argv)
{
    Application::TuneProcessHeap();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATIENTS.csv (KYL_HOME set, a display)\n", argv[0]);
        return 2;
    }
    std::vector<Patient> patients;
    std::string error;
    if (!ReadPatients(argv[1], patients, error)) {
        std::fprintf(stderr, "OpeningFill: %s\n", error.c_str());
        return 1;
    }
    {
        // The databases and the configuration close with the registry, after the application.
        MyStaticInitialisator registry;
        wxApp::SetInstance(new FillApp(std::move(patients)));
        int count = 1;
        char* arguments[] = {argv[0], nullptr};
        if (wxEntry(count, arguments) != 0 && fillStatus == 0)
            fillStatus = 1;
    }
    return fillStatus;
}
