#pragma once

#include "ConfigurableWindow/src/Database/Tables/CacheDbVersionAccess.h"

// A row object of the local database's version table on row `id`, callbacks not suppressed:
// CacheDbVersionAccess on the default local database unless a test names another key.
class DbVersionAccess : public CacheDbVersionAccess {
public:
    explicit DbVersionAccess(const DbId& id, const MyString& dbPath = CacheDbVersionAccess::GetDefaultDbPath())
        : CacheDbVersionAccess(id, dbPath, false)
    {
    }
};
