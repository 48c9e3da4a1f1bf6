#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

#include <fcntl.h>  // AT_FDCWD
#include <stdio.h>  // renameat2, RENAME_NOREPLACE

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyStaticInitialisator.h"

// The registry of named databases. Owns every object in `databases`.
class SQLiteDataBase::DataBaseFactory {
public:
    DataBaseFactory() : semaphore(1) {}
    ~DataBaseFactory() { ReleaseAll(); }
    DataBaseFactory(const DataBaseFactory&) = delete;
    DataBaseFactory& operator=(const DataBaseFactory&) = delete;

    // Newest first, so an attached database goes before the main database it uses.
    void ReleaseAll() noexcept
    {
        const MyArray<MyString> names = databases.GetAllKeys();
        for (uint32_t i = 0; i < names.GetSize(); ++i) {
            delete databases.Get(names.GetElement(i));
        }
        for (uint32_t i = 0; i < names.GetSize(); ++i) {
            databases.Remove(names.GetElement(i));
        }
    }

    // Taken for the whole of a lookup, construction included.
    MySemaphore semaphore;
    MyDictionary<MyString, SQLiteDataBase*> databases;
};

namespace {

const uint32_t kSQLiteDataBaseFactoryId = MyStaticInitialisator::GetUniqueIdentifier();

// Every connection waits this long for a lock held by another connection (another program
// saving) before it reports the database busy: a user is informed rather than kept waiting.
constexpr int kBusyTimeoutMilliseconds = 5000;

// `text` = "%s" of a C string, without going through printf.
MyString TextOf(const char* text)
{
    return MyString::OfBytes(text, static_cast<uint32_t>(std::strlen(text)));
}

std::string SystemPath(const MyString& path)
{
    return CodePage::ToUtf8(std::string_view(path.GetCString(), path.Size()));
}

MyString PathOfName(const MyString& name)
{
    // A relative folder is the application's, not the working folder of the moment.
    const MyString directory = ConfigurationManager::ReadPath("General", "Data_Dir");
    return MyFileSystemAccess::GetFullName(MyString("%s.db3", name.GetCString()), directory);
}

[[noreturn]] void RaiseOpenError(sqlite3* handle)
{
    if (handle != nullptr) {
        throw DataBase::InternalError(
            "DataBase", MyString("DataBase::DataBase : Unable to open database.\nSQLite message : %s",
                                 sqlite3_errmsg(handle)));
    }
    throw DataBase::InternalError(
        "DataBase", "DataBase::DataBase : Unable to open database. No message returned by SQLite");
}

void RemoveFileAndJournal(const std::string& systemPath)
{
    std::remove(systemPath.c_str());
    std::remove((systemPath + "-journal").c_str());
}

}  // namespace

// --- AttachingInfo --------------------------------------------------------------------

bool SQLiteDataBase::AttachingInfo::IsAttached() const
{
    return false;
}

MyString SQLiteDataBase::AttachingInfo::GetAttachedDbName() const
{
    throw MyException("AttachingInfo", "GetAttachedDbName", "Function called from a non-attached DB");
}

const SQLiteDataBase::GenerationInfo& SQLiteDataBase::AttachingInfo::GetAttachedDbGenerationInfo() const
{
    throw MyException("AttachingInfo", "GetAttachedDbGenerationInfo",
                      "Function called from a non-attached DB");
}

// --- Registry -------------------------------------------------------------------------

SQLiteDataBase::DataBaseFactory& SQLiteDataBase::GetDefaultFactory()
{
    return MyStaticInitialisator::GetContainer<DataBaseFactory>(kSQLiteDataBaseFactoryId,
                                                                "SQLiteDataBase::DataBaseFactory");
}

SQLiteDataBase& SQLiteDataBase::LookupOrCreate(const MyString& name,
                                               const GenerationInfo* generationInfo,
                                               const AttachingInfo& attachingInfo)
{
    DataBaseFactory& factory = GetDefaultFactory();
    if (factory.databases.Exists(name)) {
        return *factory.databases.Get(name);
    }
    SQLiteDataBase* database = generationInfo != nullptr
                                   ? new SQLiteDataBase(name, *generationInfo, attachingInfo)
                                   : new SQLiteDataBase(name, attachingInfo);
    try {
        factory.databases.Insert(name, database);
    } catch (...) {
        delete database;
        throw;
    }
    return *database;
}

SQLiteDataBase& SQLiteDataBase::GetInstance(const MyString& name, const GenerationInfo& generationInfo,
                                            const AttachingInfo& attachingInfo)
{
    SemaphoreHold guard(GetDefaultFactory().semaphore);
    return LookupOrCreate(name, &generationInfo, attachingInfo);
}

SQLiteDataBase& SQLiteDataBase::GetInstance(const MyString& name, const AttachingInfo& attachingInfo)
{
    SemaphoreHold guard(GetDefaultFactory().semaphore);
    return LookupOrCreate(name, nullptr, attachingInfo);
}

void SQLiteDataBase::ReleaseAllInstances()
{
    GetDefaultFactory().ReleaseAll();
}

// --- Construction ---------------------------------------------------------------------

SQLiteDataBase::SQLiteDataBase(const MyString& name, const AttachingInfo& attachingInfo)
    : path(PathOfName(name))
{
    const MyFileSystemAccess::FileName_t file = MyFileSystemAccess::GetFileName(path);
    if (!MyFileSystemAccess::FileExists(file)) {
        throw DataBase::DoesNotExist("ctor",
                                     "Database does not exist and ctor was invoked without initialisation data");
    }
    OpenDatabase(file, attachingInfo);
}

SQLiteDataBase::SQLiteDataBase(const MyString& name, const GenerationInfo& generationInfo,
                               const AttachingInfo& attachingInfo)
    : path(PathOfName(name))
{
    const MyFileSystemAccess::FileName_t file = MyFileSystemAccess::GetFileName(path);
    if (!MyFileSystemAccess::FileExists(file)) {
        CreateDatabaseFile(generationInfo);
        OpenDatabase(file, attachingInfo);
        return;
    }
    OpenDatabase(file, attachingInfo);
    if (attached) {
        return;
    }
    try {
        CheckAndCompleteSchema(generationInfo);
    } catch (...) {
        // No destructor runs for a constructor that throws.
        CloseConnection();
        throw;
    }
}

SQLiteDataBase::SQLiteDataBase(MyFileSystemAccess::FileName_t file)
    : path(MyFileSystemAccess::GetFullName(file))
{
    OpenDatabase(file, AttachingInfo());
}

SQLiteDataBase::~SQLiteDataBase()
{
    const MyArray<PreparedStatement*> all = statements.GetAllValues();
    for (uint32_t i = 0; i < all.GetSize(); ++i) {
        delete all.GetElement(i);
    }
    if (!attached) {
        CloseConnection();
    }
}

// The schema is built under a temporary name beside the final file and moved into place only
// once committed and closed: a failing statement, or a crash half-way, never leaves a file
// under the database's name that a later open would take for a complete database.
void SQLiteDataBase::CreateDatabaseFile(const GenerationInfo& generationInfo)
{
    const MyString buildingPath("%s.creating", path.GetCString());
    const std::string systemBuildingPath = SystemPath(buildingPath);
    // A leftover of an interrupted creation holds nothing worth keeping.
    RemoveFileAndJournal(systemBuildingPath);
    try {
        OpenConnection(buildingPath);
        BeginTransaction();
        const MyArray<MyString> script = generationInfo.GetData();
        for (uint32_t i = 0; i < script.GetSize(); ++i) {
            InternalExecute(script.GetElement(i));
        }
        for (const MyString& addition : ReadSchemaState(generationInfo, script).pendingAdditions) {
            InternalExecute(addition);
        }
        CommitTransaction();
    } catch (...) {
        // Closing abandons the transaction.
        CloseConnection();
        inTransaction = false;
        RemoveFileAndJournal(systemBuildingPath);
        throw;
    }
    CloseConnection();
    const std::string systemPath = SystemPath(path);
    // Never over a file that appeared meanwhile (another process created the database, or
    // the listing did not show it): that one is kept and ours dropped.
    int status = renameat2(AT_FDCWD, systemBuildingPath.c_str(), AT_FDCWD, systemPath.c_str(), RENAME_NOREPLACE);
    if (status != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace form.
        status = std::rename(systemBuildingPath.c_str(), systemPath.c_str());
    }
    if (status != 0) {
        const int error = errno;
        RemoveFileAndJournal(systemBuildingPath);
        if (error == EEXIST) {
            return;
        }
        throw DataBase::InternalError(
            "DataBase", MyString("DataBase::DataBase : Unable to open database.\nSQLite message : %s",
                                 std::strerror(error)));
    }
}

void SQLiteDataBase::OpenConnection(const MyString& fileName)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open(SystemPath(fileName).c_str(), &handle) != SQLITE_OK) {
        try {
            RaiseOpenError(handle);
        } catch (...) {
            sqlite3_close(handle);
            throw;
        }
    }
    // Without a busy timeout a second connection to the file (another process, or
    // GetNewConnection) fails at once instead of waiting for the lock.
    if (sqlite3_busy_timeout(handle, kBusyTimeoutMilliseconds) != SQLITE_OK) {
        try {
            RaiseOpenError(handle);
        } catch (...) {
            sqlite3_close(handle);
            throw;
        }
    }
    RegisterFunctions(handle);
    connection = handle;
}

void SQLiteDataBase::CloseConnection() noexcept
{
    rangeConnections.clear();
    for (sqlite3_stmt** kept : {&partHere, &boundsHere, &journalModeHere}) {
        sqlite3_finalize(*kept);
        *kept = nullptr;
    }
    partHereText.clear();
    boundsHereText.clear();
    journalModeHereText.clear();
    if (connection != nullptr) {
        // Statements are finalised before; sqlite3_close then cannot be refused as busy.
        sqlite3_close(connection);
        connection = nullptr;
    }
}

void SQLiteDataBase::OpenDatabase(MyFileSystemAccess::FileName_t file, const AttachingInfo& attachingInfo)
{
    if (!attachingInfo.IsAttached()) {
        // Other components open files relative to the database's folder.
        MyFileSystemAccess::ChangeCurrentDirectory(file.path);
        OpenConnection(MyFileSystemAccess::GetFullName(file));
        return;
    }
    // The caller holds the registry's semaphore already.
    SQLiteDataBase& main = LookupOrCreate(attachingInfo.GetAttachedDbName(),
                                          &attachingInfo.GetAttachedDbGenerationInfo(), AttachingInfo());
    const MyString alias = file.name.BeforeLast('.');
    main.InternalExecute(MyString("ATTACH DATABASE %s AS %s",
                                  MyFileSystemAccess::GetFullName(file).ToDbString(SQLITE_STATEMENT).GetCString(),
                                  alias.ToDbString(SQLITE_STATEMENT).GetCString()));
    attached = true;
    connection = main.connection;
    lock = main.lock;
}

SQLiteDataBase* SQLiteDataBase::GetNewConnection()
{
    if (attached) {
        throw MyException("SQLiteDataBase", "GetNewConnection", "Attached database !");
    }
    return new SQLiteDataBase(MyFileSystemAccess::GetFileName(path));
}

// --- Free SQL text ----------------------------------------------------------------------

MyArray<MyArray<DataBase::result_t>> SQLiteDataBase::Execute(const MyString& statement)
{
    TestAutoTransaction();
    SemaphoreHold guard(lock);
    InternalExecute(statement);
    return lastResult;
}

namespace {

// Carries the caller's row function through sqlite3_exec. An exception must not unwind
// through SQLite's frames (it would leave the connection's mutex held), so it is caught
// here, the run is stopped, and it is raised again once sqlite3_exec has returned.
struct RowTrampoline {
    int (*row)(void* userData, int columnCount, char** values, char** names);
    void* userData;
    std::exception_ptr failure;

    static int Call(void* self, int columnCount, char** values, char** names)
    {
        auto* trampoline = static_cast<RowTrampoline*>(self);
        try {
            return trampoline->row(trampoline->userData, columnCount, values, names);
        } catch (...) {
            trampoline->failure = std::current_exception();
            return 1;
        }
    }
};

}  // namespace

void SQLiteDataBase::ExecuteCb(const MyString& statement,
                               int (*row)(void* userData, int columnCount, char** values, char** names),
                               void* userData, bool takeLock)
{
    TestAutoTransaction();
    if (takeLock) {
        lock.Get(0);
    }
    try {
        RowTrampoline trampoline{row, userData, nullptr};
        char* message = nullptr;
        const int status = sqlite3_exec(connection, statement.GetCString(), &RowTrampoline::Call,
                                        &trampoline, &message);
        if (trampoline.failure) {
            sqlite3_free(message);
            std::rethrow_exception(trampoline.failure);
        }
        const std::unique_ptr<char, void (*)(void*)> owned(message, &sqlite3_free);
        if (status != SQLITE_OK) {
            RaiseExecuteError(message, statement, status);
        }
    } catch (...) {
        if (takeLock) {
            lock.Release();
        }
        throw;
    }
    if (takeLock) {
        lock.Release();
    }
}

void SQLiteDataBase::ExecuteRows(const MyString& statement, RowReader& reader)
{
    TestAutoTransaction();
    SemaphoreHold guard(lock);
    RunStatements(statement, &reader);
}

void SQLiteDataBase::InternalExecute(const MyString& statement)
{
    // Results handed out earlier share the old block and keep it.
    lastResult.Clear();
    RunStatements(statement, nullptr);
}

void SQLiteDataBase::RunStatements(const MyString& statement, RowReader* reader)
{
    // sqlite3_exec's own loop, statement after statement, kept here so that each statement's
    // column names are made once and copied into its rows.
    const char* rest = statement.GetCString();
    while (*rest != '\0') {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(connection, rest, -1, &prepared, &rest) != SQLITE_OK) {
            RaiseExecuteError(sqlite3_errmsg(connection), statement, sqlite3_extended_errcode(connection));
        }
        if (prepared == nullptr) {
            continue;  // only spaces or a comment
        }
        bool stored = false;
        try {
            stored = reader != nullptr ? ReadRows(prepared, *reader) : StoreRows(prepared);
        } catch (...) {
            sqlite3_finalize(prepared);  // the reader's exception, after the statement is done with
            throw;
        }
        if (sqlite3_finalize(prepared) != SQLITE_OK) {
            RaiseExecuteError(sqlite3_errmsg(connection), statement, sqlite3_extended_errcode(connection));
        }
        if (!stored) {
            // Out of memory while building a row.
            RaiseExecuteError(nullptr, statement);
        }
        while (*rest == ' ' || (*rest >= '\t' && *rest <= '\r')) {
            ++rest;
        }
    }
}

bool SQLiteDataBase::StoreRows(sqlite3_stmt* prepared)
{
    try {
        uint32_t count = 0;
        std::unique_ptr<MyString[]> names;
        while (sqlite3_step(prepared) == SQLITE_ROW) {
            if (names == nullptr) {
                // Counted at the first row, as ReadRows counts.
                count = static_cast<uint32_t>(sqlite3_column_count(prepared));
                names.reset(new MyString[count]);
                for (uint32_t i = 0; i < count; ++i) {
                    const char* name = sqlite3_column_name(prepared, static_cast<int>(i));
                    if (name == nullptr) {
                        return false;
                    }
                    names[i] = TextOf(name);
                }
            }
            MyArray<result_t> row = NewRow(count);
            for (uint32_t i = 0; i < count; ++i) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(prepared, static_cast<int>(i)));
                if (value == nullptr) {
                    if (sqlite3_column_type(prepared, static_cast<int>(i)) != SQLITE_NULL) {
                        return false;
                    }
                    // The program reads a NULL as this text (DbId and Int32 recognise it).
                    value = "(null)";
                }
                AddCell(row, [&] { return result_t{names[i], TextOf(value)}; });
            }
            lastResult.AddElement(row);
        }
    } catch (...) {
        return false;
    }
    // A failed step shows in sqlite3_finalize's status.
    return true;
}

namespace {

// A text SQLite could not make (out of memory): ReadRows reports it as StoreRows does.
struct CellOutOfMemory {};

// The current row of a stepped statement. Each cell is read through its value object: one
// call into the library (and its mutex) rather than two. That object is unprotected, which is
// sound here: ReadRows runs under the connection's lock, or on a range's own connection, so
// no other thread uses it meanwhile.
class StepCells : public DataBase::Cells {
public:
    StepCells(sqlite3_stmt* prepared, uint32_t count) : Cells(count), m_prepared(prepared) {}

    const char* GetText(uint32_t column, uint32_t& length) const override
    {
        // Valid until the next step: no other conversion of the column is asked for (an
        // integer read leaves the text alone). Read through the value object, as GetInteger
        // reads it.
        sqlite3_value* cell = sqlite3_column_value(m_prepared, static_cast<int>(column));
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        if (text == nullptr) {
            if (sqlite3_value_type(cell) != SQLITE_NULL)
                throw CellOutOfMemory();
            text = "(null)";  // as StoreRows gives it
        }
        length = static_cast<uint32_t>(std::strlen(text));
        return text;
    }
    bool GetInteger(uint32_t column, int64_t& value) const override
    {
        // An integer's text is its decimal, which reads back as the same value.
        sqlite3_value* cell = sqlite3_column_value(m_prepared, static_cast<int>(column));
        if (sqlite3_value_type(cell) == SQLITE_INTEGER) {
            value = sqlite3_value_int64(cell);
            return true;
        }
        return Cells::GetInteger(column, value);
    }

private:
    sqlite3_stmt* m_prepared;
};

}  // namespace

bool SQLiteDataBase::ReadRows(sqlite3_stmt* prepared, RowReader& reader)
{
    // Counted at the first row: a statement that SQLite prepares again at its first step,
    // after a schema change, may give other columns than it gave before.
    std::optional<StepCells> cells;
    while (sqlite3_step(prepared) == SQLITE_ROW) {
        if (!cells) {
            const auto count = static_cast<uint32_t>(sqlite3_column_count(prepared));
            std::vector<const char*> names(count);
            for (uint32_t i = 0; i < count; ++i) {
                names[i] = sqlite3_column_name(prepared, static_cast<int>(i));
                if (names[i] == nullptr) {
                    return false;
                }
            }
            reader.Columns(count, names.data());
            cells.emplace(prepared, count);
        }
        try {
            reader.ReadRow(*cells);
        } catch (const CellOutOfMemory&) {
            return false;
        }
    }
    return true;
}

void SQLiteDataBase::RaiseExecuteError(const char* sqliteMessage, const MyString& statement, int code)
{
    // sqlite3_exec gives no message for a row callback's abort; fall back to the generic text.
    if (inTransaction)
        statementFailed = true;
    const char* message = sqliteMessage != nullptr ? sqliteMessage : "query aborted";
    const MyString text("DataBase::Execute : SQLite Error.\nSQLite message %s\nExecuted query : %s\n", message,
                        statement.GetCString());
    throw DataBase::InternalError("Execute", text, FailureKind(code), TextOf(message));
}

DataBase::Failure::Kind SQLiteDataBase::FailureKind(int code)
{
    using Kind = DataBase::Failure::Kind;
    switch (code & 0xff) {
    case SQLITE_FULL:
        return Kind::DiskFull;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        return Kind::InputOutput;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::Busy;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        return Kind::Rejected;
    default:
        return Kind::Engine;
    }
}
