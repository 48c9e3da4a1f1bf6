// The element's configuration record in its seven stored forms, the box record, and the
// design-time parameter rows.

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/ConfigurableWindow/Database/FacadeValueSupport.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"

namespace {

using namespace elementtest;
using Element = CW::Element;
using Record = Element::ElementConfiguration_t;

MyString Text(const char* text)
{
    return MyString("%s", text);
}

// A blob of the form `version` with every field of that form set to a value of its own:
// name "n", extendable false, cols 2, rows 3, margin 4, label position 2, status 7 (a byte in the
// oldest form), scripts "a".."g", minimum 120 x 80, tab order 9.
Buffer Form(uint32_t version)
{
    static const uint32_t kForms[] = {0x7A6A30F, 0x7A6A310, 0x6E6560, 0xC6523, 0xDEBAD, 0x7BF606, 0xADEC7};
    int rank = 0;
    while (kForms[rank] != version)
        ++rank;
    Buffer buffer(100u);
    buffer << version;
    Text("n").Serialise(buffer);
    buffer << false << uint32_t{2} << uint32_t{3} << uint32_t{4} << uint32_t{2};
    if (rank == 0)
        buffer << uint8_t{7};
    else
        buffer << uint32_t{1};
    if (rank >= 2) {
        Text("a").Serialise(buffer);
        Text("b").Serialise(buffer);
    }
    if (rank >= 3) {
        Text("c").Serialise(buffer);
        Text("d").Serialise(buffer);
    }
    if (rank >= 4)
        buffer << int32_t{120} << int32_t{80};
    if (rank >= 5)
        Text("e").Serialise(buffer);
    if (rank >= 6) {
        Text("f").Serialise(buffer);
        Text("g").Serialise(buffer);
    }
    buffer << uint32_t{9};
    return buffer;
}

std::string Scripts(const Record& r)
{
    std::string text;
    for (const MyString* s : {&r.pre_value_change_script, &r.post_value_change_script, &r.pre_entry_change_script,
                              &r.post_entry_change_script, &r.search_criteria_script, &r.pre_creation_script,
                              &r.post_creation_script})
        text += s->IsEmpty() ? "-" : s->GetCString();
    return text;
}

TEST(ElementRecord, EveryStoredFormIsReadWithTheFieldsItHas)
{
    struct Case {
        uint32_t version;
        const char* scripts;
        int32_t minWidth;
    } cases[] = {
        {0x7A6A30F, "-------", -1}, {0x7A6A310, "-------", -1}, {0x6E6560, "ab-----", -1}, {0xC6523, "abcd---", -1},
        {0xDEBAD, "abcd---", 120},  {0x7BF606, "abcde--", 120}, {0xADEC7, "abcdefg", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Buffer blob = Form(c.version);
        bool ok = false;
        const Record r = Element::ParseElementConfiguration(blob, ok);
        EXPECT_TRUE(ok);
        EXPECT_STREQ(r.name.GetCString(), "n");
        EXPECT_FALSE(r.extendable);
        EXPECT_EQ(r.nb_cols, 2u);
        EXPECT_EQ(r.nb_rows, 3u);
        EXPECT_EQ(r.margin, 4u);
        EXPECT_EQ(r.label_position, Element::LABEL_ABOVE);
        EXPECT_EQ(r.read_write_status, 1u);  // a non-zero byte in the oldest form reads as 1
        EXPECT_EQ(Scripts(r), c.scripts);
        EXPECT_EQ(r.min_width, c.minWidth);
        EXPECT_EQ(r.min_height, c.minWidth < 0 ? -1 : 80);
        EXPECT_EQ(r.tab_order, 9u);
        EXPECT_EQ(blob.GetSeekPosition(), blob.GetSize());
        blob.ResetSeekPosition();
        EXPECT_EQ(Element::ExtractNameFromConfiguration(blob), Text("n"));
    }
}

TEST(ElementRecord, UnreadableBlobsGiveTheDefaultsWithTheReadPositionAtTheEnd)
{
    const Buffer current = Form(0xADEC7);
    Buffer damagedString(100u);
    damagedString << uint32_t{0xADEC7} << uint32_t{0x1234} << uint32_t{1} << uint8_t{'x'};
    Buffer unknown(100u);
    unknown << uint32_t{0xADEC8} << uint32_t{0};
    struct Case {
        const char* what;
        Buffer blob;
    } cases[] = {
        {"empty", Buffer(100u)},
        {"unknown version", unknown},
        {"damaged string", damagedString},
        // Cut inside the post-creation script: even the search script read before it is dropped.
        {"cut in a field", Bytes(BytesOf(current).substr(0, current.GetSize() - 6))},
        {"cut before the tab order", Bytes(BytesOf(current).substr(0, current.GetSize() - 4))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        const Record r = Element::ParseElementConfiguration(c.blob, ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(r.name.IsEmpty());
        EXPECT_TRUE(r.extendable);
        EXPECT_EQ(r.nb_cols, 1u);
        EXPECT_EQ(r.margin, 5u);
        EXPECT_EQ(r.label_position, Element::NO_LABEL);
        EXPECT_EQ(r.tab_order, 1u);
        EXPECT_EQ(Scripts(r), "-------");
        EXPECT_EQ(r.min_width, -1);
        EXPECT_EQ(c.blob.GetSeekPosition(), c.blob.GetSize());
    }
    EXPECT_TRUE(Element::ExtractNameFromConfiguration(unknown).IsEmpty());
    EXPECT_TRUE(Element::ExtractNameFromConfiguration(damagedString).IsEmpty());
}

TEST(BoxRecord, ReadAndDefaults)
{
    auto record = [](std::initializer_list<uint32_t> words) {
        Buffer buffer(100u);
        for (uint32_t word : words)
            buffer << word;
        return buffer;
    };
    struct Case {
        const char* what;
        Buffer blob;
        int32_t orientation;
        const char* rows;
        const char* proportions;
    } cases[] = {
        {"read", record({0x7BF2DE, 4, 1, 2, 2, 0, 1, 2, 5, 3}), 4, "[2,0]", "[5,3]"},
        {"empty", Buffer(100u), 8, "[]", "[]"},
        {"wrong version", record({0x7BF2DF, 4, 1, 0, 1, 0}), 8, "[]", "[]"},
        {"array version 2", record({0x7BF2DE, 4, 2, 0, 1, 0}), 8, "[]", "[]"},
        {"unequal arrays", record({0x7BF2DE, 4, 1, 2, 2, 0, 1, 1, 5}), 8, "[]", "[]"},
        {"cut", record({0x7BF2DE, 4, 1, 2, 2}), 8, "[]", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = CW::BaseBoxSizer::GetConfiguration(c.blob);
        EXPECT_EQ(r.orientation, c.orientation);
        EXPECT_STREQ(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(r.flexible_rows).GetCString(), c.rows);
        EXPECT_STREQ(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(r.flexible_rows_prop).GetCString(), c.proportions);
    }
}

class ElementParameters : public ElementTreeTest {};

// A new element takes its kind's defaults; saving writes the current form, whose parse gives
// every field back with the read position at the kind's block.
TEST_F(ElementParameters, DefaultsSaveAndParseRoundTrip)
{
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, Buffer(100u));
    AddEntry(box, 0, Buffer(100u));
    Open();
    auto* sizer = static_cast<CW::BoxSizer*>(window->GetChild(0));
    auto* field = static_cast<TestEntry*>(sizer->GetChild(0));
    EXPECT_STREQ(sizer->GetName().GetCString(), "Positionneur Box");
    EXPECT_TRUE(sizer->IsExtendable());
    EXPECT_EQ(sizer->GetMargin(), 5u);
    EXPECT_EQ(sizer->GetLabelPosition(), Element::LABEL_LEFT);
    EXPECT_STREQ(field->GetName().GetCString(), "test entry");
    EXPECT_EQ(field->GetMargin(), 1u);

    // The sizer's block behind the common part: 0x7BF2DE, 8, 1, 0, 1, 0.
    CW::ViewConfigurator::ParameterValue_t value;
    value.text = Text("x\xE9");
    sizer->SetParameter(0, value);
    value.script = Text("return 1");
    sizer->SetParameter(15, value);  // the last script row of a sizer (post-creation)
    value.number = 120;
    sizer->SetParameter(5, value);
    const DbId row = sizer->SaveConfigToDb(DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), entry, 4);
    Buffer saved = ConfigurableWindowGUISizerAccess::GetDisplayData(row);
    bool ok = false;
    const Record back = Element::ParseElementConfiguration(saved, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.name, Text("x\xE9"));
    EXPECT_EQ(back.min_width, 120);
    EXPECT_EQ(back.post_creation_script, Text("return 1"));
    EXPECT_EQ(saved.GetRemainingReadSize(), 24u);
    uint32_t word = 0;
    std::vector<uint32_t> words;
    while (saved.GetRemainingReadSize() > 0) {
        saved >> word;
        words.push_back(word);
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{0x7BF2DE, 8, 1, 0, 1, 0}));
}

TEST_F(ElementParameters, CommonRowsAndIndexWrap)
{
    Blob stored;
    stored.record.name = Text("f");
    stored.record.label_position = static_cast<Element::LabelPosition_t>(5);  // mended: no throw
    stored.record.read_write_status = 9;
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, Buffer(100u));
    AddEntry(box, 0, stored.Write());
    Open();
    auto* sizer = static_cast<CW::BoxSizer*>(window->GetChild(0));
    auto* field = static_cast<TestEntry*>(sizer->GetChild(0));

    const auto rows = field->GetParameters();
    ASSERT_EQ(rows.GetSize(), 17u);
    EXPECT_STREQ(rows.GetElement(7).name.GetCString(), "Position legende :");
    EXPECT_STREQ(rows.GetElement(7).value.text.GetCString(), "Pas de label");
    EXPECT_STREQ(rows.GetElement(8).value.text.GetCString(), "Herite");
    EXPECT_STREQ(rows.GetElement(9).name.GetCString(), "Ordre de tabultation :");
    EXPECT_EQ(rows.GetElement(10).kind, CW::ViewConfigurator::PARAMETER_LUA_SCRIPT);
    EXPECT_STREQ(rows.GetElement(14).value.defaultScript.GetCString(),
                 "-- search_criterions_id : id of the search criterions\n\n");
    EXPECT_EQ(static_cast<uint32_t>(field->GetLabelPosition()), 5u);  // kept until edited
    EXPECT_EQ(field->GetElementConfiguration().read_write_status, 9u);

    const auto sizerRows = sizer->GetParameters();
    // 16 common rows, then "Horizontal" and one row per child.
    ASSERT_EQ(sizerRows.GetSize(), 18u);
    EXPECT_STREQ(sizerRows.GetElement(7).name.GetCString(), "Lecture seule :");
    EXPECT_STREQ(sizerRows.GetElement(16).name.GetCString(), "Horizontal");
    EXPECT_STREQ(sizerRows.GetElement(17).name.GetCString(), "Rangee 1 : extensible :");

    CW::ViewConfigurator::ParameterValue_t value;
    value.text = Text("Au dessus");
    field->SetParameter(7, value);
    EXPECT_EQ(field->GetLabelPosition(), Element::LABEL_ABOVE);
    value.text = Text("Lecture seule");
    field->SetParameter(8, value);
    EXPECT_EQ(field->GetElementConfiguration().read_write_status, 1u);
    value.text = Text("nothing");
    field->SetParameter(8, value);
    EXPECT_EQ(field->GetElementConfiguration().read_write_status, 0u);
    field->SetParameter(3, value);
    EXPECT_EQ(field->lastOwnIndex, 3u - 17u);  // wraps in 32 bits
    field->SetParameter(18, value);
    EXPECT_EQ(field->lastOwnIndex, 1u);
    value.text = Text("Lecture seule");
    sizer->SetParameter(7, value);  // a sizer's row 7 is its status
    EXPECT_EQ(sizer->GetElementConfiguration().read_write_status, 1u);
}

}  // namespace
