// The bridges beside the raw tool or library doing the same work, in the same run.
//   SaveToFile of 1,000 rows of 100 text cells beside libxlsxwriter writing the same strings
//   (another package form: shared strings and styles, so only the cost is compared);
//   one Http::Post round trip on loopback, result delivered by the event loop, beside a raw
//   libcurl post of the same form on the calling thread, to the same server;
//   HtmlToPdfConverter::Convert of one page beside running "wkhtmltopdf" on it directly.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <memory>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <xlsxwriter.h>

#include "ConfigurableWindow/src/Bridges/Http.h"
#include "ConfigurableWindow/src/Application/HelperModes.h"
#include "ConfigurableWindow/src/Bridges/OpenXMLCalc.h"
#include "Utilities/HtmlToPdfConverter.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "tests/ConfigurableWindow/Bridges/LoopbackHttpServer.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

// Pairs of timed loops: one goes through the program's own classes, the other does the same job
// with the library or command-line tool alone. Inputs are built before each loop, so the timings
// cover little beyond the work itself. The spreadsheet and raw PDF cases write into one temporary
// folder, and both post cases share one form and one server. The main function must set up
// wxWidgets before the benchmarks run, because the own post case needs an event loop from the
// application object, and it removes the folder last.
constexpr int kRows = 1000;
constexpr int kColumns = 100;

std::string CellText(int row, int column) { return "cell " + std::to_string(row) + "-" + std::to_string(column) + " Dupont"; }

std::string Folder() {
    static const std::string folder = [] {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string; after the call it holds the real folder name. The static initialiser runs once,
        // so each later call returns the same folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "kyl-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return folder;
}

void XlsxSaveToFile(benchmark::State& state) {
    MyArray<OpenXMLCalc::Sheet_t> sheets;
    OpenXMLCalc::Sheet_t sheet;
    sheet.name = "Sheet1";
    for (int r = 0; r < kRows; ++r) {
        MyArray<MyString> row(kColumns);
        for (int c = 0; c < kColumns; ++c)
            row.AddElement(MyString("%s", CellText(r, c).c_str()));
        sheet.rows.AddElement(row);
    }
    sheets.AddElement(sheet);
    const MyFileSystemAccess::FileName_t target{"own.xlsx", MyString("%s", Folder().c_str())};
    // Each iteration saves to the same path, so files do not pile up however many iterations are
    // run.
    for (auto _ : state)
        OpenXMLCalc::SaveToFile(target, sheets);
}
BENCHMARK(XlsxSaveToFile)->Unit(benchmark::kMillisecond);

void XlsxRawLibxlsxwriter(benchmark::State& state) {
    std::vector<std::string> texts;
    // Row by row order, which the timed loop relies on to find a cell: row 2, column 5 is at 2 *
    // 100 + 5 = 205.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            texts.push_back(CellText(r, c));
    const std::string path = Folder() + "/raw.xlsx";
    for (auto _ : state) {
        // The workbook is made anew each time because workbook_close both writes the file and
        // frees the workbook with its sheets.
        lxw_workbook* workbook = workbook_new(path.c_str());
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, "Sheet1");
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                worksheet_write_string(worksheet, r, c, texts[r * kColumns + c].c_str(), nullptr);
        if (workbook_close(workbook) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
}
BENCHMARK(XlsxRawLibxlsxwriter)->Unit(benchmark::kMillisecond);

const std::vector<std::pair<std::string, std::string>> kForm = {
    {"patient", "Dupont"}, {"document", std::string(2000, 'x')}, {"kind", "lettre"}};

// Built on first use and kept until the program exits, so starting it is not timed: each post
// benchmark asks for its URL before its loop.
bridgestest::LoopbackHttpServer& Server() {
    static bridgestest::LoopbackHttpServer server;
    return server;
}

class LoopExitingHandler : public Http::Handler {
public:
    void OnHttpSucceed(const Buffer& response) override {
        // Success means a reply of exactly two bytes, the same test the raw libcurl case applies
        // to its body.
        ok = response.GetSize() == 2;
        loop->ScheduleExit();
    }
    void OnHttpFailed() override {
        ok = false;
        // A failure must end the loop too, otherwise Run would go on waiting and the benchmark
        // would hang.
        loop->ScheduleExit();
    }
    // Borrowed from the benchmark, which must set it before the first post, since both callbacks
    // use it unchecked.
    wxEventLoopBase* loop = nullptr;
    bool ok = false;
};

void HttpPost(benchmark::State& state) {
    MyArray<Http::PostVariable_t> variables;
    for (const auto& [name, value] : kForm)
        variables.AddElement(Http::PostVariable_t{MyString("%s", name.c_str()), MyString("%s", value.c_str())});
    const MyString url("%s", Server().Url().c_str());
    // The traits come from the application object, so this works only after main has installed
    // one.
    std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetTraitsIfExists()->CreateEventLoop());
    LoopExitingHandler handler;
    handler.loop = loop.get();
    Http http(handler);
    for (auto _ : state) {
        http.Post(url, "", "", variables, false, "");
        // Blocks until one of the handler's callbacks schedules the exit, so an iteration spans
        // the whole round trip.
        loop->Run();
        if (!handler.ok)
            state.SkipWithError("post failed");
    }
}
// Wall-clock time is used because a round trip is largely waiting, which the CPU time of this
// thread would not show.
BENCHMARK(HttpPost)->Unit(benchmark::kMicrosecond)->UseRealTime();

size_t Collect(char* data, size_t size, size_t count, void* into) {
    // libcurl may deliver a body in several pieces, hence the append. Returning any other number
    // than the bytes received would make it abort the transfer.
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

void HttpRawLibcurl(benchmark::State& state) {
    const std::string url = Server().Url();
    CURL* curl = curl_easy_init();
    for (auto _ : state) {
        std::string body;
        // Clears the options of the previous iteration, which point to a body, form and headers
        // that are gone, but keeps open connections for reuse.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_mime* form = curl_mime_init(curl);
        for (const auto& [name, value] : kForm) {
            curl_mimepart* part = curl_mime_addpart(form);
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.c_str(), CURL_ZERO_TERMINATED);
        }
        // A header name with nothing after the colon tells libcurl to leave that header out, so it
        // does not pause for a "100 Continue" answer before sending the body.
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
        if (curl_easy_perform(curl) != CURLE_OK || body.size() != 2)
            state.SkipWithError("post failed");
        // The handle only refers to the form and the header list, so they may be freed only once
        // the transfer is over.
        curl_mime_free(form);
        curl_slist_free_all(headers);
    }
    curl_easy_cleanup(curl);
}
BENCHMARK(HttpRawLibcurl)->Unit(benchmark::kMicrosecond)->UseRealTime();

const char kPage[] = "<html><body><h1>Compte rendu</h1><p>Une page de texte ordinaire.</p></body></html>";

void PdfConvert(benchmark::State& state) {
    const MyString html("%s", kPage);
    for (auto _ : state) {
        // A fresh buffer each time, so no conversion starts with the output of the previous one.
        Buffer pdf;
        if (HtmlToPdfConverter::Convert(html, pdf, HtmlToPdfConverter::PAPER_A4, HtmlToPdfConverter::ORIENTATION_PORTRAIT,
                                        HtmlToPdfConverter::QUALITY_NORMAL, true, 0, 0, 10, 10, 10, 10) != 0)
            state.SkipWithError("conversion failed");
    }
}
BENCHMARK(PdfConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

void PdfRawTool(benchmark::State& state) {
    const std::string page = Folder() + "/page.html";
    const std::string document = Folder() + "/page.pdf";
    FILE* file = std::fopen(page.c_str(), "w");
    std::fputs(kPage, file);
    // Closing flushes the page to disk before the tool, a separate process, opens it.
    std::fclose(file);
    std::vector<std::string> argv = {Platform::FindInPath("wkhtmltopdf"), "--quiet", "--page-size", "A4"};
    // The tool takes its options first, then the input page, then the output file, so these two
    // paths must stay last.
    argv.insert(argv.end(), {"--margin-left", "10mm", "--margin-right", "10mm", "--margin-top", "10mm",
                             "--margin-bottom", "10mm", page, document});
    for (auto _ : state)
        if (Platform::RunProcess(argv, nullptr) != 0)
            state.SkipWithError("wkhtmltopdf failed");
}
// The work happens in a child process, whose CPU time is not counted for this thread, so real time
// is measured.
BENCHMARK(PdfRawTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Must see the command line first, before benchmark::Initialize removes its own flags from it
    // and wxWidgets gets what remains.
    Application::RunHelperModes(argc, argv);
    benchmark::Initialize(&argc, argv);
    wxAppConsole::SetInstance(new wxAppConsole());
    if (!wxEntryStart(argc, argv) || !wxAppConsole::GetInstance()->CallOnInit())
        return 1;
    {
        // The inner block destroys this object before wxWidgets is shut down below.
        MyStaticInitialisator registry;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    wxAppConsole::GetInstance()->OnExit();
    wxEntryCleanup();
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, so a leftover folder does
    // not change the exit code.
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
