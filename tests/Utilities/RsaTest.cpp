#include <gtest/gtest.h>

#include <filesystem>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <string>

#include "SystemTestSupport.h"
#include "Utilities/Crypto/Rsa.h"

namespace {

using testsupport::Quoted;
using testsupport::ReadBytes;
using testsupport::RunTool;
using testsupport::ToBuffer;
using testsupport::ToBytes;
using testsupport::WriteBytes;

// Keys made once with the openssl command: a 2048-bit key in PKCS#8 and in the traditional
// form, its public key (SubjectPublicKeyInfo and PKCS#1), a pass-phrase protected key with
// its public key, and an EC key.
class RsaTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new testsupport::TemporaryFolder;
        const std::string d = s_folder->Path();
        const std::string commands[] = {
            "openssl genrsa -out " + Quoted(d + "/private.pem") + " 2048",
            "openssl rsa -in " + Quoted(d + "/private.pem") + " -pubout -out " + Quoted(d + "/public.pem"),
            "openssl rsa -in " + Quoted(d + "/private.pem") + " -traditional -out " + Quoted(d + "/traditional.pem"),
            "openssl rsa -in " + Quoted(d + "/private.pem") + " -RSAPublicKey_out -out " + Quoted(d + "/pkcs1-public.pem"),
            "openssl genrsa -aes256 -passout pass:s3cret -out " + Quoted(d + "/protected.pem") + " 2048",
            "openssl rsa -in " + Quoted(d + "/protected.pem") + " -passin pass:s3cret -pubout -out " +
                Quoted(d + "/protected-public.pem"),
            "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + Quoted(d + "/ec.pem"),
        };
        for (const std::string& command : commands) {
            std::string output;
            ASSERT_EQ(RunTool(command, &output), 0) << command << "\n" << output;
        }
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    void TearDown() override { Rsa::SetPassPhraseSource({}); }

    static Buffer Key(const std::string& name) { return ToBuffer(ReadBytes(*s_folder / name)); }
    static std::string PathOf(const std::string& name) { return *s_folder / name; }

    static testsupport::TemporaryFolder* s_folder;
};

testsupport::TemporaryFolder* RsaTest::s_folder = nullptr;

TEST_F(RsaTest, SignatureIsModulusLongAndVerifies) {
    for (const std::string& message : {std::string("signed content"), std::string()}) {
        Buffer signature;
        ASSERT_TRUE(Rsa::ComputeSignature(Key("private.pem"), ToBuffer(message), signature)) << message.size();
        EXPECT_EQ(signature.GetSize(), 256u);
        EXPECT_TRUE(Rsa::CheckSignature(Key("public.pem"), ToBuffer(message), signature)) << message.size();
    }
}

TEST_F(RsaTest, SignaturesAgreeWithTheOpensslCommandBothWays) {
    const std::string message = "plug-in image\n\x01\x02";
    WriteBytes(PathOf("data.bin"), message);

    Buffer ours;
    ASSERT_TRUE(Rsa::ComputeSignature(Key("private.pem"), ToBuffer(message), ours));
    WriteBytes(PathOf("ours.sig"), ToBytes(ours));
    std::string output;
    EXPECT_EQ(RunTool("openssl dgst -sha1 -verify " + Quoted(PathOf("public.pem")) + " -signature " +
                          Quoted(PathOf("ours.sig")) + " " + Quoted(PathOf("data.bin")),
                      &output),
              0)
        << output;
    EXPECT_NE(output.find("Verified OK"), std::string::npos);

    ASSERT_EQ(RunTool("openssl dgst -sha1 -sign " + Quoted(PathOf("private.pem")) + " -out " +
                      Quoted(PathOf("theirs.sig")) + " " + Quoted(PathOf("data.bin"))),
              0);
    EXPECT_TRUE(Rsa::CheckSignature(Key("public.pem"), ToBuffer(message), ToBuffer(ReadBytes(PathOf("theirs.sig")))));
}

TEST_F(RsaTest, AnyChangeOrWrongKeyFailsTheCheck) {
    const std::string message = "resource update";
    Buffer signature;
    ASSERT_TRUE(Rsa::ComputeSignature(Key("private.pem"), ToBuffer(message), signature));
    const std::string good = ToBytes(signature);
    std::string otherData = message;
    otherData[3] ^= 0x01;
    std::string otherSignature = good;
    otherSignature[100] ^= 0x80;

    const struct {
        const char* what;
        Buffer key;
        std::string data;
        std::string signature;
    } cases[] = {
        {"one data byte", Key("public.pem"), otherData, good},
        {"one signature byte", Key("public.pem"), message, otherSignature},
        {"short signature", Key("public.pem"), message, good.substr(0, 255)},
        {"empty signature", Key("public.pem"), message, ""},
        {"PKCS#1 public key block", Key("pkcs1-public.pem"), message, good},
        {"private key given", Key("private.pem"), message, good},
        {"damaged key", ToBuffer(ReadBytes(PathOf("public.pem")).substr(0, 200)), message, good},
        {"empty key", Buffer(), message, good},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Rsa::CheckSignature(c.key, ToBuffer(c.data), ToBuffer(c.signature))) << c.what;
    EXPECT_TRUE(Rsa::CheckSignature(Key("public.pem"), ToBuffer(message), signature));
}

TEST_F(RsaTest, SigningReadsRsaPrivateKeysOnlyAndLeavesTheOutputOnFailure) {
    const struct {
        const char* name;
        bool signs;
    } cases[] = {
        {"private.pem", true}, {"traditional.pem", true}, {"public.pem", false}, {"ec.pem", false},
        {"protected.pem", false},  // no pass-phrase source installed
    };
    for (const auto& c : cases) {
        Buffer signature = ToBuffer("unchanged");
        EXPECT_EQ(Rsa::ComputeSignature(Key(c.name), ToBuffer("data"), signature), c.signs) << c.name;
        if (!c.signs) {
            EXPECT_EQ(ToBytes(signature), "unchanged") << c.name;
        }
    }
    Buffer signature = ToBuffer("unchanged");
    EXPECT_FALSE(Rsa::ComputeSignature(Buffer(), ToBuffer("data"), signature));
    EXPECT_FALSE(Rsa::ComputeSignature(ToBuffer("-----BEGIN PRIVATE KEY-----\nnot base64\n"), ToBuffer("data"), signature));
    EXPECT_EQ(ToBytes(signature), "unchanged");
}

TEST_F(RsaTest, KeysNeverPassThroughFiles) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime))
            names.push_back(entry.path().string());
        return names;
    };
    const std::vector<std::string> before = entries();
    Buffer signature;
    Rsa::ComputeSignature(Key("private.pem"), ToBuffer("x"), signature);
    Rsa::ComputeSignature(Buffer(), ToBuffer("x"), signature);
    Rsa::CheckSignature(Key("public.pem"), ToBuffer("x"), signature);
    EXPECT_EQ(entries(), before);
}

TEST_F(RsaTest, ProtectedKeyAsksTheInstalledSource) {
    wxWindow* const parent = reinterpret_cast<wxWindow*>(0x1234);
    const struct {
        const char* what;
        bool answers;
        const char* passPhrase;
        bool signs;
    } cases[] = {
        {"correct pass phrase", true, "s3cret", true},
        {"wrong pass phrase", true, "secret", false},
        {"cancelled", false, "s3cret", false},
    };
    for (const auto& c : cases) {
        int calls = 0;
        wxWindow* seen = nullptr;
        Rsa::SetPassPhraseSource([&](wxWindow* window, MyString& passPhrase) {
            ++calls;
            seen = window;
            passPhrase = MyString("%s", c.passPhrase);
            return c.answers;
        });
        Buffer signature = ToBuffer("unchanged");
        EXPECT_EQ(Rsa::ComputeSignature(Key("protected.pem"), ToBuffer("data"), signature, parent), c.signs) << c.what;
        EXPECT_GE(calls, 1) << c.what;
        EXPECT_EQ(seen, parent) << c.what;
        if (c.signs)
            EXPECT_TRUE(Rsa::CheckSignature(Key("protected-public.pem"), ToBuffer("data"), signature)) << c.what;
        else
            EXPECT_EQ(ToBytes(signature), "unchanged") << c.what;
    }
    // An unprotected key never asks.
    int calls = 0;
    Rsa::SetPassPhraseSource([&](wxWindow*, MyString&) { return ++calls, false; });
    Buffer signature;
    EXPECT_TRUE(Rsa::ComputeSignature(Key("private.pem"), ToBuffer("data"), signature));
    EXPECT_EQ(calls, 0);
}

// OpenSSL offers a 1024-byte area for the pass phrase: one that fills it counts as none.
TEST_F(RsaTest, PassPhraseMustBeShorterThanTheArea) {
    EVP_PKEY* key = nullptr;
    {
        const std::string pem = ReadBytes(PathOf("private.pem"));
        BIO* in = BIO_new_mem_buf(pem.c_str(), -1);
        key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
        BIO_free(in);
    }
    ASSERT_NE(key, nullptr);
    for (const size_t length : {size_t(1023), size_t(1024)}) {
        const std::string passPhrase(length, 'p');
        BIO* out = BIO_new(BIO_s_mem());
        ASSERT_EQ(PEM_write_bio_PrivateKey(out, key, EVP_aes_256_cbc(),
                                           reinterpret_cast<const unsigned char*>(passPhrase.data()),
                                           static_cast<int>(passPhrase.size()), nullptr, nullptr),
                  1);
        char* pem = nullptr;
        const long size = BIO_get_mem_data(out, &pem);
        const Buffer protectedKey = ToBuffer(std::string(pem, static_cast<size_t>(size)));
        BIO_free(out);

        Rsa::SetPassPhraseSource([&](wxWindow*, MyString& given) {
            given = MyString("%s", passPhrase.c_str());
            return true;
        });
        Buffer signature;
        EXPECT_EQ(Rsa::ComputeSignature(protectedKey, ToBuffer("data"), signature), length < 1024) << length;
    }
    EVP_PKEY_free(key);
}

}  // namespace
