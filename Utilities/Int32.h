#pragma once

#include <cstdint>

#include "Utilities/IntegerValue.h"

// A signed 32-bit column value (default 0). Binary form: version word 1, then the value.
class Int32 : public IntegerValue<Int32, int32_t> {
public:
    static constexpr const char* CLASS_NAME = "Int32";
    static constexpr const char* VALUE_NAME = "int32";

    Int32(int32_t value = 0) : IntegerValue(value) {}

    bool operator<(const Int32& other) const { return GetValue() < other.GetValue(); }
    bool operator<=(const Int32& other) const { return GetValue() <= other.GetValue(); }
    bool operator>(const Int32& other) const { return GetValue() > other.GetValue(); }
    bool operator>=(const Int32& other) const { return GetValue() >= other.GetValue(); }

    // Hash functions of integer-keyed `MyHashTable`s: the value itself.
    static uint32_t Int32HashFunction(const int32_t& value) { return static_cast<uint32_t>(value); }
    static uint32_t Uint32HashFunction(const uint32_t& value) { return value; }
};
