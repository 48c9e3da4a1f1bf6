/*
 * Holds the steps that entries editing one field share: checking that a row suits the entry,
 * reaching the record behind it, handling the rows of a default value and building search
 * criterions. The record is found through the handled relation path and table, and an entry should
 * ask ShowsRecord before it takes HandledRecord. FieldEntryDescription serves the HTML side
 * instead: its constructor reads the element configuration and the field of the row, and the
 * generators then draw their input numbers from it.
 */
#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"

#include <wx/window.h>

namespace ConfigurableWindow {

FieldEntry::FieldEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                       const Row_t& row, bool extendable, wxWindow* control)
    : NormalGuiElement(window, configurator, parent, row, extendable), control(control)
{
}

bool FieldEntry::IsValidRow(SelectedEntryWindow* window, const Row_t& row, DbStorageType bank,
                            std::initializer_list<FieldType> accepted)
{
    // A missing window or owner makes the row invalid, just as an unknown table or field does
    // below, so callers have a single negative answer to handle.
    ConfigurableWindow* owner = window != nullptr ? window->GetConfigurableWindow() : nullptr;
    if (owner == nullptr)
        return false;
    MyArray<FieldType> types(50u);
    for (const FieldType& type : accepted)
        types.AddElement(type);
    try {
        return owner->CheckElementValidity(row.FieldRelationPath, row.FieldTableId, bank, row.FieldSubTableId,
                                           row.FieldSubTableIndex, types);
    } catch (const MyException&) {
        // A row naming a table type or a field the configuration does not know.
        return false;
    }
}

bool FieldEntry::ShowsRecord()
{
    // A search window counts as showing a record without the availability test, which is made in
    // the other windows alone.
    return window->GetIsForSearch() || window->TableIsCurrentlyAvailable(GetHandledRelationPath(), GetHandledTableTypeId());
}

ConfigurableWindowDataAccess& FieldEntry::HandledRecord()
{
    return window->GetDataAccessor(GetHandledRelationPath(), GetHandledTableTypeId());
}

bool FieldEntry::MainRecordIsNew()
{
    // The empty relation path leads to the window's main record, not the one this entry handles. A
    // field of a related table therefore follows the state of the main record.
    const DbId id = window->GetDataAccessor(RelationPath(), window->GetMainTableId()).GetConfigurableWindowData();
    return id == DbId::NEW_ID;
}

MyString FieldEntry::ComputeDefaultText(const MyArray<ConfigurableStringConfiguration::Entry_t>& entries)
{
    ConfigurableWindow* owner = window->GetConfigurableWindow();
    // A temporary string, given no parent tables and an empty callback: the text is computed once,
    // and nothing here follows later changes.
    ConfigurableString value(ConfigurableStringConfiguration::SerialiseConfiguration(entries), owner,
                             owner != nullptr ? owner->GetDataHandlerHelper() : nullptr, MyArray<TableId>(),
                             Callback<MyString>());
    return value.GetValue(false, MyArray<ConfigurableString::ParentTableInfo_t>());
}

void FieldEntry::AppendDefaultValueRows(MyArray<ViewConfigurator::ParameterEntry_t>& rows, bool hasDefaultValue,
                                        const MyArray<ConfigurableStringConfiguration::Entry_t>& defaultValue)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    rows.AddElement(Row::Boolean(TranslatedString("A une valeur par defaut"), hasDefaultValue));
    // The value row appears once the flag is set, so the number of rows varies with it;
    // TakeDefaultValueRows tests the flag before its second Take() for that reason.
    if (hasDefaultValue)
        rows.AddElement(Row::ConfigurableString(TranslatedString("Valeur par defaut"), defaultValue,
                                                window->GetMainTableId(),
                                                MyArray<FieldSelector::AdditionalTableInfo_t>()));
}

void FieldEntry::TakeDefaultValueRows(ParameterWalk& walk, const ViewConfigurator::ParameterValue_t& value,
                                      bool& hasDefaultValue,
                                      MyArray<ConfigurableStringConfiguration::Entry_t>& defaultValue)
{
    if (walk.Take())
        hasDefaultValue = value.flag;
    // Uses the flag as it stands after the step above, so switching it off also skips the value
    // row and leaves the old entries in place.
    if (hasDefaultValue && walk.Take())
        defaultValue = value.stringEntries;
}

void FieldEntry::AddCriterion(SearchCriterions& criterions, const RelationPath& prefix,
                              const SearchCriterions::Criterion& criterion) const
{
    criterions.AddCriterion(prefix + GetHandledRelationPath(), GetHandledTableTypeId(), storageType, field.subTableId,
                            field.subTableIndex, criterion);
}

MyString FieldEntry::UserSection(const char* className) const
{
    // The row id keeps two entries of one class apart: class name "DateEntry" with row id 12 gives
    // "DateEntry_12".
    return MyString("%s_%d", className, definitionRow.Id.GetId());
}

bool FieldEntry::RecordIsModified(const ConfigurableWindowDataAccess& record)
{
    return record.IsModified();
}

void FieldEntry::ResetRecordModifications(ConfigurableWindowDataAccess& record)
{
    record.ResetModificationFlags();
}

void FieldEntry::QueueFailure(std::exception_ptr failure)
{
    // While the flag is set a further failure is dropped, so a run of keys that each fail raises
    // the first error and not a series.
    if (failureQueued)
        return;
    failureQueued = true;
    // Raised from the event loop's own call, never through the toolkit's key handling, so
    // that the control's text and the keys that follow are the toolkit's as usual.
    control->CallAfter([failure] { std::rethrow_exception(failure); });
}

FieldEntryDescription::FieldEntryDescription(const HtmlGeneratorGuiElementData_t& data,
                                             HtmlGeneratorGeneratedData_t& generated)
    : data(data), generated(generated)
{
    // Parsing starts at the beginning of the buffer, wherever an earlier reader left the position.
    data.configuration.ResetSeekPosition();
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    const ConfigurableWindowGUIEntryAccess row(data.id, false);
    field = Configuration::FieldEntry_t(row.GetFieldRelationPath(), row.GetFieldType(), row.GetFieldTableId(),
                                        row.GetFieldSubTableId(), row.GetFieldSubTableIndex());
}

uint32_t FieldEntryDescription::TakeLabelledInput()
{
    // Drawn once and used twice: the label points at input_7 when the number is 7, and the caller
    // must give its input that same id. The name is escaped because it is placed inside markup.
    const uint32_t number = TakeInputNumber();
    generated.labelHtml = MyString("<label for='input_%u'>%s</label>", number,
                                   HtmlGeneratorEscape(generated.elementConfiguration.name).GetCString());
    generated.hasLabel = true;
    return number;
}

}  // namespace ConfigurableWindow
