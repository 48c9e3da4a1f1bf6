/*
 * Two editors for a field whose value is one row of a value list: a combo box that shows and
 * writes the record, and a check list that only narrows searches. Both take their rows through
 * ReadChoices and keep the row identities in the order of the displayed items, so an item's
 * position is the sole link between what the user sees and what is stored or searched. In the
 * combo box, data goes from the record through ChangeEntry to the selection, and back through
 * OnGuiChangeEntry. DescribeTable works without any window and reads the list itself.
 */
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"

namespace ConfigurableWindow {

TableChoices_t LoadTableChoices(const TableId& table, const SubTableId& subTable, const SubTableIndex& index)
{
    TableChoices_t rows = ConfigurableWindowTableContentAccess::GetAll(table, subTable, index);
    // The result is dropped on purpose: the call is made for its effect on the row's Id, which it
    // completes in place. Without it, FindChoice could miss the row a record stores.
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(rows.GetElement(i).Id);
    return rows;
}

namespace {

using Row_t = NormalGuiElement::Row_t;

// The value list as the window read it with its views (a view built at a switch then reads
// nothing), else read now.
TableChoices_t ReadChoices(SelectedEntryWindow* window, const TableId& table, const SubTableId& subTable,
                           const SubTableIndex& index)
{
    // A window without an owner, or an owner that kept no list for this exact table, sub-table and
    // index, falls through to the read below.
    if (const ConfigurableWindow* owner = window->GetConfigurableWindow())
        if (const TableChoices_t* kept = owner->KeptChoices(table, subTable, index))
            return *kept;
    return LoadTableChoices(table, subTable, index);
}

// Both kinds describe themselves alike: one single-choice select listing the value list; only
// the JSON type differs. Names are Base64 in the JSON and HTML-escaped in the options, since
// they come from synchronised data.
void DescribeTable(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                   const char* jsonType)
{
    FieldEntryDescription description(data, generated);
    const MyString field = description.ExportedField();
    generated.json.Append("{\"type\":\"%s\",\"element\":%s,\"config\":{\"field\":\"%s\", \"choices\":[", jsonType,
                          description.ElementJson().GetCString(), field.GetCString());
    const uint32_t input = description.TakeLabelledInput();
    const Configuration::FieldEntry_t& address = description.Field();
    // With no window at hand, there is no kept list to ask for, so the rows are read here each
    // time.
    const TableChoices_t rows = LoadTableChoices(address.tableId, address.subTableId, address.subTableIndex);
    // The first row serves as both value and default value; an empty list leaves both empty and
    // the select without options.
    const MyString first = rows.GetSize() > 0 ? HtmlGeneratorExportId(rows.GetElement(0).Id) : MyString();
    generated.html.Append("<select id='select_%u' writable='1' window='%s' class='field table_entry' field='%s' "
                          "value='%s' default_value='%s' db_value=''>",
                          input, description.WindowText().GetCString(), field.GetCString(), first.GetCString(),
                          first.GetCString());
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const auto& row = rows.GetElement(i);
        // The same exported identity goes into the option and into the JSON, so the two
        // descriptions of a row can be matched.
        const MyString id = HtmlGeneratorExportId(row.Id);
        generated.html.Append("<option value='%s'>%s</option>", id.GetCString(),
                              HtmlGeneratorEscape(row.Name).GetCString());
        // The comma comes before each row but the first: three rows give two commas, and none
        // trails.
        if (i > 0)
            generated.json.Append(",");
        generated.json.Append("{\"id\":\"%s\",\"name\":\"%s\"}", id.GetCString(),
                              Base64::EncodeStr(row.Name).GetCString());
    }
    generated.html.Append("</select>");
    // Closes the choices array and the config object, then the element itself, which has no
    // children.
    generated.json.Append("]},\"children\":[]}");
}

}  // namespace

// --- table entry ------------------------------------------------------------------------------

TableEntry::TableEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                       const Row_t& row)
    : wxComboBox(parent->GetWindowPtrForChildren(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                 nullptr, 0, wxDefaultValidator, wxComboBoxNameStr),
      TableFieldEntry(window, configurator, parent, row, true, this)
{
    // Must come before LoadChoices, which ends in ChangeEntry and so already works on the record
    // with this configuration.
    LoadConfiguration(row.DisplayData);
    Bind(wxEVT_COMBOBOX, &TableEntry::OnGuiChangeEntry, this, GetId());
    LoadChoices();
}

TableEntry::~TableEntry()
{
    // The arguments must mirror the constructor's Bind, or no handler is found to remove.
    Unbind(wxEVT_COMBOBOX, &TableEntry::OnGuiChangeEntry, this, GetId());
}

NormalGuiElement* TableEntry::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent, const Row_t& row)
{
    return InstanciateOnTableField<TableEntry>(window, configurator, parent, row);
}

void TableEntry::HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    DescribeTable(data, generated, "table-entry");
}

void TableEntry::LoadChoices()
{
    // Items and rows are replaced together and filled in the same order: item i is choices row i,
    // which every selection handler here relies on.
    Clear();
    choices = ReadChoices(window, GetHandledTableTypeId(), field.subTableId, field.subTableIndex);
    for (uint32_t i = 0; i < choices.GetSize(); ++i)
        Append(wxString(choices.GetElement(i).Name));
    ChangeEntry();
}

int TableEntry::FindChoice(const DbId& value) const
{
    // A plain scan in display order; the first row with an equal identity wins.
    for (uint32_t i = 0; i < choices.GetSize(); ++i)
        if (choices.GetElement(i).Id == value)
            return static_cast<int>(i);
    return wxNOT_FOUND;
}

void TableEntry::SelectChoice(int item)
{
    SetSelection(item);  // raises no selection event
    // The box can hold typed text that belongs to no item, which would stay visible with nothing
    // selected. ChangeValue clears it without raising a text event, as SetValue would.
    if (item == wxNOT_FOUND && !GetValue().empty())
        ChangeValue(wxEmptyString);
}

void TableEntry::ChangeEntry()
{
    // During WriteOwnValue the box already shows what the user picked, so a refresh arriving then
    // is ignored.
    if (IsWritingOwnValue())
        return;
    const bool forSearch = window->GetIsForSearch();
    // With no record to show, the selection is emptied and the default below is not reached, so
    // nothing is written.
    if (!ShowsRecord()) {
        SelectChoice(wxNOT_FOUND);
        return;
    }
    const SubTableId subTable = field.subTableId;
    const SubTableIndex index = field.subTableIndex;
    // Only a new record takes the first value; a stored one is shown as it is, never written.
    if (!forSearch && choices.GetSize() > 0) {
        const DbId first = choices.GetElement(0).Id;
        ApplyDefaultToNewRecord(
            [&](ConfigurableWindowDataAccess& record) {
                // The default applies only if the record's value matches no row. With rows A, B,
                // C, a new record holding nothing gets A, while one already holding B keeps it.
                return FindChoice(record.GetTableEntries(subTable, index)) == wxNOT_FOUND;
            },
            [&](ConfigurableWindowDataAccess& record) {
                record.SetDefaultTableEntries(first, subTable, index);
                record.SetTableEntries(first, subTable, index);
            });
    }
    // Read after the default step, so that a new record shows the row it has just been given.
    const int found = FindChoice(HandledRecord().GetTableEntries(subTable, index));
    // A search window's record holds only what the user picked: a selection made otherwise
    // (a default search value) stays.
    if (found != wxNOT_FOUND || !forSearch)
        SelectChoice(found);
}

void TableEntry::OnGuiChangeEntry(wxCommandEvent&)
{
    const int item = GetSelection();
    // Rejects wxNOT_FOUND (-1) and positions past the rows: with three rows only 0 to 2 go on, and
    // the record is otherwise left untouched.
    if (item < 0 || static_cast<uint32_t>(item) >= choices.GetSize())
        return;
    const DbId chosen = choices.GetElement(static_cast<uint32_t>(item)).Id;
    // Written through WriteOwnValue so that ChangeEntry can recognise the entry's own change.
    WriteOwnValue([&](ConfigurableWindowDataAccess& record) {
        record.SetTableEntries(chosen, field.subTableId, field.subTableIndex);
    });
}

void TableEntry::OnSetDefaultSearchParameterValue(const Buffer& value)
{
    DbSyncDbId id;  // every part unset until read
    id.Deserialise(value);
    const int found = FindChoice(id);
    // With three rows, an identity found at position 2 selects 2 and an unknown one selects 0.
    // With no rows, found is still wxNOT_FOUND and is passed on, since item 0 does not exist.
    SelectChoice(found != wxNOT_FOUND || choices.GetSize() == 0 ? found : 0);
}

void TableEntry::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix)
{
    // No selection (an empty list, text typed into the box) restricts nothing.
    const int item = GetSelection();
    if (item < 0 || static_cast<uint32_t>(item) >= choices.GetSize())
        return;
    SearchCriterions::Criterion criterion(SearchCriterions::IdEquals);
    // The criterion carries the row's identity, not its name, so rows with equal names stay
    // distinct.
    criterion.Id = choices.GetElement(static_cast<uint32_t>(item)).Id;
    AddCriterion(criterions, prefix, criterion);
}

// --- table search entry ---------------------------------------------------------------------

TableSearchEntry::TableSearchEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                   const Row_t& row)
    : wxCheckListBox(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                     wxDefaultValidator, wxListBoxNameStr),
      TableFieldEntry(window, configurator, parent, row, true, this)
{
    LoadConfiguration(row.DisplayData);
    // The rows stay local: once the boxes are labelled only the identities are needed, and ticking
    // a box writes nothing, so no event is bound.
    const TableChoices_t rows = ReadChoices(window, row.FieldTableId, row.FieldSubTableId, row.FieldSubTableIndex);
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        // Label and identity are added in the same pass, which keeps box i and identities element
        // i on the same row.
        Append(wxString(rows.GetElement(i).Name));
        identities.AddElement(rows.GetElement(i).Id);
    }
}

NormalGuiElement* TableSearchEntry::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                 SizerElement* parent, const Row_t& row)
{
    return InstanciateOnTableField<TableSearchEntry>(window, configurator, parent, row);
}

void TableSearchEntry::HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    DescribeTable(data, generated, "table-search-entry");
}

void TableSearchEntry::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix)
{
    MyArray<NormalDbId> ticked(50u);
    // Boxes are tested by position, so this depends on the boxes never being reordered apart from
    // identities.
    for (uint32_t i = 0; i < identities.GetSize(); ++i)
        if (IsChecked(i))
            ticked.AddElement(NormalDbId(identities.GetElement(i)));
    // None or all ticked: the field does not restrict the search.
    if (ticked.GetSize() == 0 || ticked.GetSize() == identities.GetSize())
        return;
    // Reached only for a partial choice: with four rows, one to three ticks. Ticking all four adds
    // no criterion, so records whose value is unset or no longer listed are not excluded either.
    SearchCriterions::Criterion criterion(SearchCriterions::IdIn);
    criterion.Ids = ticked;
    AddCriterion(criterions, prefix, criterion);
}

}  // namespace ConfigurableWindow
