#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyFileSystemAccess.h"

class wxWindow;

// Scans pages one after another, from the scanners SANE sees, into one PDF document of A4
// pages, each covered by one page image. After every acquisition the user is asked whether
// another page follows; when no scanner can be used the user may try again; an acquisition
// whose largest page is more than 5 MiB (as BMP) is confirmed or dropped. On the GUI thread;
// keeps nothing between calls. Each page is made from the samples the scanner sends, which
// are bounded by what it announces and by "MaxImagePixels" (Platform::ScannerSession::Scan):
// no picture file is written or decoded for it. A page refused there is reported to the user
// (Prompter::Tell, the reason in the exception log) and the user is asked whether another
// page follows.
class DocumentScanner {
public:
    // How the scanner asks; the default shows the toolkit's message and choice dialogs. Texts
    // arrive translated.
    class Prompter {
    public:
        virtual ~Prompter() = default;
        // True for Yes.
        virtual bool AskYesNo(wxWindow* parent, const wxString& message, const wxString& title);
        // Tells of a page that could not be taken.
        virtual void Tell(wxWindow* parent, const wxString& message, const wxString& title);
        // The index of the chosen device, or -1 when none was chosen.
        virtual int ChooseDevice(wxWindow* parent, const wxArrayString& devices);
    };

    DocumentScanner() = delete;

    // True when a PDF with at least one page was written to `pdf`; false when no page was
    // scanned (nothing is written then). Raises the file functions' errors.
    static bool ScanDocument(wxWindow* parent, const MyFileSystemAccess::FileName_t& pdf);

    // Installs the prompter (null: the default one) and returns the previous one (null at
    // first). The caller keeps it alive while installed.
    static Prompter* SetPrompter(Prompter* prompter);

    // An acquisition whose largest page is larger than this asks before it is kept.
    static constexpr uint32_t HIGH_DEFINITION_LIMIT = 5242880;
    static bool IsHighDefinition(uint32_t largestPage) { return largestPage > HIGH_DEFINITION_LIMIT; }

    // Appends one page (the bytes of a BMP image) per frame of the image file `source`, in
    // frame order, passing through the BMP file `bitmap`; returns the size of the largest
    // page appended (0 when none). A file that cannot be read adds nothing. Each frame is
    // decoded in the picture reader within "MaxImagePixels" (FrameFromBuffer); the pages stop
    // at the first frame refused, and after MAX_FRAMES.
    static uint32_t AppendFramesAsPages(const MyFileSystemAccess::FileName_t& source,
                                        const MyFileSystemAccess::FileName_t& bitmap, MyArray<Buffer>& pages);
    // More pages than a document of a file holds.
    static constexpr uint32_t MAX_FRAMES = 1000;
};
