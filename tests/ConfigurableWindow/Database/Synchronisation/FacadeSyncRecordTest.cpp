// The synchronisation of the record tables (record heads, the four field banks, choice
// entries and their values) and of the relation tables against the model server: their
// messages byte for byte, the change logs of rows the server overrides, a bad restore list,
// and a record with its choices and a relation restored into a second, empty cache.

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/thread.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"
#include "Utilities/Base64.h"
#include "tests/ConfigurableWindow/Database/FacadeValueSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/FacadeSyncTestFixture.h"

using namespace SyncTest;

namespace {

using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableValueId;
using Head = ConfigurableWindowTableDataAccess;
using TextBank = ConfigurableWindowTableDataTextAccessImpl;
using PhoneticBank = ConfigurableWindowTableDataPhoneticTextAccessImpl;
using LinkBank = ConfigurableWindowTableDataTableAccessImpl;
using BufferBank = ConfigurableWindowTableDataBufferAccessImpl;
using Content = ConfigurableWindowTableContentAccess;
using Values = ConfigurableWindowTableDataTableValueAccess;
using Relation = ConfigurableWindowRelationDataAccess;
using Kind = ConfigurableWindowRelationTypeAccess;

SubTableIndex Index(uint32_t n) { return SubTableIndex::From(n); }

// --- Messages 8, 10 and 2 of each table ------------------------------------------------------

// The rows a case's row refers to: a record head and a choice entry.
struct Targets {
    DbId head;
    DbId entry;
};

struct MessageCase {
    const char* name;
    int32_t table;
    // Makes the row through its facade (a new row, saved); its local id.
    int32_t (*make)(const Targets&);
    // Changes the row through its facade.
    void (*change)(const DbId& row, const Targets&);
    // The column texts on the wire as made and as changed; "{head}" and "{entry}" stand for
    // the targets' local ids (their client entry ids here).
    std::vector<std::string> made;
    std::vector<std::string> changed;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// Saves a new row; its local id.
template <class Facade>
int32_t Saved(Facade& row)
{
    row.Save(true);
    DbId id;
    if constexpr (requires { row.GetConfigurableWindowTableDataID(); })
        id = row.GetConfigurableWindowTableDataID();
    else if constexpr (requires { row.GetConfigurableWindowTableDataTextID(); })
        id = row.GetConfigurableWindowTableDataTextID();
    else if constexpr (requires { row.GetConfigurableWindowTableDataPhoneticTextID(); })
        id = row.GetConfigurableWindowTableDataPhoneticTextID();
    else if constexpr (requires { row.GetConfigurableWindowTableDataTableID(); })
        id = row.GetConfigurableWindowTableDataTableID();
    else if constexpr (requires { row.GetConfigurableWindowTableDataBufferID(); })
        id = row.GetConfigurableWindowTableDataBufferID();
    else if constexpr (requires { row.GetConfigurableWindowTableContentID(); })
        id = row.GetConfigurableWindowTableContentID();
    else if constexpr (requires { row.GetConfigurableWindowTableDataTableValueID(); })
        id = row.GetConfigurableWindowTableDataTableValueID();
    else if constexpr (requires { row.GetConfigurableWindowRelationTypeID(); })
        id = row.GetConfigurableWindowRelationTypeID();
    else
        id = row.GetConfigurableWindowRelationDataID();
    return id.GetId();
}

const MessageCase kMessageCases[] = {
    {"RecordHead", 9,
     [](const Targets&) {
         Head row;
         row.SetTableId(TableId::From(-21));
         return Saved(row);
     },
     [](const DbId& id, const Targets&) {
         Head row(id);
         row.SetTableId(TableId::From(2147483647));
         row.Save(true);
     },
     {"-21"},
     {"2147483647"}},
    {"TextBank", 10,
     [](const Targets& t) {
         TextBank row;
         row.SetTableDataID(t.head);
         row.SetTableId(TableId::From(21));
         row.SetSubTableId(SubTableId::From(3));
         row.SetTextEntries("Dupont", Index(0));
         row.SetTextEntries("Caf\xE9 'q' \\", Index(9));
         return Saved(row);
     },
     [](const DbId& id, const Targets&) {
         TextBank row(id);
         row.SetTextEntries("Durand", Index(0));
         row.Save(true);
     },
     {"5", "100", "{head}", "21", "3", "Dupont", "", "", "", "", "", "", "", "", "Caf\xC3\xA9 'q' \\"},
     {"5", "100", "{head}", "21", "3", "Durand", "", "", "", "", "", "", "", "", "Caf\xC3\xA9 'q' \\"}},
    // The phonetic keys the schema computes stay at home.
    {"PhoneticBank", 11,
     [](const Targets& t) {
         PhoneticBank row;
         row.SetTableDataID(t.head);
         row.SetTableId(TableId::From(21));
         row.SetSubTableId(SubTableId::From(1));
         row.SetPhoneticTextEntries("Martin", Index(0));
         row.SetPhoneticTextEntries("\xE9l\xE8ve", Index(4));
         return Saved(row);
     },
     [](const DbId& id, const Targets&) {
         PhoneticBank row(id);
         row.SetPhoneticTextEntries("Martine", Index(0));
         row.Save(true);
     },
     {"5", "100", "{head}", "21", "1", "Martin", "", "", "", "\xC3\xA9l\xC3\xA8ve"},
     {"5", "100", "{head}", "21", "1", "Martine", "", "", "", "\xC3\xA9l\xC3\xA8ve"}},
    // Empty references travel as their defaults.
    {"LinkBank", 12,
     [](const Targets& t) {
         LinkBank row;
         row.SetTableDataID(t.head);
         row.SetTableId(TableId::From(21));
         row.SetSubTableId(SubTableId::From(2));
         row.SetTableEntries(t.entry, Index(0));
         row.SetTableEntries(t.entry, Index(4));
         return Saved(row);
     },
     [](const DbId& id, const Targets& t) {
         LinkBank row(id);
         row.SetTableEntries(t.entry, Index(2));
         row.SetTableEntries(DbId(DbId::NEW_ID), Index(4));
         row.Save(true);
     },
     {"5", "100", "{head}", "21", "2", "5", "100", "{entry}", "1", "-1", "-1", "1", "-1", "-1", "1", "-1", "-1", "5",
      "100", "{entry}"},
     {"5", "100", "{head}", "21", "2", "5", "100", "{entry}", "1", "-1", "-1", "5", "100", "{entry}", "1", "-1", "-1",
      "-1", "-1", "-1"}},
    // The buffer in bytea escapes: a backslash doubled, other bytes outside printable ASCII
    // in three octal digits.
    {"BufferBank", 13,
     [](const Targets& t) {
         BufferBank row;
         row.SetTableDataID(t.head);
         row.SetTableId(TableId::From(21));
         row.SetSubTableId(SubTableId::From(0));
         row.SetBufferEntries(Bytes(std::string("\0A\\\xFF'", 5)), Index(0));
         return Saved(row);
     },
     [](const DbId& id, const Targets&) {
         BufferBank row(id);
         row.SetBufferEntries(Bytes("\x01\x7F~ "), Index(0));
         row.Save(true);
     },
     {"5", "100", "{head}", "21", "0", "\\000A\\\\\\377'"},
     {"5", "100", "{head}", "21", "0", "\\001\\177~ "}},
    {"ChoiceEntry", 8,
     [](const Targets&) {
         Content row;
         row.SetTableId(TableId::From(2));
         row.SetSubTableId(SubTableId::From(1));
         row.SetSubTableIndex(Index(4294967295u));
         row.SetName("Rouge vif");
         row.SetValue("r\xE9");
         row.SetDisplayOrder(Int32(-3));
         return Saved(row);
     },
     [](const DbId& id, const Targets&) {
         Content row(id);
         row.SetDisplayOrder(Int32(7));
         row.Save(true);
     },
     {"2", "1", "4294967295", "Rouge vif", "r\xC3\xA9", "-3"},
     {"2", "1", "4294967295", "Rouge vif", "r\xC3\xA9", "7"}},
    {"EntryValue", 5,
     [](const Targets& t) {
         Values row;
         row.SetValueId(TableValueId::From(4294967295u));
         row.SetTableEntry(t.entry);
         row.SetValue("#f00");
         return Saved(row);
     },
     [](const DbId& id, const Targets&) {
         Values row(id);
         row.SetValue("rouge \"vif\"");
         row.Save(true);
     },
     {"4294967295", "5", "100", "{entry}", "#f00"},
     {"4294967295", "5", "100", "{entry}", "rouge \"vif\""}},
    {"RelationType", 7,
     [](const Targets&) {
         Kind row;
         row.SetRelationId(RelationId::From(4));
         row.SetTable1Id(TableId::From(21));
         row.SetTable2Id(TableId::From(-22));
         row.SetRelationType(RelationType::From(1));
         row.SetXmlDisplayData("<r a='1'/>");
         row.SetRelationFromName("parent");
         row.SetRelationToName("enfant \xE9");
         return Saved(row);
     },
     [](const DbId& id, const Targets&) {
         Kind row(id);
         row.SetRelationToName("fils");
         row.Save(true);
     },
     {"4", "21", "-22", "1", "<r a='1'/>", "parent", "enfant \xC3\xA9"},
     {"4", "21", "-22", "1", "<r a='1'/>", "parent", "fils"}},
    {"Relation", 14,
     [](const Targets& t) {
         Relation row;
         row.SetRelationId(RelationId::From(4));
         row.SetTable1(t.head);
         return Saved(row);
     },
     [](const DbId& id, const Targets& t) {
         Relation row(id);
         row.SetTable2(t.head);
         row.Save(true);
     },
     {"4", "5", "100", "{head}", "1", "-1", "-1"},
     {"4", "5", "100", "{head}", "5", "100", "{head}"}},
};

class RecordMessages : public FacadeSyncBuilderTest, public ::testing::WithParamInterface<MessageCase> {
protected:
    std::string Texts(const std::vector<std::string>& texts) const
    {
        std::string bytes;
        for (std::string text : texts) {
            for (const auto& [name, id] : {std::pair{"{head}", targets.head}, std::pair{"{entry}", targets.entry}})
                if (text == name)
                    text = std::to_string(id.GetId());
            bytes += EncodedText(text);
        }
        return bytes;
    }
    // The message `type` of the case's table whose 32-bit field at `offset` is `id`.
    std::string Message(const std::vector<ModelMessage>& messages, uint32_t type, size_t offset, int32_t id) const
    {
        std::vector<std::string> found;
        for (const ModelMessage& m : OfTable(messages, GetParam().table))
            if (m.type == type && m.bytes.size() >= offset + 4 && m.bytes.substr(offset, 4) == LE(id, 4))
                found.push_back(m.bytes);
        EXPECT_EQ(found.size(), 1u) << "message " << type;
        return found.empty() ? std::string() : found[0];
    }
    ModelRow Held(ModelStore& in, int32_t id) const
    {
        for (const ModelRow& row : in.Rows(GetParam().table))
            if (row.insertedClientEntryId == id)
                return row;
        ADD_FAILURE() << "the server has no row " << id;
        return {};
    }

    Targets targets;
};

// A row made, changed and pushed back through each table's facade travels as the table's
// column texts: numbers as the cache holds them, references as their three numbers, texts in
// UTF-8, the buffer escaped; message 2 writes the row object's values in the same forms.
TEST_P(RecordMessages, NewChangedAndPushedRowsByteForByte)
{
    const MessageCase& c = GetParam();
    FirstSync();
    {
        Head head;
        head.SetTableId(TableId::From(21));
        targets.head = DbId(Saved(head));
        Content entry;
        entry.SetName("Rouge");
        targets.entry = DbId(Saved(entry));
    }
    const int32_t id = c.make(targets);
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Message(observed.refreshMessages, 8, 8, id),
              LE(100, 8) + LE(id, 4) + LE(0, 4) + LE(5, 8) + LE(100, 8) + LE(id, 4) + Texts(c.made));

    const ModelRow added = Held(store, id);
    c.change(DbId(id), targets);
    observed = ModelObserved();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Message(observed.refreshMessages, 10, 0, id),
              LE(id, 4) + LE(added.dbSyncId, 8) + LE(5, 8) + LE(5, 8) + LE(added.lastModifiedTimeStamp, 8) +
                  Texts(c.changed));

    // A server that lost the row gets it back from the restore.
    const ModelRow modified = Held(store, id);
    ModelStore lost;
    observed = ModelObserved();
    script.answer = 1;
    ASSERT_EQ(Run(false, lost), 0);
    EXPECT_EQ(Message(observed.restoreMessages, 2, 24, id),
              LE(added.dbSyncId, 8) + LE(5, 8) + LE(100, 8) + LE(id, 4) + LE(0, 1) + LE(5, 8) +
                  LE(modified.lastModifiedTimeStamp, 8) + LE(5, 8) + LE(100, 8) + LE(id, 4) + Texts(c.changed));
}

INSTANTIATE_TEST_SUITE_P(Tables, RecordMessages, ::testing::ValuesIn(kMessageCases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// --- The change log of an overridden row ----------------------------------------------------

struct LogItem {
    const char* label;  // the column, with the label rule's word where it applies
    const char* local;  // the texts whose Base64 forms the line holds
    const char* server;
};

struct OverrideCase {
    const char* name;
    int32_t table;
    const char* sqlTable;
    const char* className;
    // The local row's data columns and their SQL values.
    const char* columns;
    const char* values;
    // The server's column texts.
    std::vector<std::string> server;
    std::vector<LogItem> items;
    // An expression over the row after the run, and its value.
    const char* after;
    const char* expected;
};

void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.name; }

const OverrideCase kOverrideCases[] = {
    // References take the server's value without a line.
    {"RecordHead", 9, "ConfigurableWindowTableData", "ConfigurableWindowTableDataAccess", "TableId", "21", {"22"},
     {{"TableId", "21", "22"}}, "TableId", "22"},
    {"TextBank", 10, "ConfigurableWindowTableDataText", "ConfigurableWindowTableDataTextAccessImpl",
     "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, TextEntries_0, TextEntries_1, "
     "TextEntries_2, TextEntries_3, TextEntries_4, TextEntries_5, TextEntries_6, TextEntries_7, TextEntries_8, "
     "TextEntries_9",
     "5, 100, 30, 2, 3, 'abc', 'longer local', '', '', '', '', '', '', '', 'same'",
     {"6", "101", "31", "2", "4", "abcde", "short", "", "", "", "", "", "", "", "same"},
     {{"SubTableId", "3", "4"},
      {"TextEntries_0 (take server)", "'abc'", "'abcde'"},
      {"TextEntries_1 (keep local)", "'longer local'", "'short'"}},
     "TableDataID_BV || ',' || TableDataID_CID || ',' || TableDataID_CEID || ',' || SubTableId || ',' || "
     "TextEntries_0 || ',' || TextEntries_1 || ',' || DbSyncLocallyModified",
     "6,101,31,4,abcde,longer local,1"},
    {"PhoneticBank", 11, "ConfigurableWindowTableDataPhoneticText", "ConfigurableWindowTableDataPhoneticTextAccessImpl",
     "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, PhoneticTextEntries_0, "
     "PhoneticTextEntries_1, PhoneticTextEntries_2, PhoneticTextEntries_3, PhoneticTextEntries_4",
     "5, 100, 30, 2, 3, 'Martin', '', '', '', 'it''s'",
     {"5", "100", "32", "7", "3", "Martin", "", "", "", "it's more"},
     {{"TableId", "2", "7"}, {"PhoneticTextEntries_4 (take server)", "'it''s'", "'it''s more'"}},
     "TableDataID_CEID || ',' || TableId || ',' || PhoneticTextEntries_4 || ',' || DbSyncLocallyModified",
     "32,7,it's more,0"},
    // Numbers as decimal text, the buffer as its SQL literal.
    {"BufferBank", 13, "ConfigurableWindowTableDataBuffer", "ConfigurableWindowTableDataBufferAccessImpl",
     "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, BufferEntries_0",
     "5, 100, 30, 2, 3, X'01025C'", {"5", "100", "31", "4", "3", "\\377\\000"},
     {{"TableId", "2", "4"}, {"BufferEntries_0", "X'01025C'", "X'FF00'"}},
     "TableDataID_CEID || ',' || TableId || ',' || hex(BufferEntries_0)", "31,4,FF00"},
    {"ChoiceEntry", 8, "ConfigurableWindowTableContent", "ConfigurableWindowTableContentAccess",
     "TableId, SubTableId, SubTableIndex, Name, Value, DisplayOrder", "2, 1, 0, 'Rouge', 'r', 5",
     {"2", "1", "4294967295", "Rouge vif", "r", "-5"},
     {{"SubTableIndex", "0", "4294967295"}, {"Name", "'Rouge'", "'Rouge vif'"}, {"DisplayOrder", "5", "-5"}},
     "SubTableIndex || ',' || Name || ',' || DisplayOrder", "4294967295,Rouge vif,-5"},
    {"EntryValue", 5, "ConfigurableWindowTableDataTableValue", "ConfigurableWindowTableDataTableValueAccess",
     "ValueId, TableEntry_BV, TableEntry_CID, TableEntry_CEID, Value", "4294967295, 5, 100, 40, 'a'",
     {"3", "5", "100", "41", "b"},
     {{"ValueId", "4294967295", "3"}, {"Value", "'a'", "'b'"}},
     "ValueId || ',' || TableEntry_CEID || ',' || Value", "3,41,b"},
    // Every one of the seven columns differs: seven lines, texts as their quoted literals.
    {"RelationType", 7, "ConfigurableWindowRelationType", "ConfigurableWindowRelationTypeAccess",
     "RelationId, Table1Id, Table2Id, RelationType, XmlDisplayData, RelationFromName, RelationToName",
     "1, 2, 3, 4, '<a/>', 'p''s', 'enfant'",
     {"11", "12", "-13", "14", "<b x='1'/>", "m\xC3\xA8re", "fille's"},
     {{"RelationId", "1", "11"},
      {"Table1Id", "2", "12"},
      {"Table2Id", "3", "-13"},
      {"RelationType", "4", "14"},
      {"XmlDisplayData", "'<a/>'", "'<b x=''1''/>'"},
      {"RelationFromName", "'p''s'", "'m\xE8re'"},
      {"RelationToName", "'enfant'", "'fille''s'"}},
     "RelationId || ',' || Table2Id || ',' || RelationFromName || ',' || RelationToName", "11,-13,m\xE8re,fille's"},
    {"Relation", 14, "ConfigurableWindowRelationData", "ConfigurableWindowRelationDataAccess",
     "RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID", "4, 5, 100, 30, 1, -1, -1",
     {"6", "5", "100", "31", "5", "100", "32"},
     {{"RelationId", "4", "6"}},
     "RelationId || ',' || Table1_CEID || ',' || Table2_BV || ',' || Table2_CID || ',' || Table2_CEID",
     "6,31,5,100,32"},
};

class OverrideLog : public FacadeSyncBuilderTest, public ::testing::WithParamInterface<OverrideCase> {};

// An update the server overrides takes the server's values and logs each differing column
// in Base64 (number texts, the SQL literals of texts and buffers); the references are taken
// without a line.
TEST_P(OverrideLog, TakesTheServerValuesAndLogsTheDifferences)
{
    const OverrideCase& c = GetParam();
    FirstSync();
    DbSyncError::GetAllErrors();
    ModelRow held;
    held.dbSyncId = 96;
    held.insertedBackupVersion = 5;
    held.texts = c.server;
    store.Put(c.table, held);
    CacheExecute(std::string("INSERT INTO ") + c.sqlTable + " (" + c.columns +
                 ", DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, "
                 "DbSyncDeleted, DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, "
                 "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
                 "DbSyncFKClientUniqueId, DbSyncFKClientEntryId) VALUES (" +
                 c.values + ", 96, 5, 100, 1, 0, 0, 5, 10, 0, 0, 1, 5, 100, 1)");
    script.answer = 0;
    script.modifyStatus = 1;
    ASSERT_EQ(Run(), 0);
    MyString expected("%s (96) : <ul>", c.className);
    for (const LogItem& item : c.items)
        expected.Append("<li>%s : %s ==> %s</li>", item.label, Base64::EncodeStr(MyString("%s", item.local)).GetCString(),
                        Base64::EncodeStr(MyString("%s", item.server)).GetCString());
    expected << "</ul>";
    const MyArray<MyString> logs = DbSyncError::GetAllErrors();
    ASSERT_EQ(logs.GetSize(), 1u);
    EXPECT_STREQ(logs.GetElement(0).GetCString(), expected.GetCString());
    EXPECT_EQ(CacheValue(std::string("SELECT ") + c.after + " FROM " + c.sqlTable + " WHERE DbSyncID = 96"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, OverrideLog, ::testing::ValuesIn(kOverrideCases),
                         [](const ::testing::TestParamInfo<OverrideCase>& info) { return std::string(info.param.name); });

// --- A bad restore list -----------------------------------------------------------------------

// A relation-data list with a bad marker ends the restore phase (not the refresh phase, which
// has not begun): the run ends as a protocol violation, nothing of the restore is kept.
TEST_F(FacadeSyncBuilderTest, ABadMarkerInTheRelationListEndsTheRestore)
{
    FirstSync();
    ModelRow row;
    row.insertedClientUniqueId = 77;
    row.insertedClientEntryId = 3;
    row.texts = {"9"};
    store.Add(9, row);
    script.fault = ModelScript::Fault::kBadMarker;
    script.faultTable = 14;
    EXPECT_EQ(Run(), DbSync::SYNC_PROTOCOL_VIOLATION);
    EXPECT_TRUE(observed.clientClosed);
    EXPECT_EQ(CacheValue("SELECT COUNT(*) FROM ConfigurableWindowTableData"), "0");
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(14).GetValue(), -1);
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(9).GetValue(), -1);
}

// --- A record, its choices and a relation in a second cache ------------------------------------

constexpr int32_t kValueId = 3;

// What the cache holds of the records of record types 21 and 22, read through the facades
// only. A reference is shown by the row its local id names among the rows the queries give
// (never through a getter, which would translate a synchronised identity on its own), so the
// text compares between caches whose local ids differ.
std::string DumpRecords()
{
    std::ostringstream out;
    std::map<int32_t, std::string> records, choices;
    std::vector<std::pair<int32_t, DbId>> heads;
    for (int32_t type : {21, 22}) {
        const auto ofType = Head::GetAll(TableId::From(type));
        for (uint32_t h = 0; h < ofType.GetSize(); ++h) {
            records[ofType.GetElement(h).Id.GetId()] = std::to_string(type);
            heads.emplace_back(type, ofType.GetElement(h).Id);
        }
    }
    const auto entries = Content::GetAll(TableId::From(2), SubTableId::From(1), Index(0));
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        choices[entries.GetElement(i).Id.GetId()] = entries.GetElement(i).Name.GetCString();
    auto named = [](const std::map<int32_t, std::string>& rows, const DbId& reference) {
        const auto found = rows.find(reference.GetId());
        return found != rows.end() ? found->second : "row " + std::to_string(reference.GetId()) + "?";
    };
    auto headOf = [&](const DbId& reference) { return named(records, reference); };
    for (const auto& [type, head] : heads) {
        out << "record " << type << "\n";
        const auto texts = TextBank::GetByTableDataID(head, SubTableId::From(0));
        for (uint32_t i = 0; i < texts.GetSize(); ++i) {
            TextBank bank(texts.GetElement(i).Id);
            out << "  texts of " << headOf(bank.GetTableDataID()) << ":";
            for (uint32_t e = 0; e < 10; ++e)
                out << " [" << bank.GetTextEntries(Index(e)).GetCString() << "]";
            out << "\n";
        }
        const auto phonetics = PhoneticBank::GetByTableDataID(head, SubTableId::From(0));
        for (uint32_t i = 0; i < phonetics.GetSize(); ++i) {
            PhoneticBank bank(phonetics.GetElement(i).Id);
            out << "  phonetic texts of " << headOf(bank.GetTableDataID()) << ":";
            for (uint32_t e = 0; e < 5; ++e)
                out << " [" << bank.GetPhoneticTextEntries(Index(e)).GetCString() << "]";
            // The key the cache computes itself (never sent).
            out << " key " << CacheValue("SELECT PhoneticTextEntries_2_phonetics FROM ConfigurableWindowTableDataPhoneticText "
                                         "WHERE entry_id = " + std::to_string(phonetics.GetElement(i).Id.GetId()));
            out << "\n";
        }
        const auto links = LinkBank::GetByTableDataID(head, SubTableId::From(0));
        for (uint32_t i = 0; i < links.GetSize(); ++i) {
            LinkBank bank(links.GetElement(i).Id);
            out << "  choices of " << headOf(bank.GetTableDataID()) << ":";
            for (uint32_t e = 0; e < 5; ++e) {
                const DbId entry = bank.GetTableEntries(Index(e));
                out << " [" << (entry.GetLocalId() == -1 ? "" : named(choices, entry)) << "]";
            }
            out << "\n";
        }
        const auto buffers = BufferBank::GetByTableDataID(head, SubTableId::From(0));
        for (uint32_t i = 0; i < buffers.GetSize(); ++i) {
            BufferBank bank(buffers.GetElement(i).Id);
            out << "  buffer of " << headOf(bank.GetTableDataID()) << ": "
                << bank.GetBufferEntries(Index(0)).ToDbString(SQLITE_STATEMENT).GetCString() << "\n";
        }
    }
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const auto& entry = entries.GetElement(i);
        out << "choice " << entry.Name.GetCString() << " = " << entry.Value.GetCString() << " ("
            << entry.DisplayOrder.GetValue() << ")";
        const auto values = Values::GetByTableEntry(TableValueId::From(kValueId), entry.Id);
        for (uint32_t v = 0; v < values.GetSize(); ++v) {
            Values value(values.GetElement(v).Id);
            out << " value " << value.GetValue().GetCString() << " of " << named(choices, value.GetTableEntry());
        }
        out << "\n";
    }
    const auto kinds = Kind::GetAll();
    for (uint32_t i = 0; i < kinds.GetSize(); ++i) {
        const auto& kind = kinds.GetElement(i);
        out << "relation type " << kind.RelationId.Val() << " " << kind.Table1Id.Val() << " -> " << kind.Table2Id.Val()
            << " " << kind.RelationFromName.GetCString() << "/" << kind.RelationToName.GetCString() << "\n";
    }
    const auto relations = Relation::GetAll(RelationId::From(4));
    for (uint32_t i = 0; i < relations.GetSize(); ++i) {
        Relation relation(relations.GetElement(i).Id);
        out << "relation " << relation.GetRelationId().Val() << " " << headOf(relation.GetTable1()) << " -> "
            << headOf(relation.GetTable2()) << "\n";
    }
    return out.str();
}

// Counts the added rows its facade announces.
struct AddedRows {
    template <class Record>
    static void Count(void* data, void* self)
    {
        if (static_cast<const Record*>(data)->Kind == 0)
            ++static_cast<AddedRows*>(self)->count;
    }
    int count = 0;
};

// The second client: its local ids start far from the first cache's, so that a reference
// taken for a local id would name no row.
class RecordSecondClient : public FacadeSyncBuilderTest {
protected:
    void PrepareCache(SQLiteDataBase& creator) override
    {
        int32_t start = 1000;
        for (const char* table : {"ConfigurableWindowTableData", "ConfigurableWindowTableDataText",
                                  "ConfigurableWindowTableDataPhoneticText", "ConfigurableWindowTableDataTable",
                                  "ConfigurableWindowTableDataBuffer", "ConfigurableWindowTableContent",
                                  "ConfigurableWindowTableDataTableValue", "ConfigurableWindowRelationType",
                                  "ConfigurableWindowRelationData"}) {
            creator.Execute(MyString("DELETE FROM sqlite_sequence WHERE name = '%s'", table));
            creator.Execute(MyString("INSERT INTO sqlite_sequence (name, seq) VALUES ('%s', %d)", table, start));
            start += 1000;
        }
    }
};

// Restores its empty cache, with listeners on the tables whose rows arrive before the rows
// they name, and writes what it holds.
TEST_F(RecordSecondClient, DISABLED_RestoresTheRecord)
{
    SecondClient_t where;
    if (!SecondClient(where))
        GTEST_SKIP() << "run by FacadeSyncBuilderTest.ARecordItsChoicesAndARelationInASecondCache";
    ASSERT_EQ(DumpRecords(), "");
    AddedRows texts, relations;
    const uint32_t textListener = TextBank::RegisterClassCallback(&AddedRows::Count<TextBank::CallbackData_t>, &texts);
    const uint32_t relationListener =
        Relation::RegisterClassCallback(&AddedRows::Count<Relation::CallbackData_t>, &relations);
    ASSERT_EQ(RunAgainst(where.port, true, where.trustFile), 0);
    TextBank::UnregisterClassCallback(textListener);
    Relation::UnregisterClassCallback(relationListener);
    EXPECT_EQ(texts.count, 1);
    EXPECT_EQ(relations.count, 1);
    EXPECT_EQ(CacheValue("SELECT MIN(entry_id) FROM ConfigurableWindowTableData"), "1001");
    std::ofstream(where.output) << DumpRecords();
}

// A record (head and four banks), its choice entries and their values, and a relation
// between two records travel up from this cache and come back into an empty cache in
// another process, where every reference names the right local row. The server lists the
// record heads last, so that the banks and the relation arrive before the rows they name
// (as the values always arrive before their choice entries).
TEST_F(FacadeSyncBuilderTest, ARecordItsChoicesAndARelationInASecondCache)
{
    FirstSync();
    auto entry = [](const char* name, const char* value, int32_t order) {
        Content row;
        row.SetTableId(TableId::From(2));
        row.SetSubTableId(SubTableId::From(1));
        row.SetSubTableIndex(Index(0));
        row.SetName(name);
        row.SetValue(value);
        row.SetDisplayOrder(Int32(order));
        row.Save(true);
        const DbId id = row.GetConfigurableWindowTableContentID();
        Values valueRow;
        valueRow.SetValueId(TableValueId::From(kValueId));
        valueRow.SetTableEntry(id);
        valueRow.SetValue(MyString("%s!", value));
        valueRow.Save(true);
        return id;
    };
    const DbId green = entry("Vert", "v", 1);
    const DbId red = entry("Rouge", "r\xE9", 2);
    auto head = [](int32_t type) {
        Head row;
        row.SetTableId(TableId::From(type));
        row.Save(true);
        return row.GetConfigurableWindowTableDataID();
    };
    const DbId patient = head(21);
    const DbId doctor = head(22);
    {
        TextBank texts;
        texts.SetTableDataID(patient);
        texts.SetTableId(TableId::From(21));
        texts.SetTextEntries("Dupont", Index(0));
        texts.SetTextEntries("Caf\xE9 'q'", Index(9));
        texts.Save(true);
        PhoneticBank phonetics;
        phonetics.SetTableDataID(patient);
        phonetics.SetTableId(TableId::From(21));
        phonetics.SetPhoneticTextEntries("Martin", Index(2));
        phonetics.Save(true);
        LinkBank links;
        links.SetTableDataID(patient);
        links.SetTableId(TableId::From(21));
        links.SetTableEntries(red, Index(0));
        links.SetTableEntries(green, Index(4));
        links.Save(true);
        BufferBank buffer;
        buffer.SetTableDataID(patient);
        buffer.SetTableId(TableId::From(21));
        buffer.SetBufferEntries(Bytes(std::string("\0\\\xFF'", 4)), Index(0));
        buffer.Save(true);
        Kind kind;
        kind.SetRelationId(RelationId::From(4));
        kind.SetTable1Id(TableId::From(21));
        kind.SetTable2Id(TableId::From(22));
        kind.SetRelationType(RelationType::From(1));
        kind.SetRelationFromName("patient");
        kind.SetRelationToName("m\xE9" "decin");
        kind.Save(true);
        Relation relation;
        relation.SetRelationId(RelationId::From(4));
        relation.SetTable1(patient);
        relation.SetTable2(doctor);
        relation.Save(true);
    }
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    const std::string here = DumpRecords();
    EXPECT_EQ(here, "record 21\n"
                    "  texts of 21: [Dupont] [] [] [] [] [] [] [] [] [Caf\xE9 'q']\n"
                    "  phonetic texts of 21: [] [] [Martin] [] [] key MRTN MRTN\n"
                    "  choices of 21: [Rouge] [] [] [] [Vert]\n"
                    "  buffer of 21: X'005CFF27'\n"
                    "record 22\n"
                    "choice Vert = v (1) value v! of Vert\n"
                    "choice Rouge = r\xE9 (2) value r\xE9! of Rouge\n"
                    "relation type 4 21 -> 22 patient/m\xE9" "decin\n"
                    "relation 4 21 -> 22\n");

    // The record heads' list last.
    std::rotate(std::find(script.tables.begin(), script.tables.end(), std::pair<int32_t, uint32_t>{9, 1}),
                std::find(script.tables.begin(), script.tables.end(), std::pair<int32_t, uint32_t>{9, 1}) + 1,
                script.tables.end());
    EXPECT_EQ(RestoreInSecondClient("RecordSecondClient.DISABLED_RestoresTheRecord"), here);
}

// --- Records the windows hold --------------------------------------------------------------

// The row hold's list as a window would give it: the rows of a record whose window shows a
// text it refused; asked on the GUI thread only.
struct HeldByAWindow {
    static inline std::vector<DataBase::HeldRow_t> rows;
    static inline int asked = 0;
    static inline int askedElsewhere = 0;
    static std::vector<DataBase::HeldRow_t> List()
    {
        (wxThread::IsMain() ? asked : askedElsewhere)++;
        return rows;
    }
    // The hold itself, as the record layer's: it reads the windows, on the GUI thread only.
    static bool Holds(const char* table, const DbId& row)
    {
        if (!wxThread::IsMain())
            return false;
        for (const DataBase::HeldRow_t& held : rows)
            if (held.table == table && held.row == row)
                return true;
        return false;
    }
};

// Mended: the upload, on its own thread, flushed the live changes of a record its window
// held (a text refused beside a valid one), as the hold was asked on the GUI thread only.
// Held, the record's edit stays pending in its row object and out of the cache; once the
// window lets it go, the next upload sends it.
TEST_F(FacadeSyncBuilderTest, AnEditHeldByItsWindowStaysPendingForTheNextUpload)
{
    FirstSync();
    Head head;
    head.SetTableId(TableId::From(21));
    const DbId record(Saved(head));
    TextBank texts;
    texts.SetTableDataID(record);
    texts.SetTableId(TableId::From(21));
    texts.SetTextEntries("Dupont", Index(0));
    const int32_t id = Saved(texts);
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    const auto modifications = [&] {
        int count = 0;
        for (const ModelMessage& m : OfTable(observed.refreshMessages, 10))
            count += m.type == 10 && m.bytes.size() >= 4 && m.bytes.substr(0, 4) == LE(id, 4) ? 1 : 0;
        return count;
    };
    const std::string stored = "SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE entry_id = " +
                               std::to_string(id);

    texts.SetTextEntries("Dupontel", Index(0));
    HeldByAWindow::rows = {DataBase::HeldRow_t{"ConfigurableWindowTableDataText", DbId(id)}};
    struct Installed {
        Installed()
        {
            DataBase::SetRowHold(&HeldByAWindow::Holds);
            DataBase::SetHeldRowsLister(&HeldByAWindow::List);
        }
        ~Installed()
        {
            DataBase::SetHeldRowsLister(nullptr);
            DataBase::SetRowHold(nullptr);
        }
    } installed;
    observed = ModelObserved();
    EXPECT_EQ(Run(), 0);
    EXPECT_GT(HeldByAWindow::asked, 0);
    EXPECT_EQ(HeldByAWindow::askedElsewhere, 0);
    EXPECT_EQ(modifications(), 0) << "the held edit was uploaded";
    EXPECT_EQ(CacheValue(stored), "Dupont");
    EXPECT_STREQ(texts.GetTextEntries(Index(0)).GetCString(), "Dupontel");

    HeldByAWindow::rows.clear();
    observed = ModelObserved();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(modifications(), 1);
    EXPECT_EQ(CacheValue(stored), "Dupontel");
}

}  // namespace
