// The guard of one command of a script (os.execute, io.popen): a small program of its own, so
// that nothing of the program's memory is held while the command runs, and so that every process
// the command starts can be ended with the program.
//
// KylCommandGuard <grace milliseconds> <command> runs "/bin/sh -c <command>" as its child, with
// the streams, environment, folder, signal mask and dispositions it was itself started with (the
// program sets them as the C library's system and popen set them), and no other descriptor.
// Descriptors: 0 to 2 are the command's streams (the guard itself holds none of them once the
// shell runs, so that a pipe's reader sees its end when the command's processes close it); 3 is
// the program's end: readable or closed once the program ended or ended its children (it never
// writes there); 4 receives, once the shell ended, its wait status (int), an error number (int:
// when the status is -1, why) and one byte, 1 when the guard ends at once, 0 when it stays for
// processes the command left behind.
//
// As its children's reaper (PR_SET_CHILD_SUBREAPER) the guard stays the ancestor of everything
// the shell starts, in the background, in a session or group of its own, after a double fork:
// it stays while any of them runs and ends when the last one did. At the program's end (3), or
// on SIGTERM, it sends every one of them SIGTERM (and SIGCONT, for the stopped ones), gives them
// the grace, then SIGKILL until none is left, and ends. SIGINT, SIGQUIT, SIGHUP and SIGPIPE
// do not end it: they are the command's.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Utilities/Platform/ProcessTree.h"

namespace {

const int kProgramEnd = 3;
const int kReport = 4;
// How long SIGKILL is sent again at most, for processes that fork faster than they end.
const int64_t kKillMilliseconds = 5000;

const int kChanged[] = {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTERM, SIGCHLD};
struct sigaction g_original[sizeof kChanged / sizeof kChanged[0]];
sigset_t g_originalMask;

pid_t g_shell = -1;
int g_shellStatus = -1;
bool g_shellEnded = false;
bool g_reported = false;

int64_t Now()
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Report(int status, int error, bool ending)
{
    if (g_reported)
        return;
    g_reported = true;
    unsigned char message[2 * sizeof(int) + 1];
    std::memcpy(message, &status, sizeof status);
    std::memcpy(message + sizeof status, &error, sizeof error);
    message[2 * sizeof(int)] = ending ? 1 : 0;
    size_t done = 0;
    while (done < sizeof message) {
        const ssize_t written = write(kReport, message + done, sizeof message - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    close(kReport);
}

// Reaps every child that ended; answers whether any is left.
bool Reap()
{
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            if (pid == g_shell) {
                g_shellStatus = status;
                g_shellEnded = true;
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

[[noreturn]] void EndAll(int signals, int64_t grace)
{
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
    if (g_shellEnded)
        Report(g_shellStatus, 0, true);
    _exit(0);
}

void RestoreForTheShell()
{
    for (size_t i = 0; i < sizeof kChanged / sizeof kChanged[0]; ++i)
        sigaction(kChanged[i], &g_original[i], nullptr);
    sigprocmask(SIG_SETMASK, &g_originalMask, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 127;
    const int64_t grace = std::strtol(argv[1], nullptr, 10);
    for (size_t i = 0; i < sizeof kChanged / sizeof kChanged[0]; ++i)
        sigaction(kChanged[i], nullptr, &g_original[i]);
    sigprocmask(SIG_SETMASK, nullptr, &g_originalMask);
    fcntl(kProgramEnd, F_SETFD, FD_CLOEXEC);
    fcntl(kReport, F_SETFD, FD_CLOEXEC);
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
    for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE})
        sigaction(signal, &ignore, nullptr);
    const int signals = signalfd(-1, &watched, SFD_CLOEXEC);

    g_shell = fork();
    if (g_shell == 0) {
        RestoreForTheShell();
        execl("/bin/sh", "sh", "-c", argv[2], static_cast<char*>(nullptr));
        _exit(127);
    }
    if (g_shell < 0) {
        Report(-1, errno, true);
        return 0;
    }
    // The command's streams are its own: a reader waits for its processes alone.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int stream = 0; stream <= 2; ++stream)
            dup2(null, stream);
        close(null);
    }

    for (;;) {
        struct pollfd watch[2] = {{kProgramEnd, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(watch, signals >= 0 ? 2 : 1, signals >= 0 ? -1 : 100) < 0 && errno == EINTR)
            continue;
        if (watch[0].revents != 0)
            EndAll(signals, grace);
        if (signals >= 0 && (watch[1].revents & POLLIN) != 0) {
            struct signalfd_siginfo info;
            if (read(signals, &info, sizeof info) == sizeof info && info.ssi_signo == SIGTERM)
                EndAll(signals, grace);
        }
        const bool left = Reap();
        if (g_shellEnded)
            Report(g_shellStatus, 0, !left);
        if (g_shellEnded && !left)
            return 0;
    }
}
