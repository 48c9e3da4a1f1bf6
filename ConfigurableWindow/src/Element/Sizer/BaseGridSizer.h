#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Element/Sizer/BaseSizer.h"

class wxFlexGridSizer;

namespace ConfigurableWindow {

// The sizers that lay their children out in a grid of logical columns (grid-bag and
// flex-grid): one record and one set of design-time parameters; the layout is each kind's.
class BaseGridSizer : public BaseSizer {
public:
    // Each flexible array and its proportion array have the same length; an index occurs at
    // most once in each flexible array.
    struct Configuration_t {
        Configuration_t();

        int32_t nb_columns = 1;
        int32_t nb_rows = 1;
        MyArray<int32_t> flexible_rows;
        MyArray<int32_t> flexible_columns;
        MyArray<int32_t> flexible_rows_prop;
        MyArray<int32_t> flexible_columns_prop;
    };

    ~BaseGridSizer() override = default;

    const Configuration_t& GetGridConfiguration() const { return grid_configuration; }

    // The record behind the element's record under the kind's `version` word: the default (one
    // column that stretches with proportion 1, one row) for an empty buffer, another version
    // word, a damaged array, a buffer that ends early or flexible arrays of unequal length.
    static Configuration_t GetConfiguration(const Buffer& configuration, uint32_t version);
    static void WriteConfiguration(Buffer& buffer, const Configuration_t& record, uint32_t version);

    // The toolkit sizer of the kind; its column count follows "Nb colonnes :".
    virtual wxFlexGridSizer* GetGridSizer() = 0;

protected:
    BaseGridSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                  SizerElement* parent, const DbId& id, SizerType type, bool flag);

    // "Nb colonnes :", then per column whether it stretches and the proportions of those that
    // do (ascending column order), then the same for the offered rows.
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    // A new column count drops the flexible columns not below it and the flexible rows not
    // below `nb_rows`; every call ends with ReconfigureSizer(true).
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;

    // Makes toolkit column (columnScale * c + columnOffset) of each entry c of
    // `applied_growable_cols` not growable again, and the rows likewise; empties both lists.
    void UndoGrowables(uint32_t columnScale, uint32_t columnOffset, uint32_t rowScale, uint32_t rowOffset);

    Configuration_t grid_configuration;
    // What the last ReconfigureSizer made growable, to be undone by the next one.
    MyArray<uint32_t> applied_growable_rows;
    MyArray<uint32_t> applied_growable_cols;
};

// The grid family under one kind's version word.
template <uint32_t Version>
class VersionedGridSizer : public BaseGridSizer {
public:
    static constexpr uint32_t CONFIGURATION_VERSION = Version;

protected:
    using BaseGridSizer::BaseGridSizer;

    void OnLoadConfiguration(const Buffer& buffer) override { grid_configuration = GetConfiguration(buffer, Version); }
    void OnSaveConfiguration(Buffer& buffer) override { WriteConfiguration(buffer, grid_configuration, Version); }
};

}  // namespace ConfigurableWindow
