// What the window-definition, relation, selector and value-list remote classes have of their
// own: the exact texts of their queries as sent, the values that must travel unchanged, and
// the lookups' matching rules.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowWindowTypeAccess.h"
#include "tests/ConfigurableWindow/Database/RemoteTableTestSupport.h"

namespace {

using WindowType = PgConfigurableWindowWindowTypeAccess;
using WindowEntry = PgConfigurableWindowWindowEntryAccess;
using Sizer = PgConfigurableWindowGUISizerAccess;
using SpecialEntry = PgConfigurableWindowGUISpecialEntryAccess;
using GUIEntry = PgConfigurableWindowGUIEntryAccess;
using TableLink = PgConfigurableWindowTableLinkEntryAccess;
using RelationData = PgConfigurableWindowRelationDataAccess;
using RelationType = PgConfigurableWindowRelationTypeAccess;
using Selector = PgConfigurableWindowSelectorAccess;
using TypeValue = PgConfigurableWindowTableTypeTableValueAccess;
using DataValue = PgConfigurableWindowTableDataTableValueAccess;
using namespace ConfigurableWindow;

// Checks eleven window, relation, selector and value-list classes against a live PostgreSQL
// database, first by the exact text of each query and then by the rows the queries return. SentBy
// ties most text checks together: it empties the statement log, runs a call and returns the last
// statement, so a flush ahead of a query is ignored. The string constants hold the column lists
// and clauses that several expected texts share. Other tests fill rows through the classes or
// through Admin(), then compare returned records, stored cells and exceptions. One test puts a
// view in a table's place and must restore the table at its end.
const MyString kWindowDefault;

// Whether a record has a field of the name: the records leave out what their statement does
// not select.
template <class R>
constexpr bool kHasDisplayOrder = requires(R r) { r.DisplayOrder; };
// A requires-expression on a template parameter turns false when the member is missing, where a
// direct use would not compile. That lets static_assert state that a record lacks a field.
template <class R>
constexpr bool kHasXmlDisplayData = requires(R r) { r.XmlDisplayData; };

// The text is passed as an argument to "%s" and not as the format itself, so names such as "50%"
// and "5_%" are taken literally.
MyString WindowText(const char* text) { return MyString("%s", text); }

// Takes the bytes from a list with a known length, so a zero byte is kept and does not end the
// value.
Buffer Bytes(std::initializer_list<uint8_t> bytes)
{
    Buffer b;
    for (uint8_t byte : bytes)
        b.PushPod(1, &byte);
    return b;
}

// The numbers are the arguments a to f (1 to 6) of QueryTextsAsSent. Two blanks stand before each
// AND and before ORDER BY, because a blank follows each value and another precedes the next word.
const std::string kSizerKeys =
    "WHERE \"WindowEntryID_BV\" = 1  AND \"WindowEntryID_CID\" = 2  AND \"WindowEntryID_CEID\" = 3  AND "
    "\"ParentGUISizerID_BV\" = 4  AND \"ParentGUISizerID_CID\" = 5  AND \"ParentGUISizerID_CEID\" = 6  ORDER BY \"DisplayOrder\"";
// Ends in a blank, so the clauses appended to it start directly with WHERE.
const std::string kRelationDataColumns =
    "SELECT \"entry_id\", \"RelationId\", \"Table1_BV\", \"Table1_CID\", \"Table1_CEID\", \"Table2_BV\", \"Table2_CID\", "
    "\"Table2_CEID\" FROM \"ConfigurableWindowRelationData\" ";
// Starts with a blank of its own. After a condition such as "= 3 " that makes two, just as the
// statement is sent.
const std::string kSyncOrder =
    " ORDER BY \"DbSyncFKBackupVersion\" , \"DbSyncFKClientUniqueId\" , \"DbSyncFKClientEntryId\"";
// Has no blank at its end, unlike the relation-data list, so each clause added to it brings its
// own. DisplayOrder is missing although the queries sort by it.
const std::string kWindowTypeColumns =
    "SELECT \"entry_id\", \"WindowId\", \"Name\", \"IsForSearch\", \"MainTableId\", \"SelectorType\", \"SelectorId_BV\", "
    "\"SelectorId_CID\", \"SelectorId_CEID\" FROM \"ConfigurableWindowWindowType\"";
// Used alone as the whole statement of GetAll, so it must end without a blank.
const std::string kRelationTypeColumns =
    "SELECT \"entry_id\", \"RelationId\", \"Table1Id\", \"Table2Id\", \"RelationType\", \"RelationFromName\", "
    "\"RelationToName\" FROM \"ConfigurableWindowRelationType\"";
// Ends in a blank, because both of its queries continue with WHERE.
const std::string kTypeValueColumns =
    "SELECT \"entry_id\", \"TableId\", \"SubTableId\", \"SubTableIndex\", \"ValueId\", \"Name\" FROM "
    "\"ConfigurableWindowTableTypeTableValue\" ";

// Adds a way to ask which SQL a single call ended with.
class RemoteWindowTablesTest : public RemoteTableTest {
protected:
    // The last statement `run` sent (after its flush).
    std::string SentBy(const std::function<void()>& run)
    {
        // Without this, a call that sends nothing would be credited with the last statement of an
        // earlier step.
        ClearStatements();
        run();
        const auto sent = Statements();
        // The marker is no SQL, so a test can expect "<nothing>" to say that a call sent no
        // statement. It also avoids calling back() on an empty vector.
        return sent.empty() ? std::string("<nothing>") : sent.back();
    }
};

// Every own query of the eleven classes, exactly as sent, with its arguments written in.
TEST_F(RemoteWindowTablesTest, QueryTextsAsSent)
{
    // The values are all different, so two arguments written in the wrong order change the text
    // and fail the comparison.
    const Int64 a(1), b(2), d(4), e(5);
    const Int32 c(3), f(6);
    const RelationId r = RelationId::From(7);
    // A call paired with the statement it must send. The calls are stored and run later by SentBy,
    // one at a time.
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string expected;
    };
    // The tables are empty here and the results are thrown away: only the texts count. Among the
    // arguments are both values of the flag, which must appear as '1' and '0' in quotes, and the
    // negative table id -12, which stands bare.
    const Case cases[] = {
        {"window types, all", [] { WindowType::GetAll(kWindowDefault); }, kWindowTypeColumns + " ORDER BY \"DisplayOrder\""},
        {"window types for search", [] { WindowType::GetBySearch(Bool(true), kWindowDefault); },
         kWindowTypeColumns + " WHERE \"IsForSearch\" = '1'  ORDER BY \"DisplayOrder\""},
        {"window types not for search", [] { WindowType::GetBySearch(Bool(false), kWindowDefault); },
         kWindowTypeColumns + " WHERE \"IsForSearch\" = '0'  ORDER BY \"DisplayOrder\""},
        {"window types by search and table",
         [] { WindowType::GetBySearchAndMainTableId(Bool(true), TableId::From(-12), kWindowDefault); },
         kWindowTypeColumns + " WHERE \"IsForSearch\" = '1'  AND \"MainTableId\" = -12  ORDER BY \"DisplayOrder\""},
        {"window types by window", [] { WindowType::GetByWindowId(WindowId::From(9), kWindowDefault); },
         kWindowTypeColumns + " WHERE \"WindowId\" = 9  ORDER BY \"DisplayOrder\" , \"DbSyncFKBackupVersion\" , "
                              "\"DbSyncFKClientUniqueId\" , \"DbSyncFKClientEntryId\""},
        {"window entries", [] { WindowEntry::GetByWindowId(WindowId::From(9), kWindowDefault); },
         "SELECT \"entry_id\", \"DisplayData\" FROM \"ConfigurableWindowWindowEntry\" WHERE \"WindowId\" = 9 "},
        {"sizers", [&] { Sizer::GetByWindowAndParent(a, b, c, d, e, f, kWindowDefault); },
         "SELECT \"entry_id\", \"WindowEntryID_BV\", \"WindowEntryID_CID\", \"WindowEntryID_CEID\", \"SizerType\", "
         "\"DisplayOrder\", \"DisplayData\" FROM \"ConfigurableWindowGUISizer\" " + kSizerKeys},
        {"special entries", [&] { SpecialEntry::GetBySizer(a, b, c, d, e, f, kWindowDefault); },
         "SELECT \"entry_id\", \"SpecialEntryType\", \"DisplayOrder\", \"DisplayData\" FROM "
         "\"ConfigurableWindowGUISpecialEntry\" " + kSizerKeys},
        {"GUI entries (window entry before parent)", [&] { GUIEntry::GetBySizer(a, b, c, d, e, f, kWindowDefault); },
         "SELECT \"entry_id\", \"FieldRelationPath\", \"FieldTableId\", \"FieldSubTableId\", \"FieldSubTableIndex\", "
         "\"FieldType\", \"NormalEntryType\", \"DisplayOrder\", \"DisplayData\" FROM \"ConfigurableWindowGUIEntry\" " + kSizerKeys},
        {"table links", [&] { TableLink::GetBySizer(a, b, c, d, e, f, kWindowDefault); },
         "SELECT \"entry_id\", \"TableLinkEntryType\", \"FieldRelationPath\", \"FieldRelationId\", \"DisplayOrder\", "
         "\"DisplayData\" FROM \"ConfigurableWindowTableLinkEntry\" " + kSizerKeys},
        {"relation data, all", [&] { RelationData::GetAll(r, kWindowDefault); },
         kRelationDataColumns + "WHERE \"RelationId\" = 7 "},
        {"relation data, all by table 1", [&] { RelationData::GetAllByTable1(a, b, c, kWindowDefault); },
         kRelationDataColumns + "WHERE \"Table1_BV\" = 1  AND \"Table1_CID\" = 2  AND \"Table1_CEID\" = 3 " + kSyncOrder},
        {"relation data, all by table 2", [&] { RelationData::GetAllByTable2(d, e, f, kWindowDefault); },
         kRelationDataColumns + "WHERE \"Table2_BV\" = 4  AND \"Table2_CID\" = 5  AND \"Table2_CEID\" = 6 " + kSyncOrder},
        {"relation data by table 1", [&] { RelationData::GetByTable1(r, a, b, c, kWindowDefault); },
         kRelationDataColumns + "WHERE \"RelationId\" = 7  AND \"Table1_BV\" = 1  AND \"Table1_CID\" = 2  AND "
                                "\"Table1_CEID\" = 3 " + kSyncOrder},
        {"relation data by table 2", [&] { RelationData::GetByTable2(r, d, e, f, kWindowDefault); },
         kRelationDataColumns + "WHERE \"RelationId\" = 7  AND \"Table2_BV\" = 4  AND \"Table2_CID\" = 5  AND "
                                "\"Table2_CEID\" = 6 " + kSyncOrder},
        {"relation data by both tables", [&] { RelationData::GetByTable1Table2(r, a, b, c, d, e, f, kWindowDefault); },
         kRelationDataColumns + "WHERE \"RelationId\" = 7  AND \"Table1_BV\" = 1  AND \"Table1_CID\" = 2  AND "
                                "\"Table1_CEID\" = 3  AND \"Table2_BV\" = 4  AND \"Table2_CID\" = 5  AND \"Table2_CEID\" = 6 " +
             kSyncOrder},
        {"relation data by all (the same text)", [&] { RelationData::GetByAll(r, a, b, c, d, e, f, kWindowDefault); },
         kRelationDataColumns + "WHERE \"RelationId\" = 7  AND \"Table1_BV\" = 1  AND \"Table1_CID\" = 2  AND "
                                "\"Table1_CEID\" = 3  AND \"Table2_BV\" = 4  AND \"Table2_CID\" = 5  AND \"Table2_CEID\" = 6 " +
             kSyncOrder},
        {"relation types, all", [] { RelationType::GetAll(kWindowDefault); }, kRelationTypeColumns},
        {"relation types by relation", [&] { RelationType::GetByRelationId(r, kWindowDefault); },
         kRelationTypeColumns + " WHERE \"RelationId\" = 7 " + kSyncOrder},
        {"relation types from a table", [] { RelationType::GetByFromTable(TableId::From(3), kWindowDefault); },
         kRelationTypeColumns + " WHERE \"Table1Id\" = 3 "},
        {"relation types to a table", [] { RelationType::GetByToTable(TableId::From(4), kWindowDefault); },
         kRelationTypeColumns + " WHERE \"Table2Id\" = 4 "},
        {"relation types between tables",
         [] { RelationType::GetByFromAndToTable(TableId::From(3), TableId::From(4), kWindowDefault); },
         kRelationTypeColumns + " WHERE \"Table1Id\" = 3  AND \"Table2Id\" = 4 "},
        {"type values by entry (full unsigned range)",
         [] {
             // Both numbers lie above 2147483647, the largest signed 32-bit value. Passed through
             // a signed type they would appear as -1 and -2147483648.
             TypeValue::GetByTableEntry(TableId::From(1), SubTableId::From(2), SubTableIndex::From(4294967295u),
                                        TableValueId::From(2147483648u), kWindowDefault);
         },
         kTypeValueColumns + "WHERE \"TableId\" = 1  AND \"SubTableId\" = 2  AND \"SubTableIndex\" = 4294967295  AND "
                             "\"ValueId\" = 2147483648 "},
        {"type values by name (quotes doubled)", [] { TypeValue::GetByName(WindowText("l'an"), kWindowDefault); },
         kTypeValueColumns + "WHERE \"Name\" = 'l''an' "},
        {"record values by entry",
         [] { DataValue::GetByTableEntry(TableValueId::From(4294967295u), Int64(1), Int64(-1), Int32(-1), kWindowDefault); },
         "SELECT \"entry_id\", \"Value\" FROM \"ConfigurableWindowTableDataTableValue\" WHERE \"ValueId\" = 4294967295  AND "
         "\"TableEntry_BV\" = 1  AND \"TableEntry_CID\" = -1  AND \"TableEntry_CEID\" = -1 "},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(SentBy(testCase.run), testCase.expected) << testCase.name;
}

// Window types: the records of eight fields are ordered by DisplayOrder, then the identity;
// the Bool is matched; a new row's selector reference starts at (1, -1, -1).
TEST_F(RemoteWindowTablesTest, WindowTypeRecordsAndOrder)
{
    // The queries sort by DisplayOrder without selecting it, so a field for it in the record could
    // never be filled. The check is made when the test is compiled.
    static_assert(!kHasDisplayOrder<WindowType::GetAllResult_t> && !kHasDisplayOrder<WindowType::GetByWindowIdResult_t>);
    {
        // Only the starting values are read; the object is never saved and is gone before the
        // counted rows are made.
        WindowType fresh;
        EXPECT_EQ(fresh.GetSelectorId_BV().GetValue(), 1);
        EXPECT_EQ(fresh.GetSelectorId_CID().GetValue(), -1);
        EXPECT_EQ(fresh.GetSelectorId_CEID().GetValue(), -1);
    }
    struct Row {
        const char* name;
        int order;
        int entryId;
        bool search;
    };
    // Stored as c, b, a2 but expected as b, a2, c. The rows c and a2 share DisplayOrder 2, so
    // their client entry ids 30 and 10 decide, and c would wrongly stay ahead if the tie were left
    // to the order of insertion.
    const Row rows[] = {{"c", 2, 30, true}, {"b", 1, 20, false}, {"a2", 2, 10, true}};
    for (const Row& r : rows) {
        WindowType row;
        row.SetWindowId(WindowId::From(9));
        row.SetName(WindowText(r.name));
        row.SetDisplayOrder(Int32(r.order));
        row.SetIsForSearch(Bool(r.search));
        // Backup version and client id are the same in the three rows, which leaves the client
        // entry id as the only part that can break the tie.
        row.SetDbSyncFKBackupVersion(Int64(1));
        row.SetDbSyncFKClientUniqueId(Int64(1));
        row.SetDbSyncFKClientEntryId(Int32(r.entryId));
        row.Save(false);
    }
    const auto byWindow = WindowType::GetByWindowId(WindowId::From(9), kWindowDefault);
    ASSERT_EQ(byWindow.GetSize(), 3u);
    EXPECT_STREQ(byWindow.GetElement(0).Name.GetCString(), "b");
    EXPECT_STREQ(byWindow.GetElement(1).Name.GetCString(), "a2");  // DisplayOrder tie: identity 10 before 30
    EXPECT_STREQ(byWindow.GetElement(2).Name.GetCString(), "c");
    // Nobody set this reference, so the new row's starting value went through the INSERT and came
    // back in the record.
    EXPECT_EQ(byWindow.GetElement(0).SelectorId_BV.GetValue(), 1);
    // Rows c and a2 carry the flag and b does not, hence 2 here and 1 for false.
    EXPECT_EQ(WindowType::GetBySearch(Bool(true), kWindowDefault).GetSize(), 2u);
    EXPECT_EQ(WindowType::GetBySearch(Bool(false), kWindowDefault).GetSize(), 1u);
    // No row was given a main table, so the two search rows are found under 0 and none under 1.
    EXPECT_EQ(WindowType::GetBySearchAndMainTableId(Bool(true), TableId::From(0), kWindowDefault).GetSize(), 2u);
    EXPECT_EQ(WindowType::GetBySearchAndMainTableId(Bool(true), TableId::From(1), kWindowDefault).GetSize(), 0u);
}

// Window entries: no order of their own, records of Id and DisplayData, and a live object's
// unsaved DisplayData in the record.
TEST_F(RemoteWindowTablesTest, WindowEntryLiveObjectOverridesDisplayData)
{
    // The size leaves no room for a field beyond the id and the buffer, which is a stricter check
    // than asking for one missing name.
    static_assert(sizeof(WindowEntry::GetByWindowIdResult_t) == sizeof(DbId) + sizeof(Buffer));
    DbId id;
    {
        WindowEntry row;
        row.SetWindowId(WindowId::From(3));
        // Differs from the bytes set later, so a record that showed the old stored value would be
        // noticed.
        row.SetDisplayData(Bytes({1, 2}));
        row.Save(false);
        id = row.GetConfigurableWindowWindowEntryID();
    }
    WindowEntry live(DbId(id.GetId()), kWindowDefault);
    // A backslash and a zero byte, the two values a text form of the buffer is most likely to
    // spoil. They are not saved before the query.
    live.SetDisplayData(Bytes({0x5C, 0}));
    // Changes the identity as well; the lookup must still return the row under the same entry_id.
    live.SetDbSyncFKClientEntryId(Int32(77));
    const auto found = WindowEntry::GetByWindowId(WindowId::From(3), kWindowDefault);
    ASSERT_EQ(found.GetSize(), 1u);
    EXPECT_EQ(found.GetElement(0).Id.GetId(), id.GetId());
    EXPECT_TRUE(found.GetElement(0).DisplayData == Bytes({0x5C, 0}));
    EXPECT_EQ(WindowEntry::GetByWindowId(WindowId::From(4), kWindowDefault).GetSize(), 0u);
}

// The GUI entry's columns list the parent first, but its lookup takes the window entry's
// triple first, as the other entry tables do: each finds exactly its own rows.
TEST_F(RemoteWindowTablesTest, EntryLookupsTakeTheWindowEntryFirst)
{
    // The parent is (4, 5, 6) and the window entry (1, 2, 3), set in the order of the table's
    // columns, which is the reverse of the lookup's arguments.
    GUIEntry entry;
    entry.SetParentGUISizerID_BV(Int64(4));
    entry.SetParentGUISizerID_CID(Int64(5));
    entry.SetParentGUISizerID_CEID(Int32(6));
    entry.SetWindowEntryID_BV(Int64(1));
    entry.SetWindowEntryID_CID(Int64(2));
    entry.SetWindowEntryID_CEID(Int32(3));
    entry.Save(false);
    Sizer sizer;
    sizer.SetWindowEntryID_BV(Int64(1));
    sizer.SetWindowEntryID_CID(Int64(2));
    sizer.SetWindowEntryID_CEID(Int32(3));
    sizer.SetParentGUISizerID_BV(Int64(4));
    sizer.SetParentGUISizerID_CID(Int64(5));
    sizer.SetParentGUISizerID_CEID(Int32(6));
    sizer.Save(false);
    EXPECT_EQ(GUIEntry::GetBySizer(Int64(1), Int64(2), Int32(3), Int64(4), Int64(5), Int32(6), kWindowDefault).GetSize(), 1u);
    // The same six numbers with the triples exchanged find nothing. Had the lookup taken the
    // parent first, this call would find the row and the one above would not.
    EXPECT_EQ(GUIEntry::GetBySizer(Int64(4), Int64(5), Int32(6), Int64(1), Int64(2), Int32(3), kWindowDefault).GetSize(), 0u);
    EXPECT_EQ(Sizer::GetByWindowAndParent(Int64(1), Int64(2), Int32(3), Int64(4), Int64(5), Int32(6), kWindowDefault).GetSize(), 1u);
    // A new entry's references start at (1, -1, -1), and that is what finds it.
    TableLink link;
    link.Save(true);
    EXPECT_EQ(TableLink::GetBySizer(Int64(1), Int64(-1), Int32(-1), Int64(1), Int64(-1), Int32(-1), kWindowDefault).GetSize(), 1u);
}

// Paths travel as quoted Base64; an equal path in another array is no change, one step's
// direction is; the empty text reads as the empty path, a corrupt one as the invalid path.
TEST_F(RemoteWindowTablesTest, RelationPathsTravelAsBase64)
{
    // FieldRelationPath is left out, so the row gets the table's default for it, the empty text
    // that the first check reads.
    Admin().Run("INSERT INTO \"ConfigurableWindowGUIEntry\" (entry_id, \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
                "\"DbSyncFKClientEntryId\") VALUES (12, 1, 2, 3)");
    // A path of one step with the largest signed 32-bit relation id. Despite the variable's name
    // it is expected to survive storing and reading unchanged.
    RelationPath invalidStep;
    invalidStep.AddElement(RelationPathStep_t(RelationId::From(2147483647), false));
    {
        GUIEntry row(DbId(12), kWindowDefault);
        EXPECT_TRUE(row.GetFieldRelationPath() == RelationPath());  // the empty text
        const std::string head = "UPDATE \"ConfigurableWindowGUIEntry\" SET \"FieldRelationPath\" = ";
        // The setter and the Save run inside one SentBy, so the statement returned shows what this
        // single change caused.
        EXPECT_EQ(SentBy([&] { row.SetFieldRelationPath(invalidStep); row.Save(false); }),
                  head + "'25Qz5gEAAAABAAAA////fwA=' WHERE entry_id = 12");
        // Built anew with equal content. The setter must compare the steps and not the object, or
        // it would send a needless UPDATE.
        RelationPath same;
        same.AddElement(RelationPathStep_t(RelationId::From(2147483647), false));
        EXPECT_EQ(SentBy([&] { row.SetFieldRelationPath(same); row.Save(false); }), "<nothing>");
        // The relation is the same and only the direction is turned, which must count as a change
        // and give another stored text.
        RelationPath turned;
        turned.AddElement(RelationPathStep_t(RelationId::From(2147483647), true));
        EXPECT_EQ(SentBy([&] { row.SetFieldRelationPath(turned); row.Save(false); }),
                  head + "'25Qz5gEAAAABAAAA////fwE=' WHERE entry_id = 12");
        // An empty path that is set is written as a text of its own and not as ''. Both forms read
        // back as the empty path.
        EXPECT_EQ(SentBy([&] { row.SetFieldRelationPath(RelationPath()); row.Save(false); }),
                  head + "'25Qz5gEAAAAAAAAA' WHERE entry_id = 12");
    }
    EXPECT_EQ(Admin().Value("SELECT \"FieldRelationPath\" FROM \"ConfigurableWindowGUIEntry\" WHERE entry_id = 12"),
              "25Qz5gEAAAAAAAAA");
    // The object has gone out of scope, so the static getter has to read and decode the stored
    // text.
    EXPECT_TRUE(GUIEntry::GetFieldRelationPath(DbId(12), kWindowDefault) == RelationPath());
    // The cell is changed behind the classes' back to the text written earlier for the one-step
    // path, which checks decoding apart from encoding.
    Admin().Run("UPDATE \"ConfigurableWindowGUIEntry\" SET \"FieldRelationPath\" = '25Qz5gEAAAABAAAA////fwA=' WHERE entry_id = 12");
    EXPECT_TRUE(GUIEntry::GetFieldRelationPath(DbId(12), kWindowDefault) == invalidStep);
    // A text that cannot be decoded gives the fixed invalid path and no exception, so one bad cell
    // does not stop the reader.
    Admin().Run("UPDATE \"ConfigurableWindowGUIEntry\" SET \"FieldRelationPath\" = 'not a path' WHERE entry_id = 12");
    EXPECT_TRUE(GUIEntry::GetFieldRelationPath(DbId(12), kWindowDefault) == RelationPath::INVALID_RELATION_PATH);
    // The table-link class stores paths in the same form. This check goes through an opened
    // object, where the ones above used the static getter.
    Admin().Run("INSERT INTO \"ConfigurableWindowTableLinkEntry\" (entry_id, \"FieldRelationPath\", \"DbSyncFKBackupVersion\", "
                "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (13, '25Qz5gEAAAABAAAA////fwA=', 1, 2, 4)");
    TableLink link(DbId(13), kWindowDefault);
    EXPECT_TRUE(link.GetFieldRelationPath() == invalidStep);
}

// The GUI entry's field type: a change of the save-history flag alone is stored and written.
TEST_F(RemoteWindowTablesTest, FieldTypeHistoryFlagAloneIsAChange)
{
    Admin().Run("INSERT INTO \"ConfigurableWindowGUIEntry\" (entry_id, \"FieldType\", \"DbSyncFKBackupVersion\", "
                "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (12, 5, 1, 2, 3)");
    GUIEntry row(DbId(12), kWindowDefault);
    // The flag is carried in the raw number as an offset of MAX_NUMBER + 1. The stored text
    // 1000000006 is 5 + 1000000000 + 1, so MAX_NUMBER is 1000000000.
    const FieldType withHistory = FieldType::FromRaw(5 + FieldType::MAX_NUMBER + 1);
    // Both assertions make sure the raw number splits into type 5 and the flag before the rest of
    // the test relies on it.
    ASSERT_EQ(withHistory.ParsedVal(), 5);
    ASSERT_TRUE(withHistory.GetSaveHistory());
    row.SetFieldType(withHistory);
    // The stored type is 5 and the new one also parses as 5. A setter that compared parsed values
    // would see no change and lose the flag.
    EXPECT_FALSE(row.IsUpToDate());
    EXPECT_EQ(row.GetFieldType().RawVal(), withHistory.RawVal());
    EXPECT_EQ(SentBy([&] { row.Save(false); }),
              "UPDATE \"ConfigurableWindowGUIEntry\" SET \"FieldType\" = 1000000006 WHERE entry_id = 12");
    EXPECT_EQ(Admin().Value("SELECT \"FieldType\" FROM \"ConfigurableWindowGUIEntry\" WHERE entry_id = 12"), "1000000006");
    // Setting the same raw value again is no change, so Save has nothing to send.
    EXPECT_EQ(SentBy([&] { row.SetFieldType(withHistory); row.Save(false); }), "<nothing>");
}

// Relation data and relation types: each query its own record; only the ordered queries sort.
TEST_F(RemoteWindowTablesTest, RelationQueriesMatchAndOrder)
{
    // The rows below do store an XmlDisplayData, but these two queries do not select it, so their
    // records have no field for it.
    static_assert(!kHasXmlDisplayData<RelationType::GetAllResult_t> &&
                  !kHasXmlDisplayData<RelationType::GetByRelationIdResult_t>);
    // For i = 0, 1, 2 the client entry ids are 30, 10, 20, so sorting by identity gives 1, 2, 0.
    // That differs from the order of insertion.
    const int entryIds[] = {30, 10, 20};
    for (int i = 0; i < 3; ++i) {
        RelationData link;
        link.SetRelationId(RelationId::From(7));
        // Only the last part of each table reference is set; the lookups below count on the other
        // two keeping a new row's 1 and -1.
        link.SetTable1_CEID(Int32(5));
        link.SetTable2_CEID(Int32(i));
        // The other two parts of the identity are the same for the three rows, so this number
        // alone settles the order.
        link.SetDbSyncFKClientEntryId(Int32(entryIds[i]));
        link.Save(false);
        RelationType type;
        type.SetRelationId(RelationId::From(7));
        type.SetTable1Id(TableId::From(1));
        type.SetTable2Id(TableId::From(i));
        type.SetXmlDisplayData(WindowText("<x/>"));
        type.SetRelationFromName(WindowText("de"));
        type.SetRelationToName(WindowText("vers l'autre"));
        type.SetDbSyncFKClientEntryId(Int32(entryIds[i]));
        type.Save(false);
    }
    const auto byTable1 = RelationData::GetByTable1(RelationId::From(7), Int64(1), Int64(-1), Int32(5), kWindowDefault);
    ASSERT_EQ(byTable1.GetSize(), 3u);
    // Table2_CEID holds i, so it tells which row came first: i = 1 with entry id 10. The last is i
    // = 0 with entry id 30.
    EXPECT_EQ(byTable1.GetElement(0).Table2_CEID.GetValue(), 1);
    EXPECT_EQ(byTable1.GetElement(2).Table2_CEID.GetValue(), 0);
    // This query and GetByAll below send the same text, so both must find the single row with
    // Table2_CEID 2.
    EXPECT_EQ(RelationData::GetByTable1Table2(RelationId::From(7), Int64(1), Int64(-1), Int32(5), Int64(1), Int64(-1),
                                              Int32(2), kWindowDefault).GetSize(), 1u);
    EXPECT_EQ(RelationData::GetByAll(RelationId::From(7), Int64(1), Int64(-1), Int32(5), Int64(1), Int64(-1), Int32(2),
                                     kWindowDefault).GetSize(), 1u);
    // This statement has no ORDER BY, so the database may return the rows in whatever order it
    // likes and only their number is checked.
    EXPECT_EQ(RelationData::GetAll(RelationId::From(7), kWindowDefault).GetSize(), 3u);
    // The stored values are 0, 1 and 2, so 9 matches no row and the result is empty.
    EXPECT_EQ(RelationData::GetAllByTable2(Int64(1), Int64(-1), Int32(9), kWindowDefault).GetSize(), 0u);
    const auto byRelation = RelationType::GetByRelationId(RelationId::From(7), kWindowDefault);
    ASSERT_EQ(byRelation.GetSize(), 3u);
    EXPECT_EQ(byRelation.GetElement(0).Table2Id.Val(), 1);
    EXPECT_STREQ(byRelation.GetElement(0).RelationToName.GetCString(), "vers l'autre");
    // Table1Id is 1 in the three rows and Table2Id is i. Asking for the second table narrows the
    // result to one row, while asking for the first alone returns three.
    EXPECT_EQ(RelationType::GetByFromAndToTable(TableId::From(1), TableId::From(2), kWindowDefault).GetSize(), 1u);
    EXPECT_EQ(RelationType::GetByToTable(TableId::From(2), kWindowDefault).GetSize(), 1u);
    EXPECT_EQ(RelationType::GetByFromTable(TableId::From(1), kWindowDefault).GetSize(), 3u);
}

// The selector's remote table has OnlineData only: no statement names OfflineData.
TEST_F(RemoteWindowTablesTest, SelectorHasOnlineDataOnly)
{
    // The six are SelectorType, WindowId, OnlineData and the three parts of the identity. Another
    // column would change the number and stop the compilation.
    static_assert(Selector::Values_t::kColumnCount == 6);
    // The names stand in single quotes because here they are data in the catalogue, compared
    // exactly, letter case included.
    EXPECT_EQ(Admin().Value("SELECT count(*) FROM information_schema.columns WHERE table_name = "
                            "'ConfigurableWindowSelector' AND column_name = 'OfflineData'"),
              "0");
    DbId id;
    {
        Selector row;
        row.SetSelectorType(SelectorType::From(2));
        row.SetWindowId(WindowId::From(3));
        // The zero byte would end a C string and 0x27 is the single quote. Written as hexadecimal
        // digits, neither can cut or close the literal.
        row.SetOnlineData(Bytes({0xFF, 0x00, 0x27}));
        // Emptied directly before Save, so the first recorded statement is the INSERT; statements
        // after it are not compared.
        ClearStatements();
        row.Save(false);
        id = row.GetConfigurableWindowSelectorID();
    }
    EXPECT_EQ(Statements().front(),
              "INSERT INTO \"ConfigurableWindowSelector\" (\"SelectorType\", \"WindowId\", \"OnlineData\", "
              "\"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (2, 3, "
              "E'\\\\xFF0027', -1, -1, -1) RETURNING \"entry_id\", \"DbSyncFKBackupVersion\", "
              "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\"");
    // The object that wrote the bytes is gone, so they come from the table.
    EXPECT_TRUE(Selector::GetOnlineData(DbId(id.GetId()), kWindowDefault) == Bytes({0xFF, 0x00, 0x27}));
}

// Value lists: the name is matched exactly; unsigned numbers keep their full range.
TEST_F(RemoteWindowTablesTest, ValueListLookups)
{
    // Chosen to expose a loose comparison: names that differ only in case, one that begins with
    // another, one with a quote, and two with the wildcards of LIKE.
    const char* names[] = {"Oui", "oui", "Ouistiti", "l'un", "50%", "5_%"};
    for (uint32_t i = 0; i < 6; ++i) {
        TypeValue row;
        row.SetTableId(TableId::From(1));
        // Counts down from 4294967295 while the value id counts up from 2147483648, so each pair
        // is unique and stays above the signed 32-bit range.
        row.SetSubTableIndex(SubTableIndex::From(4294967295u - i));
        row.SetValueId(TableValueId::From(2147483648u + i));
        row.SetName(WindowText(names[i]));
        row.Save(false);
    }
    struct Case {
        const char* name;
        uint32_t found;
    };
    // With LIKE, "Oui%" would find "Oui" and "Ouistiti", and "5_%" would find "50%" as well as
    // itself. The expected 0 and 1 hold only for a plain comparison.
    const Case cases[] = {{"Oui", 1}, {"OUI", 0}, {"Ou", 0}, {"Oui%", 0}, {"l'un", 1}, {"50%", 1}, {"5%", 0}, {"5_%", 1}};
    for (const Case& c : cases) {
        const auto found = TypeValue::GetByName(WindowText(c.name), kWindowDefault);
        // Ends the test when the count is wrong, so that element 0 is not read from an empty
        // result.
        ASSERT_EQ(found.GetSize(), c.found) << c.name;
        if (c.found == 1) {
            EXPECT_STREQ(found.GetElement(0).Name.GetCString(), c.name);
        }
    }
    // The first name, "Oui", has i = 0 and so the two starting numbers. Its sub-table was never
    // set, which is why 0 finds it.
    const auto entry = TypeValue::GetByTableEntry(TableId::From(1), SubTableId::From(0), SubTableIndex::From(4294967295u),
                                                  TableValueId::From(2147483648u), kWindowDefault);
    ASSERT_EQ(entry.GetSize(), 1u);
    EXPECT_STREQ(entry.GetElement(0).Name.GetCString(), "Oui");
    EXPECT_EQ(entry.GetElement(0).SubTableIndex.Val(), 4294967295u);
    // Read by the other connection, so the column itself holds the large positive number. A
    // conversion in the class cannot hide a negative one.
    EXPECT_EQ(Admin().Value("SELECT max(\"SubTableIndex\") FROM \"ConfigurableWindowTableTypeTableValue\""), "4294967295");

    DataValue fresh;
    EXPECT_EQ(fresh.GetTableEntry_BV().GetValue(), 1);
    fresh.SetValueId(TableValueId::From(4294967295u));
    fresh.SetTableEntry_CEID(Int32(8));
    fresh.SetValue(WindowText("Rouge"));
    fresh.Save(false);
    // The 1 and -1 are the starting values of a new row's reference; the test sets only its last
    // part, 8.
    const auto values = DataValue::GetByTableEntry(TableValueId::From(4294967295u), Int64(1), Int64(-1), Int32(8), kWindowDefault);
    ASSERT_EQ(values.GetSize(), 1u);
    EXPECT_STREQ(values.GetElement(0).Value.GetCString(), "Rouge");
    // The same owner with another value id finds nothing, so ValueId is part of the match.
    EXPECT_EQ(DataValue::GetByTableEntry(TableValueId::From(0), Int64(1), Int64(-1), Int32(8), kWindowDefault).GetSize(), 0u);
}

// Cells that do not read as their column's type raise the type's exception out of the query,
// which leaves its trace line; an empty text in a number column reads as 0.
TEST_F(RemoteWindowTablesTest, UnparsableCellsRaise)
{
    // windowId and isForSearch are pieces of SQL with their own quotes, set as they stand into the
    // text of the view.
    struct Case {
        const char* what;
        const char* windowId;
        const char* isForSearch;
        const char* description;  // null: no exception, the record reads
    };
    // Each failing case has one bad cell beside a good one, so the description shows which cell
    // was refused. '12a' must not be read as 12, and 'tt' must not pass for the accepted 't'.
    const Case cases[] = {
        {"empty window id", "''", "'1'", "cannot convert to int32 value"},
        {"window id with letters", "'12a'", "'1'", "cannot convert to int32 value"},
        {"flag of two letters", "'3'", "'tt'", "Bool::operator=(MyString) cannot convert to bool value (tt) (size 2)"},
        {"readable row", "'3'", "'t'", nullptr},
    };
    Admin().Run("ALTER TABLE \"ConfigurableWindowWindowType\" RENAME TO \"WindowTypeSaved\"");
    for (const Case& c : cases) {
        // Stands in for the table and gives the columns as text, which a typed column would not
        // allow. SelectorId_BV is empty in each case, and the readable row expects it as 0,
        // although an empty window id raises.
        Admin().Run(std::string("CREATE VIEW \"ConfigurableWindowWindowType\" AS SELECT 5 AS entry_id, ") + c.windowId +
                    "::text AS \"WindowId\", 'x'::text AS \"Name\", " + c.isForSearch +
                    "::text AS \"IsForSearch\", 0 AS \"MainTableId\", 0 AS \"DisplayOrder\", 0 AS \"SelectorType\", "
                    "''::text AS \"SelectorId_BV\", -1 AS \"SelectorId_CID\", -1 AS \"SelectorId_CEID\"");
        try {
            const auto all = WindowType::GetAll(kWindowDefault);
            // Reaching this line means the query did not throw, which is right only for the case
            // without a description.
            EXPECT_EQ(c.description, nullptr) << c.what << ": no exception";
            ASSERT_EQ(all.GetSize(), 1u);
            EXPECT_EQ(all.GetElement(0).WindowId.Val(), 3);
            EXPECT_EQ(all.GetElement(0).SelectorId_BV.GetValue(), 0);
        } catch (const MyException& e) {
            // The reverse check: an exception in the readable case ends the test and shows its
            // text, before a null description could be compared as a string.
            ASSERT_NE(c.description, nullptr) << c.what << ": " << e.GetDescription().GetCString();
            EXPECT_STREQ(e.GetDescription().GetCString(), c.description) << c.what;
            const auto lines = TraceLines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), "PgConfigurableWindowWindowTypeAccess::GetAll : unknown error"),
                      lines.end()) << c.what;
        }
        // The next turn creates a view of the same name, which would fail while this one exists.
        Admin().Run("DROP VIEW \"ConfigurableWindowWindowType\"");
    }
    // The renamed table gets its name back for the tests that follow in the same database.
    Admin().Run("ALTER TABLE \"WindowTypeSaved\" RENAME TO \"ConfigurableWindowWindowType\"");
}

}  // namespace
