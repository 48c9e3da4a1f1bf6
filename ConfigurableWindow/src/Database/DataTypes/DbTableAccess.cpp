#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

#include "Utilities/LikePattern.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {
const uint32_t kTableListId = MyStaticInitialisator::GetUniqueIdentifier();
// Made once: the list is reached on every lookup of a Table.
const MyString kTableListName("%s", "DbTableAccess::TableList");
}

struct DbTableAccess::TableBase::TableList {
    std::mutex lock;
    std::vector<TableBase*> tables;

    // The Tables on `database`, copied under the lock so that each can be visited without it.
    std::vector<TableBase*> On(const SQLiteDataBase& database)
    {
        std::vector<TableBase*> on;
        std::lock_guard<std::mutex> guard(lock);
        for (TableBase* table : tables) {
            if (table->database == &database) {
                on.push_back(table);
            }
        }
        return on;
    }
};

bool DbTableAccess::MatchesLikePattern(const MyString& text, const MyString& pattern)
{
    return Utilities::MatchesLikePattern(text.GetCString(), pattern.GetCString());
}

DbTableAccess::TableBase::TableList& DbTableAccess::TableBase::GetTableList()
{
    return MyStaticInitialisator::GetContainer<TableList>(kTableListId, kTableListName);
}

DbTableAccess::TableBase::TableBase(SQLiteDataBase& database) : database(&database)
{
    TableList& list = GetTableList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.tables.push_back(this);
}

DbTableAccess::TableBase::~TableBase()
{
    // The list outlives every Table (see RequireTableList), but it may already be gone when a
    // registry is torn down in an unusual order; a Table then has nothing to leave.
    if (!MyStaticInitialisator::IsAvailable()) {
        return;
    }
    try {
        TableList& list = GetTableList();
        std::lock_guard<std::mutex> guard(list.lock);
        list.tables.erase(std::remove(list.tables.begin(), list.tables.end(), this), list.tables.end());
    } catch (...) {
        // Nothing can be done about a list that cannot be reached any more.
    }
}

void DbTableAccess::ResynchroniseAfterRollback(SQLiteDataBase& database)
{
    std::exception_ptr first;
    for (TableBase* table : TableBase::GetTableList().On(database)) {
        try {
            table->ReloadCachedRows();
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

void DbTableAccess::SettleTransaction(SQLiteDataBase& database) noexcept
{
    try {
        for (TableBase* table : TableBase::GetTableList().On(database)) {
            table->ForgetTransactionOrphans();
        }
    } catch (...) {
        // Left listed, a row is dropped only by a rollback, which the next begin precedes.
    }
}
