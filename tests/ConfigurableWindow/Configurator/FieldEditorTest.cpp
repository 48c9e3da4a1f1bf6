// The table type field editor on a local cache made by the packaged script: every bank with
// read-only and writable sub-tables (ConfiguredTableTypes::StoreMixed), full banks, value-list
// fields. Driven under wxTEST_DIALOG; the closing cases run the dialog modally for real and act
// from the event loop, as a user would.

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TableConfigurator.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TypeConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeCases.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;
using namespace designdialogs;
using ConfiguredTableTypes::Bank;
using ConfiguredTableTypes::Layout;
using ConfiguredTableTypes::WithHistory;
using dialoganswers::Answer;
using dialoganswers::Choose;
using dialoganswers::Drive;
using dialoganswers::Type;
using FieldEditor = Drive<TypeConfigurator>;

// Compared word for word with the captured message boxes, so changing this wording in the dialog
// breaks the refusal test.
const char* const kReadOnly = "Vous ne pouvez pas editer ce champ !";

// The event goes straight to the button and its handlers run before this returns, so a caller can
// check IsModal() on the next line. The label must be exactly "OK"; without such a button the test
// fails here instead of going on silently.
void PressOk(wxWindow* dialog)
{
    for (wxButton* button : guitest::All<wxButton>(dialog)) {
        if (button->GetLabel() != "OK")
            continue;
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
        // Leaves at the first match, as the press may just have ended the dialog.
        return;
    }
    ADD_FAILURE() << "no OK button";
}

// Asking for IsModal() skips an editor that exists but is not in its modal loop. Gives null when
// there is none, which the caller has to check.
TypeConfigurator* OpenEditor()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* editor = dynamic_cast<TypeConfigurator*>(window); editor != nullptr && editor->IsModal())
            return editor;
    return nullptr;
}

class FieldEditorTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        // Register hands back the set that was in place. It is taken before Install so that
        // TearDown restores the state from before the test and not the dialogs installed here.
        former = DesignDialogs::Register(DesignDialogs_t());
        ConfiguratorDialogs::Install();
    }
    void TearDown() override
    {
        DesignDialogs::Register(former);
        FacadeTest::TearDown();
    }

    // "used|label|raw type" of a text slot as stored.
    std::string TextSlot(int32_t table, int32_t subTable, int slot)
    {
        // The slot number becomes part of three column names, so it must be a slot the table
        // really has.
        const std::string n = std::to_string(slot);
        const auto rows = Query("SELECT TextEntriesUsed_" + n + ", TextEntriesLabels_" + n + ", TextEntriesTypes_" + n +
                                " FROM ConfigurableWindowTableTypeText WHERE TableId=" + std::to_string(table) +
                                " AND SubTableId=" + std::to_string(subTable));
        // A missing or duplicated row comes back as text such as "<0 rows>", so the caller's
        // comparison fails readably instead of rows[0] being read out of range.
        if (rows.size() != 1)
            return "<" + std::to_string(rows.size()) + " rows>";
        return rows[0][0] + "|" + rows[0][1] + "|" + rows[0][2];
    }
    // The hook answers in place of ShowModal: `act` gets the editor, and what it returns is the
    // modal result, with no event loop and no button handler run. The other answers are used up in
    // the order given, one for each further dialog that `act` brings up, so their order must
    // follow its steps.
    template <class... Answers>
    void EditWith(int32_t table, std::function<int(TypeConfigurator*)> act, const Answers&... answers)
    {
        // wxTEST_DIALOG's own expansion, for a list of answers.
        wxTEST_DIALOG_HOOK_CLASS hook(__FILE__, __LINE__, "EditWith");
        // The hook keeps the address of each expectation, so this must be a named local that lives
        // until EditType has returned.
        const FieldEditor editor(std::move(act));
        hook.AddExpectation(editor);
        (hook.AddExpectation(answers), ...);
        TypeConfigurator::EditType(nullptr, TableId::From(table));
        // An answer left over means that an expected dialog never came, which fails the test.
        hook.CheckUnmetExpectations();
    }
    // A table "Fiches" of one writable text sub-table whose ten slots are used.
    void StoreFullTexts(int32_t table)
    {
        std::vector<ConfiguredTableTypes::Field> fields;
        static const char* labels[] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"};
        // Slots 0 to 9 of sub-table 0 are all taken, so the next field added has to go to
        // sub-table 1.
        for (uint32_t i = 0; i < 10; ++i)
            fields.push_back({Configuration::TextStorageType, 0, i, labels[i], Configuration::TextFieldType});
        // A Bank holds the number of read-only sub-tables, then of writable ones; the text bank
        // comes first.
        ConfiguredTableTypes::Store(table, "Fiches", Layout{Bank{0, 1}, Bank{}, Bank{}, Bank{}}, fields);
    }

    DesignDialogs_t former;
};

// Table 6 has no type row and table 7 has two under the same id. Both are turned down without an
// editor or a message.
TEST_F(FieldEditorTest, OpensOnlyForExactlyOneTypeRow)
{
    ConfiguredTableTypes::Store(7, "Double", Layout{}, {});
    ConfiguredTableTypes::Store(7, "Double bis", Layout{}, {});
    for (int32_t table : {6, 7}) {
        guitest::NoDialog none;
        TypeConfigurator::EditType(nullptr, TableId::From(table));
    }
}

// The order is by kind first, then read-only before writable. "Courriel" is stored in text
// sub-table 0, ahead of "Prenom" in sub-table 1, yet comes after it because e-mail is a kind of
// its own. The other tests on StoreMixed rely on these row numbers: 0 "Nom", 1 "Prenom", 3
// "Ville", 4 "Courriel".
TEST_F(FieldEditorTest, ListsUsedFieldsPerKindReadOnlyFirst)
{
    ConfiguredTableTypes::StoreMixed(2);
    EditWith(2, [](TypeConfigurator* dialog) {
        EXPECT_EQ(dialog->GetTitle().ToStdString(), "Edition de la table Patients");
        struct Row {
            std::string kind, name, history;
            bool writable;
        } expected[] = {
            {"Texte", "Nom", "oui", false},
            {"Texte", "Prenom", "non", true},
            {"Texte (phonetique)", "Nom phonetique", "oui", false},
            {"Texte (phonetique)", "Ville", "non", true},
            {"E-Mail", "Courriel", "non", true},
            {"Date", "Naissance", "non", false},
            {"Table", "Sexe", "non", false},
            {"Table", "Mutuelle", "oui", true},
            {"Image", "Photo", "non", false},
            {"Image", "Scan", "oui", true},
        };
        const Texts kinds = Column(dialog, 0), names = Column(dialog, 1), history = Column(dialog, 2);
        EXPECT_EQ(kinds.size(), std::size(expected));
        // The loop below indexes all three columns by the expected count, so a shorter list must
        // stop here. ASSERT cannot be used, as it needs a function returning void and this lambda
        // returns an int.
        if (kinds.size() != std::size(expected))
            return wxID_OK;
        wxGrid& grid = GridOf(dialog);
        for (size_t r = 0; r < std::size(expected); ++r) {
            EXPECT_EQ(kinds[r] + "|" + names[r] + "|" + history[r],
                      expected[r].kind + "|" + expected[r].name + "|" + expected[r].history);
            const int row = static_cast<int>(r);
            // A white background marks a writable field, on the kind cell as well as on the name
            // cell.
            EXPECT_EQ(grid.GetCellBackgroundColour(row, 1) == *wxWHITE, expected[r].writable) << expected[r].name;
            EXPECT_EQ(grid.GetCellBackgroundColour(row, 0) == *wxWHITE, expected[r].writable) << expected[r].name;
        }
        // Cells are not typed into: changes go through double-clicks and the tools.
        EXPECT_FALSE(grid.IsEditable());
        return wxID_OK;
    });
}

TEST_F(FieldEditorTest, ReadOnlyFieldsAreRefusedAndALabelDoubleClickDoesNothing)
{
    ConfiguredTableTypes::StoreMixed(2);
    std::vector<std::string> messages;
    EditWith(
        2,
        [](TypeConfigurator* dialog) {
            GridClick(dialog, wxEVT_GRID_LABEL_LEFT_DCLICK, -1, 1);  // a column label: no dialog
            GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 0, 1);    // "Nom", read-only
            GridClick(dialog, wxEVT_GRID_LABEL_LEFT_DCLICK, 0, -1);  // its row label
            SelectRows(dialog, {0});
            Tool(dialog, TypeConfigurator::SwitchHistoryToolId());
            SelectRows(dialog, {});
            Tool(dialog, TypeConfigurator::SwitchHistoryToolId());
            // Both rows are writable ("Prenom" and "Ville"), so the refusal comes from their
            // number and not from a read-only field.
            SelectRows(dialog, {1, 3});
            Tool(dialog, TypeConfigurator::SwitchHistoryToolId());
            return wxID_OK;
        },
        Answer(wxID_OK, &messages), Answer(wxID_OK, &messages), Answer(wxID_OK, &messages),
        Answer(wxID_OK, &messages), Answer(wxID_OK, &messages));
    // Five boxes for seven actions that could raise one would be too few to tell apart by count,
    // so the texts are compared in order: three refusals for row 0, then one for no selection and
    // one for two rows.
    EXPECT_EQ(messages, (Texts{kReadOnly, kReadOnly, kReadOnly, "Vous devez selectionner un champ !",
                               "Vous devez selectionner un champ !"}));
    // Sub-table -1 is a read-only one. The type still carries its history flag, so the refused
    // switch wrote nothing.
    EXPECT_EQ(TextSlot(2, -1, 0), "1|Nom|" + std::to_string(WithHistory(Configuration::TextFieldType).RawVal()));
}

TEST_F(FieldEditorTest, AddingTakesTheLowestFreeSlotOfTheBankElseANewSubTable)
{
    ConfiguredTableTypes::StoreMixed(2);
    StoreFullTexts(4);
    const std::string email = std::to_string(Configuration::EMailFieldType.RawVal());
    const std::string text = std::to_string(Configuration::TextFieldType.RawVal());

    // Slot 0 of sub-table 0 was a text field once; an e-mail field takes it.
    EditWith(
        2,
        [](TypeConfigurator* dialog) {
            Tool(dialog, TypeConfigurator::AddFieldToolId());
            Tool(dialog, TypeConfigurator::AddFieldToolId());  // cancelled at the name
            Tool(dialog, TypeConfigurator::AddFieldToolId());  // cancelled at the kind
            const Texts names = Column(dialog, 1);
            // Ten fields at opening plus the one confirmed; the two cancelled additions leave no
            // row.
            EXPECT_EQ(names.size(), 11u);
            // The new row is appended as row 10, although the e-mail kind is listed before the
            // dates when the editor opens.
            EXPECT_EQ(names.back(), "Secretariat");
            EXPECT_EQ(Column(dialog, 2).back(), "non");
            EXPECT_TRUE(GridOf(dialog).GetCellBackgroundColour(10, 0) == *wxWHITE);
            return wxID_OK;
        },
        Choose(4), Type("Secretariat"), Choose(4), Type("", false), Choose(-1));
    EXPECT_EQ(TextSlot(2, 0, 0), "1|Secretariat|" + email);

    // Ten used writable text slots: a second writable sub-table, index 10 = sub-table 1 slot 0.
    EditWith(
        4,
        [](TypeConfigurator* dialog) {
            Tool(dialog, TypeConfigurator::AddFieldToolId());
            return wxID_OK;
        },
        Choose(0), Type("Onzieme"));
    // Index 10 splits into sub-table 10 / 10 = 1 and slot 10 % 10 = 0.
    EXPECT_EQ(TextSlot(4, 1, 0), "1|Onzieme|" + text);
    // The other slots of the new sub-table start unused, with an empty label and type 0.
    EXPECT_EQ(TextSlot(4, 1, 1), "0||0");
    // The type row holds the number of writable text sub-tables, which has to go up from 1 to 2
    // along with the new row.
    EXPECT_EQ(One("SELECT NbWritableTextTables FROM ConfigurableWindowTableType WHERE TableId=4"), "2");
    // Opened again, the editor reads the field back from the new sub-table.
    EditWith(4, [](TypeConfigurator* dialog) {
        EXPECT_EQ(Column(dialog, 1).back(), "Onzieme");
        return wxID_OK;
    });
}

// A double-click on any of the cells tried, or on the row label, asks for the name. An empty name
// is accepted, while a cancelled prompt leaves the old one.
TEST_F(FieldEditorTest, RenamingKeepsTypeAndFlag)
{
    ConfiguredTableTypes::StoreMixed(2);
    EditWith(
        2,
        [](TypeConfigurator* dialog) {
            GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 1, 0);
            GridClick(dialog, wxEVT_GRID_LABEL_LEFT_DCLICK, 4, -1);
            GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 4, 2);  // cancelled
            EXPECT_EQ(Column(dialog, 1)[1], "Prenoms");
            EXPECT_EQ(Column(dialog, 1)[4], "");
            return wxID_OK;
        },
        Type("Prenoms"), Type(""), Type("ignored", false));
    EXPECT_EQ(TextSlot(2, 1, 4), "1|Prenoms|" + std::to_string(Configuration::TextFieldType.RawVal()));
    // The slot stays used with an empty label: the used flag, not the label, says that a field is
    // there.
    EXPECT_EQ(TextSlot(2, 0, 2), "1||" + std::to_string(Configuration::EMailFieldType.RawVal()));
}

TEST_F(FieldEditorTest, TheHistorySwitchStoresTheFinalTypeInOneWrite)
{
    ConfiguredTableTypes::StoreMixed(2);
    const int32_t code = Configuration::EMailFieldType.RawVal();
    FacadeRecorder<ConfigurableWindowTableTypeTextAccess::CallbackData_t> written;
    // The listener writes into the local `written`, so it has to be unregistered before that goes
    // out of scope.
    const uint32_t listener = ConfigurableWindowTableTypeTextAccess::RegisterClassCallback(
        &FacadeRecorder<ConfigurableWindowTableTypeTextAccess::CallbackData_t>::Receive, &written);
    std::vector<std::string> questions;
    std::vector<std::string> stored;
    EditWith(
        2,
        [&](TypeConfigurator* dialog) {
            SelectRows(dialog, {4});  // "Courriel", sub-table 0 slot 2
            Tool(dialog, TypeConfigurator::SwitchHistoryToolId());
            // Read while the editor is still open: the switch is stored at once, unlike an added
            // field, which waits for the save at closing.
            stored.push_back(TextSlot(2, 0, 2));
            EXPECT_EQ(Column(dialog, 2)[4], "oui");
            // The refusal leaves "oui" in place, so the next press asks to switch off again; hence
            // the same question twice.
            Tool(dialog, TypeConfigurator::SwitchHistoryToolId());  // declined
            Tool(dialog, TypeConfigurator::SwitchHistoryToolId());
            stored.push_back(TextSlot(2, 0, 2));
            EXPECT_EQ(Column(dialog, 2)[4], "non");
            return wxID_OK;
        },
        Answer(wxID_YES, &questions), Answer(wxID_NO, &questions), Answer(wxID_YES, &questions));
    ConfigurableWindowTableTypeTextAccess::UnregisterClassCallback(listener);
    EXPECT_EQ(questions, (Texts{"Voulez-vous activer la sauvegarde de l'historique de ce champ ?",
                                "Voulez-vous desactiver la sauvegarde de l'historique de ce champ ?",
                                "Voulez-vous desactiver la sauvegarde de l'historique de ce champ ?"}));
    // The e-mail code is negative: the flag moves it below -1000000000.
    EXPECT_EQ(stored, (Texts{"1|Courriel|" + std::to_string(code - 1000000001), "1|Courriel|" + std::to_string(code)}));
    // Counts the notifications that report a change to slot 2's type. Going through an
    // intermediate type would give more than one for a switch, and the declined question adds
    // none.
    size_t typeChanges = 0;
    for (const auto& record : written.records)
        typeChanges += record.Kind == 1 && record.TextEntriesTypes_2Modified;
    EXPECT_EQ(typeChanges, 2u);  // one per switch, never through another kind's code
}

TEST_F(FieldEditorTest, EditingAValueListOpensItsEditor)
{
    ConfiguredTableTypes::StoreMixed(2);  // one writable value-list field, "Mutuelle" (0, 3)
    // The third bank holds the value lists: this table has a sub-table for them but no field in
    // it, which brings up the message.
    ConfiguredTableTypes::Store(5, "Sans liste", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{}}, {});
    // Two writable sub-tables with one field in each, so the editor has to ask which list is
    // meant.
    ConfiguredTableTypes::Store(6, "Deux listes", Layout{Bank{}, Bank{}, Bank{0, 2}, Bank{}},
                                {{Configuration::TableStorageType, 0, 1, "Statut", Configuration::TableFieldType},
                                 {Configuration::TableStorageType, 1, 4, "Origine", Configuration::TableFieldType}});
    auto openList = [](TypeConfigurator* dialog) {
        Tool(dialog, TypeConfigurator::EditTableToolId());
        return wxID_OK;
    };
    std::vector<std::string> titles;
    auto list = [&titles](TableConfigurator* editor) {
        titles.push_back(editor->GetTitle().ToStdString());
        return wxID_OK;
    };
    // No choice is asked for: "Sexe" is a value list too, but read-only, which leaves "Mutuelle"
    // as the one candidate.
    EditWith(2, openList, Drive<TableConfigurator>(list));
    std::vector<std::string> messages;
    EditWith(5, openList, Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, Texts{"Il n'y a aucune table a configurer !"});
    std::vector<std::string> offered;
    // Index 1 picks the second name offered, "Origine", and the title recorded below confirms it.
    EditWith(6, openList, Choose(1, &offered), Drive<TableConfigurator>(list));
    // Cancelling the choice opens no list editor, so `titles` gets no third entry.
    EditWith(6, openList, Choose(-1));
    EXPECT_EQ(offered, (Texts{"Statut", "Origine"}));
    EXPECT_EQ(titles, (Texts{"Edition de la table Patients : Mutuelle", "Edition de la table Deux listes : Origine"}));
}

TEST_F(FieldEditorTest, ClosingSavesShowsAFailureAndStaysOpenUntilSaved)
{
    ConfiguredTableTypes::StoreMixed(2);
    // Adding "Surnom" fills a free slot of an existing sub-table row, so its save is an UPDATE and
    // this trigger makes it fail.
    Run("CREATE TRIGGER refuse_type BEFORE UPDATE ON ConfigurableWindowTableTypeText BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    std::vector<std::string> failures;
    bool stayedOpen = false;
    // Queued before EditType because that call blocks until the editor closes; the lambda then
    // runs inside the editor's own modal loop. Its captures by reference stay valid, as EditType
    // returns before the test's locals go.
    wxTheApp->CallAfter([&] {
        TypeConfigurator* dialog = OpenEditor();
        ASSERT_NE(dialog, nullptr);
        // Passes despite the trigger, since the new field is not written until the editor closes.
        wxTEST_DIALOG(Tool(dialog, TypeConfigurator::AddFieldToolId()), Choose(0), Type("Surnom"));
        wxTEST_DIALOG(PressOk(dialog), Answer(wxID_OK, &failures));
        // Noted before the second press, which is expected to close the editor.
        stayedOpen = dialog->IsModal();
        Run("DROP TRIGGER refuse_type");
        // The field is not added again: the failed save must have kept it pending for this one to
        // store it.
        PressOk(dialog);
        // Without this, an editor that still refused to close would keep EditType from returning
        // and hang the test.
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    });
    TypeConfigurator::EditType(nullptr, TableId::From(2));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(TextSlot(2, 0, 0), "1|Surnom|" + std::to_string(Configuration::TextFieldType.RawVal()));
}

TEST_F(FieldEditorTest, ADestructorSavesWhatIsPendingWithoutABox)
{
    ConfiguredTableTypes::StoreMixed(2);
    // Ended without the close handler (as by a parent going away): the field is still saved.
    EditWith(
        2,
        [](TypeConfigurator* dialog) {
            Tool(dialog, TypeConfigurator::AddFieldToolId());
            // Even a cancel result does not drop the pending field; the destructor stores it.
            return wxID_CANCEL;
        },
        Choose(0), Type("Surnom"));
    EXPECT_EQ(TextSlot(2, 0, 0), "1|Surnom|" + std::to_string(Configuration::TextFieldType.RawVal()));

    // A failing save there shows nothing (any box would fail the expectations) and raises nothing.
    Run("CREATE TRIGGER refuse_type BEFORE UPDATE ON ConfigurableWindowTableTypeText BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    EditWith(
        2,
        [](TypeConfigurator* dialog) {
            // Renames "Prenom" while the trigger blocks updates, so the save in the destructor
            // fails.
            GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 1, 1);
            return wxID_CANCEL;
        },
        Type("Prenoms"));
    Run("DROP TRIGGER refuse_type");
    // The old label is still stored, which shows that the save was really refused and not merely
    // silent.
    EXPECT_EQ(TextSlot(2, 1, 4), "1|Prenom|" + std::to_string(Configuration::TextFieldType.RawVal()));
}

}  // namespace
