#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include <wx/tokenzr.h>
#include <wx/windowid.h>

#include "Utilities/wxWidgets/Widgets/ShownNow.h"

wxBEGIN_EVENT_TABLE(MyMessageDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, MyMessageDialog::OnButtonClicked)
wxEND_EVENT_TABLE()

MyArray<int>& MyMessageDialog::ButtonIds()
{
    static MyArray<int> ids;
    return ids;
}

MyMutex& MyMessageDialog::Mutex()
{
    static MyMutex mutex;
    return mutex;
}

MyMessageDialog::MyMessageDialog(wxWindow* parent, const wxString& title, const wxString& message,
                                 const std::vector<std::pair<int, wxString>>& buttons)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialogBox"),
      message(message)
{
    const wxRect area = ScreenArea(parent);
    constexpr int kMargin = 20;  // around the message and the buttons
    constexpr int kPadding = 5;  // around the text inside its panel

    auto* buttonPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [id, label] : buttons)
        buttonSizer->Add(new wxButton(buttonPanel, id, label), 0, wxALL, 5);
    buttonPanel->SetSizer(buttonSizer);
    buttonPanel->Layout();
    buttonSizer->Fit(buttonPanel);

    // The message wraps at 450 pixels, or at the screen's width less the margins when that is
    // narrower, inside words too; past what the screen leaves beside the buttons and the title
    // bar it scrolls, so the buttons always show.
    const int scrollbar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int frame = 2 * (kMargin + kPadding) + scrollbar + 16;
    const int width = std::max(100, std::min(450, area.GetWidth() - frame));
    auto* messagePanel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxVSCROLL | wxTAB_TRAVERSAL);
    auto* messageSizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(messagePanel, wxID_ANY, wxString());
    text->SetLabelText(WrapToWidth(*text, message, width));
    messageSizer->Add(text, 0, wxALL, kPadding);
    messagePanel->SetBackgroundColour(*wxWHITE);
    messagePanel->SetSizer(messageSizer);
    const wxSize content = messageSizer->GetMinSize();
    // The title bar and the window manager's border are not the dialog's own: room for them.
    const int decorations = 80;
    const int room = std::max(3 * text->GetCharHeight(),
                              area.GetHeight() - buttonPanel->GetBestSize().GetHeight() - 4 * kMargin - decorations);
    const bool scrolls = content.GetHeight() > room;
    messagePanel->SetScrollRate(0, text->GetCharHeight());
    messagePanel->SetVirtualSize(content);
    messagePanel->SetMinSize(wxSize(content.GetWidth() + (scrolls ? scrollbar : 0),
                                    std::min(content.GetHeight(), room)));

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(messagePanel, 1, wxEXPAND | wxALL, kMargin);
    mainSizer->Add(buttonPanel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kMargin);
    SetSizer(mainSizer);
    Layout();
    mainSizer->Fit(this);
    SetSize(wxSize(std::min(GetSize().GetWidth(), area.GetWidth()), std::min(GetSize().GetHeight(), area.GetHeight())));
    CentreOnParent();
    // Centred on a parent near an edge, it may still stand out of the screen: moved in.
    wxRect placed = GetRect();
    placed.SetLeft(std::max(area.GetLeft(), std::min(placed.GetLeft(), area.GetRight() - placed.GetWidth() + 1)));
    placed.SetTop(std::max(area.GetTop(), std::min(placed.GetTop(), area.GetBottom() - placed.GetHeight() + 1)));
    Move(placed.GetPosition());
}

wxRect MyMessageDialog::ScreenArea(wxWindow* parent)
{
    if (wxDisplay::GetCount() == 0)
        return wxRect();
    int index = parent != nullptr ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    if (index == wxNOT_FOUND)
        index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

wxString MyMessageDialog::WrapToWidth(const wxWindow& window, const wxString& text, int width)
{
    wxScreenDC dc;
    dc.SetFont(window.GetFont());
    wxString wrapped;
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p != 0)
            wrapped += '\n';
        const wxString& line = paragraphs[p];
        wxArrayInt ends;  // ends[i]: the width of the line's first i + 1 characters
        if (line.empty() || !dc.GetPartialTextExtents(line, ends)) {
            wrapped += line;
            continue;
        }
        size_t start = 0;
        while (start < line.length()) {
            const int base = start == 0 ? 0 : ends[start - 1];
            size_t end = start;
            while (end < line.length() && ends[end] - base <= width)
                ++end;
            if (end == start)
                end = start + 1;  // one character wider than the line: alone on its line
            size_t next = end;
            if (end < line.length()) {
                // Broken after the last space that fits, else inside the word.
                const size_t space = line.find_last_of(' ', end);
                if (space != wxString::npos && space > start) {
                    end = space;
                    next = space + 1;
                }
            }
            wrapped += line.Mid(start, end - start);
            if (next < line.length())
                wrapped += '\n';
            start = next;
        }
    }
    return wrapped;
}

bool MyMessageDialog::FitsTheToolkitsBox(wxWindow* parent, const wxString& message)
{
    // No screen to measure against (no display opened): the toolkit's own box, as before.
    if (wxDisplay::GetCount() == 0)
        return true;
    const wxRect area = ScreenArea(parent);
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int lineHeight = dc.GetCharHeight();
    int widest = 0;
    long lines = 0;
    wxStringTokenizer runs(message, " \t\n", wxTOKEN_STRTOK);
    for (const wxString& paragraph : wxSplit(message, '\n', '\0'))
        lines += 1 + dc.GetTextExtent(paragraph).GetWidth() / std::max(1, area.GetWidth() / 2);
    while (runs.HasMoreTokens())
        widest = std::max(widest, dc.GetTextExtent(runs.GetNextToken()).GetWidth());
    return widest <= area.GetWidth() / 2 && lines * lineHeight <= area.GetHeight() / 2;
}

int MyMessageDialog::Ask(wxWindow* parent, const wxString& caption, const wxString& message)
{
    return Box(message, caption, wxYES_NO | wxICON_QUESTION, parent);
}

namespace {

// wxMessageBox's answer for the button `id` a box ended with; `otherwise` for any other end.
int AnswerOf(int id, int otherwise)
{
    switch (id) {
    case wxID_OK:
        return wxOK;
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    default:
        return otherwise;
    }
}

}  // namespace

int MyMessageDialog::Box(const wxString& message, const wxString& caption, long style, wxWindow* parent,
                         const wxString& yes, const wxString& no)
{
    return AnswerOf(BoxButton(message, caption, style, parent, yes, no), wxCANCEL);
}

int MyMessageDialog::BoxButton(const wxString& message, const wxString& caption, long style, wxWindow* parent,
                               const wxString& yes, const wxString& no)
{
    // Built and destroyed inside, so that the screen is brought up to date with the box gone.
    const int answered = [&]() -> int {
        const bool yesNo = (style & wxYES_NO) != 0;
        const bool cancel = (style & wxCANCEL) != 0;
        if (FitsTheToolkitsBox(parent, message)) {
            // As wxMessageBox shows it, with an icon of its kind when none is asked.
            long decorated = style;
            if ((style & wxICON_MASK) == 0)
                decorated |= yesNo ? wxICON_QUESTION : wxICON_INFORMATION;
            wxMessageDialog box(parent, message, caption, decorated);
            if (yesNo && (!yes.empty() || !no.empty()))
                box.SetYesNoLabels(yes.empty() ? wxGetStockLabel(wxID_YES, wxSTOCK_NOFLAGS) : yes,
                                   no.empty() ? wxGetStockLabel(wxID_NO, wxSTOCK_NOFLAGS) : no);
            return box.ShowModal();
        }
        // In the order the toolkit's box lays them out (the desktop's: the affirmative last), so a
        // question reads alike whatever the length of its text.
        std::vector<std::pair<int, wxString>> buttons;
        const wxString cancelLabel = wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS);
        if (yesNo) {
            buttons.emplace_back(wxID_NO, no.empty() ? wxGetStockLabel(wxID_NO, wxSTOCK_NOFLAGS) : no);
            if (cancel)
                buttons.emplace_back(wxID_CANCEL, cancelLabel);
            buttons.emplace_back(wxID_YES, yes.empty() ? wxGetStockLabel(wxID_YES, wxSTOCK_NOFLAGS) : yes);
        } else {
            buttons.emplace_back(wxID_OK, wxGetStockLabel(wxID_OK, wxSTOCK_NOFLAGS));
            if (cancel)
                buttons.emplace_back(wxID_CANCEL, cancelLabel);
        }
        MyMessageDialog dialog(parent, caption, message, buttons);
        const int escape = cancel ? wxID_CANCEL : yesNo ? wxID_NO : wxID_OK;
        dialog.SetEscapeId(escape);
        int focused = yesNo ? wxID_YES : wxID_OK;
        if (cancel && (style & wxCANCEL_DEFAULT) != 0)
            focused = wxID_CANCEL;
        else if (yesNo && (style & wxNO_DEFAULT) != 0)
            focused = wxID_NO;
        if (auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(focused))) {
            button->SetDefault();
            button->SetFocus();
        }
        const int pressed = dialog.ShowModal();
        for (const auto& shown : buttons)
            if (shown.first == pressed)
                return pressed;
        return escape;  // the close box
    }();
    // The caller may go on into a wait that runs no event loop (the statement the box offered to
    // try again): the box must not stay drawn through it.
    ShownNow::Update();
    return answered;
}

long MyMessageDialog::DiplayMessage(wxWindow* parent, const MyString& title,
                                    const MyString& message, const MyArray<MyString>& buttons)
{
    std::vector<std::pair<int, wxString>> labelled;
    {
        MyMutexAutoLock lock(Mutex(), false);
        while (ButtonIds().GetSize() < buttons.GetSize())
            // Reserved for good: every later message dialog reuses it.
            ButtonIds().AddElement(wxIdManager::ReserveId(1));
        for (uint32_t i = 0; i < buttons.GetSize(); ++i)
            labelled.emplace_back(ButtonIds().GetElement(i), wxString(buttons.GetElement(i)));
    }
    MyMessageDialog dialog(parent, wxString(title), wxString(message), labelled);
    const int returned = dialog.ShowModal();
    for (uint32_t i = 0; i < labelled.size(); ++i) {
        if (labelled[i].first == returned)
            return static_cast<long>(i);
    }
    return -1;
}

long MyMessageDialog::DiplayMessage(wxWindow* parent, const MyString& title,
                                    const MyString& message, unsigned long count,
                                    const char* const* buttons)
{
    MyArray<MyString> texts(static_cast<uint32_t>(count));
    for (unsigned long i = 0; i < count; ++i)
        texts.AddElement(MyString("%s", buttons[i]));
    return DiplayMessage(parent, title, message, texts);
}

void MyMessageDialog::OnButtonClicked(wxCommandEvent& event)
{
    EndModal(event.GetId());
}
