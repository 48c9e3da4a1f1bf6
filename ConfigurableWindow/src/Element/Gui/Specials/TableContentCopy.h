#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configurator/CustomSelector.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"

namespace ConfigurableWindow {

struct HtmlGeneratorSpecialGuiElementData_t;
struct HtmlGeneratorGeneratedData_t;

// An invisible element that pre-fills a new main record from an earlier record of the same
// table hanging under the same parent record (reached from the main table along the common
// parent path): among those, the record with the greatest sorting value (the last on ties)
// gives the values of the fields to copy, written into the new record as values and defaults;
// the record then counts as not modified. It acts once, when built on a new record; fields of
// other paths or tables are skipped. Integer and decimal sorting fields compare as numbers,
// every other type as texts. It lives until its parent sizer goes (deletion callback) or it is
// deleted. GUI thread only.
//
// Own section (after the common one): u32 81237191, the common parent table (4 raw bytes), the
// common parent path, the sorting field, then the fields to copy (array form); an empty,
// foreign, cut or damaged section gives the defaults (no copy).
class TableContentCopy : public SpecialGuiElement {
public:
    using Row_t = CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t;

    static constexpr uint32_t VERSION = 81237191;

    struct Settings_t {
        TableId commonParentTable = Configuration::INVALID_TABLE_ID;
        RelationPath commonParentPath;
        Configuration::FieldEntry_t sortingField;
        MyArray<Configuration::FieldEntry_t> fieldsToCopy = MyArray<Configuration::FieldEntry_t>(50u);
    };

    // Registers with the parent's deletion callbacks, reads the configuration and runs the copy.
    TableContentCopy(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                     const Row_t& row, SpecialEntryType type);
    // Gives the deletion callback back to the parent sizer.
    ~TableContentCopy() override;

    // Always builds the element.
    static SpecialGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent, const Row_t& row, SpecialEntryType type);
    // The "TableContentCopy" JSON entry, or "invalid-TableContentCopy" for an unreadable own
    // section; no HTML.
    static void HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data,
                              HtmlGeneratorGeneratedData_t& generated);
    // The own section at the read position; `ok` false (and the defaults) for an empty,
    // foreign, cut or damaged one. Never raises for those.
    static Settings_t ParseSettings(const Buffer& buffer, bool& ok);
    // True when sorting value `candidate` takes the place of the `kept` one: greater or equal,
    // as numbers for integer and decimal fields (a text that is no number below every number),
    // else as texts byte by byte.
    static bool TakesPlace(const MyString& candidate, const MyString& kept, const FieldType& type);

    const Settings_t& GetSettings() const { return settings; }

    using GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    wxWindow* GetWindowPtrForParent() override { return nullptr; }
    void Cleanup() override {}
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    void OnElementChanged(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex) override {}
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;
    // "Table Content Copy" in every language.
    MyString GetDefaultName() override { return MyString("Table Content Copy"); }
    // The copy.
    void ChangeEntry() override;
    // Its deletion registration moves to the new parent sizer with it.
    void OnParentChanged(SizerElement* parent) override;

    // The parameter rows' callbacks (public for the configurator's grid).
    void OnSelectParentTableCallback(const CustomSelector::SelectionData_t& data);
    void OnSelectSortingFieldCallback(const CustomSelector::SelectionData_t& data);
    void OnSelectFieldsToCopyCallback(const CustomSelector::SelectionData_t& data);
    void OnDisplayParentTable(const CustomSelector::DisplayStringData_t& data);
    void OnDisplaySortingField(const CustomSelector::DisplayStringData_t& data);
    void OnDisplayFieldsToCopy(const CustomSelector::DisplayStringData_t& data);

private:
    void OnParentSizerDeleted(const bool& deleted);
    TableId OwnerMainTable() const;

    Settings_t settings;
    uint32_t deletionCallbackId;
    SizerElement* parentSizerElement;
};

}  // namespace ConfigurableWindow
