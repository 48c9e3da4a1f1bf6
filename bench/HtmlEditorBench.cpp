// The HTML view's script result beside the toolkit's own script call of the same script (10 KB
// and 100 KB results: each alone, and both in turns in one benchmark, whose ratio does not
// depend on which runs first while the machine's load drifts), and the editor's content round
// trip. Needs a display (xvfb-run) and, as root, WebKit's sandbox
// switched off as scripts/test.sh does.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "Utilities/wxWidgets/HtmlEditor/HtmlEditor.h"
#include "Utilities/wxWidgets/HtmlEditor/HtmlEditorStyles.h"
#include "Utilities/wxWidgets/Widgets/Controls/HtmlCtrl.h"
#include "bench/BenchSupport.h"
#include "bench/GuiBenchSupport.h"

namespace {

// Runs the event loop until `done` or 60 s.
template <class F>
bool Wait(F done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    return done();
}

const char* const RESULT_SCRIPT =
    "var web_view_javascript_returned_element = "
    "document.getElementById('webViewJSReturnEltId');if "
    "(!web_view_javascript_returned_element){web_view_javascript_returned_element = "
    "document.createElement(\"input\");web_view_javascript_returned_element.setAttribute(\"id\", "
    "\"webViewJSReturnEltId\");web_view_javascript_returned_element.setAttribute(\"type\", "
    "\"hidden\");document.body.appendChild(web_view_javascript_returned_element);}web_view_"
    "javascript_returned_element.value = ";

// The page's text of `size` characters, as an expression.
std::string TextExpression(int64_t size)
{
    return "window.text" + std::to_string(size);
}

HtmlCtrl* g_view = nullptr;
HtmlEditor* g_editor = nullptr;

// A result of state.range(0) characters.
void ViewResult(benchmark::State& state)
{
    const MyString expression("%s", TextExpression(state.range(0)).c_str());
    for (auto _ : state) {
        const MyString result = g_view->ExecuteJavaScriptWithResult(expression, false);
        if (result.Size() != static_cast<uint32_t>(state.range(0)))
            state.SkipWithError("wrong result");
    }
}

// The same script as the control sends, from the same kind of text.
void RawRunScript(benchmark::State& state)
{
    const std::string script = RESULT_SCRIPT + TextExpression(state.range(0)) + ";";
    for (auto _ : state) {
        wxString output;
        if (!static_cast<wxWebView*>(g_view->GetWebView())->RunScript(script.c_str(), &output) ||
            output.length() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("wrong result");
    }
}

// Both calls in every iteration, in turns (each goes first every other time), so that both
// meet the same load and the same state of the page: the counter "ratio" is the control's
// time over the web view's own.
void ResultBesideRunScript(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const MyString expression("%s", TextExpression(state.range(0)).c_str());
    const std::string script = RESULT_SCRIPT + TextExpression(state.range(0)) + ";";
    Clock::duration view{};
    Clock::duration raw{};
    bool viewFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            bool ok = false;
            if (viewFirst == (turn == 0)) {
                ok = g_view->ExecuteJavaScriptWithResult(expression, false).Size() == static_cast<uint32_t>(state.range(0));
                view += Clock::now() - start;
            } else {
                wxString output;
                ok = static_cast<wxWebView*>(g_view->GetWebView())->RunScript(script.c_str(), &output) &&
                     output.length() == static_cast<size_t>(state.range(0));
                raw += Clock::now() - start;
            }
            if (!ok)
                state.SkipWithError("wrong result");
        }
        viewFirst = !viewFirst;
    }
    if (raw.count() > 0)
        state.counters["ratio"] = static_cast<double>(view.count()) / static_cast<double>(raw.count());
}

void EditorRoundTrip(benchmark::State& state)
{
    std::string document;
    while (document.size() < static_cast<size_t>(state.range(0)))
        document += "<p>Paragraphe <b>gras</b> et texte ordinaire, encore un peu de texte.</p>";
    const MyString html("%s", document.c_str());
    for (auto _ : state) {
        g_editor->SetHtmlContent(html);
        const MyString back = g_editor->GetHtmlContent();
        if (back.Size() < document.size() / 2)
            state.SkipWithError("content not read back");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!StartGuiBenchmark(argc, argv))
        return 1;
    {
        // The editor traces every script at the debug level.
        wxLog::EnableLogging(false);
        BenchFolders folders("html-editor-bench", false);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(900, 700));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        g_view = new HtmlCtrl(frame, -1);
        g_editor = HtmlEditor::GetFullFieldEditor(frame, 0, "<p>x</p>", true, HtmlEditorStyles::DefaultStyle);
        sizer->Add(g_view, 1, wxEXPAND);
        sizer->Add(g_editor, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        g_view->LoadPage("<p>bench</p><script>window.text10000 = 'x'.repeat(10000); "
                         "window.text100000 = 'x'.repeat(100000);</script>");
        const bool ready =
            Wait([] { return g_view->ExecuteJavaScriptWithResult("String(window.text100000 ? window.text100000.length : 0)", true) == "100000"; }) &&
            Wait([] { return g_editor->IsReady(); });
        if (ready) {
            benchmark::RegisterBenchmark("HtmlCtrl/ExecuteJavaScriptWithResult", ViewResult)
                ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("wxWebView/RunScript", RawRunScript)
                ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("HtmlCtrl/ResultBesideRunScript", ResultBesideRunScript)
                ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("HtmlEditor/SetThenGetHtmlContent", EditorRoundTrip)
                ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
            benchmark::RunSpecifiedBenchmarks();
        }
        benchmark::Shutdown();
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        if (!ready)
            return 1;
    }
    EndGuiBenchmark();
    return 0;
}
