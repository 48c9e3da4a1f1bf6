// The value list editor in remote mode (process-wide, hence a program of its own) on the test
// command's PostgreSQL cluster: the reference count runs there, on the quoted remote names; a
// removal with the server cut through a relay.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/TableConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Configurator/RemoteDesignCut.h"
#include "tests/ConfigurableWindow/Configurator/RemoteDesignTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;
using namespace designdialogs;

const TableId kTable = TableId::From(3);
const SubTableId kSub = SubTableId::From(0);
const SubTableIndex kSlot = SubTableIndex::From(0);

remotedesign::TableType Consultations()
{
    using ConfiguredTableTypes::Bank;
    using ConfiguredTableTypes::Layout;
    return {3, "Consultations", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{}},
            {{Configuration::TableStorageType, 0, 0, "Type", Configuration::TableFieldType}}};
}

DbId AddEntry(const char* name, int32_t order)
{
    return StoreListEntry(3, 0, 0, name, order);
}

// The field's entries as the program reads them, "name:order" in order.
Texts Stored()
{
    Texts texts;
    const auto entries = ConfigurableWindowTableContentAccess::GetAll(kTable, kSub, kSlot);
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        texts.push_back(std::string(entries.GetElement(i).Name.GetCString()) + ":" +
                        std::to_string(entries.GetElement(i).DisplayOrder.GetValue()));
    return texts;
}

class RemoteValueList : public remotedesign::RemoteDesignTest {
protected:
    void SetUp() override { SetUpWith({Consultations()}); }
    static void RemoveRow(int row, const dialoganswers::Answer& answer)
    {
        wxTEST_DIALOG(TableConfigurator::EditTableContent(nullptr, kTable, kSub, kSlot, MyString("%s", "Types")),
                      dialoganswers::Drive<TableConfigurator>([row](TableConfigurator* dialog) {
                          SelectRows(dialog, {row});
                          Tool(dialog, TableConfigurator::RemoveToolId());
                          return wxID_OK;
                      }),
                      answer);
    }
};

TEST_F(RemoteValueList, AReferencedEntryIsRefusedAndAFreeOneRemoved)
{
    AddEntry("A", 0);
    const DbId used = AddEntry("B", 1);
    AddEntry("C", 2);
    DbId identity = used;
    ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(identity);
    Admin().Run("INSERT INTO \"ConfigurableWindowTableDataTable\" (\"TableId\", \"SubTableId\", \"TableEntries_0_BV\", "
                "\"TableEntries_0_CID\", \"TableEntries_0_CEID\") VALUES (3, 0, " +
                std::to_string(identity.GetBackupVersion()) + ", " + std::to_string(identity.GetClientID()) + ", " +
                std::to_string(identity.GetLocalId()) + ")");
    EXPECT_EQ(TableConfigurator::CountReferences(kTable, kSub, kSlot, used), 1);

    std::vector<std::string> messages;
    RemoveRow(1, dialoganswers::Answer(wxID_OK, &messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Des donnees encodees font reference a cet element !", 0), 0u);
    EXPECT_EQ(Stored(), (Texts{"A:0", "B:1", "C:2"}));

    RemoveRow(0, dialoganswers::Answer(wxID_YES));
    EXPECT_EQ(Stored(), (Texts{"B:0", "C:1"}));
}

// The editor's program reaching the server through a relay the test can cut.
class RemoteValueListCut : public remotedesign::RemoteDesignCut {
protected:
    void SetUp() override { SetUpThroughRelay({Consultations()}); }
};

// Mended: the removal was stored alone and the entries after it renumbered one save at a time,
// so a server lost on the way left a gap in the stored order (the first entries shown out of
// place) and its error went to the event loop's box. Now the removal and the renumbering are
// stored together or not at all, under the save's box: "Reessayer" where nothing can have been
// stored, none after a COMMIT whose answer was lost. The list shown changes only once stored.
TEST_F(RemoteValueListCut, ARemovalCutOnTheWayStoresAllOrNothingUnderTheSavesBox)
{
    if (IsSkipped())
        return;
    struct Case {
        CutEnd end;
        Texts stored;
        Texts shown;
    };
    const std::vector<Case> cases{
        {Retried("UPDATE"), {"A:0", "C:1", "D:2"}, {"A", "C", "D"}},
        {Cancelled("UPDATE"), {"A:0", "B:1", "C:2", "D:3"}, {"A", "B", "C", "D"}},
        {LostCommit(), {"A:0", "C:1", "D:2"}, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.name);
        Admin().Run("DELETE FROM \"ConfigurableWindowTableContent\"");
        AddEntry("A", 0);
        AddEntry("B", 1);
        AddEntry("C", 2);
        AddEntry("D", 3);
        Shown boxes;
        Texts shown;
        proxy->DropAround(c.end.cut, c.end.at);
        wxTEST_DIALOG(
            TableConfigurator::EditTableContent(nullptr, kTable, kSub, kSlot, MyString("%s", "Types")),
            dialoganswers::Drive<TableConfigurator>([&](TableConfigurator* dialog) {
                SelectRows(dialog, {1});
                Tool(dialog, TableConfigurator::RemoveToolId());
                shown = Column(dialog, 0);
                return wxID_OK;
            }),
            dialoganswers::Answer(wxID_YES),
            AnswerOnceBack(boxes, c.end.answer));
        ExpectOneSavesBox(boxes, c.end);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(shown, c.shown);
        AwaitServerReturn();
    }
}

// Mended: a move stored its two entries' places one save at a time outside any transaction, so
// a server lost between them left two entries at one place (listed in either order), and its
// error went to the event loop's box. Now both places are stored together or not at all, under
// the save's box: "Reessayer" where nothing can have been stored, none after a COMMIT whose
// answer was lost. The list shown changes only once stored.
TEST_F(RemoteValueListCut, AMoveCutOnTheWayStoresBothPlacesOrNeitherUnderTheSavesBox)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* direction;
        int tool;
        int selected;
        CutEnd end;
        Texts stored;
        Texts shown;
    };
    // "C" up or "B" down: "C" goes to place 1 first, then "B" to place 2, where the cut is.
    const char* const second = "\"DisplayOrder\" = 2";
    const int up = TableConfigurator::UpToolId();
    const std::vector<Case> cases{
        {"up", up, 2, Retried(second), {"A:0", "C:1", "B:2"}, {"A", "C", "B"}},
        {"up", up, 2, Cancelled(second), {"A:0", "B:1", "C:2"}, {"A", "B", "C"}},
        {"down", TableConfigurator::DownToolId(), 1, Cancelled(second), {"A:0", "B:1", "C:2"}, {"A", "B", "C"}},
        {"up", up, 2, LostCommit(), {"A:0", "C:1", "B:2"}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + ", " + c.end.name);
        Admin().Run("DELETE FROM \"ConfigurableWindowTableContent\"");
        AddEntry("A", 0);
        AddEntry("B", 1);
        AddEntry("C", 2);
        Shown boxes;
        Texts shown;
        proxy->DropAround(c.end.cut, c.end.at);
        wxTEST_DIALOG(
            TableConfigurator::EditTableContent(nullptr, kTable, kSub, kSlot, MyString("%s", "Types")),
            dialoganswers::Drive<TableConfigurator>([&](TableConfigurator* dialog) {
                SelectRows(dialog, {c.selected});
                Tool(dialog, c.tool);
                shown = Column(dialog, 0);
                return wxID_OK;
            }),
            AnswerOnceBack(boxes, c.end.answer));
        ExpectOneSavesBox(boxes, c.end);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(shown, c.shown);
        AwaitServerReturn();
    }
}

}  // namespace
