/*
 * Checks the prepared statements of SQLiteDataBase: how they are numbered, when they are compiled,
 * how arguments are bound and how rows are handed back. A run takes two callbacks, one that fills
 * a descriptor for each "?" and one that receives the result rows; FillWith and CollectInto build
 * these from plain vectors. Descriptors hold pointers and not values, so the data behind them must
 * live until the run is over. Many tests go on to use the same statement or connection after a
 * failure, to show that no lock or half-finished state remains.
 */
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/MyException.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Arg = SQLiteDataBase::PreparedStatement::Arg_t;
using Row = SQLiteDataBase::PreparedStatement::RowResult;
using StatementTable = MyHashTable<uint32_t, SQLiteDataBase::PreparedStatement*, &Int32::Uint32HashFunction>;

// UNIQUE on k gives the tests a constraint to break. Column v has no declared type, so SQLite
// stores each bound value in the type it was given, and the NULL in row 2 covers empty results.
const ScriptInfo kStatementSchema({"CREATE TABLE t (k INTEGER UNIQUE, v)",
                          "INSERT INTO t VALUES (1, 'one')",
                          "INSERT INTO t VALUES (2, NULL)"});

// What a fill callback writes: one descriptor per "?", in order.
struct Fill {
    std::vector<Arg> arguments;

    static void Apply(const MyArray<Arg>& descriptors, Fill& fill)
    {
        // Stops at the shorter of the two lists. With two "?" and one argument the second
        // descriptor is left untouched, which is how the tests produce an unset argument.
        for (uint32_t i = 0; i < descriptors.GetSize() && i < fill.arguments.size(); ++i) {
            // The array is handed over as const, yet the fields are assigned below; this compiles
            // because Arg_t lets them be changed through a const reference.
            const Arg& descriptor = descriptors.GetElement(i);
            descriptor.type = fill.arguments[i].type;
            // Copies the address, not the bytes, so the caller's variable is read later, when the
            // statement is run.
            descriptor.data = fill.arguments[i].data;
            descriptor.length = fill.arguments[i].length;
        }
    }
};

// The vector moves into the Fill object that the callback carries, so the descriptors outlive this
// function. The data they point to still belongs to the caller.
Callback<MyArray<Arg>> FillWith(std::vector<Arg> arguments)
{
    return Callback<MyArray<Arg>>(&Fill::Apply, Fill{std::move(arguments)});
}

// Collects rows as texts; the pointer keeps the rows with the test, not with the callback's copy.
struct Collect {
    std::vector<std::string>* rows;
    uint32_t columns;

    static void Apply(const Row& row, Collect& collect)
    {
        std::string line;
        for (uint32_t c = 0; c < collect.columns; ++c) {
            MyString text;
            row.GetTextArg(c, text);
            // Takes the length from Size(), so a zero byte inside the text would not cut it short.
            // Columns are joined by "|", and a NULL reads as empty text: row 2 becomes "2|".
            line += (c > 0 ? "|" : "") + std::string(text.GetCString(), text.Size());
        }
        collect.rows->push_back(line);
    }
};

// Rows are appended and nothing is cleared, so a test that uses its vector again has to empty it
// first.
Callback<Row> CollectInto(std::vector<std::string>& rows, uint32_t columns)
{
    return Callback<Row>(&Collect::Apply, Collect{&rows, columns});
}

// Type 1 is text. The result points into the string passed in, so that string must be a named one
// that lives through the run; a temporary would be gone too early.
Arg Text(const std::string& text)
{
    return Arg{1, text.data(), static_cast<uint32_t>(text.size())};
}

class PreparedStatements : public SQLiteTest {
protected:
    SQLiteDataBase& Db() { return SQLiteDataBase::GetInstance("cache", kStatementSchema, SQLiteDataBase::AttachingInfo()); }
};

TEST_F(PreparedStatements, NumbersCountFromZeroAndFailuresUseNone)
{
    SQLiteDataBase& db = Db();
    EXPECT_EQ(db.CreatePreparedStatement("SELECT v FROM t"), 0u);
    // The failed compilation must not use up a number: the next statement gets 1, not 2.
    ExpectRaises<MyException>([&] { db.CreatePreparedStatement("SELEC nothing"); }, "Ctor",
                              "Unable to compile statement");
    EXPECT_EQ(db.CreatePreparedStatement("SELECT k FROM t"), 1u);
    db.SuppressPreparedStatement(0);
    EXPECT_EQ(db.CreatePreparedStatement("SELECT k FROM t"), 2u);  // never reused
    // Another connection counts on its own.
    std::unique_ptr<SQLiteDataBase> other(db.GetNewConnection());
    EXPECT_EQ(other->CreatePreparedStatement("SELECT 1"), 0u);
}

TEST_F(PreparedStatements, DeferredStatementsCompileAtTheirFirstRun)
{
    SQLiteDataBase& db = Db();
    EXPECT_EQ(db.CreatePreparedStatement("SELECT v FROM t"), 0u);
    // Deferring hands out a number at once without looking at the SQL, so even faulty text is
    // accepted here and takes number 1.
    const uint32_t bad = db.DeferPreparedStatement("SELEC nothing");
    const uint32_t good = db.DeferPreparedStatement("SELECT v FROM t WHERE k = ?");
    EXPECT_EQ(bad, 1u);
    EXPECT_EQ(good, 2u);
    // A table dropped and made again after the deferral: the first run reads the new one.
    db.Execute("CREATE TABLE later (x)");
    const uint32_t onLater = db.DeferPreparedStatement("SELECT x FROM later");
    db.Execute("DROP TABLE later");
    db.Execute("CREATE TABLE later (x)");
    db.Execute("INSERT INTO later VALUES (5)");
    // The second pass shows that a failed compilation is not remembered as done, since it raises
    // the same error again, and that statements compiled in the first pass can be run again.
    for (int run = 0; run < 2; ++run) {
        ExpectRaises<MyException>([&] { db.ExecutePreparedStatement(bad, {}, {}); }, "Ctor",
                                  "Unable to compile statement");
        std::vector<std::string> rows;
        const int32_t key = 1;
        // Type 2 is a 32-bit integer read through the pointer; its size is fixed, so the length is
        // given as 0.
        db.ExecutePreparedStatement(good, FillWith({Arg{2, &key, 0}}), CollectInto(rows, 1));
        EXPECT_EQ(rows, std::vector<std::string>{"one"});
        rows.clear();
        db.ExecutePreparedStatement(onLater, {}, CollectInto(rows, 1));
        EXPECT_EQ(rows, std::vector<std::string>{"5"});
    }
    // An unset argument is refused as for a statement compiled at once.
    ExpectRaises<MyException>([&] { db.ExecutePreparedStatement(good, {}, {}); }, "Execute",
                              "Invalid argument type");
}

TEST_F(PreparedStatements, UnknownNumbersRaiseTheTableError)
{
    SQLiteDataBase& db = Db();
    // Number 7 was not handed out, and the error is the one of the hash table that holds the
    // statements, with the name of its own method.
    ExpectRaises<StatementTable::InvalidParameter>(
        [&] { db.ExecutePreparedStatement(7, {}, {}); }, "Get", "Element not found");
    ExpectRaises<StatementTable::InvalidParameter>(
        [&] { db.SuppressPreparedStatement(7); }, "Remove", "Element not found");
    // The time limit turns a lock left behind by the two exceptions into a failure instead of a
    // test run that hangs.
    EXPECT_TRUE(FinishesWithin(5s, [&] { db.Execute("SELECT 1"); }));
}

TEST_F(PreparedStatements, RowsArriveInOrderAndNoRowMeansNoCall)
{
    SQLiteDataBase& db = Db();
    const uint32_t all = db.CreatePreparedStatement("SELECT k, v FROM t ORDER BY k");
    std::vector<std::string> rows;
    db.ExecutePreparedStatement(all, {}, CollectInto(rows, 2));
    EXPECT_EQ(rows, (std::vector<std::string>{"1|one", "2|"}));

    const uint32_t none = db.CreatePreparedStatement("SELECT v FROM t WHERE k = ?");
    const int32_t missing = 99;
    rows.clear();
    db.ExecutePreparedStatement(none, FillWith({Arg{2, &missing, 0}}), CollectInto(rows, 1));
    EXPECT_TRUE(rows.empty());

    const uint32_t update = db.CreatePreparedStatement("UPDATE t SET v = ? WHERE k = 2");
    const std::string two = "two";
    // An UPDATE yields no rows, so the result callback is not called even though one was supplied.
    db.ExecutePreparedStatement(update, FillWith({Text(two)}), CollectInto(rows, 1));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(Value(db, "SELECT v FROM t WHERE k = 2"), "two");
}

TEST_F(PreparedStatements, OnlyTheFirstStatementOfATextIsCompiled)
{
    SQLiteDataBase& db = Db();
    // Both inserts are valid SQL, but the text is compiled up to the first semicolon. The keys
    // afterwards are 1 and 2 from the schema plus 3, without 4.
    const uint32_t id = db.CreatePreparedStatement("INSERT INTO t VALUES (3, 'a'); INSERT INTO t VALUES (4, 'b')");
    db.ExecutePreparedStatement(id, {}, {});
    EXPECT_EQ(Value(db, "SELECT group_concat(k) FROM t"), "1,2,3");
}

// Each kind is bound as its SQLite type, byte for byte.
struct KindCase {
    const char* name;
    Arg argument;
    const char* expectedType;
    // The output of SQLite's quote(), which writes blobs as X'..' and so shows every byte.
    const char* expectedQuote;

    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

// Written as a subtraction because 2147483648 does not fit an int, so the smallest value cannot be
// formed by negating a literal of that type.
const int32_t kInt32 = -2147483647 - 1;
// This is 2^53 + 1, the first whole number a double cannot hold. A path through double would give
// 9007199254740992.
const int64_t kInt64 = 9007199254740993LL;
const double kDouble = 0.5;
const char kText[] = "caf\xE9\xFF";  // not UTF-8: stored as given
// Starts with a zero byte, so the binding must go by the given length and not look for an end
// mark.
const unsigned char kBlob[] = {0x00, 0x01, 0xFE};

// The types run from 1 to 5, and text and blob carry a length in bytes. The descriptors point at
// the constants above, which last as long as the table itself.
const KindCase kKindCases[] = {
    {"Text", Arg{1, kText, 5}, "text", "'caf\xE9\xFF'"},
    {"Int32", Arg{2, &kInt32, 0}, "integer", "-2147483648"},
    {"Int64", Arg{3, &kInt64, 0}, "integer", "9007199254740993"},
    {"Double", Arg{4, &kDouble, 0}, "real", "0.5"},
    {"Blob", Arg{5, kBlob, 3}, "blob", "X'0001FE'"},
};

class PreparedKinds : public PreparedStatements, public ::testing::WithParamInterface<KindCase> {};

TEST_P(PreparedKinds, BindsAsItsType)
{
    SQLiteDataBase& db = Db();
    const uint32_t id = db.CreatePreparedStatement("INSERT INTO t VALUES (10, ?)");
    db.ExecutePreparedStatement(id, FillWith({GetParam().argument}), {});
    // typeof shows which kind was bound and quote which value. Both are needed: the number 0.5 and
    // the text '0.5' differ in type alone.
    EXPECT_EQ(Rows(db, "SELECT typeof(v), quote(v) FROM t WHERE k = 10"),
              (std::vector<std::vector<std::string>>{{GetParam().expectedType, GetParam().expectedQuote}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PreparedKinds, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Arguments the engine refuses, and what stays usable afterwards.
struct RefusalCase {
    const char* name;
    // True passes a default-made callback that fills nothing; false passes the listed arguments
    // through FillWith.
    bool emptyFill;
    std::vector<Arg> arguments;
    const char* description;

    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// Kept at namespace scope and defined before the table, because the table's descriptors store a
// pointer into this string when they are built.
const std::string kFirst = "first";

// In the last three cases the first argument is good and the second is refused, so the failure
// comes after a successful binding. The length 1000000001 is one above SQLite's default limit of
// 1,000,000,000 bytes.
const RefusalCase kRefusals[] = {
    {"EmptyFillWithParameters", true, {}, "Invalid argument type"},
    {"SecondLeftUnset", false, {Text(kFirst)}, "Invalid argument type"},
    {"KindAboveFive", false, {Text(kFirst), Arg{6, &kInt32, 0}}, "Invalid argument type"},
    // Above SQLite's length limit: refused before anything is read.
    {"TextTooLongForSqlite", false, {Text(kFirst), Arg{1, kText, 1000000001u}}, "Bind failed"},
};

class PreparedRefusals : public PreparedStatements, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PreparedRefusals, RaiseAndLeaveTheStatementUsable)
{
    SQLiteDataBase& db = Db();
    const uint32_t id = db.CreatePreparedStatement("INSERT INTO t VALUES (20, ? || ?)");
    const RefusalCase& c = GetParam();
    ExpectRaises<MyException>(
        [&] { db.ExecutePreparedStatement(id, c.emptyFill ? Callback<MyArray<Arg>>() : FillWith(c.arguments), {}); },
        "Execute", c.description);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t WHERE k = 20"), "0");
    const std::string second = "+second";
    // Runs the same statement number with two good arguments. Both must be bound afresh: anything
    // left from the refused run would change the joined text.
    db.ExecutePreparedStatement(id, FillWith({Text(kFirst), Text(second)}), {});
    EXPECT_EQ(Value(db, "SELECT v FROM t WHERE k = 20"), "first+second");
}

INSTANTIATE_TEST_SUITE_P(Arguments, PreparedRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A function-local static lets the capture-free line writer below reach the list without holding
// any state.
std::vector<std::string>& WrittenLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The failure's text is fixed; SQLite's own words reach the log beside it.
TEST_F(PreparedStatements, FailedStepIsReportedAndTheNextRunWorks)
{
    SQLiteDataBase& db = Db();
    const uint32_t id = db.CreatePreparedStatement("INSERT INTO t VALUES (?, 'x')");
    // The schema already holds k = 1, so binding succeeds and the step itself fails on the UNIQUE
    // constraint.
    const int32_t duplicate = 1;
    WrittenLines().clear();
    // Keeps the earlier writer so that it can be put back after the failing call. The writer
    // serves the whole process, so later tests would otherwise log into this list.
    const MyException::LineWriter previous =
        MyException::SetLineWriter([](const MyString& text) { WrittenLines().emplace_back(text.GetCString()); });
    ExpectRaises<MyException>([&] { db.ExecutePreparedStatement(id, FillWith({Arg{2, &duplicate, 0}}), {}); },
                              "Execute", "Exception during execution");
    MyException::SetLineWriter(previous);
    bool said = false;
    // SQLite's message may stand in any of the collected lines, so all are searched and the
    // results joined.
    for (const std::string& line : WrittenLines())
        said = said || line.find("UNIQUE constraint failed: t.k") != std::string::npos;
    EXPECT_TRUE(said) << "the log lacks SQLite's message";
    const int32_t fresh = 5;
    EXPECT_NO_THROW(db.ExecutePreparedStatement(id, FillWith({Arg{2, &fresh, 0}}), {}));
    // Three rows are the two from the schema and the one with k = 5; the duplicate added none.
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "3");
}

TEST_F(PreparedStatements, ResultCallbackExceptionPassesAndFreesTheConnection)
{
    SQLiteDataBase& db = Db();
    std::unique_ptr<SQLiteDataBase> writer(db.GetNewConnection());
    const uint32_t id = db.CreatePreparedStatement("SELECT k FROM t ORDER BY k");
    int delivered = 0;
    // The callback keeps its own copy of its second parameter, so the counter is passed as a
    // pointer and raised through it.
    auto refuse = [](const Row&, int*& count) {
        ++*count;
        throw MyException("Test", "Result", "refused");
    };
    // The unary plus turns the lambda into the plain function pointer that Callback takes.
    EXPECT_THROW(db.ExecutePreparedStatement(id, {}, Callback<Row>(+refuse, &delivered)), MyException);
    // The table has two rows, so a count of 1 shows that the exception from the first row stopped
    // the delivery.
    EXPECT_EQ(delivered, 1);
    // Neither the lock nor SQLite's read lock stays behind: another connection can write
    // without waiting for the busy time-out.
    EXPECT_TRUE(FinishesWithin(5s, [&] { writer->Execute("INSERT INTO t VALUES (30, 'w')"); }));
    EXPECT_TRUE(FinishesWithin(5s, [&] { db.Execute("SELECT 1"); }));
}

TEST_F(PreparedStatements, RowGettersReadEveryType)
{
    SQLiteDataBase& db = Db();
    const uint32_t id = db.CreatePreparedStatement(
        "SELECT 42, 9007199254740993, 0.25, 'caf\xE9', X'00FF', NULL, 17");
    struct Read {
        int32_t i = 0;
        int64_t i64 = 0;
        double d = 0;
        MyString text, null, number;
        Buffer blob, nullBlob;
        // Starts at -1 so that the 0 expected for column 99 must come from the getter and not from
        // the starting value.
        int32_t outOfRange = -1;
    } read;
    auto apply = [](const Row& row, Read*& out) {
        row.GetIntArg(0, out->i);
        row.GetInt64Arg(1, out->i64);
        row.GetDoubleArg(2, out->d);
        row.GetTextArg(3, out->text);
        row.GeBinaryArg(4, out->blob);
        row.GetTextArg(5, out->null);
        row.GeBinaryArg(5, out->nullBlob);
        row.GetTextArg(6, out->number);
        row.GetIntArg(99, out->outOfRange);
    };
    // Puts three bytes into the buffer first, so the size of 0 checked later proves that reading
    // NULL empties it and does not simply leave it alone.
    read.nullBlob.PushPod(3, "old");
    db.ExecutePreparedStatement(id, {}, Callback<Row>(+apply, &read));
    EXPECT_EQ(read.i, 42);
    EXPECT_EQ(read.i64, 9007199254740993LL);
    EXPECT_EQ(read.d, 0.25);
    EXPECT_EQ(std::string(read.text.GetCString(), read.text.Size()), "caf\xE9");
    ASSERT_EQ(read.blob.GetSize(), 2u);
    EXPECT_EQ(read.blob.GetDataPtr()[0], 0x00);
    EXPECT_EQ(read.blob.GetDataPtr()[1], 0xFF);
    EXPECT_TRUE(read.null.IsEmpty());
    EXPECT_EQ(read.nullBlob.GetSize(), 0u);
    // Column 6 holds the integer 17, so reading it as text checks the conversion from number to
    // string.
    EXPECT_STREQ(read.number.GetCString(), "17");
    EXPECT_EQ(read.outOfRange, 0);
}

}  // namespace
