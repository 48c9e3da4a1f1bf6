/*
 * Tests the PostgreSQL engine against a running server. Most tests work over two connections: Db()
 * is the engine under test, while Admin() prepares tables and reads back what was really stored,
 * so a mistake of the engine cannot hide itself. Results are compared as rows of name and text
 * pairs, the text in Windows-1252 although the server holds UTF-8. Calls that might hang run under
 * FinishesWithin, which puts a time limit on them. The confirmation tests add a scripted user
 * whose queue of answers must be refilled before a statement that asks.
 */
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "Utilities/MyDictionary.h"
#include "tests/ConfigurableWindow/Database/PostgresqlTestSupport.h"

namespace {

using namespace std::chrono_literals;

// The program's text with exactly these bytes, zero bytes included.
MyString Bytes(const std::string& bytes)
{
    // The terminator goes to index bytes.size(), so this counts on Allocate(n) giving room for n
    // characters and one more. The length is passed on its own because a zero byte inside the text
    // must not end the copy.
    MyString text;
    char* buffer = text.Allocate(static_cast<uint32_t>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    return text;
}

// The length comes from Size(), not from the first zero byte, so a text made by Bytes comes back
// whole.
std::string Text(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// A port on 127.0.0.1 where nothing listens.
uint32_t ClosedPort()
{
    // The address leaves sin_port at 0, so bind lets the kernel pick a free port and getsockname
    // reads which one it was. The socket is closed without ever listening, so a connection to that
    // port is refused. Nothing reserves the port after the close, so it is meant for use at once.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// One description is expected for all the causes in kConnectionFailures: wrong password, closed
// port, unknown database and unknown user.
const char* const kConnectFailure =
    "PostgresqlDataBase::PostgresqlDataBase() : Unable to connect to database";

// The tests up to the confirmation part run directly on this fixture; PostgresqlConfirmationTest
// derives from it to add the scripted user.
class PostgresqlDataBaseTest : public PostgresqlServerTest {
protected:
    void CreatePatients()
    {
        // Tests build on exactly these two rows: counts start from "2", and ids from 3 up are free
        // for rows a test adds.
        Admin().Run("CREATE TABLE patients (id integer, name text)");
        Admin().Run("INSERT INTO patients VALUES (1, 'Anne'), (2, 'Bert')");
    }
    // Session defaults that the engine must override on connecting.
    void MakeDatabaseDefaultsHostile()
    {
        // ALTER DATABASE ... SET reaches only sessions that start afterwards, so a test calls this
        // before its first use of Db(). The double quotes make the server take the database name
        // literally, without folding its case.
        const std::string database = "\"" + DatabaseName() + "\"";
        Admin().Run("ALTER DATABASE " + database + " SET standard_conforming_strings = off");
        Admin().Run("ALTER DATABASE " + database + " SET client_encoding = 'LATIN1'");
        Admin().Run("ALTER DATABASE " + database + " SET bytea_output = 'hex'");
    }
};

// --- registry -----------------------------------------------------------------------------

struct NameCase {
    // The key and qualifier are what GetInstance is asked for, registeredAs is the name the
    // settings were stored under, and found tells whether the two must meet.
    const char* label;
    const char* key;
    const char* qualifier;
    const char* registeredAs;
    bool found;
};

// Registrations pile up while the loop runs and a name can be registered only once, so each row
// registers a new one. In the second row "Remote" is still there from the first, yet the request
// for "Remote" with "site" must reach "site/Remote". The last two rows show that neither form
// falls back to the other.
const NameCase kNameCases[] = {
    {"key alone", "Remote", "", "Remote", true},
    {"qualifier, slash and key", "Remote", "site", "site/Remote", true},
    {"qualified request, key registered", "Other", "site", "Other", false},
    {"key request, qualified name registered", "Third", "", "site/Third", false},
};

TEST_F(PostgresqlDataBaseTest, InstanceIsFoundUnderTheNameFormedFromKeyAndQualifier)
{
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.label);
        // Each row gets values of its own, still shared with the TestSettings made from them, so
        // askedNames holds only what this registration was asked.
        auto values = NewSettings();
        PostgresqlDataBase::RegisterDatabaseRegistrationInfo(c.registeredAs, TestSettings(values));
        if (!c.found) {
            ExpectRaises<DataBase::DoesNotExist>(
                [&] { PostgresqlDataBase::GetInstance(c.key, c.qualifier); }, "DataBase",
                "DataBaseFactory::GetInstance", "No registration info found for database");
            // A failed lookup must not have read the settings registered under the other name.
            EXPECT_TRUE(values->askedNames.empty());
            continue;
        }
        PostgresqlDataBase& first = PostgresqlDataBase::GetInstance(c.key, c.qualifier);
        // Connecting asks for five settings, each under the registered name. The count is taken
        // again after the second GetInstance: still five means that the instance was reused and no
        // new connection was set up.
        ASSERT_EQ(values->askedNames.size(), 5u);
        for (const std::string& asked : values->askedNames)
            EXPECT_EQ(asked, c.registeredAs);
        EXPECT_EQ(&first, &PostgresqlDataBase::GetInstance(c.key, c.qualifier));
        EXPECT_EQ(values->askedNames.size(), 5u) << "connected twice";
        EXPECT_EQ(ToCells(first.Execute("SELECT current_database() AS db")),
                  (std::vector<Cells>{{{"db", DatabaseName()}}}));
    }
}

TEST_F(PostgresqlDataBaseTest, SecondRegistrationOfANameFailsAndKeepsTheFirstSettings)
{
    // These settings name a database that does not exist. Had they replaced the first ones, Db()
    // could not report DatabaseName() below.
    auto other = NewSettings();
    other->database = "kyl_no_such_database";
    ExpectRaises<MyDictionary<MyString, PostgresqlDataBase::RegistrationInfo*>::AlreadyExists>(
        [&] { PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Tulvo", TestSettings(other)); },
        "MyDictionary", "Insert", "MyDictionary::Insert : element already exists");
    EXPECT_EQ(ToCells(Db().Execute("SELECT current_database() AS db")),
              (std::vector<Cells>{{{"db", DatabaseName()}}}));
    // The rejected settings were not even read.
    EXPECT_TRUE(other->askedNames.empty());
}

// Each spoil function changes a single setting, so a failure has one known cause. The lambdas
// capture nothing, which lets them convert to plain function pointers, and ClosedPort() runs when
// spoil is called, not when the table is built.
struct ConnectionFailure {
    const char* label;
    void (*spoil)(TestSettings::Values& values);
};

const ConnectionFailure kConnectionFailures[] = {
    {"wrong password", [](TestSettings::Values& v) { v.password = "not-the-password"; }},
    {"server down", [](TestSettings::Values& v) { v.port = ClosedPort(); }},
    {"unknown database", [](TestSettings::Values& v) { v.database = "kyl_no_such_database"; }},
    {"unknown user", [](TestSettings::Values& v) { v.user = "kyl_no_such_user"; }},
};

TEST_F(PostgresqlDataBaseTest, FailedConnectionRaisesLeavesNoInstanceAndIsTriedAgain)
{
    for (const ConnectionFailure& c : kConnectionFailures) {
        SCOPED_TRACE(c.label);
        auto values = NewSettings();
        // Copied before spoil changes the shared values, to restore them for the second attempt.
        const TestSettings::Values good = *values;
        c.spoil(*values);
        const MyString key("%s", c.label);
        PostgresqlDataBase::RegisterDatabaseRegistrationInfo(key, TestSettings(values));
        // The limit turns a connection attempt that hangs into a failed test.
        EXPECT_TRUE(FinishesWithin(30s, [&] {
            ExpectRaises<DataBase::InternalError>([&] { PostgresqlDataBase::GetInstance(key, ""); },
                                                  "DataBase", "PostgresqlDataBase", kConnectFailure);
        }));
        // The same settings object, now right: the next request connects.
        values->host = good.host;
        values->port = good.port;
        values->user = good.user;
        values->password = good.password;
        values->database = good.database;
        // This works only if the failed attempt left neither a broken instance under the key nor a
        // copy of the spoiled settings.
        EXPECT_EQ(ToCells(PostgresqlDataBase::GetInstance(key, "").Execute("SELECT 1 AS one")),
                  (std::vector<Cells>{{{"one", "1"}}}));
    }
}

// --- session ------------------------------------------------------------------------------

TEST_F(PostgresqlDataBaseTest, SessionUsesEscapedByteaUtf8AndStandardConformingStrings)
{
    MakeDatabaseDefaultsHostile();
    const auto settings = ToCells(Db().Execute(
        "SELECT current_setting('bytea_output') AS b, current_setting('client_encoding') AS e, "
        "current_setting('standard_conforming_strings') AS s"));
    // The database defaults say hex, LATIN1 and off, so these values show that the session's own
    // settings win over them.
    EXPECT_EQ(settings, (std::vector<Cells>{{{"b", "escape"}, {"e", "UTF8"}, {"s", "on"}}}));
    // Escape format: printable bytes as they are, others as backslash and three octal digits.
    EXPECT_EQ(ToCells(Db().Execute("SELECT '\\x610062ff5c'::bytea AS data")),
              (std::vector<Cells>{{{"data", "a\\000b\\377\\\\"}}}));
}

// --- results ------------------------------------------------------------------------------

struct ResultCase {
    // No rows is the expected outcome both for a query that finds nothing and for a statement that
    // has no result set, such as an UPDATE or an empty text.
    const char* statement;
    std::vector<Cells> rows;
};

TEST_F(PostgresqlDataBaseTest, ExecuteReturnsNamedTextCellsInColumnOrder)
{
    CreatePatients();
    // The cases run in this order on the same tables, and the check after the loop relies on the
    // UPDATE and the INSERT having run. NULL reads as an empty text, just as '' does. Two columns
    // of the same name are both kept, in column order, which is why a row is a list of pairs and
    // not a map.
    const ResultCase cases[] = {
        {"SELECT id, name FROM patients ORDER BY id",
         {{{"id", "1"}, {"name", "Anne"}}, {{"id", "2"}, {"name", "Bert"}}}},
        {"SELECT name, id FROM patients WHERE id = 2", {{{"name", "Bert"}, {"id", "2"}}}},
        {"SELECT 7 AS a, NULL AS b, '' AS c", {{{"a", "7"}, {"b", ""}, {"c", ""}}}},
        {"SELECT 1 AS x, 2 AS x", {{{"x", "1"}, {"x", "2"}}}},
        {"SELECT id FROM patients WHERE id > 5", {}},
        {"UPDATE patients SET name = 'Carl' WHERE id = 2", {}},
        {"INSERT INTO patients VALUES (3, 'Dora')", {}},
        {"CREATE TABLE visits (id integer)", {}},
        {"", {}},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(ToCells(Db().Execute(c.statement)), c.rows);
    }
    // Empty results alone would not show that the writes took place, so the other connection reads
    // the table.
    EXPECT_EQ(Admin().Rows("SELECT id, name FROM patients ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "Anne"}, {"2", "Carl"}, {"3", "Dora"}}));
}

struct TextCase {
    const char* label;
    std::string program;  // Windows-1252 bytes
    const char* serverHex;  // the UTF-8 bytes the server holds
};

TEST_F(PostgresqlDataBaseTest, TextIsConvertedBetweenWindows1252AndUtf8)
{
    Admin().Run("CREATE TABLE notes (id integer, body text)");
    // Byte 0x80 is the euro sign, U+20AC, stored as e2 82 ac, and 0x9C is the oe ligature, U+0153,
    // stored as c5 93. Byte 0x81 has no character in Windows-1252 and goes through as U+0081,
    // stored as c2 81.
    const TextCase cases[] = {
        {"ASCII", "abc", "616263"},
        {"accented letters", "\xE9t\xE9 \xE0 No\xEBl", "c3a974c3a920c3a0204e6fc3ab6c"},
        {"euro sign and ligature", "\x80 \x9C", "e282ac20c593"},
        {"undefined byte kept as its control", "\x81", "c281"},
    };
    int id = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        ++id;
        const MyString value = Bytes(c.program);
        Db().Execute(MyString("INSERT INTO notes VALUES (%d, %s)", id,
                              value.ToDbString(POSTGRESQL_STATEMENT).GetCString()));
        // The hex digits show the stored bytes themselves. Reading back through the engine alone
        // would pass even if both directions were wrong in matching ways.
        EXPECT_EQ(Admin().Value("SELECT encode(convert_to(body, 'UTF8'), 'hex') FROM notes WHERE id = " +
                                std::to_string(id)),
                  c.serverHex);
        EXPECT_EQ(ToCells(Db().Execute(MyString("SELECT body FROM notes WHERE id = %d", id))),
                  (std::vector<Cells>{{{"body", c.program}}}));
    }
    // Names convert too; characters the code page lacks read as '?'.
    EXPECT_EQ(ToCells(Db().Execute(Bytes("SELECT 1 AS \"d\xE9j\xE0\""))),
              (std::vector<Cells>{{{"d\xE9j\xE0", "1"}}}));
    Admin().Run("INSERT INTO notes VALUES (100, 'x\xC4\x80\xE4\xB8\xAD\xC3\xA9\xF0\x9F\x98\x80y')");
    EXPECT_EQ(ToCells(Db().Execute("SELECT body FROM notes WHERE id = 100")),
              (std::vector<Cells>{{{"body", "x??\xE9?y"}}}));
}

// --- rows handed to a callback -----------------------------------------------------------

// Collects the rows ExecuteCb hands over; stops after `stopAfter` rows when it is set, and can
// run a statement of its own on the engine from inside the callback.
struct RowCollector {
    // The collector travels through ExecuteCb as an untyped pointer, so it must outlive that call.
    // A stopAfter of 0 means that all rows are taken.
    std::vector<Cells> rows;
    size_t stopAfter = 0;
    std::function<void()> duringRow;

    // Static, because ExecuteCb takes a plain function; self brings the collector back. The texts
    // are copied into the row, since the cells handed over are reused for the next one.
    static int Row(void* self, int columnCount, const MyString* values, const MyString* names)
    {
        auto& collector = *static_cast<RowCollector*>(self);
        Cells cells;
        for (int c = 0; c < columnCount; ++c)
            cells.emplace_back(Text(names[c]), Text(values[c]));
        // Stored before duringRow runs, so a row whose callback throws still counts as received.
        collector.rows.push_back(cells);
        if (collector.duringRow)
            collector.duringRow();
        // Nonzero asks ExecuteCb to stop. With stopAfter at 2, the first row returns 0 and the
        // second returns 1, so a third row is not handed over.
        return collector.stopAfter != 0 && collector.rows.size() >= collector.stopAfter;
    }
};

std::vector<Cells> ThroughCallback(PostgresqlDataBase& db, const MyString& statement)
{
    RowCollector collector;
    db.ExecuteCb(statement, &RowCollector::Row, &collector);
    return collector.rows;
}

TEST_F(PostgresqlDataBaseTest, ExecuteCbHandsTheRowsExecuteReturns)
{
    CreatePatients();
    Admin().Run("CREATE TABLE notes (id integer, body text)");
    // A long text between short ones: the cells handed over are reused from row to row.
    Admin().Run("INSERT INTO notes VALUES (1, 'court'), (2, repeat('long ', 60)), (3, 'x'), "
                "(4, NULL), (5, 'caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD'), (6, 'ascii to eight, then \xC3\xA9'), "
                "(7, repeat('long ', 60) || '\xC3\xA9')");
    // The statements are in Windows-1252, as the \xE9 in a column name shows, so they go through
    // Bytes.
    const char* const statements[] = {
        "SELECT id, name FROM patients ORDER BY id",
        "SELECT 7 AS a, NULL AS b, '' AS c, 1 AS a",
        "SELECT body, id AS \"n\xE9\" FROM notes ORDER BY id",
        "SELECT id FROM patients WHERE id > 5",
        "UPDATE patients SET name = 'Carl' WHERE id = 2",
        "",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        // Each statement runs twice, once on either path, so only statements that can be repeated
        // belong in the list: the UPDATE sets the same name both times.
        EXPECT_EQ(ThroughCallback(Db(), Bytes(statement)), ToCells(Db().Execute(Bytes(statement))));
    }
    // Sixty times "long " is 300 characters, as repeat('long ', 60) gives on the server. The
    // expected rows are written out here because comparing the two paths with each other would
    // miss an error they share.
    std::string longText;
    for (int i = 0; i < 60; ++i)
        longText += "long ";
    // Cells past an ASCII run, short and long, are converted on both paths.
    const std::vector<Cells> expected{{{"body", ""}},
                                      {{"body", "caf\xE9 \x80 ?"}},
                                      {{"body", "ascii to eight, then \xE9"}},
                                      {{"body", longText + "\xE9"}}};
    const char* const lastRows = "SELECT body FROM notes WHERE id >= 4 ORDER BY id";
    EXPECT_EQ(ThroughCallback(Db(), lastRows), expected);
    EXPECT_EQ(ToCells(Db().Execute(lastRows)), expected);
}

// The rows ExecuteRows hands over, each cell with the integer it reads as (when it does), read
// once through the cells and once through the texts of the default reader.
struct CellCollector : DataBase::RowReader {
    // With asTexts set, ReadRow hands the row to the default reader, which delivers it through Row
    // as texts. Otherwise ReadRow takes the cells itself and notes those that read as integers.
    std::vector<Cells> rows;
    std::vector<std::string> names;
    bool asTexts = false;

    // Must come before the first row, because both Row and ReadRow look names up by column index.
    // The names are copied, so they do not depend on how long the caller keeps them.
    void Columns(uint32_t count, const char* const* columnNames) override
    {
        names.assign(columnNames, columnNames + count);
    }
    void Row(uint32_t count, const char* const* values) override
    {
        Cells cells;
        for (uint32_t c = 0; c < count; ++c)
            cells.emplace_back(names[c], values[c]);
        rows.push_back(cells);
    }
    void ReadRow(const DataBase::Cells& row) override
    {
        if (asTexts) {
            DataBase::RowReader::ReadRow(row);
            return;
        }
        // Each text is built from its pointer and length, so it does not rely on a terminator. A
        // cell that reads as an integer gets its value appended: '42' becomes "42 = 42", while
        // '+5' stays "+5".
        Cells cells;
        for (uint32_t c = 0; c < row.GetCount(); ++c) {
            uint32_t length = 0;
            const char* text = row.GetText(c, length);
            int64_t value = 0;
            const bool integer = row.GetInteger(c, value);
            cells.emplace_back(names[c], std::string(text, length) + (integer ? " = " + std::to_string(value) : ""));
        }
        rows.push_back(cells);
    }
};

TEST_F(PostgresqlDataBaseTest, ExecuteRowsHandsTheCellsExecuteReturns)
{
    Admin().Run("CREATE TABLE notes (id integer, body text)");
    // The bodies probe the edges of integer reading: a leading plus sign, the lowest int64_t
    // value, and twenty nines, which are beyond the int64_t range. In the query below, big exceeds
    // 32 bits and two is a boolean, which the server sends as a letter.
    Admin().Run("INSERT INTO notes VALUES (1, 'court'), (2, '42'), (3, NULL), (4, 'caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD'), "
                "(5, '+5'), (6, '-9223372036854775808'), (7, '99999999999999999999')");
    for (const char* statement :
         {"SELECT id, body, CAST(id AS bigint) * 1000000000000 AS big, id = 2 AS two FROM notes ORDER BY id",
          "SELECT body AS \"n\xE9\" FROM notes WHERE id > 9", "UPDATE notes SET body = 'x' WHERE id = 99", ""}) {
        SCOPED_TRACE(statement);
        const std::vector<Cells> expected = ToCells(Db().Execute(Bytes(statement)));
        CellCollector texts;
        texts.asTexts = true;
        Db().ExecuteRows(Bytes(statement), texts);
        EXPECT_EQ(texts.rows, expected);
        CellCollector cells;
        Db().ExecuteRows(Bytes(statement), cells);
        // Applying ReadInteger to the texts of Execute gives what the cell reader must report, so
        // GetInteger has to agree with it on every cell, including which ones are no integers.
        std::vector<Cells> integers = expected;
        for (Cells& row : integers)
            for (auto& [name, text] : row) {
                int64_t value = 0;
                if (DataBase::ReadInteger(text.data(), static_cast<uint32_t>(text.size()), value))
                    text += " = " + std::to_string(value);
            }
        EXPECT_EQ(cells.rows, integers);
    }
    CellCollector cells;
    // These results are spelled out, so a mistake made by both ReadInteger and GetInteger would
    // still show. The NULL of row 3 reads as an empty text and as no integer.
    Db().ExecuteRows("SELECT body FROM notes WHERE id IN (2, 3, 4, 5) ORDER BY id", cells);
    EXPECT_EQ(cells.rows, (std::vector<Cells>{{{"body", "42 = 42"}}, {{"body", ""}}, {{"body", "caf\xE9 \x80 ?"}},
                                              {{"body", "+5"}}}));
}

TEST_F(PostgresqlDataBaseTest, ExecuteCbStopsOnRequestPassesExceptionsOnAndHoldsNoLockDuringRows)
{
    CreatePatients();
    Admin().Run("INSERT INTO patients VALUES (3, 'Carl')");
    const char* const select = "SELECT id FROM patients ORDER BY id";

    RowCollector stopping;
    // Two of the three rows, so that one is left which must not be handed over.
    stopping.stopAfter = 2;
    Db().ExecuteCb(select, &RowCollector::Row, &stopping);
    EXPECT_EQ(stopping.rows, (std::vector<Cells>{{{"id", "1"}}, {{"id", "2"}}}));

    // A statement of the callback's own on the same instance runs (a held lock would hang).
    RowCollector nesting;
    std::vector<Cells> inner;
    // Runs once for each outer row and adds one count row each time, so three patients give three
    // rows of "3" in inner.
    nesting.duringRow = [&] {
        const std::vector<Cells> count = ToCells(Db().Execute("SELECT count(*) AS n FROM patients"));
        inner.insert(inner.end(), count.begin(), count.end());
    };
    // Were the instance locked while rows are handed over, the inner Execute would wait for its
    // own caller; the limit makes that a failure.
    EXPECT_TRUE(FinishesWithin(20s, [&] { Db().ExecuteCb(select, &RowCollector::Row, &nesting); }));
    EXPECT_EQ(nesting.rows.size(), 3u);
    EXPECT_EQ(inner, (std::vector<Cells>(3, Cells{{"n", "3"}})));

    RowCollector raising;
    raising.duringRow = [&] { throw std::runtime_error("row refused"); };
    // The exception must arrive with its own type and text, not wrapped in one of the engine's.
    try {
        Db().ExecuteCb(select, &RowCollector::Row, &raising);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "row refused");
    }
    EXPECT_EQ(raising.rows.size(), 1u);
    // A lock or an unfinished result left behind by the exception would block or spoil this next
    // statement.
    EXPECT_TRUE(FinishesWithin(20s, [&] { EXPECT_EQ(ThroughCallback(Db(), select).size(), 3u); }));
}

// --- errors -------------------------------------------------------------------------------

struct ErrorCase {
    // A std::string, because one statement holds a zero byte. The description is compared only up
    // to the length of descriptionStart, since the server's message may go on after it.
    std::string statement;
    std::string descriptionStart;
};

TEST_F(PostgresqlDataBaseTest, FailingStatementRaisesInvalidOperationAndLeavesTheConnectionUsable)
{
    CreatePatients();
    // For the statement with the zero byte, sizeof counts the whole literal and the 1 taken off is
    // its terminator; building the string from the pointer alone would stop after "SELECT 1". Its
    // description also shows the statement only up to that byte.
    const ErrorCase cases[] = {
        {"SELEC 1", "Operation SELEC 1, Server returned ERROR:  syntax error at or near \"SELEC\""},
        {"SELECT * FROM missing_table",
         "Operation SELECT * FROM missing_table, Server returned ERROR:  relation \"missing_table\" "
         "does not exist"},
        {"INSERT INTO patients VALUES ('x', 'y')",
         "Operation INSERT INTO patients VALUES ('x', 'y'), Server returned ERROR:  invalid input "
         "syntax for type integer"},
        // Cut at the zero byte the statement would be another one.
        {std::string("SELECT 1\0; DROP TABLE patients", sizeof("SELECT 1\0; DROP TABLE patients") - 1),
         "Operation SELECT 1, Statement holds a zero byte"},
    };
    // Both ways of running a statement must fail alike, down to the function name: ExecuteCb
    // reports PostgresqlDataBase::Execute too.
    const std::function<void(const MyString&)> paths[] = {
        [&](const MyString& statement) { Db().Execute(statement); },
        [&](const MyString& statement) { ThroughCallback(Db(), statement); },
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.statement);
        for (size_t path = 0; path < std::size(paths); ++path) {
            SCOPED_TRACE(path == 0 ? "Execute" : "ExecuteCb");
            try {
                paths[path](Bytes(c.statement));
                ADD_FAILURE() << "no exception";
            } catch (const DataBase::InvalidOperation& e) {
                EXPECT_STREQ(e.GetClassName().GetCString(), "DataBase");
                EXPECT_STREQ(e.GetFunctionName().GetCString(), "PostgresqlDataBase::Execute");
                EXPECT_EQ(Text(e.GetDescription()).substr(0, c.descriptionStart.size()), c.descriptionStart);
            }
            // Checked after every failure, so the connection must recover each time. The count of
            // 2 also shows that neither the bad INSERT nor the DROP TABLE behind the zero byte had
            // any effect.
            EXPECT_TRUE(FinishesWithin(10s, [&] {
                EXPECT_EQ(ToCells(Db().Execute("SELECT count(*) AS n FROM patients")),
                          (std::vector<Cells>{{{"n", "2"}}}));
            }));
        }
    }
}

TEST_F(PostgresqlDataBaseTest, QuotedValuesCannotChangeTheStatement)
{
    // With backslash escapes on, a doubled quote after a backslash would end the literal.
    MakeDatabaseDefaultsHostile();
    CreatePatients();
    const std::string values[] = {
        "O'Brien",
        "\\'; DROP TABLE patients; --",
        "\\\\'); DELETE FROM patients; SELECT ('",
        "a\\b\\\\c\\",
        "''''",
        "E'\\x41'",
        "x'; UPDATE patients SET name = 'hacked",
    };
    // Incremented before use, so the seven values get ids 11 to 17, clear of the rows 1 and 2.
    int id = 10;
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // ToDbString adds the surrounding quotes itself, which is why %s stands bare in both
        // statements.
        const MyString quoted = Bytes(value).ToDbString(POSTGRESQL_STATEMENT);
        Db().Execute(MyString("INSERT INTO patients (id, name) VALUES (%d, %s)", ++id, quoted.GetCString()));
        EXPECT_EQ(ToCells(Db().Execute(MyString("SELECT id FROM patients WHERE name = %s", quoted.GetCString()))),
                  (std::vector<Cells>{{{"id", std::to_string(id)}}}));
        // Finding the row by its value is not enough: a value altered in the same way in both
        // statements would still match itself. The other connection compares the stored text with
        // the original.
        EXPECT_EQ(Admin().Value("SELECT name FROM patients WHERE id = " + std::to_string(id)), value);
    }
    // Seven inserted rows and the two of CreatePatients make 9, so no DELETE or DROP slipped
    // through. The names of ids below 3 then show that no UPDATE did.
    EXPECT_EQ(Admin().Value("SELECT count(*) FROM patients"), "9");
    EXPECT_EQ(Admin().Value("SELECT string_agg(name, ',' ORDER BY id) FROM patients WHERE id < 3"),
              "Anne,Bert");
}

TEST_F(PostgresqlDataBaseTest, DroppedConnectionRaisesForTheRunningStatementAndTheNextConnectsAgain)
{
    // Identifies the server process behind the engine's connection, to be ended below and to be
    // told apart from the one that follows it.
    const std::string pid = ToCells(Db().Execute("SELECT pg_backend_pid() AS pid")).at(0).at(0).second;
    // Runs on a thread of its own, because this thread has to end the backend while the statement
    // is waiting. Either outcome comes back as a text, to be checked here.
    std::future<std::string> sleeping = std::async(std::launch::async, [&]() -> std::string {
        try {
            Db().Execute("SELECT pg_sleep(60)");
            return "no exception";
        } catch (const DataBase::InvalidOperation& e) {
            return Text(e.GetDescription());
        }
    });
    // Wait until the statement runs on the server, then end its backend.
    for (int i = 0; i < 200; ++i) {
        // Polls for up to 200 times 50 ms, about 10 seconds. Ending the backend before the
        // statement is active would test an idle connection that drops, which is another case.
        if (Admin().Value("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid +
                          " AND state = 'active'") == "1")
            break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(Admin().Value("SELECT pg_terminate_backend(" + pid + ")"), "t");
    // The future of std::async waits for its thread when destroyed, so leaving the test normally
    // would hang along with the statement. std::_Exit skips destructors and need not flush
    // streams, hence the fflush before it.
    if (sleeping.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the interrupted statement did not end";
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
    const std::string interrupted = sleeping.get();
    // rfind with position 0 can match only at the start, so this tests for a prefix; what the
    // server or the client library says after it may vary.
    EXPECT_EQ(interrupted.rfind("Operation SELECT pg_sleep(60), Server returned ", 0), 0u) << interrupted;

    // The server still answers: the next statement runs on a new connection, in a session set
    // up as the first was.
    EXPECT_TRUE(FinishesWithin(20s, [&] {
        // A different process id proves a new connection, and the setting read next that its
        // session was prepared again.
        const std::string again = ToCells(Db().Execute("SELECT pg_backend_pid() AS pid")).at(0).at(0).second;
        EXPECT_NE(again, pid);
        EXPECT_EQ(ToCells(Db().Execute("SELECT current_setting('standard_conforming_strings') AS s")).at(0).at(0).second,
                  "on");
    }));
}

// --- transactions and threads -------------------------------------------------------------

struct TransactionCase {
    // The end is a pointer to a member function, so one loop body serves both commit and rollback.
    const char* label;
    void (PostgresqlDataBase::*end)();
    const char* countAfter;
};

TEST_F(PostgresqlDataBaseTest, TransactionBelongsToTheConnectionAndEndsAsAsked)
{
    CreatePatients();
    const TransactionCase cases[] = {
        {"commit", &PostgresqlDataBase::CommitTransaction, "3"},
        {"rollback", &PostgresqlDataBase::RollbackTransaction, "2"},
    };
    for (const TransactionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the row that the commit round leaves behind, so each round starts from two
        // patients.
        Admin().Run("DELETE FROM patients WHERE id = 3");
        Db().BeginTransaction();
        EXPECT_TRUE(Db().IsInTransaction());
        Db().Execute("INSERT INTO patients VALUES (3, 'Dora')");
        // The other connection sees only committed rows, so the INSERT must not show yet.
        EXPECT_EQ(Admin().Value("SELECT count(*) FROM patients"), "2") << "visible before the end";
        (Db().*c.end)();
        EXPECT_FALSE(Db().IsInTransaction());
        EXPECT_EQ(Admin().Value("SELECT count(*) FROM patients"), c.countAfter);
    }
}

// A COMMIT the server refuses still ends the transaction: the engine must not go on
// answering that one is open, or its callers would never open their own again.
TEST_F(PostgresqlDataBaseTest, AFailedCommitEndsTheTransaction)
{
    // A deferred constraint is checked at COMMIT, not at each INSERT. Both inserts of 1 therefore
    // succeed and it is the COMMIT that fails, which is the case wanted here.
    Admin().Run("CREATE TABLE codes (code integer UNIQUE DEFERRABLE INITIALLY DEFERRED)");
    Db().BeginTransaction();
    Db().Execute("INSERT INTO codes VALUES (1)");
    Db().Execute("INSERT INTO codes VALUES (1)");
    EXPECT_THROW(Db().CommitTransaction(), DataBase::InvalidOperation);
    EXPECT_FALSE(Db().IsInTransaction());
    // The other connection sees this row only if the INSERT committed on its own. The result "2"
    // also shows that both rows of the failed transaction are gone.
    Db().Execute("INSERT INTO codes VALUES (2)");
    EXPECT_EQ(Admin().Value("SELECT string_agg(code::text, ',') FROM codes"), "2") << "not autocommitted";
}

TEST_F(PostgresqlDataBaseTest, StatementsOfManyThreadsOnOneInstanceAreSerialised)
{
    // Taken once, before the threads start, so that they all share this one instance.
    PostgresqlDataBase& db = Db();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&db, &wrong, t] {
            for (int i = 0; i < 100; ++i) {
                // Unique among all 600 statements, as i stays below 100: thread 5 ends at 5099. An
                // answer that went to the wrong thread is noticed, and the padding of i characters
                // varies the size of the answers.
                const int n = t * 1000 + i;
                try {
                    const auto rows = ToCells(db.Execute(MyString("SELECT %d AS n, repeat('x', %d) AS pad", n, i)));
                    if (rows != std::vector<Cells>{{{"n", std::to_string(n)}, {"pad", std::string(i, 'x')}}})
                        ++wrong;
                } catch (const MyException&) {
                    // Counted here because an exception leaving a thread's function would end the
                    // whole process.
                    ++wrong;
                }
            }
        });
    }
    // Unserialised use of one connection may hang as well as fail.
    EXPECT_TRUE(FinishesWithin(60s, [&] {
        // The joins are inside the limit, because a hanging statement would show as a thread that
        // does not end.
        for (std::thread& thread : threads)
            thread.join();
    }));
    EXPECT_EQ(wrong.load(), 0);
}

// --- confirmation -------------------------------------------------------------------------

// The user of the confirmation boxes: answers from a queue, records what was asked.
struct ScriptedUser {
    // Reset, Questions and the hook itself all take this lock, so the answers and questions stay
    // consistent when statements run on another thread.
    std::mutex lock;
    std::deque<bool> answers;
    std::vector<std::pair<std::string, std::string>> questions;

    // Clears the questions along with the new script, so that Questions() tells what was asked
    // since the last Reset.
    void Reset(std::deque<bool> next)
    {
        std::lock_guard<std::mutex> guard(lock);
        answers = std::move(next);
        questions.clear();
    }
    std::vector<std::pair<std::string, std::string>> Questions()
    {
        std::lock_guard<std::mutex> guard(lock);
        return questions;
    }
};
// Global, because the confirmation hook is a plain function with no argument through which to pass
// an object.
ScriptedUser user;

bool AskScriptedUser(const MyString& caption, const MyString& text)
{
    std::lock_guard<std::mutex> guard(user.lock);
    // Recorded before the answer is looked up, so an unexpected question is in the list as well.
    // With no answer left, the test fails and the hook says no, which keeps the statement from
    // running.
    user.questions.emplace_back(Text(caption), Text(text));
    if (user.answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.GetCString();
        return false;
    }
    const bool answer = user.answers.front();
    user.answers.pop_front();
    return answer;
}

// The caption and text must match the engine's box to the letter, as the tests compare them whole.
std::pair<std::string, std::string> RunQuestion(const std::string& statement)
{
    return {"Confirm", "Will execute query : " + statement + "\n\nOK ?"};
}
// Follows a yes to the first question; after a no it is not asked, so a refusal uses up a single
// answer.
const std::pair<std::string, std::string> kDisableQuestion{"Confirm", "Disable further warnings ?"};

class PostgresqlConfirmationTest : public PostgresqlDataBaseTest {
protected:
    // Set in the constructor, to be in place before SetUp runs.
    PostgresqlConfirmationTest() { keepConfirmation = true; }
    void SetUp() override
    {
        PostgresqlDataBaseTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the lines below would go on without a working server.
        if (IsSkipped() || HasFatalFailure())
            return;
        CreatePatients();
        PostgresqlDataBase::SetConfirmationHook(&AskScriptedUser);
    }
};

// The statement is the text expected in the question; run performs it, which allows cases that go
// through ExecuteCb or the transaction methods.
struct PrefixCase {
    const char* statement;
    std::function<void(PostgresqlDataBase&)> run;
    bool asks;
};

PrefixCase Statement(const char* statement, bool asks)
{
    // The lambda keeps the pointer, not a copy of the text, so the argument must live as long as
    // the case does; string literals do.
    return {statement, [statement](PostgresqlDataBase& db) { db.Execute(statement); }, asks};
}

TEST_F(PostgresqlConfirmationTest, OnlyStatementsWithoutAnExemptPrefixAsk)
{
    // The exemption goes by the exact first characters: "SELECT 1" passes, while lower case, a
    // leading space or a line break makes it ask. "set role postgres" passes but "SET ROLE
    // postgres" asks. RollbackTransaction() is not asked, yet the same text given to Execute is,
    // so that exemption belongs to the method. BeginTransaction has to stay ahead of
    // CommitTransaction.
    const PrefixCase cases[] = {
        Statement("SELECT 1", false),
        Statement("select 1", true),
        Statement(" SELECT 1", true),
        Statement("\nSELECT 1", true),
        Statement("SET search_path TO public", false),
        Statement("set role postgres", false),
        Statement("SET ROLE postgres", true),
        Statement("UPDATE patients SET name = 'Eve' WHERE id = 1", true),
        {"UPDATE patients SET name = 'Fay' WHERE id = 2",
         [](PostgresqlDataBase& db) { ThroughCallback(db, "UPDATE patients SET name = 'Fay' WHERE id = 2"); },
         true},
        {"SELECT 2", [](PostgresqlDataBase& db) { ThroughCallback(db, "SELECT 2"); }, false},
        {"BEGIN TRANSACTION", [](PostgresqlDataBase& db) { db.BeginTransaction(); }, false},
        {"COMMIT TRANSACTION", [](PostgresqlDataBase& db) { db.CommitTransaction(); }, false},
        {"ROLLBACK TRANSACTION", [](PostgresqlDataBase& db) { db.RollbackTransaction(); }, false},
        Statement("ROLLBACK TRANSACTION", true),
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.statement);
        // A second yes would switch the questions off, and the cases after it would no longer be
        // asked.
        user.Reset({true, false});  // run it, keep asking
        c.run(Db());
        using Questions = std::vector<std::pair<std::string, std::string>>;
        const Questions expected =
            c.asks ? Questions{RunQuestion(c.statement), kDisableQuestion} : Questions{};
        EXPECT_EQ(user.Questions(), expected);
        EXPECT_TRUE(PostgresqlDataBase::IsConfirmationEnabled());
    }
    // Both updates were answered with yes, so they must have run, one through Execute and one
    // through ExecuteCb.
    EXPECT_EQ(Admin().Value("SELECT name FROM patients WHERE id = 1"), "Eve");
    EXPECT_EQ(Admin().Value("SELECT name FROM patients WHERE id = 2"), "Fay");
}

// The rollback after a refused statement is the program's own: never asked, it ends the
// transaction and undoes what the transaction wrote, while later statements are asked again.
TEST_F(PostgresqlConfirmationTest, TheRollbackAfterARefusalIsNotAskedAndEndsTheTransaction)
{
    // Both answers are for the first UPDATE, since BeginTransaction does not ask.
    user.Reset({true, false});
    Db().BeginTransaction();
    Db().Execute("UPDATE patients SET name = 'Gil' WHERE id = 1");
    user.Reset({false});
    EXPECT_THROW(Db().Execute("UPDATE patients SET name = 'Hal' WHERE id = 2"), PostgresqlDataBase::Refused);
    // With an empty script, a question during the rollback would fail the test.
    user.Reset({});
    Db().RollbackTransaction();
    EXPECT_EQ(user.Questions(), (std::vector<std::pair<std::string, std::string>>{}));
    EXPECT_FALSE(Db().IsInTransaction());
    EXPECT_TRUE(PostgresqlDataBase::IsConfirmationEnabled());
    // Outside any transaction again: a statement runs on its own and is asked.
    user.Reset({true, false});
    Db().Execute("UPDATE patients SET name = 'Ivo' WHERE id = 2");
    // Two questions: whether to run the statement, and whether to disable further warnings.
    EXPECT_EQ(user.Questions().size(), 2u);
    // The update to 'Gil' had been allowed and had run, so "Anne" shows that the rollback undid
    // it.
    EXPECT_EQ(Admin().Value("SELECT name FROM patients WHERE id = 1"), "Anne") << "the rollback kept a write";
    EXPECT_EQ(Admin().Value("SELECT name FROM patients WHERE id = 2"), "Ivo");
}

struct AnswerCase {
    // The label also becomes part of the test's name. After the statement, asksAgain is the
    // expected state of the confirmation switch.
    const char* label;
    bool hookInstalled;
    std::deque<bool> answers;
    const char* refusal;  // description start when nothing runs, else null
    bool asksAgain;
};

// GoogleTest finds this function by the argument's type and prints the label where it would
// otherwise dump the bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.label;
}

// The fixture already derives from a test class, so the parameter comes in through
// WithParamInterface and not TestWithParam.
class PostgresqlConfirmationAnswerTest : public PostgresqlConfirmationTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PostgresqlConfirmationAnswerTest, AnswersDecideWhetherTheStatementRunsAndWhetherAskingGoesOn)
{
    const AnswerCase& c = GetParam();
    // Replaces the hook that SetUp installed, leaving the engine without a way to ask.
    if (!c.hookInstalled)
        PostgresqlDataBase::SetConfirmationHook(nullptr);
    user.Reset(c.answers);
    const char* statement = "DELETE FROM patients WHERE id = 1";
    if (c.refusal != nullptr) {
        ExpectRaises<DataBase::InvalidOperation>([&] { Db().Execute(statement); }, "DataBase",
                                                 "PostgresqlDataBase::Execute",
                                                 std::string("Operation ") + statement + ", " + c.refusal);
        EXPECT_EQ(Admin().Value("SELECT count(*) FROM patients"), "2") << "ran although refused";
    } else {
        // A DELETE returns no rows, so its effect shows only in the count read by the other
        // connection.
        EXPECT_TRUE(Db().Execute(statement).GetSize() == 0);
        EXPECT_EQ(Admin().Value("SELECT count(*) FROM patients"), "1");
    }
    // An answer left over means that the engine asked less often than the case says.
    EXPECT_TRUE(user.answers.empty()) << "fewer questions than scripted";
    EXPECT_EQ(PostgresqlDataBase::IsConfirmationEnabled(), c.asksAgain);

    // The switch is shared by every instance.
    PostgresqlDataBase::SetConfirmationHook(&AskScriptedUser);
    // A second name gives a second instance, while the answers so far were given to the first. The
    // hook is put back before it, because the NoHook case took it away.
    PostgresqlDataBase::RegisterDatabaseRegistrationInfo("site/Tulvo", TestSettings(NewSettings()));
    // With the questions switched off the script is empty, so a question would fail the test;
    // otherwise the statement is allowed and asking goes on. Either way the DELETE below must run.
    user.Reset(c.asksAgain ? std::deque<bool>{true, false} : std::deque<bool>{});
    PostgresqlDataBase::GetInstance("Tulvo", "site").Execute("DELETE FROM patients WHERE id = 2");
    EXPECT_EQ(user.Questions().size(), c.asksAgain ? 2u : 0u);
    EXPECT_EQ(Admin().Value("SELECT count(*) FROM patients WHERE id = 2"), "0");
}

// The last argument names each test after its label, so labels must be unique and made of letters,
// digits or underscores. NoHook has no answers to give, since nobody can be asked, and it leaves
// the switch on.
INSTANTIATE_TEST_SUITE_P(
    Answers, PostgresqlConfirmationAnswerTest,
    ::testing::Values(AnswerCase{"No", true, {false}, "Refused by the user", true},
                      AnswerCase{"YesThenNo", true, {true, false}, nullptr, true},
                      AnswerCase{"YesTwice", true, {true, true}, nullptr, false},
                      AnswerCase{"NoHook", false, {}, "No way to ask for confirmation", true}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.label); });

}  // namespace
