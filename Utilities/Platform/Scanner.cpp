#include "Utilities/Platform/Scanner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <sane/sane.h>

namespace Platform {

namespace {

// Closes the device and ends a scan in progress when the scope ends.
class OpenDevice {
public:
    explicit OpenDevice(const std::string& name) {
        if (sane_open(name.c_str(), &m_handle) != SANE_STATUS_GOOD)
            m_handle = nullptr;
    }
    ~OpenDevice() {
        if (m_handle != nullptr) {
            sane_cancel(m_handle);
            sane_close(m_handle);
        }
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
    SANE_Handle Get() const { return m_handle; }

private:
    SANE_Handle m_handle = nullptr;
};

constexpr size_t kChunk = 65536;

// The threads of this process now.
size_t ThreadCount() {
    size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/task", error), end; !error && entry != end;
         entry.increment(error))
        ++count;
    return count;
}

// One frame's bytes, read to its end. Backends built on SANE's thread helper stop their reader
// thread with an asynchronous cancel inside the read that takes the frame's last bytes; a reader
// cancelled while it still frees its buffer leaves the heap's lock taken, and the program hangs.
// So once the rest of a frame of known size fits in the pipe the reader has written it all: the
// last read waits (briefly, bounded) for the reader, started after `threadsBefore`, to end itself.
// At most `limit` bytes are read: past them the frame is refused (false, `over` set). With no
// `bytes` the frame is read to its end and thrown away, as a refused frame is, so that its
// reader ends as it does after any frame.
bool ReadFrame(SANE_Handle handle, const SANE_Parameters& parameters, size_t threadsBefore, uint64_t limit,
               std::vector<uint8_t>* bytes, bool& over) {
    const size_t expected =
        parameters.lines > 0 ? static_cast<size_t>(parameters.lines) * static_cast<size_t>(parameters.bytes_per_line) : 0;
    SANE_Byte chunk[kChunk];
    uint64_t read = 0;
    for (bool waited = false;;) {
        if (!waited && expected > 0 && expected - std::min<uint64_t>(expected, read) <= kChunk) {
            waited = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            while (ThreadCount() > threadsBefore && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SANE_Int length = 0;
        const SANE_Status status = sane_read(handle, chunk, sizeof chunk, &length);
        if (status == SANE_STATUS_EOF)
            return true;
        if (status != SANE_STATUS_GOOD)
            return false;
        if (length < 0 || static_cast<uint64_t>(length) > limit - std::min<uint64_t>(limit, read)) {
            over = true;
            return false;
        }
        read += static_cast<uint64_t>(length);
        if (bytes != nullptr)
            bytes->insert(bytes->end(), chunk, chunk + length);
    }
}

// What a refused frame is read for, and thrown away, before the scan is cancelled: a frame
// that announces more is cancelled as it reads.
constexpr uint64_t kDrainedBytes = 1ull << 30;

// The 8-bit sample at `index` of a line of `depth`-bit samples (1-bit lineart: 1 is black).
uint8_t Sample(const uint8_t* line, int index, int depth) {
    switch (depth) {
    case 1:
        return (line[index / 8] >> (7 - index % 8)) & 1 ? 0 : 255;
    case 16: {
        // Host byte order; the high byte is kept.
        const uint16_t value = reinterpret_cast<const uint16_t*>(line)[index];
        return static_cast<uint8_t>(value >> 8);
    }
    default:
        return line[index];
    }
}

// What the device announces for a frame, checked before it is read: the bytes the frame may
// take, or 0 with `refused` set.
uint64_t FrameBound(const SANE_Parameters& parameters, uint64_t maxPixels, std::string& refused) {
    const uint64_t width = static_cast<uint64_t>(parameters.pixels_per_line);
    const uint64_t line = static_cast<uint64_t>(parameters.bytes_per_line);
    if (parameters.depth != 1 && parameters.depth != 8 && parameters.depth != 16) {
        refused = "a depth of " + std::to_string(parameters.depth) + " bits";
        return 0;
    }
    const uint64_t samples = parameters.format == SANE_FRAME_RGB ? 3 : 1;
    const uint64_t needed = (width * samples * static_cast<uint64_t>(parameters.depth) + 7) / 8;
    if (width > maxPixels || line < needed || line > 2 * needed + 16) {
        refused = "lines of " + std::to_string(line) + " bytes for " + std::to_string(width) + " pixels";
        return 0;
    }
    const uint64_t lines = maxPixels / width;
    if (parameters.lines > 0 && static_cast<uint64_t>(parameters.lines) > lines) {
        refused = "a frame of " + std::to_string(width) + " x " + std::to_string(parameters.lines) +
                  " pixels, more than " + std::to_string(maxPixels);
        return 0;
    }
    return (parameters.lines > 0 ? static_cast<uint64_t>(parameters.lines) : lines) * line;
}

}  // namespace

ScannerSession::ScannerSession() {
    SANE_Int version = 0;
    m_ok = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

ScannerSession::~ScannerSession() {
    if (m_ok)
        sane_exit();
}

std::vector<ScannerSession::Device_t> ScannerSession::Devices() {
    std::vector<Device_t> devices;
    const SANE_Device** list = nullptr;
    if (!m_ok || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr)
        return devices;
    for (; *list != nullptr; ++list) {
        const SANE_Device& device = **list;
        devices.push_back({device.name, std::string(device.vendor) + " " + device.model + " (" + device.name + ")"});
    }
    return devices;
}

bool ScannerSession::Scan(const std::string& name, Image_t& image, uint64_t maxPixels, std::string& refused) {
    refused.clear();
    if (!m_ok)
        return false;
    OpenDevice device(name);
    size_t threadsBefore = ThreadCount();
    if (device.Get() == nullptr || sane_start(device.Get()) != SANE_STATUS_GOOD)
        return false;
    // One frame for grey or RGB scanners, three (one per colour) for three-pass ones.
    std::vector<uint8_t> planes[3];
    SANE_Parameters parameters{};
    bool colour = false;
    int width = 0, bytesPerLine = 0;
    for (int frame = 0; frame < 3; ++frame) {
        if (frame > 0) {
            threadsBefore = ThreadCount();
            if (sane_start(device.Get()) != SANE_STATUS_GOOD)
                return false;
        }
        if (sane_get_parameters(device.Get(), &parameters) != SANE_STATUS_GOOD || parameters.bytes_per_line <= 0 ||
            parameters.pixels_per_line <= 0)
            return false;
        int plane = 0;
        switch (parameters.format) {
        case SANE_FRAME_GRAY: plane = 0; break;
        case SANE_FRAME_RGB: plane = 0; colour = true; break;
        case SANE_FRAME_RED: plane = 0; colour = true; break;
        case SANE_FRAME_GREEN: plane = 1; colour = true; break;
        case SANE_FRAME_BLUE: plane = 2; colour = true; break;
        default: return false;
        }
        // Every frame of a three-pass scan is of the first one's size.
        const bool resized =
            frame > 0 && (parameters.pixels_per_line != width || parameters.bytes_per_line != bytesPerLine);
        width = parameters.pixels_per_line;
        bytesPerLine = parameters.bytes_per_line;
        const uint64_t bound = resized ? 0 : FrameBound(parameters, maxPixels, refused);
        if (resized)
            refused = "frames of different sizes";
        if (bound == 0) {
            bool drained = false;
            ReadFrame(device.Get(), parameters, threadsBefore, kDrainedBytes, nullptr, drained);
            return false;
        }
        bool over = false;
        if (!ReadFrame(device.Get(), parameters, threadsBefore, bound, &planes[plane], over)) {
            if (over)
                refused = "a frame of " + std::to_string(width) + " pixels a line that sends more than " +
                          (parameters.lines > 0 ? "the " + std::to_string(parameters.lines) + " lines it announced"
                                                : std::to_string(maxPixels) + " pixels");
            return false;
        }
        if (parameters.last_frame)
            break;
    }
    const int height = static_cast<int>(planes[0].size() / static_cast<size_t>(bytesPerLine));
    if (height <= 0)
        return false;
    const bool interleaved = parameters.format == SANE_FRAME_RGB;
    if (colour && !interleaved)
        for (const std::vector<uint8_t>& plane : planes)
            if (plane.size() < static_cast<size_t>(bytesPerLine) * height)
                return false;
    image.width = width;
    image.height = height;
    image.colour = colour;
    image.samples.assign(static_cast<size_t>(width) * height * (colour ? 3 : 1), 0);
    uint8_t* out = image.samples.data();
    for (int y = 0; y < height; ++y) {
        const size_t offset = static_cast<size_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            if (!colour) {
                *out++ = Sample(planes[0].data() + offset, x, parameters.depth);
            } else if (interleaved) {
                for (int c = 0; c < 3; ++c)
                    *out++ = Sample(planes[0].data() + offset, x * 3 + c, parameters.depth);
            } else {
                for (int c = 0; c < 3; ++c)
                    *out++ = Sample(planes[c].data() + offset, x, parameters.depth);
            }
        }
    }
    return true;
}

}  // namespace Platform
