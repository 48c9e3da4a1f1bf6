#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"

#include "ConfigurableWindow/src/Database/Tables/HistoryDbVersionAccess.h"
#include "Utilities/MyException.h"

// Every history class works on the one connection of the history database, so the version
// class's transaction is theirs.
using HistoryDatabase = HistoryDbVersionAccess;

uint32_t HistoryRecordingScope::depth = 0;
bool HistoryRecordingScope::begun = false;
bool HistoryRecordingScope::doomed = false;

HistoryRecordingScope::HistoryRecordingScope()
{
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
    try {
        Rollback();
    } catch (...) {
        MyException::Log("HistoryRecordingScope", MyException::ERROR,
                         "The history rows of a failed write could not be rolled back");
    }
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
        Rollback();
        return;
    }
    if (!begun) {
        return;
    }
    try {
        HistoryDatabase::CommitTransaction(HistoryDatabase::GetDefaultDbPath());
        begun = false;
    } catch (...) {
        try {
            Rollback();
        } catch (...) {
            // The commit's error is the one to report.
        }
        throw;
    }
}

void HistoryRecordingScope::BeforeWrite()
{
    if (depth == 0) {
        throw MyException("HistoryRecordingScope", "BeforeWrite", "No recording scope");
    }
    if (!begun) {
        HistoryDatabase::BeginTransaction(HistoryDatabase::GetDefaultDbPath());
        begun = true;
    }
}

void HistoryRecordingScope::Rollback()
{
    doomed = false;
    if (!begun) {
        return;
    }
    begun = false;
    HistoryDatabase::RollbackTransaction(HistoryDatabase::GetDefaultDbPath());
}
