#include "ConfigurableWindow/src/Application/ApplicationObject.h"

#include <gdk/gdk.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/splash.h>
#include <wx/toplevel.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include <cstdint>
#include <exception>

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Application/DisplayLoss.h"
#include "ConfigurableWindow/src/Application/RemoteLaunch.h"
#include "ConfigurableWindow/src/Application/SessionManagerClient.h"
#include "ConfigurableWindow/src/Application/ShownDialogs.h"
#include "ConfigurableWindow/src/Application/ShellServices.h"
#include "ConfigurableWindow/src/Application/TerminationSignals.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/CheckDbVersion.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "ConfigurableWindow/src/Database/ViewGenerator.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/ConfigurableStringElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/SearchResultEntry.h"
#include "ConfigurableWindow/src/History/DbSanitize.h"
#include "ConfigurableWindow/src/Lua/LuaChildProcesses.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"
#include "ConfigurableWindow/src/Lua/WindowScripting.h"
#include "ConfigurableWindow/src/Plugins/Package.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ServerWaitBox.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MyException.h"
#include "Utilities/Platform/ChildGroup.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureReaderChannel.h"
#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

namespace Application {

namespace {

namespace CW = ::ConfigurableWindow;

ApplicationObject* current = nullptr;

// A termination request on the GUI thread: the boxes shown end first, the latest first, one
// per turn of the loop (an outer box's loop cannot end while an inner one runs); the path is
// then asked of the event loop, since a turn of a loop in the start-up (the splash's) may run
// this too. Without an application object ending the boxes is all there is.
bool EndOnTerminationRequest()
{
    if (ShownDialogs::EndLatest())
        return false;
    if (current != nullptr)
        current->RequestExit(0);
    return true;
}

wxString ExceptionText(const MyException& exception)
{
    return wxString(exception.GetClassName()) + " : " + wxString(exception.GetFunctionName()) + " -> " +
           wxString(exception.GetDescription());
}

// A database's failure in the user's words. The server's loss is reported once per loss: the reads
// that fail after it, while it is still out of reach, are logged only.
void TellFailure(const DataBase::Failure& failure)
{
    static uint64_t lossesTold = 0;
    if (failure.GetKind() == DataBase::Failure::Kind::Unreachable) {
        const uint64_t losses = PostgresqlDataBase::GetLossCount();
        if (losses == lossesTold && losses != 0)
            return;
        lossesTold = losses;
    }
    CW::ConfigurableWindow::TellFailedWrite(nullptr, failure, false, false);
}

// Every error that reaches the event loop from a user's path (an event handler, a queued
// call, an idle handler, a timer) is reported and the program goes on: only the user, a signal
// or the desktop's logout ends it. What is not even an exception ends it, reported first.
bool HandleEventLoopError()
{
    try {
        throw;
    } catch (const PostgresqlDataBase::Refused& refused) {
        // A statement the user refused, on a path whose caller did not answer it: reported, and
        // the program goes on with what was not written still pending.
        MyException::Log("Application", MyException::INFO, MyString("%s", "A write was refused by the user"));
        CW::ConfigurableWindow::TellRefusedWrite(nullptr, refused);
    } catch (const DataBase::Failure& failure) {
        TellFailure(failure);
    } catch (const CW::SearchCriterions::FailureTold&) {
        // Told already, and the user gave the search up.
    } catch (const MyException& exception) {
        ApplicationObject::ShowTopLevelError(ExceptionText(exception));
    } catch (const std::exception& exception) {
        ApplicationObject::ShowTopLevelError(wxString::FromUTF8(exception.what()));
    } catch (...) {
        if (current != nullptr)
            current->HandleTopLevelError(wxString("Unknown error"));
        else
            ApplicationObject::ShowTopLevelError(wxString("Unknown error"));
    }
    return true;
}

// Xlib's answer to the display's loss, on the GUI thread (DisplayLoss.h): the process ends
// after it.
void EndWithoutDisplay(const char* display)
{
    if (current != nullptr) {
        current->EndWithoutTheDisplay(display);
        return;
    }
    MyException::Log("Application", MyException::ERROR,
                     MyString("Application : the connection to the display %s was lost: the program ends (status 1)",
                              display));
}

void OrderlyExit(int status)
{
    if (current != nullptr)
        current->RequestAskedExit(status);
}

void PackApplication(const CW::TopLevelWindow::ActionCallbackData_t& data)
{
    const ApplicationObject* application = ApplicationObject::Current();
    if (application == nullptr)
        return;
    const ApplicationInformation_t& information = application->Launch().Information();
    const wxString caption(TranslatedString("Empaqueter l'application"));
    wxFileDialog dialog(data.parentWindow, caption, wxEmptyString, wxString::FromUTF8(information.name + ".zip"),
                        "*.zip", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    try {
        CW::Package::PackNewApplication(MyFileSystemAccess::GetFileName(MyString(dialog.GetPath())),
                                        MyString(wxString::FromUTF8(information.name)),
                                        MyString(wxString::FromUTF8(information.identifier)));
    } catch (const MyException& exception) {
        MyMessageDialog::Box(wxString(exception.GetDescription()), caption, wxOK | wxICON_ERROR, data.parentWindow);
        return;
    }
    MyMessageDialog::Box(wxString::Format(wxString(TranslatedString("L'application %s a ete empaquetee dans le fichier\n%s\n"
                                                            "(sa description info.xml et son script de creation "
                                                            "Tulvo.sql).")),
                                  wxString::FromUTF8(information.name), dialog.GetPath()),
                 caption, wxOK | wxICON_INFORMATION, data.parentWindow);
}

// Runs `step`; an exception is logged (it logs itself) and ends nothing: the exit path goes on.
template <class Step>
void ExitStep(Step step)
{
    try {
        step();
    } catch (const MyException&) {
    } catch (const std::exception& exception) {
        MyException::Log("Application", MyException::ERROR, MyString("%s", exception.what()));
    }
}

// The start-up's splash window: the program's name drawn on a plain card. It closes when it
// goes out of scope (the main window is shown, or the start-up failed) or at the user's click;
// it stays under the start-up's own dialogs.
class StartUpSplash {
public:
    explicit StartUpSplash(const wxString& name)
    {
        wxBitmap card(420, 180);
        {
            wxMemoryDC dc(card);
            dc.SetBackground(wxBrush(wxColour(245, 247, 250)));
            dc.Clear();
            dc.SetPen(wxPen(wxColour(40, 80, 140), 3));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(1, 1, card.GetWidth() - 2, card.GetHeight() - 2);
            dc.SetFont(wxFontInfo(28).Bold());
            dc.SetTextForeground(wxColour(40, 80, 140));
            const wxSize extent = dc.GetTextExtent(name);
            dc.DrawText(name, (card.GetWidth() - extent.x) / 2, (card.GetHeight() - extent.y) / 2);
        }
        m_window = new wxSplashScreen(card, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr, wxID_ANY,
                                      wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR);
        m_window->SetName("ApplicationSplash");
        // The start-up runs without the event loop: the card paints now or not at all.
        m_window->Update();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
    }
    ~StartUpSplash()
    {
        if (m_window)
            m_window->Destroy();
    }
    StartUpSplash(const StartUpSplash&) = delete;
    StartUpSplash& operator=(const StartUpSplash&) = delete;

private:
    wxWeakRef<wxSplashScreen> m_window;
};

// The helper programs beside the program (the box of the script watch, the picture reader, the
// guard of scripts' commands): a missing one is reported once, in the log and in a box, on the
// event loop's first turn. Without the box a script busy where no hook reaches ends the program
// at its bound; without the reader no picture shows; without the guard no command of a script
// runs.
void TellMissingHelperPrograms(const wxString& caption)
{
    wxString missing;
    for (const char* name : {LuaWatchdog::kBoxProgram, picturereader::PROGRAM, LuaChildProcesses::kGuardProgram}) {
        wxString error;
        if (LateLibrary::HelperProgram(name, error).Ok())
            continue;
        MyException::Log("Application", MyException::ERROR, MyString("%s", error.utf8_string().c_str()));
        missing += "\n" + error;
    }
    if (!missing.empty())
        MyMessageDialog::Box(wxString(TranslatedString("Un programme auxiliaire du logiciel manque :")) + missing,
                             caption, wxOK | wxICON_WARNING, nullptr);
}

}  // namespace

ApplicationObject::ApplicationObject(std::unique_ptr<ApplicationLaunch> launch, Ended_t ended)
    : m_launch(std::move(launch)), m_ended(std::move(ended)), m_askLater(this)
{
    current = this;
    m_previousGuard = EventGuard::Install(&HandleEventLoopError);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AskExit(m_askedStatus); }, m_askLater.GetId());
}

ApplicationObject::~ApplicationObject()
{
    if (!m_exited)
        Exit(m_exitStatus);
    if (Application::SetOrderlyExitHook(nullptr) != &OrderlyExit)
        Application::SetOrderlyExitHook(nullptr);
    if (m_launch)
        m_launch->ReleaseLock();
    EventGuard::Install(m_previousGuard);
    current = nullptr;
}

ApplicationObject* ApplicationObject::Current()
{
    return current;
}

void ApplicationObject::InstallSignalHandlers()
{
    ShownDialogs::Follow();
    WatchTerminationSignals(&EndOnTerminationRequest);
    FollowDisplayLoss(&EndWithoutDisplay);
}

bool ApplicationObject::Start()
{
    StaleTooltips::HideOnModalDialogs();
    CheckDbVersion::Check();
    m_manager = CreateSynchronisationManager();
    MyException::Log("Application", MyException::INFO, "Application : New Start");
    m_hiddenFrame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(m_launch->Information().name),
                                wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "ApplicationHiddenFrame");
    SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo())
        .Execute("pragma cache_size=50000");
    InstallServiceHooks();
    Application::SetOrderlyExitHook(&OrderlyExit);
    // Until here a signal ends the process at once: nothing is open that must be saved.
    InstallSignalHandlers();
    // The desktop session's end takes the signal's path.
    FollowSessionManager();

    // No facade works before this client has an identity.
    if (m_launch->NeedsIdentity()) {
        if (!ApplicationLaunch::OnlineServicesConfigured()) {
            TulvoSynchronize::ConfigureStandAlone();
        } else if (m_manager->Synchronise(m_hiddenFrame, true, false, false) != DbSync::SYNC_SUCCESS ||
                   m_launch->NeedsIdentity()) {
            wxMessageBox(wxString(TranslatedString(
                             "La premiere synchronisation avec le serveur a echoue : l'application ne peut pas demarrer.")),
                         wxString::FromUTF8(m_launch->Information().name), wxOK | wxICON_ERROR, nullptr);
            m_exitStatus = 1;
            Exit(1);
            return false;
        }
    }

    RunStartUpCalls();
    StartServiceTimers(*m_manager);
    CW::PluginManager::ActivatePlugins();
    const StartUpSplash splash(wxString::FromUTF8(m_launch->Information().name));
    RunOnlineSteps(m_hiddenFrame);
    DbSanitizeAtStartUp();
    RegisterPackCommand();

    m_mainWindow = &CW::MainWindow::GetInstance(InAdminMode(), *m_manager);
    m_mainWindow->Bind(wxEVT_DESTROY, &ApplicationObject::OnMainWindowDestroyed, this);
    RemoteLaunch::PublishAdapterAddresses(m_hiddenFrame);
    m_mainWindow->Show();
    // The readable views serve other programs that read the cache, nothing a window shows: they
    // are made on the event loop's first turn, the main window's mapping sent to the display
    // first. Made again only when they would differ: a plain start writes nothing. A failure
    // takes the main loop's error path.
    gdk_display_flush(gdk_display_get_default());
    CallAfter([] { CW::ViewGenerator::GenerateViewsWhenChanged(); });
    CallAfter([caption = wxString::FromUTF8(m_launch->Information().name)] { TellMissingHelperPrograms(caption); });
    return true;
}

void ApplicationObject::RunStartUpCalls()
{
    CW::TablesConfigurator::InstallMaskedTablesHook();
    CW::ConfiguratorDialogs::Install();
    CW::SelectionDialog::InstallParentChooser();
    CW::SearchResultEntry::InstallSearchFailureBox();
    ServerWaitBox::Install();
    CW::InstallWindowScripting();
    CW::ConfigurableStringElement::Register();
    // The plug-ins of the program's container load (none is activated yet), then the built-in
    // components register.
    CW::PluginManager::LoadEmbeddedPlugins();
    CW::PluginManager::RegisterAllPlugins();
}

void ApplicationObject::RegisterPackCommand()
{
    CW::MainWindow::MenuEntry entry;
    entry.label = TranslatedString("Empaqueter");
    entry.helpText = TranslatedString("Empaqueter l'application");
    entry.orderNumber = 504;
    entry.minimumMenuMode = 2;
    entry.callback = Callback<CW::TopLevelWindow::ActionCallbackData_t>(&PackApplication);
    MyArray<CW::MainWindow::MenuEntry> entries(50u);
    entries.AddElement(entry);
    CW::MainWindow::AppendMenuCategory(CW::MainWindow::ConfigMenuCategory, entries);
}

void ApplicationObject::OnMainWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != m_mainWindow)
        return;
    m_mainWindow = nullptr;
    // The hidden frame would keep the event loop running: the closed main window ends it.
    RequestExit(m_exitStatus);
}

void ApplicationObject::RequestExit(int status)
{
    if (m_exiting)
        return;
    CallAfter([this, status] { Exit(status); });
}

void ApplicationObject::RequestAskedExit(int status)
{
    if (m_exiting)
        return;
    CallAfter([this, status] { AskExit(status); });
}

void ApplicationObject::AskExit(int status)
{
    if (m_exiting)
        return;
    // Run by a box's own loop, the question would come over that box: asked once it is answered.
    if (ShownDialogs::AnyShown()) {
        m_askedStatus = status;
        m_askLater.StartOnce(50);
        return;
    }
    // As a close of the main window: what cannot be saved is the user's to give up. A refused
    // date the focus change just reported (the click on a script's button that moved the focus
    // is the one that ran the script) is not reported again: refused, its window is brought up.
    const DayFirstDatePicker::UnrepeatedRefusals saidOnce;
    if (m_mainWindow != nullptr && !m_mainWindow->IsBeingDeleted() && !m_mainWindow->SavesEveryRecordOrIsLetGo())
        return;
    Exit(status);
}

void ApplicationObject::HandleTopLevelError(const wxString& what)
{
    ShowTopLevelError(what);
    // From the event loop: the handler that raised is still on the stack, with the windows
    // it works on, which the exit path closes and deletes.
    m_exitStatus = 1;
    RequestExit(1);
}

void ApplicationObject::ShowTopLevelError(const wxString& what)
{
    MyMessageDialog::Box(what, wxString(TranslatedString("Probleme de l'application")), wxOK | wxICON_ERROR, nullptr);
}

void ApplicationObject::EndWithoutTheDisplay(const char* display)
{
    MyException::Log("Application", MyException::ERROR,
                     MyString("Application : the connection to the display %s was lost: the program ends without "
                              "it (status 1), nobody asked",
                              display));
    m_exitStatus = 1;
    Platform::EndChildGroup();
    // Nothing may go to a box any more; the target found is left as it is (its end could draw).
    wxLog::SetActiveTarget(new wxLogStderr(nullptr, wxConvUTF8));
    if (PostgresqlDataBase::IsConfirmationEnabled())
        PostgresqlDataBase::DisableConfirmation();
    if (m_exiting) {
        // The exit path's own steps are on the stack, its windows part closed: nothing is
        // written over them.
        MyException::Log("Application", MyException::ERROR,
                         MyString("%s", "Application : the display was lost while the program ended: what its end "
                                        "had not written yet is lost"));
    } else if (m_mainWindow == nullptr || m_mainWindow->IsBeingDeleted()) {
        // Before the main window or after it: no record is shown.
    } else if (ConfigurableWindowTableDataAccess::IsInTransaction()) {
        // A write under way, waiting on the display (a box): its transaction ends with the
        // process, written nothing; a save now would join it and be lost with it.
        ExitStep([this] {
            m_mainWindow->LogEveryUnsavedRecord(
                "the display was lost while a write was under way; what it shows that was not saved is lost");
        });
    } else {
        ExitStep([this] { m_mainWindow->StoreWhatPassesTheGates(); });
        ExitStep([] { FlushPendingRows(); });
        ExitStep([] { ConfigurationManager::Flush(); });
    }
    MyException::Log("Application", MyException::ERROR, MyString("%s", "Application : End (status 1), the display lost"));
}

void ApplicationObject::Exit(int status)
{
    if (m_exiting)
        return;
    m_exiting = true;
    m_exitStatus = status;
    // The scripts' commands end first: a pipe a script holds open, or a command the GUI thread
    // waits for, holds no step of the exit. A command asked for from here on is refused.
    Platform::EndChildGroup();
    // Nobody may be asked any more: what the path logs goes to the standard error stream (in
    // UTF-8, whatever the locale), never into a box that would hold a terminated program open.
    wxLog* const userLog = wxLog::SetActiveTarget(new wxLogStderr(nullptr, wxConvUTF8));
    // Nor is a statement's confirmation: what passes the save check is stored as in local mode,
    // never taken for a refusal nobody made.
    if (PostgresqlDataBase::IsConfirmationEnabled()) {
        PostgresqlDataBase::DisableConfirmation();
        MyException::Log("Application", MyException::INFO,
                         MyString("%s", "Application : the statements of the exit are not confirmed, nobody can be asked"));
    }
    // The hosts save what they hold; nothing is asked any more.
    ExitStep([this] {
        if (m_mainWindow != nullptr && !m_mainWindow->IsBeingDeleted())
            m_mainWindow->Close(true);
        for (wxWindow* window : wxTopLevelWindows)
            if (window != m_hiddenFrame && window != m_mainWindow && !window->IsBeingDeleted() &&
                !wxTheApp->IsScheduledForDestruction(window))
                window->Close(true);
    });
    if (m_hiddenFrame != nullptr) {
        m_hiddenFrame->Destroy();
        m_hiddenFrame = nullptr;
    }
    // The closed windows go now, so that their records write what they keep as they end.
    ExitStep([] {
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
        while (!wxPendingDelete.IsEmpty()) {
            wxObject* object = wxPendingDelete.GetFirst()->GetData();
            wxPendingDelete.DeleteObject(object);
            delete object;
        }
    });
    ExitStep([] { StopServiceTimers(); });
    ExitStep([] { FlushPendingRows(); });
    ExitStep([] { ConfigurationManager::Flush(); });
    ExitStep([] { LeaveSessionManager(); });
    delete wxLog::SetActiveTarget(userLog);
    MyException::Log("Application", MyException::INFO, MyString("Application : End (status %d)", status));
    m_exited = true;
    if (m_ended)
        m_ended(status);
}

}  // namespace Application
