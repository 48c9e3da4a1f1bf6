// OpenSSL through its lazy stubs, in a program that links nothing else of it: the library is
// loaded by the first call, and the stubs hand every kind of argument on unchanged.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Utilities/Platform/LazyLibrary.h"

namespace {

bool Loaded(const char* soname)
{
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr) != 1)
        return "failed";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// First in the file: run alone (as the test command runs each case) or first, nothing of
// this process has called the library before.
TEST(LazyLibrary, TheLibraryIsLoadedByItsFirstCall)
{
    EXPECT_FALSE(Loaded("libcrypto.so.3"));
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_TRUE(Loaded("libcrypto.so.3"));
    EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(LazyLibrary, VariadicCallsKeepTheirIntegerAndVectorArguments)
{
    char text[64];
    const int length = BIO_snprintf(text, sizeof text, "%s|%d|%.3f|%ld|%.2f|%c", "lazy", -42, 2.5,
                                    1234567890123L, -0.75, 'z');
    EXPECT_STREQ(text, "lazy|-42|2.500|1234567890123|-0.75|z");
    EXPECT_EQ(length, static_cast<int>(std::string(text).size()));
}

TEST(LazyLibrary, ConcurrentFirstCallsAllReachTheFunction)
{
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<unsigned long> versions(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            versions[i] = OpenSSL_version_num();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (unsigned long version : versions)
        EXPECT_EQ(version, versions.front());
    EXPECT_GE(versions.front(), 0x30000000UL);
}

TEST(LazyLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProcessSayingWhich)
{
    const uint32_t offsets[] = {0};
    void* slots[] = {nullptr};
    LazyLibrary absent{"libkyl-absent.so.1", "f", offsets, slots, nullptr};
    EXPECT_DEATH(kyl_lazy_library_bind(&absent, 0), "Cannot load libkyl-absent\\.so\\.1: ");
    LazyLibrary crypto{"libcrypto.so.3", "kyl_no_such_function", offsets, slots, nullptr};
    EXPECT_DEATH(kyl_lazy_library_bind(&crypto, 0), "Cannot bind libcrypto\\.so\\.3, kyl_no_such_function: ");
}

}  // namespace
