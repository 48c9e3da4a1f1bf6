#pragma once

#include <wx/image.h>

#include "Utilities/Buffer.h"

// The picture held in `bytes` as an encoded image file of any format the toolkit's installed
// image handlers recognise (wxInitAllImageHandlers). An empty buffer gives an image that is
// not valid (IsOk false). So do, each with one line in the exception log and nothing decoded:
// bytes in no known format; a picture whose header announces more pixels than "MaxImagePixels"
// (section "General", default 100,000,000; an animated GIF counts all its frames) or whose
// size cannot be read from its header (animated cursors are never read); a picture that the
// loader refuses. No message is shown. GUI thread only.
wxImage ImageFromBuffer(const Buffer& bytes);
