#pragma once

// What the local-cache benchmarks share to fill their tables.
#include <string>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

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
