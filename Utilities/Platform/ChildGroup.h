#pragma once

#include <sys/types.h>

#include <string>

// The processes a script starts, ended with the program however it ends (its normal end, the
// user's Quitter, a second termination signal, the display lost).
// - A script's command (os.execute, io.popen) runs under a guard, a small program of ours
//   (KylCommandGuard, beside the program) that is its shell's parent and its descendants' reaper:
//   whatever they become (background jobs, sessions of their own, double forks), the guard finds
//   and ends them when the program ends them here or when the program is gone, and it ends by
//   itself once none is left. Nothing of the program's memory stays in it. The command stays in
//   the program's process group: started from a terminal, it reads the terminal and gets its
//   Ctrl+C as under the C library's system and popen.
// - The processes Platform's starts run and wait for (RunProcess, ChildProcess, a connected
//   process) while the thread that starts them joins the group are sent SIGTERM, then SIGKILL
//   after the grace. A detached start (StartProcess: a viewer, a document opened) is the
//   user's and stays.
namespace Platform {

// What the guards and EndChildGroup give the processes between SIGTERM and SIGKILL.
inline constexpr int kChildGraceMilliseconds = 300;

// Whether the processes this thread starts from now join the group (the waited starts of
// ProcessLauncher); answers the setting it replaces.
bool JoinChildGroup(bool join) noexcept;
bool InChildGroup() noexcept;

// A waited start's child, from its start to its reaping (ProcessLauncher). Async-signal-safe.
void AddToChildGroup(pid_t pid) noexcept;
void RemoveFromChildGroup(pid_t pid) noexcept;

// A command under its guard: the guard's id and the descriptor its report comes on.
struct GuardedShell {
    pid_t guard = -1;
    int report = -1;
};

// "/bin/sh -c command" under the guard program `guard` (a full path), as the C library's popen
// starts it: this process's environment, folder, signal mask, and dispositions (ignored ones
// stay ignored; handled ones are at their defaults), and no descriptor of this process but the
// three streams (not even those of other commands: a background job keeps no pipe of another
// command open). `input` or `output` (not both), when not negative, becomes its standard input
// or output (the descriptor given stays open here). Answers a guard of -1, errno set, when it
// cannot be started. Started once the group was ended, its guard ends it at once.
GuardedShell StartGuardedShell(const std::string& guard, const char* command, int input, int output);

// Waits for the shell's end: its wait status, as pclose answers it; -1 with errno set when it
// is unknown. The guard is reaped here, or later once the processes the command left are gone.
int WaitGuardedShell(GuardedShell& shell);

// The command as the C library's system runs it, under `guard`: SIGINT and SIGQUIT ignored by
// this process while it waits and at their defaults in the shell unless this process ignored
// them. Answers its wait status, or -1 with errno set.
int RunGuardedShell(const std::string& guard, const char* command);

// Ends every process of the group: the guards are told (they end their commands' processes,
// SIGTERM, the grace, SIGKILL), the waited starts are sent SIGTERM then SIGKILL after
// `graceMilliseconds`; returns once all are gone or about a second past the grace. A command
// started later is ended at once by its guard. Async-signal-safe: no lock, no allocation.
void EndChildGroup(int graceMilliseconds = kChildGraceMilliseconds) noexcept;

}  // namespace Platform
