// The local cache's schema at work, each figure beside its raw counterpart in the same run.
//
// Phonetic writes, on a cache of 10,000 phonetic-text rows: one UPDATE of one text of a row and
// one INSERT of a row with five texts, on the cache as the engine makes it and on a copy whose
// ten phonetic triggers were replaced by hand by ones that fire on their own text column only.
// Writes run inside one transaction that is rolled back at the end, so no figure is a disk sync.
//
// Look-ups by key on 100,000 rows, through the local-cache classes and through a raw prepared
// statement of the same text on a copy of the cache with a hand-made index on the key columns:
// the choice list of a field, the text-field definitions of a table type, the links of a record
// (relation data by table) and the list values of a record (record values by entry). Each
// look-up returns ten rows, a different key each time (counter "rows": rows per second).
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"

namespace {

// The run folders' prefix.
constexpr char kRunName[] = "cache-schema-bench";

namespace fs = std::filesystem;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableValueId;

constexpr int kPhoneticRows = 10000;
constexpr int kLookupRows = 100000;
// Keys of ten rows each.
constexpr int kKeys = kLookupRows / 10;

const char kPhoneticTable[] = "ConfigurableWindowTableDataPhoneticText";

const MyString& Key()
{
    static const MyString key("SchemaBench");
    return key;
}

// A database file of the run's data directory.
fs::path File(const std::string& name)
{
    return RunFolders(kRunName).DataDir() / (name + ".db3");
}

SQLiteDataBase& Cache()
{
    RunFolders(kRunName);
    return SQLiteDataBase::GetInstance(Key(), TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
}

void Run(SQLiteDataBase& database, const std::string& sql)
{
    database.Execute(MyString("%s", sql.c_str()));
}

// `rows` rows of `table`, the values written over the row number i (0 to rows - 1).
std::string Fill(const char* table, int rows, const std::string& columns, const std::string& values)
{
    return FillStatement(table, 0, rows - 1, columns, values);
}

// --- Phonetic writes ---------------------------------------------------------------------

std::string PhoneticTrigger(int n, bool update)
{
    const std::string i = std::to_string(n);
    const std::string column = "PhoneticTextEntries_" + i;
    return std::string("CREATE TRIGGER own_column_") + (update ? "update_" : "insert_") + i + " AFTER " +
           (update ? "UPDATE OF " + column : std::string("INSERT")) + " ON " + kPhoneticTable +
           " FOR EACH ROW BEGIN UPDATE " + kPhoneticTable + " SET " + column + "_phonetics = DbSyncGetPhonetics(new." +
           column + ") WHERE entry_id = new.entry_id; END";
}

// The cache with its phonetic rows, and a copy of it with the hand-written triggers.
struct PhoneticFiles {
    SQLiteDataBase* cache;
    std::unique_ptr<SQLiteDataBase> handWritten;
};

PhoneticFiles& Phonetic()
{
    static PhoneticFiles files = [] {
        SQLiteDataBase& cache = Cache();
        std::string columns = "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId";
        std::string values = "1, 5, i, 3, 0";
        for (int n = 0; n < 5; ++n) {
            const std::string text = "'Martin' || (i * " + std::to_string(n + 3) + ")";
            columns += ", PhoneticTextEntries_" + std::to_string(n) + ", PhoneticTextEntries_" + std::to_string(n) +
                       "_phonetics";
            values += ", " + text + ", DbSyncGetPhonetics(" + text + ")";
        }
        const MyArray<MyArray<DataBase::result_t>> triggers =
            FillWithTriggersAside(cache, kPhoneticTable, Fill(kPhoneticTable, kPhoneticRows, columns, values));

        const fs::path copy = File("HandWritten");
        fs::copy_file(File(Key().GetCString()), copy, fs::copy_options::overwrite_existing);
        auto handWritten =
            std::make_unique<SQLiteDataBase>(MyFileSystemAccess::GetFileName(MyString("%s", copy.c_str())));
        handWritten->BeginTransaction();
        for (uint32_t t = 0; t < triggers.GetSize(); ++t) {
            handWritten->Execute(MyString("DROP TRIGGER %s", triggers.GetElement(t).GetElement(0).value.GetCString()));
        }
        for (int n = 0; n < 5; ++n) {
            Run(*handWritten, PhoneticTrigger(n, false));
            Run(*handWritten, PhoneticTrigger(n, true));
        }
        handWritten->CommitTransaction();
        return PhoneticFiles{&cache, std::move(handWritten)};
    }();
    return files;
}

struct WriteValues {
    std::string texts[5];
    int32_t row = 0;
};

void FillUpdate(const MyArray<SQLiteDataBase::PreparedStatement::Arg_t>& arguments, WriteValues* const& values)
{
    arguments.GetElement(0).type = 1;
    arguments.GetElement(0).data = values->texts[0].data();
    arguments.GetElement(0).length = static_cast<uint32_t>(values->texts[0].size());
    arguments.GetElement(1).type = 2;
    arguments.GetElement(1).data = &values->row;
}

void FillInsert(const MyArray<SQLiteDataBase::PreparedStatement::Arg_t>& arguments, WriteValues* const& values)
{
    arguments.GetElement(0).type = 2;
    arguments.GetElement(0).data = &values->row;
    for (uint32_t n = 0; n < 5; ++n) {
        arguments.GetElement(n + 1).type = 1;
        arguments.GetElement(n + 1).data = values->texts[n].data();
        arguments.GetElement(n + 1).length = static_cast<uint32_t>(values->texts[n].size());
    }
}

// Runs `sql` once per iteration on `database` with the values of the iteration's number.
void PhoneticWrite(benchmark::State& state, SQLiteDataBase& database, const char* sql,
                   void (*fill)(const MyArray<SQLiteDataBase::PreparedStatement::Arg_t>&, WriteValues* const&))
{
    const uint32_t statement = database.CreatePreparedStatement(sql);
    WriteValues values;
    const Callback<MyArray<SQLiteDataBase::PreparedStatement::Arg_t>> filler(fill, &values);
    const Callback<SQLiteDataBase::PreparedStatement::RowResult> noRows;
    int k = 0;
    database.BeginTransaction();
    for (auto _ : state) {
        k = (k + 7919) % kPhoneticRows;
        values.row = k + 1;
        for (int n = 0; n < 5; ++n) {
            values.texts[n] = "Dupont" + std::to_string(k * 5 + n);
        }
        database.ExecutePreparedStatement(statement, filler, noRows);
    }
    database.RollbackTransaction();
    database.SuppressPreparedStatement(statement);
}

const char kUpdateOneText[] = "UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_2 = ? "
                              "WHERE entry_id = ?";
const char kInsertFiveTexts[] =
    "INSERT INTO ConfigurableWindowTableDataPhoneticText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, "
    "TableId, SubTableId, PhoneticTextEntries_0, PhoneticTextEntries_1, PhoneticTextEntries_2, "
    "PhoneticTextEntries_3, PhoneticTextEntries_4) VALUES (1, 6, ?, 3, 0, ?, ?, ?, ?, ?)";

void BM_PhoneticUpdateOneText_Cache(benchmark::State& state)
{
    PhoneticWrite(state, *Phonetic().cache, kUpdateOneText, &FillUpdate);
}
void BM_PhoneticUpdateOneText_HandWrittenTriggers(benchmark::State& state)
{
    PhoneticWrite(state, *Phonetic().handWritten, kUpdateOneText, &FillUpdate);
}
void BM_PhoneticInsertFiveTexts_Cache(benchmark::State& state)
{
    PhoneticWrite(state, *Phonetic().cache, kInsertFiveTexts, &FillInsert);
}
void BM_PhoneticInsertFiveTexts_HandWrittenTriggers(benchmark::State& state)
{
    PhoneticWrite(state, *Phonetic().handWritten, kInsertFiveTexts, &FillInsert);
}

// --- Look-ups by key ---------------------------------------------------------------------

// One look-up: its statement text, the hand-made index of the raw copy on its key columns, and
// how its key is bound for key number k.
struct Lookup {
    const char* sql;
    const char* rawIndex;
    std::function<void(sqlite3_stmt*, int)> bind;
};

// The cache filled with 100,000 rows in each looked-up table, and a raw connection to a copy of
// it that carries the hand-made indexes.
sqlite3* RawCopy(const std::vector<Lookup>& lookups)
{
    static sqlite3* connection = [&lookups] {
        SQLiteDataBase& cache = Cache();
        cache.BeginTransaction();
        // Choice lists: table k / 100, sub-table (k / 10) % 10, field k % 10, ten entries each.
        Run(cache, Fill("ConfigurableWindowTableContent", kLookupRows,
                        "TableId, SubTableId, SubTableIndex, Name, Value, DisplayOrder",
                        "i / 1000, (i / 100) % 10, (i / 10) % 10, 'entry ' || i, '', i % 10"));
        // Text-field definitions: table type k / 10, sub-table k % 10, ten rows each.
        Run(cache, Fill("ConfigurableWindowTableTypeText", kLookupRows, "TableId, SubTableId", "i / 100, (i / 10) % 10"));
        // Links: record (1, 5, k) on the first side, ten links each, to other records.
        Run(cache, Fill("ConfigurableWindowRelationData", kLookupRows,
                        "RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID",
                        "i % 7, 1, 5, i / 10, 1, 5, i"));
        // List values: value k % 10 of record (1, 5, k / 10), ten rows each.
        Run(cache, Fill("ConfigurableWindowTableDataTableValue", kLookupRows,
                        "ValueId, TableEntry_BV, TableEntry_CID, TableEntry_CEID, Value",
                        "(i / 10) % 10, 1, 5, i / 100, 'value ' || i"));
        cache.CommitTransaction();

        const fs::path copy = File("Raw");
        fs::copy_file(File(Key().GetCString()), copy, fs::copy_options::overwrite_existing);
        sqlite3* raw = nullptr;
        sqlite3_open(copy.c_str(), &raw);
        for (const Lookup& lookup : lookups) {
            sqlite3_exec(raw, lookup.rawIndex, nullptr, nullptr, nullptr);
        }
        return raw;
    }();
    return connection;
}

const std::vector<Lookup>& Lookups()
{
    static const std::vector<Lookup> lookups = {
        {"SELECT entry_id, Name, Value, DisplayOrder FROM ConfigurableWindowTableContent WHERE DbSyncLocallyDeleted == ? "
         "AND TableId == ? AND SubTableId == ? AND SubTableIndex == ? ORDER BY DisplayOrder, entry_id",
         "CREATE INDEX raw_choice ON ConfigurableWindowTableContent (TableId, SubTableId, SubTableIndex)",
         [](sqlite3_stmt* s, int k) {
             sqlite3_bind_int(s, 2, k / 100);
             sqlite3_bind_int(s, 3, (k / 10) % 10);
             sqlite3_bind_int(s, 4, k % 10);
         }},
        {"SELECT entry_id, TableId, SubTableId FROM ConfigurableWindowTableTypeText WHERE DbSyncLocallyDeleted == ? AND "
         "TableId == ? AND SubTableId == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
         "DbSyncFKClientEntryId, entry_id",
         "CREATE INDEX raw_definitions ON ConfigurableWindowTableTypeText (TableId, SubTableId)",
         [](sqlite3_stmt* s, int k) {
             sqlite3_bind_int(s, 2, k / 10);
             sqlite3_bind_int(s, 3, k % 10);
         }},
        {"SELECT entry_id, RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID FROM "
         "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == ? AND Table1_BV == ? AND Table1_CID == ? AND "
         "Table1_CEID == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id",
         "CREATE INDEX raw_links ON ConfigurableWindowRelationData (Table1_CEID, Table1_CID, Table1_BV)",
         [](sqlite3_stmt* s, int k) {
             sqlite3_bind_int64(s, 2, 1);
             sqlite3_bind_int64(s, 3, 5);
             sqlite3_bind_int(s, 4, k);
         }},
        {"SELECT entry_id, Value FROM ConfigurableWindowTableDataTableValue WHERE DbSyncLocallyDeleted == ? AND "
         "ValueId == ? AND TableEntry_BV == ? AND TableEntry_CID == ? AND TableEntry_CEID == ? ORDER BY entry_id",
         "CREATE INDEX raw_values ON ConfigurableWindowTableDataTableValue (TableEntry_CEID, TableEntry_CID, "
         "TableEntry_BV, ValueId)",
         [](sqlite3_stmt* s, int k) {
             sqlite3_bind_int(s, 2, k % 10);
             sqlite3_bind_int64(s, 3, 1);
             sqlite3_bind_int64(s, 4, 5);
             sqlite3_bind_int(s, 5, k / 10);
         }},
    };
    return lookups;
}

// Runs `lookup` for key k (0 to kKeys - 1, in a scattered order) and counts the rows; each
// look-up must give its ten.
void Count(benchmark::State& state, const std::function<uint32_t(int)>& lookup)
{
    if (RunScatteredLookups(state, kKeys, lookup) != 10 * static_cast<int64_t>(state.iterations())) {
        state.SkipWithError("a look-up did not return its ten rows");
    }
}

// The raw counterpart: the same text prepared once, every returned column read as the class
// reads it (numbers as numbers, texts as texts).
void RawLookup(benchmark::State& state, size_t which)
{
    const Lookup& lookup = Lookups()[which];
    sqlite3* raw = RawCopy(Lookups());
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(raw, lookup.sql, -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(raw));
        return;
    }
    Count(state, [&](int k) {
        sqlite3_reset(statement);
        sqlite3_bind_int(statement, 1, 0);
        lookup.bind(statement, k);
        uint32_t rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
                }
            }
            ++rows;
        }
        return rows;
    });
    sqlite3_finalize(statement);
}

void BM_ChoiceList_Class(benchmark::State& state)
{
    RawCopy(Lookups());
    Count(state, [](int k) {
        return CacheConfigurableWindowTableContentAccess::GetAll(Bool(false), TableId::From(k / 100),
                                                                 SubTableId::From((k / 10) % 10),
                                                                 SubTableIndex::From(static_cast<uint32_t>(k % 10)), Key())
            .GetSize();
    });
}
void BM_ChoiceList_Raw(benchmark::State& state)
{
    RawLookup(state, 0);
}

void BM_TextFieldDefinitionsByTableType_Class(benchmark::State& state)
{
    RawCopy(Lookups());
    Count(state, [](int k) {
        return CacheConfigurableWindowTableTypeTextAccess::GetByTableId(Bool(false), TableId::From(k / 10),
                                                                        SubTableId::From(k % 10), Key())
            .GetSize();
    });
}
void BM_TextFieldDefinitionsByTableType_Raw(benchmark::State& state)
{
    RawLookup(state, 1);
}

void BM_RelationDataByTable_Class(benchmark::State& state)
{
    RawCopy(Lookups());
    Count(state, [](int k) {
        return CacheConfigurableWindowRelationDataAccess::GetAllByTable1(Bool(false), Int64(1), Int64(5), Int32(k), Key())
            .GetSize();
    });
}
void BM_RelationDataByTable_Raw(benchmark::State& state)
{
    RawLookup(state, 2);
}

void BM_RecordValuesByEntry_Class(benchmark::State& state)
{
    RawCopy(Lookups());
    Count(state, [](int k) {
        return CacheConfigurableWindowTableDataTableValueAccess::GetByTableEntry(
                   Bool(false), TableValueId::From(static_cast<uint32_t>(k % 10)), Int64(1), Int64(5), Int32(k / 10),
                   Key())
            .GetSize();
    });
}
void BM_RecordValuesByEntry_Raw(benchmark::State& state)
{
    RawLookup(state, 3);
}

}  // namespace

BENCHMARK(BM_PhoneticUpdateOneText_Cache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhoneticUpdateOneText_HandWrittenTriggers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhoneticInsertFiveTexts_Cache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhoneticInsertFiveTexts_HandWrittenTriggers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoiceList_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoiceList_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextFieldDefinitionsByTableType_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextFieldDefinitionsByTableType_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelationDataByTable_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelationDataByTable_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordValuesByEntry_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordValuesByEntry_Raw)->Unit(benchmark::kMicrosecond);
