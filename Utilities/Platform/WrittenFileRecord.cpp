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

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Utilities/Platform/PrivateTemporaryFolder.h"

namespace Platform {

namespace {

std::mutex g_recordMutex;

std::string FirstLine(const char* file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The start time of process `pid` (in clock ticks since the boot); empty when there is none.
std::string StartTime(const std::string& pid)
{
    const std::string stat = FirstLine(("/proc/" + pid + "/stat").c_str());
    // The command name, in parentheses, may hold spaces: count fields after its end.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::string();
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Field 3 (state) is the first after the name; the start time is field 22.
    for (int number = 3; number <= 22 && fields >> field; ++number)
        if (number == 22)
            return field;
    return std::string();
}

std::string Namespace()
{
    char target[128] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string("unknown");
}

// This process as a record line names its writer: machine, boot, namespace, id, start.
struct Writer {
    std::string machine, boot, space, pid, start;

    static Writer Self()
    {
        Writer self;
        self.machine = FirstLine("/etc/machine-id");
        self.boot = FirstLine("/proc/sys/kernel/random/boot_id");
        self.space = Namespace();
        self.pid = std::to_string(::getpid());
        self.start = StartTime("self");
        return self;
    }
    bool Known() const { return !machine.empty() && !boot.empty() && !start.empty(); }
    // Whether the writer `other` is certainly gone.
    bool Outlived(const Writer& other) const
    {
        if (other.machine != machine)
            return false;
        if (other.boot != boot)
            return true;
        if (other.space != space)
            return false;
        return StartTime(other.pid) != other.start;
    }
};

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

std::string LineOf(const Writer& writer, const std::string& path)
{
    return writer.machine + " " + writer.boot + " " + writer.space + " " + writer.pid + " " + writer.start + " " + Hex(path);
}

bool ParseLine(const std::string& line, Writer& writer, std::string& path)
{
    std::istringstream in(line);
    std::string hex;
    return static_cast<bool>(in >> writer.machine >> writer.boot >> writer.space >> writer.pid >> writer.start >> hex) &&
           FromHex(hex, path);
}

bool RemoveRegular(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(path.c_str()) == 0;
}

}  // namespace

WrittenFile::WrittenFile(std::string path) : m_path(std::move(path))
{
    const Writer self = Writer::Self();
    if (!self.Known())
        return;
    std::lock_guard<std::mutex> guard(g_recordMutex);
    LockedRecord record(true);
    if (record.fd < 0)
        return;
    record.lines.push_back(LineOf(self, m_path));
    m_recorded = record.Write();
}

WrittenFile::~WrittenFile()
{
    if (!m_recorded)
        return;
    const std::string line = LineOf(Writer::Self(), m_path);
    std::lock_guard<std::mutex> guard(g_recordMutex);
    LockedRecord record(false);
    if (record.fd < 0)
        return;
    for (auto it = record.lines.begin(); it != record.lines.end(); ++it)
        if (*it == line) {
            record.lines.erase(it);
            break;
        }
    record.Write();
}

void RemoveAbandonedWrittenFiles(const std::function<void(const std::string&)>& removed)
{
    const Writer self = Writer::Self();
    if (!self.Known())
        return;
    std::lock_guard<std::mutex> guard(g_recordMutex);
    LockedRecord record(false);
    if (record.fd < 0)
        return;
    std::vector<std::string> kept;
    for (const std::string& line : record.lines) {
        Writer writer;
        std::string path;
        if (!ParseLine(line, writer, path)) {
            continue;  // not a line this program wrote whole
        }
        if (!self.Outlived(writer)) {
            kept.push_back(line);
            continue;
        }
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            if (RemoveRegular(path + suffix) && removed)
                removed(path + suffix);
        // The new files made beside it: its name, '.' and mkstemp's six characters.
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
        const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
        if (DIR* listing = ::opendir(folder.c_str())) {
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(listing)) {
                const std::string name = entry->d_name;
                if (name.size() == base.size() + 6 && name.compare(0, base.size(), base) == 0)
                    names.push_back(name);
            }
            ::closedir(listing);
            for (const std::string& name : names)
                if (RemoveRegular(folder + "/" + name) && removed)
                    removed(folder + "/" + name);
        }
    }
    if (kept.size() == record.lines.size())
        return;
    record.lines = kept;
    record.Write();
}

}  // namespace Platform
