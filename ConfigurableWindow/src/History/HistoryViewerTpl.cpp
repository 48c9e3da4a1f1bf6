/*
 * Builds the dialog's controls once in the constructor and connects the two lists' selection
 * events to virtual handlers, which a derived class overrides to fill the lists and the value
 * area.
 */
#include "ConfigurableWindow/src/History/HistoryViewerTpl.h"

#include <wx/panel.h>

#include "Utilities/wxWidgets/Widgets/Controls/RichTextLibrary.h"

HistoryViewerTpl::HistoryViewerTpl(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Three columns with as many rows as needed; the growable columns share extra width, and the
    // single row takes extra height.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(2);
    grid->AddGrowableRow(0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    fieldList = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    grid->Add(fieldList, 1, wxEXPAND | wxALL, 5);
    historyList = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    grid->Add(historyList, 1, wxEXPAND | wxALL, 5);

    // A sizer is not a window: the three value controls are children of the panel, and a derived
    // class hides or shows them one by one, then lays out this sizer.
    valueArea = new wxBoxSizer(wxVERTICAL);
    lineValue = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    valueArea->Add(lineValue, 0, wxALL, 5);
    textValue =
        new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
    valueArea->Add(textValue, 1, wxEXPAND | wxALL, 5);
    formattedValue = RichTextLibrary::NewView(panel);
    valueArea->Add(formattedValue, 1, wxEXPAND | wxALL, 5);
    grid->Add(valueArea, 1, wxEXPAND);

    panel->SetSizer(grid);
    panel->Layout();
    grid->Fit(panel);
    outer->Add(panel, 1, wxEXPAND | wxALL, 5);
    SetSizer(outer);
    Layout();
    Centre(wxBOTH);

    // The member pointers name virtual functions, so the call is resolved at run time and reaches
    // the derived class's override.
    fieldList->Bind(wxEVT_LIST_ITEM_SELECTED, &HistoryViewerTpl::OnFieldSelected, this);
    historyList->Bind(wxEVT_LIST_ITEM_SELECTED, &HistoryViewerTpl::OnHistoryItemSelected, this);
}

// The lists are child windows, deleted later by the wxWindow base destructor; unbinding first
// keeps an event sent meanwhile from reaching an object already partly destroyed.
HistoryViewerTpl::~HistoryViewerTpl()
{
    fieldList->Unbind(wxEVT_LIST_ITEM_SELECTED, &HistoryViewerTpl::OnFieldSelected, this);
    historyList->Unbind(wxEVT_LIST_ITEM_SELECTED, &HistoryViewerTpl::OnHistoryItemSelected, this);
}
