/*
 * Builds, mostly in memory, picture files whose headers, compressed data or tags ask far more of a
 * reader than their few bytes suggest, and measures what reading one costs. Byte writers and a
 * piecewise deflater at the bottom feed a chunk, directory or block builder for each format, while
 * libpng and libtiff write the files that need a real encoder. All gathers the pictures once, each
 * with a name and a bound of its own where it has one. Measure then runs a reader and takes its
 * time and its peak of resident memory, and ExpectBounded holds that cost against the picture's
 * bound and the general ones.
 */
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"

#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

namespace craftedpictures {
namespace {

// Most significant byte first, as PNG lengths, IFF sizes and zlib's closing checksum are stored:
// 10000 is 0x2710 and becomes 00 00 27 10.
void Be32(std::string& s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>(v >> shift & 0xFF);
}

// Appends the low 16 bits only, least significant byte first, and drops what is above them: 9999
// is 0x270F and becomes 0F 27. A 32-bit value takes two calls, low half first.
void Le16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}

// The `pieces` pieces as one zlib stream, deflated a piece at a time.
std::string Deflate(size_t pieces, const std::function<std::string(size_t)>& piece)
{
    // Zeroed fields give zlib its default allocator; deflateInit reads them, so they have to be
    // set before it.
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::string out;
    char buffer[1 << 16];
    // One turn more than there are pieces: the last feeds no input and asks zlib to finish, so
    // that even a count of zero gives a whole, empty stream.
    for (size_t i = 0; i <= pieces; ++i) {
        // Must outlive the loop below, since the stream reads straight from its memory until the
        // piece is used up.
        const std::string in = i < pieces ? piece(i) : std::string();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        const int flush = i < pieces ? Z_NO_FLUSH : Z_FINISH;
        int result = Z_OK;
        // A full output buffer means zlib may hold more for the same piece, so it is called again
        // until it leaves room. The finishing turn also goes on until zlib reports the end of the
        // stream, checksum included.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            result = deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    deflateEnd(&z);
    return out;
}

// 8-bit RGB, or RGBA when asked.
std::string PngHeader(uint32_t width, uint32_t height, bool alpha = false, bool interlaced = false)
{
    std::string ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    // Depth 8, colour type 6 (RGBA) or 2 (RGB), then the compression and filter methods, both 0,
    // and the interlace method, 1 for Adam7. The braces keep the zero bytes, at which a plain
    // string literal would be cut.
    ihdr += std::string({'\x08', alpha ? '\x06' : '\x02', '\0', '\0', interlaced ? '\x01' : '\0'});
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr);
}

// An RGB PNG of black rows.
std::string BlackPng(uint32_t width, uint32_t height, const std::string& before = std::string())
{
    // A filter byte of 0 (none) and three bytes a pixel: 29,998 bytes for a width of 9999. What
    // the caller passes as extra chunks goes between the header and the data, where text chunks
    // may stand.
    const std::string row(1 + 3 * static_cast<size_t>(width), '\0');
    return PngHeader(width, height) + before + PngChunk("IDAT", Deflate(height, [&](size_t) { return row; })) +
           PngChunk("IEND", "");
}

// A black RGB PNG of 16 x 16 whose zlib stream goes on past its rows with `tail` bytes of
// zeros (a whole number of pieces). The rows are zeros too: after a full flush, each further
// piece deflates to the same bytes, so the stream is made from two pieces and its checksum
// from zlib's combination of them.
std::string PngFollowedByZeros(uint64_t tail)
{
    // 64 MiB, so that 8 GiB of tail is 128 pieces, of which two are really deflated.
    constexpr size_t piece = 64 << 20;
    const std::string rows(16 * (1 + 3 * 16), '\0');
    const std::string zeros(piece, '\0');
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::vector<char> buffer(1 << 20);
    // Each call carries on the one stream, so the calls must come in the order their output takes
    // in the file. The loop stops once the input is used up and the output buffer was left with
    // room.
    const auto deflated = [&](const std::string& in, int flush) {
        std::string out;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_in > 0 || z.avail_out == 0);
        return out;
    };
    // A full flush ends on a byte boundary and makes zlib forget what came before. Nothing after
    // it refers back across it, which is what lets the deflated piece be copied any number of
    // times.
    std::string stream = deflated(rows, Z_FULL_FLUSH);
    const std::string first = deflated(zeros, Z_FULL_FLUSH), again = deflated(zeros, Z_FULL_FLUSH);
    // The repetition rests on this equality, so it is tested here: otherwise the stream could
    // inflate to something else.
    if (first != again)
        throw std::runtime_error("zlib deflates the same piece differently");
    const uint64_t pieces = tail / piece;
    // The deflater has seen two pieces, while the stream receives as many as the tail asks for.
    // The checksum zlib writes at the finish is therefore that of other data and is replaced
    // below.
    for (uint64_t i = 0; i < pieces; ++i)
        stream += first;
    stream += deflated(std::string(), Z_FINISH);
    deflateEnd(&z);
    // Called with no data, adler32 gives the checksum's starting value. The rows come first, as
    // they do in the stream.
    uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rows.data()),
                          static_cast<uInt>(rows.size()));
    const uLong pieceAdler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.data()),
                                     static_cast<uInt>(zeros.size()));
    // The checksum of two joined stretches follows from the checksum of each and the length of the
    // second, so gigabytes of zeros are accounted for without being read.
    for (uint64_t i = 0; i < pieces; ++i)
        adler = adler32_combine(adler, pieceAdler, static_cast<z_off_t>(piece));
    // The last four bytes of a zlib stream are its Adler-32, most significant byte first: zlib's
    // own is cut off and the one for the whole length is put in its place.
    stream.resize(stream.size() - 4);
    Be32(stream, static_cast<uint32_t>(adler));
    return PngHeader(16, 16) + PngChunk("IDAT", stream) + PngChunk("IEND", "");
}

// An Adam7-interlaced RGBA PNG of one opaque grey, every pass row filtered by its left
// neighbour, so that it deflates as zeros do.
std::string FlatInterlacedPng(uint32_t side)
{
    // Where an Adam7 pass starts and how far apart its pixels lie, across and down.
    struct Pass_t {
        uint32_t x0, y0, dx, dy;
    };
    constexpr Pass_t passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<std::string> rows;  // one of each width, the pieces' source
    std::vector<std::pair<size_t, uint32_t>> order;  // pass row form, count
    for (const Pass_t& pass : passes) {
        // The count of pixels from the pass's start, rounded up. For a side of 8191, the second
        // pass has (8191 - 4 + 7) / 8 = 1024 columns. The comparison comes first because the
        // unsigned subtraction would wrap on a side smaller than the start.
        const uint32_t columns = side > pass.x0 ? (side - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const uint32_t lines = side > pass.y0 ? (side - pass.y0 + pass.dy - 1) / pass.dy : 0;
        // PNG leaves an empty pass out altogether, filter bytes included. With a side of 1, only
        // the first pass has anything.
        if (columns == 0 || lines == 0)
            continue;
        std::string row(1 + 4 * static_cast<size_t>(columns), '\0');
        // Filter 1 stores each byte's difference from the pixel to its left. The first pixel has
        // none and is stored as it is, 80 80 80 ff; the zeros after it repeat it to the end of the
        // row. A pass that gets here has a column at least, so the five bytes fit.
        row.replace(0, 5, std::string("\x01\x80\x80\x80\xff", 5));
        rows.push_back(row);
        order.emplace_back(rows.size() - 1, lines);
    }
    // One entry for each pass row of the stream, naming the row to deflate: 15,359 entries for a
    // side of 8191, though at most seven rows are held.
    std::vector<size_t> pieces;
    for (const auto& [form, lines] : order)
        pieces.insert(pieces.end(), lines, form);
    return PngHeader(side, side, true, true) +
           PngChunk("IDAT", Deflate(pieces.size(), [&](size_t i) { return rows[pieces[i]]; })) +
           PngChunk("IEND", "");
}

// A grey progressive JPEG whose last scan is repeated `repeats` times: libjpeg warns of the
// repetition and reads on, over the whole picture each time.
std::string RepeatedScansJpeg(uint32_t side, int repeats)
{
    const std::string jpeg = WriteJpeg(static_cast<int>(side), static_cast<int>(side),
                                       std::vector<uint8_t>(static_cast<size_t>(side) * side, 128), 1, true);
    // The last scan with its Huffman tables, which come right before it; no entropy data
    // holds a marker.
    const size_t scan = jpeg.rfind("\xff\xda");
    // Searches backwards from the scan marker, and so finds the table that comes last before it,
    // not one of an earlier scan.
    const size_t tables = jpeg.rfind("\xff\xc4", scan);
    const size_t end = jpeg.size() - 2;  // the end-of-image marker
    const std::string last = jpeg.substr(tables, end - tables);
    std::string repeated;
    for (int i = 0; i < repeats; ++i)
        repeated += last;
    // The copies go in before the end-of-image marker, as a reader stops there. Zero repeats give
    // the JPEG back unchanged.
    return jpeg.substr(0, end) + repeated + jpeg.substr(end);
}

// An 8-bit grey TIFF of one strip of `data`.
std::string GreyTiff(uint32_t width, uint32_t height, uint32_t compression, const std::string& data)
{
    // The rows of a strip equal the height, so there is one strip whatever the data's length.
    // CraftedTiff adds the strip's offset and byte count itself.
    return CraftedTiff({{256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, compression},
                        {262, 3, PHOTOMETRIC_MINISBLACK}, {278, 4, height}},
                       data);
}

// A 1 x 1 grey TIFF whose directory has `tags` private tags of undefined bytes, all pointing at
// the same block of `block` bytes: libtiff reads the block once a tag.
std::string SharedTagDataTiff(uint32_t tags, uint32_t block)
{
    const auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    // The eight entries written one by one below, and the private ones. Another fixed entry must
    // raise this 8, since the offsets below are derived from it.
    const uint32_t count = 8 + tags;
    // The 8-byte header, the 2-byte entry count, 12 bytes an entry and the 4-byte link to a next
    // directory. For 1,000 tags the pixel is at 8 + 2 + 12 * 1008 + 4 = 12110 and the block at
    // 12112.
    const uint32_t pixel = 8 + 2 + 12 * count + 4, blockAt = pixel + 2;
    std::string t = "II";
    le(t, 42, 2);
    le(t, 8, 4);
    le(t, count, 2);
    // The value is written as four bytes even for a 16-bit type: in little-endian order its low
    // half comes first, which is where a reader looks for a short value. Entries must be added in
    // rising order of tag.
    const auto entry = [&](uint32_t tag, uint32_t type, uint32_t number, uint32_t value) {
        le(t, tag, 2);
        le(t, type, 2);
        le(t, number, 4);
        le(t, value, 4);
    };
    entry(256, 4, 1, 1);
    entry(257, 4, 1, 1);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, COMPRESSION_NONE);
    entry(262, 3, 1, PHOTOMETRIC_MINISBLACK);
    entry(273, 4, 1, pixel);
    entry(278, 4, 1, 1);
    entry(279, 4, 1, 1);
    // A type of undefined bytes with a count above four has its value read as an offset. With
    // 1,000 tags and a 1 MiB block, the numbers run from 60000 to 60999; they have 16 bits in the
    // file, so they must stay below 65536.
    for (uint32_t i = 0; i < tags; ++i)
        entry(60000 + i, 7, block, blockAt);
    le(t, 0, 4);
    // The one pixel and a byte of padding, which make up the 2 between the two offsets computed
    // above.
    t += std::string("\x80\0", 2);
    return t + std::string(block, '\x33');
}

// Reads a line such as "VmRSS: 2048 kB", which gives 2048 * 1024 = 2,097,152. The number's parsing
// skips the blanks before it and stops at the unit. A field that is not found, or a file that does
// not open, gives 0.
int64_t StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return 0;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> WholeFormatHeaders(uint16_t width, uint16_t height)
{
    // What is not set stays zero, which in a TGA header means no identification text, no colour
    // map and an origin of 0, 0.
    std::string tga(18, '\0');
    tga[2] = 2;  // uncompressed true colour
    tga[12] = static_cast<char>(width & 0xFF);
    tga[13] = static_cast<char>(width >> 8);
    tga[14] = static_cast<char>(height & 0xFF);
    tga[15] = static_cast<char>(height >> 8);
    tga[16] = 24;
    std::string pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;  // run-length coded
    pcx[3] = 8;
    pcx[65] = 1;
    // PCX stores an even number of bytes a line, so a width of 9999 is given as 10000.
    const uint32_t line = width + (width & 1);
    // The window's left, top, right and bottom. The last two are inclusive, hence one less than
    // the sizes: 9998 for 9999. Both sizes must be at least 1, or they wrap to 65535.
    const uint16_t fields[] = {0, 0, static_cast<uint16_t>(width - 1), static_cast<uint16_t>(height - 1)};
    for (size_t i = 0; i < 4; ++i) {
        pcx[4 + 2 * i] = static_cast<char>(fields[i] & 0xFF);
        pcx[5 + 2 * i] = static_cast<char>(fields[i] >> 8);
    }
    pcx[66] = static_cast<char>(line & 0xFF);
    pcx[67] = static_cast<char>(line >> 8);
    std::string bmp = "BM";
    const auto le32 = [](std::string& s, uint32_t v) {
        Le16(s, v & 0xFFFF);
        Le16(s, v >> 16);
    };
    // The file's size as the header gives it, 14 + 40 bytes of headers and no pixel. The same 54
    // below is where the pixels would start.
    le32(bmp, 54);
    le32(bmp, 0);
    le32(bmp, 54);
    le32(bmp, 40);
    le32(bmp, width);
    le32(bmp, height);
    Le16(bmp, 1);
    Le16(bmp, 24);
    // Compression, image size, the two resolutions and the two colour counts, all of which may be
    // zero in an uncompressed BMP.
    for (int field = 0; field < 6; ++field)
        le32(bmp, 0);
    return {{"TGA", tga},
            {"PNM", "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n"},
            {"PCX", pcx},
            {"BMP", bmp}};
}

namespace {

// A file in memory, as libtiff's client procedures read and write it.
struct TiffFile_t {
    std::string bytes;
    // The one position that reads, writes and seeks share. A seek may leave it past the end of the
    // bytes.
    uint64_t at = 0;
};

tmsize_t ReadTiffFile(thandle_t handle, void* data, tmsize_t size)
{
    TiffFile_t& f = *static_cast<TiffFile_t*>(handle);
    // A position at or past the end reads nothing, and testing it first keeps the unsigned
    // subtraction from wrapping. With 10 bytes, position 8 and 4 bytes asked for, 2 are read.
    const uint64_t count = f.at < f.bytes.size() ? std::min<uint64_t>(size, f.bytes.size() - f.at) : 0;
    std::memcpy(data, f.bytes.data() + f.at, count);
    f.at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteTiffFile(thandle_t handle, void* data, tmsize_t size)
{
    TiffFile_t& f = *static_cast<TiffFile_t*>(handle);
    // Grows only when the write passes the end: libtiff also goes back to fill in offsets, which
    // must leave the rest as it is. A gap left by a seek past the end is filled with zeros.
    if (f.bytes.size() < f.at + size)
        f.bytes.resize(f.at + size);
    std::memcpy(f.bytes.data() + f.at, data, static_cast<size_t>(size));
    f.at += size;
    return size;
}

toff_t SeekTiffFile(thandle_t handle, toff_t offset, int whence)
{
    TiffFile_t& f = *static_cast<TiffFile_t*>(handle);
    f.at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.at : f.bytes.size()) + offset;
    return f.at;
}

// The handle given to libtiff is the address of the file, which must stay in place until
// TIFFClose. Closing does nothing, as the caller owns the bytes, and the mapping procedure answers
// 0 so that libtiff reads through the read procedure.
TIFF* OpenTiffFile(TiffFile_t& file, const char* mode)
{
    return TIFFClientOpen(
        "picture", mode, &file, ReadTiffFile, WriteTiffFile, SeekTiffFile, [](thandle_t) { return 0; },
        [](thandle_t handle) -> toff_t { return static_cast<TiffFile_t*>(handle)->bytes.size(); },
        [](thandle_t, void**, toff_t*) { return 0; }, [](thandle_t, void*, toff_t) {});
}

}  // namespace

std::string WriteTiff(const char* mode, const std::function<void(TIFF*)>& write)
{
    TiffFile_t out;
    TIFF* tiff = OpenTiffFile(out, mode);
    if (tiff == nullptr)
        throw std::runtime_error("TIFFClientOpen");
    write(tiff);
    // Closing is what flushes the pending strip and directory into the bytes, so it comes before
    // they are returned.
    TIFFClose(tiff);
    return out.bytes;
}

std::vector<uint32_t> LibtiffRaster(const std::string& bytes, uint32_t& width, uint32_t& height)
{
    TiffFile_t in{bytes};
    TIFF* tiff = OpenTiffFile(in, "r");
    std::vector<uint32_t> raster;
    // Set before the open can fail, so that a refused file gives sizes of zero and an empty
    // raster, not the caller's old values.
    width = height = 0;
    if (tiff == nullptr)
        return raster;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    raster.resize(static_cast<size_t>(width) * height);
    // The final 1 makes libtiff stop at the first error. A picture it cannot read whole then gives
    // an empty raster, while the width and height keep what the file announces.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        raster.clear();
    TIFFClose(tiff);
    return raster;
}

std::string CraftedTiff(const std::vector<TiffEntry_t>& given, const std::string& data, bool big)
{
    std::vector<TiffEntry_t> entries;
    // Puts a strip tag before the first entry with a greater number, as a directory is sorted by
    // tag. Only the two strip tags pass here: the given entries keep their order and duplicates,
    // so the caller must sort them.
    const auto add = [&](uint16_t tag, uint32_t value) {
        const auto after = std::find_if(entries.begin(), entries.end(), [&](const TiffEntry_t& e) { return e.tag > tag; });
        entries.insert(after, TiffEntry_t{tag, static_cast<uint16_t>(big ? 16 : 4), value});
    };
    entries = given;
    const size_t count = entries.size() + 2;
    // Where the data starts, right after the directory. Six given entries make eight with the
    // strip tags: 8 + 2 + 96 + 4 = 110 in a classic file, and 16 + 8 + 160 + 8 = 192 in a BigTIFF.
    // It must agree with what is written below, or the strip offset misses the data.
    const uint32_t at = static_cast<uint32_t>(big ? 16 + 8 + 20 * count + 8 : 8 + 2 + 12 * count + 4);
    add(273, at);
    add(279, static_cast<uint32_t>(data.size()));
    const auto le = [](std::string& s, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    std::string t = "II";
    if (big) {
        // BigTIFF's version, the size of its offsets (8), a zero, and the first directory's place,
        // right after this 16-byte header.
        le(t, 43, 2);
        le(t, 8, 2);
        le(t, 0, 2);
        le(t, 16, 8);
        le(t, count, 8);
    } else {
        le(t, 42, 2);
        le(t, 8, 4);
        le(t, count, 2);
    }
    for (const TiffEntry_t& e : entries) {
        le(t, e.tag, 2);
        le(t, e.type, 2);
        // A count of one value for each entry, so the value itself lies in the entry and never
        // needs an offset.
        le(t, 1, big ? 8 : 4);
        // A short takes two bytes and the other types four, then zeros fill the field up to 4 or 8
        // bytes. The 8-byte type of the strip tags in a BigTIFF is thus its low four bytes
        // followed by four zeros.
        le(t, e.value, e.type == 3 ? 2 : 4);
        le(t, 0, (big ? 8 : 4) - (e.type == 3 ? 2 : 4));
    }
    le(t, 0, big ? 8 : 4);
    return t + data;
}

std::string PngChunk(const char* type, const std::string& data)
{
    std::string chunk;
    // The length counts the data alone, while the checksum below covers the type as well. An empty
    // IEND is thus 12 bytes: a length of 0, the type and its CRC.
    Be32(chunk, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    Be32(chunk, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return chunk;
}

std::string WritePng(int width, int height, const std::vector<uint8_t>& rgba, int colourType, int depth,
                     bool interlaced)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string out;
    // Has libpng append its output to the string through the pointer given here, so the string
    // must outlive the writing.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    // As many palette entries as the depth can index: 2 at depth 1, 16 at depth 4. The bound of 8
    // keeps depth 16 at 256 entries.
    const int entries = 1 << std::min(depth, 8);
    std::vector<png_color> colours(static_cast<size_t>(entries));
    std::vector<png_byte> alphas(static_cast<size_t>(entries), 255);
    // A palette picture takes each pixel's red byte as its index. Entry i has the colour (i, 255 -
    // i, i / 2), so index 10 shows as (10, 245, 5). An index's alpha is that of the last pixel
    // using it, and indices past the table are passed over here. Palette and alphas have to be set
    // before the header is written.
    if (palette) {
        for (int i = 0; i < entries; ++i)
            colours[static_cast<size_t>(i)] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i),
                                                 static_cast<png_byte>(i / 2)};
        for (size_t p = 0; p < rgba.size() / 4; ++p)
            if (rgba[4 * p] < entries)
                alphas[rgba[4 * p]] = rgba[4 * p + 3];
        png_set_PLTE(png, info, colours.data(), entries);
        png_set_tRNS(png, info, alphas.data(), entries, nullptr);
    }
    png_write_info(png, info);
    // Below 8 bits, a byte a sample, packed by libpng.
    if (depth < 8)
        png_set_packing(png);
    const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colourType == PNG_COLOR_TYPE_RGB ? 3
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA                                  ? 2
                                                                                                    : 1;
    const size_t sampleBytes = depth == 16 ? 2 : 1;
    // Sized once, so that the row addresses collected below stay good until libpng has read them.
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        std::vector<png_byte>& row = rows[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = &rgba[4 * (static_cast<size_t>(y) * width + x)];
            for (int c = 0; c < channels; ++c) {
                // Grey takes red; grey and alpha the alpha second.
                const uint8_t value = channels >= 3 ? pixel[c] : c == 0 ? pixel[0] : pixel[3];
                // A 16-bit sample is the byte twice, which multiplies it by 257 and keeps the ends
                // of the range: 0 stays 0 and 255 becomes 65535.
                for (size_t b = 0; b < sampleBytes; ++b)
                    row.push_back(value);
            }
        }
        pointers.push_back(row.data());
    }
    // Handed the whole picture at once, libpng makes the interlace passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string WriteGif(const GifFrame_t& f)
{
    std::vector<int> rows;  // in stream order
    // GIF's four interlace passes: a picture of 8 rows is stored in the order 0, 4, 2, 6, 1, 3, 5,
    // 7.
    if (f.interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < f.height; y += step)
                rows.push_back(y);
    } else {
        for (int y = 0; y < f.height; ++y)
            rows.push_back(y);
    }
    std::string codes;
    uint32_t pending = 0;
    int pendingBits = 0;
    // Codes are packed from the low bit up and may straddle bytes. Fewer than 8 bits wait between
    // calls and a code has at most 12, so the 32-bit store cannot overflow.
    const auto emit = [&](int code, int bits) {
        pending |= static_cast<uint32_t>(code) << pendingBits;
        for (pendingBits += bits; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
            codes += static_cast<char>(pending & 0xFF);
    };
    const int clear = 1 << f.minimumBits;
    // The code of each (string, next index), -1 for none: a table, as pictures of millions of
    // pixels pass here.
    std::vector<int16_t> table(4096 * 256, -1);
    // The two codes after the indices are the clear code and the end code. With a minimum of 2
    // bits they are 4 and 5, the first new string is 6, and codes start at 3 bits.
    int bits = f.minimumBits + 1, next = clear + 2, current = -1;
    emit(clear, bits);
    for (int y : rows) {
        const uint8_t* row = f.indices.data() + static_cast<size_t>(y) * f.width;
        for (int x = 0; x < f.width; ++x) {
            const uint8_t index = row[x];
            if (current < 0) {
                current = index;
                continue;
            }
            // Kept as a reference because the same slot takes the new string's code below when
            // there was none.
            int16_t& found = table[static_cast<size_t>(current) * 256 + index];
            if (found >= 0) {
                current = found;
                continue;
            }
            emit(current, bits);
            // Codes have 12 bits at most, so a full table is cleared on both sides. The clear code
            // still goes out at the old width, and the string that found no room is not recorded.
            if (next == 4096) {
                emit(clear, bits);
                std::fill(table.begin(), table.end(), -1);
                bits = f.minimumBits + 1;
                next = clear + 2;
            } else {
                found = static_cast<int16_t>(next++);
                // The reader learns each string one code later than it is recorded here, so the
                // width grows once the next code passes the power of two, not when it reaches it.
                // At 3 bits, recording 7 leaves the next code at 8 and the width as it is;
                // recording 8 makes it 4 bits.
                if (next > 1 << bits && bits < 12)
                    ++bits;
            }
            current = index;
        }
    }
    // The string being matched when the pixels ran out has not been sent yet.
    emit(current, bits);
    emit(clear + 1, bits);
    if (pendingBits > 0)
        codes += static_cast<char>(pending & 0xFF);

    // GIF gives a colour table's size as an exponent, 2 << n colours: 2 colours give 0 and 256
    // give 7.
    int tableBits = 0;
    while (static_cast<size_t>(2) << tableBits < f.palette.size() / 3)
        ++tableBits;
    const std::string palette(f.palette.begin(), f.palette.end());
    std::string g = "GIF89a";
    Le16(g, static_cast<uint32_t>(f.width));
    Le16(g, static_cast<uint32_t>(f.height));
    g += static_cast<char>(f.local ? 0 : 0x80 | tableBits);
    g += std::string(2, '\0') + (f.local ? "" : palette);
    // A graphic control extension of four bytes: the flag for transparency, a delay of zero and
    // the transparent index, then its terminator. A negative index leaves it out.
    if (f.transparent >= 0)
        g += std::string("\x21\xf9\x04\x01\0\0", 6) + static_cast<char>(f.transparent) + '\0';
    g += ',';
    Le16(g, 0);
    Le16(g, 0);
    Le16(g, static_cast<uint32_t>(f.width));
    Le16(g, static_cast<uint32_t>(f.height));
    g += static_cast<char>((f.interlaced ? 0x40 : 0) | (f.local ? 0x80 | tableBits : 0));
    g += (f.local ? palette : "") + static_cast<char>(f.minimumBits);
    // The codes are cut into blocks with a length byte each, hence 255 at most: 600 bytes make
    // blocks of 255, 255 and 90. An empty block then ends the data.
    for (size_t at = 0; at < codes.size(); at += 255) {
        const std::string block = codes.substr(at, 255);
        g += static_cast<char>(block.size()) + block;
    }
    return g + std::string(1, '\0') + ";";
}

std::string BlackBitsPng(uint32_t width, uint32_t height)
{
    std::string ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    // Depth 1 and colour type 0, grey: eight pixels a byte, in which a zero bit is black. A row of
    // 10 pixels is a filter byte and two bytes of bits.
    ihdr += std::string({'\x01', '\0', '\0', '\0', '\0'});
    const std::string row(1 + (static_cast<size_t>(width) + 7) / 8, '\0');
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", Deflate(height, [&](size_t) { return row; })) + PngChunk("IEND", "");
}

std::string AnnouncingJpeg(uint16_t side, size_t comments)
{
    std::string jpeg = WriteJpeg(64, 64, std::vector<uint8_t>(64 * 64 * 4, 0x30), 4, true, true);
    // The marker of a progressive frame. After it come a length of two bytes and the precision,
    // then the height at 5 and the width at 7. Only these are rewritten, so the scans still hold
    // the blocks of 64 x 64.
    const size_t frame = jpeg.find("\xFF\xC2");
    for (const size_t at : {frame + 5, frame + 7}) {
        jpeg[at] = static_cast<char>(side >> 8);
        jpeg[at + 1] = static_cast<char>(side & 0xFF);
    }
    std::string added;
    for (size_t left = comments; left > 0;) {
        // A segment's 16-bit length counts its own two bytes, which leaves 65,533 for the text:
        // 100,000 bytes of comments become segments of 65,533 and 34,467.
        const size_t length = std::min<size_t>(left, 65533);
        added += std::string("\xFF\xFE", 2) + static_cast<char>((length + 2) >> 8) + static_cast<char>((length + 2) & 0xFF) +
                 std::string(length, 'c');
        left -= length;
    }
    // Between the first scan and the markers of the second.
    const size_t second = jpeg.find("\xFF\xDA", jpeg.find("\xFF\xDA") + 2);
    const size_t tables = jpeg.rfind("\xFF\xC4", second);
    // The scan's Huffman tables belong with it, so the comments go before them. A table found
    // ahead of the first scan is not the second's, and the comments then go right before the
    // second scan's marker.
    const size_t at = tables != std::string::npos && tables > jpeg.find("\xFF\xDA") ? tables : second;
    return jpeg.substr(0, at) + added + jpeg.substr(at);
}

// The sizes are only announced: the data holds one pixel whatever they are. In 4c 01, read from
// the low bit three bits at a time, are 4 (clear), 1 (the pixel's index) and 5 (end). With a
// palette, both of its colours are black.
std::string TinyGif(uint32_t width, uint32_t height, bool palette)
{
    std::string g = "GIF89a";
    Le16(g, width);
    Le16(g, height);
    g += palette ? std::string("\x80\0\0", 3) + std::string(6, '\0') : std::string(3, '\0');
    g += ',';
    Le16(g, 0);
    Le16(g, 0);
    Le16(g, width);
    Le16(g, height);
    // No local table; code size 2: a clear code, one pixel, the end code.
    g += std::string("\0\x02\x02\x4c\x01\0", 6);
    return g + ";";
}

std::string Ilbm(const std::vector<std::pair<uint16_t, uint16_t>>& sizes, int planes, bool runLength, bool colours,
                 const std::string& body)
{
    const auto chunk = [](const char* type, const std::string& data) {
        std::string c = type;
        Be32(c, static_cast<uint32_t>(data.size()));
        // IFF chunks start at even offsets. The padding byte is not counted in the chunk's own
        // size, but it is in the FORM's below.
        return c + data + (data.size() % 2 != 0 ? std::string(1, '\0') : std::string());
    };
    const auto be16 = [](std::string& s, uint32_t v) {
        s += static_cast<char>(v >> 8 & 0xFF);
        s += static_cast<char>(v & 0xFF);
    };
    std::string chunks = "ILBM";
    // Writes a bitmap header for each size, in the order given, so that a file can contradict
    // itself; the one body follows them all.
    for (const auto& [width, height] : sizes) {
        std::string header;
        be16(header, width);
        be16(header, height);
        header += std::string(4, '\0');  // position
        header += static_cast<char>(planes);
        header += '\0';                  // no mask
        header += static_cast<char>(runLength ? 1 : 0);
        header += std::string(3, '\0');  // pad, transparent colour
        header += "\x01\x01";           // aspect
        be16(header, width);
        be16(header, height);
        chunks += chunk("BMHD", header);
    }
    if (colours)
        chunks += chunk("CMAP", std::string("\0\0\0\xff\xff\xff", 6));
    chunks += chunk("BODY", body);
    std::string form = "FORM";
    // The size covers the form's type and its chunks, not the eight bytes of "FORM" and the size
    // itself.
    Be32(form, static_cast<uint32_t>(chunks.size()));
    return form + chunks;
}

std::string PastThePageWait()
{
    // A control byte of 0x81 repeats the next byte 257 - 129 = 128 times, so 200 bytes unpack to
    // 12,800. A row of 10000 pixels in 24 planes takes 1250 * 24 = 30,000, so the body ends within
    // the first.
    std::string runs;
    for (int i = 0; i < 100; ++i)
        runs += std::string("\x81\x55", 2);
    return Ilbm({{10000, 10000}}, 24, true, true, runs);
}

// Sets neither the compression nor the rows of a strip: the caller gives those where it needs
// them, before writing any pixel.
void SetRgbTags(TIFF* tiff, uint32_t width, uint32_t height, uint16_t samples)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

std::string FaxPage(uint32_t width, uint32_t height)
{
    return WriteTiff("w", [&](TIFF* tiff) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        // One strip for the whole page, so its rows form a single coded stream and have to be
        // written from the top down.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
        // Zero bits are white here, as the photometric tag above says the lowest value is. A width
        // of 9999 takes 1,250 bytes.
        std::vector<uint8_t> row((width + 7) / 8, 0);
        for (uint32_t y = 0; y < height; ++y)
            TIFFWriteScanline(tiff, row.data(), y, 0);
    });
}

// A pattern that varies both ways and stays within 16 to 235, so a misplaced pixel tends to show.
// At x 10 and y 5 it is 16 + 85 = 101; at x 30 and y 10 the sum 240 wraps to 20 and gives 36.
uint8_t Grey44Luma(uint32_t x, uint32_t y)
{
    return static_cast<uint8_t>(16 + (x * 7 + y * 3) % 220);
}

std::string Grey44Tiff(uint32_t width, uint32_t height, uint32_t stripRows, uint16_t compression)
{
    return WriteTiff("w", [&](TIFF* tiff) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 4, 4);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, stripRows);
        // Blocks are 4 pixels wide, the last one filled up past the edge: 2004 pixels make 501
        // blocks.
        const uint32_t columns = (width + 3) / 4;
        // The rows of a strip must be a multiple of 4 above zero, so that each strip starts on a
        // block row. With 2000 rows and strips of 1024, the first holds block rows 0 to 255 and
        // the second 256 to 499.
        for (uint32_t top = 0, strip = 0; top < height; top += stripRows, ++strip) {
            std::string blocks;
            for (uint32_t by = top / 4; by < (std::min(height, top + stripRows) + 3) / 4; ++by)
                for (uint32_t bx = 0; bx < columns; ++bx) {
                    // A block is its 16 luma samples row by row, then one Cb and one Cr for all of
                    // them, 18 bytes. Both are 0x80, the neutral value, so the picture is grey.
                    for (uint32_t i = 0; i < 16; ++i)
                        blocks += static_cast<char>(Grey44Luma(4 * bx + i % 4, 4 * by + i / 4));
                    blocks += "\x80\x80";
                }
            TIFFWriteEncodedStrip(tiff, strip, blocks.data(), static_cast<tmsize_t>(blocks.size()));
        }
    });
}

std::vector<std::pair<std::string, std::string>> WholeFormatTricks()
{
    return {
        // A header of 1 x 1, then the one the reader keeps: a picture of runs of zeros.
        {"an IFF of two bitmap headers, the last of 12000 x 12000",
         Ilbm({{1, 1}, {12000, 12000}}, 1, true, true, std::string("\x81\0\x81\0", 4))},
        {"an XPM whose first quoted string is in a comment",
         "/* XPM */\nstatic char *p[] = {\n/* \"1 1 1 1\" */\n\"12000 12000 1 1\",\n\"a c #ff0000\",\n};\n"},
        {"a PNM of 100001 x 2000 in leading zeros", "P5\n000000000100001 2000\n255\n"},
        // 24 planes and no colour map: the toolkit's reader crashes on it.
        {"a deep IFF without a colour map", Ilbm({{4, 4}}, 24, false, false, std::string(2 * 24 * 4, '\x55'))},
    };
}

const std::vector<Picture_t>& All()
{
    // Made on the first call and kept until the program ends, so references to a picture stay
    // good. That first call is costly, and made inside a measured run it would count in the
    // reader's cost.
    static const std::vector<Picture_t> pictures = [] {
        std::vector<Picture_t> made;
        made.push_back({"a PNG of 9999 x 9999", BlackPng(9999, 9999)});
        made.push_back({"a GIF announcing 65535 x 1500", TinyGif(65535, 1500, true)});
        // A text chunk announcing 2^31-1 bytes, of which a hundred follow: 144 bytes.
        std::string huge = PngHeader(16, 16);
        // Written by hand because PngChunk would give the true length. The signature and header
        // are 33 bytes, this length 4, and the type with its text 107, which makes the 144.
        Be32(huge, 0x7FFFFFFF);
        huge += "tEXtComment" + std::string(1, '\0') + std::string(95, 'x');
        made.push_back({"a PNG whose text chunk announces 2^31-1 bytes", huge});
        // 200 compressed text chunks of 7 MiB each before a picture of 16 x 16.
        const std::string inflated = Deflate(7, [](size_t) { return std::string(1 << 20, 'a'); });
        // The keyword's terminator and the compression method, 0 for deflate, are the two zero
        // bytes before the stream.
        const std::string text = PngChunk("zTXt", "Comment" + std::string(2, '\0') + inflated);
        std::string texts;
        for (int i = 0; i < 200; ++i)
            texts += text;
        made.push_back({"a PNG of 200 compressed text chunks of 7 MiB", BlackPng(16, 16, texts)});
        made.push_back({"a progressive JPEG of 10000 repeated scans", RepeatedScansJpeg(4096, 10000)});
        made.push_back({"a progressive JPEG announcing 10000 x 10000 CMYK over a 64 x 64 picture's scans",
                        AnnouncingJpeg(10000, 0), {HEADER_GROWTH, 0}});
        // What follows the last row costs nothing: 8 GiB of zeros past them, in 8.3 MB.
        made.push_back({"a PNG of 16 x 16 followed by 8 GiB of compressed zeros", PngFollowedByZeros(8ull << 30),
                        {0, MAX_SECONDS}});
        // Interlaced pictures cost what their reduced size does, as plain ones.
        made.push_back({"an interlaced PNG of 8191 x 8191", FlatInterlacedPng(8191), {MAX_INTERLACED_GROWTH, 0}});
        GifFrame_t flat;
        flat.width = flat.height = 8191;
        // Index 1 everywhere, the palette's second colour, so the strings grow long and the codes
        // few.
        flat.indices.assign(static_cast<size_t>(flat.width) * flat.height, 1);
        flat.palette = {0, 0, 0, 40, 120, 200};
        flat.interlaced = true;
        made.push_back({"an interlaced GIF of 8191 x 8191", WriteGif(flat), {MAX_INTERLACED_GROWTH, 0}});
        // Headers of the formats the toolkit's reader decodes whole, announcing 9999 x 9999
        // and holding no pixel: nothing to decode, nothing to allocate.
        for (const auto& [name, header] : WholeFormatHeaders(9999, 9999))
            made.push_back({"a " + name + " header announcing 9999 x 9999", header, {HEADER_GROWTH, 0}});
        // Sound fax pages, all white, as libtiff writes them (a bit a row): decoded row by row
        // into the place's size.
        for (const auto& [width, height] : {std::pair{41666u, 2400u}, {9999u, 9999u}})
            made.push_back({"a white fax page (G4) of " + std::to_string(width) + " x " + std::to_string(height),
                            FaxPage(width, height), {TIFF_GROWTH, 0}});
        // Headers of 9999 x 9999 pixels whose one strip holds a few bytes: a compression
        // libtiff lacks is refused unread, one it has fails at its first rows.
        const std::pair<const char*, uint32_t> codings[] = {
            {"ZSTD", COMPRESSION_ZSTD}, {"LZMA", COMPRESSION_LZMA}, {"WebP", COMPRESSION_WEBP},
            {"LERC", COMPRESSION_LERC}, {"JBIG", COMPRESSION_JBIG}, {"JPEG", COMPRESSION_JPEG},
            {"deflate", COMPRESSION_ADOBE_DEFLATE}, {"an unknown code", 60000}};
        for (const auto& [name, compression] : codings)
            made.push_back({std::string("a TIFF of 9999 x 9999 in ") + name,
                            GreyTiff(9999, 9999, compression, std::string(8, '\x5a')), {TIFF_GROWTH, 0}});
        // libtiff keeps the first of a tag given twice: 10000 x 10000, then 1 x 1.
        made.push_back({"a TIFF giving its width and height twice",
                        CraftedTiff({{256, 4, 10000}, {256, 4, 1}, {257, 4, 10000}, {257, 4, 1}, {258, 3, 8},
                                     {259, 3, COMPRESSION_NONE}, {262, 3, PHOTOMETRIC_MINISBLACK}, {278, 4, 10000}},
                                    std::string(16, '\x40')),
                        {TIFF_GROWTH, 0}});
        made.push_back({"a BigTIFF of 10000 x 10000 in a strip of 16 bytes",
                        CraftedTiff({{256, 4, 10000}, {257, 4, 10000}, {258, 3, 8}, {259, 3, COMPRESSION_ADOBE_DEFLATE},
                                     {262, 3, PHOTOMETRIC_MINISBLACK}, {278, 4, 10000}},
                                    std::string(16, '\x40'), true),
                        {TIFF_GROWTH, 0}});
        // A scanline of 1 MiB (2 MiB in 16-bit samples) in 150 bytes: rows read a band at a
        // time cost what the band is sized to, not the band's rows of scanlines.
        const std::string runs = [] {
            // PackBits repeats the byte after 0x81 128 times, so 28 bytes unpack to 1,792, far
            // short of the first scanline. With a directory of nine entries, the file is 122 + 28
            // = 150 bytes.
            std::string made;
            for (int i = 0; i < 14; ++i)
                made += "\x81\x40";
            return made;
        }();
        for (const uint32_t bits : {8u, 16u})
            made.push_back({"a TIFF of 1024 x 1024 grey of 1,024 samples of " + std::to_string(bits) +
                                " bits a pixel in one PackBits strip",
                            CraftedTiff({{256, 4, 1024}, {257, 4, 1024}, {258, 3, bits}, {259, 3, COMPRESSION_PACKBITS},
                                         {262, 3, PHOTOMETRIC_MINISBLACK}, {277, 3, 1024}, {278, 4, 1024}},
                                        runs),
                            {TIFF_GROWTH, 0}});
        // 1 GB of tag data in 1 MB, each allocation within libtiff's own bound.
        made.push_back({"a TIFF of 1 x 1 with 1,000 private tags pointing at one 1 MiB block",
                        SharedTagDataTiff(1000, 1 << 20), {READER_GROWTH, 0}});
        // Rows of an odd number of blocks, which rows one at a time cannot give whole.
        made.push_back({"a YCbCr 4:4 TIFF of 2004 x 2000, an odd number of blocks across",
                        Grey44Tiff(2004, 2000, 1024, COMPRESSION_ADOBE_DEFLATE), {TIFF_GROWTH, 0}});
        for (const auto& [name, bytes] : WholeFormatTricks())
            made.push_back({name, bytes, {READER_GROWTH, 0}});
        return made;
    }();
    return pictures;
}

Cost_t Measure(const std::function<void()>& run)
{
    // Freed memory still resident would be reused unseen.
    malloc_trim(0);
    {
        // The block closes the stream, so the reset has reached the kernel before memory is read
        // below. Where the reset is not possible, the peak may be an older one and the growth come
        // out too high.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // resets the peak to what is resident now
    }
    const int64_t before = StatusBytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    run();
    Cost_t cost;
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The peak during the run less what was resident before it, so memory the reader freed again
    // still counts. Both are figures of the whole process, other threads included.
    cost.growth = StatusBytes("VmHWM") - before;
    return cost;
}

Buffer Stored(const Picture_t& picture)
{
    Buffer bytes(100u);
    bytes.PushPod(static_cast<uint32_t>(picture.bytes.size()), picture.bytes.data());
    return bytes;
}

void ExpectBounded(const Cost_t& cost, const Picture_t& picture)
{
    // A zero in the picture's own bound means that it sets no limit there.
    if (picture.bound.growth > 0) {
        EXPECT_LE(cost.growth, picture.bound.growth);
    }
    if (picture.bound.seconds > 0) {
        EXPECT_LE(cost.seconds, picture.bound.seconds);
    }
    // AddressSanitizer adds memory and time of its own, so the general limits are not held under
    // it. The picture's own limits above still are, and in other builds both sets apply.
    if (Sanitized())
        return;
    EXPECT_LE(cost.growth, MAX_GROWTH);
    EXPECT_LE(cost.seconds, MAX_SECONDS);
}

// Settled when this source is compiled, from the macro GCC defines under its address sanitizer.
bool Sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

}  // namespace craftedpictures
