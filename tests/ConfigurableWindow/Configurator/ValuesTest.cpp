// The stored forms that other layers keep: the additional-table record, the field-list value
// with its binary and text forms, and the icon and table values' texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "Utilities/Base64.h"
#include "Utilities/MyException.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::DbTableSelector;
using ConfigurableWindow::FieldSelector;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::GridCellFieldsSelector;
using ConfigurableWindow::GridCellIconSelector;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Info = FieldSelector::AdditionalTableInfo_t;
using Value = GridCellFieldsSelector::DatabaseValue_t;

// Pins the byte and text layouts of stored values by writing them into a Buffer, comparing with
// literal bytes, and reading them back whole or damaged. Bytes and FromBytes carry data between
// Buffer and std::vector, Filled supplies a value with content to lose, and ExpectSame and
// ExpectReset judge the result. The text form of a field list is Base64 of the binary form's
// content without its leading version word. Damage ends differently by path: the single record and
// the strict text reader raise, while the binary list reader and the OrReset reader give the reset
// value.
std::vector<uint8_t> Bytes(const Buffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetSize());
}

// data() of an empty vector may be null, so nothing is pushed for it and the buffer keeps size
// zero, which is itself one of the damaged cases.
Buffer FromBytes(const std::vector<uint8_t>& bytes)
{
    Buffer buffer;
    if (!bytes.empty())
        buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

std::string S(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// A value with something in every member.
Value Filled()
{
    Value value(TableId::From(12));
    value.additionalTables.AddElement(Info(MyString("%s", "Adresse"), TableId::From(5)));
    MyArray<RelationId> relations;
    relations.AddElement(RelationId::From(11));
    // The two fields differ in each argument: a path of one relation (11) to a date in table 3
    // with index 2, against an empty path, a text, table 12, sub-table -1 and index 0. A reader
    // that swaps them is thus noticed.
    value.fields.AddElement(Configuration::FieldEntry_t(RelationPath::FromArray(relations, false),
                                                        Configuration::DateFieldType, TableId::From(3),
                                                        SubTableId::From(0), SubTableIndex::From(2)));
    value.fields.AddElement(Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, TableId::From(12),
                                                        SubTableId::From(-1), SubTableIndex::From(0)));
    value.names.AddElement(MyString("%s", "Date"));
    return value;
}

// Equality is judged on the written bytes, so a member that Serialise left out would go unnoticed
// here; BothFormsReadBackWhatTheyWrote therefore also looks at some members directly.
void ExpectSame(const Value& actual, const Value& expected)
{
    Buffer a;
    Buffer e;
    actual.Serialise(a);
    expected.Serialise(e);
    EXPECT_EQ(Bytes(a), Bytes(e));
}

void ExpectReset(const Value& value)
{
    EXPECT_EQ(value.table, Configuration::INVALID_TABLE_ID);
    EXPECT_EQ(value.additionalTables.GetSize(), 0u);
    EXPECT_EQ(value.fields.GetSize(), 0u);
    EXPECT_EQ(value.names.GetSize(), 0u);
}

TEST(AdditionalTableInfo, BytesOfARecordAndOfAnArray)
{
    Buffer one;
    Info(MyString("%s", "Ab"), TableId::From(5)).Serialise(one);
    // Fourteen bytes: a fixed leading word, the label's length 2 as a little-endian word, its two
    // characters without a terminator, then table 5 as a word.
    const std::vector<uint8_t> record{0x06, 0x3E, 0x0A, 0x00, 2, 0, 0, 0, 'A', 'b', 5, 0, 0, 0};
    EXPECT_EQ(Bytes(one), record);

    MyArray<Info> infos;
    infos.AddElement(Info(MyString("%s", "Ab"), TableId::From(5)));
    Buffer array;
    infos.Serialise(array);
    // The array puts two words of its own first, version 1 and count 1, then the whole record with
    // its leading word: 8 + 14 = 22 bytes.
    std::vector<uint8_t> expected{1, 0, 0, 0, 1, 0, 0, 0};
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(Bytes(array), expected);

    MyArray<Info> back;
    back.Deserialise(array);
    ASSERT_EQ(back.GetSize(), 1u);
    EXPECT_FALSE(back.GetElement(0) != infos.GetElement(0));

    // A default record: empty label, no table.
    const Info none;
    EXPECT_EQ(S(none.label), "");
    EXPECT_EQ(none.table, Configuration::INVALID_TABLE_ID);

    // A cut record raises and leaves the target as it was.
    Buffer cut = FromBytes(std::vector<uint8_t>(record.begin(), record.end() - 2));
    // Dropping two of the four table bytes leaves the label readable in full. The label must still
    // be "x" afterwards, so Deserialise may change its target only once the whole record has been
    // read.
    Info target(MyString("%s", "x"), TableId::From(9));
    EXPECT_THROW(target.Deserialise(cut), Buffer::InvalidIndex);
    EXPECT_EQ(S(target.label), "x");
    EXPECT_EQ(target.table, TableId::From(9));
}

TEST(AdditionalTableInfo, DifferentOnLabelOrTable)
{
    const Info base(MyString("%s", "Adresse"), TableId::From(5));
    struct Case {
        Info other;
        bool different;
    } cases[] = {
        {Info(MyString("%s", "Adresse"), TableId::From(5)), false},
        {Info(MyString("%s", "adresse"), TableId::From(5)), true},
        {Info(MyString("%s", "Adresse"), TableId::From(6)), true},
        {Info(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base != c.other, c.different) << S(c.other.label) << " " << c.other.table.Val();
}

TEST(FieldListValue, TextAndBinaryFormsOfAnEmptyList)
{
    const Value value(TableId::From(12));
    // Table 12, then three empty lists, each written as version word 1 and count 0: 4 + 3 x 8 = 28
    // bytes. The binary form below puts four bytes before them, hence its 32.
    const std::vector<uint8_t> content{0x0C, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const MyString text = GridCellFieldsSelector::FromDbValueToString(value);
    EXPECT_EQ(Bytes(Base64::Decode(text)), content);
    // Encoding the expected bytes pins the text itself; the decoding above would also pass for
    // another spelling that the decoder accepts.
    EXPECT_EQ(S(text), S(Base64::Encode(FromBytes(content))));

    Buffer binary;
    value.Serialise(binary);
    ASSERT_EQ(binary.GetSize(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(binary.GetDataPtr(), binary.GetDataPtr() + 4),
              (std::vector<uint8_t>{0xD6, 0x45, 0x8B, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(binary.GetDataPtr() + 4, binary.GetDataPtr() + 32), content);
}

TEST(FieldListValue, BothFormsReadBackWhatTheyWrote)
{
    const Value value = Filled();
    ExpectSame(GridCellFieldsSelector::FromStringToDbValue(GridCellFieldsSelector::FromDbValueToString(value)), value);
    ExpectSame(GridCellFieldsSelector::FromStringToDbValueOrReset(GridCellFieldsSelector::FromDbValueToString(value)),
               value);

    Buffer binary;
    value.Serialise(binary);
    Value back;
    back.Deserialise(binary);
    ExpectSame(back, value);
    const Configuration::FieldEntry_t& first = back.fields.GetElement(0);
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(first.path.GetNbElements(), 1u);
    EXPECT_EQ(first.subTableIndex, SubTableIndex::From(2));
    EXPECT_EQ(S(back.names.GetElement(0)), "Date");
}

TEST(FieldListValue, DeserialiseResetsOnEveryMalformedBuffer)
{
    Buffer full;
    Filled().Serialise(full);
    const std::vector<uint8_t> all = Bytes(full);
    const std::vector<uint8_t> version(all.begin(), all.begin() + 4);
    // The version word, the table, then an array whose version word is 2.
    std::vector<uint8_t> foreignArray(all.begin(), all.begin() + 8);
    foreignArray.insert(foreignArray.end(), {2, 0, 0, 0, 0, 0, 0, 0});

    struct Case {
        const char* name;
        // The cases stop the reader at different depths: before the version word is complete (0 or
        // 3 bytes), on a wrong one, inside the table (2 of its 4 bytes), and further on among the
        // lists.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"first word 1", {1, 0, 0, 0, 0x0C, 0, 0, 0}},
        {"version then two bytes", {0xD6, 0x45, 0x8B, 0x00, 0x0C, 0}},
        {"cut inside the fields", std::vector<uint8_t>(all.begin(), all.end() - 9)},
        {"array of another version", foreignArray},
        {"three bytes", std::vector<uint8_t>(version.begin(), version.begin() + 3)},
    };
    for (const Case& c : cases) {
        // Starts from a filled value, so that content left in place by an early return would be
        // caught.
        Value value = Filled();
        const Buffer buffer = FromBytes(c.bytes);
        // Unlike AdditionalTableInfo::Deserialise, which raises and keeps its target, this reader
        // must not throw and must clear its target.
        EXPECT_NO_THROW(value.Deserialise(buffer)) << c.name;
        ExpectReset(value);
    }
}

// The stored text raises on damage; the display paths' reader gives the reset value and logs.
class DamagedText : public ::testing::Test {
protected:
    // The writer is called without an instance, so the captured lines live in a function-local
    // static. It outlasts a test, which is why SetUp empties it.
    static void Capture(const MyString& text) { lines().push_back(S(text)); }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }
    void SetUp() override
    {
        lines().clear();
        // SetLineWriter hands back the writer it replaces; TearDown restores it so that later
        // tests don't log into this capture.
        previous = MyException::SetLineWriter(&Capture);
    }
    void TearDown() override { MyException::SetLineWriter(previous); }

    MyException::LineWriter previous = nullptr;
};

TEST_F(DamagedText, RaisesThroughTheStoredFormAndResetsThroughTheDisplayReader)
{
    Buffer content;
    // This is what the text form encodes: no version word in front, so the table fills the first
    // four bytes.
    Filled().SerialiseContent(content);
    const std::vector<uint8_t> all = Bytes(content);
    std::vector<uint8_t> foreignArray(all.begin(), all.begin() + 4);
    // The exception's type tells the ground here: version word 3 raises DeserialiseError, whereas
    // a reader that passed over it would run out of bytes at the next list and raise InvalidIndex.
    foreignArray.insert(foreignArray.end(), {3, 0, 0, 0, 0, 0, 0, 0});

    struct Case {
        const char* name;
        MyString text;
        bool deserialiseError;  // else a read past the end
    } cases[] = {
        {"empty text", MyString(), false},
        {"two bytes", Base64::Encode(FromBytes({0x0C, 0})), false},
        {"cut list", Base64::Encode(FromBytes(std::vector<uint8_t>(all.begin(), all.end() - 3))), false},
        {"not Base64", MyString("%s", "@@@@"), false},
        {"array of another version", Base64::Encode(FromBytes(foreignArray)), true},
    };
    for (const Case& c : cases) {
        if (c.deserialiseError)
            EXPECT_THROW(GridCellFieldsSelector::FromStringToDbValue(c.text), DeserialiseError) << c.name;
        else
            EXPECT_THROW(GridCellFieldsSelector::FromStringToDbValue(c.text), Buffer::InvalidIndex) << c.name;

        // Drops what the strict reader above may have logged, so that the last check sees lines of
        // the display reader alone.
        lines().clear();
        Value value(TableId::From(1));
        EXPECT_NO_THROW(value = GridCellFieldsSelector::FromStringToDbValueOrReset(c.text)) << c.name;
        ExpectReset(value);
        EXPECT_FALSE(lines().empty()) << c.name << ": nothing logged";
    }
}

TEST(IconAndTableValues, TextForms)
{
    struct IconCase {
        const char* text;
        int32_t icon;
    } icons[] = {{"abc", -1}, {"", -1}, {"12", 12}, {"-5", -5}, {"7x", -1}};
    // Text that isn't a whole number reads as -1, trailing characters included: "7x" gives -1 and
    // not 7. Negative numbers pass, so "-5" stays -5.
    for (const IconCase& c : icons)
        EXPECT_EQ(GridCellIconSelector::FromStringToDbValue(MyString("%s", c.text)), c.icon) << c.text;
    EXPECT_EQ(S(GridCellIconSelector::FromDbValueToString(-1003)), "-1003");

    EXPECT_EQ(S(DbTableSelector::FromDbValueToString(TableId::From(42))), "42");
    EXPECT_EQ(S(DbTableSelector::FromDbValueToString(Configuration::INVALID_TABLE_ID)), "2147483647");
    EXPECT_EQ(DbTableSelector::FromStringToDbValue(MyString("%s", "-1020")), TableId::From(-1020));
}

}  // namespace
