#include "ConfigurableWindow/src/Application/ApplicationFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Application/ApplicationWizard.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Translation.h"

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

// What a restored backup may unpack to: "MaxRestoreMegabytes" in all, and past 16 MiB no more
// than 100 times the archive's size (a run of zeros deflates a thousandfold; a database or
// documents far less).
MyZipUtility::InflateLimit_t RestoreLimit()
{
    constexpr uint64_t kMegabyte = 1048576;
    MyZipUtility::InflateLimit_t limit;
    limit.totalBytes = 16384 * kMegabyte;
    limit.ratio = 100;
    limit.graceBytes = 16 * kMegabyte;
    try {
        if (ConfigurationManager::KeyExists("General", "MaxRestoreMegabytes")) {
            const int32_t value = ConfigurationManager::ReadLong("General", "MaxRestoreMegabytes");
            if (value >= 1)
                limit.totalBytes = static_cast<uint64_t>(value) * kMegabyte;
        }
    } catch (const MyException&) {
        // No readable setting: the default holds.
    }
    return limit;
}

// The refusal of a backup that unpacks past its bound.
std::string TooLargeMessage(const std::string& archive)
{
    std::error_code ignored;
    const uint64_t bound = RestoreLimit().For(std::filesystem::file_size(archive, ignored));
    return "The backup " + archive + " is refused: it unpacks to more than " + std::to_string(bound) + " bytes";
}

// Moves the complete `fresh` folder to `target`, never over an existing one.
bool MoveIn(const std::string& fresh, const std::string& target, std::string& error)
{
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        error = "Unable to move the application to " + target + " : " + std::strerror(errno);
        return false;
    }
    return true;
}

// A new private folder beside `target`, hidden by its leading '.'.
bool MakeFreshFolder(const std::string& target, std::string& fresh, std::string& error)
{
    const std::filesystem::path path(target);
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".new-XXXXXX")).string();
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

// The rules a backup's entries are held to, in archive order, before anything is unpacked.
class BackupJudge {
public:
    explicit BackupJudge(const std::string& archive) : m_archive(archive)
    {
        std::error_code ignored;
        m_bound = RestoreLimit().For(std::filesystem::file_size(archive, ignored));
    }

    // False, with `error`, for an entry that refuses the whole backup. Its path is the one
    // the unpacking writes (MyZipUtility::EntryPath).
    bool Admit(const MyZipUtility::EntryInfo_t& entry, std::string& error)
    {
        if (entry.placement == MyZipUtility::Placement_t::Outside)
            return Refuse("The backup " + m_archive + " holds a file outside its folder: " + entry.name, error);
        if (entry.placement == MyZipUtility::Placement_t::Unnamed)
            return Refuse("The backup " + m_archive + " holds a name the program cannot use: " + entry.name, error);
        const std::string unreadable = MyZipUtility::Unreadable(entry);
        if (!unreadable.empty())
            return Refuse("The backup " + m_archive + " is refused: its entry " + entry.name + " is " + unreadable, error);
        if (entry.path == "Tulvo.db3" && entry.isFolder)
            return Refuse("The backup " + m_archive + " holds a folder Tulvo.db3 instead of the database", error);
        m_hasDatabase = m_hasDatabase || entry.path == "Tulvo.db3";
        // What the headers announce; the unpacking counts again what really comes out.
        m_announced += entry.isFolder ? 0 : entry.announcedSize;
        if (m_announced > m_bound || m_announced < entry.announcedSize)
            return Refuse(TooLargeMessage(m_archive), error);
        return true;
    }
    bool Refused() const { return m_refused; }
    // After the last entry: false, with `error`, when the database was not among them.
    bool Complete(std::string& error) const
    {
        if (m_hasDatabase)
            return true;
        error = "The file " + m_archive + " is not a backup of an application (no Tulvo.db3)";
        return false;
    }

private:
    bool Refuse(const std::string& why, std::string& error)
    {
        error = why;
        m_refused = true;
        return false;
    }

    std::string m_archive;
    uint64_t m_bound = 0;
    uint64_t m_announced = 0;
    bool m_hasDatabase = false;
    bool m_refused = false;
};

// What is wrong with a backup that cannot be read as one sound archive.
std::string Refusal(const std::string& archive, const MyZipUtility::Damaged& damage)
{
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
        return "The backup " + archive + " is refused: it holds the name " + damage.GetEntry() + " twice";
    case MyZipUtility::Damaged::SecondEnd:
        return "The backup " + archive +
               " is refused: its comment holds a second end of archive, which other readers take for its end";
    }
    return "The file " + archive + " is not a backup: it cannot be read as a zip archive";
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
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0) {
        error = "Unable to create the database " + file + " : " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CheckBackupArchive(const std::string& archive, std::string& error)
{
    MyString archivePath;
    if (!ToProgramPath(archive, archivePath, error))
        return false;
    if (std::FILE* file = std::fopen(archive.c_str(), "rb"))
        std::fclose(file);
    else {
        error = "Unable to read the backup " + archive;
        return false;
    }
    BackupJudge judge(archive);
    try {
        MyZipUtility::ListEntries(MyFileSystemAccess::GetFileName(archivePath),
                                  [&](const MyZipUtility::EntryInfo_t& entry) { return judge.Admit(entry, error); });
    } catch (const MyZipUtility::Damaged& damage) {
        error = Refusal(archive, damage);
        return false;
    } catch (const MyException&) {
        error = "Unable to read the backup " + archive;
        return false;
    }
    return !judge.Refused() && judge.Complete(error);
}

bool CreateNewApplication(const std::string& script, const std::string& target, std::string& error)
{
    std::string fresh;
    if (!MakeFreshFolder(target, fresh, error))
        return false;
    if (!CreateLocalDatabase(script, fresh + "/Tulvo.db3", error) || !MoveIn(fresh, target, error)) {
        RemoveQuietly(fresh);
        return false;
    }
    return true;
}

bool RestoreApplication(const std::string& archive, const std::string& target, std::string& error)
{
    // Refused before anything is made; the unpacking judges its own reading again.
    if (!CheckBackupArchive(archive, error))
        return false;
    std::string fresh;
    if (!MakeFreshFolder(target, fresh, error))
        return false;
    MyString archivePath, folderPath, configPath;
    bool done = ToProgramPath(archive, archivePath, error) && ToProgramPath(fresh, folderPath, error) &&
                ToProgramPath(fresh + "/config.txt", configPath, error);
    if (done) {
        try {
            BackupJudge judge(archive);
            done = MyZipUtility::ExtractZipArchive(
                MyFileSystemAccess::GetFileName(archivePath), folderPath, RestoreLimit(),
                [&](const MyZipUtility::EntryInfo_t& entry) { return judge.Admit(entry, error); });
            if (done) {
                // The data folder of the copy is where it now lies, whatever the saved
                // configuration named.
                if (std::filesystem::exists(fresh + "/config.txt")) {
                    ConfigurationManager configuration(configPath, true);
                    configuration.WriteStringFromConf("General", "Data_Dir", ".");
                }
                done = std::filesystem::is_regular_file(std::filesystem::symlink_status(fresh + "/Tulvo.db3"));
                if (!done)
                    error = "The backup " + archive + " holds no Tulvo.db3";
            }
        } catch (const MyZipUtility::TooLarge&) {
            error = TooLargeMessage(archive);
            done = false;
        } catch (const MyZipUtility::Damaged& damage) {
            error = Refusal(archive, damage);
            done = false;
        } catch (const MyFileSystemAccess::NoSpace&) {
            // The file named by the failure was in the folder now removed.
            error = "Unable to restore the backup " + archive + " into " + target + " : the disk is full";
            done = false;
        } catch (const MyException& exception) {
            error = "Unable to restore the backup " + archive + " : " + Describe(exception);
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
        wxMessageBox(wxString::Format("%s\n\n%s", wxString(TranslatedString("L'application n'a pas pu etre installee.")),
                                      wxString::FromUTF8(failure)),
                     wxString(TranslatedString("Installation de l'application")), wxOK | wxICON_ERROR, parent);
    }
}

}  // namespace Application
