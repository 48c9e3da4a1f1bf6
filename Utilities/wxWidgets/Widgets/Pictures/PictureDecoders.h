#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <wx/image.h>

#include "Utilities/Buffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

// Pictures read by their format's own library, row by row, and kept as PictureRows keeps
// them for the fit of the stored picture's size in `place`, so that memory follows the place.
// Each reads the first (or only) picture in `data`, with an alpha channel where the format
// marks transparency, and bounds what it decodes by the size its library reads from the
// header: a picture that announces more than `maxPixels` is refused before anything is
// allocated for it.
struct PictureRead_t {
    // The kept picture, or an invalid image (IsOk false) with `reason` set: damaged or
    // truncated data, more pixels than the limit, or what the library's own limits refuse.
    wxImage image;
    // The stored picture's own size, once its header was read.
    wxSize stored = wxDefaultSize;
    std::string reason;
    // What the library warned about while reading, for the log at its lowest level; empty
    // when it reported nothing.
    std::string warning;
    // Refused for needing more memory than the program gives its format's library: read it in
    // the picture reader instead, whose memory the system bounds.
    bool inReader = false;
    // Refused for a picture past the last of a file of several (FrameInReader).
    bool noFrame = false;
};

// libpng. Ancillary chunks other than transparency are skipped unread (their text is never
// inflated), and a chunk that libpng would allocate whole is bounded. Reading stops with the
// piece of data that completes the last row: what follows the pixels is never inflated.
PictureRead_t DecodePng(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels);

// libjpeg, with its scaled decoding (1/2, 1/4, 1/8) where the place is small enough. A
// picture whose data ends before its last row is refused. A progressive picture of more than
// JPEG_MAX_SCANS scans is refused: each scan costs a pass over the whole picture, and
// encoders write about ten. So is one that needs more than `maxMemory` bytes of the
// library's own buffers (a progressive picture keeps all its coefficients, whatever it is
// drawn at); past the program's bound (DecodeJpeg) it is marked `inReader`. A Huffman-coded
// picture of several scans whose data holds less than a bit for each block its header
// announces (the least a sound one holds) is refused as data that ends early, before any
// coefficient is allocated. With `reserve`,
// a picture of several scans may take its coefficients on top of `maxMemory`: `reserve` is
// called before any is allocated with their bytes, as the header gives them, what the
// picture needs besides while it is decoded (`besides`: libjpeg's row buffers and the kept
// picture, turned too), and answers whether the caller has that room (else the picture is
// refused, "more memory than the reader's limit"). Data that ends before the last scan does
// is refused as damaged, libjpeg's own words in the reason.
using JpegReserve_t = std::function<bool(uint64_t coefficients, uint64_t besides)>;
// What libjpeg's buffers other than the coefficients may take for a picture: this, and
// JPEG_WORK_BYTES_PER_SAMPLE for each sample of a row (its rows of blocks, upsampled and
// converted).
constexpr uint64_t JPEG_WORK_BYTES = 32ull << 20;
constexpr uint64_t JPEG_WORK_BYTES_PER_SAMPLE = 128;
PictureRead_t DecodeJpegWithin(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels,
                               long maxMemory, const JpegReserve_t& reserve = {});
// In the program: the library's buffers within JPEG_PROGRAM_MEMORY and
// JPEG_MEMORY_PER_DRAWN_PIXEL a pixel of the place (a whole place counts LARGEST_DRAWN_PIXELS),
// which a picture of one scan never needs (its rows follow the drawn width); a progressive one
// of more coefficients goes to the reader. In the picture reader: JPEG_MAX_MEMORY, and a
// progressive picture's own coefficients on top, within the reader's data limit.
constexpr int JPEG_MAX_SCANS = 32;
constexpr long JPEG_MAX_MEMORY = 128L << 20;
constexpr long JPEG_PROGRAM_MEMORY = 24L << 20;
constexpr long JPEG_MEMORY_PER_DRAWN_PIXEL = 4;
constexpr uint64_t LARGEST_DRAWN_PIXELS = 2048ull * 2048ull;
PictureRead_t DecodeJpeg(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels);

// giflib: the first frame at its own size (the only one counted against `maxPixels`), its
// palette's colours (the local one, else the global one; an index past it is black) and the
// transparent index of a graphic control extension before it as alpha 0. A frame whose LZW
// code size is outside 2..8, the range GIF allows, is refused.
PictureRead_t DecodeGif(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels);

// libtiff: the first directory as libtiff reads it (classic or BigTIFF), its pixels converted
// by libtiff's own RGBA routines (palettes, grey, fax, 16 bits, YCbCr, alpha), with an alpha
// channel where the toolkit's reader gives one (any extra sample, or four samples of RGB).
// Alpha that EXTRASAMPLES calls associated or unassociated is read from its samples, on every
// photometric, and the colours come straight (libtiff's routines multiply some and not
// others); the picture is turned by its Orientation (1 to 8) as a camera's EXIF turns it.
// Read in the picture reader (TiffReading.h says how), so that the system's limits on it
// bound all that libtiff allocates, whatever the directory makes it read; the picture comes
// back at the place's size. Refused as DecodeInReader refuses, and as libtiff's path does:
// a compression libtiff is not built with, a side past 1,000,000 pixels, damaged or
// truncated data. libtiff's warnings go to the log at its lowest level, one line a picture.
// Thread as DecodeInReader.
PictureRead_t DecodeTiff(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels);

// The toolkit's reader of `type` (a wxBitmapType of the formats it decodes whole: BMP, icons
// and cursors, TGA, PNM, PCX, IFF, XPM), run in the picture reader, a program of ours beside
// the late libraries that the system bounds (PictureReaderChannel.h: its data sized from
// `maxPixels`, its processor time, and the clock, past which it is killed). The reader is
// started at the first picture and kept for the next ones; started again after it ended, and
// when `maxPixels` changes. The picture comes back brought to `place` as PictureRows brings
// it, or at its own size for a whole place (its mask kept); a picture of more than `maxPixels`
// is refused, as is one whose reader refuses it, crashes or passes a limit (the reason says
// which), and one the reader cannot be started for: never for what another picture cost it (a
// reader that ended before it took the picture is started again for it). Any thread: a
// reader serves one picture at a time, the others wait. There are three readers: the pool's
// two (the threads inside a PoolPictureReader) and the one of every other caller, so that the
// GUI thread's pictures (a page, an import) never wait behind the pool's.
PictureRead_t DecodeInReader(const unsigned char* data, size_t size, int type, const PicturePlace_t& place,
                             uint64_t maxPixels);

// A picture brought within a pixel bound, as stored bytes: what CopyInReader gives.
struct PictureCopy_t {
    // False when refused, `reason` saying why.
    bool ok = false;
    // The picture is within the bound: the bytes given are its copy, and `bytes` is empty.
    bool asGiven = false;
    // Else the reduced picture, encoded, of `type` (wxBitmapType), and its sizes.
    Buffer bytes{100u};
    int type = 0;
    wxSize stored = wxDefaultSize, kept = wxDefaultSize;
    std::string reason;
};

// A bounded copy of the picture in `data`, of `type` (PNG, JPEG, GIF or TIFF: the formats
// read by their own libraries; BMP, read whole by the toolkit's reader within the reader's
// data limit), made in the picture reader (within maxPixels' reader, as DecodeInReader): a
// picture of up to `maxPixels` is read whole and answered as given (a BMP or a TIFF is
// encoded as PNG, as a larger one is: CopiedAsGiven); a larger one, of up to
// COPY_STORED_PIXELS (PictureReaderChannel.h), is reduced as it is read
// to the largest size of its proportions within `maxPixels` and inside `within`, then encoded
// again there, as JPEG for a JPEG and as PNG for the others; one within `maxPixels` whose
// sides pass `within` is reduced inside it the same way (a side of `within` of 0 or less:
// no box but COPY_SIDE). Refused as DecodeInReader refuses, and for other formats. Thread as DecodeInReader.
PictureCopy_t CopyInReader(const unsigned char* data, size_t size, int type, uint64_t maxPixels,
                           const wxSize& within = wxDefaultSize);

// Picture `frame` (from 0) of a file of several (a multi-page TIFF, an icon file, an animated
// GIF), of `type`, at its own size: as DecodeInReader for the first; a later one by the
// toolkit's reader of `type` in the picture reader, refused where the file holds no such
// picture. Thread as DecodeInReader.
PictureRead_t FrameInReader(const unsigned char* data, size_t size, int type, uint32_t frame, uint64_t maxPixels);

// The running picture reader's process id, or -1, of the calling thread's reader: for the
// tests, which end it. Waits for the request being served.
int PictureReaderProcess();

// While it lives, DecodeInReader on this thread uses the pool's reader, or its second one. For
// the pool's workers.
class PoolPictureReader {
public:
    explicit PoolPictureReader(bool second = false);
    ~PoolPictureReader();
    PoolPictureReader(const PoolPictureReader&) = delete;
    PoolPictureReader& operator=(const PoolPictureReader&) = delete;

private:
    int m_lane;
};

// Cuts the pool readers' exchanges under way (refused, "the program is ending") and starts them
// no more, so that the program's end waits for no picture, a stopped reader's included. Any thread.
void AbandonPoolPictureReader();
