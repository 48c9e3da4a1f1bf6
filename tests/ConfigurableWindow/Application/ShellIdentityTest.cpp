// This client's identity at the launch: a cache without one gets the stand-alone identity when
// the online services are off, and the stand-alone identity is given only to a cache that has
// not synchronised under another one.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ConfigurableWindow/src/Application/ApplicationLaunch.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "Utilities/MyException.h"

namespace shellidentitytest {

using namespace shelltest;

void RunSql(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &connection), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(connection);
}

class ShellIdentity : public ShellTest {
protected:
    void Prepare(const std::string& change)
    {
        Install();
        std::ofstream(ApplicationFolder() / "config.txt") << "[General]\nData_Dir=.\n";
        if (!change.empty())
            RunSql(Cache(), change);
    }
};

// ConfigureStandAlone on the stored identities it may meet.
TEST_F(ShellIdentity, TheStandAloneIdentityIsGivenOnlyToAnUnsynchronisedCache)
{
    struct Case {
        const char* name;
        const char* change;
        int64_t clientUniqueId;
        const char* error;  // null: given
        const char* stored;
    };
    const Case cases[] = {
        {"no record", "DELETE FROM TulvoSyncInfo", 0, nullptr, "0|0|-1"},
        {"never synchronised", "UPDATE TulvoSyncInfo SET BackupVersion = -1, ClientUniqueId = -1", 1, nullptr, "0|1|-1"},
        {"stand-alone already", "UPDATE TulvoSyncInfo SET ConfigurableWindowTableTypeLastSyncModifiedTimestamp = 5", 0,
         nullptr, "0|0|-1"},
        {"stand-alone as client 1", "UPDATE TulvoSyncInfo SET ClientUniqueId = 1", 0, nullptr, "0|0|-1"},
        {"synchronised", "UPDATE TulvoSyncInfo SET BackupVersion = 7, ClientUniqueId = 42", 0, "Already synchronised !",
         "7|42|-1"},
        {"another client id", "", 2, "Invalid client unique id", "0|0|-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.change);
        Application::ApplicationLaunch launch(package.information, ApplicationFolder().string());
        ASSERT_EQ(launch.Launch(package.script), Application::ApplicationLaunch::Launched) << launch.Message();
        std::string error;
        try {
            TulvoSynchronize::ConfigureStandAlone(c.clientUniqueId);
        } catch (const MyException& exception) {
            error = exception.GetDescription().GetCString();
        }
        EXPECT_EQ(error, c.error ? c.error : "");
        if (!c.error) {
            EXPECT_EQ(TulvoSynchronize::GetBackupVersion().GetValue(), 0);
            EXPECT_EQ(TulvoSynchronize::GetClientUniqueId().GetValue(), c.clientUniqueId);
            EXPECT_FALSE(launch.NeedsIdentity());
        }
        EXPECT_EQ(Value(Cache(), "SELECT count(*) FROM TulvoSyncInfo"), "1");
        EXPECT_EQ(Value(Cache(), "SELECT BackupVersion || '|' || ClientUniqueId || '|' || "
                                 "ConfigurableWindowTableTypeLastSyncModifiedTimestamp FROM TulvoSyncInfo"),
                  c.stored);
        launch.ReleaseLock();
        Restart();
        std::error_code ignored;
        std::filesystem::remove_all(ApplicationFolder(), ignored);
    }
}

// A cache without an identity starts stand-alone when the online services are off.
TEST_F(ShellIdentity, ACacheWithoutIdentityStartsStandAlone)
{
    Prepare("DELETE FROM TulvoSyncInfo");
    Start();
    ASSERT_NE(started.application, nullptr) << started.status;
    EXPECT_EQ(Value(Cache(), "SELECT BackupVersion || '|' || ClientUniqueId FROM TulvoSyncInfo"), "0|0");
}

}  // namespace shellidentitytest
