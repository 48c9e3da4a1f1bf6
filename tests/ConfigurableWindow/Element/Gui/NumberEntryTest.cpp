// The number entry on the card table's integer field: stored texts shown within the bounds
// without being rewritten, user changes written as decimal text, defaults of new records that
// never overwrite an entered value, a stored record shown read-only left unmodified, criteria
// only once set, the own section's stored form, the designer's rows and the description texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/NumberEntry.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace entrytest;
using CW::NormalGuiElement;
using CW::NumberEntry;
using Entries = MyArray<CW::ConfigurableStringConfiguration::Entry_t>;


// Bounds as a section stores them: each number is written whether or not its flag is set. The
// defaults are the values ParseParameters falls back to for an unreadable section (no minimum, 0,
// no maximum, 9999), so Bounds() means an entry without limits. A maximum of 9999 with its flag
// off limits nothing.
struct Bounds {
    bool hasMinimum = false;
    int32_t minimum = 0;
    bool hasMaximum = false;
    int32_t maximum = 9999;
};

// Builds the number entry's own section in its stored order: version, minimum flag byte, minimum,
// maximum flag byte, maximum, default flag byte, then the entries of the default text. The entries
// are written even when hasDefault is false, so the layout never varies. Only the version can be
// made foreign from here; broken layouts are built by hand in the section test.
Buffer Section(const Bounds& bounds, bool hasDefault = false, const Entries& entries = Entries(50u),
               uint32_t version = NumberEntry::VERSION)
{
    Buffer section(100u);
    section << version << static_cast<uint8_t>(bounds.hasMinimum ? 1 : 0) << bounds.minimum
            << static_cast<uint8_t>(bounds.hasMaximum ? 1 : 0) << bounds.maximum
            << static_cast<uint8_t>(hasDefault ? 1 : 0);
    entries.Serialise(section);
    return section;
}

const Bounds kFiveToTen{true, 5, true, 10};

class NumberEntryTest : public EntryTest {
protected:
    NumberEntry* Named(const char* name) const { return EntryTest::Named<NumberEntry>(name); }
    // The record's text for the integer field, not the control's value. The tests compare the two
    // because an entry may show a clamped number while the record keeps its own text.
    std::string Number() { return S(Record().GetTextEntries(kInteger.Sub(), kInteger.Index())); }
};

TEST_F(NumberEntryTest, StoredTextsAreShownWithinTheBoundsAndNeverRewritten)
{
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("libre", Section(Bounds())));
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("borne", Section(kFiveToTen)));
    // A blob with only the common part must behave like the unbounded entry, so its expected value
    // below is c.free.
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("sans section"));
    // The rows on the name and decimal fields create no number entry: five rows are added, and the
    // window is expected to hold three.
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kName, Blob("sur texte", Section(Bounds())));
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kFloat, Blob("sur decimal", Section(Bounds())));
    // Each text with what an unbounded and a 5 to 10 entry show for it. "12abc" reads as its
    // leading 12 and is held to 10 in the bounded one; "abc" reads as 0 and is raised to 5.
    // "2000000000" stops at the control's own limit of 1000000000, and "-99999999999", too large
    // for 32 bits, ends at -1000000000.
    const struct {
        const char* stored;
        int free;
        int bounded;
    } cases[] = {
        {"42", 42, 10},   {"", 0, 5},      {"007", 7, 7},       {"abc", 0, 5},
        {"12abc", 12, 10}, {" +6", 6, 6},  {"-3", -3, 5},       {"2000000000", 1000000000, 10},
        {"-99999999999", -1000000000, 5},
    };
    for (const auto& c : cases) {
        // The fixture's card already stores "42"; the other texts need a card of their own.
        const DbId id = std::string(c.stored) == "42" ? card : StoreCard({{kInteger, c.stored}});
        ASSERT_NE(Open(kOrdinary, id), nullptr) << c.stored;
        EXPECT_EQ(All<NumberEntry>().size(), 3u) << "only the integer field takes the kind";
        EXPECT_EQ(Named("libre")->GetValue(), c.free) << "'" << c.stored << "'";
        EXPECT_EQ(Named("borne")->GetValue(), c.bounded) << "'" << c.stored << "'";
        EXPECT_EQ(Named("sans section")->GetValue(), c.free) << "'" << c.stored << "'";
        // For "42" the bounded entry shows 10, yet the record must still read "42". Writing the
        // clamped number back would alter a card merely by opening it.
        EXPECT_EQ(Number(), c.stored);
        EXPECT_FALSE(Record().IsModified()) << "'" << c.stored << "'";
        Close();
        // Read after the window is closed, so a write made while closing would be caught too.
        EXPECT_EQ(StoredText(kInteger, id), c.stored);
    }
}

TEST_F(NumberEntryTest, TheBoundsAreTheControlsRange)
{
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("libre", Section(Bounds())));
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("borne", Section(kFiveToTen)));
    // Only the minimum is given, so the maximum keeps 9999 with its flag off. The expected upper
    // limit is therefore 1000000000, not 9999.
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("minimum", Section(Bounds{true, -7})));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    const struct {
        const char* name;
        int minimum, maximum;
    } cases[] = {{"libre", -1000000000, 1000000000}, {"borne", 5, 10}, {"minimum", -7, 1000000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(Named(c.name)->GetMin(), c.minimum) << c.name;
        EXPECT_EQ(Named(c.name)->GetMax(), c.maximum) << c.name;
    }
    dialoganswers::Screenshot(frame, "number-entries");
}

TEST_F(NumberEntryTest, AUserChangeIsWrittenAsDecimalTextAndReachesTheOtherEntriesOfTheField)
{
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("nombre", Section(kFiveToTen)));
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("nombre bis", Section(Bounds())));
    // "007" shows as 7 but is not the decimal form the entry writes, so the "8" read back below
    // can only come from the user's change.
    const DbId odd = StoreCard({{kInteger, "007"}});
    ASSERT_NE(Open(kOrdinary, odd), nullptr);
    Spin(*Named("nombre"), 8);
    EXPECT_EQ(Number(), "8");
    // The second entry is on the same field and was not touched; it must follow the record's new
    // text.
    EXPECT_EQ(Named("nombre bis")->GetValue(), 8);
    EXPECT_TRUE(Record().IsModified());
    Spin(*Named("nombre"), 99);  // beyond the range: the control keeps 10
    EXPECT_EQ(Number(), "10");
    // -4 is valid for the unbounded entry, so the record takes it. The bounded entry can only show
    // its minimum, 5, and must not send that 5 back: the record, and then the saved card, keep
    // "-4".
    Spin(*Named("nombre bis"), -4);
    EXPECT_EQ(Number(), "-4");
    EXPECT_EQ(Named("nombre")->GetValue(), 5);
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(StoredText(kInteger, odd), "-4");
}

TEST_F(NumberEntryTest, AStoredRecordShownReadOnlyStaysUnmodified)
{
    // Both the range and the default could tempt the entry to write: 42 lies above 10, and the
    // empty card would accept the 7. Neither may reach a stored record.
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("borne", Section(kFiveToTen, true, Constant("7"))));
    UseReadOnlyHost();
    const DbId text = StoreCard({{kInteger, "abc"}});
    const DbId empty = StoreCard({});
    for (const DbId& id : {card, text, empty}) {
        ASSERT_NE(Open(kOrdinary, id), nullptr);
        EXPECT_FALSE(Only<NumberEntry>()->IsEnabled());
        // Makes the entries read the card table again, a second occasion for a clamped or default
        // value to slip into the record.
        opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
        EXPECT_FALSE(Record().IsModified());
        Close();
    }
    EXPECT_EQ(StoredText(kInteger, card), "42");
    EXPECT_EQ(StoredText(kInteger, text), "abc");
    // The default belongs to new records only, so the empty field stays empty instead of becoming
    // "7".
    EXPECT_EQ(StoredText(kInteger, empty), "");
}

// One default: the text it computes, the entry's bounds, and the number expected both in the
// control and, as decimal text, in the record.
struct DefaultCase {
    const char* computed;
    Bounds bounds;
    int shown;
};

class NumberDefaultTest : public NumberEntryTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(NumberDefaultTest, ANewRecordTakesTheDefaultInTheDecimalFormShown)
{
    const DefaultCase& c = GetParam();
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger,
             Blob("nombre", Section(c.bounds, true, Constant(c.computed))));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    EXPECT_EQ(Only<NumberEntry>()->GetValue(), c.shown);
    // The record gets the number as shown, not the computed text: "0042" is stored as "42", "abc"
    // as "0", and "42" within 5 to 10 as "10".
    EXPECT_EQ(Number(), std::to_string(c.shown));
    // The field already holds text here, but a new record opened and left alone must not count as
    // edited.
    EXPECT_FALSE(Record().IsModified()) << "the default alone is no change";
}

INSTANTIATE_TEST_SUITE_P(Computed, NumberDefaultTest,
                         ::testing::Values(DefaultCase{"12", Bounds(), 12}, DefaultCase{"abc", Bounds(), 0},
                                           DefaultCase{"0042", Bounds(), 42}, DefaultCase{"42", kFiveToTen, 10}));

TEST_F(NumberEntryTest, ADefaultNeverOverwritesAnEnteredValue)
{
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("nombre", Section(Bounds(), true, Constant("12"))));
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom"));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    // Replaces the default 12 that the new record received on opening.
    Spin(*Only<NumberEntry>(), 3);
    // The reload passes through the default's code path again while the record is still new. Were
    // the default applied afresh, the 3 would turn back into 12.
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_EQ(Only<NumberEntry>()->GetValue(), 3) << "a reload keeps what was entered";
    EXPECT_EQ(Number(), "3");
    EXPECT_TRUE(Record().IsModified());
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(StoredText(kInteger, Record().GetConfigurableWindowData()), "3");

    // A stored record with an empty field keeps it.
    const DbId empty = StoreCard({});
    // The same row with its default of 12 now opens a stored card, where an empty field is a value
    // to respect.
    ASSERT_NE(Open(kOrdinary, empty), nullptr);
    EXPECT_EQ(Number(), "");
    EXPECT_FALSE(Record().IsModified());
}

TEST_F(NumberEntryTest, ASearchCriterionOnlyOnceTheUserOrADefaultSearchValueSetIt)
{
    AddEntry(kSearch, NormalGuiElement::SpinCtrlType, kInteger, Blob("nombre", Section(Bounds(), true, Constant("7"))));
    const DbId zero = StoreCard({{kInteger, "0"}});
    const DbId twelve = StoreCard({{kInteger, "12"}});
    // The criterion on the integer field as text, or an empty string when there is none. More than
    // one gives "several", which matches no expected value, so a doubled criterion fails the test.
    const auto criterion = [this] {
        const std::vector<std::string> found = CriteriaOf(Criteria().GetSearchTree().TextEntries, kInteger);
        return found.empty() ? std::string() : found.size() == 1 ? found.front() : "several";
    };
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    // The row carries a default of 7, which would show here if search windows applied record
    // defaults.
    EXPECT_EQ(Only<NumberEntry>()->GetValue(), 0) << "no record default in a search window";
    EXPECT_EQ(criterion(), "") << "an untouched entry leaves the field free";
    // A lone number where a serialised text is expected. The entry must ignore it and not turn it
    // into a criterion.
    Buffer unreadable(100u);
    unreadable << uint32_t{5};
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kInteger), unreadable);
    EXPECT_EQ(criterion(), "") << "nor does an unreadable default search value";
    EXPECT_EQ(Found(), (std::vector<int32_t>{card.GetId(), zero.GetId(), twelve.GetId()})) << "every card";
    // The control already shows 0, so the value does not change. Setting it must still count as
    // the user's choice: an untouched 0 finds all three cards, a chosen 0 only the card storing
    // "0".
    Spin(*Only<NumberEntry>(), 0);
    EXPECT_EQ(criterion(), "1 '0'");
    EXPECT_EQ(Found(), std::vector<int32_t>{zero.GetId()});

    // A fresh search window, so that the criterion set by hand above does not mix with the default
    // search value.
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    Buffer value(100u);
    MyString("12").Serialise(value);
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kInteger), value);
    EXPECT_EQ(Only<NumberEntry>()->GetValue(), 12);
    // The criterion comes from the entry's state: the control shows 12 and the criterion holds
    // '12' while the record's field stays empty.
    EXPECT_EQ(Number(), "") << "the search record is not written";
    EXPECT_EQ(criterion(), "1 '12'");
    EXPECT_EQ(Found(), std::vector<int32_t>{twelve.GetId()});
}

TEST_F(NumberEntryTest, TheOwnSectionIsStoredByteForByteAndReadWithItsDefaults)
{
    const Buffer blob = Blob("nombre", Section(Bounds{true, -5, true, 50}, true, Constant("7")));
    const DbId row = AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, blob);
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    Only<NumberEntry>()->SaveConfigToDb(row, viewdef::kTop, ordinaryView, 0);
    // Saving an untouched entry must give back the blob it was read from, common part and own
    // section alike.
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData() == blob);

    // The scalar fields are well formed here and only the entries array is wrong. The maximum in
    // the bytes is 0 but 9999 is expected: one bad part rejects the whole section, without keeping
    // the fields read before it.
    Buffer badArray(100u);
    badArray << NumberEntry::VERSION << uint8_t{0} << int32_t{0} << uint8_t{0} << int32_t{0} << uint8_t{1}
             << uint32_t{2} << uint32_t{0};
    // Flag bytes 9 and 2 must both read as true; comparing the byte with 1 would lose these
    // bounds.
    Buffer nonZero(100u);
    nonZero << NumberEntry::VERSION << uint8_t{9} << int32_t{-3} << uint8_t{2} << int32_t{3} << uint8_t{0};
    Entries(50u).Serialise(nonZero);
    // Sections with the parameters expected from them. Cut drops bytes from the end: removing all
    // but 3 leaves less than the four-byte version, and removing 3 breaks the entries. Except for
    // the last two, each case expects the full set of defaults.
    const struct {
        const char* what;
        Buffer section;
        bool hasMinimum;
        int32_t minimum;
        bool hasMaximum;
        int32_t maximum;
        uint32_t entries;
    } cases[] = {
        {"nothing after the common part", Buffer(100u), false, 0, false, 9999, 0},
        {"shorter than a version", Cut(Section(Bounds()), Section(Bounds()).GetSize() - 3), false, 0, false, 9999, 0},
        {"another version", Section(kFiveToTen, false, Entries(50u), 712391), false, 0, false, 9999, 0},
        {"cut in the entries", Cut(Section(kFiveToTen, true, Constant("7")), 3), false, 0, false, 9999, 0},
        {"array of another version", badArray, false, 0, false, 9999, 0},
        {"any non-zero flag", nonZero, true, -3, true, 3, 0},
        {"current", Section(kFiveToTen, true, Constant("7")), true, 5, true, 10, 1},
    };
    for (const auto& c : cases) {
        const NumberEntry::Parameters_t read = NumberEntry::ParseParameters(c.section);
        EXPECT_EQ(read.hasMinimum, c.hasMinimum) << c.what;
        EXPECT_EQ(read.minimum, c.minimum) << c.what;
        EXPECT_EQ(read.hasMaximum, c.hasMaximum) << c.what;
        EXPECT_EQ(read.maximum, c.maximum) << c.what;
        EXPECT_EQ(read.defaultValue.GetSize(), c.entries) << c.what;
        // A missing minimum singles out the rejected sections in this table, whose read position
        // must be 0 after the call. An accepted section without a minimum, if added, would fall
        // under this check as well.
        if (!c.hasMinimum) {
            EXPECT_EQ(c.section.GetSeekPosition(), 0u) << c.what;
        }
    }
}

TEST_F(NumberEntryTest, TheRowsFollowTheirFlagsAndTheRangeFollowsTheRows)
{
    AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("nombre", Section(Bounds())));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    NumberEntry* entry = Only<NumberEntry>();
    // The entry's own rows come after the common ones, so the indexes below are counted from here.
    const uint32_t common = entry->GetNbCommonParameters();
    // Fetches the rows anew at each call, since setting a flag adds or removes the row behind it.
    const auto kinds = [&] {
        std::vector<uint32_t> found;
        const MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = entry->GetParameters();
        for (uint32_t i = common; i < rows.GetSize(); ++i)
            found.push_back(rows.GetElement(i).kind);
        return found;
    };
    using V = CW::ViewConfigurator;
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{V::PARAMETER_BOOLEAN, V::PARAMETER_BOOLEAN, V::PARAMETER_BOOLEAN}));

    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    // Order matters from here on: each flag switched on shifts the rows after it. The maximum flag
    // starts at common + 1 and moves to common + 2 once the minimum row exists; the default flag
    // goes from common + 2 to common + 4.
    entry->SetParameter(common, on);  // has minimum: the minimum row follows it
    CW::ViewConfigurator::ParameterValue_t number;
    number.number = 40;
    entry->SetParameter(common + 1, number);
    EXPECT_EQ(entry->GetMin(), 40) << "at once";
    EXPECT_EQ(entry->GetValue(), 42);
    entry->SetParameter(common + 2, on);  // has maximum
    number.number = 41;
    entry->SetParameter(common + 3, number);
    EXPECT_EQ(entry->GetMax(), 41);
    // The new maximum of 41 pulls the shown 42 down to 41. The record keeps its text, as the
    // unmodified check further down confirms.
    EXPECT_EQ(entry->GetValue(), 41);
    entry->SetParameter(common + 4, on);  // has default value
    CW::ViewConfigurator::ParameterValue_t text;
    text.stringEntries = Constant("40");
    entry->SetParameter(common + 5, text);
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{V::PARAMETER_BOOLEAN, V::PARAMETER_NUMBER, V::PARAMETER_BOOLEAN,
                                              V::PARAMETER_NUMBER, V::PARAMETER_BOOLEAN,
                                              V::PARAMETER_CONFIGURABLE_STRING}));
    const MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = entry->GetParameters();
    EXPECT_EQ(S(rows.GetElement(common + 1).name), "Valeur minimum");
    // The row accepts -99999999 to 99999999, a narrower span than the control's own limits of plus
    // and minus 1000000000.
    EXPECT_EQ(rows.GetElement(common + 1).minimum, -99999999);
    EXPECT_EQ(rows.GetElement(common + 1).maximum, 99999999);
    EXPECT_EQ(rows.GetElement(common + 5).stringTable, kCards);
    const NumberEntry::Parameters_t& p = entry->GetNumberParameters();
    EXPECT_EQ(p.minimum, 40);
    EXPECT_EQ(p.maximum, 41);
    EXPECT_TRUE(p.hasDefaultValue);
    EXPECT_EQ(p.defaultValue.GetSize(), 1u);
    EXPECT_FALSE(Record().IsModified()) << "a range change shows, never writes";

    CW::ViewConfigurator::ParameterValue_t off;
    // Clearing the flag restores the control's own lower limit, and the minimum row goes with it:
    // six rows become five.
    entry->SetParameter(common, off);
    EXPECT_EQ(entry->GetMin(), -1000000000);
    EXPECT_EQ(kinds().size(), 5u);
}

TEST_F(NumberEntryTest, DescriptionsGiveTheStoredBoundsInJsonAndTheEffectiveOnesInTheInput)
{
    const DbId plain = AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger, Blob("Nombre <&>", Buffer(100u)));
    // The maximum 77 has its flag off. The JSON must still report max 77 with has_max false, while
    // the input's max_value is the control's limit, 1000000000.
    const DbId bounded = AddEntry(kOrdinary, NormalGuiElement::SpinCtrlType, kInteger,
                                  Blob("Borne", Section(Bounds{true, -5, false, 77}, true, Constant("3"))));
    CW::HtmlGeneratorGlobalData_t global;
    global.currentWindowHtmlId = MyString("view_1");
    // Both descriptions draw their id from this shared counter: the first takes 4, the second 5,
    // and 6 is left. Swapping the two calls would swap the ids expected below.
    global.nextHtmlId = 4;
    const Description one = DescribeEntry(&NumberEntry::HtmlGenerator, plain, global);
    const Description two = DescribeEntry(&NumberEntry::HtmlGenerator, bounded, global);
    EXPECT_EQ(one.json, "{\"type\":\"number-entry\",\"element\":" + ElementJson(plain) +
                            ",\"config\":{\"has_min\":false,\"min\":0,\"has_max\":false,\"max\":9999,"
                            "\"has_default_value\":false},\"children\":[]}");
    // The characters <, & and > of the row's name must come out escaped in the label.
    EXPECT_EQ(one.label, "<label for='input_4'>Nombre &lt;&amp;&gt;</label>");
    EXPECT_TRUE(one.hasLabel);
    EXPECT_EQ(one.html, "<input id='input_4' writable='1' window='view_1' class='field number_entry' "
                        "field='_-14,3,0,5' value='' default_value='' db_value='' value_type='number' "
                        "min_value='-1000000000' max_value='1000000000'></input>");
    EXPECT_EQ(two.json, "{\"type\":\"number-entry\",\"element\":" + ElementJson(bounded) +
                            ",\"config\":{\"has_min\":true,\"min\":-5,\"has_max\":false,\"max\":77,"
                            "\"has_default_value\":true},\"children\":[]}");
    EXPECT_EQ(two.html, "<input id='input_5' writable='1' window='view_1' class='field number_entry' "
                        "field='_-14,3,0,5' value='' default_value='' db_value='' value_type='number' "
                        "min_value='-5' max_value='1000000000'></input>");
    EXPECT_EQ(global.nextHtmlId, 6u);
}

}  // namespace
