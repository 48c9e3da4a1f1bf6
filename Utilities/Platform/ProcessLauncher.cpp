#include "Utilities/Platform/ProcessLauncher.h"
#include "Utilities/Platform/ChildGroup.h"
#include "Utilities/Platform/ConnectedProcess.h"
#include "Utilities/Platform/ProgramFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <wx/app.h>
#include <wx/thread.h>

extern char** environ;

namespace Platform {
namespace {

// Owns the spawn attributes and file actions of one start.
class SpawnSetup {
public:
    SpawnSetup() {
        m_attributesOk = ::posix_spawnattr_init(&m_attributes) == 0;
        m_actionsOk = ::posix_spawn_file_actions_init(&m_actions) == 0;
        if (m_attributesOk) {
            // The child starts with no blocked signal and every signal at its default, whatever
            // this process ignores or handles (SIGPIPE, SIGCHLD...).
            sigset_t empty, all;
            sigemptyset(&empty);
            sigfillset(&all);
            ::posix_spawnattr_setsigmask(&m_attributes, &empty);
            ::posix_spawnattr_setsigdefault(&m_attributes, &all);
            ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        }
    }
    ~SpawnSetup() {
        if (m_actionsOk)
            ::posix_spawn_file_actions_destroy(&m_actions);
        if (m_attributesOk)
            ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool Ok() const { return m_attributesOk && m_actionsOk; }
    bool NullStream(int fd, int flags) {
        return ::posix_spawn_file_actions_addopen(&m_actions, fd, "/dev/null", flags, 0) == 0;
    }
    bool Dup(int from, int to) { return ::posix_spawn_file_actions_adddup2(&m_actions, from, to) == 0; }
    // Every descriptor from `lowest` on closed in the child, whether or not it is close-on-exec.
    bool CloseFrom(int lowest) { return ::posix_spawn_file_actions_addclosefrom_np(&m_actions, lowest) == 0; }

    // The child's id, or -1. `environment` null: this process's own.
    pid_t Spawn(const std::vector<std::string>& argv, char* const* environment = nullptr) {
        std::vector<char*> arguments;
        arguments.reserve(argv.size() + 1);
        for (const std::string& argument : argv)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, arguments[0], &m_actions, &m_attributes, arguments.data(),
                          environment != nullptr ? environment : environ) != 0)
            return -1;
        return pid;
    }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
    bool m_attributesOk = false;
    bool m_actionsOk = false;
};

// A waited start of a script's run ends with the program (ChildGroup.h).
pid_t Waited(pid_t pid) {
    if (pid > 0 && InChildGroup())
        AddToChildGroup(pid);
    return pid;
}

int DecodeStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Waits for `pid`; 0 from waitpid means still running. -1 when the child is lost.
int WaitBlocking(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    RemoveFromChildGroup(pid);
    return DecodeStatus(status);
}

// Non-blocking wait: true when the child has ended (its status in `result`).
bool TryWait(pid_t pid, int& result) {
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    RemoveFromChildGroup(pid);
    result = done < 0 ? -1 : DecodeStatus(status);
    return true;
}

// Reads what is available now; false at end of stream or on error.
bool Drain(int fd, std::string& output) {
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count > 0) {
            output.append(chunk, static_cast<size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            size_t run = 0;
            while (i < line.size() && line[i] == '\\') {
                ++run;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                current.append(run / 2, '\\');
                if (run % 2 == 1) {
                    current.push_back('"');
                    ++i;
                }
                // An even run leaves the quote to the next turn, where it opens or closes.
            } else {
                current.append(run, '\\');
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        current.push_back(c);
        ++i;
    }
    if (inArgument)
        arguments.push_back(current);
    return arguments;
}

int RunProcess(const std::vector<std::string>& argv, std::string* output,
               const std::function<void()>& whileWaiting) {
    if (argv.empty() || argv[0].empty())
        return -1;
    if (output != nullptr)
        output->clear();

    int pipeEnds[2] = {-1, -1};
    if (output != nullptr && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    auto closePipe = [&pipeEnds] {
        for (int& fd : pipeEnds) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    };

    pid_t pid = -1;
    {
        SpawnSetup setup;
        bool ready = setup.Ok() && setup.NullStream(STDIN_FILENO, O_RDONLY) && setup.NullStream(STDERR_FILENO, O_WRONLY);
        if (ready)
            ready = output != nullptr ? setup.Dup(pipeEnds[1], STDOUT_FILENO) : setup.NullStream(STDOUT_FILENO, O_WRONLY);
        if (ready)
            pid = Waited(setup.Spawn(argv));
    }
    if (pid < 0) {
        closePipe();
        return -1;
    }

    if (output == nullptr) {
        if (!whileWaiting)
            return WaitBlocking(pid);
        // The child's end wakes the wait at once when the kernel gives a descriptor for it.
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        int result = -1;
        while (!TryWait(pid, result)) {
            whileWaiting();
            if (ended >= 0) {
                struct pollfd watch = {ended, POLLIN, 0};
                ::poll(&watch, 1, 20);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (ended >= 0)
            ::close(ended);
        return result;
    }

    ::close(pipeEnds[1]);
    pipeEnds[1] = -1;
    const int readEnd = pipeEnds[0];
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    int result = -1;
    bool open = true;
    for (;;) {
        if (open) {
            struct pollfd watch = {readEnd, POLLIN, 0};
            ::poll(&watch, 1, 20);
            open = Drain(readEnd, *output);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (TryWait(pid, result)) {
            // Whatever the program wrote before it ended; a descendant that keeps the pipe
            // open does not hold us.
            if (open)
                Drain(readEnd, *output);
            break;
        }
        if (whileWaiting)
            whileWaiting();
    }
    closePipe();
    return result;
}

bool StartProcess(const std::vector<std::string>& argv) {
    return StartProcess(argv, {});
}

bool StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    if (argv.empty() || argv[0].empty())
        return false;
    // This process's variables that `environment` does not replace, then `environment`.
    std::vector<char*> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view current(*entry);
        const std::string_view name = current.substr(0, current.find('='));
        bool replaced = false;
        for (const std::string& added : environment)
            replaced = replaced || (added.size() > name.size() && added.compare(0, name.size(), name) == 0 &&
                                    added[name.size()] == '=');
        if (!replaced)
            variables.push_back(*entry);
    }
    for (const std::string& added : environment)
        variables.push_back(const_cast<char*>(added.c_str()));
    variables.push_back(nullptr);

    pid_t pid = -1;
    {
        SpawnSetup setup;
        if (setup.Ok() && setup.NullStream(STDIN_FILENO, O_RDONLY) && setup.NullStream(STDOUT_FILENO, O_WRONLY) &&
            setup.NullStream(STDERR_FILENO, O_WRONLY))
            pid = setup.Spawn(argv, variables.data());
    }
    if (pid < 0)
        return false;
    std::thread([pid] { WaitBlocking(pid); }).detach();
    return true;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty())
        return;
    SpawnSetup setup;
    if (setup.Ok() && setup.NullStream(STDIN_FILENO, O_RDONLY) && setup.NullStream(STDOUT_FILENO, O_WRONLY) &&
        setup.NullStream(STDERR_FILENO, O_WRONLY) && setup.CloseFrom(STDERR_FILENO + 1))
        m_pid = Waited(setup.Spawn(argv));
}

ChildProcess::~ChildProcess() {
    if (m_pid <= 0 || m_ended)
        return;
    ::kill(m_pid, SIGKILL);
    WaitBlocking(m_pid);
}

bool ChildProcess::Ended(int& status) {
    if (m_pid > 0 && !m_ended)
        m_ended = TryWait(m_pid, m_status);
    status = m_status;
    return m_pid <= 0 || m_ended;
}

ConnectedProcess_t StartConnectedProcess(const ProgramFile& program, const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment) {
    ConnectedProcess_t process;
    std::vector<char*> variables;
    for (const std::string& variable : environment)
        variables.push_back(const_cast<char*>(variable.c_str()));
    variables.push_back(nullptr);
    int ends[2] = {-1, -1};
    if (!program.Ok() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return process;
    int error = 0;
    process.pid = Waited(StartProgramFile(program, arguments, variables.data(),
                                          {{STDIN_FILENO, -1, O_RDONLY},
                                           {STDOUT_FILENO, -1, O_WRONLY},
                                           {STDERR_FILENO, -1, O_WRONLY},
                                           {3, ends[1]}},
                                          4, error));
    ::close(ends[1]);
    if (process.pid < 0) {
        ::close(ends[0]);
        return process;
    }
    process.socket = ends[0];
    return process;
}

int EndConnectedProcess(ConnectedProcess_t& process, int graceMilliseconds) {
    int result = -1;
    if (process.socket >= 0)
        ::close(process.socket);
    if (process.pid > 0 && !TryWait(process.pid, result)) {
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
        if (ended >= 0) {
            struct pollfd watch = {ended, POLLIN, 0};
            while (::poll(&watch, 1, graceMilliseconds) < 0 && errno == EINTR) {
            }
            ::close(ended);
        }
        if (!TryWait(process.pid, result)) {
            ::kill(process.pid, SIGKILL);
            result = WaitBlocking(process.pid);
        }
    }
    process = ConnectedProcess_t();
    return result;
}

bool ConnectedProcessStopped(const ConnectedProcess_t& process) {
    if (process.pid <= 0)
        return false;
    // The process is our child: the kernel answers whether it is stopped now, and WNOWAIT
    // leaves that state for EndConnectedProcess to reap.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(process.pid), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == process.pid && info.si_code == CLD_STOPPED;
}

std::function<void()> EventPumpOfThisThread() {
    // The console application object: this layer must not depend on the GUI one.
    if (wxAppConsole::GetInstance() == nullptr || !wxThread::IsMain())
        return {};
    return [] {
        if (wxAppConsole* application = wxAppConsole::GetInstance())
            application->Yield(true);
    };
}

std::string RunningExecutable() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size())
        return "";
    path.resize(static_cast<size_t>(length));
    return path;
}

std::string FindInPath(const std::string& name) {
    const char* variable = std::getenv("PATH");
    const std::string folders = variable != nullptr ? variable : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry is the working folder, which is never searched here.
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            struct stat status;
            if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

}  // namespace Platform
