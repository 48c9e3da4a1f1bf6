/*
 * Holds one process-wide set of dialog functions and forwards the design entry points of several
 * classes to it. Register swaps the whole set, and each entry point looks up its function at the
 * moment of the call, so a registration takes effect from the next call on. The Create and Copy
 * entry points also settle the new entry's id when nothing was created.
 */
#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"

#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "ConfigurableWindow/src/Configurator/SelectorConfigurator.h"
#include "ConfigurableWindow/src/Configurator/TableAssociatedValueEditor.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"

namespace ConfigurableWindow {

namespace {

DesignDialogs_t& Registered()
{
    // Built on first use with empty functions, so registering works even during static
    // initialisation.
    static DesignDialogs_t dialogs;
    return dialogs;
}

}  // namespace

DesignDialogs_t DesignDialogs::Register(const DesignDialogs_t& dialogs)
{
    // Must be a copy: Registered() returns a reference to the object that the next line
    // overwrites.
    DesignDialogs_t former = Registered();
    Registered() = dialogs;
    return former;
}

const DesignDialogs_t& DesignDialogs::GetRegistered()
{
    return Registered();
}

// The entry points copy the function before calling it: a dialog may register others while it
// runs (a test putting the former ones back, for instance).

bool ViewConfigurator::Create(wxWindow* parent, const WindowId& windowId, DbId& newEntryId)
{
    const auto create = Registered().createView;
    if (create && create(parent, windowId, newEntryId))
        return true;
    // Reached both without a function and after a cancel. Any id the dialog wrote before returning
    // false is overwritten here.
    newEntryId = DbId(DbId::INVALID_ID);
    return false;
}

bool ViewConfigurator::Copy(wxWindow* parent, const WindowId& windowId, const DbId& sourceEntryId, DbId& newEntryId)
{
    const auto copy = Registered().copyView;
    if (copy && copy(parent, windowId, sourceEntryId, newEntryId))
        return true;
    // Same rule as in Create: the caller gets a usable id only together with true.
    newEntryId = DbId(DbId::INVALID_ID);
    return false;
}

void ViewConfigurator::Edit(wxWindow* parent, const WindowId& windowId, const DbId& entryId)
{
    if (const auto edit = Registered().editView)
        edit(parent, windowId, entryId);
}

void TablesConfigurator::Edit(wxWindow* parent)
{
    if (const auto edit = Registered().editTables)
        edit(parent);
}

void SelectorConfigurator::EditSelectors(wxWindow* parent)
{
    if (const auto edit = Registered().editSelectors)
        edit(parent);
}

void TableAssociatedValueEditor::Edit(wxWindow* parent, const MyString& title, TableId table, SubTableId subTable,
                                      SubTableIndex index, TableValueId value)
{
    // The ids arrive by value and are handed on by reference, so they stay valid until the dialog
    // returns.
    if (const auto edit = Registered().editAssociatedValues)
        edit(parent, title, table, subTable, index, value);
}

void ConfigurableSet::Configure(wxWindow* parent)
{
    if (const auto configure = Registered().configureSets)
        configure(parent);
}

}  // namespace ConfigurableWindow
