// The local cache's schema additions on real files: caches made before them (the schema's
// statements alone) and caches made with them hold the same rows, an existing cache gets them
// once at opening and in one transaction, an interrupted upgrade changes nothing, and a file
// that is not a cache is refused.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Rows_t = std::vector<std::vector<std::string>>;

const char kPhoneticTable[] = "ConfigurableWindowTableDataPhoneticText";

class CacheSchema : public CacheTableTest {
protected:
    fs::path File() const { return DbFile(Key().GetCString()); }

    // A cache as the program made it before the additions: the schema's statements alone.
    static void MakeOldFormCache(const fs::path& file)
    {
        std::unique_ptr<SQLiteDataBase> db(OpenFile(file));
        const MyArray<MyString> statements = TulvoGenerationInfo::GetGenerationinfo().GetData();
        db->BeginTransaction();
        for (uint32_t i = 0; i < statements.GetSize(); ++i) {
            db->Execute(statements.GetElement(i));
        }
        db->CommitTransaction();
    }

    // Every column of every phonetic-text row, NULL distinguished from text.
    static Rows_t PhoneticRows(SQLiteDataBase& db)
    {
        std::string select;
        for (const auto& column : Rows(db, (std::string("pragma table_info(") + kPhoneticTable + ")").c_str())) {
            select += (select.empty() ? "" : ", ") + ("quote(" + column[1] + ")");
        }
        return Rows(db, ("SELECT " + select + " FROM " + kPhoneticTable + " ORDER BY entry_id").c_str());
    }

    // The triggers and indexes, by name.
    static Rows_t Objects(SQLiteDataBase& db)
    {
        return Rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('trigger', 'index') "
                        "ORDER BY name");
    }

    static void Write(SQLiteDataBase& db, const std::vector<std::string>& statements)
    {
        for (const std::string& statement : statements) {
            db.Execute(MyString("%s", statement.c_str()));
        }
    }
};

// Inserts and updates of every kind a phonetic-text row meets: all five texts, some of them,
// NULL and empty texts, Windows-1252 letters, a key column written with a stale value (as a
// row's INSERT writes whatever its values hold), updates of one text, of two, of no text, of a
// text to itself or to NULL, a replacement and a removal.
const std::vector<std::string>& Writes()
{
    static const std::vector<std::string> writes = {
        "INSERT INTO ConfigurableWindowTableDataPhoneticText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, "
        "TableId, SubTableId, PhoneticTextEntries_0, PhoneticTextEntries_1, PhoneticTextEntries_2, "
        "PhoneticTextEntries_3, PhoneticTextEntries_4) VALUES (1, 5, 1, 3, 0, 'SMITH', 'SCHMIDT', 'XAVIER', '', NULL)",
        "INSERT INTO ConfigurableWindowTableDataPhoneticText (PhoneticTextEntries_0, PhoneticTextEntries_0_phonetics, "
        "PhoneticTextEntries_3_phonetics) VALUES ('MARTIN', 'stale', 'stale')",
        "INSERT INTO ConfigurableWindowTableDataPhoneticText (PhoneticTextEntries_2, PhoneticTextEntries_4) "
        "VALUES ('FRAN\xC7OIS', 42)",
        "UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_1 = 'DUPONT' WHERE entry_id = 1",
        "UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_0 = 'PAIN BLANC', "
        "PhoneticTextEntries_3 = 'CL\xC9MENT' WHERE entry_id = 2",
        "UPDATE ConfigurableWindowTableDataPhoneticText SET DbSyncLocallyModified = 1",
        "UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_4 = PhoneticTextEntries_4",
        "UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_2 = NULL WHERE entry_id = 3",
        "INSERT OR REPLACE INTO ConfigurableWindowTableDataPhoneticText (entry_id, PhoneticTextEntries_0) "
        "VALUES (1, 'ROBERT')",
        "DELETE FROM ConfigurableWindowTableDataPhoneticText WHERE entry_id = 2",
        "INSERT INTO ConfigurableWindowTableDataPhoneticText (PhoneticTextEntries_0, PhoneticTextEntries_1, "
        "PhoneticTextEntries_2, PhoneticTextEntries_3, PhoneticTextEntries_4) "
        "VALUES ('LEFEBVRE', 'NO\xCBL', 'MULLER', 'GAUTHIER', 'ROUSSEAU')",
        "UPDATE ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_3 = 'LEROY', "
        "PhoneticTextEntries_1 = 'LEROUX' WHERE entry_id = 4",
    };
    return writes;
}

TEST_F(CacheSchema, OldAndNewFormsHoldTheSameRowsAfterTheSameWrites)
{
    const fs::path oldFile = DataDir() / "OldForm.db3";
    MakeOldFormCache(oldFile);
    std::unique_ptr<SQLiteDataBase> oldForm(OpenFile(oldFile));
    ASSERT_EQ(SQLiteTest::Value(*oldForm, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '% AFTER UPDATE ON %'"), "5");
    ASSERT_EQ(SQLiteTest::Value(Db(), "SELECT count(*) FROM sqlite_master WHERE sql LIKE '% AFTER UPDATE ON %'"), "0");

    Write(*oldForm, Writes());
    Write(Db(), Writes());
    const Rows_t rows = PhoneticRows(Db());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows, PhoneticRows(*oldForm));
    EXPECT_EQ(SQLiteTest::Value(Db(), "SELECT PhoneticTextEntries_1_phonetics FROM ConfigurableWindowTableDataPhoneticText "
                          "WHERE entry_id = 4"),
              "LR LR");
}

TEST_F(CacheSchema, ExistingCacheGetsTheAdditionsOnceInOneTransaction)
{
    MakeOldFormCache(File());
    {
        std::unique_ptr<SQLiteDataBase> oldForm(OpenFile(File()));
        Write(*oldForm, Writes());
    }
    const fs::path newFile = DataDir() / "NewForm.db3";
    {
        SQLiteDataBase::GetInstance("NewForm", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    }
    std::unique_ptr<SQLiteDataBase> newForm(OpenFile(newFile));
    std::unique_ptr<SQLiteDataBase> before(OpenFile(File()));
    const Rows_t rows = PhoneticRows(*before);
    before.reset();

    StatementLog::Clear();
    SQLiteDataBase& upgraded = Db();
    const std::vector<std::string> ran = StatementLog::Statements();
    ASSERT_GE(ran.size(), 3u);
    EXPECT_EQ(ran[0], "SELECT type, name, sql FROM sqlite_master");
    EXPECT_EQ(ran[1], "BEGIN TRANSACTION");
    EXPECT_EQ(ran.back(), "COMMIT TRANSACTION");
    EXPECT_EQ(StatementLog::Containing("DROP TRIGGER ").size(), 5u);
    EXPECT_EQ(StatementLog::Containing("CREATE INDEX IF NOT EXISTS ").size(), 47u);
    EXPECT_EQ(ran.size(), 3u + 5u * 2 + 47u);
    EXPECT_EQ(Objects(upgraded), Objects(*newForm));
    EXPECT_EQ(PhoneticRows(upgraded), rows);
    EXPECT_EQ(SQLiteTest::Value(upgraded, "PRAGMA integrity_check"), "ok");

    // A later opening finds the cache in the new form: one read, nothing written.
    SQLiteDataBase::ReleaseAllInstances();
    const std::string bytes = ReadFileBytes(File());
    StatementLog::Clear();
    Db();
    EXPECT_EQ(StatementLog::Statements(), std::vector<std::string>{"SELECT type, name, sql FROM sqlite_master"});
    SQLiteDataBase::ReleaseAllInstances();
    EXPECT_TRUE(ReadFileBytes(File()) == bytes) << "the file changed";
}

// The additions with one that fails at `position` (index into the real list).
class BrokenAdditions : public TulvoGenerationInfo {
public:
    explicit BrokenAdditions(size_t position) : m_position(position) {}
    std::vector<Addition_t> GetAdditions() const override
    {
        std::vector<Addition_t> additions = TulvoGenerationInfo::GetAdditions();
        additions.insert(additions.begin() + static_cast<std::ptrdiff_t>(std::min(m_position, additions.size())),
                         Addition_t{"index", "Broken_index", "ConfigurableWindowTableData",
                                    "CREATE INDEX IF NOT EXISTS Broken_index ON ConfigurableWindowTableData (NoSuchColumn)"});
        return additions;
    }

private:
    size_t m_position;
};

class InterruptedUpgrade : public CacheSchema, public ::testing::WithParamInterface<size_t> {};

TEST_P(InterruptedUpgrade, LeavesTheFileAsItWasAndTheNextOpeningRetries)
{
    MakeOldFormCache(File());
    {
        std::unique_ptr<SQLiteDataBase> oldForm(OpenFile(File()));
        Write(*oldForm, Writes());
    }
    const std::string bytes = ReadFileBytes(File());
    const BrokenAdditions broken(GetParam());
    SQLiteDataBase& opened = SQLiteDataBase::GetInstance(Key(), broken, SQLiteDataBase::AttachingInfo());
    EXPECT_FALSE(opened.IsInTransaction());
    EXPECT_EQ(SQLiteTest::Value(opened, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '% AFTER UPDATE ON %'"), "5");
    EXPECT_EQ(SQLiteTest::Value(opened, "SELECT count(*) FROM sqlite_master WHERE type = 'index'"), "72");
    SQLiteDataBase::ReleaseAllInstances();
    EXPECT_TRUE(ReadFileBytes(File()) == bytes) << "the file changed";
    EXPECT_FALSE(fs::exists(File().string() + "-journal"));

    EXPECT_EQ(SQLiteTest::Value(Db(), "SELECT count(*) FROM sqlite_master WHERE type = 'index'"), "119");
    EXPECT_EQ(SQLiteTest::Value(Db(), "SELECT count(*) FROM sqlite_master WHERE sql LIKE '% AFTER UPDATE OF %'"), "5");
}

// Failing as the first statement, right after the triggers, and as the last.
INSTANTIATE_TEST_SUITE_P(FailingStatement, InterruptedUpgrade, ::testing::Values(0u, 5u, 1000u));

// Files under the cache's name that are not a cache: raw bytes, or a database made by `sql`.
struct NotACacheCase {
    const char* name;
    std::string bytes;
    const char* sql;

    friend void PrintTo(const NotACacheCase& c, std::ostream* os) { *os << c.name; }
};

class NotACache : public CacheSchema, public ::testing::WithParamInterface<NotACacheCase> {};

TEST_P(NotACache, IsRefusedAtOpeningAndLeftAsItIs)
{
    if (GetParam().sql != nullptr) {
        std::unique_ptr<SQLiteDataBase> db(OpenFile(File()));
        db->Execute(GetParam().sql);
    } else {
        WriteFileBytes(File(), GetParam().bytes);
    }
    const std::string bytes = ReadFileBytes(File());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Db();
            FAIL() << "opened";
        } catch (const DataBase::InternalError& e) {
            EXPECT_STREQ(e.GetFunctionName().GetCString(), "DataBase");
            EXPECT_NE(std::string(e.GetDescription().GetCString()).find(File().string()), std::string::npos)
                << e.GetDescription().GetCString();
        }
    }
    EXPECT_TRUE(ReadFileBytes(File()) == bytes) << "the file changed";
    EXPECT_FALSE(fs::exists(File().string() + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Files, NotACache,
                         ::testing::Values(NotACacheCase{"ZeroBytes", "", nullptr},
                                           NotACacheCase{"DatabaseWithoutTables", "", "PRAGMA user_version = 7"},
                                           NotACacheCase{"OtherProgramsDatabase", "", "CREATE TABLE patients (name TEXT)"},
                                           NotACacheCase{"NotADatabase", std::string(8192, 'x'), nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
