// The configurable-text element: the configuration forms it reads and writes, its text on the
// window's record and after a field change, its parameter, its description.

#include <string>
#include <vector>

#include "ConfigurableWindow/src/Element/Gui/Specials/ConfigurableStringElement.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "tests/ConfigurableWindow/Element/Gui/Outputs/OutputElementTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using entrytest::S;
using StringEntries = MyArray<CW::ConfigurableStringConfiguration::Entry_t>;
using CW::ConfigurableStringElement;

// "Nom : " then the card's name.
StringEntries NameLine()
{
    // Two entries, a fixed text and a field reference. On the fixture's card, named Dupont, they
    // give "Nom : Dupont".
    StringEntries entries(50u);
    entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Nom : ")));
    entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfField(entrytest::FieldOf(entrytest::kName)));
    return entries;
}

// The own section: `word`, then the entries in the array form.
Buffer TextSection(const StringEntries& entries, uint32_t word = ConfigurableStringElement::CONFIGURATION_WORD)
{
    // A word other than the element's own makes a section that the element must reject even though
    // its entries are sound.
    Buffer section(100u);
    section << word;
    entries.Serialise(section);
    return section;
}

// The own section that `element` stores, as its words (the entries left out).
std::vector<uint32_t> StoredWords(ConfigurableStringElement& element, uint32_t count)
{
    // Reads the section back from the element, so a test sees what would be stored rather than
    // what was loaded. The first three words are the configuration word, the array's version and
    // the number of entries; ask for no more when there may be no entries.
    const Buffer stored = outputtest::OwnSection(element);
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        stored >> word;
        words.push_back(word);
    }
    return words;
}

class ConfigurableStringElementTest : public entrytest::EntryTest {
protected:
    void SetUp() override
    {
        entrytest::EntryTest::SetUp();
        // The program-wide registries are emptied between tests.
        ConfigurableStringElement::Register();
    }

    // Stores the element's row with the given section, opens the card and returns the single
    // element in the window, or null when the window does not open. Rows for other elements must
    // be added before this call, since it opens the window.
    ConfigurableStringElement* OpenText(const Buffer& own)
    {
        textRow = outputtest::AddSpecialRow(ordinaryView, ConfigurableStringElement::TYPE, "Texte", own, textRow);
        if (Open(entrytest::kOrdinary, card) == nullptr)
            return nullptr;
        return Only<ConfigurableStringElement>();
    }

    // Starts as a new id; afterwards it holds the id AddSpecialRow returned, which the next call
    // passes back so that a loop works on the same row.
    DbId textRow = DbId(DbId::NEW_ID);
};

TEST_F(ConfigurableStringElementTest, TheFormsReadAndTheTextShown)
{
    // Stored sections with the number of entries and the text expected from them. Only the second
    // is complete; the first has no own section, and the others fail on the word, on missing bytes
    // or on the array's version, each ending with no entries and an empty text.
    const struct {
        const char* name;
        Buffer own;
        uint32_t entries;
        const char* text;
    } cases[] = {
        {"the common part only", Buffer(100u), 0, ""},
        {"a text and a field", TextSection(NameLine()), 2, "Nom : Dupont"},
        {"the string's own configuration word", TextSection(NameLine(), CW::ConfigurableStringConfiguration::CONFIGURATION_WORD), 0, ""},
        {"cut", entrytest::Cut(TextSection(NameLine()), 3), 0, ""},
        {"a wrong array version", [] {
             Buffer b(100u);
             b << ConfigurableStringElement::CONFIGURATION_WORD << uint32_t{2} << uint32_t{0};
             return b;
         }(), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurableStringElement* element = OpenText(c.own);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetEntries().GetSize(), c.entries);
        EXPECT_EQ(element->GetValue().ToStdString(), c.text);
        EXPECT_FALSE(element->IsEditable());
        // Whatever was read, the element stores its current form: a rejected section comes back as
        // its own word, version 1 and 0 entries, not as the bytes it was given.
        EXPECT_EQ(StoredWords(*element, 3),
                  (std::vector<uint32_t>{ConfigurableStringElement::CONFIGURATION_WORD, 1, c.entries}));
        // The next case opens the window again with another section, so this one must be gone
        // first.
        Close();
    }
}

TEST_F(ConfigurableStringElementTest, TheTextFollowsAFieldTypedElsewhereInTheWindow)
{
    Buffer textEntry(100u);
    // The text entry's section with no entries in its array; it is there only to give the window
    // an editable field for the card's name.
    textEntry << CW::TextEntry::VERSION << static_cast<uint8_t>(0);
    StringEntries(50u).Serialise(textEntry);
    AddEntry(entrytest::kOrdinary, CW::NormalGuiElement::TextType, entrytest::kName, entrytest::Blob("nom", textEntry));
    ConfigurableStringElement* element = OpenText(TextSection(NameLine()));
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->GetValue().ToStdString(), "Nom : Dupont");
    CW::TextEntry* name = Only<CW::TextEntry>();
    ASSERT_NE(name, nullptr);
    name->SetFocus();
    // Typing goes after the existing text, so "Dupont" becomes "Dupont-Martin" and not the
    // reverse.
    name->SetInsertionPointEnd();
    name->WriteText("-Martin");
    // Nothing has been saved at this point: the element must follow the window's record, not the
    // stored card.
    EXPECT_EQ(element->GetValue().ToStdString(), "Nom : Dupont-Martin");
}

TEST_F(ConfigurableStringElementTest, TheParameterChangesWhatIsStoredNotWhatIsShown)
{
    ConfigurableStringElement* element = OpenText(TextSection(NameLine()));
    ASSERT_NE(element, nullptr);
    const MyArray<CW::ViewConfigurator::ParameterEntry_t> parameters = outputtest::OwnParameters(*element);
    ASSERT_EQ(parameters.GetSize(), 1u);
    EXPECT_EQ(S(parameters.GetElement(0).name), "Texte");
    EXPECT_EQ(parameters.GetElement(0).value.stringEntries.GetSize(), 2u);

    CW::ViewConfigurator::ParameterValue_t value;
    value.stringEntries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Autre")));
    // The index counts from the element's own first parameter. OnSetParameter takes its single
    // parameter off it, so 0 wraps round to the largest 32-bit value once the parameter is
    // handled.
    uint32_t index = 0;
    element->OnSetParameter(index, value);
    EXPECT_EQ(index, static_cast<uint32_t>(-1));
    // The new entries are held for storing only. The displayed text stays as it was, while the
    // stored count drops from 2 to 1.
    EXPECT_EQ(element->GetValue().ToStdString(), "Nom : Dupont");
    EXPECT_EQ(StoredWords(*element, 3), (std::vector<uint32_t>{ConfigurableStringElement::CONFIGURATION_WORD, 1, 1}));
    uint32_t other = 5;
    // An index beyond the element's own parameter is reduced by one, from 5 to 4, and so stays
    // usable for parameters that follow.
    element->OnSetParameter(other, value);
    EXPECT_EQ(other, 4u);
}

TEST_F(ConfigurableStringElementTest, TheDescriptionCarriesTheEntries)
{
    // Each section with the entries its description should carry. A foreign word must describe as
    // an empty array, the same outcome as when the element reads it.
    const struct {
        const char* name;
        Buffer own;
        StringEntries described;
    } cases[] = {
        {"entries", TextSection(NameLine()), NameLine()},
        {"foreign word", TextSection(NameLine(), 7), StringEntries(50u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        textRow = outputtest::AddSpecialRow(ordinaryView, ConfigurableStringElement::TYPE, "Texte", c.own, textRow);
        // Used only to build the expected text. Since the expected JSON comes from
        // ExportStringConfiguration itself, this test checks which entries are described, not how
        // they are written.
        CW::HtmlGeneratorGlobalData_t global;
        EXPECT_EQ(outputtest::DescribeSpecial(&ConfigurableStringElement::ExportToJson, textRow),
                  "{\"type\":\"configurable_string_element\",\"element\":" + outputtest::SpecialElementJson(textRow) +
                      ",\"config\":{\"string_data\":" + S(global.ExportStringConfiguration(c.described)) +
                      "},\"children\":[]}");
    }
}

}  // namespace
