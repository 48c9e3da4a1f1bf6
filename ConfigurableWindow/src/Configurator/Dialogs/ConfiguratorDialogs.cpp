/*
 * Connects the dialogs of this library to the entry points of DesignDialogs by putting their
 * static functions into the registered table.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"

#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/AssociatedValueEditor.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfigurableSetDialog.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesConfiguratorDialog.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ViewConfiguratorDialog.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/WindowListEditor.h"

namespace ConfigurableWindow {

void ConfiguratorDialogs::Install()
{
    // Works on a local copy of the current table, so a member not assigned below keeps its
    // function.
    DesignDialogs_t dialogs = DesignDialogs::GetRegistered();
    // One line per dialog of this library.
    dialogs.editAssociatedValues = &TableAssociatedValueEditor::Dialog::Show;
    dialogs.editSelectors = &SelectorConfigurator::Dialog::Show;
    dialogs.configureSets = &ConfigurableSet::Dialog::Configure;
    dialogs.editTables = &TablesConfiguratorDialog::Edit;
    dialogs.createView = &ViewConfiguratorDialog::Create;
    dialogs.copyView = &ViewConfiguratorDialog::Copy;
    dialogs.editView = &ViewConfiguratorDialog::Edit;
    // The assignments take effect only here, when the completed copy is handed back; calling
    // Install again assigns the same functions.
    DesignDialogs::Register(dialogs);
}

}  // namespace ConfigurableWindow
