// The to-many entry's link step in remote mode (process-wide, hence a program of its own) on
// the test command's PostgreSQL cluster: a single-link relation's row keeps every link when the
// replacement question is answered No, and only the new link on Yes. The buttons that store
// the record first, with the server out of reach (a relay in front of it cut).

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/RemoteCutWorld.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/XToManyTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using namespace xtomanytest;

// Remote mode from the start, before any facade exists.
void EnterRemoteMode(int, char**)
{
    RemoteModeTest::root = MakePrivateFolders("to-many-remote-test");
    UseRemoteDatabase = 1;
}
const bool hooked = guitest::SetStartupHook(&EnterRemoteMode);

class RemoteToManyTest : public RemoteModeTest, protected entrytest::EntryWorld {
protected:
    void SetUp() override
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        StartWorld();
        StoreRelation(kOneToMany, CW::TableRelation::OneToMany);
    }
    void TearDown() override
    {
        StopWorld();
        RemoteModeTest::TearDown();
    }
};

TEST_F(RemoteToManyTest, TheLinkStepAsksThenReplacesTheLinksOfASingleLinkRow)
{
    const DbId other = StoreCard({{entrytest::kName, "Autre"}});
    const DbId third = StoreCard({{entrytest::kName, "Troisieme"}});
    const DbId row = StoreTarget("Visite");
    StoreLink(kOneToMany, other, row);
    StoreLink(kOneToMany, third, row);
    const auto before = LinkEnds(kOneToMany);
    ASSERT_EQ(before.size(), 2u);

    wxTEST_DIALOG(CW::XToManyEntry::OnAddCallback(row, LinkStep(kOneToMany, card, true, true)),
                  wxExpectModal<wxMessageDialog>(wxID_NO).Describe("the replacement question"));
    EXPECT_EQ(LinkEnds(kOneToMany), before);

    wxTEST_DIALOG(CW::XToManyEntry::OnAddCallback(row, LinkStep(kOneToMany, card, true, true)),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("the replacement question"));
    const auto after = LinkEnds(kOneToMany);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].second, before[0].second);
    EXPECT_EQ(CW::ListResultInterface::ResultCollection::IndexKey(
                  ConfigurableWindowRelationDataAccess::GetByTable2(kOneToMany, row).GetElement(0).Table1),
              CW::ListResultInterface::ResultCollection::IndexKey(card));
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 70"), "1");
}

using remotecut::Boxes;
using remotecut::CutCase;
using remotecut::CutCases;
using remotecut::Shown;

// The world above, its program reaching the server through a relay the test can cut.
class RemoteToManyCutTest : public remotecut::RemoteCutWorld {
protected:
    void SetUp() override
    {
        RemoteCutWorld::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        StoreRelation(kOneToMany, CW::TableRelation::OneToMany);
    }
    void TearDown() override
    {
        if (entry != nullptr)
            entry->Destroy();
        entry = nullptr;
        RemoteCutWorld::TearDown();
    }
    std::string Cards() { return One("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 3"); }

    CW::XToManyEntry* entry = nullptr;
};

// Mended: the list's buttons that store the record before they act let the failure out with
// the server away, to the event loop's box ("l'operation n'a pas pu etre faite", OK only, and
// no box at all once the loss had been reported). Each shows the save's own box once, with
// "Reessayer"; pressed once the server is back, the record is stored, once; "Annuler" stores
// nothing and keeps what was typed for the next press. A new card whose COMMIT's answer was
// lost gets the box without "Reessayer"; the window's next save, or its close, reads that the
// card is stored and does not insert it a second time (it did, the window still taking it for
// new).
TEST_F(RemoteToManyCutTest, AButtonThatStoresTheRecordFirstShowsTheSavesBoxWithTheRetry)
{
    if (IsSkipped())
        return;
    using Press = std::function<void(CW::XToManyEntry&)>;
    const Press add = [](CW::XToManyEntry& list) {
        wxCommandEvent click(wxEVT_BUTTON);
        list.OnNewC(click);
    };
    const Press select = [](CW::XToManyEntry& list) {
        wxCommandEvent click(wxEVT_BUTTON);
        list.OnSelect(click);
    };
    struct Case {
        const char* name;
        bool newCard;
        const Press* press;
        bool retry;
        bool lostCommit;
        // After the lost COMMIT: the window closed rather than saved.
        bool closed;
        // The dialogs after the save's box, once it stored (the button's own next step: the
        // select button's choice).
        size_t then;
    };
    const std::vector<Case> cases{
        {"add on a new card, Reessayer", true, &add, true, false, false, 0},
        {"add on a new card, Annuler", true, &add, false, false, false, 0},
        {"add on the typed card, Reessayer", false, &add, true, false, false, 0},
        {"select on the typed card, Reessayer", false, &select, true, false, false, 1},
        {"add on a new card, its COMMIT's answer lost, then saved", true, &add, false, true, false, 0},
        {"add on a new card, its COMMIT's answer lost, then closed", true, &add, false, true, true, 0},
    };
    CW::XToManyEntry::Parameters_t settings(kSource, kTarget);
    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    uint32_t index = 0;
    settings.selectionTarget.SetParameter(index, on);
    CW::GridCellFieldsSelector::DatabaseValue_t columns(kTarget);
    columns.fields.AddElement(entrytest::FieldOf(entrytest::kName));
    columns.fields.GetElement(0).tableId = kTarget;
    columns.names.AddElement(MyString("Nom"));
    const Buffer section = entrytest::Blob("Consultations", EntrySection(columns, settings, false));
    // The server's return is reported whenever its watch hears it, between the steps below too.
    Boxes stray([](wxDialog*) { return wxID_OK; });
    int typed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (entry != nullptr)
            entry->Destroy();
        Open(entrytest::kOrdinary, c.newCard ? DbId(DbId::NEW_ID) : card);
        ASSERT_NE(opened, nullptr);
        entry = BuildEntry(*opened, kOneToMany, section, false);
        ASSERT_NE(entry, nullptr);
        const std::string name = "Tapee " + std::to_string(++typed);
        Record().SetTextEntries(MyString("%s", name.c_str()), entrytest::kName.Sub(), entrytest::kName.Index());
        const std::string cards = Cards();

        {
            const Shown boxes = CutAndRun(c.lostCommit, c.retry, [&] { (*c.press)(*entry); });
            ASSERT_GE(boxes.captions.size(), 1u);
            EXPECT_EQ(boxes.captions[0], "Enregistrement impossible");
            EXPECT_EQ(boxes.yesLabels[0], c.lostCommit ? "" : "Reessayer");
            EXPECT_EQ(boxes.captions.size(), 1 + (c.retry ? c.then : 0)) << "one box for the failure";
            EXPECT_EQ(std::count(boxes.captions.begin(), boxes.captions.end(), "Enregistrement impossible"), 1);
        }
        if (c.lostCommit) {
            EXPECT_EQ(Cards(), std::to_string(std::stoi(cards) + 1)) << "the server holds the COMMIT";
            // No save fails.
            Boxes told([](wxDialog*) { return wxID_OK; });
            if (c.closed) {
                entry->Destroy();
                entry = nullptr;
                Close();
            } else {
                EXPECT_TRUE(opened->Save(false));
                guitest::ProcessPendingEvents();
            }
            EXPECT_EQ(std::count(told.captions.begin(), told.captions.end(), "Enregistrement impossible"), 0);
            EXPECT_EQ(Cards(), std::to_string(std::stoi(cards) + 1)) << "stored again";
            if (c.closed)
                continue;
        }
        const DbId shown = Record().GetConfigurableWindowData();
        if (!c.retry && !c.lostCommit) {
            EXPECT_EQ(Cards(), cards) << "stored after Annuler";
            EXPECT_TRUE(shown == DbId::NEW_ID);
            EXPECT_EQ(xtomanytest::S(Record().GetTextEntries(entrytest::kName.Sub(), entrytest::kName.Index())), name);
            // The next press, the server back, stores it.
            Boxes none([](wxDialog*) { return wxID_OK; });
            (*c.press)(*entry);
            EXPECT_TRUE(none.captions.empty());
        }
        const DbId stored = Record().GetConfigurableWindowData();
        ASSERT_FALSE(stored == DbId::NEW_ID) << "not stored";
        EXPECT_EQ(Cards(), std::to_string(std::stoi(cards) + (c.newCard ? 1 : 0))) << "stored twice or not at all";
        EXPECT_EQ(StoredText(entrytest::kName, stored), name);
    }
    EXPECT_EQ(std::count(stray.captions.begin(), stray.captions.end(), "Enregistrement impossible"), 0);
}

// Mended: the select button's link, written after the choice apart from the window's save,
// let a failure out to the event loop's box (OK only). It shows the save's box once, with
// "Reessayer": pressed once the server is back, the link is stored once; "Annuler" stores
// nothing. After a lost COMMIT the box neither says the link is not stored nor offers the
// retry, and the same choice made again reads the links first: never linked twice.
TEST_F(RemoteToManyCutTest, TheSelectedRowsLinkWithTheServerAwayShowsTheSavesBoxOnce)
{
    if (IsSkipped())
        return;
    CW::XToManyEntry::Parameters_t settings(kSource, kTarget);
    CW::GridCellFieldsSelector::DatabaseValue_t columns(kTarget);
    columns.fields.AddElement(entrytest::FieldOf(entrytest::kName));
    columns.fields.GetElement(0).tableId = kTarget;
    columns.names.AddElement(MyString("Nom"));
    const Buffer section = entrytest::Blob("Consultations", EntrySection(columns, settings, false));
    const DbId row = StoreTarget("Visite");
    const std::string links = "SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 70";
    Boxes stray([](wxDialog*) { return wxID_OK; });
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        if (entry != nullptr)
            entry->Destroy();
        entry = nullptr;
        Admin().Rows("DELETE FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 70");
        Open(entrytest::kOrdinary, card);
        ASSERT_NE(opened, nullptr);
        entry = BuildEntry(*opened, kOneToMany, section, false);
        ASSERT_NE(entry, nullptr);
        bool linked = false;
        ASSERT_TRUE(CutAndRunShowsOneSaveBox(c.lostCommit, c.retry, [&] { linked = entry->LinkChosen(row); }));
        EXPECT_EQ(linked, c.retry);
        EXPECT_EQ(One(links), c.retry || c.lostCommit ? "1" : "0");
        // The same choice again, the server back: one link whatever came before.
        Boxes told([](wxDialog*) { return wxID_OK; });
        EXPECT_TRUE(entry->LinkChosen(row));
        EXPECT_EQ(std::count(told.captions.begin(), told.captions.end(), "Enregistrement impossible"), 0);
        EXPECT_EQ(One(links), "1") << "linked twice or not at all";
    }
}


// Mended: the list's "Supprimer" item offered "Reessayer" after its COMMIT's answer was lost,
// when the removal may have been stored, and nothing read that outcome back. It shows the box
// once: with "Reessayer" where the removal cannot have been applied (pressed once the server
// is back, the link goes), "Annuler" keeping the link for the next removal; after a lost
// COMMIT without the retry, the server's return reading what became of it and saying so.
TEST_F(RemoteToManyCutTest, TheRemoveLinkItemWithTheServerAwayShowsTheSavesBoxOnce)
{
    if (IsSkipped())
        return;
    CW::XToManyEntry::Parameters_t settings(kSource, kTarget);
    settings.canSuppress = true;
    CW::GridCellFieldsSelector::DatabaseValue_t columns(kTarget);
    columns.fields.AddElement(entrytest::FieldOf(entrytest::kName));
    columns.fields.GetElement(0).tableId = kTarget;
    columns.names.AddElement(MyString("Nom"));
    const Buffer section = entrytest::Blob("Consultations", EntrySection(columns, settings, false));
    const std::string links = "SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 70";
    Boxes stray([](wxDialog*) { return wxID_OK; });
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        if (entry != nullptr)
            entry->Destroy();
        entry = nullptr;
        Admin().Rows("DELETE FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 70");
        const DbId row = StoreTarget("Visite");
        StoreLink(kOneToMany, card, row);
        Open(entrytest::kOrdinary, card);
        ASSERT_NE(opened, nullptr);
        entry = BuildEntry(*opened, kOneToMany, section, false);
        ASSERT_NE(entry, nullptr);
        CW::ListResultInterface::Menu::CallbackData_t data;
        data.entryId = row;
        data.relationId = entry->GetRelationId(row);
        ASSERT_EQ(One(links), "1");
        ASSERT_TRUE(CutAndRunShowsOneSaveBox(c.lostCommit, c.retry, [&] { entry->OnSuppressAssociation(data); }));
        EXPECT_EQ(One(links), c.retry || c.lostCommit ? "0" : "1");
        Boxes told([](wxDialog*) { return wxID_OK; });
        if (c.lostCommit) {
            // The program's next statement connects again: what became of the removal is read
            // and reported, once.
            EXPECT_TRUE(entry->GetRelationId(row) == DbId::INVALID_ID) << "the link still read";
            EXPECT_TRUE(guitest::WaitUntil(
                [&] { return std::count(told.captions.begin(), told.captions.end(), "Connexion retablie") == 1; },
                std::chrono::seconds(20)))
                << "the outcome not read back";
        } else if (!c.retry) {
            // The same removal again, the server back.
            entry->OnSuppressAssociation(data);
            EXPECT_EQ(One(links), "0");
        }
        EXPECT_EQ(std::count(told.captions.begin(), told.captions.end(), "Enregistrement impossible"), 0);
    }
}

}  // namespace
