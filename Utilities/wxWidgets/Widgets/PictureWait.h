#pragma once

#include <wx/image.h>

#include "Utilities/Buffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

class wxWindow;

// A stored picture for a caller that needs it before it goes on (a page being made for
// printing or a PDF): ImageFromBuffer(bytes, size, fit), decoded on a thread of its own while
// the GUI thread waits. A picture that takes longer than PICTURE_WAIT_SHOWN_AFTER_MS shows the
// program's wait dialog over `parent` (may be null) and runs the event loop, the other windows
// taking no input, until the picture comes: windows paint and other places get their pictures
// meanwhile. Not cancellable: the picture reader's limits bound the wait. GUI thread only.
wxImage ImageFromBufferWaiting(const Buffer& bytes, const wxSize& size, ImageFit_t fit, wxWindow* parent = nullptr);

// The wait past which the dialog shows, and the part of it waited without running the event
// loop (most pictures come before it, and no event is handled inside the caller's work).
constexpr unsigned long PICTURE_WAIT_SHOWN_AFTER_MS = 1000;
constexpr unsigned long PICTURE_WAIT_QUIET_MS = 100;
