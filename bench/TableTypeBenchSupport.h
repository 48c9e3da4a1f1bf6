#pragma once

// What the configuration benchmarks share to store table types through the facades.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <wx/init.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"

// Stores the table type row of `table` named `name`, with `readOnly` read-only and `writable`
// writable sub-tables in each of its four banks.
inline void StoreTableType(ConfigurableWindow::TableId table, const MyString& name, int32_t readOnly, int32_t writable)
{
    ConfigurableWindowTableTypeAccess type;
    type.SetTableId(table);
    type.SetName(name);
    const ConfigurableWindow::SubTableId r = ConfigurableWindow::SubTableId::From(readOnly);
    const ConfigurableWindow::SubTableId w = ConfigurableWindow::SubTableId::From(writable);
    type.SetNbReadOnlyTextTables(r);
    type.SetNbWritableTextTables(w);
    type.SetNbWReadOnlyPhoneticTextTables(r);
    type.SetNbWritablePhoneticTextTables(w);
    type.SetNbReadOnlyTableTables(r);
    type.SetNbWritableTableTables(w);
    type.SetNbReadOnlyBufferTables(r);
    type.SetNbWritableBufferTables(w);
    type.Save(true);
}

// Stores one `Definition` row of `table` for each sub-table from -readOnly to writable - 1;
// `set(row, subTable)` fills the row's entries before it is saved.
template <class Definition, class Set>
void StoreDefinitionRows(ConfigurableWindow::TableId table, int32_t readOnly, int32_t writable, Set set)
{
    for (int32_t subTable = -readOnly; subTable < writable; ++subTable) {
        Definition row;
        row.SetTableId(table);
        row.SetSubTableId(ConfigurableWindow::SubTableId::From(subTable));
        set(row, subTable);
        row.Save(true);
    }
}

// The set-up of a benchmark on the records of one table type: the toolkit, a data directory
// (named after `folder`) whose local cache "Tulvo.db3" is made by the creation script `script`,
// the type row of `table` ("Patients", `readOnly` and `writable` sub-tables in each bank), and a
// raw sqlite3 connection of its own on the cache, beside which the benchmark times the engine.
class TableTypeCache {
public:
    TableTypeCache(const std::string& folder, const char* script, ConfigurableWindow::TableId table,
                   int32_t readOnly, int32_t writable)
        : m_folders(folder, true), m_file((m_folders.DataDir() / "Tulvo.db3").string())
    {
        CreateCache(script, m_file);
        StoreTableType(table, MyString("%s", "Patients"), readOnly, writable);
    }
    ~TableTypeCache()
    {
        if (m_raw != nullptr)
            sqlite3_close(m_raw);
    }
    TableTypeCache(const TableTypeCache&) = delete;
    TableTypeCache& operator=(const TableTypeCache&) = delete;

    // Opened at the first call, once the set-up has stored its rows through the facades; the
    // run is aborted when it cannot be.
    sqlite3* Raw()
    {
        if (m_raw == nullptr && sqlite3_open_v2(m_file.c_str(), &m_raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::abort();
        return m_raw;
    }

private:
    wxInitializer m_toolkit;
    BenchFolders m_folders;
    std::string m_file;
    sqlite3* m_raw = nullptr;
};
