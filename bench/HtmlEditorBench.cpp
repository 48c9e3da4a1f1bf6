// The HTML view's script result beside the toolkit's own script call of the same script, and
// the editor's content round trip. Needs a display (xvfb-run) and, as root, WebKit's sandbox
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
    "javascript_returned_element.value = window.big;";

HtmlCtrl* g_view = nullptr;
HtmlEditor* g_editor = nullptr;

void ViewResult100KB(benchmark::State& state)
{
    for (auto _ : state) {
        const MyString result = g_view->ExecuteJavaScriptWithResult("window.big", false);
        if (result.Size() != 100000)
            state.SkipWithError("wrong result");
    }
}

void RawRunScript100KB(benchmark::State& state)
{
    for (auto _ : state) {
        wxString output;
        if (!g_view->GetWebView()->RunScript(RESULT_SCRIPT, &output) || output.length() != 100000)
            state.SkipWithError("wrong result");
    }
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
        g_view->LoadPage("<p>bench</p><script>window.big = 'x'.repeat(100000);</script>");
        const bool ready =
            Wait([] { return g_view->ExecuteJavaScriptWithResult("String(window.big ? window.big.length : 0)", true) == "100000"; }) &&
            Wait([] { return g_editor->IsReady(); });
        if (ready) {
            benchmark::RegisterBenchmark("HtmlCtrl/ExecuteJavaScriptWithResult/100KB", ViewResult100KB)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("wxWebView/RunScript/100KB", RawRunScript100KB)->Unit(benchmark::kMillisecond);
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
