// The tool-bar editor: its rows, moving and removing the selected entry, adding, and what OK
// and Cancel hand back.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/Element/IconManagerDlg.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "ConfigurableWindow/src/TopLevelWindow/ToolBarEditor.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/EditorTestSupport.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/RealDialogs.h"

namespace {

using ConfigurableWindow::IconManager;
using ConfigurableWindow::ToolBarEditor;
using ConfigurableWindow::MenuAndToolBar::Toolbar;
using Drive = dialoganswers::Drive<ToolBarEditor>;
using editortest::Tool;

// Reads column 0 from top to bottom, so one comparison checks the texts, their order and their
// number.
std::vector<std::string> GridRows(ToolBarEditor* editor)
{
    std::vector<std::string> rows;
    for (int row = 0; row < editor->GetGrid()->GetNumberRows(); ++row)
        rows.push_back(editor->GetGrid()->GetCellValue(row, 0).ToStdString());
    return rows;
}

// Leaves exactly one row selected; a test that needs two adds the second with SelectRow(row,
// true).
void Select(ToolBarEditor* editor, int row)
{
    editor->GetGrid()->ClearSelection();
    editor->GetGrid()->SelectRow(row);
}

// Covers four cases: a labelled action, a spacer, an entry of kind 7 that the editor shows as an
// empty row, and an action without a label. The differing icon ids (3, 4, -1) let a test tell
// which entry ended up where after the moves.
Toolbar Stored()
{
    Toolbar toolbar;
    toolbar.entries.AddElement(Toolbar::Entry_t{0, MyString("Ouvrir"), 3, testactions::Action(-1, 1)});
    toolbar.AddSpacer();
    toolbar.entries.AddElement(Toolbar::Entry_t{7, MyString("Autre"), 4, Buffer(100)});
    toolbar.entries.AddElement(Toolbar::Entry_t{0, MyString(""), -1, Buffer(100)});
    return toolbar;
}

using ToolBarEditorTest = TopLevelWindowTest;

// A source text as the program shows it (UTF-8).
std::string Shown(const char* text)
{
    return wxString(TranslatedString(text)).utf8_string();
}

TEST_F(ToolBarEditorTest, RowsMovesAndRemovals)
{
    Buffer form = Stored().Serialise();
    // Starts as the opposite of the expected result, so the check below depends on what Edit
    // returns.
    bool ok = false;
    wxTEST_DIALOG(ok = ToolBarEditor::Edit(nullptr, form), Drive([](ToolBarEditor* editor) {
                      EXPECT_EQ(editor->GetTitle(), "Edition de la barre d'outils");
                      EXPECT_EQ(editor->GetGrid()->GetColLabelValue(0), "Nom");
                      // An entry of another kind shows an empty row; an empty label nothing after "Action : ".
                      EXPECT_EQ(GridRows(editor), (std::vector<std::string>{"Action : Ouvrir", "Espaceur", "", "Action : "}));
                      // The steps build on each other: each move starts from the order the last
                      // one left, so inserting or dropping one changes the later expectations.
                      Select(editor, 0);
                      Tool(editor, ToolBarEditor::ID_UP);  // first row: nothing moves
                      EXPECT_TRUE(editor->GetGrid()->GetSelectedRows().IsEmpty());
                      Tool(editor, ToolBarEditor::ID_DOWN);  // no row selected any more
                      Select(editor, 3);
                      Tool(editor, ToolBarEditor::ID_DOWN);  // last row
                      Select(editor, 0);
                      Tool(editor, ToolBarEditor::ID_DOWN);
                      EXPECT_EQ(GridRows(editor), (std::vector<std::string>{"Espaceur", "Action : Ouvrir", "", "Action : "}));
                      // Moves the unlabelled action above the kind 7 entry, giving spacer, Ouvrir,
                      // unlabelled action, kind 7.
                      Select(editor, 3);
                      Tool(editor, ToolBarEditor::ID_UP);
                      Select(editor, 1);
                      editor->GetGrid()->SelectRow(0, true);
                      Tool(editor, ToolBarEditor::ID_SUPPRESS);  // two rows selected: nothing
                      // Row 0 is now the spacer. Removing it leaves three rows, and the spacer
                      // added next goes to the end, not to the place of the removed one.
                      Select(editor, 0);
                      Tool(editor, ToolBarEditor::ID_SUPPRESS);
                      Tool(editor, ToolBarEditor::ID_ADD_SPACER);
                      EXPECT_EQ(GridRows(editor), (std::vector<std::string>{"Action : Ouvrir", "Action : ", "", "Espaceur"}));
                      return wxID_OK;
                  }));
    ASSERT_TRUE(ok);
    const Toolbar edited = Toolbar::Deserialise(form);
    // Four entries went in, one was removed and one added.
    ASSERT_EQ(edited.entries.GetSize(), 4u);
    EXPECT_EQ(edited.entries.GetElement(0).iconId, 3);
    // Kind 7 has no text in the grid, so its row cannot show a loss; the kind and icon are checked
    // in the stored form instead.
    EXPECT_EQ(edited.entries.GetElement(2).kind, 7u);  // written back unchanged
    EXPECT_EQ(edited.entries.GetElement(2).iconId, 4);
    // Kind 1 is the spacer that was added last.
    EXPECT_EQ(edited.entries.GetElement(3).kind, 1u);
}

TEST_F(ToolBarEditorTest, AddingAnActionAndCancelling)
{
    testactions::Register(-1, "Test", false);
    testactions::NextCreation().tag = 9;
    Buffer form = Toolbar().Serialise();
    // A copy taken before editing, to show that cancelling leaves the caller's buffer byte for
    // byte as it was, although an action had been added in the editor.
    const Buffer before = form;
    bool ok = true;
    std::vector<std::string> rows;
    // The expectations are met in the order the dialogs open. The editor comes first, and the add
    // made inside it then uses up the other three: the label, the icon and the choice.
    wxTEST_DIALOG(ok = ToolBarEditor::Edit(nullptr, form), Drive([&](ToolBarEditor* editor) {
                      Tool(editor, ToolBarEditor::ID_ADD_ACTION);
                      // Read before the editor closes, since the grid goes with it and Cancel
                      // hands nothing back.
                      rows = GridRows(editor);
                      return wxID_CANCEL;
                  }),
                  dialoganswers::Type("Imprimer"), wxExpectDismissableModal<IconManager::IconManagerDlg>(wxID_OK),
                  dialoganswers::Choose(0));
    EXPECT_EQ(rows, std::vector<std::string>{"Action : Imprimer"});
    EXPECT_FALSE(ok);
    EXPECT_EQ(form, before);
}

// The two choosers of a new button action, shown for real and answered by keys as a user
// would (Down to the row, then Return): each ends once, and the action goes on to its next
// question and is added.
TEST_F(ToolBarEditorTest, ReturnInTheChoosersOfANewActionEndsEachOnce)
{
    ConfigurableWindow::MenuAndToolBar::RegisterBuiltInActionTypes();
    // The predicate picks out the editor, which has its own handler further down.
    realdialogs::AnswerTheOthers answers([](wxDialog* dialog) { return dynamic_cast<ToolBarEditor*>(dialog) != nullptr; });
    // The handlers are all set up before Edit is called, because Edit does not return until its
    // modal loop ends.
    realdialogs::WhenShown<wxSingleChoiceDialog>(Shown("Selection d'une action"), [](wxSingleChoiceDialog& chooser) {
        realdialogs::ChooseByKeys(chooser, Shown("Boutons"));
    });
    realdialogs::WhenShown<wxSingleChoiceDialog>(Shown("Creation d'une action Bouton"),
                                                 [](wxSingleChoiceDialog& chooser) { realdialogs::ChooseByKeys(chooser, 1); });
    std::vector<std::string> rows;
    realdialogs::WhenShown<ToolBarEditor>(Shown("Edition de la barre d'outils"), [&](ToolBarEditor& editor) {
        Tool(&editor, ToolBarEditor::ID_ADD_ACTION);
        rows = GridRows(&editor);
        // Ends the editor from within its own handler, which lets the Edit call below return.
        editor.EndModal(wxID_CANCEL);
    });
    Buffer form = Toolbar().Serialise();
    ToolBarEditor::Edit(nullptr, form);
    // The toolbar started empty, so a single row means the action was added once.
    EXPECT_EQ(rows, std::vector<std::string>{"Action : Imprimer"});
    // Exactly one message is expected: a chooser that ended twice could skip this question or
    // bring it up again.
    EXPECT_EQ(answers.messages, std::vector<std::string>{Shown("Voulez-vous configurer un message de confirmation ?")});
}

}  // namespace
