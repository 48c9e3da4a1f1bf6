// A message box answered while the caller goes on without the event loop (a statement sent
// again at once): the box must be off the screen once it returns, as the X server shows it to
// another client.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"

namespace {

// Answers Yes to the box titled `caption` from inside its modal loop, as a click does: the
// toolkit's box through its own dialog, the program's through its button.
void AnswerShown(const std::string& caption)
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        const char* title = gtk_window_get_title(window);
        if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) && title != nullptr && caption == title)
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_YES);
    }
    g_list_free(windows);
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal() && dialog->GetTitle() == caption)
            dialog->EndModal(wxID_YES);
    }
}

// Mended: after "Reessayer" on a failed search, the answered box stayed drawn, dead, beside the
// wait's box for the whole retried statement: its window was taken off at the loop's next turn.
// Once Box returns the box is off the screen, for the toolkit's box and for the program's own
// (a text too wide for the toolkit's).
TEST(AnsweredBox, IsOffTheScreenWhenBoxReturns)
{
    struct Case {
        const char* name;
        wxString message;
    };
    const std::vector<Case> cases{
        {"the toolkit's box", "Le serveur ne peut pas etre joint. Reessayer ?"},
        {"the program's box", wxString('x', 400)},
    };
    const std::string caption = "Recherche impossible";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { AnswerShown(caption); });
        timer.Start(200);
        const int answer = MyMessageDialog::Box(c.message, caption, wxYES_NO, nullptr, "Reessayer", "Annuler");
        timer.Stop();
        EXPECT_EQ(answer, wxYES);
        // Nothing of the loop runs between the answer and this look, as in a retried statement.
        xtest::Display_t display;
        for (const xtest::Shown_t& shown : display.ShownWindows(getpid()))
            EXPECT_NE(shown.title, caption) << "the answered box is still on the screen";
    }
}

}  // namespace
