#pragma once

#include <functional>
#include <memory>

#include <wx/event.h>
#include <wx/timer.h>

#include "ConfigurableWindow/src/Application/ApplicationLaunch.h"
#include "ConfigurableWindow/src/Application/SynchronisationManager.h"

class wxFrame;
class wxWindowDestroyEvent;

namespace ConfigurableWindow {
class MainWindow;
}

namespace Application {

// The running application: made once its launch succeeded, it starts the program's parts in
// order, shows the main window and owns the one path out of the program. GUI thread only; at
// most one lives at a time.
//
// The exit path is taken once, whatever starts it: the confirmed close of the main window,
// SIGTERM or SIGINT, a script's os.exit (asked first as that close asks what cannot be saved),
// or an error that is not even an exception reaching the top. It closes every top-level
// window without asking (their hosts save what they hold; what cannot be saved is logged),
// lets the closed windows go (their records write their history and pending rows as they
// end), stops the timers, writes every pending row and the configuration, then calls the
// `ended` function given at construction with the exit status. The owner then destroys the
// object, which releases the launch's lock; the databases close with the singleton registry.
//
// While it lives, any other error that leaves a piece of work of the event loop (a handler, a
// queued call, an idle handler, a timer) is reported in the user's words and the program goes on:
// it installs the EventGuard handler (Utilities/EventGuard.h), and gives back the one it found.
class ApplicationObject : public wxEvtHandler {
public:
    // Ends the event loop that runs the program (the program's: ExitMainLoop), with the
    // program's exit status.
    using Ended_t = std::function<void(int status)>;

    ApplicationObject(std::unique_ptr<ApplicationLaunch> launch, Ended_t ended);
    ~ApplicationObject() override;
    ApplicationObject(const ApplicationObject&) = delete;
    ApplicationObject& operator=(const ApplicationObject&) = delete;

    // The start-up, in order: the local database's version check, the synchronisation manager,
    // "Application : New Start" in the log, the hidden parent frame, the local database's cache
    // size, the services' hooks, this client's identity when it has none (stand-alone without
    // online services, else a first synchronisation), the start-up calls of the windows' layers
    // and the plug-ins, the timers, the online steps, the database views, the database check,
    // the "Empaqueter" command, then the main window, shown. From the plug-ins' activation until
    // the main window shows, a splash window ("ApplicationSplash") carries the program's name.
    // False when the program must not start: the reason is then shown, and ExitStatus is not 0.
    // Errors of the layers pass on.
    bool Start();

    // Takes the exit path with `status` now. A second call does nothing.
    void Exit(int status);
    // Takes it from the event loop, soon: for callers deep in an event handler or script.
    void RequestExit(int status);
    // The same for a script's exit (os.exit): first asked as a close of the main window asks
    // what cannot be saved (MainWindow::SavesEveryRecordOrIsLetGo); No leaves the program
    // open. One question at a time: while a box is up (the refusal that the click running the
    // script made as it moved the focus, say), it is asked once the box has been answered.
    void RequestAskedExit(int status);
    // The display's loss (DisplayLoss.h), on the GUI thread, deep in the toolkit's call that
    // found it; the process ends with status 1 once it returns. Nothing is asked, shown,
    // closed or destroyed: one line at ERROR says the loss, then, unless a write is under way
    // (its records logged as not saved, by table and id) or the exit path already runs, what
    // passes each window's save check is stored and logged as the exit path stores it
    // (MainWindow::StoreWhatPassesTheGates), the pending rows and the configuration written;
    // a last line at ERROR says the end.
    void EndWithoutTheDisplay(const char* display);

    // Shows "Probleme de l'application" with `what` and takes the exit path with status 1 from
    // the event loop (RequestExit), once the handler that raised has left the stack.
    void HandleTopLevelError(const wxString& what);
    // Shows "Probleme de l'application" with `what`, the box ended by SIGTERM or SIGINT once
    // their handlers are installed.
    static void ShowTopLevelError(const wxString& what);

    int ExitStatus() const { return m_exitStatus; }
    bool HasExited() const { return m_exited; }
    SynchronisationManager* GetSynchronisationManager() const { return m_manager.get(); }
    wxFrame* GetHiddenFrame() const { return m_hiddenFrame; }
    const ApplicationLaunch& Launch() const { return *m_launch; }

    // The living one, or null.
    static ApplicationObject* Current();

    // SIGTERM and SIGINT take the exit path with status 0, whatever box is shown: the request is
    // set at once (a running script ends at its next look at the clock), the boxes end first
    // and none is shown any more (see ShownDialogs), then the path is taken from the event
    // loop. A second signal meanwhile ends the process at once with status 1 (see
    // TerminationSignals.h). Installed by Start, once there is something to save, with the
    // answer to the display's loss (EndWithoutTheDisplay).
    static void InstallSignalHandlers();

private:
    void RunStartUpCalls();
    void RegisterPackCommand();
    void OnMainWindowDestroyed(wxWindowDestroyEvent& event);
    void AskExit(int status);

    std::unique_ptr<ApplicationLaunch> m_launch;
    Ended_t m_ended;
    std::unique_ptr<SynchronisationManager> m_manager;
    wxFrame* m_hiddenFrame = nullptr;
    ConfigurableWindow::MainWindow* m_mainWindow = nullptr;
    int m_exitStatus = 0;
    bool m_exited = false;
    bool m_exiting = false;
    // The event loop's error handler this object's own replaced while it lives.
    bool (*m_previousGuard)() = nullptr;
    // An asked exit waiting for the boxes up to be answered, and its status.
    wxTimer m_askLater;
    int m_askedStatus = 0;
};

}  // namespace Application
