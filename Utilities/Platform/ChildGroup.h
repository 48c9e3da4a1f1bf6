#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "Utilities/Platform/ProgramFile.h"

// The processes a script starts, ended with the program however it ends (its normal end, the
// user's Quitter, a termination signal, the display lost).
// - A script's commands (os.execute, io.popen) run under the command guard, a small program of
//   ours (KylCommandGuard, beside the program), one per program, started at the first command:
//   it is each command's shell's parent and its descendants' reaper, so that whatever they become
//   (background jobs, sessions of their own, double forks), the guard reaps them and ends them
//   when the program ends them here or when the program is gone. Nothing of the program's memory
//   stays in it. The commands stay in the program's process group: started from a terminal, they
//   read the terminal and get its Ctrl+C as under the C library's system and popen.
// - A guard killed leaves what it started to its keeper, the process of the guard's program this
//   process started, which ends it; the commands then answer that they were lost, and the next
//   command starts a new guard.
// - Where the system lets this process make a control group below its own (cgroup v2 with
//   cgroup.kill: a desktop's delegated user tree, a root), the keeper and all the commands start
//   are in it, whatever their parents become: what the guard and its keeper killed together
//   leave is ended from there once the guard is found lost, or at the end. Elsewhere the keeper
//   alone does it, and a guard killed with its keeper lets its commands go.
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

struct GuardLink;

// A command under the guard: the guard's id (-1: none), the command's number and the guard's
// link, whose one socket carries the reports of all its commands (a command holds no descriptor
// of its own).
struct GuardedShell {
    pid_t guard = -1;
    uint64_t id = 0;
    GuardLink* link = nullptr;
};

// "/bin/sh -c command" under the guard program `guard` (its open file, which every start of a
// guard runs: at the first command and again after a guard was lost), as the C library's popen starts it: this process's
// environment, folder, this thread's signal mask, and dispositions (ignored ones stay ignored;
// handled ones are at their defaults), and no descriptor of this process but the three streams
// (not even those of other commands: a background job keeps no pipe of another command open).
// `input` or `output` (not both), when not negative, becomes its standard input or output (the
// descriptor given stays open here). Answers a guard of -1, errno set, when it cannot be
// started: the guard's own start's error, or ECANCELED once the group was ended.
GuardedShell StartGuardedShell(const ProgramFile& guard, const char* command, int input, int output);

// Waits for the shell's end: its wait status, as pclose answers it; -1 with errno set when it
// is unknown. When the guard was lost before it reported, `lost` (when given) is set, and the
// answer is -1 with ECHILD; what it left is ended by its keeper or the commands' group, else
// (both killed, no group) `leftRunning` (when given) is set: those processes may still run.
// Any thread; `shell` is waited for once.
int WaitGuardedShell(GuardedShell& shell, bool* lost = nullptr, bool* leftRunning = nullptr);

// Waits until `fd` (a stream of the shell, not yet waited for) is ready for poll's `events`,
// or answers false at once when the guard of `shell` is lost meanwhile (handled as
// WaitGuardedShell handles it, which then answers lost): a read or write of the command's
// stream never outwaits a command no guard holds.
bool AwaitGuardedStream(const GuardedShell& shell, int fd, short events);

// The command as the C library's system runs it, under `guard`: SIGINT and SIGQUIT ignored by
// this process while it waits and at their defaults in the shell unless this process ignored
// them. Answers its wait status, or -1 with errno set (and `lost` as WaitGuardedShell sets it).
int RunGuardedShell(const ProgramFile& guard, const char* command, bool* lost = nullptr, bool* leftRunning = nullptr);

// Ends every process of the group: the guard is asked first (it ends the commands' processes,
// SIGTERM, the grace, SIGKILL), the waited starts are sent SIGTERM then SIGKILL after
// `graceMilliseconds`; returns once all are gone or about a second
// past the grace. A command is refused from then on. Async-signal-safe: no lock, no allocation;
// its cost follows the processes the scripts started.
void EndChildGroup(int graceMilliseconds = kChildGraceMilliseconds) noexcept;

}  // namespace Platform
