#include "Utilities/Zip/ZipDeflateAhead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Files up to this size are read whole and deflated ahead, in worker threads; larger ones are
// streamed to libzip, which deflates them as it writes.
constexpr uint64_t kAheadLargest = 1u << 20;
// What the workers may hold deflated before libzip takes it: bytes and entries.
constexpr uint64_t kAheadBytes = 32u << 20;
constexpr size_t kAheadEntries = 1024;

}  // namespace

MyZipUtility::Output::Ahead::Ahead(const Output& out) : m_out(out) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::min(4u, cores > 1 ? cores - 1 : 1u);
    // Without a thread (none left to the process), every result is made as it is taken.
    try {
        for (unsigned i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
}

MyZipUtility::Output::Ahead::~Ahead() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    if (m_ownStream != nullptr)
        deflateEnd(m_ownStream.get());
}

const MyZipUtility::Output::Deflated& MyZipUtility::Output::Ahead::Take(size_t position) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A result still being made (of an entry libzip passed over) is released later.
    for (auto at = m_results.begin(); at != m_results.end() && at->first < position;) {
        if (!at->second.ready) {
            ++at;
            continue;
        }
        m_held -= at->second.data.size();
        at = m_results.erase(at);
    }
    m_changed.notify_all();
    const auto found = m_results.find(position);
    if (found != m_results.end()) {
        m_changed.wait(lock, [&] { return found->second.ready; });
        return found->second;
    }
    // Not taken by a worker: made here, and the workers go on after it.
    m_next = std::max(m_next, position + 1);
    Deflated& result = m_results[position];
    lock.unlock();
    if (m_ownStream == nullptr) {
        m_ownStream = std::make_unique<z_stream>();
        std::memset(m_ownStream.get(), 0, sizeof(z_stream));
        if (deflateInit2(m_ownStream.get(), 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            m_ownStream.reset();
    }
    Make(m_out.PathOf(m_out.slots[position]), m_ownStream.get(), m_ownInput, result);
    lock.lock();
    result.ready = true;
    m_held += result.data.size();
    return result;
}

void MyZipUtility::Output::Ahead::Work() {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    const bool deflating = deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    std::vector<unsigned char> input;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] {
            return m_stop || (m_next < m_out.slots.size() && m_results.size() < kAheadEntries && m_held < kAheadBytes);
        });
        if (m_stop)
            break;
        const size_t position = m_next++;
        if (m_out.slots[position].leftOut)
            continue;
        Deflated& result = m_results[position];
        const std::string path = m_out.PathOf(m_out.slots[position]);
        lock.unlock();
        Make(path, deflating ? &stream : nullptr, input, result);
        lock.lock();
        result.ready = true;
        m_held += result.data.size();
        m_changed.notify_all();
    }
    if (deflating)
        deflateEnd(&stream);
}

void MyZipUtility::Output::Ahead::Make(const std::string& path, z_stream* stream, std::vector<unsigned char>& input, Deflated& result) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return;
    }
    struct stat status;
    if (stream == nullptr || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<uint64_t>(status.st_size) > kAheadLargest) {
        ::close(fd);
        return;
    }
    // One byte more than the limit tells a file that grew past it.
    input.resize(kAheadLargest + 1);
    size_t size = 0;
    for (;;) {
        const ssize_t count = ::read(fd, input.data() + size, input.size() - size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            result.error = errno;
            ::close(fd);
            return;
        }
        if (count == 0 || (size += static_cast<size_t>(count)) == input.size())
            break;
    }
    ::close(fd);
    if (size == 0 || size > kAheadLargest)
        return;
    if (deflateReset(stream) != Z_OK)
        return;
    result.data.resize(deflateBound(stream, static_cast<uLong>(size)));
    stream->next_in = input.data();
    stream->avail_in = static_cast<uInt>(size);
    stream->next_out = result.data.data();
    stream->avail_out = static_cast<uInt>(result.data.size());
    if (deflate(stream, Z_FINISH) != Z_STREAM_END) {
        result.data.clear();
        return;
    }
    result.data.resize(result.data.size() - stream->avail_out);
    result.data.shrink_to_fit();
    result.size = size;
    result.crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), input.data(), static_cast<uInt>(size)));
    result.whole = true;
}
