/*
 * Finds the orientation value in EXIF data and applies it to sizes and pixels. The JPEG and PNG
 * entry points only locate the TIFF block inside their container and hand it to ExifOrientation,
 * which walks its first directory. Whatever is malformed or absent gives 1, so callers need no
 * error path. StoredTarget serves before the rows are reduced, Upright after, and both must be
 * given the same orientation for the result to fit the place.
 */
#include "Utilities/wxWidgets/Widgets/Pictures/PictureOrientation.h"

#include <cstring>

namespace {

// The chunks of a PNG file walked before giving up on an eXIf: no writer stores more.
constexpr int PNG_CHUNKS_WALKED = 100000;

// Assembled byte by byte, so neither the alignment of `at` nor the host's byte order matters. The
// caller has checked that four bytes are there.
uint32_t Read32(const unsigned char* at, bool big)
{
    return big ? (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3]
               : (uint32_t{at[3]} << 24) | (uint32_t{at[2]} << 16) | (uint32_t{at[1]} << 8) | at[0];
}

uint16_t Read16(const unsigned char* at, bool big)
{
    return static_cast<uint16_t>(big ? (at[0] << 8) | at[1] : (at[1] << 8) | at[0]);
}

}  // namespace

uint16_t ExifOrientation(const unsigned char* tiff, size_t size)
{
    constexpr uint16_t ORIENTATION_TAG = 0x0112, SHORT_TYPE = 3;
    if (size < 8)
        return 1;
    const bool big = std::memcmp(tiff, "MM\0*", 4) == 0;
    if (!big && std::memcmp(tiff, "II*\0", 4) != 0)
        return 1;
    const uint32_t directory = Read32(tiff + 4, big);
    // `size` is at least 8 here, so the subtraction cannot wrap, and the two bytes of the entry
    // count lie inside the block.
    if (directory > size - 2)
        return 1;
    const uint16_t entries = Read16(tiff + directory, big);
    for (uint32_t i = 0; i < entries; ++i) {
        // In 64 bits, as a directory offset near 4 GiB would wrap in 32. With the directory at 8,
        // entries start at 10, 22, 34.
        const uint64_t entry = uint64_t{directory} + 2 + 12 * uint64_t{i};
        if (entry + 12 > size)
            return 1;
        if (Read16(tiff + entry, big) != ORIENTATION_TAG)
            continue;
        if (Read16(tiff + entry + 2, big) != SHORT_TYPE || Read32(tiff + entry + 4, big) != 1)
            return 1;
        // A single SHORT fills the first two bytes of the four-byte value field in either byte
        // order, so reading all four would be wrong for big-endian data.
        const uint16_t value = Read16(tiff + entry + 8, big);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

uint16_t JpegExifOrientation(const unsigned char* app1, size_t size)
{
    if (size < 6 || std::memcmp(app1, "Exif\0\0", 6) != 0)
        return 1;
    return ExifOrientation(app1 + 6, size - 6);
}

uint16_t PngExifOrientation(const unsigned char* png, size_t size)
{
    size_t at = 8;
    for (int chunk = 0; chunk < PNG_CHUNKS_WALKED && at + 12 <= size; ++chunk) {
        const uint32_t length = Read32(png + at, true);
        // The loop's condition keeps `size - at - 12` from wrapping; 12 is the chunk's length,
        // type and CRC fields.
        if (length > size - at - 12)
            return 1;
        const unsigned char* type = png + at + 4;
        if (std::memcmp(type, "eXIf", 4) == 0)
            return ExifOrientation(png + at + 8, length);
        if (std::memcmp(type, "IEND", 4) == 0)
            return 1;
        at += 12 + size_t{length};
    }
    return 1;
}

wxSize StoredTarget(const PicturePlace_t& place, int64_t width, int64_t height, uint16_t orientation)
{
    if (!Transposed(orientation))
        return place.Target(width, height);
    // Stored 4000 x 3000 with orientation 6 is shown as 3000 x 4000; if the place gives 300 x 400,
    // the stored rows are kept at 400 x 300.
    const wxSize shown = place.Target(height, width);
    return wxSize(shown.y, shown.x);
}

wxImage Upright(const wxImage& image, uint16_t orientation)
{
    if (orientation <= 1 || orientation > 8 || !image.IsOk())
        return image;
    const int width = image.GetWidth(), height = image.GetHeight();
    const bool transposed = Transposed(orientation);
    // Left uncleared: the mapping below is one to one, so each pixel gets written.
    wxImage turned(transposed ? height : width, transposed ? width : height, false);
    if (!turned.IsOk())
        return wxImage();
    const bool alpha = image.HasAlpha();
    if (alpha)
        turned.InitAlpha();
    const int outWidth = turned.GetWidth();
    const unsigned char* rgb = image.GetData();
    const unsigned char* opacity = alpha ? image.GetAlpha() : nullptr;
    unsigned char* outRgb = turned.GetData();
    unsigned char* outOpacity = alpha ? turned.GetAlpha() : nullptr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Where the stored pixel (x, y) is shown.
            int u = x, v = y;
            // For orientation 6 and a stored 4 x 2 picture, (0, 0) goes to (1, 0), the top right
            // of the 2 x 4 result, and (3, 1) to (0, 3).
            switch (orientation) {
            case 2: u = width - 1 - x; break;
            case 3: u = width - 1 - x; v = height - 1 - y; break;
            case 4: v = height - 1 - y; break;
            case 5: u = y; v = x; break;
            case 6: u = height - 1 - y; v = x; break;
            case 7: u = height - 1 - y; v = width - 1 - x; break;
            case 8: u = y; v = width - 1 - x; break;
            default: break;
            }
            const size_t from = static_cast<size_t>(y) * width + x;
            const size_t to = static_cast<size_t>(v) * outWidth + u;
            std::memcpy(outRgb + 3 * to, rgb + 3 * from, 3);
            if (alpha)
                outOpacity[to] = opacity[from];
        }
    }
    return turned;
}
