// The backup of a data folder (a 200 MB database and 1,000 small files in ten sub-folders)
// into one archive, beside its raw counterpart in the same run: one sqlite3 online backup of
// the database with the bookkeeping emptied in the copy, then the toolkit's zip stream
// writing every file and the copy. The figure to read is BackupArchive / RawZipAndBackup.
//
// The unpacking of a backup of 20,000 small files in 100 folders, beside the same files
// written from memory with one open, write and close each: RestoreArchive / WriteFilesRaw;
// RestoreArchive's peak_growth_MB is what the unpacking adds to the process's peak memory.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <string>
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

std::string SmallText(int folder, int file)
{
    return "Consultation " + std::to_string(folder) + "-" + std::to_string(file) + ", une ligne du dossier\n";
}

// An archive of many small files, written once for the run by the program's own writer, in a
// child process: the peak memory of this one is then the unpacking's.
class RestoreSetting {
public:
    RestoreSetting() : m_folders("restore-bench", false)
    {
        m_archive = m_folders.Root() / "many.zuk";
        const pid_t child = ::fork();
        if (child == 0) {
            Write();
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
    }

    const fs::path& Archive() const { return m_archive; }
    fs::path Root() const { return m_folders.Root(); }

private:
    void Write() const
    {
        const fs::path source = m_folders.Root() / "source.txt";
        MyZipUtility zip(MyFileSystemAccess::GetFileName(MyString("%s", m_archive.c_str())), MyZipUtility::WriteMode);
        for (int f = 0; f < kSmallFolders; ++f)
            for (int i = 0; i < kSmallFilesPerFolder; ++i) {
                std::FILE* file = std::fopen(source.c_str(), "wb");
                std::fputs(SmallText(f, i).c_str(), file);
                std::fclose(file);
                const std::string name = "Folder" + std::to_string(f) + "/note" + std::to_string(i) + ".txt";
                if (!zip.AddToZip(MyString("%s", name.c_str()), MyFileSystemAccess::GetFileName(MyString("%s", source.c_str()))))
                    std::abort();
            }
        zip.Close();
    }

    BenchFolders m_folders;
    fs::path m_archive;
};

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
