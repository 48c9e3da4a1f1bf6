#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/CodePage.h"
#include "Utilities/Phonetic/PhoneticComparison.h"
#include "Utilities/Platform/SystemPath.h"

namespace {

// An identifier as an SQL quoted name: "name", with its double quotes doubled. Table and
// column names read from a database come from a file the user chose, so they are never
// pasted into statement text unquoted.
MyString QuotedIdentifier(const MyString& name)
{
    MyString quoted(name);
    quoted.Replace(MyString("\""), MyString("\"\""));
    return MyString("\"%s\"", quoted.GetCString());
}

// ISO-8859-1: every byte is the code point of the same value.
std::string Latin1ToUtf8(const unsigned char* text, int length)
{
    std::string utf8;
    utf8.reserve(static_cast<size_t>(length) * 2);
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = text[i];
        if (byte < 0x80) {
            utf8.push_back(static_cast<char>(byte));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

// Characters above U+00FF become '?'. A byte that does not start a well-formed sequence is
// kept as it is, so text that already was ISO-8859-1 passes unchanged.
std::string Utf8ToLatin1(const unsigned char* text, int length)
{
    std::string latin1;
    latin1.reserve(static_cast<size_t>(length));
    int i = 0;
    while (i < length) {
        const unsigned char lead = text[i];
        int extra = 0;
        char32_t codePoint = 0;
        if (lead < 0x80) {
            latin1.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = lead & 0x07;
        } else {
            latin1.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        bool wellFormed = i + extra < length;
        for (int k = 1; wellFormed && k <= extra; ++k) {
            const unsigned char next = text[i + k];
            if ((next & 0xC0) != 0x80) {
                wellFormed = false;
            } else {
                codePoint = (codePoint << 6) | (next & 0x3F);
            }
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (wellFormed && (codePoint < kSmallest[extra] || codePoint > 0x10FFFF ||
                           (codePoint >= 0xD800 && codePoint <= 0xDFFF))) {
            wellFormed = false;
        }
        if (!wellFormed) {
            latin1.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        latin1.push_back(codePoint <= 0xFF ? static_cast<char>(codePoint) : '?');
        i += extra + 1;
    }
    return latin1;
}

// The phonetic keys of a text, read up to its first zero byte.
std::string PhoneticKey(const unsigned char* text, int)
{
    return PhoneticComparison::ComputePhonetic(MyString("%s", reinterpret_cast<const char*>(text))).GetCString();
}

// Applies `convert` to the one text argument. NULL stays NULL: a conversion changes the
// encoding of a value, never whether there is one, and a missing text has no sound (its
// phonetic column stays NULL rather than holding the keys of the word "(null)", which
// phonetic searches would then find). Nothing unwinds through SQLite's frames.
template <std::string (*convert)(const unsigned char*, int)>
void ConvertArgument(sqlite3_context* context, int argumentCount, sqlite3_value** arguments)
{
    if (argumentCount != 1) {
        sqlite3_result_error(context, "Invalid number of arguments", -1);
        return;
    }
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        const unsigned char* text = sqlite3_value_text(arguments[0]);
        const int length = sqlite3_value_bytes(arguments[0]);
        const std::string converted = convert(text, length);
        sqlite3_result_text(context, converted.data(), static_cast<int>(converted.size()),
                            SQLITE_TRANSIENT);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

}  // namespace

// --- SQL functions ---------------------------------------------------------------------

void SQLiteDataBase::RegisterFunctions(sqlite3* connection)
{
    // Registration fails only for a bad name or argument count, which these are not.
    sqlite3_create_function(connection, "DbSyncGetPhonetics", 1, SQLITE_UTF8, nullptr,
                            &SQLiteDataBase::sqlite_db_sync_compute_phonetics, nullptr, nullptr);
    sqlite3_create_function(connection, "FromUTF8ToISO8859", 1, SQLITE_UTF8, nullptr,
                            &SQLiteDataBase::sqlite_db_from_utf_8_to_iso_8859_1, nullptr, nullptr);
    sqlite3_create_function(connection, "FromISO8859ToUTF8", 1, SQLITE_UTF8, nullptr,
                            &SQLiteDataBase::sqlite_db_from_iso_8859_1_to_utf_8, nullptr, nullptr);
}

void SQLiteDataBase::sqlite_db_sync_compute_phonetics(sqlite3_context* context, int argumentCount,
                                                      sqlite3_value** arguments)
{
    ConvertArgument<&PhoneticKey>(context, argumentCount, arguments);
}

void SQLiteDataBase::sqlite_db_from_utf_8_to_iso_8859_1(sqlite3_context* context, int argumentCount,
                                                        sqlite3_value** arguments)
{
    ConvertArgument<&Utf8ToLatin1>(context, argumentCount, arguments);
}

void SQLiteDataBase::sqlite_db_from_iso_8859_1_to_utf_8(sqlite3_context* context, int argumentCount,
                                                        sqlite3_value** arguments)
{
    ConvertArgument<&Latin1ToUtf8>(context, argumentCount, arguments);
}

// --- Backup ---------------------------------------------------------------------------

namespace {

// As long as the engine's own connections wait for another connection's lock.
constexpr int kReaderBusyTimeoutMilliseconds = 30000;

std::string MaintenanceSystemPath(const MyString& path)
{
    return CodePage::ToUtf8(std::string_view(path.GetCString(), path.Size()));
}

// Syncs a file or folder to disk.
bool SyncPath(const std::string& path, int flags)
{
    const int descriptor = open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = fsync(descriptor) == 0;
    return close(descriptor) == 0 && synced;
}

// Copies schema `schema` of `source` (a consistent state: SQLite's read lock is held for the
// whole copy, and a writer's uncommitted pages are never read) into a new file beside
// `destination`, syncs it and renames it onto `destination` only when everything succeeded,
// so an earlier file of that name is replaced whole or not at all. The new file gets the mode
// of `modeOf` (the source's file) when `keepMode`, else stays private to the user. When
// `status` is given it receives SQLite's code of a failed copy. Returns an empty text, or
// what failed.
std::string CopyDatabase(sqlite3* source, const char* schema, const std::string& destination,
                         const std::string& modeOf, bool keepMode = true, int* status = nullptr)
{
    struct stat sourceInfo;
    struct stat destinationInfo;
    const bool sourceKnown = stat(modeOf.c_str(), &sourceInfo) == 0;
    // Renamed over, the database's own file would leave the open connections writing to a
    // file that no longer has a name.
    if (sourceKnown && stat(destination.c_str(), &destinationInfo) == 0 &&
        destinationInfo.st_dev == sourceInfo.st_dev && destinationInfo.st_ino == sourceInfo.st_ino) {
        return "the destination is the database's own file";
    }
    std::string temporary = destination + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        return std::string("cannot create a file beside the destination: ") + std::strerror(errno);
    }
    if (sourceKnown && keepMode) {
        fchmod(descriptor, sourceInfo.st_mode & 07777);
    }
    close(descriptor);

    std::string failure;
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(temporary.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failure = copy != nullptr ? sqlite3_errmsg(copy) : "out of memory";
    } else if (sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, schema); backup == nullptr) {
        failure = sqlite3_errmsg(copy);
    } else {
        // In one step: the source stays read-locked from the first page to the last.
        const int step = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (step != SQLITE_DONE) {
            failure = step == SQLITE_BUSY || step == SQLITE_LOCKED ? sqlite3_errstr(step) : sqlite3_errmsg(copy);
            if (status != nullptr) {
                *status = step;
            }
        }
    }
    if (copy != nullptr && sqlite3_close(copy) != SQLITE_OK && failure.empty()) {
        failure = "cannot close the copy";
    }
    if (failure.empty() && !SyncPath(temporary, O_RDONLY)) {
        failure = std::string("cannot sync the copy: ") + std::strerror(errno);
    }
    if (failure.empty() && std::rename(temporary.c_str(), destination.c_str()) != 0) {
        failure = std::string("cannot rename the copy: ") + std::strerror(errno);
    }
    if (!failure.empty()) {
        std::remove(temporary.c_str());
        std::remove((temporary + "-journal").c_str());
        return failure;
    }
    // The rename itself is durable once the folder is.
    const size_t slash = destination.find_last_of('/');
    SyncPath(slash == std::string::npos ? "." : (slash == 0 ? "/" : destination.substr(0, slash)), O_RDONLY | O_DIRECTORY);
    return {};
}

// What a failed copy tells the caller.
[[noreturn]] void RaiseBackupCopyFailure(const MyString& from, const MyString& to, const std::string& failure)
{
    const MyFileSystemAccess::InternalError error(
        "CopyFile", MyString("Unable to copy the file %s to %s", from.GetCString(), to.GetCString()));
    error.AddDebugInformation(MyString("BackupInstance : %s", failure.c_str()));
    throw error;
}

}  // namespace

bool SQLiteDataBase::BackupFile(const MyString& source, const MyString& destination)
{
    return BackupSystemFile(MaintenanceSystemPath(source), destination);
}

bool SQLiteDataBase::BackupSystemFile(const std::string& from, const MyString& destination)
{
    const MyString to = MyFileSystemAccess::GetFullName(MyFileSystemAccess::GetFileName(destination));
    // SQLite takes an empty file for a new database, whose copy would gain a header the
    // original never had.
    struct stat sourceInfo;
    if (stat(from.c_str(), &sourceInfo) == 0 && S_ISREG(sourceInfo.st_mode) && sourceInfo.st_size == 0) {
        return false;
    }
    sqlite3* reader = nullptr;
    std::string failure;
    int status = SQLITE_OK;
    if (sqlite3_open_v2(from.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        failure = reader != nullptr ? sqlite3_errmsg(reader) : "out of memory";
    } else {
        sqlite3_busy_timeout(reader, kReaderBusyTimeoutMilliseconds);
        failure = CopyDatabase(reader, "main", MaintenanceSystemPath(to), from, false, &status);
    }
    sqlite3_close(reader);
    if (status == SQLITE_NOTADB) {
        return false;
    }
    if (!failure.empty()) {
        MyString source;
        if (!Platform::FromSystemPath(from, source)) {
            source = MyString::OfBytes(from.data(), static_cast<uint32_t>(from.size()));
        }
        RaiseBackupCopyFailure(source, to, failure);
    }
    return true;
}

void SQLiteDataBase::BackupInstance(const MyString& name, const MyString& destination)
{
    DataBase::Flush();
    SQLiteDataBase& database = GetInstance(name, AttachingInfo());
    const MyString corrupted("BackupInstance() : Database is corrupted !! (%s)", name.GetCString());
    // An attached database is a schema of its main database's connection.
    const MyString schema = database.attached ? MyFileSystemAccess::GetFileName(database.path).name.BeforeLast('.')
                                              : MyString("main");
    database.lock.Get(0);
    try {
        bool sound = false;
        try {
            database.InternalExecute("PRAGMA integrity_check");
            const MyArray<MyArray<result_t>>& rows = database.lastResult;
            sound = rows.GetSize() == 1 && rows.GetElement(0).GetSize() > 0 &&
                    rows.GetElement(0).GetElement(0).value == "ok";
        } catch (const DataBase::InternalError&) {
            // A database that another connection keeps locked is not damaged: that failure
            // stands as it is.
            const int status = sqlite3_errcode(database.connection);
            if (status == SQLITE_BUSY || status == SQLITE_LOCKED) {
                throw;
            }
            // A file damaged enough makes the check itself fail ("database disk image is
            // malformed", "file is not a database"): the same verdict.
        }
        if (!sound) {
            throw DataBase::InternalError("BackupInstance", corrupted);
        }
        // An empty file passes the check: a copy of it would pass for a backup of the data.
        database.InternalExecute(MyString("SELECT count(*) FROM %s.sqlite_master WHERE type = 'table'",
                                          QuotedIdentifier(schema).GetCString()));
        if (database.lastResult.GetSize() != 1 || database.lastResult.GetElement(0).GetElement(0).value == "0") {
            throw DataBase::InternalError(
                "BackupInstance", MyString("BackupInstance() : Database holds no table !! (%s)", name.GetCString()));
        }
        const MyString from = database.path;
        const MyString to = MyFileSystemAccess::GetFullName(MyFileSystemAccess::GetFileName(destination));
        // Work of a transaction still open on the connection is not in the copy: the connection
        // itself would read it, so the committed state is read through a connection of its own.
        sqlite3* reader = nullptr;
        std::string failure;
        sqlite3* source = database.connection;
        MyString sourceSchema = schema;
        if (sqlite3_get_autocommit(database.connection) == 0) {
            if (sqlite3_open_v2(MaintenanceSystemPath(from).c_str(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                failure = reader != nullptr ? sqlite3_errmsg(reader) : "out of memory";
            } else {
                sqlite3_busy_timeout(reader, kReaderBusyTimeoutMilliseconds);
            }
            source = reader;
            sourceSchema = MyString("main");
        }
        if (failure.empty()) {
            failure = CopyDatabase(source, sourceSchema.GetCString(), MaintenanceSystemPath(to), MaintenanceSystemPath(from));
        }
        sqlite3_close(reader);
        if (!failure.empty()) {
            RaiseBackupCopyFailure(from, to, failure);
        }
    } catch (...) {
        database.lock.Release();
        throw;
    }
    database.lock.Release();
}

// --- Re-encoding -----------------------------------------------------------------------

void SQLiteDataBase::ConvertFromIso8859ToUTF8()
{
    Convert("FromISO8859ToUTF8");
}

void SQLiteDataBase::ConvertFromUTF8ToIso8859()
{
    Convert("FromUTF8ToISO8859");
}

void SQLiteDataBase::Convert(const MyString& functionName)
{
    BeginTransaction();
    try {
        InternalExecute("SELECT name FROM sqlite_master WHERE type='table'");
        const MyArray<MyArray<result_t>> tables = lastResult;
        for (uint32_t t = 0; t < tables.GetSize(); ++t) {
            const MyString& table = tables.GetElement(t).GetElement(0).value;
            if (table.StartsWith(MyString("sqlite_"))) {
                continue;
            }
            const MyString quotedTable = QuotedIdentifier(table);
            InternalExecute(MyString("pragma table_info(%s)", quotedTable.GetCString()));
            const MyArray<MyArray<result_t>> columns = lastResult;
            MyString update("UPDATE %s SET ", quotedTable.GetCString());
            bool any = false;
            for (uint32_t c = 0; c < columns.GetSize(); ++c) {
                const MyArray<result_t>& fields = columns.GetElement(c);
                const MyString* columnName = nullptr;
                bool isText = false;
                for (uint32_t f = 0; f < fields.GetSize(); ++f) {
                    const result_t& field = fields.GetElement(f);
                    if (field.name == "name") {
                        columnName = &field.value;
                    } else if (field.name == "type") {
                        // Exactly "TEXT": other spellings and types are left alone.
                        isText = field.value == "TEXT";
                    }
                }
                if (columnName == nullptr || !isText) {
                    continue;
                }
                const MyString quotedColumn = QuotedIdentifier(*columnName);
                if (any) {
                    update.Append(", ");
                }
                update.Append("%s = %s(%s)", quotedColumn.GetCString(), functionName.GetCString(),
                              quotedColumn.GetCString());
                any = true;
            }
            if (any) {
                InternalExecute(update);
            }
        }
    } catch (...) {
        // A half-converted database would mix two encodings.
        try {
            RollbackTransaction();
        } catch (...) {
        }
        throw;
    }
    CommitTransaction();
}
