#pragma once

#include <chrono>
#include <optional>

#include <wx/toplevel.h>

#include "Utilities/MyString.h"

// The remembered geometry of a top-level window: one configuration section per window, keys
// "XSize", "YSize", "XPos", "YPos" (outer size and screen position, written only while the
// window is not maximised) and "IsFullScreen" (1 or 0, always written), in the default
// configuration. Shared by RegisteringDialog and RegisteringFrame.
namespace WindowGeometry {

// What a restore applied: anything (a stored "IsFullScreen" of 0 counts), the four geometry keys
// (an outer rectangle), the maximised state.
struct Restored_t {
    bool applied = false;
    bool rect = false;
    bool maximised = false;
};

// Applies the stored geometry of `section` to `window`: the four geometry keys only when all
// exist and describe a non-empty window not lying wholly left of or above the origin (set in
// one SetSize with wxSIZE_AUTO), then the maximised state when "IsFullScreen" exists. A value
// that is not an integer raises ConfigurationManager::InvalidFormat; a missing configuration
// (ConfigurationManager::NoConfigurationFile) ends the restore silently.
Restored_t Restore(wxTopLevelWindow& window, const MyString& section);

// The geometry of a window as it last showed on screen.
struct Shown_t {
    bool maximised = false;
    wxRect rect;
};

// Writes the geometry of `window` to `section`: "IsFullScreen", then the four geometry keys
// when the window is not maximised (maximised, they keep their earlier values). A hidden window
// writes `lastShown` when given: once it is withdrawn, the window manager puts the window where
// its frame was and the toolkit reports that place less the decorations. Lets
// ConfigurationManager's exceptions pass.
void Save(const wxTopLevelWindow& window, const MyString& section, const std::optional<Shown_t>& lastShown = std::nullopt);

// Sizes `window` for its content when no stored geometry was applied: width x height when
// both are positive (position kept), else the toolkit's Fit.
void FitUnlessRestored(wxTopLevelWindow& window, bool restored, long width, long height);

// Sizes hidden `window` (with a sizer) to the size its sizer needs, as the sizer's Fit does, but
// by its outer size: a resizable window whose client size was set while hidden has that size held
// on its content by GTK until a late idle, whose release lays out and paints the whole window
// again after its first paint. For a window shown through Settling::BeforeShow, which sizes it by
// its client area while the toolkit knows no decorations.
void FitToSizer(wxTopLevelWindow& window);

// Grows `window` (not maximised, with a sizer) to the size its sizer needs and to the width its
// title needs beside the window manager's buttons, within the display, so that a remembered or preset size smaller than the content
// shows it whole; never shrinks it.
void GrowToContent(wxTopLevelWindow& window);

// As GrowToContent, for a shown window whose content was built or laid out after it showed;
// then MoveWithinDisplay.
void GrowShownToContent(wxTopLevelWindow& window);

// Moves `window` (not maximised), where it reaches past its display's client area, back within
// it; a window larger than the area keeps its size and its top-left corner in the area.
void MoveWithinDisplay(wxTopLevelWindow& window);

// The client area (the work area the window manager leaves) of the display `window` is on, or
// of the first display where it is on none. The toolkit reads it from the X server at each
// call (two round trips) and a window's layout asks it of every scrolled view at every pass:
// it is read once for the event being handled and read again after it.
wxRect ClientAreaOf(const wxWindow& window);

// Shows a window the way GTK keeps its geometry, and holds it at the outer size (and position)
// it was given before it showed until it stands there on screen. A window whose last size was set
// as an outer size is mapped by GTK before its decorations are known, first at a nearly empty
// size (GTK then lays out its menu bar in no room and complains) and, under some window managers,
// away from its position; one sized by its client area maps at once, where it was placed, and
// learns its decorations right after, keeping its client size and growing its outer one. So the
// window is sized by its client area before it shows while the toolkit knows no decorations (once
// it knows them, from a window shown before, the outer size maps at once: sized by its client
// area, GTK would hold that size on the content until a late idle, whose release lays out and
// paints the whole window again), and its outer size (and position) is given again when its
// decorations' size changes (at most a few times, within a short time from its first event on
// screen). A size the program or the user gives later is kept. GUI thread only.
class Settling {
public:
    // What the restore applied: a rectangle to hold, unless the window was maximised.
    void Restored(const Restored_t& restored);
    // The size the window was fitted to (not held when not positive).
    void Fitted(const wxSize& size);
    // Before `window` shows (grown to its content already): sizes it by its client area while the
    // toolkit knows no decorations, and holds the rectangle it was given. A window restored
    // maximised keeps what the window manager gives, and goes to the rectangle restored with it
    // when it first leaves the maximised state.
    void BeforeShow(wxTopLevelWindow& window);
    // Called from the window's size and move events (`window` is the window, shown or not).
    void Changed(wxTopLevelWindow& window);
    // Before a shown `window` hides: keeps the geometry it has on screen.
    void BeforeHide(const wxTopLevelWindow& window);
    // What BeforeHide kept, if it was called.
    const std::optional<Shown_t>& LastShown() const { return m_lastShown; }

private:
    bool Settled(const wxTopLevelWindow& window) const;
    void Correct(wxTopLevelWindow& window);
    void LeaveMaximised(wxTopLevelWindow& window);

    bool m_holdSize = false;
    bool m_holdPosition = false;
    bool m_maximised = false;
    wxRect m_rect;
    // The outer size less the client size when last seen.
    wxSize m_decorations;
    bool m_holding = false;
    bool m_started = false;
    bool m_pending = false;
    int m_corrections = 0;
    std::chrono::steady_clock::time_point m_until;
    // A window restored maximised is mapped so before the window manager learns any other
    // geometry, which then takes the toolkit's first placeholder size for the normal one: the
    // first return from maximised goes to the restored rectangle instead.
    std::optional<wxRect> m_normal;
    bool m_normalPending = false;
    std::optional<Shown_t> m_lastShown;
};

}  // namespace WindowGeometry
