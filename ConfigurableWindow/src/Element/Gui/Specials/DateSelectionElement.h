#pragma once

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "Utilities/wxWidgets/Widgets/Panels/Agenda/DateSelection.h"

namespace ConfigurableWindow {

struct HtmlGeneratorSpecialGuiElementData_t;
struct HtmlGeneratorGeneratedData_t;

// A month-calendar panel (plain calendars, no agenda data) that hands dates to the designer's
// "Date Changed Script": today's once the top-level window is initialised, then each date the
// user picks, as selected_date ("%02d-%02d-%04d": day, month, year). It reads and writes no
// field and adds no search criterion; an empty script takes no interpreter. GUI thread only.
//
// Own section (after the common one): u32 712391, then the script in MyString's form; an
// empty, foreign, cut or damaged section gives an empty script.
class DateSelection : public ::DateSelection, public SpecialGuiElement {
public:
    using Row_t = CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t;

    static constexpr uint32_t VERSION = 712391;

    DateSelection(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                  bool isGuiElement, const Row_t& row, SpecialEntryType type);

    // Always builds the element.
    static SpecialGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent, const Row_t& row, SpecialEntryType type);
    // The not-supported JSON entry and paragraph.
    static void HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data,
                              HtmlGeneratorGeneratedData_t& generated);
    // The script of the own section at the read position; empty for an empty, foreign, cut or
    // damaged section. Never raises for those.
    static MyString ParseScript(const Buffer& buffer);

    const MyString& GetScript() const { return script; }

    using Element::GetName;
    using GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    wxWindow* GetWindowPtrForParent() override { return this; }
    void OnTopLevelWindowInitialised() override;
    void Cleanup() override {}
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    void ChangeEntry(const RelationPath&, TableId) override {}
    void OnElementChanged(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex) override {}
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;
    // "Selecteur de date" in every language.
    MyString GetDefaultName() override { return MyString("Selecteur de date"); }
    void ChangeEntry() override {}

private:
    // The panel's pick notification: `data` is its DatePick_t, `self` this element.
    static void OnPick(void* data, void* self);
    void OnDateChanged(const MyDate& date);

    MyString script;
};

}  // namespace ConfigurableWindow
