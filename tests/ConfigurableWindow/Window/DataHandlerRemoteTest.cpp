// The window data handler in remote mode on the PostgreSQL test cluster: a consultation
// opened with its patient and practice, edited, saved and removed. The mode flag is
// process-wide and set before any facade exists, so this program has its own main.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

namespace {

using namespace handler_test;

// The fixture adds the schema to the toolkit and cluster set-up of its base. It reads results
// through the base's administrative connection instead of the handler, so an expected value is
// what the server holds and not what an accessor still keeps in memory.
class RemoteDataHandler : public RemoteModeToolkitTest {
protected:
    void SetUp() override
    {
        RemoteModeToolkitTest::SetUp();
        // In GoogleTest a skip or a fatal failure inside the base's set-up returns only from that
        // function, so control still arrives here. Without this check the schema would be stored
        // on a cluster that may not be there.
        if (IsSkipped() || HasFailure())
            return;
        StoreSchema();
    }
    // Counts the text rows kept for one record; the answer comes back as text, so the tests
    // compare with "0" or "1".
    std::string Texts(const DbId& record)
    {
        return Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                             std::to_string(record.GetLocalId()));
    }
};

TEST_F(RemoteDataHandler, ARecordIsOpenedWithItsLinksEditedSavedAndRemoved)
{
    const DbId practice = StoredRecord(kPractice, "Cabinet Sud");
    const DbId patient = StoredRecord(kPatient, "Dupont");
    const DbId consultation = StoredRecord(kConsultation, "Visite 1");
    Link(kPracticePatients, practice, patient);
    Link(kPatientConsultations, patient, consultation);

    RecordingWindow window;
    CallbackCalls added, suppressed;
    // A raw pointer, because the helper below is built with true as its last argument and then
    // deletes the handler. The window and the two call lists are declared earlier, so they outlive
    // both.
    auto* handler = new ConfigurableWindowDataHandler(kConsultation, consultation, false, Links(), &window, added.Make(),
                                                      suppressed.Make(), Defaults());
    ConfigurableWindow::ConfigurableWindowDataHandlerHelper helper(*handler, kRoot, kConsultation, true);
    EXPECT_EQ(NameOf(handler->GetDataAccessor(kToPractice, kPractice)), "Cabinet Sud");
    EXPECT_FALSE(handler->TableIsCurrentlyAvailable(kToDoctor, kDoctor));

    // The edit stays in the accessor until the save, which is why the modification flag is read
    // before and after it and the column is then read back on the server.
    handler->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Visite revue"), kSub, Index(0));
    EXPECT_TRUE(helper.has_modifications());
    EXPECT_TRUE(helper.Save(false));
    EXPECT_FALSE(helper.has_modifications());
    EXPECT_EQ(Admin().Value("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE "
                            "\"TableDataID_CEID\" = " +
                            std::to_string(consultation.GetLocalId())),
              "Visite revue");

    // A new record with its patient known: written, then linked to it.
    Links known;
    known.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, patient});
    helper.ChangeEntry(DbId(DbId::NEW_ID), known);
    EXPECT_TRUE(helper.EnsuresExists(kRoot, kConsultation, false));
    const DbId created = handler->GetDataAccessor(kRoot, kConsultation).GetConfigurableWindowData();
    EXPECT_EQ(added.ids.size(), 1u);
    EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable2(kPatientConsultations, created).GetSize(), 1u);

    // The window goes back to the first consultation before removing, so the deletion must hit
    // that record and spare the one just created: its text rows drop to "0" while those of the
    // created record stay at "1".
    helper.ChangeEntry(consultation, Links());
    helper.Remove();
    EXPECT_EQ(suppressed.ids.size(), 1u);
    EXPECT_EQ(Texts(consultation), "0");
    EXPECT_EQ(Texts(created), "1");
    EXPECT_EQ(window.events.back(), "record-deleted");
    EXPECT_EQ(handler->GetDataAccessor(kRoot, kConsultation).GetConfigurableWindowData(), DbId(DbId::NEW_ID));
}

}  // namespace

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "data-handler-remote-test");
}
