/*
 * Decodes the first frame of a GIF held in memory into an image, by way of giflib. DecodeGif walks
 * the records to that frame, checks its size and LZW code size, and only then reads its lines,
 * turned to RGBA, into a PictureRows that brings them to the place's size. Two readers are opened
 * on the same bytes, each with a position of its own: one is used up learning the code size, while
 * the other stays at the frame's first code for the lines. A failure leaves the image invalid and
 * its cause in the reason text.
 */
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// What giflib reads from, reached through its UserData. The bytes are borrowed and must outlive
// the reader; `at` never passes `size`, so `size - at` cannot wrap.
struct GifSource_t {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
};

// giflib's read callback. Near the end it gives fewer bytes than asked, which giflib takes as a
// read error, so data cut short is refused.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GifSource_t*>(gif->UserData);
    // With 10 bytes, 8 of them read, a request for 5 gives 2; a negative length gives 0.
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), source->size - source->at);
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

std::string GifFailure(const GifFileType* gif)
{
    const char* text = GifErrorString(gif->Error);
    // The fallback keeps a failure's reason from being empty, which FirstGifCodeSize would take
    // for success.
    return text != nullptr ? text : "damaged data";
}

// The rows of the frame giflib is positioned at, in the order the stream holds them.
std::vector<int> GifStreamRows(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // Four passes that together give each row once: for a height of 10, rows 0 8, then 4, then 2
    // 6, then 1 3 5 7 9.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
            order.push_back(y);
    return order;
}

// Reads `gif` up to its first frame and that frame's descriptor; the transparent index of a
// graphic control extension before it, or -1, in `transparent`. False, with `reason`, when
// giflib refuses the data or there is no frame.
bool ToFirstGifFrame(GifFileType* gif, int& transparent, std::string& reason)
{
    transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            reason = GifFailure(gif);
            return false;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                reason = GifFailure(gif);
                return false;
            }
            return true;
        }
        // The trailer comes here too: a GIF that ends before any image has no frame.
        if (type != EXTENSION_RECORD_TYPE) {
            reason = "no frame";
            return false;
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
            reason = GifFailure(gif);
            return false;
        }
        GraphicsControlBlock control;
        // A block's first byte is its length, its data follow. Of several control extensions the
        // last before the frame counts, and one without transparency sets -1 again.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
            DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        // The extension's remaining blocks have to be read up to the null one before the next
        // record can be.
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                reason = GifFailure(gif);
                return false;
            }
        }
    }
}

// A GIF opened on `data` by giflib, closed when it goes.
class GifReader {
public:
    GifReader(const unsigned char* data, size_t size) : m_source{data, size}
    {
        int error = 0;
        m_gif = DGifOpen(&m_source, ReadGifBytes, &error);
        if (m_gif == nullptr) {
            const char* text = GifErrorString(error);
            m_failure = text != nullptr ? text : "no GIF";
        }
    }
    ~GifReader()
    {
        if (m_gif != nullptr)
            DGifCloseFile(m_gif, nullptr);
    }
    // giflib holds the address of m_source, and the destructor closes m_gif: a copy would read
    // through another object's source and close the file twice.
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;

    // Null, with the reason in Failure(), when giflib cannot open the data.
    GifFileType* Get() const { return m_gif; }
    const std::string& Failure() const { return m_failure; }

private:
    GifSource_t m_source;
    GifFileType* m_gif = nullptr;
    std::string m_failure;
};

// The LZW code size of the first frame. giflib gives it only with the frame's first block of
// codes, which its line reader cannot take back: the frame is reached a first time for it
// alone. -1, with `reason`, when the frame cannot be reached.
int FirstGifCodeSize(const unsigned char* data, size_t size, std::string& reason)
{
    GifReader reader(data, size);
    int transparent = -1, codeSize = -1;
    GifByteType* block = nullptr;
    if (reader.Get() == nullptr)
        reason = reader.Failure();
    else if (ToFirstGifFrame(reader.Get(), transparent, reason) &&
             DGifGetCode(reader.Get(), &codeSize, &block) == GIF_ERROR)
        reason = GifFailure(reader.Get());
    // Success is told by `reason` alone, so it must be empty on entry.
    return reason.empty() ? codeSize : -1;
}

wxImage ReadGifFrame(GifFileType* gif, int transparent, const PicturePlace_t& place, std::string& reason)
{
    const GifImageDesc& frame = gif->Image;
    // The frame's own colours come before the global ones; with neither, every pixel is black.
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    PictureRows rows(static_cast<uint32_t>(frame.Width), static_cast<uint32_t>(frame.Height),
                     place.Target(frame.Width, frame.Height), transparent >= 0, !frame.Interlace);
    if (!rows.IsOk()) {
        reason = "no memory for the picture";
        return wxImage();
    }
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    std::vector<uint8_t> rgba(4 * line.size());
    for (int y : GifStreamRows(frame.Height, frame.Interlace)) {
        // One bad line loses the picture: the rows already put are thrown away with `rows`.
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
            reason = GifFailure(gif);
            return wxImage();
        }
        for (size_t x = 0; x < line.size(); ++x) {
            const int index = line[x];
            uint8_t* out = &rgba[4 * x];
            if (map != nullptr && index < map->ColorCount) {
                out[0] = map->Colors[index].Red;
                out[1] = map->Colors[index].Green;
                out[2] = map->Colors[index].Blue;
            } else {
                std::fill_n(out, 3, 0);
            }
            // Indices run from 0 to 255, so a `transparent` of -1 matches none and every pixel is
            // opaque.
            out[3] = index == transparent ? 0 : 255;
        }
        rows.Put(static_cast<uint32_t>(y), rgba.data(), static_cast<uint32_t>(line.size()));
    }
    return rows.Take();
}

}  // namespace

PictureRead_t DecodeGif(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels)
{
    PictureRead_t result;
    GifReader reader(data, size);
    int transparent = -1;
    if (reader.Get() == nullptr) {
        result.reason = reader.Failure();
        return result;
    }
    if (!ToFirstGifFrame(reader.Get(), transparent, result.reason))
        return result;
    const GifImageDesc& frame = reader.Get()->Image;
    // Multiplied in 64 bits, as 65535 x 65535 overflows an int, and checked before any memory is
    // taken for the rows.
    if (frame.Width <= 0 || frame.Height <= 0 ||
        static_cast<uint64_t>(frame.Width) * static_cast<uint64_t>(frame.Height) > maxPixels) {
        result.reason = "a frame of no pixels or more than the limit";
        return result;
    }
    // Set before the code size is looked at, so a picture refused for it still carries its size.
    result.stored = wxSize(frame.Width, frame.Height);
    const int codeSize = FirstGifCodeSize(data, size, result.reason);
    if (codeSize < 0)
        return result;
    // Pixels are indices of one byte, so 8 bits is the most a code size can need; a size of 1 or 9
    // is refused here, before a line is read.
    if (codeSize < 2 || codeSize > 8) {
        result.reason = "an LZW code size of " + std::to_string(codeSize);
        return result;
    }
    result.image = ReadGifFrame(reader.Get(), transparent, place, result.reason);
    return result;
}
