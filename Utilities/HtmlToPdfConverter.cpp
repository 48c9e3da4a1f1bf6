/*
 * Spreads each conversion over three processes: the calling program, a second copy of its own
 * executable, and the wkhtmltopdf tool. Convert writes a positional argument list that
 * IsSubProcess reads back in the second copy, and one exchange file carries the HTML there and the
 * PDF back. ConvertInternal runs in that copy and gives the tool two further temporary files.
 * Scope guards remove the files and lift the input block on return or exception, so the order of
 * declarations and the extent of the inner blocks matter.
 */
#include "Utilities/HtmlToPdfConverter.h"

#include <cstdlib>
#include <cwchar>

#include <wx/init.h>
#include <wx/log.h>

#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MySystem.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "Utilities/Platform/SystemPath.h"

// IsSubProcess compares against its own wide-character copy of this text, so the two literals must
// stay identical or the helper is not recognised.
const char* const HtmlToPdfConverter::MARKER = "PDF_CONV_QWXRTBZMK";
const uint32_t HtmlToPdfConverter::id = MyStaticInitialisator::GetUniqueIdentifier();

namespace {

std::string Decimal(int32_t value) { return std::to_string(value); }

// Deletes a temporary file when the scope ends, whatever happened; a failed deletion is left
// to the folder's own cleanup.
class FileRemover {
public:
    // Takes the name only, so a guard can be set up before its file exists; the destructor checks
    // for the file first.
    explicit FileRemover(MyFileSystemAccess::FileName_t file) : m_file(std::move(file)) {}
    ~FileRemover() {
        try {
            if (MyFileSystemAccess::FileExists(m_file))
                MyFileSystemAccess::SuppressFile(m_file);
        } catch (...) {
            // Recorded in the exception log when raised; a destructor raises nothing.
        }
    }
    // A copy would delete the file as soon as the first of the two guards went out of scope.
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

private:
    MyFileSystemAccess::FileName_t m_file;
};

// Blocks the program's input while the helper runs (MySystem's installed blocker).
class InputBlock {
public:
    InputBlock() { MySystem::BlockMouseAndKeyboard(true); }
    ~InputBlock() { MySystem::BlockMouseAndKeyboard(false); }
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;
};

int32_t ReadNumber(const wchar_t* text) { return MyString(wxString(text)).GetLong(); }

// The exchange file's name as the helper takes it: one plain component of the private folder.
bool IsPlainName(const MyString& name) {
    return !name.IsEmpty() && !name.Contains('/') && !name.Contains('\\') && name != "." && name != "..";
}

}  // namespace

// The PATH search happens here, and only ConvertInternal asks for the instance, so a missing tool
// shows up as a status from the helper.
HtmlToPdfConverter::HtmlToPdfConverter() : m_tool(Platform::FindInPath("wkhtmltopdf")) {}

HtmlToPdfConverter& HtmlToPdfConverter::GetInstance() {
    return MyStaticInitialisator::GetContainer<HtmlToPdfConverter>(id, "HtmlToPdfConverter");
}

void HtmlToPdfConverter::AppendToolOptions(std::vector<std::string>& arguments, int32_t paper, int32_t orientation,
                                           bool colour, int32_t width, int32_t height, int32_t leftMargin,
                                           int32_t rightMargin, int32_t topMargin, int32_t bottomMargin) {
    // Indexed by the paper value itself, so the order must follow PaperType_t: paper 2 gives "A5".
    static const char* const sizes[] = {"A4", "A3", "A5", "A6"};
    // The range test also guards the array index. Paper 4, or a stray value such as -1, takes the
    // explicit size instead: width 100 and height 150 give "--page-width 100 --page-height 150".
    if (paper >= PAPER_A4 && paper <= PAPER_A6) {
        arguments.insert(arguments.end(), {"--page-size", sizes[paper]});
    } else {
        // Bare numbers, which the tool reads as millimetres.
        arguments.insert(arguments.end(), {"--page-width", Decimal(width), "--page-height", Decimal(height)});
    }
    arguments.insert(arguments.end(), {"--orientation", orientation == ORIENTATION_LANDSCAPE ? "Landscape" : "Portrait"});
    if (!colour)
        arguments.push_back("--grayscale");
    arguments.insert(arguments.end(), {"--margin-left", Decimal(leftMargin) + "mm", "--margin-right",
                                       Decimal(rightMargin) + "mm", "--margin-top", Decimal(topMargin) + "mm",
                                       "--margin-bottom", Decimal(bottomMargin) + "mm"});
}

HtmlToPdfConverter::Status_t HtmlToPdfConverter::Convert(const MyString& html, Buffer& pdf, PaperType_t paper,
                                                         PaperOrientation_t orientation, PrintingQuality_t quality,
                                                         bool colour, uint32_t width, uint32_t height,
                                                         uint32_t leftMargin, uint32_t rightMargin, uint32_t topMargin,
                                                         uint32_t bottomMargin) {
    const MyFileSystemAccess::FileName_t exchange = MyFileSystemAccess::GetTemporaryFileName("dat");
    // Set up before the save, so that a file left half written by a failed save is removed too.
    FileRemover removeExchange(exchange);
    MyFileSystemAccess::SaveFile(Buffer(html), exchange);

    // The positions are a contract with IsSubProcess: executable, marker and file name, then ten
    // numbers, thirteen entries in all. A setting added here needs the same place there, and a new
    // argument count. Only the bare file name is passed, since the helper puts it together with
    // the temporary folder itself.
    const std::vector<std::string> argv = {
        Platform::RunningExecutable(), MARKER, Platform::ToSystemPath(exchange.name),
        Decimal(paper), Decimal(orientation), Decimal(quality), Decimal(colour ? 1 : 0),
        Decimal(static_cast<int32_t>(width)), Decimal(static_cast<int32_t>(height)),
        Decimal(static_cast<int32_t>(leftMargin)), Decimal(static_cast<int32_t>(rightMargin)),
        Decimal(static_cast<int32_t>(topMargin)), Decimal(static_cast<int32_t>(bottomMargin))};
    int status;
    {
        // The inner block ends the input block as soon as the helper is done, before the result is
        // read, and also when RunProcess throws.
        InputBlock block;
        // An empty executable path counts as a helper that could not be started, giving -1 without
        // an attempt to launch.
        status = argv[0].empty() ? -1 : Platform::RunProcess(argv, nullptr, Platform::EventPumpOfThisThread());
    }
    // With another status the exchange file may still hold the HTML, so it must not be read as a
    // PDF.
    if (status == STATUS_OK)
        pdf = MyFileSystemAccess::LoadFile(exchange);
    // Status_t has a fixed underlying type, so a value without an enumerator, such as -1, passes
    // through the cast intact.
    return static_cast<Status_t>(status);
}

bool HtmlToPdfConverter::IsSubProcess(int argc, wchar_t** argv) {
    // The count is tested first, which makes argv[1] and the later argv[3] to argv[12] valid to
    // read.
    if (argc != 13 || std::wcscmp(argv[1], L"PDF_CONV_QWXRTBZMK") != 0)
        return false;
    // Stands as the result when the file name is refused below, as no conversion runs then.
    int status = STATUS_FAILED;
    {
        // ConvertInternal obtains its instance through the registry, so both objects must be alive
        // before it is called; they are destroyed in reverse order at the end of this block.
        wxInitializer toolkit;
        MyStaticInitialisator registry;
        // Comes before the helper's first use of the temporary folder, where the caller's exchange
        // file is already waiting.
        MyFileSystemAccess::SkipTempDirCleanup();
        try {
            int32_t values[10];
            // values[0] to values[3] are paper, orientation, quality and colour, values[4] and
            // values[5] width and height, and values[6] to values[9] the left, right, top and
            // bottom margins.
            for (int i = 0; i < 10; ++i)
                values[i] = ReadNumber(argv[3 + i]);
            const MyString name = MyString(wxString(argv[2]));
            // A name such as "../x.dat" or ".." is refused, which keeps the helper's reading and
            // writing inside the temporary folder.
            if (IsPlainName(name)) {
                const MyFileSystemAccess::FileName_t exchange{name, MyFileSystemAccess::GetTemporaryDirectory()};
                const MyString html = MyFileSystemAccess::LoadFile(exchange).ToString();
                Buffer output(100);
                status = ConvertInternal(html, output, static_cast<PaperType_t>(values[0]),
                                         static_cast<PaperOrientation_t>(values[1]),
                                         static_cast<PrintingQuality_t>(values[2]), values[3] == 1, values[4],
                                         values[5], values[6], values[7], values[8], values[9]);
                if (status == STATUS_OK)
                    MyFileSystemAccess::SaveFile(output, exchange);
            }
        } catch (const MyException&) {
            // Already in the exception log; the caller sees a failed conversion.
            status = STATUS_FAILED;
        }
    }
    // std::exit does not destroy local objects, so the block above has to end first for the
    // registry and the toolkit to be shut down.
    std::exit(status);
}

HtmlToPdfConverter::Status_t HtmlToPdfConverter::ConvertInternal(const MyString& html, Buffer& pdf, PaperType_t paper,
                                                                 PaperOrientation_t orientation,
                                                                 PrintingQuality_t /*quality*/, bool colour,
                                                                 uint32_t width, uint32_t height, uint32_t leftMargin,
                                                                 uint32_t rightMargin, uint32_t topMargin,
                                                                 uint32_t bottomMargin) {
    const HtmlToPdfConverter& converter = GetInstance();
    if (converter.m_tool.empty())
        return STATUS_TOOL_MISSING;
    // The tool takes a page as HTML by its file name: the page goes to an ".html" file.
    const MyFileSystemAccess::FileName_t page = MyFileSystemAccess::GetTemporaryFileName("html");
    FileRemover removePage(page);
    const MyFileSystemAccess::FileName_t document = MyFileSystemAccess::GetTemporaryFileName("pdf");
    FileRemover removeDocument(document);
    // Both guards already exist here, so each later return or exception removes the page and the
    // document.
    MyFileSystemAccess::SaveFile(Buffer(html), page);

    std::vector<std::string> argv = {converter.m_tool, "--quiet", "--load-error-handling", "ignore"};
    AppendToolOptions(argv, paper, orientation, colour, static_cast<int32_t>(width), static_cast<int32_t>(height),
                      static_cast<int32_t>(leftMargin), static_cast<int32_t>(rightMargin),
                      static_cast<int32_t>(topMargin), static_cast<int32_t>(bottomMargin));
    // The tool expects the input file before the output file, both after the options.
    argv.push_back(Platform::ToSystemPath(MyFileSystemAccess::GetFullName(page)));
    argv.push_back(Platform::ToSystemPath(MyFileSystemAccess::GetFullName(document)));
    const int result = Platform::RunProcess(argv, nullptr);
    // A negative result means that no exit code came from the tool; a positive one is the tool's
    // own failure code.
    if (result < 0)
        return STATUS_TOOL_MISSING;
    if (result != 0) {
        wxLogDebug("ERROR : %s exited with %d", converter.m_tool.c_str(), result);
        return STATUS_FAILED;
    }
    const Buffer produced = MyFileSystemAccess::LoadFile(document);
    if (produced.GetSize() == 0)
        return STATUS_EMPTY_OUTPUT;
    // Assigned only after all checks have passed, so the caller's buffer is untouched on failure.
    pdf = produced;
    return STATUS_OK;
}
