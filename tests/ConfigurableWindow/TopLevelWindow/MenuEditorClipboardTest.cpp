// The menu editor's copy and paste through the display's one clipboard.

#include <string>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/TopLevelWindow/MenuEditor.h"
#include "Utilities/Base64.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/EditorTestSupport.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"

namespace {

using ConfigurableWindow::MenuEditor;
using ConfigurableWindow::MenuAndToolBar::MenuEntry;
using Drive = dialoganswers::Drive<MenuEditor>;
using editortest::Tool;

// The locker opens the clipboard and closes it when the function ends, so the editor can open it
// afterwards. It offers only operator! to tell whether opening worked, hence the double negative.
// The clipboard takes ownership of the data object, which must not be deleted here.
void PutText(const std::string& text)
{
    wxClipboardLocker clipboard;
    ASSERT_FALSE(!clipboard);
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

using MenuEditorClipboardTest = TopLevelWindowTest;

// The first editor is cancelled after the copy, so what the second one pastes can only have come
// through the clipboard. The tree has a sub-menu, a spacer and an action, so nesting, labels and
// action bytes all have to survive.
TEST_F(MenuEditorClipboardTest, ACopyPastedInAnotherEditorGivesTheSameTree)
{
    MenuEntry root;
    MenuEntry tools;
    tools.SetLabel(MyString("Outils"));
    tools.AddSpacer();
    MenuEntry run;
    run.SetKind(MenuEntry::ActionKind);
    run.SetLabel(MyString("Lancer"));
    run.SetAction(testactions::Action(-1, 2));
    tools.AppendChild(run);
    root.AppendChild(tools);
    Buffer source = root.Serialise();
    wxTEST_DIALOG(MenuEditor::Edit(nullptr, source), Drive([](MenuEditor* editor) {
                      // A selection does not limit the copy to it.
                      editor->GetTree()->SelectItem(
                          editortest::Find(editor->GetTree(), editor->GetTree()->GetRootItem(), "Espaceur"));
                      Tool(editor, MenuEditor::ID_COPY);
                      return wxID_CANCEL;
                  }));

    // The second editor starts from a different tree, a lone spacer. The byte comparison at the
    // end therefore shows that pasting replaces the tree rather than adding to it.
    MenuEntry other;
    other.AddSpacer();
    Buffer target = other.Serialise();
    bool ok = false;
    wxTEST_DIALOG(ok = MenuEditor::Edit(nullptr, target), Drive([](MenuEditor* editor) {
                      Tool(editor, MenuEditor::ID_PASTE);
                      return wxID_OK;
                  }));
    ASSERT_TRUE(ok);
    EXPECT_EQ(target, source);
}

TEST_F(MenuEditorClipboardTest, PastingAnythingElseLeavesTheTreeAsItWas)
{
    MenuEntry root;
    root.AddSpacer();
    const Buffer stored = root.Serialise();
    // The second text is valid Base64 but its bytes open with another word than a menu tree does.
    // The third decodes to bytes made from a two-letter text, the first is ordinary prose and the
    // last is empty.
    Buffer otherWord(100);
    otherWord << uint32_t{0x1234} << uint32_t{0};
    const std::string cases[] = {"ceci n'est pas un menu", std::string(Base64::Encode(otherWord).GetCString()),
                                 std::string(Base64::Encode(Buffer(MyString("ab"))).GetCString()), ""};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        PutText(text);
        // Edit writes its result into the buffer it is given, so each case works on a fresh copy
        // of the stored form.
        Buffer menu = stored;
        bool ok = false;
        wxTEST_DIALOG(ok = MenuEditor::Edit(nullptr, menu), Drive([](MenuEditor* editor) {
                          Tool(editor, MenuEditor::ID_PASTE);
                          // Looked at while the dialog is still open, which ties the result to the
                          // paste and not to what OK does.
                          EXPECT_EQ(editortest::Describe(editor->GetTree(), editor->GetTree()->GetRootItem()),
                                    "Menu[Espaceur]");
                          return wxID_OK;
                      }));
        // A refused paste does not spoil the session: OK still succeeds and hands back the same
        // bytes.
        EXPECT_TRUE(ok);
        EXPECT_EQ(menu, stored);
    }
}

}  // namespace
