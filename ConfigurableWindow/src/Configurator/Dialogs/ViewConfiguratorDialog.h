#pragma once

#include <cstdint>
#include <memory>

#include <wx/treebase.h>

#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxButton;
class wxCommandEvent;
class wxGridEvent;
class wxSplitterWindow;
class wxToolBar;
class wxTreeCtrl;
class wxTreeEvent;

namespace ConfigurableWindow {
class DropTarget;
}

namespace ConfigurableWindow {

class ConfigurableWindow;
class Element;
class Grid;
class SelectedEntryWindow;

// The window layout editor: the element tree of one view, the parameters of the selected
// element and the live window being edited. Every change stays in the live window's elements
// until OK, which writes the whole tree in one window-entry transaction; a failing save is
// rolled back (nothing stored), shown, and the dialog stays open. Cancel writes nothing. In
// copy mode every element is written as a new row and the rows queued for deletion (the
// source's) are never removed. Modal, GUI thread.
class ViewConfiguratorDialog : public RegisteringDialog {
public:
    // The entry points the design dialogs register.
    static bool Create(wxWindow* parent, const WindowId& windowId, DbId& newEntryId);
    static bool Copy(wxWindow* parent, const WindowId& windowId, const DbId& sourceEntryId, DbId& newEntryId);
    static void Edit(wxWindow* parent, const WindowId& windowId, const DbId& entryId);

    ViewConfiguratorDialog(wxWindow* parent, const MyString& title, const WindowId& windowId, bool copy,
                           const DbId& entryId);
    ~ViewConfiguratorDialog() override;

    // The process-wide tool ids, in tool bar order.
    enum Tool_t : uint32_t {
        TOOL_ADD_SIZER,
        TOOL_ADD_ELEMENT,
        TOOL_ADD_TABLE_LINK,
        TOOL_ADD_SPECIAL,
        TOOL_MOVE_UP,
        TOOL_MOVE_DOWN,
        TOOL_SUPPRESS,
        TOOL_EDIT_MENU,
        TOOL_EDIT_TOOLBAR,
        TOOL_EDIT_ICON,
        TOOL_EDIT_LABEL,
        TOOL_COUNT
    };
    static int ToolId(Tool_t tool);

    wxTreeCtrl* GetTree() const { return tree; }
    Grid* GetGrid() const { return grid; }
    DropTarget* GetElementDropTarget() const { return dropTarget; }
    ConfigurableWindow* GetLiveWindow() const { return liveWindow; }
    SelectedEntryWindow* GetRoot() const;
    // The id OK stored the window entry under; DbId::NEW_ID before.
    const DbId& GetSavedEntryId() const { return savedEntryId; }
    // Whether a grid change is being applied.
    bool IsRefreshing() const { return refreshing; }

    // The element of `item`, null without one.
    Element* ElementOf(const wxTreeItemId& item) const;
    // What OK writes: the whole tree in one window-entry transaction. On failure the
    // transaction is rolled back, the deletion queues are as before and the error passes on.
    void SaveAll();

private:
    class Tree;

    void OnAddSizer(wxCommandEvent& event);
    void OnAddElement(wxCommandEvent& event);
    void OnAddTableLink(wxCommandEvent& event);
    void OnAddSpecialElement(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnSuppressElement(wxCommandEvent& event);
    void OnSelectedEltChanged(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnPropertyChanged(wxGridEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    // `accepted` tells whether an element takes the child; `add` adds it to the selected
    // element, or, when that is a GUI element (which takes none), to its sizer right after it.
    // What was added becomes the selection.
    void Add(bool (*accepted)(const Element&), void (Element::*add)());
    // Whether one more element in `sizer` would pass the bound on a sizer's children or on the
    // window's elements that a build keeps (StoredTreeWalk); the designer is then shown which.
    bool RefusedPastABound(Element& sizer);
    void MarkNodeForDeletion(Element* element);
    wxTreeItemId PerformMoveUp(const wxTreeItemId& parent, const wxTreeItemId& item, const wxTreeItemId& before);
    wxTreeItemId RestoreElement(const wxTreeItemId& parent, Element* element, const wxTreeItemId& before);
    void SaveEntry(const wxTreeItemId& item, const DbId& parentId, const DbId& windowEntryId, uint32_t position);
    void Refresh();
    // Rebuilds the parameter grid from the selected element.
    void RefreshPropertiesContent();
    // Widens the tree and grid pane (never narrows it) so that the grid shows its names'
    // column whole beside a value column.
    void GiveGridRoom();
    // Applies the grid row's `value` to the selected element, then rebuilds the grid.
    void ApplyParameter(uint32_t row, const ViewConfigurator::ParameterValue_t& value);

    wxToolBar* toolBar = nullptr;
    wxSplitterWindow* leftSplitter = nullptr;
    wxTreeCtrl* tree = nullptr;
    Grid* grid = nullptr;
    ConfigurableWindow* liveWindow = nullptr;
    wxButton* ok = nullptr;
    wxButton* cancel = nullptr;
    wxSplitterWindow* mainSplitter = nullptr;
    // The main splitter's position last asked for (the splitter reads 0 until it is laid out).
    int sashAskedFor = 0;
    DbId entryId;
    bool refreshing = false;
    bool copy;
    DbId savedEntryId;
    WindowId windowId;
    std::unique_ptr<Tree> configurator;
    DropTarget* dropTarget = nullptr;  // owned by the tree
    // The rows shown in the grid, as the selected element gave them.
    MyArray<ViewConfigurator::ParameterEntry_t> parameters;
};

}  // namespace ConfigurableWindow
