#pragma once

// Keys and clicks that reach the program while its GUI thread is busy wait in the display's
// queue, and the first window that takes them after the wait is whatever shows next: a box
// shown right after a long statement would be answered by a Return or an Escape typed during
// it. GUI thread only.
namespace QueuedInput {

// Drops the key and button events waiting in the display's queue now; every other event
// waiting there is handled as the event loop would. Events that arrive while it runs are left.
void DropWaiting();
// Reads in what the display server holds for the program now, after a round trip, every event
// left queued in its order: an exposure, of which the toolkit makes no event, marks the area
// its window must draw again.
void ReadIn();

}  // namespace QueuedInput
