/*
 * Implements two selector kinds with one class, where a flag fixed at construction decides which
 * blob of the row holds the selection. Reading goes through GetSelection and writing through
 * StoreSelection, and both first ask WithoutLocalRow, so the remote-mode exception is handled in
 * one way. The creation, instantiation and type functions must agree on the flag.
 */
#include "ConfigurableWindow/src/Selector/LocalGlobalSelector.h"

#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "Utilities/Translation.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

LocalGlobalSelector::LocalGlobalSelector(const DbId& selectorId, const WindowId& windowId, bool isLocal)
    : Selector(windowId), row(selectorId), windowId(windowId), isLocal(isLocal)
{
}

LocalGlobalSelector::~LocalGlobalSelector() = default;

Selector* LocalGlobalSelector::InstanciateLocal(ConfigurableWindow*, const DbId& selectorId, const WindowId& windowId)
{
    // The registry's function signature has no place for the flag, so each kind has its own
    // function that fixes it.
    return new LocalGlobalSelector(selectorId, windowId, true);
}

Selector* LocalGlobalSelector::InstanciateGlobal(ConfigurableWindow*, const DbId& selectorId, const WindowId& windowId)
{
    return new LocalGlobalSelector(selectorId, windowId, false);
}

bool LocalGlobalSelector::WithoutLocalRow() const
{
    // Both parts are needed: a global selector in remote mode still reads and writes its
    // OnlineData.
    return isLocal && IsRemoteDatabase();
}

Buffer LocalGlobalSelector::GetSelection() const
{
    // Tested before the row's data is touched; the empty buffer stands for the empty selection.
    if (WithoutLocalRow())
        return Buffer(100u);
    return isLocal ? row.GetOfflineData() : row.GetOnlineData();
}

void LocalGlobalSelector::StoreSelection(const SelectorSelection::Data_t& selection)
{
    // Logs and returns normally instead of raising, so the editor's callback ends without an error
    // and the choice is simply not kept.
    if (WithoutLocalRow()) {
        MyException::Log("LocalGlobalSelector", MyException::ERROR,
                         MyString("The local selector %s of window %d keeps no selection in remote mode",
                                  row.GetConfigurableWindowSelectorID().Marshall().GetCString(), windowId.Val()));
        return;
    }
    const Buffer blob = selection.Serialise();
    if (isLocal)
        row.SetOfflineData(blob);
    else
        row.SetOnlineData(blob);
    // The default and device kinds only set their blob; here the row is saved at each change, even
    // before the editor is closed.
    row.Save(true);
}

bool LocalGlobalSelector::Create(wxWindow* parent, DbId& selectorId, const WindowId& windowId, bool isLocal)
{
    // The type given to the new row and the flag of the selector that edits it come from the same
    // `isLocal`. If they differed, the editor would fill one blob and later readers would look in
    // the other.
    return SelectorConfiguration::Create(selectorId, windowId, isLocal ? LOCAL_SELECTOR_ID : GLOBAL_SELECTOR_ID,
                                         [&](const DbId& created) {
                                             return LocalGlobalSelector(created, windowId, isLocal)
                                                 .ShowEditor(parent, true);
                                         });
}

bool LocalGlobalSelector::CreateNewLocal(wxWindow* parent, DbId& selectorId, const WindowId& windowId)
{
    return Create(parent, selectorId, windowId, true);
}

bool LocalGlobalSelector::CreateNewGlobal(wxWindow* parent, DbId& selectorId, const WindowId& windowId)
{
    return Create(parent, selectorId, windowId, false);
}

bool LocalGlobalSelector::OnEdit(wxWindow* parent)
{
    return ShowEditor(parent, false);
}

bool LocalGlobalSelector::ShowEditor(wxWindow* parent, bool withCancel)
{
    SelectorEditor editor(parent, "LocalSelectorEditor", withCancel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&editor, wxID_ANY, wxString(TranslatedString("Veuillez choisir la cible :")),
                                wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
               1, wxEXPAND | wxALL, 5);
    sizer->Add(new SelectorSelection(&editor, GetSelection(), windowId,
                                     Callback<SelectorSelection::Data_t>(this, &LocalGlobalSelector::StoreSelection)),
               0, wxEXPAND | wxALL, 5);
    editor.Finish(sizer);
    return editor.Run();
}

void LocalGlobalSelector::OnSuppress()
{
    // A named copy, because Suppress takes the selection's address.
    const Buffer selection = GetSelection();
    SelectorConfiguration::Suppress(row, {&selection}, windowId);
}

bool LocalGlobalSelector::OnCheckChangeTarget(ConfigurableWindow&, const RelationPath&, const TableId&,
                                              const DbStorageType&, const SubTableId&, const SubTableIndex&)
{
    return false;
}

SelectorType LocalGlobalSelector::GetSelectorType() const
{
    // Has to match the types used in Create and the registry's table, where -1 goes with
    // InstanciateLocal and -2 with InstanciateGlobal.
    return isLocal ? LOCAL_SELECTOR_ID : GLOBAL_SELECTOR_ID;
}

SelectorSelection::Handler* LocalGlobalSelector::CreateHandler(ConfigurableWindow&)
{
    return new SelectorSelection::Handler(GetSelection());
}

}  // namespace ConfigurableWindow
