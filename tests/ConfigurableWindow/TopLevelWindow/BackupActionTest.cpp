// The backup action built through the registry and run as a menu runs it, under the test
// command's X server: the archive of a real data folder (a "Tulvo.db3" made by the packaged
// script beside files of every kind), read back entry by entry, its database copies opened
// with sqlite3; failures injected with a file-size limit and a lock held by another
// connection.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"
#include "tests/Utilities/SwapAtOpen.h"
#include "tests/Utilities/ZipBytes.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace backupactiontest {

namespace fs = std::filesystem;
using ConfigurableWindow::MenuAndToolBar::BackupAction;
using ConfigurableWindow::MenuAndToolBar::ActionHandlerManager;
using Data = ConfigurableWindow::TopLevelWindow::ActionCallbackData_t;

constexpr const char* kSuccess = "La sauvegarde a ete realisee avec succes";
const std::string kFailurePrefix = "La sauvegarde n'a pas pu etre realisee :\n";

// The save dialog as the action must show it, answered by choosing a file.
class BackupFileChoice : public guitest::ChooseFile {
public:
    using ChooseFile::ChooseFile;

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().ToStdString(), "Veuillez choisir le fichier ou effectuer la sauvegarde :");
        EXPECT_EQ(dialog->GetWildcard().ToStdString(), "*.zuk");
        EXPECT_TRUE(dialog->HasFlag(wxFD_SAVE));
        EXPECT_TRUE(dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
        return ChooseFile::OnInvoked(dialog);
    }
};

// Records the text of one message box, answering OK.
class MessageText : public guitest::AnyMessageBox<MessageText> {
public:
    explicit MessageText(std::string& text) : m_text(&text) {}
    int Answer(const guitest::ShownBox& box) const
    {
        EXPECT_EQ(box.caption, "Sauvegarde");
        *m_text = box.message;
        return wxID_OK;
    }

private:
    std::string* m_text;
};

// The entries of an archive, in their order, with their bytes, as the program reads them back;
// the zip tool finds it sound too (it calls one without entries empty, not sound).
std::vector<std::pair<std::string, std::string>> ReadArchive(const fs::path& archive)
{
    std::vector<std::pair<std::string, std::string>> entries;
    const Buffer bytes = MyFileSystemAccess::LoadFile(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())));
    MyZipUtility::ReadEntries(bytes, UINT64_MAX, [&](const MyZipUtility::EntryInfo_t& entry, Buffer& data) {
        entries.emplace_back(entry.name, std::string(reinterpret_cast<const char*>(data.GetDataPtr()), data.GetSize()));
        return true;
    });
    if (!entries.empty()) {
        EXPECT_EQ(std::system(("unzip -tq '" + archive.string() + "' > /dev/null").c_str()), 0) << archive;
    }
    return entries;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.first);
    return names;
}

// Whether `path` names a file whose bytes SQLite reads as a database.
std::string OneValue(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value = "<error>";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        else
            value = std::string("<error> ") + sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

void Exec(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Incompressible bytes.
std::string Noise(size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

class BackupActionTest : public TopLevelWindowTest {
protected:
    void SetUp() override
    {
        TopLevelWindowTest::SetUp();
        BackupAction::Register();
        // The archives and the copies read back live outside the data folder.
        m_outside = DataDir().string() + "-out";
        fs::create_directories(m_outside);
        m_frame = new toplevelwindowtest::RecordingFrame(false);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        guitest::ProcessPendingEvents();
        TopLevelWindowTest::TearDown();
    }

    // The action as a designer makes it: the type chosen in the registry's list.
    Buffer CreateAction()
    {
        Buffer action;
        const MyString message = TranslatedString("Veuillez choisir le type d'action souhaitee :");
        const MyString caption = TranslatedString("Selection d'une action");
        bool created = false;
        wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(m_frame, action),
                      guitest::Choice(wxString(caption).utf8_string(), wxString(message).utf8_string(),
                                      {"Sauvegarde"}, 0));
        EXPECT_TRUE(created);
        // No configuration: the action word, the id and an empty handler data.
        Buffer expected(100);
        expected << ActionHandlerManager::ACTION_WORD << static_cast<uint32_t>(-1) << uint32_t{0};
        EXPECT_EQ(action, expected);
        return action;
    }

    // Runs the action from the host's menus, choosing `archive`; the text of the closing
    // message.
    std::string RunBackup(const fs::path& archive)
    {
        const Buffer action = CreateAction();
        std::string message;
        wxTEST_DIALOG(ActionHandlerManager::GetCallback(action)(Data(nullptr, m_frame, m_frame, DbId(DbId::INVALID_ID))),
                      BackupFileChoice(archive.string()), MessageText(message));
        return message;
    }

    fs::path Outside(const std::string& name) const { return m_outside / name; }

    // A database entry written out and opened with sqlite3: the value of `sql`.
    std::string InCopy(const std::string& bytes, const std::string& sql)
    {
        const fs::path copy = Outside("copy-" + std::to_string(m_copies++) + ".db3");
        WriteFileBytes(copy, bytes);
        return OneValue(copy, sql);
    }

    // The database copies left in the private temporary folder.
    static std::vector<std::string> TemporaryFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(MyFileSystemAccess::GetTemporaryDirectory().GetCString())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".db3") != std::string::npos)
                names.push_back(name);
        }
        return names;
    }

    toplevelwindowtest::RecordingFrame* m_frame = nullptr;
    fs::path m_outside;
    int m_copies = 0;
};

// What the archive holds of each kind of name, at the top and below: skipped names compared
// with case, databases copied without their bookkeeping rows, the rest as they are.
TEST_F(BackupActionTest, ArchiveHoldsEveryPlainFileButTheSkippedOnes)
{
    Db();
    const fs::path data = DataDir();
    const std::string agenda = (data / "agenda.db3").string();
    Exec(agenda, "CREATE TABLE KylAgendaRdvSyncInfo (a); INSERT INTO KylAgendaRdvSyncInfo VALUES (1);"
                 "CREATE TABLE KylAgendaUserSyncInfo (a); INSERT INTO KylAgendaUserSyncInfo VALUES (2);"
                 "CREATE TABLE Rdv (a); INSERT INTO Rdv VALUES (3);");
    Exec(data / "rir.db3", "CREATE TABLE TulvoSyncInfo (a); INSERT INTO TulvoSyncInfo VALUES (1);");
    Exec(data / "Upper.DB3", "CREATE TABLE TulvoSyncInfo (a); INSERT INTO TulvoSyncInfo VALUES (1);");
    for (const char* skipped : {"exceptions.log", "RIR.db3", "Quarlivex.db3", "Injection.db3"})
        WriteFileBytes(data / skipped, "skipped");
    WriteFileBytes(data / "notes.txt", "notes");
    WriteFileBytes(data / "text.db3", std::string(700, 't'));
    WriteFileBytes(data / "empty.db3", "");
    fs::create_directories(data / "Patients" / "Scans");
    fs::create_directories(data / "Patients" / "ZAzavavRuntime");
    fs::create_directories(data / "ZAzavavRuntime" / "inner");
    fs::create_directories(data / "zazavavruntime");
    WriteFileBytes(data / "Patients" / "RIR.db3", "skipped");
    WriteFileBytes(data / "Patients" / "letter.txt", "letter");
    WriteFileBytes(data / "Patients" / "Scans" / "scan.bin", Noise(3000));
    WriteFileBytes(data / "Patients" / "ZAzavavRuntime" / "runtime.bin", "skipped");
    WriteFileBytes(data / "ZAzavavRuntime" / "inner" / "runtime.bin", "skipped");
    WriteFileBytes(data / "zazavavruntime" / "kept.txt", "kept");
    // Not plain files: a pipe would block the read for ever, a dangling link has no content.
    ASSERT_EQ(mkfifo((data / "pipe").c_str(), 0600), 0);
    fs::create_symlink(data / "absent", data / "dangling");
    std::map<std::string, std::string> live;
    for (const char* name : {"Tulvo.db3", "agenda.db3", "rir.db3", "Upper.DB3"})
        live[name] = ReadFileBytes(data / name);

    const fs::path archive = Outside("backup.zuk");
    EXPECT_EQ(RunBackup(archive), kSuccess);

    const auto entries = ReadArchive(archive);
    std::map<std::string, std::string> bytes(entries.begin(), entries.end());
    std::vector<std::string> names = Names(entries);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Patients/", "Patients/Scans/", "Patients/Scans/scan.bin", "Patients/letter.txt",
                                                "Tulvo.db3", "Upper.DB3", "agenda.db3", "empty.db3", "notes.txt", "rir.db3",
                                                "text.db3", "zazavavruntime/", "zazavavruntime/kept.txt"}));
    // A folder's files come before its sub-folders, each folder's entry before what it holds.
    const auto position = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    for (const char* file : {"Tulvo.db3", "notes.txt", "text.db3"})
        EXPECT_LT(position(file), position("Patients/letter.txt")) << file;
    EXPECT_LT(position("Patients/letter.txt"), position("Patients/Scans/scan.bin"));
    EXPECT_LT(position("Patients/"), position("Patients/letter.txt"));
    EXPECT_LT(position("Patients/Scans/"), position("Patients/Scans/scan.bin"));

    const struct {
        const char* entry;
        const char* sql;
        const char* expected;
    } copies[] = {
        {"Tulvo.db3", "SELECT count(*) FROM TulvoSyncInfo", "0"},
        {"Tulvo.db3", "PRAGMA integrity_check", "ok"},
        {"agenda.db3", "SELECT count(*) FROM KylAgendaRdvSyncInfo", "0"},
        {"agenda.db3", "SELECT count(*) FROM KylAgendaUserSyncInfo", "0"},
        {"agenda.db3", "SELECT a FROM Rdv", "3"},
        {"rir.db3", "SELECT count(*) FROM TulvoSyncInfo", "0"},
        // A database by its contents is copied too, its bookkeeping kept: not the program's name.
        {"Upper.DB3", "SELECT count(*) FROM TulvoSyncInfo", "1"},
        {"Upper.DB3", "PRAGMA integrity_check", "ok"},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(std::string(c.entry) + ": " + c.sql);
        EXPECT_EQ(InCopy(bytes[c.entry], c.sql), c.expected);
    }
    const struct {
        const char* entry;
        std::string expected;
    } asTheyAre[] = {
        {"text.db3", std::string(700, 't')},
        {"empty.db3", ""},
        {"notes.txt", "notes"},
        {"Patients/Scans/scan.bin", Noise(3000)},
        {"zazavavruntime/kept.txt", "kept"},
    };
    for (const auto& c : asTheyAre)
        EXPECT_EQ(bytes[c.entry], c.expected) << c.entry;

    // The live files are only read.
    for (const auto& [name, before] : live)
        EXPECT_EQ(ReadFileBytes(data / name), before) << name;
    EXPECT_EQ(One("SELECT count(*) FROM TulvoSyncInfo"), "1");
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

// A document of the data folder that begins as an archive does, its end announcing a directory
// of 1 GiB it does not hold (a sparse file): stored as it is, the backup's look at it (an
// earlier backup is left out) reading its end, not what it announces.
TEST_F(BackupActionTest, ADamagedDocumentCostsTheBackupALookAtItsEnd)
{
    Db();
    constexpr uint64_t kSize = uint64_t{1} << 30;
    const std::string sound = zipbytes::Build({{"word/document.xml", "<w/>"}});
    const std::string head = sound.substr(0, sound.size() - zipbytes::Archive::kEndSize);
    const uint64_t directory = head.size() - (46 + 17);
    const std::string end = zipbytes::Archive::EndRecord(1, kSize - zipbytes::Archive::kEndSize - directory, directory, 0);
    const fs::path document = DataDir() / "report.docx";
    {
        std::ofstream file(document, std::ios::binary);
        file.write(head.data(), static_cast<std::streamsize>(head.size()));
        file.seekp(static_cast<std::streamoff>(kSize - end.size()));
        file.write(end.data(), static_cast<std::streamsize>(end.size()));
    }
    ASSERT_EQ(fs::file_size(document), kSize);
    const auto field = [](const char* name) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.compare(0, std::strlen(name), name) == 0)
                return std::stol(line.substr(std::strlen(name)));
        return 0L;
    };
    std::ofstream("/proc/self/clear_refs") << "5";
    const long start = field("VmRSS:");
    const fs::path archive = Outside("backup.zuk");
    EXPECT_EQ(RunBackup(archive), kSuccess);
    EXPECT_LT(field("VmHWM:") - start, 128L * 1024);
    std::vector<std::string> names;
    MyZipUtility::ListEntries(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())),
                              [&](const MyZipUtility::EntryInfo_t& entry) { return names.push_back(entry.name), true; });
    EXPECT_NE(std::find(names.begin(), names.end(), "report.docx"), names.end());
}

// A folder whose backup its restore would refuse (no database, or a folder in its place) is
// refused before anything is written, with the reason.
TEST_F(BackupActionTest, AFolderWithoutTheDatabaseIsRefusedWithTheReason)
{
    Db();
    const fs::path empty = Outside("empty-data");
    const struct {
        const char* what;
        bool folder;
        std::string shown;
    } cases[] = {
        {"an empty folder", false, "The data folder " + empty.string() + " holds no database Tulvo.db3: a backup of it could not be restored"},
        {"a folder in its place", true,
         "The data folder " + empty.string() + " holds no database Tulvo.db3 (a folder of that name): a backup of it could not be restored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(empty);
        fs::create_directories(empty);
        if (c.folder)
            fs::create_directories(empty / "Tulvo.db3");
        ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", empty.c_str()));
        const fs::path archive = Outside("backup.zuk");
        EXPECT_EQ(RunBackup(archive), kFailurePrefix + c.shown);
        EXPECT_FALSE(fs::exists(archive));
    }
}

TEST_F(BackupActionTest, CancelledChoiceDoesNothing)
{
    Db();
    ConfigurableWindowTableTypeAccess type;
    type.Save(true);
    type.SetDisplayOrder(Int32(9));
    const Buffer action = CreateAction();
    const fs::path archive = Outside("backup.zuk");
    wxTEST_DIALOG(ActionHandlerManager::GetCallback(action)(Data(nullptr, m_frame, m_frame, DbId(DbId::INVALID_ID))),
                  guitest::ChooseFile(archive.string(), wxID_CANCEL));
    EXPECT_FALSE(fs::exists(archive));
    // Not even the flush ran.
    EXPECT_NE(One("SELECT DisplayOrder FROM ConfigurableWindowTableType"), "9");
}

// The save dialog answered with `path`, the folder it opened in kept.
class ChooseFileFrom : public BackupFileChoice {
public:
    ChooseFileFrom(const std::string& path, std::string& folder) : BackupFileChoice(path), m_folder(&folder) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        *m_folder = dialog->GetDirectory().utf8_string();
        return BackupFileChoice::OnInvoked(dialog);
    }

private:
    std::string* m_folder;
};

// Answers the question whether to replace a file, keeping its text.
class ReplaceQuestion : public guitest::AnyMessageBox<ReplaceQuestion> {
public:
    ReplaceQuestion(int answer, std::string& text) : m_answer(answer), m_text(&text) {}
    int Answer(const guitest::ShownBox& box) const
    {
        EXPECT_EQ(box.caption, "Sauvegarde");
        EXPECT_TRUE(box.yesNo);
        *m_text = box.message;
        return m_answer;
    }

private:
    int m_answer;
    std::string* m_text;
};

// A name typed without the backups' extension gets it, so that the restore's list shows the
// backup; over a file of the name it becomes, the user is asked first. The dialog opens
// outside the data folder, then where the last backup went.
TEST_F(BackupActionTest, TheBackupIsNamedAndPlacedForTheRestoreToFindIt)
{
    Db();
    const Buffer action = CreateAction();
    const auto run = [&](const fs::path& chosen, std::string& folder) {
        std::string message;
        wxTEST_DIALOG(ActionHandlerManager::GetCallback(action)(Data(nullptr, m_frame, m_frame, DbId(DbId::INVALID_ID))),
                      ChooseFileFrom(chosen.string(), folder), MessageText(message));
        EXPECT_EQ(message, kSuccess);
    };
    std::string folder;
    run(Outside("b1"), folder);
    const std::string data = fs::weakly_canonical(DataDir()).string();
    EXPECT_NE(fs::weakly_canonical(folder).string().rfind(data, 0), 0u) << folder << " inside " << data;
    EXPECT_TRUE(fs::exists(Outside("b1.zuk")));
    EXPECT_FALSE(fs::exists(Outside("b1")));
    EXPECT_FALSE(ReadArchive(Outside("b1.zuk")).empty());

    // The extension in any case is the backups' own.
    run(Outside("b2.ZUK"), folder);
    EXPECT_EQ(folder, m_outside.string());
    EXPECT_TRUE(fs::exists(Outside("b2.ZUK")));
    EXPECT_FALSE(fs::exists(Outside("b2.ZUK.zuk")));

    // "b1" again: No keeps the archive there, Yes replaces it.
    WriteFileBytes(Outside("b1.zuk"), "kept");
    std::string question;
    wxTEST_DIALOG(ActionHandlerManager::GetCallback(action)(Data(nullptr, m_frame, m_frame, DbId(DbId::INVALID_ID))),
                  ChooseFileFrom(Outside("b1").string(), folder), ReplaceQuestion(wxID_NO, question));
    EXPECT_NE(question.find(Outside("b1.zuk").string()), std::string::npos) << question;
    EXPECT_EQ(ReadFileBytes(Outside("b1.zuk")), "kept");
    std::string message;
    wxTEST_DIALOG(ActionHandlerManager::GetCallback(action)(Data(nullptr, m_frame, m_frame, DbId(DbId::INVALID_ID))),
                  ChooseFileFrom(Outside("b1").string(), folder), ReplaceQuestion(wxID_YES, question),
                  MessageText(message));
    EXPECT_EQ(message, kSuccess);
    EXPECT_FALSE(ReadArchive(Outside("b1.zuk")).empty());
}

// The rows a window still holds are in the archive's copy: the flush runs first.
TEST_F(BackupActionTest, PendingRowsAreWrittenBeforeTheCopy)
{
    Db();
    ConfigurableWindowTableTypeAccess type;
    type.Save(true);
    type.SetDisplayOrder(Int32(9));
    const fs::path archive = Outside("backup.zuk");
    EXPECT_EQ(RunBackup(archive), kSuccess);
    const auto entries = ReadArchive(archive);
    ASSERT_EQ(Names(entries), std::vector<std::string>{"Tulvo.db3"});
    EXPECT_EQ(InCopy(entries[0].second, "SELECT DisplayOrder FROM ConfigurableWindowTableType"), "9");
}

// Symbolic links: a folder outside is archived once, as a copy under the first link's name,
// wherever else it is linked from; a link to a folder inside (here back up the tree) is
// stored as a link, which ends the walk there.
TEST_F(BackupActionTest, LinkedFoldersAreWalkedOnce)
{
    Db();
    const fs::path data = DataDir();
    const fs::path shared = Outside("shared");
    fs::create_directories(shared);
    WriteFileBytes(shared / "doc.txt", "doc");
    fs::create_directories(data / "a");
    fs::create_directory_symlink(shared, data / "a" / "link");
    fs::create_directory_symlink(shared, data / "b-link");
    fs::create_directory_symlink(data, data / "a" / "up");
    const fs::path archive = Outside("backup.zuk");
    EXPECT_EQ(RunBackup(archive), kSuccess);
    std::vector<std::string> names = Names(ReadArchive(archive));
    const auto docs = std::count_if(names.begin(), names.end(), [](const std::string& name) {
        return name.size() >= 7 && name.compare(name.size() - 7, 7, "doc.txt") == 0;
    });
    EXPECT_EQ(docs, 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Tulvo.db3"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "a/link/doc.txt"), 1);
    const auto entries = ReadArchive(archive);
    const auto up = std::find_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.first == "a/up"; });
    ASSERT_NE(up, entries.end());
    EXPECT_EQ(up->second, "..");
    bool link = false;
    MyZipUtility::ListEntries(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())), [&](const MyZipUtility::EntryInfo_t& entry) {
        link = link || (entry.name == "a/up" && entry.isLink);
        return true;
    });
    EXPECT_TRUE(link);
    // The files and links, and the folders a and a/link (b-link leads to a folder walked before).
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "a/link/"), 1);
}

// Links whose targets go away after the folder was listed and before the links are resolved
// (the first file of the folder read meanwhile removes them): left out as the dangling links
// that were listed so, the rest of the backup written.
TEST_F(BackupActionTest, LinksGoneSinceTheFolderWasListedAreLeftOut)
{
    Db();
    const fs::path data = DataDir();
    const fs::path gone = Outside("gone");
    fs::create_directories(gone);
    WriteFileBytes(gone / "doc.txt", "doc");
    WriteFileBytes(Outside("gone.txt"), "gone");
    fs::create_directory_symlink(gone, data / "folder-link");
    fs::create_symlink(Outside("gone.txt"), data / "file-link");
    // Read after the listing (the folder's plain files, before its links).
    WriteFileBytes(data / "a.txt", "a");
    const fs::path archive = Outside("backup.zuk");
    std::string message;
    {
        // On the events' thread: a failure is the test's, never an exception there.
        testfiles::RunAtOpen removal(data / "a.txt", [&] {
            std::error_code failed;
            EXPECT_GT(fs::remove_all(gone, failed), 0u) << failed.message();
            EXPECT_TRUE(fs::remove(Outside("gone.txt"), failed)) << failed.message();
        });
        if (!removal.Watching())
            GTEST_SKIP() << "no permission events on opens here (fanotify needs CAP_SYS_ADMIN)";
        message = RunBackup(archive);
        EXPECT_TRUE(removal.Ran()) << "the backup never read a.txt";
    }
    EXPECT_EQ(message, kSuccess);
    std::vector<std::string> names = Names(ReadArchive(archive));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tulvo.db3", "a.txt"}));
}

// A database removed after the folder was planned and before its copy is made (at the
// second read of a file stored before it: the first is the planning's) is left out as a plain
// file is, named by its own path in the result and the log; the rest is written.
TEST_F(BackupActionTest, ADatabaseGoneDuringTheBackupIsLeftOutAndNamed)
{
    Db();
    const fs::path data = DataDir();
    Exec(data / "notes.db3", "CREATE TABLE Notes (n); INSERT INTO Notes VALUES (1);");
    WriteFileBytes(data / "a.txt", "a");
    const fs::path archive = Outside("backup.zuk");
    const fs::path log = Outside("backup.log");
    std::string message;
    {
        testfiles::RunAtOpen removal(data / "a.txt", [&] {
            std::error_code failed;
            EXPECT_TRUE(fs::remove(data / "notes.db3", failed)) << failed.message();
        }, 2);
        if (!removal.Watching())
            GTEST_SKIP() << "no permission events on opens here (fanotify needs CAP_SYS_ADMIN)";
        MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::DEBUG);
        message = RunBackup(archive);
        MyException::ReloadLogFile();
        EXPECT_TRUE(removal.Ran()) << "the backup read a.txt only once";
    }
    const std::string gone = (data / "notes.db3").string();
    EXPECT_EQ(message.rfind(kSuccess, 0), 0u) << message;
    EXPECT_NE(message.find("\n" + gone), std::string::npos) << message;
    EXPECT_EQ(message.find(".backup-copy-"), std::string::npos) << message;
    const std::string logged = ReadFileBytes(log);
    EXPECT_NE(logged.find("The file " + gone + " went away during the backup: left out"), std::string::npos) << logged;
    std::vector<std::string> names = Names(ReadArchive(archive));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tulvo.db3", "a.txt"}));
}

// Another file takes a document's name while the backup judges whether it is an earlier
// backup (an archive's start, then the program's mark in its comment): the judgement is of the
// file opened for it, both parts, never the start of one and the comment of the other.
TEST_F(BackupActionTest, AnEarlierBackupIsJudgedOnOneFileWhateverTakesItsName)
{
    Db();
    using ConfigurableWindow::MenuAndToolBar::BackupActionTraits;
    const std::string document = zipbytes::Build({{"doc.txt", "a document"}});
    zipbytes::End marked;
    marked.comment = BackupActionTraits::kArchiveMark;
    const std::string earlier = zipbytes::Build({{"Tulvo.db3", "a database"}}, marked);
    // The mark at its end, but not an archive's start: no earlier backup on its own.
    const std::string markedOtherStart = "MZ\x90" + earlier.substr(3);
    const struct {
        const char* what;
        std::string opened, replacement;
        bool stored;
    } cases[] = {
        {"a document, then a marked file that does not start as an archive", document, markedOtherStart, true},
        {"an earlier backup, then a document", earlier, document, false},
    };
    const fs::path file = DataDir() / "kept.zip";
    const fs::path replacement = Outside("replacement.zip");
    const fs::path archive = Outside("backup.zuk");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file, c.opened);
        WriteFileBytes(replacement, c.replacement);
        std::string message;
        {
            // The first open is the judgement's: the name then holds the replacement.
            testfiles::SwapAtOpen swap(file, replacement, 1);
            if (!swap.Watching())
                GTEST_SKIP() << "no permission events on opens here (fanotify needs CAP_SYS_ADMIN)";
            message = RunBackup(archive);
            EXPECT_TRUE(swap.Ran()) << "the backup never read kept.zip";
        }
        EXPECT_EQ(message, kSuccess);
        const auto entries = ReadArchive(archive);
        const auto kept = std::find_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.first == "kept.zip"; });
        EXPECT_EQ(kept != entries.end(), c.stored);
        // Files are read for the archive by name, after the judgement.
        if (c.stored && kept != entries.end()) {
            EXPECT_EQ(kept->second, c.replacement);
        }
        fs::remove(file);
        fs::remove(archive);
    }
}

// A write that fails part-way (the archive or a database copy past the file-size limit)
// commits nothing: the earlier archive stays, the failure is shown instead of the success,
// and no copy is left behind.
TEST_F(BackupActionTest, FailureKeepsTheEarlierArchive)
{
    Db();
    const auto databaseSize = fs::file_size(DataDir() / "Tulvo.db3");
    const rlim_t roomy = std::max<rlim_t>(databaseSize + 65536, 1 << 20);
    const fs::path archive = Outside("backup.zuk");
    const struct {
        const char* name;
        rlim_t limit;
        size_t noise;
        std::string shown;
    } cases[] = {
        // Named where the data was being written, not the file being read.
        {"the archive grows past the limit", roomy, static_cast<size_t>(3 * roomy),
         "Unable to write the archive " + archive.string() + " : File too large"},
        {"the database copy grows past the limit", databaseSize / 2, 0,
         "Unable to copy the file " + (DataDir() / "Tulvo.db3").string() + " to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(archive, "earlier archive");
        fs::remove(DataDir() / "noise.bin");
        if (c.noise > 0)
            WriteFileBytes(DataDir() / "noise.bin", Noise(c.noise));
        const Buffer action = CreateAction();
        std::string message;
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{c.limit, saved.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        wxTEST_DIALOG(ActionHandlerManager::GetCallback(action)(Data(nullptr, m_frame, m_frame, DbId(DbId::INVALID_ID))),
                      BackupFileChoice(archive.string()), MessageText(message));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(message.rfind(kFailurePrefix + c.shown, 0), 0u) << message;
        EXPECT_EQ(ReadFileBytes(archive), "earlier archive");
        std::vector<std::string> outside;
        for (const auto& entry : fs::directory_iterator(m_outside))
            outside.push_back(entry.path().filename().string());
        EXPECT_EQ(outside, std::vector<std::string>{"backup.zuk"});
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
    }
    // The program goes on: the next backup succeeds.
    fs::remove(DataDir() / "noise.bin");
    EXPECT_EQ(RunBackup(archive), kSuccess);
    EXPECT_EQ(Names(ReadArchive(archive)), std::vector<std::string>{"Tulvo.db3"});
}

// A database another connection keeps locked cannot be copied consistently: once the wait is
// over the backup fails, rather than archive a file caught mid-write.
TEST_F(BackupActionTest, DatabaseKeptLockedFailsTheBackup)
{
    Db();
    const fs::path locked = DataDir() / "agenda.db3";
    Exec(locked, "CREATE TABLE Rdv (a); INSERT INTO Rdv VALUES (3);");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(locked.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const fs::path archive = Outside("backup.zuk");
    WriteFileBytes(archive, "earlier archive");
    const std::string message = RunBackup(archive);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(message.rfind(kFailurePrefix + "Unable to copy the file " + locked.string() + " to ", 0), 0u) << message;
    EXPECT_EQ(ReadFileBytes(archive), "earlier archive");
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

// What the user reads when the backup cannot be written: where it was being written when
// the disk is full (a file system of 1 MiB the test mounts, where it may) for the archive or a
// database's copy beside it, the system's reason for a folder it cannot write in, the file whose
// name the archive cannot hold, with its control characters and stray bytes escaped, on one
// line; nothing is left beside the archive.
TEST_F(BackupActionTest, AFailureNamesWhatThePersonKnows)
{
    Db();
    const fs::path small = Outside("small");
    fs::create_directories(small);
    const bool mounted = ::geteuid() == 0 &&
                         ::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") == 0;
    struct Unmount {
        fs::path folder;
        bool mounted;
        ~Unmount()
        {
            if (mounted)
                ::umount2(folder.c_str(), MNT_DETACH);
        }
    } unmount{small, mounted};
    // A read-only folder for the archive: the system's reason is reported.
    const fs::path readOnly = Outside("read-only");
    fs::create_directories(readOnly);
    const bool readOnlyMounted = mounted && ::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_RDONLY, "size=1m") == 0;
    const Unmount unmountReadOnly{readOnly, readOnlyMounted};
    // A database larger than the room beside the archive, where its copy is made.
    const std::string bigDatabase = [&] {
        const fs::path made = Outside("big-source.db3");
        Exec(made, "CREATE TABLE Big (payload); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                   "INSERT INTO Big SELECT randomblob(4000) FROM n;");
        const std::string bytes = ReadFileBytes(made);
        fs::remove(made);
        return bytes;
    }();
    const struct {
        const char* what;
        bool needsMount;
        fs::path archive;
        std::string file;  // made in the data folder for the case, removed after it
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"a full disk", true, small / "backup.zuk", "noise.bin", Noise(2 << 20),
         "Unable to write the archive " + (small / "backup.zuk").string() + " : the disk is full"},
        {"no room for a database's copy", true, small / "backup.zuk", "big.db3", bigDatabase,
         "Unable to copy the database " + (DataDir() / "big.db3").string() + " into " + small.string() +
             " to write the backup : the disk is full"},
        {"a read-only folder", true, readOnly / "backup.zuk", "note.txt", "x",
         "Unable to create the archive " + (readOnly / "backup.zuk").string() + " : " + std::strerror(EROFS)},
        {"a control character", false, Outside("backup.zuk"), "\xC5\x81ukasz\x07.pdf", "x",
         "The file " + (DataDir() / "\xC5\x81ukasz\\x07.pdf").string() +
             " cannot be stored in the backup: its name holds a control character; rename it, then back up again"},
        {"a byte that is not UTF-8", false, Outside("backup.zuk"), "caf\xE9\n.txt", "x",
         "The file " + (DataDir() / "caf\\xE9\\n.txt").string() +
             " cannot be stored in the backup: its name is not valid UTF-8; rename it, then back up again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsMount && (!mounted || (c.archive.parent_path() == readOnly && !readOnlyMounted))) {
            std::printf("skipped: %s (no file system of 1 MiB can be mounted here)\n", c.what);
            continue;
        }
        WriteFileBytes(DataDir() / c.file, c.bytes);
        EXPECT_EQ(RunBackup(c.archive), kFailurePrefix + c.shown);
        EXPECT_FALSE(fs::exists(c.archive));
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(c.archive.parent_path()))
            if (entry.path().filename() != "small" && entry.path().filename() != "read-only")
                beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{});
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
        fs::remove(DataDir() / c.file);
    }
}

}  // namespace backupactiontest
