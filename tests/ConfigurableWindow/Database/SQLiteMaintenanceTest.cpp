/*
 * Exercises the upkeep operations of SQLiteDataBase against real files in a test's data directory:
 * copying a database by registered name or by path, re-encoding its text columns, and the SQL
 * functions its connections offer. The backup tests fill a database, copy it, then open the copy
 * on its own and compare rows, bytes and permissions. The failure tests first plant an earlier
 * copy and check that its bytes survive. The conversion tests start from an empty schema, store
 * raw bytes and read them back with hex(), so that no text decoding can hide a difference.
 */
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The INTEGER PRIMARY KEY is SQLite's row number, so inserts that leave out id get 1, 2, 3 and so
// on in an empty table. The index stores each v a second time, which adds pages to the file.
const ScriptInfo kMaintenanceSchema({"CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)",
                          "CREATE INDEX t_v ON t (v)"});

class Backup : public SQLiteTest {
protected:
    // A database big enough to span many pages, so damage can hit a page in the middle.
    SQLiteDataBase& Filled()
    {
        SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kMaintenanceSchema, SQLiteDataBase::AttachingInfo());
        // The recursive query counts i from 1 to 2000, so ids run 1 to 2000 and row 7 holds 'value
        // 00000007'. The SQL is passed as the argument of "%s" so that its own %08d reaches SQLite
        // and is not taken as a format directive of MyString.
        db.Execute(MyString("%s", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                  "INSERT INTO t (v) SELECT printf('value %08d', i) FROM n"));
        return db;
    }

    // Copies by registered name, so the source is whatever "cache" stands for at that moment,
    // whether or not a test opened it first.
    static void Copy(const fs::path& destination)
    {
        SQLiteDataBase::BackupInstance("cache", MyString("%s", destination.c_str()));
    }

    // The rows of `file`, opened on its own, after its integrity check.
    std::vector<std::vector<std::string>> CopiedRows(const fs::path& file)
    {
        std::unique_ptr<SQLiteDataBase> copy(OpenFile(file));
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and cannot be
        // used in a function that returns rows.
        EXPECT_EQ(Value(*copy, "PRAGMA integrity_check"), "ok");
        return Rows(*copy, "SELECT id, v FROM t ORDER BY id");
    }

    // No temporary copy is left beside the destination or the database.
    void ExpectNoTemporaryFile()
    {
        for (const auto& entry : fs::directory_iterator(DataDir())) {
            const std::string name = entry.path().filename().string();
            // rfind(prefix, 0) == 0 tests for a prefix. The names "cache.db3" and "copy.db3" pass
            // because their prefixes here end in a dot, while "backup.db3" needs the explicit
            // exception: "backup.db3-journal" and "backup.db3.x" are both reported.
            if ((name.rfind("backup.db3", 0) == 0 && name != "backup.db3") ||
                name.rfind("cache.db3.", 0) == 0 || name.rfind("copy.db3.", 0) == 0) {
                ADD_FAILURE() << "left in the data directory: " << name;
            }
        }
    }
};

TEST_F(Backup, SoundDatabaseIsCopiedAndACopyIsReplaced)
{
    SQLiteDataBase& db = Filled();
    const fs::path destination = DataDir() / "backup.db3";
    Copy(destination);
    EXPECT_EQ(CopiedRows(destination), Rows(db, "SELECT id, v FROM t ORDER BY id"));
    // A backup by name takes over the permissions of its source, unlike BackupFile, whose result
    // is expected to be private to the owner.
    EXPECT_EQ(fs::status(destination).permissions(), fs::status(DbFile("cache")).permissions());
    EXPECT_FALSE(db.IsInTransaction());

    // Shrinks the source so that the second copy can be told from the first: a destination that
    // was not replaced would still show 2000 rows and not 10.
    db.Execute("DELETE FROM t WHERE id > 10");
    Copy(destination);
    EXPECT_EQ(CopiedRows(destination).size(), 10u);
    ExpectNoTemporaryFile();
}

// Another connection inside a write transaction whose changed pages are already in the file
// (its cache overflowed), the originals in its journal: the copy never takes that state. While
// the writer holds its lock past the busy timeout the backup fails as locked and the earlier
// copy stays; once it committed, the copy holds the committed rows.
TEST_F(Backup, AnotherConnectionsUnfinishedWriteIsNeverCopied)
{
    SQLiteDataBase& db = Filled();
    const fs::path destination = DataDir() / "backup.db3";
    Copy(destination);
    // Both snapshots are taken before the writer starts: one proves later that the old copy was
    // left alone, the other that the uncommitted write really reached the file.
    const std::string earlier = ReadFileBytes(destination);
    const std::string committed = ReadFileBytes(DbFile("cache"));

    std::unique_ptr<SQLiteDataBase> writer(OpenFile(DbFile("cache")));
    // A cache of 10 pages cannot hold the update below, so SQLite has to write changed pages to
    // the file before the commit.
    writer->Execute("PRAGMA cache_size = 10");
    writer->BeginTransaction();
    // hex(zeroblob(100)) is 200 '0' characters, so 2000 rows come to more than 400,000 bytes of
    // new text, far beyond the small cache.
    writer->Execute("UPDATE t SET v = 'updated ' || id || ' ' || hex(zeroblob(100))");
    // Checks the precondition of the whole test: had the changes stayed in the writer's memory, a
    // plain file copy would pass as well. Comparing inside ASSERT_TRUE keeps the bytes of two
    // whole files out of the failure message.
    ASSERT_TRUE(ReadFileBytes(DbFile("cache")) != committed) << "the write did not reach the file";

    // Cuts this connection's wait for a lock to 100 ms, so that the expected failure arrives
    // quickly.
    db.Execute("PRAGMA busy_timeout = 100");
    try {
        Copy(destination);
        ADD_FAILURE() << "copied while another connection held the database";
    } catch (const DataBase::InternalError& e) {
        EXPECT_NE(std::string(e.GetDescription().GetCString()).find("database is locked"), std::string::npos)
            << e.GetDescription().GetCString();
    }
    EXPECT_TRUE(ReadFileBytes(destination) == earlier) << "the earlier copy changed";
    ExpectNoTemporaryFile();

    // Ends the writer's hold on the file, so the same Copy call that failed above can now succeed.
    writer->CommitTransaction();
    Copy(destination);
    const auto rows = CopiedRows(destination);
    ASSERT_EQ(rows.size(), 2000u);
    // Rows are ordered by id from 1, so index 1999 is id 2000. Its text is 'updated ', the id, a
    // space and the 200 zeros made by hex().
    EXPECT_EQ(rows[1999][1], "updated 2000 " + std::string(200, '0'));
}

TEST_F(Backup, WorkOfTheConnectionsOpenTransactionIsNotInTheCopy)
{
    SQLiteDataBase& db = Filled();
    db.BeginTransaction();
    // The delete is pending on the very connection registered as "cache". A copy that read through
    // this connection would see 10 rows, whereas the committed state has 2000.
    db.Execute("DELETE FROM t WHERE id > 10");
    const fs::path destination = DataDir() / "backup.db3";
    Copy(destination);
    // The backup must neither commit nor roll back the caller's work, so the transaction is still
    // there to be rolled back by the test.
    EXPECT_TRUE(db.IsInTransaction());
    db.RollbackTransaction();
    EXPECT_EQ(CopiedRows(destination).size(), 2000u);
}

// A write that fails part-way (the file size limit, as on a full disk) leaves the earlier copy
// as it was, and nothing beside it.
TEST_F(Backup, FailedCopyLeavesTheEarlierCopy)
{
    Filled();
    const fs::path destination = DataDir() / "backup.db3";
    // Plain text is enough here, since the test compares bytes and does not open the destination
    // as a database.
    WriteFileBytes(destination, "previous backup");
    // The source must be larger than the 16384-byte limit set below, otherwise the copy would
    // finish before the limit is reached.
    ASSERT_GT(fs::file_size(DbFile("cache")), 32768u);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the file size limit. Once ignored,
    // the write fails with an error that the copy can report, so this has to come before the limit
    // is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit and keeps the hard one, because a process without privileges cannot
    // raise a hard limit again.
    const rlimit small{16384, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is noted here and judged after the limit is restored, so that the checks and
    // anything gtest writes run under normal conditions.
    bool raised = false;
    try {
        Copy(destination);
    } catch (const MyFileSystemAccess::InternalError& e) {
        raised = true;
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "CopyFile");
    }
    // The limit goes back before the handler. In the reverse order a write in between could still
    // meet the small limit with the fatal default action in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadFileBytes(destination), "previous backup");
    ExpectNoTemporaryFile();
}

TEST_F(Backup, DatabaseWithoutTablesIsRefused)
{
    // A file of zero bytes is a valid empty database to SQLite, so opening it succeeds and the
    // refusal has to come from finding no table.
    WriteFileBytes(DbFile("cache"), "");
    const fs::path destination = DataDir() / "backup.db3";
    ExpectRaises<DataBase::InternalError>([&] { Copy(destination); }, "BackupInstance",
                                          "BackupInstance() : Database holds no table !! (cache)");
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(Backup, DatabaseItselfIsNeverTheDestination)
{
    SQLiteDataBase& db = Filled();
    // Replacing the source with its own copy would pull the file from under the open connection,
    // so the call must raise. The count below shows that the registered connection still reads all
    // 2000 rows.
    EXPECT_THROW(Copy(DbFile("cache")), MyFileSystemAccess::InternalError);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "2000");
    ExpectNoTemporaryFile();
}

TEST_F(Backup, RegisteredFlushCallbacksRunFirst)
{
    // The registration stays for the rest of the process, so the test counts a difference.
    static int flushes = 0;
    // The lambda captures nothing, so the counter it raises must have static storage.
    DataBase::RegisterFlushCallback([](void*, void*) { ++flushes; }, nullptr);
    Filled();
    // Read after Filled(), so flushes caused by opening or filling the database are not counted.
    // The backup itself must add exactly one.
    const int before = flushes;
    SQLiteDataBase::BackupInstance("cache", MyString("%s", (DataDir() / "backup.db3").c_str()));
    EXPECT_EQ(flushes, before + 1);
}

TEST_F(Backup, UnknownDatabaseIsRefused)
{
    ExpectRaises<DataBase::DoesNotExist>(
        [&] { SQLiteDataBase::BackupInstance("absent", MyString("%s", (DataDir() / "b.db3").c_str())); }, "ctor",
        "Database does not exist and ctor was invoked without initialisation data");
}

// A database named by its path: the committed state through a connection of its own, the
// source never written, the copy private; a file that holds no database is left to the caller.
TEST_F(Backup, FileCopyIsTheCommittedStateOfAnyDatabaseFile)
{
    SQLiteDataBase& db = Filled();
    const fs::path source = DbFile("cache");
    const fs::path destination = DataDir() / "copy.db3";
    // Work still open on the registered connection is not in the copy.
    db.BeginTransaction();
    db.Execute("DELETE FROM t");
    // Taken while the delete is open and compared after the rollback, so the bytes match only if
    // neither the backup nor the rollback changed the source file.
    const std::string before = ReadFileBytes(source);
    EXPECT_TRUE(SQLiteDataBase::BackupFile(MyString("%s", source.c_str()), MyString("%s", destination.c_str())));
    db.RollbackTransaction();
    EXPECT_EQ(CopiedRows(destination).size(), 2000u);
    EXPECT_EQ(ReadFileBytes(source), before);
    // Masking with perms::all drops status bits outside the permission set. What remains must be
    // read and write for the owner alone.
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ExpectNoTemporaryFile();
}

TEST_F(Backup, FileCopyOfWhatHoldsNoDatabaseWritesNothing)
{
    // Three ways of not being a database: 600 bytes that are long enough for SQLite's 100-byte
    // header but do not start like one, a file too short to hold a header, and an empty file.
    // BackupFile answers false for these, while a backup by name raises for an empty file.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", std::string(600, 'x')},
        {"shorter than a header", "abc"},
        {"empty", ""},
    };
    const fs::path destination = DataDir() / "copy.db3";
    WriteFileBytes(destination, "previous copy");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = DataDir() / "other.db3";
        // The same source path is overwritten for each case, so the trace above is what tells in a
        // failure message which content was in use.
        WriteFileBytes(source, c.bytes);
        EXPECT_FALSE(SQLiteDataBase::BackupFile(MyString("%s", source.c_str()), MyString("%s", destination.c_str())));
        EXPECT_EQ(ReadFileBytes(source), c.bytes);
        EXPECT_EQ(ReadFileBytes(destination), "previous copy");
    }
    ExpectNoTemporaryFile();
}

TEST_F(Backup, FileCopyOfAMissingFileRaises)
{
    const fs::path destination = DataDir() / "copy.db3";
    EXPECT_THROW(SQLiteDataBase::BackupFile(MyString("%s", (DataDir() / "absent.db3").c_str()),
                                            MyString("%s", destination.c_str())),
                 MyFileSystemAccess::InternalError);
    EXPECT_FALSE(fs::exists(destination));
    // Opening a missing path with SQLite's usual flags would create it, so the failed call must
    // not leave an empty source behind either.
    EXPECT_FALSE(fs::exists(DataDir() / "absent.db3"));
}

// Damage written over the file at `offset`; every kind must be refused without touching an
// existing copy.
struct DamageCase {
    const char* name;
    long offset;    // negative: from the end
    size_t length;

    // gtest finds this through the argument's type and prints the case name in place of the
    // struct's raw bytes.
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

// Backup supplies the filled database and the file helpers, WithParamInterface supplies the
// damage, so the one test body runs once per DamageCase.
class CorruptedBackup : public Backup, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(CorruptedBackup, IsRefusedAndTheOldCopyStays)
{
    Filled();
    // Closes the connection before the file is changed, so the backup has to open the damaged file
    // anew and cannot answer from pages cached earlier.
    SQLiteDataBase::ReleaseAllInstances();
    const fs::path file = DbFile("cache");
    std::string bytes = ReadFileBytes(file);
    const DamageCase& c = GetParam();
    // A negative offset counts back from the end: with -4096 and a file of 81920 bytes the damage
    // starts at 77824.
    const size_t offset = c.offset >= 0 ? static_cast<size_t>(c.offset) : bytes.size() - static_cast<size_t>(-c.offset);
    // Must hold before the loop, which writes into the string without a bounds check of its own.
    ASSERT_LE(offset + c.length, bytes.size());
    for (size_t i = 0; i < c.length; ++i) {
        // Gives bytes that differ from one position to the next, 0xA5 then 0xA2 and so on. The
        // cast keeps the low 8 bits, so the pattern repeats after 256 bytes.
        bytes[offset + i] = static_cast<char>(0xA5 ^ (i * 7));
    }
    WriteFileBytes(file, bytes);

    const fs::path destination = DataDir() / "backup.db3";
    WriteFileBytes(destination, "previous backup");
    ExpectRaises<DataBase::InternalError>(
        [&] { SQLiteDataBase::BackupInstance("cache", MyString("%s", destination.c_str())); }, "BackupInstance",
        "BackupInstance() : Database is corrupted !! (cache)");
    EXPECT_EQ(ReadFileBytes(destination), "previous backup");
    // The lock was given back.
    EXPECT_TRUE(FinishesWithin(std::chrono::seconds(5), [] {
        try {
            SQLiteDataBase::GetInstance("cache", SQLiteDataBase::AttachingInfo()).Execute("SELECT 1");
        } catch (const DataBase::InternalError&) {
        }
    }));
}

// With 4096-byte pages, MiddlePages overwrites bytes 32868 to 45155, which starts 100 bytes into
// the ninth page and ends in the twelfth. LastPage covers the final 4096 bytes, and Header covers
// the 100 bytes of SQLite's file header. The names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Damage, CorruptedBackup,
                         ::testing::Values(DamageCase{"MiddlePages", 8 * 4096 + 100, 3 * 4096},
                                           DamageCase{"LastPage", -4096, 4096},
                                           DamageCase{"Header", 0, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

class Conversion : public SQLiteTest {
protected:
    SQLiteDataBase& Db()
    {
        // The script is empty, so each test creates the tables it needs with its own column types.
        return SQLiteDataBase::GetInstance("cache", ScriptInfo({}), SQLiteDataBase::AttachingInfo());
    }
};

TEST_F(Conversion, TextColumnsAreReencodedBothWays)
{
    SQLiteDataBase& db = Db();
    // SQLite reports "text" and "Text" as TEXT, so those are converted too; other declared
    // types holding text are not.
    db.Execute("CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, lower text, note VARCHAR(10), "
               "n INTEGER, b BLOB)");
    // X'E9' is é in ISO 8859-1 and is not valid UTF-8 by itself. The CAST stores that byte as text
    // unchanged, and the last column keeps the same byte as a blob for comparison.
    db.Execute("INSERT INTO a (name, lower, note, n, b) "
               "VALUES (CAST(X'E9' AS TEXT), CAST(X'E9' AS TEXT), CAST(X'E9' AS TEXT), 7, X'E9')");
    // AUTOINCREMENT makes SQLite keep its own sqlite_sequence table, here with the entry "61/1"
    // for table a. The conversion walks tables found in the database and must leave this one as it
    // was.
    const std::string sequence = Value(db, "SELECT hex(name) || '/' || seq FROM sqlite_sequence");

    db.ConvertFromIso8859ToUTF8();
    EXPECT_EQ(Value(db, "SELECT hex(name) FROM a"), "C3A9");
    EXPECT_EQ(Value(db, "SELECT hex(lower) FROM a"), "C3A9");
    // The byte is the same as in the two columns above, but the declared type VARCHAR(10) is not
    // TEXT, so it stays E9.
    EXPECT_EQ(Value(db, "SELECT hex(note) FROM a"), "E9");
    EXPECT_EQ(Value(db, "SELECT hex(b) || '/' || n FROM a"), "E9/7");
    EXPECT_EQ(Value(db, "SELECT hex(name) || '/' || seq FROM sqlite_sequence"), sequence);
    EXPECT_FALSE(db.IsInTransaction());

    db.ConvertFromUTF8ToIso8859();
    EXPECT_EQ(Value(db, "SELECT hex(name) FROM a"), "E9");
}

TEST_F(Conversion, NullStaysNull)
{
    SQLiteDataBase& db = Db();
    db.Execute("CREATE TABLE a (name TEXT)");
    db.Execute("INSERT INTO a VALUES (NULL)");
    db.ConvertFromIso8859ToUTF8();
    // typeof tells NULL from an empty string, which a plain read as text could make look alike.
    EXPECT_EQ(Value(db, "SELECT typeof(name) FROM a"), "null");
}

TEST_F(Conversion, NamesReadFromTheDatabaseAreQuoted)
{
    SQLiteDataBase& db = Db();
    db.Execute("CREATE TABLE victim (x TEXT)");
    db.Execute("INSERT INTO victim VALUES ('kept')");
    // The names contain SQL of their own, and the doubled quote makes one column's name we"ird.
    // Conversion statements built from these names work only if each name is quoted and its inner
    // quotes are doubled; pasted in bare, a name would end the statement early and bring in the
    // DROP.
    db.Execute("CREATE TABLE \"a); DROP TABLE victim; --\" (\"we\"\"ird\" TEXT, \"x) = 1; DROP TABLE victim; --\" TEXT)");
    db.Execute("INSERT INTO \"a); DROP TABLE victim; --\" VALUES (CAST(X'E9' AS TEXT), CAST(X'E8' AS TEXT))");
    db.ConvertFromIso8859ToUTF8();
    EXPECT_EQ(Value(db, "SELECT x FROM victim"), "kept");
    // Besides sparing the other table, the conversion must really reach both oddly named columns:
    // E9 becomes C3A9 and E8 becomes C3A8.
    EXPECT_EQ(Rows(db, "SELECT hex(\"we\"\"ird\"), hex(\"x) = 1; DROP TABLE victim; --\") FROM \"a); DROP TABLE victim; --\""),
              (std::vector<std::vector<std::string>>{{"C3A9", "C3A8"}}));
}

TEST_F(Conversion, FailureRollsEverythingBack)
{
    SQLiteDataBase& db = Db();
    db.Execute("CREATE TABLE first (name TEXT)");
    db.Execute("INSERT INTO first VALUES (CAST(X'E9' AS TEXT))");
    // One byte now, two after conversion: the second table's update is refused.
    db.Execute("CREATE TABLE second (name TEXT CHECK (length(CAST(name AS BLOB)) = 1))");
    db.Execute("INSERT INTO second VALUES (CAST(X'E9' AS TEXT))");
    EXPECT_THROW(db.ConvertFromIso8859ToUTF8(), DataBase::InternalError);
    EXPECT_FALSE(db.IsInTransaction());
    // Nothing in this table prevents its own conversion, so E9 here shows that the failure in the
    // other table undid or held back the whole run.
    EXPECT_EQ(Value(db, "SELECT hex(name) FROM first"), "E9");
    EXPECT_NO_THROW(db.BeginTransaction());  // the engine's state is clean too
    db.RollbackTransaction();
}

TEST_F(Conversion, RefusedDuringAnExplicitTransaction)
{
    SQLiteDataBase& db = Db();
    db.Execute("CREATE TABLE a (name TEXT)");
    db.Execute("INSERT INTO a VALUES (CAST(X'E9' AS TEXT))");
    db.BeginTransaction();
    // The conversion starts a transaction of its own, so the refusal comes from BeginTransaction,
    // before any row is changed. The caller's transaction must stay open for the rollback below.
    ExpectRaises<MyException>([&] { db.ConvertFromIso8859ToUTF8(); }, "BeginTransaction", "Already in transaction");
    EXPECT_TRUE(db.IsInTransaction());
    db.RollbackTransaction();
    EXPECT_EQ(Value(db, "SELECT hex(name) FROM a"), "E9");
}

// The three SQL functions every connection carries.
struct FunctionCase {
    const char* name;
    // The query must give a single value, since the result is read through Value().
    const char* sql;
    const char* expected;

    friend void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.name; }
};

// The phonetic result is two keys joined by a space, so text without any sound gives a lone space,
// which the brackets make visible. In the encoding cases E9 becomes C3A9 and FF becomes C3BF. The
// euro sign E282AC has no place in ISO 8859-1 and turns into 3F, a question mark. In E941 the
// first byte announces a three-byte sequence but 41 cannot continue it, so the input comes back
// unchanged.
const FunctionCase kFunctions[] = {
    {"PhoneticsOfAName", "SELECT DbSyncGetPhonetics('SMITH')", "SM0 XMT"},
    {"PhoneticsOfEmptyText", "SELECT '[' || DbSyncGetPhonetics('') || ']'", "[ ]"},
    {"PhoneticsOfANumber", "SELECT '[' || DbSyncGetPhonetics(12) || ']'", "[ ]"},
    // A missing name has no sound, rather than the keys of the word "(null)".
    {"PhoneticsOfNull", "SELECT typeof(DbSyncGetPhonetics(NULL))", "null"},
    {"PhoneticsBytesAsStored", "SELECT DbSyncGetPhonetics(CAST(X'48C94C494345' AS TEXT))", "LS LS"},
    {"Latin1ToUtf8", "SELECT hex(FromISO8859ToUTF8(CAST(X'41E9FF' AS TEXT)))", "41C3A9C3BF"},
    {"Utf8ToLatin1", "SELECT hex(FromUTF8ToISO8859(CAST(X'41C3A9C3BF' AS TEXT)))", "41E9FF"},
    {"Utf8BeyondLatin1", "SELECT hex(FromUTF8ToISO8859(CAST(X'E282AC' AS TEXT)))", "3F"},
    {"MalformedUtf8Kept", "SELECT hex(FromUTF8ToISO8859(CAST(X'E941' AS TEXT)))", "E941"},
};

class SqlFunctions : public SQLiteTest, public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(SqlFunctions, Result)
{
    // Opening the connection is the only preparation, so the functions must be registered as part
    // of it.
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", ScriptInfo({}), SQLiteDataBase::AttachingInfo());
    EXPECT_EQ(Value(db, GetParam().sql), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Functions, SqlFunctions, ::testing::ValuesIn(kFunctions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Conversion, FunctionsTakeExactlyOneArgument)
{
    SQLiteDataBase& db = Db();
    for (const char* sql : {"SELECT DbSyncGetPhonetics('a', 'b')", "SELECT FromUTF8ToISO8859()",
                            "SELECT FromISO8859ToUTF8('a', 'b')"}) {
        // Covers too many and too few arguments. The SQL text is added to the message because all
        // passes of the loop share this line.
        EXPECT_THROW(db.Execute(sql), DataBase::InternalError) << sql;
    }
}

}  // namespace
