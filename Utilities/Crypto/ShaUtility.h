#pragma once

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

// SHA-1 (FIPS 180-4) of a buffer's bytes, from the first to its size whatever its read
// position. Raises nothing; any thread.
class ShaUtility {
public:
    ShaUtility() = delete;

    // The 20 digest bytes.
    static Buffer ComputeBinaryKey(const Buffer& data);
    // The digest as 40 upper-case hexadecimal digits.
    static MyString ComputeKey(const Buffer& data);
};
