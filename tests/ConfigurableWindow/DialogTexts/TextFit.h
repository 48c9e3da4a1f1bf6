#pragma once

#include <string>
#include <vector>

#include <wx/toplevel.h>

// Whether a window shows its texts whole: every label, button, check box, radio button,
// read-only text field, grid header and cell, list header and the window's title measured with
// the control's own font against the place the control was given.
namespace textfit {

// One text that does not fit: what holds it, the text, the width it needs and the width it has.
struct Cut {
    std::string where;
    std::string text;
    int needs;
    int has;
};

// The texts of `window` (shown, laid out) that are wider than their place. A control counts
// only while it is shown on screen; its place is its own size, narrowed by every ancestor that
// clips without scrolling. The title needs its width in the window's bold font (a fair stand-in
// for the window manager's) plus the window manager's buttons beside it, against the window's
// outer width.
std::vector<Cut> CutTexts(wxTopLevelWindow& window);

// The width of `window` on screen: its own, narrowed by every ancestor up to the top-level one,
// scrolled ones included.
int ShownWidth(wxWindow& window);

// The cuts as readable lines, for a failure message.
std::string Describe(const std::vector<Cut>& cuts);

// Shows `window` (when hidden), waits until it is laid out at its size, saves its picture as
// `name`.png in the test output folder, then returns its cut texts; a window it showed is
// hidden again.
std::vector<Cut> Inspect(wxTopLevelWindow& window, const std::string& name);

// The toolkit's critical messages and warnings (GLib, GTK, GDK: "Gtk-CRITICAL **: ...") written
// while it is alive. GTK writes them to the standard error through GLib's default writer, which
// no handler set later replaces, so the standard error is read back (GoogleTest's capture):
// one instance at a time, and nothing else may capture it meanwhile.
class ToolkitCriticals {
public:
    ToolkitCriticals();
    // Ends the capture when Take did not.
    ~ToolkitCriticals();
    ToolkitCriticals(const ToolkitCriticals&) = delete;
    ToolkitCriticals& operator=(const ToolkitCriticals&) = delete;

    // Ends the capture, writes what was captured to the standard error again and returns the
    // toolkit's critical and warning lines among it.
    std::vector<std::string> Take();

private:
    bool m_capturing = true;
};

}  // namespace textfit
