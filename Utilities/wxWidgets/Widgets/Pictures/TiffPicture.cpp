#include "Utilities/wxWidgets/Widgets/Pictures/TiffReading.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureOrientation.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr uint32_t TIFF_SIDE_MAX = 1'000'000;
// Rows are converted a band at a time: the band's pixels take at most this, or one row of
// subsampling blocks.
constexpr uint64_t TIFF_BAND_BYTES = 4 << 20;

// The bytes libtiff reads, mapped: strips are decoded straight from them.
struct TiffSource_t {
    const unsigned char* data;
    uint64_t size;
    uint64_t at = 0;
};

TiffSource_t& SourceOf(thandle_t handle)
{
    return *static_cast<TiffSource_t*>(handle);
}

tmsize_t ReadTiffBytes(thandle_t handle, void* out, tmsize_t length)
{
    TiffSource_t& source = SourceOf(handle);
    if (length < 0)
        return -1;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(length), source.size - std::min(source.at, source.size));
    if (count > 0)
        std::memcpy(out, source.data + source.at, static_cast<size_t>(count));
    source.at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteNoTiffBytes(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t SeekTiffBytes(thandle_t handle, toff_t offset, int whence)
{
    TiffSource_t& source = SourceOf(handle);
    const uint64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source.at : source.size;
    if (offset > UINT64_MAX - from)
        return static_cast<toff_t>(-1);
    source.at = from + offset;
    return source.at;
}

int CloseTiffBytes(thandle_t)
{
    return 0;
}

toff_t TiffBytesSize(thandle_t handle)
{
    return SourceOf(handle).size;
}

int MapTiffBytes(thandle_t handle, void** base, toff_t* size)
{
    *base = const_cast<unsigned char*>(SourceOf(handle).data);
    *size = SourceOf(handle).size;
    return 1;
}

void UnmapTiffBytes(thandle_t, void*, toff_t) {}

// What libtiff reported about one picture: its first error, which becomes the refusal's reason,
// and its warnings, counted.
struct TiffMessages_t {
    std::string error;
    std::string warning;
    int warnings = 0;
};

std::string TiffText(const char* module, const char* format, va_list arguments)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    return module != nullptr && *module != '\0' ? std::string(module) + ": " + text : text;
}

// Handlers of one handle: they answer for it, so that libtiff's process-wide handlers (the
// toolkit's, writing to its log) never hear of the picture.
int TiffError(TIFF*, void* messages, const char* module, const char* format, va_list arguments)
{
    auto& kept = *static_cast<TiffMessages_t*>(messages);
    if (kept.error.empty())
        kept.error = TiffText(module, format, arguments);
    return 1;
}

int TiffWarning(TIFF*, void* messages, const char* module, const char* format, va_list arguments)
{
    auto& kept = *static_cast<TiffMessages_t*>(messages);
    if (kept.warnings++ == 0)
        kept.warning = TiffText(module, format, arguments);
    return 1;
}

// The TIFF in `data` opened by libtiff, its first directory read; closed when it goes.
class TiffHandle {
public:
    TiffHandle(const unsigned char* data, size_t size, TiffMessages_t& messages) : m_source{data, size}
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (options == nullptr)
            return;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, TIFF_MAX_ALLOCATION);
        TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &messages);
        TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &messages);
        m_tiff = TIFFClientOpenExt("picture", "r", &m_source, ReadTiffBytes, WriteNoTiffBytes, SeekTiffBytes,
                                   CloseTiffBytes, TiffBytesSize, MapTiffBytes, UnmapTiffBytes, options);
        TIFFOpenOptionsFree(options);
    }
    ~TiffHandle()
    {
        if (m_tiff != nullptr)
            TIFFClose(m_tiff);
    }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    TIFF* Get() const { return m_tiff; }

private:
    TiffSource_t m_source;
    TIFF* m_tiff = nullptr;
};

// libtiff's conversion to RGBA of one directory, ended when it goes.
class TiffRgba {
public:
    explicit TiffRgba(TIFF* tiff)
    {
        char message[1024] = "";
        m_begun = TIFFRGBAImageBegin(&m_image, tiff, 1, message) != 0;
        if (!m_begun)
            m_failure = message;
    }
    ~TiffRgba()
    {
        if (m_begun)
            TIFFRGBAImageEnd(&m_image);
    }
    TiffRgba(const TiffRgba&) = delete;
    TiffRgba& operator=(const TiffRgba&) = delete;

    // Null, with the reason in Failure(), when libtiff cannot convert this picture.
    TIFFRGBAImage* Get() { return m_begun ? &m_image : nullptr; }
    const std::string& Failure() const { return m_failure; }

private:
    TIFFRGBAImage m_image{};
    bool m_begun = false;
    std::string m_failure;
};

// What a picture's extra sample is, as EXTRASAMPLES names it, and what it takes to hand its
// colours on straight: libtiff's put routines multiply unassociated alpha's colours by it on
// RGB (and on grey in separate planes, which they read as RGB), give the colours as stored on
// grey of 8 bits, and leave alpha out of grey of 16 bits, palettes and CMYK.
enum class TiffAlpha_t {
    None,
    // An unspecified extra sample, or four samples of RGB: as libtiff gives them.
    AsLibtiff,
    Associated,
    Unassociated,
};

TiffAlpha_t AlphaKind(TIFF* tiff, const TIFFRGBAImage& image)
{
    uint16_t extra = 0;
    uint16_t* info = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &info);
    if (extra == 0 || info == nullptr)
        return image.alpha != 0 ? TiffAlpha_t::AsLibtiff : TiffAlpha_t::None;
    // Alpha is read from the samples themselves, which libtiff converts only at 8 and 16 bits.
    const bool readable = image.bitspersample == 8 || image.bitspersample == 16;
    switch (info[0]) {
    case EXTRASAMPLE_ASSOCALPHA: return readable ? TiffAlpha_t::Associated : TiffAlpha_t::AsLibtiff;
    case EXTRASAMPLE_UNASSALPHA: return readable ? TiffAlpha_t::Unassociated : TiffAlpha_t::AsLibtiff;
    default: return image.alpha != 0 ? TiffAlpha_t::AsLibtiff : TiffAlpha_t::None;
    }
}

// A 16-bit sample as libtiff brings it to 8 bits.
uint32_t To8Bits(uint32_t sample)
{
    return (sample + 128) / 257;
}

uint32_t Straight(uint32_t colour, uint32_t alpha)
{
    return alpha == 0 ? 0 : std::min<uint32_t>(255, (colour * 255 + alpha / 2) / alpha);
}

// The samples of one call of a put routine, as libtiff decoded them (16-bit ones in the
// machine's order): contiguous, or one plane each, `stride` samples from a row to the next.
struct TiffSamples_t {
    const unsigned char* data;
    uint64_t planeBytes;
    bool contig;
    uint16_t perPixel;  // samples of a pixel, contiguous; 1 in planes
    uint16_t bits;
    uint32_t stride;

    // Sample `s` (its plane, when separate) of pixel `i` of row `r`.
    uint32_t At(uint32_t r, uint32_t i, uint16_t s) const
    {
        const uint64_t index = (static_cast<uint64_t>(r) * stride + i) * perPixel + (contig ? s : 0);
        const unsigned char* plane = data + (contig ? 0 : s * planeBytes);
        if (bits == 8)
            return plane[index];
        uint16_t wide = 0;
        std::memcpy(&wide, plane + 2 * index, sizeof wide);
        return wide;
    }
    uint32_t At8(uint32_t r, uint32_t i, uint16_t s) const
    {
        return bits == 8 ? At(r, i, s) : To8Bits(At(r, i, s));
    }
};

// How the rows of a picture of `orientation` are kept: mirrored, bottom-up, or both (2 to 4),
// so that each kept block averages the pixels shown in it. The transposed ones (5 to 8) are
// kept as stored and turned once kept.
bool Mirrored(uint16_t orientation)
{
    return orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT;
}
bool BottomUp(uint16_t orientation)
{
    return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT;
}

// Pixels converted by libtiff's own put routines, the ones its whole-raster reading uses
// (palettes, grey, 16 bits, YCbCr), a band of whole rows at a time, then kept by the rows as
// Mirrored and BottomUp say. Alpha is read from the samples and the colours handed on
// straight (TiffAlpha_t).
class TiffBands {
public:
    TiffBands(TIFFRGBAImage& image, TIFF* tiff, PictureRows& rows, uint32_t bandRows, uint16_t orientation)
        : m_image(image), m_rows(rows), m_width(image.width), m_height(image.height), m_kind(AlphaKind(tiff, image)),
          m_mirror(Mirrored(orientation)), m_bottomUp(BottomUp(orientation))
    {
        uint16_t extra = 0;
        uint16_t* info = nullptr;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &info);
        m_colours = static_cast<uint16_t>(image.samplesperpixel - std::min(extra, image.samplesperpixel));
        m_multiplied = m_kind == TiffAlpha_t::Unassociated &&
                       (image.photometric == PHOTOMETRIC_RGB || image.isContig == 0);
        m_raster.resize(static_cast<size_t>(m_width) * bandRows);
        if constexpr (std::endian::native != std::endian::little)
            m_rgba.resize(4 * static_cast<size_t>(m_width));
    }

    // The `count` pixels of rows y..y+count-1 at column `x` of the band, from `data` (a
    // band of contiguous samples as libtiff's strips or tiles hold them, `skip` pixels past
    // each row's last).
    void PutContig(uint32_t x, uint32_t y, uint32_t count, uint32_t rows, uint32_t skip, unsigned char* data)
    {
        m_image.put.contig(&m_image, m_raster.data() + x, x, y, count, rows, static_cast<int32_t>(skip),
                           static_cast<int32_t>(m_width - count), data);
        HandOnAlpha(TiffSamples_t{data, 0, true, m_image.samplesperpixel, m_image.bitspersample, count + skip}, x,
                    count, rows);
    }
    // `planeBytes` from each plane to the next in `red`.
    void PutSeparate(uint32_t x, uint32_t y, uint32_t count, uint32_t rows, uint32_t skip, uint64_t planeBytes,
                     unsigned char* red, unsigned char* green, unsigned char* blue, unsigned char* alpha)
    {
        m_image.put.separate(&m_image, m_raster.data() + x, x, y, count, rows, static_cast<int32_t>(skip),
                             static_cast<int32_t>(m_width - count), red, green, blue, alpha);
        HandOnAlpha(TiffSamples_t{red, planeBytes, false, 1, m_image.bitspersample, count + skip}, x, count, rows);
    }

    // The band of `rows` rows from picture row `y` is converted: to the rows.
    void Keep(uint32_t y, uint32_t rows)
    {
        for (uint32_t i = 0; i < rows; ++i) {
            uint32_t* row = m_raster.data() + static_cast<size_t>(i) * m_width;
            if (m_mirror)
                std::reverse(row, row + m_width);
            const uint32_t at = m_bottomUp ? m_height - 1 - (y + i) : y + i;
            if constexpr (std::endian::native == std::endian::little) {
                // ABGR packed: R, G, B, A in memory.
                m_rows.Put(at, reinterpret_cast<const uint8_t*>(row), m_width);
            } else {
                for (uint32_t x = 0; x < m_width; ++x) {
                    m_rgba[4 * x] = static_cast<uint8_t>(TIFFGetR(row[x]));
                    m_rgba[4 * x + 1] = static_cast<uint8_t>(TIFFGetG(row[x]));
                    m_rgba[4 * x + 2] = static_cast<uint8_t>(TIFFGetB(row[x]));
                    m_rgba[4 * x + 3] = static_cast<uint8_t>(TIFFGetA(row[x]));
                }
                m_rows.Put(at, m_rgba.data(), m_width);
            }
        }
    }

private:
    // The converted pixels of one put call made straight, their alpha the alpha sample's.
    void HandOnAlpha(const TiffSamples_t& samples, uint32_t x, uint32_t count, uint32_t rows)
    {
        if (m_kind != TiffAlpha_t::Associated && m_kind != TiffAlpha_t::Unassociated)
            return;
        const bool cmyk = m_image.photometric == PHOTOMETRIC_SEPARATED && m_colours >= 4;
        for (uint32_t r = 0; r < rows; ++r) {
            uint32_t* row = m_raster.data() + static_cast<size_t>(r) * m_width + x;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t alpha = samples.At8(r, i, m_colours);
                uint32_t red = TIFFGetR(row[i]), green = TIFFGetG(row[i]), blue = TIFFGetB(row[i]);
                if (m_multiplied && alpha != 0) {
                    // The samples are the straight colours libtiff multiplied; grey is one. A
                    // transparent pixel keeps libtiff's black, as the toolkit's reader gives it.
                    red = samples.At8(r, i, 0);
                    green = m_colours >= 3 ? samples.At8(r, i, 1) : red;
                    blue = m_colours >= 3 ? samples.At8(r, i, 2) : red;
                } else if (m_kind == TiffAlpha_t::Associated && cmyk) {
                    // Inks premultiplied: made straight before they are turned into colours,
                    // as libtiff turns them.
                    const uint32_t black = 255 - Straight(samples.At8(r, i, 3), alpha);
                    red = black * (255 - Straight(samples.At8(r, i, 0), alpha)) / 255;
                    green = black * (255 - Straight(samples.At8(r, i, 1), alpha)) / 255;
                    blue = black * (255 - Straight(samples.At8(r, i, 2), alpha)) / 255;
                } else if (m_kind == TiffAlpha_t::Associated && m_image.photometric != PHOTOMETRIC_PALETTE) {
                    // A palette's colours are its own, whatever the extra sample says.
                    red = Straight(red, alpha);
                    green = Straight(green, alpha);
                    blue = Straight(blue, alpha);
                }
                row[i] = red | (green << 8) | (blue << 16) | (alpha << 24);
            }
        }
    }

    TIFFRGBAImage& m_image;
    PictureRows& m_rows;
    uint32_t m_width, m_height;
    TiffAlpha_t m_kind;
    bool m_mirror, m_bottomUp;
    uint16_t m_colours = 1;
    bool m_multiplied = false;
    std::vector<uint32_t> m_raster;
    std::vector<uint8_t> m_rgba;
};

// The rows of a band, for a band of at most TIFF_BAND_BYTES of converted pixels and of
// `rowBytes` a row read (0: none, the strip holds them): a multiple of `step` (the rows of a
// subsampling block), at least one such block.
uint32_t BandRows(uint32_t width, uint64_t rowBytes, uint32_t step, uint32_t most)
{
    const uint64_t widest = std::max<uint64_t>(4 * static_cast<uint64_t>(width), rowBytes);
    const uint64_t fit = std::max<uint64_t>(1, TIFF_BAND_BYTES / widest / step) * step;
    return static_cast<uint32_t>(std::min<uint64_t>(fit, most));
}

// The pixels of `image` into `rows`, in the layout its directory gives; false, with `reason`,
// when libtiff cannot read a strip, a tile or a row, or the layout passes a bound.
class TiffDecode {
public:
    // `data` holds the picture `tiff` reads, for the handles of its other planes.
    // `orientation`: the picture's, 1 to 8.
    TiffDecode(const unsigned char* data, size_t size, TiffMessages_t& messages, TIFF* tiff, TIFFRGBAImage& image,
               PictureRows& rows, uint16_t orientation, std::string& reason)
        : m_data(data), m_size(size), m_messages(messages), m_tiff(tiff), m_image(image), m_rows(rows),
          m_reason(reason), m_orientation(orientation)
    {
        uint16_t* info = nullptr;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &m_extra, &info);
        const uint16_t samples = image.samplesperpixel;
        m_colours = static_cast<uint16_t>(samples - std::min(m_extra, samples));
        uint16_t horizontal = 1, vertical = 1;
        if (image.photometric == PHOTOMETRIC_YCBCR)
            TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
        m_step = std::max<uint16_t>(vertical, 1);
    }

    bool Run() { return TIFFIsTiled(m_tiff) ? Tiles() : Strips(); }

private:
    bool Fail(const std::string& reason)
    {
        if (m_reason.empty())
            m_reason = reason;
        return false;
    }

    // Strips and tiles are read a plane at a time: one of contiguous samples, else each
    // colour's and alpha's.
    uint16_t Planes() const
    {
        return m_image.isContig != 0 ? 1 : static_cast<uint16_t>(m_colours + (m_image.alpha != 0 ? 1 : 0));
    }
    // The sample `plane` reads; alpha is the sample after the colours.
    uint16_t Sample(uint16_t plane) const { return m_image.isContig != 0 ? 0 : std::min(plane, m_colours); }

    // `buffer` made of Planes() planes of `planeBytes` each.
    bool PlaneBuffer(std::vector<unsigned char>& buffer, uint64_t planeBytes)
    {
        if (m_image.isContig == 0 && m_colours != 1 && m_colours != 3)
            return Fail("separate planes of " + std::to_string(m_colours) + " colours");
        try {
            buffer.assign(static_cast<size_t>(planeBytes * Planes()), 0);
            return true;
        } catch (const std::bad_alloc&) {
            return Fail("no memory for the picture's strips");
        }
    }

    // Converts `rows` rows of `count` pixels from column `x` of picture row `y`, read `at`
    // bytes into each plane of `buffer`; `skip` pixels follow each row's last there.
    void Put(TiffBands& bands, std::vector<unsigned char>& buffer, uint64_t planeBytes, size_t at, uint32_t x,
             uint32_t y, uint32_t count, uint32_t rows, uint32_t skip)
    {
        unsigned char* data = buffer.data() + at;
        if (m_image.isContig != 0) {
            bands.PutContig(x, y, count, rows, skip, data);
            return;
        }
        // Grey takes its one plane for the three colours.
        unsigned char* green = m_colours == 3 ? data + planeBytes : data;
        unsigned char* blue = m_colours == 3 ? data + 2 * planeBytes : data;
        unsigned char* alpha = m_image.alpha != 0 ? data + m_colours * planeBytes : nullptr;
        bands.PutSeparate(x, y, count, rows, skip, planeBytes, data, green, blue, alpha);
    }

    // Tiles a row of them at a time.
    bool Tiles()
    {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(m_tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(m_tiff, TIFFTAG_TILELENGTH, &tileHeight);
        const tmsize_t tileBytes = TIFFTileSize(m_tiff);
        if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0)
            return Fail("tiles of no size");
        const uint64_t planeBytes = static_cast<uint64_t>(tileBytes);
        if (planeBytes * Planes() + 4ull * m_image.width * tileHeight > TIFF_TILE_ROW_BYTES)
            return Fail("tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) +
                        " pixels, more than a row of them may take");
        std::vector<unsigned char> buffer;
        if (!PlaneBuffer(buffer, planeBytes))
            return false;
        TiffBands bands(m_image, m_tiff, m_rows, tileHeight, m_orientation);
        for (uint32_t y = 0; y < m_image.height; y += tileHeight) {
            const uint32_t rows = std::min(tileHeight, m_image.height - y);
            for (uint32_t x = 0; x < m_image.width; x += tileWidth) {
                for (uint16_t plane = 0; plane < Planes(); ++plane)
                    if (TIFFReadTile(m_tiff, buffer.data() + plane * planeBytes, x, y, 0, Sample(plane)) < 0)
                        return Fail("a tile that cannot be read");
                const uint32_t count = std::min(tileWidth, m_image.width - x);
                Put(bands, buffer, planeBytes, 0, x, y, count, rows, tileWidth - count);
            }
            bands.Keep(y, rows);
        }
        return true;
    }

    // Strips: each read whole when it is small, else a row at a time, libtiff's codecs
    // decoding as they go, so that a strip of the whole picture costs a band.
    bool Strips()
    {
        uint32_t stripRows = 0;
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ROWSPERSTRIP, &stripRows);
        if (stripRows == 0 || stripRows > m_image.height)
            stripRows = m_image.height;
        const tmsize_t stripBytes = TIFFVStripSize(m_tiff, stripRows);
        const tmsize_t line = TIFFScanlineSize(m_tiff);
        // A row of subsampling blocks: libtiff's scanline of subsampled data is its share of
        // one, rounded down.
        const tmsize_t blockRow = TIFFVStripSize(m_tiff, m_step);
        if (stripBytes <= 0 || line <= 0 || blockRow <= 0)
            return Fail("strips of no size");
        // Rows read one at a time give every row of blocks whole only when the rows of a
        // block add up to it and no strip, the last included, ends inside one. Other strips
        // are decoded whole, within the reader's limits.
        const bool rowsMakeBlocks = static_cast<uint64_t>(line) * m_step == static_cast<uint64_t>(blockRow) &&
                                    stripRows % m_step == 0 && m_image.height % m_step == 0;
        if (static_cast<uint64_t>(stripBytes) <= TIFF_STRIP_BYTES || !rowsMakeBlocks)
            return WholeStrips(stripRows, static_cast<uint64_t>(stripBytes), static_cast<size_t>(blockRow));
        return StripRows(static_cast<size_t>(line));
    }

    // `blockRow`: the bytes of a row of subsampling blocks of one plane (of a row, for data
    // that is not subsampled).
    bool WholeStrips(uint32_t stripRows, uint64_t stripBytes, size_t blockRow)
    {
        std::vector<unsigned char> buffer;
        if (!PlaneBuffer(buffer, stripBytes))
            return false;
        const uint32_t bandRows = BandRows(m_image.width, 0, m_step, stripRows);
        TiffBands bands(m_image, m_tiff, m_rows, bandRows, m_orientation);
        for (uint32_t top = 0; top < m_image.height; top += stripRows) {
            for (uint16_t plane = 0; plane < Planes(); ++plane)
                if (TIFFReadEncodedStrip(m_tiff, TIFFComputeStrip(m_tiff, top, Sample(plane)),
                                         buffer.data() + plane * stripBytes, static_cast<tmsize_t>(stripBytes)) < 0)
                    return Fail("a strip that cannot be read");
            const uint32_t end = std::min(m_image.height, top + stripRows);
            // Each band starts on a row of subsampling blocks.
            for (uint32_t y = top; y < end; y += bandRows) {
                const uint32_t rows = std::min(bandRows, end - y);
                Put(bands, buffer, stripBytes, (y - top) / m_step * blockRow, 0, y, m_image.width, rows, 0);
                bands.Keep(y, rows);
            }
        }
        return true;
    }

    // Each plane of a separate picture is read on a handle of its own, so that each goes
    // through its strips once.
    bool StripRows(size_t line)
    {
        std::vector<std::unique_ptr<TiffHandle>> handles;
        for (uint16_t plane = 1; plane < Planes(); ++plane) {
            handles.push_back(std::make_unique<TiffHandle>(m_data, m_size, m_messages));
            if (handles.back()->Get() == nullptr)
                return Fail("a plane that cannot be opened");
        }
        const uint32_t bandRows = BandRows(m_image.width, static_cast<uint64_t>(line) * Planes(), m_step, m_image.height);
        const uint64_t planeBytes = static_cast<uint64_t>(line) * bandRows;
        std::vector<unsigned char> buffer;
        if (!PlaneBuffer(buffer, planeBytes))
            return false;
        TiffBands bands(m_image, m_tiff, m_rows, bandRows, m_orientation);
        for (uint32_t y = 0; y < m_image.height; y += bandRows) {
            const uint32_t rows = std::min(bandRows, m_image.height - y);
            for (uint16_t plane = 0; plane < Planes(); ++plane) {
                TIFF* tiff = plane == 0 ? m_tiff : handles[plane - 1]->Get();
                unsigned char* out = buffer.data() + plane * planeBytes;
                for (uint32_t i = 0; i < rows; ++i)
                    if (TIFFReadScanline(tiff, out + i * line, y + i, Sample(plane)) < 0)
                        return Fail("a row that cannot be read");
            }
            Put(bands, buffer, planeBytes, 0, 0, y, m_image.width, rows, 0);
            bands.Keep(y, rows);
        }
        return true;
    }

    const unsigned char* m_data;
    size_t m_size;
    TiffMessages_t& m_messages;
    TIFF* m_tiff;
    TIFFRGBAImage& m_image;
    PictureRows& m_rows;
    std::string& m_reason;
    uint16_t m_orientation;
    uint16_t m_extra = 0, m_colours = 1;
    uint32_t m_step = 1;
};

// The toolkit's reader gives a picture an alpha channel by its extra samples, whatever their
// kind, or when it has four samples of RGB and no extra one.
bool ToolkitAlpha(TIFF* tiff)
{
    uint16_t samples = 1, extra = 0, photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t* info = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &info);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    return (extra >= 1 && info != nullptr &&
            (info[0] == EXTRASAMPLE_UNSPECIFIED || info[0] == EXTRASAMPLE_ASSOCALPHA ||
             info[0] == EXTRASAMPLE_UNASSALPHA)) ||
           (extra == 0 && samples == 4 && photometric == PHOTOMETRIC_RGB);
}

std::string Warnings(const TiffMessages_t& messages)
{
    if (messages.warnings == 0)
        return std::string();
    return "libtiff warned " + std::to_string(messages.warnings) + " time(s) about a picture, first: " +
           messages.warning;
}

PictureRead_t ReadTiff(const unsigned char* data, size_t size, TIFF* tiff, const PicturePlace_t& place, uint64_t maxPixels,
                       TiffMessages_t& messages)
{
    PictureRead_t result;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0) {
        result.reason = "no size";
        return result;
    }
    if (static_cast<uint64_t>(width) * height > maxPixels || width > TIFF_SIDE_MAX || height > TIFF_SIDE_MAX) {
        result.reason = "more pixels than the limit";
        return result;
    }
    result.stored = wxSize(static_cast<int>(width), static_cast<int>(height));
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression)) {
        result.reason = "a compression libtiff is not built with (" + std::to_string(compression) + ")";
        return result;
    }
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff, message)) {
        result.reason = message;
        return result;
    }
    TiffRgba rgba(tiff);
    if (rgba.Get() == nullptr) {
        result.reason = rgba.Failure();
        return result;
    }
    // Turned as EXIF turns a camera's picture: the tag is the same.
    const uint16_t orientation =
        rgba.Get()->orientation >= ORIENTATION_TOPLEFT && rgba.Get()->orientation <= ORIENTATION_LEFTBOT
            ? rgba.Get()->orientation
            : ORIENTATION_TOPLEFT;
    if (Transposed(orientation))
        result.stored = wxSize(static_cast<int>(height), static_cast<int>(width));
    try {
        PictureRows rows(width, height, StoredTarget(place, width, height, orientation), ToolkitAlpha(tiff),
                         !BottomUp(orientation));
        if (!rows.IsOk()) {
            result.reason = "no memory for the picture";
        } else if (TiffDecode(data, size, messages, tiff, *rgba.Get(), rows, orientation, result.reason).Run()) {
            result.image = Transposed(orientation) ? Upright(rows.Take(), orientation) : rows.Take();
            if (!result.image.IsOk())
                result.reason = "no memory for the picture";
        } else if (!messages.error.empty()) {
            result.reason += ": " + messages.error;
        }
    } catch (const std::bad_alloc&) {
        result.reason = "no memory for the picture";
    }
    return result;
}

}  // namespace

PictureRead_t ReadTiffWithLibtiff(const unsigned char* data, size_t size, const PicturePlace_t& place,
                                  uint64_t maxPixels)
{
    TiffMessages_t messages;
    PictureRead_t result;
    {
        TiffHandle handle(data, size, messages);
        if (handle.Get() == nullptr)
            result.reason = messages.error.empty() ? "no TIFF directory" : messages.error;
        else
            result = ReadTiff(data, size, handle.Get(), place, maxPixels, messages);
    }
    result.warning = Warnings(messages);
    return result;
}
