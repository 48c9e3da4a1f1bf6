// Loading a table type's configuration, in one run, on the local cache "Tulvo.db3" made by the
// packaged creation script, for a table type with 20 sub-tables in every bank (10 read-only,
// 10 writable; every third slot used) among 50 other table types:
// - the type access built on the table type against raw sqlite3 reading the same rows: the
//   type row by its table, then each definition row by its table and sub-table, every column
//   copied out; once in one statement per row (RawDefinitionReads), once as the type access
//   reaches them, the row's id by table and sub-table, then the row by its id
//   (RawDefinitionLookups). Outside a transaction every statement takes and gives back the
//   file's shared lock, which is most of the cost of either;
// - GetAllFieldsOfTAble against the same raw reads followed by the same listing (used slots
//   of each built-in type, in registration order, by simplified index).
#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/RawFileBenchSupport.h"
#include "bench/TableTypeBenchSupport.h"

#ifndef KYL_TULVO_SCHEMA_SCRIPT
#error "KYL_TULVO_SCHEMA_SCRIPT must name the packaged creation script"
#endif

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

constexpr int32_t kTable = 1000;
constexpr int32_t kReadOnly = 10;
constexpr int32_t kWritable = 10;

struct BankShape {
    const char* table;   // the definition table
    const char* prefix;  // of its entry columns
    uint32_t width;
    int32_t typeValue;   // the plain type of the bank
};
const BankShape kShapes[] = {
    {"ConfigurableWindowTableTypeText", "TextEntries", 10, -1},
    {"ConfigurableWindowTableTypePhoneticText", "PhoneticTextEntries", 5, -2},
    {"ConfigurableWindowTableTypeBuffer", "BufferEntries", 1, -13},
    {"ConfigurableWindowTableTypeTable", "TableEntries", 5, -10},
};

// Stores a type row and its definition rows through the facades; slot i of a sub-table is
// used, labelled and typed when (sub-table + i) is a multiple of 3, every other slot's type a
// text type of the bank's choice (so the listing compares).
template <class Definition, class Set>
void StoreBank(int32_t table, int32_t readOnly, int32_t writable, uint32_t width, Set set)
{
    StoreDefinitionRows<Definition>(TableId::From(table), readOnly, writable, [&](Definition& row, int32_t subTable) {
        for (uint32_t i = 0; i < width; ++i)
            set(row, SubTableIndex::From(i), (subTable + 30 + static_cast<int32_t>(i)) % 3 == 0,
                MyString("Champ %d.%u", static_cast<int>(subTable), i));
    });
}

void StoreType(int32_t table, int32_t readOnly, int32_t writable)
{
    StoreTableType(TableId::From(table), MyString("Table %d", static_cast<int>(table)), readOnly, writable);
    StoreBank<ConfigurableWindowTableTypeTextAccess>(
        table, readOnly, writable, 10, [](auto& row, const SubTableIndex& i, bool used, const MyString& label) {
            row.SetTextEntriesUsed(Bool(used), i);
            row.SetTextEntriesLabels(label, i);
            row.SetTextEntriesTypes(FieldType::From(used ? -1 - static_cast<int32_t>(i.Val() % 5) : -1), i);
        });
    StoreBank<ConfigurableWindowTableTypePhoneticTextAccess>(
        table, readOnly, writable, 5, [](auto& row, const SubTableIndex& i, bool used, const MyString& label) {
            row.SetPhoneticTextEntriesUsed(Bool(used), i);
            row.SetPhoneticTextEntriesLabels(label, i);
            row.SetPhoneticTextEntriesTypes(Configuration::PhoneticTextFieldType, i);
        });
    StoreBank<ConfigurableWindowTableTypeBufferAccess>(
        table, readOnly, writable, 1, [](auto& row, const SubTableIndex& i, bool used, const MyString& label) {
            row.SetBufferEntriesUsed(Bool(used), i);
            row.SetBufferEntriesLabels(label, i);
            row.SetBufferEntriesTypes(Configuration::ImageFieldType, i);
        });
    StoreBank<ConfigurableWindowTableTypeTableAccess>(
        table, readOnly, writable, 5, [](auto& row, const SubTableIndex& i, bool used, const MyString& label) {
            row.SetTableEntriesUsed(Bool(used), i);
            row.SetTableEntriesLabels(label, i);
            row.SetTableEntriesTypes(Configuration::TableFieldType, i);
        });
}

// The data directory and the cache with its table types, made once for the run.
const RawFileSetting& Setting()
{
    static const RawFileSetting setting("configuration-bench", "Tulvo.db3", [](const std::string& file) {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, file);
        ConfigurableWindowTableTypeAccess::BeginTransaction();
        for (int32_t other = 0; other < 50; ++other)
            StoreType(other, 1, 2);
        StoreType(kTable, kReadOnly, kWritable);
        ConfigurableWindowTableTypeAccess::CommitTransaction();
        ConfigurableWindowTableTypeAccess::FlushAll();
    });
    return setting;
}

// The raw counterpart: prepared statements of its own, each row's cells copied out.
class RawReader {
public:
    struct Slot {
        bool used;
        std::string label;
        int32_t type;
    };
    struct Bank {
        int32_t readOnly = 0;
        int32_t writable = 0;
        std::vector<std::vector<Slot>> subTables;  // read-only -R first, up to W-1
    };

    // `byId`: each row's id found first, then the row read by its id.
    RawReader(sqlite3* db, bool byId) : m_db(db), m_byId(byId)
    {
        m_type = Prepare("SELECT * FROM ConfigurableWindowTableType WHERE DbSyncLocallyDeleted == 0 AND TableId == ? "
                         "ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id");
        for (const BankShape& shape : kShapes) {
            m_banks.push_back(Prepare(std::string("SELECT ") + (byId ? "entry_id" : "*") + " FROM " + shape.table +
                                      " WHERE DbSyncLocallyDeleted == 0 AND TableId == ? AND SubTableId == ? ORDER BY "
                                      "DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id"));
            m_rows.push_back(Prepare(std::string("SELECT * FROM ") + shape.table + " WHERE entry_id = ?"));
        }
    }
    ~RawReader()
    {
        sqlite3_finalize(m_type);
        for (sqlite3_stmt* statement : m_banks)
            sqlite3_finalize(statement);
        for (sqlite3_stmt* statement : m_rows)
            sqlite3_finalize(statement);
    }

    // Banks in the type access's order: text, phonetic text, buffer, table.
    std::vector<Bank> Read(int32_t table)
    {
        std::vector<Bank> banks(4);
        sqlite3_bind_int(m_type, 1, table);
        if (sqlite3_step(m_type) != SQLITE_ROW)
            std::abort();
        const int counts[4][2] = {{ColumnOf(m_type, "NbReadOnlyTextTables"), ColumnOf(m_type, "NbWritableTextTables")},
                                  {ColumnOf(m_type, "NbWReadOnlyPhoneticTextTables"),
                                   ColumnOf(m_type, "NbWritablePhoneticTextTables")},
                                  {ColumnOf(m_type, "NbReadOnlyBufferTables"), ColumnOf(m_type, "NbWritableBufferTables")},
                                  {ColumnOf(m_type, "NbReadOnlyTableTables"), ColumnOf(m_type, "NbWritableTableTables")}};
        std::string name(reinterpret_cast<const char*>(sqlite3_column_text(m_type, ColumnOf(m_type, "Name"))));
        benchmark::DoNotOptimize(name);
        for (int b = 0; b < 4; ++b) {
            banks[b].readOnly = sqlite3_column_int(m_type, counts[b][0]);
            banks[b].writable = sqlite3_column_int(m_type, counts[b][1]);
        }
        sqlite3_reset(m_type);
        for (int b = 0; b < 4; ++b) {
            const BankShape& shape = kShapes[b];
            sqlite3_stmt* lookup = m_banks[b];
            sqlite3_stmt* statement = m_byId ? m_rows[b] : lookup;
            for (int32_t subTable = -banks[b].readOnly; subTable < banks[b].writable; ++subTable) {
                sqlite3_bind_int(lookup, 1, table);
                sqlite3_bind_int(lookup, 2, subTable);
                if (sqlite3_step(lookup) != SQLITE_ROW)
                    std::abort();
                if (m_byId) {
                    sqlite3_bind_int(statement, 1, sqlite3_column_int(lookup, 0));
                    sqlite3_reset(lookup);
                    if (sqlite3_step(statement) != SQLITE_ROW)
                        std::abort();
                }
                std::vector<std::string> cells(sqlite3_column_count(statement));
                for (size_t c = 0; c < cells.size(); ++c) {
                    const unsigned char* text = sqlite3_column_text(statement, static_cast<int>(c));
                    if (text != nullptr)
                        cells[c].assign(reinterpret_cast<const char*>(text),
                                        sqlite3_column_bytes(statement, static_cast<int>(c)));
                }
                std::vector<Slot> slots(shape.width);
                for (uint32_t i = 0; i < shape.width; ++i) {
                    const std::string suffix = "_" + std::to_string(i);
                    slots[i].used = cells[Index(statement, std::string(shape.prefix) + "Used" + suffix)] == "1";
                    slots[i].label = cells[Index(statement, std::string(shape.prefix) + "Labels" + suffix)];
                    slots[i].type = std::stoi(cells[Index(statement, std::string(shape.prefix) + "Types" + suffix)]);
                }
                banks[b].subTables.push_back(std::move(slots));
                sqlite3_reset(statement);
            }
        }
        return banks;
    }

private:
    sqlite3_stmt* Prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            std::abort();
        return statement;
    }
    static int ColumnOf(sqlite3_stmt* statement, const char* name)
    {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            if (std::string(sqlite3_column_name(statement, c)) == name)
                return c;
        std::abort();
    }
    // The column positions of a statement, found once.
    size_t Index(sqlite3_stmt* statement, const std::string& name)
    {
        auto& columns = m_columns[statement];
        if (columns.empty())
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                columns.emplace_back(sqlite3_column_name(statement, c));
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c] == name)
                return c;
        std::abort();
    }

    sqlite3* m_db;
    bool m_byId;
    sqlite3_stmt* m_type = nullptr;
    std::vector<sqlite3_stmt*> m_banks;
    std::vector<sqlite3_stmt*> m_rows;
    std::unordered_map<sqlite3_stmt*, std::vector<std::string>> m_columns;
};

void TypeAccessLoad(benchmark::State& state)
{
    Setting();
    for (auto _ : state) {
        const ConfigurableWindowTypeAccess type(
            ConfigurableWindowTypeAccess::GetById(TableId::From(kTable)).GetElement(0).Id);
        benchmark::DoNotOptimize(type.GetTextEntriesLabelsMaxSimplifiedIndex());
    }
}
BENCHMARK(TypeAccessLoad)->Unit(benchmark::kMicrosecond);

void RawDefinitionReads(benchmark::State& state)
{
    RawReader reader(Setting().Raw(), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.Read(kTable));
}
BENCHMARK(RawDefinitionReads)->Unit(benchmark::kMicrosecond);

void RawDefinitionLookups(benchmark::State& state)
{
    RawReader reader(Setting().Raw(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.Read(kTable));
}
BENCHMARK(RawDefinitionLookups)->Unit(benchmark::kMicrosecond);

void GetAllFieldsOfTAble(benchmark::State& state)
{
    Setting();
    uint32_t count = 0;
    for (auto _ : state) {
        const auto fields = Configuration::GetAllFieldsOfTAble(TableId::From(kTable));
        count = fields.GetSize();
        benchmark::DoNotOptimize(fields);
    }
    state.counters["fields"] = count;
}
BENCHMARK(GetAllFieldsOfTAble)->Unit(benchmark::kMicrosecond);

// The listing done on the raw rows: the built-in types in registration order, each with its bank.
// `byId` as for RawReader.
void RawFieldList(benchmark::State& state, bool byId)
{
    RawReader reader(Setting().Raw(), byId);
    struct Listed {
        std::string label;
        int32_t type;
        int32_t subTable;
        uint32_t index;
    };
    const int32_t order[17] = {-1, -2, -4, -3, -5, -6, -7, -8, -11, -9, -10, -12, -13, -14, -15, -16, -17};
    auto bankOf = [](int32_t type) { return type == -2 ? 1 : type == -13 ? 2 : type == -10 ? 3 : 0; };
    size_t count = 0;
    for (auto _ : state) {
        const std::vector<RawReader::Bank> banks = reader.Read(kTable);
        std::vector<Listed> fields;
        fields.reserve(50);
        for (int32_t type : order) {
            const int b = bankOf(type);
            const RawReader::Bank& bank = banks[b];
            const int32_t n = static_cast<int32_t>(kShapes[b].width);
            for (int32_t s = -bank.readOnly * n; s <= bank.writable * n - 1; ++s) {
                const int32_t t = -1 - s;
                const int32_t subTable = s >= 0 ? s / n : -1 - t / n;
                const uint32_t i = static_cast<uint32_t>(s >= 0 ? s % n : t % n);
                const RawReader::Slot& slot = bank.subTables[subTable + bank.readOnly][i];
                const int32_t raw = slot.type;
                const int32_t parsed = raw > 1000000000 ? raw - 1000000001 : raw < -1000000000 ? raw + 1000000001 : raw;
                if (slot.used && parsed == type)
                    fields.push_back({slot.label, raw, subTable, i});
            }
        }
        count = fields.size();
        benchmark::DoNotOptimize(fields);
    }
    state.counters["fields"] = static_cast<double>(count);
}
BENCHMARK_CAPTURE(RawFieldList, Reads, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RawFieldList, Lookups, true)->Unit(benchmark::kMicrosecond);

}  // namespace
