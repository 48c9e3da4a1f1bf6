#pragma once

#include <memory>

#include <wx/dialog.h>

#include "ConfigurableWindow/src/Lua/LuaManager.h"

class wxButton;
class wxKeyEvent;
class wxPanel;
class wxSplitterWindow;
class wxStyledTextCtrl;
class wxTextCtrl;
class wxToolBar;

namespace ConfigurableWindow {

class ScriptText;

// The modal script editor: a Lua-coloured editor above a console, tools to run the script
// (or its selection) in the dialog's own pooled manager, and OK / Cancel, each confirmed.
// Runs get the caller's window, element and parent. GUI thread.
class LuaEditor : public wxDialog {
public:
    // Shows the editor on `script`; on OK the script becomes the editor's text and the answer
    // is true. `withStoredScripts` adds the stored default scripts' tools; `asConsole` titles it
    // the Lua console. In its runs, print writes to the console.
    static bool OnEditFormula(wxWindow* dialogParent, MyString& script, ConfigurableWindow* window, Element* element,
                              wxWindow* runParent, bool withStoredScripts, bool asConsole = false);

    // What Execute runs: the selection [start, end) when it is not empty, else everything.
    // Positions count characters.
    static wxString ScriptToRun(const wxString& text, long selectionStart, long selectionEnd);
    // The word before `caret`: letters, digits and underscores.
    static wxString WordBefore(const wxString& text, long caret);
    // The entries that start with `word`, in their order, joined by single blanks.
    static wxString CompletionList(const MyArray<MyString>& entries, const wxString& word);

    ~LuaEditor() override;

    wxStyledTextCtrl* GetScriptEditor() const;
    wxTextCtrl* GetConsole() const { return m_console; }
    wxToolBar* GetToolBar() const { return m_toolBar; }
    LuaManager& GetManager() { return m_pool.GetManager(); }

    // The tools' identifiers, allocated once.
    static int ExecuteId();
    static int ResetId();
    static int ClearId();
    static int EditScriptsId();
    static int AddScriptId();

private:
    LuaEditor(wxWindow* dialogParent, ConfigurableWindow* window, Element* element, wxWindow* runParent, wxWindowID id,
              const wxString& title, bool withStoredScripts, const wxPoint& position, const wxSize& size, long style);

    void OnExecute(wxCommandEvent& event);
    void OnResetInterpreter(wxCommandEvent& event);
    void OnClearLog(wxCommandEvent& event);
    void OnEditScripts(wxCommandEvent& event);
    void OnAddScript(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnKeyPressed(wxKeyEvent& event);
    void OnLog(const MyString& text);

    wxToolBar* m_toolBar = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_editorPane = nullptr;
    std::unique_ptr<ScriptText> m_text;
    wxPanel* m_consolePane = nullptr;
    wxTextCtrl* m_console = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    LuaManager::PoolHelper m_pool;
    ConfigurableWindow* m_window;
    Element* m_element;
    wxWindow* m_runParent;
};

}  // namespace ConfigurableWindow
