// The chooser ended with the mouse as a user ends it: a double click with the real pointer on
// a row of its list. It ends once (a second end trips a toolkit assertion, which fails the
// test), with OK, on that row.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealDialogs.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"

namespace {

// A point of `list`'s client area on row `row`; wxDefaultPosition when none.
wxPoint PointOnRow(wxListBox& list, int row)
{
    const wxSize size = list.GetClientSize();
    for (int y = 0; y < size.y; ++y)
        if (list.HitTest(wxPoint(size.x / 2, y)) == row && list.HitTest(wxPoint(size.x / 2, y + 4)) == row)
            return wxPoint(size.x / 2, y + 2);
    return wxDefaultPosition;
}

TEST(ChoiceDialogInput, ADoubleClickOnARowEndsTheChooserOnceOnThatRow)
{
    wxArrayString rows;
    for (const char* row : {"Imprimer", "Boutons", "Synchroniser"})
        rows.Add(row);
    ChoiceDialog dialog(nullptr, "Quelle action ?", "Choix d'une action", rows);
    std::vector<std::string> received;  // what the toolkit handed to the list
    bool stayedOpen = false;
    wxTimer fallback;
    fallback.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        stayedOpen = dialog.IsModal();
        if (stayedOpen)
            dialog.EndModal(wxID_CANCEL);
    });
    realdialogs::WhenShown<wxSingleChoiceDialog>("Choix d'une action", [&](wxSingleChoiceDialog& shown) {
        fallback.StartOnce(5000);
        wxListBox* list = realdialogs::ListOf(shown);
        ASSERT_NE(list, nullptr);
        const auto record = [&received](const char* what) {
            return [&received, what](wxMouseEvent& event) {
                event.Skip();
                received.push_back(what);
            };
        };
        list->Bind(wxEVT_LEFT_DOWN, record("down"));
        list->Bind(wxEVT_LEFT_UP, record("up"));
        list->Bind(wxEVT_LEFT_DCLICK, record("double"));
        list->Bind(wxEVT_LISTBOX_DCLICK, [&received](wxCommandEvent& event) {
            event.Skip();
            received.push_back("activated");
        });
        const wxPoint at = PointOnRow(*list, 1);
        ASSERT_NE(at, wxDefaultPosition);
        int motions = 0;
        list->Bind(wxEVT_MOTION, [&motions](wxMouseEvent& event) {
            event.Skip();
            ++motions;
        });
        wxUIActionSimulator().MouseMove(list->ClientToScreen(at));
        ASSERT_TRUE(guitest::WaitUntil([&] { return motions > 0; })) << "the list never had the pointer";
        // No wait after: the dialog's own loop must read its end.
        wxUIActionSimulator().MouseDblClick();
    });
    const int answer = dialog.ShowModal();
    fallback.Stop();
    std::string events;
    for (const std::string& event : received)
        events += event + " ";
    EXPECT_FALSE(stayedOpen) << "the list received: " << events;
    EXPECT_EQ(answer, wxID_OK) << events;
    EXPECT_EQ(dialog.GetSelection(), 1);
}

}  // namespace
