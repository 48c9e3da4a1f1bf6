#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

// A 17 x 17 indicator lamp: a shaded disc in the enabled colour (white until SetColor) while
// the window is enabled, in the constructor's colour while disabled. Colours are six
// hexadecimal digits "RRGGBB". The picture is made from a built-in XPM template and rebuilt
// only when the colour to show changes. GUI thread only.
class wxLed : public wxWindow {
public:
    // Starts disabled, showing `disabledColour`. Minimum size 20 x 20.
    wxLed(wxWindow* parent, wxWindowID id, const char* disabledColour,
          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~wxLed() override;
    wxLed(const wxLed&) = delete;
    wxLed& operator=(const wxLed&) = delete;

    // A text of exactly six characters becomes the enabled colour (shown at once when
    // enabled); other lengths are ignored.
    void SetColor(const char* rgb);
    // The toolkit's enabling, then the picture of the colour that now applies.
    bool Enable(bool enable = true) override;

    // Paints the picture over the active-border colour (the paint handler's drawing).
    void Draw(wxDC& dc) const;

protected:
    // Builds the picture of `rgb` (its first six characters) unless it is the one shown, and
    // sizes the window to it. A colour that is not six hexadecimal digits gives an invalid
    // picture and a 0 x 0 window.
    virtual void SetBitmap(const char* rgb);
    void OnPaint(wxPaintEvent& event);

private:
    // Six digits and a terminating zero each.
    char m_enabledColour[7] = "FFFFFF";
    char m_disabledColour[7] = "";
    char m_shownColour[7] = "";
    wxBitmap* m_bitmap = nullptr;

    wxDECLARE_EVENT_TABLE();
};
