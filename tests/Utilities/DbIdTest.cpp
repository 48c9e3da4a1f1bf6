/*
 * Checks DbId, an identity made of a normal part (local id and user data) and a synchronised part
 * (backup version, client unique id, client entry id), either of which can be absent. FieldsOf
 * flattens an identity into Fields, which the tests compare instead of the identities themselves,
 * because DbId's own equality deliberately overlooks some differences. ExpectDbIdRaises checks the
 * type and the wording of errors. The groups go from construction through comparison and hashing
 * to the text forms and the binary forms of NormalDbId and DbSyncDbId.
 */
#include "Utilities/DbId.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"
#include "ValueTestSupport.h"

namespace {

using testvalues::BufferOf;
using testvalues::Bytes;
using testvalues::ContentOf;
using testvalues::M;
using testvalues::Text;

// Most calls here raise DbId's own error.
template <typename E = DbId::InvalidData>
void ExpectDbIdRaises(const std::function<void()>& call, const char* className, const char* operation,
                      const std::string& message)
{
    // E is DbId::InvalidData unless the caller names another type, as the binary tests do with
    // MyException and DeserialiseError.
    testvalues::ExpectRaises<E>(call, className, operation, message);
}

// Every field, read through the raising getters where the part is present.
struct Fields {
    // The two flags stay in the comparison, so an absent part is told apart from a present one
    // filled with zeros.
    bool hasNormal;
    int32_t localId;
    uint32_t userData;
    bool hasDbSyncFK;
    int64_t backupVersion;
    int64_t clientUniqueId;
    int32_t clientEntryId;
    // Compares member by member. DbId's == would not do here: it takes two identities with the
    // same normal part as equal even when their synchronised parts differ.
    bool operator==(const Fields&) const = default;
};

void PrintTo(const Fields& f, std::ostream* os)
{
    *os << "{normal " << f.hasNormal << " " << f.localId << "/" << f.userData << ", sync "
        << f.hasDbSyncFK << " " << f.backupVersion << "/" << f.clientUniqueId << "/"
        << f.clientEntryId << "}";
}

// Fields of the absent parts are reported as 0.
Fields FieldsOf(const DbId& id)
{
    // The flags are read first because the getters of an absent part raise.
    Fields f{id.HasNormal(), 0, 0, id.HasDbSyncFK(), 0, 0, 0};
    if (f.hasNormal) {
        f.localId = id.GetId();
        f.userData = id.GetUserData();
    }
    if (f.hasDbSyncFK) {
        f.backupVersion = id.GetBackupVersion();
        f.clientUniqueId = id.GetClientID();
        // GetLocalId belongs to the synchronised part and returns the client entry id; the local
        // id of the normal part comes from GetId.
        f.clientEntryId = id.GetLocalId();
    }
    return f;
}

// Builds an identity without a normal part; the two zeros fill the local id and user data that the
// false flag hides.
DbId SyncOnly(int64_t backupVersion, int64_t clientUniqueId, int32_t clientEntryId)
{
    return DbId(false, 0, 0, backupVersion, clientUniqueId, clientEntryId);
}

// ---- Construction and access ----------------------------------------------------------

TEST(DbIdConstruction, SentinelsCarryBothParts)
{
    struct Case {
        DbId id;
        Fields expected;
    };
    // NEW_ID (-1) and INVALID_ID (-2) fill both parts with their own value, whereas an ordinary
    // number such as 12 or 0 leaves the synchronised part absent. The six-argument form has a
    // synchronised part whatever its first flag says; with false, the 7 and 3 are hidden and read
    // as 0 here. 5000000000 does not fit in 32 bits, so it shows that the backup version keeps 64.
    const Case cases[] = {
        {DbId(), {true, -1, 0, true, -1, -1, -1}},
        {DbId(DbId::NEW_ID, 5), {true, -1, 5, true, -1, -1, -1}},
        {DbId(DbId::INVALID_ID), {true, -2, 0, true, -2, -2, -2}},
        {DbId(12, 3), {true, 12, 3, false, 0, 0, 0}},
        {DbId(0), {true, 0, 0, false, 0, 0, 0}},
        {DbId(false, 7, 3, 5000000000, -3, 9), {false, 0, 0, true, 5000000000, -3, 9}},
        {DbId(true, 7, 3, 5000000000, -3, 9), {true, 7, 3, true, 5000000000, -3, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldsOf(c.id), c.expected);

    DbId assigned(true, 7, 3, 1, 2, 3);
    // Assigning a number replaces the whole identity: the user data falls back to 0 and the
    // synchronised part goes, until NEW_ID brings one back.
    assigned = 42;
    EXPECT_EQ(FieldsOf(assigned), (Fields{true, 42, 0, false, 0, 0, 0}));
    assigned = DbId::NEW_ID;
    EXPECT_EQ(FieldsOf(assigned), (Fields{true, -1, 0, true, -1, -1, -1}));
}

TEST(DbIdConstruction, AbsentPartsRaise)
{
    const DbId syncOnly = SyncOnly(1, 2, 3);
    const DbId normalOnly(12);
    const char* nonNormal = "Not allowed on non-normal type";
    const char* nonSync = "Not allowed on non-DbSyncFK type";
    ExpectDbIdRaises([&] { syncOnly.GetId(); }, "DbId", "GetId", nonNormal);
    ExpectDbIdRaises([&] { syncOnly.GetUserData(); }, "DbId", "GetUserData", nonNormal);
    ExpectDbIdRaises([&] { DbId copy = syncOnly; copy.SetUserData(1); }, "DbId", "SetUserData",
                 nonNormal);
    ExpectDbIdRaises([&] { syncOnly.ToDbString(SQLITE_STATEMENT); }, "DbId", "ToDbString", nonNormal);
    // The search form reports its error under the name ToDbString.
    ExpectDbIdRaises([&] { syncOnly.ToDbSearchString(UNQUOTED_VALUE); }, "DbId", "ToDbString",
                 nonNormal);
    ExpectDbIdRaises([&] { normalOnly.GetBackupVersion(); }, "DbId", "GetBackupVersion", nonSync);
    ExpectDbIdRaises([&] { normalOnly.GetClientID(); }, "DbId", "GetClientID", nonSync);
    ExpectDbIdRaises([&] { normalOnly.GetLocalId(); }, "DbId", "GetLocalId", nonSync);
}

// Each setter fills one part and must leave the other as it was.
TEST(DbIdConstruction, SettersAddParts)
{
    const DbId id = SyncOnly(1, 2, 3);
    id.SetNormalId(8, 4);  // callable on a constant identity
    EXPECT_EQ(FieldsOf(id), (Fields{true, 8, 4, true, 1, 2, 3}));

    const DbId normal(12);
    normal.SetDbSyncFK(5, 6, 7);
    EXPECT_EQ(FieldsOf(normal), (Fields{true, 12, 0, true, 5, 6, 7}));

    DbId changed(12, 1);
    changed.SetUserData(9);
    EXPECT_EQ(changed.GetUserData(), 9u);
}

// ---- Equality, ordering and hashing ---------------------------------------------------

enum class Outcome { Equal, Different, Raises };

struct EqualityCase {
    const char* name;
    DbId left;
    DbId right;
    // Raises stands for two identities that share no part and so cannot be compared at all.
    Outcome outcome;
};

void PrintTo(const EqualityCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbIdEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(DbIdEquality, BothWaysWithMatchingHashes)
{
    const EqualityCase& c = GetParam();
    // Equality has to be symmetric, so each pair is tried in both orders.
    for (bool swapped : {false, true}) {
        const DbId& a = swapped ? c.right : c.left;
        const DbId& b = swapped ? c.left : c.right;
        if (c.outcome == Outcome::Raises) {
            ExpectDbIdRaises([&] { (void)(a == b); }, "DbId", "operator==",
                         "Not allowed on invalid type");
            // != reports its error under the name operator==, like == itself.
            ExpectDbIdRaises([&] { (void)(a != b); }, "DbId", "operator==",
                         "Not allowed on invalid type");
        } else {
            EXPECT_EQ(a == b, c.outcome == Outcome::Equal) << "swapped " << swapped;
            EXPECT_EQ(a != b, c.outcome != Outcome::Equal) << "swapped " << swapped;
        }
    }
    // Equal identities must land in the same bucket of a table keyed by the hash of the part
    // that made them equal: the normal one when both have it, else the synchronised one.
    if (c.outcome != Outcome::Equal)
        return;
    // The new and invalid identities make this strict. New with user data 5 equals new with 0, so
    // the normal hash must leave user data out there: a plain XOR would give different values. New
    // also equals the synchronised {5, 6, -1}, so their synchronised hashes must agree, although
    // XOR gives 0xFFFFFFFF for {-1, -1, -1} and 0xFFFFFFFC for {5, 6, -1}.
    if (c.left.HasNormal() && c.right.HasNormal())
        EXPECT_EQ(DbId::HashNormalId(c.left), DbId::HashNormalId(c.right));
    else
        EXPECT_EQ(DbId::HashDbSyncId(c.left), DbId::HashDbSyncId(c.right));
}

// New and invalid are recognised by their id alone, in the normal part or as the client entry id.
// Otherwise the normal parts decide when both sides have one, user data included, and the
// synchronised parts when one side lacks it. SyncHighBitsDiffer uses values with the same low 32
// bits, so it fails if the backup version is cut short. The final lambda turns each name into part
// of the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DbIdEquality, ::testing::Values(
    EqualityCase{"DefaultAndNew", DbId(), DbId(DbId::NEW_ID), Outcome::Equal},
    EqualityCase{"NewIgnoresUserData", DbId(DbId::NEW_ID, 5), DbId(DbId::NEW_ID, 0),
                 Outcome::Equal},
    EqualityCase{"NewMatchesSyncEntry", DbId(DbId::NEW_ID), SyncOnly(5, 6, DbId::NEW_ID),
                 Outcome::Equal},
    EqualityCase{"InvalidMatchesSyncEntry", DbId(DbId::INVALID_ID),
                 SyncOnly(0, 0, DbId::INVALID_ID), Outcome::Equal},
    EqualityCase{"NewIsNotInvalid", DbId(DbId::NEW_ID), DbId(DbId::INVALID_ID),
                 Outcome::Different},
    EqualityCase{"NewIsNotAStoredRow", DbId(DbId::NEW_ID), DbId(12), Outcome::Different},
    EqualityCase{"UserDataCounts", DbId(12, 0), DbId(12, 3), Outcome::Different},
    EqualityCase{"SameNormal", DbId(12, 3), DbId(12, 3), Outcome::Equal},
    EqualityCase{"NormalWinsOverSync", DbId(true, 12, 0, 1, 2, 3), DbId(true, 12, 0, 4, 5, 6),
                 Outcome::Equal},
    EqualityCase{"SameSync", SyncOnly(5000000000, 2, 3), SyncOnly(5000000000, 2, 3),
                 Outcome::Equal},
    EqualityCase{"SyncEntryDiffers", SyncOnly(1, 2, 3), SyncOnly(1, 2, 4), Outcome::Different},
    EqualityCase{"SyncHighBitsDiffer", SyncOnly(1, 2, 3), SyncOnly(0x100000001, 2, 3),
                 Outcome::Different},
    EqualityCase{"SyncDecidesWithoutNormal", DbId(true, 12, 0, 1, 2, 12), SyncOnly(1, 2, 12),
                 Outcome::Equal},
    EqualityCase{"NoSharedPart", DbId(12), SyncOnly(1, 2, 12), Outcome::Raises},
    EqualityCase{"NullTextIsInvalid", DbId::GetFromDbString(M("(null)"), SQLITE_STATEMENT),
                 DbId(DbId::INVALID_ID), Outcome::Equal}),
    [](const ::testing::TestParamInfo<EqualityCase>& info) { return info.param.name; });

TEST(DbIdOrdering, CompareAndOperators)
{
    struct Case {
        DbId left, right;
        // The exact result is expected: -1, 0 or 1, not just a sign.
        int32_t expected;
    };
    // Read as signed, user data 0xFFFFFFFF would be -1 and sort below 1. Since Compare separates
    // two new identities that == calls equal, a result of 0 cannot stand in for ==, and an ordered
    // container can keep both where a hashed one keeps one.
    const Case cases[] = {
        {DbId(12, 0), DbId(12, 3), -1},
        {DbId(12, 3), DbId(12, 0), 1},
        {DbId(-5), DbId(3), -1},                       // local ids are signed
        {DbId(3, 0xFFFFFFFF), DbId(3, 1), 1},          // user data is unsigned
        {DbId(7, 7), DbId(7, 7), 0},
        {DbId(DbId::NEW_ID, 5), DbId(DbId::NEW_ID, 0), 1},  // == calls these equal
        {SyncOnly(-1, 9, 9), SyncOnly(0, 0, 0), -1},   // backup version first, signed
        {SyncOnly(1, 5000000000, 0), SyncOnly(1, 2, 0), 1},
        {SyncOnly(1, 2, 3), SyncOnly(1, 2, 4), -1},
        {SyncOnly(1, 2, 3), SyncOnly(1, 2, 3), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left.Compare(c.right), c.expected);
        EXPECT_EQ(c.left < c.right, c.expected == -1);
        EXPECT_EQ(c.left <= c.right, c.expected <= 0);
        EXPECT_EQ(c.left > c.right, c.expected == 1);
        EXPECT_EQ(c.left >= c.right, c.expected >= 0);
    }
    ExpectDbIdRaises([] { (void)DbId(12).Compare(SyncOnly(1, 2, 3)); }, "DbId", "Compare",
                 "Not allowed on invalid type");
    // The operators report their errors under the name Compare.
    ExpectDbIdRaises([] { (void)(SyncOnly(1, 2, 3) < DbId(12)); }, "DbId", "Compare",
                 "Not allowed on invalid type");
}

// A number stands for an identity with user data 0, so 12 does not match (12, 3). NEW_ID matches
// even an identity with no normal part, through its client entry id.
TEST(DbIdOrdering, ComparisonWithANumber)
{
    EXPECT_TRUE(DbId(12) == 12);
    EXPECT_TRUE(DbId(12, 3) != 12);
    EXPECT_TRUE(DbId() == DbId::NEW_ID);
    EXPECT_TRUE(SyncOnly(4, 4, DbId::NEW_ID) == DbId::NEW_ID);
}

TEST(DbIdHashing, Values)
{
    // Local id XOR user data: 6 is 110 and 3 is 011 in binary, which gives 101, or 5.
    EXPECT_EQ(DbId::HashNormalId(DbId(6, 3)), 5u);
    EXPECT_EQ(DbId::HashNormalId(DbId(-6, 0)), uint32_t(-6));
    // XOR of the three fields, each cut to 32 bits: 0x100000001 becomes 1, and 1 ^ 2 ^ 4 is 7.
    EXPECT_EQ(DbId::HashDbSyncId(SyncOnly(0x100000001, 2, 4)), 7u);  // low 32 bits only
    EXPECT_EQ(DbId::HashDbSyncId(SyncOnly(-1, 0, 5)), 0xFFFFFFFAu);
    // The error names the function Hash, not HashNormalId.
    ExpectDbIdRaises([] { DbId::HashNormalId(SyncOnly(1, 2, 3)); }, "DbId", "Hash",
                 "No normal id available");
    ExpectDbIdRaises([] { DbId::HashDbSyncId(DbId(12)); }, "DbId", "HashDbSyncId",
                 "No db sync id available");
}

// ---- Text forms -----------------------------------------------------------------------

struct DbIdFromDbCase {
    std::string text;
    std::optional<int32_t> localId;  // empty: the text is refused
};

class DbIdFromDbString : public ::testing::TestWithParam<DbIdFromDbCase> {};

TEST_P(DbIdFromDbString, GivesANormalIdentityOnly)
{
    const DbIdFromDbCase& c = GetParam();
    const DatabaseType_t kinds[] = {SQLITE_STATEMENT, POSTGRESQL_STATEMENT, POSTGRESQL_RAW,
                                    UNQUOTED_VALUE};
    for (DatabaseType_t kind : kinds) {
        // Starts with both parts filled, so that success shows everything replaced and a refusal
        // shows everything kept.
        DbId id(true, 7, 3, 1, 2, 3);
        if (c.localId) {
            id.FromDbString(M(c.text), kind);
            // Texts that give NEW_ID or INVALID_ID also leave no synchronised part, unlike an
            // identity constructed from those values.
            EXPECT_EQ(FieldsOf(id), (Fields{true, *c.localId, 0, false, 0, 0, 0}));
        } else {
            ExpectDbIdRaises([&] { id.FromDbString(M(c.text), kind); }, "DbId", "operator=(MyString)",
                         "DbId::operator=(MyString) : could not convert string to long (" +
                             c.text + ")");
            EXPECT_EQ(FieldsOf(id), (Fields{true, 7, 3, true, 1, 2, 3}));
        }
    }
}

// Empty text means a new identity and "(null)" an invalid one. Blanks are accepted before the
// number but not after it, quotes are refused, and a number too large for 32 bits is held at
// INT32_MAX instead of being refused.
INSTANTIATE_TEST_SUITE_P(Cases, DbIdFromDbString, ::testing::Values(
    DbIdFromDbCase{"", DbId::NEW_ID},
    DbIdFromDbCase{"(null)", DbId::INVALID_ID},
    DbIdFromDbCase{"42", 42},
    DbIdFromDbCase{" 42", 42},
    DbIdFromDbCase{"-1", DbId::NEW_ID},
    DbIdFromDbCase{"99999999999", INT32_MAX},
    DbIdFromDbCase{"4x2", std::nullopt},
    DbIdFromDbCase{"42 ", std::nullopt},
    DbIdFromDbCase{"'42'", std::nullopt}));

// The kind of database changes nothing: no quotes are added. User data is not written, so (42, 9)
// stored this way reads back as (42, 0).
TEST(DbIdText, ToDbStringIsTheBareLocalId)
{
    for (DatabaseType_t kind : {SQLITE_STATEMENT, POSTGRESQL_STATEMENT, POSTGRESQL_RAW,
                                UNQUOTED_VALUE}) {
        EXPECT_EQ(Text(DbId(42).ToDbString(kind)), "42");
        EXPECT_EQ(Text(DbId(42, 9).ToDbSearchString(kind)), "42");
        EXPECT_EQ(Text(DbId().ToDbString(kind)), "-1");
    }
}

TEST(DbIdText, MarshallRoundTrips)
{
    struct Case {
        DbId id;
        const char* text;
    };
    // The seven fields are joined with dashes, the same character as the minus sign, so a reader
    // must tell the two apart: "5000000000--3-9" holds 5000000000, -3 and 9. An absent
    // synchronised part is still written, as four zeros.
    const Case cases[] = {
        {DbId(), "1--1-0-1--1--1--1"},
        {DbId(12, 3), "1-12-3-0-0-0-0"},
        {DbId(true, 7, 4294967295u, 5000000000, -3, 9), "1-7-4294967295-1-5000000000--3-9"},
        {SyncOnly(1, 2, 3), "0-0-0-1-1-2-3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.id.Marshall()), c.text);
        EXPECT_EQ(FieldsOf(DbId::UnMarshall(M(c.text))), FieldsOf(c.id)) << c.text;
    }
}

TEST(DbIdText, UnMarshallKeepsDefaultsForMissingFields)
{
    struct Case {
        const char* text;
        Fields expected;
    };
    // Fields that are missing or unreadable keep the values of a default DbId. In the last row 8
    // is taken as the backup version, "x" leaves the client unique id at -1, and the entry id that
    // never comes stays -1 too.
    const Case cases[] = {
        {"", {true, -1, 0, true, -1, -1, -1}},
        {"0-5", {false, 0, 0, true, -1, -1, -1}},  // the normal part is absent, so read as 0
        {"1-5-2", {true, 5, 2, true, -1, -1, -1}},
        {"1-5-2-0", {true, 5, 2, false, 0, 0, 0}},
        {"1-5-2-1-8-x", {true, 5, 2, true, 8, -1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldsOf(DbId::UnMarshall(M(c.text))), c.expected) << c.text;
    // The fields kept from the default are there, only hidden behind the absent flag.
    EXPECT_EQ(Text(DbId::UnMarshall(M("0-5")).Marshall()), "0-5-0-1--1--1--1");
}

// ---- Binary forms ---------------------------------------------------------------------

const Bytes NORMAL_FORM = {
    0x15, 0x97, 0x8C, 0x00,                          // version 0x8C9715
    0x01,                                            // has normal
    0x07, 0x00, 0x00, 0x00,                          // local id 7
    0x03, 0x00, 0x00, 0x00,                          // user data 3
    0x01,                                            // has DbSyncFK
    0x00, 0xF2, 0x05, 0x2A, 0x01, 0x00, 0x00, 0x00,  // backup version 5000000000
    0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // client unique id -3
    0x09, 0x00, 0x00, 0x00,                          // client entry id 9
};

// Numbers are stored lowest byte first. This form has no place for the normal part, not even a
// flag, so its own flag sits right after the four version bytes.
const Bytes DB_SYNC_FORM = {
    0xB8, 0x82, 0x5D, 0x00,                          // version 0x5D82B8
    0x01,                                            // has DbSyncFK
    0x00, 0xF2, 0x05, 0x2A, 0x01, 0x00, 0x00, 0x00,  // backup version 5000000000
    0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // client unique id -3
    0x09, 0x00, 0x00, 0x00,                          // client entry id 9
};

TEST(DbIdBinary, NormalDbIdWritesAndReadsEveryField)
{
    // 4 + 1 + 4 + 4 + 1 + 8 + 8 + 4 bytes; a change in the size of a field would break stored
    // data.
    ASSERT_EQ(NORMAL_FORM.size(), 34u);
    Buffer buffer;
    NormalDbId(true, 7, 3, 5000000000, -3, 9).Serialise(buffer);
    EXPECT_EQ(ContentOf(buffer), NORMAL_FORM);

    NormalDbId read;
    // Reads the fixed bytes, not the buffer just written, so a mistake made alike in writing and
    // reading still shows.
    read.Deserialise(BufferOf(NORMAL_FORM));
    EXPECT_EQ(FieldsOf(read), (Fields{true, 7, 3, true, 5000000000, -3, 9}));

    // The flags travel as they are, including an identity with only its normal part.
    Buffer normalOnly;
    NormalDbId(DbId(12, 1)).Serialise(normalOnly);
    NormalDbId back;
    back.Deserialise(normalOnly);
    EXPECT_EQ(FieldsOf(back), (Fields{true, 12, 1, false, 0, 0, 0}));
}

TEST(DbIdBinary, DbSyncDbIdCarriesOnlyTheSynchronisedPart)
{
    ASSERT_EQ(DB_SYNC_FORM.size(), 25u);
    Buffer buffer;
    // The 7 and 3 of the normal part are given but do not appear in the expected bytes.
    DbSyncDbId(true, 7, 3, 5000000000, -3, 9).Serialise(buffer);
    EXPECT_EQ(ContentOf(buffer), DB_SYNC_FORM);

    // Starts with a normal part of 12 and 4, which reading must remove.
    DbSyncDbId read(12, 4);
    read.Deserialise(BufferOf(DB_SYNC_FORM));
    EXPECT_FALSE(read.HasNormal());
    EXPECT_EQ(read.GetLocalId(), 9);
    EXPECT_EQ(FieldsOf(read), (Fields{false, 0, 0, true, 5000000000, -3, 9}));

    // With no synchronised part there is nothing to write, and the error is raised as a
    // MyException.
    ExpectDbIdRaises<MyException>([] { Buffer b; DbSyncDbId(DbId(7)).Serialise(b); }, "DbSyncDbId",
                              "Serialise", "No DbSyncID !");
}

TEST(DbIdBinary, DbSyncDbIdWithAZeroFlagReadsAsInvalid)
{
    Bytes form = DB_SYNC_FORM;
    // Byte 4 is the flag, just after the version. The other bytes stay in place, yet their values
    // are not taken: both parts come out filled with INVALID_ID.
    form[4] = 0;
    DbSyncDbId read(12, 4);
    read.Deserialise(BufferOf(form));
    EXPECT_EQ(FieldsOf(read), (Fields{true, -2, 0, true, -2, -2, -2}));
}

TEST(DbIdBinary, DamagedFormsRaiseAndChangeNothing)
{
    struct Case {
        const char* name;
        const Bytes* form;
        // Wraps each type's Deserialise in one signature, so that the same loop can drive both
        // forms.
        std::function<void(const Buffer&, DbId&)> read;
        const char* className;
    };
    const Case cases[] = {
        {"NormalDbId", &NORMAL_FORM,
         [](const Buffer& b, DbId& out) { NormalDbId id(out); id.Deserialise(b); out = id; },
         "NormalDbId"},
        {"DbSyncDbId", &DB_SYNC_FORM,
         [](const Buffer& b, DbId& out) { DbSyncDbId id(out); id.Deserialise(b); out = id; },
         "DbSyncDbId"},
    };
    const Fields start{true, 12, 4, false, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tries each length short of the full form, 0 to 33 or 0 to 24 bytes, so a cut inside a
        // field and one between two fields both have to raise.
        for (size_t length = 0; length < c.form->size(); ++length) {
            DbId id(12, 4);
            EXPECT_THROW(c.read(BufferOf(Bytes(c.form->begin(), c.form->begin() + length)), id),
                         Buffer::InvalidIndex)
                << "length " << length;
            EXPECT_EQ(FieldsOf(id), start);
        }
        Bytes wrongVersion = *c.form;
        // Flips the lowest bit of the version's third byte, turning 0x8C9715 into 0x8D9715 and
        // 0x5D82B8 into 0x5C82B8. The length stays right, so only the version check can refuse the
        // form.
        wrongVersion[2] ^= 0x01;
        DbId id(12, 4);
        ExpectDbIdRaises<DeserialiseError>([&] { c.read(BufferOf(wrongVersion), id); }, c.className,
                                       "Deserialise", "Invalid version");
        EXPECT_EQ(FieldsOf(id), start);
    }
}

}  // namespace
