// The window and selector list editor on a local cache made by the packaged script, opened
// through its entry point; the context menu's items are sent as the menu would send them, after
// a right click on the row.

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/msgdlg.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/WindowListEditor.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/StoredSizerIdentity.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;
using namespace designdialogs;
using dialoganswers::Answer;
using dialoganswers::Choose;
using dialoganswers::Drive;
using dialoganswers::Type;
using WindowList = Drive<SelectorConfigurator::Dialog>;
using Listed = MyArray<ConfigurableWindowWindowTypeAccess::GetAllResult_t>;

// Opens the list editor through SelectorConfigurator::EditSelectors and checks what it shows and
// stores, against rows the fixture writes through the facades. EditWith lines up one expectation
// per modal dialog, in the order they will open: the list itself first, driven by a lambda, then
// the choices, questions and name entries its actions bring up. The lambda runs while the list is
// open, so it can read the columns; after the list has closed, SQL queries read the database.
// MenuItem and PressButton return once the dialogs they raise have been answered.
void MenuItem(wxWindow* dialog, int row, int id)
{
    EXPECT_TRUE(ContextMenuItem(dialog, row, id));
}

class WindowListTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        using ConfiguredTableTypes::Layout;
        // The table choice offers these two in this order, so Choose(0) means Cabinets (1) and
        // Choose(1) means Patients (2).
        ConfiguredTableTypes::Store(1, "Cabinets", Layout{}, {});
        ConfiguredTableTypes::Store(2, "Patients", Layout{}, {});
        // Register returns the set it replaces. It is taken before Install runs, so that TearDown
        // can put back what was in force before the test.
        former = DesignDialogs::Register(DesignDialogs_t());
        ConfiguratorDialogs::Install();
    }
    void TearDown() override
    {
        DesignDialogs::Register(former);
        FacadeTest::TearDown();
    }
    // Main table 2 is fixed here. NEW_ID as the selector means that the window has no selector row
    // yet, the state from which the first selector edit starts.
    static DbId StoreWindow(int32_t id, const char* name, int32_t order, bool search = false)
    {
        ConfigurableWindowWindowTypeAccess window;
        window.SetWindowId(WindowId::From(id));
        window.SetName(MyString("%s", name));
        window.SetIsForSearch(Bool(search));
        window.SetMainTableId(TableId::From(2));
        window.SetDisplayOrder(Int32(order));
        window.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
        window.SetSelectorId(DbId(DbId::NEW_ID));
        window.Save(true);
        return window.GetConfigurableWindowWindowTypeID();
    }
    static DbId StoreView(int32_t id)
    {
        ConfigurableWindowWindowEntryAccess entry;
        entry.SetWindowId(WindowId::From(id));
        entry.Save(true);
        return entry.GetConfigurableWindowWindowEntryID();
    }
    // Parent NEW_ID puts the sizer at the top level; the returned identity serves as the parent of
    // the rows stored inside it.
    static DbId StoreSizer(const DbId& view, const DbId& parent)
    {
        ConfigurableWindowGUISizerAccess sizer;
        sizer.SetWindowEntryID(view);
        sizer.SetParentGUISizerID(parent);
        sizer.Save(true);
        return sizer.GetConfigurableWindowGUISizerID();
    }
    // A field, special or table link row.
    template <class Row>
    static void StoreEntry(const DbId& view, const DbId& parent)
    {
        Row row;
        row.SetWindowEntryID(view);
        row.SetParentGUISizerID(parent);
        row.Save(true);
    }
    // A layout of window `id`: a sizer holding a sizer with a field, a special and a table link.
    static void StoreLayout(int32_t id)
    {
        const DbId view = StoreView(id);
        // The inner call stores the outer sizer first, and its identity becomes the parent of the
        // second. One layout thus counts as 1/2/1/1/1 in LayoutRows.
        const DbId parent = StoreSizer(view, StoreSizer(view, DbId(DbId::NEW_ID)));
        StoreEntry<ConfigurableWindowGUIEntryAccess>(view, parent);
        StoreEntry<ConfigurableWindowGUISpecialEntryAccess>(view, parent);
        StoreEntry<ConfigurableWindowTableLinkEntryAccess>(view, parent);
    }
    // The live rows of each layout table, "entries/sizers/fields/specials/links".
    std::string LayoutRows()
    {
        std::string counts;
        for (const char* table : {"ConfigurableWindowWindowEntry", "ConfigurableWindowGUISizer", "ConfigurableWindowGUIEntry",
                                  "ConfigurableWindowGUISpecialEntry", "ConfigurableWindowTableLinkEntry"})
            counts += (counts.empty() ? "" : "/") +
                      One(std::string("SELECT COUNT(*) FROM ") + table + " WHERE DbSyncLocallyDeleted=0");
        return counts;
    }
    template <class... Answers>
    void EditWith(std::function<int(SelectorConfigurator::Dialog*)> act, const Answers&... answers)
    {
        // wxTEST_DIALOG's own expansion, for a list of answers.
        wxTEST_DIALOG_HOOK_CLASS hook(__FILE__, __LINE__, "EditWith");
        // The hook keeps pointers to its expectations, so this one is a named local that lives
        // until EditSelectors returns; the answers live in the caller for that time.
        const WindowList list(std::move(act));
        hook.AddExpectation(list);
        (hook.AddExpectation(answers), ...);
        SelectorConfigurator::EditSelectors(nullptr);
        // A dialog that should have opened but didn't leaves its answer unused, and this check
        // reports it.
        hook.CheckUnmetExpectations();
    }
    // "id:name:search:order" of the stored windows by order.
    Texts Stored()
    {
        // The text ends with the main table's number, as in "4:Fiche patient:1:1:2". Windows of
        // equal order follow entry_id, which keeps the result stable.
        Texts texts;
        for (const auto& row : Query("SELECT WindowId, Name, IsForSearch, DisplayOrder, MainTableId FROM "
                                     "ConfigurableWindowWindowType WHERE DbSyncLocallyDeleted=0 ORDER BY DisplayOrder, entry_id"))
            texts.push_back(row.at(0) + ":" + row.at(1) + ":" + row.at(2) + ":" + row.at(3) + ":" + row.at(4));
        return texts;
    }

    DesignDialogs_t former;
};

// The next number is one above the largest listed and at least 1, whatever the listing order: {7,
// 3, -1} gives 8, and so does {-1, 1, 7}, although 2 is free. The main window's -1 alone gives 1,
// not 0.
TEST_F(WindowListTest, NextNumbers)
{
    struct Case {
        std::vector<int32_t> listed;
        int32_t next;
    } cases[] = {{{}, 1}, {{-1}, 1}, {{-1, 1, 7}, 8}, {{7, 3, -1}, 8}, {{0}, 1}};
    for (const Case& c : cases) {
        Listed listed;
        for (int32_t id : c.listed) {
            ConfigurableWindowWindowTypeAccess::GetAllResult_t row;
            row.WindowId = WindowId::From(id);
            listed.AddElement(row);
        }
        EXPECT_EQ(SelectorConfigurator::Dialog::NextWindowId(listed).Val(), c.next) << c.listed.size();
    }
}

// With no window stored, opening the list is enough to store a main one: number -1, order 0, not
// for search, and the invalid table's number.
TEST_F(WindowListTest, OpeningLeavesExactlyOneMainWindow)
{
    EditWith([](SelectorConfigurator::Dialog* dialog) {
        EXPECT_EQ(dialog->GetTitle().ToStdString(), "Configuration des fenetre");
        EXPECT_EQ(Column(dialog, 0), Texts{"Fenetre principale"});
        EXPECT_EQ(Column(dialog, 1), Texts{"non"});
        EXPECT_EQ(Column(dialog, 2), Texts{std::string(Selector::GetSelectorTypeName(Selector::DEFAULT_SELECTOR_ID).GetCString())});
        return wxID_OK;
    });
    EXPECT_EQ(Stored(), Texts{"-1:Fenetre principale:0:0:2147483647"});

    // A second row numbered -1 now stands beside the one made above, with order 5 against 0. The
    // list must still show a single main window, here the earlier one.
    StoreWindow(-1, "Seconde principale", 5);
    StoreWindow(3, "Patient", 1);
    EditWith([](SelectorConfigurator::Dialog* dialog) {
        EXPECT_EQ(Column(dialog, 0), (Texts{"Fenetre principale", "Patient"}));
        return wxID_OK;
    });
}

TEST_F(WindowListTest, AddingNumbersAfterTheLargestAndCancellingStoresNothing)
{
    StoreWindow(-1, "Principale", 0);
    StoreWindow(1, "Patient", 1);
    StoreWindow(7, "Cabinet", 2);
    std::vector<std::string> tables;
    auto add = [](SelectorConfigurator::Dialog* dialog) {
        PressButton(dialog, "Ajouter");
        return wxID_OK;
    };
    // Cancelling the table choice ends the action: no further answer is listed, so a question
    // opening after it would fail the test. The next run goes on to the name, the last of three
    // dialogs, and cancels there.
    EditWith(add, Choose(-1, &tables));
    EditWith(add, Choose(0), Answer(wxID_YES), Type("", false));
    EXPECT_EQ(Stored().size(), 3u);
    EXPECT_EQ(tables, (Texts{"Cabinets", "Patients"}));

    EditWith(
        [](SelectorConfigurator::Dialog* dialog) {
            PressButton(dialog, "Ajouter");
            EXPECT_EQ(Column(dialog, 0), (Texts{"Principale", "Patient", "Cabinet", "Recherche cabinets"}));
            EXPECT_EQ(Column(dialog, 1).back(), "oui");
            return wxID_OK;
        },
        Choose(0), Answer(wxID_YES), Type("Recherche cabinets"));
    // Number 8 follows the largest, 7, and order 3 follows 2; the final 1 is Cabinets, the first
    // choice.
    EXPECT_EQ(Stored().back(), "8:Recherche cabinets:1:3:1");
}

TEST_F(WindowListTest, RenameAndSearchSwitchStoreAtOnce)
{
    StoreWindow(-1, "Principale", 0);
    StoreWindow(4, "Patient", 1);
    EditWith(
        [](SelectorConfigurator::Dialog* dialog) {
            // The name entries use up the answers in order: this rename takes "Fiche patient", the
            // one on row 0 takes the cancelled "x". The search switch between them asks nothing.
            MenuItem(dialog, 1, SelectorConfigurator::Dialog::RenameMenuId());
            MenuItem(dialog, 1, SelectorConfigurator::Dialog::SearchMenuId());
            EXPECT_EQ(Column(dialog, 1), (Texts{"non", "oui"}));
            MenuItem(dialog, 0, SelectorConfigurator::Dialog::RenameMenuId());  // cancelled
            return wxID_OK;
        },
        Type("Fiche patient"), Type("x", false));
    EXPECT_EQ(Stored(), (Texts{"-1:Principale:0:0:2", "4:Fiche patient:1:1:2"}));
}

TEST_F(WindowListTest, DeletingAWindowRemovesItsLayoutsSoThatItsNumberStartsEmpty)
{
    StoreWindow(-1, "Principale", 0);
    StoreWindow(2, "Patient", 1);
    StoreWindow(5, "Cabinet", 2);
    StoreLayout(5);
    StoreLayout(5);
    StoreLayout(2);
    EXPECT_EQ(LayoutRows(), "3/6/3/3/3");
    EditWith(
        [](SelectorConfigurator::Dialog* dialog) {
            MenuItem(dialog, 2, SelectorConfigurator::Dialog::SuppressMenuId());  // declined
            // The No given to the first call must leave the row in place, since this call has to
            // find Cabinet at row 2 again.
            MenuItem(dialog, 2, SelectorConfigurator::Dialog::SuppressMenuId());
            EXPECT_EQ(Column(dialog, 0), (Texts{"Principale", "Patient"}));
            return wxID_OK;
        },
        Answer(wxID_NO), Answer(wxID_YES));
    EXPECT_EQ(LayoutRows(), "1/2/1/1/1");
    EXPECT_EQ(ConfigurableWindowWindowEntryAccess::GetByWindowId(WindowId::From(5)).GetSize(), 0u);

    // The freed number is given again, to a window without layouts.
    EditWith(
        [](SelectorConfigurator::Dialog* dialog) {
            PressButton(dialog, "Ajouter");
            return wxID_OK;
        },
        Choose(1), Answer(wxID_NO), Type("Nouvelle"));
    // The largest number left is 2, so the new window gets 3, with order 2 after 0 and 1, and
    // table 2 from Choose(1).
    EXPECT_EQ(Stored().back(), "3:Nouvelle:0:2:2");
}

// A sizer with the identity of its own ancestor turns the parent links into a loop: looking up
// children by that identity leads back to the row itself. The removal must still end, and take
// each row away once.
TEST_F(WindowListTest, DeletingAWindowWithDamagedSizerRowsRemovesEachRowOnce)
{
    StoreWindow(-1, "Principale", 0);
    StoreWindow(2, "Patient", 1);
    StoreWindow(5, "Cabinet", 2);
    StoreLayout(2);
    // Sizer rows as a peer may write them: one with the top level's identity, one with its
    // parent's, one with its grandparent's.
    const DbId top(DbId::NEW_ID);
    const DbId view = StoreView(5);
    // Its identity equals the parent that top-level sizers name, so the top level reappears
    // beneath it, itself included.
    Run(storedsizers::SetIdentity(StoreSizer(view, top), -1, -1, -1));
    const DbId box = StoreSizer(view, top);
    StoreEntry<ConfigurableWindowGUIEntryAccess>(view, box);
    // Parent and identity are now the same: a loop of one step.
    Run(storedsizers::CopyIdentity(StoreSizer(view, box), box));
    const DbId outer = StoreSizer(view, top);
    const DbId middle = StoreSizer(view, outer);
    StoreEntry<ConfigurableWindowGUISpecialEntryAccess>(view, middle);
    // Here the loop has two steps, from outer to middle and back to outer.
    Run(storedsizers::CopyIdentity(StoreSizer(view, middle), outer));
    // Window 5 adds one view, six sizers, a field and a special to the 1/2/1/1/1 of window 2.
    EXPECT_EQ(LayoutRows(), "2/8/2/2/1");
    EditWith(
        [](SelectorConfigurator::Dialog* dialog) {
            MenuItem(dialog, 2, SelectorConfigurator::Dialog::SuppressMenuId());
            EXPECT_EQ(Column(dialog, 0), (Texts{"Principale", "Patient"}));
            return wxID_OK;
        },
        Answer(wxID_YES));
    EXPECT_EQ(LayoutRows(), "1/2/1/1/1");
}

// Mended: the failure reached the event loop's box, and the layout row whose removal the
// database refused stayed pending after the rollback, for the next flush to remove. Now the
// write's box once, the window still listed, and nothing of the removal stored then or later.
TEST_F(WindowListTest, AFailingLayoutRemovalKeepsTheWindow)
{
    StoreWindow(-1, "Principale", 0);
    StoreWindow(5, "Cabinet", 1);
    StoreLayout(5);
    // A row removed from this cache is marked by an UPDATE of DbSyncLocallyDeleted, so a trigger
    // on UPDATE is enough to make the link's removal fail.
    Run("CREATE TRIGGER refuse_link BEFORE UPDATE ON ConfigurableWindowTableLinkEntry BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    std::vector<std::string> captions;
    Texts shown;
    EditWith(
        [&shown](SelectorConfigurator::Dialog* dialog) {
            MenuItem(dialog, 1, SelectorConfigurator::Dialog::SuppressMenuId());
            shown = Column(dialog, 0);
            return wxID_OK;
        },
        Answer(wxID_YES), Drive<wxMessageDialog>([&captions](wxMessageDialog* box) {
            captions.push_back(box->GetTitle().ToStdString());
            return wxID_OK;
        }));
    // The trigger goes before the flushes below: a removal still pending would then succeed and
    // show in LayoutRows, where the trigger would have hidden it.
    Run("DROP TRIGGER refuse_link");
    EXPECT_EQ(captions, (std::vector<std::string>{"Enregistrement impossible"}));
    EXPECT_EQ(shown, (Texts{"Principale", "Cabinet"}));
    ConfigurableWindowWindowEntryAccess::FlushAll();
    ConfigurableWindowTableLinkEntryAccess::FlushAll();
    EXPECT_EQ(LayoutRows(), "1/2/1/1/1");
    EXPECT_EQ(Stored().size(), 2u);
}

}  // namespace

namespace {

// The selector row is stored before its editor is answered: the editor is cancelled here, yet the
// row exists afterwards and the window refers to it.
TEST_F(WindowListTest, TheFirstSelectorEditStoresTheSelectorRowInTheWindow)
{
    StoreWindow(-1, "Principale", 0);
    StoreWindow(4, "Patient", 1);
    EditWith(
        [](SelectorConfigurator::Dialog* dialog) {
            GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 1, 2);
            return wxID_OK;
        },
        Drive<wxDialog>([](wxDialog*) { return wxID_CANCEL; }));
    const std::string selector =
        One("SELECT SelectorId_CEID FROM ConfigurableWindowWindowType WHERE WindowId=4 AND DbSyncLocallyDeleted=0");
    EXPECT_NE(selector, "-1");
    // Counted without the DbSyncLocallyDeleted filter, so a row made and then marked as removed
    // would be noticed too.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowSelector WHERE WindowId=4"), "1");

    // Editing again opens the same row and changes nothing; a cancelled kind choice neither.
    std::vector<std::string> kinds;
    EditWith(
        [](SelectorConfigurator::Dialog* dialog) {
            // A double click in the name column opens the selector's editor as well, as column 2
            // did above.
            GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 1, 0);
            MenuItem(dialog, 1, SelectorConfigurator::Dialog::ChangeMenuId());
            return wxID_OK;
        },
        Drive<wxDialog>([](wxDialog*) { return wxID_CANCEL; }), Choose(-1, &kinds));
    EXPECT_EQ(One("SELECT SelectorId_CEID FROM ConfigurableWindowWindowType WHERE WindowId=4 AND DbSyncLocallyDeleted=0"),
              selector);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowSelector WHERE WindowId=4"), "1");
    EXPECT_FALSE(kinds.empty());
}

}  // namespace
