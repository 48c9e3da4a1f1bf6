#include "ConfigurableWindow/src/Configurator/Dialogs/ParameterGrid.h"

#include <climits>

#include <wx/grid.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/GridCellSelectors.h"

namespace ConfigurableWindow::ParameterGrid {

namespace {

// A renderer that remembers what it was made for.
class KindHolder {
public:
    explicit KindHolder(CellKind_t kind) : cellKind(std::move(kind)) {}
    virtual ~KindHolder() = default;
    const CellKind_t& GetCellKind() const { return cellKind; }

private:
    CellKind_t cellKind;
};

template <class Base>
class KindRenderer : public Base, public KindHolder {
public:
    template <class... Args>
    explicit KindRenderer(CellKind_t kind, Args&&... args) : Base(std::forward<Args>(args)...), KindHolder(std::move(kind))
    {
    }
};

// The toolkit's boolean editor, except that a click never toggles through it: the grid's
// click handler does that.
class ParameterBoolEditor : public wxGridCellBoolEditor {
public:
    void StartingClick() override {}
};

bool SameTables(const MyArray<FieldSelector::AdditionalTableInfo_t>& a,
                const MyArray<FieldSelector::AdditionalTableInfo_t>& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (uint32_t i = 0; i < a.GetSize(); ++i)
        if (!(a.GetElement(i) == b.GetElement(i)))
            return false;
    return true;
}

wxString TextOf(const ViewConfigurator::ParameterEntry_t& entry)
{
    const ViewConfigurator::ParameterValue_t& value = entry.value;
    switch (ShownKind(entry)) {
        case ViewConfigurator::PARAMETER_NUMBER:
            return wxString::Format("%d", value.number);
        case ViewConfigurator::PARAMETER_BOOLEAN:
            return value.flag ? "1" : "";
        case ViewConfigurator::PARAMETER_SINGLE_FIELD:
        case ViewConfigurator::PARAMETER_MULTIPLE_FIELDS:
            return wxString(GridCellFieldsSelector::FromDbValueToString(value.fieldSelection));
        case ViewConfigurator::PARAMETER_ICON:
            return wxString(GridCellIconSelector::FromDbValueToString(value.iconId));
        case ViewConfigurator::PARAMETER_CONFIGURABLE_STRING:
            return wxString(ConfigurableStringSelector::FromDbValueToString(value.stringEntries));
        case ViewConfigurator::PARAMETER_TABLE:
            return wxString(DbTableSelector::FromDbValueToString(value.tableId));
        case ViewConfigurator::PARAMETER_CUSTOM:
            return wxString(value.customText);
        case ViewConfigurator::PARAMETER_LUA_SCRIPT:
            return wxString(value.script);
        default:
            return wxString(value.text);
    }
}

// The chooser cell of a selector kind on `window`; false (nothing made) for the other kinds.
bool MakeSelectorCell(const ViewConfigurator::ParameterEntry_t& entry, const CellKind_t& kind,
                      SelectedEntryWindow& window, wxGridCellRenderer*& renderer, wxGridCellEditor*& editor)
{
    switch (kind.kind) {
        case ViewConfigurator::PARAMETER_SINGLE_FIELD:
        case ViewConfigurator::PARAMETER_MULTIPLE_FIELDS: {
            const bool multiple = kind.kind == ViewConfigurator::PARAMETER_MULTIPLE_FIELDS;
            renderer = new KindRenderer<GridCellFieldsSelectorRender>(kind, window);
            editor = new GridCellFieldsSelectorEditor(multiple, multiple && entry.namesFlag, window);
            return true;
        }
        case ViewConfigurator::PARAMETER_ICON:
            renderer = new KindRenderer<GridCellIconRender>(kind, window);
            editor = new GridCellIconSelectorEditor(entry.requestedIconSize, window);
            return true;
        case ViewConfigurator::PARAMETER_CONFIGURABLE_STRING:
            renderer = new KindRenderer<ConfigurableStringRender>(kind, window);
            editor = new ConfigurableStringSelector(window, entry.stringTable, entry.additionalTables);
            return true;
        case ViewConfigurator::PARAMETER_TABLE:
            renderer = new KindRenderer<DbTableSelectorRender>(kind, window);
            editor = new DbTableSelectorEditor(window);
            return true;
        case ViewConfigurator::PARAMETER_CUSTOM:
            renderer = new KindRenderer<CustomSelectorRender>(kind, window, entry.displayCallback);
            editor = new CustomSelectorEditor(window, entry.selectionCallback);
            return true;
        case ViewConfigurator::PARAMETER_LUA_SCRIPT:
            renderer = new KindRenderer<LuaScriptSelectorRender>(kind, window);
            editor = new LuaScriptSelector(window, entry.value.defaultScript, entry.luaConfigurableWindow,
                                           entry.luaElement, entry.luaFurtherWindow);
            return true;
        default:
            return false;
    }
}

void SetCell(wxGrid& grid, int row, const ViewConfigurator::ParameterEntry_t& entry, SelectedEntryWindow* window)
{
    CellKind_t kind = KindFor(entry);
    wxGridCellRenderer* renderer = nullptr;
    wxGridCellEditor* editor = nullptr;
    bool readOnly = false;
    switch (kind.kind) {
        case ViewConfigurator::PARAMETER_TEXT:
            renderer = new KindRenderer<wxGridCellStringRenderer>(kind);
            editor = new wxGridCellTextEditor();
            break;
        case ViewConfigurator::PARAMETER_NUMBER:
            renderer = new KindRenderer<wxGridCellNumberRenderer>(kind);
            editor = new wxGridCellNumberEditor(kind.minimum, kind.maximum);
            break;
        case ViewConfigurator::PARAMETER_BOOLEAN:
            renderer = new KindRenderer<wxGridCellBoolRenderer>(kind);
            editor = new ParameterBoolEditor();
            break;
        case ViewConfigurator::PARAMETER_CHOICE: {
            renderer = new KindRenderer<wxGridCellStringRenderer>(kind);
            wxArrayString choices;
            for (uint32_t c = 0; c < entry.choices.GetSize(); ++c)
                choices.Add(entry.choices.GetElement(c));
            editor = new wxGridCellChoiceEditor(choices, false);
            break;
        }
        default:
            if (window == nullptr || !MakeSelectorCell(entry, kind, *window, renderer, editor)) {
                renderer = new KindRenderer<wxGridCellStringRenderer>(kind);
                editor = new wxGridCellTextEditor();
                readOnly = true;
            }
            break;
    }
    grid.SetCellRenderer(row, 1, renderer);
    grid.SetCellEditor(row, 1, editor);
    grid.SetReadOnly(row, 1, readOnly);
}

const KindHolder* HolderOf(wxGrid& grid, int row)
{
    wxGridCellRenderer* renderer = grid.GetCellRenderer(row, 1);
    const auto* holder = dynamic_cast<const KindHolder*>(renderer);
    // The grid keeps its own reference; the holder stays alive after ours is released.
    renderer->DecRef();
    return holder;
}

}  // namespace

uint32_t ShownKind(const ViewConfigurator::ParameterEntry_t& entry)
{
    return entry.kind <= ViewConfigurator::PARAMETER_LUA_SCRIPT ? entry.kind : ViewConfigurator::PARAMETER_TEXT;
}

CellKind_t KindFor(const ViewConfigurator::ParameterEntry_t& entry)
{
    CellKind_t kind;
    kind.kind = ShownKind(entry);
    if (kind.kind == ViewConfigurator::PARAMETER_NUMBER) {
        kind.minimum = entry.minimum;
        kind.maximum = entry.maximum;
    }
    kind.requestedIconSize = entry.requestedIconSize;
    kind.stringTable = entry.stringTable;
    kind.additionalTables = entry.additionalTables;
    kind.names = entry.namesFlag;
    if (kind.kind == ViewConfigurator::PARAMETER_LUA_SCRIPT) {
        kind.defaultScript = entry.value.defaultScript;
        kind.luaWindow = entry.luaConfigurableWindow;
        kind.luaElement = entry.luaElement;
        kind.luaFurtherWindow = entry.luaFurtherWindow;
    }
    return kind;
}

bool NeedsNewCell(const CellKind_t& current, const ViewConfigurator::ParameterEntry_t& entry)
{
    const uint32_t kind = ShownKind(entry);
    if (kind == ViewConfigurator::PARAMETER_CHOICE || kind == ViewConfigurator::PARAMETER_CUSTOM)
        return true;
    if (current.kind != kind)
        return true;
    switch (kind) {
        case ViewConfigurator::PARAMETER_NUMBER:
            return current.minimum != entry.minimum || current.maximum != entry.maximum;
        case ViewConfigurator::PARAMETER_ICON:
            return current.requestedIconSize != entry.requestedIconSize;
        case ViewConfigurator::PARAMETER_CONFIGURABLE_STRING:
            return current.stringTable != entry.stringTable || !SameTables(current.additionalTables, entry.additionalTables);
        case ViewConfigurator::PARAMETER_MULTIPLE_FIELDS:
            return current.names != entry.namesFlag;
        case ViewConfigurator::PARAMETER_LUA_SCRIPT:
            return current.defaultScript != entry.value.defaultScript || current.luaWindow != entry.luaConfigurableWindow ||
                   current.luaElement != entry.luaElement || current.luaFurtherWindow != entry.luaFurtherWindow;
        default:
            return false;
    }
}

void Show(wxGrid& grid, const MyArray<ViewConfigurator::ParameterEntry_t>& rows, SelectedEntryWindow* window)
{
    const int n = static_cast<int>(rows.GetSize());
    const int m = grid.GetNumberRows();
    if (m > n)
        grid.DeleteRows(n, m - n);
    else if (m < n)
        grid.AppendRows(n - m);
    for (int r = 0; r < n; ++r) {
        const ViewConfigurator::ParameterEntry_t& entry = rows.GetElement(static_cast<uint32_t>(r));
        const KindHolder* holder = HolderOf(grid, r);
        if (r >= m || holder == nullptr || NeedsNewCell(holder->GetCellKind(), entry))
            SetCell(grid, r, entry, window);
        grid.SetCellValue(r, 1, TextOf(entry));
        grid.SetCellValue(r, 0, wxString(entry.name));
        grid.SetReadOnly(r, 0, true);
    }
}

uint32_t KindOf(wxGrid& grid, int row)
{
    if (row < 0 || row >= grid.GetNumberRows())
        return ViewConfigurator::PARAMETER_TEXT;
    const KindHolder* holder = HolderOf(grid, row);
    return holder != nullptr ? holder->GetCellKind().kind : ViewConfigurator::PARAMETER_TEXT;
}

bool ValueOf(wxGrid& grid, int row, ViewConfigurator::ParameterValue_t& value)
{
    const MyString text(grid.GetCellValue(row, 1));
    switch (KindOf(grid, row)) {
        case ViewConfigurator::PARAMETER_TEXT:
        case ViewConfigurator::PARAMETER_CHOICE:
            value.text = text;
            return true;
        case ViewConfigurator::PARAMETER_NUMBER:
            if (!text.IsLong())
                return false;
            value.number = text.GetLong();
            return true;
        case ViewConfigurator::PARAMETER_ICON:
            if (!text.IsLong())
                return false;
            value.iconId = text.GetLong();
            return true;
        case ViewConfigurator::PARAMETER_SINGLE_FIELD:
        case ViewConfigurator::PARAMETER_MULTIPLE_FIELDS:
            value.fieldSelection = GridCellFieldsSelector::FromStringToDbValue(text);
            return true;
        case ViewConfigurator::PARAMETER_CONFIGURABLE_STRING:
            value.stringEntries = ConfigurableStringSelector::FromStringToDbValue(text);
            return true;
        case ViewConfigurator::PARAMETER_TABLE:
            value.tableId = DbTableSelector::FromStringToDbValue(text);
            return true;
        case ViewConfigurator::PARAMETER_BOOLEAN:
            value.flag = grid.GetCellValue(row, 1) == "1";
            return true;
        case ViewConfigurator::PARAMETER_CUSTOM:
            value.customText = text;
            return true;
        case ViewConfigurator::PARAMETER_LUA_SCRIPT:
            value.script = text;
            return true;
        default:
            return false;
    }
}

}  // namespace ConfigurableWindow::ParameterGrid
