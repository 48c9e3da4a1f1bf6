// The to-many entry's link step in remote mode (process-wide, hence a program of its own) on
// the test command's PostgreSQL cluster: a single-link relation's row keeps every link when the
// replacement question is answered No, and only the new link on Yes.

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/XToManyTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using namespace xtomanytest;

// Remote mode from the start, before any facade exists.
void EnterRemoteMode(int, char**)
{
    RemoteModeTest::root = MakePrivateFolders("to-many-remote-test");
    UseRemoteDatabase = 1;
}
const bool hooked = guitest::SetStartupHook(&EnterRemoteMode);

class RemoteToManyTest : public RemoteModeTest, protected entrytest::EntryWorld {
protected:
    void SetUp() override
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        StartWorld();
        StoreRelation(kOneToMany, CW::TableRelation::OneToMany);
    }
    void TearDown() override
    {
        StopWorld();
        RemoteModeTest::TearDown();
    }
};

TEST_F(RemoteToManyTest, TheLinkStepAsksThenReplacesTheLinksOfASingleLinkRow)
{
    const DbId other = StoreCard({{entrytest::kName, "Autre"}});
    const DbId third = StoreCard({{entrytest::kName, "Troisieme"}});
    const DbId row = StoreTarget("Visite");
    StoreLink(kOneToMany, other, row);
    StoreLink(kOneToMany, third, row);
    const auto before = LinkEnds(kOneToMany);
    ASSERT_EQ(before.size(), 2u);

    wxTEST_DIALOG(CW::XToManyEntry::OnAddCallback(row, LinkStep(kOneToMany, card, true, true)),
                  wxExpectModal<wxMessageDialog>(wxID_NO).Describe("the replacement question"));
    EXPECT_EQ(LinkEnds(kOneToMany), before);

    wxTEST_DIALOG(CW::XToManyEntry::OnAddCallback(row, LinkStep(kOneToMany, card, true, true)),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("the replacement question"));
    const auto after = LinkEnds(kOneToMany);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].second, before[0].second);
    EXPECT_EQ(CW::ListResultInterface::ResultCollection::IndexKey(
                  ConfigurableWindowRelationDataAccess::GetByTable2(kOneToMany, row).GetElement(0).Table1),
              CW::ListResultInterface::ResultCollection::IndexKey(card));
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\" = 70"), "1");
}

}  // namespace
