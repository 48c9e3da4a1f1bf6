/*
 * Supplies the engine-independent half of the database layer: default row delivery built on
 * Execute, the wording of failures, the flush list and the decision whether a row's pending
 * changes are held back. HoldsRow is the centre of that last part: it asks the thread's snapshot
 * first, then its pass, then the installed hold function. A snapshot or pass registers itself in a
 * thread-local pointer for its lifetime and answers from a HeldRowSet built from the lister's
 * rows. The hold and the lister therefore have to be installed before the flushes that depend on
 * them, since without them nothing is held.
 */
#include "ConfigurableWindow/src/Database/DataBase.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/thread.h>

#include "Utilities/Callback.h"
#include "Utilities/MyStaticInitialisator.h"

class DataBase::DataBaseFactory : public CallbackHandler {};

namespace {

const uint32_t kDataBaseFactoryId = MyStaticInitialisator::GetUniqueIdentifier();

// The handler has no lock of its own; registrations can come from any thread that builds a
// remote table state while another flushes.
std::recursive_mutex& FlushListLock()
{
    // Recursive because Flush keeps it locked while callbacks run, and a callback may itself
    // register, unregister or flush on the same thread; a plain mutex would deadlock there.
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

const char* const* DataBase::Cells::GetTexts() const
{
    uint32_t length = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        m_texts[i] = GetText(i, length);
    return m_texts.data();
}

bool DataBase::Cells::GetInteger(uint32_t column, int64_t& value) const
{
    uint32_t length = 0;
    const char* text = GetText(column, length);
    return ReadInteger(text, length, value);
}

void DataBase::RowReader::Row(uint32_t, const char* const*) {}

void DataBase::RowReader::ReadRow(const Cells& cells)
{
    Row(cells.GetCount(), cells.GetTexts());
}

namespace {

// The cells of one row of Execute's result.
class ArrayCells : public DataBase::Cells {
public:
    // Keeps a reference to the row, so the array must outlive this object; ExecuteRows passes it
    // as a temporary for the length of one ReadRow call.
    explicit ArrayCells(const MyArray<DataBase::result_t>& row) : Cells(row.GetSize()), m_row(row) {}

    const char* GetText(uint32_t column, uint32_t& length) const override
    {
        const MyString& value = m_row.GetElement(column).value;
        length = static_cast<uint32_t>(std::strlen(value.GetCString()));
        return value.GetCString();
    }

private:
    const MyArray<DataBase::result_t>& m_row;
};

}  // namespace

DataBase::Failure::Words DataBase::Failure::WordsFor(Kind kind) noexcept
{
    const char* const reported = "La base de donnees a signale une erreur";
    switch (kind) {
    case Kind::Rejected:
        return {"Refused by the database", "La base de donnees a refuse le changement", nullptr};
    case Kind::DiskFull:
        return {"Disk full", "Le disque est plein", "Liberez de la place puis reessayez."};
    case Kind::InputOutput:
        return {"Input/output error", "Le disque n'a pas pu etre lu ou ecrit", nullptr};
    case Kind::Busy:
        return {"Locked by another connection", "Cette fiche est en cours d'enregistrement par un autre programme",
                "Reessayez dans un moment."};
    case Kind::Unreachable:
        return {"Server out of reach", "Le serveur ne peut pas etre joint",
                "Le programme se reconnecte des que le serveur repond."};
    case Kind::OutcomeUnknown:
        return {"Commit outcome unknown", reported, nullptr};
    case Kind::Cancelled:
        return {"Cancelled by the server", "Le serveur a mis trop de temps a repondre", "Reessayez dans un moment."};
    case Kind::RolledBack:
        return {"Rolled back by the server", reported, nullptr};
    case Kind::Removed:
        return {"Record removed elsewhere", reported, nullptr};
    // Leaves the switch for the general wording below, which also serves a value outside the
    // enumeration.
    case Kind::Engine:
        break;
    }
    return {"Database error", reported, nullptr};
}

bool DataBase::ReadInteger(const char* text, uint32_t length, int64_t& value)
{
    int64_t read = 0;
    const std::from_chars_result result = std::from_chars(text, text + length, read);
    // Both tests are needed: "12a" parses as 12 but stops before the end, while an empty text,
    // "(null)" or 9223372036854775808 sets an error code. The result goes through a local so that
    // a failure leaves the caller's value as it was.
    if (result.ec != std::errc() || result.ptr != text + length)
        return false;
    value = read;
    return true;
}

void DataBase::ExecuteRows(const MyString& statement, RowReader& reader)
{
    const MyArray<MyArray<result_t>> rows = Execute(statement);
    // Points into the strings of the result array above, which therefore has to live until the
    // loop ends.
    std::vector<const char*> names;
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        const MyArray<result_t>& row = rows.GetElement(r);
        // The rows of several statements are not distinguished: new names start a new statement.
        bool same = r > 0 && names.size() == row.GetSize();
        // Compares by content, since each row carries its own copies of the names. Rows named ID,
        // Name followed by rows named ID, Count make Columns run twice, the second time just
        // before the first ID, Count row.
        for (uint32_t i = 0; same && i < row.GetSize(); ++i)
            same = std::strcmp(names[i], row.GetElement(i).name.GetCString()) == 0;
        if (!same) {
            names.clear();
            for (uint32_t i = 0; i < row.GetSize(); ++i)
                names.push_back(row.GetElement(i).name.GetCString());
            reader.Columns(row.GetSize(), names.data());
        }
        reader.ReadRow(ArrayCells(row));
    }
}

DataBase::DataBaseFactory& DataBase::GetDefaultFactory()
{
    return MyStaticInitialisator::GetContainer<DataBaseFactory>(kDataBaseFactoryId,
                                                                "DataBase::DataBaseFactory");
}

namespace {

std::atomic<DataBase::RowHold_t> rowHold{nullptr};
std::atomic<DataBase::HeldRowsLister_t> heldRowsLister{nullptr};
thread_local const DataBase::HeldRowsSnapshot* threadSnapshot = nullptr;
thread_local DataBase::HeldRowsPass* threadPass = nullptr;

// How long a thread waits for the GUI thread's list before it holds every row instead.
constexpr auto kListWait = std::chrono::seconds(3);
// A list asked of the GUI thread that it has not made yet: a busy GUI thread (one waiting for
// the asking thread, at the program's end) is not waited for again until it answers.
std::atomic<bool> listUnanswered{false};

// The GUI thread's answer, shared with the waiting thread (which may have stopped waiting).
struct ListAnswer {
    std::mutex lock;
    std::condition_variable done;
    // Set even when the lister raised, so the waiting thread wakes at once; the next flag tells
    // whether the rows can be used.
    bool answered = false;
    bool listed = false;
    std::vector<DataBase::HeldRow_t> rows;
};

}  // namespace

void DataBase::SetRowHold(RowHold_t hold)
{
    rowHold.store(hold);
}

bool DataBase::HoldsRow(const char* table, const DbId& row)
{
    if (const HeldRowsSnapshot* snapshot = threadSnapshot)
        return snapshot->Holds(table, row);
    if (HeldRowsPass* pass = threadPass)
        return pass->Holds(table, row);
    const RowHold_t hold = rowHold.load();
    return hold != nullptr && hold(table, row);
}

void DataBase::SetHeldRowsLister(HeldRowsLister_t lister)
{
    heldRowsLister.store(lister);
}

DataBase::HeldRowsSnapshot::HeldRowsSnapshot()
{
    // A snapshot made inside another stays inactive: HoldsRow keeps answering from the outer one,
    // and the inner destructor leaves the thread's pointer alone.
    if (wxThread::IsMain() || threadSnapshot != nullptr)
        return;
    m_active = true;
    threadSnapshot = this;
    const HeldRowsLister_t lister = heldRowsLister.load();
    if (lister == nullptr)
        return;
    wxAppConsole* app = wxAppConsole::GetInstance();
    // Without an application object there is nobody to run the request, so every row counts as
    // held.
    if (app == nullptr) {
        m_all = true;
        return;
    }
    // The exchange lets one request through at a time. If a first snapshot times out after 3
    // seconds, a second one finds the flag still set and holds everything immediately instead of
    // waiting another 3 seconds.
    if (listUnanswered.exchange(true)) {
        m_all = true;
        return;
    }
    // Shared ownership keeps the answer alive for the queued call even when this constructor has
    // timed out and returned.
    auto answer = std::make_shared<ListAnswer>();
    app->CallAfter([answer, lister] {
        listUnanswered = false;
        std::vector<HeldRow_t> rows;
        bool listed = true;
        // The lister runs before the lock is taken, and its exception is turned into a flag, so
        // that it reaches the waiting thread as "hold everything" rather than escaping into the
        // event loop.
        try {
            rows = lister();
        } catch (...) {
            listed = false;
        }
        std::lock_guard<std::mutex> guard(answer->lock);
        answer->rows = std::move(rows);
        answer->listed = listed;
        answer->answered = true;
        answer->done.notify_all();
    });
    std::unique_lock<std::mutex> guard(answer->lock);
    // The predicate covers an answer given before the wait starts as well as spurious wake-ups.
    if (!answer->done.wait_for(guard, kListWait, [&] { return answer->answered; }) || !answer->listed) {
        m_all = true;
        return;
    }
    m_rows = HeldRowSet(answer->rows);
}

DataBase::HeldRowsSnapshot::~HeldRowsSnapshot()
{
    if (m_active)
        threadSnapshot = nullptr;
}

bool DataBase::HeldRowsSnapshot::Holds(const char* table, const DbId& row) const
{
    return m_all || m_rows.Contains(table, row);
}

namespace {

bool IsSentinel(int32_t id)
{
    return id == DbId::NEW_ID || id == DbId::INVALID_ID;
}

uint64_t NormalKey(const DbId& row)
{
    // Puts the id in the upper 32 bits and the user data below: id 1 with user data 5 gives
    // 0x100000005.
    return (static_cast<uint64_t>(static_cast<uint32_t>(row.GetId())) << 32) | row.GetUserData();
}

}  // namespace

DataBase::HeldRowSet::HeldRowSet(const std::vector<HeldRow_t>& rows)
{
    for (const HeldRow_t& held : rows) {
        auto table = std::find_if(m_tables.begin(), m_tables.end(),
                                  [&](const Table& known) { return known.name == held.table; });
        if (table == m_tables.end())
            table = m_tables.insert(m_tables.end(), Table{held.table, {}, {}});
        // Contains refuses these ids before any lookup, so storing them would serve nothing.
        if (held.row.HasNormal() && IsSentinel(held.row.GetId()))
            continue;
        if (held.row.HasNormal())
            table->normal.insert(NormalKey(held.row));
        else
            table->others.push_back(held.row);
    }
}

const DataBase::HeldRowSet::Table* DataBase::HeldRowSet::Find(const char* table) const
{
    for (const Table& known : m_tables)
        if (known.name == table)
            return &known;
    return nullptr;
}

bool DataBase::HeldRowSet::Contains(const char* table, const DbId& row) const
{
    // Neither a row not stored nor a removed one is ever held.
    if (row.HasNormal() && IsSentinel(row.GetId()))
        return false;
    const Table* held = Find(table);
    if (held == nullptr)
        return false;
    // A miss here is not final: the row may still equal one of the entries kept without a normal
    // identity, which are compared next.
    if (row.HasNormal() && held->normal.count(NormalKey(row)) != 0)
        return true;
    for (const DbId& other : held->others) {
        try {
            if (other == row)
                return true;
        } catch (const DbId::InvalidData&) {
            // No part in common: another row.
        }
    }
    return false;
}

DataBase::HeldRowsPass::HeldRowsPass()
{
    if (!wxThread::IsMain() || threadPass != nullptr || threadSnapshot != nullptr)
        return;
    m_active = true;
    threadPass = this;
}

DataBase::HeldRowsPass::~HeldRowsPass()
{
    if (m_active)
        threadPass = nullptr;
}

bool DataBase::HeldRowsPass::Holds(const char* table, const DbId& row)
{
    // Listing waits for the first question, so a flush that asks nothing costs nothing. From then
    // on the list is fixed for the life of the pass. Should the lister raise, the flag stays false
    // and the next question tries again.
    if (!m_listed) {
        const HeldRowsLister_t lister = heldRowsLister.load();
        if (lister == nullptr) {
            const RowHold_t hold = rowHold.load();
            return hold != nullptr && hold(table, row);
        }
        m_rows = HeldRowSet(lister());
        m_listed = true;
    }
    return m_rows.Contains(table, row);
}

void DataBase::Flush()
{
    // Held for the whole run, so an unregistration from another thread waits until the callbacks
    // are done and its holder can't disappear in the middle of a flush.
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    TriggerKeepingFailure(GetDefaultFactory(), nullptr);
}

void DataBase::TriggerKeepingFailure(CallbackHandler& handler, void* data)
{
    try {
        handler.TriggerCallbacks(data, false);
    } catch (const CallbackHandler::ExceptionGenerated& wrapped) {
        if (wrapped.GetFirstFailure() != nullptr) {
            try {
                // Rethrowing is how the stored exception's type is found out. A Failure leaves
                // from the inner handler as itself; anything else is swallowed there, after which
                // the final throw raises the wrapper again, as it is once more the exception being
                // handled.
                std::rethrow_exception(wrapped.GetFirstFailure());
            } catch (const Failure&) {
                throw;
            } catch (...) {
            }
        }
        throw;
    }
}

uint32_t DataBase::RegisterFlushCallback(void (*function)(void* data, void* userData),
                                         void* userData)
{
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    return GetDefaultFactory().RegisterCallback(function, userData);
}

void DataBase::UnregisterFlushCallback(uint32_t number)
{
    // On return no flush on another thread is still inside the callback, so the holder may then be
    // destroyed.
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    GetDefaultFactory().UnregisterCallback(number);
}
