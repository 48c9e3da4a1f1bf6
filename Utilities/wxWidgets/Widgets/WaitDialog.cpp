/*
 * Builds a small dialog with a ring of dots over a message and drives it with two timers. One
 * advances the step and requests a repaint, which the paint handler turns into shaded dots; the
 * other shows the dialog after the delay. Both work only while the owner keeps the event loop
 * running.
 */
#include "Utilities/wxWidgets/Widgets/WaitDialog.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

namespace {

constexpr int ANIMATION_PERIOD_MS = 400;
constexpr int MESSAGE_WRAP_WIDTH = 200;
// The message's static text style without its ellipsizing bit, which stops wrapping on GTK.
constexpr long MESSAGE_STYLE = 10 & ~wxST_ELLIPSIZE_MIDDLE;

}  // namespace

WaitDialog::WaitDialog(wxWindow* parent, const MyString& title, const MyString& message,
                       const MyString& configurationName, unsigned long showDelay)
    : RegisteringDialog(parent, title, configurationName, wxRESIZE_BORDER),
      animationTimer(this),
      showTimer(this)
{
    animationTimer.Start(ANIMATION_PERIOD_MS, wxTIMER_CONTINUOUS);
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    auto* outerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* outerSizer = new wxBoxSizer(wxVERTICAL);
    auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* columnSizer = new wxBoxSizer(wxVERTICAL);
    animationPanel = new wxPanel(outerPanel, wxID_ANY, wxDefaultPosition, wxSize(40, 40), wxTAB_TRAVERSAL);
    columnSizer->Add(animationPanel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    messageText = new wxStaticText(outerPanel, wxID_ANY, wxString(message), wxDefaultPosition,
                                   wxDefaultSize, MESSAGE_STYLE);
    // Wrapped before the sizers are fitted, so that they measure the broken lines and not one long
    // line.
    messageText->Wrap(MESSAGE_WRAP_WIDTH);
    columnSizer->Add(messageText, 0, wxALL, 5);
    rowSizer->Add(columnSizer, 1, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    outerSizer->Add(rowSizer, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    outerPanel->SetSizer(outerSizer);
    outerPanel->Layout();
    outerSizer->Fit(outerPanel);
    dialogSizer->Add(outerPanel, 1, wxEXPAND | wxALL, 0);
    SetSizer(dialogSizer);
    Layout();
    dialogSizer->Fit(this);

    // The system no longer erases the panel, which avoids flicker; DrawDots must therefore clear
    // the whole area itself.
    animationPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    animationPanel->Bind(wxEVT_PAINT, &WaitDialog::RefreshDisplay, this);
    // The ring runs counterclockwise on screen from the bottom dot around (20, 20). DrawDots
    // relies on this order to move the shades to the neighbouring dot.
    for (const wxPoint& dot : {wxPoint(20, 33), wxPoint(29, 29), wxPoint(33, 20), wxPoint(29, 11),
                               wxPoint(20, 7), wxPoint(11, 11), wxPoint(7, 20), wxPoint(11, 29)})
        dotPositions.AddElement(dot);
    backgroundColour = outerPanel->GetBackgroundColour();
    Fit(-1, -1);
    if (showDelay != 0)
        showTimer.Start(static_cast<int>(showDelay), wxTIMER_CONTINUOUS);
}

// The timers hold a plain pointer to the dialog, so they are stopped before its members go.
WaitDialog::~WaitDialog()
{
    if (animationTimer.IsRunning())
        animationTimer.Stop();
    if (showTimer.IsRunning())
        showTimer.Stop();
}

void WaitDialog::Timer::Expired()
{
    // The step stands still while the dialog is hidden.
    if (!m_dialog->IsShown())
        return;
    ++m_dialog->step;
    // Only marks the panel for repainting; the dots are drawn when the paint event arrives.
    m_dialog->animationPanel->Refresh(true);
}

void WaitDialog::Timer2::Expired()
{
    m_dialog->Show(true);
}

void WaitDialog::DrawDots(wxDC& dc) const
{
    dc.SetBackground(wxBrush(backgroundColour, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    int level = 50;
    for (int i = 0; i < 8; ++i) {
        // Gives the greys 80, 110, 140, 170, 200, 170, 140, 110. The brightest falls on dot (step
        // + 4) % 8: at step 0 the top one, at step 1 its left neighbour, so a full turn takes 8
        // steps, or 3.2 seconds.
        level += i <= 4 ? 30 : -30;
        const wxColour grey(level, level, level, 255);
        dc.SetPen(wxPen(grey, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(grey, wxBRUSHSTYLE_SOLID));
        dc.DrawCircle(dotPositions.GetElement(static_cast<uint32_t>((step + i) % 8)), 4);
    }
}

void WaitDialog::RefreshDisplay(wxPaintEvent&)
{
    // Draws into a bitmap that reaches the panel when the object is destroyed, so the cleared
    // background never shows without its dots.
    wxBufferedPaintDC dc(animationPanel);
    DrawDots(dc);
}
