#include "Utilities/Platform/ChildGroup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Utilities/Platform/GuardRequest.h"
#include "Utilities/Platform/ProgramFile.h"

extern char** environ;

namespace Platform {

namespace {

thread_local bool t_join = false;

// Lock-free tables, read by the end from any thread or a signal's handler. More waited starts
// at once than the table holds are not waited for at the end.
const int kSlots = 256;
std::atomic<pid_t> g_children[kSlots];
std::atomic<int> g_childCount{0};

// The guard of this process's commands (its keeper, this process's child): its id (0 when none
// runs). Started, sent to and found lost under the lock; the end reads the id.
std::mutex& g_guardLock = *new std::mutex;
std::atomic<pid_t> g_guard{0};

}  // namespace

// One guard as this process talks to it: its request socket, on which its reports come back,
// and the reports read there that their waiters have not taken yet. Kept while it is the guard
// of new commands or commands of it are not waited for, so that one socket serves them all.
struct GuardLink {
    pid_t pid = 0;
    int socket = -1;
    bool grouped = false;      // its keeper and commands are in the commands' group
    // Guard lock: commands not yet waited for; lost with its keeper killed and no group to end
    // what they left.
    size_t waiting = 0;
    bool leftRunning = false;
    // Under `lock`.
    std::mutex lock;
    std::condition_variable changed;
    bool reading = false;      // a waiter reads the socket for all of them
    bool lost = false;         // the socket closed: no report comes any more
    std::unordered_map<uint64_t, GuardReport> reports;

    ~GuardLink()
    {
        if (socket >= 0)
            close(socket);
    }
};

namespace {

// Guard lock: every link kept, the current one (null: the next command starts a guard) and
// the number of the last command sent.
std::vector<GuardLink*>& g_links = *new std::vector<GuardLink*>;
GuardLink* g_link = nullptr;
uint64_t g_lastId = 0;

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

// Whether the child `pid` ended (or was reaped already). Reaps nothing.
bool Exited(pid_t pid) noexcept
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

// The commands' own control group (cgroup v2), a child of this process's, where the system lets
// this process make one (a desktop's delegated user tree, a root): each guard's keeper enters it
// before it starts anything, so every process a command starts stays in it whatever its parents
// become, and the commands are ended by the group even when the guard and its keeper were both
// killed. A keeper that ends leaves it and removes it once it is empty. Its paths are found at
// the first command (guard lock held), for the end to use in a signal's handler.
struct CommandsGroup {
    std::atomic<bool> found{false};
    char folder[PATH_MAX] = {};
    char procs[PATH_MAX] = {};
    char events[PATH_MAX] = {};
    char kill[PATH_MAX] = {};
    char parentProcs[PATH_MAX] = {};
};
CommandsGroup g_group;
bool g_groupTried = false;

// This process's cgroup v2 folder, from its cgroup and the hierarchy's mount; empty when it has
// none or the hierarchy is not mounted here.
std::string OwnGroupFolder()
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    std::string own;
    while (std::getline(groups, line))
        if (line.rfind("0::", 0) == 0)
            own = line.substr(3);
    if (own.empty() || own.find(" (deleted)") != std::string::npos)
        return {};
    std::ifstream mounts("/proc/self/mountinfo");
    while (std::getline(mounts, line)) {
        // id parent major:minor root mount-point options [optional fields] - type source options
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos || line.compare(separator + 3, 8, "cgroup2 ") != 0)
            continue;
        char root[PATH_MAX] = {};
        char point[PATH_MAX] = {};
        if (std::sscanf(line.c_str(), "%*s %*s %*s %4095s %4095s", root, point) != 2)
            continue;
        const std::string base(root);
        if (base == "/")
            return std::string(point) + (own == "/" ? "" : own);
        if (own.rfind(base, 0) == 0 && (own.size() == base.size() || own[base.size()] == '/'))
            return std::string(point) + own.substr(base.size());
    }
    return {};
}

bool GroupPath(char* into, const std::string& folder, const char* file)
{
    return std::snprintf(into, PATH_MAX, "%s%s", folder.c_str(), file) < PATH_MAX;
}

void FindCommandsGroup()
{
    if (g_groupTried)
        return;
    g_groupTried = true;
    const std::string own = OwnGroupFolder();
    if (own.empty())
        return;
    const std::string folder = own + "/kyl-commands-" + std::to_string(getpid());
    if (GroupPath(g_group.folder, folder, "") && GroupPath(g_group.procs, folder, "/cgroup.procs") &&
        GroupPath(g_group.events, folder, "/cgroup.events") && GroupPath(g_group.kill, folder, "/cgroup.kill") &&
        GroupPath(g_group.parentProcs, own, "/cgroup.procs"))
        g_group.found.store(true);
}

// The group made (again, after a keeper that ended removed it) for a new keeper: the descriptors
// of its cgroup.procs and of this process's, or false when the system does not let this process
// make or use it (no cgroup.kill before Linux 5.14). Guard lock held.
bool OpenCommandsGroup(int& procs, int& parentProcs)
{
    procs = parentProcs = -1;
    FindCommandsGroup();
    if (!g_group.found.load())
        return false;
    // A folder of an earlier process of this number (ended by SIGKILL) is taken over.
    if (mkdir(g_group.folder, 0755) != 0 && errno != EEXIST)
        return false;
    if (access(g_group.kill, W_OK) == 0) {
        procs = MoveAboveStreams(open(g_group.procs, O_WRONLY | O_CLOEXEC));
        parentProcs = MoveAboveStreams(open(g_group.parentProcs, O_WRONLY | O_CLOEXEC));
    }
    if (procs >= 0 && parentProcs >= 0)
        return true;
    if (procs >= 0)
        close(procs);
    if (parentProcs >= 0)
        close(parentProcs);
    procs = parentProcs = -1;
    rmdir(g_group.folder);
    return false;
}

// Whether a process is left in the commands' group. Async-signal-safe.
bool GroupPopulated() noexcept
{
    const int events = open(g_group.events, O_RDONLY | O_CLOEXEC);
    if (events < 0)
        return false;
    char text[256];
    const ssize_t got = read(events, text, sizeof text - 1);
    close(events);
    if (got <= 0)
        return false;
    text[got] = '\0';
    return std::strstr(text, "populated 1") != nullptr;
}

// `signal` sent to every process of the commands' group. Async-signal-safe.
void SignalGroup(int signal) noexcept
{
    const int procs = open(g_group.procs, O_RDONLY | O_CLOEXEC);
    if (procs < 0)
        return;
    char text[4096];
    pid_t pid = 0;
    for (ssize_t got; (got = read(procs, text, sizeof text)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            if (text[i] >= '0' && text[i] <= '9') {
                pid = pid * 10 + (text[i] - '0');
            } else {
                if (pid > 0)
                    kill(pid, signal);
                pid = 0;
            }
        }
    }
    if (pid > 0)
        kill(pid, signal);
    close(procs);
}

// Ends what is left in the commands' group: SIGTERM (and SIGCONT for the stopped), the grace,
// then SIGKILL to all of it at once; returns once it is empty or about a second past the grace.
// Async-signal-safe.
void EndGroup(int graceMilliseconds) noexcept
{
    if (!g_group.found.load() || !GroupPopulated())
        return;
    const int64_t begun = Milliseconds();
    SignalGroup(SIGTERM);
    SignalGroup(SIGCONT);
    while (Milliseconds() - begun < graceMilliseconds && GroupPopulated())
        Pause();
    const int kill = open(g_group.kill, O_WRONLY | O_CLOEXEC);
    while (kill >= 0 && GroupPopulated()) {
        while (write(kill, "1", 1) < 0 && errno == EINTR) {
        }
        if (Milliseconds() - begun >= graceMilliseconds + 1000)
            break;
        Pause();
    }
    if (kill >= 0)
        close(kill);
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

// The guard, started unless one runs; false with errno set when it cannot be. Lock held.
bool StartGuard(const ProgramFile& guard)
{
    if (g_link != nullptr)
        return true;
    const int end = EndForGuards();
    if (end < 0)
        return false;
    int pair[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    const int ours = MoveAboveStreams(pair[0]);
    const int theirs = MoveAboveStreams(pair[1]);
    int procs = -1;
    int parentProcs = -1;
    const bool grouped = OpenCommandsGroup(procs, parentProcs);
    int error = ours < 0 || theirs < 0 ? EMFILE : 0;
    if (error == 0) {
        // The guard sets its own signals; it starts with none blocked and all at their defaults.
        std::vector<ChildDescriptor> descriptors = {{3, end}, {4, theirs}};
        if (grouped) {
            descriptors.push_back({5, procs});
            descriptors.push_back({6, parentProcs});
        }
        std::vector<std::string> arguments = {std::to_string(kChildGraceMilliseconds)};
        if (grouped)
            arguments.emplace_back(g_group.folder);
        const pid_t pid = StartProgramFile(guard, arguments, environ, descriptors, grouped ? 7 : 5, error);
        if (pid > 0) {
            auto* link = new GuardLink;
            link->pid = pid;
            link->socket = ours;
            link->grouped = grouped;
            g_links.push_back(link);
            g_link = link;
            g_guard.store(pid);
        }
    }
    if (theirs >= 0)
        close(theirs);
    if (procs >= 0)
        close(procs);
    if (parentProcs >= 0)
        close(parentProcs);
    if (error != 0) {
        if (ours >= 0)
            close(ours);
        errno = error;
        return false;
    }
    return true;
}

// The guard of `link` went (its socket closed): reaped once its keeper ended what it left, and
// what is left in the commands' group (the keeper was killed with the guard) ended. The next
// command starts a new one. Lock held.
void GuardLost(GuardLink* link)
{
    if (link == nullptr || link != g_link)
        return;
    g_link = nullptr;
    {
        const std::lock_guard<std::mutex> held(link->lock);
        link->lost = true;
    }
    link->changed.notify_all();
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(link->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A keeper that ended by itself ended what the guard left first.
    link->leftRunning = !link->grouped && !(reaped == link->pid && WIFEXITED(status));
    EndGroup(kChildGraceMilliseconds);
    if (g_group.found.load())
        rmdir(g_group.folder);
    g_guard.store(0);
}

// One command of `link` waited for. Lock held.
void Release(GuardLink* link)
{
    if (--link->waiting > 0 || link == g_link)
        return;
    g_links.erase(std::find(g_links.begin(), g_links.end(), link));
    delete link;
}

bool Valid(int fd) noexcept { return fcntl(fd, F_GETFD) != -1; }

bool SendAll(int to, const char* text, size_t length) noexcept
{
    while (length > 0) {
        const ssize_t sent = send(to, text, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        text += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// One request on the current guard's socket; false when the guard is gone. Lock held.
bool Send(const GuardRequest& request, const int* fds, int count, const std::string& text)
{
    union {
        char buffer[CMSG_SPACE(sizeof(int) * kMostPassed)];
        struct cmsghdr align;
    } control;
    std::memset(&control, 0, sizeof control);
    struct iovec part = {const_cast<GuardRequest*>(&request), sizeof request};
    struct msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (count > 0) {
        message.msg_control = control.buffer;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * static_cast<size_t>(count));
        struct cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * static_cast<size_t>(count));
        std::memcpy(CMSG_DATA(header), fds, sizeof(int) * static_cast<size_t>(count));
    }
    const int to = g_link->socket;
    ssize_t sent;
    while ((sent = sendmsg(to, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (sent < 0)
        return false;
    return SendAll(to, reinterpret_cast<const char*>(&request) + sent, sizeof request - static_cast<size_t>(sent)) &&
           SendAll(to, text.data(), text.size());
}

GuardedShell Start(const ProgramFile& guard, const char* command, int input, int output, const sigset_t* atDefault)
{
    GuardedShell shell;
    if (g_ended.load()) {
        errno = ECANCELED;
        return shell;
    }
    GuardRequest request;
    for (int signal = 1; signal < NSIG && signal <= 64; ++signal) {
        struct sigaction action = {};
        if (sigaction(signal, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
            action.sa_handler == SIG_IGN && (atDefault == nullptr || !sigismember(atDefault, signal)))
            request.ignored |= uint64_t(1) << (signal - 1);
    }
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int signal = 1; signal < NSIG && signal <= 64; ++signal)
        if (sigismember(&mask, signal) == 1)
            request.blocked |= uint64_t(1) << (signal - 1);
    std::string text(command);
    text.push_back('\0');
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        text.append(*variable);
        text.push_back('\0');
        ++request.variables;
    }
    request.textBytes = static_cast<uint32_t>(text.size());

    const int folder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    int fds[kMostPassed] = {};
    int count = 0;
    const int streams[3] = {input >= 0 ? input : STDIN_FILENO, output >= 0 ? output : STDOUT_FILENO, STDERR_FILENO};
    const uint32_t bits[3] = {kPassedInput, kPassedOutput, kPassedError};
    for (int stream = 0; stream < 3; ++stream) {
        if (Valid(streams[stream])) {
            fds[count++] = streams[stream];
            request.passed |= bits[stream];
        }
    }
    if (folder >= 0) {
        fds[count++] = folder;
        request.passed |= kPassedFolder;
    }
    int error = 0;
    {
        const std::lock_guard<std::mutex> held(g_guardLock);
        // A guard found gone is replaced once.
        for (int attempt = 0; attempt < 2 && shell.link == nullptr; ++attempt) {
            if (!StartGuard(guard)) {
                error = errno;
                break;
            }
            request.id = ++g_lastId;
            if (Send(request, fds, count, text)) {
                shell.guard = g_link->pid;
                shell.id = request.id;
                shell.link = g_link;
                ++g_link->waiting;
            } else {
                GuardLost(g_link);
            }
        }
        if (shell.link == nullptr && error == 0)
            error = ECHILD;
    }
    if (folder >= 0)
        close(folder);
    if (shell.link == nullptr)
        errno = error;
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

GuardedShell StartGuardedShell(const ProgramFile& guard, const char* command, int input, int output)
{
    return Start(guard, command, input, output, nullptr);
}

bool AwaitGuardedStream(const GuardedShell& shell, int fd, short events)
{
    GuardLink* link = shell.link;
    if (link == nullptr)
        return true;
    for (;;) {
        // The socket's hangup alone: what comes on it is the waiters' to read.
        struct pollfd watch[2] = {{fd, events, 0}, {link->socket, 0, 0}};
        if (poll(watch, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return true;
        }
        if (watch[0].revents != 0)
            return true;
        if ((watch[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            const std::lock_guard<std::mutex> held(g_guardLock);
            GuardLost(link);
            return false;
        }
    }
}

int WaitGuardedShell(GuardedShell& shell, bool* lost, bool* leftRunning)
{
    if (lost != nullptr)
        *lost = false;
    if (leftRunning != nullptr)
        *leftRunning = false;
    GuardLink* link = shell.link;
    const uint64_t id = shell.id;
    shell = GuardedShell();
    if (link == nullptr) {
        errno = ECHILD;
        return -1;
    }
    GuardReport report;
    bool reported = false;
    {
        // One waiter at a time reads the socket, for every waiter of the guard.
        std::unique_lock<std::mutex> held(link->lock);
        for (;;) {
            const auto found = link->reports.find(id);
            if (found != link->reports.end()) {
                report = found->second;
                link->reports.erase(found);
                reported = true;
                break;
            }
            if (link->lost)
                break;
            if (link->reading) {
                link->changed.wait(held);
                continue;
            }
            link->reading = true;
            held.unlock();
            GuardReport got;
            size_t done = 0;
            while (done < sizeof got) {
                const ssize_t count = read(link->socket, reinterpret_cast<char*>(&got) + done, sizeof got - done);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
                done += static_cast<size_t>(count);
            }
            held.lock();
            link->reading = false;
            if (done == sizeof got)
                link->reports[got.id] = got;
            else
                link->lost = true;
            link->changed.notify_all();
        }
    }
    const std::lock_guard<std::mutex> held(g_guardLock);
    if (!reported) {
        // Only the guard writes on the socket: it went before the shell's end, and its keeper
        // (or the commands' group) ends what it left.
        GuardLost(link);
        if (lost != nullptr)
            *lost = true;
        if (leftRunning != nullptr)
            *leftRunning = link->leftRunning;
        Release(link);
        errno = ECHILD;
        return -1;
    }
    Release(link);
    if (report.status == -1)
        errno = report.error;
    return report.status;
}

int RunGuardedShell(const ProgramFile& guard, const char* command, bool* lost, bool* leftRunning)
{
    if (lost != nullptr)
        *lost = false;
    if (leftRunning != nullptr)
        *leftRunning = false;
    sigset_t atDefault;
    const IgnoredInterrupts ignored(atDefault);
    GuardedShell shell = Start(guard, command, -1, -1, &atDefault);
    if (shell.guard < 0)
        return -1;
    return WaitGuardedShell(shell, lost, leftRunning);
}

void EndChildGroup(int graceMilliseconds) noexcept
{
    g_ended.store(true);
    const pid_t guard = g_guard.load();
    const int write = g_endWrite.exchange(-1);
    if (write >= 0)
        close(write);
    const int64_t begun = Milliseconds();
    if (g_childCount.load() > 0)
        for (std::atomic<pid_t>& slot : g_children)
            if (const pid_t pid = slot.load(); pid > 0)
                kill(pid, SIGTERM);
    const auto childrenRun = [] {
        bool runs = false;
        if (g_childCount.load() > 0)
            for (std::atomic<pid_t>& slot : g_children)
                if (const pid_t pid = slot.load(); pid > 0)
                    runs = !Exited(pid) || runs;
        return runs;
    };
    const auto guardRuns = [guard] { return guard > 0 && !Exited(guard); };
    while (Milliseconds() - begun < graceMilliseconds && (childrenRun() || guardRuns()))
        Pause();
    if (g_childCount.load() > 0)
        for (std::atomic<pid_t>& slot : g_children)
            if (const pid_t pid = slot.load(); pid > 0 && !Exited(pid))
                kill(pid, SIGKILL);
    // The guard sends SIGKILL after the same grace: given a second more.
    while (Milliseconds() - begun < graceMilliseconds + 1000 && guardRuns())
        Pause();
    // What no guard ends any more: a guard lost with its keeper, before anyone found it lost.
    EndGroup(graceMilliseconds);
    if (g_group.found.load())
        rmdir(g_group.folder);
}

}  // namespace Platform
