#include "ConfigurableWindow/src/Bridges/DocumentScanner.h"

#include <atomic>
#include <string>

#include <wx/choicdlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Bridges/ImagePdfWriter.h"
#include "Utilities/Platform/Scanner.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace {

constexpr int ACQUIRED = 0;
constexpr int NO_SCANNER = 2;

std::atomic<DocumentScanner::Prompter*> installedPrompter{nullptr};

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
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_TIFF) == nullptr)
        wxImage::AddHandler(new wxTIFFHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}

void RemoveIfPresent(const MyFileSystemAccess::FileName_t& file) {
    if (MyFileSystemAccess::FileExists(file))
        MyFileSystemAccess::SuppressFile(file);
}

wxImage ToImage(const Platform::ScannerSession::Image_t& scanned) {
    wxImage image(scanned.width, scanned.height, false);
    unsigned char* out = image.GetData();
    const size_t pixels = static_cast<size_t>(scanned.width) * scanned.height;
    for (size_t i = 0; i < pixels; ++i) {
        if (scanned.colour) {
            out[3 * i] = scanned.samples[3 * i];
            out[3 * i + 1] = scanned.samples[3 * i + 1];
            out[3 * i + 2] = scanned.samples[3 * i + 2];
        } else {
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = scanned.samples[i];
        }
    }
    return image;
}

// One acquisition: the user's scanner (asked when there are several), one scanned page into
// a "tulvo_tmp_scan" file of the private folder, its frames as BMP pages.
int Acquire(wxWindow* parent, MyArray<Buffer>& pages) {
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
        const int index = CurrentPrompter().ChooseDevice(parent, labels);
        if (index < 0 || static_cast<size_t>(index) >= devices.size())
            return ACQUIRED;  // the user closed the choice: nothing scanned
        chosen = static_cast<size_t>(index);
    }
    Platform::ScannerSession::Image_t scanned;
    if (!session.Scan(devices[chosen].name, scanned))
        return NO_SCANNER;

    const MyFileSystemAccess::FileName_t bitmap = MyFileSystemAccess::GetTemporaryFileName("bmp");
    const MyFileSystemAccess::FileName_t scan = MyFileSystemAccess::GetTemporaryFile("tulvo_tmp_scan.png");
    uint32_t largest = 0;
    {
        wxLogNull quiet;
        if (ToImage(scanned).SaveFile(SystemPath(scan), wxBITMAP_TYPE_PNG))
            largest = DocumentScanner::AppendFramesAsPages(scan, bitmap, pages);
    }
    RemoveIfPresent(scan);
    RemoveIfPresent(bitmap);

    if (DocumentScanner::IsHighDefinition(largest) &&
        !CurrentPrompter().AskYesNo(
            nullptr,
            TranslatedString("La page que vous venez de scanner semble avoir ete scannee en haute definition.\n\n"
                       "Vous pouvez continuer comme cela, mais ce document rique de prendre beaucoup de place.\n\n"
                       "Voulez-vous continuer ?\n\n"
                       "Si vous cliquez sur non, vous pourrez re-scanner cette page dans une resolution plus petite."),
            TranslatedString("Scanner")))
        pages.Clear();
    return ACQUIRED;
}

MyArray<Buffer> PageLoop(wxWindow* parent) {
    MyArray<Buffer> pages;
    for (;;) {
        MyArray<Buffer> acquired;
        const wxString title = TranslatedString("Scanner un document");
        if (Acquire(parent, acquired) == ACQUIRED) {
            for (uint32_t i = 0; i < acquired.GetSize(); ++i)
                pages.AddElement(acquired.GetElement(i));
            if (!CurrentPrompter().AskYesNo(parent, TranslatedString("Voulez-vous scanner une page supplementaire ?"), title))
                break;
        } else if (!CurrentPrompter().AskYesNo(parent, TranslatedString("Aucun scanner n'a ete trouve.\n\nVoulez-vous reessayer ?"),
                                               title)) {
            break;
        }
    }
    return pages;
}

}  // namespace

bool DocumentScanner::Prompter::AskYesNo(wxWindow* parent, const wxString& message, const wxString& title) {
    return MyMessageDialog::Box(message, title, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

int DocumentScanner::Prompter::ChooseDevice(wxWindow* parent, const wxArrayString& devices) {
    ChoiceDialog dialog(parent, TranslatedString("Quel scanner voulez-vous utiliser ?"), TranslatedString("Scanner un document"),
                        devices);
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

DocumentScanner::Prompter* DocumentScanner::SetPrompter(Prompter* prompter) { return installedPrompter.exchange(prompter); }

uint32_t DocumentScanner::AppendFramesAsPages(const MyFileSystemAccess::FileName_t& source,
                                              const MyFileSystemAccess::FileName_t& bitmap, MyArray<Buffer>& pages) {
    EnsureImageHandlers();
    wxLogNull quiet;
    const wxString path = SystemPath(source);
    const int frames = wxImage::GetImageCount(path, wxBITMAP_TYPE_ANY);
    uint32_t largest = 0;
    for (int frame = 0; frame < frames; ++frame) {
        wxImage image;
        if (!image.LoadFile(path, wxBITMAP_TYPE_ANY, frame) || !image.SaveFile(SystemPath(bitmap), wxBITMAP_TYPE_BMP))
            break;
        const Buffer page = MyFileSystemAccess::LoadFile(bitmap);
        if (page.GetSize() > largest)
            largest = page.GetSize();
        pages.AddElement(page);
    }
    return largest;
}

bool DocumentScanner::ScanDocument(wxWindow* parent, const MyFileSystemAccess::FileName_t& pdf) {
    EnsureImageHandlers();
    const MyArray<Buffer> pages = PageLoop(parent);
    if (pages.GetSize() == 0)
        return false;
    const MyFileSystemAccess::FileName_t bitmap = MyFileSystemAccess::GetTemporaryFileName("bmp");
    ImagePdfWriter writer;
    for (uint32_t i = 0; i < pages.GetSize(); ++i) {
        MyFileSystemAccess::SaveFile(pages.GetElement(i), bitmap);
        wxLogNull quiet;
        wxImage image;
        if (image.LoadFile(SystemPath(bitmap), wxBITMAP_TYPE_BMP))
            writer.AddPage(image.GetWidth(), image.GetHeight(), image.GetData());
    }
    RemoveIfPresent(bitmap);
    if (writer.PageCount() == 0)
        return false;
    const std::string document = writer.Document();
    Buffer bytes(static_cast<uint32_t>(document.size()));
    bytes.PushPod(static_cast<uint32_t>(document.size()), document.data());
    MyFileSystemAccess::SaveFile(bytes, pdf);
    return true;
}
