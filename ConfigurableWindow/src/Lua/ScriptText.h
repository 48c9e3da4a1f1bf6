#pragma once

#include <memory>

#include <wx/string.h>

class wxWindow;

namespace ConfigurableWindow {

// The script editor's text: a Lua-coloured code editor. It lives in a library of its own
// (libKylScriptText.so, on the toolkit's code-editor library), loaded by the first editor
// that is opened: the program's start does not load the code editor's library.
class ScriptText {
public:
    virtual ~ScriptText() = default;

    // The editor's window, owned by its parent.
    virtual wxWindow* GetWindow() = 0;
    // Colours the text as Lua, folding on; `foldValue` is the value of the folding properties.
    virtual void StyleForLua(const wxString& foldValue) = 0;

    virtual void SetText(const wxString& text) = 0;
    virtual wxString GetText() const = 0;
    // Positions count bytes of the UTF-8 text, as the toolkit's editor does.
    virtual int CountCharacters(int start, int end) const = 0;
    virtual int GetSelectionStart() const = 0;
    virtual int GetSelectionEnd() const = 0;
    virtual int GetCurrentPos() const = 0;
    virtual wxString GetTextRange(int start, int end) const = 0;
    virtual bool CallTipActive() = 0;
    virtual void CallTipCancel() = 0;
    virtual void AutoCompShow(int lengthEntered, const wxString& items) = 0;

    // Loads the library once; false, with `error` saying why, when it cannot be loaded.
    static bool Load(wxString& error);
    // A new editor under `parent`, or null when the library cannot be loaded (Load).
    static std::unique_ptr<ScriptText> New(wxWindow* parent);
};

}  // namespace ConfigurableWindow

// The library's one entry, looked up by name.
extern "C" ConfigurableWindow::ScriptText* KylNewScriptText(wxWindow* parent);
