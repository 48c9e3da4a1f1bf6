// The one-partner entries' stored sections (the text form's and the choice form's), their
// descriptions for the exported form, and the designer's choice of kind.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/OnePartnerTestSupport.h"

namespace onepartnertest {
namespace {

using TxtBase = CW::ZeroOrOneToXEntryTxtBase;
using Entries = MyArray<CW::ConfigurableStringConfiguration::Entry_t>;

// What ExtractParameters gave, in a comparable form.
struct ReadSection {
    // The three switches hold what IsSelected() says, so a window that was read but is switched
    // off looks the same as one that was never read.
    bool selectionOn = false;
    bool creationOn = false;
    bool editionOn = false;
    uint32_t displayEntries = 0;
    bool canSelectIfExists = false;
};

// Runs the reader on outputs that already hold something, because ExtractParameters has to
// overwrite them even when it refuses the section. Outputs that started at the defaults would hide
// a reader that returns early.
ReadSection ReadTextSection(const Buffer& section)
{
    CW::TargetWindow selection = Unused("x", kTargets, true);
    CW::TargetWindow creation = selection;
    CW::TargetWindow edition = selection;
    Entries display;
    // A leftover entry. A refused section must give 0 entries, so a reader that leaves the array
    // alone shows up as 1, and one that appends to it gives 2 for a section storing one entry.
    display.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("reste")));
    // Starts opposite to the expected default of true, so a refused section has to set it as well.
    bool flag = false;
    TxtBase::ExtractParameters(kTargets, section, selection, creation, edition, display, flag);
    return {selection.IsSelected(), creation.IsSelected(), edition.IsSelected(), display.GetSize(), flag};
}

// Each word is streamed as a uint32_t and takes four bytes, lowest byte first, as the head checks
// below show. The 100 is no content length: Buffer(100u) alone serves as the empty section.
Buffer Bytes(std::initializer_list<uint32_t> words)
{
    Buffer out(100u);
    for (uint32_t word : words)
        out << word;
    return out;
}

// Lets a case put another marker in front of bytes that were a valid section by themselves.
Buffer Join(const Buffer& head, const Buffer& tail)
{
    Buffer out(head);
    out.PushPod(tail.GetSize(), tail.GetDataPtr());
    return out;
}

// Reads back as {true, false, true, 1, false}. That differs from the defaults {false, false,
// false, 0, true} in every value but the creation switch, so a dropped part can't pass for a
// default.
TextSection Configured()
{
    TextSection section;
    section.selection = Target("Selection", kTargets, true, kTargetSearch);
    section.edition = Target("Edition", kTargets, false, kTargetRecord);
    section.display = NameOfTarget();
    section.canSelectIfExists = false;
    return section;
}

// Builds the expected bytes part by part: marker, selection, creation, display, flag, edition. The
// edition window stands last, behind the flag and apart from the other two windows. A writer that
// grouped the three windows would no longer match this layout.
TEST(ZeroOrOneTextSection, WrittenInItsOrderAfterTheMarker)
{
    const TextSection section = Configured();
    Buffer expected = Bytes({0x00BD133E});
    section.selection.Serialise(expected);
    section.creation.Serialise(expected);
    section.display.Serialise(expected);
    // The cast decides the stored width: the flag takes a single byte, unlike the four-byte words
    // of the marker and the array header.
    expected << static_cast<uint8_t>(0);
    section.edition.Serialise(expected);
    const Buffer written = section.Write();
    EXPECT_TRUE(written == expected);
    // The comparison above would still hold if both sides wrote the marker in another byte order,
    // so the raw bytes are checked too: 0x00BD133E has to lie as 3E 13 BD 00.
    const std::vector<uint8_t> head(written.GetDataPtr(), written.GetDataPtr() + 4);
    EXPECT_EQ(head, (std::vector<uint8_t>{0x3E, 0x13, 0xBD, 0x00}));
}

// A section that breaks off anywhere must give the complete defaults, never a mix with the parts
// read before the break. The cut edition window shows it: selection, display and flag were
// readable, yet none of them is kept.
TEST(ZeroOrOneTextSection, ReadingGivesTheSectionOrTheDefaultsForAnyUnreadableOne)
{
    const Buffer current = Configured().Write();
    // The older form: no flag, no edition window.
    Buffer old = Bytes({0x72897894});
    Configured().selection.Serialise(old);
    Configured().creation.Serialise(old);
    Configured().display.Serialise(old);
    // Serialised alone only to learn its size. Cutting that many bytes plus one takes the edition
    // window and the flag byte off the end, so the section stops right behind the display array.
    Buffer editionForm(100u);
    Configured().edition.Serialise(editionForm);
    // The display array in another version.
    Buffer foreignArray = Bytes({0x00BD133E});
    Configured().selection.Serialise(foreignArray);
    Configured().creation.Serialise(foreignArray);
    // Version 2 and a count of 0 stand where the display array belongs, then a flag byte. The flag
    // and the edition window that follow are well formed, so the array's version alone makes the
    // section unreadable.
    foreignArray << uint32_t(2) << uint32_t(0) << static_cast<uint8_t>(1);
    Configured().edition.Serialise(foreignArray);
    // Same layout as the current form, but with a flag byte of 2. It has to count as true rather
    // than as damage, so the result differs from the configured one in the flag only.
    TextSection flagTwo = Configured();
    Buffer twoFlag = Bytes({0x00BD133E});
    flagTwo.selection.Serialise(twoFlag);
    flagTwo.creation.Serialise(twoFlag);
    flagTwo.display.Serialise(twoFlag);
    twoFlag << static_cast<uint8_t>(2);
    flagTwo.edition.Serialise(twoFlag);

    const ReadSection defaults{false, false, false, 0, true};
    const ReadSection configured{true, false, true, 1, false};
    struct Case {
        const char* name;
        Buffer section;
        ReadSection expected;
    };
    // The older form keeps its windows and its display entry; the parts it lacks take their
    // defaults, so the flag reads true although Configured() has false. Cuts are counted from the
    // end: size minus 14 leaves 14 bytes, the marker and the first 10 of the selection window.
    const std::vector<Case> cases{
        {"current", current, configured},
        {"empty", Buffer(100u), defaults},
        {"foreign marker", Join(Bytes({0x12345678}), Cut(current, 0)), defaults},
        {"marker only", Bytes({0x00BD133E}), defaults},
        {"older marker", old, {true, false, false, 1, true}},
        {"cut in the edition window", Cut(current, 3), defaults},
        {"cut before the flag", Cut(current, editionForm.GetSize() + 1), defaults},
        {"cut in the selection window", Cut(current, current.GetSize() - 14), defaults},
        {"display array of another version", foreignArray, defaults},
        {"flag byte 2 reads as set", twoFlag, {true, false, true, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadSection read = ReadTextSection(c.section);
        EXPECT_EQ(read.selectionOn, c.expected.selectionOn);
        EXPECT_EQ(read.creationOn, c.expected.creationOn);
        EXPECT_EQ(read.editionOn, c.expected.editionOn);
        EXPECT_EQ(read.displayEntries, c.expected.displayEntries);
        EXPECT_EQ(read.canSelectIfExists, c.expected.canSelectIfExists);
    }
}

// The choice form stores no windows and no flag, so an empty array is its only sign of a refused
// section.
TEST(ZeroOrOneChoiceSection, MarkerThenTheDisplayArrayOrAnEmptyDisplay)
{
    Entries two = NameOfTarget();
    two.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString(" !")));
    const Buffer current = ChoiceSection(two);
    Buffer expected = Bytes({0x635EFE});
    two.Serialise(expected);
    EXPECT_TRUE(current == expected);
    // Three words of four bytes: the marker 0x635EFE as FE 5E 63 00, the array's version 1, then
    // its count of 2.
    const std::vector<uint8_t> head(current.GetDataPtr(), current.GetDataPtr() + 12);
    EXPECT_EQ(head, (std::vector<uint8_t>{0xFE, 0x5E, 0x63, 0, 1, 0, 0, 0, 2, 0, 0, 0}));

    struct Case {
        const char* name;
        Buffer section;
        uint32_t entries;
    };
    // The foreign marker is the text form's, so a text section handed to the choice form gives an
    // empty display. The cut damages the second entry only, yet the intact first one is dropped
    // too. A valid empty array and an unreadable one both give 0, so the size can't tell them
    // apart.
    const std::vector<Case> cases{
        {"current", current, 2},
        {"empty", Buffer(100u), 0},
        {"foreign marker", Join(Bytes({0x00BD133E}), Cut(current, 0)), 0},
        {"marker only", Bytes({0x635EFE}), 0},
        {"cut in an entry", Cut(current, 2), 0},
        {"array of another version", Bytes({0x635EFE, 2, 0}), 0},
        {"no entries", Bytes({0x635EFE, 1, 0}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CW::ZeroOrOneToXEntryChoiceBase::LoadConfigurationInternal(c.section).GetSize(), c.entries);
    }
}

class ZeroOrOneDescriptions : public OnePartnerTest {};

// The zero-or-one generators must leave a visible placeholder, while the one-to-x ones leave both
// output strings empty.
TEST_F(ZeroOrOneDescriptions, ZeroOrOneKindsAreNotSupportedAndOneToXWritesNothing)
{
    const Buffer blob = Blob("Groupe", Configured().Write());
    const DbId row = AddLink(CW::TableLinkElement::ZeroOrOneToXType, kGroup, blob);
    // Made with the program's own converter, so the test pins the text around the element part and
    // not the format of its fields.
    const std::string element =
        S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(CW::Element::ParseElementConfiguration(blob)));
    // Both sides of the relation share this type name, and "config" stays empty although a fully
    // configured section is stored in the row.
    const std::string placeholder =
        "{\"type\":\"not-supported-ZeroOrOneToXEntry\",\"element\":" + element + ",\"config\":{},\"children\":[]}";
    struct Case {
        const char* name;
        CW::ConfigurableWindow::TableLinkHtmlGenerator_t generator;
        std::string json, html;
    };
    const std::vector<Case> cases{
        {"zero-or-one-to-x", &CW::ZeroOrOneToXEntry::HtmlGeneratorZeroOrOneToX, placeholder,
         S(TranslatedString("<p>non-supporte</p>"))},
        {"x-to-zero-or-one", &CW::ZeroOrOneToXEntry::HtmlGeneratorXToZeroOrOne, placeholder,
         S(TranslatedString("<p>non-supporte</p>"))},
        {"one-to-x text", &CW::OneToXEntry::HtmlGeneratorTxt, "", ""},
        {"one-to-x choice", &CW::OneToXEntry::HtmlGeneratorChoice, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh data for each generator; text left by an earlier one would spoil the rows that
        // expect empty strings.
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorTableLinkElementData_t data;
        data.id = row;
        // Read back from the stored link row, so the generator works on what the database holds
        // and not on the local blob.
        data.configuration = ConfigurableWindowTableLinkEntryAccess(row, false).GetDisplayData();
        CW::HtmlGeneratorGeneratedData_t generated(global);
        c.generator(data, generated);
        EXPECT_EQ(S(generated.json), c.json);
        EXPECT_EQ(S(generated.html), c.html);
    }
    // The registry hands out the same generators for the kinds.
    EXPECT_EQ(CW::ConfigurableWindow::GetTableLinkHtmlGenerator(CW::TableLinkElement::XToZeroOrOneType),
              &CW::ZeroOrOneToXEntry::HtmlGeneratorXToZeroOrOne);
    // The choice kind is registered with OneToXEntry's own factory, although the object found in
    // the window is a OneToXEntryChoice.
    EXPECT_EQ(CW::ConfigurableWindow::GetTableLinkInstanciator(CW::TableLinkElement::OneToXChoiceType),
              &CW::OneToXEntry::Instanciate);
}

// The kind's own designer rows (after the common ones), as "<kind> <label>".
std::vector<std::string> OwnRows(CW::Element& element)
{
    const MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = element.GetParameters();
    std::vector<std::string> out;
    // Skips the rows shared with other elements. Indexes given to SetParameter still count them,
    // so callers add GetNbCommonParameters() back.
    for (uint32_t i = element.GetNbCommonParameters(); i < rows.GetSize(); ++i)
        out.push_back(std::to_string(rows.GetElement(i).kind) + " " + S(rows.GetElement(i).name));
    return out;
}

// SetParameter finds a row by its position, and positions shift when a window is switched on. The
// test therefore sets the flag and the display string while all three windows are still closed to
// one row each.
TEST_F(ZeroOrOneDescriptions, DesignerRowsAndTheirWalk)
{
    const std::string flagRow = "2 " + S(TranslatedString("Peut selectionner si exists : "));
    const std::string displayRow = "7 " + S(TranslatedString("Valeur affichee"));
    AddLink(CW::TableLinkElement::ZeroOrOneToXType, kGroup, Blob("Groupe", TextSection().Write()));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    auto* text = Only<CW::ZeroOrOneToXEntry>();
    ASSERT_NE(text, nullptr);
    // Three windows switched off (one row each), the flag, the display string.
    std::vector<std::string> rows = OwnRows(*text);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], flagRow);
    EXPECT_EQ(rows[4], displayRow);
    const uint32_t first = text->GetNbCommonParameters();
    CW::ViewConfigurator::ParameterValue_t value;
    value.flag = false;
    // With all windows off, first to first + 2 are the windows, first + 3 is the flag and first +
    // 4 the display string.
    text->SetParameter(first + 3, value);
    EXPECT_FALSE(text->CanSelectIfExists());
    value.stringEntries = NameOfTarget();
    text->SetParameter(first + 4, value);
    EXPECT_EQ(text->GetDisplayConfiguration().GetSize(), 1u);
    // Switching the selection window on opens its rows before the entry's own two.
    value.flag = true;
    // Has to come after the two writes above: once the selection window shows its rows, first + 3
    // is no longer the flag. From here on the entry's own two rows are found from the end of the
    // list.
    text->SetParameter(first, value);
    EXPECT_TRUE(text->GetSelectionTarget().IsSelected());
    rows = OwnRows(*text);
    EXPECT_GT(rows.size(), 5u);
    EXPECT_EQ(rows[rows.size() - 2], flagRow);
    EXPECT_EQ(rows.back(), displayRow);
    // The optional link offers the target table to the display string.
    const auto all = text->GetParameters();
    // An ASSERT, because the next line reads element 0 of this list.
    ASSERT_EQ(all.GetElement(all.GetSize() - 1).additionalTables.GetSize(), 1u);
    EXPECT_EQ(S(all.GetElement(all.GetSize() - 1).additionalTables.GetElement(0).label), "Cible");

    AddLink(CW::TableLinkElement::OneToXChoiceType, kManager, Blob("Responsable", ChoiceSection(Entries())));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    auto* choice = Only<CW::OneToXEntry::OneToXEntryChoice>();
    ASSERT_NE(choice, nullptr);
    // Without windows or a flag, the display string is the first row after the common ones, which
    // is the index used below.
    EXPECT_EQ(OwnRows(*choice), (std::vector<std::string>{displayRow}));
    value.stringEntries = NameOfTarget();
    choice->SetParameter(choice->GetNbCommonParameters(), value);
    EXPECT_EQ(choice->GetDisplayConfiguration().GetSize(), 1u);
    // The list is rebuilt at the next load only.
    EXPECT_EQ(choice->GetString(0).ToStdString(), "");
}

TEST_F(ZeroOrOneDescriptions, KindChoices)
{
    const std::string expectedTexts = S(TranslatedString("Creation d'un selecteur 1..*"));
    struct Case {
        int pick;
        bool answer;
        CW::TableLinkEntryType type;
    };
    // None of the offered kinds, so the cancelled case can show that the caller's type is left
    // untouched.
    const CW::TableLinkEntryType before = CW::TableLinkElement::NormalXToManyType;
    for (const Case& c : std::vector<Case>{{0, true, CW::TableLinkElement::OneToXTxtType},
                                           {1, true, CW::TableLinkElement::OneToXChoiceType},
                                           {-1, false, before}}) {
        SCOPED_TRACE(c.pick);
        CW::TableLinkEntryType type = before;
        std::string texts;
        std::vector<std::string> offered;
        bool answer = false;
        // The hook answers the modal dialog, which would otherwise wait for a user. The pick is an
        // index into the offered texts: 0 gives the text form, 1 the choice form, and -1 cancels.
        wxTEST_DIALOG(answer = CW::OneToXEntry::SelectType(frame, type), dialoganswers::Choose(c.pick, &offered, &texts));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(texts, expectedTexts);
        // The order matters as much as the wording: swapped texts would create the kind the user
        // did not pick.
        EXPECT_EQ(offered, (std::vector<std::string>{S(TranslatedString("Bouton de selection")),
                                                     S(TranslatedString("Liste a choix"))}));
    }
    // The zero-or-one kinds ask nothing.
    CW::TableLinkEntryType type = before;
    // Lives to the end of the test, so it covers both calls below.
    guitest::NoDialog none;
    EXPECT_TRUE(CW::ZeroOrOneToXEntry::SelectZeroOrOneToXType(frame, type));
    EXPECT_EQ(type, CW::TableLinkElement::ZeroOrOneToXType);
    // The type still holds the kind set by the call above, so this also shows that the second call
    // overwrites it.
    EXPECT_TRUE(CW::ZeroOrOneToXEntry::SelectXToZeroOrOneType(frame, type));
    EXPECT_EQ(type, CW::TableLinkElement::XToZeroOrOneType);
}

}  // namespace
}  // namespace onepartnertest
