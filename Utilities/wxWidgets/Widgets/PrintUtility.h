#pragma once

#include <wx/dc.h>
#include <wx/print.h>

// Prints the picture held by a device context on one A4 page, scaled to the paper and
// centred, after the user confirmed the print dialog. GUI thread only.
class PrintUtility {
public:
    // The call that shows the print dialog and prints: the toolkit's wxPrinter::Print with
    // the prompt. Replaceable so that tests never open the native dialog.
    using PrintCall_t = bool (*)(wxPrinter& printer, wxWindow* parent, wxPrintout& printout);

    // The outcome (cancelled, failed) is not reported.
    static void Print(wxDC& source, const wxString& title, wxWindow* parent);

    // Installs `call` (null: the toolkit's) and returns the previous one.
    static PrintCall_t SetPrintCall(PrintCall_t call);
};

// One page: the picture of `source` (which must outlive the printout) fitted to the paper and
// centred.
class MyPrintout : public wxPrintout {
public:
    MyPrintout(wxDC& source, const wxString& title);

    bool OnBeginDocument(int startPage, int endPage) override;
    bool HasPage(int page) override { return page == 1; }
    // False without a printer context.
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

private:
    wxDC* m_source;
};
