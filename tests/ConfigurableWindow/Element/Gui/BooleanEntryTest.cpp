// The boolean and bitwise boolean entries on the card table: which field each builds on, the
// box shown from the stored text, clicks written into the record (bits of one mask edited
// together), a stored record shown read-only left unmodified, criteria that are always there
// (bit 31 included), default search values, the own section, the "Bit :" row and the
// not-supported descriptions.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Bool.h"
#include "tests/ConfigurableWindow/Element/Gui/FlagAndNumberSearchCases.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace entrytest;
using CW::BitwiseBooleanEntry;
using CW::BooleanEntry;
using CW::NormalGuiElement;

// Lays out an entry's own section as two 32-bit numbers, the version first and then the bit.
// Passing a version other than the default builds a section the entry must refuse, in which case
// it falls back to bit 0.
Buffer BitSection(uint32_t bit, uint32_t version = BitwiseBooleanEntry::VERSION)
{
    Buffer section(100u);
    section << version << bit;
    return section;
}

// The shared search cases receive this fixture as an argument and call its helpers from outside
// the class, which is why the using declarations are public while the test's own helpers stay
// protected.
class BooleanEntryTest : public EntryTest {
public:
    // What the shared search cases use.
    using EntryTest::AddEntry;
    using EntryTest::All;
    using EntryTest::Found;
    using EntryTest::Open;
    using EntryTest::StoreCard;

protected:
    // Reads the mask as text from the opened record, not from the database, so a window must be
    // open. StoredText is the counterpart that shows what was really saved.
    std::string Bits() { return S(Record().GetTextEntries(kBits.Sub(), kBits.Index())); }
    std::string Flag() { return S(Record().GetTextEntries(kBool.Sub(), kBool.Index())); }
    // The criteria of `slot`'s text bank entry, "; " between them.
    static std::string CriterionOf(const CW::SearchCriterions& criteria, const Slot& slot)
    {
        // Joining all the texts lets one string comparison check the number of criteria too: an
        // unexpected second one would show up after a "; ".
        std::string joined;
        for (const std::string& text : CriteriaOf(criteria.GetSearchTree().TextEntries, slot))
            joined += (joined.empty() ? "" : "; ") + text;
        return joined;
    }
};

TEST_F(BooleanEntryTest, EachKindBuildsOnItsFieldAndShowsTheStoredValueWithoutWriting)
{
    // The card's mask is 9, binary 1001, so bits 0 and 3 are ticked and bit 1 is not. A row with
    // -1 pairs an entry type with a field of another kind: the boolean type refuses text and mask
    // fields, and the bitwise type refuses a boolean field.
    const struct {
        CW::NormalEntryType type;
        Slot slot;
        const char* name;
        Buffer section;
        int ticked;  // -1: no element
    } cases[] = {
        {NormalGuiElement::BooleanType, kBool, "actif", Buffer(100u), 1},
        {NormalGuiElement::BooleanType, kName, "booleen sur texte", Buffer(100u), -1},
        {NormalGuiElement::BooleanType, kBits, "booleen sur masque", Buffer(100u), -1},
        {NormalGuiElement::BitwiseBooleanType, kBits, "bit 0", BitSection(0), 1},  // "9": bits 0 and 3
        {NormalGuiElement::BitwiseBooleanType, kBits, "bit 1", BitSection(1), 0},
        {NormalGuiElement::BitwiseBooleanType, kBits, "bit 35", BitSection(35), 1},  // modulo 32: bit 3
        {NormalGuiElement::BitwiseBooleanType, kBits, "sans section", Buffer(100u), 1},
        {NormalGuiElement::BitwiseBooleanType, kBits, "autre version", BitSection(3, 612390), 1},
        {NormalGuiElement::BitwiseBooleanType, kBool, "bit sur booleen", BitSection(0), -1},
    };
    // All the entries go into one view before it is opened, so a refused entry must also leave its
    // neighbours working.
    for (const auto& c : cases)
        AddEntry(kOrdinary, c.type, c.slot, Blob(c.name, c.section));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    for (const auto& c : cases) {
        // Both entry classes are check boxes, so they are compared through the common base. A
        // missing element stays a null pointer through the cast, which the -1 rows rely on.
        wxCheckBox* box = c.type == NormalGuiElement::BooleanType
                              ? static_cast<wxCheckBox*>(Named<BooleanEntry>(c.name))
                              : static_cast<wxCheckBox*>(Named<BitwiseBooleanEntry>(c.name));
        if (c.ticked < 0) {
            EXPECT_EQ(box, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->GetValue(), c.ticked == 1) << c.name;
        EXPECT_EQ(box->GetLabel(), "") << c.name << ": the element's label names the field";
    }
    // With nothing in its section the entry works on bit 0, which is set in 9 and explains the
    // ticked box above.
    EXPECT_EQ(Named<BitwiseBooleanEntry>("sans section")->GetBitNumber(), 0u);
    EXPECT_FALSE(Record().IsModified());
    dialoganswers::Screenshot(frame, "boolean-entries");

    // Empty, foreign and over-wide stored texts: unticked or as strtoul reads them, unchanged.
    const struct {
        const char* flag;
        const char* bits;
        bool flagTicked;
        bool bit0Ticked;
    } stored[] = {
        {"", "", false, false},
        {"oui", "abc", false, false},
        {"0", " 1x", false, true},
        {"1", "4294967295", true, true},
        {"0", "99999999999", false, true},  // 0x174876E7FF: bit 0 set
        {"0", "-2", false, false},          // 4294967294
    };
    // Traced for the masks: " 1x" skips the space, stops at the x and gives 1, so bit 0 is ticked;
    // "abc" gives 0; "-2" wraps to an even number, so bit 0 is clear. For the flag, "oui" does not
    // count as true.
    for (const auto& s : stored) {
        const DbId id = StoreCard({{kBool, s.flag}, {kBits, s.bits}});
        ASSERT_NE(Open(kOrdinary, id), nullptr) << s.flag;
        EXPECT_EQ(Named<BooleanEntry>("actif")->GetValue(), s.flagTicked) << "'" << s.flag << "'";
        EXPECT_EQ(Named<BitwiseBooleanEntry>("bit 0")->GetValue(), s.bit0Ticked) << "'" << s.bits << "'";
        EXPECT_FALSE(Record().IsModified()) << s.flag;
        Close();
        // Read after closing, so a write made while the window shuts would be caught as well. An
        // odd text such as " 1x" must come back exactly, not normalised to "1".
        EXPECT_EQ(StoredText(kBool, id), s.flag);
        EXPECT_EQ(StoredText(kBits, id), s.bits);
    }
}

TEST_F(BooleanEntryTest, ClicksWriteTheFlagAndEachEntrysOwnBitOfTheMask)
{
    // Two entries share the flag and two share bit 0, so the test can see whether a click on one
    // reaches the other.
    AddEntry(kOrdinary, NormalGuiElement::BooleanType, kBool, Blob("actif"));
    AddEntry(kOrdinary, NormalGuiElement::BooleanType, kBool, Blob("actif bis"));
    AddEntry(kOrdinary, NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 0", BitSection(0)));
    AddEntry(kOrdinary, NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 3", BitSection(3)));
    AddEntry(kOrdinary, NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 31", BitSection(31)));
    AddEntry(kOrdinary, NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 0 bis", BitSection(0)));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    EXPECT_FALSE(Named<BooleanEntry>("actif")->GetValue()) << "a new record's flag is false";
    EXPECT_EQ(Flag(), "0");
    EXPECT_FALSE(Record().IsModified());

    // A failed ASSERT leaves the lambda only, before the null box is dereferenced; the test itself
    // then goes on.
    const auto click = [](wxCheckBox* box, bool value) { ASSERT_NE(box, nullptr); Click(*box, value); };
    click(Named<BooleanEntry>("actif"), true);
    EXPECT_EQ(Flag(), "1");
    // The second entry was never clicked: it follows because both show the same field of the
    // record.
    EXPECT_TRUE(Named<BooleanEntry>("actif bis")->GetValue());
    EXPECT_TRUE(Record().IsModified());

    // Each step changes one bit and must keep the others: 0 + 1 = 1, + 8 = 9, - 1 = 8, +
    // 2147483648 = 2147483656, - 8 = 2147483648, and finally 0. The steps depend on their order.
    // Bit 31 has to be written as an unsigned number, since a signed 32-bit value would come out
    // negative.
    const struct {
        const char* entry;
        bool value;
        const char* mask;
    } steps[] = {
        {"bit 0", true, "1"},   {"bit 3", true, "9"},          {"bit 0", false, "8"},
        {"bit 31", true, "2147483656"}, {"bit 3", false, "2147483648"}, {"bit 31", false, "0"},
    };
    for (const auto& step : steps) {
        click(Named<BitwiseBooleanEntry>(step.entry), step.value);
        EXPECT_EQ(Bits(), step.mask) << step.entry << " " << step.value;
        EXPECT_EQ(Named<BitwiseBooleanEntry>("bit 0 bis")->GetValue(), Named<BitwiseBooleanEntry>("bit 0")->GetValue())
            << "the other entry of the bit follows";
    }
    // The mask is 0 after the last step, and the flag is still on from the first click. Turning
    // the flag off through its second entry prepares the "0" expected after saving.
    click(Named<BitwiseBooleanEntry>("bit 3"), true);
    click(Named<BooleanEntry>("actif bis"), false);
    // The bits above the 32 an entry edits stay as stored.
    Record().SetTextEntries(MyString("%s", "8589934593"), kBits.Sub(), kBits.Index());  // bits 33 and 0
    // 8589934593 is 2^33 + 1. Setting bit 3 adds 8 and gives 8589934601; clearing bit 0 then gives
    // 8589934600. Rebuilding the mask from 32 bits alone would lose the 2^33.
    click(Named<BitwiseBooleanEntry>("bit 3"), true);
    EXPECT_EQ(Bits(), "8589934601");
    click(Named<BitwiseBooleanEntry>("bit 0"), false);
    EXPECT_EQ(Bits(), "8589934600");
    Record().SetTextEntries(MyString("%s", "8"), kBits.Sub(), kBits.Index());
    ASSERT_TRUE(opened->Save(false));
    // The record was opened as a new one, so its id is fetched after the save and then used to
    // read the stored texts.
    const DbId saved = Record().GetConfigurableWindowData();
    EXPECT_EQ(StoredText(kBits, saved), "8");
    EXPECT_EQ(StoredText(kBool, saved), "0");
    EXPECT_FALSE(Named<BooleanEntry>("actif")->GetValue());
}

TEST_F(BooleanEntryTest, AStoredRecordShownReadOnlyStaysUnmodified)
{
    AddEntry(kOrdinary, NormalGuiElement::BooleanType, kBool, Blob("actif"));
    AddEntry(kOrdinary, NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 3", BitSection(3)));
    UseReadOnlyHost();
    // An empty text shows as an unticked box, just like "0". This record therefore reveals a
    // write-back that the filled card would hide: "" would turn into "0".
    const DbId empty = StoreCard({{kBool, ""}, {kBits, ""}});
    for (const DbId& id : {card, empty}) {
        ASSERT_NE(Open(kOrdinary, id), nullptr);
        EXPECT_FALSE(Only<BooleanEntry>()->IsEnabled());
        EXPECT_FALSE(Only<BitwiseBooleanEntry>()->IsEnabled());
        // A disabled box cannot be clicked, so the change notification for the cards is raised
        // directly. Even then the entries must not write their state into the record.
        opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
        EXPECT_FALSE(Record().IsModified());
        Close();
    }
    EXPECT_EQ(StoredText(kBool, card), "1");
    EXPECT_EQ(StoredText(kBits, card), "9");
    EXPECT_EQ(StoredText(kBool, empty), "");
    EXPECT_EQ(StoredText(kBits, empty), "");
}

// A check box has no "not filled in" state, so an unticked one is searched for as false instead of
// being left out of the criteria.
TEST_F(BooleanEntryTest, SearchesAlwaysCarryTheBoxAsACriterion)
{
    AddEntry(kSearch, NormalGuiElement::BooleanType, kBool, Blob("actif"));
    AddEntry(kSearch, NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 4", BitSection(4)));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    {
        const CW::SearchCriterions criteria = Criteria();
        EXPECT_EQ(CriterionOf(criteria, kBool), "1 '0'") << "an untouched box searches for false";
        // 16 is the mask of bit 4, 1 << 4. The number before it depends on the box: 11 while it is
        // unticked, 10 once it is ticked. For the flag, the leading 1 stays and the quoted value
        // changes.
        EXPECT_EQ(CriterionOf(criteria, kBits), "11 16");
    }
    Click(*Only<BooleanEntry>(), true);
    Click(*Only<BitwiseBooleanEntry>(), true);
    {
        const CW::SearchCriterions criteria = Criteria();
        EXPECT_EQ(CriterionOf(criteria, kBool), "1 '1'");
        EXPECT_EQ(CriterionOf(criteria, kBits), "10 16");
    }

    // A default search value is a Bool for both, shown without touching the search record.
    Click(*Only<BooleanEntry>(), false);
    // Both boxes are unticked again so that the default value has something visible to change.
    Click(*Only<BitwiseBooleanEntry>(), false);
    Buffer yes(100u);
    Bool(true).Serialise(yes);
    const std::string before = Bits();
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kBool), yes);
    // The first entry has read the buffer and moved its position; without the reset the second
    // would not find the value at the start.
    yes.ResetSeekPosition();
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kBits), yes);
    EXPECT_TRUE(Only<BooleanEntry>()->GetValue());
    EXPECT_TRUE(Only<BitwiseBooleanEntry>()->GetValue());
    // The boxes are ticked while the record still holds "0", yet the criteria below say true. They
    // are therefore built from what the box shows, not from the search record.
    EXPECT_EQ(Flag(), "0");
    EXPECT_EQ(Bits(), before);
    const CW::SearchCriterions criteria = Criteria();
    EXPECT_EQ(CriterionOf(criteria, kBool), "1 '1'");
    EXPECT_EQ(CriterionOf(criteria, kBits), "10 16");

    // An unreadable value (cut, another version) changes nothing.
    Buffer cut(100u);
    // One buffer stops after its first 32-bit number, and the other starts with 2 and carries a
    // zero byte. The boxes are ticked at this point, so accepting that zero as false would untick
    // them and fail the checks.
    cut << uint32_t{1};
    Buffer foreign(100u);
    foreign << uint32_t{2} << uint8_t{0};
    for (const Buffer* bad : {&cut, &foreign}) {
        opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kBool), *bad);
        bad->ResetSeekPosition();
        opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kBits), *bad);
        EXPECT_TRUE(Only<BooleanEntry>()->GetValue());
        EXPECT_TRUE(Only<BitwiseBooleanEntry>()->GetValue());
    }
}

// The remote program runs the same table on the PostgreSQL test cluster.
TEST_F(BooleanEntryTest, FlagBitAndNumberCriteriaFindTheCardsTheRemoteEngineFinds)
{
    RunFlagAndNumberSearchEquality(*this, card);
}

TEST_F(BooleanEntryTest, TheBitSectionIsStoredByteForByteAndItsRowSetsTheBit)
{
    const Buffer blob = Blob("bit 5", BitSection(5));
    const DbId row = AddEntry(kOrdinary, NormalGuiElement::BitwiseBooleanType, kBits, blob);
    const Buffer flagBlob = Blob("actif");
    const DbId flagRow = AddEntry(kOrdinary, NormalGuiElement::BooleanType, kBool, flagBlob);
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    BitwiseBooleanEntry* entry = Only<BitwiseBooleanEntry>();
    // Saving an unchanged entry over its own row must reproduce the blob it was built from, common
    // part and section alike. Any difference would alter stored views merely by saving them.
    entry->SaveConfigToDb(row, viewdef::kTop, ordinaryView, 0);
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData() == blob);
    Only<BooleanEntry>()->SaveConfigToDb(flagRow, viewdef::kTop, ordinaryView, 1);
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess(flagRow, false).GetDisplayData() == flagBlob)
        << "the boolean entry has no own section";

    // The section is incomplete, so the bit must come out as 0 and not as 7 or some partly read
    // number.
    const Buffer cut = Cut(BitSection(7), 2);
    const struct {
        const char* what;
        Buffer section;
        uint32_t bit;
    } cases[] = {
        {"empty", Buffer(100u), 0}, {"another version", BitSection(5, 612392), 0}, {"cut", cut, 0},
        {"current", BitSection(31), 31}, {"as entered", BitSection(40), 40},
    };
    for (const auto& c : cases) {
        // The number is returned as stored: 40 stays 40. The reduction modulo 32 comes later, when
        // the box is worked out, as with bit 35 above, which shows bit 3.
        EXPECT_EQ(BitwiseBooleanEntry::ParseBitNumber(c.section), c.bit) << c.what;
        // No valid section for bit 0 is in the table, so 0 marks the three refused ones. For these
        // the read position must be back at the start, as if nothing had been read.
        if (c.bit == 0) {
            EXPECT_EQ(c.section.GetSeekPosition(), 0u) << c.what;
        }
    }

    // The common rows come first, so their count is also the index of the entry's own row. The
    // calls to SetParameter below use the same numbering.
    const uint32_t common = entry->GetNbCommonParameters();
    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = entry->GetParameters();
    ASSERT_EQ(rows.GetSize(), common + 1);
    const auto& bitRow = rows.GetElement(common);
    EXPECT_EQ(bitRow.kind, CW::ViewConfigurator::PARAMETER_NUMBER);
    EXPECT_EQ(S(bitRow.name), "Bit :");
    EXPECT_EQ(bitRow.value.number, 5);
    EXPECT_EQ(bitRow.minimum, 0);
    EXPECT_EQ(bitRow.maximum, 31);
    // The plain boolean entry adds no row to the common ones.
    EXPECT_EQ(Only<BooleanEntry>()->GetParameters().GetSize(), Only<BooleanEntry>()->GetNbCommonParameters());
    CW::ViewConfigurator::ParameterValue_t value;
    value.number = 3;
    entry->SetParameter(common, value);
    EXPECT_EQ(entry->GetBitNumber(), 3u);
    // An index past the last row must be ignored, leaving the 3 set just before.
    entry->SetParameter(common + 1, value);  // beyond its rows: nothing
    EXPECT_EQ(entry->GetBitNumber(), 3u);
}

TEST_F(BooleanEntryTest, NeitherEntryIsDescribedInHtml)
{
    // The name holds characters that are special in HTML. The fixed paragraph expected below does
    // not contain it, so the name appears in the JSON element part alone.
    const DbId flag = AddEntry(kOrdinary, NormalGuiElement::BooleanType, kBool, Blob("Actif <&>"));
    const DbId bit = AddEntry(kOrdinary, NormalGuiElement::BitwiseBooleanType, kBits, Blob("Bit", BitSection(2)));
    CW::HtmlGeneratorGlobalData_t global;
    global.currentWindowHtmlId = MyString("view_1");
    // Both descriptions share this counter. It must still be 4 after the two calls, so neither may
    // reserve an id for an input it does not produce.
    global.nextHtmlId = 4;
    const Description one = DescribeEntry(&BooleanEntry::HtmlGenerator, flag, global);
    const Description two = DescribeEntry(&BitwiseBooleanEntry::HtmlGenerator, bit, global);
    EXPECT_EQ(one.json, "{\"type\":\"not-supported-BooleanEntry\",\"element\":" + ElementJson(flag) +
                            ",\"config\":{},\"children\":[]}");
    EXPECT_EQ(two.json, "{\"type\":\"not-supported-BitwiseBooleanEntry\",\"element\":" + ElementJson(bit) +
                            ",\"config\":{},\"children\":[]}");
    for (const Description* d : {&one, &two}) {
        EXPECT_EQ(d->html, "<p>non-supporte</p>");
        EXPECT_EQ(d->label, "");
        EXPECT_FALSE(d->hasLabel);
    }
    EXPECT_EQ(global.nextHtmlId, 4u) << "no input number drawn";
}

}  // namespace
