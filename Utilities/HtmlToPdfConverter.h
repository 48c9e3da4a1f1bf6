#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

// HTML to PDF, always in a helper copy of the program: Convert hands the HTML over in an
// exchange file of the private temporary folder, starts the running executable again with
// the marker "PDF_CONV_QWXRTBZMK", the file's name and ten page settings, and reads the PDF
// back from the same file. The helper, recognised at start-up by IsSubProcess, runs the
// "wkhtmltopdf" command (found in PATH) and ends with the conversion status as exit code.
// The command keeps its default refusal of local files other than the page itself; a part
// of the page that cannot be loaded is left out rather than failing the conversion.
class HtmlToPdfConverter {
public:
    enum PaperType_t : int32_t {
        PAPER_A4 = 0,
        PAPER_A3 = 1,
        PAPER_A5 = 2,
        PAPER_A6 = 3,
        PAPER_CUSTOM = 4,  // width and height of the call, in millimetres; so is any other value
    };
    enum PaperOrientation_t : int32_t {
        ORIENTATION_PORTRAIT = 0,
        ORIENTATION_LANDSCAPE = 1,  // any other value is portrait
    };
    // Carried to the helper; the tool's own quality is used whatever the value.
    enum PrintingQuality_t : int32_t {
        QUALITY_NORMAL = 0,
        QUALITY_HIGH = 1,
    };
    enum Status_t : int32_t {
        STATUS_OK = 0,
        STATUS_TOOL_MISSING = 1,   // no "wkhtmltopdf" in PATH
        STATUS_EMPTY_OUTPUT = 2,   // the tool succeeded but wrote nothing
        STATUS_FAILED = 3,         // the tool failed (its output, if any, is not used)
    };

    // The command-line marker of the helper.
    static const char* const MARKER;

    // Converts in a helper process and waits for it; on the GUI thread the toolkit's events
    // are processed meanwhile and the program's input is blocked (MySystem's blocker). On
    // STATUS_OK `pdf` holds the document; otherwise it is left as it was and the helper's
    // exit code is returned as it is (-1 when the helper could not be started). `width` and
    // `height` count only for the custom paper; margins are in millimetres. Raises the file
    // functions' MyFileSystemAccess::InternalError when the exchange file cannot be written
    // or read. The exchange file is removed in every case.
    static Status_t Convert(const MyString& html, Buffer& pdf, PaperType_t paper, PaperOrientation_t orientation,
                            PrintingQuality_t quality, bool colour, uint32_t width, uint32_t height,
                            uint32_t leftMargin, uint32_t rightMargin, uint32_t topMargin, uint32_t bottomMargin);

    // False when the command line is not a helper's: not exactly thirteen arguments, or the
    // second not exactly the marker. Otherwise the conversion runs and the process ends with
    // its status; it never returns true. Called first in main(), before the toolkit, the
    // registry or any window exists: the helper sets up the toolkit's base and a registry of
    // its own.
    static bool IsSubProcess(int argc, wchar_t** argv);

    // The tool's arguments for one conversion, without the program and the two files (for
    // tests). Paper, orientation and colour read as the helper reads them.
    static void AppendToolOptions(std::vector<std::string>& arguments, int32_t paper, int32_t orientation,
                                  bool colour, int32_t width, int32_t height, int32_t leftMargin, int32_t rightMargin,
                                  int32_t topMargin, int32_t bottomMargin);

private:
    friend class MyStaticInitialisator::ContainerInstance<HtmlToPdfConverter>;

    HtmlToPdfConverter();
    ~HtmlToPdfConverter() = default;
    HtmlToPdfConverter(const HtmlToPdfConverter&) = delete;
    HtmlToPdfConverter& operator=(const HtmlToPdfConverter&) = delete;

    static HtmlToPdfConverter& GetInstance();
    // The conversion proper, in the helper.
    static Status_t ConvertInternal(const MyString& html, Buffer& pdf, PaperType_t paper,
                                    PaperOrientation_t orientation, PrintingQuality_t quality, bool colour,
                                    uint32_t width, uint32_t height, uint32_t leftMargin, uint32_t rightMargin,
                                    uint32_t topMargin, uint32_t bottomMargin);

    // The tool's full path; empty when it is not installed.
    std::string m_tool;

    static const uint32_t id;
};
