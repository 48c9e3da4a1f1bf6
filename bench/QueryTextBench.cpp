// A script's query text (what Database.PerformQuery hands over) on the local cache "Tulvo.db3"
// made by the packaged creation script, in one run, for texts of four shapes: a plain SELECT,
// an INSERT whose quoted literal holds ';' and '--', several statements between BEGIN and
// COMMIT, and a trigger made again (its body a BEGIN ... END block):
// - EngineTransaction::Execute (the text's transaction control found, then the facades' begin
//   and commit, the rest sent in runs) beside sqlite3_exec of the same text on a connection of
//   its own to the same file, in turns ("ratio", "cpu_ratio");
// - the same beside the engine's own Execute of the text, which looks for no transaction
//   control: what the classification adds to the query;
// - TransactionStatements::Split alone beside a plain byte scan of the same text (one pass
//   counting semicolons), for the four shapes, a dollar-quoted function body and a text of 50
//   statements.
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/EngineTransaction.h"
#include "ConfigurableWindow/src/Database/TransactionStatements.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"

#ifndef KYL_TULVO_SCHEMA_SCRIPT
#error "KYL_TULVO_SCHEMA_SCRIPT must name the packaged creation script"
#endif

namespace {

using Facade = ConfigurableWindowTableDataAccess;

constexpr int kNotes = 100;

const char kSelect[] = "SELECT id, body FROM BenchNotes WHERE id <= 20 ORDER BY id";

const char kInsert[] =
    "INSERT OR REPLACE INTO BenchNotes (id, body) VALUES (1, 'Rappeler le patient; avant midi -- sans faute')";

const char kTransaction[] =
    "BEGIN;\n"
    "UPDATE BenchNotes SET body = 'vu; ok' WHERE id = 2;\n"
    "-- the second note\n"
    "INSERT OR REPLACE INTO BenchNotes (id, body) VALUES (3, 'note -- 3; suite');\n"
    "SELECT count(*) FROM BenchNotes;\n"
    "COMMIT;";

const char kTrigger[] =
    "DROP TRIGGER IF EXISTS BenchNotesStamp;\n"
    "CREATE TRIGGER BenchNotesStamp AFTER UPDATE OF body ON BenchNotes BEGIN\n"
    "  UPDATE BenchNotes SET stamp = CASE WHEN NEW.body LIKE '%;%' THEN 1 ELSE 0 END WHERE id = NEW.id;\n"
    "END;";

const char kDollarBody[] =
    "CREATE OR REPLACE FUNCTION bench_stamp() RETURNS trigger AS $body$\n"
    "BEGIN\n"
    "  NEW.body := NEW.body || ';'; -- keep the mark\n"
    "  IF NEW.stamp IS NULL THEN NEW.stamp := 0; END IF;\n"
    "  RETURN NEW;\n"
    "END;\n"
    "$body$ LANGUAGE plpgsql;";

std::string FiftyStatements()
{
    std::string text = "BEGIN;\n";
    for (int i = 0; i < 48; ++i)
        text += "INSERT OR REPLACE INTO BenchNotes (id, body) VALUES (" + std::to_string(i + 1) +
                ", 'note " + std::to_string(i) + "; -- suite');\n";
    return text + "COMMIT;";
}

// The run's cache with kNotes rows in BenchNotes, and a connection of its own to it.
class Setting {
public:
    sqlite3* Raw() { return m_raw; }
    ~Setting() { sqlite3_close(m_raw); }

private:
    friend Setting& ::RunSetting<Setting>();
    Setting()
    {
        const std::string file = (RunFolders("query-text-bench").DataDir() / "Tulvo.db3").string();
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, file,
                    {IdentityStatement(), "CREATE TABLE BenchNotes (id INTEGER PRIMARY KEY, body TEXT, stamp INTEGER)",
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(kNotes) + ") INSERT INTO BenchNotes (id, body) SELECT i, 'note ' || i FROM n"});
        Facade::GetDatabase();
        if (sqlite3_open_v2(file.c_str(), &m_raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_busy_timeout(m_raw, 5000);
    }
    sqlite3* m_raw = nullptr;
};

Setting& TheSetting() { return RunSetting<Setting>(); }

int NoRow(void*, int, char**, char**) { return 0; }

bool ThroughTheRoad(const MyString& text)
{
    try {
        benchmark::DoNotOptimize(EngineTransaction::Execute(text));
        return true;
    } catch (...) {
        return false;
    }
}

bool ThroughTheEngine(const MyString& text)
{
    try {
        benchmark::DoNotOptimize(Facade::GetDatabase().Execute(text));
        return true;
    } catch (...) {
        return false;
    }
}

void RoadBesideSqliteExec(benchmark::State& state, const char* text)
{
    Setting& setting = TheSetting();
    const MyString query("%s", text);
    inturns::RunInTurns(
        state, [&] { return ThroughTheRoad(query); },
        [&] { return sqlite3_exec(setting.Raw(), text, &NoRow, nullptr, nullptr) == SQLITE_OK; }, "query failed");
}

void RoadBesideTheEngine(benchmark::State& state, const char* text)
{
    TheSetting();
    const MyString query("%s", text);
    inturns::RunInTurns(
        state, [&] { return ThroughTheRoad(query); }, [&] { return ThroughTheEngine(query); }, "query failed");
}

#define KYL_QUERY_SHAPES(bench)                                                 \
    BENCHMARK_CAPTURE(bench, Select, kSelect)->Unit(benchmark::kMicrosecond);   \
    BENCHMARK_CAPTURE(bench, Insert, kInsert)->Unit(benchmark::kMicrosecond);   \
    BENCHMARK_CAPTURE(bench, BeginCommit, kTransaction)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(bench, Trigger, kTrigger)->Unit(benchmark::kMicrosecond)

KYL_QUERY_SHAPES(RoadBesideSqliteExec);
KYL_QUERY_SHAPES(RoadBesideTheEngine);

// The floor of any reading of the text: one pass over its bytes.
size_t CountSemicolons(const char* text, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
        count += text[i] == ';';
    return count;
}

void SplitBesideByteScan(benchmark::State& state, const std::string& text)
{
    size_t statements = 0;
    inturns::RunInTurns(
        state,
        [&] {
            for (int i = 0; i < 100; ++i) {
                const auto split = TransactionStatements::Split(text.data(), text.size());
                statements += split.size();
                benchmark::DoNotOptimize(split.data());
            }
            return true;
        },
        [&] {
            for (int i = 0; i < 100; ++i) {
                const char* volatile bytes = text.data();
                statements += CountSemicolons(bytes, text.size());
            }
            return true;
        });
    benchmark::DoNotOptimize(statements);
    state.SetBytesProcessed(state.iterations() * 100 * static_cast<int64_t>(text.size()));
}
BENCHMARK_CAPTURE(SplitBesideByteScan, Select, std::string(kSelect))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SplitBesideByteScan, Insert, std::string(kInsert))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SplitBesideByteScan, BeginCommit, std::string(kTransaction))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SplitBesideByteScan, Trigger, std::string(kTrigger))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SplitBesideByteScan, DollarBody, std::string(kDollarBody))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SplitBesideByteScan, FiftyStatements, FiftyStatements())->Unit(benchmark::kMicrosecond);

}  // namespace
