// The remote classes of records beside the client library used directly, sending the same
// statement texts on its own connection: opening a record (its head, then each bank's lookup
// and one row object per text and table-link row found), the save of one changed text-bank
// row, and the list of a table-link field with 1,000 entries. The same opening through the
// remote-mode facades (whose reference reads answer from the local ids the rows' own read
// gives), alone and with every table-link row's value read after it, stands beside the
// classes' opening. A value-list pick written then read back (a table-link row's first link
// moved between two entries, each with its local id and synchronised identity), with 0 and 3
// other live objects on the row (other windows on the record): through the facade, which
// hands the id it knows to every live object (KnowReference); through the class's setters and
// getters of the three columns, without it and with it.
//
// Needs the test cluster (see RemoteBenchSupport.h).
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataTextAccess.h"
#include "bench/RemoteBenchSupport.h"

namespace {

using remote_bench::Run;
using RecordHead = PgConfigurableWindowTableDataAccess;
using TextBank = PgConfigurableWindowTableDataTextAccess;
using TableBank = PgConfigurableWindowTableDataTableAccess;
using Content = PgConfigurableWindowTableContentAccess;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

const MyString kDefault;
constexpr int kSubTables = 3;     // per record, each with one text and one table-link row
constexpr int kRecords = 200;     // opened in turn
constexpr int kListEntries = 1000;

// kRecords records of table 3 (record i has the identity (1, 1, i) and entry_id i), each with
// its bank rows, each table-link row's first link on an entry of the list; one table-link
// list of kListEntries entries.
class Fixture : public remote_bench::Database {
public:
    Fixture()
    {
        const std::string n = std::to_string(kRecords);
        Run(direct, "INSERT INTO \"ConfigurableWindowTableData\" (\"TableId\", \"DbSyncFKBackupVersion\", "
                    "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") SELECT 3, 1, 1, i FROM generate_series(1, " + n + ") i");
        const char* banks[] = {"ConfigurableWindowTableDataText", "ConfigurableWindowTableDataTable"};
        for (const char* bank : banks)
            Run(direct, std::string("INSERT INTO \"") + bank + "\" (\"TableDataID_BV\", \"TableDataID_CID\", \"TableDataID_CEID\", "
                        "\"TableId\", \"SubTableId\") SELECT 1, 1, i, 3, s FROM generate_series(1, " + n + ") i, "
                        "generate_series(0, " + std::to_string(kSubTables - 1) + ") s ORDER BY i, s");
        Run(direct, "UPDATE \"ConfigurableWindowTableDataText\" SET \"TextEntries_0\" = 'Dupont', \"TextEntries_1\" = "
                    "'Jean-Fran\xC3\xA7ois', \"TextEntries_5\" = '12 rue de l''\xC3\x89glise'");
        Run(direct, "INSERT INTO \"ConfigurableWindowTableContent\" (\"TableId\", \"SubTableId\", \"SubTableIndex\", \"Name\", "
                    "\"Value\", \"DisplayOrder\") SELECT 3, 1, 0, 'Entr\xC3\xA9" "e ' || i, 'v' || i, " +
                        std::to_string(kListEntries) + " - i FROM generate_series(1, " + std::to_string(kListEntries) + ") i");
        Run(direct, "UPDATE \"ConfigurableWindowTableDataTable\" t SET \"TableEntries_0_BV\" = c.\"DbSyncFKBackupVersion\", "
                    "\"TableEntries_0_CID\" = c.\"DbSyncFKClientUniqueId\", \"TableEntries_0_CEID\" = c.\"DbSyncFKClientEntryId\" "
                    "FROM \"ConfigurableWindowTableContent\" c WHERE c.entry_id = 1 + t.entry_id % " + std::to_string(kListEntries));
        Run(direct, "ANALYZE");
    }
};

Fixture& Bench()
{
    static Fixture fixture;
    return fixture;
}

void BM_OpenRecord_Class(benchmark::State& state)
{
    Bench();
    int record = 0;
    for (auto _ : state) {
        const int id = 1 + (record++ % kRecords);
        RecordHead head{DbId(id), kDefault};
        const DbId identity = head.GetConfigurableWindowTableDataID();
        std::vector<std::unique_ptr<TextBank>> texts;
        std::vector<std::unique_ptr<TableBank>> links;
        for (int s = 0; s < kSubTables; ++s) {
            const auto textRows = TextBank::GetByTableDataID(Int64(identity.GetBackupVersion()), Int64(identity.GetClientID()),
                                                             Int32(identity.GetLocalId()), SubTableId::From(s), kDefault);
            for (uint32_t r = 0; r < textRows.GetSize(); ++r)
                texts.push_back(std::make_unique<TextBank>(textRows.GetElement(r).Id, kDefault));
            const auto linkRows = TableBank::GetByTableDataID(Int64(identity.GetBackupVersion()), Int64(identity.GetClientID()),
                                                              Int32(identity.GetLocalId()), SubTableId::From(s), kDefault);
            for (uint32_t r = 0; r < linkRows.GetSize(); ++r)
                links.push_back(std::make_unique<TableBank>(linkRows.GetElement(r).Id, kDefault));
        }
        if (texts.size() != kSubTables || links.size() != kSubTables)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(texts.front()->GetTextEntries_5());
    }
}

// The opening above through the remote-mode facades of the banks; `readValues`: then every
// table-link row's first link read, as the window's value-list entry reads it.
void OpenRecordByFacades(benchmark::State& state, bool readValues)
{
    using TextFacade = ConfigurableWindowTableDataTextAccessImpl;
    using TableFacade = ConfigurableWindowTableDataTableAccessImpl;
    Bench();
    UseRemoteDatabase = 1;
    int record = 0;
    for (auto _ : state) {
        const int id = 1 + (record++ % kRecords);
        RecordHead head{DbId(id), kDefault};
        const DbId identity = head.GetConfigurableWindowTableDataID();
        std::vector<std::unique_ptr<TextFacade>> texts;
        std::vector<std::unique_ptr<TableFacade>> links;
        for (int s = 0; s < kSubTables; ++s) {
            const auto textRows = TextFacade::GetByTableDataID(identity, SubTableId::From(s));
            for (uint32_t r = 0; r < textRows.GetSize(); ++r)
                texts.push_back(std::make_unique<TextFacade>(textRows.GetElement(r).Id));
            const auto linkRows = TableFacade::GetByTableDataID(identity, SubTableId::From(s));
            for (uint32_t r = 0; r < linkRows.GetSize(); ++r)
                links.push_back(std::make_unique<TableFacade>(linkRows.GetElement(r).Id));
        }
        if (texts.size() != kSubTables || links.size() != kSubTables)
            state.SkipWithError("wrong row count");
        if (readValues)
            for (const auto& link : links)
                benchmark::DoNotOptimize(link->GetTableEntries(SubTableIndex::From(0)).GetId());
        benchmark::DoNotOptimize(texts.front()->GetTextEntries(SubTableIndex::From(5)));
    }
    UseRemoteDatabase = 0;
}

void BM_OpenRecord_Facade(benchmark::State& state)
{
    OpenRecordByFacades(state, false);
}

void BM_OpenRecordReadValues_Facade(benchmark::State& state)
{
    OpenRecordByFacades(state, true);
}

// One row object's two statements: its identity, then the whole row parsed into texts.
std::vector<std::string> RawRow(PGconn* connection, const std::string& searchById, const std::string& load, const std::string& id)
{
    PGresult* result = PQexec(connection, (searchById + id + " ").c_str());
    benchmark::DoNotOptimize(std::strtoll(PQgetvalue(result, 0, 1), nullptr, 10));
    PQclear(result);
    result = PQexec(connection, (load + id).c_str());
    std::vector<std::string> values;
    for (int c = 0; c < PQnfields(result); ++c)
        values.emplace_back(PQgetvalue(result, 0, c));
    PQclear(result);
    return values;
}

std::string Prefix(const char* statement)
{
    const std::string text(statement);
    return text.substr(0, text.find("%s"));
}

void BM_OpenRecord_Raw(benchmark::State& state)
{
    PGconn* connection = Bench().direct;
    struct Table {
        std::string searchById, load, lookup;
    };
    const Table head{Prefix(RecordHead::Statements().searchByID), RecordHead::Statements().load, ""};
    const Table banks[] = {
        {Prefix(TextBank::Statements().searchByID), TextBank::Statements().load, "ConfigurableWindowTableDataText"},
        {Prefix(TableBank::Statements().searchByID), TableBank::Statements().load, "ConfigurableWindowTableDataTable"}};
    int record = 0;
    for (auto _ : state) {
        const std::string id = std::to_string(1 + (record++ % kRecords));
        const std::vector<std::string> headRow = RawRow(connection, head.searchById, head.load, id);
        const std::string& bv = headRow[2];
        const std::string& cid = headRow[3];
        const std::string& ceid = headRow[4];
        std::vector<std::vector<std::string>> rows;
        for (int s = 0; s < kSubTables; ++s)
            for (const Table& bank : banks) {
                PGresult* result = PQexec(connection, ("SELECT \"entry_id\" FROM \"" + bank.lookup + "\" WHERE \"TableDataID_BV\" = " + bv +
                                                       "  AND \"TableDataID_CID\" = " + cid + "  AND \"TableDataID_CEID\" = " + ceid +
                                                       "  AND \"SubTableId\" = " + std::to_string(s) + " ").c_str());
                std::vector<std::string> found;
                for (int r = 0; r < PQntuples(result); ++r)
                    found.emplace_back(PQgetvalue(result, r, 0));
                PQclear(result);
                for (const std::string& row : found)
                    rows.push_back(RawRow(connection, bank.searchById, bank.load, row));
            }
        if (rows.size() != 2 * kSubTables)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
}

void BM_SaveTextRow_Class(benchmark::State& state)
{
    Bench();
    TextBank row(DbId(1), kDefault);
    int round = 0;
    for (auto _ : state) {
        row.SetTextEntries_3(MyString("Note %d : l'ordonnance", round++));
        row.Save(false);
    }
}

void BM_SaveTextRow_Raw(benchmark::State& state)
{
    PGconn* connection = Bench().direct;
    int round = 0;
    for (auto _ : state) {
        const std::string text = remote_bench::Text(MyString("Note %d : l'ordonnance", round++).ToDbString(POSTGRESQL_STATEMENT));
        Run(connection, "UPDATE \"ConfigurableWindowTableDataText\" SET \"TextEntries_3\" = " + text + " WHERE entry_id = 1");
    }
}

void BM_ContentList_Class(benchmark::State& state)
{
    Bench();
    for (auto _ : state) {
        const auto list = Content::GetAll(TableId::From(3), SubTableId::From(1), SubTableIndex::From(0), kDefault);
        if (list.GetSize() != kListEntries)
            state.SkipWithError("wrong row count");
    }
}

void BM_ContentList_Raw(benchmark::State& state)
{
    PGconn* connection = Bench().direct;
    struct Entry {
        int id;
        std::string name, value;
        int order;
    };
    for (auto _ : state) {
        PGresult* result = PQexec(connection, "SELECT \"entry_id\", \"Name\", \"Value\", \"DisplayOrder\" FROM "
                                              "\"ConfigurableWindowTableContent\" WHERE \"TableId\" = 3  AND \"SubTableId\" = 1  "
                                              "AND \"SubTableIndex\" = 0  ORDER BY \"DisplayOrder\"");
        std::vector<Entry> list;
        list.reserve(PQntuples(result));
        for (int r = 0; r < PQntuples(result); ++r)
            list.push_back(Entry{std::atoi(PQgetvalue(result, r, 0)), PQgetvalue(result, r, 1), PQgetvalue(result, r, 2),
                                 std::atoi(PQgetvalue(result, r, 3))});
        PQclear(result);
        if (list.size() != kListEntries)
            state.SkipWithError("wrong row count");
    }
}

// Two entries of the list with their local ids and synchronised identities, as a value list's
// choices are.
std::vector<DbId> Choices()
{
    std::vector<DbId> choices;
    PGresult* result = PQexec(Bench().direct, "SELECT entry_id, \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
                                              "\"DbSyncFKClientEntryId\" FROM \"ConfigurableWindowTableContent\" "
                                              "WHERE entry_id IN (1, 2) ORDER BY entry_id");
    for (int r = 0; r < PQntuples(result); ++r)
        choices.emplace_back(true, std::atoi(PQgetvalue(result, r, 0)), 0u, std::strtoll(PQgetvalue(result, r, 1), nullptr, 10),
                             std::strtoll(PQgetvalue(result, r, 2), nullptr, 10), std::atoi(PQgetvalue(result, r, 3)));
    PQclear(result);
    return choices;
}

// The pick through the remote-mode facade: its write hands the value to the row's live objects.
void BM_WrittenPick_Facade(benchmark::State& state)
{
    using TableFacade = ConfigurableWindowTableDataTableAccessImpl;
    const std::vector<DbId> choices = Choices();
    UseRemoteDatabase = 1;
    {
        TableFacade row{DbId(1)};
        std::vector<std::unique_ptr<TableFacade>> others;
        for (int64_t i = 0; i < state.range(0); ++i)
            others.push_back(std::make_unique<TableFacade>(DbId(1)));
        if (choices.size() != 2)
            state.SkipWithError("no choices");
        int turn = 0;
        for (auto _ : state) {
            row.SetTableEntries(choices[turn ^= 1], SubTableIndex::From(0));
            benchmark::DoNotOptimize(row.GetTableEntries(SubTableIndex::From(0)).GetId());
        }
    }
    UseRemoteDatabase = 0;
}

// The same through the class: its three setters, then the getters; `know`: with the hand-over
// the facade adds (reference slot 1 is TableEntries_0).
void WrittenPickByClass(benchmark::State& state, bool know)
{
    const std::vector<DbId> choices = Choices();
    TableBank row(DbId(1), kDefault);
    std::vector<std::unique_ptr<TableBank>> others;
    for (int64_t i = 0; i < state.range(0); ++i)
        others.push_back(std::make_unique<TableBank>(DbId(1), kDefault));
    if (choices.size() != 2 || std::string(TableBank::Statements().referenceNames[1]) != "TableEntries_0_LocalId")
        state.SkipWithError("no choices, or not the reference slot");
    int turn = 0;
    for (auto _ : state) {
        const DbId& choice = choices[turn ^= 1];
        if (know)
            row.KnowReference(1, choice);
        row.SetTableEntries_0_BV(Int64(choice.GetBackupVersion()));
        row.SetTableEntries_0_CID(Int64(choice.GetClientID()));
        row.SetTableEntries_0_CEID(Int32(choice.GetLocalId()));
        benchmark::DoNotOptimize(row.GetTableEntries_0_BV());
        benchmark::DoNotOptimize(row.GetTableEntries_0_CID());
        benchmark::DoNotOptimize(row.GetTableEntries_0_CEID());
    }
}

void BM_WrittenPick_Class(benchmark::State& state)
{
    WrittenPickByClass(state, false);
}

void BM_WrittenPickKnown_Class(benchmark::State& state)
{
    WrittenPickByClass(state, true);
}

}  // namespace


BENCHMARK(BM_OpenRecord_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenRecord_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenRecord_Facade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenRecordReadValues_Facade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveTextRow_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveTextRow_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContentList_Class)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContentList_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrittenPick_Class)->ArgName("others")->Arg(0)->Arg(3);
BENCHMARK(BM_WrittenPickKnown_Class)->ArgName("others")->Arg(0)->Arg(3);
BENCHMARK(BM_WrittenPick_Facade)->ArgName("others")->Arg(0)->Arg(3);
