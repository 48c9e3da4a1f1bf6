#include "Utilities/Platform/ChildGroup.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>

extern char** environ;

namespace Platform {

namespace {

std::atomic<pid_t> g_group{0};
thread_local bool t_join = false;

// The group's leader, in the child of a fork of a process with other threads: only calls that
// are safe there. Every signal at its default and none blocked (the program's handlers are not
// for it), no descriptor, and gone once its parent is.
[[noreturn]] void Lead(pid_t parent, bool tiedToParent)
{
    setpgid(0, 0);
    if (tiedToParent)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    syscall(SYS_close_range, 0u, ~0u, 0u);
    const struct timespec second = {1, 0};
    while (getppid() == parent)
        nanosleep(&second, nullptr);
    _exit(0);
}

pid_t MakeGroup()
{
    const pid_t parent = getpid();
    // The kernel ends the leader at once with the thread that made it: the main thread's end is
    // the process's. Made by another, it looks for its parent each second.
    const bool mainThread = static_cast<pid_t>(syscall(SYS_gettid)) == parent;
    const pid_t leader = fork();
    if (leader == 0)
        Lead(parent, mainThread);
    if (leader < 0)
        return 0;
    // Also here, so that the group exists before the first child asks to join it.
    setpgid(leader, leader);
    return leader;
}

}  // namespace

bool JoinChildGroup(bool join) noexcept
{
    const bool was = t_join;
    t_join = join;
    return was;
}

pid_t ChildGroupOfThisThread()
{
    if (!t_join)
        return 0;
    static std::mutex& lock = *new std::mutex;
    const std::lock_guard<std::mutex> held(lock);
    pid_t group = g_group.load();
    // A leader that someone reaped leaves no group to join: a new one is made.
    if (group > 0 && kill(-group, 0) != 0 && errno == ESRCH)
        group = 0;
    if (group <= 0) {
        group = MakeGroup();
        g_group.store(group);
    }
    return group;
}

pid_t ChildGroup() noexcept { return g_group.load(); }

void SignalChildGroup(int signal) noexcept
{
    const pid_t group = g_group.load();
    if (group > 0)
        kill(-group, signal);
}

void EndChildGroup(int graceMilliseconds) noexcept
{
    const pid_t group = g_group.load();
    if (group <= 0)
        return;
    kill(-group, SIGTERM);
    struct timespec left = {graceMilliseconds / 1000, static_cast<long>(graceMilliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    kill(-group, SIGKILL);
}

pid_t SpawnShell(const char* command, int input, int output)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    if (posix_spawnattr_init(&attributes) != 0)
        return -1;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attributes);
        return -1;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (const pid_t group = ChildGroupOfThisThread(); group > 0) {
        posix_spawnattr_setpgroup(&attributes, group);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    bool ready = true;
    if (input >= 0)
        ready = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0;
    if (output >= 0)
        ready = ready && posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0;
    pid_t pid = -1;
    int error = ENOMEM;
    if (ready) {
        char shell[] = "sh";
        char option[] = "-c";
        char* arguments[] = {shell, option, const_cast<char*>(command), nullptr};
        error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, arguments, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

}  // namespace Platform
