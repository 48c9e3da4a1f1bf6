#pragma once

#include <wx/toplevel.h>

#include "Utilities/MyString.h"

// The remembered geometry of a top-level window: one configuration section per window, keys
// "XSize", "YSize", "XPos", "YPos" (outer size and screen position, written only while the
// window is not maximised) and "IsFullScreen" (1 or 0, always written), in the default
// configuration. Shared by RegisteringDialog and RegisteringFrame.
namespace WindowGeometry {

// Applies the stored geometry of `section` to `window`: the four geometry keys only when all
// exist and describe a non-empty window not lying wholly left of or above the origin (set in
// one SetSize with wxSIZE_AUTO), then the maximised state when "IsFullScreen" exists. Returns
// true when anything was applied (a stored "IsFullScreen" of 0 counts). A value that is not
// an integer raises ConfigurationManager::InvalidFormat; a missing configuration
// (ConfigurationManager::NoConfigurationFile) ends the restore silently.
bool Restore(wxTopLevelWindow& window, const MyString& section);

// Writes the geometry of `window` to `section`: "IsFullScreen", then the four geometry keys
// when the window is not maximised (maximised, they keep their earlier values). Lets
// ConfigurationManager's exceptions pass.
void Save(const wxTopLevelWindow& window, const MyString& section);

// Sizes `window` for its content when no stored geometry was applied: width x height when
// both are positive (position kept), else the toolkit's Fit.
void FitUnlessRestored(wxTopLevelWindow& window, bool restored, long width, long height);

// Grows `window` (not maximised, with a sizer) to the size its sizer needs and to the width its
// title needs, within the display, so that a remembered or preset size smaller than the content
// shows it whole; never shrinks it.
void GrowToContent(wxTopLevelWindow& window);

}  // namespace WindowGeometry
