#pragma once

#include "ConfigurableWindow/src/OnlineServices/SoapSettings.h"

#include <stdsoap2.h>

#include <sstream>
#include <string>

namespace SoapTest {

// The settings every test runs with: fixed namespace URIs and action bases.
inline KylSoap::Settings_t TestSettings()
{
    KylSoap::Settings_t settings;
    settings.commonNamespace = "urn:test:common";
    settings.clientNamespace = "urn:test:client";
    settings.publicNamespace = "urn:test:public";
    settings.adminNamespace = "urn:test:admin";
    settings.clientHost = "http://client.test";
    settings.publicHost = "http://public.test";
    settings.adminHost = "https://admin.test";
    settings.localActionBase = "http://localhost.test";
    return settings;
}

// A context as a call uses it: default modes, the service's namespace table; cleaned up in
// the proxy's order. Non-copyable.
class Context {
public:
    explicit Context(KylSoap::Service_t service) : soap(soap_new())
    {
        soap_set_namespaces(soap, KylSoap::GetNamespaceTable(service));
    }
    ~Context()
    {
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Makes the context read `text` instead of a connection.
    void ReadFrom(const std::string& text)
    {
        m_input.str(text);
        m_input.clear();
        soap->is = &m_input;
    }

    struct soap* soap;

private:
    std::istringstream m_input;
};

// The envelope that the runtime writes around a body, with the namespace rows of each
// service's table: SOAP-ENV, SOAP-ENC, xsi, xsd, then ns3 and ns1 (admin: ns1 before ns3).
inline std::string Envelope(KylSoap::Service_t service, const std::string& body)
{
    const KylSoap::Settings_t settings = TestSettings();
    const std::string ns3 = " xmlns:ns3=\"" + settings.commonNamespace + "\"";
    const std::string own = service == KylSoap::Service_t::Client   ? settings.clientNamespace
                            : service == KylSoap::Service_t::Public ? settings.publicNamespace
                                                                    : settings.adminNamespace;
    const std::string ns1 = " xmlns:ns1=\"" + own + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"" +
           (service == KylSoap::Service_t::Admin ? ns1 + ns3 : ns3 + ns1) + "><SOAP-ENV:Body>" + body +
           "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}

// A response envelope as the services send it (SOAP 1.1, the client table's namespaces).
inline std::string ClientResponse(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:ns3=\"urn:test:common\" xmlns:ns1=\"urn:test:client\"><SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}

}  // namespace SoapTest
