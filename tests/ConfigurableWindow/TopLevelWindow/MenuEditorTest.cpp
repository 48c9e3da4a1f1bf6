// The menu editor: the tree shown, adding, moving and removing entries, and what OK and Cancel
// hand back.

#include <string>

#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/treectrl.h>

#include "ConfigurableWindow/src/TopLevelWindow/MenuEditor.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/EditorTestSupport.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using ConfigurableWindow::MenuEditor;
using ConfigurableWindow::MenuAndToolBar::MenuEntry;
using Drive = dialoganswers::Drive<MenuEditor>;
using editortest::Tool;

// The text starts with the root item, labelled "Menu", so an empty menu shows as "Menu" and not as
// an empty string.
std::string Shown(MenuEditor* editor)
{
    return editortest::Describe(editor->GetTree(), editor->GetTree()->GetRootItem());
}

// No entry selected: no item, or the root item, which the toolkit's tree keeps current.
bool NothingSelected(MenuEditor* editor)
{
    const wxTreeItemId selected = editor->GetTree()->GetSelection();
    return !selected.IsOk() || selected == editor->GetTree()->GetRootItem();
}

// The search is depth first and takes the first match, so of several "Espaceur" items the topmost
// is selected. The assertion leaves only this helper when the item is missing; the calling lambda
// goes on with the selection it had.
void Select(MenuEditor* editor, const std::string& text)
{
    wxTreeCtrl* tree = editor->GetTree();
    const wxTreeItemId item = editortest::Find(tree, tree->GetRootItem(), text);
    ASSERT_TRUE(item.IsOk()) << text;
    tree->SelectItem(item);
}

// A sub-menu "Fichier" holding an action and a spacer, followed by an entry of kind 5. The editor
// has no display for that kind, so the entry tests that what is not shown is still kept and handed
// back.
MenuEntry Stored()
{
    MenuEntry root;
    MenuEntry file;
    file.SetLabel(MyString("Fichier"));
    MenuEntry open;
    open.SetKind(MenuEntry::ActionKind);
    open.SetLabel(MyString("Ouvrir"));
    open.SetAction(testactions::Action(-1, 1));
    file.AppendChild(open);
    file.AddSpacer();
    root.AppendChild(file);
    MenuEntry odd;
    odd.SetKind(5);
    odd.SetLabel(MyString("Inconnu"));
    root.AppendChild(odd);
    return root;
}

using MenuEditorTest = TopLevelWindowTest;

TEST_F(MenuEditorTest, EditingRebuildsTheTreeAndOkHandsItBack)
{
    testactions::Register(-1, "Test", false);
    // The action created during the test carries this tag; the last check looks for 6 in the
    // stored action.
    testactions::NextCreation().tag = 6;
    Buffer menu = Stored().Serialise();
    bool ok = false;
    // The answers after the driver serve the dialogs the tools open, in order: "Outils" names the
    // sub-menu, "Cache" names the action, and the choice 0 picks that action's type. Adding
    // another asking tool to the lambda needs its answers at the matching place in this list.
    wxTEST_DIALOG(
        ok = MenuEditor::Edit(nullptr, menu), Drive([](MenuEditor* editor) {
            EXPECT_EQ(editor->GetTitle(), "Edition du menu");
            EXPECT_EQ(Shown(editor), "Menu[Sous-Menu : Fichier[Action : Ouvrir, Espaceur]]");
            // The root selected adds at the top level; every change leaves nothing selected.
            Select(editor, "Menu");
            // The new entry goes to the end of the top level, after the unshown one: the model is
            // now Fichier, Inconnu, Outils, though the tree shows only two of them.
            Tool(editor, MenuEditor::ID_ADD_SUBMENU);
            EXPECT_TRUE(NothingSelected(editor));
            Select(editor, "Action : Ouvrir");
            Tool(editor, MenuEditor::ID_ADD_ACTION);  // stored under the action, shown nowhere
            Select(editor, "Sous-Menu : Fichier");
            Tool(editor, MenuEditor::ID_ADD_SPACER);
            EXPECT_EQ(Shown(editor),
                      "Menu[Sous-Menu : Fichier[Action : Ouvrir, Espaceur, Espaceur], Sous-Menu : Outils]");
            Select(editor, "Sous-Menu : Fichier");
            Tool(editor, MenuEditor::ID_UP);  // first of its level: nothing moves
            EXPECT_TRUE(NothingSelected(editor));
            Select(editor, "Sous-Menu : Outils");
            Tool(editor, MenuEditor::ID_DOWN);  // last of its level
            Select(editor, "Action : Ouvrir");
            // Ouvrir trades places with the first spacer and takes its unshown child "Cache"
            // along, as the checks on the stored form confirm.
            Tool(editor, MenuEditor::ID_DOWN);
            EXPECT_EQ(Shown(editor),
                      "Menu[Sous-Menu : Fichier[Espaceur, Action : Ouvrir, Espaceur], Sous-Menu : Outils]");
            Select(editor, "Sous-Menu : Outils");
            // The model goes from Fichier, Inconnu, Outils to Fichier, Outils, Inconnu, while the
            // shown text stays the same. The move counts stored neighbours, not visible ones.
            Tool(editor, MenuEditor::ID_UP);  // changes places with the unshown entry before it
            editor->GetTree()->UnselectAll();
            Tool(editor, MenuEditor::ID_SUPPRESS);  // nothing selected: nothing removed
            EXPECT_EQ(Shown(editor),
                      "Menu[Sous-Menu : Fichier[Espaceur, Action : Ouvrir, Espaceur], Sous-Menu : Outils]");
            Select(editor, "Sous-Menu : Outils");
            Tool(editor, MenuEditor::ID_SUPPRESS);
            EXPECT_EQ(Shown(editor), "Menu[Sous-Menu : Fichier[Espaceur, Action : Ouvrir, Espaceur]]");
            dialoganswers::Screenshot(editor, "MenuEditorDlg");
            return wxID_OK;
        }),
        dialoganswers::Type("Outils"), dialoganswers::Type("Cache"), dialoganswers::Choose(0));
    ASSERT_TRUE(ok);
    const MenuEntry edited = MenuEntry::Deserialise(menu);
    ASSERT_EQ(edited.GetChildCount(), 2u);  // the entry of unknown kind stays, unshown
    EXPECT_EQ(edited.GetChild(1).GetKind(), 5u);
    const MenuEntry& file = edited.GetChild(0);
    ASSERT_EQ(file.GetChildCount(), 3u);
    // Ouvrir is found at index 1 because of the move down. Its one child is the action that was
    // added while Ouvrir was selected and never appeared in the tree.
    const MenuEntry& open = file.GetChild(1);
    ASSERT_EQ(open.GetChildCount(), 1u);
    EXPECT_EQ(std::string(open.GetChild(0).GetLabel().GetCString()), "Cache");
    EXPECT_EQ(open.GetChild(0).GetAction(), testactions::Action(-1, 6));
}

TEST_F(MenuEditorTest, CancelAndAnUnreadableMenu)
{
    Buffer menu = Stored().Serialise();
    const Buffer before = menu;
    // Starts as true so that the check below proves Edit returned false, and not that the variable
    // was left alone.
    bool ok = true;
    wxTEST_DIALOG(ok = MenuEditor::Edit(nullptr, menu), Drive([](MenuEditor* editor) {
                      Select(editor, "Sous-Menu : Fichier");
                      // Removes an entry before cancelling, so there is a real change to discard;
                      // the buffer must still match its earlier bytes.
                      Tool(editor, MenuEditor::ID_SUPPRESS);
                      return wxID_CANCEL;
                  }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(menu, before);

    // Bytes that are no menu do not keep the editor from opening: it shows the bare root, and OK
    // succeeds.
    Buffer unreadable(MyString("pas un menu"));
    std::string shown;
    wxTEST_DIALOG(ok = MenuEditor::Edit(nullptr, unreadable), Drive([&](MenuEditor* editor) {
                      shown = Shown(editor);
                      return wxID_OK;
                  }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown, "Menu");
    EXPECT_EQ(MenuEntry::Deserialise(unreadable).GetChildCount(), 0u);
}

}  // namespace
