// Saving a text row of a record whose ten entries keep history, every entry changed:
// - the history-keeping record field's Save beside the same statements through raw sqlite3 on
//   connections of their own (in one history transaction, per entry the field's indexed
//   history query and one insert; then the bank row's UPDATE, then the commit);
// - a row none of whose entries keeps history: the record field's Save beside the facade's.
// Each side works on rows of its own, 100 records in turn, so a field has a few history rows,
// as fields have. Local cache "Tulvo" with this client's identity; history file beside it.
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "bench/BenchSupport.h"

namespace {

using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Head = ConfigurableWindowTableDataAccess;
using Fields = ConfigurableWindowTableDataTextAccess;
using Facade = ConfigurableWindowTableDataTextAccessImpl;

constexpr int kRecords = 100;
const TableId kTable = TableId::From(-1025);
const SubTableId kFlagged = SubTableId::From(1);
const SubTableId kPlain = SubTableId::From(2);

const char kHistoryQuery[] =
    "SELECT entry_id, ChangeTimestamp, ChangeUser_BV, ChangeUser_CID, ChangeUser_CEID, NewValue FROM "
    "HistoryConfigurableWindowTableDataText WHERE TableDataID_BV == ? AND TableDataID_CID == ? AND TableDataID_CEID == ? "
    "AND TableId == ? AND SubTableId == ? AND SubTableIndex == ? ORDER BY ChangeTimestamp, entry_id";
const char kHistoryInsert[] =
    "INSERT INTO HistoryConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, "
    "SubTableId, SubTableIndex, ChangeTimestamp, ChangeUser_BV, ChangeUser_CID, ChangeUser_CEID, NewValue) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char kBankUpdate[] =
    "UPDATE ConfigurableWindowTableDataText SET TextEntries_0 = ?, TextEntries_1 = ?, TextEntries_2 = ?, "
    "TextEntries_3 = ?, TextEntries_4 = ?, TextEntries_5 = ?, TextEntries_6 = ?, TextEntries_7 = ?, "
    "TextEntries_8 = ?, TextEntries_9 = ?, DbSyncLocallyModified = 1 WHERE entry_id = ?";

// A record with one text row in `sub`.
struct Row {
    DbId record;
    DbId row;
};

// The data directory, the registry, the field definitions (every text field of the flagged
// sub-table keeps history, none of the plain one) and each side's records, made once.
class Setting {
public:
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    std::vector<Row> fields;    // flagged, for the record fields
    std::vector<Row> raw;       // flagged, for raw sqlite3
    std::vector<Row> plain;     // not flagged, for the record fields
    std::vector<Row> facade;    // not flagged, for the facade
    sqlite3* history = nullptr;
    sqlite3* cache = nullptr;

private:
    Setting() : m_folders("history-fields-bench", true)
    {
        TulvoSynchronize::Instance().CheckSyncInfo(MyString("Bench"), Int64(7), Int64(42));
        // The version row a packaged cache carries (the history manager cache reads its owner).
        Head::GetDatabase().Execute(MyString("INSERT INTO DbVersion (Version, OnlineUserId, OS) VALUES (3, '-1', '1')"));
        for (const SubTableId& sub : {kFlagged, kPlain}) {
            ConfigurableWindowTableTypeTextAccess definitions;
            definitions.SetTableId(kTable);
            definitions.SetSubTableId(sub);
            for (uint32_t i = 0; i < 10; ++i)
                definitions.SetTextEntriesTypes(FieldType::FromRaw(sub == kFlagged ? 1000000001 + 6 : 6), SubTableIndex::From(i));
            definitions.Save(true);
        }
        Head::BeginTransaction();
        for (int i = 0; i < kRecords; ++i) {
            fields.push_back(MakeRow(kFlagged));
            raw.push_back(MakeRow(kFlagged));
            plain.push_back(MakeRow(kPlain));
            facade.push_back(MakeRow(kPlain));
        }
        Head::CommitTransaction();
        HistoryManagerCache::CheckHistoryFile();  // makes the history file
        if (sqlite3_open((m_folders.DataDir() / "HistoryManager.db3").c_str(), &history) != SQLITE_OK ||
            sqlite3_open((m_folders.DataDir() / "Tulvo.db3").c_str(), &cache) != SQLITE_OK) {
            std::abort();
        }
    }
    static Row MakeRow(const SubTableId& sub)
    {
        Head head;
        head.SetTableId(kTable);
        head.Save(true);
        Facade text;
        text.SetTableDataID(head.GetConfigurableWindowTableDataID());
        text.SetTableId(kTable);
        text.SetSubTableId(sub);
        text.Save(true);
        return {head.GetConfigurableWindowTableDataID(), text.GetConfigurableWindowTableDataTextID()};
    }

    // The history manager cache's minute timer needs the toolkit.
    wxInitializer m_toolkit;
    BenchFolders m_folders;
};

// Values that differ from the row's last ones: round `round` of its ten entries.
MyString Value(int64_t round, uint32_t entry)
{
    return MyString("value %d.%u", static_cast<int>(round), entry);
}

// The Save of live row objects (one per record, made before the timing), each with its ten
// entries changed.
template <class Row_t>
void SaveChangedRows(benchmark::State& state, const std::vector<Row>& rows)
{
    std::vector<std::unique_ptr<Row_t>> objects;
    for (const Row& row : rows)
        objects.push_back(std::make_unique<Row_t>(row.row));
    int64_t round = 0;
    for (auto _ : state) {
        Row_t& row = *objects[round % kRecords];
        ++round;
        for (uint32_t i = 0; i < 10; ++i)
            row.SetTextEntries(Value(round, i), SubTableIndex::From(i));
        row.Save(true);
    }
}

void SaveFlaggedRowFields(benchmark::State& state)
{
    SaveChangedRows<Fields>(state, Setting::Get().fields);
}
BENCHMARK(SaveFlaggedRowFields)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void Check(int result, int wanted)
{
    if (result != wanted)
        std::abort();
}
void BindText(sqlite3_stmt* statement, int position, const std::string& text)
{
    Check(sqlite3_bind_text(statement, position, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT), SQLITE_OK);
}

void SaveFlaggedRowRaw(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    sqlite3_stmt* query = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    Check(sqlite3_prepare_v2(setting.history, kHistoryQuery, -1, &query, nullptr), SQLITE_OK);
    Check(sqlite3_prepare_v2(setting.history, kHistoryInsert, -1, &insert, nullptr), SQLITE_OK);
    Check(sqlite3_prepare_v2(setting.cache, kBankUpdate, -1, &update, nullptr), SQLITE_OK);
    int64_t round = 0;
    for (auto _ : state) {
        const Row& target = setting.raw[round % kRecords];
        ++round;
        const std::string bv = std::to_string(target.record.GetBackupVersion());
        const std::string cid = std::to_string(target.record.GetClientID());
        const std::string ceid = std::to_string(target.record.GetLocalId());
        std::vector<std::string> values;
        for (uint32_t i = 0; i < 10; ++i)
            values.push_back(Value(round, i).GetCString());
        Check(sqlite3_exec(setting.history, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        for (uint32_t i = 0; i < 10; ++i) {
            BindText(query, 1, bv);
            BindText(query, 2, cid);
            BindText(query, 3, ceid);
            BindText(query, 4, std::to_string(kTable.Val()));
            BindText(query, 5, std::to_string(kFlagged.Val()));
            BindText(query, 6, std::to_string(i));
            std::string newest;
            bool any = false;
            while (sqlite3_step(query) == SQLITE_ROW) {
                for (int column = 0; column < 5; ++column)
                    benchmark::DoNotOptimize(sqlite3_column_text(query, column));
                newest.assign(reinterpret_cast<const char*>(sqlite3_column_text(query, 5)), sqlite3_column_bytes(query, 5));
                any = true;
            }
            sqlite3_reset(query);
            if (any && newest == values[i])
                continue;
            BindText(insert, 1, bv);
            BindText(insert, 2, cid);
            BindText(insert, 3, ceid);
            sqlite3_bind_int(insert, 4, kTable.Val());
            sqlite3_bind_int(insert, 5, kFlagged.Val());
            sqlite3_bind_int(insert, 6, static_cast<int>(i));
            BindText(insert, 7, "2026-01-01 10:00:00");
            sqlite3_bind_int64(insert, 8, -1);
            sqlite3_bind_int64(insert, 9, -1);
            sqlite3_bind_int(insert, 10, -1);
            BindText(insert, 11, values[i]);
            Check(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        for (uint32_t i = 0; i < 10; ++i)
            BindText(update, static_cast<int>(i) + 1, values[i]);
        sqlite3_bind_int(update, 11, target.row.GetId());
        Check(sqlite3_step(update), SQLITE_DONE);
        sqlite3_reset(update);
        Check(sqlite3_exec(setting.history, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_finalize(query);
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
}
BENCHMARK(SaveFlaggedRowRaw)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void SavePlainRowFields(benchmark::State& state)
{
    SaveChangedRows<Fields>(state, Setting::Get().plain);
}
BENCHMARK(SavePlainRowFields)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void SavePlainRowFacade(benchmark::State& state)
{
    SaveChangedRows<Facade>(state, Setting::Get().facade);
}
BENCHMARK(SavePlainRowFacade)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
