#pragma once

#include <functional>

#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// The design dialogs live above the windows and elements that open them. They register
// themselves here at start-up (the shell's call; tests register fakes), and the entry points
// declared in this layer forward to them: ViewConfigurator::Create, Copy and Edit,
// TablesConfigurator::Edit, SelectorConfigurator::EditSelectors,
// TableAssociatedValueEditor::Edit and ConfigurableSet::Configure. An entry point whose
// function is empty shows nothing and gives its cancel result.
struct DesignDialogs_t {
    std::function<bool(wxWindow* parent, const WindowId& windowId, DbId& newEntryId)> createView;
    std::function<bool(wxWindow* parent, const WindowId& windowId, const DbId& sourceEntryId, DbId& newEntryId)>
        copyView;
    std::function<void(wxWindow* parent, const WindowId& windowId, const DbId& entryId)> editView;
    std::function<void(wxWindow* parent)> editTables;
    std::function<void(wxWindow* parent)> editSelectors;
    std::function<void(wxWindow* parent, const MyString& title, const TableId& table, const SubTableId& subTable,
                       const SubTableIndex& index, const TableValueId& value)>
        editAssociatedValues;
    std::function<void(wxWindow* parent)> configureSets;
};

class DesignDialogs {
public:
    // Replaces the registered dialogs and returns the former ones (so a test can put them
    // back). GUI thread, like the entry points.
    static DesignDialogs_t Register(const DesignDialogs_t& dialogs);
    static const DesignDialogs_t& GetRegistered();

    DesignDialogs() = delete;
};

}  // namespace ConfigurableWindow
