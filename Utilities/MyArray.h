#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/FirstPivotIndexSort.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/Serialisable.h"

namespace MyArrayDetail {

// Element kinds as far as the binary form goes. A Serialisable element is reached through its
// base, so elements whose Serialise is private (Buffer) still work.
template <typename T>
concept SerialisableElement = std::derived_from<T, Serialisable>;

// Serialisable types whose Deserialise stands in a default value for a malformed form rather
// than raising (Color, RelationPath) offer DeserialiseOrRaise, which raises as the other types
// do; arrays read their elements through it.
template <typename T>
concept ForgivingElement =
    SerialisableElement<T> && requires(T& target, const Buffer& in) { target.DeserialiseOrRaise(in); };

// Values with a binary form of their own that are not Serialisable (nested arrays).
template <typename T>
concept SelfSerialisingElement =
    !SerialisableElement<T> && requires(const T& value, T& target, Buffer& out, const Buffer& in) {
        value.Serialise(out);
        target.Deserialise(in);
    };

// Plain scalars and pointers, written as their raw bytes.
template <typename T>
concept RawElement = !SerialisableElement<T> && !SelfSerialisingElement<T> &&
                     !std::same_as<T, bool> && std::is_trivially_copyable_v<T>;

}  // namespace MyArrayDetail

// An ordered, index-addressed array whose element block is shared by copies and copied only
// when one of them changes it (copy-on-write). Copying, assigning and returning an array cost
// one reference-count update.
//
// The reference count is a plain integer: arrays sharing a block must stay on one thread.
// References and pointers to elements are valid until the next modifying operation on any
// array that shared the block at that time.
//
// Indexes and counts are unsigned 32-bit. Operations raise `InvalidParameter` for a bad index
// or a missing element and leave the array as it was; exceptions from T's constructors, copies
// and comparisons pass through unchanged.
template <typename T>
class MyArray {
public:
    // Class name "MyArray".
    class InvalidParameter : public MyException {
    public:
        InvalidParameter(const MyString& functionName, const MyString& description)
            : MyException("MyArray", functionName, description) {}
    };

    // An optional argument of `Get`: unset by default, set when built from a value.
    struct Value {
        bool isSet = false;
        T value{};

        Value() = default;
        template <typename U>
            requires(!std::same_as<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U>)
        Value(U&& v) : isSet(true), value(std::forward<U>(v)) {}
    };

    // Orders two elements: a result of 0 or below counts as "less than or equal".
    using CompareFunction_t = int (*)(const T& left, const T& right);

    static constexpr uint32_t MINIMUM_CAPACITY = 50;
    static constexpr uint32_t SERIALISATION_VERSION = 1;

    // Empty, with room for max(capacity, 50) elements.
    MyArray() : MyArray(MINIMUM_CAPACITY) {}
    explicit MyArray(uint32_t capacity) : m_data(NewBlock(capacity < MINIMUM_CAPACITY ? MINIMUM_CAPACITY : capacity)) {
        m_data->referenceCounter.IncrementReferenceCounter();
    }
    // Shares the other's block; nothing is copied.
    MyArray(const MyArray& other) noexcept : m_data(other.m_data) {
        m_data->referenceCounter.IncrementReferenceCounter();
    }
    // Drops this array's block and shares the other's (moves do the same).
    MyArray& operator=(const MyArray& other) noexcept {
        if (this != &other) {
            other.m_data->referenceCounter.IncrementReferenceCounter();
            DropReference(m_data);
            m_data = other.m_data;
        }
        return *this;
    }
    ~MyArray() { DropReference(m_data); }

    uint32_t GetSize() const { return m_data->count; }

    // Raise `InvalidParameter` ("GetElement") for an index not below the count. The
    // non-const forms first give this array a private block when its block is shared.
    const T& GetElement(uint32_t index) const {
        CheckIndex(index, "GetElement", "Invalid id : %d (nb_elements : %d)");
        return m_data->elements[index];
    }
    T& GetElement(uint32_t index) {
        CheckIndex(index, "GetElement", "Invalid id : %d (nb_elements : %d)");
        Unshare();
        return m_data->elements[index];
    }
    const T& GetLast() const { return GetElement(m_data->count - 1); }
    T& GetLast() { return GetElement(m_data->count - 1); }

    // Appends a copy of `element` (which may be an element of this array) and returns it.
    T& AddElement(const T& element) {
        Unshare();
        SharedData* data = m_data;
        if (data->count == data->capacity) {
            const uint32_t capacity = GrownCapacity(data->capacity);
            T* storage = Allocate(capacity);
            try {
                std::construct_at(storage + data->count, element);
            } catch (...) {
                Deallocate(storage, capacity);
                throw;
            }
            try {
                Relocate(data->elements, data->count, storage);
            } catch (...) {
                std::destroy_at(storage + data->count);
                Deallocate(storage, capacity);
                throw;
            }
            Deallocate(data->elements, data->capacity);
            data->elements = storage;
            data->capacity = capacity;
        } else {
            std::construct_at(data->elements + data->count, element);
        }
        return data->elements[data->count++];
    }

    // Counts one more element and returns its slot without constructing anything there. The
    // caller must construct a T in the slot before any other use of this array (its
    // destruction included).
    T* AddElementNoConstruct() {
        Unshare();
        if (m_data->count == m_data->capacity) {
            Reallocate(GrownCapacity(m_data->capacity));
        }
        return m_data->elements + m_data->count++;
    }

    // Inserts a copy of `element` at `index`, moving the elements from `index` on up by one.
    // `index` must be below the count (appending is `AddElement`'s job); otherwise raises
    // `InvalidParameter` ("InsertElement").
    T& InsertElement(const T& element, uint32_t index) {
        CheckIndex(index, "InsertElement", "Invalid index : %d (nb_elements : %d)");
        Unshare();
        SharedData* data = m_data;
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
            T copy(element);  // `element` may live in the storage that moves below
            if (data->count == data->capacity) {
                Reallocate(GrownCapacity(data->capacity));
            }
            T* e = data->elements;
            std::construct_at(e + data->count, std::move(e[data->count - 1]));
            for (uint32_t i = data->count - 1; i > index; --i) {
                std::destroy_at(e + i);
                std::construct_at(e + i, std::move(e[i - 1]));
            }
            std::destroy_at(e + index);
            std::construct_at(e + index, std::move(copy));
        } else {
            // Copies that may raise: build the new storage aside so a failure changes nothing.
            const uint32_t capacity =
                data->count == data->capacity ? GrownCapacity(data->capacity) : data->capacity;
            T* storage = Allocate(capacity);
            uint32_t built = 0;
            try {
                std::uninitialized_copy_n(data->elements, index, storage);
                built = index;
                std::construct_at(storage + index, element);
                built = index + 1;
                std::uninitialized_copy_n(data->elements + index, data->count - index,
                                          storage + index + 1);
            } catch (...) {
                std::destroy_n(storage, built);
                Deallocate(storage, capacity);
                throw;
            }
            std::destroy_n(data->elements, data->count);
            Deallocate(data->elements, data->capacity);
            data->elements = storage;
            data->capacity = capacity;
        }
        ++data->count;
        return data->elements[index];
    }

    // Removes the element at `index` and returns it; the following elements move down by
    // one. Raises `InvalidParameter` ("RemoveElement") for an index not below the count.
    T RemoveElement(uint32_t index) {
        CheckIndex(index, "RemoveElement", "Invalid index : %d (nb_elements : %d)");
        Unshare();
        SharedData* data = m_data;
        T* e = data->elements;
        T removed(std::move_if_noexcept(e[index]));
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
            std::destroy_at(e + index);
            for (uint32_t i = index; i + 1 < data->count; ++i) {
                std::construct_at(e + i, std::move(e[i + 1]));
                std::destroy_at(e + i + 1);
            }
        } else {
            T* storage = Allocate(data->capacity);
            uint32_t built = 0;
            try {
                std::uninitialized_copy_n(e, index, storage);
                built = index;
                std::uninitialized_copy_n(e + index + 1, data->count - index - 1, storage + index);
            } catch (...) {
                std::destroy_n(storage, built);
                Deallocate(storage, data->capacity);
                throw;
            }
            std::destroy_n(e, data->count);
            Deallocate(e, data->capacity);
            data->elements = storage;
        }
        --data->count;
        return removed;
    }
    T RemoveLast() { return RemoveElement(m_data->count - 1); }

    // Assigns `element` at `index` and returns the element it replaced. Raises
    // `InvalidParameter` ("ReplaceElement") for an index not below the count.
    T ReplaceElement(const T& element, uint32_t index) {
        CheckIndex(index, "ReplaceElement", "Invalid index : %d (nb_elements : %d)");
        Unshare();
        T old(m_data->elements[index]);
        m_data->elements[index] = element;
        return old;
    }

    // No element; capacity and storage remain.
    void Clear() {
        if (m_data->referenceCounter.GetReferenceCounter() > 1) {
            // The result of un-sharing then emptying, without copying elements only to
            // destroy them.
            SharedData* fresh = NewBlock(m_data->capacity);
            fresh->referenceCounter.IncrementReferenceCounter();
            DropReference(m_data);
            m_data = fresh;
            return;
        }
        std::destroy_n(m_data->elements, m_data->count);
        m_data->count = 0;
    }

    // Whether some element equals `element` (T's ==).
    bool Exists(const T& element) const {
        for (uint32_t i = 0; i < m_data->count; ++i) {
            if (m_data->elements[i] == element) {
                return true;
            }
        }
        return false;
    }
    // Index of the first element equal to `element`; raises `InvalidParameter` ("Find") when
    // there is none.
    uint32_t Find(const T& element) const {
        for (uint32_t i = 0; i < m_data->count; ++i) {
            if (m_data->elements[i] == element) {
                return i;
            }
        }
        throw InvalidParameter("Find", "Element not found");
    }

    // Equal counts and no pair at the same index differing (T's !=).
    bool operator==(const MyArray& other) const {
        if (m_data->count != other.m_data->count) {
            return false;
        }
        for (uint32_t i = 0; i < m_data->count; ++i) {
            if (m_data->elements[i] != other.m_data->elements[i]) {
                return false;
            }
        }
        return true;
    }
    bool operator!=(const MyArray& other) const { return !(*this == other); }

    // A new array of the values of the set arguments, in argument order.
    static MyArray Get(const Value& v1 = Value(), const Value& v2 = Value(), const Value& v3 = Value(),
                       const Value& v4 = Value(), const Value& v5 = Value(), const Value& v6 = Value(),
                       const Value& v7 = Value(), const Value& v8 = Value(), const Value& v9 = Value(),
                       const Value& v10 = Value(), const Value& v11 = Value(), const Value& v12 = Value(),
                       const Value& v13 = Value(), const Value& v14 = Value(), const Value& v15 = Value()) {
        MyArray result;
        for (const Value* v : {&v1, &v2, &v3, &v4, &v5, &v6, &v7, &v8, &v9, &v10, &v11, &v12, &v13, &v14, &v15}) {
            if (v->isSet) {
                result.AddElement(v->value);
            }
        }
        return result;
    }

    // The indexes 0 to count - 1 in ascending order of the elements they designate, by T's <=
    // (or by `compare`); the array itself is not reordered. The order is that of a quicksort
    // whose pivot is the first index of each range, so equal elements keep no defined order
    // (of two equal ones the later comes first); callers rely on that exact permutation.
    MyArray<uint32_t> SortingMatrix() const {
        return SortIndexes([](const T& left, const T& right) { return left <= right; });
    }
    MyArray<uint32_t> SortingMatrix(CompareFunction_t compare) const {
        return SortIndexes([compare](const T& left, const T& right) { return compare(left, right) <= 0; });
    }

    // Binary form: u32 version 1, u32 count, then each element: a Serialisable (or nested
    // array) in its own form, a bool as one byte 1 or 0, any other scalar as its raw bytes.
    // Pointers are written as their 8 raw bytes: such a form only means something inside the
    // process that wrote it.
    void Serialise(Buffer& target) const {
        static_assert(std::endian::native == std::endian::little);
        const uint32_t version = SERIALISATION_VERSION;
        const uint32_t count = m_data->count;
        target.PushPod(sizeof version, &version);
        target.PushPod(sizeof count, &count);
        for (uint32_t i = 0; i < count; ++i) {
            SerialiseElement(m_data->elements[i], target);
        }
    }

    // Reads the form above at the read position of `source`. A version other than 1 raises
    // `DeserialiseError` ("MyArray", "Deserialise", "Invalid version") with the array unchanged.
    // Otherwise the array is cleared first; a buffer that ends early raises
    // `Buffer::InvalidIndex`, and a damaged element raises its type's error (elements whose own
    // Deserialise never raises are read through their DeserialiseOrRaise); the array keeps the
    // elements read until then. Every element form takes at least one byte, so no element is
    // built once the buffer has none left: a damaged count never builds more elements than
    // the bytes can hold.
    void Deserialise(const Buffer& source) {
        uint32_t version = 0;
        source.PopPod(sizeof version, &version);
        if (version != SERIALISATION_VERSION) {
            throw DeserialiseError("MyArray", "Deserialise", "Invalid version");
        }
        Clear();
        uint32_t count = 0;
        source.PopPod(sizeof count, &count);
        // No room is reserved from `count`: a corrupt count must not size an allocation; the
        // buffer running out ends the loop.
        for (uint32_t i = 0; i < count; ++i) {
            if (source.GetRemainingReadSize() == 0) {
                throw Buffer::InvalidIndex("ReadData", "invalid read size");
            }
            T element{};
            DeserialiseElement(element, source);
            AddElement(element);
        }
    }

    // Empty, with room for exactly `capacity` elements, also below the minimum: for rows whose
    // size is known in advance, where 50 reserved slots would dominate the cost of a large
    // result. The array behaves as any other; its first growth gives it the minimum capacity.
    static MyArray WithExactCapacity(uint32_t capacity) { return MyArray(ExactCapacity{}, capacity); }

private:
    struct ExactCapacity {};
    MyArray(ExactCapacity, uint32_t capacity) : m_data(NewBlock(capacity)) {
        m_data->referenceCounter.IncrementReferenceCounter();
    }

    struct SharedData {
        ReferenceCounter referenceCounter;
        uint32_t count = 0;
        uint32_t capacity = 0;
        T* elements = nullptr;
    };

    static T* Allocate(uint32_t capacity) { return std::allocator<T>().allocate(capacity); }
    static void Deallocate(T* storage, uint32_t capacity) {
        std::allocator<T>().deallocate(storage, capacity);
    }

    // A block with reference count 0 and storage for `capacity` elements.
    static SharedData* NewBlock(uint32_t capacity) {
        auto* data = new SharedData;
        try {
            data->elements = Allocate(capacity);
        } catch (...) {
            delete data;
            throw;
        }
        data->capacity = capacity;
        return data;
    }

    // The last release destroys the live elements and frees the storage and the block.
    static void DropReference(SharedData* data) noexcept {
        if (data->referenceCounter.DecrementReferenceCounter()) {
            std::destroy_n(data->elements, data->count);
            Deallocate(data->elements, data->capacity);
            delete data;
        }
    }

    static uint32_t GrownCapacity(uint32_t capacity) {
        if (capacity < MINIMUM_CAPACITY / 2) {
            return MINIMUM_CAPACITY;  // only an exact block is this small
        }
        if (capacity == UINT32_MAX) {
            throw std::bad_alloc();
        }
        return capacity > UINT32_MAX / 2 ? UINT32_MAX : capacity * 2;
    }

    void CheckIndex(uint32_t index, const char* functionName, const char* format) const {
        if (index >= m_data->count) {
            // Printed as signed: count - 1 on an empty array shows as -1.
            throw InvalidParameter(functionName, MyString(format, static_cast<int32_t>(index),
                                                          static_cast<int32_t>(m_data->count)));
        }
    }

    // Gives this array a private copy of a shared block (same count and capacity).
    void Unshare() {
        if (m_data->referenceCounter.GetReferenceCounter() <= 1) {
            return;
        }
        SharedData* copy = NewBlock(m_data->capacity);
        try {
            std::uninitialized_copy_n(m_data->elements, m_data->count, copy->elements);
        } catch (...) {
            Deallocate(copy->elements, copy->capacity);
            delete copy;
            throw;
        }
        copy->count = m_data->count;
        copy->referenceCounter.IncrementReferenceCounter();
        DropReference(m_data);
        m_data = copy;
    }

    // Moves (or, when moving may raise, copies) `count` live elements into raw `destination`
    // and ends them at `source`. A raising copy leaves `source` intact.
    static void Relocate(T* source, uint32_t count, T* destination) {
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
            for (uint32_t i = 0; i < count; ++i) {
                std::construct_at(destination + i, std::move(source[i]));
                std::destroy_at(source + i);
            }
        } else {
            std::uninitialized_copy_n(source, count, destination);
            std::destroy_n(source, count);
        }
    }

    void Reallocate(uint32_t capacity) {
        T* storage = Allocate(capacity);
        try {
            Relocate(m_data->elements, m_data->count, storage);
        } catch (...) {
            Deallocate(storage, capacity);
            throw;
        }
        Deallocate(m_data->elements, m_data->capacity);
        m_data->elements = storage;
        m_data->capacity = capacity;
    }

    // The first-pivot index quicksort's permutation (callers rely on its order of ties), replayed
    // in O(n log² n) so that equal or ordered keys stay fast.
    template <typename LessOrEqual>
    MyArray<uint32_t> SortIndexes(LessOrEqual lessOrEqual) const {
        const uint32_t count = m_data->count;
        MyArray<uint32_t> matrix(count);
        for (uint32_t i = 0; i < count; ++i) {
            matrix.AddElement(i);
        }
        if (count < 2) {
            return matrix;
        }
        FirstPivotIndexSort<T, LessOrEqual>(m_data->elements, count, lessOrEqual).Sort(&matrix.GetElement(0));
        return matrix;
    }

    static void SerialiseElement(const T& element, Buffer& target) {
        using namespace MyArrayDetail;
        if constexpr (SerialisableElement<T>) {
            static_cast<const Serialisable&>(element).Serialise(target);
        } else if constexpr (SelfSerialisingElement<T>) {
            element.Serialise(target);
        } else if constexpr (std::same_as<T, bool>) {
            const uint8_t byte = element ? 1 : 0;
            target.PushPod(1, &byte);
        } else if constexpr (RawElement<T>) {
            target.PushPod(sizeof(T), &element);
        } else {
            static_assert(RawElement<T>, "element type has no binary form");
        }
    }

    static void DeserialiseElement(T& element, const Buffer& source) {
        using namespace MyArrayDetail;
        if constexpr (ForgivingElement<T>) {
            element.DeserialiseOrRaise(source);
        } else if constexpr (SerialisableElement<T>) {
            static_cast<Serialisable&>(element).Deserialise(source);
        } else if constexpr (SelfSerialisingElement<T>) {
            element.Deserialise(source);
        } else if constexpr (std::same_as<T, bool>) {
            uint8_t byte = 0;
            source.PopPod(1, &byte);
            element = byte != 0;
        } else if constexpr (RawElement<T>) {
            source.PopPod(sizeof(T), &element);
        } else {
            static_assert(RawElement<T>, "element type has no binary form");
        }
    }

    SharedData* m_data;
};
