// The shell's gate in front of the warning publisher: a recorder stands for the online
// services; the configuration is the real default one in a private folder.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/PublishWarning.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/GlobalSettingsTestSupport.h"

namespace {

// Initialising this constant registers the environment before main starts the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it, and the name is never read again.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateFoldersEnvironment("publish-warning-test"));

struct Sent {
    wxWindow* parent;
    std::string subject;
    std::string text;
};

class PublishWarningTest : public ::testing::Test {
protected:
    // The publisher, UseRemoteDatabase and the settings outlive a single test, so they are put
    // back on both sides of each one.
    void SetUp() override
    {
        globalsettings::ResetRegistry();
        UseRemoteDatabase = 0;
    }
    void TearDown() override
    {
        // The recorder captures this fixture by pointer, so it has to be uninstalled before the
        // fixture is destroyed.
        Application::SetWarningPublisher({});
        UseRemoteDatabase = 0;
        globalsettings::ResetRegistry();
    }
    void InstallRecorder()
    {
        Application::SetWarningPublisher([this](wxWindow* parent, const MyString& subject, const MyString& text) {
            sent.push_back({parent, subject.GetCString(), text.GetCString()});
        });
    }

    std::vector<Sent> sent;
};

TEST_F(PublishWarningTest, SentOnlyWhenOnlineServicesAreConfiguredOrInRemoteMode)
{
    struct Case {
        const char* configured;  // the value of "OnlineService/Configured"; null: no key
        int32_t remote;          // UseRemoteDatabase
        bool sent;
    };
    // In local mode only the exact text "1" lets a warning through: "yes" and "2" count as not
    // configured. With remote at 1 the key no longer matters, so even "0" sends.
    const std::vector<Case> cases = {
        {nullptr, 0, false}, {"0", 0, false}, {"", 0, false}, {"yes", 0, false}, {"2", 0, false},
        {"1", 0, true},      {nullptr, 1, true}, {"0", 1, true}, {"1", 1, true},
    };
    InstallRecorder();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configured ? c.configured : "no key") + (c.remote ? ", remote" : ", local"));
        sent.clear();
        // SetUp runs once for the whole table, so each row clears the settings itself. Otherwise
        // the row {nullptr, 1} would still find the "1" written by the row before it.
        globalsettings::ResetRegistry();
        if (c.configured != nullptr)
            ConfigurationManager::WriteString("OnlineService", "Configured", c.configured);
        UseRemoteDatabase = c.remote;

        Application::PublishWarning(nullptr, "DbSanitize", "Errors found :\n");

        // An assertion that ends the test here, because sent[0] below needs an element.
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0].parent, nullptr);
            EXPECT_EQ(sent[0].subject, "DbSanitize");
            EXPECT_EQ(sent[0].text, "Errors found :\n");
        }
    }
}

TEST_F(PublishWarningTest, WithoutPublisherNothingHappens)
{
    // Opens the gate, so that the call gets as far as the absent publisher instead of stopping at
    // the configuration.
    ConfigurationManager::WriteString("OnlineService", "Configured", "1");
    EXPECT_NO_THROW(Application::PublishWarning(nullptr, "DbSanitize", "text"));
}

TEST_F(PublishWarningTest, InstallingReturnsThePreviousPublisher)
{
    ConfigurationManager::WriteString("OnlineService", "Configured", "1");
    InstallRecorder();
    Application::WarningPublisher_t previous = Application::SetWarningPublisher({});
    Application::PublishWarning(nullptr, "a", "b");
    EXPECT_TRUE(sent.empty()) << "an empty publisher removes the recorder";
    ASSERT_TRUE(previous);
    Application::SetWarningPublisher(previous);
    Application::PublishWarning(nullptr, "a", "b");
    // One, not two: the warning published while no recorder was installed was dropped, not kept
    // for later.
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
