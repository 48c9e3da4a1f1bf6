#pragma once

// The screen as the program's windows stand now, for a caller about to wait without running the
// event loop (a statement sent again right after its failure box was answered): the display
// server gets every request made so far (a box's window taken off among them) and the windows
// it uncovered are drawn again, rather than at the loop's next turn, after the wait. Only the
// drawing is done here: every event waiting stays queued, in order, for the loop. GUI thread
// only; nothing without a display.
namespace ShownNow {

void Update();

}  // namespace ShownNow
