#pragma once

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/wrapsizer.h>

#include "ConfigurableWindow/src/Element/Sizer/BaseBoxSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/ToolkitSizerElement.h"

namespace ConfigurableWindow {

// A box-family kind that is itself its toolkit box sizer.
template <class Kind, class ToolkitSizer>
class ToolkitBoxSizer : public ToolkitSizerElement<Kind, ToolkitSizer, BaseBoxSizer> {
public:
    wxBoxSizer* GetBoxSizer() override { return this; }

protected:
    using ToolkitSizerElement<Kind, ToolkitSizer, BaseBoxSizer>::ToolkitSizerElement;
};

// The one-line sizer without a window of its own.
class BoxSizer : public ToolkitBoxSizer<BoxSizer, wxBoxSizer> {
public:
    static constexpr const char* kDefaultName = "Positionneur Box";
    static constexpr bool kLoadsWithoutWindow = false;

    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    BoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
             SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
             const DbId& windowEntry);
};

// The line sizer that wraps its children onto further lines.
class WrapSizer : public ToolkitBoxSizer<WrapSizer, wxWrapSizer> {
public:
    static constexpr const char* kDefaultName = "Positionneur Wrap";
    static constexpr bool kLoadsWithoutWindow = false;

    // Wrapping is not described: always the not-supported entry, children not visited.
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    WrapSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
              SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
              const DbId& windowEntry);
};

// A titled frame whose title is the element's name; it loads even under a parent without a
// window.
class StaticBoxSizer : public ToolkitBoxSizer<StaticBoxSizer, wxStaticBoxSizer> {
public:
    static constexpr const char* kDefaultName = "Positionneur Static Box";
    static constexpr bool kLoadsWithoutWindow = true;

    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    StaticBoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                   SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                   const DbId& windowEntry);

    void OnNameChanged(const MyString& name) override;

    using wxStaticBoxSizer::GetStaticBox;
};

}  // namespace ConfigurableWindow
