// The synchronisation of the whole meta-model beside the raw work it stands for, in one program,
// on 10,000 rows of each of the 22 synchronised tables (every column set, every value type):
//   - the upload of every table's modified rows (StartSync of each builder: its query, message
//     10 per row, the end message) over loopback, beside the same SELECTs through sqlite3
//     writing the same bytes to a raw socket;
//   - the restore of the same rows (message 5 read from the channel and applied by each
//     builder's work item) into an empty cache, beside the local-cache classes saving the same
//     values.
// The tables and their columns come from the descriptions, read at run time.
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/SyncBenchSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestCertificate.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

namespace {

using namespace SyncTest;

constexpr int kRows = 10000;
// Used both as the number of tables and as the end of the table numbers, which the benchmarks run
// through from 0 to kTables - 1. ReadTables stops the program when the descriptions give another
// count. The facade list in BM_ModelCacheClassesSave has to hold as many entries.
constexpr int kTables = 22;

// A synchronised table as its description gives it: the wire columns with their value types.
struct ModelTable {
    int32_t number = -1;
    std::string name;
    // Name and value type in the order of the description. That order is also the order of the
    // values in the messages 5 and 10 made here, and of the selected columns in the raw query.
    std::vector<std::pair<std::string, std::string>> wire;
    // The column number of each wire column (entry_id is 0).
    std::vector<uint32_t> wireIndex;
    // The own columns the schema does not fill (the local-only ones included).
    std::vector<std::pair<std::string, std::string>> stored;
};

// Parses each .json file of the descriptions directory, keeps those marked as synchronised and
// returns them in table-number order. A missing mandatory key makes at() throw, while the optional
// flags count as false when absent.
std::vector<ModelTable> ReadTables()
{
    std::vector<ModelTable> tables;
    for (const auto& file : std::filesystem::directory_iterator(KYL_TABLE_DESCRIPTIONS_DIR)) {
        if (file.path().extension() != ".json")
            continue;
        std::ifstream in(file.path());
        const nlohmann::json d = nlohmann::json::parse(in);
        if (!d.value("synchronised", false))
            continue;
        ModelTable table;
        table.number = d.at("facade").at("tableNumber").get<int32_t>();
        table.name = d.at("table").get<std::string>();
        uint32_t index = 0;
        for (const auto& c : d.at("columns")) {
            // Counted before the skip below, so a column filled by the database still uses up its
            // number. With columns A (filled by the database), B, C (cache only) and D, stored
            // becomes B, C, D, wire becomes B, D and wireIndex becomes 2, 4.
            ++index;
            if (c.value("filledByDatabase", false))
                continue;
            std::pair<std::string, std::string> column(c.at("name").get<std::string>(), c.at("type").get<std::string>());
            table.stored.push_back(column);
            if (!c.value("cacheOnly", false)) {
                table.wire.push_back(column);
                table.wireIndex.push_back(index);
            }
        }
        tables.push_back(table);
    }
    // A directory is listed in no specified order. SaveAllWithCacheClasses pairs tables with
    // facades by position, and the restore batches are laid out in this order and read back by
    // table number, so the order has to be that of the numbers.
    std::sort(tables.begin(), tables.end(), [](const ModelTable& a, const ModelTable& b) { return a.number < b.number; });
    if (tables.size() != kTables)
        std::abort();
    return tables;
}

// The SQL value of a column of `type` for the row `i` (the column `n` of its table).
std::string Expression(const std::string& type, size_t n)
{
    if (type == "Bool")
        return "i % 2";
    // In a UTF-8 database the four characters become the bytes 5C 0A C3 87 20, and the digits of i
    // follow: row 12 ends in 31 32. The value thus holds a backslash, a control character and two
    // bytes above 7E, which takes the escaping through each of its branches.
    if (type == "Buffer")
        return "CAST(char(92, 10, 199, 32) || i AS BLOB)";
    if (type == "MyString")
        return "'Texte " + std::to_string(n) + " ' || i";
    if (type == "RelationPath")
        return "'25Qz5gEAAAABAAAA////fwA='";
    if (type == "FieldType")
        return "1000000006";
    // Values just under the top of an unsigned 32-bit number: row 1 gives 4294967294 and row 10000
    // gives 4294957295. They do not fit a signed 32-bit integer.
    if (type == "SubTableIndex" || type == "TableValueId")
        return "4294967295 - i";
    // Starts above 2^32, so the value needs more than 32 bits in each row: row 1 gives 4294967297.
    if (type == "Int64")
        return "4294967296 + i";
    // The remaining types hold the plain row number, 1 to kRows.
    return "i";
}

// The wire text of a value of the row `i`, as the builders send it.
std::string WireText(const std::string& type, size_t n, int i)
{
    // Each branch is the counterpart of the one for the same type in Expression. A value changed
    // in one has to be changed in the other, and in CacheText where that function has its own form
    // of it.
    const std::string number = std::to_string(i);
    if (type == "Bool")
        return i % 2 ? "true" : "false";
    // The escaped form of the blob in Expression: the backslash is doubled, and the bytes 0A, C3
    // and 87 become \012, \303 and \207. The space and the digits are printable and stay as they
    // are.
    if (type == "Buffer")
        return "\\\\\\012\\303\\207 " + number;
    if (type == "MyString")
        return "Texte " + std::to_string(n) + " " + number;
    if (type == "RelationPath")
        return "25Qz5gEAAAABAAAA////fwA=";
    if (type == "FieldType")
        return "1000000006";
    if (type == "SubTableIndex" || type == "TableValueId")
        return std::to_string(4294967295u - static_cast<uint32_t>(i));
    if (type == "Int64")
        return std::to_string(4294967296LL + i);
    return number;
}

// The builders' fourteen bookkeeping values of the row `i`: synchronised, modified.
const char* const kBookkeeping =
    "4294967296 + i, 7, 100, i, 0, 0, 7, 1000 + i, 0, 0, 1, 7, 100, i";
// Matches kBookkeeping position by position, so a column added or moved here needs the same change
// there. Row 5 gets DbSyncID 4294967301, time stamp 1005 and client entry id 5. The values 0 for
// DbSyncLocallyDeleted and 1 for DbSyncLocallyModified are what lets the raw upload query select
// the row.
const char* const kBookkeepingColumns =
    "DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, DbSyncDeleted, "
    "DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, DbSyncShallDelete, "
    "DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId";

// Builds one list of statements: the deletes, the identity record, then one INSERT per table if
// rows are wanted. The backup version 7 and client id 100 of the identity are also the ones in the
// rows' bookkeeping, so the rows count as this client's own.
void FillCache(const std::string& file, const std::vector<ModelTable>& tables, bool withRows)
{
    std::vector<std::string> statements;
    // Nothing but the rows made here.
    for (const ModelTable& table : tables)
        statements.push_back("DELETE FROM " + table.name);
    statements.push_back(IdentityStatement("Bench", 7, 100));
    for (const ModelTable& table : withRows ? tables : std::vector<ModelTable>()) {
        std::string columns, values;
        for (size_t n = 0; n < table.stored.size(); ++n) {
            // The trailing comma is kept on purpose, because the bookkeeping columns and values
            // follow directly. A table without stored columns therefore still gives a valid
            // statement.
            columns += table.stored[n].first + ", ";
            values += Expression(table.stored[n].second, n) + ", ";
        }
        // The recursive query counts from 1 to kRows and each i becomes one row. For a table T
        // with a Bool A and a MyString B, the statement is INSERT INTO T (A, B, DbSyncID, ...)
        // SELECT i % 2, 'Texte 1 ' || i, 4294967296 + i, ... FROM n.
        statements.push_back("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(kRows) + ") INSERT INTO " + table.name + " (" + columns +
                             kBookkeepingColumns + ") SELECT " + values + kBookkeeping + " FROM n");
    }
    CreateCache(KYL_TULVO_SCHEMA_SCRIPT, file, statements);
}

// Two caches in one data directory: "Tulvo" with the rows, "Empty" with none (restored into).
class Setting {
public:
    // Built on the first call and shared by all the benchmarks here. Each of them calls it ahead
    // of its timed loop, so reading the descriptions and filling the cache are not measured.
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    const std::vector<ModelTable>& Tables() const { return m_tables; }
    const std::string& TrustFile() const { return m_folders.TrustFile(); }
    const std::string& CacheFile() const { return m_cacheFile; }

private:
    Setting()
        : m_folders("Model sync bench server", "facade-model-sync-bench", true),
          m_tables(ReadTables()),
          m_cacheFile((m_folders.Folders().DataDir() / "Tulvo.db3").string())
    {
        // The cache file has to be complete before the next line obtains the database on it.
        FillCache(m_cacheFile, m_tables, true);
        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
        TulvoSynchronize::Instance();
    }

    // Declared before m_cacheFile, whose initial value is a path inside these folders; members are
    // initialised in the order of declaration.
    TrustedServerFolders m_folders;
    std::vector<ModelTable> m_tables;
    std::string m_cacheFile;
};

std::unique_ptr<Communication> Open(const SyncTestServer& server)
{
    return OpenChannel(server, Setting::Get().TrustFile(), 120000);
}

// --- The upload ------------------------------------------------------------------------------

void BM_ModelStartSync(benchmark::State& state)
{
    Setting::Get();
    TulvoSynchronize& handler = TulvoSynchronize::Instance();
    DbSync engine(handler);
    SyncTestServer server([](Session& session) { Drain(session.FromClient()); });
    {
        // The channel is opened before the timed loop, so connecting is not measured. It is
        // destroyed at the end of this block, ahead of server.Finish(); keep that order, as the
        // session is still reading from this client until then.
        std::unique_ptr<Communication> channel = Open(server);
        for (auto _ : state)
            for (int32_t table = 0; table < kTables; ++table)
                handler.GetSynchronisedTable(table)->StartSync(engine, *channel);
    }
    server.Finish();
    state.SetItemsProcessed(state.iterations() * kRows * kTables);
}
// Wall-clock time is reported because part of the work happens at the other end of the connection,
// outside this thread's CPU time. The raw counterpart uses the same settings so that the two
// figures can be compared.
BENCHMARK(BM_ModelStartSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The raw upload of one table: its modified rows' query and their messages, by hand.
struct RawTable {
    int32_t number;
    std::string query;
    // Runs parallel to the selected columns after the first five: kinds[k] describes values[5 + k]
    // in RawModifiedRow.
    std::vector<char> kinds;  // per wire column: 'b' blob literal, 'f' flag, 't' as it is
    // One buffer shared by all the tables and owned by the benchmark function, which empties it
    // before each query.
    std::string* out;
};

int HexValue(char c)
{
    // Setting bit 0x20 turns an upper-case letter into lower case, so 'C' and 'c' both give 12.
    // The argument has to be a hexadecimal digit.
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Called by sqlite3_exec once per row, with each column as text. It appends one message 10 to the
// buffer. The columns are read without a test for NULL, which holds because FillCache gives each
// selected column a value.
int RawModifiedRow(void* data, int, char** values, char**)
{
    const RawTable& table = *static_cast<const RawTable*>(data);
    std::string& out = *table.out;
    // The fixed part is 44 bytes: message type, table number and entry_id in 4 bytes each, then
    // the four bookkeeping columns of the query in 8 bytes each. The positions 0 to 4 follow the
    // order in which the query names them.
    out += LE(10, 4) + LE(static_cast<uint32_t>(table.number), 4) + LE(static_cast<uint32_t>(std::atoi(values[0])), 4);
    for (int i = 1; i <= 4; ++i)
        out += LE(static_cast<uint64_t>(std::strtoll(values[i], nullptr, 10)), 8);
    std::string escaped;
    for (size_t k = 0; k < table.kinds.size(); ++k) {
        const char* text = values[5 + k];
        if (table.kinds[k] == 'f') {
            AppendText(out, text[0] == '1' ? "true" : "false", text[0] == '1' ? 4 : 5);
        } else if (table.kinds[k] == 'b') {
            escaped.clear();
            const size_t length = std::strlen(text);
            // Walks the digit pairs of a literal such as X'5C0A', from after the opening quote to
            // before the closing one. Here the length is 7, so i takes the values 2 and 4. The
            // empty literal X'' has length 3 and gives no byte.
            for (size_t i = 2; i + 1 < length - 1; i += 2) {
                const unsigned char byte = static_cast<unsigned char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
                // The backslash introduces the octal form, so a backslash in the data is doubled
                // to keep the two apart.
                if (byte == '\\') {
                    escaped += "\\\\";
                } else if (byte >= 0x20 && byte <= 0x7E) {
                    escaped += static_cast<char>(byte);
                } else {
                    // Three octal digits, from the top two bits and twice three bits. Byte C3 is
                    // 195: 195 >> 6 is 3, (195 >> 3) & 7 is 0 and 195 & 7 is 3, which gives \303.
                    // Byte 0A gives \012, with its leading zero.
                    const char octal[4] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                                           static_cast<char>('0' + (byte & 7))};
                    escaped.append(octal, 4);
                }
            }
            AppendText(out, escaped.data(), escaped.size());
        } else {
            AppendText(out, text, std::strlen(text));
        }
    }
    // Any other result would make sqlite3_exec stop the query.
    return 0;
}

void BM_ModelRawSelectToSocket(benchmark::State& state)
{
    const Setting& setting = Setting::Get();
    sqlite3* db = nullptr;
    // A separate read-only connection, opened on the same file that the builders' upload reads.
    if (sqlite3_open_v2(setting.CacheFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    std::string out;
    std::vector<RawTable> raw;
    for (const ModelTable& table : setting.Tables()) {
        // The five leading columns are read by position in RawModifiedRow, so their order here is
        // part of that function's contract.
        RawTable r{table.number, "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,"
                                 "DbSyncLastModifiedTimeStamp", {}, &out};
        for (const auto& [name, type] : table.wire) {
            // The callback receives C strings, in which a zero byte would end the value, so a blob
            // is fetched as a hexadecimal literal. Query and kinds grow in the same pass to stay
            // aligned.
            r.query += type == "Buffer" ? ",QUOTE(" + name + ")" : "," + name;
            r.kinds.push_back(type == "Buffer" ? 'b' : type == "Bool" ? 'f' : 't');
        }
        r.query += " FROM " + table.name +
                   " WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id";
        raw.push_back(r);
    }
    {
        RawPair pair(Drain);
        for (auto _ : state) {
            for (RawTable& table : raw) {
                // The messages of a whole table are gathered here and sent in one go. Emptying the
                // string rather than making a new one lets its memory serve again for the next
                // table.
                out.clear();
                sqlite3_exec(db, table.query.c_str(), &RawModifiedRow, &table, nullptr);
                // The end message of the table: type 11, the table number and -1 in 8 bytes. It is
                // sent even if no row was selected.
                out += LE(11, 4) + LE(static_cast<uint32_t>(table.number), 4) + LE(static_cast<uint64_t>(-1), 8);
                pair.Send(out.data(), out.size());
            }
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows * kTables);
}
BENCHMARK(BM_ModelRawSelectToSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// --- The restore -----------------------------------------------------------------------------

// The messages 5 of every table's rows (type and table number included), as a server sends them
// for a client whose cache is empty (no local row to write over).
std::string RestoreMessages(const ModelTable& table, int64_t firstId)
{
    std::string bytes;
    for (int i = 1; i <= kRows; ++i) {
        // The fixed part takes 78 bytes. The -1 stands where a local row id would be, row i gets
        // the server id firstId + i, and the time stamp is 1000 + i. Client id 555 differs from
        // the 100 of this cache's identity, and EmptyTables later finds the restored rows by it.
        bytes += LE(5, 4) + LE(static_cast<uint32_t>(table.number), 4) + LE(static_cast<uint32_t>(-1), 4) +
                 LE(firstId + i, 8) + LE(7, 8) + LE(555, 8) + LE(static_cast<uint32_t>(i), 4) + LE(0, 1) + LE(0, 1) +
                 LE(7, 8) + LE(1000 + i, 8) + LE(7, 8) + LE(555, 8) + LE(static_cast<uint32_t>(i), 4);
        for (size_t n = 0; n < table.wire.size(); ++n) {
            const std::string text = WireText(table.wire[n].second, n, i);
            AppendText(bytes, text.data(), text.size());
        }
    }
    return bytes;
}

// The builders' reader of message 5, reached for the benchmark.
struct RestoreReader : SyncTableBuilder {
    static Executor_t Read(SyncTableBuilder& builder, DbSync& engine, Communication& channel)
    {
        // The member pointer is named through the derived class, as access to a protected member
        // requires, but its type belongs to the class that declares the member. It can therefore
        // be applied to any builder, even one that is not a RestoreReader.
        return (builder.*(&RestoreReader::ReadRestoreEntry))(engine, channel);
    }
};

// Shared by the restore and the cache-class benchmark, and moved on by kTables * kRows for each
// run, so no run uses an id of an earlier one. Within a run each table has its own block: table 3
// takes the ids from base + 30001 to base + 40000.
int64_t nextServerId = 100000000;

// Empties every table of the cache (not timed), so that each run restores into an empty cache.
void EmptyTables(SQLiteDataBase& database)
{
    database.BeginTransaction();
    for (const ModelTable& table : Setting::Get().Tables())
        database.Execute(MyString("DELETE FROM %s WHERE DbSyncInsertedClientUniqueId = 555", table.name.c_str()));
    database.CommitTransaction();
}

void BM_ModelRestoreApplied(benchmark::State& state)
{
    const Setting& setting = Setting::Get();
    TulvoSynchronize& handler = TulvoSynchronize::Instance();
    DbSync engine(handler);
    SQLiteDataBase& database =
        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    // One batch is made per iteration, so this has to equal the Iterations value of the
    // registration below. The batches are built before the timed loop and each holds new server
    // ids.
    constexpr int kRuns = 3;
    std::vector<std::string> batches;
    for (int run = 0; run < kRuns; ++run) {
        std::string batch;
        for (const ModelTable& table : setting.Tables())
            batch += RestoreMessages(table, nextServerId + static_cast<int64_t>(table.number) * kRows);
        nextServerId += static_cast<int64_t>(kTables) * kRows;
        batches.push_back(std::move(batch));
    }
    SyncTestServer server(Serve(batches));
    {
        std::unique_ptr<Communication> channel = Open(server);
        for (auto _ : state) {
            // One transaction covers all 220,000 rows, as in BM_ModelCacheClassesSave, so both
            // sides pay for a single commit per run.
            database.BeginTransaction();
            for (int32_t table = 0; table < kTables; ++table) {
                SyncTableBuilder& builder = *dynamic_cast<SyncTableBuilder*>(handler.GetSynchronisedTable(table));
                for (int i = 0; i < kRows; ++i) {
                    // Type and table number come before the part that the builder reads, so they
                    // have to be taken off the channel first or the following fields would be read
                    // out of place. The loops visit tables and rows in the order in which the
                    // batch was written.
                    uint32_t type = 0;
                    int32_t number = 0;
                    *channel >> type >> number;
                    // The work item is executed at once, on this thread, before the next message
                    // is read.
                    RestoreReader::Read(builder, engine, *channel)->Execute(false);
                }
            }
            database.CommitTransaction();
            // Deleting the rows is preparation for the next run and must not count in the result.
            state.PauseTiming();
            EmptyTables(database);
            state.ResumeTiming();
        }
    }
    server.Finish();
    state.SetItemsProcessed(state.iterations() * kRows * kTables);
}
BENCHMARK(BM_ModelRestoreApplied)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The SQLite text of a value of the row `i`, as the cache gives it back (blobs as literals).
std::string CacheText(const std::string& type, size_t n, int i)
{
    if (type == "Bool")
        return i % 2 ? "1" : "0";
    if (type == "Buffer") {
        static const char digits[] = "0123456789ABCDEF";
        // Holds the same five leading bytes as the blob in Expression. Each decimal digit then
        // adds its character code: row 12 gives X'5C0AC387203132'.
        std::string hex = "X'5C0AC38720";
        for (char c : std::to_string(i)) {
            hex += digits[static_cast<unsigned char>(c) >> 4];
            hex += digits[c & 15];
        }
        return hex + "'";
    }
    if (type == "MyString")
        return "Texte " + std::to_string(n) + " " + std::to_string(i);
    // For the other types the cache and the wire use the same text.
    return WireText(type, n, i);
}

// The local-cache class of `Facade` saving the rows with the same values and bookkeeping, the
// values parsed beforehand into the class's value records (through the table's own text
// reading) and set through the class's setters of the wire columns.
template <class Facade>
void SaveWithCacheClass(const ModelTable& table, int64_t firstId, benchmark::State& state)
{
    using Cache = typename Facade::Cache;
    // This function runs inside the timed loop of its caller, so parsing the values is taken out
    // of the measurement. Only making, filling and saving the rows counts.
    state.PauseTiming();
    SyncColumns<Cache> columns;
    Facade::SyncTraits::DescribeColumns(columns);
    auto& described = Cache::GetTable(Cache::DefaultDbPath);
    std::vector<typename Cache::Values_t> values(kRows);
    for (int i = 1; i <= kRows; ++i)
        for (size_t n = 0; n < table.wire.size(); ++n)
            described.SetDbValue(table.wireIndex[n], MyString("%s", CacheText(table.wire[n].second, n, i).c_str()),
                                 values[static_cast<size_t>(i - 1)]);
    state.ResumeTiming();
    for (int i = 1; i <= kRows; ++i) {
        Cache row(DbId(DbId::NEW_ID), Cache::DefaultDbPath, true);
        // Uses the same server id, entry number and time stamp as the message 5 of row i.
        // EmptyTables deletes by client id 555, so the bookkeeping set here has to carry that id.
        SetServerBookkeeping(row, firstId + i, i, 1000 + i);
        columns.ApplyAll(row, values[static_cast<size_t>(i - 1)]);
        row.Save(true);
    }
}

template <class... Facades>
void SaveAllWithCacheClasses(benchmark::State& state)
{
    const std::vector<ModelTable>& tables = Setting::Get().Tables();
    // Advances with each facade of the pack. The comma fold runs from left to right, so the
    // facades have to be listed in the order of the table numbers, one per table; otherwise a
    // class would receive the columns of another table.
    size_t table = 0;
    auto save = [&](auto saver) {
        saver(tables[table], nextServerId + static_cast<int64_t>(table) * kRows, state);
        ++table;
    };
    (save(&SaveWithCacheClass<Facades>), ...);
    // Moved on only after the last table, since the blocks above are all counted from the same
    // base.
    nextServerId += static_cast<int64_t>(kTables) * kRows;
}

void BM_ModelCacheClassesSave(benchmark::State& state)
{
    Setting::Get();
    SQLiteDataBase& database =
        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    for (auto _ : state) {
        database.BeginTransaction();
        // The order follows the table numbers of the descriptions, not the alphabet or the order
        // of the includes.
        SaveAllWithCacheClasses<
            ConfigurableWindowTableTypeAccess, ConfigurableWindowTableTypeTextAccess, ConfigurableWindowTableTypePhoneticTextAccess,
            ConfigurableWindowTableTypeTableAccess, ConfigurableWindowTableTypeTableValueAccess,
            ConfigurableWindowTableDataTableValueAccess, ConfigurableWindowTableTypeBufferAccess,
            ConfigurableWindowRelationTypeAccess, ConfigurableWindowTableContentAccess, ConfigurableWindowTableDataAccess,
            ConfigurableWindowTableDataTextAccessImpl, ConfigurableWindowTableDataPhoneticTextAccessImpl,
            ConfigurableWindowTableDataTableAccessImpl, ConfigurableWindowTableDataBufferAccessImpl,
            ConfigurableWindowRelationDataAccess, ConfigurableWindowSelectorAccess, ConfigurableWindowWindowTypeAccess,
            ConfigurableWindowWindowEntryAccess, ConfigurableWindowGUISizerAccess, ConfigurableWindowGUISpecialEntryAccess,
            ConfigurableWindowGUIEntryAccess, ConfigurableWindowTableLinkEntryAccess>(state);
        database.CommitTransaction();
        state.PauseTiming();
        EmptyTables(database);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kTables);
}
BENCHMARK(BM_ModelCacheClassesSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
