/*
 * Gives two built-in actions their label, their setup questions, their stored form and their
 * execution. Create fills a configuration from the user's answers, Write and Read carry it through
 * a buffer, and Run turns it into a short-lived TargetWindow that is opened through one shared
 * helper. Write and Read of an action must handle the same fields in the same order, since nothing
 * in the data marks where a field begins. Both Create methods touch the configuration only once no
 * remaining step can cancel.
 */
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindowActions.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/TableSelection.h"
#include "ConfigurableWindow/src/Configurator/WindowSelection.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "Utilities/Bool.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {
namespace MenuAndToolBar {

namespace {

// Anything but wxYES counts as no, so this question can't cancel a setup: callers always get one
// of two answers.
bool AskYesNo(wxWindow* parent, const char* text, const char* caption)
{
    return wxMessageBox(wxString(TranslatedString(text)), wxString(TranslatedString(caption)), wxYES_NO,
                        parent) == wxYES;
}

// Opens `target` as every built-in action does: on `displayed`, with nothing linked, no
// defaults and no callbacks; the status is not used.
void ShowTarget(TargetWindow& target, wxWindow* parent, bool parentIsReadOnly, const DbId& displayed)
{
    // Show needs somewhere to put the record the dialog held; the value is dropped on return.
    DbId result(DbId::NEW_ID);
    target.Show(result, parent, parentIsReadOnly, displayed, {}, {}, TargetWindow::AddCallback_t(),
                TargetWindow::AddCallback_t(), {}, false);
}

}  // namespace

// --- search screen ------------------------------------------------------------------------------

MyString SearchScreenActionTraits::Label()
{
    return TranslatedString("Ecran de recherche");
}

bool SearchScreenActionTraits::Create(wxWindow* parent, Config_t& config)
{
    const auto searches = ConfigurableWindowWindowTypeAccess::GetBySearch(Bool(true));
    // Nothing to offer: an empty choice confirmed must not count as a selection.
    if (searches.GetSize() == 0)
        return false;
    // Filled in the order of `searches`, so the row the chooser returns is also the index there:
    // row 2 is element 2, from which both the window and its table are taken.
    MyArray<MyString> names;
    for (uint32_t i = 0; i < searches.GetSize(); ++i)
        names.AddElement(searches.GetElement(i).Name);
    const char* caption = "Ajout d'une action de recherche";
    const int chosen = Choosers::ChooseRow(parent, TranslatedString("Veuillez selectionner la fenetre de recherche cible :"),
                                           TranslatedString(caption), names);
    // Must come before the casts below: a negative row turned into uint32_t would become a huge
    // index.
    if (chosen < 0)
        return false;
    config.window = searches.GetElement(static_cast<uint32_t>(chosen)).WindowId;
    config.table = searches.GetElement(static_cast<uint32_t>(chosen)).MainTableId;
    // Asked once the choice is settled; answering no selects an independent frame and still
    // completes the setup.
    config.blocking = AskYesNo(parent, "Voulez-vous implementer une fenetre de recherche bloquante ?", caption);
    return true;
}

// Nine bytes in all: four for the window, four for the table, one for the flag. The version word
// that precedes them in the handler data is not written here.
void SearchScreenActionTraits::Write(Buffer& target, const Config_t& config)
{
    config.window.Serialise(target);
    config.table.Serialise(target);
    target << static_cast<uint8_t>(config.blocking ? 1 : 0);
}

void SearchScreenActionTraits::Read(const Buffer& source, Config_t& config)
{
    config.window.Deserialise(source);
    config.table.Deserialise(source);
    source >> config.blocking;
}

void SearchScreenActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config)
{
    // The two `true` arguments are the search flag and the forced type, so the stored blocking
    // choice is final: set gives type 0 (dialog), clear gives type 1 (frame). The definition ends
    // with this method, while a frame it opened lives on.
    TargetWindow target(MyString(), config.table, true, true, {},
                        config.blocking ? TargetWindow::DIALOG_TYPE : TargetWindow::FRAME_TYPE, config.window, {});
    // A search window is opened as not read-only whatever the state of the hosting window, unlike
    // the target-window action below.
    ShowTarget(target, data.parentWindow, false, DbId(DbId::NEW_ID));
}

// --- target window ------------------------------------------------------------------------------

MyString TargetWindowActionTraits::Label()
{
    return TranslatedString("Fenetre cible");
}

bool TargetWindowActionTraits::Create(wxWindow* parent, Config_t& config)
{
    // Its destructor enables the windows again, so every early return below restores them too.
    wxWindowDisabler disabler;
    const char* caption = "Fenetre cible";
    const TableId table = TableSelection::SelectTable(parent, TranslatedString("Veuillez choisir la table cible :"),
                                                      TranslatedString(caption));
    if (table == Configuration::INVALID_TABLE_ID)
        return false;
    const bool forSearch = AskYesNo(parent, "Voulez-vous selectionner une fenetre de recherche ?", caption);
    const uint32_t type = AskYesNo(parent, "Voulez-vous afficher une fenetre bloquante ?", caption)
                              ? TargetWindow::DIALOG_TYPE
                              : TargetWindow::FRAME_TYPE;
    // Needs the table and the search answer, which is why both are asked first: they are what the
    // selection is given to work with.
    const WindowId window = WindowSelection::SelectWindow(
        parent, TranslatedString("Veuillez choisir la fenetre a afficher :"), TranslatedString(caption), table, forSearch);
    if (window == Configuration::INVALID_WINDOW_ID)
        return false;
    MyArray<ConfigurableStringConfiguration::Entry_t> title;
    // Edited in a local, starting from no entries; the chosen table is passed along as the title's
    // context.
    if (!ConfigurableStringDialog::Edit(parent,
                                        TranslatedString("Veuillez configurer le titre de la fenetre a afficher : "),
                                        title, table, {}))
        return false;
    // Copied together after the last step that can cancel, so an abandoned setup leaves the
    // caller's configuration as it was.
    config.table = table;
    config.forSearch = forSearch;
    config.type = type;
    config.window = window;
    config.title = title;
    return true;
}

// The title goes last because its length varies; the fields before it take a fixed 13 bytes (4 + 1
// + 4 + 4).
void TargetWindowActionTraits::Write(Buffer& target, const Config_t& config)
{
    config.table.Serialise(target);
    target << static_cast<uint8_t>(config.forSearch ? 1 : 0);
    target << config.type;
    config.window.Serialise(target);
    config.title.Serialise(target);
}

void TargetWindowActionTraits::Read(const Buffer& source, Config_t& config)
{
    config.table.Deserialise(source);
    source >> config.forSearch;
    source >> config.type;
    config.window.Deserialise(source);
    config.title.Deserialise(source);
}

void TargetWindowActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config)
{
    TargetWindow target(MyString(), config.table, config.forSearch, true, {}, config.type, config.window,
                        config.title);
    // Without a hosting top-level window the target opens as not read-only.
    const bool readOnly = data.topLevelWindow != nullptr && data.topLevelWindow->GetParentIsReadOnly();
    // On a new record, as any record window starts: on no record at all its fields would stay
    // greyed and its buttons would have nothing to work on.
    ShowTarget(target, data.parentWindow, readOnly, DbId(DbId::NEW_ID));
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
