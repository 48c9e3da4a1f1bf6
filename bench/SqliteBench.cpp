// The local storage engine against raw SQLite on the same work: 100,000 inserts into a cache
// table in one transaction through prepared statements, a 10,000-row SELECT through Execute
// beside a raw sqlite3_exec callback reading every cell, and phonetic keys of French surnames.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "Utilities/Phonetic/PhoneticComparison.h"
#include "bench/BenchSupport.h"

namespace {

// The run folders' prefix.
constexpr char kRunName[] = "sqlite-bench";

namespace fs = std::filesystem;

constexpr int kInsertRows = 100000;
constexpr int kSelectRows = 10000;

const char kInsert[] =
    "INSERT INTO ConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, "
    "SubTableId, TextEntries_0) VALUES (?, ?, ?, ?, ?, ?)";

SQLiteDataBase& Cache()
{
    RunFolders(kRunName);
    return SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
}

// The values of one inserted row; the fill callback points the descriptors at them.
struct RowValues {
    int64_t backupVersion = 1;
    int64_t clientId = -1;
    int32_t entryId = 0;
    int32_t tableId = 7;
    int32_t subTableId = 0;
    std::string text;
};

void FillRow(const MyArray<SQLiteDataBase::PreparedStatement::Arg_t>& arguments, RowValues* const& row)
{
    arguments.GetElement(0).type = 3;
    arguments.GetElement(0).data = &row->backupVersion;
    arguments.GetElement(1).type = 3;
    arguments.GetElement(1).data = &row->clientId;
    arguments.GetElement(2).type = 2;
    arguments.GetElement(2).data = &row->entryId;
    arguments.GetElement(3).type = 2;
    arguments.GetElement(3).data = &row->tableId;
    arguments.GetElement(4).type = 2;
    arguments.GetElement(4).data = &row->subTableId;
    arguments.GetElement(5).type = 1;
    arguments.GetElement(5).data = row->text.data();
    arguments.GetElement(5).length = static_cast<uint32_t>(row->text.size());
}

void BM_InsertThroughEngine(benchmark::State& state)
{
    SQLiteDataBase& db = Cache();
    const uint32_t statement = db.CreatePreparedStatement(kInsert);
    RowValues row;
    const Callback<MyArray<SQLiteDataBase::PreparedStatement::Arg_t>> fill(&FillRow, &row);
    const Callback<SQLiteDataBase::PreparedStatement::RowResult> noRows;
    for (auto _ : state) {
        db.BeginTransaction();
        for (int i = 0; i < kInsertRows; ++i) {
            row.entryId = i;
            row.text = "Patient " + std::to_string(i);
            db.ExecutePreparedStatement(statement, fill, noRows);
        }
        db.CommitTransaction();
        state.PauseTiming();
        db.Execute("DELETE FROM ConfigurableWindowTableDataText");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

void BM_InsertThroughRawSqlite(benchmark::State& state)
{
    // Its own file with the same schema, reached without the engine.
    Cache();
    const fs::path file = RunFolders(kRunName).DataDir() / "Raw.db3";
    fs::remove(file);
    {
        SQLiteDataBase schema(MyFileSystemAccess::GetFileName(MyString("%s", file.c_str())));
        const MyArray<MyString> statements = TulvoGenerationInfo::GetGenerationinfo().GetData();
        for (uint32_t i = 0; i < statements.GetSize(); ++i) {
            schema.Execute(statements.GetElement(i));
        }
    }
    sqlite3* connection = nullptr;
    sqlite3_open(file.c_str(), &connection);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, kInsert, -1, &statement, nullptr);
    RowValues row;
    for (auto _ : state) {
        sqlite3_exec(connection, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        for (int i = 0; i < kInsertRows; ++i) {
            row.entryId = i;
            row.text = "Patient " + std::to_string(i);
            sqlite3_reset(statement);
            sqlite3_bind_int64(statement, 1, row.backupVersion);
            sqlite3_bind_int64(statement, 2, row.clientId);
            sqlite3_bind_int(statement, 3, row.entryId);
            sqlite3_bind_int(statement, 4, row.tableId);
            sqlite3_bind_int(statement, 5, row.subTableId);
            sqlite3_bind_text(statement, 6, row.text.data(), static_cast<int>(row.text.size()), SQLITE_STATIC);
            if (sqlite3_step(statement) != SQLITE_DONE) {
                state.SkipWithError("insert failed");
                break;
            }
        }
        sqlite3_exec(connection, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(connection, "DELETE FROM ConfigurableWindowTableDataText", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

const char kSelect[] = "SELECT entry_id, TableId, SubTableIndex, Name, Value, DisplayOrder "
                       "FROM ConfigurableWindowTableContent ORDER BY entry_id";

// The cache with kSelectRows rows in the table kSelect reads.
SQLiteDataBase& FilledCache()
{
    SQLiteDataBase& db = Cache();
    db.Execute("DELETE FROM ConfigurableWindowTableContent");
    db.Execute(MyString("%s", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                              "INSERT INTO ConfigurableWindowTableContent (TableId, SubTableId, SubTableIndex, Name, "
                              "Value, DisplayOrder) SELECT 3, 0, i, 'Nom ' || i, printf('Valeur %05d', i), i FROM n"));
    return db;
}

void BM_ExecuteSelect(benchmark::State& state)
{
    SQLiteDataBase& db = FilledCache();
    for (auto _ : state) {
        const auto rows = db.Execute(kSelect);
        if (rows.GetSize() != kSelectRows) {
            state.SkipWithError("wrong row count");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kSelectRows);
}

struct RawRows {
    size_t rows = 0;
    size_t bytes = 0;
};

int CountRawRow(void* data, int columnCount, char** values, char**)
{
    auto& raw = *static_cast<RawRows*>(data);
    ++raw.rows;
    for (int c = 0; c < columnCount; ++c)
        raw.bytes += values[c] != nullptr ? std::strlen(values[c]) : 0;
    return 0;
}

// The same SELECT through sqlite3_exec on a connection of its own to the same file.
void BM_RawSqliteExecSelect(benchmark::State& state)
{
    FilledCache();
    const fs::path file = RunFolders(kRunName).DataDir() / "Tulvo.db3";
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the cache");
        sqlite3_close(connection);
        return;
    }
    for (auto _ : state) {
        RawRows raw;
        sqlite3_exec(connection, kSelect, &CountRawRow, &raw, nullptr);
        if (raw.rows != kSelectRows) {
            state.SkipWithError("wrong row count");
            break;
        }
        benchmark::DoNotOptimize(raw.bytes);
    }
    sqlite3_close(connection);
    state.SetItemsProcessed(state.iterations() * kSelectRows);
}

void BM_ComputePhonetic(benchmark::State& state)
{
    static const char* const surnames[] = {
        "MARTIN", "BERNARD", "THOMAS", "PETIT", "ROBERT", "RICHARD", "DURAND", "DUBOIS", "MOREAU", "LAURENT",
        "SIMON", "MICHEL", "LEFEBVRE", "LEROY", "ROUX", "DAVID", "BERTRAND", "MOREL", "FOURNIER", "GIRARD",
        "BONNET", "DUPONT", "LAMBERT", "FONTAINE", "ROUSSEAU", "VINCENT", "MULLER", "LEFEVRE", "FAURE", "ANDRE",
        "MERCIER", "BLANC", "GUERIN", "BOYER", "GARNIER", "CHEVALIER", "FRAN\xC7OIS", "LEGRAND", "GAUTHIER",
        "GARCIA", "PERRIN", "ROBIN", "CL\xC9MENT", "MORIN", "NICOLAS", "HENRY", "ROUSSEL", "MATHIEU", "GAUTIER",
        "MASSON", "MARCHAND", "DUVAL", "DENIS", "DUMONT", "MARIE", "LEMAIRE", "NO\xCBL", "MEYER", "DUFOUR",
        "MEUNIER", "BRUN", "BLANCHARD", "GIRAUD", "JOLY", "RIVI\xC8RE", "LUCAS", "BRUNET", "GAILLARD", "BARBIER",
        "ARNAUD", "MARTINEZ", "G\xC9RARD", "ROCHE", "RENARD", "SCHMITT", "ROY", "LEROUX", "COLIN", "VIDAL",
        "CARON", "PICARD", "ROGER", "FABRE", "AUBERT", "LEMOINE", "RENAUD", "DUMAS", "LACROIX", "OLIVIER",
        "PHILIPPE", "BOURGEOIS", "PIERRE", "BENOIT", "REY", "LECLERC", "PAYET", "ROLLAND", "LECLERCQ", "GUILLAUME",
    };
    std::vector<MyString> names;
    for (const char* surname : surnames) {
        names.emplace_back("%s", surname);
    }
    for (auto _ : state) {
        for (const MyString& name : names) {
            benchmark::DoNotOptimize(PhoneticComparison::ComputePhonetic(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

BENCHMARK(BM_InsertThroughEngine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertThroughRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExecuteSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteExecSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputePhonetic);

}  // namespace
