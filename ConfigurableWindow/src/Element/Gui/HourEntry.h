#pragma once

#include <wx/timectrl.h>

#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "Utilities/MyHour.h"

class wxDateEvent;

namespace ConfigurableWindow {

// The entry of one time field (hour, minute, second) in a time picker. Every change is
// written into the record at once, in every kind of window; a search window always compares
// the stored times with the time shown. A stored time that cannot be read shows 00:00:00,
// writes nothing and goes to the log. No own section and no rows.
class HourEntry : public wxTimePickerCtrl, public FieldEntry {
public:
    // The row must have passed the instanciator's check.
    HourEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row);
    ~HourEntry() override;

    // The "Heure" kind on time fields; null for a row whose field does not suit it.
    static NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row);
    // The JSON description alone: no HTML, no label, no input number. The GUI entry row's
    // facade errors pass through.
    static void HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    using Element::GetName;
    using GuiElement::ChangeEntry;
    // The time the picker shows (its date part ignored).
    MyHour GetHour() const;

    void ChangeEntry() override;
    // Shows the MyHour held in `value`; writes nothing. MyHour's deserialisation errors pass.
    void OnSetDefaultSearchParameterValue(const Buffer& value) override;
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix) override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}

private:
    void OnTimeChanged(wxDateEvent& event);
    // Shows `hour` on 1 January 2012 without an event; a time of day the clock lacks is logged
    // with `stored` and shows 00:00:00.
    void Show(const MyHour& hour, const MyString& stored);
};

}  // namespace ConfigurableWindow
