#pragma once

#include <wx/image.h>

#include "Utilities/Buffer.h"

// The picture held in `bytes` as an encoded image file of any format the toolkit's installed
// image handlers recognise (wxInitAllImageHandlers). An empty buffer gives an image that is
// not valid (IsOk false). So do, each with one line in the exception log and nothing decoded:
// bytes in no known format; a picture whose header announces more pixels than "MaxImagePixels"
// (section "General", default 100,000,000; an animated GIF counts all its frames) or whose
// size cannot be read from its header (animated cursors are never read); a picture that the
// loader refuses. GIF pictures are decoded by DecodeGif (their first frame), never by the
// toolkit, so damaged LZW data is refused too. No message is shown. GUI thread only.
wxImage ImageFromBuffer(const Buffer& bytes);

// How a picture is brought to the place it is drawn in.
enum class ImageFit_t {
    // Reduced, keeping its proportions, until it fits in the size; a smaller one as it is.
    Inside,
    // Scaled to exactly the size, as a control of a fixed size shows it.
    Exactly,
};
// As above, brought to `size` (both sides above 0) right after decoding: only the brought
// picture is kept, so memory follows the place, not the stored picture.
wxImage ImageFromBuffer(const Buffer& bytes, const wxSize& size, ImageFit_t fit);
