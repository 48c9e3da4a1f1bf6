#pragma once

// Dialogs that show for real under the test command's X server, driven by real keys: a hook
// that answers the other dialogs, and a poll that acts on a dialog once it is on screen.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/event.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace realdialogs {

// While it lives, the single-choice dialogs and the classes `shown` accepts show for real;
// every other modal dialog is answered without showing: a text prompt takes `text` and OK, a
// message box answers `message` (its text is kept), anything else OK.
class AnswerTheOthers : public wxModalDialogHook {
public:
    explicit AnswerTheOthers(std::function<bool(wxDialog*)> shown, std::string text = "Imprimer",
                             int message = wxID_NO)
        : m_shown(std::move(shown)), m_text(std::move(text)), m_message(message)
    {
        Register();
    }
    ~AnswerTheOthers() override { Unregister(); }

    std::vector<std::string> messages;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<wxSingleChoiceDialog*>(dialog) != nullptr || m_shown(dialog))
            return wxID_NONE;
        if (auto* prompt = dynamic_cast<wxTextEntryDialog*>(dialog)) {
            prompt->SetValue(wxString::FromUTF8(m_text));
            return wxID_OK;
        }
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage().utf8_string());
            return m_message;
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<bool(wxDialog*)> m_shown;
    std::string m_text;
    int m_message;
};

// Calls `act` from the event loop (nested modal loops included) once a modal dialog of class T
// titled `title` is on screen, then stops looking. When `act` ends in a fatal failure (an
// ASSERT) with the dialog still up, the dialog is ended with wxID_CANCEL: nothing else would
// end it, and the test would wait in its modal loop until the test command's timeout.
template <class T>
void WhenShown(const std::string& title, std::function<void(T&)> act)
{
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, title, act](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<T*>(window);
            if (dialog == nullptr || !dialog->IsModal() || !dialog->IsShownOnScreen() ||
                dialog->GetTitle().utf8_string() != title)
                continue;
            timer->Stop();
            // `act` may run nested event loops: the timer, which owns this handler, goes after.
            // The dialog cannot leave its modal loop, hence be destroyed, while this runs.
            act(*dialog);
            if (testing::Test::HasFatalFailure() && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            wxTheApp->CallAfter([timer] { delete timer; });
            return;
        }
    });
    timer->Start(20);
}

// A left click on `button` with the real pointer, made so that it lands on a display other
// programs share and on a loaded machine: its window raised, the pointer at the button's centre,
// pressed and released, and made again while the toolkit has not reported the click
// (wxEVT_BUTTON) within `wait` and the button still shows. No click is made when a window of
// another program was mapped over it, when this window was not yet mapped as the X server
// routed the press, or when another client moved the pointer off it between the press and the
// release. False when no click came before `limit`. GUI thread.
inline bool ClickButton(wxWindow& button, std::chrono::milliseconds limit = std::chrono::milliseconds(10000),
                        std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
{
    wxWindow* const top = wxGetTopLevelParent(&button);
    bool clicked = false;
    const auto seen = [&](wxCommandEvent& event) {
        event.Skip();  // the button's own handlers act on it
        clicked = true;
    };
    button.Bind(wxEVT_BUTTON, seen);
    wxUIActionSimulator pointer;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!clicked && std::chrono::steady_clock::now() < deadline && button.IsShownOnScreen()) {
        if (top != nullptr)
            top->Raise();
        const wxRect place = button.GetScreenRect();
        pointer.MouseMove(place.GetPosition() + place.GetSize() / 2);
        pointer.MouseClick();
        // Waited for by yielding in the loop that runs, not in a nested one: a click that ends
        // a modal dialog ends the innermost of the toolkit's loops, which must be the dialog's.
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!clicked && std::chrono::steady_clock::now() < until) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }
    // A dialog the click ended is destroyed only once its modal loop is left, after this.
    button.Unbind(wxEVT_BUTTON, seen);
    return clicked;
}

// The pointer over `window` (bare Xvfb has no window manager: the keyboard goes where the
// pointer is), then the focus; false when the focus never came.
inline bool Focus(wxWindow& window)
{
    wxUIActionSimulator().MouseMove(window.GetScreenRect().GetPosition() + wxPoint(5, 5));
    window.SetFocus();
    return guitest::WaitUntil([&] { return wxWindow::FindFocus() == &window; });
}

// The list of a single-choice dialog.
inline wxListBox* ListOf(wxDialog& dialog)
{
    const std::vector<wxListBox*> lists = guitest::All<wxListBox>(&dialog);
    return lists.size() == 1 ? lists.front() : nullptr;
}

// In the list of `dialog`, the arrow keys from the row selected to row `row`, then Return, as a
// user would. GTK activates the row under its keyboard cursor, which only a key places, and the
// first key may only place it: each key is pressed until the selection moves.
inline void ChooseByKeys(wxDialog& dialog, int row)
{
    wxListBox* list = ListOf(dialog);
    ASSERT_NE(list, nullptr);
    ASSERT_LT(row, static_cast<int>(list->GetCount()));
    ASSERT_GT(list->GetCount(), 1u);
    ASSERT_TRUE(Focus(*list));
    wxUIActionSimulator keys;
    const auto press = [&](int key) {
        const int before = list->GetSelection();
        for (int attempt = 0; attempt < 2 && list->GetSelection() == before; ++attempt) {
            keys.Char(key);
            guitest::WaitUntil([&] { return list->GetSelection() != before; }, std::chrono::milliseconds(1000));
        }
        ASSERT_NE(list->GetSelection(), before);
    };
    if (row == list->GetSelection()) {
        // The cursor placed on the row itself: away and back.
        press(row + 1 < static_cast<int>(list->GetCount()) ? WXK_DOWN : WXK_UP);
    }
    while (list->GetSelection() != row && !testing::Test::HasFatalFailure())
        press(list->GetSelection() < row ? WXK_DOWN : WXK_UP);
    keys.Char(WXK_RETURN);
}

// The same for the row showing `text`.
inline void ChooseByKeys(wxDialog& dialog, const std::string& text)
{
    wxListBox* list = ListOf(dialog);
    ASSERT_NE(list, nullptr);
    const int row = list->FindString(wxString::FromUTF8(text), true);
    ASSERT_NE(row, wxNOT_FOUND) << text;
    ChooseByKeys(dialog, row);
}

}  // namespace realdialogs
