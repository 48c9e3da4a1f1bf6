#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <optional>

#include "Utilities/wxWidgets/Widgets/Pictures/PictureOrientation.h"

namespace {

// What libpng allocates for one chunk outside the pixels, and how many ancillary chunks it
// keeps: far above what a picture's own chunks need.
constexpr png_alloc_size_t CHUNK_MALLOC_MAX = 1 << 20;
constexpr png_uint_32 CHUNK_CACHE_MAX = 64;
constexpr png_uint_32 SIDE_MAX = 1'000'000;
// The data is given to libpng a piece at a time, so that reading stops soon after the last
// row: the rest of an IDAT stream past the pixels is never inflated.
constexpr size_t PIECE = 64 << 10;

// Only plain data lives across libpng's long jumps: the frames they leave are libpng's, the
// callbacks below and FeedPng, which hold nothing that needs destroying. The rows live in
// DecodePng's frame, above them.
struct PngRead_t {
    const PicturePlace_t& place;
    uint64_t maxPixels;
    std::optional<PictureRows>& rows;
    uint16_t orientation = 1;
    char message[160] = "";
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    bool interlaced = false;
    uint64_t rowsLeft = 0;  // over every pass that holds pixels
};

PngRead_t& PngReadOf(png_structp png)
{
    return *static_cast<PngRead_t*>(png_get_progressive_ptr(png));
}

void PngError(png_structp png, png_const_charp message)
{
    auto* read = static_cast<PngRead_t*>(png_get_error_ptr(png));
    std::snprintf(read->message, sizeof read->message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Stops the reading with `message`.
[[noreturn]] void PngRefuse(PngRead_t& read, const char* message)
{
    std::snprintf(read.message, sizeof read.message, "%s", message);
    png_longjmp(read.png, 1);
}

// The header is read: bound the picture by its size, ask for 8-bit RGBA rows and make the
// kept picture before the first row comes.
void PngHeaderRead(png_structp png, png_infop info)
{
    PngRead_t& read = PngReadOf(png);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &read.width, &read.height, &depth, &colour, &interlace, nullptr, nullptr);
    if (static_cast<uint64_t>(read.width) * read.height > read.maxPixels)
        PngRefuse(read, "more pixels than the limit");
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    read.interlaced = interlace == PNG_INTERLACE_ADAM7;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Interlaced passes come as the reduced pictures they are, not combined by libpng, which
    // would need the whole picture.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(read.width) * 4)
        PngRefuse(read, "an unexpected row layout");
    for (int pass = 0; pass < (read.interlaced ? 7 : 1); ++pass) {
        const png_uint_32 columns = read.interlaced ? PNG_PASS_COLS(read.width, pass) : read.width;
        const png_uint_32 lines = read.interlaced ? PNG_PASS_ROWS(read.height, pass) : read.height;
        // libpng skips a pass without pixels.
        if (columns > 0 && lines > 0)
            read.rowsLeft += lines;
    }
    bool made = false;
    try {
        read.rows.emplace(read.width, read.height, StoredTarget(read.place, read.width, read.height, read.orientation),
                          alpha, !read.interlaced);
        made = read.rows->IsOk();
    } catch (const std::bad_alloc&) {
    }
    if (!made)
        PngRefuse(read, "no memory for the picture");
}

void PngRowRead(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    PngRead_t& read = PngReadOf(png);
    if (row == nullptr || read.rowsLeft == 0)
        return;
    if (read.interlaced)
        read.rows->Put(PNG_ROW_FROM_PASS_ROW(number, pass), row, PNG_PASS_COLS(read.width, pass),
                       PNG_PASS_START_COL(pass), PNG_PASS_COL_OFFSET(pass));
    else
        read.rows->Put(number, row, read.width);
    --read.rowsLeft;
}

bool FeedPng(PngRead_t& read, const unsigned char* data, size_t size)
{
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    png_set_user_limits(read.png, SIDE_MAX, SIDE_MAX);
    png_set_chunk_malloc_max(read.png, CHUNK_MALLOC_MAX);
    png_set_chunk_cache_max(read.png, CHUNK_CACHE_MAX);
    // Text, profiles and the rest are never read: nothing here shows them.
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_progressive_read_fn(read.png, &read, PngHeaderRead, PngRowRead, nullptr);
    for (size_t at = 0; at < size && (!read.rows || read.rowsLeft > 0); at += PIECE)
        png_process_data(read.png, read.info, const_cast<png_bytep>(data + at), std::min(PIECE, size - at));
    if (!read.rows || read.rowsLeft > 0) {
        std::snprintf(read.message, sizeof read.message, "the data ends early");
        return false;
    }
    return true;
}

}  // namespace

PictureRead_t DecodePng(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels)
{
    PictureRead_t result;
    std::optional<PictureRows> rows;
    // Read ahead of the pixels: the eXIf chunk may come after them.
    PngRead_t read{place, maxPixels, rows, PngExifOrientation(data, size)};
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, PngError, PngWarning);
    if (read.png != nullptr)
        read.info = png_create_info_struct(read.png);
    if (read.info == nullptr) {
        result.reason = "no memory for libpng";
    } else {
        const bool complete = FeedPng(read, data, size);
        if (read.width > 0)
            result.stored = Transposed(read.orientation) ? wxSize(static_cast<int>(read.height), static_cast<int>(read.width))
                                                         : wxSize(static_cast<int>(read.width), static_cast<int>(read.height));
        if (complete)
            result.image = Upright(rows->Take(), read.orientation);
        else
            result.reason = read.message;
    }
    png_destroy_read_struct(&read.png, read.info != nullptr ? &read.info : nullptr, nullptr);
    return result;
}
