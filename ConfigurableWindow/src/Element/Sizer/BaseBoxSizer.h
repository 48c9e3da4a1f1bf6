#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Element/Sizer/BaseSizer.h"

class wxBoxSizer;

namespace ConfigurableWindow {

struct HtmlGeneratorSizerElementData_t;
class HtmlGeneratorGeneratedData_t;

// The sizers that lay their children out in one line (a row or a column) through a toolkit
// box sizer: which children stretch, with which proportion, stored after the element's record.
class BaseBoxSizer : public BaseSizer {
public:
    static constexpr uint32_t CONFIGURATION_VERSION = 0x7BF2DE;
    // Far above any designed proportion (the grid offers 0 to 10), low enough that the sum of a
    // box's proportions stays within an int.
    static constexpr int32_t kMaxProportion = 10000;

    // Both arrays have the same length; a child index occurs at most once.
    struct Configuration_t {
        int32_t orientation = 8;
        MyArray<int32_t> flexible_rows;
        MyArray<int32_t> flexible_rows_prop;
    };

    ~BaseBoxSizer() override = default;

    // Detaches every item, then adds the children again in list order with their proportion,
    // flags and border (a GUI child: label when shown, window, sizer, button).
    void ReconfigureSizer(bool layout) override;

    virtual wxBoxSizer* GetBoxSizer() = 0;

    const Configuration_t& GetBoxConfiguration() const { return box_configuration; }

    // The record behind the element's record; the default (vertical, nothing stretching) for an
    // empty buffer, a wrong version word, a damaged array or arrays of unequal length. A stored
    // proportion below 0 is read as 0, one above kMaxProportion as kMaxProportion, with one
    // log line for the record.
    static Configuration_t GetConfiguration(const Buffer& configuration);

    // Appends the sizer's JSON object and HTML table, its children described through the
    // registry in display order ("not-supported-BaseBoxSizer" for a child without generator).
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                              const MyString& type_name, bool with_fieldset);

protected:
    BaseBoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                 SizerElement* parent, const DbId& id, SizerType type, bool flag);

    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;
    // A child's "Rangee N : extensible" goes with the child.
    void OnChildMovedUp(uint32_t index) override { SwapPlaces(box_configuration.flexible_rows, index); }
    void OnChildRemoved(uint32_t index) override
    {
        DropPlace(box_configuration.flexible_rows, box_configuration.flexible_rows_prop, index);
    }

    Configuration_t box_configuration;
};

}  // namespace ConfigurableWindow
