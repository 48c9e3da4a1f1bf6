#include "ConfigurableWindow/src/Lua/LuaEditor.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
// The code editor's type only, for GetScriptEditor's cast: nothing of its library is called here.
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Lua/LuaDefaultScripts.h"
#include "ConfigurableWindow/src/Lua/ScriptText.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

namespace ConfigurableWindow {

namespace {
const int kExecuteId = wxNewId();
const int kResetId = wxNewId();
const int kClearId = wxNewId();
const int kEditScriptsId = wxNewId();
const int kAddScriptId = wxNewId();

// `discards`: Yes throws away what was typed, and No is the default.
bool Confirm(wxWindow* parent, const char* question, bool discards = false)
{
    wxMessageDialog dialog(parent, wxString(TranslatedString(question)),
                           wxString(TranslatedString("Confirm")), wxYES_NO | (discards ? wxNO_DEFAULT : 0));
    return dialog.ShowModal() == wxID_YES;
}

bool IsWordCharacter(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

int LuaEditor::ExecuteId() { return kExecuteId; }
int LuaEditor::ResetId() { return kResetId; }
int LuaEditor::ClearId() { return kClearId; }
int LuaEditor::EditScriptsId() { return kEditScriptsId; }
int LuaEditor::AddScriptId() { return kAddScriptId; }

wxString LuaEditor::ScriptToRun(const wxString& text, long selectionStart, long selectionEnd)
{
    if (selectionStart < selectionEnd)
        return text.Mid(static_cast<size_t>(selectionStart), static_cast<size_t>(selectionEnd - selectionStart));
    return text;
}

wxString LuaEditor::WordBefore(const wxString& text, long caret)
{
    long start = std::min<long>(caret, static_cast<long>(text.length()));
    const long end = start;
    while (start > 0 && IsWordCharacter(text[static_cast<size_t>(start - 1)]))
        --start;
    return text.Mid(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

wxString LuaEditor::CompletionList(const MyArray<MyString>& entries, const wxString& word)
{
    wxString list;
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const wxString entry(entries.GetElement(i));
        if (entry.StartsWith(word)) {
            if (!list.empty())
                list += ' ';
            list += entry;
        }
    }
    return list;
}

LuaEditor::LuaEditor(wxWindow* dialogParent, ConfigurableWindow* window, Element* element, wxWindow* runParent,
                     wxWindowID id, const wxString& title, bool withStoredScripts, const wxPoint& position,
                     const wxSize& size, long style)
    : wxDialog(dialogParent, id, title, position, size, style),
      m_window(window),
      m_element(element),
      m_runParent(runParent)
{
    m_pool.GetManager().SetPrintToLog(true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Text-only tools: each label says what it does.
    const auto tool = [](const char* label) { return wxString(TranslatedString(label)); };
    m_toolBar =
        new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS);
    m_toolBar->AddTool(kExecuteId, tool("Executer"), wxNullBitmap);
    m_toolBar->AddTool(kResetId, tool("Reinitialiser"), wxNullBitmap);
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(kClearId, tool("Effacer"), wxNullBitmap);
    if (withStoredScripts) {
        m_toolBar->AddSeparator();
        m_toolBar->AddTool(kEditScriptsId, tool("Scripts"), wxNullBitmap);
        m_toolBar->AddTool(kAddScriptId, tool("Ajouter un script"), wxNullBitmap);
    }
    m_toolBar->Realize();
    StaleTooltips::KeepOffDialogs(*m_toolBar);
    sizer->Add(m_toolBar, 0, wxEXPAND);

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    m_editorPane = new wxPanel(m_splitter);
    auto* editorSizer = new wxBoxSizer(wxVERTICAL);
    // OnEditFormula has loaded the editor's library.
    m_text = ScriptText::New(m_editorPane);
    editorSizer->Add(m_text->GetWindow(), 1, wxEXPAND | wxALL, 5);
    m_editorPane->SetSizer(editorSizer);
    m_consolePane = new wxPanel(m_splitter);
    auto* consoleSizer = new wxBoxSizer(wxVERTICAL);
    m_console = new wxTextCtrl(m_consolePane, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY);
    consoleSizer->Add(m_console, 1, wxEXPAND | wxALL, 5);
    m_consolePane->SetSizer(consoleSizer);
    sizer->Add(m_splitter, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_ok = new wxButton(this, wxID_OK, wxString(TranslatedString("OK")));
    m_cancel = new wxButton(this, wxID_CANCEL, wxString(TranslatedString("Annuler")));
    buttons->Add(m_ok, 0, wxALL, 5);
    buttons->Add(m_cancel, 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(sizer);
    Layout();
    // Split once the splitter has its size, so the default sash lands in its middle.
    m_splitter->SplitHorizontally(m_editorPane, m_consolePane);
    Centre(wxBOTH);

    // A window manager's first placement passes the dialog through a client area of a pixel
    // or two: laid out there, the tool bar would be squeezed below what the toolkit can draw.
    // The layout waits for a size that holds it.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        const wxSize least = GetSizer()->GetMinSize();
        const wxSize client = GetClientSize();
        if (client.x >= m_toolBar->GetBestSize().x / 4 && client.y >= least.y / 4)
            event.Skip();
    });
    Bind(wxEVT_TOOL, &LuaEditor::OnExecute, this, kExecuteId);
    Bind(wxEVT_TOOL, &LuaEditor::OnResetInterpreter, this, kResetId);
    Bind(wxEVT_TOOL, &LuaEditor::OnClearLog, this, kClearId);
    m_ok->Bind(wxEVT_BUTTON, &LuaEditor::OnOk, this);
    m_cancel->Bind(wxEVT_BUTTON, &LuaEditor::OnCancel, this);
    m_text->GetWindow()->Bind(wxEVT_KEY_DOWN, &LuaEditor::OnKeyPressed, this);
    if (withStoredScripts) {
        Bind(wxEVT_TOOL, &LuaEditor::OnEditScripts, this, kEditScriptsId);
        Bind(wxEVT_TOOL, &LuaEditor::OnAddScript, this, kAddScriptId);
    }
    m_text->StyleForLua(wxString(TranslatedString("1")));
}

LuaEditor::~LuaEditor() = default;

wxStyledTextCtrl* LuaEditor::GetScriptEditor() const
{
    return static_cast<wxStyledTextCtrl*>(m_text->GetWindow());
}

bool LuaEditor::OnEditFormula(wxWindow* dialogParent, MyString& script, ConfigurableWindow* window, Element* element,
                              wxWindow* runParent, bool withStoredScripts, bool asConsole)
{
    const wxString title = asConsole ? wxString(TranslatedString("Console Lua")) : wxString("Edition de la formule");
    wxString failure;
    if (!ScriptText::Load(failure)) {
        MyMessageDialog::Box(wxString(TranslatedString("L'editeur de scripts ne peut pas etre ouvert :")) + "\n" + failure,
                             title, wxOK | wxICON_ERROR, dialogParent);
        return false;
    }
    LuaEditor dialog(dialogParent, window, element, runParent, -1, title, withStoredScripts, wxDefaultPosition,
                     wxSize(546, 434), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog.m_text->SetText(wxString(script));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    script = MyString(dialog.m_text->GetText());
    return true;
}

void LuaEditor::OnLog(const MyString& text) { m_console->AppendText(wxString(text)); }

void LuaEditor::OnExecute(wxCommandEvent&)
{
    // The editor's positions count bytes of its UTF-8 text; the text's count characters.
    const long start = m_text->CountCharacters(0, m_text->GetSelectionStart());
    const long end = m_text->CountCharacters(0, m_text->GetSelectionEnd());
    const wxString text = ScriptToRun(m_text->GetText(), start, end);
    try {
        m_pool.GetManager().TriggerScript(m_window, m_element, m_runParent, MyString(text),
                                          Callback<MyString>(this, &LuaEditor::OnLog));
        m_console->AppendText("\nSuccess !");
    } catch (const MyException& error) {
        m_console->AppendText(
            wxString(MyString(KYL_GET_TRANSLATION("\nUne erreur est survenue pendant l'execution du "
                                                  "script !\n\nDetail de l'erreur : \n   - %s::%s -> %s"),
                              error.GetClassName().GetCString(), error.GetFunctionName().GetCString(),
                              error.GetDescription().GetCString())));
    } catch (...) {
        m_console->AppendText(wxString(
            TranslatedString("\nUne erreur inconnue est survenue pendant l'execution du script !")));
    }
}

void LuaEditor::OnResetInterpreter(wxCommandEvent&) { m_pool.GetManager().ResetInterpreter(); }

void LuaEditor::OnClearLog(wxCommandEvent&) { m_console->Clear(); }

void LuaEditor::OnEditScripts(wxCommandEvent&) { LuaDefaultScripts::EditScript(this); }

void LuaEditor::OnAddScript(wxCommandEvent&) { LuaDefaultScripts::AddScript(this); }

void LuaEditor::OnOk(wxCommandEvent&)
{
    if (Confirm(this, "Voulez-vous vraiment quitter l'editeur lua et confirmer vos changements ?"))
        EndModal(wxID_OK);
}

void LuaEditor::OnCancel(wxCommandEvent&)
{
    if (Confirm(this, "Voulez-vous vraiment quitter l'editeur lua et annuler vos changements ?", true))
        EndModal(wxID_CANCEL);
}

void LuaEditor::OnKeyPressed(wxKeyEvent& event)
{
    if (m_text->CallTipActive())
        m_text->CallTipCancel();
    if (event.GetKeyCode() != WXK_SPACE || !event.ControlDown()) {
        event.Skip();
        return;
    }
    const wxString before = m_text->GetTextRange(0, m_text->GetCurrentPos());
    const wxString word = WordBefore(before, static_cast<long>(before.length()));
    m_text->AutoCompShow(static_cast<int>(word.length()),
                         CompletionList(m_pool.GetManager().GetRegisteredFunctions(), word));
}

}  // namespace ConfigurableWindow
