#pragma once

#include <string>
#include <vector>

#include "Utilities/Platform/ProgramFile.h"

namespace Platform {

// A program of ours (`program`, given `arguments` after its name) started from its open file
// with one end of a connected stream socket as its descriptor 3 (the three standard streams on
// /dev/null), the other end here (close-on-exec), so that it serves requests for as long as it
// runs. `environment` ("NAME=value" each) is its whole environment: none of this process's
// variables is passed on. It is not reaped in the background: EndConnectedProcess ends it.
// `pid` is -1 when it could not be started. Defined beside the other process starts
// (ProcessLauncher.cpp).
struct ConnectedProcess_t {
    int pid = -1;
    int socket = -1;
};
ConnectedProcess_t StartConnectedProcess(const ProgramFile& program, const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment);
// Waits up to `graceMilliseconds` for `process` to end, kills it (SIGKILL) if it has not,
// reaps it and closes this end; returns its status as RunProcess does. `process` is then empty.
int EndConnectedProcess(ConnectedProcess_t& process, int graceMilliseconds);
// True while `process` is stopped by a signal (SIGSTOP, a terminal's stop signals): it does
// nothing until another process continues it. Asked of the kernel (waitid), which reports the
// stop without reaping it; only the thread group that started `process` may ask.
bool ConnectedProcessStopped(const ConnectedProcess_t& process);

}  // namespace Platform
