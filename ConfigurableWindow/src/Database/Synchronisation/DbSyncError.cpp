/*
 * Keeps the conflict reports in one registry-held instance, which logging appends to and
 * collecting empties.
 */
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"

#include "Utilities/MyStaticInitialisator.h"

const uint32_t DbSyncError::id = MyStaticInitialisator::GetUniqueIdentifier();

DbSyncError& DbSyncError::GetInstance()
{
    return MyStaticInitialisator::GetContainer<DbSyncError>(id, "DbSyncError");
}

void DbSyncError::LogSyncError(const MyString& text)
{
    GetInstance().errors.AddElement(text);
}

MyArray<MyString> DbSyncError::GetAllErrors()
{
    DbSyncError& instance = GetInstance();
    MyArray<MyString> errors = instance.errors;
    // A fresh list replaces the one just copied, so no report is returned twice.
    instance.errors = MyArray<MyString>(50);
    return errors;
}
