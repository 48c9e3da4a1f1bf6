/*
 * Makes pages through an entry looked up by name in a library loaded on demand, and recognises web
 * views by the toolkit's run-time class names, so that nothing here refers to the web-view classes
 * themselves.
 */
#include "Utilities/wxWidgets/Widgets/Controls/WebViewLibrary.h"

#include <wx/window.h>

#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

namespace WebViewLibrary {

const char* const kFile = KYL_WEB_VIEW_LIBRARY;

std::unique_ptr<WebPage> NewPage(wxWindow* parent, const char* backend, WebPageEvents& events, wxString& error)
{
    const auto entry = KYL_FIND_LATE_ENTRY(kFile, KylNewWebPage, error);
    if (entry == nullptr)
        return nullptr;
    return std::unique_ptr<WebPage>(entry(parent, backend, events, error));
}

bool IsWebView(const wxWindow* window)
{
    // Without the library loaded the toolkit knows no such class.
    if (window == nullptr)
        return false;
    const wxClassInfo* webView = wxClassInfo::FindClass("wxWebView");
    // IsKindOf also accepts derived classes, such as a back end's own view.
    return webView != nullptr && window->IsKindOf(webView);
}

}  // namespace WebViewLibrary
