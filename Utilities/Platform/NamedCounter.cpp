#include "Utilities/Platform/NamedCounter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

namespace {

int OpenPrivate(const std::string& path)
{
    int fd;
    do {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool Lock(int fd, int operation)
{
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// The count file's value; false when it holds anything but a decimal count in range. An
// empty file holds 0.
bool ReadCount(int fd, uint32_t& count)
{
    char text[32];
    ssize_t length;
    do {
        length = pread(fd, text, sizeof text - 1, 0);
    } while (length < 0 && errno == EINTR);
    if (length < 0)
        return false;
    text[length] = '\0';
    if (length == 0) {
        count = 0;
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' ||
        value > NamedCounter::MAXIMUM_COUNT)
        return false;
    count = static_cast<uint32_t>(value);
    return true;
}

bool WriteCount(int fd, uint32_t count)
{
    const std::string text = std::to_string(count);
    // Written over the old text, then cut to length: an interruption in between leaves a
    // number (never an empty or mixed text), and readers hold the lock anyway.
    ssize_t written;
    do {
        written = pwrite(fd, text.data(), text.size(), 0);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(text.size()) &&
           ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

}  // namespace

NamedCounter::NamedCounter(const std::string& folder, const std::string& name,
                           const std::function<void()>& firstHolder)
    : m_folder(folder)
{
    m_countFd = OpenPrivate(folder + "/." + name + ".count");
    if (m_countFd < 0)
        return;
    // Openings are serialised on the count file, so at most one process decides at a time
    // whether it is the first holder, and the first one's set-up ends before anyone else
    // proceeds.
    if (!Lock(m_countFd, LOCK_EX)) {
        Close();
        return;
    }
    m_lockFd = OpenPrivate(folder + "/." + name + ".lock");
    bool ok = m_lockFd >= 0;
    if (ok) {
        if (Lock(m_lockFd, LOCK_EX | LOCK_NB)) {
            m_alreadyExisted = false;
            ok = WriteCount(m_countFd, 0);
            if (ok && firstHolder) {
                try {
                    firstHolder();
                } catch (...) {
                    // The set-up is best effort; the counter is usable all the same.
                }
            }
            // Converting drops the exclusive lock before taking the shared one; no process
            // can slip in between, since every opening first waits for the count lock.
            ok = ok && Lock(m_lockFd, LOCK_SH);
        } else {
            m_alreadyExisted = true;
            ok = errno == EWOULDBLOCK && Lock(m_lockFd, LOCK_SH);
        }
    }
    Lock(m_countFd, LOCK_UN);
    if (!ok)
        Close();
}

NamedCounter::~NamedCounter()
{
    Close();
}

void NamedCounter::Close()
{
    if (m_lockFd >= 0)
        close(m_lockFd);
    if (m_countFd >= 0)
        close(m_countFd);
    m_lockFd = -1;
    m_countFd = -1;
}

bool NamedCounter::Increase(uint32_t& previous)
{
    if (!IsOpen() || !Lock(m_countFd, LOCK_EX))
        return false;
    uint32_t count = 0;
    bool ok = ReadCount(m_countFd, count) && count < MAXIMUM_COUNT && WriteCount(m_countFd, count + 1);
    Lock(m_countFd, LOCK_UN);
    if (ok)
        previous = count;
    return ok;
}

}  // namespace Platform
