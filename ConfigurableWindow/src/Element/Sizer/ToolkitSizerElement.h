#pragma once

#include <new>
#include <utility>

#include <wx/sizer.h>

#include "ConfigurableWindow/src/Element/Sizer/BaseSizer.h"

namespace ConfigurableWindow {

// A sizer kind that is itself its toolkit sizer: element and toolkit sizer are one object and
// go together. Its children live in the window of the sizer that contains it.
//
// Kind (the concrete class) provides `kDefaultName` and `kLoadsWithoutWindow`, and a public
// constructor (window, configurator, parent window, parent, id, type, unused flag, record,
// window entry) that forwards to this one. SizerBase is the kind's family (its record,
// parameters and layout), built from (window, configurator, parent window, parent, id, type,
// flag).
template <class Kind, class ToolkitSizer, class SizerBase>
class ToolkitSizerElement : protected ToolkitSizer, public SizerBase {
public:
    using Row_t = ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t;

    // The kind's registered instanciator: null when the object cannot be allocated.
    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type)
    {
        return new (std::nothrow) Kind(window, configurator, parent->GetWindowPtrForChildren(), parent, row.Id, type,
                                       true, row.DisplayData, row.WindowEntryID);
    }

    wxWindow* GetWindowPtrForChildren() override { return this->parent_sizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return nullptr; }
    wxSizer* GetSizerPtrForParent() override { return this; }

protected:
    // Loads `configuration` and builds the children of the row in `windowEntry` under a parent
    // with a window (under any parent when the kind loads without one). The trailing arguments
    // make the toolkit sizer.
    template <class... ToolkitArgs>
    ToolkitSizerElement(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                        SizerElement* parent, const DbId& id, SizerType type, const Buffer& configuration,
                        const DbId& windowEntry, ToolkitArgs&&... toolkitArgs)
        : ToolkitSizer(std::forward<ToolkitArgs>(toolkitArgs)...),
          SizerBase(window, configurator, parentWindow, parent, id, type, true)
    {
        if (parentWindow != nullptr || Kind::kLoadsWithoutWindow) {
            this->LoadConfiguration(configuration);
            this->CreateChildren(parentWindow, windowEntry, this->handledId);
        }
    }

    MyString GetDefaultName() override { return MyString("%s", Kind::kDefaultName); }
};

}  // namespace ConfigurableWindow
