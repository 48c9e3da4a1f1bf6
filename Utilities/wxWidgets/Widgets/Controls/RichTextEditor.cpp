// The rich-text control's modal editing dialog and its formatting toolbar.
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/fontdlg.h>
#include <wx/frame.h>
#include <wx/richtext/richtextprint.h>
#include <wx/sizer.h>

#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

namespace {

// One identifier per tool, drawn from wxNewId in member order when the struct is built. Every
// toolbar shares the same set, so the control can set a tool's state by identifier alone, and the
// toolbar's handler can tell from the identifier which action to run.
struct ToolIds {
    int bold = wxNewId();
    int italic = wxNewId();
    int underline = wxNewId();
    int alignLeft = wxNewId();
    int centre = wxNewId();
    int alignRight = wxNewId();
    int decreaseIndent = wxNewId();
    int increaseIndent = wxNewId();
    int font = wxNewId();
    int print = wxNewId();
};
const ToolIds& Ids()
{
    // Built on the first call and kept until the program ends. The identifiers must not change
    // once a toolbar has registered its tools with them, so a fresh ToolIds must not be made
    // elsewhere.
    static const ToolIds ids;
    return ids;
}

// The pictures of the tools: a glyph drawn in black on a transparent 16 x 16 square.
enum class Glyph { Text, AlignLeft, Centre, AlignRight, Outdent, Indent };

// Draws one tool's picture. `letter`, `weight`, `style` and `underlined` count only for
// Glyph::Text; the other glyphs are built from lines.
wxBitmap ToolPicture(Glyph glyph, const wxString& letter = wxString(),
                     wxFontWeight weight = wxFONTWEIGHT_NORMAL,
                     wxFontStyle style = wxFONTSTYLE_NORMAL, bool underlined = false)
{
    wxBitmap bitmap(16, 16);
    {
        // The inner block ends the device context's life, which releases the bitmap: it must not
        // be selected in a context any more when the mask is made from it below.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetTextForeground(*wxBLACK);
        if (glyph == Glyph::Text) {
            dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, style, weight, underlined));
            const wxSize extent = dc.GetTextExtent(letter);
            // Centres the letter from its measured size: an extent of 8 x 12 is drawn at (4, 2).
            dc.DrawText(letter, (16 - extent.x) / 2, (16 - extent.y) / 2);
        } else {
            // Five lines of imitation text at y = 2, 5, 8, 11 and 14, alternately 12 and 8 pixels
            // long. For the short rows, left alignment starts at x = 2, centring at (16 - 8) / 2 =
            // 4 and right alignment at 14 - 8 = 6; the long rows start at 2 in all three.
            for (int row = 0; row < 5; ++row) {
                const int y = 2 + row * 3;
                const int length = row % 2 ? 8 : 12;
                int x = 2;
                if (glyph == Glyph::Centre)
                    x = (16 - length) / 2;
                else if (glyph == Glyph::AlignRight)
                    x = 14 - length;
                else if (glyph == Glyph::Indent || glyph == Glyph::Outdent)
                    x = row == 0 || row == 4 ? 2 : 7;
                // For the two indent glyphs `length` is ignored and each line runs up to x = 14.
                // The first and last rows start at 2, the three middle ones at 7, which leaves
                // room on their left for the arrow head.
                dc.DrawLine(x, y, x + (glyph == Glyph::Indent || glyph == Glyph::Outdent ? 14 - x : length), y);
            }
            // The arrow head is two strokes meeting at y = 8: its point is at x = 5, to the right,
            // for Indent, and at x = 2, to the left, for Outdent.
            if (glyph == Glyph::Indent)
                dc.DrawLine(2, 6, 5, 8), dc.DrawLine(5, 8, 2, 10);
            else if (glyph == Glyph::Outdent)
                dc.DrawLine(5, 6, 2, 8), dc.DrawLine(2, 8, 5, 10);
        }
    }
    // Pixels of exactly the background's white become transparent, so a glyph must not use white
    // itself. The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
    return bitmap;
}

}  // namespace

// --- Editing dialog --------------------------------------------------------------------------

void RichTextControl::Edit(const MyString& title)
{
    // The pointer keeps the dialog, and with it the child editor, alive after ShowModal returns,
    // since the text is read from the editor only then. The editor, toolbar and sizer are plain
    // pointers because the dialog destroys them with itself.
    std::unique_ptr<RegisteringDialog> dialog(new RegisteringDialog(
        this, title, "RichTextControlEditor", wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER));
    // Made without a dictionary, so word completion is not offered inside the dialog.
    auto* editor = new RichTextControl(dialog.get());
    auto* toolbar = new RitchTextToolbar(dialog.get(), wxID_ANY, editor);
    // One column without gaps: row 0 is the toolbar, at its own height, and row 1 the editor,
    // which takes the height gained when the dialog is resized.
    auto* sizer = new wxFlexGridSizer(1, 0, 0);
    sizer->Add(toolbar, 1, wxEXPAND, 0);
    sizer->Add(editor, 1, wxEXPAND, 0);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(1);
    dialog->SetSizer(sizer);
    // Both fields are needed: the flag makes caret moves refresh the tools, and the pointer lets
    // GetToolBar answer at once instead of searching the parent windows.
    editor->m_ownToolbar = true;
    editor->m_toolbar = toolbar;

    // SaveToBuffer appends, so each transfer starts from a new, empty Buffer. The stored form is
    // the only thing exchanged: the two controls share no content while the dialog is open.
    Buffer content;
    SaveToBuffer(content);
    editor->LoadFromBuffer(content);

    dialog->ShowModal();

    // However the dialog was closed (the close box included), the edited text comes back.
    Buffer edited;
    // If this raises, LoadFromBuffer is not reached and this control keeps the content it had
    // before the dialog. Otherwise the modification is notified even when the text comes back
    // unchanged.
    editor->SaveToBuffer(edited);
    LoadFromBuffer(edited);
    BAE_Modified();
}

// --- Toolbar following the caret -------------------------------------------------------------

void RichTextControl::OnCaretMoved(wxEvent& event)
{
    // Lets the toolkit's own handling of the event go on. Only a control that was given its own
    // toolbar follows the caret here.
    event.Skip();
    if (m_ownToolbar)
        SetDefaultStyleToCursorStyle();
}

// The tools are refreshed whatever the toolkit returns, and its result is passed on. As this
// merely hides the toolkit's method, calls made inside the toolkit do not come through here, which
// is why OnCaretMoved calls it.
bool RichTextControl::SetDefaultStyleToCursorStyle()
{
    const bool result = wxRichTextCtrl::SetDefaultStyleToCursorStyle();
    UpdateToolBarStatus();
    return result;
}

// Returns the control's own toolbar, else the nearest one found going up from the control through
// its parents. At each level a frame's attached toolbar comes before a toolbar that is a direct
// child. Null when there is none, so callers must test the result.
wxToolBar* RichTextControl::GetToolBar()
{
    if (m_ownToolbar && m_toolbar)
        return m_toolbar;
    for (wxWindow* window = this; window; window = window->GetParent()) {
        if (auto* frame = dynamic_cast<wxFrame*>(window)) {
            if (frame->GetToolBar())
                return frame->GetToolBar();
        }
        for (wxWindow* child : window->GetChildren()) {
            if (auto* toolbar = dynamic_cast<wxToolBar*>(child))
                return toolbar;
        }
    }
    return nullptr;
}

// Shows the style at the caret in the toolbar's check tools. It changes only the tools, not the
// text.
void RichTextControl::UpdateToolBarStatus()
{
    wxToolBar* toolbar = GetToolBar();
    if (!toolbar)
        return;
    wxRichTextAttr attr;
    // The caret stands before the character at its own position, so the style is read from the
    // character to its left: with the caret at 5, position 4 is used. At 0 there is nothing to the
    // left, and position 0 itself is read. If no style can be read, the tools stay as they are.
    const long position = GetInsertionPoint();
    if (!GetStyle(position > 0 ? position - 1 : 0, attr))
        return;
    const ToolIds& ids = Ids();
    toolbar->ToggleTool(ids.bold, attr.GetFontWeight() == wxFONTWEIGHT_BOLD);
    toolbar->ToggleTool(ids.italic, attr.GetFontStyle() == wxFONTSTYLE_ITALIC);
    toolbar->ToggleTool(ids.underline, attr.GetFontUnderlined());
    // At most one of these three comparisons holds; an alignment that is none of the three leaves
    // all three tools up.
    toolbar->ToggleTool(ids.alignLeft, attr.GetAlignment() == wxTEXT_ALIGNMENT_LEFT);
    toolbar->ToggleTool(ids.centre, attr.GetAlignment() == wxTEXT_ALIGNMENT_CENTRE);
    toolbar->ToggleTool(ids.alignRight, attr.GetAlignment() == wxTEXT_ALIGNMENT_RIGHT);
}

// --- Toolbar ---------------------------------------------------------------------------------

int RichTextControl::RitchTextToolbar::BoldId() { return Ids().bold; }
int RichTextControl::RitchTextToolbar::ItalicId() { return Ids().italic; }
int RichTextControl::RitchTextToolbar::UnderlineId() { return Ids().underline; }
int RichTextControl::RitchTextToolbar::AlignLeftId() { return Ids().alignLeft; }
int RichTextControl::RitchTextToolbar::CentreId() { return Ids().centre; }
int RichTextControl::RitchTextToolbar::AlignRightId() { return Ids().alignRight; }
int RichTextControl::RitchTextToolbar::DecreaseIndentId() { return Ids().decreaseIndent; }
int RichTextControl::RitchTextToolbar::IncreaseIndentId() { return Ids().increaseIndent; }
int RichTextControl::RitchTextToolbar::FontId() { return Ids().font; }
int RichTextControl::RitchTextToolbar::PrintId() { return Ids().print; }

RichTextControl::RitchTextToolbar::RitchTextToolbar(wxWindow* parent, wxWindowID id,
                                                    RichTextControl* control)
    : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL)
{
    const ToolIds& ids = Ids();
    // The French text is the key given to TranslatedString, and its translation serves as both the
    // short and the long help. The label stays empty, as the tools show pictures only.
    auto check = [this](int toolId, const wxBitmap& picture, const char* help) {
        const wxString text = TranslatedString(help);
        AddCheckTool(toolId, wxEmptyString, picture, picture, text, text);
    };
    auto normal = [this](int toolId, const wxBitmap& picture, const char* help) {
        const wxString text = TranslatedString(help);
        AddTool(toolId, wxEmptyString, picture, wxNullBitmap, wxITEM_NORMAL, text, text);
    };
    check(ids.bold, ToolPicture(Glyph::Text, "G", wxFONTWEIGHT_BOLD), "Gras");
    check(ids.italic, ToolPicture(Glyph::Text, "I", wxFONTWEIGHT_NORMAL, wxFONTSTYLE_ITALIC), "Italique");
    check(ids.underline, ToolPicture(Glyph::Text, "S", wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, true),
          "Souligner");
    AddSeparator();
    // The alignment tools are independent check tools, not a radio group: the toolbar does not
    // release the others when one is pressed. ApplyAlignment and UpdateToolBarStatus keep them
    // exclusive.
    check(ids.alignLeft, ToolPicture(Glyph::AlignLeft), "Alligner a gauche");
    check(ids.centre, ToolPicture(Glyph::Centre), "Centrer");
    check(ids.alignRight, ToolPicture(Glyph::AlignRight), "Alligner a droite");
    AddSeparator();
    normal(ids.decreaseIndent, ToolPicture(Glyph::Outdent), "Diminuer l'indentation");
    normal(ids.increaseIndent, ToolPicture(Glyph::Indent), "Augmenter l'indentation");
    AddSeparator();
    normal(ids.font, ToolPicture(Glyph::Text, "A"), "Modifier la police");
    AddSeparator();
    normal(ids.print, ToolPicture(Glyph::Text, "P"), "Imprimer");
    // Has to come after the last tool is added, as it is what lays the tools out.
    Realize();
    // Tool clicks arrive as wxEVT_MENU, the same event type as wxEVT_TOOL. A single handler
    // receives them and sorts them by identifier.
    Bind(wxEVT_MENU, &RitchTextToolbar::OnTool, this);
    StaleTooltips::KeepOffDialogs(*this);
}

RichTextControl::RitchTextToolbar::~RitchTextToolbar()
{
    // Still null if nothing was printed, which delete accepts.
    delete m_printing;
}

RichTextControl* RichTextControl::RitchTextToolbar::FocusedControl()
{
    // The cast gives null both when no window has the focus and when the focused window is of
    // another type.
    return dynamic_cast<RichTextControl*>(wxWindow::FindFocus());
}

void RichTextControl::RitchTextToolbar::OnTool(wxCommandEvent& event)
{
    // Looked up once, before any action runs. ChangeFont opens a dialog that takes the focus, and
    // its result must still go to the control that was focused at the click.
    RichTextControl* control = FocusedControl();
    if (!control)
        return;
    const ToolIds& ids = Ids();
    const int id = event.GetId();
    // For a check tool, IsChecked gives the state after the click, that is, the state wanted for
    // the text. An identifier outside the shared set is skipped, so that other handlers can see
    // it.
    if (id == ids.bold || id == ids.italic || id == ids.underline)
        ApplyCharacterStyle(*control, id, event.IsChecked());
    else if (id == ids.alignLeft || id == ids.centre || id == ids.alignRight)
        ApplyAlignment(*control, id);
    else if (id == ids.decreaseIndent || id == ids.increaseIndent)
        ChangeIndent(*control, id == ids.increaseIndent);
    else if (id == ids.font)
        ChangeFont(*control);
    else if (id == ids.print)
        Print(*control);
    else
        event.Skip();
}

// `on` is the state to reach, not a request to toggle. `toolId` must be bold, italic or underline:
// anything other than the first two is treated as underline.
void RichTextControl::RitchTextToolbar::ApplyCharacterStyle(RichTextControl& control, int toolId, bool on)
{
    const ToolIds& ids = Ids();
    if (control.HasSelection()) {
        // The toolkit toggles by the state of the selection's start: a second toggle makes a
        // mixed selection uniform.
        if (toolId == ids.bold) {
            // Suppose `on` is true and the selection already counts as bold: the first call makes
            // it plain, the test finds false instead of true, and the second call makes it bold
            // again. When the first call already reaches `on`, the second is not made.
            control.ApplyBoldToSelection();
            if (control.IsSelectionBold() != on)
                control.ApplyBoldToSelection();
        } else if (toolId == ids.italic) {
            control.ApplyItalicToSelection();
            if (control.IsSelectionItalics() != on)
                control.ApplyItalicToSelection();
        } else {
            control.ApplyUnderlineToSelection();
            if (control.IsSelectionUnderlined() != on)
                control.ApplyUnderlineToSelection();
        }
    } else if (toolId == ids.bold) {
        on ? control.BeginBold() : control.EndBold();
    } else if (toolId == ids.italic) {
        on ? control.BeginItalic() : control.EndItalic();
    } else {
        on ? control.BeginUnderline() : control.EndUnderline();
    }
    control.BAE_Modified();
}

// Aligns the selected paragraphs, or the caret's paragraph when nothing is selected. An identifier
// other than centre or right gives left alignment.
void RichTextControl::RitchTextToolbar::ApplyAlignment(RichTextControl& control, int toolId)
{
    const ToolIds& ids = Ids();
    wxTextAttrAlignment alignment = wxTEXT_ALIGNMENT_LEFT;
    if (toolId == ids.centre)
        alignment = wxTEXT_ALIGNMENT_CENTRE;
    else if (toolId == ids.alignRight)
        alignment = wxTEXT_ALIGNMENT_RIGHT;
    if (wxRichTextParagraph* paragraph =
            control.GetBuffer().GetParagraphAtPosition(control.GetInsertionPoint())) {
        // SetStyleEx and GetSelectionRange use ranges whose end is one past the last position,
        // while a paragraph's own range includes its last position. FromInternal converts: 10 to
        // 19 becomes 10 to 20. Without it the paragraph's last position would be left out.
        const wxRichTextRange range = control.HasSelection() ? control.GetSelectionRange()
                                                             : paragraph->GetRange().FromInternal();
        // Only the alignment is set in `attr`, so the paragraphs' other attributes are kept. The
        // flags store it on the paragraphs rather than on the runs of text, and make the change
        // undoable.
        wxRichTextAttr attr;
        attr.SetAlignment(alignment);
        control.SetStyleEx(range, attr, wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_PARAGRAPHS_ONLY);
    }
    // Clicking the tool of the current alignment releases it; this presses it again and raises the
    // other two.
    ToggleTool(ids.alignLeft, toolId == ids.alignLeft);
    ToggleTool(ids.centre, toolId == ids.centre);
    ToggleTool(ids.alignRight, toolId == ids.alignRight);
    control.BAE_Modified();
}

void RichTextControl::RitchTextToolbar::ChangeIndent(RichTextControl& control, bool increase)
{
    wxRichTextAttr current;
    current.SetFlags(wxTEXT_ATTR_LEFT_INDENT);
    wxRichTextParagraph* paragraph = control.GetBuffer().GetParagraphAtPosition(control.GetInsertionPoint());
    if (paragraph && control.GetStyle(control.GetInsertionPoint(), current)) {
        const wxRichTextRange range = control.HasSelection() ? control.GetSelectionRange()
                                                             : paragraph->GetRange().FromInternal();
        // The paragraph at the caret decides for the whole range whether it is handled as a list,
        // and with which list style.
        const wxString listStyle = paragraph->GetAttributes().GetListStyleName();
        if (!listStyle.empty()) {
            // In a list the indent belongs to the level, so the level is moved instead. The
            // toolkit's sign runs the other way from the tool's: -1 gives a deeper level, 1 a
            // shallower one.
            control.PromoteList(increase ? -1 : 1, range, listStyle, wxRICHTEXT_SETSTYLE_WITH_UNDO);
        } else {
            const long indent = current.GetLeftIndent();
            // Indents are in tenths of a millimetre, so a step is 7.5 mm. From 100 the result is
            // 175 or 25; decreasing from 75 or less gives 0, so the indent never becomes negative.
            // The value is computed once, from the caret, and given to the whole range.
            const long changed = increase ? indent + 75 : (indent <= 75 ? 0 : indent - 75);
            wxRichTextAttr attr;
            attr.SetFlags(wxTEXT_ATTR_LEFT_INDENT);
            // The second argument sets the sub-indent to 0, so the lines after a paragraph's first
            // start at the same indent as the first.
            attr.SetLeftIndent(static_cast<int>(changed), 0);
            control.SetStyleEx(range, attr, wxRICHTEXT_SETSTYLE_WITH_UNDO);
        }
    }
    // BAE_Modified also renumbers the lists, which a change of level can require.
    control.BAE_Modified();
}

void RichTextControl::RitchTextToolbar::ChangeFont(RichTextControl& control)
{
    // The style at the caret supplies the font and colour the dialog opens with, even when a
    // selection is what will be changed.
    wxRichTextAttr current;
    control.GetStyle(control.GetInsertionPoint(), current);
    wxFontData data;
    data.SetInitialFont(current.GetFont());
    data.SetColour(current.GetTextColour());
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() == wxID_OK) {
        const wxFontData& chosen = dialog.GetFontData();
        wxRichTextAttr attr;
        // Leaving out the pixel-size flag records the chosen size in points only.
        attr.SetFont(chosen.GetChosenFont(), wxTEXT_ATTR_FONT & ~wxTEXT_ATTR_FONT_PIXEL_SIZE);
        attr.SetTextColour(chosen.GetColour());
        // A selection is restyled in place, undoably. Without one the existing text is untouched
        // and the style applies to what is typed next.
        if (control.HasSelection())
            control.SetStyleEx(control.GetSelectionRange(), attr, wxRICHTEXT_SETSTYLE_WITH_UNDO);
        else
            control.BeginStyle(attr);
    }
    control.BAE_Modified();
}

void RichTextControl::RitchTextToolbar::Print(RichTextControl& control)
{
    // Made at the first use and kept for later ones; the toolbar owns it and frees it in its
    // destructor.
    if (!m_printing)
        m_printing = new wxRichTextPrinting(TranslatedString("Imprimer"), &control);
    // Opens a preview of the control's content rather than sending it straight to the printer.
    m_printing->PreviewBuffer(control.GetBuffer());
}
