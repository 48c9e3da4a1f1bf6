#pragma once

// A process-wide "the program has been asked to end" flag (SIGTERM, SIGINT). The signal side sets
// it; long steps on the GUI thread (a running script above all) read it at their next look at the
// clock and end themselves, so the exit road can run. Both functions are async-signal-safe and
// may be called from any thread.
namespace Platform {

void RequestTermination() noexcept;
bool TerminationRequested() noexcept;
// Tests only: forget an earlier request.
void ClearTerminationRequest() noexcept;

}  // namespace Platform
