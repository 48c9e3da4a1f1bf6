// The statement and its results: the confirmation asked before a statement is sent, the
// observer told of it, its sending and the reading of its answer (a COPY ended on the way), the
// errors it raises, and its rows converted to the program's text and handed to the caller.
//
// Called on the thread that runs the statement (the GUI thread, or a caller's worker). The
// confirmation is asked and the rows are handed over with no lock of the engine held; from the
// check of the connection until the library holds the whole result, Query holds the engine's
// semaphore, which Exec and EndCopy expect held whoever calls them. The observer is called
// under a lock of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineParts.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/CodePage.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

using namespace pgengine;

namespace {

std::atomic<PostgresqlDataBase::ConfirmationHook_t> confirmationHook{nullptr};

struct StatementObserver {
    std::mutex lock;
    PostgresqlDataBase::StatementObserver_t function = nullptr;
    void* userData = nullptr;
};

StatementObserver& GetStatementObserver()
{
    static StatementObserver observer;
    return observer;
}

void Observe(const MyString& statement)
{
    StatementObserver& observer = GetStatementObserver();
    std::lock_guard<std::mutex> guard(observer.lock);
    if (observer.function != nullptr)
        observer.function(observer.userData, statement);
}

// Whether `statement` writes a record's values (a patient's name, a consultation's text), which
// the log at its default level must not hold: the record tables' rows, their links and their
// history, as opposed to the design's tables.
bool HoldsRecordValues(const MyString& statement)
{
    const std::string text(statement.GetCString(), statement.Size());
    for (const char* table : {"\"ConfigurableWindowTableData", "\"ConfigurableWindowRelationData", "\"History"})
        if (text.find(table) != std::string::npos)
            return true;
    return false;
}

// The statement's verb and table ("UPDATE \"T\"", "INSERT INTO \"T\""), without its values.
MyString StatementHead(const MyString& statement)
{
    const std::string text(statement.GetCString(), statement.Size());
    const size_t quote = text.find('"');
    const size_t end = quote == std::string::npos ? std::string::npos : text.find('"', quote + 1);
    const std::string head = end == std::string::npos ? text.substr(0, text.find(' ')) : text.substr(0, end + 1);
    return MyString::OfBytes(head.data(), static_cast<uint32_t>(head.size()));
}

// The statements that never ask for confirmation, compared byte for byte at the start.
const char* const kExemptPrefixes[] = {"SELECT", "set role", "SET search_path TO",
                                       "BEGIN TRANSACTION", "COMMIT TRANSACTION"};

void AssignBytes(const char* bytes, size_t count, MyString& text)
{
    char* buffer = text.Allocate(static_cast<uint32_t>(count));
    std::memcpy(buffer, bytes, count);
    buffer[count] = '\0';
}

// The length of the UTF-8 sequence led by `lead`, 0 for a byte that cannot lead one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Server text (UTF-8) to the program's Windows-1252 bytes, into `text`. A character the code
// page cannot hold, or a malformed sequence, becomes '?'.
void FromServerText(const char* utf8, MyString& text)
{
    const size_t length = std::strlen(utf8);
    size_t i = 0;
    while (i < length && static_cast<unsigned char>(utf8[i]) < 0x80)
        ++i;
    if (i == length) {
        AssignBytes(utf8, length, text);
        return;
    }

    std::string bytes;
    if (!CodePage::FromUtf8(std::string_view(utf8, length), bytes)) {
        bytes.assign(utf8, i);
        while (i < length) {
            size_t count = SequenceLength(static_cast<unsigned char>(utf8[i]));
            if (count == 0 || i + count > length)
                count = 1;
            std::string converted;
            if (CodePage::FromUtf8(std::string_view(utf8 + i, count), converted) &&
                converted.size() == 1)
                bytes += converted;
            else
                bytes += '?';
            i += count;
        }
    }
    AssignBytes(bytes.data(), bytes.size(), text);
}

bool IsAscii(const char* bytes, size_t count)
{
    // Eight bytes at a time: no byte of an ASCII run has its top bit set.
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + sizeof seen <= count; i += sizeof seen) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        seen |= word;
    }
    for (; i < count; ++i)
        seen |= static_cast<unsigned char>(bytes[i]);
    return (seen & 0x8080808080808080ULL) == 0;
}

}  // namespace

namespace pgengine {

MyString NamedStatement(const MyString& statement)
{
    return HoldsRecordValues(statement) ? MyString("%s ...", StatementHead(statement).GetCString()) : statement;
}

MyString ServerValue(const char* utf8)
{
    const size_t length = std::strlen(utf8);
    if (IsAscii(utf8, length))
        return MyString::OfBytes(utf8, static_cast<uint32_t>(length));
    MyString text;
    FromServerText(utf8, text);
    return text;
}

std::string ToServerText(const MyString& text)
{
    return CodePage::ToUtf8(std::string_view(text.GetCString(), text.Size()));
}

std::string OneLineReason(const char* message, const std::string& password)
{
    std::string reason;
    for (const char* c = message != nullptr ? message : ""; *c != '\0'; ++c) {
        const bool space = *c == '\n' || *c == '\r' || *c == '\t' || *c == ' ';
        if (!space)
            reason += *c;
        else if (!reason.empty() && reason.back() != ' ')
            reason += ' ';
    }
    while (!reason.empty() && reason.back() == ' ')
        reason.pop_back();
    if (!password.empty() && reason.find(password) != std::string::npos)
        return std::string();
    return reason;
}

}  // namespace pgengine

namespace {

// What the server answered to a statement it refused, for the user: its primary message alone, without
// the level ("ERROR:") and the CONTEXT and other lines, which the exception's own text (the
// log's) keeps. The whole message on one line when the server gave no fields.
std::string ServerReason(const PGresult* result)
{
    const char* primary = Pq::PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return OneLineReason(primary != nullptr && *primary != '\0' ? primary : Pq::PQresultErrorMessage(result), "");
}

// The kind of a failure the server reported, from its SQLSTATE code.
Kind KindOfServerError(const char* state)
{
    const std::string code = state != nullptr ? state : "";
    if (code == "55P03")
        return Kind::Busy;
    if (code == "53100")
        return Kind::DiskFull;
    // A time limit, the user's stop or an administrator's: the server is there and answered.
    if (code == "57014")
        return Kind::Cancelled;
    if (code == "58030")
        return Kind::InputOutput;
    // Connection exceptions, the server shutting down or not yet accepting connections.
    if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03")
        return Kind::Unreachable;
    // Data exceptions, integrity constraints, a trigger's RAISE and the rest: the database
    // refused what was sent.
    return Kind::Rejected;
}

// The statements that set the session's state, which a new connection must be given again.
int SessionStatementKind(const MyString& statement)
{
    if (statement.StartsWith(MyString("%s", "set role")))
        return 0;
    if (statement.StartsWith(MyString("%s", "SET search_path TO")))
        return 1;
    return -1;
}

bool IsCopyState(ExecStatusType status)
{
    return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

}  // namespace

PostgresqlDataBase::ConfirmationHook_t PostgresqlDataBase::SetConfirmationHook(
    ConfirmationHook_t hook)
{
    return confirmationHook.exchange(hook);
}

void PostgresqlDataBase::SetStatementObserver(StatementObserver_t observer, void* userData)
{
    StatementObserver& current = GetStatementObserver();
    std::lock_guard<std::mutex> guard(current.lock);
    current.function = observer;
    current.userData = userData;
}

void PostgresqlDataBase::DisableConfirmation()
{
    GetFactory().confirmationEnabled.store(false);
}

bool PostgresqlDataBase::IsConfirmationEnabled()
{
    return GetFactory().confirmationEnabled.load();
}

void PostgresqlDataBase::Confirm(const MyString& statement)
{
    DataBaseFactory& factory = GetFactory();
    if (!factory.confirmationEnabled.load())
        return;
    for (const char* prefix : kExemptPrefixes) {
        if (statement.StartsWith(MyString("%s", prefix)))
            return;
    }
    const ConfirmationHook_t hook = confirmationHook.load();
    if (hook == nullptr)
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, No way to ask for confirmation",
                               NamedStatement(statement).GetCString()));
    if (!hook("Confirm", MyString("Will execute query : %s\n\nOK ?", statement.GetCString()))) {
        // The exception's text reaches the log at every level: a record's values stay out of
        // it, named by the statement's head; the whole statement is a debugging line.
        if (!HoldsRecordValues(statement))
            throw Refused(kExecute, MyString("Operation %s, Refused by the user", statement.GetCString()));
        MyException::Log("PostgresqlDataBase", MyException::DEBUG,
                         MyString("Refused by the user: %s", statement.GetCString()));
        throw Refused(kExecute,
                      MyString("Operation %s ..., Refused by the user", StatementHead(statement).GetCString()));
    }
    if (hook("Confirm", "Disable further warnings ?"))
        factory.confirmationEnabled.store(false);
}

bool PostgresqlDataBase::Flush(Waiting& waiting)
{
    for (;;) {
        // -1: the send failed; the connection's results say why.
        if (Pq::PQflush(m_connection) != 1)
            return true;
        if (!AwaitInput(waiting, true))
            return false;
    }
}

PGresult* PostgresqlDataBase::Exec(const char* text, int silenceMs, Clock::time_point deadline,
                                   std::vector<pg_result*>* each)
{
    if (!Pq::HasAnswerWait())
        return Pq::PQexec(m_connection, text);
    if (m_noAnswer || !Pq::PQsendQuery(m_connection, text))
        return nullptr;
    // Another thread may stop the statement while it runs, never one sent later.
    struct Running {
        Stop& stop;
        explicit Running(Stop& s) : stop(s)
        {
            std::lock_guard<std::mutex> held(stop.lock);
            stop.running = ++stop.numbered;
        }
        ~Running()
        {
            std::lock_guard<std::mutex> held(stop.lock);
            stop.running = 0;
            stop.changed.notify_all();
        }
    } running(*m_stop);
    Waiting waiting(*this, silenceMs, deadline);
    const auto giveUp = [this, silenceMs]() -> PGresult* {
        // Taken for lost: the next statement connects again, which drops this socket.
        m_noAnswer = true;
        NoteOutOfReach();
        MyException::Log("PostgresqlDataBase", MyException::ERROR,
                         MyString("The server did not answer within %d s", silenceMs / 1000));
        return nullptr;
    };
    // A statement larger than the socket takes goes out as the server reads it: a server that
    // stops reading is waited for as one that stops answering, told and stoppable.
    if (!Flush(waiting))
        return giveUp();
    // The last result, as PQexec gives it.
    Result last;
    for (;;) {
        // Each result is read once the library holds it whole: PQgetResult would wait unbounded.
        while (Pq::PQisBusy(m_connection))
            if (!AwaitInput(waiting))
                return giveUp();
        PGresult* next = Pq::PQgetResult(m_connection);
        if (next == nullptr)
            return last.release();
        if (last && each != nullptr)
            each->push_back(last.release());
        last.reset(next);
        // A COPY the server began gives no further result until it is ended: the caller's.
        if (IsCopyState(Pq::PQresultStatus(next)))
            return last.release();
    }
}

PostgresqlDataBase::CopyEnd PostgresqlDataBase::EndCopy(int started)
{
    CopyEnd end;
    auto status = static_cast<ExecStatusType>(started);
    Waiting waiting(*this, kAnswerWaitMs, Clock::time_point::max());
    const auto giveUp = [this, &end] {
        // Only a new connection ends it: the next statement makes one.
        m_noAnswer = true;
        return end;
    };
    for (;;) {
        if (status == PGRES_COPY_BOTH || !Pq::HasCopyEnd())
            return giveUp();
        if (status == PGRES_COPY_IN) {
            // The server fails the COPY with this reason; nothing of it is stored. 0: the
            // library's buffer is full until the socket takes more.
            int put = 0;
            while ((put = Pq::PQputCopyEnd(m_connection, "COPY FROM STDIN is not supported by the program")) == 0)
                if (!AwaitInput(waiting, true))
                    return giveUp();
            if (put != 1 || !Flush(waiting))
                return giveUp();
        } else {
            // The rows the server sends are read and dropped, so that the session goes on.
            for (;;) {
                char* row = nullptr;
                const int read = Pq::PQgetCopyData(m_connection, &row, 1);
                if (read > 0) {
                    Pq::PQfreemem(row);
                    continue;
                }
                // -1: the copy is over; -2: it failed, which the results say.
                if (read != 0)
                    break;
                if (!AwaitInput(waiting))
                    return giveUp();
            }
        }
        // The text's remaining results to the end, the first the COPY's own; a further COPY is
        // ended in turn.
        for (bool own = true;; own = false) {
            while (Pq::PQisBusy(m_connection))
                if (!AwaitInput(waiting))
                    return giveUp();
            PGresult* next = Pq::PQgetResult(m_connection);
            if (next == nullptr)
                return end;
            status = Pq::PQresultStatus(next);
            const char* tag = Pq::PQcmdStatus(next);
            if (status == PGRES_FATAL_ERROR)
                end.failed = true;
            else if (!own && !IsCopyState(status))
                end.othersRan = true;
            if (!end.failed && tag != nullptr && std::strcmp(tag, "COMMIT") == 0)
                end.committedInside = true;
            Pq::PQclear(next);
            if (IsCopyState(status))
                break;
        }
    }
}

pg_result* PostgresqlDataBase::Query(const MyString& statement, bool ask, std::string* tag, bool repeatable)
{
    // The library reads the statement as a C string: a zero byte would cut it short and run
    // something other than what was written.
    if (std::strlen(statement.GetCString()) != statement.Size())
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, Statement holds a zero byte", NamedStatement(statement).GetCString()));
    if (ask)
        Confirm(statement);
    Observe(statement);

    const std::string text = ToServerText(statement);
    Result result;
    MyString lostReason;
    bool lost = false;
    bool copied = false;
    CopyEnd copy;
    {
        // The result is complete and independent of the connection once PQexec returns.
        SemaphoreHold hold(m_semaphore);
        EnsureConnected(statement);
        SettleEarlierStop(statement);
        const auto send = [&] {
            std::vector<PGresult*> before;
            result.reset(Exec(text.c_str(), kAnswerWaitMs, Clock::time_point::max(), &before));
            // Ended here, so that the session goes on: the program neither sends nor reads a
            // copy's rows. A result before it is a statement that ran: one that fails ends the text.
            if (result && IsCopyState(Pq::PQresultStatus(result.get()))) {
                copied = true;
                const ExecStatusType status = Pq::PQresultStatus(result.get());
                result.reset();
                copy = EndCopy(status);
                for (PGresult* earlier : before) {
                    const char* tag = Pq::PQcmdStatus(earlier);
                    copy.othersRan = copy.othersRan || !IsCopyState(Pq::PQresultStatus(earlier));
                    copy.committedInside = copy.committedInside || (tag != nullptr && std::strcmp(tag, "COMMIT") == 0);
                }
            }
            for (PGresult* earlier : before)
                Pq::PQclear(earlier);
        };
        send();
        if (!IsUp()) {
            ++lossCount;
            const bool inTransaction = m_inTransaction;
            // Only what is known to change nothing is sent again at once on a new connection
            // (a BEGIN, a read the program built): a server restarted under it costs the user
            // nothing. A write, or a text of unknown effect, may have been applied before the
            // connection went. Not after a server that stopped answering: connecting to it
            // again would only double the wait.
            if (!inTransaction && !m_noAnswer && repeatable) {
                try {
                    EnsureConnected(statement);
                    send();
                } catch (const DataBase::Failure&) {
                    // Reported below as the first loss.
                }
            }
            lost = !IsUp();
            NoteConnection();
            if (lost) {
                if (inTransaction)
                    m_transactionLost = true;
                lostReason = LostReason();
            }
        }
    }
    if (lost) {
        MyException::Log("PostgresqlDataBase", MyException::ERROR, MyString("%s", "The connection to the server was lost"));
        if (!result)
            throw DataBase::InvalidOperation(
                kExecute, MyString("Operation %s, SQL returned NULL", NamedStatement(statement).GetCString()),
                Kind::Unreachable, lostReason);
        throw ServerError(kExecute,
                          MyString("Operation %s, Server returned %s", NamedStatement(statement).GetCString(),
                                   Pq::PQresultErrorMessage(result.get())),
                          lostReason, Kind::Unreachable);
    }
    // The other statements of the text are in force when nothing of it failed (committed outside
    // a transaction, in the caller's otherwise), or were committed by a COMMIT of the text's own:
    // never reported as refused, which a caller could send again.
    if (copied && copy.othersRan && (!copy.failed || copy.committedInside))
        throw CopyRowsDropped(
            kExecute,
            MyString("Operation %s, the statements ran; the rows of its COPY were not read",
                     NamedStatement(statement).GetCString()),
            MyString("%s", "Les instructions ont ete executees ; les lignes de COPY TO STDOUT ne sont pas lues par le "
                           "programme (utilisez SELECT)"));
    if (copied)
        throw ServerError(kExecute,
                          MyString("Operation %s, COPY to or from the program is not supported",
                                   NamedStatement(statement).GetCString()),
                          MyString("%s", "COPY TO STDOUT and COPY FROM STDIN are not supported; use SELECT or INSERT"),
                          Kind::Rejected);
    if (!result)
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, SQL returned NULL", NamedStatement(statement).GetCString()));

    switch (Pq::PQresultStatus(result.get())) {
    case PGRES_TUPLES_OK:
        m_lastChanges = -1;
        return result.release();
    case PGRES_EMPTY_QUERY:
    case PGRES_COMMAND_OK: {
        const char* changed = Pq::PQcmdTuples(result.get());
        m_lastChanges = changed != nullptr && *changed != '\0' ? std::strtoll(changed, nullptr, 10) : -1;
        if (tag != nullptr) {
            const char* status = Pq::PQcmdStatus(result.get());
            *tag = status != nullptr ? status : "";
        }
        const int kind = SessionStatementKind(statement);
        if (kind >= 0) {
            SemaphoreHold hold(m_semaphore);
            m_sessionStatements[static_cast<size_t>(kind)] = text;
        }
        return nullptr;
    }
    default:
        throw ServerError(kExecute,
                          MyString("Operation %s, Server returned %s", NamedStatement(statement).GetCString(),
                                   Pq::PQresultErrorMessage(result.get())),
                          ServerValue(ServerReason(result.get()).c_str()),
                          KindOfServerError(Pq::PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)));
    }
}

namespace {

// A statement's complete result and what every reading of it starts from: its column and row
// counts and, when it has rows, the column names converted once.
struct OpenedResult {
    // Takes `taken`, null for a statement without rows (no columns, no rows then).
    explicit OpenedResult(PGresult* taken) : result(taken)
    {
        if (!result)
            return;
        columns = Pq::PQnfields(result.get());
        rows = Pq::PQntuples(result.get());
        if (rows == 0)
            return;
        names.reset(new MyString[static_cast<size_t>(columns)]);
        for (int column = 0; column < columns; ++column)
            FromServerText(Pq::PQfname(result.get(), column), names[column]);
    }

    Result result;
    int columns = 0;
    int rows = 0;
    std::unique_ptr<MyString[]> names;
};

// One row of a complete result; a text beyond ASCII is converted into its column's room.
class PgResultCells : public DataBase::Cells {
public:
    PgResultCells(const PGresult* result, uint32_t columns)
        : Cells(columns), m_result(result), m_converted(new MyString[columns])
    {
    }
    void SetRow(int row) { m_row = row; }

    const char* GetText(uint32_t column, uint32_t& length) const override
    {
        const int c = static_cast<int>(column);
        const char* text = Pq::PQgetvalue(m_result, m_row, c);
        const size_t bytes = std::strlen(text);
        if (IsAscii(text, bytes)) {
            length = static_cast<uint32_t>(bytes);
            return text;
        }
        MyString& converted = m_converted[column];
        FromServerText(text, converted);
        length = converted.Size();
        return converted.GetCString();
    }
    bool GetInteger(uint32_t column, int64_t& value) const override
    {
        // Digits are ASCII: the text as the server sent it reads as the converted one would.
        const char* text = Pq::PQgetvalue(m_result, m_row, static_cast<int>(column));
        return DataBase::ReadInteger(text, static_cast<uint32_t>(std::strlen(text)), value);
    }

private:
    const PGresult* m_result;
    int m_row = 0;
    std::unique_ptr<MyString[]> m_converted;
};

// Hands the rows of `taken` (taken over; null for a statement without rows) to `row` as
// ExecuteCb says.
void DeliverRows(PGresult* taken, PostgresqlDataBase::RowFunction_t row, void* userData,
                 PostgresqlDataBase::RowCountFunction_t rowCount)
{
    const OpenedResult opened(taken);
    if (opened.rows == 0)
        return;
    if (rowCount != nullptr)
        rowCount(userData, opened.rows);
    // The values reused from row to row.
    const int columns = opened.columns;
    std::unique_ptr<MyString[]> values(new MyString[static_cast<size_t>(columns)]);
    for (int r = 0; r < opened.rows; ++r) {
        for (int column = 0; column < columns; ++column) {
            // A text once longer than the inline room keeps a heap block, which a copy made
            // by the callback shares and the next write would copy: start such a cell afresh.
            if (values[column].Size() > MyString::Storage::INLINE_CAPACITY)
                values[column] = MyString();
            FromServerText(Pq::PQgetvalue(opened.result.get(), r, column), values[column]);
        }
        if (row(userData, columns, values.get(), opened.names.get()) != 0)
            return;
    }
}

}  // namespace

MyArray<MyArray<DataBase::result_t>> PostgresqlDataBase::RowsOf(pg_result* taken)
{
    const OpenedResult opened(taken);
    if (!opened.result)
        return MyArray<MyArray<DataBase::result_t>>();
    PGresult* const data = opened.result.get();
    // Sized once from the row count; every row exactly from the column count, each cell with
    // a copy of its column's name.
    MyArray<MyArray<DataBase::result_t>> rows(static_cast<uint32_t>(opened.rows));
    for (int r = 0; r < opened.rows; ++r) {
        MyArray<DataBase::result_t> cells = NewRow(static_cast<uint32_t>(opened.columns));
        for (int column = 0; column < opened.columns; ++column) {
            AddCell(cells, [&] {
                return DataBase::result_t{opened.names[column], ServerValue(Pq::PQgetvalue(data, r, column))};
            });
        }
        rows.AddElement(cells);
    }
    return rows;
}

void PostgresqlDataBase::ExecuteCb(const MyString& statement, RowFunction_t row, void* userData,
                                   RowCountFunction_t rowCount)
{
    DeliverRows(Query(statement), row, userData, rowCount);
}

void PostgresqlDataBase::ExecuteCb(const Read& read, RowFunction_t row, void* userData, RowCountFunction_t rowCount)
{
    DeliverRows(Query(read.Statement(), true, nullptr, true), row, userData, rowCount);
}

void PostgresqlDataBase::ExecuteRows(const MyString& statement, RowReader& reader)
{
    ReadRows(Query(statement), reader);
}

void PostgresqlDataBase::ExecuteRows(const Read& read, RowReader& reader)
{
    ReadRows(Query(read.Statement(), true, nullptr, true), reader);
}

void PostgresqlDataBase::ReadRows(pg_result* taken, RowReader& reader)
{
    const OpenedResult opened(taken);
    if (opened.rows == 0)
        return;
    std::vector<const char*> pointers(static_cast<size_t>(opened.columns));
    for (int column = 0; column < opened.columns; ++column)
        pointers[static_cast<size_t>(column)] = opened.names[column].GetCString();
    reader.Columns(static_cast<uint32_t>(opened.columns), pointers.data());
    PgResultCells cells(opened.result.get(), static_cast<uint32_t>(opened.columns));
    for (int r = 0; r < opened.rows; ++r) {
        cells.SetRow(r);
        reader.ReadRow(cells);
    }
}

MyArray<MyArray<DataBase::result_t>> PostgresqlDataBase::Execute(const MyString& statement)
{
    return RowsOf(Query(statement));
}

MyArray<MyArray<DataBase::result_t>> PostgresqlDataBase::Execute(const Read& read)
{
    return RowsOf(Query(read.Statement(), true, nullptr, true));
}
