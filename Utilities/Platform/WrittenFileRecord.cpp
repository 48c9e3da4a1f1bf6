#include "Utilities/Platform/WrittenFileRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Utilities/Platform/PrivateTemporaryFolder.h"

namespace Platform {

namespace {

std::mutex g_recordMutex;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

bool FromHex(const std::string& text, std::string& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        const int high = value(text[i]), low = value(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

std::string RecordPath()
{
    const char* home = std::getenv("KYL_HOME");
    if (home != nullptr && home[0] != '\0') {
        struct stat info;
        if (::stat(home, &info) == 0 && S_ISDIR(info.st_mode))
            return std::string(home) + "/.written-files";
    }
    std::string folder, error;
    if (!GetPrivateTemporaryFolder("Tulvo-", folder, error))
        return std::string();
    return folder + "/.written-files";
}

// The record, open and locked, its lines read; empty `lines` and fd -1 when it cannot be.
struct LockedRecord {
    int fd = -1;
    std::string path;
    std::vector<std::string> lines;

    // With `create`, a missing record is made; otherwise there is nothing to read.
    explicit LockedRecord(bool create)
    {
        path = RecordPath();
        if (path.empty())
            return;
        // A record emptied is removed under its lock: one opened before that is opened again.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
            if (fd < 0)
                return;
            struct stat opened, named;
            if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 ||
                opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd < 0)
            return;
        std::string text;
        char chunk[4096];
        for (ssize_t count; (count = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(text.size()))) > 0;)
            text.append(chunk, static_cast<size_t>(count));
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
    }
    ~LockedRecord()
    {
        if (fd >= 0)
            ::close(fd);  // releases the lock
    }
    LockedRecord(const LockedRecord&) = delete;
    LockedRecord& operator=(const LockedRecord&) = delete;

    bool Write() const
    {
        if (lines.empty())
            return ::unlink(path.c_str()) == 0;
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        if (::ftruncate(fd, 0) != 0)
            return false;
        for (size_t done = 0; done < text.size();) {
            const ssize_t count = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (count <= 0)
                return false;
            done += static_cast<size_t>(count);
        }
        return true;
    }
};

// A line: "lock", the writer's lock file and the written file, both in hex. Lines of other
// forms (earlier versions named the writer by its machine and process) are kept untouched.
constexpr char kLineKind[] = "lock";

std::string LineOf(const std::string& lock, const std::string& path)
{
    return std::string(kLineKind) + " " + Hex(lock) + " " + Hex(path);
}

bool ParseLine(const std::string& line, std::string& lock, std::string& path)
{
    std::istringstream in(line);
    std::string kind, lockHex, pathHex, rest;
    return static_cast<bool>(in >> kind >> lockHex >> pathHex) && !(in >> rest) && kind == kLineKind &&
           FromHex(lockHex, lock) && FromHex(pathHex, path);
}

// Whether the writer holding `lock` is gone: its lock file is missing, or its lock is free
// (the kernel releases it when the writer's process ends, whatever namespace or machine
// it ran in). When gone, `held` keeps the lock file open and locked for its removal.
bool WriterGone(const std::string& lock, int& held)
{
    held = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0)
        return errno == ENOENT;
    if (::flock(held, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(held);
    held = -1;
    return false;
}

bool RemoveRegular(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(path.c_str()) == 0;
}

}  // namespace

WrittenFile::WrittenFile(std::string path) : m_path(std::move(path))
{
    std::lock_guard<std::mutex> guard(g_recordMutex);
    LockedRecord record(true);
    if (record.fd < 0)
        return;
    // The lock is held before the line names it: a clean-up that reads the line finds it held.
    const size_t slash = record.path.rfind('/');
    std::string lock = record.path.substr(0, slash + 1) + ".written-lock-XXXXXX";
    m_lockFd = ::mkostemp(lock.data(), O_CLOEXEC);
    if (m_lockFd < 0)
        return;
    m_lock = lock;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ReleaseLock();
        return;
    }
    record.lines.push_back(LineOf(m_lock, m_path));
    m_recorded = record.Write();
    if (!m_recorded)
        ReleaseLock();
}

void WrittenFile::ReleaseLock()
{
    if (m_lockFd < 0)
        return;
    ::unlink(m_lock.c_str());
    ::close(m_lockFd);
    m_lockFd = -1;
}

WrittenFile::~WrittenFile()
{
    if (!m_recorded) {
        ReleaseLock();
        return;
    }
    const std::string line = LineOf(m_lock, m_path);
    std::lock_guard<std::mutex> guard(g_recordMutex);
    {
        LockedRecord record(false);
        if (record.fd >= 0) {
            for (auto it = record.lines.begin(); it != record.lines.end(); ++it)
                if (*it == line) {
                    record.lines.erase(it);
                    break;
                }
            record.Write();
        }
    }
    ReleaseLock();
}

void RemoveAbandonedWrittenFiles(const std::function<void(const std::string&)>& removed)
{
    std::lock_guard<std::mutex> guard(g_recordMutex);
    LockedRecord record(false);
    if (record.fd < 0)
        return;
    std::vector<std::string> kept;
    for (const std::string& line : record.lines) {
        std::string lock, path;
        int held = -1;
        if (!ParseLine(line, lock, path) || !WriterGone(lock, held)) {
            kept.push_back(line);
            continue;
        }
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            if (RemoveRegular(path + suffix) && removed)
                removed(path + suffix);
        // The new files made beside it (its name, '.' and mkstemp's six characters) and the
        // side files SQLite made beside those.
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
        const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
        if (DIR* listing = ::opendir(folder.c_str())) {
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(listing)) {
                const std::string name = entry->d_name;
                if (name.size() < base.size() + 6 || name.compare(0, base.size(), base) != 0)
                    continue;
                const std::string after = name.substr(base.size() + 6);
                if (after.empty() || after == "-journal" || after == "-wal" || after == "-shm")
                    names.push_back(name);
            }
            ::closedir(listing);
            for (const std::string& name : names)
                if (RemoveRegular(folder + "/" + name) && removed)
                    removed(folder + "/" + name);
        }
        if (held >= 0) {
            ::unlink(lock.c_str());
            ::close(held);
        }
    }
    if (kept.size() == record.lines.size())
        return;
    record.lines = kept;
    record.Write();
}

}  // namespace Platform
