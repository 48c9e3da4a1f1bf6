#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/toolbar.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>
#include <wx/window.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace StaleTooltips {

namespace {

class DialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog*) override
    {
        HideShown();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

DialogHook* hook = nullptr;

}  // namespace

void HideOnModalDialogs()
{
    if (hook != nullptr)
        return;
    // Lives with the process: the toolkit's hook list keeps a pointer to it.
    hook = new DialogHook();
    hook->Register();
}

void HideShown()
{
#ifdef __WXGTK3__
    // The tooltip is one of GTK's own pop-up windows, listed with the others; its style name
    // tells it from a menu's.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* widget = GTK_WIDGET(item->data);
        if (gtk_window_get_window_type(GTK_WINDOW(widget)) != GTK_WINDOW_POPUP || !gtk_widget_get_visible(widget))
            continue;
        const char* name = gtk_widget_class_get_css_name(GTK_WIDGET_GET_CLASS(widget));
        if (name != nullptr && std::strcmp(name, "tooltip") == 0)
            gtk_widget_hide(widget);
    }
    g_list_free(windows);
#endif
}

namespace {

// Gives tooltips back once the pointer is no longer where it rested when their click's
// handlers ended: GTK shows a tooltip set again to a pointer resting on its widget at once, over
// what the click opened or made. Past the control, one is given back at once. One for the
// process, as the dialog hook is: reachable until the process ends.
class RestoreOnMotion {
public:
    static void Start(wxWindow& control, std::function<void()> restore)
    {
        const wxPoint at = wxGetMousePosition();
        if (!control.GetScreenRect().Contains(at)) {
            restore();
            return;
        }
        static RestoreOnMotion* const pending = new RestoreOnMotion();
        pending->Add(control, std::move(restore), at);
    }

private:
    struct Pending {
        wxWeakRef<wxWindow> control;
        std::function<void()> restore;
        wxPoint at;
    };

    RestoreOnMotion() { timer.Bind(wxEVT_TIMER, &RestoreOnMotion::OnTimer, this); }

    void Add(wxWindow& control, std::function<void()> restore, const wxPoint& at)
    {
        waiting.push_back(Pending{wxWeakRef<wxWindow>(&control), std::move(restore), at});
        if (!timer.IsRunning())
            timer.Start(kPollMilliseconds);
    }

    void OnTimer(wxTimerEvent&)
    {
        const wxPoint now = wxGetMousePosition();
        // Taken out first: a restore may run the event loop, which comes back here.
        std::vector<Pending> due;
        for (auto it = waiting.begin(); it != waiting.end();) {
            const bool gone = !it->control || it->control->IsBeingDeleted();
            if (gone || now != it->at) {
                if (!gone)
                    due.push_back(std::move(*it));
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
        if (waiting.empty())
            timer.Stop();
        for (Pending& one : due)
            if (one.control && !one.control->IsBeingDeleted())
                one.restore();
    }

    // Often enough that a hand's move finds its tooltip as GTK would show it.
    static constexpr int kPollMilliseconds = 50;
    std::vector<Pending> waiting;
    wxTimer timer;
};

// Runs the whole processing of `event` (the handlers of `control` bound before the caller's,
// then those above it) without the tooltip `clear` took, and gives it back through `restore`
// once done, `control` being alive then. `busy` marks the second pass, which the caller's own
// handler lets through; shared, since `control` and that handler may go meanwhile.
template <class Clear, class Restore>
void ProcessWithoutTooltip(wxWindow& control, wxCommandEvent& event, std::shared_ptr<bool> busy, Clear clear,
                           Restore restore)
{
    wxWeakRef<wxWindow> alive(&control);
    const wxString help = clear();
    HideShown();
    *busy = true;
    wxCommandEvent again(event);
    control.GetEventHandler()->ProcessEvent(again);
    *busy = false;
    if (alive && !alive->IsBeingDeleted())
        RestoreOnMotion::Start(*alive, [restore, help] { restore(help); });
}

}  // namespace

void KeepOffDialogs(wxToolBar& bar)
{
    auto busy = std::make_shared<bool>(false);
    bar.Bind(wxEVT_TOOL, [&bar, busy](wxCommandEvent& event) {
        const int id = event.GetId();
        if (*busy || event.GetEventObject() != &bar || bar.FindById(id) == nullptr ||
            bar.GetToolShortHelp(id).empty()) {
            event.Skip();
            return;
        }
        ProcessWithoutTooltip(
            bar, event, busy,
            [&bar, id] {
                const wxString help = bar.GetToolShortHelp(id);
                bar.SetToolShortHelp(id, wxString());
                return help;
            },
            [&bar, id](const wxString& help) {
                if (bar.FindById(id) != nullptr && bar.GetToolShortHelp(id).empty())
                    bar.SetToolShortHelp(id, help);
            });
    });
}

void KeepOffDialogs(wxWindow& button)
{
    auto busy = std::make_shared<bool>(false);
    button.Bind(wxEVT_BUTTON, [&button, busy](wxCommandEvent& event) {
        if (*busy || event.GetEventObject() != &button || button.GetToolTipText().empty()) {
            event.Skip();
            return;
        }
        ProcessWithoutTooltip(
            button, event, busy,
            [&button] {
                const wxString help = button.GetToolTipText();
                button.UnsetToolTip();
                return help;
            },
            [&button](const wxString& help) {
                if (button.GetToolTipText().empty())
                    button.SetToolTip(help);
            });
    });
}

}  // namespace StaleTooltips
