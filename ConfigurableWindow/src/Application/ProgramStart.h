#pragma once

#include <memory>
#include <string>

#include "ConfigurableWindow/src/Application/ApplicationObject.h"
#include "ConfigurableWindow/src/Application/ApplicationPackage.h"

class wxWindow;

namespace Application {

// The steps of the program's start after the helper modes, before any label is made:
// the program's French catalogue in the toolkit's translations ("KYL_FR", through
// EmbeddedTranslationsLoader), "KYL_HOME" set to the per-user data folder when unset (the folder
// and its parents made with mode 0700 when missing, whichever it is), and the
// windows' default icon. False with `error` when there is no per-user data folder.
bool PrepareProcess(std::string& error);

// What StartApplication leaves.
struct Started_t {
    // Null when the program does not run: `status` is then its exit status (0 for a
    // cancelled wizard).
    std::unique_ptr<ApplicationObject> application;
    int status = 0;
};

// The package's application chosen or installed (the wizard), launched and started, its main
// window shown. Every refusal (a second instance, a launch that fails, a start that stops) is
// shown to the user before it returns. `ended` as ApplicationObject takes it. Errors of the
// layers pass on.
Started_t StartApplication(const EmbeddedPackage& package, ApplicationObject::Ended_t ended);

// The toolkit's log takes its debug and trace messages (what a developer reads on the console)
// only while the configuration's "LogLevel" puts the default threshold at DEBUG; the other
// levels are left as they are. The program's start calls it once the launch has read its
// application's configuration.
void FollowConfiguredLogLevel();

// The program: the toolkit's application object on main()'s arguments, which prepares the
// process, starts the program's own package and runs the event loop; returns the exit status.
int RunProgram(int argc, char** argv);

}  // namespace Application
