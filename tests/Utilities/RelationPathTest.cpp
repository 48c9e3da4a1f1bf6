/*
 * Pins how a RelationPath, a list of relation ids each with a direction, is written, read,
 * compared and changed. Small helpers build paths and turn them into bytes and back, and the tests
 * then follow the data outwards from the binary form to its Base64 database text. Malformed input
 * in either form is expected to come back as INVALID_RELATION_PATH and not as an exception,
 * whereas access outside a path raises the array's error. The later tests cover equality, hashing,
 * ordering and the independence of copies.
 */
#include "Utilities/RelationPath.h"

#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Base64.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyHashTable.h"
#include "ValueTestSupport.h"

using namespace ConfigurableWindow;

namespace {

using testvalues::BufferOf;
using testvalues::Bytes;
using testvalues::ContentOf;
using StepError = MyArray<RelationPathStep_t>::InvalidParameter;

// Starts from a new Buffer, so the bytes returned are those of this one path.
Bytes BinaryForm(const RelationPath& path)
{
    Buffer buffer;
    path.Serialise(buffer);
    return ContentOf(buffer);
}

// Each pair is a relation id and its direction, true meaning forward; {5, true} follows relation 5
// forward. The steps keep the order of the list.
RelationPath Path(std::initializer_list<std::pair<int32_t, bool>> steps)
{
    RelationPath path;
    for (const auto& [relation, forward] : steps)
        path.AddElement(RelationPathStep_t(RelationId::From(relation), forward));
    return path;
}

RelationPath Read(const Bytes& bytes)
{
    const Buffer buffer = BufferOf(bytes);
    // Starts with a step that the expected paths do not contain, so a Deserialise that appended to
    // the old content, or left it in place on bad input, would be noticed.
    RelationPath path = Path({{99, true}});
    path.Deserialise(buffer);
    return path;
}

// Four magic bytes, version 1 and a step count of 0, the numbers being four bytes each with the
// lowest byte first: 12 bytes in all.
const Bytes EMPTY_FORM = {0xDB, 0x94, 0x33, 0xE6, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// The same header with a count of 1, then five bytes for the step: the id 5 in four bytes and the
// direction in one. That makes 17 bytes.
const Bytes ONE_STEP_FORM = {0xDB, 0x94, 0x33, 0xE6, 0x01, 0x00, 0x00, 0x00, 0x01,
                             0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01};

TEST(RelationPathBinaryForm, WritesMagicThenTheStepArray)
{
    EXPECT_EQ(BinaryForm(Path({{5, true}})), ONE_STEP_FORM);
    EXPECT_EQ(BinaryForm(RelationPath()), EMPTY_FORM);
    // A negative id is stored in two's complement, so -2 becomes FE FF FF FF; the 00 after it is
    // the backward direction.
    EXPECT_EQ(BinaryForm(Path({{-2, false}, {7, true}})),
              (Bytes{0xDB, 0x94, 0x33, 0xE6, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                     0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01}));
}

struct ReadCase {
    const char* name;
    Bytes form;
    RelationPath expected;
};

// Prints the name alone, which identifies the case in a failure better than its bytes would.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class RelationPathReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RelationPathReadTest, ReadsBothFormsAndTurnsMalformedOnesIntoTheInvalidPath)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(Read(c.form), c.expected);
}

// The older form has no magic: it starts with the version, then the count, then bare four-byte
// ids, which are read as backward steps. Cutting 3 bytes off the 17-byte form leaves 2 of the
// step's 5 bytes, and cutting 1 loses just the direction. No bytes at all give the invalid path,
// unlike a complete form with a count of 0.
INSTANTIATE_TEST_SUITE_P(Cases, RelationPathReadTest, ::testing::Values(
    ReadCase{"current", ONE_STEP_FORM, Path({{5, true}})},
    ReadCase{"empty", EMPTY_FORM, RelationPath()},
    ReadCase{"nonZeroDirectionByte",
             {0xDB, 0x94, 0x33, 0xE6, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x05, 0, 0, 0, 0x7F},
             Path({{5, true}})},
    ReadCase{"older", {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x05, 0, 0, 0, 0x07, 0, 0, 0},
             Path({{5, false}, {7, false}})},
    ReadCase{"olderEmpty", {0x01, 0, 0, 0, 0x00, 0, 0, 0}, RelationPath()},
    ReadCase{"endsInAStep", Bytes(ONE_STEP_FORM.begin(), ONE_STEP_FORM.end() - 3),
             RelationPath::INVALID_RELATION_PATH},
    ReadCase{"endsBeforeTheDirection", Bytes(ONE_STEP_FORM.begin(), ONE_STEP_FORM.end() - 1),
             RelationPath::INVALID_RELATION_PATH},
    ReadCase{"countBeyondTheBuffer",
             {0xDB, 0x94, 0x33, 0xE6, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0, 0, 0, 0x01},
             RelationPath::INVALID_RELATION_PATH},
    ReadCase{"wrongVersionAfterMagic", {0xDB, 0x94, 0x33, 0xE6, 0x02, 0, 0, 0, 0, 0, 0, 0},
             RelationPath::INVALID_RELATION_PATH},
    ReadCase{"olderWrongVersion", {0x02, 0, 0, 0, 0x00, 0, 0, 0}, RelationPath::INVALID_RELATION_PATH},
    ReadCase{"olderEndsInAnId", {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x05, 0, 0, 0, 0x07},
             RelationPath::INVALID_RELATION_PATH},
    ReadCase{"shorterThanTheMagic", {0xDB, 0x94}, RelationPath::INVALID_RELATION_PATH},
    ReadCase{"nothing", {}, RelationPath::INVALID_RELATION_PATH}));

// Deserialise must consume exactly its own bytes. The first path takes 12 + 2 * 5 = 22 bytes after
// the leading word, so the second is found at offset 26; reading one byte too many or too few
// would spoil it.
TEST(RelationPathBinaryForm, ReadsFromTheReadPositionOfALargerBuffer)
{
    Buffer buffer;
    const uint32_t before = 0xA1B2C3D4;
    buffer.PushPod(sizeof before, &before);
    Path({{5, true}, {6, false}}).Serialise(buffer);
    Path({{8, true}}).Serialise(buffer);

    uint32_t word = 0;
    buffer.PopPod(sizeof word, &word);
    RelationPath first;
    RelationPath second;
    first.Deserialise(buffer);
    second.Deserialise(buffer);
    EXPECT_EQ(first, Path({{5, true}, {6, false}}));
    EXPECT_EQ(second, Path({{8, true}}));
}

TEST(RelationPathInvalid, IsOneStepOfTheLargestRelationBackward)
{
    // The invalid path is an ordinary path of one step, not an empty one, so it has to be
    // recognised by comparison. Its step equals a default-constructed RelationPathStep_t.
    const RelationPath& invalid = RelationPath::INVALID_RELATION_PATH;
    ASSERT_EQ(invalid.GetNbElements(), 1u);
    EXPECT_EQ(invalid.GetElement(0).relationId.Val(), 2147483647);
    EXPECT_FALSE(invalid.GetElement(0).direction);
    EXPECT_EQ(RelationPathStep_t().relationId, RelationId::Max());
    EXPECT_FALSE(RelationPathStep_t().direction);
}

// ---- Database text --------------------------------------------------------------------

TEST(RelationPathDbText, IsTheBase64OfTheBinaryForm)
{
    // Base64 of the 12-byte empty form and of the 17-byte one-step form.
    EXPECT_EQ(RelationPath().ToDbString(SQLITE_STATEMENT), "'25Qz5gEAAAAAAAAA'");
    // The statement kinds put the text in single quotes, ready to stand in SQL, while
    // POSTGRESQL_RAW and UNQUOTED_VALUE give the bare text. 12 bytes fill 16 Base64 characters
    // exactly; 17 bytes need 24, the last one being padding.
    EXPECT_EQ(RelationPath().ToDbString(POSTGRESQL_STATEMENT), "'25Qz5gEAAAAAAAAA'");
    EXPECT_EQ(RelationPath().ToDbString(POSTGRESQL_RAW), "25Qz5gEAAAAAAAAA");
    EXPECT_EQ(Path({{5, true}}).ToDbString(UNQUOTED_VALUE), "25Qz5gEAAAABAAAABQAAAAE=");
    EXPECT_EQ(Path({{5, true}}).ToDbSearchString(SQLITE_STATEMENT), "'25Qz5gEAAAABAAAABQAAAAE='");
}

struct DbReadCase {
    const char* text;
    RelationPath expected;
};

void PrintTo(const DbReadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class RelationPathDbReadTest : public ::testing::TestWithParam<DbReadCase> {};

// Runs each text through the static reader and through the member, which must replace the step
// already in the path. The text carries no quotes even for SQLITE_STATEMENT, although writing with
// that kind adds them.
TEST_P(RelationPathDbReadTest, ReadsTheTextWithoutRaising)
{
    const DbReadCase& c = GetParam();
    EXPECT_EQ(RelationPath::GetFromDbString(c.text, UNQUOTED_VALUE), c.expected);
    RelationPath path = Path({{99, true}});
    path.FromDbString(c.text, SQLITE_STATEMENT);
    EXPECT_EQ(path, c.expected);
}

// An empty text reads as the empty path, whereas an empty buffer reads as the invalid one. The
// text of 20 characters decodes to 15 bytes: the 12 of the header and only 3 of the id's 4.
INSTANTIATE_TEST_SUITE_P(Cases, RelationPathDbReadTest, ::testing::Values(
    DbReadCase{"", RelationPath()},
    DbReadCase{"25Qz5gEAAAAAAAAA", RelationPath()},
    DbReadCase{"25Qz5gEAAAABAAAABQAAAAE=", Path({{5, true}})},
    DbReadCase{"25Qz5gEAAAABAAAABQAAAAE", Path({{5, true}})},        // padding not required
    DbReadCase{"AQAAAAIAAAAFAAAABwAAAA==", Path({{5, false}, {7, false}})},  // older form
    DbReadCase{"25Qz5gEAAAABAAAABQAA", RelationPath::INVALID_RELATION_PATH},
    DbReadCase{"(null)", RelationPath::INVALID_RELATION_PATH},
    DbReadCase{"not base64 at all", RelationPath::INVALID_RELATION_PATH}));

TEST(RelationPathDbText, EveryPathSurvivesTheRoundTrip)
{
    for (const RelationPath& path : {RelationPath(), Path({{5, true}}), Path({{-1, false}, {2147483647, true}, {0, false}}),
                                     RelationPath::INVALID_RELATION_PATH}) {
        // These two kinds write without quotes, so what ToDbString gives can be read back as it
        // is.
        for (DatabaseType_t kind : {POSTGRESQL_RAW, UNQUOTED_VALUE})
            EXPECT_EQ(RelationPath::GetFromDbString(path.ToDbString(kind), kind), path);
    }
}

// ---- Operations -----------------------------------------------------------------------

TEST(RelationPathEquality, ComparesRelationsAndDirectionsHashingRelationsOnly)
{
    const RelationPath backward = Path({{5, false}});
    const RelationPath forward = Path({{5, true}});
    EXPECT_NE(backward, forward);
    EXPECT_EQ(RelationPath::HashFunction(backward), RelationPath::HashFunction(forward));
    // The hash combines the step count and the ids by exclusive or: 2 ^ 5 is 7, and 7 ^ 7 is 0.
    // The empty path has the same hash, so equal hashes do not mean equal paths.
    EXPECT_EQ(RelationPath::HashFunction(Path({{5, false}, {7, true}})), 0u);  // 2 ^ 5 ^ 7
    EXPECT_EQ(RelationPath::HashFunction(Path({{5, false}})), 4u);           // 1 ^ 5
    EXPECT_EQ(RelationPath::HashFunction(RelationPath()), 0u);
    EXPECT_NE(Path({{5, false}}), Path({{5, false}, {7, false}}));
    EXPECT_EQ(Path({{5, false}, {7, true}}), Path({{5, false}, {7, true}}));

    // The two keys differ only in direction and therefore have the same hash; the table has to
    // tell them apart by equality. The last lookup uses a newly built path to show that the
    // content counts, not the object.
    MyHashTable<RelationPath, int, &RelationPath::HashFunction> byPath;
    byPath.Insert(backward, 1);
    byPath.Insert(forward, 2);
    EXPECT_EQ(byPath.Get(forward), 2);
    EXPECT_EQ(byPath.Get(Path({{5, false}})), 1);
}

TEST(RelationPathEquality, StepsOrderByRelationOnly)
{
    const RelationPathStep_t a(RelationId::From(-3), true);
    const RelationPathStep_t b(RelationId::From(2), false);
    EXPECT_TRUE(a <= b);
    EXPECT_FALSE(b <= a);
    // With equal ids, <= holds whatever the directions are, yet the steps are unequal. Sorting by
    // this operator therefore does not settle the order of two such steps.
    EXPECT_TRUE(RelationPathStep_t(RelationId::From(2), true) <= b);
    EXPECT_NE(RelationPathStep_t(RelationId::From(2), true), b);
}

TEST(RelationPathOperations, ConcatenateAndRemove)
{
    RelationPath path = Path({{5, false}}) + Path({{7, true}});
    EXPECT_EQ(path, Path({{5, false}, {7, true}}));
    const RelationPathStep_t last = path.RemoveLast();
    EXPECT_EQ(last, RelationPathStep_t(RelationId::From(7), true));
    EXPECT_EQ(path, Path({{5, false}}));

    RelationPath three = Path({{1, false}, {2, true}, {3, false}});
    three.RemoveFirst();
    EXPECT_EQ(three, Path({{2, true}, {3, false}}));
    // The remaining steps move up after RemoveFirst, so index 1 now holds what was at index 2.
    EXPECT_EQ(three.GetElement(1), RelationPathStep_t(RelationId::From(3), false));

    MyArray<RelationId> relations;
    for (int32_t id : {4, 5, 6})
        relations.AddElement(RelationId::From(id));
    // FromArray gives one direction to all the steps and keeps the order of the ids.
    EXPECT_EQ(RelationPath::FromArray(relations, true), Path({{4, true}, {5, true}, {6, true}}));
    EXPECT_EQ(RelationPath::FromArray(MyArray<RelationId>(), false), RelationPath());
}

TEST(RelationPathOperations, OutOfRangeAccessRaisesTheArrayError)
{
    RelationPath empty;
    EXPECT_THROW(empty.RemoveFirst(), StepError);
    EXPECT_THROW(empty.RemoveLast(), StepError);
    EXPECT_THROW(empty.GetElement(0), StepError);
    EXPECT_THROW(Path({{1, true}}).GetElement(1), StepError);
    // The refused removals must leave the count at 0 and not take it below.
    EXPECT_EQ(empty.GetNbElements(), 0u);
}

// Copy construction and assignment are both checked, one followed by an addition and the other by
// a removal, and the original must keep its two steps through both.
TEST(RelationPathSharing, CopiesDivergeOnTheFirstChange)
{
    const RelationPath original = Path({{5, false}, {7, true}});
    RelationPath copy = original;
    RelationPath assigned;
    assigned = original;
    copy.AddElement(RelationPathStep_t(RelationId::From(9), false));
    assigned.RemoveFirst();
    EXPECT_EQ(original, Path({{5, false}, {7, true}}));
    EXPECT_EQ(copy, Path({{5, false}, {7, true}, {9, false}}));
    EXPECT_EQ(assigned, Path({{7, true}}));

    // Changing a copy of the invalid path leaves the constant alone.
    RelationPath fromInvalid = RelationPath::INVALID_RELATION_PATH;
    // The constant is compared against wherever a read fails, so a step that reached it through a
    // copy would change what counts as invalid.
    fromInvalid.AddElement(RelationPathStep_t(RelationId::From(1), true));
    EXPECT_EQ(RelationPath::INVALID_RELATION_PATH.GetNbElements(), 1u);
}

}  // namespace
