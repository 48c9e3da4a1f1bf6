// The sibling viewer on the consultations of a patient, in the consultation's record view (a
// probe entry on the name), on a "Tulvo.db3" made by the packaged script.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/TopLevelWindow/SiblingViewer.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TargetWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace siblingviewertest {

using namespace targettest;
using CW::SiblingViewer;

class SiblingViewerTest : public TargetWindowTest {
protected:
    // Consultations of the fixture's patient and doctor named as given, after its "Visite 1".
    std::vector<DbId> Siblings(const std::vector<const char*>& names)
    {
        std::vector<DbId> ids;
        for (const char* name : names) {
            ids.push_back(StoredRecord(kConsultation, name));
            Link(kPatientConsultations, records.patient, ids.back());
            Link(kDoctorConsultations, records.doctor, ids.back());
        }
        return ids;
    }

    static SiblingViewer* OpenViewer()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* viewer = dynamic_cast<SiblingViewer*>(window); viewer != nullptr && !viewer->IsBeingDeleted())
                return viewer;
        return nullptr;
    }

    // Opens the viewer on `origin`, sorted by the consultation's name unless asked otherwise.
    SiblingViewer* Show(const DbId& origin, const CW::FieldType& sortType = Configuration::TextFieldType)
    {
        SiblingViewer::Show(parent, kRecordType, kPatientConsultations, false, origin,
                            Configuration::FieldEntry_t(RelationPath(), sortType, kConsultation, kSub, Index(0)));
        guitest::ProcessPendingEvents();
        return OpenViewer();
    }

    static std::string ShownName(SiblingViewer& viewer) { return StoredName(viewer.GetCurrentEntry()); }

    static std::vector<std::string> Names(const MyArray<DbId>& ids)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < ids.GetSize(); ++i)
            names.push_back(StoredName(ids.GetElement(i)));
        return names;
    }
};

TEST_F(SiblingViewerTest, NothingOpensWithoutOneParentWithOtherChildren)
{
    // The patient has only the origin.
    EXPECT_EQ(Show(records.consultation), nullptr);
    // A consultation without a patient.
    EXPECT_EQ(Show(StoredRecord(kConsultation, "Orpheline")), nullptr);
    // Two patients for one consultation.
    Siblings({"Autre"});
    const DbId twice = StoredRecord(kConsultation, "Double");
    Link(kPatientConsultations, records.patient, twice);
    Link(kPatientConsultations, StoredRecord(kPatient, "Durand"), twice);
    EXPECT_EQ(Show(twice), nullptr);
}

TEST_F(SiblingViewerTest, ItOpensOnTheGreatestSortTextAndPagesWithinTheEnds)
{
    Siblings({"Visite 3", "Visite 0", "Visite 2"});
    SiblingViewer* viewer = Show(records.consultation);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->IsShown());
    EXPECT_EQ(Names(viewer->GetSiblings()), (std::vector<std::string>{"Visite 0", "Visite 2", "Visite 3"}));
    EXPECT_EQ(ShownName(*viewer), "Visite 3");
    EXPECT_EQ(S(viewer->GetConfigurationName()), "SiblingViewer_40");
    EXPECT_NE(viewer->GetWindowStyleFlag() & wxFRAME_FLOAT_ON_PARENT, 0);

    struct Step {
        int id;
        const char* shown;
    };
    const std::vector<Step> steps{
        {wxID_FORWARD, "Visite 3"},  {wxID_BACKWARD, "Visite 2"}, {wxID_BACKWARD, "Visite 0"},
        {wxID_BACKWARD, "Visite 0"}, {wxID_FORWARD, "Visite 2"},  {wxID_APPLY, "Visite 2"},
    };
    for (const Step& step : steps) {
        viewer->HandleId(step.id);
        EXPECT_EQ(ShownName(*viewer), step.shown) << step.id;
        EXPECT_EQ(NameOf(viewer->GetConfigurableWindow()->GetDataAccessor(RelationPath(), kConsultation)), step.shown);
    }
    guitest::SaveScreenshot(*viewer->GetConfigurableWindow(), *viewer, "SiblingViewer.png");
}

// The sort texts order as their bytes do (unsigned, a shorter text before its longer ones),
// whether they differ within their first eight bytes or after them, end there or not.
TEST_F(SiblingViewerTest, SortTextsOrderByTheirBytes)
{
    const std::vector<const char*> names{"Visite 12x", "abcdefgh",  "Visite 10", "", "abcdefghi", "\xE9t\xE9",
                                         "Visite 1\xE9", "abcdefg", "Z",         "a", "Visite 2",  "abcdefgh",
                                         "Visite 11", "Visite",    "abcdefgj", "Visite 100"};
    Siblings(names);
    SiblingViewer* viewer = Show(records.consultation);
    ASSERT_NE(viewer, nullptr);
    std::vector<std::string> expected(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(viewer->GetSiblings()), expected);
}

// All different, the sort texts still order as their bytes do when they differ within their
// first 16 bytes or after them, end before, at or after the 8th or the 16th, or carry bytes
// above ASCII at those places.
TEST_F(SiblingViewerTest, DistinctSortTextsOrderByTheirBytes)
{
    const std::vector<const char*> names{
        "Visite 12x",        "abcdefghijklmnop",   "abcdefghijklmnopq",  "",
        "abcdefghijklmno",   "abcdefghijklmnoq",   "abcdefghijklmnop\xE9", "abcdefghijklmnopa",
        "abcdefgh",          "abcdefghi",          "abcdefg",            "abcdefg\xE9",
        "abcdefghijklmnopqr", "abcdefghijklmnopqs", "abcdefghijklmn\xE9p", "\xE9t\xE9",
        "Z",                 "a",                  "Visite 2",           "Visite 100",
    };
    Siblings(names);
    SiblingViewer* viewer = Show(records.consultation);
    ASSERT_NE(viewer, nullptr);
    std::vector<std::string> expected(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(std::adjacent_find(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(Names(viewer->GetSiblings()), expected);
}

TEST_F(SiblingViewerTest, ARecordThatLeftTheListGoesToAnEnd)
{
    const std::vector<DbId> ids = Siblings({"A", "B", "C", "D"});
    const DbId other = StoredRecord(kPatient, "Durand");
    for (const int id : {wxID_FORWARD, wxID_BACKWARD}) {
        SCOPED_TRACE(id);
        SiblingViewer* viewer = Show(records.consultation);
        ASSERT_NE(viewer, nullptr);
        viewer->HandleId(wxID_BACKWARD);
        const DbId leaving = viewer->GetCurrentEntry();
        // The shown record moves to another patient.
        const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(kPatientConsultations, leaving);
        ASSERT_EQ(rows.GetSize(), 1u);
        {
            ConfigurableWindowRelationDataAccess link(rows.GetElement(0).Id);
            link.SetTable1(other);
            link.Save(true);
        }
        viewer->HandleId(id);
        const MyArray<DbId> now = viewer->GetSiblings();
        ASSERT_GT(now.GetSize(), 0u);
        EXPECT_EQ(viewer->GetCurrentEntry(), id == wxID_FORWARD ? now.GetElement(now.GetSize() - 1) : now.GetElement(0));
        viewer->HandleId(wxID_CANCEL);
        guitest::ProcessPendingEvents();
        EXPECT_EQ(OpenViewer(), nullptr);
    }
}

TEST_F(SiblingViewerTest, OkClosesOnlyOnceTheRecordIsSaved)
{
    Siblings({"B"});
    SiblingViewer* viewer = Show(records.consultation);
    ASSERT_NE(viewer, nullptr);
    Probe().save = ProbeState::REFUSE;
    viewer->HandleId(wxID_OK);
    guitest::ProcessPendingEvents();
    ASSERT_EQ(OpenViewer(), viewer);
    Probe().save = ProbeState::ACCEPT;
    viewer->HandleId(wxID_OK);
    guitest::ProcessPendingEvents();
    EXPECT_EQ(OpenViewer(), nullptr);
}

// The close box saves; a failed save asks, and No keeps the viewer with its edits.
TEST_F(SiblingViewerTest, ClosingAsksWhenTheEditsCannotBeSaved)
{
    Siblings({"B"});
    SiblingViewer* viewer = Show(records.consultation);
    ASSERT_NE(viewer, nullptr);
    const DbId shown = viewer->GetCurrentEntry();
    Rename(*viewer, "Modifiee");
    Probe().save = ProbeState::REFUSE;
    {
        wxTEST_DIALOG(viewer->Close(), wxExpectModal<wxMessageDialog>(wxID_NO));
    }
    guitest::ProcessPendingEvents();
    ASSERT_EQ(OpenViewer(), viewer);
    Probe().save = ProbeState::ACCEPT;
    {
        guitest::NoDialog none;
        viewer->Close();
    }
    guitest::ProcessPendingEvents();
    EXPECT_EQ(OpenViewer(), nullptr);
    EXPECT_EQ(StoredName(shown), "Modifiee");
}

TEST_F(SiblingViewerTest, AnInvalidSortFieldKeepsTheSearchOrder)
{
    const std::vector<DbId> ids = Siblings({"Z", "M", "A"});
    SiblingViewer* viewer = Show(records.consultation, CW::FieldType::FromRaw(123456));
    ASSERT_NE(viewer, nullptr);
    std::vector<std::string> names = Names(viewer->GetSiblings());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "M", "Z"}));
}

}  // namespace siblingviewertest
