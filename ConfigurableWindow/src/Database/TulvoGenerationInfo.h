#pragma once

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

// The schema of the local cache database "Tulvo.db3" (version 3): 24 tables, the 10 triggers
// that fill the phonetic search columns through the SQL function DbSyncGetPhonetics, and 72
// indexes, as 106 statements in creation order, and the additions made to them for speed.
// Every local-cache class passes the one instance to SQLiteDataBase::GetInstance, so a
// missing cache is created from it and an existing one gets the additions it lacks. A
// database made from it alone has every table empty.
class TulvoGenerationInfo : public SQLiteDataBase::GenerationInfo {
public:
    TulvoGenerationInfo() = default;
    TulvoGenerationInfo(const TulvoGenerationInfo&) = default;
    TulvoGenerationInfo& operator=(const TulvoGenerationInfo&) = default;

    // A new array of the 106 statements, in order, none with a trailing semicolon.
    MyArray<MyString> GetData() const override;
    // The five phonetic update triggers that fire on their own text column only, and an index
    // for each own query of the table classes that looks rows up by key (TulvoSchemaAdditions).
    std::vector<Addition_t> GetAdditions() const override;
    ~TulvoGenerationInfo() override = default;

    // The process-wide instance, kept in the singleton registry under the name
    // "Tulvo::TulvoGenerationInfo::Generationinfo".
    static TulvoGenerationInfo& GetGenerationinfo();
};
