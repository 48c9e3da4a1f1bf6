// The configuration patch engine on a real "Tulvo.db3" made by the packaged script, without a
// display: each row case with its report line, the value kinds, the refusals that write
// nothing, failures injected at each writing step, the version record, 64-bit identities and
// the read-only pass ahead of the transaction.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ConfigurableWindow/src/Plugins/UpdateManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/ConfigurationPatch.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace patchenginetest {

using CW = ConfigurableWindow::ConfigurationPatch;
using Json = nlohmann::json;

const char* const kContent = "ConfigurableWindowTableContent";

Json Identity(int64_t bv, int64_t cid, int32_t ceid)
{
    return Json{{"BV", bv}, {"CID", cid}, {"CEID", ceid}};
}

// One table's entries in a document: its description and its changes.
struct TablePart {
    std::string name;
    std::vector<std::pair<std::string, int>> fields;
    Json added = Json::array(), suppressed = Json::array(), modified = Json::array();

    TablePart& Add(const Json& id, std::vector<std::string> values)
    {
        added.push_back({{"foreign_key", id}, {"fields", values}});
        return *this;
    }
    TablePart& Suppress(const Json& id, std::vector<std::string> original)
    {
        suppressed.push_back({{"foreign_key", id}, {"original_values", original}});
        return *this;
    }
    TablePart& Modify(const Json& id, std::vector<std::string> original, std::vector<std::string> values)
    {
        modified.push_back({{"foreign_key", id}, {"original_values", original}, {"new_values", values}});
        return *this;
    }
};

Json Document(const std::vector<TablePart>& tables)
{
    Json root{{"gui_description", Json::array()}, {"gui_patch", Json::array()}};
    for (const TablePart& table : tables) {
        Json fields = Json::array();
        for (const auto& [name, kind] : table.fields)
            fields.push_back({{"name", name}, {"type", kind}});
        root["gui_description"].push_back({{"name", table.name}, {"fields", fields}});
        root["gui_patch"].push_back(
            {{"added_entries", table.added}, {"suppressed_entries", table.suppressed}, {"modified_entries", table.modified}});
    }
    return root;
}

// The content table with the fields Name, Value (texts) and DisplayOrder (a number).
TablePart Content()
{
    return TablePart{kContent, {{"Name", 0}, {"Value", 0}, {"DisplayOrder", 1}}};
}

std::string Header()
{
    return TranslatedString("<p>Le patch a ete applique avec les limitations suivantes :</p><p><ul>").GetCString();
}

class ConfigurationPatchTest : public FacadeTest {
protected:
    // A content row with the identity, locally unchanged.
    void Seed(int64_t bv, int64_t cid, int32_t ceid, const std::string& name, const std::string& value, int order)
    {
        Run("INSERT INTO ConfigurableWindowTableContent (TableId, SubTableId, SubTableIndex, Name, Value, DisplayOrder, "
            "DbSyncID, DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
            "DbSyncFKClientUniqueId, DbSyncFKClientEntryId) VALUES (3, 0, 0, '" + name + "', '" + value + "', " +
            std::to_string(order) + ", 11, 0, 0, 0, " + std::to_string(bv) + ", " + std::to_string(cid) + ", " +
            std::to_string(ceid) + ")");
    }

    // "Name|Value|DisplayOrder|ShallDelete|LocallyDeleted|LocallyModified" of the rows with the
    // identity, joined by ";".
    std::string State(int64_t bv, int64_t cid, int32_t ceid)
    {
        std::string state;
        for (const auto& row : Query("SELECT Name, Value, DisplayOrder, DbSyncShallDelete, DbSyncLocallyDeleted, "
                                     "DbSyncLocallyModified FROM ConfigurableWindowTableContent WHERE "
                                     "DbSyncFKBackupVersion=" + std::to_string(bv) + " AND DbSyncFKClientUniqueId=" +
                                     std::to_string(cid) + " AND DbSyncFKClientEntryId=" + std::to_string(ceid))) {
            if (!state.empty())
                state += ";";
            for (size_t i = 0; i < row.size(); ++i)
                state += (i > 0 ? "|" : "") + row[i];
        }
        return state;
    }

    // Every row of the tables a patch here may touch, for before/after comparisons.
    std::vector<std::vector<std::string>> Snapshot()
    {
        auto rows = Query("SELECT * FROM ConfigurableWindowTableContent ORDER BY entry_id");
        for (auto& row : Query("SELECT * FROM ConfigurableWindowTableDataText ORDER BY entry_id"))
            rows.push_back(row);
        for (auto& row : Query("SELECT * FROM ConfigurableWindowWindowEntry ORDER BY entry_id"))
            rows.push_back(row);
        return rows;
    }

    // Applies `document` answering every question with `answer`; the questions asked go to
    // `questions`.
    CW::Report_t Apply(const Json& document, int32_t version, bool answer = false,
                       std::vector<std::string>* questions = nullptr)
    {
        CW patch(Db(), MyString("%s", document.dump().c_str()), version);
        patch.AskAboutModifiedRows([&](const MyString& question) {
            EXPECT_FALSE(Db().IsInTransaction()) << "a question inside the transaction";
            if (questions != nullptr)
                questions->push_back(question.GetCString());
            return answer;
        });
        return patch.Apply();
    }
};

// Every row case: its report line, whether it makes the report worth showing, the question
// and what the table holds afterwards.
TEST_F(ConfigurationPatchTest, EachRowCaseHasItsLineAndEffect)
{
    struct Case {
        const char* name;
        bool seeded;
        std::function<void(TablePart&, const Json&)> change;
        bool answer;
        const char* question;  // "" when none is asked
        const char* line;      // "" when none is written
        bool show;
        const char* state;
    };
    const char* const unchanged = "nom|val|3|0|0|0";
    const std::vector<Case> cases{
        {"added", false, [](TablePart& t, const Json& id) { t.Add(id, {"nouveau", "v", "9"}); }, false, "", "", false,
         "nouveau|v|9|0|0|1"},
        {"added over an existing identity", true, [](TablePart& t, const Json& id) { t.Add(id, {"nouveau", "v", "9"}); },
         false, "", "insertion refused because entry already exists", true, unchanged},
        {"deleted as expected", true, [](TablePart& t, const Json& id) { t.Suppress(id, {"nom", "val", "3"}); }, false, "",
         "properly suppressed", true, "nom|val|3|1|1|0"},
        {"deleted, changed here, forced", true, [](TablePart& t, const Json& id) { t.Suppress(id, {"nom", "autre", "3"}); },
         true, "Entry 5.6.7 of ConfigurableWindowTableContent modified. Suppress anyway ?",
         "entry was modified but suppression was forced by user", true, "nom|val|3|1|1|0"},
        {"deleted, changed here, declined", true, [](TablePart& t, const Json& id) { t.Suppress(id, {"nom", "val", "4"}); },
         false, "Entry 5.6.7 of ConfigurableWindowTableContent modified. Suppress anyway ?",
         "deletion refused because entry was modified", true, unchanged},
        {"deleted, missing", false, [](TablePart& t, const Json& id) { t.Suppress(id, {"nom", "val", "3"}); }, true, "",
         "deletion refused because entry does not exist anymore", true, ""},
        {"changed as expected", true,
         [](TablePart& t, const Json& id) { t.Modify(id, {"nom", "val", "3"}, {"neuf", "nv", "4"}); }, false, "", "",
         false, "neuf|nv|4|0|0|1"},
        {"changed here, forced", true,
         [](TablePart& t, const Json& id) { t.Modify(id, {"ancien", "val", "3"}, {"neuf", "nv", "4"}); }, true,
         "Entry 5.6.7 of ConfigurableWindowTableContent modified. Patch anyway ?",
         "entry was modified but update was forced by user", false, "neuf|nv|4|0|0|1"},
        {"changed here, declined", true,
         [](TablePart& t, const Json& id) { t.Modify(id, {"ancien", "val", "3"}, {"neuf", "nv", "4"}); }, false,
         "Entry 5.6.7 of ConfigurableWindowTableContent modified. Patch anyway ?",
         "update refused because entry was modified", true, unchanged},
        {"changed, missing", false,
         [](TablePart& t, const Json& id) { t.Modify(id, {"nom", "val", "3"}, {"neuf", "nv", "4"}); }, true, "",
         "update refused because entry does not exist anymore", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("DELETE FROM ConfigurableWindowTableContent");
        if (c.seeded)
            Seed(5, 6, 7, "nom", "val", 3);
        TablePart table = Content();
        c.change(table, Identity(5, 6, 7));
        std::vector<std::string> questions;
        const CW::Report_t report = Apply(Document({table}), 12, c.answer, &questions);

        const std::string line = *c.line != '\0' ? std::string("<li>Entry 5.6.7 : ") + c.line + "</li>" : "";
        EXPECT_EQ(report.html.GetCString(), Header() + "<li>Table ConfigurableWindowTableContent:<ul>" + line +
                                                "</ul></li></ul></p>");
        EXPECT_EQ(report.show, c.show);
        EXPECT_EQ(questions, *c.question != '\0' ? std::vector<std::string>{c.question} : std::vector<std::string>{});
        EXPECT_EQ(State(5, 6, 7), c.state);
        EXPECT_FALSE(Db().IsInTransaction());
    }
    // An inserted row has the bookkeeping of a row made here.
    EXPECT_EQ(Query("SELECT DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, "
                    "DbSyncInsertedClientEntryId, DbSyncDeleted, DbSyncRemovedFromServer, "
                    "DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, TableId "
                    "FROM ConfigurableWindowTableContent"),
              std::vector<std::vector<std::string>>{});
    Apply(Document({Content().Add(Identity(5, 6, 7), {"n", "v", "1"})}), 12);
    EXPECT_EQ(Query("SELECT DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, "
                    "DbSyncInsertedClientEntryId, DbSyncDeleted, DbSyncRemovedFromServer, "
                    "DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp "
                    "FROM ConfigurableWindowTableContent"),
              (std::vector<std::vector<std::string>>{{"-1", "-1", "-1", "-1", "0", "0", "-1", "-1"}}));
}

// How each value kind is written, read back with SQLite's quote() from a column without
// affinity.
TEST_F(ConfigurationPatchTest, ValueKindsBecomeTheirLiterals)
{
    struct Case {
        int kind;
        const char* text;
        const char* stored;
    };
    const std::vector<Case> cases{
        {0, "O'Brien", "'O''Brien'"},   {0, "12", "'12'"},        {0, "-1", "'-1'"},        {1, "-12.5", "-12.5"},     {1, "42", "42"},
        {1, "12'a", "'12''a'"},         {1, "1e5", "'1e5'"},      {1, "3.", "'3.'"},         {1, "-", "'-'"},
        {1, "", "''"},                  {1, ".5", "'.5'"},        {2, "a\\\\b\\001", "X'615C6201'"},
        {2, "", "X''"},                 {3, "true", "1"},         {3, "false", "0"},
    };
    int32_t ceid = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
        Apply(Document({TablePart{"ConfigurableWindowTableDataBuffer", {{"BufferEntries_0", c.kind}}}.Add(
                  Identity(1, 1, ceid), {c.text})}),
              2);
        EXPECT_EQ(One("SELECT quote(BufferEntries_0) FROM ConfigurableWindowTableDataBuffer WHERE DbSyncFKClientEntryId=" +
                      std::to_string(ceid)),
                  c.stored);
        // A check of the same text finds the stored value: the row is taken as unchanged.
        const CW::Report_t again = Apply(Document({TablePart{"ConfigurableWindowTableDataBuffer", {{"BufferEntries_0", c.kind}}}
                                                       .Modify(Identity(1, 1, ceid), {c.text}, {c.text})}),
                                         2);
        EXPECT_FALSE(again.show) << again.html.GetCString();
        ++ceid;
    }
}

TEST(ByteaToBlobLiteral, EscapesGiveTheirBytesAndBadOnesAreRefused)
{
    const std::vector<std::pair<std::string, std::string>> good{
        {"", "X''"},          {"a\\\\b\\001", "X'615c6201'"}, {"\\377\\000", "X'ff00'"},
        {"\\\\\\\\", "X'5c5c'"}, {"\xe9t\xe9", "X'e974e9'"},       {"\\1234", "X'5334'"},
    };
    for (const auto& [text, literal] : good)
        EXPECT_EQ(ConfigurableWindow::ByteaToBlobLiteral(MyString("%s", text.c_str())).GetCString(), literal) << text;
    for (const char* bad : {"\\", "a\\", "\\x", "\\12", "\\1", "\\400", "\\\\\\", "\\08a"}) {
        try {
            ConfigurableWindow::ByteaToBlobLiteral(MyString("%s", bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const MyException& error) {
            EXPECT_STREQ(error.GetDescription().GetCString(), "Invalid byte data") << bad;
        }
    }
}

// A refused patch writes nothing at all, whatever came before the fault in the document, and
// asks nothing.
TEST_F(ConfigurationPatchTest, RefusedDocumentsWriteNothing)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
        const char* description;
        // A value of the wrong JSON kind is refused as the program's JSON element refuses it.
        const char* className = "Menus";
    };
    const char* const json = "JSON::Element";
    const auto lastTable = [](Json& d, const Json& description, const Json& patch) {
        d["gui_description"].push_back(description);
        d["gui_patch"].push_back(patch);
    };
    const Json noRows{{"added_entries", Json::array()}, {"suppressed_entries", Json::array()},
                      {"modified_entries", Json::array()}};
    const auto table = [&](const char* name, const char* column, int kind = 0) {
        return [=](Json& d) {
            lastTable(d, {{"name", name}, {"fields", {{{"name", column}, {"type", kind}}}}}, noRows);
        };
    };
    const auto contentRows = [&](const char* section, Json row, int kind) {
        return [=](Json& d) {
            Json patch = noRows;
            patch[section].push_back(row);
            lastTable(d, {{"name", kContent}, {"fields", {{{"name", "Value"}, {"type", kind}}}}}, patch);
        };
    };
    const Json id = Identity(5, 6, 7);
    const std::vector<Case> cases{
        {"an unknown table", table("sqlite_master", "sql"), "Table not allowed in a patch : sqlite_master"},
        {"a bookkeeping table", table("TulvoSyncInfo", "ApplicationName"), "Table not allowed in a patch : TulvoSyncInfo"},
        {"a history table", table("HistoryConfigurableWindowTableDataText", "TextEntries_0"),
         "Table not allowed in a patch : HistoryConfigurableWindowTableDataText"},
        {"entry_id", table(kContent, "entry_id"), "Column not allowed in a patch : ConfigurableWindowTableContent.entry_id"},
        {"a bookkeeping column", table(kContent, "DbSyncLocallyDeleted"),
         "Column not allowed in a patch : ConfigurableWindowTableContent.DbSyncLocallyDeleted"},
        {"a column the database fills", table("ConfigurableWindowTableDataPhoneticText", "PhoneticTextEntries_0_phonetics"),
         "Column not allowed in a patch : ConfigurableWindowTableDataPhoneticText.PhoneticTextEntries_0_phonetics"},
        {"a column of another table", table(kContent, "TextEntries_0"),
         "Column not allowed in a patch : ConfigurableWindowTableContent.TextEntries_0"},
        {"an identifier that breaks out", table(kContent, "Name\" = 1 --"),
         "Column not allowed in a patch : ConfigurableWindowTableContent.Name\" = 1 --"},
        {"a column twice",
         [&](Json& d) {
             lastTable(d, {{"name", kContent}, {"fields", {{{"name", "Name"}, {"type", 0}}, {{"name", "Name"}, {"type", 0}}}}},
                       noRows);
         },
         "Column named twice in a patch : ConfigurableWindowTableContent.Name"},
        {"an unknown kind in an added row", contentRows("added_entries", {{"foreign_key", id}, {"fields", {"x"}}}, 7),
         "Unkwnon type"},
        {"an unknown kind in a check",
         contentRows("suppressed_entries", {{"foreign_key", id}, {"original_values", {"x"}}}, 4), "Error in DB request"},
        {"an unknown kind in a changed row",
         contentRows("modified_entries", {{"foreign_key", id}, {"original_values", {"x"}}, {"new_values", {"y"}}}, -1),
         "Error in DB request"},
        {"a bad boolean", contentRows("added_entries", {{"foreign_key", id}, {"fields", {"yes"}}}, 3),
         "Unkwnon boolean value"},
        {"a bad boolean to write",
         contentRows("modified_entries", {{"foreign_key", id}, {"original_values", {"true"}}, {"new_values", {"TRUE"}}}, 3),
         "Unkwnon boolean value"},
        {"a sizer added with the top level's identity",
         [&](Json& d) {
             Json patch = noRows;
             patch["added_entries"].push_back({{"foreign_key", Identity(-1, -1, -1)}, {"fields", {"1"}}});
             lastTable(d, {{"name", "ConfigurableWindowGUISizer"}, {"fields", {{{"name", "DisplayOrder"}, {"type", 1}}}}},
                       patch);
         },
         "Identity not allowed in a patch : ConfigurableWindowGUISizer -1.-1.-1"},
        {"bad byte data", contentRows("added_entries", {{"foreign_key", id}, {"fields", {"\\9"}}}, 2), "Invalid byte data"},
        {"free SQL", [](Json& d) { d["additional_sql"] = "DROP TABLE ConfigurableWindowTableContent"; },
         "Additional script is currently not supported on client side !!!"},
        {"free SQL of another type", [](Json& d) { d["additional_sql"] = 1; }, "Not a string", json},
        {"free SQL as null", [](Json& d) { d["additional_sql"] = nullptr; }, "Not a string", json},
        {"no changes for a table", [&](Json& d) { d["gui_description"].push_back({{"name", kContent}, {"fields", Json::array()}}); },
         "Not an object", json},
        {"a short value array", contentRows("added_entries", {{"foreign_key", id}, {"fields", Json::array()}}, 0), "Not a string",
         json},
        {"no value array", contentRows("suppressed_entries", {{"foreign_key", id}}, 0), "Not an array", json},
        {"a number as value", contentRows("added_entries", {{"foreign_key", id}, {"fields", {12}}}, 1), "Not a string", json},
        {"an identity number as text",
         contentRows("added_entries", {{"foreign_key", {{"BV", "5"}, {"CID", 6}, {"CEID", 7}}}, {"fields", {"x"}}}, 0),
         "Not a number", json},
        {"no identity", contentRows("added_entries", {{"fields", {"x"}}}, 0), "Not an object", json},
        {"a row that is no object", contentRows("modified_entries", "row", 0), "Not an object", json},
        {"a kind as text",
         [&](Json& d) { lastTable(d, {{"name", kContent}, {"fields", {{{"name", "Name"}, {"type", "0"}}}}}, noRows); },
         "Not a number", json},
        {"a backup version beyond 64 bits",
         contentRows("added_entries", {{"foreign_key", {{"BV", 1e300}, {"CID", 6}, {"CEID", 7}}}, {"fields", {"x"}}}, 0),
         "Identity out of range in a patch : 1e+300.6.7"},
        {"a client id of 2^63",
         contentRows("suppressed_entries",
                     {{"foreign_key", {{"BV", 5}, {"CID", uint64_t{1} << 63}, {"CEID", 7}}}, {"original_values", {"x"}}}, 0),
         "Identity out of range in a patch : 5.9223372036854775808.7"},
        {"a client id below -2^63",
         contentRows("added_entries", {{"foreign_key", {{"BV", 5}, {"CID", -1e19}, {"CEID", 7}}}, {"fields", {"x"}}}, 0),
         "Identity out of range in a patch : 5.-1e+19.7"},
        {"an entry id of 2^40",
         contentRows("modified_entries",
                     {{"foreign_key", {{"BV", 5}, {"CID", 6}, {"CEID", int64_t{1} << 40}}},
                      {"original_values", {"x"}},
                      {"new_values", {"y"}}},
                     0),
         "Identity out of range in a patch : 5.6.1099511627776"},
        {"an entry id below -2^31",
         contentRows("added_entries", {{"foreign_key", {{"BV", 5}, {"CID", 6}, {"CEID", -2147483649LL}}}, {"fields", {"x"}}}, 0),
         "Identity out of range in a patch : 5.6.-2147483649"},
        {"no description", [](Json& d) { d.erase("gui_description"); }, "Not an array", json},
        {"a description that is no object", [](Json& d) { d["gui_description"].push_back(1); }, "Not an object", json},
        {"no document object", [](Json& d) { d = Json::array({d}); }, "Not an object", json},
    };
    Seed(5, 6, 7, "nom", "val", 3);
    const auto before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid first table: its row must not be written either.
        Json document = Document({Content().Add(Identity(9, 9, 9), {"a", "b", "1"})});
        c.spoil(document);
        bool asked = false;
        try {
            CW patch(Db(), MyString("%s", document.dump().c_str()), 4);
            patch.AskAboutModifiedRows([&](const MyString&) { return asked = true; });
            patch.Apply();
            ADD_FAILURE() << "applied";
        } catch (const MyException& error) {
            EXPECT_STREQ(error.GetDescription().GetCString(), c.description);
            EXPECT_STREQ(error.GetClassName().GetCString(), c.className);
        }
        EXPECT_FALSE(asked);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_FALSE(Db().IsInTransaction());
    }
    // "additional_sql" empty is no free SQL.
    Json document = Document({});
    document["additional_sql"] = "";
    EXPECT_FALSE(Apply(document, 4).show);
}

// `text` with its first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A document is read as JSON spells it, once, by the JSON library's event reader: each spelling
// strict JSON allows (and comments) reads to its value, any other refuses the whole patch with
// the library's message, and a member named twice counts by its last value. The tolerant reader
// the patch once went through takes every one of the refused documents.
TEST_F(ConfigurationPatchTest, DocumentsAreReadAsJsonSpellsThem)
{
    const Json id = Identity(5, 6, 7);
    const auto content = [](const std::function<void(TablePart&)>& rows) {
        TablePart table = Content();
        rows(table);
        return Document({table});
    };
    // "Name|Value|DisplayOrder|ShallDelete|LocallyModified" per content row, by entry_id.
    const auto rows = [&] {
        std::string all;
        for (const auto& row : Query("SELECT ifnull(Name, 'null'), ifnull(Value, 'null'), ifnull(DisplayOrder, 'null'), "
                                     "DbSyncShallDelete, DbSyncLocallyModified FROM ConfigurableWindowTableContent "
                                     "ORDER BY entry_id")) {
            all += all.empty() ? "" : ";";
            for (size_t i = 0; i < row.size(); ++i)
                all += (i > 0 ? "|" : "") + row[i];
        }
        return all;
    };
    const std::string seeded = "nom|val|3|0|0;x|autre|2|0|0";
    const auto written = [](const std::string& name) { return name + "|nv|4|0|1;x|autre|2|0|0"; };
    const std::string notJson = "Menus/Patch document is not valid JSON : [json.exception.";
    struct Case {
        const char* name;
        std::string document;
        std::string outcome;  // the rows afterwards, or "class/description" of the refusal (notJson: its start)
    };
    // One written text spelled in the ways strict JSON allows and in some it does not.
    const std::string spelled = content([&](TablePart& t) { t.Modify(id, {"nom", "val", "3"}, {"NEW", "nv", "4"}); }).dump();
    const auto respelled = [&](const std::string& text) { return Replaced(spelled, "\"NEW\"", text); };
    const std::vector<Case> cases{
        {"a pair of surrogates, upper-case digits: a character outside the code page",
         respelled(R"("\ud83d\ude00\u00E9\u0041")"), written("")},
        {"escapes of the code page's characters", respelled(R"("\u00e9\u20AC\n\"\\\/")"), written("\xE9\x80\n\"\\/")},
        {"a high surrogate alone", respelled(R"("a\ud83d")"), notJson},
        {"a low surrogate alone", respelled(R"("\ude00b")"), notJson},
        {"a high surrogate before another escape", respelled(R"("\ud83d\u0041")"), notJson},
        {"a short or bad hexadecimal escape", respelled(R"("\u00g1")"), notJson},
        {"an unknown escape", respelled(R"("\x")"), notJson},
        {"an escape at the end", respelled("\"a\\"), notJson},
        {"a raw control character", respelled("\"a\tb\""), notJson},
        {"characters of two and three bytes", respelled("\"\xC3\xA9\xE2\x82\xAC\""), written("\xE9\x80")},
        {"a character of four bytes", respelled("\"\xF0\x9F\x98\x80\""), written("")},
        {"an overlong and a surrogate in UTF-8: the document read as Windows-1252",
         respelled("\"\xC0\x80\xED\xA0\x80\""), written("\xC0\x80\xED\xA0\x80")},
        {"an empty text", respelled("\"\""), written("")},
        {"a zero escaped", respelled(R"("a\u0000b")"), written("a")},
        {"every blank JSON allows", Replaced(Replaced(spelled, ",", " \r\n\t, "), ":", "\t:\n"), written("NEW")},
        {"a blank JSON does not allow", Replaced(spelled, ",", "\f,"), notJson},
        {"comments", "// a patch\n" + Replaced(spelled, ",", "/* , */,"), written("NEW")},
        {"an escaped member name", Replaced(spelled, "\"gui_patch\"", R"("gui\u005fpatch")"), written("NEW")},
        {"text after the document", spelled + " x", notJson},
        {"a second document", spelled + spelled, notJson},
        {"blanks around the document", " \n" + spelled + "\r\n ", written("NEW")},
        {"numbers, words and literals nobody reads",
         Replaced(spelled, "{\"added_entries\"",
                  R"({"n":[-0,0.5e-3,1E+2,123456789012345678901234567890,18446744073709551615,true,false,null],)"
                  R"("added_entries")"),
         written("NEW")},
        {"a number past a double's range", Replaced(spelled, "{\"added_entries\"", R"({"n":1e400,"added_entries")"),
         notJson},
        {"a word in another case", Replaced(spelled, "{\"added_entries\"", R"({"n":True,"added_entries")"), notJson},
        {"a number with a leading zero", Replaced(spelled, "\"BV\":5", "\"BV\":05"), notJson},
        {"an identity number with an exponent and a fraction", Replaced(spelled, "\"BV\":5", "\"BV\":0.5e1"),
         written("NEW")},
        {"a negative zero kind", Replaced(spelled, "\"type\":0", "\"type\":-0"), written("NEW")},
        {"a number cut short", Replaced(spelled, "\"BV\":5", "\"BV\":-"), notJson},
        {"nesting far past any designer's in a member nobody reads",
         Replaced(spelled, "{\"added_entries\"",
                  "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"added_entries\""),
         written("NEW")},
        {"a container where a text is read",
         Replaced(spelled, "\"NEW\"", std::string(1000, '[') + std::string(1000, ']')),
         "JSON::Element/Not a string"},
        {"a member twice: the last counts",
         Replaced(Replaced(spelled, "\"new_values\":[", R"("new_values":["A","B","1"],"new_values":[)"), "\"BV\":5",
                  "\"BV\":1,\"BV\":5"),
         written("NEW")},
        {"a description's fields twice",
         R"({"gui_description":[{"name":"ConfigurableWindowTableContent","fields":[{"name":"Name","type":0}],)"
         R"("fields":[{"name":"Value","type":0}]}],"gui_patch":[{"added_entries":[{"foreign_key":)"
         R"({"BV":1,"CID":2,"CEID":3},"fields":["v"]}],"suppressed_entries":[],"modified_entries":[]}]})",
         seeded + ";null|v|null|0|1"},
        {"each section",
         content([&](TablePart& t) {
             t.Add(Identity(8, 8, 8), {"a", "b", "1"}).Suppress(id, {"nom", "val", "3"});
             t.Modify(Identity(5, 6, 8), {"x", "y", "2"}, {"neuf", "nv", "2.5"});
         }).dump(),
         "nom|val|3|1|0;neuf|nv|2.5|0|1;a|b|1|0|1"},
        {"texts beyond ASCII, a zero byte, a character outside the code page",
         content([&](TablePart& t) {
             t.Modify(id, {"nom", "val", "3"}, {"m\xC3\xA9" "decin", std::string("a\0b", 3), "\xE4\xB8\xAD"});
         }).dump(),
         "m\xE9" "decin|a||0|1;x|autre|2|0|0"},
        {"members nobody reads, at every level, and longer value arrays",
         [&] {
             Json d = content([&](TablePart& t) { t.Modify(id, {"nom", "val", "3", "extra"}, {"n", "v", "4"}); });
             d["gui_patch"][0]["modified_entries"][0]["new_values"].push_back(Json::array({1, 2}));
             d["version"] = {{"deep", {{"deeper", Json::array({1, "x", nullptr})}}}};
             d["gui_description"][0]["comment"] = "c";
             d["gui_description"][0]["fields"][0]["width"] = 3;
             d["gui_patch"][0]["author"] = nullptr;
             d["gui_patch"][0]["modified_entries"][0]["note"] = {{"fields", 1}};
             d["gui_patch"][0]["modified_entries"][0]["foreign_key"]["X"] = "y";
             d["additional_sql"] = "";
             return d.dump();
         }(),
         "n|v|4|0|1;x|autre|2|0|0"},
        {"more changes than descriptions",
         [&] {
             Json d = content([&](TablePart& t) { t.Suppress(id, {"nom", "val", "3"}); });
             d["gui_patch"].push_back("not read");
             return d.dump();
         }(),
         "nom|val|3|1|0;x|autre|2|0|0"},
        {"the widest identities",
         R"({"gui_description":[{"name":"ConfigurableWindowTableContent","fields":)"
         R"([{"name":"Name","type":0}]}],"gui_patch":[{"added_entries":[{"foreign_key":)"
         R"({"BV":9223372036854775807,"CID":-9223372036854775808,"CEID":-2147483648},)"
         R"("fields":["v"]}],"suppressed_entries":[],"modified_entries":[]}]})",
         seeded + ";v|null|null|0|1"},
        {"a kind and an identity as decimal numbers",
         R"({"gui_description":[{"name":"ConfigurableWindowTableContent","fields":)"
         R"([{"name":"Name","type":0.0}]}],"gui_patch":[{"added_entries":[{"foreign_key":)"
         R"({"BV":1,"CID":2.0,"CEID":3},"fields":["v"]}],"suppressed_entries":[],)"
         R"("modified_entries":[]}]})",
         seeded + ";v|null|null|0|1"},
        {"a number as a value",
         Replaced(content([&](TablePart& t) { t.Add(Identity(8, 8, 8), {"a", "b", "1"}); }).dump(), "\"1\"]", "1]"),
         "JSON::Element/Not a string"},
        {"a refused table",
         [&] {
             Json d = content([&](TablePart& t) { t.Suppress(id, {"nom", "val", "3"}); });
             d["gui_description"][0]["name"] = "sqlite_master";
             return d.dump();
         }(),
         "Menus/Table not allowed in a patch : sqlite_master"},
        {"a refused value",
         Replaced(content([&](TablePart& t) { t.Suppress(id, {"nom", "val", "3"}); }).dump(), "\"type\":1", "\"type\":9"),
         "Menus/Error in DB request"},
        {"free SQL",
         [&] {
             Json d = content([&](TablePart& t) { t.Suppress(id, {"nom", "val", "3"}); });
             d["additional_sql"] = "DELETE FROM ConfigurableWindowTableContent";
             return d.dump();
         }(),
         "Menus/Additional script is currently not supported on client side !!!"},
        {"no changes",
         [&] {
             Json d = content([](TablePart&) {});
             d.erase("gui_patch");
             return d.dump();
         }(),
         "JSON::Element/Not an array"},
        {"not JSON at all", "{\"gui_description\": [ /* half */ ", notJson},
        {"the usual document cut short", spelled.substr(0, spelled.size() - 3), notJson},
        {"an empty document", "", notJson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("DELETE FROM ConfigurableWindowTableContent");
        Seed(5, 6, 7, "nom", "val", 3);
        Seed(5, 6, 8, "x", "autre", 2);
        std::string outcome;
        try {
            CW patch(Db(), MyString::OfBytes(c.document.data(), static_cast<uint32_t>(c.document.size())), 4);
            patch.AskAboutModifiedRows([](const MyString&) { return true; });
            patch.Apply();
            outcome = rows();
        } catch (const MyException& error) {
            outcome = std::string(error.GetClassName().GetCString()) + "/" + error.GetDescription().GetCString();
            EXPECT_EQ(rows(), seeded);
        }
        if (c.outcome == notJson)
            EXPECT_EQ(outcome.substr(0, notJson.size()), notJson);
        else
            EXPECT_EQ(outcome, c.outcome);
    }
}

// A failure at any writing step rolls every change of the run back, the version included.
TEST_F(ConfigurationPatchTest, AFailureWhileWritingLeavesTheDatabaseAsItWas)
{
    struct Case {
        const char* name;
        const char* trigger;
        bool versionRecord;
    };
    const std::vector<Case> cases{
        {"insertion", "BEFORE INSERT ON ConfigurableWindowTableContent WHEN NEW.Name = 'nouveau'", true},
        {"identity of the inserted row", "BEFORE UPDATE OF DbSyncFKClientEntryId ON ConfigurableWindowTableContent", true},
        {"deletion mark", "BEFORE UPDATE OF DbSyncShallDelete ON ConfigurableWindowTableContent", true},
        {"update", "BEFORE UPDATE OF Value ON ConfigurableWindowTableContent", true},
        {"version record creation", "BEFORE INSERT ON ConfigurableWindowTableDataText", false},
        {"version number", "BEFORE UPDATE OF TextEntries_0 ON ConfigurableWindowTableDataText", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("DELETE FROM ConfigurableWindowTableContent");
        Run("DELETE FROM ConfigurableWindowTableDataText");
        if (c.versionRecord)
            Apply(Document({}), 3);
        Seed(1, 1, 1, "efface", "v", 1);
        Seed(1, 1, 2, "change", "v", 2);
        Run(std::string("CREATE TRIGGER injected ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'injected'); END");
        const auto before = Snapshot();
        TablePart window{"ConfigurableWindowWindowEntry", {{"WindowId", 1}, {"DisplayData", 2}}};
        window.Add(Identity(2, 2, 2), {"-5", "\\001"});
        TablePart content = Content();
        content.Add(Identity(1, 1, 3), {"nouveau", "v", "3"})
            .Suppress(Identity(1, 1, 1), {"efface", "v", "1"})
            .Modify(Identity(1, 1, 2), {"change", "v", "2"}, {"change", "w", "2"});
        try {
            Apply(Document({window, content}), 9);
            ADD_FAILURE() << "applied";
        } catch (const MyException&) {
            // The engine's error, whichever statement met the trigger.
        }
        EXPECT_FALSE(Db().IsInTransaction());
        EXPECT_EQ(Snapshot(), before);
        // The record's facade forgot the rolled-back write too.
        EXPECT_EQ(UpdateManager::GetApplicationVersionId(), c.versionRecord ? 3u : 1u);
        Run("DROP TRIGGER injected");
    }
}

// The version record: made when missing, updated otherwise, written even when every row was
// refused; a patch without tables writes only it.
TEST_F(ConfigurationPatchTest, TheVersionRecordIsCreatedOrUpdated)
{
    const char* const record =
        "SELECT TableDataID_BV, TableDataID_CID, TableDataID_CEID, SubTableId, TextEntries_0, TextEntries_1, "
        "TextEntries_9, DbSyncID, DbSyncLocallyModified, DbSyncShallDelete FROM ConfigurableWindowTableDataText "
        "WHERE TableId=-1019";
    Run("DELETE FROM ConfigurableWindowTableDataText WHERE TableId=-1019");
    const auto before = Query("SELECT * FROM ConfigurableWindowTableContent");
    CW::Report_t report = Apply(Document({}), 12);
    EXPECT_FALSE(report.show);
    EXPECT_EQ(report.html.GetCString(), Header() + "</ul></p>");
    EXPECT_EQ(Query(record), (std::vector<std::vector<std::string>>{{"-1", "-1", "-1", "0", "12", "", "", "-1", "1", "0"}}));
    EXPECT_EQ(Query("SELECT * FROM ConfigurableWindowTableContent"), before);

    // Every row refused: the number is written all the same.
    Run("UPDATE ConfigurableWindowTableDataText SET DbSyncLocallyModified=0 WHERE TableId=-1019");
    report = Apply(Document({Content().Modify(Identity(8, 8, 8), {"a", "b", "1"}, {"c", "d", "2"})}), 13);
    EXPECT_TRUE(report.show);
    EXPECT_EQ(Query(record), (std::vector<std::vector<std::string>>{{"-1", "-1", "-1", "0", "13", "", "", "-1", "1", "0"}}));
}

// The update manager's two operations on that record, which the patch writes through: 1 while
// there is none, the record made as the patch makes it, another table's text row with the
// empty reference never taken for it.
TEST_F(ConfigurationPatchTest, TheUpdateManagerReadsAndWritesTheVersionRecord)
{
    const char* const record =
        "SELECT TableDataID_BV, TableDataID_CID, TableDataID_CEID, SubTableId, TextEntries_0, TextEntries_1, "
        "TextEntries_9, DbSyncID, DbSyncLocallyModified FROM ConfigurableWindowTableDataText WHERE TableId=-1019";
    Run("DELETE FROM ConfigurableWindowTableDataText WHERE TableId=-1019");
    Run("INSERT INTO ConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, "
        "SubTableId, TextEntries_0) VALUES (-1, -1, -1, 5, 0, '99')");
    EXPECT_EQ(UpdateManager::GetApplicationVersionId(), 1u);
    UpdateManager::SetApplicationVersionId(7);
    EXPECT_EQ(Query(record), (std::vector<std::vector<std::string>>{{"-1", "-1", "-1", "0", "7", "", "", "-1", "1"}}));
    EXPECT_EQ(UpdateManager::GetApplicationVersionId(), 7u);
    Apply(Document({}), 12);
    EXPECT_EQ(UpdateManager::GetApplicationVersionId(), 12u);
    EXPECT_EQ(Query("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE TableId=5"),
              (std::vector<std::vector<std::string>>{{"99"}}));
}

// Backup versions and client ids beyond 32 bits name their own rows, not their truncations.
TEST_F(ConfigurationPatchTest, IdentitiesAreSixtyFourBits)
{
    const int64_t wide = 5000000000;     // 2^32 + 705032704
    const int64_t truncated = 705032704;
    Seed(wide, wide, 3, "large", "v", 1);
    Seed(truncated, truncated, 3, "tronque", "v", 1);
    const CW::Report_t report = Apply(Document({Content()
                                                    .Modify(Identity(wide, wide, 3), {"large", "v", "1"}, {"large", "w", "1"})
                                                    .Suppress(Identity(wide, 1, 3), {"x", "y", "1"})}),
                                      2);
    EXPECT_EQ(State(wide, wide, 3), "large|w|1|0|0|1");
    EXPECT_EQ(State(truncated, truncated, 3), "tronque|v|1|0|0|0");
    EXPECT_NE(std::string(report.html.GetCString())
                  .find("<li>Entry 5000000000.1.3 : deletion refused because entry does not exist anymore</li>"),
              std::string::npos)
        << report.html.GetCString();
}

// An identity number is taken when its integer part (toward zero) fits its column, 64 bits or
// the entry id's 32, whatever its spelling, and is otherwise refused, named as written: one
// past either end never names the row at that end, in an added, a deleted or a changed row.
TEST_F(ConfigurationPatchTest, IdentitiesAtTheEdgesOfTheirWidthsAreTakenOrRefusedAsWritten)
{
    struct Edge {
        const char* written;
        int64_t end;  // the row at the nearest end of the range, seeded beforehand
        bool taken;   // as `end`
    };
    const int64_t low = INT64_MIN, high = INT64_MAX;
    const std::vector<Edge> wide{
        {"-9223372036854775808", low, true},
        {"-9223372036854775809", low, false},
        {"-9223372036854775809.0", low, false},
        {"-9.223372036854775809e18", low, false},
        {"-92233720368547758080e-1", low, true},
        {"-9223372036854775808.9", low, true},
        {"-18446744073709551616", low, false},
        {"9223372036854775807", high, true},
        {"9223372036854775808", high, false},
        {"9223372036854775807.5", high, true},
        {"9.223372036854775808e18", high, false},
        {"18446744073709551615", high, false},
    };
    const std::vector<Edge> narrow{
        {"-2147483648", INT32_MIN, true},  {"-2147483649", INT32_MIN, false}, {"-2147483648.5", INT32_MIN, true},
        {"2147483647", INT32_MAX, true},   {"2147483648", INT32_MAX, false},  {"2.147483648e9", INT32_MAX, false},
    };
    const char* const parts[3] = {"BV", "CID", "CEID"};
    const char* const sections[3] = {"added", "deleted", "changed"};
    for (int section = 0; section < 3; ++section) {
        for (int part = 0; part < 3; ++part) {
            for (const Edge& edge : part < 2 ? wide : narrow) {
                SCOPED_TRACE(std::string(sections[section]) + " " + parts[part] + " " + edge.written);
                Run("DELETE FROM ConfigurableWindowTableContent");
                int64_t at[3] = {5, 6, 7};
                at[part] = edge.end;
                const int32_t ceid = static_cast<int32_t>(at[2]);
                if (section > 0)
                    Seed(at[0], at[1], ceid, "nom", "val", 3);
                const std::string before = State(at[0], at[1], ceid);
                // A number the document writer cannot write: it goes in as text.
                Json identity{{"BV", 5}, {"CID", 6}, {"CEID", 7}};
                identity[parts[part]] = 424242;
                TablePart table = Content();
                if (section == 0)
                    table.Add(identity, {"n", "v", "1"});
                else if (section == 1)
                    table.Suppress(identity, {"nom", "val", "3"});
                else
                    table.Modify(identity, {"nom", "val", "3"}, {"nom", "neu", "3"});
                const std::string document =
                    Replaced(Document({table}).dump(), std::string("\"") + parts[part] + "\":424242",
                             std::string("\"") + parts[part] + "\":" + edge.written);
                std::string raised;
                try {
                    CW patch(Db(), MyString("%s", document.c_str()), 4);
                    patch.AskAboutModifiedRows([](const MyString&) { return false; });
                    patch.Apply();
                } catch (const MyException& error) {
                    raised = error.GetDescription().GetCString();
                }
                if (edge.taken) {
                    EXPECT_EQ(raised, "");
                    const char* const after[3] = {"n|v|1|0|0|1", "nom|val|3|1|1|0", "nom|neu|3|0|0|1"};
                    EXPECT_EQ(State(at[0], at[1], ceid), after[section]);
                } else {
                    std::string named[3] = {"5", "6", "7"};
                    named[part] = edge.written;
                    EXPECT_EQ(raised, "Identity out of range in a patch : " + named[0] + "." + named[1] + "." + named[2]);
                    EXPECT_EQ(State(at[0], at[1], ceid), before);
                }
            }
        }
    }
}

// The inserted row gets its identity even when inserting it makes another row of the table.
TEST_F(ConfigurationPatchTest, TheInsertedRowIsFoundByItsOwnRowId)
{
    Run("CREATE TRIGGER shadow AFTER INSERT ON ConfigurableWindowTableContent WHEN NEW.Name = 'avec ombre' "
        "BEGIN INSERT INTO ConfigurableWindowTableContent (Name) VALUES ('ombre'); END");
    Apply(Document({Content().Add(Identity(4, 4, 4), {"avec ombre", "v", "1"})}), 2);
    EXPECT_EQ(State(4, 4, 4), "avec ombre|v|1|0|0|1");
    EXPECT_EQ(One("SELECT quote(DbSyncFKClientEntryId) FROM ConfigurableWindowTableContent WHERE Name='ombre'"), "NULL");
}

// What the read-only pass saw is checked again inside the transaction: a row changed after the
// questions is refused as modified, and a row asked about and forced stays forced.
TEST_F(ConfigurationPatchTest, ARowChangedAfterTheQuestionsIsRefused)
{
    Seed(1, 1, 1, "stable", "v", 1);
    Seed(1, 1, 2, "local", "v", 1);
    CW patch(Db(),
             MyString("%s", Document({Content()
                                          .Modify(Identity(1, 1, 1), {"stable", "v", "1"}, {"stable", "patch", "1"})
                                          .Modify(Identity(1, 1, 2), {"autre", "v", "1"}, {"local", "patch", "1"})})
                                .dump()
                                .c_str()),
             5);
    std::vector<std::string> questions;
    patch.AskAboutModifiedRows([&](const MyString& question) {
        questions.emplace_back(question.GetCString());
        return true;
    });
    EXPECT_EQ(questions, std::vector<std::string>{"Entry 1.1.2 of ConfigurableWindowTableContent modified. Patch anyway ?"});
    Run("UPDATE ConfigurableWindowTableContent SET Value='timer' WHERE Name='stable'");
    const CW::Report_t report = patch.Apply();
    EXPECT_TRUE(report.show);
    const std::string html = report.html.GetCString();
    EXPECT_NE(html.find("<li>Entry 1.1.1 : update refused because entry was modified</li>"), std::string::npos) << html;
    EXPECT_NE(html.find("<li>Entry 1.1.2 : entry was modified but update was forced by user</li>"), std::string::npos)
        << html;
    EXPECT_EQ(State(1, 1, 1), "stable|timer|1|0|0|0");
    EXPECT_EQ(State(1, 1, 2), "local|patch|1|0|0|1");
}

// Which names a patch may write: every synchronised table's own columns, nothing else.
TEST(PatchableColumns, SynchronisedTablesAndTheirDataColumns)
{
    const std::vector<std::tuple<const char*, const char*, bool>> cases{
        {"ConfigurableWindowTableType", "Name", true},
        {"ConfigurableWindowSelector", "OfflineData", true},
        {"ConfigurableWindowTableDataPhoneticText", "PhoneticTextEntries_4", true},
        {"ConfigurableWindowTableDataPhoneticText", "PhoneticTextEntries_4_phonetics", false},
        {"ConfigurableWindowTableData", "TableId", true},
        {"ConfigurableWindowTableData", "entry_id", false},
        {"ConfigurableWindowTableData", "DbSyncFKClientEntryId", false},
        {"configurablewindowtabledata", "TableId", false},
        {"DbVersion", "Version", false},
    };
    for (const auto& [table, column, allowed] : cases)
        EXPECT_EQ(CW::IsPatchableColumn(MyString("%s", table), MyString("%s", column)), allowed) << table << "." << column;
    EXPECT_TRUE(CW::IsPatchableTable("ConfigurableWindowTableTypeTable"));
    EXPECT_FALSE(CW::IsPatchableTable("TulvoSyncInfo"));
}

}  // namespace patchenginetest
