// The search result entry in remote mode (process-wide: the lists' remote program) on the
// test command's PostgreSQL cluster, under its X server: the local program's criteria and
// filter search lists the same cards here.

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/SearchResultTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace entrytest;

// The program's start-up hook (one for the program, in the to-many entry's remote tests) puts
// the process in remote mode before any facade exists.

class RemoteSearchResultTest : public RemoteModeTest, protected EntryWorld {
protected:
    void SetUp() override
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        StartWorld();
    }
    void TearDown() override
    {
        StopWorld();
        RemoteModeTest::TearDown();
    }
};

TEST_F(RemoteSearchResultTest, CriteriaCancelIfEmptyAndTheFilter)
{
    searchresulttest::RunCriteriaAndFilterSearch(static_cast<EntryWorld&>(*this));
}

}  // namespace
