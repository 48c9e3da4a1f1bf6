#pragma once

namespace Application {

// The end of a GNOME session as its manager tells it on the session bus (the bus that
// DBUS_SESSION_BUS_ADDRESS names): the manager owns org.gnome.SessionManager and tells each
// client registered there through the ClientPrivate signals of the object it gave it.
//
// FollowSessionBus registers the program as the client of the desktop entry's id, on a
// connection of its own (the process-wide bus connection ends the process when the bus goes).
// A QueryEndSession is answered at once, ok, saving nothing: the logout may still be
// cancelled. EndSession and Stop take the path of SIGTERM (RequestTerminationAsSignalsDo); the
// answer that EndSession waits for is sent by LeaveSessionBus, the exit path's step after the
// records are stored. CancelEndSession changes nothing. The signals are handled on the GUI
// thread, in whichever loop turns there, through the event loop's guard.
//
// Without the variable, a bus that cannot be reached or no manager on it, nothing is followed
// and one line says why; answers false then. A bus lost later is left alone. GUI thread only;
// a call while following does nothing and answers true.
bool FollowSessionBus();

// Answers the EndSession received (ok), also one the manager sent before and the GUI thread has
// not dispatched yet, leaves the manager and closes the connection; nothing when nothing is
// followed. FollowSessionBus may follow again afterwards. GUI thread only.
void LeaveSessionBus();

// Whether FollowSessionBus registered and LeaveSessionBus has not run since.
bool FollowsSessionBus();

}  // namespace Application
