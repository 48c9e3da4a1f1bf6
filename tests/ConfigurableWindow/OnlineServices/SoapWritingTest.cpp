// Requests of every operation of the three services, byte for byte against envelopes written
// out from the services' message tables, sent through the call stubs to the loopback server.
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"

#include "kyladminH.h"
#include "kylclientH.h"
#include "kylpublicH.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <type_traits>

using KylSoap::Service_t;
using SoapTest::Context;
using SoapTest::Envelope;

namespace {

constexpr auto WAIT = std::chrono::seconds(10);

class SoapWritingTest : public ::testing::Test {
protected:
    void SetUp() override { KylSoap::UseSettings(SoapTest::TestSettings()); }

    SoapTest::SoapTestServer server;
};

// The login that most client requests carry, and its children as the tables order them;
// `Info` is the login record or a request deriving from it.
template <class Info>
struct LoginOf {
    std::string token = "tok";
    int computerId = 3;
    std::string hash = "hash";
    Info info;
    LoginOf()
    {
        info.client_id = 7;
        info.computer_token = &token;
        info.computer_id = &computerId;
        info.computer_hash = &hash;
    }
    LoginOf(const LoginOf&) = delete;
    LoginOf& operator=(const LoginOf&) = delete;
};
using Login_t = LoginOf<kylclient::ns3__ClientLoginInfo>;
const std::string LOGIN = "<ns3:client_id>7</ns3:client_id><ns3:computer_token>tok</ns3:computer_token>"
                          "<ns3:computer_id>3</ns3:computer_id><ns3:computer_hash>hash</ns3:computer_hash>";
const std::string CLIENT_LOGIN = "<ns3:client_login>" + LOGIN + "</ns3:client_login>";

// The administrator's identification of the admin requests.
kyladmin::ns3__AdminInfo Admin()
{
    kyladmin::ns3__AdminInfo admin;
    admin.username = "u";
    admin.password = "p";
    return admin;
}

// Calls a public operation of the plain identification (os 1) through `stub`, hands the
// answer to `check` and returns the stub's code.
template <class Response, class Stub, class Check>
int CallIdentified(struct soap* soap, const char* endpoint, Stub stub, Check check)
{
    kylpublic::ns3__OptionalClientInfo request;
    request.os = 1;
    Response response;
    const int code = stub(soap, endpoint, nullptr, &request, &response);
    check(response);
    return code;
}

// Takes no argument or any, does nothing: the default of a row without fields or checks.
struct Nothing {
    template <class... Args>
    void operator()(Args&&...) const {}
};

// Calls a client operation whose request carries the login of `LoginOf`: the request is that
// login itself (or derives from it), else it holds it in "client_login". `fill` sets the
// request's other members, `check` looks at the answer; returns the stub's code.
template <class Request, class Response, class Fill = Nothing, class Check = Nothing>
int CallWithLogin(struct soap* soap, const char* endpoint,
                  int (*stub)(struct soap*, const char*, const char*, Request*, Response*), Fill fill = {},
                  Check check = {})
{
    Response response;
    int code;
    if constexpr (std::is_base_of_v<kylclient::ns3__ClientLoginInfo, Request>) {
        LoginOf<Request> login;
        fill(login.info);
        code = stub(soap, endpoint, nullptr, &login.info, &response);
    } else {
        Login_t login;
        Request request;
        request.client_login = &login.info;
        fill(request);
        code = stub(soap, endpoint, nullptr, &request, &response);
    }
    check(response);
    return code;
}

// A row's call through `CallWithLogin`, for requests whose members need no storage of their own.
template <class Request, class Response, class Fill = Nothing, class Check = Nothing>
std::function<int(struct soap*, const char*)> WithLogin(
    int (*stub)(struct soap*, const char*, const char*, Request*, Response*), Fill fill = {}, Check check = {})
{
    return [=](struct soap* soap, const char* endpoint) { return CallWithLogin(soap, endpoint, stub, fill, check); };
}

struct Operation_t {
    const char* name;
    Service_t service;
    std::string action;  // SOAPAction without its quotes
    std::string body;    // the one child of the Body
    // Builds the request, calls the stub on `endpoint`, checks what the answer gave and
    // returns the stub's code.
    std::function<int(struct soap*, const char* endpoint)> call;
};

std::vector<Operation_t> Operations()
{
    using namespace kylclient;
    std::vector<Operation_t> rows;
    auto client = [&rows](const char* name, std::string body, std::function<int(struct soap*, const char*)> call) {
        rows.push_back({name, Service_t::Client, std::string("http://client.test/") + name, std::move(body),
                        std::move(call)});
    };

    client("GetComputerTokenFromPassword",
           "<ns3:GetComputerTokenFromPassword><ns3:client_login><ns3:client_id>7</ns3:client_id>"
           "<ns3:client_password>pw</ns3:client_password><ns3:computer_id>3</ns3:computer_id>"
           "<ns3:computer_hash>hash</ns3:computer_hash></ns3:client_login></ns3:GetComputerTokenFromPassword>",
           [](struct soap* soap, const char* endpoint) {
               std::string password = "pw", hash = "hash";
               int computer = 3;
               ns3__ClientLoginInfo login;
               login.client_id = 7;
               login.client_password = &password;
               login.computer_id = &computer;
               login.computer_hash = &hash;
               ns3__GetComputerTokenFromPassword request;
               request.client_login = &login;
               _ns1__GetComputerTokenFromPasswordResponse response;
               const int code = soap_call___ns1__GetComputerTokenFromPassword(soap, endpoint, nullptr, &request, &response);
               EXPECT_EQ(0, response.status);
               EXPECT_TRUE(response.token != nullptr && *response.token == "token-7");
               return code;
           });
    client("addMail",
           "<ns3:addMail>" + CLIENT_LOGIN +
               "<ns3:info><ns3:type>T</ns3:type><ns3:destination_reference>D</ns3:destination_reference>"
               "<ns3:from>F</ns3:from><ns3:to>TO</ns3:to><ns3:reply_to>R</ns3:reply_to><ns3:subject>S</ns3:subject>"
               "<ns3:message>M</ns3:message><ns3:send_date>2026-12-27</ns3:send_date></ns3:info></ns3:addMail>",
           [](struct soap* soap, const char* endpoint) {
               ns3__MailInfo info;
               info.type = "T";
               info.destination_reference = "D";
               info.from = "F";
               info.to = "TO";
               info.reply_to = "R";
               info.subject = "S";
               info.message = "M";
               info.send_date = "2026-12-27";
               return CallWithLogin(
                   soap, endpoint, soap_call___ns1__addMail, [&](auto& request) { request.info = &info; },
                   [](const auto& response) { EXPECT_TRUE(response.internal_id != nullptr && *response.internal_id == 42); });
           });
    // The four requests made of the bare login differ only in their element names.
    client("applyPatches", "<ns3:ApplyPatchLogin>" + LOGIN + "</ns3:ApplyPatchLogin>",
           WithLogin(soap_call___ns1__applyPatches, Nothing(), [](const auto& response) {
               EXPECT_EQ((std::vector<std::string>{"pc-1", "pc-2"}), response.locked_computers);
           }));
    client("changeCloudPassword",
           "<ns1:changeCloudPassword><token>t</token><old_password>o</old_password>"
           "<new_password>n</new_password></ns1:changeCloudPassword>",
           [](struct soap* soap, const char* endpoint) {
               _ns1__changeCloudPassword request;
               request.token = "t";
               request.old_password = "o";
               request.new_password = "n";
               _ns1__changeCloudPasswordResponse response;
               return soap_call___ns1__changeCloudPassword(soap, endpoint, nullptr, &request, &response);
           });
    client("checkUploadConfig", "<ns3:checkUploadConfigLogin>" + LOGIN + "</ns3:checkUploadConfigLogin>",
           WithLogin(soap_call___ns1__checkUploadConfig, Nothing(),
                     [](const auto& response) { EXPECT_EQ(1, response.status); }));
    // "account" absent, "nounce" set; an empty "password" is a start tag and its end tag.
    client("discoverCloud", "<ns1:discoverCloud><login>l</login><password></password><nounce>n</nounce></ns1:discoverCloud>",
           [](struct soap* soap, const char* endpoint) {
               std::string nounce = "n";
               _ns1__discoverCloud request;
               request.login = "l";
               request.nounce = &nounce;
               _ns1__discoverCloudResponse response;
               const int code = soap_call___ns1__discoverCloud(soap, endpoint, nullptr, &request, &response);
               EXPECT_TRUE(response.client_id != nullptr && *response.client_id == 7);
               EXPECT_TRUE(response.url != nullptr && *response.url == "https://cloud.example/");
               return code;
           });
    client("getLastApplicationVersion",
           "<ns3:GetLastApplicationVersionRequest xsi:type=\"ns3:LastApplicationVersionRequestType\">" + LOGIN +
               "<ns3:computer_sw_ver>5</ns3:computer_sw_ver><ns3:computer_sw_sub>-12</ns3:computer_sw_sub>"
               "<ns3:computer_git>abc</ns3:computer_git><ns3:application_id>9</ns3:application_id>"
               "</ns3:GetLastApplicationVersionRequest>",
           WithLogin(
               soap_call___ns1__getLastApplicationVersion,
               [](auto& request) {
                   request.computer_sw_ver = 5;
                   request.computer_sw_sub = -12;
                   request.computer_git = "abc";
                   request.application_id = 9;
               },
               [](const auto& response) {
                   EXPECT_TRUE(response.last_version != nullptr && *response.last_version == 10);
                   EXPECT_TRUE(response.shall_reset_gui != nullptr && *response.shall_reset_gui);
               }));
    client("getNextPatch", "<ns3:GetNextPatchLogin>" + LOGIN + "</ns3:GetNextPatchLogin>",
           WithLogin(soap_call___ns1__getNextPatch, Nothing(), [](const auto& response) {
               EXPECT_TRUE(response.version != nullptr && *response.version == 3);
               EXPECT_TRUE(response.patch != nullptr && *response.patch == "UEFUQ0g=");
           }));
    // Here "ns3:client_login" is text, not a login record.
    client("getOnlineServiceInfo",
           "<ns3:OnlineServiceInfoLogin><ns3:client_id>7</ns3:client_id><ns3:client_login>user</ns3:client_login>"
           "<ns3:password>pw</ns3:password><ns3:token>tok</ns3:token></ns3:OnlineServiceInfoLogin>",
           [](struct soap* soap, const char* endpoint) {
               int id = 7;
               std::string user = "user", password = "pw", token = "tok";
               ns3__OnlineServiceInfoRequest request;
               request.client_id = &id;
               request.client_login = &user;
               request.password = &password;
               request.token = &token;
               ns3__OnlineServiceInfo response;
               const int code = soap_call___ns1__getOnlineServiceInfo(soap, endpoint, nullptr, &request, &response);
               EXPECT_TRUE(response.name != nullptr && *response.name == "Cabinet");
               EXPECT_EQ(1u, response.computers.size());
               EXPECT_TRUE(!response.computers.empty() && response.computers[0]->is_assigned);
               return code;
           });
    client("listMails", "<ns3:listMails>" + CLIENT_LOGIN + "<ns3:type>T</ns3:type></ns3:listMails>",
           WithLogin(
               soap_call___ns1__listMails, [](auto& request) { request.type = "T"; },
               [](const auto& response) {
                   EXPECT_EQ(2u, response.mails.size());
                   if (response.mails.size() == 2) {
                       EXPECT_EQ(2, response.mails[1]->internal_id);
                       EXPECT_EQ("2026-12-02", response.mails[1]->info->send_date);
                   }
               }));
    client("publishWarning",
           "<ns3:publishWarning>" + CLIENT_LOGIN + "<ns3:subject>S</ns3:subject><ns3:content>C</ns3:content></ns3:publishWarning>",
           WithLogin(soap_call___ns1__publishWarning, [](auto& request) {
               request.subject = "S";
               request.content = "C";
           }));
    client("resetGui", "<ns3:ResetGuiParam>" + LOGIN + "</ns3:ResetGuiParam>",
           WithLogin(soap_call___ns1__resetGui));
    client("sendDocumentByMail",
           "<ns3:sendDocumentByMail>" + CLIENT_LOGIN +
               "<ns3:to>a@x</ns3:to><ns3:to>b@x</ns3:to><ns3:subject>S</ns3:subject><ns3:content>C</ns3:content>"
               "<ns3:document>D</ns3:document><ns3:from_name>N</ns3:from_name>"
               "<ns3:return_address>r@x</ns3:return_address></ns3:sendDocumentByMail>",
           [](struct soap* soap, const char* endpoint) {
               std::string fromName = "N", returnAddress = "r@x";
               return CallWithLogin(soap, endpoint, soap_call___ns1__sendDocumentByMail, [&](auto& request) {
                   request.to = {"a@x", "b@x"};
                   request.subject = "S";
                   request.content = "C";
                   request.document = "D";
                   request.from_name = &fromName;
                   request.return_address = &returnAddress;
               });
           });
    client("setComputerVersion",
           "<ns3:ComputerVersionRequest xsi:type=\"ns3:ComputerVersion\">" + LOGIN +
               "<ns3:computer_sw_ver>5</ns3:computer_sw_ver><ns3:computer_sw_sub>0</ns3:computer_sw_sub>"
               "<ns3:computer_git>abc</ns3:computer_git></ns3:ComputerVersionRequest>",
           WithLogin(
               soap_call___ns1__setComputerVersion,
               [](auto& request) {
                   request.computer_sw_ver = 5;
                   request.computer_git = "abc";
               },
               [](const auto& response) {
                   EXPECT_TRUE(response.debug_level != nullptr && *response.debug_level == "2");
                   EXPECT_TRUE(response.auto_send_debug != nullptr && !*response.auto_send_debug);
               }));
    client("suppressMail", "<ns3:suppressMail>" + CLIENT_LOGIN + "<ns3:internal_id>42</ns3:internal_id></ns3:suppressMail>",
           WithLogin(soap_call___ns1__suppressMail, [](auto& request) { request.internal_id = 42; }));
    client("uploadConfig", "<ns3:uploadConfigLogin>" + CLIENT_LOGIN + "<ns3:config>cfg</ns3:config></ns3:uploadConfigLogin>",
           WithLogin(soap_call___ns1__uploadConfig, [](auto& request) { request.config = "cfg"; }));
    client("uploadInvalidZAzavavBoxMessage",
           "<ns3:uploadInvalidZAzavavBoxMessage>" + CLIENT_LOGIN +
               "<ns3:message_id>mid</ns3:message_id><ns3:content>C</ns3:content></ns3:uploadInvalidZAzavavBoxMessage>",
           WithLogin(soap_call___ns1__uploadInvalidZAzavavBoxMessage, [](auto& request) {
               request.message_id = "mid";
               request.content = "C";
           }));
    client("uploadInvalidGensInsResponse",
           "<ns3:uploadInvalidGensInsResponse>" + CLIENT_LOGIN + "<ns3:content>C</ns3:content></ns3:uploadInvalidGensInsResponse>",
           WithLogin(soap_call___ns1__uploadInvalidGensInsResponse, [](auto& request) { request.content = "C"; }));
    client("uploadInvalidRSW",
           "<ns3:uploadInvalidRSW>" + CLIENT_LOGIN + "<ns3:page_id>4</ns3:page_id><ns3:content>C</ns3:content></ns3:uploadInvalidRSW>",
           WithLogin(soap_call___ns1__uploadInvalidRSW, [](auto& request) {
               request.page_id = 4;
               request.content = "C";
           }));
    client("uploadJVMError",
           "<ns3:uploadJVMError>" + CLIENT_LOGIN +
               "<ns3:jvm_name>J</ns3:jvm_name><ns3:log_content>L</ns3:log_content>"
               "<ns3:error_content>E</ns3:error_content></ns3:uploadJVMError>",
           WithLogin(soap_call___ns1__uploadJVMError, [](auto& request) {
               request.jvm_name = "J";
               request.log_content = "L";
               request.error_content = "E";
           }));

    // Public service: the three requests of the plain identification carry no xsi:type.
    const std::string os = "<ns3:os>1</ns3:os>";
    rows.push_back({"getLastProgram", Service_t::Public, "urn:test:common/getLastProgram",
                    "<ns3:LastProgramClientInfo>" + os + "</ns3:LastProgramClientInfo>",
                    [](struct soap* soap, const char* endpoint) {
                        return CallIdentified<kylpublic::ns3__ProgramInfo>(
                            soap, endpoint, kylpublic::soap_call___ns1__getLastProgram, [](const auto& response) {
                                EXPECT_TRUE(response.has_new);
                                EXPECT_TRUE(response.url != nullptr && *response.url == "https://download.example/setup.exe");
                            });
                    }});
    rows.push_back({"getLastResource", Service_t::Public, "urn:test:common/getLastResource",
                    "<ns3:ResourceRequest xsi:type=\"ns3:ResourceRequest\"><ns3:client_id>-1</ns3:client_id>"
                    "<ns3:computer_id>-1</ns3:computer_id><ns3:sw_version>8</ns3:sw_version>"
                    "<ns3:sw_sub_version>2</ns3:sw_sub_version><ns3:application_id>-1</ns3:application_id>" +
                        os + "<ns3:resource_name>res</ns3:resource_name><ns3:hash>hh</ns3:hash></ns3:ResourceRequest>",
                    [](struct soap* soap, const char* endpoint) {
                        int unknown = -1, version = 8, sub = 2;
                        kylpublic::ns3__ResourceRequest request;
                        request.client_id = &unknown;
                        request.computer_id = &unknown;
                        request.sw_version = &version;
                        request.sw_sub_version = &sub;
                        request.application_id = &unknown;
                        request.os = 1;
                        request.resource_name = "res";
                        request.hash = "hh";
                        kylpublic::ns3__ResourceInfo response;
                        const int code = kylpublic::soap_call___ns1__getLastResource(soap, endpoint, nullptr, &request, &response);
                        EXPECT_TRUE(response.data != nullptr && *response.data == "res");
                        return code;
                    }});
    rows.push_back({"getRootCertificate", Service_t::Public, "urn:test:common/getRootCertificate",
                    "<ns3:RootCertificateClientInfo>" + os + "</ns3:RootCertificateClientInfo>",
                    [](struct soap* soap, const char* endpoint) {
                        return CallIdentified<kylpublic::ns3__RootCertificateInfo>(
                            soap, endpoint, kylpublic::soap_call___ns1__getRootCertificate,
                            [](const auto& response) { EXPECT_EQ("root-certificate", response.certificate); });
                    }});
    // The one public action on the local-host base.
    rows.push_back({"getServerCertificate", Service_t::Public, "http://localhost.test/getServerCertificate",
                    "<ns3:ServerCertificateClientInfo>" + os + "</ns3:ServerCertificateClientInfo>",
                    [](struct soap* soap, const char* endpoint) {
                        return CallIdentified<kylpublic::ns3__ServerCertificateInfo>(
                            soap, endpoint, kylpublic::soap_call___ns1__getServerCertificate,
                            [](const auto& response) { EXPECT_EQ("server-certificate", response.certificate); });
                    }});

    // Admin service: local-host actions; the inherited pair of getClients goes out empty.
    const std::string adminInfo = "<ns3:admin_info><ns3:username>u</ns3:username><ns3:password>p</ns3:password></ns3:admin_info>";
    rows.push_back({"GetInvalidZAzavavboxMessages", Service_t::Admin, "http://localhost.test/GetInvalidZAzavavboxMessages",
                    "<ns3:GetInvalidZAzavavboxMessages>" + adminInfo + "</ns3:GetInvalidZAzavavboxMessages>",
                    [](struct soap* soap, const char* endpoint) {
                        kyladmin::ns3__AdminInfo admin = Admin();
                        kyladmin::_ns3__GetInvalidZAzavavboxMessages request;
                        request.admin_info = &admin;
                        kyladmin::_ns3__GetInvalidZAzavavboxMessagesResponse response;
                        const int code =
                            kyladmin::soap_call___ns1__GetInvalidZAzavavboxMessages(soap, endpoint, nullptr, &request, &response);
                        EXPECT_EQ(2u, response.message.size());
                        EXPECT_EQ(1u, response.from.size());
                        EXPECT_EQ((std::vector<std::string>{"2026-12-01"}), response.date);
                        return code;
                    }});
    rows.push_back({"getClients", Service_t::Admin, "http://localhost.test/getClients",
                    "<ns3:GetClientRequest xsi:type=\"ns3:GetClientsRequest\"><ns3:username></ns3:username>"
                    "<ns3:password></ns3:password>" +
                        adminInfo + "</ns3:GetClientRequest>",
                    [](struct soap* soap, const char* endpoint) {
                        kyladmin::ns3__AdminInfo admin = Admin();
                        kyladmin::ns3__GetClientsRequest request;
                        request.admin_info = &admin;
                        kyladmin::ns3__Clients response;
                        const int code = kyladmin::soap_call___ns1__getClients(soap, endpoint, nullptr, &request, &response);
                        EXPECT_EQ(2u, response.client.size());
                        if (response.client.size() == 2) {
                            EXPECT_EQ("c2@example.org", response.client[1]->EMail);
                        }
                        return code;
                    }});
    return rows;
}

const char* PathOf(Service_t service)
{
    return service == Service_t::Client   ? "/soap/client/index.php"
           : service == Service_t::Public ? "/soap/public/index.php"
                                          : "/soap/admin/index.php";
}

TEST_F(SoapWritingTest, EveryOperationSendsItsRequestAsTheTablesSay)
{
    const std::vector<Operation_t> operations = Operations();
    ASSERT_EQ(26u, operations.size());
    for (size_t index = 0; index < operations.size(); ++index) {
        const Operation_t& operation = operations[index];
        SCOPED_TRACE(operation.name);
        Context context(operation.service);
        const std::string endpoint = server.Url(PathOf(operation.service));
        EXPECT_EQ(SOAP_OK, operation.call(context.soap, endpoint.c_str()));
        ASSERT_TRUE(server.WaitForRequests(index + 1, WAIT));
        const SoapTest::Request_t request = server.Requests()[index];
        EXPECT_EQ("POST", request.method);
        EXPECT_EQ(PathOf(operation.service), request.path);
        EXPECT_EQ("\"" + operation.action + "\"", request.soapAction);
        EXPECT_EQ(Envelope(operation.service, operation.body), request.body);
        // The counting pass and the sending pass wrote the same bytes.
        EXPECT_EQ(std::to_string(request.body.size()), request.contentLength);
    }
    // One connection per call, each closed.
    EXPECT_TRUE(server.WaitForClosedConnections(operations.size(), WAIT));
    EXPECT_EQ(operations.size(), server.AcceptedConnections());
}

// Writes `object` alone, as the writers do inside a request (literal, tree mode).
template <class T>
std::string WriteAlone(Context& context, const T& object, const char* tag)
{
    std::ostringstream out;
    context.soap->os = &out;
    soap_begin(context.soap);
    context.soap->encodingStyle = nullptr;
    object.soap_serialize(context.soap);
    EXPECT_EQ(SOAP_OK, soap_begin_send(context.soap));
    EXPECT_EQ(SOAP_OK, object.soap_out(context.soap, tag, -1, ""));
    EXPECT_EQ(SOAP_OK, soap_end_send(context.soap));
    context.soap->os = nullptr;
    // Without an envelope the runtime declares the namespaces on the element itself.
    return std::regex_replace(out.str(), std::regex("<\\?xml[^>]*>\n| xmlns:[A-Za-z0-9-]+=\"[^\"]*\""), "");
}

TEST_F(SoapWritingTest, TextIsEscapedAndLatin1BytesGoOutAsUtf8)
{
    Context context(Service_t::Client);
    kylclient::ns3__ClientLoginInfo login;
    login.client_id = 0;
    kylclient::ns3__publishWarningRequest request;
    request.client_login = &login;
    request.subject = "a&b<c>d\re\nf\t\"g'";
    request.content = "\xE9t\xE9";
    kylclient::_ns1__publishWarningResponse response;
    const std::string endpoint = server.Url("/soap/client/index.php");
    ASSERT_EQ(SOAP_OK, kylclient::soap_call___ns1__publishWarning(context.soap, endpoint.c_str(), nullptr, &request, &response));
    ASSERT_TRUE(server.WaitForRequests(1, WAIT));
    EXPECT_EQ(Envelope(Service_t::Client,
                       "<ns3:publishWarning><ns3:client_login><ns3:client_id>0</ns3:client_id></ns3:client_login>"
                       "<ns3:subject>a&amp;b&lt;c&gt;d&#xD;e&#xA;f\t\"g'</ns3:subject>"
                       "<ns3:content>\xC3\xA9t\xC3\xA9</ns3:content></ns3:publishWarning>"),
              server.Requests()[0].body);
}

TEST_F(SoapWritingTest, NullRequestSendsAnEmptyBodyAndNullResponseOnlySends)
{
    server.ScriptReply(200, SoapTest::ClientResponse("<ns1:addMailResponse><status>0</status></ns1:addMailResponse>"));
    server.ScriptSilence();
    const std::string endpoint = server.Url("/soap/client/index.php");
    {
        Context context(Service_t::Client);
        kylclient::_ns1__addMailResponse response;
        EXPECT_EQ(SOAP_OK, kylclient::soap_call___ns1__addMail(context.soap, endpoint.c_str(), nullptr, nullptr, &response));
    }
    {
        // Without a response object nothing is read: the silent server does not hold the call.
        Login_t login;
        kylclient::ns3__suppressMailRequest request;
        request.client_login = &login.info;
        Context context(Service_t::Client);
        EXPECT_EQ(SOAP_OK, kylclient::soap_call___ns1__suppressMail(context.soap, endpoint.c_str(), nullptr, &request, nullptr));
        EXPECT_EQ(SOAP_INVALID_SOCKET, context.soap->socket);
    }
    ASSERT_TRUE(server.WaitForRequests(2, WAIT));
    EXPECT_EQ(Envelope(Service_t::Client, ""), server.Requests()[0].body);
    EXPECT_EQ(Envelope(Service_t::Client, "<ns3:suppressMail>" + CLIENT_LOGIN + "<ns3:internal_id>0</ns3:internal_id></ns3:suppressMail>"),
              server.Requests()[1].body);
}

TEST_F(SoapWritingTest, DefaultEndpointAndActionComeFromTheSettings)
{
    KylSoap::Settings_t settings = SoapTest::TestSettings();
    settings.clientHost = server.Url("/soap/client/index.php");
    KylSoap::UseSettings(settings);
    Context context(Service_t::Client);
    Login_t login;
    kylclient::_ns1__resetGuiResponse response;
    EXPECT_EQ(SOAP_OK, kylclient::soap_call___ns1__resetGui(context.soap, nullptr, nullptr, &login.info, &response));
    ASSERT_TRUE(server.WaitForRequests(1, WAIT));
    EXPECT_EQ("\"" + settings.clientHost + "/resetGui\"", server.Requests()[0].soapAction);
}

TEST_F(SoapWritingTest, WritersOfSharedNullAndDerivedMembers)
{
    Context context(Service_t::Client);
    // A derived object behind a pointer declared to its base names its type.
    kylclient::ns3__ComputerVersion version;
    version.client_id = 1;
    version.computer_git = "";
    kylclient::ns3__GetComputerTokenFromPassword request;
    request.client_login = &version;
    EXPECT_EQ("<ns3:GetComputerTokenFromPassword><ns3:client_login xsi:type=\"ns3:ComputerVersion\">"
              "<ns3:client_id>1</ns3:client_id><ns3:computer_sw_ver>0</ns3:computer_sw_ver>"
              "<ns3:computer_sw_sub>0</ns3:computer_sw_sub><ns3:computer_git></ns3:computer_git>"
              "</ns3:client_login></ns3:GetComputerTokenFromPassword>",
              WriteAlone(context, request, "ns3:GetComputerTokenFromPassword"));

    // One mail reached twice is written twice in full, without id or href; a null entry of a
    // pointer vector writes nothing.
    kylclient::ns3__MailInfo mail;
    mail.subject = "s";
    kylclient::ns3__InternalMailInfo first, second;
    first.info = &mail;
    first.internal_id = 1;
    second.info = &mail;
    second.internal_id = -12;
    kylclient::_ns3__listMailsResponse list;
    list.mails = {&first, nullptr, &second};
    const std::string mailXml = "<ns3:info><ns3:type></ns3:type><ns3:destination_reference></ns3:destination_reference>"
                                "<ns3:from></ns3:from><ns3:to></ns3:to><ns3:reply_to></ns3:reply_to>"
                                "<ns3:subject>s</ns3:subject><ns3:message></ns3:message>"
                                "<ns3:send_date></ns3:send_date></ns3:info>";
    EXPECT_EQ("<ns3:listMailsResponse><ns3:status>0</ns3:status><ns3:mails>" + mailXml +
                  "<ns3:internal_id>1</ns3:internal_id></ns3:mails><ns3:mails>" + mailXml +
                  "<ns3:internal_id>-12</ns3:internal_id></ns3:mails></ns3:listMailsResponse>",
              WriteAlone(context, list, "ns3:listMailsResponse"));

    // Members without children are empty elements; optional members left null write nothing.
    EXPECT_EQ("<ns1:ResetGuiParam></ns1:ResetGuiParam>",
              WriteAlone(context, kylclient::ns1__ResetGuiParam(), "ns1:ResetGuiParam"));
    kylclient::_ns1__setComputerVersionResponse answer;
    bool yes = true;
    answer.auto_send_debug = &yes;
    EXPECT_EQ("<ns1:setComputerVersionResponse><status>0</status><auto_send_debug>true</auto_send_debug>"
              "</ns1:setComputerVersionResponse>",
              WriteAlone(context, answer, "ns1:setComputerVersionResponse"));
}

}  // namespace
