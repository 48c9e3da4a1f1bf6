/*
 * Exercises the formatted-text editing dialog and its toolbar through wxWidgets' modal-dialog
 * testing hooks, so no user input is needed. Toolbar methods are called directly on a control, and
 * the results are read back from its text attributes and from a counter fed by its modification
 * callbacks. The dialog tests instead run the real modal call while an expectation object plays
 * the user, edits the text inside and reports what it saw through pointers. Tests check the exact
 * notification count, so a change that notifies twice, or not at all, fails them even when the
 * text comes out right.
 */
#include <gtest/gtest.h>
#include <wx/fontdlg.h>
#include <wx/testing.h>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/RichTextTestSupport.h"

namespace {

using Toolbar = RichTextControl::RitchTextToolbar;

class RichTextEditorTest : public RichTextFixture {
protected:
    void SetUp() override
    {
        // Must come first: m_frame and m_control are inherited, and the next two lines use both.
        RichTextFixture::SetUp();
        // The frame is the parent and destroys the toolbar with its other children, so the raw
        // pointer is not deleted here.
        m_toolbar = new Toolbar(m_frame, wxID_ANY, m_control);
        m_control->GetModificationCallbacks().RegisterCallback(&NotificationCounter::Notify, &m_modified);
    }

    // Reads the combined style, as wxRichTextCtrl::GetStyle gives it, so paragraph settings such
    // as alignment show up here too. A failed lookup marks the test as failed but still returns
    // the default attributes.
    wxRichTextAttr StyleAt(long position)
    {
        wxRichTextAttr attr;
        EXPECT_TRUE(m_control->GetStyle(position, attr));
        return attr;
    }
    // Reads the paragraph's own attributes, not the combined ones. The position must lie inside a
    // paragraph, because the lookup's result is dereferenced directly.
    long IndentOfParagraph(long position)
    {
        return m_control->GetBuffer().GetParagraphAtPosition(position)->GetAttributes().GetLeftIndent();
    }

    Toolbar* m_toolbar = nullptr;
    NotificationCounter m_modified;
};

// The editing dialog as the user leaves it: appends to the editor's text, then closes it.
class EditorExpectation : public wxExpectModalBase<RegisteringDialog> {
public:
    // OnInvoked is const, so findings go out through the pointers, which must stay valid until the
    // dialog has closed. A null geometry skips recording the rectangle.
    EditorExpectation(int closedWith, wxString* title, bool* toolbarWorked, wxRect* geometry = nullptr)
        : m_closedWith(closedWith), m_title(title), m_toolbarWorked(toolbarWorked), m_geometry(geometry) {}

protected:
    int OnInvoked(RegisteringDialog* dialog) const override
    {
        *m_title = dialog->GetTitle();
        if (m_geometry)
            *m_geometry = dialog->GetRect();
        // If no child is a RichTextControl, toolbarWorked keeps the caller's value; callers start
        // it at false so that a missing editor fails the test.
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* editor = dynamic_cast<RichTextControl*>(child)) {
                *m_toolbarWorked = RichTextControlTestAccess::OwnToolbar(*editor) &&
                                RichTextControlTestAccess::Toolbar(*editor) != nullptr &&
                                RichTextControlTestAccess::Toolbar(*editor)->GetToolsCount() == 14;
                editor->MoveEnd();
                editor->BeginBold();
                editor->WriteText(" edited");
                editor->EndBold();
                // The toolbar follows the caret: inside the bold run after a key goes up.
                Toolbar* toolbar = RichTextControlTestAccess::Toolbar(*editor);
                // In the first pass "draft edited" is 12 characters long with the bold run at 5 to
                // 11, so the caret goes to 10, inside it. Position 1, used further down, lies in
                // the plain "draft".
                editor->SetInsertionPoint(editor->GetLastPosition() - 2);
                wxKeyEvent keyUp(wxEVT_KEY_UP);
                keyUp.SetEventObject(editor);
                editor->GetEventHandler()->ProcessEvent(keyUp);
                *m_toolbarWorked = *m_toolbarWorked && toolbar->GetToolState(Toolbar::BoldId());
                editor->SetInsertionPoint(1);
                editor->GetEventHandler()->ProcessEvent(keyUp);
                *m_toolbarWorked = *m_toolbarWorked && !toolbar->GetToolState(Toolbar::BoldId());
            }
        }
        // Becomes the result of the modal call, as if the user had pressed that button.
        return m_closedWith;
    }

private:
    int m_closedWith;
    wxString* m_title;
    bool* m_toolbarWorked;
    wxRect* m_geometry;
};

TEST_F(RichTextEditorTest, EditCopiesTheTextBackHoweverClosed)
{
    m_control->WriteText("draft");
    // Cancel comes first: its " edited" must survive into the second pass, which appends another,
    // giving "draft edited edited".
    for (const int closedWith : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(closedWith);
        wxString title;
        bool toolbarWorked = false;
        const int before = m_modified.count;
        wxTEST_DIALOG(m_control->Edit("Compte rendu"), EditorExpectation(closedWith, &title, &toolbarWorked));
        EXPECT_EQ(title, "Compte rendu");
        EXPECT_TRUE(toolbarWorked);
        // The editor inside the dialog changes several times, yet the outer control must notify
        // once for each Edit.
        EXPECT_EQ(m_modified.count, before + 1);
    }
    EXPECT_EQ(m_control->GetValue(), "draft edited edited");
    EXPECT_EQ(StyleAt(8).GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(StyleAt(2).GetFontWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(RichTextEditorTest, EditorDialogKeepsItsGeometry)
{
    // Has to be written before Edit, since the rectangle is captured while the dialog is open.
    // IsFullScreen is left out of it, and must read as 0 afterwards.
    WriteWholeFile(m_scratch->KylHome() + "/.Tulvo",
                   "[RichTextControlEditor]\nXSize=420\nYSize=310\nXPos=30\nYPos=40\n");
    wxString title;
    bool toolbarWorked = false;
    wxRect geometry;
    wxTEST_DIALOG(m_control->Edit("Titre"), EditorExpectation(wxID_CANCEL, &title, &toolbarWorked, &geometry));
    EXPECT_EQ(geometry, wxRect(30, 40, 420, 310));
    EXPECT_EQ(ConfigurationManager::ReadLong("RichTextControlEditor", "XSize"), 420);
    EXPECT_EQ(ConfigurationManager::ReadLong("RichTextControlEditor", "IsFullScreen"), 0);
}

TEST_F(RichTextEditorTest, CharacterToolsMakeTheSelectionUniform)
{
    m_control->WriteText("plain ");
    m_control->BeginBold();
    m_control->WriteText("bold");
    m_control->EndBold();
    m_control->SetSelection(0, 10);  // starts plain, ends bold
    m_toolbar->ApplyCharacterStyle(*m_control, Toolbar::BoldId(), true);
    EXPECT_TRUE(m_control->IsSelectionBold());
    EXPECT_EQ(StyleAt(1).GetFontWeight(), wxFONTWEIGHT_BOLD);
    m_control->SetSelection(4, 8);  // all bold now
    // The flag sets the style and does not toggle it: bold applied to bold text stays bold.
    m_toolbar->ApplyCharacterStyle(*m_control, Toolbar::BoldId(), true);
    EXPECT_EQ(StyleAt(5).GetFontWeight(), wxFONTWEIGHT_BOLD);
    m_control->SetSelection(0, 10);
    m_toolbar->ApplyCharacterStyle(*m_control, Toolbar::BoldId(), false);
    EXPECT_NE(StyleAt(1).GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(StyleAt(8).GetFontWeight(), wxFONTWEIGHT_BOLD);

    m_control->SetSelection(0, 5);
    m_toolbar->ApplyCharacterStyle(*m_control, Toolbar::ItalicId(), true);
    m_toolbar->ApplyCharacterStyle(*m_control, Toolbar::UnderlineId(), true);
    EXPECT_EQ(StyleAt(2).GetFontStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_TRUE(StyleAt(2).GetFontUnderlined());
    // Selection 0 to 5 covers characters 0 to 4, so position 7 keeps its upright style.
    EXPECT_NE(StyleAt(7).GetFontStyle(), wxFONTSTYLE_ITALIC);

    // Without a selection the style starts at the insertion point.
    m_control->SelectNone();
    m_control->MoveEnd();
    m_toolbar->ApplyCharacterStyle(*m_control, Toolbar::BoldId(), true);
    m_control->WriteText("X");
    EXPECT_EQ(StyleAt(m_control->GetLastPosition() - 1).GetFontWeight(), wxFONTWEIGHT_BOLD);
    m_toolbar->ApplyCharacterStyle(*m_control, Toolbar::BoldId(), false);
    m_control->WriteText("y");
    EXPECT_NE(StyleAt(m_control->GetLastPosition() - 1).GetFontWeight(), wxFONTWEIGHT_BOLD);
    // One for each ApplyCharacterStyle call, including the repeated bold and the two without a
    // selection; WriteText adds none.
    EXPECT_EQ(m_modified.count, 7);
}

TEST_F(RichTextEditorTest, AlignmentToolsExcludeEachOther)
{
    m_control->WriteText("first");
    m_control->Newline();
    m_control->WriteText("second");
    m_toolbar->ApplyAlignment(*m_control, Toolbar::CentreId());
    m_toolbar->ApplyAlignment(*m_control, Toolbar::AlignRightId());
    EXPECT_FALSE(m_toolbar->GetToolState(Toolbar::AlignLeftId()));
    EXPECT_FALSE(m_toolbar->GetToolState(Toolbar::CentreId()));
    EXPECT_TRUE(m_toolbar->GetToolState(Toolbar::AlignRightId()));
    // "first" takes 0 to 4 and its paragraph end 5, so position 8 is in "second", where the caret
    // was left. Only that paragraph is aligned.
    EXPECT_EQ(StyleAt(8).GetAlignment(), wxTEXT_ALIGNMENT_RIGHT);
    EXPECT_NE(StyleAt(1).GetAlignment(), wxTEXT_ALIGNMENT_RIGHT);
    EXPECT_EQ(m_modified.count, 2);
}

TEST_F(RichTextEditorTest, IndentSteps)
{
    m_control->WriteText("text");
    wxRichTextAttr indent;
    indent.SetLeftIndent(50);
    // Sets the indent on the paragraph itself, where IndentOfParagraph looks, and does not count
    // as a modification.
    m_control->SetStyleEx(wxRichTextRange(0, 4), indent, wxRICHTEXT_SETSTYLE_PARAGRAPHS_ONLY);
    m_toolbar->ChangeIndent(*m_control, true);
    EXPECT_EQ(IndentOfParagraph(1), 125);
    m_toolbar->ChangeIndent(*m_control, false);
    EXPECT_EQ(IndentOfParagraph(1), 50);
    // A step is 75: 50 goes to 125 and back, then 50 - 75 would be negative and stops at 0.
    m_toolbar->ChangeIndent(*m_control, false);
    EXPECT_EQ(IndentOfParagraph(1), 0);
    m_toolbar->ChangeIndent(*m_control, false);
    EXPECT_EQ(IndentOfParagraph(1), 0);
    // The last step leaves the indent at 0 but still notifies.
    EXPECT_EQ(m_modified.count, 4);
}

class CancelledFontDialog : public wxExpectModalBase<wxFontDialog> {
protected:
    // Leaves the dialog untouched, so the font it would return plays no part.
    int OnInvoked(wxFontDialog*) const override { return wxID_CANCEL; }
};

TEST_F(RichTextEditorTest, CancelledFontDialogChangesNothingButNotifies)
{
    m_control->WriteText("text");
    m_control->SetSelection(0, 4);
    const wxRichTextAttr before = StyleAt(1);
    wxTEST_DIALOG(m_toolbar->ChangeFont(*m_control), CancelledFontDialog());
    EXPECT_EQ(StyleAt(1).GetFontFaceName(), before.GetFontFaceName());
    EXPECT_EQ(StyleAt(1).GetFontSize(), before.GetFontSize());
    // ChangeFont notifies even after a cancel.
    EXPECT_EQ(m_modified.count, 1);
}

TEST_F(RichTextEditorTest, ToolsAndTheirTexts)
{
    ASSERT_EQ(m_toolbar->GetToolsCount(), 14u);  // ten tools, four separators
    EXPECT_EQ(m_toolbar->GetToolShortHelp(Toolbar::BoldId()), "Gras");
    // The bytes c3 a0 are "à" in UTF-8; FromUTF8 makes the comparison independent of the locale.
    EXPECT_EQ(m_toolbar->GetToolLongHelp(Toolbar::AlignLeftId()), wxString::FromUTF8("Alligner \xc3\xa0 gauche"));
    EXPECT_EQ(m_toolbar->GetToolShortHelp(Toolbar::PrintId()), "Imprimer");
    // Check tools hold a pressed state, which GetToolState reads in the tests above; the font tool
    // is a plain button.
    EXPECT_EQ(m_toolbar->FindById(Toolbar::CentreId())->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(m_toolbar->FindById(Toolbar::FontId())->GetKind(), wxITEM_NORMAL);
    EXPECT_EQ(m_toolbar->FindById(Toolbar::BoldId())->GetNormalBitmap().GetWidth(), 16);
}

}  // namespace
