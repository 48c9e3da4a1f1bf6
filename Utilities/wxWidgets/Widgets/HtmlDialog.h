#pragma once

#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/Controls/HtmlCtrl.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

// A resizable dialog showing one HTML text or URL, with a print button, an optional back
// button over what the program showed in it (not the links the user followed) and an OK
// button. The owner may veto the page's navigations and new windows through callbacks that
// set the block flag of the record they receive. GUI thread only.
class HtmlDialog : public RegisteringDialog {
public:
    struct HistoryEntry {
        MyString content;  // an HTML text or a URL
        bool isUrl = false;
    };
    struct NavigationInfo {
        MyString url;
        bool block = false;  // set by a callback to refuse
    };

    // The view of the dialog; asks the dialog's callbacks.
    class MyHTMLCtrl : public HtmlCtrl {
    public:
        MyHTMLCtrl(HtmlDialog* dialog, wxWindow* parent, long id);

    protected:
        bool BlockNavigation(const wxString& url) override;
        bool BlockCreateBrowser(const wxString& url) override;

    private:
        HtmlDialog* m_dialog;
    };

    HtmlDialog(wxWindow* parent, const MyString& configurationName, const MyString& title,
               const MyString& content, bool contentIsUrl, bool withBackButton);
    ~HtmlDialog() override;

    void SetPage(const MyString& html);
    void SetURI(const MyString& url);
    HtmlCtrl& GetHtmlControl() { return *m_html; }
    void NotifyTitleChange(const Callback<MyString>& callback);
    void NotifyNavigate(const Callback<NavigationInfo>& callback);
    void NotifyCreateBrowser(const Callback<NavigationInfo>& callback);

    const MyArray<HistoryEntry>& GetHistory() const { return m_history; }
    wxButton* GetBackButton() const { return m_back; }
    wxButton* GetPrintButton() const { return m_print; }

    // Steps back through the history (the last entry is shown again when it is the only one).
    void OnBack(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);

private:
    void ShowEntry(const HistoryEntry& entry);

    MyHTMLCtrl* m_html = nullptr;
    Callback<NavigationInfo> m_navigateCallback;
    Callback<NavigationInfo> m_createBrowserCallback;
    MyArray<HistoryEntry> m_history;
    wxButton* m_back = nullptr;
    wxButton* m_print = nullptr;
};
