// The shared search cases in remote mode, on the PostgreSQL test cluster: the mode flag is
// process-wide, so this program sets it in its own main.

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Configuration/SearchCases.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

class RemoteSearch : public RemoteModeTest {
protected:
    void TearDown() override
    {
        if (!IsSkipped())
            Admin().Run("DROP TABLE IF EXISTS \"SearchTestAside\"");
        RemoteModeTest::TearDown();
    }
    void BreakTextTable() { Admin().Run("ALTER TABLE \"ConfigurableWindowTableDataText\" RENAME TO \"SearchTestAside\""); }
    void RepairTextTable() { Admin().Run("ALTER TABLE \"SearchTestAside\" RENAME TO \"ConfigurableWindowTableDataText\""); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Remote, SearchCases, ::testing::Types<RemoteSearch>);

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "search-remote-test");
}
