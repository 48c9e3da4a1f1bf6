#pragma once

#include <cstdint>
#include <string>

struct Namespace;

// Settings of the three SOAP bindings: the namespace URIs of the shared schema and of each
// service, the services' default endpoints, and the two SOAPAction bases. Nothing in the
// generated code carries these values; it reads them here when a call is made.
namespace KylSoap {

enum class Service_t { Client, Public, Admin };

struct Settings_t {
    std::string commonNamespace = "urn:tulvo:online-services:types";
    std::string clientNamespace = "urn:tulvo:online-services:client";
    std::string publicNamespace = "urn:tulvo:online-services:public";
    std::string adminNamespace = "urn:tulvo:online-services:admin";
    // Default endpoints of the stubs. The client host is also the base of the client's
    // SOAPActions; the public service's actions use the common namespace URI as their base.
    std::string clientHost = "https://client.online-services.invalid";
    std::string publicHost = "http://public.online-services.invalid";
    std::string adminHost = "https://admin.online-services.invalid";
    // The local-host base of the admin actions and of getServerCertificate.
    std::string localActionBase = "http://localhost";
    // Time-outs of every call, in seconds: to connect, to send and to receive; the long one
    // replaces the send and receive time-outs of getLastProgram.
    int connectTimeout = 5;
    int sendTimeout = 5;
    int receiveTimeout = 5;
    int longTimeout = 60;
    // Largest response body a call reads, in bytes once decoded (a gzip or deflate body
    // counts inflated); a larger one fails the call.
    uint64_t maxResponseLength = 64 * 1024 * 1024;

    // Section "OnlineService" of the current configuration: "SoapCommonNamespace",
    // "SoapClientNamespace", "SoapPublicNamespace", "SoapAdminNamespace", "SoapClientHost",
    // "SoapPublicHost", "SoapAdminHost", "SoapLocalActionBase", the time-outs
    // "SoapConnectTimeout", "SoapSendTimeout", "SoapReceiveTimeout", "SoapLongTimeout", and
    // "SoapMaxResponseLength". A missing key, an empty value, a time-out or length that is not
    // a positive number or no configuration at all keeps the default above.
    static Settings_t FromConfiguration();
};

// The settings in force. Until UseSettings is called they are read once from the
// configuration, which needs the program's registry to be set up (as every configuration
// read does). Thread-safe.
Settings_t CurrentSettings();

// Puts `settings` in force for every call made afterwards (calls already running keep the
// tables they were given). Thread-safe.
void UseSettings(const Settings_t& settings);

// The namespace table of a service, built from the settings in force, in its service's row
// order: SOAP-ENV, SOAP-ENC, xsi, xsd, then ns3 and ns1 (the admin service: ns1, then ns3).
// The table stays valid for the life of the process; install it with soap_set_namespaces.
const Namespace* GetNamespaceTable(Service_t service);

}  // namespace KylSoap
