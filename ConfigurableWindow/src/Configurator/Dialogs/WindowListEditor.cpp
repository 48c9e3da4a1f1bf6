/*
 * Lists the configured windows in a grid and lets the user add, rename, retype or delete them and
 * change or edit their selectors. The grid shows the `windows` array row for row, so a row number
 * from a grid event or from `currentRow` serves directly as an index into it. Handlers collect the
 * user's answers first, then write inside a facade transaction, and call Reload only when the
 * write is reported as stored. Failures go through ConfigurableWindow::RunTellingFailures, whose
 * result decides whether a handler goes on.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/WindowListEditor.h"

#include <functional>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredSubtree.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// Title shared by the two questions OnAdd asks after the table has been chosen.
const char* const kNewWindow = "Creation d'une nouvelle fenetre";

// The ids are drawn once, on the first call, and stay the same for the process, so the ids bound
// in the constructor match those OnDisplayMenu later puts in the menu. `index` must be 0 to 4, as
// the array has five entries.
int WindowMenuId(int index)
{
    static const int ids[] = {wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId()};
    return ids[index];
}

}  // namespace

int SelectorConfigurator::Dialog::EditMenuId() { return WindowMenuId(0); }
int SelectorConfigurator::Dialog::RenameMenuId() { return WindowMenuId(1); }
int SelectorConfigurator::Dialog::ChangeMenuId() { return WindowMenuId(2); }
int SelectorConfigurator::Dialog::SearchMenuId() { return WindowMenuId(3); }
int SelectorConfigurator::Dialog::SuppressMenuId() { return WindowMenuId(4); }

// The dialog lives on the stack: ShowModal blocks until OnOK calls EndModal, and the window is
// destroyed on return.
void SelectorConfigurator::Dialog::Show(wxWindow* parent)
{
    Dialog dialog(parent);
    dialog.ShowModal();
}

SelectorConfigurator::Dialog::Dialog(wxWindow* parent)
    : RegisteringDialog(parent, TranslatedString("Configuration des fenetre"), MyString("%s", "SelectorConfiguratorDlg"),
                        wxCAPTION | wxRESIZE_BORDER)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // The column order here is the one FillRow writes by number: 0 for the name, 1 for the search
    // flag, 2 for the selector type.
    grid = new Grid(panel, DialogShell::Labels({"Fenetre", "Recherche", "Selecteur"}, true),
                    MyString("%s", "SelectorConfigurator"), 0, DialogShell::Widths({176, 71, 121}));
    ok = new wxButton(panel, wxID_ANY, wxString(TranslatedString("OK")));
    add = new wxButton(panel, wxID_ANY, wxString(TranslatedString("Ajouter")));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(add, 0, wxALL, 5);
    DialogShell::LayOut(*this, panel, nullptr, grid, buttons);
    Fit(391, 290);

    grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &Dialog::OnEditG, this);
    grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &Dialog::OnDisplayMenu, this);
    ok->Bind(wxEVT_BUTTON, &Dialog::OnOK, this);
    add->Bind(wxEVT_BUTTON, &Dialog::OnAdd, this);
    // Menu commands are bound on the dialog, not on the grid, because OnDisplayMenu pops the menu
    // up from the dialog.
    Bind(wxEVT_MENU, &Dialog::OnEditC, this, EditMenuId());
    Bind(wxEVT_MENU, &Dialog::OnRename, this, RenameMenuId());
    Bind(wxEVT_MENU, &Dialog::OnChange, this, ChangeMenuId());
    Bind(wxEVT_MENU, &Dialog::OnChangeForSearch, this, SearchMenuId());
    Bind(wxEVT_MENU, &Dialog::OnSuppress, this, SuppressMenuId());
    grid->SetSelectionMode(wxGrid::wxGridSelectRows);

    // The repair runs before the first Reload so that a main window row it creates or a duplicate
    // it removes already shows in the list.
    RepairMainWindow(this);
    Reload();
}

SelectorConfigurator::Dialog::~Dialog() = default;

// Gives one more than the highest listed number, and 1 for an empty list. With 1, 2 and 5 listed
// the result is 6: gaps are not filled. Once window 5 is deleted the result is 3, so the number of
// a deleted window can come back.
WindowId SelectorConfigurator::Dialog::NextWindowId(
    const MyArray<ConfigurableWindowWindowTypeAccess::GetAllResult_t>& listed)
{
    int32_t number = 1;
    for (uint32_t i = 0; i < listed.GetSize(); ++i) {
        const int32_t id = listed.GetElement(i).WindowId.Val();
        if (id >= number)
            number = id + 1;
    }
    return WindowId::From(number);
}

// For each layout entry of the window, the rows stored below it go first and the entry itself
// last. It opens no transaction of its own: OnSuppress calls it inside one, which is what ties
// these removals to that of the window's row.
void SelectorConfigurator::Dialog::RemoveWindowEntries(const WindowId& window)
{
    const auto entries = ConfigurableWindowWindowEntryAccess::GetByWindowId(window);
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const DbId& entry = entries.GetElement(i).Id;
        PlacedSizers placed;
        RemoveStoredRowsBelow(entry, DbId(DbId::NEW_ID), placed);
        ConfigurableWindowWindowEntryAccess(entry).Remove();
    }
}

// Runs `write` in one transaction and returns whether it went through. `mayBeStored` may be null;
// otherwise it ends up true only when the database failure says the outcome is unknown, so a
// caller can tell "nothing written" from "perhaps written".
bool SelectorConfigurator::Dialog::Store(wxWindow* parent, const std::function<void()>& write, bool* mayBeStored)
{
    // Reset first, so that success and every other kind of failure leave it false whatever the
    // caller had in it.
    if (mayBeStored != nullptr)
        *mayBeStored = false;
    return ConfigurableWindow::RunTellingFailures(parent, [&write, mayBeStored] {
        try {
            InFacadeTransaction<ConfigurableWindowWindowTypeAccess>("SelectorConfigurator", write);
        } catch (const DataBase::Failure& failure) {
            if (mayBeStored != nullptr)
                *mayBeStored = failure.GetKind() == DataBase::Failure::Kind::OutcomeUnknown;
            // Rethrown because the catch is only there to record the kind of failure; swallowed
            // here, the failure would look like a completed write to RunTellingFailures.
            throw;
        }
    });
}

// Brings the rows of DEFAULT_WINDOW_ID to exactly one: extra rows are removed and a missing one is
// created. The result of Store is not used, so the dialog opens even when the repair fails.
void SelectorConfigurator::Dialog::RepairMainWindow(wxWindow* parent)
{
    // Most openings find it sound: no transaction for them.
    if (ConfigurableWindowWindowTypeAccess::GetByWindowId(ConfigurableWindow::DEFAULT_WINDOW_ID).GetSize() == 1)
        return;
    Store(parent, [] {
        // Read again inside the transaction, so that the decision rests on the rows present now
        // and not on the count taken before it began.
        auto mains = ConfigurableWindowWindowTypeAccess::GetByWindowId(ConfigurableWindow::DEFAULT_WINDOW_ID);
        // Removes from the end and keeps the first row: with three rows, index 2 goes, then index
        // 1. RemoveLast keeps the array in step with the table and is what ends the loop.
        while (mains.GetSize() > 1) {
            ConfigurableWindowWindowTypeAccess(mains.GetElement(mains.GetSize() - 1).Id).Remove();
            mains.RemoveLast();
        }
        if (mains.GetSize() == 1)
            return;
        ConfigurableWindowWindowTypeAccess row;
        row.SetWindowId(ConfigurableWindow::DEFAULT_WINDOW_ID);
        row.SetName(TranslatedString("Fenetre principale"));
        row.SetIsForSearch(Bool(false));
        row.SetMainTableId(TableId::From(2147483647));
        row.SetDisplayOrder(Int32(0));
        row.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
        row.SetSelectorId(DbId(DbId::NEW_ID));
        row.Save(true);
    });
}

// Empties the grid, reads the windows again and refills it, keeping grid row r equal to `windows`
// element r. It replaces the array, so code that needs an entry across a Reload must hold a copy.
void SelectorConfigurator::Dialog::Reload()
{
    grid->ClearGrid();
    if (grid->GetNumberRows() > 0)
        grid->DeleteRows(0, grid->GetNumberRows());
    windows = ConfigurableWindowWindowTypeAccess::GetAll();
    grid->AppendRows(static_cast<int>(windows.GetSize()));
    for (uint32_t r = 0; r < windows.GetSize(); ++r)
        FillRow(r);
}

void SelectorConfigurator::Dialog::FillRow(uint32_t r)
{
    const auto& window = windows.GetElement(r);
    const int row = static_cast<int>(r);
    grid->SetCellValue(row, 0, wxString(window.Name));
    grid->SetCellValue(row, 1, window.IsForSearch.GetValue() ? "oui" : "non");
    grid->SetCellValue(row, 2, wxString(Selector::GetSelectorTypeName(window.SelectorType)));
    grid->FitColumnsToTexts();
}

// Asks for the main table, the search flag and the name before anything is written; giving up on
// the table or the name leaves the database untouched. `names` is filled in the order of `tables`,
// so the chosen row indexes both.
void SelectorConfigurator::Dialog::OnAdd(wxCommandEvent&)
{
    const auto tables = TableRelation::GetAllRegisteredTables();
    MyArray<MyString> names;
    for (uint32_t i = 0; i < tables.GetSize(); ++i)
        names.AddElement(tables.GetElement(i).name);
    const int table = Choosers::ChooseRow(this, TranslatedString("Veuillez choisir la table principale de la nouvelle fenetre :"),
                                          TranslatedString("Ajout d'une fenetre"), names);
    if (table < 0)
        return;
    const bool search = DialogShell::AskYesNo(this, "Voulez-vous creer une fenetre de recherche ?", kNewWindow);
    MyString name;
    if (!DialogShell::AskText(this, "Veuillez entrer le nom de la nouvelle fenetre :", kNewWindow, MyString(), true,
                              name))
        return;
    const TableId mainTable = tables.GetElement(static_cast<uint32_t>(table)).id;
    const bool stored = Store(this, [&] {
        ConfigurableWindowWindowTypeAccess row;
        row.SetMainTableId(mainTable);
        // The count of listed windows serves as the order: with three listed, the new one gets 3.
        row.SetDisplayOrder(Int32(static_cast<int32_t>(windows.GetSize())));
        row.SetIsForSearch(Bool(search));
        row.SetName(name);
        row.SetWindowId(NextWindowId(windows));
        // The window starts without a selector row; Edit creates one the first time it is opened.
        row.SetSelectorId(DbId(DbId::NEW_ID));
        row.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
        row.Save(true);
    });
    if (stored)
        Reload();
}

void SelectorConfigurator::Dialog::OnOK(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void SelectorConfigurator::Dialog::OnEditG(wxGridEvent& event)
{
    if (event.GetRow() >= 0)
        Edit(static_cast<uint32_t>(event.GetRow()));
}

void SelectorConfigurator::Dialog::OnDisplayMenu(wxGridEvent& event)
{
    if (event.GetRow() < 0)
        return;
    // Remembered before the popup because the menu handlers receive a command event, which carries
    // no grid row.
    currentRow = static_cast<uint32_t>(event.GetRow());
    wxMenu menu;
    const struct {
        int id;
        const char* text;
        const char* help;
    } items[] = {{EditMenuId(), "Editer", "Editer le selecteur de cette fenetre"},
                 {RenameMenuId(), "Renomer", "Renomer la fenetre"},
                 {ChangeMenuId(), "Changer le selecteur", "Changer le selecteur de cette fenetre"},
                 {SearchMenuId(), "Normal/Recherche", "Changer le type de fenetre (normal/recherche)"},
                 {SuppressMenuId(), "Supprimer", "Supprimer cette fenetre"}};
    for (const auto& item : items)
        menu.Append(item.id, wxString(TranslatedString(item.text)), wxString(TranslatedString(item.help)));
    PopupMenu(&menu);
}

void SelectorConfigurator::Dialog::OnEditC(wxCommandEvent&)
{
    Edit(currentRow);
}

void SelectorConfigurator::Dialog::OnRename(wxCommandEvent&)
{
    // Reload does not adjust `currentRow`, so it can lie past the end: after the last of five rows
    // is deleted it is still 4 while the size is 4.
    if (currentRow >= windows.GetSize())
        return;
    MyString name;
    if (!DialogShell::AskText(this, "Veuillez entrer le nouveau nom :", "Changement du nom de la fenetre",
                              windows.GetElement(currentRow).Name, false, name))
        return;
    const DbId id = windows.GetElement(currentRow).Id;
    const bool stored = Store(this, [&] {
        ConfigurableWindowWindowTypeAccess row(id);
        row.SetName(name);
        row.Save(true);
    });
    if (stored)
        Reload();
}

void SelectorConfigurator::Dialog::OnChange(wxCommandEvent&)
{
    Change(currentRow);
}

void SelectorConfigurator::Dialog::OnChangeForSearch(wxCommandEvent&)
{
    if (currentRow >= windows.GetSize())
        return;
    const DbId id = windows.GetElement(currentRow).Id;
    const bool stored = Store(this, [&] {
        ConfigurableWindowWindowTypeAccess row(id);
        // Inverts the flag of the row opened in the transaction, not the one held in the list.
        row.SetIsForSearch(Bool(!row.GetIsForSearch().GetValue()));
        row.Save(true);
    });
    if (stored)
        Reload();
}

void SelectorConfigurator::Dialog::OnSuppress(wxCommandEvent&)
{
    if (currentRow >= windows.GetSize())
        return;
    if (!DialogShell::AskBeforeDiscarding(this, "Voulez-vous vraiment supprimer cette entree ?", "Suppression d'une fenetre"))
        return;
    // A copy, so the ids used by the three removals do not depend on the `windows` array.
    const auto window = windows.GetElement(currentRow);
    // The window's layouts go with it, so that a window later given the freed number starts
    // empty; all of it or nothing. The list is read again only once the removal is stored.
    const bool removed = ConfigurableWindow::RunTellingFailures(this, [&window] {
        InFacadeTransaction<ConfigurableWindowWindowTypeAccess>("SelectorConfigurator", [&window] {
            Selector::Suppress(window.SelectorId, window.WindowId);
            RemoveWindowEntries(window.WindowId);
            ConfigurableWindowWindowTypeAccess(window.Id).Remove();
        });
    });
    if (removed)
        Reload();
}

// Works in two stages: the new selector is created through its editor, then a transaction points
// the window at it and removes the old one. Until the second stage is stored, the window keeps its
// former selector.
void SelectorConfigurator::Dialog::Change(uint32_t r)
{
    if (r >= windows.GetSize())
        return;
    const auto kinds = Selector::GetAvailableSelectors();
    MyArray<MyString> names;
    for (uint32_t i = 0; i < kinds.GetSize(); ++i)
        names.AddElement(kinds.GetElement(i).name);
    const int chosen = Choosers::ChooseRow(this, TranslatedString("Veuillez choisir le nouveau type de selecteur a utiliser"),
                                           TranslatedString("Modification du selecteur"), names);
    if (chosen < 0)
        return;
    const auto window = windows.GetElement(r);
    const SelectorType kind = kinds.GetElement(static_cast<uint32_t>(chosen)).type;
    // The new selector is made with its editor, which the user confirms or cancels (its row
    // then removed); a transaction is not held open across the editor.
    DbId created(DbId::NEW_ID);
    bool confirmed = false;
    const bool made = ConfigurableWindow::RunTellingFailures(
        this, [&] { confirmed = Selector::CreateNew(this, kind, window.WindowId, created); });
    // `made` is false when creation failed, `confirmed` when the user cancelled; neither case
    // touches the window's row.
    if (!made || !confirmed)
        return;
    // The window's switch to it and the former selector's removal, all or nothing.
    bool mayBeStored = false;
    const bool switched = Store(
        this,
        [&] {
            ConfigurableWindowWindowTypeAccess row(window.Id);
            row.SetSelectorType(kind);
            row.SetSelectorId(created);
            row.Save(true);
            // `window` was copied before the switch, so its SelectorId still names the former
            // selector although the row now holds `created`.
            Selector::Suppress(window.SelectorId, window.WindowId);
        },
        &mayBeStored);
    if (switched) {
        Reload();
        return;
    }
    // Nothing of the switch stored: the selector made for it would be referenced by no window.
    // After a COMMIT whose answer was lost the window may use it: it stays.
    if (!mayBeStored)
        ConfigurableWindow::RunTellingFailures(this, [&] { Selector::Suppress(created, window.WindowId); });
}

// Opens the selector editor for row `r`, first giving the window a selector row if it has none. A
// failure to store that row ends the call before the editor opens.
void SelectorConfigurator::Dialog::Edit(uint32_t r)
{
    if (r >= windows.GetSize())
        return;
    const auto window = windows.GetElement(r);
    DbId edited = window.SelectorId;
    // A window without a selector row gets one, referenced by the window in the same
    // transaction, before the editor opens on it.
    if (!Selector::IsStoredId(edited)) {
        const bool stored = Store(this, [&] {
            ConfigurableWindowSelectorAccess selector{DbId(DbId::NEW_ID)};
            selector.SetWindowId(window.WindowId);
            // Saved before its id is read: the object starts from NEW_ID, and the window must
            // reference the id of the stored row.
            selector.Save(true);
            ConfigurableWindowWindowTypeAccess row(window.Id);
            row.SetSelectorId(selector.GetConfigurableWindowSelectorID());
            row.Save(true);
            edited = selector.GetConfigurableWindowSelectorID();
        });
        if (!stored)
            return;
        // Puts the new selector id into `windows`; with the old entry, the next Edit of this row
        // would find no selector and create a second one.
        Reload();
    }
    // A separate copy, because `edited` is also handed to the call: the id being opened cannot
    // change if `edited` is written.
    const DbId selector = edited;
    ConfigurableWindow::RunTellingFailures(
        this, [&] { Selector::Edit(this, selector, window.WindowId, true, edited); });
}

}  // namespace ConfigurableWindow
