#include "ConfigurableWindow/src/Configurator/Dialogs/GridCellSelectors.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

// ---- the editing cycle ---------------------------------------------------------------------

void SelectorCellEditor::Create(wxWindow* parent, wxWindowID id, wxEvtHandler* eventHandler)
{
    m_parent = parent;
    SetControl(new wxTextCtrl(parent, id, wxEmptyString));
    wxGridCellEditor::Create(parent, id, eventHandler);
}

void SelectorCellEditor::BeginEdit(int row, int column, wxGrid* grid)
{
    m_startText = MyString(grid->GetTable()->GetValue(row, column));
    m_newText = m_startText;
    MyString chosen = m_startText;
    if (Choose(GetControl(), chosen))
        m_newText = chosen;
    grid->EnableCellEditControl(false);
}

bool SelectorCellEditor::EndEdit(int, int, const wxGrid*, const wxString&, wxString* newText)
{
    const bool changed = m_newText != m_startText;
    m_startText = MyString();
    if (changed && newText != nullptr)
        *newText = wxString(m_newText);
    return changed;
}

void SelectorCellEditor::ApplyEdit(int row, int column, wxGrid* grid)
{
    grid->GetTable()->SetValue(row, column, wxString(m_newText));
}

void SelectorCellEditor::Reset()
{
    m_newText = m_startText;
}

wxString SelectorCellEditor::GetValue() const
{
    return wxString(m_newText);
}

// ---- drawing -------------------------------------------------------------------------------

wxString SelectorCellRenderer::GetString(wxGrid& grid, int row, int column) const
{
    return ShownText(MyString(grid.GetTable()->GetValue(row, column)));
}

void SelectorCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int column,
                                bool isSelected)
{
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, column, isSelected);
    SetTextColoursAndFont(grid, attr, dc, isSelected);
    int horizontal = 0;
    int vertical = 0;
    attr.GetAlignment(&horizontal, &vertical);
    wxRect inside = rect;
    inside.Inflate(-1);
    grid.DrawTextRectangle(dc, GetString(grid, row, column), inside, wxALIGN_RIGHT, vertical, wxHORIZONTAL);
}

wxSize SelectorCellRenderer::GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int column)
{
    return DoGetBestSize(attr, dc, GetString(grid, row, column));
}

// ---- fields ----------------------------------------------------------------------------------

MyString FieldLabel(SelectedEntryWindow& window, const Configuration::FieldEntry_t& field)
{
    return window.GetTypeAccessor(field.tableId).GetEntryLabel(field.type, field.subTableId, field.subTableIndex);
}

bool GridCellFieldsSelectorEditor::Choose(wxWindow* parent, MyString& text)
{
    // An empty or damaged cell is edited as an empty list on no table rather than refused.
    GridCellFieldsSelector::DatabaseValue_t value = GridCellFieldsSelector::FromStringToDbValueOrReset(text);
    if (m_multiple) {
        text = GridCellFieldsSelector::FromDbValueToString(FieldListDialog::Edit(parent, value, m_window, m_names));
        return true;
    }
    Configuration::FieldEntry_t field;
    if (!GridCellFieldsSelector::SelectNewEntry(parent, value, field))
        return false;
    value.fields.Clear();
    value.names.Clear();
    value.fields.AddElement(field);
    text = GridCellFieldsSelector::FromDbValueToString(value);
    return true;
}

wxString GridCellFieldsSelectorRender::ShownText(const MyString& text) const
{
    const GridCellFieldsSelector::DatabaseValue_t value = GridCellFieldsSelector::FromStringToDbValueOrReset(text);
    ConfigurableWindow* shown = m_window.GetConfigurableWindow();
    const ConfigurableWindowDataHandlerHelper* helper = shown != nullptr ? shown->GetDataHandlerHelper() : nullptr;
    MyString labels;
    for (uint32_t i = 0; i < value.fields.GetSize(); ++i) {
        const Configuration::FieldEntry_t& field = value.fields.GetElement(i);
        if (helper == nullptr || !helper->TableIsHandled(field.path, field.tableId))
            continue;
        if (!labels.IsEmpty())
            labels << ",";
        labels << FieldLabel(m_window, field);
    }
    return wxString(labels);
}

namespace {

int FieldListToolId(int index)
{
    static const int ids[] = {wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId()};
    return ids[index];
}

}  // namespace

int FieldListDialog::AddToolId() { return FieldListToolId(0); }
int FieldListDialog::RemoveToolId() { return FieldListToolId(1); }
int FieldListDialog::UpToolId() { return FieldListToolId(2); }
int FieldListDialog::DownToolId() { return FieldListToolId(3); }
int FieldListDialog::EditToolId() { return FieldListToolId(4); }

GridCellFieldsSelector::DatabaseValue_t FieldListDialog::Edit(wxWindow* parent,
                                                              const GridCellFieldsSelector::DatabaseValue_t& value,
                                                              SelectedEntryWindow& window, bool names)
{
    FieldListDialog dialog(parent, value, window, names);
    dialog.ShowModal();
    return dialog.GetValue();
}

FieldListDialog::FieldListDialog(wxWindow* parent, const GridCellFieldsSelector::DatabaseValue_t& value,
                                 SelectedEntryWindow& window, bool names)
    : RegisteringDialog(parent, TranslatedString("Selection des champs"), MyString("%s", "GridCellFieldsSelectorDlg"),
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_value(value),
      m_window(window),
      m_names(names)
{
    auto* panel = new wxPanel(this, wxID_ANY);
    wxToolBar* bar =
        names ? MakeEditorToolBar(panel, {{AddToolId(), wxART_PLUS, 16, "Ajouter"},
                                                 {RemoveToolId(), wxART_DELETE, 16, "Supprimer"},
                                                 {0, wxART_MISSING_IMAGE, 0},
                                                 {UpToolId(), wxART_GO_UP, 16, "Haut"},
                                                 {DownToolId(), wxART_GO_DOWN, 16, "Bas"},
                                                 {0, wxART_MISSING_IMAGE, 0},
                                                 {EditToolId(), wxART_EDIT, 16, "Editer"}})
              : MakeEditorToolBar(panel, {{AddToolId(), wxART_PLUS, 16, "Ajouter"},
                                                 {RemoveToolId(), wxART_DELETE, 16, "Supprimer"},
                                                 {0, wxART_MISSING_IMAGE, 0},
                                                 {UpToolId(), wxART_GO_UP, 16, "Haut"},
                                                 {DownToolId(), wxART_GO_DOWN, 16, "Bas"}});
    m_grid = new Grid(panel,
                      names ? DialogShell::Labels({"Table", "Champ", "Nom"}, true)
                            : DialogShell::Labels({"Table", "Champ"}, true),
                      MyString("%s", "GridCellFieldsSelector"), 0, DialogShell::Widths({115, 125}));
    m_grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, wxID_OK, wxString(TranslatedString("OK"))), 0, wxALL, 5);
    DialogShell::LayOut(*this, panel, bar, m_grid, buttons);
    Fit(260, 275);

    Bind(wxEVT_MENU, &FieldListDialog::OnAdd, this, AddToolId());
    Bind(wxEVT_MENU, &FieldListDialog::OnRemove, this, RemoveToolId());
    Bind(wxEVT_MENU, &FieldListDialog::OnUp, this, UpToolId());
    Bind(wxEVT_MENU, &FieldListDialog::OnDown, this, DownToolId());
    if (names)
        Bind(wxEVT_MENU, &FieldListDialog::OnEdit, this, EditToolId());
    Refresh();
}

FieldListDialog::~FieldListDialog()
{
    Unbind(wxEVT_MENU, &FieldListDialog::OnAdd, this, AddToolId());
    Unbind(wxEVT_MENU, &FieldListDialog::OnRemove, this, RemoveToolId());
    Unbind(wxEVT_MENU, &FieldListDialog::OnUp, this, UpToolId());
    Unbind(wxEVT_MENU, &FieldListDialog::OnDown, this, DownToolId());
    if (m_names)
        Unbind(wxEVT_MENU, &FieldListDialog::OnEdit, this, EditToolId());
}

void FieldListDialog::Refresh()
{
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    uint32_t i = 0;
    while (i < m_value.fields.GetSize()) {
        const Configuration::FieldEntry_t field = m_value.fields.GetElement(i);
        const auto tables = ConfigurableWindowTableTypeAccess::GetByTableId(field.tableId);
        if (tables.GetSize() == 0) {
            // The table is gone: so is the field, with its name.
            m_value.fields.RemoveElement(i);
            if (m_names && i < m_value.names.GetSize())
                m_value.names.RemoveElement(i);
            continue;
        }
        const MyString label = FieldLabel(m_window, field);
        const int row = static_cast<int>(i);
        m_grid->AppendRows(1);
        m_grid->SetCellValue(row, 0, wxString(tables.GetElement(0).Name));
        m_grid->SetCellValue(row, 1, wxString(label));
        if (m_names) {
            if (m_value.names.GetSize() <= i)
                m_value.names.AddElement(label);
            m_grid->SetCellValue(row, 2, wxString(m_value.names.GetElement(i)));
        }
        ++i;
    }
}

void FieldListDialog::OnAdd(wxCommandEvent&)
{
    Configuration::FieldEntry_t field;
    if (!GridCellFieldsSelector::SelectNewEntry(this, m_value, field))
        return;
    m_value.fields.AddElement(field);
    Refresh();
}

void FieldListDialog::OnRemove(wxCommandEvent&)
{
    const int row = DialogShell::SingleSelectedRow(*m_grid);
    if (row < 0) {
        DialogShell::Tell(this, "Vous devez selectionner un champ a supprimer !", "Suppression d'un champ", wxOK);
        return;
    }
    const auto index = static_cast<uint32_t>(row);
    m_value.fields.RemoveElement(index);
    if (m_names && index < m_value.names.GetSize())
        m_value.names.RemoveElement(index);
    Refresh();
}

void FieldListDialog::SwapWithNext(uint32_t row, int selected)
{
    m_value.fields.InsertElement(m_value.fields.RemoveElement(row + 1), row);
    if (m_names && row + 1 < m_value.names.GetSize())
        m_value.names.InsertElement(m_value.names.RemoveElement(row + 1), row);
    Refresh();
    m_grid->ClearSelection();
    m_grid->SelectRow(selected);
}

void FieldListDialog::OnUp(wxCommandEvent&)
{
    const int row = DialogShell::SingleSelectedRow(*m_grid);
    if (row > 0)
        SwapWithNext(static_cast<uint32_t>(row - 1), row - 1);
}

void FieldListDialog::OnDown(wxCommandEvent&)
{
    const int row = DialogShell::SingleSelectedRow(*m_grid);
    if (row >= 0 && static_cast<uint32_t>(row) + 1 < m_value.fields.GetSize())
        SwapWithNext(static_cast<uint32_t>(row), row + 1);
}

void FieldListDialog::OnEdit(wxCommandEvent&)
{
    const int row = DialogShell::SingleSelectedRow(*m_grid);
    if (row < 0 || static_cast<uint32_t>(row) >= m_value.names.GetSize())
        return;
    MyString name;
    if (!DialogShell::AskText(this, "Veuillez entrer le nouveau nom de l'element :", "Changement du nom",
                              m_value.names.GetElement(static_cast<uint32_t>(row)), true, name))
        return;
    m_value.names.ReplaceElement(name, static_cast<uint32_t>(row));
    Refresh();
}

// ---- icon, table, custom -------------------------------------------------------------------

bool GridCellIconSelectorEditor::Choose(wxWindow* parent, MyString& text)
{
    int32_t icon = GridCellIconSelector::FromStringToDbValue(text);
    if (!IconManager::SelectIcon(parent, icon, static_cast<uint32_t>(m_requestedIconSize)))
        return false;
    text = GridCellIconSelector::FromDbValueToString(icon);
    return true;
}

wxString GridCellIconRender::ShownText(const MyString& text) const
{
    return wxString(IconManager::GetIconName(GridCellIconSelector::FromStringToDbValue(text)));
}

bool DbTableSelectorEditor::Choose(wxWindow* parent, MyString& text)
{
    TableId table = DbTableSelector::FromStringToDbValue(text);
    if (!DbTableSelector::SelectNewEntry(parent, table))
        return false;
    text = DbTableSelector::FromDbValueToString(table);
    return true;
}

wxString DbTableSelectorRender::ShownText(const MyString& text) const
{
    const TableId table = DbTableSelector::FromStringToDbValue(text);
    if (!TableRelation::CheckTableExists(table))
        return "N/A";
    return wxString(TableRelation::GetTableName(table));
}

bool CustomSelectorEditor::Choose(wxWindow* parent, MyString& text)
{
    if (m_selection.IsEmpty())
        return false;
    const CustomSelector::SelectionData_t data(parent, text);
    m_selection(data);
    if (!data.chosen)
        return false;
    text = data.value;
    return true;
}

wxString CustomSelectorRender::ShownText(const MyString& text) const
{
    const CustomSelector::DisplayStringData_t data(text);
    if (!m_display.IsEmpty())
        m_display(data);
    return wxString(data.displayText);
}

// ---- configurable string, Lua script --------------------------------------------------------

MyString ConfigurableStringSelector::FromDbValueToString(const MyArray<ConfigurableStringConfiguration::Entry_t>& entries)
{
    return Base64::Encode(ConfigurableStringConfiguration::SerialiseConfiguration(entries));
}

MyArray<ConfigurableStringConfiguration::Entry_t> ConfigurableStringSelector::FromStringToDbValue(const MyString& text)
{
    if (text.IsEmpty())
        return MyArray<ConfigurableStringConfiguration::Entry_t>(50);
    return ConfigurableStringConfiguration::DeserialiseConfiguration(Base64::Decode(text));
}

bool ConfigurableStringSelector::Choose(wxWindow* parent, MyString& text)
{
    MyArray<ConfigurableStringConfiguration::Entry_t> entries = FromStringToDbValue(text);
    if (!ConfigurableStringDialog::Edit(parent, TranslatedString("Edition de la chaine de caracteres"), entries,
                                        m_table, m_additionalTables))
        return false;
    text = FromDbValueToString(entries);
    return true;
}

wxString ConfigurableStringRender::ShownText(const MyString& text) const
{
    return wxString(ConfigurableStringConfiguration::GetPreview(ConfigurableStringSelector::FromStringToDbValue(text)));
}

bool LuaScriptSelector::Choose(wxWindow* parent, MyString& text)
{
    MyString script = text.IsEmpty() ? m_defaultScript : text;
    if (!LuaEditor::OnEditFormula(parent, script, m_configurableWindow, m_element, m_furtherWindow, true))
        return false;
    text = script;
    return true;
}

wxString LuaScriptSelectorRender::ShownText(const MyString& text) const
{
    return text.IsEmpty() ? wxString("N/A") : wxString("...");
}

}  // namespace ConfigurableWindow
