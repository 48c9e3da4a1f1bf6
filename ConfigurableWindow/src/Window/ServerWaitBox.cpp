#include "ConfigurableWindow/src/Window/ServerWaitBox.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/thread.h>

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/UserStop.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"
#include "Utilities/CodePage.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/HelperBox.h"

namespace ServerWaitBox {

namespace {

// After "Attendre", how much longer the wait goes before the box comes again.
constexpr int kShownAgainAfterMs = 10000;
// After "Interrompre", how long the statement may still wait before the box comes again.
constexpr int kShownAgainAfterStopMs = 3000;

// The GUI thread's wait, between the hook's first call and its end (-1).
struct Wait {
    std::unique_ptr<HelperBox> box;
    // How long the statement must have waited for the box to show (again).
    int showFromMs = 0;
    // No box any more for this wait: nothing to stop, or none can show.
    bool over = false;
    // Between the wait's first call and its end.
    bool told = false;
    // Why the last box could not show, logged once.
    std::string logged;
    // The helper's environment, read at the installation (the display's variables).
    std::vector<std::string> environment;
};

Wait& GuiWait()
{
    static Wait& wait = *new Wait;
    return wait;
}

std::string Text(const char* text)
{
    return CodePage::ToUtf8(TranslatedString(text).GetCString());
}

void LogOnce(Wait& wait, const std::string& why)
{
    if (why == wait.logged)
        return;
    wait.logged = why;
    try {
        MyException::Log("ServerWaitBox", MyException::ERROR,
                         MyString("No box says that the program waits for the server: %s", why.c_str()));
    } catch (...) {
        // The hook must not raise: the statement goes on without its box.
    }
}

void OnWait(PostgresqlDataBase& engine, int waitedMs)
{
    if (!wxIsMainThread())
        return;
    Wait& wait = GuiWait();
    // The box covers the wait while it can show: the script watch asks nothing about it meanwhile.
    const auto over = [&wait] {
        wait.over = true;
        LuaWatchdog::WaitBoxCovers(false);
    };
    if (waitedMs < 0) {
        wait.box.reset();
        wait.showFromMs = 0;
        wait.over = false;
        wait.told = false;
        LuaWatchdog::WaitBoxCovers(false);
        return;
    }
    if (!wait.told) {
        wait.told = true;
        UserStop::Forget();
        LuaWatchdog::WaitBoxCovers(true);
    }
    if (wait.box != nullptr) {
        const std::optional<char> answer = wait.box->Answer();
        if (!answer)
            return;
        const int status = wait.box->End();
        wait.box.reset();
        if (*answer == 'q') {
            // The stop goes on its own thread and returns at once; a statement still waiting
            // past it (a server that cannot be told yet) shows its box again. A connection
            // being made is given up; a statement answered meanwhile has nothing to stop. Its
            // failure is the user's stop, told as such.
            UserStop::Asked();
            if (engine.Cancel())
                wait.showFromMs = waitedMs + kShownAgainAfterStopMs;
            else
                over();
        } else if (*answer == 'w') {
            wait.showFromMs = waitedMs + kShownAgainAfterMs;
        } else {
            LogOnce(wait, std::string(*answer == 'n' ? "no display could show the box" : "the box ended without an answer") +
                              " (status " + std::to_string(status) + ")");
            over();
        }
        return;
    }
    if (wait.over || waitedMs < wait.showFromMs)
        return;
    std::string error;
    bool missing = false;
    wait.box = HelperBox::Show(Text("Attente du serveur"),
                               Text("Le serveur n'a pas encore repondu : le programme attend sa reponse.\n\n"
                                    "Interrompre arrete cette operation; rien de ce qui est affiche n'est perdu."),
                               Text("&Attendre"), Text("&Interrompre"), wait.environment, error, missing);
    if (wait.box == nullptr) {
        LogOnce(wait, error);
        over();
    }
}

}  // namespace

void Install()
{
    GuiWait().environment = HelperBox::OwnEnvironment();
    PostgresqlDataBase::SetWaitHook(&OnWait);
}

}  // namespace ServerWaitBox
