// The one-partner pickers across a save that is rolled back after their links were written: a
// new card with a one-to-X pick parked and a zero-or-one pick that saves the card at once. The
// pickers must show what is stored plus the picks still pending, and the next save must write
// both picks.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/OnePartnerTestSupport.h"

namespace onepartnertest {
namespace {

using Text = CW::OneToXEntry::OneToXEntryText;
using Optional = CW::ZeroOrOneToXEntry;

class RolledBackPick : public OnePartnerTest {
protected:
    // A card window with a one-to-X text entry on kManager, then a zero-or-one entry on kGroup.
    void OpenBoth()
    {
        TextSection manager;
        manager.display = NameAlong(Backward(kManager));
        AddLink(CW::TableLinkElement::OneToXTxtType, kManager, Blob("Responsable", manager.Write()));
        TextSection group;
        group.display = NameOfTarget(kTargets);
        ConfigurableWindowTableLinkEntryAccess row;
        row.SetWindowEntryID(ordinaryView);
        row.SetParentGUISizerID(DbId(DbId::NEW_ID));
        row.SetTableLinkEntryType(CW::TableLinkElement::ZeroOrOneToXType);
        row.SetFieldRelationPath(CW::RelationPath());
        row.SetFieldRelationId(kGroup);
        row.SetDisplayOrder(Int32(200));
        row.SetDisplayData(Blob("Groupe", group.Write()));
        row.Save(true);
        groupRow = row.GetConfigurableWindowTableLinkEntryID();
        ASSERT_NE(Open(entrytest::kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    }
    // The zero-or-one entry's row goes with the window.
    void CloseBoth()
    {
        Close();
        ConfigurableWindowTableLinkEntryAccess(groupRow, false).Remove();
    }

    DbId groupRow;
};

// Heard on the links: what was announced, and (when armed) a failure once the group's link
// is announced added, as a listener of another window may fail.
struct LinkListener {
    bool failOnGroup = false;
    std::vector<std::string> heard;

    static void Heard(void* data, void* self)
    {
        auto& listener = *static_cast<LinkListener*>(self);
        const auto& change = *static_cast<const ConfigurableWindowRelationDataAccess::CallbackData_t*>(data);
        DbId row = change.Id;
        const bool group = change.Kind == 0 && ConfigurableWindowRelationDataAccess::GetRelationId(row) == kGroup;
        listener.heard.push_back(std::to_string(change.Kind) + (group ? "g" : ""));
        if (group && listener.failOnGroup) {
            listener.failOnGroup = false;
            throw MyException("RolledBackPick", "Heard", "failed by the test");
        }
    }
};

// Mended: after the rollback the one-to-X entry took its pick as stored and the zero-or-one
// entry showed a link row that was gone as stored: the next save wrote neither link.
TEST_F(RolledBackPick, BothPicksStayPendingAndTheNextSaveWritesThem)
{
    struct Case {
        const char* name;
        bool refusedByTheDatabase;  // else a listener fails once the group's link is stored
    };
    for (const Case& c : {Case{"the database refuses the group's link", true},
                          Case{"a listener fails on the group's link", false}}) {
        SCOPED_TRACE(c.name);
        OpenBoth();
        std::vector<Text*> texts = All<Text>();
        std::vector<Optional*> optionals = All<Optional>();
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_EQ(optionals.size(), 1u);
        Text& manager = *texts.front();
        Optional& group = *optionals.front();
        const size_t cards = Count(entrytest::kCards);

        manager.OnTargetWindowChanged(manager.ChangeTargetWindow(targets[3]));
        EXPECT_EQ(manager.GetValue().ToStdString(), "Charlie");

        LinkListener listener;
        listener.failOnGroup = !c.refusedByTheDatabase;
        if (c.refusedByTheDatabase)
            Run("CREATE TEMP TRIGGER RefuseGroup BEFORE INSERT ON ConfigurableWindowRelationData WHEN NEW.RelationId "
                "= " + std::to_string(kGroup.Val()) + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
        const uint32_t number = ConfigurableWindowRelationDataAccess::RegisterClassCallback(&LinkListener::Heard, &listener);
        // The pick saves the new card first, in one save with the parked pick; its failure is
        // reported in the save's box, once, and nothing raises.
        {
            dialoganswers::CountModals boxes;
            group.OnTargetWindowChanged(group.ChangeTargetWindow(targets[4]));
            EXPECT_EQ(boxes.count, 1);
        }
        ConfigurableWindowRelationDataAccess::UnregisterClassCallback(number);
        Run("DROP TRIGGER IF EXISTS RefuseGroup");
        // The manager's link was written (and announced) before the failure, then withdrawn.
        ASSERT_FALSE(listener.heard.empty());
        EXPECT_EQ(listener.heard.front(), "0");
        EXPECT_EQ(listener.heard.back(), "3");

        // Nothing stored; the screen shows both picks, pending.
        EXPECT_EQ(Count(entrytest::kCards), cards);
        EXPECT_EQ(Links(kManager), std::vector<std::string>());
        EXPECT_EQ(Links(kGroup), std::vector<std::string>());
        EXPECT_EQ(opened->GetDataAccessor(CW::RelationPath(), entrytest::kCards).GetConfigurableWindowData(),
                  DbId(DbId::NEW_ID));
        EXPECT_EQ(manager.GetValue().ToStdString(), "Charlie");
        EXPECT_TRUE(manager.OneToManyFromSelectorIsModified());
        EXPECT_EQ(group.GetValue().ToStdString(), "Bravo");
        EXPECT_TRUE(group.IsPartnerModified());
        EXPECT_TRUE(group.GetCurrentTargetWindow() == targets[4]);

        // The next save writes the card with both links.
        ASSERT_TRUE(opened->Save(true));
        const DbId saved = opened->GetDataAccessor(CW::RelationPath(), entrytest::kCards).GetConfigurableWindowData();
        ASSERT_GE(saved.GetId(), 0);
        EXPECT_EQ(Count(entrytest::kCards), cards + 1);
        EXPECT_EQ(Links(kManager), (std::vector<std::string>{"Charlie-"}));
        EXPECT_EQ(Links(kGroup), (std::vector<std::string>{"Bravo-"}));
        EXPECT_FALSE(manager.OneToManyFromSelectorIsModified());
        EXPECT_EQ(group.GetValue().ToStdString(), "Bravo");
        EXPECT_GE(group.GetLinkRow().GetId(), 0);
        CloseBoth();
        for (const CW::RelationId& relation : {kManager, kGroup}) {
            const auto rows = ConfigurableWindowRelationDataAccess::GetAll(relation);
            for (uint32_t i = 0; i < rows.GetSize(); ++i)
                ConfigurableWindowRelationDataAccess(rows.GetElement(i).Id).Remove();
        }
    }
}

// After a save whose answer was lost, found stored since with the links its transaction
// wrote: both picks, pending as the rollback left them, count as stored, and the next save
// writes no link again.
TEST_F(RolledBackPick, PicksFoundStoredCountAsStored)
{
    OpenBoth();
    std::vector<Text*> texts = All<Text>();
    std::vector<Optional*> optionals = All<Optional>();
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(optionals.size(), 1u);
    Text& manager = *texts.front();
    Optional& group = *optionals.front();
    manager.OnTargetWindowChanged(manager.ChangeTargetWindow(targets[3]));
    // The group's pick saves the card at once; refused, it stays pending.
    Run("CREATE TEMP TRIGGER RefuseGroup BEFORE INSERT ON ConfigurableWindowRelationData WHEN NEW.RelationId = " +
        std::to_string(kGroup.Val()) + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    {
        dialoganswers::CountModals boxes;
        group.OnTargetWindowChanged(group.ChangeTargetWindow(targets[4]));
        EXPECT_EQ(boxes.count, 1);
    }
    Run("DROP TRIGGER IF EXISTS RefuseGroup");
    ASSERT_TRUE(group.IsPartnerModified());
    ASSERT_TRUE(manager.OneToManyFromSelectorIsModified());

    // The rows the lost transaction stored; its notices withdrawn, the picks pending again.
    CW::SelectedEntryWindow& view = *opened->GetSelectedEntryWindow();
    view.KeepOneToManyFromSelector();
    ConfigurableWindowDataAccess& card = opened->GetDataAccessor(CW::RelationPath(), entrytest::kCards);
    card.Save(true, false, ConfigurableWindowDataAccess::Gate::Passed);
    const DbId saved = card.GetConfigurableWindowData();
    ASSERT_GE(saved.GetId(), 0);
    Link(kManager, targets[3], saved);
    const DbId groupLink = Link(kGroup, targets[4], saved);
    view.RestoreOneToManyFromSelector();
    ASSERT_TRUE(group.IsPartnerModified());

    view.TakeStoredOneToManyFromSelector();
    EXPECT_FALSE(manager.OneToManyFromSelectorIsModified());
    EXPECT_FALSE(group.IsPartnerModified());
    EXPECT_TRUE(group.GetLinkRow() == groupLink);
    ASSERT_TRUE(opened->Save(true));
    EXPECT_EQ(Links(kManager), (std::vector<std::string>{"Charlie-"}));
    EXPECT_EQ(Links(kGroup), (std::vector<std::string>{"Bravo-"}));
    CloseBoth();
    for (const CW::RelationId& relation : {kManager, kGroup}) {
        const auto rows = ConfigurableWindowRelationDataAccess::GetAll(relation);
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            ConfigurableWindowRelationDataAccess(rows.GetElement(i).Id).Remove();
    }
}

}  // namespace
}  // namespace onepartnertest
