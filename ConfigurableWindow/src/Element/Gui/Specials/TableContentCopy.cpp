/*
 * Copies values from an earlier record into a newly created one, so that a new entry starts from
 * what its latest sibling under a common parent record holds. The settings (parent table and path,
 * sorting field, fields to copy) are read from the element's configuration or set through three
 * parameter rows, and ChangeEntry then uses them on the window's record. The element shows no
 * window of its own and lives as long as its parent sizer, through a deletion callback that
 * follows it when the parent changes. The parameter rows carry the settings as Base64 texts, so
 * each select, display and set callback must encode and decode in the same order.
 */
#include "ConfigurableWindow/src/Element/Gui/Specials/TableContentCopy.h"

#include <charconv>

#include <wx/choicdlg.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/FieldSelection.h"
#include "ConfigurableWindow/src/Configurator/TableSelection.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

using FieldList_t = MyArray<Configuration::FieldEntry_t>;

// The parameter rows' values: Base64 texts of the settings' binary forms.
MyString EncodeParentTable(const TableId& table, const RelationPath& path)
{
    // Table first, path second: OnSetParameter reads both back from one buffer in this order, and
    // OnDisplayParentTable relies on the table coming first.
    Buffer bytes(100u);
    table.Serialise(bytes);
    path.Serialise(bytes);
    return Base64::Encode(bytes);
}

// Works for whatever type has a Serialise into a Buffer; here a single field and the list of
// fields. The reverse is Deserialise on the Base64::Decode of the text.
template <class T>
MyString EncodeValue(const T& value)
{
    Buffer bytes(100u);
    value.Serialise(bytes);
    return Base64::Encode(bytes);
}

MyString FieldLabel(const Configuration::FieldEntry_t& field)
{
    return Configuration::GetFieldInfo(field.tableId, field.type, field.subTableId, field.subTableIndex).label;
}

// Labels joined by ", ": two fields labelled A and B give "A, B", and an empty list gives an empty
// text.
MyString FieldLabels(const FieldList_t& fields)
{
    MyString labels;
    for (uint32_t i = 0; i < fields.GetSize(); ++i) {
        if (i > 0)
            labels << ", ";
        labels << FieldLabel(fields.GetElement(i));
    }
    return labels;
}

// One bank's value of `field` from `source` into `target`, as value and as default.
template <class T>
void CopyValue(const ConfigurableWindowDataAccess& source, ConfigurableWindowDataAccess& target,
               const Configuration::FieldEntry_t& field,
               T (ConfigurableWindowDataAccess::*get)(const SubTableId&, const SubTableIndex&) const,
               void (ConfigurableWindowDataAccess::*set)(const T&, const SubTableId&, const SubTableIndex&),
               void (ConfigurableWindowDataAccess::*setDefault)(const T&, const SubTableId&, const SubTableIndex&))
{
    // T is deduced from the getter and both setters at once, so the three must belong to the same
    // bank; a mixed set does not compile.
    const T value = (source.*get)(field.subTableId, field.subTableIndex);
    (target.*set)(value, field.subTableId, field.subTableIndex);
    (target.*setDefault)(value, field.subTableId, field.subTableIndex);
}

// A parameter row's value decoded into `value`; `value` unchanged when it cannot be read.
template <class T>
T Decoded(const MyString& text, T value)
{
    // Only MyException counts as an unreadable text; other exceptions pass through to the caller.
    try {
        value.Deserialise(Base64::Decode(text));
    } catch (const MyException&) {
    }
    return value;
}

// A sorting value read as a number: false for a text that is not one whole number.
bool ReadNumber(const MyString& text, double& number)
{
    const char* begin = text.GetCString();
    const char* end = begin + text.Size();
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand. Blanks after the number are not skipped and make the text fail.
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    const std::from_chars_result read = std::from_chars(begin, end, number);
    // The parse must end exactly at the end of the text: "12" and " +3.5" are numbers, while
    // "12a", "1,5" and an empty text are not. The decimal separator is the point, whatever the
    // locale.
    return read.ec == std::errc() && read.ptr == end && begin < end;
}

}  // namespace

TableContentCopy::TableContentCopy(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                   const Row_t& row, SpecialEntryType type)
    : SpecialGuiElement(window, configurator, parent, false, row.Id, type, Configuration::INVALID_TABLE_ID),
      parentSizerElement(parent)
{
    // No window of its own: the toolkit never destroys it, its parent sizer's end does.
    deletionCallbackId = parent->RegisterDeletionCallback(Callback<bool>(this, &TableContentCopy::OnParentSizerDeleted));
    // The settings must be loaded before ChangeEntry, which reads them to decide whether there is
    // anything to copy.
    LoadConfiguration(row.DisplayData);
    ChangeEntry();
}

TableContentCopy::~TableContentCopy()
{
    // The element may also be deleted while its sizer lives on; without this the sizer would later
    // call back into freed memory.
    parentSizerElement->UnregisterDeletionCallback(deletionCallbackId);
}

SpecialGuiElement* TableContentCopy::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent, const Row_t& row, SpecialEntryType type)
{
    return new TableContentCopy(window, configurator, parent, row, type);
}

void TableContentCopy::OnParentChanged(SizerElement* parent)
{
    // The slot is kept in a local until the old one is released: deletionCallbackId still names
    // the registration at the old sizer, and unregistering needs that id together with the old
    // parentSizerElement. Overwriting either first would leave the old sizer holding a callback to
    // this element.
    const uint32_t slot = parent->RegisterDeletionCallback(Callback<bool>(this, &TableContentCopy::OnParentSizerDeleted));
    parentSizerElement->UnregisterDeletionCallback(deletionCallbackId);
    parentSizerElement = parent;
    deletionCallbackId = slot;
    SpecialGuiElement::OnParentChanged(parent);
}

void TableContentCopy::OnParentSizerDeleted(const bool&)
{
    // Requires an element made with new, as Instanciator does. The destructor unregisters from the
    // very sizer that is making this call, and no member may be touched after this line.
    delete this;
}

TableId TableContentCopy::OwnerMainTable() const
{
    return window->GetConfigurableWindow()->GetMainTableId();
}

// --- the copy ---------------------------------------------------------------------------------

bool TableContentCopy::TakesPlace(const MyString& candidate, const MyString& kept, const FieldType& type)
{
    // Numeric fields are compared by value because their texts sort differently: "10" comes after
    // "9" as a number but before it as text. Other field types go straight to the text comparison.
    if (type == Configuration::IntegerFieldType || type == Configuration::FloatFieldType) {
        double candidateNumber = 0;
        double keptNumber = 0;
        const bool candidateIsNumber = ReadNumber(candidate, candidateNumber);
        const bool keptIsNumber = ReadNumber(kept, keptNumber);
        // A readable number beats an unreadable text whichever of the two came first, so an empty
        // or malformed sorting value wins only when no row holds a number. Two unreadable texts
        // fall through to the text comparison.
        if (candidateIsNumber != keptIsNumber)
            return candidateIsNumber;
        // Equality also takes the place, so among equal sorting values the last row of the search
        // is kept.
        if (candidateIsNumber)
            return candidateNumber >= keptNumber;
    }
    return candidate >= kept;
}

// Fills the window's main record from its latest sibling, and returns without touching it when a
// setting is missing, the record is not new, the parent cannot be reached or the search finds
// nothing. Nothing records that a copy took place, so each call on a record that is still new
// copies again.
void TableContentCopy::ChangeEntry()
{
    const Settings_t& s = settings;
    if (s.commonParentTable == Configuration::INVALID_TABLE_ID || s.commonParentPath.GetNbElements() == 0 ||
        !s.sortingField.valid || s.fieldsToCopy.GetSize() == 0)
        return;
    const TableId mainTable = window->GetMainTableId();
    ConfigurableWindowDataAccess& record = window->GetDataAccessor(RelationPath(), mainTable);
    // An existing record is left alone: only one still carrying NEW_ID receives values, so opening
    // a stored entry never overwrites its data.
    if (!(record.GetConfigurableWindowData() == DbId(DbId::NEW_ID)))
        return;
    // A path the window does not hold leads to no parent record, hence to no earlier record.
    if (!window->TableIsCurrentlyAvailable(s.commonParentPath, s.commonParentTable))
        return;
    // The parent is the one the window currently shows at the end of the configured path; its id
    // is what ties the new record to its siblings.
    const DbId parentRecord =
        window->GetDataAccessor(s.commonParentPath, s.commonParentTable).GetConfigurableWindowData();

    // The search runs on the main table and keeps the records whose common parent, reached by the
    // same path, has this id. The sorting field is the one result column asked for; it is read
    // below as column 1, after the record's id in column 0.
    SearchCriterions search(mainTable);
    SearchCriterions::Criterion sameParent(SearchCriterions::IdEquals, MyString());
    sameParent.Id = parentRecord;
    search.AddCriterion(s.commonParentPath, s.commonParentTable, Configuration::NoStorageType,
                        SubTableId::From(2147483647), SubTableIndex::From(0xFFFFFFFFu), sameParent);
    const Configuration::FieldEntry_t& sorting = s.sortingField;
    search.AddResult(sorting.path, sorting.tableId, Configuration::GetFielTypeInfoById(sorting.type).storageType,
                     sorting.subTableId, sorting.subTableIndex);
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(true);
    if (rows.GetSize() == 0)
        return;
    // One pass keeps the index of the best row so far, starting from row 0. For an integer field
    // with values "3", "x", "7", "7", row 1 loses to the number 3, row 2 wins with 7 and row 3
    // wins the tie, so row 3 is the source.
    uint32_t kept = 0;
    for (uint32_t i = 1; i < rows.GetSize(); ++i)
        if (TakesPlace(rows.GetElement(i).GetElement(1), rows.GetElement(kept).GetElement(1), sorting.type))
            kept = i;

    // A separate accessor on the chosen record, used only for reading; the writes go to `record`,
    // the accessor the window itself holds.
    ConfigurableWindowDataAccess source(mainTable, SearchCriterions::ExtractID(rows.GetElement(kept).GetElement(0)),
                                        false);
    for (uint32_t i = 0; i < s.fieldsToCopy.GetSize(); ++i) {
        const Configuration::FieldEntry_t& field = s.fieldsToCopy.GetElement(i);
        // Only fields of the main record itself are copied. The source accessor is opened on the
        // main table, so a field reached through a relation, or belonging to another table, is
        // skipped even if it is in the list.
        if (field.path.GetNbElements() != 0 || field.tableId != mainTable)
            continue;
        using A = ConfigurableWindowDataAccess;
        // The field type decides which bank holds the value, and each bank has its own getter and
        // setters. A field whose bank is none of the four below is left as it is.
        const DbStorageType bank = Configuration::GetFielTypeInfoById(field.type).storageType;
        if (bank == Configuration::TextStorageType)
            CopyValue(source, record, field, &A::GetTextEntries, &A::SetTextEntries, &A::SetDefaultTextEntries);
        else if (bank == Configuration::PhoneticTextStorageType)
            CopyValue(source, record, field, &A::GetPhoneticTextEntries, &A::SetPhoneticTextEntries,
                      &A::SetDefaultPhoneticTextEntries);
        else if (bank == Configuration::TableStorageType)
            CopyValue(source, record, field, &A::GetTableEntries, &A::SetTableEntries, &A::SetDefaultTableEntries);
        else if (bank == Configuration::BufferStorageType)
            CopyValue(source, record, field, &A::GetBufferEntries, &A::SetBufferEntries, &A::SetDefaultBufferEntries);
    }
    // Comes after the last copy, since the setters above run on this same record; resetting
    // earlier would leave out whatever they flag.
    record.ResetModificationFlags();
}

// --- configuration ----------------------------------------------------------------------------

TableContentCopy::Settings_t TableContentCopy::ParseSettings(const Buffer& buffer, bool& ok)
{
    // `ok` turns true only once all four parts have been read, so a section that fails halfway
    // reports false. The caller can thus tell fallback settings from settings that were really
    // stored.
    ok = false;
    return ReadOwnSection(buffer, {VERSION}, Settings_t{}, [&ok](const Buffer& in, uint32_t) {
        Settings_t read;
        read.commonParentTable.Deserialise(in);
        read.commonParentPath.DeserialiseOrRaise(in);
        read.sortingField.Deserialise(in);
        read.fieldsToCopy.Deserialise(in);
        ok = true;
        return read;
    });
}

void TableContentCopy::OnLoadConfiguration(const Buffer& buffer)
{
    // The flag is ignored here: when the section cannot be read, the element simply runs on the
    // settings ParseSettings returns.
    bool ok = false;
    settings = ParseSettings(buffer, ok);
}

void TableContentCopy::OnSaveConfiguration(Buffer& buffer)
{
    // The version and the four parts must stay in the order ParseSettings reads them; changing the
    // layout calls for another version value and a reader for it.
    buffer << VERSION;
    settings.commonParentTable.Serialise(buffer);
    settings.commonParentPath.Serialise(buffer);
    settings.sortingField.Serialise(buffer);
    settings.fieldsToCopy.Serialise(buffer);
}

void TableContentCopy::HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data,
                                     HtmlGeneratorGeneratedData_t& generated)
{
    // The order matters: the buffer is rewound, the part common to all elements is parsed, and
    // ParseSettings then goes on from the position where that parse stopped.
    data.configuration.ResetSeekPosition();
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    const MyString element = HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration);
    bool ok = false;
    const Settings_t read = ParseSettings(data.configuration, ok);
    // An unreadable section still yields a complete JSON object with an empty config, so the
    // surrounding document stays well formed.
    if (!ok) {
        generated.json.Append("{\"type\":\"invalid-TableContentCopy\",\"element\":%s,\"config\":{},\"children\":[]}",
                              element.GetCString());
        return;
    }
    generated.json.Append(
        "{\"type\":\"TableContentCopy\",\"element\":%s,\"config\":{\"common_parent_table\":\"%s\","
        "\"common_parent_table_sorting_field\":\"%s\",\"fields_to_copy\":[",
        element.GetCString(), HtmlGeneratorExportTable(read.commonParentTable, read.commonParentPath).GetCString(),
        HtmlGeneratorExportField(read.sortingField, RelationPath()).GetCString());
    // The comma goes before each field but the first, so an empty list gives [] and no comma
    // trails.
    for (uint32_t i = 0; i < read.fieldsToCopy.GetSize(); ++i) {
        if (i > 0)
            generated.json << ",";
        generated.json.Append("\"%s\"",
                              HtmlGeneratorExportField(read.fieldsToCopy.GetElement(i), RelationPath()).GetCString());
    }
    generated.json << "]},\"children\":[]}";
}

// --- parameter rows ---------------------------------------------------------------------------

void TableContentCopy::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    using Select = Callback<CustomSelector::SelectionData_t>;
    using Display = Callback<CustomSelector::DisplayStringData_t>;
    // Each row carries its setting as text with two callbacks: one opens a dialog and may replace
    // the text, the other turns the text into what is displayed. The order of the three rows is
    // the one OnSetParameter walks through.
    parameters.AddElement(Row::Custom(TranslatedString("Table Parent"),
                                      EncodeParentTable(settings.commonParentTable, settings.commonParentPath),
                                      Select(this, &TableContentCopy::OnSelectParentTableCallback),
                                      Display(this, &TableContentCopy::OnDisplayParentTable)));
    parameters.AddElement(Row::Custom(TranslatedString("Table Parent : ordre"), EncodeValue(settings.sortingField),
                                      Select(this, &TableContentCopy::OnSelectSortingFieldCallback),
                                      Display(this, &TableContentCopy::OnDisplaySortingField)));
    parameters.AddElement(Row::Custom(TranslatedString("Champs a copier"), EncodeValue(settings.fieldsToCopy),
                                      Select(this, &TableContentCopy::OnSelectFieldsToCopyCallback),
                                      Display(this, &TableContentCopy::OnDisplayFieldsToCopy)));
}

void TableContentCopy::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // One Take per row, in the order OnAppendParameters lists them; a row added or moved there
    // must be added or moved here as well.
    ParameterWalk walk(index);
    if (walk.Take()) {
        // A single buffer serves both reads, since the path starts where the table ends.
        const Buffer bytes = Base64::Decode(value.customText);
        settings.commonParentTable.Deserialise(bytes);
        settings.commonParentPath.Deserialise(bytes);
        // A new parent table always asks for a new sorting field.
        settings.sortingField = Configuration::FieldEntry_t();
    }
    if (walk.Take())
        settings.sortingField.Deserialise(Base64::Decode(value.customText));
    if (walk.Take())
        settings.fieldsToCopy.Deserialise(Base64::Decode(value.customText));
}

void TableContentCopy::OnDisplayParentTable(const CustomSelector::DisplayStringData_t& data)
{
    // Reads only the table at the start of the bytes and leaves the path unread. A text that
    // cannot be decoded falls back to the invalid table and shows "N/A", like a setting not chosen
    // yet.
    const TableId table = Decoded(data.value, Configuration::INVALID_TABLE_ID);
    data.displayText = table == Configuration::INVALID_TABLE_ID ? MyString("N/A") : TableRelation::GetTableName(table);
}

void TableContentCopy::OnDisplaySortingField(const CustomSelector::DisplayStringData_t& data)
{
    const Configuration::FieldEntry_t field = Decoded(data.value, Configuration::FieldEntry_t());
    data.displayText = field.valid ? FieldLabel(field) : MyString("N/A");
}

void TableContentCopy::OnDisplayFieldsToCopy(const CustomSelector::DisplayStringData_t& data)
{
    // An unreadable text decodes to the empty list and so displays as an empty text.
    data.displayText = FieldLabels(Decoded(data.value, FieldList_t(50u)));
}

void TableContentCopy::OnSelectParentTableCallback(const CustomSelector::SelectionData_t& data)
{
    // The row's text is replaced only when a table was chosen; after a cancelled dialog data.value
    // keeps the earlier setting.
    TableId table = Configuration::INVALID_TABLE_ID;
    RelationPath path;
    data.chosen = TableSelection::SelectTable(
        data.parent,
        TranslatedString("Veuillez choisir la table parent utilisee pour selectionner l'entree precedente dont les "
                         "donnees doivent etre copiees"),
        TranslatedString("Choix table parent"), OwnerMainTable(), table, path);
    if (data.chosen)
        data.value = EncodeParentTable(table, path);
}

void TableContentCopy::OnSelectSortingFieldCallback(const CustomSelector::SelectionData_t& data)
{
    // Stays false while no parent table is set: the sorting field only has a use among records
    // sharing a parent. The test looks at the applied settings, not at the text in `data`.
    data.chosen = false;
    if (settings.commonParentTable == Configuration::INVALID_TABLE_ID)
        return;
    const Configuration::FieldEntry_t field = FieldSelection::SelectField(
        data.parent, MyString("Veuillez selectionner le champ utilise pour trier les resultats :"),
        MyString("Selection du champ de tri"), OwnerMainTable(), MyArray<FieldType>(50u), true);
    data.value = EncodeValue(field);
    data.chosen = true;
}

void TableContentCopy::OnSelectFieldsToCopyCallback(const CustomSelector::SelectionData_t& data)
{
    // Works on a decoded copy of the row's text, in two stages: first the removal of listed
    // fields, then additions one at a time. The settings themselves change only when
    // OnSetParameter receives the new text.
    FieldList_t fields = Decoded(data.value, FieldList_t(50u));
    const wxString caption = wxString(TranslatedString("Elements a copier"));
    if (fields.GetSize() > 0) {
        wxArrayString labels;
        for (uint32_t i = 0; i < fields.GetSize(); ++i)
            labels.Add(wxString(FieldLabel(fields.GetElement(i))));
        wxArrayInt removed;
        // Ticked entries are the ones to remove. The call returns -1 on cancel, which leaves the
        // list whole, whereas confirming with nothing ticked returns 0 and keeps every field.
        if (wxGetSelectedChoices(removed, wxString(TranslatedString("Veuillez choisir les entrees a supprimer")),
                                 caption, labels, data.parent, wxDefaultCoord, wxDefaultCoord, true, 200, 150) != -1) {
            // Label positions match field positions, so the ticked indexes apply directly: from A,
            // B, C with index 1 ticked, A and C remain in their order.
            FieldList_t kept(50u);
            for (uint32_t i = 0; i < fields.GetSize(); ++i)
                if (removed.Index(static_cast<int>(i)) == wxNOT_FOUND)
                    kept.AddElement(fields.GetElement(i));
            fields = kept;
        }
    }
    // Asks again after each addition until the answer is no. An invalid field from the selection
    // is dropped, and the question simply comes back.
    while (wxMessageBox(wxString(TranslatedString("Voulez-vous ajouter un nouveau champ a copier ?")), caption,
                        wxYES_NO, data.parent) == wxYES) {
        const Configuration::FieldEntry_t field =
            FieldSelection::SelectField(data.parent, TranslatedString("Veuillez selectionner le champ a copier"),
                                        TranslatedString("Elements a copier"), OwnerMainTable(),
                                        MyArray<FieldType>(50u), true);
        if (field.valid)
            fields.AddElement(field);
    }
    // The list is always handed back, even when nothing was removed or added; it is then the same
    // list encoded again.
    data.value = EncodeValue(fields);
    data.chosen = true;
}

}  // namespace ConfigurableWindow
