/*
 * Opens a zip archive from a file, a descriptor or memory and lets libzip see it after its
 * structure has been checked. FindEnd locates the end record, WalkRecords visits the central
 * directory, and OpenChecked compares each record with its local header and data descriptor, gives
 * libzip a CheckedView of the bytes, then compares libzip's entries with the records again. Raw
 * bytes come through m_read, which has to be set before any of these run. Entry and the unpacking
 * methods need the m_zip that OpenChecked leaves; the EndOnly constructors stop before that and
 * serve the archive comment alone.
 */
#include "Utilities/Zip/ZipArchiveReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Utilities/CodePage.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Zip/ZipCommon.h"

namespace zipdetail {

namespace {

// Sizes in bytes of the fixed parts of the ZIP structures, without the names, extra fields and
// comments that follow them: 32-bit end record, 64-bit locator, 64-bit end record, central record,
// local header.
constexpr uint64_t kEndSize = 22, kLocatorSize = 20, kEnd64Size = 56, kRecordSize = 46, kLocalSize = 30;
// A comment's length is a 16-bit field, so an end record starts at most 22 + 65,535 = 65,557 bytes
// before the end of its archive.
constexpr uint64_t kLongestComment = 65535;
// A 32-bit size or offset of this value says that the real one stands in a 64-bit structure.
constexpr uint32_t kFull32 = 0xFFFFFFFFu;

// Appends the low `bytes` bytes of `value`, lowest first, as ZIP stores its numbers: Put(out,
// 0x06054B50, 4) appends 50 4B 05 06, the signature "PK\x05\x06".
void Put(std::string& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The archive as libzip reads it: the file's bytes up to the checked directory, that directory
// as the reader hands it on (`directory`: each record without its comment, which libzip would
// hold for every entry, its name ending at its first zero byte, as other readers end it), then
// end records of our own, the 32-bit one with a comment of the longest length. libzip looks
// for end records within that reach of the end only, so the checked directory is the one it
// takes.
class CheckedView {
public:
    // `read` is kept by reference and must outlive the view; `directory` is the directory's offset
    // and `count` the number of records in `records`. The end records are built once, here. For a
    // directory at 1,000 with 120 bytes of records, the 32-bit record gives size 120 and offset
    // 1,000, and m_end is 22 + 65,535 bytes long.
    CheckedView(const ArchiveBytes& read, uint64_t directory, std::string records, uint64_t count)
        : m_read(read), m_directory(directory), m_records(std::move(records)) {
        zip_error_init(&m_error);
        const uint64_t directorySize = m_records.size();
        const uint64_t directoryEnd = directory + directorySize;
        // The limits themselves count as too large: a count of exactly 65,535 in the 32-bit record
        // would be read as the mark that sends the reader to the 64-bit one.
        const bool zip64 = count >= 0xFFFF || directory >= kFull32 || directorySize >= kFull32;
        if (zip64) {
            Put(m_end, 0x06064B50, 4);
            // This size field leaves out the signature and itself, 12 bytes together, so it holds
            // 56 - 12 = 44.
            Put(m_end, kEnd64Size - 12, 8);
            Put(m_end, 45, 2);
            Put(m_end, 45, 2);
            Put(m_end, 0, 8);
            Put(m_end, count, 8);
            Put(m_end, count, 8);
            Put(m_end, directorySize, 8);
            Put(m_end, directory, 8);
            Put(m_end, 0x07064B50, 4);
            Put(m_end, 0, 4);
            // In the view the 64-bit end record follows the rebuilt records at once. Its offset
            // therefore comes from their size, which can be smaller than that of the directory in
            // the file.
            Put(m_end, directoryEnd, 8);
            Put(m_end, 1, 4);
        }
        Put(m_end, 0x06054B50, 4);
        Put(m_end, 0, 4);
        Put(m_end, zip64 ? 0xFFFF : count, 2);
        Put(m_end, zip64 ? 0xFFFF : count, 2);
        Put(m_end, zip64 ? kFull32 : directorySize, 4);
        Put(m_end, zip64 ? kFull32 : directory, 4);
        Put(m_end, kLongestComment, 2);
        m_end.append(kLongestComment, '\0');
    }
    ~CheckedView() { zip_error_fini(&m_error); }
    CheckedView(const CheckedView&) = delete;
    CheckedView& operator=(const CheckedView&) = delete;

    // libzip's source callback; the view is deleted when libzip frees its source.
    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        CheckedView& view = *static_cast<CheckedView*>(state);
        // The view is one run of bytes in three pieces: the file up to the directory, m_records,
        // m_end. Offsets below m_directory are the same in the file and in the view, so the local
        // header offsets in the records hold unchanged.
        const uint64_t size = view.m_directory + view.m_records.size() + view.m_end.size();
        switch (command) {
        case ZIP_SOURCE_OPEN:
            view.m_position = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // The inner min keeps the subtraction from wrapping for a position past the end; the
            // count is then 0, which libzip takes as the end of the data.
            const uint64_t count = std::min<uint64_t>(length, size - std::min(view.m_position, size));
            unsigned char* into = static_cast<unsigned char*>(data);
            // The file's bytes, then the records, then the end: each piece of the read from its own.
            for (uint64_t done = 0; done < count;) {
                // With the directory at 1,000 and 120 bytes of records, a read of 200 bytes at 950
                // takes 50 from the file, 120 from the records and 30 from the end records.
                const uint64_t at = view.m_position + done;
                uint64_t piece = 0;
                if (at < view.m_directory) {
                    piece = std::min(count - done, view.m_directory - at);
                    if (!view.m_read(at, into + done, static_cast<size_t>(piece))) {
                        // Kept for the ZIP_SOURCE_ERROR command, through which libzip fetches it.
                        // The code matters: OpenChecked reports ZIP_ER_READ as an archive that
                        // cannot be opened, not as a damaged one.
                        zip_error_set(&view.m_error, ZIP_ER_READ, EIO);
                        return -1;
                    }
                } else if (at < view.m_directory + view.m_records.size()) {
                    piece = std::min(count - done, view.m_directory + view.m_records.size() - at);
                    std::memcpy(into + done, view.m_records.data() + (at - view.m_directory), static_cast<size_t>(piece));
                } else {
                    piece = count - done;
                    std::memcpy(into + done, view.m_end.data() + (at - view.m_directory - view.m_records.size()),
                                static_cast<size_t>(piece));
                }
                done += piece;
            }
            view.m_position += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            // Gives null, with the error set, when libzip's buffer is too small for a zip_stat_t.
            zip_stat_t* status = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &view.m_error);
            if (status == nullptr)
                return -1;
            zip_stat_init(status);
            status->size = size;
            status->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&view.m_error, data, length);
        case ZIP_SOURCE_FREE:
            // The view lives on the heap for this line's sake; nothing may touch it afterwards.
            delete &view;
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Works out the target for seeks from the start, the position or the end, and refuses
            // one outside 0 to `size`, so m_position stays within the view.
            const zip_int64_t to = zip_source_seek_compute_offset(view.m_position, size, data, length, &view.m_error);
            if (to < 0)
                return -1;
            view.m_position = static_cast<uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(view.m_position);
        case ZIP_SOURCE_SUPPORTS:
            // The list has to match the cases above and ends with -1. It names no writing command,
            // which fits the ZIP_RDONLY opening.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&view.m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    // Refers to the ArchiveReader's own m_read, so that reader has to stay in place until libzip
    // has freed the source.
    const ArchiveBytes& m_read;
    uint64_t m_directory;
    std::string m_records;
    std::string m_end;
    uint64_t m_position = 0;
    zip_error_t m_error;
};

// The sizes and offset of a central record, the 64-bit extra field's where the 32-bit ones
// are full; false when that field is cut short.
struct Central {
    // `stored` is the compressed size and `unpacked` the size after unpacking; all are widened to
    // 64 bits so that one set of comparisons serves both forms.
    uint64_t crc, stored, unpacked, offset, disk;
};
// `record` must point to a whole record, its name and extra fields included, as WalkRecords hands
// it to its visitor; the lengths read here are not checked against any buffer.
bool ReadCentral(const unsigned char* record, Central& central) {
    const uint64_t nameLength = Little(record + 28, 2), extraLength = Little(record + 30, 2);
    central = {Little(record + 16, 4), Little(record + 20, 4), Little(record + 24, 4), Little(record + 42, 4),
               Little(record + 34, 2)};
    const unsigned char* extra = record + kRecordSize + nameLength;
    // Each extra field is a 2-byte identifier, a 2-byte length and its data. One to three bytes
    // left over at the end are too few for a header and are passed over.
    for (uint64_t e = 0; e + 4 <= extraLength;) {
        const uint64_t id = Little(extra + e, 2), length = Little(extra + e + 2, 2);
        if (e + 4 + length > extraLength)
            return false;
        if (id == 1) {
            // The fields that are full, in this order.
            uint64_t field = e + 4;
            // The 64-bit field holds values just for the full ones, so a value's place depends on
            // those before it. With 5,000,000,000 bytes unpacked and 4,000,000 stored, the first 8
            // bytes are the unpacked size, `stored` keeps its 32-bit value, and an offset that is
            // full would come next.
            for (uint64_t* value : {&central.unpacked, &central.stored, &central.offset}) {
                if (*value != kFull32)
                    continue;
                if (field + 8 > e + 4 + length)
                    return false;
                *value = Little(extra + field, 8);
                field += 8;
            }
            // The disk number comes last and takes 4 bytes. When the field has no room for it the
            // value stays 0xFFFF, which OpenChecked refuses as a multi-part archive.
            if (central.disk == 0xFFFF && field + 4 <= e + 4 + length)
                central.disk = Little(extra + field, 4);
        }
        e += 4 + length;
    }
    return true;
}

}  // namespace

// Every branch throws, so callers treat a call as the end of their path and go on with values that
// passed the test. Kinds without a message of their own end in the default branch as
// DamagedDirectory.
void ArchiveReader::Fail(Damaged::Kind_t kind) const {
    const char* name = m_name.GetCString();
    switch (kind) {
    case Damaged::NotAZip:
        throw Damaged(m_function, MyString("The file %s is not a zip archive", name), kind);
    case Damaged::HeadersDisagree:
        throw Damaged(m_function,
                      MyString("The central directory of the archive %s disagrees with the local headers of its "
                               "entries or with its end record", name),
                      kind);
    case Damaged::SecondEnd:
        throw Damaged(m_function, MyString("The archive %s holds a second end of archive in its comment", name), kind);
    case Damaged::MultiPart:
        throw Damaged(m_function,
                      MyString("The archive %s is one part of an archive split into several (a multi-part archive), "
                               "which the program does not read", name),
                      kind);
    default:
        throw Damaged(m_function, MyString("The central directory of the archive %s is damaged", name),
                      Damaged::DamagedDirectory);
    }
}

// Gives libzip's handle back before the descriptor its source reads through. Both members are
// reset, so a second call does nothing.
void ArchiveReader::Release() {
    if (m_zip != nullptr)
        zip_discard(m_zip);
    m_zip = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// A failed open gives -1, which ReadFrom turns into the error.
void ArchiveReader::OpenFile() { ReadFrom(::open(Platform::ToSystemPath(m_name).c_str(), O_RDONLY | O_CLOEXEC)); }

// Takes over `fd`: from the first line on it is the reader's to close, also when this throws.
// Leaves m_size and m_read set, which the searches below need.
void ArchiveReader::ReadFrom(int fd) {
    m_fd = fd;
    struct stat status;
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // Called by hand because a constructor that throws does not run the destructor of its own
        // class; the catch blocks of the opening steps do the same.
        Release();
        throw MyZipUtility::InternalError(m_function, MyString("Unable to open the archive %s", m_name.GetCString()));
    }
    m_size = static_cast<uint64_t>(status.st_size);
    // Fills the whole of `into` or returns false. The function captures `this`, so the reader must
    // not change its address while m_read is in use.
    m_read = [this](uint64_t at, void* into, size_t size) {
        for (size_t done = 0; done < size;) {
            // pread leaves the file position alone. That matters for a duplicated descriptor,
            // which shares its position with the caller's. A count of 0 means the file ended
            // before the wanted bytes, for instance because it was shortened after fstat.
            const ssize_t count = ::pread(m_fd, static_cast<char*>(into) + done, size - done, static_cast<off_t>(at + done));
            if (count <= 0)
                return false;
            done += static_cast<size_t>(count);
        }
        return true;
    };
}

ArchiveReader::ArchiveReader(const MyFileSystemAccess::FileName_t& archive, const char* function)
    : m_name(FullName(archive)), m_function(function) {
    OpenFile();
    OpenRead();
}

ArchiveReader::ArchiveReader(int descriptor, const MyString& name, const char* function)
    : m_name(name), m_function(function) {
    // Works on a duplicate, so the caller's descriptor stays open and the caller's to close. A
    // failed duplication gives -1, which ReadFrom refuses.
    ReadFrom(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    OpenRead();
}

void ArchiveReader::OpenRead() {
    try {
        // A file shorter than 8 bytes leaves zeros at the end of `start`; the tests on m_size keep
        // those from being compared.
        char start[8] = {};
        const bool read = m_read(0, start, std::min<uint64_t>(sizeof start, m_size));
        const bool localFirst = read && m_size >= 4 && std::memcmp(start, kLocalHeader, 4) == 0;
        // The marker "PK\x07\x08" before the first local header is how a split archive starts. It
        // must be known before FindEnd runs, which uses it to tell a missing end record of a split
        // archive from other damage.
        m_firstPart = read && m_size >= 8 && std::memcmp(start, "PK\x07\x08PK\x03\x04", 8) == 0;
        OpenChecked(FindEnd(localFirst), localFirst);
    } catch (...) {
        Release();
        throw;
    }
}

// Keeps a pointer to `bytes`, not a copy: the buffer has to outlive the reader and stay unchanged.
// No descriptor is involved.
ArchiveReader::ArchiveReader(const Buffer& bytes, const char* function)
    : m_name(MyString("in memory")), m_function(function), m_size(bytes.GetSize()), m_bytes(&bytes) {
    m_read = [this](uint64_t at, void* into, size_t size) {
        // Written as a subtraction so that a large `at` plus `size` cannot wrap past the test.
        // m_size shrinks to the archive's end once OpenChecked is through, and this limit with it.
        if (at > m_size || size > m_size - at)
            return false;
        std::memcpy(into, m_bytes->GetDataPtr() + at, size);
        return true;
    };
    try {
        const bool localFirst = m_size >= 4 && std::memcmp(bytes.GetDataPtr(), kLocalHeader, 4) == 0;
        OpenChecked(FindEnd(localFirst), localFirst);
    } catch (...) {
        Release();
        throw;
    }
}

// Opens the file and goes no further: no directory is checked and libzip is not started, so
// EndComment is what such a reader can be asked for.
ArchiveReader::ArchiveReader(const MyFileSystemAccess::FileName_t& archive, const char* function, EndOnly)
    : m_name(FullName(archive)), m_function(function) {
    OpenFile();
}

ArchiveReader::ArchiveReader(int descriptor, const MyString& name, const char* function, EndOnly)
    : m_name(name), m_function(function) {
    ReadFrom(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
}

// Costs one look at the file's start and one at its end, whatever the number of entries. The tests
// of FindEnd still apply, so a damaged end record throws instead of giving a comment.
std::string ArchiveReader::CommentOf(const MyFileSystemAccess::FileName_t& archive, const char* function) {
    ArchiveReader reader(archive, function, EndOnly{});
    return reader.EndComment();
}

std::string ArchiveReader::CommentOf(int descriptor, const MyString& name, const char* function) {
    ArchiveReader reader(descriptor, name, function, EndOnly{});
    return reader.EndComment();
}

std::string ArchiveReader::EndComment() const {
    char start[4] = {};
    // Worked out again here because the EndOnly constructors skip OpenRead. It influences which
    // failure FindEnd reports, not the comment.
    const bool localFirst = m_size >= 4 && m_read(0, start, 4) && std::memcmp(start, kLocalHeader, 4) == 0;
    return FindEnd(localFirst).comment;
}

// Returns the end record's place, comment, count and directory range, with 64-bit values already
// put in where the archive has them. `End::length` is the offset at which the archive ends,
// padding left out. `localFirst` says whether the file starts with a local header and just selects
// the kind of failure.
ArchiveReader::End ArchiveReader::FindEnd(bool localFirst) const {
    constexpr uint64_t kReach = kEndSize + kLongestComment;
    // The end record lies within its reach of the end, or of the zero bytes that pad the
    // file (as far again).
    const uint64_t from = m_size > 2 * kReach ? m_size - 2 * kReach : 0;
    // At most 2 * 65,557 = 131,114 bytes are held. An empty file gives an empty tail and ends
    // below as one without an end record.
    std::string tail(static_cast<size_t>(m_size - from), '\0');
    if (!m_read(from, tail.data(), tail.size()))
        throw MyZipUtility::InternalError(m_function, MyString("Unable to open the archive %s", m_name.GetCString()));
    // `zeros` becomes the index just after the last byte that is not zero. It can lie inside the
    // end record itself: an archive without entries is the signature and 18 zero bytes, so `zeros`
    // is 4 while the record ends at 22.
    size_t zeros = tail.size();
    while (zeros > 0 && tail[zeros - 1] == '\0')
        --zeros;
    // The file offset at which the end record at tail index `at`, with its comment, would end. The
    // caller must know that the 22 fixed bytes fit in the tail.
    const auto endOf = [&](size_t at) {
        return from + at + kEndSize + Little(reinterpret_cast<const unsigned char*>(tail.data()) + at + 20, 2);
    };
    // Readers search from the end: the last end record is the archive's.
    size_t at = std::string::npos;
    // A signature with fewer than 22 bytes after its start cannot be a record, and the search
    // moves on to the one before it. The test for 0 keeps `found - 1` from wrapping.
    for (size_t found = tail.rfind("PK\x05\x06"); found != std::string::npos;
         found = found == 0 ? std::string::npos : tail.rfind("PK\x05\x06", found - 1))
        if (found + kEndSize <= tail.size()) {
            at = found;
            break;
        }
    if (at == std::string::npos)
        Fail(m_firstPart ? Damaged::MultiPart : localFirst ? Damaged::DamagedDirectory : Damaged::NotAZip);
    const uint64_t end = endOf(at);
    // Another end record whose comment reaches as far holds this one in its comment.
    for (size_t other = at == 0 ? std::string::npos : tail.rfind("PK\x05\x06", at - 1); other != std::string::npos;
         other = other == 0 ? std::string::npos : tail.rfind("PK\x05\x06", other - 1))
        if (other + kEndSize <= tail.size() && endOf(other) >= from + zeros && endOf(other) <= m_size)
            Fail(Damaged::SecondEnd);
    // The record has to end between the last byte that is not zero and the end of the file. With
    // 10 zero bytes after a 500-byte archive, `end` is 500 and `m_size` 510, which passes.
    if (end > m_size)
        Fail(Damaged::DamagedDirectory);
    if (end < from + zeros)
        Fail(Damaged::HeadersDisagree);  // bytes other than zeros after the archive
    End result;
    result.at = from + at;
    result.length = end;
    result.comment = tail.substr(at + kEndSize, static_cast<size_t>(end - result.at - kEndSize));
    // A 64-bit end record or locator within the comment is refused as well, since a reader
    // searching for signatures could take it for the archive's own.
    for (const std::string_view signature : {std::string_view("PK\x06\x06", 4), std::string_view("PK\x06\x07", 4)})
        if (result.comment.find(signature) != std::string::npos)
            Fail(Damaged::SecondEnd);
    const unsigned char* record = reinterpret_cast<const unsigned char*>(tail.data()) + at;
    const uint64_t disk = Little(record + 4, 2), directoryDisk = Little(record + 6, 2), onDisk = Little(record + 8, 2);
    result.count = Little(record + 10, 2);
    result.directorySize = Little(record + 12, 4);
    result.directory = Little(record + 16, 4);
    uint64_t directoryEnd = result.at;
    unsigned char locator[kLocatorSize], end64[kEnd64Size];
    // The locator, when there is one, ends exactly where the 32-bit end record starts. The first
    // test keeps the subtraction from wrapping in a very short archive.
    if (result.at >= kLocatorSize && m_read(result.at - kLocatorSize, locator, sizeof locator) &&
        std::memcmp(locator, "PK\x06\x07", 4) == 0) {
        // A reader that follows the 64-bit end record takes its directory: it must be the one
        // the 32-bit record names, field by field where that one is not full.
        const uint64_t end64At = Little(locator + 8, 8);
        if (Little(locator + 4, 4) != 0 || Little(locator + 16, 4) > 1)
            Fail(Damaged::MultiPart);
        // The 64-bit end record must fill the space up to the locator exactly: its size field
        // counts from byte 12 on, so start + 12 + size is the locator's offset. The order of the
        // tests matters, as `end64` is compared after it has been read.
        if (end64At > result.at - kLocatorSize || result.at - kLocatorSize - end64At < kEnd64Size ||
            !m_read(end64At, end64, sizeof end64) || std::memcmp(end64, "PK\x06\x06", 4) != 0 ||
            end64At + 12 + Little(end64 + 4, 8) != result.at - kLocatorSize)
            Fail(Damaged::HeadersDisagree);
        // Both disk numbers must be 0, and the count on this disk the total count; anything else
        // describes an archive in several parts.
        if (Little(end64 + 16, 4) != 0 || Little(end64 + 20, 4) != 0 || Little(end64 + 24, 8) != Little(end64 + 32, 8))
            Fail(Damaged::MultiPart);
        const uint64_t count64 = Little(end64 + 32, 8), size64 = Little(end64 + 40, 8), offset64 = Little(end64 + 48, 8);
        // A full count, or the count modulo 65,536 as some writers leave it.
        if ((result.count != 0xFFFF && result.count != count64 % 65536) || (onDisk != 0xFFFF && onDisk != count64 % 65536) ||
            (result.directorySize != kFull32 && result.directorySize != size64) ||
            (result.directory != kFull32 && result.directory != offset64) || (disk != 0 && disk != 0xFFFF) ||
            (directoryDisk != 0 && directoryDisk != 0xFFFF))
            Fail(Damaged::HeadersDisagree);
        // From here on the 64-bit values stand for the archive. The directory then has to end
        // where the 64-bit end record starts, not at the 32-bit one.
        result.count = count64;
        result.directorySize = size64;
        result.directory = offset64;
        result.zip64 = true;
        directoryEnd = end64At;
    } else if (disk != 0 || directoryDisk != 0 || onDisk != result.count) {
        Fail(Damaged::MultiPart);
    }
    // A directory that is not where the end record says: offsets that do not count bytes
    // before the archive, when it does not start as one.
    if (result.directory > directoryEnd || result.directorySize != directoryEnd - result.directory ||
        (result.zip64 && result.count > result.directorySize / kRecordSize))
        Fail(localFirst || m_firstPart ? Damaged::DamagedDirectory : Damaged::NotAZip);
    return result;
}

// Calls `visit` with each record, its index and its file offset, and returns the number of
// records. The pointer holds during that call alone, since the window may be refilled for the next
// record. The count is compared after the last visit, so a visitor may have seen records of a
// directory that is then refused.
uint64_t ArchiveReader::WalkRecords(const End& end,
                                    const std::function<void(const unsigned char*, uint64_t, uint64_t)>& visit) const {
    // A window of the directory: a record is at most its 46 bytes and three fields of 64 KiB.
    constexpr uint64_t kWindow = 256 * 1024;
    std::vector<unsigned char> window;
    uint64_t windowAt = end.directory, windowLength = 0;
    const uint64_t directoryEnd = end.directory + end.directorySize;
    // Gives `length` bytes at `at`, refilling the window from `at` when they are not all in it.
    // The longest record is 46 + 3 * 65,535 = 196,651 bytes, less than the 262,144 of a full
    // window, so a refill that starts at a record holds all of it.
    const auto take = [&](uint64_t at, uint64_t length) -> const unsigned char* {
        if (at + length > directoryEnd)
            Fail(Damaged::DamagedDirectory);
        if (at < windowAt || at + length > windowAt + windowLength) {
            windowAt = at;
            windowLength = std::min(kWindow, directoryEnd - at);
            window.resize(static_cast<size_t>(windowLength));
            if (!m_read(windowAt, window.data(), window.size()))
                throw MyZipUtility::InternalError(m_function, MyString("Unable to open the archive %s", m_name.GetCString()));
        }
        return window.data() + (at - windowAt);
    };
    uint64_t index = 0;
    for (uint64_t at = end.directory; at < directoryEnd; ++index) {
        const unsigned char* record = take(at, kRecordSize);
        if (std::memcmp(record, "PK\x01\x02", 4) != 0)
            Fail(Damaged::DamagedDirectory);
        const uint64_t length = kRecordSize + Little(record + 28, 2) + Little(record + 30, 2) + Little(record + 32, 2);
        // Taken again with the full length: this may refill the window and leave the earlier
        // pointer dangling, hence the assignment.
        record = take(at, length);
        visit(record, index, at);
        at += length;
    }
    // A 32-bit count is the number of records modulo 65,536, as writers that pass it leave it.
    if (end.zip64 ? index != end.count : index % 65536 != end.count)
        Fail(Damaged::DamagedDirectory);
    return index;
}

// Checks every record against the file, then opens libzip on the result. The entries must follow
// one another without gap or overlap, so a header that reads as an entry but is missing from the
// directory has no place between them. On a throw the constructors release what was opened.
void ArchiveReader::OpenChecked(const End& end, bool localFirst) {
    m_comment = end.comment;
    // Each entry's local header, data and data descriptor, one after another from the first
    // (a stub may come before it) to the directory.
    uint64_t next = UINT64_MAX;
    std::string records;
    m_comments.clear();
    const uint64_t count = WalkRecords(end, [&](const unsigned char* record, uint64_t index, uint64_t at) {
        Central central;
        if (!ReadCentral(record, central))
            Fail(Damaged::DamagedDirectory);
        if (central.disk != 0)
            Fail(Damaged::MultiPart);
        if (index == 0) {
            // A stub before the entries is no archive of its own that a reader of local
            // headers would take.
            if (central.offset != 0 && localFirst)
                Fail(Damaged::HeadersDisagree);
            // The expected offset of the next entry. An entry at 0 with a 5-byte name, no extra
            // field and 100 bytes stored has its data at 35 and leaves 135; a data descriptor of
            // 16 bytes makes that 151.
            next = central.offset;
        }
        if (central.offset != next || central.offset > end.directory)
            Fail(localFirst || index > 0 ? Damaged::HeadersDisagree : Damaged::NotAZip);
        const uint64_t nameLength = Little(record + 28, 2);
        const uint64_t extraLength = Little(record + 30, 2), commentLength = Little(record + 32, 2);
        {
            const unsigned char* name = record + kRecordSize;
            const void* zero = std::memchr(name, 0, static_cast<size_t>(nameLength));
            // A name of the three bytes 'a', 0, 'b' is kept as "a". The copied record gets the
            // shortened length and a comment length of 0, so that its fields still agree with the
            // bytes that follow.
            const uint64_t kept = zero != nullptr ? static_cast<uint64_t>(static_cast<const unsigned char*>(zero) - name) : nameLength;
            const size_t start = records.size();
            records.append(reinterpret_cast<const char*>(record), static_cast<size_t>(kRecordSize));
            records[start + 28] = static_cast<char>(kept & 0xFF);
            records[start + 29] = static_cast<char>(kept >> 8);
            records[start + 32] = records[start + 33] = '\0';
            records.append(reinterpret_cast<const char*>(name), static_cast<size_t>(kept));
            records.append(reinterpret_cast<const char*>(name + nameLength), static_cast<size_t>(extraLength));
            // Remembers where the comment lies in the file instead of its bytes; Entry reads it on
            // request. Pushed once per record, so the index is the entry's.
            m_comments.push_back(RecordComment{at + kRecordSize + nameLength + extraLength, static_cast<uint32_t>(commentLength)});
        }
        unsigned char local[kLocalSize + 65535 + 512];
        // Reads header, name and up to 512 bytes of extra fields in one go, but not into the
        // directory. The buffer has room for the longest name, 65,535 bytes; longer extra fields
        // are read separately below.
        const uint64_t wanted = std::min<uint64_t>(kLocalSize + nameLength + 512, end.directory - central.offset);
        if (wanted < kLocalSize || !m_read(central.offset, local, static_cast<size_t>(wanted)) ||
            std::memcmp(local, kLocalHeader, 4) != 0)
            Fail(localFirst || index > 0 ? Damaged::HeadersDisagree : Damaged::NotAZip);
        const uint64_t localName = Little(local + 26, 2), localExtra = Little(local + 28, 2);
        const uint64_t flags = Little(local + 6, 2);
        // The version needed may be lower in the local header. Method, time and date, name and the
        // encryption bit must be equal. The two length tests stand before memcmp so that it stays
        // within the bytes read. The full names are compared here, not the shortened ones.
        if (Little(local + 4, 2) > Little(record + 6, 2) || Little(local + 8, 2) != Little(record + 10, 2) ||
            Little(local + 10, 4) != Little(record + 12, 4) || localName != nameLength ||
            kLocalSize + localName > wanted || std::memcmp(local + kLocalSize, record + kRecordSize, nameLength) != 0 ||
            (flags & 1) != (Little(record + 8, 2) & 1))
            Fail(Damaged::HeadersDisagree);
        const uint64_t data = central.offset + kLocalSize + localName + localExtra;
        // `data` is tested first, so the subtraction cannot wrap. After this the entry's data is
        // known to end at or before the directory.
        if (data > end.directory || central.stored > end.directory - data)
            Fail(Damaged::HeadersDisagree);
        // The local 64-bit extra field: both sizes, where either 32-bit one is full; its
        // presence makes the data descriptor's sizes 64-bit.
        std::vector<unsigned char> longExtra;
        const unsigned char* extra = local + kLocalSize + localName;
        if (kLocalSize + localName + localExtra > wanted) {
            longExtra.resize(static_cast<size_t>(localExtra));
            if (!m_read(central.offset + kLocalSize + localName, longExtra.data(), longExtra.size()))
                Fail(Damaged::HeadersDisagree);
            extra = longExtra.data();
        }
        uint64_t localUnpacked = Little(local + 22, 4), localStored = Little(local + 18, 4);
        // The 32-bit values as they stand in the header, kept because the loop below may replace
        // the others while it still has to ask whether one was full.
        const uint64_t rawUnpacked = localUnpacked, rawStored = localStored;
        bool localZip64 = false;
        // The sizes the local 64-bit field gives: they are the entry's, never passed over.
        bool fromField[3] = {false, false, false};
        for (uint64_t e = 0; e + 4 <= localExtra;) {
            const uint64_t id = Little(extra + e, 2), length = Little(extra + e + 2, 2);
            if (e + 4 + length > localExtra)
                Fail(Damaged::HeadersDisagree);
            if (id == 1) {
                localZip64 = true;
                uint64_t field = e + 4;
                // The numbers are indexes into the arrays below: 2 for the unpacked size, 1 for
                // the stored one, in the order of the field. Unlike the central field, this one
                // gives both sizes as soon as one of them is full.
                for (int v : {2, 1})
                    if ((rawUnpacked == kFull32 || rawStored == kFull32) && field + 8 <= e + 4 + length) {
                        (v == 2 ? localUnpacked : localStored) = Little(extra + field, 8);
                        fromField[v] = true;
                        field += 8;
                    }
            }
            e += 4 + length;
        }
        // Each of the local header's checksum and sizes is the central record's, or, for an
        // entry whose data descriptor gives them, zero.
        const bool descriptor = (flags & 8) != 0;
        const uint64_t localValues[3] = {Little(local + 14, 4), localStored, localUnpacked};
        const uint64_t rawValues[3] = {Little(local + 14, 4), rawStored, rawUnpacked};
        const uint64_t centralValues[3] = {central.crc, central.stored, central.unpacked};
        const uint64_t centralRaw[3] = {Little(record + 16, 4), Little(record + 20, 4), Little(record + 24, 4)};
        // A value that differs still passes when the 32-bit fields of both headers are equal and
        // no local 64-bit field gave it: the central record may then carry the large size alone,
        // with both 32-bit fields full. A value from the local field must match, or be zero where
        // a descriptor follows.
        for (int v = 0; v < 3; ++v)
            if (localValues[v] != centralValues[v] && (fromField[v] || rawValues[v] != centralRaw[v]) &&
                !(descriptor && localValues[v] == 0))
                Fail(Damaged::HeadersDisagree);
        next = data + central.stored;
        if (descriptor) {
            // With its signature or without; sizes of 8 bytes where the local header has
            // 64-bit ones (else of 4, as some writers leave them).
            unsigned char bytes[24] = {};
            // Less than 24 bytes may be left before the directory. The rest of `bytes` stays zero,
            // and the test against `available` below keeps it from being taken as part of a
            // descriptor.
            const uint64_t available = std::min<uint64_t>(sizeof bytes, end.directory - next);
            if (!m_read(next, bytes, static_cast<size_t>(available)))
                Fail(Damaged::HeadersDisagree);
            const size_t skip = std::memcmp(bytes, "PK\x07\x08", 4) == 0 ? 4 : 0;
            uint64_t length = 0;
            // The width that suits the local header is tried first and the first match stays. With
            // a signature and 8-byte sizes the length is 4 + 4 + 16 = 24, without one and with
            // 4-byte sizes it is 4 + 8 = 12.
            for (const size_t width : {localZip64 ? size_t{8} : size_t{4}, localZip64 ? size_t{4} : size_t{8}})
                if (length == 0 && skip + 4 + 2 * width <= available && Little(bytes + skip, 4) == central.crc &&
                    Little(bytes + skip + 4, width) == central.stored &&
                    Little(bytes + skip + 4 + width, width) == central.unpacked)
                    length = skip + 4 + 2 * width;
            if (length == 0)
                Fail(Damaged::HeadersDisagree);
            next += length;
        }
    });
    // The last entry has to end where the directory starts. An archive without entries has not set
    // `next`, so the test leaves it out.
    if (count > 0 && next != end.directory)
        Fail(Damaged::HeadersDisagree);

    zip_error_t error;
    zip_error_init(&error);
    // Ownership moves in steps: the view is ours until the source exists, the source is ours until
    // the archive opens, and from then on m_zip owns both. Each failure below frees what is still
    // ours, and freeing the source deletes the view through ZIP_SOURCE_FREE.
    auto* view = new CheckedView(m_read, end.directory, std::move(records), count);
    zip_source_t* source = zip_source_function_create(&CheckedView::Callback, view, &error);
    if (source == nullptr)
        delete view;
    m_zip = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (m_zip == nullptr && source != nullptr)
        zip_source_free(source);
    // Read before the error is finished with, and needed afterwards to tell lack of memory and
    // failed reads from a damaged directory.
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (m_zip == nullptr) {
        if (code == ZIP_ER_MEMORY)
            throw std::bad_alloc();
        if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN)
            throw MyZipUtility::InternalError(m_function, MyString("Unable to open the archive %s", m_name.GetCString()));
        Fail(Damaged::DamagedDirectory);
    }
    // libzip's entries are the records checked, one for one.
    if (Count() != count)
        Fail(Damaged::DamagedDirectory);
    // Reads the directory a second time and compares each record with libzip's entry of the same
    // index, so that sizes and checksum used later are those checked above. A size libzip does not
    // know is refused; a stored size or checksum it does not report is left out.
    WalkRecords(end, [&](const unsigned char* record, uint64_t index, uint64_t) {
        Central central;
        zip_stat_t status;
        zip_stat_init(&status);
        if (!ReadCentral(record, central))
            Fail(Damaged::DamagedDirectory);
        if (zip_stat_index(m_zip, index, 0, &status) != 0)
            FailLibzip();
        if ((status.valid & ZIP_STAT_SIZE) == 0 || status.size != central.unpacked ||
            ((status.valid & ZIP_STAT_COMP_SIZE) != 0 && status.comp_size != central.stored) ||
            ((status.valid & ZIP_STAT_CRC) != 0 && status.crc != central.crc))
            Fail(Damaged::DamagedDirectory);
    });
    // The archive's own end, without the zero bytes that may pad the file.
    m_size = end.length;
    // Comes last because it asks Entry for the paths, which needs m_zip open.
    RefuseRepeatedPaths(false);
}

// For a libzip call on m_zip that has just failed: it looks at the handle's last error, which
// another call could change. Both paths throw.
void ArchiveReader::FailLibzip() const {
    // libzip's allocations are its own: one that failed is said as such, never as damage.
    if (zip_error_code_zip(zip_get_error(m_zip)) == ZIP_ER_MEMORY)
        throw std::bad_alloc();
    throw Damaged(m_function, MyString("The central directory of the archive %s is damaged", m_name.GetCString()),
                  Damaged::DamagedDirectory);
}

// Collects what libzip knows of one entry into a value of its own. The comment costs a read of the
// file, so it is fetched on request; loops over all entries pass false.
MyZipUtility::EntryInfo_t ArchiveReader::Entry(uint64_t index, bool withComment) const {
    const char* stored = zip_get_name(m_zip, index, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(m_zip, index, ZIP_FL_ENC_STRICT);
    const char* guessed = zip_get_name(m_zip, index, ZIP_FL_ENC_GUESS);
    zip_uint8_t system = ZIP_OPSYS_DEFAULT;
    zip_uint32_t attributes = 0;
    zip_stat_t status;
    // The raw name is the stored bytes, the strict one follows the entry's UTF-8 flag, and the
    // guessed one is converted from code page 437 where the bytes are not UTF-8. For the single
    // byte 0x82 an entry made on DOS is named "é", while one made on Unix keeps the byte.
    zip_stat_init(&status);
    if (stored == nullptr || strict == nullptr || guessed == nullptr || zip_stat_index(m_zip, index, 0, &status) != 0 ||
        zip_file_get_external_attributes(m_zip, index, 0, &system, &attributes) != 0)
        FailLibzip();
    const std::string raw(stored);
    // Made on Unix, a name is a file name's own bytes, and '\\' one of its characters.
    const bool unix = system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X;
    MyZipUtility::EntryInfo_t info;
    // UTF-8 when well-formed or flagged so (the strict reading then gives the bytes as
    // they are); otherwise code page 437, unless made on Unix.
    info.name = CodePage::IsUtf8(raw) || unix || raw == strict ? raw : std::string(guessed);
    // Judged on the stored bytes. A backslash counts as a separator except for entries made on
    // Unix, and EntryPath is told the same through its last argument.
    info.storedAbsolute = !raw.empty() && (raw[0] == '/' || (!unix && raw[0] == '\\'));
    info.isFolder = !raw.empty() && raw.back() == '/';
    info.announcedSize = (status.valid & ZIP_STAT_SIZE) != 0 ? status.size : 0;
    info.placement = info.storedAbsolute ? MyZipUtility::Placement_t::Outside
                                         : MyZipUtility::EntryPath(info.name, info.path, !unix);
    // A path is kept for entries placed Inside and for no others, so callers must look at
    // `placement` before they use it.
    if (info.placement != MyZipUtility::Placement_t::Inside)
        info.path.clear();
    info.encrypted = (status.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && status.encryption_method != ZIP_EM_NONE;
    info.method = (status.valid & ZIP_STAT_COMP_METHOD) != 0 ? status.comp_method : ZIP_CM_STORE;
    // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
    // octal 120777, a symbolic link. For other systems the mode is 0 and the entry is not taken
    // for a link.
    info.unixMode = unix ? attributes >> 16 : 0;
    info.isLink = unix && S_ISLNK(info.unixMode) && !info.isFolder;
    info.modified = Modified(index, (status.valid & ZIP_STAT_MTIME) != 0 ? static_cast<int64_t>(status.mtime)
                                                                          : MyZipUtility::kUnknownDate);
    const zip_int16_t central = zip_file_extra_fields_count(m_zip, index, ZIP_FL_CENTRAL);
    info.extraFields = central != 0;
    // Read from the file when asked: libzip holds no record's comment (CheckedView).
    if (withComment && index < m_comments.size() && m_comments[index].length > 0) {
        info.comment.assign(m_comments[index].length, '\0');
        if (!m_read(m_comments[index].at, info.comment.data(), info.comment.size()))
            throw MyZipUtility::InternalError(m_function, MyString("Unable to open the archive %s", m_name.GetCString()));
    }
    return info;
}

// Takes the best date there is, in seconds since 1970: the NTFS times, then the Unix timestamp,
// then `dos`, the entry's date as libzip gives it. For each field the central record is asked
// before the local header.
int64_t ArchiveReader::Modified(uint64_t index, int64_t dos) const {
    for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
        zip_uint16_t length = 0;
        const zip_uint8_t* times = zip_file_extra_field_get_by_id(m_zip, index, kNtfsTimesField, 0, &length, where);
        // Four reserved bytes, then tagged attributes: tag 1 holds the three times.
        for (size_t at = 4; times != nullptr && at + 4 <= length;) {
            const uint64_t tag = Little(times + at, 2), size = Little(times + at + 2, 2);
            if (tag == 1 && size >= 8 && at + 4 + size <= length) {
                const uint64_t ticks = Little(times + at + 4, 8);  // 100 ns since 1601
                // 11,644,473,600 seconds lie between 1601 and 1970: 116,444,736,000,000,000 ticks
                // give exactly 0.
                return static_cast<int64_t>(ticks / 10000000) - 11644473600;
            }
            at += 4 + size;
        }
    }
    for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
        zip_uint16_t length = 0;
        const zip_uint8_t* stamp = zip_file_extra_field_get_by_id(m_zip, index, kTimestampField, 0, &length, where);
        // The first byte's lowest bit says that a modification time is present, and 1 + 4 bytes
        // are needed to hold it. Otherwise the local header gets its turn.
        if (stamp == nullptr || length < 5 || (stamp[0] & 1) == 0)
            continue;
        const uint32_t raw = static_cast<uint32_t>(Little(stamp + 1, 4));
        // The four bytes can be read in two ways from 2038 on: 0x80000000 is a day in 1901 as a
        // signed number and one in January 2038 as an unsigned one. The unsigned reading is taken
        // when the other date agrees with it.
        const int64_t asSigned = static_cast<int32_t>(raw), asUnsigned = raw;
        // One day, as the DOS date is local time without a zone, and two seconds, the step in
        // which it counts.
        constexpr int64_t kDay = 86400 + 2;
        if (asSigned < 0 && dos != MyZipUtility::kUnknownDate && asUnsigned - dos <= kDay && dos - asUnsigned <= kDay)
            return asUnsigned;
        return asSigned;
    }
    return dos;
}

// Throws for two entries of one path, or for a file whose path is also a folder of another entry.
// With `foldCase`, paths that differ just in case count as one. Entries not placed Inside take no
// part.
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
        const MyZipUtility::EntryInfo_t info = Entry(i, false);
        if (info.placement != MyZipUtility::Placement_t::Inside)
            continue;
        const uint32_t folder = info.isFolder ? kFolder : 0;
        const char* stored = zip_get_name(m_zip, i, ZIP_FL_ENC_RAW);
        const size_t storedLength = stored != nullptr ? std::strlen(stored) : 0;
        // A folder's stored name ends in '/', so it has at least one byte and the subtraction
        // cannot wrap. Folded paths always go to `text`, as the stored name is not in that form.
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
    // `text` may have moved each time it grew, so the keys held offsets until now. It must not be
    // changed after this loop, because the keys point into it.
    for (Key& key : keys)
        if ((key.flags & kInText) != 0)
            key.data = reinterpret_cast<uintptr_t>(text.data()) + key.data;
    const auto view = [](const Key& key) { return std::string_view(reinterpret_cast<const char*>(key.data), key.length); };
    // Sorted by path, then archive order: one path's entries lie together, and the paths under
    // a folder follow it.
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int order = view(a).compare(view(b));
        return order != 0 ? order < 0 : a.entry < b.entry;
    });
    const auto refuse = [&](const Key& key, bool fileAndFolder) {
        // Read again from the entry, so the message shows the path as the archive has it and not
        // its folded key.
        const std::string path = Entry(key.entry, false).path;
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
    // Equal paths are neighbours, in archive order. If entries 2, 5 and 9 share a path, 5 and 9
    // both follow an equal key, and the lower index, 5, is kept; the same rule picks among
    // different paths.
    for (size_t k = 1; k < keys.size(); ++k)
        if (view(keys[k - 1]) == view(keys[k]) && (repeated == nullptr || keys[k].entry < repeated->entry))
            repeated = &keys[k];
    if (repeated != nullptr) {
        // Comparing the path alone finds the first entry of that path, 2 in the example above. If
        // one of the two is a folder and the other a file, the message says so.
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
        // Looked up rather than taken from the next key, because other names can sort between:
        // "f", "f-x", "f/a", since '-' comes before '/'. The first key not below "f/" starts with
        // it if any does.
        const auto next = std::lower_bound(keys.begin(), keys.end(), under,
                                           [&](const Key& a, const std::string& b) { return view(a) < b; });
        if (next != keys.end() && view(*next).compare(0, under.size(), under) == 0)
            refuse(key, true);
    }
}

// Adds up the sizes the entries claim, before anything is unpacked. An entry can unpack to more
// than it claims, so the unpacking methods count the real bytes against their bound as well.
void ArchiveReader::RefuseAnnouncedPast(uint64_t bound) const {
    uint64_t announced = 0;
    for (uint64_t i = 0, count = Count(); i < count; ++i) {
        const MyZipUtility::EntryInfo_t info = Entry(i, false);
        // `announced` never exceeds `bound`, so the subtraction cannot wrap, while a sum of two
        // large sizes could. With a bound of 1,000 and 900 announced, an entry of 150 is refused.
        if (!info.isFolder && (info.announcedSize > bound - announced))
            RaiseTooLarge(bound);
        announced += info.isFolder ? 0 : info.announcedSize;
    }
}

// Unreadable gives the reason as text, and an empty one when the entry can be read.
void ArchiveReader::RefuseUnreadable(const MyZipUtility::EntryInfo_t& info) const {
    const std::string why = MyZipUtility::Unreadable(info);
    if (!why.empty())
        throw MyZipUtility::InternalError(m_function, MyString("The entry %s of the archive %s is %s",
                                                               EntryText(info.name).GetCString(),
                                                               m_name.GetCString(), why.c_str()));
}

// Unpacks one entry into `file`, a chunk at a time. `inflated` is the caller's running total over
// all entries that share `bound`, and must not be above it on entry, or the subtraction would
// wrap.
void ArchiveReader::Save(uint64_t index, const MyZipUtility::EntryInfo_t& info, const MyFileSystemAccess::FileName_t& file,
          uint64_t bound, uint64_t& inflated) {
    EntryFile entry(*this, index, info);
    MyFileSystemAccess::SaveFileFrom(file, [&](void* chunk, size_t capacity) -> size_t {
        const size_t count = entry.Read(chunk, capacity);
        // Tested before the chunk is handed on, so the bytes that would pass the bound do not
        // reach the file.
        if (count > bound - inflated)
            RaiseTooLarge(bound);
        inflated += count;
        return count;
    });
}

// The same count against the bound as in Save, with each chunk given to `sink`. The chunk's memory
// is used again for the next one, so a sink that keeps the bytes has to copy them.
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

// Unpacks one entry into memory under two limits: `largest` for this entry and `bound` for the
// caller's total in `inflated`. An entry without data gives a buffer to which nothing was added.
Buffer ArchiveReader::ReadWhole(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t largest, uint64_t bound,
                 uint64_t& inflated) {
    EntryFile entry(*this, index, info);
    Buffer data(4096u);
    std::vector<unsigned char> chunk(65536);
    uint64_t total = 0;
    for (size_t count = entry.Read(chunk.data(), chunk.size()); count > 0;
         count = entry.Read(chunk.data(), chunk.size())) {
        total += count;
        // Both limits are tested before the chunk is added. The second keeps the whole within 32
        // bits, the width in which the buffer is given its lengths.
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

}  // namespace zipdetail
