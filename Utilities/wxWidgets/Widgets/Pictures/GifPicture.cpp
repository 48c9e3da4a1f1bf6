#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct GifSource_t {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GifSource_t*>(gif->UserData);
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), source->size - source->at);
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

std::string GifFailure(const GifFileType* gif)
{
    const char* text = GifErrorString(gif->Error);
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
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
            order.push_back(y);
    return order;
}

wxImage ReadGifFrame(GifFileType* gif, int transparent, const PicturePlace_t& place, uint64_t maxPixels,
                  std::string& reason)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        reason = GifFailure(gif);
        return wxImage();
    }
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 ||
        static_cast<uint64_t>(frame.Width) * static_cast<uint64_t>(frame.Height) > maxPixels) {
        reason = "a frame of no pixels or more than the limit";
        return wxImage();
    }
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    PictureRows rows(static_cast<uint32_t>(frame.Width), static_cast<uint32_t>(frame.Height), place, transparent >= 0,
                     !frame.Interlace);
    if (!rows.IsOk()) {
        reason = "no memory for the picture";
        return wxImage();
    }
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    std::vector<uint8_t> rgba(4 * line.size());
    for (int y : GifStreamRows(frame.Height, frame.Interlace)) {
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
            out[3] = index == transparent ? 0 : 255;
        }
        rows.Put(static_cast<uint32_t>(y), rgba.data(), static_cast<uint32_t>(line.size()));
    }
    return rows.Take();
}

}  // namespace

wxImage DecodeGif(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels,
                  std::string& reason)
{
    GifSource_t source{data, size};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadGifBytes, &error);
    if (gif == nullptr) {
        const char* text = GifErrorString(error);
        reason = text != nullptr ? text : "no GIF";
        return wxImage();
    }
    wxImage image;
    int transparent = -1;
    for (bool done = false; !done;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            reason = GifFailure(gif);
            break;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            image = ReadGifFrame(gif, transparent, place, maxPixels, reason);
            done = true;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                reason = GifFailure(gif);
                break;
            }
            GraphicsControlBlock control;
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
                DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    reason = GifFailure(gif);
                    done = true;
                    break;
                }
            }
        } else {
            reason = "no frame";
            done = true;
        }
    }
    DGifCloseFile(gif, &error);
    return image;
}
