#include "ConfigurableWindow/src/TopLevelWindow/ButtonActions.h"

#include <wx/defs.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/FirstField.h"
#include "ConfigurableWindow/src/Window/RemovalFailures.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {
namespace MenuAndToolBar {

namespace {

struct ButtonKindLabel_t {
    uint32_t kind;
    const char* label;
};

// In the creation dialog's order.
constexpr ButtonKindLabel_t button_kind_labels[] = {
    {ButtonActionTraits::KIND_OK, "OK"},
    {ButtonActionTraits::KIND_CANCEL, "Annuler"},
    {ButtonActionTraits::KIND_SAVE, "Sauver"},
    {ButtonActionTraits::KIND_REMOVE_AND_NEW, "Supprimer et changer vers nouveau"},
    {ButtonActionTraits::KIND_REMOVE_AND_CLOSE, "Supprimer et fermer"},
    {ButtonActionTraits::KIND_FORWARD, "Avant"},
    {ButtonActionTraits::KIND_BACKWARD, "Arriere"},
    {ButtonActionTraits::KIND_NEW, "Nouveau"},
};

// The value of a stored string configuration with no window, helper or parents.
MyString ButtonStringValue(const Buffer& configuration)
{
    ConfigurableString string(configuration, nullptr, nullptr, MyArray<TableId>(), Callback<MyString>());
    return string.GetValue(false, {});
}

// Drops what `window` holds unsaved and shows its record again as stored.
void ShowStoredAgain(::ConfigurableWindow::ConfigurableWindow& window)
{
    const DbId shown = window.GetDataAccessor(RelationPath(), window.GetMainTableId()).GetConfigurableWindowData();
    window.DiscardChanges();
    window.ResetModificationFlagsOfNewEntriesOnly();
    window.ChangeEntry(shown, MyArray<TableRelation::LinkedTableInfo_t>());
}

// What is typed after a move to a new record goes into it, as at the window's opening; a
// record kept (its save refused) keeps the focus where its question put it, and a window
// the button opened keeps it too.
void FocusIfNew(::ConfigurableWindow::ConfigurableWindow& window)
{
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != nullptr && wxGetTopLevelParent(focus) != wxGetTopLevelParent(&window))
        return;
    if (window.GetDataHandler() != nullptr &&
        window.GetDataAccessor(RelationPath(), window.GetMainTableId()).GetConfigurableWindowData() == DbId::NEW_ID)
        FocusFirstField(window);
}

// A container's window: a new record takes the place of the one it shows, linked to the
// host's record by the host's next save.
void ShowNewInContainer(::ConfigurableWindow::ConfigurableWindow& window)
{
    window.ShowNewNestedRecord();
    FocusIfNew(window);
}

}  // namespace

MyString ButtonActionTraits::Label()
{
    return MyString("%s", "Boutons");
}

bool ButtonActionTraits::Create(wxWindow* parent, Config_t& config)
{
    MyArray<MyString> labels;
    for (const ButtonKindLabel_t& kind : button_kind_labels)
        labels.AddElement(TranslatedString(kind.label));
    const char* caption = "Creation d'une action Bouton";
    const int chosen = Choosers::ChooseRow(parent, TranslatedString("Veuillez choisir le type de bouton a generer :"),
                                           TranslatedString(caption), labels);
    if (chosen < 0)
        return false;
    config.kind = button_kind_labels[chosen].kind;
    config.confirmation = false;
    config.title = Buffer(100);
    config.text = Buffer(100);
    if (wxMessageBox(wxString(TranslatedString("Voulez-vous configurer un message de confirmation ?")),
                     wxString(TranslatedString(caption)), wxYES_NO, parent) != wxYES)
        return true;
    MyArray<ConfigurableStringConfiguration::Entry_t> title;
    MyArray<ConfigurableStringConfiguration::Entry_t> text;
    if (ConfigurableStringDialog::Edit(parent, TranslatedString("Configuration du titre du dialogue de confirmation"),
                                       title, Configuration::INVALID_TABLE_ID, {}) &&
        ConfigurableStringDialog::Edit(parent,
                                       TranslatedString("Configuration du contenu du dialogue de confirmation"), text,
                                       Configuration::INVALID_TABLE_ID, {})) {
        config.confirmation = true;
        config.title = ConfigurableStringConfiguration::SerialiseConfiguration(title);
        config.text = ConfigurableStringConfiguration::SerialiseConfiguration(text);
    }
    return true;
}

void ButtonActionTraits::Write(Buffer& target, const Config_t& config)
{
    target << config.kind;
    target << static_cast<uint8_t>(config.confirmation ? 1 : 0);
    static_cast<const Serialisable&>(config.title).Serialise(target);
    static_cast<const Serialisable&>(config.text).Serialise(target);
}

void ButtonActionTraits::Read(const Buffer& source, Config_t& config)
{
    source >> config.kind;
    source >> config.confirmation;
    static_cast<Serialisable&>(config.title).Deserialise(source);
    static_cast<Serialisable&>(config.text).Deserialise(source);
}

void ButtonActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config)
{
    if (config.confirmation) {
        const MyString caption = ButtonStringValue(config.title);
        const MyString question = ButtonStringValue(config.text);
        // Where Yes deletes the record or drops what was typed, No is the default.
        const bool discards = config.kind == KIND_CANCEL || config.kind == KIND_REMOVE_AND_NEW ||
                              config.kind == KIND_REMOVE_AND_CLOSE;
        if (MyMessageDialog::Box(wxString(question), wxString(caption), wxYES_NO | (discards ? wxNO_DEFAULT : 0),
                                 data.parentWindow) != wxYES)
            return;
    }
    TopLevelWindow* host = data.topLevelWindow;
    ::ConfigurableWindow::ConfigurableWindow* hosted = host != nullptr ? host->GetConfigurableWindow() : nullptr;
    // The record commands act on the button's own window: inside a tabbed search it is a
    // pane with a record of its own, inside a container a part of the host's record.
    ::ConfigurableWindow::ConfigurableWindow* own = data.configurableWindow != nullptr ? data.configurableWindow : hosted;
    // A pane keeps its own data handler: the host's commands do not reach its record, and
    // closing the host would leave what the pane holds.
    const bool pane = own != nullptr && hosted != nullptr && own->GetDataHandler() != hosted->GetDataHandler();
    switch (config.kind) {
    case KIND_CANCEL:
        if (pane) {
            // The pane cannot close: it gives up its typing and shows its record as stored.
            ShowStoredAgain(*own);
            break;
        }
        [[fallthrough]];
    case KIND_OK:
    case KIND_FORWARD:
    case KIND_BACKWARD: {
        static constexpr int ids[] = {wxID_OK, wxID_CANCEL, 0, 0, wxID_FORWARD, wxID_BACKWARD};
        if (host != nullptr)
            host->HandleId(ids[config.kind]);
        break;
    }
    case KIND_SAVE:
        if (own != nullptr)
            ::ConfigurableWindow::SaveTellingFailures(data.parentWindow, *own, true);
        break;
    case KIND_REMOVE_AND_NEW:
    case KIND_REMOVE_AND_CLOSE:
        // A refused deletion is reported as a save's failure; the window stays on its record,
        // whose typing the deletion gave back.
        if (own != nullptr &&
            ::ConfigurableWindow::RemoveTellingFailures(data.parentWindow, [&] { own->Remove(); })) {
            if (config.kind == KIND_REMOVE_AND_CLOSE && own == hosted) {
                host->HandleId(wxID_REMOVE);
            } else {
                // A pane or a container cannot close without its host, whose own record was
                // not deleted: it shows a new record, as after "Nouveau".
                if (own->GetIsRoot()) {
                    own->ChangeEntry(DbId(DbId::NEW_ID), {});
                    FocusIfNew(*own);
                } else {
                    ShowNewInContainer(*own);
                }
            }
        }
        break;
    case KIND_NEW:
        if (data.configurableWindow != nullptr) {
            ::ConfigurableWindow::ConfigurableWindow& window = *data.configurableWindow;
            if (window.HasEditCallbacks()) {
                ::ConfigurableWindow::ConfigurableWindow::EditData_t edit;
                edit.ids.AddElement(DbId(DbId::NEW_ID));
                window.TriggerEditCallbacks(edit);
                FocusIfNew(window);
            } else if (window.GetIsRoot() && !window.GetIsForSearch()) {
                // A record window nobody holds (a card opened straight from a menu) or a
                // tabbed search's pane: the new record comes in it, after the save or the
                // question of the one it shows, and takes what is typed next.
                window.ChangeEntry(DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>());
                FocusIfNew(window);
            } else if (!window.GetIsRoot() && !window.GetIsForSearch()) {
                // A container's window: the host's record is saved first, as a move to another
                // record saves, and stays as it is when that fails.
                ::ConfigurableWindow::ConfigurableWindow* root = window.GetRootConfigurableWindow();
                if (root != nullptr && ::ConfigurableWindow::SaveTellingFailures(data.parentWindow, *root, true))
                    ShowNewInContainer(window);
            }
        }
        break;
    default:
        break;
    }
}

void SynchroniseActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data)
{
    MainWindow::GetInstance().GetSynchronisationManager().Synchronise(data.parentWindow, true, true, true);
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
