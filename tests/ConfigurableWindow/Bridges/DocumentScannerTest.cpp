/*
 * Runs DocumentScanner against SANE's virtual test devices and checks the PDF it writes, the
 * questions it asks and the temporary files it leaves. The fixture rewrites SANE's configuration
 * files to set how many devices exist and what page they deliver, and installs a scripted prompter
 * in place of the dialogs. A test queues its answers first, calls ScanDocument, then compares the
 * recorded questions with the resulting file. The prompter's hook can change the devices while a
 * question is open, which is how a scanner gets plugged in or swapped in the middle of a call. Two
 * tests leave the devices aside and feed in sizes or a handmade TIFF, and the last one checks the
 * standard message box.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Bridges/DocumentScanner.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/SystemTestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Quoted;
using testsupport::ReadBytes;
using testsupport::RunTool;
using testsupport::WriteBytes;

// Answers the scanner's questions from a script and records them.
class ScriptedPrompter : public DocumentScanner::Prompter {
public:
    // Tell uses the same structure for its messages and leaves hasParent false whatever window it
    // was given.
    struct Question_t {
        std::string message;
        std::string title;
        bool hasParent;
    };
    bool AskYesNo(wxWindow* parent, const wxString& message, const wxString& title) override {
        questions.push_back({message.utf8_string(), title.utf8_string(), parent != nullptr});
        // The question is already recorded here, so the size is its number counted from 1.
        // Clearing the questions therefore restarts the numbering for the hook.
        if (beforeAnswer)
            beforeAnswer(questions.size());
        // A question beyond the script fails the test but still gets a "no", so that a loop asking
        // for further pages can end instead of hanging the run.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << message.utf8_string();
            return false;
        }
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void Tell(wxWindow*, const wxString& message, const wxString& title) override {
        told.push_back({message.utf8_string(), title.utf8_string(), false});
    }
    int ChooseDevice(wxWindow*, const wxArrayString& devices) override {
        // Only the number of devices is kept. The returned choice is an index into the list, with
        // -1 standing for a dialog closed without a selection.
        offered.push_back(devices.size());
        return choice;
    }
    std::vector<bool> answers;
    std::vector<Question_t> questions;
    std::vector<Question_t> told;
    std::function<void(size_t)> beforeAnswer;  // called with the question's number, from 1
    std::vector<size_t> offered;
    int choice = 0;
};

// The source texts: the test program selects no catalogue.
const std::string kAnother = "Voulez-vous scanner une page supplementaire ?";
const std::string kRetry = "Aucun scanner n'a ete trouve.\n\nVoulez-vous reessayer ?";

// A multi-frame baseline TIFF (uncompressed RGB), one frame per width, each of one colour.
std::string MultiFrameTiff(const std::vector<int>& widths, int height) {
    std::string tiff = "II*\0", body;
    // The literal stops at its zero byte when it becomes a string, leaving three characters.
    // Resizing to four puts the zero back and completes the signature.
    tiff.resize(4);
    // Appends the low bytes first, the order that the "II" signature announces.
    auto put = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(tiff, 8, 4);
    for (size_t f = 0; f < widths.size(); ++f) {
        // Each frame is laid out as directory, three 16-bit sample sizes, then pixels. For widths
        // 10 and 20 at height 5, the first directory starts at 8, its sample sizes at 134 and its
        // pixels at 140; these take 150 bytes, so the second directory starts at 290.
        const uint32_t pixels = static_cast<uint32_t>(widths[f] * height * 3);
        const uint32_t ifd = static_cast<uint32_t>(tiff.size());
        const uint32_t entries = 10;
        const uint32_t bits = ifd + 2 + entries * 12 + 4;
        const uint32_t data = bits + 6;
        std::string dir;
        put(dir, entries, 2);
        auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
            // Each entry is 12 bytes long. A single 16-bit value can be written as four bytes
            // because in little-endian order it lands in the first two, where readers look for it.
            put(dir, tag, 2), put(dir, type, 2), put(dir, count, 4), put(dir, value, 4);
        };
        // TIFF wants the entries in ascending tag order, and their number must match the entry
        // count above, since the offsets are computed from it.
        entry(256, 4, 1, static_cast<uint32_t>(widths[f]));
        entry(257, 4, 1, static_cast<uint32_t>(height));
        // Three 16-bit values do not fit in the entry's four bytes, so it holds the offset of the
        // three eights written after the directory.
        entry(258, 3, 3, bits);
        entry(259, 3, 1, 1);
        entry(262, 3, 1, 2);
        entry(273, 4, 1, data);
        entry(277, 3, 1, 3);
        entry(278, 4, 1, static_cast<uint32_t>(height));
        entry(279, 4, 1, pixels);
        entry(284, 3, 1, 1);
        const bool last = f + 1 == widths.size();
        // The link to the next directory is the position just past this frame's pixels; 0 ends the
        // chain.
        put(dir, last ? 0 : data + pixels, 4);
        put(dir, 8, 2), put(dir, 8, 2), put(dir, 8, 2);
        // The first frame gets the bytes 0, 1, 2 for each pixel, the second 80, 81, 82 and the
        // third 160, 161, 162.
        for (uint32_t i = 0; i < pixels; ++i)
            dir += static_cast<char>(f * 80 + i % 3);
        tiff += dir;
    }
    return tiff;
}

// The prompter and the scratch folders are new for each test, while the SANE folder is shared by
// the whole suite. The constructor therefore resets the devices, so that no test inherits the
// setup of the one before it.
class DocumentScannerTest : public testing::Test {
protected:
    // SANE reads where its configuration is once per process: one folder for the program,
    // whose files each test rewrites.
    static void SetUpTestSuite() {
        // Being static, the folder lasts until the program ends and not just until this function
        // returns, so the path given to SANE stays valid for later tests.
        static testsupport::TemporaryFolder folder;
        saneFolder = folder.Path();
        ::setenv("SANE_CONFIG_DIR", saneFolder.c_str(), 1);
        // SANE unloads its backend at every exit, which leaves what the backend keeps without
        // a library name on the leak report; held loaded, the suppression of the backend's
        // own allocations applies.
        ::dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
    }

    DocumentScannerTest() {
        previous = DocumentScanner::SetPrompter(&prompter);
        Scanners(1);
    }
    // This body runs before the members are destroyed, so the scanner has its former prompter back
    // by the time this one goes away.
    ~DocumentScannerTest() override { DocumentScanner::SetPrompter(previous); }

    // SANE's "test" backend with `count` devices (none: the backend is not listed), scanning
    // `mode` pages of `width` x `height` mm at `dpi`.
    void Scanners(int count, const std::string& mode = "Gray", int dpi = 50, int width = 80, int height = 100) {
        // With a count of 0 the backend is left out of the list. The device number below then
        // stays at 1, without effect.
        WriteBytes(saneFolder + "/dll.conf", count > 0 ? "test\n" : "\n");
        WriteBytes(saneFolder + "/test.conf", "number_of_devices " + std::to_string(count > 0 ? count : 1) + "\nmode " + mode +
                                                  "\ndepth 8\nresolution " + std::to_string(dpi) + "\ntl_x 0\ntl_y 0\nbr_x " +
                                                  std::to_string(width) + "\nbr_y " + std::to_string(height) + "\n");
    }

    MyFileSystemAccess::FileName_t Target() const {
        return MyFileSystemAccess::FileName_t{"scan.pdf", MyString("%s", scratch.Work().c_str())};
    }
    std::string TargetPath() const { return scratch.Work() + "/scan.pdf"; }

    // Pages and page sizes of the written PDF, as pdfinfo reads them.
    std::string PdfInfo() {
        std::string info;
        // Given a last page, pdfinfo prints the size of every page up to it on a line of its own,
        // which the A4 check relies on. A failing tool fails the test and shows its output.
        EXPECT_EQ(RunTool("pdfinfo -l 100 " + Quoted(TargetPath()), &info), 0) << info;
        return info;
    }
    int Pages(const std::string& info) {
        std::smatch match;
        // The -1 for output without a page count cannot be mistaken for an empty document.
        return std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1]) : -1;
    }

    std::vector<std::string> LeftInTemporaryFolder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch.TemporaryFolder())) {
            const std::string name = entry.path().filename().string();
            // A match at position 0 means that the name starts with the prefix. Other files in the
            // folder are ignored.
            if (name.rfind("Document_", 0) == 0 || name.rfind("tulvo_tmp_scan", 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    static std::string saneFolder;
    ScratchEnvironment scratch;
    ScriptedPrompter prompter;
    DocumentScanner::Prompter* previous = nullptr;
};
std::string DocumentScannerTest::saneFolder;

TEST_F(DocumentScannerTest, PagesAreScannedUntilTheUserStopsAndWrittenAsA4) {
    // The question follows each page, so one "yes" and one "no" make two pages.
    prompter.answers = {true, false};
    ASSERT_TRUE(DocumentScanner::ScanDocument(nullptr, Target()));
    ASSERT_EQ(prompter.questions.size(), 2u);
    for (const auto& question : prompter.questions) {
        EXPECT_EQ(question.message, kAnother);
        EXPECT_EQ(question.title, "Scanner un document");
    }
    const std::string info = PdfInfo();
    EXPECT_EQ(Pages(info), 2) << info;
    // The scanned area is 80 x 100 mm, yet the expected size in points is that of 210 x 297 mm:
    // the PDF page does not take the size of the scan.
    const std::regex a4("Page +\\d+ size: +595\\.28 x 841\\.89 pts \\(A4\\)");
    EXPECT_EQ(std::distance(std::sregex_iterator(info.begin(), info.end(), a4), std::sregex_iterator()), 2) << info;
    EXPECT_EQ(ReadBytes(TargetPath()).substr(0, 5), "%PDF-");
    EXPECT_EQ(LeftInTemporaryFolder(), std::vector<std::string>{});
}

TEST_F(DocumentScannerTest, NoScannerAsksToRetryAndNoMeansNothingWritten) {
    // Replaces the single device set up by the constructor.
    Scanners(0);
    prompter.answers = {false};
    EXPECT_FALSE(DocumentScanner::ScanDocument(nullptr, Target()));
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].message, kRetry);
    EXPECT_EQ(prompter.questions[0].title, "Scanner un document");
    EXPECT_FALSE(PathExists(TargetPath()));

    // A retry after the scanner was plugged in scans.
    prompter.questions.clear();
    prompter.answers = {true, false};
    // The device appears while the first retry question is open, before its "yes" is returned, so
    // the next search finds it.
    prompter.beforeAnswer = [&](size_t number) {
        if (number == 1)
            Scanners(1);
    };
    EXPECT_TRUE(DocumentScanner::ScanDocument(nullptr, Target()));
    ASSERT_EQ(prompter.questions.size(), 2u);
    EXPECT_EQ(prompter.questions[0].message, kRetry);
    EXPECT_EQ(prompter.questions[1].message, kAnother);
    EXPECT_EQ(Pages(PdfInfo()), 1);
}

TEST_F(DocumentScannerTest, SeveralScannersAreOfferedAndAClosedChoiceScansNothing) {
    Scanners(2);
    prompter.choice = -1;
    // A closed choice yields no page but still leads to the question about another one. Answering
    // "no" there ends the scan without any page, hence the false result.
    prompter.answers = {false};
    EXPECT_FALSE(DocumentScanner::ScanDocument(nullptr, Target()));
    EXPECT_EQ(prompter.offered, std::vector<size_t>{2});
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].message, kAnother);

    // Index 1 takes the second of the two devices.
    prompter.choice = 1;
    prompter.answers = {false};
    EXPECT_TRUE(DocumentScanner::ScanDocument(nullptr, Target()));
    EXPECT_EQ(Pages(PdfInfo()), 1);
}

TEST_F(DocumentScannerTest, DecliningAHighDefinitionPageDropsOnlyThatAcquisition) {
    // 200 x 200 mm in colour at 170 dpi: a BMP page of about 5.4 MB.
    Scanners(1, "Color", 170, 200, 200);
    // Some 1,338 pixels a side at 3 bytes each make about 5.37 million bytes, just past the limit
    // of 5,242,880. The answers refuse that page, ask for another and then stop.
    prompter.answers = {false, true, false};
    prompter.beforeAnswer = [&](size_t number) {
        // The second question comes after the large page was declined. Switching to the small grey
        // page here keeps the next scan from raising the high definition question again.
        if (number == 2)
            Scanners(1);
    };
    EXPECT_TRUE(DocumentScanner::ScanDocument(nullptr, Target()));
    ASSERT_EQ(prompter.questions.size(), 3u);
    EXPECT_EQ(prompter.questions[0].title, "Scanner");
    EXPECT_FALSE(prompter.questions[0].hasParent);
    EXPECT_NE(prompter.questions[0].message.find("en haute definition."), std::string::npos);
    EXPECT_EQ(prompter.questions[1].message, kAnother);
    EXPECT_EQ(prompter.questions[2].message, kAnother);
    // The accepted small page is the only one in the PDF.
    EXPECT_EQ(Pages(PdfInfo()), 1);
    EXPECT_EQ(LeftInTemporaryFolder(), std::vector<std::string>{});
}

// The scanner announces the page's size: one past "MaxImagePixels" is refused before it is
// read, reported to the user, and the user may scan another; nothing is written for it.
TEST_F(DocumentScannerTest, APageAnnouncingMorePixelsThanTheLimitIsRefusedWithAMessage) {
    // 80 x 100 mm at 50 dpi: about 157 x 197 pixels.
    ConfigurationManager::WriteString("General", "MaxImagePixels", "10000");
    // 157 x 197 is 30,929 pixels, which is over the limit of 10,000 here and under the 40,000 set
    // further down.
    prompter.answers = {false};
    EXPECT_FALSE(DocumentScanner::ScanDocument(nullptr, Target()));
    ASSERT_EQ(prompter.told.size(), 1u);
    EXPECT_EQ(prompter.told[0].title, "Scanner");
    EXPECT_NE(prompter.told[0].message.find("trop grande"), std::string::npos) << prompter.told[0].message;
    // The refusal goes through Tell and uses up no answer; the single question is the usual one
    // about another page.
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].message, kAnother);
    EXPECT_FALSE(PathExists(TargetPath()));

    // Within the limit the same page is scanned.
    ConfigurationManager::WriteString("General", "MaxImagePixels", "40000");
    prompter.told.clear();
    prompter.questions.clear();
    prompter.answers = {false};
    EXPECT_TRUE(DocumentScanner::ScanDocument(nullptr, Target()));
    EXPECT_TRUE(prompter.told.empty());
    EXPECT_EQ(Pages(PdfInfo()), 1);
    EXPECT_EQ(LeftInTemporaryFolder(), std::vector<std::string>{});
}

TEST_F(DocumentScannerTest, TheHighDefinitionLimitIsFiveMebibytes) {
    // The limit is 5 x 1024 x 1024 = 5,242,880 bytes, and a page of exactly that size does not
    // ask. The largest 32-bit value guards against an overflow in the comparison.
    const std::vector<std::pair<uint32_t, bool>> cases = {
        {0, false}, {5242879, false}, {5242880, false}, {5242881, true}, {0xFFFFFFFF, true}};
    for (const auto& [bytes, asks] : cases)
        EXPECT_EQ(DocumentScanner::IsHighDefinition(bytes), asks) << bytes;
}

TEST_F(DocumentScannerTest, EveryFrameOfAFileBecomesAPageInOrder) {
    const std::string source = scratch.Work() + "/three.tif";
    WriteBytes(source, MultiFrameTiff({10, 20, 30}, 5));
    MyArray<Buffer> pages;
    const MyFileSystemAccess::FileName_t bitmap = MyFileSystemAccess::GetTemporaryFileName("bmp");
    // Returns the size in bytes of the largest page added, which is compared below with the
    // biggest one measured.
    const uint32_t largest = DocumentScanner::AppendFramesAsPages(
        MyFileSystemAccess::FileName_t{"three.tif", MyString("%s", scratch.Work().c_str())}, bitmap, pages);
    ASSERT_EQ(pages.GetSize(), 3u);
    uint32_t biggest = 0;
    for (uint32_t i = 0; i < pages.GetSize(); ++i) {
        const std::string page = testsupport::ToBytes(pages.GetElement(i));
        WriteBytes(scratch.Work() + "/page.bmp", page);
        wxImage image(wxString::FromUTF8(scratch.Work() + "/page.bmp"), wxBITMAP_TYPE_BMP);
        ASSERT_TRUE(image.IsOk());
        // The widths 10, 20 and 30 identify the frames, so this checks the order as well as the
        // content.
        EXPECT_EQ(image.GetWidth(), 10 * static_cast<int>(i + 1));
        EXPECT_EQ(page.substr(0, 2), "BM");
        biggest = std::max<uint32_t>(biggest, static_cast<uint32_t>(page.size()));
    }
    EXPECT_EQ(largest, biggest);
    // Each frame is read within the pixel limit: the pages stop at the first past it (30 x 5).
    ConfigurationManager::WriteString("General", "MaxImagePixels", "120");
    // At 120 pixels the frames of 10 x 5 = 50 and 20 x 5 = 100 fit, while the third has 150.
    MyArray<Buffer> bounded;
    DocumentScanner::AppendFramesAsPages(MyFileSystemAccess::FileName_t{"three.tif", MyString("%s", scratch.Work().c_str())},
                                         bitmap, bounded);
    EXPECT_EQ(bounded.GetSize(), 2u);
    // Raised again so that the broken file below is turned down for its content and not for the
    // limit.
    ConfigurationManager::WriteString("General", "MaxImagePixels", "100000000");
    // A file that is no image adds nothing.
    WriteBytes(scratch.Work() + "/broken.tif", "II*\0garbage");
    EXPECT_EQ(DocumentScanner::AppendFramesAsPages(
                  MyFileSystemAccess::FileName_t{"broken.tif", MyString("%s", scratch.Work().c_str())}, bitmap, pages),
              0u);
    // The same array was passed again: a failed read leaves the three earlier pages in place.
    EXPECT_EQ(pages.GetSize(), 3u);
}

TEST_F(DocumentScannerTest, TheStandardQuestionIsAYesNoMessageBox) {
    DocumentScanner::Prompter standard;
    bool answer = false;
    // The expected dialog is answered by the hook without being shown to anyone. Since the answer
    // starts as false and is true before the second call, each check needs a real result.
    wxTEST_DIALOG(answer = standard.AskYesNo(nullptr, "Question ?", "Titre"), wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_TRUE(answer);
    wxTEST_DIALOG(answer = standard.AskYesNo(nullptr, "Question ?", "Titre"), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_FALSE(answer);
}

}  // namespace
