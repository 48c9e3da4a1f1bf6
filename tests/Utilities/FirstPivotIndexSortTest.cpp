// The replayed index quicksort against the quicksort itself, kept here as it stood: the same
// permutation, ties included, on equal, ascending, descending and random keys of every size
// around the point where ranges go to the treap.

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/FirstPivotIndexSort.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

namespace {

// The index quicksort that sizer children were ordered with: pivot the first index of each
// range, moved to its end; every index up to it goes in front.
std::vector<uint32_t> OldRoutine(const std::vector<int32_t>& e)
{
    // Only the indexes move; the keys stay where they are, so e[idx[j]] is the key now standing at
    // position j.
    std::vector<uint32_t> idx(e.size());
    for (uint32_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    // An explicit stack takes the place of recursion. For no keys the first range is 0 to -1,
    // which the inner loop leaves at once.
    std::vector<std::pair<int64_t, int64_t>> pending{{0, static_cast<int64_t>(e.size()) - 1}};
    while (!pending.empty()) {
        auto [low, high] = pending.back();
        pending.pop_back();
        while (high > low) {
            const uint32_t pivot = idx[low];
            std::swap(idx[low], idx[high]);
            int64_t store = low;
            for (int64_t j = low; j < high; ++j) {
                // Keys equal to the pivot go in front too, so ties do not keep their order. Three
                // equal keys start as 0 1 2, become 2 1 0 after the first pass and 1 2 0 after the
                // second. The replay has to reproduce exactly this.
                if (e[idx[j]] <= e[pivot]) {
                    std::swap(idx[store], idx[j]);
                    ++store;
                }
            }
            std::swap(idx[high], idx[store]);
            // The front range waits on the stack while the loop goes on with the back one. The two
            // do not overlap, so the order in which they are handled cannot change the result.
            // Ranges of one index are dropped.
            if (store - 1 > low)
                pending.emplace_back(low, store - 1);
            low = store + 1;
        }
    }
    return idx;
}

std::vector<uint32_t> Replayed(const std::vector<int32_t>& keys)
{
    std::vector<uint32_t> out(keys.size());
    // Must answer "less or equal", as the comparison in OldRoutine does; a strict "less" would
    // place ties differently.
    auto le = [](const int32_t& a, const int32_t& b) { return a <= b; };
    FirstPivotIndexSort<int32_t, decltype(le)>(keys.data(), static_cast<uint32_t>(keys.size()), le).Sort(out.data());
    return out;
}

struct KeyKind {
    const char* name;
    // Makes the key at position i of n. Kinds that need no chance leave the generator untouched.
    std::function<int32_t(uint32_t i, uint32_t n, std::mt19937& random)> key;
};

TEST(FirstPivotIndexSort, GivesTheOldRoutinesPermutation)
{
    // The organ pipe rises and falls again: for n = 5 its keys are 0 1 2 2 1. The pair kinds give
    // neighbours the same key, so ties meet keys that are already in order.
    const std::vector<KeyKind> kinds{
        {"equal", [](uint32_t, uint32_t, std::mt19937&) { return 7; }},
        {"ascending", [](uint32_t i, uint32_t, std::mt19937&) { return static_cast<int32_t>(i); }},
        {"descending", [](uint32_t i, uint32_t n, std::mt19937&) { return static_cast<int32_t>(n - i); }},
        {"random", [](uint32_t, uint32_t, std::mt19937& r) { return static_cast<int32_t>(r()); }},
        {"random among three", [](uint32_t, uint32_t, std::mt19937& r) { return static_cast<int32_t>(r() % 3) - 1; }},
        {"ascending pairs", [](uint32_t i, uint32_t, std::mt19937&) { return static_cast<int32_t>(i / 2); }},
        {"descending pairs", [](uint32_t i, uint32_t n, std::mt19937&) { return static_cast<int32_t>((n - i) / 2); }},
        {"organ pipe",
         [](uint32_t i, uint32_t n, std::mt19937&) { return static_cast<int32_t>(std::min(i, n - i)); }},
        {"ascending with one low at the end",
         [](uint32_t i, uint32_t n, std::mt19937&) { return i + 1 == n ? -1 : static_cast<int32_t>(i); }},
    };
    std::vector<uint32_t> sizes;
    for (uint32_t n = 0; n <= 80; ++n)
        sizes.push_back(n);
    for (uint32_t n : {200u, 1000u, 4000u})
        sizes.push_back(n);
    // The fixed seed makes a failure repeatable. One generator serves all kinds and sizes in turn,
    // so adding a size changes the random keys of the cases after it.
    std::mt19937 random(63);
    for (const KeyKind& kind : kinds) {
        for (uint32_t n : sizes) {
            SCOPED_TRACE(std::string(kind.name) + " x " + std::to_string(n));
            std::vector<int32_t> keys(n);
            for (uint32_t i = 0; i < n; ++i)
                keys[i] = kind.key(i, n, random);
            ASSERT_EQ(Replayed(keys), OldRoutine(keys));
        }
    }
}

TEST(FirstPivotIndexSort, RandomKeysOfFewValuesAtRandomSizes)
{
    std::mt19937 random(2063);
    for (int round = 0; round < 400; ++round) {
        const uint32_t n = random() % 600;
        // Between 1 and 12 different values for up to 599 keys, so ties are frequent, and with a
        // single value all keys are equal.
        const uint32_t values = 1 + random() % 12;
        std::vector<int32_t> keys(n);
        for (int32_t& key : keys)
            key = static_cast<int32_t>(random() % values);
        ASSERT_EQ(Replayed(keys), OldRoutine(keys)) << "round " << round << ", " << n << " keys of " << values;
    }
}

std::vector<uint32_t> Contents(const MyArray<uint32_t>& matrix)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < matrix.GetSize(); ++i)
        out.push_back(matrix.GetElement(i));
    return out;
}

int ByDescendingText(const MyString& left, const MyString& right)
{
    // The swapped arguments turn the order round: "000002" against "000001" gives a negative
    // result and so comes first.
    return std::strcmp(right.GetCString(), left.GetCString());
}

// MyArray's own sorts go through the replay: texts, by their order and by a comparison
// function, ties among them.
TEST(FirstPivotIndexSort, MyArraysSortingMatrixGivesTheOldRoutinesPermutation)
{
    const std::vector<KeyKind> kinds{
        {"equal", [](uint32_t, uint32_t, std::mt19937&) { return 7; }},
        {"ascending", [](uint32_t i, uint32_t, std::mt19937&) { return static_cast<int32_t>(i); }},
        {"random among three", [](uint32_t, uint32_t, std::mt19937& r) { return static_cast<int32_t>(r() % 3); }},
    };
    std::mt19937 random(1263);
    for (const KeyKind& kind : kinds) {
        for (uint32_t n : {0u, 1u, 2u, 30u, 500u, 4000u}) {
            SCOPED_TRACE(std::string(kind.name) + " x " + std::to_string(n));
            MyArray<MyString> texts;
            std::vector<int32_t> keys(n);
            std::vector<int32_t> negated(n);
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = kind.key(i, n, random);
                // Descending order of the texts is ascending order of the negated keys, and equal
                // keys stay equal. OldRoutine can therefore give the expected result for the
                // comparison function as well.
                negated[i] = -keys[i];
                // Padding with zeros makes text order agree with number order; unpadded, "10"
                // would come before "9". The keys here are never negative and stay below 4000, so
                // six digits are enough.
                texts.AddElement(MyString("%06d", keys[i]));
            }
            ASSERT_EQ(Contents(texts.SortingMatrix()), OldRoutine(keys));
            ASSERT_EQ(Contents(texts.SortingMatrix(&ByDescendingText)), OldRoutine(negated));
        }
    }
}

bool IsPermutation(const std::vector<uint32_t>& indexes, size_t count)
{
    std::vector<bool> seen(count, false);
    for (uint32_t i : indexes) {
        // The range check comes first and guards the access to seen.
        if (i >= count || seen[i])
            return false;
        seen[i] = true;
    }
    // Distinct indexes below count can still be too few; only the matching size proves that each
    // one is there.
    return indexes.size() == count;
}

// A comparison that is no order at all still leaves the sort inside the array (the sanitized
// tree reads past it otherwise) and gives back every index once: NaN keys among doubles, and a
// comparison that answers at random, at sizes on both sides of the direct quicksort.
TEST(FirstPivotIndexSort, AComparisonThatIsNoOrderStaysWithinTheArray)
{
    // Every ordered comparison with NaN is false, even with itself, so "less or equal" fails in
    // both directions.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 random(77);
    for (uint32_t n : {2u, 25u, 100u, 1000u}) {
        for (const char* where : {"first", "last", "every third", "all", "random"}) {
            SCOPED_TRACE(std::to_string(n) + " keys, NaN " + where);
            MyArray<double> keys;
            for (uint32_t i = 0; i < n; ++i) {
                const std::string at = where;
                const bool isNan = (at == "first" && i == 0) || (at == "last" && i + 1 == n) ||
                                   (at == "every third" && i % 3 == 0) || at == "all" ||
                                   (at == "random" && random() % 4 == 0);
                keys.AddElement(isNan ? nan : static_cast<double>(random() % 50));
            }
            // No particular order is expected here, only that each index comes back once.
            EXPECT_TRUE(IsPermutation(Contents(keys.SortingMatrix()), n));
        }
        SCOPED_TRACE(std::to_string(n) + " keys, answers at random");
        // All keys are equal, so the outcome depends on the random answers alone. Asking twice
        // about the same pair may give two different answers.
        std::vector<int32_t> keys(n, 0);
        std::vector<uint32_t> out(n);
        auto coin = [&random](const int32_t&, const int32_t&) { return random() % 2 == 0; };
        FirstPivotIndexSort<int32_t, decltype(coin)>(keys.data(), n, coin).Sort(out.data());
        EXPECT_TRUE(IsPermutation(out, n));
    }
}

}  // namespace
