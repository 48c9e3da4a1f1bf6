// The entry of every GUI test program. Each test case runs in a toolkit application on the
// test command's X server; the main loop never runs: tests run their own loops through
// guitest::WaitUntil.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/log.h>

#include "Utilities/wxWidgets/Widgets/GuardedApp.h"
#include "tests/Utilities/TestFolders.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace guitest {
void AppendLogged(const wxString& text);
}

namespace {

// Writes every log line to the standard error of the test (and keeps it for LoggedText);
// never shows anything, whatever the level.
class TestOutputLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        guitest::AppendLogged(text);
        std::fprintf(stderr, "[toolkit log %lu] %s\n", static_cast<unsigned long>(level),
                     static_cast<const char*>(text.utf8_str()));
    }
};

// A failed toolkit assertion is a failure of the test that reached it (never a dialog).
void FailTestOnAssert(const wxString& file, int line, const wxString& function,
                      const wxString& condition, const wxString& message)
{
    ADD_FAILURE_AT(static_cast<const char*>(file.utf8_str()), line)
        << "toolkit assertion \"" << condition.utf8_str() << "\" failed in "
        << function.utf8_str() << ": " << message.utf8_str();
}

// The program's own base: an error in a handler, a queued call, an idle handler or a timer goes
// where it goes in the program (the handler the program's start installs; else it passes on).
class GuiTestApp : public GuardedApp {
public:
    // The command line belongs to GoogleTest; the toolkit's own parsing is skipped.
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        delete wxLog::SetActiveTarget(new TestOutputLog);
        wxLog::SetLogLevel(wxLOG_Max);
        wxSetAssertHandler(&FailTestOnAssert);
        return true;
    }
};

// Reaps this process's children until none is left (true) or `deadline` passes (false).
bool ReapAllBy(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        int ignored;
        const pid_t ended = waitpid(-1, &ignored, WNOHANG);
        if (ended > 0 || (ended < 0 && errno == EINTR))
            continue;
        if (ended < 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        usleep(20 * 1000);
    }
}

// Sends the signal `number` to every child of this process; names them first when `named`.
void SignalChildren(int number, bool named)
{
    const pid_t self = getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (command) state ppid ...": the command may hold spaces and parentheses.
        std::ifstream statFile(entry.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const size_t end = stat.rfind(')');
        if (end == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(end + 1));
        std::string state;
        long parent = 0;
        if (!(rest >> state >> parent) || parent != self)
            continue;
        const pid_t child = static_cast<pid_t>(std::stol(name));
        if (named)
            std::fprintf(stderr, "  %d %s\n", static_cast<int>(child), stat.substr(0, end + 1).c_str());
        kill(child, number);
    }
}

// WebKit's helper processes (web, network) write the views' storage and caches into the user
// data and cache folders, and go on doing so after the last view is gone, until they end
// after the test process. So the tests run in a child process whose XDG_DATA_HOME and
// XDG_CACHE_HOME are a private folder of this one; this process adopts every process the
// child leaves running (it is their subreaper), waits until the last one has ended, removes
// the folder and exits with the child's status. Returns in the child, or here when the set-up
// failed (the tests then run in this process, as before).
// The helpers end within moments of the child. Anything else left running (a server a test
// started and did not stop, or one started below a test's own child) could hold this wait until
// the test command's time-out with nothing reported: past kOrphansLimit the processes still here
// are named, ended (SIGTERM, then SIGKILL), and a run that passed fails.
constexpr std::chrono::seconds kOrphansLimit{30};
constexpr std::chrono::seconds kOrphansEndLimit{5};

void RunInChildWithPrivateDataFolders()
{
    // This process removes the folders the tests make, once every process that may use them
    // has ended; the web view's helpers may keep sockets below the data folders.
    const std::filesystem::path made = testfolders::Make("gui-test-data", {.socketRoom = 32});
    if (made.empty())
        return;
    const std::string root = made.string();
    std::fflush(nullptr);
    pid_t child = -1;
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) == 0)
        child = fork();
    if (child < 0) {
        rmdir(root.c_str());
        return;
    }
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child's orphans are ours now.
    const bool allEnded = ReapAllBy(std::chrono::steady_clock::now() + kOrphansLimit);
    if (!allEnded) {
        std::fprintf(stderr, "Processes left running %lld s after the tests ended, ended now:\n",
                     static_cast<long long>(kOrphansLimit.count()));
        SignalChildren(SIGTERM, true);
        if (!ReapAllBy(std::chrono::steady_clock::now() + kOrphansEndLimit)) {
            SignalChildren(SIGKILL, false);
            ReapAllBy(std::chrono::steady_clock::now() + kOrphansEndLimit);
        }
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    std::exit(code == 0 && !allEnded ? 1 : code);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases (the build does it to register them) needs no display and no folders.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Before the hook, whose folders then go when this process ends, after the child's.
    testfolders::OwnFolders();
    if (guitest::StartupHook_t hook = guitest::GetStartupHook())
        hook(argc, argv);
    RunInChildWithPrivateDataFolders();
    // No accessibility bus on the test display.
    setenv("NO_AT_BRIDGE", "1", 0);
    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The toolkit cannot start: is DISPLAY set (run under xvfb-run)?\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    // Windows a test left behind go with the application.
    for (wxWindow* window : wxTopLevelWindows)
        window->Destroy();
    guitest::ProcessPendingEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
