#pragma once

namespace Application {

// The start of the program: called first by main() (and by test programs that start helpers),
// before the toolkit, any thread or any window exists, with main()'s arguments (UTF-8). It
// tunes the process heap first (TuneProcessHeap), then serves the helper modes in which the
// program restarts itself: in a helper mode the process does that work only and ends here; for
// an ordinary start it returns.
void RunHelperModes(int argc, char** argv);

}  // namespace Application
