#include "ConfigurableWindow/src/Application/SessionManagerClient.h"

// Before the X headers, which define names such as Bool as macros.
#include "ConfigurableWindow/src/Application/SessionBusClient.h"
#include "ConfigurableWindow/src/Application/TerminationSignals.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MyException.h"
#include "Utilities/Platform/TerminationRequest.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <glib-unix.h>
#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace Application {

namespace {

const char* const kLogClass = "Application";

SmcConn g_connection = nullptr;
bool g_followed = false;

// libICE's own handler ends the process when a connection breaks: the manager's loss is no
// reason to end the program. The broken connection is then closed where its input is read.
void IgnoreIceIoError(IceConn) {}

// A GLib source's callback: an error of the manager's callbacks goes to the event loop's guard.
gboolean OnIceInput(gint, GIOCondition, gpointer data)
{
    auto* ice = static_cast<IceConn>(data);
    IceProcessMessagesStatus status = IceProcessMessagesSuccess;
    EventGuard::Run([&] { status = IceProcessMessages(ice, nullptr, nullptr); });
    if (status != IceProcessMessagesIOError)
        return G_SOURCE_CONTINUE;
    MyException::Log(kLogClass, MyException::INFO, MyString("%s", "Application : the session manager's connection was lost"));
    if (g_connection != nullptr && SmcGetIceConnection(g_connection) == ice) {
        // Closing it calls the watch below, which removes this source.
        SmcCloseConnection(g_connection, 0, nullptr);
        g_connection = nullptr;
        return G_SOURCE_CONTINUE;
    }
    IceCloseConnection(ice);
    return G_SOURCE_CONTINUE;
}

// The ICE connections' input read by the GUI thread's main context: the manager's messages are
// handled in whichever loop turns there, a box's own included.
void WatchIceConnection(IceConn ice, IcePointer, Bool opening, IcePointer* watchData)
{
    if (opening) {
        const guint source = g_unix_fd_add(IceConnectionNumber(ice), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                           &OnIceInput, ice);
        *watchData = reinterpret_cast<IcePointer>(static_cast<uintptr_t>(source));
        return;
    }
    g_source_remove(static_cast<guint>(reinterpret_cast<uintptr_t>(*watchData)));
}

void OnSaveYourself(SmcConn connection, SmPointer, int, Bool, int, Bool)
{
    SmcSaveYourselfDone(connection, True);
}

void OnDie(SmcConn, SmPointer)
{
    EndWithTheSession();
}

void OnSaveComplete(SmcConn, SmPointer) {}

void OnShutdownCancelled(SmcConn, SmPointer) {}

std::string ProgramPath()
{
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<size_t>(length)) : std::string("Zorvane");
}

std::string UserName()
{
    const struct passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_name != nullptr ? user->pw_name : std::to_string(getuid());
}

// The properties a manager needs of every client: the program is not started again by a
// later session (its records are the user's to open, with a login in remote mode).
void SetProperties(SmcConn connection)
{
    std::string program = ProgramPath();
    std::string user = UserName();
    char restartNever = SmRestartNever;
    SmPropValue programValue{static_cast<int>(program.size()), program.data()};
    SmPropValue userValue{static_cast<int>(user.size()), user.data()};
    SmPropValue hintValue{1, &restartNever};
    char programName[] = SmProgram;
    char userName[] = SmUserID;
    char cloneName[] = SmCloneCommand;
    char restartName[] = SmRestartCommand;
    char hintName[] = SmRestartStyleHint;
    char array8[] = SmARRAY8;
    char listOfArray8[] = SmLISTofARRAY8;
    char card8[] = SmCARD8;
    SmProp programProperty{programName, array8, 1, &programValue};
    SmProp userProperty{userName, array8, 1, &userValue};
    SmProp cloneProperty{cloneName, listOfArray8, 1, &programValue};
    SmProp restartProperty{restartName, listOfArray8, 1, &programValue};
    SmProp hintProperty{hintName, card8, 1, &hintValue};
    SmProp* properties[] = {&programProperty, &userProperty, &cloneProperty, &restartProperty, &hintProperty};
    SmcSetProperties(connection, static_cast<int>(std::size(properties)), properties);
}

void FollowXsmp()
{
    const char* manager = std::getenv("SESSION_MANAGER");
    if (manager == nullptr || manager[0] == '\0') {
        MyException::Log(kLogClass, MyException::INFO,
                         MyString("%s", "Application : no XSMP session manager (SESSION_MANAGER unset)"));
        return;
    }
    IceSetIOErrorHandler(&IgnoreIceIoError);
    IceAddConnectionWatch(&WatchIceConnection, nullptr);
    SmcCallbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.save_yourself.callback = &OnSaveYourself;
    callbacks.die.callback = &OnDie;
    callbacks.save_complete.callback = &OnSaveComplete;
    callbacks.shutdown_cancelled.callback = &OnShutdownCancelled;
    char* clientId = nullptr;
    char error[256] = "";
    g_connection = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor,
                                     SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                         SmcShutdownCancelledProcMask,
                                     &callbacks, nullptr, &clientId, sizeof error, error);
    if (g_connection == nullptr) {
        MyException::Log(kLogClass, MyException::INFO,
                         MyString("Application : the XSMP session manager cannot be reached (%s)", error));
        return;
    }
    std::free(clientId);
    SetProperties(g_connection);
}

}  // namespace

void EndWithTheSession()
{
    if (!Platform::TerminationRequested())
        MyException::Log(kLogClass, MyException::INFO,
                         MyString("%s", "Application : the desktop session ends, the program ends"));
    RequestTerminationAsSignalsDo();
}

void FollowSessionManager()
{
    if (g_followed)
        return;
    g_followed = true;
    FollowXsmp();
    FollowSessionBus();
}

void LeaveSessionManager()
{
    LeaveSessionBus();
    if (g_connection == nullptr)
        return;
    SmcCloseConnection(g_connection, 0, nullptr);
    g_connection = nullptr;
}

}  // namespace Application
