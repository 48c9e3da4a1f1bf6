#pragma once

// The start-up dispatch of the program's helper modes, in which the program restarts itself
// to do one piece of work in a separate process. Called first of all by main() (and by every
// test program that starts a helper), before any toolkit initialisation: a GUI toolkit needs
// a display just to start, and a helper has none.
//
// When the command line is one of a helper mode, runs that mode and never returns: the helper
// ends the process itself (status 0), or the process ends with status 1 when the helper
// cannot start. Otherwise returns and start-up goes on normally.
void DispatchHelperProcesses(int argc, char** argv);
