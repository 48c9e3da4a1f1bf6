#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureReaderChannel.h"

#include "Utilities/MyException.h"
#include "Utilities/Platform/ConnectedProcess.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <vector>

static_assert(picturereader::BMP_TYPE == wxBITMAP_TYPE_BMP && picturereader::TIFF_TYPE == wxBITMAP_TYPE_TIFF);

namespace {

using namespace picturereader;

enum class Failure_t {
    Untaken,      // the reader ended, failed or stopped before it took the request
    Ended,        // the reader is gone, or its socket failed
    Late,         // past the clock's limit
    Stopped,      // the reader was stopped by a signal while it held the request
    OutOfBounds,  // an answer that the request does not allow, or that cannot be received
    Abandoned,    // the program is ending: the exchange was cut
};

// The reader's whole environment: the toolkit's readers need none of the program's variables
// (no display, the C library's own locale), and so get none of its secrets.
const std::vector<std::string> READER_ENVIRONMENT = {};

// The reader serving this process, ended with it.
class Reader {
public:
    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // An abandoned reader may be stopped: it gets no grace.
    ~Reader() { EndProcess(m_abandoned.load() ? 0 : 1000); }

    // A reader for `maxPixels`, started when there is none or it was started for another
    // limit; false with `reason` set when it cannot be started, or the program is ending.
    bool Ready(uint64_t maxPixels, std::string& reason)
    {
        if (m_abandoned.load()) {
            reason = "the program is ending";
            return false;
        }
        if (m_process.pid > 0 && m_maxPixels == maxPixels)
            return true;
        EndProcess(0);
        wxString error;
        const Platform::ProgramFile program = LateLibrary::HelperProgram(PROGRAM, error);
        if (!program.Ok()) {
            // The helper's own text is the user's language; the log line stays in one.
            reason = std::string("the picture reader cannot be started: ") + PROGRAM +
                     " is missing beside the program, or of another build";
            return false;
        }
        Platform::ConnectedProcess_t started =
            Platform::StartConnectedProcess(program, {std::to_string(maxPixels)}, READER_ENVIRONMENT);
        if (started.pid < 0) {
            reason = "the picture reader cannot be started: " + program.Path();
            return false;
        }
        {
            const std::lock_guard<std::mutex> guard(m_socketLock);
            m_process = started;
        }
        m_maxPixels = maxPixels;
        return true;
    }

    // Cuts the exchange under way, from any thread: its Send or Receive fails at once, and the
    // reader is started no more. For the program's end, which waits for no picture.
    void Abandon()
    {
        m_abandoned.store(true);
        const std::lock_guard<std::mutex> guard(m_socketLock);
        if (m_process.socket >= 0)
            shutdown(m_process.socket, SHUT_RDWR);
    }
    bool Abandoned() const { return m_abandoned.load(); }

    // Ends the reader after a failed exchange, at once unless it broke the exchange by ending;
    // what ended it, for the log. `killed`: a kill that this process did not send ended it
    // (another process, the system).
    std::string End(Failure_t failure, bool& killed)
    {
        const bool ending = (failure == Failure_t::Ended || failure == Failure_t::Untaken) && !m_abandoned.load();
        const int status = EndProcess(ending ? 1000 : 0);
        if (m_abandoned.load())
            return "the program is ending";
        killed = failure == Failure_t::Ended && status == 128 + SIGKILL;
        if (failure == Failure_t::Late)
            return "its reader neither answered nor worked for " + std::to_string(CLOCK_SECONDS + ExtraSeconds(m_size)) +
                   " seconds";
        if (failure == Failure_t::OutOfBounds)
            return "its reader answered out of the request's bounds";
        if (failure == Failure_t::Stopped)
            return "its reader was stopped";
        // A reader that ended before it took the picture ended for no cost of this one.
        const std::string before = failure == Failure_t::Untaken ? " before it took it" : "";
        if (status == CPU_LIMIT_STATUS && before.empty())
            return "its reader took more than " + std::to_string(CPU_SECONDS + ExtraSeconds(m_size) + m_copySeconds) +
                   " seconds of processor time";
        if (status > 128)
            return "its reader ended on signal " + std::to_string(status - 128) + before;
        return "its reader ended with status " + std::to_string(status) + before;
    }

    // The stored size of the picture being exchanged, whose time limits grow with it, and the
    // seconds a bounded copy's encoding adds to the processor's.
    void Exchanging(uint64_t size, int64_t copySeconds)
    {
        m_size = size;
        m_copySeconds = copySeconds;
        Worked();
    }
    // Whether the reader took processor time since the last ask: a loaded machine makes a
    // working reader slow, never idle. False when the kernel does not tell.
    bool Worked()
    {
        clockid_t clock{};
        timespec used{};
        if (m_process.pid <= 0 || clock_getcpuclockid(m_process.pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
            return false;
        const int64_t now = static_cast<int64_t>(used.tv_sec) * 1000000000 + used.tv_nsec;
        const bool worked = now > m_workedNanoseconds;
        m_workedNanoseconds = now;
        return worked;
    }
    int Socket() const { return m_process.socket; }
    int Pid() const { return m_process.pid; }
    bool Stopped() const { return Platform::ConnectedProcessStopped(m_process); }

private:
    // The socket is closed under m_socketLock, so that Abandon never shuts down a descriptor
    // that was reused.
    int EndProcess(int graceMilliseconds)
    {
        Platform::ConnectedProcess_t ending;
        {
            const std::lock_guard<std::mutex> guard(m_socketLock);
            ending = m_process;
            m_process = Platform::ConnectedProcess_t();
            if (ending.socket >= 0)
                close(ending.socket);
            ending.socket = -1;
        }
        return Platform::EndConnectedProcess(ending, graceMilliseconds);
    }

    Platform::ConnectedProcess_t m_process;
    uint64_t m_maxPixels = 0;
    uint64_t m_size = 0;
    int64_t m_copySeconds = 0;
    int64_t m_workedNanoseconds = 0;
    std::mutex m_socketLock;
    std::atomic<bool> m_abandoned{false};
};

// A reader with the lock held for each exchange with it, and for its process id: a reader
// serves one request on its socket.
struct Lane_t {
    std::mutex lock;
    Reader reader;
};

// The windows' pictures are decoded on the pool's worker threads, by the pool's readers; every
// other caller (the page path, imports, on the GUI thread) has a reader of its own, so that it
// never waits for the pool's pictures nor for a reader of the pool that stopped.
enum { DIRECT_LANE = 0, POOL_LANE = 1, SECOND_POOL_LANE = 2, LANES = 3 };
thread_local int t_lane = DIRECT_LANE;

Lane_t& TheLane(int lane)
{
    static Lane_t lanes[LANES];
    return lanes[lane];
}

// The memory that every reader's pictures share past their own bounds (a progressive JPEG's
// coefficients, which libjpeg keeps whole): half the machine's free memory when first asked,
// and no more than one reader may take at the pixel limit, so that the readers together take
// no more than one could. What does not fit now waits until the pictures before it are
// answered; what can never fit is refused.
class SharedReaderMemory {
public:
    // False for `bytes` past the whole, or when `abandoned` says the program is ending.
    bool Take(uint64_t bytes, uint64_t maxPixels, const std::function<bool()>& abandoned)
    {
        std::unique_lock<std::mutex> held(m_lock);
        const uint64_t whole = Whole(maxPixels);
        if (bytes > whole)
            return false;
        while (m_taken + bytes > whole) {
            if (abandoned())
                return false;
            m_given.wait_for(held, std::chrono::milliseconds(HALT_CHECK_MILLISECONDS));
        }
        m_taken += bytes;
        return true;
    }
    void Give(uint64_t bytes)
    {
        {
            const std::lock_guard<std::mutex> held(m_lock);
            m_taken -= std::min(bytes, m_taken);
        }
        m_given.notify_all();
    }

private:
    uint64_t Whole(uint64_t maxPixels)
    {
        if (m_free == 0)
            m_free = std::max<uint64_t>(FreeMemory() / 2, DATA_BYTES_BASE);
        const uint64_t oneReader =
            maxPixels > (UINT64_MAX - DATA_BYTES_BASE) / DATA_BYTES_PER_PIXEL ? UINT64_MAX
                                                                             : DATA_BYTES_BASE + DATA_BYTES_PER_PIXEL * maxPixels;
        return std::min(m_free, oneReader);
    }

    // MemAvailable of /proc/meminfo; 0 when unread.
    static uint64_t FreeMemory()
    {
        FILE* info = std::fopen("/proc/meminfo", "r");
        if (info == nullptr)
            return 0;
        char line[256];
        unsigned long long kilobytes = 0;
        while (std::fgets(line, sizeof line, info) != nullptr) {
            if (std::sscanf(line, "MemAvailable: %llu", &kilobytes) == 1)
                break;
        }
        std::fclose(info);
        return static_cast<uint64_t>(kilobytes) * 1024;
    }

    std::mutex m_lock;
    std::condition_variable m_given;
    uint64_t m_taken = 0;
    uint64_t m_free = 0;
};

SharedReaderMemory& TheSharedReaderMemory()
{
    static SharedReaderMemory memory;
    return memory;
}

// One request to the reader and the reading of its answer, bounded by the reader's silence:
// `windowMilliseconds` with no byte moved and no processor time taken, so that a reader slowed
// by a loaded machine is waited for and a stuck one is not. A break of the exchange sets
// `failure` and answers false, so each step can return it.
class ReaderExchange {
public:
    ReaderExchange(Reader& reader, int64_t windowMilliseconds, uint64_t maxPixels, Failure_t& failure)
        : m_reader(reader), m_socket(reader.Socket()), m_maxPixels(maxPixels), m_failure(failure),
          m_halted([this, &reader] { return m_stopped = reader.Stopped(); })
    {
        m_silence.window = windowMilliseconds;
        m_silence.working = [&reader] { return reader.Worked(); };
        m_silence.Restart();
    }
    ~ReaderExchange()
    {
        if (m_reserved > 0)
            TheSharedReaderMemory().Give(m_reserved);
    }
    ReaderExchange(const ReaderExchange&) = delete;
    ReaderExchange& operator=(const ReaderExchange&) = delete;

    // Sends `request` with its `data` and receives the answer's head.
    bool Ask(const Request_t& request, const unsigned char* data, Answer_t& answer)
    {
        uint32_t taken = 0;
        if (!Send(m_socket, &request, sizeof request, m_silence, m_late, m_halted) ||
            !Send(m_socket, data, request.size, m_silence, m_late, m_halted) ||
            !Receive(m_socket, &taken, sizeof taken, m_silence, m_late, m_halted)) {
            // Nothing of this picture's cost ended the reader.
            m_failure = m_stopped ? Failure_t::Stopped : Failure_t::Untaken;
            return false;
        }
        if (taken != TAKEN)
            return OutOfBounds();
        uint32_t word = 0;
        if (!Read(&word, sizeof word))
            return false;
        if (word == RESERVE) {
            uint64_t bytes = 0;
            if (!Read(&bytes, sizeof bytes) || !Reserve(bytes) || !Read(&word, sizeof word))
                return false;
        }
        if (word != ANSWER)
            return OutOfBounds();
        if (!Read(&answer, sizeof answer))
            return false;
        if (answer.reasonLength > MAX_REASON || answer.warningLength > MAX_REASON)
            return OutOfBounds();
        return true;
    }

    bool Read(void* into, size_t size)
    {
        if (Receive(m_socket, into, size, m_silence, m_late, m_halted))
            return true;
        m_failure = m_stopped ? Failure_t::Stopped : m_late ? Failure_t::Late : Failure_t::Ended;
        return false;
    }

    // The answer asks what the request does not allow: the reader cannot be trusted further.
    bool OutOfBounds()
    {
        m_failure = Failure_t::OutOfBounds;
        return false;
    }

private:
    // The reader waits, neither working nor silent for a fault of its own, while the memory is
    // taken by others: its silence counts from the answer.
    bool Reserve(uint64_t bytes)
    {
        const bool granted = bytes > 0 && TheSharedReaderMemory().Take(bytes, m_maxPixels, [this] {
            return m_reader.Abandoned();
        });
        if (granted)
            m_reserved = bytes;
        m_silence.Restart();
        const uint32_t answer = granted ? GRANTED : REFUSED;
        if (Send(m_socket, &answer, sizeof answer, m_silence, m_late, m_halted))
            return true;
        m_failure = m_stopped ? Failure_t::Stopped : m_late ? Failure_t::Late : Failure_t::Ended;
        return false;
    }

    Reader& m_reader;
    int m_socket;
    Silence_t m_silence;
    uint64_t m_maxPixels;
    uint64_t m_reserved = 0;
    bool m_late = false;
    bool m_stopped = false;
    Failure_t& m_failure;
    // A stopped reader answers nothing before its deadline: it is ended, and another serves.
    Halted_t m_halted;
};

// One request and its answer: true with the picture or the reader's refusal in `result`;
// false when the reader broke the exchange, `failure` saying how.
bool Exchange(Reader& reader, const unsigned char* data, size_t size, int type, const PicturePlace_t& place,
              uint64_t maxPixels, uint32_t frame, PictureRead_t& result, Failure_t& failure)
{
    ReaderExchange exchange(reader, 1000 * (CLOCK_SECONDS + ExtraSeconds(size)), maxPixels, failure);
    Request_t request;
    request.type = static_cast<uint32_t>(type);
    request.width = place.Whole() ? 0 : place.size.x;
    request.height = place.Whole() ? 0 : place.size.y;
    request.exactly = place.fit == ImageFit_t::Exactly ? 1 : 0;
    request.size = size;
    request.frame = frame;
    Answer_t answer;
    if (!exchange.Ask(request, data, answer))
        return false;
    const auto warned = [&] {
        result.warning.resize(answer.warningLength);
        return exchange.Read(result.warning.data(), answer.warningLength);
    };
    // Only sizes the request allows are read: the stored one within the limit (a refusal may
    // give one past it, its reason saying so), the kept one the place's fit of it (or the
    // stored one, when the place keeps it whole).
    const int64_t width = answer.storedWidth, height = answer.storedHeight;
    if (width < 0 || height < 0)
        return exchange.OutOfBounds();
    if (width > 0 && height > 0)
        result.stored = wxSize(static_cast<int>(width), static_cast<int>(height));
    if (answer.refused != 0) {
        result.noFrame = answer.noFrame != 0 && frame > 0;
        result.reason.resize(answer.reasonLength);
        return exchange.Read(result.reason.data(), answer.reasonLength) && warned();
    }
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels)
        return exchange.OutOfBounds();
    const wxSize target = place.Target(width, height);
    const bool whole = place.Whole() || (target.x >= width && target.y >= height);
    const wxSize kept = whole ? wxSize(static_cast<int>(width), static_cast<int>(height))
                              : wxSize(std::min<int>(target.x, static_cast<int>(width)),
                                       std::min<int>(target.y, static_cast<int>(height)));
    if (width == 0 || height == 0 || answer.keptWidth != kept.x || answer.keptHeight != kept.y)
        return exchange.OutOfBounds();
    wxImage image;
    if (!image.Create(kept.x, kept.y, false)) {
        // The answer is left unread: the reader cannot serve the next request.
        result.reason = "no memory for the picture";
        return exchange.OutOfBounds();
    }
    const size_t pixels = static_cast<size_t>(kept.x) * static_cast<size_t>(kept.y);
    if (!exchange.Read(image.GetData(), 3 * pixels))
        return false;
    if (answer.alpha != 0) {
        image.SetAlpha();
        if (!exchange.Read(image.GetAlpha(), pixels))
            return false;
    }
    if (answer.mask != 0 && whole)
        image.SetMaskColour(answer.maskRed, answer.maskGreen, answer.maskBlue);
    if (!warned())
        return false;
    result.image = image;
    return true;
}

// A bounded copy's request and answer, as Exchange: true with the copy, its being as given, or
// the reader's refusal in `result`.
bool ExchangeCopy(Reader& reader, const unsigned char* data, size_t size, int type, uint64_t keptPixels,
                  const wxSize& within, PictureCopy_t& result, Failure_t& failure)
{
    ReaderExchange exchange(reader, 1000 * (CLOCK_SECONDS + ExtraSeconds(size)), keptPixels, failure);
    Request_t request;
    request.type = static_cast<uint32_t>(type);
    request.size = size;
    request.copy = 1;
    request.keptPixels = keptPixels;
    request.width = within.x;
    request.height = within.y;
    Answer_t answer;
    if (!exchange.Ask(request, data, answer))
        return false;
    std::string warning(answer.warningLength, '\0');
    if (answer.refused != 0) {
        result.reason.resize(answer.reasonLength);
        return exchange.Read(result.reason.data(), answer.reasonLength) &&
               exchange.Read(warning.data(), warning.size());
    }
    // A copy is as given for a picture within the bound, else reduced within it, of the type
    // the request asks, and no longer than its bound.
    const int64_t width = answer.storedWidth, height = answer.storedHeight;
    if (width <= 0 || height <= 0 || width > COPY_SIDE || height > COPY_SIDE)
        return exchange.OutOfBounds();
    const uint64_t stored = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (!exchange.Read(warning.data(), warning.size()))
        return false;
    const bool inside = width <= within.x && height <= within.y;
    if (answer.asGiven != 0) {
        if (stored > keptPixels || !inside)
            return exchange.OutOfBounds();
        result.ok = true;
        result.asGiven = true;
        return true;
    }
    const PicturePlace_t place{within, ImageFit_t::Inside, keptPixels};
    const wxSize kept = place.Target(width, height);
    const uint32_t expectedType = type == wxBITMAP_TYPE_JPEG ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG;
    if ((stored <= keptPixels && inside && CopiedAsGiven(request.type)) || stored > COPY_STORED_PIXELS || answer.keptWidth != kept.x ||
        answer.keptHeight != kept.y || answer.encodedType != expectedType || answer.encodedLength == 0 ||
        answer.encodedLength > EncodedBytes(keptPixels) || answer.encodedLength > UINT32_MAX)
        return exchange.OutOfBounds();
    std::vector<unsigned char> encoded;
    try {
        encoded.resize(static_cast<size_t>(answer.encodedLength));
    } catch (const std::bad_alloc&) {
        result.reason = "no memory for the reduced picture";
        return exchange.OutOfBounds();
    }
    if (!exchange.Read(encoded.data(), encoded.size()))
        return false;
    result.bytes = Buffer(static_cast<uint32_t>(encoded.size()));
    result.bytes.PushPod(static_cast<uint32_t>(encoded.size()), encoded.data());
    result.type = static_cast<int>(expectedType);
    result.stored = wxSize(static_cast<int>(width), static_cast<int>(height));
    result.kept = kept;
    result.ok = true;
    return true;
}

// Runs `exchange` (a call of Exchange or ExchangeCopy on the reader) on the calling thread's
// reader. A reader that ended before it took this picture (between two pictures, for what the
// last one cost it, or killed then) is started again for it, once; so is one that another
// process or the system killed while it read it. A refusal keeps only its reason.
template <typename Result, typename ExchangeFn>
Result WithReader(uint64_t maxPixels, size_t size, int64_t copySeconds, ExchangeFn exchange)
{
    Lane_t& lane = TheLane(t_lane);
    const std::lock_guard<std::mutex> held(lane.lock);
    Reader& reader = lane.reader;
    for (int attempt = 0;; ++attempt) {
        Result result;
        if (!reader.Ready(maxPixels, result.reason))
            return result;
        Failure_t failure = Failure_t::Ended;
        reader.Exchanging(size, copySeconds);
        if (exchange(reader, result, failure))
            return result;
        bool killed = false;
        const std::string ended = reader.End(failure, killed);
        if ((killed || failure == Failure_t::Untaken || failure == Failure_t::Stopped) && attempt == 0 &&
            !reader.Abandoned())
            continue;
        Result refused;
        refused.reason = result.reason.empty() ? ended : result.reason;
        return refused;
    }
}

}  // namespace

PictureRead_t DecodeInReader(const unsigned char* data, size_t size, int type, const PicturePlace_t& place,
                             uint64_t maxPixels)
{
    return WithReader<PictureRead_t>(maxPixels, size, 0,
                                     [&](Reader& reader, PictureRead_t& result, Failure_t& failure) {
                                         return Exchange(reader, data, size, type, place, maxPixels, 0, result,
                                                         failure);
                                     });
}

PictureRead_t FrameInReader(const unsigned char* data, size_t size, int type, uint32_t frame, uint64_t maxPixels)
{
    return WithReader<PictureRead_t>(maxPixels, size, 0,
                                     [&](Reader& reader, PictureRead_t& result, Failure_t& failure) {
                                         return Exchange(reader, data, size, type, PicturePlace_t{}, maxPixels, frame,
                                                         result, failure);
                                     });
}

PictureCopy_t CopyInReader(const unsigned char* data, size_t size, int type, uint64_t maxPixels, const wxSize& within)
{
    const wxSize box = within.x > 0 && within.y > 0 ? wxSize(std::min(within.x, COPY_SIDE), std::min(within.y, COPY_SIDE))
                                                    : wxSize(COPY_SIDE, COPY_SIDE);
    PictureCopy_t copy = WithReader<PictureCopy_t>(
        maxPixels, size, CopySeconds(maxPixels), [&](Reader& reader, PictureCopy_t& result, Failure_t& failure) {
            return ExchangeCopy(reader, data, size, type, maxPixels, box, result, failure);
        });
    if (!copy.ok && copy.reason.empty())
        copy.reason = "its loader refuses it";
    return copy;
}

PictureRead_t DecodeTiff(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels)
{
    PictureRead_t result = DecodeInReader(data, size, wxBITMAP_TYPE_TIFF, place, maxPixels);
    if (!result.warning.empty())
        MyException::Log("Image", MyException::DEBUG, MyString("%s", result.warning.c_str()));
    return result;
}

int PictureReaderProcess()
{
    Lane_t& lane = TheLane(t_lane);
    const std::lock_guard<std::mutex> held(lane.lock);
    return lane.reader.Pid();
}

PoolPictureReader::PoolPictureReader(bool second) : m_lane(t_lane)
{
    t_lane = second ? SECOND_POOL_LANE : POOL_LANE;
}

PoolPictureReader::~PoolPictureReader()
{
    t_lane = m_lane;
}

void AbandonPoolPictureReader()
{
    TheLane(POOL_LANE).reader.Abandon();
    TheLane(SECOND_POOL_LANE).reader.Abandon();
}
