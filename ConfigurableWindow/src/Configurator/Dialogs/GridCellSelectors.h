#pragma once

#include <cstdint>
#include <memory>

#include <wx/grid.h>

#include "ConfigurableWindow/src/Configurator/CustomSelector.h"
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxCommandEvent;
class wxTextCtrl;

namespace ConfigurableWindow {

class ConfigurableWindow;
class Element;
class Grid;
class SelectedEntryWindow;

// The editing cycle shared by the parameter grid's chooser cells. The cell always holds the
// parameter's stored text; BeginEdit runs the whole edit: it reads the cell's text, opens the
// member's modal chooser over the editor's (never typed-into) text control and closes the edit
// at once, so EndEdit reports a change only when the chooser gave a different text.
class SelectorCellEditor : public wxGridCellEditor {
public:
    explicit SelectorCellEditor(SelectedEntryWindow& window) : m_window(window) {}
    ~SelectorCellEditor() override = default;

    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* eventHandler) override;
    void BeginEdit(int row, int column, wxGrid* grid) override;
    bool EndEdit(int row, int column, const wxGrid* grid, const wxString& oldText, wxString* newText) override;
    void ApplyEdit(int row, int column, wxGrid* grid) override;
    void Reset() override;
    wxString GetValue() const override;

protected:
    // Opens the chooser over `parent` on the cell's text; true with `text` set to the new text
    // when the designer chose something. False leaves `text` alone.
    virtual bool Choose(wxWindow* parent, MyString& text) = 0;

    SelectedEntryWindow& m_window;

private:
    wxWindow* m_parent = nullptr;
    MyString m_startText;
    MyString m_newText;
};

// What the chooser cells show: the member's readable text for the cell's stored text, drawn
// right-aligned one pixel inside the cell.
class SelectorCellRenderer : public wxGridCellStringRenderer {
public:
    explicit SelectorCellRenderer(SelectedEntryWindow& window) : m_window(window) {}
    ~SelectorCellRenderer() override = default;

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int column,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int column) override;

    // The text shown for the cell at (row, column).
    wxString GetString(wxGrid& grid, int row, int column) const;
    // The text shown for a cell holding `text`.
    virtual wxString ShownText(const MyString& text) const = 0;

protected:
    SelectedEntryWindow& m_window;
};

// ---- fields ----------------------------------------------------------------------------------

// A list of fields (`multiple`: edited in the field list dialog, with editable names when
// `names`) or one field chosen directly. Cells hold GridCellFieldsSelector's text form; a cell
// whose text is empty or damaged is edited as an empty list on no table.
class GridCellFieldsSelectorEditor : public SelectorCellEditor {
public:
    GridCellFieldsSelectorEditor(bool multiple, bool names, SelectedEntryWindow& window)
        : SelectorCellEditor(window), m_multiple(multiple), m_names(names)
    {
    }
    wxGridCellEditor* Clone() const override { return new GridCellFieldsSelectorEditor(m_multiple, m_names, m_window); }

protected:
    bool Choose(wxWindow* parent, MyString& text) override;

private:
    bool m_multiple;
    bool m_names;
};

// The labels of the fields the shown configurable window handles, joined by ",".
class GridCellFieldsSelectorRender : public SelectorCellRenderer {
public:
    using SelectorCellRenderer::SelectorCellRenderer;
    wxGridCellRenderer* Clone() const override { return new GridCellFieldsSelectorRender(m_window); }
    wxString ShownText(const MyString& text) const override;
};

// The field list dialog of the list editor: add, remove, reorder and (with names) rename the
// fields of a copy of the value; closed by OK or its close box, both keeping every change.
class FieldListDialog : public RegisteringDialog {
public:
    // Shows the dialog modally on a copy of `value` and returns the copy as the dialog left it.
    // Passes on the database's errors of the label lookups.
    static GridCellFieldsSelector::DatabaseValue_t Edit(wxWindow* parent,
                                                        const GridCellFieldsSelector::DatabaseValue_t& value,
                                                        SelectedEntryWindow& window, bool names);

    FieldListDialog(wxWindow* parent, const GridCellFieldsSelector::DatabaseValue_t& value,
                    SelectedEntryWindow& window, bool names);
    ~FieldListDialog() override;

    const GridCellFieldsSelector::DatabaseValue_t& GetValue() const { return m_value; }

    // The process-wide tool ids.
    static int AddToolId();
    static int RemoveToolId();
    static int UpToolId();
    static int DownToolId();
    static int EditToolId();

private:
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    // Refills the grid from the value; drops the fields whose table type is gone.
    void Refresh();
    // Moves the field at `row` one place down (with its name) and selects `selected`.
    void SwapWithNext(uint32_t row, int selected);

    GridCellFieldsSelector::DatabaseValue_t m_value;
    SelectedEntryWindow& m_window;
    bool m_names;
    Grid* m_grid = nullptr;
};

// The designer's label of `field`, from its table's type accessor in `window`. Raises the
// registry's NotFound for a field type it does not know.
MyString FieldLabel(SelectedEntryWindow& window, const Configuration::FieldEntry_t& field);

// ---- icon, table, custom -------------------------------------------------------------------

// An icon id ("%ld"; a text that is not a whole number is icon -1) chosen in the icon manager.
class GridCellIconSelectorEditor : public SelectorCellEditor {
public:
    GridCellIconSelectorEditor(unsigned long requestedIconSize, SelectedEntryWindow& window)
        : SelectorCellEditor(window), m_requestedIconSize(requestedIconSize)
    {
    }
    wxGridCellEditor* Clone() const override { return new GridCellIconSelectorEditor(m_requestedIconSize, m_window); }
    unsigned long GetRequestedIconSize() const { return m_requestedIconSize; }

protected:
    bool Choose(wxWindow* parent, MyString& text) override;

private:
    unsigned long m_requestedIconSize;
};

// The icon's name, "N/A" for an id the icon manager does not know.
class GridCellIconRender : public SelectorCellRenderer {
public:
    using SelectorCellRenderer::SelectorCellRenderer;
    wxGridCellRenderer* Clone() const override { return new GridCellIconRender(m_window); }
    wxString ShownText(const MyString& text) const override;
};

// A table id ("%ld") chosen among the table types.
class DbTableSelectorEditor : public SelectorCellEditor {
public:
    using SelectorCellEditor::SelectorCellEditor;
    wxGridCellEditor* Clone() const override { return new DbTableSelectorEditor(m_window); }

protected:
    bool Choose(wxWindow* parent, MyString& text) override;
};

// The table's name, "N/A" for a table that does not exist.
class DbTableSelectorRender : public SelectorCellRenderer {
public:
    using SelectorCellRenderer::SelectorCellRenderer;
    wxGridCellRenderer* Clone() const override { return new DbTableSelectorRender(m_window); }
    wxString ShownText(const MyString& text) const override;
};

// Any text, chosen by the owner's selection callback (none: the cell never changes).
class CustomSelectorEditor : public SelectorCellEditor {
public:
    CustomSelectorEditor(SelectedEntryWindow& window, const Callback<CustomSelector::SelectionData_t>& selection)
        : SelectorCellEditor(window), m_selection(selection)
    {
    }
    wxGridCellEditor* Clone() const override { return new CustomSelectorEditor(m_window, m_selection); }

protected:
    bool Choose(wxWindow* parent, MyString& text) override;

private:
    Callback<CustomSelector::SelectionData_t> m_selection;
};

// The owner's display callback's text; "N/A" without a callback or when it leaves the text.
class CustomSelectorRender : public SelectorCellRenderer {
public:
    CustomSelectorRender(SelectedEntryWindow& window, const Callback<CustomSelector::DisplayStringData_t>& display)
        : SelectorCellRenderer(window), m_display(display)
    {
    }
    wxGridCellRenderer* Clone() const override { return new CustomSelectorRender(m_window, m_display); }
    wxString ShownText(const MyString& text) const override;

private:
    Callback<CustomSelector::DisplayStringData_t> m_display;
};

// ---- configurable string, Lua script --------------------------------------------------------

// A configurable string (its stored list as Base64) edited in the configurable string dialog,
// whose fields start at the main table and may come from the additional tables.
class ConfigurableStringSelector : public SelectorCellEditor {
public:
    ConfigurableStringSelector(SelectedEntryWindow& window, TableId table,
                               const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables)
        : SelectorCellEditor(window), m_table(table), m_additionalTables(additionalTables)
    {
    }
    wxGridCellEditor* Clone() const override
    {
        return new ConfigurableStringSelector(m_window, m_table, m_additionalTables);
    }

    static MyString FromDbValueToString(const MyArray<ConfigurableStringConfiguration::Entry_t>& entries);
    // The empty text is the empty list; other errors of the list's reader pass on.
    static MyArray<ConfigurableStringConfiguration::Entry_t> FromStringToDbValue(const MyString& text);

protected:
    bool Choose(wxWindow* parent, MyString& text) override;

private:
    TableId m_table;
    MyArray<FieldSelector::AdditionalTableInfo_t> m_additionalTables;
};

// The string's preview.
class ConfigurableStringRender : public SelectorCellRenderer {
public:
    using SelectorCellRenderer::SelectorCellRenderer;
    wxGridCellRenderer* Clone() const override { return new ConfigurableStringRender(m_window); }
    wxString ShownText(const MyString& text) const override;
};

// A Lua script's source edited in the script editor; an empty cell opens on the default
// script. The three pointers (not owned) go to the editor unchanged.
class LuaScriptSelector : public SelectorCellEditor {
public:
    LuaScriptSelector(SelectedEntryWindow& window, const MyString& defaultScript, ConfigurableWindow* configurableWindow,
                      Element* element, wxWindow* furtherWindow)
        : SelectorCellEditor(window),
          m_defaultScript(defaultScript),
          m_configurableWindow(configurableWindow),
          m_element(element),
          m_furtherWindow(furtherWindow)
    {
    }
    wxGridCellEditor* Clone() const override
    {
        return new LuaScriptSelector(m_window, m_defaultScript, m_configurableWindow, m_element, m_furtherWindow);
    }

protected:
    bool Choose(wxWindow* parent, MyString& text) override;

private:
    MyString m_defaultScript;
    ConfigurableWindow* m_configurableWindow;
    Element* m_element;
    wxWindow* m_furtherWindow;
};

// "N/A" for an empty script, "..." otherwise.
class LuaScriptSelectorRender : public SelectorCellRenderer {
public:
    using SelectorCellRenderer::SelectorCellRenderer;
    wxGridCellRenderer* Clone() const override { return new LuaScriptSelectorRender(m_window); }
    wxString ShownText(const MyString& text) const override;
};

}  // namespace ConfigurableWindow
