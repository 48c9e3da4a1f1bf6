#pragma once

namespace Application {

// The end of the desktop session. X11 session managers (those of GNOME, Xfce, KDE Plasma, LXQt,
// also under their Wayland sessions for X11 clients) announce it through XSMP to the clients
// registered with the manager that SESSION_MANAGER names; GNOME's also on the session bus
// (SessionBusClient.h); a session without one ends its programs by SIGTERM, which
// WatchTerminationSignals follows.
//
// Registers the program with each manager there is, as a client never restarted by a later
// session. A logout's "save yourself" is answered at once, saving nothing: the user may still
// cancel the logout, and nobody could be asked then anyway. Its "die" takes the path of SIGTERM
// (the boxes shown end, then the exit path, where nobody is asked). Without SESSION_MANAGER, or
// when the manager cannot be reached, nothing is done over XSMP and one line says why; the
// session bus alike; a manager lost later is left alone. GUI thread only; a second call does
// nothing.
void FollowSessionManager();

// The session's end as one of its managers tells it: one line and the path of SIGTERM, the
// first time only; once the program ends, whoever asked it, nothing more (a manager that
// speaks both XSMP and D-Bus tells the end on both). GUI thread only.
void EndWithTheSession();

// The managers notified that the program is gone (the D-Bus manager's EndSession answered, the
// connections closed), as they wait to be notified once the records are stored; nothing without a
// connection. The exit path's last step. GUI thread only.
void LeaveSessionManager();

}  // namespace Application
