// The call layer beside the bare stub, in the same run, against the loopback test server:
// - addMail through its call body (proxy, set-up, request built from the Info record, result
//   mapped), beside the stub called on a fresh context with the same request built by hand;
// - the time from a trigger of the addMail invocator to its success callback on the GUI
//   thread (needs a display: xvfb-run);
// - an addMail answer of 1 MB with 40,000 attributes on one element, one with 40,000
//   namespace declarations on one element and one with 40,000 sibling elements each declaring
//   a prefix of its own, beside a plain answer of the same size whose bulk is text: hostile
//   answers must cost at most about what the plain one costs.
#include "ConfigurableWindow/src/Application/SoapInvocators.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"
#include "bench/SoapBenchSupport.h"

#include "kylclientH.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

namespace {

KylClient::AddMailInfo_t MailInfo()
{
    KylClient::AddMailInfo_t info;
    info.clientId = 7;
    info.computerToken = "0123456789abcdef";
    info.computerId = 3;
    info.computerHash = "hash";
    info.type = "rappel";
    info.destinationReference = "patient-42";
    info.from = "cabinet@example.org";
    info.to = "patient@example.org";
    info.replyTo = "cabinet@example.org";
    info.subject = "Rendez-vous";
    info.message = MyString(std::string(400, 'm').c_str());
    info.sendDate = MyDate(27, 12, 2026);
    return info;
}

void UseServer(const SoapTest::SoapTestServer& server)
{
    KylSoap::Settings_t settings = SoapTest::TestSettings();
    settings.clientHost = "http://127.0.0.1:" + std::to_string(server.Port());
    KylSoap::UseSettings(settings);
}

void BM_AddMailThroughCallBody(benchmark::State& state)
{
    SoapTest::SoapTestServer server;
    UseServer(server);
    const KylClient::AddMailInfo_t info = MailInfo();
    KylClient::AddMailResult_t result;
    for (auto _ : state)
        if (!KylSoap::Calls::AddMail::Perform(info, MyString(), &result) || result.internalId != 42)
            state.SkipWithError("call failed");
}
BENCHMARK(BM_AddMailThroughCallBody)->UseRealTime();

void BM_AddMailBareStub(benchmark::State& state)
{
    SoapTest::SoapTestServer server;
    UseServer(server);
    const std::string endpoint = server.Url("/soap/client/index.php");
    AddMailRequest mail(true);
    for (auto _ : state) {
        SoapTest::Context context(KylSoap::Service_t::Client);
        kylclient::_ns1__addMailResponse response;
        if (kylclient::soap_call___ns1__addMail(context.soap, endpoint.c_str(), nullptr, &mail.request, &response) != SOAP_OK)
            state.SkipWithError("call failed");
    }
}
BENCHMARK(BM_AddMailBareStub)->UseRealTime();

// An addMail answer of about 1 MB: `attributes` on its response element, then `filler` text
// up to the size.
std::string AnswerOfOneMegabyte(const std::string& attributes, const std::string& inside = "")
{
    constexpr size_t SIZE = 1 << 20;
    const std::string head = "<ns1:addMailResponse" + attributes + "><status>0</status><internal_id>42</internal_id>" + inside + "<ns1:filler>";
    const std::string tail = "</ns1:filler></ns1:addMailResponse>";
    const std::string body = head + std::string(SIZE > head.size() + tail.size() ? SIZE - head.size() - tail.size() : 0, 'x') + tail;
    return SoapTest::ClientResponse(body);
}

// 40,000 items of 26 bytes: `prefix` and the number, padded.
std::string ManyAttributes(const char* prefix)
{
    std::string text;
    for (int number = 0; number < 40000; ++number) {
        std::string item = std::string(" ") + prefix + std::to_string(number) + "=\"urn:";
        item += std::string(26 - item.size() - 1, 'v') + "\"";
        text += item;
    }
    return text;
}

void RunAnswer(benchmark::State& state, const std::string& answer, bool succeeds)
{
    SoapTest::SoapTestServer server;
    UseServer(server);
    const KylClient::AddMailInfo_t info = MailInfo();
    for (auto _ : state) {
        server.ScriptReply(200, answer);
        KylClient::AddMailResult_t result;
        if (KylSoap::Calls::AddMail::Perform(info, MyString(), &result) != succeeds)
            state.SkipWithError("unexpected outcome");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

void BM_PlainAnswerOfOneMegabyte(benchmark::State& state)
{
    RunAnswer(state, AnswerOfOneMegabyte(""), true);
}
BENCHMARK(BM_PlainAnswerOfOneMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnswerWith40000Attributes(benchmark::State& state)
{
    RunAnswer(state, AnswerOfOneMegabyte(ManyAttributes("a")), false);
}
BENCHMARK(BM_AnswerWith40000Attributes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnswerWith40000Declarations(benchmark::State& state)
{
    RunAnswer(state, AnswerOfOneMegabyte(ManyAttributes("xmlns:p")), false);
}
BENCHMARK(BM_AnswerWith40000Declarations)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnswerWith40000SiblingPrefixes(benchmark::State& state)
{
    std::string siblings;
    for (int number = 0; number < 40000; ++number)
        siblings += "<p" + std::to_string(number) + ":x xmlns:p" + std::to_string(number) + "=\"urn:x\"/>";
    RunAnswer(state, AnswerOfOneMegabyte("", siblings), false);
}
BENCHMARK(BM_AnswerWith40000SiblingPrefixes)->Unit(benchmark::kMillisecond)->UseRealTime();

bool StartToolkit()
{
    static const bool started = [] {
        static char name[] = "SoapCallsBench";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return started;
}

wxGUIEventLoop* runningLoop = nullptr;
void EndLoop(const KylClient::AddMailResult_t&)
{
    runningLoop->Exit();
}
void EndLoopOnFailure(const bool&)
{
    runningLoop->Exit(1);
}

void BM_AddMailTriggerToSuccessCallback(benchmark::State& state)
{
    if (!StartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    SoapTest::SoapTestServer server;
    UseServer(server);
    KylClient::AddMail invocator{Callback<KylClient::AddMailResult_t>(&EndLoop), Callback<bool>(&EndLoopOnFailure)};
    invocator.info = MailInfo();
    for (auto _ : state) {
        wxGUIEventLoop loop;
        runningLoop = &loop;
        invocator.TriggerSoapCall();
        if (loop.Run() != 0)
            state.SkipWithError("call failed");
    }
}
BENCHMARK(BM_AddMailTriggerToSuccessCallback)->UseRealTime();

}  // namespace
