// The value list editor and the associated value editor on a local cache made by the packaged
// script: "Consultations" with the value-list field "Type" (sub-table 0, slot 0). The dialogs
// run under wxTEST_DIALOG: the editor is driven by its own tool and grid events while its
// prompts are answered in the order they come.

#include <string>
#include <vector>

#include <wx/grid.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/AssociatedValueEditor.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TableConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeCases.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;
using dialoganswers::Answer;
using dialoganswers::Choose;
using dialoganswers::Drive;
using dialoganswers::Type;
using namespace designdialogs;
using Editor = Drive<TableConfigurator>;
using ValueEditor = Drive<TableAssociatedValueEditor::Dialog>;

// The raw SQL below and the StoreListEntry calls repeat these values as the literals 3, 0 and 0.
// Changing a constant alone would make the editor and the checks look at different rows.
const TableId kTable = TableId::From(3);
const SubTableId kSub = SubTableId::From(0);
const SubTableIndex kSlot = SubTableIndex::From(0);

class ValueLists : public FacadeTest {
protected:
    // The base fixture is set up first and torn down last, so the table type and the dialog
    // registration live inside its lifetime.
    void SetUp() override
    {
        FacadeTest::SetUp();
        using ConfiguredTableTypes::Bank;
        using ConfiguredTableTypes::Layout;
        ConfiguredTableTypes::Store(3, "Consultations", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{}},
                                    {{Configuration::TableStorageType, 0, 0, "Type", Configuration::TableFieldType}});
        // Register hands back the set that was in place. It is kept so that TearDown can restore
        // it and the dialogs installed here do not leak into the next test.
        former = DesignDialogs::Register(DesignDialogs_t());
        ConfiguratorDialogs::Install();
    }
    void TearDown() override
    {
        DesignDialogs::Register(former);
        FacadeTest::TearDown();
    }

    // The stored entries of the field, "name:order" by order.
    Texts Stored()
    {
        // Entries marked as deleted are filtered out, and entry_id settles ties. An entry with an
        // empty name at place 0 reads ":0", and two entries left at one place would show as two
        // texts with the same number.
        Texts texts;
        for (const auto& row : Query("SELECT Name, DisplayOrder FROM ConfigurableWindowTableContent WHERE TableId=3 "
                                     "AND DbSyncLocallyDeleted=0 ORDER BY DisplayOrder, entry_id"))
            texts.push_back(row.at(0) + ":" + row.at(1));
        return texts;
    }
    static DbId AddEntry(const char* name, int32_t order) { return StoreListEntry(3, 0, 0, name, order); }
    // A record whose "Type" is `entry`; its row id.
    std::string Reference(const DbId& entry)
    {
        // The call below fills in the three parts of the foreign key in the object it is given, so
        // it works on a copy and the caller's id stays as it was.
        DbId identity = entry;
        ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(identity);
        Run("INSERT INTO ConfigurableWindowTableDataTable (TableId, SubTableId, TableEntries_0_BV, TableEntries_0_CID, "
            "TableEntries_0_CEID, DbSyncLocallyDeleted) VALUES (3, 0, " +
            std::to_string(identity.GetBackupVersion()) + ", " + std::to_string(identity.GetClientID()) + ", " +
            std::to_string(identity.GetLocalId()) + ", 0)");
        // The highest entry_id is taken for the row just inserted, which holds as long as ids grow
        // with each insert.
        return One("SELECT MAX(entry_id) FROM ConfigurableWindowTableDataTable");
    }
    // Stores the number of associated values for the slot, then one name row per name with value
    // ids counted from 0. Nothing here compares `count` with the number of names, so callers must
    // keep the two equal: 2 with "Couleur" and "Duree" gives value ids 0 and 1.
    void SetAssociatedCount(uint32_t count, std::vector<const char*> names)
    {
        // Element 0 exists because SetUp stored the definition of this sub-table.
        const auto definitions = ConfigurableWindowTableTypeTableAccess::GetByTableId(kTable, kSub);
        ConfigurableWindowTableTypeTableAccess definition(definitions.GetElement(0).Id);
        definition.SetAssociatedNbValues(TableValueId::From(count), kSlot);
        definition.Save(true);
        for (uint32_t v = 0; v < names.size(); ++v) {
            ConfigurableWindowTableTypeTableValueAccess value;
            value.SetTableId(kTable);
            value.SetSubTableId(kSub);
            value.SetSubTableIndex(kSlot);
            value.SetValueId(TableValueId::From(v));
            value.SetName(MyString("%s", names[v]));
            value.Save(true);
        }
    }
    // Read by SQL and not through the facade, so it shows what reached the database. The column's
    // suffix 0 is the slot.
    std::string StoredCount() { return One("SELECT AssociatedNbValues_0 FROM ConfigurableWindowTableTypeTable WHERE TableId=3"); }
    // With no answers given, the editor is the only dialog expected. A message box opened by the
    // action would be reported as a failure, which lets a test prove that an action stays silent.
    void Edit(std::function<int(TableConfigurator*)> act) { EditWith(std::move(act)); }
    template <class... Answers>
    void EditWith(std::function<int(TableConfigurator*)> act, const Answers&... answers)
    {
        // wxTEST_DIALOG's own expansion, for a list of answers.
        wxTEST_DIALOG_HOOK_CLASS hook(__FILE__, __LINE__, "EditWith");
        // A named object, so that it is still alive while the dialog runs and when the hook is
        // checked.
        const Editor editor(std::move(act));
        // The editor comes first because it is the first dialog to open. The answers follow in the
        // order its prompts appear while the editor's action is still running.
        hook.AddExpectation(editor);
        (hook.AddExpectation(answers), ...);
        TableConfigurator::EditTableContent(nullptr, kTable, kSub, kSlot, MyString("%s", "Types"));
        // An answer left over means that a prompt never came, and this reports it.
        hook.CheckUnmetExpectations();
    }

    DesignDialogs_t former;
};

// The places run A:0, B:1, "":2, D:3 after the adds. Row 2 becomes "C", row 0 becomes empty, and
// removing row 1 moves C from 2 to 1 and D from 3 to 2.
TEST_F(ValueLists, AddRenameAndRemoveKeepTheOrderEqualToThePosition)
{
    EditWith(
        [](TableConfigurator* dialog) {
            EXPECT_EQ(dialog->GetTitle().ToStdString(), "Types");
            EXPECT_EQ(Column(dialog, 0), Texts{});
            for (int i = 0; i < 4; ++i)
                Tool(dialog, TableConfigurator::AddToolId());
            Tool(dialog, TableConfigurator::AddToolId());  // cancelled: nothing added
            // An empty name that is confirmed still makes an entry, whereas a cancelled prompt
            // makes none whatever was typed.
            EXPECT_EQ(Column(dialog, 0), (Texts{"A", "B", "", "D"}));
            EditCell(dialog, 2, 0, "C");
            EditCell(dialog, 0, 0, "");
            SelectRows(dialog, {1});
            // Uses up the last answer, wxID_YES, for the confirmation question.
            Tool(dialog, TableConfigurator::RemoveToolId());
            EXPECT_EQ(Column(dialog, 0), (Texts{"", "C", "D"}));
            return wxID_OK;
        },
        Type("A"), Type("B"), Type(""), Type("D"), Type("ignored", false), Answer(wxID_YES));
    EXPECT_EQ(Stored(), (Texts{":0", "C:1", "D:2"}));
    // The removed entry stays in the table, marked as deleted. Stored() hides it, so it is looked
    // up by name here.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableContent WHERE Name='B' AND DbSyncLocallyDeleted=1"), "1");

    // Opening again lists the stored entries in their order; the removal's refusals.
    std::vector<std::string> messages;
    EditWith(
        [](TableConfigurator* dialog) {
            EXPECT_EQ(Column(dialog, 0), (Texts{"", "C", "D"}));
            Tool(dialog, TableConfigurator::RemoveToolId());  // nothing selected
            SelectRows(dialog, {0, 2});
            Tool(dialog, TableConfigurator::RemoveToolId());  // two selected
            SelectRows(dialog, {2});
            Tool(dialog, TableConfigurator::RemoveToolId());  // the question declined
            return wxID_OK;
        },
        Answer(wxID_OK, &messages), Answer(wxID_OK, &messages), Answer(wxID_NO, &messages));
    // No row and two rows get the same refusal. The question is reached only with exactly one row
    // selected, and answering No leaves the list as it was.
    EXPECT_EQ(messages, (Texts{"Veuillez selectionner l'entree a supprimer !", "Veuillez selectionner l'entree a supprimer !",
                               "Voulez-vous vraiment supprimer cette entree ?"}));
    EXPECT_EQ(Stored(), (Texts{":0", "C:1", "D:2"}));
}

// Mended: the renumbering's row whose write the database refused inside the removal's
// transaction stayed pending once its row object ended, and the next flush stored it after
// the rollback ("C:1" beside "B:1"). The rollback gives the whole removal up: the box once,
// nothing of it stored then or later.
TEST_F(ValueLists, ARemovalRefusedPartWayStoresNothingOfItEvenAtTheNextFlush)
{
    AddEntry("A", 0);
    AddEntry("B", 1);
    AddEntry("C", 2);
    AddEntry("D", 3);
    // Removing B has to move C from 2 to 1, and the trigger aborts exactly that update. The
    // failure therefore falls inside the removal and not before it starts.
    Run("CREATE TRIGGER refuse_place BEFORE UPDATE OF DisplayOrder ON ConfigurableWindowTableContent WHEN "
        "NEW.Name='C' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::vector<std::string> messages;
    Texts shown;
    EditWith(
        [&shown](TableConfigurator* dialog) {
            SelectRows(dialog, {1});
            Tool(dialog, TableConfigurator::RemoveToolId());
            // The column is read while the dialog is still open, after the refused removal, to
            // show that the grid kept all four rows.
            shown = Column(dialog, 0);
            return wxID_OK;
        },
        Answer(wxID_YES), Answer(wxID_OK, &messages));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(shown, (Texts{"A", "B", "C", "D"}));
    // The trigger must go before the flush. Otherwise it would also refuse a write of C still
    // pending, and the check below could not tell that such a write had been left behind.
    Run("DROP TRIGGER refuse_place");
    ConfigurableWindowTableContentAccess::FlushAll();
    EXPECT_EQ(Stored(), (Texts{"A:0", "B:1", "C:2", "D:3"}));
}

TEST_F(ValueLists, MovesWriteOnlyTheirTwoRows)
{
    const DbId a = AddEntry("A", 0);
    const DbId b = AddEntry("B", 1);
    const DbId c = AddEntry("C", 2);
    AddEntry("D", 3);
    // Collects a record for each write of a list entry, in the order of the writes.
    FacadeRecorder<ConfigurableWindowTableContentAccess::CallbackData_t> written;
    // Registered after the entries are added, so that only the editor's own writes are recorded.
    // The listener holds the address of `written` and is unregistered before that object goes out
    // of scope.
    const uint32_t listener = ConfigurableWindowTableContentAccess::RegisterClassCallback(
        &FacadeRecorder<ConfigurableWindowTableContentAccess::CallbackData_t>::Receive, &written);
    Edit([&](TableConfigurator* dialog) {
        // Row 2 is C. Up gives C place 1 and B place 2, and leaves A and D alone.
        SelectRows(dialog, {2});
        Tool(dialog, TableConfigurator::UpToolId());
        EXPECT_EQ(Column(dialog, 0), (Texts{"A", "C", "B", "D"}));
        // The selection follows the moved entry to row 1, so pressing Up again would move the same
        // entry.
        EXPECT_EQ(GridOf(dialog).GetSelectedRows().size(), 1u);
        EXPECT_EQ(GridOf(dialog).GetSelectedRows()[0], 1);
        std::vector<int32_t> ids;
        for (const auto& record : written.records)
            ids.push_back(record.Id.GetId());
        // The moved entry is written first and the neighbour it changes places with second.
        EXPECT_EQ(ids, (std::vector<int32_t>{c.GetId(), b.GetId()}));
        written.Clear();

        // D goes up past B, then A goes down past C: A C B D becomes A C D B, then C A D B.
        SelectRows(dialog, {3});
        Tool(dialog, TableConfigurator::UpToolId());
        EXPECT_EQ(Column(dialog, 0), (Texts{"A", "C", "D", "B"}));
        SelectRows(dialog, {0});
        Tool(dialog, TableConfigurator::DownToolId());
        EXPECT_EQ(Column(dialog, 0), (Texts{"C", "A", "D", "B"}));
        // Two moves of two rows each give four records, with no renumbering of the rest of the
        // list.
        EXPECT_EQ(written.records.size(), 4u);
        written.Clear();

        // Up on the first row and Down on the last change nothing and say nothing.
        SelectRows(dialog, {0});
        Tool(dialog, TableConfigurator::UpToolId());
        SelectRows(dialog, {3});
        Tool(dialog, TableConfigurator::DownToolId());
        EXPECT_TRUE(written.records.empty());
        return wxID_OK;
    });
    ConfigurableWindowTableContentAccess::UnregisterClassCallback(listener);
    EXPECT_EQ(Stored(), (Texts{"C:0", "A:1", "D:2", "B:3"}));
    (void)a;
}

TEST_F(ValueLists, MoveRefusalsNameTheMove)
{
    AddEntry("A", 0);
    AddEntry("B", 1);
    std::vector<std::string> messages;
    EditWith(
        [](TableConfigurator* dialog) {
            // The selection of two rows stays in place for both tools, so each of them raises its
            // own refusal.
            SelectRows(dialog, {0, 1});
            Tool(dialog, TableConfigurator::UpToolId());
            Tool(dialog, TableConfigurator::DownToolId());
            return wxID_OK;
        },
        Answer(wxID_OK, &messages), Answer(wxID_OK, &messages));
    // Two copies of one text: Up and Down word their refusal alike, and differently from the one
    // for a removal.
    EXPECT_EQ(messages, Texts(2, "Veuillez selectionner l'entree a deplacer !"));
    EXPECT_EQ(Stored(), (Texts{"A:0", "B:1"}));
}

TEST_F(ValueLists, AReferencedEntryIsKeptUntilItsReferenceIsCleared)
{
    AddEntry("A", 0);
    const DbId used = AddEntry("B", 1);
    AddEntry("C", 2);
    const std::string record = Reference(used);
    // One record points at B through slot 0. The same entry counted through slot 1 gives 0,
    // because only the columns of the slot asked for are compared.
    EXPECT_EQ(TableConfigurator::CountReferences(kTable, kSub, kSlot, used), 1);
    EXPECT_EQ(TableConfigurator::CountReferences(kTable, kSub, SubTableIndex::From(1), used), 0);
    std::vector<std::string> messages;
    auto removeB = [](TableConfigurator* dialog) {
        SelectRows(dialog, {1});
        Tool(dialog, TableConfigurator::RemoveToolId());
        return wxID_OK;
    };
    // The refusal is the only box. The confirmation question is not asked while a reference
    // exists.
    EditWith(removeB, Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, Texts{"Des donnees encodees font reference a cet element !\n\nVeuillez supprimer ces references "
                              "avant de supprimer cette entree !"});
    EXPECT_EQ(Stored(), (Texts{"A:0", "B:1", "C:2"}));

    // Only the CEID part is cleared, while BV and CID keep their values. That is enough to free
    // the entry, as a reference counts only when all three parts match.
    Run("UPDATE ConfigurableWindowTableDataTable SET TableEntries_0_CEID=-1 WHERE entry_id=" + record);
    EditWith(removeB, Answer(wxID_YES));
    EXPECT_EQ(Stored(), (Texts{"A:0", "C:1"}));
}

// Compares the whole text of the statement for both modes: plain names locally, quoted names
// remotely. Slot 4 is used so that the number in the column names must come from the slot argument
// and not from a fixed 0.
TEST_F(ValueLists, ReferenceCountStatements)
{
    const DbId entry = AddEntry("A", 0);
    DbId identity = entry;
    ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(identity);
    const std::string bv = std::to_string(identity.GetBackupVersion());
    const std::string cid = std::to_string(identity.GetClientID());
    const std::string ceid = std::to_string(identity.GetLocalId());
    struct Case {
        bool remote;
        std::string expected;
    } cases[] = {
        {false, "SELECT COUNT(entry_id) AS Result FROM ConfigurableWindowTableDataTable WHERE TableId=3 AND "
                "SubTableId=0 AND TableEntries_4_BV=" + bv + " AND TableEntries_4_CID=" + cid +
                    " AND TableEntries_4_CEID=" + ceid},
        {true, "SELECT COUNT(\"entry_id\") AS \"Result\" FROM \"ConfigurableWindowTableDataTable\" WHERE \"TableId\"=3 "
               "AND \"SubTableId\"=0 AND \"TableEntries_4_BV\"=" + bv + " AND \"TableEntries_4_CID\"=" + cid +
                   " AND \"TableEntries_4_CEID\"=" + ceid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(TableConfigurator::ReferenceCountStatement(kTable, kSub, SubTableIndex::From(4), entry, c.remote)),
                  c.expected)
            << c.remote;
    // 64-bit parts keep every digit.
    DbId big(DbId::NEW_ID);
    // Both values lie outside the 32-bit range. Cut to 32 bits, 5000000000 would come out as
    // 705032704 and the count would look for another entry.
    big.SetDbSyncFK(5000000000LL, -9000000000LL, 12);
    EXPECT_NE(Text(TableConfigurator::ReferenceCountStatement(kTable, kSub, kSlot, big, false))
                  .find("TableEntries_0_BV=5000000000 AND TableEntries_0_CID=-9000000000 AND TableEntries_0_CEID=12"),
              std::string::npos);
}

TEST_F(ValueLists, AddingAnAssociatedValueWritesCountAndNameThenOpensItsEditor)
{
    // Value ids 0 and 1 are taken, so the added value gets id 2 and the count goes from 2 to 3.
    SetAssociatedCount(2, {"Couleur", "Duree"});
    AddEntry("A", 0);
    AddEntry("B", 1);
    std::vector<std::string> offered;
    std::string caption;
    // One click on the tool leads through three dialogs: the choice of action, the name of the new
    // value, and the editor of that value.
    EditWith([](TableConfigurator* dialog) {
        Tool(dialog, TableConfigurator::AssociatedValuesToolId());
        return wxID_OK;
    },
             Choose(0, &offered, &caption), Type("Code"), ValueEditor([](TableAssociatedValueEditor::Dialog* editor) {
                 EXPECT_EQ(editor->GetTitle().ToStdString(), "Edition de la valeur Code");
                 EXPECT_EQ(Column(editor, 0), (Texts{"A", "B"}));
                 EXPECT_EQ(Column(editor, 1), (Texts{"", ""}));
                 return wxID_OK;
             }));
    EXPECT_EQ(offered, (Texts{"Ajout d'une valeur", "Renommer une valeur", "Editer une valeur"}));
    EXPECT_EQ(caption, "Edition des valeurs associees");
    EXPECT_EQ(StoredCount(), "3");
    EXPECT_EQ(One("SELECT Name FROM ConfigurableWindowTableTypeTableValue WHERE TableId=3 AND ValueId=2"), "Code");
    // Nothing was typed in the value editor. Opening it is what made the two rows, one for each of
    // the entries A and B.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataTableValue WHERE ValueId=2"), "2");
}

TEST_F(ValueLists, AFailingAssociatedValueAddStoresNeitherRow)
{
    SetAssociatedCount(2, {"Couleur", "Duree"});
    // Refuses the row that holds the new value's name, so the raised count must not remain stored
    // without it.
    Run("CREATE TRIGGER refuse_value BEFORE INSERT ON ConfigurableWindowTableTypeTableValue BEGIN SELECT "
        "RAISE(ABORT, 'refused'); END");
    bool raised = false;
    EditWith(
        [&raised](TableConfigurator* dialog) {
            // Caught inside the action, so that the exception does not travel through the dialog's
            // own code and the dialog can still end normally.
            try {
                Tool(dialog, TableConfigurator::AssociatedValuesToolId());
            } catch (const MyException&) {
                raised = true;
            }
            return wxID_OK;
        },
        Choose(0), Type("Code"));
    EXPECT_TRUE(raised);
    EXPECT_EQ(StoredCount(), "2");
    // Reads the count through the facade as well, since the database could hold 2 while the
    // program went on seeing 3.
    const auto definitions = ConfigurableWindowTableTypeTableAccess::GetByTableId(kTable, kSub);
    EXPECT_EQ(ConfigurableWindowTableTypeTableAccess(definitions.GetElement(0).Id).GetAssociatedNbValues(kSlot).Val(), 2u);
    Run("DROP TRIGGER refuse_value");
}

TEST_F(ValueLists, RenamingAndEditingAssociatedValues)
{
    // Without associated values both list nothing, and OK on the empty list does nothing.
    for (int action : {1, 2}) {
        // Starts at 1 so that a 0 afterwards proves that the list was really opened and counted.
        unsigned offered = 1;
        EditWith(
            [](TableConfigurator* dialog) {
                Tool(dialog, TableConfigurator::AssociatedValuesToolId());
                return wxID_OK;
            },
            Choose(action), Drive<wxSingleChoiceDialog>([&offered](wxSingleChoiceDialog* choice) {
                offered = guitest::All<wxListBox>(choice).at(0)->GetCount();
                return wxID_OK;
            }));
        EXPECT_EQ(offered, 0u) << action;
    }

    SetAssociatedCount(2, {"Couleur", "Duree"});
    std::vector<std::string> offered;
    EditWith(
        [](TableConfigurator* dialog) {
            // The first click takes the answers up to "Temps": rename, value 1, new name. The
            // second takes the rest: edit, value 1, and the value editor.
            Tool(dialog, TableConfigurator::AssociatedValuesToolId());
            Tool(dialog, TableConfigurator::AssociatedValuesToolId());
            return wxID_OK;
        },
        Choose(1), Choose(1, &offered), Type("Temps"), Choose(2), Choose(1),
        ValueEditor([](TableAssociatedValueEditor::Dialog* editor) {
            // The title carries the new name, so the second click works with the renamed value and
            // not with the earlier "Duree".
            EXPECT_EQ(editor->GetTitle().ToStdString(), "Edition de la valeur Temps");
            return wxID_OK;
        }));
    EXPECT_EQ(offered, (Texts{"Couleur", "Duree"}));
    EXPECT_EQ(One("SELECT Name FROM ConfigurableWindowTableTypeTableValue WHERE TableId=3 AND ValueId=1"), "Temps");
    EXPECT_EQ(StoredCount(), "2");
}

// These tests open the value editor directly by value id and store no count or names first, so the
// editor's rows do not depend on them.
class AssociatedValues : public ValueLists {
protected:
    // Rows come in the order they were made, which need not be the order of the list entries.
    Texts StoredValues(uint32_t value)
    {
        Texts texts;
        for (const auto& row : Query("SELECT Value FROM ConfigurableWindowTableDataTableValue WHERE ValueId=" +
                                     std::to_string(value) + " ORDER BY entry_id"))
            texts.push_back(row.at(0));
        return texts;
    }
    void Open(uint32_t value, std::function<int(TableAssociatedValueEditor::Dialog*)> act)
    {
        wxTEST_DIALOG(TableAssociatedValueEditor::Edit(nullptr, MyString("%s", "Valeurs"), kTable, kSub, kSlot,
                                                       TableValueId::From(value)),
                      ValueEditor(std::move(act)));
    }
};

TEST_F(AssociatedValues, OpeningCreatesTheMissingRowsOnceAndEditsGoToTheirRow)
{
    // Listed by order, ties by entry id.
    AddEntry("C", 1);
    // A is made second but has place 0, so it is listed first. C and B share place 1, and C comes
    // before B because its entry id is lower.
    AddEntry("A", 0);
    AddEntry("B", 1);
    Open(4, [](TableAssociatedValueEditor::Dialog* editor) {
        EXPECT_EQ(Column(editor, 0), (Texts{"A", "C", "B"}));
        EXPECT_EQ(Column(editor, 1), (Texts{"", "", ""}));
        // The entry's name in column 0 is for reading only; the value in column 1 is what can be
        // edited.
        EXPECT_TRUE(GridOf(editor).IsReadOnly(0, 0));
        EXPECT_FALSE(GridOf(editor).IsReadOnly(0, 1));
        EditCell(editor, 1, 1, "rouge");
        return wxID_OK;
    });
    EXPECT_EQ(StoredValues(4), (Texts{"", "rouge", ""}));  // rows made in the shown order

    // The second opening finds the three rows made by the first and adds none, as the checks after
    // it still see three values.
    Open(4, [](TableAssociatedValueEditor::Dialog* editor) {
        EXPECT_EQ(Column(editor, 1), (Texts{"", "rouge", ""}));
        // Clearing a cell stores an empty text in its row and does not delete the row.
        EditCell(editor, 1, 1, "");
        EditCell(editor, 2, 1, "vert");
        return wxID_OK;
    });
    EXPECT_EQ(StoredValues(4), (Texts{"", "", "vert"}));
    // Value 5 was never opened, so it has no rows: opening the editor makes rows for its own value
    // id only.
    EXPECT_EQ(StoredValues(5), Texts{});
}

TEST_F(AssociatedValues, AnEmptyListCreatesNothing)
{
    Open(0, [](TableAssociatedValueEditor::Dialog* editor) {
        EXPECT_EQ(GridOf(editor).GetNumberRows(), 0);
        return wxID_OK;
    });
    // Rows are made per list entry, so a field without entries leaves the table empty.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataTableValue"), "0");
}

}  // namespace
