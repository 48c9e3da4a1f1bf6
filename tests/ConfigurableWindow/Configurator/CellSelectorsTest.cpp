// The parameter grid's chooser cells on a local cache made by the packaged script with the data
// handler tests' tables: what the renderers show for stored texts, the editing cycle driven
// through a real grid (cell text set, edit started, chooser answered by wxTEST_DIALOG), and
// the field list dialog's tools.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/stc/stc.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/GridCellSelectors.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ParameterGrid.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Element/IconManagerDlg.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/IconTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "Utilities/Translation.h"

namespace {

using namespace ConfigurableWindow;
using dialoganswers::Answer;
using dialoganswers::Choose;
using dialoganswers::Drive;
using dialoganswers::Type;
using handler_test::kConsultation;
using handler_test::kPatient;
using FieldsValue = GridCellFieldsSelector::DatabaseValue_t;
using Texts = std::vector<std::string>;

// A window showing new consultations: only the consultation table at the root is handled.
class ConsultationWindow : public ::ConfigurableWindow::ConfigurableWindow {
public:
    // The handler receives `this` while `helper` is still null, so GetDataHandlerHelper() returns
    // null until the constructor has finished. The empty RelationPath places the consultation
    // table at the root.
    ConsultationWindow()
    {
        auto* handler = new ConfigurableWindowDataHandler(kConsultation, DbId(DbId::NEW_ID), false, handler_test::Links(),
                                                          this, handler_test::AddCallback(), handler_test::AddCallback(),
                                                          handler_test::Defaults());
        helper = std::make_unique<ConfigurableWindowDataHandlerHelper>(*handler, RelationPath(), kConsultation, true);
    }
    ConfigurableWindowDataHandlerHelper* GetDataHandlerHelper() const override { return helper.get(); }

private:
    std::unique_ptr<ConfigurableWindowDataHandlerHelper> helper;
};

// The edited window's view: type accessors of any stored table, as a layout being designed
// reaches fields of tables its window does not handle.
class DesignedView : public SelectedEntryWindow {
public:
    explicit DesignedView(::ConfigurableWindow::ConfigurableWindow* window) : SelectedEntryWindow(nullptr, window, nullptr)
    {
    }
    // The first request for a table builds its accessor and later ones return the same object. The
    // map holds unique_ptrs, so a returned reference stays valid while other tables are added, for
    // as long as the view lives. GetElement(0) takes the first type row, so the table asked for
    // has to be stored.
    ConfigurableWindowTypeAccess& GetTypeAccessor(const TableId& table) override
    {
        auto& accessor = accessors[table.Val()];
        if (accessor == nullptr)
            accessor = std::make_unique<ConfigurableWindowTypeAccess>(
                ConfigurableWindowTypeAccess::GetById(table).GetElement(0).Id);
        return *accessor;
    }

private:
    std::map<int32_t, std::unique_ptr<ConfigurableWindowTypeAccess>> accessors;
};

// The field sits at the root path in sub-table 0, and `slot` is its index there. In the stored
// schema slots 0, 1 and 2 carry the labels "Nom", "Actif" and "Date", which the expected texts
// below rely on.
Configuration::FieldEntry_t TextField(const TableId& table, uint32_t slot)
{
    return Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, table, SubTableId::From(0),
                                       SubTableIndex::From(slot));
}

// Names pair with fields by position and may be fewer than the fields: three fields with {"n"}
// name only the first one.
FieldsValue Fields(std::initializer_list<Configuration::FieldEntry_t> fields, std::initializer_list<const char*> names = {})
{
    FieldsValue value(kConsultation);
    for (const auto& field : fields)
        value.fields.AddElement(field);
    // The name goes through "%s" so that a percent sign in it is not read as a format.
    for (const char* name : names)
        value.names.AddElement(MyString("%s", name));
    return value;
}

Texts NamesOf(const FieldsValue& value)
{
    Texts names;
    for (uint32_t i = 0; i < value.names.GetSize(); ++i)
        names.push_back(value.names.GetElement(i).GetCString());
    return names;
}

void Selected(const CustomSelector::SelectionData_t& data, std::string& answer)
{
    if (answer == "<none>")
        return;
    data.chosen = true;
    data.value = MyString("%s", answer.c_str());
}

// Builds the drawn text from the bound string and the cell's value: "vu" with "x" gives "vu:x".
// For "<leave>" the display text is not written, so a test can see what the renderer falls back
// to.
void Displayed(const CustomSelector::DisplayStringData_t& data, std::string& answer)
{
    if (answer != "<leave>")
        data.displayText = MyString("%s:%s", answer.c_str(), data.value.GetCString());
}

// Each test gets a shown frame with a one-cell grid, plus the view that the renderers and editors
// take by reference. Tests put a text in the cell, let an editor run, then compare the cell's text
// and the number of change events.
class CellSelectorsTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        ConfiguratorDialogs::Install();
        // The tables must be stored before a cell is drawn or edited, because DesignedView looks
        // their types up by id.
        handler_test::StoreSchema();
        window = std::make_unique<ConsultationWindow>();
        // The view is given a bare pointer to the window, hence the window is made first and
        // released last.
        view = std::make_unique<DesignedView>(window.get());
        frame = new wxFrame(nullptr, wxID_ANY, "cells");
        // The grid is a child of the frame and is destroyed with it, so no test deletes it.
        grid = new wxGrid(frame, wxID_ANY);
        grid->CreateGrid(1, 1);
        // Counts the edits that really changed the cell, since wxGrid sends this event after a
        // user edit and not when SetCellValue is called. Skip() lets the event go on to other
        // handlers.
        grid->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
            ++changes;
            event.Skip();
        });
        frame->Show();
    }
    void TearDown() override
    {
        // wxWidgets defers the deletion of a top-level window, so the pending events are processed
        // before the view is released. The grid may still own editors that were built on a
        // reference to that view.
        frame->Destroy();
        guitest::ProcessPendingEvents();
        view.reset();
        window.reset();
        FacadeTest::TearDown();
    }

    // What `renderer` (owned here) shows for a cell holding `text`.
    std::string Shown(wxGridCellRenderer* renderer, const std::string& text)
    {
        // The renderer is never installed in the grid, so it is deleted here on return. The caller
        // must not use the pointer afterwards.
        std::unique_ptr<wxGridCellRenderer> owned(renderer);
        grid->SetCellValue(0, 0, wxString::FromUTF8(text));
        // The cast is unchecked, so only renderers derived from SelectorCellRenderer may be passed
        // in.
        return static_cast<SelectorCellRenderer*>(renderer)->GetString(*grid, 0, 0).ToStdString();
    }
    // Edits a cell holding `text` with `editor` (the grid owns it) as the grid does on a
    // double click; the chooser is answered by the caller's wxTEST_DIALOG around this.
    void StartEdit(wxGridCellEditor* editor, const std::string& text)
    {
        // Installing an editor releases the one the previous case left on this cell.
        grid->SetCellEditor(0, 0, editor);
        grid->SetCellValue(0, 0, wxString::FromUTF8(text));
        // EnableCellEditControl() acts on the grid's current cell, so the cursor has to be placed
        // before the edit starts.
        grid->SetGridCursor(0, 0);
        // Reset only after the cell is prepared, so that `changes` holds the events of this edit
        // alone.
        changes = 0;
        // The chooser runs and is answered inside this call. When it returns, the cell already
        // holds the outcome, and callers check it at once.
        grid->EnableCellEditControl(true);
    }
    std::string Cell() const { return grid->GetCellValue(0, 0).ToStdString(); }

    std::unique_ptr<ConsultationWindow> window;
    std::unique_ptr<DesignedView> view;
    wxFrame* frame = nullptr;
    wxGrid* grid = nullptr;
    int changes = 0;
};

TEST_F(CellSelectorsTest, RenderersShowReadableTextsOfStoredTexts)
{
    // The patient table is not handled by the window, so its field is left out of the drawn text
    // without leaving a comma: slot 0 of patients and slot 1 of consultations give just "Actif".
    const MyString handledSecond =
        GridCellFieldsSelector::FromDbValueToString(Fields({TextField(kPatient, 0), TextField(kConsultation, 1)}));
    const MyString bothHandled =
        GridCellFieldsSelector::FromDbValueToString(Fields({TextField(kConsultation, 0), TextField(kConsultation, 2)}));
    MyArray<ConfigurableStringConfiguration::Entry_t> string;
    string.AddElement(ConfigurableStringConfiguration::Entry_t::OfText(MyString("Bonjour ")));
    string.AddElement(ConfigurableStringConfiguration::Entry_t::OfText(MyString("Docteur")));
    // The callbacks take their bound argument as a non-const std::string&, so both strings are
    // named variables that outlive the loop.
    std::string prefix = "vu";
    std::string leave = "<leave>";
    const Callback<CustomSelector::DisplayStringData_t> showing(&Displayed, prefix);
    const Callback<CustomSelector::DisplayStringData_t> leaving(&Displayed, leave);

    const struct {
        const char* name;
        // A factory rather than a renderer, because Shown() deletes what it is given and each row
        // needs its own object. The ones built with `new` are created only when the loop reaches
        // their row.
        std::function<wxGridCellRenderer*()> make;
        std::string text;
        std::string shown;
    } cases[] = {
        {"fields: the unhandled table left out", [&] { return new GridCellFieldsSelectorRender(*view); },
         handledSecond.GetCString(), "Actif"},
        {"fields: labels joined", [&] { return new GridCellFieldsSelectorRender(*view); }, bothHandled.GetCString(),
         "Nom,Date"},
        {"fields: no fields", [&] { return new GridCellFieldsSelectorRender(*view); },
         GridCellFieldsSelector::FromDbValueToString(FieldsValue(kConsultation)).GetCString(), ""},
        {"fields: empty text", [&] { return new GridCellFieldsSelectorRender(*view); }, "", ""},
        {"fields: damaged text", [&] { return new GridCellFieldsSelectorRender(*view); }, "DAAAAA==", ""},
        {"icon: not a number", [&] { return new GridCellIconRender(*view); }, "abc", "N/A"},
        {"icon: unknown id", [&] { return new GridCellIconRender(*view); }, "4242", "N/A"},
        {"table: existing", [&] { return new DbTableSelectorRender(*view); }, "2", "Patients"},
        {"table: gone", [&] { return new DbTableSelectorRender(*view); }, "77", "N/A"},
        {"custom: no callback", [&] { return new CustomSelectorRender(*view, {}); }, "x", "N/A"},
        {"custom: callback leaves the text", [&] { return new CustomSelectorRender(*view, leaving); }, "x", "N/A"},
        {"custom: callback's text", [&] { return new CustomSelectorRender(*view, showing); }, "x", "vu:x"},
        {"string: empty", [&] { return new ConfigurableStringRender(*view); }, "", ""},
        {"string: preview", [&] { return new ConfigurableStringRender(*view); },
         ConfigurableStringSelector::FromDbValueToString(string).GetCString(), "Bonjour Docteur"},
        {"script: empty", [&] { return new LuaScriptSelectorRender(*view); }, "", "N/A"},
        {"script: some", [&] { return new LuaScriptSelectorRender(*view); }, "return 1", "..."},
    };
    for (const auto& c : cases) {
        // The clone is shown first, as the second Shown() call deletes `made`. Swapping the two
        // checks would clone a deleted object.
        wxGridCellRenderer* made = c.make();
        // Clones show the same.
        EXPECT_EQ(Shown(made->Clone(), c.text), c.shown) << c.name << " (clone)";
        EXPECT_EQ(Shown(made, c.text), c.shown) << c.name;
    }
}

TEST_F(CellSelectorsTest, TableCellChangesOnlyOnADifferentChoice)
{
    // Tables in the order the type rows come back: "Cabinets", "Patients", "Consultations"...
    const struct {
        const char* name;
        // Zero-based position in the offered list, with -1 for a cancelled dialog. Position 1 is
        // "Patients", whose id 2 is what the cell then stores.
        int choice;
        std::string start;
        std::string cell;
        // Picking the table already held also goes through the chooser, but the text stays "2" and
        // no change event follows.
        int changes;
    } cases[] = {
        {"a new table", 1, "1", "2", 1},
        {"cancelled", -1, "1", "1", 0},
        {"the very table it held", 1, "2", "2", 0},
    };
    for (const auto& c : cases) {
        Texts offered;
        // wxTEST_DIALOG fails the test if the expected dialog does not appear, so the cancelled
        // case also proves that the chooser was opened.
        wxTEST_DIALOG(StartEdit(new DbTableSelectorEditor(*view), c.start), Choose(c.choice, &offered));
        EXPECT_EQ(Cell(), c.cell) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
        // Five stored tables are offered although the window handles only the consultations.
        EXPECT_EQ(offered.size(), 5u) << c.name;
        // The edit must have ended by itself, with no editor control left open in the cell.
        EXPECT_FALSE(grid->IsCellEditControlEnabled()) << c.name;
    }
}

TEST_F(CellSelectorsTest, CustomCellTakesTheCallbacksChoice)
{
    const struct {
        const char* name;
        // False passes a default-constructed callback, and the edit must then leave "ancien" in
        // place.
        bool withCallback;
        std::string answer;
        std::string cell;
        int changes;
    } cases[] = {
        {"chosen", true, "neuf", "neuf", 1},
        {"nothing chosen", true, "<none>", "ancien", 0},
        {"chosen the same", true, "ancien", "ancien", 0},
        {"no callback", false, "neuf", "ancien", 0},
    };
    for (const auto& c : cases) {
        // A copy is needed because the case is const while the callback takes a std::string&.
        std::string answer = c.answer;
        const Callback<CustomSelector::SelectionData_t> selection =
            c.withCallback ? Callback<CustomSelector::SelectionData_t>(&Selected, answer)
                           : Callback<CustomSelector::SelectionData_t>();
        // No wxTEST_DIALOG is needed around this edit, because the callback answers in place of a
        // dialog.
        StartEdit(new CustomSelectorEditor(*view, selection), "ancien");
        EXPECT_EQ(Cell(), c.cell) << c.name;
        // "chosen the same" reports a choice, yet the text does not differ from "ancien", so no
        // change is counted.
        EXPECT_EQ(changes, c.changes) << c.name;
    }
}

TEST_F(CellSelectorsTest, ScriptCellOpensTheDefaultScriptWhenEmpty)
{
    const struct {
        const char* name;
        std::string start;
        int answer;
        // What the editor must contain when it opens: the default script for an empty cell,
        // otherwise the cell's own script. After a cancel the empty cell stays empty, so the
        // default is only proposed and never stored by itself.
        std::string opened;
        std::string cell;
    } cases[] = {
        {"empty, edited", "", wxID_OK, "-- modele", "x = 1"},
        {"empty, cancelled", "", wxID_CANCEL, "-- modele", ""},
        {"a script, edited", "y = 2", wxID_OK, "y = 2", "x = 1"},
    };
    for (const auto& c : cases) {
        std::string opened;
        wxTEST_DIALOG(StartEdit(new LuaScriptSelector(*view, MyString("-- modele"), nullptr, nullptr, nullptr), c.start),
                      Drive<LuaEditor>([&](LuaEditor* editor) {
                          // Read before SetText() replaces it, since this is the text the editor
                          // was opened with.
                          opened = editor->GetScriptEditor()->GetText().ToStdString();
                          editor->GetScriptEditor()->SetText("x = 1");
                          // The returned code is how the dialog closes. The text is replaced in
                          // both situations, so the cancelled case shows that an edited script is
                          // dropped.
                          return c.answer;
                      }));
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_EQ(Cell(), c.cell) << c.name;
    }
}

TEST_F(CellSelectorsTest, StringCellStoresTheEditedList)
{
    MyArray<ConfigurableStringConfiguration::Entry_t> entries;
    entries.AddElement(ConfigurableStringConfiguration::Entry_t::OfText(MyString("Bonjour")));
    // The start text comes from the same conversion the cell uses. Confirming an unedited list
    // must therefore produce exactly this text again, which is why OK counts no change.
    const std::string start = ConfigurableStringSelector::FromDbValueToString(entries).GetCString();
    const struct {
        const char* name;
        int answer;
        int changes;
    } cases[] = {
        {"OK on the same list", wxID_OK, 0},
        {"cancelled", wxID_CANCEL, 0},
    };
    for (const auto& c : cases) {
        // Stays empty unless the string dialog really opened, so the title check below also proves
        // that the edit reached it.
        std::string title;
        wxTEST_DIALOG(StartEdit(new ConfigurableStringSelector(*view, kConsultation, {}), start),
                      Drive<ConfigurableStringDialog>([&](ConfigurableStringDialog* dialog) {
                          title = dialog->GetTitle().ToStdString();
                          return c.answer;
                      }));
        EXPECT_EQ(title, handler_test::S(TranslatedString("Edition de la chaine de caracteres"))) << c.name;
        EXPECT_EQ(Cell(), start) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
    }
    // An empty cell is the empty list.
    EXPECT_EQ(ConfigurableStringSelector::FromStringToDbValue(MyString()).GetSize(), 0u);
}

TEST_F(CellSelectorsTest, OneFieldEditReplacesTheListAndKeepsItsContext)
{
    // Three fields but only two names, with a field of an unhandled table in the middle. A
    // single-field edit has to reduce all of this to one field.
    FieldsValue start = Fields({TextField(kConsultation, 0), TextField(kPatient, 1), TextField(kConsultation, 2)},
                               {"a", "b"});
    // The extra table is context that travels with the value and is not itself a selected field.
    // It must survive when the selection is replaced.
    start.additionalTables.AddElement(FieldSelector::AdditionalTableInfo_t(MyString("Autre"), handler_test::kOutside));
    const std::string text = GridCellFieldsSelector::FromDbValueToString(start).GetCString();

    // Cancelled at the field step: the cell keeps its text.
    wxTEST_DIALOG(StartEdit(new GridCellFieldsSelectorEditor(false, false, *view), text), Choose(0), Choose(-1));
    // The first dialog was answered and only the second cancelled, so a table picked on the way
    // must not alter the stored text.
    EXPECT_EQ(Cell(), text);
    EXPECT_EQ(changes, 0);

    // The consultation table itself, its second field.
    Texts tables;
    Texts fields;
    // Two dialogs follow each other: position 0 in the table list is "Consultations", then
    // position 1 is its second field. Both lists are captured for the checks below.
    wxTEST_DIALOG(StartEdit(new GridCellFieldsSelectorEditor(false, false, *view), text), Choose(0, &tables),
                  Choose(1, &fields));
    const FieldsValue stored = GridCellFieldsSelector::FromStringToDbValue(MyString(grid->GetCellValue(0, 0)));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(stored.fields.GetSize(), 1u);
    EXPECT_EQ(stored.fields.GetElement(0).tableId, kConsultation);
    // Stops the test before fields[1] is read from a list that is too short.
    ASSERT_GT(fields.size(), 1u);
    // The stored field is compared through its label with the line that was offered, so the check
    // does not depend on how the chooser orders the fields.
    EXPECT_EQ(FieldLabel(*view, stored.fields.GetElement(0)).GetCString(), fields[1]);
    // The old names "a" and "b" belonged to the replaced fields and must go with them.
    EXPECT_EQ(stored.names.GetSize(), 0u);
    EXPECT_EQ(stored.table, kConsultation);
    ASSERT_EQ(stored.additionalTables.GetSize(), 1u);
    EXPECT_EQ(stored.additionalTables.GetElement(0).table, handler_test::kOutside);
    EXPECT_EQ(tables.at(0), "Consultations");
}

TEST_F(CellSelectorsTest, FieldListEditorKeepsWhatTheDialogLeft)
{
    // Removing the first field through the dialog, closed by its close box.
    const FieldsValue start = Fields({TextField(kConsultation, 0), TextField(kPatient, 1)}, {"a", "b"});
    // Names are in use here, so removing a row has to take out the field and its name together.
    wxTEST_DIALOG(StartEdit(new GridCellFieldsSelectorEditor(true, true, *view),
                            GridCellFieldsSelector::FromDbValueToString(start).GetCString()),
                  Drive<FieldListDialog>([](FieldListDialog* dialog) {
                      designdialogs::SelectRows(dialog, {0});
                      designdialogs::Tool(dialog, FieldListDialog::RemoveToolId());
                      // Closing with wxID_CANCEL does not undo the removal. The cell takes
                      // whatever list the dialog holds when it closes, hence the one change
                      // counted below.
                      return wxID_CANCEL;
                  }));
    const FieldsValue stored = GridCellFieldsSelector::FromStringToDbValue(MyString(grid->GetCellValue(0, 0)));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(stored.fields.GetSize(), 1u);
    EXPECT_EQ(stored.fields.GetElement(0).tableId, kPatient);
    // "a" left with the consultation field at row 0, and "b" is still paired with the patient
    // field.
    EXPECT_EQ(NamesOf(stored), Texts({"b"}));
    EXPECT_EQ(stored.table, kConsultation);
}

// The dialog's tools on a value of three fields, named in the dialog when `names`.
TEST_F(CellSelectorsTest, FieldListToolsMoveFieldsWithTheirNames)
{
    // Only the first field has a stored name. Call the rows n, Actif, Date: the steps in the
    // dialog move them to Actif, n, Date, then to Actif, Date, n, and last to Date, Actif, n.
    const FieldsValue start = Fields({TextField(kConsultation, 0), TextField(kPatient, 1), TextField(kConsultation, 2)}, {"n"});
    FieldsValue left;
    Texts shownTables;
    Texts shownNames;
    Texts messages;
    wxTEST_DIALOG(left = FieldListDialog::Edit(nullptr, start, *view, true),
                  Drive<FieldListDialog>([&](FieldListDialog* dialog) {
                      // Names missing from the value are the fields' labels.
                      EXPECT_EQ(designdialogs::Column(dialog, 2), Texts({"n", "Actif", "Date"}));
                      designdialogs::SelectRows(dialog, {0});
                      designdialogs::Tool(dialog, FieldListDialog::UpToolId());  // first row: nothing
                      designdialogs::Tool(dialog, FieldListDialog::DownToolId());
                      // The selection has to follow the moved row from 0 to 1. Without that, the
                      // next Down would move a different field.
                      const wxArrayInt selected = designdialogs::GridOf(dialog).GetSelectedRows();
                      EXPECT_TRUE(selected.size() == 1 && selected[0] == 1);
                      designdialogs::Tool(dialog, FieldListDialog::DownToolId());
                      designdialogs::Tool(dialog, FieldListDialog::DownToolId());  // last row: nothing
                      // Row 1 is now the field labelled "Date". Up takes it to row 0 and the
                      // selection goes along, so the Edit that follows renames this field to
                      // "Renomme".
                      designdialogs::SelectRows(dialog, {1});
                      designdialogs::Tool(dialog, FieldListDialog::UpToolId());
                      designdialogs::Tool(dialog, FieldListDialog::EditToolId());
                      designdialogs::SelectRows(dialog, {});
                      // With no row selected the tool shows a message, which the Answer() below
                      // confirms and records.
                      designdialogs::Tool(dialog, FieldListDialog::RemoveToolId());  // refused
                      designdialogs::SelectRows(dialog, {0, 1});
                      // Edit needs exactly one selected row. If it opened a dialog for two, no
                      // prepared answer would be left for it and the test would fail.
                      designdialogs::Tool(dialog, FieldListDialog::EditToolId());  // nothing
                      // The columns are copied while the dialog is still open, so that they can be
                      // compared with the returned value later.
                      shownTables = designdialogs::Column(dialog, 0);
                      shownNames = designdialogs::Column(dialog, 2);
                      return wxID_OK;
                  }),
                  Type("Renomme"), Answer(wxID_OK, &messages));
    EXPECT_EQ(shownTables, Texts({"Consultations", "Patients", "Consultations"}));
    EXPECT_EQ(shownNames, Texts({"Renomme", "Actif", "n"}));
    // The returned value holds all three names, though it started with one: the labels filled in
    // by the dialog are kept as names.
    EXPECT_EQ(NamesOf(left), shownNames);
    EXPECT_EQ(messages, Texts({handler_test::S(TranslatedString("Vous devez selectionner un champ a supprimer !"))}));
}

TEST_F(CellSelectorsTest, FieldListDropsFieldsOfTablesThatAreGone)
{
    // Tables 77 and 78 are not stored. The one valid field is in the middle, so "y" is its name
    // while "x" belongs to the first missing table.
    const FieldsValue start =
        Fields({TextField(TableId::From(77), 0), TextField(kPatient, 0), TextField(TableId::From(78), 1)}, {"x", "y"});
    FieldsValue left;
    wxTEST_DIALOG(left = FieldListDialog::Edit(nullptr, start, *view, true),
                  Drive<FieldListDialog>([](FieldListDialog* dialog) {
                      // One row is left, and its label is that of slot 0 in the patient table.
                      EXPECT_EQ(designdialogs::Column(dialog, 1), Texts({"Nom"}));
                      return wxID_OK;
                  }));
    ASSERT_EQ(left.fields.GetSize(), 1u);
    EXPECT_EQ(left.fields.GetElement(0).tableId, kPatient);
    // A dropped field takes its name along. Had the names stayed where they were, "x" would have
    // slid onto the patient field.
    EXPECT_EQ(NamesOf(left), Texts({"y"}));
}

// The icon cell on a store of one 16x16 and one 24x24 icon: the icon's name shown, the chooser
// offering the requested size only, the chosen icon's id stored.
TEST_F(CellSelectorsTest, IconCellShowsTheNameAndStoresTheChosenIcon)
{
    IconManager::Builder& store = IconManager::GetBuilder();
    // Creation order matters: the chooser lists "N/A" at 0, "seize" at 1 and "autre" at 2, and the
    // cases below pick by those positions.
    const int32_t sixteen = store.CreateIcon(MyString("seize"), IconManager::SIZE_16, PngBytes(16, 16));
    const int32_t other = store.CreateIcon(MyString("autre"), IconManager::SIZE_16, PngBytes(16, 16, 90));
    // This icon must not be offered, as the cell is opened for 16x16 icons only.
    store.CreateIcon(MyString("vingt-quatre"), IconManager::SIZE_24, PngBytes(24, 24));
    const std::string first = std::to_string(sixteen);
    const std::string second = std::to_string(other);

    EXPECT_EQ(Shown(new GridCellIconRender(*view), first), "seize");
    EXPECT_EQ(Shown(new GridCellIconRender(*view), second), "autre");

    const struct {
        const char* name;
        std::string start;
        int item;  // in the icon choice; -1: nothing picked
        int answer;
        // The cell keeps the icon's id as text, and no icon is kept as "-1". Starting from the
        // first icon, position 2 stores the second id, whereas position 0 stores "-1".
        std::string cell;
        int changes;
    } cases[] = {
        {"another icon", first, 2, wxID_OK, second, 1},
        {"cancelled", first, 2, wxID_CANCEL, first, 0},
        {"the same icon", second, -1, wxID_OK, second, 0},
        {"none", first, 0, wxID_OK, "-1", 1},
        {"an unknown id opens on none", "4242", 1, wxID_OK, first, 1},
    };
    using IconDialog = IconManager::IconManagerDlg;
    for (const auto& c : cases) {
        Texts sizes;
        Texts icons;
        wxTEST_DIALOG(StartEdit(new GridCellIconSelectorEditor(IconManager::SIZE_16, *view), c.start),
                      Drive<IconDialog>([&](IconDialog* dialog) {
                          for (unsigned i = 0; i < dialog->GetSizeChoice()->GetCount(); ++i)
                              sizes.push_back(dialog->GetSizeChoice()->GetString(i).ToStdString());
                          for (unsigned i = 0; i < dialog->GetIconChoice()->GetCount(); ++i)
                              icons.push_back(dialog->GetIconChoice()->GetString(i).ToStdString());
                          // At -1 the dialog is confirmed as it opened. The cell then keeps its id
                          // only if the dialog had preselected the current icon, which the "same
                          // icon" case relies on.
                          if (c.item >= 0) {
                              wxChoice* choice = dialog->GetIconChoice();
                              choice->SetSelection(c.item);
                              // SetSelection() sends no event in wxWidgets, so the choice event a
                              // user's click would cause is built and sent by hand.
                              wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
                              picked.SetInt(c.item);
                              picked.SetEventObject(choice);
                              choice->GetEventHandler()->ProcessEvent(picked);
                          }
                          return c.answer;
                      }));
        EXPECT_EQ(sizes, Texts({"16x16"})) << c.name;
        EXPECT_EQ(icons, Texts({"N/A", "seize", "autre"})) << c.name;
        EXPECT_EQ(Cell(), c.cell) << c.name;
        // Confirming the icon already held rewrites the same id and counts no change, as with the
        // other chooser cells.
        EXPECT_EQ(changes, c.changes) << c.name;
    }
}

// Both parameters are spelled out at the use, so that each instantiation fits one plain function
// pointer type in a table. A class derived from T passes too: wxGridCellNumberRenderer would also
// count as a wxGridCellStringRenderer.
template <class T, class Base>
bool IsA(Base* made)
{
    return dynamic_cast<T*>(made) != nullptr;
}

// The parameter grid of the layout editor: each kind's value cell gets its renderer and editor,
// the stored text form in the cell and the readable form drawn; an edit through each chooser
// cell comes back as the value of its kind.
class ParameterCellsTest : public CellSelectorsTest {
protected:
    using Entry = ViewConfigurator::ParameterEntry_t;

    void SetUp() override
    {
        CellSelectorsTest::SetUp();
        // A second grid in the same frame, so the base class's TearDown() destroys it as well.
        parameters = new wxGrid(frame, wxID_ANY);
        parameters->CreateGrid(0, 2);
        // Shares the counter of the one-cell grid, and EditRow() resets it before each edit.
        parameters->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
            ++changes;
            event.Skip();
        });
        MyArray<wxString> choices;
        choices.AddElement("un");
        choices.AddElement("deux");
        MyArray<ConfigurableStringConfiguration::Entry_t> string;
        string.AddElement(ConfigurableStringConfiguration::Entry_t::OfText(MyString("Bonjour")));
        const MyString label("x");
        Entry unknown = Entry::Text(label, MyString("inconnu"));
        // A kind that none of the entry factories used here is expected to give. The row must fall
        // back to a text cell and report kind 0.
        unknown.kind = 42;
        // The order is part of the tests: rows 0 to 10 sit at the index equal to their kind, and
        // the unknown kind comes last at row 11. Inserting a row would shift the row numbers used
        // below.
        rows.AddElement(Entry::Text(label, MyString("texte")));
        rows.AddElement(Entry::Number(label, 7, 1, 10));
        rows.AddElement(Entry::Boolean(label, true));
        rows.AddElement(Entry::Choice(label, choices, MyString("deux")));
        rows.AddElement(Entry::SingleField(label, Fields({TextField(kConsultation, 0)})));
        rows.AddElement(Entry::MultipleFields(label, Fields({TextField(kConsultation, 0), TextField(kConsultation, 2)}), true));
        // No icon has this id, so the cell is drawn as "N/A" until an edit picks one.
        rows.AddElement(Entry::Icon(label, 4242, IconManager::SIZE_16));
        rows.AddElement(Entry::ConfigurableString(label, string, kConsultation, {}));
        rows.AddElement(Entry::Table(label, kPatient));
        // The callbacks are bound to members of the fixture, which live as long as the rows do.
        rows.AddElement(Entry::Custom(label, MyString("ancien"), Callback<CustomSelector::SelectionData_t>(&Selected, answer),
                                      Callback<CustomSelector::DisplayStringData_t>(&Displayed, prefix)));
        rows.AddElement(Entry::LuaScript(label, MyString(), MyString("-- modele"), nullptr, nullptr, nullptr));
        rows.AddElement(unknown);
    }

    // Starts the edit of the value cell of `row` as a double click does.
    void EditRow(int row)
    {
        // The value sits in column 1. The cursor decides which cell the edit below applies to.
        parameters->SetGridCursor(row, 1);
        changes = 0;
        parameters->EnableCellEditControl(true);
    }

    wxGrid* parameters = nullptr;
    MyArray<Entry> rows;
    // Differs from the "ancien" held by the custom row, so that an edit through the callback
    // counts as a change.
    std::string answer = "neuf";
    std::string prefix = "vu";
};

TEST_F(ParameterCellsTest, EachKindGetsItsRendererAndEditor)
{
    using Renderer = wxGridCellRenderer;
    using Editor = wxGridCellEditor;
    const struct {
        const char* name;
        // What KindOf() must report for the row, which for the unknown kind is 0 and not 42.
        uint32_t kind;
        bool (*renderer)(Renderer*);
        bool (*editor)(Editor*);
        std::string shown;  // the readable form; the cell text for the toolkit's renderers
    } cases[] = {
        {"text", 0, &IsA<wxGridCellStringRenderer, Renderer>, &IsA<wxGridCellTextEditor, Editor>, "texte"},
        {"number", 1, &IsA<wxGridCellNumberRenderer, Renderer>, &IsA<wxGridCellNumberEditor, Editor>, "7"},
        {"boolean", 2, &IsA<wxGridCellBoolRenderer, Renderer>, &IsA<wxGridCellBoolEditor, Editor>, "1"},
        {"choice", 3, &IsA<wxGridCellStringRenderer, Renderer>, &IsA<wxGridCellChoiceEditor, Editor>, "deux"},
        {"one field", 4, &IsA<GridCellFieldsSelectorRender, Renderer>, &IsA<GridCellFieldsSelectorEditor, Editor>, "Nom"},
        {"field list", 5, &IsA<GridCellFieldsSelectorRender, Renderer>, &IsA<GridCellFieldsSelectorEditor, Editor>,
         "Nom,Date"},
        {"icon", 6, &IsA<GridCellIconRender, Renderer>, &IsA<GridCellIconSelectorEditor, Editor>, "N/A"},
        {"string", 7, &IsA<ConfigurableStringRender, Renderer>, &IsA<ConfigurableStringSelector, Editor>, "Bonjour"},
        {"table", 8, &IsA<DbTableSelectorRender, Renderer>, &IsA<DbTableSelectorEditor, Editor>, "Patients"},
        {"custom", 9, &IsA<CustomSelectorRender, Renderer>, &IsA<CustomSelectorEditor, Editor>, "vu:ancien"},
        {"script", 10, &IsA<LuaScriptSelectorRender, Renderer>, &IsA<LuaScriptSelector, Editor>, "N/A"},
        {"unknown kind", 0, &IsA<wxGridCellStringRenderer, Renderer>, &IsA<wxGridCellTextEditor, Editor>, "inconnu"},
    };
    // The grid was created without rows, so Show() has to add one for each entry.
    ParameterGrid::Show(*parameters, rows, view.get());
    // Rows and cases are matched by index, so a wrong count stops the test before `cases` is read
    // past its end.
    ASSERT_EQ(parameters->GetNumberRows(), static_cast<int>(std::size(cases)));
    for (int r = 0; r < parameters->GetNumberRows(); ++r) {
        const auto& c = cases[r];
        wxGridCellRenderer* renderer = parameters->GetCellRenderer(r, 1);
        wxGridCellEditor* editor = parameters->GetCellEditor(r, 1);
        EXPECT_EQ(ParameterGrid::KindOf(*parameters, r), c.kind) << c.name;
        EXPECT_TRUE(c.renderer(renderer)) << c.name;
        EXPECT_TRUE(c.editor(editor)) << c.name;
        EXPECT_FALSE(parameters->IsReadOnly(r, 1)) << c.name;
        // Null for the toolkit's own renderers, in which case the raw cell text is compared. For a
        // chooser cell the two differ: the table row stores an id and draws "Patients".
        const auto* selector = dynamic_cast<SelectorCellRenderer*>(renderer);
        const std::string shown = selector != nullptr ? selector->GetString(*parameters, r, 1).ToStdString()
                                                      : parameters->GetCellValue(r, 1).ToStdString();
        EXPECT_EQ(shown, c.shown) << c.name;
        // GetCellRenderer() and GetCellEditor() each hand out an added reference, which has to be
        // given back or the objects would leak.
        renderer->DecRef();
        editor->DecRef();
    }

    // Without the edited window the chooser kinds are shown as read-only texts.
    wxGrid* bare = new wxGrid(frame, wxID_ANY);
    bare->CreateGrid(0, 2);
    // The chooser editors need the view, so passing null leaves them nothing to work on.
    ParameterGrid::Show(*bare, rows, nullptr);
    // Rows 4 to 10 are the chooser kinds. They become plain read-only cells, but KindOf() still
    // tells their real kind.
    for (int r = 4; r <= 10; ++r) {
        wxGridCellRenderer* renderer = bare->GetCellRenderer(r, 1);
        EXPECT_EQ(dynamic_cast<SelectorCellRenderer*>(renderer), nullptr) << r;
        EXPECT_TRUE(bare->IsReadOnly(r, 1)) << r;
        EXPECT_EQ(ParameterGrid::KindOf(*bare, r), static_cast<uint32_t>(r));
        renderer->DecRef();
    }
}

TEST_F(ParameterCellsTest, AnEditThroughEachChooserBecomesTheValueOfItsKind)
{
    IconManager::Builder& store = IconManager::GetBuilder();
    // The only icon in the store, so the chooser has it at position 1, after "N/A".
    const int32_t icon = store.CreateIcon(MyString("seize"), IconManager::SIZE_16, PngBytes(16, 16));
    ParameterGrid::Show(*parameters, rows, view.get());
    using IconDialog = IconManager::IconManagerDlg;
    // Filled by the edit of the single-field row and read by its check, which runs afterwards.
    Texts offered;
    const struct {
        const char* name;
        int row;
        // Held as a function so that each row can wrap its own edit in the dialogs it expects. The
        // custom row needs none.
        std::function<void()> edit;  // edits the row, answering its chooser
        std::function<void(const ViewConfigurator::ParameterValue_t&)> check;
    } cases[] = {
        {"one field", 4, [&] { wxTEST_DIALOG(EditRow(4), Choose(0), Choose(1, &offered)); },
         [&](const ViewConfigurator::ParameterValue_t& value) {
             // A failed ASSERT leaves only this function, and the loop goes on with the next case.
             ASSERT_EQ(value.fieldSelection.fields.GetSize(), 1u);
             EXPECT_EQ(value.fieldSelection.fields.GetElement(0).tableId, kConsultation);
             ASSERT_GT(offered.size(), 1u);
             EXPECT_EQ(FieldLabel(*view, value.fieldSelection.fields.GetElement(0)).GetCString(), offered[1]);
         }},
        {"field list", 5,
         [&] {
             wxTEST_DIALOG(EditRow(5), Drive<FieldListDialog>([](FieldListDialog* dialog) {
                               designdialogs::SelectRows(dialog, {0});
                               designdialogs::Tool(dialog, FieldListDialog::RemoveToolId());
                               return wxID_OK;
                           }));
         },
         [&](const ViewConfigurator::ParameterValue_t& value) {
             ASSERT_EQ(value.fieldSelection.fields.GetSize(), 1u);
             // The row held slots 0 and 2. Removing the first leaves slot 2, which shows that the
             // right field was taken out.
             EXPECT_TRUE(value.fieldSelection.fields.GetElement(0).subTableIndex == SubTableIndex::From(2));
         }},
        {"icon", 6,
         [&] {
             wxTEST_DIALOG(EditRow(6), Drive<IconDialog>([](IconDialog* dialog) {
                               wxChoice* choice = dialog->GetIconChoice();
                               choice->SetSelection(1);
                               wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
                               picked.SetInt(1);
                               picked.SetEventObject(choice);
                               choice->GetEventHandler()->ProcessEvent(picked);
                               return wxID_OK;
                           }));
         },
         [&](const ViewConfigurator::ParameterValue_t& value) { EXPECT_EQ(value.iconId, icon); }},
        {"table", 8, [&] { wxTEST_DIALOG(EditRow(8), Choose(2)); },
         [&](const ViewConfigurator::ParameterValue_t& value) { EXPECT_EQ(value.tableId, kConsultation); }},
        {"custom", 9, [&] { EditRow(9); },
         [&](const ViewConfigurator::ParameterValue_t& value) { EXPECT_EQ(handler_test::S(value.customText), "neuf"); }},
        {"script", 10,
         [&] {
             wxTEST_DIALOG(EditRow(10), Drive<LuaEditor>([](LuaEditor* editor) {
                               // The row's script is empty, so the editor opens on the default
                               // one, and the text set here replaces it.
                               editor->GetScriptEditor()->SetText("x = 1");
                               return wxID_OK;
                           }));
         },
         [&](const ViewConfigurator::ParameterValue_t& value) { EXPECT_EQ(handler_test::S(value.script), "x = 1"); }},
    };
    for (const auto& c : cases) {
        // Names the case in failures reported from inside `check`, which does not know it.
        SCOPED_TRACE(c.name);
        const wxString before = parameters->GetCellValue(c.row, 1);
        c.edit();
        EXPECT_EQ(changes, 1);
        EXPECT_NE(parameters->GetCellValue(c.row, 1), before);
        // Declared anew for each case, so a member filled by an earlier row cannot make a later
        // check pass.
        ViewConfigurator::ParameterValue_t value;
        ASSERT_TRUE(ParameterGrid::ValueOf(*parameters, c.row, value));
        c.check(value);
    }

    // The string dialog keeps the list: its entries come back from the cell's text.
    wxTEST_DIALOG(EditRow(7), Drive<ConfigurableStringDialog>([](ConfigurableStringDialog*) { return wxID_OK; }));
    ViewConfigurator::ParameterValue_t value;
    ASSERT_TRUE(ParameterGrid::ValueOf(*parameters, 7, value));
    ASSERT_EQ(value.stringEntries.GetSize(), 1u);
    // The preview is built from the entries read back, so the text has gone from list to cell and
    // back to list.
    EXPECT_EQ(handler_test::S(ConfigurableStringConfiguration::GetPreview(value.stringEntries)), "Bonjour");
}

}  // namespace
