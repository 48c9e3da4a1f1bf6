#include "ConfigurableWindow/src/OnlineServices/Calls/SoapProxies.h"

#include "ConfigurableWindow/src/OnlineServices/SoapGeneratedSupport.h"
#include "Utilities/MyException.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <mutex>

namespace KylSoap {

ProxyBase::ProxyBase(const Namespace* table, const char* endpoint)
    : soap(soap_new()), endpoint(endpoint), m_guard(CurrentSettings().maxResponseLength)
{
    if (soap != nullptr) {
        soap_set_namespaces(soap, table);
        m_guard.Install(soap);
    }
}

ProxyBase::~ProxyBase()
{
    if (soap != nullptr) {
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
}

namespace {

const char* const LOG_CLASS = "OnlineService";

// The host the runtime connects to for `endpoint` (it parses the address as it will for the
// call, so no other reading of it can disagree).
bool IsLoopbackEndpoint(struct soap* soap, const char* endpoint)
{
    soap_set_endpoint(soap, endpoint);
    const std::string host = soap->host;
    in_addr address4{};
    in6_addr address6{};
    if (inet_pton(AF_INET, host.c_str(), &address4) == 1)
        return (ntohl(address4.s_addr) >> 24) == 127;
    if (inet_pton(AF_INET6, host.c_str(), &address6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&address6);
    return host == "localhost";
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The CA file must be readable now: the runtime would only report it once connected.
bool IsReadable(const MyString& file)
{
    if (file.IsEmpty())
        return false;
    const int descriptor = ::open(file.GetCString(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

}  // namespace

std::string ServiceEndpoint(Service_t service)
{
    const Settings_t settings = CurrentSettings();
    switch (service) {
    case Service_t::Client: return settings.clientHost + "/soap/client/index.php";
    case Service_t::Public: return settings.publicHost + "/soap/public/index.php";
    case Service_t::Admin: break;
    }
    return settings.adminHost + "/soap/admin/index.php";
}

bool SetUpCall(ProxyBase& proxy, Service_t service, const MyString& certificateFile, bool longCall)
{
    struct soap* soap = proxy.soap;
    if (soap == nullptr || proxy.endpoint == nullptr)
        return false;
    const Settings_t settings = CurrentSettings();
    soap->connect_timeout = settings.connectTimeout;
    soap->send_timeout = longCall ? settings.longTimeout : settings.sendTimeout;
    soap->recv_timeout = longCall ? settings.longTimeout : settings.receiveTimeout;
    soap->accept_timeout = settings.connectTimeout;
    if (service == Service_t::Public)
        return true;

    // Tokens and passwords travel over TLS only; a loopback endpoint (a local test server)
    // is the one exception.
    const std::string endpoint = proxy.endpoint;
    if (!StartsWith(endpoint, "https://")) {
        if (!StartsWith(endpoint, "http://") || !IsLoopbackEndpoint(soap, proxy.endpoint))
            return false;
        MyException::Log(LOG_CLASS, MyException::INFO, "SOAP call without TLS to a loopback endpoint");
        return true;
    }
    if (!IsReadable(certificateFile))
        return false;
    static std::once_flag initialised;
    std::call_once(initialised, [] { soap_ssl_init(); });
    // The server must authenticate and the host-name check stays on. The runtime's flag for
    // expired certificates also accepts self-signed ones, so it is never set.
    return soap_ssl_client_context(soap, SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION, nullptr, nullptr,
                                   certificateFile.GetCString(), nullptr, nullptr) == SOAP_OK;
}

}  // namespace KylSoap

namespace kylclient {
client::client() : client(::KylSoap::GetDefaultText("CLIENT_HOST", "")) {}
client::client(const char* endpoint) : ProxyBase(::KylSoap::GetNamespaceTable(::KylSoap::Service_t::Client), endpoint) {}
}  // namespace kylclient

namespace kylpublic {
public_::public_(const char* endpoint) : ProxyBase(::KylSoap::GetNamespaceTable(::KylSoap::Service_t::Public), endpoint) {}
}  // namespace kylpublic

namespace kyladmin {
admin::admin() : admin(::KylSoap::GetDefaultText("ADMIN_HOST", "")) {}
admin::admin(const char* endpoint) : ProxyBase(::KylSoap::GetNamespaceTable(::KylSoap::Service_t::Admin), endpoint) {}
}  // namespace kyladmin
