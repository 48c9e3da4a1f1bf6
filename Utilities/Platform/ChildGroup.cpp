#include "Utilities/Platform/ChildGroup.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

extern char** environ;

namespace Platform {

namespace {

thread_local bool t_join = false;

// Lock-free tables, read by the end from any thread or a signal's handler. A guard's id is
// negative while a waiter owns it (WaitGuardedShell reaps it), positive once it stays for what
// its command left (anyone reaps it). More at once than a table holds are not waited for at the
// end; their guards still end them.
const int kSlots = 256;
std::atomic<pid_t> g_guards[kSlots];
std::atomic<pid_t> g_children[kSlots];
std::atomic<int> g_childCount{0};

// The program's end for the guards: they hold the reading end; the writing end closed (the end,
// or this process gone) is their signal. Above the descriptors a start moves to fixed numbers.
const int kFirstHeld = 10;
std::atomic<int> g_endRead{-1};
std::atomic<int> g_endWrite{-1};
std::atomic<bool> g_ended{false};

// The first slot holding `from` made `to`; false when none holds it.
bool Replace(std::atomic<pid_t>* slots, pid_t from, pid_t to) noexcept
{
    for (int i = 0; i < kSlots; ++i) {
        pid_t found = from;
        if (slots[i].compare_exchange_strong(found, to))
            return true;
    }
    return false;
}

// `fd` moved to a number at or above kFirstHeld (closed where it was), so that a start's
// fixed descriptors never land on it; -1 when it cannot be moved.
int MoveAboveStreams(int fd) noexcept
{
    if (fd < 0 || fd >= kFirstHeld)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstHeld);
    close(fd);
    return moved;
}

// The reading end the guards get, made at the first command; -1 when it cannot be.
int EndForGuards()
{
    static std::mutex& lock = *new std::mutex;
    const std::lock_guard<std::mutex> held(lock);
    if (g_endRead.load() >= 0)
        return g_endRead.load();
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    g_endRead.store(MoveAboveStreams(ends[0]));
    g_endWrite.store(MoveAboveStreams(ends[1]));
    // An end that came meanwhile found nothing to close.
    if (g_ended.load()) {
        const int write = g_endWrite.exchange(-1);
        if (write >= 0)
            close(write);
    }
    return g_endRead.load();
}

// Guards whose commands ended but left processes: reaped once they are gone.
void ReapStayingGuards() noexcept
{
    for (std::atomic<pid_t>& slot : g_guards) {
        const pid_t pid = slot.load();
        if (pid <= 0)
            continue;
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) {
            pid_t found = pid;
            slot.compare_exchange_strong(found, 0);
        }
    }
}

void WaitFor(pid_t pid) noexcept
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int64_t Milliseconds() noexcept
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Pause() noexcept
{
    const struct timespec pause = {0, 10 * 1000000L};
    nanosleep(&pause, nullptr);
}

// Whether the waited start `pid` still runs (a zombie does not): its owner reaps it.
bool Runs(pid_t pid) noexcept
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

bool GuardRuns(std::atomic<pid_t>& slot) noexcept
{
    const pid_t stored = slot.load();
    const pid_t pid = stored < 0 ? -stored : stored;
    if (pid == 0)
        return false;
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0)
        return true;
    pid_t found = stored;
    slot.compare_exchange_strong(found, 0);
    return false;
}

// SIGINT and SIGQUIT ignored while a system-like command runs, as the C library's system
// ignores them: a Ctrl+C at the terminal is the command's. Counted: the first sets, the last
// gives back. `atDefault` gets those that were not ignored, for the shell.
std::mutex& g_interruptLock = *new std::mutex;
int g_interruptUsers = 0;
struct sigaction g_savedInterrupt;
struct sigaction g_savedQuit;

class IgnoredInterrupts {
public:
    explicit IgnoredInterrupts(sigset_t& atDefault)
    {
        const std::lock_guard<std::mutex> held(g_interruptLock);
        if (g_interruptUsers++ == 0) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGINT, &ignore, &g_savedInterrupt);
            sigaction(SIGQUIT, &ignore, &g_savedQuit);
        }
        sigemptyset(&atDefault);
        if (g_savedInterrupt.sa_handler != SIG_IGN)
            sigaddset(&atDefault, SIGINT);
        if (g_savedQuit.sa_handler != SIG_IGN)
            sigaddset(&atDefault, SIGQUIT);
    }
    ~IgnoredInterrupts()
    {
        const std::lock_guard<std::mutex> held(g_interruptLock);
        if (--g_interruptUsers == 0) {
            sigaction(SIGINT, &g_savedInterrupt, nullptr);
            sigaction(SIGQUIT, &g_savedQuit, nullptr);
        }
    }
    IgnoredInterrupts(const IgnoredInterrupts&) = delete;
    IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;
};

GuardedShell Start(const std::string& guard, const char* command, int input, int output, const sigset_t* atDefault)
{
    GuardedShell shell;
    const int end = EndForGuards();
    if (end < 0)
        return shell;
    ReapStayingGuards();
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0)
        return shell;
    report[1] = MoveAboveStreams(report[1]);
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    int error = posix_spawnattr_init(&attributes);
    if (error == 0 && (error = posix_spawn_file_actions_init(&actions)) != 0)
        posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        close(report[0]);
        close(report[1]);
        errno = error;
        return shell;
    }
    if (atDefault != nullptr) {
        posix_spawnattr_setsigdefault(&attributes, atDefault);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    // The streams first: the held descriptors lie above the numbers they go to.
    if (input >= 0)
        error = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    if (error == 0 && output >= 0)
        error = posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (error == 0)
        error = posix_spawn_file_actions_adddup2(&actions, end, 3);
    if (error == 0 && report[1] >= 0)
        error = posix_spawn_file_actions_adddup2(&actions, report[1], 4);
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 5);
    const std::string grace = std::to_string(kChildGraceMilliseconds);
    pid_t pid = -1;
    if (error == 0 && report[1] < 0)
        error = EMFILE;
    if (error == 0) {
        char* arguments[] = {const_cast<char*>(guard.c_str()), const_cast<char*>(grace.c_str()),
                             const_cast<char*>(command), nullptr};
        error = posix_spawn(&pid, guard.c_str(), &actions, &attributes, arguments, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (report[1] >= 0)
        close(report[1]);
    if (error != 0) {
        close(report[0]);
        errno = error;
        return shell;
    }
    Replace(g_guards, 0, -pid);
    shell.guard = pid;
    shell.report = report[0];
    return shell;
}

}  // namespace

bool JoinChildGroup(bool join) noexcept
{
    const bool was = t_join;
    t_join = join;
    return was;
}

bool InChildGroup() noexcept { return t_join; }

void AddToChildGroup(pid_t pid) noexcept
{
    if (pid > 0 && Replace(g_children, 0, pid))
        g_childCount.fetch_add(1);
}

void RemoveFromChildGroup(pid_t pid) noexcept
{
    if (pid <= 0 || g_childCount.load() == 0)
        return;
    if (Replace(g_children, pid, 0))
        g_childCount.fetch_sub(1);
}

GuardedShell StartGuardedShell(const std::string& guard, const char* command, int input, int output)
{
    return Start(guard, command, input, output, nullptr);
}

int WaitGuardedShell(GuardedShell& shell)
{
    if (shell.guard <= 0) {
        errno = ECHILD;
        return -1;
    }
    unsigned char message[2 * sizeof(int) + 1];
    size_t got = 0;
    while (got < sizeof message) {
        const ssize_t count = read(shell.report, message + got, sizeof message - got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += static_cast<size_t>(count);
    }
    close(shell.report);
    const pid_t guard = shell.guard;
    shell = GuardedShell();
    if (got < sizeof message) {
        // The guard went without a report (killed): it is reaped now.
        WaitFor(guard);
        Replace(g_guards, -guard, 0);
        errno = ECHILD;
        return -1;
    }
    int status = 0;
    int error = 0;
    std::memcpy(&status, message, sizeof status);
    std::memcpy(&error, message + sizeof status, sizeof error);
    if (message[2 * sizeof(int)] != 0) {
        WaitFor(guard);
        Replace(g_guards, -guard, 0);
    } else {
        // It stays for what the command left: reaped at a later start or at the end.
        Replace(g_guards, -guard, guard);
    }
    if (status == -1)
        errno = error;
    return status;
}

int RunGuardedShell(const std::string& guard, const char* command)
{
    sigset_t atDefault;
    const IgnoredInterrupts ignored(atDefault);
    GuardedShell shell = Start(guard, command, -1, -1, &atDefault);
    if (shell.guard < 0)
        return -1;
    return WaitGuardedShell(shell);
}

void EndChildGroup(int graceMilliseconds) noexcept
{
    g_ended.store(true);
    const int write = g_endWrite.exchange(-1);
    if (write >= 0)
        close(write);
    const int64_t started = Milliseconds();
    if (g_childCount.load() > 0)
        for (std::atomic<pid_t>& slot : g_children)
            if (const pid_t pid = slot.load(); pid > 0)
                kill(pid, SIGTERM);
    const auto anyRuns = [](std::atomic<pid_t>* slots, bool guards) {
        bool runs = false;
        for (int i = 0; i < kSlots; ++i) {
            const pid_t pid = slots[i].load();
            if (pid != 0)
                runs = (guards ? GuardRuns(slots[i]) : Runs(pid)) || runs;
        }
        return runs;
    };
    while (Milliseconds() - started < graceMilliseconds && (anyRuns(g_children, false) || anyRuns(g_guards, true)))
        Pause();
    if (g_childCount.load() > 0)
        for (std::atomic<pid_t>& slot : g_children)
            if (const pid_t pid = slot.load(); pid > 0 && Runs(pid))
                kill(pid, SIGKILL);
    // The guards send SIGKILL after the same grace: given a second more.
    while (Milliseconds() - started < graceMilliseconds + 1000 && anyRuns(g_guards, true))
        Pause();
}

}  // namespace Platform
