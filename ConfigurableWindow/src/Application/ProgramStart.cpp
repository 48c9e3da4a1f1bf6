#include "ConfigurableWindow/src/Application/ProgramStart.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <pango/pangocairo.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "ConfigurableWindow/src/Application/ApplicationFolders.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Platform/ChildGroup.h"
#include "Utilities/Platform/UserDataFolder.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/GuardedApp.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/PictureLater.h"
#include "Utilities/wxWidgets/Widgets/ProgramLanguageButtons.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"

namespace Application {

namespace {

// The program's icon: drawn, since desktops take the one of the program's .desktop entry. Its
// pixels are set directly: a device context would load the toolkit's fonts here, before
// anything else of the start could run while the font set-up runs on its own thread.
wxIcon MakeProgramIcon()
{
    constexpr int kSide = 32;
    wxImage image(kSide, kSide, false);
    image.SetRGB(wxRect(0, 0, kSide, kSide), 0x1f, 0x5f, 0x8f);
    image.SetRGB(wxRect(13, 6, 6, 20), 0xff, 0xff, 0xff);
    image.SetRGB(wxRect(6, 13, 20, 6), 0xff, 0xff, 0xff);
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

// The toolkit's font set-up (the font configuration read on a thread of its own, which the
// first text measured waits for) is started at once: the configuration, the database and the
// start's checks run meanwhile, and the splash's text finds it done.
void StartFontSetUp()
{
    pango_cairo_font_map_get_default();
}

wxString Utf8Text(const std::string& text)
{
    return wxString::FromUTF8(text);
}

wxString ExceptionText(const MyException& exception)
{
    return wxString(exception.GetClassName()) + " : " + wxString(exception.GetFunctionName()) + " -> " +
           wxString(exception.GetDescription());
}

void ShowRefusal(const std::string& name, const std::string& message)
{
    MyMessageDialog::Box(Utf8Text(message), Utf8Text(name), wxOK | wxICON_ERROR, nullptr);
}

// Set by the program (not by tests that run its start in their own process, whose log is
// theirs): the launch then sets the toolkit's log level from the application's configuration.
bool consoleFollowsLogLevel = false;

// The program's exit status, kept apart from the toolkit's application, which the toolkit
// deletes before wxEntry returns.
int programStatus = 0;

// Nothing of the program draws with OpenGL, yet the toolkit opens the display by probing it
// (loading and starting a GL driver), which is a good share of a start and of its exit. The
// probe is switched off through the toolkit's own setting, which it reads once, while the
// display opens; a value of the user's own holds. Afterwards the variable goes again, so that
// the processes the program starts (the web engine's, the programs it opens) get the user's
// environment.
const char* const kToolkitGl = "GDK_GL";
bool toolkitGlSet = false;

void KeepToolkitFromProbingGl()
{
    if (std::getenv(kToolkitGl) != nullptr)
        return;
    toolkitGlSet = setenv(kToolkitGl, "disable", 1) == 0;
}

void RestoreToolkitGl()
{
    if (toolkitGlSet)
        unsetenv(kToolkitGl);
    toolkitGlSet = false;
}

// The program's toolkit application.
class TulvoApp : public GuardedApp {
public:
    // Without a display the toolkit does not start; its own report of that would need a
    // display to show, so it is kept quiet and one line says why.
    bool Initialize(int& argc, wxChar** argv) override
    {
        bool initialised = false;
        {
            wxLogNull quiet;
            initialised = wxApp::Initialize(argc, argv);
        }
        if (!initialised) {
            const char* display = std::getenv("DISPLAY");
            std::fprintf(stderr, "Zorvane: no display could be opened (DISPLAY=%s)\n",
                         display != nullptr ? display : "");
            status = 1;
        }
        return initialised;
    }

    bool OnInit() override
    {
        RestoreToolkitGl();
        StartFontSetUp();
        wxInitAllImageHandlers();
        std::string error;
        if (!PrepareProcess(error)) {
            ShowRefusal("Zorvane", error);
            status = 1;
            return false;
        }
        try {
            EmbeddedPackage package;
            if (!EmbeddedPackage::FromProgram(package, error)) {
                ShowRefusal("Zorvane", error);
                status = 1;
                return false;
            }
            // No debug chatter while no configuration asked for it; the launch applies the
            // application's own.
            wxLog::SetLogLevel(wxLOG_Info);
            consoleFollowsLogLevel = true;
            Started_t started = StartApplication(package, [this](int exitStatus) {
                status = exitStatus;
                ExitMainLoop();
            });
            status = started.status;
            application = std::move(started.application);
            return application != nullptr && !application->HasExited();
        } catch (const MyException& exception) {
            Report(ExceptionText(exception));
        } catch (const std::exception& exception) {
            Report(wxString::FromUTF8(exception.what()));
        }
        return false;
    }

    int OnRun() override
    {
        wxApp::OnRun();
        return status;
    }

    int OnExit() override
    {
        // No picture is decoded for a window once the windows go.
        PictureLater::StopWorkers();
        // The lock goes last, once the databases are closed.
        std::unique_ptr<ApplicationObject> ending = std::move(application);
        if (ending)
            ending->Exit(status);
        ending.reset();
        return wxApp::OnExit();
    }

    // Once the application runs, its own handler (EventGuard) says the error and the program
    // goes on. Before it, during the launch's own dialogs, the error is reported and ends the start.
    bool OnExceptionInMainLoop() override
    {
        if (EventGuard::HandleInstalled())
            return true;
        try {
            throw;
        } catch (const MyException& exception) {
            Report(ExceptionText(exception));
        } catch (const std::exception& exception) {
            Report(wxString::FromUTF8(exception.what()));
        } catch (...) {
            Report(wxString("Unknown error"));
        }
        return true;
    }

    void OnUnhandledException() override
    {
        try {
            throw;
        } catch (...) {
            std::_Exit(1);
        }
    }

    int& status = programStatus;
    std::unique_ptr<ApplicationObject> application;

private:
    void Report(const wxString& what)
    {
        status = 1;
        if (application != nullptr) {
            application->HandleTopLevelError(what);
            return;
        }
        ApplicationObject::ShowTopLevelError(what);
        ExitMainLoop();
    }
};

}  // namespace

void FollowConfiguredLogLevel()
{
    wxLog::SetLogLevel(MyException::GetLogLevel("DEFAULT") <= MyException::DEBUG ? wxLOG_Max : wxLOG_Info);
}

bool PrepareProcess(std::string& error)
{
    wxTranslations::Set(NewProgramTranslations("fr"));
    InstallProgramTimeLocale();
    // The toolkit's own buttons follow the system's locale: they take the program's language.
    static ProgramLanguageButtons buttons;

    const char* home = std::getenv("KYL_HOME");
    if (home == nullptr || home[0] == '\0') {
        const std::optional<std::string> folder = Platform::UserDataFolder();
        if (!folder) {
            error = "No per-user data folder: set KYL_HOME, XDG_DATA_HOME or HOME";
            return false;
        }
        setenv("KYL_HOME", folder->c_str(), 1);
    } else {
        // Made when missing, a folder of the user's own as the default one is.
        Platform::CreatePrivateFolders(home);
    }
    RegisteringFrame::SetDefaultIcon(MakeProgramIcon());
    return true;
}

Started_t StartApplication(const EmbeddedPackage& package, ApplicationObject::Ended_t ended)
{
    Started_t started;
    std::string folder, error;
    switch (PrepareApplicationFolder(package, nullptr, folder, error)) {
    case FolderChoice_t::Cancelled:
        return started;
    case FolderChoice_t::Failed:
        ShowRefusal(package.information.name, error);
        started.status = 1;
        return started;
    case FolderChoice_t::Ready:
        break;
    }
    auto launch = std::make_unique<ApplicationLaunch>(package.information, folder);
    switch (launch->Launch(package.script)) {
    case ApplicationLaunch::SecondInstance:
        // This process has no window of its own: kept above every window, the box is not left
        // below the running program's, wherever a window manager stacks a newcomer.
        MyMessageDialog::Box(Utf8Text(launch->Message()), Utf8Text(package.information.name),
                     wxOK | wxICON_WARNING | wxSTAY_ON_TOP, nullptr);
        started.status = 2;
        return started;
    case ApplicationLaunch::Failed:
        ShowRefusal(package.information.name, launch->Message());
        started.status = 1;
        return started;
    case ApplicationLaunch::Cancelled:
        return started;
    case ApplicationLaunch::Launched:
        break;
    }
    if (consoleFollowsLogLevel)
        FollowConfiguredLogLevel();
    auto application = std::make_unique<ApplicationObject>(std::move(launch), std::move(ended));
    if (!application->Start()) {
        started.status = application->ExitStatus();
        return started;
    }
    started.application = std::move(application);
    return started;
}

int RunProgram(int argc, char** argv)
{
    {
        // The singleton registry outlives the toolkit's application: the databases, the
        // configuration and the scripts' states close with it, after the event loop and the
        // application object.
        MyStaticInitialisator registry;
        wxApp::SetInstance(new TulvoApp());
        KeepToolkitFromProbingGl();
        // The toolkit answers -1 for a refused OnInit, which is no status: the stored one counts.
        wxEntry(argc, argv);
    }
    // What the scripts started, their finalizers at the close included, goes with the program.
    Platform::EndChildGroup();
    return programStatus;
}

}  // namespace Application
