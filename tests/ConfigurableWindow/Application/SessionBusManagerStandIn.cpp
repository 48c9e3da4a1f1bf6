// GNOME's session manager as the tests need one, on the session bus that
// DBUS_SESSION_BUS_ADDRESS names (a private one the test started): it owns
// org.gnome.SessionManager, serves RegisterClient and UnregisterClient at /org/gnome/SessionManager
// and gives each client an object whose org.gnome.SessionManager.ClientPrivate interface takes
// EndSessionResponse. One line on the standard output per event:
//   ready                                       the name is owned
//   registered app_id=<id> startup_id=<id>      a client registered
//   sent <query|end|cancel|stop>                a signal sent to every client
//   answered <query|end> <0|1>                  a client's EndSessionResponse, after which signal
//   unregistered                                a client left by UnregisterClient
//   gone                                        a client's connection closed
// A line on the standard input sends every client the signal it names ("query":
// QueryEndSession, "end": EndSession, both with flags 0; "cancel": CancelEndSession; "stop":
// Stop). It ends once its standard input closes and no client is left, when the bus goes, or
// after 10 minutes. Given "--end-on-register", it sends EndSession right after each
// registration's answer (a logout as the program starts).
#include <gio/gio.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const char* const kIntrospection =
    "<node>"
    "  <interface name='org.gnome.SessionManager'>"
    "    <method name='RegisterClient'>"
    "      <arg type='s' name='app_id' direction='in'/>"
    "      <arg type='s' name='client_startup_id' direction='in'/>"
    "      <arg type='o' name='client_id' direction='out'/>"
    "    </method>"
    "    <method name='UnregisterClient'>"
    "      <arg type='o' name='client_id' direction='in'/>"
    "    </method>"
    "  </interface>"
    "  <interface name='org.gnome.SessionManager.ClientPrivate'>"
    "    <method name='EndSessionResponse'>"
    "      <arg type='b' name='is_ok' direction='in'/>"
    "      <arg type='s' name='reason' direction='in'/>"
    "    </method>"
    "    <signal name='Stop'/>"
    "    <signal name='QueryEndSession'><arg type='u' name='flags'/></signal>"
    "    <signal name='EndSession'><arg type='u' name='flags'/></signal>"
    "    <signal name='CancelEndSession'/>"
    "  </interface>"
    "</node>";

struct Client {
    std::string owner;
    guint object = 0;
    guint watch = 0;
};

GDBusConnection* g_bus = nullptr;
GDBusNodeInfo* g_node = nullptr;
GMainLoop* g_loop = nullptr;
std::map<std::string, Client> g_clients;  // by object path
unsigned g_next = 1;
bool g_input = true;
// The last of QueryEndSession and EndSession sent: what an answer answers.
std::string g_asked = "query";
// Set from the command line: EndSession sent right after each registration.
bool g_endOnRegister = false;
std::string g_typed;

void Say(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void EndIfDone()
{
    if (!g_input && g_clients.empty())
        g_main_loop_quit(g_loop);
}

void Forget(const std::string& path)
{
    auto found = g_clients.find(path);
    if (found == g_clients.end())
        return;
    g_dbus_connection_unregister_object(g_bus, found->second.object);
    g_bus_unwatch_name(found->second.watch);
    g_clients.erase(found);
}

void OnClientGone(GDBusConnection*, const gchar* name, gpointer)
{
    for (auto& [path, client] : g_clients)
        if (client.owner == name) {
            Say("gone");
            Forget(path);
            break;
        }
    EndIfDone();
}

void OnClientCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                  GDBusMethodInvocation* invocation, gpointer)
{
    if (g_strcmp0(method, "EndSessionResponse") == 0) {
        gboolean ok = FALSE;
        const gchar* reason = nullptr;
        g_variant_get(parameters, "(b&s)", &ok, &reason);
        Say("answered " + g_asked + (ok ? " 1" : " 0"));
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kClientVTable = {&OnClientCall, nullptr, nullptr, {}};

void Send(const std::string& command);

void OnManagerCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer)
{
    if (g_strcmp0(method, "RegisterClient") == 0) {
        const gchar* appId = nullptr;
        const gchar* startupId = nullptr;
        g_variant_get(parameters, "(&s&s)", &appId, &startupId);
        const std::string path = "/org/gnome/SessionManager/Client" + std::to_string(g_next++);
        Client client;
        client.owner = sender;
        client.object = g_dbus_connection_register_object(bus, path.c_str(), g_node->interfaces[1], &kClientVTable,
                                                          nullptr, nullptr, nullptr);
        client.watch = g_bus_watch_name_on_connection(bus, sender, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                      &OnClientGone, nullptr, nullptr);
        g_clients[path] = client;
        Say(std::string("registered app_id=") + appId + " startup_id=" + startupId);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        if (g_endOnRegister)
            Send("end");
        return;
    }
    // UnregisterClient
    const gchar* path = nullptr;
    g_variant_get(parameters, "(&o)", &path);
    if (g_clients.count(path) == 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.gnome.SessionManager.NotRegistered",
                                                   "no such client");
        return;
    }
    Say("unregistered");
    Forget(path);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    EndIfDone();
}

const GDBusInterfaceVTable kManagerVTable = {&OnManagerCall, nullptr, nullptr, {}};

void Send(const std::string& command)
{
    const char* signal = command == "query"  ? "QueryEndSession"
                         : command == "end"    ? "EndSession"
                         : command == "cancel" ? "CancelEndSession"
                         : command == "stop"   ? "Stop"
                                               : nullptr;
    if (signal == nullptr)
        return;
    if (command == "query" || command == "end")
        g_asked = command;
    const bool flagged = command == "query" || command == "end";
    for (const auto& [path, client] : g_clients)
        g_dbus_connection_emit_signal(g_bus, client.owner.c_str(), path.c_str(),
                                      "org.gnome.SessionManager.ClientPrivate", signal,
                                      flagged ? g_variant_new("(u)", 0u) : nullptr, nullptr);
    g_dbus_connection_flush_sync(g_bus, nullptr, nullptr);
    Say("sent " + command);
}

gboolean OnInput(gint fd, GIOCondition, gpointer)
{
    char buffer[256];
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    if (read <= 0) {
        g_input = false;
        EndIfDone();
        return G_SOURCE_REMOVE;
    }
    g_typed.append(buffer, static_cast<size_t>(read));
    for (size_t end; (end = g_typed.find('\n')) != std::string::npos;) {
        Send(g_typed.substr(0, end));
        g_typed.erase(0, end + 1);
    }
    return G_SOURCE_CONTINUE;
}

void OnBusClosed(GDBusConnection*, gboolean, GError*, gpointer)
{
    g_main_loop_quit(g_loop);
}

gboolean OnDeadline(gpointer)
{
    g_main_loop_quit(g_loop);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    g_endOnRegister = argc > 1 && std::string(argv[1]) == "--end-on-register";
    GError* error = nullptr;
    g_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (g_bus == nullptr) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    g_dbus_connection_set_exit_on_close(g_bus, FALSE);
    g_node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (g_node == nullptr) {
        std::fprintf(stderr, "introspection: %s\n", error->message);
        return 1;
    }
    if (g_dbus_connection_register_object(g_bus, "/org/gnome/SessionManager", g_node->interfaces[0], &kManagerVTable,
                                          nullptr, nullptr, &error) == 0) {
        std::fprintf(stderr, "object: %s\n", error->message);
        return 1;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        g_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.gnome.SessionManager", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        std::fprintf(stderr, "RequestName: %s\n", error->message);
        return 1;
    }
    guint32 owned = 0;
    g_variant_get(reply, "(u)", &owned);
    g_variant_unref(reply);
    if (owned != 1 /* PRIMARY_OWNER */) {
        std::fprintf(stderr, "the name is taken\n");
        return 1;
    }
    g_loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect(g_bus, "closed", G_CALLBACK(&OnBusClosed), nullptr);
    g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &OnInput, nullptr);
    g_timeout_add_seconds(600, &OnDeadline, nullptr);
    Say("ready");
    g_main_loop_run(g_loop);
    return 0;
}
