// The backup of a data folder (a 200 MB database and 1,000 small files in ten sub-folders)
// into one archive, beside its raw counterpart in the same run: one sqlite3 online backup of
// the database with the bookkeeping emptied in the copy, then the toolkit's zip stream
// writing every file and the copy. The figure to read is BackupArchive / RawZipAndBackup.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"
#include "Utilities/MyFileSystemAccess.h"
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

}  // namespace
