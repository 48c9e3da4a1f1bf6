/*
 * Keeps SQLite statements under numbers and runs them on the database's one connection. A
 * statement is compiled either when it is created or at its first run, and its number is then used
 * to run or delete it. A run has one callback fill the argument slots, binds them, steps the
 * statement and passes every row to a second callback, which reads columns through the row object.
 * The statement table and the connection are used under the same lock, so both callbacks run while
 * it is held.
 */
#include <cstring>

#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

namespace {

const char kStatementClass[] = "SQLiteDataBase::PreparedStatement";

// A step's failure: its text is fixed, SQLite's own words follow it as the exception's trace,
// so that the log holds them too.
DataBase::Failure StepFailure(DataBase::Failure::Kind kind, const MyString& reason)
{
    DataBase::Failure failure(kStatementClass, "Execute", "Exception during execution", kind, reason);
    failure.AddDebugInformation(MyString("SQLite message %s", reason.GetCString()));
    return failure;
}

}  // namespace

// --- SQLiteDataBase -------------------------------------------------------------------

uint32_t SQLiteDataBase::CreatePreparedStatement(const MyString& text)
{
    // Compiles at once, so faulty SQL raises here and no number is given out.
    return AddPreparedStatement([&] { return new PreparedStatement(connection, text); });
}

uint32_t SQLiteDataBase::DeferPreparedStatement(const MyString& text)
{
    // Nothing is compiled yet: faulty SQL shows only at the first run.
    return AddPreparedStatement([&] { return new PreparedStatement(text); });
}

template <class Make>
uint32_t SQLiteDataBase::AddPreparedStatement(Make make)
{
    lock.Get(0);
    try {
        PreparedStatement* statement = make();
        try {
            // Until the insertion succeeds the new statement belongs to this function, hence the
            // delete when it throws.
            statements.Insert(nextStatementId, statement);
        } catch (...) {
            delete statement;
            throw;
        }
    } catch (...) {
        lock.Release();
        throw;
    }
    // Advanced only after a successful insertion: if the counter stands at 5 and compiling throws,
    // the next statement still gets 5.
    const uint32_t number = nextStatementId++;
    lock.Release();
    return number;
}

void SQLiteDataBase::ExecutePreparedStatement(uint32_t number,
                                              const Callback<MyArray<PreparedStatement::Arg_t>>& fill,
                                              const Callback<PreparedStatement::RowResult>& result)
{
    TestAutoTransaction();
    lock.Get(0);
    try {
        statements.Get(number)->Execute(connection, fill, result);
        // Read before the lock is released, so that no other thread's statement changes the count
        // first. SQLite leaves the count alone for a SELECT, so the value of the previous write
        // stays.
        lastChanges = sqlite3_changes64(connection);
    } catch (const DataBase::Failure&) {
        // A failed step arrives here as a Failure; inside a transaction it is remembered beyond
        // this call.
        if (inTransaction)
            statementFailed = true;
        lock.Release();
        throw;
    } catch (...) {
        lock.Release();
        throw;
    }
    lock.Release();
}

void SQLiteDataBase::SuppressPreparedStatement(uint32_t number)
{
    lock.Get(0);
    try {
        // The destructor finalises the compiled statement; the lock keeps this from happening
        // during another thread's run.
        delete statements.Remove(number);
    } catch (...) {
        lock.Release();
        throw;
    }
    lock.Release();
}

int64_t SQLiteDataBase::GetChangedRowCount()
{
    lock.Get(0);
    const int64_t changed = sqlite3_changes64(connection);
    lock.Release();
    return changed;
}

// --- PreparedStatement ----------------------------------------------------------------

SQLiteDataBase::PreparedStatement::PreparedStatement(const MyString& text) : m_row(m_statement), m_text(text) {}

SQLiteDataBase::PreparedStatement::PreparedStatement(sqlite3* connection, const MyString& text)
    : m_row(m_statement), m_text(text)
{
    Compile(connection);
}

// Run by one constructor, or by Execute for a deferred text. A failure leaves m_statement null, so
// a deferred statement is compiled again at its next run.
void SQLiteDataBase::PreparedStatement::Compile(sqlite3* connection)
{
    const MyString& text = m_text;
    // The length counts the terminating zero, which lets SQLite skip a copy. The tail (any
    // statement after the first) is ignored.
    if (sqlite3_prepare_v2(connection, text.GetCString(), static_cast<int>(text.Size()) + 1,
                           &m_statement, nullptr) != SQLITE_OK ||
        m_statement == nullptr) {
        // A text without any statement (blank or a comment) compiles to nothing: refused too,
        // since a run would have nothing to step.
        sqlite3_finalize(m_statement);
        // Without this the destructor of a deferred statement would finalise the same handle
        // again.
        m_statement = nullptr;
        throw MyException(kStatementClass, "Ctor", "Unable to compile statement");
    }
    // SQLite returns the highest parameter index, not the number of placeholders: a text using
    // only ?1 and ?3 gets three slots, and the second must be filled too.
    const int parameterCount = sqlite3_bind_parameter_count(m_statement);
    for (int i = 0; i < parameterCount; ++i) {
        m_arguments.AddElement(Arg_t());
    }
}

SQLiteDataBase::PreparedStatement::~PreparedStatement()
{
    // Finalising null does nothing, which covers a deferred statement that never ran.
    sqlite3_finalize(m_statement);
}

void SQLiteDataBase::PreparedStatement::Execute(sqlite3* connection, const Callback<MyArray<Arg_t>>& fill,
                                                const Callback<RowResult>& result)
{
    if (m_statement == nullptr)
        Compile(connection);
    // The previous run's error, if any, has been reported already.
    sqlite3_reset(m_statement);
    // Taken after compiling, since a deferred statement has no slots before that.
    const uint32_t count = m_arguments.GetSize();
    const MyArray<Arg_t>& arguments = m_arguments;
    for (uint32_t i = 0; i < count; ++i) {
        // Type 0 matches no case below, so a slot that the callback leaves unset raises an error
        // instead of reusing the last run's value.
        arguments.GetElement(i).type = 0;
    }
    fill(arguments);
    for (uint32_t i = 0; i < count; ++i) {
        const Arg_t& argument = arguments.GetElement(i);
        // SQLite numbers parameters from 1: slot 0 is parameter 1.
        const int parameter = static_cast<int>(i) + 1;
        int status;
        switch (argument.type) {
            case 1:
                // SQLITE_STATIC makes no copy: the bytes must stay valid and unchanged until the
                // last row has been stepped, not just until the fill callback returns. The length
                // is in bytes.
                status = sqlite3_bind_text(m_statement, parameter, static_cast<const char*>(argument.data),
                                           static_cast<int>(argument.length), SQLITE_STATIC);
                break;
            case 2:
                // Numbers are copied while binding, but data must point to a value of exactly this
                // width.
                status = sqlite3_bind_int(m_statement, parameter, *static_cast<const int32_t*>(argument.data));
                break;
            case 3:
                status = sqlite3_bind_int64(m_statement, parameter,
                                            *static_cast<const int64_t*>(argument.data));
                break;
            case 4:
                status = sqlite3_bind_double(m_statement, parameter, *static_cast<const double*>(argument.data));
                break;
            case 5:
                // A null data pointer binds SQL NULL.
                status = sqlite3_bind_blob(m_statement, parameter, argument.data,
                                           static_cast<int>(argument.length), SQLITE_STATIC);
                break;
            default:
                throw MyException(kStatementClass, "Execute", "Invalid argument type");
        }
        if (status != SQLITE_OK) {
            throw MyException(kStatementClass, "Execute", "Bind failed");
        }
    }
    int status;
    try {
        while ((status = sqlite3_step(m_statement)) == SQLITE_ROW) {
            result(m_row);
        }
    } catch (...) {
        // A statement stopped on a row keeps its read lock, which would hold off the writers
        // of other connections until its next run.
        sqlite3_reset(m_statement);
        throw;
    }
    if (status != SQLITE_DONE) {
        // Code and message are taken before the reset, as later calls on the connection may
        // replace them.
        const int code = sqlite3_extended_errcode(connection);
        const MyString reason("%s", sqlite3_errmsg(connection));
        sqlite3_reset(m_statement);
        throw StepFailure(SQLiteDataBase::FailureKind(code), reason);
    }
}

// --- RowResult ------------------------------------------------------------------------

void SQLiteDataBase::PreparedStatement::RowResult::GetIntArg(uint32_t column, int32_t& out) const
{
    // Columns count from 0. NULL reads as 0, and a larger integer keeps its low 32 bits:
    // 4294967297 gives 1.
    out = sqlite3_column_int(m_statement, static_cast<int>(column));
}

void SQLiteDataBase::PreparedStatement::RowResult::GetInt64Arg(uint32_t column, int64_t& out) const
{
    out = sqlite3_column_int64(m_statement, static_cast<int>(column));
}

bool SQLiteDataBase::PreparedStatement::RowResult::GetIntegerArg(uint32_t column, int64_t& out) const
{
    // Tells a stored integer from NULL or text, which GetInt64Arg would convert; on false, out is
    // untouched.
    if (sqlite3_column_type(m_statement, static_cast<int>(column)) != SQLITE_INTEGER)
        return false;
    out = sqlite3_column_int64(m_statement, static_cast<int>(column));
    return true;
}

void SQLiteDataBase::PreparedStatement::RowResult::GetDoubleArg(uint32_t column, double& out) const
{
    out = sqlite3_column_double(m_statement, static_cast<int>(column));
}

void SQLiteDataBase::PreparedStatement::RowResult::GetTextArg(uint32_t column, MyString& out) const
{
    // Text first, then its size: the documented order when a conversion may happen.
    const unsigned char* text = sqlite3_column_text(m_statement, static_cast<int>(column));
    const int length = sqlite3_column_bytes(m_statement, static_cast<int>(column));
    if (text == nullptr || length <= 0) {
        out = MyString();
        return;
    }
    char* bytes = out.Allocate(static_cast<uint32_t>(length));
    // Copies SQLite's terminating zero as well: a text of 3 bytes moves 4, so Allocate must leave
    // room for it.
    std::memcpy(bytes, text, static_cast<size_t>(length) + 1);
}

void SQLiteDataBase::PreparedStatement::RowResult::GetCellText(uint32_t column, MyString& out) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, static_cast<int>(column)));
    if (text == nullptr)
        text = "(null)";
    // Stops at the first zero byte, where GetTextArg keeps the full length: five bytes with a zero
    // in third place give 2 here and 5 there.
    out = MyString::OfBytes(text, static_cast<uint32_t>(std::strlen(text)));
}

void SQLiteDataBase::PreparedStatement::RowResult::GeBinaryArg(uint32_t column, Buffer& out) const
{
    // Cleared first, so NULL or an empty blob leaves an empty buffer rather than the previous
    // row's bytes.
    out.ClearContent();
    const void* bytes = sqlite3_column_blob(m_statement, static_cast<int>(column));
    const int length = sqlite3_column_bytes(m_statement, static_cast<int>(column));
    if (bytes != nullptr && length > 0) {
        out.PushPod(static_cast<uint32_t>(length), bytes);
    }
}
