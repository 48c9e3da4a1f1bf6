// A window's save in remote mode on the PostgreSQL test cluster, the statements' confirmation
// on, where the user answers No to one statement after others of the same save were sent:
// nothing of the window is stored, the program's own rollback is not asked, and every change
// stays pending for the next save.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Database/PostgresqlTestSupport.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

namespace {

// Removes the record `id` on the server as another program would: its head and its rows in
// every bank, with its links where `links`.
void RemoveOnTheServer(AdminConnection& admin, const std::string& id, bool links)
{
    for (const char* bank : {"ConfigurableWindowTableDataText", "ConfigurableWindowTableDataPhoneticText",
                             "ConfigurableWindowTableDataTable", "ConfigurableWindowTableDataBuffer"})
        admin.Run(std::string("DELETE FROM \"") + bank + "\" WHERE \"TableDataID_CEID\" = " + id);
    if (links)
        admin.Run("DELETE FROM \"ConfigurableWindowRelationData\" WHERE \"Table1_CEID\" = " + id +
                  " OR \"Table2_CEID\" = " + id);
    admin.Run("DELETE FROM \"ConfigurableWindowTableData\" WHERE \"entry_id\" = " + id);
}

using namespace handler_test;

// The user: No to the statement holding `refused`, Yes to every other, never "Disable
// further warnings".
struct Person {
    static inline std::string refused;
    // How many statements holding `refused` are accepted before the No.
    static inline int acceptedFirst = 0;
    static inline std::vector<std::string> asked;
    static bool Answer(const MyString&, const MyString& text)
    {
        const std::string question = S(text);
        asked.push_back(question);
        if (question.rfind("Will execute query : ", 0) != 0)
            return false;
        if (refused.empty() || question.find(refused) == std::string::npos)
            return true;
        return acceptedFirst-- > 0;
    }
};

class RemotePartialSave : public RemoteModeToolkitTest {
protected:
    void SetUp() override
    {
        RemoteModeToolkitTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        StoreSchema();
        records = StoreLinkedConsultation();
        // Turns the confirmation on, then answers as the user above.
        RefuseStatementsStartingWith("no statement starts so");
        PostgresqlDataBase::SetConfirmationHook(&Person::Answer);
        Person::asked.clear();
        Person::acceptedFirst = 0;
    }
    std::string StoredName(const DbId& record)
    {
        return One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                   std::to_string(record.GetLocalId()));
    }
    std::string Count(const std::string& table, const std::string& where)
    {
        return One("SELECT COUNT(*) FROM \"" + table + "\" WHERE " + where);
    }
    bool RollbackAsked() const
    {
        for (const std::string& question : Person::asked)
            if (question.find("ROLLBACK") != std::string::npos)
                return true;
        return false;
    }
    // Save as the closing paths do (quiet: the refusal raised, not shown).
    bool Refused(ConfigurableWindowDataHandler& handler)
    {
        try {
            handler.Save(false, true);
        } catch (const PostgresqlDataBase::Refused&) {
            return true;
        }
        return false;
    }

    RecordingWindow window;
    LinkedConsultation records;
    CallbackCalls added, suppressed;
};

// Mended: a No to one record's statement left the other record's new name stored, and the
// question after it warned that the changes were lost. Either record may be the one written second.
TEST_F(RemotePartialSave, ANoToOneRecordsStatementStoresNeitherAndKeepsBothPending)
{
    if (IsSkipped())
        return;
    ConfigurableWindowDataHandler handler(kConsultation, records.consultation, false, Links(), &window, added.Make(),
                                          suppressed.Make(), Defaults());
    const std::string consultationName = StoredName(records.consultation);
    const std::string patientName = StoredName(records.patient);
    bool refusedSecond = false;
    for (const char* refused : {"Visite refusee", "Dupont refuse"}) {
        SCOPED_TRACE(refused);
        ConfigurableWindowDataAccess& consultation = handler.GetDataAccessor(kRoot, kConsultation);
        ConfigurableWindowDataAccess& patient = handler.GetDataAccessor(kToPatient, kPatient);
        consultation.SetTextEntries(MyString("Visite refusee"), kSub, Index(0));
        patient.SetTextEntries(MyString("Dupont refuse"), kSub, Index(0));
        Person::refused = refused;
        Person::asked.clear();
        ASSERT_TRUE(Refused(handler));
        // The other record's statement was accepted before the No, in one of the two cases.
        if (Person::asked.size() > 1 && Person::asked.back().find(refused) != std::string::npos)
            refusedSecond = true;
        EXPECT_FALSE(RollbackAsked());
        EXPECT_EQ(StoredName(records.consultation), consultationName);
        EXPECT_EQ(StoredName(records.patient), patientName);
        EXPECT_EQ(NameOf(consultation), "Visite refusee");
        EXPECT_EQ(NameOf(patient), "Dupont refuse");
        EXPECT_TRUE(handler.HasModifications());

        Person::refused.clear();
        EXPECT_TRUE(handler.Save(false, true));
        EXPECT_FALSE(handler.HasModifications());
        EXPECT_EQ(StoredName(records.consultation), "Visite refusee");
        EXPECT_EQ(StoredName(records.patient), "Dupont refuse");
        consultation.SetTextEntries(MyString("%s", consultationName.c_str()), kSub, Index(0));
        patient.SetTextEntries(MyString("%s", patientName.c_str()), kSub, Index(0));
        EXPECT_TRUE(handler.Save(false, true));
    }
    EXPECT_TRUE(refusedSecond);
}

// The periodic write (the exit's, in remote mode) of two records, one of which a trigger on the
// server refuses: the other is stored, the refused one stays pending and its window says so once.
TEST_F(RemotePartialSave, APeriodicWriteStoresEveryRecordButTheRefusedOne)
{
    if (IsSkipped())
        return;
    Admin().Run("CREATE FUNCTION refuse_name() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF "
                "NEW.\"TextEntries_0\" = 'Dupont revu' THEN RAISE EXCEPTION 'refused by the test'; END IF; "
                "RETURN NEW; END$$");
    Admin().Run("CREATE TRIGGER refuse_name BEFORE UPDATE ON \"ConfigurableWindowTableDataText\" FOR EACH ROW "
                "EXECUTE FUNCTION refuse_name()");
    const auto periodicWriteFails = [] {
        try {
            ConfigurableWindowDataAccess::WriteInOneTransaction(
                [] { ConfigurableWindowTableDataTextAccess::FlushAll(); }, true);
        } catch (const MyException&) {
            return true;
        }
        return false;
    };
    const std::string patientBefore = StoredName(records.patient);
    ConfigurableWindowDataHandler consultation(kConsultation, records.consultation, false, Links(), &window,
                                               added.Make(), suppressed.Make(), Defaults());
    RecordingWindow cardWindow;
    ConfigurableWindowDataHandler card(kPatient, records.patient, false, Links(), &cardWindow, added.Make(),
                                       suppressed.Make(), Defaults());
    consultation.GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Visite revue"), kSub, Index(0));
    card.GetDataAccessor(kRoot, kPatient).SetTextEntries(MyString("Dupont revu"), kSub, Index(0));
    for (int period = 1; period <= 2; ++period) {
        SCOPED_TRACE(period);
        EXPECT_TRUE(periodicWriteFails());
        EXPECT_EQ(StoredName(records.consultation), "Visite revue");
        EXPECT_EQ(StoredName(records.patient), patientBefore);
        EXPECT_TRUE(card.HasModifications());
        EXPECT_FALSE(consultation.HasModifications());
        ASSERT_EQ(cardWindow.failuresSaid.size(), 1u);
        EXPECT_NE(cardWindow.failuresSaid.front().find("refused by the test"), std::string::npos)
            << cardWindow.failuresSaid.front();
        EXPECT_TRUE(window.failuresSaid.empty());
    }
    Admin().Run("DROP TRIGGER refuse_name ON \"ConfigurableWindowTableDataText\"");
    EXPECT_FALSE(periodicWriteFails());
    EXPECT_EQ(StoredName(records.patient), "Dupont revu");
    EXPECT_FALSE(card.HasModifications());
}

// Mended: a No to a new record's link left the record stored without it.
TEST_F(RemotePartialSave, ANoToANewRecordsLinkLeavesNoRowAndTheRecordNew)
{
    if (IsSkipped())
        return;
    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
    known.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, records.doctor});
    ConfigurableWindowDataHandler handler(kConsultation, DbId(DbId::NEW_ID), false, known, &window, added.Make(),
                                          suppressed.Make(), Defaults());
    ConfigurableWindowDataAccess& main = handler.GetDataAccessor(kRoot, kConsultation);
    main.SetTextEntries(MyString("Nouvelle visite"), kSub, Index(0));
    const std::string consultations = Count("ConfigurableWindowTableData", "\"TableId\" = 3");
    const std::string texts = Count("ConfigurableWindowTableDataText", "1 = 1");
    const std::string links = Count("ConfigurableWindowRelationData", "1 = 1");
    Person::refused = "INSERT INTO \"ConfigurableWindowRelationData\"";
    ASSERT_TRUE(Refused(handler));
    EXPECT_FALSE(RollbackAsked());
    EXPECT_EQ(Count("ConfigurableWindowTableData", "\"TableId\" = 3"), consultations);
    EXPECT_EQ(Count("ConfigurableWindowTableDataText", "1 = 1"), texts);
    EXPECT_EQ(Count("ConfigurableWindowRelationData", "1 = 1"), links);
    EXPECT_EQ(main.GetConfigurableWindowData(), DbId(DbId::NEW_ID));
    EXPECT_EQ(NameOf(main), "Nouvelle visite");
    EXPECT_EQ(handler.GetPendingAssociations().GetSize(), 2u);
    EXPECT_EQ(added.ids, std::vector<int32_t>{});

    Person::refused.clear();
    EXPECT_TRUE(handler.Save(false, true));
    const DbId created = main.GetConfigurableWindowData();
    ASSERT_GE(created.GetId(), 0);
    EXPECT_EQ(StoredName(created), "Nouvelle visite");
    EXPECT_EQ(Count("ConfigurableWindowRelationData", "1 = 1"), std::to_string(std::stoi(links) + 2));
    EXPECT_EQ(added.ids, std::vector<int32_t>{created.GetId()});
}

// Mended: the links written before the No were announced to the lists and never withdrawn,
// so a list showed links the database did not hold. A No to the second link (the first one
// announced), or to the first (nothing announced, nothing withdrawn).
TEST_F(RemotePartialSave, ANoAfterLinksWereAnnouncedWithdrawsThemAndTheNextSaveWritesThem)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* refused;
        int acceptedFirst;
        size_t announced;  // links announced added before the No
    };
    const std::vector<Case> cases{
        {"INSERT INTO \"ConfigurableWindowRelationData\"", 1, 1},
        {"INSERT INTO \"ConfigurableWindowRelationData\"", 0, 0},
    };
    struct Listener {
        static void Heard(void* data, void* self)
        {
            const auto& change = *static_cast<const ConfigurableWindowRelationDataAccess::CallbackData_t*>(data);
            static_cast<std::vector<std::pair<uint32_t, int32_t>>*>(self)->push_back({change.Kind, change.Id.GetLocalId()});
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceptedFirst);
        Links known;
        known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
        known.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, records.doctor});
        ConfigurableWindowDataHandler handler(kConsultation, DbId(DbId::NEW_ID), false, known, &window, added.Make(),
                                              suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& main = handler.GetDataAccessor(kRoot, kConsultation);
        main.SetTextEntries(MyString("Nouvelle visite"), kSub, Index(0));
        const std::string links = Count("ConfigurableWindowRelationData", "1 = 1");
        Person::refused = c.refused;
        Person::acceptedFirst = c.acceptedFirst;
        Person::asked.clear();
        std::vector<std::pair<uint32_t, int32_t>> heard;
        const uint32_t number = ConfigurableWindowRelationDataAccess::RegisterClassCallback(&Listener::Heard, &heard);
        const bool refused = Refused(handler);
        ConfigurableWindowRelationDataAccess::UnregisterClassCallback(number);
        ASSERT_TRUE(refused);
        EXPECT_FALSE(RollbackAsked());
        // Each link announced added, then withdrawn, newest first.
        ASSERT_EQ(heard.size(), 2 * c.announced);
        for (size_t i = 0; i < c.announced; ++i) {
            EXPECT_EQ(heard[i].first, 0u);
            EXPECT_EQ(heard[2 * c.announced - 1 - i], std::make_pair(3u, heard[i].second));
        }
        EXPECT_EQ(Count("ConfigurableWindowRelationData", "1 = 1"), links);
        EXPECT_EQ(main.GetConfigurableWindowData(), DbId(DbId::NEW_ID));
        EXPECT_EQ(handler.GetPendingAssociations().GetSize(), 2u);

        Person::refused.clear();
        EXPECT_TRUE(handler.Save(false, true));
        const DbId created = main.GetConfigurableWindowData();
        ASSERT_GE(created.GetId(), 0);
        EXPECT_EQ(Count("ConfigurableWindowRelationData", "1 = 1"), std::to_string(std::stoi(links) + 2));
        handler.Remove();
    }
}

// Mended, as in local mode: while the window showed a text it refused, the flush before a
// read and the banks' flush sent the other edits of its record (asked, then written).
TEST_F(RemotePartialSave, ARecordWhoseWindowShowsARefusedTextIsHeldByTheFlushes)
{
    if (IsSkipped())
        return;
    ConfigurableWindowDataHandler handler(kConsultation, records.consultation, false, Links(), &window, added.Make(),
                                          suppressed.Make(), Defaults());
    const std::string before = StoredName(records.patient);
    ConfigurableWindowDataAccess& patient = handler.GetDataAccessor(kToPatient, kPatient);
    patient.SetTextEntries(MyString("Dupont retenu"), kSub, Index(0));
    window.view.confirms = false;
    Person::asked.clear();
    ConfigurableWindowTableDataTextAccess::GetByTableDataID(records.patient, kSub);
    ConfigurableWindowTableDataTextAccess::FlushAll();
    EXPECT_EQ(StoredName(records.patient), before);
    for (const std::string& question : Person::asked)
        EXPECT_EQ(question.find("Dupont retenu"), std::string::npos) << question;
    EXPECT_EQ(NameOf(patient), "Dupont retenu");

    window.view.confirms = true;
    EXPECT_TRUE(handler.Save(false, true));
    EXPECT_EQ(StoredName(records.patient), "Dupont retenu");
    patient.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
    EXPECT_TRUE(handler.Save(false, true));
}

// Mended: after a No ("Enregistrement refuse") the lists went on showing the name typed
// while the server held the stored one. They read what the server holds; the window keeps
// what was typed, no flush sends it, and its next save stores it.
TEST_F(RemotePartialSave, AfterANoTheListsShowWhatTheServerHolds)
{
    if (IsSkipped())
        return;
    ConfigurableWindowDataHandler handler(kConsultation, records.consultation, false, Links(), &window, added.Make(),
                                          suppressed.Make(), Defaults());
    const DbId patient = records.patient;
    const std::string before = StoredName(patient);
    const auto listed = [&] { return ListedName(kPatient, patient); };
    ConfigurableWindowDataAccess& shown = handler.GetDataAccessor(kToPatient, kPatient);
    shown.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    EXPECT_EQ(listed(), "Dupontel");
    Person::refused = "Dupontel";
    ASSERT_TRUE(Refused(handler));
    EXPECT_EQ(StoredName(patient), before);
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(NameOf(shown), "Dupontel");

    Person::refused.clear();
    Person::asked.clear();
    ConfigurableWindowTableDataTextAccess::GetByTableDataID(patient, kSub);
    for (const std::string& question : Person::asked)
        EXPECT_EQ(question.find("Dupontel"), std::string::npos) << question;
    EXPECT_EQ(StoredName(patient), before);

    EXPECT_TRUE(handler.Save(false, true));
    EXPECT_EQ(StoredName(patient), "Dupontel");
    EXPECT_EQ(listed(), "Dupontel");
    shown.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
    EXPECT_TRUE(handler.Save(false, true));
}

// Mended: a record removed on the server by another program lost what was typed in it as
// the rollback read its rows again. It keeps them, a new record for the next save.
TEST_F(RemotePartialSave, ARecordRemovedOnTheServerKeepsWhatWasTyped)
{
    if (IsSkipped())
        return;
    ConfigurableWindowDataHandler handler(kConsultation, records.consultation, false, Links(), &window, added.Make(),
                                          suppressed.Make(), Defaults());
    const std::string consultation = StoredName(records.consultation);
    handler.GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Visite revue"), kSub, Index(0));
    ConfigurableWindowDataAccess& removed = handler.GetDataAccessor(kToPatient, kPatient);
    removed.SetTextEntries(MyString("Dupont revu"), kSub, Index(0));
    Admin().Run("DELETE FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                std::to_string(records.patient.GetLocalId()));
    bool failed = false;
    try {
        handler.Save(false, true);
    } catch (const MyException&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(StoredName(records.consultation), consultation);
    EXPECT_EQ(NameOf(handler.GetDataAccessor(kRoot, kConsultation)), "Visite revue");
    EXPECT_EQ(NameOf(removed), "Dupont revu");
    EXPECT_EQ(removed.GetConfigurableWindowData(), DbId(DbId::NEW_ID));

    EXPECT_TRUE(handler.Save(false, true));
    const DbId made = removed.GetConfigurableWindowData();
    ASSERT_GE(made.GetId(), 0);
    EXPECT_EQ(StoredName(made), "Dupont revu");
    EXPECT_EQ(StoredName(records.consultation), "Visite revue");
}

// Mended, as in local mode: a record removed on the server (its rows and links gone) was made
// again by the next save, linked to nothing. It is linked again as the window showed it.
TEST_F(RemotePartialSave, ARecordRemovedOnTheServerIsLinkedAgainAsTheWindowShowedIt)
{
    if (IsSkipped())
        return;
    for (const RemovedAndLinkedAgain& c : RemovedRecordsLinkedAgain()) {
        SCOPED_TRACE(c.removed);
        records = StoreLinkedConsultation();
        ConfigurableWindowDataHandler handler(kConsultation, records.consultation, false, Links(), &window,
                                              added.Make(), suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& removed = handler.GetDataAccessor(c.record.path, c.record.table);
        const std::string id = std::to_string(removed.GetConfigurableWindowData().GetLocalId());
        removed.SetTextEntries(MyString("Retapee"), kSub, Index(0));
        RemoveOnTheServer(Admin(), id, true);
        bool failed = false;
        try {
            handler.Save(false, true);
        } catch (const MyException&) {
            failed = true;
        }
        EXPECT_TRUE(failed);
        ASSERT_EQ(removed.GetConfigurableWindowData(), DbId(DbId::NEW_ID));

        EXPECT_TRUE(handler.Save(false, true));
        const DbId made = removed.GetConfigurableWindowData();
        ASSERT_GE(made.GetId(), 0);
        EXPECT_EQ(StoredName(made), "Retapee");
        const auto idOf = [&](const ShownRecord& r) {
            return std::to_string(handler.GetDataAccessor(r.path, r.table).GetConfigurableWindowData().GetLocalId());
        };
        for (const ShownLink& link : c.links)
            EXPECT_EQ(One("SELECT string_agg(\"Table1_CEID\"::text, ',') FROM \"ConfigurableWindowRelationData\" "
                          "WHERE \"RelationId\" = " + std::to_string(link.relation.Val()) +
                          " AND \"Table2_CEID\" = " + idOf(link.child)),
                      idOf(link.parent))
                << link.relation.Val();
        const std::string links = Count("ConfigurableWindowRelationData", "1 = 1");
        removed.SetTextEntries(MyString("Retapee encore"), kSub, Index(0));
        EXPECT_TRUE(handler.Save(false, true));
        EXPECT_EQ(Count("ConfigurableWindowRelationData", "1 = 1"), links) << "linked twice";
    }
}

// The window's save on the test cluster reached through a proxy that can cut the server or
// lose a COMMIT's answer.
class RemoteLostCommit : public RemoteModeToolkitTest {
protected:
    void SetUp() override
    {
        RemoteModeToolkitTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        proxy = std::make_unique<LoopbackProxy>(suite->server.host.c_str(), suite->server.port);
        StartRegistry(false, proxy->Port());
        StoreSchema();
        records = StoreLinkedConsultation();
    }
    std::string StoredName(const DbId& record)
    {
        return One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                   std::to_string(record.GetLocalId()));
    }
    void TearDown() override
    {
        RemoteModeToolkitTest::TearDown();
        proxy.reset();
    }
    std::string Count(const std::string& table, const std::string& where)
    {
        return One("SELECT COUNT(*) FROM \"" + table + "\" WHERE " + where);
    }

    // What the server held before the save of a new consultation whose COMMIT's answer was lost,
    // and the id it gave the record.
    struct LostCommit {
        std::string consultations, links, stored;
    };
    // The stored patient's new consultation in `handler`, its name typed, saved while the proxy
    // drops the COMMIT's answer and cuts the server: the failure reported, the window's records of
    // what came before cleared.
    LostCommit SaveLosingTheCommitsAnswer(ConfigurableWindowDataHandler& handler)
    {
        handler.GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Visite perdue"), kSub, Index(0));
        LostCommit lost;
        lost.consultations = Count("ConfigurableWindowTableData", "\"TableId\" = 3");
        lost.links = Count("ConfigurableWindowRelationData", "1 = 1");
        window.failuresSaid.clear();
        window.outcomesSaid.clear();
        window.events.clear();
        added.ids.clear();
        proxy->SetCommit(LoopbackProxy::Commit::DropAnswerThenDown);
        EXPECT_FALSE(handler.Save(false, false));
        lost.stored = One("SELECT MAX(\"entry_id\") FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 3");
        return lost;
    }
    Links KnownPatient() const
    {
        Links known;
        known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
        return known;
    }

    std::unique_ptr<LoopbackProxy> proxy;
    RecordingWindow window;
    LinkedConsultation records;
    CallbackCalls added, suppressed;
};

// Mended: a save that failed as the server went left every other window on the record and
// the lists showing what was typed, as the stored values could not be read. They show the
// values last read or written (the server's), the window that saved keeps what was typed,
// a window opened on the record once the server is back reads the stored values too, and
// the save then stores the edit for all of them.
TEST_F(RemoteLostCommit, WithTheServerGoneTheOtherWindowsShowTheStoredValues)
{
    if (IsSkipped())
        return;
    const DbId patient = records.patient;
    const auto storedName = [&] { return StoredName(patient); };
    const auto listed = [&] { return ListedName(kPatient, patient); };
    const std::string before = storedName();
    ConfigurableWindowDataHandler own(kConsultation, records.consultation, false, Links(), &window, added.Make(),
                                      suppressed.Make(), Defaults());
    RecordingWindow second;
    ConfigurableWindowDataHandler other(kConsultation, records.consultation, false, Links(), &second, added.Make(),
                                        suppressed.Make(), Defaults());
    ConfigurableWindowDataAccess& typed = own.GetDataAccessor(kToPatient, kPatient);
    ConfigurableWindowDataAccess& shown = other.GetDataAccessor(kToPatient, kPatient);
    typed.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    window.failuresSaid.clear();

    proxy->SetDown(true);
    EXPECT_FALSE(own.Save(false, false));
    ASSERT_EQ(window.failuresSaid.size(), 1u);
    EXPECT_NE(window.failuresSaid[0].find("serveur"), std::string::npos) << window.failuresSaid[0];
    EXPECT_EQ(NameOf(typed), "Dupontel");
    EXPECT_EQ(NameOf(shown), before);
    EXPECT_EQ(listed(), before);
    EXPECT_TRUE(own.HasModifications());
    EXPECT_FALSE(other.HasModifications());

    proxy->SetDown(false);
    {
        RecordingWindow third;
        ConfigurableWindowDataHandler late(kConsultation, records.consultation, false, Links(), &third, added.Make(),
                                           suppressed.Make(), Defaults());
        EXPECT_EQ(NameOf(late.GetDataAccessor(kToPatient, kPatient)), before);
        EXPECT_FALSE(late.HasModifications());
    }
    EXPECT_EQ(storedName(), before) << "a window left on the record wrote the edit";
    EXPECT_TRUE(own.Save(false, false));
    EXPECT_EQ(storedName(), "Dupontel");
    EXPECT_EQ(NameOf(shown), "Dupontel");
    EXPECT_EQ(listed(), "Dupontel");
    EXPECT_FALSE(other.HasModifications());
    typed.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
    EXPECT_TRUE(own.Save(false, false));
}

// Mended: edits given up with the server gone were dropped, but every window and list on
// the record went on showing them. They show the values last read or written, the read's
// failure logged; once the server is back nothing of the edits is written, by a save, a
// query's flush or the windows' ends.
TEST_F(RemoteLostCommit, ACancelWithTheServerGoneShowsTheStoredValuesAndWritesNothing)
{
    if (IsSkipped())
        return;
    const DbId patient = records.patient;
    const auto storedName = [&] { return StoredName(patient); };
    const auto listed = [&] { return ListedName(kPatient, patient); };
    const std::string before = storedName();
    struct Case {
        const char* name;
        bool savedFirst;  // the cancel's question after a failed save, or a cancel without one
    };
    for (const Case& c : {Case{"after a failed save", true}, Case{"without a save", false}}) {
        SCOPED_TRACE(c.name);
        {
            ConfigurableWindowDataHandler own(kConsultation, records.consultation, false, Links(), &window, added.Make(),
                                              suppressed.Make(), Defaults());
            RecordingWindow second;
            ConfigurableWindowDataHandler other(kConsultation, records.consultation, false, Links(), &second,
                                                added.Make(), suppressed.Make(), Defaults());
            ConfigurableWindowDataAccess& typed = own.GetDataAccessor(kToPatient, kPatient);
            ConfigurableWindowDataAccess& shown = other.GetDataAccessor(kToPatient, kPatient);
            ASSERT_TRUE(other.RegisterMonitoredFields(kToPatient, kPatient, Configuration::TextStorageType, kSub));
            typed.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
            ASSERT_EQ(listed(), "Dupontel");
            window.failuresSaid.clear();

            proxy->SetDown(true);
            if (c.savedFirst) {
                EXPECT_FALSE(own.Save(false, false));
                EXPECT_EQ(window.failuresSaid.size(), 1u);
            }
            second.events.clear();
            own.DiscardChanges();
            EXPECT_EQ(NameOf(typed), before);
            EXPECT_EQ(NameOf(shown), before);
            EXPECT_EQ(listed(), before);
            EXPECT_FALSE(own.HasModifications());
            EXPECT_FALSE(other.HasModifications());
            EXPECT_NE(std::find_if(second.events.begin(), second.events.end(),
                                   [](const std::string& event) { return event.rfind("element ", 0) == 0; }),
                      second.events.end())
                << "the other window was not told: " << testing::PrintToString(second.events);

            proxy->SetDown(false);
            ConfigurableWindowTableDataAccess::GetById(patient);
            EXPECT_EQ(storedName(), before);
            EXPECT_TRUE(own.Save(false, false));
            EXPECT_FALSE(own.SaveWroteRows());
            EXPECT_EQ(storedName(), before);
            EXPECT_EQ(NameOf(typed), before);
        }
        EXPECT_EQ(storedName(), before) << "a window's end wrote what was given up";
    }
}

// The server goes as the second UPDATE of a save is sent, the first written inside the
// transaction the connection loses: that record's written values were never stored. The other
// windows, and the window's own records once their edits are given up, show the values
// stored before the save, for both records; once the server is back nothing is written.
TEST_F(RemoteLostCommit, TheServerGoneMidSaveLeavesNoWrittenValueTakenForStored)
{
    if (IsSkipped())
        return;
    const auto storedName = [&](const DbId& record) { return StoredName(record); };
    const auto listed = &ListedName;
    const std::string patientBefore = storedName(records.patient);
    const std::string consultationBefore = storedName(records.consultation);
    ConfigurableWindowDataHandler own(kConsultation, records.consultation, false, Links(), &window, added.Make(),
                                      suppressed.Make(), Defaults());
    RecordingWindow second;
    ConfigurableWindowDataHandler other(kConsultation, records.consultation, false, Links(), &second, added.Make(),
                                        suppressed.Make(), Defaults());
    ConfigurableWindowDataAccess& consultation = own.GetDataAccessor(kRoot, kConsultation);
    ConfigurableWindowDataAccess& patient = own.GetDataAccessor(kToPatient, kPatient);
    consultation.SetTextEntries(MyString("Visite revue"), kSub, Index(0));
    patient.SetTextEntries(MyString("Dupontel"), kSub, Index(0));
    window.failuresSaid.clear();

    struct Cut {
        LoopbackProxy* proxy;
        int updates = 0;
        static void Seen(void* userData, const MyString& statement)
        {
            Cut& cut = *static_cast<Cut*>(userData);
            if (S(statement).rfind("UPDATE", 0) == 0 && ++cut.updates == 2)
                cut.proxy->GoDown();
        }
    } cut{proxy.get()};
    PostgresqlDataBase::SetStatementObserver(&Cut::Seen, &cut);
    EXPECT_FALSE(own.Save(false, false));
    PostgresqlDataBase::SetStatementObserver(nullptr, nullptr);
    ASSERT_EQ(cut.updates, 2) << "the save sent no second UPDATE";
    EXPECT_EQ(window.failuresSaid.size(), 1u);
    EXPECT_EQ(NameOf(consultation), "Visite revue");
    EXPECT_EQ(NameOf(patient), "Dupontel");
    EXPECT_TRUE(own.HasModifications());
    EXPECT_EQ(NameOf(other.GetDataAccessor(kRoot, kConsultation)), consultationBefore);
    EXPECT_EQ(NameOf(other.GetDataAccessor(kToPatient, kPatient)), patientBefore);
    EXPECT_EQ(listed(kConsultation, records.consultation), consultationBefore);
    EXPECT_EQ(listed(kPatient, records.patient), patientBefore);

    own.DiscardChanges();
    EXPECT_EQ(NameOf(consultation), consultationBefore);
    EXPECT_EQ(NameOf(patient), patientBefore);
    EXPECT_FALSE(own.HasModifications());

    proxy->SetDown(false);
    EXPECT_TRUE(own.Save(false, false));
    EXPECT_FALSE(own.SaveWroteRows());
    EXPECT_EQ(storedName(records.consultation), consultationBefore);
    EXPECT_EQ(storedName(records.patient), patientBefore);
}

// Mended: a new record whose COMMIT's answer was lost (the server away since) was made new
// again though the server may hold it, so that the next save inserted it a second time.
// Once the server answers, the save reads whether the rows are there: the record is the one
// stored when they are (nothing inserted again, announced once), new when they are not.
TEST_F(RemoteLostCommit, ANewRecordOfUnknownOutcomeIsReadBackBeforeItIsSavedAgain)
{
    if (IsSkipped())
        return;
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "the server kept it" : "the server has it not");
        ConfigurableWindowDataHandler handler(kConsultation, DbId(DbId::NEW_ID), false, KnownPatient(), &window,
                                              added.Make(), suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& main = handler.GetDataAccessor(kRoot, kConsultation);
        const auto [consultations, links, stored] = SaveLosingTheCommitsAnswer(handler);
        ASSERT_EQ(window.failuresSaid.size(), 1u);
        EXPECT_NE(window.failuresSaid[0].find("on ne sait pas"), std::string::npos) << window.failuresSaid[0];
        EXPECT_EQ(main.GetConfigurableWindowData(), DbId(DbId::NEW_ID));
        EXPECT_EQ(NameOf(main), "Visite perdue");
        EXPECT_EQ(Count("ConfigurableWindowTableData", "\"TableId\" = 3"), std::to_string(std::stoi(consultations) + 1));
        // Still away: the next save can tell nothing, and writes nothing.
        EXPECT_FALSE(handler.Save(false, false));
        EXPECT_EQ(window.failuresSaid.size(), 2u);
        EXPECT_EQ(main.GetConfigurableWindowData(), DbId(DbId::NEW_ID));
        if (!kept) {
            // As a COMMIT the server never made: the rows are not there.
            RemoveOnTheServer(Admin(), stored, true);
        }

        proxy->SetDown(false);
        EXPECT_TRUE(handler.Save(false, false));
        EXPECT_TRUE(handler.SaveWroteRows()) << "the saved notice is not shown";
        EXPECT_EQ(window.failuresSaid.size(), 2u);
        const DbId created = main.GetConfigurableWindowData();
        ASSERT_GE(created.GetId(), 0);
        EXPECT_EQ(Count("ConfigurableWindowTableData", "\"TableId\" = 3"), std::to_string(std::stoi(consultations) + 1))
            << "stored twice";
        EXPECT_EQ(Count("ConfigurableWindowRelationData", "1 = 1"), std::to_string(std::stoi(links) + 1));
        EXPECT_EQ(std::to_string(created.GetLocalId()) == stored, kept);
        EXPECT_EQ(One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                      std::to_string(created.GetLocalId())),
                  "Visite perdue");
        EXPECT_FALSE(handler.HasModifications());
        EXPECT_EQ(added.ids, std::vector<int32_t>{created.GetId()});
        EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "creation-pre"), 1);
        EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "creation-post"), 1);
        handler.Remove();
    }
}

// Mended: after a COMMIT whose answer was lost, nothing was read or reported until the user saved
// again. Once any statement connects again, the loop reads whether the rows are there and
// tells the user once: stored, the record is the one stored, saved and announced, its link
// taken as written (one dropped since stays pending); not stored, it stays new with what was
// typed, and the next save stores it, once.
TEST_F(RemoteLostCommit, OnceTheServerAnswersTheOutcomeIsReadAndSaidBeforeAnySave)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* name;
        bool kept;      // the server stored the transaction
        bool linkGone;  // its link removed since (stays pending, written by the next save)
        const char* said;
    };
    const std::vector<Case> cases{
        {"stored", true, false, "a bien ete fait"},
        {"stored, its link removed since", true, true, "a bien ete fait"},
        {"not stored", false, false, "n'a pas ete fait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurableWindowDataHandler handler(kConsultation, DbId(DbId::NEW_ID), false, KnownPatient(), &window,
                                              added.Make(), suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& main = handler.GetDataAccessor(kRoot, kConsultation);
        const auto [consultations, links, stored] = SaveLosingTheCommitsAnswer(handler);
        ASSERT_EQ(window.failuresSaid.size(), 1u);
        if (!c.kept) {
            RemoveOnTheServer(Admin(), stored, false);
        }
        if (!c.kept || c.linkGone)
            Admin().Run("DELETE FROM \"ConfigurableWindowRelationData\" WHERE \"Table2_CEID\" = " + stored);
        // The program's loop runs on; what it queued while the server was away tells nothing.
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        EXPECT_EQ(window.outcomesSaid.size(), 0u);

        // Any statement connects again: a list's read, here.
        proxy->SetDown(false);
        ConfigurableWindowTableDataAccess::GetById(records.patient);
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        ASSERT_EQ(window.outcomesSaid.size(), 1u);
        EXPECT_NE(window.outcomesSaid[0].find(c.said), std::string::npos) << window.outcomesSaid[0];
        EXPECT_EQ(window.failuresSaid.size(), 1u);
        const DbId shown = main.GetConfigurableWindowData();
        EXPECT_EQ(NameOf(main), "Visite perdue");
        if (c.kept) {
            ASSERT_GE(shown.GetId(), 0);
            EXPECT_EQ(std::to_string(shown.GetLocalId()), stored);
            EXPECT_EQ(added.ids, std::vector<int32_t>{shown.GetId()});
            EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "one-to-many stored"), 1);
            EXPECT_EQ(handler.GetPendingAssociations().GetSize(), c.linkGone ? 1u : 0u);
            EXPECT_EQ(handler.HasModifications(), c.linkGone);
        } else {
            EXPECT_EQ(shown, DbId(DbId::NEW_ID));
            EXPECT_EQ(added.ids, std::vector<int32_t>{});
            EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "one-to-many stored"), 0);
        }
        // Reported once: a later reconnection tells nothing more.
        ConfigurableWindowTableDataAccess::GetById(records.patient);
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        EXPECT_EQ(window.outcomesSaid.size(), 1u);

        EXPECT_TRUE(handler.Save(false, false));
        const DbId created = main.GetConfigurableWindowData();
        ASSERT_GE(created.GetId(), 0);
        EXPECT_EQ(Count("ConfigurableWindowTableData", "\"TableId\" = 3"), std::to_string(std::stoi(consultations) + 1))
            << "stored twice";
        EXPECT_EQ(Count("ConfigurableWindowRelationData", "\"Table2_CEID\" = " + std::to_string(created.GetLocalId())),
                  "1");
        EXPECT_EQ(Count("ConfigurableWindowRelationData", "1 = 1"), std::to_string(std::stoi(links) + 1));
        EXPECT_EQ(One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                      std::to_string(created.GetLocalId())),
                  "Visite perdue");
        EXPECT_FALSE(handler.HasModifications());
        EXPECT_EQ(added.ids, std::vector<int32_t>{created.GetId()});
        EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "creation-post"), 1);
        handler.Remove();
    }
}

// Runs the loop's queued work until `done` holds or `limit` passes; whether it holds.
template <class Done>
bool RunLoopUntil(const Done& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        if (done() || std::chrono::steady_clock::now() > deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Mended: the lost COMMIT of a save of stored records only was never read back: the user
// learned nothing once the server answered, whichever button the failure's box got. After
// "Annuler" the idle program asks the server once it answers and shows the outcome once; after "Reessayer" once the
// server is back, the retry asks first and counts as a save that wrote (the window's title
// then reads " - Enregistre"), nothing written again. Either way the record counts as saved,
// with the typed name on the server.
TEST_F(RemoteLostCommit, AStoredRecordsLostCommitIsReadBackWhicheverButtonWasPressed)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* name;
        bool retry;
        const char* typed;
    };
    const std::vector<Case> cases{
        {"Annuler, then the server answers", false, "Perdu Annule"},
        {"Reessayer once the server answers", true, "Perdu Reessaye"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurableWindowDataHandler handler(kConsultation, records.consultation, false, Links(), &window,
                                              added.Make(), suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& patient = handler.GetDataAccessor(kToPatient, kPatient);
        patient.SetTextEntries(MyString("%s", c.typed), kSub, Index(0));
        window.failuresSaid.clear();
        window.outcomesSaid.clear();
        window.retries = c.retry ? 1 : 0;
        window.beforeRetry = [this] { proxy->SetDown(false); };
        ClearStatements();
        proxy->SetCommit(LoopbackProxy::Commit::DropAnswerThenDown);
        const bool saved = handler.Save(false, false);
        ASSERT_GE(window.failuresSaid.size(), 1u);
        EXPECT_NE(window.failuresSaid[0].find("on ne sait pas"), std::string::npos) << window.failuresSaid[0];
        EXPECT_EQ(StoredName(records.patient), c.typed) << "the server holds the COMMIT";
        const std::vector<std::string> sent = Statements();
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const std::string& statement) {
                                    return statement.rfind("UPDATE", 0) == 0 &&
                                           statement.find("ConfigurableWindowTableDataText") != std::string::npos;
                                }),
                  1)
            << "written again";
        if (c.retry) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(window.failuresSaid.size(), 1u);
            EXPECT_TRUE(handler.SaveWroteRows()) << "the window would not say it is saved";
        } else {
            EXPECT_FALSE(saved);
            EXPECT_FALSE(RunLoopUntil([&] { return !window.outcomesSaid.empty(); }, std::chrono::milliseconds(2500)))
                << "said while the server is away";
            proxy->SetDown(false);
            ASSERT_TRUE(RunLoopUntil([&] { return !window.outcomesSaid.empty(); }, std::chrono::seconds(20)))
                << "the outcome was not read once the server answered";
            EXPECT_NE(window.outcomesSaid[0].find("a bien ete fait"), std::string::npos) << window.outcomesSaid[0];
        }
        EXPECT_FALSE(handler.HasModifications()) << "the stored name still counts as a change";
        EXPECT_EQ(NameOf(patient), c.typed);
        // Shown once at most: nothing more comes.
        EXPECT_FALSE(RunLoopUntil([&] { return window.outcomesSaid.size() > (c.retry ? 0u : 1u); },
                                  std::chrono::milliseconds(2500)));
        window.beforeRetry = nullptr;
    }
}

// Mended: "Reessayer" pressed while the server was still away after a COMMIT whose answer was
// lost said "les changements n'ont pas ete enregistres" (a stored record's save even wrote
// again), though the server held them, and once it answered nothing said they were stored.
// Every box while the server stays away says the outcome is unknown and writes nothing; once
// it answers, the outcome is read and said once, the record counting as saved.
TEST_F(RemoteLostCommit, WhileTheOutcomeIsUnknownEveryBoxSaysSoAndItIsSaidOnceKnown)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* name;
        bool newRecord;
        int retriesWhileAway;
    };
    const std::vector<Case> cases{
        {"a stored record, Reessayer once while away", false, 1},
        {"a stored record, Reessayer twice while away", false, 2},
        {"a new record, Reessayer once while away", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurableWindowDataHandler handler(kConsultation, c.newRecord ? DbId(DbId::NEW_ID) : records.consultation,
                                              false, c.newRecord ? KnownPatient() : Links(), &window, added.Make(),
                                              suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& typed =
            c.newRecord ? handler.GetDataAccessor(kRoot, kConsultation) : handler.GetDataAccessor(kToPatient, kPatient);
        const std::string name = std::string("Inconnu ") + std::to_string(&c - cases.data());
        typed.SetTextEntries(MyString("%s", name.c_str()), kSub, Index(0));
        const std::string consultations = Count("ConfigurableWindowTableData", "\"TableId\" = 3");
        window.failuresSaid.clear();
        window.outcomesSaid.clear();
        window.retries = c.retriesWhileAway;
        window.beforeRetry = nullptr;
        added.ids.clear();
        ClearStatements();

        proxy->SetCommit(LoopbackProxy::Commit::DropAnswerThenDown);
        EXPECT_FALSE(handler.Save(false, false));
        ASSERT_EQ(window.failuresSaid.size(), static_cast<size_t>(c.retriesWhileAway + 1));
        for (const std::string& said : window.failuresSaid)
            EXPECT_NE(said.find("on ne sait pas"), std::string::npos) << said;
        const std::vector<std::string> sent = Statements();
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const std::string& statement) { return statement.rfind("BEGIN", 0) == 0; }),
                  1)
            << "written again while the outcome was unknown: " << testing::PrintToString(sent);
        EXPECT_FALSE(RunLoopUntil([&] { return !window.outcomesSaid.empty(); }, std::chrono::milliseconds(2500)))
            << "said while the server is away";

        proxy->SetDown(false);
        ASSERT_TRUE(RunLoopUntil([&] { return !window.outcomesSaid.empty(); }, std::chrono::seconds(20)))
            << "the outcome was not said once the server answered";
        ASSERT_EQ(window.outcomesSaid.size(), 1u);
        EXPECT_NE(window.outcomesSaid[0].find("a bien ete fait"), std::string::npos) << window.outcomesSaid[0];
        EXPECT_EQ(window.failuresSaid.size(), static_cast<size_t>(c.retriesWhileAway + 1));
        EXPECT_EQ(NameOf(typed), name);
        EXPECT_FALSE(handler.HasModifications()) << "the stored save still counts as a change";
        EXPECT_EQ(Count("ConfigurableWindowTableData", "\"TableId\" = 3"),
                  std::to_string(std::stoi(consultations) + (c.newRecord ? 1 : 0)))
            << "stored twice";
        if (c.newRecord) {
            const DbId shown = typed.GetConfigurableWindowData();
            ASSERT_GE(shown.GetId(), 0);
            EXPECT_EQ(added.ids, std::vector<int32_t>{shown.GetId()});
            handler.Remove();
        } else {
            EXPECT_EQ(StoredName(records.patient), name);
        }
        EXPECT_FALSE(RunLoopUntil([&] { return window.outcomesSaid.size() > 1; }, std::chrono::milliseconds(1000)));
        window.retries = 0;
    }
}

// Mended: an idle program heard nothing of a COMMIT whose answer was lost until a statement
// ran. Left alone, with nothing sent by the test, it reads the outcome once the server answers
// and tells the user once: stored, the record is the one stored, once; not stored, it stays
// new with what was typed, and the next save stores it once.
TEST_F(RemoteLostCommit, LeftIdleTheProgramReadsTheOutcomeOnceTheServerAnswers)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* name;
        bool kept;  // the server stored the transaction
        const char* said;
    };
    const std::vector<Case> cases{
        {"stored", true, "a bien ete fait"},
        {"not stored", false, "n'a pas ete fait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Links known;
        known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
        ConfigurableWindowDataHandler handler(kConsultation, DbId(DbId::NEW_ID), false, known, &window, added.Make(),
                                              suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& main = handler.GetDataAccessor(kRoot, kConsultation);
        main.SetTextEntries(MyString("Visite au repos"), kSub, Index(0));
        const std::string consultations = Count("ConfigurableWindowTableData", "\"TableId\" = 3");
        window.failuresSaid.clear();
        window.outcomesSaid.clear();
        added.ids.clear();

        proxy->SetCommit(LoopbackProxy::Commit::DropAnswerThenDown);
        EXPECT_FALSE(handler.Save(false, false));
        ASSERT_EQ(window.failuresSaid.size(), 1u);
        EXPECT_NE(window.failuresSaid[0].find("on ne sait pas"), std::string::npos) << window.failuresSaid[0];
        const std::string stored = One("SELECT MAX(\"entry_id\") FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 3");
        if (!c.kept)
            RemoveOnTheServer(Admin(), stored, true);
        // The server away: the loop runs on and nothing is reported.
        EXPECT_FALSE(RunLoopUntil([&] { return !window.outcomesSaid.empty(); }, std::chrono::milliseconds(2500)));

        proxy->SetDown(false);
        ASSERT_TRUE(RunLoopUntil([&] { return !window.outcomesSaid.empty(); }, std::chrono::seconds(20)))
            << "the outcome was not read while the program was idle";
        EXPECT_NE(window.outcomesSaid[0].find(c.said), std::string::npos) << window.outcomesSaid[0];
        EXPECT_EQ(window.failuresSaid.size(), 1u);
        EXPECT_EQ(NameOf(main), "Visite au repos");
        const DbId shown = main.GetConfigurableWindowData();
        if (c.kept) {
            ASSERT_GE(shown.GetId(), 0);
            EXPECT_EQ(std::to_string(shown.GetLocalId()), stored);
            EXPECT_EQ(added.ids, std::vector<int32_t>{shown.GetId()});
        } else {
            EXPECT_EQ(shown, DbId(DbId::NEW_ID));
            EXPECT_EQ(added.ids, std::vector<int32_t>{});
        }
        // Reported once: the watch is over, and the loop has nothing more to tell.
        EXPECT_FALSE(RunLoopUntil([&] { return window.outcomesSaid.size() > 1; }, std::chrono::milliseconds(2500)));

        EXPECT_TRUE(handler.Save(false, false));
        const DbId created = main.GetConfigurableWindowData();
        ASSERT_GE(created.GetId(), 0);
        EXPECT_EQ(Count("ConfigurableWindowTableData", "\"TableId\" = 3"), std::to_string(std::stoi(consultations) + 1))
            << "stored twice";
        EXPECT_EQ(One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                      std::to_string(created.GetLocalId())),
                  "Visite au repos");
        EXPECT_FALSE(handler.HasModifications());
        handler.Remove();
    }
}


// A stored record's save with the server silent (its connections kept, nothing answered)
// gives up on the server after the silence's bound and must not then wait on it again for each
// read of the record's stored values for the other windows (5 s a bank, 34 s for this record),
// nor 60 s more when the changes are given up. The failure is reported once the silence's
// bound is past (12 s, then 2 s for the server to take a connection), the other
// window shows the stored value, the typing is kept; then either the next save stores it once
// the server answers, or the changes are given up while it is still silent, waiting for it once
// (a connection attempt, 5 s), and nothing is written once it answers.
TEST_F(RemoteLostCommit, AStoredRecordsSaveWithTheServerSilentWaitsForItOnce)
{
    if (IsSkipped())
        return;
    const DbId patient = records.patient;
    const std::string before = StoredName(patient);
    for (const bool givenUp : {false, true}) {
        SCOPED_TRACE(givenUp ? "given up" : "saved once the server answers");
        ConfigurableWindowDataHandler own(kPatient, patient, false, Links(), &window, added.Make(), suppressed.Make(),
                                          Defaults());
        RecordingWindow second;
        ConfigurableWindowDataHandler other(kPatient, patient, false, Links(), &second, added.Make(),
                                            suppressed.Make(), Defaults());
        ConfigurableWindowDataAccess& typed = own.GetDataAccessor(kRoot, kPatient);
        typed.SetTextEntries(MyString("Muet"), kSub, Index(0));
        window.failuresSaid.clear();

        proxy->SetSilent(true);
        auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(own.Save(false, false));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(19))
            << "the server was waited for again after it was given up";
        ASSERT_EQ(window.failuresSaid.size(), 1u);
        EXPECT_NE(window.failuresSaid[0].find("serveur"), std::string::npos) << window.failuresSaid[0];
        EXPECT_EQ(NameOf(typed), "Muet");
        EXPECT_EQ(NameOf(other.GetDataAccessor(kRoot, kPatient)), before);
        if (givenUp) {
            started = std::chrono::steady_clock::now();
            own.DiscardChanges();
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9))
                << "the server was waited for by every read";
            EXPECT_EQ(NameOf(typed), before);
            EXPECT_FALSE(own.HasModifications());
        }
        proxy->SetSilent(false);
        EXPECT_EQ(StoredName(patient), before);
        EXPECT_TRUE(own.Save(false, false));
        EXPECT_EQ(own.SaveWroteRows(), !givenUp);
        EXPECT_EQ(StoredName(patient), givenUp ? before : "Muet");
        if (!givenUp) {
            typed.SetTextEntries(MyString("%s", before.c_str()), kSub, Index(0));
            EXPECT_TRUE(own.Save(false, false));
        }
    }
}

}  // namespace
