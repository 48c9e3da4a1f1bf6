// A desktop session's manager as the tests need one: it speaks XSMP (libSM over libICE) to the
// clients that reach it, on a local socket only. Its address goes to the standard output as
// the first line ("SESSION_MANAGER=<address>"), then one line per event of a client:
//   registered                   the client registered
//   property <name>[=<value>]    a property it set (CARD8 values as a number)
//   saved <0|1>                  its answer to a "save yourself"
//   closed                       its connection closed (by the client, or its end)
// A line "logout" on the standard input sends every client a logout's "save yourself"
// (shutdown, nobody asked to interact), then "die" to each once it answered. It ends once its
// standard input closes and no client is left, or after 10 minutes.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::set<SmsConn> g_clients;
std::set<IceConn> g_connections;

void Say(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

// Only clients of this machine's local sockets.
Bool LocalOnly(char* hostName)
{
    return hostName != nullptr && std::strncmp(hostName, "local/", 6) == 0 ? True : False;
}

void IgnoreIoError(IceConn) {}

Status OnRegister(SmsConn client, SmPointer, char*)
{
    Say("registered");
    return SmsRegisterClientReply(client, SmsGenerateClientID(client));
}

void OnInteractRequest(SmsConn client, SmPointer, int)
{
    // Nobody is there to answer: the client is let interact, and answers at once.
    SmsInteract(client);
}

void OnInteractDone(SmsConn, SmPointer, Bool) {}

void OnSaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void OnPhase2Request(SmsConn client, SmPointer)
{
    SmsSaveYourselfPhase2(client);
}

void OnSaveYourselfDone(SmsConn client, SmPointer, Bool success)
{
    Say(std::string("saved ") + (success ? "1" : "0"));
    SmsDie(client);
}

void Forget(SmsConn client)
{
    if (g_clients.erase(client) == 0)
        return;
    IceConn ice = SmsGetIceConnection(client);
    SmsCleanUp(client);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    g_connections.erase(ice);
    Say("closed");
}

void OnCloseConnection(SmsConn client, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    Forget(client);
}

void OnSetProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i) {
        const SmProp* property = properties[i];
        std::string line = std::string("property ") + property->name;
        if (std::strcmp(property->type, SmCARD8) == 0 && property->num_vals == 1 && property->vals[0].length == 1)
            line += "=" + std::to_string(static_cast<int>(*static_cast<const unsigned char*>(property->vals[0].value)));
        Say(line);
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}

void OnDeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void OnGetProperties(SmsConn client, SmPointer)
{
    SmsReturnProperties(client, 0, nullptr);
}

Status OnNewClient(SmsConn client, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    g_clients.insert(client);
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = &OnRegister;
    callbacks->interact_request.callback = &OnInteractRequest;
    callbacks->interact_done.callback = &OnInteractDone;
    callbacks->save_yourself_request.callback = &OnSaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = &OnPhase2Request;
    callbacks->save_yourself_done.callback = &OnSaveYourselfDone;
    callbacks->close_connection.callback = &OnCloseConnection;
    callbacks->set_properties.callback = &OnSetProperties;
    callbacks->delete_properties.callback = &OnDeleteProperties;
    callbacks->get_properties.callback = &OnGetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

// The client whose ICE connection is `ice`, or null.
SmsConn ClientOf(IceConn ice)
{
    for (SmsConn client : g_clients)
        if (SmsGetIceConnection(client) == ice)
            return client;
    return nullptr;
}

}  // namespace

int main()
{
    char error[256] = "";
    IceSetIOErrorHandler(&IgnoreIoError);
    if (!SmsInitialize("KylTest", "1.0", &OnNewClient, nullptr, &LocalOnly, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listening = nullptr;
    if (!IceListenForConnections(&count, &listening, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listening[i], &LocalOnly);
        char* address = IceGetListenConnectionString(listening[i]);
        if (address != nullptr && std::strncmp(address, "local/", 6) == 0)
            local.push_back(listening[i]);
        std::free(address);
    }
    if (local.empty()) {
        std::fprintf(stderr, "no local socket to listen on\n");
        return 1;
    }
    char* address = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    Say(std::string("SESSION_MANAGER=") + address);
    std::free(address);

    bool input = true;
    std::string typed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while ((input || !g_clients.empty()) && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> watched;
        if (input)
            watched.push_back({STDIN_FILENO, POLLIN, 0});
        for (IceListenObj listener : local)
            watched.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        std::vector<IceConn> connections(g_connections.begin(), g_connections.end());
        for (IceConn ice : connections)
            watched.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (poll(watched.data(), watched.size(), 1000) <= 0)
            continue;
        size_t at = 0;
        if (input) {
            if (watched[at].revents != 0) {
                char buffer[256];
                const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (read <= 0) {
                    input = false;
                } else {
                    typed.append(buffer, static_cast<size_t>(read));
                    for (size_t end; (end = typed.find('\n')) != std::string::npos;) {
                        if (typed.compare(0, end, "logout") == 0)
                            for (SmsConn client : std::set<SmsConn>(g_clients))
                                SmsSaveYourself(client, SmSaveLocal, True, SmInteractStyleNone, False);
                        typed.erase(0, end + 1);
                    }
                }
            }
            ++at;
        }
        for (IceListenObj listener : local) {
            if (watched[at++].revents == 0)
                continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listener, &status);
            if (ice == nullptr)
                continue;
            // The connection set up before the client's messages are read.
            IceConnectStatus state = IceConnectPending;
            while ((state = IceConnectionStatus(ice)) == IceConnectPending)
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            if (state == IceConnectAccepted)
                g_connections.insert(ice);
            else
                IceCloseConnection(ice);
        }
        for (IceConn ice : connections) {
            if (watched[at++].revents == 0 || g_connections.count(ice) == 0)
                continue;
            if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesIOError)
                continue;
            if (SmsConn client = ClientOf(ice)) {
                Forget(client);
            } else {
                IceSetShutdownNegotiation(ice, False);
                IceCloseConnection(ice);
                g_connections.erase(ice);
            }
        }
    }
    IceFreeListenObjs(count, listening);
    return 0;
}
