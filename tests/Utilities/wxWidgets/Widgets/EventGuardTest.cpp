#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utilities/EventGuard.h"
#include "Utilities/MyException.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// What the installed handler saw: the text of each error, in order.
std::vector<std::string> g_seen;

bool NoteError()
{
    try {
        throw;
    } catch (const MyException& error) {
        g_seen.push_back(error.GetDescription().GetCString());
    } catch (const std::exception& error) {
        g_seen.push_back(error.what());
    } catch (...) {
        g_seen.push_back("?");
    }
    return true;
}

class Installed {
public:
    Installed() : m_previous(EventGuard::Install(&NoteError)) { g_seen.clear(); }
    ~Installed() { EventGuard::Install(m_previous); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    EventGuard::Handler_t m_previous;
};

class RaisingTimer : public GuardedTimer {
public:
    int expiries = 0;

protected:
    void Expired() override
    {
        ++expiries;
        throw MyException("RaisingTimer", "Expired", "timer");
    }
};

// Every piece of work the event loop runs from a native callback: its error reaches the
// installed handler once, and the loop goes on to the next piece.
TEST(EventGuardTest, EveryPathOfTheEventLoopHandsItsErrorToTheHandlerAndGoesOn)
{
    Installed installed;
    wxFrame frame(nullptr, wxID_ANY, "EventGuardTest");
    frame.Show();
    bool after = false;
    bool idleRaised = false;

    struct Path_t {
        const char* name;
        std::function<void()> raise;
    };
    RaisingTimer timer;
    const Path_t paths[] = {
        {"queued", [&] { frame.CallAfter([] { throw std::runtime_error("queued"); }); }},
        {"bound", [&] {
             frame.Bind(wxEVT_COMMAND_MENU_SELECTED, [](wxCommandEvent&) { throw MyException("Frame", "Bound", "bound"); });
             frame.GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED));
         }},
        {"idle", [&] {
             frame.Bind(wxEVT_IDLE, [&idleRaised](wxIdleEvent&) {
                 if (idleRaised)
                     return;
                 idleRaised = true;
                 throw std::runtime_error("idle");
             });
         }},
        {"timer", [&] { timer.StartOnce(1); }},
    };
    for (const Path_t& path : paths) {
        SCOPED_TRACE(path.name);
        g_seen.clear();
        after = false;
        path.raise();
        // The same loop runs on after the error.
        frame.CallAfter([&] { after = true; });
        EXPECT_TRUE(guitest::WaitUntil([&] { return !g_seen.empty() && after; }));
        ASSERT_FALSE(g_seen.empty());
        EXPECT_EQ(g_seen.front(), path.name);
    }
    EXPECT_EQ(timer.expiries, 1);
}

// With no handler installed, the toolkit application decides, as before the program runs: the
// test's application raises it again, which a direct expiry shows.
TEST(EventGuardTest, WithoutAHandlerTheErrorPassesOn)
{
    const EventGuard::Handler_t previous = EventGuard::Install(nullptr);
    RaisingTimer timer;
    EXPECT_THROW(timer.Notify(), MyException);
    EventGuard::Install(previous);
}

}  // namespace
