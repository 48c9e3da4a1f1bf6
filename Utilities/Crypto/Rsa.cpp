#include "Utilities/Crypto/Rsa.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}

Rsa::PassPhraseSource& InstalledSource() {
    static Rsa::PassPhraseSource source;
    return source;
}

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// A read-only memory BIO over the PEM text of `key`.
std::unique_ptr<BIO, BioDeleter> OpenPem(const Buffer& key) {
    if (key.GetSize() == 0 || key.GetSize() > 0x7FFFFFFF)
        return nullptr;
    return std::unique_ptr<BIO, BioDeleter>(BIO_new_mem_buf(key.GetDataPtr(), static_cast<int>(key.GetSize())));
}

// Only plain RSA keys sign and verify here (not RSA-PSS, not other algorithms).
Key RequireRsa(EVP_PKEY* key) {
    Key owned(key);
    if (owned && EVP_PKEY_get_base_id(owned.get()) != EVP_PKEY_RSA)
        owned.reset();
    return owned;
}

// The key of the first PEM block, which must be of type "PUBLIC KEY" (SubjectPublicKeyInfo):
// the library's own reader would also take other blocks, such as "RSA PUBLIC KEY".
EVP_PKEY* ReadPublicKey(BIO* pem) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* der = nullptr;
    long length = 0;
    EVP_PKEY* key = nullptr;
    if (PEM_read_bio(pem, &name, &header, &der, &length) == 1) {
        const unsigned char* cursor = der;
        if (std::strcmp(name, PEM_STRING_PUBLIC) == 0 && (header == nullptr || header[0] == '\0'))
            key = d2i_PUBKEY(nullptr, &cursor, length);
        if (key != nullptr && cursor != der + length) {
            EVP_PKEY_free(key);
            key = nullptr;
        }
    }
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(der);
    return key;
}

const uint8_t* Bytes(const Buffer& buffer) {
    static const uint8_t nothing = 0;
    return buffer.GetSize() != 0 ? buffer.GetDataPtr() : &nothing;
}

}  // namespace

void Rsa::Initialise() {
    static std::once_flag prepared;
    std::call_once(prepared, [] { OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr); });
}

Rsa::PassPhraseSource Rsa::SetPassPhraseSource(PassPhraseSource source) {
    std::lock_guard<std::mutex> guard(SourceLock());
    PassPhraseSource previous = std::move(InstalledSource());
    InstalledSource() = std::move(source);
    return previous;
}

int Rsa::SslPasswordCallback(char* buffer, int size, int /*rwflag*/, void* userData) {
    PassPhraseSource source;
    {
        std::lock_guard<std::mutex> guard(SourceLock());
        source = InstalledSource();
    }
    if (!source || buffer == nullptr || size <= 0)
        return 0;
    MyString passPhrase;
    bool given = false;
    try {
        given = source(static_cast<wxWindow*>(userData), passPhrase);
    } catch (...) {
        // Never let an exception cross OpenSSL's C frames.
        return 0;
    }
    if (!given || passPhrase.Size() >= static_cast<uint32_t>(size))
        return 0;
    std::memcpy(buffer, passPhrase.GetCString(), passPhrase.Size() + 1);
    return static_cast<int>(passPhrase.Size());
}

bool Rsa::CheckSignature(const Buffer& publicKey, const Buffer& data, const Buffer& signature) {
    Initialise();
    bool valid = false;
    auto pem = OpenPem(publicKey);
    Key key = pem ? RequireRsa(ReadPublicKey(pem.get())) : nullptr;
    DigestContext context(key ? EVP_MD_CTX_new() : nullptr);
    if (context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha1(), nullptr, key.get()) == 1 &&
        EVP_DigestVerifyUpdate(context.get(), Bytes(data), data.GetSize()) == 1)
        valid = EVP_DigestVerifyFinal(context.get(), Bytes(signature), signature.GetSize()) == 1;
    // A failed read or check leaves errors queued on this thread; other OpenSSL users
    // (sockets, downloads) must not see them.
    ERR_clear_error();
    return valid;
}

bool Rsa::ComputeSignature(const Buffer& privateKey, const Buffer& data, Buffer& signature, wxWindow* parent) {
    Initialise();
    bool signedOk = false;
    auto pem = OpenPem(privateKey);
    Key key = pem ? RequireRsa(PEM_read_bio_PrivateKey(pem.get(), nullptr, &Rsa::SslPasswordCallback, parent)) : nullptr;
    DigestContext context(key ? EVP_MD_CTX_new() : nullptr);
    if (context && EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, key.get()) == 1 &&
        EVP_DigestSignUpdate(context.get(), Bytes(data), data.GetSize()) == 1) {
        const int maximum = EVP_PKEY_get_size(key.get());
        std::vector<uint8_t> area(maximum > 0 ? static_cast<size_t>(maximum) : 0);
        size_t length = area.size();
        if (!area.empty() && EVP_DigestSignFinal(context.get(), area.data(), &length) == 1 && length != 0 &&
            length <= area.size()) {
            Buffer result(static_cast<uint32_t>(length));
            result.PushPod(static_cast<uint32_t>(length), area.data());
            signature = result;
            signedOk = true;
        }
    }
    ERR_clear_error();
    return signedOk;
}
