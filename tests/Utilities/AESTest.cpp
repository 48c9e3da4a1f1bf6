#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <mcrypt.h>
#include <string>
#include <vector>

#include "SystemTestSupport.h"
#include "Utilities/Crypto/AES.h"
#include "Utilities/Crypto/ShaUtility.h"

namespace {

using testsupport::ToBuffer;
using testsupport::ToBytes;

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const std::string& bytes) {
    std::string hex;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        hex += pair;
    }
    return hex;
}

std::string Pattern(size_t length, int seed) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += static_cast<char>((i * 31 + static_cast<size_t>(seed) * 17 + 5) % 256);
    return bytes;
}

// The independent Rijndael implementation: libmcrypt's rijndael-256 (32-byte block), ECB,
// on the zero-padded data.
std::string McryptEncrypt(const std::string& plain, const uint8_t* key, int keyLength) {
    std::string padded = plain;
    padded.resize(plain.empty() ? 32 : (plain.size() + 31) / 32 * 32, '\0');
    MCRYPT module = mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr, const_cast<char*>("ecb"), nullptr);
    if (module == MCRYPT_FAILED)
        throw std::runtime_error("rijndael-256 not available");
    std::vector<char> keyCopy(key, key + keyLength);
    if (mcrypt_generic_init(module, keyCopy.data(), keyLength, nullptr) < 0)
        throw std::runtime_error("mcrypt_generic_init failed");
    mcrypt_generic(module, padded.data(), static_cast<int>(padded.size()));
    mcrypt_generic_deinit(module);
    mcrypt_module_close(module);
    return padded;
}

void ExpectAesError(const std::function<void()>& operation, const char* description) {
    try {
        operation();
        ADD_FAILURE() << "no exception, expected " << description;
    } catch (const AES::InternalException& error) {
        EXPECT_STREQ(error.GetClassName().GetCString(), "AES");
        EXPECT_STREQ(error.GetFunctionName().GetCString(), "Unknown");
        EXPECT_STREQ(error.GetDescription().GetCString(), description);
    }
}

// FIPS-197 appendix C: the same cipher with the 16-byte block of AES.
TEST(RijndaelCipher, MatchesFips197WithTheAesBlock) {
    const struct {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    const std::vector<uint8_t> plain = FromHex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        const std::vector<uint8_t> key = FromHex(c.key);
        AES::Internal cipher;
        cipher.MakeKey(key.data(), static_cast<int>(key.size()), 16);
        uint8_t out[16];
        cipher.EncryptBlock(plain.data(), out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), FromHex(c.cipher)) << c.key;
        cipher.DecryptBlock(out, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), plain) << c.key;
    }
}

class RijndaelAgainstMcrypt : public testing::TestWithParam<size_t> {};

TEST_P(RijndaelAgainstMcrypt, RawKeyFormIsRijndael256With256BitKey) {
    const std::string plain = Pattern(GetParam(), 1);
    std::array<uint8_t, 32> key;
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(0xA5 ^ (i * 13));
    const MyString hex = AES::Encrypt(ToBuffer(plain), key.data());
    EXPECT_EQ(std::string(hex.GetCString()), ToHex(McryptEncrypt(plain, key.data(), 32)));
}

TEST_P(RijndaelAgainstMcrypt, KeyTextFormIsRijndael256WithSha1Of192Bits) {
    const std::string plain = Pattern(GetParam(), 2);
    const MyString keyText("cl\xE9 de test %d", 42);
    const Buffer digest = ShaUtility::ComputeBinaryKey(Buffer(keyText));
    uint8_t key[24] = {};
    std::memcpy(key, digest.GetDataPtr(), 20);
    const Buffer cipher = AES::Encrypt256Ecb(ToBuffer(plain), keyText);
    EXPECT_EQ(ToHex(ToBytes(cipher)), ToHex(McryptEncrypt(plain, key, 24)));
}

INSTANTIATE_TEST_SUITE_P(Lengths, RijndaelAgainstMcrypt, testing::Values(0, 1, 31, 32, 33, 100, 256));

TEST(AesKeyText, SizesAndRoundTrip) {
    const struct {
        size_t plain;
        uint32_t cipher;
    } cases[] = {{0, 32}, {1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 96}};
    for (const auto& c : cases) {
        const std::string plain = Pattern(c.plain, 3);
        const Buffer cipher = AES::Encrypt256Ecb(ToBuffer(plain), "secret");
        EXPECT_EQ(cipher.GetSize(), c.cipher) << c.plain;
        std::string expected = plain;
        expected.resize(c.cipher, '\0');
        EXPECT_EQ(ToBytes(AES::Decrypt256Ecb(cipher, "secret")), expected) << c.plain;
        EXPECT_NE(ToBytes(AES::Decrypt256Ecb(cipher, "Secret")), expected) << c.plain;
    }
}

TEST(AesKeyText, PartialFinalBlockIsCompletedWithZeros) {
    const Buffer cipher = AES::Encrypt256Ecb(ToBuffer(Pattern(40, 4)), "k");
    const std::string truncated = ToBytes(cipher).substr(0, 40);
    std::string completed = truncated;
    completed.resize(64, '\0');
    EXPECT_EQ(ToBytes(AES::Decrypt256Ecb(ToBuffer(truncated), "k")),
              ToBytes(AES::Decrypt256Ecb(ToBuffer(completed), "k")));
}

TEST(AesHexForm, TextShapeAndRoundTrip) {
    std::array<uint8_t, 32> key{};
    key[0] = 1;
    for (size_t length : {size_t(0), size_t(10), size_t(32), size_t(33)}) {
        const std::string plain = Pattern(length, 5);
        const MyString hex = AES::Encrypt(ToBuffer(plain), key.data());
        const size_t blocks = length == 0 ? 1 : (length + 31) / 32;
        EXPECT_EQ(hex.Size(), 64 * blocks) << length;
        EXPECT_EQ(std::string(hex.GetCString()).find_first_not_of("0123456789ABCDEF"), std::string::npos);
        std::string expected = plain;
        expected.resize(32 * blocks, '\0');
        EXPECT_EQ(ToBytes(AES::Decrypt(hex, key.data())), expected) << length;
    }
}

TEST(AesHexForm, LowerCaseDigitsEndTheirByte) {
    std::array<uint8_t, 32> key{};
    const MyString hex = AES::Encrypt(ToBuffer("password"), key.data());
    MyString lower = hex;
    lower.ToLower();
    const Buffer plain = AES::Decrypt(hex, key.data());
    EXPECT_EQ(plain.ToString(), MyString("password"));
    EXPECT_NE(ToBytes(AES::Decrypt(lower, key.data())), ToBytes(plain));
}

TEST(AesErrors, EachMisuseHasItsDescription) {
    std::array<uint8_t, 32> key{};
    const MyString blocks64(std::string(64, 'A').c_str());
    ExpectAesError([] { AES::Decrypt256Ecb(Buffer(), "k"); }, "Data not multiple of Block Size");
    ExpectAesError([&] { AES::Decrypt(MyString(std::string(32, 'A').c_str()), key.data()); },
                   "Data not multiple of Block Size");
    ExpectAesError([&] { AES::Decrypt(MyString(), key.data()); }, "Data not multiple of Block Size");
    ExpectAesError([&] { AES::Decrypt(MyString(std::string(96, 'A').c_str()), key.data()); },
                   "Data not multiple of Block Size");
    ExpectAesError([&] { AES::Decrypt(MyString(std::string(65, 'A').c_str()), key.data()); },
                   "Invalid encoded password size");
    ExpectAesError([&] { AES::Decrypt(blocks64, static_cast<const uint8_t*>(nullptr)); }, "Empty key");
    ExpectAesError([] { AES::Encrypt(ToBuffer("x"), static_cast<const uint8_t*>(nullptr)); }, "Empty key");
}

// The key of a key text: the base value, and for every character i and key byte j,
// byte j ^= (character i + i + j) mod 256.
std::array<uint8_t, 32> DerivedKey(const std::string& text, std::array<uint8_t, 32> key) {
    for (size_t i = 0; i < text.size(); ++i)
        for (size_t j = 0; j < 32; ++j)
            key[j] ^= static_cast<uint8_t>((static_cast<unsigned char>(text[i]) + i + j) % 256);
    return key;
}

class AesKeyBase : public testing::Test {
protected:
    void TearDown() override { AES::SetKeyBase(AES::DEFAULT_KEY_BASE); }
};

TEST_F(AesKeyBase, KeyTextIsFoldedIntoTheBaseValue) {
    const Buffer data = ToBuffer(Pattern(50, 6));
    const std::array<uint8_t, 32> base = AES::GetKeyBase();
    EXPECT_EQ(base, AES::DEFAULT_KEY_BASE);
    const struct {
        std::string text;
    } cases[] = {{""}, {"a"}, {"mot de passe"}, {std::string("\xE9\xFF", 2)}};
    for (const auto& c : cases) {
        const std::array<uint8_t, 32> key = DerivedKey(c.text, base);
        EXPECT_EQ(AES::Encrypt(data, MyString("%s", c.text.c_str())), AES::Encrypt(data, key.data())) << c.text;
    }
    EXPECT_NE(AES::Encrypt(data, "ab"), AES::Encrypt(data, "ba"));
}

TEST_F(AesKeyBase, TextsDecodeOnlyUnderTheBaseTheyWereMadeWith) {
    const MyString stored = AES::Encrypt(ToBuffer("token"), "key");
    std::array<uint8_t, 32> other = AES::DEFAULT_KEY_BASE;
    other[7] ^= 0x01;
    AES::SetKeyBase(other);
    EXPECT_NE(AES::Decrypt(stored, "key").ToString(), MyString("token"));
    AES::SetKeyBase(AES::DEFAULT_KEY_BASE);
    EXPECT_EQ(AES::Decrypt(stored, "key").ToString(), MyString("token"));
}

TEST(StoredPassword, LengthsAndRoundTrip) {
    const MyString key("0123456789abcdefghijABCDEFGHIJ0123456789xy");
    const struct {
        std::string text;
        uint32_t stored;
    } cases[] = {{"", 44}, {"x", 44}, {std::string(32, 'p'), 44}, {std::string(40, 'q'), 88}, {std::string(64, 'r'), 88},
                 {"acc\xE8s", 44}};
    for (const auto& c : cases) {
        const MyString text("%s", c.text.c_str());
        const MyString stored = AES::EncodeStoredPassword(text, key);
        EXPECT_EQ(stored.Size(), c.stored) << c.text;
        EXPECT_EQ(AES::DecodeStoredPassword(stored, key), text) << c.text;
    }
}

}  // namespace
