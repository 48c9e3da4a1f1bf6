// A user's start on the README's application in a GNOME session, whose manager speaks XSMP and
// on the session bus: both end the session, one after the other, while a stored patient's name
// is typed over. The program ends once: the edit stored once, the end logged once, the bus's end
// answered once, both managers notified that the program is gone.
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "Utilities/Platform/TerminationRequest.h"
#include "tests/ConfigurableWindow/Application/TalkingProcess.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndChecks.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/ConfigurableWindow/EndToEnd/Station.h"

// Its own namespace: the run's sources are built as one unit.
namespace e2e::sessionends {

namespace {

namespace n = names;
using testsupport::TalkingProcess;
using use::Entry;
using use::Shown;
using use::Station;

// The session: a private bus, GNOME's manager on it (SessionBusManagerStandIn.cpp) and the XSMP
// one (SessionManagerStandIn.cpp). Live from the start to the end's step.
std::unique_ptr<TalkingProcess> g_bus;
std::unique_ptr<TalkingProcess> g_busManager;
std::unique_ptr<TalkingProcess> g_xsmpManager;

// The program started in the session registers with both managers.
void StartInTheSession(const std::function<void()>& start)
{
    g_bus = std::make_unique<TalkingProcess>(
        std::vector<std::string>{KYL_DBUS_DAEMON, "--session", "--nofork", "--print-address"});
    std::string address;
    Await("the session bus's address", [&] {
        const auto& lines = g_bus->Lines();
        return !(address = lines.empty() ? std::string() : lines.front()).empty();
    });
    if (address.empty())
        return FailStep("the session bus did not start");
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    unsetenv("DESKTOP_AUTOSTART_ID");
    g_busManager = std::make_unique<TalkingProcess>(std::vector<std::string>{KYL_TEST_SESSION_BUS_MANAGER});
    if (!Await("the session bus's manager ready", [] { return g_busManager->Told("ready"); }))
        return FailStep("the session bus's manager did not start");
    g_xsmpManager = std::make_unique<TalkingProcess>(std::vector<std::string>{KYL_TEST_SESSION_MANAGER});
    const std::string prefix = "SESSION_MANAGER=";
    if (!Await("the XSMP manager's address", [&] { return !g_xsmpManager->ToldAfter(prefix).empty(); }))
        return FailStep("the XSMP manager did not start");
    setenv("SESSION_MANAGER", g_xsmpManager->ToldAfter(prefix).c_str(), 1);
    // No authority of the machine's own: the stand-in lets local clients in without one.
    setenv("ICEAUTHORITY", (CurrentStart().output / "no-ice-authority").c_str(), 1);
    start();
    EXPECT_TRUE(Await("the program registered with the XSMP manager", [] { return g_xsmpManager->Told("registered"); }));
    EXPECT_TRUE(Await("the program registered on the session bus",
                      [] { return g_busManager->Told("registered app_id=tulvo startup_id="); }))
        << testing::PrintToString(g_busManager->Lines());
}

// This start's lines of the log.
std::vector<std::string> LogOfThisStart()
{
    std::ifstream file(CurrentStart().application / "exceptions.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line.find("Application : New Start") != std::string::npos)
            lines.clear();
        lines.push_back(line);
    }
    return lines;
}

size_t LinesWith(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// The records of the cache named `name`.
std::string Named(const std::string& name)
{
    return check::CacheValue("SELECT count(*) FROM ConfigurableWindowTableDataPhoneticText WHERE PhoneticTextEntries_0 "
                             "= '" + name + "'");
}

// While alive, the GUI thread's work of the idle priority waits, the termination request's
// among it: a source always ready just above it, where the toolkit lays out and draws, holds it
// as a GUI thread busy drawing does. The sources of the default priority (the X server's
// events, the managers' connections, timers) still run.
class IdleWorkHeld {
public:
    IdleWorkHeld() : m_source(g_idle_add_full(G_PRIORITY_HIGH_IDLE, &Again, nullptr, nullptr)) {}
    ~IdleWorkHeld() { Release(); }
    IdleWorkHeld(const IdleWorkHeld&) = delete;
    IdleWorkHeld& operator=(const IdleWorkHeld&) = delete;

    void Release()
    {
        if (m_source != 0)
            g_source_remove(m_source);
        m_source = 0;
    }

private:
    static gboolean Again(gpointer) { return G_SOURCE_CONTINUE; }
    guint m_source;
};

// Both managers end the session, in the order KYL_E2E_ORDER gives, the second once the first
// was taken and before the program took its way out.
void Run()
{
    const char* order = std::getenv("KYL_E2E_ORDER");
    const bool xsmpFirst = order != nullptr && std::string(order) == "xsmp";
    const std::string kept = xsmpFirst ? "Tenue" : "Gardee";
    const std::string typed = xsmpFirst ? "Sortie" : "Partie";
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("a patient stored, then a name typed over its own", [&] {
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        Await("a new record", [&] { return Shown(name).empty(); });
        TypeInto(name, kept);
        Answering([&] { use::Save(station); });
        ASSERT_TRUE(Await("the patient stored", [&] { return Named(kept) == "1"; }));
        TypeInto(name, typed);
        Await("the name typed", [&] { return Shown(name) == typed; });
    });
    if (testing::Test::HasFailure())
        return;
    Step(xsmpFirst ? "XSMP's die, then the session bus's end" : "the session bus's end, then XSMP's die", [&] {
        const auto xsmp = [] {
            EXPECT_TRUE(g_xsmpManager->Send("logout"));
            // The die follows the answer at once.
            return Await("the XSMP manager's save answered", [] { return g_xsmpManager->Told("saved 1"); });
        };
        const auto bus = [] {
            EXPECT_TRUE(g_busManager->Send("end"));
            return Await("the session bus's end sent", [] { return g_busManager->Told("sent end"); });
        };
        IdleWorkHeld held;
        if (!(xsmpFirst ? xsmp() : bus()))
            return;
        if (!Await("the log showing the first end taken",
                   [] { return LinesWith(LogOfThisStart(), "the desktop session ends") != 0; }))
            return;
        EXPECT_EQ(ProgramExitStatus(), -1) << "the program ended before the second end";
        if (!(xsmpFirst ? bus() : xsmp()))
            return;
        held.Release();
        EXPECT_TRUE(Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000)));
        EXPECT_EQ(ProgramExitStatus(), 0);
        EXPECT_EQ(Named(typed) + " " + Named(kept), "1 0") << "the edit was not stored once";
        EXPECT_TRUE(Await("the session bus's manager told the program is gone",
                          [] { return g_busManager->Told("unregistered"); }))
            << testing::PrintToString(g_busManager->Lines());
        EXPECT_TRUE(Await("the XSMP manager told the program is gone", [] { return g_xsmpManager->Told("closed"); }))
            << testing::PrintToString(g_xsmpManager->Lines());
        const std::vector<std::string>& told = g_busManager->Lines();
        EXPECT_EQ(std::count(told.begin(), told.end(), "answered end 1"), 1) << testing::PrintToString(told);
        const std::vector<std::string> log = LogOfThisStart();
        EXPECT_EQ(LinesWith(log, "the desktop session ends"), 1u) << "the end is not logged once";
        EXPECT_EQ(LinesWith(log, "Application : End (status"), 1u) << "the exit path did not run once";
        EXPECT_EQ(LinesWith(log, typed), 0u) << "a record's value in the log";
    });
    g_busManager.reset();
    g_bus.reset();
    g_xsmpManager.reset();
}

}  // namespace

}  // namespace e2e::sessionends

namespace e2e {

void StartInBothSessions(const std::function<void()>& start)
{
    sessionends::StartInTheSession(start);
}

void BothSessionsEnd()
{
    sessionends::Run();
}

}  // namespace e2e
