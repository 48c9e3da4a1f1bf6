#pragma once

#include "ConfigurableWindow/src/OnlineServices/Calls/SoapResponseGuard.h"
#include "ConfigurableWindow/src/OnlineServices/SoapSettings.h"
#include "Utilities/MyString.h"

#include "kyladminH.h"
#include "kylclientH.h"
#include "kylpublicH.h"

#include <string>

namespace KylSoap {

// What a proxy of each service owns: one gSOAP context and the endpoint its requests go to.
// The context is freed by the destructor (soap_destroy, soap_end, soap_free: everything the
// stubs read into it goes with it); `soap` is null when its allocation failed. Every response
// the context reads passes the proxy's ResponseGuard, with the settings' response length in
// force when the proxy was built; the context's `user` pointer is the guard's. Non-copyable.
class ProxyBase {
public:
    ProxyBase(const ProxyBase&) = delete;
    ProxyBase& operator=(const ProxyBase&) = delete;
    virtual ~ProxyBase();

    struct soap* soap;
    const char* endpoint;  // not owned

protected:
    // A new context in its default modes with `table` installed, and `endpoint`.
    ProxyBase(const Namespace* table, const char* endpoint);

private:
    ResponseGuard m_guard;
};

}  // namespace KylSoap

// One virtual method per operation, named after it: SOAP_EOM when the context is missing,
// otherwise the result of the operation's stub with the proxy's context and endpoint and no
// SOAPAction (the stub sends its own).
#define KYL_SOAP_PROXY_METHOD(operation, Request, Response)                                         \
    virtual int operation(Request* request, Response* response)                                     \
    {                                                                                               \
        return soap == nullptr ? SOAP_EOM                                                           \
                               : soap_call___ns1__##operation(soap, endpoint, nullptr, request, response); \
    }

#define KYL_CLIENT_OPERATIONS(X)                                                                    \
    X(resetGui, ns3__ClientLoginInfo, _ns1__resetGuiResponse)                                       \
    X(applyPatches, ns3__ClientLoginInfo, _ns1__applyPatchesResponse)                               \
    X(getOnlineServiceInfo, ns3__OnlineServiceInfoRequest, ns3__OnlineServiceInfo)                  \
    X(setComputerVersion, ns3__ComputerVersion, _ns1__setComputerVersionResponse)                   \
    X(getLastApplicationVersion, ns3__LastApplicationVersionRequestType, ns3__LastApplicationVersionResult) \
    X(getNextPatch, ns3__ClientLoginInfo, _ns1__getNextPatchResponse)                               \
    X(checkUploadConfig, ns3__ClientLoginInfo, _ns1__checkUploadConfigResponse)                     \
    X(uploadConfig, ns3__uploadConfigLoginRequest, _ns1__uploadConfigResponse)                      \
    X(uploadInvalidZAzavavBoxMessage, ns3__uploadInvalidZAzavavBoxMessageRequest,                   \
      _ns1__uploadInvalidZAzavavBoxMessageResponse)                                                 \
    X(uploadJVMError, ns3__uploadJVMErrorRequest, _ns1__uploadJVMErrorResponse)                     \
    X(addMail, ns3__addMailRequest, _ns1__addMailResponse)                                          \
    X(listMails, ns3__listMailsRequest, _ns3__listMailsResponse)                                    \
    X(suppressMail, ns3__suppressMailRequest, _ns1__suppressMailResponse)                           \
    X(uploadInvalidGensInsResponse, ns3__uploadInvalidGensInsResponse,                              \
      _ns1__uploadInvalidGensInsResponseResponse)                                                   \
    X(sendDocumentByMail, ns3__sendDocumentByMail, _ns1__sendDocumentByMailResponse)                \
    X(publishWarning, ns3__publishWarningRequest, _ns1__publishWarningResponse)                     \
    X(uploadInvalidRSW, ns3__uploadInvalidRSW, _ns1__uploadInvalidRSWResponse)                      \
    X(discoverCloud, _ns1__discoverCloud, _ns1__discoverCloudResponse)                              \
    X(GetComputerTokenFromPassword, ns3__GetComputerTokenFromPassword,                              \
      _ns1__GetComputerTokenFromPasswordResponse)                                                   \
    X(changeCloudPassword, _ns1__changeCloudPassword, _ns1__changeCloudPasswordResponse)

#define KYL_PUBLIC_OPERATIONS(X)                                                                    \
    X(getServerCertificate, ns3__OptionalClientInfo, ns3__ServerCertificateInfo)                    \
    X(getRootCertificate, ns3__OptionalClientInfo, ns3__RootCertificateInfo)                        \
    X(getLastProgram, ns3__OptionalClientInfo, ns3__ProgramInfo)                                    \
    X(getLastResource, ns3__ResourceRequest, ns3__ResourceInfo)

#define KYL_ADMIN_OPERATIONS(X)                                                                     \
    X(getClients, ns3__GetClientsRequest, ns3__Clients)                                             \
    X(GetInvalidZAzavavboxMessages, _ns3__GetInvalidZAzavavboxMessages,                             \
      _ns3__GetInvalidZAzavavboxMessagesResponse)

namespace kylclient {
// The client service's proxy. The default constructor posts to the stubs' default endpoint.
class client : public KylSoap::ProxyBase {
public:
    client();
    explicit client(const char* endpoint);
    KYL_CLIENT_OPERATIONS(KYL_SOAP_PROXY_METHOD)
};
}  // namespace kylclient

namespace kylpublic {
// The public service's proxy; it has no default endpoint of its own.
class public_ : public KylSoap::ProxyBase {
public:
    explicit public_(const char* endpoint);
    KYL_PUBLIC_OPERATIONS(KYL_SOAP_PROXY_METHOD)
};
}  // namespace kylpublic

namespace kyladmin {
// The admin service's proxy. The default constructor posts to the stubs' default endpoint.
class admin : public KylSoap::ProxyBase {
public:
    admin();
    explicit admin(const char* endpoint);
    KYL_ADMIN_OPERATIONS(KYL_SOAP_PROXY_METHOD)
};
}  // namespace kyladmin

namespace KylSoap {

// The endpoint of a service as the call layer uses it: the service's host setting followed by
// "/soap/client/index.php", "/soap/public/index.php" or "/soap/admin/index.php".
std::string ServiceEndpoint(Service_t service);

// Sets a proxy's context up for one call of `service`: time-outs (the settings' connect, send
// and receive time-outs; with `longCall` the long time-out to send and to receive) and, for
// the client and admin services, TLS that requires the server to authenticate against
// `certificateFile` (or the system's default locations) with the host-name check on. False,
// with nothing sent, when the call must not be made: the context is missing, the CA file
// cannot be read, the TLS set-up fails, or a client or admin endpoint is plain HTTP to a host
// other than the loopback (a loopback one is allowed with a warning in the log). The loopback
// is the host as the runtime will connect to it: "localhost", or a numeric address in
// 127.0.0.0/8 or ::1 (a name such as "127.0.0.1.example" goes through the resolver, so it is
// not one). Any thread.
bool SetUpCall(ProxyBase& proxy, Service_t service, const MyString& certificateFile, bool longCall = false);

}  // namespace KylSoap
