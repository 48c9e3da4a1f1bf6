// The configuration patch engine on 10,000 changed rows of a "Tulvo.db3" made by the packaged
// script, beside the same checks and updates by raw prepared sqlite3 statements in one
// transaction. Each turn works on a fresh copy of the same file; the two go first in turns.
// Counters "ratio" (elapsed) and "cpu_ratio" (this thread's CPU time): the engine's over the
// raw statements'. The engine's figure includes reading the document; the counters "read_ms",
// "check_ms" and "apply_ms" split it into its steps, "raw_ms" is the raw statements' time.
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "ConfigurableWindow/src/TopLevelWindow/ConfigurationPatch.h"
#include "Utilities/MyStaticInitialisator.h"
#include "bench/BenchSupport.h"

namespace {

namespace fs = std::filesystem;

// Used for the inserted rows, the document's entries and the raw loop alike, so each side has the
// same rows 0 to 9999 to change.
constexpr int kRows = 10000;

// Only the difference of two readings has a meaning here. Seconds and nanoseconds are joined into
// one number: 1 s and 500,000,000 ns give 1.5. Work done by other threads is not included.
double PatchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Gives an empty string when the file cannot be opened, which the caller takes as a reason to
// stop.
std::string ReadAll(const char* path)
{
    std::string text;
    if (FILE* file = std::fopen(path, "rb")) {
        char block[65536];
        size_t read;
        // Only the bytes actually read are appended: a file of 70,000 bytes comes as 65,536, then
        // 4,464, and a read of 0 ends the loop.
        while ((read = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, read);
        std::fclose(file);
    }
    return text;
}

// The database every turn starts from: the packaged schema and kRows content rows, row i with
// the identity 1.2.i and the values "nom i", "valeur i", i.
struct PatchBenchData {
    // Builds the file first and the document after it. The two must agree row by row, because both
    // sides compare the stored values with the expected ones before changing anything.
    PatchBenchData()
    {
        original = RunFolders("patch-bench").DataDir() / "original.db3";
        SQLiteDataBase database(MyFileSystemAccess::FileName_t{MyString("%s", "original.db3"),
                                                             MyString("%s", original.parent_path().c_str())});
        const std::string script = ReadAll(KYL_TULVO_SCHEMA_SCRIPT);
        // Without the schema there is no table to insert into, so the run ends here instead of
        // measuring nothing.
        if (script.empty())
            std::abort();
        // Schema, rows and version record go into one transaction, which spares a commit for each
        // statement.
        database.BeginTransaction();
        // Passed through "%s" so that a percent sign in the script is not read as a format.
        database.Execute(MyString("%s", script.c_str()));
        // The recursion adds i + 1 while i is below kRows - 1, so it yields 0 to 9999, which is
        // 10,000 rows. DbSyncID is i + 1 and so runs from 1 to 10000.
        database.Execute(MyString(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
            "INSERT INTO ConfigurableWindowTableContent (TableId, SubTableId, SubTableIndex, Name, Value, DisplayOrder, "
            "DbSyncID, DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
            "DbSyncFKClientUniqueId, DbSyncFKClientEntryId) SELECT 3, 0, 0, 'nom ' || i, 'valeur ' || i, i, i + 1, 0, "
            "0, 0, 1, 2, i FROM n",
            kRows - 1));
        // The application's version record goes through the facades, which need a client that
        // has been synchronised.
        database.Execute(MyString("%s", "UPDATE TulvoSyncInfo SET ApplicationName = 'Cabinet', BackupVersion = 7, "
                                        "ClientUniqueId = 42"));
        database.CommitTransaction();

        // One entry per row, with values in the order of the "fields" list below and all written
        // as text. Row 7 expects "nom 7", "valeur 7", "7" and becomes "nom 7", "patche 7", "8";
        // RawPatch binds the same values.
        nlohmann::json modified = nlohmann::json::array();
        for (int i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            modified.push_back({{"foreign_key", {{"BV", 1}, {"CID", 2}, {"CEID", i}}},
                                {"original_values", {"nom " + n, "valeur " + n, n}},
                                {"new_values", {"nom " + n, "patche " + n, std::to_string(i + 1)}}});
        }
        // nlohmann::json turns a brace list made only of pairs led by a string into an object and
        // other lists into arrays, so the nesting of braces matters; the empty lists are requested
        // as arrays explicitly.
        document = nlohmann::json{{"gui_description",
                                   {{{"name", "ConfigurableWindowTableContent"},
                                     {"fields",
                                      {{{"name", "Name"}, {"type", 0}},
                                       {{"name", "Value"}, {"type", 0}},
                                       {{"name", "DisplayOrder"}, {"type", 1}}}}}}},
                                  {"gui_patch",
                                   {{{"added_entries", nlohmann::json::array()},
                                     {"suppressed_entries", nlohmann::json::array()},
                                     {"modified_entries", modified}}}}}
                       .dump();
    }

    // The turns only copy this file, so each starts from unpatched rows.
    fs::path original;
    std::string document;
};

// Built at the first call and kept for the whole run; the benchmark calls it ahead of its loop, so
// the building is not timed.
PatchBenchData& Data()
{
    static PatchBenchData data;
    return data;
}

// The raw counterpart: per row, the check of the identity and the expected values, then the
// update when it holds.
int RawPatch(sqlite3* db)
{
    // Both statements are prepared once and reused for all rows; their preparation counts in the
    // raw time.
    sqlite3_stmt* check = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entry_id FROM ConfigurableWindowTableContent WHERE DbSyncFKBackupVersion=? AND "
                       "DbSyncFKClientUniqueId=? AND DbSyncFKClientEntryId=? AND Name=? AND Value=? AND DisplayOrder=?",
                       -1, &check, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE ConfigurableWindowTableContent SET DbSyncLocallyModified=1, Name=?, Value=?, "
                       "DisplayOrder=? WHERE DbSyncFKBackupVersion=? AND DbSyncFKClientUniqueId=? AND "
                       "DbSyncFKClientEntryId=?",
                       -1, &update, nullptr);
    int updated = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        const std::string name = "nom " + n, value = "valeur " + n, patched = "patche " + n;
        sqlite3_bind_int64(check, 1, 1);
        sqlite3_bind_int64(check, 2, 2);
        sqlite3_bind_int(check, 3, i);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on the
        // lifetime of the loop's strings.
        sqlite3_bind_text(check, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(check, 5, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(check, 6, i);
        const bool holds = sqlite3_step(check) == SQLITE_ROW;
        // A stepped statement must be reset before it can be bound again, so this comes before the
        // continue as well.
        sqlite3_reset(check);
        // A row with other values is passed over and leaves the count below kRows, which the
        // caller reports as an error.
        if (!holds)
            continue;
        sqlite3_bind_text(update, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, patched.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 3, i + 1);
        sqlite3_bind_int64(update, 4, 1);
        sqlite3_bind_int64(update, 5, 2);
        sqlite3_bind_int(update, 6, i);
        // An UPDATE returns no rows, so success is SQLITE_DONE. The check has just found the row,
        // so each success stands for a changed row.
        updated += sqlite3_step(update) == SQLITE_DONE ? 1 : 0;
        sqlite3_reset(update);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(check);
    sqlite3_finalize(update);
    return updated;
}

// Each iteration runs both sides once, each on a new copy. The ratios come from the clocks read
// here, while the benchmark's own time covers the two sides together.
void BM_PatchTenThousandChangedRows(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    PatchBenchData& data = Data();
    // The raw side has a file name of its own, so its copy never replaces the one the engine
    // opens.
    const fs::path copy = data.original.parent_path() / "turn.db3";
    const fs::path tulvo = data.original.parent_path() / "Tulvo.db3";
    const MyString document("%s", data.document.c_str());
    double engine = 0, raw = 0, engineCpu = 0, rawCpu = 0;
    // The engine's three steps: reading the document, the read-only pass, the transaction.
    double reading = 0, checking = 0, applying = 0;
    bool engineFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            state.PauseTiming();
            // With engineFirst true, turn 0 is the engine's and turn 1 the raw one; with false it
            // is the reverse. Either way each side gets exactly one turn.
            const bool isEngine = engineFirst == (turn == 0);
            SQLiteDataBase* database = nullptr;
            sqlite3* db = nullptr;
            if (isEngine) {
                // The engine works on the program's "Tulvo" database, as the facades do.
                fs::copy_file(data.original, tulvo, fs::copy_options::overwrite_existing);
                // Comes after the copy, so that the instance opens on the fresh file.
                database = &SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(),
                                                        SQLiteDataBase::AttachingInfo());
            } else {
                fs::copy_file(data.original, copy, fs::copy_options::overwrite_existing);
                sqlite3_open(copy.c_str(), &db);
            }
            // Copying and opening stay outside the timing, for both sides.
            state.ResumeTiming();
            const auto start = Clock::now();
            const double startCpu = PatchThreadSeconds();
            if (isEngine) {
                ConfigurableWindow::ConfigurationPatch patch(*database, document, 2);
                const auto read = Clock::now();
                // Nobody is there to answer, so any question gets false. This call is the step
                // that "check_ms" reports.
                patch.AskAboutModifiedRows([](const MyString&) { return false; });
                const auto asked = Clock::now();
                const auto report = patch.Apply();
                reading += std::chrono::duration<double>(read - start).count();
                checking += std::chrono::duration<double>(asked - read).count();
                // The patch object is destroyed after this reading but before the engine's total
                // is taken, so the three steps add up to slightly less than that total.
                applying += std::chrono::duration<double>(Clock::now() - asked).count();
                if (report.show)
                    state.SkipWithError("rows refused");
            } else if (RawPatch(db) != kRows) {
                state.SkipWithError("raw rows refused");
            }
            (isEngine ? engineCpu : rawCpu) += PatchThreadSeconds() - startCpu;
            (isEngine ? engine : raw) += std::chrono::duration<double>(Clock::now() - start).count();
            state.PauseTiming();
            if (database != nullptr) {
                // The instance has to go before the next engine turn overwrites its file and asks
                // for it again. The pointer is not used after this; each turn starts with a null
                // one.
                SQLiteDataBase::ReleaseAllInstances();
                MyStaticInitialisator::Reset();
            }
            if (db != nullptr)
                sqlite3_close(db);
            state.ResumeTiming();
        }
        // Changes who goes first, so that neither side keeps the advantage or cost of its place.
        engineFirst = !engineFirst;
    }
    // Keeps the divisions below from a zero divisor.
    if (raw > 0 && rawCpu > 0) {
        state.counters["ratio"] = engine / raw;
        state.counters["cpu_ratio"] = engineCpu / rawCpu;
        // Each side has one turn per iteration, so the iteration count is also its number of
        // turns: 0.5 s summed over 5 iterations gives 100 ms.
        const double turns = static_cast<double>(state.iterations());
        state.counters["read_ms"] = reading * 1000 / turns;
        state.counters["check_ms"] = checking * 1000 / turns;
        state.counters["apply_ms"] = applying * 1000 / turns;
        state.counters["raw_ms"] = raw * 1000 / turns;
    }
    // The factor 2 counts both sides' rows: 5 iterations make 100,000 items.
    state.SetItemsProcessed(state.iterations() * kRows * 2);
}
// With five iterations the engine goes first in three and the raw statements in two.
BENCHMARK(BM_PatchTenThousandChangedRows)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
