#pragma once

#include <memory>

#include <wx/string.h>

class wxWindow;

// What the HTML view (HtmlCtrl.h) asks of the toolkit's web view without naming its classes.
// The web view lives in libKylWebView.so with the toolkit's web-view library and WebKit under it,
// loaded when the first page is made (LateLibrary.h): most windows show no page, and the
// engine's libraries are most of what the start would otherwise load. GUI thread only.

// What a page tells the view that holds it, from the toolkit's events.
class WebPageEvents {
public:
    // A navigation the page is about to make; true vetoes it.
    virtual bool OnNavigating(const wxString& url) = 0;
    virtual void OnNavigated(const wxString& url) = 0;
    // The end of a load, or its failure.
    virtual void OnLoaded(const wxString& url) = 0;
    virtual void OnLoadError(const wxString& url) = 0;
    // The page asks for a new window; true vetoes it.
    virtual bool OnNewWindow(const wxString& url) = 0;
    virtual void OnTitleChanged(const wxString& title) = 0;

protected:
    ~WebPageEvents() = default;
};

// One web view of the toolkit's. Its window belongs to its parent; the page object only binds
// the window's events to its WebPageEvents, until it is destroyed, which must come before the
// window's end.
class WebPage {
public:
    virtual ~WebPage() = default;

    // The toolkit's web view.
    virtual wxWindow* GetWindow() const = 0;
    // The address the view loads first, before any load asked of it.
    virtual wxString InitialUrl() const = 0;
    virtual void LoadUrl(const wxString& url) = 0;
    // Runs `script` in the page; false when it failed. `output`, when given, takes its result.
    virtual bool RunScript(const wxString& script, wxString* output) = 0;
    virtual wxString GetPageSource() = 0;
    virtual void Print() = 0;
};

namespace WebViewLibrary {

// The library's file name, as the build names it.
extern const char* const kFile;

// A new web view under `parent` with the toolkit's back end `backend` (null: WebKit), its
// events reported to `events`, which must outlive the page. Null, with `error` saying why, when the
// library cannot be loaded or the back end is not available.
std::unique_ptr<WebPage> NewPage(wxWindow* parent, const char* backend, WebPageEvents& events, wxString& error);

// Whether `window` is a web view of the toolkit's. Loads nothing: without the library no
// window is one.
bool IsWebView(const wxWindow* window);

}  // namespace WebViewLibrary

// The library's entry, looked up by name: NewPage's work once the library is loaded.
extern "C" WebPage* KylNewWebPage(wxWindow* parent, const char* backend, WebPageEvents& events, wxString& error);
