#pragma once

#include <cstdint>

#include "Utilities/IntegerValue.h"

// A signed 64-bit column value (default 0). Binary form: version word 1, then the 8-byte value.
// A NULL 64-bit column ("(null)") loads as 0, as a 32-bit one does.
class Int64 : public IntegerValue<Int64, int64_t> {
public:
    static constexpr const char* CLASS_NAME = "Int64";
    static constexpr const char* VALUE_NAME = "int64";

    Int64(int64_t value = 0) : IntegerValue(value) {}

    // Hash functions of 64-bit-keyed `MyHashTable`s: the value itself, kept to 32 bits.
    static uint32_t Int64HashFunction(const int64_t& value) { return static_cast<uint32_t>(value); }
    static uint32_t Uint64HashFunction(const uint64_t& value) { return static_cast<uint32_t>(value); }
};
