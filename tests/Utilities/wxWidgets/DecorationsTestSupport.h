#pragma once

#include <chrono>

#include <wx/toplevel.h>

namespace guitest {

// The frame extents a window manager gives a window: left, right, top, bottom.
struct Extents_t {
    long left;
    long right;
    long top;
    long bottom;
};

// The test display runs no window manager: sets `extents` on shown `window` as one would (its
// _NET_FRAME_EXTENTS), so that the toolkit learns them for every later window of its kind (with
// a title bar; the toolkit takes none for a window without one). True once the toolkit took
// them within `limit`.
bool GiveDecorations(wxTopLevelWindow& window, const Extents_t& extents,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));

// GiveDecorations on a frame of `style` (with a title bar) shown for it and hidden again: the
// toolkit then knows `extents` for the windows of that kind made after. False when it did not
// take them.
bool LearnDecorations(long style, const Extents_t& extents);

// Shows hidden `window` and counts the paints of `painted` (in its tree, or itself) until GTK's
// release of a size it held on the content, at the first idle of low priority after the first
// paint, had time to come and paint again. Fails the test when nothing painted.
int PaintsOnShowing(wxTopLevelWindow& window, wxWindow& painted);

}  // namespace guitest
