#pragma once

#include <cstdint>

#include <wx/event.h>
#include <wx/panel.h>

#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ThumbGridLayout.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/wxWidgets/Widgets/Controls/WebViewLibrary.h"
#include "Utilities/wxWidgets/Widgets/Controls/WebViewPress.h"

class wxGridSizer;
class wxScrollBar;
class wxScrolledWindow;
class wxScrollEvent;
class wxSizeEvent;

namespace ConfigurableWindow {

class ConfigurableWindow;
class SelectedEntryWindow;

// The thumbnail view of a result list: each found record as a small configured window (the
// result window type chosen by the designer) in a grid filling the visible area, with a
// vertical scroll bar moving one grid row at a time. A left click anywhere on a thumbnail
// selects its record through the owner's OnItemSelected.
//
// Children are pooled: the view never holds more thumbnails than the largest grid it laid out,
// and scrolling or resizing switches existing windows to other records (ChangeEntry). Every
// thumbnail is assumed to have the best size of the first one made. `owner` must outlive the
// view. GUI thread only.
class ThumbResultBaseElement : public wxPanel, public ListResultInterface::ResultCollection {
public:
    // Version word of the view's configuration section.
    static constexpr uint32_t CONFIGURATION_VERSION = 812301;

    // One thumbnail: a configured window, or an empty placeholder panel when there is no result
    // window or it cannot be built.
    class Child {
    public:
        // The user data of a thumbnail's click bindings: the child's number in creation order.
        class ChildReference : public wxObject {
        public:
            explicit ChildReference(uint32_t number) : number(number) {}
            uint32_t number;
        };

        wxWindow* GetWindow() const;

        ConfigurableWindow* configuredWindow = nullptr;
        wxPanel* placeholder = nullptr;
    };

    ThumbResultBaseElement(wxWindow* parent, ListResultInterface& owner);
    // Unbinds the handlers and cleans every thumbnail's configured window up; the windows
    // themselves go with the panel.
    ~ThumbResultBaseElement() override;
    ThumbResultBaseElement(const ThumbResultBaseElement&) = delete;
    ThumbResultBaseElement& operator=(const ThumbResultBaseElement&) = delete;

    // The view factory of the search result element: the window and both flags are not used.
    static ListResultInterface::ResultCollection* Instanciate(ListResultInterface& owner, SelectedEntryWindow* window,
                                                              wxWindow* parent, bool flag1, bool flag2);

    // --- ResultCollection ------------------------------------------------------------------
    // Thumbnails have no pop-up menu and do not follow field changes of a shown record.
    void AssignMenu(const ListResultInterface::Menu&) override {}
    void RefreshElement(const ConfigurableWindowDataAccess::CallbackData_t&) override {}
    bool ElementIsHandled(const DbId& id) const override;
    // A new search from the first result, then the layout pass.
    void RefreshContent() override;
    // The "Fenetre de resultat" choice: "<aucun>", the table's non-search window types,
    // "<nouveau>".
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void SaveConfiguration(Buffer& buffer) override;
    // An exhausted buffer or an unknown version word gives no result window.
    void LoadConfiguration(const Buffer& buffer) override;
    void PopupMenu(wxMenu*) override {}
    wxEvtHandler* GetEventHandler() override { return static_cast<wxPanel*>(this); }
    wxWindow* GetWindowPtr() override { return this; }
    void GetMultipleSelection(MyArray<DbId>&) override {}
    void AppendSearchResults(SearchCriterions&) override {}

    // The layout pass: fits the grid to the scrolled area from the current first result.
    void OnResize();

    // Binds the left-button-down of `window` and of every window below it, as they are now, to
    // `handler` with a ChildReference of `number`; the binding's event is not skipped by the
    // view, so the controls of a thumbnail never see the press. A web view's presses are taken
    // from WebKit's own window, which the toolkit does not watch.
    template <class Sink>
    static void BindClicks(wxWindow* window, void (Sink::*handler)(wxMouseEvent&), Sink* sink, uint32_t number)
    {
        window->Bind(wxEVT_LEFT_DOWN, handler, sink, wxID_ANY, wxID_ANY, new Child::ChildReference(number));
        if (WebViewLibrary::IsWebView(window))
            ForwardWebViewPresses(window);
        for (wxWindow* below : window->GetChildren())
            BindClicks(below, handler, sink, number);
    }

    // --- what tests read ----------------------------------------------------------------------
    const MyArray<Child*>& GetDisplayedChildren() const { return displayedChildren; }
    const MyArray<Child*>& GetAllChildren() const { return allChildren; }
    int32_t GetFirst() const { return first; }
    WindowId GetResultWindow() const { return resultWindow; }
    wxScrollBar* GetScrollBar() const { return scrollBar; }
    wxScrolledWindow* GetScrolledWindow() const { return scrolledWindow; }
    wxGridSizer* GetGrid() const { return grid; }

private:
    void CreateNewChild();
    // The last spare child, made first when there is none; it leaves the spare list.
    Child* TakeSpareChild();
    // Shows `child` on result `row`.
    void ShowChild(Child* child, uint32_t row);
    void HideChild(Child* child);
    void ReleaseDisplayedChildren();
    void ResetScrollBar();
    void FitContainer();
    thumbgrid::Extent ElementSize() const;
    thumbgrid::Extent AvailableSize() const;

    void OnScrolledWindowSize(wxSizeEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnChildClicked(wxMouseEvent& event);

    wxScrolledWindow* scrolledWindow;
    wxPanel* container;
    wxGridSizer* grid;
    wxScrollBar* scrollBar;
    MyArray<Child*> displayedChildren;
    MyArray<Child*> spareChildren;
    MyArray<Child*> allChildren;
    MyArray<DbId> resultIds;
    int32_t first = 0;
    MyArray<WindowId> windowChoices;
    MyArray<wxString> windowLabels;
    WindowId resultWindow = WindowId::Zero();
};

}  // namespace ConfigurableWindow
