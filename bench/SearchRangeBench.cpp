// A search's read of a table shaped as a practice's patients: 100,000 records, each with a
// phonetic name (its key written by the cache's trigger), a first name, notes of 100
// characters and a date of birth; the name listed, every record found (no criterion).
// EmptySearchRead: PerformSearch of that search, read in ranges on several connections; per
// iteration, the counters "caller_cpu_ms" (the calling thread's processor time) and
// "others_cpu_ms" (every other thread of the process: the range readers, the rows' placing).
// DateSearchRead: the same search with a lower bound on the date of birth (1960-01-01, about
// half of the records), read in ranges as well; the same counters.
// RangeStatementRaw: one range of the empty search's read (its first eighth of the ids)
// through raw sqlite3 on a read-only connection of its own without the connection's mutex, as
// the range readers open theirs; each cell read as the search's rows read it (an integer as
// one, any other as its text), in the same run. Form 0 wraps the plain statement in the range
// bounds; form 1 is the statement the ranged read runs.

#include <sqlite3.h>

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SearchCriterions;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

constexpr int kRecords = 100000;
constexpr int kRangeParts = 8;
constexpr int32_t kTable = 14;

class Setting {
public:
    // The data set, made at the first call; a failure ends the run.
    static Setting& Get() { return RunSetting<Setting>(); }
    std::string File() const { return (m_folders.DataDir() / "Tulvo.db3").string(); }

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : m_folders("search-range-bench", true)
    {
        const std::string table = std::to_string(kTable);
        const std::string head = "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, ";
        const std::string record = "1, 2, i, " + table + ", 0, ";
        CreateCache(
            KYL_TULVO_SCHEMA_SCRIPT, File(),
            {IdentityStatement(), FillStatement("ConfigurableWindowTableData", 1, kRecords, "TableId", table),
             FillStatement("ConfigurableWindowTableDataPhoneticText", 1, kRecords, head + "PhoneticTextEntries_0",
                           record +
                               "CASE i % 10 WHEN 0 THEN 'Martin' WHEN 1 THEN 'Durand' WHEN 2 THEN 'Dupont' WHEN 3 "
                               "THEN 'Bernard' WHEN 4 THEN 'Petit' WHEN 5 THEN 'Robert' WHEN 6 THEN 'Richard' WHEN 7 "
                               "THEN 'Moreau' WHEN 8 THEN 'Simon' ELSE 'Laurent' END || ' ' || i"),
             FillStatement("ConfigurableWindowTableDataText", 1, kRecords,
                           head + "TextEntries_0, TextEntries_1, TextEntries_2",
                           record +
                               "'Prenom ' || i, substr(printf('%08d', i * 7919) || ' ' || "
                               "replace(printf('%100s', ''), ' ', 'n'), 1, 100), "
                               "printf('%04d-%02d-%02d', 1920 + i % 80, 1 + i % 12, 1 + i % 28)")});
    }

    BenchFolders m_folders;
};

// The listed name, every record found.
SearchCriterions EmptySearch()
{
    SearchCriterions search(TableId::From(kTable));
    search.AddResult(RelationPath(), TableId::From(kTable), Configuration::PhoneticTextStorageType,
                     SubTableId::From(0), SubTableIndex::From(0));
    return search;
}

SearchCriterions DateSearch()
{
    SearchCriterions search = EmptySearch();
    search.AddCriterion(RelationPath(), TableId::From(kTable), Configuration::TextStorageType, SubTableId::From(0),
                        SubTableIndex::From(2),
                        SearchCriterions::Criterion(SearchCriterions::GreaterOrEquals, MyString("'1960-01-01'")));
    return search;
}

double CpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void RunSearch(benchmark::State& state, const SearchCriterions& search)
{
    Setting::Get();
    size_t count = 0;
    double caller = 0;
    double all = 0;
    for (auto _ : state) {
        const double thread0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const auto rows = search.PerformSearch(false);
        caller += CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0;
        all += CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
        count = rows.GetSize();
        benchmark::DoNotOptimize(rows.GetSize());
    }
    state.counters["rows"] = static_cast<double>(count);
    state.counters["caller_cpu_ms"] = benchmark::Counter(caller, benchmark::Counter::kAvgIterations);
    state.counters["others_cpu_ms"] = benchmark::Counter(all - caller, benchmark::Counter::kAvgIterations);
}

void EmptySearchRead(benchmark::State& state) { RunSearch(state, EmptySearch()); }
void DateSearchRead(benchmark::State& state) { RunSearch(state, DateSearch()); }
BENCHMARK(EmptySearchRead)->Unit(benchmark::kMillisecond);
BENCHMARK(DateSearchRead)->Unit(benchmark::kMillisecond);

std::string RangeStatement(int form)
{
    const SearchCriterions search = EmptySearch();
    if (form == 0)
        return std::string("SELECT * FROM (") + search.BuildStatement().GetCString() +
               ") WHERE \"ID\" BETWEEN ?1 AND ?2 ORDER BY \"ID\"";
    return search.BuildRangeStatement().GetCString();
}

void RangeStatementRaw(benchmark::State& state)
{
    const std::string sql = RangeStatement(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Setting::Get().File().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        std::abort();
    sqlite3_stmt* query = Prepare(db, sql);
    int64_t sum = 0;
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        sqlite3_bind_int64(query, 1, 1);
        sqlite3_bind_int64(query, 2, kRecords / kRangeParts);
        while (sqlite3_step(query) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(query); ++c) {
                if (sqlite3_column_type(query, c) == SQLITE_INTEGER)
                    sum += sqlite3_column_int64(query, c);
                else
                    sum += sqlite3_column_bytes(query, c) + (sqlite3_column_text(query, c) != nullptr);
            }
        }
        sqlite3_reset(query);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(query);
    sqlite3_close(db);
}
BENCHMARK(RangeStatementRaw)->ArgName("form")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
