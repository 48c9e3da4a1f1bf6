#pragma once

class MyException;

// The user's own stop of the statement the GUI thread waits for (the wait box's "Interrompre",
// ServerWaitBox.h). The statement then fails as Cancelled, as a stop the server makes on its own
// does (a time limit, an administrator's); this note lets whoever reports that failure say the
// user asked for it. GUI thread only; raises nothing.
namespace UserStop {

// The user asked to stop the statement waited for now.
void Asked() noexcept;
// A new wait is told: a stop asked before says nothing of its statement.
void Forget() noexcept;
// Whether `failure` is the end of a statement the user stopped: a DataBase::Failure of kind
// Cancelled, after Asked and before the next Forget.
bool Ended(const MyException& failure) noexcept;

}  // namespace UserStop
