// The record facades in local mode against their local-cache classes doing the same work, on the
// local cache "Tulvo" with this client's identity in its synchronisation record:
// - saving a record with its four banks (a head, one row per bank with its reference);
// - a warm reference read (the stored reference unchanged since the last read) against the
//   cache class's getters of its three columns;
// - the rows of a record and sub-table (GetByTableDataID) among 1,000 records;
// - a reference written then read back, as a key's write and its listeners' reads do, against
//   the cache class's setters and getters of its three columns;
// - a text entry set on a cached row, by the facade and by the cache class, with the bank's
//   change list (what the history flush asks for) off and on: many sets on one row, and one
//   set on each of 1,000 rows between two takes of the list (each set the row's first since
//   the last take, the list's longest path).
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "bench/BenchSupport.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Head = ConfigurableWindowTableDataAccess;
using Text = ConfigurableWindowTableDataTextAccessImpl;
using Phonetic = ConfigurableWindowTableDataPhoneticTextAccessImpl;
using Link = ConfigurableWindowTableDataTableAccessImpl;
using Buffers = ConfigurableWindowTableDataBufferAccessImpl;

constexpr int kRecords = 1000;
constexpr int kSavedRecords = 1000;

// A private data directory, the registry and the local cache with an identity and kRecords
// records with a text row each, made once.
class Setting {
public:
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    const DbId& Record() const { return m_record; }
    const DbId& TextRow() const { return m_text; }
    const DbId& OtherRecord() const { return m_other; }
    // The text row of every record, in the order they were made.
    const std::vector<DbId>& TextRows() const { return m_texts; }

private:
    Setting() : m_folders("facade-record-bench", true)
    {
        TulvoSynchronize::Instance().CheckSyncInfo(MyString("Bench"), Int64(7), Int64(42));
        Head::BeginTransaction();
        for (int i = 0; i < kRecords; ++i) {
            Head head;
            head.SetTableId(TableId::From(1));
            head.Save(true);
            Text text;
            text.SetTableDataID(head.GetConfigurableWindowTableDataID());
            text.SetSubTableId(SubTableId::From(1));
            text.SetTextEntries(MyString("Dupont"), SubTableIndex::From(0));
            text.Save(true);
            m_texts.push_back(text.GetConfigurableWindowTableDataTextID());
            if (i == kRecords / 2) {
                m_record = head.GetConfigurableWindowTableDataID();
                m_text = text.GetConfigurableWindowTableDataTextID();
            }
            if (i == kRecords / 2 + 1)
                m_other = head.GetConfigurableWindowTableDataID();
        }
        Head::CommitTransaction();
    }

    BenchFolders m_folders;
    DbId m_record;
    DbId m_text;
    DbId m_other;
    std::vector<DbId> m_texts;
};

// One record with its four banks, by the facades or by the cache classes (which write the
// reference's three columns and the record's identity themselves).
void SaveRecordFacades(benchmark::State& state)
{
    Setting::Get();
    const MyString name("Martin");
    Buffer bytes(100);
    bytes << int32_t(4711);
    for (auto _ : state) {
        Head::BeginTransaction();
        for (int i = 0; i < kSavedRecords; ++i) {
            Head head;
            head.SetTableId(TableId::From(2));
            head.Save(true);
            const DbId record = head.GetConfigurableWindowTableDataID();
            Text text;
            text.SetTableDataID(record);
            text.SetTextEntries(name, SubTableIndex::From(0));
            text.Save(true);
            Phonetic phonetic;
            phonetic.SetTableDataID(record);
            phonetic.SetPhoneticTextEntries(name, SubTableIndex::From(0));
            phonetic.Save(true);
            Link link;
            link.SetTableDataID(record);
            link.SetTableId(TableId::From(2));
            link.Save(true);
            Buffers buffer;
            buffer.SetTableDataID(record);
            buffer.SetBufferEntries(bytes, SubTableIndex::From(0));
            buffer.Save(true);
        }
        state.PauseTiming();
        Head::RollbackTransaction();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSavedRecords);
}
BENCHMARK(SaveRecordFacades)->Unit(benchmark::kMillisecond)->Iterations(3);

template <class Row>
void SetReference(Row& row, const DbId& record)
{
    row.SetTableDataID_BV(Int64(record.GetBackupVersion()));
    row.SetTableDataID_CID(Int64(record.GetClientID()));
    row.SetTableDataID_CEID(Int32(record.GetLocalId()));
}

void SaveRecordCache(benchmark::State& state)
{
    Setting::Get();
    const MyString name("Martin");
    Buffer bytes(100);
    bytes << int32_t(4711);
    const MyString key = Head::Cache::DefaultDbPath;
    for (auto _ : state) {
        Head::BeginTransaction();
        for (int i = 0; i < kSavedRecords; ++i) {
            Head::Cache head(DbId(DbId::NEW_ID), key, false);
            head.SetDbSyncFKBackupVersion(Int64(7));
            head.SetDbSyncFKClientUniqueId(Int64(42));
            head.SetTableId(TableId::From(2));
            head.Save(true);
            const DbId record = head.GetConfigurableWindowTableDataID();
            head.SetDbSyncFKClientEntryId(record);
            head.Save(true);
            record.SetDbSyncFK(7, 42, record.GetId());
            Text::Cache text(DbId(DbId::NEW_ID), key, false);
            SetReference(text, record);
            text.SetTextEntries_0(name);
            text.Save(true);
            Phonetic::Cache phonetic(DbId(DbId::NEW_ID), key, false);
            SetReference(phonetic, record);
            phonetic.SetPhoneticTextEntries_0(name);
            phonetic.Save(true);
            Link::Cache link(DbId(DbId::NEW_ID), key, false);
            SetReference(link, record);
            link.SetTableId(TableId::From(2));
            link.Save(true);
            Buffers::Cache buffer(DbId(DbId::NEW_ID), key, false);
            SetReference(buffer, record);
            buffer.SetBufferEntries_0(bytes);
            buffer.Save(true);
        }
        state.PauseTiming();
        Head::RollbackTransaction();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSavedRecords);
}
BENCHMARK(SaveRecordCache)->Unit(benchmark::kMillisecond)->Iterations(3);

void WarmReferenceFacade(benchmark::State& state)
{
    Text row(Setting::Get().TextRow());
    benchmark::DoNotOptimize(row.GetTableDataID());
    for (auto _ : state)
        benchmark::DoNotOptimize(row.GetTableDataID());
}
BENCHMARK(WarmReferenceFacade);

// The reference's three columns through the cache class's getters.
void ReferenceGettersCache(benchmark::State& state)
{
    Text::Cache row(Setting::Get().TextRow(), Text::Cache::DefaultDbPath, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(row.GetTableDataID_BV());
        benchmark::DoNotOptimize(row.GetTableDataID_CID());
        benchmark::DoNotOptimize(row.GetTableDataID_CEID());
    }
}
BENCHMARK(ReferenceGettersCache);

// The row's reference moved between two records (each with its local id and synchronised
// identity, as a value list's choices are), each write read back.
void WrittenReferenceFacade(benchmark::State& state)
{
    const Setting& setting = Setting::Get();
    const DbId targets[2] = {setting.Record(), setting.OtherRecord()};
    Text row(setting.TextRow());
    for (const DbId& target : targets)
        Head::GetConfigurableWindowTableDataFK(target);
    int turn = 0;
    for (auto _ : state) {
        row.SetTableDataID(targets[turn ^= 1]);
        benchmark::DoNotOptimize(row.GetTableDataID());
    }
}
BENCHMARK(WrittenReferenceFacade);

void WrittenReferenceCache(benchmark::State& state)
{
    const Setting& setting = Setting::Get();
    const DbId targets[2] = {setting.Record(), setting.OtherRecord()};
    for (const DbId& target : targets)
        Head::GetConfigurableWindowTableDataFK(target);
    Text::Cache row(setting.TextRow(), Text::Cache::DefaultDbPath, false);
    int turn = 0;
    for (auto _ : state) {
        SetReference(row, targets[turn ^= 1]);
        benchmark::DoNotOptimize(row.GetTableDataID_BV());
        benchmark::DoNotOptimize(row.GetTableDataID_CID());
        benchmark::DoNotOptimize(row.GetTableDataID_CEID());
    }
}
BENCHMARK(WrittenReferenceCache);

void ByRecordFacade(benchmark::State& state)
{
    const DbId record = Setting::Get().Record();
    for (auto _ : state)
        benchmark::DoNotOptimize(Text::GetByTableDataID(record, SubTableId::From(1)).GetSize());
}
BENCHMARK(ByRecordFacade);

void ByRecordCache(benchmark::State& state)
{
    const DbId record = Setting::Get().Record();
    for (auto _ : state)
        benchmark::DoNotOptimize(Text::Cache::GetByTableDataID(Bool(false), Int64(record.GetBackupVersion()),
                                                               Int64(record.GetClientID()), Int32(record.GetLocalId()),
                                                               SubTableId::From(1), Text::Cache::DefaultDbPath)
                                     .GetSize());
}
BENCHMARK(ByRecordCache);

// The text bank's change list stays on from its first take to the end of the process: the
// benchmarks with the list off are registered first and refuse to run once it was taken.
bool changeListTaken = false;

// The list's take at a flush: the row objects of the rows changed since the last take.
void TakeChangeList()
{
    std::vector<uint32_t> numbers;
    Text::ChangedLocalRowObjects(numbers);
    benchmark::DoNotOptimize(numbers.data());
    changeListTaken = true;
}

// False, failing the run, for a run with the list off once it was taken.
bool PrepareChangeList(benchmark::State& state, bool listed)
{
    if (listed) {
        TakeChangeList();
        return true;
    }
    if (changeListTaken) {
        state.SkipWithError("the change list was taken earlier in this run: run the unlisted setters first");
        return false;
    }
    return true;
}

const MyString kNames[2] = {MyString("Dupont"), MyString("Martin")};

// Entry 0 through the facade's indexed setter or the cache class's own column.
struct FacadeSide {
    using Row_t = Text;
    static std::unique_ptr<Row_t> Open(const DbId& id) { return std::make_unique<Row_t>(id); }
    static void Set(Row_t& row, const MyString& value) { row.SetTextEntries(value, SubTableIndex::From(0)); }
};
struct CacheSide {
    using Row_t = Text::Cache;
    static std::unique_ptr<Row_t> Open(const DbId& id) { return std::make_unique<Row_t>(id, Row_t::DefaultDbPath, false); }
    static void Set(Row_t& row, const MyString& value) { row.SetTextEntries_0(value); }
};

// state.range(0): the list on (1) or off (0).
template <class Side>
void TextSetterOneRow(benchmark::State& state)
{
    const std::unique_ptr<typename Side::Row_t> row = Side::Open(Setting::Get().TextRow());
    if (!PrepareChangeList(state, state.range(0) != 0))
        return;
    int turn = 0;
    for (auto _ : state)
        Side::Set(*row, kNames[turn ^= 1]);
    row->ResetModificationFlags();
}

template <class Side>
void TextSetterAcrossRows(benchmark::State& state)
{
    const bool listed = state.range(0) != 0;
    std::vector<std::unique_ptr<typename Side::Row_t>> rows;
    for (const DbId& id : Setting::Get().TextRows())
        rows.push_back(Side::Open(id));
    if (!PrepareChangeList(state, listed))
        return;
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        for (const auto& row : rows)
            Side::Set(*row, kNames[turn]);
        state.PauseTiming();
        if (listed)
            TakeChangeList();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
    for (const auto& row : rows)
        row->ResetModificationFlags();
}

BENCHMARK_TEMPLATE(TextSetterOneRow, CacheSide)->ArgName("list")->Arg(0);
BENCHMARK_TEMPLATE(TextSetterOneRow, FacadeSide)->ArgName("list")->Arg(0);
BENCHMARK_TEMPLATE(TextSetterAcrossRows, CacheSide)->ArgName("list")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(TextSetterAcrossRows, FacadeSide)->ArgName("list")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(TextSetterOneRow, CacheSide)->ArgName("list")->Arg(1);
BENCHMARK_TEMPLATE(TextSetterOneRow, FacadeSide)->ArgName("list")->Arg(1);
BENCHMARK_TEMPLATE(TextSetterAcrossRows, CacheSide)->ArgName("list")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(TextSetterAcrossRows, FacadeSide)->ArgName("list")->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
