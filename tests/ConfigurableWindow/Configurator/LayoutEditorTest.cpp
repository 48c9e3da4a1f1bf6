// The window layout editor on the field entries' "Tulvo.db3" world: a view holding a box
// "colonne" with the entries "Nom" and "Notes", then the entry "Ville". The dialog runs
// modally for real and is driven from the event loop: tree items selected, tools and buttons
// clicked, grid cells set with their cell-changed event, prompts answered through wxTEST_DIALOG.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stc/stc.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/GridCellSelectors.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ElementDropTarget.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ParameterGrid.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ViewConfiguratorDialog.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/StoredSizerIdentity.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/SearchResultTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/XToManyTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealDialogs.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"
#include "Utilities/Translation.h"

namespace layouteditortest {

using namespace entrytest;
using CW::ViewConfigurator;
using CW::ViewConfiguratorDialog;
using dialoganswers::Answer;
using dialoganswers::Drive;
using designdialogs::EditCell;
using designdialogs::GridClick;
using designdialogs::Texts;
using designdialogs::Tool;
using Editor = ViewConfiguratorDialog;

void Press(wxWindow* dialog, const char* label)
{
    for (wxButton* button : guitest::All<wxButton>(dialog)) {
        if (button->GetLabel() != label)
            continue;
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
        return;
    }
    ADD_FAILURE() << "no button " << label;
}

// "label(child,child...)" of the tree below `item`.
std::string Shape(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    std::string text(tree.GetItemText(item).utf8_str());
    wxTreeItemIdValue cookie;
    std::string children;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        children += (children.empty() ? "" : ",") + Shape(tree, child);
    return children.empty() ? text : text + "(" + children + ")";
}

std::string Shape(Editor* editor)
{
    return Shape(*editor->GetTree(), editor->GetTree()->GetRootItem());
}

// The item labelled `label` (depth first), invalid when none.
wxTreeItemId Item(wxTreeCtrl& tree, const std::string& label, wxTreeItemId from = wxTreeItemId())
{
    if (!from.IsOk())
        from = tree.GetRootItem();
    if (std::string(tree.GetItemText(from).utf8_str()) == label)
        return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(from, cookie); child.IsOk(); child = tree.GetNextChild(from, cookie))
        if (wxTreeItemId found = Item(tree, label, child); found.IsOk())
            return found;
    return wxTreeItemId();
}

void Select(Editor* editor, const std::string& label)
{
    const wxTreeItemId item = Item(*editor->GetTree(), label);
    ASSERT_TRUE(item.IsOk()) << label;
    editor->GetTree()->SelectItem(item);
}

// The grid row whose name is `name`; -1 when none.
int Row(Editor* editor, const std::string& name)
{
    wxGrid& grid = *editor->GetGrid();
    for (int r = 0; r < grid.GetNumberRows(); ++r)
        if (grid.GetCellValue(r, 0).ToStdString() == name)
            return r;
    return -1;
}

class LayoutEditorTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        former = CW::DesignDialogs::Register(CW::DesignDialogs_t());
        CW::ConfiguratorDialogs::Install();
        column = viewdef::StoreSizer(ordinaryView, viewdef::kTop, CW::SizerElement::BoxSizer, 0,
                                     Blob("colonne", viewdef::BoxRecord(wxVERTICAL)));
        name = AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Nom"), kCards, column);
        notes = AddEntry(kOrdinary, CW::NormalGuiElement::MultiLineTextType, kNotes, Blob("Notes"), kCards, column);
        city = AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kCity, Blob("Ville"));
    }
    void TearDown() override
    {
        CW::DesignDialogs::Register(former);
        EntryTest::TearDown();
    }

    // Runs `open` (an entry point) with `act` called on the open editor from the event loop;
    // an editor still open after `act` is cancelled. With `inputCloses`, the input `act` sent
    // last closes the editor once its own loop reads it (an end read in a loop nested in it
    // would stop that loop instead of the editor's); the editor is cancelled, and the test
    // fails, when it stays open.
    void WithEditor(const std::function<void(Editor*)>& act, const std::function<void()>& open,
                    bool inputCloses = false)
    {
        bool acted = false;
        bool stayedOpen = false;
        wxTimer fallback;
        wxTheApp->CallAfter([&] {
            Editor* editor = nullptr;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* found = dynamic_cast<Editor*>(window); found != nullptr && found->IsModal())
                    editor = found;
            if (editor == nullptr)
                return;
            acted = true;
            act(editor);
            if (!editor->IsModal())
                return;
            if (!inputCloses || testing::Test::HasFatalFailure()) {
                editor->EndModal(wxID_CANCEL);
                return;
            }
            fallback.Bind(wxEVT_TIMER, [&, editor](wxTimerEvent&) {
                stayedOpen = editor->IsModal();
                if (stayedOpen)
                    editor->EndModal(wxID_CANCEL);
            });
            fallback.StartOnce(5000);
        });
        open();
        fallback.Stop();
        EXPECT_TRUE(acted) << "the editor did not open";
        EXPECT_FALSE(stayedOpen) << "the editor stayed open";
    }

    // The layout of `entry` as the editor shows it.
    std::string StoredShape(const DbId& entry)
    {
        std::string shape;
        WithEditor([&](Editor* editor) { shape = Shape(editor); },
                   [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, entry); });
        return shape;
    }

    // Every stored definition row, deleted ones included, as text.
    std::vector<std::vector<std::string>> Rows()
    {
        auto rows = Query("SELECT * FROM ConfigurableWindowGUIEntry ORDER BY entry_id");
        for (auto& row : Query("SELECT * FROM ConfigurableWindowGUISizer ORDER BY entry_id"))
            rows.push_back(row);
        for (auto& row : Query("SELECT * FROM ConfigurableWindowWindowEntry ORDER BY entry_id"))
            rows.push_back(row);
        return rows;
    }
    int Count(const char* table)
    {
        return std::stoi(Query(std::string("SELECT COUNT(*) FROM ") + table + " WHERE DbSyncLocallyDeleted = 0")[0][0]);
    }

    CW::DesignDialogs_t former;
    DbId column, name, notes, city;
};

TEST_F(LayoutEditorTest, CreateAndCopyGiveTheSavedEntryOnOkOnly)
{
    const std::string source = "Vue(colonne(Nom,Notes),Ville)";
    ASSERT_EQ(StoredShape(ordinaryView), source);
    struct Case {
        const char* what;
        bool copy;
        bool ok;
        std::string shape;  // of the new entry
    };
    const std::vector<Case> cases{{"create cancelled", false, false, ""},
                                  {"create confirmed", false, true, "Nouvelle vue"},  // the root only
                                  {"copy cancelled", true, false, ""},
                                  {"copy confirmed", true, true, source}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Rows();
        const int views = Count("ConfigurableWindowWindowEntry");
        DbId created(DbId::NEW_ID);
        bool result = !c.ok;
        WithEditor([&](Editor* editor) { Press(editor, c.ok ? "OK" : "Annuler"); },
                   [&] {
                       result = c.copy ? CW::ViewConfigurator::Copy(frame, kOrdinary, ordinaryView, created)
                                       : CW::ViewConfigurator::Create(frame, kOrdinary, created);
                   });
        EXPECT_EQ(result, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(created == DbId(DbId::INVALID_ID));
            EXPECT_EQ(Rows(), before);
            continue;
        }
        EXPECT_EQ(Count("ConfigurableWindowWindowEntry"), views + 1);
        EXPECT_FALSE(created == ordinaryView);
        EXPECT_EQ(StoredShape(created), c.shape);
        // The source's rows are as they were.
        const auto after = Rows();
        for (const auto& row : before)
            EXPECT_NE(std::find(after.begin(), after.end(), row), after.end());
    }
    EXPECT_EQ(StoredShape(ordinaryView), source);
}

// OK writes every row of the view back as row objects on the rows write them, whether
// something else holds the rows or not: rows changed behind the editor (their positions, the
// view's record, the modification marks) come out the same either way, and as the editor has them.
TEST_F(LayoutEditorTest, OkWritesEachRowAsARowObjectOnItWould)
{
    const auto saved = [&](bool held) {
        WithEditor(
            [&](Editor* editor) {
                Run("UPDATE ConfigurableWindowGUIEntry SET DisplayOrder = DisplayOrder + 1000, DbSyncLocallyModified = 0");
                Run("UPDATE ConfigurableWindowGUISizer SET DisplayOrder = DisplayOrder + 1000, DbSyncLocallyModified = 0");
                Run("UPDATE ConfigurableWindowWindowEntry SET DisplayData = x'00', DbSyncLocallyModified = 0 WHERE entry_id = " +
                    std::to_string(ordinaryView.GetId()));
                // Rows held by row objects are written through them.
                std::vector<std::unique_ptr<ConfigurableWindowGUIEntryAccess>> entries;
                std::vector<std::unique_ptr<ConfigurableWindowGUISizerAccess>> sizers;
                std::vector<std::unique_ptr<ConfigurableWindowWindowEntryAccess>> views;
                if (held) {
                    for (const auto& row : Query("SELECT entry_id FROM ConfigurableWindowGUIEntry"))
                        entries.push_back(std::make_unique<ConfigurableWindowGUIEntryAccess>(DbId(std::stoi(row[0]), 0)));
                    for (const auto& row : Query("SELECT entry_id FROM ConfigurableWindowGUISizer"))
                        sizers.push_back(std::make_unique<ConfigurableWindowGUISizerAccess>(DbId(std::stoi(row[0]), 0)));
                    views.push_back(std::make_unique<ConfigurableWindowWindowEntryAccess>(DbId(ordinaryView.GetId(), 0)));
                }
                Press(editor, "OK");
                EXPECT_FALSE(editor->IsModal());
            },
            [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
        ConfigurableWindowGUIEntryAccess::FlushAll();
        return Rows();
    };
    const auto unheld = saved(false);
    EXPECT_EQ(saved(true), unheld);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ConfigurableWindowGUIEntry WHERE DisplayOrder >= 1000 OR "
                    "DbSyncLocallyModified = 0")[0][0], "0");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ConfigurableWindowWindowEntry WHERE DisplayData = x'00'")[0][0], "0");
    EXPECT_EQ(StoredShape(ordinaryView), "Vue(colonne(Nom,Notes),Ville)");
}

TEST_F(LayoutEditorTest, ACopyWithDeletionsWritesNewRowsAndLeavesTheSourceAlone)
{
    const auto before = Rows();
    const int entries = Count("ConfigurableWindowGUIEntry");
    DbId created(DbId::NEW_ID);
    WithEditor(
        [&](Editor* editor) {
            Select(editor, "Notes");
            wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_SUPPRESS)), Answer(wxID_YES));
            EXPECT_EQ(editor->GetRoot()->GetNormalGuiElementsForDeletion().GetSize(), 1u);
            Press(editor, "OK");
        },
        [&] { EXPECT_TRUE(CW::ViewConfigurator::Copy(frame, kOrdinary, ordinaryView, created)); });
    EXPECT_EQ(StoredShape(created), "Vue(colonne(Nom),Ville)");
    EXPECT_EQ(StoredShape(ordinaryView), "Vue(colonne(Nom,Notes),Ville)");
    // Only rows added: the copy's two entries; every source row unchanged, none deleted.
    const auto after = Rows();
    for (const auto& row : before)
        EXPECT_NE(std::find(after.begin(), after.end(), row), after.end());
    EXPECT_EQ(Count("ConfigurableWindowGUIEntry"), entries + 2);
}

TEST_F(LayoutEditorTest, ADeleteQueuesTheSubTreeAndOkRemovesIt)
{
    WithEditor(
        [&](Editor* editor) {
            std::vector<std::string> messages;
            // The root is refused; "No" keeps the element.
            editor->GetTree()->SelectItem(editor->GetTree()->GetRootItem());
            wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_SUPPRESS)), Answer(wxID_OK, &messages));
            Select(editor, "colonne");
            wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_SUPPRESS)), Answer(wxID_NO, &messages));
            EXPECT_EQ(Shape(editor), "Vue(colonne(Nom,Notes),Ville)");
            Select(editor, "colonne");
            wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_SUPPRESS)), Answer(wxID_YES, &messages));
            const std::string question = S(TranslatedString("Voulez-vous vraiment supprimer cet element ?"));
            EXPECT_EQ(messages,
                      (Texts{S(TranslatedString("Vous ne pouvez pas supprimer cet element !")), question, question}));
            EXPECT_EQ(Shape(editor), "Vue(Ville)");
            EXPECT_EQ(editor->GetRoot()->GetSizersForDeletion().GetSize(), 1u);
            EXPECT_EQ(editor->GetRoot()->GetNormalGuiElementsForDeletion().GetSize(), 2u);
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    EXPECT_EQ(StoredShape(ordinaryView), "Vue(Ville)");
    EXPECT_EQ(Count("ConfigurableWindowGUISizer"), 0);
}

TEST_F(LayoutEditorTest, MovesKeepTheSubTreeAndStopAtTheEnds)
{
    WithEditor(
        [&](Editor* editor) {
            struct Case {
                const char* selected;
                Editor::Tool_t tool;
                std::string shape;
            };
            const std::vector<Case> cases{
                {"colonne", Editor::TOOL_MOVE_UP, "Vue(colonne(Nom,Notes),Ville)"},   // first child
                {"Ville", Editor::TOOL_MOVE_DOWN, "Vue(colonne(Nom,Notes),Ville)"},   // last child
                {"Vue", Editor::TOOL_MOVE_UP, "Vue(colonne(Nom,Notes),Ville)"},       // the root
                {"Ville", Editor::TOOL_MOVE_UP, "Vue(Ville,colonne(Nom,Notes))"},
                {"Nom", Editor::TOOL_MOVE_DOWN, "Vue(Ville,colonne(Notes,Nom))"},
                {"Ville", Editor::TOOL_MOVE_DOWN, "Vue(colonne(Notes,Nom),Ville)"},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.selected);
                Select(editor, c.selected);
                Tool(editor, Editor::ToolId(c.tool));
                EXPECT_EQ(Shape(editor), c.shape);
                EXPECT_EQ(editor->GetTree()->GetItemText(editor->GetTree()->GetSelection()).ToStdString(), c.selected);
            }
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    EXPECT_EQ(StoredShape(ordinaryView), "Vue(colonne(Notes,Nom),Ville)");
}

TEST_F(LayoutEditorTest, AFailingSaveStoresNothingAndTheEditorStaysOpen)
{
    Run("CREATE TRIGGER refuse_entry BEFORE INSERT ON ConfigurableWindowGUIEntry BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    const auto before = Rows();
    DbId created(DbId::NEW_ID);
    bool stayedOpen = false;
    std::vector<std::string> failures;
    WithEditor(
        [&](Editor* editor) {
            wxTEST_DIALOG(Press(editor, "OK"), Answer(wxID_OK, &failures));
            stayedOpen = editor->IsModal();
            EXPECT_EQ(Rows(), before);
            Run("DROP TRIGGER refuse_entry");
            Press(editor, "OK");
        },
        [&] { EXPECT_TRUE(CW::ViewConfigurator::Copy(frame, kOrdinary, ordinaryView, created)); });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(StoredShape(created), "Vue(colonne(Nom,Notes),Ville)");
}

TEST_F(LayoutEditorTest, AFailureAfterTheDeletionsKeepsThemQueuedForTheNextTry)
{
    // The entries' rows go first and their queue is emptied; the sizer's removal then fails and
    // the whole save is undone. The next OK deletes all three.
    Run("CREATE TRIGGER refuse_sizer_delete BEFORE DELETE ON ConfigurableWindowGUISizer BEGIN SELECT "
        "RAISE(ABORT, 'refused'); END");
    Run("CREATE TRIGGER refuse_sizer_removal BEFORE UPDATE ON ConfigurableWindowGUISizer WHEN "
        "NEW.DbSyncLocallyDeleted <> 0 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const int entries = Count("ConfigurableWindowGUIEntry");
    const auto before = Rows();
    WithEditor(
        [&](Editor* editor) {
            Select(editor, "colonne");
            wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_SUPPRESS)), Answer(wxID_YES));
            std::vector<std::string> failures;
            wxTEST_DIALOG(Press(editor, "OK"), Answer(wxID_OK, &failures));
            EXPECT_EQ(failures.size(), 1u);
            EXPECT_TRUE(editor->IsModal());
            EXPECT_EQ(Rows(), before);
            EXPECT_EQ(editor->GetRoot()->GetNormalGuiElementsForDeletion().GetSize(), 2u);
            EXPECT_EQ(editor->GetRoot()->GetSizersForDeletion().GetSize(), 1u);
            Run("DROP TRIGGER refuse_sizer_delete");
            Run("DROP TRIGGER refuse_sizer_removal");
            Press(editor, "OK");
            EXPECT_FALSE(editor->IsModal());
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    EXPECT_EQ(StoredShape(ordinaryView), "Vue(Ville)");
    EXPECT_EQ(Count("ConfigurableWindowGUIEntry"), entries - 2);
    EXPECT_EQ(Count("ConfigurableWindowGUISizer"), 0);
}

TEST_F(LayoutEditorTest, AScriptEditedInItsCellReachesTheElement)
{
    const std::string script = S(TranslatedString("Scripts : changement de valeur - Pre"));
    WithEditor(
        [&](Editor* editor) {
            Select(editor, "Nom");
            const int row = Row(editor, script);
            ASSERT_GE(row, 0);
            wxGrid& grid = *editor->GetGrid();
            EXPECT_EQ(CW::ParameterGrid::KindOf(grid, row), ViewConfigurator::PARAMETER_LUA_SCRIPT);
            grid.SetGridCursor(row, 1);
            wxTEST_DIALOG(grid.EnableCellEditControl(true), Drive<CW::LuaEditor>([](CW::LuaEditor* lua) {
                              lua->GetScriptEditor()->SetText("x = 1");
                              return wxID_OK;
                          }));
            EXPECT_EQ(grid.GetCellValue(row, 1).ToStdString(), "x = 1");
            EXPECT_FALSE(editor->IsRefreshing());
            Select(editor, "Notes");
            EXPECT_EQ(grid.GetCellValue(row, 1).ToStdString(), "");
            Select(editor, "Nom");
            EXPECT_EQ(grid.GetCellValue(row, 1).ToStdString(), "x = 1");
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    std::string stored;
    WithEditor(
        [&](Editor* editor) {
            Select(editor, "Nom");
            stored = editor->GetGrid()->GetCellValue(Row(editor, script), 1).ToStdString();
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    EXPECT_EQ(stored, "x = 1");
}

TEST_F(LayoutEditorTest, TheGridFollowsTheSelectionAndAppliesEdits)
{
    WithEditor(
        [&](Editor* editor) {
            Select(editor, "Vue");
            const int rootRows = editor->GetGrid()->GetNumberRows();
            Select(editor, "Nom");
            const int entryRows = editor->GetGrid()->GetNumberRows();
            EXPECT_NE(rootRows, entryRows);
            Select(editor, "Vue");
            EXPECT_EQ(editor->GetGrid()->GetNumberRows(), rootRows);
            Select(editor, "Nom");
            EXPECT_EQ(editor->GetGrid()->GetNumberRows(), entryRows);

            // The name renames the element and its item.
            ASSERT_GE(Row(editor, "Nom :"), 0);
            EditCell(editor, Row(editor, "Nom :"), 1, "Prénom");
            EXPECT_EQ(Shape(editor), "Vue(colonne(Prénom,Notes),Ville)");
            EXPECT_FALSE(editor->IsRefreshing());

            // A number that is not one is not applied: the element's value is shown again.
            const int columns = Row(editor, "Nb Colonnes :");
            ASSERT_GE(columns, 0);
            const std::string shown = editor->GetGrid()->GetCellValue(columns, 1).ToStdString();
            EditCell(editor, columns, 1, "douze");
            EXPECT_EQ(editor->GetGrid()->GetCellValue(columns, 1).ToStdString(), shown);
            EditCell(editor, columns, 1, "3");
            EXPECT_EQ(editor->GetGrid()->GetCellValue(columns, 1).ToStdString(), "3");

            // A click on a boolean toggles it both ways and makes its cell the current one;
            // other cells are left to the grid.
            const int extendable = Row(editor, "Extensible :");
            ASSERT_GE(extendable, 0);
            const wxString start = editor->GetGrid()->GetCellValue(extendable, 1);
            GridClick(editor, wxEVT_GRID_CELL_LEFT_CLICK, extendable, 1);
            EXPECT_NE(editor->GetGrid()->GetCellValue(extendable, 1), start);
            EXPECT_EQ(editor->GetGrid()->GetGridCursorRow(), extendable);
            EXPECT_EQ(editor->GetGrid()->GetGridCursorCol(), 1);
            GridClick(editor, wxEVT_GRID_CELL_LEFT_CLICK, extendable, 1);
            EXPECT_EQ(editor->GetGrid()->GetCellValue(extendable, 1), start);
            GridClick(editor, wxEVT_GRID_CELL_LEFT_CLICK, extendable, 0);
            EXPECT_EQ(editor->GetGrid()->GetCellValue(extendable, 1), start);
            EXPECT_FALSE(editor->IsRefreshing());
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    EXPECT_EQ(StoredShape(ordinaryView), "Vue(colonne(Prénom,Notes),Ville)");
}

TEST(ParameterGridReuse, ACellIsRemadeOnlyWhenItsKindOrDetailsChange)
{
    using Entry = ViewConfigurator::ParameterEntry_t;
    const MyString label("%s", "x");
    const CW::ParameterGrid::CellKind_t number = CW::ParameterGrid::KindFor(Entry::Number(label, 5, 1, 10));
    const CW::ParameterGrid::CellKind_t text = CW::ParameterGrid::KindFor(Entry::Text(label, label));
    const CW::ParameterGrid::CellKind_t icon = CW::ParameterGrid::KindFor(Entry::Icon(label, 1, 16));
    MyArray<CW::FieldSelector::AdditionalTableInfo_t> none(1u), one(1u);
    one.AddElement(CW::FieldSelector::AdditionalTableInfo_t(label, CW::TableId::From(4)));
    MyArray<CW::ConfigurableStringConfiguration::Entry_t> noEntries(1u);
    const CW::ParameterGrid::CellKind_t string =
        CW::ParameterGrid::KindFor(Entry::ConfigurableString(label, noEntries, CW::TableId::From(3), none));
    const CW::ParameterGrid::CellKind_t script =
        CW::ParameterGrid::KindFor(Entry::LuaScript(label, label, label, nullptr, nullptr, nullptr));
    const CW::ParameterGrid::CellKind_t fields =
        CW::ParameterGrid::KindFor(Entry::MultipleFields(label, CW::GridCellFieldsSelector::DatabaseValue_t(), true));
    Entry unknown = Entry::Text(label, label);
    unknown.kind = 42;
    MyArray<wxString> choices(1u);
    struct Case {
        const char* what;
        const CW::ParameterGrid::CellKind_t& current;
        Entry entry;
        bool remade;
    };
    const std::vector<Case> cases{
        {"same text", text, Entry::Text(label, MyString("%s", "autre")), false},
        {"an unknown kind is a text", text, unknown, false},
        {"text to boolean", text, Entry::Boolean(label, true), true},
        {"number to boolean", number, Entry::Boolean(label, true), true},
        {"same range, other value", number, Entry::Number(label, 9, 1, 10), false},
        {"other range", number, Entry::Number(label, 9, 0, 50), true},
        {"choice always", text, Entry::Choice(label, choices, label), true},
        {"custom always", text, Entry::Custom(label, label, {}, {}), true},
        {"same icon size", icon, Entry::Icon(label, 7, 16), false},
        {"other icon size", icon, Entry::Icon(label, 7, 32), true},
        {"same string tables", string, Entry::ConfigurableString(label, noEntries, CW::TableId::From(3), none), false},
        {"other string table", string, Entry::ConfigurableString(label, noEntries, CW::TableId::From(4), none), true},
        {"other additional tables", string, Entry::ConfigurableString(label, noEntries, CW::TableId::From(3), one), true},
        {"table to script", text, Entry::LuaScript(label, label, label, nullptr, nullptr, nullptr), true},
        {"same script context", script, Entry::LuaScript(label, MyString("%s", "y"), label, nullptr, nullptr, nullptr),
         false},
        {"other default script", script, Entry::LuaScript(label, label, MyString("%s", "--"), nullptr, nullptr, nullptr),
         true},
        {"same field list", fields, Entry::MultipleFields(label, CW::GridCellFieldsSelector::DatabaseValue_t(), true),
         false},
        {"field list names switched", fields,
         Entry::MultipleFields(label, CW::GridCellFieldsSelector::DatabaseValue_t(), false), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CW::ParameterGrid::NeedsNewCell(c.current, c.entry), c.remade) << c.what;
}

TEST_F(LayoutEditorTest, DropsFollowTheElementTreeRulesAndMoveTheSubTree)
{
    WithEditor(
        [&](Editor* editor) {
            wxTreeCtrl& tree = *editor->GetTree();
            tree.ExpandAll();
            editor->Show();
            guitest::WaitUntil([&] { return tree.IsShownOnScreen(); });
            CW::DropTarget& target = *editor->GetElementDropTarget();
            const auto labelPoint = [&](const char* label) {
                wxRect rect;
                EXPECT_TRUE(tree.GetBoundingRect(Item(tree, label), rect, true)) << label;
                return rect.GetPosition() + wxPoint(rect.GetWidth() / 2, rect.GetHeight() / 2);
            };
            const auto rightOf = [&](const char* label) {
                wxRect rect;
                tree.GetBoundingRect(Item(tree, label), rect, true);
                return wxPoint(rect.GetRight() + 40, rect.GetTop() + rect.GetHeight() / 2);
            };
            struct Case {
                const char* dragged;
                const char* onto;
                bool besideLabel;
                bool accepted;
            };
            const std::vector<Case> cases{
                {"Nom", "Nom", false, false},         // itself
                {"Nom", "colonne", false, false},     // its parent
                {"Nom", "Ville", false, false},       // a field takes no field
                {"Nom", "Vue", false, true},          // a sizer taking fields
                {"Nom", "Vue", true, false},          // right of the label
                {"colonne", "Nom", false, false},     // inside its own sub-tree
                {"colonne", "Notes", false, false},
                {"Ville", "colonne", false, true},
                {"Vue", "colonne", false, false},     // the root is dragged nowhere
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.dragged) + " onto " + c.onto);
                CW::DropTarget::SetDraggedItem(c.dragged == std::string("Vue") ? wxTreeItemId() : Item(tree, c.dragged));
                const wxPoint at = c.besideLabel ? rightOf(c.onto) : labelPoint(c.onto);
                wxTreeItemId hit;
                EXPECT_EQ(target.CanDrop(at.x, at.y, hit), c.accepted);
                EXPECT_EQ(target.OnDragOver(at.x, at.y, wxDragCopy), c.accepted ? wxDragMove : wxDragNone);
            }
            // The moves: "Ville" into "colonne", then "Nom" out of it to the root.
            CW::DropTarget::SetDraggedItem(Item(tree, "Ville"));
            wxPoint at = labelPoint("colonne");
            EXPECT_EQ(target.Move(at.x, at.y), wxDragMove);
            EXPECT_EQ(Shape(editor), "Vue(colonne(Nom,Notes,Ville))");
            tree.ExpandAll();
            CW::DropTarget::SetDraggedItem(Item(tree, "Nom"));
            at = labelPoint("Vue");
            EXPECT_EQ(target.Move(at.x, at.y), wxDragMove);
            EXPECT_EQ(Shape(editor), "Vue(colonne(Notes,Ville),Nom)");
            // A refused drop changes nothing.
            CW::DropTarget::SetDraggedItem(Item(tree, "Nom"));
            at = labelPoint("Ville");
            EXPECT_EQ(target.Move(at.x, at.y), wxDragNone);
            EXPECT_EQ(Shape(editor), "Vue(colonne(Notes,Ville),Nom)");
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    EXPECT_EQ(StoredShape(ordinaryView), "Vue(colonne(Notes,Ville),Nom)");
}

// A moved element belongs to its new sizer only: deleting its former sizer afterwards leaves
// it whole (the table-content copy is deleted with the sizer it registered on; a box keeps a
// pointer to its parent for its children's window).
TEST_F(LayoutEditorTest, AMovedElementOutlivesItsFormerSizer)
{
    viewdef::StoreSpecial(ordinaryView, column, CW::SpecialGuiElement::TableContentCopyType, 100, Blob("Copie"));
    const DbId row = viewdef::StoreSizer(ordinaryView, column, CW::SizerElement::BoxSizer, 101,
                                         Blob("ligne", viewdef::BoxRecord(wxHORIZONTAL)));
    AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Courriel"), kCards, row);
    for (const std::string dragged : {"Copie", "ligne"}) {
        SCOPED_TRACE(dragged);
        WithEditor(
            [&](Editor* editor) {
                wxTreeCtrl& tree = *editor->GetTree();
                tree.ExpandAll();
                editor->Show();
                guitest::WaitUntil([&] { return tree.IsShownOnScreen(); });
                EXPECT_EQ(Shape(editor), "Vue(colonne(Nom,Notes,Copie,ligne(Courriel)),Ville)");
                wxRect rect;
                ASSERT_TRUE(tree.GetBoundingRect(Item(tree, "Vue"), rect, true));
                CW::DropTarget::SetDraggedItem(Item(tree, dragged));
                ASSERT_EQ(editor->GetElementDropTarget()->Move(rect.x + rect.width / 2, rect.y + rect.height / 2),
                          wxDragMove);
                Select(editor, "colonne");
                wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_SUPPRESS)), Answer(wxID_YES));
                const std::string kept = dragged == "ligne" ? "ligne(Courriel)" : dragged;
                EXPECT_EQ(Shape(editor), "Vue(Ville," + kept + ")");
                // The preview lays the moved element out again in its new place.
                editor->GetRoot()->ReconfigureSizer(true);
                wxYield();
            },
            [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    }
}

// The centre of the label of the tree item `label`, in screen coordinates, the item scrolled
// into view first.
wxPoint LabelOnScreen(wxTreeCtrl& tree, const std::string& label)
{
    const wxTreeItemId item = Item(tree, label);
    EXPECT_TRUE(item.IsOk()) << label;
    tree.EnsureVisible(item);
    guitest::ProcessPendingEvents();
    wxRect rect;
    EXPECT_TRUE(tree.GetBoundingRect(item, rect, true)) << label;
    return tree.ClientToScreen(realpointer::Centre(rect));
}

// Drags the tree item `dragged` onto the item `onto` with the real pointer, as a user does:
// pressed on its label, moved there in steps, released once the tree's drop target has seen
// the pointer over `onto`. The toolkit runs its own loop during the drag: the steps go on
// from a timer inside it.
void DragItem(Editor* editor, const std::string& dragged, const std::string& onto)
{
    wxTreeCtrl& tree = *editor->GetTree();
    const wxPoint from = LabelOnScreen(tree, dragged);
    const wxPoint to = LabelOnScreen(tree, onto);
    bool pressed = false;
    bool started = false;
    wxPoint motion;
    auto press = [&](wxMouseEvent& event) {
        event.Skip();
        pressed = true;
    };
    auto move = [&](wxMouseEvent& event) {
        event.Skip();
        motion = tree.ClientToScreen(event.GetPosition());
    };
    auto begin = [&](wxTreeEvent& event) {
        event.Skip();
        started = true;
    };
    tree.Bind(wxEVT_LEFT_DOWN, press);
    tree.Bind(wxEVT_MOTION, move);
    tree.Bind(wxEVT_TREE_BEGIN_DRAG, begin);
    ASSERT_TRUE(realpointer::MoveOver(tree, from));

    wxUIActionSimulator input;
    realpointer::Script script;
    script.Then([&] { input.MouseDown(); });
    // Until the drag starts the tree has each motion; then the toolkit hands each to the drop
    // target, counted below.
    constexpr int kSteps = 12;
    std::vector<wxPoint> points;
    for (int step = 1; step <= kSteps; ++step)
        points.push_back(from + wxPoint((to.x - from.x) * step / kSteps, (to.y - from.y) * step / kSteps));
    realpointer::DragMotions motions;
    ASSERT_TRUE(motions.Watching());
    int seenMotions = 0;
    bool movedInDrag = false;  // a move sent since the drag started
    const auto had = [&](size_t index) {
        const wxPoint& previous = index == 0 ? from : points[index - 1];
        if (!started)
            return index == 0 ? pressed : motion == previous;
        return wxGetMousePosition() == previous && (!movedInDrag || motions.Count() != seenMotions);
    };
    for (size_t index = 0; index < points.size(); ++index)
        script.Then([&, index] { return had(index); },
                    [&, index] {
                        seenMotions = motions.Count();
                        movedInDrag = started;
                        input.MouseMove(points[index]);
                    });
    script.Then([&] { return started && had(points.size()); }, [&] { input.MouseUp(); });
    script.OnGiveUp([&] { input.MouseUp(); });
    const bool done = script.Run();
    tree.Unbind(wxEVT_LEFT_DOWN, press);
    tree.Unbind(wxEVT_MOTION, move);
    tree.Unbind(wxEVT_TREE_BEGIN_DRAG, begin);
    ASSERT_TRUE(done) << "the drag stopped before step " << script.Reached() << (started ? "" : ", before it started");
}

// The case above on the user's path: the element dragged with the real pointer out of its box
// onto the view, the former box clicked in the tree and deleted with the tool bar's button,
// the editor closed with its button. Under the sanitizer a freed element still listed by its
// new sizer is reported there; and the drag moves the element at all (the toolkit refused the
// drop of a drag without data).
TEST_F(LayoutEditorTest, AnElementDraggedOutOfItsSizerOutlivesTheSizersDeletion)
{
    viewdef::StoreSpecial(ordinaryView, column, CW::SpecialGuiElement::TableContentCopyType, 100, Blob("Copie"));
    const DbId row = viewdef::StoreSizer(ordinaryView, column, CW::SizerElement::BoxSizer, 101,
                                         Blob("ligne", viewdef::BoxRecord(wxHORIZONTAL)));
    AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Courriel"), kCards, row);
    const std::string stored = "Vue(colonne(Nom,Notes,Copie,ligne(Courriel)),Ville)";
    for (const std::string dragged : {"ligne", "Copie"}) {
        SCOPED_TRACE(dragged);
        realdialogs::AnswerTheOthers answers([](wxDialog* dialog) { return dynamic_cast<Editor*>(dialog) != nullptr; },
                                             "", wxID_YES);
        WithEditor(
            [&](Editor* editor) {
                wxTreeCtrl& tree = *editor->GetTree();
                tree.ExpandAll();
                ASSERT_TRUE(guitest::WaitUntil([&] { return editor->IsShownOnScreen() && tree.IsShownOnScreen(); }));
                ASSERT_EQ(Shape(editor), stored);
                DragItem(editor, dragged, "Vue");
                if (HasFatalFailure())
                    return;
                const std::string kept = dragged == "ligne" ? "ligne(Courriel)" : dragged;
                const std::string rest = dragged == "ligne" ? "Copie" : "ligne(Courriel)";
                const std::string moved = "Vue(colonne(Nom,Notes," + rest + "),Ville," + kept + ")";
                ASSERT_TRUE(guitest::WaitUntil([&] { return Shape(editor) == moved; })) << Shape(editor);

                const wxTreeItemId former = Item(tree, "colonne");
                ASSERT_TRUE(realpointer::ClickAt(LabelOnScreen(tree, "colonne")));
                ASSERT_TRUE(guitest::WaitUntil([&] { return tree.GetSelection() == former; }));
                wxToolBar* bar = nullptr;
                for (wxToolBar* found : guitest::All<wxToolBar>(editor))
                    if (found->FindById(Editor::ToolId(Editor::TOOL_SUPPRESS)) != nullptr)
                        bar = found;
                ASSERT_NE(bar, nullptr);
                const wxRect tool = realpointer::ToolScreenRect(*bar, Editor::ToolId(Editor::TOOL_SUPPRESS));
                ASSERT_FALSE(tool.IsEmpty());
                ASSERT_TRUE(realpointer::ClickAt(realpointer::Centre(tool)));
                ASSERT_TRUE(guitest::WaitUntil([&] { return Shape(editor) == "Vue(Ville," + kept + ")"; }))
                    << Shape(editor);
                EXPECT_EQ(answers.messages, (Texts{S(TranslatedString("Voulez-vous vraiment supprimer cet element ?"))}));

                wxButton* cancel = nullptr;
                for (wxButton* button : guitest::All<wxButton>(editor))
                    if (button->GetLabel() == "Annuler")
                        cancel = button;
                ASSERT_NE(cancel, nullptr);
                ASSERT_TRUE(realpointer::ClickAt(realpointer::Centre(cancel->GetScreenRect())));
            },
            [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); }, true);
        EXPECT_EQ(StoredShape(ordinaryView), stored);
    }
}

TEST_F(LayoutEditorTest, Screenshot)
{
    WithEditor(
        [&](Editor* editor) {
            editor->GetTree()->ExpandAll();
            Select(editor, "Nom");
            guitest::SaveScreenshot(*editor->GetTree(), *editor, "layout-editor.png");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
}


// --- where an entry's label shows -----------------------------------------------------------------

// Where `element`'s label shows against its control on screen: "left", "above", "none" (not
// shown) or "elsewhere".
std::string Placement(CW::GuiElement& element)
{
    wxWindow* label = element.GetLabelPtr();
    wxWindow* control = element.GetWindowPtrForParent();
    if (label == nullptr || !label->IsShownOnScreen())
        return "none";
    const wxRect l = label->GetScreenRect();
    const wxRect c = control->GetScreenRect();
    const bool sameRows = l.GetTop() <= c.GetBottom() && c.GetTop() <= l.GetBottom();
    const bool sameColumns = l.GetLeft() <= c.GetRight() && c.GetLeft() <= l.GetRight();
    if (l.GetRight() < c.GetLeft() && sameRows)
        return "left";
    if (l.GetBottom() < c.GetTop() && sameColumns)
        return "above";
    return "elsewhere";
}

// The GUI element of the tree item `label`; null when there is none.
CW::GuiElement* GuiOf(Editor* editor, const std::string& label)
{
    return dynamic_cast<CW::GuiElement*>(editor->ElementOf(Item(*editor->GetTree(), label)));
}

// The tree item `label` clicked with the real pointer, waited for as the selection.
void ClickItem(Editor* editor, const std::string& label)
{
    wxTreeCtrl& tree = *editor->GetTree();
    const wxTreeItemId item = Item(tree, label);
    ASSERT_TRUE(item.IsOk()) << label;
    ASSERT_TRUE(realpointer::ClickAt(LabelOnScreen(tree, label)));
    ASSERT_TRUE(guitest::WaitUntil([&] { return tree.GetSelection() == item; })) << label;
}

// The tool `tool` of the editor's tool bar clicked with the real pointer.
void ClickTool(Editor* editor, Editor::Tool_t tool)
{
    for (wxToolBar* bar : guitest::All<wxToolBar>(editor)) {
        if (bar->FindById(Editor::ToolId(tool)) == nullptr)
            continue;
        const wxRect place = realpointer::ToolScreenRect(*bar, Editor::ToolId(tool));
        ASSERT_FALSE(place.IsEmpty());
        ASSERT_TRUE(realpointer::ClickAt(realpointer::Centre(place)));
        return;
    }
    FAIL() << "no tool " << tool;
}

// "Position legende :" in the editor's preview and in the running window, for a field in a
// column (the view, the box "colonne") and in a row (the box "ligne"), for each choice.
TEST_F(LayoutEditorTest, EachLabelPositionShowsAsNamedInThePreviewAndTheWindow)
{
    const DbId row = viewdef::StoreSizer(ordinaryView, viewdef::kTop, CW::SizerElement::BoxSizer, 100,
                                         Blob("ligne", viewdef::BoxRecord(wxHORIZONTAL)));
    AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Courriel"), kCards, row);
    const std::vector<std::string> fields{"Ville", "Nom", "Courriel"};  // the view, a column, a row
    struct Case {
        const char* choice;
        const char* placement;
    };
    const std::vector<Case> cases{{"Pas de label", "none"}, {"Au dessus", "above"}, {"Gauche", "left"}};
    const std::string parameter = S(TranslatedString("Position legende :"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        WithEditor(
            [&](Editor* editor) {
                ASSERT_TRUE(guitest::WaitUntil([&] { return editor->IsShownOnScreen(); }));
                editor->GetTree()->ExpandAll();
                for (const std::string& field : fields) {
                    SCOPED_TRACE(field);
                    ClickItem(editor, field);
                    if (HasFatalFailure())
                        return;
                    ASSERT_GE(Row(editor, parameter), 0);
                    EditCell(editor, Row(editor, parameter), 1, S(TranslatedString(c.choice)));
                    CW::GuiElement* element = GuiOf(editor, field);
                    ASSERT_NE(element, nullptr);
                    EXPECT_TRUE(guitest::WaitUntil([&] { return Placement(*element) == c.placement; }))
                        << "the preview shows it " << Placement(*element);
                }
                Press(editor, "OK");
            },
            [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
        ASSERT_NE(Open(kOrdinary, card), nullptr);
        for (const std::string& field : fields) {
            CW::TextEntry* entry = Named<CW::TextEntry>(field.c_str());
            ASSERT_NE(entry, nullptr) << field;
            EXPECT_TRUE(guitest::WaitUntil([&] { return Placement(*entry) == c.placement; }))
                << field << ": the window shows it " << Placement(*entry);
        }
        Close();
    }
}

// The preview's entry keeps its height whatever parameter changes.
TEST_F(LayoutEditorTest, ThePreviewsEntryKeepsItsHeightAsParametersChange)
{
    WithEditor(
        [&](Editor* editor) {
            ASSERT_TRUE(guitest::WaitUntil([&] { return editor->IsShownOnScreen(); }));
            ClickItem(editor, "Ville");
            if (HasFatalFailure())
                return;
            wxWindow* control = GuiOf(editor, "Ville")->GetWindowPtrForParent();
            guitest::ProcessPendingEvents();
            const int height = control->GetSize().y;
            const std::vector<std::pair<const char*, const char*>> changes{
                {"Marge :", "3"}, {"Nb Colonnes :", "2"}, {"Position legende :", "Au dessus"},
                {"Largeur min :", "120"}, {"Ordre de tabultation :", "2"}, {"Position legende :", "Gauche"},
                {"Marge :", "1"}};
            for (const auto& [name, value] : changes) {
                SCOPED_TRACE(std::string(name) + " " + value);
                const int at = Row(editor, S(TranslatedString(name)));
                ASSERT_GE(at, 0);
                EditCell(editor, at, 1, S(TranslatedString(value)));
                guitest::ProcessPendingEvents();
                EXPECT_EQ(control->GetSize().y, height);
            }
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
}


// Chooses the line reading `text` of a single-choice dialog; fails (and cancels) without one.
class ChooseLine : public wxExpectModalBase<wxSingleChoiceDialog, ChooseLine> {
public:
    explicit ChooseLine(std::string text) : m_text(std::move(text)) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        for (wxListBox* list : guitest::All<wxListBox>(dialog)) {
            const int line = list->FindString(wxString::FromUTF8(m_text), true);
            if (line != wxNOT_FOUND) {
                dialog->SetSelection(line);
                return wxID_OK;
            }
        }
        ADD_FAILURE() << "\"" << dialog->GetTitle() << "\" offers no " << m_text;
        return wxID_CANCEL;
    }

private:
    std::string m_text;
};

// Chooses the first line of a single-choice dialog.
class ChooseFirst : public wxExpectModalBase<wxSingleChoiceDialog, ChooseFirst> {
protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        dialog->SetSelection(0);
        return wxID_OK;
    }
};

// "Ajouter un champ" and "Ajouter un champ special" clicked with the real pointer: what they
// add becomes the selection, its parameters in the grid; while a field is selected the next
// element goes into that field's sizer right after it (a field holds nothing). A sizer that
// takes the element still takes it as its last child.
TEST_F(LayoutEditorTest, WhatIsAddedIsSelectedAndTheNextGoesBesideTheSelectedField)
{
    // A refusal ("Cet element ne peut pas avoir d'enfant de ce type !") is answered, and kept.
    realdialogs::AnswerTheOthers refusals([](wxDialog* dialog) { return dynamic_cast<Editor*>(dialog) != nullptr; },
                                          "", wxID_OK);
    WithEditor(
        [&](Editor* editor) {
            ASSERT_TRUE(guitest::WaitUntil([&] { return editor->IsShownOnScreen(); }));
            wxTreeCtrl& tree = *editor->GetTree();
            tree.ExpandAll();
            const wxTreeItemId column = Item(tree, "colonne");
            // Clicks `tool`, the choosers answered, until `into` has one child more; that child.
            const auto add = [&](Editor::Tool_t tool, const wxTreeItemId& into, auto... answers) {
                const size_t before = tree.GetChildrenCount(into, false);
                const auto click = [&] {
                    ClickTool(editor, tool);
                    return guitest::WaitUntil([&] { return tree.GetChildrenCount(into, false) == before + 1; });
                };
                wxTestingModalHook hook;
                (hook.AddExpectation(answers), ...);
                const bool added = click();
                hook.CheckUnmetExpectations();
                EXPECT_TRUE(added);
                return added;
            };
            const std::string position = S(TranslatedString("Position legende :"));

            ClickItem(editor, "Nom");
            ASSERT_TRUE(add(Editor::TOOL_ADD_ELEMENT, column, ChooseLine("Fiches"), ChooseLine("Telephone"),
                            ChooseFirst().Optional()));
            EXPECT_EQ(Shape(editor), "Vue(colonne(Nom,Telephone,Notes),Ville)");
            EXPECT_EQ(tree.GetItemText(tree.GetSelection()), "Telephone");
            ASSERT_GE(Row(editor, position), 0);
            EXPECT_EQ(S(MyString(editor->GetGrid()->GetCellValue(Row(editor, position), 1))),
                      S(TranslatedString("Gauche")));
            CW::GuiElement* added = GuiOf(editor, "Telephone");
            ASSERT_NE(added, nullptr);
            EXPECT_TRUE(guitest::WaitUntil([&] { return Placement(*added) == "left"; })) << Placement(*added);

            // The special element beside the field just added, selected in its turn.
            ASSERT_TRUE(add(Editor::TOOL_ADD_SPECIAL, column, ChooseLine(S(TranslatedString("Bouton d'action texte")))));
            wxTreeItemIdValue cookie;
            std::vector<wxTreeItemId> children;
            for (wxTreeItemId child = tree.GetFirstChild(column, cookie); child.IsOk();
                 child = tree.GetNextChild(column, cookie))
                children.push_back(child);
            ASSERT_EQ(children.size(), 4u);
            EXPECT_EQ(tree.GetItemText(children[1]), "Telephone");
            EXPECT_EQ(tree.GetSelection(), children[2]);
            EXPECT_EQ(tree.GetItemText(children[3]), "Notes");

            // A sizer selected takes the field last.
            ClickItem(editor, "Vue");
            ASSERT_TRUE(add(Editor::TOOL_ADD_ELEMENT, tree.GetRootItem(), ChooseLine("Fiches"), ChooseLine("Fax"),
                            ChooseFirst().Optional()));
            EXPECT_EQ(tree.GetItemText(tree.GetLastChild(tree.GetRootItem())), "Fax");
            EXPECT_EQ(tree.GetSelection(), tree.GetLastChild(tree.GetRootItem()));
            EXPECT_EQ(refusals.messages, Texts{});
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    // Stored in the order shown.
    const std::string shape = StoredShape(ordinaryView);
    EXPECT_EQ(shape.rfind("Vue(colonne(Nom,Telephone,", 0), 0u) << shape;
    EXPECT_NE(shape.find(",Notes),Ville,Fax)"), std::string::npos) << shape;
}

// Cancels a single-choice dialog, when one comes.
class CancelChoice : public wxExpectModalBase<wxSingleChoiceDialog, CancelChoice> {
protected:
    int OnInvoked(wxSingleChoiceDialog*) const override { return wxID_CANCEL; }
};

// The local ids of `element` and every element below it.
void LoadedRows(CW::Element& element, std::set<int32_t>& ids)
{
    for (uint32_t c = 0; c < element.GetNbChildren(); ++c) {
        CW::Element& child = *element.GetChild(c);
        ids.insert(child.GetHandledId().GetId());
        LoadedRows(child, ids);
    }
}

struct PastABoundCase {
    const char* what;
    // Stores the rows past the bound in the view `view`.
    void (*store)(LayoutEditorTest& test, const DbId& view);
    // The sizer a sizer is added to, refused with `refusal` (a format of the bound).
    const char* into;
    const char* refusal;
    uint32_t bound;
    // A sizer at its bound, that a field dropped on it does not go into; null for none.
    const char* full;
};

class PastABound : public LayoutEditorTest, public ::testing::WithParamInterface<PastABoundCase> {
public:
    using LayoutEditorTest::Run;
};

// A view whose stored rows run past a bound opens with what the bound keeps; the designer is
// shown that nothing more goes in (a full sizer takes no drop either), and OK writes what was
// loaded (a label changed here) and leaves every row it did not load as it was.
TEST_P(PastABound, TheEditorRefusesMoreAndOkKeepsTheRowsItDidNotLoad)
{
    GetParam().store(*this, ordinaryView);
    const auto stored = Query("SELECT entry_id, * FROM ConfigurableWindowGUISizer ORDER BY entry_id");
    std::set<int32_t> loaded;
    std::vector<std::string> messages;
    WithEditor(
        [&](Editor* editor) {
            LoadedRows(*editor->GetRoot(), loaded);
            Select(editor, GetParam().into);
            wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_ADD_SIZER)), CancelChoice().Optional(),
                          Answer(wxID_OK, &messages));
            if (GetParam().full != nullptr) {
                wxTreeCtrl& tree = *editor->GetTree();
                editor->Show();
                ASSERT_TRUE(guitest::WaitUntil([&] { return tree.IsShownOnScreen(); }));
                const wxTreeItemId full = Item(tree, GetParam().full);
                tree.EnsureVisible(full);
                wxRect rect;
                ASSERT_TRUE(tree.GetBoundingRect(full, rect, true));
                CW::DropTarget::SetDraggedItem(Item(tree, "Nom"));
                wxTreeItemId hit;
                EXPECT_FALSE(editor->GetElementDropTarget()->CanDrop(rect.x + rect.width / 2, rect.y + rect.height / 2, hit));
                EXPECT_EQ(hit, full);
            }
            Select(editor, "Nom");
            ASSERT_GE(Row(editor, "Nom :"), 0);
            EditCell(editor, Row(editor, "Nom :"), 1, "Nom de famille");
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    EXPECT_EQ(messages, Texts{S(MyString(KYL_GET_TRANSLATION(GetParam().refusal), GetParam().bound))});
    EXPECT_EQ(S(CW::Element::ExtractNameFromConfiguration(ConfigurableWindowGUIEntryAccess::GetDisplayData(name))),
              "Nom de famille");
    const auto after = Query("SELECT entry_id, * FROM ConfigurableWindowGUISizer ORDER BY entry_id");
    EXPECT_EQ(after.size(), stored.size());
    size_t unloaded = 0;
    for (const auto& row : stored) {
        if (loaded.count(std::stoi(row[0])) > 0)
            continue;
        ++unloaded;
        EXPECT_NE(std::find(after.begin(), after.end(), row), after.end()) << "row " << row[0];
    }
    EXPECT_GT(unloaded, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, PastABound,
    ::testing::Values(
        PastABoundCase{"ASizersChildren",
                       [](LayoutEditorTest& t, const DbId& view) {
                           auto& test = static_cast<PastABound&>(t);
                           const DbId wide = viewdef::StoreSizer(view, viewdef::kTop, CW::SizerElement::BoxSizer, 5,
                                                                 Blob("grand", viewdef::BoxRecord(wxVERTICAL)));
                           test.Run(storedsizers::SetIdentity(wide, 7, 8, 1));
                           test.Run(storedsizers::InsertSpacers(view, 1, 1200));
                       },
                       "grand", "Ce positionneur contient deja %u elements : il ne peut pas en recevoir d'autre !",
                       CW::StoredTreeWalk::kMaxChildren, "grand"},
        PastABoundCase{"TheWindowsElements",
                       [](LayoutEditorTest& t, const DbId& view) {
                           auto& test = static_cast<PastABound&>(t);
                           const int32_t boxes = static_cast<int32_t>(CW::StoredTreeWalk::kMaxElements / 1000 + 1);
                           test.Run(storedsizers::InsertBoxes(view, boxes));
                           test.Run(storedsizers::InsertSpacers(view, boxes, 1000));
                       },
                       "colonne", "Cette fenetre contient deja %u elements : elle ne peut pas en recevoir d'autre !",
                       CW::StoredTreeWalk::kMaxElements, nullptr}),
    [](const ::testing::TestParamInfo<PastABoundCase>& info) { return std::string(info.param.what); });

// Every stored definition row, deleted ones included, each cell as its SQL literal, by table
// and entry_id, then by column name.
using StoredRows = std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>>;

const char* const kDefinitionTables[] = {"ConfigurableWindowGUIEntry", "ConfigurableWindowGUISpecialEntry",
                                         "ConfigurableWindowTableLinkEntry", "ConfigurableWindowGUISizer",
                                         "ConfigurableWindowWindowEntry"};

class StoredDeletion : public LayoutEditorTest {
public:
    using LayoutEditorTest::Run;

    // The box "colonne"'s row.
    DbId Column() const { return column; }

    // The entry_id of the first sizer row of identity (7,8,`ceid`).
    int32_t Sizer(int32_t ceid)
    {
        return std::stoi(Query("SELECT MIN(entry_id) FROM ConfigurableWindowGUISizer WHERE DbSyncFKBackupVersion = 7 "
                               "AND DbSyncFKClientUniqueId = 8 AND DbSyncFKClientEntryId = " +
                               std::to_string(ceid))[0][0]);
    }
    // Gives the sizer row of identity (bv,cid,ceid) the identity `to`.
    void Reidentify(int64_t bv, int64_t cid, int32_t ceid, const DbId& to)
    {
        Run("UPDATE ConfigurableWindowGUISizer SET DbSyncFKBackupVersion = " + std::to_string(to.GetBackupVersion()) +
            ", DbSyncFKClientUniqueId = " + std::to_string(to.GetClientID()) +
            ", DbSyncFKClientEntryId = " + std::to_string(to.GetLocalId()) + " WHERE DbSyncFKBackupVersion = " +
            std::to_string(bv) + " AND DbSyncFKClientUniqueId = " + std::to_string(cid) +
            " AND DbSyncFKClientEntryId = " + std::to_string(ceid));
    }

protected:
    StoredRows Stored()
    {
        StoredRows rows;
        for (const char* table : kDefinitionTables) {
            std::vector<std::string> names;
            std::string select;
            for (const auto& column : Query(std::string("PRAGMA table_info(") + table + ")")) {
                names.push_back(column[1]);
                select += (select.empty() ? "QUOTE(" : ", QUOTE(") + column[1] + ")";
            }
            for (const auto& row : Query("SELECT " + select + " FROM " + table)) {
                auto& cells = rows[{table, row[0]}];
                for (size_t c = 0; c < names.size(); ++c)
                    cells[names[c]] = row[c];
            }
        }
        return rows;
    }
    // The live rows of a view whose parent is neither the top level nor a live sizer of the view.
    int Orphans()
    {
        int orphans = 0;
        for (const char* table : kDefinitionTables) {
            if (std::string(table) == "ConfigurableWindowWindowEntry")
                continue;
            orphans += std::stoi(Query(std::string("SELECT COUNT(*) FROM ") + table + " AS c WHERE "
                "c.DbSyncLocallyDeleted = 0 AND NOT (c.ParentGUISizerID_BV = -1 AND c.ParentGUISizerID_CID = -1 AND "
                "c.ParentGUISizerID_CEID = -1) AND NOT EXISTS (SELECT 1 FROM ConfigurableWindowGUISizer AS p WHERE "
                "p.DbSyncLocallyDeleted = 0 AND p.WindowEntryID_BV = c.WindowEntryID_BV AND p.WindowEntryID_CID = "
                "c.WindowEntryID_CID AND p.WindowEntryID_CEID = c.WindowEntryID_CEID AND p.DbSyncFKBackupVersion = "
                "c.ParentGUISizerID_BV AND p.DbSyncFKClientUniqueId = c.ParentGUISizerID_CID AND "
                "p.DbSyncFKClientEntryId = c.ParentGUISizerID_CEID)")[0][0]);
        }
        return orphans;
    }
    // Opens the editor on the view, runs `act` on it, then OK: the editor must close with no
    // message.
    void EditAndSave(const std::function<void(Editor*)>& act)
    {
        WithEditor(
            [&](Editor* editor) {
                act(editor);
                dialoganswers::CountModals modals;
                Press(editor, "OK");
                EXPECT_EQ(modals.count, 0) << "a message at OK";
                EXPECT_FALSE(editor->IsModal());
            },
            [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
    }
};

// The tree item of the element of sizer row `id` (depth first), invalid when none.
wxTreeItemId ItemOfSizer(Editor* editor, int32_t id, wxTreeItemId from = wxTreeItemId())
{
    wxTreeCtrl& tree = *editor->GetTree();
    if (!from.IsOk())
        from = tree.GetRootItem();
    if (CW::Element* element = editor->ElementOf(from);
        element != nullptr && element->GetType() == CW::Element::SIZER_ELEMENT && element->GetHandledId().GetId() == id)
        return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(from, cookie); child.IsOk(); child = tree.GetNextChild(from, cookie))
        if (wxTreeItemId found = ItemOfSizer(editor, id, child); found.IsOk())
            return found;
    return wxTreeItemId();
}

// The local ids of the sizers below `element`.
void LoadedSizers(CW::Element& element, std::set<int32_t>& ids)
{
    for (uint32_t c = 0; c < element.GetNbChildren(); ++c) {
        CW::Element& child = *element.GetChild(c);
        if (child.GetType() == CW::Element::SIZER_ELEMENT)
            ids.insert(child.GetHandledId().GetId());
        LoadedSizers(child, ids);
    }
}

struct DeletionCase {
    const char* what;
    // Stores rows past a bound in the view `view`, as a peer writes them.
    void (*store)(StoredDeletion& test, const DbId& view);
    // The identity (7,8,ceid) of the sizer the designer deletes.
    int32_t deleted;
    // The sizer rows the deletion takes, the deleted one's included, and how many of them the
    // editor does not load.
    const char* taken;
    size_t unloaded;
};

class DeletedPastABound : public StoredDeletion, public ::testing::WithParamInterface<DeletionCase> {};

// Deleting a sizer whose stored rows run past a bound removes its whole stored subtree, loaded
// or not, each row marked as a removal marks it, so that no live row is left whose parent is
// gone; a row there that carries the identity of a sizer that stays (or of the top level, or of
// the deleted one: a cycle) goes without taking what that identity holds. Every other row is as the OK
// before the deletion left it, byte for byte.
TEST_P(DeletedPastABound, TakesTheWholeStoredSubtreeAndNothingElse)
{
    GetParam().store(*this, ordinaryView);
    const int32_t deleted = Sizer(GetParam().deleted);
    std::set<std::string> taken;
    for (const auto& row : Query(std::string("SELECT entry_id FROM ConfigurableWindowGUISizer WHERE ") + GetParam().taken))
        taken.insert(row[0]);
    // Written once as the editor writes what it loads, so that the deletion's OK alone differs.
    std::set<int32_t> loaded;
    EditAndSave([&](Editor* editor) { LoadedSizers(*editor->GetRoot(), loaded); });
    size_t unloaded = 0;
    for (const std::string& row : taken)
        unloaded += loaded.count(std::stoi(row)) == 0 ? 1 : 0;
    EXPECT_EQ(unloaded, GetParam().unloaded);
    const StoredRows before = Stored();
    ASSERT_EQ(Orphans(), 0);

    EditAndSave([&](Editor* editor) {
        const wxTreeItemId item = ItemOfSizer(editor, deleted);
        ASSERT_TRUE(item.IsOk());
        editor->GetTree()->SelectItem(item);
        wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_SUPPRESS)), Answer(wxID_YES));
    });

    EXPECT_EQ(Orphans(), 0);
    const StoredRows after = Stored();
    ASSERT_EQ(after.size(), before.size());
    size_t removed = 0;
    for (const auto& [key, cells] : before) {
        auto expected = cells;
        if (key.first == "ConfigurableWindowGUISizer" && taken.count(key.second) > 0) {
            expected["DbSyncShallDelete"] = "1";
            expected["DbSyncLocallyDeleted"] = "1";
            ++removed;
        }
        const auto found = after.find(key);
        ASSERT_NE(found, after.end()) << key.first << " " << key.second;
        EXPECT_EQ(found->second, expected) << key.first << " " << key.second;
    }
    EXPECT_EQ(removed, taken.size());
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DeletedPastABound,
    ::testing::Values(
        // 1,000 of its spacers loaded; two of the others carry the identity of the box
        // "colonne" and of the top level.
        DeletionCase{"ABoxOf1200Spacers",
                     [](StoredDeletion& test, const DbId& view) {
                         const DbId wide = viewdef::StoreSizer(view, viewdef::kTop, CW::SizerElement::BoxSizer, 100,
                                                               Blob("grand", viewdef::BoxRecord(wxVERTICAL)));
                         test.Run(storedsizers::SetIdentity(wide, 7, 8, 1));
                         test.Run(storedsizers::InsertSpacers(view, 1, 1200));
                         test.Reidentify(7, 101, 1,
                                         ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(test.Column()));
                         test.Reidentify(7, 101, 2, DbId(false, 0, 0, -1, -1, -1));
                     },
                     1,
                     "(DbSyncFKBackupVersion = 7 AND DbSyncFKClientUniqueId = 8 AND DbSyncFKClientEntryId = 1) OR "
                     "(ParentGUISizerID_BV = 7 AND ParentGUISizerID_CID = 8 AND ParentGUISizerID_CEID = 1)", 200},
        // Two boxes of 1,000 spacers after the entries: the window's bound keeps the second
        // one with 194 of them.
        DeletionCase{"ABoxLoadedInPartByTheWindowsBound",
                     [](StoredDeletion& test, const DbId& view) {
                         test.Run(storedsizers::InsertBoxes(view, 2));
                         test.Run(storedsizers::InsertSpacers(view, 2, 1000));
                         test.Run("UPDATE ConfigurableWindowGUISizer SET DisplayOrder = DisplayOrder + 100 WHERE "
                                  "DbSyncFKClientUniqueId = 8");
                     },
                     2,
                     "(DbSyncFKBackupVersion = 7 AND DbSyncFKClientUniqueId = 8 AND DbSyncFKClientEntryId = 2) OR "
                     "(ParentGUISizerID_BV = 7 AND ParentGUISizerID_CID = 8 AND ParentGUISizerID_CEID = 2)", 806},
        // 24 boxes each in the one before: the last 8 lie past the depth bound; the last one
        // carries the first one's identity.
        DeletionCase{"TheTopOfAChainOf24Boxes",
                     [](StoredDeletion& test, const DbId& view) {
                         test.Run(storedsizers::InsertChain(view, 24, 100));
                         test.Reidentify(7, 8, 24, DbId(false, 0, 0, 7, 8, 1));
                     },
                     1, "DbSyncFKBackupVersion = 7 AND DbSyncFKClientUniqueId = 8", 8}),
    [](const ::testing::TestParamInfo<DeletionCase>& info) { return std::string(info.param.what); });

// The cache schema lets the boolean bookkeeping flags hold NULL, and rows written as a peer
// writes them leave some out: such rows are edited, deleted and saved as any other. A deleted
// one is marked as a removal marks it; what nothing wrote stays NULL.
TEST_F(StoredDeletion, RowsWithNullSyncFlagsAreSavedAndDeleted)
{
    for (const char* table : {"ConfigurableWindowGUIEntry", "ConfigurableWindowGUISizer"})
        Run(std::string("UPDATE ") + table + " SET DbSyncDeleted = NULL, DbSyncRemovedFromServer = NULL, "
            "DbSyncShallDelete = NULL, DbSyncLocallyModified = NULL");
    EditAndSave([&](Editor* editor) {
        Select(editor, "Notes");
        wxTEST_DIALOG(Tool(editor, Editor::ToolId(Editor::TOOL_SUPPRESS)), Answer(wxID_YES));
        Select(editor, "Nom");
        ASSERT_GE(Row(editor, "Nom :"), 0);
        EditCell(editor, Row(editor, "Nom :"), 1, "Nom de famille");
    });
    EXPECT_EQ(StoredShape(ordinaryView), "Vue(colonne(Nom de famille),Ville)");
    const std::string cells = "SELECT QUOTE(DbSyncShallDelete) || QUOTE(DbSyncLocallyDeleted) || "
                              "QUOTE(DbSyncLocallyModified) || QUOTE(DbSyncDeleted) FROM ConfigurableWindowGUIEntry "
                              "WHERE entry_id = ";
    EXPECT_EQ(Query(cells + std::to_string(notes.GetId()))[0][0], "11NULLNULL");
    EXPECT_EQ(Query(cells + std::to_string(name.GetId()))[0][0], "NULL01NULL");
}

// The steps a designer takes on a list element's columns through "Selection des champs": the
// first column added (the table, "Nom", OK), the last one removed, the first one added again.
struct ColumnStep {
    const char* what;
    bool add;
    int columns;
};
const ColumnStep kColumnSteps[] = {
    {"the first column added", true, 1},
    {"the last column removed", false, 0},
    {"the first column added again", true, 1},
};

// The list element `label` of the open editor taken through kColumnSteps in the editor's grid.
// After each step the preview's list has the step's columns, `lines` lines under a column and
// none under no column, `names` in its first column (sorted); no box or toolkit assertion shows
// (either fails the test).
void TakeThroughColumnSteps(Editor* editor, const std::string& label, int lines, const std::vector<std::string>& names)
{
    const auto addName = [](CW::FieldListDialog* dialog) {
        designdialogs::Tool(dialog, CW::FieldListDialog::AddToolId());
        return wxID_OK;
    };
    const auto removeFirst = [](CW::FieldListDialog* dialog) {
        designdialogs::SelectRows(dialog, {0});
        designdialogs::Tool(dialog, CW::FieldListDialog::RemoveToolId());
        return wxID_OK;
    };
    ASSERT_TRUE(guitest::WaitUntil([&] { return editor->IsShownOnScreen(); }));
    Select(editor, label);
    const std::string parameter = S(TranslatedString("Resultats"));
    int row = -1;
    wxGrid& grid = *editor->GetGrid();
    for (int r = 0; r < grid.GetNumberRows() && row < 0; ++r)
        if (grid.GetCellValue(r, 0).ToStdString().rfind(parameter, 0) == 0)
            row = r;
    ASSERT_GE(row, 0);
    for (const ColumnStep& step : kColumnSteps) {
        SCOPED_TRACE(step.what);
        grid.SetGridCursor(row, 1);
        if (step.add) {
            wxTEST_DIALOG(grid.EnableCellEditControl(true), Drive<CW::FieldListDialog>(addName), ChooseFirst(),
                          ChooseLine("Nom"));
        } else {
            wxTEST_DIALOG(grid.EnableCellEditControl(true), Drive<CW::FieldListDialog>(removeFirst));
        }
        guitest::ProcessPendingEvents();
        // The entry shown may be rebuilt by the change: the one now in the preview.
        auto* entry = dynamic_cast<CW::ListResultInterface*>(GuiOf(editor, label));
        ASSERT_NE(entry, nullptr);
        auto* list = dynamic_cast<wxListCtrl*>(entry->GetListPtr()->GetWindowPtr());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetColumnCount(), step.columns);
        // Without a column there is nothing to show the records under.
        EXPECT_EQ(list->GetItemCount(), step.columns == 0 ? 0 : lines) << "the preview does not list the records";
        if (step.columns == 1) {
            std::vector<std::string> shown;
            for (long i = 0; i < list->GetItemCount(); ++i)
                shown.push_back(list->GetItemText(i, 0).ToStdString());
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown, names);
        }
        // The preview is drawn as a person would see it.
        list->Update();
    }
}

// A search window's results list on a table of three records: the preview lists the three
// records under the first column, none once no column is left, all three again under the
// first column added again.
TEST_F(LayoutEditorTest, TheResultsListsPreviewListsTheRecordsAsItsColumnsChange)
{
    StoreCard({{kName, "Martin"}});
    StoreCard({{kName, "Bernard"}});
    searchresulttest::StoreSearchResult(
        searchView, searchresulttest::DisplayData(searchresulttest::Stored(), listresulttest::Section({})));
    WithEditor(
        [&](Editor* editor) {
            TakeThroughColumnSteps(editor, "Resultats", 3, {"Bernard", "Dupont", "Martin"});
            Press(editor, "OK");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kSearch, searchView); });
}

// The record window's lists of linked records, each kind on a listed table of three records
// linked to the card, take the same column steps. The preview shows a new record, linked to
// none of them: no line under any column.
TEST_F(LayoutEditorTest, EachLinkedRecordsListTakesItsFirstColumnAndLosesItsLast)
{
    const CW::RelationId forward = xtomanytest::kOneToMany;
    const CW::RelationId backward = CW::RelationId::From(80);
    xtomanytest::StoreRelation(forward, CW::TableRelation::OneToMany);
    ConfigurableWindowRelationTypeAccess type;
    type.SetRelationId(backward);
    type.SetRelationType(CW::TableRelation::OneToMany);
    type.SetTable1Id(kOtherTable);
    type.SetTable2Id(kCards);
    type.Save(true);
    for (const char* linked : {"Alpha", "Beta", "Gamma"}) {
        const DbId target = xtomanytest::StoreTarget(linked);
        xtomanytest::StoreLink(forward, card, target);
        xtomanytest::StoreLink(backward, target, card);
    }
    const struct {
        const char* what;
        CW::TableLinkEntryType kind;
        CW::RelationId relation;
        bool tabbed;
    } kinds[] = {
        {"to many", CW::TableLinkElement::NormalXToManyType, forward, false},
        {"to many, in tabs", CW::TableLinkElement::TabbedXToManyType, forward, true},
        {"many to", CW::TableLinkElement::NormalManyToXType, backward, false},
        {"many to, in tabs", CW::TableLinkElement::TabbedManyToXType, backward, true},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        ConfigurableWindowTableLinkEntryAccess row;
        row.SetWindowEntryID(ordinaryView);
        row.SetParentGUISizerID(DbId(DbId::NEW_ID));
        row.SetTableLinkEntryType(k.kind);
        row.SetFieldRelationPath(CW::RelationPath());
        row.SetFieldRelationId(k.relation);
        row.SetDisplayOrder(Int32(1000));
        const CW::XToManyEntry::Parameters_t settings(kCards, kOtherTable);
        row.SetDisplayData(Blob("Liees", xtomanytest::EntrySection(
                                             CW::GridCellFieldsSelector::DatabaseValue_t(kOtherTable), settings, k.tabbed)));
        row.Save(true);
        WithEditor([&](Editor* editor) { TakeThroughColumnSteps(editor, "Liees", 0, {}); },
                   [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
        row.Remove();
    }
}

}  // namespace layouteditortest
