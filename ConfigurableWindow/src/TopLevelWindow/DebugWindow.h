#pragma once

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxSizer;
class wxWindow;

namespace ConfigurableWindow {

class Element;

// Describes, as indented text, the tree of toolkit windows and sizers under a window, naming
// for each node the configured element it implements, so that a designer can see how a
// configured window was built and spot the windows that no sizer lays out. It opens no window:
// the text goes to the toolkit's log, or to the caller (ElementTreeDialog shows it). GUI thread
// only (it walks live windows); raises nothing.
class DebugWindow {
public:
    // Logs the dump of `root` as one message at the toolkit's debug level; when the log does
    // not take debug messages nothing is built. `root` may be null (nothing is logged).
    static void DisplayWindowTree(wxWindow* root);
    // The dump of `root`, whatever the log takes; empty for a null `root`.
    static MyString GetWindowTree(wxWindow* root);

    DebugWindow() = delete;

private:
    // Which toolkit objects stand for an element although no cast reaches it (the kinds that
    // derive from their toolkit class non-publicly: the sizer kinds, the spacer).
    struct ElementIndex;

    // The text of `window` and everything under it: its line, the children its sizer tree does
    // not lay out (under "non-linked windows"), then its sizer tree.
    static MyString DisplayWindowTreeInternal(const MyString& indent, wxWindow* window, const ElementIndex& elements);
    // The text of `sizer` and everything under it; removes from `unplacedChildren` each window
    // it lays out, and marks the windows it lays out that are not there.
    static MyString DisplaySizerTreeInternal(const MyString& indent, wxSizer* sizer,
                                             MyArray<wxWindow*>& unplacedChildren, const ElementIndex& elements);
    // The element that a toolkit window or sizer implements, or null.
    static Element* CastToElement(wxWindow* window, const ElementIndex& elements);
    static Element* CastToElement(wxSizer* sizer, const ElementIndex& elements);
};

}  // namespace ConfigurableWindow
