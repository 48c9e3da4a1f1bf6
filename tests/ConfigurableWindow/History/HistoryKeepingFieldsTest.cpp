// The history-keeping record fields on a real local cache ("Tulvo.db3" from the packaged
// script) and the real history file they make in the test's data directory. Field types are
// flagged in the table type's field definitions; every statement SQLite runs is traced
// (StatementLog).

#include <chrono>
#include <cinttypes>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/HistoryManagerGenerationInfo.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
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
using Text = ConfigurableWindowTableDataTextAccess;

[[maybe_unused]] ::testing::Environment* const kKeepingFieldsToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

SubTableIndex Index(uint32_t i)
{
    return SubTableIndex::From(i);
}
MyString Str(const char* text)
{
    return MyString("%s", text);
}

const TableId kTable = TableId::From(-1025);
// Sub-table 2 has flagged fields (text 1 and 3, phonetic text 0, link 2, buffer 0); sub-table
// 3 has definitions without a flag; sub-table 4 has none.
const SubTableId kFlagged = SubTableId::From(2);
const SubTableId kPlain = SubTableId::From(3);
const SubTableId kUndefined = SubTableId::From(4);

class HistoryKeepingFieldsTest : public FacadeTest {
protected:
    void SetUp() override
    {
        StatementLog::Start();
        FacadeTest::SetUp();
        UseRemoteDatabase = 0;
        PluginManager::RegisterRunningPlugin(PluginId::From(-1), &UserSymbols);
        notices = 0;
        noticedPath.clear();
        HistoryRecordingScope::SetFailureNotice(&Notice);
        Define(kFlagged, true);
        Define(kPlain, false);
        ConfigurableWindowTableDataAccess head;
        head.SetTableId(kTable);
        head.Save(true);
        record = head.GetConfigurableWindowTableDataID();
    }
    void TearDown() override
    {
        HistoryRecordingScope::SetFailureNotice(nullptr);
        PluginManager::UnregisterRunningPlugin(PluginId::From(-1));
        FacadeTest::TearDown();
    }

    // The failure notice the application would install: counts and keeps the path.
    static void Notice(const MyString& path, const MyString&)
    {
        ++notices;
        noticedPath = path.GetCString();
    }
    static int Notices() { return notices; }
    static inline int notices = 0;
    static inline std::string noticedPath;

    static void Define(const SubTableId& sub, bool flags)
    {
        const FieldType flagged = FieldType::FromRaw(flags ? 1000000001 + 6 : 6);
        const FieldType plain = FieldType::FromRaw(6);
        ConfigurableWindowTableTypeTextAccess text;
        text.SetTableId(kTable);
        text.SetSubTableId(sub);
        for (uint32_t i = 0; i < 10; ++i)
            text.SetTextEntriesTypes(i == 1 || i == 3 ? flagged : plain, Index(i));
        text.Save(true);
        ConfigurableWindowTableTypePhoneticTextAccess phonetic;
        phonetic.SetTableId(kTable);
        phonetic.SetSubTableId(sub);
        phonetic.SetPhoneticTextEntriesTypes(flagged, Index(0));
        phonetic.Save(true);
        ConfigurableWindowTableTypeTableAccess links;
        links.SetTableId(kTable);
        links.SetSubTableId(sub);
        links.SetTableEntriesTypes(flagged, Index(2));
        links.Save(true);
        ConfigurableWindowTableTypeBufferAccess buffers;
        buffers.SetTableId(kTable);
        buffers.SetSubTableId(sub);
        buffers.SetBufferEntriesTypes(flagged, Index(0));
        buffers.Save(true);
    }

    // A stored text row on the test's record in sub-table `sub`.
    DbId NewRow(const SubTableId& sub)
    {
        Text row;
        row.SetTableDataID(record);
        row.SetTableId(kTable);
        row.SetSubTableId(sub);
        row.Save(true);
        return row.GetConfigurableWindowTableDataTextID();
    }

    SQLiteDataBase& History()
    {
        return SQLiteDataBase::GetInstance("HistoryManager", HistoryManagerGenerationInfo::GetGenerationinfo(),
                                           SQLiteDataBase::AttachingInfo());
    }
    Cells TextHistory()
    {
        return Rows(History(), "SELECT SubTableIndex, NewValue FROM HistoryConfigurableWindowTableDataText ORDER BY entry_id");
    }
    std::string Count(const char* table)
    {
        return Value(History(), (std::string("SELECT COUNT(*) FROM ") + table).c_str());
    }
    // The history statements traced since the last Clear.
    static std::vector<std::string> HistoryStatements() { return StatementLog::Containing("HistoryConfigurableWindowTableData"); }

    DbId record;
};

TEST_F(HistoryKeepingFieldsTest, EntriesPerBank)
{
    EXPECT_EQ(ConfigurableWindowTableDataTextAccess::GetTextEntriesNbEntries().Val(), 10u);
    EXPECT_EQ(ConfigurableWindowTableDataPhoneticTextAccess::GetPhoneticTextEntriesNbEntries().Val(), 5u);
    EXPECT_EQ(ConfigurableWindowTableDataTableAccess::GetTableEntriesNbEntries().Val(), 5u);
    EXPECT_EQ(ConfigurableWindowTableDataBufferAccess::GetBufferEntriesNbEntries().Val(), 1u);
}

// Each save records the flagged entries whose value differs from the newest one recorded; the
// first recording always writes, an empty value included.
TEST_F(HistoryKeepingFieldsTest, TextEntriesRecordEachNewValue)
{
    Text row;
    row.SetTableDataID(record);
    row.SetTableId(kTable);
    row.SetSubTableId(kFlagged);
    struct Step {
        const char* entry1;
        const char* entry3;
        const char* entry0;  // never flagged
        Cells added;
    };
    const std::vector<Step> steps = {
        {"", "", "x", {{"1", ""}, {"3", ""}}},
        {"", "", "y", {}},
        {"A", "", "y", {{"1", "A"}}},
        {"B", "", "z", {{"1", "B"}}},
        {"A", "C", "z", {{"1", "A"}, {"3", "C"}}},
        {"A", "C", "z", {}},
    };
    Cells expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.entry1) + "/" + step.entry3);
        row.SetTextEntries(Str(step.entry1), Index(1));
        row.SetTextEntries(Str(step.entry3), Index(3));
        row.SetTextEntries(Str(step.entry0), Index(0));
        row.Save(true);
        expected.insert(expected.end(), step.added.begin(), step.added.end());
        EXPECT_EQ(TextHistory(), expected);
    }

    const std::string columns = "TableDataID_BV || '/' || TableDataID_CID || '/' || TableDataID_CEID || '/' || TableId || '/' || "
                                "SubTableId || '/' || ChangeUser_BV || '/' || ChangeUser_CID || '/' || ChangeUser_CEID";
    const Cells stamps = Rows(History(), ("SELECT DISTINCT " + columns + ", ChangeTimestamp FROM HistoryConfigurableWindowTableDataText").c_str());
    ASSERT_EQ(stamps.size(), 1u) << "every row of one minute by one user on one record";
    EXPECT_EQ(stamps[0][0], "7/42/" + std::to_string(record.GetLocalId()) + "/-1025/2/3/5/9");
    EXPECT_EQ(stamps[0][1], HistoryManagerCache::GetChangeTimestamp().ToDbString(UNQUOTED_VALUE).GetCString());
}

// The record id is read at each recording: a row moved to another record (SetTableDataID,
// which binds nothing anew) records under that record from its next save.
TEST_F(HistoryKeepingFieldsTest, RecordIdIsReadAtEachRecording)
{
    ConfigurableWindowTableDataAccess head;
    head.SetTableId(kTable);
    head.Save(true);
    const DbId other = head.GetConfigurableWindowTableDataID();
    Text row(NewRow(kFlagged));
    row.SetTextEntries(Str("A"), Index(1));
    row.SetTableDataID(other);
    row.Save(true);
    EXPECT_EQ(Rows(History(), "SELECT TableDataID_CEID, SubTableIndex, NewValue FROM HistoryConfigurableWindowTableDataText "
                              "ORDER BY entry_id"),
              (Cells{{std::to_string(record.GetLocalId()), "1", ""},
                     {std::to_string(record.GetLocalId()), "3", ""},
                     {std::to_string(other.GetLocalId()), "1", "A"},
                     {std::to_string(other.GetLocalId()), "3", ""}}));
}

// The other three banks, each with its own value type: A, A, B, A gives three rows.
TEST_F(HistoryKeepingFieldsTest, EveryBankRecordsChangesOfItsFlaggedEntry)
{
    auto content = [] {
        ConfigurableWindowTableContentAccess row;
        row.SetTableId(kTable);
        row.Save(true);
        return row.GetConfigurableWindowTableContentID();
    };
    const DbId linkA = content();
    const DbId linkB = content();  // differs from linkA by its client entry id only

    auto sequence = [](auto& row, auto set, auto a, auto b) {
        for (const auto* value : {&a, &a, &b, &a}) {
            set(row, *value);
            row.Save(true);
        }
    };
    {
        ConfigurableWindowTableDataPhoneticTextAccess row;
        row.SetTableDataID(record);
        row.SetTableId(kTable);
        row.SetSubTableId(kFlagged);
        sequence(row, [](auto& r, const MyString& v) { r.SetPhoneticTextEntries(v, Index(0)); }, Str("Dupont"), Str("Dupond"));
        EXPECT_EQ(Rows(History(), "SELECT SubTableIndex, NewValue, NewValue_phonetics <> '' FROM "
                                  "HistoryConfigurableWindowTableDataPhoneticText ORDER BY entry_id"),
                  (Cells{{"0", "Dupont", "1"}, {"0", "Dupond", "1"}, {"0", "Dupont", "1"}}));
    }
    {
        ConfigurableWindowTableDataTableAccess row;
        row.SetTableDataID(record);
        row.SetTableId(kTable);
        row.SetSubTableId(kFlagged);
        sequence(row, [](auto& r, const DbId& v) { r.SetTableEntries(v, Index(2)); }, linkA, linkB);
        const std::string a = "7/42/" + std::to_string(linkA.GetLocalId());
        const std::string b = "7/42/" + std::to_string(linkB.GetLocalId());
        EXPECT_EQ(Rows(History(), "SELECT SubTableIndex, NewValue_BV || '/' || NewValue_CID || '/' || NewValue_CEID FROM "
                                  "HistoryConfigurableWindowTableDataTable ORDER BY entry_id"),
                  (Cells{{"2", a}, {"2", b}, {"2", a}}));
    }
    {
        ConfigurableWindowTableDataBufferAccess row;
        row.SetTableDataID(record);
        row.SetTableId(kTable);
        row.SetSubTableId(kFlagged);
        Buffer a(MyString::OfBytes("\x00\x01\xff", 3));
        Buffer b(MyString::OfBytes("\x00\x01\xfe", 3));  // same size, one byte differs
        sequence(row, [](auto& r, const Buffer& v) { r.SetBufferEntries(v, Index(0)); }, a, b);
        EXPECT_EQ(Rows(History(), "SELECT SubTableIndex, hex(NewValue) FROM HistoryConfigurableWindowTableDataBuffer ORDER BY entry_id"),
                  (Cells{{"0", "0001FF"}, {"0", "0001FE"}, {"0", "0001FF"}}));
    }
}

// A row with no flagged entry, or whose table type defines no fields for its sub-table (the
// cache's empty flags), never touches the history tables, whatever happens to it.
TEST_F(HistoryKeepingFieldsTest, RowsWithoutFlaggedEntriesCostNoHistoryStatement)
{
    for (const SubTableId& sub : {kPlain, kUndefined}) {
        SCOPED_TRACE(sub.Val());
        const DbId other = NewRow(sub);
        StatementLog::Clear();
        {
            Text row;
            row.SetTableDataID(record);
            row.SetTableId(kTable);
            row.SetSubTableId(sub);
            for (uint32_t i = 0; i < 10; ++i)
                row.SetTextEntries(Str("v"), Index(i));
            row.Save(true);
            row.SetTextEntries(Str("w"), Index(1));
            Text::FlushAll();
            row.SetTextEntries(Str("u"), Index(1));
            row.ChangeEntry(other);
            row.SetTextEntries(Str("t"), Index(1));
        }
        EXPECT_EQ(HistoryStatements(), std::vector<std::string>{});
        EXPECT_EQ(One("SELECT TextEntries_1 FROM ConfigurableWindowTableDataText WHERE entry_id = " + std::to_string(other.GetId())),
                  "t") << "written as the object went";
    }
    EXPECT_EQ(Count("HistoryConfigurableWindowTableDataText"), "0");
}

// The cache keeps the answer of a sub-table without definitions: the second new row there asks
// the definitions nothing. A definition row made later is read by the next row, which then
// keeps its history. The same in a second database opened after the first in the process (the
// registry and its databases closed in between): the definitions' changes are still heard.
TEST_F(HistoryKeepingFieldsTest, SubTableWithoutDefinitionsIsAskedOnceUntilDefinitionsChange)
{
    // The text definitions' look-ups of the sub-table (arguments written in).
    auto definitionQueries = [] {
        size_t count = 0;
        for (const std::string& statement : StatementLog::Containing("FROM ConfigurableWindowTableTypeText WHERE"))
            count += statement.find("SubTableId == '" + std::to_string(kUndefined.Val()) + "'") != std::string::npos;
        return count;
    };
    for (const char* database : {"first database", "second database"}) {
        SCOPED_TRACE(database);
        if (database[0] == 's') {
            TearDown();
            SetUp();
        }
        StatementLog::Clear();
        NewRow(kUndefined);
        EXPECT_EQ(definitionQueries(), 1u) << "the first row asks";
        StatementLog::Clear();
        NewRow(kUndefined);
        EXPECT_EQ(definitionQueries(), 0u) << "the second row asks nothing";

        Define(kUndefined, true);
        StatementLog::Clear();
        Text row(NewRow(kUndefined));
        EXPECT_EQ(definitionQueries(), 1u) << "asked again after the definitions changed";
        row.SetTextEntries(Str("A"), Index(1));
        row.Save(true);
        EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "A"}})) << "recorded from its first save";
    }
}

// A flagged entry costs one indexed query per recording and one insert per change.
TEST_F(HistoryKeepingFieldsTest, FlaggedEntriesCostOneQueryAndAnInsertPerChange)
{
    Text row(NewRow(kFlagged));
    StatementLog::Clear();
    row.SetTextEntries(Str("A"), Index(1));
    row.Save(true);
    int selects = 0;
    int inserts = 0;
    for (const std::string& statement : HistoryStatements()) {
        selects += statement.rfind("SELECT", 0) == 0;
        inserts += statement.rfind("INSERT", 0) == 0;
    }
    EXPECT_EQ(selects, 2) << "entries 1 and 3";
    EXPECT_EQ(inserts, 1) << "entry 1 only: entry 3 kept its value since the first save";
}

// FlushAll records each stored row once, by the object registered first; new and removed rows
// record nothing.
TEST_F(HistoryKeepingFieldsTest, FlushAllRecordsEachStoredRowOnce)
{
    const DbId stored = NewRow(kFlagged);
    Text first(stored);
    Text second(stored);
    Text fresh;
    fresh.SetTableDataID(record);
    fresh.SetTableId(kTable);
    fresh.SetSubTableId(kFlagged);
    fresh.SetTextEntries(Str("new"), Index(1));
    second.SetTextEntries(Str("B"), Index(1));
    StatementLog::Clear();
    Text::FlushAll();
    EXPECT_EQ(StatementLog::Containing("SELECT entry_id, ChangeTimestamp").size(), 2u) << "two flagged entries of one row";
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "B"}}));
    EXPECT_EQ(One("SELECT TextEntries_1 FROM ConfigurableWindowTableDataText WHERE entry_id = " + std::to_string(stored.GetId())),
              "B") << "flushed";
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_1 = 'new'"), "0");
}

// What a flush records, row by row, for every way a row's values or the history beside them
// can move: each step runs, then a flush, and the history read back with SQL has the rows the
// step expects added, in order. The rows were stored without history (as a synchronisation or
// an older version leaves them), so the first flush after a row is opened records what it holds.
TEST_F(HistoryKeepingFieldsTest, AFlushRecordsWhatEachRowHoldsWhateverMovedIt)
{
    constexpr int kRows = 5;
    std::vector<DbId> heads, rows;
    std::map<std::string, std::string> label;
    for (int i = 0; i < kRows; ++i) {
        ConfigurableWindowTableDataAccess head;
        head.SetTableId(kTable);
        head.Save(true);
        heads.push_back(head.GetConfigurableWindowTableDataID());
        label[std::to_string(heads.back().GetLocalId())] = "r" + std::to_string(i);
        ConfigurableWindowTableDataTextAccessImpl plain;
        plain.SetTableDataID(heads.back());
        plain.SetTableId(kTable);
        plain.SetSubTableId(kFlagged);
        plain.SetTextEntries(MyString("x%d", i), Index(1));
        plain.Save(true);
        rows.push_back(plain.GetConfigurableWindowTableDataTextID());
    }
    ASSERT_EQ(Count("HistoryConfigurableWindowTableDataText"), "0");
    const auto history = [&] {
        Cells cells = Rows(History(), "SELECT TableDataID_CEID, SubTableIndex, NewValue FROM "
                                      "HistoryConfigurableWindowTableDataText ORDER BY entry_id");
        for (auto& row : cells)
            row[0] = label[row[0]];
        return cells;
    };
    static DbId held;
    held = DbId(DbId::NEW_ID);
    DataBase::SetHeldRowsLister(nullptr);
    DataBase::SetRowHold([](const char* table, const DbId& row) {
        return std::string(table) == "ConfigurableWindowTableDataText" && !(held == DbId::NEW_ID) && row == held;
    });

    // Made in this order: r2's first, then r0's, then two on r1.
    std::map<std::string, std::unique_ptr<Text>> open;
    open["o2"] = std::make_unique<Text>(rows[2]);
    open["o0"] = std::make_unique<Text>(rows[0]);
    open["o1"] = std::make_unique<Text>(rows[1]);
    open["o1b"] = std::make_unique<Text>(rows[1]);
    const auto set = [&](const char* object, const char* value) { open[object]->SetTextEntries(Str(value), Index(1)); };
    struct Step {
        const char* name;
        std::function<void()> run;
        Cells added;
    };
    Cells expected;
    const std::vector<Step> steps = {
        {"the first flush: each open row once, in the order its first object was made", [] {},
         {{"r2", "1", "x2"}, {"r2", "3", ""}, {"r0", "1", "x0"}, {"r0", "3", ""}, {"r1", "1", "x1"}, {"r1", "3", ""}}},
        {"nothing moved", [] {}, {}},
        {"a row changed after a flush", [&] { set("o0", "A"); }, {{"r0", "1", "A"}}},
        {"a row changed through its second object", [&] { set("o1b", "B"); }, {{"r1", "1", "B"}}},
        {"two rows changed against the order their objects were made", [&] { set("o1", "M"); set("o2", "N"); },
         {{"r2", "1", "N"}, {"r1", "1", "M"}}},
        {"a row opened and changed before its first flush: what it holds then",
         [&] {
             open["o3"] = std::make_unique<Text>(rows[3]);
             set("o3", "C");
         },
         {{"r3", "1", "C"}, {"r3", "3", ""}}},
        {"a change written by the bank's own flush before the history's",
         [&] {
             set("o2", "D");
             Text::Facade::FlushAll();
         },
         {{"r2", "1", "D"}}},
        {"a change written by a query's flush",
         [&] {
             set("o2", "D2");
             Text::GetByTableDataID(heads[2], kFlagged);
         },
         {{"r2", "1", "D2"}}},
        {"a change saved by a row object that keeps no history",
         [&] {
             ConfigurableWindowTableDataTextAccessImpl plain(rows[0]);
             plain.SetTextEntries(Str("E"), Index(1));
             plain.Save(true);
         },
         {{"r0", "1", "E"}}},
        {"a change set back before the flush", [&] { set("o0", "F"); set("o0", "E"); }, {}},
        {"a change discarded", [&] { set("o1", "G"); open["o1"]->DiscardChanges(); }, {}},
        {"a change saved: recorded by the save, not again by the flush",
         [&] {
             set("o1", "H");
             open["o1"]->Save(true);
         },
         {{"r1", "1", "H"}}},
        {"a change flushed in the caller's transaction, rolled back",
         [&] {
             ConfigurableWindowTableDataAccess::BeginTransaction();
             set("o0", "I");
             Text::FlushAll();
             ConfigurableWindowTableDataAccess::RollbackTransaction();
         },
         {}},
        {"a flush inside a recording its caller gives up: written, its history recorded again",
         [&] {
             HistoryRecordingScope outer;
             set("o0", "J");
             Text::FlushAll();
         },
         {{"r0", "1", "J"}}},
        {"a flush the bank refuses, then one it takes",
         [&] {
             Run("CREATE TRIGGER refuse BEFORE UPDATE ON ConfigurableWindowTableDataText BEGIN SELECT RAISE(ABORT, "
                 "'refused'); END");
             set("o2", "K");
             EXPECT_THROW(Text::FlushAll(), MyException);
             Run("DROP TRIGGER refuse");
         },
         {{"r2", "1", "K"}}},
        {"a held row waits with its change",
         [&] {
             held = rows[0];
             set("o0", "L");
             Text::FlushAll();
             EXPECT_EQ(history(), expected) << "recorded while held";
             held = DbId(DbId::NEW_ID);
         },
         {{"r0", "1", "L"}}},
        {"an object moved to a row not open before", [&] { open["o3"]->ChangeEntry(rows[4]); },
         {{"r4", "1", "x4"}, {"r4", "3", ""}}},
        {"the second object of a row closed", [&] { open.erase("o1b"); }, {}},
        {"an object moved onto a row it records again", [&] { open["o1"]->ChangeEntry(rows[3]); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        Text::FlushAll();
        expected.insert(expected.end(), step.added.begin(), step.added.end());
        EXPECT_EQ(history(), expected);
    }
    std::string stored;
    for (const DbId& row : rows)
        stored += One("SELECT TextEntries_1 FROM ConfigurableWindowTableDataText WHERE entry_id = " + std::to_string(row.GetId())) + " ";
    EXPECT_EQ(stored, "L H K C x4 ");
    DataBase::SetRowHold(nullptr);
}

// A flush reads the history of the rows that changed since the last one, not of every open
// row: however many rows are open, one change costs the queries of one row's flagged entries.
TEST_F(HistoryKeepingFieldsTest, AFlushAsksTheHistoryOfChangedRowsAlone)
{
    std::vector<std::unique_ptr<Text>> open;
    for (int i = 0; i < 20; ++i) {
        ConfigurableWindowTableDataAccess head;
        head.SetTableId(kTable);
        head.Save(true);
        record = head.GetConfigurableWindowTableDataID();
        open.push_back(std::make_unique<Text>(NewRow(kFlagged)));
    }
    Text::FlushAll();
    StatementLog::Clear();
    Text::FlushAll();
    EXPECT_EQ(HistoryStatements().size(), 0u) << "nothing changed";
    open[7]->SetTextEntries(Str("A"), Index(1));
    StatementLog::Clear();
    Text::FlushAll();
    EXPECT_EQ(StatementLog::Containing("SELECT entry_id, ChangeTimestamp").size(), 2u) << "the changed row's two entries";
    EXPECT_EQ(TextHistory().back(), (std::vector<std::string>{"1", "A"}));
}

// New rows record only when written; a removed row (left on a new row) records nothing, not
// even at its destruction; ChangeEntry records the row left and binds to the new row's
// sub-table.
TEST_F(HistoryKeepingFieldsTest, NewRemovedAndLeftRows)
{
    {
        Text row;
        row.SetTableDataID(record);
        row.SetTableId(kTable);
        row.SetSubTableId(kFlagged);
        row.SetTextEntries(Str("N"), Index(1));
        row.Save(false);
        EXPECT_EQ(Count("HistoryConfigurableWindowTableDataText"), "0");
        row.Save(true);
        EXPECT_EQ(TextHistory(), (Cells{{"1", "N"}, {"3", ""}}));
        row.SetTextEntries(Str("R"), Index(1));
        row.Remove();
        row.SetTextEntries(Str("S"), Index(1));
    }
    EXPECT_EQ(Count("HistoryConfigurableWindowTableDataText"), "2");

    const DbId plain = NewRow(kPlain);
    const DbId flagged = NewRow(kFlagged);  // records "" for entries 1 and 3
    {
        Text row(flagged);
        row.SetTextEntries(Str("left"), Index(1));
        row.ChangeEntry(plain);
        row.SetTextEntries(Str("plain"), Index(1));
        row.ChangeConfigurableWindowTableDataText(flagged);
    }
    // History belongs to the record's field, whichever row object holds it: the new row's
    // first save records entry 1 again (its newest value was "N"), entry 3 not.
    EXPECT_EQ(TextHistory(), (Cells{{"1", "N"}, {"3", ""}, {"1", ""}, {"1", "left"}}));

    // The facade refuses a move onto a locally deleted row once it has moved: the row left
    // was left, so its history stays.
    const DbId deleted = NewRow(kPlain);
    {
        ConfigurableWindowTableDataTextAccessImpl facade(deleted);
        facade.Remove();
    }
    {
        Text row(flagged);
        row.SetTextEntries(Str("before deleted"), Index(1));
        EXPECT_THROW(row.ChangeEntry(deleted), DbTableAccess::InvalidUsage);
        EXPECT_EQ(TextHistory().back(), (std::vector<std::string>{"1", "before deleted"}));
        StatementLog::Clear();
    }
    EXPECT_EQ(HistoryStatements(), std::vector<std::string>{}) << "bound to the deleted row's plain sub-table";

    // A failed move leaves the object on no row (DbId::INVALID_ID): it never records again.
    {
        Text lost(flagged);
        EXPECT_THROW(lost.ChangeEntry(DbId(999999, 0)), MyException);
        ASSERT_TRUE(lost.GetConfigurableWindowTableDataTextID() == DbId::INVALID_ID);
        StatementLog::Clear();
        try {
            lost.Save(true);
        } catch (const MyException&) {
            // The facade's own answer for a removed row object; history has none to give.
        }
        Text::FlushAll();
    }
    EXPECT_EQ(HistoryStatements(), std::vector<std::string>{});
}

// Mended: a history file that refuses rows never stops the write. The rows wait in memory,
// the failure is reported once, and the first flush the file takes again stores them in order.
TEST_F(HistoryKeepingFieldsTest, RefusedHistoryRowsWaitForTheNextFlush)
{
    const DbId stored = NewRow(kFlagged);
    const DbId other = NewRow(kPlain);
    History().Execute(Str("CREATE TRIGGER refuse BEFORE INSERT ON HistoryConfigurableWindowTableDataText "
                          "BEGIN SELECT RAISE(ABORT, 'history refused'); END"));
    auto entry1 = [&] {
        return One("SELECT TextEntries_1 FROM ConfigurableWindowTableDataText WHERE entry_id = " + std::to_string(stored.GetId()));
    };
    Text row(stored);
    row.SetTextEntries(Str("X"), Index(1));
    EXPECT_NO_THROW(row.Save(true));
    EXPECT_EQ(entry1(), "X");
    row.SetTextEntries(Str("Y"), Index(1));
    EXPECT_NO_THROW(row.ChangeEntry(other));
    EXPECT_EQ(row.GetConfigurableWindowTableDataTextID().GetId(), other.GetId()) << "moved";
    EXPECT_EQ(entry1(), "Y");
    EXPECT_NO_THROW(Text::FlushAll());
    EXPECT_FALSE(History().IsInTransaction());
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}}));
    EXPECT_EQ(Notices(), 1);

    History().Execute(Str("DROP TRIGGER refuse"));
    EXPECT_TRUE(FinishesWithin(std::chrono::seconds(10), [] { Text::FlushAll(); })) << "the semaphore was left taken";
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "X"}, {"1", "Y"}}));
    Text::FlushAll();
    EXPECT_EQ(TextHistory().size(), 4u) << "stored once";
}

// Mended: whatever the history file's state, the record is saved; the failure reaches the log
// once, with the file's path, and the installed notice once; a file repaired in place takes
// the waiting rows at the next flush, and a damaged one is left as it is.
TEST_F(HistoryKeepingFieldsTest, AnyHistoryFileStateLetsTheRecordBeSaved)
{
    struct Case {
        const char* name;
        // Made in the data directory before anything opens it.
        std::function<void(const std::filesystem::path&)> make;
        // Run on the file once it has refused the rows; none: it stays refused.
        const char* repair;
    };
    const auto schema = [](const char* sql) {
        return [sql](const std::filesystem::path& file) {
            std::unique_ptr<SQLiteDataBase> database(OpenFile(file));
            const MyArray<MyString> statements = HistoryManagerGenerationInfo::GetGenerationinfo().GetData();
            for (uint32_t i = 0; i < statements.GetSize(); ++i)
                database->Execute(statements.GetElement(i));
            database->Execute(Str(sql));
        };
    };
    const std::vector<Case> cases = {
        {"empty", [](const std::filesystem::path& file) { WriteFileBytes(file, ""); }, nullptr},
        {"foreign", [](const std::filesystem::path& file) { std::unique_ptr<SQLiteDataBase>(OpenFile(file))->Execute(Str("CREATE TABLE Other (a)")); },
         nullptr},
        {"truncated",
         [&](const std::filesystem::path& file) {
             schema("SELECT 1")(file);
             WriteFileBytes(file, ReadFileBytes(file).substr(0, 4096));
         },
         nullptr},
        {"without its version row", schema("DELETE FROM HistoryDbVersion"),
         "INSERT INTO HistoryDbVersion (Version, OnlineUserId, OS) VALUES (2, '-1', '-1')"},
        {"of version 3", schema("UPDATE HistoryDbVersion SET Version = 3"), "UPDATE HistoryDbVersion SET Version = 2"},
        {"of version 99999999999", schema("UPDATE HistoryDbVersion SET Version = 99999999999"),
         "UPDATE HistoryDbVersion SET Version = 2"},
        {"of another system", schema("UPDATE HistoryDbVersion SET OS = '2'"), "UPDATE HistoryDbVersion SET OS = '1'"},
        {"refusing rows",
         schema("CREATE TRIGGER refuse BEFORE INSERT ON HistoryConfigurableWindowTableDataText "
                "BEGIN SELECT RAISE(ABORT, 'history refused'); END"),
         "DROP TRIGGER refuse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::filesystem::path file = DbFile("HistoryManager");
        c.make(file);
        const std::string before = ReadFileBytes(file);
        ConfigurableWindowTableDataTextAccessImpl facade;  // the row, without history
        facade.SetTableDataID(record);
        facade.SetTableId(kTable);
        facade.SetSubTableId(kFlagged);
        facade.Save(true);
        const DbId stored = facade.GetConfigurableWindowTableDataTextID();
        {
            Text row(stored);
            row.SetTextEntries(Str("X"), Index(1));
            EXPECT_NO_THROW(row.Save(true));
            row.SetTextEntries(Str("Y"), Index(1));
            EXPECT_NO_THROW(row.Save(true));
            EXPECT_EQ(One("SELECT TextEntries_1 FROM ConfigurableWindowTableDataText WHERE entry_id = " +
                          std::to_string(stored.GetId())),
                      "Y");
            EXPECT_EQ(Notices(), 1);
            EXPECT_EQ(noticedPath, file.string());
            const std::string log = ReadFileBytes(DataDir() / "exceptions.log");
            const std::string line = "The history file " + file.string() + " cannot be used";
            const size_t first = log.find(line);
            EXPECT_NE(first, std::string::npos) << log;
            EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once";
            if (std::string(c.name) != "refusing rows") {
                EXPECT_EQ(ReadFileBytes(file), before) << "the file is left as it was";
            }
            if (c.repair == nullptr)
                continue;
            std::unique_ptr<SQLiteDataBase>(OpenFile(file))->Execute(Str(c.repair));
            Text::FlushAll();
            EXPECT_EQ(TextHistory(), (Cells{{"1", "X"}, {"3", ""}, {"1", "Y"}}));
        }
    }
}

// Mended: a stored row whose time stamp cannot be read no longer blocks the field; it counts
// as the field's oldest change.
TEST_F(HistoryKeepingFieldsTest, AnUnreadableTimeStampCountsAsTheOldest)
{
    Text row(NewRow(kFlagged));
    row.SetTextEntries(Str("A"), Index(1));
    row.Save(true);
    History().Execute(MyString("INSERT INTO HistoryConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, "
                               "TableDataID_CEID, TableId, SubTableId, SubTableIndex, ChangeTimestamp, NewValue) "
                               "VALUES (%" PRId64 ", %" PRId64 ", %d, -1025, 2, 1, 'garbage', 'B')",
                               record.GetBackupVersion(), record.GetClientID(), static_cast<int>(record.GetLocalId())));
    EXPECT_NO_THROW(row.Save(true));
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "A"}, {"1", "B"}})) << "A is the newest readable";
    row.SetTextEntries(Str("B"), Index(1));
    row.Save(true);
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "A"}, {"1", "B"}, {"1", "B"}}));
    EXPECT_EQ(Notices(), 0);
}

// Mended: a history file locked by another process costs one wait per flush, not one per
// history access (two flagged entries and the commit would wait three times).
TEST_F(HistoryKeepingFieldsTest, ALockedFileIsWaitedForOncePerFlush)
{
    const DbId stored = NewRow(kFlagged);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile("HistoryManager").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        Text row(stored);
        row.SetTextEntries(Str("L1"), Index(1));
        row.SetTextEntries(Str("L3"), Index(3));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(row.Save(true));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
        EXPECT_EQ(One("SELECT TextEntries_3 FROM ConfigurableWindowTableDataText WHERE entry_id = " + std::to_string(stored.GetId())),
                  "L3");
        EXPECT_EQ(Notices(), 1);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        Text::FlushAll();
    }
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "L1"}, {"3", "L3"}}));
}

// Mended: history tells only what was stored. A refused bank write keeps none of its history
// rows; the next successful save of the same value records it then.
TEST_F(HistoryKeepingFieldsTest, HistoryIsKeptOnlyOnceTheRowIsWritten)
{
    const DbId stored = NewRow(kFlagged);
    Run("CREATE TRIGGER refuse BEFORE UPDATE ON ConfigurableWindowTableDataText BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Text row(stored);
    row.SetTextEntries(Str("X"), Index(1));
    EXPECT_THROW(row.Save(true), MyException);
    EXPECT_THROW(Text::FlushAll(), MyException);
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}}));
    EXPECT_FALSE(History().IsInTransaction());

    Run("DROP TRIGGER refuse");
    row.Save(true);
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "X"}}));

    // A caller's own transaction around several saves: the history follows its outcome.
    row.SetTextEntries(Str("Y"), Index(1));
    {
        HistoryRecordingScope outer;
        row.Save(true);
    }
    row.SetTextEntries(Str("Z"), Index(1));
    {
        HistoryRecordingScope outer;
        row.Save(true);
        outer.Commit();
    }
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "X"}, {"1", "Z"}}));
}

// Rows saved inside the caller's own transaction keep their history with it: stored once it
// is committed, dropped when it is rolled back, as the history file read back shows.
TEST_F(HistoryKeepingFieldsTest, HistoryOfSavesInTheCallersTransactionFollowsItsEnd)
{
    const DbId stored = NewRow(kFlagged);
    Text row(stored);
    struct Case {
        std::vector<const char*> saved;
        bool commit;
    };
    const Case cases[] = {{{"rolled back"}, false}, {{"first", "second"}, true}, {{"both", "rolled back too"}, false},
                          {{"committed"}, true}};
    Cells expected = TextHistory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.back());
        ConfigurableWindowTableDataAccess::BeginTransaction();
        for (const char* value : c.saved) {
            row.SetTextEntries(Str(value), Index(1));
            row.Save(true);
        }
        EXPECT_EQ(TextHistory(), expected) << "stored before the transaction's end";
        if (c.commit) {
            ConfigurableWindowTableDataAccess::CommitTransaction();
            for (const char* value : c.saved)
                expected.push_back({"1", value});
        } else {
            ConfigurableWindowTableDataAccess::RollbackTransaction();
        }
        EXPECT_EQ(TextHistory(), expected);
        EXPECT_FALSE(History().IsInTransaction());
    }
    EXPECT_EQ(One("SELECT TextEntries_1 FROM ConfigurableWindowTableDataText WHERE entry_id = " +
                  std::to_string(stored.GetId())),
              "committed");
}

// The destructor cannot report: a refused history write waits in memory like any other, and
// the object leaves the registry all the same (a later FlushAll would meet it otherwise).
TEST_F(HistoryKeepingFieldsTest, DestructorLeavesARefusedRecordingWaiting)
{
    const DbId stored = NewRow(kFlagged);
    History().Execute(Str("CREATE TRIGGER refuse BEFORE INSERT ON HistoryConfigurableWindowTableDataText "
                          "BEGIN SELECT RAISE(ABORT, 'history refused'); END"));
    auto row = std::make_unique<Text>(stored);
    row->SetTextEntries(Str("gone"), Index(1));
    EXPECT_NO_THROW(row.reset());
    EXPECT_EQ(One("SELECT TextEntries_1 FROM ConfigurableWindowTableDataText WHERE entry_id = " + std::to_string(stored.GetId())),
              "gone");
    const std::string log = ReadFileBytes(DataDir() / "exceptions.log");
    EXPECT_NE(log.find("The history file " + DbFile("HistoryManager").string() + " cannot be used"), std::string::npos) << log;
    History().Execute(Str("DROP TRIGGER refuse"));
    Text::FlushAll();
    EXPECT_EQ(TextHistory(), (Cells{{"1", ""}, {"3", ""}, {"1", "gone"}}));
}

}  // namespace
