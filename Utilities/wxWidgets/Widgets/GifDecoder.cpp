#include "Utilities/wxWidgets/Widgets/GifDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bounds-checked reads; a read past the end gives 0 and clears `ok` for good.
struct Reader {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    bool ok = true;

    unsigned U8()
    {
        if (at >= size) {
            ok = false;
            return 0;
        }
        return data[at++];
    }
    unsigned Le16()
    {
        const unsigned low = U8();
        return low | U8() << 8;
    }
    void Skip(size_t count)
    {
        if (count > size - at) {
            ok = false;
            at = size;
        } else {
            at += count;
        }
    }
    void SkipSubBlocks()
    {
        for (unsigned length; ok && (length = U8()) != 0;)
            Skip(length);
    }
    void ReadPalette(unsigned colours, unsigned char* palette)
    {
        for (unsigned i = 0; i < 3 * colours; ++i)
            palette[i] = static_cast<unsigned char>(U8());
    }
};

// The LZW data sub-blocks as one bit stream, least significant bit first.
class CodeReader {
public:
    explicit CodeReader(Reader& in) : m_in(in) {}

    // The next code of `bits` bits; -1 once the data ends (a block of length 0, or the bytes).
    int Next(int bits)
    {
        while (m_count < bits) {
            if (m_left == 0) {
                const unsigned length = m_in.U8();
                if (!m_in.ok || length == 0)
                    return -1;
                m_left = length;
            }
            const unsigned byte = m_in.U8();
            if (!m_in.ok)
                return -1;
            --m_left;
            m_bits |= static_cast<uint32_t>(byte) << m_count;
            m_count += 8;
        }
        const int code = static_cast<int>(m_bits & ((1u << bits) - 1));
        m_bits >>= bits;
        m_count -= bits;
        return code;
    }

private:
    Reader& m_in;
    unsigned m_left = 0;
    uint32_t m_bits = 0;
    int m_count = 0;
};

// Row `sequence` of the stream is row RowOf(sequence) of the picture: interlaced frames come
// in four passes (every 8th row from 0, from 4, every 4th from 2, every 2nd from 1).
class Rows {
public:
    Rows(unsigned height, bool interlaced) : m_height(height), m_interlaced(interlaced) {}

    unsigned RowOf(unsigned sequence) const
    {
        if (!m_interlaced)
            return sequence;
        static const unsigned starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            const unsigned inPass = m_height > starts[pass] ? (m_height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
            if (sequence < inPass)
                return starts[pass] + sequence * steps[pass];
            sequence -= inPass;
        }
        return m_height;  // not reached for a sequence below the height
    }

private:
    unsigned m_height;
    bool m_interlaced;
};

// Decodes the LZW data of a `width` x `height` frame into `indices`, already 0, which keeps
// every `step`-th pixel of every `step`-th row; false for damaged data.
bool DecodeLzw(Reader& in, unsigned minimumBits, unsigned width, unsigned height, bool interlaced, unsigned step,
               std::vector<uint8_t>& indices)
{
    const size_t keptWidth = (width + step - 1) / step;
    constexpr int kTableSize = 4096;
    const int clear = 1 << minimumBits, end = clear + 1;
    std::vector<uint16_t> prefix(kTableSize);
    std::vector<uint8_t> suffix(kTableSize), string(kTableSize + 1);
    for (int i = 0; i < clear; ++i)
        suffix[static_cast<size_t>(i)] = static_cast<uint8_t>(i);

    CodeReader codes(in);
    const Rows rows(height, interlaced);
    unsigned x = 0, sequence = 0;
    // The kept row being filled (its offset), or none.
    const auto keptRow = [&](unsigned y) { return y % step == 0 ? static_cast<long>(y / step * keptWidth) : -1L; };
    long row = keptRow(rows.RowOf(0));
    const auto emit = [&](uint8_t index) {
        if (sequence >= height)
            return;
        if (row >= 0 && x % step == 0)
            indices[static_cast<size_t>(row) + x / step] = index;
        if (++x == width) {
            x = 0;
            if (++sequence < height)
                row = keptRow(rows.RowOf(sequence));
        }
    };

    int bits = static_cast<int>(minimumBits) + 1, next = clear + 2, previous = -1;
    while (sequence < height) {
        const int code = codes.Next(bits);
        if (code < 0 || code == end)
            break;
        if (code == clear) {
            bits = static_cast<int>(minimumBits) + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > clear)
                return false;
            emit(static_cast<uint8_t>(code));
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= kTableSize))
            return false;
        // The string of `code`, last character first; a code not yet in the table is the
        // previous string and its own first character.
        size_t length = 0;
        int walk = code == next ? previous : code;
        while (walk >= clear) {
            string[length++] = suffix[static_cast<size_t>(walk)];
            walk = prefix[static_cast<size_t>(walk)];
        }
        const uint8_t first = static_cast<uint8_t>(walk);
        string[length++] = first;
        for (size_t i = length; i > 0; --i)
            emit(string[i - 1]);
        if (code == next)
            emit(first);
        // A full table stays as it is until the next clear.
        if (next < kTableSize) {
            prefix[static_cast<size_t>(next)] = static_cast<uint16_t>(previous);
            suffix[static_cast<size_t>(next)] = first;
            ++next;
            if (next == 1 << bits && bits < 12)
                ++bits;
        }
        previous = code;
    }
    return true;
}

}  // namespace

wxImage DecodeGif(const unsigned char* data, size_t size, const wxSize& keep)
{
    Reader in{data, size};
    if (size < 13 || std::memcmp(data, "GIF", 3) != 0)
        return wxImage();
    in.at = 10;
    const unsigned screenFlags = in.U8();
    in.Skip(2);
    unsigned char palette[768] = {};
    if ((screenFlags & 0x80) != 0)
        in.ReadPalette(2u << (screenFlags & 7), palette);

    int transparent = -1;
    for (;;) {
        const unsigned block = in.U8();
        if (!in.ok)
            return wxImage();
        if (block == 0x2C)
            break;
        if (block != 0x21)
            return wxImage();  // the trailer or damage before any frame
        if (in.U8() == 0xF9) {
            const unsigned length = in.U8();
            if (length >= 4) {
                const unsigned packed = in.U8();
                in.Skip(2);
                const unsigned index = in.U8();
                transparent = (packed & 1) != 0 ? static_cast<int>(index) : -1;
                in.Skip(length - 4);
            } else {
                in.Skip(length);
            }
        }
        in.SkipSubBlocks();
    }
    in.Skip(4);  // the frame's place on the logical screen
    const unsigned width = in.Le16(), height = in.Le16(), frameFlags = in.U8();
    if ((frameFlags & 0x80) != 0)
        in.ReadPalette(2u << (frameFlags & 7), palette);
    const unsigned minimumBits = in.U8();
    if (!in.ok || width == 0 || height == 0 || minimumBits < 1 || minimumBits > 11)
        return wxImage();

    unsigned step = 1;
    if (keep.x > 0 && keep.y > 0)
        step = std::max(1u, std::min(width / (2 * static_cast<unsigned>(keep.x)), height / (2 * static_cast<unsigned>(keep.y))));
    const unsigned keptWidth = (width + step - 1) / step, keptHeight = (height + step - 1) / step;
    std::vector<uint8_t> indices(static_cast<size_t>(keptWidth) * keptHeight, 0);
    if (!DecodeLzw(in, minimumBits, width, height, (frameFlags & 0x40) != 0, step, indices))
        return wxImage();

    wxImage image(static_cast<int>(keptWidth), static_cast<int>(keptHeight), false);
    unsigned char* rgb = image.GetData();
    for (const uint8_t index : indices) {
        std::memcpy(rgb, palette + 3 * index, 3);
        rgb += 3;
    }
    if (transparent >= 0) {
        image.InitAlpha();
        unsigned char* alpha = image.GetAlpha();
        for (const uint8_t index : indices)
            *alpha++ = index == transparent ? 0 : 255;
    }
    return image;
}
