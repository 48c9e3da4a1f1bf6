// The shared text forms of window descriptions: no toolkit and no database.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/Base64.h"
#include "Utilities/CodePage.h"
#include "Utilities/MyStaticInitialisator.h"

namespace CW = ConfigurableWindow;
using CW::Configuration;
using CW::FieldType;
using CW::HtmlGeneratorGeneratedData_t;
using CW::RelationId;
using CW::RelationPath;
using CW::RelationPathStep_t;
using CW::SubTableId;
using CW::SubTableIndex;
using CW::TableId;

namespace {

class HtmlTextFormTest : public testing::Test {
protected:
    void SetUp() override { MyStaticInitialisator::Reset(); }
    void TearDown() override { MyStaticInitialisator::Reset(); }
};

std::string S(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

RelationPath Path(std::initializer_list<std::pair<int32_t, bool>> steps)
{
    RelationPath path;
    for (const auto& [relation, forward] : steps)
        path.AddElement(RelationPathStep_t(RelationId::From(relation), forward));
    return path;
}

FieldType WithHistory(int32_t number)
{
    FieldType type = FieldType::From(number);
    type.SetSaveHistory(true);
    return type;
}

Configuration::FieldEntry_t Field(const RelationPath& path, const FieldType& type, int32_t table, int32_t subTable,
                                  uint32_t index)
{
    return Configuration::FieldEntry_t(path, type, TableId::From(table), SubTableId::From(subTable),
                                       SubTableIndex::From(index));
}

TEST_F(HtmlTextFormTest, TextsAreQuotedWithJsonEscapesOnly)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"abc", "\"abc\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"l1\nl2\tend\r", "\"l1\\nl2\\tend\\r\""},
        {"\b\f", "\"\\b\\f\""},
        {"\x01|\x1f", "\"\\u0001|\\u001f\""},
        // The slash, HTML characters and DEL are kept as they are; Windows-1252 characters go
        // out in UTF-8, the code page's undefined bytes as the C1 controls of their value.
        {"\xe9t\xe9 / <b>&'\x7f", "\"\xc3\xa9t\xc3\xa9 / <b>&'\x7f\""},
        {"\x80\x9c\xff", "\"\xe2\x82\xac\xc5\x93\xc3\xbf\""},
        {"\x81\x9d", "\"\xc2\x81\xc2\x9d\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(HtmlGeneratorGeneratedData_t::ConvertToJson(MyString("%s", c.text.c_str()))), c.json) << c.text;
}

TEST_F(HtmlTextFormTest, EveryByteGivesJsonThatAStrictReaderTakes)
{
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string json = S(HtmlGeneratorGeneratedData_t::ConvertToJson(MyString("%s", all.c_str())));
    nlohmann::json read;
    ASSERT_NO_THROW(read = nlohmann::json::parse(json)) << json;
    EXPECT_EQ(read.get<std::string>(), CodePage::ToUtf8(all));
}

TEST_F(HtmlTextFormTest, HtmlEscapeLeavesQuotesAndEscapesAmpersandFirst)
{
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a<b>&c", "a&lt;b&gt;&amp;c"},
        {"&lt;", "&amp;lt;"},
        {"'\"", "'\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(CW::HtmlGeneratorEscape(MyString("%s", c.text))), c.escaped) << c.text;
}

TEST_F(HtmlTextFormTest, RelationPathsTablesAndRelations)
{
    const RelationPath empty;
    const RelationPath two = Path({{7, true}, {9, false}});
    EXPECT_EQ(S(HtmlGeneratorGeneratedData_t::ConvertToJson(empty)), "{\"steps\":[]}");
    EXPECT_EQ(S(HtmlGeneratorGeneratedData_t::ConvertToJson(two)),
              "{\"steps\":[{\"relation_id\":7,\"is_forward\":true},{\"relation_id\":9,\"is_forward\":false}]}");
    EXPECT_EQ(S(CW::HtmlGeneratorExportRelationPath(empty)), "");
    EXPECT_EQ(S(CW::HtmlGeneratorExportRelationPath(two)), "7.1,9.0");
    EXPECT_EQ(S(CW::HtmlGeneratorExportTable(TableId::From(12), empty)), "_12");
    EXPECT_EQ(S(CW::HtmlGeneratorExportTable(TableId::From(-3), two)), "7.1,9.0_-3");
    EXPECT_EQ(S(CW::HtmlGeneratorExportRelation(RelationId::From(4), two)), "7.1,9.0_4");
}

TEST_F(HtmlTextFormTest, FieldsUnderTheBasePathAndWithoutTheHistoryFlag)
{
    const struct {
        const char* name;
        RelationPath base;
        Configuration::FieldEntry_t field;
        const char* exported;
        const char* json;
    } cases[] = {
        {"main table", RelationPath(), Field(RelationPath(), FieldType::From(-2), 12, 0, 3), "_-2,12,0,3",
         "{\"is_valid\":true,\"relation_path\":{\"steps\":[]},\"field_type\":-2,\"table_id\":12,\"sub_table_id\":0,"
         "\"sub_table_index\":3}"},
        {"history flag, negative type", RelationPath(), Field(RelationPath(), WithHistory(-2), 12, 0, 3), "_-2,12,0,3",
         "{\"is_valid\":true,\"relation_path\":{\"steps\":[]},\"field_type\":-2,\"table_id\":12,\"sub_table_id\":0,"
         "\"sub_table_index\":3}"},
        {"history flag, positive type", RelationPath(), Field(RelationPath(), WithHistory(5), 1, -1, 0), "_5,1,-1,0",
         "{\"is_valid\":true,\"relation_path\":{\"steps\":[]},\"field_type\":5,\"table_id\":1,\"sub_table_id\":-1,"
         "\"sub_table_index\":0}"},
        // The base prefixes the key only; the JSON form keeps the field's own path.
        {"linked table", Path({{7, true}}), Field(Path({{9, false}}), FieldType::From(-1), 4, 1, 2), "7.1,9.0_-1,4,1,2",
         "{\"is_valid\":true,\"relation_path\":{\"steps\":[{\"relation_id\":9,\"is_forward\":false}]},\"field_type\":-1,"
         "\"table_id\":4,\"sub_table_id\":1,\"sub_table_index\":2}"},
        {"not set", RelationPath(), Configuration::FieldEntry_t(), "2147483647.0_1000000000,2147483647,2147483647,-1",
         "{\"is_valid\":false,\"relation_path\":{\"steps\":[{\"relation_id\":2147483647,\"is_forward\":false}]},"
         "\"field_type\":1000000000,\"table_id\":2147483647,\"sub_table_id\":2147483647,\"sub_table_index\":-1}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(CW::HtmlGeneratorExportField(c.field, c.base)), c.exported) << c.name;
        EXPECT_EQ(S(HtmlGeneratorGeneratedData_t::ConvertToJson(c.field)), c.json) << c.name;
        CW::HtmlGeneratorGlobalData_t global;
        global.relationPath = c.base;
        EXPECT_EQ(S(global.ExportField(c.field)), c.exported) << c.name;
    }
}

TEST_F(HtmlTextFormTest, RowIdsKeepEveryDigitBothWays)
{
    const int64_t big = (int64_t{1} << 40) + 1;
    const struct {
        int64_t backupVersion;
        int64_t clientId;
        int32_t entryId;
        const char* text;
    } cases[] = {
        {3, 5, 42, "3,5,42"},
        {-1, -1, -1, "-1,-1,-1"},
        {2147483647, -2147483647 - 1, 2147483647, "2147483647,-2147483648,2147483647"},
        // Beyond 32 bits: cut to their low half these two would read back as 1 and 0.
        {big, -(int64_t{1} << 33), -7, "1099511627777,-8589934592,-7"},
    };
    for (const auto& c : cases) {
        const DbId id(true, 99, 0, c.backupVersion, c.clientId, c.entryId);
        EXPECT_EQ(S(CW::HtmlGeneratorExportId(id)), c.text);
        const DbId back = CW::HtmlGeneratorExtractId(MyString("%s", c.text));
        EXPECT_FALSE(back.HasNormal()) << c.text;
        ASSERT_TRUE(back.HasDbSyncFK()) << c.text;
        EXPECT_EQ(back.GetBackupVersion(), c.backupVersion) << c.text;
        EXPECT_EQ(back.GetClientID(), c.clientId) << c.text;
        EXPECT_EQ(back.GetLocalId(), c.entryId) << c.text;
    }
}

TEST_F(HtmlTextFormTest, RowIdTextsThatAreNotWholeIds)
{
    EXPECT_THROW(CW::HtmlGeneratorExtractId(MyString("3,5")), MyArray<MyString>::InvalidParameter);
    EXPECT_THROW(CW::HtmlGeneratorExtractId(MyString()), MyArray<MyString>::InvalidParameter);
    const DbId read = CW::HtmlGeneratorExtractId(MyString("x,5,42,9"));
    EXPECT_EQ(read.GetBackupVersion(), 0);
    EXPECT_EQ(read.GetClientID(), 5);
    EXPECT_EQ(read.GetLocalId(), 42);
    // A row id without its synchronised part has no exported form.
    EXPECT_THROW(CW::HtmlGeneratorExportId(DbId(5)), DbId::InvalidData);
}

TEST_F(HtmlTextFormTest, ElementConfigurationsAndLists)
{
    CW::Element::ElementConfiguration_t configuration;
    configuration.name = MyString("Nom");
    configuration.extendable = false;
    configuration.nb_cols = 2;
    configuration.nb_rows = 3;
    configuration.margin = 4;
    configuration.label_position = static_cast<CW::Element::LabelPosition_t>(1);
    configuration.read_write_status = 2;
    configuration.tab_order = 7;
    EXPECT_EQ(S(HtmlGeneratorGeneratedData_t::ConvertToJson(configuration)),
              "{\"extendable\":false,\"nb_cols\":2,\"nb_rows\":3,\"margin\":4,\"label_position\":1,"
              "\"read_write_status\":2,\"tab_order\":7, \"name\":\"Tm9t\", \"switch_posthook_script\":\"\"}");

    MyArray<int32_t> values;
    EXPECT_EQ(S(HtmlGeneratorGeneratedData_t::ConvertToJson(values)), "[]");
    values.AddElement(3);
    values.AddElement(-1);
    EXPECT_EQ(S(HtmlGeneratorGeneratedData_t::ConvertToJson(values)), "[3,-1]");
}

TEST_F(HtmlTextFormTest, ResetKeepsTheJsonText)
{
    CW::HtmlGeneratorGlobalData_t global;
    HtmlGeneratorGeneratedData_t generated(global);
    generated.json = MyString("{\"a\":1}");
    generated.html = MyString("<p/>");
    generated.labelHtml = MyString("<label/>");
    generated.labelAfterHtml = MyString("<i/>");
    generated.hasLabel = generated.hasLabelAfter = true;
    generated.elementConfiguration.margin = 9;
    generated.elementConfiguration.name = MyString("x");
    generated.Reset();
    EXPECT_EQ(S(generated.json), "{\"a\":1}");
    EXPECT_EQ(S(generated.html + generated.labelHtml + generated.labelAfterHtml), "");
    EXPECT_FALSE(generated.hasLabel || generated.hasLabelAfter);
    EXPECT_EQ(generated.elementConfiguration.margin, 5u);
    EXPECT_EQ(S(generated.elementConfiguration.name), "");
    // A copy writes to the same generation.
    HtmlGeneratorGeneratedData_t copy(generated);
    EXPECT_EQ(&copy.globalData, &global);
}

TEST_F(HtmlTextFormTest, StringConfigurationsWithTheirFieldsAndFormulas)
{
    using Entry = CW::ConfigurableStringConfiguration::Entry_t;
    CW::HtmlGeneratorGlobalData_t global;
    global.relationPath = Path({{7, true}});

    MyArray<Entry> entries;
    Entry text;
    text.kind = Entry::CONSTANT_TEXT;
    text.text = MyString("Bonjour");
    entries.AddElement(text);
    Entry field;
    field.kind = Entry::TABLE_FIELD;
    field.field = Field(RelationPath(), WithHistory(-1), 4, 0, 1);
    entries.AddElement(field);
    Entry formula;
    formula.kind = Entry::FORMULA;
    CW::MathFormula stored{Buffer()};
    stored.SetFormula(MyString("a+1"));
    MyArray<CW::MathFormula::Variable_t> variables;
    variables.AddElement(CW::MathFormula::Variable_t(Field(Path({{9, false}}), FieldType::From(-2), 5, 1, 0), MyString("a")));
    stored.SetVariables(variables);
    CW::MathFormula::Serialise(stored, formula.formula);
    entries.AddElement(formula);

    // Empty and foreign formula forms describe the default formula.
    const std::string defaultFormula =
        "{\"type\":0,\"formula\":\"\",\"invalid_value\":\"Ti9B\",\"nb_decimals\":2,\"variables\":[]}";
    const std::string invalidField = "7.1,2147483647.0_1000000000,2147483647,2147483647,-1";
    EXPECT_EQ(S(global.ExportStringConfiguration(entries)),
              "{\"entries\":["
              "{\"type\":0,\"field\":\"" + invalidField + "\",\"string_value\":\"Qm9uam91cg==\",\"formula\":" +
                  defaultFormula + "},"
              "{\"type\":1,\"field\":\"7.1_-1,4,0,1\",\"string_value\":\"\",\"formula\":" + defaultFormula + "},"
              "{\"type\":2,\"field\":\"" + invalidField + "\",\"string_value\":\"\",\"formula\":"
              "{\"type\":0,\"formula\":\"YSsx\",\"invalid_value\":\"Ti9B\",\"nb_decimals\":2,\"variables\":["
              "{\"field\":\"7.1,9.0_-2,5,1,0\",\"name\":\"YQ==\"}]}}"
              "]}");
    EXPECT_EQ(S(global.ExportStringConfiguration(MyArray<Entry>())), "{\"entries\":[]}");
    Buffer foreign(100u);
    foreign << uint32_t{12345};
    EXPECT_EQ(S(CW::HtmlGeneratorExportFormula(foreign, global)), defaultFormula);
}

}  // namespace
