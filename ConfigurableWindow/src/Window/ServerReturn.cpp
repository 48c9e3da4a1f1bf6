#include "ConfigurableWindow/src/Window/ServerReturn.h"

#include <utility>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ServerReturn {

namespace {

bool awaiting = false;
// The user chose to try again from the box of the last failure reported: the retry ran at once,
// and no failure reported since means it went through.
bool retried = false;

// Counts the modal dialogs shown, so that the box never comes over another.
class ShownModals : public wxModalDialogHook {
public:
    ShownModals() { Register(); }
    int shown = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++shown;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --shown; }
};

ShownModals& Modals()
{
    // Lives to the end of the process: the toolkit's hook list outlives any window.
    static ShownModals* modals = new ShownModals;
    return *modals;
}

// Registered before any other hook, so asked last: a dialog another hook answers is never
// shown, and this one then counts neither its start nor its end.
[[maybe_unused]] ShownModals& registeredFirst = Modals();

void TryToTell();

// On the watch's thread: only queued for the GUI thread.
void Answered() noexcept
{
    try {
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->CallAfter([] { TryToTell(); });
    } catch (...) {
        // Unqueued: the watch tells again at its next interval.
    }
}

// Asked again a little later, on the GUI thread: a dialog is up, or the server is not back.
void TryLater()
{
    static wxTimer* timer = nullptr;
    if (timer == nullptr) {
        timer = new wxTimer;
        timer->Bind(wxEVT_TIMER, [](wxTimerEvent&) { TryToTell(); });
    }
    timer->StartOnce(1000);
}

void TryToTell()
{
    if (!awaiting)
        return;
    if (Modals().shown > 0) {
        TryLater();
        return;
    }
    bool back = false;
    try {
        back = PostgresqlDataBase::ConnectLostAgain();
    } catch (const MyException&) {
        // The client library cannot be had: nothing can come back.
        back = false;
    }
    // Not back yet: the watch tells again.
    if (!back)
        return;
    awaiting = false;
    PostgresqlDataBase::EndServerWatch(&Answered);
    MyException::Log("ServerReturn", MyException::INFO, MyString("%s", "The server answers again"));
    if (std::exchange(retried, false))
        return;
    MyMessageDialog::Box(wxString(TranslatedString("La connexion au serveur est retablie.")),
                         wxString(TranslatedString("Connexion retablie")), wxOK | wxICON_INFORMATION, nullptr);
}

}  // namespace

void AfterToldFailure(const MyException& failure)
{
    retried = false;
    const auto* known = dynamic_cast<const DataBase::Failure*>(&failure);
    if (known == nullptr || known->GetKind() != DataBase::Failure::Kind::Unreachable)
        return;
    // Only a connection lost now can come back.
    try {
        if (!PostgresqlDataBase::HasLostConnection())
            return;
    } catch (const MyException&) {
        return;
    }
    awaiting = true;
    PostgresqlDataBase::WatchForServer(&Answered);
}

void AfterRetryChosen()
{
    retried = awaiting;
}

bool IsAwaiting()
{
    return awaiting;
}

}  // namespace ServerReturn
