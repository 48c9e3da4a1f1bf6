#pragma once

// libtiff's path, in the picture reader alone (PictureReaderMain.cpp): the program reaches it
// through DecodeTiff (PictureDecoders.h).

#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

// The first directory of the TIFF in `data`, read as DecodeTiff says, kept by PictureRows at
// the fit of its size in `place`. Strips of at most TIFF_STRIP_BYTES are decoded whole, larger
// ones a row at a time, in bands sized from the converted pixels and from the rows read (each
// separate plane on a handle of its own), except strips whose rows of subsampling blocks rows
// read one at a time cannot give whole (a block row of an odd number of 4 x 4 blocks, a strip
// ending inside one), which are decoded whole; tiles a row of them at a time, refused when
// that row takes more than TIFF_TILE_ROW_BYTES. No single allocation of libtiff's may pass
// TIFF_MAX_ALLOCATION; what they add up to is bounded by the process's limits. libtiff's
// warnings are counted in `warning`, its first quoted, never given to the process-wide
// handlers.
constexpr uint64_t TIFF_STRIP_BYTES = 4 << 20;
constexpr uint64_t TIFF_TILE_ROW_BYTES = 64 << 20;
constexpr long TIFF_MAX_ALLOCATION = 64L << 20;
PictureRead_t ReadTiffWithLibtiff(const unsigned char* data, size_t size, const PicturePlace_t& place,
                                  uint64_t maxPixels);
