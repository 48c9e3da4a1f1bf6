#pragma once

class wxWindow;

// Scrolled areas whose scroll bars show whenever they can scroll. GTK draws its scroll bars as
// overlay indicators by default: they show only under the pointer and take no room, so a list,
// grid or canvas cut by its border looks whole. These keep the classic bars, taking their room
// beside the content while there is more to see, none when all of it shows.

// `window`'s own scroll bars (a window created with wxHSCROLL or wxVSCROLL, a list box, a grid);
// nothing for a window that has none. GUI thread only.
void ShowScrollBarsWhenScrollable(wxWindow& window);
