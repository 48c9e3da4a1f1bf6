// The program's real start-up in this process, on a private home: the wizard of a first
// start, the launch of an installed application, the refusals (a second instance, a damaged
// configuration or cache, a backup reaching outside its folder), the administrator mode and
// every path out of the program.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "ConfigurableWindow/src/Application/ApplicationFolders.h"
#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/Utilities/SwapAtOpen.h"
#include "tests/Utilities/ZipBytes.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Platform/NoReplaceMove.h"
#include "Utilities/Platform/SingleInstanceLock.h"
#include "Utilities/Translation.h"

namespace shellstarttest {

using namespace shelltest;
using Application::ApplicationWizard;
namespace fs = std::filesystem;
namespace CW = ::ConfigurableWindow;

std::string Translated(const char* text)
{
    return wxString(TranslatedString(text)).utf8_string();
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// A zip of `entries` (name, bytes), names stored as given.
void WriteZip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries)
{
    wxFFileOutputStream file(archive.string(), "wb");
    wxZipOutputStream zip(file);
    for (const auto& [name, bytes] : entries) {
        zip.PutNextEntry(new wxZipEntry(wxString::FromUTF8(name), wxDateTime::Now()));
        zip.Write(bytes.data(), bytes.size());
    }
    zip.Close();
}

// Makes every entry of `archive` announce 1 unpacked byte, in its local header, its data
// descriptor and its central record, as a crafted archive would.
void UnderstateSizes(const fs::path& archive)
{
    std::string bytes = ReadText(archive);
    const std::pair<std::string, size_t> fields[] = {
        {std::string("PK\x03\x04", 4), 22}, {std::string("PK\x07\x08", 4), 12}, {std::string("PK\x01\x02", 4), 24}};
    for (const auto& [signature, offset] : fields)
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4))
            bytes.replace(at + offset, 4, std::string("\x01\0\0\0", 4));
    WriteText(archive, bytes);
}

// The headers of an entry that store its name.
enum class Headers_t { Both, LocalOnly, CentralOnly };

// Renames, in the `headers` of `archive`, the entries named `from` to `to` (of the same length):
// the zip streams write no name that starts at the root, nor two names for one entry; a crafted
// archive does.
void RenameStoredEntries(const fs::path& archive, const std::string& from, const std::string& to,
                         Headers_t headers = Headers_t::Both)
{
    std::string bytes = ReadText(archive);
    const struct {
        std::string signature;
        size_t nameAt;
        bool renamed;
    } kinds[] = {{std::string("PK\x03\x04", 4), 30, headers != Headers_t::CentralOnly},
                 {std::string("PK\x01\x02", 4), 46, headers != Headers_t::LocalOnly}};
    for (const auto& kind : kinds)
        for (size_t at = bytes.find(kind.signature); kind.renamed && at != std::string::npos;
             at = bytes.find(kind.signature, at + 4))
            if (bytes.compare(at + kind.nameAt, from.size(), from) == 0)
                bytes.replace(at + kind.nameAt, from.size(), to);
    WriteText(archive, bytes);
}

// Every path under `root` with the bytes of its files, links not followed.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_symlink())
            tree[name] = "-> " + fs::read_symlink(entry.path()).string();
        else
            tree[name] = entry.is_regular_file() ? ReadText(entry.path()) : "/";
    }
    return tree;
}

// A file system the test mounted, detached on every way out of the test.
struct Unmounted {
    std::filesystem::path folder;
    ~Unmounted() { ::umount2(folder.c_str(), MNT_DETACH); }
};

bool HasMenuItem(wxFrame& frame, const char* label)
{
    wxMenuBar* bar = frame.GetMenuBar();
    return bar != nullptr && bar->FindMenuItem(wxString(TranslatedString("Configuration")), label) != wxNOT_FOUND;
}

class ShellStart : public ShellTest {
protected:
    CW::MainWindow* Main()
    {
        return started.application ? &CW::MainWindow::GetInstance() : nullptr;
    }
    void ExpectRunning()
    {
        ASSERT_NE(started.application, nullptr) << "status " << started.status;
        CW::MainWindow& main = CW::MainWindow::GetInstance();
        EXPECT_TRUE(guitest::WaitUntil([&] { return main.IsShown(); }));
        EXPECT_EQ(main.GetTitle().utf8_string(), "Zorvane");
    }
};

// A first start offers the wizard; a new application gets its folder with its cache made by
// the packaged script, a stand-alone identity and its own configuration; the main window shows.
TEST_F(ShellStart, FirstStartMakesANewApplicationAndShowsTheMainWindow)
{
    wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::NewApplication));
    ExpectRunning();
    EXPECT_EQ(Value(Cache(), "SELECT BackupVersion || '|' || ClientUniqueId FROM TulvoSyncInfo"), "0|0");
    EXPECT_EQ(Value(Cache(), "SELECT count(*) FROM DbVersion"), "1");
    EXPECT_NE(ReadText(ApplicationFolder() / "config.txt").find("Data_Dir=."), std::string::npos);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_FALSE(Application::InAdminMode());
    EXPECT_FALSE(HasMenuItem(*Main(), "Empaqueter"));
    EXPECT_EQ(Main()->GetSize(), wxSize(800, 500));
    started.application->Exit(0);
    EXPECT_EQ(endedWith, 0);
}

// An installed application starts without a question and keeps its cache as it is.
TEST_F(ShellStart, AnInstalledApplicationStartsWithoutTheWizard)
{
    Install();
    WriteText(ApplicationFolder() / "config.txt", "[General]\nData_Dir=.\n");
    ASSERT_EQ(Value(Cache(), "SELECT count(*) FROM TulvoSyncInfo"), "1");
    {
        guitest::NoDialog none;
        Start();
    }
    ExpectRunning();
    EXPECT_EQ(Value(Cache(), "SELECT count(*) FROM TulvoSyncInfo"), "1");
}

// The main window carries the program's icon: a blue card with a white cross, 32 pixels wide.
TEST_F(ShellStart, TheMainWindowCarriesTheProgramIcon)
{
    Install();
    WriteText(ApplicationFolder() / "config.txt", "[General]\nData_Dir=.\n");
    {
        guitest::NoDialog none;
        Start();
    }
    ExpectRunning();
    const wxIcon icon = Main()->GetIcons().GetIconByIndex(0);
    ASSERT_TRUE(icon.IsOk());
    ASSERT_EQ(icon.GetWidth(), 32);
    ASSERT_EQ(icon.GetHeight(), 32);
    const wxImage pixels = wxBitmap(icon).ConvertToImage();
    const wxColour blue(0x1f, 0x5f, 0x8f);
    const struct {
        int x, y;
        wxColour colour;
    } cases[] = {
        {0, 0, blue},   {31, 31, blue}, {12, 6, blue},  {19, 6, blue},  {13, 5, blue},  {5, 13, blue},
        {26, 18, blue}, {18, 26, blue}, {13, 6, *wxWHITE}, {18, 25, *wxWHITE}, {6, 13, *wxWHITE},
        {25, 18, *wxWHITE}, {15, 15, *wxWHITE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxColour(pixels.GetRed(c.x, c.y), pixels.GetGreen(c.x, c.y), pixels.GetBlue(c.x, c.y)), c.colour)
            << c.x << "," << c.y;
}

// Whether the start-up's splash window is up, and whether it still was when the main window
// showed.
class SplashWatch : public wxEventFilter {
public:
    SplashWatch() { wxEvtHandler::AddFilter(this); }
    ~SplashWatch() override { wxEvtHandler::RemoveFilter(this); }
    static bool SplashShown()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (window->GetName() == "ApplicationSplash" && window->IsShown() && !window->IsBeingDeleted())
                return true;
        return false;
    }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown() &&
            dynamic_cast<CW::MainWindow*>(event.GetEventObject()) != nullptr && !mainShown) {
            mainShown = true;
            splashWithMain = SplashShown();
        }
        return Event_Skip;
    }
    bool mainShown = false;
    bool splashWithMain = false;
};

// The splash window is up while the start-up shows the main window, and gone once it is up.
TEST_F(ShellStart, TheSplashShowsDuringTheStartUpAndGoesWithTheMainWindow)
{
    Install();
    WriteText(ApplicationFolder() / "config.txt", "[General]\nData_Dir=.\n");
    SplashWatch watch;
    Start();
    ExpectRunning();
    EXPECT_TRUE(watch.mainShown);
    EXPECT_TRUE(watch.splashWithMain);
    EXPECT_TRUE(guitest::WaitUntil([] { return !SplashWatch::SplashShown(); }));
    guitest::ProcessPendingEvents();
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_NE(window->GetName(), "ApplicationSplash");
}

// The cache's readable views and their description "Tulvo.xml" are made once the main window is
// up, and again at a start only when they would differ: a start after a start writes neither (no schema change, the file as
// it was); a new table type, a view or the description gone, brings them back as a full run
// makes them.
TEST_F(ShellStart, TheViewsAreMadeAgainOnlyWhenTheyWouldDiffer)
{
    Install();
    WriteText(ApplicationFolder() / "config.txt", "[General]\nData_Dir=.\n");
    const fs::path description = ApplicationFolder() / "Tulvo.xml";
    const std::string viewsQuery =
        "SELECT group_concat(name || ':' || sql, '|') FROM (SELECT name, sql FROM sqlite_master WHERE type = 'view' "
        "ORDER BY name)";
    Start();
    ExpectRunning();
    guitest::ProcessPendingEvents();
    const std::string views = Value(Cache(), viewsQuery);
    const std::string text = ReadText(description);
    ASSERT_NE(views.find("CW_Warnings:CREATE VIEW"), std::string::npos);
    ASSERT_NE(text.find("<global>"), std::string::npos);
    const std::string version = Value(Cache(), "PRAGMA schema_version");
    const fs::file_time_type written = fs::last_write_time(description);

    Restart();
    Start();
    ExpectRunning();
    guitest::ProcessPendingEvents();
    EXPECT_EQ(Value(Cache(), "PRAGMA schema_version"), version);
    EXPECT_EQ(fs::last_write_time(description), written);
    EXPECT_EQ(Value(Cache(), viewsQuery), views);

    // A table type defined while the program runs: the next start makes its views.
    {
        ConfigurableWindowTableTypeAccess type;
        type.SetTableId(CW::TableId::From(4711));
        type.SetName(MyString("Visites"));
        type.SetDisplayOrder(Int32(99));
        type.Save(true);
    }
    Restart();
    Start();
    ExpectRunning();
    guitest::ProcessPendingEvents();
    EXPECT_NE(Value(Cache(), "PRAGMA schema_version"), version);
    EXPECT_EQ(Value(Cache(), "SELECT count(*) FROM sqlite_master WHERE type = 'view' AND name GLOB 'CW_4711_*'"), "4");
    EXPECT_NE(ReadText(description).find("table_name=\"CW_Visites\""), std::string::npos);
    const std::string withVisits = Value(Cache(), viewsQuery);
    const std::string textWithVisits = ReadText(description);

    // A view dropped and the description removed behind the program's back.
    Restart();
    Execute(Cache(), "DROP VIEW CW_Warnings");
    fs::remove(description);
    Start();
    ExpectRunning();
    guitest::ProcessPendingEvents();
    EXPECT_EQ(Value(Cache(), viewsQuery), withVisits);
    EXPECT_EQ(ReadText(description), textWithVisits);

    // A description that differs alone is written again, the views left as they stand.
    Restart();
    const std::string standing = Value(Cache(), "PRAGMA schema_version");
    WriteText(description, "<global>\n</global>\n");
    Start();
    ExpectRunning();
    guitest::ProcessPendingEvents();
    EXPECT_EQ(ReadText(description), textWithVisits);
    EXPECT_EQ(Value(Cache(), "PRAGMA schema_version"), standing);
}

// A cancelled wizard ends the program with status 0 and leaves nothing behind.
TEST_F(ShellStart, ACancelledWizardEndsWithStatusZero)
{
    wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::NewApplication, "", wxID_CANCEL));
    EXPECT_EQ(started.application, nullptr);
    EXPECT_EQ(started.status, 0);
    EXPECT_FALSE(fs::exists(ApplicationFolder()));
    EXPECT_TRUE(Leftovers().empty());
}

// A backup restores into the application's folder; its data folder is the new place.
TEST_F(ShellStart, TheWizardRestoresABackup)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const fs::path archive = Home() / "backup.zip";
    WriteZip(archive, {{"Tulvo.db3", ReadText(source / "Tulvo.db3")},
                       {"config.txt", "[General]\nData_Dir=/nowhere/old\nAdminMode=1\n"},
                       {"Pieces/note.txt", "gardee"}});
    wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::RestoreBackup, archive.string()));
    ExpectRunning();
    EXPECT_EQ(ReadText(ApplicationFolder() / "Pieces" / "note.txt"), "gardee");
    EXPECT_NE(ReadText(ApplicationFolder() / "config.txt").find("Data_Dir=.\n"), std::string::npos);
    EXPECT_TRUE(Application::InAdminMode());
    EXPECT_TRUE(Leftovers().empty());
}

// Sound backups of every form restore whole: what the backup action writes, what tools write
// and what the format allows; nothing around the new application changes.
TEST_F(ShellStart, SoundBackupsOfEveryFormRestore)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const std::string configuration = "[General]\nData_Dir=/nowhere/old\n";
    WriteText(source / "config.txt", configuration);
    fs::create_directories(source / "Pieces");
    WriteText(source / "Pieces" / "note.txt", "gardee");
    const std::string database = ReadText(source / "Tulvo.db3");

    struct Form {
        std::string name;
        fs::path archive;
    };
    std::vector<Form> forms;
    const auto add = [&](const std::string& name, const std::string& bytes) {
        forms.push_back({name, Home() / ("form" + std::to_string(forms.size()) + ".zip")});
        WriteText(forms.back().archive, bytes);
    };
    forms.push_back({"the backup action's", Home() / "action.zuk"});
    CW::MenuAndToolBar::BackupActionTraits::WriteArchive(MyFileSystemAccess::GetFileName(MyString("%s", forms[0].archive.c_str())),
                                                         MyString("%s", source.c_str()));
    std::vector<zipbytes::Entry> entries = {
        {"Tulvo.db3", database}, {"config.txt", configuration}, {"Pieces/", ""}, {"Pieces/note.txt", "gardee"}};
    add("plain", zipbytes::Build(entries));
    for (zipbytes::Entry& entry : entries)
        entry.descriptor = true;
    add("data descriptors", zipbytes::Build(entries));
    zipbytes::End needed64, unneeded64, longComment;
    needed64.zip64 = needed64.full = unneeded64.zip64 = true;
    longComment.comment = std::string(65535, 'c');
    add("a 64-bit end record it does not need", zipbytes::Build(entries, unneeded64));
    add("a comment of 65,535 bytes", zipbytes::Build(entries, longComment));
    add("1,000 zero bytes after its end", zipbytes::Build(entries) + std::string(1000, '\0'));
    for (zipbytes::Entry& entry : entries)
        entry.zip64 = true;
    add("64-bit records throughout", zipbytes::Build(entries, needed64));
    zipbytes::Archive stubbed(std::string(70000, 's'));
    for (const zipbytes::Entry& entry : entries)
        stubbed.Add(entry);
    add("a stub before it, counted by its offsets", stubbed.AddEnd(stubbed.AddDirectory()).Bytes());
    forms.push_back({"the zip tool's", Home() / "tool.zip"});
    ASSERT_EQ(std::system(("cd '" + source.string() + "' && zip -qr '" + forms.back().archive.string() + "' .").c_str()), 0);
    forms.push_back({"Python's, 64-bit, after a stub", Home() / "python.zip"});
    WriteText(forms.back().archive, "#!stub\n");
    WriteText(Home() / "make.py", "import os, sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED) as z:\n"
                                  "    for name in ('Tulvo.db3', 'config.txt', 'Pieces/note.txt'):\n"
                                  "        with z.open(name, 'w', force_zip64=True) as out:\n"
                                  "            out.write(open(os.path.join(sys.argv[2], name), 'rb').read())\n");
    ASSERT_EQ(std::system(("python3 '" + (Home() / "make.py").string() + "' '" + forms.back().archive.string() + "' '" +
                           source.string() + "'").c_str()),
              0);

    const fs::path target = Home() / "Applications" / "Restored";
    fs::create_directories(target.parent_path());
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        EXPECT_EQ(std::system(("unzip -tq '" + form.archive.string() + "' > /dev/null").c_str()), 0);
        const auto before = Snapshot(Home());
        ASSERT_TRUE(Application::RestoreApplication(form.archive.string(), target.string(), error)) << error;
        auto after = Snapshot(Home());
        const std::string restored = fs::path("Applications/Restored").string();
        std::map<std::string, std::string> inTarget;
        for (auto it = after.begin(); it != after.end();)
            if (it->first.compare(0, restored.size(), restored) == 0) {
                inTarget.insert(*it);
                it = after.erase(it);
            } else
                ++it;
        EXPECT_EQ(after, before);
        EXPECT_EQ(inTarget.size(), 5u);
        if (form.archive.extension() == ".zuk")
            EXPECT_EQ(Value(target / "Tulvo.db3", "SELECT count(*) FROM TulvoSyncInfo"), "0");
        else
            EXPECT_EQ(inTarget[restored + "/Tulvo.db3"], database);
        EXPECT_EQ(inTarget[restored + "/Pieces/note.txt"], "gardee");
        EXPECT_NE(inTarget[restored + "/config.txt"].find("Data_Dir=.\n"), std::string::npos);
        fs::remove_all(target);
    }

    // An application already in the target's place stays as it is.
    fs::create_directories(target);
    WriteText(target / "Tulvo.db3", "the application in place");
    const auto before = Snapshot(Home());
    EXPECT_FALSE(Application::RestoreApplication(forms[1].archive.string(), target.string(), error));
    EXPECT_NE(error.find("Unable to move the application to " + target.string()), std::string::npos) << error;
    EXPECT_EQ(Snapshot(Home()), before);
}

// A field of this process's status (kB), 0 when it has none.
long StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + field.size(), nullptr, 10);
    return 0;
}

// How far the peak of the resident memory grows while `work` runs in a child of this process,
// its peak reset at the start (Linux's clear_refs): KiB, or -1 when `work` failed.
long PeakGrowthInChild(const std::function<bool()>& work)
{
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long start = StatusKb("VmRSS:");
        const long growth = work() ? StatusKb("VmHWM:") - start : -1;
        const bool sent = write(ends[1], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
        _exit(sent ? 0 : 1);
    }
    close(ends[1]);
    long growth = -1;
    if (child < 0 || read(ends[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth))
        growth = -1;
    close(ends[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return growth;
}

// A backup of 16,386 records each with a comment of 64 KiB (1 GiB of directory, sparse: some
// 70 MB on the disk) restores within 200 MB of the peak of the same backup without comments:
// no record's comment is held or copied.
TEST_F(ShellStart, ARestoresMemoryFollowsWhatItKeepsNotTheRecordsComments)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    std::vector<zipbytes::Entry> entries = {{"Tulvo.db3", ReadText(source / "Tulvo.db3")}};
    for (int i = 1; i < 16386; ++i)
        entries.push_back({"Pieces/f" + std::to_string(i), "piece " + std::to_string(i)});
    const fs::path sound = Home() / "sound.zip", commented = Home() / "commented.zip";
    ASSERT_TRUE(zipbytes::WriteWithHoledComments(sound.string(), entries, 0));
    ASSERT_TRUE(zipbytes::WriteWithHoledComments(commented.string(), entries, 65535));
    struct stat onDisk;
    ASSERT_EQ(::stat(commented.c_str(), &onDisk), 0);
    EXPECT_GT(onDisk.st_size, 1000LL << 20);
    const fs::path target = ApplicationFolder();
    fs::create_directories(target.parent_path());
    long growth[2] = {};
    for (const int which : {0, 1}) {
        const fs::path& archive = which == 0 ? sound : commented;
        SCOPED_TRACE(archive.string());
        growth[which] = PeakGrowthInChild([&] {
            std::string failure;
            const bool restored = Application::RestoreApplication(archive.string(), target.string(), failure);
            if (!restored)
                std::fprintf(stderr, "%s\n", failure.c_str());
            return restored;
        });
        ASSERT_GE(growth[which], 0);
        EXPECT_EQ(ReadText(target / "Pieces" / "f16385"), "piece 16385");
        fs::remove_all(target);
    }
    EXPECT_LT(growth[1] - growth[0], 200L * 1024) << "KiB: " << growth[0] << " without comments, " << growth[1] << " with";
}

// A restore writes a name as the other readers write it, up to its first zero byte; a link that
// no link can hold is left out with a line in the log naming the archive by its path, as the zip
// tool leaves it out, and the rest is restored.
TEST_F(ShellStart, ARestoreWritesNamesAsOtherReadersAndLeavesOutALinkTooLong)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    zipbytes::Entry link{"Pieces/long", std::string(6000, 'x')};
    link.mode = 0120777;
    const fs::path archive = Home() / "named.zip";
    WriteText(archive, zipbytes::Build({{"Tulvo.db3", ReadText(source / "Tulvo.db3")},
                                        {std::string("Pieces/a\0b.txt", 14), "ab"},
                                        link,
                                        {"Pieces/note.txt", "gardee"}}));
    const fs::path log = Home() / "restore.log";
    MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::DEBUG);
    const fs::path target = ApplicationFolder();
    fs::create_directories(target.parent_path());
    const bool restored = Application::RestoreApplication(archive.string(), target.string(), error);
    MyException::ReloadLogFile();
    ASSERT_TRUE(restored) << error;
    const fs::path tool = Home() / "unzipped";
    std::system(("unzip -qo '" + archive.string() + "' -d '" + tool.string() + "' > /dev/null 2>&1").c_str());
    for (const fs::path& folder : {target, tool}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(ReadText(folder / "Pieces" / "a"), "ab");
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "Pieces" / "a b.txt")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "Pieces" / "long")));
        EXPECT_EQ(ReadText(folder / "Pieces" / "note.txt"), "gardee");
    }
    const std::string logged = ReadText(log);
    EXPECT_NE(logged.find("The link Pieces/long of the archive " + archive.string() +
                          " is longer than a link can be (6000 bytes): left out"),
              std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("/proc/self/fd"), std::string::npos) << logged;
}

// The wizard restores what the format allows and the toolkit's reading refused: a 64-bit end
// record the archive does not need, a comment of the greatest length.
TEST_F(ShellStart, TheWizardRestoresABackupWithA64BitEndAndTheLongestComment)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    zipbytes::End end;
    end.zip64 = true;
    end.comment = std::string(65535, 'c');
    const fs::path archive = Home() / "backup.zip";
    WriteText(archive, zipbytes::Build({{"Tulvo.db3", ReadText(source / "Tulvo.db3")}, {"Pieces/note.txt", "gardee"}}, end));
    wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::RestoreBackup, archive.string()));
    ExpectRunning();
    EXPECT_EQ(ReadText(ApplicationFolder() / "Pieces" / "note.txt"), "gardee");
    EXPECT_TRUE(Leftovers().empty());
}

// A backup that is none, or reaches outside its folder, is refused with a message; nothing is
// written, and the wizard comes again.
TEST_F(ShellStart, ABadBackupIsRefusedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;  // none: not a zip
        const char* message;
        bool understated = false;  // the headers announce 1 byte per entry
        const char* storedName = nullptr;  // the entry "_evil.txt" is stored under this name
        Headers_t headers = Headers_t::Both;  // in these headers
        std::string bytes = {};               // the archive written byte by byte, instead of `entries`
    };
    const std::string disagree = "is refused: its central directory disagrees with the local headers of its entries";
    // Zeros deflate a thousandfold: headers understating them are caught as the entry unpacks.
    const std::string zeros(24 << 20, '\0');
    // An entry announcing past the 16 GiB a restore may write, refused before it is read.
    zipbytes::Entry huge{"Tulvo.db3", "x"};
    huge.zip64 = true;
    huge.announced = uint64_t(17) << 30;
    const Case cases[] = {
        {"a parent folder", {{"Tulvo.db3", "x"}, {"../evil.txt", "x"}}, "outside its folder"},
        {"a parent inside", {{"Tulvo.db3", "x"}, {"a/../../evil.txt", "x"}}, "outside its folder"},
        {"a parent the Windows way", {{"Tulvo.db3", "x"}, {"..\\evil.txt", "x"}}, "outside its folder"},
        {"an absolute name", {{"Tulvo.db3", "x"}, {"_evil.txt", "x"}}, "outside its folder: /evil.txt", false, "/evil.txt"},
        {"an absolute name first", {{"_evil.txt", "x"}, {"Tulvo.db3", "x"}}, "outside its folder", false, "/evil.txt"},
        {"an absolute name the Windows way", {{"Tulvo.db3", "x"}, {"_evil.txt", "x"}}, "outside its folder", false, "\\evil.txt"},
        {"an absolute name in the central directory only", {{"Tulvo.db3", "x"}, {"_evil.txt", "x"}}, disagree.c_str(),
         false, "/evil.txt", Headers_t::CentralOnly},
        {"an absolute name in the local header only", {{"Tulvo.db3", "x"}, {"_evil.txt", "x"}}, disagree.c_str(), false,
         "/evil.txt", Headers_t::LocalOnly},
        {"an absolute name the Windows way in the central directory only", {{"Tulvo.db3", "x"}, {"_evil.txt", "x"}},
         disagree.c_str(), false, "\\evil.txt", Headers_t::CentralOnly},
        {"two names of one entry", {{"Tulvo.db3", "x"}, {"_evil.txt", "x"}}, disagree.c_str(), false, "other.txt",
         Headers_t::LocalOnly},
        {"two names of one entry, the other first", {{"_evil.txt", "x"}, {"Tulvo.db3", "x"}}, disagree.c_str(), false,
         "other.txt", Headers_t::CentralOnly},
        {"no cache", {{"config.txt", "[General]\n"}}, "no Tulvo.db3"},
        {"not a zip", {}, "is not a backup"},
        {"a folder as cache", {{"Tulvo.db3/", ""}}, "holds a folder Tulvo.db3 instead of the database"},
        {"a folder as cache besides the file", {{"Tulvo.db3/", ""}, {"Tulvo.db3", "x"}},
         "it holds Tulvo.db3 both as a file and as a folder"},
        {"more than a restore may write", {}, "is refused: it unpacks to more than 17179869184 bytes, the bound of a restore (the "
         "setting MaxRestoreMegabytes): its entries announce 18253611008 bytes", false, nullptr, Headers_t::Both,
         zipbytes::Build({huge})},
        {"a bomb whose headers lie", {{"Tulvo.db3", zeros}}, "The entry Tulvo.db3 of the archive", true},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    const std::vector<zipbytes::Entry> three = {{"Tulvo.db3", "x"}, {"two.txt", "2"}, {"three.txt", "3"}};
    zipbytes::End oneOfThree;
    oneOfThree.count = 1;
    all.push_back({"a count of one of three entries", {}, "is refused: its central directory is damaged"});
    all.back().bytes = zipbytes::Build(three, oneOfThree);
    all.push_back({"a name twice", {}, "is refused: it holds the name Tulvo.db3 twice"});
    all.back().bytes = zipbytes::Build({{"Tulvo.db3", "x"}, {"Tulvo.db3", "y"}});
    // Two directories, one for a reader that follows the 64-bit end record, one matching the
    // local headers for a reader that does not: read as one, the first disagrees with them.
    const std::vector<zipbytes::Decoy> decoys = zipbytes::Decoys();
    for (const zipbytes::Decoy& decoy : decoys) {
        const bool inComment = decoy.name.find("in the comment") != std::string::npos;
        all.push_back({"", {}, inComment ? "is refused: its comment holds a second end of archive" : disagree.c_str()});
        all.back().name = decoy.name.c_str();
        all.back().bytes = decoy.bytes;
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const fs::path archive = Home() / "bad.zip";
        if (!c.bytes.empty())
            WriteText(archive, c.bytes);
        else if (c.entries.empty())
            WriteText(archive, "plain text");
        else
            WriteZip(archive, c.entries);
        if (c.understated)
            UnderstateSizes(archive);
        if (c.storedName != nullptr)
            RenameStoredEntries(archive, "_evil.txt", c.storedName, c.headers);
        fs::create_directories(Home() / "Applications");
        const auto before = Snapshot(Home());
        wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::RestoreBackup, archive.string()),
                      MessageWith(Translated("Installation de l'application"), c.message),
                      WizardAnswer(ApplicationWizard::NewApplication, "", wxID_CANCEL));
        EXPECT_EQ(started.application, nullptr);
        EXPECT_EQ(started.status, 0);
        EXPECT_FALSE(fs::exists(ApplicationFolder()));
        EXPECT_EQ(Snapshot(Home()), before);
        Restart();
        // A case that restored must not leave an application for the next ones to start.
        fs::remove_all(ApplicationFolder());
    }
}

// The total a backup may unpack to is a setting, in MiB.
TEST_F(ShellStart, TheRestoreBoundIsASetting)
{
    WriteText(Home() / ".Tulvo", "[General]\nMaxRestoreMegabytes=1\n");
    Restart();
    std::string noise(2 << 20, '\0');
    uint32_t state = 12345;
    for (char& byte : noise)
        byte = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    const fs::path archive = Home() / "backup.zip";
    WriteZip(archive, {{"Tulvo.db3", "x"}, {"Pieces/scan.bin", noise}});
    wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::RestoreBackup, archive.string()),
                  MessageWith(Translated("Installation de l'application"), "it unpacks to more than 1048576 bytes"),
                  WizardAnswer(ApplicationWizard::NewApplication, "", wxID_CANCEL));
    EXPECT_EQ(started.application, nullptr);
    EXPECT_FALSE(fs::exists(ApplicationFolder()));
    EXPECT_TRUE(Leftovers().empty());
}

// A refused restore over an application in place says what is wrong and changes no byte of
// the whole tree: one path under two names, an entry giving more or fewer bytes than its
// headers announce (libzip holds only stored ones to it), entries the program cannot read or
// name. Archives written byte by byte, by the zip tool and by Python.
TEST_F(ShellStart, RefusedRestoresSayWhyAndChangeNothing)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const std::string database = ReadText(source / "Tulvo.db3");
    WriteText(Home() / "s.txt", "secret");
    WriteText(Home() / "make.py",
              "import struct, sys, zipfile\n"
              "database = open(sys.argv[2], 'rb').read()\n"
              "def write(name, entries, method=zipfile.ZIP_DEFLATED):\n"
              "    with zipfile.ZipFile(sys.argv[1] + '/' + name, 'w', method) as z:\n"
              "        z.writestr('Tulvo.db3', database, zipfile.ZIP_STORED)\n"
              "        for entry, data in entries:\n"
              "            z.writestr(entry, data)\n"
              "write('python-twice.zip', [('./Tulvo.db3', b'x' * 22)])\n"
              "write('python-lzma.zip', [('s.txt', b'secret')], zipfile.ZIP_LZMA)\n"
              "write('python-sized.zip', [('Pieces/scan.bin', bytes(range(256)) * 4)])\n"
              "# Both headers of the scan announce 100 bytes.\n"
              "b = bytearray(open(sys.argv[1] + '/python-sized.zip', 'rb').read())\n"
              "for signature, name, size in ((b'PK\\x03\\x04', 30, 22), (b'PK\\x01\\x02', 46, 24)):\n"
              "    at = b.find(signature)\n"
              "    while at >= 0:\n"
              "        if b[at + name:at + name + 15] == b'Pieces/scan.bin':\n"
              "            struct.pack_into('<I', b, at + size, 100)\n"
              "        at = b.find(signature, at + 4)\n"
              "open(sys.argv[1] + '/python-sized.zip', 'wb').write(b)\n");
    ASSERT_EQ(std::system(("python3 '" + (Home() / "make.py").string() + "' '" + Home().string() + "' '" +
                           (source / "Tulvo.db3").string() + "'").c_str()),
              0);
    ASSERT_EQ(std::system(("cd '" + Home().string() + "' && cp source/Tulvo.db3 . && zip -q -P word zip-password.zip Tulvo.db3 s.txt"
                           " && rm Tulvo.db3").c_str()),
              0);
    // Python finds the scan whose headers understate it damaged too.
    EXPECT_NE(std::system(("python3 -c \"import zipfile, sys; zipfile.ZipFile(sys.argv[1]).testzip() and sys.exit(1)\" '" +
                           (Home() / "python-sized.zip").string() + "' 2>/dev/null").c_str()),
              0);

    const std::string scan(1024, 's');
    const auto deflated = [&](const std::string& name, uint64_t announced) {
        zipbytes::Entry entry{name, scan};
        entry.method = 8;
        entry.stored = zipbytes::DeflateStored(scan);
        entry.announced = announced;
        return entry;
    };
    zipbytes::Entry aes{"s.txt", "secret"};
    aes.method = 99;
    aes.flags = 1;
    aes.stored = std::string(16, 's') + "pv" + "secret" + std::string(10, 'a');
    aes.extra = std::string("\x01\x99\x07\x00\x02\x00" "AE\x03\x00\x00", 11);
    const zipbytes::Entry db{"Tulvo.db3", database};
    std::string deep = std::string(200, 'd');
    while (deep.size() < 4200)
        deep += "/" + std::string(200, 'd');
    ASSERT_EQ(std::system(("cd '" + Home().string() + "' && head -c 200000 /dev/urandom > noise.bin && zip -q -s 64k split.zip "
                           "noise.bin && rm noise.bin").c_str()),
              0);
    const struct {
        const char* name;
        std::string archive;  // a file of Home(), or the bytes of one
        std::string message;
    } cases[] = {
        {"one path under two names", zipbytes::Build({{"Tulvo.db3", std::string(4096, 'd')}, {"./Tulvo.db3", std::string(22, 'e')}}),
         "is refused: it holds the name Tulvo.db3 twice"},
        {"three names of one path", zipbytes::Build({db, {"sub/a.txt", "1"}, {"sub//a.txt", "2"}, {"sub/./a.txt", "3"}}),
         "is refused: it holds the name sub/a.txt twice"},
        {"Python's one path under two names", "python-twice.zip", "is refused: it holds the name Tulvo.db3 twice"},
        {"a deflated entry giving more than announced", zipbytes::Build({db, deflated("Pieces/scan.bin", 100)}),
         "The entry Pieces/scan.bin of the archive "},
        {"a deflated entry giving less than announced", zipbytes::Build({db, deflated("Pieces/scan.bin", 4096)}),
         "The entry Pieces/scan.bin of the archive "},
        {"Python's entry giving more than announced", "python-sized.zip", "The entry Pieces/scan.bin of the archive "},
        {"the zip tool's password", "zip-password.zip", "is refused: its entry Tulvo.db3 is encrypted"},
        {"AES", zipbytes::Build({db, aes}), "is refused: its entry s.txt is encrypted"},
        {"Python's LZMA", "python-lzma.zip",
         "is refused: its entry s.txt is compressed by a method the program does not read (LZMA)"},
        {"a damaged entry of an accented name", zipbytes::Build({db, {"notes-\xC3\xA9t\xC3\xA9.txt", "x", nullptr, true}}),
         "The entry notes-\xC3\xA9t\xC3\xA9.txt of the archive "},
        {"a damaged entry whose name holds a line feed", zipbytes::Build({db, {"two\nlines.txt", "x", nullptr, true}}),
         "The entry two\\nlines.txt of the archive "},
        {"the zip tool's multi-part archive", "split.zip",
         "is refused: it is one part of an archive split into several parts (a multi-part archive)"},
        {"a name longer than the disk takes", zipbytes::Build({db, {"Pieces/" + std::string(256, 'n'), "x"}}),
         "is refused: the name " + std::string(256, 'n') + " of its entry Pieces/" + std::string(256, 'n') +
             " is 256 bytes long, more than the 255 bytes a name may have on the disk of "},
        {"a path deeper than the system takes", zipbytes::Build({db, {deep + "/f.txt", "x"}}),
         "is refused: its entry " + deep + "/f.txt lies too deep: its path under "},
    };
    const fs::path target = ApplicationFolder();
    fs::create_directories(target);
    WriteText(target / "Tulvo.db3", "the application in place");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path archive = Home() / c.archive;
        if (c.archive.compare(0, 2, "PK") == 0) {
            archive = Home() / "crafted.zip";
            WriteText(archive, c.archive);
        }
        const auto before = Snapshot(Home());
        EXPECT_FALSE(Application::RestoreApplication(archive.string(), target.string(), error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find("Unable to move"), std::string::npos) << error;
        EXPECT_EQ(Snapshot(Home()), before);
    }
}

// Every name the backup action takes restores, whatever its length up to the 255 bytes of a
// name, accented or not, and so do empty folders, and an archive of the longest name.
TEST_F(ShellStart, EveryNameTheBackupWritesRestores)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    fs::create_directories(source / "Accents");
    for (size_t length = 1; length <= 255; ++length) {
        WriteText(source / std::string(length, static_cast<char>('a' + length % 26)), std::to_string(length));
        if (length >= 2) {
            std::string accented;
            while (accented.size() + 2 <= length)
                accented += "\xC3\xA9";
            accented.resize(length, 'e');
            WriteText(source / "Accents" / accented, "\xC3\xA9" + std::to_string(length));
        }
    }
    fs::create_directories(source / "Vide");
    fs::create_directories(source / "Dossiers" / "vide" / "\xC3\xA9t\xC3\xA9");
    fs::create_directories(source / "Dossiers" / "plein");
    WriteText(source / "Dossiers" / "plein" / "f.txt", "f");
    const fs::path archive = Home() / (std::string(251, 'b') + ".zuk");
    CW::MenuAndToolBar::BackupActionTraits::WriteArchive(MyFileSystemAccess::GetFileName(MyString(wxString::FromUTF8(archive.string()))),
                                                         MyString("%s", source.c_str()));
    const fs::path target = Home() / "Applications" / "Restored";
    fs::create_directories(target.parent_path());
    ASSERT_TRUE(Application::RestoreApplication(archive.string(), target.string(), error)) << error;
    auto restored = Snapshot(target);
    auto original = Snapshot(source);
    // The database copy is made without its bookkeeping rows.
    restored.erase("Tulvo.db3");
    original.erase("Tulvo.db3");
    // 255 names at the top, 254 accented ones in their folder, five more folders (two of them
    // empty) and one file.
    EXPECT_EQ(restored.size(), 255u + (1u + 254u) + (5u + 1u));
    EXPECT_EQ(restored, original);
    EXPECT_TRUE(Leftovers().empty());
}

// Whether the restore takes every name the backup stores. Until it does, the rows marked
// `waits` below are backed up and read back by Python, but left out of the restore.
constexpr bool kRestoreTakesEveryName = true;

// One file or folder of an application folder with a hard name, as the system holds it.
struct HardName {
    std::string path;     // relative, '/' between folders; a folder ends with '/'
    std::string content;  // for a file
    bool waits;           // refused by the restore as it is today
};

std::vector<HardName> HardNames()
{
    std::vector<HardName> names = {
        {"config.txt", "[General]\nData_Dir=/nowhere/old\n", false},
        {"\xC5\x81ukasz.pdf", "Lukasz", true},
        {"Nguy\xE1\xBB\x85n.pdf", "Nguyen", true},
        {"Dvo\xC5\x99\xC3\xA1k.pdf", "Dvorak", true},
        {".hidden.txt", "hidden", false},
        {"M\xC3\xBCller.pdf", "Muller", false},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "nihongo", true},
        {"smile \xF0\x9F\x98\x80.txt", "emoji", true},
        {"e\xCC\x81te\xCC\x81.txt", "decomposed", true},
        {"\xC3\xA9t\xC3\xA9.txt", "composed", false},
        {"notes:2024.txt", "colon", false},
        {"notes.2024.txt", "dot", false},
        {"a*b?c\"d<e>f|g.txt", "reserved on Windows", false},
        {"a\\b.txt", "backslash", true},
        {"a/b.txt", "in a folder", false},
        {"line\nbreak\ttab.txt", "controls", false},
        {".config/", "", false},
        {".config/settings.ini", "settings", false},
        {".config/.deeper/", "", false},
        {"Vide/", "", false},
        {"Dossiers/vide/", "", false},
        {"Dossiers/\xC5\x81\xC3\xB3" "d\xC5\xBA/", "", true},
        {std::string(1, 'x'), "1", false},
        {std::string(255, 'y'), "255", false},
        {std::string(126, 'z') + "\xC3\xA9" + std::string(127, 'z'), "255 accented", false},
        {"zeros.bin", std::string(100 << 20, '\0'), true},
    };
    return names;
}

// Each entry of `archive` as Python's zipfile reads it, one line each: the name's UTF-8 bytes
// in hexadecimal, then "folder", or whether the name is flagged UTF-8 (or plain ASCII) and
// whether the data equals the file of that name under `source`.
std::set<std::string> ReadBackByPython(const fs::path& archive, const fs::path& source, const fs::path& script)
{
    WriteText(script, "import os, sys, zipfile\n"
                      "z = zipfile.ZipFile(sys.argv[1])\n"
                      "for i in z.infolist():\n"
                      "    name = i.filename.encode('utf-8')\n"
                      "    if i.is_dir():\n"
                      "        print(name.hex(), 'folder')\n"
                      "        continue\n"
                      "    flagged = bool(i.flag_bits & 0x800) or all(b < 128 for b in name)\n"
                      "    with open(os.path.join(os.fsencode(sys.argv[2]), name), 'rb') as f:\n"
                      "        same = z.read(i) == f.read()\n"
                      "    print(name.hex(), int(flagged), int(same))\n");
    const std::string listing = (script.parent_path() / "listing.txt").string();
    EXPECT_EQ(std::system(("python3 '" + script.string() + "' '" + archive.string() + "' '" + source.string() + "' > '" +
                           listing + "'").c_str()),
              0);
    std::set<std::string> lines;
    std::istringstream in(ReadText(listing));
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The program's own backup of a folder of hard names holds each as the system names it, its
// bytes unchanged, and nothing SQLite keeps beside the database; Python and the zip tool
// read it back, and the restore brings back every name it takes.
TEST_F(ShellStart, TheBackupHoldsEveryNameAsTheSystemNamesIt)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    // As a connection in PERSIST mode leaves them: a journal whose header is cleared (not
    // hot: SQLite would roll it into the live file), a log and its index.
    for (const char* side : {"-journal", "-wal", "-shm"})
        WriteText(source / (std::string("Tulvo.db3") + side), std::string(512, '\0') + "beside the database");
    const std::vector<HardName> names = HardNames();
    for (const HardName& name : names) {
        if (name.path.back() == '/')
            fs::create_directories(source / name.path);
        else {
            fs::create_directories((source / name.path).parent_path());
            WriteText(source / name.path, name.content);
        }
    }
    const fs::path archive = Home() / "backup.zuk";
    const auto backUp = [&] {
        try {
            CW::MenuAndToolBar::BackupActionTraits::WriteArchive(
                MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())), MyString("%s", source.c_str()));
        } catch (const CW::MenuAndToolBar::BackupActionTraits::Failure& failure) {
            FAIL() << failure.GetText();
        } catch (const MyException& exception) {
            FAIL() << exception.GetDescription().GetCString();
        }
    };
    backUp();
    EXPECT_EQ(std::system(("unzip -tq '" + archive.string() + "' > /dev/null").c_str()), 0);

    // Every file and every folder on their way, named and filled as on the disk; the database
    // as its copy, alone.
    std::set<std::string> expected;
    for (const HardName& name : names) {
        for (size_t slash = name.path.find('/'); slash != std::string::npos; slash = name.path.find('/', slash + 1))
            expected.insert(Hex(name.path.substr(0, slash + 1)) + " folder");
        if (name.path.back() != '/')
            expected.insert(Hex(name.path) + " 1 1");
    }
    std::set<std::string> read = ReadBackByPython(archive, source, Home() / "read.py");
    // The copy, whose bytes are its own.
    EXPECT_EQ(read.erase(Hex("Tulvo.db3") + " 1 0") + read.erase(Hex("Tulvo.db3") + " 1 1"), 1u);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(Value(source / "Tulvo.db3", "PRAGMA integrity_check"), "ok");

    // Restored: every name the restore takes, file by file.
    const fs::path target = Home() / "Applications" / "Restored";
    fs::create_directories(target.parent_path());
    if (!kRestoreTakesEveryName) {
        for (const HardName& name : names)
            if (name.waits)
                fs::remove_all(source / name.path);
        backUp();
    }
    for (const char* side : {"-journal", "-wal", "-shm"})
        fs::remove(source / (std::string("Tulvo.db3") + side));
    ASSERT_TRUE(Application::RestoreApplication(archive.string(), target.string(), error)) << error;
    auto restored = Snapshot(target);
    auto original = Snapshot(source);
    EXPECT_EQ(Value(target / "Tulvo.db3", "PRAGMA integrity_check"), "ok");
    for (const char* rewritten : {"Tulvo.db3", "config.txt"}) {
        restored.erase(rewritten);
        original.erase(rewritten);
    }
    EXPECT_EQ(restored, original);
    EXPECT_TRUE(Leftovers().empty());
}

// A name the archive cannot hold refuses the backup before anything is written, naming the
// file with its bytes escaped; a name of a control character is shown escaped, on one line.
TEST_F(ShellStart, ANameTheArchiveCannotHoldRefusesTheBackup)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const struct {
        std::string path;   // made, then removed
        std::string inside; // a file made in it, for a folder
        std::string shown;
        std::string why;
    } cases[] = {
        {"bad\xFF.pdf", "", "bad\\xFF.pdf", "is not valid UTF-8"},
        {"Patients/latin-1 caf\xE9.txt", "", "Patients/latin-1 caf\\xE9.txt", "is not valid UTF-8"},
        {"bell\x07.txt", "", "bell\\x07.txt", "holds a control character"},
        {"Patients/esc\x1B[0m\n", "inside.txt", "Patients/esc\\x1B[0m\\n", "holds a control character"},
    };
    const fs::path archive = Home() / "backup.zuk";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        WriteText(archive, "earlier archive");
        const bool folder = !c.inside.empty();
        fs::create_directories((source / c.path).parent_path());
        if (folder) {
            fs::create_directories(source / c.path);
            WriteText(source / c.path / c.inside, "x");
        } else
            WriteText(source / c.path, "x");
        try {
            CW::MenuAndToolBar::BackupActionTraits::WriteArchive(
                MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())), MyString("%s", source.c_str()));
            ADD_FAILURE() << "not refused";
        } catch (const CW::MenuAndToolBar::BackupActionTraits::Failure& failure) {
            EXPECT_EQ(failure.GetText(), std::string("The ") + (folder ? "folder " : "file ") + source.string() + "/" +
                                             c.shown + " cannot be stored in the backup: its name " + c.why +
                                             "; rename it, then back up again");
        }
        EXPECT_EQ(ReadText(archive), "earlier archive");
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(Home()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{});
        fs::remove_all(source / c.path);
    }
}

// A backup taken while another connection writes holds the database as its copy, whatever
// its name, without the journal or the write-ahead log beside it, in every journal mode: the stored database
// is sound, holds whole transactions, and the restore brings back exactly it.
TEST_F(ShellStart, ABackupTakenWhileAnotherConnectionWritesHoldsTheCopyAlone)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    int batch = 0;  // over all the modes: each batch is one transaction of 20 rows
    // A database is one by its contents: "x.sqlite" is copied as "Tulvo.db3" is.
    for (const auto& [name, mode] : {std::pair<std::string, const char*>{"Tulvo.db3", "DELETE"}, {"Tulvo.db3", "PERSIST"},
                                     {"Tulvo.db3", "TRUNCATE"}, {"Tulvo.db3", "WAL"}, {"x.sqlite", "WAL"},
                                     {"x.sqlite", "DELETE"}}) {
        SCOPED_TRACE(name + " " + mode);
        const fs::path database = source / name;
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &writer), SQLITE_OK);
        sqlite3_busy_timeout(writer, 10000);
        ASSERT_EQ(sqlite3_exec(writer, (std::string("PRAGMA journal_mode=") + mode + ";"
                                        "CREATE TABLE IF NOT EXISTS Written (batch INTEGER, row INTEGER, filler TEXT)").c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        std::atomic<bool> stop{false};
        std::atomic<int> batches{0};
        std::thread writing([&] {
            for (; !stop; ++batch) {
                std::string sql = "BEGIN;";
                for (int row = 0; row < 20; ++row)
                    sql += "INSERT INTO Written VALUES (" + std::to_string(batch) + ", " + std::to_string(row) +
                           ", randomblob(300));";
                sql += "COMMIT;";
                if (sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++batches;
                else
                    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        });
        ASSERT_TRUE(guitest::WaitUntil([&] { return batches > 5; }));
        std::vector<fs::path> archives;
        for (int i = 0; i < 4; ++i) {
            archives.push_back(Home() / (name + mode + std::to_string(i) + ".zuk"));
            CW::MenuAndToolBar::BackupActionTraits::WriteArchive(
                MyFileSystemAccess::GetFileName(MyString("%s", archives.back().c_str())), MyString("%s", source.c_str()));
        }
        stop = true;
        writing.join();
        sqlite3_close(writer);

        for (const fs::path& archive : archives) {
            SCOPED_TRACE(archive.filename().string());
            EXPECT_EQ(std::system(("unzip -tq '" + archive.string() + "' > /dev/null").c_str()), 0);
            std::vector<std::string> names;
            MyZipUtility::ListEntries(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())),
                                      [&](const MyZipUtility::EntryInfo_t& entry) {
                                          names.push_back(entry.name);
                                          return true;
                                      });
            const std::vector<std::string> expected =
                name == "Tulvo.db3" ? std::vector<std::string>{"Tulvo.db3"} : std::vector<std::string>{"Tulvo.db3", name};
            EXPECT_EQ(names, expected);
            const fs::path target = Home() / "Applications" / "Restored";
            fs::create_directories(target.parent_path());
            ASSERT_TRUE(Application::RestoreApplication(archive.string(), target.string(), error)) << error;
            // The restored database is the stored one: nothing rolled into it.
            const std::string stored = (Home() / "stored.db3").string();
            ASSERT_EQ(std::system(("unzip -p '" + archive.string() + "' " + name + " > '" + stored + "'").c_str()), 0);
            EXPECT_EQ(ReadText(target / name), ReadText(stored));
            for (const char* side : {"-journal", "-wal", "-shm"})
                EXPECT_FALSE(fs::exists(target / (name + side))) << side;
            EXPECT_EQ(Value(target / name, "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(Value(target / name, "SELECT count(*) % 20 FROM Written"), "0");
            EXPECT_EQ(Value(target / name, "SELECT count(*) FROM (SELECT batch FROM Written GROUP BY batch HAVING count(*) <> 20)"), "0");
            EXPECT_NE(Value(target / name, "SELECT count(*) FROM Written"), "0");
            fs::remove_all(target);
        }
    }
}

// A backup larger than the room on the target's disk is refused before anything is written,
// with the figures, and one that fits as that disk counts blocks restores: a file system of
// 1 MiB mounted by the test, where it may mount one.
TEST_F(ShellStart, AFullDiskSaysSoAndNamesTheTarget)
{
    const fs::path small = Home() / "small";
    fs::create_directories(small);
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0)
        GTEST_SKIP() << "no file system of 1 MiB can be mounted here (root and CAP_SYS_ADMIN needed)";
    const Unmounted unmount{small};
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    std::string noise(2 << 20, '\0');
    uint32_t state = 2463534242u;
    for (char& byte : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    const fs::path archive = Home() / "backup.zip";
    WriteZip(archive, {{"Tulvo.db3", ReadText(source / "Tulvo.db3")}, {"Pieces/scan.bin", noise}});
    fs::create_directories(small / "Applications");
    const fs::path target = small / "Applications" / "Zorvane";
    const auto before = Snapshot(Home());
    EXPECT_FALSE(Application::RestoreApplication(archive.string(), target.string(), error));
    const std::string announced = std::to_string(ReadText(source / "Tulvo.db3").size() + noise.size());
    EXPECT_EQ(error.rfind("The backup " + archive.string() + " is refused: it unpacks to " + announced + " bytes, and the disk of " +
                              target.string() + " has ", 0), 0u) << error;
    EXPECT_EQ(Snapshot(Home()), before);

    // Many small files need whole blocks, and an inode each, however few their bytes: 600
    // files of one byte fit 1 MiB by their bytes, not by their blocks; 3,000 empty ones not by
    // the inodes of a disk that has 1,000.
    std::vector<zipbytes::Entry> small600 = {{"Tulvo.db3", ReadText(source / "Tulvo.db3")}};
    for (int i = 0; i < 600; ++i)
        small600.push_back({"Pieces/n" + std::to_string(i), "x"});
    WriteText(archive, zipbytes::Build(small600));
    const auto withSmallFiles = Snapshot(Home());
    EXPECT_FALSE(Application::RestoreApplication(archive.string(), target.string(), error));
    EXPECT_EQ(error.rfind("The backup " + archive.string() + " is refused: its 601 files and folders take ", 0), 0u) << error;
    EXPECT_EQ(Snapshot(Home()), withSmallFiles);
    // Folders take no block on a file system in memory: 2,000 empty ones restore there.
    std::vector<zipbytes::Entry> folders2000 = {{"Tulvo.db3", ReadText(source / "Tulvo.db3")}};
    for (int i = 0; i < 2000; ++i)
        folders2000.push_back({"Pieces/f" + std::to_string(i) + "/", ""});
    WriteText(archive, zipbytes::Build(folders2000));
    EXPECT_TRUE(Application::RestoreApplication(archive.string(), target.string(), error)) << error;
    EXPECT_TRUE(fs::is_directory(target / "Pieces" / "f1999"));
    fs::remove_all(target);
    const fs::path few = Home() / "few";
    fs::create_directories(few);
    if (::mount("tmpfs", few.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,nr_inodes=1000,mode=0700") != 0)
        return;
    const Unmounted unmountFew{few};
    std::vector<zipbytes::Entry> empty3000 = {{"Tulvo.db3", ReadText(source / "Tulvo.db3")}};
    for (int i = 0; i < 3000; ++i)
        empty3000.push_back({"Pieces/e" + std::to_string(i), ""});
    WriteText(archive, zipbytes::Build(empty3000));
    EXPECT_FALSE(Application::RestoreApplication(archive.string(), (few / "Zorvane").string(), error));
    EXPECT_EQ(error.rfind("The backup " + archive.string() + " is refused: it holds 3001 files and folders, and the disk of " +
                              (few / "Zorvane").string() + " has room for ", 0), 0u) << error;
}

// Every path under `root` with the size and a hash of its files, links not followed: for
// trees too large to hold twice.
std::map<std::string, std::pair<uintmax_t, size_t>> Fingerprint(const fs::path& root)
{
    std::map<std::string, std::pair<uintmax_t, size_t>> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (!entry.is_symlink() && entry.is_regular_file())
            tree[name] = {entry.file_size(), std::hash<std::string>()(ReadText(entry.path()))};
        else
            tree[name] = {0, entry.is_symlink() ? 1 : 2};
    }
    return tree;
}

// The files of an application folder that no Windows code page holds all of, and that
// deflate a thousandfold or more, restore from the archives Python's zipfile and the zip tool
// write of the folder, file by file: names as the system names them (':' and a line feed
// in a name, a decomposed accent, hidden names and folders, a '\' in a name beside the folder
// of that name), a 100 MB file of zeros, two white 26 MB scans, a database of 82 MB of
// repeated notes, row by row.
TEST_F(ShellStart, HardNamesAndFilesThatDeflateFarRestoreFromTheToolsArchives)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    WriteText(source / "config.txt", "[General]\nData_Dir=/nowhere/old\n");
    const std::vector<std::string> names = {
        "\xC5\x81ukasz.pdf", "Nguy\xE1\xBB\x85n.pdf", "Dvo\xC5\x99\xC3\xA1k.pdf", "M\xC3\xBCller.pdf",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "\xF0\x9F\x98\x80.txt", "e\xCC\x81te\xCC\x81.txt", "notes:2024.txt",
        "notes.2024.txt", "a:b", "line\nbreak.txt", ".hidden.txt", ".config/settings", "a\\b.txt", "a/b.txt",
    };
    fs::create_directories(source / ".config");
    fs::create_directories(source / "a");
    fs::create_directories(source / "Vide");
    for (const std::string& name : names)
        WriteText(source / name, "bytes of " + name);
    {
        std::ofstream zeros(source / "zeros.bin", std::ios::binary);
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < 100; ++i)
            zeros << block;
    }
    // A white A4 page at 300 dpi, 24 bits: 2480 x 3508 pixels.
    std::string bmp = "BM";
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>(value >> (8 * i));
    };
    const uint32_t row = 2480 * 3, pixels = row * 3508;
    put(54 + pixels, 4), put(0, 4), put(54, 4), put(40, 4), put(2480, 4), put(3508, 4), put(1, 2), put(24, 2), put(0, 4);
    put(pixels, 4), put(11811, 4), put(11811, 4), put(0, 4), put(0, 4);
    bmp.append(pixels, '\xFF');
    WriteText(source / "scan-1.bmp", bmp);
    WriteText(source / "scan-2.bmp", bmp);
    WriteText(Home() / "notes.py", "import sqlite3, sys\n"
                                   "db = sqlite3.connect(sys.argv[1])\n"
                                   "db.execute('CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)')\n"
                                   "note = 'Le patient revient pour son controle; rien a signaler. ' * 8\n"
                                   "db.executemany('INSERT INTO notes (text) VALUES (?)', ((note,) for _ in range(185000)))\n"
                                   "db.commit()\n");
    ASSERT_EQ(std::system(("python3 '" + (Home() / "notes.py").string() + "' '" + (source / "Notes.db3").string() + "'").c_str()), 0);
    ASSERT_GT(fs::file_size(source / "Notes.db3"), uintmax_t(80) << 20);

    const fs::path tool = Home() / "tool.zip", python = Home() / "python.zip";
    ASSERT_EQ(std::system(("cd '" + source.string() + "' && zip -qr '" + tool.string() + "' .").c_str()), 0);
    WriteText(Home() / "make.py", "import os, sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                  "    for folder, folders, files in os.walk(sys.argv[2]):\n"
                                  "        for f in folders + files:\n"
                                  "            z.write(os.path.join(folder, f), os.path.relpath(os.path.join(folder, f), sys.argv[2]))\n");
    ASSERT_EQ(std::system(("python3 '" + (Home() / "make.py").string() + "' '" + python.string() + "' '" + source.string() + "'").c_str()),
              0);
    auto expected = Fingerprint(source);
    expected.erase("config.txt");
    const fs::path target = Home() / "Applications" / "Restored";
    fs::create_directories(target.parent_path());
    for (const fs::path& archive : {tool, python}) {
        SCOPED_TRACE(archive.filename().string());
        ASSERT_LT(fs::file_size(archive), uintmax_t(40) << 20);
        ASSERT_TRUE(Application::RestoreApplication(archive.string(), target.string(), error)) << error;
        auto restored = Fingerprint(target);
        EXPECT_NE(ReadText(target / "config.txt").find("Data_Dir=.\n"), std::string::npos);
        restored.erase("config.txt");
        EXPECT_EQ(restored, expected);
        EXPECT_EQ(Value(target / "Notes.db3", "SELECT count(*) FROM notes"), "185000");
        EXPECT_EQ(Value(target / "Notes.db3", "PRAGMA integrity_check"), "ok");
        for (const std::string& name : names)
            EXPECT_EQ(ReadText(target / name), "bytes of " + name) << name;
        fs::remove_all(target);
    }
    EXPECT_TRUE(Leftovers().empty());
}

// SQLite's side files beside a database copy of the program's own backup (recognised by its mark)
// are never written beside the restored copy, where SQLite would roll them in; a file of such
// a name beside no database is a file. The same entries without the mark (any libzip writer's
// records) restore whole.
TEST_F(ShellStart, SideFilesOfADatabaseAreNotRestored)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const std::string database = ReadText(source / "Tulvo.db3");
    const std::string journal = "\xD9\xD5\x05\xF9\x20\xA1\x63\xD7" + std::string(504, 'j');  // a hot journal's header
    const fs::path archive = Home() / "backup.zip";
    std::vector<zipbytes::Entry> entries = {{"Tulvo.db3-journal", journal}, {"Tulvo.db3", database}, {"Tulvo.db3-wal", "wal"},
                                            {"Tulvo.db3-shm", "shm"}, {"Pieces/History.db3", database},
                                            {"Pieces/History.db3-wal", "wal"}, {"Pieces/notes-journal", "a document"},
                                            {"Tulvo.db3-journal.txt", "a document"}};
    for (zipbytes::Entry& entry : entries)
        entry.version = 63;
    const std::map<std::string, std::string> all = {{"Tulvo.db3-journal", journal}, {"Tulvo.db3", database},
                                                    {"Tulvo.db3-wal", "wal"}, {"Tulvo.db3-shm", "shm"},
                                                    {"Pieces", "/"}, {"Pieces/History.db3", database},
                                                    {"Pieces/History.db3-wal", "wal"},
                                                    {"Pieces/notes-journal", "a document"},
                                                    {"Tulvo.db3-journal.txt", "a document"}};
    std::map<std::string, std::string> copiesAlone = all;
    for (const char* side : {"Tulvo.db3-journal", "Tulvo.db3-wal", "Tulvo.db3-shm", "Pieces/History.db3-wal"})
        copiesAlone.erase(side);
    const struct {
        const char* what;
        bool marked;
        size_t leftOut;
        std::map<std::string, std::string> restored;
    } cases[] = {
        {"the program's mark", true, 4, copiesAlone},
        {"libzip's records without the mark", false, 0, all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<zipbytes::Entry> written = entries;
        zipbytes::End end;
        if (c.marked) {
            end.comment = CW::MenuAndToolBar::BackupActionTraits::kArchiveMark;
            for (zipbytes::Entry& entry : written)
                if (entry.name == "Tulvo.db3" || entry.name == "Pieces/History.db3")
                    entry.comment = CW::MenuAndToolBar::BackupActionTraits::kCopyMark;
        }
        WriteText(archive, zipbytes::Build(written, end));
        const fs::path target = ApplicationFolder();
        fs::create_directories(target.parent_path());
        const fs::path log = Home() / "restore.log";
        MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::DEBUG);
        const bool restored = Application::RestoreApplication(archive.string(), target.string(), error);
        MyException::ReloadLogFile();
        ASSERT_TRUE(restored) << error;
        // One line for each file left out.
        const std::string logged = ReadText(log);
        size_t lines = 0;
        for (size_t at = logged.find("a side file of the database"); at != std::string::npos;
             at = logged.find("a side file of the database", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.leftOut) << logged;
        if (c.marked) {
            EXPECT_NE(logged.find("holds Tulvo.db3-journal, a side file of the database Tulvo.db3: left out"), std::string::npos)
                << logged;
        }
        fs::remove(log);
        EXPECT_EQ(Snapshot(target), c.restored);
        fs::remove_all(target);
    }
}

// Another file takes the backup's name while it is restored, at each open the restore makes:
// the restore is of one file, the old or the new, never the old one's check (its mark, which
// leaves the side files of its database copies out) applied to the new one's entries.
TEST_F(ShellStart, ABackupReplacedDuringItsRestoreRestoresOneFile)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const std::string database = ReadText(source / "Tulvo.db3");
    const std::string journal = "\xD9\xD5\x05\xF9\x20\xA1\x63\xD7" + std::string(504, 'j');  // a hot journal's header
    // The program's backup, and a tool's archive of the folder later, its database with its journal.
    const auto archiveOf = [&](bool marked, const std::string& note) {
        std::vector<zipbytes::Entry> entries = {{"Tulvo.db3-journal", journal}, {"Tulvo.db3", database}, {"note.txt", note}};
        zipbytes::End end;
        if (marked) {
            end.comment = CW::MenuAndToolBar::BackupActionTraits::kArchiveMark;
            entries[1].comment = CW::MenuAndToolBar::BackupActionTraits::kCopyMark;
        }
        for (zipbytes::Entry& entry : entries)
            entry.version = 63;
        return zipbytes::Build(entries, end);
    };
    const std::map<std::string, std::string> older = {{"Tulvo.db3", database}, {"note.txt", "older"}};
    const std::map<std::string, std::string> newer = {{"Tulvo.db3-journal", journal}, {"Tulvo.db3", database}, {"note.txt", "newer"}};
    const fs::path archive = Home() / "backup.zip";
    const fs::path replacement = Home() / "replacement.zip";
    const fs::path target = ApplicationFolder();
    fs::create_directories(target.parent_path());
    for (int at = 1; at <= 6; ++at) {
        SCOPED_TRACE("replaced at open " + std::to_string(at));
        WriteText(archive, archiveOf(true, "older"));
        WriteText(replacement, archiveOf(false, "newer"));
        bool restored = false;
        {
            testfiles::SwapAtOpen swap(archive, replacement, at);
            if (!swap.Watching())
                GTEST_SKIP() << "no fanotify permission events here: " << std::strerror(errno);
            restored = Application::RestoreApplication(archive.string(), target.string(), error);
        }
        ASSERT_TRUE(restored) << error;
        const std::map<std::string, std::string> tree = Snapshot(target);
        EXPECT_TRUE(tree == older || tree == newer) << "note: " << ReadText(target / "note.txt")
                                                    << ", journal restored: " << tree.count("Tulvo.db3-journal");
        fs::remove_all(target);
        fs::remove(replacement);
    }
}

// Leaves `database` as a writer killed in the middle of its work leaves it: `rows` rows of
// Written committed, then, in a rollback journal mode, a transaction rewriting every row that
// has spilled pages into the file (a hot journal beside it); in WAL mode the commits are all
// in the -wal, never checkpointed.
void KilledWriter(const fs::path& database, bool wal, int rows)
{
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* writer = nullptr;
        sqlite3_open(database.c_str(), &writer);
        std::string sql = std::string("PRAGMA journal_mode=") + (wal ? "WAL" : "DELETE") +
                          "; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=2;"
                          "CREATE TABLE IF NOT EXISTS Written (row INTEGER, filler TEXT); BEGIN;";
        for (int row = 0; row < rows; ++row)
            sql += "INSERT INTO Written VALUES (" + std::to_string(row) + ", 'before' || hex(randomblob(150)));";
        sql += "COMMIT;";
        sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr);
        if (!wal)
            sqlite3_exec(writer, "BEGIN; UPDATE Written SET filler = 'after' || hex(randomblob(200));", nullptr, nullptr, nullptr);
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// The program's own backup of a folder of every kind, restored through the restore: a WAL
// database not named ".db3" whose rows are all in its -wal, a text file named like a side
// file, a link to a folder that sorts before it, links to files inside and outside, a folder's
// date, a script with its execute bit and its date, a database left with a hot journal by a
// killed writer. Everything comes back, the archive
// is its owner's alone, and the log holds no exception for a missing bookkeeping table.
TEST_F(ShellStart, TheProgramsOwnBackupHoldsWhatTheFolderHolds)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    sqlite3* live = nullptr;
    ASSERT_EQ(sqlite3_open((source / "notes.sqlite").c_str(), &live), SQLITE_OK);
    std::string sql = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE Notes (n INTEGER); BEGIN;";
    for (int row = 0; row < 520; ++row)
        sql += "INSERT INTO Notes VALUES (" + std::to_string(row) + ");";
    ASSERT_EQ(sqlite3_exec(live, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_GT(fs::file_size(source / "notes.sqlite-wal"), 0u);
    WriteText(source / "report-journal", "a report");
    fs::create_directories(source / "zdocs");
    WriteText(source / "zdocs" / "letter.txt", "a letter");
    fs::create_directory_symlink("zdocs", source / "adocs");
    WriteText(source / "run.sh", "#!/bin/sh\necho run\n");
    fs::permissions(source / "run.sh", fs::perms(0750));
    const struct timespec dated[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (source / "run.sh").c_str(), dated, 0), 0);
    fs::create_directories(source / "Pieces");
    KilledWriter(source / "Pieces" / "crashed.db3", false, 300);
    ASSERT_GT(fs::file_size(source / "Pieces" / "crashed.db3-journal"), 0u);
    // Links to files: one inside stays a link, one outside is stored as a copy.
    fs::create_symlink("zdocs/letter.txt", source / "latest.txt");
    WriteText(Home() / "outside.txt", "outside");
    fs::create_symlink(Home() / "outside.txt", source / "outside.txt");
    // A folder's date, after what it holds was written.
    ASSERT_EQ(::utimensat(AT_FDCWD, (source / "zdocs").c_str(), dated, AT_SYMLINK_NOFOLLOW), 0);

    const fs::path archive = Home() / "backup.zuk";
    const fs::path log = Home() / "backup.log";
    MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::DEBUG);
    std::vector<std::string> gone;
    try {
        gone = CW::MenuAndToolBar::BackupActionTraits::WriteArchive(
            MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())), MyString("%s", source.c_str()));
    } catch (const CW::MenuAndToolBar::BackupActionTraits::Failure& failure) {
        ADD_FAILURE() << failure.GetText();
    }
    MyException::ReloadLogFile();
    sqlite3_close(live);
    EXPECT_TRUE(gone.empty());
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms(0600));
    const std::string logged = ReadText(log);
    EXPECT_EQ(logged.find("SyncInfo"), std::string::npos) << logged;
    // The original keeps its hot journal: the backup only reads it.
    EXPECT_GT(fs::file_size(source / "Pieces" / "crashed.db3-journal"), 0u);

    const fs::path target = ApplicationFolder();
    fs::create_directories(target.parent_path());
    ASSERT_TRUE(Application::RestoreApplication(archive.string(), target.string(), error)) << error;
    EXPECT_EQ(Recovered(target / "notes.sqlite", "SELECT count(*) FROM Notes"), "520");
    EXPECT_EQ(ReadText(target / "report-journal"), "a report");
    ASSERT_TRUE(fs::is_symlink(target / "adocs"));
    EXPECT_EQ(fs::read_symlink(target / "adocs"), "zdocs");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(target / "zdocs")));
    EXPECT_EQ(ReadText(target / "zdocs" / "letter.txt"), "a letter");
    ASSERT_TRUE(fs::is_symlink(target / "latest.txt"));
    EXPECT_EQ(fs::read_symlink(target / "latest.txt"), "zdocs/letter.txt");
    EXPECT_FALSE(fs::is_symlink(target / "outside.txt"));
    EXPECT_EQ(ReadText(target / "outside.txt"), "outside");
    struct stat folder;
    ASSERT_EQ(::stat((target / "zdocs").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mtim.tv_sec, 1000000000);
    struct stat script;
    ASSERT_EQ(::stat((target / "run.sh").c_str(), &script), 0);
    EXPECT_EQ(script.st_mode & 0777, 0750u);
    EXPECT_EQ(script.st_mtim.tv_sec, 1000000000);
    EXPECT_FALSE(fs::exists(target / "Pieces" / "crashed.db3-journal"));
    EXPECT_EQ(Recovered(target / "Pieces" / "crashed.db3", "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Recovered(target / "Pieces" / "crashed.db3", "SELECT count(*) FROM Written WHERE filler LIKE 'before%'"), "300");
    // Nothing of the backup's own is left beside the archive.
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(Home()))
        if (entry.path().filename().string()[0] == '.')
            beside.push_back(entry.path().filename().string());
    EXPECT_TRUE(std::none_of(beside.begin(), beside.end(), [](const std::string& name) {
        return name.rfind(".backup-copy-", 0) == 0 || (name.size() == 13 && name.compare(9, 4, ".tmp") == 0);
    })) << beside.size();
}

// A zip of a data folder made with the zip tool or Python's zipfile after the program was
// killed (the rows of a WAL database still in its -wal; a rollback database with a hot
// journal) restores whole: SQLite then recovers every committed row, as it does from the
// folder itself. zipfile's archive of files 0644 holds no extra field, as the program's
// earlier backups did; only its writer's version tells it apart.
TEST_F(ShellStart, ToolArchivesOfAFolderLeftByAKilledWriterRestoreEveryRow)
{
    WriteText(Home() / "zipfile.py", "import os, sys, zipfile\n"
                                     "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                     "    for folder, _, names in os.walk('.'):\n"
                                     "        for name in names:\n"
                                     "            z.write(os.path.join(folder, name))\n");
    const std::string zipfile = "python3 '" + (Home() / "zipfile.py").string() + "'";
    // Another program's libzip archiver with libzip's defaults, and an archiver whose deflated
    // entries carry data descriptors (sizes the local header leaves at zero).
    std::vector<std::string> tools = {"zip -qr", zipfile, "'" KYL_TEST_LIBZIP_ARCHIVER "'", "bsdtar --format zip -cf"};
    if (std::system("command -v 7z >/dev/null 2>&1") == 0)
        tools.push_back("7z a -bd -tzip -mtc=off -mtm=off -mta=off >/dev/null");
    else
        std::printf("skipped: the archives of 7z (not installed)\n");
    std::vector<std::pair<bool, std::string>> cases;
    for (const std::string& tool : tools)
        for (const bool wal : {true, false})
            cases.emplace_back(wal, tool);
    for (const auto& [wal, tool] : cases) {
        SCOPED_TRACE(std::string(wal ? "WAL, " : "rollback, ") + tool);
        const fs::path source = Home() / "source";
        std::string error;
        ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
        KilledWriter(source / "Tulvo.db3", wal, 2000);
        ASSERT_TRUE(fs::exists(source / (wal ? "Tulvo.db3-wal" : "Tulvo.db3-journal")));
        for (const auto& file : fs::recursive_directory_iterator(source))
            if (file.is_regular_file())
                fs::permissions(file.path(), fs::perms(0644));
        const fs::path archive = Home() / "tool.zip";
        ASSERT_EQ(std::system(("cd '" + source.string() + "' && " + tool + " '" + archive.string() + "' .").c_str()), 0);
        const fs::path target = ApplicationFolder();
        fs::create_directories(target.parent_path());
        ASSERT_TRUE(Application::RestoreApplication(archive.string(), target.string(), error)) << error;
        EXPECT_EQ(Recovered(target / "Tulvo.db3", "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Recovered(target / "Tulvo.db3", "SELECT count(*) FROM Written WHERE filler LIKE 'before%'"), "2000");
        fs::remove_all(target);
        fs::remove_all(source);
        fs::remove(archive);
    }
}

// The program's own backup of a folder whose configuration and database are links to files
// inside it: both come back as files of their own, the database with its rows and the
// configuration naming the restored folder, and the source's files are left as they were.
TEST_F(ShellStart, ABackupOfLinkedConfigurationAndDatabaseRestoresAndOpens)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    fs::create_directories(source / "data");
    fs::create_directories(source / "conf");
    fs::rename(source / "Tulvo.db3", source / "data" / "real.db3");
    fs::create_symlink("data/real.db3", source / "Tulvo.db3");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((source / "data" / "real.db3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Kept (n); INSERT INTO Kept VALUES (1), (2), (3);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string configuration = "[General]\nData_Dir=" + source.string() + "\n";
    WriteText(source / "conf" / "settings.txt", configuration);
    fs::create_symlink("conf/settings.txt", source / "config.txt");

    const fs::path archive = Home() / "backup.zuk";
    try {
        CW::MenuAndToolBar::BackupActionTraits::WriteArchive(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())),
                                                             MyString("%s", source.c_str()));
    } catch (const CW::MenuAndToolBar::BackupActionTraits::Failure& failure) {
        FAIL() << failure.GetText();
    }
    const fs::path target = ApplicationFolder();
    fs::create_directories(target.parent_path());
    ASSERT_TRUE(Application::RestoreApplication(archive.string(), target.string(), error)) << error;
    EXPECT_FALSE(fs::is_symlink(target / "Tulvo.db3"));
    EXPECT_EQ(Value(target / "Tulvo.db3", "SELECT count(*) FROM Kept"), "3");
    EXPECT_FALSE(fs::is_symlink(target / "config.txt"));
    EXPECT_NE(ReadText(target / "config.txt").find("Data_Dir=.\n"), std::string::npos) << ReadText(target / "config.txt");
    EXPECT_EQ(ReadText(source / "conf" / "settings.txt"), configuration);
    EXPECT_EQ(ReadText(target / "conf" / "settings.txt"), configuration);
}

// What the backup passes over is named in the log, each on its line: a link that leads
// nowhere, a pipe, a socket, the archive it replaces and an earlier backup kept in the folder
// (neither stored in it), the files and the folder a backup never holds. Folders keep their
// permission bits, files and folders dates before 1970 and after 2038.
TEST_F(ShellStart, TheBackupNamesWhatItPassesOverAndKeepsModesAndDates)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    fs::create_symlink("nowhere.txt", source / "dangling.txt");
    ASSERT_EQ(::mkfifo((source / "pipe").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A socket's address holds at most 107 bytes, less than the folder's path may take: it is
    // bound through a descriptor of the folder, whose name in /proc is short.
    const int sourceFolder = ::open(source.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(sourceFolder, 0);
    const std::string socketPath = "/proc/self/fd/" + std::to_string(sourceFolder) + "/socket";
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(sourceFolder);
    fs::create_directories(source / "private");
    fs::create_directories(source / "dated");
    fs::permissions(source / "private", fs::perms(0750));
    const struct {
        const char* name;
        int64_t seconds;
    } dates[] = {{"dated/1960.txt", -315619200}, {"dated/2040.txt", 2208988800}};
    for (const auto& d : dates) {
        WriteText(source / d.name, d.name);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(d.seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (source / d.name).c_str(), times, 0), 0);
    }
    const struct timespec folderTimes[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(2208988800), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (source / "dated").c_str(), folderTimes, 0), 0);
    // Files a backup never holds are named too.
    WriteText(source / "exceptions.log", "an earlier run's log");
    fs::create_directories(source / "ZAzavavRuntime");

    const auto backUp = [&](const fs::path& archive) {
        try {
            CW::MenuAndToolBar::BackupActionTraits::WriteArchive(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())),
                                                                 MyString("%s", source.c_str()));
        } catch (const CW::MenuAndToolBar::BackupActionTraits::Failure& failure) {
            ADD_FAILURE() << failure.GetText();
        }
    };
    // An earlier backup saved inside the folder, then the backup that replaces it there.
    backUp(source / "earlier.zuk");
    backUp(source / "backup.zuk");
    const fs::path log = Home() / "backup.log";
    // At the log's default threshold, which writes errors only.
    MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::ERROR);
    backUp(source / "backup.zuk");
    MyException::ReloadLogFile();
    ::close(listener);
    const std::string logged = ReadText(log);
    for (const std::string line : {"dangling.txt is a link that leads nowhere", "pipe is a pipe", "socket is a socket",
                                    "backup.zuk is the archive this backup replaces", "earlier.zuk is an earlier backup",
                                    "exceptions.log is a file a backup never holds",
                                    "ZAzavavRuntime is a folder of run-time files"})
        EXPECT_NE(logged.find((source / "").string() + line + ": left out of the backup"), std::string::npos) << line << "\n" << logged;
    std::set<std::string> names;
    MyZipUtility::ListEntries(MyFileSystemAccess::GetFileName(MyString("%s", (source / "backup.zuk").c_str())),
                              [&](const MyZipUtility::EntryInfo_t& entry) { return names.insert(entry.name).second; });
    EXPECT_EQ(names.count("backup.zuk") + names.count("earlier.zuk"), 0u);

    fs::rename(source / "backup.zuk", Home() / "backup.zuk");
    const fs::path target = ApplicationFolder();
    fs::create_directories(target.parent_path());
    ASSERT_TRUE(Application::RestoreApplication((Home() / "backup.zuk").string(), target.string(), error)) << error;
    EXPECT_EQ(fs::status(target / "private").permissions() & fs::perms::all, fs::perms(0750));
    for (const auto& d : dates) {
        struct stat file;
        ASSERT_EQ(::stat((target / d.name).c_str(), &file), 0);
        EXPECT_EQ(file.st_mtim.tv_sec, d.seconds) << d.name;
    }
    struct stat folder;
    ASSERT_EQ(::stat((target / "dated").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mtim.tv_sec, 2208988800);
}

// Two processes share a folder: one writes its backup there while the other restores an
// archive of that folder. The restore removes nothing it cannot prove a killed writer of its
// own left (not the writer's temporary archive, nor a file that only looks like one), and the
// first backup is written whole.
TEST_F(ShellStart, ARestoreLeavesAnotherWritersBackupAlone)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    std::mt19937 random(7);
    std::string noise(24 << 20, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    WriteText(source / "scan.bin", noise);
    const fs::path shared = Home() / "shared";
    fs::create_directories(shared);
    const fs::path restored = shared / "restored.zip";
    WriteZip(restored, {{"Tulvo.db3", ReadText(source / "Tulvo.db3")}});
    // As another machine's writer leaves one: not open here, and named in no record of ours.
    WriteText(shared / ".0badf00d.tmp", "PK\x03\x04 an archive being written elsewhere");
    const fs::path written = shared / "first.zuk";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    if (first == 0) {
        close(ready[0]);
        int status = 0;
        try {
            CW::MenuAndToolBar::BackupActionTraits::WriteArchive(
                MyFileSystemAccess::GetFileName(MyString("%s", written.c_str())), MyString("%s", source.c_str()));
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    close(ready[1]);
    close(ready[0]);
    // The second restores as soon as the first's temporary archive is there.
    const auto writing = [&] {
        for (const auto& entry : fs::directory_iterator(shared))
            if (entry.path().extension() == ".tmp" && entry.path().filename() != ".0badf00d.tmp")
                return true;
        return false;
    };
    guitest::WaitUntil([&] { return writing() || fs::exists(written); });
    const fs::path target = ApplicationFolder();
    fs::create_directories(target.parent_path());
    EXPECT_TRUE(Application::RestoreApplication(restored.string(), target.string(), error)) << error;
    int status = -1;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadText(shared / ".0badf00d.tmp"), "PK\x03\x04 an archive being written elsewhere");
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(std::system(("unzip -tq '" + written.string() + "' > /dev/null").c_str()), 0);
    fs::remove_all(target);
    ASSERT_TRUE(Application::RestoreApplication(written.string(), target.string(), error)) << error;
    EXPECT_EQ(ReadText(target / "scan.bin"), noise);
}

// The wizard's "Parcourir..." offers the backup action's own files first, then zip archives;
// the backup chosen there restores.
TEST_F(ShellStart, TheWizardsDialogListsTheBackupsOwnExtension)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    WriteText(source / "note.txt", "gardee");
    const fs::path archive = Home() / "backup.zuk";
    CW::MenuAndToolBar::BackupActionTraits::WriteArchive(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())),
                                                         MyString("%s", source.c_str()));
    class Browse : public wxExpectModalBase<ApplicationWizard, Browse> {
    protected:
        int OnInvoked(ApplicationWizard* wizard) const override
        {
            wizard->SetChoice(ApplicationWizard::RestoreBackup);
            wxButton* browse = nullptr;
            for (wxWindow* child : wizard->GetChildren())
                if (auto* button = dynamic_cast<wxButton*>(child); button != nullptr && button->GetLabel() == Translated("Parcourir..."))
                    browse = button;
            if (browse == nullptr) {
                ADD_FAILURE() << "no Parcourir... button";
                return wxID_CANCEL;
            }
            wxCommandEvent click(wxEVT_BUTTON, browse->GetId());
            click.SetEventObject(browse);
            browse->GetEventHandler()->ProcessEvent(click);
            return wxID_OK;
        }
    };
    class Listed : public guitest::ChooseFile {
    public:
        using ChooseFile::ChooseFile;

    protected:
        int OnInvoked(wxFileDialog* dialog) const override
        {
            const std::string wildcard = dialog->GetWildcard().utf8_string();
            EXPECT_NE(wildcard.find("|*.zuk|"), std::string::npos) << wildcard;
            EXPECT_LT(wildcard.find("*.zuk"), wildcard.find("*.zip")) << wildcard;
            EXPECT_EQ(dialog->GetFilterIndex(), 0);
            return ChooseFile::OnInvoked(dialog);
        }
    };
    wxTEST_DIALOG(Start(), Browse(), Listed(archive.string()));
    ExpectRunning();
    EXPECT_EQ(ReadText(ApplicationFolder() / "note.txt"), "gardee");
}

// The file system turns RENAME_NOREPLACE down (EINVAL, as FUSE, NFS and CIFS homes may): new
// applications and restores are made all the same, under the application's lock, and an
// application in place is still never replaced.
TEST_F(ShellStart, RestoresWorkWhereTheDiskRefusesNoReplace)
{
    struct Refused {
        Refused() { Platform::RefuseNoReplaceForTests(true); }
        ~Refused() { Platform::RefuseNoReplaceForTests(false); }
    } refused;
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const fs::path archive = Home() / "backup.zip";
    WriteZip(archive, {{"Tulvo.db3", ReadText(source / "Tulvo.db3")}, {"Pieces/note.txt", "gardee"}});
    wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::RestoreBackup, archive.string()));
    ExpectRunning();
    EXPECT_EQ(ReadText(ApplicationFolder() / "Pieces" / "note.txt"), "gardee");

    const fs::path other = Home() / "Applications" / "Other";
    fs::create_directories(other);
    WriteText(other / "Tulvo.db3", "the application in place");
    const auto before = Snapshot(Home());
    EXPECT_FALSE(Application::RestoreApplication(archive.string(), other.string(), error));
    EXPECT_EQ(error, "Unable to move the application to " + other.string() + " : " + std::strerror(EEXIST));
    EXPECT_FALSE(Application::CreateNewApplication(package.script, other.string(), error));
    EXPECT_EQ(Snapshot(Home()), before);

    // Another process making or restoring it holds the lock: nothing is made.
    const fs::path third = Home() / "Applications" / "Third";
    Platform::SingleInstanceLock elsewhere("Third");
    ASSERT_TRUE(elsewhere.IsHeld());
    EXPECT_FALSE(Application::RestoreApplication(archive.string(), third.string(), error));
    EXPECT_EQ(error, "The application " + third.string() + " is being made, restored or run by another process of the program");
    EXPECT_EQ(Snapshot(Home()), before);
}

// A restore and a backup killed half-way (SIGKILL, in a child process) leave their hidden
// folder and temporary archive; the next start removes the folder, the next restore the
// archive, and the restore succeeds. A temporary archive some process holds open stays.
TEST_F(ShellStart, KilledRestoresAndBackupsLeaveNothingForTheNextStart)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const fs::path archive = Home() / "backup.zip";
    WriteZip(archive, {{"Tulvo.db3", ReadText(source / "Tulvo.db3")}, {"Pieces/zeros.bin", std::string(8 << 20, '\0')},
                       {"Pieces/note.txt", "gardee"}});
    fs::create_directories(Home() / "Applications");
    const auto killedIn = [](const std::function<void()>& work) {
        const pid_t child = fork();
        if (child == 0) {
            work();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };
    // The restore is killed as it writes past its first MiB of the scan.
    EXPECT_TRUE(killedIn([&] {
        signal(SIGXFSZ, [](int) { kill(getpid(), SIGKILL); });
        const struct rlimit limit = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string ignored;
        Application::RestoreApplication(archive.string(), ApplicationFolder().string(), ignored);
    }));
    ASSERT_EQ(Leftovers().size(), 1u);
    EXPECT_EQ(Leftovers()[0].rfind(".Zorvane.new-", 0), 0u);
    // Backups killed after their first entry, one beside the archive restored next, one in
    // the applications' folder.
    WriteText(Home() / "one.txt", "one");
    for (const fs::path& backup : {Home() / "second.zuk", Home() / "Applications" / "third.zuk"})
        EXPECT_TRUE(killedIn([&] {
            MyZipUtility zip(MyFileSystemAccess::GetFileName(MyString("%s", backup.c_str())), MyZipUtility::WriteMode);
            zip.AddToZip("one.txt", MyFileSystemAccess::GetFileName(MyString("%s", (Home() / "one.txt").c_str())));
            kill(getpid(), SIGKILL);
        }));
    ASSERT_EQ(Leftovers().size(), 2u);
    const auto temporaryArchives = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Home()))
            if (entry.path().extension() == ".tmp")
                names.push_back(entry.path().filename().string());
        return names;
    };
    ASSERT_EQ(temporaryArchives().size(), 1u);
    const std::string killed = temporaryArchives()[0];
    WriteText(Home() / ".0badf00d.tmp", "PK\x03\x04 an archive being written");
    const int held = ::open((Home() / ".0badf00d.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    // The next start removes the folder and the archive beside it, even when the wizard is
    // cancelled.
    wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::NewApplication, "", wxID_CANCEL));
    EXPECT_TRUE(Leftovers().empty());
    Restart();
    wxTEST_DIALOG(Start(), WizardAnswer(ApplicationWizard::RestoreBackup, archive.string()));
    ExpectRunning();
    EXPECT_EQ(ReadText(ApplicationFolder() / "Pieces" / "note.txt"), "gardee");
    EXPECT_EQ(fs::file_size(ApplicationFolder() / "Pieces" / "zeros.bin"), uintmax_t(8) << 20);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(temporaryArchives(), std::vector<std::string>{".0badf00d.tmp"});
    EXPECT_FALSE(fs::exists(Home() / killed));
    ::close(held);
}

// The disk refuses a write as the restore makes its last page, or its last file: the restore
// fails, says why and where, and leaves nothing (file systems the test mounts where it may).
TEST_F(ShellStart, WritesTheDiskRefusesFailTheRestore)
{
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const std::string database = ReadText(source / "Tulvo.db3");
    const std::string configuration = "[General]\nData_Dir=/nowhere/old\n";
    const struct {
        const char* name;
        const char* options;
        // The archive's entries, for the free bytes and inodes of the mounted disk.
        std::function<std::vector<zipbytes::Entry>(uint64_t bytes, uint64_t inodes)> entries;
        std::string message;  // after "Unable to restore the backup <archive> into <target> : "
    } cases[] = {
        {"the configuration's rewrite at the disk's last page", "size=1m,mode=0700",
         [&](uint64_t bytes, uint64_t) {
             const auto pages = [](uint64_t size) { return (size + 4095) / 4096 * 4096; };
             const uint64_t filler = bytes - pages(database.size()) - pages(configuration.size());
             return std::vector<zipbytes::Entry>{{"Tulvo.db3", database}, {"config.txt", configuration},
                                                 {"Pieces/filler.bin", std::string(filler, 'f')}};
         },
         "the disk is full (its data folder Data_Dir must name the restored application)"},
        {"no inode left for the last file", "size=4m,nr_inodes=24,mode=0700",
         [&](uint64_t, uint64_t inodes) {
             // As many entries as the disk has inodes, which the check before the writing lets
             // pass: the restore's own folder then takes the last one.
             std::vector<zipbytes::Entry> entries = {{"Tulvo.db3", database}};
             for (uint64_t i = 0; i + 1 < inodes; ++i)
                 entries.push_back({"f" + std::to_string(i), "x"});
             return entries;
         },
         "the disk has no room for more files (no free inodes) at its entry f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path small = Home() / "small";
        fs::create_directories(small);
        if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, c.options) != 0)
            GTEST_SKIP() << "no small file system can be mounted here (root and CAP_SYS_ADMIN needed)";
        const Unmounted unmount{small};
        fs::create_directories(small / "Applications");
        struct statvfs disk;
        ASSERT_EQ(statvfs(small.c_str(), &disk), 0);
        const fs::path archive = Home() / "backup.zip";
        WriteText(archive, zipbytes::Build(c.entries(uint64_t(disk.f_bavail) * disk.f_frsize, disk.f_favail)));
        const fs::path target = small / "Applications" / "Zorvane";
        const auto before = Snapshot(Home());
        EXPECT_FALSE(Application::RestoreApplication(archive.string(), target.string(), error));
        const std::string head = "Unable to restore the backup " + archive.string() + " into " + target.string() + " : ";
        EXPECT_EQ(error.substr(0, head.size() + c.message.size()), head + c.message) << error;
        EXPECT_EQ(Snapshot(Home()), before);
    }
}

// Names that differ only by case are one file where the target's file system folds case: a
// backup holding two is refused there (an ext4 image with case folding, where the kernel has
// it and the test may mount one).
TEST_F(ShellStart, NamesOfOneCaseFoldedPathAreRefusedWhereTheDiskFoldsCase)
{
    const fs::path image = Home() / "folding.img";
    const fs::path folding = Home() / "folding";
    fs::create_directories(folding);
    const std::string made = "truncate -s 8M '" + image.string() + "' && mkfs.ext4 -q -O casefold '" + image.string() +
                             "' && mount -o loop '" + image.string() + "' '" + folding.string() + "' && mkdir '" +
                             (folding / "Applications").string() + "' && chattr +F '" +
                             (folding / "Applications").string() + "'";
    if (::geteuid() != 0 || std::system(("(" + made + ") > /dev/null 2>&1").c_str()) != 0) {
        std::system(("umount '" + folding.string() + "' > /dev/null 2>&1").c_str());
        GTEST_SKIP() << "no case-folding file system can be made here (root, loop devices and ext4 case folding needed)";
    }
    const Unmounted unmount{folding};
    const fs::path source = Home() / "source";
    std::string error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, source.string(), error)) << error;
    const fs::path archive = Home() / "backup.zip";
    WriteText(archive, zipbytes::Build({{"Tulvo.db3", ReadText(source / "Tulvo.db3")}, {"Notes.txt", "1"}, {"notes.TXT", "2"}}));
    const auto before = Snapshot(Home());
    EXPECT_FALSE(Application::RestoreApplication(archive.string(), (folding / "Applications" / "Zorvane").string(), error));
    EXPECT_NE(error.find("is refused: it holds the name notes.TXT twice"), std::string::npos) << error;
    EXPECT_EQ(Snapshot(Home()), before);
    // Where case counts, both are restored.
    ASSERT_TRUE(Application::RestoreApplication(archive.string(), (Home() / "Applications" / "Zorvane").string(), error)) << error;
    EXPECT_EQ(ReadText(ApplicationFolder() / "notes.TXT"), "2");
}

// Another process of the application holds its lock: the box, a non-zero status, nothing
// changed.
TEST_F(ShellStart, ASecondInstanceIsRefused)
{
    Install();
    Platform::SingleInstanceLock other("Zorvane");
    ASSERT_TRUE(other.IsHeld());
    wxTEST_DIALOG(Start(), MessageWith("Zorvane", Translated("Une autre instance de l'application est en cours d'execution.\n\nVeuillez quitter cette application avant de la relancer.")));
    EXPECT_EQ(started.application, nullptr);
    EXPECT_NE(started.status, 0);
    EXPECT_FALSE(fs::exists(ApplicationFolder() / "config.txt"));
}

// The lock dies with its holder: once released, the application starts.
TEST_F(ShellStart, TheLockGoesWithItsHolder)
{
    Install();
    {
        Platform::SingleInstanceLock other("Zorvane");
        ASSERT_TRUE(other.IsHeld());
        Platform::SingleInstanceLock second("Zorvane");
        EXPECT_TRUE(second.HeldElsewhere());
    }
    Start();
    ExpectRunning();
}

// A configuration that cannot be read or a cache that is empty: a clear message, a non-zero
// status, the files as they were.
TEST_F(ShellStart, ADamagedConfigurationOrCacheStopsTheStart)
{
    struct Case {
        const char* name;
        void (*damage)(const fs::path& folder);
        const char* message;
    };
    const Case cases[] = {
        {"a configuration that is a folder", [](const fs::path& folder) { fs::create_directory(folder / "config.txt"); },
         "Le fichier de configuration de l'application ne peut pas etre lu :"},
        {"a zero-byte cache",
         [](const fs::path& folder) {
             WriteText(folder / "config.txt", "[General]\nData_Dir=.\n");
             fs::resize_file(folder / "Tulvo.db3", 0);
         },
         "La base de donnees de l'application ne peut pas etre ouverte :"},
        {"a foreign cache",
         [](const fs::path& folder) {
             WriteText(folder / "config.txt", "[General]\nData_Dir=.\n");
             WriteText(folder / "Tulvo.db3", "not a database at all, but long enough to be read as one...");
         },
         "La base de donnees de l'application ne peut pas etre ouverte :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(ApplicationFolder(), ignored);
        Install();
        c.damage(ApplicationFolder());
        const std::string cacheBefore = fs::is_regular_file(Cache()) ? ReadText(Cache()) : "";
        wxTEST_DIALOG(Start(), MessageWith("Zorvane", Translated(c.message)));
        EXPECT_EQ(started.application, nullptr);
        EXPECT_EQ(started.status, 1);
        EXPECT_EQ(ReadText(Cache()), cacheBefore);
        EXPECT_EQ(fs::is_directory(ApplicationFolder() / "config.txt"), std::string(c.name).find("folder") != std::string::npos);
        Restart();
    }
}

// A missing cache is made from the script, under its final name only once complete.
TEST_F(ShellStart, AMissingCacheIsMadeAgainFromTheScript)
{
    Install();
    WriteText(ApplicationFolder() / "config.txt", "[General]\nData_Dir=.\n");
    fs::remove(Cache());
    Start();
    ExpectRunning();
    EXPECT_EQ(Value(Cache(), "SELECT count(*) FROM DbVersion"), "1");
    for (const auto& entry : fs::directory_iterator(ApplicationFolder()))
        EXPECT_EQ(entry.path().filename().string().find("Tulvo.db3.new"), std::string::npos);
}

// "General/AdminMode" chooses the mode; only administrators see "Empaqueter".
TEST_F(ShellStart, TheAdministratorModeComesFromTheConfiguration)
{
    struct Case {
        const char* line;
        bool admin;
    };
    const Case cases[] = {{"", false}, {"AdminMode=0\n", false}, {"AdminMode=1\n", true}, {"AdminMode=oui\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::error_code ignored;
        fs::remove_all(ApplicationFolder(), ignored);
        Install();
        WriteText(ApplicationFolder() / "config.txt", std::string("[General]\nData_Dir=.\n") + c.line);
        Start();
        ExpectRunning();
        EXPECT_EQ(Application::InAdminMode(), c.admin);
        EXPECT_EQ(HasMenuItem(*Main(), "Empaqueter"), c.admin);
        Restart();
        Application::SetAdminMode(false);
    }
}

// The windows' layers are set up by the start: the design dialogs behind their entry points, the
// configurable-text kind offered for every table.
TEST_F(ShellStart, TheStartUpCallsAreInEffect)
{
    const CW::DesignDialogs_t none = CW::DesignDialogs::Register(CW::DesignDialogs_t());
    Install();
    WriteText(ApplicationFolder() / "config.txt", "[General]\nData_Dir=.\n");
    Start();
    ExpectRunning();
    EXPECT_TRUE(CW::DesignDialogs::GetRegistered().editView);
    EXPECT_TRUE(CW::DesignDialogs::GetRegistered().configureSets);
    const auto kinds = CW::ConfigurableWindow::GetRegisteredSpecialEntriesForTable(CW::TableId::From(8));
    bool configurableText = false;
    for (uint32_t i = 0; i < kinds.GetSize(); ++i)
        configurableText = configurableText || kinds.GetElement(i).type.Val() == -1007;
    EXPECT_TRUE(configurableText);
    CW::DesignDialogs::Register(none);
}

// "Empaqueter" packs the running application into the chosen zip: its information record and
// the creation script of its copy; a message then names the file written.
TEST_F(ShellStart, EmpaqueterPacksTheRunningApplication)
{
    Install();
    WriteText(ApplicationFolder() / "config.txt", "[General]\nData_Dir=.\nAdminMode=1\n");
    Start();
    ExpectRunning();
    CW::MainWindow& main = CW::MainWindow::GetInstance();
    const int id = main.GetMenuBar()->FindMenuItem(wxString(TranslatedString("Configuration")), "Empaqueter");
    ASSERT_NE(id, wxNOT_FOUND);
    const fs::path archive = Home() / "Zorvane.zip";
    wxCommandEvent menu(wxEVT_MENU, id);
    menu.SetEventObject(&main);
    wxTEST_DIALOG(main.ProcessWindowEvent(menu), guitest::ChooseFile(archive.string()),
                  MessageWith(Translated("Empaqueter l'application"), "\n" + archive.string() + "\n"));
    ASSERT_TRUE(fs::is_regular_file(archive));
    std::vector<std::string> names;
    MyZipUtility::ListEntries(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())),
                              [&](const MyZipUtility::EntryInfo_t& entry) {
                                  names.push_back(entry.name);
                                  return true;
                              });
    EXPECT_EQ(names, (std::vector<std::string>{"info.xml", "Tulvo.sql"}));
    EXPECT_EQ(std::system(("unzip -tq '" + archive.string() + "' > /dev/null 2>&1").c_str()), 0);
}

// Every path out of the program writes the edit a record still holds, and ends the loop with
// its status.
TEST_F(ShellStart, EveryExitPathKeepsThePendingEdit)
{
    struct Case {
        const char* name;
        void (*leave)(Application::ApplicationObject& application);
        int status;
    };
    const Case cases[] = {
        {"the confirmed close",
         [](Application::ApplicationObject&) {
             wxTEST_DIALOG(CW::MainWindow::GetInstance().Close(), wxExpectModal<wxMessageDialog>(wxYES));
         },
         0},
        {"SIGTERM", [](Application::ApplicationObject&) { std::raise(SIGTERM); }, 0},
        {"SIGINT", [](Application::ApplicationObject&) { std::raise(SIGINT); }, 0},
        {"os.exit", [](Application::ApplicationObject&) { EXPECT_TRUE(Application::RequestOrderlyExit(3)); }, 3},
        {"an exception at the top",
         [](Application::ApplicationObject& application) {
             wxTEST_DIALOG(application.HandleTopLevelError("boom"),
                           MessageWith(Translated("Probleme de l'application"), "boom"));
         },
         1},
    };
    Application::ApplicationObject::InstallSignalHandlers();
    int order = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(ApplicationFolder(), ignored);
        Install();
        WriteText(ApplicationFolder() / "config.txt", "[General]\nData_Dir=.\n");
        endedWith = -1;
        Start();
        ExpectRunning();
        std::string id;
        {
            ConfigurableWindowTableTypeAccess row;
            row.Save(true);
            id = std::to_string(row.GetConfigurableWindowTableTypeID().GetId());
            row.SetDisplayOrder(Int32(++order));
            c.leave(*started.application);
            EXPECT_TRUE(guitest::WaitUntil([&] { return endedWith != -1; }));
            EXPECT_EQ(endedWith, c.status);
            EXPECT_TRUE(started.application->HasExited());
        }
        EXPECT_EQ(Value(Cache(), "SELECT DisplayOrder FROM ConfigurableWindowTableType WHERE entry_id = " + id),
                  std::to_string(order));
        guitest::ProcessPendingEvents();
        EXPECT_TRUE(wxTopLevelWindows.empty());
        Restart();
    }
}

}  // namespace shellstarttest
