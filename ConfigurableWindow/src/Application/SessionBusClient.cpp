#include "ConfigurableWindow/src/Application/SessionBusClient.h"

#include <gio/gio.h>
#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "ConfigurableWindow/src/Application/SessionManagerClient.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

namespace Application {

namespace {

const char* const kBusLogClass = "Application";
const char* const kManagerName = "org.gnome.SessionManager";
const char* const kManagerPath = "/org/gnome/SessionManager";
const char* const kManagerInterface = "org.gnome.SessionManager";
const char* const kClientInterface = "org.gnome.SessionManager.ClientPrivate";
// The desktop entry's file name without ".desktop" (data/tulvo.desktop.in).
const char* const kApplicationId = "tulvo";
// The manager gives QueryEndSession's answer one second and EndSession's ten; a manager that
// does not answer holds the start or the exit no longer than this.
const gint kCallTimeoutMs = 3000;

GDBusConnection* g_bus = nullptr;
std::string g_clientPath;
guint g_subscription = 0;
guint g_filter = 0;
// The client paths of the EndSession signals read from the bus, noted by the connection's filter
// on GDBus's worker thread as each arrives: the exit path answers the end once the records are
// stored, also one whose signal the GUI thread has not dispatched when it leaves (the exit path
// turns no loop). Under g_endsLock.
std::mutex g_endsLock;
std::set<std::string> g_endsReceived;

void SayOfTheBus(const std::string& text)
{
    MyException::Log(kBusLogClass, MyException::INFO, MyString("%s", text.c_str()));
}

std::string TakeBusError(GError* error)
{
    std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

void AnswerEndSession(GDBusConnection* bus, bool wait)
{
    GVariant* answer = g_variant_new("(bs)", TRUE, "");
    if (!wait) {
        // Nothing waits for the reply: the manager takes the answer as it comes.
        g_dbus_connection_call(bus, kManagerName, g_clientPath.c_str(), kClientInterface, "EndSessionResponse", answer,
                               nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr, nullptr);
        return;
    }
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kManagerName, g_clientPath.c_str(), kClientInterface, "EndSessionResponse",
                                    answer, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        SayOfTheBus("Application : the session manager was not answered that the program ends (" +
                    TakeBusError(error) + ")");
        return;
    }
    g_variant_unref(reply);
}

GDBusMessage* NoteEndSession(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
{
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL &&
        g_strcmp0(g_dbus_message_get_interface(message), kClientInterface) == 0 &&
        g_strcmp0(g_dbus_message_get_member(message), "EndSession") == 0 && g_dbus_message_get_path(message) != nullptr) {
        const std::lock_guard<std::mutex> hold(g_endsLock);
        g_endsReceived.insert(g_dbus_message_get_path(message));
    }
    return message;
}

bool EndSessionReceived()
{
    const std::lock_guard<std::mutex> hold(g_endsLock);
    return g_endsReceived.count(g_clientPath) != 0;
}

void OnClientSignal(GDBusConnection* bus, const gchar*, const gchar* path, const gchar*, const gchar* signal, GVariant*,
                    gpointer)
{
    // Another client's object is no concern of this one.
    if (path == nullptr || g_clientPath != path)
        return;
    EventGuard::Run([&] {
        if (std::strcmp(signal, "QueryEndSession") == 0) {
            AnswerEndSession(bus, false);
        } else if (std::strcmp(signal, "EndSession") == 0 || std::strcmp(signal, "Stop") == 0) {
            // EndSession's answer waits for the exit path (NoteEndSession noted it).
            EndWithTheSession();
        }
        // CancelEndSession: nothing was changed by the QueryEndSession before it.
    });
}

void CloseBus()
{
    if (g_subscription != 0)
        g_dbus_connection_signal_unsubscribe(g_bus, g_subscription);
    g_subscription = 0;
    if (g_filter != 0)
        g_dbus_connection_remove_filter(g_bus, g_filter);
    g_filter = 0;
    // A private connection: closed here, whoever else still holds a reference. Once closed, its
    // filter runs no more.
    g_dbus_connection_close_sync(g_bus, nullptr, nullptr);
    g_object_unref(g_bus);
    g_bus = nullptr;
    g_clientPath.clear();
    const std::lock_guard<std::mutex> hold(g_endsLock);
    g_endsReceived.clear();
}

// The connection and its authentication, given up when the bus has not completed them within
// kCallTimeoutMs: GLib bounds neither, and a bus that accepts and then stays silent would hold
// the start for ever. `cancelled` says that the bound ended it.
GDBusConnection* ConnectWithin(const char* address, GError** error, bool& cancelled)
{
    GCancellable* cancellable = g_cancellable_new();
    std::mutex lock;
    std::condition_variable ended;
    bool connected = false;
    std::thread bound([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!ended.wait_for(held, std::chrono::milliseconds(kCallTimeoutMs), [&] { return connected; }))
            g_cancellable_cancel(cancellable);
    });
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable, error);
    {
        const std::lock_guard<std::mutex> held(lock);
        connected = true;
    }
    ended.notify_one();
    bound.join();
    cancelled = bus == nullptr && g_cancellable_is_cancelled(cancellable);
    g_object_unref(cancellable);
    return bus;
}

}  // namespace

bool FollowSessionBus()
{
    if (g_bus != nullptr)
        return true;
    // Only the bus the session names: GLib's own search for one would start a bus of its own
    // where the session has none.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || address[0] == '\0') {
        SayOfTheBus(
            "Application : no session bus (DBUS_SESSION_BUS_ADDRESS unset); its session manager is not followed");
        return false;
    }
    GError* error = nullptr;
    bool cancelled = false;
    g_bus = ConnectWithin(address, &error, cancelled);
    if (g_bus == nullptr) {
        const std::string message = TakeBusError(error);
        const std::string why = cancelled ? "no answer within " + std::to_string(kCallTimeoutMs) + " ms" : message;
        SayOfTheBus("Application : the session bus cannot be reached (" + why + "); its session manager is not followed");
        return false;
    }
    // The program's own lines about the bus, never GLib's end of the process.
    g_dbus_connection_set_exit_on_close(g_bus, FALSE);
    // Set by the manager for a program it started itself; a D-Bus string is UTF-8.
    const char* startupId = std::getenv("DESKTOP_AUTOSTART_ID");
    if (startupId != nullptr && !g_utf8_validate(startupId, -1, nullptr))
        startupId = nullptr;
    // Before the registration, as the subscription below.
    g_filter = g_dbus_connection_add_filter(g_bus, &NoteEndSession, nullptr, nullptr);
    // Subscribed before the registration, for every client path: a signal the manager sends
    // right after its answer would find no subscription made after it. Handled in the GUI
    // thread's main context (the thread-default one here), after this function: by then the
    // client's path is known, and OnClientSignal takes only that one's.
    g_subscription = g_dbus_connection_signal_subscribe(g_bus, kManagerName, kClientInterface, nullptr, nullptr,
                                                        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &OnClientSignal, nullptr,
                                                        nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        g_bus, kManagerName, kManagerPath, kManagerInterface, "RegisterClient",
        g_variant_new("(ss)", kApplicationId, startupId != nullptr ? startupId : ""), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        const bool absent = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
        const std::string message = TakeBusError(error);
        CloseBus();
        SayOfTheBus(absent ? std::string("Application : no session manager on the session bus")
                   : "Application : the session manager refused the registration (" + message + ")");
        return false;
    }
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    g_clientPath = path;
    g_variant_unref(reply);
    return true;
}

void LeaveSessionBus()
{
    if (g_bus == nullptr)
        return;
    if (!g_dbus_connection_is_closed(g_bus)) {
        // Answered by the manager once it read this: every signal it sent before is read by then
        // (one sender's messages come in their order), an EndSession sent while the exit ran too.
        GVariant* pong = g_dbus_connection_call_sync(g_bus, kManagerName, kManagerPath, "org.freedesktop.DBus.Peer",
                                                     "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                     kCallTimeoutMs, nullptr, nullptr);
        if (pong != nullptr)
            g_variant_unref(pong);
        if (EndSessionReceived())
            AnswerEndSession(g_bus, true);
        // The manager forgets a client whose connection closes, too; the error is no concern.
        GVariant* reply = g_dbus_connection_call_sync(g_bus, kManagerName, kManagerPath, kManagerInterface,
                                                      "UnregisterClient", g_variant_new("(o)", g_clientPath.c_str()),
                                                      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                                                      nullptr, nullptr);
        if (reply != nullptr)
            g_variant_unref(reply);
    }
    CloseBus();
}

bool FollowsSessionBus()
{
    return g_bus != nullptr;
}

}  // namespace Application
