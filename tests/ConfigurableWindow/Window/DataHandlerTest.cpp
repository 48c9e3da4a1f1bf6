// The window data handler on a real local cache ("Tulvo.db3" from the packaged script): the
// records of a consultation loaded through its patient, practice and doctor, change of entry,
// saves (their statements traced), removal, relation rows and field changes written
// elsewhere, the configurable strings and the faults its notifications and saves must not
// have. No toolkit is started: the window and its view are made but never shown.

#include <memory>
#include <string>
#include <vector>

#include <wx/log.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "Utilities/Bool.h"
#include "Utilities/MyDate.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/History/HistoryTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

namespace {

using namespace handler_test;
using ConfigurableWindow::ConfigurableString;
using ConfigurableWindow::ConfigurableStringConfiguration;
using ConfigurableWindow::ConfigurableWindowDataHandlerHelper;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::WindowId;

// Initialising this global registers the environment before the tests run. GoogleTest takes
// ownership of the object and deletes it, so nothing here may do so; the pointer itself is not
// read again.
[[maybe_unused]] ::testing::Environment* const kBase = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// What the toolkit's log receives while it lives.
class CapturedLog : public wxLog {
public:
    // Installing a target returns the one it replaces. That pointer is kept because wxLog does not
    // restore it by itself, and the destructor must put it back before this stack object
    // disappears, or later messages would go to a dead target.
    CapturedLog() : previous(wxLog::SetActiveTarget(this)) {}
    ~CapturedLog() override { wxLog::SetActiveTarget(previous); }
    std::vector<std::string> lines;

protected:
    // Overriding this step takes the message before wxLog adds a time stamp or displays it, so a
    // test can compare the bare text. The level is dropped: a warning and an error with the same
    // text look alike here.
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override
    {
        lines.push_back(text.ToStdString());
    }

private:
    wxLog* previous;
};

// Turns an exception into text that one comparison can check, class name first and then
// description, such as "MyHashTable: Element not found". An action that ends normally gives
// "none". Only MyException is caught; another type passes through and fails the test in
// GoogleTest.
std::string Raised(const std::function<void()>& action)
{
    try {
        action();
    } catch (const MyException& e) {
        return S(e.GetClassName()) + ": " + S(e.GetDescription());
    }
    return "none";
}

int Times(const std::vector<std::string>& events, const std::string& event)
{
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// Each test starts from one consultation linked to a patient and a doctor, the patient being
// linked to a practice. That makes one stored record in each of the four tables and three relation
// rows, the base figures for the counts below. The call lists are members, so handlers opened in
// the same test report into the same lists, which grow from one handler to the next.
class DataHandler : public FacadeTest {
protected:
    void SetUp() override
    {
        // The log is started first, so it is already running while the base set-up, the schema and
        // the records are written. Tests that check statements therefore clear it just before the
        // step they look at.
        StatementLog::Start();
        FacadeTest::SetUp();
        // The mode is a global that the facades share, so it is set to local here, before the
        // schema and the records are stored through them.
        UseRemoteDatabase = 0;
        StoreSchema();
        const LinkedConsultation records = StoreLinkedConsultation();
        practice = records.practice;
        patient = records.patient;
        doctor = records.doctor;
        consultation = records.consultation;
    }
    // Opens a handler on the consultation table, with a null window allowed. The handler keeps
    // using the window it is given, so a test must declare the window before the handler: locals
    // are destroyed in reverse order and the handler then goes first.
    std::unique_ptr<ConfigurableWindowDataHandler> Open(const DbId& entry, RecordingWindow* on,
                                                        const Links& links = Links(),
                                                        const Defaults& defaults = Defaults())
    {
        return std::make_unique<ConfigurableWindowDataHandler>(kConsultation, entry, false, links, on, added.Make(),
                                                               suppressed.Make(), defaults);
    }
    // The rows of `table` not deleted (deletions are marked, the synchronisation removes them).
    std::string Count(const std::string& table, const std::string& where = "1")
    {
        // A row whose deletion mark is null counts as present, hence the COALESCE to 0. The
        // default condition "1" is true for every row, and the count comes back as text.
        return One("SELECT COUNT(*) FROM " + table + " WHERE COALESCE(DbSyncLocallyDeleted, 0) = 0 AND " + where);
    }

    DbId practice, patient, doctor, consultation;
    CallbackCalls added, suppressed;
};

// --- construction and look-ups ------------------------------------------------------------

TEST_F(DataHandler, AStoredRecordHasEveryLinkedRecordAvailableAndAMissingLinkOnlyHandled)
{
    RecordingWindow window;
    const DbId lonely = StoredRecord(kConsultation, "Visite seule");
    // Only the doctor is linked. The patient step then finds no row, and the practice, which is
    // reached through the patient, has no record to start from.
    Link(kDoctorConsultations, doctor, lonely);
    auto handler = Open(lonely, &window);
    EXPECT_EQ(Shown(*handler, kRoot, kConsultation), lonely.GetId());
    EXPECT_EQ(Shown(*handler, kToDoctor, kDoctor), doctor.GetId());
    EXPECT_TRUE(handler->TableIsCurrentlyAvailable(kToDoctor, kDoctor));
    // No patient: handled (an accessor on a new record) but not available, and above it the
    // practice of no patient either.
    EXPECT_TRUE(handler->TableIsHandled(kToPatient, kPatient));
    EXPECT_FALSE(handler->TableIsCurrentlyAvailable(kToPatient, kPatient));
    EXPECT_EQ(Shown(*handler, kToPatient, kPatient), -1);
    EXPECT_FALSE(handler->TableIsCurrentlyAvailable(kToPractice, kPractice));
    // One relation is reported although two pairs are unavailable: the practice is missing only
    // because the patient is, so just the link that could not be followed from the consultation is
    // listed.
    ASSERT_EQ(handler->GetUnsatisfiedRelations().GetSize(), 1u);
    EXPECT_EQ(handler->GetUnsatisfiedRelations().GetElement(0), kPatientConsultations);
    // Practice, patient, consultation and doctor, whether or not a record was found for them.
    EXPECT_EQ(handler->GetHandledTables().GetSize(), 4u);
    EXPECT_TRUE(handler->GetOneToManyDependencyGraph().NodeExists(kPractice));
    EXPECT_FALSE(handler->GetOneToManyDependencyGraph().NodeExists(kOutside));

    auto full = Open(consultation, &window);
    EXPECT_EQ(NameOf(full->GetDataAccessor(kToPractice, kPractice)), "Cabinet Sud");
    EXPECT_TRUE(full->TableIsCurrentlyAvailable(kToPractice, kPractice));
    EXPECT_EQ(full->GetUnsatisfiedRelations().GetSize(), 0u);
    // The key is the pair of path and table. The path to the patient exists, but not with this
    // table, so the look-up raises instead of giving an empty accessor.
    EXPECT_EQ(Raised([&] { full->GetDataAccessor(kToPatient, kOutside); }),
              "MyDictionary: MyDictionary::Get : element does not exist");
}

TEST_F(DataHandler, ANewRecordIsAvailableAndWorksWithoutAWindow)
{
    auto handler = Open(DbId(DbId::NEW_ID), nullptr);
    // A new record counts as available although it has no row: its id is -1, yet it can be edited
    // and saved. An unlinked parent also shows -1 and is not available, so the id alone does not
    // tell the two apart.
    EXPECT_TRUE(handler->TableIsCurrentlyAvailable(kRoot, kConsultation));
    EXPECT_EQ(Shown(*handler, kRoot, kConsultation), -1);
    // Even a forced save answers false when there is no window, and the count below shows that
    // nothing was written: the single consultation is the one stored by the set-up.
    EXPECT_FALSE(handler->Save(true, false));
    EXPECT_FALSE(handler->RegisterSpawnedConfigurableWindow(WindowId::From(8)));
    EXPECT_FALSE(handler->HasModifications());
    EXPECT_EQ(Count("ConfigurableWindowTableData", "TableId = 3"), "1");
}

TEST_F(DataHandler, AHelperTakesEveryPathFromItsBase)
{
    RecordingWindow window;
    // The handler leaves its unique_ptr because the first helper below owns it. Keeping both
    // owners would delete it twice.
    auto* handler = Open(consultation, &window).release();
    {
        // The owning helper is declared first and so destroyed last. The nested helper refers to
        // the same handler, and in the other order it would be left with a dead reference.
        ConfigurableWindowDataHandlerHelper root(*handler, kRoot, kConsultation, true);
        ConfigurableWindowDataHandlerHelper nested(*handler, kToPatient, kPatient, false);
        // Paths given to a helper are relative to its base. The nested one stands on the patient,
        // so the single step to the practice becomes the two-step path from the consultation, and
        // both calls must return the very same accessor.
        EXPECT_EQ(&nested.GetDataAccessor(PathOf({kPracticePatients}), kPractice),
                  &handler->GetDataAccessor(kToPractice, kPractice));
        EXPECT_TRUE(nested.TableIsHandled(kRoot, kPatient));
        // The root path of the nested helper means the patient's place, where the consultation is
        // not the table, so this pair is not handled although the handler knows it at its own
        // root.
        EXPECT_FALSE(nested.TableIsHandled(kRoot, kConsultation));
        EXPECT_TRUE(nested.GetCorrectedRelationPath(PathOf({kPracticePatients})) == kToPractice);
        // A helper whose base is the root adds nothing in front, so the path comes back unchanged.
        EXPECT_TRUE(root.GetCorrectedRelationPath(kToDoctor) == kToDoctor);
        EXPECT_TRUE(nested.RegisterMonitoredFields(kRoot, kPatient, Configuration::TextStorageType, kSub));
    }  // the owning helper deletes the handler (the sanitizers see a leak or a double delete)
}

TEST_F(DataHandler, SpawnedWindowsAreListedOnceAndNeverTheWindowItself)
{
    RecordingWindow window;
    auto handler = Open(consultation, &window);
    // Refused on its first registration, unlike id 8 just below: this is the case of the window's
    // own id. The second registration of 8 is refused because it is already listed.
    EXPECT_FALSE(handler->RegisterSpawnedConfigurableWindow(WindowId::From(7)));
    EXPECT_TRUE(handler->RegisterSpawnedConfigurableWindow(WindowId::From(8)));
    EXPECT_FALSE(handler->RegisterSpawnedConfigurableWindow(WindowId::From(8)));
    // Taking out an id that was not listed has no effect. After 8 is really taken out it can be
    // registered again, which the last line proves.
    handler->UnregisterSpawnedConfigurableWindow(WindowId::From(99));
    handler->UnregisterSpawnedConfigurableWindow(WindowId::From(8));
    EXPECT_TRUE(handler->RegisterSpawnedConfigurableWindow(WindowId::From(8)));
}

// Builds a default for one field of the consultation. The value travels as serialised bytes, so
// the field type in the entry is what tells the handler how to read them back; type and value have
// to agree.
ConfigurableWindowDataHandler::DefaultValueEntry_t Default(const FieldType& type, const DbStorageType&, uint32_t index,
                                                           const Serialisable& value)
{
    ConfigurableWindowDataHandler::DefaultValueEntry_t entry{
        Configuration::FieldEntry_t(kRoot, type, kConsultation, kSub, Index(index)), Buffer(100u)};
    value.Serialise(entry.value);
    return entry;
}

TEST_F(DataHandler, DefaultValuesAreDecodedByFieldTypeAndAllApplyToTheNewRecord)
{
    RecordingWindow window;
    Defaults defaults;
    // The type that carries a history is decoded as its plain text type would be, so the value
    // arrives as "Nouvelle".
    defaults.AddElement(Default(ConfiguredTableTypes::WithHistory(Configuration::TextFieldType),
                                Configuration::TextStorageType, 0, MyString("Nouvelle")));
    // Values that are not text end up in text fields in their stored form: true becomes "1", and
    // the date built from day 5, month 3 and year 2021 becomes "2021-03-05".
    defaults.AddElement(Default(Configuration::BoolFieldType, Configuration::TextStorageType, 1, Bool(true)));
    defaults.AddElement(Default(Configuration::DateFieldType, Configuration::TextStorageType, 2, MyDate(5, 3, 2021)));
    // Phonetic texts have their own fields with their own numbering, so index 0 here does not
    // overwrite index 0 of the plain texts set above.
    defaults.AddElement(
        Default(Configuration::PhoneticTextFieldType, Configuration::PhoneticTextStorageType, 0, MyString("Lyon")));
    auto handler = Open(DbId(DbId::NEW_ID), &window, Links(), defaults);
    ConfigurableWindowDataAccess& record = handler->GetDataAccessor(kRoot, kConsultation);
    EXPECT_EQ(S(record.GetTextEntries(kSub, Index(0))), "Nouvelle");
    EXPECT_EQ(S(record.GetTextEntries(kSub, Index(1))), "1");
    EXPECT_EQ(S(record.GetTextEntries(kSub, Index(2))), "2021-03-05");
    EXPECT_EQ(S(record.GetPhoneticTextEntries(kSub, Index(0))), "Lyon");
}

// Mended: the relation-data and record-head callbacks were registered before the steps that
// raise, so a failed construction left them pointing at a freed handler (the sanitizers
// report the relation write and the deletion below as a use after free).
TEST_F(DataHandler, AFailedConstructionLeavesNothingRegistered)
{
    RecordingWindow window;
    // Two field types the handler cannot decode, one a known type without support as a default and
    // one an unknown raw number. Both must end in the same exception, raised from the constructor.
    for (const FieldType& type : {Configuration::DateTimeFieltType, FieldType::FromRaw(-1234)}) {
        Defaults defaults;
        defaults.AddElement(Default(type, Configuration::TextStorageType, 4, MyString("x")));
        EXPECT_EQ(Raised([&] { Open(DbId(DbId::NEW_ID), &window, Links(), defaults); }),
                  "ConfigurableWindowDataHandler: Not supported");
    }
    // A different failure: the field type is supported, but the table belongs to no pair of the
    // handler, so it is the look-up of the accessor that raises.
    Defaults elsewhere;
    elsewhere.AddElement(ConfigurableWindowDataHandler::DefaultValueEntry_t{
        Configuration::FieldEntry_t(kRoot, Configuration::TextFieldType, kOutside, kSub, Index(0)), Buffer(100u)});
    EXPECT_EQ(Raised([&] { Open(DbId(DbId::NEW_ID), &window, Links(), elsewhere); }),
              "MyDictionary: MyDictionary::Get : element does not exist");
    // Both writes notify the listeners of relation rows and of records. Three constructions failed
    // on this window before, and a listener left by one of them would be called now; the empty
    // event list shows that the window heard nothing.
    Link(kPatientConsultations, StoredRecord(kPatient, "Autre"), consultation);
    TableRelation::DeleteTableEntry(consultation);
    EXPECT_EQ(window.events, std::vector<std::string>{});
}

// --- change of entry ------------------------------------------------------------------------

TEST_F(DataHandler, ChangeEntryRetargetsEveryLinkedRecordAndLeavesUnlinkedPairsUnavailable)
{
    RecordingWindow window;
    auto handler = Open(consultation, &window);
    // The second consultation has a patient but no doctor, and that patient has no practice. One
    // change of entry thus shows both outcomes: a pair that moves to another record and pairs that
    // lose theirs.
    const DbId other = StoredRecord(kConsultation, "Visite 2");
    const DbId otherPatient = StoredRecord(kPatient, "Durand");
    Link(kPatientConsultations, otherPatient, other);
    handler->ChangeEntry(other, Links());
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kRoot, kConsultation)), "Visite 2");
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Durand");
    EXPECT_FALSE(handler->TableIsCurrentlyAvailable(kToDoctor, kDoctor));
    EXPECT_FALSE(handler->TableIsCurrentlyAvailable(kToPractice, kPractice));
    EXPECT_TRUE(handler->TableIsHandled(kToPractice, kPractice));
    // A save now writes none of the pairs left unavailable.
    handler->GetDataAccessor(kToDoctor, kDoctor).SetTextEntries(MyString("Jamais"), kSub, Index(0));
    // Editing an unavailable pair is possible, since its accessor stays, but the edit does not
    // count as a modification. The forced save leaves the table of doctors with its one record
    // from the set-up.
    EXPECT_FALSE(handler->HasModifications());
    EXPECT_TRUE(handler->Save(true, false));
    EXPECT_EQ(Count("ConfigurableWindowTableData", "TableId = 4"), "1");

    // Known links of a new record become its pending associations.
    Links known;
    // The link cannot be written while the consultation has no id of its own. The patient is shown
    // at once and the link waits as one pending association until a save creates the record.
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, patient});
    handler->ChangeEntry(DbId(DbId::NEW_ID), known);
    EXPECT_EQ(Shown(*handler, kToPatient, kPatient), patient.GetId());
    EXPECT_EQ(handler->GetPendingAssociations().GetSize(), 1u);
}

TEST_F(DataHandler, ChangeEntryToAPairNotHandledAtConstructionRaisesNotFound)
{
    RecordingWindow window;
    // A known parent still to be created: the walk stops there, nothing above is handled.
    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, DbId(DbId::NEW_ID)});
    auto handler = Open(consultation, &window, known);
    EXPECT_FALSE(handler->TableIsHandled(kToPatient, kPatient));
    // Without the known link the change of entry follows the stored one and reaches the patient.
    // No accessor was made for that pair at construction, and a change of entry does not add one,
    // so the look-up raises.
    EXPECT_EQ(Raised([&] { handler->ChangeEntry(consultation, Links()); }),
              "MyDictionary: MyDictionary::Get : element does not exist");
}

// --- save -----------------------------------------------------------------------------------

// The statements since the log was cleared that begin with `verbs`, tables only.
std::vector<std::string> Shape(const std::vector<std::string>& statements)
{
    // Keeps transaction bounds and insertions in their order and drops other statements, updates
    // among them, so a test can compare the order of the writes without their columns or values.
    std::vector<std::string> shape;
    for (const std::string& statement : statements) {
        // A search with rfind from position 0 can only match at the start, so it is a prefix test.
        // For insertions the cut is at the first space or bracket after position 12, the length of
        // "INSERT INTO ", which leaves the verb and the table name.
        if (statement.rfind("BEGIN", 0) == 0)
            shape.push_back("BEGIN");
        else if (statement.rfind("COMMIT", 0) == 0)
            shape.push_back("COMMIT");
        else if (statement.rfind("INSERT INTO ", 0) == 0)
            shape.push_back(statement.substr(0, statement.find_first_of(" (", 12)));
    }
    return shape;
}

TEST_F(DataHandler, AForcedSaveOfANewRecordWritesItThenItsAssociationsThenTheOneToManyChoices)
{
    RecordingWindow window;
    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, patient});
    known.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, doctor});
    auto handler = Open(DbId(DbId::NEW_ID), &window, known);
    // Neither link can be written yet, as the new record has no id to put in them, so both wait
    // for the save.
    ASSERT_EQ(handler->GetPendingAssociations().GetSize(), 2u);
    size_t atOneToMany = 0;
    // The hook runs inside the one-to-many step and notes how many statements had been executed by
    // then, which places that step in the trace although it writes nothing itself.
    window.view.onSave = [&] { atOneToMany = StatementLog::Statements().size(); };
    StatementLog::Clear();
    ASSERT_TRUE(handler->Save(true, false));
    const auto statements = StatementLog::Statements();
    const DbId created = handler->GetDataAccessor(kRoot, kConsultation).GetConfigurableWindowData();
    ASSERT_GE(created.GetId(), 0);

    // The record, then the two links, then the one-to-many save, all in one transaction.
    std::vector<std::string> shape = Shape(statements);
    // The main row comes first because the rows of the other tables need its id, and the two
    // relation rows need it too. A single BEGIN and a single COMMIT show that no step has a
    // transaction of its own.
    const std::vector<std::string> expected{"BEGIN",
                                            "INSERT INTO ConfigurableWindowTableData",
                                            "INSERT INTO ConfigurableWindowTableDataText",
                                            "INSERT INTO ConfigurableWindowTableDataPhoneticText",
                                            "INSERT INTO ConfigurableWindowTableDataBuffer",
                                            "INSERT INTO ConfigurableWindowTableDataTable",
                                            "INSERT INTO ConfigurableWindowRelationData",
                                            "INSERT INTO ConfigurableWindowRelationData",
                                            "COMMIT"};
    EXPECT_EQ(shape, expected);
    // One statement follows the one-to-many step, the COMMIT, so that step runs inside the
    // transaction and after both links.
    EXPECT_EQ(atOneToMany + 1, statements.size());
    EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kPatientConsultations, created).GetSize(), 1u);
    EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kDoctorConsultations, created).GetSize(), 1u);
    // Its own links re-target the linked records (reloads) before the one-to-many save.
    std::vector<std::string> calls;
    // Reloads and interface updates come from the links being heard by the handler itself. They
    // are left out so that the order of the four steps of the save can be compared alone.
    for (const std::string& event : window.events)
        if (event.rfind("reload", 0) != 0 && event != "update-gui")
            calls.push_back(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"creation-pre", "can-save", "one-to-many", "creation-post"}));
    // Two updates for two links written: the handler hears the rows of its own save as it would
    // those of another writer.
    EXPECT_EQ(Times(window.events, "update-gui"), 2);
    EXPECT_EQ(added.ids, std::vector<int32_t>{created.GetId()});
    EXPECT_EQ(handler->GetPendingAssociations().GetSize(), 0u);

    // Saved again: nothing announced twice.
    window.events.clear();
    // The pending list was emptied by the first save, so the second has no link left to write. The
    // table keeps five rows, the three of the set-up and the two of the first save.
    EXPECT_TRUE(handler->Save(true, false));
    EXPECT_EQ(added.ids.size(), 1u);
    EXPECT_EQ(Count("ConfigurableWindowRelationData"), "5");
}

TEST_F(DataHandler, SavesThatWriteNothingOrAreRefused)
{
    // One row of the table: whether the record is stored, whether the save is forced, how the view
    // answers, then the expected result and the exact events in their order.
    struct Case {
        const char* name;
        bool stored;
        bool force;
        bool hasView;
        bool canSave;
        bool viewModified;
        bool result;
        std::vector<std::string> events;
    };
    // Some rows differ only by one answer. A refusal gives false even when there is nothing to
    // save, while a new record without changes gives true although the view would refuse, because
    // the view is not asked at all. Without a view a forced save gives false.
    const std::vector<Case> cases{
        {"stored, unmodified", true, false, true, true, false, true, {"can-save"}},
        {"stored, unmodified, refused", true, false, true, false, false, false, {"can-save"}},
        {"stored, one-to-many modified", true, false, true, true, true, true, {"can-save", "one-to-many"}},
        {"stored, forced, refused", true, true, true, false, false, false, {"can-save"}},
        {"stored, no view", true, true, false, true, false, false, {}},
        {"new, unmodified", false, false, true, false, false, true, {"creation-pre"}},
        {"new, forced, no view", false, true, false, true, false, false, {"creation-pre"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        window.hasView = c.hasView;
        window.view.canSave = c.canSave;
        window.view.modified = c.viewModified;
        auto handler = Open(c.stored ? consultation : DbId(DbId::NEW_ID), &window);
        // Cleared after the handler is opened, so that what the log holds afterwards comes from
        // the save alone.
        StatementLog::Clear();
        EXPECT_EQ(handler->Save(c.force, false), c.result);
        EXPECT_EQ(window.events, c.events);
        // The row with a modified view goes through the one-to-many step, so the absence of writes
        // is not required of it.
        if (!c.viewModified) {
            EXPECT_EQ(StatementLog::Writes(), std::vector<std::string>{});
        }
        // The list belongs to the fixture and is not emptied between rows, so an announcement made
        // in one row would also fail those after it.
        EXPECT_EQ(added.ids, std::vector<int32_t>{});
    }
}

// Mended: a save that raised after creating the main record announced it never; written links
// stayed pending (and were written again) or unwritten ones were dropped. Since the window's
// save is one transaction, nothing of it stays: the record is new again, both links pending.
TEST_F(DataHandler, ASaveFailingPartWayStoresNothingAndLosesNothing)
{
    RecordingWindow window;
    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, patient});
    known.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, doctor});
    auto handler = Open(DbId(DbId::NEW_ID), &window, known);
    // The first link written is refused by a listener after it was stored.
    struct Refusal {
        // The listener refuses once. At the first call with kind 0 the counter is 1, so the test
        // succeeds and it throws; at the next it is 0 and the call passes. Other kinds stop at the
        // first condition and do not use up the refusal.
        int left = 1;
        static void Heard(void* data, void* self)
        {
            auto& refusal = *static_cast<Refusal*>(self);
            if (static_cast<const ConfigurableWindowRelationDataAccess::CallbackData_t*>(data)->Kind == 0 &&
                refusal.left-- > 0)
                throw MyException("Test", "Heard", "refused");
        }
    } refusal;
    // The number is what takes the listener out again. That has to happen before the structure
    // leaves the scope, since the registration holds its bare address.
    const uint32_t number = ConfigurableWindowRelationDataAccess::RegisterClassCallback(&Refusal::Heard, &refusal);
    EXPECT_TRUE(SaysItFailed(window, [&] { return handler->Save(true, false); }));
    ConfigurableWindowRelationDataAccess::UnregisterClassCallback(number);
    // The row had received an id within the transaction that was rolled back. The accessor must
    // forget it, or the next save would update a row that does not exist.
    EXPECT_EQ(handler->GetDataAccessor(kRoot, kConsultation).GetConfigurableWindowData(), DbId(DbId::NEW_ID));
    // The three links of the set-up only: the one stored before the refusal went with the
    // rollback, and so both associations are pending again.
    EXPECT_EQ(Count("ConfigurableWindowRelationData"), "3");
    EXPECT_EQ(handler->GetPendingAssociations().GetSize(), 2u);
    EXPECT_EQ(added.ids, std::vector<int32_t>{});

    // A new record without edits is created by a forced save, as the first one was; its
    // creation hook ran for the first attempt, whose effects the record kept, and not again.
    window.events.clear();
    // The same handler is saved again without the listener. Five relation rows, three and two,
    // show that each pending link was written exactly once.
    EXPECT_TRUE(handler->Save(true, false));
    EXPECT_FALSE(handler->HasModifications());
    const DbId created = handler->GetDataAccessor(kRoot, kConsultation).GetConfigurableWindowData();
    ASSERT_GE(created.GetId(), 0);
    EXPECT_EQ(Count("ConfigurableWindowRelationData"), "5");
    EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kPatientConsultations, created).GetSize(), 1u);
    EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kDoctorConsultations, created).GetSize(), 1u);
    EXPECT_EQ(Times(window.events, "creation-pre"), 0);
    EXPECT_EQ(Times(window.events, "one-to-many"), 1);
    EXPECT_EQ(window.events.back(), "creation-post");
    EXPECT_EQ(added.ids, std::vector<int32_t>{created.GetId()});
}

// Mended: the closing window's save showed the view's refusal box and could raise out of
// a destructor.
TEST_F(DataHandler, TheQuietSaveAsksNothingRaisesNothingAndLogs)
{
    RecordingWindow window;
    auto handler = Open(consultation, &window);
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Changee"), kSub, Index(0));
    // The exception comes from the one-to-many step, after the record's own change was written, so
    // there is something to roll back.
    window.view.onSave = [] { throw MyException("Test", "SaveOneToManyFromSelector", "failed"); };
    // Installed after the handler is opened, so the single line expected below can only come from
    // the quiet save.
    CapturedLog log;
    EXPECT_FALSE(handler->SaveQuietly());
    // The view is asked in its quiet form and agrees, and the save gets as far as the step that
    // throws. The exception turns into the answer false and one log line; none leaves the call.
    EXPECT_EQ(window.events, (std::vector<std::string>{"can-save quiet", "one-to-many"}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "A closing window could not save its record");
    // Rolled back with the failed step, and still pending.
    EXPECT_EQ(One("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE TableDataID_CEID = " +
                  std::to_string(consultation.GetId())),
              "Visite 1");
    // The accessor keeps the new text while the database has the old one, and the modification
    // flag is still set, so a later save can write it.
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kRoot, kConsultation)), "Changee");
    EXPECT_TRUE(handler->HasModifications());
}

// Mended: EnsuresExists answered true after a save that stored nothing.
TEST_F(DataHandler, EnsuresExistsIsTrueOnlyForAStoredRecord)
{
    RecordingWindow window;
    auto stored = Open(consultation, &window);
    // A linked record that is already stored is enough for true, without a save. A pair that is
    // not handled answers false here, where asking for its accessor would raise.
    EXPECT_TRUE(stored->EnsuresExists(kToPatient, kPatient, false));
    EXPECT_FALSE(stored->EnsuresExists(kToPatient, kOutside, false));

    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, patient});
    auto fresh = Open(DbId(DbId::NEW_ID), &window, known);
    // A linked table's new record is never created here.
    EXPECT_FALSE(fresh->EnsuresExists(kToDoctor, kDoctor, false));
    // For the window's own record the call does save: the id is -1 before and a stored one, 0 or
    // more, after.
    EXPECT_TRUE(fresh->EnsuresExists(kRoot, kConsultation, false));
    EXPECT_GE(Shown(*fresh, kRoot, kConsultation), 0);

    // A window on no record: the forced save has nothing to write and answers true.
    auto none = Open(DbId(DbId::INVALID_ID), &window);
    // This is why the answer of the save is not enough. It is true because nothing had to be
    // written, yet there is no record, so the existence call must look at the id and answer false.
    EXPECT_TRUE(none->Save(true, false));
    EXPECT_FALSE(none->EnsuresExists(kRoot, kConsultation, false));

    // A new record that the view refuses to save stays without a row, and the answer is false.
    window.view.canSave = false;
    auto refused = Open(DbId(DbId::NEW_ID), &window);
    EXPECT_FALSE(refused->EnsuresExists(kRoot, kConsultation, true));
}

TEST_F(DataHandler, RemoveDeletesTheStoredRecordAndAlwaysCallsTheSuppressCallback)
{
    RecordingWindow window;
    auto fresh = Open(DbId(DbId::NEW_ID), &window);
    // With nothing stored there is nothing to delete, but the callback is still called, with the
    // id -1 of a new record.
    fresh->Remove();
    EXPECT_EQ(suppressed.ids, std::vector<int32_t>{-1});
    auto stored = Open(consultation, &window);
    stored->Remove();
    // The list also holds the call of the first handler, as both share the fixture's callback.
    EXPECT_EQ(suppressed.ids, (std::vector<int32_t>{-1, consultation.GetId()}));
    EXPECT_EQ(Count("ConfigurableWindowTableData", "TableId = 3"), "0");
    // Only the consultation goes; its patient stays.
    EXPECT_EQ(Count("ConfigurableWindowTableData", "TableId = 2"), "1");
}

TEST_F(DataHandler, NewRecordsForgetTheirChangesAndStoredOnesAreWritten)
{
    RecordingWindow window;
    auto handler = Open(consultation, &window);
    // Both records are stored, one at the root and one linked. For them the reset does not drop
    // the edits: it writes them, and the flags are clear because nothing is left to save.
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Ecrite"), kSub, Index(0));
    handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Ecrit"), kSub, Index(0));
    handler->ResetModificationFlagsOfNewEntriesOnly();
    EXPECT_FALSE(handler->HasModifications());
    auto fresh = Open(DbId(DbId::NEW_ID), &window);
    // For a record without a row the same call only forgets the edit. The count of consultations
    // at the end stays at one, so no row was created for it.
    fresh->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Oubliee"), kSub, Index(0));
    fresh->ResetModificationFlagsOfNewEntriesOnly();
    EXPECT_FALSE(fresh->HasModifications());
    EXPECT_EQ(Count("ConfigurableWindowTableDataText", "TextEntries_0 IN ('Ecrite', 'Ecrit')"), "2");
    EXPECT_EQ(Count("ConfigurableWindowTableData", "TableId = 3"), "1");
}

TEST_F(DataHandler, ATemporaryTargetMakesThePairAvailableAndReloadsItsElements)
{
    RecordingWindow window;
    const DbId lonely = StoredRecord(kConsultation, "Visite seule");
    auto handler = Open(lonely, &window);
    // The consultation has no patient, so the pair starts unavailable, which is what gives the
    // next step a meaning.
    ASSERT_FALSE(handler->TableIsCurrentlyAvailable(kToPatient, kPatient));
    handler->SetTempOneToManyTarget(kToPatient, kPatient, patient);
    EXPECT_TRUE(handler->TableIsCurrentlyAvailable(kToPatient, kPatient));
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Dupont");
    // The number before the colon is the length of the path and the one after it is the table: one
    // step away, the patients. Only the elements of this pair are reloaded.
    EXPECT_EQ(window.events, std::vector<std::string>{"reload 1:2"});
}

// --- relation rows written elsewhere ------------------------------------------------------

TEST_F(DataHandler, ALinkAddedToTheShownRecordRetargetsItsDependantsChildBeforeParent)
{
    RecordingWindow window;
    auto handler = Open(consultation, &window);
    const DbId otherPractice = StoredRecord(kPractice, "Cabinet Nord");
    const DbId otherPatient = StoredRecord(kPatient, "Durand");
    // This patient is prepared with a practice of its own, so that the later link must change two
    // levels. The events are then cleared to leave out whatever the preparation caused.
    Link(kPracticePatients, otherPractice, otherPatient);
    window.events.clear();
    // A link of another record changes nothing.
    Link(kPatientConsultations, otherPatient, StoredRecord(kConsultation, "Ailleurs"));
    EXPECT_EQ(window.events, std::vector<std::string>{});

    // The consultation was already linked to Dupont, and the test does not remove that row. The
    // handler goes over to the patient of the row just added, then from there to that patient's
    // practice.
    Link(kPatientConsultations, otherPatient, consultation);
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Durand");
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPractice, kPractice)), "Cabinet Nord");
    // Everything below the consultation, each child before its own parents' tables.
    EXPECT_EQ(window.events, (std::vector<std::string>{"reload 1:2", "reload 2:1", "reload 1:4", "update-gui"}));
}

// Mended: a row moved to another relation or record raised "Unsupported change" into the
// writer's save; it is now handled as a row added there, read by its id.
TEST_F(DataHandler, ALinkMovedToTheShownRecordIsHandledAsAdded)
{
    RecordingWindow window;
    auto handler = Open(consultation, &window);
    const DbId otherPatient = StoredRecord(kPatient, "Durand");
    const DbId elsewhere = StoredRecord(kConsultation, "Ailleurs");
    // The row first links two records this window does not show; its id is kept so that the same
    // row can be changed rather than a new one added.
    const DbId row = Link(kPatientConsultations, otherPatient, elsewhere);
    window.events.clear();
    ConfigurableWindowRelationDataAccess moved(row);
    moved.SetTable2(consultation);
    // The listeners run inside this save, so an exception from the handler would come out here, in
    // the writer's code.
    EXPECT_EQ(Raised([&] { moved.Save(true); }), "none");
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Durand");
    EXPECT_EQ(window.events.back(), "update-gui");

    // Removed rows change nothing.
    window.events.clear();
    // The handler does not go back to the earlier patient when the row disappears: it keeps
    // showing Durand until another link or a change of entry moves it.
    ConfigurableWindowRelationDataAccess(row).Remove();
    EXPECT_EQ(window.events, std::vector<std::string>{});
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Durand");
}

// Mended: the shown record deleted elsewhere left the window on a deleted record, and the
// window's change of entry saved it (or asked) from inside the deleter.
TEST_F(DataHandler, TheShownRecordDeletedElsewhereMovesToANewEntryWritingNothing)
{
    RecordingWindow window;
    auto handler = Open(consultation, &window);
    // An unsaved edit is waiting when the deletion arrives, the case in which a careless change of
    // entry would write to the deleted record.
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Non sauvee"), kSub, Index(0));
    // A second handler on another consultation hears the same deletion. It must compare the id
    // with its own and stay where it is, and it does so with no window to notify.
    auto other = Open(StoredRecord(kConsultation, "Autre"), nullptr);
    StatementLog::Clear();
    EXPECT_EQ(Raised([&] { TableRelation::DeleteTableEntry(consultation); }), "none");
    EXPECT_EQ(Shown(*handler, kRoot, kConsultation), -1);
    EXPECT_FALSE(handler->TableIsCurrentlyAvailable(kToPatient, kPatient));
    // One event and no request to the view: the window is told after the fact and is not asked
    // whether to save.
    EXPECT_EQ(window.events, std::vector<std::string>{"record-deleted"});
    EXPECT_GE(Shown(*other, kRoot, kConsultation), 0);
    // Only the deletion's own marks: nothing of the unsaved change, no new record.
    for (const std::string& statement : StatementLog::Writes())
        EXPECT_NE(statement.find("SET DbSyncShallDelete = '1', DbSyncLocallyDeleted = '1' WHERE"), std::string::npos)
            << statement;
    // The edit left with the deleted record. The unforced save that follows has nothing to write
    // and answers true, and the one consultation counted is that of the second handler.
    EXPECT_FALSE(handler->HasModifications());
    EXPECT_TRUE(handler->Save(false, false));
    EXPECT_EQ(Count("ConfigurableWindowTableData", "TableId = 3"), "1");
    EXPECT_EQ(Count("ConfigurableWindowTableDataText", "TextEntries_0 = 'Non sauvee'"), "0");
}

// --- monitored fields -------------------------------------------------------------------------

TEST_F(DataHandler, RegisterMonitoredFieldsAnswersForWhatItCanWatch)
{
    RecordingWindow window;
    auto handler = Open(consultation, &window);
    const auto& text = Configuration::TextStorageType;
    // What cannot be watched is answered in two ways. An unknown table, a pair on the wrong path
    // or a sub-table that is not there gives false; a storage type that does not exist raises.
    EXPECT_FALSE(handler->RegisterMonitoredFields(kRoot, kOutside, text, kSub));
    // Mended: a pair not handled (a table of the graph on another path) raised NotFound.
    EXPECT_FALSE(handler->RegisterMonitoredFields(kToDoctor, kPatient, text, kSub));
    EXPECT_FALSE(handler->RegisterMonitoredFields(kRoot, kConsultation, text, SubTableId::From(5)));
    EXPECT_EQ(Raised([&] { handler->RegisterMonitoredFields(kRoot, kConsultation, DbStorageType::From(7), kSub); }),
              "ConfigurableWindow::ConfigurableWindow: Invalid storage type");
    // Registering the same fields twice succeeds both times but must leave one registration, or
    // the change below would be notified twice.
    EXPECT_TRUE(handler->RegisterMonitoredFields(kRoot, kConsultation, text, kSub));
    EXPECT_TRUE(handler->RegisterMonitoredFields(kRoot, kConsultation, text, kSub));
    EXPECT_TRUE(handler->RegisterMonitoredFields(kToPatient, kPatient, Configuration::PhoneticTextStorageType, kSub));

    // One registration: one notification per changed field.
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Changee"), kSub, Index(2));
    // The selector is asked first whether field 2 concerns it, then the elements are told. "0:3:2"
    // reads as path length 0, table 3, field 2; the patient's field further down gives "1:2:1" in
    // the same way.
    EXPECT_EQ(window.events, (std::vector<std::string>{"selector? 2", "element 0:3:2"}));
    window.events.clear();
    handler->GetDataAccessor(kToPatient, kPatient).SetPhoneticTextEntries(MyString("Paris"), kSub, Index(1));
    EXPECT_EQ(window.events, (std::vector<std::string>{"selector? 1", "element 1:2:1"}));

    // The registration follows the accessor to the record it shows next.
    const DbId other = StoredRecord(kConsultation, "Visite 2");
    // No new registration is made after the change of entry. The accessor is kept and only its
    // record changes, so the fields stay watched.
    handler->ChangeEntry(other, Links());
    window.events.clear();
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Aussi"), kSub, Index(3));
    EXPECT_EQ(window.events, (std::vector<std::string>{"selector? 3", "element 0:3:3"}));
}

TEST_F(DataHandler, AFieldChangeReachesTheSelectorFirstThenTheElements)
{
    // Describes how the selector answers and which events must follow. The order matters because a
    // selector that moves changes the view, and the elements of the former view have nothing more
    // to be told.
    struct Case {
        const char* name;
        bool hasSelector;
        bool toChange;
        bool moves;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases{
        {"no selector: the window is not told", false, false, false, {}},
        {"selector keeps the view", true, true, false, {"selector? 0", "check-selector", "element 0:3:0"}},
        {"selector moves: nothing else is told", true, true, true, {"selector? 0", "check-selector"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Window and handler are made anew for each row, so a registration or an event of one row
        // cannot reach the next.
        RecordingWindow window;
        window.hasSelector = c.hasSelector;
        window.selectorToChange = c.toChange;
        window.selectorMoves = c.moves;
        auto handler = Open(consultation, &window);
        ASSERT_TRUE(handler->RegisterMonitoredFields(kRoot, kConsultation, Configuration::TextStorageType, kSub));
        handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString(c.name), kSub, Index(0));
        EXPECT_EQ(window.events, c.events);
    }
}

// --- configurable strings --------------------------------------------------------------------

Buffer StringOf(const std::vector<ConfigurableStringConfiguration::Entry_t>& entries)
{
    // The strings take their configuration as serialised bytes, so the entries are put in the
    // project's own array first; their order is the order of the pieces in the text.
    MyArray<ConfigurableStringConfiguration::Entry_t> list;
    for (const auto& entry : entries)
        list.AddElement(entry);
    return ConfigurableStringConfiguration::SerialiseConfiguration(list);
}
ConfigurableStringConfiguration::Entry_t Text(const char* text)
{
    ConfigurableStringConfiguration::Entry_t entry;
    // The text is passed as an argument of the format "%s" and not as the format, so a percent
    // sign in it would stay a plain character.
    entry.text = MyString("%s", text);
    return entry;
}
ConfigurableStringConfiguration::Entry_t Field(const RelationPath& path, const TableId& table)
{
    // The kind must be set together with the field, as it marks the entry as a field to look up
    // instead of a fixed text. Index 0 is the field the stored records have their name in.
    ConfigurableStringConfiguration::Entry_t entry;
    entry.kind = ConfigurableStringConfiguration::Entry_t::TABLE_FIELD;
    entry.field = Configuration::FieldEntry_t(path, Configuration::TextFieldType, table, kSub, Index(0));
    return entry;
}

// Collects the texts that strings announce. The callback receives the address of this object, so
// it has to be declared before the strings that use it.
struct Announced {
    std::vector<std::string> texts;
    static void Heard(const MyString& text, Announced*& self) { self->texts.push_back(S(text)); }
};

TEST_F(DataHandler, StringsRegisterThemselvesAndAreRefreshedUntilTheyLeave)
{
    RecordingWindow window;
    // Released to the helper below, which is built as the owner and so deletes it at the end of
    // the test.
    auto* handler = Open(consultation, &window).release();
    ConfigurableWindowDataHandlerHelper helper(*handler, kToPatient, kPatient, true);
    Announced announced;
    {
        // Watches the patient's name through the helper's path; the doctor is no table of the
        // patient's path and is not watched.
        ConfigurableString title(StringOf({Text("Patient "), Field(kRoot, kPatient), Text(" !")}), &window, &helper,
                                 MyArray<TableId>(), Callback<MyString>(&Announced::Heard, &announced));
        EXPECT_TRUE(title.IsRegistered());
        // Through this helper the doctor would have to stand in the patient's place, a pair the
        // handler does not have. The string is still built, but with no field to watch it does not
        // register.
        ConfigurableString unwatched(StringOf({Text("Seul"), Field(kRoot, kDoctor)}), &window, &helper,
                                     MyArray<TableId>(), Callback<MyString>(&Announced::Heard, &announced));
        EXPECT_FALSE(unwatched.IsRegistered());
        EXPECT_EQ(S(title.GetValue(false, MyArray<ConfigurableString::ParentTableInfo_t>())), "Patient Dupont !");
        // Listed twice, as a view and its string both register a title.
        helper.RegisterConfigurableString(&title);
        helper.RefreshStrings();
        EXPECT_EQ(announced.texts, std::vector<std::string>{});  // the text stays the same
        // A parent list that names only the doctor lacks the patient the text needs, and the
        // update raises; the empty list used above was accepted.
        MyArray<ConfigurableString::ParentTableInfo_t> unknown;
        unknown.AddElement(ConfigurableString::ParentTableInfo_t{kDoctor, doctor});
        EXPECT_EQ(Raised([&] { title.Update(false, unknown); }),
                  "MyHashTable: Element not found");
        helper.UnRegisterConfigurableString(&unwatched);  // never listed: ignored
    }
    // Mended: the handler kept the deleted strings and refreshed freed objects.
    handler->RefreshStrings();
    // Three ways to reach the listed strings once both are destroyed: a direct refresh, a
    // refreshed list result and a change to the very field the title watched.
    handler->OnListResultRefreshed();
    handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Durand"), kSub, Index(0));

    ConfigurableString first(StringOf({Text("Premier")}), &window, &helper, MyArray<TableId>(),
                             Callback<MyString>(&Announced::Heard, &announced));
    helper.RegisterConfigurableString(&first);
    // Unlike the title, this string has not been asked for its value, so the refresh finds a new
    // text and announces it. The list holds "Premier" alone, which also shows that the destroyed
    // strings announced nothing.
    helper.RefreshStrings();
    EXPECT_EQ(announced.texts, std::vector<std::string>{"Premier"});
    helper.UnRegisterConfigurableString(&first);
}

}  // namespace
