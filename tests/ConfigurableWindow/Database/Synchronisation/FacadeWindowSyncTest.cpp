// The window-definition tables' builders against the model server: the messages of each
// table byte for byte (new rows, modified rows, rows pushed by the restore), the server's
// changes stored as received (bytes, relation paths, unsigned indexes, field types with their
// flag, references to rows not there yet, the selectors' local-only data kept), a corrupt
// relation path ending the phase, and the whole meta-model restored into a second cache.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowWindowTypeAccess.h"
#include "Utilities/Base64.h"
#include "tests/ConfigurableWindow/Database/FacadeValueSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/FacadeSyncTestFixture.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"

using namespace SyncTest;

namespace {

namespace CW = ConfigurableWindow;
using Selector = ConfigurableWindowSelectorAccess;
using WindowType = ConfigurableWindowWindowTypeAccess;
using WindowEntry = ConfigurableWindowWindowEntryAccess;
using Sizer = ConfigurableWindowGUISizerAccess;
using Special = ConfigurableWindowGUISpecialEntryAccess;
using FieldEntry = ConfigurableWindowGUIEntryAccess;
using TableLink = ConfigurableWindowTableLinkEntryAccess;

constexpr int32_t kSelectors = 15, kWindowTypes = 16, kWindowEntries = 17, kSizers = 18, kSpecials = 19, kFields = 20,
                  kTableLinks = 21;

// The bytes 0x5C, 0x0A and 0xC7 among printable ones, and their escaped text.
const std::string kOddBytes("\\\n\xC7 ~", 5);
const std::string kOddText = "\\\\\\012\\307 ~";
// A path of two steps, (5, forward) and (2147483647, backward), and of one step (2147483647,
// backward); the empty path.
const std::string kTwoSteps = "25Qz5gEAAAACAAAABQAAAAH///9/AA==";
const std::string kOneStep = "25Qz5gEAAAABAAAA////fwA=";
const std::string kNoStep = "25Qz5gEAAAAAAAAA";

std::string Texts(const std::vector<std::string>& texts)
{
    std::string bytes;
    for (const std::string& text : texts)
        bytes += EncodedText(text);
    return bytes;
}

// The texts of a reference to the row `id` made by this client (5, 100).
std::vector<std::string> Own(int32_t id) { return {"5", "100", std::to_string(id)}; }
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class WindowSync : public FacadeSyncBuilderTest {
protected:
    // The local ids of a window definition made through the facades.
    struct Definition {
        int32_t selector, type, entry, root, child, special, field, link;
    };
    // A selector (with local-only data), a window type naming it, a window entry, a root sizer
    // and a sizer in it, and in that sizer a special, a field and a table-link entry, with the
    // bytes 0x5C, 0x0A, 0xC7, an accent, paths, an index above 2^31 and a flagged field type.
    static Definition MakeWindowDefinition()
    {
        Definition d;
        {
            Selector row;
            row.SetSelectorType(CW::SelectorType::From(-1));
            row.SetWindowId(CW::WindowId::From(3));
            row.SetOnlineData(Bytes(kOddBytes));
            row.SetOfflineData(Bytes("kept here"));
            row.Save(true);
            d.selector = row.GetConfigurableWindowSelectorID().GetId();
        }
        {
            WindowType row;
            row.SetWindowId(CW::WindowId::From(9));
            row.SetName("Dossier m\xE9""dical");
            row.SetIsForSearch(Bool(true));
            row.SetMainTableId(CW::TableId::From(3));
            row.SetDisplayOrder(Int32(4));
            row.SetSelectorType(CW::SelectorType::From(2));
            row.SetSelectorId(DbId(d.selector, 0));
            row.Save(true);
            d.type = row.GetConfigurableWindowWindowTypeID().GetId();
        }
        {
            WindowEntry row;
            row.SetWindowId(CW::WindowId::From(-1));
            row.SetDisplayData(Bytes(kOddBytes));
            row.Save(true);
            d.entry = row.GetConfigurableWindowWindowEntryID().GetId();
        }
        {
            Sizer row;
            row.SetWindowEntryID(DbId(d.entry, 0));
            row.SetSizerType(CW::SizerType::From(1));
            row.SetParentGUISizerID(DbId(DbId::NEW_ID));
            row.Save(true);
            d.root = row.GetConfigurableWindowGUISizerID().GetId();
            Sizer inner;
            inner.SetWindowEntryID(DbId(d.entry, 0));
            inner.SetParentGUISizerID(DbId(d.root, 0));
            inner.SetDisplayOrder(Int32(2));
            inner.Save(true);
            d.child = inner.GetConfigurableWindowGUISizerID().GetId();
        }
        {
            Special row;
            row.SetSpecialEntryType(CW::SpecialEntryType::From(4));
            row.SetWindowEntryID(DbId(d.entry, 0));
            row.SetParentGUISizerID(DbId(d.child, 0));
            row.SetDisplayOrder(Int32(1));
            row.SetDisplayData(Bytes("notebook"));
            row.Save(true);
            d.special = row.GetConfigurableWindowGUISpecialEntryID().GetId();
        }
        {
            FieldEntry row;
            row.SetParentGUISizerID(DbId(d.child, 0));
            row.SetWindowEntryID(DbId(d.entry, 0));
            row.SetNormalEntryType(CW::NormalEntryType::From(7));
            row.SetFieldRelationPath(PathOf({{5, true}, {2147483647, false}}));
            row.SetFieldTableId(CW::TableId::From(3));
            row.SetFieldSubTableId(CW::SubTableId::From(2));
            row.SetFieldSubTableIndex(CW::SubTableIndex::From(4294967295u));
            row.SetFieldType(CW::FieldType::FromRaw(1000000006));
            row.SetDisplayData(Bytes(kOddBytes));
            row.Save(true);
            d.field = row.GetConfigurableWindowGUIEntryID().GetId();
        }
        {
            TableLink row;
            row.SetTableLinkEntryType(CW::TableLinkEntryType::From(2));
            row.SetFieldRelationPath(PathOf({{2147483647, false}}));
            row.SetFieldRelationId(CW::RelationId::From(11));
            row.SetWindowEntryID(DbId(d.entry, 0));
            row.SetParentGUISizerID(DbId(d.child, 0));
            row.SetDisplayOrder(Int32(3));
            row.Save(true);
            d.link = row.GetConfigurableWindowTableLinkEntryID().GetId();
        }
        return d;
    }

    // A run whose server may end with the client gone.
    int32_t RunToFailure()
    {
        SyncTestServer server(MakeModelScript(script, store, observed));
        const int32_t status = RunAgainst(server.Port(), false, TrustFile());
        server.Finish();
        return status;
    }
};

// Each window table's row goes up as message 8 with its texts in column order (numbers as the
// cache holds them, flags as words, texts in UTF-8, paths as their Base64 text, bytes escaped),
// a change as message 10, and the restore pushes the row as message 2 with the same texts
// made from the row object. The selector's local-only data never travels.
TEST_F(WindowSync, EachWindowTablesMessagesByteForByte)
{
    FirstSync();
    const Definition d = MakeWindowDefinition();
    const int32_t selector = d.selector, type = d.type, entry = d.entry, root = d.root, child = d.child,
                  special = d.special, field = d.field, link = d.link;
    struct Table {
        int32_t number;
        int32_t id;
        std::vector<std::string> added, modified;
    };
    std::vector<Table> tables = {
        {kSelectors, selector, {"-1", "3", kOddText}, {"-1", "3", "\\000"}},
        {kWindowTypes, type, Join({{"9", "Dossier m\xC3\xA9""dical", "true", "3", "4", "2"}, Own(selector)}),
         Join({{"9", "Agenda", "true", "3", "4", "2"}, Own(selector)})},
        {kWindowEntries, entry, {"-1", kOddText}, {"-1", ""}},
        {kSizers, child, Join({Own(entry), {"0"}, Own(root), {"2", ""}}), Join({Own(entry), {"3"}, Own(root), {"2", ""}})},
        {kSpecials, special, Join({{"4"}, Own(entry), Own(child), {"1", "notebook"}}),
         Join({{"4"}, Own(entry), Own(child), {"8", "notebook"}})},
        {kFields, field, Join({Own(child), Own(entry), {"7", kTwoSteps, "3", "2", "4294967295", "1000000006", "0", kOddText}}),
         Join({Own(child), Own(entry), {"7", kTwoSteps, "3", "2", "2147483648", "1000000006", "0", kOddText}})},
        {kTableLinks, link, Join({{"2", kOneStep, "11"}, Own(entry), Own(child), {"3", ""}}),
         Join({{"2", kNoStep, "11"}, Own(entry), Own(child), {"3", ""}})},
    };
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    for (const Table& t : tables) {
        SCOPED_TRACE(t.number);
        std::string wanted;
        for (const ModelMessage& m : OfTable(observed.refreshMessages, t.number))
            if (m.type == 8 && ByteReader(m.bytes.substr(8)).I32() == t.id)
                wanted = m.bytes;
        EXPECT_EQ(wanted, LE(100, 8) + LE(t.id, 4) + LE(0, 4) + LE(5, 8) + LE(100, 8) + LE(t.id, 4) + Texts(t.added));
    }
    EXPECT_EQ(OfTable(observed.refreshMessages, kSizers).size(), 3u) << "two rows and the end";

    // One column changed on each row.
    {
        Selector row(DbId(selector, 0));
        row.SetOnlineData(Bytes(std::string(1, '\0')));
        row.SetOfflineData(Bytes("changed here"));
        WindowType(DbId(type, 0)).SetName("Agenda");
        WindowEntry(DbId(entry, 0)).SetDisplayData(Buffer());
        Sizer(DbId(child, 0)).SetSizerType(CW::SizerType::From(3));
        Special(DbId(special, 0)).SetDisplayOrder(Int32(8));
        FieldEntry(DbId(field, 0)).SetFieldSubTableIndex(CW::SubTableIndex::From(2147483648u));
        TableLink(DbId(link, 0)).SetFieldRelationPath(CW::RelationPath());
    }
    std::map<int32_t, std::vector<ModelRow>> before;
    for (const Table& t : tables)
        before[t.number] = store.Rows(t.number);
    observed = ModelObserved();
    ASSERT_EQ(Run(), 0);
    for (const Table& t : tables) {
        SCOPED_TRACE(t.number);
        const std::vector<ModelMessage> sent = OfTable(observed.refreshMessages, t.number);
        ASSERT_EQ(sent.size(), 2u);
        ModelRow held;
        for (const ModelRow& row : before[t.number])
            if (row.insertedClientEntryId == t.id)
                held = row;
        EXPECT_EQ(sent[0].type, 10u);
        EXPECT_EQ(sent[0].bytes, LE(t.id, 4) + LE(held.dbSyncId, 8) + LE(5, 8) + LE(5, 8) +
                                     LE(held.lastModifiedTimeStamp, 8) + Texts(t.modified));
    }

    // A server that lost the rows: the restore pushes each one in full.
    ModelStore lost;
    observed = ModelObserved();
    script.answer = 1;
    ASSERT_EQ(Run(false, lost), 0);
    for (const Table& t : tables) {
        SCOPED_TRACE(t.number);
        ModelRow row;
        for (const ModelRow& r : store.Rows(t.number))
            if (r.insertedClientEntryId == t.id)
                row = r;
        std::string pushed;
        for (const ModelMessage& m : OfTable(observed.restoreMessages, t.number))
            if (m.type == 2 && ByteReader(m.bytes).I64() == row.dbSyncId)
                pushed = m.bytes;
        EXPECT_EQ(pushed, LE(row.dbSyncId, 8) + LE(5, 8) + LE(100, 8) + LE(t.id, 4) + LE(0, 1) + LE(5, 8) +
                              LE(row.lastModifiedTimeStamp, 8) + LE(5, 8) + LE(100, 8) + LE(t.id, 4) + Texts(t.modified));
    }
    EXPECT_EQ(BytesOf(Selector::GetOfflineData(DbId(selector, 0))), "changed here");
}

// The server's changes are stored as they come: escaped bytes back to bytes, paths, indexes
// above 2^31, field types with their flag, references to rows this client does not have yet
// (resolved once they arrive); an existing selector keeps its local-only data, a new one gets
// it empty.
TEST_F(WindowSync, ServerChangesAreStoredAsReceived)
{
    FirstSync();
    int32_t selector;
    {
        Selector row;
        row.SetOfflineData(Bytes("mine"));
        row.Save(true);
        selector = row.GetConfigurableWindowSelectorID().GetId();
    }
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    ModelRow existing = store.Rows(kSelectors)[0];
    existing.texts = {"6", "7", kOddText};
    existing.lastModifiedTimeStamp = 9000;

    auto change = [](int64_t id, int32_t entryId, std::vector<std::string> texts) {
        ModelRow row;
        row.dbSyncId = id;
        row.insertedBackupVersion = 5;
        row.insertedClientUniqueId = 77;
        row.insertedClientEntryId = entryId;
        row.lastModifiedBackupVersion = 5;
        row.lastModifiedTimeStamp = 9100 + id;
        row.fkBackupVersion = 5;
        row.fkClientUniqueId = 77;
        row.fkClientEntryId = entryId;
        row.texts = std::move(texts);
        return row;
    };
    const std::vector<std::string> entryOf77 = {"5", "77", "30"}, sizerOf77 = {"5", "77", "40"};
    ModelRow newSelector = change(1, 20, {"1", "2", ""});
    // The field entry and the window entry it names arrive in one run, the sizer it sits in
    // never: its reference is stored and fails to resolve.
    ModelRow fieldRow = change(2, 50, Join({sizerOf77, entryOf77, {"7", kTwoSteps, "3", "2", "4294967295", "-1000000004",
                                                                   "6", kOddText}}));
    ModelRow entryRow = change(3, 30, {"9", kOddText});
    script.serverChanges[kSelectors] = {existing, newSelector};
    script.serverChanges[kFields] = {fieldRow};
    script.serverChanges[kWindowEntries] = {entryRow};
    observed = ModelObserved();
    ASSERT_EQ(Run(), 0);

    Selector mine(DbId(selector, 0));
    EXPECT_EQ(mine.GetSelectorType(), CW::SelectorType::From(6));
    EXPECT_EQ(BytesOf(mine.GetOnlineData()), kOddBytes);
    EXPECT_EQ(BytesOf(mine.GetOfflineData()), "mine");
    const DbId fromServer(false, DbId::NEW_ID, 0, 5, 77, 20);
    EXPECT_EQ(BytesOf(Selector::GetOfflineData(fromServer)), "");
    EXPECT_EQ(Selector::GetWindowId(fromServer), CW::WindowId::From(2));

    FieldEntry field(DbId(false, DbId::NEW_ID, 0, 5, 77, 50));
    EXPECT_EQ(field.GetFieldRelationPath(), PathOf({{5, true}, {2147483647, false}}));
    EXPECT_EQ(field.GetFieldSubTableIndex().Val(), 4294967295u);
    EXPECT_EQ(field.GetFieldType().RawVal(), -1000000004);
    EXPECT_EQ(BytesOf(field.GetDisplayData()), kOddBytes);
    const DbId entry = field.GetWindowEntryID();
    EXPECT_EQ(BytesOf(WindowEntry::GetDisplayData(entry)), kOddBytes);
    try {
        field.GetParentGUISizerID();
        ADD_FAILURE() << "the sizer is not here";
    } catch (const DbTableAccess::InvalidUsage& e) {
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "GetConfigurableWindowGUISizerID");
        EXPECT_STREQ(e.GetDescription().GetCString(), "Cannot get normal ID of a non-existing element");
    }
    // The sizer comes in the next run; then the reference resolves.
    script.serverChanges.clear();
    script.serverChanges[kSizers] = {change(4, 40, Join({entryOf77, {"1", "-1", "-1", "-1", "0", ""}}))};
    observed = ModelObserved();
    ASSERT_EQ(Run(), 0);
    const DbId sizer = field.GetParentGUISizerID();
    EXPECT_EQ(Sizer(sizer).GetWindowEntryID().GetId(), entry.GetId());
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(kSizers).GetValue(), 9104);
}

// A relation path that is not one whole path ends the phase: nothing of the run is kept.
TEST_F(WindowSync, ACorruptRelationPathEndsThePhase)
{
    FirstSync();
    for (const std::string& path : {std::string("25Qz5gEAAAABAAAA"), std::string("not a path")}) {
        SCOPED_TRACE(path);
        ModelRow row;
        row.dbSyncId = 5;
        row.insertedBackupVersion = 5;
        row.insertedClientUniqueId = 77;
        row.insertedClientEntryId = 60;
        row.lastModifiedBackupVersion = 5;
        row.lastModifiedTimeStamp = 9500;
        row.texts = {"2", path, "11", "1", "-1", "-1", "1", "-1", "-1", "0", ""};
        script.answer = 0;
        script.serverChanges[kTableLinks] = {row};
        EXPECT_EQ(RunToFailure(), DbSync::SYNC_UNEXPECTED_FAILURE);
        EXPECT_EQ(TableLink::Cache::SearchAllEntries(Int64(-1), TableLink::Cache::DefaultDbPath).GetSize(), 0u);
        EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(kTableLinks).GetValue(), -1);
    }
}

// An update the server overrides takes the server's values: its log names the columns that
// differ, each value as the Base64 form of its text (paths and labels quoted, flags as
// statement texts, identifiers in decimal), never a reference, and never a field type that
// differs only in its save-history flag, which still takes the server's number.
TEST_F(WindowSync, OverriddenWindowRowsLogWhatDiffersButNeverTheirReferences)
{
    FirstSync();
    const Definition d = MakeWindowDefinition();
    int32_t otherSizer, otherSelector;
    {
        Sizer sizer;
        sizer.SetWindowEntryID(DbId(d.entry, 0));
        sizer.Save(true);
        otherSizer = sizer.GetConfigurableWindowGUISizerID().GetId();
        Selector selector;
        selector.Save(true);
        otherSelector = selector.GetConfigurableWindowSelectorID().GetId();
    }
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    {
        FieldEntry field(DbId(d.field, 0));
        field.SetParentGUISizerID(DbId(otherSizer, 0));
        field.SetFieldType(CW::FieldType::FromRaw(5));  // 1000000006 without its flag
        field.SetFieldRelationPath(PathOf({{2147483647, false}}));
        field.SetFieldSubTableIndex(CW::SubTableIndex::From(3));
        WindowType type(DbId(d.type, 0));
        type.SetName("Agenda");
        type.SetIsForSearch(Bool(false));
        type.SetSelectorId(DbId(otherSelector, 0));
    }
    DbSyncError::GetAllErrors();
    script.modifyStatus = 1;
    observed = ModelObserved();
    ASSERT_EQ(Run(), 0);
    const int64_t fieldId = CacheConfigurableWindowGUIEntryAccess::GetDbSyncID(DbId(d.field, 0), CacheConfigurableWindowGUIEntryAccess::DefaultDbPath).GetValue();
    const int64_t typeId = CacheConfigurableWindowWindowTypeAccess::GetDbSyncID(DbId(d.type, 0), CacheConfigurableWindowWindowTypeAccess::DefaultDbPath).GetValue();
    auto line = [](const char* column, const std::string& local, const std::string& server) {
        return std::string("<li>") + column + " : " + Base64::EncodeStr(MyString("%s", local.c_str())).GetCString() +
               " ==> " + Base64::EncodeStr(MyString("%s", server.c_str())).GetCString() + "</li>";
    };
    std::vector<std::string> logs;
    const MyArray<MyString> errors = DbSyncError::GetAllErrors();
    for (uint32_t i = 0; i < errors.GetSize(); ++i)
        logs.emplace_back(errors.GetElement(i).GetCString());
    std::sort(logs.begin(), logs.end());
    EXPECT_EQ(logs, (std::vector<std::string>{
                        "ConfigurableWindowGUIEntryAccess (" + std::to_string(fieldId) + ") : <ul>" +
                            line("FieldRelationPath", "'" + kOneStep + "'", "'" + kTwoSteps + "'") +
                            line("FieldSubTableIndex", "3", "4294967295") + "</ul>",
                        "ConfigurableWindowWindowTypeAccess (" + std::to_string(typeId) + ") : <ul>" +
                            line("Name", "'Agenda'", "'Dossier m\xE9""dical'") + line("IsForSearch", "'0'", "'1'") + "</ul>"}));
    FieldEntry field(DbId(d.field, 0));
    EXPECT_EQ(field.GetFieldType().RawVal(), 1000000006) << "the server's number, flag included";
    EXPECT_EQ(field.GetParentGUISizerID().GetId(), d.child) << "the server's reference";
    EXPECT_EQ(WindowType(DbId(d.type, 0)).GetSelectorId().GetId(), d.selector);
}

// --- The whole meta-model through one run --------------------------------------------------

// A synchronised table as its description gives it: its number, name and the columns that
// travel (neither local-only nor filled by the schema), with their value types.
struct ModelTable {
    int32_t number = -1;
    std::string name;
    std::vector<std::pair<std::string, std::string>> columns;
};

std::vector<ModelTable> ModelTables()
{
    std::vector<ModelTable> tables;
    for (const auto& file : std::filesystem::directory_iterator(KYL_TABLE_DESCRIPTIONS_DIR)) {
        if (file.path().extension() != ".json")
            continue;
        std::ifstream in(file.path());
        const nlohmann::json d = nlohmann::json::parse(in);
        if (!d.value("synchronised", false))
            continue;
        ModelTable table;
        table.number = d.at("facade").at("tableNumber").get<int32_t>();
        table.name = d.at("table").get<std::string>();
        for (const auto& c : d.at("columns"))
            if (!c.value("cacheOnly", false) && !c.value("filledByDatabase", false))
                table.columns.emplace_back(c.at("name").get<std::string>(), c.at("type").get<std::string>());
        tables.push_back(table);
    }
    std::sort(tables.begin(), tables.end(), [](const ModelTable& a, const ModelTable& b) { return a.number < b.number; });
    return tables;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// A value of `type` as an SQL literal of the cache, different per row and column where the
// type allows: texts with an accent (Windows-1252 bytes), the bytes 0x5C, 0x0A, 0xC7 and 0x00,
// field types with their flag, unsigned values above 2^31, 64-bit values above 2^32.
std::string Literal(const std::string& type, int row, int column)
{
    if (type == "Bool")
        return "1";
    if (type == "Buffer")
        return "X'5C0AC700FF" + Hex(std::to_string(row)) + "'";
    if (type == "MyString")
        return "CAST(X'" + Hex("Texte \xE9 " + std::to_string(row) + "." + std::to_string(column)) + "' AS TEXT)";
    if (type == "RelationPath")
        return "'" + kTwoSteps + "'";
    if (type == "FieldType")
        return "1000000006";
    if (type == "SubTableIndex" || type == "TableValueId")
        return std::to_string(4294967295u - static_cast<uint32_t>(row));
    if (type == "Int64")
        return std::to_string(4294967296LL * (row + 1) + column);
    return std::to_string(-(100 * row + column));
}

SQLiteDataBase& CacheDatabase()
{
    return *CacheConfigurableWindowSelectorAccess::GetTable(CacheConfigurableWindowSelectorAccess::DefaultDbPath).database;
}

// The server id of the row `local` of `Cache`, "none" for no row.
template <class Cache>
std::string ServerIdOf(const DbId& local)
{
    if (local.GetId() == DbId::NEW_ID)
        return "none";
    return std::to_string(Cache::GetDbSyncID(DbId(local.GetId(), 0), Cache::DefaultDbPath).GetValue());
}

// The server ids of the rows the window rows' references resolve to, through the facades.
std::string ResolvedReferences(int32_t table, int32_t id)
{
    using SelectorRow = CacheConfigurableWindowSelectorAccess;
    using EntryRow = CacheConfigurableWindowWindowEntryAccess;
    using SizerRow = CacheConfigurableWindowGUISizerAccess;
    const DbId row(id, 0);
    auto both = [](const auto& facade) {
        return " -> " + ServerIdOf<EntryRow>(facade.GetWindowEntryID()) + " " +
               ServerIdOf<SizerRow>(facade.GetParentGUISizerID());
    };
    switch (table) {
    case kWindowTypes:
        return " -> " + ServerIdOf<SelectorRow>(WindowType(row).GetSelectorId());
    case kSizers:
        return both(Sizer(row));
    case kSpecials:
        return both(Special(row));
    case kFields:
        return both(FieldEntry(row));
    case kTableLinks:
        return both(TableLink(row));
    default:
        return "";
    }
}

// Every row this client (unique id 100) made, table by table by server id: every column that
// travels, its identities and bookkeeping, and for the window rows the rows their references
// resolve to.
std::string DumpModel()
{
    SQLiteDataBase& database = CacheDatabase();
    std::string text;
    for (const ModelTable& table : ModelTables()) {
        std::string select = "SELECT entry_id";
        for (const auto& column : table.columns)
            select += ", quote(" + column.first + ")";
        select += ", DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, "
                  "DbSyncDeleted, DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, "
                  "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
                  "DbSyncFKClientUniqueId, DbSyncFKClientEntryId FROM " +
                  table.name + " WHERE DbSyncInsertedClientUniqueId = 100 ORDER BY DbSyncID";
        const auto rows = database.Execute(MyString("%s", select.c_str()));
        for (uint32_t r = 0; r < rows.GetSize(); ++r) {
            const auto& row = rows.GetElement(r);
            text += std::to_string(table.number);
            for (uint32_t c = 1; c < row.GetSize(); ++c)
                text += " " + std::string(row.GetElement(c).value.GetCString(), row.GetElement(c).value.Size());
            text += ResolvedReferences(table.number, std::atoi(row.GetElement(0).value.GetCString())) + "\n";
        }
    }
    return text;
}

// The numbers of the tables that have a row in a dump.
std::set<int32_t> TablesIn(const std::string& dump)
{
    std::set<int32_t> tables;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        tables.insert(std::atoi(line.c_str()));
    return tables;
}

// Two rows of `Facade` through the facade, then every column that travels set behind it (the
// facade's setters are tested elsewhere; here each value type's extremes are the point).
template <class Facade>
void MakeModelRows(const ModelTable& table)
{
    for (int row = 0; row < 2; ++row) {
        {
            Facade made;
            made.Save(true);
        }
        const auto last = CacheDatabase().Execute(MyString("SELECT MAX(entry_id) FROM %s", table.name.c_str()));
        const std::string id = last.GetElement(0).GetElement(0).value.GetCString();
        std::string update;
        for (size_t c = 0; c < table.columns.size(); ++c)
            update += std::string(update.empty() ? "" : ", ") + table.columns[c].first + " = " +
                      Literal(table.columns[c].second, row, static_cast<int>(c));
        CacheDatabase().Execute(MyString("%s", ("UPDATE " + table.name + " SET " + update + " WHERE entry_id = " + id).c_str()));
    }
}

// The second client of the whole-model run: restores its empty cache over TLS and writes what
// it holds; the selectors' local-only data is empty there.
TEST_F(WindowSync, DISABLED_SecondClientRestoresTheWholeModel)
{
    SecondClient_t where;
    if (!SecondClient(where))
        GTEST_SKIP() << "run by WindowSync.TheWholeModelReachesAnEmptyCacheInAnotherProcess";
    ASSERT_EQ(DumpModel(), "");
    ASSERT_EQ(RunAgainst(where.port, true, where.trustFile), 0);
    EXPECT_EQ(CacheValue("SELECT COUNT(*) FROM ConfigurableWindowSelector WHERE length(OfflineData) > 0"), "0");
    std::ofstream(where.output) << DumpModel();
}

// Rows of all 22 tables made in this cache go up in one run and come back into an empty
// cache in another process with every column, their identities and references that resolve
// to the same rows; field and table-link entries with paths of several steps among them.
TEST_F(WindowSync, TheWholeModelReachesAnEmptyCacheInAnotherProcess)
{
    FirstSync();
    const std::vector<ModelTable> tables = ModelTables();
    ASSERT_EQ(tables.size(), 22u);
    const auto of = [&](int32_t number) -> const ModelTable& { return tables[static_cast<size_t>(number)]; };
    MakeModelRows<ConfigurableWindowTableTypeAccess>(of(0));
    MakeModelRows<ConfigurableWindowTableTypeTextAccess>(of(1));
    MakeModelRows<ConfigurableWindowTableTypePhoneticTextAccess>(of(2));
    MakeModelRows<ConfigurableWindowTableTypeTableAccess>(of(3));
    MakeModelRows<ConfigurableWindowTableTypeTableValueAccess>(of(4));
    MakeModelRows<ConfigurableWindowTableDataTableValueAccess>(of(5));
    MakeModelRows<ConfigurableWindowTableTypeBufferAccess>(of(6));
    MakeModelRows<ConfigurableWindowRelationTypeAccess>(of(7));
    MakeModelRows<ConfigurableWindowTableContentAccess>(of(8));
    MakeModelRows<ConfigurableWindowTableDataAccess>(of(9));
    MakeModelRows<ConfigurableWindowTableDataTextAccessImpl>(of(10));
    MakeModelRows<ConfigurableWindowTableDataPhoneticTextAccessImpl>(of(11));
    MakeModelRows<ConfigurableWindowTableDataTableAccessImpl>(of(12));
    MakeModelRows<ConfigurableWindowTableDataBufferAccessImpl>(of(13));
    MakeModelRows<ConfigurableWindowRelationDataAccess>(of(14));
    MakeWindowDefinition();
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    const std::string here = DumpModel();
    EXPECT_EQ(TablesIn(here).size(), 22u) << here;
    EXPECT_NE(here.find("'" + kTwoSteps + "'"), std::string::npos);
    EXPECT_EQ(RestoreInSecondClient("WindowSync.DISABLED_SecondClientRestoresTheWholeModel"), here);
}

}  // namespace
