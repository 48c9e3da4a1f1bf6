/*
 * Keeps a date picker and one date field of a record in step, in both directions. Loading goes
 * from the record through ChangeEntry and Show to the picker; editing goes from the picker's
 * events through OnGuiChangeEntry back to the record. The `focused` flag decides when an edit is
 * written: at once without the focus, otherwise when the focus leaves or a save calls
 * ConfirmsShownTexts. The parameters, read from the row's own section before the first display,
 * choose the default date and the search comparison. Their rows in the configurator and their
 * saved form each rely on one fixed order, shared by a writing and a reading method.
 */
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"

#include <wx/combo.h>
#include <wx/dateevt.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/DateUtility.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

const char* const kDateEntryClass = "DateEntry";
// The position in this list is the number saved as searchOperator, and CriterionTypeOf switches on
// the same numbers. Inserting or moving an entry would change the meaning of configurations
// already stored.
const char* const kOperators[] = {"=", "<", "<=", ">", ">="};
constexpr uint32_t kOperatorCount = sizeof(kOperators) / sizeof(kOperators[0]);

bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

DateEntry::DateEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                     const Row_t& row, int32_t variant)
    : DayFirstDatePicker(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultDateTime, variant == VARIANT_OPTIONAL),
      FieldEntry(window, configurator, parent, row, true, this),
      variant(variant)
{
    // Has to come before the default value kind is tested below; until then `parameters` holds its
    // initial values, no default and "=".
    LoadConfiguration(row.DisplayData);
    Bind(wxEVT_DATE_CHANGED, &DateEntry::OnDateChanged, this);
    Bind(wxEVT_SET_FOCUS, &DateEntry::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &DateEntry::OnKillFocus, this);
    // These cases take no default date, so the picker just shows what the record holds.
    if (IsOptional() || parameters.defaultValueKind != DEFAULT_TODAY) {
        ChangeEntry();
        if (IsOptional() && window->GetIsForSearch())
            SetDate(wxDefaultDateTime);  // a search starts with no date
        return;
    }
    if (ShowsRecord()) {
        // The same `today` serves both writes, so the default and the value cannot fall on
        // different days around midnight.
        const MyDate today = DateUtility::GetCurrentDate();
        WriteOwnValue([this, &today](ConfigurableWindowDataAccess& record) {
            record.SetDefaultDateEntries(today, field.subTableId, field.subTableIndex);
        });
        // Today is a real value of a new record, but never replaces a date entered before a
        // reload or a rebuild of the view: only a field still empty or at the date a new
        // record starts with takes it.
        ApplyDefaultToNewRecord(
            [this](ConfigurableWindowDataAccess& record) {
                const MyString text = record.GetTextEntries(field.subTableId, field.subTableIndex);
                return text.IsEmpty() || text == MyDate().ToDbString(UNQUOTED_VALUE);
            },
            [this, &today](ConfigurableWindowDataAccess& record) {
                record.SetDateEntries(today, field.subTableId, field.subTableIndex);
            });
    }
    // Runs after the writes above so that the picker shows what the record finally holds: today,
    // or the earlier date that was kept.
    ChangeEntry();
}

DateEntry::~DateEntry()
{
    // Done before the base classes are destroyed, so that an event raised while the picker is torn
    // down no longer reaches this entry's handlers.
    Unbind(wxEVT_DATE_CHANGED, &DateEntry::OnDateChanged, this);
    Unbind(wxEVT_SET_FOCUS, &DateEntry::OnSetFocus, this);
    Unbind(wxEVT_KILL_FOCUS, &DateEntry::OnKillFocus, this);
}

// --- instanciators and descriptions -------------------------------------------------------

NormalGuiElement* DateEntry::MandatoryInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                   SizerElement* parent, const Row_t& row)
{
    return Instanciate<DateEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                  {Configuration::DateFieldType}, VARIANT_MANDATORY);
}

// A plain date field is accepted here as well as an optional one, whereas the mandatory kind takes
// plain date fields alone, since its picker has no state for a missing date.
NormalGuiElement* DateEntry::OptionalInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent, const Row_t& row)
{
    return Instanciate<DateEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                  {Configuration::DateFieldType, Configuration::OptionalDateFieldType},
                                  VARIANT_OPTIONAL);
}

void DateEntry::MandatoryHtmlGenerator(const HtmlGeneratorGuiElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated)
{
    HtmlGenerator(false, data, generated);
}

void DateEntry::OptionalHtmlGenerator(const HtmlGeneratorGuiElementData_t& data,
                                      HtmlGeneratorGeneratedData_t& generated)
{
    HtmlGenerator(true, data, generated);
}

void DateEntry::HtmlGenerator(bool optional, const HtmlGeneratorGuiElementData_t& data,
                              HtmlGeneratorGeneratedData_t& generated)
{
    FieldEntryDescription description(data, generated);
    // The description must exist first: its constructor parses the element configuration that
    // precedes the own section.
    const Parameters_t read = ParseParameters(description.Section());
    const MyString field = description.ExportedField();
    generated.json.Append("{\"type\":\"%sdate_entry\",\"element\":%s,\"config\":{\"default_value\":%d,"
                          "\"search_type\":%d,\"field\":\"%s\"},\"children\":[]}",
                          optional ? "optional-" : "", description.ElementJson().GetCString(),
                          static_cast<int>(read.defaultValueKind), static_cast<int>(read.searchOperator),
                          field.GetCString());
    // Every date entry takes two numbers: the input and, for the optional one, its box.
    const uint32_t input = description.TakeLabelledInput();
    const uint32_t box = description.TakeInputNumber();
    const MyString checkbox = optional ? MyString("optional_checkbox='%u'", box) : MyString();
    // Closes the table, row and cell opened by the prefix in the call below, so the two must
    // change together. With the numbers 7 and 8 drawn, the optional entry gets the input id
    // input_7, and 8 is both the id of its box and its optional_checkbox value.
    const MyString suffix =
        optional ? MyString("</td><td><input type='checkbox' id='%u'></input></td></tr></table>", box) : MyString();
    generated.html.Append("%s<input id='input_%u' writable='1' window='%s' class='field date_entry%s' %s field='%s' "
                          "value='' default_value='' db_value='' value_type='date'></input>%s",
                          optional ? "<table><tr><td>" : "", input, description.WindowText().GetCString(),
                          optional ? " optional_date_entry" : "", checkbox.GetCString(), field.GetCString(),
                          suffix.GetCString());
}

DateEntry::Parameters_t DateEntry::ParseParameters(const Buffer& buffer)
{
    return ReadOwnSection(buffer, {VERSION, OLD_VERSION}, Parameters_t(), [](const Buffer& in, uint32_t version) {
        Parameters_t read;
        in >> read.defaultValueKind;
        // A section of the older version ends after the default value kind. Reading on would
        // consume bytes that belong to something else, so the operator stays 0, which is "=".
        if (version == VERSION)
            in >> read.searchOperator;
        return read;
    });
}

SearchCriterions::CriterionType_t DateEntry::CriterionTypeOf(uint32_t searchOperator)
{
    // The cases follow the order of kOperators: 3 is ">" there and Greater here. Index 0 and an
    // index past the list, such as 9, both end in Equals, matching the "=" that OnAppendParameters
    // shows for them.
    switch (searchOperator) {
    case 1:
        return SearchCriterions::Lesser;
    case 2:
        return SearchCriterions::LesserOrEquals;
    case 3:
        return SearchCriterions::Greater;
    case 4:
        return SearchCriterions::GreaterOrEquals;
    default:
        return SearchCriterions::Equals;
    }
}

// --- record and control -----------------------------------------------------------------------

void DateEntry::ShowEmpty()
{
    // An empty date is a state of the optional picker alone; the mandatory one needs some date to
    // show, and today stands in without being written to the record.
    if (IsOptional())
        SetDate(wxDefaultDateTime);
    else
        SetDate(DateUtility::FromMyDateToWxDate(DateUtility::GetCurrentDate()));
}

bool DateEntry::Show(const MyDate& date)
{
    // For the optional variant a missing date is a proper value, so it counts as shown and the
    // callers log nothing. In the mandatory variant the same value goes on to the checks below.
    if (IsOptional() && date == MyDate::INVALID_DATE) {
        SetDate(wxDefaultDateTime);
        return true;
    }
    if (date.GetYear() < 1) {  // the calendar has no year 0
        ShowEmpty();
        return false;
    }
    // A date may pass the year check and still be refused by the conversion. The picker then takes
    // its empty state rather than keeping the date of the record shown before.
    try {
        SetDate(DateUtility::FromMyDateToWxDate(date));
        return true;
    } catch (const DateUtility::InvalidData&) {
        ShowEmpty();
        return false;
    }
}

void DateEntry::LogUnshowable(const MyString& stored)
{
    MyException::Log(kDateEntryClass, MyException::ERROR,
                     MyString("ChangeEntry : stored date '%s' cannot be shown", stored.GetCString()));
}

void DateEntry::ChangeEntry()
{
    // A write made by this entry can come back here as a change of the record. Reloading the
    // picker at that moment would disturb what the user is entering.
    if (IsWritingOwnValue())
        return;
    // The record is asked for after this test, because there may be none available for the handled
    // table.
    if (!ShowsRecord()) {
        ShowEmpty();
        return;
    }
    ConfigurableWindowDataAccess& record = HandledRecord();
    // Stays false in both ways of failing: a stored text that does not parse raises InvalidFormat,
    // and one that parses but does not suit the picker, such as year 0, makes Show return false.
    // Neither path writes, so the stored text survives being displayed.
    bool shown = false;
    try {
        shown = Show(IsOptional() ? record.GetOptionalDateEntries(field.subTableId, field.subTableIndex)
                                  : record.GetDateEntries(field.subTableId, field.subTableIndex));
    } catch (const MyDate::InvalidFormat&) {
        ShowEmpty();
    }
    // The stored text is read only for the log line of a date that could not be shown.
    if (!shown)
        LogUnshowable(record.GetTextEntries(field.subTableId, field.subTableIndex));
}

// Unlike the constructor, this does not look at the date already held: today replaces it. The
// write is not wrapped in WriteOwnValue, so a ChangeEntry that follows from it is free to refresh
// the picker.
void DateEntry::ForceDefaultValues()
{
    if (IsOptional() || parameters.defaultValueKind != DEFAULT_TODAY || !ShowsRecord())
        return;
    HandledRecord().SetDateEntries(DateUtility::GetCurrentDate(), field.subTableId, field.subTableIndex);
}

// The common end of the three ways an edit reaches the record: a change without the focus, the
// loss of the focus, and a save made while the focus is still here.
void DateEntry::OnGuiChangeEntry()
{
    // Focus loss alone also comes here: without a record shown there is nothing to write to.
    if (window->GetIsForSearch() || !ShowsRecord())
        return;
    // The record keeps its date while the text shown is refused.
    if (HoldsRefusedText())
        return;
    const wxDateTime value = GetDate();
    if (!value.IsValid() && !IsOptional())
        return;  // a mandatory picker always holds a date; nothing to write otherwise
    // An empty picker gets this far in the optional variant alone, so INVALID_DATE never goes to
    // the mandatory setter below.
    const MyDate date = value.IsValid() ? DateUtility::FromWxDateToMyDate(value) : MyDate::INVALID_DATE;
    WriteOwnValue([this, &date](ConfigurableWindowDataAccess& record) {
        if (IsOptional())
            record.SetOptionalDateEntries(date, field.subTableId, field.subTableIndex);
        else
            record.SetDateEntries(date, field.subTableId, field.subTableIndex);
    });
}

bool DateEntry::ConfirmsShownTexts(bool quiet)
{
    // Comes first because a refused text has no date that could be compared or written; the save
    // stops here.
    if (!ConfirmTyped(quiet))
        return false;
    // A date changed while the picker keeps the focus is written when the focus leaves, which a
    // close box never moves and a click elsewhere may move only after the save's check: every
    // save takes it here, so that a new record whose only edit is its date is a modified one.
    if (focused && !window->GetIsForSearch() && ShowsRecord() && GetDate().IsValid()) {
        const ConfigurableWindowDataAccess& record = HandledRecord();
        // The shown date is compared with the held one so that a save without an edit leaves the
        // record untouched. If the record holds 5 March and the picker shows 5 March, nothing is
        // written; if it shows 6 March, OnGuiChangeEntry runs.
        bool same = false;
        try {
            const MyDate held = IsOptional() ? record.GetOptionalDateEntries(field.subTableId, field.subTableIndex)
                                             : record.GetDateEntries(field.subTableId, field.subTableIndex);
            same = held == DateUtility::FromWxDateToMyDate(GetDate());
        } catch (const MyDate::InvalidFormat&) {
            same = false;  // an unreadable stored text: the date shown replaces it
        }
        if (!same)
            OnGuiChangeEntry();
    }
    return true;
}

void DateEntry::OnDateChanged(wxDateEvent& event)
{
    event.Skip();
    if (!IsPopupShown())
        CallAfter(&DateEntry::AdvanceCaret);  // once the toolkit has put the caret after the typing
    // Without the focus there is no later focus loss that would write this change, so it is
    // written now.
    if (!focused)
        OnGuiChangeEntry();
}

void DateEntry::OnSetFocus(wxFocusEvent& event)
{
    focused = true;
    event.Skip();
}

void DateEntry::OnKillFocus(wxFocusEvent& event)
{
    focused = false;
    OnGuiChangeEntry();
    event.Skip();
}

// --- caret advance ------------------------------------------------------------------------------

void DateEntry::AdvanceCaret()
{
    wxTextCtrl* text = GetTextCtrl();
    // Tested again although OnDateChanged did so, because this call runs later from the event loop
    // and the pop-up may have opened meanwhile.
    if (text == nullptr || IsPopupShown())
        return;
    long from = 0;
    long to = 0;
    text->GetSelection(&from, &to);
    const wxString value = text->GetValue();
    const long caret = text->GetInsertionPoint();
    const long length = static_cast<long>(value.length());
    // Only right after the last digit of a part, with a separator and another part after it.
    if (from != to || caret <= 0 || caret >= length || !IsDigit(value[caret - 1]) || IsDigit(value[caret]))
        return;
    // Walks back to the first digit of the part before the caret, then counts the digit groups
    // that begin earlier. In "05/03/2024" with the caret at 5, start becomes 3 and part becomes 1,
    // the month.
    long start = caret;
    while (start > 0 && IsDigit(value[start - 1]))
        --start;
    size_t part = 0;
    for (long i = 0; i < start; ++i)
        if (IsDigit(value[i]) && (i == 0 || !IsDigit(value[i - 1])))
            ++part;
    // Day, month and year take 2, 2 and 4 digits in full.
    const long widths[] = {2, 2, 4};
    // The first test stops at the year, which has no part to move on to, and also keeps `part`
    // inside `widths`. The second waits for a full part: in "5/03/2024" with the caret at 1, one
    // digit is less than two and the caret stays.
    if (part + 1 >= 3 || caret - start < widths[part])
        return;
    // Skips a separator of whatever length, then finds the end of the next digits. From caret 2 in
    // "05/03/2024" this selects 3 to 5, so the next key replaces the month. In "05/" no digit
    // follows, next equals end, and the selection is left alone.
    long next = caret;
    while (next < length && !IsDigit(value[next]))
        ++next;
    long end = next;
    while (end < length && IsDigit(value[end]))
        ++end;
    if (next < end)
        text->SetSelection(next, end);
}

// --- search -----------------------------------------------------------------------------------

void DateEntry::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix)
{
    // An optional picker without a date adds no criterion, so the field does not narrow the
    // search.
    const wxDateTime value = GetDate();
    if (!value.IsValid())
        return;  // only the optional picker can hold no date
    const MyDate date = DateUtility::FromWxDateToMyDate(value);
    AddCriterion(criterions, prefix,
                 SearchCriterions::Criterion(CriterionTypeOf(parameters.searchOperator),
                                             date.ToDbSearchString(SQLITE_STATEMENT)));
}

// Writes the form that OnSetDefaultSearchParameterValue reads back, one serialised MyDate; the two
// must stay in step.
Buffer DateEntry::GetContent()
{
    Buffer content(100u);
    const wxDateTime value = GetDate();
    const MyDate date = value.IsValid() ? DateUtility::FromWxDateToMyDate(value) : MyDate::INVALID_DATE;
    date.Serialise(content);
    return content;
}

void DateEntry::OnSetDefaultSearchParameterValue(const Buffer& value)
{
    // The starting date is a placeholder that Deserialise overwrites. If that raises, Show is not
    // reached and the picker keeps its date.
    MyDate date(1, 1, 2000);
    date.Deserialise(value);
    if (!Show(date))
        LogUnshowable(date.ToDbString(UNQUOTED_VALUE));
}

// --- configuration -----------------------------------------------------------------------------

void DateEntry::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    const MyString none = TranslatedString("aucun");
    const MyString today = TranslatedString("Date du jour");
    MyArray<wxString> defaults(50u);
    defaults.AddElement(wxString(none));
    defaults.AddElement(wxString(today));
    rows.AddElement(Row::Choice(TranslatedString("Valeur par defaut :"), defaults,
                                parameters.defaultValueKind == DEFAULT_TODAY ? today : none));
    // The operator row exists in a search window alone. OnSetParameter repeats this condition, and
    // the two must agree or a value would land on the wrong row.
    if (!window->GetIsForSearch())
        return;
    MyArray<wxString> operators(50u);
    for (const char* shown : kOperators)
        operators.AddElement(wxString(shown));
    // A stored index beyond the list is shown as "=" instead of reading past kOperators; the
    // parameter itself is not altered here.
    const uint32_t chosen = parameters.searchOperator < kOperatorCount ? parameters.searchOperator : 0;
    rows.AddElement(Row::Choice(TranslatedString("Operateur de recherche :"), operators,
                                MyString("%s", kOperators[chosen])));
}

void DateEntry::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // Each Take() stands for one row, asked in the order in which OnAppendParameters adds them.
    ParameterWalk walk(index);
    if (walk.Take())
        parameters.defaultValueKind = value.text == TranslatedString("Date du jour") ? DEFAULT_TODAY : DEFAULT_NONE;
    if (window->GetIsForSearch() && walk.Take()) {
        // Choices come back as their shown text, so "<=" is found at index 2. A text that matches
        // none leaves the operator as it was.
        for (uint32_t i = 0; i < kOperatorCount; ++i) {
            if (value.text == MyString("%s", kOperators[i])) {
                parameters.searchOperator = i;
                break;
            }
        }
    }
}

void DateEntry::OnLoadConfiguration(const Buffer& buffer)
{
    parameters = ParseParameters(buffer);
}

void DateEntry::OnSaveConfiguration(Buffer& buffer)
{
    // Must keep the order in which ParseParameters reads. The current version is written even if
    // the older one was loaded, so saving adds the operator to such a section.
    buffer << VERSION << parameters.defaultValueKind << parameters.searchOperator;
}

}  // namespace ConfigurableWindow
