#pragma once

namespace Application {

// SIGTERM and SIGINT, seen however busy the GUI thread is: GLib's Unix signal sources (whose
// handler restarts the calls it interrupts) are dispatched on a thread of their own.
// - The first signal sets Platform::RequestTermination at once, so that a running script or a
//   long step ends at its next look; then `onRequest` is called on the GUI thread, from
//   whichever loop turns there (the main loop, or a box's own), again at each later turn while
//   it answers false.
// - A second signal writes one line to the exception log (given a second, since another
//   thread may hold the log) and ends the process at once with status 1. A request made
//   otherwise (RequestTerminationAsSignalsDo) counts as no signal: the first signal after it
//   only adds its line.
// The first call installs the watch for the rest of the process; a later call only replaces
// `onRequest`. GUI thread only.
void WatchTerminationSignals(bool (*onRequest)());

// What the first signal does, asked by another messenger of the end (the desktop session's
// manager): the request set, then `onRequest` called on the GUI thread as above. Once the
// request stands, nothing more. GUI thread; before WatchTerminationSignals, only the request.
void RequestTerminationAsSignalsDo();

}  // namespace Application
