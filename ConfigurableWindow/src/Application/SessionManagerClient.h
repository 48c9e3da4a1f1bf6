#pragma once

namespace Application {

// The end of the desktop session. X11 session managers (those of GNOME, Xfce, KDE Plasma, LXQt,
// also under their Wayland sessions for X11 clients) announce it through XSMP to the clients
// registered with the manager that SESSION_MANAGER names; a session without one ends its
// programs by SIGTERM, which WatchTerminationSignals follows.
//
// Registers the program with that manager, as a client never restarted by a later session. A
// logout's "save yourself" is answered at once, saving nothing: the user may still cancel the
// logout, and nobody could be asked then anyway. Its "die" takes the path of SIGTERM (the boxes
// shown end, then the exit path, where nobody is asked). Without SESSION_MANAGER, or when the
// manager cannot be reached, nothing is done and one line says why; a manager lost later is
// left alone. GUI thread only; a second call does nothing.
void FollowSessionManager();

// The manager told that the program is gone (its connection closed), as it waits to be told
// after "die"; nothing without a connection. The exit path's last step. GUI thread only.
void LeaveSessionManager();

}  // namespace Application
