#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"

namespace ConfigurableWindow {

SelectionDialog::SelectionDialog(wxWindow* parent, const WindowId& view, const MyString& title, bool canDissociate,
                                 const FilteringData& filter)
    : RegisteringDialog(parent, title, MyString("SelectionDialog%ld", static_cast<long>(view.Val())),
                        wxCAPTION | wxRESIZE_BORDER)
{
    window = ConfigurableWindow::GetInstance(
        nullptr, false, this, view, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), DbId(DbId::NEW_ID),
        MyArray<TableRelation::LinkedTableInfo_t>(), ConfigurableWindow::AddCallback_t(),
        ConfigurableWindow::AddCallback_t(), nullptr, RelationPath(),
        MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(window, 1, wxEXPAND | wxALL, 0);
    if (filter.isActive)
        window->AppendSearchResultFilter(filter.tableId, filter.sourceTableId, filter.relationPath, filter.entryId);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_ANY, wxString(TranslatedString("OK")));
    auto* cancel = new wxButton(this, wxID_ANY, wxString(TranslatedString("Annuler")));
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    ok->Bind(wxEVT_BUTTON, &SelectionDialog::OnOK, this);
    cancel->Bind(wxEVT_BUTTON, &SelectionDialog::OnCancel, this);
    if (canDissociate) {
        auto* none = new wxButton(this, wxID_ANY, wxString(TranslatedString("Aucun")));
        buttons->Add(none, 0, wxALL, 5);
        none->Bind(wxEVT_BUTTON, &SelectionDialog::OnDissociate, this);
    }
    content->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(content);
    Layout();
    Centre(wxBOTH);
}

int SelectionDialog::Run(SelectionDialog& dialog)
{
    dialog.window->RegisterEditCallback(Callback<ConfigurableWindow::EditData_t>(&dialog, &SelectionDialog::OnSelect));
    dialog.window->RegisterNewCallback(Callback<bool>(&dialog, &SelectionDialog::OnNew));
    return dialog.ShowModal();
}

void SelectionDialog::OnOK(wxCommandEvent&)
{
    selectedIds.Clear();
    if (SelectedEntryWindow* root = window->GetSelectedEntryWindow())
        root->GetMultipleSelection(window->GetMainTableId(), selectedIds);
    EndModal(wxID_OK);
}

void SelectionDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void SelectionDialog::OnDissociate(wxCommandEvent&)
{
    selectedIds.Clear();
    selectedIds.AddElement(DbId(DbId::INVALID_ID));
    EndModal(wxID_OK);
}

void SelectionDialog::OnNew(const bool&)
{
    selectedIds.Clear();
    selectedIds.AddElement(DbId(DbId::NEW_ID));
    EndModal(wxID_OK);
}

void SelectionDialog::OnSelect(const ConfigurableWindow::EditData_t& data)
{
    selectedIds = data.ids;
    EndModal(selectedIds.GetSize() > 0 ? wxID_OK : wxID_CANCEL);
}

void SelectionDialog::OnAddCallback(const ConfigurableWindowDataHandler::AddCallbackData_t& data,
                                    const UserDataCbck_t& user)
{
    *user.entry = data.entryId;
}

bool SelectionDialog::Select(wxWindow* parent, const WindowId& view, const MyString& title, MyArray<DbId>& result,
                             bool canDissociate, const MyArray<DefaultSearchValue_t>& defaultValues,
                             const FilteringData& filter)
{
    SelectionDialog dialog(parent, view, title, canDissociate, filter);
    if (SelectedEntryWindow* root = dialog.window->GetSelectedEntryWindow()) {
        for (uint32_t i = 0; i < defaultValues.GetSize(); ++i)
            root->SetDefaultSearchParameterValue(defaultValues.GetElement(i).field, defaultValues.GetElement(i).value);
    }
    if (Run(dialog) != wxID_OK)
        return false;
    result = dialog.selectedIds;
    return result.GetSize() > 0;
}

bool SelectionDialog::Select(wxWindow* parent, const WindowId& view, const MyString& title, MyArray<DbId>& result,
                             bool canDissociate, TargetWindow& target,
                             const MyArray<TableRelation::LinkedTableInfo_t>& linkedTables,
                             const MyArray<ConfigurableString::ParentTableInfo_t>& parentTables,
                             const FilteringData& filter)
{
    MyArray<DbId> chosen;
    {
        SelectionDialog dialog(parent, view, title, canDissociate, filter);
        if (Run(dialog) != wxID_OK)
            return false;
        chosen = dialog.selectedIds;
    }
    if (chosen.GetSize() == 1 && chosen.GetElement(0) == DbId(DbId::NEW_ID)) {
        if (!target.IsSelected() || !target.IsValid()) {
            // The caller creates the record itself.
            result.Clear();
            result.AddElement(DbId(DbId::NEW_ID));
            return true;
        }
        result.Clear();
        result.AddElement(DbId(DbId::INVALID_ID));
        // The added record lands in a local that outlives the modal run; a frame target
        // returns at once and would add later, so it gets no add callback.
        DbId added(DbId::INVALID_ID);
        TargetWindow::AddCallback_t onAdded;
        if (target.GetType() == TargetWindow::DIALOG_TYPE)
            onAdded = TargetWindow::AddCallback_t(&SelectionDialog::OnAddCallback, UserDataCbck_t{&added});
        DbId shown(DbId::INVALID_ID);
        target.Show(shown, parent, false, DbId(DbId::NEW_ID), linkedTables, parentTables, onAdded,
                    TargetWindow::AddCallback_t(), MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(),
                    false);
        if (added == DbId(DbId::INVALID_ID))
            return false;
        result.Clear();
        result.AddElement(added);
        return true;
    }
    if (chosen.GetSize() == 0)
        return false;
    result = chosen;
    return true;
}

bool SelectionDialog::ChooseParent(const MyString& caption, const MyString& message,
                                   const MyArray<TableRelation::SearchWindow_t>& windows, const MyString& title,
                                   DbId& parent)
{
    // Nothing to choose from: the same as a cancelled choice.
    if (windows.GetSize() == 0)
        return false;
    wxArrayString names;
    for (uint32_t i = 0; i < windows.GetSize(); ++i)
        names.Add(wxString(windows.GetElement(i).name));
    ChoiceDialog choice(nullptr, wxString(message), wxString(caption), names);
    if (choice.ShowModal() != wxID_OK || choice.GetSelection() < 0)
        return false;
    const WindowId view = windows.GetElement(static_cast<uint32_t>(choice.GetSelection())).window;
    // A target made for the purpose: never selected, so a new-record request is not offered
    // a window.
    TargetWindow target(MyString(), Configuration::INVALID_TABLE_ID, false, false,
                        MyArray<FieldSelector::AdditionalTableInfo_t>(), TargetWindow::DIALOG_TYPE,
                        Configuration::INVALID_WINDOW_ID, MyArray<TargetWindow::Entry_t>());
    MyArray<DbId> selected;
    if (!Select(nullptr, view, title, selected, false, target, MyArray<TableRelation::LinkedTableInfo_t>(),
                MyArray<ConfigurableString::ParentTableInfo_t>(), FilteringData()))
        return false;
    // A request for a new record names no record: the links would point at nothing.
    if (selected.GetElement(0) == DbId(DbId::NEW_ID))
        return false;
    parent = selected.GetElement(0);
    return true;
}

void SelectionDialog::InstallParentChooser()
{
    TableRelation::SetParentChooser(&SelectionDialog::ChooseParent);
}

}  // namespace ConfigurableWindow
