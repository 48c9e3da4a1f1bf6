/*
 * Turns a command and its argument text into an argument list and hands it to the platform
 * launcher, which either waits for the process or only starts it. Waiting calls also pass the
 * event pump of the calling thread. The program settings share one mutex and are copied out under
 * it, so the lock is not held while a process is started or awaited. The input blocker is a
 * separate atomic pointer, null until one is installed.
 */
#include "Utilities/MySystem.h"

#include <atomic>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


#include "Utilities/CodePage.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "Utilities/Platform/SystemPath.h"

namespace {

std::atomic<MySystem::InterfaceBlocker> installedBlocker{nullptr};

struct Settings {
    std::mutex lock;
    std::string fileOpenProgram = "xdg-open";
    std::string elevationProgram = "/usr/bin/pkexec";
};

// Built on first use, so a call made during static initialisation already finds the default
// programs set.
Settings& GetSettings() {
    static Settings settings;
    return settings;
}

std::string Utf8(const MyString& text) { return CodePage::ToUtf8(std::string_view(text.GetCString(), text.Size())); }

// The command line as the program builds it, then split into arguments.
std::vector<std::string> CommandLine(const MyString& command, const MyString& arguments, bool alwaysQuote) {
    // The command /opt/my tool with the arguments -v gives the line "/opt/my tool" -v, where the
    // quotes keep the blank inside the first argument.
    std::string line;
    if (!alwaysQuote && command.StartsWith(MyString("\"")))
        line = Utf8(command);
    else
        line = "\"" + Utf8(command) + "\"";
    line += " ";
    line += Utf8(arguments);
    return Platform::SplitCommandLine(line);
}

// Blocks input for the lifetime of the object, so the unblocking call is made on every way out of
// the scope. The pointer is loaded once and kept: both calls reach the same function even if
// another blocker is installed in between.
class InterfaceBlock {
public:
    explicit InterfaceBlock(bool active) : m_blocker(active ? installedBlocker.load() : nullptr) {
        if (m_blocker != nullptr)
            m_blocker(true);
    }
    ~InterfaceBlock() {
        if (m_blocker != nullptr)
            m_blocker(false);
    }
    // A copy would unblock a second time for a single block and upset the nesting.
    InterfaceBlock(const InterfaceBlock&) = delete;
    InterfaceBlock& operator=(const InterfaceBlock&) = delete;

private:
    MySystem::InterfaceBlocker m_blocker;
};

bool IsExecutableFile(const std::string& path) {
    struct stat status;
    // The regular-file test is needed because a directory can pass the X_OK check as well. stat
    // follows symbolic links, so a link to an executable file is accepted.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

int32_t MySystem::ExecuteCommand(const MyString& command, const MyString& arguments, bool /*hideConsole*/,
                                 bool disableInterface) {
    const std::vector<std::string> argv = CommandLine(command, arguments, false);
    InterfaceBlock block(disableInterface);
    return Platform::RunProcess(argv, nullptr, Platform::EventPumpOfThisThread());
}

int32_t MySystem::ExecuteCommandAndGetOutput(MyString& output, const MyString& command, const MyString& arguments,
                                             bool /*hideConsole*/) {
    output = MyString();
    std::string printed;
    const int32_t result = Platform::RunProcess(CommandLine(command, arguments, true), &printed, Platform::EventPumpOfThisThread());
    std::vector<std::string> lines;
    size_t start = 0;
    // A line feed ends a line rather than opening a new one: "a\r\nb\n" gives "a" and "b", and the
    // loop stops because start then equals the size.
    while (start < printed.size()) {
        size_t end = printed.find('\n', start);
        if (end == std::string::npos)
            end = printed.size();
        std::string line = printed.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string converted;
        if (i != 0)
            joined += '\n';
        // Converting line by line confines a failed decode to its own line; the others are still
        // converted.
        joined += CodePage::FromUtf8(lines[i], converted) ? converted : lines[i];
    }
    output = MyString("%s", joined.c_str());
    return result;
}

int32_t MySystem::ExecuteCommandAsAdmin(const MyString& command, const MyString& arguments, bool /*unused*/) {
    std::vector<std::string> argv = CommandLine(command, arguments, false);
    // The test runs on the split list, so surrounding quotes are gone and the string checked is
    // the one passed on. Bare names and relative paths are refused, which keeps PATH out of the
    // choice.
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/' || !IsExecutableFile(argv[0]))
        return -1;
    std::string elevation;
    {
        Settings& settings = GetSettings();
        std::lock_guard<std::mutex> guard(settings.lock);
        elevation = settings.elevationProgram;
    }
    // The elevation program becomes the one started, and the checked command moves to its first
    // argument.
    argv.insert(argv.begin(), elevation);
    return Platform::StartProcess(argv) ? 0 : -1;
}

void MySystem::ExecuteNoWait(const MyString& command, const MyString& arguments, bool /*hideConsole*/) {
    Platform::StartProcess(CommandLine(command, arguments, false));
}

bool MySystem::OpenFile(const MyFileSystemAccess::FileName_t& file) {
    std::string path = Platform::ToSystemPath(MyFileSystemAccess::GetFullName(file));
    // The opener reads a leading '-' as an option and "scheme:..." as an address.
    if (path.empty() || path[0] != '/')
        path = "./" + path;
    std::string opener;
    {
        Settings& settings = GetSettings();
        std::lock_guard<std::mutex> guard(settings.lock);
        opener = settings.fileOpenProgram;
    }
    const std::vector<std::string> argv = {opener, path};
    const MyString extension = file.name.AfterLast('.');
    if (extension == "zip")
        return Platform::StartProcess(argv);
    // Only a failed start gives a negative result, so an opener that ran but ended with an error
    // code still counts as success.
    return Platform::RunProcess(argv, nullptr, Platform::EventPumpOfThisThread()) >= 0;
}

void MySystem::BlockMouseAndKeyboard(bool block) {
    // Loaded once, so the pointer tested is the pointer called even if it is replaced meanwhile.
    const InterfaceBlocker blocker = installedBlocker.load();
    if (blocker != nullptr)
        blocker(block);
}

MySystem::InterfaceBlocker MySystem::SetInterfaceBlocker(InterfaceBlocker blocker) {
    return installedBlocker.exchange(blocker);
}

void MySystem::SetFileOpenProgram(const MyString& program) {
    Settings& settings = GetSettings();
    std::lock_guard<std::mutex> guard(settings.lock);
    settings.fileOpenProgram = Utf8(program);
}

bool MySystem::SetElevationProgram(const MyString& program) {
    const std::string path = Utf8(program);
    // A refused text returns before the lock is taken and leaves the current setting in place.
    if (path.empty() || path[0] != '/')
        return false;
    Settings& settings = GetSettings();
    std::lock_guard<std::mutex> guard(settings.lock);
    settings.elevationProgram = path;
    return true;
}
