#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/RemoteTableTestSupport.h"

// A suite in remote mode on the PostgreSQL test cluster. The facades' builders still open a
// local cache (and the history file) in the data directory, so every test gets a data directory
// of its own under the program's private root; the registered SQLite databases are released
// and the working directory is put back after each test. Needs RemoteModeMain as the
// program's main.
class RemoteModeTest : public RemoteTableTest {
public:
    // The program's private root, made by RemoteModeMain.
    static inline std::filesystem::path root;

protected:
    void SetUp() override
    {
        RemoteTableTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        savedDirectory = std::filesystem::current_path();
        data = root / ("data-" + std::to_string(dataCounter++));
        std::filesystem::create_directories(data);
        ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", data.c_str()));
    }
    void TearDown() override
    {
        RemoteTableTest::TearDown();
        SQLiteDataBase::ReleaseAllInstances();
        if (!savedDirectory.empty())
            std::filesystem::current_path(savedDirectory);
    }

    // The one value `sql` reads on the server, or "<no single value>".
    std::string One(const std::string& sql)
    {
        const auto rows = Admin().Rows(sql);
        return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : std::string("<no single value>");
    }

    // The test's data directory (empty when the test was skipped).
    std::filesystem::path data;

private:
    static inline int dataCounter = 0;
    std::filesystem::path savedDirectory;
};

// RemoteModeTest with the toolkit's base library initialised for each test, for the history
// that the record classes keep in the local history file (its cache's timer).
class RemoteModeToolkitTest : public RemoteModeTest {
protected:
    void SetUp() override
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        toolkit = std::make_unique<wxInitializer>();
    }
    void TearDown() override
    {
        RemoteModeTest::TearDown();
        toolkit.reset();
    }

private:
    std::unique_ptr<wxInitializer> toolkit;
};

// The main of a remote-mode test program: private folders "<prefix>.XXXXXX" for the settings
// and the data directories (none for a listing of the cases), the process-wide mode flag set
// before any facade exists, the folders removed at the end.
inline int RemoteModeMain(int argc, char** argv, const char* prefix)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    RemoteModeTest::root = MakePrivateFolders(prefix);
    if (RemoteModeTest::root.empty())
        return 1;
    UseRemoteDatabase = 1;
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(RemoteModeTest::root, ignored);
    return status;
}
