#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// What libpng allocates for one chunk outside the pixels, and how many ancillary chunks it
// keeps: far above what a picture's own chunks need.
constexpr png_alloc_size_t CHUNK_MALLOC_MAX = 1 << 20;
constexpr png_uint_32 CHUNK_CACHE_MAX = 64;
constexpr png_uint_32 SIDE_MAX = 1'000'000;

// Only plain data lives across libpng's long jumps: the frames they leave are libpng's and
// the two functions below, which hold nothing that needs destroying.
struct PngRead_t {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    char message[160] = "";
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    bool alpha = false, interlaced = false;
};

void ReadPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto* read = static_cast<PngRead_t*>(png_get_io_ptr(png));
    if (length > read->size - read->at)
        png_error(png, "the data ends early");
    std::memcpy(out, read->data + read->at, length);
    read->at += length;
}

void PngError(png_structp png, png_const_charp message)
{
    auto* read = static_cast<PngRead_t*>(png_get_error_ptr(png));
    std::snprintf(read->message, sizeof read->message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool ReadPngHeader(PngRead_t& read, uint64_t maxPixels)
{
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    png_set_read_fn(read.png, &read, ReadPngBytes);
    png_set_user_limits(read.png, SIDE_MAX, SIDE_MAX);
    png_set_chunk_malloc_max(read.png, CHUNK_MALLOC_MAX);
    png_set_chunk_cache_max(read.png, CHUNK_CACHE_MAX);
    // Text, profiles and the rest are never read: nothing here shows them.
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(read.png, read.info);
    read.width = png_get_image_width(read.png, read.info);
    read.height = png_get_image_height(read.png, read.info);
    if (static_cast<uint64_t>(read.width) * read.height > maxPixels) {
        std::snprintf(read.message, sizeof read.message, "more pixels than the limit");
        return false;
    }
    const int colour = png_get_color_type(read.png, read.info);
    read.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0;
    read.interlaced = png_get_interlace_type(read.png, read.info) == PNG_INTERLACE_ADAM7;
    // Every pixel as 8-bit RGBA.
    png_set_expand(read.png);
    png_set_strip_16(read.png);
    png_set_gray_to_rgb(read.png);
    if (!read.alpha)
        png_set_filler(read.png, 0xFF, PNG_FILLER_AFTER);
    // Interlaced passes are read as the reduced pictures they are, not combined by libpng,
    // which would need the whole picture.
    png_read_update_info(read.png, read.info);
    if (png_get_rowbytes(read.png, read.info) != static_cast<size_t>(read.width) * 4) {
        std::snprintf(read.message, sizeof read.message, "an unexpected row layout");
        return false;
    }
    return true;
}

bool ReadPngPixels(PngRead_t& read, PictureRows& rows, png_bytep row)
{
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    if (!read.interlaced) {
        for (png_uint_32 y = 0; y < read.height; ++y) {
            png_read_row(read.png, row, nullptr);
            rows.Put(y, row, read.width);
        }
        return true;
    }
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(read.width, pass), lines = PNG_PASS_ROWS(read.height, pass);
        if (columns == 0 || lines == 0)
            continue;  // libpng skips empty passes too
        for (png_uint_32 line = 0; line < lines; ++line) {
            png_read_row(read.png, row, nullptr);
            rows.Put(PNG_ROW_FROM_PASS_ROW(line, pass), row, columns, PNG_PASS_START_COL(pass),
                     PNG_PASS_COL_OFFSET(pass));
        }
    }
    return true;
}

}  // namespace

wxImage DecodePng(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels,
                  std::string& reason)
{
    PngRead_t read{data, size};
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, PngError, PngWarning);
    if (read.png != nullptr)
        read.info = png_create_info_struct(read.png);
    wxImage image;
    if (read.info == nullptr) {
        reason = "no memory for libpng";
    } else if (!ReadPngHeader(read, maxPixels)) {
        reason = read.message;
    } else {
        PictureRows rows(read.width, read.height, place, read.alpha, !read.interlaced);
        std::vector<png_byte> row(static_cast<size_t>(read.width) * 4);
        if (!rows.IsOk())
            reason = "no memory for the picture";
        else if (!ReadPngPixels(read, rows, row.data()))
            reason = read.message;
        else
            image = rows.Take();
    }
    png_destroy_read_struct(&read.png, read.info != nullptr ? &read.info : nullptr, nullptr);
    return image;
}
