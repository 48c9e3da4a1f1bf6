#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "Utilities/Zip/ZipArchiveWriter.h"

// Deflates the small files of the archive ahead of libzip, in worker threads, in archive
// order, holding at most kAheadEntries results and about kAheadBytes of deflated data. The
// results are taken in archive order; one not reached yet is made by the caller itself.
class MyZipUtility::Output::Ahead {
public:
    explicit Ahead(const Output& out);
    ~Ahead();
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // The result for the slot at `position` (in the output's slots); the earlier ones are
    // released. Valid until the next call.
    const Deflated& Take(size_t position);

private:
    void Work();

    // Reads the file at `path` whole and deflates it into `result`, unless it is empty or
    // larger than kAheadLargest (whole stays false). `stream` may be null: nothing deflated.
    static void Make(const std::string& path, z_stream* stream, std::vector<unsigned char>& input, Deflated& result);

    const Output& m_out;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<size_t, Deflated> m_results;  // by position in the slots
    size_t m_next = 0;                     // the next position a worker takes
    uint64_t m_held = 0;                   // deflated bytes in m_results
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    std::unique_ptr<z_stream> m_ownStream;  // for the results made by Take
    std::vector<unsigned char> m_ownInput;
};
