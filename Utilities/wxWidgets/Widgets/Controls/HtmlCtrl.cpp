#include "Utilities/wxWidgets/Widgets/Controls/HtmlCtrl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Utilities/Buffer.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyStringUtility.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace {

// Null: the library's WebKit backend.
const char* g_backend = nullptr;
bool g_missingEngineShown = false;

int32_t BusyWaitMilliseconds()
{
    try {
        if (ConfigurationManager::KeyExists("HtmlCtrl", "BusyWaitMilliseconds"))
            return ConfigurationManager::ReadLong("HtmlCtrl", "BusyWaitMilliseconds");
    } catch (const MyException&) {
        // No readable configuration: the default holds.
    }
    return 5000;
}

// The program's text for a page's text: characters Windows-1252 lacks become numeric
// character references, so they survive the way back into the page.
MyString FromPageText(const wxString& text)
{
    // Results can be large (a whole document). The ASCII prefix, mostly the whole text, is
    // narrowed straight into the result; the rest goes through the code page.
    const wchar_t* wide = text.wc_str();
    const size_t length = text.length();
    size_t ascii = 0;
    while (ascii < length && static_cast<uint32_t>(wide[ascii]) < 0x80)
        ++ascii;
    if (ascii == length) {
        MyString result;
        char* out = result.Allocate(static_cast<uint32_t>(length));
        for (size_t i = 0; i < length; ++i)
            out[i] = static_cast<char>(wide[i]);
        return result;
    }
    std::string bytes;
    bytes.reserve(length);
    bytes.resize(ascii);
    for (size_t i = 0; i < ascii; ++i)
        bytes[i] = static_cast<char>(wide[i]);
    for (size_t i = ascii; i < length; ++i) {
        const char32_t code = static_cast<char32_t>(wide[i]);
        unsigned char byte = 0;
        if (code < 0x80)
            bytes.push_back(static_cast<char>(code));
        else if (CodePage::FromUnicode(code, byte))
            bytes.push_back(static_cast<char>(byte));
        else
            bytes += "&#" + std::to_string(static_cast<uint32_t>(code)) + ";";
    }
    return MyStringUtility::FromBytes(bytes);
}

// Counts the script calls of a control in progress (they run the event loop).
class ScriptScope {
public:
    explicit ScriptScope(int& count) : m_count(count) { ++m_count; }
    ~ScriptScope() { --m_count; }
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;

private:
    int& m_count;
};

}  // namespace

void HtmlCtrl::UseBackend(const char* backend)
{
    g_backend = backend;
}

HtmlCtrl::HtmlCtrl(wxWindow* parent, long id)
    : wxWindow(parent, static_cast<wxWindowID>(id), wxDefaultPosition, wxDefaultSize, 0)
{
    wxString error;
    m_page = WebViewLibrary::NewPage(this, g_backend, *this, error);
    if (m_page == nullptr) {
        // With the reason: the library missing, made by another build, or no back end.
        if (!g_missingEngineShown) {
            g_missingEngineShown = true;
            MyMessageDialog::Box(wxString(TranslatedString(
                                     "Le moteur web n'est pas correctement installe sur votre ordinateur !")) +
                                     "\n" + error,
                                 wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        }
        return;
    }
    m_pageFile = MyFileSystemAccess::GetTemporaryFileName("html");
    m_hasPageFile = true;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_page->GetWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    // The web view's first, blank page is the control's own load too.
    m_ownNavigations.push_back(m_page->InitialUrl());
    WaitWhileBusy();
    LoadPage("<p></p>");
}

HtmlCtrl::~HtmlCtrl()
{
    // The page's events end before the web view, a child window, goes.
    m_page.reset();
    if (m_hasPageFile) {
        try {
            MyFileSystemAccess::SuppressFile(m_pageFile);
        } catch (const MyException&) {
            // Already gone, or the folder went first: the process's cleanup takes the rest.
        }
    }
}

void HtmlCtrl::LoadPage(const MyString& html)
{
    if (m_page == nullptr)
        return;
    MyFileSystemAccess::SaveFile(Buffer(html), m_pageFile);
    const wxString path(MyFileSystemAccess::GetFullName(m_pageFile));
    const wxString url = wxFileSystem::FileNameToURL(wxFileName(path));
    m_ownNavigations.push_back(url);
    m_loading = true;
    m_awaitedUrl = url;
    m_page->LoadUrl(url);
}

void HtmlCtrl::LoadUrl(const MyString& url)
{
    if (m_page == nullptr)
        return;
    m_ownNavigations.push_back(wxString(url));
    m_loading = true;
    m_awaitedUrl = wxString(url);
    m_page->LoadUrl(wxString(url));
}

void HtmlCtrl::WaitWhileBusy()
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyWaitMilliseconds());
    while (m_loading && std::chrono::steady_clock::now() < deadline) {
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
}

void HtmlCtrl::ExecuteJavaScript(const MyString& script, bool wait)
{
    if (m_page == nullptr)
        return;
    const ScriptScope scope(m_runningScripts);
    if (wait)
        WaitWhileBusy();
    // The toolkit logs a failed script as a warning, which the GUI log would show.
    wxLogNull quiet;
    m_page->RunScript(wxString(script), nullptr);
}

bool HtmlCtrl::TryExecuteJavaScriptWithResult(const MyString& expression, bool wait,
                                              const MyString& statements, MyString& result)
{
    if (m_page == nullptr)
        return false;
    const ScriptScope scope(m_runningScripts);
    if (wait)
        WaitWhileBusy();
    const MyString script(
        "var web_view_javascript_returned_element = "
        "document.getElementById('webViewJSReturnEltId');if "
        "(!web_view_javascript_returned_element){web_view_javascript_returned_element = "
        "document.createElement(\"input\");web_view_javascript_returned_element.setAttribute(\"id\", "
        "\"webViewJSReturnEltId\");web_view_javascript_returned_element.setAttribute(\"type\", "
        "\"hidden\");document.body.appendChild(web_view_javascript_returned_element);}%sweb_view_"
        "javascript_returned_element.value = %s;",
        statements.GetCString(), expression.GetCString());
    wxString output;
    bool ok = false;
    {
        wxLogNull quiet;
        ok = m_page->RunScript(wxString(script), &output);
    }
    if (!ok)
        return false;
    result = FromPageText(output);
    return true;
}

MyString HtmlCtrl::ExecuteJavaScriptWithResult(const MyString& expression, bool wait,
                                               MyString statements)
{
    MyString result;
    TryExecuteJavaScriptWithResult(expression, wait, statements, result);
    return result;
}

void HtmlCtrl::SaveToFile()
{
    if (m_page == nullptr)
        return;
    wxFileDialog dialog(this, "Veuillez choisir le fichier :", wxEmptyString, wxEmptyString,
                        "*.html", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The choice as the dialog closed: fetching the source runs the event loop.
    const MyString path(dialog.GetPath());
    const wxString source = m_page->GetPageSource();
    MyFileSystemAccess::SaveFile(Buffer(FromPageText(source)), MyFileSystemAccess::GetFileName(path));
}

void HtmlCtrl::Print()
{
    if (m_page != nullptr)
        m_page->Print();
}

void HtmlCtrl::NotifyDomLoaded(const Callback<bool>& callback)
{
    m_loadedCallback = callback;
}

void HtmlCtrl::NotifyTitleChange(const Callback<MyString>& callback)
{
    m_titleCallback = callback;
}

wxString HtmlCtrl::RedirectImage(const wxString& url)
{
    return url;
}

bool HtmlCtrl::BlockNavigation(const wxString&)
{
    return false;
}

bool HtmlCtrl::BlockCreateBrowser(const wxString&)
{
    return false;
}

bool HtmlCtrl::OnNavigating(const wxString& url)
{
    const auto own = std::find(m_ownNavigations.begin(), m_ownNavigations.end(), url);
    if (own != m_ownNavigations.end()) {
        m_ownNavigations.erase(m_ownNavigations.begin(), own + 1);
        return false;
    }
    return BlockNavigation(url);
}

void HtmlCtrl::OnNavigated(const wxString&)
{
    m_loading = true;
}

bool HtmlCtrl::EndLoad(const wxString& url)
{
    // The end of a load that a later own load replaced is not the end of the awaited one.
    if (!m_awaitedUrl.empty() && url != m_awaitedUrl)
        return false;
    m_awaitedUrl.clear();
    m_loading = false;
    return true;
}

void HtmlCtrl::OnLoadError(const wxString& url)
{
    EndLoad(url);
}

void HtmlCtrl::OnLoaded(const wxString& url)
{
    // The blank first page, or a page that a later own load replaced, is not reported.
    if (EndLoad(url))
        m_loadedCallback(true);
}

bool HtmlCtrl::OnNewWindow(const wxString& url)
{
    return BlockCreateBrowser(url);
}

void HtmlCtrl::OnTitleChanged(const wxString& title)
{
    CallAfter(&HtmlCtrl::OnTitleChangedInternal, FromPageText(title));
}

void HtmlCtrl::OnTitleChangedInternal(const MyString& title)
{
    m_titleCallback(title);
}
