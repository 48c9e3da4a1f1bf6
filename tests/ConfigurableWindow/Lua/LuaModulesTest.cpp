/*
 * Runs short Lua scripts against the functions the program exports to Lua and compares what they
 * produce with literal text. Most cases go through `Check`, which makes each script log its global
 * `r` and takes either that log line or the error the script ended with. Exceptions that leave a
 * script as C++ types are tested through `Run` instead. The remaining blocks hold a
 * `LuaManager::PoolHelper` themselves, push C++ values to get handles, run a script on those
 * handles and then look at the values from C++. Handles belong to one manager's state, so the push
 * and the script must use the same helper.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Lua/LuaDataAccessModule.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaSearchCriterionModule.h"
#include "ConfigurableWindow/src/Lua/LuaValueModules.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Lua/LuaTestSupport.h"

using namespace ConfigurableWindow;

namespace {

// One row of a table. A script that is meant to succeed has to leave its result in `r`; one that
// is meant to fail may leave it unset.
struct Case {
    std::string script;
    std::string expected;  // the value of r, or the error after the chunk prefix
};

class LuaModules : public LuaTest {
protected:
    // Runs the cases in order and reduces each outcome to one string: the logged value, a script
    // error's text, or "exception <function>: <description>" for a MyException that `ErrorOf` lets
    // through.
    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            std::string error;
            try {
                // The log call is part of the same chunk, so a script that raises never reaches
                // it. The newline keeps it apart from the script's last statement.
                error = ErrorOf(c.script + "\nLog(tostring(r))");
            } catch (const MyException& e) {
                // The prefix tells an exception that crossed the script apart from an error raised
                // as a script error, as in "exception GetElement: Invalid id : 0 (object
                // destroyed)".
                error = std::string("exception ") + e.GetFunctionName().GetCString() + ": " +
                        e.GetDescription().GetCString();
            }
            // Only the last log line counts, and an empty log gives an empty string instead of a
            // read past the end.
            const std::string got = error == "no error" ? (logged.empty() ? "" : logged.back()) : error;
            // Cleared once `got` has its copy; otherwise a later case that logs nothing would be
            // judged by this one's line.
            logged.clear();
            EXPECT_EQ(got, c.expected) << c.script;
        }
    }
};

// Dates and ids travel through scripts as text, so results can be joined with `..` and fed
// straight into the next call. Usage errors are part of the expected text, word for word.
TEST_F(LuaModules, DatesAndIds)
{
    // Joined results read as one string: "22" is 2 days in either order, as 29-02-2024 lies
    // between the two dates, and "71" is Sunday 7 followed by Monday 1. Day 300 comes out as 44,
    // which is 300 - 256. "3122020" is 31, 2 and 2020, so 31 February is taken apart without
    // complaint. "41-9-0-0-0-0-0" is "4" followed by the id "1-9-0-0-0-0-0".
    Check({
        {"r = DateGetNewDate(5, 3, 2024)", "05-03-2024"},
        {"r = DateGetNewDate(1, 1, 99)", "01-01-0099"},
        {"r = DateGetNewDate(300, 1, 2000)", "44-01-2000"},
        {"r = DateGetNewDate(1, 2)", "Invalid Usage.\nUsage : [date] = DateGetNewDate <day> <month> <year>"},
        {"r = DateGetToday(1)", "Invalid Usage.\nUsage : [date] = DateGetToday"},
        {"r = DateCompareDate('01-02-2024', '31-01-2024')", "1"},
        {"r = DateCompareDate('01-02-2024', '01-02-2024')", "0"},
        {"r = DateCompareDate('01-02-2024')", "Invalid Usage.\nUsage : int = DateCompareDate <date_1> <date_2>"},
        {"r = DateGetNbDaysBetween('01-03-2024', '28-02-2024') .. DateGetNbDaysBetween('28-02-2024', '01-03-2024')",
         "22"},
        {"r = DateAddDayToDate('31-03-2024', 1)", "01-04-2024"},
        {"r = DateAddDayToDate('30-03-2024', -30)", "29-02-2024"},
        {"r = DateGetDayOfWeek('10-03-2024') .. DateGetDayOfWeek('11-03-2024')", "71"},
        {"r = DateGetNbWeeksBetween('01-01-2024', '15-01-2024')", "2"},
        {"r = DateGetNbMonthsBetween('01-01-2024', '01-04-2024')", "2"},
        {"r = DateToDbString('05-03-2024')", "2024-03-05"},
        {"r = DateFromDbString('2024-03-05') .. DateFromDbString(\"'2024-03-05'\") .. "
         "DateFromDbString('\"2024-03-05\"')",
         "05-03-202405-03-202405-03-2024"},
        {"r = DateFromDbString('')", "01-01-2000"},
        {"r = DateGetDay('31-02-2020') .. DateGetMonth('31-02-2020') .. DateGetYear('31-02-2020')", "3122020"},
        {"r = DateGetDay({})", "Invalid Usage.\n"},
        {"r = IdGetFromId(12)", "1-12-0-0-0-0-0"},
        {"r = IdGetId('1-12-0-0-0-0-0')", "12"},
        {"r = IdGetFromFKInfo(3, 7, 42)", "0--1-0-1-3-7-42"},
        {"r = IdGetCEID(IdGetFromFKInfo(3, 7, 42))", "42"},
        // Backup versions and client ids are 64-bit.
        {"r = IdGetFromFKInfo(5000000000, 6000000000, 42)", "0--1-0-1-5000000000-6000000000-42"},
        {"r = IdGetBV('0--1-0-1-5000000000-6000000000-42') .. '/' .. IdGetCID('0--1-0-1-5000000000-6000000000-42')",
         "5000000000/6000000000"},
        {"r = IdGetNewId()", "1--1-0-1--1--1--1"},
        {"r = IdGetInvalidId()", "1--2-0-1--2--2--2"},
        {"r = IdGetNewId(1)", "Invalid Usage.\nUsage : [id] = IdGetNewId"},
        {"r = IdEquals(IdGetNewId())", "Invalid Usage.\nUsage : bool = IdEquals id_1 id_2"},
        {"r = IdEquals(IdGetFromId(4), '1-4-0-0-0-0-0')", "true"},
        {"r = IdToDbString(IdGetFromId(4)) .. IdFromDbString('9')", "41-9-0-0-0-0-0"},
        // A short text keeps the new id's flags.
        {"r = IdGetCEID('1-5')", "-1"},
    });
    // A malformed date is not a usage error: it leaves the script as a C++ exception, which is why
    // it is checked outside the table.
    ExpectRaises<MyDate::InvalidFormat>([&] { Run("DateGetDay('5/3/2024')"); }, "UnMarshall",
                                        "cannot convert '5/3/2024'");
    // Lua turns a number into text where text is wanted, so 5 gets past the argument check that
    // stops `{}` above and fails only in the conversion.
    ExpectRaises<MyDate::InvalidFormat>([&] { Run("DateGetDay(5)"); }, "UnMarshall", "cannot convert '5'");
    // The id here is a plain one, as `IdGetFromId(12)` makes it; a backup version can be read only
    // from the kind `IdGetFromFKInfo` makes.
    ExpectRaises<MyException>([&] { Run("IdGetBV('1-12-0-0-0-0-0')"); }, "GetBackupVersion",
                              "Not allowed on non-DbSyncFK type");
    // The opposite direction: an id made from the three foreign key values gives no plain id. Only
    // the exception's type is checked.
    EXPECT_THROW(Run("IdGetId(IdGetFromFKInfo(3, 7, 42))"), MyException);
}

// Strings, buffers and relation paths are named in scripts by integer handles that count up from
// 0. The cases rely on every script starting with empty lists, whatever the one before it created.
TEST_F(LuaModules, StringsBuffersAndPaths)
{
    // In "012" the empty, root and invalid paths take handles 0, 1 and 2. The concatenation gives
    // 1 because the root path already holds 0. A flag has to be a real boolean, so 1 is refused in
    // place of `true`, and text is cut at an embedded zero byte, so 'ab\0cd' reads back as "ab".
    Check({
        {"r = StringCreateString('a') .. StringCreateString('b')", "01"},
        {"r = StringReadString(StringCreateString(12))", "12"},
        {"r = StringReadString(StringCreateString('ab\\0cd'))", "ab"},
        {"local h = StringCreateString('x', 'ignored'); StringWriteString(h, 'y'); r = StringReadString(h)", "y"},
        {"r = StringCreateString({})", "Invalid Usage.\n"},
        {"r = StringReadString(StringCreateString('one'), 2)", "Invalid Usage.\n"},
        {"r = RelationPathGetEmpty() .. RelationPathGetRoot() .. RelationPathGetInvalid()", "012"},
        {"r = RelationPathGetEmpty(1)", "Invalid Usage.\n"},
        {"RelationPathAddRelation(RelationPathGetRoot(), 3, 1)", "Invalid Usage.\n"},
        {"local p = RelationPathGetRoot(); RelationPathAddRelation(p, 3, true); r = RelationPathConcatenate(p, p)",
         "1"},
    });
    // A negative handle is a valid integer argument; it is the list lookup that refuses it.
    ExpectRaises<MyArray<MyString>::InvalidParameter>([&] { Run("StringReadString(-1)"); }, "GetElement",
                                                      "Invalid id : -1 (nb_elements : 0)");
    // The upper edge: with one string stored, 0 is the only valid handle and 1 is the first one
    // past the end.
    ExpectRaises<MyArray<MyString>::InvalidParameter>([&] { Run("StringCreateString('a'); StringReadString(1)"); },
                                                      "GetElement", "Invalid id : 1 (nb_elements : 1)");
    // Program values behind handles: a script's write reaches the caller.
    LuaManager::PoolHelper helper;
    lua_State* state = helper.GetManager().GetState();
    const int32_t text = StringModule::PushStringValue(state, "in");
    const int32_t buffer = BufferModule::PushBuffer(state, Buffer(MyString("bytes")));
    // `%d` writes the handles into the script text, so the script reads "in" and writes "in/out"
    // back under the same handle.
    helper.GetManager().TriggerScript(nullptr, nullptr, nullptr,
                                      MyString("StringWriteString(%d, StringReadString(%d) .. '/out')", text, text),
                                      Callback<MyString>());
    // Read after the script has ended but while the helper still holds the manager, so the pushed
    // values are still there.
    EXPECT_STREQ(StringModule::GetStringValue(state, text).GetCString(), "in/out");
    EXPECT_EQ(BufferModule::GetBuffer(state, buffer).GetSize(), 5u);
}

// Record accesses opened by scripts: handle numbering, strict boolean arguments, saving, release,
// and an access that C++ owns and only lends to a script.
TEST_F(LuaModules, RecordAccessThroughHandles)
{
    using namespace ConfiguredTableTypes;
    // The scripts open table 5 by its number and address its one text field as entry 0, 0.
    Store(5, "Patients", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{0, 1}},
          {Field{Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}});
    // Two reads of the same buffer entry compare unequal because each read makes a handle of its
    // own. In the release case `b` is handle 1 and the next access gets 2, hence the difference of
    // 1: a released slot is not used again.
    Check({
        {"r = DataAccessInitAccessor(5) .. DataAccessInitAccessor(5, true)", "01"},
        {"r = DataAccessInitAccessor(5, 1)",
         "Invalid Usage.\nUsage : [accessor_id] = DataAccessInitAccessor <table_id> {disable_callbacks}"},
        {"r = DataAccessInitAccessor(5, true, 3)",
         "Invalid Usage.\nUsage : [accessor_id] = DataAccessInitAccessor <table_id> {disable_callbacks}"},
        {"DataAccessSave(DataAccessInitAccessor(5), 1)",
         "Invalid Usage.\nUsage : DataAccessSave <access_id> <shall force> {alread_in_transaction}"},
        {"r = DataAccessGetId(DataAccessInitAccessor(5))", "1--1-0-1--1--1--1"},
        {"local a = DataAccessInitAccessor(5); DataAccessSetTextEntries(a, 0, 0, 12); DataAccessSave(a, true)\n"
         "stored = DataAccessGetId(a)\n"
         "local b = DataAccessInitAccessor(5); DataAccessChangeEntry(b, stored); r = DataAccessGetTextEntries(b, 0, 0)",
         "12"},
        {"local a = DataAccessInitAccessor(5)\n"
         "r = (DataAccessGetBufferEntries(a, 0, 0) == DataAccessGetBufferEntries(a, 0, 0))",
         "false"},
        {"r = DataAccessGetTextEntries(0, 0)",
         "Invalid Usage.\nUsage : <value> = DataAccessGetTextEntries <access_id> <sub_table_id> <sub_table_index>"},
        // A released access is gone at once, its last change written, and its handle names
        // nothing; the next access takes a handle of its own.
        {"local a = DataAccessInitAccessor(5); DataAccessSetTextEntries(a, 0, 0, 'kept'); DataAccessSave(a, true)\n"
         "local b = DataAccessInitAccessor(5); DataAccessChangeEntry(b, DataAccessGetId(a)); DataAccessReleaseAccessor(a)\n"
         "DataAccessSetTextEntries(b, 0, 0, 'released'); DataAccessReleaseAccessor(b)\n"
         "r = DataAccessInitAccessor(5) - b",
         "1"},
        {"local a = DataAccessInitAccessor(5); DataAccessReleaseAccessor(a); DataAccessGetId(a)",
         "exception GetElement: Invalid id : 0 (object destroyed)"},
        {"local a = DataAccessInitAccessor(5); DataAccessReleaseAccessor(a); DataAccessReleaseAccessor(a)",
         "exception GetElement: Invalid id : 0 (object destroyed)"},
        {"DataAccessReleaseAccessor('a')", "Invalid Usage.\nUsage : DataAccessReleaseAccessor <access_id>"},
    });
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = '12'"), "1");
    // The script never called `DataAccessSave` on `b`, so finding this row shows that the release
    // wrote the change.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'released'"), "1");
    // A handle that was never given out reports the list's size, unlike a released one, which
    // reports "object destroyed".
    ExpectRaises<MyArray<ConfigurableWindowDataAccess*>::InvalidParameter>(
        [&] { Run("DataAccessInitAccessor(5); DataAccessGetId(1)"); }, "GetElement",
        "Invalid id : 1 (nb_elements : 1)");

    // A lent access survives the reset; the list's own go with it.
    ConfigurableWindowDataAccess lent(TableId::From(5), DbId(DbId::NEW_ID), true);
    {
        // The inner block ends the helper before `lent` is read again, while `lent`, declared
        // outside, outlives it.
        LuaManager::PoolHelper helper;
        lua_State* state = helper.GetManager().GetState();
        // The script below names this handle as a literal 0, so it has to be the first in the
        // list.
        EXPECT_EQ(DataAccessModule::PushDataAccessHandler(state, lent), 0);
        helper.GetManager().TriggerScript(nullptr, nullptr, nullptr,
                                          "DataAccessSetTextEntries(0, 0, 0, 'lent'); DataAccessReleaseAccessor(0)",
                                          Callback<MyString>());
    }
    // Released or reset, a lent access stays its owner's.
    EXPECT_STREQ(lent.GetTextEntries(SubTableId::From(0), SubTableIndex::From(0)).GetCString(), "lent");
}

// Searches built step by step through handles, results edited by hand, ids in their search result
// form, and raw queries that fill a result.
TEST_F(LuaModules, SearchesAndQueries)
{
    using namespace ConfiguredTableTypes;
    Store(5, "Patients", Layout{Bank{0, 1}, Bank{}, Bank{}, Bank{}},
          {Field{Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}});
    for (const char* name : {"Dupont", "O'Brien", "Martin"}) {
        // A new access with a new id in each round, so the loop stores three records and does not
        // overwrite one.
        ConfigurableWindowDataAccess record(TableId::From(5), DbId(DbId::NEW_ID), true);
        record.SetTextEntries(name, SubTableId::From(0), SubTableIndex::From(0));
        record.Save(true, false);
    }
    // Put in front of a case's script in the same chunk, so its locals `s` and `root` stay visible
    // there. The text entry added here is read back at column 1 of a row.
    const std::string search =
        "local s = SearchCriterionInitSearchCriterion(5)\n"
        "local root = RelationPathGetRoot()\n"
        "SearchCriterionAddResult(s, root, 5, 1, 0, 0)\n";
    // Row count and entry are joined: "1O'Brien" is one row and its name. If the text "x' OR
    // '1'='1" reached the statement as SQL, all three records would match instead of Martin alone.
    // In "20b" there are 2 rows and 0 columns, since the sizes given to the rows create no
    // entries; writes at index 7 append, so 'b' lands at index 1. "112" is one row holding 12, as
    // the second query replaces the first one's rows.
    Check({
        {"r = SearchCriterionGetCriterionTypeLike() .. SearchCriterionGetCriterionTypeIdIn() .. "
         "SearchCriterionGetCriterionTypeLesserOrEquals()",
         "049"},
        {"r = SearchCriterionGetCriterionTypeLike(1)", "Invalid Usage.\n"},
        // A quote in the text stays data: exactly the one record.
        {search +
             "SearchCriterionAddCriterion(s, root, 5, 1, 0, 0, SearchCriterionGetStringCriterion(1, \"O'Brien\"))\n"
             "local res = SearchCriterionPerformSearch(s, false)\n"
             "r = SearchCriterionGetSearchResultNbRows(res) .. SearchCriterionGetSearchResultEntry(res, 0, 1)",
         "1O'Brien"},
        {search + "SearchCriterionAddCriterion(s, root, 5, 1, 0, 0, "
                  "SearchCriterionGetArrayStringCriterion(5, {'Martin', \"x' OR '1'='1\"}))\n"
                  "r = SearchCriterionGetSearchResultNbRows(SearchCriterionPerformSearch(s, false))",
         "1"},
        {"r = SearchCriterionGetArrayStringCriterion(5, {true})", "Invalid Usage.\n"},
        {"r = SearchCriterionGetStringCriterion(5, {})", "Invalid Usage.\n"},
        {"r = SearchCriterionGetSearchResultNbRows(SearchCriterionPerformSearch(SearchCriterionInitSearchCriterion(5), "
         "false))",
         "0"},
        {"local res = SearchCriterionInitSearchResult()\n"
         "SearchCriterionAddSearchResultRow(res, 5); SearchCriterionAddSearchResultRow(res, 0)\n"
         "SearchCriterionSetSearchResultEntry(res, 1, 7, 'a'); SearchCriterionSetSearchResultEntry(res, 1, 7, 'b')\n"
         "r = SearchCriterionGetSearchResultNbRows(res) .. SearchCriterionGetSearchResultNbColumns(res) .. "
         "SearchCriterionGetSearchResultEntry(res, 1, 1)",
         "20b"},
        {"r = SearchCriterionIdToSerachResultRepresentation(IdGetNewId())", "-1|-1|-1|-1"},
        {"r = SearchCriterionIdToSerachResultRepresentation(IdGetFromId(12))", "12"},
        {"r = SearchCriterionIdToSerachResultRepresentation(IdGetFromFKInfo(5000000000, 2, 3))", "5000000000|2|3"},
        {"r = SearchCriterionIdFromSerachResultRepresentation('12')", "1-12-0-0-0-0-0"},
        {"r = SearchCriterionIdFromSerachResultRepresentation('5000000000|6000000000|3|4')",
         "1-4-0-1-5000000000-6000000000-3"},
        {"local res = SearchCriterionInitSearchResult()\n"
         "DatabasePerformQuery(\"SELECT 'a', 'b', 'c' UNION ALL SELECT 'd', 'e', 'f'\", res)\n"
         "DatabasePerformQuery('SELECT 12', res)\n"
         "r = SearchCriterionGetSearchResultNbRows(res) .. SearchCriterionGetSearchResultEntry(res, 0, 0)",
         "112"},
        {"local res = SearchCriterionInitSearchResult()\n"
         "DatabasePerformQuery(\"SELECT 'a', 'b', 'c' UNION ALL SELECT 'd', 'e', 'f'\", res)\n"
         "r = SearchCriterionGetSearchResultNbRows(res) .. SearchCriterionGetSearchResultEntry(res, 1, 2)",
         "2f"},
    });
    // A refused statement leaves the result as it was.
    LuaManager::PoolHelper helper;
    lua_State* state = helper.GetManager().GetState();
    SearchCriterionModule::SearchResult_t rows(50);
    // An empty row: 50 does not count as its size, and the single row is what the checks below
    // look for.
    rows.AddElement(MyArray<MyString>(50));
    const int32_t handle = SearchCriterionModule::PushSearchResult(state, rows);
    EXPECT_THROW(helper.GetManager().TriggerScript(
                     nullptr, nullptr, nullptr,
                     MyString("DatabasePerformQuery('SELECT nothing FROM nowhere', %d)", handle), Callback<MyString>()),
                 MyException);
    // A query that succeeds replaces the rows, so the one row still being there shows that the
    // failure came before any change.
    EXPECT_EQ(rows.GetSize(), 1u);
    // The handle still works after the failed script. Row 0 has no entries yet, so this write adds
    // its first.
    helper.GetManager().TriggerScript(nullptr, nullptr, nullptr,
                                      MyString("SearchCriterionSetSearchResultEntry(%d, 0, 0, 'by script')", handle),
                                      Callback<MyString>());
    // Read from the C++ variable itself: the handle stands for `rows`, not for a copy.
    EXPECT_STREQ(rows.GetElement(0).GetElement(0).GetCString(), "by script");
}

// Relation records follow the same handle and usage rules as table records.
TEST_F(LuaModules, RelationRecords)
{
    // The optional flag must be a boolean, so 0 is refused, and a negative relation id such as -4
    // is kept as given.
    Check({
        {"r = RelationAccessInitAccessor() .. RelationAccessInitAccessor(true)", "01"},
        {"r = RelationAccessInitAccessor(0)",
         "Invalid Usage.\nUsage : accessor_id = RelationAccessInitAccessor {shall_deactivate_callback}"},
        {"r = RelationAccessGetId(RelationAccessInitAccessor())", "1--1-0-1--1--1--1"},
        {"RelationAccessSave(RelationAccessInitAccessor(), 1)",
         "Invalid Usage.\nUsage : RelationAccessSave <access_id> <shall force>"},
        {"local a = RelationAccessInitAccessor(); RelationAccessSetRelationId(a, -4); r = "
         "RelationAccessGetRelationId(a)",
         "-4"},
        // A new id deletes nothing.
        {"TableRelationSuppressTableEntry(IdGetNewId()); r = 'done'", "done"},
        {"TableRelationSuppressTableEntry()", "Invalid Usage.\n"},
    });
}

}  // namespace
