#pragma once

// What the local-cache benchmarks share to make and fill their caches.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/MyFileSystemAccess.h"
#include "tests/ConfigurableWindow/Database/ReadyMadeConfiguration.h"

// "UPDATE TulvoSyncInfo ...": the synchronisation record of a cache made below, as this
// client's (by default application "Cabinet", backup version 7, client unique id 42).
inline std::string IdentityStatement(const char* application = "Cabinet", int64_t backupVersion = 7,
                                     int64_t clientUniqueId = 42)
{
    return std::string("UPDATE TulvoSyncInfo SET ApplicationName = '") + application +
           "', BackupVersion = " + std::to_string(backupVersion) +
           ", ClientUniqueId = " + std::to_string(clientUniqueId);
}

// Makes the local cache `file` by the creation script at `script`, empties its ready-made
// configuration (the benchmarks store their own tables, relations and windows, numbered from
// 1), then runs
// `statements`, all in one transaction on a connection of its own, closed again on return:
// nothing else may have the file open yet. The run is aborted when the script cannot be read.
inline void CreateCache(const char* script, const std::string& file,
                        const std::vector<std::string>& statements = {IdentityStatement()})
{
    std::FILE* in = std::fopen(script, "rb");
    if (in == nullptr)
        std::abort();
    std::string text;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, n);
    std::fclose(in);
    SQLiteDataBase creator(MyFileSystemAccess::GetFileName(MyString("%s", file.c_str())));
    creator.BeginTransaction();
    const auto run = [&creator](const std::string& statement) {
        creator.Execute(MyString::OfBytes(statement.data(), static_cast<uint32_t>(statement.size())));
    };
    run(text);
    run(kRemoveReadyMadeConfiguration);
    // Row ids start at 1 again, as the benchmarks' own rows expect.
    run("DELETE FROM sqlite_sequence WHERE name IN ('ConfigurableWindowTableType', 'ConfigurableWindowTableTypeText', "
        "'ConfigurableWindowRelationType', 'ConfigurableWindowWindowType', 'ConfigurableWindowWindowEntry', "
        "'ConfigurableWindowGUISizer')");
    for (const std::string& statement : statements)
        run(statement);
    creator.CommitTransaction();
}

// `sql` compiled on the raw connection `db`, beside which a benchmark times the engine; the run
// is aborted when it does not compile.
inline sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        std::abort();
    return statement;
}

// "WITH RECURSIVE n(i) ... INSERT INTO table (columns, synchronisation columns) SELECT values
// ...": one row for each i from `first` to `last`, the values written over i.
inline std::string FillStatement(const char* table, int first, int last, const std::string& columns,
                                 const std::string& values)
{
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(last) + ") INSERT INTO " + table + " (" + columns +
           ", DbSyncID, DbSyncLocallyDeleted, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId) "
           "SELECT " + values + ", -1, 0, 1, 2, i FROM n";
}

// Runs `fill` on `database` in one transaction with the triggers of `table` set aside
// (dropped before, made again after): filling then gives the same rows whatever form of the
// phonetic triggers a cache has, and does not pay for them (the statements write the keys
// directly). Returns the triggers as (name, sql) rows.
inline MyArray<MyArray<DataBase::result_t>> FillWithTriggersAside(SQLiteDataBase& database, const char* table,
                                                                  const std::string& fill)
{
    const MyArray<MyArray<DataBase::result_t>> triggers = database.Execute(
        MyString("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = '%s'", table));
    database.BeginTransaction();
    for (uint32_t t = 0; t < triggers.GetSize(); ++t) {
        database.Execute(MyString("DROP TRIGGER %s", triggers.GetElement(t).GetElement(0).value.GetCString()));
    }
    database.Execute(MyString("%s", fill.c_str()));
    for (uint32_t t = 0; t < triggers.GetSize(); ++t) {
        database.Execute(triggers.GetElement(t).GetElement(1).value);
    }
    database.CommitTransaction();
    return triggers;
}
