// The web view's side that links the toolkit's web-view library: libKylWebView.so.
#include <wx/webview.h>

#include "Utilities/wxWidgets/Widgets/Controls/WebViewLibrary.h"

namespace {

// Carries the toolkit's events to a WebPageEvents as plain strings and passes requests on to the
// view. It owns neither, and its destructor still calls the view.
class WebPageView : public WebPage {
public:
    WebPageView(wxWebView* view, WebPageEvents& events) : m_view(view), m_events(events)
    {
        // The view keeps a pointer to this object with each binding, so the page cannot be copied
        // and must unbind before it goes.
        ForEachHandler([this](const auto& type, auto handler) { m_view->Bind(type, handler, this); });
    }
    ~WebPageView() override
    {
        // Unbind finds a binding only by the same type, handler and object, which the shared list
        // ensures. One left behind would call into a destroyed page at the view's next event.
        ForEachHandler([this](const auto& type, auto handler) { m_view->Unbind(type, handler, this); });
    }
    WebPageView(const WebPageView&) = delete;
    WebPageView& operator=(const WebPageView&) = delete;

    wxWindow* GetWindow() const override { return m_view; }
    // The same address KylNewWebPage gives to New; the two must change together.
    wxString InitialUrl() const override { return wxWebViewDefaultURLStr; }
    void LoadUrl(const wxString& url) override { m_view->LoadURL(url); }
    bool RunScript(const wxString& script, wxString* output) override { return m_view->RunScript(script, output); }
    wxString GetPageSource() override { return m_view->GetPageSource(); }
    void Print() override { m_view->Print(); }

private:
    // The view's events this page follows, each with its handler: bound with the page, unbound
    // when it goes before the view.
    template <typename Op>
    static void ForEachHandler(Op op)
    {
        op(wxEVT_WEBVIEW_NAVIGATING, &WebPageView::OnNavigating);
        op(wxEVT_WEBVIEW_NAVIGATED, &WebPageView::OnNavigated);
        op(wxEVT_WEBVIEW_LOADED, &WebPageView::OnLoaded);
        op(wxEVT_WEBVIEW_ERROR, &WebPageView::OnError);
        op(wxEVT_WEBVIEW_NEWWINDOW, &WebPageView::OnNewWindow);
        op(wxEVT_WEBVIEW_TITLE_CHANGED, &WebPageView::OnTitleChanged);
    }

    void OnNavigating(wxWebViewEvent& event)
    {
        if (m_events.OnNavigating(event.GetURL()))
            event.Veto();
    }
    void OnNavigated(wxWebViewEvent& event) { m_events.OnNavigated(event.GetURL()); }
    void OnLoaded(wxWebViewEvent& event) { m_events.OnLoaded(event.GetURL()); }
    // Only the address goes on: the event's error code and description stop here.
    void OnError(wxWebViewEvent& event) { m_events.OnLoadError(event.GetURL()); }
    void OnNewWindow(wxWebViewEvent& event)
    {
        if (m_events.OnNewWindow(event.GetURL()))
            event.Veto();
    }
    void OnTitleChanged(wxWebViewEvent& event) { m_events.OnTitleChanged(event.GetString()); }

    wxWebView* m_view;
    WebPageEvents& m_events;
};

}  // namespace

WebPage* KylNewWebPage(wxWindow* parent, const char* backend, WebPageEvents& events, wxString& error)
{
    // Only null picks WebKit; another name is looked up as given.
    const wxString chosen = backend != nullptr ? wxString(backend) : wxString(wxWebViewBackendWebKit);
    // Asked before New so that an unavailable back end and a view that could not be made give
    // different messages.
    if (!wxWebView::IsBackendAvailable(chosen)) {
        error = "le moteur web " + chosen + " n'est pas disponible";
        return nullptr;
    }
    wxWebView* view = wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, wxDefaultSize, chosen);
    if (view == nullptr) {
        error = "le moteur web " + chosen + " n'a pas fait de page";
        return nullptr;
    }
    // Handed over as a raw pointer, which NewPage puts straight into a unique_ptr.
    return new WebPageView(view, events);
}
