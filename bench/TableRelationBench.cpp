// The table relations registry and the views of the local cache, on a cache made by the
// packaged creation script.
//
// Without KYL_VIEWS_BENCH: the construction of the registry from 500 table types and 2,000
// relations (the four types, one-to-many ones stored in an order that disagrees with the
// tables' own, so the cycle check has work) against raw sqlite3 reads of the same rows into
// plain records, in one run.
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

#include "ConfigurableWindow/src/Configuration/TableRelationBuilder.h"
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
constexpr int kTables = 200;
constexpr int kRelations = 400;
#else
constexpr int kTables = 500;
constexpr int kRelations = 2000;
#endif

// A fixed pseudo-random sequence, the same every run.
uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The configuration, written through the facades once, before the benchmarks run.
class Setting {
public:
    static Setting& Get()
    {
        try {
            static Setting setting;
            return setting;
        } catch (const MyException& e) {
            std::fprintf(stderr, "%s\n", e.GetDescription().GetCString());
            std::abort();
        }
    }
    std::string File() const { return (m_folders.DataDir() / "Tulvo.db3").string(); }

private:
    Setting() : m_folders("table-relation-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, File());
        using ConfigurableWindow::SubTableId;
        using ConfigurableWindow::SubTableIndex;
        using ConfigurableWindow::TableId;
        const bool views = kViews();
        uint32_t state = 12345;
        ConfigurableWindowTableTypeAccess::BeginTransaction();
        for (int t = 1; t <= kTables; ++t) {
            ConfigurableWindowTableTypeAccess row;
            row.SetTableId(TableId::From(t));
            row.SetName(MyString("Table %d", t));
            // Display orders shuffle the tables against their ids: the registry meets them in
            // display order.
            row.SetDisplayOrder(Int32(static_cast<int32_t>(Next(state) % 100000)));
            row.SetNbWritableTextTables(SubTableId::From(views ? 1 : 0));
            row.SetNbReadOnlyTableTables(SubTableId::From(views ? 1 : 0));
            row.Save(true);
            if (!views)
                continue;
            ConfigurableWindowTableTypeTextAccess text;
            text.SetTableId(TableId::From(t));
            text.SetSubTableId(SubTableId::From(0));
            const char* labels[] = {"Nom", "Prenom", "Adresse", "Ville"};
            for (uint32_t i = 0; i < 4; ++i) {
                text.SetTextEntriesUsed(Bool(true), SubTableIndex::From(i));
                text.SetTextEntriesLabels(MyString("%s", labels[i]), SubTableIndex::From(i));
            }
            text.Save(true);
            ConfigurableWindowTableTypeTableAccess links;
            links.SetTableId(TableId::From(t));
            links.SetSubTableId(SubTableId::From(-1));
            links.SetTableEntriesUsed(Bool(true), SubTableIndex::From(0));
            links.SetTableEntriesLabels(MyString("Statut"), SubTableIndex::From(0));
            links.Save(true);
        }
        for (int r = 1; r <= kRelations; ++r) {
            const int type = r % 4;
            int from = 1 + static_cast<int>(Next(state) % kTables);
            int to = 1 + static_cast<int>(Next(state) % kTables);
            // One-to-many relations go from a lower id to a higher one: no cycle, and the
            // shuffled display orders disagree with about half of them.
            if (type == 1 || type == 3) {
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

void RegistryConstruction(benchmark::State& state)
{
    Setting::Get();
    // The facades' builders and tables are made once, as in the program.
    ConfigurableWindow::TableRelation::CheckTableExists(ConfigurableWindow::TableId::From(1));
    for (auto _ : state) {
        ConfigurableWindow::TableRelation::Builder builder;
        benchmark::DoNotOptimize(builder.relations.GetSize());
    }
    ConfigurableWindow::TableRelation::Builder check;
    state.counters["tables"] = check.tables.GetSize();
    state.counters["relations"] = check.relations.GetSize();
}
BENCHMARK(RegistryConstruction)->Unit(benchmark::kMillisecond);

// What the construction reads, alone: the two queries through the facades.
void FacadeReadsOfTheSameRows(benchmark::State& state)
{
    Setting::Get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConfigurableWindowTableTypeAccess::GetAll().GetSize());
        benchmark::DoNotOptimize(ConfigurableWindowRelationTypeAccess::GetAll().GetSize());
    }
}
BENCHMARK(FacadeReadsOfTheSameRows)->Unit(benchmark::kMillisecond);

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

std::string Text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? std::string() : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

void RawReadsOfTheSameRows(benchmark::State& state)
{
    sqlite3* db = nullptr;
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
    for (auto _ : state) {
        std::vector<RawTable> tableRows;
        sqlite3_bind_text(tables, 1, "0", -1, SQLITE_STATIC);
        while (sqlite3_step(tables) == SQLITE_ROW)
            tableRows.push_back(RawTable{sqlite3_column_int64(tables, 0), sqlite3_column_int(tables, 1), Text(tables, 2)});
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
    sqlite3_finalize(tables);
    sqlite3_finalize(relations);
    sqlite3_close(db);
}
BENCHMARK(RawReadsOfTheSameRows)->Unit(benchmark::kMillisecond);

#else

void GenerateViews(benchmark::State& state)
{
    Setting::Get();
    for (auto _ : state) {
        try {
            ConfigurableWindow::ViewGenerator::GenerateViews();
        } catch (const MyException& e) {
            state.SkipWithError(e.GetDescription().GetCString());
            break;
        }
    }
    state.counters["tables"] = kTables;
}
BENCHMARK(GenerateViews)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
