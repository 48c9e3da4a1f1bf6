#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"

namespace SyncTest {

namespace {

PrivateFoldersEnvironment* const kEnvironment = new PrivateFoldersEnvironment("sync-channel-test", {"work"});
[[maybe_unused]] ::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(kEnvironment);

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
    return (kEnvironment->Root() / "work").string();
}

}  // namespace SyncTest
