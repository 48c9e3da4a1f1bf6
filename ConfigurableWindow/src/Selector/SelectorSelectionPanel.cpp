// The control of one selection in the selectors' editors.

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

namespace ConfigurableWindow {

namespace {

const char* const kChangeCaption = "Changement de la cible";

// Labels stay in the code as source text and are translated at each use.
wxString Translated(const char* text)
{
    return wxString(TranslatedString(text));
}

// Any answer other than Yes counts as no.
bool AskYes(wxWindow* parent, const char* question)
{
    wxMessageDialog dialog(parent, Translated(question), Translated(kChangeCaption), wxYES_NO);
    return dialog.ShowModal() == wxID_YES;
}

// The index chosen in a list under `message`, or -1 when cancelled.
int Choose(wxWindow* parent, const char* message, const wxArrayString& choices)
{
    // Callers use the returned index to look up their own array, so the choices must be in the
    // same order as that array.
    ChoiceDialog dialog(parent, Translated(message), Translated(kChangeCaption), choices);
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

}  // namespace

// The parameter is called `stored` because `data` is the parsed member. Construction only displays
// the selection and does not call onChange.
SelectorSelection::SelectorSelection(wxWindow* parent, const Buffer& stored, const WindowId& windowId,
                                     const Callback<Data_t>& onChange)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      data(stored), windowId(windowId), onChange(onChange)
{
    // The child windows are created with this panel as parent, which destroys them, so the raw
    // pointers are never deleted here.
    target = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    wxArrayString modes;
    // The position of each label is its stored mode: 0 inherited, 1 read/write, 2 read-only.
    // Update and OnReadWriteChanged convert by a plain cast, so reordering the labels would change
    // the meaning of stored selections.
    for (const char* label : {"Herite", "Lecture/Ecriture", "Lecture seule"})
        modes.Add(Translated(label));
    mode = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, modes);
    auto* edit = new wxBitmapButton(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_EDIT, wxART_BUTTON, wxSize(16, 16)));
    auto* change =
        new wxBitmapButton(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_FIND, wxART_BUTTON, wxSize(16, 16)));
    // Pictures alone: their tooltips name what they do.
    change->SetToolTip(Translated("Changer la cible"));
    edit->SetToolTip(Translated("Editer la cible"));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(target, 1, wxEXPAND);
    sizer->Add(mode, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(change, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
    SetSizer(sizer);
    Layout();
    // Needs `target` and `mode` to exist already. Within a constructor the call reaches this
    // class's own Update.
    Update();
    edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); });
    change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChange(); });
    StaleTooltips::KeepOffDialogs(*edit);
    StaleTooltips::KeepOffDialogs(*change);
    // SetSelection in Update sends no choice event, so only the user's choice gets to the handler
    // and there is no loop.
    mode->Bind(wxEVT_CHOICE, &SelectorSelection::OnReadWriteChanged, this);
}

SelectorSelection::~SelectorSelection() = default;

// Looks the name up through the facades on each call, so the text follows the target's current
// row.
void SelectorSelection::Update()
{
    mode->SetSelection(static_cast<int>(data.readOnlyMode));
    MyString name;
    if (data.targetKind == Data_t::VIEW_TARGET) {
        name = SelectedEntryWindow::GetViewName(ConfigurableWindowWindowEntryAccess::GetDisplayData(data.targetId));
    } else if (data.targetKind == Data_t::SELECTOR_TARGET) {
        // A new id has no row to read a type from, so it is tested before GetSelectorType is
        // called.
        name = Selector::GetSelectorTypeName(data.targetId == DbId::NEW_ID
                                                 ? Selector::DEFAULT_SELECTOR_ID
                                                 : ConfigurableWindowSelectorAccess::GetSelectorType(data.targetId));
    } else {
        name = TranslatedString("N/A");
    }
    SelectorEditor::ShowWhole(*target, wxString(name));
    // The toolkit's own Update (repainting what is invalid) still happens.
    wxPanel::Update();
}

// Common end of each successful change of target. The mode is left as it was, so a new target
// keeps the mode chosen earlier.
void SelectorSelection::SetTarget(uint32_t kind, const DbId& targetId, const SelectorType& type)
{
    data.targetKind = kind;
    data.targetId = targetId;
    // A view target leaves the last selector type in place; it is still serialised but not used to
    // find the view.
    if (kind == Data_t::SELECTOR_TARGET)
        data.targetSelectorType = type;
    // The control shows the new target before the callback runs, and the callback receives the
    // whole selection.
    Update();
    onChange(data);
}

// `view` is written only on success; a cancelled list leaves the caller's id alone.
bool SelectorSelection::ChooseView(const char* message, DbId& view)
{
    const auto views = ConfigurableWindowWindowEntryAccess::GetByWindowId(windowId);
    wxArrayString names;
    // One name per view, in the same order and skipping none, so that the chosen index also fits
    // `views`.
    for (uint32_t i = 0; i < views.GetSize(); ++i)
        names.Add(wxString(
            SelectedEntryWindow::GetViewName(ConfigurableWindowWindowEntryAccess::GetDisplayData(views.GetElement(i).Id))));
    const int chosen = Choose(this, message, names);
    if (chosen < 0)
        return false;
    view = views.GetElement(static_cast<uint32_t>(chosen)).Id;
    return true;
}

// Walks through the questions one by one. `data` changes only in SetTarget, at the end of a
// completed path, so leaving at any earlier question keeps the old target.
void SelectorSelection::OnChange()
{
    wxArrayString kinds;
    kinds.Add(Translated("Vue"));
    kinds.Add(Translated("Selecteur"));
    const int kind = Choose(this, "Veuillez choisir le type de cible :", kinds);
    if (kind < 0)
        return;
    // Index 1 is "Selecteur", the second string added above; index 0 goes on to the view
    // questions.
    if (kind == 1) {
        const auto available = Selector::GetAvailableSelectors();
        wxArrayString names;
        for (uint32_t i = 0; i < available.GetSize(); ++i)
            names.Add(wxString(available.GetElement(i).name));
        const int chosen = Choose(this, "Veuillez le type de selecteurs :", names);
        if (chosen < 0)
            return;
        const SelectorType type = available.GetElement(static_cast<uint32_t>(chosen)).type;
        DbId created(DbId::NEW_ID);
        // CreateNew puts the id of the new selector in `created`, which is used only when it
        // reports success.
        if (Selector::CreateNew(this, type, windowId, created))
            SetTarget(Data_t::SELECTOR_TARGET, created, type);
        return;
    }
    // Stays true on two paths: no view exists and the user agrees to create one, or views exist
    // and the user wants a new one that is not a copy.
    bool createNew = true;
    if (ConfigurableWindowWindowEntryAccess::GetByWindowId(windowId).GetSize() == 0) {
        if (!AskYes(this, "Aucune vue n'existe. Voulez-vous en creer une nouvelle ?"))
            return;
    } else if (!AskYes(this, "Voulez-vous creer une nouvelle vue ?\n\nSi vous repondez non, vous pourez "
                             "selectionner une vue existante")) {
        // Here the user declined a new view, so an existing one is picked and nothing is created.
        DbId view;
        if (ChooseView("Veuillez selectionner la vue cible :", view))
            SetTarget(Data_t::VIEW_TARGET, view, data.targetSelectorType);
        return;
    } else if (AskYes(this, "Voulez-vous copier une vue existante ?")) {
        // Keeps the creation step below from running after a copy, including a copy that did not
        // succeed.
        createNew = false;
        DbId source;
        if (!ChooseView("Veuillez selectionner la vue a copier :", source))
            return;
        DbId copy(DbId::NEW_ID);
        if (ViewConfigurator::Copy(this, windowId, source, copy))
            SetTarget(Data_t::VIEW_TARGET, copy, data.targetSelectorType);
    }
    if (createNew) {
        DbId view(DbId::NEW_ID);
        if (ViewConfigurator::Create(this, windowId, view))
            SetTarget(Data_t::VIEW_TARGET, view, data.targetSelectorType);
    }
}

// Works on the target itself and leaves the selection alone, so onChange is not called.
void SelectorSelection::OnEdit()
{
    if (data.targetKind == Data_t::VIEW_TARGET) {
        ViewConfigurator::Edit(this, windowId, data.targetId);
    } else if (data.targetKind == Data_t::SELECTOR_TARGET) {
        // Edit gets a local copy for its last argument, so data.targetId keeps its value.
        DbId edited(data.targetId);
        Selector::Edit(this, data.targetId, windowId, true, edited);
    } else {
        wxMessageDialog refusal(this, Translated("Vous devez dabord associer une cible avant de l'editer"),
                                Translated("Configuration de la cible"), wxOK);
        refusal.ShowModal();
    }
}

void SelectorSelection::OnReadWriteChanged(wxCommandEvent&)
{
    // The event comes from a choice in the list, so the index is 0, 1 or 2 and can be stored
    // directly as the mode.
    data.readOnlyMode = static_cast<uint32_t>(mode->GetSelection());
    Update();
    onChange(data);
}

}  // namespace ConfigurableWindow
