#pragma once

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/wrapsizer.h>

#include "ConfigurableWindow/src/Element/Sizer/BaseBoxSizer.h"

namespace ConfigurableWindow {

// The one-line sizers without a window of their own: their children live in the window of
// the sizer that contains them. Each is one object with its toolkit sizer and goes with it.
class BoxSizer : private wxBoxSizer, public BaseBoxSizer {
public:
    using Row_t = ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t;

    // Loads the row's record and builds its children only under a parent with a window.
    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    BoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
             SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
             const DbId& windowEntry);

    wxWindow* GetWindowPtrForChildren() override { return parent_sizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return nullptr; }
    wxSizer* GetSizerPtrForParent() override { return this; }
    wxBoxSizer* GetBoxSizer() override { return this; }

protected:
    MyString GetDefaultName() override { return MyString("Positionneur Box"); }
};

class WrapSizer : private wxWrapSizer, public BaseBoxSizer {
public:
    using Row_t = ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t;

    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    // Wrapping is not described: always the not-supported entry, children not visited.
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    WrapSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
              SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
              const DbId& windowEntry);

    wxWindow* GetWindowPtrForChildren() override { return parent_sizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return nullptr; }
    wxSizer* GetSizerPtrForParent() override { return this; }
    wxBoxSizer* GetBoxSizer() override { return this; }

protected:
    MyString GetDefaultName() override { return MyString("Positionneur Wrap"); }
};

// A titled frame whose title is the element's name; it loads even under a parent without a
// window.
class StaticBoxSizer : private wxStaticBoxSizer, public BaseBoxSizer {
public:
    using Row_t = ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t;

    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    StaticBoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                   SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                   const DbId& windowEntry);

    wxWindow* GetWindowPtrForChildren() override { return parent_sizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return nullptr; }
    wxSizer* GetSizerPtrForParent() override { return this; }
    wxBoxSizer* GetBoxSizer() override { return this; }
    void OnNameChanged(const MyString& name) override;

    using wxStaticBoxSizer::GetStaticBox;

protected:
    MyString GetDefaultName() override { return MyString("Positionneur Static Box"); }
};

}  // namespace ConfigurableWindow
