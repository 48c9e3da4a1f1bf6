#pragma once

// What the element-tree benchmarks share: a field entry kind and the common element record.
#include <cstdint>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"

namespace elementbench {

using namespace ConfigurableWindow;

inline const NormalEntryType kBenchEntry = NormalEntryType::From(-101);

// A field entry that is a text control, with a button when `withButton` is set at its
// creation; a change of its field counts.
class BenchEntry : public wxTextCtrl, public NormalGuiElement {
public:
    BenchEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row)
        : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY),
          NormalGuiElement(window, configurator, parent, row, true),
          button(withButton ? new wxButton(parent->GetWindowPtrForChildren(), wxID_ANY, "...") : nullptr)
    {
        LoadConfiguration(row.DisplayData);
    }
    static NormalGuiElement* Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent, const Row_t& row)
    {
        return new BenchEntry(window, configurator, parent, row);
    }
    using Element::GetName;
    using GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return parentSizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return this; }
    wxWindow* GetButtonPtr() override { return button; }
    void ChangeEntry() override { ++changes; }
    void OnSetDefaultSearchParameterValue(const Buffer&) override {}
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}

    static inline bool withButton = false;
    static inline uint64_t changes = 0;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}
    MyString GetDefaultName() override { return MyString("entry"); }

private:
    wxButton* button;
};

// The common record with a name, margin 2 and the label at `labelPosition`.
inline Buffer Record(const MyString& name, uint32_t labelPosition = Element::NO_LABEL)
{
    Buffer buffer(100u);
    buffer << Element::CONFIGURATION_VERSION;
    name.Serialise(buffer);
    buffer << true << uint32_t{1} << uint32_t{1} << uint32_t{2} << labelPosition << uint32_t{0};
    for (int i = 0; i < 4; ++i)
        MyString().Serialise(buffer);
    buffer << int32_t{-1} << int32_t{-1};
    for (int i = 0; i < 3; ++i)
        MyString().Serialise(buffer);
    buffer << uint32_t{1};
    return buffer;
}

}  // namespace elementbench
