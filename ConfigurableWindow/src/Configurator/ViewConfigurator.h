#pragma once

#include <cstdint>
#include <unordered_map>

#include <wx/string.h>
#include <wx/treebase.h>

#include "ConfigurableWindow/src/Configurator/CustomSelector.h"
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxTreeCtrl;
class wxWindow;

namespace ConfigurableWindow {

class ConfigurableWindow;
class Element;

// The window layout editor. This layer holds what the elements and windows use of it: the
// parameter rows through which an element describes its settings and takes changed values
// back, and the entry points of the editor's dialog, which the design dialogs' library
// registers at start-up (DesignDialogs).
class ViewConfigurator {
public:
    // Kinds of parameter rows.
    static constexpr uint32_t PARAMETER_TEXT = 0;
    static constexpr uint32_t PARAMETER_NUMBER = 1;
    static constexpr uint32_t PARAMETER_BOOLEAN = 2;
    static constexpr uint32_t PARAMETER_CHOICE = 3;
    static constexpr uint32_t PARAMETER_SINGLE_FIELD = 4;
    static constexpr uint32_t PARAMETER_MULTIPLE_FIELDS = 5;
    static constexpr uint32_t PARAMETER_ICON = 6;
    static constexpr uint32_t PARAMETER_CONFIGURABLE_STRING = 7;
    static constexpr uint32_t PARAMETER_TABLE = 8;
    static constexpr uint32_t PARAMETER_CUSTOM = 9;
    static constexpr uint32_t PARAMETER_LUA_SCRIPT = 10;

    // The value of a row; only the member of the row's kind is meaningful. A new value has
    // empty texts and arrays, number, flag and icon id 0/false, table id 0 and a field
    // selection on Configuration::INVALID_TABLE_ID.
    struct ParameterValue_t {
        ParameterValue_t();

        MyString text;  // kinds 0 and 3 (the chosen choice)
        int32_t number = 0;  // kind 1
        bool flag = false;   // kind 2
        TableId tableId;     // kind 8
        int32_t iconId = 0;  // kind 6
        MyArray<ConfigurableStringConfiguration::Entry_t> stringEntries;  // kind 7
        GridCellFieldsSelector::DatabaseValue_t fieldSelection;           // kinds 4, 5
        MyString customText;  // kind 9
        MyString script;      // kind 10
        MyString defaultScript;  // kind 10: what the script editor opens on an empty script
    };

    // One row of the parameter grid. A value: texts are copied, arrays shared (copy-on-write),
    // callbacks cloned. A failing copy-assignment leaves the row as it was.
    struct ParameterEntry_t {
        ParameterEntry_t();
        ParameterEntry_t(const ParameterEntry_t& other) = default;
        ParameterEntry_t(ParameterEntry_t&& other) noexcept = default;
        ParameterEntry_t& operator=(const ParameterEntry_t& other);
        ParameterEntry_t& operator=(ParameterEntry_t&& other) noexcept = default;
        ~ParameterEntry_t() = default;

        // One maker per kind; each starts from a default row.
        static ParameterEntry_t Text(const MyString& label, const MyString& text);
        static ParameterEntry_t Number(const MyString& label, int32_t value, int32_t minimum, int32_t maximum);
        static ParameterEntry_t Boolean(const MyString& label, bool value);
        static ParameterEntry_t Choice(const MyString& label, const MyArray<wxString>& choices, const MyString& chosen);
        static ParameterEntry_t SingleField(const MyString& label, const GridCellFieldsSelector::DatabaseValue_t& value);
        static ParameterEntry_t MultipleFields(const MyString& label, const GridCellFieldsSelector::DatabaseValue_t& value,
                                               bool names);
        static ParameterEntry_t Icon(const MyString& label, int32_t iconId, uint32_t requestedIconSize);
        static ParameterEntry_t ConfigurableString(const MyString& label,
                                                   const MyArray<ConfigurableStringConfiguration::Entry_t>& entries,
                                                   const TableId& stringTable,
                                                   const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables);
        static ParameterEntry_t Table(const MyString& label, const TableId& table);
        // Empty callbacks give a row whose callbacks are empty.
        static ParameterEntry_t Custom(const MyString& label, const MyString& text,
                                       const Callback<CustomSelector::SelectionData_t>& selection,
                                       const Callback<CustomSelector::DisplayStringData_t>& display);
        // `helpText` is the default script; the three pointers let the script editor run the
        // script in the element's context (not owned).
        static ParameterEntry_t LuaScript(const MyString& label, const MyString& script, const MyString& helpText,
                                          ConfigurableWindow* configurableWindow, Element* element,
                                          wxWindow* furtherWindow);

        uint32_t kind = PARAMETER_TEXT;
        MyString name;  // the label of column 0
        Callback<CustomSelector::SelectionData_t> selectionCallback;      // kind 9; may be empty
        Callback<CustomSelector::DisplayStringData_t> displayCallback;    // kind 9; may be empty
        ParameterValue_t value;
        ConfigurableWindow* luaConfigurableWindow = nullptr;  // kind 10, not owned
        Element* luaElement = nullptr;                        // kind 10, not owned
        wxWindow* luaFurtherWindow = nullptr;                 // kind 10, not owned
        bool namesFlag = false;  // kind 5: every field of the list carries an editable name
        int32_t minimum = 0;     // kind 1
        int32_t maximum = 0;     // kind 1
        uint32_t requestedIconSize = 0;  // kind 6
        MyArray<wxString> choices;       // kind 3, in display order
        TableId stringTable;             // kind 7: main table of the string's fields
        MyArray<FieldSelector::AdditionalTableInfo_t> additionalTables;  // kind 7
    };

    // The tree-item data of an element's node.
    class NodeData : public wxTreeItemData {
    public:
        explicit NodeData(Element* element) : element(element) {}
        Element* GetElement() const { return element; }

    private:
        Element* element;  // not owned
    };

    // The editor on `tree` (not owned; it must outlive the configurator's use).
    explicit ViewConfigurator(wxTreeCtrl* tree);
    ViewConfigurator(const ViewConfigurator&) = delete;
    ViewConfigurator& operator=(const ViewConfigurator&) = delete;
    virtual ~ViewConfigurator() = default;

    // Appends an item with an empty label under `parent`'s item, or as the root when `parent`
    // is null, and returns its data (owned by the tree).
    virtual NodeData* AddNode(NodeData* parent, Element* element);
    // Removes the node's item (and its data) from the tree; null does nothing.
    virtual void RemoveNode(NodeData* node);
    // Shows `name` as the text of the element's item.
    virtual void ReloadElemenName(Element* element, const MyString& name);
    wxTreeCtrl* GetTree() const { return m_tree; }

    // Entry points of the layout editor's dialog (modal; they return once it is closed). Until
    // the design dialogs are registered each shows nothing and gives its cancel result.
    // OK: true and `newEntryId` set to the saved window entry; otherwise false and
    // `newEntryId` set to DbId::INVALID_ID.
    static bool Create(wxWindow* parent, const WindowId& windowId, DbId& newEntryId);
    // As Create, on a copy of the view `sourceEntryId`; the source is left unchanged.
    static bool Copy(wxWindow* parent, const WindowId& windowId, const DbId& sourceEntryId, DbId& newEntryId);
    static void Edit(wxWindow* parent, const WindowId& windowId, const DbId& entryId);

private:
    wxTreeCtrl* m_tree;
    std::unordered_map<const Element*, wxTreeItemId> m_items;
};

}  // namespace ConfigurableWindow
