#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const ScriptInfo kSmallSchema({"CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)",
                               "INSERT INTO t (v) VALUES ('seed')"});

using EngineRegistry = SQLiteTest;

TEST_F(EngineRegistry, SameNameGivesSameObjectWhateverTheSchema)
{
    const ScriptInfo other({"CREATE TABLE other (x)"});
    SQLiteDataBase& first = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    SQLiteDataBase& second = SQLiteDataBase::GetInstance("cache", other, SQLiteDataBase::AttachingInfo());
    SQLiteDataBase& third = SQLiteDataBase::GetInstance("cache", SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&first, &third);
    EXPECT_EQ(Value(first, "SELECT count(*) FROM sqlite_master WHERE name = 'other'"), "0");
}

TEST_F(EngineRegistry, NamesDifferingInCaseAreTwoDatabases)
{
    SQLiteDataBase& lower = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    SQLiteDataBase& upper = SQLiteDataBase::GetInstance("CACHE", kSmallSchema, SQLiteDataBase::AttachingInfo());
    EXPECT_NE(&lower, &upper);
    EXPECT_TRUE(fs::exists(DbFile("cache")));
    EXPECT_TRUE(fs::exists(DbFile("CACHE")));
}

TEST_F(EngineRegistry, MissingFileWithoutSchemaRaisesAndRegistersNothing)
{
    ExpectRaises<DataBase::DoesNotExist>(
        [] { SQLiteDataBase::GetInstance("absent", SQLiteDataBase::AttachingInfo()); }, "ctor",
        "Database does not exist and ctor was invoked without initialisation data");
    EXPECT_FALSE(fs::exists(DbFile("absent")));
    SQLiteDataBase& created = SQLiteDataBase::GetInstance("absent", kSmallSchema, SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(Value(created, "SELECT v FROM t"), "seed");
}

TEST_F(EngineRegistry, ExistingFileRunsNoSchemaStatement)
{
    const ScriptInfo script({"CREATE TABLE t (v)", "INSERT INTO t VALUES (1)"});
    SQLiteDataBase::GetInstance("cache", script, SQLiteDataBase::AttachingInfo()).Execute("INSERT INTO t VALUES (2)");
    // As in a later process: the registry is empty, the file is there.
    SQLiteDataBase::ReleaseAllInstances();
    SQLiteDataBase& reopened = SQLiteDataBase::GetInstance("cache", script, SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(Rows(reopened, "SELECT v FROM t ORDER BY rowid"), (std::vector<std::vector<std::string>>{{"1"}, {"2"}}));
}

// A failed creation must leave nothing that a later open would take for a complete database.
struct FailedCreationCase {
    const char* name;
    std::vector<std::string> script;

    friend void PrintTo(const FailedCreationCase& c, std::ostream* os) { *os << c.name; }
};

class FailedCreation : public SQLiteTest, public ::testing::WithParamInterface<FailedCreationCase> {};

TEST_P(FailedCreation, LeavesNoDatabaseFile)
{
    const ScriptInfo broken(GetParam().script);
    try {
        SQLiteDataBase::GetInstance("cache", broken, SQLiteDataBase::AttachingInfo());
        FAIL() << "no exception";
    } catch (const DataBase::InternalError& e) {
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "Execute");
    }
    for (const auto& entry : fs::directory_iterator(DataDir())) {
        if (entry.path().filename().string().rfind("cache", 0) == 0) {
            ADD_FAILURE() << "left in the data directory: " << entry.path().filename();
        }
    }
    ExpectRaises<DataBase::DoesNotExist>(
        [] { SQLiteDataBase::GetInstance("cache", SQLiteDataBase::AttachingInfo()); }, "ctor",
        "Database does not exist and ctor was invoked without initialisation data");
    // The next attempt with a sound schema builds the database.
    SQLiteDataBase& created = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(Value(created, "SELECT v FROM t"), "seed");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FailedCreation,
    ::testing::Values(FailedCreationCase{"FirstStatement", {"CREATE TABLE (", "CREATE TABLE t (v)"}},
                      FailedCreationCase{"LastStatement",
                                         {"CREATE TABLE t (v)", "INSERT INTO t VALUES (1)", "INSERT INTO nope VALUES (1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineRegistry, CreationNeverReplacesADatabaseItDidNotSee)
{
    SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    SQLiteDataBase::ReleaseAllInstances();
    // A listing hook hides the file, as a plug-in may: the engine then believes it missing.
    static bool hiding = false;
    static bool registered = false;
    if (!registered) {
        MyFileSystemAccess::RegisterFileListHook(
            [](void* data, void*) {
                auto* entry = static_cast<MyFileSystemAccess::ListHookData_t*>(data);
                if (hiding && entry->entry.name == "cache.db3") {
                    entry->keep = false;
                }
            },
            nullptr);
        registered = true;
    }
    hiding = true;
    const ScriptInfo other({"CREATE TABLE other (x)"});
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", other, SQLiteDataBase::AttachingInfo());
    hiding = false;
    EXPECT_EQ(Value(db, "SELECT v FROM t"), "seed");
    EXPECT_EQ(Value(db, "SELECT count(*) FROM sqlite_master WHERE name = 'other'"), "0");
}

TEST_F(EngineRegistry, CreationRunsTheScriptInOneTransaction)
{
    // BEGIN inside an open transaction fails: the script must be running in one.
    const ScriptInfo nested({"CREATE TABLE t (v)", "BEGIN TRANSACTION"});
    EXPECT_THROW(SQLiteDataBase::GetInstance("cache", nested, SQLiteDataBase::AttachingInfo()),
                 DataBase::InternalError);
}

TEST_F(EngineRegistry, OpeningMovesTheCurrentDirectoryToTheDatabaseFolder)
{
    SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(DataDir()));
}

TEST_F(EngineRegistry, UnopenableFileRaisesTheOpenError)
{
    ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", (DataDir() / "missing").c_str()));
    ExpectRaises<DataBase::InternalError>(
        [] { SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo()); }, "DataBase",
        "DataBase::DataBase : Unable to open database.\nSQLite message : unable to open database file");
}

// Opening a database moves the working folder into the data folder: a relative data folder
// is the application's (the configuration file's folder) for every database opened after.
TEST_F(EngineRegistry, RelativeDataFolderIsTheApplicationsForEveryDatabase)
{
    const fs::path relative = "data-" + DataDir().filename().string();
    const fs::path folder = fs::path(std::getenv("KYL_HOME")) / relative;
    fs::create_directories(folder);
    ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", relative.c_str()));
    fs::current_path(DataDir());
    SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    SQLiteDataBase::GetInstance("history", kSmallSchema, SQLiteDataBase::AttachingInfo());
    EXPECT_TRUE(fs::exists(folder / "cache.db3"));
    EXPECT_TRUE(fs::exists(folder / "history.db3"));

    ConfigurationManager::WriteString("General", "Data_Dir", MyString());
    ExpectRaises<ConfigurationManager::InvalidFormat>(
        [] { SQLiteDataBase::GetInstance("other", kSmallSchema, SQLiteDataBase::AttachingInfo()); }, "ReadPath",
        "The setting General:Data_Dir is empty: it must name a folder or a file");
}

using EngineExecute = SQLiteTest;

TEST_F(EngineExecute, RowsComeBackAsText)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(db.Execute("INSERT INTO t (v) VALUES ('x')").GetSize(), 0u);

    const auto nullRow = db.Execute("SELECT NULL AS missing");
    ASSERT_EQ(nullRow.GetSize(), 1u);
    ASSERT_EQ(nullRow.GetElement(0).GetSize(), 1u);
    EXPECT_STREQ(nullRow.GetElement(0).GetElement(0).name.GetCString(), "missing");
    EXPECT_STREQ(nullRow.GetElement(0).GetElement(0).value.GetCString(), "(null)");

    const auto both = Rows(db, "SELECT 1, 'a'; SELECT 2.5, X'41'");
    const std::vector<std::vector<std::string>> expected{{"1", "a"}, {"2.5", "A"}};
    EXPECT_EQ(both, expected);
}

// Statement texts run as sqlite3_exec runs them; each value is the cell's text up to its
// first zero byte.
TEST_F(EngineExecute, TextsRunStatementByStatement)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    using Rows_t = std::vector<std::vector<std::string>>;
    const struct {
        const char* sql;
        Rows_t rows;
    } cases[] = {
        {"", {}},
        {"  -- only a comment\n  ", {}},
        {"SELECT 1; -- trailing comment\n  ", {{"1"}}},
        {"SELECT 1 WHERE 0; SELECT 2, NULL", {{"2", "(null)"}}},
        {"SELECT 'caf\xE9 \x80', ''", {{"caf\xE9 \x80", ""}}},
        {"SELECT replace(hex(zeroblob(75)), '0', 'x') || '\xE9'", {{std::string(150, 'x') + "\xE9"}}},
        {"SELECT 'a' || char(0) || 'b'", {{"a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Rows(db, c.sql), c.rows);
    }
    // A failing step of a later statement raises with SQLite's message.
    ExpectRaises<DataBase::InternalError>(
        [&] { db.Execute("SELECT 1; SELECT abs(-9223372036854775808)"); }, "Execute",
        "DataBase::Execute : SQLite Error.\nSQLite message integer overflow\nExecuted query : SELECT 1; "
        "SELECT abs(-9223372036854775808)\n");
    EXPECT_EQ(Rows(db, "SELECT 3"), (Rows_t{{"3"}}));
}

// Each row carries its own statement's column names, long ones included.
TEST_F(EngineExecute, NamesFollowEachStatement)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    const std::string longName(150, 'n');
    const auto rows = db.Execute(MyString(
        "SELECT 1 AS a, 'x' AS b UNION ALL SELECT 2, 'y'; SELECT 3 AS c, 'z' AS b; SELECT 4 AS %s, 5 AS b",
        longName.c_str()));
    std::vector<std::vector<std::string>> names;
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        names.emplace_back();
        for (uint32_t c = 0; c < rows.GetElement(r).GetSize(); ++c) {
            names.back().push_back(rows.GetElement(r).GetElement(c).name.GetCString());
        }
    }
    EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"a", "b"}, {"a", "b"}, {"c", "b"}, {longName, "b"}}));
}

// A row sized to its cells still grows, shares and un-shares as any array.
TEST_F(EngineExecute, ResultRowsBehaveAsAnyArray)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    const auto rows = db.Execute("SELECT 1 AS a, 2 AS b");
    MyArray<DataBase::result_t> row = rows.GetElement(0);
    for (int i = 0; i < 120; ++i) {
        row.AddElement(DataBase::result_t{MyString("c%d", i), MyString("%d", i)});
    }
    row.InsertElement(DataBase::result_t{MyString("first"), MyString("0")}, 0);
    ASSERT_EQ(row.GetSize(), 123u);
    EXPECT_STREQ(row.GetElement(0).name.GetCString(), "first");
    EXPECT_STREQ(row.GetElement(2).value.GetCString(), "2");
    EXPECT_STREQ(row.GetElement(122).name.GetCString(), "c119");
    ASSERT_EQ(rows.GetElement(0).GetSize(), 2u);
    EXPECT_STREQ(rows.GetElement(0).GetElement(1).value.GetCString(), "2");
    row.Clear();
    row.AddElement(DataBase::result_t{MyString("z"), MyString("9")});
    EXPECT_EQ(row.GetSize(), 1u);
}

TEST_F(EngineExecute, ResultHandedOutStaysUnchanged)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    const auto first = db.Execute("SELECT v FROM t");
    db.Execute("SELECT 1, 2, 3; SELECT 4, 5, 6");
    ASSERT_EQ(first.GetSize(), 1u);
    EXPECT_STREQ(first.GetElement(0).GetElement(0).value.GetCString(), "seed");
}

TEST_F(EngineExecute, SqlErrorRaisesWithMessageAndQuery)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    ExpectRaises<DataBase::InternalError>(
        [&] { db.Execute("SELECT * FROM nope"); }, "Execute",
        "DataBase::Execute : SQLite Error.\nSQLite message no such table: nope\nExecuted query : SELECT * FROM nope\n");
    EXPECT_TRUE(FinishesWithin(5s, [&] { db.Execute("SELECT 1"); }));
}

struct RowCollector {
    int rows = 0;
    int stopAfter = -1;
    bool raise = false;
    std::vector<std::string> nullness;

    static int Row(void* self, int count, char** values, char** names)
    {
        auto* collector = static_cast<RowCollector*>(self);
        ++collector->rows;
        for (int i = 0; i < count; ++i) {
            collector->nullness.push_back(std::string(names[i]) + (values[i] == nullptr ? "=NULL" : "=" + std::string(values[i])));
        }
        if (collector->raise) {
            throw MyException("Test", "Row", "refused");
        }
        return collector->rows == collector->stopAfter ? 1 : 0;
    }
};

TEST_F(EngineExecute, ExecuteCbHandsSqliteRowsToTheCaller)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    RowCollector collector;
    db.ExecuteCb("SELECT v, NULL AS n FROM t", &RowCollector::Row, &collector, true);
    EXPECT_EQ(collector.rows, 1);
    EXPECT_EQ(collector.nullness, (std::vector<std::string>{"v=seed", "n=NULL"}));
}

struct CbFailureCase {
    const char* name;
    int stopAfter;
    bool raise;

    friend void PrintTo(const CbFailureCase& c, std::ostream* os) { *os << c.name; }
};

class ExecuteCbFailure : public SQLiteTest, public ::testing::WithParamInterface<CbFailureCase> {};

TEST_P(ExecuteCbFailure, StopsTheRunAndFreesTheLock)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    db.Execute("INSERT INTO t (v) VALUES ('a'); INSERT INTO t (v) VALUES ('b')");
    RowCollector collector;
    collector.stopAfter = GetParam().stopAfter;
    collector.raise = GetParam().raise;
    if (collector.raise) {
        EXPECT_THROW(db.ExecuteCb("SELECT v FROM t", &RowCollector::Row, &collector, true), MyException);
    } else {
        EXPECT_THROW(db.ExecuteCb("SELECT v FROM t", &RowCollector::Row, &collector, true), DataBase::InternalError);
    }
    EXPECT_EQ(collector.rows, 1);
    // The lock is free and the connection usable, writes included.
    EXPECT_TRUE(FinishesWithin(5s, [&] { db.Execute("INSERT INTO t (v) VALUES ('c')"); }));
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "4");
}

INSTANTIATE_TEST_SUITE_P(Callbacks, ExecuteCbFailure,
                         ::testing::Values(CbFailureCase{"NonZeroReturn", 1, false},
                                           CbFailureCase{"Exception", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each statement's names, then its rows, as a reader sees them; raises on the row numbered
// `raiseAt` when it is set.
struct RowTexts : DataBase::RowReader {
    std::vector<std::vector<std::string>> seen;
    int rows = 0;
    int raiseAt = -1;

    void Columns(uint32_t count, const char* const* names) override { seen.emplace_back(names, names + count); }
    void Row(uint32_t count, const char* const* values) override
    {
        if (++rows == raiseAt)
            throw MyException("Test", "Row", "refused");
        seen.emplace_back(values, values + count);
    }
};

// The same names, then rows, from the result array Execute returns.
std::vector<std::vector<std::string>> NamesAndRows(SQLiteDataBase& db, const char* sql)
{
    std::vector<std::vector<std::string>> seen;
    std::vector<std::string> names;
    const auto rows = db.Execute(sql);
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        std::vector<std::string> rowNames;
        std::vector<std::string> values;
        for (uint32_t c = 0; c < rows.GetElement(r).GetSize(); ++c) {
            rowNames.push_back(rows.GetElement(r).GetElement(c).name.GetCString());
            values.push_back(rows.GetElement(r).GetElement(c).value.GetCString());
        }
        if (r == 0 || rowNames != names)
            seen.push_back(rowNames);
        names = rowNames;
        seen.push_back(values);
    }
    return seen;
}

// Each cell as a reader of cells reads it: its text, and its integer when it reads as one.
struct CellTexts : DataBase::RowReader {
    std::vector<std::vector<std::string>> seen;

    void Columns(uint32_t count, const char* const* names) override { seen.emplace_back(names, names + count); }
    void ReadRow(const DataBase::Cells& cells) override
    {
        std::vector<std::string> row;
        for (uint32_t c = 0; c < cells.GetCount(); ++c) {
            int64_t value = 0;
            // The integer first: reading it must leave the text as Execute gives it.
            const bool integer = cells.GetInteger(c, value);
            uint32_t length = 0;
            const char* text = cells.GetText(c, length);
            row.push_back(std::string(text, length) + (integer ? " = " + std::to_string(value) : ""));
        }
        seen.push_back(row);
    }
};

// What CellTexts makes of Execute's array: the text, and the integer it reads whole as.
std::vector<std::vector<std::string>> CellsOf(SQLiteDataBase& db, const char* sql)
{
    std::vector<std::vector<std::string>> seen = NamesAndRows(db, sql);
    for (size_t r = 1; r < seen.size(); ++r)
        for (std::string& cell : seen[r]) {
            int64_t value = 0;
            if (DataBase::ReadInteger(cell.data(), static_cast<uint32_t>(cell.size()), value))
                cell += " = " + std::to_string(value);
        }
    return seen;
}

// Cells read as Execute's texts, integers without their text and texts that read as integers
// alike; on the engine's path and through the array-building default.
TEST_F(EngineExecute, CellsReadAsExecuteTexts)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    const char* sql =
        "SELECT 42 AS i, -9223372036854775808 AS low, '42' AS t, '+5' AS plus, ' 7' AS blank, 2.0 AS r, NULL AS n, "
        "X'3432' AS b, '4' || char(0) || '2' AS cut, 99999999999999999999 AS big, '99999999999999999999' AS bigt, "
        "'' AS e, '-0' AS z";
    CellTexts engine;
    db.ExecuteRows(sql, engine);
    CellTexts fallback;
    db.DataBase::ExecuteRows(sql, fallback);
    const auto expected = CellsOf(db, sql);
    EXPECT_EQ(engine.seen, expected);
    EXPECT_EQ(fallback.seen, expected);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[1],
              (std::vector<std::string>{"42 = 42", "-9223372036854775808 = -9223372036854775808", "42 = 42", "+5",
                                        " 7", "2.0", "(null)", "42 = 42", "4 = 4", "1.0e+20", "99999999999999999999",
                                        "", "-0 = 0"}));
}

// The engine's reader path and the array-building default give what Execute gives.
TEST_F(EngineExecute, ExecuteRowsHandsOverWhatExecuteReturns)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    for (const char* sql : {"", "SELECT 1 WHERE 0", "SELECT v, NULL AS n, 2.5 AS r, X'41' AS b FROM t",
                            "SELECT 1 AS a UNION ALL SELECT 2; SELECT 3 AS c, 'z' AS d; SELECT 1 WHERE 0",
                            "SELECT 'a' || char(0) || 'b' AS cut, 'caf\xE9' AS w"}) {
        SCOPED_TRACE(sql);
        const auto expected = NamesAndRows(db, sql);
        RowTexts engine;
        db.ExecuteRows(sql, engine);
        EXPECT_EQ(engine.seen, expected);
        RowTexts fallback;
        db.DataBase::ExecuteRows(sql, fallback);
        EXPECT_EQ(fallback.seen, expected);
    }
    ExpectRaises<DataBase::InternalError>(
        [&] {
            RowTexts reader;
            db.ExecuteRows("SELECT * FROM nope", reader);
        },
        "Execute",
        "DataBase::Execute : SQLite Error.\nSQLite message no such table: nope\nExecuted query : SELECT * FROM nope\n");
}

// A reader that raises stops the run; the statement is finished and the lock free.
TEST_F(EngineExecute, ExecuteRowsReaderFailureFreesTheConnection)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    db.Execute("INSERT INTO t (v) VALUES ('a'); INSERT INTO t (v) VALUES ('b')");
    RowTexts reader;
    reader.raiseAt = 2;
    EXPECT_THROW(db.ExecuteRows("SELECT v FROM t ORDER BY id", reader), MyException);
    EXPECT_EQ(reader.seen, (std::vector<std::vector<std::string>>{{"v"}, {"seed"}}));
    EXPECT_TRUE(FinishesWithin(5s, [&] { db.Execute("INSERT INTO t (v) VALUES ('c')"); }));
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "4");
}

// Each row as its cells joined by spaces ("id v"), read by a reader that takes every range into readers of its own
// when `apart` is set; it raises at its row numbered `raiseAt` (a range taken counting its
// rows), its range readers filled on another thread at theirs numbered `rangesRaiseAt` (none
// for 0).
struct RangeTexts : DataBase::RowReader {
    std::vector<std::string> seen;
    bool apart = false;
    int raiseAt = 0;
    int rangesRaiseAt = 0;
    // Rows filled on the first thread other than the maker to fill one wait this long each.
    std::chrono::microseconds slowRows{0};
    struct Threads {
        std::mutex mutex;
        std::thread::id slowed;
        int slowedRows = 0;
    };
    std::shared_ptr<Threads> threads = std::make_shared<Threads>();
    int rows = 0;
    // Rows read on a thread other than the one that made the reader.
    int elsewhere = 0;
    std::thread::id maker = std::this_thread::get_id();
    // The caller's reader, which NewRangeReader was asked of.
    const RangeTexts* top = this;

    void Columns(uint32_t, const char* const*) override {}
    void ReadRow(const DataBase::Cells& cells) override
    {
        const std::thread::id here = std::this_thread::get_id();
        if (++rows == raiseAt && (this == top || here != maker))
            throw MyException("Test", "ReadRow", "refused");
        elsewhere += here != maker ? 1 : 0;
        if (here != maker && slowRows.count() > 0) {
            bool slowed = false;
            {
                std::lock_guard<std::mutex> hold(threads->mutex);
                if (threads->slowed == std::thread::id())
                    threads->slowed = here;
                slowed = threads->slowed == here;
                threads->slowedRows += slowed ? 1 : 0;
            }
            if (slowed)
                std::this_thread::sleep_for(slowRows);
        }
        std::string row;
        for (uint32_t c = 0; c < cells.GetCount(); ++c) {
            uint32_t length = 0;
            const char* text = cells.GetText(c, length);
            row += (c > 0 ? " " : "") + std::string(text, length);
        }
        seen.push_back(row);
    }
    std::unique_ptr<RowReader> NewRangeReader() override
    {
        if (!apart)
            return nullptr;
        auto range = std::make_unique<RangeTexts>();
        range->raiseAt = rangesRaiseAt;
        range->maker = maker;
        range->slowRows = slowRows;
        range->threads = threads;
        range->top = this;
        return range;
    }
    void TakeRange(RowReader& range) override
    {
        const auto& taken = static_cast<const RangeTexts&>(range);
        const int before = rows;
        rows += static_cast<int>(taken.seen.size());
        if (raiseAt > before && raiseAt <= rows)
            throw MyException("Test", "TakeRange", "refused");
        seen.insert(seen.end(), taken.seen.begin(), taken.seen.end());
        elsewhere += taken.elsewhere;
    }
};

// Table t of the small schema filled to `rows` rows ("v" and the id after the seed), and a
// read of it in ranges of id whose plain form is ordered otherwise.
DataBase::RangedRead FilledForRanges(SQLiteDataBase& db, int rows)
{
    db.Execute(MyString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
                        "INSERT INTO t (v) SELECT 'v' || i FROM n",
                        rows - 1));
    DataBase::RangedRead read;
    read.plain = MyString("SELECT id AS ID, v FROM t ORDER BY v");
    read.part = MyString("SELECT id AS ID, v FROM t WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
    read.bounds = MyString("SELECT min(id), max(id) FROM t");
    return read;
}

// A ranged read gives the rows of one read ordered by id, whether the other ranges come to
// the caller's reader as copies or into range readers of its own on their threads; a range
// whose reader raises is read again, whole, on the calling thread; the caller's reader raising
// ends the read with its error once the other ranges' threads are done.
TEST_F(EngineExecute, ARangedReadGivesEveryRowOnceInOrderOfId)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    const DataBase::RangedRead read = FilledForRanges(db, 10000);
    std::vector<std::string> expected;
    for (const auto& row : Rows(db, "SELECT id, v FROM t ORDER BY id"))
        expected.push_back(row[0] + " " + row[1]);
    ASSERT_EQ(expected.size(), 10000u);
    const struct {
        const char* label;
        bool apart;
        int raiseAt;
        // Every range but the caller's read on another connection, or none.
        bool readApart;
        bool elsewhere;
    } cases[] = {
        {"copied for the caller", false, 0, true, false},
        {"range readers", true, 0, true, true},
        {"range readers raising midway", true, 100, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RangeTexts reader;
        reader.apart = c.apart;
        reader.rangesRaiseAt = c.raiseAt;
        db.ExecuteRangedRead(read, reader);
        EXPECT_EQ(db.GetRangesReadApart() > 0, c.readApart);
        EXPECT_EQ(reader.elsewhere > 0, c.elsewhere);
        EXPECT_TRUE(reader.seen == expected) << reader.seen.size() << " rows";
    }
    for (const bool apart : {false, true}) {
        RangeTexts reader;
        reader.apart = apart;
        reader.raiseAt = 1;
        EXPECT_THROW(db.ExecuteRangedRead(read, reader), MyException);
        EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "10000");
    }
}

// A reader that has another process cut the file to `size` bytes at its first row, while the
// other connections read their ranges.
struct TruncatingReader : DataBase::RowReader {
    std::string file;
    off_t size = 0;
    int rows = 0;
    int truncated = -1;

    void Columns(uint32_t, const char* const*) override {}
    void ReadRow(const DataBase::Cells&) override
    {
        if (rows++ > 0)
            return;
        const std::string length = std::to_string(size);
        char* const argv[] = {const_cast<char*>("truncate"), const_cast<char*>("-s"), const_cast<char*>(length.c_str()),
                              const_cast<char*>(file.c_str()), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "truncate", nullptr, nullptr, argv, environ) == 0 && waitpid(child, &status, 0) == child)
            truncated = status;
    }
    std::unique_ptr<RowReader> NewRangeReader() override { return nullptr; }
    void TakeRange(RowReader&) override {}
};

// A file cut short by another process under a ranged read fails that read with the engine's
// error, whichever connection meets the missing pages; no signal, and the process goes on.
TEST_F(EngineExecute, ARangedReadOfAFileCutShortUnderItRaises)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    const DataBase::RangedRead read = FilledForRanges(db, 100000);
    db.Execute(MyString("%s", "UPDATE t SET v = printf('%0200d', id)"));
    for (const off_t size : {off_t{0}, off_t{8192}, off_t{1 << 20}}) {
        SCOPED_TRACE(size);
        const fs::path file = DataDir() / ("cut-" + std::to_string(size) + ".db3");
        fs::copy_file(DbFile("cache"), file);
        std::unique_ptr<SQLiteDataBase> cut(OpenFile(file));
        ASSERT_EQ(Value(*cut, "SELECT count(*) FROM t"), "100000");
        TruncatingReader reader;
        reader.file = file.string();
        reader.size = size;
        try {
            cut->ExecuteRangedRead(read, reader);
            ADD_FAILURE() << "read " << reader.rows << " rows of a file cut to " << size << " bytes";
        } catch (const MyException& e) {
            const std::string text = e.GetDescription().GetCString();
            EXPECT_TRUE(text.find("malformed") != std::string::npos || text.find("I/O error") != std::string::npos ||
                        text.find("not a database") != std::string::npos)
                << text;
        }
        EXPECT_EQ(reader.truncated, 0) << "the child's status";
    }
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "100000");
}

// The rows of `sql` as RangeTexts sees them.
std::vector<std::string> JoinedRows(SQLiteDataBase& db, const char* sql)
{
    std::vector<std::string> joined;
    for (const auto& row : SQLiteTest::Rows(db, sql)) {
        std::string text;
        for (size_t c = 0; c < row.size(); ++c)
            text += (c > 0 ? " " : "") + row[c];
        joined.push_back(text);
    }
    return joined;
}

// A connection whose thread reads slowly holds up the caller for a small part of the table
// only: the ranges it has not begun are read by the others, the rows still given in order of id.
TEST_F(EngineExecute, ARangedReadLeavesASlowConnectionFewRows)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    const DataBase::RangedRead read = FilledForRanges(db, 40000);
    const std::vector<std::string> expected = JoinedRows(db, "SELECT id, v FROM t ORDER BY id");
    ASSERT_EQ(expected.size(), 40000u);
    const uint32_t parts = 4;
    db.SetRangedReadParts(parts);
    // Copied for the caller, the rows are slowed on no thread.
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "range readers" : "copied for the caller");
        RangeTexts reader;
        reader.apart = apart;
        reader.slowRows = 200us;
        db.ExecuteRangedRead(read, reader);
        EXPECT_GT(db.GetRangesReadApart(), 0u);
        if (apart) {
            // Half of an equal share at most.
            EXPECT_GT(reader.threads->slowedRows, 0);
            EXPECT_LE(reader.threads->slowedRows, 40000 / static_cast<int>(parts) / 2);
        }
        EXPECT_TRUE(reader.seen == expected) << reader.seen.size() << " rows";
    }
    db.SetRangedReadParts(SQLiteDataBase::DefaultRangedReadParts());
}

// Ranges read on the other connections and ranges read on the calling thread, in any mix, come
// to the caller's reader in range order, each once: the setting for tests has the other
// connections pass on the ranges marked for the calling thread, which waits for the others'.
TEST_F(EngineExecute, RangesReadHereAndApartComeInRangeOrder)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    const DataBase::RangedRead read = FilledForRanges(db, 10000);
    const std::vector<std::string> expected = JoinedRows(db, "SELECT id, v FROM t ORDER BY id");
    ASSERT_EQ(expected.size(), 10000u);
    // Four parts: ten ranges of 1000 ids.
    db.SetRangedReadParts(4);
    const auto marked = [](std::initializer_list<uint32_t> ranges) {
        uint64_t bits = 0;
        for (const uint32_t range : ranges)
            bits |= uint64_t{1} << range;
        return bits;
    };
    const struct {
        const char* label;
        uint64_t here;
        uint32_t apart;
    } cases[] = {
        {"every range after the first apart", 0, 9},
        {"every other range here", marked({2, 4, 6, 8}), 5},
        {"the second apart, the later ones here", marked({2, 3, 4, 5, 6, 7, 8, 9}), 1},
        {"a run here between runs apart", marked({3, 4, 5}), 6},
        {"the last one here", marked({9}), 8},
        {"every range here", ~uint64_t{0}, 0},
    };
    for (const auto& c : cases) {
        for (const bool apart : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (apart ? ", range readers" : ", copied for the caller"));
            db.SetRangesReadHereForTests(c.here);
            RangeTexts reader;
            reader.apart = apart;
            db.ExecuteRangedRead(read, reader);
            EXPECT_EQ(db.GetRangesReadApart(), c.apart);
            // Range readers are filled on the threads that read them; copies are handed on here.
            EXPECT_EQ(reader.elsewhere, apart ? 1000 * static_cast<int>(c.apart) : 0);
            EXPECT_TRUE(reader.seen == expected) << reader.seen.size() << " rows";
        }
    }
    db.SetRangesReadHereForTests(std::nullopt);
    db.SetRangedReadParts(SQLiteDataBase::DefaultRangedReadParts());
}

// The range statement stays prepared on each connection between reads: a schema change
// between two reads is read as the schema then is, and a statement that no longer prepares
// fails the read as a new one would, read again after the schema is mended.
TEST_F(EngineExecute, ARangedReadAfterASchemaChangeReadsTheSchemaThen)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
               "INSERT INTO t (v) SELECT 'v' || i FROM n; CREATE VIEW w AS SELECT * FROM t");
    DataBase::RangedRead read;
    read.plain = MyString("SELECT * FROM w ORDER BY v");
    read.part = MyString("SELECT * FROM w WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
    read.bounds = MyString("SELECT min(id), max(id) FROM t");
    const struct {
        const char* change;
        // Empty when the read must fail.
        size_t columns;
    } steps[] = {
        {"", 2},
        {"ALTER TABLE t ADD COLUMN x TEXT DEFAULT 'x'", 3},
        {"DROP VIEW w; CREATE VIEW w AS SELECT id, upper(v) FROM t WHERE id > 2000", 2},
        {"DROP VIEW w", 0},
        {"CREATE VIEW w AS SELECT x, v, id FROM t", 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        if (*step.change != '\0')
            db.Execute(step.change);
        for (const bool apart : {false, true}) {
            RangeTexts reader;
            reader.apart = apart;
            if (step.columns == 0) {
                try {
                    db.ExecuteRangedRead(read, reader);
                    ADD_FAILURE() << "read";
                } catch (const DataBase::InternalError& error) {
                    EXPECT_NE(std::string(error.GetDescription().GetCString()).find("no such table: w"), std::string::npos)
                        << error.GetDescription().GetCString();
                }
                continue;
            }
            db.ExecuteRangedRead(read, reader);
            EXPECT_GT(db.GetRangesReadApart(), 0u);
            const auto expected = JoinedRows(db, "SELECT * FROM w ORDER BY id");
            ASSERT_GE(expected.size(), 8000u);
            EXPECT_EQ(Rows(db, "SELECT * FROM w LIMIT 1")[0].size(), step.columns);
            EXPECT_TRUE(reader.seen == expected) << reader.seen.size() << " rows, the first "
                                                 << (reader.seen.empty() ? "" : reader.seen[0]);
        }
    }
}

using EngineConnections = SQLiteTest;

TEST_F(EngineConnections, NewConnectionHasItsOwnTransactionState)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    std::unique_ptr<SQLiteDataBase> second(db.GetNewConnection());
    second->BeginTransaction();
    EXPECT_TRUE(second->IsInTransaction());
    EXPECT_FALSE(db.IsInTransaction());
    // The first object can open its own transaction: the flags are not shared.
    EXPECT_NO_THROW(db.BeginTransaction());
    db.RollbackTransaction();
    second->RollbackTransaction();
}

TEST_F(EngineConnections, DestroyingWithAnOpenTransactionLosesIt)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    std::unique_ptr<SQLiteDataBase> second(db.GetNewConnection());
    second->BeginTransaction();
    second->Execute("INSERT INTO t (v) VALUES ('lost')");
    second.reset();
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "1");
}

// Each database keeps its own connections, statements and reading threads: two databases
// read in turns with the same statement give each its own rows, as does one closed (its
// threads ended) and opened again.
TEST_F(EngineConnections, RangedReadsOfTwoDatabasesInTurnsGiveEachItsOwnRows)
{
    DataBase::RangedRead read;
    read.plain = MyString("SELECT id, v FROM t ORDER BY v");
    read.part = MyString("SELECT id, v FROM t WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
    read.bounds = MyString("SELECT min(id), max(id) FROM t");
    std::unique_ptr<SQLiteDataBase> both[2];
    const auto open = [&](int which) {
        both[which].reset(OpenFile(DataDir() / (which == 0 ? "a.db3" : "b.db3")));
    };
    for (int which = 0; which < 2; ++which) {
        open(which);
        both[which]->Execute(MyString("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT); "
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
                                      "INSERT INTO t (v) SELECT '%c' || i FROM n",
                                      which == 0 ? 9000 : 7000, which == 0 ? 'a' : 'b'));
    }
    for (const int which : {0, 1, 0, -1, 0, 1}) {
        SCOPED_TRACE(which);
        if (which < 0) {
            open(0);
            continue;
        }
        RangeTexts reader;
        reader.apart = true;
        both[which]->ExecuteRangedRead(read, reader);
        EXPECT_GT(both[which]->GetRangesReadApart(), 0u);
        EXPECT_TRUE(reader.seen == JoinedRows(*both[which], "SELECT id, v FROM t ORDER BY id"));
        EXPECT_EQ(reader.seen.size(), which == 0 ? 9000u : 7000u);
    }
}

// The journal mode and the main table's bounds are asked of SQLite at every ranged read,
// through statements kept on the connection: a mode set since, on this connection or on
// another, a table made again with other ids, and one dropped are read as they then are.
TEST_F(EngineConnections, ARangedReadSeesTheJournalModeAndTheBoundsAsTheyThenAre)
{
    const fs::path file = DataDir() / "modes.db3";
    std::unique_ptr<SQLiteDataBase> db(OpenFile(file));
    const auto fill = [&](int first) {
        db->Execute(MyString("DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); "
                             "WITH RECURSIVE n(i) AS (SELECT %d UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
                             "INSERT INTO t (id, v) SELECT i, 'v' || i FROM n",
                             first, first + 8999));
    };
    const auto elsewhere = [&](const char* sql) {
        std::unique_ptr<SQLiteDataBase> other(OpenFile(file));
        other->Execute(MyString(sql));
    };
    fill(1);
    DataBase::RangedRead read;
    // In the order of the ranges: which way it was read is told by the ranges read apart.
    read.plain = MyString("SELECT id, v FROM t ORDER BY id");
    read.part = MyString("SELECT id, v FROM t WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
    read.bounds = MyString("SELECT min(id), max(id) FROM t");
    const struct {
        const char* label;
        std::function<void()> change;
        // Read in ranges, else plain; no first row when the read must fail.
        bool ranges;
        const char* first;
    } steps[] = {
        {"the rollback journal", [] {}, true, "1 v1"},
        {"the write-ahead log set here", [&] { db->Execute("PRAGMA journal_mode=WAL"); }, false, "1 v1"},
        {"the rollback journal set here", [&] { db->Execute("PRAGMA journal_mode=DELETE"); }, true, "1 v1"},
        {"the write-ahead log set by another connection", [&] { elsewhere("PRAGMA journal_mode=WAL"); }, false, "1 v1"},
        {"the rollback journal set here again", [&] { db->Execute("PRAGMA journal_mode=DELETE"); }, true, "1 v1"},
        {"the table made again with other ids", [&] { fill(50001); }, true, "50001 v50001"},
        {"the table dropped", [&] { db->Execute("DROP TABLE t"); }, true, nullptr},
        {"the table made again", [&] { fill(7); }, true, "7 v7"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        RangeTexts reader;
        reader.apart = true;
        if (step.first == nullptr) {
            try {
                db->ExecuteRangedRead(read, reader);
                ADD_FAILURE() << "read";
            } catch (const DataBase::InternalError& error) {
                EXPECT_NE(std::string(error.GetDescription().GetCString()).find("no such table: t"), std::string::npos)
                    << error.GetDescription().GetCString();
            }
            continue;
        }
        db->ExecuteRangedRead(read, reader);
        EXPECT_EQ(db->GetRangesReadApart() > 0, step.ranges);
        EXPECT_TRUE(reader.seen == JoinedRows(*db, "SELECT id, v FROM t ORDER BY id")) << reader.seen.size() << " rows";
        ASSERT_EQ(reader.seen.size(), 9000u);
        EXPECT_EQ(reader.seen[0], step.first);
    }
}

TEST_F(EngineConnections, FileConstructorOpensWithoutSchema)
{
    std::unique_ptr<SQLiteDataBase> plain(OpenFile(DataDir() / "plain.db3"));
    EXPECT_TRUE(fs::exists(DataDir() / "plain.db3"));
    EXPECT_EQ(Value(*plain, "SELECT count(*) FROM sqlite_master"), "0");
    // It carries the engine's SQL functions like every connection.
    EXPECT_EQ(Value(*plain, "SELECT DbSyncGetPhonetics('SMITH')"), "SM0 XMT");
}

// Every connection to a file waits for another connection's write lock instead of failing.
enum class Holder { Registered, NewConnection };

class BusyWait : public SQLiteTest, public ::testing::WithParamInterface<Holder> {};

TEST_P(BusyWait, WriterWaitsForTheOtherConnection)
{
    SQLiteDataBase& registered = SQLiteDataBase::GetInstance("cache", kSmallSchema, SQLiteDataBase::AttachingInfo());
    std::unique_ptr<SQLiteDataBase> other(registered.GetNewConnection());
    SQLiteDataBase& holder = GetParam() == Holder::Registered ? registered : *other;
    SQLiteDataBase& writer = GetParam() == Holder::Registered ? *other : registered;

    holder.Execute("BEGIN IMMEDIATE");
    holder.Execute("INSERT INTO t (v) VALUES ('held')");
    std::atomic<bool> written{false};
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(written.load());
        holder.Execute("COMMIT");
    });
    EXPECT_NO_THROW(writer.Execute("INSERT INTO t (v) VALUES ('waited')"));
    written = true;
    release.join();
    EXPECT_EQ(Value(registered, "SELECT count(*) FROM t"), "3");
}

INSTANTIATE_TEST_SUITE_P(Connections, BusyWait, ::testing::Values(Holder::Registered, Holder::NewConnection),
                         [](const auto& info) {
                             return std::string(info.param == Holder::Registered ? "RegisteredHolds" : "NewConnectionHolds");
                         });

// Attaches the database to the registered one of `mainName`.
class AttachTo : public SQLiteDataBase::AttachingInfo {
public:
    AttachTo(const char* mainName, const SQLiteDataBase::GenerationInfo& mainSchema)
        : m_mainName(mainName), m_mainSchema(mainSchema) {}
    bool IsAttached() const override { return true; }
    MyString GetAttachedDbName() const override { return MyString("%s", m_mainName); }
    const SQLiteDataBase::GenerationInfo& GetAttachedDbGenerationInfo() const override { return m_mainSchema; }

private:
    const char* m_mainName;
    const SQLiteDataBase::GenerationInfo& m_mainSchema;
};

TEST_F(EngineConnections, AttachedDatabaseWorksOnTheMainConnection)
{
    const ScriptInfo sideSchema({"CREATE TABLE side (s)", "INSERT INTO side VALUES ('from side')"});
    SQLiteDataBase& side = SQLiteDataBase::GetInstance("it's side", sideSchema, AttachTo("main db", kSmallSchema));
    SQLiteDataBase& main = SQLiteDataBase::GetInstance("main db", SQLiteDataBase::AttachingInfo());
    EXPECT_NE(&side, &main);
    // The alias is the file name without its extension; the quote in it is doubled.
    EXPECT_EQ(Value(main, "SELECT s FROM \"it's side\".side"), "from side");
    EXPECT_EQ(Value(side, "SELECT v FROM t"), "seed");
    // One connection, one transaction.
    side.BeginTransaction();
    EXPECT_TRUE(main.IsInTransaction());
    side.RollbackTransaction();
    ExpectRaises<MyException>([&] { delete side.GetNewConnection(); }, "GetNewConnection", "Attached database !");
    // Statements of the attached object live on the main connection; releasing both in
    // registry order must finalise them before the connection closes (checked by the leak
    // checker at exit).
    side.CreatePreparedStatement("SELECT s FROM side");
    SQLiteDataBase::ReleaseAllInstances();
}

TEST(DefaultAttachingInfo, AttachesNothing)
{
    const SQLiteDataBase::AttachingInfo plain;
    EXPECT_FALSE(plain.IsAttached());
    ExpectRaises<MyException>([&] { plain.GetAttachedDbName(); }, "GetAttachedDbName",
                              "Function called from a non-attached DB");
    ExpectRaises<MyException>([&] { plain.GetAttachedDbGenerationInfo(); }, "GetAttachedDbGenerationInfo",
                              "Function called from a non-attached DB");
}

}  // namespace
