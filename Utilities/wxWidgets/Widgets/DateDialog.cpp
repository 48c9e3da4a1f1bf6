/*
 * Asks for one date in a modal dialog built on the spot around a day-first picker. The starting
 * date is converted for the picker, and the picker's date is converted back only when the dialog
 * ends with OK.
 */
#include "Utilities/wxWidgets/Widgets/DateDialog.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Utilities/DateUtility.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

MyCalendarCtrl::MyCalendarCtrl(wxWindow* parent, wxWindowID id, const wxDateTime& date, long style)
    : DayFirstDatePicker(parent, id, date, false, style)
{
    // The base constructor has already set the first date, and SetDate sends no event, so only
    // later changes by the user repaint.
    Bind(wxEVT_DATE_CHANGED, &MyCalendarCtrl::OnSelectionChanged, this);
}

void MyCalendarCtrl::OnSelectionChanged(wxDateEvent& event)
{
    // Skipped so that other handlers of the date change still run.
    event.Skip();
    Refresh(true);
}

MyDate DateDialog::SelectDate(wxWindow* parent, const MyString& label, const MyDate& initial)
{
    MyDate result = initial;
    const wxDateTime initialDate = DateUtility::FromMyDateToWxDate(initial);
    // On the stack, while its controls are made with new: they are its children and are deleted
    // with it, so the picker can still be read after ShowModal.
    RegisteringDialog dialog(parent, TranslatedString("Selection de la date"),
                             "DateSelectionDlg",
                             wxCAPTION | wxRESIZE_BORDER | wxFULL_REPAINT_ON_RESIZE);
    auto* text = new wxStaticText(&dialog, wxID_ANY, wxString(label));
    auto* picker = new MyCalendarCtrl(&dialog, wxID_ANY, initialDate,
                                      wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE);
    auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonSizer->Add(new wxButton(&dialog, wxID_OK, wxString(TranslatedString("OK"))),
                     1, wxALL, 0);
    auto* grid = new wxGridBagSizer(0, 0);
    grid->Add(text, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL, 5);
    grid->Add(picker, wxGBPosition(1, 0), wxGBSpan(1, 1), wxALL, 5);
    grid->Add(buttonSizer, wxGBPosition(2, 0), wxGBSpan(1, 1), wxEXPAND, 5);
    // The label's row takes the extra height when the dialog is enlarged.
    grid->AddGrowableRow(0);
    grid->AddGrowableCol(0);
    dialog.SetSizer(grid);
    if (dialog.ShowModal() == wxID_OK)
        result = DateUtility::FromWxDateToMyDate(picker->GetDate());
    return result;
}
