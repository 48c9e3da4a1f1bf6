// The program's periodic write (Application::FlushPendingRows, written out here as it is) of N
// stored records, each open in
// a live record access with one edited text entry, on the local cache "Tulvo.db3" made by the
// packaged creation script, in one run:
// - with the record layer's row hold installed (as in the program);
// - the same write with no hold installed, the bound the hold's cost is measured against;
// - raw sqlite3 on a connection of its own: the N UPDATEs of the edited rows in one
//   transaction.
// - opening the N records, each kept live in a record access of its own (every opening queries
//   its rows while the others are held), beside raw sqlite3 reading the same rows: each
//   record's head by its id, then each bank row's id by record and sub-table and the row by
//   its id, every column copied out.
// - a query of one record's text rows while the N records are open and one of them has a
//   pending edit (the query's flush writes it, asking the row hold), beside raw sqlite3
//   writing that edit and running the same query: the hold is asked for the pending row, so
//   its cost should not grow with the records open; and the hold's own cost in that flush
//   (one pass and its answer for the pending row); and a search's flush of that edit, which
//   looks for the live records with pending rows.
// N = 1,000 and 4,000. The type has one read-only and one writable sub-table in every bank
// (eight bank rows per record); the edited field keeps no history.
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Application/ShellServices.h"
#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "Utilities/Bool.h"
#include "Utilities/DbId.h"
#include "Utilities/MyString.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/TableTypeBenchSupport.h"

#ifndef KYL_TULVO_SCHEMA_SCRIPT
#error "KYL_TULVO_SCHEMA_SCRIPT must name the packaged creation script"
#endif

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

const TableId kTable = TableId::From(2000);
constexpr int32_t kReadOnly = 1;
constexpr int32_t kWritable = 1;
constexpr int kMostRecords = 4000;
const SubTableId kEdited = SubTableId::From(0);

// The flush timer's write: the shell's own.
void PeriodicWrite() { Application::FlushPendingRows(); }

// The data directory, the table type and kMostRecords stored records.
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }
    sqlite3* Raw() { return m_cache.Raw(); }
    const std::vector<DbId>& Records() const { return m_records; }

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : m_cache("periodic-write-bench", KYL_TULVO_SCHEMA_SCRIPT, kTable, kReadOnly, kWritable)
    {
        StoreDefinitionRows<ConfigurableWindowTableTypeTextAccess>(
            kTable, kReadOnly, kWritable, [](ConfigurableWindowTableTypeTextAccess& row, int32_t) {
                row.SetTextEntriesUsed(Bool(true), SubTableIndex::From(0));
                row.SetTextEntriesTypes(Configuration::TextFieldType, SubTableIndex::From(0));
            });
        InFacadeTransaction<ConfigurableWindowTableDataAccess>("PeriodicWriteBench", [&] {
            for (int i = 0; i < kMostRecords; ++i) {
                ConfigurableWindowDataAccess access(kTable, DbId(DbId::NEW_ID), false);
                access.SetTextEntries(MyString("Dupont %d", i), kEdited, SubTableIndex::From(0));
                access.Save(true, true);
                m_records.push_back(access.GetConfigurableWindowData());
            }
        });
        PeriodicWrite();
    }

    TableTypeCache m_cache;
    std::vector<DbId> m_records;
};

// The first `count` records, each open in a record access of its own.
std::vector<std::unique_ptr<ConfigurableWindowDataAccess>> Open(int count)
{
    std::vector<std::unique_ptr<ConfigurableWindowDataAccess>> live;
    for (int i = 0; i < count; ++i)
        live.push_back(std::make_unique<ConfigurableWindowDataAccess>(kTable, Setting::Get().Records()[i], false));
    return live;
}

// Counted over every case and repetition: each edit differs from the value stored before it.
uint32_t edits = 0;

// One edit per record (untimed), then the periodic write (timed).
void RunPeriodicWrites(benchmark::State& state)
{
    auto live = Open(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ++edits;
        for (size_t i = 0; i < live.size(); ++i)
            live[i]->SetTextEntries(MyString("Durand %u %zu", edits, i), kEdited, SubTableIndex::From(0));
        state.ResumeTiming();
        PeriodicWrite();
    }
    if (live.front()->IsModified())
        state.SkipWithError("the periodic write left a record pending");
}

void PeriodicWriteWithHold(benchmark::State& state)
{
    Setting::Get();
    RunPeriodicWrites(state);
}
BENCHMARK(PeriodicWriteWithHold)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void PeriodicWriteWithoutHold(benchmark::State& state)
{
    Setting::Get();
    DataBase::SetRowHold(nullptr);
    DataBase::SetHeldRowsLister(nullptr);
    RunPeriodicWrites(state);
    DataBase::SetRowHold(&ConfigurableWindowDataAccess::HoldsRow);
    DataBase::SetHeldRowsLister(&ConfigurableWindowDataAccess::HeldRows);
}
BENCHMARK(PeriodicWriteWithoutHold)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void RawPeriodicWrite(benchmark::State& state)
{
    sqlite3* db = Setting::Get().Raw();
    const int count = static_cast<int>(state.range(0));
    std::vector<int> rows;
    sqlite3_stmt* id = Prepare(db, "SELECT entry_id FROM ConfigurableWindowTableDataText WHERE SubTableId = 0 AND "
                                   "TableDataID_CEID = ?");
    for (int i = 0; i < count; ++i) {
        sqlite3_bind_int(id, 1, Setting::Get().Records()[static_cast<size_t>(i)].GetId());
        if (sqlite3_step(id) != SQLITE_ROW)
            std::abort();
        rows.push_back(sqlite3_column_int(id, 0));
        sqlite3_reset(id);
    }
    sqlite3_finalize(id);
    sqlite3_stmt* begin = Prepare(db, "BEGIN TRANSACTION");
    sqlite3_stmt* commit = Prepare(db, "COMMIT TRANSACTION");
    sqlite3_stmt* update = Prepare(db, "UPDATE ConfigurableWindowTableDataText SET TextEntries_0 = ?, "
                                       "DbSyncLocallyModified = 1 WHERE entry_id = ?");
    uint32_t n = 0;
    for (auto _ : state) {
        ++n;
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string value = "Martin " + std::to_string(n % 2) + " " + std::to_string(i);
            sqlite3_bind_text(update, 1, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(update, 2, rows[i]);
            if (sqlite3_step(update) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(update);
        }
        if (sqlite3_step(commit) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(commit);
    }
    for (sqlite3_stmt* statement : {begin, commit, update})
        sqlite3_finalize(statement);
}
BENCHMARK(RawPeriodicWrite)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The openings timed; the accesses go untimed.
void OpenRecords(benchmark::State& state)
{
    Setting::Get();
    for (auto _ : state) {
        auto live = Open(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(live.back()->GetTextEntries(kEdited, SubTableIndex::From(0)));
        state.PauseTiming();
        live.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenRecords)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Steps `statement` once and copies every cell out; false when it has no row.
bool ReadRow(sqlite3_stmt* statement, std::vector<std::string>& cells)
{
    if (sqlite3_step(statement) != SQLITE_ROW)
        return false;
    cells.resize(static_cast<size_t>(sqlite3_column_count(statement)));
    for (size_t c = 0; c < cells.size(); ++c) {
        const unsigned char* text = sqlite3_column_text(statement, static_cast<int>(c));
        cells[c].assign(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                        text != nullptr ? static_cast<size_t>(sqlite3_column_bytes(statement, static_cast<int>(c))) : 0);
    }
    return true;
}

void RawOpenRecords(benchmark::State& state)
{
    sqlite3* db = Setting::Get().Raw();
    const int count = static_cast<int>(state.range(0));
    const char* banks[] = {"ConfigurableWindowTableDataText", "ConfigurableWindowTableDataPhoneticText",
                           "ConfigurableWindowTableDataBuffer", "ConfigurableWindowTableDataTable"};
    sqlite3_stmt* head = Prepare(db, "SELECT * FROM ConfigurableWindowTableData WHERE entry_id = ?");
    std::vector<sqlite3_stmt*> lookups, rows;
    for (const char* bank : banks) {
        lookups.push_back(Prepare(db, std::string("SELECT entry_id FROM ") + bank +
                                          " WHERE DbSyncLocallyDeleted == 0 AND TableDataID_BV == ? AND "
                                          "TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ? "
                                          "ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
                                          "DbSyncFKClientEntryId, entry_id"));
        rows.push_back(Prepare(db, std::string("SELECT * FROM ") + bank + " WHERE entry_id = ?"));
    }
    std::vector<std::vector<std::string>> read;
    for (auto _ : state) {
        read.clear();
        for (int i = 0; i < count; ++i) {
            const int32_t record = Setting::Get().Records()[static_cast<size_t>(i)].GetId();
            read.emplace_back();
            sqlite3_bind_int(head, 1, record);
            if (!ReadRow(head, read.back()))
                std::abort();
            sqlite3_reset(head);
            for (size_t b = 0; b < lookups.size(); ++b)
                for (int32_t subTable = -kReadOnly; subTable < kWritable; ++subTable) {
                    sqlite3_bind_int64(lookups[b], 1, 7);
                    sqlite3_bind_int64(lookups[b], 2, 42);
                    sqlite3_bind_int(lookups[b], 3, record);
                    sqlite3_bind_int(lookups[b], 4, subTable);
                    if (sqlite3_step(lookups[b]) != SQLITE_ROW)
                        std::abort();
                    sqlite3_bind_int(rows[b], 1, sqlite3_column_int(lookups[b], 0));
                    sqlite3_reset(lookups[b]);
                    std::vector<std::string> cells;
                    if (!ReadRow(rows[b], cells))
                        std::abort();
                    sqlite3_reset(rows[b]);
                    read.back().insert(read.back().end(), cells.begin(), cells.end());
                }
        }
        benchmark::DoNotOptimize(read);
    }
    sqlite3_finalize(head);
    for (const auto* list : {&lookups, &rows})
        for (sqlite3_stmt* statement : *list)
            sqlite3_finalize(statement);
}
BENCHMARK(RawOpenRecords)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// One edit of the first record (untimed), then a query of the last one's text rows (timed),
// whose flush writes the edit.
void QueryBesideOpenRecords(benchmark::State& state)
{
    Setting::Get();
    auto live = Open(static_cast<int>(state.range(0)));
    const DbId last = live.back()->GetConfigurableWindowData();
    for (auto _ : state) {
        state.PauseTiming();
        ++edits;
        live.front()->SetTextEntries(MyString("Durand %u", edits), kEdited, SubTableIndex::From(0));
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConfigurableWindowTableDataTextAccess::GetByTableDataID(last, kEdited).GetSize());
    }
    if (live.front()->IsModified())
        state.SkipWithError("the query's flush left the edit pending");
}
BENCHMARK(QueryBesideOpenRecords)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// One edit of the first record (untimed), then a search's flush of the text rows (timed) by
// `write` inside the record layer's write in one transaction, which keeps each live record
// with pending rows.
void RunSearchFlushes(benchmark::State& state, void (*write)())
{
    Setting::Get();
    auto live = Open(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ++edits;
        live.front()->SetTextEntries(MyString("Durand %u", edits), kEdited, SubTableIndex::From(0));
        state.ResumeTiming();
        ConfigurableWindowDataAccess::WriteInOneTransaction(write);
    }
    if (live.front()->IsModified())
        state.SkipWithError("the search's flush left the edit pending");
}

// The bank's history-keeping flush, as a search runs it.
void SearchFlushBesideOpenRecords(benchmark::State& state)
{
    RunSearchFlushes(state, [] { ConfigurableWindowTableDataTextAccess::FlushAll(); });
}
BENCHMARK(SearchFlushBesideOpenRecords)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Through the bank's facade alone: the record layer's part without the history layer's
// recording pass over every live row object.
void SearchFlushWithoutHistoryBesideOpenRecords(benchmark::State& state)
{
    RunSearchFlushes(state, [] { ConfigurableWindowTableDataTextAccess::Facade::FlushAll(); });
}
BENCHMARK(SearchFlushWithoutHistoryBesideOpenRecords)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The first edit of a record since its rows were written (timed): a key typed after a search
// or a periodic write, while the N records are open. The write between is untimed.
void FirstEditBesideOpenRecords(benchmark::State& state)
{
    Setting::Get();
    auto live = Open(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ++edits;
        live.front()->SetTextEntries(MyString("Durand %u", edits), kEdited, SubTableIndex::From(0));
        state.PauseTiming();
        ConfigurableWindowDataAccess::WriteInOneTransaction([] { ConfigurableWindowTableDataTextAccess::FlushAll(); });
        state.ResumeTiming();
    }
    if (live.front()->IsModified())
        state.SkipWithError("the flush left the edit pending");
}
BENCHMARK(FirstEditBesideOpenRecords)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// What a flush pays for the row hold alone while the N records are open: one pass of the hold
// (the held rows listed once) and its answer for one pending row.
void RowHoldBesideOpenRecords(benchmark::State& state)
{
    Setting::Get();
    auto live = Open(static_cast<int>(state.range(0)));
    const DbId row = live.front()->GetTextAccess(kEdited)->GetConfigurableWindowTableDataTextID();
    for (auto _ : state) {
        DataBase::HeldRowsPass pass;
        benchmark::DoNotOptimize(pass.Holds("ConfigurableWindowTableDataText", row));
    }
}
BENCHMARK(RowHoldBesideOpenRecords)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void RawQueryBesideOpenRecords(benchmark::State& state)
{
    sqlite3* db = Setting::Get().Raw();
    const int count = static_cast<int>(state.range(0));
    const int32_t first = Setting::Get().Records().front().GetId();
    const int32_t last = Setting::Get().Records()[static_cast<size_t>(count - 1)].GetId();
    sqlite3_stmt* update = Prepare(db, "UPDATE ConfigurableWindowTableDataText SET TextEntries_0 = ?, "
                                       "DbSyncLocallyModified = 1 WHERE SubTableId = 0 AND TableDataID_CEID = ?");
    sqlite3_stmt* query = Prepare(db, "SELECT entry_id FROM ConfigurableWindowTableDataText WHERE DbSyncLocallyDeleted "
                                      "== 0 AND TableDataID_BV == 7 AND TableDataID_CID == 42 AND TableDataID_CEID == ? "
                                      "AND SubTableId == 0");
    uint32_t n = 0;
    for (auto _ : state) {
        const std::string value = "Martin " + std::to_string(++n);
        sqlite3_bind_text(update, 1, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 2, first);
        if (sqlite3_step(update) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(update);
        sqlite3_bind_int(query, 1, last);
        if (sqlite3_step(query) != SQLITE_ROW)
            std::abort();
        benchmark::DoNotOptimize(sqlite3_column_int(query, 0));
        sqlite3_reset(query);
    }
    sqlite3_finalize(update);
    sqlite3_finalize(query);
}
BENCHMARK(RawQueryBesideOpenRecords)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
