// SQLiteDataBase::ExecuteRangedRead: a large read in ranges of the main table's entry id, on
// several connections at once.

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/MyString.h"

namespace {

// A read is cut in this many ranges a connection, so that a connection whose thread runs
// slower than the others (a busier core) reads fewer of them; fewer ids than kRangeIds make no
// range of their own.
constexpr uint32_t kRangesPerPart = 4;
constexpr int64_t kRangeIds = 1000;

// The rows of one range as another connection's reading gave them, for a reader that takes
// them on the calling thread alone: each cell's text (NULL as "(null)") and, for an integer,
// its value.
class RangeRows : public DataBase::RowReader {
public:
    void Columns(uint32_t count, const char* const* names) override
    {
        m_names.assign(names, names + count);
    }
    void ReadRow(const DataBase::Cells& cells) override
    {
        for (uint32_t i = 0; i < cells.GetCount(); ++i) {
            // Asked before the text, which would convert the engine's integer.
            int64_t value = 0;
            const bool integer = cells.GetInteger(i, value);
            uint32_t length = 0;
            const char* text = cells.GetText(i, length);
            m_cells.push_back({m_texts.size(), length, integer, value});
            m_texts.append(text, static_cast<size_t>(length) + 1);
        }
    }
    // Hands every row to `reader`, as the engine would have.
    void HandTo(DataBase::RowReader& reader) const;

private:
    struct Cell {
        size_t offset;
        uint32_t length;
        bool integer;
        int64_t value;
    };
    class Shown;

    std::vector<std::string> m_names;
    // Every text followed by its zero byte.
    std::string m_texts;
    std::vector<Cell> m_cells;
};

class RangeRows::Shown : public DataBase::Cells {
public:
    explicit Shown(const RangeRows& rows) : Cells(static_cast<uint32_t>(rows.m_names.size())), m_rows(rows) {}
    void Show(size_t row) { m_first = row * GetCount(); }

    const char* GetText(uint32_t column, uint32_t& length) const override
    {
        const Cell& cell = m_rows.m_cells[m_first + column];
        length = cell.length;
        return m_rows.m_texts.data() + cell.offset;
    }
    bool GetInteger(uint32_t column, int64_t& value) const override
    {
        const Cell& cell = m_rows.m_cells[m_first + column];
        if (cell.integer)
            value = cell.value;
        return cell.integer;
    }

private:
    const RangeRows& m_rows;
    size_t m_first = 0;
};

void RangeRows::HandTo(DataBase::RowReader& reader) const
{
    const size_t count = m_names.empty() ? 0 : m_cells.size() / m_names.size();
    if (count == 0)
        return;
    std::vector<const char*> names;
    for (const std::string& name : m_names)
        names.push_back(name.c_str());
    reader.Columns(static_cast<uint32_t>(names.size()), names.data());
    Shown cells(*this);
    for (size_t row = 0; row < count; ++row) {
        cells.Show(row);
        reader.ReadRow(cells);
    }
}

// Hands the rows on to `target` until `stop` is set.
class UntilStopped : public DataBase::RowReader {
public:
    struct Stopped {};
    UntilStopped(DataBase::RowReader& target, const std::atomic<bool>& stop) : m_target(target), m_stop(stop) {}
    void Columns(uint32_t count, const char* const* names) override { m_target.Columns(count, names); }
    void ReadRow(const DataBase::Cells& cells) override
    {
        if (m_stop.load(std::memory_order_relaxed))
            throw Stopped();
        m_target.ReadRow(cells);
    }

private:
    DataBase::RowReader& m_target;
    const std::atomic<bool>& m_stop;
};

// `kept` made ready for `text` on `connection`: as it is when it was prepared for that text
// (SQLite prepares it again itself at its first step after a schema change), else prepared
// anew, the one before finalised. A failure leaves nothing kept and returns SQLite's status.
int PrepareKept(sqlite3* connection, const char* text, sqlite3_stmt*& kept, std::string& keptText)
{
    if (kept != nullptr && keptText == text)
        return SQLITE_OK;
    sqlite3_finalize(kept);
    kept = nullptr;
    keptText.clear();
    int status = sqlite3_prepare_v3(connection, text, -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr);
    if (status == SQLITE_OK && kept == nullptr)
        status = SQLITE_MISUSE;  // no statement in the text
    if (status != SQLITE_OK) {
        sqlite3_finalize(kept);
        kept = nullptr;
        return status;
    }
    keptText = text;
    return SQLITE_OK;
}

// `kept` made ready for its next read, SQLite's status of its last step returned; a statement
// whose last step failed is finalised, so that the next read prepares it anew.
int ReleaseKept(sqlite3_stmt*& kept, std::string& keptText)
{
    const int status = sqlite3_reset(kept);
    sqlite3_clear_bindings(kept);
    if (status != SQLITE_OK) {
        sqlite3_finalize(kept);
        kept = nullptr;
        keptText.clear();
    }
    return status;
}

// The connection's journal mode is the write-ahead log: a read held on this connection does
// not keep another from seeing a later commit. Asked of SQLite at every read, through a
// statement kept in `kept`: a mode set since, here or by another connection, is seen as soon
// as this connection has read since the change.
bool UsesWriteAheadLog(sqlite3* connection, sqlite3_stmt*& kept, std::string& keptText)
{
    bool wal = true;  // unknown: read alone
    if (PrepareKept(connection, "PRAGMA journal_mode", kept, keptText) != SQLITE_OK)
        return wal;
    if (sqlite3_step(kept) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(kept, 0));
        wal = mode == nullptr || sqlite3_stricmp(mode, "wal") == 0;
    }
    if (ReleaseKept(kept, keptText) != SQLITE_OK)
        wal = true;
    return wal;
}

}  // namespace

// Named, not anonymous: the engine's range connections (declared in its header) hold it.
namespace sqliteranges {

// The ranges of one read, claimed in id order by the threads of the other connections and by
// the calling thread, which takes range 0 and hands every range on in order. A thread that
// lands on a slower or busier core reads fewer of them instead of holding the caller.
struct RangeTable {
    // What a claimed range's thread gave; `done` under `mutex`, the rest the caller's once it
    // is set.
    struct Range {
        std::unique_ptr<DataBase::RowReader> into;
        bool own = false;
        bool complete = false;
        // Read on the calling thread's connection.
        bool here = false;
        bool done = false;
    };

    RangeTable(const char* partText, int64_t first, int64_t last, uint64_t span, uint32_t rangeCount,
               std::optional<uint64_t> hereForTests)
        : part(partText), low(first), high(last), width(span / rangeCount + (span % rangeCount != 0 ? 1 : 0)),
          count(rangeCount), readHereForTests(hereForTests), ranges(rangeCount)
    {
    }
    int64_t Low(uint32_t range) const { return static_cast<int64_t>(static_cast<uint64_t>(low) + range * width); }
    int64_t High(uint32_t range) const
    {
        return range + 1 == count ? high : static_cast<int64_t>(static_cast<uint64_t>(Low(range)) + width - 1);
    }
    // The next range nobody has claimed, `count` or more when none is left.
    uint32_t ClaimNext() { return next.fetch_add(1); }
    // True when `range` was the next unclaimed one and is now the caller's.
    bool Claim(uint32_t range)
    {
        uint32_t expected = range;
        return next.compare_exchange_strong(expected, range + 1);
    }
    void MarkDone(uint32_t range)
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            ranges[range].done = true;
        }
        doneOne.notify_one();
    }
    bool IsDone(uint32_t range)
    {
        std::lock_guard<std::mutex> hold(mutex);
        return ranges[range].done;
    }
    // Returns once the thread that claimed `range` is done with it.
    void WaitFor(uint32_t range)
    {
        std::unique_lock<std::mutex> hold(mutex);
        doneOne.wait(hold, [this, range] { return ranges[range].done; });
    }
    // Around each thread that claims ranges: counted before it starts, so that HoldFor never
    // waits for a range no thread is left to claim.
    void Serving()
    {
        std::lock_guard<std::mutex> hold(mutex);
        ++serving;
    }
    void Served()
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            --serving;
        }
        doneOne.notify_one();
    }
    // For SetRangesReadHereForTests: the other connections pass `range` on, to be read in turn
    // here.
    bool PassedOn(uint32_t range) const
    {
        return readHereForTests.has_value() && ((*readHereForTests >> range) & 1) != 0;
    }
    // For SetRangesReadHereForTests: returns once another thread is done with `range`, or none
    // is left to claim it.
    void HoldFor(uint32_t range)
    {
        std::unique_lock<std::mutex> hold(mutex);
        doneOne.wait(hold, [this, range] { return ranges[range].done || serving == 0; });
    }

    const char* const part;
    const int64_t low;
    const int64_t high;
    const uint64_t width;
    const uint32_t count;
    // At most 64 ranges (16 parts of 4), bit r for range r.
    const std::optional<uint64_t> readHereForTests;
    std::atomic<bool> stop{false};
    // Range 0 is the caller's from the start.
    std::atomic<uint32_t> next{1};
    std::vector<Range> ranges;

private:
    std::mutex mutex;
    std::condition_variable doneOne;
    // Under `mutex`.
    uint32_t serving = 0;
};

}  // namespace sqliteranges

using sqliteranges::RangeTable;

// One other connection with its kept statement and the thread that reads ranges of a table,
// kept waiting between reads: a thread started at each read waits for the scheduler's next
// period on a busy machine, where a waiting one that is woken runs at once.
struct SQLiteDataBase::RangeConnection {
    // Has the thread, started at the first read, claim ranges of `table` until none is left, a
    // range fails or `table.stop` is set; raises std::system_error, nothing started, when the
    // thread cannot be made. Only after Wait may the next one start.
    void Start(RangeTable& table)
    {
        if (!thread.joinable())
            thread = std::thread(&RangeConnection::Serve, this);
        std::lock_guard<std::mutex> hold(mutex);
        given = &table;
        wake.notify_one();
    }
    // Returns once the thread has stopped claiming ranges of the table started last.
    void Wait()
    {
        std::unique_lock<std::mutex> hold(mutex);
        done.wait(hold, [this] { return given == nullptr && !running; });
    }
    ~RangeConnection()
    {
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> hold(mutex);
                stop = true;
            }
            wake.notify_one();
            thread.join();
        }
        sqlite3_finalize(part);
        sqlite3_close(connection);
    }

    sqlite3* connection = nullptr;
    sqlite3_stmt* part = nullptr;
    std::string partText;

private:
    void Serve()
    {
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            wake.wait(hold, [this] { return stop || given != nullptr; });
            if (stop)
                return;
            RangeTable& table = *given;
            given = nullptr;
            running = true;
            hold.unlock();
            for (;;) {
                if (table.stop.load(std::memory_order_relaxed))
                    break;
                const uint32_t claimed = table.ClaimNext();
                if (claimed >= table.count)
                    break;
                RangeTable::Range& range = table.ranges[claimed];
                // Left incomplete: read again in its turn on the calling thread.
                if (table.PassedOn(claimed)) {
                    table.MarkDone(claimed);
                    continue;
                }
                ReadRangeApart(*this, table.part, table.Low(claimed), table.High(claimed), table.stop, *range.into,
                               range.complete);
                const bool complete = range.complete;
                table.MarkDone(claimed);
                // The caller reads a failed range again; the next ones are left to the others.
                if (!complete)
                    break;
            }
            table.Served();
            hold.lock();
            running = false;
            done.notify_one();
        }
    }

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    // Under `mutex`.
    RangeTable* given = nullptr;
    bool running = false;
    bool stop = false;
};

void SQLiteDataBase::RangeConnectionClose::operator()(RangeConnection* other) const noexcept
{
    // Idle between reads: every read waits for its ranges before it returns.
    delete other;
}

uint32_t SQLiteDataBase::DefaultRangedReadParts()
{
    return std::clamp(std::thread::hardware_concurrency(), 4u, 8u);
}

void SQLiteDataBase::ReadRangeApart(RangeConnection& other, const char* part, int64_t low, int64_t high,
                                    const std::atomic<bool>& stop, RowReader& into, bool& complete) noexcept
{
    complete = false;
    if (PrepareKept(other.connection, part, other.part, other.partText) != SQLITE_OK)
        return;
    bool stored = false;
    try {
        UntilStopped reader(into, stop);
        stored = sqlite3_bind_int64(other.part, 1, low) == SQLITE_OK &&
                 sqlite3_bind_int64(other.part, 2, high) == SQLITE_OK && ReadRows(other.part, reader);
    } catch (...) {
        stored = false;
    }
    // A failed step shows here.
    complete = ReleaseKept(other.part, other.partText) == SQLITE_OK && stored;
}

void SQLiteDataBase::ReadRangeHere(const MyString& part, int64_t low, int64_t high, RowReader& reader)
{
    if (PrepareKept(connection, part.GetCString(), partHere, partHereText) != SQLITE_OK)
        RaiseExecuteError(sqlite3_errmsg(connection), part, sqlite3_extended_errcode(connection));
    bool stored = false;
    try {
        stored = sqlite3_bind_int64(partHere, 1, low) == SQLITE_OK && sqlite3_bind_int64(partHere, 2, high) == SQLITE_OK &&
                 ReadRows(partHere, reader);
    } catch (...) {
        ReleaseKept(partHere, partHereText);
        throw;
    }
    if (ReleaseKept(partHere, partHereText) != SQLITE_OK)
        RaiseExecuteError(sqlite3_errmsg(connection), part, sqlite3_extended_errcode(connection));
    if (!stored)
        RaiseExecuteError(nullptr, part);
}

void SQLiteDataBase::ExecuteRangedRead(const RangedRead& read, RowReader& reader)
{
    TestAutoTransaction();
    SemaphoreHold guard(lock);
    rangesReadApart = 0;
    // Index 2 onwards names an attached database, which the other connections do not have.
    if (attached || inTransaction || sqlite3_get_autocommit(connection) == 0 || rangedReadParts < 2 ||
        sqlite3_db_name(connection, 2) != nullptr) {
        RunStatements(read.plain, &reader);
        return;
    }
    // The main table's lowest and highest id, read on this connection.
    const auto readBounds = [this, &read](int64_t& low, int64_t& high) {
        low = 0;
        high = -1;
        // Kept prepared like the range statement: SQLite prepares it again itself after a
        // schema change.
        if (PrepareKept(connection, read.bounds.GetCString(), boundsHere, boundsHereText) != SQLITE_OK)
            RaiseExecuteError(sqlite3_errmsg(connection), read.bounds, sqlite3_extended_errcode(connection));
        const int status = sqlite3_step(boundsHere);
        if (status == SQLITE_ROW && sqlite3_column_type(boundsHere, 0) == SQLITE_INTEGER &&
            sqlite3_column_type(boundsHere, 1) == SQLITE_INTEGER) {
            low = sqlite3_column_int64(boundsHere, 0);
            high = sqlite3_column_int64(boundsHere, 1);
        }
        if (ReleaseKept(boundsHere, boundsHereText) != SQLITE_OK)
            RaiseExecuteError(sqlite3_errmsg(connection), read.bounds, sqlite3_extended_errcode(connection));
    };
    const auto spanOf = [](int64_t low, int64_t high) {
        return high >= low ? static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1 : 0;
    };
    // A small table is read as before, with no transaction of its own: only the bounds are
    // asked first (the primary key's ends, no scan).
    int64_t low = 0;
    int64_t high = -1;
    readBounds(low, high);
    if (spanOf(low, high) < static_cast<uint64_t>(kRangedReadRows) || UsesWriteAheadLog(connection, journalModeHere, journalModeHereText)) {
        RunStatements(read.plain, &reader);
        return;
    }
    // This connection's read, held open until every range is read: no write commits meanwhile.
    if (sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseExecuteError(sqlite3_errmsg(connection), MyString("BEGIN"), sqlite3_extended_errcode(connection));
    // The connections whose threads claim ranges of this read, to wait for.
    std::vector<RangeConnection*> reading;
    // Outside the try, so that a failure joins the threads before the table they read into goes.
    std::unique_ptr<RangeTable> table;
    const auto waitAll = [&reading] {
        for (RangeConnection* other : reading)
            other->Wait();
        reading.clear();
    };
    try {
        // Again inside the held read: a write may have committed since.
        readBounds(low, high);
        const uint64_t span = spanOf(low, high);
        if (span < static_cast<uint64_t>(kRangedReadRows)) {
            RunStatements(read.plain, &reader);
        } else {
            // A thread for each part but the first: a few are enough to read a file at once.
            const uint32_t parts = std::min(rangedReadParts, 16u);
            // Several ranges a part, none of fewer than kRangeIds ids but one a part at least.
            const auto ranges = static_cast<uint32_t>(std::clamp<uint64_t>(
                span / static_cast<uint64_t>(kRangeIds), parts, static_cast<uint64_t>(parts) * kRangesPerPart));
            table = std::make_unique<RangeTable>(read.part.GetCString(), low, high, span, ranges,
                                                 rangesReadHereForTests);
            // Each range into a reader of the caller's own where it gives one, whichever thread
            // reads it, else each range read elsewhere copied for the caller's reader.
            for (uint32_t range = 0; range < ranges; ++range) {
                RangeTable::Range& each = table->ranges[range];
                each.into = reader.NewRangeReader();
                each.own = each.into != nullptr;
                if (!each.own && range > 0)
                    each.into = std::make_unique<RangeRows>();
            }
            const char* file = sqlite3_db_filename(connection, "main");
            rangeConnections.resize(parts - 1);
            for (auto& other : rangeConnections) {
                if (other == nullptr && file != nullptr && *file != '\0') {
                    // Read-only, without a busy timeout: a busy file is read here instead, at once.
                    // The program's SQL functions are left out on purpose: they build strings
                    // that are not safe on another thread, so a statement that calls one fails
                    // to prepare there and its range is read here.
                    // Without the connection's own mutex (SQLite's multi-thread mode): only its
                    // thread uses it between Start and Wait, and this thread only outside them,
                    // so each call of every row's cells need not lock it.
                    // Closed by its owner, opened or not.
                    std::unique_ptr<RangeConnection, RangeConnectionClose> opened(new RangeConnection);
                    // Pages read, never mapped: a file shrunk by another process or failing
                    // under a read is then an error of that range, where a mapped page past the
                    // end would raise SIGBUS in the process.
                    if (sqlite3_open_v2(file, &opened->connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                        nullptr) == SQLITE_OK)
                        other = std::move(opened);
                }
                if (other == nullptr)
                    continue;
                table->Serving();
                try {
                    other->Start(*table);
                    reading.push_back(other.get());
                } catch (const std::system_error&) {
                    // No thread: its share is claimed by the others and read here.
                    table->Served();
                }
            }
            // `range` read here in its turn and handed on the way a range read elsewhere is: into
            // a reader of the caller's own (a new one when a failed read filled the last), else
            // straight into the caller's reader.
            const auto readInTurn = [&](uint32_t range, bool failedBefore) {
                RangeTable::Range& turn = table->ranges[range];
                if (turn.own && failedBefore) {
                    turn.into = reader.NewRangeReader();
                    turn.own = turn.into != nullptr;
                }
                if (!turn.own) {
                    ReadRangeHere(read.part, table->Low(range), table->High(range), reader);
                    return;
                }
                ReadRangeHere(read.part, table->Low(range), table->High(range), *turn.into);
                reader.TakeRange(*turn.into);
            };
            // Each range handed on in order as soon as it is read, while the later ones are; one
            // that nobody has claimed yet (range 0 is this thread's) is read here. While the next
            // one is being read elsewhere, this thread reads a later one as the others do; a
            // failure there leaves it to be read again in its turn.
            for (uint32_t range = 0; range < ranges; ++range) {
                RangeTable::Range& apart = table->ranges[range];
                if (range > 0 && table->readHereForTests.has_value())
                    table->HoldFor(range);
                if (range == 0 || table->Claim(range)) {
                    readInTurn(range, false);
                } else {
                    while (!table->IsDone(range)) {
                        const uint32_t later = table->ClaimNext();
                        if (later >= ranges) {
                            table->WaitFor(range);
                            break;
                        }
                        RangeTable::Range& ahead = table->ranges[later];
                        ahead.here = true;
                        try {
                            ReadRangeHere(read.part, table->Low(later), table->High(later), *ahead.into);
                            ahead.complete = true;
                        } catch (...) {
                            ahead.complete = false;
                        }
                        table->MarkDone(later);
                    }
                    if (!apart.complete) {
                        readInTurn(range, true);
                    } else {
                        rangesReadApart += apart.here ? 0 : 1;
                        if (apart.own)
                            reader.TakeRange(*apart.into);
                        else
                            static_cast<const RangeRows&>(*apart.into).HandTo(reader);
                    }
                }
                // Given back as soon as handed on.
                apart.into.reset();
            }
            waitAll();
        }
    } catch (...) {
        if (table != nullptr)
            table->stop = true;
        waitAll();
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Only a read: its end cannot fail but for a busy rollback journal, which ROLLBACK ends too.
    if (sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
}
