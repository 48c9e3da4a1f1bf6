// The designer's dialogs of configurable strings and formulas, on a "Tulvo.db3" with one
// configured table: the entry list with its preview, tools, context menu and remembered
// column widths, and the formula editor with its variables.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaEditor.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/EditorTestSupport.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::ConfigurableStringConfiguration;
using ConfigurableWindow::ConfigurableStringDialog;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::MathFormula;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using dialoganswers::Answer;
using dialoganswers::Choose;
using dialoganswers::Type;
using editortest::Tool;
using Entry = ConfigurableStringConfiguration::Entry_t;
using Entries = MyArray<Entry>;
using Editor = MathFormula::Editor;
using DriveDialog = dialoganswers::Drive<ConfigurableStringDialog>;
using DriveEditor = dialoganswers::Drive<Editor>;
using Lines = std::vector<std::string>;

// The table type that SetUp stores and on which the tests open both dialogs.
constexpr int32_t kPatient = 60;
constexpr int32_t kGone = 61;  // no table type

// Builds a field reference with an empty relation path in sub-table 0. On kPatient, index 0 is Nom
// and index 1 is Prenom, as stored by SetUp. Passing another type, or kGone as table, gives a
// reference that the configuration cannot resolve.
Configuration::FieldEntry_t FieldOf(int32_t table, uint32_t index, FieldType type = Configuration::TextFieldType)
{
    return Configuration::FieldEntry_t(RelationPath(), type, TableId::From(table), SubTableId::From(0),
                                       SubTableIndex::From(index));
}

// The text goes in as an argument of "%s", not as the format itself, so a percent sign in a test
// text stays literal.
Entry Text(const char* text)
{
    return Entry::OfText(MyString("%s", text));
}

// Gives a formula in its stored form, the one that both a formula entry and MathFormula::Edit work
// on. Type, decimals and invalid value stay as a MathFormula read from an empty buffer has them; a
// test that needs other values builds the record itself.
Buffer FormulaForm(const char* text, const std::vector<MathFormula::Variable_t>& variables = {})
{
    MathFormula formula{Buffer()};
    formula.SetFormula(MyString("%s", text));
    MyArray<MathFormula::Variable_t> list;
    for (const MathFormula::Variable_t& variable : variables)
        list.AddElement(variable);
    formula.SetVariables(list);
    Buffer form(100);
    MathFormula::Serialise(formula, form);
    return form;
}

// A formula entry without variables. Its text is what the list and the preview show.
Entry Formula(const char* text)
{
    return Entry::OfFormula(FormulaForm(text));
}

// The stored form of a list, so that two lists can be compared whole with one equality instead of
// entry by entry.
Buffer Form(const Entries& entries)
{
    return ConfigurableStringConfiguration::SerialiseConfiguration(entries);
}

// "type | value" per row.
Lines ListRows(const ConfigurableStringDialog* dialog)
{
    // Reads the rows back from the control, not from the entries, so a list that was not refreshed
    // after a change shows up as a difference.
    Lines rows;
    const wxListCtrl* list = dialog->GetList();
    for (long row = 0; row < list->GetItemCount(); ++row)
        rows.push_back((list->GetItemText(row, 0) + " | " + list->GetItemText(row, 1)).ToStdString());
    return rows;
}

// The selected rows in ascending order, empty when there is none.
std::vector<long> Selected(const ConfigurableStringDialog* dialog)
{
    std::vector<long> rows;
    const wxListCtrl* list = dialog->GetList();
    // Starting from -1 makes the search begin at the first row; each row found is then passed back
    // to continue after it, until -1 says there are no more.
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

// Replaces the selection: afterwards exactly `rows` are selected, and an empty vector leaves
// nothing selected.
void Select(ConfigurableStringDialog* dialog, const std::vector<long>& rows)
{
    wxListCtrl* list = dialog->GetList();
    // State 0 under the "selected" mask clears that one flag and leaves the others, such as the
    // focus, alone.
    for (long row = 0; row < list->GetItemCount(); ++row)
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows)
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// What the list sends for a double click (activation) or a right click on `row`.
void ListEvent(ConfigurableStringDialog* dialog, wxEventType type, long row)
{
    // The event is processed synchronously: dialogs that its handler opens have been answered when
    // this returns. Sending it does not select `row` as a real click would, so a selection seen
    // afterwards was made by the dialog's own handling.
    wxListEvent event(type, dialog->GetList()->GetId());
    event.m_itemIndex = row;
    event.SetEventObject(dialog->GetList());
    dialog->GetList()->GetEventHandler()->ProcessEvent(event);
}

// Sends the click straight to the dialog, where the handler is found by the button's id. It is
// handled before Press returns, so each dialog it raises takes the next answer in the enclosing
// wxTEST_DIALOG.
void Press(wxWindow* dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(click);
}

// "field | name" per variable, read from the cells of the grid, so it shows what the editor
// displays and not what it will store.
Lines GridRows(const Editor* editor)
{
    Lines rows;
    for (int row = 0; row < editor->GetGrid()->GetNumberRows(); ++row)
        rows.push_back((editor->GetGrid()->GetCellValue(row, 0) + " | " + editor->GetGrid()->GetCellValue(row, 1))
                           .ToStdString());
    return rows;
}

// Each test starts with table type 60, "Patient", which has two text fields, and opens its dialogs
// modally through wxTEST_DIALOG, which runs them without a user. The answers given to that macro
// are used in the order in which the dialogs appear; a dialog that is not expected, or an expected
// one that never appears, fails the test.
class StringDialogsTest : public FacadeTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the table is stored and the
        // pending events are handled while it is in place.
        FacadeTest::SetUp();
        ConfiguredTableTypes::Store(kPatient, "Patient", ConfiguredTableTypes::Layout{{0, 1}, {}, {}, {}},
                                    {{Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType},
                                     {Configuration::TextStorageType, 0, 1, "Prenom", Configuration::TextFieldType}});
    }
    void TearDown() override
    {
        // The presenter is static and would outlive the test that set it; an empty one keeps it
        // from being called in the next test.
        ConfigurableStringDialog::SetMenuPresenter({});
        guitest::ProcessPendingEvents();
        FacadeTest::TearDown();
    }

    // Opens the dialog on `entries`, lets `drive` act inside it, and returns whether it was
    // accepted. It is for tests that raise no other dialog, as `drive` is the only one expected.
    bool Edit(Entries& entries, const DriveDialog& drive)
    {
        // The result is assigned inside the macro's first argument, since wxTEST_DIALOG itself
        // gives no value back.
        bool ok = false;
        wxTEST_DIALOG(ok = ConfigurableStringDialog::Edit(nullptr, MyString("Titre de la fenetre"), entries,
                                                          TableId::From(kPatient), {}),
                      drive);
        return ok;
    }
};

// ---- the configurable-string dialog ---------------------------------------------------------

TEST_F(StringDialogsTest, ListsEveryKindUnderItsPreviewAndRemembersTheColumnWidths)
{
    // The width of the widest kind depends on the font, so it is measured in the first opening and
    // serves as the expected value in the later ones.
    int kindWidth = 0;
    Entry odd = Text("[autre]");
    // An entry of kind 7 is listed and previewed like a constant text, as the last row shows. It
    // is also part of the form compared after OK, so the dialog must hand it back unaltered.
    odd.kind = 7;
    Entries entries;
    entries.AddElement(Text("Dossier de "));
    entries.AddElement(Entry::OfField(FieldOf(kPatient, 0)));
    entries.AddElement(Entry::OfField(FieldOf(kGone, 0)));
    entries.AddElement(Formula("a+b"));
    entries.AddElement(odd);
    const Buffer before = Form(entries);

    EXPECT_TRUE(Edit(entries, DriveDialog([&](ConfigurableStringDialog* dialog) {
        EXPECT_EQ(dialog->GetTitle(), "Titre de la fenetre");
        EXPECT_EQ(dialog->GetSize(), wxSize(399, 387));
        wxListItem header;
        // The mask tells GetColumn which attributes to fill in, so it has to be set before the
        // header is read.
        header.SetMask(wxLIST_MASK_TEXT);
        dialog->GetList()->GetColumn(1, header);
        EXPECT_EQ(header.GetText(), "Valeur");
        // The list says "Invalide" for a table that is gone, the preview "<invalide>".
        EXPECT_EQ(ListRows(dialog), (Lines{"Chaine de caracteres | Dossier de ", "Champ d'une table | Patient:Nom",
                                          "Champ d'une table | Invalide", "Formule | a+b",
                                          "Chaine de caracteres | [autre]"}));
        // The preview joins the entries in list order with nothing between them: "Dossier de ",
        // "<Patient:Nom>", "<invalide>", "a+b", "[autre]". A field stands in angle brackets there,
        // while its row in the list has none.
        EXPECT_EQ(dialog->GetResult()->GetValue(), "Dossier de <Patient:Nom><invalide>a+b[autre]");
        EXPECT_FALSE(dialog->GetResult()->IsEditable());
        // The default width, widened to the widest kind it lists ("Chaine de caracteres").
        kindWidth = dialog->GetList()->GetColumnWidth(0);
        EXPECT_GE(kindWidth, 129);
        EXPECT_EQ(dialog->GetList()->GetColumnWidth(1), 228);
        dialoganswers::Screenshot(dialog, "ConfigurableStringDialog");
        // Both widths are set to values that differ from the first ones, so the next opening can
        // tell remembered widths from defaults.
        dialog->GetList()->SetColumnWidth(0, 150);
        dialog->GetList()->SetColumnWidth(1, 201);
        return wxID_OK;
    })));
    // OK without a change: the same list.
    EXPECT_EQ(Form(entries), before);
    EXPECT_EQ(ConfigurationManager::ReadLong("ConfigurableStringDialog", "Column0Size"), 150);

    // The widths the next opening shows.
    const auto widths = [&] {
        // Each call opens a new dialog and cancels it, so the widths are those read at opening and
        // the entries stay as they are.
        std::vector<int> shown;
        EXPECT_FALSE(Edit(entries, DriveDialog([&](ConfigurableStringDialog* dialog) {
            shown = {dialog->GetList()->GetColumnWidth(0), dialog->GetList()->GetColumnWidth(1)};
            return wxID_CANCEL;
        })));
        return shown;
    };
    EXPECT_EQ(widths(), (std::vector<int>{150, 201}));
    // An empty or stray text under one key gives the first widths again.
    for (const char* second : {"", "large"}) {
        SCOPED_TRACE(second);
        // Only the second key is spoiled. On the first pass Column0Size still holds 150, yet both
        // columns are expected at their first widths: the two remembered values are used together
        // or not at all.
        ConfigurationManager::WriteString("ConfigurableStringDialog", "Column1Size", MyString("%s", second));
        EXPECT_EQ(widths(), (std::vector<int>{kindWidth, 228}));
    }
    // A remembered width that would cut a kind is widened.
    ConfigurationManager::WriteLong("ConfigurableStringDialog", "Column0Size", 60);
    ConfigurationManager::WriteLong("ConfigurableStringDialog", "Column1Size", 201);
    // Here both texts are numbers, so each column is treated on its own: 60 is raised to
    // kindWidth, which is at least 129, while 201 is kept.
    EXPECT_EQ(widths(), (std::vector<int>{kindWidth, 201}));
}

TEST_F(StringDialogsTest, AdditionsReachTheCallerOnlyOnOk)
{
    Entries start;
    start.AddElement(Text("Nom : "));
    // The same additions are made twice and only the closing answer differs, so any difference in
    // the caller's list comes from that answer.
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(answer);
        Entries entries = start;
        Lines inside;
        std::string preview;
        // Starts as the opposite of what is expected, true for Cancel and false for OK, so the
        // check below cannot pass on the initial value.
        bool ok = answer != wxID_OK;
        // The answers after the driver follow the tools it presses. The text tool takes Type, the
        // field tool takes two choosers, where 0 and then 1 lead to Patient's Prenom, and the
        // formula tool opens the editor, driven in its turn.
        wxTEST_DIALOG(ok = ConfigurableStringDialog::Edit(nullptr, MyString("Titre"), entries, TableId::From(kPatient),
                                                          {}),
                      DriveDialog([&](ConfigurableStringDialog* dialog) {
                          Tool(dialog, ConfigurableStringDialog::ID_ADD_TEXT);
                          Tool(dialog, ConfigurableStringDialog::ID_ADD_FIELD);
                          Tool(dialog, ConfigurableStringDialog::ID_ADD_FORMULA);
                          inside = ListRows(dialog);
                          preview = dialog->GetResult()->GetValue().ToStdString();
                          // New entries are appended behind "Nom : ", and no row is left selected
                          // after them.
                          EXPECT_TRUE(Selected(dialog).empty());
                          return answer;
                      }),
                      Type("Bonjour\nMonde"), Choose(0), Choose(1), DriveEditor([](Editor* editor) {
                          EXPECT_EQ(editor->GetInvalidValue()->GetValue(), "N/A");  // an empty form's record
                          editor->GetFormula()->ChangeValue("x*2");
                          return wxID_OK;
                      }));
        EXPECT_EQ(inside, (Lines{"Chaine de caracteres | Nom : ", "Chaine de caracteres | Bonjour\nMonde",
                                "Champ d'une table | Patient:Prenom", "Formule | x*2"}));
        EXPECT_EQ(preview, "Nom : Bonjour\nMonde<Patient:Prenom>x*2");
        EXPECT_EQ(ok, answer == wxID_OK);
        if (answer == wxID_CANCEL) {
            // The dialog showed four rows, yet after Cancel the caller's list must still have the
            // stored form of the single starting entry.
            EXPECT_EQ(Form(entries), Form(start));
            continue;
        }
        ASSERT_EQ(entries.GetSize(), 4u);
        // An entry fills only the part that belongs to its kind: the text has no valid field, and
        // the field has an empty text.
        EXPECT_EQ(entries.GetElement(1).kind, Entry::CONSTANT_TEXT);
        EXPECT_FALSE(entries.GetElement(1).field.valid);
        EXPECT_EQ(entries.GetElement(2).kind, Entry::TABLE_FIELD);
        EXPECT_TRUE(entries.GetElement(2).field.valid);
        EXPECT_EQ(entries.GetElement(2).field.subTableIndex, SubTableIndex::From(1));
        EXPECT_EQ(entries.GetElement(2).text, "");
        EXPECT_EQ(entries.GetElement(3).kind, Entry::FORMULA);
        // The form is read from its current position, so it is rewound before the formula text is
        // taken from it.
        entries.GetElement(3).formula.ResetSeekPosition();
        EXPECT_EQ(MathFormula::GetFormulaText(entries.GetElement(3).formula), "x*2");
    }
}

TEST_F(StringDialogsTest, CancelledSubDialogsAddNothing)
{
    Entries entries;
    entries.AddElement(Text("Nom : "));
    const Buffer before = Form(entries);
    Lines inside;
    bool ok = false;
    // Five answers for four tools. The first field tool is cancelled in its first chooser, so the
    // second chooser never appears; the next one passes the first with 0 and is cancelled in the
    // second.
    wxTEST_DIALOG(ok = ConfigurableStringDialog::Edit(nullptr, MyString("Titre"), entries, TableId::From(kPatient), {}),
                  DriveDialog([&](ConfigurableStringDialog* dialog) {
                      Tool(dialog, ConfigurableStringDialog::ID_ADD_TEXT);
                      Tool(dialog, ConfigurableStringDialog::ID_ADD_FIELD);
                      Tool(dialog, ConfigurableStringDialog::ID_ADD_FIELD);
                      Tool(dialog, ConfigurableStringDialog::ID_ADD_FORMULA);
                      inside = ListRows(dialog);
                      // Closing with OK matters: an entry added by mistake would then reach
                      // `entries` and change the form compared below.
                      return wxID_OK;
                  }),
                  Type("", false), Choose(-1), Choose(0), Choose(-1), wxExpectDismissableModal<Editor>(wxID_CANCEL));
    EXPECT_TRUE(ok);
    EXPECT_EQ(inside, Lines{"Chaine de caracteres | Nom : "});
    EXPECT_EQ(Form(entries), before);
}

TEST_F(StringDialogsTest, MovesAndDeletionsOnTheSelectedRow)
{
    using D = ConfigurableStringDialog;
    Entries entries;
    entries.AddElement(Text("a"));
    entries.AddElement(Text("b"));
    entries.AddElement(Text("c"));
    std::vector<std::string> questions;
    bool ok = false;
    // Five steps use the delete tool but only four answers are given, because deleting with
    // nothing selected must not ask. Each answer goes to the next question in the order of the
    // steps.
    wxTEST_DIALOG(ok = D::Edit(nullptr, MyString("Titre"), entries, TableId::From(kPatient), {}),
                  DriveDialog([&](D* dialog) {
                      // All steps run in one dialog, so each starts from the order the one before
                      // left. From "bac", moving up with rows 1 and 2 selected takes only "a" from
                      // row 1 to row 0 and gives "abc"; row 2 up then gives "acb". Inserting or
                      // reordering steps changes what the later ones must expect.
                      struct Step {
                          const char* name;
                          std::vector<long> select;
                          int tool;
                          std::string preview;
                          std::vector<long> selected;
                      } steps[] = {
                          {"nothing selected: nothing moves", {}, D::ID_UP, "abc", {}},
                          {"first row up", {0}, D::ID_UP, "abc", {0}},
                          {"first row down", {0}, D::ID_DOWN, "bac", {1}},
                          {"last row down", {2}, D::ID_DOWN, "bac", {2}},
                          {"two selected: the first moves alone", {1, 2}, D::ID_UP, "abc", {0}},
                          {"last row up", {2}, D::ID_UP, "acb", {1}},
                          {"delete answered No", {1}, D::ID_SUPPRESS, "acb", {1}},
                          {"delete answered Yes", {1}, D::ID_SUPPRESS, "ab", {}},
                          {"delete with nothing selected", {}, D::ID_SUPPRESS, "ab", {}},
                          {"delete the first", {0}, D::ID_SUPPRESS, "b", {}},
                          {"delete the only entry", {0}, D::ID_SUPPRESS, "", {}},
                      };
                      for (const Step& step : steps) {
                          SCOPED_TRACE(step.name);
                          Select(dialog, step.select);
                          Tool(dialog, step.tool);
                          EXPECT_EQ(dialog->GetResult()->GetValue(), step.preview);
                          // A moved entry stays selected at its new row, as does one that cannot
                          // move or whose deletion is refused. After a deletion nothing is
                          // selected.
                          EXPECT_EQ(Selected(dialog), step.selected);
                      }
                      EXPECT_EQ(dialog->GetList()->GetItemCount(), 0);
                      return wxID_OK;
                  }),
                  Answer(wxID_NO, &questions), Answer(wxID_YES), Answer(wxID_YES), Answer(wxID_YES));
    EXPECT_TRUE(ok);
    // Only the first answer records its question, so one text is expected although four questions
    // are asked.
    EXPECT_EQ(questions, std::vector<std::string>{"Voulez-vous vraiment supprimer l'entree ?"});
    // An emptied list is accepted by OK and reaches the caller as such.
    EXPECT_EQ(entries.GetSize(), 0u);
}

TEST_F(StringDialogsTest, TextsAndFormulasAreEditedInPlaceAndFieldsRefused)
{
    Entries entries;
    entries.AddElement(Text("avant"));
    entries.AddElement(Entry::OfField(FieldOf(kPatient, 0)));
    entries.AddElement(Formula("a+b"));
    std::vector<std::string> refusals;
    std::string presetText;
    bool ok = false;
    // Four attempts to edit but three answers: the text dialog, the refusal for the field and the
    // formula editor. The last attempt, with no selection, must open nothing.
    wxTEST_DIALOG(ok = ConfigurableStringDialog::Edit(nullptr, MyString("Titre"), entries, TableId::From(kPatient), {}),
                  DriveDialog([&](ConfigurableStringDialog* dialog) {
                      ListEvent(dialog, wxEVT_LIST_ITEM_ACTIVATED, 0);
                      EXPECT_EQ(Selected(dialog), std::vector<long>{});  // rebuilt
                      // A table field: the refusal alone, no field selector.
                      ListEvent(dialog, wxEVT_LIST_ITEM_ACTIVATED, 1);
                      // The refusal changes nothing, so the list is not rebuilt and the row stays
                      // selected. The selection itself comes from the dialog, which selects the
                      // activated row.
                      EXPECT_EQ(Selected(dialog), std::vector<long>{1});
                      Select(dialog, {2});
                      // The tool edits the selected row, where the activation above edits the row
                      // carried by the event.
                      Tool(dialog, ConfigurableStringDialog::ID_EDIT);
                      Select(dialog, {});
                      Tool(dialog, ConfigurableStringDialog::ID_EDIT);  // nothing selected: nothing shown
                      return wxID_OK;
                  }),
                  Type("apres"), Answer(wxID_OK, &refusals), DriveEditor([](Editor* editor) {
                      EXPECT_EQ(editor->GetFormula()->GetValue(), "a+b");
                      editor->GetFormula()->ChangeValue("a-b");
                      return wxID_OK;
                  }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(refusals, std::vector<std::string>{
                            "Vous ne pouvez pas modifier cet element.\n\nVeuillez le supprimer et en ajouter un nouveau a "
                            "la place !"});
    // The text and the formula are replaced at their own positions and the field between them is
    // untouched.
    EXPECT_EQ(ConfigurableStringConfiguration::GetPreview(entries), "apres<Patient:Nom>a-b");
}

// Pops the context menu through the presenter: keeps its items and chooses `chosen`.
class MenuChoice {
public:
    explicit MenuChoice(int chosen) : m_chosen(chosen)
    {
        // The presenter stands in for the popup, which would wait for a user. It captures `this`,
        // so the object must stay alive and in place for as long as the presenter is set; the
        // destructor takes it away again.
        ConfigurableStringDialog::SetMenuPresenter([this](wxWindow& window, wxMenu& menu) {
            // Separators are kept as "-", so the grouping is compared too. GetItemLabelText leaves
            // out mnemonics and accelerators.
            for (const wxMenuItem* item : menu.GetMenuItems())
                items.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().ToStdString());
            // The choice is sent to the window that asked for the menu and is handled before the
            // presenter returns, while the menu still exists.
            wxCommandEvent event(wxEVT_MENU, m_chosen);
            event.SetEventObject(&menu);
            window.GetEventHandler()->ProcessEvent(event);
        });
    }
    ~MenuChoice() { ConfigurableStringDialog::SetMenuPresenter({}); }
    // Labels in menu order. They are appended at each popup, so an instance should see a single
    // one if the list is to be compared.
    Lines items;

private:
    int m_chosen;
};

TEST_F(StringDialogsTest, ContextMenuActsOnTheClickedRow)
{
    // All cases start from "abc" with a right click on row 1: "b" moved down gives "acb" and is
    // selected at row 2, moved up it gives "bac" at row 0, and deleted it leaves "ac" with no
    // selection.
    struct Case {
        int chosen;
        std::string preview;
        std::vector<long> selected;
    } cases[] = {
        {ConfigurableStringDialog::ID_DOWN, "acb", {2}},
        {ConfigurableStringDialog::ID_UP, "bac", {0}},
        {ConfigurableStringDialog::ID_SUPPRESS, "ac", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preview);
        Entries entries;
        for (const char* text : {"a", "b", "c"})
            entries.AddElement(Text(text));
        // Lives for one pass of the loop, so each case has its own labels and its presenter is
        // gone before the next one is set.
        MenuChoice menu(c.chosen);
        std::string preview;
        std::vector<long> selected;
        const DriveDialog drive([&](ConfigurableStringDialog* dialog) {
            // Rows 0 and 2 are selected on purpose: an action that used this selection instead of
            // the clicked row would give another preview.
            Select(dialog, {0, 2});
            ListEvent(dialog, wxEVT_LIST_ITEM_RIGHT_CLICK, 1);  // the clicked row alone is acted on
            preview = dialog->GetResult()->GetValue().ToStdString();
            selected = Selected(dialog);
            return wxID_CANCEL;
        });
        // Only the deletion asks for confirmation. An Answer listed for the moves as well would
        // never be used and would fail them.
        if (c.chosen == ConfigurableStringDialog::ID_SUPPRESS) {
            wxTEST_DIALOG(ConfigurableStringDialog::Edit(nullptr, MyString("Titre"), entries, TableId::From(kPatient), {}),
                          drive, Answer(wxID_YES));
        } else {
            wxTEST_DIALOG(ConfigurableStringDialog::Edit(nullptr, MyString("Titre"), entries, TableId::From(kPatient), {}),
                          drive);
        }
        EXPECT_EQ(menu.items, (Lines{"Edition", "-", "Suppression", "-", "Haut", "Bas"}));
        EXPECT_EQ(preview, c.preview);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(entries.GetSize(), 3u);  // cancelled
    }
}

// ---- the formula editor ---------------------------------------------------------------------

TEST_F(StringDialogsTest, EditorShowsTheRecordAndItsVariablesWhateverTheirFields)
{
    MathFormula formula{Buffer()};
    formula.SetType(MathFormula::FLOAT_TYPE);
    formula.SetNbDecimals(3);
    formula.SetFormula(MyString("a+b+c"));
    formula.SetInvalidValue(MyString("?"));
    MyArray<MathFormula::Variable_t> variables;
    variables.AddElement(MathFormula::Variable_t(FieldOf(kPatient, 1), MyString("a")));
    // A field type the configuration does not describe (a plug-in's no longer loaded), and a
    // table type that is gone: the editor still opens.
    variables.AddElement(MathFormula::Variable_t(FieldOf(kPatient, 0, FieldType::FromRaw(987654)), MyString("b")));
    variables.AddElement(MathFormula::Variable_t(FieldOf(kGone, 0), MyString("c")));
    formula.SetVariables(variables);
    Buffer stored(100);
    MathFormula::Serialise(formula, stored);

    bool ok = false;
    wxTEST_DIALOG(ok = MathFormula::Edit(nullptr, TableId::From(kPatient), stored), DriveEditor([](Editor* editor) {
                      EXPECT_EQ(editor->GetTitle(), "Edition de la formule");
                      // The row in the choice is the number of the type: 1 is FLOAT_TYPE here, and
                      // row 2 chosen below is stored as SCIENTIFIC_TYPE.
                      EXPECT_EQ(editor->GetTypeChoice()->GetSelection(), 1);
                      EXPECT_EQ(editor->GetTypeChoice()->GetString(2), "Scientifique");
                      EXPECT_EQ(editor->GetDecimals()->GetValue(), 3);
                      EXPECT_EQ(editor->GetFormula()->GetValue(), "a+b+c");
                      EXPECT_EQ(editor->GetInvalidValue()->GetValue(), "?");
                      EXPECT_EQ(editor->GetGrid()->GetColLabelValue(0), "Champ");
                      EXPECT_EQ(editor->GetGrid()->GetColLabelValue(1), "Nom");
                      EXPECT_EQ(editor->GetGrid()->GetRowLabelSize(), 80);
                      // Only the first variable resolves. The second points at index 0 of Patient,
                      // where Nom is, but with a type that is not described, and so reads
                      // "Invalide" just like the one on the missing table.
                      EXPECT_EQ(GridRows(editor), (Lines{"Prenom | a", "Invalide | b", "Invalide | c"}));
                      // The spin control keeps to 0..10.
                      wxSpinCtrl* decimals = editor->GetDecimals();
                      EXPECT_EQ(decimals->GetMin(), 0);
                      EXPECT_EQ(decimals->GetMax(), 10);
                      EXPECT_EQ(decimals->GetName(), "wxSpinCtrl");
                      decimals->SetValue(15);
                      EXPECT_EQ(decimals->GetValue(), 10);
                      decimals->SetValue(-4);
                      EXPECT_EQ(decimals->GetValue(), 0);
                      // Left at a value that is neither the original 3 nor a limit, so the stored
                      // record shows that OK took it from the control.
                      decimals->SetValue(5);
                      // The sash goes to the middle at the first idle time.
                      EXPECT_TRUE(guitest::ShowAndWait(*editor));
                      wxSplitterWindow* splitter = editor->GetSplitter();
                      EXPECT_EQ(splitter->GetName(), "splitter");
                      EXPECT_TRUE(splitter->IsSplit());
                      EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_VERTICAL);
                      // The position is waited for, since it is set in idle time and not when the
                      // window is shown. Two pixels of tolerance absorb rounding: for a client
                      // width of 401 the middle is 200, and 198 to 202 are accepted.
                      EXPECT_TRUE(guitest::WaitUntil([&] {
                          return std::abs(splitter->GetSashPosition() - splitter->GetClientSize().x / 2) <= 2;
                      })) << splitter->GetSashPosition() << " of " << splitter->GetClientSize().x;
                      dialoganswers::Screenshot(editor, "MathFormulaEditor");
                      // SetSelection and ChangeValue send no change events, so these values can
                      // reach the record only if they are read from the controls on OK.
                      editor->GetTypeChoice()->SetSelection(2);
                      editor->GetFormula()->ChangeValue("a*b");
                      editor->GetInvalidValue()->ChangeValue("---");
                      return wxID_OK;
                  }));
    ASSERT_TRUE(ok);
    // The record is rewound before it is parsed, so that reading starts at its beginning.
    stored.ResetSeekPosition();
    const MathFormula edited(stored);
    EXPECT_EQ(edited.GetType(), MathFormula::SCIENTIFIC_TYPE);
    EXPECT_EQ(edited.GetNbDecimals(), 5);
    EXPECT_EQ(edited.GetFormula(), "a*b");
    EXPECT_EQ(edited.GetInvalidValue(), "---");
    // The variables come back as they were, the unknown ones included.
    ASSERT_EQ(edited.GetVariables().GetSize(), 3u);
    // The raw type number must survive although the grid could only show "Invalide"; otherwise
    // opening and accepting the editor would lose a variable's field.
    EXPECT_EQ(edited.GetVariables().GetElement(1).field.type, FieldType::FromRaw(987654));
    EXPECT_EQ(edited.GetVariables().GetElement(2).name, "c");
}

TEST_F(StringDialogsTest, EditorAddsVariablesWithAnyNameAndCancelKeepsTheRecord)
{
    // The reference for Cancel: `stored` starts from it on each pass and must equal it afterwards.
    const Buffer original = FormulaForm("a", {MathFormula::Variable_t(FieldOf(kPatient, 0), MyString("a"))});
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(answer);
        Buffer stored = original;
        std::string caption;
        Lines afterAdding;
        bool ok = answer != wxID_OK;
        // The answers belong to the three presses in turn: Choose(-1) ends the first at once; 0, 1
        // and a cancelled name end the second; 0, 1 and "a" complete the third.
        wxTEST_DIALOG(ok = MathFormula::Edit(nullptr, TableId::From(kPatient), stored),
                      DriveEditor([&](Editor* editor) {
                          Press(editor, Editor::ID_ADD_VARIABLE);  // the field chooser is cancelled
                          Press(editor, Editor::ID_ADD_VARIABLE);  // the name dialog is cancelled
                          Press(editor, Editor::ID_ADD_VARIABLE);  // a name already used
                          // Of the three presses only the last added a row. Its name repeats that
                          // of the first variable, which the editor accepts without a further
                          // dialog.
                          afterAdding = GridRows(editor);
                          editor->GetFormula()->ChangeValue("a+a");
                          editor->GetTypeChoice()->SetSelection(1);
                          return answer;
                      }),
                      Choose(-1, nullptr, &caption), Choose(0), Choose(1), Type("", false), Choose(0), Choose(1),
                      Type("a"));
        EXPECT_EQ(caption, "Ajout d'une variable");
        EXPECT_EQ(afterAdding, (Lines{"Nom | a", "Prenom | a"}));
        EXPECT_EQ(ok, answer == wxID_OK);
        if (answer == wxID_CANCEL) {
            // The added variable, the new text and the new type must all be dropped, so the whole
            // record is compared.
            EXPECT_EQ(stored, original);
            continue;
        }
        stored.ResetSeekPosition();
        const MathFormula edited(stored);
        EXPECT_EQ(edited.GetFormula(), "a+a");
        EXPECT_EQ(edited.GetType(), MathFormula::FLOAT_TYPE);
        ASSERT_EQ(edited.GetVariables().GetSize(), 2u);
        EXPECT_EQ(edited.GetVariables().GetElement(1).name, "a");
        EXPECT_EQ(edited.GetVariables().GetElement(1).field.subTableIndex, SubTableIndex::From(1));
    }
}

TEST_F(StringDialogsTest, EditorRemovesOneSelectedVariableAfterAsking)
{
    Buffer stored = FormulaForm("a+b", {MathFormula::Variable_t(FieldOf(kPatient, 0), MyString("a")),
                                        MathFormula::Variable_t(FieldOf(kPatient, 1), MyString("b"))});
    std::vector<std::string> messages;
    bool ok = false;
    // Four presses and four dialogs: two refusals, then a question answered No and one answered
    // Yes. The last answer records nothing, hence three messages.
    wxTEST_DIALOG(ok = MathFormula::Edit(nullptr, TableId::From(kPatient), stored),
                  DriveEditor([&](Editor* editor) {
                      ConfigurableWindow::Grid* grid = editor->GetGrid();
                      // Makes sure that no row is selected for the first press, whatever the grid
                      // selects when it opens.
                      grid->ClearSelection();
                      Press(editor, Editor::ID_REMOVE_VARIABLE);  // no row
                      grid->SelectRow(0);
                      // `true` adds to the selection; without it row 1 would replace row 0 and the
                      // press would see a single row.
                      grid->SelectRow(1, true);
                      Press(editor, Editor::ID_REMOVE_VARIABLE);  // two rows
                      // Without the second argument the earlier selection is dropped, which leaves
                      // row 0 alone and lets the press get as far as the question.
                      grid->SelectRow(0);
                      Press(editor, Editor::ID_REMOVE_VARIABLE);  // answered No
                      EXPECT_EQ(GridRows(editor), (Lines{"Nom | a", "Prenom | b"}));
                      // Nothing is selected again before this press: after No, row 0 is still
                      // there and still selected.
                      Press(editor, Editor::ID_REMOVE_VARIABLE);  // answered Yes
                      EXPECT_EQ(GridRows(editor), Lines{"Prenom | b"});
                      return wxID_OK;
                  }),
                  Answer(wxID_OK, &messages), Answer(wxID_OK, &messages), Answer(wxID_NO, &messages),
                  Answer(wxID_YES));
    EXPECT_TRUE(ok);
    EXPECT_EQ(messages, (std::vector<std::string>{"Veuillez selectionner un champ a supprimer !",
                                                  "Veuillez selectionner un champ a supprimer !",
                                                  "Voulez-vous vraiment supprimer la variable a ?"}));
    stored.ResetSeekPosition();
    const MathFormula edited(stored);
    // With "a" removed, "b" moves up from index 1 to index 0.
    ASSERT_EQ(edited.GetVariables().GetSize(), 1u);
    EXPECT_EQ(edited.GetVariables().GetElement(0).name, "b");
}

TEST_F(StringDialogsTest, EditorKeepsATypeItDoesNotKnowUnlessOneIsChosen)
{
    // Two passes: the editor is accepted without touching the type, then with row 0 chosen.
    for (const int chosen : {wxNOT_FOUND, 0}) {
        SCOPED_TRACE(chosen);
        MathFormula formula{Buffer()};
        formula.SetType(7);  // written by a later version
        Buffer stored(100);
        MathFormula::Serialise(formula, stored);
        wxTEST_DIALOG(MathFormula::Edit(nullptr, TableId::From(kPatient), stored), DriveEditor([&](Editor* editor) {
                          // Type 7 matches no row of the choice, so the control shows no selection
                          // rather than a wrong type.
                          EXPECT_EQ(editor->GetTypeChoice()->GetSelection(), wxNOT_FOUND);
                          if (chosen != wxNOT_FOUND)
                              editor->GetTypeChoice()->SetSelection(chosen);
                          return wxID_OK;
                      }));
        stored.ResetSeekPosition();
        // Without a choice the stored 7 is kept; the control's wxNOT_FOUND, which is -1, must not
        // be written as a type. With row 0 chosen the type becomes 0.
        EXPECT_EQ(MathFormula(stored).GetType(), chosen == wxNOT_FOUND ? 7 : chosen);
    }
}

TEST_F(StringDialogsTest, EditorOffersTheFieldTypesAFormulaReads)
{
    const MyArray<FieldType> types = Editor::AllowedFieldTypes();
    // The size is asserted first, because the last index read below is 14. The order is pinned at
    // both ends and at index 8.
    ASSERT_EQ(types.GetSize(), 15u);
    EXPECT_EQ(types.GetElement(0), Configuration::TextFieldType);
    EXPECT_EQ(types.GetElement(8), Configuration::TableFieldType);
    EXPECT_EQ(types.GetElement(14), Configuration::BoolFieldType);
}

}  // namespace
