// The end-to-end run: a small application designed, used and found again through the running
// program's windows, locally and on the PostgreSQL test cluster. Each parent test starts an X
// server of its own (the real input takes nobody's focus), makes one private home and runs the
// starts, each a fresh process of this program (EndToEndStart.Run) that runs the
// program's own start-up and the steps; between the starts it edits config.txt as a user
// would, and reads the cache and the server on its own.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Application/ApplicationPackage.h"
#include "ConfigurableWindow/src/Application/ApplicationWizard.h"
#include "ConfigurableWindow/src/Application/ProgramStart.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Application/RemoteClusterSupport.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/EndToEnd/CaseRequests.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndChecks.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/Utilities/SystemTestSupport.h"
#include "tests/Utilities/TestFolders.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

extern char** environ;

namespace e2erun {

namespace fs = std::filesystem;
using e2e::Ms;
using Clock = std::chrono::steady_clock;

// The variables a parent hands to each start.
constexpr const char* kStartVariable = "KYL_E2E_START";  // Install, Design, Use, Again
constexpr const char* kModeVariable = "KYL_E2E_MODE";    // local, remote
constexpr const char* kUserVariable = "KYL_E2E_USER";
constexpr const char* kPasswordVariable = "KYL_E2E_PASSWORD";
constexpr const char* kDatabaseVariable = "KYL_E2E_DATABASE";
constexpr const char* kOutputVariable = "KYL_E2E_OUTPUT";
// The starts that ran to their end, one a line, in the output folder.
constexpr const char* kStartsFile = "starts.txt";

std::string Variable(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string Translated(const char* french)
{
    return wxString(TranslatedString(french)).utf8_string();
}

// ---------------------------------------------------------------------------------------------
// The child: one start of the program.

fs::path ApplicationFolder(const Application::EmbeddedPackage& package)
{
    return fs::path(Variable("KYL_HOME")) / "Applications" / package.information.name;
}

// The program's start as its user makes it: the wizard answered "new application" on the
// first start; in remote mode the login typed into its two dialogs.
Application::Started_t StartProgram(const Application::EmbeddedPackage& package, bool install, bool remote)
{
    Application::Started_t started;
    auto start = [&] { started = Application::StartApplication(package, [](int status) { e2e::ProgramEnded(status); }); };
    if (install) {
        e2e::InModal<Application::ApplicationWizard>(start, [](Application::ApplicationWizard& wizard) {
            // README step 1: what the wizard says, the choice left as it is, OK.
            const std::string says = e2e::Readme(Translated("L'application n'est pas encore installee sur cet ordinateur."));
            bool said = false;
            for (wxStaticText* text : guitest::All<wxStaticText>(&wizard))
                said = said || text->GetLabelText().utf8_string() == says;
            EXPECT_TRUE(said) << "the wizard does not say \"" << says << "\"";
            auto* choice = dynamic_cast<wxRadioButton*>(
                e2e::FindLabelled(wizard, e2e::Readme(Translated("Creer une nouvelle application"))));
            if (choice == nullptr)
                return e2e::FailStep("the wizard offers no new application");
            // Left as it is; what serves only a restore is not offered meanwhile.
            EXPECT_TRUE(choice->GetValue()) << "the new application is not chosen";
            for (wxTextCtrl* path : guitest::All<wxTextCtrl>(&wizard))
                EXPECT_FALSE(path->IsEnabled()) << "the backup's path is offered for a new application";
            wxWindow* browse = e2e::FindLabelled(wizard, Translated("Parcourir..."));
            EXPECT_TRUE(browse != nullptr && !browse->IsEnabled()) << "\"Parcourir...\" is offered for a new application";
            e2e::SaveScreenshots("first steps the wizard");
            e2e::Click(*wizard.FindWindow(wxID_OK));
        });
    } else if (remote) {
        const std::string user = Variable(kUserVariable);
        const std::string password = Variable(kPasswordVariable);
        // The user name is asked first, the password after it, both within the start, in boxes
        // laid out alike: the message above, the field across the box.
        struct Place_t {
            int left = -1;
            int right = -1;
        };
        // Read once the box is on the screen, from the field's place in its parents: the
        // screen's coordinates of a box the window manager has not placed yet are not its own.
        const auto placeOf = [](wxDialog& dialog, wxTextCtrl& field) {
            e2e::Await("the box on the screen", [&] { return dialog.IsShownOnScreen() && field.IsShownOnScreen(); });
            wxPoint at = field.GetPosition();
            for (wxWindow* parent = field.GetParent(); parent != nullptr && parent != &dialog; parent = parent->GetParent())
                at += parent->GetPosition();
            const wxRect rect(at, field.GetSize());
            return Place_t{rect.GetLeft(), dialog.GetClientSize().GetWidth() - rect.GetRight()};
        };
        Place_t namePlace;
        e2e::InModal<wxPasswordEntryDialog>([&] {
            e2e::InModal<wxTextEntryDialog>(start, [&](wxTextEntryDialog& dialog) {
                wxTextCtrl& field = *guitest::All<wxTextCtrl>(&dialog).front();
                namePlace = placeOf(dialog, field);
                e2e::TypeAtFocus(field, user);
                e2e::Await("the user name typed", [&] { return field.GetValue().utf8_string() == user; });
                e2e::Click(*dialog.FindWindow(wxID_OK));
            });
        }, [&](wxPasswordEntryDialog& dialog) {
            wxTextCtrl* field = nullptr;
            for (wxTextCtrl* control : guitest::All<wxTextCtrl>(&dialog))
                if (control->HasFlag(wxTE_PASSWORD))
                    field = control;
            if (field == nullptr)
                return e2e::FailStep("the password dialog has no masked field");
            const Place_t place = placeOf(dialog, *field);
            EXPECT_EQ(place.left, namePlace.left) << "the password's field starts elsewhere than the user name's";
            EXPECT_EQ(place.right, namePlace.right) << "the password's field ends elsewhere than the user name's";
            e2e::TypeAtFocus(*field, password);
            e2e::Await("the password typed", [&] { return field->GetValue().utf8_string() == password; });
            e2e::Click(*dialog.FindWindow(wxID_OK));
        });
    } else {
        start();
    }
    return started;
}

// What a start does after it came up, by its name.
struct StartSteps {
    const char* name;
    bool install;
    std::vector<std::pair<const char*, void (*)()>> steps;
    // When set, runs the start itself (the program's start and its main window awaited), for
    // what must stand before the program opens its files or be in place while its first turns
    // of the event loop run.
    void (*around)(const std::function<void()>& start) = nullptr;
};

const StartSteps* FindStart(const std::string& name)
{
    static const StartSteps starts[] = {
        {"Install", true, {}},
        {"Design", false, {{"design the tables", &e2e::DesignTables}, {"design the windows", &e2e::DesignWindows}}},
        {"Use", false, {{"use the application", &e2e::UseApplication}}},
        {"Again", false, {{"find it all again", &e2e::CheckApplication}}},
        {"ReadmeDesign", false, {{"README step 3", &e2e::ReadmeTables}, {"README steps 4 to 7", &e2e::ReadmeWindows}}},
        {"ReadmeUse", false, {{"README step 8", &e2e::ReadmeRecord}}},
        {"ReadmeAgain", false, {{"README step 9", &e2e::ReadmeFoundAgain}}},
        {"Dates", false, {{"type a date", &e2e::DatesTyped}}},
        {"DatesAgain", false, {{"find the date again", &e2e::DatesFoundAgain}}},
        {"ReadmeRefusedDates", false, {{"refused dates", &e2e::RefusedDates}}},
        {"ReadmePersonsDay", false, {{"a person's day", &e2e::PersonsDay}, {"the panes in view", &e2e::PanesInView}}},
        {"ReadmePanesAgain", false, {{"the panes in view again", &e2e::PanesInViewAgain}}},
        {"ListDesign", false, {{"design the tables with a list", &e2e::ListTables}, {"design the windows with a list", &e2e::ListWindows}}},
        {"ListRefusedDates", false, {{"refused dates on the list", &e2e::RefusedDatesOnTheList}}},
        {"ReadmeRemoteRefusals", false, {{"remote refusals", &e2e::RemoteRefusals}}},
        {"ReadmeCloses", false, {{"the program's closes", &e2e::ProgramCloses}}},
        {"ReadmeFocusAndSearches", false, {{"the date's box and the searches", &e2e::RefusedDatesFocusAndSearches}}},
        {"ContainerDesign", false, {{"design the tables with a list", &e2e::ListTables}, {"design the windows with a container", &e2e::ContainerWindows}}},
        {"NameDesign", false, {{"design the tables with a list", &e2e::ListTables}, {"design the windows with the patient's name", &e2e::NameWindows}}},
        {"NameFailurePaths", false, {{"the failures on each path", &e2e::FailurePaths}}},
        {"NameFailureSignal", false, {{"SIGTERM over a failure", &e2e::FailureSignal}}},
        {"NameRemotePartialSave", false, {{"remote partial save of two records", &e2e::RemotePartialSaveOfTwoRecords}}},
        {"ContainerRefusedDates", false, {{"refused dates in the container", &e2e::RefusedDatesInTheContainer}}},
        {"ReadmePathsDesign", false, {{"README step 3", &e2e::ReadmeTables}, {"the windows with the paths out", &e2e::PathsWindows}}},
        {"ReadmePathsOut", false, {{"the paths out", &e2e::PathsOut}}},
        {"ReadmeCardDesign", false, {{"README step 3", &e2e::ReadmeTables}, {"the card from the menu", &e2e::CardWindows}}},
        {"ReadmeCardUse", false, {{"the card from the menu", &e2e::CardStraightFromTheMenu}}},
        {"ReadmeCardCancel", false, {{"the card's cancel", &e2e::CardCancel}}},
        {"ReadmeCopyAndRemoval", false, {{"the copy and the removal", &e2e::CopyAndRemovalOverARefusedDate}}},
        {"ReadmeSaveFailures", false, {{"the save failures", &e2e::SaveFailures}}},
        {"ReadmeSignalHeld", false, {{"SIGTERM over a stored record held", &e2e::SignalOverAStoredRecord}}},
        {"ReadmeRemoteSignal", false, {{"SIGTERM in remote mode", &e2e::RemoteSignal}}},
        {"ReadmeIdleOutcome", false, {{"a lost answer read while idle", &e2e::LostCommitReadWhileIdle}}},
        {"ReadmeIdleRestart", false, {{"typed after a restart while idle", &e2e::IdleRestart}}},
        {"ReadmeRealRestart", false, {{"typed after a real restart while idle", &e2e::RealRestart}}},
        {"ReadmeTypedWhileAway", false, {{"typed while the server is stopped or paused", &e2e::TypedWhileAway}}},
        {"ReadmeSavedWhileStopped", false, {{"saved while the server is stopped", &e2e::SavedWhileStopped}}},
        {"ReadmeSavedWhileSilent", false, {{"saved while the server is silent", &e2e::SavedWhileSilent}}},
        {"ReadmeQueuedFailure", false, {{"the program goes on after a queued call's failure", &e2e::AfterAQueuedCallsFailure}},
         &e2e::StartWithAViewsNameTaken},
        {"ReadmeLogout", false, {{"the desktop's logout", &e2e::Logout}}, &e2e::StartInADesktopSession},
        {"ReadmeGnomeLogout", false, {{"the GNOME session's end", &e2e::GnomeLogout}}, &e2e::StartInAGnomeSession},
        {"ReadmeBothSessionsEnd", false, {{"both sessions' ends", &e2e::BothSessionsEnd}}, &e2e::StartInBothSessions},
        {"ReadmeDisplayLostTyped", false, {{"the display lost over a typed name", &e2e::DisplayLostOverATypedName}}},
        {"ReadmeDisplayLostHeld", false, {{"the display lost over a refused date", &e2e::DisplayLostOverARefusedDate}}},
        {"ReadmeRemoteDisplayLost", false, {{"the display lost over an asked statement", &e2e::DisplayLostOverAnAskedStatement}}},
    };
    for (const StartSteps& start : starts)
        if (name == start.name)
            return &start;
    return nullptr;
}

// One start, in the child: registered only there, so the test lists hold the parent's cases
// alone.
class StartTest : public testing::Test {
protected:
    void TestBody() override;
};

const bool startRegistered = [] {
    if (std::getenv(kStartVariable) != nullptr)
        testing::RegisterTest("EndToEndStart", "Run", nullptr, nullptr, __FILE__, __LINE__,
                              []() -> testing::Test* { return new StartTest; });
    return true;
}();

// In a start: what the checks read is the start's own cache and, remotely, the run's schema as
// the run's user (defined with the checks below).
void AdoptTheRunsFiles(const fs::path& cache);
// Sets `key` of `section` in the INI file `file`, keeping every other line (defined below).
void SetConfiguration(const fs::path& file, const std::string& section, const std::string& key,
                      const std::string& value);
// Asked of a remote start (KYL_E2E_PROXY=1): a proxy between the program and the server, to
// cut and restore the connection as a stopped and restarted server does.
constexpr const char* kProxyVariable = "KYL_E2E_PROXY";
// With it, a far line from the start on: each chunk held that many milliseconds either way
// (KYL_E2E_LINE_LATENCY), the answers passed at that many bytes a second (KYL_E2E_LINE_RATE).
constexpr const char* kLineLatencyVariable = "KYL_E2E_LINE_LATENCY";
constexpr const char* kLineRateVariable = "KYL_E2E_LINE_RATE";

void StartTest::TestBody()
{
    const StartSteps* start = FindStart(Variable(kStartVariable));
    ASSERT_NE(start, nullptr) << "no start named \"" << Variable(kStartVariable) << "\"";
    const bool remote = Variable(kModeVariable) == "remote";
    // As the program does: the databases and the configuration close with the registry, after
    // the application object.
    MyStaticInitialisator registry;
    std::string error;
    ASSERT_TRUE(Application::PrepareProcess(error)) << error;
    Application::EmbeddedPackage package;
    ASSERT_TRUE(Application::EmbeddedPackage::FromProgram(package, error)) << error;

    e2e::Start_t current;
    current.remote = remote;
    current.home = Variable("KYL_HOME");
    current.application = ApplicationFolder(package);
    current.output = Variable(kOutputVariable);
    // The program reaches the server through the proxy: its port written where the user
    // writes the server's, before the program reads it.
    std::unique_ptr<LoopbackProxy> proxy;
    if (remote && Variable(kProxyVariable) == "1") {
        proxy = std::make_unique<LoopbackProxy>(Variable("KYL_TEST_PG_HOST", "127.0.0.1").c_str(),
                                                static_cast<uint32_t>(std::stoul(Variable("KYL_TEST_PG_PORT"))));
        SetConfiguration(current.application / "config.txt", "General", "RemotePort", std::to_string(proxy->Port()));
        if (!Variable(kLineLatencyVariable).empty())
            proxy->SetLatency(std::chrono::milliseconds(std::stoi(Variable(kLineLatencyVariable))));
        if (!Variable(kLineRateVariable).empty())
            proxy->SetRate(static_cast<uint32_t>(std::stoul(Variable(kLineRateVariable))));
        current.proxy = proxy.get();
    }
    e2e::BeginStart(current);
    AdoptTheRunsFiles(current.application / "Tulvo.db3");

    Application::Started_t started;
    e2e::Step(std::string(start->name) + " start", [&] {
        const auto body = [&] {
            started = StartProgram(package, start->install, remote && !start->install);
            if (!started.application)
                return e2e::FailStep("the program did not start (status " + std::to_string(started.status) + ")");
            e2e::Await("the main window on screen", [] { return e2e::MainFrame().IsShownOnScreen(); });
        };
        if (start->around != nullptr)
            start->around(body);
        else
            body();
    });
    if (!started.application)
        return;
    // What each step costs a far line: its requests, each a round trip.
    const auto tellRequests = [&](const std::string& what) {
        if (proxy)
            std::fprintf(stderr, "[e2e] %s: %llu requests through the relay so far\n", what.c_str(),
                         static_cast<unsigned long long>(proxy->Requests()));
    };
    tellRequests(std::string(start->name) + " start");
    for (const auto& [name, step] : start->steps) {
        if (testing::Test::HasFailure()) {
            std::fprintf(stderr, "[e2e] step %s left out: an earlier step failed\n", name);
            continue;
        }
        e2e::Step(name, step);
        tellRequests(name);
    }
    // A start whose steps ended the program (a signal) has nothing left to close.
    if (e2e::ProgramExitStatus() == -1)
        e2e::Step(std::string(start->name) + " close", [] { e2e::CloseProgram(); });
    if (e2e::ProgramExitStatus() == -1)
        started.application->Exit(1);
    // The lock goes with the application object, the databases with the registry.
    started.application.reset();
    // For the parent: a filter that matched nothing would pass as well.
    std::ofstream(fs::path(current.output) / kStartsFile, std::ios::app) << start->name << '\n';
}

// ---------------------------------------------------------------------------------------------
// The parent.

// Runs `argv` (a path, or a name looked up in PATH) as a child that ends with this process
// however it ends (the parent-death signal), with `inherited` as its descriptor 3 and
// `errorOutput` as its standard error when not -1; the child's id, or -1.
pid_t SpawnBoundChild(std::vector<std::string> words, const std::vector<std::string>* environment, int inherited,
                      int errorOutput = -1)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment != nullptr ? *environment : std::vector<std::string>();
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    char** childEnvironment = environment != nullptr ? envp.data() : environ;
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child != 0)
        return child;
    // Only async-signal-safe calls until the exec.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(127);
    if (inherited != -1 && (inherited == 3 ? fcntl(3, F_SETFD, 0) : dup2(inherited, 3)) == -1)
        _exit(127);
    if (errorOutput != -1 && dup2(errorOutput, 2) == -1)
        _exit(127);
    execvpe(argv[0], argv.data(), childEnvironment);
    _exit(127);
}

// An X server of the test's own on a free display, stopped on every way out.
class OwnDisplay {
public:
    OwnDisplay()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        m_pid = SpawnBoundChild({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                nullptr, pipe[1]);
        ::close(pipe[1]);
        if (m_pid < 0) {
            ::close(pipe[0]);
            return;
        }
        // The server writes the display number once it accepts clients.
        std::string number;
        char c;
        for (ssize_t n; (n = ::read(pipe[0], &c, 1)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || c == '\n')
                break;
            number += c;
        }
        ::close(pipe[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~OwnDisplay()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // Empty when the server did not start.
    const std::string& Name() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// What a start writes on its terminal (its standard error, where GLib writes the toolkit's
// messages and the driver names each step as it begins), passed on to this process's own as it
// comes, and the toolkit's critical messages and warnings ("Gtk-CRITICAL **: ...") among it,
// each with the step it came in. Non-copyable; the pipe is closed when destroyed.
class StartTerminal {
public:
    StartTerminal()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_read = ends[0];
        m_write = ends[1];
        ::fcntl(m_read, F_SETFL, ::fcntl(m_read, F_GETFL) | O_NONBLOCK);
    }
    ~StartTerminal()
    {
        for (int end : {m_read, m_write})
            if (end != -1)
                ::close(end);
    }
    StartTerminal(const StartTerminal&) = delete;
    StartTerminal& operator=(const StartTerminal&) = delete;

    // The child's end; -1 when the pipe could not be made (the child then writes on ours).
    int ChildEnd() const { return m_write; }
    // Once the child runs: this process keeps only the reading end.
    void Started()
    {
        if (m_write != -1)
            ::close(m_write);
        m_write = -1;
    }
    // Reads what came so far (all of it once the child ended).
    void Read()
    {
        char buffer[4096];
        for (ssize_t n; m_read != -1 && (n = ::read(m_read, buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            std::fwrite(buffer, 1, static_cast<size_t>(n), stderr);
            m_pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                Line(m_pending.substr(0, end));
                m_pending.erase(0, end + 1);
            }
        }
    }
    // "<step>: <line>" for each critical message or warning of the toolkit.
    const std::vector<std::string>& ToolkitMessages()
    {
        if (!m_pending.empty())
            Line(std::exchange(m_pending, std::string()));
        return m_messages;
    }

private:
    // The driver writes "[e2e] step <path>" as a step begins and "[e2e] step <path>: done in
    // <n> ms" (or FAILED) as it ends; steps nest.
    void Line(const std::string& line)
    {
        static const std::regex kBegins(R"(\[e2e\] step (.*))");
        static const std::regex kEnds(R"(\[e2e\] step (.*): (done|FAILED) in [0-9]+ ms)");
        std::smatch match;
        if (std::regex_match(line, match, kEnds)) {
            if (!m_steps.empty() && m_steps.back() == match[1].str())
                m_steps.pop_back();
        } else if (std::regex_match(line, match, kBegins)) {
            m_steps.push_back(match[1].str());
        } else if (line.find("-CRITICAL **") != std::string::npos || line.find("-WARNING **") != std::string::npos) {
            m_messages.push_back("\"" + (m_steps.empty() ? std::string("between the steps") : m_steps.back()) +
                                 "\": " + line);
        }
    }

    int m_read = -1;
    int m_write = -1;
    std::string m_pending;
    std::vector<std::string> m_steps;
    std::vector<std::string> m_messages;
};

// An INI file as its lines, and where a key of a section is in them.
struct IniFile {
    explicit IniFile(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }

    static bool IsSection(const std::string& line)
    {
        return line.size() >= 2 && line.front() == '[' && line.back() == ']';
    }

    // The line of `key` in `section`, else lines.size(); `end` is where the section ends (or
    // lines.size() when there is none).
    size_t Find(const std::string& section, const std::string& key, size_t& end) const
    {
        std::string current;
        size_t found = lines.size();
        end = lines.size();
        bool inSection = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (IsSection(lines[i])) {
                if (inSection && end == lines.size())
                    end = i;
                current = lines[i].substr(1, lines[i].size() - 2);
                inSection = current == section;
                if (inSection)
                    end = lines.size();
                continue;
            }
            if (inSection && found == lines.size() && lines[i].rfind(key + "=", 0) == 0)
                found = i;
        }
        return found;
    }

    std::vector<std::string> lines;
};

// The value of `key` in `section` of the INI file `file`; "<none>" when it has none.
std::string ConfigurationValue(const fs::path& file, const std::string& section, const std::string& key)
{
    const IniFile ini(file);
    size_t end;
    const size_t line = ini.Find(section, key, end);
    return line < ini.lines.size() ? ini.lines[line].substr(key.size() + 1) : "<none>";
}

// Sets `key` of `section` in the INI file `file`, keeping every other line.
void SetConfiguration(const fs::path& file, const std::string& section, const std::string& key,
                      const std::string& value)
{
    IniFile ini(file);
    size_t end;
    const size_t line = ini.Find(section, key, end);
    if (line < ini.lines.size()) {
        ini.lines[line] = key + "=" + value;
    } else {
        const bool hasSection = std::find(ini.lines.begin(), ini.lines.end(), "[" + section + "]") != ini.lines.end();
        if (!hasSection) {
            ini.lines.push_back("[" + section + "]");
            end = ini.lines.size();
        }
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(end), key + "=" + value);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& text : ini.lines)
        out << text << '\n';
}

using remotetest::Cluster;
using remotetest::QuotedName;

// What the checks read: the run's cache and schema.
struct Run_t {
    fs::path cache;
    std::string database;
    std::string user;
    std::string password;
};
Run_t* currentRun = nullptr;

void AdoptTheRunsFiles(const fs::path& cache)
{
    static Run_t run;
    run.cache = cache;
    run.database = Variable(kDatabaseVariable);
    run.user = Variable(kUserVariable);
    run.password = Variable(kPasswordVariable);
    currentRun = &run;
}

}  // namespace e2erun

namespace e2e::check {

std::string CacheValue(const std::string& sql)
{
    sqlite3* connection = nullptr;
    std::string value = "<no row>";
    if (sqlite3_open_v2(e2erun::currentRun->cache.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const int prepared = sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr);
        const int stepped = prepared == SQLITE_OK ? sqlite3_step(statement) : prepared;
        if (stepped == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            value = text != nullptr ? reinterpret_cast<const char*>(text) : "(null)";
        } else if (stepped != SQLITE_DONE) {
            value = std::string("<error: ") + sqlite3_errmsg(connection) + ">";
        }
        sqlite3_finalize(statement);
    } else {
        value = "<error: no cache " + e2erun::currentRun->cache.string() + ">";
    }
    sqlite3_close(connection);
    return value;
}

std::string RemoteValue(const std::string& sql)
{
    const e2erun::Run_t& run = *e2erun::currentRun;
    e2erun::Cluster cluster(run.database, run.user, run.password);
    return cluster.Run("SET search_path TO " + e2erun::QuotedName(run.user) + "; " + sql, true);
}

struct RemoteSession::Connection {
    explicit Connection(const e2erun::Run_t& run) : cluster(run.database, run.user, run.password) {}
    e2erun::Cluster cluster;
};

RemoteSession::RemoteSession() : m_connection(std::make_unique<Connection>(*e2erun::currentRun))
{
    Run("SET search_path TO " + e2erun::QuotedName(e2erun::currentRun->user));
}

RemoteSession::~RemoteSession() = default;

std::string RemoteSession::Run(const std::string& sql)
{
    return m_connection->cluster.Run(sql);
}

}  // namespace e2e::check

namespace e2erun {

using e2e::check::CacheValue;
using e2e::check::RemoteValue;

// The starts in administrator mode, and those of the README's first steps.
bool IsDesignStart(const std::string& start)
{
    return start == "Design" || start == "ReadmeDesign" || start == "ListDesign" || start == "ContainerDesign" ||
           start == "NameDesign" || start == "ReadmePathsDesign" || start == "ReadmeCardDesign";
}

bool IsReadmeStart(const std::string& start)
{
    return start.rfind("Readme", 0) == 0;
}

// The parent's own reading after each start: what the start left in the files and on the
// server.
void CheckAfter(const std::string& start, bool remote, const fs::path& application)
{
    SCOPED_TRACE("after the start " + start);
    const fs::path configuration = application / "config.txt";
    if (start == "Install") {
        EXPECT_EQ(ConfigurationValue(configuration, "General", "Data_Dir"), ".");
        EXPECT_NE(CacheValue("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "0");
        EXPECT_EQ(CacheValue("PRAGMA integrity_check"), "ok");
        return;
    }
    // The exit path writes the configuration back with what the user wrote in it.
    EXPECT_EQ(ConfigurationValue(configuration, "General", "AdminMode"), IsDesignStart(start) ? "1" : "0");
    EXPECT_EQ(ConfigurationValue(configuration, "General", "ENABLE_REMOTE"), remote ? "1" : "<none>");
    if (remote)
        EXPECT_NE(RemoteValue("SELECT count(*) FROM \"ConfigurableWindowTableType\""), "0");
    else
        EXPECT_EQ(CacheValue("PRAGMA integrity_check"), "ok");
    // Every window the start walked read its stored forms without raising.
    std::ifstream log(application / "exceptions.log");
    for (std::string line; std::getline(log, line);)
        EXPECT_EQ(line.find(" : EXCEPTION : "), std::string::npos) << line;
    // The list's application: its records are read by its case.
    if (start.rfind("List", 0) == 0 || start.rfind("Container", 0) == 0 || start.rfind("Name", 0) == 0)
        return;
    if (IsReadmeStart(start))
        e2e::check::ReadmeTables(remote);
    else
        e2e::check::DesignedTables(remote);
}

// The workbook the run's plug-in wrote in the user's start: an archive unzip finds sound,
// whose sheet holds every patient by the name the user left.
void CheckWorkbook(const fs::path& file)
{
    SCOPED_TRACE("the workbook " + file.string());
    ASSERT_TRUE(fs::is_regular_file(file));
    std::string test;
    EXPECT_EQ(testsupport::RunTool("unzip -t " + testsupport::Quoted(file.string()), &test), 0) << test;
    std::string sheet;
    EXPECT_EQ(testsupport::RunTool("unzip -p " + testsupport::Quoted(file.string()) + " xl/worksheets/sheet1.xml", &sheet),
              0)
        << sheet;
    for (const char* name : {e2e::names::kEditedName, e2e::names::kPatientNames[1], e2e::names::kPatientNames[2]})
        EXPECT_NE(sheet.find(std::string("<v>") + name + "</v>"), std::string::npos) << name << " in " << sheet;
    EXPECT_EQ(sheet.find(std::string("<v>") + e2e::names::kPatientNames[0] + "</v>"), std::string::npos)
        << "the name before the edit";
}

// The records the user's start left, read from the cache or, in remote mode, from the run's
// schema: three patients by the names the user left, one doctor, each patient linked to it.
void CheckRecords(bool remote)
{
    SCOPED_TRACE("the records");
    const auto value = [remote](const std::string& local, const std::string& server) {
        return remote ? RemoteValue(server) : CacheValue(local);
    };
    const auto tableOf = [&](const char* name) {
        return value("SELECT TableId FROM ConfigurableWindowTableType WHERE Name = '" + std::string(name) + "'",
                     "SELECT \"TableId\" FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = '" + std::string(name) +
                         "'");
    };
    const std::string patients = tableOf(e2e::names::kPatients);
    const std::string doctors = tableOf(e2e::names::kDoctors);
    const auto count = [&](const char* table, const std::string& where) {
        return value(std::string("SELECT count(*) FROM ") + table + " WHERE " + where,
                     std::string("SELECT count(*) FROM \"") + table + "\" WHERE " + where);
    };
    EXPECT_EQ(count("ConfigurableWindowTableData", (remote ? "\"TableId\" = " : "TableId = ") + patients), "3");
    EXPECT_EQ(count("ConfigurableWindowTableData", (remote ? "\"TableId\" = " : "TableId = ") + doctors), "1");
    EXPECT_EQ(value("SELECT group_concat(PhoneticTextEntries_0, ',') FROM (SELECT PhoneticTextEntries_0 FROM "
                    "ConfigurableWindowTableDataPhoneticText WHERE TableId = " + patients +
                        " ORDER BY PhoneticTextEntries_0)",
                    "SELECT string_agg(\"PhoneticTextEntries_0\", ',' ORDER BY \"PhoneticTextEntries_0\") FROM "
                    "\"ConfigurableWindowTableDataPhoneticText\" WHERE \"TableId\" = " + patients),
              std::string(e2e::names::kPatientNames[2]) + "," + e2e::names::kEditedName + "," +
                  e2e::names::kPatientNames[1]);
    EXPECT_EQ(value("SELECT count(*) FROM ConfigurableWindowRelationData",
                    "SELECT count(*) FROM \"ConfigurableWindowRelationData\""),
              "3")
        << "each patient linked to the doctor";
    // The birth dates typed day first, each stored as that day.
    std::string local, server;
    for (int i = 0; i < 10; ++i) {
        local += std::string(i > 0 ? ", " : "") + "TextEntries_" + std::to_string(i);
        server += std::string(i > 0 ? ", " : "") + "\"TextEntries_" + std::to_string(i) + "\"";
    }
    for (const char* birth : {"1962-03-15", "1975-11-02", "1990-06-28"})
        EXPECT_EQ(value("SELECT count(*) FROM ConfigurableWindowTableDataText WHERE TableId = " + patients + " AND '" +
                            birth + "' IN (" + local + ")",
                        "SELECT count(*) FROM \"ConfigurableWindowTableDataText\" WHERE \"TableId\" = " + patients +
                            " AND '" + birth + "' IN (" + server + ")"),
                  "1")
            << "the patient born on " << birth;
}

// The README's one patient after its step 8: one record, its name as typed.
void CheckReadmeRecord()
{
    SCOPED_TRACE("the README's patient");
    const std::string patients = CacheValue("SELECT TableId FROM ConfigurableWindowTableType WHERE Name = '" +
                                            std::string(e2e::names::kPatients) + "'");
    EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowTableData WHERE TableId = " + patients), "1");
    EXPECT_EQ(CacheValue("SELECT group_concat(PhoneticTextEntries_0, ',') FROM ConfigurableWindowTableDataPhoneticText "
                         "WHERE TableId = " + patients),
              e2e::names::kPatientNames[0]);
}

// The README's commands that prepare a remote database, the run's names in place of its own
// (defined below).
std::string ReadmeRemoteCommands(const std::string& database, const std::string& user, const std::string& password);

// A PostgreSQL cluster of the case's own, started by the tests' script in a temporary folder
// and stopped with it; while it lives, the KYL_TEST_PG_* variables (the case's and its starts')
// name it instead of the shared cluster, which other cases use. A start has it stopped or
// started again by asking on the socket Requests() ("stop", "start"; "done" or why not): the
// server then runs as the case's process, never as one of the start's, whose end would wait
// for it.
class OwnCluster {
public:
    OwnCluster()
    {
        // Requests() is a socket in the folder, which the server's user reaches.
        m_folder = testfolders::Make("kyl-e2e-pg", {.socketRoom = 9, .otherUsers = true});
        if (m_folder.empty()) {
            m_error = "no temporary folder";
            return;
        }
        m_script = (fs::path(Variable("KYL_TEST_SOURCE_DIR")) / "scripts/pg-test-cluster.sh").string();
        // The server runs as the system user postgres when the tests run as root.
        fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        std::string output;
        const int status = testsupport::RunTool(Script("start"), &output);
        if (status != 0) {
            m_error = "the cluster did not start: " + output;
            return;
        }
        // One line of "export NAME=VALUE ...".
        static const std::regex assignment("(KYL_TEST_PG_[A-Z]+)=([^ \n]+)");
        for (std::sregex_iterator it(output.begin(), output.end(), assignment), end; it != end; ++it) {
            const std::string name = (*it)[1];
            const char* before = std::getenv(name.c_str());
            m_saved.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
            ::setenv(name.c_str(), (*it)[2].str().c_str(), 1);
        }
        m_port = Variable("KYL_TEST_PG_PORT");
        if (m_saved.empty()) {
            m_error = "the cluster's script printed no port: " + output;
            return;
        }
        m_requests.emplace(Requests(), [this](const std::string& request) { return Answer(request); });
        m_error = m_requests->Error();
    }
    ~OwnCluster()
    {
        // No request is answered past here.
        m_requests.reset();
        for (const auto& [name, before] : m_saved) {
            if (before)
                ::setenv(name.c_str(), before->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        if (m_folder.empty())
            return;
        testsupport::RunTool(Script("stop"));
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;
    bool Started() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    std::string Requests() const { return (m_folder / "requests").string(); }

private:
    // The script's command, bounded in time. It starts with none of this process's descriptors
    // past the standard three (the starts' output, read to its end; the X servers' pipes): the
    // server it starts outlives it.
    std::string Script(const char* action) const
    {
        const std::string closing = "for f in /proc/$$/fd/*; do n=${f##*/}; [ \"$n\" -gt 2 ] && [ \"$n\" -lt 255 ] && "
                                    "eval \"exec $n>&-\"; done; ";
        return "bash -c " + testsupport::Quoted(closing + "exec timeout 90 bash " + testsupport::Quoted(m_script) + " " +
                                                action + " " + testsupport::Quoted(m_folder.string()));
    }
    // On the requests' thread.
    std::string Answer(const std::string& request) const
    {
        if (request == "pause" || request == "resume")
            return Signal(request == "pause" ? "STOP" : "CONT");
        if (request != "stop" && request != "start")
            return "refused: \"" + request + "\"";
        std::string output;
        const int status = testsupport::RunTool(Script(request.c_str()), &output);
        std::replace(output.begin(), output.end(), '\n', ' ');
        if (status != 0)
            return "failed (status " + std::to_string(status) + "): " + output;
        // The program left running keeps the port it was given.
        if (request == "start" && output.find("KYL_TEST_PG_PORT=" + m_port + " ") == std::string::npos)
            return "started at another port than " + m_port + ": " + output;
        return "done";
    }
    // Every process of the running server (the postmaster named by its pid file, and its
    // children) sent SIG`name`: the server stays up and silent, its connections open.
    std::string Signal(const char* name) const
    {
        const std::string pidFile = (m_folder / "data" / "postmaster.pid").string();
        std::string output;
        const int status = testsupport::RunTool(
            "bash -c " + testsupport::Quoted(std::string("set -e; p=$(head -n 1 ") + testsupport::Quoted(pidFile) +
                                             "); kill -" + name + " $p; pkill -" + name + " -P $p || true"),
            &output);
        return status == 0 ? "done" : "failed (status " + std::to_string(status) + "): " + output;
    }

    fs::path m_folder;
    std::string m_script;
    std::string m_port;
    std::string m_error;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::optional<e2e::requests::Server> m_requests;
};

class EndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kPrivateVariables) {
            const char* value = std::getenv(name);
            m_savedVariables.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        m_root = MakePrivateFolders("end-to-end");
        ASSERT_FALSE(m_root.empty());
        m_home = Variable("KYL_HOME");
        std::string error;
        ASSERT_TRUE(Application::EmbeddedPackage::FromProgram(m_package, error)) << error;
        m_application = m_home / "Applications" / m_package.information.name;
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        m_output = fs::absolute(guitest::OutputFolder()) / ("EndToEnd-" + name);
        std::error_code ignored;
        fs::remove_all(m_output, ignored);
        fs::create_directories(m_output);
        m_run.cache = m_application / "Tulvo.db3";
        currentRun = &m_run;
    }

    void TearDown() override
    {
        currentRun = nullptr;
        std::error_code ignored;
        if (!m_root.empty())
            fs::remove_all(m_root, ignored);
        // The next case makes its folders in the system's temporary folder again.
        for (const auto& [name, value] : m_savedVariables) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // Runs one start as a fresh process of this program on `display`, with `extra` over the
    // environment (an empty value removes the variable); true when it passed. A start that
    // ends the program in its steps (`endsWith` not 0) passes when it exits with that status,
    // and has written no line for its end.
    bool RunStart(const std::string& display, const std::string& start, bool remote,
                  const std::map<std::string, std::string>& extra = {}, int endsWith = 0)
    {
        const auto began = Clock::now();
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const size_t equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        variables["DISPLAY"] = display;
        variables[kStartVariable] = start;
        variables[kModeVariable] = remote ? "remote" : "local";
        variables[kOutputVariable] = m_output.string();
        variables["KYL_TEST_OUTPUT_DIR"] = m_output.string();
        if (remote) {
            variables[kUserVariable] = m_run.user;
            variables[kPasswordVariable] = m_run.password;
            variables[kDatabaseVariable] = m_run.database;
        }
        for (const auto& [key, value] : extra) {
            if (value.empty())
                variables.erase(key);
            else
                variables[key] = value;
        }
        std::vector<std::string> environment;
        for (const auto& [key, value] : variables)
            environment.push_back(key + "=" + value);
        StartTerminal terminal;
        const pid_t child = SpawnBoundChild({fs::read_symlink("/proc/self/exe").string(),
                                             "--gtest_filter=EndToEndStart.Run"},
                                            &environment, -1, terminal.ChildEnd());
        terminal.Started();
        if (child < 0) {
            ADD_FAILURE() << "the start " << start << " could not be spawned";
            return false;
        }
        int status = 0;
        bool ended = false;
        const bool inTime = guitest::WaitUntil([&] {
            terminal.Read();
            if (!ended) {
                const pid_t done = ::waitpid(child, &status, WNOHANG);
                ended = done == child || (done < 0 && errno != EINTR);
            }
            return ended;
        }, std::chrono::duration_cast<Ms>(m_deadline - Clock::now()));
        if (!inTime) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            terminal.Read();
            ADD_FAILURE() << "the start " << start << " did not end within the run's "
                          << std::chrono::duration_cast<std::chrono::seconds>(kRunLimit).count() << " s";
            return false;
        }
        terminal.Read();
        // A start whose steps all passed still fails on what the toolkit reported on its way.
        for (const std::string& message : terminal.ToolkitMessages())
            ADD_FAILURE() << "the start " << start << " wrote a toolkit message in the step " << message;
        const long long took = std::chrono::duration_cast<Ms>(Clock::now() - began).count();

        std::fprintf(stderr, "[e2e] start %s (%s) took %lld ms\n", start.c_str(), remote ? "remote" : "local", took);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != endsWith) {
            ADD_FAILURE() << "the start " << start << " failed (status " << status << "); its output is above";
            return false;
        }
        if (endsWith != 0)
            return true;
        std::ifstream ran(m_output / kStartsFile);
        std::string line, last;
        while (std::getline(ran, line))
            last = line;
        EXPECT_EQ(last, start) << "the start ended without running to its end";
        return last == start;
    }

    // The starts of a run: installed as a new user does, the configuration edited between the
    // starts, checked after each.
    void RunStarts(bool remote)
    {
        m_deadline = Clock::now() + kRunLimit;
        OwnDisplay display;
        ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
        const fs::path configuration = m_application / "config.txt";
        ASSERT_TRUE(RunStart(display.Name(), "Install", false));
        CheckAfter("Install", false, m_application);
        // The key of the run's signed plug-in, which this program carries.
        SetConfiguration(configuration, "General", "PluginPublicKey", KYL_E2E_PLUGIN_KEY);
        if (remote) {
            SetConfiguration(configuration, "General", "ENABLE_REMOTE", "1");
            SetConfiguration(configuration, "General", "RemotePort", Variable("KYL_TEST_PG_PORT"));
            SetConfiguration(configuration, "General", "RemoteDatabase", m_run.database);
        }
        for (const char* start : {"Design", "Use", "Again"}) {
            SetConfiguration(configuration, "General", "AdminMode", std::string(start) == "Design" ? "1" : "0");
            const bool passed = RunStart(display.Name(), start, remote);
            CheckAfter(start, remote, m_application);
            if (!passed)
                return;
            if (std::string(start) == "Use")
                CheckWorkbook(m_output / e2e::names::kWorkbookFile);
            if (std::string(start) != "Design")
                CheckRecords(remote);
        }
    }

    // The README's first steps in local mode on the X server `display`: installed by the
    // wizard, then only AdminMode written into config.txt between the starts, as the README
    // says; `starts` of them after the install. The pairs of `mainWindow` (its stored place
    // and size) are written into the main window's section before each start.
    void RunReadmeStarts(const std::string& display, const std::vector<const char*>& starts,
                         const std::vector<std::pair<const char*, const char*>>& mainWindow = {})
    {
        // Where the README says the configuration is.
        const fs::path configuration = m_home / "Applications" / "Zorvane" / "config.txt";
        ASSERT_TRUE(RunStart(display, "Install", false));
        CheckAfter("Install", false, m_application);
        ASSERT_TRUE(fs::is_regular_file(configuration)) << configuration;
        for (const char* start : starts) {
            SetConfiguration(configuration, "General", "AdminMode", IsDesignStart(start) ? "1" : "0");
            for (const auto& [key, value] : mainWindow)
                SetConfiguration(configuration, "MainWindow", key, value);
            const bool passed = RunStart(display, start, false);
            CheckAfter(start, false, m_application);
            if (!passed)
                return;
            if (!IsDesignStart(start))
                CheckReadmeRecord();
        }
    }

    // Installed on an X server of the case's own, then the administrator's start `design` and the
    // user's start `use` in local mode, each checked after; true when both passed.
    bool DesignThenUse(const char* design, const char* use)
    {
        m_deadline = Clock::now() + kRunLimit;
        OwnDisplay display;
        if (display.Name().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        if (!DesignOn(display.Name(), design))
            return false;
        const bool used = RunStart(display.Name(), use, false);
        CheckAfter(use, false, m_application);
        return used;
    }

    // The README's application installed and designed under a window manager (openbox), then
    // the user's starts `uses` on it, each while the ones before it went well; false when a
    // start failed (the failure reported).
    // `logLevel`, when given, is the "LogLevel" of the user's starts.
    bool ReadmeUnderAWindowManager(std::initializer_list<const char*> uses, const char* logLevel = nullptr)
    {
        m_deadline = Clock::now() + kRunLimit;
        xtest::WindowManagerDisplay managed;
        if (managed.Name().empty()) {
            ADD_FAILURE() << "no X server with openbox";
            return false;
        }
        const fs::path configuration = m_application / "config.txt";
        for (const char* design : {"Install", "ReadmeDesign"}) {
            if (!RunStart(managed.Name(), design, false)) {
                ADD_FAILURE() << "the start " << design << " failed";
                return false;
            }
            SetConfiguration(configuration, "General", "AdminMode", "1");
        }
        SetConfiguration(configuration, "General", "AdminMode", "0");
        if (logLevel != nullptr)
            SetConfiguration(configuration, "General", "LogLevel", logLevel);
        for (const char* use : uses)
            if (!RunStart(managed.Name(), use, false))
                return false;
        return true;
    }

    // Installed on the X server `display`, then the administrator's start `design` in local
    // mode, checked after; AdminMode off for the starts that follow. True when both passed.
    bool DesignOn(const std::string& display, const char* design)
    {
        const fs::path configuration = m_application / "config.txt";
        if (!RunStart(display, "Install", false))
            return false;
        SetConfiguration(configuration, "General", "AdminMode", "1");
        const bool designed = RunStart(display, design, false);
        CheckAfter(design, false, m_application);
        SetConfiguration(configuration, "General", "AdminMode", "0");
        return designed;
    }

    // How many records of the cache hold the date `date` ("aaaa-mm-jj") in a text column.
    static std::string RecordsWithDate(const std::string& date)
    {
        std::string columns;
        for (int i = 0; i < 10; ++i)
            columns += (i > 0 ? ", TextEntries_" : "TextEntries_") + std::to_string(i);
        return CacheValue("SELECT count(*) FROM ConfigurableWindowTableDataText WHERE '" + date + "' IN (" + columns +
                          ")");
    }

    // The last start's lines of the log (written to the standard error for whoever reads the
    // run): the loss of `display` reported once at ERROR, `recordLine` once, the end once at ERROR,
    // no display asked for after the loss, none of `typed`.
    void ExpectTheDisplayLossLogged(const std::string& display, const std::string& recordLine,
                                    const std::vector<const char*>& typed)
    {
        std::ifstream file(m_application / "exceptions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            if (line.find("Application : New Start") != std::string::npos)
                lines.clear();
            lines.push_back(line);
        }
        std::fprintf(stderr, "[e2e] the log of the start whose display was lost:\n");
        const auto count = [&](const std::string& part, const char* level) {
            return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(part) != std::string::npos && line.find(level) != std::string::npos;
            });
        };
        for (const std::string& line : lines) {
            std::fprintf(stderr, "[e2e]   %s\n", line.c_str());
            for (const char* value : typed)
                EXPECT_EQ(line.find(value), std::string::npos) << "a record's value in the log: " << line;
        }
        EXPECT_EQ(count("the connection to the display " + display + " was lost", " : ERROR : "), 1);
        EXPECT_EQ(count(recordLine, " : "), 1);
        EXPECT_EQ(count("Application : End (status 1), the display lost", " : ERROR : "), 1);
        EXPECT_EQ(count("lost again", " : "), 0) << "the display was asked for after its loss";
    }

    // A database of the run's own on the test command's cluster, in it a login role and its
    // schema, prepared by the README's own commands (as root, the administrator's as the
    // system user postgres through runuser). They run in a folder where "build" is this
    // test's build tree, the cluster's administrator and the run's user known to the client by
    // a password file, as a reader's shell knows them. Fails the test when they fail.
    void PrepareRemoteDatabase()
    {
        const std::string number = std::to_string(getpid());
        m_run.database = "kyl_e2e_" + number;
        m_run.user = "e2e_user_" + number;
        m_run.password = "e2e-" + number + "-" + std::to_string(Clock::now().time_since_epoch().count() % 1000000);
        const std::string commands = ReadmeRemoteCommands(m_run.database, m_run.user, m_run.password);
        ASSERT_FALSE(commands.empty()) << "the README shows no commands preparing a remote database";
        {
            const fs::path folder = m_root / "readme";
            fs::create_directories(folder);
            // The build tree: where the script lies, less its place in the tree.
            const std::string script = KYL_TULVO_REMOTE_SCHEMA_SCRIPT;
            const std::string inTree = "/ConfigurableWindow/src/Database/TulvoRemote.sql";
            ASSERT_EQ(script.substr(script.size() - inTree.size()), inTree);
            fs::create_directory_symlink(script.substr(0, script.size() - inTree.size()), folder / "build");
            const fs::path passwords = folder / "pgpass";
            std::ofstream(passwords) << "*:*:*:" << Variable("KYL_TEST_PG_USER", "postgres") << ":"
                                     << Variable("KYL_TEST_PG_PASSWORD") << "\n*:*:*:" << m_run.user << ":" << m_run.password
                                     << "\n";
            fs::permissions(passwords, fs::perms::owner_read | fs::perms::owner_write);
            std::string prepared = commands;
            if (::geteuid() == 0) {
                // As root the administrator's commands run as the system user "postgres", as the
                // README gives them: that user reads the same password file.
                const struct passwd* owner = ::getpwnam("postgres");
                ASSERT_NE(owner, nullptr) << "no system user postgres";
                ASSERT_EQ(::chown(passwords.c_str(), owner->pw_uid, static_cast<gid_t>(-1)), 0);
                const fs::perms passable = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
                fs::permissions(m_root, passable);
                fs::permissions(folder, passable);
            } else {
                // Not root: the reader's own rights stand in for the administrator's.
                prepared = std::regex_replace(prepared, std::regex("runuser -u postgres -- "), "");
            }
            std::ofstream(folder / "commands.sh") << prepared;
            std::string output;
            const int status = testsupport::RunTool(
                "cd " + testsupport::Quoted(folder.string()) + " && env -u PGPASSWORD -u PGDATABASE -u PGOPTIONS" +
                    " PGHOST=" + Variable("KYL_TEST_PG_HOST", "127.0.0.1") + " PGPORT=" + Variable("KYL_TEST_PG_PORT") +
                    " PGUSER=" + Variable("KYL_TEST_PG_USER", "postgres") + " PGPASSFILE=" +
                    testsupport::Quoted(passwords.string()) + " bash -e commands.sh",
                &output);
            EXPECT_EQ(status, 0) << commands << "\n" << output;
            // What a user reads on the terminal: nothing when all went well.
            EXPECT_EQ(output, "") << "the README's commands printed more than what went wrong";
        }
    }
    // In remote mode on the run's own database: installed on an X server of the case's own,
    // the administrator's start `design`, then the user's start `use`; true when `use` ran
    // (whether or not it passed: its failures are the case's).
    // Under a window manager (openbox) when `managed`; `extra` over the environment of `use`;
    // `logLevel`, when given, the "LogLevel" of the user's starts.
    // The README's design then the user's start `use`, in remote mode straight on a cluster of
    // the case's own, which the start stops and starts on its requests; then the names the
    // server stores, read with psql: `stored` alone (in the names' order).
    // `extra` over the environment of `use`.
    void TypedOnTheOwnCluster(const char* use, const std::string& stored,
                              std::map<std::string, std::string> extra = {})
    {
        if (Variable("KYL_TEST_PG_PORT").empty())
            GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
        OwnCluster cluster;
        ASSERT_TRUE(cluster.Started()) << cluster.Error();
        extra.emplace("KYL_E2E_CLUSTER", cluster.Requests());
        if (RemoteDesignThen("ReadmeDesign", use, true, extra)) {
            std::string names;
            const int status = testsupport::RunTool(
                "PGPASSWORD=" + testsupport::Quoted(m_run.password) + " psql -X -q -t -A -h 127.0.0.1 -p " +
                    testsupport::Quoted(Variable("KYL_TEST_PG_PORT")) + " -U " + testsupport::Quoted(m_run.user) +
                    " -d " + testsupport::Quoted(m_run.database) + " -c " +
                    testsupport::Quoted("SELECT string_agg(\"PhoneticTextEntries_0\", ',' ORDER BY "
                                        "\"PhoneticTextEntries_0\") FROM " +
                                        QuotedName(m_run.user) + ".\"ConfigurableWindowTableDataPhoneticText\""),
                &names);
            EXPECT_EQ(status, 0) << names;
            EXPECT_EQ(names, stored + "\n");
        }
        DropRemoteDatabase();
    }
    bool RemoteDesignThen(const char* design, const char* use, bool managed = false,
                          const std::map<std::string, std::string>& extra = {}, const char* logLevel = nullptr)
    {
        return RemoteDesignThen(design, {{use, extra}}, managed, logLevel);
    }
    // The same with the user's starts `uses` (each with its variables) one after the other.
    bool RemoteDesignThen(const char* design,
                          const std::vector<std::pair<const char*, std::map<std::string, std::string>>>& uses,
                          bool managed, const char* logLevel = nullptr)
    {
        PrepareRemoteDatabase();
        if (HasFailure())
            return false;
        m_deadline = Clock::now() + kRunLimit;
        std::optional<OwnDisplay> own;
        std::optional<xtest::WindowManagerDisplay> withManager;
        const std::string& display = managed ? withManager.emplace().Name() : own.emplace().Name();
        if (display.empty()) {
            ADD_FAILURE() << (managed ? "no X server with openbox" : "Xvfb did not start");
            return false;
        }
        const fs::path configuration = m_application / "config.txt";
        if (!RunStart(display, "Install", false))
            return false;
        SetConfiguration(configuration, "General", "ENABLE_REMOTE", "1");
        SetConfiguration(configuration, "General", "RemotePort", Variable("KYL_TEST_PG_PORT"));
        SetConfiguration(configuration, "General", "RemoteDatabase", m_run.database);
        SetConfiguration(configuration, "General", "AdminMode", "1");
        const bool designed = RunStart(display, design, true);
        CheckAfter(design, true, m_application);
        SetConfiguration(configuration, "General", "AdminMode", "0");
        if (!designed)
            return false;
        if (logLevel != nullptr)
            SetConfiguration(configuration, "General", "LogLevel", logLevel);
        for (const auto& [use, extra] : uses) {
            SCOPED_TRACE(std::string(use) + " " + testing::PrintToString(extra));
            RunStart(display, use, true, extra);
        }
        return true;
    }
    // The README's steps 8 and 9 through a far line (defined with its cases).
    void FarLineSteps(const char* rate);
    void DropRemoteDatabase()
    {
        Cluster cluster = Cluster::Administrator("postgres");
        cluster.Run("DROP DATABASE IF EXISTS " + QuotedName(m_run.database) + " WITH (FORCE)");
        cluster.Run("DROP ROLE IF EXISTS " + QuotedName(m_run.user));
    }

    // Within the test's own time-out (CMakeLists.txt), so that a start that hangs is reported
    // with its output.
    static constexpr std::chrono::seconds kRunLimit{400};
    Clock::time_point m_deadline;
    // The variables MakePrivateFolders points into the case's folders.
    static constexpr const char* kPrivateVariables[] = {"KYL_HOME", "HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"};
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedVariables;
    fs::path m_root;
    fs::path m_home;
    fs::path m_application;
    fs::path m_output;
    Application::EmbeddedPackage m_package;
    Run_t m_run;
};

TEST_F(EndToEnd, Local)
{
    RunStarts(false);
}

// The README's "First steps" as written, step by step.
TEST_F(EndToEnd, FirstSteps)
{
    m_deadline = Clock::now() + kRunLimit;
    OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    RunReadmeStarts(display.Name(), {"ReadmeDesign", "ReadmeUse", "ReadmeAgain"});
}

// The same steps under a window manager (openbox), whose answers to a window's asked place and
// size come after the window maps, up to the first opening of "Accueil": each list the README
// picks a line of shows that line, the layout editor's grid each parameter it names, without
// scrolling, and "Accueil" opens over the main window. The user left the main window away from
// the screen's corner, where a window placed in the corner is not over it.
TEST_F(EndToEnd, FirstStepsUnderAWindowManager)
{
    m_deadline = Clock::now() + kRunLimit;
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    RunReadmeStarts(managed.Name(), {"ReadmeDesign", "ReadmeUse"},
                    {{"IsFullScreen", "0"}, {"XPos", "320"}, {"YPos", "260"}, {"XSize", "800"}, {"YSize", "500"}});
}

// The birth date a dates start typed, as the cache holds it for the patient `name`: the text
// columns of its record holding "1970-03-15".
std::string StoredBirth(const std::string& name)
{
    std::string columns;
    for (int i = 0; i < 10; ++i)
        columns += (i > 0 ? ", t.TextEntries_" : "t.TextEntries_") + std::to_string(i);
    return CacheValue("SELECT count(*) FROM ConfigurableWindowTableDataText t JOIN ConfigurableWindowTableDataPhoneticText "
                      "p ON p.TableDataID_BV = t.TableDataID_BV AND p.TableDataID_CID = t.TableDataID_CID AND "
                      "p.TableDataID_CEID = t.TableDataID_CEID WHERE p.PhoneticTextEntries_0 = '" + name +
                      "' AND '1970-03-15' IN (" + columns + ")");
}

// A date typed day first in the record side of the designed station, under the desktop
// languages a user may have and with the French locale missing: stored as that date, shown
// again at the next start, the texts that do not read refused, the calendar in French where
// the machine has the locale (scripts/setup.sh makes it).
TEST_F(EndToEnd, DatesAreTypedDayFirstUnderAnyLocale)
{
    m_deadline = Clock::now() + kRunLimit;
    OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const fs::path configuration = m_application / "config.txt";
    ASSERT_TRUE(RunStart(display.Name(), "Install", false));
    SetConfiguration(configuration, "General", "PluginPublicKey", KYL_E2E_PLUGIN_KEY);
    SetConfiguration(configuration, "General", "AdminMode", "1");
    ASSERT_TRUE(RunStart(display.Name(), "Design", false));
    SetConfiguration(configuration, "General", "AdminMode", "0");
    // A locale folder without locales: the machine as if it had none but C.
    const fs::path noLocales = m_root / "no-locales";
    fs::create_directories(noLocales);
    const struct {
        const char* lang;
        bool withoutLocales;
        const char* patient;
        const char* calendar;
    } runs[] = {
        {"C", false, "Dateun", "mars 1970"},
        {"C.UTF-8", false, "Datedeux", "mars 1970"},
        {"fr_FR.UTF-8", false, "Datetrois", "mars 1970"},
        {"fr_FR.UTF-8", true, "Datequatre", "March 1970"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string("LANG=") + run.lang + (run.withoutLocales ? " without locales" : ""));
        std::map<std::string, std::string> variables = {{"LANG", run.lang},
                                                        {"LOCPATH", run.withoutLocales ? noLocales.string() : ""},
                                                        {"KYL_E2E_PATIENT", run.patient},
                                                        {"KYL_E2E_CALENDAR", run.calendar},
                                                        {"KYL_E2E_NEW_DOCTOR", &run == &runs[0] ? "1" : ""}};
        for (const char* category : {"LC_ALL", "LC_TIME", "LC_CTYPE", "LC_NUMERIC", "LC_MESSAGES", "LANGUAGE"})
            variables[category] = "";
        if (!RunStart(display.Name(), "Dates", false, variables))
            continue;
        EXPECT_EQ(StoredBirth(run.patient), "1") << "the 15th of March 1970 of " << run.patient;
        RunStart(display.Name(), "DatesAgain", false, variables);
    }
}

// A date that does not exist typed for a new patient of the README's application, saved by its
// button, and left by Tab before "Accueil" is closed: the record never written with another
// date, the text kept to be mended, the record stored with the mended date.
TEST_F(EndToEnd, ARefusedDateNeverReachesTheRecord)
{
    if (!DesignThenUse("ReadmeDesign", "ReadmeRefusedDates"))
        return;
    EXPECT_EQ(RecordsWithDate("2000-01-01"), "0") << "a record stored with the date a new record starts with";
}

// The patient's window opened straight by the main window's menu entry: on a new record, its
// fields taking input; a patient typed and the window's new button, another typed and saved:
// both rows read back from the cache.
TEST_F(EndToEnd, AWindowOpenedStraightOntoTheCardMakesNewRecords)
{
    if (!DesignThenUse("ReadmeCardDesign", "ReadmeCardUse"))
        return;
    EXPECT_EQ(RecordsWithDate("1975-05-20"), "1");
    EXPECT_EQ(RecordsWithDate("1980-01-02"), "1");
    EXPECT_EQ(RecordsWithDate("2000-01-01"), "0") << "the new record shown last was stored";
    EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowTableData"), "2");
}

// The same on the patient's window with a one-to-many list of consultations: a date accepted,
// then one that does not exist left by Tab, then the list's add button clicked: nothing
// written, no consultation's window; the date mended, the patient stored with it and the
// consultation's window open on it.
TEST_F(EndToEnd, TheListsAddButtonNeverWritesARefusedDate)
{
    if (!DesignThenUse("ListDesign", "ListRefusedDates"))
        return;
    for (const char* date : {"2010-10-10", "2000-01-01"})
        EXPECT_EQ(RecordsWithDate(date), "0") << "a record stored with " << date;
    EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowTableData"), "1") << "the patient alone";
    EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowRelationData"), "0");
}

// A user's start on the README's application under a window manager (openbox), as a user
// meets it: the phonetic box ticked at the first opening, a long accented name whole in the
// search's list, Return and Escape on the question asked on closing over a date that cannot be
// saved keeping what was typed; the station's panes in view at its first size, maximized and
// restored, the sash dragged maximized keeping its share there and at the next start; the
// design's tools' tooltips gone while the dialogs they opened are up.
TEST_F(EndToEnd, APersonsDayUnderAWindowManager)
{
    ReadmeUnderAWindowManager({"ReadmePersonsDay", "ReadmePanesAgain"});
}

// The README's application under a window manager (openbox), a user's start over a stored
// patient: a trigger that refuses the patient's save, another program holding the cache's
// lock; each reported in one box, the program running on, nothing of the failed save stored and
// the edit kept, then stored (by "Reessayer" once the lock is gone).
TEST_F(EndToEnd, AFailedSaveIsSaidAndTheProgramGoesOn)
{
    if (ReadmeUnderAWindowManager({"ReadmeSaveFailures"})) {
        EXPECT_EQ(CacheValue("PRAGMA integrity_check"), "ok");
    }
}

// The README's application under a window manager (openbox), a user's start after another
// program took the name of one of the cache's readable views for a table of its own: the views
// made on the event loop's first turn fail, which is reported in one box; the program runs on, a
// patient typed and saved is stored, and the table of the other program is left as it was.
TEST_F(EndToEnd, AQueuedCallsFailureIsSaidAndTheProgramGoesOn)
{
    if (ReadmeUnderAWindowManager({"ReadmeQueuedFailure"})) {
        EXPECT_EQ(CacheValue("SELECT type FROM sqlite_master WHERE name = 'CW_Warnings'"), "table");
        EXPECT_EQ(CacheValue("PRAGMA integrity_check"), "ok");
    }
}

// The README's application under a window manager (openbox), a user's start in a desktop
// session whose manager speaks XSMP (a stand-in of the test's own): the program registers, and
// the logout over a stored patient's name typed and not saved ends it as SIGTERM does, the
// edit stored, nothing asked, the manager answered and notified that the program is gone. The exit's
// notes kept in the log.
TEST_F(EndToEnd, TheDesktopsLogoutStoresWhatPassesTheGateAsSigtermDoes)
{
    ReadmeUnderAWindowManager({"ReadmeLogout"},
                              "DEFAULT:ERROR,Application:INFO,MainWindow:INFO,ConfigurableWindowDataHandler:INFO");
}

// The same in a GNOME session, whose manager speaks on the session bus (a private bus and a
// stand-in of the test's own) as well as XSMP: the program registers on both; the session's
// query is answered at once and stores nothing; its end stores the edit as SIGTERM does,
// nothing asked, the end answered, both managers notified that the program is gone, the exit run once.
TEST_F(EndToEnd, TheGnomeSessionsEndOnTheSessionBusStoresWhatPassesTheGate)
{
    ReadmeUnderAWindowManager({"ReadmeGnomeLogout"},
                              "DEFAULT:ERROR,Application:INFO,MainWindow:INFO,ConfigurableWindowDataHandler:INFO");
}

// The same application, its patient's window opened straight from the menu, under a window
// manager (openbox): a new patient typed and left by the window's cancel button, then another
// over a refused date whose question is answered Oui: no row written, then or when the program
// quits, which asks nothing but its own question and ends with status 0.
TEST_F(EndToEnd, ACancelledNewRecordIsNeitherWrittenNorAskedAboutLaterUnderAWindowManager)
{
    m_deadline = Clock::now() + kRunLimit;
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    ASSERT_TRUE(DesignOn(managed.Name(), "ReadmeCardDesign"));
    RunStart(managed.Name(), "ReadmeCardCancel", false);
    CheckAfter("ReadmeCardCancel", false, m_application);
    EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowTableData"), "0");
    EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowTableDataPhoneticText"), "0");
}

// The same GNOME session, both of its managers ending it one after the other, a start for each
// order (XSMP's die, then the session bus's EndSession once the log shows the first taken; and
// the reverse): status 0, the typed name stored once, the end logged once, the session bus's
// end answered once and both managers notified that the program is gone.
TEST_F(EndToEnd, BothSessionManagersEndingTheSessionEndTheProgramOnce)
{
    m_deadline = Clock::now() + kRunLimit;
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    ASSERT_TRUE(DesignOn(managed.Name(), "ReadmeDesign"));
    SetConfiguration(m_application / "config.txt", "General", "LogLevel",
                     "DEFAULT:ERROR,Application:INFO,MainWindow:INFO,ConfigurableWindowDataHandler:INFO");
    for (const char* order : {"xsmp", "bus"}) {
        SCOPED_TRACE(std::string(order) + " first");
        RunStart(managed.Name(), "ReadmeBothSessionsEnd", false, {{"KYL_E2E_ORDER", order}});
    }
}

// The README's application under a window manager (openbox), a user's start: the program
// closed over a refused date asks one question at a time, each on top with the keyboard (the
// date's box, the close, then what cannot be saved, whose Non keeps the program, the window and
// the focus on the date); a stored patient's edit given up on closing its window writes
// nothing of it; SIGTERM over a refused date ends the program, writes nothing of it and logs it.
TEST_F(EndToEnd, AProgramsCloseKeepsWhatItCannotSave)
{
    ReadmeUnderAWindowManager({"ReadmeCloses"});
    EXPECT_EQ(RecordsWithDate("2000-01-01"), "0") << "a record stored with the date a new record starts with";
    EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowTableData"), "1") << "the mended patient alone";
}

// SIGTERM while a stored patient's name is typed and its date refused: the record is held
// whole (neither written), the log says so, and nothing was refused that nobody refused.
TEST_F(EndToEnd, SigtermHoldsAStoredRecordWhoseDateIsRefused)
{
    ReadmeUnderAWindowManager({"ReadmeSignalHeld"});
    EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowTableDataPhoneticText WHERE PhoneticTextEntries_0 = "
                         "'Gardel'"),
              "0");
    EXPECT_EQ(RecordsWithDate("1990-02-28"), "1");
}

// The README's application under a window manager (openbox), a user's start each on an X
// server of its own, killed while a stored patient shows a name typed and not saved, then
// while its date is refused as well: nothing asked, the program ends with status 1, the name
// stored where the record passes its save check and nothing of the held record; the log says the
// display's loss, the record stored or held by table and id, never a value, and the end.
TEST_F(EndToEnd, TheDisplayLostStoresWhatPassesTheGateAndLogsWhatIsHeld)
{
    struct Case_t {
        const char* start;
        const char* names;       // the patients' names stored after the start, sorted
        const char* date;        // the start's patient's date, stored once
        const char* recordLine;  // the log's line on the start's record
        std::vector<const char*> typed;
    };
    const Case_t cases[] = {
        {"ReadmeDisplayLostTyped", "Retrouve", "1965-08-07", "of table Patient was stored as the program closed",
         {"Retrouve", "Perdu"}},
        {"ReadmeDisplayLostHeld", "Retrouve,Tenu", "1990-02-28", "held, as it shows a text it refused",
         {"Tenue", "31/02/1990"}},
    };
    m_deadline = Clock::now() + kRunLimit;
    const fs::path configuration = m_application / "config.txt";
    {
        xtest::WindowManagerDisplay managed;
        ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
        ASSERT_TRUE(RunStart(managed.Name(), "Install", false));
        SetConfiguration(configuration, "General", "AdminMode", "1");
        ASSERT_TRUE(RunStart(managed.Name(), "ReadmeDesign", false));
    }
    SetConfiguration(configuration, "General", "AdminMode", "0");
    // The notes of the end are kept (the default keeps errors only).
    SetConfiguration(configuration, "General", "LogLevel",
                     "DEFAULT:ERROR,Application:INFO,MainWindow:INFO,ConfigurableWindowDataHandler:INFO");
    for (const Case_t& lost : cases) {
        SCOPED_TRACE(lost.start);
        xtest::WindowManagerDisplay managed;
        ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
        const fs::path killed = m_output / e2e::kDisplayLostFile;
        std::error_code ignored;
        fs::remove(killed, ignored);
        EXPECT_TRUE(RunStart(managed.Name(), lost.start, false,
                             {{"KYL_E2E_DISPLAY_SERVER", std::to_string(managed.ServerProcess())}}, 1));
        ASSERT_TRUE(fs::exists(killed)) << "the steps before the display's kill failed";
        EXPECT_EQ(CacheValue("SELECT group_concat(PhoneticTextEntries_0, ',') FROM (SELECT PhoneticTextEntries_0 "
                             "FROM ConfigurableWindowTableDataPhoneticText ORDER BY 1)"),
                  lost.names);
        EXPECT_EQ(RecordsWithDate(lost.date), "1");
        EXPECT_EQ(CacheValue("PRAGMA integrity_check"), "ok");

        ExpectTheDisplayLossLogged(managed.Name(), lost.recordLine, lost.typed);
    }
}

// The consultation's window shows its patient in a window container (the parent record): a
// date accepted there, then one that does not exist, and the consultation's window closed:
// the refusal reported, then the question, Non keeps it open; the patient's row never gets the
// date last accepted; mended, the close stores both.
TEST_F(EndToEnd, ARefusedDateInASubWindowOfTheParentRecordRefusesTheSave)
{
    if (!DesignThenUse("ContainerDesign", "ContainerRefusedDates"))
        return;
    for (const char* date : {"2010-10-10", "2000-01-01"})
        EXPECT_EQ(RecordsWithDate(date), "0") << "a record stored with " << date;
    EXPECT_EQ(RecordsWithDate("1990-02-28"), "1");
}

// A user's start on the README's application under a window manager (openbox): Return in the
// search's name criterion searches what it shows, a date typed there found as typed (no name
// holds it), never every patient; a refused date says nothing while the window moves or
// another program has the focus, and is reported once the focus moves on inside the program.
TEST_F(EndToEnd, TheDatesBoxAndTheSearchesFollowWhatTheScreenShowsUnderAWindowManager)
{
    ReadmeUnderAWindowManager({"ReadmeFocusAndSearches"});
    EXPECT_EQ(RecordsWithDate("2000-01-01"), "0") << "a record stored with the date a new record starts with";
}

// The README's application under a window manager (openbox), its patient's window given a
// button whose script ends the program and one copying the record, its search the birth date
// as a criterion and removals from the list's row menu. A user's start: the copy of a stored
// card refused while its date is, a removal keeping the rows shown while the date criterion is
// refused. Then each path out (the script, Alt+F4 on the main window) over a refused date, a
// start each way it ends: kept by Non, Escape and the box's close, then Oui writing nothing of
// the patient, or the date mended and the patient saved by the path.
TEST_F(EndToEnd, ThePathsOutAndTheCardsActionsKeepARefusedDateUnderAWindowManager)
{
    m_deadline = Clock::now() + kRunLimit;
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    const fs::path configuration = m_application / "config.txt";
    ASSERT_TRUE(RunStart(managed.Name(), "Install", false));
    SetConfiguration(configuration, "General", "AdminMode", "1");
    const bool designed = RunStart(managed.Name(), "ReadmePathsDesign", false);
    CheckAfter("ReadmePathsDesign", false, m_application);
    ASSERT_TRUE(designed);
    SetConfiguration(configuration, "General", "AdminMode", "0");
    const struct {
        const char* way;
        const char* answer;
        const char* patient;
        const char* stored;
    } ways[] = {
        {"keys", "mend", "Touche Garde", "1"},
        {"keys", "yes", "Touche Perdu", "0"},
        {"script", "yes", "Script Perdu", "0"},
        {"script", "mend", "Script Garde", "1"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string(way.way) + ", " + way.answer);
        RunStart(managed.Name(), "ReadmePathsOut", false, {{"KYL_E2E_PATH", way.way}, {"KYL_E2E_ANSWER", way.answer}});
        CheckAfter("ReadmePathsOut", false, m_application);
        EXPECT_EQ(CacheValue("SELECT count(*) FROM ConfigurableWindowTableDataPhoneticText WHERE "
                             "PhoneticTextEntries_0 = '" + std::string(way.patient) + "'"),
                  way.stored);
    }
    RunStart(managed.Name(), "ReadmeCopyAndRemoval", false);
    CheckAfter("ReadmeCopyAndRemoval", false, m_application);
    EXPECT_EQ(RecordsWithDate("2000-01-01"), "0") << "a record stored with the date a new record starts with";
    EXPECT_EQ(RecordsWithDate("1990-02-28"), "2") << "the two patients mended";
    // A removal stays in the cache, marked, for the synchronisation to carry.
    const auto named = [](const char* name, int deleted) {
        return CacheValue("SELECT count(*) FROM ConfigurableWindowTableDataPhoneticText WHERE PhoneticTextEntries_0 = '" +
                          std::string(name) + "' AND DbSyncLocallyDeleted = " + std::to_string(deleted));
    };
    EXPECT_EQ(named("Alpha", 0), "1");
    EXPECT_EQ(named("Gamma", 0), "2") << "the patient and its copy";
    EXPECT_EQ(named("Beta", 0), "0") << "the removed patient";
    EXPECT_EQ(named("Delta", 1), "1") << "the card's patient removed from the row menu";
    EXPECT_EQ(named("Deltaedit", 0) + named("Deltaedit", 1), "00") << "the name typed was written before the removal";
    EXPECT_EQ(named("Beta", 1), "1") << "the removal, for the synchronisation";
}

// The cache moved onto a small file system of its own (a tmpfs a few megabytes larger than
// it), where the program finds it through a link in its place: SQLite follows the link, so its
// journal goes there too and a filled disk fails the cache's next write. Mounting needs root
// and mount rights; without them Mounted() is false and nothing moved. The cache is put back
// when done.
class CacheOnASmallDisk {
public:
    CacheOnASmallDisk(const fs::path& cache, const fs::path& where) : m_cache(cache), m_where(where)
    {
        std::error_code failed;
        fs::create_directories(where, failed);
        const std::string options = "size=" + std::to_string(fs::file_size(cache, failed) + (4u << 20));
        m_mounted = !failed && ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!m_mounted)
            return;
        fs::copy_file(cache, where / cache.filename());
        fs::remove(cache);
        fs::create_symlink(where / cache.filename(), cache);
    }
    ~CacheOnASmallDisk()
    {
        if (!m_mounted)
            return;
        std::error_code ignored;
        fs::remove(m_where / "filler", ignored);
        fs::remove(m_cache, ignored);
        fs::copy_file(m_where / m_cache.filename(), m_cache, ignored);
        ::umount2(m_where.c_str(), MNT_DETACH);
    }
    CacheOnASmallDisk(const CacheOnASmallDisk&) = delete;
    CacheOnASmallDisk& operator=(const CacheOnASmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    // What a start is given of it: the folder, or nothing.
    std::map<std::string, std::string> Variables() const
    {
        return {{"KYL_E2E_SMALL_DISK", m_mounted ? m_where.string() : ""}};
    }

private:
    fs::path m_cache;
    fs::path m_where;
    bool m_mounted = false;
};

// The consultations' application whose consultation's window shows its patient's name, under a
// window manager (openbox), its cache on a small disk: a user's start where each failure of a
// write to the cache (a raising trigger, the disk full, another program's lock, the record
// removed by another program) meets each path that writes a stored patient's edits while the
// program stays (the save button, the periodic flush, Escape on the consultation's window and
// its question, the station's close box, the program's close): reported once, the program going on,
// nothing of the record stored, the edit kept and stored whole once the failure is gone.
TEST_F(EndToEnd, AFailureOnEachPathIsSaidOnceAndStoresNothingOfTheRecord)
{
    m_deadline = Clock::now() + kRunLimit;
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    ASSERT_TRUE(DesignOn(managed.Name(), "NameDesign"));
    CacheOnASmallDisk disk(m_application / "Tulvo.db3", m_root / "small");
    if (!disk.Mounted())
        std::fprintf(stderr, "[e2e] the full disk's cells left out: no small file system can be mounted here\n");
    RunStart(managed.Name(), "NameFailurePaths", false, disk.Variables());
    EXPECT_EQ(CacheValue("PRAGMA integrity_check"), "ok");
}

// The same application: SIGTERM over a stored patient's typed name and date while each of the
// failures stands, a start each: no box, the program ends, nothing of the record stored, the
// log naming it.
TEST_F(EndToEnd, SigtermOverAFailureStoresNothingOfTheRecordAndSaysSo)
{
    m_deadline = Clock::now() + kRunLimit;
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    ASSERT_TRUE(DesignOn(managed.Name(), "NameDesign"));
    CacheOnASmallDisk disk(m_application / "Tulvo.db3", m_root / "small");
    for (const char* failure : {"trigger", "disk", "lock", "removed"}) {
        SCOPED_TRACE(failure);
        std::map<std::string, std::string> variables = disk.Variables();
        variables["KYL_E2E_FAILURE"] = failure;
        RunStart(managed.Name(), "NameFailureSignal", false, variables);
        EXPECT_EQ(CacheValue("PRAGMA integrity_check"), "ok");
    }
}

// The same application in remote mode, the program reaching the server through a proxy, under
// a window manager: a trigger, the server gone (the proxy cutting every connection) and back,
// another program's row lock, the record removed and a COMMIT whose answer the proxy drops,
// each on the save button, Escape on the consultation's window, the station's close and the
// program's close.
TEST_F(EndToEnd, ARemoteFailureOnEachPathIsSaidOnceAndStoresNothingOfTheRecord)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    RemoteDesignThen("NameDesign", "NameFailurePaths", true, {{kProxyVariable, "1"}});
    DropRemoteDatabase();
}

// The same in remote mode: SIGTERM over a stored patient's typed name and date while the
// trigger refuses it, the server is gone, another program holds its row, the record is removed
// or its COMMIT's answer is lost, a start each.
TEST_F(EndToEnd, ARemoteSigtermOverAFailureStoresNothingOfTheRecordAndSaysSo)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    std::vector<std::pair<const char*, std::map<std::string, std::string>>> starts;
    for (const char* failure : {"trigger", "server", "lock", "removed", "commit"})
        starts.push_back({"NameFailureSignal", {{kProxyVariable, "1"}, {"KYL_E2E_FAILURE", failure}}});
    RemoteDesignThen("NameDesign", starts, true);
    DropRemoteDatabase();
}

// The README's commands that prepare a remote database (the shell block of its "Remote mode"
// that runs the packaged script), as written but for its example names: the database, the
// user and the password become the run's own, since other runs share the cluster. Empty when
// the README has no such block.
std::string ReadmeRemoteCommands(const std::string& database, const std::string& user, const std::string& password)
{
    std::ifstream file(fs::path(Variable("KYL_TEST_SOURCE_DIR")) / "README.md", std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (size_t at = readme.find("```sh\n"); at != std::string::npos; at = readme.find("```sh\n", at + 1)) {
        const size_t begin = at + 6;
        const size_t end = readme.find("```", begin);
        if (end == std::string::npos)
            break;
        std::string block = readme.substr(begin, end - begin);
        if (block.find("createdb") == std::string::npos || block.find("TulvoRemote.sql") == std::string::npos)
            continue;
        block = std::regex_replace(block, std::regex("\\bTulvo\\b"), database);
        block = std::regex_replace(block, std::regex("\\bdupont\\b"), user);
        return std::regex_replace(block, std::regex("'choose one'"), "'" + password + "'");
    }
    return std::string();
}

// In remote mode on the test command's cluster: a database of the run's own, in it a login
// role and its schema, prepared by the README's own commands (as root, the administrator's as
// the system user postgres through runuser). They run in a folder where "build" is this
// test's build tree, the cluster's administrator and the run's user known to the client by a
// password file, as a reader's shell knows them.
TEST_F(EndToEnd, Remote)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    PrepareRemoteDatabase();
    if (!HasFailure())
        RunStarts(true);
    DropRemoteDatabase();
}

// The README's application made in remote mode, then its steps 8 and 9 (a new patient with a
// birth date saved in "Accueil", then listed as it opens again and shown) with the program
// reaching the server through a far line: the relay holds each chunk 300 ms either way, its
// answers at `rate` bytes a second when given. Slow, never out of reach: no box comes but the
// program's own waits (the driver fails the step on any other), and the server holds the
// patient as typed.
void EndToEnd::FarLineSteps(const char* rate)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    std::map<std::string, std::string> line{{kProxyVariable, "1"}, {kLineLatencyVariable, "300"}};
    if (rate != nullptr)
        line.emplace(kLineRateVariable, rate);
    const auto started = Clock::now();
    if (RemoteDesignThen("ReadmeDesign", {{"ReadmeUse", line}, {"ReadmeAgain", line}}, false)) {
        const std::string patients = RemoteValue("SELECT \"TableId\" FROM \"ConfigurableWindowTableType\" WHERE "
                                                 "\"Name\" = '" + std::string(e2e::names::kPatients) + "'");
        EXPECT_EQ(RemoteValue("SELECT count(*) FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = " + patients),
                  "1");
        EXPECT_EQ(RemoteValue("SELECT string_agg(\"PhoneticTextEntries_0\", ',') FROM "
                              "\"ConfigurableWindowTableDataPhoneticText\" WHERE \"TableId\" = " + patients),
                  e2e::names::kPatientNames[0]);
        std::string columns;
        for (int i = 0; i < 10; ++i)
            columns += std::string(i > 0 ? ", " : "") + "\"TextEntries_" + std::to_string(i) + "\"";
        EXPECT_EQ(RemoteValue("SELECT count(*) FROM \"ConfigurableWindowTableDataText\" WHERE \"TableId\" = " +
                              patients + " AND '1962-03-15' IN (" + columns + ")"),
                  "1")
            << "the birth date typed";
    }
    std::fprintf(stderr, "[e2e] the far line's run took %lld s\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count()));
    DropRemoteDatabase();
}

TEST_F(EndToEnd, TheReadmesStepsThroughAFarLineAreSlowNeverOutOfReach)
{
    FarLineSteps(nullptr);
}

TEST_F(EndToEnd, TheReadmesStepsThroughAFarLineAtOneMegabyteASecondAreSlowNeverOutOfReach)
{
    FarLineSteps("1000000");
}

// The README's application made in remote mode, then a user's start: a new patient's first
// statement refused by a click on Non, which refuses that statement only (its error reported, the
// program, the window and what was typed kept, the rollback not asked, nothing on the server),
// then the same save answered Oui, which writes it.
TEST_F(EndToEnd, ARemoteNoRefusesThatStatementOnly)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    if (RemoteDesignThen("ReadmeDesign", "ReadmeRemoteRefusals")) {
        EXPECT_EQ(RemoteValue("SELECT string_agg(\"PhoneticTextEntries_0\", ',') FROM "
                              "\"ConfigurableWindowTableDataPhoneticText\""),
                  "Remote Non");
    }
    DropRemoteDatabase();
}

// In remote mode, the consultation's window showing its patient's name: a new consultation's
// reason and its stored patient's name typed, one save of the two records; Oui to the first
// statement and Non to the second stores neither and keeps both typed; the window closed over
// them asks the plain question, whose Oui leaves the server as it was; typed again and
// answered Oui twice, both are stored.
TEST_F(EndToEnd, ARemoteRefusalPartWayThroughASaveStoresNothing)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    RemoteDesignThen("NameDesign", "NameRemotePartialSave");
    DropRemoteDatabase();
}

// In remote mode with the statements' confirmation on, SIGTERM over a new patient typed:
// nobody can be asked, so the patient is stored as local mode stores it, and nothing is
// logged as refused by a user. The exit's notes kept in the log (the default keeps errors
// only): the record stored is one of them.
TEST_F(EndToEnd, ARemoteSigtermStoresWhatPassesTheGateWithoutAsking)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    if (RemoteDesignThen("ReadmeDesign", "ReadmeRemoteSignal", false, {}, "DEFAULT:INFO")) {
        EXPECT_EQ(RemoteValue("SELECT string_agg(\"PhoneticTextEntries_0\", ',') FROM "
                              "\"ConfigurableWindowTableDataPhoneticText\""),
                  "Signal Distant");
    }
    DropRemoteDatabase();
}

// In remote mode through the proxy, under a window manager: a new patient's COMMIT whose answer
// is lost while the server goes away; the program, left idle, tells by itself once the server
// is back that the save was stored, and the server holds the patient once.
TEST_F(EndToEnd, ARemoteLostAnswerIsReadAndToldWhileTheProgramIsIdle)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    if (RemoteDesignThen("ReadmeDesign", "ReadmeIdleOutcome", true, {{kProxyVariable, "1"}})) {
        EXPECT_EQ(RemoteValue("SELECT count(*) FROM \"ConfigurableWindowTableDataPhoneticText\" WHERE "
                              "\"PhoneticTextEntries_0\" = 'Repos Distant'"),
                  "1");
    }
    DropRemoteDatabase();
}

// In remote mode through the proxy, under a window manager: a patient saved, the server's
// connections ended while the program is idle (a restart at the same port), then the name typed
// over with real keys and saved: the whole name is stored. Then the server away at a save: once
// it is back, the program says so once by itself; a name typed while it is away is kept whole
// and stored once it is back.
TEST_F(EndToEnd, ARemoteServerRestartedWhileIdleLosesNoKeyTyped)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    if (RemoteDesignThen("ReadmeDesign", "ReadmeIdleRestart", true, {{kProxyVariable, "1"}})) {
        EXPECT_EQ(RemoteValue("SELECT string_agg(\"PhoneticTextEntries_0\", ',') FROM "
                              "\"ConfigurableWindowTableDataPhoneticText\""),
                  "Sans serveur");
    }
    DropRemoteDatabase();
}

// The same straight on a PostgreSQL cluster of the case's own (the shared one untouched): a
// patient saved, the cluster stopped and started again by its script while the program is
// idle, then the name typed over with real keys and saved: the whole name stored, no box. Then
// the cluster stopped while a name is typed: no box, the name stays whole and is stored once
// the cluster is back, read with psql.
TEST_F(EndToEnd, ARemoteClusterStoppedAndStartedWhileIdleLosesNoKeyTyped)
{
    TypedOnTheOwnCluster("ReadmeRealRestart", "Serveur arrete");
}

// A patient saved straight on a cluster of the case's own, then, in the same start, the cluster
// stopped (its processes killed) and, later, its processes paused (SIGSTOP), each while the
// stored patient's name is typed with real keys, a key every 40 ms, before any other edit of the
// start: every key stays in the field, no box comes, and once the server answers again the save
// stores the whole name, read with psql.
TEST_F(EndToEnd, ARemoteServerAwayWhileANameIsTypedLosesNoKey)
{
    TypedOnTheOwnCluster("ReadmeTypedWhileAway", "Pause typed ps2");
}

// On a cluster of the case's own: a stored patient's save and a new patient's, each with the
// cluster stopped, get one box each, the save's, with "Reessayer"; the cluster started and
// "Reessayer" clicked, each record is stored once, read with psql.
TEST_F(EndToEnd, ASaveWithTheServerStoppedIsRetriedFromItsOneBox)
{
    TypedOnTheOwnCluster("ReadmeSavedWhileStopped", "Arret nouveau,Arret stocke");
}

// The same through a proxy, with the server silent and its connections kept: its processes
// paused (SIGSTOP), then the proxy holding every answer. Each save gets the save's one box with
// "Reessayer" within the silence's bound, and once the server answers again "Reessayer" stores
// the record once, read with psql.
TEST_F(EndToEnd, ASaveWithTheServerSilentIsRetriedFromItsOneBox)
{
    TypedOnTheOwnCluster("ReadmeSavedWhileSilent", "Muet nouveau,Muet stocke,Pause stocke", {{kProxyVariable, "1"}});
}

// In remote mode with the statements' confirmation on, the X server killed as the first
// statement of a new patient's save is asked: that write's transaction ends with the program
// (status 1), nothing is on the server, and the log names the record as not saved, by table and
// id only.
TEST_F(EndToEnd, ARemoteDisplayLostWhileAStatementIsAskedStoresNothing)
{
    if (Variable("KYL_TEST_PG_PORT").empty())
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    PrepareRemoteDatabase();
    if (!HasFailure()) {
        m_deadline = Clock::now() + kRunLimit;
        const fs::path configuration = m_application / "config.txt";
        bool designed = false;
        {
            xtest::WindowManagerDisplay managed;
            ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
            if (RunStart(managed.Name(), "Install", false)) {
                SetConfiguration(configuration, "General", "ENABLE_REMOTE", "1");
                SetConfiguration(configuration, "General", "RemotePort", Variable("KYL_TEST_PG_PORT"));
                SetConfiguration(configuration, "General", "RemoteDatabase", m_run.database);
                SetConfiguration(configuration, "General", "AdminMode", "1");
                designed = RunStart(managed.Name(), "ReadmeDesign", true);
            }
        }
        SetConfiguration(configuration, "General", "AdminMode", "0");
        SetConfiguration(configuration, "General", "LogLevel",
                         "DEFAULT:ERROR,Application:INFO,MainWindow:INFO,ConfigurableWindowDataHandler:INFO");
        xtest::WindowManagerDisplay managed;
        if (designed && !managed.Name().empty()) {
            const fs::path killed = m_output / e2e::kDisplayLostFile;
            EXPECT_TRUE(RunStart(managed.Name(), "ReadmeRemoteDisplayLost", true,
                                 {{"KYL_E2E_DISPLAY_SERVER", std::to_string(managed.ServerProcess())}}, 1));
            if (fs::exists(killed)) {
                EXPECT_EQ(RemoteValue("SELECT count(*) FROM \"ConfigurableWindowTableData\""), "0");
                ExpectTheDisplayLossLogged(managed.Name(), "the display was lost while a write was under way",
                                           {"Distant Perdu"});
            } else {
                ADD_FAILURE() << "the steps before the display's kill failed";
            }
        } else {
            EXPECT_TRUE(designed) << "the design failed";
            EXPECT_FALSE(managed.Name().empty()) << "no X server with openbox";
        }
    }
    DropRemoteDatabase();
}

}  // namespace e2erun
