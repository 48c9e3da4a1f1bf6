/*
 * Sends what a device context holds to a printer as a single page. Print wraps the source in a
 * MyPrintout and hands it, with a printer set to A4, to the function in printCall. That pointer is
 * shared by the whole process, so a replacement stays in force until SetPrintCall runs again.
 */
#include "Utilities/wxWidgets/Widgets/PrintUtility.h"

#include <wx/cmndata.h>

namespace {

bool PrintWithPrompt(wxPrinter& printer, wxWindow* parent, wxPrintout& printout)
{
    return printer.Print(parent, &printout, true);
}

PrintUtility::PrintCall_t printCall = &PrintWithPrompt;

}  // namespace

void PrintUtility::Print(wxDC& source, const wxString& title, wxWindow* parent)
{
    wxPrintData printData;
    printData.SetPaperId(wxPAPER_A4);
    wxPrintDialogData dialogData(printData);
    wxPrinter printer(&dialogData);
    MyPrintout printout(source, title);
    printCall(printer, parent, printout);
}

PrintUtility::PrintCall_t PrintUtility::SetPrintCall(PrintCall_t call)
{
    const PrintCall_t previous = printCall;
    printCall = call != nullptr ? call : &PrintWithPrompt;
    return previous;
}

MyPrintout::MyPrintout(wxDC& source, const wxString& title) : wxPrintout(title), m_source(&source) {}

bool MyPrintout::OnBeginDocument(int startPage, int endPage)
{
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

bool MyPrintout::OnPrintPage(int)
{
    wxDC* dc = GetDC();
    if (dc == nullptr)
        return false;
    wxCoord w = 0;
    wxCoord h = 0;
    m_source->GetSize(&w, &h);
    FitThisSizeToPaper(wxSize(w, h));
    const wxRect paper = GetLogicalPaperRect();
    // After the fit, logical units are the source's own: a 400 x 200 picture on paper of 400 x 560
    // units moves by 0 across and (560 - 200) / 2 = 180 down.
    OffsetLogicalOrigin((paper.width - w) / 2, (paper.height - h) / 2);
    dc->Blit(0, 0, w, h, m_source, 0, 0, wxCOPY, false);
    return true;
}

void MyPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = 1;
    *maxPage = 1;
    *pageFrom = 1;
    *pageTo = 1;
}
