// The record buttons ("Boutons" actions: save, cancel, new, remove and change to new, remove
// and close) pressed in the three windows that show them: a card window of its own, the card
// window of a tabbed search's record pane, and a window embedded by a container. Each acts on
// the record of the window it sits in; a deletion refused by the database shows its box once
// and keeps the window and its typing. Rows are read back from the file.

#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/ActionButton.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/WindowContainer.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "ConfigurableWindow/src/TopLevelWindow/ButtonActions.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/Specials/SpecialElementTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"

namespace specialtest {
// A namespace of its own: the tabbed search's cases, batched with these, use the same names.
namespace recordbuttons {
namespace {

using Kind = CW::MenuAndToolBar::ButtonActionTraits::Kind_t;
using CW::MenuAndToolBar::ButtonActionTraits;

const CW::WindowId kStation = CW::WindowId::From(63);
const CW::WindowId kHolder = CW::WindowId::From(64);
const CW::WindowId kDossier = CW::WindowId::From(65);

const Kind kKinds[] = {ButtonActionTraits::KIND_SAVE, ButtonActionTraits::KIND_CANCEL,
                       ButtonActionTraits::KIND_NEW, ButtonActionTraits::KIND_REMOVE_AND_NEW,
                       ButtonActionTraits::KIND_REMOVE_AND_CLOSE};

std::string ButtonName(uint32_t kind)
{
    return "bouton " + std::to_string(kind);
}

Buffer ButtonSection(uint32_t kind)
{
    Buffer data(100u);
    data << ButtonActionTraits::VERSION;
    ButtonActionTraits::Config_t config;
    config.kind = kind;
    ButtonActionTraits::Write(data, config);
    Buffer section(100u);
    section << CW::GenericActionButton::VERSION;
    static_cast<const Serialisable&>(MyString("Agir")).Serialise(section);
    section << CW::GenericActionButton::NO_ICON;
    static_cast<const Serialisable&>(
        CW::MenuAndToolBar::ActionHandlerManager::MakeStoredForm(ButtonActionTraits::Id(), data))
        .Serialise(section);
    return section;
}

// Records the title of every modal dialog, whatever its class, and closes it with OK.
class Boxes : public wxModalDialogHook {
public:
    Boxes() { Register(); }
    ~Boxes() override { Unregister(); }
    std::vector<std::string> titles;

protected:
    int Enter(wxDialog* dialog) override
    {
        titles.push_back(dialog->GetTitle().utf8_string());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

enum Host_t { RECORD_WINDOW, PANE, CONTAINER };
const char* const kHostNames[] = {"record window", "tabbed search's pane", "container"};

class RecordButtonsTest : public SpecialTest {
protected:
    void SetUp() override
    {
        SpecialTest::SetUp();
        CW::MenuAndToolBar::RegisterBuiltInActionTypes();
        AddEntry(entrytest::kOrdinary, CW::NormalGuiElement::TextType, entrytest::kName, entrytest::Blob("Nom"));
        for (Kind kind : kKinds) {
            const Buffer blob = entrytest::Blob(ButtonName(kind).c_str(), ButtonSection(kind));
            AddSpecial(ordinaryView, CW::SpecialGuiElement::TextActionButtonType, blob);
            AddSpecial(othersView, CW::SpecialGuiElement::TextActionButtonType, blob);
        }

        // The station: a tabbed search of one entry, the card search beside the card window.
        CW::SelectedEntryWindow::Config_t view;
        const DbId stationView = viewdef::StoreView(kStation.Val(), viewdef::ViewBlob("Vue", view));
        entrytest::StoreWindowType(kStation, "Poste", false, stationView, entrytest::kOtherTable);
        Buffer tabs(100u);
        tabs << CW::TabbedSearchElement::VERSION << uint32_t{1} << uint32_t{1} << CW::TabbedSearchElement::ENTRY_VERSION;
        MyString("Fiches").Serialise(tabs);
        tabs << int32_t{-1};
        MyArray<CW::WindowId> search, result;
        search.AddElement(entrytest::kSearch);
        result.AddElement(entrytest::kOrdinary);
        MyArray<MyString> names;
        names.AddElement(MyString(""));
        search.Serialise(tabs);
        result.Serialise(tabs);
        names.Serialise(tabs);
        AddSpecial(stationView, CW::SpecialGuiElement::TabbedSearchType, entrytest::Blob("Poste", tabs));

        // The holder: a card window embedding the card's "Autres" record. A container's path
        // follows one-to-many relations from child to parent only, so the record it shows is
        // always one the host's depends on: deleting it takes the host's along.
        const DbId holderView = viewdef::StoreView(kHolder.Val(), viewdef::ViewBlob("Vue", view));
        entrytest::StoreWindowType(kHolder, "Porteur", false, holderView);
        AddSpecial(holderView, CW::SpecialGuiElement::WindowContainerType,
                   CW::WindowContainer::MakeConfiguration(kOthers, ToOther(), entrytest::Blob("Conteneur")));

        // The file: a window of the "Autres" table embedding the "Autres" window, which shows
        // the file's own record (no relation between), and a save button of its own.
        const DbId dossierView = viewdef::StoreView(kDossier.Val(), viewdef::ViewBlob("Vue", view));
        entrytest::StoreWindowType(kDossier, "Dossier", false, dossierView, entrytest::kOtherTable);
        AddSpecial(dossierView, CW::SpecialGuiElement::WindowContainerType,
                   CW::WindowContainer::MakeConfiguration(kOthers, CW::RelationPath(), entrytest::Blob("Fiche")));
        AddSpecial(dossierView, CW::SpecialGuiElement::TextActionButtonType,
                   entrytest::Blob(kDossierSave, ButtonSection(ButtonActionTraits::KIND_SAVE)));
    }

    static constexpr const char* kDossierSave = "enregistrer le dossier";

    // The parent records the card is linked to.
    std::vector<std::string> ParentsOfCard()
    {
        std::vector<std::string> records;
        for (const auto& row : Query("SELECT Table1_CEID FROM ConfigurableWindowRelationData WHERE RelationId = " +
                                     std::to_string(kOthersOfCards.Val()) + " AND Table2_CEID = " +
                                     std::to_string(card.GetId()) + " AND COALESCE(DbSyncLocallyDeleted, 0) = 0"))
            records.push_back(row.at(0));
        return records;
    }

    static void Link(const CW::RelationId& relation, const DbId& from, const DbId& to)
    {
        ConfigurableWindowRelationDataAccess link;
        link.SetRelationId(relation);
        link.SetTable1(from);
        link.SetTable2(to);
        link.Save(true);
    }
    // A card as the world's, for the next case.
    void FreshRecords()
    {
        if (Live(otherRecord) == "0") {
            ConfigurableWindowDataAccess record(entrytest::kOtherTable, DbId(DbId::NEW_ID), false);
            record.SetTextEntries(MyString("Cabinet Sud"), entrytest::kName.Sub(), entrytest::kName.Index());
            record.Save(true, false);
            otherRecord = record.GetConfigurableWindowData();
        }
        card = StoreCard({{entrytest::kName, "Durand"}});
        Link(kOthersOfCards, otherRecord, card);
    }

    // Opens `host` on its record; the window holding the buttons and its record.
    CW::ConfigurableWindow* OpenHost(Host_t host, DbId& record)
    {
        switch (host) {
        case RECORD_WINDOW:
            record = card;
            return Open(entrytest::kOrdinary, card);
        case PANE: {
            record = card;
            if (Open(kStation, otherRecord) == nullptr || Only<CW::TabbedSearchElement>() == nullptr)
                return nullptr;
            const auto& entries = Only<CW::TabbedSearchElement>()->GetSearchAndResultEntries();
            CW::ConfigurableWindow* pane = entries.GetElement(0)->GetResultWindows().GetElement(0);
            pane->ChangeEntry(card, MyArray<CW::TableRelation::LinkedTableInfo_t>());
            return pane;
        }
        case CONTAINER:
            record = otherRecord;
            if (Open(kHolder, card) == nullptr || Only<CW::WindowContainer>() == nullptr)
                return nullptr;
            return Only<CW::WindowContainer>()->GetEmbeddedWindow();
        }
        return nullptr;
    }

    std::string Live(const DbId& record)
    {
        return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE entry_id = " +
                   std::to_string(record.GetId()) + " AND COALESCE(DbSyncLocallyDeleted, 0) = 0");
    }
    std::string StoredName(const DbId& record)
    {
        return One("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE COALESCE(DbSyncLocallyDeleted, 0) "
                   "= 0 AND SubTableId = 0 AND TableDataID_CEID = " +
                   std::to_string(record.GetId()));
    }
    void RefuseDeletions(bool refuse)
    {
        if (refuse) {
            Run("CREATE TEMP TRIGGER RefuseRemoval BEFORE DELETE ON ConfigurableWindowTableData BEGIN SELECT "
                "RAISE(ABORT, 'refused by the test'); END");
            Run("CREATE TEMP TRIGGER RefuseRemovalMark BEFORE UPDATE OF DbSyncLocallyDeleted ON "
                "ConfigurableWindowTableData WHEN NEW.DbSyncLocallyDeleted = 1 BEGIN SELECT RAISE(ABORT, 'refused "
                "by the test'); END");
        } else {
            Run("DROP TRIGGER IF EXISTS RefuseRemoval");
            Run("DROP TRIGGER IF EXISTS RefuseRemovalMark");
        }
    }

};

TEST_F(RecordButtonsTest, EachButtonActsOnTheRecordOfItsOwnWindow)
{
    enum Shows_t { TYPED, STORED, EMPTY };
    struct Case {
        Host_t host;
        Kind kind;
        bool refused;
        // After the press: the record still stored, the name stored, what the name's control
        // shows, what the host window was asked.
        bool live;
        bool typedStored;
        Shows_t shows;
        std::vector<int> ids;
    };
    const std::vector<int> none;
    const std::vector<Case> cases{
        {RECORD_WINDOW, ButtonActionTraits::KIND_SAVE, false, true, true, TYPED, none},
        {RECORD_WINDOW, ButtonActionTraits::KIND_CANCEL, false, true, false, TYPED, {wxID_CANCEL}},
        {RECORD_WINDOW, ButtonActionTraits::KIND_NEW, false, true, true, EMPTY, none},
        {RECORD_WINDOW, ButtonActionTraits::KIND_REMOVE_AND_NEW, false, false, false, EMPTY, none},
        {RECORD_WINDOW, ButtonActionTraits::KIND_REMOVE_AND_NEW, true, true, false, TYPED, none},
        {RECORD_WINDOW, ButtonActionTraits::KIND_REMOVE_AND_CLOSE, false, false, false, EMPTY, {wxID_REMOVE}},
        {RECORD_WINDOW, ButtonActionTraits::KIND_REMOVE_AND_CLOSE, true, true, false, TYPED, none},
        // The pane is no host of its own: cancelling gives up its typing, closing leaves the
        // deleted record for a new one, the station stays.
        {PANE, ButtonActionTraits::KIND_SAVE, false, true, true, TYPED, none},
        {PANE, ButtonActionTraits::KIND_CANCEL, false, true, false, STORED, none},
        {PANE, ButtonActionTraits::KIND_NEW, false, true, true, EMPTY, none},
        {PANE, ButtonActionTraits::KIND_REMOVE_AND_NEW, false, false, false, EMPTY, none},
        {PANE, ButtonActionTraits::KIND_REMOVE_AND_NEW, true, true, false, TYPED, none},
        {PANE, ButtonActionTraits::KIND_REMOVE_AND_CLOSE, false, false, false, EMPTY, none},
        {PANE, ButtonActionTraits::KIND_REMOVE_AND_CLOSE, true, true, false, TYPED, none},
        // The embedded record is the one deleted, and the host's card, which depends on it,
        // with it; cancelling is the host's, whose record the embedded one is part of; a new
        // record follows the host's save.
        {CONTAINER, ButtonActionTraits::KIND_SAVE, false, true, true, TYPED, none},
        {CONTAINER, ButtonActionTraits::KIND_CANCEL, false, true, false, TYPED, {wxID_CANCEL}},
        {CONTAINER, ButtonActionTraits::KIND_NEW, false, true, true, EMPTY, none},
        {CONTAINER, ButtonActionTraits::KIND_REMOVE_AND_NEW, false, false, false, EMPTY, none},
        {CONTAINER, ButtonActionTraits::KIND_REMOVE_AND_NEW, true, true, false, TYPED, none},
        {CONTAINER, ButtonActionTraits::KIND_REMOVE_AND_CLOSE, false, false, false, EMPTY, none},
        {CONTAINER, ButtonActionTraits::KIND_REMOVE_AND_CLOSE, true, true, false, TYPED, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kHostNames[c.host] << ", kind " << c.kind
                                        << (c.refused ? ", deletions refused" : ""));
        DbId record;
        CW::ConfigurableWindow* own = OpenHost(c.host, record);
        ASSERT_NE(own, nullptr);
        const std::string before = StoredName(record);
        ASSERT_EQ(Live(record), "1");
        ASSERT_EQ(Live(card), "1");
        const auto texts = guitest::All<CW::TextEntry>(own);
        ASSERT_EQ(texts.size(), 1u);
        CW::TextEntry& name = *texts.front();
        ASSERT_EQ(name.GetValue().utf8_string(), before);
        name.SetValue("Tapee");
        CW::TextActionButton* button = nullptr;
        for (auto* candidate : guitest::All<CW::TextActionButton>(own))
            if (S(candidate->GetName()) == ButtonName(c.kind))
                button = candidate;
        ASSERT_NE(button, nullptr);
        frame->ids.clear();

        RefuseDeletions(c.refused);
        Boxes boxes;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        guitest::ProcessPendingEvents();
        RefuseDeletions(false);

        // A refusal is reported once, as the deletion it was.
        EXPECT_EQ(boxes.titles, c.refused ? std::vector<std::string>{"Suppression impossible"} : std::vector<std::string>{});
        EXPECT_EQ(Live(record), c.live ? "1" : "0");
        if (c.live) {
            EXPECT_EQ(StoredName(record), c.typedStored ? "Tapee" : before);
        }
        // The host's own record goes only with its own window's, or with the embedded record
        // it depends on.
        if (c.host == PANE) {
            EXPECT_EQ(Live(otherRecord), "1");
        } else if (c.host == CONTAINER) {
            EXPECT_EQ(Live(card), c.live ? "1" : "0");
            // The card keeps its parent until a save replaces it.
            if (c.live) {
                EXPECT_EQ(ParentsOfCard(), std::vector<std::string>{std::to_string(otherRecord.GetId())});
            }
        }
        EXPECT_EQ(frame->ids, c.ids);
        const std::string shown = c.shows == TYPED ? "Tapee" : c.shows == STORED ? before : "";
        EXPECT_EQ(name.GetValue().utf8_string(), shown);
        if (c.refused) {
            // What was typed is stored by the next save.
            EXPECT_TRUE(own->Save(true));
            EXPECT_EQ(StoredName(record), "Tapee");
        }
        Close();
        FreshRecords();
    }
}

// "Nouveau" in a container: the host's save creates the new record and links the card to it in
// place of the one shown before, which stays stored; a failed save changes nothing and keeps
// all of it for the next.
TEST_F(RecordButtonsTest, ANewRecordInAContainerTakesTheShownOnesPlaceAtTheHostsSave)
{
    DbId record;
    CW::ConfigurableWindow* own = OpenHost(CONTAINER, record);
    ASSERT_NE(own, nullptr);
    CW::ConfigurableWindow* host = own->GetRootConfigurableWindow();
    CW::TextEntry& name = *guitest::All<CW::TextEntry>(own).front();
    CW::TextActionButton* button = nullptr;
    for (auto* candidate : guitest::All<CW::TextActionButton>(own))
        if (S(candidate->GetName()) == ButtonName(ButtonActionTraits::KIND_NEW))
            button = candidate;
    ASSERT_NE(button, nullptr);
    {
        Boxes boxes;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        guitest::ProcessPendingEvents();
        EXPECT_EQ(boxes.titles, std::vector<std::string>{});
    }
    ASSERT_EQ(name.GetValue().utf8_string(), "");
    name.SetValue("Neuf");

    const std::string records = "SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE COALESCE(DbSyncLocallyDeleted, 0) = 0";
    const std::string before = One(records);
    Run("CREATE TEMP TRIGGER RefuseLink BEFORE INSERT ON ConfigurableWindowRelationData BEGIN SELECT "
        "RAISE(ABORT, 'refused by the test'); END");
    {
        Boxes boxes;
        EXPECT_FALSE(host->Save(true));
        EXPECT_EQ(boxes.titles.size(), 1u);
    }
    Run("DROP TRIGGER RefuseLink");
    EXPECT_EQ(One(records), before);
    EXPECT_EQ(ParentsOfCard(), std::vector<std::string>{std::to_string(otherRecord.GetId())});
    EXPECT_EQ(name.GetValue().utf8_string(), "Neuf");

    EXPECT_TRUE(host->Save(true));
    const std::vector<std::string> linked = ParentsOfCard();
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_NE(linked[0], std::to_string(otherRecord.GetId()));
    EXPECT_EQ(One("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE SubTableId = 0 AND "
                  "TableDataID_CEID = " + linked[0]),
              "Neuf");
    EXPECT_EQ(StoredName(otherRecord), "Cabinet Sud");
    EXPECT_EQ(Live(card), "1");
    Close();
}

// "Nouveau" in a container that shows its host's own record (a window of the host's table, no
// relation between): the new record is the host's own; the caret in its name, real keys typed,
// "Enregistrer" (the container's or the host's) stores it as a new record beside the one shown
// before, which keeps its name. Mended: every save of it failed ("Invalid index : -1").
TEST_F(RecordButtonsTest, ANewRecordInAContainerOfTheHostsOwnRecordIsTheHostsNewRecord)
{
    const std::string others = "SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE TableId = " +
                               std::to_string(entrytest::kOtherTable.Val()) +
                               " AND COALESCE(DbSyncLocallyDeleted, 0) = 0";
    const auto find = [](CW::ConfigurableWindow* in, const std::string& name) {
        CW::TextActionButton* found = nullptr;
        for (auto* candidate : guitest::All<CW::TextActionButton>(in))
            if (S(candidate->GetName()) == name)
                found = candidate;
        return found;
    };
    for (const bool byHost : {false, true}) {
        SCOPED_TRACE(byHost ? "the host's save" : "the container's save");
        const std::string before = One(others);
        ASSERT_NE(Open(kDossier, otherRecord), nullptr);
        ASSERT_NE(Only<CW::WindowContainer>(), nullptr);
        CW::ConfigurableWindow* own = Only<CW::WindowContainer>()->GetEmbeddedWindow();
        ASSERT_NE(own, nullptr);
        CW::ConfigurableWindow* host = own->GetRootConfigurableWindow();
        ASSERT_NE(host, own);
        CW::TextEntry& name = *guitest::All<CW::TextEntry>(own).front();
        ASSERT_EQ(name.GetValue().utf8_string(), "Cabinet Sud");
        CW::TextActionButton* newButton = find(own, ButtonName(ButtonActionTraits::KIND_NEW));
        CW::TextActionButton* save =
            byHost ? find(host, kDossierSave) : find(own, ButtonName(ButtonActionTraits::KIND_SAVE));
        ASSERT_NE(newButton, nullptr);
        ASSERT_NE(save, nullptr);

        Boxes boxes;
        frame->Raise();
        ASSERT_TRUE(realpointer::ClickAt(realpointer::Centre(newButton->GetScreenRect())));
        ASSERT_TRUE(guitest::WaitUntil([&] { return name.GetValue().empty(); })) << "no new record shows";
        EXPECT_EQ(host->GetDataAccessor(CW::RelationPath(), host->GetMainTableId()).GetConfigurableWindowData(),
                  DbId(DbId::NEW_ID));
        wxUIActionSimulator().Text("Zeta");
        ASSERT_TRUE(guitest::WaitUntil([&] { return name.GetValue() == "Zeta"; }))
            << "the name shows \"" << name.GetValue().utf8_string() << "\"";
        ASSERT_TRUE(realpointer::ClickAt(realpointer::Centre(save->GetScreenRect())));
        const auto made = [&] {
            return host->GetDataAccessor(CW::RelationPath(), host->GetMainTableId()).GetConfigurableWindowData();
        };
        EXPECT_TRUE(guitest::WaitUntil([&] { return made().GetId() >= 0; })) << "not saved";
        guitest::ProcessPendingEvents();
        EXPECT_EQ(boxes.titles, std::vector<std::string>{});
        EXPECT_EQ(StoredName(made()), "Zeta");
        EXPECT_EQ(One(others), std::to_string(std::stoi(before) + 1));
        EXPECT_EQ(StoredName(otherRecord), "Cabinet Sud");
        EXPECT_EQ(own->GetDataAccessor(CW::RelationPath(), own->GetMainTableId()).GetConfigurableWindowData(), made());
        EXPECT_FALSE(host->NewEntriesAreModified());
        Close();
    }
}

// The warnings and errors the toolkit's log receives while it lives (the program's log target
// shows each in a box).
class WarningsHeard : public wxLog {
public:
    WarningsHeard() : previous(wxLog::SetActiveTarget(this)) {}
    ~WarningsHeard() override { wxLog::SetActiveTarget(previous); }
    std::vector<std::string> lines;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            lines.push_back(text.utf8_string());
    }

private:
    wxLog* previous;
};

// A host whose user let go what could not be saved (its close's question answered Yes) gives
// up its new record too: the window's end neither stores it nor tries to, whose failure nobody
// could be asked about there. Mended: the end's save failed again and the toolkit's box said
// so in English after the question.
TEST_F(RecordButtonsTest, ANewRecordLetGoAtTheHostsCloseIsNotSavedAgainAtTheWindowsEnd)
{
    CW::ConfigurableWindow* own = Open(kOthers, DbId(DbId::NEW_ID));
    ASSERT_NE(own, nullptr);
    guitest::All<CW::TextEntry>(own).front()->SetValue("Perdue");
    Run("CREATE TEMP TRIGGER RefuseRecord BEFORE INSERT ON ConfigurableWindowTableData BEGIN SELECT "
        "RAISE(ABORT, 'refused by the test'); END");
    {
        Boxes boxes;
        EXPECT_FALSE(own->Save(true));
        EXPECT_EQ(boxes.titles.size(), 1u) << "the save's failure, told";
    }
    WarningsHeard warnings;
    CW::TargetWindow::DiscardAll(*frame);
    Close();
    guitest::ProcessPendingEvents();
    Run("DROP TRIGGER RefuseRecord");
    EXPECT_EQ(warnings.lines, std::vector<std::string>{});
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Perdue'"), "0");
}

// The buttons that show a new record leave the caret in the window's first field, as the
// window's opening does: what is typed right after the click, by real keys, is the new
// record's name.
TEST_F(RecordButtonsTest, TheCaretIsInTheFirstFieldAfterANewRecordShows)
{
    const struct {
        Host_t host;
        Kind kind;
    } cases[] = {{RECORD_WINDOW, ButtonActionTraits::KIND_NEW},
                 {PANE, ButtonActionTraits::KIND_NEW},
                 {RECORD_WINDOW, ButtonActionTraits::KIND_REMOVE_AND_NEW},
                 {PANE, ButtonActionTraits::KIND_REMOVE_AND_NEW},
                 {PANE, ButtonActionTraits::KIND_REMOVE_AND_CLOSE},
                 {CONTAINER, ButtonActionTraits::KIND_NEW},
                 {CONTAINER, ButtonActionTraits::KIND_REMOVE_AND_NEW},
                 {CONTAINER, ButtonActionTraits::KIND_REMOVE_AND_CLOSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << kHostNames[c.host] << ", kind " << c.kind);
        DbId record;
        CW::ConfigurableWindow* own = OpenHost(c.host, record);
        ASSERT_NE(own, nullptr);
        CW::TextEntry& name = *guitest::All<CW::TextEntry>(own).front();
        CW::TextActionButton* button = nullptr;
        for (auto* candidate : guitest::All<CW::TextActionButton>(own))
            if (S(candidate->GetName()) == ButtonName(c.kind))
                button = candidate;
        ASSERT_NE(button, nullptr);
        frame->Raise();
        ASSERT_TRUE(realpointer::ClickAt(realpointer::Centre(button->GetScreenRect())));
        ASSERT_TRUE(guitest::WaitUntil([&] { return name.GetValue().empty(); })) << "no new record shows";
        wxUIActionSimulator().Text("Zeta");
        EXPECT_TRUE(guitest::WaitUntil([&] { return name.GetValue() == "Zeta"; }))
            << "the name shows \"" << name.GetValue().utf8_string() << "\"";
        EXPECT_EQ(S(own->GetDataAccessor(CW::RelationPath(), own->GetMainTableId())
                        .GetTextEntries(entrytest::kName.Sub(), entrytest::kName.Index())),
                  "Zeta");
        // A new card needs the parent record that only the container's window shows (it is
        // the new record there): those rows are saved, and the host's card, new too after the
        // deletion, is linked to it.
        if (c.host == CONTAINER) {
            CW::ConfigurableWindow* host = own->GetRootConfigurableWindow();
            EXPECT_TRUE(host->Save(true));
            const DbId made = own->GetDataAccessor(CW::RelationPath(), own->GetMainTableId()).GetConfigurableWindowData();
            ASSERT_GE(made.GetId(), 0);
            EXPECT_EQ(StoredName(made), "Zeta");
            const DbId hostRecord = host->GetDataAccessor(CW::RelationPath(), host->GetMainTableId()).GetConfigurableWindowData();
            EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowRelationData WHERE RelationId = " +
                          std::to_string(kOthersOfCards.Val()) + " AND Table1_CEID = " + std::to_string(made.GetId()) +
                          " AND Table2_CEID = " + std::to_string(hostRecord.GetId()) +
                          " AND COALESCE(DbSyncLocallyDeleted, 0) = 0"),
                      "1");
        }
        Close();
        FreshRecords();
    }
}

}  // namespace
}  // namespace recordbuttons
}  // namespace specialtest
