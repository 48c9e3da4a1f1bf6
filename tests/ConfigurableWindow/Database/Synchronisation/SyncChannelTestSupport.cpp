#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Utilities/MyStaticInitialisator.h"

namespace SyncTest {

namespace {

class ChannelEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sync-channel-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* variable : {"KYL_HOME", "HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
            const std::filesystem::path folder = root / variable;
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            setenv(variable, folder.c_str(), 1);
        }
        std::filesystem::create_directories(root / "work");
        registry = std::make_unique<MyStaticInitialisator>();
    }
    void TearDown() override
    {
        registry.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static inline std::filesystem::path root;

private:
    std::unique_ptr<MyStaticInitialisator> registry;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ChannelEnvironment);

}  // namespace

const TestCertificate& Trusted()
{
    static const TestCertificate certificate("Sync test server", {"localhost"}, {"127.0.0.1"});
    return certificate;
}

const TestCertificate& OtherHost()
{
    static const TestCertificate certificate("Another server", {"elsewhere.invalid"}, {});
    return certificate;
}

const TestCertificate& Untrusted()
{
    static const TestCertificate certificate("Sync test server", {"localhost"}, {"127.0.0.1"});
    return certificate;
}

const std::string& TrustFile()
{
    static const std::string path = [] {
        const std::string file = WorkFolder() + "/trusted.pem";
        WriteTrustFile(file, {&Trusted(), &OtherHost()});
        return file;
    }();
    return path;
}

std::string WorkFolder()
{
    return (ChannelEnvironment::root / "work").string();
}

}  // namespace SyncTest
