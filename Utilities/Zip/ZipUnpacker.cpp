/*
 * Unpacks entries one at a time beneath an open root folder, going down by descriptors instead of
 * whole paths. Write opens or makes the folders on the way and keeps the last one in m_parentFd,
 * then hands links to WriteLink and streams file content from the reader into a new file. Folder
 * dates and permission bits are merely noted by Write; DateFolders must be called after the last
 * entry to apply them. System errors that end the unpacking go through Fail, which throws.
 */
#include "Utilities/Zip/ZipUnpacker.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "Utilities/MyException.h"
#include "Utilities/Zip/ZipCommon.h"

namespace zipdetail {

void Unpacker::Write(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t bound, uint64_t& inflated) {
    std::vector<std::string> components;
    for (size_t start = 0; start <= info.path.size();) {
        const size_t end = std::min(info.path.find('/', start), info.path.size());
        components.push_back(info.path.substr(start, end - start));
        start = end + 1;
    }
    // For a folder entry its own name counts too, so m_parentFd ends up open on that folder
    // itself.
    const size_t folderCount = info.isFolder ? components.size() : components.size() - 1;
    // Entries come folder by folder: the folder of the last one is kept open.
    const size_t slash = info.path.rfind('/');
    const std::string parent = info.isFolder ? info.path : slash == std::string::npos ? std::string() : info.path.substr(0, slash);
    // The path starts empty, the same as the parent of an entry at the root, so the descriptor has
    // to be tested as well.
    if (m_parentFd < 0 || parent != m_parentPath) {
        if (m_parentFd >= 0)
            ::close(m_parentFd);
        // Reset before the walk: a return or throw on the way then leaves no closed descriptor
        // behind, and the next entry walks anew.
        m_parentFd = -1;
        // A duplicate, since the walk closes each folder it leaves and m_root must stay open for
        // later entries.
        Descriptor current(::dup(m_root));
        if (current.fd < 0)
            Fail(info, errno);
        for (size_t c = 0; c < folderCount; ++c) {
            int next = ::openat(current.fd, components[c].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT) {
                // EEXIST means the folder appeared since the openat; the second openat decides
                // whether it can be used.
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
        // A folder keeps its sticky bit (a shared folder whose files only their owners remove).
        const mode_t mode = S_ISDIR(info.unixMode) ? static_cast<mode_t>(info.unixMode & 01777) & ~m_umask : kNoMode;
        if (info.modified != MyZipUtility::kUnknownDate || mode != kNoMode) {
            // The offset is taken before the path is appended: a is at 0, and a/b after it at 2,
            // past the zero byte.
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
        // O_EXCL separates the two cases: success means the name was free, while EEXIST leaves fd
        // at -1 and sends the entry through the checks and the temporary name below.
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
    // m_written holds files finished by this unpacking, so an older file of that name is replaced,
    // while one written from this archive, perhaps under another case, is an error.
    if (exists && m_written.Holds({existing.st_dev, existing.st_ino}))
        throw Damaged("ExtractZipArchive", MyString("The archive %s holds the name %s twice", m_reader.Name().GetCString(),
                                                    EntryText(info.path).GetCString()),
                      Damaged::RepeatedName, info.path);
    std::string partial;
    // The process id and the shared counter keep the names of parallel unpackings apart; a
    // leftover with the same name costs one attempt. After 100 of them fd is still negative and
    // Fail reports EEXIST.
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
        // Set after the content, as a later write would move the modification time again.
        if (info.modified != MyZipUtility::kUnknownDate)
            SetDate(file.fd, info.path, info.modified);
        // Taken while the file is open; a rename keeps device and inode, so the pair still names
        // the file afterwards.
        struct stat made;
        if (::fstat(file.fd, &made) != 0)
            Fail(info, errno);
        // file gives up the descriptor before the close, so its destructor cannot close the number
        // a second time when Fail throws.
        const int descriptor = file.fd;
        file.fd = -1;
        // A failed close may mean the bytes never reached the disk.
        if (::close(descriptor) != 0)
            Fail(info, errno);
        // Up to here the old file is untouched; the rename swaps it for the finished one in a
        // single step.
        if (!partial.empty() && ::renameat(folder, partial.c_str(), folder, name.c_str()) != 0)
            Fail(info, errno);
        m_written.Add({made.st_dev, made.st_ino});
    } catch (...) {
        ::unlinkat(folder, partial.empty() ? name.c_str() : partial.c_str(), 0);
        throw;
    }
}

void Unpacker::DateFolders() const {
    // Backwards, so a folder entry noted after its parent is handled first, while the parent still
    // has the permissions Write used to enter it.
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

void Unpacker::SetDate(int fd, const std::string& path, int64_t modified) const {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified), 0}};
    if (::futimens(fd, times) != 0)
        MyException::Log("MyZipUtility", MyException::INFO,
                         MyString("The entry %s of the archive %s keeps the time of the restore: its date (%lld) "
                                  "cannot be set : %s",
                                  EntryText(path).GetCString(), m_reader.Name().GetCString(),
                                  static_cast<long long>(modified), std::strerror(errno)));
}

mode_t Unpacker::CurrentUmask() {
    // umask() tells the mask only by setting it for the whole process, which other threads would
    // notice; this file shows it unchanged. Where it cannot be read, 022 is assumed.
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

bool Unpacker::StaysInside(const std::string& text, size_t depth) {
    // symlinkat takes the text up to a zero byte, so one inside would make a link other than the
    // text checked here.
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
            // From depth 2, ../../x passes and ../../../x fails. a/../x fails too: a may be a
            // link, and .. would then start from its target.
            if (descending || depth == 0)
                return false;
            --depth;
            continue;
        }
        descending = true;
    }
    return true;
}

void Unpacker::WriteLink(uint64_t index, const MyZipUtility::EntryInfo_t& info, int folder, const std::string& name,
               size_t depth, bool exists, uint64_t bound, uint64_t& inflated) {
    // A text no link can hold is left out, as other readers leave it, and the rest unpacked.
    if (info.announcedSize >= PATH_MAX) {
        MyException::Log("MyZipUtility", MyException::INFO,
                         MyString("The link %s of the archive %s is longer than a link can be (%llu bytes): left out",
                                  EntryText(info.path).GetCString(), m_reader.Name().GetCString(),
                                  static_cast<unsigned long long>(info.announcedSize)));
        return;
    }
    std::string text;
    m_reader.Stream(index, info, bound, inflated, [&](const void* data, size_t size) {
        // The announced size may be wrong, so the text is measured again as it comes. PATH_MAX
        // counts the closing zero byte, hence >=.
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
    // symlinkat replaces nothing: a name taken since the check in Write ends in Fail with EEXIST.
    if (::symlinkat(text.c_str(), folder, name.c_str()) != 0)
        Fail(info, errno);
}

// The error comes as an argument, since building the message may change errno.
void Unpacker::Fail(const MyZipUtility::EntryInfo_t& info, int error) const {
    throw MyZipUtility::WriteFailed("ExtractZipArchive",
                                    MyString("Unable to write the entry %s of the archive %s into %s : %s",
                                             EntryText(info.name).GetCString(), m_reader.Name().GetCString(),
                                             EntryText(m_folder).GetCString(), std::strerror(error)),
                                    error, info.path);
}

}  // namespace zipdetail
