#pragma once

#include <sys/types.h>

// One process group for the children a thread starts while it asks so (the script runs of the
// GUI thread: their commands, pipes and the programs their functions start), so that they can be
// ended together with the program, their own children included, whatever their parent became.
// The group is led by a process of ours that only waits (it ends itself within a second of this
// process's end) and holds no descriptor of this process: the group lasts while none of the
// children runs, and no reader waits for an end of file because of it.
namespace Platform {

// Whether the processes this thread starts from now join the group (Platform's process starts
// and SpawnShell); answers the setting it replaces.
bool JoinChildGroup(bool join) noexcept;

// The group this thread's new children join: 0 when they join none (not asked, or the group
// cannot be made; they then stay in this process's group).
pid_t ChildGroupOfThisThread();

// The group made so far; 0 when none was.
pid_t ChildGroup() noexcept;

// Sends `signal` to every process of the group; nothing when no group was made.
// Async-signal-safe.
void SignalChildGroup(int signal) noexcept;

// Every process of the group is sent SIGTERM, given `graceMilliseconds`, then sent SIGKILL (the
// leader too: the group is gone after it). Async-signal-safe: no lock, no allocation. Nothing
// when no group was made.
void EndChildGroup(int graceMilliseconds) noexcept;

// "/bin/sh -c command" started as the C library's system and popen start it (this process's
// environment, signals at their defaults), in the group when this thread joins it. `input` or
// `output` (not both), when not negative, becomes the child's standard input or output (the
// descriptor given stays open here). Answers the child's id, or -1 with errno set.
pid_t SpawnShell(const char* command, int input, int output);

}  // namespace Platform
