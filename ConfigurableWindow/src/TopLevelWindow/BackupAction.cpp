#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/ShownName.h"
#include "Utilities/Translation.h"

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

bool IsBackupDatabaseName(const std::string& name) { return EndsWith(name, ".db3"); }

// The name of the ".db3" file of `names` whose side file `name` is; empty for none.
std::string SideFileBase(const std::string& name, const std::vector<std::string>& names)
{
    for (const char* suffix : kDatabaseSideSuffixes) {
        if (!EndsWith(name, suffix))
            continue;
        const std::string base = name.substr(0, name.size() - std::strlen(suffix));
        if (IsBackupDatabaseName(base) && std::binary_search(names.begin(), names.end(), base))
            return base;
    }
    return std::string();
}

// The private copy of one database and the files SQLite may leave beside it, removed on
// every path.
class BackupDatabaseCopy {
public:
    BackupDatabaseCopy() : m_file(MyFileSystemAccess::GetTemporaryFileName("db3")) {}
    ~BackupDatabaseCopy()
    {
        const std::string path = SystemPath();
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
    }
    BackupDatabaseCopy(const BackupDatabaseCopy&) = delete;
    BackupDatabaseCopy& operator=(const BackupDatabaseCopy&) = delete;

    const MyFileSystemAccess::FileName_t& File() const { return m_file; }
    MyString FullName() const { return MyFileSystemAccess::GetFullName(m_file); }
    std::string SystemPath() const { return Platform::ToSystemPath(FullName()); }

private:
    MyFileSystemAccess::FileName_t m_file;
};

// One entry of the archive to be: planned whole before anything is written.
struct PlannedEntry {
    std::string name;    // the entry's name: the names on its way as the system holds them, '/' between
    std::string path;    // the system path of the file; empty for a folder entry
    bool database;       // a ".db3" name: stored as its copy when SQLite reads it as a database
    std::string sideOf;  // for a side file of a ".db3" file in its folder, that file's path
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

// Plans the entries of `folder` (a system path) under `prefix`: Empty when the folder,
// walked for the first time, adds none; the caller then plans it as a folder entry, so that
// it is restored, empty. Reads only; raises Failure.
BackupWalk PlanBackupFolder(const std::string& folder, const std::string& prefix, VisitedBackupFolders& visited,
                            std::vector<PlannedEntry>& plan)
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
    if (!visited.insert({folderInfo.st_dev, folderInfo.st_ino}).second) {
        ::closedir(opened);
        return BackupWalk::WalkedBefore;
    }
    std::vector<std::string> names;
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

    std::vector<std::string> files, folders;
    std::set<std::string> databases;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) {
            const int failed = errno;
            // A database's journal comes and goes while another connection writes; it is never
            // stored beside the database's copy anyway.
            if (failed == ENOENT && !SideFileBase(name, names).empty())
                continue;
            // A dangling link has nothing to read; any other failure would leave a file out.
            struct stat link;
            if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && (failed == ENOENT || failed == ELOOP))
                continue;
            throw Failure("Unable to read the file " + ShownName(path) + " : " + std::strerror(failed));
        }
        if (S_ISDIR(info.st_mode)) {
            if (name != kBackupSkippedFolder)
                folders.push_back(name);
        } else if (S_ISREG(info.st_mode) && !IsSkippedBackupFile(name)) {
            // Plain files only: a pipe would never end.
            files.push_back(name);
            if (IsBackupDatabaseName(name))
                databases.insert(name);
        }
    }

    bool added = false;
    for (const std::string& name : files) {
        const std::string path = folder + "/" + name;
        RequireStorable("file", name, path);
        const std::string base = SideFileBase(name, names);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && !base.empty())
            continue;
        if (fd < 0)
            throw Failure("Unable to read the file " + ShownName(path) + " : " + SystemError());
        ::close(fd);
        PlannedEntry entry{JoinEntryName(prefix, name), path, databases.count(name) != 0, std::string()};
        if (!base.empty() && databases.count(base) != 0)
            entry.sideOf = folder + "/" + base;
        plan.push_back(std::move(entry));
        added = true;
    }
    for (const std::string& name : folders) {
        const std::string path = folder + "/" + name;
        RequireStorable("folder", name, path);
        const std::string entryName = JoinEntryName(prefix, name);
        const size_t at = plan.size();
        const BackupWalk walk = PlanBackupFolder(path, entryName, visited, plan);
        if (walk == BackupWalk::Empty)
            plan.insert(plan.begin() + static_cast<std::ptrdiff_t>(at), PlannedEntry{entryName, std::string(), false, std::string()});
        added = added || walk != BackupWalk::WalkedBefore;
    }
    return added ? BackupWalk::Added : BackupWalk::Empty;
}

// Copies the database at `path` into `copy`, without its bookkeeping rows. False when
// SQLite does not take the file for a database.
bool CopyBackupDatabase(const std::string& path, const BackupDatabaseCopy& copy)
{
    bool isDatabase;
    try {
        isDatabase = SQLiteDataBase::BackupSystemFile(path, copy.FullName());
    } catch (const MyException&) {
        throw Failure("Unable to copy the file " + ShownName(path) + " to " + copy.SystemPath());
    }
    if (!isDatabase)
        return false;
    SQLiteDataBase database(copy.File());
    for (const char* statement : kBackupBookkeepingStatements) {
        try {
            database.Execute(MyString("%s", statement));
        } catch (const DataBase::InternalError&) {
        }
    }
    return true;
}

void ShowBackupMessage(wxWindow* parent, const wxString& text, long style)
{
    wxMessageBox(text, wxString(TranslatedString("Sauvegarde")), style, parent);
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

void BackupActionTraits::WriteArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& dataFolder)
{
    std::vector<PlannedEntry> plan;
    VisitedBackupFolders visited;
    PlanBackupFolder(Platform::ToSystemPath(dataFolder), std::string(), visited, plan);

    const std::string archiveName = Platform::ToSystemPath(MyFileSystemAccess::GetFullName(archive));
    // The copies are read when the archive is closed: they outlive it.
    std::list<BackupDatabaseCopy> copies;
    std::set<std::string> copied;
    std::map<std::string, std::string> copyOf;  // a copy's path: its database's
    try {
        MyZipUtility zip(archive, MyZipUtility::WriteMode);
        for (const PlannedEntry& entry : plan) {
            if (entry.path.empty()) {
                if (!zip.AddFolder(entry.name))
                    throw Failure("Unable to add the folder " + ShownName(entry.name) + " to the archive " + archiveName);
                continue;
            }
            if (!entry.sideOf.empty() && copied.count(entry.sideOf) != 0)
                continue;
            std::string source = entry.path;
            if (entry.database) {
                copies.emplace_back();
                if (CopyBackupDatabase(entry.path, copies.back())) {
                    source = copies.back().SystemPath();
                    copied.insert(entry.path);
                    copyOf[source] = entry.path;
                } else {
                    copies.pop_back();
                }
            }
            if (!zip.AddFile(entry.name, source))
                throw Failure("Unable to add the file " + ShownName(entry.path) + " to the archive " + archiveName);
        }
        zip.Close();
    } catch (const MyZipUtility::Unreadable_t& error) {
        // A copy is named by its database, as the person knows it.
        const auto database = copyOf.find(error.GetFile());
        const std::string file = database != copyOf.end() ? database->second : error.GetFile();
        throw Failure("Unable to read the file " + ShownName(file) + " to write the archive " + archiveName);
    }
}

void BackupActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data)
{
    wxWindow* parent = data.parentWindow;
    wxFileDialog dialog(parent, "Veuillez choisir le fichier ou effectuer la sauvegarde :", wxEmptyString,
                        wxEmptyString, "*.zuk", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const MyFileSystemAccess::FileName_t archive = MyFileSystemAccess::GetFileName(MyString(dialog.GetPath()));
    // Held as the toolkit's text: a name the program's code page cannot hold stays whole.
    wxString failure;
    bool failed = true;
    try {
        wxBusyInfo busy(wxString("Veuillez patienter pendant la realisation de la sauvegarde"), parent);
        TulvoSynchronize::FlushAll();
        WriteArchive(archive, ConfigurationManager::ReadPath(MyString("General"), MyString("Data_Dir")));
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
    ShowBackupMessage(parent, wxString(MyString("La sauvegarde a ete realisee avec succes")), wxOK);
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
