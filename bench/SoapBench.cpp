// The SOAP bindings beside their raw counterparts, in the same run:
// - one addMail round trip through the call stub against the loopback test server, beside a
//   raw HTTP POST of the same envelope bytes on a new plain socket to the same server;
// - reading a listMails response of 10,000 mails from a string stream, beside a TinyXML
//   parse of the same bytes.
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"
#include "bench/SoapBenchSupport.h"

#include "kylclientH.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tinyxml.h>
#include <unistd.h>

#include <sstream>

namespace {

void BM_AddMailThroughStub(benchmark::State& state)
{
    KylSoap::UseSettings(SoapTest::TestSettings());
    SoapTest::SoapTestServer server;
    const std::string endpoint = server.Url("/soap/client/index.php");
    AddMailRequest mail(false);
    for (auto _ : state) {
        SoapTest::Context context(KylSoap::Service_t::Client);
        kylclient::_ns1__addMailResponse response;
        if (kylclient::soap_call___ns1__addMail(context.soap, endpoint.c_str(), nullptr, &mail.request, &response) != SOAP_OK)
            state.SkipWithError("call failed");
    }
}
BENCHMARK(BM_AddMailThroughStub)->UseRealTime();

void BM_AddMailRawPost(benchmark::State& state)
{
    KylSoap::UseSettings(SoapTest::TestSettings());
    SoapTest::SoapTestServer server;
    // The same envelope bytes, taken once from a stub call.
    {
        SoapTest::Context context(KylSoap::Service_t::Client);
        AddMailRequest mail(false);
        kylclient::_ns1__addMailResponse response;
        kylclient::soap_call___ns1__addMail(context.soap, server.Url("/soap/client/index.php").c_str(), nullptr,
                                            &mail.request, &response);
    }
    server.WaitForRequests(1, std::chrono::seconds(5));
    const std::string body = server.Requests().at(0).body;
    const std::string request = "POST /soap/client/index.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\nSOAPAction: \"http://client.test/addMail\"\r\n\r\n" + body;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char buffer[4096];
    for (auto _ : state) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            state.SkipWithError("connect failed");
            ::close(socket);
            break;
        }
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
        size_t received = 0;
        for (ssize_t got; (got = ::recv(socket, buffer, sizeof(buffer), 0)) > 0;)
            received += static_cast<size_t>(got);
        benchmark::DoNotOptimize(received);
        ::close(socket);
    }
}
BENCHMARK(BM_AddMailRawPost)->UseRealTime();

std::string ListMailsResponse(int count)
{
    std::string mails;
    for (int number = 0; number < count; ++number)
        mails += "<ns3:mails><ns3:info><ns3:type>rappel</ns3:type><ns3:destination_reference>patient-" +
                 std::to_string(number) +
                 "</ns3:destination_reference><ns3:from>cabinet@example.org</ns3:from><ns3:to>patient@example.org</ns3:to>"
                 "<ns3:reply_to>cabinet@example.org</ns3:reply_to><ns3:subject>Rendez-vous</ns3:subject>"
                 "<ns3:message>Votre rendez-vous est confirm\xC3\xA9.</ns3:message><ns3:send_date>2026-12-27</ns3:send_date>"
                 "</ns3:info><ns3:internal_id>" +
                 std::to_string(number) + "</ns3:internal_id></ns3:mails>";
    return SoapTest::ClientResponse("<ns3:listMailsResponse><ns3:status>0</ns3:status>" + mails + "</ns3:listMailsResponse>");
}

void BM_ReadListMailsWithBinding(benchmark::State& state)
{
    KylSoap::UseSettings(SoapTest::TestSettings());
    const std::string xml = ListMailsResponse(10000);
    for (auto _ : state) {
        SoapTest::Context context(KylSoap::Service_t::Client);
        context.ReadFrom(xml);
        kylclient::_ns3__listMailsResponse response;
        if (kylclient::soap_recv___ns1__listMails(context.soap, &response) != SOAP_OK || response.mails.size() != 10000)
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadListMailsWithBinding)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadListMailsWithTinyXml(benchmark::State& state)
{
    const std::string xml = ListMailsResponse(10000);
    for (auto _ : state) {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        if (document.Error())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
}
BENCHMARK(BM_ReadListMailsWithTinyXml)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
