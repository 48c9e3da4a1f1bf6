// The embedded parameter store: scopes, the user id, loading, changes from the table, watchers
// and the writes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

using ConfigurableWindow::EmbeddedConfiguration;
using ConfigurableWindow::PluginId;
using ConfigurableWindow::PluginManager;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using Table = std::vector<std::vector<std::string>>;

constexpr EmbeddedConfiguration::Scope_t kAll = EmbeddedConfiguration::SCOPE_ALL_USERS;
constexpr EmbeddedConfiguration::Scope_t kUser = EmbeddedConfiguration::SCOPE_CURRENT_USER;
constexpr EmbeddedConfiguration::Scope_t kLocal = EmbeddedConfiguration::SCOPE_LOCAL_COMPUTER;

DbId CurrentUser()
{
    return DbId(true, 12, 0, 7, 42, 5);
}
void* UserSymbols(uint32_t number)
{
    return number == 1 ? reinterpret_cast<void*>(&CurrentUser) : nullptr;
}

class EmbeddedConfigurationTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        StatementLog::Start();
    }
    void TearDown() override
    {
        PluginManager::UnregisterRunningPlugin(PluginId::From(-1));
        FacadeTest::TearDown();
    }
    // The store's table, made by a first run that then ends.
    static void MakeTable()
    {
        EmbeddedConfiguration::GetValue(MyString("-"), MyString("-"));
        NextRun();
    }
    static void WithUser() { PluginManager::RegisterRunningPlugin(PluginId::From(-1), &UserSymbols); }
    // A fresh run of the program on the same database; the store writes what it still holds.
    static void NextRun() { MyStaticInitialisator::Reset(); }
    // Category, key, user and value of the live rows, in row order.
    Table Stored()
    {
        return Query("SELECT TextEntries_0, TextEntries_1, TextEntries_2, TextEntries_3 FROM "
                     "ConfigurableWindowTableDataText WHERE TableId = -1017 AND DbSyncLocallyDeleted = 0 ORDER BY entry_id");
    }
    // A row written as the synchronisation would (through the record layer).
    static void StoreRow(const char* category, const char* key, const char* user, const char* value)
    {
        ConfigurableWindowDataAccess record(EmbeddedConfiguration::PARAMETER_TABLE_ID, DbId(DbId::NEW_ID), false);
        const SubTableId sub = SubTableId::From(-1);
        record.SetTextEntries(MyString("%s", category), sub, SubTableIndex::From(0));
        record.SetTextEntries(MyString("%s", key), sub, SubTableIndex::From(1));
        record.SetTextEntries(MyString("%s", user), sub, SubTableIndex::From(2));
        record.SetTextEntries(MyString("%s", value), sub, SubTableIndex::From(3));
        record.Save(true, false);
    }
    static std::pair<int32_t, EmbeddedConfiguration::Scope_t> Get(const char* category, const char* key)
    {
        int32_t value = -99;
        EmbeddedConfiguration::Scope_t scope = -99;
        EmbeddedConfiguration::GetValue(MyString("%s", category), MyString("%s", key), value, scope);
        return {value, scope};
    }
    static void Set(const char* category, const char* key, int32_t value, EmbeddedConfiguration::Scope_t scope)
    {
        EmbeddedConfiguration::SetValue(MyString("%s", category), MyString("%s", key), value, scope);
    }
};

using Got = std::pair<int32_t, EmbeddedConfiguration::Scope_t>;

TEST_F(EmbeddedConfigurationTest, UserIdText)
{
    struct Case {
        DbId user;
        const char* text;
    } cases[] = {
        {DbId(true, 1, 0, 7, 42, 5), "7-42-5"},
        {DbId(true, -1, 0, -1, -1, -1), "-1--1--1"},
        {DbId(true, 1, 0, 2147483647, -2147483648LL, 0), "2147483647--2147483648-0"},
        // The 64-bit parts whole, where the 32-bit program printed their low halves.
        {DbId(true, 1, 0, 5000000000LL, -5000000000LL, 3), "5000000000--5000000000-3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(EmbeddedConfiguration::UserIdText(c.user).GetCString()), c.text);
    EXPECT_THROW(EmbeddedConfiguration::UserIdText(DbId(5)), DbId::InvalidData);
}

TEST_F(EmbeddedConfigurationTest, ScopesAndPrecedence)
{
    EXPECT_EQ(Get("Agenda", "Vue"), Got(0, kAll));  // never set
    EXPECT_TRUE(ConfigurableWindow::TablesConfigurator::IsMaskedTable(EmbeddedConfiguration::PARAMETER_TABLE_ID));

    // Without the user plug-in a user value is everybody's.
    Set("Agenda", "Vue", 4, kUser);
    EXPECT_EQ(Get("Agenda", "Vue"), Got(4, kAll));
    EXPECT_EQ(Stored(), (Table{{"Agenda", "Vue", "", "4"}}));

    // The computer's own value wins, and later values of the other scopes rewrite it.
    Set("Agenda", "Vue", 6, kLocal);
    EXPECT_EQ(ConfigurationManager::ReadLong("Agenda", "Vue"), 6);
    EXPECT_EQ(Get("Agenda", "Vue"), Got(6, kLocal));
    Set("Agenda", "Vue", 8, kAll);
    EXPECT_EQ(Get("Agenda", "Vue"), Got(8, kLocal));
    EXPECT_EQ(Stored(), (Table{{"Agenda", "Vue", "", "8"}}));

    // A file text that is no integer is passed over; a stored one that is none reads 0.
    ConfigurationManager::WriteString("Agenda", "Vue", "huit");
    EXPECT_EQ(Get("Agenda", "Vue"), Got(8, kAll));
    StoreRow("Agenda", "Mode", "", "deux");
    EXPECT_EQ(Get("Agenda", "Mode"), Got(0, kAll));
}

TEST_F(EmbeddedConfigurationTest, ValuesAreWrittenAtOnceAndOnlyOnce)
{
    WithUser();
    Set("Cat", "A", 1, kAll);
    Set("Cat", "B", 2, kUser);
    EXPECT_EQ(Stored(), (Table{{"Cat", "A", "", "1"}, {"Cat", "B", "7-42-5", "2"}}));
    Set("Cat", "A", 3, kAll);
    EXPECT_EQ(Stored(), (Table{{"Cat", "A", "", "3"}, {"Cat", "B", "7-42-5", "2"}}));

    // Reading runs no statement; the end of the run writes nothing more.
    StatementLog::Clear();
    EXPECT_EQ(Get("Cat", "A"), Got(3, kAll));
    EXPECT_EQ(Get("Cat", "B"), Got(2, kUser));
    EXPECT_TRUE(StatementLog::Statements().empty());
    NextRun();
    EXPECT_TRUE(StatementLog::Writes().empty());
    WithUser();
    EXPECT_EQ(Get("Cat", "B"), Got(2, kUser));
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(EmbeddedConfigurationTest, MovingBetweenTheTwoRowScopes)
{
    WithUser();
    MakeTable();
    StoreRow("Cat", "Pair", "", "1");
    NextRun();
    WithUser();
    // From the all-users row to a new row of the user; the all-users row keeps its value.
    Set("Cat", "Pair", 2, kUser);
    EXPECT_EQ(Stored(), (Table{{"Cat", "Pair", "", "1"}, {"Cat", "Pair", "7-42-5", "2"}}));
    EXPECT_EQ(Get("Cat", "Pair"), Got(2, kUser));
    // Backed by the user's row: the all-users row takes the value, and the user's row too.
    Set("Cat", "Pair", 5, kAll);
    EXPECT_EQ(Stored(), (Table{{"Cat", "Pair", "", "5"}, {"Cat", "Pair", "7-42-5", "5"}}));
    EXPECT_EQ(Get("Cat", "Pair"), Got(5, kUser));
    NextRun();
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(EmbeddedConfigurationTest, LoadingKeepsTheFirstAllUsersRowAndTheUserRowWins)
{
    MakeTable();
    StoreRow("Cat", "Double", "", "1");
    StoreRow("Cat", "Double", "", "2");
    StoreRow("Cat", "Mine", "", "3");
    StoreRow("Cat", "Mine", "7-42-5", "4");
    StoreRow("Cat", "Other", "9-9-9", "5");
    NextRun();
    WithUser();
    EXPECT_EQ(Get("Cat", "Double"), Got(1, kAll));
    EXPECT_EQ(Get("Cat", "Mine"), Got(4, kUser));
    EXPECT_EQ(Get("Cat", "Other"), Got(0, kAll));
    EXPECT_EQ(Stored(), (Table{{"Cat", "Double", "", "1"},
                              {"Cat", "Mine", "", "3"},
                              {"Cat", "Mine", "7-42-5", "4"},
                              {"Cat", "Other", "9-9-9", "5"}}));
    // Without the plug-in the user's rows are not read.
    NextRun();
    PluginManager::UnregisterRunningPlugin(PluginId::From(-1));
    EXPECT_EQ(Get("Cat", "Mine"), Got(3, kAll));
}

TEST_F(EmbeddedConfigurationTest, WatchersHearOfChangedValuesOnly)
{
    WithUser();
    std::vector<int32_t> heard;
    Set("Cat", "Watched", 3, kAll);
    struct Recorder {
        std::vector<int32_t>* list;
        void Heard(const int32_t& value) { list->push_back(value); }
    } recorder{&heard}, second{&heard};
    const auto first = EmbeddedConfiguration::RegisterCallback(MyString("Cat"), MyString("Watched"),
                                                               Callback<int32_t>(&recorder, &Recorder::Heard));
    Set("Cat", "Watched", 3, kAll);
    EXPECT_TRUE(heard.empty());
    Set("Cat", "Watched", 5, kAll);
    EXPECT_EQ(heard, std::vector<int32_t>{5});

    // A freed slot is given again.
    EmbeddedConfiguration::UnregisterCallback(first);
    Set("Cat", "Watched", 6, kAll);
    EXPECT_EQ(heard, std::vector<int32_t>{5});
    const auto again = EmbeddedConfiguration::RegisterCallback(MyString("Cat"), MyString("Watched"),
                                                               Callback<int32_t>(&second, &Recorder::Heard));
    EXPECT_EQ(again.slot, first.slot);

    // Rows changed through the table: the user's own are heard, another user's are not.
    StoreRow("Cat", "Watched", "9-9-9", "40");
    EXPECT_EQ(Get("Cat", "Watched"), Got(6, kAll));
    StoreRow("Cat", "Watched", "7-42-5", "41");
    EXPECT_EQ(Get("Cat", "Watched"), Got(41, kUser));
    EXPECT_EQ(heard, (std::vector<int32_t>{5, 41}));
}

TEST_F(EmbeddedConfigurationTest, PluginWithoutTheUserSymbolAndASecondTypeRow)
{
    PluginManager::RegisterRunningPlugin(PluginId::From(-1), nullptr);
    Set("Cat", "K", 1, kUser);
    EXPECT_EQ(Stored(), (Table{{"Cat", "K", "-1--1--1", "1"}}));
    {
        ConfigurableWindowTableTypeAccess copy;
        copy.SetTableId(EmbeddedConfiguration::PARAMETER_TABLE_ID);
        copy.SetName(MyString("EmbeddedConfiguration"));
        copy.Save(true);
    }
    NextRun();
    PluginManager::RegisterRunningPlugin(PluginId::From(-1), nullptr);
    EXPECT_EQ(Get("Cat", "K"), Got(1, kUser));
}

}  // namespace
