#pragma once

// A native message box (GTK's) that the program shows, let through to the screen and answered
// by a real key once it has the keyboard, as a person answers it.

#include <dlfcn.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace nativequestion {

// GTK's calls, found at run time: the test links no GTK of its own.
struct Gtk {
    int (*mapped)(void*) = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    int (*active)(void*) = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_window_is_active"));
    void* (*window)(void*) = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    int (*origin)(void*, int*, int*) =
        reinterpret_cast<int (*)(void*, int*, int*)>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    int (*width)(void*) = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    void (*present)(void*) = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_window_present"));
    void (*respond)(void*, int) = reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
};

// While alive, the first message box the program shows whose text is `text` (any, when `text`
// is empty) shows for real; once it is on screen with the keyboard (the pointer moved over it:
// bare Xvfb gives the keyboard to the window under the pointer; a window manager focuses it
// itself), `key` is pressed. Every other dialog goes on to the hooks registered before.
// `message` is the box's text. GUI thread.
class PressOnTheQuestion : public wxModalDialogHook {
public:
    explicit PressOnTheQuestion(int key, std::string text = {}) : m_key(key), m_text(std::move(text)) { Register(); }
    ~PressOnTheQuestion() override { Unregister(); }
    PressOnTheQuestion(const PressOnTheQuestion&) = delete;
    PressOnTheQuestion& operator=(const PressOnTheQuestion&) = delete;

    std::string message;
    bool pressed = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr || !message.empty() || (!m_text.empty() && box->GetMessage().utf8_string() != m_text))
            return wxID_NONE;
        message = box->GetMessage().utf8_string();
        m_box = box;
        wxTheApp->CallAfter([this] { Press(); });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_box)
            m_box = nullptr;
    }

private:
    // The box's widget while the box runs; null once it ended (answered by another hook too).
    void* Widget() const { return m_box != nullptr ? m_box->m_widget : nullptr; }

    void Press()
    {
        const Gtk gtk;
        const bool shown = guitest::WaitUntil([&] {
            return m_box == nullptr || (Widget() != nullptr && gtk.mapped(Widget()) && gtk.width(Widget()) > 1);
        });
        if (m_box == nullptr)
            return;  // ended without showing
        if (!shown) {
            ADD_FAILURE() << "the question did not show: " << message;
            return;
        }
        int x = 0;
        int y = 0;
        gtk.origin(gtk.window(Widget()), &x, &y);
        // Moved from outside the box into it: the pointer may stand there already, over the
        // window the box covers.
        wxUIActionSimulator keys;
        const wxPoint outside(x + gtk.width(Widget()) + 8, y + 8);
        keys.MouseMove(outside.x, outside.y);
        guitest::WaitUntil([&] { return wxGetMousePosition() == outside; });
        keys.MouseMove(x + 8, y + 8);
        const auto active = [&] { return Widget() != nullptr && gtk.active(Widget()); };
        // Over another modal dialog the box may not take the keyboard from the pointer alone:
        // then it is given it, as a window manager gives a new dialog.
        if (!guitest::WaitUntil(active, std::chrono::milliseconds(2000)) && Widget() != nullptr)
            gtk.present(Widget());
        if (!guitest::WaitUntil(active)) {
            ADD_FAILURE() << "the question never had the keyboard: " << message;
            if (Widget() != nullptr)
                gtk.respond(Widget(), -4);  // GTK_RESPONSE_DELETE_EVENT: the loop must end
            return;
        }
        keys.Char(m_key);
        pressed = true;
        // The box ends once this returns to its loop; a key that did nothing leaves it to the
        // test's time-out.
    }

    int m_key;
    std::string m_text;
    wxMessageDialog* m_box = nullptr;
};

}  // namespace nativequestion
