#include "Utilities/Zip/ZipArchiveReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "Utilities/CodePage.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Zip/ZipCommon.h"

namespace zipdetail {

namespace {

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

}  // namespace

ArchiveReader::ArchiveReader(const MyFileSystemAccess::FileName_t& archive, const char* function)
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

ArchiveReader::ArchiveReader(const Buffer& bytes, const char* function)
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

MyZipUtility::EntryInfo_t ArchiveReader::Entry(uint64_t index) const {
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

int64_t ArchiveReader::Modified(uint64_t index, int64_t dos) const {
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

void ArchiveReader::RefuseRepeatedPaths(bool foldCase) const {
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

void ArchiveReader::RefuseAnnouncedPast(uint64_t bound) const {
    uint64_t announced = 0;
    for (uint64_t i = 0, count = Count(); i < count; ++i) {
        const MyZipUtility::EntryInfo_t info = Entry(i);
        if (!info.isFolder && (info.announcedSize > bound - announced))
            RaiseTooLarge(bound);
        announced += info.isFolder ? 0 : info.announcedSize;
    }
}

void ArchiveReader::RefuseUnreadable(const MyZipUtility::EntryInfo_t& info) const {
    const std::string why = MyZipUtility::Unreadable(info);
    if (!why.empty())
        throw MyZipUtility::InternalError(m_function, MyString("The entry %s of the archive %s is %s",
                                                               EntryText(info.name).GetCString(),
                                                               m_name.GetCString(), why.c_str()));
}

void ArchiveReader::Save(uint64_t index, const MyZipUtility::EntryInfo_t& info, const MyFileSystemAccess::FileName_t& file,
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

void ArchiveReader::Stream(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t bound, uint64_t& inflated,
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

Buffer ArchiveReader::ReadWhole(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t largest, uint64_t bound,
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

zip_t* ArchiveReader::OpenBuffer(const Buffer& bytes, int flags, zip_error_t* error) {
    zip_source_t* source = zip_source_buffer_create(bytes.GetDataPtr(), bytes.GetSize(), 0, error);
    if (source == nullptr)
        return nullptr;
    zip_t* zip = zip_open_from_source(source, flags, error);
    if (zip == nullptr)
        zip_source_free(source);
    return zip;
}

void ArchiveReader::CheckOpened() {
    try {
        RefuseSecondEnd();
        RefuseRepeatedPaths(false);
    } catch (...) {
        zip_discard(m_zip);
        m_zip = nullptr;
        throw;
    }
}

void ArchiveReader::RefuseSecondEnd() {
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

void ArchiveReader::Refuse(int error, zip_t* plain, bool localFirst) const {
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

uint64_t ArchiveReader::LengthBeforePadding(int fd, uint64_t size) {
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

}  // namespace zipdetail
