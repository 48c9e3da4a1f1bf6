// A window's save that fails part-way on the real local cache: the write of one of its
// records (or links) is refused by the database after others were written. Nothing of the
// window may stay stored (the question that follows says the changes are lost), and every
// change stays pending, so that the next save writes all of it.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

namespace {

using namespace handler_test;

// The toolkit's environment is the program's (DataHandlerTest.cpp).

bool Raises(const std::function<void()>& action)
{
    try {
        action();
    } catch (const MyException&) {
        return true;
    }
    return false;
}

class PartialSave : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        UseRemoteDatabase = 0;
        StoreSchema();
        records = StoreLinkedConsultation();
    }
    std::unique_ptr<ConfigurableWindowDataHandler> Open(const DbId& entry, const Links& links = Links())
    {
        return std::make_unique<ConfigurableWindowDataHandler>(kConsultation, entry, false, links, &window,
                                                               added.Make(), suppressed.Make(), Defaults());
    }
    // The database refuses (as a failing disk or a constraint would) the statement that
    // writes `name` into a record's first text, or any new link.
    void RefuseWritingName(const std::string& name)
    {
        Run("CREATE TEMP TRIGGER RefuseName BEFORE UPDATE ON ConfigurableWindowTableDataText WHEN NEW.TextEntries_0 "
            "= '" + name + "' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    }
    void RefuseNewLinks()
    {
        Run("CREATE TEMP TRIGGER RefuseLink BEFORE INSERT ON ConfigurableWindowRelationData BEGIN SELECT "
            "RAISE(ABORT, 'refused by the test'); END");
    }
    void AcceptEverything()
    {
        Run("DROP TRIGGER IF EXISTS RefuseName");
        Run("DROP TRIGGER IF EXISTS RefuseLink");
    }
    std::string StoredName(const DbId& record)
    {
        return One("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE TableDataID_CEID = " +
                   std::to_string(record.GetId()));
    }
    std::string StoredCity(const DbId& record)
    {
        return One("SELECT PhoneticTextEntries_0 FROM ConfigurableWindowTableDataPhoneticText WHERE "
                   "TableDataID_CEID = " + std::to_string(record.GetId()));
    }
    // The program's periodic write when `periodic`, else a search's flush, of the four banks;
    // true when it raised.
    static bool FlushFails(bool periodic)
    {
        return Raises([periodic] {
            ConfigurableWindowDataAccess::WriteInOneTransaction(
                [] {
                    ConfigurableWindowTableDataTextAccess::FlushAll();
                    ConfigurableWindowTableDataPhoneticTextAccess::FlushAll();
                    ConfigurableWindowTableDataTableAccess::FlushAll();
                    ConfigurableWindowTableDataBufferAccess::FlushAll();
                },
                periodic);
        });
    }
    std::string Count(const std::string& table, const std::string& where)
    {
        return One("SELECT COUNT(*) FROM " + table + " WHERE COALESCE(DbSyncLocallyDeleted, 0) = 0 AND " + where);
    }

    RecordingWindow window;
    LinkedConsultation records;
    CallbackCalls added, suppressed;
};

// Mended: the records written before the refused one stayed written (the consultation's new
// name with the patient's old one), though the question then warned that the changes were lost;
// on both paths that write a stored record's edits: the window's save, and the live edits a
// cancel (Escape, the cancel button) writes before it closes.
TEST_F(PartialSave, AStoredRecordsSaveRefusedOnAnyOfItsRecordsStoresNoneAndKeepsAllPending)
{
    struct Way {
        const char* name;
        std::function<void(ConfigurableWindowDataHandler&)> write;
        // The write refused as it should be: the save says so in a box and answers false, the
        // cancel's raises to its caller, which asks whether to lose the changes.
        std::function<bool(ConfigurableWindowDataHandler&)> fails;
    };
    const std::vector<Way> ways{
        {"the window's save", [](ConfigurableWindowDataHandler& h) { EXPECT_TRUE(h.Save(false, false)); },
         [this](ConfigurableWindowDataHandler& h) { return SaysItFailed(window, [&] { return h.Save(false, false); }); }},
        {"a cancel's live edits", [](ConfigurableWindowDataHandler& h) { h.ResetModificationFlagsOfNewEntriesOnly(); },
         [](ConfigurableWindowDataHandler& h) { return Raises([&] { h.ResetModificationFlagsOfNewEntriesOnly(); }); }},
    };
    struct Case {
        const char* refused;
        RelationPath path;
        TableId table;
    };
    const std::vector<Case> cases{
        {"consultation", kRoot, kConsultation},
        {"patient", kToPatient, kPatient},
        {"practice", kToPractice, kPractice},
        {"doctor", kToDoctor, kDoctor},
    };
    struct Edit {
        RelationPath path;
        TableId table;
        DbId stored;
        std::string before, typed;
    };
    for (const Way& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", refused on the " + c.refused);
            std::vector<Edit> edits{
                {kRoot, kConsultation, records.consultation, "", "Visite revue"},
                {kToPatient, kPatient, records.patient, "", "Dupont revu"},
                {kToPractice, kPractice, records.practice, "", "Cabinet revu"},
                {kToDoctor, kDoctor, records.doctor, "", "Dr revu"},
            };
            auto handler = Open(records.consultation);
            for (Edit& edit : edits) {
                edit.before = StoredName(edit.stored);
                if (edit.path == c.path && edit.table == c.table)
                    edit.typed = "Refusee";
                handler->GetDataAccessor(edit.path, edit.table)
                    .SetTextEntries(MyString("%s", edit.typed.c_str()), kSub, Index(0));
            }
            RefuseWritingName("Refusee");
            EXPECT_TRUE(way.fails(*handler));
            for (const Edit& edit : edits) {
                EXPECT_EQ(StoredName(edit.stored), edit.before) << edit.typed;
                EXPECT_EQ(NameOf(handler->GetDataAccessor(edit.path, edit.table)), edit.typed);
            }
            EXPECT_TRUE(handler->HasModifications());

            // The refusal gone, the next write writes every change, the ones rolled back included.
            AcceptEverything();
            way.write(*handler);
            EXPECT_FALSE(handler->HasModifications());
            for (const Edit& edit : edits)
                EXPECT_EQ(StoredName(edit.stored), edit.typed);

            // Put back for the next case, the way a user would.
            for (const Edit& edit : edits)
                handler->GetDataAccessor(edit.path, edit.table)
                    .SetTextEntries(MyString("%s", edit.before.c_str()), kSub, Index(0));
            EXPECT_TRUE(handler->Save(false, false));
        }
    }
    EXPECT_EQ(added.ids, std::vector<int32_t>{});
}

// Mended: a new record's failed save left the record stored (and announced to the lists)
// without its links, or its links written without the patient's change.
TEST_F(PartialSave, ANewRecordsSaveRefusedAfterItWasInsertedLeavesNoRowAndStaysNew)
{
    const std::string patientName = StoredName(records.patient);
    struct Case {
        const char* name;
        bool refuseLinks;
    };
    for (const Case& c : {Case{"the patient's change", false}, Case{"a link", true}}) {
        SCOPED_TRACE(c.name);
        const std::string consultations = Count("ConfigurableWindowTableData", "TableId = 3");
        const std::string links = Count("ConfigurableWindowRelationData", "1");
        Links known;
        known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
        known.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, records.doctor});
        auto handler = Open(DbId(DbId::NEW_ID), known);
        ConfigurableWindowDataAccess& main = handler->GetDataAccessor(kRoot, kConsultation);
        main.SetTextEntries(MyString("Nouvelle visite"), kSub, Index(0));
        handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Refusee"), kSub, Index(0));
        if (c.refuseLinks)
            RefuseNewLinks();
        else
            RefuseWritingName("Refusee");
        // Heard by the lists of the table: an addition, then its withdrawal.
        std::vector<uint32_t> heard;
        struct Listener {
            static void Heard(void* data, void* self)
            {
                static_cast<std::vector<uint32_t>*>(self)->push_back(
                    static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data)->kind);
            }
        };
        const uint32_t number = ConfigurableWindowDataAccess::RegisterClassCallback(kConsultation, &Listener::Heard, &heard);
        EXPECT_TRUE(SaysItFailed(window, [&] { return handler->Save(false, false); }));
        ConfigurableWindowDataAccess::UnregisterClassCallback(kConsultation, number);
        // The links are written after the records: the consultation was inserted by then.
        if (c.refuseLinks) {
            EXPECT_EQ(heard, (std::vector<uint32_t>{0, 3}));
        }
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 0u), std::count(heard.begin(), heard.end(), 3u));

        EXPECT_EQ(Count("ConfigurableWindowTableData", "TableId = 3"), consultations);
        EXPECT_EQ(Count("ConfigurableWindowRelationData", "1"), links);
        EXPECT_EQ(StoredName(records.patient), patientName);
        EXPECT_EQ(main.GetConfigurableWindowData(), DbId(DbId::NEW_ID));
        EXPECT_EQ(NameOf(main), "Nouvelle visite");
        EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Refusee");
        EXPECT_EQ(handler->GetPendingAssociations().GetSize(), 2u);
        EXPECT_EQ(added.ids, std::vector<int32_t>{});

        AcceptEverything();
        EXPECT_TRUE(handler->Save(false, false));
        const DbId created = main.GetConfigurableWindowData();
        ASSERT_GE(created.GetId(), 0);
        EXPECT_EQ(StoredName(created), "Nouvelle visite");
        EXPECT_EQ(StoredName(records.patient), "Refusee");
        EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kPatientConsultations, created).GetSize(), 1u);
        EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kDoctorConsultations, created).GetSize(), 1u);
        EXPECT_EQ(handler->GetPendingAssociations().GetSize(), 0u);
        EXPECT_EQ(added.ids, std::vector<int32_t>{created.GetId()});

        handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("%s", patientName.c_str()), kSub,
                                                                      Index(0));
        EXPECT_TRUE(handler->Save(false, false));
        handler->Remove();
        added.ids.clear();
    }
}

// Mended: "Reessayer" after a new record's failed save ran its creation hook again, though
// what the first run set was kept with the pending record. Neither the retry nor the next
// save runs it; the record is announced once, when it is stored.
TEST_F(PartialSave, ANewRecordsCreationHookRunsOnceAcrossARetryAndTheNextSave)
{
    const std::string patientName = StoredName(records.patient);
    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
    known.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, records.doctor});
    auto handler = Open(DbId(DbId::NEW_ID), known);
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Nouvelle visite"), kSub, Index(0));
    handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Refusee"), kSub, Index(0));
    RefuseWritingName("Refusee");
    const auto hooks = [&](const char* event) { return std::count(window.events.begin(), window.events.end(), event); };
    window.retries = 1;
    window.failuresSaid.clear();
    EXPECT_FALSE(handler->Save(false, false));
    EXPECT_EQ(window.failuresSaid.size(), 2u) << "the retry was not made";
    EXPECT_EQ(hooks("creation-pre"), 1);
    EXPECT_EQ(hooks("creation-post"), 0);

    AcceptEverything();
    EXPECT_TRUE(handler->Save(false, false));
    ASSERT_GE(handler->GetDataAccessor(kRoot, kConsultation).GetConfigurableWindowData().GetId(), 0);
    EXPECT_EQ(hooks("creation-pre"), 1);
    EXPECT_EQ(hooks("creation-post"), 1);
    EXPECT_EQ(added.ids.size(), 1u);

    handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("%s", patientName.c_str()), kSub, Index(0));
    EXPECT_TRUE(handler->Save(false, false));
    handler->Remove();
    added.ids.clear();
}

// Mended: a link written and announced before the save was refused was never withdrawn, so
// a list that had followed it showed a link the database did not hold. The second of a new
// record's two links is refused: the first was written and heard by then.
TEST_F(PartialSave, ALinkAnnouncedBeforeTheRefusalIsWithdrawnAndWrittenByTheNextSave)
{
    const std::string links = Count("ConfigurableWindowRelationData", "1");
    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
    known.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, records.doctor});
    auto handler = Open(DbId(DbId::NEW_ID), known);
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Nouvelle visite"), kSub, Index(0));
    Run("CREATE TEMP TABLE LinksSeen (n INTEGER)");
    Run("CREATE TEMP TRIGGER CountLink AFTER INSERT ON ConfigurableWindowRelationData BEGIN INSERT INTO LinksSeen "
        "VALUES (1); END");
    Run("CREATE TEMP TRIGGER RefuseLink BEFORE INSERT ON ConfigurableWindowRelationData WHEN (SELECT COUNT(*) FROM "
        "LinksSeen) >= 1 BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    struct Notice {
        uint32_t kind;
        int32_t id;
        bool operator==(const Notice&) const = default;
    };
    struct Listener {
        static void Heard(void* data, void* self)
        {
            const auto& change = *static_cast<const ConfigurableWindowRelationDataAccess::CallbackData_t*>(data);
            static_cast<std::vector<Notice>*>(self)->push_back({change.Kind, change.Id.GetId()});
        }
    };
    std::vector<Notice> heard;
    const uint32_t number = ConfigurableWindowRelationDataAccess::RegisterClassCallback(&Listener::Heard, &heard);
    EXPECT_TRUE(SaysItFailed(window, [&] { return handler->Save(false, false); }));
    ConfigurableWindowRelationDataAccess::UnregisterClassCallback(number);
    // The first link added, then taken back with the same row.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, 0u);
    EXPECT_EQ(heard[1], (Notice{3, heard[0].id}));
    EXPECT_EQ(Count("ConfigurableWindowRelationData", "1"), links);
    EXPECT_EQ(handler->GetPendingAssociations().GetSize(), 2u);

    Run("DROP TRIGGER RefuseLink");
    Run("DROP TRIGGER CountLink");
    EXPECT_TRUE(handler->Save(false, false));
    const DbId created = handler->GetDataAccessor(kRoot, kConsultation).GetConfigurableWindowData();
    ASSERT_GE(created.GetId(), 0);
    EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kPatientConsultations, created).GetSize(), 1u);
    EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kDoctorConsultations, created).GetSize(), 1u);
    handler->Remove();
}

// A save that fails for any reason but a No is reported in a box in the user's words and
// answers false: nothing of it is stored, every change stays pending, no transaction stays
// open, and once the cause is gone the next save stores it all.
TEST_F(PartialSave, AFailedSaveIsSaidAndTheNextSaveStoresEverything)
{
    std::unique_ptr<SQLiteDataBase> other(Db().GetNewConnection());
    struct Case {
        const char* name;
        std::function<void()> cause, mend;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases{
        {"a raising trigger", [&] { RefuseWritingName("Dupont revu"); }, [&] { AcceptEverything(); },
         {"La base de donnees a refuse le changement", "refused by the test", "Ils restent a enregistrer"}},
        {"another program's lock", [&] { other->Execute("BEGIN IMMEDIATE"); }, [&] { other->Execute("ROLLBACK"); },
         {"en cours d'enregistrement par un autre programme", "Ils restent a enregistrer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string consultation = StoredName(records.consultation), patient = StoredName(records.patient);
        auto handler = Open(records.consultation);
        handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Visite revue"), kSub, Index(0));
        handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Dupont revu"), kSub, Index(0));
        c.cause();
        std::string text;
        EXPECT_TRUE(SaysItFailed(window, [&] { return handler->Save(false, false); }, &text));
        for (const std::string& words : c.said)
            EXPECT_NE(text.find(words), std::string::npos) << text;
        EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
        EXPECT_EQ(StoredName(records.consultation), consultation);
        EXPECT_EQ(StoredName(records.patient), patient);
        EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Dupont revu");
        EXPECT_TRUE(handler->HasModifications());

        c.mend();
        EXPECT_TRUE(handler->Save(false, false));
        EXPECT_EQ(StoredName(records.consultation), "Visite revue");
        EXPECT_EQ(StoredName(records.patient), "Dupont revu");
        handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("%s", consultation.c_str()), kSub, Index(0));
        handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("%s", patient.c_str()), kSub, Index(0));
        EXPECT_TRUE(handler->Save(false, false));
    }
}

// Mended: while the window showed a text it refused (a date that does not exist beside a
// typed name), the paths other than the window's save wrote the name without the date: the
// tables' flush (the periodic one, a search's, the one before any read) and a cancel's
// live edits; the window's end wrote it as its record accesses went. A second access on the
// record without a save check of its own (another window showing it) does not let it through.
TEST_F(PartialSave, ARecordWhoseWindowShowsARefusedTextIsWrittenByNoPath)
{
    struct Way {
        const char* name;
        std::function<void(std::unique_ptr<ConfigurableWindowDataHandler>&)> write;
        // The path gives the edits up (nobody there to mend the text) instead of keeping them.
        bool givesUp;
    };
    const DbId patient = records.patient;
    const std::vector<Way> ways{
        {"the window's save", [](auto& h) { EXPECT_FALSE(h->Save(false, false)); }, false},
        {"a forced save", [](auto& h) { EXPECT_FALSE(h->Save(true, true)); }, false},
        {"the banks' flush",
         [](auto&) {
             ConfigurableWindowDataAccess::WriteInOneTransaction([] {
                 ConfigurableWindowTableDataTextAccess::FlushAll();
                 ConfigurableWindowTableDataPhoneticTextAccess::FlushAll();
                 ConfigurableWindowTableDataTableAccess::FlushAll();
                 ConfigurableWindowTableDataBufferAccess::FlushAll();
             });
         },
         false},
        {"the flush before a read",
         [patient](auto&) { ConfigurableWindowTableDataTextAccess::GetByTableDataID(patient, kSub); }, false},
        {"a cancel's live edits",
         [](auto& h) { EXPECT_TRUE(Raises([&] { h->ResetModificationFlagsOfNewEntriesOnly(); })); }, false},
        {"the window's end, where nobody is asked",
         [](auto& h) {
             EXPECT_TRUE(h->HoldRefused());
             EXPECT_FALSE(h->SaveQuietly());
             h.reset();
         },
         true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string before = StoredName(patient);
        ConfigurableWindowDataAccess other(kPatient, patient, false);
        auto handler = Open(records.consultation);
        handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Dupontel"), kSub, Index(0));
        window.view.confirms = false;
        way.write(handler);
        EXPECT_EQ(StoredName(patient), before) << "a part of the record was written";
        window.view.confirms = true;
        if (way.givesUp) {
            EXPECT_EQ(NameOf(other), before) << "the edit given up is still shown";
            EXPECT_FALSE(other.IsModified());
            continue;
        }
        EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Dupontel");
        EXPECT_TRUE(handler->HasModifications());
        // The text mended, the next save writes the edit held.
        EXPECT_TRUE(handler->Save(false, false));
        EXPECT_EQ(StoredName(patient), "Dupontel");
        handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
        EXPECT_TRUE(handler->Save(false, false));
    }
}

// Mended: one record whose new value the database refused rolled back the periodic write of
// every other record, period after period, and was only logged. Each record is its own write:
// the others are stored at the first period; the refused one stays pending in the window that
// typed it, which says so once (not at every period), and a later period stores it once the
// cause is gone. Either record may be the refused one.
TEST_F(PartialSave, APeriodicWriteStoresEveryRecordButTheRefusedOne)
{
    const auto periodicWriteFails = [] {
        return Raises([] {
            ConfigurableWindowDataAccess::WriteInOneTransaction(
                [] {
                    ConfigurableWindowTableDataTextAccess::FlushAll();
                    ConfigurableWindowTableDataPhoneticTextAccess::FlushAll();
                    ConfigurableWindowTableDataTableAccess::FlushAll();
                    ConfigurableWindowTableDataBufferAccess::FlushAll();
                },
                true);
        });
    };
    struct Case {
        const char* refused;
        bool patientRefused;
    };
    const Case cases[] = {{"Dupont revu", true}, {"Visite revue", false}};
    const std::string consultationBefore = StoredName(records.consultation);
    const std::string patientBefore = StoredName(records.patient);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        window.failuresSaid.clear();
        auto consultation = Open(records.consultation);
        RecordingWindow cardWindow;
        auto card = std::make_unique<ConfigurableWindowDataHandler>(kPatient, records.patient, false, Links(),
                                                                    &cardWindow, added.Make(), suppressed.Make(),
                                                                    Defaults());
        consultation->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Visite revue"), kSub, Index(0));
        card->GetDataAccessor(kRoot, kPatient).SetTextEntries(MyString("Dupont revu"), kSub, Index(0));
        RefuseWritingName(c.refused);
        ConfigurableWindowDataHandler& refusedHandler = c.patientRefused ? *card : *consultation;
        RecordingWindow& refusedWindow = c.patientRefused ? cardWindow : window;
        RecordingWindow& otherWindow = c.patientRefused ? window : cardWindow;
        const DbId refused = c.patientRefused ? records.patient : records.consultation;
        const DbId stored = c.patientRefused ? records.consultation : records.patient;
        const std::string refusedBefore = c.patientRefused ? patientBefore : consultationBefore;
        for (int period = 1; period <= 2; ++period) {
            SCOPED_TRACE(period);
            EXPECT_TRUE(periodicWriteFails());
            EXPECT_EQ(StoredName(stored), c.patientRefused ? "Visite revue" : "Dupont revu");
            EXPECT_EQ(StoredName(refused), refusedBefore);
            EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
            EXPECT_TRUE(refusedHandler.HasModifications());
            ASSERT_EQ(refusedWindow.failuresSaid.size(), 1u) << "told once, in the refused record's window";
            EXPECT_NE(refusedWindow.failuresSaid.front().find("refused by the test"), std::string::npos)
                << refusedWindow.failuresSaid.front();
            EXPECT_TRUE(otherWindow.failuresSaid.empty());
        }
        AcceptEverything();
        EXPECT_FALSE(periodicWriteFails());
        EXPECT_EQ(StoredName(refused), c.refused);
        EXPECT_FALSE(refusedHandler.HasModifications());

        consultation->GetDataAccessor(kRoot, kConsultation)
            .SetTextEntries(MyString("%s", consultationBefore.c_str()), kSub, Index(0));
        EXPECT_TRUE(consultation->Save(false, false));
        card->GetDataAccessor(kRoot, kPatient).SetTextEntries(MyString("%s", patientBefore.c_str()), kSub, Index(0));
        EXPECT_TRUE(card->Save(false, false));
    }
}

// The kinds of the class callbacks of a table heard while alive.
class Heard {
public:
    explicit Heard(const TableId& table) : table(table)
    {
        number = ConfigurableWindowDataAccess::RegisterClassCallback(table, &Heard::Hear, this);
    }
    ~Heard() { ConfigurableWindowDataAccess::UnregisterClassCallback(table, number); }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;
    size_t Count(uint32_t kind) const { return std::count(kinds.begin(), kinds.end(), kind); }

    std::vector<uint32_t> kinds;

private:
    static void Hear(void* data, void* self)
    {
        static_cast<Heard*>(self)->kinds.push_back(
            static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data)->kind);
    }
    TableId table;
    uint32_t number = 0;
};

// Mended: after a failed save the lists showing the record went on showing what was typed
// (they read the live values) though nothing of it was stored. They are notified and read the
// stored values, no flush writes the edits meanwhile, and the window keeps what was typed
// for its next save, which the lists then show.
TEST_F(PartialSave, AfterAFailedSaveTheListsShowWhatIsStoredAndTheWindowWhatWasTyped)
{
    const DbId patient = records.patient;
    const std::string before = StoredName(patient);
    const auto listed = [&] { return ListedName(kPatient, patient); };
    auto handler = Open(records.consultation);
    ConfigurableWindowDataAccess& shown = handler->GetDataAccessor(kToPatient, kPatient);
    shown.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    EXPECT_EQ(listed(), "Dupontel") << "typed values are shown live before the save";
    RefuseWritingName("Dupontel");
    {
        Heard lists(kPatient);
        EXPECT_TRUE(SaysItFailed(window, [&] { return handler->Save(false, false); }));
        EXPECT_GT(lists.Count(1), 0u) << "the lists were not told";
    }
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(NameOf(shown), "Dupontel");
    EXPECT_TRUE(handler->HasModifications());
    // The cause gone, the flushes (periodic, before a search) still leave the edits to the
    // window's own save.
    AcceptEverything();
    ConfigurableWindowDataAccess::WriteInOneTransaction([] { ConfigurableWindowTableDataTextAccess::FlushAll(); });
    ConfigurableWindowTableDataTextAccess::GetByTableDataID(patient, kSub);
    EXPECT_EQ(StoredName(patient), before);
    EXPECT_EQ(listed(), before);
    // Typing on: the lists still show what is stored.
    shown.SetTextEntries(MyString("Dupontelle"), kSub, Index(0));
    EXPECT_EQ(listed(), before);

    {
        Heard lists(kPatient);
        EXPECT_TRUE(handler->Save(false, false));
        EXPECT_GT(lists.Count(1), 0u);
    }
    EXPECT_EQ(StoredName(patient), "Dupontelle");
    EXPECT_EQ(listed(), "Dupontelle");
    EXPECT_FALSE(handler->HasModifications());
    shown.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
    EXPECT_TRUE(handler->Save(false, false));
    EXPECT_EQ(listed(), before);
}

// The calls an instance callback on one bank row heard while alive (what tells a window's
// entries on that row to show it again).
class RowHeard {
public:
    RowHeard(ConfigurableWindowDataAccess& access, const SubTableId& subTable) : access(access), subTable(subTable)
    {
        number = access.GetTextAccess(subTable)->RegisterInstanceCallback(&RowHeard::Hear, this);
    }
    ~RowHeard() { access.UnregisterTextInstanceCallback({subTable, number}); }
    RowHeard(const RowHeard&) = delete;
    RowHeard& operator=(const RowHeard&) = delete;

    size_t calls = 0;

private:
    static void Hear(void*, void* self) { ++static_cast<RowHeard*>(self)->calls; }
    ConfigurableWindowDataAccess& access;
    SubTableId subTable;
    uint32_t number = 0;
};

// Mended: after a failed save, another window on the same record (another card, a window
// container, "Accueil"), which shares its live rows, went on showing what was typed, and its
// own save or giving up reached the first window's edits. It is notified and shows what is
// stored, holds nothing of its own, until the record's window saves the edits or gives them
// up; typing in it joins the edits, which its own save then writes whole.
TEST_F(PartialSave, AfterAFailedSaveAnotherWindowOnTheRecordShowsWhatIsStored)
{
    const DbId patient = records.patient;
    const std::string before = StoredName(patient);
    const auto storedCity = [&] { return StoredCity(patient); };
    const std::string city = storedCity();
    const auto listed = [&] { return ListedName(kPatient, patient); };
    using Handler = ConfigurableWindowDataHandler;
    struct End {
        const char* name;
        // Ends the record kept apart, the cause of the failure gone: the name then stored.
        std::function<std::string(Handler& own, Handler& other)> end;
    };
    const std::vector<End> ends{
        {"the record's own save",
         [](Handler& own, Handler&) {
             EXPECT_TRUE(own.Save(false, false));
             return std::string("Dupontel");
         }},
        {"the record's own window gives the edits up",
         [&](Handler& own, Handler&) {
             own.DiscardChanges();
             return before;
         }},
        {"the other window's save after typing in it",
         [&](Handler&, Handler& other) {
             ConfigurableWindowDataAccess& shown = other.GetDataAccessor(kToPatient, kPatient);
             shown.SetPhoneticTextEntries(MyString("Lyon"), kSub, Index(0));
             EXPECT_TRUE(other.HasModifications());
             EXPECT_EQ(NameOf(shown), "Dupontel") << "the window typed in saves edits it does not show";
             EXPECT_TRUE(other.Save(false, false));
             EXPECT_EQ(storedCity(), "Lyon");
             return std::string("Dupontel");
         }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        auto own = Open(records.consultation);
        RecordingWindow second;
        auto other = std::make_unique<Handler>(kConsultation, records.consultation, false, Links(), &second,
                                               added.Make(), suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& typed = own->GetDataAccessor(kToPatient, kPatient);
        ConfigurableWindowDataAccess& shown = other->GetDataAccessor(kToPatient, kPatient);
        typed.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
        EXPECT_EQ(NameOf(shown), "Dupontel") << "typed values are shown live before the save";
        RefuseWritingName("Dupontel");
        {
            RowHeard told(shown, kSub);
            EXPECT_TRUE(SaysItFailed(window, [&] { return own->Save(false, false); }));
            EXPECT_GT(told.calls, 0u) << "the other window was not told";
        }
        EXPECT_EQ(NameOf(typed), "Dupontel");
        EXPECT_TRUE(own->HasModifications());
        EXPECT_EQ(NameOf(shown), before) << "the other window shows what is not stored";
        EXPECT_FALSE(other->HasModifications());
        EXPECT_EQ(listed(), before);

        // Nothing there is its own: the value it shows given back (an entry leaving its
        // focus), its save and its giving up leave the edits alone.
        AcceptEverything();
        shown.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
        EXPECT_FALSE(other->HasModifications());
        EXPECT_TRUE(other->Save(false, false));
        EXPECT_FALSE(other->SaveWroteRows());
        other->DiscardChanges();
        EXPECT_EQ(StoredName(patient), before);
        EXPECT_EQ(NameOf(typed), "Dupontel");
        EXPECT_TRUE(own->HasModifications());
        EXPECT_EQ(NameOf(shown), before);

        const std::string stored = end.end(*own, *other);
        EXPECT_EQ(StoredName(patient), stored);
        EXPECT_EQ(NameOf(typed), stored);
        EXPECT_EQ(NameOf(shown), stored);
        EXPECT_EQ(listed(), stored);
        EXPECT_FALSE(own->HasModifications());
        EXPECT_FALSE(other->HasModifications());

        typed.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
        typed.SetPhoneticTextEntries(MyString("%s", city.c_str()), kSub, Index(0));
        EXPECT_TRUE(own->Save(false, false));
        EXPECT_EQ(StoredName(patient), before);
    }
}

// Mended: a periodic flush that failed gave the changes back pending but left every other
// window and list on the record showing what was typed, as if stored. The windows typed in
// keep what was typed, every other window and list reads what is stored (a flush failing
// again, or a search's flush, changes nothing of that), until the record is written: by a
// typing window's save or by a later periodic flush, both of which store the edits whole.
TEST_F(PartialSave, AfterAFailedFlushOnlyTheWindowsTypedInShowWhatWasTyped)
{
    const DbId patient = records.patient;
    const std::string before = StoredName(patient);
    const auto storedCity = [&] { return StoredCity(patient); };
    const std::string city = storedCity();
    const auto listed = [&] { return ListedName(kPatient, patient); };
    const auto flushFails = &PartialSave::FlushFails;
    using Handler = ConfigurableWindowDataHandler;
    using Access = ConfigurableWindowDataAccess;
    struct Typing {
        const char* name;
        // Types the refused name (and maybe a city) on the record from one or both windows.
        std::function<void(Handler& first, Access& firstShown, Access& secondShown)> type;
        bool firstTyped, secondTyped;
        // The city stored once the edits are.
        std::string city;
    };
    const std::vector<Typing> typings{
        {"the first window", [](Handler&, Access& first, Access&) {
             first.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
             first.SetPhoneticTextEntries(MyString("Lyon"), kSub, Index(0));
         },
         true, false, "Lyon"},
        {"both windows", [](Handler&, Access& first, Access& second) {
             first.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
             second.SetPhoneticTextEntries(MyString("Lyon"), kSub, Index(0));
         },
         true, true, "Lyon"},
        // The first window's own edit was saved before: none of what is pending is its own.
        {"the second window after the first saved", [](Handler& handler, Access& first, Access& second) {
             first.SetPhoneticTextEntries(MyString("Lyon"), kSub, Index(0));
             EXPECT_TRUE(handler.Save(false, false));
             second.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
         },
         false, true, "Lyon"},
    };
    struct End {
        const char* name;
        // Writes the record, the cause of the failure gone.
        std::function<void(Handler& typedIn)> end;
    };
    const std::vector<End> ends{
        {"the typing window's save", [](Handler& typedIn) { EXPECT_TRUE(typedIn.Save(false, false)); }},
        {"a later periodic flush", [&](Handler&) { EXPECT_FALSE(flushFails(true)); }},
    };
    for (const Typing& typing : typings) {
        for (const End& end : ends) {
            SCOPED_TRACE(std::string(typing.name) + " typed, ended by " + end.name);
            auto first = Open(records.consultation);
            RecordingWindow secondWindow;
            auto second = std::make_unique<Handler>(kConsultation, records.consultation, false, Links(), &secondWindow,
                                                    added.Make(), suppressed.Make(), Defaults());
            Access& firstShown = first->GetDataAccessor(kToPatient, kPatient);
            Access& secondShown = second->GetDataAccessor(kToPatient, kPatient);
            typing.type(*first, firstShown, secondShown);
            EXPECT_EQ(listed(), "Dupontel") << "typed values are shown live before the flush";
            RefuseWritingName("Dupontel");
            const auto keptApart = [&](const char* when) {
                SCOPED_TRACE(when);
                EXPECT_EQ(StoredName(patient), before);
                EXPECT_EQ(NameOf(firstShown), typing.firstTyped ? "Dupontel" : before);
                EXPECT_EQ(NameOf(secondShown), typing.secondTyped ? "Dupontel" : before);
                EXPECT_EQ(first->HasModifications(), typing.firstTyped);
                EXPECT_EQ(second->HasModifications(), typing.secondTyped);
                EXPECT_EQ(listed(), before) << "the lists show what is not stored";
            };
            {
                RowHeard firstTold(firstShown, kSub), secondTold(secondShown, kSub);
                EXPECT_TRUE(flushFails(true));
                // The window that shows what is stored was notified to show it again.
                if (typing.firstTyped != typing.secondTyped) {
                    EXPECT_GT((typing.firstTyped ? secondTold : firstTold).calls, 0u) << "the other window was not told";
                }
            }
            keptApart("after the failed flush");
            EXPECT_TRUE(flushFails(true));
            keptApart("after a second failed flush");

            AcceptEverything();
            // A search's flush, which the user did not ask to store the edits, leaves them.
            EXPECT_FALSE(flushFails(false));
            keptApart("after a search's flush");
            end.end(typing.firstTyped ? *first : *second);
            EXPECT_EQ(StoredName(patient), "Dupontel");
            EXPECT_EQ(storedCity(), typing.city) << "the edits were not written whole";
            EXPECT_EQ(NameOf(firstShown), "Dupontel");
            EXPECT_EQ(NameOf(secondShown), "Dupontel");
            EXPECT_EQ(listed(), "Dupontel");
            EXPECT_FALSE(first->HasModifications());
            EXPECT_FALSE(second->HasModifications());

            firstShown.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
            firstShown.SetPhoneticTextEntries(MyString("%s", city.c_str()), kSub, Index(0));
            EXPECT_TRUE(first->Save(false, false));
            EXPECT_EQ(StoredName(patient), before);
            EXPECT_EQ(storedCity(), city);
        }
    }
}

// Mended: a cancel forgot a new record's changes before it wrote the stored records' live
// edits; when that write failed and the user chose to stay (Non), then took back the edit
// that failed, the window had no change left: its next save wrote nothing of the new record
// and its close asked nothing. It stays pending whole, and the next save stores every value
// typed.
TEST_F(PartialSave, ACancelWhoseWriteFailsLeavesANewRecordPendingForTheNextSave)
{
    const std::string patientName = StoredName(records.patient);
    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
    auto handler = Open(DbId(DbId::NEW_ID), known);
    ConfigurableWindowDataAccess& made = handler->GetDataAccessor(kRoot, kConsultation);
    made.SetTextEntries(MyString("Visite annulee"), kSub, Index(0));
    made.SetTextEntries(MyString("2024-05-06"), kSub, Index(2));
    made.SetPhoneticTextEntries(MyString("Lyon"), kSub, Index(0));
    handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Refusee"), kSub, Index(0));
    RefuseWritingName("Refusee");
    EXPECT_TRUE(Raises([&] { handler->ResetModificationFlagsOfNewEntriesOnly(); }));
    EXPECT_EQ(StoredName(records.patient), patientName);

    handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("%s", patientName.c_str()), kSub, Index(0));
    EXPECT_TRUE(handler->HasModifications());
    EXPECT_TRUE(handler->Save(false, false));
    const DbId id = made.GetConfigurableWindowData();
    ASSERT_GE(id.GetId(), 0) << "the new record was not written";
    const std::string where = " WHERE TableDataID_CEID = " + std::to_string(id.GetId());
    EXPECT_EQ(One("SELECT TextEntries_0 || '|' || TextEntries_2 FROM ConfigurableWindowTableDataText" + where),
              "Visite annulee|2024-05-06");
    EXPECT_EQ(One("SELECT PhoneticTextEntries_0 FROM ConfigurableWindowTableDataPhoneticText" + where), "Lyon");
    EXPECT_EQ(StoredName(records.patient), patientName);
    handler->Remove();
    added.ids.clear();
}

// A record another program removed meanwhile: the save says so, makes no row again and
// stores nothing of the window's other records, whose edits stay pending. Mended: the
// record's own typed values were lost as the rollback read its rows again; it keeps them, a
// new record the next save makes (or a cancel gives up).
TEST_F(PartialSave, ASaveOfARecordRemovedElsewhereSaysSoAndKeepsTheEdits)
{
    const std::string consultation = StoredName(records.consultation);
    auto handler = Open(records.consultation);
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Visite revue"), kSub, Index(0));
    handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Dupont revu"), kSub, Index(0));
    std::unique_ptr<SQLiteDataBase> other(Db().GetNewConnection());
    const std::string patient = std::to_string(records.patient.GetId());
    other->Execute(MyString("DELETE FROM ConfigurableWindowTableDataText WHERE TableDataID_CEID = %s", patient.c_str()));
    std::string text;
    EXPECT_TRUE(SaysItFailed(window, [&] { return handler->Save(false, false); }, &text));
    EXPECT_NE(text.find("supprimee par un autre programme"), std::string::npos) << text;
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TableDataID_CEID = " + patient), "0");
    EXPECT_EQ(StoredName(records.consultation), consultation);
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kRoot, kConsultation)), "Visite revue");
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
    ConfigurableWindowDataAccess& removed = handler->GetDataAccessor(kToPatient, kPatient);
    EXPECT_EQ(NameOf(removed), "Dupont revu") << "the removed record's typed values were lost";
    EXPECT_EQ(removed.GetConfigurableWindowData(), DbId(DbId::NEW_ID));

    EXPECT_TRUE(handler->Save(false, false));
    const DbId made = removed.GetConfigurableWindowData();
    ASSERT_GE(made.GetId(), 0);
    EXPECT_NE(made.GetId(), records.patient.GetId());
    EXPECT_EQ(StoredName(made), "Dupont revu");
    EXPECT_EQ(StoredName(records.consultation), "Visite revue");
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("%s", consultation.c_str()), kSub, Index(0));
    EXPECT_TRUE(handler->Save(false, false));
}

// Mended: a record removed elsewhere (its rows and links gone) was made again by the next save
// with what was typed, but linked to nothing: the consultation lost its patient. It is linked
// again to the window's records next to it, as the window showed them: the patient to its
// consultation and its practice, the consultation (the main record) to its patient and doctor.
TEST_F(PartialSave, ARecordRemovedElsewhereIsLinkedAgainAsTheWindowShowedIt)
{
    std::unique_ptr<SQLiteDataBase> other(Db().GetNewConnection());
    for (const RemovedAndLinkedAgain& c : RemovedRecordsLinkedAgain()) {
        SCOPED_TRACE(c.removed);
        records = StoreLinkedConsultation();
        auto handler = Open(records.consultation);
        ConfigurableWindowDataAccess& removed = handler->GetDataAccessor(c.record.path, c.record.table);
        const std::string id = std::to_string(removed.GetConfigurableWindowData().GetId());
        removed.SetTextEntries(MyString("Retapee"), kSub, Index(0));
        for (const char* bank : {"ConfigurableWindowTableDataText", "ConfigurableWindowTableDataPhoneticText",
                                 "ConfigurableWindowTableDataTable", "ConfigurableWindowTableDataBuffer"})
            other->Execute(MyString("DELETE FROM %s WHERE TableDataID_CEID = %s", bank, id.c_str()));
        other->Execute(MyString("DELETE FROM ConfigurableWindowRelationData WHERE Table1_CEID = %s OR Table2_CEID = %s",
                                id.c_str(), id.c_str()));
        other->Execute(MyString("DELETE FROM ConfigurableWindowTableData WHERE entry_id = %s", id.c_str()));
        EXPECT_TRUE(SaysItFailed(window, [&] { return handler->Save(false, false); }));
        ASSERT_EQ(removed.GetConfigurableWindowData(), DbId(DbId::NEW_ID));

        EXPECT_TRUE(handler->Save(false, false));
        const DbId made = removed.GetConfigurableWindowData();
        ASSERT_GE(made.GetId(), 0);
        EXPECT_EQ(StoredName(made), "Retapee");
        const auto idOf = [&](const ShownRecord& r) {
            return handler->GetDataAccessor(r.path, r.table).GetConfigurableWindowData();
        };
        for (const ShownLink& link : c.links) {
            const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(link.relation, idOf(link.child));
            ASSERT_EQ(rows.GetSize(), 1u) << link.relation.Val();
            EXPECT_TRUE(rows.GetElement(0).Table1 == idOf(link.parent)) << link.relation.Val();
        }
        // Saved again, nothing is linked twice.
        const std::string links = Count("ConfigurableWindowRelationData", "1");
        removed.SetTextEntries(MyString("Retapee encore"), kSub, Index(0));
        EXPECT_TRUE(handler->Save(false, false));
        EXPECT_EQ(Count("ConfigurableWindowRelationData", "1"), links);
    }
}

// Another program removed the record whole (its head and both banks) while two windows show
// it: the consultation's, which edits it, and the patient's own. Mended: the patient's window
// stood on the deleted rows, notified by nobody, and raised on its next look at its edits (a new
// record asked for there ended in the program's fault box). It hears of the removal when the
// save finds the record gone and leaves it; the consultation's window keeps what was typed.
TEST_F(PartialSave, AnotherWindowOnARecordRemovedElsewhereLeavesItWhenTheSaveFindsItGone)
{
    auto handler = Open(records.consultation);
    RecordingWindow cardWindow;
    CallbackCalls cardAdded, cardSuppressed;
    auto card = std::make_unique<ConfigurableWindowDataHandler>(kPatient, records.patient, false, Links(), &cardWindow,
                                                                cardAdded.Make(), cardSuppressed.Make(), Defaults());
    ASSERT_EQ(card->GetDataAccessor(kRoot, kPatient).GetConfigurableWindowData(), records.patient);
    handler->GetDataAccessor(kToPatient, kPatient).SetTextEntries(MyString("Dupont revu"), kSub, Index(0));
    std::unique_ptr<SQLiteDataBase> other(Db().GetNewConnection());
    const std::string patient = std::to_string(records.patient.GetId());
    other->Execute(MyString("BEGIN; DELETE FROM ConfigurableWindowTableDataText WHERE TableDataID_CEID = %s; "
                            "DELETE FROM ConfigurableWindowTableDataPhoneticText WHERE TableDataID_CEID = %s; "
                            "DELETE FROM ConfigurableWindowTableData WHERE entry_id = %s; COMMIT",
                            patient.c_str(), patient.c_str(), patient.c_str()));
    std::string text;
    EXPECT_TRUE(SaysItFailed(window, [&] { return handler->Save(false, false); }, &text));
    EXPECT_NE(text.find("supprimee par un autre programme"), std::string::npos) << text;
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPatient, kPatient)), "Dupont revu");

    bool modified = true;
    EXPECT_FALSE(Raises([&] { modified = card->HasModifications(); }));
    EXPECT_FALSE(modified);
    EXPECT_EQ(card->GetDataAccessor(kRoot, kPatient).GetConfigurableWindowData(), DbId(DbId::NEW_ID))
        << "the patient's window still shows the removed record";
    // A flush (periodic, before a search) walks every live record: none raises.
    EXPECT_FALSE(Raises([] {
        ConfigurableWindowDataAccess::WriteInOneTransaction([] { ConfigurableWindowTableDataTextAccess::FlushAll(); });
    }));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE entry_id = " + patient), "0");
}

// Mended: the edits given up stayed on every other window and list showing the record
// ("Accueil" kept the name given up) as nothing notified them; and a save that sent nothing was
// taken for one that stored the record.
TEST_F(PartialSave, GivenUpEditsAreReportedBackToTheStoredValuesAndOnlyWrittenRowsCountAsSaved)
{
    const std::string before = StoredName(records.patient);
    ConfigurableWindowDataAccess other(kPatient, records.patient, false);
    auto handler = Open(records.consultation);
    EXPECT_TRUE(handler->Save(true, false));
    EXPECT_FALSE(handler->SaveWroteRows()) << "a save without changes sent nothing";

    ConfigurableWindowDataAccess& shown = handler->GetDataAccessor(kToPatient, kPatient);
    shown.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    EXPECT_EQ(NameOf(other), "Dupontel");
    std::vector<uint32_t> heard;
    struct Listener {
        static void Heard(void* data, void* self)
        {
            static_cast<std::vector<uint32_t>*>(self)->push_back(
                static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data)->kind);
        }
    };
    const uint32_t number = ConfigurableWindowDataAccess::RegisterClassCallback(kPatient, &Listener::Heard, &heard);
    handler->DiscardChanges();
    ConfigurableWindowDataAccess::UnregisterClassCallback(kPatient, number);
    EXPECT_NE(std::find(heard.begin(), heard.end(), 1u), heard.end()) << "the lists of the record were not told";
    EXPECT_EQ(NameOf(other), before);
    EXPECT_EQ(NameOf(shown), before);
    EXPECT_FALSE(handler->HasModifications());
    EXPECT_FALSE(other.IsModified());
    EXPECT_EQ(StoredName(records.patient), before);

    shown.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    EXPECT_TRUE(handler->Save(false, false));
    EXPECT_TRUE(handler->SaveWroteRows());
    shown.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
    EXPECT_TRUE(handler->Save(false, false));
}

// The record's state (ConfigurableWindowDataAccess::RecordState) walked along the transitions
// its table draws, as every access on the record reads it, with what the other window and
// the lists read in each.
TEST_F(PartialSave, TheRecordsStateMovesAsItsTableDraws)
{
    using State = ConfigurableWindowDataAccess::RecordState;
    const DbId patient = records.patient;
    const std::string before = StoredName(patient);
    const auto listed = [&] { return ListedName(kPatient, patient); };
    std::vector<State> seenInWrite;
    ConfigurableWindowDataAccess* watched = nullptr;
    const auto periodicWriteFails = [&] {
        seenInWrite.clear();
        return Raises([&] {
            ConfigurableWindowDataAccess::WriteInOneTransaction(
                [&] {
                    seenInWrite.push_back(watched->GetRecordState());
                    ConfigurableWindowTableDataTextAccess::FlushAll();
                    ConfigurableWindowTableDataPhoneticTextAccess::FlushAll();
                },
                true);
        });
    };
    auto first = Open(records.consultation);
    RecordingWindow secondWindow;
    auto second = std::make_unique<ConfigurableWindowDataHandler>(kConsultation, records.consultation, false, Links(),
                                                                  &secondWindow, added.Make(), suppressed.Make(),
                                                                  Defaults());
    ConfigurableWindowDataAccess& typedIn = first->GetDataAccessor(kToPatient, kPatient);
    ConfigurableWindowDataAccess& other = second->GetDataAccessor(kToPatient, kPatient);
    watched = &other;
    // Both accesses read one state, and the other window and the lists what it gives them.
    const auto is = [&](State state, const std::string& otherReads, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(typedIn.GetRecordState(), state);
        EXPECT_EQ(other.GetRecordState(), state);
        EXPECT_EQ(NameOf(other), otherReads);
        EXPECT_EQ(listed(), otherReads);
    };
    is(State::Clean, before, "opened");
    typedIn.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    is(State::Edited, "Dupontel", "a setter");

    RefuseWritingName("Dupontel");
    EXPECT_TRUE(SaysItFailed(window, [&] { return first->Save(false, false); }));
    is(State::KeptApartAfterSave, before, "a failed window save");
    EXPECT_EQ(NameOf(typedIn), "Dupontel");
    AcceptEverything();
    EXPECT_FALSE(periodicWriteFails());
    is(State::KeptApartAfterSave, before, "a periodic write holds it");
    EXPECT_EQ(StoredName(patient), before);
    EXPECT_TRUE(first->Save(false, false));
    is(State::Clean, "Dupontel", "its window's save");

    typedIn.SetTextEntries(MyString("Dupontelle"), kSub, Index(0));
    RefuseWritingName("Dupontelle");
    EXPECT_TRUE(periodicWriteFails());
    EXPECT_EQ(seenInWrite.back(), State::HeldAfterRefusal) << "the rest of the write holds the refused record";
    is(State::KeptApartAfterFlush, "Dupontel", "a periodic write's refusal");
    EXPECT_TRUE(periodicWriteFails());
    EXPECT_EQ(seenInWrite.front(), State::KeptApartAfterFlush);
    EXPECT_EQ(seenInWrite.back(), State::HeldAfterRefusal);
    is(State::KeptApartAfterFlush, "Dupontel", "a second refusal");
    EXPECT_TRUE(SaysItFailed(window, [&] { return first->Save(false, false); }));
    is(State::KeptApartAfterSave, "Dupontel", "a failed window save after a failed flush");
    AcceptEverything();
    EXPECT_TRUE(first->Save(false, false));
    is(State::Clean, "Dupontelle", "its window's save");

    RefuseWritingName("Dupont");
    typedIn.SetTextEntries(MyString("Dupont"), kSub, Index(0));
    EXPECT_TRUE(periodicWriteFails());
    is(State::KeptApartAfterFlush, "Dupontelle", "a periodic write's refusal");
    AcceptEverything();
    EXPECT_FALSE(periodicWriteFails());
    is(State::Clean, "Dupont", "the next periodic write");

    typedIn.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    RefuseWritingName("Dupontel");
    EXPECT_TRUE(SaysItFailed(window, [&] { return first->Save(false, false); }));
    is(State::KeptApartAfterSave, "Dupont", "a failed window save");
    first->DiscardChanges();
    is(State::Clean, "Dupont", "a discard");
    EXPECT_EQ(NameOf(typedIn), "Dupont");

    typedIn.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    EXPECT_TRUE(SaysItFailed(window, [&] { return first->Save(false, false); }));
    is(State::KeptApartAfterSave, "Dupont", "a failed window save");
    first.reset();
    EXPECT_EQ(other.GetRecordState(), State::Edited) << "the last window typed in it closed";
    EXPECT_EQ(NameOf(other), "Dupontel");
    AcceptEverything();
    other.DiscardChanges();
    EXPECT_EQ(other.GetRecordState(), State::Clean);
    EXPECT_EQ(StoredName(patient), "Dupont");
    other.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
    EXPECT_TRUE(second->Save(false, false));
    EXPECT_EQ(StoredName(patient), before);
}

// A search's flush writes the pending rows of every live record in one transaction, which it
// opens only when it finds a live record with pending rows: it finds them among thousands of
// open records through the rows the tables list as pending. Each case leaves the patient's
// name and city pending by another path, with several clean records open around it; the
// database then refuses the city. A record the flush missed would be written without a
// transaction, its name stored without its city.
TEST_F(PartialSave, ASearchsFlushFindsEveryRecordWithPendingRowsWhateverMadeThemPending)
{
    using Access = ConfigurableWindowDataAccess;
    const DbId patient = records.patient;
    const std::string name = StoredName(patient);
    const std::string city = StoredCity(patient);
    const auto flush = &PartialSave::FlushFails;
    const auto type = [](Access& access, const char* text, const char* town) {
        access.SetTextEntries(MyString("%s", text), kSub, Index(0));
        access.SetPhoneticTextEntries(MyString("%s", town), kSub, Index(0));
    };
    const auto refuseCity = [&] {
        Run("CREATE TEMP TRIGGER RefuseCity BEFORE UPDATE ON ConfigurableWindowTableDataPhoneticText WHEN "
            "NEW.PhoneticTextEntries_0 = 'Lyon' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    };
    const auto acceptCity = [&] { Run("DROP TRIGGER IF EXISTS RefuseCity"); };
    const DbId other = StoredRecord(kPatient, "Autre");
    struct Case {
        const char* name;
        // Leaves "Dupontel" and "Lyon" pending on the patient, which `shown` (made first, on the
        // patient) stands on at the end.
        std::function<void(std::unique_ptr<Access>& shown)> pend;
    };
    const std::vector<Case> cases{
        {"setters", [&](std::unique_ptr<Access>& shown) { type(*shown, "Dupontel", "Lyon"); }},
        {"setters after a save", [&](std::unique_ptr<Access>& shown) {
             type(*shown, "Dupontin", "Nice");
             shown->Save(false, false);
             type(*shown, "Dupontel", "Lyon");
         }},
        {"setters after a discard", [&](std::unique_ptr<Access>& shown) {
             type(*shown, "Dupontin", "Nice");
             shown->DiscardChanges();
             type(*shown, "Dupontel", "Lyon");
         }},
        {"setters after a failed save and the save that ended it", [&](std::unique_ptr<Access>& shown) {
             type(*shown, "Dupontin", "Nice");
             RefuseWritingName("Dupontin");
             EXPECT_TRUE(Raises([&] { shown->Save(false, false); }));
             shown->ShowStoredApart();
             AcceptEverything();
             shown->Save(false, false);
             type(*shown, "Dupontel", "Lyon");
         }},
        {"setters after a failed flush and the periodic write that ended it", [&](std::unique_ptr<Access>& shown) {
             type(*shown, "Dupontin", "Nice");
             RefuseWritingName("Dupontin");
             EXPECT_TRUE(flush(false));
             EXPECT_EQ(shown->GetRecordState(), Access::RecordState::KeptApartAfterFlush);
             AcceptEverything();
             EXPECT_FALSE(flush(true));
             type(*shown, "Dupontel", "Lyon");
         }},
        {"setters after a periodic write's refusal and the write that ended it", [&](std::unique_ptr<Access>& shown) {
             type(*shown, "Dupontin", "Nice");
             RefuseWritingName("Dupontin");
             EXPECT_TRUE(flush(true));
             AcceptEverything();
             EXPECT_FALSE(flush(true));
             type(*shown, "Dupontel", "Lyon");
         }},
        {"a refused removal of another record giving the changes back", [&](std::unique_ptr<Access>& shown) {
             type(*shown, "Dupontel", "Lyon");
             EXPECT_TRUE(Raises([&] {
                 Access::RemoveGivingUpLiveChanges(other, [] { throw MyException("test", "removal", "refused"); });
             }));
         }},
        {"the setters of another access on the record, closed since", [&](std::unique_ptr<Access>& shown) {
             auto typing = std::make_unique<Access>(kPatient, patient, false);
             type(*typing, "Dupontel", "Lyon");
             typing.reset();
         }},
        {"a change of record onto it and setters", [&](std::unique_ptr<Access>& shown) {
             shown = std::make_unique<Access>(kPatient, other, false);
             shown->ChangeConfigurableWindowData(patient);
             type(*shown, "Dupontel", "Lyon");
         }},
        {"a save in the caller's transaction, rolled back, by another access closed since",
         [&](std::unique_ptr<Access>& shown) {
             auto typing = std::make_unique<Access>(kPatient, patient, false);
             type(*typing, "Dupontel", "Lyon");
             const Access::Unsaved kept = typing->KeepUnsaved();
             ConfigurableWindowTableDataAccess::BeginTransaction();
             typing->Save(false, true);
             ConfigurableWindowTableDataAccess::RollbackTransaction();
             // The rollback gave the changes back, kept apart for the access that typed them:
             // the caller's own restore changes nothing, and the other access reads what is
             // stored until the typing one goes.
             typing->RestoreUnsaved(kept);
             EXPECT_TRUE(typing->IsModified());
             EXPECT_EQ(shown->GetRecordState(), Access::RecordState::KeptApartAfterSave);
             EXPECT_FALSE(shown->IsModified());
             typing.reset();
         }},
        {"row objects of no record", [&](std::unique_ptr<Access>& shown) {
             ConfigurableWindowTableDataTextAccess text(shown->GetTextAccess(kSub)->GetConfigurableWindowTableDataTextID(),
                                                        false);
             text.SetTextEntries(MyString("Dupontel"), Index(0));
             ConfigurableWindowTableDataPhoneticTextAccess phonetic(
                 shown->GetPhoneticTextAccess(kSub)->GetConfigurableWindowTableDataPhoneticTextID(), false);
             phonetic.SetPhoneticTextEntries(MyString("Lyon"), Index(0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Access>> around;
        for (int i = 0; i < 3; ++i)
            around.push_back(std::make_unique<Access>(kPatient, other, false));
        auto shown = std::make_unique<Access>(kPatient, patient, false);
        for (int i = 0; i < 3; ++i)
            around.push_back(std::make_unique<Access>(kPatient, other, false));
        c.pend(shown);
        ASSERT_TRUE(shown->IsModified());
        const std::string nameBefore = StoredName(patient), cityBefore = StoredCity(patient);
        refuseCity();
        EXPECT_TRUE(flush(false));
        EXPECT_EQ(StoredName(patient), nameBefore) << "the name was written without the city";
        EXPECT_EQ(StoredCity(patient), cityBefore);
        EXPECT_TRUE(shown->IsModified()) << "the refused write lost the changes";
        acceptCity();
        EXPECT_FALSE(flush(true));
        EXPECT_EQ(StoredName(patient), "Dupontel");
        EXPECT_EQ(StoredCity(patient), "Lyon");
        EXPECT_FALSE(shown->IsModified());
        type(*shown, name.c_str(), city.c_str());
        shown->Save(false, false);
    }
}

// The first edit of a record since its rows were last all written makes the pending changes
// the editing access's own, and no longer those of the others on that record, whichever way
// they came to it; accesses on other records and on other tables keep theirs. A refused
// flush then shows what was typed only in the accesses that own the changes.
TEST_F(PartialSave, TheFirstEditAfterAWriteTakesTheChangesFromTheOtherAccessesOnTheRecordAlone)
{
    using Access = ConfigurableWindowDataAccess;
    const DbId patient = records.patient;
    const DbId other = StoredRecord(kPatient, "Autre");
    std::map<std::string, std::unique_ptr<Access>> open;
    for (const char* label : {"p1", "p2", "p3", "moved off"})
        open[label] = std::make_unique<Access>(kPatient, patient, false);
    for (const char* label : {"o1", "o2", "moved on"})
        open[label] = std::make_unique<Access>(kPatient, other, false);
    open["c1"] = std::make_unique<Access>(kConsultation, records.consultation, false);
    open["moved off"]->ChangeConfigurableWindowData(other);
    open["moved on"]->ChangeConfigurableWindowData(patient);
    const auto typeName = [&](const char* label, const char* text = "Dupontel") {
        open[label]->SetTextEntries(MyString("%s", text), kSub, Index(0));
    };

    // Written: p1's and "moved on"'s changes, the first of them p1's.
    typeName("p1", "Dupontin");
    open["moved on"]->SetPhoneticTextEntries(MyString("Nice"), kSub, Index(0));
    EXPECT_FALSE(FlushFails(true));
    // Pending: the other record's and the consultation's, owned by those who typed them.
    typeName("moved off");
    open["o1"]->SetPhoneticTextEntries(MyString("Paris"), kSub, Index(0));
    typeName("c1");
    // The patient's first edit since the write: p2's; p3's comes after it.
    typeName("p2");
    open["p3"]->SetPhoneticTextEntries(MyString("Lyon"), kSub, Index(0));

    RefuseWritingName("Dupontel");
    EXPECT_TRUE(FlushFails(false));
    const std::map<std::string, std::string> shown{
        {"p1", "Dupontin"},        {"moved on", "Dupontin"}, {"p2", "Dupontel"}, {"p3", "Dupontel"},
        {"moved off", "Dupontel"}, {"o1", "Dupontel"},       {"o2", "Autre"},    {"c1", "Dupontel"},
    };
    for (const auto& [label, expected] : shown) {
        SCOPED_TRACE(label);
        EXPECT_EQ(NameOf(*open[label]), expected);
    }
    AcceptEverything();
    EXPECT_FALSE(FlushFails(true));
    EXPECT_EQ(StoredName(patient), "Dupontel");
    EXPECT_EQ(StoredCity(patient), "Lyon");
    EXPECT_EQ(StoredName(other), "Dupontel");
    EXPECT_EQ(StoredName(records.consultation), "Dupontel");
}

// A periodic write's refusal is reported once until the record is written or given up; a
// later refusal of the record is reported again, however many records are open.
TEST_F(PartialSave, ARefusalIsReportedAgainOnceTheRecordWasWrittenOrGivenUp)
{
    using Access = ConfigurableWindowDataAccess;
    const DbId patient = records.patient;
    const std::string name = StoredName(patient);
    const auto periodicWriteFails = [] {
        return Raises([] {
            ConfigurableWindowDataAccess::WriteInOneTransaction([] { ConfigurableWindowTableDataTextAccess::FlushAll(); },
                                                                true);
        });
    };
    const auto search = [] {
        ConfigurableWindowDataAccess::WriteInOneTransaction([] { ConfigurableWindowTableDataTextAccess::FlushAll(); });
    };
    const DbId other = StoredRecord(kPatient, "Autre");
    struct Case {
        const char* name;
        std::function<void(Access& shown)> giveUp;
    };
    const std::vector<Case> cases{
        {"a discard", [](Access& shown) { shown.DiscardChanges(); }},
        {"a save", [&](Access& shown) {
             AcceptEverything();
             shown.Save(false, false);
             shown.SetTextEntries(MyString("%s", name.c_str()), kSub, Index(0));
             shown.Save(false, false);
             RefuseWritingName("Dupontel");
         }},
        {"setters back to the stored values", [&](Access& shown) {
             shown.SetTextEntries(MyString("%s", name.c_str()), kSub, Index(0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Access>> around;
        for (int i = 0; i < 3; ++i)
            around.push_back(std::make_unique<Access>(kPatient, other, false));
        Access shown(kPatient, patient, false);
        int reports = 0;
        shown.SetWriteRefusalReport([&](const MyException&) { ++reports; });
        RefuseWritingName("Dupontel");
        shown.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
        EXPECT_TRUE(periodicWriteFails());
        EXPECT_TRUE(periodicWriteFails());
        EXPECT_EQ(reports, 1);
        c.giveUp(shown);
        search();
        shown.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
        EXPECT_TRUE(periodicWriteFails());
        EXPECT_EQ(reports, 2) << "the second refusal was not reported";
        AcceptEverything();
        shown.SetTextEntries(MyString("%s", name.c_str()), kSub, Index(0));
        shown.Save(false, false);
    }
}

}  // namespace
