#pragma once

class wxWindow;

namespace ConfigurableWindow {

// Puts the caret in the first control of `window`'s tree that takes the keyboard, in the
// order the tab key follows, as a window's opening does; nothing when there is none. GUI
// thread.
void FocusFirstField(wxWindow& window);

}  // namespace ConfigurableWindow
