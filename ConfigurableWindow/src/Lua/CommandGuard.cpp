// The guard of a script's commands (os.execute, io.popen): a small program of its own, one per
// program, started at the first command, so that nothing of the program's memory is held while
// a command runs, a command costs one start of the shell as under the C library's system, and
// every process a command starts can be ended with the program.
//
// KylCommandGuard <grace milliseconds> [<group folder>]: descriptor 3 is the program's end
// (readable or closed once the program ended or ended its children; the guard never writes
// there), 4 the socket of its requests (Platform/GuardRequest.h). With a group folder, the
// commands' own control group (cgroup v2), 5 is its cgroup.procs, which the keeper enters before
// it starts anything, and 6 the cgroup.procs of the program's group, where the keeper goes back
// at its end to remove the folder once nothing is left in it. For each request it spawns "/bin/sh -c <command>" as
// its child with the streams, folder, environment, signal mask and dispositions the request gives
// and no other descriptor, and writes the shell's wait status on the socket once the shell ended.
//
// Two processes: the keeper, the one the program started, forks the guard proper and only
// waits. Both are their children's reapers (PR_SET_CHILD_SUBREAPER), so that the guard stays the
// ancestor of everything the shells start, in the background, in a session or group of its own,
// after a double fork, and reaps them as they end; and what a guard that was killed leaves comes
// back to the keeper, which ends it and ends itself (the program then answers that the commands
// were lost and starts a new guard at its next command). A keeper killed ends the guard
// (PR_SET_PDEATHSIG). At the program's end (3 or the socket closed), or on SIGTERM, the guard
// sends every process below it SIGTERM (and SIGCONT, for the stopped ones), gives them the grace,
// then SIGKILL until none is left, and ends; the keeper then ends too. SIGINT, SIGQUIT, SIGHUP and
// SIGPIPE end neither: they are the commands'. Both stay in the program's process group, so that
// a command started from a terminal reads it and gets its Ctrl+C as under the C library's system.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Utilities/Platform/GuardRequest.h"
#include "Utilities/Platform/ProcessTree.h"

namespace {

const int kProgramEnd = 3;
const int kRequests = 4;
const int kCommandsGroup = 5;
const int kProgramsGroup = 6;
// The commands' group's folder, for the keeper to remove at its end; null without one.
const char* g_groupFolder = nullptr;
bool g_keeper = false;
// How long SIGKILL is sent again at most, for processes that fork faster than they end.
const int64_t kKillMilliseconds = 5000;

// The shells running, each with the program's number of its command.
struct Shell {
    pid_t pid;
    uint64_t id;
};
std::vector<Shell> g_shells;

int64_t Now()
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Report(uint64_t id, int status, int error)
{
    Platform::GuardReport report;
    report.id = id;
    report.status = status;
    report.error = error;
    const char* bytes = reinterpret_cast<const char*>(&report);
    size_t done = 0;
    while (done < sizeof report) {
        const ssize_t written = send(kRequests, bytes + done, sizeof report - done, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
}

// Reaps every child that ended, reporting the shells; answers whether any child is left.
bool Reap()
{
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            for (size_t i = 0; i < g_shells.size(); ++i) {
                if (g_shells[i].pid == pid) {
                    Report(g_shells[i].id, status, 0);
                    g_shells.erase(g_shells.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            continue;
        }
        if (pid < 0 && errno == EINTR)
            continue;
        return pid == 0;
    }
}

// Waits up to `milliseconds` for a child's end (or any signal of `signals`).
void AwaitChild(int signals, int64_t milliseconds)
{
    struct pollfd watch = {signals, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(milliseconds)) > 0) {
        struct signalfd_siginfo info;
        while (read(signals, &info, sizeof info) < 0 && errno == EINTR) {
        }
    }
}

// The keeper, once nothing is left below it: out of the commands' group, which is removed when
// empty (a process another path left in it keeps it).
void LeaveGroup()
{
    if (!g_keeper || g_groupFolder == nullptr)
        return;
    const std::string self = std::to_string(getpid());
    while (write(kProgramsGroup, self.data(), self.size()) < 0 && errno == EINTR) {
    }
    rmdir(g_groupFolder);
}

[[noreturn]] void EndAll(int signals, int64_t grace)
{
    // No request is taken any more; the reports of the shells ended still go out.
    shutdown(kRequests, SHUT_RD);
    for (const pid_t pid : Platform::ProcessesBelow(getpid(), true)) {
        kill(pid, SIGTERM);
        kill(pid, SIGCONT);
    }
    const int64_t graceEnds = Now() + grace;
    while (Reap()) {
        const int64_t left = graceEnds - Now();
        if (left <= 0)
            break;
        AwaitChild(signals, left);
    }
    const int64_t killEnds = Now() + kKillMilliseconds;
    for (;;) {
        const std::vector<pid_t> left = Platform::ProcessesBelow(getpid(), true);
        for (const pid_t pid : left)
            kill(pid, SIGKILL);
        if (!Reap() && left.empty())
            break;
        if (Now() >= killEnds)
            break;
        AwaitChild(signals, 10);
    }
    Reap();
    LeaveGroup();
    _exit(0);
}

bool ReadAll(int from, char* into, size_t length)
{
    while (length > 0) {
        const ssize_t got = read(from, into, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

// The signals the guard ignores itself; each other one the request ignores is ignored here
// only while its shell starts (a spawn keeps what the starting process ignores).
const int kIgnoredHere[] = {SIGINT, SIGQUIT, SIGHUP, SIGPIPE};

bool IgnoredHere(int signal)
{
    for (const int ignored : kIgnoredHere)
        if (ignored == signal)
            return true;
    return false;
}

// Starts the request's shell: its id, or -1 with errno set.
pid_t StartShell(const Platform::GuardRequest& request, const int* streams, int folder, const char* command,
                 char** environment)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) {
        errno = error;
        return -1;
    }
    if ((error = posix_spawn_file_actions_init(&actions)) != 0) {
        posix_spawnattr_destroy(&attributes);
        errno = error;
        return -1;
    }
    sigset_t blocked;
    sigset_t atDefault;
    sigemptyset(&blocked);
    sigfillset(&atDefault);
    // SIGCHLD is the guard's own: never ignored here, where its shells would vanish unreaped.
    struct sigaction before[65];
    bool changed[65] = {};
    for (int signal = 1; signal < NSIG && signal <= 64; ++signal) {
        if ((request.blocked >> (signal - 1)) & 1)
            sigaddset(&blocked, signal);
        if (((request.ignored >> (signal - 1)) & 1) == 0 || signal == SIGCHLD)
            continue;
        sigdelset(&atDefault, signal);
        if (IgnoredHere(signal))
            continue;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        changed[signal] = sigaction(signal, &ignore, &before[signal]) == 0;
    }
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setsigdefault(&attributes, &atDefault);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (folder >= 0)
        error = posix_spawn_file_actions_addfchdir_np(&actions, folder);
    // The received descriptors lie above the streams (the guard's own are open on /dev/null).
    for (int stream = 0; stream <= 2 && error == 0; ++stream)
        error = streams[stream] < 0 ? posix_spawn_file_actions_addclose(&actions, stream)
                                    : posix_spawn_file_actions_adddup2(&actions, streams[stream], stream);
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    if (error == 0) {
        char* arguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command), nullptr};
        error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, arguments, environment);
    }
    for (int signal = 1; signal <= 64; ++signal)
        if (changed[signal])
            sigaction(signal, &before[signal], nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

// Takes one request and starts its shell; false when the program is gone (or sent no request
// of this program's).
bool TakeRequest()
{
    Platform::GuardRequest request;
    union {
        char buffer[CMSG_SPACE(sizeof(int) * Platform::kMostPassed)];
        struct cmsghdr align;
    } control;
    struct iovec part = {&request, sizeof request};
    struct msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.buffer;
    message.msg_controllen = sizeof control.buffer;
    ssize_t got;
    while ((got = recvmsg(kRequests, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
        return false;
    int received[Platform::kMostPassed];
    int count = 0;
    for (struct cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t fds = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < fds; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (count < Platform::kMostPassed)
                received[count++] = fd;
            else
                close(fd);
        }
    }
    const auto closeReceived = [&] {
        for (int i = 0; i < count; ++i)
            close(received[i]);
    };
    if (static_cast<size_t>(got) < sizeof request &&
        !ReadAll(kRequests, reinterpret_cast<char*>(&request) + got, sizeof request - static_cast<size_t>(got))) {
        closeReceived();
        return false;
    }
    // Kept from one request to the next: the guard's memory stays the size of its largest.
    static std::string text;
    text.assign(request.textBytes, '\0');
    if (request.magic != Platform::kGuardRequestMagic || !ReadAll(kRequests, text.data(), text.size()) ||
        text.empty() || text.back() != '\0') {
        closeReceived();
        return false;
    }
    // The descriptors in the request's order: the streams it names, the folder.
    int at = 0;
    int streams[3] = {-1, -1, -1};
    const uint32_t bits[3] = {Platform::kPassedInput, Platform::kPassedOutput, Platform::kPassedError};
    for (int stream = 0; stream < 3; ++stream)
        if ((request.passed & bits[stream]) != 0 && at < count)
            streams[stream] = received[at++];
    const int folder = (request.passed & Platform::kPassedFolder) != 0 && at < count ? received[at++] : -1;
    static std::vector<char*> environment;
    environment.clear();
    const char* command = text.data();
    for (size_t i = std::strlen(command) + 1; i < text.size(); i += std::strlen(text.data() + i) + 1)
        environment.push_back(text.data() + i);
    environment.push_back(nullptr);

    const pid_t pid = StartShell(request, streams, folder, command, environment.data());
    const int error = errno;
    closeReceived();
    if (pid < 0)
        Report(request.id, -1, error);
    else
        g_shells.push_back({pid, request.id});
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 127;
    const int64_t grace = std::strtol(argv[1], nullptr, 10);
    fcntl(kProgramEnd, F_SETFD, FD_CLOEXEC);
    fcntl(kRequests, F_SETFD, FD_CLOEXEC);
    if (argc == 3 && fcntl(kCommandsGroup, F_GETFD) != -1 && fcntl(kProgramsGroup, F_GETFD) != -1) {
        fcntl(kProgramsGroup, F_SETFD, FD_CLOEXEC);
        // Before the fork: the guard and all it starts are born in the group.
        const std::string self = std::to_string(getpid());
        while (write(kCommandsGroup, self.data(), self.size()) < 0 && errno == EINTR) {
        }
        g_groupFolder = argv[2];
    }
    close(kCommandsGroup);
    // The keeper's; a fork does not keep it, the guard sets its own.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGTERM);
    sigprocmask(SIG_BLOCK, &watched, nullptr);
    // An ignored signal never reaches the descriptor, and an ignored SIGCHLD reaps by itself:
    // whatever the program gave, both are the guard's own here.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &plain, nullptr);
    sigaction(SIGTERM, &plain, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : kIgnoredHere)
        sigaction(signal, &ignore, nullptr);
    // The commands' streams come with their requests: a reader waits for its processes alone.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int stream = 0; stream <= 2; ++stream)
            dup2(null, stream);
        close(null);
    }
    const pid_t keeper = getpid();
    const pid_t guard = fork();
    if (guard < 0)
        return 127;
    const int signals = signalfd(-1, &watched, SFD_CLOEXEC);
    if (guard > 0) {
        // The keeper: once the guard went, however, what is left below it is ended.
        g_keeper = true;
        close(kProgramEnd);
        close(kRequests);
        for (;;) {
            struct pollfd watch = {signals, POLLIN, 0};
            if (poll(&watch, 1, signals >= 0 ? -1 : 100) < 0 && errno == EINTR)
                continue;
            if (signals >= 0 && (watch.revents & POLLIN) != 0) {
                struct signalfd_siginfo info;
                if (read(signals, &info, sizeof info) == sizeof info && info.ssi_signo == SIGTERM)
                    EndAll(signals, grace);
            }
            int status = 0;
            pid_t ended;
            while ((ended = waitpid(-1, &status, WNOHANG)) > 0)
                if (ended == guard)
                    EndAll(signals, grace);
            if (ended < 0 && errno == ECHILD) {
                LeaveGroup();
                return 0;
            }
        }
    }
    // The guard proper: its keeper gone, it ends everything as on SIGTERM.
    close(kProgramsGroup);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != keeper)
        EndAll(signals, grace);

    for (;;) {
        struct pollfd watch[3] = {{kProgramEnd, POLLIN, 0}, {kRequests, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(watch, signals >= 0 ? 3 : 2, signals >= 0 ? -1 : 100) < 0 && errno == EINTR)
            continue;
        if (watch[0].revents != 0)
            EndAll(signals, grace);
        if (signals >= 0 && (watch[2].revents & POLLIN) != 0) {
            struct signalfd_siginfo info;
            if (read(signals, &info, sizeof info) == sizeof info && info.ssi_signo == SIGTERM)
                EndAll(signals, grace);
        }
        Reap();
        if (watch[1].revents != 0 && !TakeRequest())
            EndAll(signals, grace);
    }
}
