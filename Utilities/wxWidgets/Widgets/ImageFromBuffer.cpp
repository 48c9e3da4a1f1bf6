#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"

#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr uint64_t DEFAULT_MAX_PIXELS = 100'000'000;

// Bounds-checked reads of the header bytes; a read past the end makes `ok` false for good.
class Bytes {
public:
    Bytes(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

    bool Has(size_t offset, size_t length) const { return offset <= m_size && length <= m_size - offset; }
    uint32_t Le16(size_t at) { return Has(at, 2) ? m_data[at] | m_data[at + 1] << 8 : Fail(); }
    uint32_t Be16(size_t at) { return Has(at, 2) ? m_data[at] << 8 | m_data[at + 1] : Fail(); }
    uint32_t Le32(size_t at) { return Has(at, 4) ? Le16(at) | Le16(at + 2) << 16 : Fail(); }
    uint32_t Be32(size_t at) { return Has(at, 4) ? Be16(at) << 16 | Be16(at + 2) : Fail(); }
    bool Matches(size_t at, const char* text) const
    {
        const size_t length = std::strlen(text);
        return Has(at, length) && std::memcmp(m_data + at, text, length) == 0;
    }
    size_t Size() const { return m_size; }
    const char* Text() const { return reinterpret_cast<const char*>(m_data); }

    bool ok = true;

private:
    uint32_t Fail()
    {
        ok = false;
        return 0;
    }

    const unsigned char* m_data;
    size_t m_size;
};

using Pixels_t = std::optional<uint64_t>;

Pixels_t Area(Bytes& bytes, uint64_t width, uint64_t height)
{
    if (!bytes.ok || width == 0 || height == 0)
        return std::nullopt;
    return width * height;
}

// A device-independent bitmap header at `at` (BMP files, icons and cursors). A negative
// height is a top-down picture; `halfHeight` for icons, whose height counts the mask too.
Pixels_t DibPixels(Bytes& bytes, size_t at, bool halfHeight)
{
    const uint32_t headerSize = bytes.Le32(at);
    int64_t width = 0, height = 0;
    if (headerSize == 12) {
        width = bytes.Le16(at + 4);
        height = bytes.Le16(at + 6);
    } else if (headerSize >= 16) {
        width = static_cast<int32_t>(bytes.Le32(at + 4));
        height = static_cast<int32_t>(bytes.Le32(at + 8));
    } else {
        return std::nullopt;
    }
    // The most negative height has no positive counterpart in the loader's arithmetic.
    if (width <= 0 || height == INT32_MIN)
        return std::nullopt;
    height = std::llabs(height);
    return Area(bytes, static_cast<uint64_t>(width), static_cast<uint64_t>(halfHeight ? height / 2 : height));
}

// The largest entry: the loader picks one of them. An entry may be a PNG picture, whose
// size the loader takes from its header chunk.
Pixels_t IconPixels(Bytes& bytes)
{
    const uint32_t count = bytes.Le16(4);
    if (!bytes.ok || count == 0)
        return std::nullopt;
    uint64_t largest = 0;
    for (uint32_t entry = 0; entry < count; ++entry) {
        const size_t offset = bytes.Le32(6 + 16 * entry + 12);
        Pixels_t pixels;
        if (!bytes.Matches(offset, "\x89PNG"))
            pixels = DibPixels(bytes, offset, true);
        else if (bytes.Matches(offset + 12, "IHDR"))
            pixels = Area(bytes, bytes.Be32(offset + 16), bytes.Be32(offset + 20));
        if (!pixels)
            return std::nullopt;
        largest = std::max(largest, *pixels);
    }
    return largest;
}

// Two decimal numbers after the magic, between blanks and comments.
Pixels_t PnmPixels(Bytes& bytes)
{
    uint64_t values[2] = {};
    size_t at = 2;
    for (uint64_t& value : values) {
        while (bytes.Has(at, 1)) {
            const char c = bytes.Text()[at];
            if (c == '#') {
                while (bytes.Has(at, 1) && bytes.Text()[at] != '\n')
                    ++at;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++at;
            } else {
                break;
            }
        }
        size_t digits = 0;
        for (; bytes.Has(at, 1) && bytes.Text()[at] >= '0' && bytes.Text()[at] <= '9' && digits < 10; ++at, ++digits)
            value = value * 10 + static_cast<uint64_t>(bytes.Text()[at] - '0');
        if (digits == 0)
            return std::nullopt;
    }
    return Area(bytes, values[0], values[1]);
}

Pixels_t PcxPixels(Bytes& bytes)
{
    const uint32_t xMin = bytes.Le16(4), yMin = bytes.Le16(6), xMax = bytes.Le16(8), yMax = bytes.Le16(10);
    if (xMax < xMin || yMax < yMin)
        return std::nullopt;
    return Area(bytes, xMax - xMin + 1, yMax - yMin + 1);
}

// The first directory, which is the one the loader reads.
Pixels_t TiffPixels(Bytes& bytes)
{
    const bool little = bytes.Matches(0, "II");
    const auto u16 = [&](size_t at) { return little ? bytes.Le16(at) : bytes.Be16(at); };
    const auto u32 = [&](size_t at) { return little ? bytes.Le32(at) : bytes.Be32(at); };
    const size_t directory = u32(4);
    const uint32_t count = u16(directory);
    uint64_t width = 0, height = 0;
    for (uint32_t entry = 0; bytes.ok && entry < count; ++entry) {
        const size_t at = directory + 2 + 12 * static_cast<size_t>(entry);
        const uint32_t tag = u16(at), type = u16(at + 2);
        if (tag != 256 && tag != 257)
            continue;
        const uint64_t value = type == 3 ? u16(at + 8) : type == 4 ? u32(at + 8) : 0;
        (tag == 256 ? width : height) = value;
    }
    return Area(bytes, width, height);
}

Pixels_t TgaPixels(Bytes& bytes)
{
    return Area(bytes, bytes.Le16(12), bytes.Le16(14));
}

// The bitmap header chunk of an interleaved bitmap.
Pixels_t IffPixels(Bytes& bytes)
{
    for (size_t at = 12; bytes.ok && bytes.Has(at, 8);) {
        const uint32_t length = bytes.Be32(at + 4);
        if (bytes.Matches(at, "BMHD"))
            return Area(bytes, bytes.Be16(at + 8), bytes.Be16(at + 10));
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }
    return std::nullopt;
}

// The first string of the source: "<width> <height> <colours> <characters per pixel>".
Pixels_t XpmPixels(Bytes& bytes)
{
    const std::string text(bytes.Text(), std::min<size_t>(bytes.Size(), 4096));
    const size_t quote = text.find('"');
    if (quote == std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long width = std::strtoull(text.c_str() + quote + 1, &end, 10);
    const unsigned long long height = std::strtoull(end, &end, 10);
    return Area(bytes, width, height);
}

// The pixels the header of a picture of `type`, read by the toolkit's loader, announces; none
// when they cannot be read.
Pixels_t AnnouncedPixels(wxBitmapType type, const Buffer& buffer)
{
    Bytes bytes(static_cast<const unsigned char*>(buffer.GetDataPtr()), buffer.GetSize());
    switch (type) {
    case wxBITMAP_TYPE_BMP: return DibPixels(bytes, 14, false);
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR: return IconPixels(bytes);
    case wxBITMAP_TYPE_PNM: return PnmPixels(bytes);
    case wxBITMAP_TYPE_PCX: return PcxPixels(bytes);
    case wxBITMAP_TYPE_TIFF: return TiffPixels(bytes);
    case wxBITMAP_TYPE_TGA: return TgaPixels(bytes);
    case wxBITMAP_TYPE_IFF: return IffPixels(bytes);
    case wxBITMAP_TYPE_XPM: return XpmPixels(bytes);
    default: return std::nullopt;  // animated cursors and handlers added by others
    }
}

uint64_t MaxPixels()
{
    try {
        if (ConfigurationManager::KeyExists("General", "MaxImagePixels")) {
            const std::string text = ConfigurationManager::ReadString("General", "MaxImagePixels").GetCString();
            char* end = nullptr;
            const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
            if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && *end == '\0' && value > 0)
                return value;
        }
    } catch (const MyException&) {
        // No readable configuration: the default holds.
    }
    return DEFAULT_MAX_PIXELS;
}

wxImage Refused(const std::string& reason)
{
    MyException::Log("Image", MyException::ERROR, MyString("Picture not shown: %s", reason.c_str()));
    return wxImage();
}

// ImageFromBuffer's decoding, for `place`: reduced while read where a library of the format
// reads it, else whole. `stored` is the stored picture's size.
wxImage Decode(const Buffer& bytes, const PicturePlace_t& place, wxSize& stored)
{
    if (bytes.GetSize() == 0)
        return wxImage();
    wxMemoryInputStream stream(bytes.GetDataPtr(), bytes.GetSize());
    // Undecodable bytes are an invalid image, not a message box.
    wxLogNull quiet;
    // The handler the toolkit would choose, in its own order.
    wxImageHandler* chosen = nullptr;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node != nullptr && chosen == nullptr;
         node = node->GetNext()) {
        wxImageHandler* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            chosen = handler;
    }
    if (chosen == nullptr)
        return Refused("no image format recognised");
    const std::string name(chosen->GetName().utf8_str());
    const uint64_t limit = MaxPixels();
    const auto* data = static_cast<const unsigned char*>(bytes.GetDataPtr());
    std::optional<PictureRead_t> read;
    switch (chosen->GetType()) {
    case wxBITMAP_TYPE_PNG: read = DecodePng(data, bytes.GetSize(), place, limit); break;
    case wxBITMAP_TYPE_JPEG: read = DecodeJpeg(data, bytes.GetSize(), place, limit); break;
    case wxBITMAP_TYPE_GIF: read = DecodeGif(data, bytes.GetSize(), place, limit); break;
    default: break;
    }
    if (read) {
        // Each library bounds what it decodes by the size it reads from the header.
        if (!read->image.IsOk())
            return Refused(name + " that its loader refuses" + (read->reason.empty() ? "" : ": " + read->reason));
        stored = read->stored;
        return read->image;
    }
    const Pixels_t pixels = AnnouncedPixels(chosen->GetType(), bytes);
    if (!pixels)
        return Refused(name + " whose size cannot be read");
    if (*pixels > limit)
        return Refused(std::to_string(*pixels) + " pixels announced, more than " + std::to_string(limit));
    wxImage image;
    if (!image.LoadFile(stream, chosen->GetType()))
        return Refused(name + " that its loader refuses");
    stored = image.GetSize();
    return image;
}

}  // namespace

wxImage ImageFromBuffer(const Buffer& bytes)
{
    wxSize stored;
    return Decode(bytes, PicturePlace_t{}, stored);
}

wxImage ImageFromBuffer(const Buffer& bytes, const wxSize& size, ImageFit_t fit)
{
    const PicturePlace_t place{size, fit};
    wxSize stored;
    wxImage image = Decode(bytes, place, stored);
    if (!image.IsOk() || place.Whole())
        return image;
    // The fit of the stored picture, whatever the reduction kept.
    const wxSize target = place.Target(stored.x, stored.y);
    if (target != image.GetSize())
        image.Rescale(target.x, target.y, wxIMAGE_QUALITY_HIGH);
    return image;
}
