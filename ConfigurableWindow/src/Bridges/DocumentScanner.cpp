/*
 * Collects scanned pages as RGB samples, asking the user between pages, and writes them to one PDF
 * once the user stops. ScanDocument runs PageLoop, which calls Acquire for one page at a time and
 * hands the finished list to the PDF writer. Questions go through the installed prompter, so a
 * replacement can answer in place of the dialogs. AppendFramesAsPages is a separate path that
 * turns the frames of an image file into BMP pages and shares only the header's limits with
 * scanning.
 */
#include "ConfigurableWindow/src/Bridges/DocumentScanner.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Bridges/ImagePdfWriter.h"
#include "Utilities/Platform/Scanner.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace {

// Means that the device step is over, not that a page exists: a cancelled choice, a refused page
// and a dropped page return it too. PageLoop then asks about another page, whereas NO_SCANNER
// leads to the retry question.
constexpr int ACQUIRED = 0;
constexpr int NO_SCANNER = 2;

std::atomic<DocumentScanner::Prompter*> installedPrompter{nullptr};

// The pointer is read anew for each question, so a newly installed prompter takes effect at the
// next one.
DocumentScanner::Prompter& CurrentPrompter() {
    static DocumentScanner::Prompter standard;
    DocumentScanner::Prompter* prompter = installedPrompter.load();
    return prompter != nullptr ? *prompter : standard;
}

wxString SystemPath(const MyFileSystemAccess::FileName_t& file) {
    return wxString::FromUTF8(Platform::ToSystemPath(MyFileSystemAccess::GetFullName(file)));
}

// The image decoders the frames need, whether or not the application added them.
void EnsureImageHandlers() {
    // Looking first keeps a handler from being registered twice. wxImage owns the handlers it is
    // given, so they are not deleted here.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_TIFF) == nullptr)
        wxImage::AddHandler(new wxTIFFHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}

// A scanned page as the PDF takes it: RGB rows top to bottom without padding.
struct Page_t {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Page_t ToPage(const Platform::ScannerSession::Image_t& scanned) {
    Page_t page;
    page.width = scanned.width;
    page.height = scanned.height;
    // Colour samples are already RGB triples and are taken as they are.
    if (scanned.colour) {
        page.rgb = scanned.samples;
        return page;
    }
    // Widened before multiplying, so that the product is not computed in int.
    const size_t pixels = static_cast<size_t>(scanned.width) * scanned.height;
    page.rgb.resize(3 * pixels);
    // Each grey sample fills all three channels: 200 becomes 200, 200, 200.
    for (size_t i = 0; i < pixels; ++i)
        page.rgb[3 * i] = page.rgb[3 * i + 1] = page.rgb[3 * i + 2] = scanned.samples[i];
    return page;
}

// The size of the page as a 24-bit BMP file, which the high-definition question measures:
// both headers, then rows padded to four bytes.
uint64_t BitmapSize(const Page_t& page) {
    // Rounds up to a multiple of four: a width of 10 gives 30 bytes, and (30 + 3) / 4 * 4 = 32.
    const uint64_t row = (3 * static_cast<uint64_t>(page.width) + 3) / 4 * 4;
    return 54 + row * static_cast<uint64_t>(page.height);
}

// One acquisition: the user's scanner (asked when there are several), one scanned page. The
// page is made from the device's samples, within "MaxImagePixels": no picture file is written
// or decoded.
int Acquire(wxWindow* parent, std::vector<Page_t>& pages) {
    // Opened anew for each acquisition, so a retry looks for the devices again.
    Platform::ScannerSession session;
    if (!session.IsOk())
        return NO_SCANNER;
    const std::vector<Platform::ScannerSession::Device_t> devices = session.Devices();
    if (devices.empty())
        return NO_SCANNER;
    size_t chosen = 0;
    if (devices.size() > 1) {
        wxArrayString labels;
        for (const auto& device : devices)
            labels.Add(wxString::FromUTF8(device.label));
        // With a single device nothing is asked. The answer is range-checked below because an
        // installed prompter may return any number.
        const int index = CurrentPrompter().ChooseDevice(parent, labels);
        if (index < 0 || static_cast<size_t>(index) >= devices.size())
            return ACQUIRED;  // the user closed the choice: nothing scanned
        chosen = static_cast<size_t>(index);
    }
    Platform::ScannerSession::Image_t scanned;
    std::string refused;
    const uint64_t maxPixels = MaxImagePixels();
    if (!session.Scan(devices[chosen].name, scanned, maxPixels, refused)) {
        // An empty reason means the scan failed without a page being refused; it is handled like a
        // missing scanner, so the user may retry.
        if (refused.empty())
            return NO_SCANNER;
        // What the device announced is outside input: refused, nothing of it kept.
        MyException::Log("Scanner", MyException::ERROR, MyString("Scanned page refused: %s", refused.c_str()));
        CurrentPrompter().Tell(parent,
                               TranslatedString("La page scannee est trop grande pour etre lue.\n\n"
                                                "Vous pouvez la scanner dans une resolution plus petite."),
                               TranslatedString("Scanner"));
        return ACQUIRED;
    }
    pages.push_back(ToPage(scanned));
    // Releases the raw samples before the question below, which may stay open for long.
    scanned = Platform::ScannerSession::Image_t();
    const uint64_t largest = BitmapSize(pages.back());

    // The size is capped before narrowing, since a plain cast would wrap: 4 GiB + 10 would become
    // 10 and pass as small. A 2480 x 3508 page measures 54 + 7440 * 3508 = 26099574 bytes and is
    // asked about.
    if (DocumentScanner::IsHighDefinition(static_cast<uint32_t>(std::min<uint64_t>(largest, UINT32_MAX))) &&
        !CurrentPrompter().AskYesNo(
            nullptr,
            TranslatedString("La page que vous venez de scanner semble avoir ete scannee en haute definition.\n\n"
                       "Vous pouvez continuer comme cela, mais ce document rique de prendre beaucoup de place.\n\n"
                       "Voulez-vous continuer ?\n\n"
                       "Si vous cliquez sur non, vous pourrez re-scanner cette page dans une resolution plus petite."),
            TranslatedString("Scanner")))
        pages.clear();
    return ACQUIRED;
}

std::vector<Page_t> PageLoop(wxWindow* parent) {
    std::vector<Page_t> pages;
    for (;;) {
        // A fresh list each round, so that dropping a page in Acquire cannot touch those already
        // kept.
        std::vector<Page_t> acquired;
        const wxString title = TranslatedString("Scanner un document");
        if (Acquire(parent, acquired) == ACQUIRED) {
            for (Page_t& page : acquired)
                pages.push_back(std::move(page));
            if (!CurrentPrompter().AskYesNo(parent, TranslatedString("Voulez-vous scanner une page supplementaire ?"), title))
                break;
        } else if (!CurrentPrompter().AskYesNo(parent, TranslatedString("Aucun scanner n'a ete trouve.\n\nVoulez-vous reessayer ?"),
                                               title)) {
            // Giving up here still returns the pages scanned earlier, which then go into the PDF.
            break;
        }
    }
    return pages;
}

}  // namespace

bool DocumentScanner::Prompter::AskYesNo(wxWindow* parent, const wxString& message, const wxString& title) {
    return MyMessageDialog::Box(message, title, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

void DocumentScanner::Prompter::Tell(wxWindow* parent, const wxString& message, const wxString& title) {
    MyMessageDialog::Box(message, title, wxOK | wxICON_ERROR, parent);
}

int DocumentScanner::Prompter::ChooseDevice(wxWindow* parent, const wxArrayString& devices) {
    ChoiceDialog dialog(parent, TranslatedString("Quel scanner voulez-vous utiliser ?"), TranslatedString("Scanner un document"),
                        devices);
    // Acquire takes the -1 of a closed dialog as nothing scanned.
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

// Swaps in one atomic step, so the caller can later put back exactly the prompter it replaced.
DocumentScanner::Prompter* DocumentScanner::SetPrompter(Prompter* prompter) { return installedPrompter.exchange(prompter); }

uint32_t DocumentScanner::AppendFramesAsPages(const MyFileSystemAccess::FileName_t& source,
                                              const MyFileSystemAccess::FileName_t& bitmap, MyArray<Buffer>& pages) {
    EnsureImageHandlers();
    Buffer bytes(100u);
    try {
        bytes = MyFileSystemAccess::LoadFile(source);
    } catch (const MyException&) {
        return 0;
    }
    // Silences wxWidgets log messages until the function returns; running out of frames is the
    // normal end of the loop and should not show an error.
    wxLogNull quiet;
    uint32_t largest = 0;
    // Each picture is decoded in the picture reader, within the pixel limit: the file's bytes
    // are never handed to a reader in the program.
    for (uint32_t frame = 0; frame < MAX_FRAMES; ++frame) {
        bool past = false;
        const wxImage image = FrameFromBuffer(bytes, frame, past);
        // Every frame overwrites the same BMP file, so it must be read back before the next one. A
        // failed save ends the loop like a missing frame, keeping the pages already appended.
        if (!image.IsOk() || !image.SaveFile(SystemPath(bitmap), wxBITMAP_TYPE_BMP))
            break;
        const Buffer page = MyFileSystemAccess::LoadFile(bitmap);
        if (page.GetSize() > largest)
            largest = page.GetSize();
        pages.AddElement(page);
    }
    return largest;
}

bool DocumentScanner::ScanDocument(wxWindow* parent, const MyFileSystemAccess::FileName_t& pdf) {
    std::vector<Page_t> pages = PageLoop(parent);
    if (pages.empty())
        return false;
    ImagePdfWriter writer;
    for (Page_t& page : pages) {
        writer.AddPage(page.width, page.height, page.rgb.data());
        // Frees each page's pixels once the writer has been given them, rather than holding all
        // the raw pages until the end.
        page = Page_t();
    }
    // Checks the writer's own count, so that a document without pages is never saved.
    if (writer.PageCount() == 0)
        return false;
    const std::string document = writer.Document();
    Buffer bytes(static_cast<uint32_t>(document.size()));
    bytes.PushPod(static_cast<uint32_t>(document.size()), document.data());
    MyFileSystemAccess::SaveFile(bytes, pdf);
    return true;
}
