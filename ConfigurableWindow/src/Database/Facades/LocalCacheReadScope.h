#pragma once

#include <optional>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

// The local cache's registered database ("Tulvo"), opened (and created from the cache's
// schema) on the first call.
SQLiteDataBase& LocalCacheDatabase();

// One read transaction on the local cache for the length of a scope, for a run of lookups
// such as a window's description (SQLiteDataBase::ReadTransactionHelper: inside an open
// transaction nothing is begun, and nothing is committed but what the scope began). Nothing in
// remote mode: the PostgreSQL lookups need no transaction of their own. Open it once, where
// the run starts.
class LocalCacheReadScope {
public:
    LocalCacheReadScope();
    LocalCacheReadScope(const LocalCacheReadScope&) = delete;
    LocalCacheReadScope& operator=(const LocalCacheReadScope&) = delete;

private:
    std::optional<SQLiteDataBase::ReadTransactionHelper> helper;
};
