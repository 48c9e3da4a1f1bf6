#include "ConfigurableWindow/src/Application/ShownDialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include "Utilities/Platform/TerminationRequest.h"

namespace Application {

namespace {

// The GTK dialog of a toolkit box while its own loop runs (it exists only then), else null.
GtkDialog* RunningBox(wxDialog& dialog)
{
    auto* widget = static_cast<GtkWidget*>(dialog.GetHandle());
    return widget != nullptr && GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget) ? GTK_DIALOG(widget) : nullptr;
}

// Every dialog about to be shown modally, the latest last, weakly: a later hook may answer it
// without showing it (no Exit is called then), so whether it is shown is asked of the dialog.
// Once the program is asked to end, none is shown: each is answered as its close box would.
class Follower : public wxModalDialogHook {
public:
    std::vector<wxWeakRef<wxDialog>> seen;

    void Prune()
    {
        std::erase_if(seen, [](const wxWeakRef<wxDialog>& dialog) { return dialog.get() == nullptr; });
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (Platform::TerminationRequested())
            return wxID_CANCEL;
        std::erase_if(seen, [dialog](const wxWeakRef<wxDialog>& d) { return d.get() == nullptr || d.get() == dialog; });
        seen.emplace_back(dialog);
        return wxID_NONE;
    }
};

Follower* follower = nullptr;

}  // namespace

void ShownDialogs::Follow()
{
    if (follower != nullptr)
        return;
    // Lives with the process: the toolkit's hook list keeps a pointer to it.
    follower = new Follower();
    follower->Register();
}

bool ShownDialogs::EndLatest()
{
    if (follower == nullptr)
        return false;
    follower->Prune();
    for (auto at = follower->seen.rbegin(); at != follower->seen.rend(); ++at) {
        wxDialog& dialog = **at;
        if (dialog.IsModal()) {
            dialog.EndModal(wxID_CANCEL);
            return true;
        }
        if (GtkDialog* box = RunningBox(dialog)) {
            gtk_dialog_response(box, GTK_RESPONSE_DELETE_EVENT);
            return true;
        }
    }
    return false;
}

bool ShownDialogs::AnyShown()
{
    if (follower == nullptr)
        return false;
    follower->Prune();
    return std::any_of(follower->seen.begin(), follower->seen.end(), [](const wxWeakRef<wxDialog>& dialog) {
        return dialog->IsModal() || RunningBox(*dialog) != nullptr;
    });
}

}  // namespace Application
