/*
 * Exercises a chained hash table through its public calls and pins down what callers can observe:
 * bucket counts, lookups, exception texts, listing order and ownership of entries. Integer keys
 * mostly hash to themselves, so a key's bucket is the key modulo the bucket count and collisions
 * can be chosen by hand. Two helpers support the checks: one turns the table's arrays into
 * vectors, the other captures a raised exception for inspection.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

namespace {

// With the key as its own hash, collisions follow from arithmetic: 1 and 80 meet in bucket 1 of
// 79, since 80 % 79 = 1.
uint32_t Identity(const uint32_t& key) {
    return key;
}

using Table = MyHashTable<uint32_t, int32_t, &Identity>;
using TextTable = MyHashTable<MyString, MyString, &MyString::Hash>;

template <typename T>
std::vector<T> HashTableContents(const MyArray<T>& a) {
    std::vector<T> out;
    for (uint32_t i = 0; i < a.GetSize(); ++i) {
        out.push_back(a.GetElement(i));
    }
    return out;
}

// Runs f and returns a copy of the E it raises, so its texts can be checked after the handler
// ends. Other exception types pass through. When nothing is raised, the failure is recorded
// without stopping the test, and a placeholder E lets the caller go on.
template <typename E, typename F>
E Catch(F f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return E("", "");
}

// ---------------------------------------------------------------------------------------------
// Bucket counts

TEST(MyHashTableBuckets, DefaultTable) {
    const Table t;
    EXPECT_EQ(t.GetBucketCount(), 79u);
    EXPECT_EQ(t.GetMaximumLoadFactor(), 1.0f);
    EXPECT_EQ(t.GetSize(), 0u);
}

TEST(MyHashTableBuckets, ConstructorTakesTheFirstPrimeAtLeastTheMinimum) {
    struct Case {
        uint32_t minimum;
        uint32_t buckets;
    };
    // The cases sit on the edges: a minimum equal to a prime keeps it, one more moves on, as with
    // 79 giving 79 and 80 giving 163.
    for (const Case& c : {Case{0, 79}, Case{1, 79}, Case{79, 79}, Case{80, 163}, Case{163, 163},
                          Case{164, 331}, Case{5000, 5471}, Case{43853, 43853}, Case{43854, 87719}}) {
        EXPECT_EQ(Table(c.minimum, 1.0f).GetBucketCount(), c.buckets) << c.minimum;
    }
}

TEST(MyHashTableBuckets, ConstructorBeyondTheLastPrimeRaises) {
    struct Case {
        uint32_t minimum;
        const char* description;  // the minimum printed with "%d"
    };
    // The description shows the unsigned minimum as a signed 32-bit number: 2874713498 -
    // 4294967296 = -1420253798.
    for (const Case& c : {Case{2874713498u, "max number of buckets reached : -1420253798"},
                          Case{4294967295u, "max number of buckets reached : -1"}}) {
        const auto e = Catch<Table::HashTableFull>([&] { Table t(c.minimum, 1.0f); });
        EXPECT_STREQ(e.GetClassName().GetCString(), "MyHashTable");
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "ctor");
        EXPECT_STREQ(e.GetDescription().GetCString(), c.description);
    }
}

// The table moves to the next prime when an insertion takes elements / buckets above 1.0.
TEST(MyHashTableBuckets, GrowsWhenTheLoadPassesOneAcrossThePrimes) {
    struct Checkpoint {
        uint32_t elements;
        uint32_t buckets;
    };
    // After the first entry, these pair the last count a size can hold with the count that exceeds
    // it: 163 elements in 163 buckets are a load of exactly 1.0 and stay, the 164th moves the
    // table to 331.
    const std::vector<Checkpoint> checkpoints = {
        {1, 79},      {79, 79},     {80, 163},    {163, 163},   {164, 331},   {331, 331},
        {332, 673},   {673, 673},   {674, 1361},  {1361, 1361}, {1362, 2729}, {2729, 2729},
        {2730, 5471}, {5471, 5471}, {5472, 10949}};
    Table t;
    uint32_t inserted = 0;
    for (const Checkpoint& c : checkpoints) {
        while (inserted < c.elements) {
            // The largest key, 5471 * 7919 = 43324849, fits in uint32_t, so no two keys coincide
            // through overflow.
            t.Insert(inserted * 7919u, static_cast<int32_t>(inserted));
            ++inserted;
        }
        EXPECT_EQ(t.GetBucketCount(), c.buckets) << "after " << c.elements << " insertions";
    }
    ASSERT_EQ(t.GetSize(), inserted);
    for (uint32_t i = 0; i < inserted; ++i) {
        ASSERT_EQ(t.Get(i * 7919u), static_cast<int32_t>(i));
    }
}

TEST(MyHashTableBuckets, AnotherMaximumLoadFactor) {
    Table t(79, 0.5f);
    for (uint32_t k = 0; k < 39; ++k) {
        t.Insert(k, 0);
    }
    EXPECT_EQ(t.GetBucketCount(), 79u);  // 39 / 79 < 0.5
    t.Insert(39, 0);
    EXPECT_EQ(t.GetBucketCount(), 163u);  // 40 / 79 > 0.5
}

TEST(MyHashTableBuckets, RemovingNeverShrinks) {
    Table t;
    for (uint32_t k = 0; k < 80; ++k) {
        t.Insert(k, 0);
    }
    for (uint32_t k = 0; k < 80; ++k) {
        t.Remove(k);
    }
    EXPECT_EQ(t.GetSize(), 0u);
    EXPECT_EQ(t.GetBucketCount(), 163u);
}

// ---------------------------------------------------------------------------------------------
// Lookups and failures

TEST(MyHashTableLookup, InsertGetRemove) {
    Table t;
    EXPECT_EQ(t.Insert(5, 50), 50);
    t.Insert(84, 840);  // same bucket as 5
    t.Get(5) = 51;
    EXPECT_TRUE(t.Exists(84));
    // 163 % 79 = 5, so this lookup walks the chain of 5 and 84 and has to compare keys; an
    // occupied bucket is not enough.
    EXPECT_FALSE(t.Exists(163));
    EXPECT_EQ(std::as_const(t).Get(5), 51);
    EXPECT_EQ(t.Remove(5), 51);
    EXPECT_FALSE(t.Exists(5));
    EXPECT_EQ(t.Get(84), 840);
    EXPECT_EQ(t.GetSize(), 1u);
}

// Find answers through position, which points to a link and not to a node. On a hit the link leads
// to the node; on a miss it is the null link where a node for that key belongs, so a chain can be
// changed there without a second walk.
TEST(MyHashTableLookup, FindGivesTheNodeOrTheLinkToAttachTo) {
    Table t;
    t.Insert(3, 30);
    Table::Node** position = nullptr;
    ASSERT_TRUE(t.Find(3, position));
    EXPECT_EQ((*position)->value, 30);
    Table::Node* node = *position;
    ASSERT_FALSE(t.Find(82, position));  // bucket 3: the end of its chain
    EXPECT_EQ(position, &node->next);
    EXPECT_EQ(*position, nullptr);
    ASSERT_FALSE(t.Find(4, position));  // an empty bucket
    EXPECT_EQ(*position, nullptr);
}

struct HashTableFailureCase {
    const char* name;
    std::function<void(Table&)> apply;
    const char* functionName;
    const char* description;
};

class MyHashTableFailure : public testing::TestWithParam<HashTableFailureCase> {};

TEST_P(MyHashTableFailure, RaisesInvalidParameterAndKeepsTheContents) {
    const HashTableFailureCase& c = GetParam();
    Table t;
    // Both keys lie in bucket 1, as does the missing 159 of the const case, whose search therefore
    // runs to the end of a chain. The missing key 2 meets an empty bucket.
    t.Insert(1, 10);
    t.Insert(80, 800);
    const auto e = Catch<Table::InvalidParameter>([&] { c.apply(t); });
    EXPECT_STREQ(e.GetClassName().GetCString(), "MyHashTable");
    EXPECT_STREQ(e.GetFunctionName().GetCString(), c.functionName);
    EXPECT_STREQ(e.GetDescription().GetCString(), c.description);
    EXPECT_EQ(t.GetSize(), 2u);
    EXPECT_EQ(t.Get(1), 10);
    EXPECT_EQ(t.Get(80), 800);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MyHashTableFailure,
    testing::Values(
        HashTableFailureCase{"InsertExisting", [](Table& t) { t.Insert(80, -1); }, "Insert", "Element already exists"},
        HashTableFailureCase{"GetMissing", [](Table& t) { t.Get(2); }, "Get", "Element not found"},
        HashTableFailureCase{"ConstGetMissing", [](Table& t) { std::as_const(t).Get(159); }, "Get", "Element not found"},
        HashTableFailureCase{"RemoveMissing", [](Table& t) { t.Remove(2); }, "Remove", "Element not found"}),
    [](const testing::TestParamInfo<HashTableFailureCase>& info) { return std::string(info.param.name); });

TEST(MyHashTableFailure, ADuplicateAtTheGrowthPointGrowsButCountsNothing) {
    Table t;
    for (uint32_t k = 0; k < 79; ++k) {
        t.Insert(k, 0);
    }
    // The load is judged for the count after insertion, 80 / 79, and the table grows before key 0
    // is found to be present. The call raises, yet the larger bucket count stays.
    EXPECT_THROW(t.Insert(0, 1), Table::InvalidParameter);
    EXPECT_EQ(t.GetSize(), 79u);
    EXPECT_EQ(t.GetBucketCount(), 163u);
    t.Insert(79, 0);  // the next insertion does not grow again: 80 / 163
    EXPECT_EQ(t.GetBucketCount(), 163u);
}

// A hash function that raises for some keys: the exception passes through and the table is
// left consistent.
uint32_t PositiveOnly(const int32_t& key) {
    if (key < 0) {
        throw MyException("PositiveOnly", "Hash", "negative key");
    }
    return static_cast<uint32_t>(key);
}

TEST(MyHashTableFailure, ARaisingHashPassesThrough) {
    MyHashTable<int32_t, int32_t, &PositiveOnly> t;
    // With 79 elements stored, the next insertion is due to grow the table, so the hash function
    // raises at the most delicate moment.
    for (int32_t k = 0; k < 79; ++k) {
        t.Insert(k, k);
    }
    try {
        t.Insert(-1, 0);
        FAIL() << "nothing raised";
    } catch (const MyException& e) {
        EXPECT_STREQ(e.GetDescription().GetCString(), "negative key");
    }
    EXPECT_EQ(t.GetSize(), 79u);
    EXPECT_THROW(t.Exists(-5), MyException);
    t.Insert(79, 79);
    EXPECT_EQ(t.GetSize(), 80u);
    EXPECT_EQ(t.GetAllKeys().GetSize(), 80u);
}

// ---------------------------------------------------------------------------------------------
// Iteration order: buckets upward, chains from the head; growth pushes each moved node at the
// head of its new chain.

TEST(MyHashTableOrder, ChainsKeepInsertionOrderAndGrowthReversesThem) {
    Table t;
    // 1 and 12878 (= 79 x 163 + 1) share a bucket both at 79 and at 163 buckets.
    t.Insert(1, 100);
    t.Insert(12878, 200);
    t.Insert(0, 300);
    EXPECT_EQ(HashTableContents(t.GetAllKeys()), (std::vector<uint32_t>{0, 1, 12878}));
    EXPECT_EQ(HashTableContents(t.GetAllValues()), (std::vector<int32_t>{300, 100, 200}));

    std::vector<uint32_t> expected = {0, 1, 12878};
    // These 76 keys take buckets 2 to 77 with one node each and bring the table to 79 elements,
    // the most it holds without growing.
    for (uint32_t k = 2; k < 78; ++k) {
        t.Insert(k, 0);
        expected.push_back(k);
    }
    ASSERT_EQ(t.GetBucketCount(), 79u);
    EXPECT_EQ(HashTableContents(t.GetAllKeys()), expected);

    t.Insert(78, 0);  // the 80th: 163 buckets
    ASSERT_EQ(t.GetBucketCount(), 163u);
    // Growth walks the old chain 1, 12878 and puts each node in front of the one before, which
    // leaves 12878, 1. The other keys are alone in their buckets and keep their places.
    expected = {0, 12878, 1};
    for (uint32_t k = 2; k <= 78; ++k) {
        expected.push_back(k);
    }
    EXPECT_EQ(HashTableContents(t.GetAllKeys()), expected);
    EXPECT_EQ(t.Get(12878), 200);
}

TEST(MyHashTableOrder, TextKeysHashWithTheTextHash) {
    // Buckets at 79: "b" 0, "General" 24, "Tulvo" 30, "\xE9" 37, "a" 78 (djb2 over signed bytes).
    TextTable t;
    // Keys go in from the highest bucket to the lowest, so the expected list is the insertion
    // order reversed. For "a" the hash is 5381 * 33 + 97 = 177670, and 177670 % 79 = 78.
    for (const char* key : {"a", "\xE9", "Tulvo", "General", "b"}) {
        t.Insert(MyString("%s", key), MyString("value of %s", key));
    }
    std::vector<std::string> keys;
    for (const MyString& k : HashTableContents(t.GetAllKeys())) {
        keys.emplace_back(k.GetCString());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "General", "Tulvo", "\xE9", "a"}));
    EXPECT_STREQ(t.Get(MyString("Tulvo")).GetCString(), "value of Tulvo");
}

// ---------------------------------------------------------------------------------------------
// Ownership

TEST(MyHashTableCopy, CopiesAreDeepAndKeepTheOrder) {
    Table original;
    for (uint32_t k = 0; k < 90; ++k) {
        original.Insert(k * 79, static_cast<int32_t>(k));  // long chains
    }
    Table copy(original);
    EXPECT_EQ(copy.GetBucketCount(), original.GetBucketCount());
    EXPECT_EQ(copy.GetSize(), 90u);
    EXPECT_EQ(HashTableContents(copy.GetAllKeys()), HashTableContents(original.GetAllKeys()));

    // An overwrite, a removal and an insertion on the copy: shared nodes or buckets would let one
    // of them show in the original.
    copy.Get(0) = -1;
    copy.Remove(79);
    copy.Insert(1, 1);
    EXPECT_EQ(original.Get(0), 0);
    EXPECT_TRUE(original.Exists(79));
    EXPECT_FALSE(original.Exists(1));

    Table assigned;
    assigned.Insert(5, 5);
    assigned = original;
    EXPECT_FALSE(assigned.Exists(5));
    EXPECT_EQ(HashTableContents(assigned.GetAllValues()), HashTableContents(original.GetAllValues()));
    // Self-assignment must keep the contents; freeing the target's nodes before reading the source
    // would lose all 90 entries.
    assigned = assigned;
    EXPECT_EQ(assigned.GetSize(), 90u);
}

TEST(MyHashTableCopy, NestedTablesAreCopiedToo) {
    MyHashTable<MyString, TextTable, &MyString::Hash> sections;
    // Insert returns a reference to the inner table stored in sections, so the chained call fills
    // that one and not the temporary.
    sections.Insert(MyString("General"), TextTable()).Insert(MyString("Data_Dir"), MyString("/data"));
    auto copy = sections;
    copy.Get(MyString("General")).Get(MyString("Data_Dir")) = MyString("/elsewhere");
    EXPECT_STREQ(sections.Get(MyString("General")).Get(MyString("Data_Dir")).GetCString(), "/data");
}

TEST(MyHashTableCopy, GrowthMovesNodesWithoutCopying) {
    Table t;
    // The reference is taken at 79 buckets and read again at 901 elements, after four growths up
    // to 1361 buckets. It stays valid because growth relinks the existing nodes.
    int32_t& value = t.Insert(7, 70);
    for (uint32_t k = 100; k < 1000; ++k) {
        t.Insert(k, 0);
    }
    EXPECT_EQ(&t.Get(7), &value);
    EXPECT_EQ(value, 70);
}

}  // namespace
