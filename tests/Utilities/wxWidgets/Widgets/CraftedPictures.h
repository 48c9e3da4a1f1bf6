#pragma once

// Pictures made to cost a decoder as much as their format lets them, for the tests of every
// path that decodes stored pictures: each must be shown or refused within MAX_GROWTH bytes of
// peak memory and MAX_SECONDS, and within its own bound (Picture_t::bound) in every build.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Utilities/Buffer.h"
#include "tests/Utilities/wxWidgets/Widgets/PictureWriters.h"

struct tiff;

namespace craftedpictures {

struct Cost_t {
    int64_t growth = 0;  // bytes of peak resident memory added
    double seconds = 0;
};

struct Picture_t {
    std::string name;
    std::string bytes;
    // What showing or refusing it may cost in every build, sanitized included: the work it
    // makes is the libraries' more than ours (0: no such bound).
    Cost_t bound{};
};

// The crafted pictures, made once per process.
const std::vector<Picture_t>& All();
// A picture's bytes as a stored field or icon row holds them.
Buffer Stored(const Picture_t& picture);
// "General/MaxImagePixels" as it is by default and raised far past every picture.
inline const char* const PIXEL_LIMITS[] = {"100000000", "1000000000000"};

// GIFs of a few bytes announcing `width` x `height`, with one pixel of data.
std::string TinyGif(uint32_t width, uint32_t height, bool palette);

// A sound PNG of `width` x `height` black pixels of one bit: the most pixels a few bytes hold.
std::string BlackBitsPng(uint32_t width, uint32_t height);

// A progressive CMYK JPEG of 64 x 64 pixels whose frame announces `side` x `side`, over the
// small picture's scans, with `comments` bytes of comment markers after its first scan.
// libjpeg would keep the announced size's coefficients (800 MB at 10000): a picture of 2.4 KB.
std::string AnnouncingJpeg(uint16_t side, size_t comments);

// A PNG written by libpng: `width` x `height` 8-bit RGBA pixels stored as `colourType` (PNG_COLOR_TYPE_...;
// grey and palette types take the red channel, palettes have 2^depth entries, at most 256, and
// transparency from the alpha of index i's first pixel) at `depth` bits, Adam7-interlaced when
// asked. Below 8 bits the red channel holds values of that depth.
std::string WritePng(int width, int height, const std::vector<uint8_t>& rgba, int colourType, int depth,
                     bool interlaced);

// A GIF of one `width` x `height` frame of colour `indices`, LZW-coded as encoders do (a clear
// code first and whenever the table is full), in sub-blocks of up to 255 bytes. `palette` is
// a power of two of RGB triples, global unless `local`.
struct GifFrame_t {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;  // in picture order
    std::vector<uint8_t> palette;
    int minimumBits = 2;
    bool interlaced = false, local = false;
    int transparent = -1;
};
std::string WriteGif(const GifFrame_t& frame);

// Headers alone of TGA (uncompressed), PNM (P6), PCX and BMP (24 bits) pictures of `width` x
// `height`, each as its format's published layout has it, named by their format.
std::vector<std::pair<std::string, std::string>> WholeFormatHeaders(uint16_t width, uint16_t height);

// A TIFF written by libtiff in `mode` ("w", or "w8" for BigTIFF): `write` sets its tags and
// writes its pixels, as libtiff's own tools do.
std::string WriteTiff(const char* mode, const std::function<void(struct tiff*)>& write);
// Sets the tags of an 8-bit RGB picture of `samples` samples a pixel (3, or 4 with an extra
// sample whose kind the caller sets), its samples interleaved, for WriteTiff's `write`.
void SetRgbTags(struct tiff* tiff, uint32_t width, uint32_t height, uint16_t samples);

// The first picture of `bytes` as libtiff reads it whole (TIFFReadRGBAImageOriented, top-left
// first, stopping at an error): ABGR pixels of `width` x `height`, none when it cannot.
std::vector<uint32_t> LibtiffRaster(const std::string& bytes, uint32_t& width, uint32_t& height);

// A little-endian TIFF of one directory, written byte by byte: `entries` (tag, type: 3 short
// or 4 long, one value each; StripOffsets and StripByteCounts added for `data`, its one strip),
// in the order given. `big` writes it as a BigTIFF (8-byte offsets and counts, type 16 for
// the strip's).
struct TiffEntry_t {
    uint16_t tag, type;
    uint32_t value;
};
std::string CraftedTiff(const std::vector<TiffEntry_t>& entries, const std::string& data, bool big = false);

// An all-white page of fax group 4 of `width` x `height` in one strip, as libtiff writes it:
// a bit a row, its decoding's cost the pixels'.
std::string FaxPage(uint32_t width, uint32_t height);

// An 8-bit YCbCr TIFF of `width` x `height` subsampled 4 x 4, as libtiff writes its blocks (16
// lumas, then the two chromas), in strips of `stripRows` rows: neutral chroma, so that each
// pixel is the grey of its luma, Grey44Luma(x, y).
std::string Grey44Tiff(uint32_t width, uint32_t height, uint32_t stripRows, uint16_t compression);
uint8_t Grey44Luma(uint32_t x, uint32_t y);

// An interleaved bitmap (IFF ILBM) of the bitmap header chunks of `sizes` (`planes` each,
// ByteRun1-coded when asked), a colour map of two colours when asked, then a body of `body`.
std::string Ilbm(const std::vector<std::pair<uint16_t, uint16_t>>& sizes, int planes, bool runLength, bool colours,
                 const std::string& body);

// A bitmap of a few hundred bytes that the picture reader takes about two seconds of processor
// time to decode (10000 x 10000 of 24 planes in runs, at the default pixel limit): longer than
// the page path waits before it shows its wait dialog, on a fast machine too, and within the
// reader's processor limit. Eight planes take about half of it, too near that delay.
std::string PastThePageWait();

// The crafted pictures of the formats the toolkit's reader decodes whole that read their
// size otherwise than a glance at their header would: each with its name.
std::vector<std::pair<std::string, std::string>> WholeFormatTricks();

// What the program may take for a picture that its reader decodes: the picture goes to the
// reader, what comes back is the place's.
constexpr int64_t READER_GROWTH = 100ll << 20;

// A PNG chunk with its length and CRC.
std::string PngChunk(const char* type, const std::string& data);

constexpr int64_t MAX_GROWTH = 200ll << 20;
constexpr double MAX_SECONDS = 2.0;
// An interlaced picture, whose every block of pixels is summed until its last pass, shown in
// the largest place.
constexpr int64_t MAX_INTERLACED_GROWTH = 100ll << 20;
// A TIFF, decoded a band of rows at a time into the place, in every build.
constexpr int64_t TIFF_GROWTH = 100ll << 20;
// A header alone, refused before anything is decoded, in every build: less than its picture's
// smallest form would take.
constexpr int64_t HEADER_GROWTH = 48ll << 20;

// What `run` costs: the kernel's high-water mark of resident memory, reset before it runs.
Cost_t Measure(const std::function<void()>& run);

// Expects `cost` within the picture's own bound, and within MAX_GROWTH and MAX_SECONDS except
// in a sanitized build, where memory and time say little about the program.
void ExpectBounded(const Cost_t& cost, const Picture_t& picture);
bool Sanitized();

}  // namespace craftedpictures
