/*
 * Checks the SHA-1, SHA-256 and MD5 helpers against fixed digests. The two SHA classes hash a
 * Buffer in memory, so one table of messages drives both, and the binary SHA-1 key is turned back
 * into hex to compare it with the text form. The MD5 helper hashes files, so its fixture writes
 * each content into a temporary folder first and then also tries a missing file and a folder. Hex
 * comparisons are exact, letter case included.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "SystemTestSupport.h"
#include "Utilities/Crypto/Md5.h"
#include "Utilities/Crypto/Sha2.h"
#include "Utilities/Crypto/ShaUtility.h"

KYL_TEST_REGISTRY_ENVIRONMENT();

namespace {

using testsupport::ToBuffer;

struct DigestCase {
    std::string message;
    const char* sha1;    // upper case, as ShaUtility::ComputeKey writes it
    const char* sha256;  // lower case, as Sha2::ComputeKey writes it
};

// FIPS 180-4 examples, then the padding boundaries (the length field fits in the last block
// up to 55 bytes; from 56 it needs one more block; 64 fills a block exactly).
const DigestCase kDigestCases[] = {
    {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(55, 'a'), "C1C8BBDC22796E28C0E15163D20899B65621D65A",
     "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {std::string(56, 'a'), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699",
     "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {std::string(63, 'a'), "03F09F5B158A7A8CDAD920BDDC29B81C18A551F5",
     "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
    {std::string(64, 'a'), "0098BA824B5C16427BD7A1122A5A442A25EC644D",
     "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string(65, 'a'), "11655326C708D70319BE2610E8A57D9A5B959D3B",
     "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
};

class BufferDigestTest : public testing::TestWithParam<DigestCase> {};

TEST_P(BufferDigestTest, GivesThePublishedDigests) {
    const DigestCase& c = GetParam();
    const Buffer data = ToBuffer(c.message);
    // Wrapping the result in std::string makes the comparison one of text; two plain char pointers
    // would be compared by address.
    EXPECT_EQ(std::string(ShaUtility::ComputeKey(data).GetCString()), c.sha1);
    EXPECT_EQ(std::string(Sha2::ComputeKey(data).GetCString()), c.sha256);

    const Buffer binary = ShaUtility::ComputeBinaryKey(data);
    // Fatal on purpose: with another size the hex comparison below would only repeat the failure
    // less clearly.
    ASSERT_EQ(binary.GetSize(), 20u);
    std::string hex;
    for (uint32_t i = 0; i < binary.GetSize(); ++i) {
        // Two hex digits and the terminator. The zero padding matters: the SHA-1 of 64 'a' starts
        // with byte 0x00, which must give "00" and not "0".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", binary.GetDataPtr()[i]);
        hex += pair;
    }
    EXPECT_EQ(hex, c.sha1);
}

INSTANTIATE_TEST_SUITE_P(Vectors, BufferDigestTest, testing::ValuesIn(kDigestCases));

// One byte is popped before hashing, yet the expected digests stay those of the whole "abc" and
// not of "bc".
TEST(BufferDigest, CoversEveryByteWhateverTheReadPosition) {
    const Buffer data = ToBuffer("abc");
    uint8_t first;
    data.PopPod(1, &first);
    EXPECT_STREQ(ShaUtility::ComputeKey(data).GetCString(), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_STREQ(Sha2::ComputeKey(data).GetCString(),
                 "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

class Md5Test : public testing::Test {
protected:
    // The path is passed as an argument of "%s", not as the format itself, so a percent sign in it
    // stays literal.
    MyString PathOf(const std::string& name) { return MyString("%s", (m_folder / name).c_str()); }
    testsupport::TemporaryFolder m_folder;
};

TEST_F(Md5Test, DigestsFileContents) {
    // The bytes run 3, 10, 17 and so on; as 7 is odd, each run of 256 holds every byte value, zero
    // included. 100000 bytes make six full chunks of 16384 (98304) and a last partial one of 1696.
    std::string large;
    for (int i = 0; i < 100000; ++i)
        large += static_cast<char>((i * 7 + 3) % 256);
    const struct {
        std::string content;
        const char* md5;  // RFC 1321 test suite, then a file of several 16384-byte chunks
    } cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {large, "59f08777fcd1aa2b8e0c8f892cfaae09"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "file" + std::to_string(index++);
        testsupport::WriteBytes(m_folder / name, c.content);
        // The same file is digested twice, once by path and once through what the folder helper's
        // File gives; both must agree with the table.
        EXPECT_STREQ(Md5::ComputeMd5(PathOf(name)).GetCString(), c.md5) << name;
        EXPECT_STREQ(Md5::ComputeMd5(m_folder.File(name)).GetCString(), c.md5) << name;
    }
}

TEST_F(Md5Test, MissingFileGivesNoDigestAndTheDiagnosticLine) {
    const MyString path = PathOf("missing.bin");
    // The capture brackets just the call, and the whole of the captured text is compared, so an
    // additional line would fail the test too.
    testing::internal::CaptureStdout();
    const MyString digest = Md5::ComputeMd5(path);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(digest.IsEmpty());
    EXPECT_EQ(printed, "md5 : fopen of \"" + (m_folder / "missing.bin") + "\" has failed\n");
}

TEST_F(Md5Test, ReadFailureGivesNoDigestRatherThanThatOfThePartRead) {
    // A folder opens for reading but every read fails; its digest is not the empty file's.
    ::mkdir((m_folder / "folder").c_str(), 0700);
    EXPECT_TRUE(Md5::ComputeMd5(PathOf("folder")).IsEmpty());
}

}  // namespace
