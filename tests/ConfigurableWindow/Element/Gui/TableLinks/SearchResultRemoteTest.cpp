// The search result entry in remote mode (process-wide: the lists' remote program) on the
// test command's PostgreSQL cluster, under its X server: the local program's criteria and
// filter search lists the same cards here, and a deletion the server refuses keeps every
// typed edit as the local one does.

#include <string>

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

// Mended: the removal gave the card's typed edits up before it ran, and a refused removal left
// the card stored without them.
TEST_F(RemoteSearchResultTest, ARefusedSupprimerKeepsEveryTypedEditPending)
{
    if (IsSkipped())
        return;
    searchresulttest::RemovalRefusal database;
    database.refuse = [this] {
        Admin().Run("CREATE FUNCTION refuse_removal() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION "
                    "'refused by the test'; END$$");
        Admin().Run("CREATE TRIGGER refuse_removal BEFORE DELETE ON \"ConfigurableWindowTableData\" FOR EACH ROW "
                    "EXECUTE FUNCTION refuse_removal()");
    };
    database.accept = [this] { Admin().Run("DROP TRIGGER refuse_removal ON \"ConfigurableWindowTableData\""); };
    database.storedName = [this](const DbId& card) {
        const std::string id = std::to_string(card.GetId());
        if (One("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"entry_id\" = " + id) != "1")
            return std::string("<gone>");
        return One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                   id + " AND \"SubTableId\" = 0");
    };
    searchresulttest::RunRefusedRemovalKeepsTheTyping(static_cast<EntryWorld&>(*this), database);
}

}  // namespace
