#pragma once

namespace Application {

// The connection to the X display lost (its server ended or gone out of reach). Xlib then calls
// its I/O error handler, which must not return; the toolkit's own ends the process with status
// 1 at once, nothing saved and nothing in the program's log. FollowDisplayLoss puts this one in
// its place: on the thread where Xlib found the loss it calls `onLoss` with the display's
// name, then ends the process with status 1 whatever `onLoss` did, running no exit handler
// (the toolkit's would talk to the display again).
// - `onLoss` runs on the GUI thread, deep in whatever call of the toolkit found the loss: it
//   must show, close and destroy nothing; what it asks of the display gets no answer.
// - Found on another thread, only one line goes to the log before the end.
// - A loss found again while `onLoss` runs (a call that still waited for the display) writes
//   one line and ends the process at once: a second answer to the loss would never come back.
// - A thread of its own watches the display's connection for its hangup, so that a loss found
//   while the GUI thread waits for a script's command (os.execute, a pipe read or closed) ends
//   the scripts' commands (Platform::EndChildGroup): the wait returns, and the GUI thread's next
//   call of the toolkit finds the loss and answers it as above.
// Nothing where the toolkit's display is not X11's. GUI thread, once the toolkit opened its
// display; a later call only replaces `onLoss`.
void FollowDisplayLoss(void (*onLoss)(const char* display));

}  // namespace Application
