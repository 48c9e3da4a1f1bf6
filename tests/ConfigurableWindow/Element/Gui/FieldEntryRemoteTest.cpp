// The field entries in remote mode (process-wide, hence a program of its own) on the test
// command's PostgreSQL cluster, under its X server: the searches of the local program's
// equality tables find the same cards here.

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/DateSearchCases.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/FlagAndNumberSearchCases.h"
#include "tests/ConfigurableWindow/Element/Gui/SearchEqualityCases.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace entrytest;

// Remote mode from the start, before any facade exists.
void EnterRemoteMode(int, char**)
{
    RemoteModeTest::root = MakePrivateFolders("field-entry-remote-test");
    UseRemoteDatabase = 1;
}
const bool hooked = guitest::SetStartupHook(&EnterRemoteMode);

class RemoteEntryTest : public RemoteModeTest, protected EntryWorld {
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

TEST_F(RemoteEntryTest, TextCriteriaFindWhatTheLocalCacheFinds)
{
    RunTextSearchEquality(*this);
}

TEST_F(RemoteEntryTest, APhoneticCriterionWithoutASoundFindsWhatTheLocalCacheFinds)
{
    RunPhoneticSearchEquality(*this);
}

TEST_F(RemoteEntryTest, DateAndHourCriteriaFindWhatTheLocalCacheFinds)
{
    RunDateSearchEquality(static_cast<EntryWorld&>(*this));
}

TEST_F(RemoteEntryTest, FlagBitAndNumberCriteriaFindWhatTheLocalCacheFinds)
{
    RunFlagAndNumberSearchEquality<EntryWorld>(*this, card);
}

}  // namespace
