#pragma once

#include <cstdint>

#include <wx/image.h>

#include "Utilities/Buffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

// The picture held in `bytes` as an encoded image file of any format the toolkit's installed
// image handlers recognise (wxInitAllImageHandlers). An empty buffer gives an image that is
// not valid (IsOk false). So do, each with one line in the exception log and nothing decoded:
// bytes in no known format; a picture of more pixels than "MaxImagePixels" (section "General",
// default 100,000,000; an animated GIF counts the frame shown, its first), counted where its
// decoder reads its size; a format not read here (animated cursors); a picture that its
// decoder refuses. PNG, JPEG, GIF and TIFF pictures are read by their own libraries
// (PictureDecoders.h), never by the toolkit's handlers: damaged or truncated data, a GIF whose
// LZW code size is outside 2..8, a TIFF compression libtiff is not built with and what the
// libraries' own limits refuse are refused too. The formats the toolkit's handlers decode
// whole (BMP, ICO, CUR, TGA, PNM, PCX, IFF, XPM) are read by those handlers in the picture
// reader (DecodeInReader), under the system's limits: one that crashes the handler or passes
// a limit is refused as well. No message is shown. GUI thread only.
wxImage ImageFromBuffer(const Buffer& bytes);

// As above, brought to `size` (both sides above 0) as `fit` says: the result has the size
// that `fit` gives the stored picture's size in `size`. PNG, JPEG, GIF and TIFF pictures,
// interlaced ones too, are reduced row by row while they are read, and the picture reader's
// formats are reduced there before they come back, so memory follows the place, not the
// stored picture.
// A place that `Exactly` fills with more pixels than "MaxImagePixels" is refused the same way.
wxImage ImageFromBuffer(const Buffer& bytes, const wxSize& size, ImageFit_t fit);

// As above, for `place` (a whole place: the picture's own size) within `maxPixels` read by the
// caller (MaxImagePixels reads the settings, which only the GUI thread may): for any thread.
// The picture reader serves one picture at a time; a thread that needs it waits for the
// picture it is reading.
wxImage ImageFromBufferWithin(const Buffer& bytes, const PicturePlace_t& place, uint64_t maxPixels);

// `bytes` as a picture of at most `maxPixels` (read by the caller, as above), for a picture
// that comes from outside to be stored (a paste): CopyInReader's copy (PictureDecoders.h) of
// a PNG, JPEG, GIF, TIFF or BMP picture, as given when within the bound (a BMP or a TIFF
// encoded as PNG), else reduced within it and encoded again. Bytes of no known format, other formats and what the reader refuses are
// refused (`ok` false) with one line in the exception log, its reason in `reason`. For any
// thread; the picture reader serves one picture at a time. Where both sides of `within` are
// above 0, the copy also fits inside it, as the place that shows it keeps it.
PictureCopy_t BoundedPictureCopy(const Buffer& bytes, uint64_t maxPixels, const wxSize& within = wxDefaultSize);

// Picture `frame` (from 0) of `bytes`, a file of one picture or several, at its own size within
// "MaxImagePixels": FrameInReader's picture (PictureDecoders.h), decoded in the picture reader
// whatever the format. Refused as ImageFromBuffer refuses, with one line in the exception log;
// past the file's last picture, with `past` set and nothing logged. GUI thread only.
wxImage FrameFromBuffer(const Buffer& bytes, uint32_t frame, bool& past);

// True when `bytes` are of a format read in the picture reader. For any thread.
bool ReadInPictureReader(const Buffer& bytes);

// "General/MaxImagePixels": the most pixels a stored picture, or the size it is brought to,
// may have.
uint64_t MaxImagePixels();

// The place of a stored picture that is shown at its own size (a page's picture, an image
// entry of no configured size): no screen shows more of it at once.
constexpr int LARGEST_SHOWN_SIDE = 2048;
