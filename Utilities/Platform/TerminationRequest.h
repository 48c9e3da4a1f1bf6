#pragma once

// A process-wide "the program has been asked to end" flag (SIGTERM, SIGINT). The signal side sets
// it; long steps on the GUI thread (a running script above all) read it at their next look at the
// clock and end themselves, so the exit path can run. Both functions are async-signal-safe and
// may be called from any thread.
namespace Platform {

void RequestTermination() noexcept;
bool TerminationRequested() noexcept;
// `listener` is called by every RequestTermination once the flag is set, on the requesting
// thread or in a signal's handler, so it must be async-signal-safe itself: how a long step that
// looks at the flag only when notified (a script's watch) is notified. One listener; null removes it.
void SetTerminationListener(void (*listener)() noexcept) noexcept;
// Tests only: forget an earlier request.
void ClearTerminationRequest() noexcept;

}  // namespace Platform
