#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/Tables/CacheDbVersionAccess.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class DataBase;

// The version of the local cache database, kept in its table DbVersion (current version 3:
// entry_id, Version, OnlineUserId, OS), and the owner and system marker stored beside it.
//
// Every operation takes the key of the local database, the default one unless a test names
// another; they work on the local SQLite file only (the check runs in local mode only) and
// on the GUI thread. Database errors pass through unchanged.
class CheckDbVersion {
public:
    // Brings the local database up to version 3, one step per version, each in a transaction of
    // its own: 0 -> 1 drops and creates again every index of the schema, 1 -> 2 adds
    // OnlineUserId, 2 -> 3 adds OS (both set to the empty text in every row). A missing table
    // is created at version 0; an empty one counts as current; with several rows the lowest
    // version decides. Then makes sure the OS marker is 1 (EnsureDbVersionOS).
    // Raises MyException ("CheckDbVersion", "Check", "Invalid version id ") for a version
    // above 3 or negative, and (..., "DB not configured for Windows") for a marker other than 1.
    // A step that fails is rolled back and its error passes on; the steps before it stay
    // committed, so the next start resumes from there.
    static void Check(const MyString& dbPath = CacheDbVersionAccess::GetDefaultDbPath());

    // The 0 -> 1 step's statements: for each index of the schema, in the schema's order,
    // "DROP INDEX IF EXISTS <name>" followed by its CREATE INDEX statement.
    static MyArray<MyString> IndexRebuildStatements();
};

// The online user id stored in the first version row; -1 when the text is empty or not a
// number. The operations on the first row raise the array's InvalidParameter ("GetElement",
// "Invalid id : 0 (nb_elements : 0)") when the table holds no row.
int32_t ReadDbVersionOnlineUserId(const MyString& dbPath = CacheDbVersionAccess::GetDefaultDbPath());
// Stores `id` as decimal text in the first version row and writes it.
void StoreDbVersionOnlineUserId(int32_t id, const MyString& dbPath = CacheDbVersionAccess::GetDefaultDbPath());
// The OS marker of the first version row as a number, after setting it to "1" (and writing
// it) when it is empty or not a number.
int32_t EnsureDbVersionOS(const MyString& dbPath = CacheDbVersionAccess::GetDefaultDbPath());

// The OS marker of any database file: the first row's OS by Version, then entry_id; 0 when
// the file has no such table, column or row, or the value is empty or NULL.
int32_t ReadDbVersionOS(DataBase& database);
// Sets the OS marker of every version row of that database to `value`.
void WriteDbVersionOS(DataBase& database, int32_t value);
