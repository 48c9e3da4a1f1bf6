/*
 * Exercises MyDictionary through insertion, lookup, removal, failing calls and copying, mostly
 * with MyString keys and integer values. Most expectations rest on two helpers: Abc builds the
 * same three-entry dictionary for a test, and Keys reads the keys back in chain order, so one
 * comparison covers both content and order. The failing calls are rows of a table run through a
 * single parameterised body, which also checks that a call that raises leaves the entries as they
 * were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Utilities/MyDictionary.h"
#include "Utilities/MyString.h"

namespace {

using Dictionary = MyDictionary<MyString, int32_t>;

// Copies the keys into standard strings without sorting them, so a comparison sees the
// dictionary's own order and a mismatch prints readably.
std::vector<std::string> Keys(const Dictionary& d) {
    const MyArray<MyString> keys = d.GetAllKeys();
    std::vector<std::string> out;
    for (uint32_t i = 0; i < keys.GetSize(); ++i) {
        out.emplace_back(keys.GetElement(i).GetCString());
    }
    return out;
}

// Inserts a, b, c in that order; as a new entry goes to the head, the keys then list as c, b, a.
Dictionary Abc() {
    Dictionary d;
    d.Insert(MyString("a"), 1);
    d.Insert(MyString("b"), 2);
    d.Insert(MyString("c"), 3);
    return d;
}

TEST(MyDictionary, NewestEntriesComeFirst) {
    const Dictionary d = Abc();
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(d.GetSize(), 3u);
    EXPECT_EQ(Keys(Dictionary()), std::vector<std::string>{});
}

TEST(MyDictionary, LookupsCompareKeysByValue) {
    Dictionary d = Abc();
    const MyString key("%c", 'b');  // a different object with the same text
    EXPECT_EQ(d.Get(key), 2);
    EXPECT_TRUE(d.Exists(key));
    // Key comparison respects case, so "B" does not find "b".
    EXPECT_FALSE(d.Exists(MyString("B")));
    ASSERT_NE(d.Find(key), nullptr);
    EXPECT_EQ(d.Find(key)->value, 2);
    EXPECT_EQ(d.Find(MyString("z")), nullptr);
    // Get on a non-const dictionary returns a reference into the entry, so this assignment changes
    // the stored 2 to 20.
    d.Get(key) = 20;
    EXPECT_EQ(std::as_const(d).Get(MyString("b")), 20);
    // Insert returns a reference to the stored value; writing 40 through it replaces the 4 just
    // inserted.
    int32_t& inserted = d.Insert(MyString("d"), 4);
    inserted = 40;
    EXPECT_EQ(d.Get(MyString("d")), 40);
}

TEST(MyDictionary, RemoveUnlinksAnyEntry) {
    struct Case {
        const char* key;
        int32_t value;
        std::vector<std::string> remaining;
    };
    // The rows remove the head, the middle and the tail of the chain in turn. Removing "b" from c,
    // b, a returns 2 and must join c to a.
    for (const Case& c : {Case{"c", 3, {"b", "a"}}, Case{"b", 2, {"c", "a"}}, Case{"a", 1, {"c", "b"}}}) {
        Dictionary d = Abc();
        EXPECT_EQ(d.Remove(MyString(c.key)), c.value) << c.key;
        EXPECT_EQ(Keys(d), c.remaining) << c.key;
        EXPECT_EQ(d.GetSize(), 2u);
        d.Insert(MyString(c.key), 9);  // the key can come back, now at the head
        EXPECT_EQ(Keys(d).front(), c.key);
    }
}

struct DictionaryFailureCase {
    const char* name;
    std::function<void(Dictionary&)> apply;
    bool alreadyExists;  // else NotFound
    const char* functionName;
    const char* description;
};

class MyDictionaryFailure : public testing::TestWithParam<DictionaryFailureCase> {};

TEST_P(MyDictionaryFailure, RaisesAndKeepsTheEntries) {
    const DictionaryFailureCase& c = GetParam();
    Dictionary d = Abc();
    try {
        c.apply(d);
        // FAIL returns from the test body, so the checks after the handlers run only when
        // something was raised.
        FAIL() << "nothing raised";
    } catch (const Dictionary::AlreadyExists& e) {
        // Either exception type can land in a handler, so the flag catches a call that raised the
        // wrong one.
        EXPECT_TRUE(c.alreadyExists);
        EXPECT_STREQ(e.GetClassName().GetCString(), "MyDictionary");
        EXPECT_STREQ(e.GetFunctionName().GetCString(), c.functionName);
        EXPECT_STREQ(e.GetDescription().GetCString(), c.description);
    } catch (const Dictionary::NotFound& e) {
        EXPECT_FALSE(c.alreadyExists);
        EXPECT_STREQ(e.GetClassName().GetCString(), "MyDictionary");
        EXPECT_STREQ(e.GetFunctionName().GetCString(), c.functionName);
        EXPECT_STREQ(e.GetDescription().GetCString(), c.description);
    }
    // A refused Insert of "b" with 0 must neither add a second entry nor overwrite the 2.
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(d.Get(MyString("b")), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MyDictionaryFailure,
    testing::Values(
        DictionaryFailureCase{"InsertExisting", [](Dictionary& d) { d.Insert(MyString("b"), 0); }, true, "Insert",
                    "MyDictionary::Insert : element already exists"},
        DictionaryFailureCase{"GetMissing", [](Dictionary& d) { d.Get(MyString("x")); }, false, "Get",
                    "MyDictionary::Get : element does not exist"},
        DictionaryFailureCase{"ConstGetMissing", [](Dictionary& d) { std::as_const(d).Get(MyString("")); }, false,
                    "Get", "MyDictionary::Get : element does not exist"},
        DictionaryFailureCase{"RemoveMissing", [](Dictionary& d) { d.Remove(MyString("x")); }, false, "Remove",
                    "MyDictionary::Remove : element does not exist"}),
    [](const testing::TestParamInfo<DictionaryFailureCase>& info) { return std::string(info.param.name); });

TEST(MyDictionary, CopiesAreDeepAndKeepTheChainOrder) {
    const Dictionary original = Abc();
    Dictionary copy(original);
    EXPECT_EQ(Keys(copy), Keys(original));
    // Changing one value and removing the head of the copy would show in the original if the two
    // shared entries.
    copy.Get(MyString("a")) = -1;
    copy.Remove(MyString("c"));
    EXPECT_EQ(original.Get(MyString("a")), 1);
    EXPECT_EQ(Keys(original), (std::vector<std::string>{"c", "b", "a"}));

    Dictionary assigned;
    // The target holds an entry of its own first, so the expected list shows that assignment
    // replaces the content instead of merging it.
    assigned.Insert(MyString("z"), 26);
    assigned = original;
    EXPECT_EQ(Keys(assigned), (std::vector<std::string>{"c", "b", "a"}));
    // Self-assignment has to keep the three entries; clearing the target before reading the source
    // would lose them.
    assigned = assigned;
    EXPECT_EQ(assigned.GetSize(), 3u);
}

TEST(MyDictionary, HoldsOwnedValuesOfAnyKind) {
    MyDictionary<MyString, MyArray<MyString>> lists;
    // The chained AddElement works on the array stored in the dictionary, because Insert returns a
    // reference to it and not to the temporary argument.
    lists.Insert(MyString("t"), MyArray<MyString>()).AddElement(MyString("one"));
    const MyArray<MyString> removed = lists.Remove(MyString("t"));
    ASSERT_EQ(removed.GetSize(), 1u);
    EXPECT_STREQ(removed.GetElement(0).GetCString(), "one");
    EXPECT_EQ(lists.GetSize(), 0u);
}

}  // namespace
