#pragma once

#include <cstddef>
#include <cstdint>

#include "Utilities/MyString.h"

// The message digests of the Crypto classes, computed by OpenSSL.
namespace Crypto {

enum class DigestKind { Md5, Sha1, Sha256 };

// Size in bytes of a digest of `kind`.
size_t DigestSize(DigestKind kind);

// Digests `size` bytes at `data` into `digest` (DigestSize bytes). False only when the
// library fails, which leaves `digest` unspecified.
bool ComputeDigest(DigestKind kind, const uint8_t* data, size_t size, uint8_t* digest);

// Two hexadecimal digits per byte, high digit first.
MyString ToHex(const uint8_t* bytes, size_t size, bool upperCase);

}  // namespace Crypto
