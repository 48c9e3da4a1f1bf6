// The backup of a data folder (a 200 MB database and 1,000 small files in ten sub-folders)
// into one archive, beside its raw counterpart in the same run: one sqlite3 online backup of
// the database with the bookkeeping emptied in the copy, then the toolkit's zip stream
// writing every file and the copy. The figure to read is BackupArchive / RawZipAndBackup.
//
// The unpacking of a backup of 20,000 small files in 100 folders, beside the same files
// written from memory with one open, write and close each: RestoreArchive / WriteFilesRaw;
// RestoreArchive's peak_growth_MB is what the unpacking adds to the process's peak memory.
//
// The program's backup and restore beside the zip tools on the same folders (20,000 small
// files; one file of 1 GB; 250,000 small files): BackupWithProgram / ZipTool and
// RestoreWithProgram / UnzipTool (UnzipToolFlushed with the restore's flush), and the peak
// memory each adds; ListWithProgram the share of that peak libzip's reading of the archive takes.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyZipUtility.h"
#include "bench/BenchSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDatabaseRows = 51200;  // of 4,000 bytes of payload: about 200 MB
constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 100;

void MustExec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error != nullptr ? error : "");
        std::abort();
    }
}

// The data folder, made once for the run.
class BackupSetting {
public:
    BackupSetting() : m_folders("backup-bench", true)
    {
        const fs::path data = m_folders.DataDir();
        sqlite3* db = nullptr;
        if (sqlite3_open((data / "Tulvo.db3").c_str(), &db) != SQLITE_OK)
            std::abort();
        MustExec(db, "PRAGMA journal_mode = OFF");
        MustExec(db, "BEGIN");
        MustExec(db, "CREATE TABLE TulvoSyncInfo (id INTEGER PRIMARY KEY, v TEXT)");
        MustExec(db, "INSERT INTO TulvoSyncInfo (v) VALUES ('a'), ('b'), ('c')");
        MustExec(db, "CREATE TABLE Data (id INTEGER PRIMARY KEY, payload BLOB)");
        // Half noise, half text: the archive's compression has real work on both halves.
        const std::string fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                 std::to_string(kDatabaseRows) +
                                 ") INSERT INTO Data (payload) SELECT randomblob(2000) || "
                                 "CAST(printf('%.2000c', char(65 + i % 26)) AS BLOB) FROM n";
        MustExec(db, fill.c_str());
        MustExec(db, "COMMIT");
        sqlite3_close(db);
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder = data / ("Folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                std::FILE* file = std::fopen((folder / ("note" + std::to_string(i) + ".txt")).c_str(), "wb");
                for (int line = 0; line < 40; ++line)
                    std::fprintf(file, "Consultation %d-%d, ligne %d du dossier\n", f, i, line);
                std::fclose(file);
            }
        }
        m_archive = m_folders.Root() / "backup.zuk";
    }

    const fs::path& Data() const { return m_folders.DataDir(); }
    const fs::path& Archive() const { return m_archive; }
    fs::path Root() const { return m_folders.Root(); }

private:
    BenchFolders m_folders;
    fs::path m_archive;
};

void BackupArchive(benchmark::State& state)
{
    const BackupSetting& setting = RunSetting<BackupSetting>();
    const MyFileSystemAccess::FileName_t archive = MyFileSystemAccess::GetFileName(MyString("%s", setting.Archive().c_str()));
    const MyString data("%s", setting.Data().c_str());
    for (auto _ : state)
        ConfigurableWindow::MenuAndToolBar::BackupActionTraits::WriteArchive(archive, data);
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(setting.Archive())) / 1e6;
}
BENCHMARK(BackupArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

void AddRawEntry(wxZipOutputStream& zip, const std::string& name, const fs::path& file)
{
    wxFFileInputStream input(file.string());
    zip.PutNextEntry(wxString::FromUTF8(name));
    zip.Write(input);
    zip.CloseEntry();
}

void RawZipAndBackup(benchmark::State& state)
{
    const BackupSetting& setting = RunSetting<BackupSetting>();
    const fs::path raw = setting.Root() / "raw.zuk";
    const fs::path copy = setting.Root() / "raw-copy.db3";
    for (auto _ : state) {
        fs::remove(copy);
        sqlite3* source = nullptr;
        sqlite3* destination = nullptr;
        sqlite3_open_v2((setting.Data() / "Tulvo.db3").c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open(copy.c_str(), &destination);
        sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
        if (backup == nullptr || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
            std::abort();
        sqlite3_backup_finish(backup);
        for (const char* statement :
             {"DELETE FROM TulvoSyncInfo", "DELETE FROM KylAgendaRdvSyncInfo", "DELETE FROM KylAgendaUserSyncInfo"})
            sqlite3_exec(destination, statement, nullptr, nullptr, nullptr);
        sqlite3_close(destination);
        sqlite3_close(source);

        wxFFileOutputStream output(raw.string());
        wxZipOutputStream zip(output);
        AddRawEntry(zip, "Tulvo.db3", copy);
        for (const auto& entry : fs::recursive_directory_iterator(setting.Data())) {
            if (entry.is_regular_file() && entry.path().filename() != "Tulvo.db3")
                AddRawEntry(zip, fs::relative(entry.path(), setting.Data()).string(), entry.path());
        }
        zip.Close();
        output.Close();
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(raw)) / 1e6;
}
BENCHMARK(RawZipAndBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kSmallFolders = 100;
constexpr int kSmallFilesPerFolder = 200;
constexpr int kManyFolders = 500;
constexpr int kManyFilesPerFolder = 500;

std::string SmallText(int folder, int file)
{
    return "Consultation " + std::to_string(folder) + "-" + std::to_string(file) + ", une ligne du dossier\n";
}

// The folders the zip tools are run on too: 20,000 small files in 100 folders, and one file of
// 1 GB (text lines of consultations, numbered: deflates to about a tenth, as notes and
// letters do). Made once for the run, with their archives written by the program's own
// backup, in a child process: the peak memory of this one is then the unpacking's.
class RestoreSetting {
public:
    RestoreSetting() : m_folders("restore-bench", false)
    {
        m_small = m_folders.Root() / "small";
        m_large = m_folders.Root() / "large";
        m_many = m_folders.Root() / "many";
        const std::tuple<fs::path, int, int> smallFolders[] = {{m_small, kSmallFolders, kSmallFilesPerFolder},
                                                               {m_many, kManyFolders, kManyFilesPerFolder}};
        for (const auto& [root, folders, files] : smallFolders)
            for (int f = 0; f < folders; ++f) {
                const fs::path folder = root / ("Folder" + std::to_string(f));
                fs::create_directories(folder);
                for (int i = 0; i < files; ++i) {
                    std::FILE* file = std::fopen((folder / ("note" + std::to_string(i) + ".txt")).c_str(), "wb");
                    std::fputs(SmallText(f, i).c_str(), file);
                    std::fclose(file);
                }
            }
        fs::create_directories(m_large);
        std::FILE* file = std::fopen((m_large / "letters.txt").c_str(), "wb");
        char line[160];
        for (unsigned long long written = 0, n = 0; written < kLargeBytes; ++n) {
            const int length = std::snprintf(line, sizeof line,
                                             "Consultation %llu du %02llu/%02llu, patient %llu : tension %llu/%llu\n", n,
                                             n % 28 + 1, n % 12 + 1, (n * 2654435761ull) % 100000, 100 + n % 60, 60 + n % 30);
            std::fwrite(line, 1, static_cast<size_t>(length), file);
            written += static_cast<unsigned long long>(length);
        }
        std::fclose(file);
        // Each is an application's folder: a backup without its database is refused.
        for (const fs::path& root : {m_small, m_large, m_many}) {
            sqlite3* db = nullptr;
            if (sqlite3_open((root / "Tulvo.db3").c_str(), &db) != SQLITE_OK)
                std::abort();
            MustExec(db, "CREATE TABLE Notes (n INTEGER)");
            sqlite3_close(db);
        }
        m_archive = m_folders.Root() / "many.zuk";
        m_largeArchive = m_folders.Root() / "large.zuk";
        m_manyArchive = m_folders.Root() / "many250k.zuk";
        const std::pair<fs::path, fs::path> backups[] = {{m_small, m_archive}, {m_large, m_largeArchive}, {m_many, m_manyArchive}};
        for (const auto& [folder, archive] : backups) {
            const pid_t child = ::fork();
            if (child == 0) {
                ConfigurableWindow::MenuAndToolBar::BackupActionTraits::WriteArchive(
                    MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())), MyString("%s", folder.c_str()));
                ::_exit(0);
            }
            int status = 0;
            if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::abort();
        }
    }

    static constexpr unsigned long long kLargeBytes = 1ull << 30;

    const fs::path& Archive() const { return m_archive; }
    const fs::path& LargeArchive() const { return m_largeArchive; }
    const fs::path& Small() const { return m_small; }
    const fs::path& Large() const { return m_large; }
    // The folder and archive of argument `which`: 0 the 20,000 small files, 1 the file of
    // 1 GB, 2 the 250,000 small files.
    const fs::path& Folder(int64_t which) const { return which == 0 ? m_small : which == 1 ? m_large : m_many; }
    const fs::path& ArchiveOf(int64_t which) const { return which == 0 ? m_archive : which == 1 ? m_largeArchive : m_manyArchive; }
    fs::path Root() const { return m_folders.Root(); }

private:
    BenchFolders m_folders;
    fs::path m_small, m_large, m_many, m_archive, m_largeArchive, m_manyArchive;
};

// The resident size of this process now, in MB.
double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        std::abort();
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Runs `work` in a child process of this program; what it adds to the child's peak memory,
// in MB.
double InChild(const std::function<void()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const double before = ResidentMegabytes();
        work();
        struct rusage usage;
        ::getrusage(RUSAGE_SELF, &usage);
        const double growth = static_cast<double>(usage.ru_maxrss) / 1024.0 - before;
        if (::write(channel[1], &growth, sizeof growth) != sizeof growth)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(channel[1]);
    double growth = -1;
    const bool read = ::read(channel[0], &growth, sizeof growth) == sizeof growth;
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read)
        std::abort();
    return growth;
}

// Runs the tool `arguments` in `folder`; its peak memory, in MB.
double Tool(const fs::path& folder, std::vector<std::string> arguments)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The program's backup beside `zip -r -6` of the same folder, and the program's restore
// beside `unzip` of the same archive (the program's own): the figures to read are
// BackupWithProgram / ZipTool and RestoreWithProgram / UnzipTool, per folder (0: the 20,000
// small files, 1: the file of 1 GB, 2: the 250,000 small files; UnzipToolFlushed for the
// restore's flush); peak_growth_MB is what the program's work adds to its
// process's peak memory, peak_MB the tool's whole peak.
void BackupWithProgram(benchmark::State& state)
{
    const RestoreSetting& setting = RunSetting<RestoreSetting>();
    const fs::path& folder = setting.Folder(state.range(0));
    const fs::path archive = setting.Root() / "program.zuk";
    double growth = 0;
    for (auto _ : state)
        growth = InChild([&] {
            ConfigurableWindow::MenuAndToolBar::BackupActionTraits::WriteArchive(
                MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())), MyString("%s", folder.c_str()));
        });
    state.counters["peak_growth_MB"] = growth;
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
}
BENCHMARK(BackupWithProgram)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void ZipTool(benchmark::State& state)
{
    const RestoreSetting& setting = RunSetting<RestoreSetting>();
    const fs::path& folder = setting.Folder(state.range(0));
    const fs::path archive = setting.Root() / "tool.zip";
    double peak = 0;
    for (auto _ : state) {
        fs::remove(archive);
        peak = Tool(folder, {"zip", "-r", "-6", "-q", archive.string(), "."});
    }
    state.counters["peak_MB"] = peak;
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
}
BENCHMARK(ZipTool)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void RestoreWithProgram(benchmark::State& state)
{
    const RestoreSetting& setting = RunSetting<RestoreSetting>();
    const fs::path& archive = setting.ArchiveOf(state.range(0));
    const fs::path target = setting.Root() / "restored";
    double growth = 0;
    for (auto _ : state) {
        fs::remove_all(target);
        // What the removal left to write is not the unpacking's: the restore flushes the disk.
        ::sync();
        growth = InChild([&] {
            MyZipUtility::ExtractZipArchive(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())),
                                            MyString("%s", target.c_str()));
        });
    }
    state.counters["peak_growth_MB"] = growth;
}
BENCHMARK(RestoreWithProgram)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The listing alone of the archive the restore unpacks (libzip's reading of its central
// directory with the consistency checks, and the check of repeated paths): the part of
// RestoreWithProgram's peak_growth_MB that any unpacking through libzip holds.
void ListWithProgram(benchmark::State& state)
{
    const RestoreSetting& setting = RunSetting<RestoreSetting>();
    const fs::path& archive = setting.ArchiveOf(state.range(0));
    double growth = 0;
    uint64_t entries = 0;
    for (auto _ : state)
        growth = InChild([&] {
            MyZipUtility::ListEntries(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())),
                                      [&](const MyZipUtility::EntryInfo_t&) { return ++entries != 0; });
        });
    state.counters["peak_growth_MB"] = growth;
}
BENCHMARK(ListWithProgram)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// `unzip` of the setting's archive into a new folder; with `flushed`, followed by the flush the
// program's restore makes before its folder is moved into place (syncfs of the target's file
// system), so that RestoreWithProgram / UnzipToolFlushed compares the same work, the disk's own
// share included.
void Unzip(benchmark::State& state, bool flushed)
{
    const RestoreSetting& setting = RunSetting<RestoreSetting>();
    const fs::path& archive = setting.ArchiveOf(state.range(0));
    const fs::path target = setting.Root() / "unzipped";
    double peak = 0;
    for (auto _ : state) {
        fs::remove_all(target);
        fs::create_directories(target);
        if (flushed)
            ::sync();  // what the removal left to write is not the unpacking's
        peak = Tool(target, {"unzip", "-q", "-o", archive.string()});
        if (!flushed)
            continue;
        const int folder = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::syncfs(folder) != 0)
            std::abort();
        ::close(folder);
    }
    state.counters["peak_MB"] = peak;
}

void UnzipTool(benchmark::State& state)
{
    Unzip(state, false);
}
BENCHMARK(UnzipTool)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void UnzipToolFlushed(benchmark::State& state)
{
    Unzip(state, true);
}
BENCHMARK(UnzipToolFlushed)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peak resident size of this process so far, in MB.
double PeakMegabytes()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void RestoreArchive(benchmark::State& state)
{
    const RestoreSetting& setting = RunSetting<RestoreSetting>();
    const fs::path target = setting.Root() / "restored";
    const MyFileSystemAccess::FileName_t archive = MyFileSystemAccess::GetFileName(MyString("%s", setting.Archive().c_str()));
    const double before = PeakMegabytes();
    for (auto _ : state) {
        fs::remove_all(target);
        MyZipUtility::ExtractZipArchive(archive, MyString("%s", target.c_str()));
    }
    state.counters["entries"] = kSmallFolders * kSmallFilesPerFolder;
    state.counters["peak_growth_MB"] = PeakMegabytes() - before;
}
BENCHMARK(RestoreArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

void WriteFilesRaw(benchmark::State& state)
{
    const RestoreSetting& setting = RunSetting<RestoreSetting>();
    const fs::path target = setting.Root() / "raw";
    for (auto _ : state) {
        fs::remove_all(target);
        for (int f = 0; f < kSmallFolders; ++f) {
            const fs::path folder = target / ("Folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < kSmallFilesPerFolder; ++i) {
                const std::string text = SmallText(f, i);
                const int fd = ::open((folder / ("note" + std::to_string(i) + ".txt")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::close(fd) != 0)
                    std::abort();
            }
        }
    }
}
BENCHMARK(WriteFilesRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
