// A tooltip shown by resting the real pointer on a button goes once a modal dialog opens over
// its window, or once that window moves under the resting pointer (GTK's own doing); it comes
// again when the pointer moves on the button.

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"

namespace {

// Whether GTK shows a tooltip now: one of its pop-up windows, styled as a tooltip, visible.
bool TooltipShown()
{
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        const char* name = gtk_widget_class_get_css_name(GTK_WIDGET_GET_CLASS(window));
        shown = shown || (gtk_widget_get_visible(window) && name != nullptr && std::string(name) == "tooltip");
    }
    g_list_free(windows);
    return shown;
}

class StaleTooltipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StaleTooltips::HideOnModalDialogs();
        frame = new wxFrame(nullptr, wxID_ANY, "Infobulles", wxPoint(100, 100), wxSize(400, 300));
        auto* panel = new wxPanel(frame);
        button = new wxButton(panel, wxID_ANY, "Outil", wxPoint(20, 20), wxSize(120, 40));
        button->SetToolTip("Ajouter une table");
        ASSERT_TRUE(guitest::ShowAndWait(*frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::ProcessPendingEvents();
    }

    // The pointer rests on the button until its tooltip shows.
    void RestOnButton(int dx = 0)
    {
        const wxPoint at = button->GetScreenRect().GetPosition() + wxPoint(60 + dx, 20);
        ASSERT_TRUE(realpointer::MoveOver(*button, at));
        ASSERT_TRUE(guitest::WaitUntil(&TooltipShown)) << "GTK never showed the button's tooltip";
    }

    wxFrame* frame = nullptr;
    wxButton* button = nullptr;
};

TEST_F(StaleTooltipsTest, TheTooltipGoesWhenAModalDialogOpensOverItsWindowAndComesAgainAfter)
{
    RestOnButton();
    bool hidden = false;
    wxTheApp->CallAfter([&] {
        wxDialog dialog(frame, wxID_ANY, "Question", wxPoint(450, 100), wxSize(200, 100));
        // The dialog stands beside the pointer: nothing under it changes.
        dialog.Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
            event.Skip();
            if (!event.IsShown())
                return;
            dialog.CallAfter([&] {
                hidden = guitest::WaitUntil([] { return !TooltipShown(); });
                dialog.EndModal(wxID_CANCEL);
            });
        });
        dialog.ShowModal();
    });
    ASSERT_TRUE(guitest::WaitUntil([&] { return hidden; }, std::chrono::milliseconds(10000)))
        << "the tooltip stayed over the window the dialog blocks";
    RestOnButton(10);
}

TEST_F(StaleTooltipsTest, TheTooltipGoesWhenItsWindowMovesUnderTheRestingPointer)
{
    RestOnButton();
    // The pointer stays inside the frame, now over its panel.
    frame->Move(frame->GetPosition() + wxPoint(0, 60));
    EXPECT_TRUE(guitest::WaitUntil([] { return !TooltipShown(); })) << "the tooltip stayed where the button was";
    RestOnButton(10);
}

}  // namespace
