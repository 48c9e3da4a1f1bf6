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
#include <span>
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

// What a header announces: its pixels, and the fewest bytes of data that a sound file of
// them holds (uncompressed: every row; run-length and other coded forms: the format's largest
// ratio), against the bytes the file holds from where its data begins.
struct Announced_t {
    uint64_t pixels = 0;
    uint64_t needed = 0;
    uint64_t held = 0;
};
using Header_t = std::optional<Announced_t>;

uint64_t Times(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

uint64_t Ceil(uint64_t a, uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

Header_t Announce(Bytes& bytes, uint64_t width, uint64_t height, uint64_t needed, uint64_t held)
{
    if (!bytes.ok || width == 0 || height == 0)
        return std::nullopt;
    return Announced_t{width * height, needed, held};
}

// The bytes of `rows` rows of `bits` bits each, each row padded to `align` bytes.
uint64_t Rows(uint64_t rows, uint64_t bits, uint64_t align)
{
    return Times(Ceil(bits, 8 * align) * align, rows);
}

// The first directory, which is the one the loader reads. The strips' bytes, by compression:
// none, PackBits (128 bytes in 2), LZW (at most 3837 bytes a 12-bit code), deflate (zlib's
// 1032 to 1), JPEG (a block of 64 pixels in a bit at least), CCITT modified Huffman (byte-
// aligned rows, 2560 pixels in 11 bits at most). Fax groups 3 and 4 code a row like the one
// before it in a bit, whatever its width: a row a bit. Other compressions are bounded by the
// pixel limit alone.
Header_t TiffPixels(Bytes& bytes)
{
    const bool little = bytes.Matches(0, "II");
    const auto u16 = [&](size_t at) { return little ? bytes.Le16(at) : bytes.Be16(at); };
    const auto u32 = [&](size_t at) { return little ? bytes.Le32(at) : bytes.Be32(at); };
    const size_t directory = u32(4);
    const uint32_t count = u16(directory);
    uint64_t width = 0, height = 0, depth = 1, samples = 1, compression = 1;
    for (uint32_t entry = 0; bytes.ok && entry < count; ++entry) {
        const size_t at = directory + 2 + 12 * static_cast<size_t>(entry);
        const uint32_t tag = u16(at), type = u16(at + 2);
        const uint64_t value = type == 3 ? u16(at + 8) : type == 4 ? u32(at + 8) : 0;
        switch (tag) {
        case 256: width = value; break;
        case 257: height = value; break;
        // Past two values the entry holds where they are.
        case 258: depth = type == 3 && u32(at + 4) > 2 ? u16(u32(at + 8)) : value; break;
        case 259: compression = value; break;
        case 277: samples = value; break;
        default: break;
        }
    }
    const uint64_t raw = Rows(height, Times(width, std::max<uint64_t>(depth, 1) * std::max<uint64_t>(samples, 1)), 1);
    const uint64_t pixels = Times(width, height);
    uint64_t needed = 0;
    switch (compression) {
    case 1: needed = raw; break;
    case 32773: needed = Times(Ceil(raw, 128), 2); break;
    case 5: needed = Ceil(Times(raw, 3), 2 * 3837); break;
    case 8:
    case 32946: needed = Ceil(raw, 1032); break;
    case 6:
    case 7: needed = Ceil(pixels, 64 * 8); break;
    case 2: needed = Times(height, std::max<uint64_t>(1, Ceil(width / 2560 * 11, 8))); break;
    case 3:
    case 4: needed = Ceil(height, 8); break;
    default: break;
    }
    return Announce(bytes, width, height, needed, bytes.Size());
}

// What the header of a picture of `type`, read by the toolkit's loader, announces; none when
// it cannot be read.
Header_t AnnouncedPixels(wxBitmapType type, const Buffer& buffer)
{
    Bytes bytes(static_cast<const unsigned char*>(buffer.GetDataPtr()), buffer.GetSize());
    switch (type) {
    case wxBITMAP_TYPE_TIFF: return TiffPixels(bytes);
    default: return std::nullopt;  // animated cursors and handlers added by others
    }
}

}  // namespace

uint64_t MaxImagePixels()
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

namespace {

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
    const uint64_t limit = MaxImagePixels();
    const auto* data = static_cast<const unsigned char*>(bytes.GetDataPtr());
    std::optional<PictureRead_t> read;
    switch (chosen->GetType()) {
    case wxBITMAP_TYPE_PNG: read = DecodePng(data, bytes.GetSize(), place, limit); break;
    case wxBITMAP_TYPE_JPEG: read = DecodeJpeg(data, bytes.GetSize(), place, limit); break;
    case wxBITMAP_TYPE_GIF: read = DecodeGif(data, bytes.GetSize(), place, limit); break;
    case wxBITMAP_TYPE_BMP:
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR:
    case wxBITMAP_TYPE_TGA:
    case wxBITMAP_TYPE_PNM:
    case wxBITMAP_TYPE_PCX:
    case wxBITMAP_TYPE_IFF:
    case wxBITMAP_TYPE_XPM: read = DecodeInReader(data, bytes.GetSize(), chosen->GetType(), place, limit); break;
    default: break;
    }
    if (read) {
        // Each library, and the reader's limits, bound what it decodes where it reads.
        if (!read->image.IsOk())
            return Refused(name + " that its loader refuses" + (read->reason.empty() ? "" : ": " + read->reason));
        stored = read->stored;
        return read->image;
    }
    const Header_t announced = AnnouncedPixels(chosen->GetType(), bytes);
    if (!announced)
        return Refused(name + " whose size cannot be read");
    if (announced->pixels > limit)
        return Refused(std::to_string(announced->pixels) + " pixels announced, more than " + std::to_string(limit));
    // The loader allocates the whole picture before it reads a row.
    if (announced->needed > announced->held)
        return Refused(name + " of " + std::to_string(announced->pixels) + " pixels announced in " +
                       std::to_string(announced->held) + " bytes of data, fewer than the " +
                       std::to_string(announced->needed) + " they take");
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
    // A place is bounded as a picture is: an enlarged one costs what it is brought to.
    if (bytes.GetSize() > 0 && fit == ImageFit_t::Exactly && !place.Whole() &&
        static_cast<uint64_t>(size.x) * static_cast<uint64_t>(size.y) > MaxImagePixels())
        return Refused("a place of " + std::to_string(size.x) + " x " + std::to_string(size.y) + " pixels, more than " +
                       std::to_string(MaxImagePixels()));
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
