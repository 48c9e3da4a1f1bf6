#pragma once

#include <cstdint>

#include <wx/spinctrl.h>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"

class wxSpinEvent;

namespace ConfigurableWindow {

// The entry of an integer field (its decimal text in the text bank) in a spin control kept
// within configured bounds. Showing a record never writes it: the control shows the stored
// text read as a number, within its range, and only a change by the user writes the decimal
// form of the control's value. A new record whose field is empty takes the configured default
// (a configurable string), written in the decimal form the control then shows. In a search
// window the entry is a criterion (Equals the shown number) only once the user or a default
// search value set it.
//
// Own section: u32 712381, u8 has minimum, i32 minimum, u8 has maximum, i32 maximum, u8 has
// default value, the default's entries in MyArray's form.
class NumberEntry : public wxSpinCtrl, public FieldEntry {
public:
    static constexpr uint32_t VERSION = 712381;
    // The control's bounds where none is configured.
    static constexpr int32_t UNBOUNDED_MINIMUM = -1000000000;
    static constexpr int32_t UNBOUNDED_MAXIMUM = 1000000000;

    struct Parameters_t {
        bool hasMinimum = false;
        int32_t minimum = 0;
        bool hasMaximum = false;
        int32_t maximum = 9999;
        bool hasDefaultValue = false;
        MyArray<ConfigurableStringConfiguration::Entry_t> defaultValue = MyArray<ConfigurableStringConfiguration::Entry_t>(50u);

        int32_t Lower() const { return hasMinimum ? minimum : UNBOUNDED_MINIMUM; }
        int32_t Upper() const { return hasMaximum ? maximum : UNBOUNDED_MAXIMUM; }
    };

    // The row must have passed the instanciator's check.
    NumberEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row);
    ~NumberEntry() override;

    // "Nombre entier (spin ctrl)": null unless the row names an integer field of the text bank.
    static NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row);
    // The "number-entry" JSON entry, the label and the input with the effective bounds; the
    // GUI entry row's facade errors pass through.
    static void HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    // The own section at the read position; the defaults (and the read position back) for an
    // empty, foreign or damaged one. Never raises for those.
    static Parameters_t ParseParameters(const Buffer& buffer);

    using Element::GetName;
    using GuiElement::ChangeEntry;
    const Parameters_t& GetNumberParameters() const { return parameters; }
    // Whether the entry gives a criterion in a search window.
    bool HasSearchValue() const { return searchValueSet; }
    void ChangeEntry() override;
    // Shows the MyString in `value` read as a number and makes it a criterion; the search
    // record is not written. An unreadable value changes nothing.
    void OnSetDefaultSearchParameterValue(const Buffer& value) override;
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix) override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

private:
    void OnGuiChangeEntry(wxSpinEvent& event);
    void ApplyRange();
    // Shows `text` read as MyString::GetLong does, within the range, without an event.
    void Show(const MyString& text);

    Parameters_t parameters;
    bool searchValueSet = false;
};

}  // namespace ConfigurableWindow
