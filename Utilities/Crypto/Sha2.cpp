#include "Utilities/Crypto/Sha2.h"

#include <new>

#include "Utilities/Crypto/Digest.h"

MyString Sha2::ComputeKey(const Buffer& data) {
    uint8_t digest[32];
    // The library fails only when it cannot get memory.
    if (!Crypto::ComputeDigest(Crypto::DigestKind::Sha256, data.GetDataPtr(), data.GetSize(), digest))
        throw std::bad_alloc();
    return Crypto::ToHex(digest, sizeof digest, false);
}
