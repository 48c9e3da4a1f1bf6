// The field-type registry, its records and constants, and the type access on a local cache made
// by the packaged creation script (the shared cases, then what only a local file can show).

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/translation.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "Utilities/Buffer.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Configuration/TypeAccessCases.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Database/GlobalSettingsTestSupport.h"
#include "tests/Utilities/ProgramCatalogue.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::DbStorageType;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SimplifiedIndex;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using TypeAccess = ConfigurableWindowTypeAccess;
using FullIndex = Configuration::FullIndex_t;
using Info = Configuration::FieldTypeInfo;
using TypeAccessCasesDetail::Str;

// The shared cases take their fixture as the type parameter, so FacadeTest makes them run on the
// local cache.
INSTANTIATE_TYPED_TEST_SUITE_P(Local, TypeAccessCases, ::testing::Types<FacadeTest>);

// The local cache, with the program's French catalogue as the start-up installs it.
class ConfigurationTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        testcatalogue::InstallFrenchCatalogue();
    }
    void TearDown() override
    {
        // Removes the global translations object, so that tests outside this fixture do not get
        // French labels.
        wxTranslations::Set(nullptr);
        FacadeTest::TearDown();
    }

    // A plug-in type on the text bank.
    // `id` is the raw number: a save-history flag may be in it.
    static Info PluginType(const char* label, int32_t id)
    {
        // Only the label and the id vary; the operations are those of the text bank, so a plug-in
        // type shares its slots with the built-in text types. FromRaw keeps a history flag that is
        // part of the number.
        return Info(MyString("%s", label), FieldType::FromRaw(id), Configuration::TextStorageType,
                    &TypeAccess::GetTextEntriesLabelsMinSimplifiedIndex, &TypeAccess::GetTextEntriesLabelsMaxSimplifiedIndex,
                    &TypeAccess::GetTextEntriesFullIndex, &TypeAccess::GetTextEntriesSimplifiedIndex,
                    &TypeAccess::AppendTextEntriesAdditionalFields, &TypeAccess::GetTextEntriesLabels,
                    &TypeAccess::SetTextEntriesLabels, &TypeAccess::GetTextEntriesTypes, &TypeAccess::SetTextEntriesTypes,
                    &TypeAccess::GetTextEntriesUsed, &TypeAccess::SetTextEntriesUsed);
    }
    static void Register(const Info& info)
    {
        Configuration::RegisterFieldType(info, {}, {});
    }
    // Raw values in list order, so a history flag or a change of order would both show in a
    // comparison.
    static std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        const auto& all = Configuration::GetAllFieldTypes();
        for (uint32_t i = 0; i < all.GetSize(); ++i)
            ids.push_back(all.GetElement(i).id.RawVal());
        return ids;
    }
};

// The order is that of registration, not of the numbers: -4 comes before -3, and -11 before -9.
// Banks are given as numbers: 1 text, 2 phonetic text, 3 table, 4 buffer.
TEST_F(ConfigurationTest, SeventeenBuiltInTypesInRegistrationOrderLabelledThroughTheCatalogue)
{
    struct Expected {
        int32_t id;
        const char* label;  // Windows-1252
        int32_t bank;
    };
    // The literal is split after \xE9 in "Booléen" because a hex escape takes every hex digit that
    // follows, and the next letter, e, is one. In "Téléphone" the next letters are l and p, which
    // end the escape by themselves.
    const Expected expected[] = {
        {-1, "Texte", 1},           {-2, "Texte (phon\xE9tique)", 2}, {-4, "Texte (format\xE9)", 1},
        {-3, "Texte (multi-ligne)", 1}, {-5, "E-Mail", 1},               {-6, "T\xE9l\xE9phone", 1},
        {-7, "Bool\xE9""en", 1},       {-8, "Date", 1},                 {-11, "Date (optionnelle)", 1},
        {-9, "Heure", 1},              {-10, "Table", 3},               {-12, "Fax", 1},
        {-13, "Image", 4},             {-14, "Nombre entier", 1},       {-15, "Nombre virgule", 1},
        {-16, "Bool\xE9""en bitwise", 1}, {-17, "Date/Time", 1},
    };
    const auto& all = Configuration::GetAllFieldTypes();
    ASSERT_EQ(all.GetSize(), 17u);
    for (uint32_t i = 0; i < 17; ++i) {
        const Info& info = all.GetElement(i);
        EXPECT_EQ(info.id.RawVal(), expected[i].id) << i;
        EXPECT_EQ(Str(info.label), expected[i].label) << i;
        EXPECT_EQ(info.storageType.Val(), expected[i].bank) << i;
        EXPECT_FALSE(info.id.GetSaveHistory());
    }
    // Each descriptor carries its bank's operations.
    const Info& image = Configuration::GetFielTypeInfoById(Configuration::ImageFieldType);
    EXPECT_TRUE(image.getLabel == &TypeAccess::GetBufferEntriesLabels);
    EXPECT_TRUE(image.getFullIndex == &TypeAccess::GetBufferEntriesFullIndex);
    const Info& table = Configuration::GetFielTypeInfoById(Configuration::TableFieldType);
    EXPECT_TRUE(table.appendAdditionalFields == &TypeAccess::AppendTableEntriesAdditionalFields);
    EXPECT_TRUE(Configuration::GetFielTypeInfoById(Configuration::PhoneticTextFieldType).setUsed ==
                &TypeAccess::SetPhoneticTextEntriesUsed);
    EXPECT_TRUE(Configuration::GetFielTypeInfoById(Configuration::DateTimeFieltType).getType ==
                &TypeAccess::GetTextEntriesTypes);
}

// Lookup and registration both compare ids without the history flag. A flagged id therefore finds
// the plain type, and cannot be registered beside it.
TEST_F(ConfigurationTest, TypesAreLookedUpByParsedValue)
{
    EXPECT_EQ(Str(Configuration::GetFielTypeInfoById(ConfiguredTableTypes::WithHistory(Configuration::TextFieldType)).label),
              "Texte");
    // The built-in ids end at -17, so -18 is the first one free on that side.
    ExpectRaises<MyException>([] { Configuration::GetFielTypeInfoById(FieldType::From(-18)); }, "Get",
                              "Element not found");
    // A flagged id is the same type as its unflagged twin.
    ExpectRaises<MyException>(
        [] { Register(PluginType("Doublon", -1000000006)); }, "Insert", "Element already exists");
    Register(PluginType("Dossier", 18));
    // The flag moves a raw id 1000000001 away from zero: 18 becomes 1000000019, just as the
    // -1000000006 refused above is the built-in -5 with its flag.
    ExpectRaises<MyException>([] { Register(PluginType("Dossier bis", 18 + 1000000001)); }, "Insert",
                              "Element already exists");
    // The 17 built-in types and "Dossier". Both refused types must be absent from the list as well
    // as from the lookup.
    EXPECT_EQ(Configuration::GetAllFieldTypes().GetSize(), 18u) << "nothing registered by a refusal";
    EXPECT_EQ(Str(Configuration::GetFielTypeInfoById(ConfiguredTableTypes::WithHistory(FieldType::From(18))).label),
              "Dossier");
}

// The list grows from 17 to 57 types. Lookups by id have to return the right descriptor
// afterwards, so the index must not depend on where an element was when it was registered.
TEST_F(ConfigurationTest, AnIndexEntryKeepsItsDescriptorAfterTheListGrows)
{
    std::vector<int32_t> expected = Ids();
    // The first one's descriptor, looked up before the list outgrows its first block.
    Register(PluginType("Extension 0", 100));
    // Held by value, so the variable itself does not refer into the list while that grows.
    const MyString firstLabel = Configuration::GetFielTypeInfoById(FieldType::From(100)).label;
    // Extension 0 is registered already, so the first round only adds its id to the expected list;
    // registering it again would throw.
    for (int32_t i = 0; i < 40; ++i) {
        if (i > 0)
            Register(PluginType(MyString("Extension %d", static_cast<int>(i)).GetCString(), 100 + i));
        expected.push_back(100 + i);
    }
    EXPECT_EQ(Ids(), expected) << "built-in types first, then the plug-ins' in registration order";
    EXPECT_EQ(Str(firstLabel), "Extension 0");
    // Both id and label are checked for all forty, since an index entry shifted by one would still
    // return some valid descriptor.
    for (int32_t i = 0; i < 40; ++i) {
        const Info& info = Configuration::GetFielTypeInfoById(FieldType::From(100 + i));
        EXPECT_EQ(info.id.RawVal(), 100 + i);
        EXPECT_EQ(Str(info.label), "Extension " + std::to_string(i));
    }
    EXPECT_EQ(Str(Configuration::GetFielTypeInfoById(Configuration::ImageFieldType).label), "Image");
}

// Two types on the same bank must not list each other's slots. Three fields in the result mean
// that each slot was reported once, under the type it carries.
TEST_F(ConfigurationTest, APlugInTypeListsTheUsedSlotsOfItsBankThatCarryIt)
{
    Register(PluginType("Dossier", 18));
    const auto& C = Configuration::TextStorageType;
    // The slots are given out of order, 1/0, 0/7 and 0/1 as sub-table and index, and come back as
    // 0/1, 0/7, 1/0. The type in slot 0/7 has its history flag set and still counts as type 18.
    ConfiguredTableTypes::Store(20, "Extensions", {{0, 2}, {}, {}, {}},
                                {{C, 1, 0, "Deux", FieldType::From(18)},
                                 {C, 0, 7, "Un", ConfiguredTableTypes::WithHistory(FieldType::From(18))},
                                 {C, 0, 1, "Texte", Configuration::TextFieldType}});
    const auto fields = Configuration::GetAllFieldsOfTAble(TableId::From(20));
    ASSERT_EQ(fields.GetSize(), 3u);
    EXPECT_EQ(Str(fields.GetElement(0).label), "Texte");
    EXPECT_EQ(Str(fields.GetElement(1).label), "Un");
    EXPECT_EQ(Str(fields.GetElement(2).label), "Deux");
}

TEST_F(ConfigurationTest, TwentyTextSlotsInUseListAsTwoSubTablesOfTen)
{
    std::vector<ConfiguredTableTypes::Field> fields;
    // A text sub-table holds ten slots, so the quotient is the sub-table and the remainder the
    // index: s = 13 is sub-table 1, index 3.
    for (uint32_t s = 0; s < 20; ++s)
        fields.push_back({Configuration::TextStorageType, static_cast<int32_t>(s / 10), s % 10, "Champ",
                          Configuration::TextFieldType});
    ConfiguredTableTypes::Store(21, "Vingt", {{0, 2}, {}, {}, {}}, fields);
    const auto listed = Configuration::GetAllFieldsOfTAble(TableId::From(21));
    ASSERT_EQ(listed.GetSize(), 20u);
    for (uint32_t s = 0; s < 20; ++s) {
        EXPECT_EQ(listed.GetElement(s).subTableId.Val(), static_cast<int32_t>(s / 10));
        EXPECT_EQ(listed.GetElement(s).subTableIndex.Val(), s % 10);
    }
}

// A definition row the database refuses to store: the append's transaction is rolled back.
TEST_F(ConfigurationTest, AnAppendWhoseRowIsRefusedLeavesNothing)
{
    ConfiguredTableTypes::Store(22, "Refus", {{0, 1}, {}, {}, {}}, {});
    TypeAccess type(TypeAccess::GetById(TableId::From(22)).GetElement(0).Id);
    // Counted over all tables, not just 22, so a stray row under another id would be noticed too.
    const std::string before = One("SELECT COUNT(*) FROM ConfigurableWindowTableTypeText");
    // RAISE(ABORT) makes SQLite undo the insert and report an error, while an open transaction
    // stays open. The rollback is therefore left to the append, and the transaction check below
    // covers it.
    Run("CREATE TRIGGER refuse BEFORE INSERT ON ConfigurableWindowTableTypeText BEGIN SELECT RAISE(ABORT, 'full'); END");
    EXPECT_THROW(type.AppendTextEntriesAdditionalFields(), MyException);
    // The object in memory must be unchanged as well. One writable sub-table of ten slots gives 9
    // as the highest simplified index; a count raised before the insert would show here as 2 and
    // 19.
    EXPECT_EQ(type.GetNbWritableTextTables().Val(), 1);
    EXPECT_EQ(type.GetTextEntriesLabelsMaxSimplifiedIndex().Val(), 9);
    EXPECT_FALSE(Db().IsInTransaction());
    Run("DROP TRIGGER refuse");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableTypeText"), before);

    // The same object is used again, so a failed append must leave it able to append. The refused
    // insert came from the append itself, which means that the definition row is written there and
    // not first by Save.
    type.AppendTextEntriesAdditionalFields();
    type.Save(true);
    EXPECT_EQ(One("SELECT NbWritableTextTables FROM ConfigurableWindowTableType WHERE TableId = 22"), "2");
    // The new row is sub-table 1, as sub-table 0 existed before. Its first and last slots are
    // marked unused, so the added fields stay out of the listing until they are configured.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableTypeText WHERE TableId = 22 AND SubTableId = 1 AND "
                  "TextEntriesUsed_0 = '0' AND TextEntriesUsed_9 = '0'"),
              "1");
}

// ---- index conversions --------------------------------------------------------------------

TEST(TypeAccessIndex, ConversionsOfEachBankWidth)
{
    struct Case {
        uint32_t width;
        int32_t simplified;
        int32_t subTable;
        uint32_t index;
    };
    // For s from 0 up, the sub-table is s / width and the index s % width: 13 at width 10 is 1 and
    // 3. Negative values mirror this from -1 down. With n = -s - 1, the sub-table is -1 - n /
    // width and the index n % width: -11 gives n = 10, so -2 and 0. The index itself is never
    // negative.
    const Case cases[] = {
        {10, 0, 0, 0},   {10, 9, 0, 9},     {10, 13, 1, 3},    {10, 29, 2, 9},   {10, -1, -1, 0},
        {10, -10, -1, 9}, {10, -11, -2, 0}, {10, -20, -2, 9},  {5, 4, 0, 4},     {5, 5, 1, 0},
        {5, -5, -1, 4},  {5, -6, -2, 0},    {1, 0, 0, 0},      {1, 7, 7, 0},     {1, -1, -1, 0},
        {1, -2, -2, 0},
    };
    // Each case goes there and back, so the two conversions are also checked against each other.
    for (const Case& c : cases) {
        const SimplifiedIndex s = SimplifiedIndex::From(c.simplified);
        FullIndex full(SubTableId::From(0), SubTableIndex::From(0));
        SimplifiedIndex back;
        switch (c.width) {
        case 10:
            full = TypeAccess::GetTextEntriesFullIndex(s);
            back = TypeAccess::GetTextEntriesSimplifiedIndex(full);
            break;
        // Phonetic texts and table entries are both five wide, so the table bank is compared with
        // the phonetic result instead of having cases of its own.
        case 5:
            full = TypeAccess::GetPhoneticTextEntriesFullIndex(s);
            back = TypeAccess::GetPhoneticTextEntriesSimplifiedIndex(full);
            EXPECT_TRUE(TypeAccess::GetTableEntriesFullIndex(s) == full);
            EXPECT_EQ(TypeAccess::GetTableEntriesSimplifiedIndex(full), s);
            break;
        // The buffer bank holds one entry per sub-table, so the index is 0 in each of its cases
        // and the sub-table equals the simplified index.
        default:
            full = TypeAccess::GetBufferEntriesFullIndex(s);
            back = TypeAccess::GetBufferEntriesSimplifiedIndex(full);
            break;
        }
        EXPECT_EQ(full.subTableId.Val(), c.subTable) << c.width << ": " << c.simplified;
        EXPECT_EQ(full.subTableIndex.Val(), c.index) << c.width << ": " << c.simplified;
        EXPECT_EQ(back, s);
    }
    // An index past the width goes on into the next sub-table, both ways.
    EXPECT_EQ(TypeAccess::GetTextEntriesSimplifiedIndex(FullIndex(SubTableId::From(0), SubTableIndex::From(12))).Val(), 12);
    // On the negative side going on means further down: -1 - (0 * 10 + 12) = -13, which the full
    // form writes as sub-table -2, index 2.
    EXPECT_EQ(TypeAccess::GetTextEntriesSimplifiedIndex(FullIndex(SubTableId::From(-1), SubTableIndex::From(12))).Val(), -13);
}

// ---- constants and records ----------------------------------------------------------------

TEST(ConfigurationConstants, InvalidIdsStorageTypesAndFullIndexes)
{
    EXPECT_EQ(Configuration::INVALID_TABLE_ID.Val(), 2147483647);
    EXPECT_EQ(Configuration::INVALID_WINDOW_ID.Val(), 2147483647);
    EXPECT_EQ(Configuration::INVALID_RELATION_ID.Val(), 2147483647);
    EXPECT_EQ(static_cast<int32_t>(Configuration::INVALID_TABLE_VALUE_ID.Val()), -1);
    EXPECT_TRUE(Configuration::INVALID_CONFIGURATION_PATH == RelationPath::INVALID_RELATION_PATH);
    // Listed in numeric order, so that the position in the array is the expected value from 0 to
    // 4.
    const DbStorageType banks[] = {Configuration::NoStorageType, Configuration::TextStorageType,
                                   Configuration::PhoneticTextStorageType, Configuration::TableStorageType,
                                   Configuration::BufferStorageType};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(banks[i].Val(), i);
    // Equality of field types leaves the history flag out. A test that cares about the flag has to
    // compare RawVal.
    EXPECT_TRUE(ConfiguredTableTypes::WithHistory(Configuration::TextFieldType) == Configuration::TextFieldType);
    EXPECT_FALSE(ConfiguredTableTypes::WithHistory(Configuration::TextFieldType) == Configuration::PhoneticTextFieldType);

    const FullIndex a(SubTableId::From(-1), SubTableIndex::From(3));
    EXPECT_TRUE(a == FullIndex(SubTableId::From(-1), SubTableIndex::From(3)));
    // Sub-tables -1 and 1 are different places, so the sign takes part in the comparison.
    EXPECT_FALSE(a == FullIndex(SubTableId::From(1), SubTableIndex::From(3)));
    EXPECT_FALSE(a == FullIndex(SubTableId::From(-1), SubTableIndex::From(4)));
}

std::string Bytes(const Buffer& buffer)
{
    // The length is passed because the forms contain zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetSize());
}

// Exceptions log themselves through the singleton registry.
class FieldEntry : public ::testing::Test {
protected:
    void SetUp() override { globalsettings::ResetRegistry(); }
    void TearDown() override { globalsettings::ResetRegistry(); }
};

TEST_F(FieldEntry, SerialisedFormByteForByte)
{
    // The invalid path: magic, version 1, one step (relation 2147483647, backward).
    const std::string invalidPath("\xDB\x94\x33\xE6" "\x01\x00\x00\x00" "\x01\x00\x00\x00" "\xFF\xFF\xFF\x7F" "\x00", 17);
    Buffer out;
    Configuration::FieldEntry_t().Serialise(out);
    // One validity byte, the 17 of the path and four words of 16 bytes make 34. The valid entry
    // further down has the same length because its path also has one step.
    EXPECT_EQ(Bytes(out), std::string("\x00", 1) + invalidPath +
                              std::string("\x00\xCA\x9A\x3B" "\xFF\xFF\xFF\x7F" "\xFF\xFF\xFF\x7F" "\xFF\xFF\xFF\xFF", 16));

    MyArray<RelationId> relations;
    relations.AddElement(RelationId::From(3));
    // Negative ids and a flagged type are used to show that signs and the flag survive the round
    // trip.
    const Configuration::FieldEntry_t entry(RelationPath::FromArray(relations, true),
                                            ConfiguredTableTypes::WithHistory(Configuration::EMailFieldType),
                                            TableId::From(-1025), SubTableId::From(-2), SubTableIndex::From(7));
    Buffer valid;
    entry.Serialise(valid);
    // The type word is -1000000006, the e-mail type -5 with its history flag. Then come -1025 as
    // FF FB FF FF, sub-table -2 and index 7. The 01 after relation 3 is the direction, which is 00
    // in the invalid path.
    EXPECT_EQ(Bytes(valid), std::string("\x01" "\xDB\x94\x33\xE6" "\x01\x00\x00\x00" "\x01\x00\x00\x00"
                                        "\x03\x00\x00\x00" "\x01"
                                        "\xFA\x35\x65\xC4" "\xFF\xFB\xFF\xFF" "\xFE\xFF\xFF\xFF" "\x07\x00\x00\x00",
                                        34));

    Configuration::FieldEntry_t read;
    read.Deserialise(valid);
    EXPECT_TRUE(read.valid);
    EXPECT_TRUE(read.path == entry.path);
    // Compared raw, since plain equality would also accept a type that had lost its flag.
    EXPECT_EQ(read.type.RawVal(), entry.type.RawVal());
    EXPECT_EQ(read.tableId, entry.tableId);
    EXPECT_EQ(read.subTableId, entry.subTableId);
    EXPECT_EQ(read.subTableIndex, entry.subTableIndex);

    // Starts as a copy of the filled entry, so each check below shows that reading a default form
    // overwrites the old value and does not merely leave it.
    Configuration::FieldEntry_t fromDefault(entry);
    fromDefault.Deserialise(out);
    EXPECT_FALSE(fromDefault.valid);
    EXPECT_TRUE(fromDefault.path == RelationPath::INVALID_RELATION_PATH);
    EXPECT_EQ(fromDefault.type.RawVal(), 1000000000);
    EXPECT_EQ(fromDefault.tableId.Val(), 2147483647);
    EXPECT_EQ(fromDefault.subTableId.Val(), 2147483647);
    // The index is unsigned, so the FF FF FF FF written for -1 reads as 4294967295.
    EXPECT_EQ(fromDefault.subTableIndex.Val(), 4294967295u);
}

TEST_F(FieldEntry, AnyNonZeroFirstByteIsValidAndAShortFormChangesNothing)
{
    Buffer form;
    Configuration::FieldEntry_t().Serialise(form);
    std::string bytes = Bytes(form);
    // Only the validity byte changes. The rest is still the default form, so the entry reads as
    // valid and yet keeps the default type 1000000000: validity is taken from this byte alone.
    bytes[0] = '\x02';
    Configuration::FieldEntry_t read;
    read.Deserialise(Buffer(MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()))));
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.type.RawVal(), 1000000000);

    // The cuts fall before the validity byte, right after it, inside the path (bytes 1 to 17),
    // between the path and the type, and one byte before the end of the index.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{10}, size_t{18}, bytes.size() - 1}) {
        Configuration::FieldEntry_t kept(RelationPath(), Configuration::DateFieldType, TableId::From(4),
                                         SubTableId::From(1), SubTableIndex::From(2));
        EXPECT_ANY_THROW(kept.Deserialise(Buffer(MyString::OfBytes(bytes.data(), static_cast<uint32_t>(cut)))))
            << cut;
        // The old values must survive even the cut at 33 bytes, where all but the last member can
        // be read. Deserialise therefore has to read the whole form before it assigns a member.
        EXPECT_TRUE(kept.valid) << cut;
        EXPECT_EQ(kept.tableId.Val(), 4) << cut;
        EXPECT_EQ(kept.subTableIndex.Val(), 2u) << cut;
    }
}

}  // namespace
