// The field history of one field among 1,000,000 text history rows (10,000 records, ten
// fields each, ten changes per field): GetFieldHistory beside the same statement through raw
// sqlite3 on a connection of its own, each reading the ten rows' six columns as text. Counter
// "rows": rows returned per second. A different field each time.
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/HistoryManagerGenerationInfo.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataTextAccess.h"
#include "bench/BenchSupport.h"
#include "bench/RawFileBenchSupport.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using History = HistoryConfigurableWindowTableDataTextAccess;

constexpr int kRows = 1000000;
constexpr int kFields = kRows / 10;

const char kQuery[] =
    "SELECT entry_id, ChangeTimestamp, ChangeUser_BV, ChangeUser_CID, ChangeUser_CEID, NewValue FROM "
    "HistoryConfigurableWindowTableDataText WHERE TableDataID_BV == ? AND TableDataID_CID == ? AND TableDataID_CEID == ? "
    "AND TableId == ? AND SubTableId == ? AND SubTableIndex == ? ORDER BY ChangeTimestamp, entry_id";

const MyString& Key()
{
    static const MyString key("HistoryBench");
    return key;
}

// The data directory, the registry and the filled history file, made once for the run.
const RawFileSetting& Setting()
{
    static const RawFileSetting setting("history-bench", "HistoryBench.db3", [](const std::string&) {
        SQLiteDataBase& database = *History::GetTable(Key()).database;
        // Field k is record k / 10 (its CEID), index k % 10; its changes are ten minutes apart.
        database.BeginTransaction();
        database.Execute(MyString(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
            "INSERT INTO HistoryConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, "
            "TableId, SubTableId, SubTableIndex, ChangeTimestamp, ChangeUser_BV, ChangeUser_CID, ChangeUser_CEID, "
            "NewValue) SELECT 1, 7, i / 100, 5, 0, (i / 10) %% 10, "
            "strftime('%%Y-%%m-%%d %%H:%%M:%%S', '2024-01-01', '+' || (i %% 10) * 10 || ' minutes'), 1, 7, 3, "
            "'value ' || i FROM n",
            kRows - 1));
        database.CommitTransaction();
    });
    return setting;
}

void BM_GetFieldHistory(benchmark::State& state)
{
    Setting();
    RunScatteredLookups(state, kFields, [](int k) {
        return History::GetFieldHistory(Int64(1), Int64(7), Int32(k / 10), TableId::From(5), SubTableId::From(0),
                                        SubTableIndex::From(static_cast<uint32_t>(k % 10)), Key())
            .GetSize();
    });
}

void BM_RawFieldHistory(benchmark::State& state)
{
    sqlite3* raw = Setting().Raw();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(raw, kQuery, -1, &statement, nullptr) != SQLITE_OK) {
        std::abort();
    }
    RunScatteredLookups(state, kFields, [statement](int k) {
        const std::string texts[] = {"1", "7", std::to_string(k / 10), "5", "0", std::to_string(k % 10)};
        for (int i = 0; i < 6; ++i) {
            sqlite3_bind_text(statement, i + 1, texts[i].c_str(), static_cast<int>(texts[i].size()), SQLITE_TRANSIENT);
        }
        uint32_t count = 0;
        std::string cells[6];
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < 6; ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                cells[c].assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, c));
            }
            benchmark::DoNotOptimize(cells);
            ++count;
        }
        sqlite3_reset(statement);
        return count;
    });
    sqlite3_finalize(statement);
}

}  // namespace

BENCHMARK(BM_GetFieldHistory);
BENCHMARK(BM_RawFieldHistory);
