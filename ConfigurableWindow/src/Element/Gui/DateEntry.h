#pragma once

#include <cstdint>


#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "Utilities/MyDate.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"

class wxComboCtrl;
class wxDateEvent;
class wxFocusEvent;

namespace ConfigurableWindow {

// The entry of one date field in a day-first date picker (typed and shown "jj/mm/aaaa" with a
// calendar drop-down, whatever the locale), in two variants: the mandatory
// date and the optional date, whose picker can also hold no date (MyDate::INVALID_DATE in the
// record). A mandatory date whose default is today gives a new record today's date; in a
// search window the entry's date is compared with the stored ones by the configured operator.
//
// A change notified while the picker has the focus is written when the focus leaves it, so
// a date typed part by part reaches the record once; in a search window nothing is written.
// A stored date the picker cannot show (such as "0000-00-00") leaves the window building:
// the mandatory picker shows today, the optional one no date, nothing is written, and the
// stored text goes to the log.
//
// A typed text that does not read as a date is refused by the picker and never written: it
// stays shown, marked, and every save of the window is refused, with the picker's message
// unless the save is quiet, until the user mends it or the record shown changes. Once
// a keyboard change completes one part of the date (day, month or year) while the pop-up is
// hidden, the caret moves on and selects the next part, so typing continues there.
//
// Own section: u32 76712381, u32 default value kind, u32 search operator (the older 12932814
// has the default value kind only).
class DateEntry : public DayFirstDatePicker, public FieldEntry {
public:
    static constexpr uint32_t VERSION = 76712381;
    static constexpr uint32_t OLD_VERSION = 12932814;
    static constexpr int32_t VARIANT_MANDATORY = 0;
    static constexpr int32_t VARIANT_OPTIONAL = 1;  // any other value is mandatory
    static constexpr uint32_t DEFAULT_TODAY = 0;
    static constexpr uint32_t DEFAULT_NONE = 1;

    struct Parameters_t {
        uint32_t defaultValueKind = DEFAULT_NONE;
        uint32_t searchOperator = 0;  // index into "=", "<", "<=", ">", ">="
    };

    // `variant` one of the VARIANT_ values; the row must have passed its instanciator's check.
    DateEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row,
              int32_t variant);
    ~DateEntry() override;

    // The instanciators, null for a row whose field does not suit the kind: "Date" (date
    // fields) and "Date optionnelle" (date and optional date fields).
    static NormalGuiElement* MandatoryInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                   SizerElement* parent, const Row_t& row);
    static NormalGuiElement* OptionalInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent, const Row_t& row);
    // The descriptions of the same kinds; each draws two input numbers. The GUI entry row's
    // facade errors pass through.
    static void MandatoryHtmlGenerator(const HtmlGeneratorGuiElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated);
    static void OptionalHtmlGenerator(const HtmlGeneratorGuiElementData_t& data,
                                      HtmlGeneratorGeneratedData_t& generated);
    static void HtmlGenerator(bool optional, const HtmlGeneratorGuiElementData_t& data,
                              HtmlGeneratorGeneratedData_t& generated);

    // The own section at the read position; (none, "=") and the read position back for an
    // empty, foreign or damaged one. Never raises for those.
    static Parameters_t ParseParameters(const Buffer& buffer);
    // The criterion type of an operator index: Equals, Lesser, LesserOrEquals, Greater,
    // GreaterOrEquals; Equals for any other index.
    static SearchCriterions::CriterionType_t CriterionTypeOf(uint32_t searchOperator);

    using Element::GetName;
    using GuiElement::ChangeEntry;
    int32_t GetVariant() const { return variant; }
    bool IsOptional() const { return variant == VARIANT_OPTIONAL; }
    const Parameters_t& GetDateParameters() const { return parameters; }
    // The picker's text part with its pop-up: the entry itself.
    wxComboCtrl* GetCombo() { return this; }

    void ChangeEntry() override;
    void ForceDefaultValues() override;
    // One MyDate: the picker's date, MyDate::INVALID_DATE for an optional picker without one.
    Buffer GetContent() override;
    // Shows the MyDate held in `value`; writes nothing. MyDate's deserialisation errors pass.
    void OnSetDefaultSearchParameterValue(const Buffer& value) override;
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix) override;
    // A save of the record, or a search in a search window, goes on only while the picker
    // shows the date it holds; a date changed while the picker has the focus is written first.
    bool ConfirmsShownTexts(bool quiet) override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

private:
    void OnDateChanged(wxDateEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    // Writes the picker's date into the record (never in a search window, nor without a
    // record shown).
    void OnGuiChangeEntry();
    // Shows `date` without an event: no date for the optional variant's INVALID_DATE. A date
    // the picker cannot take shows the empty state instead and gives false.
    bool Show(const MyDate& date);
    // The log line of a stored date that cannot be shown.
    static void LogUnshowable(const MyString& stored);
    // Today for the mandatory picker, no date for the optional one.
    void ShowEmpty();
    void AdvanceCaret();

    // While the picker has the keyboard focus.
    bool focused = false;
    int32_t variant;
    Parameters_t parameters;
};

}  // namespace ConfigurableWindow
