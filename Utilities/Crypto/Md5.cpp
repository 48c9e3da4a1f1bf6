#include "Utilities/Crypto/Md5.h"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>

#include "Utilities/Crypto/Digest.h"
#include "Utilities/Platform/SystemPath.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

MyString Md5::ComputeMd5(const MyString& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(Platform::ToSystemPath(path).c_str(), "rb"));
    if (!file) {
        std::printf("md5 : fopen of \"%s\" has failed\n", Platform::ToSystemPath(path).c_str());
        return MyString();
    }
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return MyString();
    unsigned char chunk[16384];
    for (;;) {
        const size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
        if (count == 0)
            break;
        if (EVP_DigestUpdate(context.get(), chunk, count) != 1)
            return MyString();
    }
    // A digest of the bytes read before a read error would pass for the file's.
    if (std::ferror(file.get()))
        return MyString();
    unsigned char digest[16];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1 || length != sizeof digest)
        return MyString();
    return Crypto::ToHex(digest, sizeof digest, false);
}

MyString Md5::ComputeMd5(const MyFileSystemAccess::FileName_t& file) {
    return ComputeMd5(MyFileSystemAccess::GetFullName(file));
}
