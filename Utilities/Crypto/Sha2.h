#pragma once

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

// SHA-256 (FIPS 180-4) of a buffer's bytes, from the first to its size whatever its read
// position. Raises nothing; any thread.
class Sha2 {
public:
    Sha2() = delete;

    // The digest as 64 lower-case hexadecimal digits.
    static MyString ComputeKey(const Buffer& data);
};
