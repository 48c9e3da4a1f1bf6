/*
 * Builds the parameter rows that describe an element's settings, and keeps a wxTreeCtrl in step
 * with the elements shown in it. Each row maker fills the fields of one kind on top of a default
 * row, so the kind tells a reader which fields count. On the tree side, a map from element to tree
 * item lets a name change find its item; adding a node enters the element there and removing one
 * takes out its whole subtree. The tree owns the node data, while the elements belong to others.
 */
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"

#include <utility>

#include <wx/treectrl.h>

namespace ConfigurableWindow {

namespace {

// Sets the two fields shared by all kinds; whatever a maker does not fill afterwards keeps its
// default.
ViewConfigurator::ParameterEntry_t Made(uint32_t kind, const MyString& label)
{
    ViewConfigurator::ParameterEntry_t entry;
    entry.kind = kind;
    entry.name = label;
    return entry;
}

}  // namespace

ViewConfigurator::ParameterValue_t::ParameterValue_t() : tableId(TableId::From(0)) {}

ViewConfigurator::ParameterEntry_t::ParameterEntry_t() : stringTable(Configuration::INVALID_TABLE_ID) {}

ViewConfigurator::ParameterEntry_t& ViewConfigurator::ParameterEntry_t::operator=(const ParameterEntry_t& other)
{
    // Only the copy below can throw. The move assignment is noexcept, so the row changes
    // completely or not at all.
    if (this != &other) {
        // Copy into a temporary first: a failing clone or copy leaves this row as it was.
        ParameterEntry_t copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::Text(const MyString& label, const MyString& text)
{
    ParameterEntry_t entry = Made(PARAMETER_TEXT, label);
    entry.value.text = text;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::Number(const MyString& label, int32_t value,
                                                                              int32_t minimum, int32_t maximum)
{
    ParameterEntry_t entry = Made(PARAMETER_NUMBER, label);
    // Stored as given, with no comparison against the bounds: value 12 with bounds 0 and 10 gives
    // a row holding 12.
    entry.value.number = value;
    entry.minimum = minimum;
    entry.maximum = maximum;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::Boolean(const MyString& label, bool value)
{
    ParameterEntry_t entry = Made(PARAMETER_BOOLEAN, label);
    entry.value.flag = value;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::Choice(const MyString& label,
                                                                              const MyArray<wxString>& choices,
                                                                              const MyString& chosen)
{
    ParameterEntry_t entry = Made(PARAMETER_CHOICE, label);
    entry.choices = choices;
    // The choice is kept by its text, not its position, and is not looked up in the list here.
    entry.value.text = chosen;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::SingleField(
    const MyString& label, const GridCellFieldsSelector::DatabaseValue_t& value)
{
    ParameterEntry_t entry = Made(PARAMETER_SINGLE_FIELD, label);
    entry.value.fieldSelection = value;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::MultipleFields(
    const MyString& label, const GridCellFieldsSelector::DatabaseValue_t& value, bool names)
{
    ParameterEntry_t entry = Made(PARAMETER_MULTIPLE_FIELDS, label);
    // The same value field as for a single field; the kind alone tells the two rows apart.
    entry.value.fieldSelection = value;
    entry.namesFlag = names;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::Icon(const MyString& label, int32_t iconId,
                                                                            uint32_t requestedIconSize)
{
    ParameterEntry_t entry = Made(PARAMETER_ICON, label);
    entry.value.iconId = iconId;
    entry.requestedIconSize = requestedIconSize;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::ConfigurableString(
    const MyString& label, const MyArray<ConfigurableStringConfiguration::Entry_t>& entries, const TableId& stringTable,
    const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables)
{
    ParameterEntry_t entry = Made(PARAMETER_CONFIGURABLE_STRING, label);
    entry.value.stringEntries = entries;
    entry.stringTable = stringTable;
    entry.additionalTables = additionalTables;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::Table(const MyString& label, const TableId& table)
{
    ParameterEntry_t entry = Made(PARAMETER_TABLE, label);
    entry.value.tableId = table;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::Custom(
    const MyString& label, const MyString& text, const Callback<CustomSelector::SelectionData_t>& selection,
    const Callback<CustomSelector::DisplayStringData_t>& display)
{
    ParameterEntry_t entry = Made(PARAMETER_CUSTOM, label);
    entry.value.customText = text;
    entry.selectionCallback = selection;
    entry.displayCallback = display;
    return entry;
}

ViewConfigurator::ParameterEntry_t ViewConfigurator::ParameterEntry_t::LuaScript(const MyString& label,
                                                                                 const MyString& script,
                                                                                 const MyString& helpText,
                                                                                 ConfigurableWindow* configurableWindow,
                                                                                 Element* element,
                                                                                 wxWindow* furtherWindow)
{
    ParameterEntry_t entry = Made(PARAMETER_LUA_SCRIPT, label);
    entry.value.script = script;
    // An empty script stays empty in the row; the default travels beside it and is not substituted
    // here.
    entry.value.defaultScript = helpText;
    // Copies of the row carry these same pointers, so the objects must stay alive as long as a
    // copy may still use them.
    entry.luaConfigurableWindow = configurableWindow;
    entry.luaElement = element;
    entry.luaFurtherWindow = furtherWindow;
    return entry;
}

// --- the tree of elements -----------------------------------------------------------------------

ViewConfigurator::ViewConfigurator(wxTreeCtrl* tree) : m_tree(tree) {}

// A null parent suits only the first node, since a wxTreeCtrl has a single root. A given parent
// must already be in the tree, because its item id comes from there.
ViewConfigurator::NodeData* ViewConfigurator::AddNode(NodeData* parent, Element* element)
{
    NodeData* node = new NodeData(element);
    wxTreeItemId item;
    if (parent == nullptr)
        item = m_tree->AddRoot(wxString(), -1, -1, node);
    else
        item = m_tree->AppendItem(parent->GetId(), wxString(), -1, -1, node);
    m_tree->EnsureVisible(item);
    // One item per element: adding an element again points its entry at the newer item, which then
    // receives the name changes.
    m_items[element] = item;
    return node;
}

// Clears the map before the tree, because deleting the item also destroys the data that names each
// element. For A with child B and grandchild C, the walk forgets C, then B, then A, and one Delete
// removes all three items.
void ViewConfigurator::RemoveNode(NodeData* node)
{
    if (node == nullptr)
        return;
    // The subtree's items go with the node's: forget their elements too.
    auto forget = [this](const wxTreeItemId& item, auto& self) -> void {
        // The cookie holds the position among one item's children, so each level of the recursion
        // needs its own.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie))
            self(child, self);
        // Items without data are passed over; the cast relies on the data in this tree being
        // NodeData, as AddNode attaches it.
        if (auto* data = static_cast<NodeData*>(m_tree->GetItemData(item)))
            m_items.erase(data->GetElement());
    };
    // Copied first, as the node itself is destroyed by the Delete below.
    const wxTreeItemId item = node->GetId();
    forget(item, forget);
    m_tree->Delete(item);
}

void ViewConfigurator::ReloadElemenName(Element* element, const MyString& name)
{
    // Uses find, since operator[] would enter an unknown element with an invalid item; such an
    // element is ignored.
    const auto found = m_items.find(element);
    if (found != m_items.end())
        m_tree->SetItemText(found->second, wxString(name));
}

}  // namespace ConfigurableWindow
