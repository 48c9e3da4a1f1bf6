#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <utility>

#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Platform/SystemPath.h"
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

bool IsSkippedBackupFile(const MyString& name)
{
    for (const char* skipped : kBackupSkippedFiles) {
        if (name == MyString("%s", skipped))
            return true;
    }
    return false;
}

bool IsBackupDatabaseName(const MyString& name)
{
    static const std::string suffix = ".db3";
    const std::string text(name.GetCString(), name.Size());
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The private copy of one database and the files SQLite may leave beside it, removed on
// every path.
class BackupDatabaseCopy {
public:
    BackupDatabaseCopy() : m_file(MyFileSystemAccess::GetTemporaryFileName("db3")) {}
    ~BackupDatabaseCopy()
    {
        const std::string path = Platform::ToSystemPath(FullName());
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
    }
    BackupDatabaseCopy(const BackupDatabaseCopy&) = delete;
    BackupDatabaseCopy& operator=(const BackupDatabaseCopy&) = delete;

    const MyFileSystemAccess::FileName_t& File() const { return m_file; }
    MyString FullName() const { return MyFileSystemAccess::GetFullName(m_file); }

private:
    MyFileSystemAccess::FileName_t m_file;
};

void AddBackupEntry(MyZipUtility& zip, const MyString& entry, const MyFileSystemAccess::FileName_t& file)
{
    if (!zip.AddToZip(entry, file))
        throw MyException("BackupAction", "AddDirectory",
                          MyString("Unable to add the file %s to the archive",
                                   MyFileSystemAccess::GetFullName(file).GetCString()));
}

// A database is archived as its copy without bookkeeping rows; a file SQLite does not take
// for a database, as its bytes.
void AddBackupDatabaseEntry(MyZipUtility& zip, const MyString& entry, const MyFileSystemAccess::FileName_t& file)
{
    BackupDatabaseCopy copy;
    if (!SQLiteDataBase::BackupFile(MyFileSystemAccess::GetFullName(file), copy.FullName())) {
        AddBackupEntry(zip, entry, file);
        return;
    }
    {
        SQLiteDataBase database(copy.File());
        for (const char* statement : kBackupBookkeepingStatements) {
            try {
                database.Execute(MyString("%s", statement));
            } catch (const DataBase::InternalError&) {
            }
        }
    }
    AddBackupEntry(zip, entry, copy.File());
}

MyString JoinBackupEntryName(const MyString& prefix, const MyString& name)
{
    if (prefix.Size() == 0)
        return name;
    return MyString("%s/%s", prefix.GetCString(), name.GetCString());
}

enum class BackupWalk { Added, Empty, WalkedBefore };

// Empty when the folder, walked for the first time, added no entry: the caller then adds it
// as a folder entry, so that it is restored, empty.
BackupWalk AddBackupFolder(MyZipUtility& zip, const MyString& folder, const MyString& prefix, VisitedBackupFolders& visited)
{
    const std::string systemFolder = Platform::ToSystemPath(folder);
    struct stat folderInfo;
    DIR* opened = ::opendir(systemFolder.c_str());
    // The listings give an unreadable folder as an empty one: a backup without its files
    // would pass for complete.
    if (opened == nullptr || ::stat(systemFolder.c_str(), &folderInfo) != 0) {
        if (opened != nullptr)
            ::closedir(opened);
        throw MyException("BackupAction", "AddDirectory",
                          MyString("Unable to read the directory %s", folder.GetCString()));
    }
    ::closedir(opened);
    // A symbolic link back up the tree would otherwise be walked without end.
    if (!visited.insert({folderInfo.st_dev, folderInfo.st_ino}).second)
        return BackupWalk::WalkedBefore;
    bool added = false;

    const MyArray<MyString> files = MyFileSystemAccess::ListFiles(folder);
    for (uint32_t i = 0; i < files.GetSize(); ++i) {
        const MyString& name = files.GetElement(i);
        if (IsSkippedBackupFile(name))
            continue;
        const MyFileSystemAccess::FileName_t file{name, folder};
        // Plain files only: a pipe would never end, a dangling link has nothing to read.
        struct stat fileInfo;
        if (::stat(Platform::ToSystemPath(MyFileSystemAccess::GetFullName(file)).c_str(), &fileInfo) != 0 ||
            !S_ISREG(fileInfo.st_mode))
            continue;
        const MyString entry = JoinBackupEntryName(prefix, name);
        if (IsBackupDatabaseName(name))
            AddBackupDatabaseEntry(zip, entry, file);
        else
            AddBackupEntry(zip, entry, file);
        added = true;
    }

    const MyArray<MyString> folders = MyFileSystemAccess::ListDirectories(folder);
    for (uint32_t i = 0; i < folders.GetSize(); ++i) {
        const MyString& name = folders.GetElement(i);
        if (name == MyString("%s", kBackupSkippedFolder))
            continue;
        const MyString child("%s%s%s", folder.GetCString(), MyFileSystemAccess::GetFileSeparator().GetCString(),
                             name.GetCString());
        const MyString entry = JoinBackupEntryName(prefix, name);
        const BackupWalk walk = AddBackupFolder(zip, child, entry, visited);
        if (walk == BackupWalk::Empty && !zip.AddFolderToZip(entry))
            throw MyException("BackupAction", "AddDirectory",
                              MyString("Unable to add the folder %s to the archive", child.GetCString()));
        added = added || walk != BackupWalk::WalkedBefore;
    }
    return added ? BackupWalk::Added : BackupWalk::Empty;
}

void ShowBackupMessage(wxWindow* parent, const MyString& text, long style)
{
    wxMessageBox(wxString(text), wxString(TranslatedString("Sauvegarde")), style, parent);
}

}  // namespace

void BackupActionTraits::WriteArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& dataFolder)
{
    MyZipUtility zip(archive, MyZipUtility::WriteMode);
    AddDirectory(zip, dataFolder, MyString());
    zip.Close();
}

void BackupActionTraits::AddDirectory(MyZipUtility& zip, const MyString& folder, const MyString& prefix)
{
    VisitedBackupFolders visited;
    AddBackupFolder(zip, folder, prefix, visited);
}

void BackupActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data)
{
    wxWindow* parent = data.parentWindow;
    wxFileDialog dialog(parent, "Veuillez choisir le fichier ou effectuer la sauvegarde :", wxEmptyString,
                        wxEmptyString, "*.zuk", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const MyFileSystemAccess::FileName_t archive = MyFileSystemAccess::GetFileName(MyString(dialog.GetPath()));
    MyString failure;
    try {
        wxBusyInfo busy(wxString("Veuillez patienter pendant la realisation de la sauvegarde"), parent);
        TulvoSynchronize::FlushAll();
        WriteArchive(archive, ConfigurationManager::ReadPath(MyString("General"), MyString("Data_Dir")));
    } catch (const MyException& error) {
        failure = error.GetDescription();
    } catch (const std::exception& error) {
        failure = MyString("%s", error.what());
    }
    if (failure.Size() != 0) {
        ShowBackupMessage(parent, MyString("La sauvegarde n'a pas pu etre realisee :\n%s", failure.GetCString()),
                          wxOK | wxICON_ERROR);
        return;
    }
    ShowBackupMessage(parent, MyString("La sauvegarde a ete realisee avec succes"), wxOK);
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
