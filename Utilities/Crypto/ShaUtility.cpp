#include "Utilities/Crypto/ShaUtility.h"

#include <new>

#include "Utilities/Crypto/Digest.h"

namespace {

void Sha1(const Buffer& data, uint8_t digest[20]) {
    // The library fails only when it cannot get memory.
    if (!Crypto::ComputeDigest(Crypto::DigestKind::Sha1, data.GetDataPtr(), data.GetSize(), digest))
        throw std::bad_alloc();
}

}  // namespace

Buffer ShaUtility::ComputeBinaryKey(const Buffer& data) {
    uint8_t digest[20];
    Sha1(data, digest);
    Buffer key(20);
    key.PushPod(20, digest);
    return key;
}

MyString ShaUtility::ComputeKey(const Buffer& data) {
    uint8_t digest[20];
    Sha1(data, digest);
    return Crypto::ToHex(digest, sizeof digest, true);
}
