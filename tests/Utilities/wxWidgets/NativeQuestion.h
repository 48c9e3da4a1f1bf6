#pragma once

// A native message box (GTK's) that the program shows, let through to the screen and answered
// by a real key once it has the keyboard, as a user answers it.

#include <dlfcn.h>

#include <chrono>
#include <functional>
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

// While alive, the message boxes the program shows that `Takes` accepts show for real; once one
// is on screen with the keyboard (the pointer moved over it from outside: bare Xvfb gives the
// keyboard to the window under the pointer, a window manager focuses a new box itself),
// `Answer` runs on it and `answered` counts it. With `bare`, a box the pointer alone does not
// give the keyboard to is given it after a while, as a window manager gives a new dialog;
// without, that fails (under a window manager the box must take the keyboard itself). With
// `every`, each box it takes is answered, else the first only. Every other dialog goes on to
// the hooks registered before. GUI thread.
class AnswerOnScreen : public wxModalDialogHook {
public:
    AnswerOnScreen(bool bare, bool every) : m_bare(bare), m_every(every) { Register(); }
    ~AnswerOnScreen() override { Unregister(); }
    AnswerOnScreen(const AnswerOnScreen&) = delete;
    AnswerOnScreen& operator=(const AnswerOnScreen&) = delete;

    // The text of the first box taken.
    std::string message;
    int answered = 0;
    // When set, called with each box taken once it is on screen with the keyboard, before it is
    // answered (what the X server shows of it may be looked at then).
    std::function<void(wxMessageDialog& box)> onScreen;

protected:
    virtual bool Takes(wxMessageDialog& box) const = 0;
    // The box `widget` (its GTK widget), shown with the keyboard: answered as a user does.
    virtual void Answer(const Gtk& gtk, void* widget) = 0;

    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr || m_box != nullptr || m_failed || (!m_every && m_taken) || !Takes(*box))
            return wxID_NONE;
        m_taken = true;
        if (message.empty())
            message = box->GetMessage().utf8_string();
        m_box = box;
        wxTheApp->CallAfter([this] { OnScreen(); });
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

    void OnScreen()
    {
        const Gtk gtk;
        const std::string text = m_box != nullptr ? m_box->GetMessage().utf8_string() : message;
        const bool shown = guitest::WaitUntil([&] {
            return m_box == nullptr || (Widget() != nullptr && gtk.mapped(Widget()) && gtk.width(Widget()) > 1);
        });
        if (m_box == nullptr)
            return;  // ended without showing
        if (!shown) {
            ADD_FAILURE() << "the question did not show: " << text;
            m_failed = true;
            return;
        }
        int x = 0;
        int y = 0;
        gtk.origin(gtk.window(Widget()), &x, &y);
        // Moved from outside the box into it: the pointer may stand there already, over the
        // window the box covers.
        wxUIActionSimulator pointer;
        const wxPoint outside(x + gtk.width(Widget()) + 8, y + 8);
        pointer.MouseMove(outside.x, outside.y);
        guitest::WaitUntil([&] { return wxGetMousePosition() == outside; });
        pointer.MouseMove(x + 8, y + 8);
        const auto active = [&] { return Widget() != nullptr && gtk.active(Widget()); };
        if (m_bare && !guitest::WaitUntil(active, std::chrono::milliseconds(2000)) && Widget() != nullptr)
            gtk.present(Widget());
        if (!guitest::WaitUntil(active)) {
            ADD_FAILURE() << "the question never had the keyboard: " << text;
            // The next boxes go on to the hooks before: one that cannot be answered fails there.
            m_failed = true;
            if (Widget() != nullptr)
                gtk.respond(Widget(), -4);  // GTK_RESPONSE_DELETE_EVENT: the loop must end
            return;
        }
        if (onScreen)
            onScreen(*m_box);
        if (Widget() == nullptr)
            return;
        Answer(gtk, Widget());
        ++answered;
        // The box ends once this returns to its loop; an answer that did nothing leaves it to
        // the test's time-out.
    }

    bool m_bare;
    bool m_every;
    bool m_taken = false;
    bool m_failed = false;
    wxMessageDialog* m_box = nullptr;
};

// The first message box whose text is `text` (any, when `text` is empty) answered by the key
// `key` (with `modifiers`); on bare Xvfb unless set to run under a window manager.
class PressOnTheQuestion : public AnswerOnScreen {
public:
    explicit PressOnTheQuestion(int key, std::string text = {}, int modifiers = wxMOD_NONE, bool bare = true)
        : AnswerOnScreen(bare, false), m_key(key), m_modifiers(modifiers), m_text(std::move(text))
    {
    }

    bool pressed = false;

protected:
    bool Takes(wxMessageDialog& box) const override
    {
        return m_text.empty() || box.GetMessage().utf8_string() == m_text;
    }
    void Answer(const Gtk&, void*) override
    {
        wxUIActionSimulator keys;
        keys.Char(m_key, m_modifiers);
        pressed = true;
    }

private:
    int m_key;
    int m_modifiers;
    std::string m_text;
};

}  // namespace nativequestion
