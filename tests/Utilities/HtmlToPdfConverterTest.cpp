/*
 * Tests the making of PDFs from HTML at three levels: the tool options built from page settings,
 * the check for a helper's command line, and whole conversions. The page size test runs the real
 * tool and measures its result with pdfinfo, so both must be installed. The other conversions
 * point PATH at a folder with a shell script of the tool's name, which records its arguments or
 * fails on purpose. The conversion tests also check that no document stays behind in the temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Utilities/HtmlToPdfConverter.h"
#include "Utilities/MyFileSystemAccess.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/SystemTestSupport.h"

namespace {

using testsupport::Quoted;
using testsupport::ReadBytes;
using testsupport::RunTool;
using testsupport::TemporaryFolder;
using testsupport::WriteBytes;
using Converter = HtmlToPdfConverter;

// The bytes E9 are accented letters in the declared windows-1252 and would not be valid UTF-8
// here, so a conversion that re-encoded the page on its way would show.
const MyString kPage("<html><head><meta charset=\"windows-1252\"></head><body><h1>Compte rendu</h1>"
                     "<p>Patient fictif, \xE9t\xE9 2024.</p></body></html>");

// A value that pdfinfo does not report stays 0, which matches no expected page.
struct PdfFacts {
    int pages = 0;
    int width = 0;  // points, rounded
    int height = 0;
};

PdfFacts Inspect(const Buffer& pdf, const TemporaryFolder& folder) {
    const std::string path = folder / "inspected.pdf";
    WriteBytes(path, testsupport::ToBytes(pdf));
    std::string info;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    EXPECT_EQ(RunTool("pdfinfo " + Quoted(path), &info), 0) << info;
    PdfFacts facts;
    std::smatch match;
    if (std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")))
        facts.pages = std::stoi(match[1]);
    if (std::regex_search(info, match, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))) {
        // Adding a half before the cut rounds to the nearest point: an A4 page of 595.28 x 841.89
        // becomes 595 x 842.
        facts.width = static_cast<int>(std::stod(match[1]) + 0.5);
        facts.height = static_cast<int>(std::stod(match[2]) + 0.5);
    }
    return facts;
}

std::string Head(const Buffer& pdf, size_t count) {
    // Takes no more than the buffer holds, so a short result fails the comparison instead of being
    // read past its end.
    return std::string(reinterpret_cast<const char*>(pdf.GetDataPtr()), std::min<size_t>(count, pdf.GetSize()));
}

// The documents the private temporary folder holds: nothing of a conversion may stay.
std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(MyFileSystemAccess::GetTemporaryDirectory().GetCString()))
        if (entry.path().filename().string().rfind("Document_", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// PATH replaced for the test (the helper inherits it), restored at the end.
class PathOverride {
public:
    // The old value is copied before setenv replaces it, since the pointer from getenv need not
    // stay valid.
    explicit PathOverride(const std::string& path) : m_saved(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

// A stand-in "wkhtmltopdf" in its own folder: a shell script with the given body.
std::string FakeTool(const TemporaryFolder& folder, const std::string& body) {
    const std::string bin = folder / "bin";
    std::filesystem::create_directories(bin);
    WriteBytes(bin + "/wkhtmltopdf", "#!/bin/sh\n" + body + "\n");
    ::chmod((bin + "/wkhtmltopdf").c_str(), 0755);
    // Gives the folder, not the script, as PATH takes folders. With PATH reduced to it, a script
    // has to name outside programs by their full path; echo, printf and exit are part of the
    // shell.
    return bin;
}

TEST(HtmlToPdfConverterTest, ToolOptionsFollowThePageSettings) {
    struct Case {
        int32_t paper, orientation;
        bool colour;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> margins = {"--margin-left", "1mm", "--margin-right", "2mm",
                                              "--margin-top", "3mm", "--margin-bottom", "4mm"};
    // Papers 0 to 3 have names, while 4, 5 and -1 fall back to the given width and height. Only
    // orientation 1 means landscape; 0, 2 and -1 all give portrait. Without colour one more option
    // follows the orientation.
    const std::vector<Case> cases = {
        {0, 0, true, {"--page-size", "A4", "--orientation", "Portrait"}},
        {1, 1, true, {"--page-size", "A3", "--orientation", "Landscape"}},
        {2, 2, false, {"--page-size", "A5", "--orientation", "Portrait", "--grayscale"}},
        {3, -1, true, {"--page-size", "A6", "--orientation", "Portrait"}},
        {4, 1, false, {"--page-width", "100", "--page-height", "150", "--orientation", "Landscape", "--grayscale"}},
        {5, 0, true, {"--page-width", "100", "--page-height", "150", "--orientation", "Portrait"}},
        {-1, 0, true, {"--page-width", "100", "--page-height", "150", "--orientation", "Portrait"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        // The four margins differ, so two of them changing places would be noticed.
        Converter::AppendToolOptions(arguments, c.paper, c.orientation, c.colour, 100, 150, 1, 2, 3, 4);
        std::vector<std::string> expected = c.expected;
        expected.insert(expected.end(), margins.begin(), margins.end());
        EXPECT_EQ(arguments, expected) << "paper " << c.paper << ", orientation " << c.orientation;
    }
}

TEST(HtmlToPdfConverterTest, OtherCommandLinesAreNoHelpers) {
    const std::wstring marker = L"PDF_CONV_QWXRTBZMK";
    // The second and third lines carry the exact marker but have 12 and 14 words. The last two
    // have 13 words, but the marker is in lower case or has a space at its end.
    const std::vector<std::vector<std::wstring>> lines = {
        {L"program"},
        {L"program", marker, L"Document_1.dat", L"0", L"0", L"0", L"1", L"0", L"0", L"0", L"0", L"0"},
        {L"program", marker, L"Document_1.dat", L"0", L"0", L"0", L"1", L"0", L"0", L"0", L"0", L"0", L"0", L"0"},
        {L"program", L"pdf_conv_qwxrtbzmk", L"Document_1.dat", L"0", L"0", L"0", L"1", L"0", L"0", L"0", L"0", L"0", L"0"},
        {L"program", L"PDF_CONV_QWXRTBZMK ", L"Document_1.dat", L"0", L"0", L"0", L"1", L"0", L"0", L"0", L"0", L"0", L"0"},
    };
    for (const auto& line : lines) {
        std::vector<std::wstring> texts = line;
        // Built like the argv of main: writable texts and a null pointer at the end. The pointers
        // lead into texts, which must not change while they are in use.
        std::vector<wchar_t*> argv;
        for (std::wstring& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        EXPECT_FALSE(Converter::IsSubProcess(static_cast<int>(line.size()), argv.data())) << line.size();
    }
}

class HtmlToPdfConversionTest : public testing::Test {
protected:
    // Fixes the page, the quality and the margins, so that a test names only what it varies. The
    // casts let the case tables use plain numbers.
    Converter::Status_t Convert(Buffer& pdf, int32_t paper, int32_t orientation, uint32_t width = 0,
                                uint32_t height = 0, bool colour = true) {
        return Converter::Convert(kPage, pdf, static_cast<Converter::PaperType_t>(paper),
                                  static_cast<Converter::PaperOrientation_t>(orientation), Converter::QUALITY_NORMAL,
                                  colour, width, height, 10, 10, 15, 15);
    }
    TemporaryFolder folder;
};

TEST_F(HtmlToPdfConversionTest, PagesComeOutInTheirSizeAndOrientation) {
    struct Case {
        int32_t paper, orientation;
        uint32_t width, height;
        bool colour;
        PdfFacts expected;
    };
    // Sizes are millimetres turned into points, times 72 / 25.4: 210 x 297 gives 595 x 842, and
    // landscape swaps the two. Paper 5 takes the width and height passed in, so 100 x 150 gives
    // 283 x 425.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, true, {1, 595, 842}},
        {0, 1, 0, 0, false, {1, 842, 595}},
        {2, 0, 0, 0, true, {1, 420, 595}},
        {5, 0, 100, 150, true, {1, 283, 425}},
    };
    for (const Case& c : cases) {
        Buffer pdf;
        // Stops the test here, since a failed conversion leaves no document to inspect.
        ASSERT_EQ(Convert(pdf, c.paper, c.orientation, c.width, c.height, c.colour), Converter::STATUS_OK) << c.paper;
        EXPECT_EQ(Head(pdf, 5), "%PDF-");
        const PdfFacts facts = Inspect(pdf, folder);
        EXPECT_EQ(facts.pages, c.expected.pages) << c.paper;
        EXPECT_EQ(facts.width, c.expected.width) << c.paper << "/" << c.orientation;
        EXPECT_EQ(facts.height, c.expected.height) << c.paper << "/" << c.orientation;
    }
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

TEST_F(HtmlToPdfConversionTest, TheToolGetsThePageAsAnHtmlFileOfThePrivateFolder) {
    const std::string record = folder / "record";
    // The first loop records the arguments, one per line. The second shifts them through two
    // variables, so that it ends with the last argument in out and the one before it in page: for
    // a b c these are c and b. The page is copied away because the conversion removes its own
    // file. The doubled percent sign is printed as one.
    const std::string bin = FakeTool(folder, "for a in \"$@\"; do echo \"$a\"; done > " + Quoted(record) +
                                                 "\nfor a in \"$@\"; do page=$out; out=$a; done\n"
                                                 "/bin/cp \"$page\" " + Quoted(folder / "page") + "\n"
                                                 "printf '%%PDF-1.4 fake' > \"$out\"");
    PathOverride path(bin);
    Buffer pdf;
    ASSERT_EQ(Convert(pdf, 0, 0), Converter::STATUS_OK);
    EXPECT_EQ(testsupport::ToBytes(pdf), "%PDF-1.4 fake");
    EXPECT_EQ(ReadBytes(folder / "page"), std::string(kPage.GetCString(), kPage.Size()));
    std::vector<std::string> arguments;
    for (const std::string& line : Lines(ReadBytes(record)))
        arguments.push_back(line);
    // The fixed positions below rely on this count: 3 general options, 4 words for paper and
    // orientation, 8 for the margins and the 2 file names make 17.
    ASSERT_EQ(arguments.size(), 17u);
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 3),
              (std::vector<std::string>{"--quiet", "--load-error-handling", "ignore"}));
    const std::string temporary = MyFileSystemAccess::GetTemporaryDirectory().GetCString();
    EXPECT_TRUE(std::regex_match(arguments[15], std::regex(temporary + "/Document_\\d+\\.html"))) << arguments[15];
    EXPECT_TRUE(std::regex_match(arguments[16], std::regex(temporary + "/Document_\\d+\\.pdf"))) << arguments[16];
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

TEST_F(HtmlToPdfConversionTest, FailuresGiveTheirStatusAndLeaveTheBufferAsItWas) {
    struct Case {
        std::string tool;  // the stand-in's body; empty: no tool in PATH at all
        Converter::Status_t expected;
    };
    // An exit status of 0 without a file is told apart from a failure. In the last case the script
    // writes output and then exits with 2: the status decides, and the partial document must not
    // reach the caller.
    const std::vector<Case> cases = {
        {"", Converter::STATUS_TOOL_MISSING},
        {"exit 0", Converter::STATUS_EMPTY_OUTPUT},
        {"exit 1", Converter::STATUS_FAILED},
        {"for a in \"$@\"; do out=$a; done; printf '%%PDF-partial' > \"$out\"; exit 2", Converter::STATUS_FAILED},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the case without a tool cannot find an earlier script.
        // Declared before the override, it outlives it, and PATH is restored before the folder
        // object goes.
        TemporaryFolder tools;
        PathOverride path(c.tool.empty() ? tools.Path() : FakeTool(tools, c.tool));
        // Filled beforehand, so that a conversion which cleared or overwrote the buffer on failure
        // would be seen.
        Buffer pdf = testsupport::ToBuffer("earlier");
        EXPECT_EQ(Convert(pdf, 0, 0), c.expected) << c.tool;
        EXPECT_EQ(testsupport::ToBytes(pdf), "earlier") << c.tool;
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{}) << c.tool;
    }
}

}  // namespace
