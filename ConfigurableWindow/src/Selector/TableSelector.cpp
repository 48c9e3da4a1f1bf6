/*
 * Chooses a view from the value of one table field in the window's record. The configuration, a
 * field and a list of pairs of table row and selection, lives as one blob in the selector's row;
 * each operation reads it anew and each change writes it back whole. The editor shows one
 * SelectorSelection control per table row and passes its changes to Assign. When a view is needed,
 * CreateHandler reads the record's value and gives the matching selection to a Handler. Values
 * without an entry get an empty selection, which stands for no target.
 */
#include "ConfigurableWindow/src/Selector/TableSelector.h"

#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "Utilities/Translation.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

namespace {

// Compares all three parts of the synchronised identity. It says nothing about ids that lack one,
// so SelectionOf checks both sides first.
bool SameSynchronisedIdentity(const DbId& a, const DbId& b)
{
    return a.GetBackupVersion() == b.GetBackupVersion() && a.GetClientID() == b.GetClientID() &&
           a.GetLocalId() == b.GetLocalId();
}

}  // namespace

// The new id and the empty selection are placeholders until Deserialise fills them.
TableSelector::TableEntryInfo_t::TableEntryInfo_t() : entry(DbId(DbId::NEW_ID)), selection(100u) {}

TableSelector::TableEntryInfo_t::TableEntryInfo_t(const DbId& entry, const Buffer& selection)
    : entry(entry), selection(selection)
{
}

// The selection is nested as an opaque buffer after the id. Deserialise must read the two in this
// same order.
void TableSelector::TableEntryInfo_t::Serialise(Buffer& target) const
{
    entry.Serialise(target);
    SelectorConfiguration::WriteBuffer(target, selection);
}

void TableSelector::TableEntryInfo_t::Deserialise(const Buffer& source)
{
    entry.Deserialise(source);
    SelectorConfiguration::ReadBuffer(source, selection);
}

TableSelector::TableSelector(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId)
    : Selector(windowId), row(selectorId), windowId(windowId), window(window)
{
}

TableSelector::~TableSelector() = default;

// The caller owns the returned object; SelectorSelection::Handler, for one, puts the result of
// Selector::Instanciate in a shared_ptr.
Selector* TableSelector::Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId)
{
    return new TableSelector(window, selectorId, windowId);
}

// Static, so it reads the configuration straight from the row's blob and needs neither a selector
// nor a window.
void TableSelector::HtmlGenerator(const HtmlGeneratorSelectorGeneratorData_t& data,
                                  HtmlGeneratorGeneratedData_t& generated)
{
    const Configuration_t configuration =
        ReadConfiguration(ConfigurableWindowSelectorAccess::GetOnlineData(data.selectorId));
    const MyString field = generated.globalData.ExportField(configuration.field);
    generated.json.Append("{\"type\":\"table-selector\",\"field\":\"%s\",\"entries\":[", field.GetCString());
    for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i) {
        const TableEntryInfo_t& entry = configuration.entries.GetElement(i);
        // The comma goes before each entry but the first, so three entries give two commas and an
        // empty list gives none.
        if (i > 0)
            generated.json << ",";
        generated.json.Append("{\"id\":\"%s\",\"target\":", HtmlGeneratorExportId(entry.entry).GetCString());
        SelectorSelection::HtmlGeneratorSelect(entry.selection, data.windowId, generated);
        generated.json << "}";
    }
    generated.json << "]}";
}

// The single place where a blob is interpreted. Whatever cannot be read comes back as an invalid
// field with no entries, which callers treat as not configured.
TableSelector::Configuration_t TableSelector::ReadConfiguration(const Buffer& blob)
{
    Configuration_t configuration;
    const bool read = SelectorConfiguration::Read(blob, VERSION, [&](const Buffer& in) {
        configuration.field.Deserialise(in);
        configuration.entries.Deserialise(in);
    });
    // The reader may have filled part of the configuration before giving up, so both members are
    // reset.
    if (!read) {
        configuration.field.valid = false;
        configuration.entries = MyArray<TableEntryInfo_t>();
    }
    return configuration;
}

Buffer TableSelector::ToBlob(const Configuration_t& configuration)
{
    // Field first, then entries, as ReadConfiguration expects; a change to this layout has to be
    // made in both.
    return SelectorConfiguration::Write(VERSION, [&](Buffer& out) {
        configuration.field.Serialise(out);
        configuration.entries.Serialise(out);
    });
}

// Finds the selection by synchronised identity, so `value` must have been given one beforehand;
// otherwise the list is not searched and the result is the empty selection.
Buffer TableSelector::SelectionOf(const Configuration_t& configuration, const DbId& value)
{
    if (value.HasDbSyncFK()) {
        for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i) {
            const TableEntryInfo_t& entry = configuration.entries.GetElement(i);
            if (entry.entry.HasDbSyncFK() && SameSynchronisedIdentity(entry.entry, value))
                return entry.selection;
        }
    }
    // Read as Data_t, an empty buffer means no target and inherited mode, so a value without an
    // entry falls back to the window type's first view.
    return Buffer(100u);
}

TableSelector::Configuration_t TableSelector::ReadConfiguration() const
{
    return ReadConfiguration(row.GetOnlineData());
}

void TableSelector::WriteConfiguration(const Configuration_t& configuration)
{
    row.SetOnlineData(ToBlob(configuration));
}

// Replaces the selection of an entry already listed, or adds a new one at the end. With entries A
// and B, assigning B again still leaves two; assigning C makes three.
void TableSelector::Assign(const DbId& entry, const SelectorSelection::Data_t& selection)
{
    Configuration_t configuration = ReadConfiguration();
    // Serialise can raise, and at this point nothing has been written, so the stored configuration
    // stays as it was.
    const Buffer stored = selection.Serialise();
    for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i) {
        if (configuration.entries.GetElement(i).entry == entry) {
            configuration.entries.GetElement(i).selection = stored;
            WriteConfiguration(configuration);
            return;
        }
    }
    configuration.entries.AddElement(TableEntryInfo_t(entry, stored));
    WriteConfiguration(configuration);
}

// The entries name rows of the previous table and mean nothing for another one, so they go with
// the old field. Choosing the same field again clears them as well.
void TableSelector::ChooseField(const Configuration::FieldEntry_t& field)
{
    Configuration_t configuration = ReadConfiguration();
    // Must come before the list is emptied, since the selections hold the only ids used here to
    // reach the target selectors.
    for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i)
        SelectorSelection::SuppressTarget(configuration.entries.GetElement(i).selection, windowId);
    configuration.entries = MyArray<TableEntryInfo_t>();
    configuration.field = field;
    WriteConfiguration(configuration);
}

bool TableSelector::CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId)
{
    // The editor needs a row to write to, so it runs inside Create, on the id it supplies. The
    // temporary selector has no window because editing uses only its row and window type.
    return SelectorConfiguration::Create(selectorId, windowId, TABLE_SELECTOR_ID, [&](const DbId& created) {
        return TableSelector(nullptr, created, windowId).ShowEditor(parent, true);
    });
}

bool TableSelector::OnEdit(wxWindow* parent)
{
    return ShowEditor(parent, false);
}

// Changes go into the row as they are made, through ChooseField and Assign, and not when the
// editor closes. The lambdas below refer to this method's local variables, so they may run only
// until Run returns.
bool TableSelector::ShowEditor(wxWindow* parent, bool withCancel)
{
    SelectorEditor editor(parent, "TableSelectorEditor", withCancel);
    wxTextCtrl* fieldText = nullptr;
    wxButton* choose = nullptr;
    wxSizer* fieldRow = editor.FieldRow("Selection de la table :", fieldText, choose);

    wxFlexGridSizer* grid = nullptr;
    wxStaticBoxSizer* box = editor.AssignedBox(grid);
    // The grid sits in a scrolled window of its own, because a table can have more rows than the
    // dialog can show.
    auto* values = new wxScrolledWindow(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxHSCROLL | wxVSCROLL);
    values->SetScrollRate(5, 5);
    values->SetSizer(grid);
    box->Add(values, 1, wxEXPAND | wxALL, 5);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fieldRow, 0, wxEXPAND | wxALL, 5);
    sizer->Add(box, 1, wxEXPAND | wxALL, 5);
    editor.Finish(sizer);

    // Rebuilds the whole list from the stored configuration, both on opening and after a change of
    // field.
    const auto fill = [&] {
        const Configuration_t configuration = ReadConfiguration();
        // Passing true destroys the controls of the previous rows too, not just their places in
        // the sizer.
        grid->Clear(true);
        SelectorEditor::ShowWhole(*fieldText, wxString(SelectorEditor::FieldText(configuration.field, true)));
        // Declared outside the loop so that its final value tells whether any row was added.
        uint32_t shown = 0;
        if (configuration.field.valid) {
            const auto rows = ConfigurableWindowTableContentAccess::GetAll(
                configuration.field.tableId, configuration.field.subTableId, configuration.field.subTableIndex);
            for (; shown < rows.GetSize(); ++shown) {
                const DbId value = rows.GetElement(shown).Id;
                // Gives the row's id its synchronised identity. Without it SelectionOf would
                // return the empty selection, and an assigned row would appear as having no
                // target.
                ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(value);
                grid->Add(new wxStaticText(values, wxID_ANY, wxString(rows.GetElement(shown).Name)), 0,
                          wxALIGN_CENTER_VERTICAL | wxALL, 3);
                // The callback carries the row's id, which is how OnSelectionChanged knows the
                // entry concerned.
                grid->Add(new SelectorSelection(values, SelectionOf(configuration, value), windowId,
                                                Callback<SelectorSelection::Data_t>(
                                                    this, &TableSelector::OnSelectionChanged, value)),
                          0, wxEXPAND | wxALL, 3);
            }
        }
        // With no valid field or an empty table, two empty cells stand in for the name and the
        // control of one row.
        if (shown == 0) {
            grid->Add(0, 0);
            grid->Add(0, 0);
        }
        grid->Layout();
        // Recomputes the scrollable area from the sizer, so the scroll bars follow the new number
        // of rows.
        values->FitInside();
        editor.Layout();
    };
    choose->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        const Configuration::FieldEntry_t field = SelectorEditor::ChooseField(&editor, windowId, Configuration::TableFieldType);
        if (!field.valid)
            return;
        // Stores the field before fill, which reads the configuration back from the row and would
        // otherwise show the old table.
        ChooseField(field);
        fill();
    });
    fill();
    return editor.Run();
}

void TableSelector::OnSelectionChanged(const SelectorSelection::Data_t& selection, DbId& entry)
{
    Assign(entry, selection);
}

// The target selectors are reachable only through this row's blob, so they are suppressed before
// the row itself. Target views stay.
void TableSelector::OnSuppress()
{
    const Configuration_t configuration = ReadConfiguration();
    for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i)
        SelectorSelection::SuppressTarget(configuration.entries.GetElement(i).selection, windowId);
    SelectorConfiguration::Suppress(row, {}, windowId);
}

bool TableSelector::OnCheckChangeTarget(ConfigurableWindow&, const RelationPath& path, const TableId& table,
                                        const DbStorageType& storage, const SubTableId& subTable,
                                        const SubTableIndex& subTableIndex)
{
    // A change in another kind of storage cannot concern the field, so it is answered without
    // reading the configuration.
    if (storage != Configuration::TableStorageType)
        return false;
    const Configuration_t configuration = ReadConfiguration();
    // True means that the configured field itself was touched; whether the new value leads to
    // another view is not examined here.
    return configuration.field.valid &&
           SelectorConfiguration::SameField(configuration.field, path, table, subTable, subTableIndex);
}

// Reads the configuration and the field's current value on each call, so the handler fits the
// record as it is now. The caller owns the handler.
SelectorSelection::Handler* TableSelector::CreateHandler(ConfigurableWindow& on)
{
    const Configuration_t configuration = ReadConfiguration();
    // Without a field there is no value to look up, and the empty selection gives the window
    // type's first view.
    if (!configuration.field.valid)
        return new SelectorSelection::Handler(Buffer(100u));
    const ConfigurableWindowDataAccess& record =
        SelectorConfiguration::FieldRecord(window, on, configuration.field, Configuration::TableStorageType);
    const DbId value = record.GetTableEntries(configuration.field.subTableId, configuration.field.subTableIndex);
    // As in the editor, the value needs its synchronised identity before it can match an entry.
    ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(value);
    return new SelectorSelection::Handler(SelectionOf(configuration, value));
}

// Adds the selections of all entries, in stored order, after whatever the vector already holds.
// The empty fallback for unassigned values is not among them.
void TableSelector::Prepare(std::vector<Buffer>& selections)
{
    const Configuration_t configuration = ReadConfiguration();
    for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i)
        selections.push_back(configuration.entries.GetElement(i).selection);
}

}  // namespace ConfigurableWindow
