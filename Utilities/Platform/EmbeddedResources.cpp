#include "Utilities/Platform/EmbeddedResources.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Bounds of this module's "kyl_resources" section, provided by the linker when some object
// holds the section; weak, so they are null when none does.
extern "C" {
extern const uint8_t __start_kyl_resources[] __attribute__((weak, visibility("hidden")));
extern const uint8_t __stop_kyl_resources[] __attribute__((weak, visibility("hidden")));
}

namespace Platform {
namespace {

// Section records: u32 magic, u32 type, u32 number, u32 size, the bytes, zero padding to a
// multiple of 8. The layout is also written by EmbeddedResources.cmake.
constexpr uint32_t kSectionMagic = 0x5352594B;
constexpr char kSectionName[] = "kyl_resources";

// Trailer: records (u32 type, u32 number, u32 size, the bytes) then a footer of u64 offset
// of the first record, u32 record count, u32 version, 8 magic bytes.
constexpr char kTrailerMagic[8] = {'K', 'Y', 'L', 'R', 'S', 'R', 'C', '1'};
constexpr uint32_t kTrailerVersion = 1;
constexpr size_t kFooterSize = 8 + 4 + 4 + 8;

struct Record {
    uint32_t type;
    uint32_t number;
    std::vector<uint8_t> bytes;
};

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t ReadU64(const uint8_t* p) { return static_cast<uint64_t>(ReadU32(p)) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

void WriteU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void WriteU64(std::vector<uint8_t>& out, uint64_t value) {
    WriteU32(out, static_cast<uint32_t>(value));
    WriteU32(out, static_cast<uint32_t>(value >> 32));
}

bool FindInSection(const uint8_t* begin, size_t size, uint32_t type, uint32_t number, std::vector<uint8_t>& out) {
    size_t offset = 0;
    while (offset + 16 <= size) {
        if (ReadU32(begin + offset) != kSectionMagic) {
            offset += 8;  // padding between contributions of several objects
            continue;
        }
        const uint32_t recordType = ReadU32(begin + offset + 4);
        const uint32_t recordNumber = ReadU32(begin + offset + 8);
        const uint32_t length = ReadU32(begin + offset + 12);
        if (length > size - offset - 16)
            return false;
        if (recordType == type && recordNumber == number) {
            out.assign(begin + offset + 16, begin + offset + 16 + length);
            return true;
        }
        offset += 16 + ((static_cast<size_t>(length) + 7) & ~static_cast<size_t>(7));
    }
    return false;
}

// An open file read at given offsets; nothing beyond what is asked is read.
class FileReader {
public:
    explicit FileReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat status;
        if (m_fd >= 0 && ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode))
            m_size = static_cast<size_t>(status.st_size);
        else
            Close();
    }
    ~FileReader() { Close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    size_t Size() const { return m_size; }
    // `length` bytes at `offset` into `out`; false when they are not all in the file.
    bool Read(size_t offset, size_t length, std::vector<uint8_t>& out) const {
        if (m_fd < 0 || offset > m_size || length > m_size - offset)
            return false;
        out.resize(length);
        size_t done = 0;
        while (done < length) {
            const ssize_t count = ::pread(m_fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            done += static_cast<size_t>(count);
        }
        return true;
    }
    bool IsElf() const {
        std::vector<uint8_t> magic;
        return Read(0, SELFMAG, magic) && std::memcmp(magic.data(), ELFMAG, SELFMAG) == 0;
    }

private:
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_size = 0;
    }

    int m_fd;
    size_t m_size = 0;
};

// The records of the file's trailer and the offset where the file's own bytes end. A file
// without a valid trailer has no records and ends at its size.
void ParseTrailer(const FileReader& file, std::vector<Record>& records, size_t& payloadEnd) {
    records.clear();
    payloadEnd = file.Size();
    std::vector<uint8_t> footer;
    if (!file.Read(file.Size() - std::min(file.Size(), kFooterSize), kFooterSize, footer))
        return;
    if (std::memcmp(footer.data() + 16, kTrailerMagic, sizeof kTrailerMagic) != 0 ||
        ReadU32(footer.data() + 12) != kTrailerVersion)
        return;
    const uint64_t start = ReadU64(footer.data());
    const uint32_t count = ReadU32(footer.data() + 8);
    const size_t end = file.Size() - kFooterSize;
    std::vector<uint8_t> body;
    if (start > end || !file.Read(static_cast<size_t>(start), end - static_cast<size_t>(start), body))
        return;
    std::vector<Record> parsed;
    size_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (body.size() - offset < 12)
            return;
        Record record;
        record.type = ReadU32(body.data() + offset);
        record.number = ReadU32(body.data() + offset + 4);
        const uint32_t length = ReadU32(body.data() + offset + 8);
        offset += 12;
        if (body.size() - offset < length)
            return;
        record.bytes.assign(body.data() + offset, body.data() + offset + length);
        offset += length;
        parsed.push_back(std::move(record));
    }
    if (offset != body.size())
        return;
    records = std::move(parsed);
    payloadEnd = static_cast<size_t>(start);
}

bool FindInTrailer(const FileReader& file, uint32_t type, uint32_t number, std::vector<uint8_t>& out) {
    std::vector<Record> records;
    size_t payloadEnd;
    ParseTrailer(file, records, payloadEnd);
    for (Record& record : records) {
        if (record.type == type && record.number == number) {
            out = std::move(record.bytes);
            return true;
        }
    }
    return false;
}

// The bytes of the resource section of a 64-bit little-endian ELF file into `section`;
// false when it has none or its headers do not fit in the file.
bool ReadElfSection(const FileReader& file, std::vector<uint8_t>& section) {
    std::vector<uint8_t> bytes;
    if (!file.Read(0, sizeof(Elf64_Ehdr), bytes) || bytes[EI_CLASS] != ELFCLASS64 || bytes[EI_DATA] != ELFDATA2LSB)
        return false;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<uint8_t> table;
    if (!file.Read(static_cast<size_t>(header.e_shoff), static_cast<size_t>(header.e_shnum) * sizeof(Elf64_Shdr), table))
        return false;
    auto entry = [&](size_t index) {
        Elf64_Shdr result;
        std::memcpy(&result, table.data() + index * sizeof(Elf64_Shdr), sizeof result);
        return result;
    };
    const Elf64_Shdr namesHeader = entry(header.e_shstrndx);
    std::vector<uint8_t> names;
    if (!file.Read(static_cast<size_t>(namesHeader.sh_offset), static_cast<size_t>(namesHeader.sh_size), names))
        return false;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr candidate = entry(i);
        if (candidate.sh_type == SHT_NOBITS || candidate.sh_name >= names.size())
            continue;
        const char* name = reinterpret_cast<const char*>(names.data() + candidate.sh_name);
        const size_t room = names.size() - candidate.sh_name;
        if (strnlen(name, room) != sizeof kSectionName - 1 || std::memcmp(name, kSectionName, sizeof kSectionName - 1) != 0)
            continue;
        return file.Read(static_cast<size_t>(candidate.sh_offset), static_cast<size_t>(candidate.sh_size), section);
    }
    return false;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

}  // namespace

bool ReadOwnResource(uint32_t type, uint32_t number, std::vector<uint8_t>& out) {
    const FileReader program("/proc/self/exe");
    if (FindInTrailer(program, type, number, out))
        return true;
    if (__start_kyl_resources != nullptr && __stop_kyl_resources != nullptr)
        return FindInSection(__start_kyl_resources,
                             static_cast<size_t>(__stop_kyl_resources - __start_kyl_resources), type, number, out);
    // No section in this module: it is a shared library (the sanitized test build links its
    // layers so), and the program's section is read from its file.
    std::vector<uint8_t> section;
    return ReadElfSection(program, section) && FindInSection(section.data(), section.size(), type, number, out);
}

bool ReadModuleResource(const std::string& path, uint32_t type, uint32_t number, std::vector<uint8_t>& out) {
    const FileReader file(path);
    if (!file.IsElf())
        return false;
    if (FindInTrailer(file, type, number, out))
        return true;
    std::vector<uint8_t> section;
    return ReadElfSection(file, section) && FindInSection(section.data(), section.size(), type, number, out);
}

bool WriteModuleResource(const std::string& path, uint32_t type, uint32_t number, const uint8_t* data,
                         size_t size) {
    if (size > UINT32_MAX || (data == nullptr && size != 0))
        return false;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return false;
    const std::string target = resolved;

    // Opening for writing is the test that the file may be changed at all: it fails for a
    // read-only file and for a program that is running (ETXTBSY).
    const int writable = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (writable < 0)
        return false;
    struct stat status;
    const bool stated = ::fstat(writable, &status) == 0;
    ::close(writable);
    const FileReader original(target);
    if (!stated || !original.IsElf())
        return false;

    std::vector<Record> records;
    size_t payloadEnd;
    ParseTrailer(original, records, payloadEnd);
    std::vector<uint8_t> file;
    if (!original.Read(0, payloadEnd, file))
        return false;
    bool replaced = false;
    for (Record& record : records) {
        if (record.type == type && record.number == number) {
            record.bytes.assign(data, data + size);
            replaced = true;
        }
    }
    if (!replaced)
        records.push_back(Record{type, number, std::vector<uint8_t>(data, data + size)});

    std::vector<uint8_t> trailer;
    for (const Record& record : records) {
        WriteU32(trailer, record.type);
        WriteU32(trailer, record.number);
        WriteU32(trailer, static_cast<uint32_t>(record.bytes.size()));
        trailer.insert(trailer.end(), record.bytes.begin(), record.bytes.end());
    }
    WriteU64(trailer, payloadEnd);
    WriteU32(trailer, static_cast<uint32_t>(records.size()));
    WriteU32(trailer, kTrailerVersion);
    trailer.insert(trailer.end(), kTrailerMagic, kTrailerMagic + sizeof kTrailerMagic);

    const size_t slash = target.rfind('/');
    std::string temporary = target.substr(0, slash + 1) + ".kylres-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Keeps the old owner where allowed; otherwise the new file is the caller's, as the old
    // one was. The permissions come after, since a change of owner may clear some of them.
    [[maybe_unused]] const int owned = ::fchown(fd, status.st_uid, status.st_gid);
    bool ok = WriteAll(fd, file.data(), payloadEnd) && WriteAll(fd, trailer.data(), trailer.size()) &&
              ::fchmod(fd, status.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

}  // namespace Platform
