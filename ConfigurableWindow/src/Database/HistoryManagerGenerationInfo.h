#pragma once

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

// The schema of a history database ("HistoryManager.db3" by default; version 2): one history
// table per record-field bank (text, phonetic text, table link, buffer), each with an index
// on the changed record's synchronised identity, the two triggers that fill the phonetic key
// of the phonetic-text table through the SQL function DbSyncGetPhonetics, and the version
// table HistoryDbVersion with its one row (1, 2, "-1", "-1"). Every history class passes the
// one instance to SQLiteDataBase::GetInstance, so whichever of them touches a missing
// database first creates it. An existing file is opened as it is: nothing here checks or
// upgrades it.
//
// The row is inserted with double-quoted values, which SQLite reads as string literals; the
// columns' affinities store entry_id and Version as integers.
class HistoryManagerGenerationInfo : public SQLiteDataBase::GenerationInfo {
public:
    HistoryManagerGenerationInfo() = default;
    HistoryManagerGenerationInfo(const HistoryManagerGenerationInfo&) = default;
    HistoryManagerGenerationInfo& operator=(const HistoryManagerGenerationInfo&) = default;

    // A new array of the twelve statements, in order, none with a trailing semicolon.
    MyArray<MyString> GetData() const override;
    ~HistoryManagerGenerationInfo() override = default;

    // The process-wide instance, kept in the singleton registry under the name
    // "HistoryManager::HistoryManagerGenerationInfo::Generationinfo".
    static HistoryManagerGenerationInfo& GetGenerationinfo();
};
