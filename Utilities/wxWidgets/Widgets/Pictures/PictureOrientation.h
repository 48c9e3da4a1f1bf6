#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/image.h>

#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

// A camera's picture is stored as its sensor read it, with the way to turn it upright in its
// EXIF block (the Orientation tag, 1 to 8 as TIFF numbers them): the decoders show it turned,
// the stored bytes stay as they are. For any thread.

// The Orientation of an EXIF block in its TIFF form (from its "II*\0" or "MM\0*" header on);
// 1 (upright) where the block has none or cannot be read.
uint16_t ExifOrientation(const unsigned char* tiff, size_t size);

// The EXIF orientation of a JPEG's APP1 data ("Exif\0\0" then the block) and of a PNG file's
// eXIf chunk; 1 where there is none.
uint16_t JpegExifOrientation(const unsigned char* app1, size_t size);
uint16_t PngExifOrientation(const unsigned char* png, size_t size);

// True for the orientations that swap width and height.
inline bool Transposed(uint16_t orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The size the rows of a stored `width` x `height` picture keep, so that turned by
// `orientation` it has the size `place` shows it at.
wxSize StoredTarget(const PicturePlace_t& place, int64_t width, int64_t height, uint16_t orientation);

// `image` as stored turned upright by `orientation`, its alpha too.
wxImage Upright(const wxImage& image, uint16_t orientation);
