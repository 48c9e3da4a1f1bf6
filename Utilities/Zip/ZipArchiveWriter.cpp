/*
 * Builds a zip archive through libzip in a temporary file beside the target, which replaces the
 * target only once it is complete. The Add methods queue entries and keep only file paths; the
 * data is read when Close runs zip_close, which pulls it through FileSource and pushes the archive
 * out through Target. Output holds what both callbacks share: descriptors, the gathered block,
 * slots and errors. A refused entry marks the whole archive as failed, so Close then throws and
 * the earlier archive stays. Destroying an Output that was not renamed into place deletes its
 * temporary file.
 */
#include "Utilities/Zip/ZipArchiveWriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "Utilities/CodePage.h"
#include "Utilities/MyException.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Zip/ZipCommon.h"
#include "Utilities/Zip/ZipDeflateAhead.h"

using namespace zipdetail;

namespace {

// The writes of libzip are gathered into blocks of this size (its own are small: each header,
// then its data in chunks of a few KB).
constexpr size_t kWriteBlock = 1u << 20;

}  // namespace

// Splits a path into a folder and a leaf, which PathOf joins again. "/x" gives an empty folder and
// the leaf "x", which join back to "/x"; "x" has no slash and gets kNoFolder, so no slash is put
// before it.
MyZipUtility::Output::Slot& MyZipUtility::Output::AddSlot(const std::string& file, uint32_t index) {
    const size_t slash = file.rfind('/');
    uint32_t folder = Slot::kNoFolder;
    if (slash != std::string::npos) {
        const std::string_view parent(file.data(), slash);
        // Only the last folder is compared, which is cheap and enough for files added folder by
        // folder. Files a/x, a/y, b/z, a/w store the folders a, b, a: a repeat costs some memory
        // but the paths stay right.
        if (folders.empty() || folders.back() != parent)
            folders.emplace_back(parent);
        folder = static_cast<uint32_t>(folders.size() - 1);
    }
    // An offset, not a pointer, since appending to `leaves` may move its characters.
    const uint64_t leaf = leaves.size();
    leaves.append(file, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
    leaves.push_back('\0');
    // libzip is given the address of this slot as callback state, and Select compares slots by
    // address. A deque keeps its elements in place when it grows at the end; a vector would leave
    // those pointers dangling.
    slots.push_back(Slot{this, leaf, folder, static_cast<uint32_t>(slots.size()), index, false});
    return slots.back();
}

// Writes the gathered block at its own file offset and moves `blockStart` past it. On failure the
// block stays as it was, and `writeErrno` keeps the first error, which Close uses both to stop
// retrying and to word its exception.
bool MyZipUtility::Output::Flush() {
    if (!WriteAll(fd, block.data(), block.size(), static_cast<int64_t>(blockStart))) {
        if (writeErrno == 0)
            writeErrno = errno;
        return false;
    }
    blockStart += block.size();
    block.clear();
    return true;
}

// Puts bytes at `position` while keeping the block one gapless run of at most kWriteBlock bytes.
// With 1,048,000 bytes gathered from offset 0, a write of 1,000 would end at 1,049,000, beyond
// 1,048,576, so the block is flushed and a new one starts at 1,048,000. Going back inside the
// block simply overwrites memory.
bool MyZipUtility::Output::Write(const char* bytes, uint64_t length) {
    // Within or just after the gathered block (libzip goes back over an entry's header once
    // its data is written): kept in memory; elsewhere the block is written first.
    if (position < blockStart || position > blockStart + block.size() || position + length > blockStart + kWriteBlock) {
        if (!Flush())
            return false;
        blockStart = position;
    }
    // A large piece goes straight out as a block of its own. Replacing the block loses nothing: it
    // was flushed above, except when the piece is exactly kWriteBlock long and starts at
    // `blockStart`, where it covers everything gathered.
    if (length >= kWriteBlock) {
        block.assign(bytes, bytes + length);
        const bool written = Flush();
        position += length;
        end = std::max(end, position);
        return written;
    }
    // Here `at` is at most the block's size, so the resize never opens a hole, and a rewrite in
    // the middle leaves the bytes after it alone.
    const size_t at = static_cast<size_t>(position - blockStart);
    if (block.size() < at + length)
        block.resize(at + length);
    std::memcpy(block.data() + at, bytes, length);
    position += length;
    end = std::max(end, position);
    return true;
}

// Answers libzip's commands for the archive file. A failing command stores its cause in `error`
// and returns -1; libzip then fetches the cause with ZIP_SOURCE_ERROR.
zip_int64_t MyZipUtility::Output::Target(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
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
    // Close may call zip_close again after a failed attempt, so each start drops the gathered
    // bytes, resets the offsets and empties the file. Without that, a shorter second attempt could
    // leave the tail of the first behind.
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
    // Moves only `position`; no system call is made, and Write decides later whether the block
    // must go out first. With `end` at 500, SEEK_END and an offset of -22 give 478, while -501
    // gives a negative offset and is refused with EINVAL.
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
    // The last block is still in memory at this point, so the archive is not complete in the file
    // until this flush succeeds.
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

// Forgets the entry being read. `currentDeflated` points to a result obtained from `ahead`, so
// this has to run before `ahead` is destroyed.
void MyZipUtility::Output::CloseCurrent() {
    if (currentFd >= 0)
        ::close(currentFd);
    currentFd = -1;
    current = nullptr;
    currentDeflated = nullptr;
    currentRead = 0;
}

MyZipUtility::Output::Output() {
    zip_error_init(&error);
    zip_error_init(&entryError);
}

// The order matters: zip_discard frees the entry sources, which calls FileSource again, so the
// slots and both error objects must still exist then. A non-empty `temporaryPath` means the file
// never took the target's name, and it is deleted; the record is let go after that.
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

// Does nothing when the slot is already current, so a status request followed by an open does not
// reopen the file. Otherwise it prefers the result deflated ahead, and streams the file when there
// is no `ahead` or the result is not whole. On failure no slot stays current.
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
        // The error is taken from errno before CloseCurrent, whose close could change it.
        zip_error_set(&entryError, ZIP_ER_OPEN, errno);
        CloseCurrent();
        return false;
    }
    currentSize = static_cast<uint64_t>(status.st_size);
    return true;
}

// Answers libzip's commands for one file entry; the state is its Slot, which leads back to the
// shared Output. Since only one entry is current at a time, a single descriptor serves the whole
// archive.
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
            // Only the size is announced for a streamed file, which leaves the deflating and the
            // checksum to libzip.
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
            // `currentRead` advances only by what was copied, so the subtraction cannot go below
            // zero; once all is delivered the count is 0, which libzip takes as the end of the
            // data.
            const uint64_t count = std::min<uint64_t>(length, deflated->data.size() - out.currentRead);
            std::memcpy(data, deflated->data.data() + out.currentRead, static_cast<size_t>(count));
            out.currentRead += count;
            return static_cast<zip_int64_t>(count);
        }
        // No more than the size announced: a file that grows meanwhile is stored as it was.
        const uint64_t wanted = std::min<uint64_t>(length, out.currentSize - std::min(out.currentSize, out.currentRead));
        // Reads at an explicit offset and tries again when a signal interrupts. For an announced
        // size of 10,000 with 8,192 bytes read, a request for 8,192 is cut to 1,808, and the next
        // one to 0, which ends the entry.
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
        // Freeing another entry's source must not close the file being read for the current one.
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
// apart by the DOS date). A date outside both goes into the NTFS times (64 bits from 1601,
// which the reader takes first); one outside those too is left to the DOS date alone, and
// logged.
bool SetTimestamp(zip_t* zip, zip_uint64_t index, int64_t seconds, const std::string& name) {
    // The casts keep the low 32 bits, written low byte first: 86400 is 0x00015180 and is stored as
    // 80 51 01 00. -1 and 4294967295 both become FF FF FF FF, which is why the reader needs the
    // DOS date.
    if (seconds >= INT32_MIN && seconds <= static_cast<int64_t>(UINT32_MAX)) {
        const uint32_t value = static_cast<uint32_t>(seconds);
        const zip_uint8_t field[5] = {1, static_cast<zip_uint8_t>(value), static_cast<zip_uint8_t>(value >> 8),
                                      static_cast<zip_uint8_t>(value >> 16), static_cast<zip_uint8_t>(value >> 24)};
        return zip_file_extra_field_set(zip, index, kTimestampField, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                        ZIP_FL_LOCAL | ZIP_FL_CENTRAL) >= 0;
    }
    constexpr int64_t kFrom1601 = 11644473600;  // seconds from 1601 to 1970
    // These bounds keep the addition and the multiplication below within 64 bits and the result
    // non-negative. Returning true keeps the entry: a date that cannot be held is not a reason to
    // refuse the file.
    if (seconds < -kFrom1601 || seconds > (INT64_MAX / 10000000) - kFrom1601) {
        MyException::Log("MyZipUtility", MyException::INFO,
                         MyString("The entry %s keeps only the DOS date of its file, which cannot hold its date (%lld)",
                                  EntryText(name).GetCString(), static_cast<long long>(seconds)));
        return true;
    }
    const uint64_t ticks = static_cast<uint64_t>(seconds + kFrom1601) * 10000000;  // 100 ns since 1601
    // Four reserved bytes, then tag 1 of 24 bytes: the modification, access and creation times.
    zip_uint8_t field[32] = {0, 0, 0, 0, 1, 0, 24, 0};
    // The one known date fills all three times, low byte first, at offsets 8, 16 and 24. For 1970
    // itself, `seconds` is 0 and the ticks are 116444736000000000.
    for (int time = 0; time < 3; ++time)
        for (int i = 0; i < 8; ++i)
            field[8 + 8 * time + i] = static_cast<zip_uint8_t>(ticks >> (8 * i));
    return zip_file_extra_field_set(zip, index, kNtfsTimesField, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                    ZIP_FL_LOCAL | ZIP_FL_CENTRAL) >= 0;
}

// An entry name of the program's text (Windows-1252, '\\' separating folders as the Windows
// program wrote them) as stored.
std::string StoredName(const MyString& name) {
    // Replacing after the conversion is sound because in UTF-8 the byte of '\\' never occurs
    // inside a longer character. "Docs\\a.txt" is stored as "Docs/a.txt".
    std::string utf8 = CodePage::ToUtf8(std::string_view(name.GetCString(), name.Size()));
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return utf8;
}

}  // namespace

// ReadMode only checks that the archive exists and leaves `m_output` empty, which is what makes
// the Add methods throw. WriteMode prepares the temporary file and libzip's archive over it,
// without touching an existing archive.
MyZipUtility::MyZipUtility(const MyFileSystemAccess::FileName_t& archive, Mode_t mode, bool ownerOnly)
    : m_archive(archive), m_mode(mode), m_uncaughtAtConstruction(std::uncaught_exceptions()) {
    if (mode == ReadMode) {
        if (!MyFileSystemAccess::FileExists(archive))
            throw InvalidMode("Constructor", MyString("Mode id ReadMode and file %s does not exist", FullName(archive).GetCString()));
        return;
    }
    if (mode != WriteMode)
        throw InvalidMode("Constructor", MyString("Mode id %d is invalid", static_cast<int>(mode)));

    // Held locally until everything has succeeded: a throw further down destroys it, which closes
    // and deletes the temporary file.
    auto output = std::make_unique<Output>();
    output->targetPath = Platform::ToSystemPath(FullName(archive));
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && output->fd < 0; ++attempt) {
        char suffix[32];
        // A short name of its own: the archive's name may already be as long as a name can be.
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(entropy()));
        // The file is made in the target's own folder because rename cannot cross file systems.
        // "/data/a.zip" gives a name such as "/data/.0012abcd.tmp".
        const size_t slash = output->targetPath.rfind('/');
        const std::string candidate =
            (slash == std::string::npos ? std::string() : output->targetPath.substr(0, slash + 1)) + suffix;
        // O_EXCL makes the call fail if the name exists, so no other file is ever opened and
        // overwritten. Only that failure, EEXIST, leads to another random name; a different error
        // would just repeat.
        output->fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (output->fd >= 0) {
            output->temporaryPath = candidate;
            output->record = std::make_unique<Platform::WrittenFile>(candidate);
        } else if (errno != EEXIST)
            break;
    }
    if (output->fd < 0) {
        // Saved at once, since building the message may change errno.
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
    // libzip keeps this raw pointer. Moving the unique_ptr into `m_output` later does not move the
    // Output itself, so the pointer stays valid.
    zip_source_t* target = zip_source_function_create(&Output::Target, output.get(), nullptr);
    if (target != nullptr) {
        zip_error_t error;
        zip_error_init(&error);
        // On success the archive owns the source; on failure it still belongs to the caller, which
        // is why it is freed only then.
        output->zip = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_error_fini(&error);
        if (output->zip == nullptr)
            zip_source_free(target);
    }
    if (output->zip == nullptr)
        throw InternalError("Constructor", MyString("Unable to create the archive %s", FullName(archive).GetCString()));
    m_output = std::move(output);
}

// Finishes the archive unless an exception is unwinding the stack. The count is compared with the
// one at construction, not with zero: an object built and destroyed within a destructor that runs
// during unwinding sees 1 both times and still writes its archive, while a rise from 0 to 1
// abandons it.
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

// Fails in two ways. A file that is missing, unreadable or not a regular file throws before libzip
// is touched, so the caller may catch that and go on adding. Returning false goes through Refused,
// after which the archive can no longer be completed.
bool MyZipUtility::AddFile(const std::string& name, const std::string& file, const std::string& comment) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("AddToZip", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    // Read now once, so that a file missing or unreadable already is named before anything
    // is written; its data is read while Close writes it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    const bool readable = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // Closed straight away: keeping a descriptor per entry would exhaust the process's limit in a
    // large archive.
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
    // The slot must exist before its source, so it records the index the entry is about to get,
    // and this is checked after the add. Index and position differ once links or folders are
    // added: for a file, a link and a file, the second file has position 1 and index 2.
    Output::Slot& slot = m_output->AddSlot(file, static_cast<uint32_t>(next));
    zip_source_t* source = zip_source_function(zip, &Output::FileSource, &slot);
    if (source == nullptr) {
        m_output->slots.pop_back();
        return Refused();
    }
    // Without an overwrite flag libzip refuses a name already in the archive, so a duplicate ends
    // in Refused. Once the add succeeds libzip owns the source; before that it must be freed here,
    // while its slot still exists to answer the free command.
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0 || static_cast<uint64_t>(index) != slot.index) {
        if (index < 0)
            zip_source_free(source);
        return Refused();
    }
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    // The Unix mode goes in the upper 16 bits of the attributes: a regular file with 0644 is
    // 0x81A4, stored as 0x81A40000. The mask 0777 drops the set-user, set-group and sticky bits.
    if (zip_set_file_compression(zip, at, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFREG | (status.st_mode & 0777)) << 16) != 0 ||
        zip_file_set_mtime(zip, at, status.st_mtim.tv_sec, 0) != 0 || !SetTimestamp(zip, at, status.st_mtim.tv_sec, name) ||
        (!comment.empty() && zip_file_set_comment(zip, at, comment.data(), static_cast<zip_uint16_t>(comment.size()), 0) != 0))
        return Refused();
    ++m_output->entries;
    return true;
}

// Stores a symbolic link as an uncompressed entry whose data is the target's path and whose mode
// says it is a link. It gets no slot, so Close does not look for a file behind it.
bool MyZipUtility::AddLink(const std::string& name, const std::string& target) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("AddToZip", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    if (m_output->failed || !StorableName(name) || target.empty() || target.size() >= PATH_MAX)
        return Refused();
    zip_t* zip = m_output->zip;
    // A buffer source reads its bytes while the archive is written: they live as long.
    m_output->linkTexts.push_back(std::make_unique<std::string>(target));
    // The string is held through a unique_ptr because `linkTexts` may grow: the pointers move but
    // the characters stay. A short string held by value keeps its characters inside itself and
    // would take them along. The final 0 tells libzip not to free the buffer.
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
    // The format stores the comment's length in 16 bits, hence 65535. "PK" begins the signatures a
    // reader searches for at the end of an archive, so a comment holding it could be mistaken for
    // a record. A refusal here does not mark the archive as failed.
    if (comment.size() > 65535 || comment.find("PK") != std::string::npos)
        return false;
    return zip_set_archive_comment(m_output->zip, comment.data(), static_cast<zip_uint16_t>(comment.size())) == 0;
}

bool MyZipUtility::AddFolder(const std::string& name, int64_t modified, uint32_t permissions) {
    if (m_mode != WriteMode || !m_output)
        throw InvalidMode("AddToZip", MyString("Cannot add to zip in mode %d", static_cast<int>(m_mode)));
    if (m_output->failed || !StorableName(name))
        return Refused();
    // libzip adds the closing '/' when the name lacks one. `at` is meaningless for a negative
    // index, but the condition tests the index first and stops there.
    const zip_int64_t index = zip_dir_add(m_output->zip, name.c_str(), ZIP_FL_ENC_UTF_8);
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    if (index < 0 ||
        zip_file_set_external_attributes(m_output->zip, at, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFDIR | (permissions & 01777)) << 16) != 0 ||
        (modified != kUnknownDate && (zip_file_set_mtime(m_output->zip, at, static_cast<time_t>(modified), 0) != 0 ||
                           !SetTimestamp(m_output->zip, at, modified, name))))
        return Refused();
    ++m_output->entries;
    return true;
}

bool MyZipUtility::StorableName(const std::string& name) {
    // libzip, which reads the archives back, takes a name flagged UTF-8 holding another
    // control character for an inconsistent archive.
    const bool controls = std::any_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the byte 0xC3 of an accented letter is -61 and would pass for a
        // control character without this cast.
        const unsigned char b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
    });
    return !name.empty() && !controls && CodePage::IsUtf8(name);
}

// Makes the failure permanent: later Add calls return false at once, and Close throws instead of
// publishing an archive that lacks an entry. It needs a live `m_output`.
bool MyZipUtility::Refused() {
    m_output->failed = true;
    return false;
}

void MyZipUtility::Close() {
    if (!m_output)
        return;
    // Taken out of the member first, so a second Close, or the destructor after a throw, finds
    // nothing to do, and any exception below destroys the Output and its temporary file.
    std::unique_ptr<Output> output = std::move(m_output);
    const MyString name = FullName(m_archive);
    bool ok = !output->failed;
    // A file gone since it was added (a temporary export, say) is left out, the rest
    // written; one that goes while the archive is written fails that writing, which is then
    // made again without it.
    const auto leaveOutGone = [&] {
        // Only ENOENT counts as gone; a file that is merely unreadable stays and makes the writing
        // fail. zip_delete does not renumber the other entries, so the stored indexes remain
        // valid. The result says whether an entry was removed, that is, whether another attempt
        // can go differently.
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
    // A failed zip_close leaves the archive object usable, so it can be tried again. That happens
    // only if the new file took its writes and at least one more entry was dropped, and attempts 0
    // to 8 allow nine tries at most.
    for (int attempt = 0; ok && output->zip != nullptr; ++attempt) {
        if (output->entries == 0) {
            // An earlier attempt may have left bytes in the file, and truncating does not move the
            // file offset, so both are reset. `zip` stays set here, and ~Output discards it.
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
    // The data must reach the disk before the rename; otherwise a crash could leave the archive's
    // name on an incomplete file.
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
    // The close comes first in the condition so that it runs even after a failure, and -1 keeps
    // ~Output from closing the descriptor again.
    ok = ::close(output->fd) == 0 && ok;
    output->fd = -1;
    // The rename replaces the earlier archive in one step, so a reader finds either the old or the
    // new one. Clearing the path keeps ~Output from trying to delete it.
    if (ok && ::rename(output->temporaryPath.c_str(), output->targetPath.c_str()) == 0)
        output->temporaryPath.clear();
    else if (ok) {
        output->writeErrno = errno;
        ok = false;
    }
    if (ok) {
        // The rename itself is durable once the folder is.
        const size_t slash = output->targetPath.rfind('/');
        // "a.zip" gives ".", "/a.zip" gives "/", and "/data/a.zip" gives "/data". Failing to open
        // or sync the folder is not reported, as the archive is already in place.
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
    // Reached when no system error was recorded, for example after an Add call was refused.
    throw InternalError("Close", MyString("Unable to write the archive %s", name.GetCString()));
}
