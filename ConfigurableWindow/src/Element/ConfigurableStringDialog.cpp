#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"

#include <utility>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

using Entry = ConfigurableStringConfiguration::Entry_t;

const char* const kSection = "ConfigurableStringDialog";
const char* const kColumnKeys[] = {"Column0Size", "Column1Size"};

ConfigurableStringDialog::MenuPresenter& Presenter()
{
    static ConfigurableStringDialog::MenuPresenter presenter;
    return presenter;
}

// A multi-line text-entry dialog; true with `text` set on OK.
bool AskText(wxWindow* parent, const char* message, const char* caption, MyString& text)
{
    wxTextEntryDialog ask(parent, TranslatedString(message), TranslatedString(caption), text, wxTextEntryDialogStyle | wxTE_MULTILINE);
    if (ask.ShowModal() != wxID_OK)
        return false;
    text = MyString(ask.GetValue());
    return true;
}

}  // namespace

const int ConfigurableStringDialog::ID_ADD_TEXT = wxNewId();
const int ConfigurableStringDialog::ID_ADD_FIELD = wxNewId();
const int ConfigurableStringDialog::ID_ADD_FORMULA = wxNewId();
const int ConfigurableStringDialog::ID_UP = wxNewId();
const int ConfigurableStringDialog::ID_DOWN = wxNewId();
const int ConfigurableStringDialog::ID_SUPPRESS = wxNewId();
const int ConfigurableStringDialog::ID_EDIT = wxNewId();

bool ConfigurableStringDialog::Edit(wxWindow* parent, const MyString& title, MyArray<Entry>& entries,
                                    const TableId& table,
                                    const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables)
{
    ConfigurableStringDialog dialog(parent, title, entries, table, additionalTables);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    entries = dialog.m_entries;
    return true;
}

ConfigurableStringDialog::MenuPresenter ConfigurableStringDialog::SetMenuPresenter(MenuPresenter presenter)
{
    return std::exchange(Presenter(), std::move(presenter));
}

ConfigurableStringDialog::ConfigurableStringDialog(wxWindow* parent, const MyString& title,
                                                   const MyArray<Entry>& entries, const TableId& table,
                                                   const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables)
    : RegisteringDialog(parent, title, MyString("%s", kSection), wxCAPTION | wxRESIZE_BORDER | wxTAB_TRAVERSAL),
      m_entries(entries),
      m_table(table),
      m_additionalTables(additionalTables)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(MakeEditorToolBar(panel, {{ID_ADD_TEXT, wxART_NEW, 16, "tool", "Ajouter un texte"},
                                          {ID_ADD_FIELD, wxART_REPORT_VIEW, 16, "tool", "Ajouter un champ"},
                                          {ID_ADD_FORMULA, wxART_EXECUTABLE_FILE, 16, "tool", "Ajouter une formule"},
                                          {0, {}, 0},
                                          {ID_UP, wxART_GO_UP, 16, "tool", "Monter"},
                                          {ID_DOWN, wxART_GO_DOWN, 16, "tool", "Descendre"},
                                          {0, {}, 0},
                                          {ID_SUPPRESS, wxART_DELETE, 16, "tool", "Supprimer"}}),
                0, wxEXPAND, 0);
    // A title that asks something ("Veuillez configurer le titre ... : ") is also reported in the
    // body: a title bar shortens what does not fit.
    const wxString asked = wxString(title).Strip(wxString::both);
    if (asked.EndsWith(":") || asked.EndsWith("?")) {
        auto* question = new wxStaticText(panel, wxID_ANY, asked);
        question->Wrap(400);
        column->Add(question, 0, wxALL, 5);
    }

    auto* resultRow = new wxBoxSizer(wxHORIZONTAL);
    auto* resultLabel = new wxStaticText(panel, wxID_ANY, TranslatedString("Resultat"));
    resultLabel->Wrap(400);
    resultRow->Add(resultLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_result = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    resultRow->Add(m_result, 1, wxALL, 5);
    column->Add(resultRow, 0, wxEXPAND, 5);

    m_list = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    column->Add(m_list, 1, wxALL | wxEXPAND, 5);
    column->Add(MakeOkCancelRow(panel), 0, wxALIGN_CENTER_HORIZONTAL);
    FillWithPanel(*this, panel, column);
    Fit(399, 387);

    Bind(wxEVT_MENU, &ConfigurableStringDialog::OnAddString, this, ID_ADD_TEXT);
    Bind(wxEVT_MENU, &ConfigurableStringDialog::OnAddField, this, ID_ADD_FIELD);
    Bind(wxEVT_MENU, &ConfigurableStringDialog::OnAddFormula, this, ID_ADD_FORMULA);
    Bind(wxEVT_MENU, &ConfigurableStringDialog::OnUp, this, ID_UP);
    Bind(wxEVT_MENU, &ConfigurableStringDialog::OnDown, this, ID_DOWN);
    Bind(wxEVT_MENU, &ConfigurableStringDialog::OnSuppress, this, ID_SUPPRESS);
    Bind(wxEVT_MENU, &ConfigurableStringDialog::OnEdit, this, ID_EDIT);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ConfigurableStringDialog::OnItemSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &ConfigurableStringDialog::OnMenu, this);

    m_list->AppendColumn(TranslatedString("Type"));
    m_list->AppendColumn(TranslatedString("Valeur"));
    ReconstructContent();

    int widths[] = {DEFAULT_COLUMN0_SIZE, DEFAULT_COLUMN1_SIZE};
    const MyString section("%s", kSection);
    if (ConfigurationManager::KeyExists(section, kColumnKeys[0]) &&
        ConfigurationManager::KeyExists(section, kColumnKeys[1])) {
        try {
            const int first = ConfigurationManager::ReadLong(section, kColumnKeys[0]);
            widths[1] = ConfigurationManager::ReadLong(section, kColumnKeys[1]);
            widths[0] = first;
        } catch (const ConfigurationManager::InvalidFormat&) {
            // An edited file's stray text keeps the first widths; logged when raised.
            widths[0] = DEFAULT_COLUMN0_SIZE;
            widths[1] = DEFAULT_COLUMN1_SIZE;
        }
    }
    m_list->SetColumnWidth(0, widths[0]);
    m_list->SetColumnWidth(1, widths[1]);
    WidenKindColumn();
}

void ConfigurableStringDialog::WidenKindColumn()
{
    // A remembered or default width narrower than a kind ("Chaine de caracteres") would cut it.
    const int width = m_list->GetColumnWidth(0);
    m_list->SetColumnWidth(0, wxLIST_AUTOSIZE);
    if (m_list->GetColumnWidth(0) < width)
        m_list->SetColumnWidth(0, width);
}

ConfigurableStringDialog::~ConfigurableStringDialog()
{
    try {
        const MyString section("%s", kSection);
        for (int column = 0; column < 2; ++column)
            ConfigurationManager::WriteLong(section, kColumnKeys[column], m_list->GetColumnWidth(column));
    } catch (const MyException&) {
        // Logged when raised; the widths are simply not remembered.
    }
}

void ConfigurableStringDialog::ReconstructContent()
{
    m_list->DeleteAllItems();
    for (uint32_t i = 0; i < m_entries.GetSize(); ++i) {
        const Entry& entry = m_entries.GetElement(i);
        wxString kind;
        wxString value;
        if (entry.kind == Entry::FORMULA) {
            kind = TranslatedString("Formule");
            entry.formula.ResetSeekPosition();
            value = MathFormula::GetFormulaText(entry.formula);
        } else if (entry.kind == Entry::TABLE_FIELD) {
            kind = TranslatedString("Champ d'une table");
            MyString tableName;
            MyString label;
            if (ConfigurableStringConfiguration::GetFieldNames(entry.field, tableName, label))
                value = MyString("%s:%s", tableName.GetCString(), label.GetCString());
            else
                value = TranslatedString("Invalide");
        } else {
            kind = TranslatedString("Chaine de caracteres");
            value = entry.text;
        }
        const long row = m_list->InsertItem(static_cast<long>(i), kind);
        m_list->SetItem(row, 1, value);
    }
    m_result->ChangeValue(ConfigurableStringConfiguration::GetPreview(m_entries));
    WidenKindColumn();
}

long ConfigurableStringDialog::GetSelectedItem() const
{
    return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void ConfigurableStringDialog::SelectItem(long row)
{
    for (long selected = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); selected != -1;
         selected = m_list->GetNextItem(selected, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (selected != row)
            m_list->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
    }
    if (row != -1 && m_list->GetItemState(row, wxLIST_STATE_SELECTED) == 0)
        m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void ConfigurableStringDialog::AddEntry(Entry entry)
{
    m_entries.AddElement(std::move(entry));
    ReconstructContent();
}

void ConfigurableStringDialog::SwapEntries(uint32_t first, long selected)
{
    Entry moved = m_entries.RemoveElement(first + 1);
    m_entries.InsertElement(std::move(moved), first);
    ReconstructContent();
    SelectItem(selected);
}

void ConfigurableStringDialog::OnAddString(wxCommandEvent&)
{
    MyString text;
    if (!AskText(this, "Veuillez entrer la valeur de la nouvelle chaine de caracteres :",
                 "Nouvelle chaine de caracteres", text))
        return;
    AddEntry(Entry::OfText(text));
}

void ConfigurableStringDialog::OnAddField(wxCommandEvent&)
{
    const Configuration::FieldEntry_t field = FieldSelector::Select(this, m_table, {}, m_additionalTables);
    if (!field.valid)
        return;
    AddEntry(Entry::OfField(field));
}

void ConfigurableStringDialog::OnAddFormula(wxCommandEvent&)
{
    Buffer formula(100);
    if (!MathFormula::Edit(this, m_table, formula))
        return;
    AddEntry(Entry::OfFormula(formula));
}

void ConfigurableStringDialog::Edit(uint32_t index)
{
    Entry& entry = m_entries.GetElement(index);
    if (entry.kind == Entry::CONSTANT_TEXT) {
        MyString text = entry.text;
        if (!AskText(this, "Veuillez entrer la nouvelle valeur de cet element :", "Modification d'un element", text))
            return;
        entry.text = text;
        ReconstructContent();
    } else if (entry.kind == Entry::FORMULA) {
        Buffer formula = entry.formula;
        if (!MathFormula::Edit(this, m_table, formula))
            return;
        m_entries.GetElement(index).formula = formula;
        ReconstructContent();
    } else {
        wxMessageBox(TranslatedString("Vous ne pouvez pas modifier cet element.\n\nVeuillez le supprimer et en ajouter un nouveau a "
                        "la place !"),
                     TranslatedString("Suppression d'un element"), wxOK, this);
    }
}

void ConfigurableStringDialog::OnEdit(wxCommandEvent&)
{
    const long row = GetSelectedItem();
    if (row == -1)
        return;
    SelectItem(row);
    Edit(static_cast<uint32_t>(row));
}

void ConfigurableStringDialog::OnItemSelected(wxListEvent& event)
{
    const long row = event.GetIndex();
    if (row < 0 || static_cast<uint32_t>(row) >= m_entries.GetSize())
        return;
    SelectItem(row);
    Edit(static_cast<uint32_t>(row));
}

void ConfigurableStringDialog::OnMenu(wxListEvent& event)
{
    const long row = event.GetIndex();
    if (row < 0)
        return;
    SelectItem(row);
    wxMenu menu;
    menu.Append(ID_EDIT, TranslatedString("Edition"));
    menu.AppendSeparator();
    menu.Append(ID_SUPPRESS, TranslatedString("Suppression"));
    menu.AppendSeparator();
    menu.Append(ID_UP, TranslatedString("Haut"));
    menu.Append(ID_DOWN, TranslatedString("Bas"));
    if (Presenter())
        Presenter()(*this, menu);
    else
        PopupMenu(&menu);
}

void ConfigurableStringDialog::OnSuppress(wxCommandEvent&)
{
    const long row = GetSelectedItem();
    if (row == -1)
        return;
    SelectItem(row);
    if (wxMessageBox(TranslatedString("Voulez-vous vraiment supprimer l'entree ?"), TranslatedString("Suppression d'une entree"), wxYES_NO | wxNO_DEFAULT, this) !=
        wxYES)
        return;
    m_entries.RemoveElement(static_cast<uint32_t>(row));
    ReconstructContent();
}

void ConfigurableStringDialog::OnUp(wxCommandEvent&)
{
    const long row = GetSelectedItem();
    if (row == -1)
        return;
    SelectItem(row);
    if (row > 0)
        SwapEntries(static_cast<uint32_t>(row - 1), row - 1);
}

void ConfigurableStringDialog::OnDown(wxCommandEvent&)
{
    const long row = GetSelectedItem();
    if (row == -1)
        return;
    SelectItem(row);
    if (static_cast<uint32_t>(row) + 1 < m_entries.GetSize())
        SwapEntries(static_cast<uint32_t>(row), row + 1);
}

}  // namespace ConfigurableWindow
