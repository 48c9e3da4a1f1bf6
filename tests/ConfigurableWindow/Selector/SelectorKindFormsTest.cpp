// The stored forms of the date, table, boolean, configuration-parameter and device selectors:
// written byte for byte, read back, and the blobs each reader forgives. No toolkit, no
// database: the selections are opaque stored forms here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Selector/BooleanSelector.h"
#include "ConfigurableWindow/src/Selector/ConfigParameterSelector.h"
#include "ConfigurableWindow/src/Selector/DateSelector.h"
#include "ConfigurableWindow/src/Selector/DeviceSelector.h"
#include "ConfigurableWindow/src/Selector/TableSelector.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Selector/SelectorBytes.h"

namespace CW = ConfigurableWindow;
using CW::Configuration;
using Data = CW::SelectorSelection::Data_t;
using SelectorTestBytes::Bytes;
using SelectorTestBytes::BytesOf;

namespace {

class SelectorKindFormTest : public testing::Test {
protected:
    void SetUp() override { MyStaticInitialisator::Reset(); }
    void TearDown() override { MyStaticInitialisator::Reset(); }
};

Buffer View(int32_t entry)
{
    Data selection;
    selection.targetKind = Data::VIEW_TARGET;
    selection.targetId = DbId(false, DbId::NEW_ID, 0, 7, 42, entry);
    return selection.Serialise();
}

Configuration::FieldEntry_t Field(const CW::FieldType& type, uint32_t index)
{
    return Configuration::FieldEntry_t(CW::RelationPath(), type, CW::TableId::From(5), CW::SubTableId::From(0),
                                       CW::SubTableIndex::From(index));
}

Buffer FormOf(const Serialisable& value)
{
    Buffer form(100u);
    value.Serialise(form);
    return form;
}

// A MyString form, written by hand: version, byte count, bytes.
Bytes& Text(Bytes& bytes, const char* text)
{
    bytes.U32(0xA3E06).U32(static_cast<uint32_t>(std::string(text).size()));
    for (const char* c = text; *c != '\0'; ++c)
        bytes.U8(static_cast<uint8_t>(*c));
    return bytes;
}

// What each kind read, in one line, so that the forgiving cases of every kind fit one table.
std::string Summary(const CW::DateSelector::Configuration_t& c)
{
    return "op " + std::to_string(c.op) + ", kinds " + std::to_string(c.dateA.kind) + "/" +
           std::to_string(c.dateB.kind) + ", unit " + std::to_string(c.unit) + ", count " + std::to_string(c.count) +
           ", selections " + std::to_string(c.thenSelection.GetSize()) + "/" +
           std::to_string(c.elseSelection.GetSize());
}
std::string Summary(const CW::TableSelector::Configuration_t& c)
{
    std::string text = std::string(c.field.valid ? "field" : "no field") + ", entries";
    for (uint32_t i = 0; i < c.entries.GetSize(); ++i)
        text += " " + std::to_string(c.entries.GetElement(i).entry.GetLocalId()) + ":" +
                std::to_string(c.entries.GetElement(i).selection.GetSize());
    return text;
}
std::string Summary(const CW::BooleanSelector::Configuration_t& c)
{
    return std::string(c.field.valid ? "field" : "no field") + ", selections " +
           std::to_string(c.trueSelection.GetSize()) + "/" + std::to_string(c.falseSelection.GetSize());
}
std::string Summary(const CW::ConfigParameterSelector::Configuration_t& c)
{
    std::string text = "'" + std::string(c.category.GetCString()) + "' '" + c.key.GetCString() + "', entries";
    for (uint32_t i = 0; i < c.entries.GetSize(); ++i)
        text += " " + std::to_string(c.entries.GetElement(i).value) + ":" +
                std::to_string(c.entries.GetElement(i).selection.GetSize());
    return text;
}
std::string Summary(const CW::DeviceSelector::Configuration_t& c)
{
    return "selections " + std::to_string(c.windowsSelection.GetSize()) + "/" +
           std::to_string(c.macSelection.GetSize()) + "/" + std::to_string(c.webCloudSelection.GetSize());
}

template <class Kind>
std::function<std::string(const Buffer&)> Reader()
{
    return [](const Buffer& blob) { return Summary(Kind::ReadConfiguration(blob)); };
}

// The blobs of the fixtures below, as the Parts' tables lay them out.
const Configuration::FieldEntry_t kDateField = Field(Configuration::DateFieldType, 1);
const Configuration::FieldEntry_t kTableField = Field(Configuration::TableFieldType, 2);
const Configuration::FieldEntry_t kBoolField = Field(Configuration::BoolFieldType, 3);

Bytes DateBlob()
{
    return Bytes()
        .U32(0x076A1979)
        .U32(4)
        .U32(1)
        .Raw(FormOf(kDateField))
        .U32(0)
        .Raw(FormOf(Configuration::FieldEntry_t()))
        .U32(1)
        .U32(13)
        .Raw(View(5), true)
        .Raw(Buffer(), true);
}
Bytes TableBlob()
{
    return Bytes()
        .U32(0x00212A48)
        .Raw(FormOf(kTableField))
        .U32(1)
        .U32(2)
        .Id(true, 7, 42, 11)
        .Raw(View(5), true)
        .Id(true, 7, 42, 12)
        .Raw(View(6), true);
}
Bytes BooleanBlob()
{
    return Bytes().U32(0x01463833).Raw(FormOf(kBoolField)).Raw(View(5), true).Raw(View(6), true);
}
Bytes ConfigParameterBlob()
{
    Bytes bytes;
    bytes.U32(0x00212A48);
    Text(bytes, "Affichage");
    Text(bytes, "Mode");
    return bytes.U32(1).U32(2).U32(0).Raw(View(5), true).U32(static_cast<uint32_t>(-3)).Raw(View(6), true);
}
Bytes DeviceBlob()
{
    return Bytes().U32(0x006C657F).Raw(View(5), true).Raw(Buffer(), true).Raw(View(6), true);
}

TEST_F(SelectorKindFormTest, EachKindWritesItsTableByteForByte)
{
    CW::DateSelector::Configuration_t date;
    date.op = CW::DateSelector::MINUS;
    date.dateA.kind = 1;
    date.dateA.field = kDateField;
    date.unit = CW::DateSelector::MONTHS;
    date.count = 13;
    date.thenSelection = View(5);
    EXPECT_EQ(BytesOf(CW::DateSelector::ToBlob(date)), DateBlob().bytes);

    CW::TableSelector::Configuration_t table;
    table.field = kTableField;
    table.entries.AddElement(CW::TableSelector::TableEntryInfo_t(DbId(false, DbId::NEW_ID, 0, 7, 42, 11), View(5)));
    table.entries.AddElement(CW::TableSelector::TableEntryInfo_t(DbId(false, DbId::NEW_ID, 0, 7, 42, 12), View(6)));
    EXPECT_EQ(BytesOf(CW::TableSelector::ToBlob(table)), TableBlob().bytes);

    CW::BooleanSelector::Configuration_t boolean;
    boolean.field = kBoolField;
    boolean.trueSelection = View(5);
    boolean.falseSelection = View(6);
    EXPECT_EQ(BytesOf(CW::BooleanSelector::ToBlob(boolean)), BooleanBlob().bytes);

    CW::ConfigParameterSelector::Configuration_t parameter;
    parameter.category = MyString("Affichage");
    parameter.key = MyString("Mode");
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(0, View(5)));
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(-3, View(6)));
    EXPECT_EQ(BytesOf(CW::ConfigParameterSelector::ToBlob(parameter)), ConfigParameterBlob().bytes);

    CW::DeviceSelector::Configuration_t device;
    device.windowsSelection = View(5);
    device.webCloudSelection = View(6);
    EXPECT_EQ(BytesOf(CW::DeviceSelector::ToBlob(device)), DeviceBlob().bytes);

    // New configurations: version word and defaults only.
    EXPECT_EQ(BytesOf(CW::DeviceSelector::ToBlob({})), Bytes().U32(0x006C657F).U32(0).U32(0).U32(0).bytes);
    EXPECT_EQ(BytesOf(CW::ConfigParameterSelector::ToBlob({})),
              Text(Text(Bytes().U32(0x00212A48), ""), "").U32(1).U32(0).bytes);
}

TEST_F(SelectorKindFormTest, ReadersReadTheirFormsAndForgiveTheRest)
{
    const auto date = Reader<CW::DateSelector>();
    const auto table = Reader<CW::TableSelector>();
    const auto boolean = Reader<CW::BooleanSelector>();
    const auto parameter = Reader<CW::ConfigParameterSelector>();
    const auto device = Reader<CW::DeviceSelector>();
    const std::string dateDefault = "op 0, kinds 0/0, unit 0, count 0, selections 0/0";
    const std::string noEntries = "'' '', entries";
    const struct {
        const char* name;
        std::function<std::string(const Buffer&)> read;
        Bytes blob;
        std::string read_as;
    } cases[] = {
        {"date", date, DateBlob(), "op 4, kinds 1/0, unit 1, count 13, selections 41/0"},
        {"date, empty", date, Bytes(), dateDefault},
        {"date, version word alone", date, Bytes().U32(0x076A1979), dateDefault},
        {"date, another word", date, DateBlob().Cut(0).U32(0x076A197A).U32(4).U32(1), dateDefault},
        // Fields read before the cut keep what was read; the operator, kinds, unit and count
        // go back to their defaults.
        {"date, cut in the else selection", date, DateBlob().Cut(DateBlob().bytes.size() - 4).U32(7).U8(1).U8(2),
         "op 0, kinds 0/0, unit 0, count 0, selections 41/0"},
        {"date, cut in date B", date, DateBlob().Cut(4 + 4 + 4 + FormOf(kDateField).GetSize() + 6), dateDefault},

        {"table", table, TableBlob(), "field, entries 11:41 12:41"},
        {"table, empty", table, Bytes(), "no field, entries"},
        {"table, four bytes", table, Bytes().U32(0x00212A48), "no field, entries"},
        {"table, another word", table, Bytes().U32(0x01463833).Raw(FormOf(kTableField)), "no field, entries"},
        {"table, array version 2", table, Bytes().U32(0x00212A48).Raw(FormOf(kTableField)).U32(2).U32(0),
         "no field, entries"},
        {"table, damaged identity", table,
         Bytes().U32(0x00212A48).Raw(FormOf(kTableField)).U32(1).U32(1).U32(0x5D82B9).U8(1).I64(7).I64(42).U32(11),
         "no field, entries"},
        {"table, cut in the second entry", table, TableBlob().Cut(TableBlob().bytes.size() - 1), "no field, entries"},
        // The same first word: a configuration-parameter blob is no table configuration.
        {"table, configuration-parameter blob", table, ConfigParameterBlob(), "no field, entries"},

        {"boolean", boolean, BooleanBlob(), "field, selections 41/41"},
        {"boolean, empty", boolean, Bytes(), "no field, selections 0/0"},
        {"boolean, another word", boolean, Bytes().U32(0x076A1979).U32(0), "no field, selections 0/0"},
        {"boolean, cut in the Non selection", boolean, BooleanBlob().Cut(BooleanBlob().bytes.size() - 1),
         "no field, selections 0/0"},

        {"configuration parameter", parameter, ConfigParameterBlob(), "'Affichage' 'Mode', entries 0:41 -3:41"},
        {"configuration parameter, empty", parameter, Bytes(), noEntries},
        {"configuration parameter, four bytes", parameter, Bytes().U32(0x00212A48), noEntries},
        {"configuration parameter, array version 0", parameter,
         Text(Text(Bytes().U32(0x00212A48), "A"), "B").U32(0).U32(0), noEntries},
        {"configuration parameter, text of another version", parameter,
         Bytes().U32(0x00212A48).U32(0xA3E07).U32(1).U8('A'), noEntries},
        {"configuration parameter, cut", parameter, ConfigParameterBlob().Cut(ConfigParameterBlob().bytes.size() - 3),
         noEntries},
        {"configuration parameter, table blob", parameter, TableBlob(), noEntries},

        {"device", device, DeviceBlob(), "selections 41/0/41"},
        {"device, empty", device, Bytes(), "selections 0/0/0"},
        {"device, another word", device, Bytes().U32(0x006C6580).U32(0).U32(0).U32(0), "selections 0/0/0"},
        {"device, cut in Web-Cloud", device, DeviceBlob().Cut(DeviceBlob().bytes.size() - 1), "selections 0/0/0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.blob.ToBuffer()), c.read_as) << c.name;
}

TEST_F(SelectorKindFormTest, DateConditions)
{
    CW::DateSelector::Configuration_t c;
    const MyDate before(1, 1, 2023);
    const MyDate after(1, 3, 2024);  // 425 days after `before`
    const MyDate empty = MyDate::INVALID_DATE;
    const struct {
        const char* name;
        int32_t op;
        int32_t unit;
        int32_t count;
        MyDate a;
        MyDate b;
        bool holds;
    } cases[] = {
        {"greater", CW::DateSelector::GREATER, 0, 0, after, before, true},
        {"greater, equal dates", CW::DateSelector::GREATER, 0, 0, after, after, false},
        {"unknown operator compares as greater", 9, 0, 0, after, before, true},
        {"less", CW::DateSelector::LESS, 0, 0, before, after, true},
        {"equal", CW::DateSelector::EQUAL, 0, 0, after, after, true},
        {"valid", CW::DateSelector::VALID, 0, 0, after, empty, true},
        {"valid, empty date", CW::DateSelector::VALID, 0, 0, empty, after, false},
        {"425 days above 424", CW::DateSelector::MINUS, CW::DateSelector::DAYS, 424, after, before, true},
        {"425 days not above 425", CW::DateSelector::MINUS, CW::DateSelector::DAYS, 425, after, before, false},
        {"unknown unit counts days", CW::DateSelector::MINUS, 7, 424, after, before, true},
        {"13.96 months above 13", CW::DateSelector::MINUS, CW::DateSelector::MONTHS, 13, after, before, true},
        {"13.96 months not above 14", CW::DateSelector::MINUS, CW::DateSelector::MONTHS, 14, after, before, false},
        {"1.16 years above 1", CW::DateSelector::MINUS, CW::DateSelector::YEARS, 1, after, before, true},
        {"1.16 years not above 2", CW::DateSelector::MINUS, CW::DateSelector::YEARS, 2, after, before, false},
        // A before B: the difference is negative.
        {"-425 days not above 0", CW::DateSelector::MINUS, CW::DateSelector::DAYS, 0, before, after, false},
        {"-425 days above -426", CW::DateSelector::MINUS, CW::DateSelector::DAYS, -426, before, after, true},
        // An empty optional date reads 0000-00-00: no day to subtract from.
        {"minus, empty A", CW::DateSelector::MINUS, CW::DateSelector::DAYS, -100000, empty, before, false},
        {"minus, empty B", CW::DateSelector::MINUS, CW::DateSelector::MONTHS, -100000, after, empty, false},
    };
    for (const auto& x : cases) {
        c.op = x.op;
        c.unit = x.unit;
        c.count = x.count;
        EXPECT_EQ(CW::DateSelector::Holds(c, x.a, x.b), x.holds) << x.name;
    }
}

TEST_F(SelectorKindFormTest, TheDateDifferenceCountsCalendarDaysAcrossTheSummerTimeChange)
{
    const char* const previous = getenv("TZ");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    CW::DateSelector::Configuration_t c;
    c.op = CW::DateSelector::MINUS;
    c.unit = CW::DateSelector::DAYS;
    // 30 March to 1 April 2024 is two days, one of them 23 hours long.
    c.count = 1;
    EXPECT_TRUE(CW::DateSelector::Holds(c, MyDate(1, 4, 2024), MyDate(30, 3, 2024)));
    c.count = 2;
    EXPECT_FALSE(CW::DateSelector::Holds(c, MyDate(1, 4, 2024), MyDate(30, 3, 2024)));
    // Thirty-one days across the change are 1.018 months: above 1.
    c.unit = CW::DateSelector::MONTHS;
    c.count = 1;
    EXPECT_TRUE(CW::DateSelector::Holds(c, MyDate(16, 4, 2024), MyDate(16, 3, 2024)));
    if (previous != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(SelectorKindFormTest, TheFirstMatchingAssignmentOrEntryIsSelected)
{
    CW::TableSelector::Configuration_t c = CW::TableSelector::ReadConfiguration(TableBlob().ToBuffer());
    c.entries.AddElement(CW::TableSelector::TableEntryInfo_t(DbId(false, DbId::NEW_ID, 0, 7, 42, 11), View(9)));
    const auto selected = [&](const DbId& value) { return BytesOf(CW::TableSelector::SelectionOf(c, value)); };
    EXPECT_EQ(selected(DbId(true, 3, 0, 7, 42, 11)), BytesOf(View(5)));  // the first assignment wins
    EXPECT_EQ(selected(DbId(false, DbId::NEW_ID, 0, 7, 42, 12)), BytesOf(View(6)));
    EXPECT_TRUE(selected(DbId(false, DbId::NEW_ID, 0, 8, 42, 11)).empty());  // another backup version
    EXPECT_TRUE(selected(DbId(false, DbId::NEW_ID, 0, 7, 43, 11)).empty());  // another client
    EXPECT_TRUE(selected(DbId(12)).empty());                                 // no synchronised identity

    CW::ConfigParameterSelector::Configuration_t p;
    p.category = MyString("Affichage");
    p.key = MyString("Mode");
    for (int32_t value : {0, 1, 1})
        p.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(value, View(20 + p.entries.GetSize())));
    EXPECT_EQ(BytesOf(CW::ConfigParameterSelector::SelectionOf(p, 1)), BytesOf(View(21)));
    EXPECT_EQ(CW::ConfigParameterSelector::SelectionOf(p, 7).GetSize(), 0u);
    p.key = MyString();
    EXPECT_EQ(CW::ConfigParameterSelector::SelectionOf(p, 0).GetSize(), 0u);
}

}  // namespace
