/*
 * Checks the typed 32-bit identifiers of the configurable windows: their database text,
 * arithmetic, order, binary form and use as hash keys. Signed and unsigned classes share one
 * interface but differ in parsing, comparison and printing, so both kinds are tried. FieldType
 * also packs a save-history flag into its number, which makes its raw value differ from its parsed
 * value. Storage carries the raw value, while equality and hashing use the parsed one. Failed
 * reads have to leave the old value in place.
 */
#include "Utilities/ConfigurationIds.h"

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyHashTable.h"
#include "ValueTestSupport.h"

using namespace ConfigurableWindow;

namespace {

using testvalues::ContentOf;

// Works for every identifier class with a Serialise method and returns the bytes exactly as they
// would be stored.
template <class Id>
std::vector<uint8_t> BinaryForm(const Id& id)
{
    Buffer buffer;
    id.Serialise(buffer);
    return ContentOf(buffer);
}

// ---- Database texts -------------------------------------------------------------------

struct DbTextCase {
    const char* text;
    // 64 bits wide so that the same struct can hold both -2147483648 for the signed classes and
    // 4294967295 for the unsigned ones.
    std::optional<int64_t> expected;  // nullopt: the text is refused
};

void PrintTo(const DbTextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SignedDbTextTest : public ::testing::TestWithParam<DbTextCase> {};

TEST_P(SignedDbTextTest, ReadsNumberTextsAndRefusesTheRest)
{
    const DbTextCase& c = GetParam();
    // The kind must make no difference to reading: a number has the same text in each of them, and
    // a quoted one such as '5' is refused for all.
    for (DatabaseType_t kind : {SQLITE_STATEMENT, POSTGRESQL_STATEMENT, POSTGRESQL_RAW, UNQUOTED_VALUE}) {
        // 77 does not occur among the expected values, so it shows whether a read changed the
        // identifier.
        TableId id = TableId::From(77);
        if (c.expected) {
            id.FromDbString(c.text, kind);
            EXPECT_EQ(id.Val(), *c.expected);
            EXPECT_EQ(TableId::GetFromDbString(c.text, kind).Val(), *c.expected);
        } else {
            try {
                id.FromDbString(c.text, kind);
                ADD_FAILURE() << "accepted";
            } catch (const MyException& e) {
                // The names in the exception come from the static reader even though the member
                // function was called.
                EXPECT_EQ(e.GetClassName(), "GetFromDbString");
                EXPECT_EQ(e.GetFunctionName(), "GetFromDbString");
                EXPECT_EQ(e.GetDescription(), "cannot convert to int32 value");
            }
            EXPECT_EQ(id.Val(), 77) << "a refused text must leave the value unchanged";
        }
    }
}

// The number has to reach the end of the text, so "12 " and "1.5" fail although they begin with
// digits. Numbers too large for 32 bits are not refused but become the nearest limit.
INSTANTIATE_TEST_SUITE_P(Cases, SignedDbTextTest, ::testing::Values(
    DbTextCase{"-3", -3},
    DbTextCase{"0", 0},
    DbTextCase{" 12", 12},                      // leading blanks are accepted
    DbTextCase{"+12", 12},
    DbTextCase{"2147483647", 2147483647},
    DbTextCase{"99999999999", 2147483647},      // clamped to 32 bits
    DbTextCase{"-99999999999", -2147483647LL - 1},
    DbTextCase{"12 ", std::nullopt},            // trailing blanks are not
    DbTextCase{"", std::nullopt},
    DbTextCase{"(null)", std::nullopt},
    DbTextCase{"'5'", std::nullopt},
    DbTextCase{"1.5", std::nullopt},
    DbTextCase{"abc", std::nullopt}));

class UnsignedDbTextTest : public ::testing::TestWithParam<DbTextCase> {};

TEST_P(UnsignedDbTextTest, ReadsWithTheUnsignedConversion)
{
    const DbTextCase& c = GetParam();
    TableValueId id = TableValueId::From(77);
    if (c.expected) {
        id.FromDbString(c.text, SQLITE_STATEMENT);
        EXPECT_EQ(id.Val(), *c.expected);
    } else {
        try {
            id.FromDbString(c.text, SQLITE_STATEMENT);
            ADD_FAILURE() << "accepted";
        } catch (const MyException& e) {
            EXPECT_EQ(e.GetClassName(), "GetFromDbString");
            EXPECT_EQ(e.GetDescription(), "cannot convert to int32 value");
        }
        EXPECT_EQ(id.Val(), 77u);
    }
}

// A minus sign is accepted here too: -1 becomes 4294967296 - 1 = 4294967295. 3000000000 lies above
// the signed maximum and must arrive without clamping.
INSTANTIATE_TEST_SUITE_P(Cases, UnsignedDbTextTest, ::testing::Values(
    DbTextCase{"4294967295", 4294967295LL},
    DbTextCase{"-1", 4294967295LL},             // negated modulo 2^32
    DbTextCase{"99999999999", 4294967295LL},    // clamped
    DbTextCase{"3000000000", 3000000000LL},
    DbTextCase{"(null)", std::nullopt},
    DbTextCase{"", std::nullopt}));

// Search strings of numbers get neither quotes nor percent signs, so they equal the plain form.
// The unsigned classes must print 4294967295 and not -1.
TEST(ConfigurationIdDbText, PrintsTheNumberUnquotedForEveryKind)
{
    for (DatabaseType_t kind : {SQLITE_STATEMENT, POSTGRESQL_STATEMENT, POSTGRESQL_RAW, UNQUOTED_VALUE}) {
        EXPECT_EQ(TableId::From(-3).ToDbString(kind), "-3");
        EXPECT_EQ(TableId::From(-3).ToDbSearchString(kind), "-3");
        EXPECT_EQ(TableValueId::From(4294967295u).ToDbString(kind), "4294967295");
        EXPECT_EQ(SubTableIndex::From(4294967295u).ToDbSearchString(kind), "4294967295");
        EXPECT_EQ(WindowId::Max().ToDbString(kind), "2147483647");
    }
}

// ---- Arithmetic and order -------------------------------------------------------------

TEST(ConfigurationIdArithmetic, WrapsModulo2To32)
{
    SubTableIndex index = SubTableIndex::Zero();
    // Zero minus one wraps to the largest unsigned number, which is also Max() for this class.
    --index;
    EXPECT_EQ(index.Val(), 4294967295u);
    EXPECT_EQ(index, SubTableIndex::Max());
    ++index;
    EXPECT_EQ(index, SubTableIndex::Zero());

    TableId table = TableId::Max();
    // The postfix form returns the value from before the step, here 2147483647, while table itself
    // wraps to -2147483648.
    const TableId old = table++;
    EXPECT_EQ(old, TableId::Max());
    EXPECT_EQ(table.Val(), -2147483647 - 1);
    // 2147483648 does not fit in 32 signed bits, so negation wraps back to the same number.
    EXPECT_EQ((-table).Val(), -2147483647 - 1);  // the smallest number negates to itself
    EXPECT_EQ((table--).Val(), -2147483647 - 1);
    EXPECT_EQ(table, TableId::Max());

    EXPECT_EQ((TableId::From(5) + TableId::From(-7)).Val(), -2);
    EXPECT_EQ((TableId::From(5) - TableId::From(7)).Val(), -2);
    EXPECT_EQ((-TableId::From(5)).Val(), -5);
    EXPECT_EQ((+TableId::From(5)).Val(), 5);
    EXPECT_EQ((TableValueId::From(1) - TableValueId::From(2)).Val(), 4294967295u);

    RelationId relation = RelationId::One();
    relation += RelationId::From(9);
    EXPECT_EQ(relation.Val(), 10);
    relation -= RelationId::From(12);
    EXPECT_EQ(relation.Val(), -2);
}

// The same bit pattern sorts differently by class: all bits set is the greatest SubTableIndex but,
// as -1, lies below zero for a TableId.
TEST(ConfigurationIdOrder, ComparesSignedOrUnsignedByClass)
{
    const SubTableIndex zero = SubTableIndex::Zero();
    const SubTableIndex one = SubTableIndex::One();
    const SubTableIndex max = SubTableIndex::Max();
    EXPECT_TRUE(one > zero);
    EXPECT_TRUE(max > one);  // 4294967295 is the greatest, not -1
    EXPECT_TRUE(zero <= zero && zero >= zero && !(zero < zero));

    EXPECT_TRUE(TableId::From(-1) < TableId::Zero());
    EXPECT_TRUE(TableId::Max() >= TableId::From(-1));
    EXPECT_TRUE(TableId::From(3) != TableId::From(4));
}

// ---- Binary form ----------------------------------------------------------------------

TEST(ConfigurationIdBinaryForm, IsTheFourBytesLittleEndian)
{
    EXPECT_EQ(BinaryForm(TableId::From(5)), (std::vector<uint8_t>{0x05, 0x00, 0x00, 0x00}));
    // -2 is stored as 4294967296 - 2 = 0xFFFFFFFE with the lowest byte first.
    EXPECT_EQ(BinaryForm(TableId::From(-2)), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(BinaryForm(TableValueId::Max()), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // 1000000008 = 0x3B9ACA08: the raw number, flag included.
    FieldType type = FieldType::From(7);
    type.SetSaveHistory(true);
    EXPECT_EQ(BinaryForm(type), (std::vector<uint8_t>{0x08, 0xCA, 0x9A, 0x3B}));

    Buffer buffer;
    // Four different bytes, so one misplaced between writing and reading would show.
    WindowId::From(0x01020304).Serialise(buffer);
    WindowId back;
    back.Deserialise(buffer);
    EXPECT_EQ(back.Val(), 0x01020304);

    FieldType typeBack;
    Buffer typeBuffer;
    type.Serialise(typeBuffer);
    // The flag travels inside the raw number, so it survives storage without a field of its own.
    typeBack.Deserialise(typeBuffer);
    EXPECT_EQ(typeBack.RawVal(), 1000000008);
}

TEST(ConfigurationIdBinaryForm, ShortBufferRaisesAndKeepsTheValue)
{
    // An identifier needs four bytes and the buffer holds three. The read has to fail before it
    // assigns anything, so the 9 stays.
    Buffer buffer;
    const uint8_t three[] = {1, 2, 3};
    buffer.PushPod(3, three);
    TableId id = TableId::From(9);
    EXPECT_THROW(id.Deserialise(buffer), Buffer::InvalidIndex);
    EXPECT_EQ(id.Val(), 9);
}

// ---- FieldType ------------------------------------------------------------------------

TEST(FieldTypeFrom, ChecksTheRange)
{
    // Both limits belong to the range. It ends at 1000000000 on either side because raw numbers
    // beyond that mean that the flag is set.
    EXPECT_EQ(FieldType::From(1000000000).ParsedVal(), 1000000000);
    EXPECT_EQ(FieldType::From(-1000000000).ParsedVal(), -1000000000);
    EXPECT_EQ(FieldType::Max().ParsedVal(), 1000000000);
    for (int32_t outside : {1000000001, -1000000001, 2147483647}) {
        try {
            FieldType::From(outside);
            ADD_FAILURE() << outside << " accepted";
        } catch (const MyException& e) {
            EXPECT_EQ(e.GetClassName(), "FieldType");
            EXPECT_EQ(e.GetFunctionName(), "From");
            EXPECT_EQ(e.GetDescription(), "Out of range");
        }
    }
}

struct PackingCase {
    int32_t number;
    // The flag moves the number away from zero by 1000000001: 7 becomes 1000000008 and -7 becomes
    // -1000000008. Zero counts as positive. The largest result, 2000000001, still fits in 32
    // signed bits.
    int32_t packed;  // the raw number with the flag set
};

class FieldTypePackingTest : public ::testing::TestWithParam<PackingCase> {};

TEST_P(FieldTypePackingTest, PacksTheFlagOutsideTheNumberRange)
{
    const PackingCase& c = GetParam();
    FieldType type = FieldType::From(c.number);
    EXPECT_FALSE(type.GetSaveHistory());

    type.SetSaveHistory(true);
    EXPECT_EQ(type.RawVal(), c.packed);
    EXPECT_TRUE(type.GetSaveHistory());
    EXPECT_EQ(type.ParsedVal(), c.number);
    // The database text carries the raw number, so the flag is saved along with the type.
    EXPECT_EQ(type.ToDbString(SQLITE_STATEMENT), MyString("%d", c.packed));
    // Equality and hashing ignore the flag.
    EXPECT_EQ(type, FieldType::From(c.number));
    // Equal keys must hash alike, so the hash has to leave out the flag just as the comparison
    // does.
    EXPECT_EQ(FieldType::HashFunction(type), FieldType::HashFunction(FieldType::From(c.number)));

    // The offset must not be added again: a second addition would turn 1000000008 into 2000000009.
    type.SetSaveHistory(true);  // setting it twice changes nothing
    EXPECT_EQ(type.RawVal(), c.packed);
    type.SetSaveHistory(false);
    EXPECT_EQ(type.RawVal(), c.number);
    EXPECT_FALSE(type.GetSaveHistory());

    EXPECT_EQ(FieldType::FromRaw(c.packed).ParsedVal(), c.number);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldTypePackingTest, ::testing::Values(
    PackingCase{7, 1000000008},
    PackingCase{-7, -1000000008},
    PackingCase{0, 1000000001},
    PackingCase{1000000000, 2000000001},
    PackingCase{-1000000000, -2000000001},
    PackingCase{-1, -1000000002}));

// Unlike From, reading from the database makes no range check. 2147483647 is accepted although
// packing never gives more than 2000000001.
TEST(FieldTypeDbText, CarriesTheRawNumberUnchecked)
{
    FieldType type = FieldType::GetFromDbString("1000000008", SQLITE_STATEMENT);
    EXPECT_EQ(type.RawVal(), 1000000008);
    EXPECT_EQ(type.ParsedVal(), 7);
    EXPECT_TRUE(type.GetSaveHistory());
    EXPECT_EQ(FieldType::GetFromDbString("2147483647", SQLITE_STATEMENT).RawVal(), 2147483647);
    // A text that is not a number still raises, and the earlier raw value stays.
    EXPECT_THROW(type.FromDbString("(null)", SQLITE_STATEMENT), MyException);
    EXPECT_EQ(type.RawVal(), 1000000008);
    EXPECT_NE(FieldType::From(7), FieldType::From(8));
}

// ---- Sub-table index operators --------------------------------------------------------

TEST(SimplifiedIndexOperators, CombineAndSplitSubTableAndIndex)
{
    const SubTableIndex perSubTable = SubTableIndex::From(10);
    // Works like digits in base 10: 3 * 10 + 4 = 34. Division gives back the sub-table 3 and the
    // remainder gives the index 4, provided the index is below the number per sub-table.
    const SimplifiedIndex simplified = SubTableId::From(3) * perSubTable + SubTableIndex::From(4);
    EXPECT_EQ(simplified.Val(), 34);
    EXPECT_EQ((simplified / perSubTable).Val(), 3);
    EXPECT_EQ((simplified % perSubTable).Val(), 4u);

    // A negative sub-table goes through its complement on the caller's side.
    const SubTableId negative = SubTableId::From(-2);
    // The complement of -2 is 1, so the inner sum is 1 * 10 + 4 = 14, and its complement -15 is
    // the packed value. A negative result thus marks a negative sub-table.
    const SimplifiedIndex packed =
        SimplifiedIndex::From(~(SubTableId::From(~negative.Val()) * perSubTable + SubTableIndex::From(4)).Val());
    EXPECT_EQ(packed.Val(), -15);
    // Unpacking reverses the steps: the complement of -15 is 14, 14 / 10 = 1 has the complement
    // -2, and 14 % 10 = 4 is the index.
    const SimplifiedIndex complement = SimplifiedIndex::From(~packed.Val());
    EXPECT_EQ(~(complement / perSubTable).Val(), -2);
    EXPECT_EQ((complement % perSubTable).Val(), 4u);
}

TEST(SimplifiedIndexOperators, DivideUnsigned)
{
    const SimplifiedIndex minusOne = SimplifiedIndex::From(-1);
    // -1 is taken as 4294967295, and half of that is 2147483647; a signed division would give 0.
    // Negative values therefore need the complement step before they are split.
    EXPECT_EQ((minusOne / SubTableIndex::From(2)).Val(), 2147483647);
    EXPECT_EQ((minusOne % SubTableIndex::From(10)).Val(), 5u);  // 4294967295 mod 10
    // The product wraps at 32 bits.
    EXPECT_EQ((SubTableId::From(65536) * SubTableIndex::From(65536)).Val(), 0);
}

// ---- Hash-table keys ------------------------------------------------------------------

TEST(ConfigurationIdHash, KeysHashTables)
{
    // The hash function is a template argument, so each identifier class brings its own. Negative
    // keys are included because the hash is unsigned: -1 hashes to 4294967295.
    MyHashTable<TableId, int, &TableId::HashFunction> byTable;
    for (int32_t i = -200; i < 200; ++i)
        byTable.Insert(TableId::From(i), i * 2);
    EXPECT_EQ(byTable.Get(TableId::From(-17)), -34);
    EXPECT_EQ(TableId::HashFunction(TableId::From(-1)), 4294967295u);

    MyHashTable<FieldType, int, &FieldType::HashFunction> byType;
    byType.Insert(FieldType::From(7), 1);
    FieldType flagged = FieldType::From(7);
    flagged.SetSaveHistory(true);
    // Inserted without the flag and looked up with it. The entry is found only because both the
    // hash and the comparison ignore the flag.
    EXPECT_TRUE(byType.Exists(flagged));  // equal keys hash alike
}

}  // namespace
