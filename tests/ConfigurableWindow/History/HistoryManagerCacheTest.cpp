// The history manager cache on a real local cache ("Tulvo.db3" from the packaged script) and
// a real history file in the test's data directory; every test starts with a fresh singleton
// registry, so the cache is made anew by its first use.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/CheckDbVersion.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/HistoryManagerGenerationInfo.h"
#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "Utilities/DateUtility.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/History/HistoryTestSupport.h"

namespace {

using ConfigurableWindow::FieldType;
using ConfigurableWindow::PluginId;
using ConfigurableWindow::PluginManager;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Cells = std::vector<std::vector<std::string>>;

// The toolkit for the cache's timer, for the whole program.
[[maybe_unused]] ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// All four names end in "FKIdIndex", which is what UpgradeIndexCount matches on. The upgrade test
// creates the second one by hand to stand for an interrupted upgrade, so a renamed index has to
// change there too.
const char* const kUpgradeIndexes[] = {
    "HistoryConfigurableWindowTableDataTextFKIdIndex", "HistoryConfigurableWindowTableDataTableFKIdIndex",
    "HistoryConfigurableWindowTableDataPhoneticTextFKIdIndex", "HistoryConfigurableWindowTableDataBufferFKIdIndex"};

// Fixture whose helpers reach the history file in two ways: MakeHistory prepares it through a
// connection of its own before the cache looks at it, and History() reads or repairs it afterwards
// through the singleton registry. The database mode and the running plug-in are global state, so
// both are put back around each test.
class HistoryManagerCacheTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        UseRemoteDatabase = 0;
    }
    void TearDown() override
    {
        UseRemoteDatabase = 0;
        // Runs for every test, including those that registered no plug-in, so a user supplied by
        // one test cannot reach the next.
        PluginManager::UnregisterRunningPlugin(PluginId::From(-1));
        FacadeTest::TearDown();
    }

    // A history file made from the history schema, then `sql` run on it.
    void MakeHistory(const std::string& sql)
    {
        // The unique_ptr destroys this connection on return, so the setup is finished before the
        // cache opens the file.
        std::unique_ptr<SQLiteDataBase> file(OpenFile(DbFile("HistoryManager")));
        const MyArray<MyString> statements = HistoryManagerGenerationInfo::GetGenerationinfo().GetData();
        for (uint32_t i = 0; i < statements.GetSize(); ++i) {
            file->Execute(statements.GetElement(i));
        }
        if (!sql.empty()) {
            // The SQL is passed as an argument of "%s" and not as the format itself, so a percent
            // sign in it stays plain text. It may hold several statements separated by semicolons.
            file->Execute(MyString("%s", sql.c_str()));
        }
    }
    SQLiteDataBase& History()
    {
        return SQLiteDataBase::GetInstance("HistoryManager", HistoryManagerGenerationInfo::GetGenerationinfo(),
                                           SQLiteDataBase::AttachingInfo());
    }
    // Cells are text in the order of the SELECT, so [0][0] is the version of the first row and
    // [0][2] its OS.
    Cells VersionRows() { return Rows(History(), "SELECT Version, OnlineUserId, OS FROM HistoryDbVersion"); }
    int UpgradeIndexCount()
    {
        // Counts each schema entry whose name ends in FKIdIndex, not just the four listed above.
        // The history schema itself must therefore have no such name, or the expected counts of 0
        // and 1 below would shift.
        return std::stoi(Value(History(), "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%FKIdIndex'"));
    }
};

TEST_F(HistoryManagerCacheTest, NewHistoryFileTakesTheLocalOwnerAndTheOsCode)
{
    // Stored ahead of the first use of the cache, so the owner is already known when the new file
    // gets its version row.
    StoreDbVersionOnlineUserId(4242);
    HistoryManagerCache::GetBuilder();
    EXPECT_FALSE(std::filesystem::exists(DbFile("HistoryManager"))) << "made by the first check, not by the cache";
    HistoryManagerCache::CheckHistoryFile();
    EXPECT_TRUE(std::filesystem::exists(DbFile("HistoryManager")));
    EXPECT_EQ(VersionRows(), (Cells{{"2", "4242", "1"}}));
    EXPECT_EQ(UpgradeIndexCount(), 0) << "a version-2 file runs no index statement";
}

// No local owner is stored here, which is the whole difference from the "another account" case
// below: the same '17' is refused there against 4242, but accepted and left in place here.
TEST_F(HistoryManagerCacheTest, UnknownLocalOwnerIsNeitherWrittenNorCompared)
{
    MakeHistory("UPDATE HistoryDbVersion SET OnlineUserId = '17'");
    HistoryManagerCache::CheckHistoryFile();
    EXPECT_EQ(VersionRows(), (Cells{{"2", "17", "1"}}));
}

// What a history file may hold, and whether the cache accepts it.
TEST_F(HistoryManagerCacheTest, VersionRowChecks)
{
    struct Case {
        const char* name;
        std::string history;
        int32_t localOwner;
        bool remote;
        const char* error;  // null: accepted
        // False only drops the byte comparison; it does not require the file to have changed. For
        // accepted cases the value is not looked at.
        bool untouched;     // a refused file left as it was
    };
    // Each statement alters the single version row that the schema creates, so the INSERT makes
    // two rows. The pairs with and without remote mode show that the owner is compared in local
    // mode only, while a foreign OS is refused in both. 99999999999 cut to 32 bits would be
    // 1215752191, which is not an accepted version either.
    const std::vector<Case> cases = {
        {"no row", "DELETE FROM HistoryDbVersion", 4242, false, "Invalid History DB version", true},
        {"two rows", "INSERT INTO HistoryDbVersion (Version, OnlineUserId, OS) VALUES (2, '-1', '1')", 4242, false,
         "Invalid History DB version", true},
        {"a later version", "UPDATE HistoryDbVersion SET Version = 3", 4242, false, "Invalid History DB version", true},
        {"a version beyond 32 bits", "UPDATE HistoryDbVersion SET Version = 99999999999", 4242, false, "", true},
        {"another account", "UPDATE HistoryDbVersion SET OnlineUserId = '17'", 4242, false, "Invalid History client id", true},
        {"the same account", "UPDATE HistoryDbVersion SET OnlineUserId = '4242'", 4242, false, nullptr, false},
        {"another account in remote mode", "UPDATE HistoryDbVersion SET OnlineUserId = '17'", 4242, true, nullptr, false},
        {"another system", "UPDATE HistoryDbVersion SET OS = '2'", 4242, false, "Invalid History OS", false},
        {"another system in remote mode", "UPDATE HistoryDbVersion SET OS = 'abc'", 4242, true, "Invalid History OS", true},
        {"this system", "UPDATE HistoryDbVersion SET OS = '1'", 4242, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp before the first case, so each round tears down
        // first and then sets up a new file and registry. The last round stays set up for the
        // framework's own TearDown.
        TearDown();
        SetUp();
        MakeHistory(c.history);
        StoreDbVersionOnlineUserId(c.localOwner);
        // Has to follow SetUp, which resets the mode to 0.
        UseRemoteDatabase = c.remote ? 1 : 0;
        // Null is handled before anything else because the test of *c.error further down
        // dereferences the pointer.
        if (c.error == nullptr) {
            EXPECT_NO_THROW(HistoryManagerCache::CheckHistoryFile());
            continue;
        }
        // Taken after MakeHistory has closed its connection and before the check, so any
        // difference found later comes from the check.
        const std::string before = ReadFileBytes(DbFile("HistoryManager"));
        if (*c.error == '\0') {
            EXPECT_THROW(HistoryManagerCache::CheckHistoryFile(), MyException);  // refused however it reads
        } else {
            ExpectRaises<MyException>([] { HistoryManagerCache::CheckHistoryFile(); }, "Builder", c.error);
        }
        if (c.untouched) {
            // Compared before the repair below, which rewrites the version row.
            EXPECT_EQ(ReadFileBytes(DbFile("HistoryManager")), before);
        }
        // Nothing is kept of a refusal: the file is accepted at the next check.
        History().Execute(MyString("DELETE FROM HistoryDbVersion; INSERT INTO HistoryDbVersion (entry_id, Version, "
                                   "OnlineUserId, OS) VALUES (1, 2, '-1', '-1')"));
        // The mode of the case is still in force, so the repaired row is accepted in remote mode
        // as well. The check replaces the OS '-1' with '1', which the next line confirms.
        EXPECT_NO_THROW(HistoryManagerCache::CheckHistoryFile());
        EXPECT_EQ(VersionRows()[0][2], "1");
    }
}

// A version-1 file gets the four indexes and version 2 together; an index an interrupted
// upgrade left counts as made, and a failed upgrade leaves the file as it was.
TEST_F(HistoryManagerCacheTest, VersionOneFileIsUpgradedInOneTransaction)
{
    // The order of the statements matters: the trigger aborts every update of Version, so it has
    // to come after the UPDATE that sets version 1. It lets the index statements run and makes
    // only the version step fail.
    MakeHistory("UPDATE HistoryDbVersion SET Version = 1; CREATE INDEX HistoryConfigurableWindowTableDataTableFKIdIndex ON "
                "HistoryConfigurableWindowTableDataTable (TableDataID_BV, TableDataID_CID, TableDataID_CEID); "
                "CREATE TRIGGER refuse BEFORE UPDATE OF Version ON HistoryDbVersion BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(HistoryManagerCache::CheckHistoryFile(), MyException);
    // The one index left is the one made by hand above. Had the upgrade kept its index statements
    // without the version, the count would be 4.
    EXPECT_EQ(UpgradeIndexCount(), 1) << "the failed upgrade made none";
    EXPECT_EQ(VersionRows()[0][0], "1");
    EXPECT_FALSE(History().IsInTransaction());

    History().Execute(MyString("DROP TRIGGER refuse"));
    // The second attempt meets the index that already exists and must still reach version 2. The
    // loop then expects each name exactly once.
    HistoryManagerCache::CheckHistoryFile();
    EXPECT_EQ(VersionRows()[0][0], "2");
    for (const char* index : kUpgradeIndexes) {
        EXPECT_EQ(Value(History(), (std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + index + "'").c_str()), "1")
            << index;
    }
}

TEST_F(HistoryManagerCacheTest, ChangeUserComesFromTheUserPlugin)
{
    // Registered before the first GetChangeUser, which gets its value through symbol 1 of this
    // plug-in. UserSymbols returns PluginUser for it, whose DbId(true, 77, 0, 3, 5, 9) appears
    // below as 77, 3, 5 and 9.
    PluginManager::RegisterRunningPlugin(PluginId::From(-1), &UserSymbols);
    const DbId& user = HistoryManagerCache::GetChangeUser();
    EXPECT_EQ(user.GetId(), 77);
    EXPECT_EQ(user.GetBackupVersion(), 3);
    EXPECT_EQ(user.GetClientID(), 5);
    EXPECT_EQ(user.GetLocalId(), 9);
}

TEST_F(HistoryManagerCacheTest, WithoutTheUserPluginTheChangeUserIsTheNewRowIdentity)
{
    // The plug-in is registered, but with null in place of a symbol function, so there is no user
    // to ask for and all four parts stay at -1.
    PluginManager::RegisterRunningPlugin(PluginId::From(-1), nullptr);
    const DbId& user = HistoryManagerCache::GetChangeUser();
    EXPECT_EQ(user.GetId(), -1);
    EXPECT_EQ(user.GetBackupVersion(), -1);
    EXPECT_EQ(user.GetClientID(), -1);
    EXPECT_EQ(user.GetLocalId(), -1);
}

// The time stamp is the minute of the last tick; the timer ticks every 60 s.
TEST_F(HistoryManagerCacheTest, ChangeTimestampKeepsTheMinute)
{
    HistoryManagerCache::Builder& builder = HistoryManagerCache::GetBuilder();
    EXPECT_TRUE(builder.IsRunning());
    EXPECT_EQ(builder.GetInterval(), 60000);
    EXPECT_FALSE(builder.IsOneShot());
    // Held by reference on purpose: the checks after Notify read the same object, so they also
    // show that a tick updates the stamp in place.
    const MyTimestamp& stamp = HistoryManagerCache::GetChangeTimestamp();
    EXPECT_EQ(stamp.GetHour().GetSecond(), 0);
    EXPECT_TRUE(stamp.GetDate() == DateUtility::GetCurrentDate());

    // Clears the stamp so that the checks below cannot pass on the value from before the tick.
    // Notify is then called directly instead of waiting a minute for the timer.
    builder.changeTimestamp = MyTimestamp();
    builder.Notify();
    EXPECT_TRUE(stamp.GetDate() == DateUtility::GetCurrentDate());
    EXPECT_EQ(stamp.GetHour().GetSecond(), 0);
    // The minute may change between the tick and this reading: a stamp of 10:41 compared at 10:42
    // is smaller, not equal.
    EXPECT_TRUE(stamp.GetHour() == DateUtility::GetCurrentHour(false) ||
                stamp.GetHour() < DateUtility::GetCurrentHour(false));
}

// Flags come from the table type's field definitions, one per field index, and are kept; a
// sub-table without definitions gives the empty array and is asked again next time.
TEST_F(HistoryManagerCacheTest, HistoryFlagsOfEachBank)
{
    const TableId table = TableId::From(-1025);
    const SubTableId sub = SubTableId::From(2);
    // Differs from the plain type only by the added 1000000001; the tests below expect true for
    // this raw value and false for 6.
    const FieldType flagged = FieldType::FromRaw(1000000001 + 6);
    const FieldType plain = FieldType::FromRaw(6);

    // Asked before any definition is saved, so the ten flags found later prove that the empty
    // answer was not kept.
    EXPECT_EQ(HistoryManagerCache::GetTextHistoryFlags(table, sub).GetSize(), 0u);
    DbId textRow;
    {
        ConfigurableWindowTableTypeTextAccess text;
        text.SetTableId(table);
        text.SetSubTableId(sub);
        for (uint32_t i = 0; i < 10; ++i) {
            text.SetTextEntriesTypes(i == 3 || i == 9 ? flagged : plain, SubTableIndex::From(i));
        }
        text.Save(true);
        // Kept so that the same row can be opened again below and changed behind the cache.
        textRow = text.GetConfigurableWindowTableTypeTextID();
    }
    const MyArray<bool>& flags = HistoryManagerCache::GetTextHistoryFlags(table, sub);
    ASSERT_EQ(flags.GetSize(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(flags.GetElement(i), i == 3 || i == 9) << i;
    }
    {
        // Takes the flag off field 3 in the database only. The cache must go on answering true for
        // it, from the very same array object.
        ConfigurableWindowTableTypeTextAccess text(textRow);
        text.SetTextEntriesTypes(plain, SubTableIndex::From(3));
        text.Save(true);
    }
    EXPECT_TRUE(HistoryManagerCache::GetTextHistoryFlags(table, sub).GetElement(3)) << "kept for the process";
    EXPECT_EQ(&HistoryManagerCache::GetTextHistoryFlags(table, sub), &flags);

    ConfigurableWindowTableTypePhoneticTextAccess phonetic;
    phonetic.SetTableId(table);
    phonetic.SetSubTableId(sub);
    phonetic.SetPhoneticTextEntriesTypes(flagged, SubTableIndex::From(4));
    phonetic.Save(true);
    ConfigurableWindowTableTypeTableAccess links;
    links.SetTableId(table);
    links.SetSubTableId(sub);
    links.SetTableEntriesTypes(flagged, SubTableIndex::From(0));
    links.Save(true);
    ConfigurableWindowTableTypeBufferAccess buffers;
    buffers.SetTableId(table);
    buffers.SetSubTableId(sub);
    buffers.SetBufferEntriesTypes(flagged, SubTableIndex::From(0));
    buffers.Save(true);

    // Writes the flags as digits in index order, so one comparison covers both the number of
    // fields and each value: "00001" is five fields with only index 4 flagged.
    auto bits = [](const MyArray<bool>& values) {
        std::string text;
        for (uint32_t i = 0; i < values.GetSize(); ++i) {
            text += values.GetElement(i) ? '1' : '0';
        }
        return text;
    };
    EXPECT_EQ(bits(HistoryManagerCache::GetPhoneticTextHistoryFlags(table, sub)), "00001");
    EXPECT_EQ(bits(HistoryManagerCache::GetTableHistoryFlags(table, sub)), "10000");
    EXPECT_EQ(bits(HistoryManagerCache::GetBufferHistoryFlags(table, sub)), "1");
    // Sub-table 2 of the same table has buffer definitions by now, so the empty result shows that
    // flags are looked up by table and sub-table together.
    EXPECT_EQ(bits(HistoryManagerCache::GetBufferHistoryFlags(table, SubTableId::From(3))), "");
}

}  // namespace
