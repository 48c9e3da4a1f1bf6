#pragma once

#include <cstdint>

#include <wx/checkbox.h>

#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"

class wxCommandEvent;

namespace ConfigurableWindow {

// The entry of a boolean field in a check box: ticked while the field holds true. A new
// record's field defaults to false. In a search window the box is always a criterion: ticked
// finds true, unticked finds false. No own section, no parameter; not described in HTML.
class BooleanEntry : public wxCheckBox, public FieldEntry {
public:
    // The row must have passed the instanciator's check.
    BooleanEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row);
    ~BooleanEntry() override;

    // "Booleen": null unless the row names a boolean field of the text bank.
    static NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row);
    // The not-supported JSON entry and paragraph.
    static void HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    using Element::GetName;
    using GuiElement::ChangeEntry;
    // A stored text that is no boolean shows unticked and is left as it is (the format error
    // goes to the exception log).
    void ChangeEntry() override;
    // Ticks the box from the Bool in `value`; the search record is not written. An unreadable
    // value changes nothing.
    void OnSetDefaultSearchParameterValue(const Buffer& value) override;
    // Equals '1' or '0' with the box.
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix) override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}

private:
    void OnGuiChangeEntry(wxCommandEvent& event);
};

// The entry of one bit of a bit-mask field (an unsigned mask stored as decimal text, read and
// written back with all its 64 bits; an entry edits one of the low 32)
// in a check box: ticked while the bit is set. Several entries on one field, each with its
// bit, edit the one mask: a click changes its own bit of the record's current mask only. In a
// search window the box is always a criterion: bit set when ticked, not set when unticked.
//
// Own section: u32 612391, u32 bit number (0 to 31 as entered; the mask takes it modulo 32).
class BitwiseBooleanEntry : public wxCheckBox, public FieldEntry {
public:
    static constexpr uint32_t VERSION = 612391;

    // The row must have passed the instanciator's check.
    BitwiseBooleanEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                        const Row_t& row);
    ~BitwiseBooleanEntry() override;

    // "Booleen bitwise": null unless the row names a bit-mask field of the text bank.
    static NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row);
    // The not-supported JSON entry and paragraph.
    static void HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    // The bit number of the own section at the read position; 0 (and the read position back)
    // for an empty, foreign or cut section. Never raises for those.
    static uint32_t ParseBitNumber(const Buffer& buffer);
    // The mask of `bit`: 1 shifted left by `bit` modulo 32.
    static uint32_t MaskOf(uint32_t bit) { return uint32_t{1} << (bit % 32); }

    using Element::GetName;
    using GuiElement::ChangeEntry;
    uint32_t GetBitNumber() const { return bitNumber; }
    void ChangeEntry() override;
    // Ticks the box from the Bool (not a mask) in `value`; the search record is not written.
    // An unreadable value changes nothing.
    void OnSetDefaultSearchParameterValue(const Buffer& value) override;
    // AnyBitSet (ticked) or NoBitSet (unticked) with the mask's decimal text.
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix) override;

protected:
    // The "Bit :" row, 0 to 31.
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

private:
    void OnGuiChangeEntry(wxCommandEvent& event);

    uint32_t bitNumber = 0;
};

}  // namespace ConfigurableWindow
