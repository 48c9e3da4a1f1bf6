#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"

#include <exception>
#include <map>

#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryDbVersionAccess.h"
#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"

// Every history class works on the one connection of the history database, so the version
// class's transaction is theirs.
using HistoryDatabase = HistoryDbVersionAccess;

uint32_t HistoryRecordingScope::depth = 0;
uint64_t HistoryRecordingScope::drops = 0;
bool HistoryRecordingScope::doomed = false;

namespace {

const uint32_t kStateId = MyStaticInitialisator::GetUniqueIdentifier();

// What the history layer knows of the history file between flushes, with the queued rows.
struct FlushState_t {
    // By bank key, in the order the banks were first used.
    std::map<uint32_t, std::unique_ptr<HistoryRecordingScope::PendingRows>> banks;
    // The file passed its checks and nothing failed there since.
    bool fileChecked = false;
    bool failedThisFlush = false;
    // The current failure was logged and noticed.
    bool reported = false;
    // Queued rows wait for the end of the facades' open transaction (HoldForTransaction).
    bool heldForTransaction = false;
};

FlushState_t& State()
{
    return MyStaticInitialisator::GetContainer<FlushState_t>(kStateId, "HistoryRecordingScope");
}

HistoryRecordingScope::FailureNotice_t failureNotice = nullptr;

// The file the history database's key names (as the database layer places it).
MyString HistoryFilePath()
{
    try {
        return MyFileSystemAccess::GetFullName(MyString("%s.db3", HistoryDatabase::GetDefaultDbPath().GetCString()),
                                               ConfigurationManager::ReadString("General", "Data_Dir"));
    } catch (...) {
        return HistoryDatabase::GetDefaultDbPath();
    }
}

template <class Work>
void FailingInto(const Work& work)
{
    try {
        work();
    } catch (const MyException& error) {
        HistoryRecordingScope::FileFailed(error.GetDescription());
        throw;
    } catch (const std::exception& error) {
        HistoryRecordingScope::FileFailed(MyString("%s", error.what()));
        throw;
    } catch (...) {
        HistoryRecordingScope::FileFailed(MyString("unknown error"));
        throw;
    }
}

}  // namespace

HistoryRecordingScope::FailureNotice_t HistoryRecordingScope::SetFailureNotice(FailureNotice_t notice)
{
    const FailureNotice_t previous = failureNotice;
    failureNotice = notice;
    return previous;
}

HistoryRecordingScope::HistoryRecordingScope()
{
    if (depth == 0) {
        FlushState_t& state = State();
        state.failedThisFlush = false;
        // A hold whose transaction ended without running its effects (it should not) holds
        // nothing any more.
        if (!TransactionEnd::IsOpen())
            state.heldForTransaction = false;
        for (auto& bank : state.banks)
            bank.second->Mark();
    }
    ++depth;
}

HistoryRecordingScope::~HistoryRecordingScope()
{
    if (!committed) {
        doomed = true;
    }
    if (--depth != 0 || committed) {
        return;
    }
    DropScopeRows();
}

void HistoryRecordingScope::Commit()
{
    if (committed) {
        return;
    }
    committed = true;
    if (depth != 1) {
        return;
    }
    if (doomed) {
        DropScopeRows();
        return;
    }
    if (TransactionEnd::IsOpen()) {
        HoldForTransaction();
        return;
    }
    StorePending();
}

void HistoryRecordingScope::HoldForTransaction()
{
    FlushState_t& state = State();
    if (state.heldForTransaction)
        return;
    state.heldForTransaction = true;
    for (auto& bank : state.banks)
        bank.second->MarkTransaction();
    // A bank first used later in the transaction has nothing from before it: its mark is 0.
    TransactionEnd::AfterCommit(&state, [] {
        State().heldForTransaction = false;
        StorePending();
    });
    TransactionEnd::AfterRollback(&state, [] {
        State().heldForTransaction = false;
        bool dropped = false;
        for (auto& bank : State().banks)
            dropped = bank.second->DropSinceTransactionMark() || dropped;
        drops += dropped ? 1 : 0;
    });
}

void HistoryRecordingScope::BeforeWrite()
{
    if (depth == 0) {
        throw MyException("HistoryRecordingScope", "BeforeWrite", "No recording scope");
    }
}

bool HistoryRecordingScope::FileUsable()
{
    FlushState_t& state = State();
    if (state.failedThisFlush) {
        return false;
    }
    if (state.fileChecked) {
        return true;
    }
    try {
        FailingInto([] { HistoryManagerCache::CheckHistoryFile(); });
    } catch (...) {
        return false;
    }
    state.fileChecked = true;
    return true;
}

void HistoryRecordingScope::FileFailed(const MyString& cause)
{
    FlushState_t& state = State();
    state.failedThisFlush = true;
    state.fileChecked = false;
    if (state.reported) {
        return;
    }
    state.reported = true;
    const MyString path = HistoryFilePath();
    MyException::Log("HistoryRecordingScope", MyException::ERROR,
                     MyString("The history file %s cannot be used (%s): history rows are kept in memory until it can",
                              path.GetCString(), cause.GetCString()));
    if (failureNotice != nullptr) {
        try {
            failureNotice(path, cause);
        } catch (...) {
            // The notice must not raise; the log line stands for it.
        }
    }
}

void HistoryRecordingScope::StorePending()
{
    FlushState_t& state = State();
    bool any = false;
    for (const auto& bank : state.banks)
        any = any || !bank.second->IsEmpty();
    if (!any || !FileUsable()) {
        return;
    }
    const MyString& path = HistoryDatabase::GetDefaultDbPath();
    try {
        FailingInto([&] {
            HistoryDatabase::BeginTransaction(path);
            try {
                for (auto& bank : state.banks)
                    bank.second->StoreAll();
                HistoryDatabase::CommitTransaction(path);
            } catch (...) {
                try {
                    if (HistoryDatabase::IsInTransaction(path))
                        HistoryDatabase::RollbackTransaction(path);
                } catch (...) {
                    // The write's own error is the one to report.
                }
                throw;
            }
        });
    } catch (...) {
        return;
    }
    for (auto& bank : state.banks)
        bank.second->Clear();
    state.reported = false;
}

void HistoryRecordingScope::DropScopeRows()
{
    doomed = false;
    bool dropped = false;
    for (auto& bank : State().banks)
        dropped = bank.second->DropSinceMark() || dropped;
    drops += dropped ? 1 : 0;
}

uint64_t HistoryRecordingScope::DropCount()
{
    return drops;
}

uint32_t HistoryRecordingScope::NextPendingKey()
{
    static uint32_t next = 0;
    return next++;
}

HistoryRecordingScope::PendingRows* HistoryRecordingScope::FindPending(uint32_t key)
{
    FlushState_t& state = State();
    const auto found = state.banks.find(key);
    return found == state.banks.end() ? nullptr : found->second.get();
}

HistoryRecordingScope::PendingRows& HistoryRecordingScope::AddPending(uint32_t key, std::unique_ptr<PendingRows> rows)
{
    rows->Mark();
    return *State().banks.emplace(key, std::move(rows)).first->second;
}
