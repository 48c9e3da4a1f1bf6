// The text entry in its six variants on the card table: which kind builds which variant on
// which field, typing into the record, defaults of new records, a stored record shown
// read-only left unmodified, criteria (plain and phonetic, with the remembered check box),
// the e-mail plug-in's button, the own section's stored form, the designer's rows and the
// description texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/treectrl.h>

#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Phonetic/PhoneticComparison.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/SearchEqualityCases.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace entrytest;
using CW::NormalGuiElement;
using CW::TextEntry;
using Entries = MyArray<CW::ConfigurableStringConfiguration::Entry_t>;

// The own section: version, flag, the default's entries.
Buffer Section(bool hasDefault, const Entries& entries = Entries(50u), uint32_t version = TextEntry::VERSION)
{
    Buffer section(100u);
    section << version << static_cast<uint8_t>(hasDefault ? 1 : 0);
    entries.Serialise(section);
    return section;
}


class TextEntryTest : public EntryTest {
protected:
    TextEntry* Named(const char* name) const { return EntryTest::Named<TextEntry>(name); }
};

TEST_F(TextEntryTest, EachKindBuildsItsVariantOnTheFieldsItAccepts)
{
    const struct {
        CW::NormalEntryType type;
        Slot slot;
        const char* name;
        int32_t variant;  // -1: no element
        const char* shown;
    } cases[] = {
        {NormalGuiElement::TextType, kName, "texte", TextEntry::VARIANT_TEXT, "Dupont"},
        {NormalGuiElement::TextType, kCity, "phonetique", TextEntry::VARIANT_PHONETIC, "Bruxelles"},
        {NormalGuiElement::TextType, kInteger, "texte sur entier", TextEntry::VARIANT_TEXT, "42"},
        {NormalGuiElement::TextType, kNotes, "texte sur multi-ligne", TextEntry::VARIANT_TEXT, "ligne 1\nligne 2"},
        {NormalGuiElement::TextType, kEMail, "texte sur courriel", -1, ""},
        {NormalGuiElement::IntegerType, kInteger, "entier", TextEntry::VARIANT_TEXT, "42"},
        {NormalGuiElement::FloatType, kFloat, "decimal", TextEntry::VARIANT_TEXT, "3.5"},
        {NormalGuiElement::MultiLineTextType, kNotes, "multi-ligne", TextEntry::VARIANT_MULTILINE, "ligne 1\nligne 2"},
        {NormalGuiElement::MultiLineTextType, kName, "multi-ligne sur texte", -1, ""},
        {NormalGuiElement::EMailType, kEMail, "courriel", TextEntry::VARIANT_EMAIL, "dupont@example.org"},
        {NormalGuiElement::EMailType, kPhone, "courriel sur telephone", -1, ""},
        {NormalGuiElement::PhoneNrType, kPhone, "telephone", TextEntry::VARIANT_PHONE, "02 123 45 67"},
        {NormalGuiElement::FaxNrType, kFax, "fax", TextEntry::VARIANT_PHONE, "02 765 43 21"},
        {NormalGuiElement::FaxNrType, kUnused, "fax inutilise", -1, ""},
    };
    for (const auto& c : cases)
        AddEntry(kOrdinary, c.type, c.slot, Blob(c.name, Section(false)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    for (const auto& c : cases) {
        TextEntry* entry = Named(c.name);
        if (c.variant < 0) {
            EXPECT_EQ(entry, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->GetVariant(), c.variant) << c.name;
        EXPECT_EQ(entry->IsMultiLine(), c.variant == TextEntry::VARIANT_MULTILINE) << c.name;
        EXPECT_EQ(entry->GetValue().utf8_string(), c.shown) << c.name;
        EXPECT_EQ(entry->GetButtonPtr(), nullptr) << c.name << ": no extra control in an ordinary window";
    }
    EXPECT_FALSE(Record().IsModified());
    dialoganswers::Screenshot(frame, "text-entries");
}

TEST_F(TextEntryTest, TypingGoesIntoTheVariantsBankAndReachesTheOtherEntriesOfTheField)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, kCity, Blob("ville", Section(false)));
    AddEntry(kOrdinary, NormalGuiElement::TextType, kCity, Blob("ville bis", Section(false)));
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom", Section(false)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    TextEntry* city = Named("ville");
    ASSERT_NE(city, nullptr);
    city->SetFocus();
    city->SetInsertionPointEnd();
    city->WriteText("-Capitale");  // typed at the caret: one change event
    EXPECT_EQ(S(Record().GetPhoneticTextEntries(kCity.Sub(), kCity.Index())), "Bruxelles-Capitale");
    EXPECT_EQ(S(Record().GetTextEntries(kCity.Sub(), kCity.Index())), "Dupont") << "the text bank is not touched";
    EXPECT_EQ(city->GetInsertionPoint(), city->GetLastPosition()) << "the typing entry is not reloaded";
    EXPECT_EQ(Named("ville bis")->GetValue(), "Bruxelles-Capitale");
    EXPECT_EQ(Named("nom")->GetValue(), "Dupont");
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(StoredText(kCity, card), "Bruxelles-Capitale");
}

TEST_F(TextEntryTest, AStoredRecordShownReadOnlyStaysUnmodified)
{
    for (const auto& [type, slot] : std::vector<std::pair<CW::NormalEntryType, Slot>>{
             {NormalGuiElement::TextType, kName},
             {NormalGuiElement::TextType, kCity},
             {NormalGuiElement::MultiLineTextType, kNotes},
             {NormalGuiElement::EMailType, kEMail},
             {NormalGuiElement::PhoneNrType, kPhone},
             {NormalGuiElement::FaxNrType, kFax},
             {NormalGuiElement::IntegerType, kInteger},
             {NormalGuiElement::FloatType, kFloat}})
        AddEntry(kOrdinary, type, slot, Blob(slot.label, Section(true, Constant("defaut"))));
    UseReadOnlyHost();
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    const std::vector<TextEntry*> entries = All<TextEntry>();
    ASSERT_EQ(entries.size(), 8u);
    for (TextEntry* entry : entries)
        EXPECT_FALSE(entry->IsEnabled()) << S(entry->GetName());
    EXPECT_FALSE(Record().IsModified());
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_FALSE(Record().IsModified());
    Close();
    EXPECT_EQ(StoredText(kName, card), "Dupont");
    EXPECT_EQ(StoredText(kInteger, card), "42");
}

TEST_F(TextEntryTest, ANewRecordTakesTheDefaultWithoutCountingAsModified)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom", Section(true, Constant("Anonyme"))));
    AddEntry(kOrdinary, NormalGuiElement::TextType, kCity, Blob("ville", Section(true, Constant("Namur"))));
    AddEntry(kOrdinary, NormalGuiElement::EMailType, kEMail, Blob("courriel", Section(false)));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    EXPECT_EQ(Named("nom")->GetValue(), "Anonyme");
    EXPECT_EQ(Named("ville")->GetValue(), "Namur");
    EXPECT_EQ(S(Record().GetPhoneticTextEntries(kCity.Sub(), kCity.Index())), "Namur");
    EXPECT_FALSE(Record().IsModified());

    // What the user typed survives reloads; the other edits stay counted.
    Named("nom")->SetValue("Durand");
    Named("courriel")->SetValue("durand@example.org");
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_EQ(Named("nom")->GetValue(), "Durand");
    EXPECT_TRUE(Record().IsModified());
    ASSERT_TRUE(opened->Save(false));
    const DbId saved = Record().GetConfigurableWindowData();
    EXPECT_EQ(StoredText(kName, saved), "Durand");
    EXPECT_EQ(StoredText(kCity, saved), "Namur");

    // A stored record keeps what it holds, the empty text included.
    const DbId empty = StoreCard({{kEMail, "x@example.org"}});
    ASSERT_NE(Open(kOrdinary, empty), nullptr);
    EXPECT_EQ(Named("nom")->GetValue(), "");
    EXPECT_EQ(Named("ville")->GetValue(), "");
    EXPECT_FALSE(Record().IsModified());
}

TEST_F(TextEntryTest, CriteriaAreLikeOrOnePhoneticPerCodeWhileTheBoxIsTicked)
{
    AddEntry(kSearch, NormalGuiElement::TextType, kName, Blob("nom", Section(false)));
    AddEntry(kSearch, NormalGuiElement::TextType, kCity, Blob("ville", Section(false)));
    AddEntry(kSearch, NormalGuiElement::EMailType, kEMail, Blob("courriel", Section(false)));
    const DbId other = StoreCard({{kName, "Durand"}, {kCity, "Liege"}});
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    EXPECT_FALSE(Criteria().HasCriterions()) << "empty entries add nothing";

    TextEntry* city = Named("ville");
    auto* box = dynamic_cast<wxCheckBox*>(city->GetButtonPtr());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetValue()) << "ticked at first";
    EXPECT_EQ(Named("nom")->GetButtonPtr(), nullptr);

    const auto criteriaOf = [](const CW::SearchCriterions& criteria, const CW::SearchCriterions::BankCriterions_t& bank,
                               const Slot& slot) {
        std::vector<std::string> texts;
        if (bank.Exists(slot.Sub()) && bank.Get(slot.Sub()).Exists(slot.Index())) {
            const auto& list = bank.Get(slot.Sub()).Get(slot.Index());
            for (uint32_t i = 0; i < list.GetSize(); ++i)
                texts.push_back(std::to_string(list.GetElement(i).Type) + " " + S(list.GetElement(i).Value));
        }
        (void)criteria;
        return texts;
    };
    city->SetValue("Bruxelles");
    Named("nom")->SetValue("upo");
    {
        const CW::SearchCriterions criteria = Criteria();
        const MyArray<MyString> codes = PhoneticComparison::ComputePhonetics(MyString("Bruxelles"));
        std::vector<std::string> expected;
        for (uint32_t i = 0; i < codes.GetSize(); ++i)
            expected.push_back("2 '%" + S(codes.GetElement(i)) + "%'");
        EXPECT_EQ(criteriaOf(criteria, criteria.GetSearchTree().PhoneticTextEntries, kCity), expected);
        EXPECT_EQ(criteriaOf(criteria, criteria.GetSearchTree().TextEntries, kName),
                  std::vector<std::string>{"0 '%upo%'"});
        EXPECT_TRUE(criteriaOf(criteria, criteria.GetSearchTree().TextEntries, kEMail).empty());
    }
    EXPECT_EQ(Found(), std::vector<int32_t>{card.GetId()});

    Click(*box, false);
    city->SetValue("Lie");
    {
        const CW::SearchCriterions criteria = Criteria();
        EXPECT_EQ(criteriaOf(criteria, criteria.GetSearchTree().PhoneticTextEntries, kCity),
                  std::vector<std::string>{"0 '%Lie%'"});
    }
    Named("nom")->SetValue("");
    EXPECT_EQ(Found(), std::vector<int32_t>{other.GetId()});
}

TEST_F(TextEntryTest, ADefaultSearchValueIsTypedIntoTheSearchEntryOfItsFieldOnly)
{
    AddEntry(kSearch, NormalGuiElement::TextType, kName, Blob("nom", Section(false)));
    AddEntry(kSearch, NormalGuiElement::EMailType, kEMail, Blob("courriel", Section(false)));
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom", Section(false)));
    Buffer value(100u);
    MyString("Dup").Serialise(value);
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    Buffer cut(100u);
    cut.PushPod(value.GetSize() - 1, value.GetDataPtr());
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kName), cut);
    EXPECT_EQ(Named("nom")->GetValue(), "") << "an unreadable value changes nothing";
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kName), value);
    EXPECT_EQ(Named("nom")->GetValue(), "Dup");
    EXPECT_EQ(Named("courriel")->GetValue(), "");
    EXPECT_EQ(S(Record().GetTextEntries(kName.Sub(), kName.Index())), "Dup") << "the search record takes it";
    EXPECT_EQ(Found(), std::vector<int32_t>{card.GetId()});

    ASSERT_NE(Open(kOrdinary, card), nullptr);
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kName), value);
    EXPECT_EQ(Named("nom")->GetValue(), "Dupont") << "not in an ordinary window";
    EXPECT_FALSE(Record().IsModified());
}

// The remote program runs the same table on the PostgreSQL test cluster.
TEST_F(TextEntryTest, TextCriteriaKeepQuotesBackslashesAndWildcardsAsTheRemoteEngineDoes)
{
    RunTextSearchEquality(*this);
}

// The remote program runs the same table on the PostgreSQL test cluster.
TEST_F(TextEntryTest, APhoneticCriterionWithoutASoundIsSoughtAsTyped)
{
    RunPhoneticSearchEquality(*this);
}

TEST_F(TextEntryTest, ThePhoneticBoxIsRememberedPerEntryInRunningWindowsOnly)
{
    const DbId row = AddEntry(kSearch, NormalGuiElement::TextType, kCity, Blob("ville", Section(false)));
    const MyString section("TextEntry_%d", row.GetId());
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    Click(*dynamic_cast<wxCheckBox*>(Named("ville")->GetButtonPtr()), false);
    Close();
    EXPECT_EQ(ConfigurationManager::ReadLong(section, MyString("Checked")), 0);

    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    auto* box = dynamic_cast<wxCheckBox*>(Named("ville")->GetButtonPtr());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetValue());
    Click(*box, true);
    Close();
    EXPECT_EQ(ConfigurationManager::ReadLong(section, MyString("Checked")), 1);
    ConfigurationManager::WriteLong(section, MyString("Checked"), 0);

    // The designer's view always starts ticked and stores nothing.
    auto* tree = new wxTreeCtrl(frame, wxID_ANY);
    CW::ViewConfigurator configurator(tree);
    opened = CW::ConfigurableWindow::GetInstance(
        frame, false, frame, kSearch, &configurator, DbId(DbId::NEW_ID), true, searchView, DbId(DbId::NEW_ID),
        MyArray<CW::TableRelation::LinkedTableInfo_t>(), CW::ConfigurableWindow::AddCallback_t(),
        CW::ConfigurableWindow::AddCallback_t(), nullptr, CW::RelationPath(),
        MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    ASSERT_NE(opened, nullptr);
    box = dynamic_cast<wxCheckBox*>(Named("ville")->GetButtonPtr());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetValue());
    Click(*box, true);
    Close();
    EXPECT_EQ(ConfigurationManager::ReadLong(section, MyString("Checked")), 0);
}

std::vector<std::string> heardAddresses;
void* HeardAddress(MyString* text)
{
    heardAddresses.push_back(S(*text));
    return nullptr;
}
void* MailSymbols(uint32_t number)
{
    return number == 0 ? reinterpret_cast<void*>(&HeardAddress) : nullptr;
}
void* NoSymbols(uint32_t)
{
    return nullptr;
}

TEST_F(TextEntryTest, TheMailButtonHandsTheAddressToTheRunningPlugin)
{
    AddEntry(kOrdinary, NormalGuiElement::EMailType, kEMail, Blob("courriel", Section(false)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    EXPECT_EQ(Named("courriel")->GetButtonPtr(), nullptr) << "no button while the plug-in does not run";

    heardAddresses.clear();
    CW::PluginManager::RegisterRunningPlugin(TextEntry::MAIL_PLUGIN, &MailSymbols);
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    auto* button = dynamic_cast<wxBitmapButton*>(Named("courriel")->GetButtonPtr());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetBitmap().GetSize(), wxSize(16, 16));
    const auto click = [&] {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    };
    click();
    EXPECT_EQ(heardAddresses, std::vector<std::string>{"dupont@example.org"});

    CW::PluginManager::RegisterRunningPlugin(TextEntry::MAIL_PLUGIN, &NoSymbols);  // no operation 0
    click();
    CW::PluginManager::UnregisterRunningPlugin(TextEntry::MAIL_PLUGIN);  // stopped since
    click();
    EXPECT_EQ(heardAddresses.size(), 1u);
    opened->CheckReadOnly(true);
    EXPECT_FALSE(button->IsEnabled());
}

TEST_F(TextEntryTest, TheOwnSectionIsStoredByteForByteAndReadWithItsDefaults)
{
    const Buffer blob = Blob("nom", Section(true, Constant("Anonyme")));
    const DbId row = AddEntry(kOrdinary, NormalGuiElement::TextType, kName, blob);
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    Named("nom")->SaveConfigToDb(row, viewdef::kTop, ordinaryView, 0);
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData() == blob);

    Buffer badArray(100u);
    badArray << TextEntry::VERSION << uint8_t{1} << uint32_t{2} << uint32_t{0};
    const struct {
        const char* what;
        Buffer section;
        bool hasDefault;
        uint32_t entries;
    } cases[] = {
        {"nothing after the common part", Buffer(100u), false, 0},
        {"another version", Section(true, Constant("x"), 127124), false, 0},
        {"cut in the entries", Cut(Section(true, Constant("Anonyme")), 3), false, 0},
        {"array of another version", badArray, false, 0},
        {"any non-zero flag", [] { Buffer b(100u); b << TextEntry::VERSION << uint8_t{7}; Entries(50u).Serialise(b); return b; }(), true, 0},
        {"current", Section(true, Constant("Anonyme")), true, 1},
    };
    for (const auto& c : cases) {
        const TextEntry::Parameters_t read = TextEntry::ParseParameters(c.section);
        EXPECT_EQ(read.hasDefaultValue, c.hasDefault) << c.what;
        EXPECT_EQ(read.defaultValue.GetSize(), c.entries) << c.what;
        if (c.entries == 0 && !c.hasDefault) {
            EXPECT_EQ(c.section.GetSeekPosition(), 0u) << c.what;
        }
    }
}

TEST_F(TextEntryTest, TheDefaultRowAppearsWithItsFlag)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom", Section(false)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    TextEntry* entry = Named("nom");
    const uint32_t common = entry->GetNbCommonParameters();
    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = entry->GetParameters();
    ASSERT_EQ(rows.GetSize(), common + 1);
    EXPECT_EQ(rows.GetElement(common).kind, CW::ViewConfigurator::PARAMETER_BOOLEAN);

    CW::ViewConfigurator::ParameterValue_t value;
    value.stringEntries = Constant("ignored");
    entry->SetParameter(common + 1, value);  // no second row yet
    EXPECT_EQ(entry->GetDefaultValueParameters().defaultValue.GetSize(), 0u);
    value.flag = true;
    entry->SetParameter(common, value);
    rows = entry->GetParameters();
    ASSERT_EQ(rows.GetSize(), common + 2);
    EXPECT_EQ(rows.GetElement(common + 1).kind, CW::ViewConfigurator::PARAMETER_CONFIGURABLE_STRING);
    EXPECT_EQ(rows.GetElement(common + 1).stringTable, kCards);
    value.stringEntries = Constant("Anonyme");
    entry->SetParameter(common + 1, value);
    EXPECT_TRUE(entry->GetDefaultValueParameters().hasDefaultValue);
    EXPECT_EQ(entry->GetDefaultValueParameters().defaultValue.GetSize(), 1u);
}

TEST_F(TextEntryTest, DescriptionsNumberTheirInputsAndEscapeTheNames)
{
    const DbId name = AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("Nom <&> \"x\"", Section(false)));
    const DbId city = AddEntry(kOrdinary, NormalGuiElement::TextType, kCity, Blob("Ville", Section(true, Constant("Namur"))));
    const DbId fax = AddEntry(kOrdinary, NormalGuiElement::FaxNrType, kFax, Blob("Fax", Buffer(100u)));
    CW::HtmlGeneratorGlobalData_t global;
    global.currentWindowHtmlId = MyString("view_1");
    global.nextHtmlId = 4;
    const Description one = DescribeEntry(&TextEntry::TextHtmlGenerator, name, global);
    const Description two = DescribeEntry(&TextEntry::TextHtmlGenerator, city, global);
    const Description three = DescribeEntry(&TextEntry::FaxHtmlGenerator, fax, global);
    const auto element = [](const DbId& row) {
        return S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
            CW::Element::ParseElementConfiguration(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData())));
    };
    EXPECT_EQ(one.label, "<label for='input_4'>Nom &lt;&amp;&gt; \"x\"</label>");
    EXPECT_TRUE(one.hasLabel);
    EXPECT_EQ(one.html, "<input id='input_4' writable='1' window='view_1' class='field text_entry normal_text_entry' "
                        "field='_-1,3,0,0' value='' default_value='' db_value='' value_type='text-entry'></input>");
    EXPECT_EQ(one.json, "{\"type\":\"text-entry\",\"element\":" + element(name) +
                            ",\"config\":{\"field\":\"_-1,3,0,0\", \"has_default_value\": false, \"default_value\": " +
                            S(global.ExportStringConfiguration(Entries(50u))) + "},\"children\":[]}");
    EXPECT_EQ(two.label, "<label for='input_5'>Ville</label>");
    EXPECT_EQ(two.json, "{\"type\":\"phonetic-text-entry\",\"element\":" + element(city) +
                            ",\"config\":{\"field\":\"_-2,3,0,0\", \"has_default_value\": true, \"default_value\": " +
                            S(global.ExportStringConfiguration(Constant("Namur"))) + "},\"children\":[]}");
    EXPECT_NE(two.html.find("value_type='text-entry'"), std::string::npos) << two.html;
    EXPECT_EQ(three.html, "<input id='input_6' writable='1' window='view_1' class='field text_entry fax_text_entry' "
                          "field='_-12,3,0,4' value='' default_value='' db_value='' value_type='fax-entry'></input>");
    EXPECT_NE(three.json.find("\"has_default_value\": false"), std::string::npos) << "an empty section: no default";
    EXPECT_EQ(global.nextHtmlId, 7u);
}

}  // namespace
