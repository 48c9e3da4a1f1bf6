#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/image.h>

#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

// Pictures read by their format's own library, row by row, and kept for `place` as
// PictureRows keeps them, so that memory follows the place. Each gives the first (or only)
// picture in `data`, with an alpha channel where the format marks transparency, or an
// invalid image (IsOk false) with `reason` set: damaged or truncated data, a picture that
// announces more than `maxPixels` (refused before anything is allocated for it), and
// whatever the library's own limits refuse. They touch no toolkit state but the image.

// libpng. Ancillary chunks other than transparency are skipped unread (their text is never
// inflated), and a chunk that libpng would allocate whole is bounded.
wxImage DecodePng(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels,
                  std::string& reason);

// libjpeg, with its scaled decoding (1/2, 1/4, 1/8) where the place is small enough. A
// progressive picture of more than JPEG_MAX_SCANS scans is refused: each scan costs a pass
// over the whole picture, and encoders write about ten. So is one that needs more than
// JPEG_MAX_MEMORY bytes of the library's own buffers (a progressive picture keeps all its
// coefficients, whatever it is drawn at: about 44 million pixels of a colour photo).
constexpr int JPEG_MAX_SCANS = 32;
constexpr long JPEG_MAX_MEMORY = 128L << 20;
wxImage DecodeJpeg(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels,
                   std::string& reason);

// giflib: the first frame at its own size, its palette's colours (the local one, else the
// global one; an index past it is black) and the transparent index of a graphic control
// extension before it as alpha 0. The caller checks the LZW code sizes beforehand.
wxImage DecodeGif(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels,
                  std::string& reason);
