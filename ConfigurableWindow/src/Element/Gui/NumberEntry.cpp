/*
 * Moves an integer between a spin control and the text bank, with the configured range applied on
 * the way. Record changes arrive in ChangeEntry, which shows the text or first fills a new
 * record's default; user changes arrive in OnGuiChangeEntry, which writes the control's number
 * back as text. In a search window, searchValueSet decides whether the shown number becomes a
 * criterion. The configuration methods share one field order for the stored section and one row
 * order for the layout editor.
 */
#include "ConfigurableWindow/src/Element/Gui/NumberEntry.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// The value the control starts with, before the configuration gives its range.
constexpr int kInitialMinimum = 0;
constexpr int kInitialMaximum = 100;

}  // namespace

// The spin control is the first base, so it is already constructed when `this` is passed to
// FieldEntry as the control.
NumberEntry::NumberEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                         const Row_t& row)
    : wxSpinCtrl(parent->GetWindowPtrForChildren(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxSP_ARROW_KEYS, kInitialMinimum, kInitialMaximum, 0, "wxSpinCtrl"),
      FieldEntry(window, configurator, parent, row, false, this)
{
    // The configuration comes before the first ChangeEntry: with the initial range of 0 to 100
    // still in force, a stored 5000 would be shown as 100.
    LoadConfiguration(row.DisplayData);
    Bind(wxEVT_SPINCTRL, &NumberEntry::OnGuiChangeEntry, this, GetId());
    ChangeEntry();
}

NumberEntry::~NumberEntry()
{
    // Takes the same event, handler and id as the Bind in the constructor, otherwise wxWidgets
    // finds no binding to remove.
    Unbind(wxEVT_SPINCTRL, &NumberEntry::OnGuiChangeEntry, this, GetId());
}

NormalGuiElement* NumberEntry::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                            SizerElement* parent, const Row_t& row)
{
    return Instanciate<NumberEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                    {Configuration::IntegerFieldType});
}

void NumberEntry::HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    FieldEntryDescription description(data, generated);
    const Parameters_t read = ParseParameters(description.Section());
    // The JSON carries the configured numbers with their flags, while the input below gets the
    // effective bounds. With no minimum configured, the JSON has has_min false and min 0, but
    // min_value is -1000000000.
    generated.json.Append("{\"type\":\"number-entry\",\"element\":%s,\"config\":{\"has_min\":%s,\"min\":%d,"
                          "\"has_max\":%s,\"max\":%d,\"has_default_value\":%s},\"children\":[]}",
                          description.ElementJson().GetCString(), read.hasMinimum ? "true" : "false", read.minimum,
                          read.hasMaximum ? "true" : "false", read.maximum, read.hasDefaultValue ? "true" : "false");
    const uint32_t input = description.TakeLabelledInput();
    generated.html.Append("<input id='input_%u' writable='1' window='%s' class='field number_entry' field='%s' "
                          "value='' default_value='' db_value='' value_type='number' min_value='%d' "
                          "max_value='%d'></input>",
                          input, description.WindowText().GetCString(), description.ExportedField().GetCString(),
                          read.Lower(), read.Upper());
}

NumberEntry::Parameters_t NumberEntry::ParseParameters(const Buffer& buffer)
{
    // The read order must stay that of OnSaveConfiguration, which writes the version first and the
    // default's entries last.
    return ReadOwnSection(buffer, {VERSION}, Parameters_t(), [](const Buffer& in, uint32_t) {
        Parameters_t read;
        in >> read.hasMinimum >> read.minimum >> read.hasMaximum >> read.maximum >> read.hasDefaultValue;
        read.defaultValue.Deserialise(in);
        return read;
    });
}

// --- record and control -----------------------------------------------------------------------

void NumberEntry::Show(const MyString& text)
{
    // With a maximum of 100, a stored 150 is shown as 100 and the record keeps 150, because
    // SetValue sends no wxEVT_SPINCTRL and so OnGuiChangeEntry does not run.
    SetValue(static_cast<int>(text.GetLong()));  // the control keeps it within its range
}

void NumberEntry::ChangeEntry()
{
    // During the entry's own write the control already shows the value, so it is not set again
    // from the record.
    if (IsWritingOwnValue())
        return;
    if (!ShowsRecord()) {
        Show(MyString());
        return;
    }
    ConfigurableWindowDataAccess& record = HandledRecord();
    const MyString text = record.GetTextEntries(field.subTableId, field.subTableIndex);
    if (window->GetIsForSearch()) {
        // Only a value some entry wrote into the search record replaces what the control
        // shows (the user's or a default search value); it then counts as a criterion.
        if (!text.IsEmpty()) {
            Show(text);
            searchValueSet = true;
        }
        return;
    }
    if (parameters.hasDefaultValue) {
        // The first callback tests whether the field is empty, the second writes the default.
        ApplyDefaultToNewRecord(
            [this](ConfigurableWindowDataAccess& shown) {
                return shown.GetTextEntries(field.subTableId, field.subTableIndex).IsEmpty();
            },
            [this](ConfigurableWindowDataAccess& target) {
                // The default in the decimal form the control shows for it.
                Show(ComputeDefaultText(parameters.defaultValue));
                // Read back from the control after Show, so the range has been applied: a default
                // of 250 under a maximum of 100 is written as 100, and record and control agree.
                const MyString decimal("%d", GetValue());
                target.SetDefaultTextEntries(decimal, field.subTableId, field.subTableIndex);
                target.SetTextEntries(decimal, field.subTableId, field.subTableIndex);
            });
        // The default may just have been written: show what the record holds now.
        Show(record.GetTextEntries(field.subTableId, field.subTableIndex));
        return;
    }
    Show(text);
}

void NumberEntry::OnGuiChangeEntry(wxSpinEvent&)
{
    const MyString decimal("%d", GetValue());
    WriteOwnValue([this, &decimal](ConfigurableWindowDataAccess& record) {
        record.SetTextEntries(decimal, field.subTableId, field.subTableIndex);
    });
    // Set in ordinary windows too, where it does not affect what is shown or written.
    searchValueSet = true;
}

// --- search -----------------------------------------------------------------------------------

void NumberEntry::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix)
{
    if (!searchValueSet)
        return;
    // The number comes from the control, not from the search record, and is quoted because the
    // field is text: 42 gives Equals '42'.
    AddCriterion(criterions, prefix, SearchCriterions::Criterion(SearchCriterions::Equals, MyString("'%d'", GetValue())));
}

void NumberEntry::OnSetDefaultSearchParameterValue(const Buffer& value)
{
    MyString text;
    if (!ReadSearchValue(value, text))
        return;
    // The range applies here as well, so a default search value of 250 under a maximum of 100
    // searches for '100'.
    Show(text);
    searchValueSet = true;
}

// --- configuration -----------------------------------------------------------------------------

void NumberEntry::ApplyRange()
{
    // An end that is not configured falls back to its wide limit: a maximum of 50 alone gives
    // -1000000000 to 50.
    SetRange(parameters.Lower(), parameters.Upper());
}

void NumberEntry::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    // Lies within the unbounded limits of plus and minus 1000000000, so a bound entered in the
    // editor narrows the range.
    constexpr int32_t kBound = 99999999;
    rows.AddElement(Row::Boolean(TranslatedString("A une valeur minimum"), parameters.hasMinimum));
    // A bound's row exists only while its flag is set, which shifts the rows after it;
    // OnSetParameter has to repeat the same conditions in the same order.
    if (parameters.hasMinimum)
        rows.AddElement(Row::Number(TranslatedString("Valeur minimum"), parameters.minimum, -kBound, kBound));
    rows.AddElement(Row::Boolean(TranslatedString("A une valeur maximum"), parameters.hasMaximum));
    if (parameters.hasMaximum)
        rows.AddElement(Row::Number(TranslatedString("Valeur maximum"), parameters.maximum, -kBound, kBound));
    AppendDefaultValueRows(rows, parameters.hasDefaultValue, parameters.defaultValue);
}

void NumberEntry::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // Steps through the rows as OnAppendParameters lists them. With no minimum but a maximum, this
    // entry's rows 0, 1 and 2 are the minimum flag, the maximum flag and the maximum, so row 2
    // sets the maximum.
    ParameterWalk walk(index);
    if (walk.Take())
        parameters.hasMinimum = value.flag;
    if (parameters.hasMinimum && walk.Take())
        parameters.minimum = value.number;
    if (walk.Take())
        parameters.hasMaximum = value.flag;
    if (parameters.hasMaximum && walk.Take())
        parameters.maximum = value.number;
    TakeDefaultValueRows(walk, value, parameters.hasDefaultValue, parameters.defaultValue);
    // Applied at once, so the control follows an edited bound without a reload.
    ApplyRange();
}

void NumberEntry::OnLoadConfiguration(const Buffer& buffer)
{
    parameters = ParseParameters(buffer);
    ApplyRange();
}

void NumberEntry::OnSaveConfiguration(Buffer& buffer)
{
    // Flags are written as one byte each, 0 or 1. Changing the order or a width here needs the
    // same change in ParseParameters, and a new version if stored sections are to stay readable.
    buffer << VERSION << static_cast<uint8_t>(parameters.hasMinimum ? 1 : 0) << parameters.minimum
           << static_cast<uint8_t>(parameters.hasMaximum ? 1 : 0) << parameters.maximum
           << static_cast<uint8_t>(parameters.hasDefaultValue ? 1 : 0);
    parameters.defaultValue.Serialise(buffer);
}

}  // namespace ConfigurableWindow
