#pragma once

#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Element/Sizer/BaseBoxSizer.h"

namespace ConfigurableWindow {

// A vertical box sizer that owns a scrolled panel of its own: the root of every configured
// window (the selected-entry window derives from it) and a sizer kind a designer may place.
// Without a parent window no panel exists, and Cleanup deletes the object.
class NormalSizer : public wxScrolledWindow, public BaseBoxSizer {
public:
    using Row_t = ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t;

    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    ~NormalSizer() override;

    // The names both bases declare: the element's are meant here.
    using Element::GetName;
    using BaseSizer::AddChild;
    using BaseSizer::RemoveChild;

    // Scrolling in both directions, 5 pixels a step.
    void ActivateScrolling();

    wxWindow* GetWindowPtrForChildren() override { return window_created ? this : nullptr; }
    wxWindow* GetWindowPtrForParent() override { return window_created ? this : nullptr; }
    void Cleanup() override;
    // Frozen while the box sizer is emptied and filled again.
    void ReconfigureSizer(bool layout) override;
    wxBoxSizer* GetBoxSizer() override { return box_sizer; }
    bool IsWindowCreated() const { return window_created; }

protected:
    NormalSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                SizerElement* parent, const DbId& id, SizerType type, bool tabTraversal);

    // Once scrolling, the toolkit gives a scrolled panel only its scroll bars as best size, so
    // a window fitted to it would cut what it shows: its content's size is asked instead, within
    // the display's client area, beyond which it scrolls.
    wxSize DoGetBestSize() const override;

    // Loads `configuration` and builds the children of `sizer` in the window entry.
    void Create(const DbId& windowEntry, const DbId& sizer, const Buffer& configuration);

    MyString GetDefaultName() override { return MyString("Positionneur"); }

    wxBoxSizer* box_sizer;
    bool window_created;
};

}  // namespace ConfigurableWindow
