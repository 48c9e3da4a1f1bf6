/*
 * Writes a word into the status line or title of a window's top-level window and puts the former
 * text back later. Show remembers the text it found in `former` and what it wrote in `shown`; from
 * then on `shown` is compared with the text on screen to tell whether the notice is still there.
 * Idle events of the window run the check, and OnIdle calls Clear once it fails. `host` is null
 * whenever no notice is shown.
 */
#include "ConfigurableWindow/src/Window/SavedNotice.h"

#include <exception>

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

SavedNotice::SavedNotice(wxWindow& shownIn) : window(shownIn) {}

SavedNotice::~SavedNotice()
{
    if (bound)
        window.Unbind(wxEVT_IDLE, &SavedNotice::OnIdle, this);
}

wxString SavedNotice::Word()
{
    return wxString(TranslatedString("Enregistre"));
}

wxString SavedNotice::TitleSuffix()
{
    return " - " + Word();
}

bool SavedNotice::UsesStatusLine() const
{
    auto* frame = dynamic_cast<wxFrame*>(host.get());
    return frame != nullptr && frame->GetStatusBar() != nullptr;
}

wxString SavedNotice::Current() const
{
    // `host` must be set here: Current and Write use it unchecked, so Show tests or assigns it
    // first.
    if (UsesStatusLine())
        return static_cast<wxFrame*>(host.get())->GetStatusBar()->GetStatusText(0);
    return host->GetTitle();
}

void SavedNotice::Write(const wxString& text)
{
    if (UsesStatusLine())
        static_cast<wxFrame*>(host.get())->GetStatusBar()->SetStatusText(text, 0);
    else
        host->SetTitle(text);
}

void SavedNotice::Show(std::function<bool()> holdsNow)
{
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&window));
    if (top == nullptr || top->IsBeingDeleted())
        return;
    if (host != nullptr && host.get() != top)
        Clear();
    // A repeated Show over its own text keeps `former`; taking it anew would make the notice's
    // text the one to restore.
    const bool again = host != nullptr && Current() == shown;
    host = top;
    if (!again) {
        former = Current();
        if (UsesStatusLine()) {
            shown = Word();
        } else {
            // Another window of the same top-level window may have reported it already.
            const wxString suffix = TitleSuffix();
            wxString own;
            if (former.EndsWith(suffix, &own))
                former = own;
            // With "Client - Enregistre" found in the title, `former` becomes "Client" and `shown`
            // "Client - Enregistre", so Clear puts back "Client".
            shown = former + suffix;
        }
        Write(shown);
    }
    holds = std::move(holdsNow);
    if (!bound) {
        window.Bind(wxEVT_IDLE, &SavedNotice::OnIdle, this);
        bound = true;
    }
}

void SavedNotice::Clear()
{
    if (host != nullptr && !host->IsBeingDeleted() && Current() == shown)
        Write(former);
    host = nullptr;
    holds = nullptr;
    former.clear();
    shown.clear();
}

void SavedNotice::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // Clear leaves the handler bound, and the next idle event takes it off here. A Show coming
    // before that event finds `bound` still true and does not bind twice.
    if (host == nullptr) {
        window.Unbind(wxEVT_IDLE, &SavedNotice::OnIdle, this);
        bound = false;
        return;
    }
    bool still = false;
    try {
        // Someone else wrote the title or the line: the notice is gone with it. A window
        // hidden (another tab shown) says nothing of what is shown instead.
        still = Current() == shown && window.IsShownOnScreen() && holds && holds();
    } catch (const MyException&) {
        still = false;
    } catch (const std::exception&) {
        still = false;
    }
    if (!still)
        Clear();
}

}  // namespace ConfigurableWindow
