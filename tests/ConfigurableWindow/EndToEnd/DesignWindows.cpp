// The designer's windows, made in the running program through its window editors: the window
// list, each window's selector editor, the layout editor with its parameter grid and choosers,
// and the menu editor of the main window's view.
//
// The toolkit's small dialogs (lists to choose from, texts to type, questions) are answered as
// their user fills them, through the driver's Answering scope; the program's own dialogs show
// and are driven through their controls. Grid cells take their new value with the grid's own
// cell-changed event, as after an edit in place.

#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/GridCellSelectors.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ViewConfiguratorDialog.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/WindowListEditor.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuEditor.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"

namespace e2e {

namespace {

namespace CW = ::ConfigurableWindow;
using CW::ViewConfiguratorDialog;
using shelltest::MessageWith;

// The program's text as the user reads it.
std::string T(const char* text)
{
    return wxString(TranslatedString(text)).utf8_string();
}

// A tool's label as its tool bar shows it.
std::string Tool(const char* label)
{
    return wxControl::RemoveMnemonics(wxString(TranslatedString(label))).utf8_string();
}

// A part of the design that the next ones build on: once one has failed, the next are left
// out (each would only wait out its own deadlines).
void Part(const std::string& name, const std::function<void()>& body)
{
    if (::testing::Test::HasFailure()) {
        std::fprintf(stderr, "[e2e] left out after the failure above: %s\n", name.c_str());
        return;
    }
    Step(name, body);
}

// Ends the part when `held` is false (Await has reported why).
void Must(bool held)
{
    if (!held)
        throw std::runtime_error("the design cannot go on");
}

// Fails the step with `why` and ends the part.
[[noreturn]] void Stop(const std::string& why)
{
    FailStep(why);
    throw std::runtime_error("the design cannot go on");
}

// ---- the toolkit's small dialogs ----------------------------------------------------------------

// Picks the line `text` of a list to choose from, then OK.
class ChooseText : public wxExpectModalBase<wxSingleChoiceDialog, ChooseText> {
public:
    explicit ChooseText(std::string text) : m_text(std::move(text)) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        std::string offered;
        for (wxListBox* list : guitest::All<wxListBox>(dialog)) {
            for (unsigned i = 0; i < list->GetCount(); ++i) {
                const std::string line = list->GetString(i).utf8_string();
                if (line == m_text) {
                    dialog->SetSelection(static_cast<int>(i));
                    return wxID_OK;
                }
                offered += " \"" + line + "\"";
            }
        }
        ADD_FAILURE() << "\"" << dialog->GetTitle().utf8_string() << "\" offers no \"" << m_text << "\" but"
                      << offered;
        return wxID_CANCEL;
    }

private:
    std::string m_text;
};

// Types `text` into a text-entry dialog, then OK.
class TypeText : public wxExpectModalBase<wxTextEntryDialog, TypeText> {
public:
    explicit TypeText(std::string text) : m_text(std::move(text)) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        dialog->SetValue(wxString::FromUTF8(m_text));
        return wxID_OK;
    }

private:
    std::string m_text;
};

// Picks line `index` of a list to choose from, then OK.
class ChooseIndex : public wxExpectModalBase<wxSingleChoiceDialog, ChooseIndex> {
public:
    explicit ChooseIndex(int index) : m_index(index) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        dialog->SetSelection(m_index);
        return wxID_OK;
    }

private:
    int m_index;
};

// ---- real input on the parts of a control -------------------------------------------------------

// The tree's item whose label starts with `label`, depth first; invalid when none.
wxTreeItemId FindItem(wxTreeCtrl& tree, const std::string& label, const wxTreeItemId& from)
{
    if (tree.GetItemText(from).utf8_string().rfind(label, 0) == 0)
        return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(from, cookie); child.IsOk(); child = tree.GetNextChild(from, cookie))
        if (const wxTreeItemId found = FindItem(tree, label, child); found.IsOk())
            return found;
    return wxTreeItemId();
}

// Clicks `item` of the tree and waits until it is the selection.
void ClickItem(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    if (!item.IsOk())
        Stop("no such item in the tree");
    tree.EnsureVisible(item);
    guitest::ProcessPendingEvents();
    wxRect rect;
    if (!tree.GetBoundingRect(item, rect, true))
        Stop("the tree item \"" + tree.GetItemText(item).utf8_string() + "\" is not shown");
    ClickAt(tree, rect.GetPosition() + wxPoint(rect.GetWidth() / 2, rect.GetHeight() / 2));
    Must(Await("the tree item \"" + tree.GetItemText(item).utf8_string() + "\" selected",
               [&] { return tree.GetSelection() == item; }));
}

// The tree's last top item under its root (what an addition appended).
wxTreeItemId LastTopItem(wxTreeCtrl& tree)
{
    return tree.GetLastChild(tree.GetRootItem());
}

// The row of `grid` whose column 0 reads `text`; -1 when none.
int RowOf(wxGrid& grid, const std::string& text)
{
    for (int r = 0; r < grid.GetNumberRows(); ++r)
        if (grid.GetCellValue(r, 0).utf8_string() == text)
            return r;
    return -1;
}

// Double-clicks the first cell of `row`.
void DoubleClickRow(wxGrid& grid, int row)
{
    grid.MakeCellVisible(row, 0);
    guitest::ProcessPendingEvents();
    const wxRect cell = grid.CellToRect(row, 0);
    const wxPoint shown = grid.CalcScrolledPosition(cell.GetPosition());
    DoubleClickAt(*grid.GetGridWindow(), shown + wxPoint(cell.GetWidth() / 2, cell.GetHeight() / 2));
}

// Chooses the tool `id` of the first tool bar under `root` that has it (for tools shown by
// their picture alone).
void ChooseToolById(wxWindow& root, int id)
{
    for (wxToolBarBase* bar : guitest::All<wxToolBarBase>(&root)) {
        if (const wxToolBarToolBase* tool = bar->FindById(id); tool != nullptr) {
            bar->OnLeftClick(id, false);
            return;
        }
    }
    Stop("no tool " + std::to_string(id));
}

wxWindow& StandardButton(wxWindow& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    if (button == nullptr)
        throw std::runtime_error("the dialog \"" + dialog.GetLabel().utf8_string() + "\" has no button " +
                                 std::to_string(id));
    return *button;
}

// ---- the layout editor ---------------------------------------------------------------------------

// The parameter row named `name` of the selected element, once the grid shows it.
int ParameterRow(ViewConfiguratorDialog& editor, const std::string& name)
{
    int row = -1;
    Must(Await("the parameter \"" + name + "\"", [&] { return (row = RowOf(*editor.GetGrid(), name)) >= 0; }));
    return row;
}

// Gives the parameter `name` the text, number or choice `value`, as an edit in its cell does.
void SetParameter(ViewConfiguratorDialog& editor, const std::string& name, const std::string& value)
{
    const int row = ParameterRow(editor, name);
    if (row < 0)
        return;
    wxGrid& grid = *editor.GetGrid();
    grid.SetGridCursor(row, 1);
    grid.SetCellValue(row, 1, wxString::FromUTF8(value));
    wxGridEvent changed(grid.GetId(), wxEVT_GRID_CELL_CHANGED, &grid, row, 1);
    grid.ProcessWindowEvent(changed);
    Await("the parameter \"" + name + "\" at \"" + value + "\"", [&] {
        const int now = RowOf(grid, name);
        return now >= 0 && grid.GetCellValue(now, 1).utf8_string() == value;
    });
}

// Sets the boolean parameter `name`: a click on its cell toggles it.
void TickParameter(ViewConfiguratorDialog& editor, const std::string& name)
{
    const int row = ParameterRow(editor, name);
    if (row < 0 || editor.GetGrid()->GetCellValue(row, 1) == "1")
        return;
    wxGrid& grid = *editor.GetGrid();
    wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, 1);
    grid.ProcessWindowEvent(click);
    Await("the parameter \"" + name + "\" ticked", [&] {
        const int now = RowOf(grid, name);
        return now >= 0 && grid.GetCellValue(now, 1) == "1";
    });
}

// Notes that a modal dialog was asked for, leaving it to the other hooks.
class DialogSeen : public wxModalDialogHook {
public:
    DialogSeen() { Register(); }
    ~DialogSeen() override { Unregister(); }
    bool seen = false;

protected:
    int Enter(wxDialog*) override
    {
        seen = true;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Opens the chooser of the parameter `name` (fields, strings, actions): a click on its row's
// name, the value cell made the current one, a click on it. The grid sometimes takes that
// click for the end of the first: then it is clicked again. With `done`, waits until it
// holds (the chooser answered).
void OpenParameter(ViewConfiguratorDialog& editor, const std::string& name,
                   const std::function<bool()>& done = nullptr)
{
    const int row = ParameterRow(editor, name);
    wxGrid& grid = *editor.GetGrid();
    grid.MakeCellVisible(row, 0);
    guitest::ProcessPendingEvents();
    const wxRect cell = grid.CellToRect(row, 0);
    const wxPoint shown = grid.CalcScrolledPosition(cell.GetPosition());
    ClickAt(*grid.GetGridWindow(), shown + wxPoint(cell.GetWidth() / 2, cell.GetHeight() / 2));
    Must(Await("the parameter \"" + name + "\" current", [&] { return grid.GetGridCursorRow() == row; }));
    grid.SetGridCursor(row, 1);
    // The grid edits only a cell in view.
    grid.MakeCellVisible(row, 1);
    guitest::ProcessPendingEvents();
    DialogSeen opened;
    const auto answered = [&] { return opened.seen || (done && done()); };
    for (int attempt = 0; attempt < 3 && !answered(); ++attempt) {
        const wxRect value = grid.CellToRect(row, 1);
        ClickAt(*grid.GetGridWindow(),
                grid.CalcScrolledPosition(value.GetPosition()) + wxPoint(value.GetWidth() / 2, value.GetHeight() / 2));
        guitest::WaitUntil(answered, Ms(3000));
    }
    if (done)
        Must(Await("the parameter \"" + name + "\" chosen", done));
}

// Selects the view's root element, so that an addition goes to it.
void SelectRoot(ViewConfiguratorDialog& editor)
{
    ClickItem(*editor.GetTree(), editor.GetTree()->GetRootItem());
}

// The element just added, selected.
void SelectAdded(ViewConfiguratorDialog& editor)
{
    ClickItem(*editor.GetTree(), LastTopItem(*editor.GetTree()));
}

// Adds to the view's root what the tool `tool` makes, the choosers it opens answered by
// `answers`; the element added is then selected.
template <class... Answers>
void AddToRoot(ViewConfiguratorDialog& editor, const char* tool, const Answers&... answers)
{
    wxTreeCtrl& tree = *editor.GetTree();
    SelectRoot(editor);
    const size_t before = tree.GetChildrenCount(tree.GetRootItem(), false);
    Answering([&] { ChooseTool(editor, Tool(tool)); }, answers...);
    Must(Await("the element of \"" + Tool(tool) + "\" added",
               [&] { return tree.GetChildrenCount(tree.GetRootItem(), false) == before + 1; }));
    SelectAdded(editor);
}

// The entry of field `field` of table `table`, its caption on its left.
void AddField(ViewConfiguratorDialog& editor, const char* table, const char* field)
{
    Part(std::string("the entry ") + field, [&] {
        // A field type shown by several kinds of entry asks which: its first, the plain one.
        AddToRoot(editor, "&Champ", ChooseText(table), ChooseText(field), ChooseIndex(0).Optional());
        SetParameter(editor, T("Position legende :"), T("Gauche"));
    });
}


// The relation entry of the one partner, as a list to choose from showing the partner's name.
void AddPartnerChoice(ViewConfiguratorDialog& editor)
{
    using namespace names;
    Part("the partner's entry", [&] {
        AddToRoot(editor, "&Table liee", ChooseText(kAttending), ChooseText(T("Liste a choix")));
        SetParameter(editor, T("Nom :"), kAttending);
        SetParameter(editor, T("Position legende :"), T("Gauche"));
        InModal<CW::ConfigurableStringDialog>(
            [&] { OpenParameter(editor, T("Valeur affichee")); },
            [&](CW::ConfigurableStringDialog& shown) {
                Answering([&] { ChooseToolById(shown, CW::ConfigurableStringDialog::ID_ADD_FIELD); },
                          ChooseText(kDoctors), ChooseText(kDoctorName));
                Await("the partner's name in the display", [&] { return shown.GetEntries().GetSize() == 1; });
                Click(StandardButton(shown, wxID_OK));
            });
    });
}

// A text button labelled `label` running the action of type `action`; `more` answers what the
// action's creation asks.
template <class... More>
void AddButton(ViewConfiguratorDialog& editor, const char* label, const std::string& action, const More&... more)
{
    Part(std::string("the button ") + label, [&] {
        AddToRoot(editor, "&Avance", ChooseText(T("Bouton d'action texte")));
        SetParameter(editor, "Label", label);
        // The cell holds the action's stored form once one is chosen.
        const wxString before = editor.GetGrid()->GetCellValue(ParameterRow(editor, "Action"), 1);
        const auto chosen = [&] {
            const int row = RowOf(*editor.GetGrid(), "Action");
            return row >= 0 && !editor.GetGrid()->GetCellValue(row, 1).empty() &&
                   editor.GetGrid()->GetCellValue(row, 1) != before;
        };
        Answering([&] { OpenParameter(editor, "Action", chosen); }, ChooseText(action), more...);
    });
}

// The fields of a field-list parameter, chosen in its dialog: each (table, field) in order.
void ChooseFields(ViewConfiguratorDialog& editor, const std::string& parameter,
                  const std::vector<std::pair<const char*, const char*>>& fields)
{
    InModal<CW::FieldListDialog>([&] { OpenParameter(editor, parameter); }, [&](CW::FieldListDialog& shown) {
        for (const auto& [table, field] : fields) {
            const uint32_t before = shown.GetValue().fields.GetSize();
            Answering([&] { ChooseTool(shown, Tool("Ajouter")); }, ChooseText(table), ChooseText(field));
            Await(std::string("the field ") + field + " listed",
                  [&] { return shown.GetValue().fields.GetSize() == before + 1; });
        }
        Click(StandardButton(shown, wxID_OK));
    });
}

// A result list of the searched table with its "Nouveau" button, showing `columns`.
void AddResultList(ViewConfiguratorDialog& editor, const std::vector<std::pair<const char*, const char*>>& columns)
{
    Part("the result list", [&] {
        AddToRoot(editor, "&Avance", ChooseText(T("Liste de resultats")));
        TickParameter(editor, T("Extensible :"));
        TickParameter(editor, T("Ajout"));
        ChooseFields(editor, T("Resultats"), columns);
    });
}

// The selection's small button whose tooltip is `tooltip`.
wxBitmapButton& SelectionButton(CW::SelectorEditor& selector, const char* tooltip)
{
    for (wxBitmapButton* button : guitest::All<wxBitmapButton>(&selector))
        if (button->GetToolTipText().utf8_string() == T(tooltip))
            return *button;
    Stop(std::string("the selector editor has no button \"") + T(tooltip) + "\"");
}

// The selection's two small buttons as the README names them: the first on screen, the
// magnifier, changes the target; the second, the pencil, edits it.
wxBitmapButton& Magnifier(CW::SelectorEditor& selector)
{
    wxBitmapButton& magnifier = SelectionButton(selector, "Changer la cible");
    wxBitmapButton& pencil = SelectionButton(selector, "Editer la cible");
    // Compared in their panel: each screen place is asked of the X server apart, and the window
    // manager may place the dialog between the two questions.
    EXPECT_EQ(magnifier.GetParent(), pencil.GetParent()) << "the two buttons of one selection";
    EXPECT_LT(magnifier.GetPosition().x, pencil.GetPosition().x) << "the magnifier is not the first";
    return magnifier;
}
wxBitmapButton& Pencil(CW::SelectorEditor& selector)
{
    return SelectionButton(selector, "Editer la cible");
}

// Makes the new view of the window whose selector editor is open in the layout editor
// (`design`, then OK), then confirms the selector.
void DesignNewView(CW::SelectorEditor& selector, const std::function<void(ViewConfiguratorDialog&)>& design)
{
    wxBitmapButton& change = Magnifier(selector);
    InModal<ViewConfiguratorDialog>(
        [&] {
            Answering([&] { Replying([&] { Click(change); }, {Line(T("Vue"))}); },
                      MessageWith(T("Changement de la cible"), T("Aucune vue n'existe"), wxID_YES));
        },
        [&](ViewConfiguratorDialog& editor) {
            design(editor);
            Click(AwaitLabelled(editor, T("OK")));
        });
    Click(StandardButton(selector, wxID_OK));
}

// What each window holds.
void DesignPatientCard(ViewConfiguratorDialog& editor)
{
    using namespace names;
    for (const char* field : {kName, kBirth, kWeight, kGroup})
        AddField(editor, kPatients, field);
    AddPartnerChoice(editor);
    AddButton(editor, kHistoryButton, "Historique");
    AddButton(editor, kSaveButton, "Boutons", ChooseText(T("Sauver")),
              MessageWith(T("Creation d'une action Bouton"), T("confirmation"), wxID_NO));
    SaveScreenshots("first steps the layout editor of a record window");
}

// The root box sizer's row `row` (from 1) takes the height the window has left: a box's child
// grows along it only as a flexible row, so a result list shows its lines.
void GrowRow(ViewConfiguratorDialog& editor, int row)
{
    Part("the result list's row made flexible", [&] {
        SelectRoot(editor);
        TickParameter(editor, wxString::Format(wxString(TranslatedString("Rangee %d : extensible :")), row).utf8_string());
    });
}

void DesignPatientSearch(ViewConfiguratorDialog& editor)
{
    using namespace names;
    AddField(editor, kPatients, kName);
    AddResultList(editor, {{kPatients, kName}, {kPatients, kGroup}});
    Part("the CSV element", [&] {
        AddToRoot(editor, "&Avance", ChooseText(T("Generateur CSV")));
        ChooseFields(editor, T("Champs de la liste de resultat"), {{kPatients, kName}, {kPatients, kGroup}});
    });
    GrowRow(editor, 2);
    SaveScreenshots("first steps the layout editor of a search window");
}

void DesignDoctorCard(ViewConfiguratorDialog& editor)
{
    using namespace names;
    AddField(editor, kDoctors, kDoctorName);
    AddButton(editor, kSaveButton, "Boutons", ChooseText(T("Sauver")),
              MessageWith(T("Creation d'une action Bouton"), T("confirmation"), wxID_NO));
}

void DesignDoctorSearch(ViewConfiguratorDialog& editor)
{
    using namespace names;
    AddResultList(editor, {{kDoctors, kDoctorName}});
    GrowRow(editor, 1);
}

// One entry of a tabbed search: its name, its search window and its record window.
struct TabEntry_t {
    const char* name;
    const char* search;
    const char* record;
};

// The tabbed search, one entry per `entries`, its row of the view's box growing.
void DesignTabbedSearch(ViewConfiguratorDialog& editor, const std::vector<TabEntry_t>& entries)
{
    Part("the tabbed search", [&] {
        AddToRoot(editor, "&Avance", ChooseText(T("Fenetre de recherche tabulee")));
        TickParameter(editor, T("Extensible :"));
        SetParameter(editor, T("Nb elements"), std::to_string(entries.size()));
        int number = 0;
        for (const TabEntry_t& entry : entries) {
            ++number;
            const auto named = [&](const char* format) {
                return wxString::Format(wxString(TranslatedString(format)), number, 1).utf8_string();
            };
            SetParameter(editor, wxString::Format(wxString(TranslatedString("#%d : nom")), number).utf8_string(),
                         entry.name);
            SetParameter(editor, named("#%d : tab %d : fenetre de recherche"), entry.search);
            SetParameter(editor, named("#%d : tab %d : fenetre de resultat"), entry.record);
        }
        // Its row of the view's box takes the height the frame gives.
        SelectRoot(editor);
        TickParameter(editor, wxString::Format(wxString(TranslatedString("Rangee %d : extensible :")), 1).utf8_string());
    });
}

void DesignStation(ViewConfiguratorDialog& editor)
{
    using namespace names;
    DesignTabbedSearch(editor, {{kPatientsEntry, kPatientSearch, kPatientWindow},
                                {kDoctorsEntry, kDoctorSearch, kDoctorWindow}});
}

// ---- the README's path through the layout editor: its grid worked as the README says ----------

// A click by the pointer in the cell (`row`, `column`) of the parameter grid, scrolled into view.
void ClickCell(wxGrid& grid, int row, int column)
{
    grid.MakeCellVisible(row, column);
    guitest::ProcessPendingEvents();
    const wxRect cell = grid.CellToRect(row, column);
    e2e::ClickAt(*grid.GetGridWindow(),
                 grid.CalcScrolledPosition(cell.GetPosition()) + wxPoint(cell.GetWidth() / 2, cell.GetHeight() / 2));
}

// The value of `name` opened as the README says (its entry, its list or its dialog): a click
// makes its cell the current one unless it is, the next opens it.
int OpenValue(ViewConfiguratorDialog& editor, const std::string& name)
{
    const int row = ParameterRow(editor, name);
    wxGrid& grid = *editor.GetGrid();
    const auto current = [&] { return grid.GetGridCursorRow() == row && grid.GetGridCursorCol() == 1; };
    if (!current()) {
        ClickCell(grid, row, 1);
        Must(Await("the value of \"" + name + "\" current", current));
    }
    ClickCell(grid, row, 1);
    return row;
}

// "`name` takes `value`": the value opened, Ctrl+A, `value` typed, Enter.
void Takes(ViewConfiguratorDialog& editor, const std::string& name, const std::string& value)
{
    wxGrid& grid = *editor.GetGrid();
    OpenValue(editor, name);
    Must(Await("the value of \"" + name + "\" open", [&] { return grid.IsCellEditControlShown(); }));
    Key('a', wxMOD_CONTROL);
    Type(value);
    Key(WXK_RETURN);
    Must(Await("the parameter \"" + name + "\" at \"" + value + "\"", [&] {
        const int now = RowOf(grid, name);
        return !grid.IsCellEditControlShown() && now >= 0 && grid.GetCellValue(now, 1).utf8_string() == value;
    }));
}

// "`name` is chosen from its list, `value`": the value opened, the key Down until it reads
// `value`, Enter.
void ChosenFromList(ViewConfiguratorDialog& editor, const std::string& name, const std::string& value)
{
    wxGrid& grid = *editor.GetGrid();
    const int row = OpenValue(editor, name);
    Must(Await("the list of \"" + name + "\" open", [&] { return grid.IsCellEditControlShown(); }));
    wxGridCellEditor* cell = grid.GetCellEditor(row, 1);
    auto* list = dynamic_cast<wxComboBox*>(cell->GetControl());
    cell->DecRef();
    if (list == nullptr)
        Stop("the value of \"" + name + "\" is no list");
    for (unsigned down = 0; list->GetValue().utf8_string() != value && down <= list->GetCount(); ++down)
        Key(WXK_DOWN);
    if (list->GetValue().utf8_string() != value)
        Stop("the list of \"" + name + "\" never reads \"" + value + "\"");
    Key(WXK_RETURN);
    Must(Await("the parameter \"" + name + "\" at \"" + value + "\"", [&] {
        const int now = RowOf(grid, name);
        return !grid.IsCellEditControlShown() && now >= 0 && grid.GetCellValue(now, 1).utf8_string() == value;
    }));
}

// The parameter `name` in sight as the editor shows the selection, before any scrolling: its
// whole row inside the grid's window, the editor within the display.
void InSight(ViewConfiguratorDialog& editor, const std::string& name)
{
    const int row = ParameterRow(editor, name);
    wxGrid& grid = *editor.GetGrid();
    const wxRect cell = grid.CellToRect(row, 1);
    const int shown = grid.GetGridWindow()->GetClientSize().y;
    EXPECT_LE(cell.GetBottom(), shown) << "\"" << name << "\" (row " << row + 1 << " of " << grid.GetNumberRows()
                                       << ") is below the grid's end, " << shown << " px high, in an editor of "
                                       << editor.GetSize().x << " x " << editor.GetSize().y;
    const wxRect screen = wxDisplay(&editor).GetClientArea();
    EXPECT_TRUE(screen.Contains(editor.GetScreenRect()))
        << "the editor at " << editor.GetScreenRect().x << "," << editor.GetScreenRect().y << " "
        << editor.GetSize().x << " x " << editor.GetSize().y << " runs past the display";
}

// "tick `name`": one click in its value, which was not ticked; its cell is then the current
// one (framed), as after any click in a value.
void Tick(ViewConfiguratorDialog& editor, const std::string& name)
{
    const int row = ParameterRow(editor, name);
    wxGrid& grid = *editor.GetGrid();
    EXPECT_NE(grid.GetCellValue(row, 1), "1") << "\"" << name << "\" was ticked already";
    ClickCell(grid, row, 1);
    Must(Await("the parameter \"" + name + "\" ticked", [&] {
        const int now = RowOf(grid, name);
        return now >= 0 && grid.GetCellValue(now, 1) == "1";
    }));
    const int now = RowOf(grid, name);
    EXPECT_TRUE(grid.GetGridCursorRow() == now && grid.GetGridCursorCol() == 1)
        << "after \"" << name << "\" (row " << now + 1 << ") was ticked, the current cell is row "
        << grid.GetGridCursorRow() + 1 << ", column " << grid.GetGridCursorCol() + 1 << " (\""
        << (grid.GetGridCursorRow() >= 0 ? grid.GetCellValue(grid.GetGridCursorRow(), 1).utf8_string() : "")
        << "\")";
}

// "its `name` is ticked already": nothing done, what the README says checked.
void TickedAlready(ViewConfiguratorDialog& editor, const std::string& name)
{
    EXPECT_EQ(editor.GetGrid()->GetCellValue(ParameterRow(editor, name), 1), "1") << "\"" << name << "\" is not ticked";
}

// A tool of the layout editor clicked where the selection is, the choosers it opens answered by
// `answers`: what it adds is a new child of the view's root, and the selection.
template <class... Answers>
void AddWithTool(ViewConfiguratorDialog& editor, const char* tooltip, int place, const std::vector<Reply_t>& replies,
                 const Answers&... answers)
{
    wxTreeCtrl& tree = *editor.GetTree();
    const size_t before = tree.GetChildrenCount(tree.GetRootItem(), false);
    const wxTreeItemId selected = tree.GetSelection();
    Answering([&] { Replying([&] { ClickTool(editor, T(tooltip), place); }, replies); }, answers...);
    Must(Await(std::string("the element of \"") + T(tooltip) + "\" added and selected", [&] {
        return tree.GetChildrenCount(tree.GetRootItem(), false) == before + 1 && tree.GetSelection().IsOk() &&
               tree.GetSelection() != selected && tree.GetSelection() != tree.GetRootItem();
    }));
}

// "Ajouter un champ" with `table` and `field`; its label on its left already.
void ReadmeField(ViewConfiguratorDialog& editor, const char* table, const char* field)
{
    Part(std::string("the entry ") + field, [&] {
        AddWithTool(editor, "Ajouter un champ", 2, {Line(table), Line(field)});
        EXPECT_EQ(editor.GetGrid()->GetCellValue(ParameterRow(editor, T("Position legende :")), 1).utf8_string(),
                  T("Gauche"));
    });
}

// "Nouvelle vue" clicked in the tree, then "Rangee `row` : extensible :" ticked.
void ReadmeGrowRow(ViewConfiguratorDialog& editor, int row)
{
    Part("the row made flexible", [&] {
        ClickItem(*editor.GetTree(), editor.GetTree()->GetRootItem());
        const std::string grows =
            wxString::Format(wxString(TranslatedString("Rangee %d : extensible :")), row).utf8_string();
        InSight(editor, grows);
        Tick(editor, grows);
    });
}

// The README's windows: the patient's (step 4), the search (step 5), the station (step 6).
// README step 4's button: "Enregistrer", its action the window's save, no confirmation.
void ReadmeSaveButton(ViewConfiguratorDialog& editor)
{
    using namespace names;
    Part("the button", [&] {
        AddWithTool(editor, "Ajouter un champ special", 4, {Line(T("Bouton d'action texte"))});
        for (const char* named : {"Label", "Action"})
            InSight(editor, named);
        Takes(editor, "Label", kSaveButton);
        const auto chosen = [&] {
            const int row = RowOf(*editor.GetGrid(), "Action");
            return row >= 0 && !editor.GetGrid()->GetCellValue(row, 1).empty();
        };
        // The chooser opens once the grid has handled the second click: it is answered meanwhile.
        Answering(
            [&] {
                Replying([&] { OpenValue(editor, "Action"); }, {Line("Boutons"), Line(T("Sauver"))});
                Must(Await("the action chosen", chosen));
            },
            MessageWith(T("Creation d'une action Bouton"), T("Voulez-vous configurer un message de confirmation ?"),
                        wxID_NO));
        // The value shows that an action is set.
        wxGrid& grid = *editor.GetGrid();
        const int row = ParameterRow(editor, "Action");
        wxGridCellRenderer* renderer = grid.GetCellRenderer(row, 1);
        auto* shown = dynamic_cast<CW::SelectorCellRenderer*>(renderer);
        EXPECT_EQ(shown != nullptr ? shown->GetString(grid, row, 1).utf8_string() : std::string("<no chooser cell>"),
                  Readme("\"...\" (an action is set)").substr(1, 3));
        renderer->DecRef();
    });
}

void ReadmeCard(ViewConfiguratorDialog& editor)
{
    using namespace names;
    EXPECT_EQ(editor.GetTree()->GetSelection(), editor.GetTree()->GetRootItem()) << "\"Nouvelle vue\" not selected";
    ReadmeField(editor, kPatients, kName);
    ReadmeField(editor, kPatients, kBirth);
    ReadmeSaveButton(editor);
    SaveScreenshots("readme step 4 the layout editor of the patient's window");
}

void ReadmeSearch(ViewConfiguratorDialog& editor)
{
    using namespace names;
    ReadmeField(editor, kPatients, kName);
    Part("the result list", [&] {
        AddWithTool(editor, "Ajouter un champ special", 4, {Line(T("Liste de resultats"))});
        TickedAlready(editor, T("Extensible :"));
        for (const std::string& named : {T("Ajout"), T("Resultats")})
            InSight(editor, named);
        Tick(editor, T("Ajout"));
        InModal<CW::FieldListDialog>([&] { OpenValue(editor, T("Resultats")); }, [&](CW::FieldListDialog& shown) {
            Replying([&] { ClickTool(shown, Tool("Ajouter")); }, {Line(kPatients), Line(kName)});
            Await("the field listed", [&] { return shown.GetValue().fields.GetSize() == 1; });
            Click(StandardButton(shown, wxID_OK));
        });
    });
    ReadmeGrowRow(editor, 2);
    SaveScreenshots("readme step 5 the layout editor of the search window");
}

// The preview's station shows its search form as wide as the form asks, beside the record side.
void SearchFormWhole(ViewConfiguratorDialog& editor)
{
    const std::vector<CW::TabbedSearchElement*> found = guitest::All<CW::TabbedSearchElement>(editor.GetLiveWindow());
    if (found.empty())
        return FailStep("the preview shows no tabbed search");
    const CW::TabbedSearchElement& tabs = *found.front();
    const int32_t entry = tabs.GetCurrentEntry();
    wxWindow* form = entry >= 0 && static_cast<uint32_t>(entry) < tabs.GetSearchAndResultEntries().GetSize()
                         ? tabs.GetSearchAndResultEntries().GetElement(static_cast<uint32_t>(entry))->GetSearchSide()
                         : nullptr;
    if (form == nullptr)
        return FailStep("the preview's station shows no search form");
    const auto room = [&] { return form->GetParent()->GetClientSize().x; };
    Await("the preview's search form whole", [&] { return room() >= form->GetBestSize().x; }, Ms(3000));
    EXPECT_GE(room(), form->GetBestSize().x) << "the search form has " << room() << " px of the "
                                             << form->GetBestSize().x << " it asks, in a station of "
                                             << tabs.GetSize().x << " px";
}

// The preview's station shows each entry's name whole on its button, in the button's font.
void EntryNamesWhole(ViewConfiguratorDialog& editor)
{
    for (CW::TabbedSearchElement* tabs : guitest::All<CW::TabbedSearchElement>(editor.GetLiveWindow())) {
        for (uint32_t i = 0; i < tabs->GetButtons().GetSize() && i < tabs->GetEntries().GetSize(); ++i) {
            wxBitmapButton& button = *tabs->GetButtons().GetElement(i);
            const wxString name(tabs->GetEntries().GetElement(i).name);
            // The name is drawn 68 px into the picture.
            const auto whole = [&] { return button.GetBitmapLabel().GetWidth() >= 68 + button.GetTextExtent(name).x; };
            Await("the name \"" + name.utf8_string() + "\" whole on its button", whole, Ms(3000));
            EXPECT_TRUE(whole()) << "\"" << name.utf8_string() << "\" needs " << 68 + button.GetTextExtent(name).x
                                 << " px of a picture " << button.GetBitmapLabel().GetWidth() << " px wide";
        }
    }
}

void ReadmeStation(ViewConfiguratorDialog& editor)
{
    using namespace names;
    Part("the tabbed search", [&] {
        const auto numbered = [](const char* format) {
            return wxString::Format(wxString(TranslatedString(format)), 1, 1).utf8_string();
        };
        AddWithTool(editor, "Ajouter un champ special", 4, {Line(T("Fenetre de recherche tabulee"))});
        TickedAlready(editor, T("Extensible :"));
        Takes(editor, T("Nb elements"), "1");
        EntryNamesWhole(editor);
        Takes(editor, numbered("#%d : nom"), kPatientsEntry);
        ChosenFromList(editor, numbered("#%d : tab %d : fenetre de recherche"), kPatientSearch);
        ChosenFromList(editor, numbered("#%d : tab %d : fenetre de resultat"), kPatientWindow);
    });
    ReadmeGrowRow(editor, 1);
    SearchFormWhole(editor);
    SaveScreenshots("readme step 6 the layout editor of the station");
}

// The consultation's window: its reason.
void ConsultationCard(ViewConfiguratorDialog& editor)
{
    ReadmeField(editor, names::kConsultations, names::kReason);
}

// The README's patient's window with the patient's consultations listed, its add button
// opening the consultation's window.
void PatientCardWithList(ViewConfiguratorDialog& editor)
{
    using namespace names;
    ReadmeCard(editor);
    Part("the consultations' list", [&] {
        AddToRoot(editor, "&Table liee", ChooseText(kConsultationList), ChooseText(T("Normale")));
        Tick(editor, T("Ajout"));
        ChosenFromList(editor, wxString::Format(wxString(TranslatedString("%s : Cible")), T("Ajout")).utf8_string(),
                       kConsultationWindow);
    });
    SaveScreenshots("the layout editor of the patient's window with its list");
}

// The patient's window of the README (name, birth, its save button), the window the
// consultation's container shows.
void ConsultedPatientCard(ViewConfiguratorDialog& editor)
{
    ReadmeCard(editor);
}

// The consultation's window with its patient shown in a window container (one relation up);
// the one window of the patient's that may be chosen, the one path to it.
void ConsultationCardWithItsPatient(ViewConfiguratorDialog& editor)
{
    using namespace names;
    ReadmeField(editor, kConsultations, kReason);
    Part("the patient's window in a container", [&] {
        AddWithTool(editor, "Ajouter un champ special", 4,
                    {Line(T("Conteneur de fenetre")), Line(kConsultedPatientWindow)});
    });
    SaveScreenshots("the layout editor of the consultation's window with its patient");
}

// "Ajouter un champ special", "Bouton d'action texte" labelled `label`, its action chosen as
// step 4 chooses one: `replies` answer the action's list and what its creation opens, the
// native questions go to `answers`.
template <class... Answers>
void ReadmeButton(ViewConfiguratorDialog& editor, const char* label, const std::vector<Reply_t>& replies,
                  const Answers&... answers)
{
    Part(std::string("the button ") + label, [&] {
        AddWithTool(editor, "Ajouter un champ special", 4, {Line(T("Bouton d'action texte"))});
        Takes(editor, "Label", label);
        const auto chosen = [&] {
            const int row = RowOf(*editor.GetGrid(), "Action");
            return row >= 0 && !editor.GetGrid()->GetCellValue(row, 1).empty();
        };
        Answering(
            [&] {
                Replying([&] { OpenValue(editor, "Action"); }, replies);
                Must(Await("the action chosen", chosen));
            },
            answers...);
    });
}

// The script editor: its text selected by the keyboard, `script` typed over it, OK (confirmed
// through the Answering scope around).
Reply_t Script(const std::string& script)
{
    return {[](wxDialog& dialog) { return dynamic_cast<CW::LuaEditor*>(&dialog) != nullptr; },
            [script](wxDialog& dialog) {
                auto& editor = static_cast<CW::LuaEditor&>(dialog);
                // The code editor's own calls are its late library's: found and read as any text
                // entry of its class.
                wxWindow* text = nullptr;
                for (wxWindow* window : guitest::All<wxWindow>(&editor))
                    if (window->GetClassInfo()->GetClassName() == wxString("wxStyledTextCtrl"))
                        text = window;
                auto* entry = dynamic_cast<wxTextEntryBase*>(text);
                if (entry == nullptr)
                    Stop("the script editor reads as no text");
                Click(*text);
                Key('a', wxMOD_CONTROL);
                Type(script);
                Must(Await("the script typed", [&] { return entry->GetValue().utf8_string() == script; }));
                Click(*editor.FindWindow(wxID_OK));
            }};
}

// A list with a box per line: each line's box clicked, OK.
Reply_t EveryLineTicked()
{
    return {[](wxDialog& dialog) { return dynamic_cast<wxMultiChoiceDialog*>(&dialog) != nullptr; },
            [](wxDialog& dialog) {
                wxCheckListBox& list = *guitest::All<wxCheckListBox>(&dialog).at(0);
                for (unsigned line = 0; line < list.GetCount(); ++line) {
                    // The line's rows as the list's hit test places them; its box at their left.
                    int top = -1;
                    int bottom = -1;
                    for (int y = 0; y < list.GetClientSize().y; ++y)
                        if (list.HitTest(wxPoint(list.GetClientSize().x / 2, y)) == static_cast<int>(line)) {
                            top = top < 0 ? y : top;
                            bottom = y;
                        }
                    if (top < 0)
                        Stop("line " + std::to_string(line) + " of the fields is not shown");
                    ClickAt(list, wxPoint(13, (top + bottom) / 2));
                    Must(Await("line " + std::to_string(line) + " ticked", [&] { return list.IsChecked(line); }));
                }
                Click(*dialog.FindWindow(wxID_OK));
            }};
}

// The README's patient's window with a button ending the program by a script.
void CardWithItsPathOut(ViewConfiguratorDialog& editor)
{
    using namespace names;
    ReadmeCard(editor);
    ReadmeButton(editor, kQuitButton, {Line(T("Script Lua")), Script(kQuitScript)},
                 MessageWith(T("Confirm"), T("Voulez-vous vraiment quitter l'editeur lua et confirmer vos changements ?"),
                             wxID_YES));
    SaveScreenshots("the layout editor of the patient's window with its path out");
}

// The README's patient's window with a button making a new record ("Boutons" > "Nouveau") and
// one leaving the window ("Boutons" > "Annuler").
void CardWithItsNew(ViewConfiguratorDialog& editor)
{
    using namespace names;
    ReadmeCard(editor);
    for (const auto& [label, kind] : {std::pair(kNewButton, "Nouveau"), std::pair(kCancelButton, "Annuler")})
        ReadmeButton(editor, label, {Line("Boutons"), Line(T(kind))},
                     MessageWith(T("Creation d'une action Bouton"),
                                 T("Voulez-vous configurer un message de confirmation ?"), wxID_NO));
    SaveScreenshots("the layout editor of the patient's window with its new button");
}

// The README's search with the birth date as a criterion too, the list's row menu deleting and
// copying (the row's patient, its name and birth).
void SearchWithADateAndRemovals(ViewConfiguratorDialog& editor)
{
    using namespace names;
    ReadmeField(editor, kPatients, kName);
    // A search offers the date as it is or as an optional criterion: as it is.
    Part("the entry Naissance", [&] {
        AddWithTool(editor, "Ajouter un champ", 2, {Line(kPatients), Line(kBirth), Line(T("Date"))});
    });
    Part("the result list", [&] {
        AddWithTool(editor, "Ajouter un champ special", 4, {Line(T("Liste de resultats"))});
        Tick(editor, T("Ajout"));
        Tick(editor, T("Suppression"));
        InModal<CW::FieldListDialog>([&] { OpenValue(editor, T("Resultats")); }, [&](CW::FieldListDialog& shown) {
            Replying([&] { ClickTool(shown, Tool("Ajouter")); }, {Line(kPatients), Line(kName)});
            Await("the field listed", [&] { return shown.GetValue().fields.GetSize() == 1; });
            Click(StandardButton(shown, wxID_OK));
        });
        const auto numbered = [](const char* format) {
            return wxString::Format(wxString(TranslatedString(format)), 1).utf8_string();
        };
        Takes(editor, T("Menu : Nb entrees"), "1");
        Takes(editor, numbered("Menu %d : label"), kCopyButton);
        const std::string action = numbered("Menu %d : action");
        const auto chosen = [&] {
            const int row = RowOf(*editor.GetGrid(), action);
            return row >= 0 && !editor.GetGrid()->GetCellValue(row, 1).empty();
        };
        Replying([&] { OpenValue(editor, action); },
                 {Line(T("Copie d'une entree d'une table")), Line(kPatients), EveryLineTicked()});
        Must(Await("the menu's action chosen", chosen));
    });
    ReadmeGrowRow(editor, 3);
    SaveScreenshots("the layout editor of the search with a date");
}

struct Window_t {
    const char* name;
    const char* table;
    bool search;
    void (*design)(ViewConfiguratorDialog&);
};

// Adds the window to the list, then makes its one view through its selector.
void MakeWindow(CW::SelectorConfigurator::Dialog& list, const Window_t& window)
{
    Part(std::string("the window ") + window.name, [&] {
        wxGrid& grid = *guitest::All<CW::Grid>(&list).at(0);
        const std::string caption = T("Creation d'une nouvelle fenetre");
        Answering([&] { Replying([&] { Click(AwaitLabelled(list, T("Ajouter"))); }, {Line(window.table), Named(window.name)}); },
                  MessageWith(caption, T("Voulez-vous creer une fenetre de recherche ?"),
                              window.search ? wxID_YES : wxID_NO));
        int row = -1;
        if (!Await(std::string("the window ") + window.name + " listed",
                   [&] { return (row = RowOf(grid, window.name)) >= 0; }))
            return;
        EXPECT_EQ(grid.GetCellValue(row, 1).utf8_string(), window.search ? "oui" : "non");
        InModal<CW::SelectorEditor>([&] { DoubleClickRow(grid, row); },
                                    [&](CW::SelectorEditor& selector) { DesignNewView(selector, window.design); });
    });
}

// Whether the X server shows a tooltip now: a pop-up on the case's own server, where only the
// program maps windows.
bool TooltipShown()
{
    static xtest::Display_t display;
    return !display.Popups().empty();
}

// The pointer rests on the tool whose tooltip is `tooltip` of a bar under `root` (`dx` pixels
// right of its centre) until the X server shows its tooltip.
void RestOnTool(wxWindow& root, const std::string& tooltip, int dx = 0)
{
    for (wxToolBar* bar : guitest::All<wxToolBar>(&root)) {
        for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
            if (tool->IsSeparator() || tool->GetShortHelp().utf8_string() != tooltip)
                continue;
            // Once the bar stands still on screen (a window manager still places a new dialog):
            // GTK hides a tooltip whose window moves.
            wxRect at;
            auto since = std::chrono::steady_clock::now();
            Await("the tool \"" + tooltip + "\" standing still on screen", [&] {
                const wxRect now = realpointer::ToolScreenRect(*bar, tool->GetId());
                if (now != at || now.IsEmpty()) {
                    at = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= Ms(300);
            });
            realpointer::MoveTo(realpointer::Centre(at) + wxPoint(dx, 0));
            Await("the tooltip \"" + tooltip + "\" shown while the pointer rests on its tool", &TooltipShown, Ms(5000));
            return;
        }
    }
    FailStep("no tool whose tooltip is \"" + tooltip + "\"");
}

// No tooltip shown over the dialog `over` for longer than the toolkit waits to show one.
void ExpectNoTooltip(const std::string& over)
{
    EXPECT_FALSE(guitest::WaitUntil(&TooltipShown, Ms(1500))) << "a tooltip shows over " << over;
}

// The main window's view (the one it shows now) given the menu entry opening the station.
void GiveMainWindowItsMenu(CW::SelectorConfigurator::Dialog& list, const char* target = names::kStationWindow)
{
    using namespace names;
    Part("the main window's menu", [&] {
        wxGrid& grid = *guitest::All<CW::Grid>(&list).at(0);
        const int row = RowOf(grid, T("Fenetre principale"));
        if (row < 0) {
            FailStep("the window list shows no main window");
            return;
        }
        InModal<CW::SelectorEditor>([&] { DoubleClickRow(grid, row); }, [&](CW::SelectorEditor& selector) {
            // Its selection made to name the view it shows already, then that view edited.
            Answering([&] { Replying([&] { Click(Magnifier(selector)); }, {Line(T("Vue")), Line(T("Nouvelle vue"))}); },
                      MessageWith(T("Changement de la cible"), T("Voulez-vous creer une nouvelle vue ?"), wxID_NO));
            InModal<ViewConfiguratorDialog>([&] { Click(Pencil(selector)); }, [&](ViewConfiguratorDialog& editor) {
                RestOnTool(editor, Tool("&Editer le menu"));
                InModal<CW::MenuEditor>(
                    [&] { ClickTool(editor, Tool("&Editer le menu")); },
                    [&](CW::MenuEditor& menu) {
                        ExpectNoTooltip("the menu editor");
                        wxTreeCtrl& tree = *menu.GetTree();
                        Replying([&] { ClickTool(menu, T("Ajouter un sous-menu"), 1); }, {Named(kMenu)});
                        ClickItem(tree, FindItem(tree, "Sous-Menu : " + std::string(kMenu), tree.GetRootItem()));
                        InModal<CW::ConfigurableStringDialog>(
                            [&] {
                                Answering(
                                    [&] {
                                        Replying([&] { ClickTool(menu, T("Ajouter une action"), 2); },
                                                 {Named(kMenuEntry), Line(T("Fenetre cible")), Line(kPatients),
                                                  Line(target)});
                                    },
                                    MessageWith(T("Fenetre cible"), T("recherche"), wxID_NO),
                                    MessageWith(T("Fenetre cible"), T("bloquante"), wxID_NO));
                            },
                            [&](CW::ConfigurableStringDialog& title) {
                                RestOnTool(title, T("Ajouter un texte"));
                                Replying(
                                    [&] { ClickTool(title, T("Ajouter un texte"), 1); },
                                    {{[](wxDialog& dialog) { return dynamic_cast<wxTextEntryDialog*>(&dialog) != nullptr; },
                                      [&](wxDialog& dialog) {
                                          ExpectNoTooltip("the text's dialog");
                                          Named(kStationTitle).drive(dialog);
                                      }}});
                                Await("the title's text", [&] { return title.GetEntries().GetSize() == 1; });
                                Click(StandardButton(title, wxID_OK));
                            });
                        Await("the menu entry", [&] {
                            return FindItem(tree, "Action : " + std::string(kMenuEntry), tree.GetRootItem()).IsOk();
                        });
                        SaveScreenshots("first steps the menu editor");
                        Click(StandardButton(menu, wxID_OK));
                    });
                // The tool's tooltip again once its dialog has gone.
                RestOnTool(editor, Tool("&Editer le menu"), 2);
                Click(AwaitLabelled(editor, T("OK")));
            });
            Click(StandardButton(selector, wxID_OK));
        });
    });
}

// The window list opened from the menu: `windows` made, the main window given its menu entry,
// which opens `menuTarget`.
void MakeWindows(const std::vector<Window_t>& windows, const std::string& screenshot,
                 const char* menuTarget = names::kStationWindow)
{
    InModal<CW::SelectorConfigurator::Dialog>(
        [] { ChooseMenu(MainFrame(), T("Configuration"), T("Configurer les fenetre")); },
        [&](CW::SelectorConfigurator::Dialog& list) {
            for (const Window_t& window : windows)
                MakeWindow(list, window);
            GiveMainWindowItsMenu(list, menuTarget);
            SaveScreenshots(screenshot);
            Click(AwaitLabelled(list, T("OK")));
        },
        Ms(240000));
}

}  // namespace

void DesignWindows()
{
    using namespace names;
    Step("the windows", [] {
        MakeWindows({{kPatientWindow, kPatients, false, &DesignPatientCard},
                     {kPatientSearch, kPatients, true, &DesignPatientSearch},
                     {kDoctorWindow, kDoctors, false, &DesignDoctorCard},
                     {kDoctorSearch, kDoctors, true, &DesignDoctorSearch},
                     {kStationWindow, kPatients, false, &DesignStation}},
                    "first steps the window list");
    });
}

// README steps 4 to 7, to the letter.
void ReadmeWindows()
{
    using namespace names;
    Step("README steps 4 to 7 the windows and the main menu", [] {
        const auto numbered = [](const char* format, int number) {
            return wxString::Format(wxString(TranslatedString(format)), number, 1).utf8_string();
        };
        for (const std::string& text :
             {T("Configuration"), T("Configurer les fenetre"), T("Configuration des fenetre"), T("Ajouter"),
              std::string(kPatients), T("Voulez-vous creer une fenetre de recherche ?"), std::string(kPatientWindow),
              T("Configuration du selecteur"), T("Veuillez choisir le type de cible :"), T("Vue"),
              T("Aucune vue n'existe. Voulez-vous en creer une nouvelle ?"), T("Nouvelle vue"), T("Ajouter un champ"),
              T("Changer la cible"), T("Editer la cible"), T("Ajouter un sous-menu"), T("Ajouter une action"),
              T("Ajouter un texte"), std::string("Ctrl+A"), std::string("Enter"), std::string("Down"),
              std::string(kName), T("Position legende :"), T("Gauche"), std::string(kBirth), T("Ajouter un champ special"),
              T("Bouton d'action texte"), std::string("Label"), std::string(kSaveButton), std::string("Action"),
              T("Veuillez choisir le type d'action souhaitee :"), std::string("Boutons"), T("Sauver"),
              T("Voulez-vous configurer un message de confirmation ?"), T("OK"), std::string(kPatientSearch),
              T("Liste de resultats"), T("Extensible :"), T("Ajout"), T("Resultats"),
              numbered("Rangee %d : extensible :", 2), std::string(kStationWindow),
              T("Fenetre de recherche tabulee"), T("Nb elements"), numbered("#%d : nom", 1),
              std::string(kPatientsEntry), numbered("#%d : tab %d : fenetre de recherche", 1),
              numbered("#%d : tab %d : fenetre de resultat", 1), numbered("Rangee %d : extensible :", 1),
              T("Fenetre principale"), T("Voulez-vous creer une nouvelle vue ?"), Tool("&Editer le menu"),
              T("Edition du menu"), std::string(kMenu), "Sous-Menu : " + std::string(kMenu),
              std::string(kMenuEntry), T("Fenetre cible"), T("Voulez-vous selectionner une fenetre de recherche ?"),
              T("Voulez-vous afficher une fenetre bloquante ?"), T("Veuillez choisir la fenetre a afficher :"),
              std::string(kStationTitle)})
            Readme(text);
        MakeWindows({{kPatientWindow, kPatients, false, &ReadmeCard},
                     {kPatientSearch, kPatients, true, &ReadmeSearch},
                     {kStationWindow, kPatients, false, &ReadmeStation}},
                    "readme step 7 the window list");
    });
}

void ContainerWindows()
{
    using namespace names;
    Step("the windows with the consultation's patient in a container", [] {
        MakeWindows({{kConsultedPatientWindow, kPatients, false, &ConsultedPatientCard},
                     {kConsultationWindow, kConsultations, false, &ConsultationCardWithItsPatient},
                     {kPatientWindow, kPatients, false, &PatientCardWithList},
                     {kPatientSearch, kPatients, true, &ReadmeSearch},
                     {kStationWindow, kPatients, false, &ReadmeStation}},
                    "the window list with the consultation's patient");
    });
}

// The consultation's window showing its reason and, through the relation, its patient's name,
// with the README's save button: one save writes a record of each table.
static void ConsultationCardWithThePatientsName(ViewConfiguratorDialog& editor)
{
    using namespace names;
    ReadmeField(editor, kConsultations, kReason);
    ReadmeField(editor, kPatients, kName);
    ReadmeSaveButton(editor);
    SaveScreenshots("the layout editor of the consultation's window with its patient's name");
}

void NameWindows()
{
    using namespace names;
    Step("the windows with the consultation's patient's name", [] {
        MakeWindows({{kConsultationWindow, kConsultations, false, &ConsultationCardWithThePatientsName},
                     {kPatientWindow, kPatients, false, &PatientCardWithList},
                     {kPatientSearch, kPatients, true, &ReadmeSearch},
                     {kStationWindow, kPatients, false, &ReadmeStation}},
                    "the window list with the consultation's patient's name");
    });
}

void PathsWindows()
{
    using namespace names;
    Step("the windows with the paths out and the date criterion", [] {
        MakeWindows({{kPatientWindow, kPatients, false, &CardWithItsPathOut},
                     {kPatientSearch, kPatients, true, &SearchWithADateAndRemovals},
                     {kStationWindow, kPatients, false, &ReadmeStation}},
                    "the window list with the paths out");
    });
}

void CardWindows()
{
    using namespace names;
    Step("the patient's window with its new button, straight from the menu", [] {
        MakeWindows({{kPatientWindow, kPatients, false, &CardWithItsNew}}, "the window list with the card from the menu",
                    kPatientWindow);
    });
}

void ListWindows()
{
    using namespace names;
    Step("the windows with the consultations' list", [] {
        MakeWindows({{kConsultationWindow, kConsultations, false, &ConsultationCard},
                     {kPatientWindow, kPatients, false, &PatientCardWithList},
                     {kPatientSearch, kPatients, true, &ReadmeSearch},
                     {kStationWindow, kPatients, false, &ReadmeStation}},
                    "the window list with the consultations' window");
    });
}

}  // namespace e2e
