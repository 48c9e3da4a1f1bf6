#include "Utilities/MyZipUtility.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wx/datetime.h>
#include <wx/log.h>
#include <zip.h>
#include <zlib.h>

#include "Utilities/CodePage.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Platform/WrittenFileRecord.h"
#include "Utilities/ShownName.h"

namespace {

MyString FullName(const MyFileSystemAccess::FileName_t& file) { return MyFileSystemAccess::GetFullName(file); }

using Damaged = MyZipUtility::Damaged;

constexpr char kLocalHeader[] = "PK\x03\x04";

// The extended timestamp extra field ("UT"), as zip tools write it.
constexpr zip_uint16_t kTimestampField = 0x5455;
// The NTFS times extra field, in 64 bits.
constexpr zip_uint16_t kNtfsTimesField = 0x000A;

// The character that starts `text` at `at` into `codePoint`, and its length; 0 when the bytes
// there are not one well-formed UTF-8 character.
size_t NextCharacter(std::string_view text, size_t at, char32_t& codePoint) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size() || !CodePage::IsUtf8(text.substr(at, length)))
        return 0;
    codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        codePoint = codePoint << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return length;
}

// An entry name as program text: shown as ShownName (Utilities/ShownName.h) gives it, each character Windows-1252
// cannot hold as '?'.
MyString EntryText(const std::string& name) {
    const std::string shown = ShownName(name);
    std::string bytes;
    char32_t codePoint = 0;
    for (size_t at = 0; at < shown.size();) {
        const size_t length = NextCharacter(shown, at, codePoint);
        unsigned char byte = '?';
        CodePage::FromUnicode(codePoint, byte);
        bytes += static_cast<char>(byte);
        at += length == 0 ? 1 : length;
    }
    return MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The form under which a case-folding file system takes two names for one: the letters of the
// Latin, Greek and Cyrillic alphabets with their small forms. A fold this misses is caught
// where the file is written (a path written twice).
std::string FoldedCase(const std::string& name) {
    std::string folded;
    char32_t c = 0;
    for (size_t at = 0; at < name.size();) {
        const size_t length = NextCharacter(name, at, c);
        if (length == 0) {
            folded += name[at++];
            continue;
        }
        at += length;
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
            (c >= 0x410 && c <= 0x42F))
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
        else if (c == 0x178)
            c = 0xFF;
        else if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0)
            c += 1;
        else if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1)
            c += 1;
        CodePage::AppendUtf8(c, folded);
    }
    return folded;
}

// Whether the file system under `folder` takes names that differ only by case for one: a new
// file is looked for under its name with the case of its letters swapped.
bool FoldsCase(const std::string& folder) {
    std::string probe = folder + "/.case-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    std::string swapped = probe;
    for (size_t i = folder.size() + 1; i < swapped.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(swapped[i]);
        if (c >= 'a' && c <= 'z')
            swapped[i] = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            swapped[i] = static_cast<char>(c + 32);
    }
    struct stat made, other;
    const bool folds = ::stat(probe.c_str(), &made) == 0 && ::stat(swapped.c_str(), &other) == 0 &&
                       made.st_dev == other.st_dev && made.st_ino == other.st_ino;
    ::unlink(probe.c_str());
    return folds;
}

// The nearest folder of `path` that exists: `path` itself, or one of its parents.
std::string ExistingFolder(std::string path) {
    struct stat status;
    while (!path.empty() && (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))) {
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
        if (path == "." || path == "/")
            break;
    }
    return path.empty() ? std::string(".") : path;
}

// Reads `size` bytes at `at` of an archive; false past its end.
using ArchiveBytes = std::function<bool(uint64_t at, void* into, size_t size)>;

uint64_t Little(const unsigned char* bytes, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

// Whether the archive of `size` bytes holds together as libzip's consistency check asks,
// except where that check is stricter than the format: an entry written with a data
// descriptor may give in its local header the sizes its writer knew (zero for the others),
// which libzip 1.7 takes for a disagreement. Here each of the local header's checksum and
// sizes is zero or the central record's, its name, method and date are the central record's,
// its data descriptor gives the central checksum and sizes, and the entries' data lie one
// after another before the central directory. True only for an archive with such an entry.
bool HoldsTogetherWithDescriptors(const ArchiveBytes& read, uint64_t size) {
    constexpr uint64_t kEnd = 22, kReach = kEnd + 65535;
    const uint64_t from = size > kReach ? size - kReach : 0;
    std::string tail(static_cast<size_t>(size - from), '\0');
    if (size < kEnd || !read(from, tail.data(), tail.size()))
        return false;
    uint64_t endAt = UINT64_MAX;
    for (size_t at = tail.rfind("PK\x05\x06"); at != std::string::npos; at = at == 0 ? std::string::npos : tail.rfind("PK\x05\x06", at - 1))
        if (at + kEnd <= tail.size() &&
            at + kEnd + Little(reinterpret_cast<const unsigned char*>(tail.data()) + at + 20, 2) == tail.size()) {
            endAt = from + at;
            break;
        }
    if (endAt == UINT64_MAX)
        return false;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(tail.data()) + (endAt - from);
    uint64_t count = Little(end + 10, 2), directorySize = Little(end + 12, 4), directory = Little(end + 16, 4);
    uint64_t directoryEnd = endAt;
    unsigned char locator[20], end64[56];
    if ((count == 0xFFFF || directorySize == 0xFFFFFFFFu || directory == 0xFFFFFFFFu) && endAt >= 20 &&
        read(endAt - 20, locator, sizeof locator) && std::memcmp(locator, "PK\x06\x07", 4) == 0 &&
        read(Little(locator + 8, 8), end64, sizeof end64) && std::memcmp(end64, "PK\x06\x06", 4) == 0) {
        count = Little(end64 + 32, 8);
        directorySize = Little(end64 + 40, 8);
        directory = Little(end64 + 48, 8);
        directoryEnd = Little(locator + 8, 8);
    }
    if (directory > size || directorySize > size - directory || directory + directorySize != directoryEnd)
        return false;
    std::vector<unsigned char> records(static_cast<size_t>(directorySize));
    if (!read(directory, records.data(), records.size()))
        return false;
    struct Span {
        uint64_t start, end;
    };
    std::vector<Span> spans;
    bool descriptorDiffers = false;
    size_t at = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (at + 46 > records.size() || std::memcmp(records.data() + at, "PK\x01\x02", 4) != 0)
            return false;
        const unsigned char* record = records.data() + at;
        const uint64_t nameLength = Little(record + 28, 2), extraLength = Little(record + 30, 2);
        const size_t next = at + 46 + nameLength + extraLength + Little(record + 32, 2);
        if (next > records.size())
            return false;
        const uint64_t flags = Little(record + 8, 2);
        const uint64_t crc = Little(record + 16, 4), rawStored = Little(record + 20, 4), rawSize = Little(record + 24, 4);
        uint64_t stored = rawStored, unpacked = rawSize, offset = Little(record + 42, 4);
        // The 64-bit extra field holds, in this order, the fields that are full.
        bool zip64 = false;
        for (size_t e = at + 46 + nameLength; e + 4 <= at + 46 + nameLength + extraLength;) {
            const uint64_t id = Little(records.data() + e, 2), length = Little(records.data() + e + 2, 2);
            if (e + 4 + length > at + 46 + nameLength + extraLength)
                return false;
            if (id == 1) {
                zip64 = true;
                size_t field = e + 4;
                for (uint64_t* value : {&unpacked, &stored, &offset})
                    if (*value == 0xFFFFFFFFu && field + 8 <= e + 4 + length) {
                        *value = Little(records.data() + field, 8);
                        field += 8;
                    }
            }
            e += 4 + length;
        }
        unsigned char local[30];
        if (offset > size || !read(offset, local, sizeof local) || std::memcmp(local, kLocalHeader, 4) != 0)
            return false;
        const uint64_t localName = Little(local + 26, 2), localExtra = Little(local + 28, 2);
        std::string name(static_cast<size_t>(localName), '\0');
        if (Little(local + 4, 2) > Little(record + 6, 2) || Little(local + 8, 2) != Little(record + 10, 2) ||
            Little(local + 10, 4) != Little(record + 12, 4) || localName != nameLength ||
            !read(offset + 30, name.data(), name.size()) || std::memcmp(name.data(), record + 46, name.size()) != 0)
            return false;
        const bool descriptor = (Little(local + 6, 2) & 8) != 0 && (flags & 8) != 0;
        const uint64_t localValues[3] = {Little(local + 14, 4), Little(local + 18, 4), Little(local + 22, 4)};
        const uint64_t centralValues[3] = {crc, rawStored, rawSize};
        for (int v = 0; v < 3; ++v)
            if (localValues[v] != centralValues[v]) {
                if (!descriptor || localValues[v] != 0)
                    return false;
                descriptorDiffers = true;
            }
        const uint64_t data = offset + 30 + localName + localExtra;
        if (data > size || stored > size - data)
            return false;
        uint64_t dataEnd = data + stored;
        if (descriptor) {
            // With its signature or without; sizes of 8 bytes where the entry has 64-bit ones.
            unsigned char bytes[28] = {};
            const uint64_t available = std::min<uint64_t>(sizeof bytes, size - dataEnd);
            if (!read(dataEnd, bytes, static_cast<size_t>(available)))
                return false;
            const size_t skip = std::memcmp(bytes, "PK\x07\x08", 4) == 0 ? 4 : 0;
            const size_t width = zip64 ? 8 : 4;
            if (skip + 4 + 2 * width > available || Little(bytes + skip, 4) != crc ||
                Little(bytes + skip + 4, width) != stored || Little(bytes + skip + 4 + width, width) != unpacked)
                return false;
            dataEnd += skip + 4 + 2 * width;
        }
        spans.push_back({offset, dataEnd});
        at = next;
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (size_t i = 0; i < spans.size(); ++i)
        if (spans[i].end > (i + 1 < spans.size() ? spans[i + 1].start : directory))
            return false;
    return descriptorDiffers;
}

// One archive read through libzip, opened with its consistency checks.
class ArchiveReader {
public:
    // Opens the file `archive`. Raises InternalError (`function`, "Unable to open the archive
    // %s") when it cannot be read, and Damaged.
    ArchiveReader(const MyFileSystemAccess::FileName_t& archive, const char* function)
        : m_name(FullName(archive)), m_function(function) {
        const int fd = ::open(Platform::ToSystemPath(m_name).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            throw MyZipUtility::InternalError(function, MyString("Unable to open the archive %s", m_name.GetCString()));
        }
        m_size = static_cast<uint64_t>(status.st_size);
        char start[4] = {};
        const bool localFirst = ::pread(fd, start, sizeof start, 0) == sizeof start && std::memcmp(start, kLocalHeader, 4) == 0;
        char marker[8] = {};
        m_firstPart = ::pread(fd, marker, sizeof marker, 0) == sizeof marker && std::memcmp(marker, "PK\x07\x08PK\x03\x04", 8) == 0;
        int error = ZIP_ER_OK;
        m_zip = zip_fdopen(fd, ZIP_CHECKCONS, &error);
        if (m_zip != nullptr) {
            CheckOpened();
            return;
        }
        // A failed opening leaves the descriptor to us. Zero bytes after the end record are
        // padding, not part of the archive: read it without them.
        if (const uint64_t length = LengthBeforePadding(fd, m_size); length < m_size) {
            const int copy = ::dup(fd);
            std::FILE* file = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
            if (file == nullptr && copy >= 0)
                ::close(copy);
            zip_error_t sourceError;
            zip_error_init(&sourceError);
            zip_source_t* source = file != nullptr ? zip_source_filep_create(file, 0, static_cast<zip_int64_t>(length), &sourceError) : nullptr;
            if (source == nullptr && file != nullptr)
                std::fclose(file);
            m_zip = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &sourceError) : nullptr;
            if (m_zip == nullptr && source != nullptr)
                zip_source_free(source);
            zip_error_fini(&sourceError);
            if (m_zip != nullptr) {
                ::close(fd);
                m_size = length;
                CheckOpened();
                return;
            }
        }
        // Read again without the checks, to tell what they refused.
        const bool descriptors = error == ZIP_ER_INCONS && HoldsTogetherWithDescriptors([&](uint64_t at, void* into, size_t size) {
            return ::pread(fd, into, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
        }, m_size);
        int ignored = ZIP_ER_OK;
        zip_t* plain = zip_fdopen(fd, 0, &ignored);
        if (plain == nullptr)
            ::close(fd);
        if (plain != nullptr && descriptors) {
            m_zip = plain;
            CheckOpened();
            return;
        }
        Refuse(error, plain, localFirst);
    }

    // Opens the archive held in `bytes`, which must outlive the reader. Raises Damaged.
    ArchiveReader(const Buffer& bytes, const char* function)
        : m_name(MyString("in memory")), m_function(function), m_size(bytes.GetSize()) {
        zip_error_t error;
        zip_error_init(&error);
        m_zip = OpenBuffer(bytes, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (m_zip != nullptr) {
            CheckOpened();
            return;
        }
        zip_error_init(&error);
        zip_t* plain = OpenBuffer(bytes, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (plain != nullptr && code == ZIP_ER_INCONS && HoldsTogetherWithDescriptors([&](uint64_t at, void* into, size_t size) {
                if (at > bytes.GetSize() || size > bytes.GetSize() - at)
                    return false;
                std::memcpy(into, bytes.GetDataPtr() + at, size);
                return true;
            }, bytes.GetSize())) {
            m_zip = plain;
            CheckOpened();
            return;
        }
        Refuse(code, plain, bytes.GetSize() >= 4 && std::memcmp(bytes.GetDataPtr(), kLocalHeader, 4) == 0);
    }

    ~ArchiveReader() {
        if (m_zip != nullptr)
            zip_discard(m_zip);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const MyString& Name() const { return m_name; }
    uint64_t ArchiveSize() const { return m_size; }
    uint64_t Count() const { return static_cast<uint64_t>(zip_get_num_entries(m_zip, 0)); }
    std::string Comment() const {
        int length = 0;
        const char* comment = zip_get_archive_comment(m_zip, &length, ZIP_FL_ENC_RAW);
        return comment != nullptr && length > 0 ? std::string(comment, static_cast<size_t>(length)) : std::string();
    }

    // The entry `index` (below Count).
    MyZipUtility::EntryInfo_t Entry(uint64_t index) const {
        const char* stored = zip_get_name(m_zip, index, ZIP_FL_ENC_RAW);
        const char* strict = zip_get_name(m_zip, index, ZIP_FL_ENC_STRICT);
        const char* guessed = zip_get_name(m_zip, index, ZIP_FL_ENC_GUESS);
        zip_uint8_t system = ZIP_OPSYS_DEFAULT;
        zip_uint32_t attributes = 0;
        zip_stat_t status;
        zip_stat_init(&status);
        if (stored == nullptr || strict == nullptr || guessed == nullptr || zip_stat_index(m_zip, index, 0, &status) != 0 ||
            zip_file_get_external_attributes(m_zip, index, 0, &system, &attributes) != 0)
            throw Damaged(m_function, MyString("The central directory of the archive %s is damaged", m_name.GetCString()),
                          Damaged::DamagedDirectory);
        const std::string raw(stored);
        // Made on Unix, a name is a file name's own bytes, and '\\' one of its characters.
        const bool unix = system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X;
        MyZipUtility::EntryInfo_t info;
        // UTF-8 when well-formed or flagged so (the strict reading then gives the bytes as
        // they are); otherwise code page 437, unless made on Unix.
        info.name = CodePage::IsUtf8(raw) || unix || raw == strict ? raw : std::string(guessed);
        info.storedAbsolute = !raw.empty() && (raw[0] == '/' || (!unix && raw[0] == '\\'));
        info.isFolder = !raw.empty() && raw.back() == '/';
        info.announcedSize = (status.valid & ZIP_STAT_SIZE) != 0 ? status.size : 0;
        info.placement = info.storedAbsolute ? MyZipUtility::Placement_t::Outside
                                             : MyZipUtility::EntryPath(info.name, info.path, !unix);
        if (info.placement != MyZipUtility::Placement_t::Inside)
            info.path.clear();
        info.encrypted = (status.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && status.encryption_method != ZIP_EM_NONE;
        info.method = (status.valid & ZIP_STAT_COMP_METHOD) != 0 ? status.comp_method : ZIP_CM_STORE;
        info.unixMode = unix ? attributes >> 16 : 0;
        info.isLink = unix && S_ISLNK(info.unixMode) && !info.isFolder;
        info.modified = Modified(index, (status.valid & ZIP_STAT_MTIME) != 0 ? static_cast<int64_t>(status.mtime)
                                                                              : MyZipUtility::kUnknownDate);
        const zip_int16_t central = zip_file_extra_fields_count(m_zip, index, ZIP_FL_CENTRAL);
        info.extraFields = central != 0;
        zip_uint32_t commentLength = 0;
        const char* comment = zip_file_get_comment(m_zip, index, &commentLength, ZIP_FL_ENC_RAW);
        info.comment = comment != nullptr ? std::string(comment, commentLength) : std::string();
        return info;
    }

    // The modification time of the entry `index`, whose DOS date libzip reads as `dos`: the
    // NTFS times' 64-bit one where the archive holds it; else the extended timestamp, in UTC
    // and to the second where the DOS date is local and to two. That one is 32 bits, signed
    // for dates before 1970 and unsigned for those from 2038 on as writers store them: read
    // signed unless the unsigned reading is the DOS date's day (which holds 1980 to 2107).
    int64_t Modified(uint64_t index, int64_t dos) const {
        for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
            zip_uint16_t length = 0;
            const zip_uint8_t* times = zip_file_extra_field_get_by_id(m_zip, index, kNtfsTimesField, 0, &length, where);
            // Four reserved bytes, then tagged attributes: tag 1 holds the three times.
            for (size_t at = 4; times != nullptr && at + 4 <= length;) {
                const uint64_t tag = Little(times + at, 2), size = Little(times + at + 2, 2);
                if (tag == 1 && size >= 8 && at + 4 + size <= length) {
                    const uint64_t ticks = Little(times + at + 4, 8);  // 100 ns since 1601
                    return static_cast<int64_t>(ticks / 10000000) - 11644473600;
                }
                at += 4 + size;
            }
        }
        for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
            zip_uint16_t length = 0;
            const zip_uint8_t* stamp = zip_file_extra_field_get_by_id(m_zip, index, kTimestampField, 0, &length, where);
            if (stamp == nullptr || length < 5 || (stamp[0] & 1) == 0)
                continue;
            const uint32_t raw = static_cast<uint32_t>(Little(stamp + 1, 4));
            const int64_t asSigned = static_cast<int32_t>(raw), asUnsigned = raw;
            constexpr int64_t kDay = 86400 + 2;
            if (asSigned < 0 && dos != MyZipUtility::kUnknownDate && asUnsigned - dos <= kDay && dos - asUnsigned <= kDay)
                return asUnsigned;
            return asSigned;
        }
        return dos;
    }

    // Raises Damaged (RepeatedName) when two entries give one path, or a file's path is the
    // folder of another entry; with `foldCase`, paths are compared as a case-folding file
    // system compares them.
    void RefuseRepeatedPaths(bool foldCase) const {
        // Memory linear in the names, and small: each path once, never each of its folders apart
        // (a deep path has as many as it has components). A key is the stored name itself, in
        // libzip's memory, where it is the path (a folder's final '/' left off); otherwise the
        // path in `text`.
        struct Key {
            uintptr_t data;    // the path's first byte; its offset in `text` until that is complete
            uint32_t length;
            uint32_t flags;    // kFolder, kInText
            uint64_t entry;
        };
        constexpr uint32_t kFolder = 1, kInText = 2;
        std::string text;
        std::vector<Key> keys;
        keys.reserve(static_cast<size_t>(Count()));
        for (uint64_t i = 0, count = Count(); i < count; ++i) {
            const MyZipUtility::EntryInfo_t info = Entry(i);
            if (info.placement != MyZipUtility::Placement_t::Inside)
                continue;
            const uint32_t folder = info.isFolder ? kFolder : 0;
            const char* stored = zip_get_name(m_zip, i, ZIP_FL_ENC_RAW);
            const size_t storedLength = stored != nullptr ? std::strlen(stored) : 0;
            if (!foldCase && stored != nullptr && info.name.size() == storedLength &&
                info.path.size() == storedLength - (info.isFolder ? 1 : 0) &&
                info.path.compare(0, info.path.size(), stored, info.path.size()) == 0) {
                keys.push_back(Key{reinterpret_cast<uintptr_t>(stored), static_cast<uint32_t>(info.path.size()), folder, i});
                continue;
            }
            const std::string key = foldCase ? FoldedCase(info.path) : info.path;
            keys.push_back(Key{text.size(), static_cast<uint32_t>(key.size()), folder | kInText, i});
            text += key;
        }
        for (Key& key : keys)
            if ((key.flags & kInText) != 0)
                key.data = reinterpret_cast<uintptr_t>(text.data()) + key.data;
        const auto view = [](const Key& key) { return std::string_view(reinterpret_cast<const char*>(key.data), key.length); };
        const auto refuse = [&](const Key& key, bool fileAndFolder) {
            const std::string path = Entry(key.entry).path;
            if (fileAndFolder)
                throw Damaged(m_function, MyString("The archive %s holds %s both as a file and as a folder", m_name.GetCString(),
                                                   EntryText(path).GetCString()),
                              Damaged::FileAndFolder, path);
            throw Damaged(m_function, MyString("The archive %s holds the name %s twice", m_name.GetCString(),
                                               EntryText(path).GetCString()),
                          Damaged::RepeatedName, path);
        };
        // The second of two entries of one path, in archive order, is the one refused.
        const Key* repeated = nullptr;
        for (size_t k = 1; k < keys.size(); ++k)
            if (view(keys[k - 1]) == view(keys[k]) && (repeated == nullptr || keys[k].entry < repeated->entry))
                repeated = &keys[k];
        if (repeated != nullptr) {
            const Key& first = *(std::lower_bound(keys.begin(), keys.end(), *repeated, [&](const Key& a, const Key& b) {
                return view(a) < view(b);
            }));
            refuse(*repeated, (first.flags & kFolder) != (repeated->flags & kFolder));
        }
        // A file that is the folder of another path: in the sorted keys, the paths under
        // "f/" follow "f/" at once.
        std::string under;
        for (const Key& key : keys) {
            if ((key.flags & kFolder) != 0)
                continue;
            under.assign(view(key));
            under += '/';
            const auto next = std::lower_bound(keys.begin(), keys.end(), under,
                                               [&](const Key& a, const std::string& b) { return view(a) < b; });
            if (next != keys.end() && view(*next).compare(0, under.size(), under) == 0)
                refuse(key, true);
        }
    }

    // Raises TooLarge when the announced sizes of the entries together pass `bound`.
    void RefuseAnnouncedPast(uint64_t bound) const {
        uint64_t announced = 0;
        for (uint64_t i = 0, count = Count(); i < count; ++i) {
            const MyZipUtility::EntryInfo_t info = Entry(i);
            if (!info.isFolder && (info.announcedSize > bound - announced))
                RaiseTooLarge(bound);
            announced += info.isFolder ? 0 : info.announcedSize;
        }
    }

    // Raises InternalError (`m_function`, "The entry %s of the archive %s is " and
    // MyZipUtility::Unreadable) for an entry whose data the program cannot read.
    void RefuseUnreadable(const MyZipUtility::EntryInfo_t& info) const {
        const std::string why = MyZipUtility::Unreadable(info);
        if (!why.empty())
            throw MyZipUtility::InternalError(m_function, MyString("The entry %s of the archive %s is %s",
                                                                   EntryText(info.name).GetCString(),
                                                                   m_name.GetCString(), why.c_str()));
    }

    [[noreturn]] void RaiseTooLarge(uint64_t bound) const {
        throw MyZipUtility::TooLarge(m_function, MyString("The archive %s unpacks to more than %llu bytes", m_name.GetCString(),
                                                          static_cast<unsigned long long>(bound)));
    }

    // Streams the data of the entry `index` into `file`, which is replaced only once the whole
    // entry has been read intact: its announced size and (libzip) its checksum. `inflated`
    // counts the bytes unpacked so far against `bound`. Raises InternalError ("The entry %s of
    // the archive %s is damaged") and TooLarge past the bound.
    void Save(uint64_t index, const MyZipUtility::EntryInfo_t& info, const MyFileSystemAccess::FileName_t& file,
              uint64_t bound, uint64_t& inflated) {
        EntryFile entry(*this, index, info);
        MyFileSystemAccess::SaveFileFrom(file, [&](void* chunk, size_t capacity) -> size_t {
            const size_t count = entry.Read(chunk, capacity);
            if (count > bound - inflated)
                RaiseTooLarge(bound);
            inflated += count;
            return count;
        });
    }

    // Calls `sink` with each piece of the data of the entry `index`, counted against `bound`
    // as Save counts; raises as Save does, and what `sink` raises.
    void Stream(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t bound, uint64_t& inflated,
                const std::function<void(const void*, size_t)>& sink) {
        EntryFile entry(*this, index, info);
        std::vector<unsigned char> chunk(65536);
        for (size_t count = entry.Read(chunk.data(), chunk.size()); count > 0;
             count = entry.Read(chunk.data(), chunk.size())) {
            if (count > bound - inflated)
                RaiseTooLarge(bound);
            inflated += count;
            sink(chunk.data(), count);
        }
    }

    // The whole data of the entry `index`, at most `largest` bytes, else TooLarge; `inflated`
    // counts the bytes unpacked so far against `bound`, else TooLarge.
    Buffer ReadWhole(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t largest, uint64_t bound,
                     uint64_t& inflated) {
        EntryFile entry(*this, index, info);
        Buffer data(4096u);
        std::vector<unsigned char> chunk(65536);
        uint64_t total = 0;
        for (size_t count = entry.Read(chunk.data(), chunk.size()); count > 0;
             count = entry.Read(chunk.data(), chunk.size())) {
            total += count;
            if (total > largest || total > UINT32_MAX)
                throw MyZipUtility::TooLarge(m_function, MyString("The entry %s of the archive %s unpacks to more than %llu bytes",
                                                                  EntryText(info.name).GetCString(), m_name.GetCString(),
                                                                  static_cast<unsigned long long>(largest)));
            if (count > bound - inflated)
                RaiseTooLarge(bound);
            inflated += count;
            data.PushPod(static_cast<uint32_t>(count), chunk.data());
        }
        return data;
    }

private:
    // An entry opened for reading its unpacked data.
    class EntryFile {
    public:
        EntryFile(const ArchiveReader& reader, uint64_t index, const MyZipUtility::EntryInfo_t& info)
            : m_reader(reader), m_info(info) {
            reader.RefuseUnreadable(info);
            m_file = zip_fopen_index(reader.m_zip, index, 0);
            if (m_file == nullptr)
                Fail();
        }
        ~EntryFile() {
            if (m_file != nullptr)
                zip_fclose(m_file);
        }
        EntryFile(const EntryFile&) = delete;
        EntryFile& operator=(const EntryFile&) = delete;

        // Up to `capacity` bytes, 0 at the end. The bytes are counted against the announced
        // size: libzip holds stored entries to it, not compressed ones.
        size_t Read(void* chunk, size_t capacity) {
            const uint64_t left = m_info.announcedSize - m_read;
            // One byte past the announced size is enough to know it is passed.
            const size_t wanted = left < capacity ? static_cast<size_t>(left) + 1 : capacity;
            const zip_int64_t count = zip_fread(m_file, chunk, wanted);
            if (count < 0 || static_cast<uint64_t>(count) > left || (count == 0 && left != 0))
                Fail();
            m_read += static_cast<uint64_t>(count);
            return static_cast<size_t>(count);
        }

    private:
        [[noreturn]] void Fail() const {
            throw MyZipUtility::EntryDamaged(m_reader.m_function,
                                             MyString("The entry %s of the archive %s is damaged",
                                                      EntryText(m_info.name).GetCString(), m_reader.m_name.GetCString()),
                                             m_info.name);
        }

        const ArchiveReader& m_reader;
        const MyZipUtility::EntryInfo_t& m_info;
        zip_file_t* m_file = nullptr;
        uint64_t m_read = 0;
    };

    static zip_t* OpenBuffer(const Buffer& bytes, int flags, zip_error_t* error) {
        zip_source_t* source = zip_source_buffer_create(bytes.GetDataPtr(), bytes.GetSize(), 0, error);
        if (source == nullptr)
            return nullptr;
        zip_t* zip = zip_open_from_source(source, flags, error);
        if (zip == nullptr)
            zip_source_free(source);
        return zip;
    }

    // Refuses, as the opening, what libzip's checks leave to us; the archive is then released,
    // as the destructor of an object whose construction fails is not run.
    void CheckOpened() {
        try {
            RefuseSecondEnd();
            RefuseRepeatedPaths(false);
        } catch (...) {
            zip_discard(m_zip);
            m_zip = nullptr;
            throw;
        }
    }

    // libzip takes the end record that best fits the local headers among those it finds near
    // the end; one inside the archive's comment is for another reader the archive's own.
    void RefuseSecondEnd() {
        int length = 0;
        const char* comment = zip_get_archive_comment(m_zip, &length, ZIP_FL_ENC_RAW);
        const std::string_view text(comment != nullptr ? comment : "", comment != nullptr ? static_cast<size_t>(length) : 0);
        for (const std::string_view signature : {std::string_view("PK\x05\x06", 4), std::string_view("PK\x06\x06", 4),
                                                  std::string_view("PK\x06\x07", 4)})
            if (text.find(signature) != std::string_view::npos)
                throw Damaged(m_function,
                              MyString("The archive %s holds a second end of archive in its comment", m_name.GetCString()),
                              Damaged::SecondEnd);
    }

    // Raises what the opening with the checks failed on (`error`), `plain` being the same
    // archive opened without them, or null when that failed too; `plain` is released.
    // `localFirst`: the file starts as an archive does, with a local header.
    [[noreturn]] void Refuse(int error, zip_t* plain, bool localFirst) const {
        std::string repeated;
        if (plain != nullptr && error == ZIP_ER_EXISTS) {
            std::unordered_set<std::string> seen;
            const zip_int64_t count = zip_get_num_entries(plain, 0);
            for (zip_int64_t i = 0; i < count && repeated.empty(); ++i)
                if (const char* name = zip_get_name(plain, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
                    if (!seen.insert(name).second)
                        repeated = name;
        }
        const bool plainReads = plain != nullptr;
        if (error == ZIP_ER_MULTIDISK || (m_firstPart && !plainReads)) {
            if (plain != nullptr)
                zip_discard(plain);
            throw Damaged(m_function,
                          MyString("The archive %s is one part of an archive split into several (a multi-part archive), "
                                   "which the program does not read", m_name.GetCString()),
                          Damaged::MultiPart);
        }
        if (plain != nullptr)
            zip_discard(plain);
        const char* name = m_name.GetCString();
        switch (error) {
        case ZIP_ER_NOZIP:
            // libzip also says so of a directory whose records reach past it.
            if (plainReads)
                throw Damaged(m_function,
                              MyString("The central directory of the archive %s disagrees with the local headers of its "
                                       "entries or with its end record", name),
                              Damaged::HeadersDisagree);
            if (!localFirst)
                throw Damaged(m_function, MyString("The file %s is not a zip archive", name), Damaged::NotAZip);
            break;
        case ZIP_ER_EXISTS:
            if (!repeated.empty())
                throw Damaged(m_function, MyString("The archive %s holds the name %s twice", name, EntryText(repeated).GetCString()),
                              Damaged::RepeatedName, repeated);
            break;
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
        case ZIP_ER_MEMORY:
            throw MyZipUtility::InternalError(m_function, MyString("Unable to open the archive %s", name));
        case ZIP_ER_INCONS:
            // Read without the checks, the directory holds together: what failed is its
            // comparison with the local headers, or with the end record (libzip tells no more).
            if (plainReads)
                throw Damaged(m_function,
                              MyString("The central directory of the archive %s disagrees with the local headers of its "
                                       "entries or with its end record", name),
                              Damaged::HeadersDisagree);
            break;
        default:
            break;
        }
        throw Damaged(m_function, MyString("The central directory of the archive %s is damaged", name),
                      Damaged::DamagedDirectory);
    }

    // The length of the file `fd` of `size` bytes without the zero bytes after its last end
    // record; `size` when there are none, or no end record ends in or before them.
    static uint64_t LengthBeforePadding(int fd, uint64_t size) {
        // The first of the zero bytes that end the file.
        uint64_t zeros = size;
        std::vector<char> chunk(65536);
        while (zeros > 0) {
            const uint64_t start = zeros > chunk.size() ? zeros - chunk.size() : 0;
            const size_t count = static_cast<size_t>(zeros - start);
            if (::pread(fd, chunk.data(), count, static_cast<off_t>(start)) != static_cast<ssize_t>(count))
                return size;
            size_t at = count;
            while (at > 0 && chunk[at - 1] == '\0')
                --at;
            zeros = start + at;
            if (at > 0)
                break;
        }
        if (zeros == size)
            return size;
        // The end record that reaches into the zeros (its last fields, or its comment, may be
        // zeros) and stops before the file's end: at most its 22 bytes and a comment of
        // 65,535 before them.
        constexpr uint64_t kReach = 22 + 65535;
        const uint64_t from = zeros > kReach ? zeros - kReach : 0;
        const uint64_t to = std::min<uint64_t>(size, zeros + 22);
        std::string window(static_cast<size_t>(to - from), '\0');
        if (::pread(fd, window.data(), window.size(), static_cast<off_t>(from)) != static_cast<ssize_t>(window.size()))
            return size;
        for (size_t at = window.rfind("PK\x05\x06"); at != std::string::npos; at = at == 0 ? std::string::npos : window.rfind("PK\x05\x06", at - 1)) {
            if (at + 22 > window.size())
                continue;
            const uint64_t comment = static_cast<unsigned char>(window[at + 20]) | static_cast<unsigned char>(window[at + 21]) << 8;
            const uint64_t end = from + at + 22 + comment;
            if (end >= zeros && end < size)
                return end;
            if (end < zeros)
                break;
        }
        return size;
    }

    MyString m_name;
    const char* m_function;
    uint64_t m_size = 0;
    bool m_firstPart = false;  // the file starts as the first part of a multi-part archive
    zip_t* m_zip = nullptr;
};

}  // namespace

namespace {

// Writes all `size` bytes to `fd`, at `offset` or, when it is negative, where the file stands;
// false with errno set where the system refuses (ENOSPC for a write that makes no progress).
bool WriteAll(int fd, const char* bytes, size_t size, int64_t offset = -1) {
    for (size_t done = 0; done < size;) {
        const ssize_t count = offset < 0 ? ::write(fd, bytes + done, size - done)
                                         : ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(count);
    }
    return true;
}

// Files up to this size are read whole and deflated ahead, in worker threads; larger ones are
// streamed to libzip, which deflates them as it writes.
constexpr uint64_t kAheadLargest = 1u << 20;
// What the workers may hold deflated before libzip takes it: bytes and entries.
constexpr uint64_t kAheadBytes = 32u << 20;
constexpr size_t kAheadEntries = 1024;
// The writes of libzip are gathered into blocks of this size (its own are small: each header,
// then its data in chunks of a few KB).
constexpr size_t kWriteBlock = 1u << 20;

}  // namespace

// The new archive being written: its descriptor and name, and libzip's archive over it. The
// entries' data is read from their files only while zip_close writes them.
struct MyZipUtility::Output {
    // One file of the archive being written, read while libzip writes it: its system path is the
    // folder `folder` of the output and the name at `leaf` in its names. Kept small: an archive
    // may hold hundreds of thousands.
    struct Slot {
        Output* out;
        uint64_t leaf;
        uint32_t folder;    // kNoFolder: the leaf is the whole path
        uint32_t position;  // among the slots
        uint32_t index;     // the entry's index in the archive
        bool leftOut;       // gone before the archive was written: its entry deleted
        static constexpr uint32_t kNoFolder = UINT32_MAX;
    };

    // A file read whole and deflated (raw deflate, level 6), as libzip stores it.
    struct Deflated {
        bool ready = false;
        bool whole = false;  // false: not taken ahead (empty, large, or unreadable), streamed instead
        int error = 0;       // the system's error when it could not be read
        uint64_t size = 0;
        uint32_t crc = 0;
        std::vector<unsigned char> data;
    };

    int fd = -1;
    std::string temporaryPath;
    std::string targetPath;
    zip_t* zip = nullptr;
    zip_error_t error;
    zip_error_t entryError;           // the last failure of an entry's source
    int writeErrno = 0;               // the first failed write to the new file
    uint64_t entries = 0;
    bool failed = false;
    std::unique_ptr<Platform::WrittenFile> record;  // names the new file while it is written
    std::vector<std::unique_ptr<std::string>> linkTexts;  // the data of the link entries

    // The files of the entries, in archive order; their paths as folders and leaves, each
    // folder once for the run of files in it.
    std::deque<Slot> slots;
    std::vector<std::string> folders;
    std::string leaves;  // each leaf followed by a zero byte

    // The writes of libzip to the new file, gathered: `block` holds the bytes from
    // `blockStart`; `position` is where libzip writes next, `end` the file's length.
    std::vector<char> block;
    uint64_t blockStart = 0;
    uint64_t position = 0;
    uint64_t end = 0;

    // While zip_close runs: the deflating ahead, and the file being streamed.
    class Ahead;
    std::unique_ptr<Ahead> ahead;
    const Slot* current = nullptr;
    const Deflated* currentDeflated = nullptr;
    int currentFd = -1;
    uint64_t currentSize = 0;
    uint64_t currentRead = 0;

    Output() {
        zip_error_init(&error);
        zip_error_init(&entryError);
    }
    ~Output();

    std::string PathOf(const Slot& slot) const {
        const char* leaf = leaves.data() + slot.leaf;
        return slot.folder == Slot::kNoFolder ? std::string(leaf) : folders[slot.folder] + "/" + leaf;
    }
    Slot& AddSlot(const std::string& file, uint32_t index) {
        const size_t slash = file.rfind('/');
        uint32_t folder = Slot::kNoFolder;
        if (slash != std::string::npos) {
            const std::string_view parent(file.data(), slash);
            if (folders.empty() || folders.back() != parent)
                folders.emplace_back(parent);
            folder = static_cast<uint32_t>(folders.size() - 1);
        }
        const uint64_t leaf = leaves.size();
        leaves.append(file, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
        leaves.push_back('\0');
        slots.push_back(Slot{this, leaf, folder, static_cast<uint32_t>(slots.size()), index, false});
        return slots.back();
    }

    bool Flush() {
        if (!WriteAll(fd, block.data(), block.size(), static_cast<int64_t>(blockStart))) {
            if (writeErrno == 0)
                writeErrno = errno;
            return false;
        }
        blockStart += block.size();
        block.clear();
        return true;
    }
    bool Write(const char* bytes, uint64_t length) {
        // Within or just after the gathered block (libzip goes back over an entry's header once
        // its data is written): kept in memory; elsewhere the block is written first.
        if (position < blockStart || position > blockStart + block.size() || position + length > blockStart + kWriteBlock) {
            if (!Flush())
                return false;
            blockStart = position;
        }
        if (length >= kWriteBlock) {
            block.assign(bytes, bytes + length);
            const bool written = Flush();
            position += length;
            end = std::max(end, position);
            return written;
        }
        const size_t at = static_cast<size_t>(position - blockStart);
        if (block.size() < at + length)
            block.resize(at + length);
        std::memcpy(block.data() + at, bytes, length);
        position += length;
        end = std::max(end, position);
        return true;
    }

    // libzip's archive source: writes go to `fd`, which the source does not own. A new
    // archive is never read back.
    static zip_int64_t Target(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        Output& out = *static_cast<Output*>(state);
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            // No archive there yet: libzip makes a new one.
            zip_error_set(&out.error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&out.error, data, length);
        case ZIP_SOURCE_BEGIN_WRITE:
            out.block.clear();
            out.block.reserve(kWriteBlock);
            out.blockStart = out.position = out.end = 0;
            if (::ftruncate(out.fd, 0) != 0)
                return out.Fail(ZIP_ER_WRITE);
            return 0;
        case ZIP_SOURCE_WRITE:
            if (!out.Write(static_cast<const char*>(data), length))
                return out.Fail(ZIP_ER_WRITE);
            return static_cast<zip_int64_t>(length);
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_source_args_seek_t* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &out.error);
            if (args == nullptr)
                return -1;
            const int64_t base = args->whence == SEEK_SET ? 0 : args->whence == SEEK_CUR ? static_cast<int64_t>(out.position)
                                                                                           : static_cast<int64_t>(out.end);
            if (args->whence != SEEK_SET && args->whence != SEEK_CUR && args->whence != SEEK_END)
                return out.Fail(ZIP_ER_SEEK);
            const int64_t at = base + args->offset;
            if (at < 0) {
                errno = EINVAL;
                return out.Fail(ZIP_ER_SEEK);
            }
            out.position = static_cast<uint64_t>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return static_cast<zip_int64_t>(out.position);
        case ZIP_SOURCE_COMMIT_WRITE:
            if (!out.Flush())
                return out.Fail(ZIP_ER_WRITE);
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            out.block.clear();
            return 0;
        case ZIP_SOURCE_REMOVE:  // the caller removes the new file
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            zip_error_set(&out.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // libzip's source of one file entry: its file deflated ahead where it is small, else read
    // as libzip asks. libzip reads the entries one after another, in archive order.
    static zip_int64_t FileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command);

    void CloseCurrent() {
        if (currentFd >= 0)
            ::close(currentFd);
        currentFd = -1;
        current = nullptr;
        currentDeflated = nullptr;
        currentRead = 0;
    }
    // Makes `slot` the entry being read; false, the error set, when its file cannot be read.
    bool Select(const Slot& slot);

    zip_int64_t Fail(int code) {
        zip_error_set(&error, code, errno);
        return -1;
    }
};

// Deflates the small files of the archive ahead of libzip, in worker threads, in archive
// order, holding at most kAheadEntries results and about kAheadBytes of deflated data. The
// results are taken in archive order; one not reached yet is made by the caller itself.
class MyZipUtility::Output::Ahead {
public:
    explicit Ahead(const Output& out) : m_out(out) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::min(4u, cores > 1 ? cores - 1 : 1u);
        // Without a thread (none left to the process), every result is made as it is taken.
        try {
            for (unsigned i = 0; i < workers; ++i)
                m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        }
    }
    ~Ahead() {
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
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // The result for the slot at `position` (in the output's slots); the earlier ones are
    // released. Valid until the next call.
    const Deflated& Take(size_t position) {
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

private:
    void Work() {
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

    // Reads the file at `path` whole and deflates it into `result`, unless it is empty or
    // larger than kAheadLargest (whole stays false). `stream` may be null: nothing deflated.
    static void Make(const std::string& path, z_stream* stream, std::vector<unsigned char>& input, Deflated& result) {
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

    const Output& m_out;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<size_t, Deflated> m_results;  // by position in the slots
    size_t m_next = 0;                     // the next position a worker takes
    uint64_t m_held = 0;                   // deflated bytes in m_results
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    std::unique_ptr<z_stream> m_ownStream;  // for the results made by Take
    std::vector<unsigned char> m_ownInput;
};

MyZipUtility::Output::~Output() {
    CloseCurrent();
    ahead.reset();
    if (zip != nullptr)
        zip_discard(zip);
    zip_error_fini(&error);
    zip_error_fini(&entryError);
    if (fd >= 0)
        ::close(fd);
    if (!temporaryPath.empty())
        ::unlink(temporaryPath.c_str());
    record.reset();
}

bool MyZipUtility::Output::Select(const Slot& slot) {
    if (current == &slot)
        return true;
    CloseCurrent();
    current = &slot;
    if (ahead) {
        const Deflated& result = ahead->Take(slot.position);
        if (result.error != 0) {
            zip_error_set(&entryError, ZIP_ER_OPEN, result.error);
            current = nullptr;
            return false;
        }
        if (result.whole) {
            currentDeflated = &result;
            return true;
        }
    }
    currentFd = ::open(PathOf(slot).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (currentFd < 0 || ::fstat(currentFd, &status) != 0) {
        zip_error_set(&entryError, ZIP_ER_OPEN, errno);
        CloseCurrent();
        return false;
    }
    currentSize = static_cast<uint64_t>(status.st_size);
    return true;
}

zip_int64_t MyZipUtility::Output::FileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    const Slot& slot = *static_cast<const Slot*>(state);
    Output& out = *slot.out;
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&out.entryError, data, length);
    case ZIP_SOURCE_STAT: {
        zip_stat_t* status = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &out.entryError);
        if (status == nullptr || !out.Select(slot))
            return -1;
        zip_stat_init(status);
        if (const Deflated* deflated = out.currentDeflated) {
            // Already deflated as the entry asks: libzip writes the bytes as they are.
            status->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            status->size = deflated->size;
            status->comp_size = deflated->data.size();
            status->comp_method = ZIP_CM_DEFLATE;
            status->crc = deflated->crc;
        } else {
            status->valid = ZIP_STAT_SIZE;
            status->size = out.currentSize;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (!out.Select(slot))
            return -1;
        out.currentRead = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        if (out.current != &slot && !out.Select(slot))
            return -1;
        if (const Deflated* deflated = out.currentDeflated) {
            const uint64_t count = std::min<uint64_t>(length, deflated->data.size() - out.currentRead);
            std::memcpy(data, deflated->data.data() + out.currentRead, static_cast<size_t>(count));
            out.currentRead += count;
            return static_cast<zip_int64_t>(count);
        }
        // No more than the size announced: a file that grows meanwhile is stored as it was.
        const uint64_t wanted = std::min<uint64_t>(length, out.currentSize - std::min(out.currentSize, out.currentRead));
        for (;;) {
            const ssize_t count = ::pread(out.currentFd, data, static_cast<size_t>(wanted), static_cast<off_t>(out.currentRead));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                zip_error_set(&out.entryError, ZIP_ER_READ, errno);
                return -1;
            }
            out.currentRead += static_cast<uint64_t>(count);
            return count;
        }
    }
    case ZIP_SOURCE_CLOSE:
        return 0;  // kept until the next entry: libzip asks its status once more
    case ZIP_SOURCE_FREE:
        if (out.current == &slot)
            out.CloseCurrent();
        return 0;
    default:
        zip_error_set(&out.entryError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

namespace {

// The end record of an archive without entries: libzip writes none, it removes the file.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

// Stores `seconds` as the entry's extended timestamp, in both headers: 32 bits, signed
// before 1970 and unsigned from 2038 on as other writers store them (the reader tells the two
// apart by the DOS date). A date outside both is left to the DOS date alone.
bool SetTimestamp(zip_t* zip, zip_uint64_t index, int64_t seconds) {
    if (seconds < INT32_MIN || seconds > static_cast<int64_t>(UINT32_MAX))
        return true;
    const uint32_t value = static_cast<uint32_t>(seconds);
    const zip_uint8_t field[5] = {1, static_cast<zip_uint8_t>(value), static_cast<zip_uint8_t>(value >> 8),
                                  static_cast<zip_uint8_t>(value >> 16), static_cast<zip_uint8_t>(value >> 24)};
    return zip_file_extra_field_set(zip, index, kTimestampField, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                    ZIP_FL_LOCAL | ZIP_FL_CENTRAL) >= 0;
}

// An entry name of the program's text (Windows-1252, '\\' separating folders as the Windows
// program wrote them) as stored.
std::string StoredName(const MyString& name) {
    std::string utf8 = CodePage::ToUtf8(std::string_view(name.GetCString(), name.Size()));
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return utf8;
}

}  // namespace

MyZipUtility::MyZipUtility(const MyFileSystemAccess::FileName_t& archive, Mode_t mode, bool ownerOnly)
    : m_archive(archive), m_mode(mode), m_uncaughtAtConstruction(std::uncaught_exceptions()) {
    if (mode == ReadMode) {
        if (!MyFileSystemAccess::FileExists(archive))
            throw InvalidMode("Constructor", MyString("Mode id ReadMode and file %s does not exist", FullName(archive).GetCString()));
        return;
    }
    if (mode != WriteMode)
        throw InvalidMode("Constructor", MyString("Mode id %d is invalid", static_cast<int>(mode)));

    auto output = std::make_unique<Output>();
    output->targetPath = Platform::ToSystemPath(FullName(archive));
    std::random_device random;
    for (int attempt = 0; attempt < 100 && output->fd < 0; ++attempt) {
        char suffix[32];
        // A short name of its own: the archive's name may already be as long as a name can be.
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        const size_t slash = output->targetPath.rfind('/');
        const std::string candidate =
            (slash == std::string::npos ? std::string() : output->targetPath.substr(0, slash + 1)) + suffix;
        output->fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (output->fd >= 0) {
            output->temporaryPath = candidate;
            output->record = std::make_unique<Platform::WrittenFile>(candidate);
        } else if (errno != EEXIST)
            break;
    }
    if (output->fd < 0) {
        const int failure = errno;
        throw InternalError("Constructor", MyString("Unable to create the archive %s : %s", FullName(archive).GetCString(),
                                                    failure == ENOSPC || failure == EDQUOT ? "the disk is full" : std::strerror(failure)));
    }
    // An archive that is replaced keeps its permissions, unless it is its owner's alone.
    struct stat previous;
    if (ownerOnly)
        ::fchmod(output->fd, 0600);
    else if (::stat(output->targetPath.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        ::fchmod(output->fd, previous.st_mode & 07777);
    zip_source_t* target = zip_source_function_create(&Output::Target, output.get(), nullptr);
    if (target != nullptr) {
        zip_error_t error;
        zip_error_init(&error);
        output->zip = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_error_fini(&error);
        if (output->zip == nullptr)
            zip_source_free(target);
    }
    if (output->zip == nullptr)
        throw InternalError("Constructor", MyString("Unable to create the archive %s", FullName(archive).GetCString()));
    m_output = std::move(output);
}

MyZipUtility::~MyZipUtility() {
    if (!m_output)
        return;
    // Destroying the output removes the unfinished file; the earlier archive stays.
    if (std::uncaught_exceptions() > m_uncaughtAtConstruction) {
        m_output.reset();
        return;
    }
    try {
        Close();
    } catch (...) {
        // Already recorded when the exception was built; a destructor raises nothing.
    }
}

bool MyZipUtility::AddToZip(const MyString& name, const MyFileSystemAccess::FileName_t& file) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("AddToZip", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    return AddFile(StoredName(name), Platform::ToSystemPath(FullName(file)));
}

bool MyZipUtility::AddFolderToZip(const MyString& name) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("AddToZip", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    return AddFolder(StoredName(name));
}

bool MyZipUtility::AddFile(const std::string& name, const std::string& file, const std::string& comment) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("AddToZip", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    // Read now once, so that a file missing or unreadable already is named before anything
    // is written; its data is read while Close writes it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    const bool readable = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (fd >= 0)
        ::close(fd);
    if (!readable)
        throw Unreadable_t("AddToZip", MyString("Unable to read the file %s", EntryText(file).GetCString()), file);
    if (m_output->failed || !StorableName(name))
        return Refused();
    zip_t* zip = m_output->zip;
    // A source of our own, a few bytes beside libzip's entry: an archive may hold hundreds of
    // thousands of files, each read only when libzip writes it.
    const zip_int64_t next = zip_get_num_entries(zip, 0);
    if (next < 0 || next >= static_cast<zip_int64_t>(UINT32_MAX))
        return Refused();
    Output::Slot& slot = m_output->AddSlot(file, static_cast<uint32_t>(next));
    zip_source_t* source = zip_source_function(zip, &Output::FileSource, &slot);
    if (source == nullptr) {
        m_output->slots.pop_back();
        return Refused();
    }
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0 || static_cast<uint64_t>(index) != slot.index) {
        if (index < 0)
            zip_source_free(source);
        return Refused();
    }
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip, at, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFREG | (status.st_mode & 0777)) << 16) != 0 ||
        zip_file_set_mtime(zip, at, status.st_mtim.tv_sec, 0) != 0 || !SetTimestamp(zip, at, status.st_mtim.tv_sec) ||
        (!comment.empty() && zip_file_set_comment(zip, at, comment.data(), static_cast<zip_uint16_t>(comment.size()), 0) != 0))
        return Refused();
    ++m_output->entries;
    return true;
}

bool MyZipUtility::AddLink(const std::string& name, const std::string& target) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("AddToZip", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    if (m_output->failed || !StorableName(name) || target.empty() || target.size() >= PATH_MAX)
        return Refused();
    zip_t* zip = m_output->zip;
    // A buffer source reads its bytes while the archive is written: they live as long.
    m_output->linkTexts.push_back(std::make_unique<std::string>(target));
    zip_source_t* copied = zip_source_buffer(zip, m_output->linkTexts.back()->data(), target.size(), 0);
    if (copied == nullptr)
        return Refused();
    const zip_int64_t index = zip_file_add(zip, name.c_str(), copied, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(copied);
        return Refused();
    }
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip, at, ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16) != 0)
        return Refused();
    ++m_output->entries;
    return true;
}

bool MyZipUtility::SetComment(const std::string& comment) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("SetComment", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    if (comment.size() > 65535 || comment.find("PK") != std::string::npos)
        return false;
    return zip_set_archive_comment(m_output->zip, comment.data(), static_cast<zip_uint16_t>(comment.size())) == 0;
}

bool MyZipUtility::AddFolder(const std::string& name, int64_t modified, uint32_t permissions) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("AddToZip", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    if (m_output->failed || !StorableName(name))
        return Refused();
    const zip_int64_t index = zip_dir_add(m_output->zip, name.c_str(), ZIP_FL_ENC_UTF_8);
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    if (index < 0 ||
        zip_file_set_external_attributes(m_output->zip, at, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFDIR | (permissions & 0777)) << 16) != 0 ||
        (modified != kUnknownDate && (zip_file_set_mtime(m_output->zip, at, static_cast<time_t>(modified), 0) != 0 ||
                           !SetTimestamp(m_output->zip, at, modified))))
        return Refused();
    ++m_output->entries;
    return true;
}

bool MyZipUtility::StorableName(const std::string& name) {
    // libzip, which reads the archives back, takes a name flagged UTF-8 holding another
    // control character for an inconsistent archive.
    const bool controls = std::any_of(name.begin(), name.end(), [](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
    });
    return !name.empty() && !controls && CodePage::IsUtf8(name);
}

bool MyZipUtility::Refused() {
    m_output->failed = true;
    return false;
}

void MyZipUtility::Close() {
    if (!m_output)
        return;
    std::unique_ptr<Output> output = std::move(m_output);
    const MyString name = FullName(m_archive);
    bool ok = !output->failed;
    // A file gone since it was added (a temporary export, say) is left out, the rest
    // written; one that goes while the archive is written fails that writing, which is then
    // made again without it.
    const auto leaveOutGone = [&] {
        bool any = false;
        for (Output::Slot& slot : output->slots) {
            if (slot.leftOut)
                continue;
            const std::string file = output->PathOf(slot);
            struct stat status;
            if (::stat(file.c_str(), &status) == 0 || errno != ENOENT)
                continue;
            if (zip_delete(output->zip, slot.index) == 0) {
                m_leftOut.push_back(file);
                --output->entries;
                any = true;
            }
            slot.leftOut = true;
        }
        return any;
    };
    if (ok)
        leaveOutGone();
    for (int attempt = 0; ok && output->zip != nullptr; ++attempt) {
        if (output->entries == 0) {
            ok = ::ftruncate(output->fd, 0) == 0 && ::lseek(output->fd, 0, SEEK_SET) == 0 &&
                 WriteAll(output->fd, kEmptyArchive, sizeof kEmptyArchive);
            if (!ok)
                output->writeErrno = errno;
            break;
        }
        output->CloseCurrent();
        output->ahead = std::make_unique<Output::Ahead>(*output);
        const bool closed = zip_close(output->zip) == 0;
        output->CloseCurrent();
        output->ahead.reset();
        if (closed) {
            output->zip = nullptr;  // freed by zip_close
            break;
        }
        if (output->writeErrno != 0 || attempt >= 8 || !leaveOutGone())
            ok = false;
    }
    if (ok && ::fsync(output->fd) != 0) {
        output->writeErrno = errno;
        ok = false;
    }
    if (!ok && output->writeErrno == 0 && !output->failed) {
        // Not the archive's own writes: a file that could be read when it was added cannot
        // be now.
        for (const Output::Slot& slot : output->slots) {
            if (slot.leftOut)
                continue;
            const std::string file = output->PathOf(slot);
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw Unreadable_t("Close", MyString("Unable to read the file %s to write the archive %s",
                                                     EntryText(file).GetCString(), name.GetCString()), file);
            ::close(fd);
        }
    }
    ok = ::close(output->fd) == 0 && ok;
    output->fd = -1;
    if (ok && ::rename(output->temporaryPath.c_str(), output->targetPath.c_str()) == 0)
        output->temporaryPath.clear();
    else if (ok) {
        output->writeErrno = errno;
        ok = false;
    }
    if (ok) {
        // The rename itself is durable once the folder is.
        const size_t slash = output->targetPath.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : output->targetPath.substr(0, slash);
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
    }
    // Destroying `output` removes a new file that did not replace the archive.
    if (ok)
        return;
    if (output->writeErrno == ENOSPC || output->writeErrno == EDQUOT)
        throw InternalError("Close", MyString("Unable to write the archive %s : the disk is full", name.GetCString()));
    if (output->writeErrno != 0)
        throw InternalError("Close", MyString("Unable to write the archive %s : %s", name.GetCString(),
                                              std::strerror(output->writeErrno)));
    throw InternalError("Close", MyString("Unable to write the archive %s", name.GetCString()));
}

void MyZipUtility::ExtractFromZip(const MyString& name, const MyFileSystemAccess::FileName_t& target) {
    if (m_mode != ReadMode)
        throw InvalidMode("ExtractFromZip", MyString("Cannot extract from zip in mode %d", static_cast<int>(m_mode)));
    ArchiveReader reader(m_archive, "ExtractFromZip");
    std::string wanted = CodePage::ToUtf8(std::string_view(name.GetCString(), name.Size()));
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    for (uint64_t i = 0, count = reader.Count(); i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i);
        std::string entryName = info.name;
        std::replace(entryName.begin(), entryName.end(), '\\', '/');
        if (info.isFolder || entryName != wanted)
            continue;
        uint64_t inflated = 0;
        reader.Save(i, info, target, UINT64_MAX, inflated);
        return;
    }
    throw InternalError("ExtractFromZip", MyString("The entry %s is not in the archive %s", name.GetCString(),
                                                   FullName(m_archive).GetCString()));
}

uint64_t MyZipUtility::InflateLimit_t::For(uint64_t archiveSize) const {
    if (ratio == 0)
        return totalBytes;
    const uint64_t proportional = archiveSize > UINT64_MAX / ratio ? UINT64_MAX : archiveSize * ratio;
    return std::min(totalBytes, std::max(graceBytes, proportional));
}

MyZipUtility::Placement_t MyZipUtility::EntryPath(const std::string& name, std::string& path, bool backslashSeparates) {
    path.clear();
    const char* separators = backslashSeparates ? "/\\" : "/";
    const auto separator = [&](char c) { return c == '/' || (backslashSeparates && c == '\\'); };
    // Drives are Windows's: on Unix "C:" is a name like another.
    const bool drive = backslashSeparates && name.size() >= 2 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                       name[1] == ':' && (name.size() == 2 || separator(name[2]));
    if (name.empty() || separator(name[0]) || drive)
        return Placement_t::Outside;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find_first_of(separators, start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view component(name.data() + start, end - start);
        if (component == "..") {
            path.clear();
            return Placement_t::Outside;
        }
        if (!component.empty() && component != ".") {
            if (!path.empty())
                path += '/';
            path += component;
        }
        start = end + 1;
    }
    if (path.empty())
        return Placement_t::Outside;
    if (path.find('\0') != std::string::npos) {
        path.clear();
        return Placement_t::Unnamed;
    }
    return Placement_t::Inside;
}

std::string MyZipUtility::Unreadable(const EntryInfo_t& entry) {
    if (entry.encrypted)
        return "encrypted";
    if (zip_compression_method_supported(static_cast<zip_int32_t>(entry.method), 0) != 0)
        return std::string();
    static const std::pair<uint16_t, const char*> kNames[] = {
        {1, "Shrink"},     {2, "Reduce"},    {3, "Reduce"},   {4, "Reduce"},        {5, "Reduce"},
        {6, "Implode"},    {8, "Deflate"},   {9, "Deflate64"}, {10, "PKWARE DCL Implode"}, {12, "BZIP2"},
        {14, "LZMA"},      {16, "IBM z/OS CMPSC"}, {18, "IBM TERSE"}, {19, "IBM LZ77"}, {20, "Zstandard"},
        {93, "Zstandard"}, {94, "MP3"},      {95, "XZ"},      {96, "JPEG"},         {97, "WavPack"},
        {98, "PPMd"},      {99, "AES"},
    };
    std::string name = "method " + std::to_string(entry.method);
    for (const auto& [method, text] : kNames)
        if (method == entry.method)
            name = text;
    return "compressed by a method the program does not read (" + name + ")";
}

std::string MyZipUtility::ArchiveComment(const MyFileSystemAccess::FileName_t& archive) {
    const ArchiveReader reader(archive, "ListEntries");
    return reader.Comment();
}

void MyZipUtility::ListEntries(const MyFileSystemAccess::FileName_t& archive,
                               const std::function<bool(const EntryInfo_t&)>& visit) {
    const ArchiveReader reader(archive, "ListEntries");
    for (uint64_t i = 0, count = reader.Count(); i < count; ++i)
        if (!visit(reader.Entry(i)))
            return;
}

void MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder) {
    ExtractZipArchive(archive, folder, InflateLimit_t(), nullptr);
}

void MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                     const InflateLimit_t& limit) {
    ExtractZipArchive(archive, folder, limit, nullptr);
}

namespace {

// A descriptor owned until destroyed.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Writes the entries of one unpacking under the folder open as `root`, by descriptors only:
// each folder on the way is opened without following a link, so nothing outside is reached
// whatever is swapped in meanwhile, and names go to the system as their bytes.
class Unpacker {
public:
    Unpacker(ArchiveReader& reader, int root, const std::string& folder)
        : m_reader(reader), m_root(root), m_folder(folder), m_umask(CurrentUmask()) {}
    ~Unpacker() {
        if (m_parentFd >= 0)
            ::close(m_parentFd);
    }
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    // Writes the entry `index` (Inside), counted against `bound`.
    void Write(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t bound, uint64_t& inflated) {
        std::vector<std::string> components;
        for (size_t start = 0; start <= info.path.size();) {
            const size_t end = std::min(info.path.find('/', start), info.path.size());
            components.push_back(info.path.substr(start, end - start));
            start = end + 1;
        }
        const size_t folderCount = info.isFolder ? components.size() : components.size() - 1;
        // Entries come folder by folder: the folder of the last one is kept open.
        const size_t slash = info.path.rfind('/');
        const std::string parent = info.isFolder ? info.path : slash == std::string::npos ? std::string() : info.path.substr(0, slash);
        if (m_parentFd < 0 || parent != m_parentPath) {
            if (m_parentFd >= 0)
                ::close(m_parentFd);
            m_parentFd = -1;
            Descriptor current(::dup(m_root));
            if (current.fd < 0)
                Fail(info, errno);
            for (size_t c = 0; c < folderCount; ++c) {
                int next = ::openat(current.fd, components[c].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (next < 0 && errno == ENOENT) {
                    if (::mkdirat(current.fd, components[c].c_str(), 0777) != 0 && errno != EEXIST)
                        Fail(info, errno);
                    next = ::openat(current.fd, components[c].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                }
                if (next < 0 && (errno == ELOOP || errno == ENOTDIR))
                    return;  // a link or a file on the way: not followed
                if (next < 0)
                    Fail(info, errno);
                ::close(current.fd);
                current.fd = next;
            }
            m_parentFd = current.fd;
            current.fd = -1;
            m_parentPath = parent;
        }
        const int folder = m_parentFd;
        if (info.isFolder) {
            const mode_t mode = S_ISDIR(info.unixMode) ? static_cast<mode_t>(info.unixMode & 0777) & ~m_umask : kNoMode;
            if (info.modified != MyZipUtility::kUnknownDate || mode != kNoMode) {
                m_folderDates.push_back(FolderDate{m_folderPaths.size(), info.modified, mode});
                m_folderPaths.append(info.path).push_back('\0');
            }
            return;
        }

        const std::string& name = components.back();
        // A new file is made under its own name at once (removed if its entry fails); one
        // that is there is replaced only once the entry is complete.
        Descriptor file(-1);
        if (!info.isLink) {
            file.fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (file.fd < 0 && errno != EEXIST)
                Fail(info, errno);
        }
        struct stat existing;
        const bool exists = file.fd < 0 && ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (info.isLink) {
            WriteLink(index, info, folder, name, folderCount, exists, bound, inflated);
            return;
        }
        if (exists && !S_ISREG(existing.st_mode))
            return;  // a link, folder or device of that name is not replaced
        if (exists && m_written.Holds({existing.st_dev, existing.st_ino}))
            throw Damaged("ExtractZipArchive", MyString("The archive %s holds the name %s twice", m_reader.Name().GetCString(),
                                                        EntryText(info.path).GetCString()),
                          Damaged::RepeatedName, info.path);
        std::string partial;
        for (unsigned attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
            static std::atomic<unsigned> counter{0};
            partial = ".~" + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".part";
            file.fd = ::openat(folder, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (file.fd < 0 && errno != EEXIST)
                break;
        }
        if (file.fd < 0)
            Fail(info, errno);
        try {
            m_reader.Stream(index, info, bound, inflated, [&](const void* data, size_t size) {
                if (!WriteAll(file.fd, static_cast<const char*>(data), size))
                    Fail(info, errno);
            });
            // What the archive says of the file: its permission bits, never setuid, setgid or
            // sticky, and its date.
            if (info.unixMode != 0 && S_ISREG(info.unixMode) && ::fchmod(file.fd, (info.unixMode & 0777) & ~m_umask) != 0)
                Fail(info, errno);
            if (info.modified != MyZipUtility::kUnknownDate)
                SetDate(file.fd, info.path, info.modified);
            struct stat made;
            if (::fstat(file.fd, &made) != 0)
                Fail(info, errno);
            const int descriptor = file.fd;
            file.fd = -1;
            // A failed close may mean the bytes never reached the disk.
            if (::close(descriptor) != 0)
                Fail(info, errno);
            if (!partial.empty() && ::renameat(folder, partial.c_str(), folder, name.c_str()) != 0)
                Fail(info, errno);
            m_written.Add({made.st_dev, made.st_ino});
        } catch (...) {
            ::unlinkat(folder, partial.empty() ? name.c_str() : partial.c_str(), 0);
            throw;
        }
    }

    // Dates the folders of the folder entries written and gives them their permission bits,
    // as the archive holds them: once the files inside are written, which changed their dates
    // and needed their folders writable; the deepest first. Folders are reached as Write
    // reaches them, following no link.
    void DateFolders() const {
        for (auto folder = m_folderDates.rbegin(); folder != m_folderDates.rend(); ++folder) {
            const char* path = m_folderPaths.data() + folder->path;
            Descriptor current(::dup(m_root));
            for (const char* start = path; current.fd >= 0 && *start != '\0';) {
                const char* end = std::strchr(start, '/');
                const std::string component(start, end == nullptr ? std::strlen(start) : static_cast<size_t>(end - start));
                const int next = ::openat(current.fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                ::close(current.fd);
                current.fd = next;
                start = end == nullptr ? start + component.size() : end + 1;
            }
            if (current.fd < 0)
                continue;
            if (folder->mode != kNoMode && ::fchmod(current.fd, folder->mode) != 0)
                MyException::Log("MyZipUtility", MyException::INFO,
                                 MyString("The folder %s of the archive %s cannot get its permissions : %s",
                                          EntryText(path).GetCString(), m_reader.Name().GetCString(), std::strerror(errno)));
            if (folder->modified != MyZipUtility::kUnknownDate)
                SetDate(current.fd, path, folder->modified);
        }
    }

private:
    static constexpr mode_t kNoMode = static_cast<mode_t>(-1);

    // Dates the file or folder open as `fd` (the entry `path`); a date its file system cannot
    // hold is logged, the entry kept.
    void SetDate(int fd, const std::string& path, int64_t modified) const {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified), 0}};
        if (::futimens(fd, times) != 0)
            MyException::Log("MyZipUtility", MyException::INFO,
                             MyString("The entry %s of the archive %s keeps the time of the restore: its date (%lld) "
                                      "cannot be set : %s",
                                      EntryText(path).GetCString(), m_reader.Name().GetCString(),
                                      static_cast<long long>(modified), std::strerror(errno)));
    }

    static mode_t CurrentUmask() {
        std::FILE* status = std::fopen("/proc/self/status", "re");
        unsigned value = 022;
        if (status != nullptr) {
            char line[256];
            while (std::fgets(line, sizeof line, status) != nullptr)
                if (std::sscanf(line, "Umask: %o", &value) == 1)
                    break;
            std::fclose(status);
        }
        return static_cast<mode_t>(value & 0777);
    }

    // Whether the link text `text`, from a folder `depth` folders under the root, stays
    // under it whatever the names it descends through are: only ".." components first (no
    // more than `depth`), then plain names. The folders up to the link are real ones (the
    // unpacking follows no link), and every link it makes is held to the same rule.
    static bool StaysInside(const std::string& text, size_t depth) {
        if (text.empty() || text[0] == '/' || text.find('\0') != std::string::npos)
            return false;
        bool descending = false;
        for (size_t start = 0; start <= text.size();) {
            const size_t end = std::min(text.find('/', start), text.size());
            const std::string_view component(text.data() + start, end - start);
            start = end + 1;
            if (component.empty() || component == ".")
                continue;
            if (component == "..") {
                if (descending || depth == 0)
                    return false;
                --depth;
                continue;
            }
            descending = true;
        }
        return true;
    }

    void WriteLink(uint64_t index, const MyZipUtility::EntryInfo_t& info, int folder, const std::string& name,
                   size_t depth, bool exists, uint64_t bound, uint64_t& inflated) {
        std::string text;
        m_reader.Stream(index, info, bound, inflated, [&](const void* data, size_t size) {
            if (text.size() + size >= PATH_MAX)
                throw MyZipUtility::EntryDamaged("ExtractZipArchive",
                                                 MyString("The entry %s of the archive %s is damaged",
                                                          EntryText(info.name).GetCString(), m_reader.Name().GetCString()),
                                                 info.name);
            text.append(static_cast<const char*>(data), size);
        });
        if (exists || !StaysInside(text, depth)) {
            MyException::Log("MyZipUtility", MyException::INFO,
                             MyString("The link %s of the archive %s leads outside the folder: left out",
                                      EntryText(info.path).GetCString(), m_reader.Name().GetCString()));
            return;
        }
        if (::symlinkat(text.c_str(), folder, name.c_str()) != 0)
            Fail(info, errno);
    }

    [[noreturn]] void Fail(const MyZipUtility::EntryInfo_t& info, int error) const {
        throw MyZipUtility::WriteFailed("ExtractZipArchive",
                                        MyString("Unable to write the entry %s of the archive %s into %s : %s",
                                                 EntryText(info.name).GetCString(), m_reader.Name().GetCString(),
                                                 EntryText(m_folder).GetCString(), std::strerror(error)),
                                        error, info.path);
    }

    ArchiveReader& m_reader;
    int m_root;
    std::string m_folder;
    // The files an unpacking made, 16 bytes each: a sorted run and a short unsorted tail,
    // merged into the run when it grows.
    class FileSet {
    public:
        using File = std::pair<dev_t, ino_t>;
        void Add(const File& file) {
            m_tail.push_back(file);
            if (m_tail.size() < 4096)
                return;
            std::sort(m_tail.begin(), m_tail.end());
            const size_t middle = m_sorted.size();
            m_sorted.insert(m_sorted.end(), m_tail.begin(), m_tail.end());
            std::inplace_merge(m_sorted.begin(), m_sorted.begin() + static_cast<std::ptrdiff_t>(middle), m_sorted.end());
            m_tail.clear();
        }
        bool Holds(const File& file) const {
            return std::binary_search(m_sorted.begin(), m_sorted.end(), file) ||
                   std::find(m_tail.begin(), m_tail.end(), file) != m_tail.end();
        }

    private:
        std::vector<File> m_sorted, m_tail;
    };
    FileSet m_written;
    std::string m_parentPath;  // the folder m_parentFd is open on, under the root
    int m_parentFd = -1;
    // The folders of the folder entries, each path followed by a zero byte, and their dates
    // and permission bits.
    struct FolderDate {
        uint64_t path;  // offset in m_folderPaths
        int64_t modified;
        mode_t mode;    // kNoMode: none given
    };
    std::string m_folderPaths;
    std::vector<FolderDate> m_folderDates;
    mode_t m_umask;
};

}  // namespace

bool MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                     const InflateLimit_t& limit, const std::function<Admission_t(const EntryInfo_t&)>& admit) {
    ArchiveReader reader(archive, "ExtractZipArchive");
    const uint64_t count = reader.Count();
    std::vector<bool> leftOut(count, false);
    if (admit)
        for (uint64_t i = 0; i < count; ++i) {
            const Admission_t admission = admit(reader.Entry(i));
            if (admission == Admission_t::Refuse)
                return false;
            leftOut[i] = admission == Admission_t::LeaveOut;
        }
    uint64_t announced = 0;
    const uint64_t bound = limit.For(reader.ArchiveSize());
    for (uint64_t i = 0; i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i);
        if (leftOut[i])
            continue;
        reader.RefuseUnreadable(info);
        if (!info.isFolder && info.announcedSize > bound - announced)
            reader.RaiseTooLarge(bound);
        announced += info.isFolder ? 0 : info.announcedSize;
    }
    const std::string root = Platform::ToSystemPath(folder);
    if (FoldsCase(ExistingFolder(root)))
        reader.RefuseRepeatedPaths(true);
    uint64_t inflated = 0;

    if (::mkdir(root.c_str(), 0777) != 0 && errno != EEXIST)
        throw InternalError("ExtractZipArchive", MyString("Unable to extract into %s", folder.GetCString()));
    const Descriptor rootFolder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFolder.fd < 0)
        throw InternalError("ExtractZipArchive", MyString("Unable to extract into %s", folder.GetCString()));
    Unpacker unpacker(reader, rootFolder.fd, root);
    for (uint64_t i = 0; i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i);
        if (info.placement == Placement_t::Inside && !leftOut[i])
            unpacker.Write(i, info, bound, inflated);
    }
    unpacker.DateFolders();
    // Files and folders on the disk before the caller moves them into place.
    if (::syncfs(rootFolder.fd) != 0)
        throw InternalError("ExtractZipArchive", MyString("Unable to extract into %s : %s", folder.GetCString(), std::strerror(errno)));
    return true;
}

void MyZipUtility::ReadEntries(const Buffer& archive, uint64_t largestEntry,
                               const std::function<bool(const EntryInfo_t&, Buffer& data)>& visit) {
    ReadEntries(archive, largestEntry, InflateLimit_t(), visit);
}

void MyZipUtility::ReadEntries(const Buffer& archive, uint64_t largestEntry, const InflateLimit_t& total,
                               const std::function<bool(const EntryInfo_t&, Buffer& data)>& visit) {
    ArchiveReader reader(archive, "ReadEntries");
    const uint64_t bound = total.For(reader.ArchiveSize());
    reader.RefuseAnnouncedPast(bound);
    uint64_t inflated = 0;
    for (uint64_t i = 0, count = reader.Count(); i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i);
        Buffer data = info.isFolder ? Buffer() : reader.ReadWhole(i, info, largestEntry, bound, inflated);
        if (!visit(info, data))
            return;
    }
}
