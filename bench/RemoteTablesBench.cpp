// The generated remote classes beside the client library used directly, sending the same
// statement texts on its own connection: saves of 10,000 new and of 10,000 changed buffer
// rows in one transaction, the static getter without a live object, SearchByFKId, and
// GetByTableDataID answering 10,000 rows (also with a live object on each row); the load of a
// window definition (the sizers of a parent, then the three entry tables' GetBySizer, 1,000
// entries in all), GetByTable1 answering 10,000 relation links, and the Save of a changed GUI
// entry whose DisplayData is 64 KiB.
//
// Needs the test cluster (see RemoteBenchSupport.h).
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableLinkEntryAccess.h"
#include "bench/RemoteBenchSupport.h"

namespace {

using remote_bench::Run;
using remote_bench::Text;
using Access = PgConfigurableWindowTableDataBufferAccess;
// The fills restart the id sequence, so these rows have the ids 1 to 10,000, and the loops below
// address them by number without asking the table.
constexpr int kRows = 10000;
// Handed to each Access call here that takes a string last, the two transaction calls included, so
// the class's runs all name the same thing.
const MyString kDefault;

// The bench database and the buffer rows of the runs.
class Fixture : public remote_bench::Database {
public:
    // RESTART IDENTITY puts the id sequence back to 1. A plain TRUNCATE would let the next fill
    // begin at 10,001, and the lookups by id 1 to kRows would find no row.
    void Empty() { Run(direct, "TRUNCATE \"ConfigurableWindowTableDataBuffer\" RESTART IDENTITY"); }
    // kRows rows of one record and sub-table, put in directly.
    void Fill()
    {
        // Emptied first because the library may call a benchmark function several times while it
        // settles the iteration count. Rows left from an earlier call would double the row counts
        // that the benchmarks check.
        Empty();
        // Every row carries the same key (1, -1, 4) and sub-table 2, so a search by that key
        // answers all kRows rows. The columns not named here take the table's defaults.
        Run(direct, "INSERT INTO \"ConfigurableWindowTableDataBuffer\" (\"TableDataID_BV\", \"TableDataID_CID\", "
                    "\"TableDataID_CEID\", \"SubTableId\", \"BufferEntries_0\") SELECT 1, -1, 4, 2, '\\x0102'::bytea "
                    "FROM generate_series(1, " + std::to_string(kRows) + ")");
    }
};

// One fixture serves all benchmarks and is made at the first call. They share its tables and its
// direct connection, so each benchmark must first fill or empty the table it uses and may not
// count on what the one before left.
Fixture& Bench()
{
    static Fixture fixture;
    return fixture;
}

// The low 16 bits of `i` come first, low byte before high: 258 gives 02 01, then the six fixed
// bytes. Numbers 65,536 apart give the same value.
Buffer Bytes(int i)
{
    Buffer buffer;
    // The fixed part holds a backslash (5C), a quote (27), a zero byte and FF, bytes that cannot
    // stand in a statement text as they are, so the encoding of binary values has real work to do.
    const uint8_t bytes[] = {uint8_t(i), uint8_t(i >> 8), 0x5C, 0x27, 0x00, 0xFF, 0x10, 0x20};
    buffer.PushPod(sizeof bytes, bytes);
    return buffer;
}

// The raw counterpart of an insert: the same INSERT ... RETURNING and identity read.
void RawInsert(PGconn* connection, int i)
{
    // The third key part is `i`, as in the class's run, and the binary value goes through the same
    // ToDbString encoding, so both sides pay for building the text.
    const std::string insert =
        "INSERT INTO \"ConfigurableWindowTableDataBuffer\" (\"TableDataID_BV\", \"TableDataID_CID\", \"TableDataID_CEID\", "
        "\"TableId\", \"SubTableId\", \"BufferEntries_0\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
        "\"DbSyncFKClientEntryId\") VALUES (1, -1, " + std::to_string(i) + ", 0, 0, " + Text(Bytes(i).ToDbString(POSTGRESQL_STATEMENT)) +
        ", -1, -1, -1) RETURNING \"entry_id\"";
    // RETURNING puts the new id in row 0, column 0. It is copied into a string before PQclear,
    // since the pointer from PQgetvalue belongs to the result.
    PGresult* result = PQexec(connection, insert.c_str());
    const std::string id = PQgetvalue(result, 0, 0);
    PQclear(result);
    // A second round trip per row: saving 10,000 rows sends 20,000 statements, besides the two of
    // the transaction.
    result = PQexec(connection, ("SELECT \"entry_id\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
                                 "\"DbSyncFKClientEntryId\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE \"entry_id\" = " +
                                 id + " ").c_str());
    // Column 3 is the last of the four selected. Its number is parsed and kept from the optimizer,
    // so the conversion stays in the measured time, and it is read before the result is cleared.
    benchmark::DoNotOptimize(std::strtoll(PQgetvalue(result, 0, 3), nullptr, 10));
    PQclear(result);
}

// Times `save` (the kRows new rows in one transaction) on the bench fixture, each time into an
// emptied table.
template <class Save>
void TimeSavesIntoEmptyTable(benchmark::State& state, Save save)
{
    // `save` must open and commit its own transaction, because this function only empties the
    // table between the rounds.
    Fixture& f = Bench();
    for (auto _ : state) {
        // The TRUNCATE runs with the clock stopped. Each round thus starts from zero rows and id
        // 1, and no round pays for the rows of the one before.
        state.PauseTiming();
        f.Empty();
        state.ResumeTiming();
        save(f);
    }
}

void BM_SaveNew_Class(benchmark::State& state)
{
    TimeSavesIntoEmptyTable(state, [](Fixture&) {
        // The begin and the commit lie inside the timed part here and in the raw run, so the cost
        // of the commit is in both figures.
        Access::BeginTransaction(kDefault);
        for (int i = 0; i < kRows; ++i) {
            // A new object for each row, destroyed at the end of the turn: making and destroying
            // it is part of the time, and no more than one of them lives at once.
            Access row;
            row.SetTableDataID_CEID(Int32(i));
            row.SetBufferEntries_0(Bytes(i));
            row.Save(false);
        }
        Access::CommitTransaction(kDefault);
    });
}

void BM_SaveNew_Raw(benchmark::State& state)
{
    TimeSavesIntoEmptyTable(state, [](Fixture& f) {
        // Sent over the fixture's own connection, the one RawInsert uses. The transaction belongs
        // to the connection, so all three steps must go through the same one.
        Run(f.direct, "BEGIN TRANSACTION");
        for (int i = 0; i < kRows; ++i)
            RawInsert(f.direct, i);
        Run(f.direct, "COMMIT TRANSACTION");
    });
}

void BM_SaveChanged_Class(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    // The objects are made before the clock starts and live through all rounds, so only the change
    // and the save of a row are timed, not its loading.
    std::vector<std::unique_ptr<Access>> rows;
    for (int i = 1; i <= kRows; ++i)
        rows.push_back(std::make_unique<Access>(DbId(i), kDefault));
    // Shifts the bytes in each round: the row at index 0 gets Bytes(1) in round 1 and Bytes(2) in
    // round 2. Without it, the second round would set the value the row already holds and would no
    // longer be a changed save.
    int round = 0;
    for (auto _ : state) {
        ++round;
        Access::BeginTransaction(kDefault);
        for (int i = 0; i < kRows; ++i) {
            // Index `i` holds the row with id `i + 1`, because the objects were made for the ids 1
            // to kRows.
            rows[i]->SetBufferEntries_0(Bytes(i + round));
            rows[i]->Save(false);
        }
        Access::CommitTransaction(kDefault);
    }
}

void BM_SaveChanged_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    int round = 0;
    for (auto _ : state) {
        // Raised before the first use, so the values match those of the class's run round by
        // round.
        ++round;
        Run(f.direct, "BEGIN TRANSACTION");
        // One UPDATE per row by its id, index 0 going to id 1 as in the class's run. No object is
        // kept and nothing is read back.
        for (int i = 0; i < kRows; ++i)
            Run(f.direct, "UPDATE \"ConfigurableWindowTableDataBuffer\" SET \"BufferEntries_0\" = " +
                              Text(Bytes(i + round).ToDbString(POSTGRESQL_STATEMENT)) + " WHERE entry_id = " + std::to_string(i + 1));
        Run(f.direct, "COMMIT TRANSACTION");
    }
}

void BM_StaticGetter_Class(benchmark::State& state)
{
    Bench().Fill();
    // Walks the ids in a circle: 9,999 gives id 10,000 and 10,000 gives id 1 again, so any number
    // of iterations stays on rows that exist.
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Access::GetBufferEntries_0(DbId(1 + (i++ % kRows)), kDefault));
}

void BM_StaticGetter_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    int i = 0;
    for (auto _ : state) {
        PGresult* result = PQexec(f.direct, ("SELECT \"BufferEntries_0\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE \"entry_id\" = " +
                                             std::to_string(1 + (i++ % kRows))).c_str());
        // Decoding the cell into a Buffer belongs to the measured work, because the class's getter
        // is asked for a value and not for the text on the wire.
        Buffer value;
        // The cell goes in as an argument of "%s", never as the format itself, so a percent sign
        // in the data would do no harm.
        value.FromDbString(MyString("%s", PQgetvalue(result, 0, 0)), POSTGRESQL_STATEMENT);
        benchmark::DoNotOptimize(value);
        PQclear(result);
    }
}

void BM_SearchByFKId_Class(benchmark::State& state)
{
    Bench().Fill();
    // The third key part runs through 1 to kRows and then starts again. The fill does not name the
    // three key columns, so their values are the table's defaults.
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Access::SearchByFKId(Int64(-1), Int64(-1), Int32(1 + (i++ % kRows)), kDefault));
}

void BM_SearchByFKId_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    int i = 0;
    for (auto _ : state) {
        PGresult* result = PQexec(f.direct, ("SELECT \"entry_id\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE "
                                             "\"DbSyncFKBackupVersion\" = -1  AND \"DbSyncFKClientUniqueId\" = -1  AND "
                                             "\"DbSyncFKClientEntryId\" = " + std::to_string(1 + (i++ % kRows)) + " ").c_str());
        // Takes however many ids are answered. An empty answer leaves an empty vector and is not
        // an error here.
        std::vector<int> ids;
        for (int r = 0; r < PQntuples(result); ++r)
            ids.push_back(std::atoi(PQgetvalue(result, r, 0)));
        benchmark::DoNotOptimize(ids);
        PQclear(result);
    }
}

void BM_GetByTableDataID_Class(benchmark::State& state)
{
    Bench().Fill();
    // With argument 1 this holds one live object per row until the timing ends. With argument 0 it
    // stays empty, so the difference between the two runs is what the live objects cost or save.
    std::vector<std::unique_ptr<Access>> rows;
    if (state.range(0) != 0)
        for (int i = 1; i <= kRows; ++i)
            rows.push_back(std::make_unique<Access>(DbId(i), kDefault));
    for (auto _ : state) {
        // The values are those Fill writes into every row, so the whole table is the expected
        // answer. Change them together with Fill and the raw statement.
        const auto found = Access::GetByTableDataID(Int64(1), Int64(-1), Int32(4), ConfigurableWindow::SubTableId::From(2), kDefault);
        // A short or empty answer would look like a fast one, so a wrong count is reported as an
        // error and not as a time.
        if (found.GetSize() != kRows)
            state.SkipWithError("wrong row count");
    }
}

void BM_GetByTableDataID_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    f.Fill();
    for (auto _ : state) {
        PGresult* result = PQexec(f.direct, "SELECT \"entry_id\" FROM \"ConfigurableWindowTableDataBuffer\" WHERE "
                                            "\"TableDataID_BV\" = 1  AND \"TableDataID_CID\" = -1  AND \"TableDataID_CEID\" = 4  "
                                            "AND \"SubTableId\" = 2 ");
        std::vector<DbId> ids;
        // The vector gets its full size at once, so the time holds no regrowth.
        ids.reserve(PQntuples(result));
        for (int r = 0; r < PQntuples(result); ++r)
            ids.emplace_back(std::atoi(PQgetvalue(result, r, 0)));
        if (ids.size() != kRows)
            state.SkipWithError("wrong row count");
        PQclear(result);
    }
}

// --- window definitions and relations ----------------------------------------------------------

constexpr int kEntriesPerTable = 250;  // sizers and the three entry tables: 1,000 in all
// All links leave the same first record, so one GetByTable1 call answers every one of them.
constexpr int kLinks = 10000;

// One window definition: every sizer and entry under window entry (1, -1, 4) and parent
// sizer (1, -1, 5), each with 64 bytes of display data.
void FillWindow(PGconn* direct)
{
    // The four tables share these column names, so one INSERT text fills them all. The key parts
    // not named come from the defaults, and the row count check of the loads would show if they
    // did not match the searched 1 and -1.
    const std::string tables[] = {"ConfigurableWindowGUISizer", "ConfigurableWindowGUISpecialEntry",
                                  "ConfigurableWindowGUIEntry", "ConfigurableWindowTableLinkEntry"};
    for (const std::string& table : tables) {
        // With the ids back at 1, the row with id 1 exists after each fill, and the DisplayData
        // benchmarks rely on that.
        Run(direct, "TRUNCATE \"" + table + "\" RESTART IDENTITY");
        // `i % 17` gives orders 0 to 16 over and over: rows 1 and 18 both get 1, row 17 gets 0.
        // The rows are therefore not stored in display order, and ORDER BY has to sort them. The
        // two bytes 5C 27, a backslash and a quote, repeated 32 times make the 64 bytes.
        Run(direct, "INSERT INTO \"" + table + "\" (\"WindowEntryID_CEID\", \"ParentGUISizerID_CEID\", \"DisplayOrder\", "
                    "\"DisplayData\") SELECT 4, 5, i % 17, decode(repeat('5c27', 32), 'hex') FROM generate_series(1, " +
                    std::to_string(kEntriesPerTable) + ") AS i");
    }
    // Only two of the four tables are given a relation path, so it is set after the common fill.
    // Every row gets the same one, and each read then has a path to parse.
    Run(direct, "UPDATE \"ConfigurableWindowGUIEntry\" SET \"FieldRelationPath\" = '25Qz5gEAAAABAAAA////fwA='");
    Run(direct, "UPDATE \"ConfigurableWindowTableLinkEntry\" SET \"FieldRelationPath\" = '25Qz5gEAAAABAAAA////fwA='");
}

// The common tail of the four raw statements. It begins with a space because it is appended
// directly to the quoted table name, and its values must stay those passed to the class's calls.
const std::string kSizerKeys =
    " WHERE \"WindowEntryID_BV\" = 1  AND \"WindowEntryID_CID\" = -1  AND \"WindowEntryID_CEID\" = 4  AND "
    "\"ParentGUISizerID_BV\" = 1  AND \"ParentGUISizerID_CID\" = -1  AND \"ParentGUISizerID_CEID\" = 5  ORDER BY \"DisplayOrder\"";

void BM_LoadWindow_Class(benchmark::State& state)
{
    FillWindow(Bench().direct);
    const Int64 one(1), none(-1);
    for (auto _ : state) {
        // Four statements one after another, the sizers first. The sizes are summed so that each
        // answer is used.
        size_t n = PgConfigurableWindowGUISizerAccess::GetByWindowAndParent(one, none, Int32(4), one, none, Int32(5), kDefault).GetSize();
        n += PgConfigurableWindowGUISpecialEntryAccess::GetBySizer(one, none, Int32(4), one, none, Int32(5), kDefault).GetSize();
        n += PgConfigurableWindowGUIEntryAccess::GetBySizer(one, none, Int32(4), one, none, Int32(5), kDefault).GetSize();
        n += PgConfigurableWindowTableLinkEntryAccess::GetBySizer(one, none, Int32(4), one, none, Int32(5), kDefault).GetSize();
        // 4 times 250 is 1,000. Only the sum is checked, so the message does not tell which table
        // fell short.
        if (n != 4 * kEntriesPerTable)
            state.SkipWithError("wrong row count");
    }
}

// The raw counterpart reads each cell into the same value types as the records hold.
template <class Record, class Parse>
size_t RawQuery(PGconn* direct, const std::string& sql, Parse parse)
{
    // `sql` must select entry_id as its first column. `parse` is then called once per row to fill
    // the other fields of the record.
    PGresult* result = PQexec(direct, sql.c_str());
    std::vector<Record> records;
    records.reserve(PQntuples(result));
    for (int r = 0; r < PQntuples(result); ++r) {
        // The record is made in place and filled there, so no record is copied. The reserve above
        // keeps the vector from moving them.
        records.emplace_back();
        records.back().Id = DbId(std::atoi(PQgetvalue(result, r, 0)));
        parse(result, r, records.back());
    }
    PQclear(result);
    // The records are destroyed on return, so making and freeing them both fall into the measured
    // time.
    return records.size();
}

MyString Cell(PGresult* result, int row, int column)
{
    // An SQL NULL arrives as an empty string, since PQgetvalue returns one for it.
    return MyString("%s", PQgetvalue(result, row, column));
}

// Reads the cells after the id (columns 1, 2, ...) of `row` into `values`, in order.
template <class... Values>
void ReadCells(PGresult* result, int row, Values&... values)
{
    // The comma fold runs from left to right, so the first value gets column 1, the second column
    // 2, and so on. The arguments must therefore follow the order of the SELECT list: for the
    // sizers, SizerType comes fourth and reads column 4.
    int column = 1;
    (values.FromDbString(Cell(result, row, column++), POSTGRESQL_STATEMENT), ...);
}

void BM_LoadWindow_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    FillWindow(f.direct);
    for (auto _ : state) {
        size_t n = RawQuery<PgConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t>(
            f.direct,
            "SELECT \"entry_id\", \"WindowEntryID_BV\", \"WindowEntryID_CID\", \"WindowEntryID_CEID\", \"SizerType\", "
            "\"DisplayOrder\", \"DisplayData\" FROM \"ConfigurableWindowGUISizer\"" + kSizerKeys,
            [](PGresult* res, int r, auto& record) {
                // Six values for the six columns after the id. One left out in the middle would
                // shift all the later ones by a column.
                ReadCells(res, r, record.WindowEntryID_BV, record.WindowEntryID_CID, record.WindowEntryID_CEID,
                                  record.SizerType, record.DisplayOrder, record.DisplayData);
            });
        n += RawQuery<PgConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t>(
            f.direct,
            "SELECT \"entry_id\", \"SpecialEntryType\", \"DisplayOrder\", \"DisplayData\" FROM "
            "\"ConfigurableWindowGUISpecialEntry\"" + kSizerKeys,
            [](PGresult* res, int r, auto& record) {
                ReadCells(res, r, record.SpecialEntryType, record.DisplayOrder, record.DisplayData);
            });
        n += RawQuery<PgConfigurableWindowGUIEntryAccess::GetBySizerResult_t>(
            f.direct,
            "SELECT \"entry_id\", \"FieldRelationPath\", \"FieldTableId\", \"FieldSubTableId\", \"FieldSubTableIndex\", "
            "\"FieldType\", \"NormalEntryType\", \"DisplayOrder\", \"DisplayData\" FROM \"ConfigurableWindowGUIEntry\"" + kSizerKeys,
            [](PGresult* res, int r, auto& record) {
                // The widest of the four records: eight cells per row, among them the relation
                // path and the 64 display bytes.
                ReadCells(res, r, record.FieldRelationPath, record.FieldTableId, record.FieldSubTableId,
                                  record.FieldSubTableIndex, record.FieldType, record.NormalEntryType,
                                  record.DisplayOrder, record.DisplayData);
            });
        n += RawQuery<PgConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t>(
            f.direct,
            "SELECT \"entry_id\", \"TableLinkEntryType\", \"FieldRelationPath\", \"FieldRelationId\", \"DisplayOrder\", "
            "\"DisplayData\" FROM \"ConfigurableWindowTableLinkEntry\"" + kSizerKeys,
            [](PGresult* res, int r, auto& record) {
                ReadCells(res, r, record.TableLinkEntryType, record.FieldRelationPath, record.FieldRelationId,
                                  record.DisplayOrder, record.DisplayData);
            });
        if (n != 4 * kEntriesPerTable)
            state.SkipWithError("wrong row count");
    }
}

void FillLinks(PGconn* direct)
{
    Run(direct, "TRUNCATE \"ConfigurableWindowRelationData\" RESTART IDENTITY");
    // The two DbSync columns are 1 in every row, so the first two sort keys of GetByTable1 tie
    // throughout and the third one alone decides the order.
    Run(direct, "INSERT INTO \"ConfigurableWindowRelationData\" (\"RelationId\", \"Table1_CEID\", \"Table2_CEID\", "
                "\"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\") SELECT 7, 4, i, 1, 1 FROM generate_series(1, " +
                std::to_string(kLinks) + ") AS i");
}

void BM_GetByTable1_Class(benchmark::State& state)
{
    FillLinks(Bench().direct);
    for (auto _ : state) {
        // Relation 7 and record (1, -1, 4) are what FillLinks gives every row, so all kLinks rows
        // are expected.
        const auto found = PgConfigurableWindowRelationDataAccess::GetByTable1(ConfigurableWindow::RelationId::From(7), Int64(1),
                                                                               Int64(-1), Int32(4), kDefault);
        if (found.GetSize() != kLinks)
            state.SkipWithError("wrong row count");
    }
}

void BM_GetByTable1_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    FillLinks(f.direct);
    for (auto _ : state) {
        const size_t n = RawQuery<PgConfigurableWindowRelationDataAccess::GetByTable1Result_t>(
            f.direct,
            "SELECT \"entry_id\", \"RelationId\", \"Table1_BV\", \"Table1_CID\", \"Table1_CEID\", \"Table2_BV\", \"Table2_CID\", "
            "\"Table2_CEID\" FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 7  AND \"Table1_BV\" = 1  AND "
            "\"Table1_CID\" = -1  AND \"Table1_CEID\" = 4  ORDER BY \"DbSyncFKBackupVersion\" , \"DbSyncFKClientUniqueId\" , "
            "\"DbSyncFKClientEntryId\"",
            [](PGresult* res, int r, auto& record) {
                // All seven columns after the id are read, although the first four hold the
                // searched values in every row.
                ReadCells(res, r, record.RelationId, record.Table1_BV, record.Table1_CID, record.Table1_CEID,
                                  record.Table2_BV, record.Table2_CID, record.Table2_CEID);
            });
        if (n != kLinks)
            state.SkipWithError("wrong row count");
    }
}

// 64 KiB of display data, different in every round.
Buffer DisplayData(int round)
{
    std::vector<uint8_t> bytes(64 * 1024);
    // Cut to eight bits, the pattern repeats every 256 bytes. Round 1 begins 1, 8, 15 and round 2
    // begins 2, 9, 16, so two rounds in a row differ in every byte.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + round);
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

void BM_SaveDisplayData_Class(benchmark::State& state)
{
    FillWindow(Bench().direct);
    // Loaded once, before the timing. The same live object is then changed and saved in every
    // round.
    PgConfigurableWindowGUIEntryAccess entry(DbId(1), kDefault);
    int round = 0;
    for (auto _ : state) {
        // The 64 KiB are made with the clock stopped, and what remains timed is setting, encoding
        // and sending them.
        state.PauseTiming();
        const Buffer data = DisplayData(++round);
        state.ResumeTiming();
        entry.SetDisplayData(data);
        entry.Save(false);
    }
}

void BM_SaveDisplayData_Raw(benchmark::State& state)
{
    Fixture& f = Bench();
    FillWindow(f.direct);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Buffer data = DisplayData(++round);
        state.ResumeTiming();
        // The encoding into the statement text is timed. Without a transaction around it, each
        // UPDATE is committed on its own.
        Run(f.direct, "UPDATE \"ConfigurableWindowGUIEntry\" SET \"DisplayData\" = " +
                          Text(data.ToDbString(POSTGRESQL_STATEMENT)) + " WHERE entry_id = 1");
    }
}

}  // namespace

// The four save runs have a fixed count of three rounds, as each round already writes 10,000 rows.
// The benchmarks without a count leave it to the library.
BENCHMARK(BM_SaveNew_Class)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveNew_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveChanged_Class)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveChanged_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StaticGetter_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticGetter_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchByFKId_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchByFKId_Raw)->Unit(benchmark::kMicrosecond);
// Argument 0 runs without live objects and argument 1 with one on each row. The raw run has no
// such objects and needs no argument.
BENCHMARK(BM_GetByTableDataID_Class)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetByTableDataID_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWindow_Class)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWindow_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetByTable1_Class)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetByTable1_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDisplayData_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDisplayData_Raw)->Unit(benchmark::kMicrosecond);
