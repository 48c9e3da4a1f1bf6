#include "Utilities/Crypto/Digest.h"

#include <openssl/evp.h>

namespace Crypto {
namespace {

const EVP_MD* Algorithm(DigestKind kind) {
    switch (kind) {
    case DigestKind::Md5:
        return EVP_md5();
    case DigestKind::Sha1:
        return EVP_sha1();
    case DigestKind::Sha256:
        return EVP_sha256();
    }
    return nullptr;
}

}  // namespace

size_t DigestSize(DigestKind kind) {
    switch (kind) {
    case DigestKind::Md5:
        return 16;
    case DigestKind::Sha1:
        return 20;
    case DigestKind::Sha256:
        return 32;
    }
    return 0;
}

bool ComputeDigest(DigestKind kind, const uint8_t* data, size_t size, uint8_t* digest) {
    static const uint8_t nothing = 0;
    unsigned int length = 0;
    return EVP_Digest(data != nullptr ? data : &nothing, size, digest, &length, Algorithm(kind), nullptr) == 1 &&
           length == DigestSize(kind);
}

MyString ToHex(const uint8_t* bytes, size_t size, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    MyString text;
    char* out = text.Allocate(static_cast<uint32_t>(2 * size));
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    out[2 * size] = '\0';
    return text;
}

}  // namespace Crypto
