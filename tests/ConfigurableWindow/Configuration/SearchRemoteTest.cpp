// The shared search cases in remote mode, on the PostgreSQL test cluster: the mode flag is
// process-wide, so this program sets it in its own main.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Configuration/SearchCases.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/RemoteTableTestSupport.h"

namespace {

std::filesystem::path root;
int dataCounter = 0;

// Remote mode; the facades' builders also open a local cache, in a data directory of the
// test's own.
class RemoteSearch : public RemoteTableTest {
protected:
    void SetUp() override
    {
        RemoteTableTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        const std::filesystem::path data = root / ("data-" + std::to_string(dataCounter++));
        std::filesystem::create_directories(data);
        ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", data.c_str()));
    }
    void TearDown() override
    {
        if (!IsSkipped())
            Admin().Run("DROP TABLE IF EXISTS \"SearchTestAside\"");
        RemoteTableTest::TearDown();
        SQLiteDataBase::ReleaseAllInstances();
    }
    void BreakTextTable() { Admin().Run("ALTER TABLE \"ConfigurableWindowTableDataText\" RENAME TO \"SearchTestAside\""); }
    void RepairTextTable() { Admin().Run("ALTER TABLE \"SearchTestAside\" RENAME TO \"ConfigurableWindowTableDataText\""); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Remote, SearchCases, ::testing::Types<RemoteSearch>);

int main(int argc, char** argv)
{
    root = MakePrivateFolders("search-remote-test");
    if (root.empty())
        return 1;
    UseRemoteDatabase = 1;
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
