#pragma once

#include <utility>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/wrapsizer.h>

#include "ConfigurableWindow/src/Element/Sizer/BaseBoxSizer.h"

namespace ConfigurableWindow {

// A box-family sizer that is itself its toolkit sizer: element and toolkit sizer are one object
// and go together. Its children live in the window of the sizer that contains it.
template <class ToolkitSizer>
class ToolkitBoxSizer : protected ToolkitSizer, public BaseBoxSizer {
public:
    using Row_t = ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t;

    wxWindow* GetWindowPtrForChildren() override { return parent_sizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return nullptr; }
    wxSizer* GetSizerPtrForParent() override { return this; }
    wxBoxSizer* GetBoxSizer() override { return this; }

protected:
    // The trailing arguments make the toolkit sizer.
    template <class... ToolkitArgs>
    ToolkitBoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                    SizerElement* parent, const DbId& id, SizerType type, ToolkitArgs&&... toolkitArgs)
        : ToolkitSizer(std::forward<ToolkitArgs>(toolkitArgs)...),
          BaseBoxSizer(window, configurator, parentWindow, parent, id, type, true)
    {
    }
};

// The one-line sizer without a window of its own.
class BoxSizer : public ToolkitBoxSizer<wxBoxSizer> {
public:
    // Loads the row's record and builds its children only under a parent with a window.
    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    BoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
             SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
             const DbId& windowEntry);

protected:
    MyString GetDefaultName() override { return MyString("Positionneur Box"); }
};

// The line sizer that wraps its children onto further lines.
class WrapSizer : public ToolkitBoxSizer<wxWrapSizer> {
public:
    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    // Wrapping is not described: always the not-supported entry, children not visited.
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    WrapSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
              SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
              const DbId& windowEntry);

protected:
    MyString GetDefaultName() override { return MyString("Positionneur Wrap"); }
};

// A titled frame whose title is the element's name; it loads even under a parent without a
// window.
class StaticBoxSizer : public ToolkitBoxSizer<wxStaticBoxSizer> {
public:
    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    StaticBoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                   SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                   const DbId& windowEntry);

    void OnNameChanged(const MyString& name) override;

    using wxStaticBoxSizer::GetStaticBox;

protected:
    MyString GetDefaultName() override { return MyString("Positionneur Static Box"); }
};

}  // namespace ConfigurableWindow
