#pragma once

// While a statement run on the GUI thread waits for the server's answer past a second (a long
// search, a record's read, a save, a script's query), the GUI thread cannot show anything: a
// box from the helper program (HelperBox.h) says that the program waits, and lets the user
// stop the statement. "Attendre" (the default) closes the box, which comes again 10 s later
// while the wait goes on; "Interrompre" asks the server to stop the statement
// (PostgresqlDataBase::Cancel, which returns at once: the request goes from a thread of its
// own), which then fails as cancelled, noted as the user's stop (UserStop.h) so that its
// caller's failure box says the user stopped it; a statement that still waits 3 s later (its
// server not told yet) shows the box again. The box goes as soon as the answer comes; it shows
// too while a connection is made. Statements of other threads show nothing, and a statement
// answered within a second shows no box. While the box covers a wait (it shows, or comes again
// after "Attendre" or a stop) the script watch shows no box of its own for it
// (LuaWatchdog::WaitBoxCovers).
namespace ServerWaitBox {

// Installs the engine's wait hook for every remote connection; on the GUI thread, once.
void Install();

}  // namespace ServerWaitBox
