// The session manager on the session bus, on a private bus (dbus-daemon) the test starts, with
// the tests' stand-in manager (SessionBusManagerStandIn.cpp) or without one.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/SessionBusClient.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"
#include "Utilities/Platform/TerminationRequest.h"
#include "tests/ConfigurableWindow/Application/TalkingProcess.h"
#include "tests/Utilities/SystemTestSupport.h"
#include "tests/Utilities/TestFolders.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using std::chrono::milliseconds;
using testsupport::TalkingProcess;

class SessionBus : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_address = address;
        m_hadAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
        MyException::ReconfigureLogFile(MyString("%s", Log().c_str()), MyException::DEBUG);
    }
    void TearDown() override
    {
        Application::LeaveSessionBus();
        m_manager.reset();
        m_bus.reset();
        if (m_hadAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        MyException::ReloadLogFile();
        Platform::ClearTerminationRequest();
    }

    std::string Log() const { return (m_folder / "exceptions.log").string(); }
    // The log's lines that speak of the session.
    std::vector<std::string> SessionLines() const
    {
        std::istringstream log(testsupport::ReadBytes(Log()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            if (line.find("session") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    // A private session bus, named by DBUS_SESSION_BUS_ADDRESS.
    bool StartBus()
    {
        m_bus = std::make_unique<TalkingProcess>(
            std::vector<std::string>{KYL_DBUS_DAEMON, "--session", "--nofork", "--print-address"});
        std::string address;
        guitest::WaitUntil([&] { return !(address = FirstLine(*m_bus)).empty(); });
        if (address.empty())
            return false;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        return true;
    }
    // The stand-in manager on that bus.
    // `option`: the stand-in's command-line option, if any.
    bool StartManager(const char* option = nullptr)
    {
        std::vector<std::string> command{KYL_TEST_SESSION_BUS_MANAGER};
        if (option != nullptr)
            command.emplace_back(option);
        m_manager = std::make_unique<TalkingProcess>(command);
        return guitest::WaitUntil([&] { return m_manager->Told("ready"); });
    }
    static std::string FirstLine(TalkingProcess& process)
    {
        const auto& lines = process.Lines();
        return lines.empty() ? std::string() : lines.front();
    }

    // The cases bind a socket in it: placed where its path fits a socket's, whatever TMPDIR is.
    const std::filesystem::path m_folder = testfolders::Make("kyl-session-bus", {.socketRoom = 16});
    MyStaticInitialisator m_registry;
    std::unique_ptr<TalkingProcess> m_bus;
    std::unique_ptr<TalkingProcess> m_manager;

private:
    std::string m_address;
    bool m_hadAddress = false;
};

// No bus named, a bus that is not there, a bus that takes the connection and stays silent (given
// up within the calls' bound), a bus without the manager: nothing is followed, one line says why,
// and leaving afterwards does nothing.
TEST_F(SessionBus, WithoutABusOrAManagerNothingIsFollowedAndOneLineSaysWhy)
{
    struct Case {
        const char* name;
        enum { kUnset, kAbsent, kSilent, kNoManager } bus;
        const char* says;
    };
    const Case cases[] = {
        {"no address", Case::kUnset, "no session bus (DBUS_SESSION_BUS_ADDRESS unset)"},
        {"a bus that is not there", Case::kAbsent, "the session bus cannot be reached ("},
        {"a bus that stays silent", Case::kSilent, "the session bus cannot be reached (no answer within 3000 ms)"},
        {"a bus without the manager", Case::kNoManager, "no session manager on the session bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(Log().c_str());
        MyException::ReconfigureLogFile(MyString("%s", Log().c_str()), MyException::DEBUG);
        if (c.bus == Case::kUnset)
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else if (c.bus == Case::kAbsent)
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (m_folder / "no-bus").string()).c_str(), 1);
        else if (c.bus == Case::kNoManager) {
            ASSERT_TRUE(StartBus()) << "the private bus did not start";
        }
        // Listening, never accepted: the kernel completes the connection, nothing answers.
        const int silent = c.bus == Case::kSilent ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
        if (c.bus == Case::kSilent) {
            sockaddr_un where{};
            where.sun_family = AF_UNIX;
            const std::string path = (m_folder / "silent-bus").string();
            ASSERT_LT(path.size(), sizeof where.sun_path);
            std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
            ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
            ASSERT_EQ(listen(silent, 4), 0);
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Application::FollowSessionBus());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (silent >= 0)
            close(silent);
        EXPECT_FALSE(Application::FollowsSessionBus());
        Application::LeaveSessionBus();
        const std::vector<std::string> lines = SessionLines();
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(" : INFO : "), std::string::npos) << lines[0];
    }
}

// Registered as the desktop entry's id; the query is answered at once and ends nothing; the
// end asks the program's end and is answered only when the exit path leaves, which also
// unregisters.
TEST_F(SessionBus, TheQueryIsAnsweredAtOnceAndTheEndWhenTheProgramLeaves)
{
    ASSERT_TRUE(StartBus());
    ASSERT_TRUE(StartManager());
    unsetenv("DESKTOP_AUTOSTART_ID");
    ASSERT_TRUE(Application::FollowSessionBus());
    EXPECT_TRUE(Application::FollowsSessionBus());
    EXPECT_TRUE(m_manager->Told("registered app_id=tulvo startup_id=")) << testing::PrintToString(m_manager->Lines());
    EXPECT_TRUE(SessionLines().empty()) << testing::PrintToString(SessionLines());

    m_manager->Send("query");
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_manager->Told("answered query 1"); }))
        << testing::PrintToString(m_manager->Lines());
    m_manager->Send("cancel");
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_manager->Told("sent cancel"); }));
    guitest::ProcessPendingEvents();
    EXPECT_FALSE(Platform::TerminationRequested()) << "the query or its cancel ended the program";

    m_manager->Send("end");
    EXPECT_TRUE(guitest::WaitUntil([] { return Platform::TerminationRequested(); }));
    // Answered only once the records are stored, by the exit path's step.
    EXPECT_FALSE(guitest::WaitUntil([&] { return m_manager->Told("answered end 1"); }, milliseconds(300)))
        << "the end answered before the exit stored anything";
    Application::LeaveSessionBus();
    EXPECT_FALSE(Application::FollowsSessionBus());
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_manager->Told("unregistered"); }))
        << testing::PrintToString(m_manager->Lines());
    const std::vector<std::string>& told = m_manager->Lines();
    const auto at = [&](const char* line) { return std::find(told.begin(), told.end(), line) - told.begin(); };
    EXPECT_LT(at("answered end 1"), at("unregistered")) << testing::PrintToString(told);
    EXPECT_EQ(SessionLines().size(), 1u) << testing::PrintToString(SessionLines());
}

// Stop ends the program as the end does, with nothing to answer.
TEST_F(SessionBus, StopEndsTheProgramWithNothingToAnswer)
{
    ASSERT_TRUE(StartBus());
    ASSERT_TRUE(StartManager());
    ASSERT_TRUE(Application::FollowSessionBus());
    m_manager->Send("stop");
    EXPECT_TRUE(guitest::WaitUntil([] { return Platform::TerminationRequested(); }));
    Application::LeaveSessionBus();
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_manager->Told("unregistered"); }));
    for (const std::string& line : m_manager->Lines())
        EXPECT_EQ(line.rfind("answered", 0), std::string::npos) << line;
}

// A manager that tells the end twice (or two managers, XSMP's and this one): one line, one
// request, and the end still answered when the program leaves.
TEST_F(SessionBus, AnEndToldTwiceIsSaidOnce)
{
    ASSERT_TRUE(StartBus());
    ASSERT_TRUE(StartManager());
    ASSERT_TRUE(Application::FollowSessionBus());
    m_manager->Send("end");
    m_manager->Send("stop");
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_manager->Told("sent stop"); }));
    EXPECT_TRUE(guitest::WaitUntil([] { return Platform::TerminationRequested(); }));
    EXPECT_FALSE(guitest::WaitUntil([&] { return SessionLines().size() > 1; }, milliseconds(500)))
        << testing::PrintToString(SessionLines());
    Application::LeaveSessionBus();
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_manager->Told("unregistered"); }));
    EXPECT_TRUE(m_manager->Told("answered end 1")) << testing::PrintToString(m_manager->Lines());
}

// Mended: an end sent while the exit path runs (after XSMP's die was taken, say), which turns no
// loop: the GUI thread has not dispatched its signal when the path leaves, and the program left
// without answering it.
TEST_F(SessionBus, AnEndNotDispatchedYetWhenTheProgramLeavesIsAnswered)
{
    ASSERT_TRUE(StartBus());
    ASSERT_TRUE(StartManager());
    ASSERT_TRUE(Application::FollowSessionBus());
    m_manager->Send("end");
    // Waited for without the event loop, which would dispatch the signal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m_manager->Told("sent end") && std::chrono::steady_clock::now() < deadline)
        usleep(10 * 1000);
    ASSERT_TRUE(m_manager->Told("sent end")) << testing::PrintToString(m_manager->Lines());
    Application::LeaveSessionBus();
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_manager->Told("unregistered"); }));
    const std::vector<std::string>& told = m_manager->Lines();
    const auto at = [&](const char* line) { return std::find(told.begin(), told.end(), line) - told.begin(); };
    EXPECT_LT(at("answered end 1"), at("unregistered")) << testing::PrintToString(told);
}

// Mended: a manager that ends the session as the program registers (a logout as it starts).
// Its end, sent right after the registration's answer, came before the subscription and was
// dropped: never taken, never answered.
TEST_F(SessionBus, AnEndSentRightAfterTheRegistrationIsTaken)
{
    ASSERT_TRUE(StartBus());
    ASSERT_TRUE(StartManager("--end-on-register"));
    ASSERT_TRUE(Application::FollowSessionBus());
    EXPECT_TRUE(guitest::WaitUntil([] { return Platform::TerminationRequested(); }))
        << testing::PrintToString(m_manager->Lines());
    Application::LeaveSessionBus();
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_manager->Told("unregistered"); }));
    EXPECT_TRUE(m_manager->Told("answered end 1")) << testing::PrintToString(m_manager->Lines());
}

// The bus gone while followed ends nothing (GLib's shared connection would end the process by
// SIGTERM), and the exit path's step returns at once.
TEST_F(SessionBus, ABusLostLaterIsLeftAlone)
{
    ASSERT_TRUE(StartBus());
    ASSERT_TRUE(StartManager());
    ASSERT_TRUE(Application::FollowSessionBus());
    m_bus->End();
    // The manager ends with its bus.
    EXPECT_TRUE(guitest::WaitUntil([&] {
        m_manager->Lines();
        return !m_manager->Send("query");
    }));
    guitest::ProcessPendingEvents();
    EXPECT_FALSE(Platform::TerminationRequested());
    const auto before = std::chrono::steady_clock::now();
    Application::LeaveSessionBus();
    EXPECT_LT(std::chrono::steady_clock::now() - before, milliseconds(2000));
    EXPECT_FALSE(Application::FollowsSessionBus());
}

}  // namespace
