#include "Utilities/MyZipUtility.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/zipstrm.h>
#include <zip.h>

#include "Utilities/CodePage.h"
#include "Utilities/Platform/SystemPath.h"

// Named, not file-local: MyZipUtility::Output holds one.
namespace zip_output {

// Writes to a file descriptor it does not own, recording the first failure.
class DescriptorOutputStream : public wxOutputStream {
public:
    explicit DescriptorOutputStream(int fd) : m_fd(fd) {}

    bool IsSeekable() const override { return true; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override {
        const char* bytes = static_cast<const char*>(buffer);
        size_t done = 0;
        while (done < size) {
            const ssize_t count = ::write(m_fd, bytes + done, size - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                m_lasterror = wxSTREAM_WRITE_ERROR;
                break;
            }
            done += static_cast<size_t>(count);
        }
        return done;
    }
    wxFileOffset OnSysSeek(wxFileOffset position, wxSeekMode mode) override {
        const int whence = mode == wxFromStart ? SEEK_SET : mode == wxFromCurrent ? SEEK_CUR : SEEK_END;
        const off_t result = ::lseek(m_fd, static_cast<off_t>(position), whence);
        return result < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(result);
    }
    wxFileOffset OnSysTell() const override {
        const off_t result = ::lseek(m_fd, 0, SEEK_CUR);
        return result < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(result);
    }

private:
    int m_fd;
};

}  // namespace zip_output

using zip_output::DescriptorOutputStream;

namespace {

MyString FullName(const MyFileSystemAccess::FileName_t& file) { return MyFileSystemAccess::GetFullName(file); }

using Damaged = MyZipUtility::Damaged;

constexpr char kLocalHeader[] = "PK\x03\x04";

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
        int error = ZIP_ER_OK;
        m_zip = zip_fdopen(fd, ZIP_CHECKCONS, &error);
        if (m_zip != nullptr) {
            RefuseSecondEnd();
            return;
        }
        // A failed opening leaves the descriptor to us: read again without the checks, to
        // tell what they refused.
        int ignored = ZIP_ER_OK;
        zip_t* plain = zip_fdopen(fd, 0, &ignored);
        if (plain == nullptr)
            ::close(fd);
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
            RefuseSecondEnd();
            return;
        }
        zip_error_init(&error);
        zip_t* plain = OpenBuffer(bytes, ZIP_RDONLY, &error);
        zip_error_fini(&error);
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

    // The entry `index` (below Count).
    MyZipUtility::EntryInfo_t Entry(uint64_t index) const {
        const char* stored = zip_get_name(m_zip, index, ZIP_FL_ENC_RAW);
        const char* decoded = zip_get_name(m_zip, index, ZIP_FL_ENC_GUESS);
        zip_stat_t status;
        zip_stat_init(&status);
        if (stored == nullptr || decoded == nullptr || zip_stat_index(m_zip, index, 0, &status) != 0)
            throw Damaged(m_function, MyString("The central directory of the archive %s is damaged", m_name.GetCString()),
                          Damaged::DamagedDirectory);
        const std::string raw(stored);
        MyZipUtility::EntryInfo_t info;
        info.name = decoded;
        info.storedAbsolute = !raw.empty() && (raw[0] == '/' || raw[0] == '\\');
        info.isFolder = !raw.empty() && raw.back() == '/';
        info.announcedSize = (status.valid & ZIP_STAT_SIZE) != 0 ? status.size : 0;
        return info;
    }

    // Streams the data of the entry `index` into `file`, which is replaced only once the whole
    // entry has been read intact (libzip checks the size and checksum at its end). `inflated`
    // counts the bytes unpacked so far against `bound`. Raises InternalError ("The entry %s of
    // the archive %s is damaged") and TooLarge past the bound.
    void Save(uint64_t index, const MyZipUtility::EntryInfo_t& info, const MyFileSystemAccess::FileName_t& file,
              uint64_t bound, uint64_t& inflated) {
        const EntryFile entry(*this, index, info);
        MyFileSystemAccess::SaveFileFrom(file, [&](void* chunk, size_t capacity) -> size_t {
            const size_t count = entry.Read(chunk, capacity);
            if (count > bound - inflated)
                throw MyZipUtility::TooLarge(m_function, MyString("The archive %s unpacks to more than %llu bytes",
                                                                  m_name.GetCString(),
                                                                  static_cast<unsigned long long>(bound)));
            inflated += count;
            return count;
        });
    }

    // The whole data of the entry `index`, at most `largest` bytes, else TooLarge.
    Buffer ReadWhole(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t largest) {
        const EntryFile entry(*this, index, info);
        Buffer data(4096u);
        std::vector<unsigned char> chunk(65536);
        uint64_t total = 0;
        for (size_t count = entry.Read(chunk.data(), chunk.size()); count > 0;
             count = entry.Read(chunk.data(), chunk.size())) {
            total += count;
            if (total > largest || total > UINT32_MAX)
                throw MyZipUtility::TooLarge(m_function, MyString("The entry %s of the archive %s unpacks to more than %llu bytes",
                                                                  info.name.c_str(), m_name.GetCString(),
                                                                  static_cast<unsigned long long>(largest)));
            data.PushPod(static_cast<uint32_t>(count), chunk.data());
        }
        return data;
    }

private:
    // An entry opened for reading its unpacked data.
    class EntryFile {
    public:
        EntryFile(const ArchiveReader& reader, uint64_t index, const MyZipUtility::EntryInfo_t& info)
            : m_reader(reader), m_info(info), m_file(zip_fopen_index(reader.m_zip, index, 0)) {
            if (m_file == nullptr)
                Fail();
        }
        ~EntryFile() {
            if (m_file != nullptr)
                zip_fclose(m_file);
        }
        EntryFile(const EntryFile&) = delete;
        EntryFile& operator=(const EntryFile&) = delete;

        // Up to `capacity` bytes, 0 at the end.
        size_t Read(void* chunk, size_t capacity) const {
            const zip_int64_t count = zip_fread(m_file, chunk, capacity);
            if (count < 0)
                Fail();
            return static_cast<size_t>(count);
        }

    private:
        [[noreturn]] void Fail() const {
            throw MyZipUtility::InternalError(m_reader.m_function,
                                              MyString("The entry %s of the archive %s is damaged", m_info.name.c_str(),
                                                       m_reader.m_name.GetCString()));
        }

        const ArchiveReader& m_reader;
        const MyZipUtility::EntryInfo_t& m_info;
        zip_file_t* m_file;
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

    // libzip takes the end record that best fits the local headers among those it finds near
    // the end; one inside the archive's comment is for another reader the archive's own.
    void RefuseSecondEnd() {
        int length = 0;
        const char* comment = zip_get_archive_comment(m_zip, &length, ZIP_FL_ENC_RAW);
        const std::string_view text(comment != nullptr ? comment : "", comment != nullptr ? static_cast<size_t>(length) : 0);
        for (const std::string_view signature : {std::string_view("PK\x05\x06", 4), std::string_view("PK\x06\x06", 4),
                                                  std::string_view("PK\x06\x07", 4)})
            if (text.find(signature) != std::string_view::npos) {
                zip_discard(m_zip);
                m_zip = nullptr;
                throw Damaged(m_function,
                              MyString("The archive %s holds a second end of archive in its comment", m_name.GetCString()),
                              Damaged::SecondEnd);
            }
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
                throw Damaged(m_function, MyString("The archive %s holds the name %s twice", name, repeated.c_str()),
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

    MyString m_name;
    const char* m_function;
    uint64_t m_size = 0;
    zip_t* m_zip = nullptr;
};

bool IsKind(const std::string& path, mode_t kind, bool& exists) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        exists = false;
        return false;
    }
    exists = true;
    return (status.st_mode & S_IFMT) == kind;
}

// The components of an entry name that stays inside the target folder; false for any other.
bool SafeComponents(const std::string& name, std::vector<MyString>& components) {
    std::string bytes;
    if (!CodePage::FromUtf8(name, bytes) || bytes.empty() || bytes.find('\0') != std::string::npos)
        return false;
    if (bytes[0] == '/' || bytes[0] == '\\')
        return false;
    if (bytes.size() >= 2 && bytes[1] == ':')
        return false;
    components.clear();
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string component = bytes.substr(start, end - start);
        if (component == "..")
            return false;
        if (!component.empty() && component != ".")
            components.push_back(MyString::OfBytes(component.data(), static_cast<uint32_t>(component.size())));
        start = end + 1;
    }
    return !components.empty();
}

}  // namespace

// The new archive being written: its descriptor and name, and the two streams over it.
struct MyZipUtility::Output {
    int fd = -1;
    std::string temporaryPath;
    std::string targetPath;
    std::unique_ptr<DescriptorOutputStream> file;
    std::unique_ptr<wxZipOutputStream> zip;
    bool failed = false;

    ~Output() {
        zip.reset();
        file.reset();
        if (fd >= 0)
            ::close(fd);
        if (!temporaryPath.empty())
            ::unlink(temporaryPath.c_str());
    }
};

MyZipUtility::MyZipUtility(const MyFileSystemAccess::FileName_t& archive, Mode_t mode)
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
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        const std::string candidate = output->targetPath + suffix;
        output->fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (output->fd >= 0)
            output->temporaryPath = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (output->fd < 0)
        throw InternalError("Constructor", MyString("Unable to create the archive %s", FullName(archive).GetCString()));
    // An archive that is replaced keeps its permissions.
    struct stat previous;
    if (::stat(output->targetPath.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        ::fchmod(output->fd, previous.st_mode & 07777);
    output->file = std::make_unique<DescriptorOutputStream>(output->fd);
    output->zip = std::make_unique<wxZipOutputStream>(*output->file, -1, wxConvUTF8);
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
    const Buffer content = MyFileSystemAccess::LoadFile(file);
    if (m_output->failed)
        return false;

    wxString entryName = name;
    for (const wxUniChar forbidden : {'*', '?', ':', '"', '<', '>', '|'})
        entryName.Replace(wxString(forbidden), ".");
    entryName.Replace("\\", "/");

    wxLogNull quiet;
    auto entry = new wxZipEntry(entryName, wxDateTime::Now());
    // Made on Unix with ordinary file permissions, so that extracting tools honour the
    // UTF-8 flag of the name instead of reading it as an old DOS code page.
    entry->SetSystemMadeBy(wxZIP_SYSTEM_UNIX);
    entry->SetMode(0644);
    wxZipOutputStream& zip = *m_output->zip;
    if (!zip.PutNextEntry(entry)) {
        m_output->failed = true;
        return false;
    }
    // LastWrite keeps the count of the last Write, whichever entry it was for: an empty
    // entry writes nothing and has nothing to compare.
    if (content.GetSize() != 0)
        zip.Write(content.GetDataPtr(), content.GetSize());
    if (!zip.IsOk() || (content.GetSize() != 0 && zip.LastWrite() != content.GetSize()) || !zip.CloseEntry()) {
        m_output->failed = true;
        return false;
    }
    return true;
}

void MyZipUtility::Close() {
    if (!m_output)
        return;
    std::unique_ptr<Output> output = std::move(m_output);
    bool ok;
    {
        wxLogNull quiet;
        ok = !output->failed && output->zip->Close() && output->file->IsOk();
    }
    output->zip.reset();
    output->file.reset();
    ok = ok && ::fsync(output->fd) == 0;
    ok = ::close(output->fd) == 0 && ok;
    output->fd = -1;
    if (ok && ::rename(output->temporaryPath.c_str(), output->targetPath.c_str()) == 0)
        output->temporaryPath.clear();
    else
        ok = false;
    // Destroying `output` removes a new file that did not replace the archive.
    if (!ok)
        throw InternalError("Close", MyString("Unable to write the archive %s", FullName(m_archive).GetCString()));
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

bool MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                     const InflateLimit_t& limit, const std::function<bool(const EntryInfo_t&)>& admit) {
    ArchiveReader reader(archive, "ExtractZipArchive");
    const uint64_t count = reader.Count();
    if (admit)
        for (uint64_t i = 0; i < count; ++i)
            if (!admit(reader.Entry(i)))
                return false;
    const uint64_t bound = limit.For(reader.ArchiveSize());
    uint64_t inflated = 0;

    const std::string root = Platform::ToSystemPath(folder);
    bool exists;
    struct stat status;
    if (::stat(root.c_str(), &status) != 0) {
        const MyFileSystemAccess::FileName_t split = MyFileSystemAccess::GetFileName(folder);
        MyFileSystemAccess::CreateDirectoryW(split);
    }
    if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw InternalError("ExtractZipArchive", MyString("Unable to extract into %s", folder.GetCString()));

    const MyString separator = MyFileSystemAccess::GetFileSeparator();
    for (uint64_t i = 0; i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i);
        std::vector<MyString> components;
        if (info.storedAbsolute || !SafeComponents(info.name, components))
            continue;
        const size_t folderCount = info.isFolder ? components.size() : components.size() - 1;

        // Descend through real folders only: a symbolic link on the way could lead outside.
        MyString current = folder;
        std::string currentPath = root;
        bool inside = true;
        for (size_t c = 0; c < folderCount && inside; ++c) {
            const std::string next = currentPath + "/" + Platform::ToSystemPath(components[c]);
            if (!IsKind(next, S_IFDIR, exists)) {
                if (exists)
                    inside = false;
                else
                    MyFileSystemAccess::CreateDirectoryW(components[c], current);
            }
            current = MyString("%s%s%s", current.GetCString(), separator.GetCString(), components[c].GetCString());
            currentPath = next;
        }
        if (!inside || info.isFolder)
            continue;

        const MyString& fileName = components.back();
        const std::string targetPath = currentPath + "/" + Platform::ToSystemPath(fileName);
        if (!IsKind(targetPath, S_IFREG, exists) && exists)
            continue;  // a link, folder or device of that name is not replaced
        reader.Save(i, info, MyFileSystemAccess::FileName_t{fileName, current}, bound, inflated);
    }
    return true;
}

void MyZipUtility::ReadEntries(const Buffer& archive, uint64_t largestEntry,
                               const std::function<bool(const EntryInfo_t&, Buffer& data)>& visit) {
    ArchiveReader reader(archive, "ReadEntries");
    for (uint64_t i = 0, count = reader.Count(); i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i);
        Buffer data = info.isFolder ? Buffer() : reader.ReadWhole(i, info, largestEntry);
        if (!visit(info, data))
            return;
    }
}
