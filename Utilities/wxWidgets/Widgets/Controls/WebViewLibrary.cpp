#include "Utilities/wxWidgets/Widgets/Controls/WebViewLibrary.h"

#include <dlfcn.h>

#include <memory>

#include <wx/log.h>
#include <wx/window.h>

namespace {

bool g_tried = false;
std::unique_ptr<WebViewLibrary> g_library;

}  // namespace

WebViewLibrary::WebViewLibrary()
    : navigating(wxEVT_NULL), loaded(wxEVT_NULL), navigated(wxEVT_NULL), error(wxEVT_NULL), newWindow(wxEVT_NULL),
      titleChanged(wxEVT_NULL)
{
}

const WebViewLibrary* WebViewLibrary::Get()
{
    if (g_tried)
        return g_library.get();
    g_tried = true;
    // Kept loaded for the life of the process: the toolkit keeps the library's classes and
    // factories registered.
    void* handle = dlopen(KYL_WX_WEBVIEW_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
        wxLogDebug("%s", dlerror());
        return nullptr;
    }
    std::unique_ptr<WebViewLibrary> library(new WebViewLibrary());
    bool complete = true;
    // The global scope first: a program that links the library and uses one of its variables
    // holds its own copy of it, the one the library's start-up sets.
    auto find = [handle, &complete](const char* name) {
        void* found = dlsym(RTLD_DEFAULT, name);
        if (found == nullptr)
            found = dlsym(handle, name);
        if (found == nullptr) {
            wxLogDebug("%s: no %s", KYL_WX_WEBVIEW_LIBRARY, name);
            complete = false;
        }
        return found;
    };
    auto eventType = [&find](const char* name) {
        const auto* type = static_cast<const wxEventType*>(find(name));
        return wxEventTypeTag<wxWebViewEvent>(type != nullptr ? *type : wxEVT_NULL);
    };
    library->m_isBackendAvailable =
        reinterpret_cast<bool (*)(const wxString&)>(find("_ZN9wxWebView18IsBackendAvailableERK8wxString"));
    library->m_new = reinterpret_cast<decltype(library->m_new)>(
        find("_ZN9wxWebView3NewEP8wxWindowiRK8wxStringRK7wxPointRK6wxSizeS4_lS4_"));
    library->m_backendWebKit = static_cast<const char*>(find("wxWebViewBackendWebKit"));
    library->m_defaultUrl = static_cast<const char*>(find("wxWebViewDefaultURLStr"));
    library->m_name = static_cast<const char*>(find("wxWebViewNameStr"));
    library->navigating = eventType("wxEVT_WEBVIEW_NAVIGATING");
    library->loaded = eventType("wxEVT_WEBVIEW_LOADED");
    library->navigated = eventType("wxEVT_WEBVIEW_NAVIGATED");
    library->error = eventType("wxEVT_WEBVIEW_ERROR");
    library->newWindow = eventType("wxEVT_WEBVIEW_NEWWINDOW");
    library->titleChanged = eventType("wxEVT_WEBVIEW_TITLE_CHANGED");
    if (complete)
        g_library = std::move(library);
    return g_library.get();
}

bool WebViewLibrary::IsWebView(const wxWindow* window)
{
    // Without the library loaded the toolkit knows no such class.
    if (window == nullptr)
        return false;
    const wxClassInfo* webView = wxClassInfo::FindClass("wxWebView");
    return webView != nullptr && window->IsKindOf(webView);
}

wxWebView* WebViewLibrary::New(wxWindow* parent, wxWindowID id, const wxString& url, const wxString& backend) const
{
    return m_new(parent, id, url, wxDefaultPosition, wxDefaultSize, backend, 0, wxString(m_name));
}
