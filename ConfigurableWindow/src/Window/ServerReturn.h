#pragma once

class MyException;

// Says once, in a box of its own ("Connexion retablie"), that the remote server answers again
// after the user was informed it was out of reach; nothing for a loss the user never saw (one the
// engine mended on its own, such as a restart while the program was idle).
//
// After a reported loss the server watch runs for it; once the server answers, the lost
// connections are made again on the GUI thread (a connection attempt is bounded) and the box
// comes once no modal dialog is shown. A loss reported again before that asks nothing more. GUI
// thread only.
namespace ServerReturn {

// Called where a failure is reported to the user: arms the box when `failure` says the server is
// out of reach (DataBase::Failure of kind Unreachable); anything else is ignored.
void AfterToldFailure(const MyException& failure);

// Called where the user chose to try again from the box of a failure just reported: when the
// server answers, the lost connections are made again as ever, but the box is left out if no
// failure was reported since, as the retry that went through showed that the server answers.
void AfterRetryChosen();

// Whether a reported loss waits for the server to answer (for tests).
bool IsAwaiting();

}  // namespace ServerReturn
