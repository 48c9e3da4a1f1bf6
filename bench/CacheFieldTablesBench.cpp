// The own look-ups of the record-field banks, table contents, record heads and field
// definitions, each on a table of 100,000 rows: rows returned per second (counter "rows").
// Every look-up returns the ten rows of one key (one row for a record head by id), a
// different key each time.
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

constexpr int kRows = 100000;
// Keys of ten rows each.
constexpr int kKeys = kRows / 10;

const MyString& Key()
{
    static const MyString key("FieldTablesBench");
    return key;
}

// Fills `table` once with kRows rows; `columns` and `values` are the INSERT's lists, the
// values written over the row number i (1 to kRows).
void Populate(const char* table, const std::string& columns, const std::string& values)
{
    RunFolders("field-tables-bench");
    SQLiteDataBase& database =
        SQLiteDataBase::GetInstance(Key(), TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    const std::string count =
        database.Execute(MyString("SELECT COUNT(*) FROM %s", table)).GetElement(0).GetElement(0).value.GetCString();
    if (count != "0") {
        return;
    }
    FillWithTriggersAside(database, table, FillStatement(table, 1, kRows, columns, values));
}

// Runs `lookup` for key k (0 to kKeys - 1, in a scattered order) and counts the rows.
void Run(benchmark::State& state, const std::function<uint32_t(int)>& lookup)
{
    RunScatteredLookups(state, kKeys, lookup);
}

// Field banks: record k / 10 (its CEID), sub-table k % 10, ten rows each.
const char kBankColumns[] = "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId";
const char kBankValues[] = "1, 5, i / 100, 3, (i / 10) % 10";

template <class Bank>
void BankByRecord(benchmark::State& state, const char* table, const char* columns, const char* values)
{
    Populate(table, columns, values);
    Run(state, [](int k) {
        return Bank::GetByTableDataID(Bool(false), Int64(1), Int64(5), Int32(k / 10), SubTableId::From(k % 10), Key())
            .GetSize();
    });
}

void BM_PhoneticTextBankByRecord(benchmark::State& state)
{
    BankByRecord<CacheConfigurableWindowTableDataPhoneticTextAccess>(
        state, "ConfigurableWindowTableDataPhoneticText",
        (std::string(kBankColumns) + ", PhoneticTextEntries_0, PhoneticTextEntries_0_phonetics").c_str(),
        (std::string(kBankValues) + ", 'Martin' || i, DbSyncGetPhonetics('Martin' || i)").c_str());
}
void BM_TableLinkBankByRecord(benchmark::State& state)
{
    BankByRecord<CacheConfigurableWindowTableDataTableAccess>(state, "ConfigurableWindowTableDataTable", kBankColumns,
                                                               kBankValues);
}
void BM_TextBankByRecord(benchmark::State& state)
{
    BankByRecord<CacheConfigurableWindowTableDataTextAccess>(state, "ConfigurableWindowTableDataText",
                                                             (std::string(kBankColumns) + ", TextEntries_0").c_str(),
                                                             (std::string(kBankValues) + ", 'text ' || i").c_str());
}

// Choice lists: table k / 100, sub-table (k / 10) % 10, field k % 10, ten entries each.
void BM_ChoiceListGetAll(benchmark::State& state)
{
    Populate("ConfigurableWindowTableContent", "TableId, SubTableId, SubTableIndex, Name, Value, DisplayOrder",
             "i / 1000, (i / 100) % 10, (i / 10) % 10, 'entry ' || i, '', i % 10");
    Run(state, [](int k) {
        return CacheConfigurableWindowTableContentAccess::GetAll(Bool(false), TableId::From(k / 100),
                                                                 SubTableId::From((k / 10) % 10),
                                                                 SubTableIndex::From(static_cast<uint32_t>(k % 10)), Key())
            .GetSize();
    });
}

// Record heads: table k, ten heads each; by id, one head.
void BM_RecordHeadsOfATable(benchmark::State& state)
{
    Populate("ConfigurableWindowTableData", "TableId", "i / 10");
    Run(state, [](int k) {
        return CacheConfigurableWindowTableDataAccess::GetAll(Bool(false), TableId::From(k), Key()).GetSize();
    });
}
void BM_RecordHeadById(benchmark::State& state)
{
    Populate("ConfigurableWindowTableData", "TableId", "i / 10");
    Run(state, [](int k) {
        return CacheConfigurableWindowTableDataAccess::GetById(Bool(false), DbId(k * 10 + 1), Key()).GetSize();
    });
}

// Field definitions: table type k / 10, sub-table k % 10, ten rows each.
template <class Definitions>
void DefinitionsByTableId(benchmark::State& state, const char* table)
{
    Populate(table, "TableId, SubTableId", "i / 100, (i / 10) % 10");
    Run(state, [](int k) {
        return Definitions::GetByTableId(Bool(false), TableId::From(k / 10), SubTableId::From(k % 10), Key()).GetSize();
    });
}
void BM_BufferFieldDefinitionsByTableId(benchmark::State& state)
{
    DefinitionsByTableId<CacheConfigurableWindowTableTypeBufferAccess>(state, "ConfigurableWindowTableTypeBuffer");
}
void BM_PhoneticTextFieldDefinitionsByTableId(benchmark::State& state)
{
    DefinitionsByTableId<CacheConfigurableWindowTableTypePhoneticTextAccess>(state,
                                                                             "ConfigurableWindowTableTypePhoneticText");
}
void BM_TableLinkFieldDefinitionsByTableId(benchmark::State& state)
{
    DefinitionsByTableId<CacheConfigurableWindowTableTypeTableAccess>(state, "ConfigurableWindowTableTypeTable");
}

}  // namespace

BENCHMARK(BM_PhoneticTextBankByRecord);
BENCHMARK(BM_TableLinkBankByRecord);
BENCHMARK(BM_TextBankByRecord);
BENCHMARK(BM_ChoiceListGetAll);
BENCHMARK(BM_RecordHeadsOfATable);
BENCHMARK(BM_RecordHeadById);
BENCHMARK(BM_BufferFieldDefinitionsByTableId);
BENCHMARK(BM_PhoneticTextFieldDefinitionsByTableId);
BENCHMARK(BM_TableLinkFieldDefinitionsByTableId);
