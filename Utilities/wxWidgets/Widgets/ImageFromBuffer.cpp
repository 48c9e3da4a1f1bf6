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
    // Set for a picture the toolkit's reader is known to fail on: why.
    const char* unreadable = nullptr;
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

// The bytes of a `size`-byte file from `at` on.
uint64_t From(size_t at, size_t size)
{
    return at < size ? size - at : 0;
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

// A device-independent bitmap header at `at` (BMP files, icons and cursors), whose pixels
// begin at `data`. A negative height is a top-down picture; `halfHeight` for icons, whose
// height counts the mask too. Rows are padded to 4 bytes; a run of RLE8 or RLE4 gives at most
// 255 pixels in 2 bytes.
Header_t DibPixels(Bytes& bytes, size_t at, size_t data, bool halfHeight)
{
    const uint32_t headerSize = bytes.Le32(at);
    int64_t width = 0, height = 0;
    uint32_t depth = 0, compression = 0;
    if (headerSize == 12) {
        width = bytes.Le16(at + 4);
        height = bytes.Le16(at + 6);
        depth = bytes.Le16(at + 10);
    } else if (headerSize >= 16) {
        width = static_cast<int32_t>(bytes.Le32(at + 4));
        height = static_cast<int32_t>(bytes.Le32(at + 8));
        depth = bytes.Le16(at + 14);
        compression = headerSize >= 20 ? bytes.Le32(at + 16) : 0;
    } else {
        return std::nullopt;
    }
    // The most negative height has no positive counterpart in the loader's arithmetic.
    if (width <= 0 || height == INT32_MIN)
        return std::nullopt;
    height = std::llabs(height);
    if (halfHeight)
        height /= 2;
    const auto w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const bool runLength = compression == 1 || compression == 2;
    const uint64_t needed =
        runLength ? Times(Ceil(Times(w, h), 255), 2) : Rows(h, Times(w, std::max<uint32_t>(depth, 1)), 4);
    return Announce(bytes, w, h, needed, From(std::max<size_t>(data, at + headerSize), bytes.Size()));
}

// A PNG's header chunk at `at`: its rows, each led by its filter byte, deflated (at most 1032
// to 1, zlib's bound).
Header_t PngPixels(Bytes& bytes, size_t at)
{
    const uint64_t width = bytes.Be32(at + 16), height = bytes.Be32(at + 20);
    if (!bytes.Has(at + 25, 1))
        return std::nullopt;
    const uint32_t depth = bytes.Text()[at + 24] & 0xFF, colour = bytes.Text()[at + 25] & 0xFF;
    const uint32_t channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const uint64_t raw = Times(height, 1 + Ceil(Times(width, uint64_t{channels} * std::max<uint32_t>(depth, 1)), 8));
    return Announce(bytes, width, height, Ceil(raw, 1032), From(at, bytes.Size()));
}

// Every entry: the loader picks one of them, the largest counted. An entry may be a PNG
// picture, whose size the loader takes from its header chunk.
Header_t IconPixels(Bytes& bytes)
{
    const uint32_t count = bytes.Le16(4);
    if (!bytes.ok || count == 0)
        return std::nullopt;
    Announced_t largest;
    for (uint32_t entry = 0; entry < count; ++entry) {
        const size_t offset = bytes.Le32(6 + 16 * entry + 12);
        Header_t announced;
        if (!bytes.Matches(offset, "\x89PNG"))
            announced = DibPixels(bytes, offset, offset, true);
        else if (bytes.Matches(offset + 12, "IHDR"))
            announced = PngPixels(bytes, offset);
        if (!announced)
            return std::nullopt;
        // A short entry refuses the file, whichever the loader would pick.
        if (announced->needed > announced->held)
            return announced;
        if (announced->pixels > largest.pixels)
            largest = *announced;
    }
    return largest;
}

// The numbers after the magic, between blanks and comments: width and height, then the
// largest sample value but in bitmaps. The data begins one blank after the last of them.
// ASCII forms take at least a digit and a blank a sample (a bitmap's digits need none).
Header_t PnmPixels(Bytes& bytes)
{
    if (!bytes.Has(1, 1))
        return std::nullopt;
    const char form = bytes.Text()[1];
    const bool bitmap = form == '1' || form == '4';
    uint64_t values[3] = {};
    size_t at = 2;
    for (uint64_t& value : std::span(values, bitmap ? 2 : 3)) {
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
    const uint64_t width = values[0], height = values[1], pixels = Times(width, height);
    const uint64_t sample = values[2] > 255 ? 2 : 1;
    uint64_t needed = 0;
    switch (form) {
    case '1': needed = pixels; break;
    case '2': needed = Times(pixels, 2) - 1; break;
    case '3': needed = Times(pixels, 6) - 1; break;
    case '4': needed = Rows(height, width, 1); break;
    case '5': needed = Times(pixels, sample); break;
    default: needed = Times(pixels, 3 * sample); break;
    }
    return Announce(bytes, width, height, needed, From(at + 1, bytes.Size()));
}

// A 128-byte header, then runs of at most 63 bytes of a plane's line in 2 bytes.
Header_t PcxPixels(Bytes& bytes)
{
    const uint32_t xMin = bytes.Le16(4), yMin = bytes.Le16(6), xMax = bytes.Le16(8), yMax = bytes.Le16(10);
    if (!bytes.Has(66, 2) || xMax < xMin || yMax < yMin)
        return std::nullopt;
    const uint64_t width = xMax - xMin + 1, height = yMax - yMin + 1;
    const uint32_t depth = std::max<uint32_t>(bytes.Text()[3] & 0xFF, 1);
    const uint32_t planes = std::max<uint32_t>(bytes.Text()[65] & 0xFF, 1);
    const uint64_t line = std::max<uint64_t>(bytes.Le16(66), Ceil(width * depth, 8)) * planes;
    return Announce(bytes, width, height, Times(Ceil(Times(line, height), 63), 2), From(128, bytes.Size()));
}

// An 18-byte header, an identification, a colour map when one is marked, then the pixels:
// of the uncompressed types, every one; of the run-length ones, at most 128 in a packet of a
// byte and one pixel.
Header_t TgaPixels(Bytes& bytes)
{
    const uint64_t width = bytes.Le16(12), height = bytes.Le16(14);
    if (!bytes.Has(0, 18))
        return std::nullopt;
    const auto byte = [&](size_t at) { return static_cast<uint32_t>(bytes.Text()[at] & 0xFF); };
    const uint32_t type = byte(2), pixel = std::max<uint32_t>(Ceil(byte(16), 8), 1);
    const size_t map = byte(1) == 1 ? bytes.Le16(5) * Ceil(byte(7), 8) : 0;
    const uint64_t pixels = Times(width, height);
    const uint64_t needed = type >= 9 && type <= 11 ? Times(Ceil(pixels, 128), 1 + pixel) : Times(pixels, pixel);
    return Announce(bytes, width, height, needed, From(18 + byte(0) + map, bytes.Size()));
}

// The bitmap header chunk of an interleaved bitmap: rows of each plane (and the mask's, when
// it has one) in 16-bit words, uncompressed or run-length coded (128 bytes in 2). The
// toolkit's reader crashes on a picture of 24 planes, its "deep" form, unless a colour map of
// one colour at least comes before the body: such a picture without one is refused.
Header_t IffPixels(Bytes& bytes)
{
    Header_t announced;
    bool deep = false, colours = false;
    for (size_t at = 12; bytes.ok && bytes.Has(at, 8);) {
        const uint32_t length = bytes.Be32(at + 4);
        if (bytes.Matches(at, "BMHD") && !announced) {
            const uint64_t width = bytes.Be16(at + 8), height = bytes.Be16(at + 10);
            if (!bytes.Has(at + 18, 1))
                return std::nullopt;
            deep = (bytes.Text()[at + 16] & 0xFF) == 24;
            const uint32_t masked = (bytes.Text()[at + 17] & 0xFF) == 1 ? 1 : 0;
            const uint32_t planes = std::max<uint32_t>(bytes.Text()[at + 16] & 0xFF, 1) + masked;
            const uint64_t raw = Times(Rows(height, width, 2), planes);
            const bool runLength = (bytes.Text()[at + 18] & 0xFF) == 1;
            announced = Announce(bytes, width, height, runLength ? Times(Ceil(raw, 128), 2) : raw,
                                 From(at + 8 + length, bytes.Size()));
            if (!announced)
                return std::nullopt;
        } else if (bytes.Matches(at, "CMAP")) {
            colours = colours || length >= 3;
        } else if (bytes.Matches(at, "BODY")) {
            break;
        }
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }
    if (announced && deep && !colours)
        announced->unreadable = "of 24 planes without a colour map before its body";
    return announced;
}

// The first string of the source: "<width> <height> <colours> <characters per pixel>", then
// the colours and the pixels, that many characters each.
Header_t XpmPixels(Bytes& bytes)
{
    const std::string text(bytes.Text(), std::min<size_t>(bytes.Size(), 4096));
    const size_t quote = text.find('"');
    if (quote == std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long width = std::strtoull(text.c_str() + quote + 1, &end, 10);
    const unsigned long long height = std::strtoull(end, &end, 10);
    std::strtoull(end, &end, 10);
    const unsigned long long characters = std::strtoull(end, &end, 10);
    const size_t after = static_cast<size_t>(end - text.c_str());
    return Announce(bytes, width, height, Times(Times(width, height), std::max<unsigned long long>(characters, 1)),
                    From(after, bytes.Size()));
}

// What the header of a picture of `type`, read by the toolkit's loader, announces; none when
// it cannot be read.
Header_t AnnouncedPixels(wxBitmapType type, const Buffer& buffer)
{
    Bytes bytes(static_cast<const unsigned char*>(buffer.GetDataPtr()), buffer.GetSize());
    switch (type) {
    case wxBITMAP_TYPE_BMP: return DibPixels(bytes, 14, bytes.Le32(10), false);
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR: return IconPixels(bytes);
    case wxBITMAP_TYPE_PNM: return PnmPixels(bytes);
    case wxBITMAP_TYPE_PCX: return PcxPixels(bytes);
    case wxBITMAP_TYPE_TGA: return TgaPixels(bytes);
    case wxBITMAP_TYPE_IFF: return IffPixels(bytes);
    case wxBITMAP_TYPE_XPM: return XpmPixels(bytes);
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
    case wxBITMAP_TYPE_TIFF: read = DecodeTiff(data, bytes.GetSize(), place, limit); break;
    default: break;
    }
    if (read) {
        // Each library bounds what it decodes by the size it reads from the header.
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
    if (announced->unreadable != nullptr)
        return Refused(name + " " + announced->unreadable);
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
