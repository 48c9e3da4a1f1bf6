#pragma once

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

// The conflict reports of synchronisation runs: one HTML fragment for every locally modified
// row that the server's data overwrote. The tables log them while they apply the server's
// changes; the application collects them after each run and sends them to the server.
//
// A registry singleton ("DbSyncError"). No lock: both operations run on the GUI thread.
class DbSyncError {
public:
    DbSyncError() = default;
    DbSyncError(const DbSyncError&) = delete;
    DbSyncError& operator=(const DbSyncError&) = delete;

    // Appends `text` to the reports.
    static void LogSyncError(const MyString& text);
    // The reports logged since the last call, oldest first; the stored list is left empty.
    static MyArray<MyString> GetAllErrors();

    static const uint32_t id;

private:
    static DbSyncError& GetInstance();

    MyArray<MyString> errors{50};
};
