/*
 * Checks MyArray through GoogleTest: sharing of storage between copies, growth, element
 * operations, failures, search, sorting and the binary form. Builders such as Make and MakeOf fill
 * an array, one operation is applied, and Contents turns the result into a std::vector to compare
 * with values written out by hand. Storage gives the address of the first element, and comparing
 * it before and after a call tells whether a block was shared, kept or moved. The table structs
 * pair an operation, held as a std::function, with its expected outcome, so one test body serves
 * many rows. Fragile and Counted keep static counters that outlive a test, so a test sets them
 * before relying on them.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/Color.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"
#include "ValueTestSupport.h"

namespace {

using IntArray = MyArray<int32_t>;

// Fills a default array one element at a time, so the result is the sole owner of a block with
// room for 50. Tests that expect a further AddElement to stay in place depend on that spare room.
IntArray Make(std::initializer_list<int32_t> values) {
    IntArray a;
    for (int32_t v : values) {
        a.AddElement(v);
    }
    return a;
}

// Takes the array by const reference so that the const GetElement is chosen. The non-const one
// would un-share a shared block and spoil later comparisons of Storage.
template <typename T>
std::vector<T> Contents(const MyArray<T>& a) {
    std::vector<T> out;
    for (uint32_t i = 0; i < a.GetSize(); ++i) {
        out.push_back(a.GetElement(i));
    }
    return out;
}

// Where the block's elements are, read without un-sharing.
template <typename T>
const T* Storage(const MyArray<T>& a) {
    // The array must hold at least one element, since index 0 of an empty array raises
    // InvalidParameter. The address is good for comparison until the next change that moves or
    // un-shares the block.
    return &a.GetElement(0);
}

using testvalues::BufferOf;
using testvalues::ContentOf;

// ---------------------------------------------------------------------------------------------
// Copy-on-write

struct ModifyingOperation {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::function<void(IntArray&)> apply;
    std::vector<int32_t> expected;  // contents of the changed copy of {1, 2, 3}
};

// Two tests run over the same table: one applies the operation to a copy that shares its block,
// the other to an array that owns its block alone. The expected contents are the same in both.
class CopyOnWrite : public testing::TestWithParam<ModifyingOperation> {};

TEST_P(CopyOnWrite, ChangingACopyUnsharesAndLeavesTheOriginal) {
    const ModifyingOperation& op = GetParam();
    IntArray original = Make({1, 2, 3});
    // Taken before the copy exists, so it identifies the block that must stay with the original
    // throughout.
    const int32_t* originalStorage = Storage(original);

    IntArray copy(original);
    ASSERT_EQ(Storage(copy), originalStorage) << "a copy shares the block";

    op.apply(copy);

    EXPECT_EQ(Contents(copy), op.expected);
    // Contents and address are both checked: the values show that the write did not reach the
    // original, the address that it was the copy which moved away.
    EXPECT_EQ(Contents(original), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Storage(original), originalStorage);
    // Clear and its like leave no element for Storage to point at. One is added so the block can
    // be located, and it must still not be the original's block.
    if (copy.GetSize() == 0) {
        copy.AddElement(0);
    }
    EXPECT_NE(Storage(copy), originalStorage);
}

TEST_P(CopyOnWrite, AnUnsharedBlockIsChangedInPlace) {
    const ModifyingOperation& op = GetParam();
    IntArray sole = Make({1, 2, 3});
    const int32_t* storage = Storage(sole);
    op.apply(sole);
    EXPECT_EQ(Contents(sole), op.expected);
    // After Clear the block has no first element, so one is added before the address is read. It
    // lands in the same block if Clear has kept the storage.
    if (sole.GetSize() == 0) {
        sole.AddElement(0);
    }
    // Holds for the adding operations too, since three elements plus one fit well within the 50 of
    // a default block.
    EXPECT_EQ(Storage(sole), storage);
}

// GetElement and GetLast belong here because their non-const forms return a writable reference, so
// they must un-share before the caller writes through it. AddElementNoConstruct returns a slot
// already counted in the size but not yet built, which is why its row builds the value with
// std::construct_at at once.
INSTANTIATE_TEST_SUITE_P(
    EveryModifyingOperation, CopyOnWrite,
    testing::Values(
        ModifyingOperation{"AddElement", [](IntArray& a) { a.AddElement(4); }, {1, 2, 3, 4}},
        ModifyingOperation{"AddElementNoConstruct",
                           [](IntArray& a) { std::construct_at(a.AddElementNoConstruct(), 4); },
                           {1, 2, 3, 4}},
        ModifyingOperation{"InsertElement", [](IntArray& a) { a.InsertElement(9, 0); }, {9, 1, 2, 3}},
        ModifyingOperation{"RemoveElement", [](IntArray& a) { a.RemoveElement(1); }, {1, 3}},
        ModifyingOperation{"RemoveLast", [](IntArray& a) { a.RemoveLast(); }, {1, 2}},
        ModifyingOperation{"ReplaceElement", [](IntArray& a) { a.ReplaceElement(7, 2); }, {1, 2, 7}},
        ModifyingOperation{"Clear", [](IntArray& a) { a.Clear(); }, {}},
        ModifyingOperation{"GetElement", [](IntArray& a) { a.GetElement(0) = 5; }, {5, 2, 3}},
        ModifyingOperation{"GetLast", [](IntArray& a) { a.GetLast() = 5; }, {1, 2, 5}}),
    [](const testing::TestParamInfo<ModifyingOperation>& info) { return std::string(info.param.name); });

TEST(MyArraySharing, ConstReadsNeverUnshare) {
    IntArray original = Make({1, 2, 3});
    // Being const, the copy picks the const GetElement and GetLast, which return without taking a
    // block of their own.
    const IntArray copy(original);
    EXPECT_EQ(copy.GetElement(2), 3);
    EXPECT_EQ(copy.GetLast(), 3);
    EXPECT_EQ(Storage(copy), Storage(original));
}

TEST(MyArraySharing, NonConstReadOfASharedBlockUnshares) {
    IntArray original = Make({1, 2, 3});
    IntArray copy(original);
    // The call alone un-shares, before anything is written, because the array cannot know whether
    // the caller will use the reference to write.
    int32_t& element = copy.GetElement(0);
    EXPECT_NE(&element, Storage(original));
    EXPECT_EQ(element, 1);
}

TEST(MyArraySharing, AssignmentSharesAndReleases) {
    IntArray a = Make({1});
    IntArray b = Make({2, 3});
    const int32_t* bStorage = Storage(b);
    // The assignment drops a's old block and joins b's, so both addresses agree afterwards.
    a = b;
    EXPECT_EQ(Storage(a), bStorage);
    // Self-assignment must not release the block before taking it again; here b shares it as well,
    // and the contents must come through unchanged.
    a = a;
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{2, 3}));
    // Changing the source of the assignment un-shares b and leaves a with {2, 3}, so sharing
    // protects both sides, not just the newer copy.
    b.AddElement(4);
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Contents(b), (std::vector<int32_t>{2, 3, 4}));
}

TEST(MyArraySharing, HeapTextsSurviveTheSharerThatDies) {
    // At 150 characters the text lives in a shared heap block of its own, so two levels of sharing
    // are in play: the array's block and the text inside it.
    MyString longText("%s", std::string(150, 'x').c_str());
    MyArray<MyString> kept;
    {
        MyArray<MyString> source;
        source.AddElement(longText);
        kept = source;
        // Replacing the element un-shares source from kept, then source dies at the end of the
        // scope. The text in kept must still own its share of the heap block, or the comparison
        // below would read freed memory.
        source.ReplaceElement(MyString("short"), 0);
    }
    ASSERT_EQ(kept.GetSize(), 1u);
    EXPECT_EQ(kept.GetElement(0), longText);
}

// ---------------------------------------------------------------------------------------------
// Growth

struct GrowthCase {
    // What the constructor is asked for. Requests under 50 are raised to 50, so 0 and 10 behave
    // alike, while 51 is taken as it is.
    uint32_t requestedCapacity;
    uint32_t capacity;  // the block's capacity: max(requested, 50)
};

class MyArrayGrowth : public testing::TestWithParam<GrowthCase> {};

// The storage moves exactly when an element is added to a full block, the capacity doubling
// each time: at capacity + 1, 2 x capacity + 1 and 4 x capacity + 1.
TEST_P(MyArrayGrowth, StorageMovesOnlyWhenFull) {
    const GrowthCase& c = GetParam();
    IntArray a(c.requestedCapacity);
    // One element is needed before Storage can be read, so the loop below starts at 1.
    a.AddElement(0);
    const int32_t* storage = Storage(a);
    std::vector<uint32_t> moves;
    // Runs until the size is 4 x capacity + 1, just enough to see the third move. With a capacity
    // of 50 the sizes recorded are 51, 101 and 201.
    for (int32_t i = 1; i < static_cast<int32_t>(4 * c.capacity + 1); ++i) {
        a.AddElement(i);
        if (Storage(a) != storage) {
            moves.push_back(a.GetSize());
            storage = Storage(a);
        }
    }
    EXPECT_EQ(moves, (std::vector<uint32_t>{c.capacity + 1, 2 * c.capacity + 1, 4 * c.capacity + 1}));
    // After three moves each value must still equal its index, which shows that elements were
    // carried over in order and none was lost or repeated.
    for (uint32_t i = 0; i < a.GetSize(); ++i) {
        ASSERT_EQ(a.GetElement(i), static_cast<int32_t>(i));
    }
}

TEST_P(MyArrayGrowth, ClearKeepsTheStorage) {
    const GrowthCase& c = GetParam();
    IntArray a(c.requestedCapacity);
    for (uint32_t i = 0; i < c.capacity; ++i) {
        a.AddElement(static_cast<int32_t>(i));
    }
    const int32_t* storage = Storage(a);
    a.Clear();
    EXPECT_EQ(a.GetSize(), 0u);
    // Refills to exactly the capacity. A smaller count would not notice a Clear that kept the
    // address but gave up part of the room.
    for (uint32_t i = 0; i < c.capacity; ++i) {
        a.AddElement(-1);
    }
    EXPECT_EQ(Storage(a), storage);
}

// The rows sit around the minimum of 50: nothing asked, less than it, exactly it, one more, and
// well above it.
INSTANTIATE_TEST_SUITE_P(Capacities, MyArrayGrowth,
                         testing::Values(GrowthCase{0, 50}, GrowthCase{10, 50}, GrowthCase{50, 50},
                                         GrowthCase{51, 51}, GrowthCase{70, 70}));

// An exact block holds exactly what was asked, even below the minimum; its first growth gives
// the minimum capacity (or doubles a block of 25 and more), then it doubles as any other.
TEST(MyArrayGrowth, AnExactBlockGrowsFromItsOwnSize) {
    struct ExactCase {
        uint32_t capacity;
        // The last entry also ends the loop, so the test stops at the third move.
        std::vector<uint32_t> moves;  // sizes at which the storage moves, from the second element
    };
    // From 1, 3 or 24, doubling would give at most 48, so the first growth goes to 50 and the next
    // moves come at 51 and 101. From 25, doubling gives exactly 50. From 60 it gives 120 and then
    // 240, hence 61, 121 and 241.
    const ExactCase cases[] = {
        {1, {2, 51, 101}}, {3, {4, 51, 101}}, {24, {25, 51, 101}}, {25, {26, 51, 101}}, {60, {61, 121, 241}},
    };
    for (const ExactCase& c : cases) {
        MyArray<MyString> a = MyArray<MyString>::WithExactCapacity(c.capacity);
        // Texts of 150 characters hold heap blocks, so growth is also checked on elements that
        // cannot be treated as plain numbers. Each one is its index padded with zeros, which makes
        // a misplaced element show up.
        a.AddElement(MyString("%0150d", 0));
        const MyString* storage = Storage(a);
        std::vector<uint32_t> moves;
        // Element i brings the size to i + 1, so the last pass reaches the last size in moves.
        for (uint32_t i = 1; i < c.moves.back(); ++i) {
            a.AddElement(MyString("%0150" PRIu32, i));
            if (Storage(a) != storage) {
                moves.push_back(a.GetSize());
                storage = Storage(a);
            }
        }
        EXPECT_EQ(moves, c.moves) << c.capacity;
        for (uint32_t i = 0; i < a.GetSize(); ++i)
            ASSERT_EQ(a.GetElement(i), MyString("%0150" PRIu32, i)) << c.capacity;
    }
    // Nothing reserved: the first element already grows the block.
    MyArray<MyString> empty = MyArray<MyString>::WithExactCapacity(0);
    // With no capacity the array is valid and empty, so growth from zero must reach a usable size
    // although doubling zero would stay at zero.
    EXPECT_EQ(empty.GetSize(), 0u);
    empty.AddElement(MyString("x"));
    ASSERT_EQ(empty.GetSize(), 1u);
    EXPECT_EQ(empty.GetElement(0), MyString("x"));
}

TEST(MyArrayGrowth, InsertIntoAFullBlockGrows) {
    IntArray a;
    for (int32_t i = 0; i < 50; ++i) {
        a.AddElement(i);
    }
    const int32_t* storage = Storage(a);
    // The default block is full at 50, so this insert has to grow and shift at once: index 9
    // stays, the old index 10 goes to 11, and 49 remains last.
    a.InsertElement(-1, 10);
    EXPECT_NE(Storage(a), storage);
    ASSERT_EQ(a.GetSize(), 51u);
    EXPECT_EQ(a.GetElement(9), 9);
    EXPECT_EQ(a.GetElement(10), -1);
    EXPECT_EQ(a.GetElement(11), 10);
    EXPECT_EQ(a.GetLast(), 49);
}

// ---------------------------------------------------------------------------------------------
// Element operations, on a plain scalar and on a text (whose copies may raise, another path).

template <typename T>
T Elem(int32_t v);
// Elem turns a small number into a value of the type under test, so one typed test body covers
// integers and texts. Distinct numbers give distinct values in both kinds, which the comparisons
// rely on.
template <>
int32_t Elem<int32_t>(int32_t v) {
    return v;
}
template <>
MyString Elem<MyString>(int32_t v) {
    // Above 100 characters, so the texts live in shared heap blocks.
    return MyString("%0120d", static_cast<int>(v));
}

// The typed counterpart of Make, with the same spare room in a default block. For texts each
// element holds its own share of a heap block.
template <typename T>
MyArray<T> MakeOf(std::initializer_list<int32_t> values) {
    MyArray<T> a;
    for (int32_t v : values) {
        a.AddElement(Elem<T>(v));
    }
    return a;
}

template <typename T>
std::vector<T> VectorOf(std::initializer_list<int32_t> values) {
    std::vector<T> out;
    for (int32_t v : values) {
        out.push_back(Elem<T>(v));
    }
    return out;
}

// Each typed test below is built once for int32_t and once for MyString, so its body may use only
// what both element types offer.
template <typename T>
class MyArrayElements : public testing::Test {};
using ElementKinds = testing::Types<int32_t, MyString>;
TYPED_TEST_SUITE(MyArrayElements, ElementKinds);

TYPED_TEST(MyArrayElements, InsertMovesTheFollowingElementsUp) {
    using T = TypeParam;
    struct Case {
        uint32_t index;
        std::initializer_list<int32_t> expected;
    };
    // Index 3 is absent because inserting at the size itself is refused; adding at the end is left
    // to AddElement.
    for (const Case& c : {Case{0, {9, 1, 2, 3}}, Case{1, {1, 9, 2, 3}}, Case{2, {1, 2, 9, 3}}}) {
        MyArray<T> a = MakeOf<T>({1, 2, 3});
        // The returned reference must name the new element at its final place, after the others
        // have been shifted.
        T& inserted = a.InsertElement(Elem<T>(9), c.index);
        EXPECT_EQ(inserted, Elem<T>(9));
        EXPECT_EQ(Contents(a), VectorOf<T>(c.expected)) << "index " << c.index;
    }
}

TYPED_TEST(MyArrayElements, RemoveReturnsTheElementAndClosesTheGap) {
    using T = TypeParam;
    struct Case {
        uint32_t index;
        int32_t removed;
        std::initializer_list<int32_t> expected;
    };
    for (const Case& c : {Case{0, 1, {2, 3}}, Case{1, 2, {1, 3}}, Case{2, 3, {1, 2}}}) {
        MyArray<T> a = MakeOf<T>({1, 2, 3});
        // The removed value is returned after the gap has closed, so it has to be taken out before
        // the following elements move down over its slot.
        EXPECT_EQ(a.RemoveElement(c.index), Elem<T>(c.removed));
        EXPECT_EQ(Contents(a), VectorOf<T>(c.expected)) << "index " << c.index;
    }
    // Takes the array down to nothing, which also covers removing the sole remaining element.
    MyArray<T> a = MakeOf<T>({1, 2});
    EXPECT_EQ(a.RemoveLast(), Elem<T>(2));
    EXPECT_EQ(a.RemoveLast(), Elem<T>(1));
    EXPECT_EQ(a.GetSize(), 0u);
}

TYPED_TEST(MyArrayElements, ReplaceReturnsTheOldElement) {
    using T = TypeParam;
    MyArray<T> a = MakeOf<T>({1, 2, 3});
    // The value that was at index 1 comes back while 8 takes its place, so the old one has to be
    // saved before it is overwritten.
    EXPECT_EQ(a.ReplaceElement(Elem<T>(8), 1), Elem<T>(2));
    EXPECT_EQ(Contents(a), VectorOf<T>({1, 8, 3}));
}

// An argument that is an element of the array itself must survive the storage moving.
TYPED_TEST(MyArrayElements, ArgumentTakenFromTheArrayItself) {
    using T = TypeParam;
    MyArray<T> a;
    for (int32_t i = 0; i < 50; ++i) {
        a.AddElement(Elem<T>(i));
    }
    a.AddElement(a.GetElement(3));  // full: the storage moves
    EXPECT_EQ(a.GetLast(), Elem<T>(3));

    // There is room now, with 51 elements in a block of 100, but the shift up by one moves other
    // values through the slot the argument refers to. The new first element must be the 5 as it
    // was before the shift, and the original 5 is found at index 6.
    a.InsertElement(a.GetElement(5), 0);
    EXPECT_EQ(a.GetElement(0), Elem<T>(5));
    EXPECT_EQ(a.GetElement(6), Elem<T>(5));

    // The non-const GetElement un-shares the copy before AddElement runs, so the argument lies in
    // the copy's own block. Index 1 holds 0 because of the insert above, and a keeps its 52
    // elements.
    MyArray<T> shared(a);
    shared.AddElement(shared.GetElement(1));
    EXPECT_EQ(shared.GetLast(), Elem<T>(0));
    EXPECT_EQ(a.GetSize(), 52u);
}

TYPED_TEST(MyArrayElements, GrowthKeepsValuesAndOrder) {
    using T = TypeParam;
    MyArray<T> a;
    // Adding 120 elements passes two moves, at 51 and at 101, before the removal and the insert
    // are tried on the grown block.
    for (int32_t i = 0; i < 120; ++i) {
        a.AddElement(Elem<T>(i));
    }
    a.RemoveElement(0);
    a.InsertElement(Elem<T>(-1), 60);
    ASSERT_EQ(a.GetSize(), 120u);
    // 1 to 60, then -1, then 61 to 119.
    for (int32_t i = 0; i < 120; ++i) {
        // Removing the 0 at the front puts i + 1 at index i. The -1 at index 60 pushes the rest
        // back up by one, so from index 61 on value and index agree again.
        const int32_t expected = i < 60 ? i + 1 : i == 60 ? -1 : i;
        ASSERT_EQ(a.GetElement(i), Elem<T>(expected)) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Failures

struct FailureCase {
    const char* name;
    std::initializer_list<int32_t> contents;
    std::function<void(IntArray&)> apply;
    // The function named in the exception, which may be one the caller did not call directly:
    // GetLast reports GetElement and RemoveLast reports RemoveElement.
    const char* functionName;
    const char* description;
};

class MyArrayFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(MyArrayFailure, RaisesInvalidParameterAndChangesNothing) {
    const FailureCase& c = GetParam();
    IntArray a = Make(c.contents);
    // Shares a's block, so the failing call also meets a shared array. The comparison at the end
    // is by contents, so it does not matter whether the call un-shared before raising.
    IntArray before(a);
    try {
        c.apply(a);
        // FAIL returns from the test body by itself, so an operation that raises nothing is
        // reported here and does not run on to the comparison.
        FAIL() << "nothing raised";
    } catch (const IntArray::InvalidParameter& e) {
        // The texts are compared character by character, so class name, function name and wording
        // are fixed, including the index and the size.
        EXPECT_STREQ(e.GetClassName().GetCString(), "MyArray");
        EXPECT_STREQ(e.GetFunctionName().GetCString(), c.functionName);
        EXPECT_STREQ(e.GetDescription().GetCString(), c.description);
    }
    EXPECT_EQ(a, before);
}

// On an empty array GetLast and RemoveLast work out the index as 0 - 1, which appears as -1 in the
// message. Inserting needs an existing element at the index, so InsertIntoEmpty and InsertAtCount
// raise.
INSTANTIATE_TEST_SUITE_P(
    Table, MyArrayFailure,
    testing::Values(
        FailureCase{"GetElementPastEnd", {10, 20, 30}, [](IntArray& a) { a.GetElement(3); },
                    "GetElement", "Invalid id : 3 (nb_elements : 3)"},
        FailureCase{"ConstGetElementPastEnd", {10, 20, 30},
                    [](IntArray& a) { std::as_const(a).GetElement(7); }, "GetElement",
                    "Invalid id : 7 (nb_elements : 3)"},
        FailureCase{"GetLastOfEmpty", {}, [](IntArray& a) { a.GetLast(); }, "GetElement",
                    "Invalid id : -1 (nb_elements : 0)"},
        FailureCase{"ConstGetLastOfEmpty", {}, [](IntArray& a) { std::as_const(a).GetLast(); },
                    "GetElement", "Invalid id : -1 (nb_elements : 0)"},
        FailureCase{"RemoveLastOfEmpty", {}, [](IntArray& a) { a.RemoveLast(); }, "RemoveElement",
                    "Invalid index : -1 (nb_elements : 0)"},
        FailureCase{"RemovePastEnd", {10, 20, 30}, [](IntArray& a) { a.RemoveElement(5); },
                    "RemoveElement", "Invalid index : 5 (nb_elements : 3)"},
        FailureCase{"InsertIntoEmpty", {}, [](IntArray& a) { a.InsertElement(1, 0); }, "InsertElement",
                    "Invalid index : 0 (nb_elements : 0)"},
        FailureCase{"InsertAtCount", {10, 20, 30}, [](IntArray& a) { a.InsertElement(1, 3); },
                    "InsertElement", "Invalid index : 3 (nb_elements : 3)"},
        FailureCase{"ReplacePastEnd", {10, 20, 30}, [](IntArray& a) { a.ReplaceElement(1, 3); },
                    "ReplaceElement", "Invalid index : 3 (nb_elements : 3)"},
        FailureCase{"FindMissing", {10, 20, 30}, [](IntArray& a) { a.Find(99); }, "Find",
                    "Element not found"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// An element whose copy raises on demand: the array must be left as it was.
struct Fragile {
    // The number of copies still allowed, shared by all objects of the type. With 2, two copies
    // succeed and the third raises; it must be back at -1 before any copying that is meant to
    // succeed.
    static inline int copiesLeft = -1;  // -1: never raise
    int32_t v = 0;
    Fragile() = default;
    explicit Fragile(int32_t value) : v(value) {}
    // Declaring this constructor suppresses the implicit move constructor, so moving a Fragile
    // also comes through here and is counted. Copy assignment is not counted and does not raise.
    Fragile(const Fragile& other) : v(other.v) {
        if (copiesLeft == 0) {
            throw MyException("Fragile", "copy", "refused");
        }
        if (copiesLeft > 0) {
            --copiesLeft;
        }
    }
    Fragile& operator=(const Fragile&) = default;
    bool operator==(const Fragile& other) const { return v == other.v; }
    bool operator!=(const Fragile& other) const { return v != other.v; }
};

// Counts the live objects of its type.
struct Counted {
    // Rises in all three constructors and falls in the destructor, so it is exact for temporaries
    // and for elements inside a block alike. Copy assignment leaves it alone, since no object
    // begins or ends.
    static inline int live = 0;
    int32_t v = 0;
    Counted() { ++live; }
    explicit Counted(int32_t value) : v(value) { ++live; }
    Counted(const Counted& other) : v(other.v) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
    bool operator==(const Counted& other) const { return v == other.v; }
    bool operator!=(const Counted& other) const { return v != other.v; }
};

// The storage has room for 50 or more elements, but only those held are ever built.
TEST(MyArrayGrowth, OnlyTheHeldElementsAreBuilt) {
    // Reset first, so that the counts below are absolute numbers.
    Counted::live = 0;
    {
        MyArray<Counted> a;
        for (int32_t i = 0; i < 3; ++i) {
            a.AddElement(Counted(i));
        }
        // The three temporaries have died by now, each at the end of its statement, so what is
        // counted is the array's own elements.
        EXPECT_EQ(Counted::live, 3);
        MyArray<Counted> copy(a);
        // Copying the array joins the block and builds nothing.
        EXPECT_EQ(Counted::live, 3);
        copy.GetElement(0).v = 9;  // un-shares: three more
        EXPECT_EQ(Counted::live, 6);
        copy.RemoveLast();
        // The value returned by RemoveLast is dropped at once, so one object fewer is left: 6 - 1
        // = 5. Clear then destroys the copy's other two, which gives 3.
        EXPECT_EQ(Counted::live, 5);
        copy.Clear();
        EXPECT_EQ(Counted::live, 3);
        // Asking for room for 200 reserves storage without building an element in it.
        MyArray<Counted> big(200);
        EXPECT_EQ(Counted::live, 3);
    }
    // Leaving the scope must destroy each element once: a negative count would mean a double
    // destruction, a positive one a leak.
    EXPECT_EQ(Counted::live, 0);
}

TEST(MyArrayFailure, ARaisingElementCopyLeavesTheArrayAsItWas) {
    const std::vector<std::pair<const char*, std::function<void(MyArray<Fragile>&)>>> operations = {
        {"AddElement into a full block", [](MyArray<Fragile>& a) { a.AddElement(Fragile(99)); }},
        {"InsertElement", [](MyArray<Fragile>& a) { a.InsertElement(Fragile(99), 10); }},
        {"RemoveElement", [](MyArray<Fragile>& a) { a.RemoveElement(10); }},
        {"un-sharing", [](MyArray<Fragile>& a) {
             MyArray<Fragile> copy(a);
             copy.GetElement(0);
         }},
    };
    for (const auto& [name, op] : operations) {
        // The allowance goes 0, 7, 14 and so on up to 56, so the raise falls at different points
        // of the work on 50 elements: before the first copy, in the middle, or near the end.
        for (int allowed = 0; allowed < 60; allowed += 7) {
            // Filling the array copies elements, so raising stays off until the setup is done.
            Fragile::copiesLeft = -1;
            MyArray<Fragile> a;
            for (int32_t i = 0; i < 50; ++i) {
                a.AddElement(Fragile(i));
            }
            // Set immediately before the operation, so that its copies alone use up the allowance.
            Fragile::copiesLeft = allowed;
            bool raised = false;
            try {
                op(a);
            } catch (const MyException&) {
                raised = true;
            }
            // Switched off again before the checks, so that reading the array or destroying it
            // cannot be disturbed by what is left of the allowance.
            Fragile::copiesLeft = -1;
            // With a large allowance an operation may finish, and the array is then rightly
            // changed; the comparison applies to the runs that raised.
            if (raised) {
                ASSERT_EQ(a.GetSize(), 50u) << name << " after " << allowed << " copies";
                for (uint32_t i = 0; i < 50; ++i) {
                    ASSERT_EQ(a.GetElement(i).v, static_cast<int32_t>(i)) << name;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Search, comparison, Get

TEST(MyArraySearch, ExistsFindAndEquality) {
    // The 4 appears twice so that Find has a choice to make: it returns the first index, 0, not 2.
    const IntArray a = Make({4, 7, 4});
    EXPECT_TRUE(a.Exists(7));
    EXPECT_FALSE(a.Exists(5));
    EXPECT_EQ(a.Find(4), 0u);
    EXPECT_EQ(a.Find(7), 1u);

    struct Case {
        std::initializer_list<int32_t> left, right;
        bool equal;
    };
    // Covers the same values in another order, one array being the beginning of the other, and an
    // empty array against a single 0, so both the size and the positions count.
    for (const Case& c : {Case{{}, {}, true}, Case{{1, 2}, {1, 2}, true}, Case{{1, 2}, {2, 1}, false},
                          Case{{1}, {1, 1}, false}, Case{{}, {0}, false}}) {
        EXPECT_EQ(Make(c.left) == Make(c.right), c.equal);
        EXPECT_EQ(Make(c.left) != Make(c.right), !c.equal);
    }
}

TEST(MyArrayGet, KeepsTheSetArgumentsInOrder) {
    using Value = IntArray::Value;
    // No argument at all gives an empty array. A default Value marks an argument as not set and is
    // skipped, so Get(1, Value(), 3) holds two elements with no gap between them.
    EXPECT_EQ(Contents(IntArray::Get()), std::vector<int32_t>{});
    EXPECT_EQ(Contents(IntArray::Get(1, Value(), 3)), (std::vector<int32_t>{1, 3}));
    // A 0 that was passed is kept: being set is separate from the value, so zero is not taken for
    // a missing argument.
    EXPECT_EQ(Contents(IntArray::Get(Value(), Value(), Value(), 0)), (std::vector<int32_t>{0}));
    EXPECT_EQ(Contents(IntArray::Get(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    const MyArray<MyString> texts = MyArray<MyString>::Get("a", MyArray<MyString>::Value(), "c");
    ASSERT_EQ(texts.GetSize(), 2u);
    EXPECT_EQ(texts.GetElement(1), MyString("c"));
}

// ---------------------------------------------------------------------------------------------
// SortingMatrix: the permutations worked out by hand from the quicksort's steps.

struct SortCase {
    std::vector<int32_t> values;
    // Entry i is the index in values of the element that comes i-th in order. For {3, 1, 2} the
    // smallest is at 1, the next at 2 and the largest at 0, which gives {1, 2, 0}.
    std::vector<uint32_t> expected;
};

class SortingMatrixOrder : public testing::TestWithParam<SortCase> {};

TEST_P(SortingMatrixOrder, GivesTheQuicksortPermutation) {
    const SortCase& c = GetParam();
    IntArray a;
    for (int32_t v : c.values) {
        a.AddElement(v);
    }
    // The exact permutation is compared, not just the resulting order, so a change in how ties are
    // placed fails here too.
    EXPECT_EQ(Contents(a.SortingMatrix()), c.expected);
    EXPECT_EQ(Contents(a), c.values) << "the array itself is not reordered";
}

// Equal values do not keep their original order: {5, 5} gives {1, 0} and {2, 2, 2} gives {1, 2,
// 0}. Another sorting algorithm, even a correct one, could break these rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortingMatrixOrder,
    testing::Values(SortCase{{}, {}}, SortCase{{42}, {0}}, SortCase{{3, 1, 2}, {1, 2, 0}},
                    SortCase{{5, 5}, {1, 0}}, SortCase{{2, 2, 2}, {1, 2, 0}},
                    SortCase{{1, 2, 3, 4}, {0, 1, 2, 3}}, SortCase{{4, 3, 2, 1}, {3, 2, 1, 0}},
                    SortCase{{4, 1, 3, 1, 2}, {1, 3, 4, 2, 0}},
                    SortCase{{7, 3, 7, 1, 3, 9, 0, 3}, {6, 3, 4, 1, 7, 2, 0, 5}},
                    SortCase{{-1, 5, -3, 0}, {2, 0, 3, 1}}));

// A negative result puts left first: for 3 and 1 it is 1 - 3 = -2, so 3 comes before 1. The
// difference has to fit in int32_t, as it does for the small values used here.
int Descending(const int32_t& left, const int32_t& right) {
    return right - left;
}

TEST(SortingMatrix, WithAComparisonFunction) {
    // Read through the indices, {0, 2, 1} is 3, 2, 1. In the next case the two equal 1s come out
    // as 3 then 1, so ties need not fall the same way as in ascending order.
    EXPECT_EQ(Contents(Make({3, 1, 2}).SortingMatrix(&Descending)), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(Contents(Make({4, 1, 3, 1, 2}).SortingMatrix(&Descending)),
              (std::vector<uint32_t>{0, 2, 4, 3, 1}));
}

TEST(SortingMatrix, TextsByTheirByteOrder) {
    MyArray<MyString> texts;
    // Capital B (0x42) precedes the small letters, and "ab" follows both copies of "a". The byte
    // 0xE9 comes last, so bytes are compared as unsigned; as signed ones it would be negative and
    // come first.
    for (const char* t : {"b", "a", "B", "ab", "\xE9", "a"}) {
        texts.AddElement(MyString("%s", t));
    }
    EXPECT_EQ(Contents(texts.SortingMatrix()), (std::vector<uint32_t>{2, 1, 5, 3, 0, 4}));
}

TEST(SortingMatrix, LongSortedAndEqualRunsComplete) {
    IntArray descending;
    IntArray equal;
    // Runs of 3000 sorted or equal values are a classic bad case for quicksort, with very uneven
    // splits, so the test shows that the sort still finishes.
    for (int32_t i = 0; i < 3000; ++i) {
        descending.AddElement(3000 - i);
        equal.AddElement(7);
    }
    const MyArray<uint32_t> m = descending.SortingMatrix();
    ASSERT_EQ(m.GetSize(), 3000u);
    for (uint32_t i = 0; i < 3000; ++i) {
        // Values fall from 3000 to 1, so the smallest sits at the last index and position i must
        // name index 2999 - i.
        ASSERT_EQ(m.GetElement(i), 2999 - i);
    }
    const MyArray<uint32_t> e = equal.SortingMatrix();
    // The order among equal values is left open here. Each index must be in range and appear once,
    // and with a size of 3000 that makes the result a full permutation.
    std::vector<bool> seen(3000, false);
    for (uint32_t i = 0; i < e.GetSize(); ++i) {
        ASSERT_LT(e.GetElement(i), 3000u);
        ASSERT_FALSE(seen[e.GetElement(i)]);
        seen[e.GetElement(i)] = true;
    }
    EXPECT_EQ(e.GetSize(), 3000u);
}

// ---------------------------------------------------------------------------------------------
// Binary form: u32 version 1, u32 count, the elements.

template <typename T>
void ExpectForm(const MyArray<T>& array, const std::vector<uint8_t>& bytes) {
    // Checks both directions against the same bytes: the array must write exactly these, and
    // reading them must rebuild an equal array. A mistake made alike in writing and reading would
    // still differ from the bytes given.
    Buffer written;
    array.Serialise(written);
    EXPECT_EQ(ContentOf(written), bytes);

    Buffer source = BufferOf(bytes);
    MyArray<T> read;
    read.AddElement(T{});  // replaced by the read
    read.Deserialise(source);
    EXPECT_TRUE(read == array);
    // The read must use up the form completely, since a following value would start from wherever
    // it stops.
    EXPECT_EQ(source.GetRemainingReadSize(), 0u);
}

TEST(MyArraySerialisation, WritesAndReadsTheDocumentedBytes) {
    ExpectForm(IntArray(), {0x01, 0, 0, 0, 0x00, 0, 0, 0});
    // Numbers are stored lowest byte first, so -2, which is 0xFFFFFFFE, becomes FE FF FF FF.
    ExpectForm(Make({1, -2}), {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF});
    ExpectForm(MyArray<uint32_t>::Get(0xA1B2C3D4u), {1, 0, 0, 0, 1, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1});
    ExpectForm(MyArray<uint8_t>::Get(uint8_t{0xAB}), {1, 0, 0, 0, 1, 0, 0, 0, 0xAB});
    // A boolean takes one byte in the form, 0x01 or 0x00.
    ExpectForm(MyArray<bool>::Get(true, false, true), {1, 0, 0, 0, 3, 0, 0, 0, 0x01, 0x00, 0x01});
    // Texts in their own form: u32 0xA3E06, u32 byte count, UTF-8 bytes.
    ExpectForm(MyArray<MyString>::Get(MyString(), MyString("a"), MyString("\xE9")),
               {1, 0, 0, 0, 3, 0, 0, 0,                     //
                0x06, 0x3E, 0x0A, 0x00, 0, 0, 0, 0,         // ""
                0x06, 0x3E, 0x0A, 0x00, 1, 0, 0, 0, 0x61,   // "a"
                0x06, 0x3E, 0x0A, 0x00, 2, 0, 0, 0, 0xC3, 0xA9});  // "é"
    // Nested arrays write their own form.
    ExpectForm(MyArray<IntArray>::Get(Make({7}), IntArray()),
               {1, 0, 0, 0, 2, 0, 0, 0,  //
                1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    // A nested Buffer is its u32 size and its bytes.
    Buffer blob;
    // The explicit size of 2 leaves out the literal's closing zero byte.
    blob.PushPod(2, "\x01\x02");
    ExpectForm(MyArray<Buffer>::Get(blob), {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x01, 0x02});
}

TEST(MyArraySerialisation, PointersRoundTripInProcess) {
    // Both variables hold 0, so the addresses are what tells the pointers apart in the comparison.
    int32_t x = 0;
    int32_t y = 0;
    const MyArray<int32_t*> pointers = MyArray<int32_t*>::Get(&x, nullptr, &y);
    Buffer b;
    pointers.Serialise(b);
    // The 8 byte header is followed by the raw addresses, so the size depends on the platform: 32
    // bytes with 8 byte pointers. Such a form makes sense only within the running process.
    EXPECT_EQ(b.GetSize(), 8u + 3 * sizeof(int32_t*));
    MyArray<int32_t*> read;
    read.Deserialise(b);
    EXPECT_TRUE(read == pointers);
}

TEST(MyArraySerialisation, AnyNonZeroByteReadsAsTrue) {
    // The bytes 0x02 and 0xFF are not what the array writes for true. They must be turned into a
    // proper bool, not copied in as they are.
    Buffer source = BufferOf({1, 0, 0, 0, 3, 0, 0, 0, 0x02, 0x00, 0xFF});
    MyArray<bool> read;
    read.Deserialise(source);
    EXPECT_EQ(Contents(read), (std::vector<bool>{true, false, true}));
}

TEST(MyArraySerialisation, AnotherVersionRaisesAndLeavesTheArray) {
    // Besides the neighbours of version 1, this tries the number that opens a text's form and the
    // 1 with its bytes reversed.
    for (uint32_t version : {0u, 2u, 0xA3E06u, 0x01000000u}) {
        Buffer source;
        source.PushPod(4, &version);
        // A valid count follows, so the data is long enough and the version alone can be the cause
        // of the exception.
        const uint32_t count = 0;
        source.PushPod(4, &count);
        IntArray a = Make({5, 6});
        try {
            a.Deserialise(source);
            FAIL() << "version " << version << " accepted";
        } catch (const DeserialiseError& e) {
            EXPECT_STREQ(e.GetClassName().GetCString(), "MyArray");
            EXPECT_STREQ(e.GetFunctionName().GetCString(), "Deserialise");
            EXPECT_STREQ(e.GetDescription().GetCString(), "Invalid version");
        }
        // The version is checked before the old elements are dropped, so a refused form leaves {5,
        // 6} in place.
        EXPECT_EQ(Contents(a), (std::vector<int32_t>{5, 6}));
    }
}

// Every prefix of a valid form raises the buffer's read error, never reading past the data.
struct TruncationCase {
    const char* name;
    std::function<Buffer()> write;
    // Returns a size, which the test ignores; what matters is whether the read raises.
    std::function<uint32_t(const Buffer&)> readInto;  // deserialises into a fresh array
};

class MyArrayTruncation : public testing::TestWithParam<TruncationCase> {};

TEST_P(MyArrayTruncation, EveryPrefixRaisesTheReadError) {
    const TruncationCase& c = GetParam();
    const Buffer full = c.write();
    const std::vector<uint8_t> bytes = ContentOf(full);
    // Starts with no bytes at all and stops one short of the full form. Three integers take 8 + 3
    // x 4 = 20 bytes, so the lengths tried are 0 to 19.
    for (uint32_t length = 0; length < bytes.size(); ++length) {
        // A fresh buffer for each length, so reading starts at its beginning whatever the attempt
        // before it consumed.
        const Buffer prefix = BufferOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        EXPECT_THROW(c.readInto(prefix), Buffer::InvalidIndex) << "length " << length;
    }
}

// Lets each row choose the array type and what it holds beforehand, while the read itself is
// written once.
template <typename T>
uint32_t ReadIntoPrefilled(const Buffer& source, MyArray<T>& target) {
    target.Deserialise(source);
    return target.GetSize();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MyArrayTruncation,
    testing::Values(
        TruncationCase{"Integers",
                       [] {
                           Buffer b;
                           Make({1, 2, 3}).Serialise(b);
                           return b;
                       },
                       [](const Buffer& s) {
                           IntArray a = Make({9});
                           return ReadIntoPrefilled(s, a);
                       }},
        TruncationCase{"Texts",
                       [] {
                           Buffer b;
                           // The empty text in the middle consists of its header alone, so some
                           // prefixes end right after an element with no characters.
                           MyArray<MyString>::Get(MyString("abc"), MyString(), MyString("de")).Serialise(b);
                           return b;
                       },
                       [](const Buffer& s) {
                           MyArray<MyString> a;
                           return ReadIntoPrefilled(s, a);
                       }},
        TruncationCase{"Nested",
                       [] {
                           Buffer b;
                           MyArray<IntArray>::Get(Make({1, 2}), Make({3})).Serialise(b);
                           return b;
                       },
                       [](const Buffer& s) {
                           MyArray<IntArray> a;
                           return ReadIntoPrefilled(s, a);
                       }},
        TruncationCase{"Booleans",
                       [] {
                           Buffer b;
                           MyArray<bool>::Get(true, false).Serialise(b);
                           return b;
                       },
                       [](const Buffer& s) {
                           MyArray<bool> a;
                           return ReadIntoPrefilled(s, a);
                       }},
        TruncationCase{"Blobs",
                       [] {
                           Buffer blob;
                           // The explicit 3 keeps the literal's closing zero out of the blob.
                           blob.PushPod(3, "xyz");
                           Buffer b;
                           MyArray<Buffer>::Get(blob).Serialise(b);
                           return b;
                       },
                       [](const Buffer& s) {
                           MyArray<Buffer> a;
                           return ReadIntoPrefilled(s, a);
                       }},
        // Element types whose own reading never raises.
        TruncationCase{"Colors",
                       [] {
                           Buffer b;
                           // A colour takes 7 bytes, so the lengths 8 and 15 end exactly between
                           // elements. Nothing is damaged there, and the array must notice from
                           // its count that elements are missing.
                           MyArray<Color>::Get(Color(1, 2, 3), Color(4, 5, 6)).Serialise(b);
                           return b;
                       },
                       [](const Buffer& s) {
                           MyArray<Color> a;
                           return ReadIntoPrefilled(s, a);
                       }},
        TruncationCase{"RelationPaths",
                       [] {
                           using namespace ConfigurableWindow;
                           RelationPath path;
                           // The first path has one step and the second none, so the cuts fall
                           // both inside a nested list of steps and around an empty one.
                           path.AddElement(RelationPathStep_t(RelationId::From(7), true));
                           Buffer b;
                           MyArray<RelationPath>::Get(path, RelationPath()).Serialise(b);
                           return b;
                       },
                       [](const Buffer& s) {
                           MyArray<ConfigurableWindow::RelationPath> a;
                           return ReadIntoPrefilled(s, a);
                       }}),
    [](const testing::TestParamInfo<TruncationCase>& info) { return std::string(info.param.name); });

TEST(MyArraySerialisation, ShortDataKeepsTheElementsReadBeforeIt) {
    const std::vector<uint8_t> bytes = {1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    struct Case {
        uint32_t length;
        std::vector<int32_t> kept;
    };
    // At 3 bytes the version is incomplete and the old 9 stays. From 4 bytes the version is
    // accepted and the old contents are gone, even if the count is cut. After that each complete
    // group of 4 bytes keeps one element, so 15 bytes give {1} and 16 give {1, 2}.
    for (const Case& c : {Case{3, {9}}, Case{4, {}}, Case{7, {}}, Case{8, {}}, Case{11, {}},
                          Case{12, {1}}, Case{15, {1}}, Case{16, {1, 2}}, Case{19, {1, 2}}}) {
        IntArray a = Make({9});
        const Buffer prefix = BufferOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.length));
        EXPECT_THROW(a.Deserialise(prefix), Buffer::InvalidIndex) << c.length;
        EXPECT_EQ(Contents(a), c.kept) << "length " << c.length;
    }
}

TEST(MyArraySerialisation, AHugeCountIsNotTrusted) {
    // Count 0xFFFFFFFF followed by two elements only.
    const Buffer source = BufferOf({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 6, 0, 0, 0});
    // Reserving the announced count would take nearly 16 GiB for 4 byte elements. The elements are
    // appended as the data yields them, so the two that exist are kept when the third read raises.
    IntArray a;
    EXPECT_THROW(a.Deserialise(source), Buffer::InvalidIndex);
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{5, 6}));

    // A text element announcing more bytes than remain.
    const Buffer text = BufferOf({1, 0, 0, 0, 1, 0, 0, 0, 0x06, 0x3E, 0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});
    MyArray<MyString> texts;
    EXPECT_THROW(texts.Deserialise(text), Buffer::InvalidIndex);
    // The element that failed is not left behind half read.
    EXPECT_EQ(texts.GetSize(), 0u);
}

// A damaged count or element of an element type whose own reading stands in a default value
// raises, as for the other types, and builds no more elements than the bytes hold.
TEST(MyArraySerialisation, ForgivingElementsStillMakeADamagedFormRaise) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Selects the exception expected: data that ends too early is a read error of the buffer,
        // while complete data with a wrong version is a deserialisation error.
        bool truncated;  // Buffer::InvalidIndex, else DeserialiseError
        uint32_t kept;
    };
    const std::vector<uint8_t> red = {0xD0, 0x42, 0x03, 0x00, 0xFF, 0x00, 0x00};  // version 213712
    // Joins a header and element forms into one byte sequence. The header is taken by value, so
    // the shared constants stay unchanged from case to case.
    auto form = [](std::vector<uint8_t> head, const std::vector<std::vector<uint8_t>>& parts) {
        for (const auto& part : parts) {
            head.insert(head.end(), part.begin(), part.end());
        }
        return head;
    };
    // Version 1 and a count of 0x000F4240, which is 1,000,000, with no element after it.
    const std::vector<uint8_t> million = {1, 0, 0, 0, 0x40, 0x42, 0x0F, 0x00};
    // In the last three cases the good first colour is kept and the bad one after it is not. The
    // wrong version is 213713, one above the 213712 that a colour carries.
    const Case colorCases[] = {
        {"count of a million, no element", million, true, 0},
        {"count of a million, one element", form(million, {red}), true, 1},
        {"element of another version", form({1, 0, 0, 0, 2, 0, 0, 0}, {red, {0xD1, 0x42, 0x03, 0x00, 1, 2, 3}}),
         false, 1},
        {"element cut short", form({1, 0, 0, 0, 2, 0, 0, 0}, {red, {0xD0, 0x42, 0x03, 0x00, 1}}), true, 1},
    };
    for (const Case& c : colorCases) {
        SCOPED_TRACE(c.name);
        MyArray<Color> colors;
        if (c.truncated) {
            EXPECT_THROW(colors.Deserialise(BufferOf(c.bytes)), Buffer::InvalidIndex);
        } else {
            EXPECT_THROW(colors.Deserialise(BufferOf(c.bytes)), DeserialiseError);
        }
        EXPECT_EQ(colors.GetSize(), c.kept);
    }

    using ConfigurableWindow::RelationPath;
    Buffer damagedPath;
    // Four 32-bit values, 16 bytes: the outer array's version and count of one, the path's opening
    // number, then the version of its inner array. The fault lies one level down and must still
    // reach the outer read as an exception.
    const uint32_t header[] = {1, 1, RelationPath::MAGIC, 2};  // the steps' array of version 2
    damagedPath.PushPod(sizeof header, header);
    const Case pathCases[] = {
        {"count of a million, no element", million, true, 0},
        {"steps of another version", ContentOf(damagedPath), false, 0},
    };
    for (const Case& c : pathCases) {
        SCOPED_TRACE(c.name);
        MyArray<RelationPath> paths;
        if (c.truncated) {
            EXPECT_THROW(paths.Deserialise(BufferOf(c.bytes)), Buffer::InvalidIndex);
        } else {
            EXPECT_THROW(paths.Deserialise(BufferOf(c.bytes)), DeserialiseError);
        }
        EXPECT_EQ(paths.GetSize(), c.kept);
    }

    // Sound forms still read, and the element types alone still forgive.
    Buffer sound;
    // Includes a default colour, which must be accepted as a real element: a default value by
    // itself is no sign of damage.
    MyArray<Color>::Get(Color(1, 2, 3), Color()).Serialise(sound);
    MyArray<Color> colors;
    colors.Deserialise(sound);
    EXPECT_EQ(Contents(colors), (std::vector<Color>{Color(1, 2, 3), Color()}));
    Color alone(9, 9, 9);
    // Read as a colour, these bytes open with version 1 in place of 213712. The colour by itself
    // falls back to its default without raising, so raising is the array's doing.
    alone.Deserialise(BufferOf(million));
    EXPECT_EQ(alone, Color());
}

TEST(MyArraySerialisation, ReadsFromTheReadPosition) {
    Buffer b;
    // Four foreign bytes put the first array at offset 4, so a read that went back to the start of
    // the buffer would meet a wrong version.
    const uint32_t prefix = 0xDEADBEEF;
    b.PushPod(4, &prefix);
    Make({4, 5}).Serialise(b);
    Make({6}).Serialise(b);
    uint32_t skipped = 0;
    b.PopPod(4, &skipped);
    IntArray first;
    IntArray second;
    // The first form takes 16 bytes and the second 12, so the read position goes from 4 to 20 and
    // then to 32. The second read works only if the first stops exactly at its own end.
    first.Deserialise(b);
    second.Deserialise(b);
    EXPECT_EQ(Contents(first), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(Contents(second), (std::vector<int32_t>{6}));
}

}  // namespace
