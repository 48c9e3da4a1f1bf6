#pragma once

class wxTopLevelWindow;
class wxWindow;

namespace TransientFor {

// Makes `window` transient for the top-level window that holds `opener` (nothing for a null
// opener, or one in `window` itself): the window manager keeps it above that window, as it keeps
// a dialog above its parent, so a click there cannot bring that window over this one and a box
// this one shows. The window's style is left as it is. GUI thread; `window` created and not yet
// shown.
void KeepAbove(wxTopLevelWindow& window, wxWindow* opener);

}  // namespace TransientFor
