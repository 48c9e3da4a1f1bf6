#include "Utilities/MyZipUtility.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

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

// Entry names: UTF-8 when well-formed (what this program and current tools write, with or
// without the UTF-8 flag; the zip streams take flagged names as UTF-8 themselves), otherwise
// code page 437, the format's original encoding. Written as UTF-8.
class EntryNameConversion : public wxMBConv {
public:
    size_t ToWChar(wchar_t* destination, size_t destinationLength, const char* source,
                   size_t sourceLength = wxNO_LEN) const override {
        const size_t result = wxConvUTF8.ToWChar(destination, destinationLength, source, sourceLength);
        if (result != wxCONV_FAILED)
            return result;
        return m_codePage437.ToWChar(destination, destinationLength, source, sourceLength);
    }
    size_t FromWChar(char* destination, size_t destinationLength, const wchar_t* source,
                     size_t sourceLength = wxNO_LEN) const override {
        return wxConvUTF8.FromWChar(destination, destinationLength, source, sourceLength);
    }
    wxMBConv* Clone() const override { return new EntryNameConversion; }

private:
    wxCSConv m_codePage437{wxFONTENCODING_CP437};
};

MyString FullName(const MyFileSystemAccess::FileName_t& file) { return MyFileSystemAccess::GetFullName(file); }

// An archive opened for reading, with its zip stream.
class ArchiveReader {
public:
    ArchiveReader(const MyFileSystemAccess::FileName_t& archive, const char* function) : m_archive(archive) {
        std::FILE* file = std::fopen(Platform::ToSystemPath(FullName(archive)).c_str(), "rb");
        if (file == nullptr)
            throw MyZipUtility::InternalError(function, MyString("Unable to open the archive %s", FullName(archive).GetCString()));
        m_descriptor = ::fileno(file);
        m_file = std::make_unique<wxFFileInputStream>(file);
        m_zip = std::make_unique<wxZipInputStream>(*m_file, m_names);
    }

    // The name bytes of `entry` as its two headers store them, the local header's and the
    // central directory's: the zip streams give neither whole (they drop leading separators)
    // and list the central directory's. Call once per entry, in the order Next gives them: the
    // central records are walked beside the zip streams. False when either cannot be read,
    // or the central record met is not the entry's.
    bool ReadStoredNames(const wxZipEntry& entry, std::string& local, std::string& central) {
        const wxFileOffset offset = entry.GetOffset();
        unsigned char header[30];
        if (offset < 0 || !ReadAt(static_cast<uint64_t>(offset), header, sizeof header) ||
            std::memcmp(header, "PK\x03\x04", 4) != 0)
            return false;
        local.resize(Little(header + 26, 2));
        if (!ReadAt(static_cast<uint64_t>(offset) + sizeof header, local.data(), local.size()))
            return false;
        uint64_t recordOffset;
        return NextCentralRecord(central, recordOffset) && recordOffset == static_cast<uint64_t>(offset);
    }

    // The next entry, or null at the end or at damage (see Damaged).
    std::unique_ptr<wxZipEntry> Next() { return std::unique_ptr<wxZipEntry>(m_zip->GetNextEntry()); }
    // After Next gave null: whether it stopped short of the archive's end.
    bool Damaged() const { return m_zip->GetLastError() != wxSTREAM_EOF; }

    // Streams the data of the current entry into `file`, which is replaced only once the whole
    // entry has been read intact. `inflated` counts the bytes unpacked so far against `bound`.
    // Raises InternalError (`function`, "The entry %s of the archive %s is damaged") for bad
    // data or checksum, and TooLarge past the bound.
    void SaveEntry(const wxZipEntry& entry, const MyFileSystemAccess::FileName_t& file, uint64_t bound,
                   uint64_t& inflated, const char* function) {
        bool ended = false;
        MyFileSystemAccess::SaveFileFrom(file, [&](void* chunk, size_t capacity) -> size_t {
            if (ended)
                return 0;
            m_zip->Read(chunk, capacity);
            const size_t count = m_zip->LastRead();
            if (count > bound - inflated)
                throw MyZipUtility::TooLarge(function, MyString("The archive %s unpacks to more than %llu bytes",
                                                                FullName(m_archive).GetCString(),
                                                                static_cast<unsigned long long>(bound)));
            inflated += count;
            if (count == 0) {
                if (m_zip->GetLastError() != wxSTREAM_EOF)
                    throw MyZipUtility::InternalError(
                        function, MyString("The entry %s of the archive %s is damaged",
                                           MyString(entry.GetInternalName()).GetCString(),
                                           FullName(m_archive).GetCString()));
                ended = true;
            }
            return count;
        });
    }

    // The size of the archive file.
    uint64_t ArchiveSize() const {
        struct stat status;
        return ::fstat(m_descriptor, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
    }

private:
    static uint64_t Little(const unsigned char* bytes, unsigned count) {
        uint64_t value = 0;
        for (unsigned i = count; i-- > 0;)
            value = value << 8 | bytes[i];
        return value;
    }

    bool ReadAt(uint64_t position, void* buffer, size_t size) const {
        if (size == 0)
            return true;
        return position <= static_cast<uint64_t>(INT64_MAX) &&
               ::pread(m_descriptor, buffer, size, static_cast<off_t>(position)) == static_cast<ssize_t>(size);
    }

    // Finds the central directory from the end record (and its 64-bit form), the way the
    // format locates it: the last end record, the directory right before it. Offsets in the
    // records are shifted by what precedes the archive in the file, if anything.
    bool LocateCentralDirectory() {
        const uint64_t size = ArchiveSize();
        constexpr uint64_t END_SIZE = 22, LOCATOR_SIZE = 20;
        const uint64_t tail = std::min<uint64_t>(size, END_SIZE + 0xFFFF);
        std::vector<unsigned char> bytes(tail);
        if (tail < END_SIZE || !ReadAt(size - tail, bytes.data(), bytes.size()))
            return false;
        uint64_t at = tail - END_SIZE;
        while (std::memcmp(&bytes[at], "PK\x05\x06", 4) != 0) {
            if (at == 0)
                return false;
            --at;
        }
        uint64_t endPosition = size - tail + at;
        uint64_t count = Little(&bytes[at] + 10, 2);
        uint64_t directorySize = Little(&bytes[at] + 12, 4);
        uint64_t directoryOffset = Little(&bytes[at] + 16, 4);
        if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
            unsigned char locator[LOCATOR_SIZE], end64[56];
            if (endPosition < LOCATOR_SIZE || !ReadAt(endPosition - LOCATOR_SIZE, locator, sizeof locator) ||
                std::memcmp(locator, "PK\x06\x07", 4) != 0)
                return false;
            const uint64_t end64Position = Little(locator + 8, 8);
            if (!ReadAt(end64Position, end64, sizeof end64) || std::memcmp(end64, "PK\x06\x06", 4) != 0)
                return false;
            endPosition = end64Position;
            count = Little(end64 + 32, 8);
            directorySize = Little(end64 + 40, 8);
            directoryOffset = Little(end64 + 48, 8);
        }
        if (directorySize > endPosition || directoryOffset > endPosition - directorySize)
            return false;
        m_central.next = endPosition - directorySize;
        m_central.end = endPosition;
        m_central.shift = m_central.next - directoryOffset;
        m_central.left = count;
        return true;
    }

    // The name of the next central record and the offset of the local header it points to.
    bool NextCentralRecord(std::string& name, uint64_t& localOffset) {
        if (!m_central.located) {
            m_central.located = true;
            m_central.usable = LocateCentralDirectory();
        }
        constexpr uint64_t RECORD_SIZE = 46;
        unsigned char record[RECORD_SIZE];
        if (!m_central.usable || m_central.left == 0 || m_central.end - m_central.next < RECORD_SIZE ||
            !ReadAt(m_central.next, record, sizeof record) || std::memcmp(record, "PK\x01\x02", 4) != 0)
            return false;
        const uint64_t nameLength = Little(record + 28, 2), extraLength = Little(record + 30, 2),
                       commentLength = Little(record + 32, 2);
        const uint64_t length = RECORD_SIZE + nameLength + extraLength + commentLength;
        if (m_central.end - m_central.next < length)
            return false;
        name.resize(nameLength);
        if (!ReadAt(m_central.next + RECORD_SIZE, name.data(), name.size()))
            return false;
        localOffset = Little(record + 42, 4);
        if (localOffset == 0xFFFFFFFF) {
            // Only a full offset sends us to the extra field, for its 64-bit form.
            std::vector<unsigned char> extra(extraLength);
            if (!ReadAt(m_central.next + RECORD_SIZE + nameLength, extra.data(), extra.size()) ||
                !Zip64Offset(record, extra, localOffset))
                return false;
        }
        localOffset += m_central.shift;
        m_central.next += length;
        --m_central.left;
        return true;
    }

    // The local header's offset from the 64-bit extra field (0x0001) of a central record,
    // whose values come in a fixed order, each present only when its 32-bit field is full.
    static bool Zip64Offset(const unsigned char* record, const std::vector<unsigned char>& extra, uint64_t& offset) {
        for (size_t at = 0; at + 4 <= extra.size();) {
            const uint64_t id = Little(&extra[at], 2), length = Little(&extra[at] + 2, 2);
            if (at + 4 + length > extra.size())
                return false;
            if (id == 1) {
                uint64_t skip = (Little(record + 24, 4) == 0xFFFFFFFF ? 8 : 0) + (Little(record + 20, 4) == 0xFFFFFFFF ? 8 : 0);
                if (skip + 8 > length)
                    return false;
                offset = Little(&extra[at + 4 + skip], 8);
                return true;
            }
            at += 4 + length;
        }
        return false;
    }

    MyFileSystemAccess::FileName_t m_archive;
    EntryNameConversion m_names;
    struct {
        bool located = false, usable = false;
        uint64_t next = 0, end = 0, shift = 0, left = 0;
    } m_central;  // the walk of the central records beside the zip streams
    int m_descriptor = -1;  // of the file the input stream owns
    std::unique_ptr<wxFFileInputStream> m_file;
    std::unique_ptr<wxZipInputStream> m_zip;
};

bool Rooted(const std::string& name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

// What the two headers of the next entry of `reader` say of its name.
struct StoredNames_t {
    bool absolute = false;  // either starts at the root
    bool differ = true;     // they differ, or either could not be read
};
StoredNames_t CheckStoredNames(ArchiveReader& reader, const wxZipEntry& entry) {
    std::string local, central;
    StoredNames_t names;
    if (reader.ReadStoredNames(entry, local, central)) {
        names.absolute = Rooted(local) || Rooted(central);
        names.differ = local != central;
    }
    return names;
}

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
bool SafeComponents(const wxString& name, std::vector<MyString>& components) {
    std::string bytes;
    if (!CodePage::FromWxString(name, bytes) || bytes.empty() || bytes.find('\0') != std::string::npos)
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
            components.push_back(MyString("%s", component.c_str()));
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
    wxLogNull quiet;
    ArchiveReader reader(m_archive, "ExtractFromZip");
    wxString wanted = name;
    wanted.Replace("\\", "/");
    for (auto entry = reader.Next(); entry; entry = reader.Next()) {
        if (entry->IsDir() || entry->GetInternalName() != wanted)
            continue;
        uint64_t inflated = 0;
        reader.SaveEntry(*entry, target, UINT64_MAX, inflated, "ExtractFromZip");
        return;
    }
    if (reader.Damaged())
        throw InternalError("ExtractFromZip", MyString("The archive %s is damaged", FullName(m_archive).GetCString()));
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
    wxLogNull quiet;
    ArchiveReader reader(archive, "ListEntries");
    for (auto entry = reader.Next(); entry; entry = reader.Next()) {
        const StoredNames_t names = CheckStoredNames(reader, *entry);
        const EntryInfo_t info{entry->GetInternalName().utf8_string(), names.absolute, names.differ,
                               entry->IsDir(), static_cast<int64_t>(entry->GetSize())};
        if (!visit(info))
            return;
    }
    if (reader.Damaged())
        throw InternalError("ListEntries", MyString("The archive %s is damaged", FullName(archive).GetCString()));
}

void MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder) {
    ExtractZipArchive(archive, folder, InflateLimit_t());
}

void MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                     const InflateLimit_t& limit) {
    wxLogNull quiet;
    ArchiveReader reader(archive, "ExtractZipArchive");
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
    for (auto entry = reader.Next(); entry; entry = reader.Next()) {
        std::vector<MyString> components;
        const StoredNames_t names = CheckStoredNames(reader, *entry);
        if (names.absolute || names.differ || !SafeComponents(entry->GetInternalName(), components))
            continue;
        const bool isFolder = entry->IsDir();
        const size_t folderCount = isFolder ? components.size() : components.size() - 1;

        // Descend through real folders only: a symbolic link on the way could lead outside.
        MyString current = folder;
        std::string currentPath = root;
        bool inside = true;
        for (size_t i = 0; i < folderCount && inside; ++i) {
            const std::string next = currentPath + "/" + Platform::ToSystemPath(components[i]);
            if (!IsKind(next, S_IFDIR, exists)) {
                if (exists)
                    inside = false;
                else
                    MyFileSystemAccess::CreateDirectoryW(components[i], current);
            }
            current = MyString("%s%s%s", current.GetCString(), separator.GetCString(), components[i].GetCString());
            currentPath = next;
        }
        if (!inside || isFolder)
            continue;

        const MyString& fileName = components.back();
        const std::string targetPath = currentPath + "/" + Platform::ToSystemPath(fileName);
        if (!IsKind(targetPath, S_IFREG, exists) && exists)
            continue;  // a link, folder or device of that name is not replaced
        reader.SaveEntry(*entry, MyFileSystemAccess::FileName_t{fileName, current}, bound, inflated,
                         "ExtractZipArchive");
    }
    if (reader.Damaged())
        throw InternalError("ExtractZipArchive", MyString("The archive %s is damaged", FullName(archive).GetCString()));
}
