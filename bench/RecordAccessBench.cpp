// A record access on a stored record of a table whose type has four sub-tables in every bank
// (two read-only, two writable: 16 bank rows), in one run, on the local cache "Tulvo.db3" made
// by the packaged creation script, beside raw sqlite3 on a connection of its own:
// - opening it (construction and destruction) against prepared statements reading the same
//   rows the same way: the type row by its table, the head by its id, then each bank row's id
//   by record and sub-table and the row by its id, every column copied out; the text
//   definition row of every text sub-table (the typed defaults) is read once, before the
//   loop, as the record accesses keep a table's definitions from its first record on;
// - Save after one changed text entry of a field without history against the one UPDATE of
//   that row, in a transaction of its own as Save's.
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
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
constexpr int32_t kReadOnly = 2;
constexpr int32_t kWritable = 2;

// The banks in the record access's order: text, phonetic text, buffer, table.
struct BankShape {
    const char* definitions;
    const char* rows;
};
const BankShape kShapes[] = {
    {"ConfigurableWindowTableTypeText", "ConfigurableWindowTableDataText"},
    {"ConfigurableWindowTableTypePhoneticText", "ConfigurableWindowTableDataPhoneticText"},
    {"ConfigurableWindowTableTypeBuffer", "ConfigurableWindowTableDataBuffer"},
    {"ConfigurableWindowTableTypeTable", "ConfigurableWindowTableDataTable"},
};

template <class Definition, class Set>
void StoreDefinitions(Set set)
{
    StoreDefinitionRows<Definition>(kTable, kReadOnly, kWritable,
                                    [&](Definition& row, int32_t) { set(row, SubTableIndex::From(0)); });
}

// The data directory, the table type (the first slot of every sub-table used, a date among
// the text fields so that the typed defaults have work) and one stored record.
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }
    sqlite3* Raw() { return m_cache.Raw(); }
    const DbId& Record() const { return m_record; }

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : m_cache("record-access-bench", KYL_TULVO_SCHEMA_SCRIPT, kTable, kReadOnly, kWritable)
    {
        StoreDefinitions<ConfigurableWindowTableTypeTextAccess>([](auto& row, const SubTableIndex& i) {
            row.SetTextEntriesUsed(Bool(true), i);
            row.SetTextEntriesTypes(Configuration::TextFieldType, i);
            row.SetTextEntriesUsed(Bool(true), SubTableIndex::From(1));
            row.SetTextEntriesTypes(Configuration::DateFieldType, SubTableIndex::From(1));
        });
        StoreDefinitions<ConfigurableWindowTableTypePhoneticTextAccess>([](auto& row, const SubTableIndex& i) {
            row.SetPhoneticTextEntriesUsed(Bool(true), i);
            row.SetPhoneticTextEntriesTypes(Configuration::PhoneticTextFieldType, i);
        });
        StoreDefinitions<ConfigurableWindowTableTypeBufferAccess>([](auto& row, const SubTableIndex& i) {
            row.SetBufferEntriesUsed(Bool(true), i);
            row.SetBufferEntriesTypes(Configuration::ImageFieldType, i);
        });
        StoreDefinitions<ConfigurableWindowTableTypeTableAccess>([](auto& row, const SubTableIndex& i) {
            row.SetTableEntriesUsed(Bool(true), i);
            row.SetTableEntriesTypes(Configuration::TableFieldType, i);
        });
        {
            ConfigurableWindowDataAccess access(kTable, DbId(DbId::NEW_ID), false);
            for (int32_t subTable = -kReadOnly; subTable < kWritable; ++subTable) {
                access.SetTextEntries(MyString("Dupont %d", static_cast<int>(subTable)), SubTableId::From(subTable),
                                      SubTableIndex::From(0));
                access.SetPhoneticTextEntries(MyString("%s", "Lyon"), SubTableId::From(subTable), SubTableIndex::From(0));
            }
            access.Save(true, false);
            m_record = access.GetConfigurableWindowData();
        }
        ConfigurableWindowTableDataAccess::FlushAll();
    }

    TableTypeCache m_cache;
    DbId m_record;
};

// Steps `statement` once and copies every cell out; false when it has no row.
bool ReadRow(sqlite3_stmt* statement, std::vector<std::string>& cells)
{
    if (sqlite3_step(statement) != SQLITE_ROW)
        return false;
    cells.resize(sqlite3_column_count(statement));
    for (size_t c = 0; c < cells.size(); ++c) {
        const unsigned char* text = sqlite3_column_text(statement, static_cast<int>(c));
        cells[c].assign(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                        text != nullptr ? sqlite3_column_bytes(statement, static_cast<int>(c)) : 0);
    }
    return true;
}

void RecordAccessOpen(benchmark::State& state)
{
    const DbId record = Setting::Get().Record();
    for (auto _ : state) {
        ConfigurableWindowDataAccess access(kTable, record, false);
        benchmark::DoNotOptimize(access.GetTextEntries(SubTableId::From(0), SubTableIndex::From(0)));
    }
}
BENCHMARK(RecordAccessOpen)->Unit(benchmark::kMicrosecond);

void RawRecordOpen(benchmark::State& state)
{
    sqlite3* db = Setting::Get().Raw();
    const DbId record = Setting::Get().Record();
    const std::string order = " ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id";
    sqlite3_stmt* type = Prepare(db, "SELECT * FROM ConfigurableWindowTableType WHERE DbSyncLocallyDeleted == 0 AND "
                                     "TableId == ?" + order);
    sqlite3_stmt* head = Prepare(db, "SELECT * FROM ConfigurableWindowTableData WHERE entry_id = ?");
    std::vector<sqlite3_stmt*> definitions, lookups, rows;
    for (const BankShape& shape : kShapes) {
        definitions.push_back(Prepare(db, std::string("SELECT * FROM ") + shape.definitions +
                                              " WHERE DbSyncLocallyDeleted == 0 AND TableId == ? AND SubTableId == ?" +
                                              order));
        lookups.push_back(Prepare(db, std::string("SELECT entry_id FROM ") + shape.rows +
                                          " WHERE DbSyncLocallyDeleted == 0 AND TableDataID_BV == ? AND "
                                          "TableDataID_CID == ? AND TableDataID_CEID == ? AND SubTableId == ?" + order));
        rows.push_back(Prepare(db, std::string("SELECT * FROM ") + shape.rows + " WHERE entry_id = ?"));
    }
    std::vector<std::string> cells;
    // The typed defaults come from the text definitions, kept for the table.
    std::vector<std::vector<std::string>> typedDefaults;
    for (int32_t subTable = -kReadOnly; subTable < kWritable; ++subTable) {
        sqlite3_bind_int(definitions[0], 1, kTable.Val());
        sqlite3_bind_int(definitions[0], 2, subTable);
        if (!ReadRow(definitions[0], cells))
            std::abort();
        sqlite3_reset(definitions[0]);
        typedDefaults.push_back(cells);
    }
    for (auto _ : state) {
        sqlite3_bind_int(type, 1, kTable.Val());
        if (!ReadRow(type, cells))
            std::abort();
        sqlite3_reset(type);
        sqlite3_bind_int(head, 1, record.GetId());
        if (!ReadRow(head, cells))
            std::abort();
        sqlite3_reset(head);
        for (size_t b = 0; b < 4; ++b)
            for (int32_t subTable = -kReadOnly; subTable < kWritable; ++subTable) {
                if (b == 0)
                    benchmark::DoNotOptimize(typedDefaults[static_cast<size_t>(subTable + kReadOnly)]);
                sqlite3_bind_int64(lookups[b], 1, 7);
                sqlite3_bind_int64(lookups[b], 2, 42);
                sqlite3_bind_int(lookups[b], 3, record.GetId());
                sqlite3_bind_int(lookups[b], 4, subTable);
                if (sqlite3_step(lookups[b]) != SQLITE_ROW)
                    std::abort();
                sqlite3_bind_int(rows[b], 1, sqlite3_column_int(lookups[b], 0));
                sqlite3_reset(lookups[b]);
                if (!ReadRow(rows[b], cells))
                    std::abort();
                sqlite3_reset(rows[b]);
            }
        benchmark::DoNotOptimize(cells);
    }
    for (sqlite3_stmt* statement : {type, head})
        sqlite3_finalize(statement);
    for (const auto* list : {&definitions, &lookups, &rows})
        for (sqlite3_stmt* statement : *list)
            sqlite3_finalize(statement);
}
BENCHMARK(RawRecordOpen)->Unit(benchmark::kMicrosecond);

void RecordAccessSave(benchmark::State& state)
{
    ConfigurableWindowDataAccess access(kTable, Setting::Get().Record(), false);
    uint32_t n = 0;
    for (auto _ : state) {
        access.SetTextEntries(MyString("Durand %u", n++ % 2), SubTableId::From(1), SubTableIndex::From(0));
        access.Save(true, false);
    }
}
BENCHMARK(RecordAccessSave)->Unit(benchmark::kMicrosecond);

void RawRecordSave(benchmark::State& state)
{
    sqlite3* db = Setting::Get().Raw();
    sqlite3_stmt* id = Prepare(db, "SELECT entry_id FROM ConfigurableWindowTableDataText WHERE SubTableId = 0 AND "
                                   "TableDataID_CEID = " + std::to_string(Setting::Get().Record().GetId()));
    if (sqlite3_step(id) != SQLITE_ROW)
        std::abort();
    const int row = sqlite3_column_int(id, 0);
    sqlite3_finalize(id);
    sqlite3_stmt* begin = Prepare(db, "BEGIN TRANSACTION");
    sqlite3_stmt* commit = Prepare(db, "COMMIT TRANSACTION");
    sqlite3_stmt* update = Prepare(db, "UPDATE ConfigurableWindowTableDataText SET TextEntries_0 = ?, "
                                       "DbSyncLocallyModified = 1 WHERE entry_id = ?");
    uint32_t n = 0;
    for (auto _ : state) {
        const std::string value = "Martin " + std::to_string(n++ % 2);
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_text(update, 1, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 2, row);
        if (sqlite3_step(update) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(update);
        if (sqlite3_step(commit) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(commit);
    }
    for (sqlite3_stmt* statement : {begin, commit, update})
        sqlite3_finalize(statement);
}
BENCHMARK(RawRecordSave)->Unit(benchmark::kMicrosecond);

}  // namespace
