#pragma once

#include <cstdint>

#include <wx/image.h>

#include "Utilities/Buffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

// The picture held in `bytes` as an encoded image file of any format the toolkit's installed
// image handlers recognise (wxInitAllImageHandlers). An empty buffer gives an image that is
// not valid (IsOk false). So do, each with one line in the exception log and nothing decoded:
// bytes in no known format; a picture whose header announces more pixels than "MaxImagePixels"
// (section "General", default 100,000,000; an animated GIF counts the frame shown, its first)
// or whose size cannot be read from its header (animated cursors are never read); a picture
// of a format that the toolkit's loader reads whole whose header announces more pixels than
// its bytes can hold (every row of an uncompressed form; a run-length or otherwise coded form
// at its format's largest ratio); a picture that the loader refuses. PNG, JPEG, GIF and TIFF
// pictures are read by their own libraries (PictureDecoders.h), never by the toolkit's
// handlers: damaged or truncated data, a GIF whose LZW code size is outside 2..8, a TIFF
// compression libtiff is not built with and what the libraries' own limits refuse are refused
// too. No message is shown. GUI thread only.
wxImage ImageFromBuffer(const Buffer& bytes);

// As above, brought to `size` (both sides above 0) as `fit` says: the result has the size
// that `fit` gives the stored picture's size in `size`. PNG, JPEG, GIF and TIFF pictures,
// interlaced ones too, are reduced row by row while they are read, so memory follows the
// place, not the stored picture; other formats are decoded whole (within "MaxImagePixels"), then brought.
// A place that `Exactly` fills with more pixels than "MaxImagePixels" is refused the same way.
wxImage ImageFromBuffer(const Buffer& bytes, const wxSize& size, ImageFit_t fit);

// "General/MaxImagePixels": the most pixels a stored picture, or the size it is brought to,
// may have.
uint64_t MaxImagePixels();

// The place of a stored picture that is shown at its own size (a page's picture, an image
// entry of no configured size): no screen shows more of it at once.
constexpr int LARGEST_SHOWN_SIDE = 2048;
