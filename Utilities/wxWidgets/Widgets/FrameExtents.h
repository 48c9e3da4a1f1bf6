#pragma once

#include <wx/eventfilter.h>

// A window manager clears a window's _NET_FRAME_EXTENTS when it withdraws it (openbox sets them
// to four zeros). wxGTK reads that notification, while the toolkit object lives, as the
// decorations of every window of the same kind, and then sizes and places the next one without
// its title bar. Any top-level window the toolkit made (a frame, a dialog of ours or one of its
// own generic dialogs) does so when it hides and lives on: a dialog ended and still read by its
// caller, a window destroyed and deleted at the next idle. GTK's own dialogs (message box, file
// chooser) never pass the property to the toolkit.
namespace FrameExtents {

// While it lives, every top-level window stops passing the property's changes to the toolkit
// when it hides and passes them again when it shows, whatever its class: it follows the
// toolkit's show events of every window. Install one per process (GuardedApp holds it); GUI
// thread only; no effect off X11 or on a window never realised.
class EveryWindow : public wxEventFilter {
public:
    EveryWindow();
    ~EveryWindow() override;
    EveryWindow(const EveryWindow&) = delete;
    EveryWindow& operator=(const EveryWindow&) = delete;

    int FilterEvent(wxEvent& event) override;
};

}  // namespace FrameExtents
