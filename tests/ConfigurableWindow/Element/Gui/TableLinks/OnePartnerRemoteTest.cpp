// The one-partner entries' picks, written at once apart from the window's save, in remote mode
// on the test command's PostgreSQL cluster, with the server out of reach (a relay in front of
// it cut): the failure in the save's own box, once; the link stored once.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntry.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/RemoteCutWorld.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/XToManyTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using remotecut::Boxes;
using remotecut::CutCase;
using remotecut::CutCases;

// The text form's section with no target window, showing `display`.
Buffer PickerSection(const MyArray<CW::ConfigurableStringConfiguration::Entry_t>& display =
                         MyArray<CW::ConfigurableStringConfiguration::Entry_t>())
{
    const auto unused = [](const char* name, bool forSearch) {
        return CW::TargetWindow(MyString("%s", name), xtomanytest::kTarget, forSearch, true,
                                MyArray<CW::FieldSelector::AdditionalTableInfo_t>(), CW::TargetWindow::DIALOG_TYPE,
                                CW::Configuration::INVALID_WINDOW_ID, MyArray<CW::ConfigurableStringConfiguration::Entry_t>());
    };
    Buffer section(100u);
    CW::ZeroOrOneToXEntryTxtBase::WriteParameters(section, unused("Selection", true), unused("Creation", false),
                                                  unused("Edition", false), display, true);
    return section;
}

// A relation entry of `type` on `relation` at the top level of `view`, stored.
void StoreEntryRow(const DbId& view, const CW::TableLinkEntryType& type, const CW::RelationId& relation,
                   const Buffer& blob)
{
    ConfigurableWindowTableLinkEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(DbId(DbId::NEW_ID));
    row.SetTableLinkEntryType(type);
    row.SetFieldRelationPath(CW::RelationPath());
    row.SetFieldRelationId(relation);
    row.SetDisplayOrder(Int32(100));
    row.SetDisplayData(blob);
    row.Save(true);
}

// A card's one annex: the card on the relation's table-1 side (an X-to-zero-or-one entry).
const CW::RelationId kAnnex = CW::RelationId::From(72);

class RemoteZeroOrOneCutTest : public remotecut::RemoteCutWorld {
protected:
    void SetUp() override
    {
        RemoteCutWorld::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        xtomanytest::StoreRelation(kAnnex, CW::TableRelation::OneToZeroOrOne);
        partner = xtomanytest::StoreTarget("Annexe");
        StoreEntryRow(ordinaryView, CW::TableLinkElement::XToZeroOrOneType, kAnnex,
                      entrytest::Blob("Annexe", PickerSection()));
    }
    std::string Links() { return One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 72"); }
    std::string Cards() { return One("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 3"); }

    DbId partner;
};

// Mended: the pick let the failure out to the event loop's box ("l'operation n'a pas pu etre
// faite", OK only), its link written outside any transaction. It shows the save's box once:
// with "Reessayer" (pressed once the server is back, the card and the link are stored, once),
// "Annuler" (nothing stored, the pick pending for the window's save), and without the retry
// when the COMMIT's answer was lost: the window's next save reads the link back and does not
// write it a second time (it did).
TEST_F(RemoteZeroOrOneCutTest, APickWithTheServerAwayShowsTheSavesBoxOnce)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* name;
        bool newCard;
        bool retry;
        bool lostCommit;
    };
    const std::vector<Case> cases{
        {"a stored card, Reessayer", false, true, false},
        {"a stored card, Annuler", false, false, false},
        {"a new card, Reessayer", true, true, false},
        {"a new card, Annuler", true, false, false},
        {"a stored card, the COMMIT's answer lost", false, false, true},
    };
    // The server's return is reported whenever its watch hears it.
    Boxes stray([](wxDialog*) { return wxID_OK; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Close();
        Admin().Rows("DELETE FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 72");
        Open(entrytest::kOrdinary, c.newCard ? DbId(DbId::NEW_ID) : card);
        ASSERT_NE(opened, nullptr);
        CW::ZeroOrOneToXEntry* entry = Only<CW::ZeroOrOneToXEntry>();
        ASSERT_NE(entry, nullptr);
        if (c.newCard)
            Record().SetTextEntries(MyString("Nouvelle"), entrytest::kName.Sub(), entrytest::kName.Index());
        const std::string cards = Cards();
        // Chosen in the selection dialog, the server still there; it goes before the write.
        const DbId picked = entry->ChangeTargetWindow(partner);
        ASSERT_TRUE(CutAndRunShowsOneSaveBox(c.lostCommit, c.retry, [&] { entry->OnTargetWindowChanged(picked); }));
        const std::string link = c.lostCommit || c.retry ? "1" : "0";
        EXPECT_EQ(Links(), link) << "right after the box";
        EXPECT_EQ(Cards(), std::to_string(std::stoi(cards) + (c.newCard && c.retry ? 1 : 0)));
        // After a lost COMMIT the entry may show the link the server holds.
        if (!c.lostCommit) {
            EXPECT_EQ(entry->IsPartnerModified(), !c.retry) << "the pick pending";
        }
        // The window's next save, the server back: the pick stored once, nothing lost; no save
        // fails (the server's return may be reported).
        Boxes told([](wxDialog*) { return wxID_OK; });
        Record().SetTextEntries(MyString("Sauvee"), entrytest::kName.Sub(), entrytest::kName.Index());
        EXPECT_TRUE(opened->Save(false));
        guitest::ProcessPendingEvents();
        EXPECT_EQ(std::count(told.captions.begin(), told.captions.end(), "Enregistrement impossible"), 0);
        EXPECT_EQ(Links(), "1") << "linked twice or not at all";
        EXPECT_EQ(Cards(), std::to_string(std::stoi(cards) + (c.newCard ? 1 : 0)));
        EXPECT_FALSE(entry->IsPartnerModified());
    }
}

// A card's one manager: the card on the relation's table-2 side (a one-to-X entry).
const CW::RelationId kManager = CW::RelationId::From(73);

class RemoteOneToXCutTest : public remotecut::RemoteCutWorld {
protected:
    void SetUp() override
    {
        RemoteCutWorld::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        ConfigurableWindowRelationTypeAccess type;
        type.SetRelationId(kManager);
        type.SetRelationType(CW::TableRelation::OneToMany);
        type.SetTable1Id(xtomanytest::kTarget);
        type.SetTable2Id(entrytest::kCards);
        type.Save(true);
        partner = xtomanytest::StoreTarget("Responsable");
        StoreEntryRow(ordinaryView, CW::TableLinkElement::OneToXTxtType, kManager,
                      entrytest::Blob("Responsable", PickerSection()));
    }
    std::string Links() { return One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 73"); }

    DbId partner;
};

// Mended: a pick on a stored card wrote its link outside any transaction and let the failure
// out to the event loop's box (OK only). It shows the save's box once, with "Reessayer":
// pressed once the server is back, the link is stored once; "Annuler" stores nothing and the
// window's next save writes the pick. After a lost COMMIT the box offers no retry (it did):
// the next save reads the link back and does not write it a second time.
TEST_F(RemoteOneToXCutTest, APickOnAStoredCardWithTheServerAwayShowsTheSavesBoxOnce)
{
    if (IsSkipped())
        return;
    Boxes stray([](wxDialog*) { return wxID_OK; });
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        Close();
        Admin().Rows("DELETE FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 73");
        Open(entrytest::kOrdinary, card);
        ASSERT_NE(opened, nullptr);
        auto* entry = Only<CW::OneToXEntry::OneToXEntryText>();
        ASSERT_NE(entry, nullptr);
        const DbId picked = entry->ChangeTargetWindow(partner);
        ASSERT_TRUE(CutAndRunShowsOneSaveBox(c.lostCommit, c.retry, [&] { entry->OnTargetWindowChanged(picked); }));
        EXPECT_EQ(Links(), c.retry || c.lostCommit ? "1" : "0");
        if (!c.lostCommit) {
            EXPECT_EQ(entry->OneToManyFromSelectorIsModified(), !c.retry) << "the pick pending";
        }
        Boxes told([](wxDialog*) { return wxID_OK; });
        EXPECT_TRUE(opened->Save(true));
        EXPECT_EQ(std::count(told.captions.begin(), told.captions.end(), "Enregistrement impossible"), 0);
        EXPECT_EQ(Links(), "1") << "linked twice or not at all";
    }
}

// The annex entry showing the partner's name: the pick reads it before anything is written.
class RemoteZeroOrOnePickReadTest : public remotecut::RemoteCutWorld {
protected:
    void SetUp() override
    {
        RemoteCutWorld::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        xtomanytest::StoreRelation(kAnnex, CW::TableRelation::OneToZeroOrOne);
        partner = xtomanytest::StoreTarget("Annexe lue");
        auto name = entrytest::FieldOf(entrytest::kName);
        name.tableId = xtomanytest::kTarget;
        MyArray<CW::ConfigurableStringConfiguration::Entry_t> display;
        display.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfField(name));
        StoreEntryRow(ordinaryView, CW::TableLinkElement::XToZeroOrOneType, kAnnex,
                      entrytest::Blob("Annexe", PickerSection(display)));
    }
    std::string Links() { return One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 72"); }
    // The access still on the card, its name as shown: an edit there is stored on it, not on
    // `other` ("Autre"). The caller's hook answers any box.
    void ExpectAnEditStoredOnTheCard(const DbId& other)
    {
        EXPECT_EQ(Record().GetConfigurableWindowData().GetId(), card.GetId()) << "the access on another record";
        EXPECT_EQ(entrytest::S(Record().GetTextEntries(entrytest::kName.Sub(), entrytest::kName.Index())), "Dupont");
        Record().SetTextEntries(MyString("Dupont revu"), entrytest::kName.Sub(), entrytest::kName.Index());
        EXPECT_TRUE(opened->Save(true));
        EXPECT_EQ(StoredText(entrytest::kName, card), "Dupont revu");
        EXPECT_EQ(StoredText(entrytest::kName, other), "Autre");
    }

    DbId partner;
};

// Mended: with the server gone when the pick is chosen, the partner's display read let the
// failure out to the event loop's box (OK only), the pick half-made (the entry holding the
// partner, nothing written nor pending). It shows the save's box once, with "Reessayer":
// pressed once the server is back, the partner is shown and linked once; "Annuler" keeps the
// previous partner and writes nothing, and the next pick links once.
TEST_F(RemoteZeroOrOnePickReadTest, APickWhoseDisplayCannotBeReadShowsTheSavesBoxOnce)
{
    if (IsSkipped())
        return;
    Boxes stray([](wxDialog*) { return wxID_OK; });
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Reessayer" : "Annuler");
        Close();
        Admin().Rows("DELETE FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 72");
        Open(entrytest::kOrdinary, card);
        ASSERT_NE(opened, nullptr);
        auto* entry = Only<CW::ZeroOrOneToXEntry>();
        ASSERT_NE(entry, nullptr);
        const DbId before = entry->GetCurrentTargetWindow();
        const wxString shown = entry->GetValue();
        ASSERT_TRUE(CutAndRunShowsOneSaveBox(false, retry, [&] { entry->Pick(partner); }));
        EXPECT_EQ(Links(), retry ? "1" : "0");
        if (retry) {
            EXPECT_TRUE(entry->GetCurrentTargetWindow() == partner);
            EXPECT_EQ(entry->GetValue(), "Annexe lue");
        } else {
            EXPECT_TRUE(entry->GetCurrentTargetWindow() == before) << "the pick half-made";
            EXPECT_EQ(entry->GetValue(), shown);
            EXPECT_FALSE(entry->IsPartnerModified());
        }
        Boxes told([](wxDialog*) { return wxID_OK; });
        entry->Pick(partner);
        EXPECT_TRUE(opened->Save(false));
        EXPECT_EQ(std::count(told.captions.begin(), told.captions.end(), "Enregistrement impossible"), 0);
        EXPECT_EQ(Links(), "1") << "linked twice or not at all";
    }
}


// Mended: a change of record with the server gone let the read's failure out to the caller
// (the event loop's box, OK only). It shows the box once, with "Reessayer": pressed once the
// server is back, the window shows the next record and its partner; "Annuler" writes nothing,
// the entry keeps the partner it shows, and the same change goes through once the server is
// back. Mended next: after "Annuler" the record access stood on no record while the window
// showed the card; it stays on the card, so that an edit there is stored on it.
TEST_F(RemoteZeroOrOnePickReadTest, AChangeOfRecordWithTheServerAwayShowsTheBoxOnceAndWritesNothing)
{
    if (IsSkipped())
        return;
    const DbId other = StoreCard({{entrytest::kName, "Autre"}});
    xtomanytest::StoreLink(kAnnex, other, partner);
    Boxes stray([](wxDialog*) { return wxID_OK; });
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Reessayer" : "Annuler");
        Close();
        Open(entrytest::kOrdinary, card);
        ASSERT_NE(opened, nullptr);
        auto* entry = Only<CW::ZeroOrOneToXEntry>();
        ASSERT_NE(entry, nullptr);
        const DbId before = entry->GetCurrentTargetWindow();
        const wxString shown = entry->GetValue();
        const std::string links = Links();
        ASSERT_TRUE(CutAndRunShowsOneSaveBox(false, retry, [&] {
            EXPECT_NO_THROW(opened->ChangeEntry(other, MyArray<CW::TableRelation::LinkedTableInfo_t>()));
        }));
        EXPECT_EQ(Links(), links) << "written";
        if (retry) {
            EXPECT_EQ(Record().GetConfigurableWindowData().GetId(), other.GetId());
            EXPECT_TRUE(entry->GetCurrentTargetWindow() == partner);
            EXPECT_EQ(entry->GetValue(), "Annexe lue");
        } else {
            EXPECT_TRUE(entry->GetCurrentTargetWindow() == before);
            EXPECT_EQ(entry->GetValue(), shown);
            // Still on the card it shows, its values as shown: an edit there is stored on it.
            Boxes none([](wxDialog*) { return wxID_OK; });
            ExpectAnEditStoredOnTheCard(other);
            // The server back, the same change goes through.
            opened->ChangeEntry(other, MyArray<CW::TableRelation::LinkedTableInfo_t>());
            EXPECT_EQ(Record().GetConfigurableWindowData().GetId(), other.GetId());
            EXPECT_EQ(entry->GetValue(), "Annexe lue");
            EXPECT_EQ(std::count(none.captions.begin(), none.captions.end(), "Enregistrement impossible"), 0);
        }
    }
}

// Mended: a record lacking a bank row got it during the move, once the head and the rows
// before it had moved: a failed creation left the access on the other record while the window
// showed the card. The row is made before anything moves: "Reessayer" moves onto the record
// with its row made once; "Annuler" leaves the access on the card, an edit there stored on it.
TEST_F(RemoteZeroOrOnePickReadTest, AChangeOntoARecordLackingABankRowStaysPutWhenItsCreationFails)
{
    if (IsSkipped())
        return;
    const char* const insert = "INSERT INTO \"ConfigurableWindowTableDataTable\"";
    const auto last = [this] { return One("SELECT COALESCE(MAX(entry_id), 0) FROM \"ConfigurableWindowTableDataTable\""); };
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Reessayer" : "Annuler");
        Close();
        // The other card's table-bank rows (the last bank an access moves) are gone.
        const std::string before = last();
        const DbId other = StoreCard({{entrytest::kName, "Autre"}});
        Admin().Rows("DELETE FROM \"ConfigurableWindowTableDataTable\" WHERE entry_id > " + before);
        Open(entrytest::kOrdinary, card);
        ASSERT_NE(opened, nullptr);
        proxy->DropAround(LoopbackProxy::Commit::DropBeforeServer, insert);
        std::vector<std::string> captions;
        {
            Boxes boxes([&](wxDialog* dialog) {
                captions.push_back(dialog->GetTitle().ToStdString());
                return captions.size() == 1 ? (retry ? wxID_YES : wxID_NO) : wxID_CANCEL;
            });
            EXPECT_NO_THROW(opened->ChangeEntry(other, MyArray<CW::TableRelation::LinkedTableInfo_t>()));
        }
        EXPECT_NE(proxy->CutRequest().find(insert), std::string::npos) << "the request cut: " << proxy->CutRequest();
        EXPECT_EQ(captions, (std::vector<std::string>{"Enregistrement impossible"}));
        const std::string made = One("SELECT COUNT(*) FROM \"ConfigurableWindowTableDataTable\" WHERE entry_id > " + before);
        if (retry) {
            EXPECT_EQ(Record().GetConfigurableWindowData().GetId(), other.GetId());
            EXPECT_EQ(made, "1");
            EXPECT_EQ(entrytest::S(Record().GetTextEntries(entrytest::kName.Sub(), entrytest::kName.Index())), "Autre");
            continue;
        }
        EXPECT_EQ(made, "0");
        Boxes none([](wxDialog*) { return wxID_OK; });
        ExpectAnEditStoredOnTheCard(other);
        EXPECT_TRUE(none.captions.empty());
    }
}

}  // namespace
