#pragma once

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWebView;
class wxWebViewEvent;
class wxWindow;

// The toolkit's web view library, and WebKit under it, loaded by its soname on first use: most
// windows show no page, and the engine's libraries are most of what the dynamic loader would
// otherwise map and bind at every start. Nothing of the library is linked; its few entry
// points are looked up once. GUI thread only.
class WebViewLibrary {
public:
    // The loaded library; nullptr (once per process the reason goes to the toolkit's log) when
    // it or one of its entry points is missing.
    static const WebViewLibrary* Get();

    // Whether `window` is a web view of the toolkit's. Loads nothing: without the library no
    // window is one.
    static bool IsWebView(const wxWindow* window);

    // wxWebView::IsBackendAvailable and wxWebView::New of the library.
    bool IsBackendAvailable(const wxString& backend) const { return m_isBackendAvailable(backend); }
    wxWebView* New(wxWindow* parent, wxWindowID id, const wxString& url, const wxString& backend) const;

    // The library's texts wxWebViewBackendWebKit and wxWebViewDefaultURLStr.
    const char* BackendWebKit() const { return m_backendWebKit; }
    const char* DefaultUrl() const { return m_defaultUrl; }

    // The library's event types.
    wxEventTypeTag<wxWebViewEvent> navigating, loaded, navigated, error, newWindow, titleChanged;

private:
    WebViewLibrary();

    bool (*m_isBackendAvailable)(const wxString&) = nullptr;
    wxWebView* (*m_new)(wxWindow*, wxWindowID, const wxString&, const wxPoint&, const wxSize&, const wxString&, long,
                        const wxString&) = nullptr;
    const char* m_backendWebKit = nullptr;
    const char* m_defaultUrl = nullptr;
    const char* m_name = nullptr;
};
