#pragma once

#include <functional>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/weakref.h>

class wxTopLevelWindow;
class wxWindow;

namespace ConfigurableWindow {

// Says in a window's top-level window that the record the window shows was just saved: in the
// top-level window's status line when it has one, else after its title (" - Enregistre"). Reported
// whether or not a result list beside the form shows the record: the list's criteria may not
// find it, and a record window alone has no list.
//
// The text stays until `holds` answers false (checked when the window's events have run: the
// record edited again, another record shown) or the window is hidden, then the former text
// comes back. A title or a
// status line set by someone else meanwhile is left as it is. A second notice over the first
// never adds the text twice. The window (not owned) must outlive its notice, which unbinds
// itself when it goes and leaves the title as it is then. GUI thread only.
class SavedNotice : public wxEvtHandler {
public:
    explicit SavedNotice(wxWindow& window);
    ~SavedNotice() override;
    SavedNotice(const SavedNotice&) = delete;
    SavedNotice& operator=(const SavedNotice&) = delete;

    // Shows the notice on the window's top-level window (nothing without one). `holds` may
    // raise: the notice then goes.
    void Show(std::function<bool()> holds);
    // Takes the notice away now; nothing when none is shown.
    void Clear();
    bool IsShown() const { return host != nullptr; }

    // The word reported, translated ("Enregistre"), and what the title gets after its own text.
    static wxString Word();
    static wxString TitleSuffix();

private:
    void OnIdle(wxIdleEvent& event);
    // Where the notice is written: the status line's first field, else the title.
    bool UsesStatusLine() const;
    wxString Current() const;
    void Write(const wxString& text);

    wxWindow& window;
    wxWeakRef<wxTopLevelWindow> host;
    wxString former;
    wxString shown;
    std::function<bool()> holds;
    bool bound = false;
};

}  // namespace ConfigurableWindow
