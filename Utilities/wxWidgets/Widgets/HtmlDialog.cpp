/*
 * Builds a dialog around an HTML view and keeps a history of what the program showed in it. The
 * constructor lays out the widgets, loads the opening content, then binds the buttons. Later
 * content is loaded and appended to m_history, while the back button drops the last entry and
 * reloads the one before it through ShowEntry, which records nothing. The view reaches the
 * callbacks through its pointer to the dialog.
 */
#include "Utilities/wxWidgets/Widgets/HtmlDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

// The header string gives 16 columns, 16 rows, 3 colours and 1 character per pixel, so 3 colour
// lines and 16 rows must follow it; change them together.
const char* const BACK_XPM[] = {
    "16 16 3 1",
    "  c None",
    ". c #1F4FB8",
    "+ c #6F9BE8",
    "                ",
    "                ",
    "      .         ",
    "     ..         ",
    "    .+.         ",
    "   .++........  ",
    "  .+++++++++++. ",
    " .++++++++++++. ",
    " .++++++++++++. ",
    "  .+++++++++++. ",
    "   .++........  ",
    "    .+.         ",
    "     ..         ",
    "      .         ",
    "                ",
    "                "};

const char* const PRINT_XPM[] = {
    "16 16 4 1",
    "  c None",
    ". c #404040",
    "+ c #C0C0C0",
    "o c #FFFFFF",
    "                ",
    "    ........    ",
    "    .oooooo.    ",
    "    .oooooo.    ",
    "    .oooooo.    ",
    "  ............  ",
    " .++++++++++++. ",
    " .++++++++++++. ",
    " .++++++++++.+. ",
    " .++++++++++++. ",
    " .............. ",
    "   .oooooooo.   ",
    "   .oooooooo.   ",
    "   .oooooooo.   ",
    "   ..........   ",
    "                "};

}  // namespace

HtmlDialog::MyHTMLCtrl::MyHTMLCtrl(HtmlDialog* dialog, wxWindow* parent, long id)
    : HtmlCtrl(parent, id), m_dialog(dialog)
{
}

bool HtmlDialog::MyHTMLCtrl::BlockNavigation(const wxString& url)
{
    // The flag starts false, so a callback that leaves it alone lets the navigation go on.
    NavigationInfo info{MyString(url), false};
    m_dialog->m_navigateCallback(info);
    return info.block;
}

bool HtmlDialog::MyHTMLCtrl::BlockCreateBrowser(const wxString& url)
{
    NavigationInfo info{MyString(url), false};
    m_dialog->m_createBrowserCallback(info);
    return info.block;
}

HtmlDialog::HtmlDialog(wxWindow* parent, const MyString& configurationName, const MyString& title,
                       const MyString& content, bool contentIsUrl, bool withBackButton)
    : RegisteringDialog(parent, title, configurationName,
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_history(50)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    dialogSizer->Add(panel, 1, wxEXPAND | wxALL, 0);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Without a back button m_back stays null, which the binding below and callers of
    // GetBackButton must allow for.
    if (withBackButton) {
        m_back = new wxBitmapButton(panel, wxID_ANY, wxBitmap(BACK_XPM), wxDefaultPosition,
                                    wxDefaultSize, wxBU_AUTODRAW);
        row->Add(m_back, 0, wxALL, 5);
    }
    m_print = new wxBitmapButton(panel, wxID_ANY, wxBitmap(PRINT_XPM), wxDefaultPosition,
                                 wxDefaultSize, wxBU_AUTODRAW);
    row->Add(m_print, 0, wxALL, 5);
    panelSizer->Add(row, 0, wxALL, 5);
    // The panel is the window parent, for layout and tab order; the dialog is passed separately
    // because it holds the callbacks.
    m_html = new MyHTMLCtrl(this, panel, -1);
    panelSizer->Add(m_html, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_OK));
    // Realize arranges the buttons added so far, so it has to follow AddButton.
    buttons->Realize();
    panelSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    panel->SetSizer(panelSizer);
    panel->Layout();
    panelSizer->Fit(panel);
    SetSizer(dialogSizer);
    Layout();
    CentreOnParent(wxBOTH);

    const HistoryEntry first{content, contentIsUrl};
    // Runs before the owner can register callbacks, since those are set on the finished dialog.
    ShowEntry(first);
    m_print->Bind(wxEVT_BUTTON, &HtmlDialog::OnPrint, this);
    if (m_back != nullptr) {
        // The opening content is recorded only when there is a back button; otherwise GetHistory
        // has just what SetPage and SetURI added.
        m_history.AddElement(first);
        m_back->Bind(wxEVT_BUTTON, &HtmlDialog::OnBack, this);
    }
}

void HtmlDialog::ShowEntry(const HistoryEntry& entry)
{
    if (entry.isUrl)
        m_html->LoadUrl(entry.content);
    else
        m_html->LoadPage(entry.content);
}

// Left to the base class, the children would be destroyed only after this class's members.
HtmlDialog::~HtmlDialog()
{
    // The view asks this dialog's callbacks: it goes before them.
    DestroyChildren();
}

void HtmlDialog::SetPage(const MyString& html)
{
    m_html->LoadPage(html);
    m_history.AddElement(HistoryEntry{html, false});
}

void HtmlDialog::SetURI(const MyString& url)
{
    m_html->LoadUrl(url);
    m_history.AddElement(HistoryEntry{url, true});
}

void HtmlDialog::NotifyTitleChange(const Callback<MyString>& callback)
{
    m_html->NotifyTitleChange(callback);
}

void HtmlDialog::NotifyNavigate(const Callback<NavigationInfo>& callback)
{
    m_navigateCallback = callback;
}

void HtmlDialog::NotifyCreateBrowser(const Callback<NavigationInfo>& callback)
{
    m_createBrowserCallback = callback;
}

void HtmlDialog::OnBack(wxCommandEvent&)
{
    if (m_history.GetSize() == 0)
        return;
    // With entries A, B, C on display at C, C is removed and B is shown, staying in the list as
    // the new last entry. With A alone nothing is removed and A is loaded again, which also brings
    // the user back from links followed.
    if (m_history.GetSize() > 1)
        m_history.RemoveLast();
    const HistoryEntry last = m_history.GetLast();
    ShowEntry(last);
}

void HtmlDialog::OnPrint(wxCommandEvent&)
{
    m_html->Print();
}
