#include "ConfigurableWindow/src/Database/CheckDbVersion.h"

#include <cstring>
#include <vector>

#include "ConfigurableWindow/src/Database/DbVersionAccess.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "ConfigurableWindow/src/Database/TulvoSchemaStatements.h"
#include "Utilities/MyException.h"

namespace {

const uint32_t kCurrentVersion = 3;

MyArray<MyArray<DataBase::result_t>> Run(SQLiteDataBase& database, const char* statement)
{
    return database.Execute(MyString("%s", statement));
}

// Runs one upgrade step in a transaction of its own. A failing statement rolls the step back
// (the cached rows of the table classes follow the rollback) and its error passes on.
void RunStep(SQLiteDataBase& database, const MyArray<MyString>& statements)
{
    database.BeginTransaction();
    try {
        for (uint32_t i = 0; i < statements.GetSize(); ++i) {
            database.Execute(statements.GetElement(i));
        }
        database.CommitTransaction();
    } catch (...) {
        try {
            database.RollbackTransaction();
            DbTableAccess::ResynchroniseAfterRollback(database);
        } catch (...) {
            // The step's own error is the one to report; the engine has logged this one.
        }
        throw;
    }
}

MyArray<MyString> Statements(std::initializer_list<const char*> texts)
{
    MyArray<MyString> statements(50);
    for (const char* text : texts) {
        statements.AddElement(MyString("%s", text));
    }
    return statements;
}

// The version rows, first row first: the accessor on it.
DbId FirstVersionRow(const MyString& dbPath)
{
    return CacheDbVersionAccess::GetAll(dbPath).GetElement(0).Id;
}

}  // namespace

MyArray<MyString> CheckDbVersion::IndexRebuildStatements()
{
    static const char kPrefix[] = "CREATE INDEX ";
    MyArray<MyString> statements(150);
    for (const char* const* statement = TulvoSchemaStatements; **statement != '\0'; ++statement) {
        if (std::strncmp(*statement, kPrefix, sizeof kPrefix - 1) != 0) {
            continue;
        }
        const char* name = *statement + sizeof kPrefix - 1;
        const char* end = std::strchr(name, ' ');
        const std::string indexName(name, end != nullptr ? static_cast<size_t>(end - name) : std::strlen(name));
        statements.AddElement(MyString("DROP INDEX IF EXISTS %s", indexName.c_str()));
        statements.AddElement(MyString("%s", *statement));
    }
    return statements;
}

void CheckDbVersion::Check(const MyString& dbPath)
{
    // The cache's own connection; its table classes are not used before the table has its
    // current columns (their statements are compiled against them).
    SQLiteDataBase& database =
        SQLiteDataBase::GetInstance(dbPath, TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    try {
        Run(database, "SELECT * FROM DbVersion");
    } catch (const DataBase::InternalError&) {
        Run(database, "CREATE TABLE DbVersion (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER)");
        Run(database, "INSERT INTO DbVersion (Version) VALUES (0)");
    }
    if (Run(database, "SELECT Version FROM DbVersion ORDER BY Version").GetSize() == 0) {
        database.Execute(MyString("INSERT INTO DbVersion (Version) VALUES (%d)", static_cast<int>(kCurrentVersion)));
    }
    const int32_t version =
        Run(database, "SELECT Version FROM DbVersion ORDER BY Version").GetElement(0).GetElement(0).value.GetLong();
    if (static_cast<uint32_t>(version) > kCurrentVersion) {
        throw MyException("CheckDbVersion", "Check", "Invalid version id ");
    }
    switch (version) {
        case 0: {
            MyArray<MyString> step = IndexRebuildStatements();
            step.AddElement(MyString("UPDATE DbVersion SET Version=1"));
            RunStep(database, step);
        }
            [[fallthrough]];
        case 1:
            RunStep(database, Statements({"ALTER TABLE DbVersion ADD COLUMN OnlineUserId TEXT",
                                          "UPDATE DbVersion SET OnlineUserId='', Version=2"}));
            [[fallthrough]];
        case 2:
            RunStep(database, Statements({"ALTER TABLE DbVersion ADD COLUMN OS TEXT", "UPDATE DbVersion SET OS='', Version=3"}));
            [[fallthrough]];
        default:
            break;
    }
    // The speed additions of the cache schema have names of their own, so the index rebuild
    // leaves them in place.
    if (EnsureDbVersionOS(dbPath) != 1) {
        throw MyException("CheckDbVersion", "Check", "DB not configured for Windows");
    }
}

int32_t ReadDbVersionOnlineUserId(const MyString& dbPath)
{
    DbVersionAccess row(FirstVersionRow(dbPath), dbPath);
    const MyString owner = row.GetOnlineUserId();
    return owner.IsLong() ? owner.GetLong() : -1;
}

void StoreDbVersionOnlineUserId(int32_t id, const MyString& dbPath)
{
    DbVersionAccess row(FirstVersionRow(dbPath), dbPath);
    row.SetOnlineUserId(MyString("%d", static_cast<int>(id)));
    row.Save(true);
}

int32_t EnsureDbVersionOS(const MyString& dbPath)
{
    DbVersionAccess row(FirstVersionRow(dbPath), dbPath);
    const MyString os = row.GetOS();
    if (os.IsLong()) {
        return os.GetLong();
    }
    row.SetOS(MyString("1"));
    row.Save(true);
    return 1;
}

int32_t ReadDbVersionOS(DataBase& database)
{
    try {
        const MyArray<MyArray<DataBase::result_t>> rows =
            database.Execute(MyString("SELECT OS FROM DbVersion ORDER BY Version, entry_id"));
        if (rows.GetSize() > 0 && rows.GetElement(0).GetSize() > 0 && rows.GetElement(0).GetElement(0).name == "OS") {
            return rows.GetElement(0).GetElement(0).value.GetLong();
        }
    } catch (const DataBase::InternalError&) {
        // A file older than version 3, or no version table at all.
    }
    return 0;
}

void WriteDbVersionOS(DataBase& database, int32_t value)
{
    database.Execute(MyString("UPDATE DbVersion SET OS=%d", static_cast<int>(value)));
}
