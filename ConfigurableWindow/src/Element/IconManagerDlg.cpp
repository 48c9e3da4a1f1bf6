/*
 * Lets the user browse icons by size, pick one, and add, rename or replace icons. The constructor
 * copies one id list per size from the builder into m_ids; the handlers then change m_selectedId,
 * the lists or the builder's icons and call UpdateIconList, which rebuilds the icon choice and the
 * preview. ShowIconDialog and SelectIcon hand the selection back on OK, while OnManageIcons
 * ignores it and reloads the windows afterwards.
 */
#include "ConfigurableWindow/src/Element/IconManagerDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

const int IconManager::IconManagerDlg::ID_ADD = wxNewId();
const int IconManager::IconManagerDlg::ID_RENAME = wxNewId();
const int IconManager::IconManagerDlg::ID_CHANGE = wxNewId();

IconManager::IconManagerDlg::IconManagerDlg(wxWindow* parent, const MyString& title, int32_t selectedId,
                                            const MyArray<uint32_t>& sizes)
    : RegisteringDialog(parent, title, MyString("IconManagerDlg"), wxCAPTION | wxRESIZE_BORDER),
      m_sizes(sizes),
      m_selectedId(selectedId)
{
    Builder& store = GetBuilder();
    wxArrayString sizeLabels;
    for (uint32_t i = 0; i < m_sizes.GetSize(); ++i) {
        const uint32_t size = m_sizes.GetElement(i);
        MyArray<int32_t> ids = store.GetIconIds(size);
        // Index 0 of each list is -1, the "no icon" entry, so a list is never empty and an item's
        // position in the icon choice is its index here: ids 7 and 9 become -1, 7, 9.
        if (ids.GetSize() == 0)
            ids.AddElement(-1);
        else
            ids.InsertElement(-1, 0);
        m_ids.Insert(size, ids);
        // ShownIds uses the position in the size choice as an index into m_sizes, so each size
        // needs its label, which holds for codes 0 to 3.
        if (size < 4)
            sizeLabels.Add(GetSizeLabel(size));
    }

    auto* grid = new wxFlexGridSizer(2, 3, 0, 0);
    grid->AddGrowableCol(2);
    grid->AddGrowableRow(1);
    grid->Add(new wxStaticText(this, wxID_ANY, TranslatedString("Taille d'icone")), 0,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_sizeChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, sizeLabels);
    grid->Add(m_sizeChoice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->AddStretchSpacer();
    grid->Add(new wxStaticText(this, wxID_ANY, TranslatedString("Element selectionne :")), 0,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_iconChoice = new wxChoice(this, wxID_ANY);
    grid->Add(m_iconChoice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_preview = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(32, 32));
    grid->Add(m_preview, 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_ADD, TranslatedString("Ajouter")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_RENAME, TranslatedString("Renommer")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_CHANGE, TranslatedString("Change l'icone")), 0, wxALL, 5);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_HORIZONTAL);

    if (m_sizeChoice->GetCount() > 0)
        m_sizeChoice->SetSelection(0);
    SetSizer(top);
    // 275 x 110 unless the content needs more (GTK's controls are larger).
    const wxSize needed = ClientToWindowSize(top->GetMinSize());
    // The larger of minimum and need is taken for each direction on its own: a need of 300 x 90
    // gives 300 x 110.
    Fit(std::max(275, needed.x), std::max(110, needed.y));
    Layout();
    CentreOnParent(wxBOTH);

    m_sizeChoice->Bind(wxEVT_CHOICE, &IconManagerDlg::OnSizeSelected, this);
    m_iconChoice->Bind(wxEVT_CHOICE, &IconManagerDlg::OnIconSelected, this);
    Bind(wxEVT_BUTTON, &IconManagerDlg::OnAdd, this, ID_ADD);
    Bind(wxEVT_BUTTON, &IconManagerDlg::OnRename, this, ID_RENAME);
    Bind(wxEVT_BUTTON, &IconManagerDlg::OnChangeIcon, this, ID_CHANGE);
    // SetSelection sends no wxEVT_CHOICE, so the icon choice and the preview are filled by hand
    // here, once m_ids and the controls exist.
    UpdateIconList();
}

// Returns a reference into m_ids, so OnAdd's additions are seen at the next call. Without a
// selected size the position is -1 and the first size stands in; m_sizes must therefore hold at
// least one.
MyArray<int32_t>& IconManager::IconManagerDlg::ShownIds()
{
    const int position = m_sizeChoice->GetSelection();
    return m_ids.Get(m_sizes.GetElement(position < 0 ? 0 : static_cast<uint32_t>(position)));
}

void IconManager::IconManagerDlg::UpdateIconList()
{
    if (m_sizes.GetSize() == 0)
        return;
    const MyArray<int32_t>& ids = ShownIds();
    Builder& store = GetBuilder();
    m_iconChoice->Clear();
    // 0 means both "not found" and the -1 entry, so an id of another size falls back to no icon.
    // With ids -1, 7, 9, a selected 9 gives 2; a selected 12 leaves 0, and m_selectedId becomes
    // -1.
    uint32_t selected = 0;
    for (uint32_t i = 0; i < ids.GetSize(); ++i) {
        m_iconChoice->Append(store.GetIconName(ids.GetElement(i)));
        if (ids.GetElement(i) == m_selectedId && selected == 0)
            selected = i;
    }
    m_selectedId = ids.GetElement(selected);
    m_iconChoice->SetSelection(static_cast<int>(selected));
    const int32_t shown = m_selectedId;
    // The bitmap returned is shown at once. The lambda may get the icon after the selection has
    // moved on, so it compares the captured id with the current one and drops an icon that is no
    // longer selected.
    m_preview->SetBitmap(store.GetIconLater(shown, *m_preview, [this, shown](const wxBitmap& icon) {
        if (m_selectedId == shown)
            m_preview->SetBitmap(icon);
    }));
    Refresh(true);
}

void IconManager::IconManagerDlg::OnSizeSelected(wxCommandEvent&)
{
    UpdateIconList();
}

void IconManager::IconManagerDlg::OnIconSelected(wxCommandEvent& event)
{
    const MyArray<int32_t>& ids = ShownIds();
    const int item = event.GetSelection();
    // An item outside the list leaves the selection as it was, and the refresh below puts the icon
    // choice back on it.
    if (item >= 0 && static_cast<uint32_t>(item) < ids.GetSize())
        m_selectedId = ids.GetElement(static_cast<uint32_t>(item));
    UpdateIconList();
}

void IconManager::IconManagerDlg::OnAdd(wxCommandEvent&)
{
    Builder& store = GetBuilder();
    const int32_t id = store.AddIcon(this, m_sizes);
    if (id == -1)
        return;
    const uint32_t size = store.GetIconSize(id);
    // The new icon may be of another size than the one shown. The size choice has to move before
    // UpdateIconList, which would otherwise not find the id in the old size's list and reset the
    // selection to -1.
    m_sizeChoice->SetSelection(static_cast<int>(m_sizes.Find(size)));
    m_selectedId = id;
    m_ids.Get(size).AddElement(id);
    UpdateIconList();
}

void IconManager::IconManagerDlg::OnRename(wxCommandEvent&)
{
    // The "no icon" entry has nothing to rename.
    if (m_selectedId == -1)
        return;
    Builder& store = GetBuilder();
    wxTextEntryDialog dialog(this, TranslatedString("Veuillez entrer le nouveau nom de l'icone :"),
                             TranslatedString("Changement du nom de l'icone"),
                             store.GetIconName(m_selectedId), wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    store.RenameIcon(m_selectedId, MyString(dialog.GetValue()));
    UpdateIconList();
}

void IconManager::IconManagerDlg::OnChangeIcon(wxCommandEvent&)
{
    if (m_selectedId == -1)
        return;
    GetBuilder().ChangeIcon(this, m_selectedId);
    // The id stays the same, but the refresh asks the builder for its bitmap again, so the preview
    // follows the change.
    UpdateIconList();
}

bool IconManager::ShowIconDialog(wxWindow* parent, const MyString& title, int32_t& iconId,
                                 const MyArray<uint32_t>& sizes)
{
    IconManagerDlg dialog(parent, title, iconId, sizes);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Written on OK only. It can be -1 there, when "no icon" was chosen, so a caller must tell
    // that from Cancel by the return value.
    iconId = dialog.GetSelectedId();
    return true;
}

bool IconManager::SelectIcon(wxWindow* parent, int32_t& iconId, uint32_t size)
{
    MyArray<uint32_t> sizes;
    if (size == SIZE_ANY)
        sizes = AllSizes();
    else
        sizes.AddElement(size);
    return ShowIconDialog(parent, TranslatedString("Selection d'une icone"), iconId, sizes);
}

void IconManager::Builder::OnManageIcons(const TopLevelWindow::ActionCallbackData_t& data)
{
    {
        IconManagerDlg dialog(data.parentWindow, TranslatedString("Gestion des icones"), -1, AllSizes());
        dialog.ShowModal();
    }
    // Runs after Cancel too, as changes made in the dialog are not undone by it. The inner block
    // has already destroyed the dialog by the time the windows reload.
    ConfigurableWindow::ReloadAll();
}

}  // namespace ConfigurableWindow
