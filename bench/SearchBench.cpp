// PerformSearch over 100,000 records of one table beside a hand-written query giving the same
// rows and columns (a plain join of the same tables and conditions), in one run:
//   (a) one LIKE criterion on a text field and two result columns;
//   (b) a criterion on the table reached through a 1 -> * relation (each record has one linked
//       record), with the same two result columns;
//   (c) a numeric range (500 <= n < 510) on a text field holding numbers, same results;
//   (d) a phonetic criterion (the names' key starting MRTN, one record in ten), same results;
//       its own statement is also run through the raw interface, which parts the engine's
//       statement time from what PerformSearch adds per row.
// (c) also runs in turns with its hand-written query in one benchmark, the rows of both compared
// first, then a warm-up and a fixed number of turns; its counter "ratio" is the search's time over
// the query's, which a busy machine or server disturbs alike on both sides.
// Without KYL_SEARCH_REMOTE: on a local cache made by the packaged script, the hand-written
// query through raw sqlite3. With it: in remote mode on the test cluster (the remote tables of
// the packaged remote script), the hand-written query through raw libpq. The query plans of
// both statements are printed before the times.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "bench/BenchSupport.h"
#include "bench/InTurnsBenchSupport.h"

#ifdef KYL_SEARCH_REMOTE
#include "bench/RemoteBenchSupport.h"
#else
#include <sqlite3.h>

#include "bench/CacheBenchSupport.h"
#endif

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::RelationPathStep_t;
using ConfigurableWindow::SearchCriterions;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

constexpr int kRecords = 100000;

#ifdef KYL_SEARCH_REMOTE
constexpr bool kRemote = true;
const char* const kDeleted = "";
#else
constexpr bool kRemote = false;
const char* const kDeleted = " AND {t}.DbSyncLocallyDeleted = 0";
#endif

// " AND x.DbSyncLocallyDeleted = 0" for alias x in local mode, nothing remotely.
std::string Live(const char* alias)
{
    std::string text = kDeleted;
    const auto at = text.find("{t}");
    if (at != std::string::npos)
        text.replace(at, 3, alias);
    return text;
}

// The hand-written queries: the identity text first, then the patient's two fields.
std::string IdentityAndFields()
{
    return "SELECT p.\"DbSyncFKBackupVersion\"||'|'||p.\"DbSyncFKClientUniqueId\"||'|'||p.\"DbSyncFKClientEntryId\"||'|'||"
           "p.entry_id, pt.\"TextEntries_0\", pt.\"TextEntries_1\" FROM \"ConfigurableWindowTableData\" p JOIN "
           "\"ConfigurableWindowTableDataText\" pt ON pt.\"TableDataID_BV\" = p.\"DbSyncFKBackupVersion\" AND "
           "pt.\"TableDataID_CID\" = p.\"DbSyncFKClientUniqueId\" AND pt.\"TableDataID_CEID\" = p.\"DbSyncFKClientEntryId\" "
           "AND pt.\"SubTableId\" = 0" +
           Live("pt");
}
// LIKE blind to ASCII case, as SQLite's is.
std::string HandLike()
{
    return IdentityAndFields() + " WHERE p.\"TableId\" = 12" + Live("p") + " AND pt.\"TextEntries_0\"" +
           (kRemote ? " ILIKE '%99%' ESCAPE ''" : " LIKE '%99%'");
}
// Only the texts that are numbers count; the data set's are unsigned integers.
std::string HandNumeric()
{
    const std::string n = "pt.\"TextEntries_2\"";
    return IdentityAndFields() + " WHERE p.\"TableId\" = 12" + Live("p") +
           (kRemote ? " AND (CASE WHEN " + n + " ~ '^[0-9]+$' THEN CAST(" + n + " AS integer) END) BETWEEN 500 AND 509"
                    : " AND " + n + " <> '' AND " + n + " NOT GLOB '*[^0-9]*' AND CAST(" + n +
                          " AS INTEGER) BETWEEN 500 AND 509");
}
// The key column locally; remotely the same stored form (primary key, a blank, alternate
// key) by the server's double metaphone of the name, whose texts here are ASCII.
std::string HandPhonetic()
{
    return IdentityAndFields() +
           " JOIN \"ConfigurableWindowTableDataPhoneticText\" pp ON pp.\"TableDataID_BV\" = p.\"DbSyncFKBackupVersion\" "
           "AND pp.\"TableDataID_CID\" = p.\"DbSyncFKClientUniqueId\" AND pp.\"TableDataID_CEID\" = "
           "p.\"DbSyncFKClientEntryId\" AND pp.\"SubTableId\" = 0" +
           Live("pp") + " WHERE p.\"TableId\" = 12" + Live("p") +
           (kRemote ? " AND (dmetaphone(pp.\"PhoneticTextEntries_0\") || ' ' || "
                      "dmetaphone_alt(pp.\"PhoneticTextEntries_0\")) LIKE 'MRTN%'"
                    : " AND pp.\"PhoneticTextEntries_0_phonetics\" LIKE 'MRTN%'");
}
std::string HandRelated()
{
    return IdentityAndFields() +
           " JOIN \"ConfigurableWindowRelationData\" r ON r.\"RelationId\" = 3" + Live("r") +
           " AND r.\"Table1_BV\" = p.\"DbSyncFKBackupVersion\" AND r.\"Table1_CID\" = p.\"DbSyncFKClientUniqueId\" AND "
           "r.\"Table1_CEID\" = p.\"DbSyncFKClientEntryId\" JOIN \"ConfigurableWindowTableData\" v ON v.\"TableId\" = 7" +
           Live("v") +
           " AND v.\"DbSyncFKBackupVersion\" = r.\"Table2_BV\" AND v.\"DbSyncFKClientUniqueId\" = r.\"Table2_CID\" AND "
           "v.\"DbSyncFKClientEntryId\" = r.\"Table2_CEID\" JOIN \"ConfigurableWindowTableDataText\" vt ON "
           "vt.\"TableDataID_BV\" = v.\"DbSyncFKBackupVersion\" AND vt.\"TableDataID_CID\" = v.\"DbSyncFKClientUniqueId\" "
           "AND vt.\"TableDataID_CEID\" = v.\"DbSyncFKClientEntryId\" AND vt.\"SubTableId\" = 0" +
           Live("vt") + " WHERE p.\"TableId\" = 12" + Live("p") + " AND vt.\"TextEntries_0\" = 'Motif 12'";
}

SearchCriterions SearchLike()
{
    SearchCriterions search(TableId::From(12));
    search.AddCriterion(RelationPath(), TableId::From(12), Configuration::TextStorageType, SubTableId::From(0),
                        SubTableIndex::From(0),
                        SearchCriterions::Criterion(SearchCriterions::Like, MyString("%s", "'%99%'")));
    search.AddResult(RelationPath(), TableId::From(12), Configuration::TextStorageType, SubTableId::From(0),
                     SubTableIndex::From(0));
    search.AddResult(RelationPath(), TableId::From(12), Configuration::TextStorageType, SubTableId::From(0),
                     SubTableIndex::From(1));
    return search;
}
// The two result columns of every search here.
void AddResults(SearchCriterions& search)
{
    search.AddResult(RelationPath(), TableId::From(12), Configuration::TextStorageType, SubTableId::From(0),
                     SubTableIndex::From(0));
    search.AddResult(RelationPath(), TableId::From(12), Configuration::TextStorageType, SubTableId::From(0),
                     SubTableIndex::From(1));
}
SearchCriterions SearchNumeric()
{
    SearchCriterions search(TableId::From(12));
    for (const auto& [type, bound] : {std::pair<SearchCriterions::CriterionType_t, const char*>{
                                          SearchCriterions::GreaterOrEquals, "500"},
                                      {SearchCriterions::Lesser, "510"}})
        search.AddCriterion(RelationPath(), TableId::From(12), Configuration::TextStorageType, SubTableId::From(0),
                            SubTableIndex::From(2), SearchCriterions::Criterion(type, MyString("%s", bound)));
    AddResults(search);
    return search;
}
SearchCriterions SearchPhonetic()
{
    SearchCriterions search(TableId::From(12));
    search.AddCriterion(RelationPath(), TableId::From(12), Configuration::PhoneticTextStorageType, SubTableId::From(0),
                        SubTableIndex::From(0),
                        SearchCriterions::Criterion(SearchCriterions::Phonetic, MyString("%s", "'MRTN%'")));
    AddResults(search);
    return search;
}
SearchCriterions SearchRelated()
{
    SearchCriterions search(TableId::From(12));
    RelationPath path;
    path.AddElement(RelationPathStep_t(RelationId::From(3), true));
    search.AddCriterion(path, TableId::From(7), Configuration::TextStorageType, SubTableId::From(0),
                        SubTableIndex::From(0),
                        SearchCriterions::Criterion(SearchCriterions::Equals, MyString("%s", "'Motif 12'")));
    search.AddResult(RelationPath(), TableId::From(12), Configuration::TextStorageType, SubTableId::From(0),
                     SubTableIndex::From(0));
    search.AddResult(RelationPath(), TableId::From(12), Configuration::TextStorageType, SubTableId::From(0),
                     SubTableIndex::From(1));
    return search;
}

// 100,000 patients (table 12: a name, a city), each with one visit (table 7: a reason) linked
// by relation 3; bulk rows by one statement each, the configuration through the facades.
std::vector<std::string> DataStatements()
{
    std::vector<std::string> statements;
#ifdef KYL_SEARCH_REMOTE
    const std::string numbers = "generate_series(1, " + std::to_string(kRecords) + ") AS n(i)";
    const std::string from = " FROM " + numbers;
    const std::string live = "", liveValue = "";
    const std::string text = "CAST(i AS text)", mod100 = "CAST(i % 100 AS text)", mod1000 = "CAST(i % 1000 AS text)";
#else
    const std::string from = " FROM n";
    const std::string prefix = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(kRecords) + ") ";
    const std::string live = ", \"DbSyncLocallyDeleted\"", liveValue = ", 0";
    const std::string text = "i", mod100 = "(i % 100)", mod1000 = "(i % 1000)";
#endif
    auto statement = [&](const std::string& body) {
#ifdef KYL_SEARCH_REMOTE
        statements.push_back(body);
#else
        statements.push_back(prefix + body);
#endif
    };
    for (const auto& [table, offset] : {std::pair<int, int>{12, 0}, {7, kRecords}}) {
        const std::string id = "(i + " + std::to_string(offset) + ")";
        statement("INSERT INTO \"ConfigurableWindowTableData\" (entry_id, \"TableId\", \"DbSyncFKBackupVersion\", "
                  "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\"" + live + ") SELECT " + id + ", " +
                  std::to_string(table) + ", 7, 42, " + id + liveValue + from);
    }
    statement("INSERT INTO \"ConfigurableWindowTableDataText\" (\"TableDataID_BV\", \"TableDataID_CID\", "
              "\"TableDataID_CEID\", \"TableId\", \"SubTableId\", \"TextEntries_0\", \"TextEntries_1\", "
              "\"TextEntries_2\"" + live + ") SELECT 7, 42, i, 12, 0, 'Nom ' || " + text + ", 'Ville ' || " + mod100 +
              ", " + mod1000 + liveValue + from);
    // Ten names, one in ten with the key MRTN.
    statement("INSERT INTO \"ConfigurableWindowTableDataPhoneticText\" (\"TableDataID_BV\", \"TableDataID_CID\", "
              "\"TableDataID_CEID\", \"TableId\", \"SubTableId\", \"PhoneticTextEntries_0\"" + live +
              ") SELECT 7, 42, i, 12, 0, CASE i % 10 WHEN 0 THEN 'Martin' WHEN 1 THEN 'Durand' WHEN 2 THEN 'Dupont' "
              "WHEN 3 THEN 'Bernard' WHEN 4 THEN 'Petit' WHEN 5 THEN 'Robert' WHEN 6 THEN 'Richard' WHEN 7 THEN "
              "'Moreau' WHEN 8 THEN 'Simon' ELSE 'Laurent' END" + liveValue + from);
    statement("INSERT INTO \"ConfigurableWindowTableDataText\" (\"TableDataID_BV\", \"TableDataID_CID\", "
              "\"TableDataID_CEID\", \"TableId\", \"SubTableId\", \"TextEntries_0\"" + live + ") SELECT 7, 42, i + " +
              std::to_string(kRecords) + ", 7, 0, 'Motif ' || " + mod1000 + liveValue + from);
    statement("INSERT INTO \"ConfigurableWindowRelationData\" (\"RelationId\", \"Table1_BV\", \"Table1_CID\", "
              "\"Table1_CEID\", \"Table2_BV\", \"Table2_CID\", \"Table2_CEID\"" + live + ") SELECT 3, 7, 42, i, 7, 42, i + " +
              std::to_string(kRecords) + liveValue + from);
    return statements;
}

void Configure()
{
    for (const auto& [table, name] : {std::pair<int32_t, const char*>{12, "Patient"}, {7, "Visite"}}) {
        ConfigurableWindowTableTypeAccess type;
        type.SetTableId(TableId::From(table));
        type.SetName(MyString("%s", name));
        type.Save(true);
    }
    ConfigurableWindowRelationTypeAccess relation;
    relation.SetRelationId(RelationId::From(3));
    relation.SetRelationType(ConfigurableWindow::TableRelation::OneToMany);
    relation.SetTable1Id(TableId::From(12));
    relation.SetTable2Id(TableId::From(7));
    relation.Save(true);
}

using Rows = std::vector<std::vector<std::string>>;

#ifndef KYL_SEARCH_REMOTE

class Setting {
public:
    // The data set, made at the first call; a failure ends the run.
    static Setting& Get();
    std::string File() const { return (m_folders.DataDir() / "Tulvo.db3").string(); }
    sqlite3* raw = nullptr;

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : m_folders("search-bench", true)
    {
        std::vector<std::string> statements = DataStatements();
        statements.insert(statements.begin(), IdentityStatement());
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, File(), statements);
        Configure();
        if (sqlite3_open_v2(File().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            std::abort();
        Plan("(a) search", Statement(SearchLike()));
        Plan("(a) hand-written", HandLike());
        Plan("(b) search", Statement(SearchRelated()));
        Plan("(b) hand-written", HandRelated());
        Plan("(c) search", Statement(SearchNumeric()));
        Plan("(c) hand-written", HandNumeric());
        Plan("(d) search", Statement(SearchPhonetic()));
        Plan("(d) hand-written", HandPhonetic());
    }
    static std::string Statement(const SearchCriterions& search) { return search.BuildStatement().GetCString(); }
    void Plan(const char* label, const std::string& sql)
    {
        std::printf("Query plan, %s:\n", label);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            std::printf("  %d %d %s\n", sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1),
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)));
        sqlite3_finalize(statement);
    }

    BenchFolders m_folders;
};

Rows Hand(const std::string& sql)
{
    sqlite3* db = Setting::Get().raw;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    Rows rows;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.emplace_back(text, static_cast<size_t>(sqlite3_column_bytes(statement, c)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

#else

class Setting {
public:
    // The data set, made at the first call; a failure ends the run.
    static Setting& Get();
    ~Setting()
    {
        database.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::unique_ptr<remote_bench::Database> database;

private:
    friend Setting& ::RunSetting<Setting>();
    // The bench database brings the singleton registry; the facades' builders also open a
    // local cache, in a private data folder.
    Setting()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "search-remote-bench.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_root = pattern;
        for (const char* variable : {"KYL_HOME", "TMPDIR", "XDG_RUNTIME_DIR", "data"}) {
            std::filesystem::create_directories(m_root / variable);
            std::filesystem::permissions(m_root / variable, std::filesystem::perms::owner_all);
            if (std::string(variable) != "data")
                setenv(variable, (m_root / variable).c_str(), 1);
        }
        UseRemoteDatabase = 1;
        database = std::make_unique<remote_bench::Database>();
        ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", (m_root / "data").c_str()));
        if (!database->Ready()) {
            std::fprintf(stderr, "no PostgreSQL test cluster (KYL_TEST_PG_* unset?)\n");
            std::abort();
        }
        for (const std::string& statement : DataStatements())
            remote_bench::Run(database->direct, statement);
        remote_bench::Run(database->direct, "ANALYZE");
        Configure();
        Plan("(a) search", SearchLike().BuildStatement().GetCString());
        Plan("(a) hand-written", HandLike());
        Plan("(b) search", SearchRelated().BuildStatement().GetCString());
        Plan("(b) hand-written", HandRelated());
        Plan("(c) search", SearchNumeric().BuildStatement().GetCString());
        Plan("(c) hand-written", HandNumeric());
        Plan("(d) search", SearchPhonetic().BuildStatement().GetCString());
        Plan("(d) hand-written", HandPhonetic());
    }
    void Plan(const char* label, const std::string& sql)
    {
        std::printf("Query plan, %s:\n", label);
        PGresult* result = PQexec(database->direct, ("EXPLAIN " + sql).c_str());
        for (int r = 0; r < PQntuples(result); ++r)
            std::printf("  %s\n", PQgetvalue(result, r, 0));
        PQclear(result);
    }

    std::filesystem::path m_root;
};

Rows Hand(const std::string& sql)
{
    PGresult* result = PQexec(Setting::Get().database->direct, sql.c_str());
    Rows rows;
    const int columns = PQnfields(result);
    for (int r = 0; r < PQntuples(result); ++r) {
        std::vector<std::string> row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.emplace_back(PQgetvalue(result, r, c), static_cast<size_t>(PQgetlength(result, r, c)));
        rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
}

#endif

Setting& Setting::Get()
{
    return RunSetting<Setting>();
}

void Run(benchmark::State& state, const SearchCriterions& search)
{
    Setting::Get();
    size_t count = 0;
    for (auto _ : state) {
        const auto rows = search.PerformSearch(false);
        count = rows.GetSize();
        benchmark::DoNotOptimize(rows.GetSize());
    }
    state.counters["rows"] = static_cast<double>(count);
}
void RunHand(benchmark::State& state, const std::string& sql)
{
    Setting::Get();
    size_t count = 0;
    for (auto _ : state) {
        const Rows rows = Hand(sql);
        count = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(count);
}

// The rows of both sides as one sorted list of texts, the identity first: neither statement
// orders its rows.
Rows Sorted(Rows rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}
Rows Sorted(const MyArray<MyArray<MyString>>& found)
{
    Rows rows;
    for (uint32_t r = 0; r < found.GetSize(); ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 0; c < found.GetElement(r).GetSize(); ++c) {
            const MyString& cell = found.GetElement(r).GetElement(c);
            row.emplace_back(cell.GetCString(), cell.Size());
        }
        rows.push_back(std::move(row));
    }
    return Sorted(std::move(rows));
}

constexpr int kWarmUpTurns = 5;
// Fixed, so that every run times as many turns whatever the load.
constexpr int kTurns = 60;

void RunInTurnsWithHand(benchmark::State& state, const SearchCriterions& search, const std::string& sql)
{
    Setting::Get();
    const Rows expected = Sorted(Hand(sql));
    if (Sorted(search.PerformSearch(false)) != expected) {
        state.SkipWithError("the search and the hand-written query differ");
        return;
    }
    // Warm-up: the server's caches and plans, this process's allocations.
    for (int turn = 0; turn < kWarmUpTurns; ++turn) {
        search.PerformSearch(false);
        Hand(sql);
    }
    inturns::RunInTurns(
        state, [&] { return search.PerformSearch(false).GetSize() == expected.size(); },
        [&] { return Hand(sql).size() == expected.size(); });
    state.counters["rows"] = static_cast<double>(expected.size());
}

void LikeSearch(benchmark::State& state) { Run(state, SearchLike()); }
void LikeHandWritten(benchmark::State& state) { RunHand(state, HandLike()); }
void RelatedSearch(benchmark::State& state) { Run(state, SearchRelated()); }
void RelatedHandWritten(benchmark::State& state) { RunHand(state, HandRelated()); }
void NumericSearch(benchmark::State& state) { Run(state, SearchNumeric()); }
void NumericHandWritten(benchmark::State& state) { RunHand(state, HandNumeric()); }
void NumericInTurns(benchmark::State& state) { RunInTurnsWithHand(state, SearchNumeric(), HandNumeric()); }
void PhoneticSearch(benchmark::State& state) { Run(state, SearchPhonetic()); }
void PhoneticHandWritten(benchmark::State& state) { RunHand(state, HandPhonetic()); }
void PhoneticStatementRaw(benchmark::State& state) { RunHand(state, SearchPhonetic().BuildStatement().GetCString()); }
BENCHMARK(LikeSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(LikeHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(RelatedSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(RelatedHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(NumericSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(NumericHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(NumericInTurns)->Unit(benchmark::kMillisecond)->Iterations(kTurns);
BENCHMARK(PhoneticSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(PhoneticHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(PhoneticStatementRaw)->Unit(benchmark::kMillisecond);

}  // namespace
