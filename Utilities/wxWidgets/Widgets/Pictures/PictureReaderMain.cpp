// The picture reader: a program of ours that decodes, with the toolkit's readers, the formats
// that the toolkit decodes whole (BMP, icons and cursors, TGA, PNM, PCX, IFF, XPM), TIFF
// on libtiff's path (TiffReading.h) and the JPEG pictures that need more of libjpeg's memory
// than the program gives it, under limits the system enforces on its data and its
// processor time, so that a picture crafted to cost those readers more, or to crash them,
// costs the program nothing. It also makes bounded copies (a pasted picture past the pixel
// limit), read by the program's own decoders and encoded again here. It writes no core file
// of the pictures it holds, and no process of its user may read its memory. Started by the
// program with its pixel limit as its one argument, its socket as descriptor 3
// (PictureReaderChannel.h) and an environment of its own; it serves one request after the
// other until the socket closes.
// Each picture is brought to its place as the program's own decoders bring theirs
// (PictureRows) before it is sent, so that the program receives what it draws.
//
// It needs no display: the toolkit is started as a console program. It is built without the
// sanitizers in every build: their shadow memory takes terabytes of address space, which no
// data limit allows, and what they would find is in the toolkit's readers, where a finding
// would only refuse the picture; a crash does that here.
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureReaderChannel.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"
#include "Utilities/wxWidgets/Widgets/Pictures/TiffReading.h"

#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace picturereader;

uint64_t Times(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// The reader's data limit, for good: this process can never raise it again.
bool LimitData(uint64_t maxPixels)
{
    uint64_t bytes = DATA_BYTES_BASE + std::min(Times(maxPixels, DATA_BYTES_PER_PIXEL), UINT64_MAX - DATA_BYTES_BASE);
    // Past the machine's memory a limit limits nothing.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        bytes = std::min(bytes, Times(static_cast<uint64_t>(pages), static_cast<uint64_t>(pageSize)));
    const struct rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_DATA, &limit) == 0;
}

// A crash, or a limit passed, ends the reader with no core file of the pictures it held.
bool NoCore()
{
    const struct rlimit none = {0, 0};
    return setrlimit(RLIMIT_CORE, &none) == 0 && prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

// The processor time this picture may take, counted from what the reader used so far (a
// bounded copy of `copiedPixels` gets the time of its encoding too): past it the system ends
// the reader (SIGXCPU).
void LimitTime(uint64_t storedBytes, uint64_t copiedPixels)
{
    struct rusage used {};
    getrusage(RUSAGE_SELF, &used);
    struct rlimit limit {};
    getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1 + CPU_SECONDS +
                                         ExtraSeconds(storedBytes) + CopySeconds(copiedPixels));
    if (limit.rlim_max != RLIM_INFINITY)
        limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
    setrlimit(RLIMIT_CPU, &limit);
}

// The processor limit's SIGXCPU comes from the kernel; one sent by another process ends the
// reader on that signal, as it would have without this handler, so the program tells them apart.
void OnProcessorLimit(int signal, siginfo_t* info, void*)
{
    if (info != nullptr && info->si_code == SI_KERNEL)
        _exit(CPU_LIMIT_STATUS);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

bool TellProcessorLimitApart()
{
    struct sigaction action {};
    action.sa_sigaction = &OnProcessorLimit;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGXCPU, &action, nullptr) == 0;
}

// Between two pictures: what freeing the last one costs, and the wait for the next, count
// against no picture.
void LiftTime()
{
    struct rlimit limit {};
    getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CPU, &limit);
}

// The data this process holds now (what RLIMIT_DATA counts), from /proc; 0 when unread.
uint64_t DataNow()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    uint64_t kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmData: %" SCNu64, &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes * 1024;
}

// libtiff's and libjpeg's paths bring the picture to its place as they read it: they need
// OWN_PATH_BYTES for the libraries (a directory's tags, a row of tiles, libjpeg's row
// buffers), the stored bytes twice and 4 bytes a kept pixel of the place, not the whole data limit,
// which the toolkit's readers need for the whole picture. A directory of many tags that
// together take more is refused at this bound. A progressive JPEG, once its header is read,
// has a bound of its own size instead: its coefficients, libjpeg's rows and its kept pixels
// (a whole place would otherwise count the whole pixel limit, and refuse a sound picture
// whose coefficients and pixels fit). The soft limit is lowered for the picture and raised
// again to the process's limit after it.
constexpr uint64_t OWN_PATH_BYTES = 192ull << 20;

// Asks the program for `bytes` of the memory the readers share, waiting for its answer.
bool ReserveOfProgram(uint64_t bytes)
{
    bool late = false;
    uint32_t granted = 0;
    return Send(CHANNEL, &RESERVE, sizeof RESERVE, -1, late) && Send(CHANNEL, &bytes, sizeof bytes, -1, late) &&
           Receive(CHANNEL, &granted, sizeof granted, -1, late) && granted == GRANTED;
}

struct ScopedDataBound {
    // `keptBytes` a kept pixel: 4 for its colours and alpha, more where it is encoded again.
    ScopedDataBound(const PicturePlace_t& place, uint64_t stored, uint64_t maxPixels, uint64_t keptBytes = 4)
    {
        if (getrlimit(RLIMIT_DATA, &m_limit) != 0)
            return;
        const uint64_t kept = place.Whole() ? maxPixels
                                            : std::min<uint64_t>(maxPixels, static_cast<uint64_t>(place.size.x) *
                                                                                static_cast<uint64_t>(place.size.y));
        const uint64_t now = DataNow();
        if (now == 0)
            return;
        m_start = now;
        m_placeNeed = OWN_PATH_BYTES + Times(2, stored) + Times(keptBytes, kept);
        const uint64_t bound = now + m_placeNeed;
        if (m_limit.rlim_cur != RLIM_INFINITY && bound >= m_limit.rlim_cur)
            return;
        struct rlimit lowered = m_limit;
        lowered.rlim_cur = static_cast<rlim_t>(bound);
        m_set = setrlimit(RLIMIT_DATA, &lowered) == 0;
    }
    // Room for a progressive JPEG, known from its header: its `coefficients`, counted against
    // the memory the program lets every reader share, and `besides` (libjpeg's rows and the
    // kept picture) while it decodes. The bound becomes the larger of the place's (what follows
    // the decoding, a copy's encoding) and the picture's own, whatever a whole place would
    // count for a picture of the whole limit, within the process's limit; false when it does
    // not fit.
    bool Rebound(uint64_t coefficients, uint64_t besides)
    {
        const uint64_t own = coefficients + besides;
        if (!ReserveOfProgram(coefficients))
            return false;
        if (!m_set)
            return m_limit.rlim_cur == RLIM_INFINITY || DataNow() + own < m_limit.rlim_cur;
        const uint64_t bound = m_start + std::max(own, m_placeNeed);
        if (m_limit.rlim_cur != RLIM_INFINITY && bound >= m_limit.rlim_cur)
            return false;
        struct rlimit widened = m_limit;
        widened.rlim_cur = static_cast<rlim_t>(bound);
        return setrlimit(RLIMIT_DATA, &widened) == 0;
    }
    JpegReserve_t Reserve()
    {
        return [this](uint64_t coefficients, uint64_t besides) { return Rebound(coefficients, besides); };
    }
    ~ScopedDataBound()
    {
        if (m_set)
            setrlimit(RLIMIT_DATA, &m_limit);
    }
    ScopedDataBound(const ScopedDataBound&) = delete;
    ScopedDataBound& operator=(const ScopedDataBound&) = delete;

private:
    struct rlimit m_limit {};
    bool m_set = false;
    uint64_t m_start = 0, m_placeNeed = 0;
};

// Ends the reader once the program's end of the socket is closed, whatever the reader is doing:
// a program that was killed leaves no reader decoding for nobody. The socket's hang-up is the
// program's own end (the system closes its descriptors), so it holds whichever of the program's
// threads started the reader, and a program gone before this thread started is seen at once.
void* WatchProgram(void*)
{
    struct pollfd watched = {CHANNEL, POLLRDHUP, 0};
    for (;;) {
        const int ready = poll(&watched, 1, -1);
        if (ready > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
            _exit(0);
        if (ready < 0 && errno != EINTR)
            return nullptr;
    }
}

bool StartWatchingProgram()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    // A small stack: the thread's mapping counts against the data limit.
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, &WatchProgram, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

// What the allocator may keep free between two pictures, past which it gives it back.
constexpr size_t IDLE_FREE_BYTES = 16u << 20;

// The answer, then the reason of a refusal (no `image`) or the image's pixels, then the
// warnings. `copied`: a bounded copy's answer, neither refused nor followed by pixels (its
// encoded bytes, if any, follow the warnings).
bool Answer(Answer_t answer, const std::string& reason, const wxImage* image, const std::string& warning = "",
            bool copied = false)
{
    bool late = false;
    const bool refused = image == nullptr && !copied;
    answer.refused = refused ? 1 : 0;
    answer.reasonLength = refused ? static_cast<uint32_t>(std::min<size_t>(reason.size(), MAX_REASON)) : 0;
    answer.warningLength = static_cast<uint32_t>(std::min<size_t>(warning.size(), MAX_REASON));
    if (!Send(CHANNEL, &ANSWER, sizeof ANSWER, -1, late) || !Send(CHANNEL, &answer, sizeof answer, -1, late))
        return false;
    if (refused) {
        if (!Send(CHANNEL, reason.data(), answer.reasonLength, -1, late))
            return false;
    } else if (image != nullptr) {
        const size_t pixels = static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight());
        if (!Send(CHANNEL, image->GetData(), 3 * pixels, -1, late) ||
            (answer.alpha && !Send(CHANNEL, image->GetAlpha(), pixels, -1, late)))
            return false;
    }
    return Send(CHANNEL, warning.data(), answer.warningLength, -1, late);
}

// `image`, decoded whole by the toolkit's reader, brought to `target` as PictureRows brings a
// picture, its mask as alpha; false with `reason` when there is no memory for it.
bool Reduce(const wxImage& image, const wxSize& target, wxImage& kept, std::string& reason)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    const bool alpha = image.HasAlpha() || image.HasMask();
    try {
        PictureRows rows(static_cast<uint32_t>(width), static_cast<uint32_t>(height), target, alpha, true);
        if (!rows.IsOk()) {
            reason = "no memory for the picture";
            return false;
        }
        std::vector<uint8_t> row(4 * static_cast<size_t>(width));
        const unsigned char* rgb = image.GetData();
        const unsigned char* opacity = image.HasAlpha() ? image.GetAlpha() : nullptr;
        const bool masked = image.HasMask();
        const unsigned char mask[3] = {image.GetMaskRed(), image.GetMaskGreen(), image.GetMaskBlue()};
        for (int y = 0; y < height; ++y) {
            const size_t start = static_cast<size_t>(y) * static_cast<size_t>(width);
            const unsigned char* from = rgb + 3 * start;
            uint8_t* pixel = row.data();
            for (int x = 0; x < width; ++x, from += 3, pixel += 4) {
                pixel[0] = from[0];
                pixel[1] = from[1];
                pixel[2] = from[2];
                pixel[3] = opacity != nullptr ? opacity[start + static_cast<size_t>(x)] : 255;
                if (masked && from[0] == mask[0] && from[1] == mask[1] && from[2] == mask[2])
                    pixel[3] = 0;
            }
            rows.Put(static_cast<uint32_t>(y), row.data(), static_cast<uint32_t>(width));
        }
        kept = rows.Take();
    } catch (const std::bad_alloc&) {
        reason = "more memory than the reader's limit";
        return false;
    }
    return true;
}

// A BMP read whole by the toolkit's reader, of at most `maxPixels`, then kept for
// `place` as the libraries' paths keep theirs.
PictureRead_t ReadBmpWhole(const std::vector<unsigned char>& bytes, const PicturePlace_t& place, uint64_t maxPixels)
{
    PictureRead_t read;
    wxImage image;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    if (!image.LoadFile(stream, wxBITMAP_TYPE_BMP) || !image.IsOk()) {
        read.reason = "its loader refuses it";
        return read;
    }
    read.stored = image.GetSize();
    const uint64_t pixels = static_cast<uint64_t>(image.GetWidth()) * static_cast<uint64_t>(image.GetHeight());
    if (pixels > maxPixels) {
        read.reason = std::to_string(pixels) + " pixels, more than " + std::to_string(maxPixels);
        return read;
    }
    const wxSize target = place.Target(image.GetWidth(), image.GetHeight());
    if (target.x >= image.GetWidth() && target.y >= image.GetHeight())
        read.image = image;
    else
        Reduce(image, target, read.image, read.reason);
    return read;
}

// libtiff's path, and libjpeg's for the pictures that need more of its memory than the
// program gives it: the picture comes reduced to its place already.
bool ServeOwn(const Request_t& request, const std::vector<unsigned char>& bytes, uint64_t maxPixels)
{
    const PicturePlace_t place{wxSize(request.width, request.height),
                               request.exactly != 0 ? ImageFit_t::Exactly : ImageFit_t::Inside};
    PictureRead_t read;
    try {
        ScopedDataBound bound(place, bytes.size(), maxPixels);
        read = request.type == wxBITMAP_TYPE_JPEG
                   ? DecodeJpegWithin(bytes.data(), bytes.size(), place, maxPixels, JPEG_MAX_MEMORY, bound.Reserve())
                   : ReadTiffWithLibtiff(bytes.data(), bytes.size(), place, maxPixels);
    } catch (const std::bad_alloc&) {
        return Answer(Answer_t(), "more memory than the reader's limit", nullptr);
    }
    Answer_t answer;
    if (read.stored.x > 0 && read.stored.y > 0) {
        answer.storedWidth = read.stored.x;
        answer.storedHeight = read.stored.y;
    }
    if (!read.image.IsOk())
        return Answer(answer, read.reason, nullptr, read.warning);
    answer.keptWidth = read.image.GetWidth();
    answer.keptHeight = read.image.GetHeight();
    answer.alpha = read.image.HasAlpha() ? 1 : 0;
    return Answer(answer, "", &read.image, read.warning);
}

// A bounded copy: the picture read by its format's library (a BMP whole by the toolkit's
// reader, within the reader's data limit), reduced as it is read so that it keeps at most
// `keptPixels`, then encoded again (JPEG for JPEG, else PNG); one within
// `keptPixels` is only read, and answered as given, except a BMP or a TIFF, encoded as PNG. The kept picture, its encoding and the
// libraries' buffers are within the data bound; what the libraries refuse, or what passes the
// bound, is refused with their reason.
bool ServeCopy(const Request_t& request, const std::vector<unsigned char>& bytes)
{
    Answer_t answer;
    if (request.keptPixels == 0)
        return Answer(answer, "no pixel bound for the copy", nullptr);
    if (request.width <= 0 || request.height <= 0 || request.width > COPY_SIDE || request.height > COPY_SIDE)
        return Answer(answer, "no side bound for the copy", nullptr);
    const PicturePlace_t place{wxSize(request.width, request.height), ImageFit_t::Inside, request.keptPixels};
    PictureRead_t read;
    wxMemoryOutputStream encoded;
    const wxBitmapType encodedType = request.type == wxBITMAP_TYPE_JPEG ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG;
    try {
        ScopedDataBound bound(place, bytes.size(), request.keptPixels, 16);
        switch (request.type) {
        case wxBITMAP_TYPE_PNG: read = DecodePng(bytes.data(), bytes.size(), place, COPY_STORED_PIXELS); break;
        case wxBITMAP_TYPE_JPEG:
            read = DecodeJpegWithin(bytes.data(), bytes.size(), place, COPY_STORED_PIXELS, JPEG_MAX_MEMORY,
                                    bound.Reserve());
            break;
        case wxBITMAP_TYPE_GIF: read = DecodeGif(bytes.data(), bytes.size(), place, COPY_STORED_PIXELS); break;
        case wxBITMAP_TYPE_TIFF:
            read = ReadTiffWithLibtiff(bytes.data(), bytes.size(), place, COPY_STORED_PIXELS);
            break;
        // Decoded whole by the toolkit: what its pixels take is within the reader's data limit.
        case wxBITMAP_TYPE_BMP: read = ReadBmpWhole(bytes, place, COPY_STORED_PIXELS); break;
        default: return Answer(answer, "a format that is not reduced while read", nullptr);
        }
        if (read.stored.x > 0 && read.stored.y > 0) {
            answer.storedWidth = read.stored.x;
            answer.storedHeight = read.stored.y;
        }
        if (!read.image.IsOk())
            return Answer(answer, read.reason, nullptr, read.warning);
        if (static_cast<uint64_t>(read.stored.x) * static_cast<uint64_t>(read.stored.y) <= request.keptPixels &&
            read.stored.x <= request.width && read.stored.y <= request.height && CopiedAsGiven(request.type)) {
            answer.asGiven = 1;
            return Answer(answer, "", nullptr, read.warning, true);
        }
        answer.keptWidth = read.image.GetWidth();
        answer.keptHeight = read.image.GetHeight();
        if (encodedType == wxBITMAP_TYPE_JPEG && read.image.HasAlpha())
            read.image.ClearAlpha();
        if (!read.image.SaveFile(encoded, encodedType))
            return Answer(answer, "the reduced picture could not be encoded", nullptr, read.warning);
        read.image = wxImage();
    } catch (const std::bad_alloc&) {
        return Answer(Answer_t(), "more memory than the reader's limit", nullptr);
    }
    answer.encodedType = static_cast<uint32_t>(encodedType);
    answer.encodedLength = static_cast<uint64_t>(encoded.GetLength());
    if (answer.encodedLength > EncodedBytes(request.keptPixels))
        return Answer(answer, "the reduced picture is longer than its bound", nullptr, read.warning);
    bool late = false;
    if (!Answer(answer, "", nullptr, read.warning, true))
        return false;
    return Send(CHANNEL, encoded.GetOutputStreamBuffer()->GetBufferStart(), answer.encodedLength, -1, late);
}

// Decodes `bytes` and answers: the picture at its own size when its place keeps it whole,
// else reduced to the place's fit, with alpha where it has alpha or a mask.
bool Serve(const Request_t& request, const std::vector<unsigned char>& bytes, uint64_t maxPixels)
{
    if (request.copy != 0)
        return ServeCopy(request, bytes);
    if (request.frame == 0 && (request.type == wxBITMAP_TYPE_TIFF || request.type == wxBITMAP_TYPE_JPEG))
        return ServeOwn(request, bytes, maxPixels);
    Answer_t answer;
    wxImage image;
    bool loaded = false;
    try {
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        if (request.frame > 0) {
            // Readers of one picture give it again for any index: a frame past the count is none.
            wxImageHandler* handler = wxImage::FindHandler(static_cast<wxBitmapType>(request.type));
            if (handler == nullptr || handler->GetImageCount(stream) <= static_cast<int>(request.frame)) {
                answer.noFrame = 1;
                return Answer(answer, "no picture " + std::to_string(request.frame + 1) + " in the file", nullptr);
            }
            stream.SeekI(0);
        }
        loaded = image.LoadFile(stream, static_cast<wxBitmapType>(request.type), static_cast<int>(request.frame));
    } catch (const std::bad_alloc&) {
        return Answer(answer, "more memory than the reader's limit", nullptr);
    }
    if (!loaded || !image.IsOk())
        return Answer(answer, "", nullptr);
    const int width = image.GetWidth(), height = image.GetHeight();
    answer.storedWidth = width;
    answer.storedHeight = height;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > maxPixels)
        return Answer(answer, std::to_string(pixels) + " pixels, more than " + std::to_string(maxPixels), nullptr);
    const PicturePlace_t place{wxSize(request.width, request.height),
                               request.exactly != 0 ? ImageFit_t::Exactly : ImageFit_t::Inside};
    const wxSize target = place.Target(width, height);
    if (place.Whole() || (target.x >= width && target.y >= height)) {
        answer.keptWidth = width;
        answer.keptHeight = height;
        answer.alpha = image.HasAlpha() ? 1 : 0;
        if (image.HasMask()) {
            answer.mask = 1;
            answer.maskRed = image.GetMaskRed();
            answer.maskGreen = image.GetMaskGreen();
            answer.maskBlue = image.GetMaskBlue();
        }
        return Answer(answer, "", &image);
    }
    wxImage kept;
    std::string reason;
    if (!Reduce(image, target, kept, reason))
        return Answer(answer, reason, nullptr);
    answer.keptWidth = kept.GetWidth();
    answer.keptHeight = kept.GetHeight();
    answer.alpha = kept.HasAlpha() ? 1 : 0;
    return Answer(answer, "", &kept);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    char* end = nullptr;
    const uint64_t maxPixels = std::strtoull(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || maxPixels == 0 || !NoCore() || !LimitData(maxPixels) ||
        !TellProcessorLimitApart() || !StartWatchingProgram())
        return 2;
    // The toolkit's assertions in its readers refuse the picture at worst; nothing may ask a
    // question on a terminal.
    wxSetAssertHandler(nullptr);
    // Nor may a terminal's stop signals hold a picture: the reader has no terminal.
    for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU})
        signal(stop, SIG_IGN);
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 2;
    wxLog::EnableLogging(false);
    wxInitAllImageHandlers();
    for (;;) {
        bool late = false;
        Request_t request;
        if (!Receive(CHANNEL, &request, sizeof request, -1, late))
            return 0;
        bool served = false;
        {
            std::vector<unsigned char> bytes;
            try {
                bytes.resize(static_cast<size_t>(request.size));
            } catch (const std::exception&) {
                return 3;
            }
            if (!Receive(CHANNEL, bytes.data(), bytes.size(), -1, late))
                return 0;
            LimitTime(request.size, request.copy != 0 ? request.keptPixels : 0);
            if (!Send(CHANNEL, &TAKEN, sizeof TAKEN, -1, late))
                return 0;
            served = Serve(request, bytes, maxPixels);
        }
        LiftTime();
        if (!served)
            return 0;
        // An idle reader holds none of a large picture's memory. Trimming after every small
        // one (a thumbnail) cost about as much as reading it.
        if (mallinfo2().fordblks > IDLE_FREE_BYTES)
            malloc_trim(0);
    }
}
