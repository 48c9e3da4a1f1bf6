/*
 * Draws a round lamp whose colour depends on whether the window is enabled. SetColor and Enable
 * choose between the two stored colours and pass the choice to SetBitmap, which builds an XPM
 * picture in memory, swaps it in and asks for a repaint. OnPaint then only copies that picture, so
 * a colour change shows only once it has gone through SetBitmap.
 */
#include "Utilities/wxWidgets/Widgets/Led.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {

// One header line, 5 colour lines and 17 picture rows make 23; a slot is 17 characters and a
// terminator.
constexpr int LINES = 23;
constexpr int SLOT = 18;

const char* const PALETTE[] = {"  c None", "- c #C0C0C0", "_ c #F8F8F8", "* c #FFFFFF"};

const char* const ROWS[] = {
    "      -----      ", "    ---------    ", "   -----------   ", "  -----XXX----_  ",
    " ----XX**XXX-___ ", " ---X***XXXXX___ ", "----X**XXXXXX____", "---X**XXXXXXXX___",
    "---XXXXXXXXXXX___", "---XXXXXXXXXXX___", "----XXXXXXXXX____", " ---XXXXXXXXX___ ",
    " ---_XXXXXXX____ ", "  _____XXX_____  ", "   ___________   ", "    _________    ",
    "      _____      ",
};

// Copies at most six characters of `from` (fewer when it ends sooner) and terminates.
void CopyColour(char (&to)[7], const char* from)
{
    // strncpy writes no terminator when it copies all six characters, hence the next line.
    std::strncpy(to, from, 6);
    to[6] = '\0';
}

}  // namespace

wxBEGIN_EVENT_TABLE(wxLed, wxWindow)
    EVT_PAINT(wxLed::OnPaint)
wxEND_EVENT_TABLE()

wxLed::wxLed(wxWindow* parent, wxWindowID id, const char* disabledColour,
             const wxPoint& position, const wxSize& size)
    : wxWindow(parent, id, position, size, 0, wxASCII_STR(wxPanelNameStr))
{
    // Disabled in the toolkit's flag only: the native window is not asked to change.
    m_isEnabled = false;
    CopyColour(m_disabledColour, disabledColour);
    SetBitmap(m_disabledColour);
    SetMinSize(wxSize(20, 20));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

wxLed::~wxLed()
{
    delete m_bitmap;
}

void wxLed::SetColor(const char* rgb)
{
    // The comparison is case-sensitive: "ff0000" after "FF0000" counts as a new colour.
    if (std::strlen(rgb) != 6 || std::strncmp(rgb, m_enabledColour, 6) == 0)
        return;
    CopyColour(m_enabledColour, rgb);
    // While disabled the colour is only stored; Enable shows it later.
    if (IsEnabled())
        SetBitmap(m_enabledColour);
}

bool wxLed::Enable(bool enable)
{
    const bool result = wxWindow::Enable(enable);
    // IsEnabled is asked rather than the argument used, because a disabled parent also makes it
    // false.
    SetBitmap(IsEnabled() ? m_enabledColour : m_disabledColour);
    return result;
}

void wxLed::SetBitmap(const char* rgb)
{
    // m_shownColour is compared only once a picture exists.
    if (m_bitmap != nullptr && std::strncmp(rgb, m_shownColour, 6) == 0)
        return;
    std::vector<char> buffer(LINES * SLOT, '\0');
    std::vector<const char*> lines(LINES);
    for (int i = 0; i < LINES; ++i)
        lines[i] = buffer.data() + SLOT * i;
    std::snprintf(buffer.data(), SLOT, "%d %d %d 1", 17, 17, 5);
    for (int i = 0; i < 4; ++i)
        std::snprintf(buffer.data() + SLOT * (i + 1), SLOT, "%s", PALETTE[i]);
    char colour[7];
    CopyColour(colour, rgb);
    std::snprintf(buffer.data() + SLOT * 5, SLOT, "X c #%s", colour);
    // The rows are copied without a terminator; the zero-filled buffer supplies it in each slot's
    // 18th byte.
    for (int i = 0; i < 17; ++i)
        std::memcpy(buffer.data() + SLOT * (6 + i), ROWS[i], 17);

    delete m_bitmap;
    // A colour that is not six hexadecimal digits gives no picture; the toolkit would report
    // the bad template as an error and an assertion.
    bool hexadecimal = std::strlen(colour) == 6;
    for (int i = 0; hexadecimal && i < 6; ++i)
        hexadecimal = std::isxdigit(static_cast<unsigned char>(colour[i])) != 0;
    m_bitmap = hexadecimal ? new wxBitmap(lines.data()) : new wxBitmap();
    // The window takes the picture's size, 17 by 17, or shrinks to nothing when there is none.
    SetSize(m_bitmap->IsOk() ? m_bitmap->GetSize() : wxSize(0, 0));
    Refresh(true);
    CopyColour(m_shownColour, rgb);
}

void wxLed::Draw(wxDC& dc) const
{
    // With wxBG_STYLE_PAINT the toolkit erases nothing, so the whole area is cleared here; it
    // shows through the picture's transparent corners.
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER)));
    dc.Clear();
    if (m_bitmap != nullptr && m_bitmap->IsOk())
        dc.DrawBitmap(*m_bitmap, 0, 0, true);
}

void wxLed::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc);
}
