#pragma once

#include <wx/window.h>

#include "ConfigurableWindow/src/Element/SizerElement.h"

namespace ConfigurableWindow {

struct HtmlGeneratorSizerElementData_t;
class HtmlGeneratorGeneratedData_t;

// An empty one-by-one window that takes up room in its parent sizer, as much as the element's
// common settings and the parent's stretch settings give it. It has no children (adding,
// removing or moving one raises "Should never be called") and no record beyond the element's.
// Its window is a child of the containing sizer's window and goes with it.
class Spacer : protected wxWindow, public SizerElement {
public:
    using Row_t = ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t;

    // Null when the object cannot be allocated.
    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    // The element's record as the generated record (an enclosing grid reads its cell span
    // there), a "spacer" object without config or children, and "<div/>".
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    // `parentWindow` must exist; `unused` has no effect.
    Spacer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
           SizerElement* parent, const DbId& id, bool unused, const Buffer& configuration, SizerType type);
    ~Spacer() override = default;

    using Element::GetName;
    using SizerElement::AddChild;
    using SizerElement::RemoveChild;

    wxWindow* GetWindowPtrForChildren() override { return this; }
    wxWindow* GetWindowPtrForParent() override { return this; }
    void Cleanup() override {}
    void OnElementChanged(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex) override {}

    void AddChild(SizerElement* child, bool reconfigure) override;
    void AddChild(GuiElement* child, bool reconfigure) override;
    void RemoveChild(SizerElement* child, bool destroy) override;
    void RemoveChild(GuiElement* child, bool destroy) override;
    void OnMoveChildUp(Element* child) override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}
    MyString GetDefaultName() override { return MyString("Espaceur"); }
};

}  // namespace ConfigurableWindow
