#pragma once

namespace Application {

// The helper modes in which the program restarts itself. Called first by main() (and by test
// programs that start helpers), before the toolkit or any window exists, with main()'s
// arguments (UTF-8). In a helper mode the process does that work only and ends here; for an
// ordinary start it returns.
void RunHelperModes(int argc, char** argv);

}  // namespace Application
