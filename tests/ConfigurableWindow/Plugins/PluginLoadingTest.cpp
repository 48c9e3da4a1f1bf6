// The loader on real containers: zip archives written by MyZipUtility, libraries built by the
// test build, keys and signatures made by the openssl command.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyZipUtility.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"

namespace {

using ConfigurableWindow::PluginId;
using ConfigurableWindow::PluginManager;
namespace fs = std::filesystem;

PrivateFoldersEnvironment* const kPluginEnvironment = new PrivateFoldersEnvironment("plugin-loading-test");
[[maybe_unused]] ::testing::Environment* const kPluginEnvironmentRegistered =
    ::testing::AddGlobalTestEnvironment(kPluginEnvironment);

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

Buffer ToBuffer(const std::string& bytes)
{
    Buffer buffer(100u);
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

bool RunCommand(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

int Loads()
{
    const char* loads = std::getenv("KYL_TEST_PLUGIN_LOADS");
    return loads != nullptr ? std::atoi(loads) : 0;
}

// A throwaway RSA key pair in a folder of the test's own, and containers signed with it.
class PluginLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kPluginEnvironment->Root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        ASSERT_TRUE(MakeKey("key")) << "openssl cannot make a key";
        publicKey = ToBuffer(ReadBytes(folder / "key.pub"));
    }

    bool MakeKey(const std::string& name)
    {
        const fs::path key = folder / name;
        return RunCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out '" + key.string() + ".pem'") &&
               RunCommand("openssl pkey -in '" + key.string() + ".pem' -pubout -out '" + key.string() + ".pub'");
    }

    // The detached signature of `library` under the key `key`, as the openssl command makes it.
    std::string Sign(const std::string& library, const std::string& key = "key")
    {
        const fs::path data = folder / "to-sign";
        const fs::path signature = folder / "signature";
        WriteBytes(data, library);
        EXPECT_TRUE(RunCommand("openssl dgst -sha1 -sign '" + (folder / (key + ".pem")).string() + "' -out '" +
                        signature.string() + "' '" + data.string() + "'"));
        return ReadBytes(signature);
    }

    // A container holding `entries` (name, bytes) in that order.
    Buffer Container(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const fs::path archive = folder / "container.zip";
        {
            MyZipUtility zip(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())), MyZipUtility::WriteMode);
            int index = 0;
            for (const auto& [name, bytes] : entries) {
                const fs::path file = folder / ("entry-" + std::to_string(index++));
                WriteBytes(file, bytes);
                EXPECT_TRUE(zip.AddToZip(MyString("%s", name.c_str()),
                                         MyFileSystemAccess::GetFileName(MyString("%s", file.c_str()))));
            }
            zip.Close();
        }
        return ToBuffer(ReadBytes(archive));
    }

    fs::path folder;
    Buffer publicKey;
};

TEST_F(PluginLoadingTest, ASignedPluginLoadsOnceAndStartsOnce)
{
    const std::string library = ReadBytes(KYL_STARTING_TEST_PLUGIN);
    ASSERT_FALSE(library.empty());
    const Buffer container = Container({{"starting.so", library}, {"starting.so.sig", Sign(library)}});
    const int before = Loads();

    EXPECT_EQ(PluginManager::LoadPlugins(container, publicKey), 1u);
    EXPECT_EQ(Loads(), before + 1);
    EXPECT_FALSE(PluginManager::IsPluginRunning(PluginId::From(42))) << "loaded is not yet running";
    EXPECT_EQ(PluginManager::LoadPlugins(container, publicKey), 0u) << "a second load of the same plug-in";
    EXPECT_EQ(Loads(), before + 1);

    EXPECT_EQ(PluginManager::ActivatePlugins(), 1u);
    EXPECT_EQ(PluginManager::ActivatePlugins(), 0u);
    ASSERT_TRUE(PluginManager::IsPluginRunning(PluginId::From(42)));
    auto activations = reinterpret_cast<int (*)()>(PluginManager::GetPluginSymbol(PluginId::From(42), 1));
    ASSERT_NE(activations, nullptr);
    EXPECT_EQ(activations(), 1);
    auto identifier = reinterpret_cast<uint32_t (*)()>(PluginManager::GetPluginSymbol(PluginId::From(42), 2));
    ASSERT_NE(identifier, nullptr);
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(identifier())) << "its identifier is a slot of the registry";
    EXPECT_EQ(PluginManager::GetPluginSymbol(PluginId::From(42), 9), nullptr);
}

TEST_F(PluginLoadingTest, NothingUnsignedOrAlteredIsEverMapped)
{
    const std::string library = ReadBytes(KYL_STARTING_TEST_PLUGIN);
    ASSERT_TRUE(MakeKey("other"));
    std::string altered = library;
    altered[altered.size() / 2] ^= 0x01;
    const std::string signature = Sign(library);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const std::vector<Case> cases = {
        {"a library changed after signing", {{"altered.so", altered}, {"altered.so.sig", signature}}},
        {"a signature of another key", {{"foreign.so", library}, {"foreign.so.sig", Sign(library, "other")}}},
        {"a signature cut short", {{"short.so", library}, {"short.so.sig", signature.substr(0, 255)}}},
        {"an empty signature", {{"empty.so", library}, {"empty.so.sig", ""}}},
        {"no signature", {{"unsigned.so", library}}},
        {"a signature of another entry", {{"first.so", library}, {"second.so.sig", signature}}},
        {"an entry in a folder", {{"lib/nested.so", library}, {"lib/nested.so.sig", signature}}},
        {"a library not ending in .so", {{"plain.bin", library}, {"plain.bin.sig", signature}}},
    };
    const int before = Loads();
    for (const Case& c : cases)
        EXPECT_EQ(PluginManager::LoadPlugins(Container(c.entries), publicKey), 0u) << c.what;
    EXPECT_EQ(PluginManager::LoadPlugins(ToBuffer("not an archive at all"), publicKey), 0u);
    EXPECT_EQ(PluginManager::LoadPlugins(Buffer(100u), publicKey), 0u) << "an empty container";
    EXPECT_EQ(PluginManager::LoadPlugins(Container({{"good.so", library}, {"good.so.sig", signature}}), Buffer(100u)),
              0u)
        << "no key";
    EXPECT_EQ(Loads(), before) << "none of them was mapped";
    EXPECT_EQ(PluginManager::ActivatePlugins(), 0u);
}

TEST_F(PluginLoadingTest, ACutArchiveLoadsNothing)
{
    const std::string library = ReadBytes(KYL_STARTING_TEST_PLUGIN);
    const std::string signature = Sign(library);
    const Buffer whole = Container({{"early.so", library}, {"early.so.sig", signature}, {"late.so", library},
                                    {"late.so.sig", signature}});
    // Cut inside the third entry, just after its name: even the complete first pair is not used.
    const std::string bytes(reinterpret_cast<const char*>(whole.GetDataPtr()), whole.GetSize());
    const size_t third = bytes.find("late.so");
    ASSERT_NE(third, std::string::npos);
    const uint32_t cut = static_cast<uint32_t>(third + 40);
    ASSERT_LT(cut, whole.GetSize());
    Buffer damaged(100u);
    damaged.PushPod(cut, whole.GetDataPtr());
    const int before = Loads();
    EXPECT_EQ(PluginManager::LoadPlugins(damaged, publicKey), 0u);
    EXPECT_EQ(Loads(), before);
}

// The entries of a container are bounded together as a restored backup's are: two of 10 MiB
// of zeros, each well under the bound of one entry, pass it in all, and nothing is used.
TEST_F(PluginLoadingTest, AContainerPastItsBoundInAllLoadsNothing)
{
    const std::string library = ReadBytes(KYL_STARTING_TEST_PLUGIN);
    const std::string zeros(10 << 20, '\0');
    const Buffer container = Container({{"starting.so", library}, {"starting.so.sig", Sign(library)},
                                        {"padding-a.so", zeros}, {"padding-b.so", zeros}});
    const int before = Loads();
    EXPECT_EQ(PluginManager::LoadPlugins(container, publicKey), 0u);
    EXPECT_EQ(Loads(), before);
}

TEST_F(PluginLoadingTest, APluginThatRefusesStaysStopped)
{
    const std::string refusing = ReadBytes(KYL_REFUSING_TEST_PLUGIN);
    EXPECT_EQ(PluginManager::LoadPlugins(Container({{"refusing.so", refusing}, {"refusing.so.sig", Sign(refusing)}}),
                                         publicKey),
              1u);
    EXPECT_EQ(PluginManager::ActivatePlugins(), 0u);
    EXPECT_FALSE(PluginManager::IsPluginRunning(PluginId::From(43)));
}

TEST_F(PluginLoadingTest, TheKeyComesFromTheSettingElseFromTheProgram)
{
    Buffer key;
    EXPECT_FALSE(PluginManager::GetPluginPublicKey(key)) << "this program carries no key and none is set";
    EXPECT_EQ(PluginManager::LoadEmbeddedPlugins(), 0u) << "this program carries no container";

    ConfigurationManager::WriteString("General", "PluginPublicKey", MyString("%s", (folder / "key.pub").c_str()));
    ASSERT_TRUE(PluginManager::GetPluginPublicKey(key));
    EXPECT_EQ(key, publicKey);

    ConfigurationManager::WriteString("General", "PluginPublicKey", MyString("%s", (folder / "missing.pub").c_str()));
    Buffer untouched = ToBuffer("before");
    EXPECT_FALSE(PluginManager::GetPluginPublicKey(untouched));
    EXPECT_EQ(untouched, ToBuffer("before"));
}

}  // namespace
