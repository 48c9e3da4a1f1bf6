#pragma once

// The set-up shared by the benchmarks that read a file through this system beside raw sqlite3.
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"

// A run's folders (with a data directory) and a read-only raw sqlite3 connection on one file
// of the data directory, made once for the run: `make` is given the file's path and leaves
// the file filled and flushed. The run is aborted when the file cannot be opened.
class RawFileSetting {
public:
    template <class Make>
    RawFileSetting(const std::string& prefix, const char* fileName, Make&& make) : m_folders(prefix, true)
    {
        const std::string file = (m_folders.DataDir() / fileName).string();
        make(file);
        if (sqlite3_open_v2(file.c_str(), &m_raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            std::abort();
    }
    RawFileSetting(const RawFileSetting&) = delete;
    RawFileSetting& operator=(const RawFileSetting&) = delete;
    // The connection goes before the folders that hold its file.
    ~RawFileSetting() { sqlite3_close_v2(m_raw); }

    sqlite3* Raw() const { return m_raw; }

private:
    BenchFolders m_folders;
    sqlite3* m_raw = nullptr;
};
