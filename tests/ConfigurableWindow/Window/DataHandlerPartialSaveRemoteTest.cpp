// A window's save in remote mode on the PostgreSQL test cluster, the statements' confirmation
// on, where the person answers No to one statement after others of the same save were sent:
// nothing of the window is stored, the program's own rollback is not asked, and every change
// stays pending for the next save.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

namespace {

using namespace handler_test;

// The person: No to the statement holding `refused`, Yes to every other, never "Disable
// further warnings".
struct Person {
    static inline std::string refused;
    static inline std::vector<std::string> asked;
    static bool Answer(const MyString&, const MyString& text)
    {
        const std::string question = S(text);
        asked.push_back(question);
        if (question.rfind("Will execute query : ", 0) != 0)
            return false;
        return refused.empty() || question.find(refused) == std::string::npos;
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
        // Turns the confirmation on, then answers as the person above.
        RefuseStatementsStartingWith("no statement starts so");
        PostgresqlDataBase::SetConfirmationHook(&Person::Answer);
        Person::asked.clear();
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
    // Save as the closing roads do (quiet: the refusal raised, not shown).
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
// question after it said the changes were lost. Either record may be the one written second.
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

}  // namespace
