#pragma once

#include <wx/toplevel.h>

// A window manager clears a window's _NET_FRAME_EXTENTS when it withdraws it (openbox sets them
// to four zeros). wxGTK reads that notification, while the toolkit object lives, as the
// decorations of every window of the same kind, and then sizes and places the next one without
// its title bar. These keep a hidden window from passing the property's changes to the toolkit.
// GUI thread only; no effect off X11 or on a window never realised.
namespace FrameExtents {

// Before `window` hides: its property changes are no longer reported to the toolkit.
void IgnoreWhileHidden(wxTopLevelWindow& window);
// Before `window` shows: they are reported again.
void WatchWhileShown(wxTopLevelWindow& window);

}  // namespace FrameExtents
