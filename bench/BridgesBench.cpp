// The bridges beside the raw tool or library doing the same work, in the same run.
//   SaveToFile of 1,000 rows of 100 text cells beside libxlsxwriter writing the same strings
//   (another package form: shared strings and styles, so only the cost is compared).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/init.h>
#include <xlsxwriter.h>

#include "ConfigurableWindow/src/Bridges/OpenXMLCalc.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

constexpr int kRows = 1000;
constexpr int kColumns = 100;

std::string CellText(int row, int column) { return "cell " + std::to_string(row) + "-" + std::to_string(column) + " Dupont"; }

std::string Folder() {
    static const std::string folder = [] {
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
    for (auto _ : state)
        OpenXMLCalc::SaveToFile(target, sheets);
}
BENCHMARK(XlsxSaveToFile)->Unit(benchmark::kMillisecond);

void XlsxRawLibxlsxwriter(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            texts.push_back(CellText(r, c));
    const std::string path = Folder() + "/raw.xlsx";
    for (auto _ : state) {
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

}  // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit;
    MyStaticInitialisator registry;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
