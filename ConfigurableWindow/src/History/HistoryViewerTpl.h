#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

// The layout of the history viewer: the field list, the history list and a value area with a
// single-line, a multi-line and a formatted-text control, all read-only. The two item-selected
// events reach the virtual handlers below, which here only skip the event. GUI thread only.
class HistoryViewerTpl : public wxDialog {
public:
    HistoryViewerTpl(wxWindow* parent, const wxString& title, const wxSize& size);
    ~HistoryViewerTpl() override;
    HistoryViewerTpl(const HistoryViewerTpl&) = delete;
    HistoryViewerTpl& operator=(const HistoryViewerTpl&) = delete;

    virtual void OnFieldSelected(wxListEvent& event) { event.Skip(); }
    virtual void OnHistoryItemSelected(wxListEvent& event) { event.Skip(); }

protected:
    wxListCtrl* fieldList;
    wxListCtrl* historyList;
    wxBoxSizer* valueArea;
    wxTextCtrl* lineValue;
    wxTextCtrl* textValue;
    // A rich-text control of RichTextLibrary::NewView.
    wxWindow* formattedValue;
};
