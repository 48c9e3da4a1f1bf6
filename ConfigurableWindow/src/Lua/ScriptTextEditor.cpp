// The code editor behind ScriptText, in its own library: the only code on the toolkit's
// code-editor library.
#include <wx/stc/stc.h>

#include "ConfigurableWindow/src/Lua/ScriptText.h"

namespace {

// Passes the ScriptText calls on to one wxStyledTextCtrl, so that users of the interface need none
// of the toolkit's editor headers.
class StyledScriptText : public ConfigurableWindow::ScriptText {
public:
    // The control is created as a child of the parent, and the toolkit destroys children with
    // their parent. There is therefore no delete here, and deleting this object leaves the control
    // in place.
    explicit StyledScriptText(wxWindow* parent) : m_editor(new wxStyledTextCtrl(parent, wxID_ANY)) {}

    wxWindow* GetWindow() override { return m_editor; }

    void StyleForLua(const wxString& foldValue) override
    {
        wxStyledTextCtrl& e = *m_editor;
        // Must come first: it resets every style to the default one, and would wipe out colours
        // set before it.
        e.StyleClearAll();
        e.StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, wxColour(196, 196, 196));
        e.StyleSetBackground(wxSTC_STYLE_INDENTGUIDE, wxColour(255, 255, 255));
        e.StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour(64, 64, 64));
        e.StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxColour(225, 225, 225));
        e.SetLexer(wxSTC_LEX_LUA);
        // One row per style number of the Lua lexer, with its colour, bold and italic. The row {5,
        // 0, 0, 255, true, false}, for example, draws style 5 in bold blue.
        const struct {
            int style;
            unsigned char red, green, blue;
            bool bold, italic;
        } styles[] = {
            {0, 0, 0, 0, false, false},      {1, 128, 128, 128, false, true}, {2, 128, 128, 128, false, true},
            {3, 128, 128, 128, false, true}, {4, 0, 196, 0, false, false},    {5, 0, 0, 255, true, false},
            {6, 225, 0, 0, false, false},    {7, 225, 128, 0, false, false},  {8, 196, 0, 0, false, false},
            {9, 64, 64, 64, false, false},   {10, 128, 0, 196, true, false},  {11, 0, 0, 0, false, false},
            {12, 225, 0, 0, false, false},   {13, 0, 0, 255, false, false},   {14, 0, 128, 255, false, false},
            {15, 196, 196, 0, false, false},
        };
        for (const auto& s : styles) {
            e.StyleSetForeground(s.style, wxColour(s.red, s.green, s.blue));
            // Bold and italic are only ever switched on; the other styles keep what StyleClearAll
            // gave them.
            if (s.bold)
                e.StyleSetBold(s.style, true);
            if (s.italic)
                e.StyleSetItalic(s.style, true);
        }
        // The lexer keeps separate, numbered word lists, each with a style of its own, which is
        // how "local", the logical operators and the constants get colours different from the
        // control words. Words are separated by spaces.
        e.SetKeyWords(0, "function for while repeat until if else elseif end break return in do then");
        e.SetKeyWords(1, "local");
        e.SetKeyWords(2, "and or not");
        e.SetKeyWords(3, "nil true false");
        e.StyleSetForeground(wxSTC_STYLE_BRACELIGHT, wxColour(255, 255, 255));
        e.StyleSetBackground(wxSTC_STYLE_BRACELIGHT, wxColour(128, 0, 196));
        e.StyleSetForeground(wxSTC_STYLE_BRACEBAD, wxColour(255, 255, 255));
        e.StyleSetBackground(wxSTC_STYLE_BRACEBAD, wxColour(255, 0, 0));
        // Editor properties are texts, so the one value switches all four together: "1" turns them
        // on, "0" off.
        for (const char* property : {"fold", "fold.comment", "fold.compact", "fold.preprocessor"})
            e.SetProperty(property, foldValue);
        e.MarkerDefine(wxSTC_MARKNUM_FOLDER, wxSTC_MARK_PLUS, wxColour(225, 0, 0), wxColour(0, 0, 0));
        e.MarkerDefine(wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_MINUS, wxColour(0, 0, 225), wxColour(0, 0, 0));
        // The remaining fold markers are made empty, so the margin shows only the plus of a closed
        // block and the minus of an open one, without connecting lines.
        for (int marker : {wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARKNUM_FOLDEREND, wxSTC_MARKNUM_FOLDEROPENMID,
                           wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARKNUM_FOLDERTAIL})
            e.MarkerDefine(marker, wxSTC_MARK_EMPTY);
    }

    void SetText(const wxString& text) override { m_editor->SetText(text); }
    wxString GetText() const override { return m_editor->GetText(); }
    int CountCharacters(int start, int end) const override { return m_editor->CountCharacters(start, end); }
    int GetSelectionStart() const override { return m_editor->GetSelectionStart(); }
    int GetSelectionEnd() const override { return m_editor->GetSelectionEnd(); }
    int GetCurrentPos() const override { return m_editor->GetCurrentPos(); }
    wxString GetTextRange(int start, int end) const override { return m_editor->GetTextRange(start, end); }
    bool CallTipActive() override { return m_editor->CallTipActive(); }
    void CallTipCancel() override { m_editor->CallTipCancel(); }
    void AutoCompShow(int lengthEntered, const wxString& items) override { m_editor->AutoCompShow(lengthEntered, items); }

private:
    // Not owned; valid only as long as the parent window keeps its child.
    wxStyledTextCtrl* m_editor;
};

}  // namespace

// C linkage keeps the name unmangled, which the lookup by name needs. The caller owns the returned
// object; ScriptText::New puts it in a unique_ptr at once.
extern "C" ConfigurableWindow::ScriptText* KylNewScriptText(wxWindow* parent)
{
    return new StyledScriptText(parent);
}
