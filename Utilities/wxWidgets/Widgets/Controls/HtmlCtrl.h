#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include <wx/window.h>

#include "Utilities/Callback.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/Controls/WebViewLibrary.h"

// The program's HTML view: a child window holding the toolkit's web view (WebKit), which
// shows an HTML text or a URL, runs scripts in the page, lets a subclass veto navigations and
// new windows, and reports the end of each load and each title change. Without the engine
// the window stays empty (a message says so once per process) and every operation does
// nothing. GUI thread only.
class HtmlCtrl : public wxWindow, private WebPageEvents {
public:
    // Class "HtmlCtrl".
    class InitialisationError : public MyException {
    public:
        InitialisationError(const MyString& functionName, const MyString& description)
            : MyException("HtmlCtrl", functionName, description) {}
    };
    // Class "HtmlCtrl"; raised by callers that must not take a failed script's output for
    // a result.
    class JavaScriptError : public MyException {
    public:
        JavaScriptError(const MyString& functionName, const MyString& description)
            : MyException("HtmlCtrl", functionName, description) {}
    };

    // Makes the web view and loads "<p></p>" through a private temporary page file. Raises
    // MyFileSystemAccess::InternalError when that file cannot be made.
    HtmlCtrl(wxWindow* parent, long id);
    // Deletes the page file; never raises.
    ~HtmlCtrl() override;
    HtmlCtrl(const HtmlCtrl&) = delete;
    HtmlCtrl& operator=(const HtmlCtrl&) = delete;

    // True when the engine is there (the control then has a web view).
    bool IsEngineAvailable() const { return m_page != nullptr; }
    // The toolkit's web view (a wxWebView), or null without the engine.
    wxWindow* GetWebView() const { return m_page != nullptr ? m_page->GetWindow() : nullptr; }

    // Shows `html` (its bytes as they are) through the page file, which each call overwrites.
    // This load is not offered to BlockNavigation.
    void LoadPage(const MyString& html);
    // Shows `url`; this load is not offered to BlockNavigation.
    void LoadUrl(const MyString& url);

    // Runs `script` in the page. With `wait`, first lets the event loop run while the view is
    // loading (at most the setting HtmlCtrl/BusyWaitMilliseconds, default 5000). Failures of
    // the script are not reported.
    void ExecuteJavaScript(const MyString& script, bool wait);
    // Runs `statements` then assigns `expression` to a hidden input "webViewJSReturnEltId"
    // appended to the body, and returns that value as text; empty text when the script fails.
    MyString ExecuteJavaScriptWithResult(const MyString& expression, bool wait,
                                         MyString statements = MyString::EmptyString);
    // The same, telling a failure apart: false (and `result` untouched) when the script
    // failed or there is no engine. Characters the program's text cannot hold come back as
    // numeric character references.
    bool TryExecuteJavaScriptWithResult(const MyString& expression, bool wait,
                                        const MyString& statements, MyString& result);

    // True while a script call of this control waits for its result. The toolkit's script
    // call runs the event loop and keeps one result per view: a script started from an
    // event handled inside that loop would take the waiting call's result, so queued work
    // that runs scripts waits until this is false.
    bool IsRunningScript() const { return m_runningScripts > 0; }

    // Asks for a file and writes the page source to it.
    void SaveToFile();
    // The web view's own printing.
    virtual void Print();

    // Replace the loaded or the title callback by a copy of `callback`. The loaded callback
    // runs when the load the control last started (or a navigation of the page) has ended,
    // not for loads that a later one replaced. The title callback
    // runs after the title event, from the event queue, once per title in the page's order.
    void NotifyDomLoaded(const Callback<bool>& callback);
    void NotifyTitleChange(const Callback<MyString>& callback);

    // Forces the back end asked for (the toolkit's back-end name); for tests of a missing
    // engine. The default is the WebKit back end.
    static void UseBackend(const char* backend);

protected:
    virtual wxString RedirectImage(const wxString& url);
    // Asked for every navigation that the control did not start itself; true vetoes it.
    virtual bool BlockNavigation(const wxString& url);
    // Asked when the page wants a new window; true vetoes it.
    virtual bool BlockCreateBrowser(const wxString& url);

private:
    bool OnNavigating(const wxString& url) override;
    void OnNavigated(const wxString& url) override;
    void OnLoaded(const wxString& url) override;
    void OnLoadError(const wxString& url) override;
    bool OnNewWindow(const wxString& url) override;
    void OnTitleChanged(const wxString& title) override;
    bool EndLoad(const wxString& url);
    void OnTitleChangedInternal(const MyString& title);
    void WaitWhileBusy();

    std::unique_ptr<WebPage> m_page;
    MyFileSystemAccess::FileName_t m_pageFile;
    bool m_hasPageFile = false;
    Callback<MyString> m_titleCallback;
    Callback<bool> m_loadedCallback;
    // The URLs of the loads this control started whose navigation has not been seen yet:
    // loads asked in a row are each passed without the hook (WebKit reports them later).
    std::deque<wxString> m_ownNavigations;
    // A main-frame load runs (from its start or commit to its end). The toolkit's IsBusy stays
    // set after the navigations of inner frames, which WebKit never reports as finished.
    bool m_loading = false;
    int m_runningScripts = 0;
    wxString m_awaitedUrl;  // the URL of the last own load until it ends
};
