// The table relations registry and the views of the local cache, on a cache made by the
// packaged creation script.
//
// Without KYL_VIEWS_BENCH: the construction of the registry from 500 table types and 2,000
// relations (the four types, one-to-many ones stored in an order that disagrees with the
// tables' own, so the cycle check has work) against raw sqlite3 reads of the same rows into
// plain records, in one run; DeleteTableEntry of a record with 1,000 dependants against the
// same reads and soft deletes by hand through raw sqlite3.
// With KYL_VIEWS_BENCH: GenerateViews on 200 configured tables with fields in two banks,
// parent links and association relations (reported alone).

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "ConfigurableWindow/src/Configuration/TableRelationBuilder.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/ViewGenerator.h"
#include "Utilities/MyFileSystemAccess.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"

namespace {

#ifdef KYL_VIEWS_BENCH
// The setting picks a relation's type as its number modulo 4, so 400 relations make 100 of each of
// the four types, spread over 200 tables.
constexpr int kTables = 200;
constexpr int kRelations = 400;
#else
// Tables take the ids 1 to 500 and relations 1 to 2000. The deletion benchmarks put their own
// tables and relation at 9001 and 9002, so these counts must stay below that.
constexpr int kTables = 500;
constexpr int kRelations = 2000;
#endif

// A fixed pseudo-random sequence, the same every run.
uint32_t Next(uint32_t& state)
{
    // The unsigned product wraps modulo 2^32, which is part of the sequence. The low bits of such
    // a generator repeat after short cycles, so the top 24 are returned. From the seed 12345 the
    // state becomes 87628868 and the result 342300.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The configuration, written through the facades once, before the benchmarks run.
class Setting {
public:
    // The constructor is private, so the one way to the configuration is through RunSetting, the
    // friend that may build it. Benchmarks call this before their timed loop, which keeps the
    // creation of the cache out of the figures.
    static Setting& Get() { return RunSetting<Setting>(); }
    std::string File() const { return (m_folders.DataDir() / "Tulvo.db3").string(); }

private:
    friend Setting& ::RunSetting<Setting>();
    // m_folders is initialised before the body runs, and File() takes its path from it, so the
    // path can already be used on the first line below.
    Setting() : m_folders("table-relation-bench", true)
    {
        // The creation script has to run before the first Save, since it makes the tables that the
        // facades write to.
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, File());
        using ConfigurableWindow::SubTableId;
        using ConfigurableWindow::SubTableIndex;
        using ConfigurableWindow::TableId;
        const bool views = kViews();
        uint32_t state = 12345;
        // One transaction spans the table rows and the relation rows, so the thousands of saves
        // share one commit instead of paying for one each.
        ConfigurableWindowTableTypeAccess::BeginTransaction();
        // Ids start at 1 without gaps, which lets the relations below draw an end as 1 plus a
        // remainder and still meet an existing table.
        for (int t = 1; t <= kTables; ++t) {
            ConfigurableWindowTableTypeAccess row;
            row.SetTableId(TableId::From(t));
            row.SetName(MyString("Table %d", t));
            // Display orders shuffle the tables against their ids: the registry meets them in
            // display order.
            row.SetDisplayOrder(Int32(static_cast<int32_t>(Next(state) % 100000)));
            // Without views a table announces no sub-tables and the loop goes on to the next one.
            // With views it announces one writable text and one read-only table sub-table, and the
            // two rows written below describe exactly these.
            row.SetNbWritableTextTables(SubTableId::From(views ? 1 : 0));
            row.SetNbReadOnlyTableTables(SubTableId::From(views ? 1 : 0));
            row.Save(true);
            if (!views)
                continue;
            // Describes the writable text sub-table under the id 0, with its entries 0 to 3 in
            // use.
            ConfigurableWindowTableTypeTextAccess text;
            text.SetTableId(TableId::From(t));
            text.SetSubTableId(SubTableId::From(0));
            const char* labels[] = {"Nom", "Prenom", "Adresse", "Ville"};
            for (uint32_t i = 0; i < 4; ++i) {
                text.SetTextEntriesUsed(Bool(true), SubTableIndex::From(i));
                text.SetTextEntriesLabels(MyString("%s", labels[i]), SubTableIndex::From(i));
            }
            text.Save(true);
            // The read-only sub-table goes under the id -1, where the writable one above has 0.
            // Its single entry is the link field of the table.
            ConfigurableWindowTableTypeTableAccess links;
            links.SetTableId(TableId::From(t));
            links.SetSubTableId(SubTableId::From(-1));
            links.SetTableEntriesUsed(Bool(true), SubTableIndex::From(0));
            links.SetTableEntriesLabels(MyString("Statut"), SubTableIndex::From(0));
            links.Save(true);
        }
        for (int r = 1; r <= kRelations; ++r) {
            // Types cycle with the relation number: 1, 2 and 3 give themselves and 4 gives 0, so
            // each type has a quarter of the relations.
            const int type = r % 4;
            // Both ends are drawn for every relation, whatever its type, so the sequence advances
            // by the same two steps each time. Types 0 and 2 keep the ends as drawn, even when
            // both are the same table.
            int from = 1 + static_cast<int>(Next(state) % kTables);
            int to = 1 + static_cast<int>(Next(state) % kTables);
            // One-to-many relations go from a lower id to a higher one: no cycle, and the
            // shuffled display orders disagree with about half of them.
            if (type == 1 || type == 3) {
                // A relation from a table to itself would already be a cycle, so the target moves
                // to the next id, wrapping at the end: 7 to 7 becomes 7 to 8. With 500 tables, 500
                // to 500 becomes 500 to 1, which the swap below turns into 1 to 500.
                if (from == to)
                    to = from % kTables + 1;
                if (from > to)
                    std::swap(from, to);
            }
            ConfigurableWindowRelationTypeAccess row;
            row.SetRelationId(ConfigurableWindow::RelationId::From(r));
            row.SetRelationType(ConfigurableWindow::RelationType::From(type));
            row.SetTable1Id(TableId::From(from));
            row.SetTable2Id(TableId::From(to));
            row.SetRelationFromName(MyString("Relation %d", r));
            row.SetRelationToName(MyString("Lien %d", r));
            row.Save(true);
        }
        ConfigurableWindowTableTypeAccess::CommitTransaction();
    }
    // A constant rather than an #ifdef around its use, so the constructor's code for the view
    // fields is compiled in both builds.
    static constexpr bool kViews()
    {
#ifdef KYL_VIEWS_BENCH
        return true;
#else
        return false;
#endif
    }

    BenchFolders m_folders;
};

#ifndef KYL_VIEWS_BENCH

// Each pass builds a complete registry and destroys it at the end of the loop body, so the time
// covers both construction and destruction.
void RegistryConstruction(benchmark::State& state)
{
    Setting::Get();
    // The facades' builders and tables are made once, as in the program.
    ConfigurableWindow::TableRelation::CheckTableExists(ConfigurableWindow::TableId::From(1));
    for (auto _ : state) {
        ConfigurableWindow::TableRelation::Builder builder;
        benchmark::DoNotOptimize(builder.relations.GetSize());
    }
    // A further registry, built after the timed loop, only supplies the sizes for the report.
    ConfigurableWindow::TableRelation::Builder check;
    state.counters["tables"] = check.tables.GetSize();
    state.counters["relations"] = check.relations.GetSize();
}
BENCHMARK(RegistryConstruction)->Unit(benchmark::kMillisecond);

// What the construction reads, alone: the two queries through the facades.
void FacadeReadsOfTheSameRows(benchmark::State& state)
{
    // The same rows are read here without building a registry, so the gap to RegistryConstruction
    // shows roughly what the builder adds to its reads.
    Setting::Get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConfigurableWindowTableTypeAccess::GetAll().GetSize());
        benchmark::DoNotOptimize(ConfigurableWindowRelationTypeAccess::GetAll().GetSize());
    }
}
BENCHMARK(FacadeReadsOfTheSameRows)->Unit(benchmark::kMillisecond);

// The records own their strings: the text pointer SQLite hands out is valid only until the
// statement is stepped or reset.
struct RawTable {
    int64_t id;
    int32_t table;
    std::string name;
};
struct RawRelation {
    int64_t id;
    int32_t relation, from, to, type;
    std::string fromName, toName;
};

// The text is fetched before its length because sqlite3_column_text may convert the value, and
// sqlite3_column_bytes then counts the converted bytes. A NULL column gives an empty string.
std::string Text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? std::string() : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

void RawReadsOfTheSameRows(benchmark::State& state)
{
    sqlite3* db = nullptr;
    // Setting::Get() is evaluated first and creates the file. A read-only open does not create a
    // missing one, it fails and ends the run.
    if (sqlite3_open_v2(Setting::Get().File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt* tables = nullptr;
    sqlite3_stmt* relations = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entry_id, TableId, Name FROM ConfigurableWindowTableType WHERE DbSyncLocallyDeleted == ? "
                       "ORDER BY DisplayOrder, entry_id",
                       -1, &tables, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT entry_id, RelationId, Table1Id, Table2Id, RelationType, RelationFromName, RelationToName FROM "
                       "ConfigurableWindowRelationType WHERE DbSyncLocallyDeleted == ? ORDER BY entry_id",
                       -1, &relations, nullptr);
    // The statements are compiled once before the loop. The time covers stepping through the rows,
    // copying them and growing and freeing the two vectors.
    for (auto _ : state) {
        std::vector<RawTable> tableRows;
        // SQLITE_STATIC makes SQLite keep the pointer without copying, which suits a literal that
        // lives as long as the program.
        sqlite3_bind_text(tables, 1, "0", -1, SQLITE_STATIC);
        while (sqlite3_step(tables) == SQLITE_ROW)
            tableRows.push_back(RawTable{sqlite3_column_int64(tables, 0), sqlite3_column_int(tables, 1), Text(tables, 2)});
        // A statement must be reset before it can be bound again, so without this the bind of the
        // next pass would be refused.
        sqlite3_reset(tables);
        std::vector<RawRelation> relationRows;
        sqlite3_bind_text(relations, 1, "0", -1, SQLITE_STATIC);
        while (sqlite3_step(relations) == SQLITE_ROW)
            relationRows.push_back(RawRelation{sqlite3_column_int64(relations, 0), sqlite3_column_int(relations, 1),
                                               sqlite3_column_int(relations, 2), sqlite3_column_int(relations, 3),
                                               sqlite3_column_int(relations, 4), Text(relations, 5), Text(relations, 6)});
        sqlite3_reset(relations);
        benchmark::DoNotOptimize(tableRows.data());
        benchmark::DoNotOptimize(relationRows.data());
    }
    // Statements go before their connection: sqlite3_close refuses to close while any of them is
    // still open.
    sqlite3_finalize(tables);
    sqlite3_finalize(relations);
    sqlite3_close(db);
}
BENCHMARK(RawReadsOfTheSameRows)->Unit(benchmark::kMillisecond);

// --- deleting a record with its dependants ---------------------------------------------------

constexpr int kDependants = 1000;
// These ids lie beyond those of the registry's configuration, so nothing collides. The SQL and the
// Head() calls in RawFamilies repeat 9001 and 9002 as plain numbers and must change together with
// these constants.
const ConfigurableWindow::TableId kParents = ConfigurableWindow::TableId::From(9001);
const ConfigurableWindow::TableId kChildren = ConfigurableWindow::TableId::From(9002);
constexpr int32_t kFamily = 9001;  // the 1 -> * relation from the parents to the children

// The two tables and their relation beside the registry's configuration: the parents without
// fields, the children with one writable text sub-table (so each has a text row).
class Families {
public:
    // The rows are added once, on the first call, by whichever deletion benchmark runs first. In
    // the library's default order the registry benchmarks come earlier and do not see them.
    static Families& Get()
    {
        static Families families;
        return families;
    }

private:
    Families()
    {
        // The toolkit lives to the end of the process: the history cache's timer, made by the
        // first bank row saved, goes with the singletons, after every static object.
        static wxInitializer* const toolkit = new wxInitializer;
        (void)toolkit;
        // The cache and its tables must exist before the rows below can be added to them.
        Setting::Get();
        ConfigurableWindow::TableRelation::CheckTableExists(kParents);
        ConfigurableWindowTableTypeAccess::BeginTransaction();
        for (const auto& table : {kParents, kChildren}) {
            ConfigurableWindowTableTypeAccess row;
            row.SetTableId(table);
            row.SetName(MyString("Famille %d", static_cast<int>(table.Val())));
            row.SetNbWritableTextTables(ConfigurableWindow::SubTableId::From(table == kChildren ? 1 : 0));
            row.Save(true);
        }
        // The children's only field is entry 0 of text sub-table 0. MakeFamily fills the same
        // entry, and the raw insert writes it as TextEntries_0.
        ConfigurableWindowTableTypeTextAccess text;
        text.SetTableId(kChildren);
        text.SetSubTableId(ConfigurableWindow::SubTableId::From(0));
        text.SetTextEntriesUsed(Bool(true), ConfigurableWindow::SubTableIndex::From(0));
        text.SetTextEntriesLabels(MyString("Nom"), ConfigurableWindow::SubTableIndex::From(0));
        text.Save(true);
        ConfigurableWindowRelationTypeAccess relation;
        relation.SetRelationId(ConfigurableWindow::RelationId::From(kFamily));
        relation.SetRelationType(ConfigurableWindow::TableRelation::OneToMany);
        relation.SetTable1Id(kParents);
        relation.SetTable2Id(kChildren);
        relation.Save(true);
        ConfigurableWindowTableTypeAccess::CommitTransaction();
    }
};

// A parent with kDependants children linked to it, written through the record access and the
// link facade (the link upkeep runs for each) in one transaction.
DbId MakeFamily()
{
    ConfigurableWindowTableDataAccess::BeginTransaction();
    ConfigurableWindowDataAccess parent(kParents, DbId(DbId::NEW_ID), true);
    parent.Save(true, true);
    // The record starts with the NEW_ID placeholder, so the id that the links need is read after
    // the save.
    const DbId id = parent.GetConfigurableWindowData();
    for (int i = 0; i < kDependants; ++i) {
        ConfigurableWindowDataAccess child(kChildren, DbId(DbId::NEW_ID), true);
        child.SetTextEntries(MyString("Enfant %d", i), ConfigurableWindow::SubTableId::From(0),
                             ConfigurableWindow::SubTableIndex::From(0));
        // The child is saved before its link, which refers to the id the child gets here. A family
        // thus comes to 1,001 records and 1,000 links.
        child.Save(true, true);
        ConfigurableWindowRelationDataAccess link;
        link.SetRelationId(ConfigurableWindow::RelationId::From(kFamily));
        link.SetTable1(id);
        link.SetTable2(child.GetConfigurableWindowData());
        link.Save(true);
    }
    ConfigurableWindowTableDataAccess::CommitTransaction();
    return id;
}

void DeleteTableEntryOfARecordWith1000Dependants(benchmark::State& state)
{
    Families::Get();
    for (auto _ : state) {
        // Deleting uses the family up, so each pass needs a new one, and its creation is kept out
        // of the measured time.
        state.PauseTiming();
        const DbId parent = MakeFamily();
        state.ResumeTiming();
        ConfigurableWindow::TableRelation::DeleteTableEntry(parent);
    }
    state.counters["dependants"] = kDependants;
}
// The fixed count limits the costly unmeasured inserts, since the library would otherwise repeat
// until enough time had been measured. The raw benchmark uses the same count, so both work through
// the same number of families.
BENCHMARK(DeleteTableEntryOfARecordWith1000Dependants)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same work by hand on a connection of its own: a family inserted as the facades store it,
// then in one transaction the reads the deletion makes (the parent's links, per child its
// links both ways and its text row) and the same soft deletes (text row, head, link; the
// parent last).
class RawFamilies {
public:
    RawFamilies()
    {
        if (sqlite3_open(Setting::Get().File().c_str(), &db) != SQLITE_OK)
            std::abort();
        // The facades work on the same file, so a lock held elsewhere is waited for up to ten
        // seconds instead of failing at once, which would abort the run.
        sqlite3_busy_timeout(db, 10000);
        // The order must match the enum below, whose values index the prepared statements. Rows
        // are identified by three numbers, of which 7 and 42 are fixed in the inserts and the
        // reads alike, so only the entry id is bound. A head's own entry id is unknown until it is
        // inserted, hence the -1 that the second statement replaces.
        const char* texts[] = {
            // inserts
            "INSERT INTO ConfigurableWindowTableData (TableId, DbSyncID, DbSyncDeleted, DbSyncRemovedFromServer, "
            "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
            "DbSyncFKClientEntryId) VALUES (?, -1, 0, 0, 0, 0, 1, 7, 42, -1) RETURNING entry_id",
            "UPDATE ConfigurableWindowTableData SET DbSyncFKClientEntryId = entry_id WHERE entry_id = ?",
            "INSERT INTO ConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, "
            "TextEntries_0, DbSyncID, DbSyncDeleted, DbSyncRemovedFromServer, DbSyncShallDelete, DbSyncLocallyDeleted, "
            "DbSyncLocallyModified, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId) VALUES "
            "(7, 42, ?, 9002, 0, 'Enfant', -1, 0, 0, 0, 0, 1, 7, 42, -1)",
            "INSERT INTO ConfigurableWindowRelationData (RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, "
            "Table2_CEID, DbSyncID, DbSyncDeleted, DbSyncRemovedFromServer, DbSyncShallDelete, DbSyncLocallyDeleted, "
            "DbSyncLocallyModified, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId) VALUES "
            "(9001, 7, 42, ?, 7, 42, ?, -1, 0, 0, 0, 0, 1, 7, 42, -1)",
            // the deletion's reads
            "SELECT entry_id, RelationId, Table2_BV, Table2_CID, Table2_CEID FROM ConfigurableWindowRelationData WHERE "
            "DbSyncLocallyDeleted == 0 AND Table1_BV == 7 AND Table1_CID == 42 AND Table1_CEID == ? ORDER BY "
            "DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, entry_id",
            "SELECT entry_id, RelationId FROM ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted == 0 AND Table2_BV == 7 "
            "AND Table2_CID == 42 AND Table2_CEID == ? ORDER BY DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
            "DbSyncFKClientEntryId, entry_id",
            "SELECT entry_id, TextEntries_0 FROM ConfigurableWindowTableDataText WHERE DbSyncLocallyDeleted == 0 AND "
            "TableDataID_BV == 7 AND TableDataID_CID == 42 AND TableDataID_CEID == ? AND SubTableId == 0",
            // the soft deletes
            "UPDATE ConfigurableWindowTableDataText SET DbSyncShallDelete = 1, DbSyncLocallyDeleted = 1 WHERE entry_id = ?",
            "UPDATE ConfigurableWindowTableData SET DbSyncShallDelete = 1, DbSyncLocallyDeleted = 1 WHERE entry_id = ?",
            "UPDATE ConfigurableWindowRelationData SET DbSyncShallDelete = 1, DbSyncLocallyDeleted = 1 WHERE entry_id = ?",
        };
        for (const char* text : texts) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK)
                std::abort();
            statements.push_back(statement);
        }
    }
    // The statements are finalized first, because the connection cannot be closed while they are
    // open.
    ~RawFamilies()
    {
        for (sqlite3_stmt* statement : statements)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // Writes one parent and, per child, a head, a text row and a link, then returns the parent's
    // entry id for Delete().
    int64_t Insert()
    {
        Exec("BEGIN");
        const int64_t parent = Head(9001);
        for (int i = 0; i < kDependants; ++i) {
            const int64_t child = Head(9002);
            Run(kInsertText, child);
            // The link takes two values: the parent is bound here at position 1, and Run binds the
            // child at position 2 and executes. For parent 10 and child 11 the row links 10 to 11.
            sqlite3_bind_int64(statements[kInsertLink], 1, parent);
            Run(kInsertLink, child, 2);
        }
        Exec("COMMIT");
        return parent;
    }
    // For 1,000 children this makes 3,002 reads (the parent's links both ways, three per child)
    // and 3,001 updates (three per child, one for the parent), all in one transaction.
    void Delete(int64_t parent)
    {
        Exec("BEGIN");
        // The links are collected before anything is changed. The loop below runs the kFrom
        // statement again for each child, which would disturb a cursor still open on it, and it
        // updates the table being read.
        std::vector<std::pair<int64_t, int64_t>> links;
        sqlite3_stmt* from = Bound(kFrom, parent);
        // Column 0 is the link's own entry id and column 4 the entry id of the child it leads to.
        while (sqlite3_step(from) == SQLITE_ROW)
            links.emplace_back(sqlite3_column_int64(from, 0), sqlite3_column_int64(from, 4));
        sqlite3_reset(from);
        for (const auto& [link, child] : links) {
            // A child made by Insert() has no links of its own to follow and one link from its
            // parent, so these two reads find no row and one row.
            Drain(kFrom, child);
            Drain(kTo, child);
            sqlite3_stmt* text = Bound(kText, child);
            // Without a text row the id becomes -1. The update then normally matches nothing and
            // still ends with SQLITE_DONE, so Run() does not abort.
            const int64_t textRow = sqlite3_step(text) == SQLITE_ROW ? sqlite3_column_int64(text, 0) : -1;
            sqlite3_reset(text);
            Run(kDeleteText, textRow);
            Run(kDeleteHead, child);
            Run(kDeleteLink, link);
        }
        Drain(kTo, parent);
        Run(kDeleteHead, parent);
        Exec("COMMIT");
    }

private:
    // The values are positions in the constructor's list of SQL texts. A statement added or moved
    // there needs the same change here.
    enum { kInsertHead, kStampHead, kInsertText, kInsertLink, kFrom, kTo, kText, kDeleteText, kDeleteHead, kDeleteLink };
    void Exec(const char* sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    }
    // Positions count from 1, as in SQLite. The statement must have been reset since its last use.
    // The caller steps it and resets it again.
    sqlite3_stmt* Bound(int which, int64_t value, int position = 1)
    {
        sqlite3_stmt* statement = statements[which];
        sqlite3_bind_int64(statement, position, value);
        return statement;
    }
    // Meant for statements that return no rows, as anything but SQLITE_DONE aborts. The insert of
    // a head returns a row and therefore has its own path in Head().
    void Run(int which, int64_t value, int position = 1)
    {
        sqlite3_stmt* statement = Bound(which, value, position);
        if (sqlite3_step(statement) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(statement);
    }
    // Reads the result to its end and discards it, so that the cost of the query is paid although
    // its rows are not needed.
    void Drain(int which, int64_t value)
    {
        sqlite3_stmt* statement = Bound(which, value);
        while (sqlite3_step(statement) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
    }
    int64_t Head(int64_t table)
    {
        sqlite3_stmt* insert = Bound(kInsertHead, table);
        // The RETURNING clause makes the insert deliver a row with the new id. SQLite has
        // completed the insert by the time that row arrives, so resetting right after it loses
        // nothing.
        if (sqlite3_step(insert) != SQLITE_ROW)
            std::abort();
        const int64_t id = sqlite3_column_int64(insert, 0);
        sqlite3_reset(insert);
        Run(kStampHead, id);
        return id;
    }

    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
};

void RawSoftDeletesOfTheSameRecords(benchmark::State& state)
{
    Families::Get();
    // Made outside the loop, so opening the connection and compiling the statements are not
    // measured.
    RawFamilies raw;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t parent = raw.Insert();
        state.ResumeTiming();
        raw.Delete(parent);
    }
    state.counters["dependants"] = kDependants;
}
BENCHMARK(RawSoftDeletesOfTheSameRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

#else

void GenerateViews(benchmark::State& state)
{
    Setting::Get();
    for (auto _ : state) {
        try {
            ConfigurableWindow::ViewGenerator::GenerateViews();
        } catch (const MyException& e) {
            // An exception marks the benchmark as failed with its message. The loop must then be
            // left by hand, as SkipWithError does not end it.
            state.SkipWithError(e.GetDescription().GetCString());
            break;
        }
    }
    state.counters["tables"] = kTables;
}
BENCHMARK(GenerateViews)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
