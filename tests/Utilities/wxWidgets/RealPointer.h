#pragma once

// The real pointer through the test command's X server (XTest), as a user moves it: to the
// place a control shows on screen, pressed, moved and released there, each step taken once the
// toolkit has the one before.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace realpointer {

inline wxPoint Centre(const wxRect& rect)
{
    return rect.GetPosition() + wxPoint(rect.GetWidth() / 2, rect.GetHeight() / 2);
}

// The pointer to `screen`; false when the X server never had it there.
inline bool MoveTo(const wxPoint& screen)
{
    wxUIActionSimulator().MouseMove(screen);
    return guitest::WaitUntil([&] { return wxGetMousePosition() == screen; });
}

// The pointer to `screen` over `window`, waited for until the toolkit has given `window` a
// motion there; false when it never came.
inline bool MoveOver(wxWindow& window, const wxPoint& screen)
{
    bool moved = false;
    auto seen = [&](wxMouseEvent& event) {
        event.Skip();
        moved = moved || window.ClientToScreen(event.GetPosition()) == screen;
    };
    window.Bind(wxEVT_MOTION, seen);
    wxUIActionSimulator().MouseMove(screen);
    const bool there = guitest::WaitUntil([&] { return moved; });
    window.Unbind(wxEVT_MOTION, seen);
    return there;
}

// A left click at `screen`; what it does is for the caller to wait for.
inline bool ClickAt(const wxPoint& screen)
{
    if (!MoveTo(screen))
        return false;
    wxUIActionSimulator().MouseClick();
    return true;
}

// Where tool `id` of `bar` shows, in screen coordinates; empty when it does not show. The
// toolkit's own calls, found at run time: the test programs link no GTK of their own.
inline wxRect ToolScreenRect(wxToolBar& bar, int id)
{
    struct Allocation {
        int x, y, width, height;
    };
    using NthItem_t = void* (*)(void*, int);
    using GetAllocation_t = void (*)(void*, Allocation*);
    using GetWindow_t = void* (*)(void*);
    using IsMapped_t = int (*)(void*);
    using GetOrigin_t = int (*)(void*, int*, int*);
    const auto nth = reinterpret_cast<NthItem_t>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
    const auto allocation = reinterpret_cast<GetAllocation_t>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    const auto window = reinterpret_cast<GetWindow_t>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto mapped = reinterpret_cast<IsMapped_t>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    const auto origin = reinterpret_cast<GetOrigin_t>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    const int position = bar.GetToolPos(id);
    if (nth == nullptr || allocation == nullptr || window == nullptr || mapped == nullptr || origin == nullptr ||
        position == wxNOT_FOUND)
        return wxRect();
    void* item = nth(bar.GTKGetToolbar(), position);
    if (item == nullptr || !mapped(item))
        return wxRect();
    // A tool item has no window of its own: its allocation is in its parent window's place.
    Allocation place{};
    allocation(item, &place);
    int x = 0, y = 0;
    origin(window(item), &x, &y);
    return wxRect(x + place.x, y + place.y, place.width, place.height);
}

// Counts the drag motions the toolkit hands to any of its widgets while it lives (GTK's
// "drag-motion", seen before the widget's own handlers): a drag's next step waits for the
// drop target to have had the one before. The toolkit's calls are found at run time.
class DragMotions {
public:
    DragMotions()
    {
        using WidgetType_t = size_t (*)();
        using Lookup_t = unsigned (*)(const char*, size_t);
        using AddHook_t = unsigned long (*)(unsigned, unsigned, Hook_t, void*, void (*)(void*));
        const auto type = reinterpret_cast<WidgetType_t>(dlsym(RTLD_DEFAULT, "gtk_widget_get_type"));
        const auto lookup = reinterpret_cast<Lookup_t>(dlsym(RTLD_DEFAULT, "g_signal_lookup"));
        const auto add = reinterpret_cast<AddHook_t>(dlsym(RTLD_DEFAULT, "g_signal_add_emission_hook"));
        if (type == nullptr || lookup == nullptr || add == nullptr)
            return;
        m_signal = lookup("drag-motion", type());
        if (m_signal != 0)
            m_hook = add(m_signal, 0, &DragMotions::Seen, this, nullptr);
    }
    ~DragMotions()
    {
        using RemoveHook_t = void (*)(unsigned, unsigned long);
        if (m_hook == 0)
            return;
        if (const auto remove = reinterpret_cast<RemoveHook_t>(dlsym(RTLD_DEFAULT, "g_signal_remove_emission_hook")))
            remove(m_signal, m_hook);
    }
    DragMotions(const DragMotions&) = delete;
    DragMotions& operator=(const DragMotions&) = delete;

    // False when the toolkit's signal could not be watched.
    bool Watching() const { return m_hook != 0; }
    int Count() const { return m_count; }

private:
    using Hook_t = int (*)(void*, unsigned, const void*, void*);
    static int Seen(void*, unsigned, const void*, void* self)
    {
        ++static_cast<DragMotions*>(self)->m_count;
        return 1;  // stay connected
    }

    unsigned m_signal = 0;
    unsigned long m_hook = 0;
    int m_count = 0;
};

// Pointer steps run from a timer, so that they go on inside the loops the toolkit runs of its
// own (a drag runs one until the drop, where the test's code waits below it): each step's
// action runs once its condition holds, checked at every tick. Lives until Done() or the
// script goes; GUI thread.
class Script {
public:
    using Condition_t = std::function<bool()>;
    using Action_t = std::function<void()>;

    Script() = default;
    ~Script()
    {
        for (auto& timer : m_timers)
            timer->Stop();
    }

    // After the steps added before: `act` once `ready` holds.
    Script& Then(Condition_t ready, Action_t act)
    {
        m_steps.push_back({std::move(ready), std::move(act)});
        return *this;
    }
    Script& Then(Action_t act)
    {
        return Then([] { return true; }, std::move(act));
    }
    // What runs, from the timer, when the steps do not end in time: the way out of a loop of
    // the toolkit's that a step has started (a drag ends with the button's release).
    Script& OnGiveUp(Action_t giveUp)
    {
        m_giveUp = std::move(giveUp);
        return *this;
    }
    // Runs the steps; true once the last has run, false when `limit` passed before.
    bool Run(std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
    {
        m_deadline = std::chrono::steady_clock::now() + limit;
        ScheduleTick();
        const bool done = guitest::WaitUntil([this] { return Done() || m_gaveUp; }, limit + limit);
        m_stopped = true;
        return done && !m_gaveUp;
    }
    bool Done() const { return m_next == m_steps.size(); }
    // The step that was waiting when the script stopped (for a failure's message).
    size_t Reached() const { return m_next; }

private:
    struct Step {
        Condition_t ready;
        Action_t act;
    };

    // Each tick is a timer of its own, started before the step's action: an action may run a
    // loop of the toolkit's (the input simulator dispatches events, and a drag's loop starts
    // there), and a timer does not fire again while its own handler runs.
    void ScheduleTick()
    {
        if (m_stopped)
            return;
        m_timers.push_back(std::make_unique<wxTimer>());
        m_timers.back()->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timers.back()->StartOnce(10);
    }

    void Tick()
    {
        if (Done() || m_gaveUp)
            return;
        ScheduleTick();
        if (std::chrono::steady_clock::now() > m_deadline) {
            m_gaveUp = true;
            if (m_giveUp)
                m_giveUp();
            return;
        }
        if (!m_steps[m_next].ready())
            return;
        m_steps[m_next++].act();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_gaveUp = false;
    bool m_stopped = false;
    Action_t m_giveUp;
    std::chrono::steady_clock::time_point m_deadline;
    std::vector<std::unique_ptr<wxTimer>> m_timers;
};

}  // namespace realpointer
