// The to-many entry's HTML and JSON description on a real local cache ("Tulvo.db3" from the
// packaged script): golden texts per form and relation type, the category values of the tabbed
// form with their whole ids, and a relation without a type row.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntryDescription.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/XToManyTestSupport.h"
#include "Utilities/CodePage.h"

namespace {

namespace CW = ConfigurableWindow;
using CW::Configuration;
using CW::XToManyEntry;

using xtomanytest::kSource;
using xtomanytest::kTarget;
using xtomanytest::S;

// The relation path stays empty, so the field lies directly on the given table. Sub-table and
// index must match stored rows where a test looks up values: the category field (0, 1) on table 7
// finds the rows saved under the same pair.
Configuration::FieldEntry_t Field(CW::FieldType type, const CW::TableId& table, int32_t sub, uint32_t index)
{
    return Configuration::FieldEntry_t(CW::RelationPath(), type, table, CW::SubTableId::From(sub),
                                       CW::SubTableIndex::From(index));
}

// The id 5 comes back in the golden texts as "_5", and the two tables as linked_table 3 and
// target_table 4. Only the relation type varies between callers, because it decides between the
// suppression and the unlink form.
CW::XToManyRelation_t Relation(const CW::RelationType& type)
{
    return CW::XToManyRelation_t{CW::RelationId::From(5), CW::RelationPath(), type, kSource, kTarget};
}

// What the shared export forms give for the parts the generator only passes on.
struct Shared {
    // Holds the counter behind the x_to_many_list_ ids. Each test gets a new fixture and so a new
    // counter, which is why numbering starts at 0 in each test and goes on from one Describe call
    // to the next.
    CW::HtmlGeneratorGlobalData_t global;
    // The export of an empty title list is kept apart from a bare {}: the golden texts use the
    // first for titles of the form in force and the second for those of the other form.
    std::string element, noTitle;

    // The temporary generator data only supplies a default element configuration as JSON. Building
    // it takes no list number: the first description in a test still gets id 0.
    Shared()
    {
        CW::HtmlGeneratorGeneratedData_t data(global);
        element = S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(data.elementConfiguration));
        noTitle = S(global.ExportStringConfiguration({}));
    }
    // Goes through the same export as the generator, so the golden texts check where a title is
    // placed and not how the title export itself is written.
    std::string Title(const char* text) const
    {
        XToManyEntry::StringEntries_t entries;
        entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString(text)));
        return S(global.ExportStringConfiguration(entries));
    }
};

// Works on the database that FacadeTest provides, since the category values and the relation types
// are read from stored rows.
class XToManyDescription : public FacadeTest {
protected:
    struct Output {
        std::string json, html;
    };
    // Each call gets its own output texts but writes through the shared global data, so the html
    // of a second call in the same test carries the next id. The element configuration stays at
    // its default and therefore matches shared.element.
    Output Describe(const CW::XToManyRelation_t& relation, const CW::GridCellFieldsSelector::DatabaseValue_t& columns,
                    const XToManyEntry::Parameters_t& settings, bool tabbed)
    {
        CW::HtmlGeneratorGeneratedData_t generated(shared.global);
        CW::DescribeXToManyEntry(relation, columns, settings, tabbed, generated);
        return {S(generated.json), S(generated.html)};
    }

    Shared shared;
};

// The settings of an entry whose edit target is chosen on view 40 (titled "Fiche") and whose
// selection target is chosen but has no view; suppression allowed and confirmed.
XToManyEntry::Parameters_t Configured()
{
    // Shared by several tests, so a change here changes the golden texts. The add target is left
    // untouched and shows how an unset target goes out: can_add false and window 2147483647.
    XToManyEntry::Parameters_t settings(kSource, kTarget);
    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    uint32_t index = 0;
    // SetParameter gets the index as a variable, and the assignment puts it back to 0 before each
    // call. Parameter 0 with the flag on is what marks the target as chosen.
    settings.editTarget.SetParameter(index = 0, on);
    settings.editTarget.SetView(CW::WindowId::From(40));
    XToManyEntry::StringEntries_t title;
    title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Fiche")));
    settings.editTarget.SetTitle(title);
    settings.selectionTarget.SetParameter(index = 0, on);
    // Although the target was chosen above, the description is expected to give can_select false
    // and target_select 2147483647, the same as for a target that was not chosen at all.
    settings.selectionTarget.SetIsValid(false);
    // The inner quotes make the JSON escaping visible: the label must come out as Nouveau
    // \"patient\" with its backslashes, or the text around it would no longer parse.
    settings.addLabel = MyString("Nouveau \"patient\"");
    settings.selectLabel = MyString("Choisir");
    // These two flags also feed the unlink form. For a plain many-to-many entry they come out as
    // can_unlink and shall_confirm_unlink, while can_suppress turns false.
    settings.canSuppress = true;
    settings.confirmSuppression = true;
    return settings;
}

// Compares whole strings, spaces included, so a reordered key or a changed blank in the generator
// fails here even where the JSON means the same.
TEST_F(XToManyDescription, GoldenTextsPerFormAndRelationType)
{
    CW::GridCellFieldsSelector::DatabaseValue_t columns;
    // Fields and names are parallel arrays: name i is the heading of field i, so both must be
    // filled in the same order.
    columns.fields.AddElement(Field(Configuration::TextFieldType, kTarget, 0, 0));
    columns.fields.AddElement(Field(Configuration::IntegerFieldType, kTarget, 0, 5));
    columns.names.AddElement(MyString("Nom"));
    // The ampersand and angle brackets tell the two outputs apart: JSON keeps them as they are,
    // while the html heading must read Poids &amp; &lt;taille&gt;.
    columns.names.AddElement(MyString("Poids & <taille>"));
    const std::string field0 = S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(columns.fields.GetElement(0)));
    const std::string field1 = S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(columns.fields.GetElement(1)));
    // The same joined text is expected twice, in the JSON "columns" value and in the html columns
    // attribute, with a semicolon between fields and none at the end.
    const std::string columnsText = S(shared.global.ExportField(columns.fields.GetElement(0))) + ";" +
                                    S(shared.global.ExportField(columns.fields.GetElement(1)));
    const std::string results = "{\"name\":\"Nom\",\"field\":" + field0 + ",\"type\":" +
                                std::to_string(Configuration::TextFieldType.ParsedVal()) +
                                "},{\"name\":\"Poids & <taille>\",\"field\":" + field1 + ",\"type\":" +
                                std::to_string(Configuration::IntegerFieldType.ParsedVal()) + "}";
    // Common to all four cases. Edit is the only target with a window, 40.
    const std::string targets =
        "\"target_relation\":\"_5\",\"columns\":\"" + columnsText +
        "\",\"target_table\":4,\"target_relation_is_forward\":false,\"linked_table\":3, \"can_edit\":true, "
        "\"target_edit\":40, \"target_edit_title\":" + shared.Title("Fiche") +
        ", \"target_add\":2147483647, \"target_add_title\":" + shared.noTitle +
        ", \"add_label\":\"Nouveau \\\"patient\\\"\", \"can_add\":false, \"can_select\":false, "
        "\"target_select\":2147483647, \"target_select_title\":" + shared.noTitle +
        ", \"select_label\":\"Choisir\", \"can_add_in_select\":false, \"target_add_in_select\":2147483647, "
        "\"target_add_in_select_title\":" + shared.noTitle;
    // The suppression titles are exported empty lists, the unlink titles a bare {}. In unlinkForm
    // the two swap places along with the flags.
    const std::string suppressForm = ",\"can_suppress\":true,\"shall_confirm_suppression\":true, "
                                     "\"suppression_confirmation_title\":" + shared.noTitle +
                                     ",\"suppression_confirmation_content\":" + shared.noTitle +
                                     ",\"can_unlink\":false,\"shall_confirm_unlink\":false,"
                                     "\"unlink_confirmation_title\":{},\"unlink_confirmation_content\":{}";
    const std::string unlinkForm = ",\"can_suppress\":false,\"shall_confirm_suppression\":false, "
                                   "\"suppression_confirmation_title\":{},\"suppression_confirmation_content\":{},"
                                   "\"can_unlink\":true,\"shall_confirm_unlink\":true,\"unlink_confirmation_title\":" +
                                   shared.noTitle + ",\"unlink_confirmation_content\":" + shared.noTitle;
    // Only the number differs between cases: neither the relation type nor the tabbed form changes
    // the html. Its target_select attribute carries 40, the window of the edit target, although
    // the JSON target_select is 2147483647.
    const auto html = [&](int number) {
        return "<div class='elements_list text_elements_list x_to_many_list' id='x_to_many_list_" +
               std::to_string(number) + "' columns='" + columnsText +
               "' target_table='4' target_relation='_5' target_relation_is_forward='false' linked_table='3' "
               "target_select='40'><table><thead><tr><td>Nom</td><td>Poids &amp; &lt;taille&gt;</td></tr></thead>"
               "<tbody></tbody></table></div>";
    };
    // Leaves the results array open, because the forms close it differently: the plain one with a
    // blank after the comma, the tabbed one without.
    const std::string head = "{\"type\":\"x-to-many-entry\",\"element\":" + shared.element + ",\"config\":{\"results\":[" +
                             results;

    struct Case {
        const char* name;
        CW::RelationType type;
        bool tabbed;
        std::string json;
    };
    // The relation type matters only in the plain form. Many to many gives the unlink form there,
    // but the suppression form when tabbed. Without a category field the tabbed call also keeps
    // the type x-to-many-entry.
    const Case cases[] = {
        {"plain, one to many", CW::TableRelation::OneToMany, false, head + "], " + targets + suppressForm + "},\"children\":[]}"},
        {"plain, many to many: the unlink form", CW::TableRelation::ManyToMany, false,
         head + "], " + targets + unlinkForm + "},\"children\":[]}"},
        {"tabbed without category field", CW::TableRelation::OneToMany, true,
         head + "]," + targets + suppressForm + "},\"children\":[]}"},
        {"tabbed, many to many: still the suppression form", CW::TableRelation::ManyToMany, true,
         head + "]," + targets + suppressForm + "},\"children\":[]}"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Output out = Describe(Relation(c.type), columns, Configured(), c.tabbed);
        EXPECT_EQ(out.json, c.json);
        EXPECT_EQ(out.html, html(number++));  // every call takes the next number
    }
    // Four descriptions used the ids 0 to 3, so one list takes exactly one number.
    EXPECT_EQ(shared.global.nextHtmlId, 4u);
}

// Designer texts in the program's own encoding, as a peer stores them: the description still
// reads with a strict JSON reader, each text as its characters.
TEST_F(XToManyDescription, TextsGoOutAsUtf8ThatAStrictReaderTakes)
{
    const std::string column = "\xC9l\xE9ments \x80 \x9C";  // "Éléments € œ"
    // The e after \xE9 is written as \x65 because a hex escape takes all hex digits that follow:
    // "\xE9er" would be read as the escape \xE9e, which does not fit a char.
    const std::string add = "Cr\xE9\x65r \xABnouveau\xBB";
    // The first five bytes have no character in Windows-1252, and 0xFF can't occur in UTF-8.
    // Copied through unconverted, they would make the strict parse below fail.
    const std::string select = "undefined \x81\x8D\x8F\x90\x9D, \xFF";
    CW::GridCellFieldsSelector::DatabaseValue_t columns;
    columns.fields.AddElement(Field(Configuration::TextFieldType, kTarget, 0, 0));
    // The text goes in as an argument of "%s", so that its bytes are not read as a format.
    columns.names.AddElement(MyString("%s", column.c_str()));
    XToManyEntry::Parameters_t settings = Configured();
    settings.addLabel = MyString("%s", add.c_str());
    settings.selectLabel = MyString("%s", select.c_str());
    const Output out = Describe(Relation(CW::TableRelation::OneToMany), columns, settings, false);
    nlohmann::json read;
    // The parser throws on invalid UTF-8 as well as on broken syntax. The test stops here on
    // failure, since the lookups below would only compare against a null value.
    ASSERT_NO_THROW(read = nlohmann::json::parse(out.json)) << out.json;
    EXPECT_EQ(read["config"]["results"][0]["name"], CodePage::ToUtf8(column));
    EXPECT_EQ(read["config"]["add_label"], CodePage::ToUtf8(add));
    EXPECT_EQ(read["config"]["select_label"], CodePage::ToUtf8(select));
    // The three checks above use the program's own converter on the expected side. This one spells
    // out the characters, so a mistake in CodePage::ToUtf8 can't hide on both sides.
    EXPECT_EQ(read["config"]["add_label"], "Cr\u00e9er \u00abnouveau\u00bb");
}

TEST_F(XToManyDescription, NoColumnsNoTargetsAndTheCategoryValues)
{
    // No column and nothing chosen: empty results and columns, no cell, no target_select.
    const XToManyEntry::Parameters_t fresh(kSource, kTarget);
    const Output empty = Describe(Relation(CW::TableRelation::OneToMany), {}, fresh, false);
    // rfind with start 0 can match only at the beginning, so a result of 0 means that the text
    // starts with this prefix; what follows is left open.
    EXPECT_EQ(empty.json.rfind("{\"type\":\"x-to-many-entry\",\"element\":" + shared.element +
                                   ",\"config\":{\"results\":[], \"target_relation\":\"_5\",\"columns\":\"\",",
                               0),
              0u)
        << empty.json;
    EXPECT_NE(empty.json.find("\"can_edit\":false, \"target_edit\":2147483647,"), std::string::npos);
    // The columns attribute stays, though empty, while target_select is left out altogether when
    // no edit target is set.
    EXPECT_EQ(empty.html, "<div class='elements_list text_elements_list x_to_many_list' id='x_to_many_list_0' "
                          "columns='' target_table='4' target_relation='_5' target_relation_is_forward='false' "
                          "linked_table='3'><table><thead><tr></tr></thead><tbody></tbody></table></div>");

    // A value list of three rows; the third one came from a client whose ids need 64 bits.
    const CW::TableId valueTable = CW::TableId::From(7);
    DbId rows[3];
    for (int i = 0; i < 3; ++i) {
        ConfigurableWindowTableContentAccess entry;
        entry.SetTableId(valueTable);
        entry.SetSubTableId(CW::SubTableId::From(0));
        entry.SetSubTableIndex(CW::SubTableIndex::From(1));
        entry.SetName(MyString("Valeur %d", i));
        // The display order identifies the row in the SQL below and gives the order in which the
        // tab choices are expected.
        entry.SetDisplayOrder(Int32(i));
        entry.Save(true);
        rows[i] = entry.GetConfigurableWindowTableContentID();
    }
    // Both numbers lie beyond 32 bits: 4294967301 is 2^32 + 5 and 8589934634 is 2 * 2^32 + 42. Cut
    // to 32 bits they would read 5 and 42, and the comparison with ids[2] would fail.
    Run("UPDATE ConfigurableWindowTableContent SET DbSyncFKBackupVersion = 4294967301, "
        "DbSyncFKClientUniqueId = 8589934634 WHERE DisplayOrder = 2");
    // A whole id is backup version, client id and entry id joined by bars. The first two rows
    // carry the cache's own version and client; the entry ids are read back from the table instead
    // of being assumed.
    const std::string ids[3] = {
        std::to_string(kBackupVersion) + "|" + std::to_string(kClientUniqueId) + "|" +
            One("SELECT DbSyncFKClientEntryId FROM ConfigurableWindowTableContent WHERE DisplayOrder = 0"),
        std::to_string(kBackupVersion) + "|" + std::to_string(kClientUniqueId) + "|" +
            One("SELECT DbSyncFKClientEntryId FROM ConfigurableWindowTableContent WHERE DisplayOrder = 1"),
        "4294967301|8589934634|" +
            One("SELECT DbSyncFKClientEntryId FROM ConfigurableWindowTableContent WHERE DisplayOrder = 2"),
    };
    // Table 7, sub-table 0 and index 1 are the values the three rows were saved under.
    const Configuration::FieldEntry_t category = Field(Configuration::TableFieldType, valueTable, 0, 1);

    XToManyEntry::Parameters_t one(kSource, kTarget);
    one.categoryField.fields.AddElement(category);
    const Output tabbed = Describe(Relation(CW::TableRelation::OneToMany), {}, one, true);
    // Exactly one category field in the tabbed form changes the type to x-to-many-tab-entry and
    // puts tab_field and tab_choices between the results and the target part.
    EXPECT_EQ(tabbed.json.rfind("{\"type\":\"x-to-many-tab-entry\",\"element\":" + shared.element +
                                    ",\"config\":{\"results\":[],\"tab_field\":\"" +
                                    S(CW::HtmlGeneratorExportField(category, CW::RelationPath())) +
                                    "\",\"tab_choices\":[\"" + ids[0] + "\",\"" + ids[1] + "\",\"" + ids[2] +
                                    "\"],\"target_relation\":\"_5\",",
                                0),
              0u)
        << tabbed.json;

    // Two category fields: no tabs in the description.
    XToManyEntry::Parameters_t two = one;
    // Adding the same field again is enough: the count of category fields decides, and with two
    // the description falls back to the plain type.
    two.categoryField.fields.AddElement(category);
    const Output twoFields = Describe(Relation(CW::TableRelation::OneToMany), {}, two, true);
    EXPECT_EQ(twoFields.json.rfind("{\"type\":\"x-to-many-entry\",", 0), 0u);
    EXPECT_EQ(twoFields.json.find("tab_field"), std::string::npos);
    // The plain form never lists the categories.
    EXPECT_EQ(Describe(Relation(CW::TableRelation::OneToMany), {}, one, false).json.find("tab_field"), std::string::npos);
}

// Two link rows differ only in their relation id. Relation 5 has a type row and is read with its
// type and tables; relation 6 has none, and the read returns false.
TEST_F(XToManyDescription, ARelationWithoutTypeRowHasNoDescription)
{
    ConfigurableWindowRelationTypeAccess type;
    type.SetRelationId(CW::RelationId::From(5));
    type.SetTable1Id(kSource);
    type.SetTable2Id(kTarget);
    type.SetRelationType(CW::TableRelation::ManyToMany);
    type.Save(true);

    const auto link = [](int32_t relation) {
        ConfigurableWindowTableLinkEntryAccess row;
        row.SetTableLinkEntryType(CW::TableLinkEntryType::From(-1));
        row.SetFieldRelationPath(CW::RelationPath());
        row.SetFieldRelationId(CW::RelationId::From(relation));
        row.Save(true);
        return row.GetConfigurableWindowTableLinkEntryID();
    };
    CW::XToManyRelation_t relation;
    // Stops the test on failure, because the checks that follow read what this call filled in.
    ASSERT_TRUE(CW::ReadXToManyRelation(link(5), relation));
    EXPECT_EQ(relation.relation, CW::RelationId::From(5));
    EXPECT_EQ(relation.type, CW::TableRelation::ManyToMany);
    EXPECT_EQ(relation.sourceTable, kSource);
    EXPECT_EQ(relation.targetTable, kTarget);
    EXPECT_FALSE(CW::ReadXToManyRelation(link(6), relation));
}

}  // namespace

namespace {

// The exported generators read the stored row: the element record, the list's columns and the
// entry's settings of its DisplayData, the relation of its row; they write what the description
// of those parts is, and nothing for a relation without a type row.
TEST_F(XToManyDescription, ExportedGeneratorsDescribeTheStoredRow)
{
    xtomanytest::StoreRelation(CW::RelationId::From(5), CW::TableRelation::ManyToMany);

    CW::GridCellFieldsSelector::DatabaseValue_t columns(kTarget);
    columns.fields.AddElement(Field(Configuration::TextFieldType, kTarget, 0, 0));
    columns.names.AddElement(MyString("Nom"));
    XToManyEntry::Parameters_t settings = Configured();
    // Both forms start from settings with a category field; the expected side drops it again for
    // the plain form.
    settings.categoryField.fields.AddElement(Field(Configuration::TableFieldType, kTarget, 0, 0));
    struct Case {
        bool tabbed;
        CW::ConfigurableWindow::TableLinkHtmlGenerator_t generator;
    };
    for (const Case& test : {Case{false, &XToManyEntry::HtmlGeneratorNormal}, Case{true, &XToManyEntry::HtmlGeneratorTabbed}}) {
        SCOPED_TRACE(test.tabbed ? "tabbed" : "plain");
        // The same blob is stored in the link row and handed over as the configuration, so both
        // sources agree whichever of them a generator reads.
        const Buffer blob = entrytest::Blob("Consultations", xtomanytest::EntrySection(columns, settings, test.tabbed));

        const auto row = [&](int32_t relation) {
            ConfigurableWindowTableLinkEntryAccess link;
            link.SetTableLinkEntryType(CW::TableLinkEntryType::From(test.tabbed ? -2 : -1));
            link.SetFieldRelationPath(CW::RelationPath());
            link.SetFieldRelationId(CW::RelationId::From(relation));
            link.SetDisplayData(blob);
            link.Save(true);
            return link.GetConfigurableWindowTableLinkEntryID();
        };
        CW::HtmlGeneratorTableLinkElementData_t data;
        data.id = row(5);
        data.configuration = blob;
        // Two separate global objects let both descriptions start at list id 0. With a common one
        // the second would get id 1 and the html texts would differ.
        CW::HtmlGeneratorGlobalData_t exported;
        CW::HtmlGeneratorGeneratedData_t generated(exported);
        test.generator(data, generated);
        EXPECT_EQ(S(generated.elementConfiguration.name), "Consultations");

        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorGeneratedData_t expected(global);
        // The element record is part of the JSON, so the expected side takes over the one the
        // generator read. The comparison below therefore can't notice a wrong record; the name
        // check above covers that.
        expected.elementConfiguration = generated.elementConfiguration;
        XToManyEntry::Parameters_t stored = settings;
        if (!test.tabbed)
            stored.categoryField.fields = MyArray<Configuration::FieldEntry_t>();
        CW::DescribeXToManyEntry(Relation(CW::TableRelation::ManyToMany), columns, stored, test.tabbed, expected);
        EXPECT_EQ(S(generated.json), S(expected.json));
        EXPECT_EQ(S(generated.html), S(expected.html));

        // Same blob and link type as before; only relation 6 lacks its type row, so the empty
        // output comes from that alone.
        CW::HtmlGeneratorTableLinkElementData_t untyped;
        untyped.id = row(6);
        untyped.configuration = blob;
        CW::HtmlGeneratorGeneratedData_t none(shared.global);
        test.generator(untyped, none);
        EXPECT_EQ(S(none.json), "");
        EXPECT_EQ(S(none.html), "");
    }
}

}  // namespace
