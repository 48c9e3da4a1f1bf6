#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Platform/WrittenFileRecord.h"
#include "Utilities/ShownName.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {
namespace MenuAndToolBar {

namespace {

// Compared byte for byte with the bare name, at every level.
const char* const kBackupSkippedFiles[] = {"exceptions.log", "RIR.db3", "Quarlivex.db3", "Injection.db3"};
const char kBackupSkippedFolder[] = "ZAzavavRuntime";

// Run on each database copy, each on its own: a table the database lacks skips only its
// statement.
const char* const kBackupBookkeepingStatements[] = {
    "DELETE FROM TulvoSyncInfo",
    "DELETE FROM KylAgendaRdvSyncInfo",
    "DELETE FROM KylAgendaUserSyncInfo",
};

// The files a restore reads under these names at the folder's root.
const char kApplicationDatabase[] = "Tulvo.db3";
const char kApplicationConfiguration[] = "config.txt";

using VisitedBackupFolders = std::set<std::pair<dev_t, ino_t>>;
using Failure = BackupActionTraits::Failure;

// The files SQLite keeps beside a database: never stored beside its copy, where SQLite would
// take a journal for the copy's own and roll it in.
const char* const kDatabaseSideSuffixes[] = {"-journal", "-wal", "-shm"};

bool IsSkippedBackupFile(const std::string& name)
{
    for (const char* skipped : kBackupSkippedFiles) {
        if (name == skipped)
            return true;
    }
    return false;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The program's own databases: their copies lose their synchronisation bookkeeping.
bool IsBackupDatabaseName(const std::string& name) { return EndsWith(name, ".db3"); }

// Whether the file open as `fd` starts as an SQLite database does, whatever its name.
bool HasDatabaseHeader(int fd)
{
    static const char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char start[sizeof kHeader];
    return ::pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) && std::memcmp(start, kHeader, sizeof start) == 0;
}

// The name of the database of `databases` whose side file `name` is; empty for none.
std::string SideFileBase(const std::string& name, const std::set<std::string>& databases)
{
    for (const char* suffix : kDatabaseSideSuffixes) {
        if (!EndsWith(name, suffix))
            continue;
        const std::string base = name.substr(0, name.size() - std::strlen(suffix));
        if (databases.count(base) != 0)
            return base;
    }
    return std::string();
}

// The private copy of one database, made beside the archive being written (where there is
// room for the archive, there is for its copies), named in the record of written files
// while it lives, and removed with the files SQLite may leave beside it on every path.
class BackupDatabaseCopy {
public:
    explicit BackupDatabaseCopy(const std::string& folder)
    {
        std::string pattern = folder + "/.backup-copy-XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw Failure("Unable to create a file in " + ShownName(folder) + " for the copy of a database : " +
                          (errno == ENOSPC || errno == EDQUOT ? std::string("the disk is full") : std::string(std::strerror(errno))));
        ::close(fd);
        m_path = pattern;
        m_record = std::make_unique<Platform::WrittenFile>(m_path);
    }
    ~BackupDatabaseCopy()
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::remove((m_path + suffix).c_str());
    }
    BackupDatabaseCopy(const BackupDatabaseCopy&) = delete;
    BackupDatabaseCopy& operator=(const BackupDatabaseCopy&) = delete;

    MyString FullName() const
    {
        MyString name;
        if (!Platform::FromSystemPath(m_path, name))
            name = MyString::OfBytes(m_path.data(), static_cast<uint32_t>(m_path.size()));
        return name;
    }
    const std::string& SystemPath() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<Platform::WrittenFile> m_record;
};

// One entry of the archive to be: planned whole before anything is written. Kept small (a
// folder may hold hundreds of thousands of files): a file's system path is the data folder's
// followed by the entry's name, the walk going through the links it copies.
struct PlannedEntry {
    enum Kind : uint8_t { File, Folder, Link };
    std::string name;         // the entry's name: the names on its way as the system holds them, '/' between
    Kind kind;
    bool database;            // a ".db3" name or SQLite's header: stored as its copy when SQLite reads it as a database
    uint8_t sideSuffix;       // for a side file of a database in its folder, the length of its suffix
    int64_t modified;         // a folder's date
    uint16_t permissions = 0755;  // a folder's permission bits
};

std::string JoinEntryName(const std::string& prefix, const std::string& name)
{
    return prefix.empty() ? name : prefix + "/" + name;
}

std::string SystemError() { return std::strerror(errno); }

// Refuses, naming it, an entry the archive cannot hold as it is.
void RequireStorable(const char* kind, const std::string& name, const std::string& path)
{
    if (MyZipUtility::StorableName(name))
        return;
    const bool utf8 = CodePage::IsUtf8(name);
    throw Failure(std::string("The ") + kind + " " + ShownName(path) + " cannot be stored in the backup: its name " +
                  (utf8 ? "holds a control character" : "is not valid UTF-8") + "; rename it, then back up again");
}

enum class BackupWalk { Added, Empty, WalkedBefore };

// What a walk of the data folder shares.
struct BackupPlan {
    std::string root;                   // the data folder's real path
    VisitedBackupFolders visited;
    std::vector<PlannedEntry> entries;
    std::map<size_t, std::string> linkTexts;  // by entry: the text of each link entry
    std::vector<std::string> gone;      // files that went away while listed
    std::optional<std::pair<dev_t, ino_t>> replaced;  // the archive the backup replaces, where there is one

    void AddLink(const std::string& name, const std::string& text)
    {
        linkTexts[entries.size()] = text;
        entries.push_back(PlannedEntry{name, PlannedEntry::Link, false, 0, -1});
    }
};

// The text of a link to the folder `real` (a real path) from the folder `from` (real too),
// both under `root`, as the restore makes links: ".." components first, then names.
std::string RelativeLink(const std::string& from, const std::string& real)
{
    return std::filesystem::path(real).lexically_relative(from).string();
}

bool Inside(const std::string& root, const std::string& real)
{
    return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

// What a backup leaves out is written at the log's default threshold: a user who looks for a
// file the archive lacks finds why in the log as it is configured by default.
void LogPassedOver(const std::string& path, const std::string& why)
{
    MyException::Log("BackupAction", MyException::ERROR,
                     MyString(wxString::FromUTF8("The file " + ShownName(path) + " is " + why + ": left out of the backup")));
}

// Whether the file open as `fd` is a backup the program wrote (its archive comment is the
// mark): an earlier backup kept in the folder is not stored in the next one. Its start and its
// comment are both read through `fd`, so both are of one file whatever takes its name.
bool IsOwnBackup(int fd, const std::string& path)
{
    char start[4];
    MyString name;
    if (::pread(fd, start, sizeof start, 0) != static_cast<ssize_t>(sizeof start) || std::memcmp(start, "PK\x03\x04", 4) != 0 ||
        !Platform::FromSystemPath(path, name))
        return false;
    try {
        return MyZipUtility::ArchiveComment(fd, MyFileSystemAccess::GetFileName(name)) == BackupActionTraits::kArchiveMark;
    } catch (const MyException&) {
        return false;
    }
}

void LogGone(const std::string& path)
{
    MyException::Log("BackupAction", MyException::ERROR,
                     MyString(wxString::FromUTF8("The file " + ShownName(path) + " went away during the backup: left out")));
}

BackupWalk PlanBackupFolder(const std::string& folder, const std::string& prefix, BackupPlan& plan);

// The names in `folder` (a system path), sorted, "." and ".." left out; none, and false, for
// a folder walked before. Raises Failure for a folder that cannot be read.
bool ListBackupFolder(const std::string& folder, BackupPlan& plan, std::vector<std::string>& names)
{
    DIR* opened = ::opendir(folder.c_str());
    struct stat folderInfo;
    // An unreadable folder left out would let a backup without its files pass for complete.
    if (opened == nullptr || ::fstat(::dirfd(opened), &folderInfo) != 0) {
        const std::string why = SystemError();
        if (opened != nullptr)
            ::closedir(opened);
        throw Failure("Unable to read the directory " + ShownName(folder) + " : " + why);
    }
    // A symbolic link back up the tree would otherwise be walked without end.
    if (!plan.visited.insert({folderInfo.st_dev, folderInfo.st_ino}).second) {
        ::closedir(opened);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(opened)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int listed = errno;
    ::closedir(opened);
    if (listed != 0)
        throw Failure("Unable to read the directory " + ShownName(folder) + " : " + std::strerror(listed));
    std::sort(names.begin(), names.end());
    return true;
}

// The names of a folder by what they are, in the order listed; what is never stored (the
// skipped folder and files, the archive replaced, pipes, sockets, devices, dangling links)
// left out, logged where a user would look for it.
struct FolderNames {
    std::vector<std::string> files, folders, folderLinks, fileLinks;
};

FolderNames SortBackupNames(const std::string& folder, const std::vector<std::string>& names, const BackupPlan& plan)
{
    FolderNames sorted;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat own;
        if (::lstat(path.c_str(), &own) != 0) {
            if (errno == ENOENT)
                continue;  // gone since it was listed: nothing to leave out
            throw Failure("Unable to read the file " + ShownName(path) + " : " + SystemError());
        }
        struct stat info = own;
        if (S_ISLNK(own.st_mode) && ::stat(path.c_str(), &info) != 0) {
            // A dangling link has nothing to read; any other failure would leave a file out.
            if (errno == ENOENT || errno == ELOOP) {
                LogPassedOver(path, "a link that leads nowhere");
                continue;
            }
            throw Failure("Unable to read the file " + ShownName(path) + " : " + SystemError());
        }
        if (S_ISDIR(info.st_mode)) {
            if (name != kBackupSkippedFolder)
                (S_ISLNK(own.st_mode) ? sorted.folderLinks : sorted.folders).push_back(name);
            else
                LogPassedOver(path, "a folder of run-time files");
        } else if (S_ISREG(info.st_mode)) {
            if (plan.replaced && *plan.replaced == std::make_pair(info.st_dev, info.st_ino))
                LogPassedOver(path, "the archive this backup replaces");
            else if (IsSkippedBackupFile(name))
                LogPassedOver(path, "a file a backup never holds");
            else
                (S_ISLNK(own.st_mode) ? sorted.fileLinks : sorted.files).push_back(name);
        } else {
            // Plain files only: a pipe would never end.
            LogPassedOver(path, S_ISFIFO(info.st_mode) ? "a pipe" : S_ISSOCK(info.st_mode) ? "a socket" : "a device");
        }
    }
    return sorted;
}

// Plans the plain files of `folder` under `prefix`; true when one was added.
bool PlanBackupFiles(const std::string& folder, const std::string& prefix, const std::vector<std::string>& files,
                     BackupPlan& plan)
{
    // Which files are databases, read before their side files are judged.
    std::set<std::string> databases;
    std::vector<bool> isDatabase(files.size(), false);
    std::vector<bool> present(files.size(), true);
    std::vector<bool> ownBackup(files.size(), false);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = folder + "/" + files[i];
        RequireStorable("file", files[i], path);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            present[i] = false;
            continue;
        }
        if (fd < 0)
            throw Failure("Unable to read the file " + ShownName(path) + " : " + SystemError());
        // A database is copied whatever its name, so that the copy is consistent.
        isDatabase[i] = IsBackupDatabaseName(files[i]) || HasDatabaseHeader(fd);
        // An earlier backup kept in the folder would be held by each backup after it.
        ownBackup[i] = !isDatabase[i] && IsOwnBackup(fd, path);
        ::close(fd);
        if (ownBackup[i])
            LogPassedOver(path, "an earlier backup");
        if (isDatabase[i])
            databases.insert(files[i]);
    }
    bool added = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = folder + "/" + files[i];
        const std::string base = SideFileBase(files[i], databases);
        if (ownBackup[i])
            continue;
        if (!present[i]) {
            // A database's journal comes and goes while another connection writes; it is
            // never stored beside the database's copy anyway.
            if (base.empty()) {
                plan.gone.push_back(path);
                LogGone(path);
            }
            continue;
        }
        plan.entries.push_back(PlannedEntry{JoinEntryName(prefix, files[i]), PlannedEntry::File, isDatabase[i],
                                            static_cast<uint8_t>(base.empty() ? 0 : files[i].size() - base.size()), -1});
        added = true;
    }
    return added;
}

// A link `path` of `folder` whose target is inside the data folder is added as a link entry
// `entryName`: true; false where it leads outside, nothing where it is gone since it was
// listed.
std::optional<bool> PlanBackupLink(const std::string& folder, const std::string& path, const std::string& entryName,
                                   BackupPlan& plan)
{
    std::error_code pathFailed;
    std::error_code folderFailed;
    const std::string real = std::filesystem::canonical(path, pathFailed).string();
    const std::string here = std::filesystem::canonical(folder, folderFailed).string();
    if (pathFailed || folderFailed)
        return std::nullopt;
    if (!Inside(plan.root, real))
        return false;
    plan.AddLink(entryName, RelativeLink(here, real));
    return true;
}

// Plans the links to files of `folder` under `prefix`; true when one was added. A link to a
// file outside is stored as a copy. So are the application's database and configuration
// wherever they lead: the restore opens the database under its own name, and rewrites the
// configuration's data folder in a file of its own.
bool PlanBackupFileLinks(const std::string& folder, const std::string& prefix,
                         const std::vector<std::string>& fileLinks, BackupPlan& plan)
{
    bool added = false;
    for (const std::string& name : fileLinks) {
        const std::string path = folder + "/" + name;
        RequireStorable("file", name, path);
        const bool storedAsFile = prefix.empty() && (name == kApplicationDatabase || name == kApplicationConfiguration);
        const std::optional<bool> link =
            storedAsFile ? std::optional<bool>(false) : PlanBackupLink(folder, path, JoinEntryName(prefix, name), plan);
        if (!link)
            continue;
        if (!*link) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const bool database = fd >= 0 && (IsBackupDatabaseName(name) || HasDatabaseHeader(fd));
            if (fd >= 0)
                ::close(fd);
            plan.entries.push_back(PlannedEntry{JoinEntryName(prefix, name), PlannedEntry::File, database, 0, -1});
        }
        added = true;
    }
    return added;
}

// Plans the folder `path` as a copy under `entryName`, its entry first (restored with its
// date once its files are written); true unless it was walked before.
bool PlanBackupSubfolder(const std::string& path, const std::string& entryName, BackupPlan& plan)
{
    struct stat status;
    const bool known = ::stat(path.c_str(), &status) == 0;
    plan.entries.push_back(PlannedEntry{entryName, PlannedEntry::Folder, false, 0,
                                        known ? static_cast<int64_t>(status.st_mtim.tv_sec) : MyZipUtility::kUnknownDate,
                                        static_cast<uint16_t>(known ? status.st_mode & 01777 : 0755)});
    const BackupWalk walk = PlanBackupFolder(path, entryName, plan);
    if (walk == BackupWalk::WalkedBefore)
        plan.entries.pop_back();  // walked before: nothing was added after it
    return walk != BackupWalk::WalkedBefore;
}

// Plans the entries of `folder` (a system path) under `prefix`: Empty when the folder,
// walked for the first time, adds none; the caller then plans it as a folder entry, so that
// it is restored, empty. Reads only; raises Failure.
BackupWalk PlanBackupFolder(const std::string& folder, const std::string& prefix, BackupPlan& plan)
{
    std::vector<std::string> names;
    if (!ListBackupFolder(folder, plan, names))
        return BackupWalk::WalkedBefore;
    // Real folders first, then the links to folders: each real folder is stored under its own
    // name, whatever link to it sorts before it.
    const FolderNames sorted = SortBackupNames(folder, names, plan);
    bool added = PlanBackupFiles(folder, prefix, sorted.files, plan);
    added = PlanBackupFileLinks(folder, prefix, sorted.fileLinks, plan) || added;
    for (const std::string& name : sorted.folders) {
        const std::string path = folder + "/" + name;
        RequireStorable("folder", name, path);
        added = PlanBackupSubfolder(path, JoinEntryName(prefix, name), plan) || added;
    }
    for (const std::string& name : sorted.folderLinks) {
        const std::string path = folder + "/" + name;
        RequireStorable("folder", name, path);
        const std::string entryName = JoinEntryName(prefix, name);
        // A link inside the folder is stored as a link, the folder it leads to under its own
        // name; a folder outside, as a copy under the link's name.
        const std::optional<bool> link = PlanBackupLink(folder, path, entryName, plan);
        if (!link)
            continue;
        if (*link)
            added = true;
        else
            added = PlanBackupSubfolder(path, entryName, plan) || added;
    }
    return added ? BackupWalk::Added : BackupWalk::Empty;
}

// Whether another connection holds the database at `path` reserved for writing (SQLite's
// lock on its reserved byte): a journal beside it is then that writer's, not a hot one.
bool ReservedByAWriter(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000001;  // SQLite's reserved byte, after its pending byte
    lock.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool CopyBytes(const std::string& from, const std::string& to)
{
    std::error_code failed;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failed) && !failed;
}

// Whether the disk of `folder` has less room than `bytes`.
bool NoRoomFor(const std::string& folder, uint64_t bytes)
{
    struct statvfs disk;
    return ::statvfs(folder.c_str(), &disk) == 0 &&
           (static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < bytes + 65536 || (disk.f_files > 0 && disk.f_favail == 0));
}

enum class CopyResult { Copied, NotADatabase, Gone };

// Copies the database at `path` into `copy`, without its bookkeeping rows. NotADatabase when
// SQLite does not take the file for a database, Gone when it went away before it was read. A
// database left with a hot journal (its writer killed) is copied with that journal and the
// copy opened for writing, so that SQLite rolls it back there: the database as it was before
// the interrupted transaction, the original untouched.
CopyResult CopyBackupDatabase(const std::string& path, const BackupDatabaseCopy& copy, const std::string& folder)
{
    bool isDatabase = false;
    try {
        isDatabase = SQLiteDataBase::BackupSystemFile(path, copy.FullName());
    } catch (const MyException& failure) {
        struct stat source;
        if (::stat(path.c_str(), &source) != 0 && errno == ENOENT)
            return CopyResult::Gone;
        const uint64_t size = ::stat(path.c_str(), &source) == 0 ? static_cast<uint64_t>(source.st_size) : 0;
        if (NoRoomFor(folder, size))
            throw Failure("Unable to copy the database " + ShownName(path) + " into " + ShownName(folder) +
                          " to write the backup : the disk is full");
        struct stat journal;
        const std::string journalPath = path + "-journal";
        const bool hot = ::stat(journalPath.c_str(), &journal) == 0 && journal.st_size > 0 && !ReservedByAWriter(path);
        bool recovered = false;
        if (hot && CopyBytes(path, copy.SystemPath()) && CopyBytes(journalPath, copy.SystemPath() + "-journal")) {
            try {
                SQLiteDataBase database(MyFileSystemAccess::GetFileName(copy.FullName()));
                database.Execute(MyString("SELECT count(*) FROM sqlite_master"));
                recovered = true;
            } catch (const MyException&) {
            }
        }
        if (!recovered)
            throw Failure("Unable to copy the file " + ShownName(path) + " to write the backup : " +
                          CodePage::ToUtf8(std::string_view(failure.GetDescription().GetCString(), failure.GetDescription().Size())));
        isDatabase = true;
    }
    if (!isDatabase)
        return CopyResult::NotADatabase;
    // Only the program's own databases hold its synchronisation bookkeeping.
    if (!IsBackupDatabaseName(path))
        return CopyResult::Copied;
    SQLiteDataBase database(MyFileSystemAccess::GetFileName(copy.FullName()));
    // Only the bookkeeping tables the copy has: a missing one is no fault.
    std::set<std::string> tables;
    const MyArray<MyArray<DataBase::result_t>> rows = database.Execute(MyString("SELECT name FROM sqlite_master WHERE type = 'table'"));
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        if (rows.GetElement(i).GetSize() > 0)
            tables.insert(std::string(rows.GetElement(i).GetElement(0).value.GetCString(), rows.GetElement(i).GetElement(0).value.Size()));
    for (const char* statement : kBackupBookkeepingStatements) {
        const std::string table = std::string(statement).substr(std::strlen("DELETE FROM "));
        if (tables.count(table) != 0)
            database.Execute(MyString("%s", statement));
    }
    return CopyResult::Copied;
}

void ShowBackupMessage(wxWindow* parent, const wxString& text, long style)
{
    MyMessageDialog::Box(text, wxString(TranslatedString("Sauvegarde")), style, parent);
}

}  // namespace

namespace {

// A UTF-8 text in the program's code page, each character it cannot hold as '?'.
MyString ProgramText(const std::string& utf8)
{
    std::string bytes;
    for (const wxUniChar c : wxString::FromUTF8(utf8.data(), utf8.size())) {
        unsigned char byte = '?';
        CodePage::FromUnicode(static_cast<char32_t>(c.GetValue()), byte);
        bytes += static_cast<char>(byte);
    }
    return MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

BackupActionTraits::Failure::Failure(const std::string& text)
    : MyException("BackupAction", "WriteArchive", ProgramText(text)), m_text(text)
{
}

std::vector<std::string> BackupActionTraits::WriteArchive(const MyFileSystemAccess::FileName_t& archive,
                                                          const MyString& dataFolder)
try {
    BackupPlan plan;
    const std::string root = Platform::ToSystemPath(dataFolder);
    std::error_code ignored;
    plan.root = std::filesystem::canonical(root, ignored).string();
    const std::string archiveName = Platform::ToSystemPath(MyFileSystemAccess::GetFullName(archive));
    struct stat replaced;
    if (::stat(archiveName.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        plan.replaced = std::make_pair(replaced.st_dev, replaced.st_ino);
    PlanBackupFolder(root, std::string(), plan);
    // What the restore would refuse is refused now, while the folder can still be mended.
    const auto database = std::find_if(plan.entries.begin(), plan.entries.end(),
                                       [](const PlannedEntry& entry) { return entry.name == kApplicationDatabase; });
    if (database == plan.entries.end() || database->kind != PlannedEntry::File)
        throw Failure("The data folder " + ShownName(root) + " holds no database " + kApplicationDatabase +
                      (database == plan.entries.end() ? "" : " (a folder of that name)") +
                      ": a backup of it could not be restored");

    const size_t slash = archiveName.rfind('/');
    const std::string archiveFolder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : archiveName.substr(0, slash);
    // The copies are read when the archive is closed: they outlive it.
    std::list<BackupDatabaseCopy> copies;
    std::set<std::string> copied;               // the entries stored as copies
    std::map<std::string, std::string> copyOf;  // a copy's path: its database's
    std::vector<std::string> gone = plan.gone;
    try {
        MyZipUtility zip(archive, MyZipUtility::WriteMode, true);
        zip.SetComment(kArchiveMark);
        // Each planned name is released once its entry is added: libzip holds its own copy.
        struct Released {
            std::string& name;
            ~Released() { std::string().swap(name); }
        };
        for (size_t e = 0; e < plan.entries.size(); ++e) {
            const PlannedEntry& entry = plan.entries[e];
            const Released released{plan.entries[e].name};
            if (entry.kind == PlannedEntry::Link) {
                if (!zip.AddLink(entry.name, plan.linkTexts[e]))
                    throw Failure("Unable to add the link " + ShownName(entry.name) + " to the archive " + archiveName);
                continue;
            }
            if (entry.kind == PlannedEntry::Folder) {
                if (!zip.AddFolder(entry.name, entry.modified, entry.permissions))
                    throw Failure("Unable to add the folder " + ShownName(entry.name) + " to the archive " + archiveName);
                continue;
            }
            if (entry.sideSuffix != 0 && copied.count(entry.name.substr(0, entry.name.size() - entry.sideSuffix)) != 0)
                continue;
            const std::string path = root + "/" + entry.name;
            std::string source = path;
            std::string comment;
            if (entry.database) {
                copies.emplace_back(archiveFolder);
                const CopyResult result = CopyBackupDatabase(path, copies.back(), archiveFolder);
                if (result == CopyResult::Copied) {
                    source = copies.back().SystemPath();
                    copied.insert(entry.name);
                    copyOf[source] = path;
                    comment = kCopyMark;
                } else {
                    copies.pop_back();
                }
                if (result == CopyResult::Gone) {
                    // Left out as a plain file that goes is, under the name the user knows;
                    // its side files with it.
                    copied.insert(entry.name);
                    gone.push_back(path);
                    LogGone(path);
                    continue;
                }
            }
            try {
                if (!zip.AddFile(entry.name, source, comment))
                    throw Failure("Unable to add the file " + ShownName(path) + " to the archive " + archiveName);
            } catch (const MyZipUtility::Unreadable_t&) {
                struct stat info;
                if (source != path || ::stat(path.c_str(), &info) == 0 || errno != ENOENT)
                    throw;
                gone.push_back(path);
                LogGone(path);
            }
        }
        // The archive now names every entry: the plan is not needed while it is written.
        std::vector<PlannedEntry>().swap(plan.entries);
        zip.Close();
        for (const std::string& file : zip.LeftOut()) {
            gone.push_back(file);
            LogGone(file);
        }
    } catch (const MyZipUtility::Unreadable_t& error) {
        // A copy is named by its database, as the user knows it.
        const auto database = copyOf.find(error.GetFile());
        const std::string file = database != copyOf.end() ? database->second : error.GetFile();
        throw Failure("Unable to read the file " + ShownName(file) + " to write the archive " + archiveName);
    }
    return gone;
} catch (const std::bad_alloc&) {
    // The archive being written is discarded on the way out; the earlier one stays.
    throw Failure("Unable to write the archive " + Platform::ToSystemPath(MyFileSystemAccess::GetFullName(archive)) +
                  " : not enough memory");
}

void BackupActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data)
{
    wxWindow* parent = data.parentWindow;
    // A backup is meant to outlive the data folder: the dialog opens where the last one of this
    // run went, else in the user's documents.
    static wxString lastFolder;
    const wxString folder = !lastFolder.empty() && wxDirExists(lastFolder) ? lastFolder
                                                                            : wxStandardPaths::Get().GetDocumentsDir();
    wxFileDialog dialog(parent, "Veuillez choisir le fichier ou effectuer la sauvegarde :", folder, wxEmptyString,
                        "*.zuk", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString path = dialog.GetPath();
    // The restore lists backups by their extension. The dialog asked about the name as typed:
    // the name it becomes is asked about here.
    if (!path.Lower().EndsWith(".zuk")) {
        path += ".zuk";
        if (wxFileExists(path) &&
            MyMessageDialog::Box(wxString(TranslatedString("Ce fichier existe deja. Voulez-vous le remplacer ?")) +
                                     "\n\n" + path,
                                 wxString(TranslatedString("Sauvegarde")), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                                 parent) != wxYES)
            return;
    }
    lastFolder = wxFileName(path).GetPath();
    const MyFileSystemAccess::FileName_t archive = MyFileSystemAccess::GetFileName(MyString(path));
    // Held as the toolkit's text: a name the program's code page cannot hold stays whole.
    wxString failure;
    bool failed = true;
    std::vector<std::string> gone;
    try {
        wxBusyInfo busy(wxString("Veuillez patienter pendant la realisation de la sauvegarde"), parent);
        TulvoSynchronize::FlushAll();
        gone = WriteArchive(archive, ConfigurationManager::ReadPath(MyString("General"), MyString("Data_Dir")));
        failed = false;
    } catch (const Failure& error) {
        failure = wxString::FromUTF8(error.GetText());
    } catch (const MyException& error) {
        failure = wxString(error.GetDescription());
    } catch (const std::exception& error) {
        failure = wxString::FromUTF8(error.what());
    }
    if (failed) {
        ShowBackupMessage(parent, wxString(MyString("La sauvegarde n'a pas pu etre realisee :\n")) + failure,
                          wxOK | wxICON_ERROR);
        return;
    }
    wxString text(MyString("La sauvegarde a ete realisee avec succes"));
    if (!gone.empty()) {
        text += wxString(TranslatedString("\n\nFichiers disparus pendant la sauvegarde, laisses de cote :"));
        for (const std::string& file : gone)
            text += "\n" + wxString::FromUTF8(ShownName(file));
    }
    ShowBackupMessage(parent, text, wxOK);
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
