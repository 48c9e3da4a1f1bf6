/*
 * Checks the stored form of a configurable string's entries, how it is read back, and the preview
 * text built from it. Small builders make text, field and formula entries; Mixed() fills more
 * members than each kind uses, and ExpectSame() compares them all after a round trip. The
 * byte-level tests pin the layout down, so a change to the format must fail here before it makes
 * stored lists unreadable. Reading moves the buffer's seek position, which several tests check
 * along with the result. The preview tests need the database fixture, because field names come
 * from stored table types.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

using ConfigurableWindow::Configuration;
using ConfigurableWindow::ConfigurableStringConfiguration;
using ConfigurableWindow::MathFormula;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Entry = ConfigurableStringConfiguration::Entry_t;

namespace {

Buffer FormulaForm(const char* text)
{
    // The braces matter: with parentheses, MathFormula formula(Buffer()) would declare a function.
    MathFormula formula{Buffer()};
    formula.SetFormula(text);
    Buffer stored;
    // An entry holds its formula as serialised bytes, not as text, so the text has to pass through
    // MathFormula first.
    MathFormula::Serialise(formula, stored);
    return stored;
}

Entry Text(const char* text)
{
    return Entry::OfText(text);
}

Entry FieldOf(int32_t table, int32_t subTable, uint32_t index)
{
    RelationPath path;
    // Each field gets the same one-step path, so callers vary just the table, sub-table and index.
    path.AddElement(ConfigurableWindow::RelationPathStep_t(RelationId::From(3), false));
    return Entry::OfField(Configuration::FieldEntry_t(path, Configuration::TextFieldType, TableId::From(table),
                                                      SubTableId::From(subTable), SubTableIndex::From(index)));
}

Entry Formula(const char* text)
{
    return Entry::OfFormula(FormulaForm(text));
}

// Every member set, whatever the kind, as the stored form keeps them all.
MyArray<Entry> Mixed()
{
    MyArray<Entry> entries;
    Entry text = Text("Dossier ");
    // A text entry has no use for a field. Setting one shows whether the writer stores it anyway;
    // a form that kept just the member its kind needs would fail in ExpectSame().
    text.field = FieldOf(5, 1, 2).field;
    entries.AddElement(text);
    Entry field = FieldOf(5, 1, 2);
    field.text = "kept";
    entries.AddElement(field);
    Entry formula = Formula("a+b");
    formula.text = "also kept";
    entries.AddElement(formula);
    Entry odd = Text("other kind");
    // No builder here produces kind 9; the number must survive the round trip as it is.
    odd.kind = 9;
    entries.AddElement(odd);
    return entries;
}

void ExpectSame(const MyArray<Entry>& read, const MyArray<Entry>& written)
{
    // The sizes are asserted first because the loop indexes both lists; a failure returns from
    // this helper and spares the reads past the shorter one.
    ASSERT_EQ(read.GetSize(), written.GetSize());
    for (uint32_t i = 0; i < read.GetSize(); ++i) {
        const Entry& r = read.GetElement(i);
        const Entry& w = written.GetElement(i);
        EXPECT_EQ(r.kind, w.kind) << i;
        EXPECT_EQ(r.field.valid, w.field.valid) << i;
        EXPECT_TRUE(r.field.path == w.field.path) << i;
        EXPECT_EQ(r.field.type, w.field.type) << i;
        EXPECT_EQ(r.field.tableId, w.field.tableId) << i;
        EXPECT_EQ(r.field.subTableId, w.field.subTableId) << i;
        EXPECT_EQ(r.field.subTableIndex, w.field.subTableIndex) << i;
        EXPECT_EQ(r.text, w.text) << i;
        EXPECT_EQ(r.formula, w.formula) << i;
    }
}

TEST(StringConfigurationForm, EmptyListIsTwelveBytes)
{
    const Buffer stored = ConfigurableStringConfiguration::SerialiseConfiguration(MyArray<Entry>());
    // Three little-endian 32-bit values: the leading word 0x0125EECF, version 1 and a count of 0,
    // so 3 * 4 = 12 bytes.
    const uint8_t expected[] = {0xCF, 0xEE, 0x25, 0x01, 1, 0, 0, 0, 0, 0, 0, 0};
    // The size is asserted before memcmp, which would otherwise read past a shorter buffer.
    ASSERT_EQ(stored.GetSize(), sizeof expected);
    EXPECT_EQ(std::memcmp(stored.GetDataPtr(), expected, sizeof expected), 0);
    EXPECT_EQ(ConfigurableStringConfiguration::DeserialiseConfiguration(stored).GetSize(), 0u);
    // Reading advances the position even though the buffer is const; an empty list is consumed
    // whole.
    EXPECT_EQ(stored.GetSeekPosition(), 12u);
}

TEST(StringConfigurationForm, OneEntryByteForByte)
{
    Entry entry = Text("ab");
    // The formula need not be readable as one: its three bytes are stored behind their length and
    // not interpreted.
    entry.formula = Buffer(MyString("xyz"));
    Buffer stored;
    entry.Serialise(stored);
    // The members follow each other without padding: 4 for the kind, 1 + 12 + 5 + 4 + 8 + 4 for
    // the field, 4 + 4 + 2 for the text and 4 + 3 for the formula, 55 bytes in all.
    const uint8_t expected[] = {
        0, 0, 0, 0,                                            // kind
        0,                                                     // field not set
        0xDB, 0x94, 0x33, 0xE6, 1, 0, 0, 0, 1, 0, 0, 0,        // the field model's invalid path:
        0xFF, 0xFF, 0xFF, 0x7F, 0,                             // one step 2147483647, backward
        0x00, 0xCA, 0x9A, 0x3B,                                // type 1000000000
        0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F,        // table, sub-table
        0xFF, 0xFF, 0xFF, 0xFF,                                // index
        0x06, 0x3E, 0x0A, 0x00, 2, 0, 0, 0, 'a', 'b',          // text
        3, 0, 0, 0, 'x', 'y', 'z',                             // formula bytes unchanged
    };
    ASSERT_EQ(stored.GetSize(), sizeof expected);
    EXPECT_EQ(std::memcmp(stored.GetDataPtr(), expected, sizeof expected), 0);
}

TEST(StringConfigurationForm, RoundTripKeepsEveryMember)
{
    const MyArray<Entry> written = Mixed();
    Buffer stored;
    stored << uint32_t{77};  // appended after what the owner wrote before
    ConfigurableStringConfiguration::SerialiseConfiguration(stored, written);
    uint32_t before = 0;
    // Taking the 77 out moves the position to byte 4, where the list starts; the reader begins at
    // the current position, not at the start of the buffer.
    stored >> before;
    ExpectSame(ConfigurableStringConfiguration::DeserialiseConfiguration(stored), written);
    // The list ends exactly where its last entry does, so an owner can store more data behind it.
    EXPECT_EQ(stored.GetRemainingReadSize(), 0u);
}

TEST(StringConfigurationForm, UnreadableListsAreEmptyNeverHalfRead)
{
    const Buffer full = ConfigurableStringConfiguration::SerialiseConfiguration(Mixed());
    // Nothing left to read: empty, nothing consumed.
    Buffer atEnd = full;
    // The position is at the end although the buffer holds a valid list: what counts is what is
    // left to read.
    atEnd.SetSeekPosition(full.GetSize());
    EXPECT_EQ(ConfigurableStringConfiguration::DeserialiseConfiguration(atEnd).GetSize(), 0u);
    EXPECT_EQ(atEnd.GetSeekPosition(), full.GetSize());
    // Another leading word: empty, the word consumed.
    Buffer other;
    // The version and count behind the foreign word stay unread, hence position 4 and not 12.
    other << uint32_t{0x0127A02B} << uint32_t{1} << uint32_t{0};
    EXPECT_EQ(ConfigurableStringConfiguration::DeserialiseConfiguration(other).GetSize(), 0u);
    EXPECT_EQ(other.GetSeekPosition(), 4u);
    Buffer badVersion;
    badVersion << uint32_t{0x0125EECF} << uint32_t{2} << uint32_t{0};
    EXPECT_EQ(ConfigurableStringConfiguration::DeserialiseConfiguration(badVersion).GetSize(), 0u);
    // A count announcing more entries than the bytes hold, and every cut of a real list.
    Buffer tooMany;
    // Five entries are announced and one complete entry follows; that one must be dropped too.
    tooMany << uint32_t{0x0125EECF} << uint32_t{1} << uint32_t{5};
    Text("x").Serialise(tooMany);
    EXPECT_EQ(ConfigurableStringConfiguration::DeserialiseConfiguration(tooMany).GetSize(), 0u);
    // Each proper prefix is tried, from one byte to all but the last. Late cuts leave the first
    // three entries complete, and the result must still be empty.
    for (uint32_t cut = 1; cut < full.GetSize(); ++cut) {
        Buffer shortForm;
        shortForm.PushPod(cut, full.GetDataPtr());
        EXPECT_EQ(ConfigurableStringConfiguration::DeserialiseConfiguration(shortForm).GetSize(), 0u) << cut;
    }
}

TEST(StringConfigurationForm, FreshEntry)
{
    const Entry entry;
    EXPECT_FALSE(entry.field.valid);
    // These defaults are the values OneEntryByteForByte finds in the bytes: 1000000000 is stored
    // as 00 CA 9A 3B.
    EXPECT_EQ(entry.field.type, ConfigurableWindow::FieldType::FromRaw(1000000000));
    EXPECT_EQ(entry.field.tableId, TableId::From(0x7FFFFFFF));
    EXPECT_EQ(entry.text, "");
    EXPECT_EQ(entry.formula.GetSize(), 0u);
    // A fresh formula buffer has room for 100 bytes though it holds none.
    EXPECT_EQ(entry.formula.GetCapacity(), 100u);
}

class StringPreview : public FacadeTest {};

TEST_F(StringPreview, TextsFieldsAndFormulasJoinedWithoutSeparator)
{
    const int32_t patient = 60;
    // Table type 60 gets one text field at sub-table 0, index 0, which is what FieldOf(patient, 0,
    // 0) names; the preview shows it as "<Patient:Nom>".
    ConfiguredTableTypes::Store(
        patient, "Patient", ConfiguredTableTypes::Layout{{0, 1}, {}, {}, {}},
        {{Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}});
    MyArray<Entry> entries;
    entries.AddElement(Text("Dossier de "));
    entries.AddElement(FieldOf(patient, 0, 0));
    entries.AddElement(Formula("a+b"));
    // The formula appears as its source text and is not evaluated, so a and b need no values.
    EXPECT_EQ(ConfigurableStringConfiguration::GetPreview(entries), "Dossier de <Patient:Nom>a+b");

    MyArray<Entry> others;
    others.AddElement(FieldOf(61, 0, 0));  // no such table type
    Entry unreadable;
    unreadable.kind = Entry::FORMULA;
    // Four bytes are not a complete formula, so this entry adds nothing to the preview, not even
    // "<invalide>".
    unreadable.formula << uint32_t{1};
    others.AddElement(unreadable);
    Entry odd = Text("[autre]");
    // An entry of unknown kind falls back to its text, here "[autre]".
    odd.kind = 7;
    others.AddElement(odd);
    Entry read = Formula("x*2");
    uint32_t skipped = 0;
    read.formula >> skipped;  // the preview reads from the start whatever the position
    others.AddElement(read);
    EXPECT_EQ(ConfigurableStringConfiguration::GetPreview(others), "<invalide>[autre]x*2");
    // No entries give an empty text rather than "<invalide>".
    EXPECT_EQ(ConfigurableStringConfiguration::GetPreview(MyArray<Entry>()), "");
}

}  // namespace
