#include "ConfigurableWindow/src/Application/ApplicationFolders.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Application/ApplicationWizard.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Platform/NoReplaceMove.h"
#include "Utilities/Platform/SingleInstanceLock.h"
#include "Utilities/Platform/WrittenFileRecord.h"
#include "Utilities/ShownName.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace Application {

namespace {

// A UTF-8 path as program text (Windows-1252); false when it cannot be held.
bool ToProgramPath(const std::string& utf8, MyString& path, std::string& error)
{
    std::string bytes;
    if (!CodePage::FromUtf8(utf8, bytes)) {
        error = "The path " + utf8 + " cannot be used by the program";
        return false;
    }
    path = MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
}

std::string Describe(const MyException& exception)
{
    return CodePage::ToUtf8(std::string_view(exception.GetDescription().GetCString(), exception.GetDescription().Size()));
}

// What a restored backup may unpack to: "MaxRestoreMegabytes" in all (16 GiB unless set).
// No ratio to the archive's size: a backup of scans or of a database of repeated notes
// deflates as a bomb does, and the total and the free space bound what is written.
uint64_t RestoreBound()
{
    constexpr uint64_t kMegabyte = 1048576;
    uint64_t bound = 16384 * kMegabyte;
    try {
        if (ConfigurationManager::KeyExists("General", "MaxRestoreMegabytes")) {
            const int32_t value = ConfigurationManager::ReadLong("General", "MaxRestoreMegabytes");
            if (value >= 1)
                bound = static_cast<uint64_t>(value) * kMegabyte;
        }
    } catch (const MyException&) {
        // No readable setting: the default holds.
    }
    return bound;
}

MyZipUtility::InflateLimit_t RestoreLimit()
{
    MyZipUtility::InflateLimit_t limit;
    limit.totalBytes = RestoreBound();
    return limit;
}

// The refusal of a backup that unpacks past its bound.
std::string TooLargeMessage(const std::string& archive, uint64_t announced)
{
    std::string text = "The backup " + archive + " is refused: it unpacks to more than " + std::to_string(RestoreBound()) +
                       " bytes, the bound of a restore (the setting MaxRestoreMegabytes)";
    if (announced != 0)
        text += ": its entries announce " + std::to_string(announced) + " bytes";
    return text;
}

// The nearest folder of `path` that exists (`path` itself, or a parent).
std::string ExistingParent(std::filesystem::path path)
{
    std::error_code ignored;
    while (!path.empty() && !std::filesystem::is_directory(path, ignored) && path != path.parent_path())
        path = path.parent_path();
    return path.empty() ? std::string(".") : path.string();
}

// Moves the complete `fresh` folder to `target`, never over an existing one (the
// application's lock held).
bool MoveIn(const std::string& fresh, const std::string& target, std::string& error)
{
    if (const int failure = Platform::MoveNoReplace(fresh, target); failure != 0) {
        error = "Unable to move the application to " + target + " : " + std::strerror(failure);
        return false;
    }
    return true;
}

constexpr char kFreshMark[] = ".new-";

// A new private folder beside `target`, hidden by its leading '.'.
bool MakeFreshFolder(const std::string& target, std::string& fresh, std::string& error)
{
    const std::filesystem::path path(target);
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + kFreshMark + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "Unable to create a folder beside " + target + " : " + std::strerror(errno);
        return false;
    }
    fresh = pattern;
    return true;
}

void RemoveQuietly(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The application's lock for `target` (its folder's name), which every start, new
// application and restore of it holds: what it finds beside the folder was left by no live
// process of the program.
std::string LockName(const std::string& target)
{
    return std::filesystem::path(target).filename().string();
}

// Removes the hidden folders that a killed making or restore of `target` left beside it; the
// caller holds the application's lock.
void RemoveAbandonedFolders(const std::string& target)
{
    const std::filesystem::path path(target);
    const std::string prefix = "." + path.filename().string() + kFreshMark;
    std::error_code error;
    for (std::filesystem::directory_iterator it(path.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // mkdtemp's six characters, nothing else.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            it->symlink_status().type() == std::filesystem::file_type::directory) {
            MyException::Log("Application", MyException::INFO,
                             MyString(wxString::FromUTF8("Removed the folder " + ShownName(it->path().string()) +
                                                         ", left by an interrupted restore")));
            RemoveQuietly(it->path().string());
        }
    }
}

// Removes what killed backups of this user's processes left (their temporary archives and
// database copies), by the record of the files the program writes: never a file it cannot
// prove its own.
void RemoveAbandonedBackupFiles()
{
    Platform::RemoveAbandonedWrittenFiles([](const std::string& path) {
        MyException::Log("Application", MyException::INFO,
                         MyString(wxString::FromUTF8("Removed the file " + ShownName(path) + ", left by an interrupted backup")));
    });
}

// What a restore knows of the archive's writer: whether its database copies need none of
// the side files beside them.
struct BackupContents {
    std::set<std::string> copies;  // the consistent database copies: their side files are left out
};

// The SQLite side files a restore never writes beside a consistent copy of a database that
// the archive holds: SQLite would take them for the copy's own and roll them in.
bool IsSideFileOf(const std::string& path, const BackupContents& contents, std::string& database)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const size_t length = std::strlen(suffix);
        if (path.size() > length && path.compare(path.size() - length, length, suffix) == 0 &&
            contents.copies.count(path.substr(0, path.size() - length)) != 0) {
            database = path.substr(0, path.size() - length);
            return true;
        }
    }
    return false;
}

// The blocks of `blockSize` bytes an empty folder takes under `parent`, as its file system
// counts them (none on a file system in memory); one when no folder can be made to tell.
uint64_t FolderBlocks(const std::string& parent, uint64_t blockSize)
{
    std::string probe = parent + "/.folder-probe-XXXXXX";
    if (mkdtemp(probe.data()) == nullptr)
        return 1;
    struct stat status;
    const bool known = stat(probe.c_str(), &status) == 0;
    rmdir(probe.c_str());
    if (!known)
        return 1;
    return (static_cast<uint64_t>(status.st_blocks) * 512 + blockSize - 1) / blockSize;
}

// The rules a backup's entries are held to, in archive order, before anything is unpacked.
class BackupJudge {
public:
    // `target`: where it is restored (empty when only checked); `files`: the paths of the
    // archive's files; `unpacking`: the judged entries are written (what is left out is then
    // logged).
    BackupJudge(const std::string& archive, const std::string& target, BackupContents contents, bool unpacking)
        : m_archive(archive), m_target(target), m_contents(std::move(contents)), m_bound(RestoreBound()), m_unpacking(unpacking)
    {
        const std::string parent = ExistingParent(target.empty() ? std::filesystem::path(archive).parent_path() : std::filesystem::path(target));
        const long nameMax = pathconf(parent.c_str(), _PC_NAME_MAX);
        m_nameMax = nameMax > 0 ? static_cast<size_t>(nameMax) : 255;
        struct statvfs disk;
        if (statvfs(parent.c_str(), &disk) == 0 && disk.f_frsize > 0)
            m_blockSize = disk.f_frsize;
        if (!target.empty())
            m_folderBlocks = FolderBlocks(parent, m_blockSize);
    }

    // What to do with an entry: Refuse, with `error`, for one that refuses the whole backup.
    // Its path is the one the unpacking writes (MyZipUtility::EntryPath).
    MyZipUtility::Admission_t Admit(const MyZipUtility::EntryInfo_t& entry, std::string& error)
    {
        const std::string shown = ShownName(entry.name);
        // The folder entry of the archive's root itself ("./", as an archiver of "." writes
        // it) names the folder the restore makes.
        if (entry.isFolder && !entry.storedAbsolute && entry.name.find("..") == std::string::npos &&
            entry.name.find_first_not_of("./") == std::string::npos)
            return MyZipUtility::Admission_t::LeaveOut;
        if (entry.placement == MyZipUtility::Placement_t::Outside)
            return Refuse("The backup " + m_archive + " holds a file outside its folder: " + shown, error);
        if (entry.placement == MyZipUtility::Placement_t::Unnamed)
            return Refuse("The backup " + m_archive + " holds a name no file can have (a zero byte): " + shown, error);
        const std::string unreadable = MyZipUtility::Unreadable(entry);
        if (!unreadable.empty())
            return Refuse("The backup " + m_archive + " is refused: its entry " + shown + " is " + unreadable, error);
        if (entry.path == "Tulvo.db3" && entry.isFolder)
            return Refuse("The backup " + m_archive + " holds a folder Tulvo.db3 instead of the database", error);
        for (size_t start = 0; start <= entry.path.size();) {
            const size_t end = std::min(entry.path.find('/', start), entry.path.size());
            if (end - start > m_nameMax)
                return Refuse("The backup " + m_archive + " is refused: the name " +
                                  ShownName(entry.path.substr(start, end - start)) + " of its entry " + shown +
                                  " is " + std::to_string(end - start) + " bytes long, more than the " +
                                  std::to_string(m_nameMax) + " bytes a name may have on the disk of " + Where(),
                              error);
            start = end + 1;
        }
        // The program names its files by their whole path, which the system bounds.
        const size_t length = (m_target.empty() ? std::string("Applications/x") : m_target).size() + 1 + entry.path.size();
        if (length >= PATH_MAX)
            return Refuse("The backup " + m_archive + " is refused: its entry " + shown + " lies too deep: its path under " +
                              Where() + " would be " + std::to_string(length) + " bytes long, more than the " +
                              std::to_string(PATH_MAX - 1) + " bytes of a path",
                          error);
        std::string database;
        if (!entry.isFolder && IsSideFileOf(entry.path, m_contents, database)) {
            if (m_unpacking)
                MyException::Log("Application", MyException::INFO,
                                 MyString(wxString::FromUTF8("The backup " + m_archive + " holds " + shown +
                                                             ", a side file of the database " + ShownName(database) +
                                                             ": left out, the database is restored as it was copied")));
            return MyZipUtility::Admission_t::LeaveOut;
        }
        m_hasDatabase = m_hasDatabase || entry.path == "Tulvo.db3";
        // What the headers announce; the unpacking counts again what really comes out.
        m_announced += entry.isFolder ? 0 : entry.announcedSize;
        // What the disk gives: whole blocks to each file, an inode to each entry.
        ++m_inodes;
        m_blocks += entry.isFolder ? m_folderBlocks : (entry.announcedSize + m_blockSize - 1) / m_blockSize;
        if (m_announced > m_bound || m_announced < entry.announcedSize)
            return Refuse(TooLargeMessage(m_archive, m_announced < entry.announcedSize ? 0 : m_announced), error);
        return MyZipUtility::Admission_t::Unpack;
    }
    bool Refused() const { return m_refused; }
    uint64_t Announced() const { return m_announced; }
    // After the last entry: false, with `error`, when the database was not among them, or,
    // with `room`, when the target's disk has no room for what they announce.
    bool Complete(bool room, std::string& error) const
    {
        if (!m_hasDatabase) {
            error = "The file " + m_archive + " is not a backup of an application (no Tulvo.db3)";
            return false;
        }
        struct statvfs disk;
        if (room && !m_target.empty() && statvfs(ExistingParent(m_target).c_str(), &disk) == 0) {
            const uint64_t free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
            const uint64_t needed = disk.f_frsize > 0 ? m_blocks * m_blockSize / disk.f_frsize : m_blocks;
            if (m_announced > free) {
                error = "The backup " + m_archive + " is refused: it unpacks to " + std::to_string(m_announced) +
                        " bytes, and the disk of " + m_target + " has " + std::to_string(free) + " bytes free";
                return false;
            }
            // Each file takes whole blocks: many small ones need more than their bytes.
            if (needed > disk.f_bavail) {
                error = "The backup " + m_archive + " is refused: its " + std::to_string(m_inodes) + " files and folders take " +
                        std::to_string(needed) + " blocks of " + std::to_string(disk.f_frsize) + " bytes, and the disk of " +
                        m_target + " has " + std::to_string(disk.f_bavail) + " blocks free";
                return false;
            }
            // File systems without a count of inodes (f_files 0) give any number.
            if (disk.f_files > 0 && m_inodes > disk.f_favail) {
                error = "The backup " + m_archive + " is refused: it holds " + std::to_string(m_inodes) +
                        " files and folders, and the disk of " + m_target + " has room for " +
                        std::to_string(disk.f_favail) + " more (free inodes)";
                return false;
            }
        }
        return true;
    }

private:
    MyZipUtility::Admission_t Refuse(const std::string& why, std::string& error)
    {
        error = why;
        m_refused = true;
        return MyZipUtility::Admission_t::Refuse;
    }
    std::string Where() const { return m_target.empty() ? std::string("the applications") : m_target; }

    std::string m_archive;
    std::string m_target;
    BackupContents m_contents;
    uint64_t m_bound = 0;
    uint64_t m_announced = 0;
    size_t m_nameMax = 255;
    uint64_t m_blockSize = 4096;
    uint64_t m_folderBlocks = 1;  // what an empty folder takes on the target's disk
    uint64_t m_blocks = 0;
    uint64_t m_inodes = 0;
    bool m_unpacking = false;
    bool m_hasDatabase = false;
    bool m_refused = false;
};

// What is wrong with a backup that cannot be read as one sound archive.
std::string Refusal(const std::string& archive, const MyZipUtility::Damaged& damage)
{
    const std::string entry = ShownName(damage.GetEntry());
    switch (damage.GetKind()) {
    case MyZipUtility::Damaged::NotAZip:
        break;
    case MyZipUtility::Damaged::DamagedDirectory:
        return "The backup " + archive + " is refused: its central directory is damaged";
    case MyZipUtility::Damaged::HeadersDisagree:
        return "The backup " + archive +
               " is refused: its central directory disagrees with the local headers of its entries (an entry named in "
               "two ways, or sized or placed otherwise) or with its end record";
    case MyZipUtility::Damaged::RepeatedName:
        return "The backup " + archive + " is refused: it holds the name " + entry + " twice";
    case MyZipUtility::Damaged::FileAndFolder:
        return "The backup " + archive + " is refused: it holds " + entry + " both as a file and as a folder";
    case MyZipUtility::Damaged::SecondEnd:
        return "The backup " + archive +
               " is refused: its comment holds a second end of archive, which other readers take for its end";
    case MyZipUtility::Damaged::MultiPart:
        return "The backup " + archive +
               " is refused: it is one part of an archive split into several parts (a multi-part archive); the program "
               "reads a backup of one part only";
    }
    return "The file " + archive + " is not a backup: it cannot be read as a zip archive";
}

// Why an entry could not be written into `target`, from the system's error.
std::string WriteRefusal(const std::string& archive, const std::string& target, const MyZipUtility::WriteFailed& failure)
{
    const std::string head = "Unable to restore the backup " + archive + " into " + target + " : ";
    const std::string entry = ShownName(failure.GetEntry());
    struct statvfs disk;
    switch (failure.Errno()) {
    case ENOSPC:
        if (statvfs(ExistingParent(target).c_str(), &disk) == 0 && disk.f_files > 0 && disk.f_favail == 0)
            return head + "the disk has no room for more files (no free inodes) at its entry " + entry;
        return head + "the disk is full";
    case EDQUOT:
        return head + "the disk quota of the user is used up at its entry " + entry;
    case ENAMETOOLONG:
        return head + "the name of its entry " + entry + " is longer than the disk takes";
    default:
        return head + "its entry " + entry + " cannot be written: " + std::strerror(failure.Errno());
    }
}

// What `archive` holds and who wrote it; empty when it cannot be read (the check then says
// why). The side files beside a database are left out only in the program's own backups,
// recognised by their mark alone (the archive's comment), beside the copies it marked. Any other
// archive (a zip of the folder made by a tool after a crash, libzip's writers included)
// restores whole, so that SQLite recovers its databases from their journals.
BackupContents ContentsOf(const MyFileSystemAccess::FileName_t& archive, int descriptor)
{
    BackupContents contents;
    try {
        const std::string comment =
            descriptor >= 0 ? MyZipUtility::ArchiveComment(descriptor, archive) : MyZipUtility::ArchiveComment(archive);
        if (comment != ConfigurableWindow::MenuAndToolBar::BackupActionTraits::kArchiveMark)
            return contents;
        const auto visit = [&](const MyZipUtility::EntryInfo_t& entry) {
            if (!entry.isFolder && entry.placement == MyZipUtility::Placement_t::Inside &&
                entry.comment == ConfigurableWindow::MenuAndToolBar::BackupActionTraits::kCopyMark)
                contents.copies.insert(entry.path);
            return true;
        };
        if (descriptor >= 0)
            MyZipUtility::ListEntries(descriptor, archive, visit);
        else
            MyZipUtility::ListEntries(archive, visit);
    } catch (const MyException&) {
        contents.copies.clear();
    }
    return contents;
}

// The checks of CheckBackupArchive, for a restore into `target` (empty: none); what the
// archive holds into `contents` when given. The archive's bytes are read from `descriptor` when
// given (a restore gives the one it unpacks from), else from the file `archive`.
bool CheckBackup(const std::string& archive, const std::string& target, std::string& error,
                 BackupContents* contents = nullptr, int descriptor = -1)
{
    MyString archivePath;
    if (!ToProgramPath(archive, archivePath, error))
        return false;
    if (descriptor < 0) {
        if (std::FILE* file = std::fopen(archive.c_str(), "rb"))
            std::fclose(file);
        else {
            error = "Unable to read the backup " + archive;
            return false;
        }
    }
    const MyFileSystemAccess::FileName_t file = MyFileSystemAccess::GetFileName(archivePath);
    BackupContents held = ContentsOf(file, descriptor);
    if (contents != nullptr)
        *contents = held;
    BackupJudge judge(archive, target, std::move(held), false);
    const auto visit = [&](const MyZipUtility::EntryInfo_t& entry) {
        return judge.Admit(entry, error) != MyZipUtility::Admission_t::Refuse;
    };
    try {
        // The judge reads no comment: a restore copies none of them.
        if (descriptor >= 0)
            MyZipUtility::ListEntries(descriptor, file, visit, false);
        else
            MyZipUtility::ListEntries(file, visit);
    } catch (const MyZipUtility::Damaged& damage) {
        error = Refusal(archive, damage);
        return false;
    } catch (const MyException& exception) {
        error = "Unable to read the backup " + archive + " : " + Describe(exception);
        return false;
    } catch (const std::bad_alloc&) {
        error = "Unable to read the backup " + archive + " : not enough memory";
        return false;
    }
    return !judge.Refused() && judge.Complete(true, error);
}

}  // namespace

std::string ApplicationsFolder(std::string& error)
{
    const char* home = std::getenv("KYL_HOME");
    if (home == nullptr || home[0] == '\0') {
        error = "KYL_HOME is not set";
        return std::string();
    }
    const std::string folder = std::string(home) + "/Applications";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "Unable to create the folder " + folder + " : " + std::strerror(errno);
        return std::string();
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "The applications' folder " + folder + " is not a folder";
        return std::string();
    }
    return folder;
}

bool CreateLocalDatabase(const std::string& script, const std::string& file, std::string& error)
{
    std::string temporary = file + ".new-XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        error = "Unable to create a file beside " + file + " : " + std::strerror(errno);
        return false;
    }
    close(descriptor);
    MyString path;
    if (!ToProgramPath(temporary, path, error)) {
        unlink(temporary.c_str());
        return false;
    }
    try {
        SQLiteDataBase database(MyFileSystemAccess::GetFileName(path));
        database.BeginTransaction();
        try {
            database.Execute(MyString::OfBytes(script.data(), static_cast<uint32_t>(script.size())));
            database.CommitTransaction();
        } catch (...) {
            database.RollbackTransaction();
            throw;
        }
    } catch (const MyException& exception) {
        unlink(temporary.c_str());
        error = "Unable to create the database " + file + " : " + Describe(exception);
        return false;
    }
    if (const int failure = Platform::MoveNoReplace(temporary, file); failure != 0) {
        error = "Unable to create the database " + file + " : " + std::strerror(failure);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CheckBackupArchive(const std::string& archive, std::string& error)
{
    return CheckBackup(archive, std::string(), error);
}

namespace {

// The application's lock for making `target`, taken, or false with `error`.
bool LockFor(const std::string& target, Platform::SingleInstanceLock& lock, std::string& error)
{
    if (lock.HeldElsewhere()) {
        error = "The application " + target + " is being made, restored or run by another process of the program";
        return false;
    }
    if (!lock.IsHeld()) {
        error = lock.Error();
        return false;
    }
    return true;
}

}  // namespace

bool CreateNewApplication(const std::string& script, const std::string& target, std::string& error)
{
    Platform::SingleInstanceLock lock(LockName(target));
    if (!LockFor(target, lock, error))
        return false;
    RemoveAbandonedFolders(target);
    std::string fresh;
    if (!MakeFreshFolder(target, fresh, error))
        return false;
    if (!CreateLocalDatabase(script, fresh + "/Tulvo.db3", error) || !MoveIn(fresh, target, error)) {
        RemoveQuietly(fresh);
        return false;
    }
    return true;
}

namespace {

// Whether `name` under `folder` is a regular file, or a link that leads to one inside `folder`.
bool InsideFile(const std::string& folder, const std::string& name)
{
    std::error_code failed;
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, failed)))
        return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, failed));
    const std::filesystem::path real = std::filesystem::canonical(path, failed);
    const std::filesystem::path root = std::filesystem::canonical(folder, failed);
    if (failed || !std::filesystem::is_regular_file(real, failed))
        return false;
    const std::string text = real.string(), top = root.string() + "/";
    return text.compare(0, top.size(), top) == 0;
}

// Replaces the link `name` under `folder` that leads to a file inside it by a copy of that
// file; nothing to do for a file, or a link that leads elsewhere (the unpacking made none).
bool OwnFileInstead(const std::string& folder, const std::string& name, std::string& error)
{
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code failed;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, failed)) || !InsideFile(folder, name))
        return true;
    const std::filesystem::path real = std::filesystem::canonical(path, failed);
    const std::filesystem::path copy = path.string() + ".link-copy";
    if (!failed && std::filesystem::copy_file(real, copy, std::filesystem::copy_options::overwrite_existing, failed) && !failed &&
        ::rename(copy.c_str(), path.c_str()) == 0)
        return true;
    error = "Unable to restore the " + name + " of the application : it is a link, and its copy cannot be made (" +
            (failed ? failed.message() : std::string(std::strerror(errno))) + ")";
    std::filesystem::remove(copy, failed);
    return false;
}

}  // namespace

namespace {

std::string OutOfMemoryMessage(const std::string& archive, const std::string& target)
{
    return "Unable to restore the backup " + archive + " into " + target + " : not enough memory";
}

}  // namespace

bool RestoreApplication(const std::string& archive, const std::string& target, std::string& error)
{
    Platform::SingleInstanceLock lock(LockName(target));
    if (!LockFor(target, lock, error))
        return false;
    // What a killed restore or backup left is removed first: its room on the disk counts.
    RemoveAbandonedFolders(target);
    RemoveAbandonedBackupFiles();
    // One open file for the check and the unpacking: what the check found (the archive's
    // mark and its database copies decide which side files are left out) is about the file
    // unpacked, even if another file takes the archive's name meanwhile.
    MyString named;
    if (!ToProgramPath(archive, named, error))
        return false;
    const int opened = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        error = "Unable to read the backup " + archive;
        return false;
    }
    struct Closed {
        int descriptor;
        ~Closed() { ::close(descriptor); }
    } closed{opened};
    // Refused before anything is made; the unpacking judges its own reading again.
    BackupContents contents;
    try {
        if (!CheckBackup(archive, target, error, &contents, opened))
            return false;
    } catch (const std::bad_alloc&) {
        error = OutOfMemoryMessage(archive, target);
        return false;
    }
    std::string fresh;
    if (!MakeFreshFolder(target, fresh, error))
        return false;
    MyString archivePath, folderPath, configPath;
    bool done = ToProgramPath(archive, archivePath, error) && ToProgramPath(fresh, folderPath, error) &&
                ToProgramPath(fresh + "/config.txt", configPath, error);
    if (done) {
        const MyFileSystemAccess::FileName_t file = MyFileSystemAccess::GetFileName(archivePath);
        try {
            BackupJudge judge(archive, target, std::move(contents), true);
            done = MyZipUtility::ExtractZipArchive(
                opened, file, folderPath, RestoreLimit(),
                [&](const MyZipUtility::EntryInfo_t& entry) { return judge.Admit(entry, error); }, false);
            if (done)
                done = judge.Complete(false, error);
            if (done) {
                // The data folder of the copy is where it now lies, whatever the saved
                // configuration named; an application that would read another is no restore.
                // A configuration that is a link (kept so by a backup of an earlier version)
                // becomes a file of its own, so that its rewrite reaches only the copy.
                done = OwnFileInstead(fresh, "config.txt", error);
                if (done && std::filesystem::is_regular_file(std::filesystem::symlink_status(fresh + "/config.txt"))) {
                    ConfigurationManager configuration(configPath, true);
                    configuration.WriteStringFromConf("General", "Data_Dir", ".");
                    try {
                        configuration.FlushFromConf();
                    } catch (const MyException&) {
                        struct statvfs disk;
                        const bool full = statvfs(ExistingParent(target).c_str(), &disk) == 0 && disk.f_bavail == 0;
                        error = "Unable to restore the backup " + archive + " into " + target +
                                (full ? " : the disk is full" : " : ") + (full ? "" : "its configuration config.txt cannot be rewritten") +
                                " (its data folder Data_Dir must name the restored application)";
                        done = false;
                    }
                }
                if (done && !InsideFile(fresh, "Tulvo.db3")) {
                    error = "The backup " + archive + " holds no Tulvo.db3";
                    done = false;
                }
            }
        } catch (const MyZipUtility::TooLarge&) {
            error = TooLargeMessage(archive, 0);
            done = false;
        } catch (const MyZipUtility::Damaged& damage) {
            error = Refusal(archive, damage);
            done = false;
        } catch (const MyZipUtility::WriteFailed& failure) {
            // Named as the backup holds it: the hidden folder it was written in is gone.
            error = WriteRefusal(archive, target, failure);
            done = false;
        } catch (const MyZipUtility::EntryDamaged& damage) {
            error = "Unable to restore the backup " + archive + " : The entry " + ShownName(damage.GetEntry()) +
                    " of the archive " + archive + " is damaged";
            done = false;
        } catch (const MyException& exception) {
            error = "Unable to restore the backup " + archive + " : " + Describe(exception);
            done = false;
        } catch (const std::bad_alloc&) {
            error = OutOfMemoryMessage(archive, target);
            done = false;
        }
    }
    if (!done || !MoveIn(fresh, target, error)) {
        RemoveQuietly(fresh);
        return false;
    }
    return true;
}

FolderChoice_t PrepareApplicationFolder(const EmbeddedPackage& package, wxWindow* parent, std::string& folder,
                                        std::string& error)
{
    const std::string applications = ApplicationsFolder(error);
    if (applications.empty())
        return FolderChoice_t::Failed;
    const std::string target = applications + "/" + package.information.name;
    {
        // What a killed restore or backup left; a running instance keeps the lock, and its
        // own.
        Platform::SingleInstanceLock lock(LockName(target));
        if (lock.IsHeld()) {
            RemoveAbandonedFolders(target);
            RemoveAbandonedBackupFiles();
        }
    }
    if (std::filesystem::is_directory(target)) {
        folder = target;
        return FolderChoice_t::Ready;
    }
    for (;;) {
        ApplicationWizard wizard(parent, package.information.name);
        if (wizard.ShowModal() != wxID_OK)
            return FolderChoice_t::Cancelled;
        std::string failure;
        const bool made = wizard.GetChoice() == ApplicationWizard::NewApplication
                              ? CreateNewApplication(package.script, target, failure)
                              : RestoreApplication(wizard.GetBackupPath(), target, failure);
        if (made) {
            folder = target;
            return FolderChoice_t::Ready;
        }
        MyException::Log("Application", MyException::ERROR, MyString(wxString::FromUTF8(failure)));
        MyMessageDialog::Box(wxString::Format("%s\n\n%s", wxString(TranslatedString("L'application n'a pas pu etre installee.")),
                                      wxString::FromUTF8(failure)),
                     wxString(TranslatedString("Installation de l'application")), wxOK | wxICON_ERROR, parent);
    }
}

}  // namespace Application
