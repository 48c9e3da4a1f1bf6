#pragma once

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/treebase.h>

class wxTreeCtrl;

namespace ConfigurableWindow {

class Element;

// The dragged data of the layout editor's tree: a format of its own and a one-byte marker
// (the toolkit drops nothing without data); the dragged item travels in DropTarget's
// process-wide value.
class Dnd : public wxCustomDataObject {
public:
    Dnd();
    ~Dnd() override = default;
};

// Accepts an element dragged inside the layout editor's tree where the element tree takes
// that kind of child, and moves it (with its sub-tree) there, in memory only until the
// editor's OK. GUI thread.
class DropTarget : public wxDropTarget {
public:
    explicit DropTarget(wxTreeCtrl* tree);  // not owned; must outlive the target

    // The item being dragged: set when a drag starts, kept until the next.
    static const wxTreeItemId& GetDraggedItem();
    static void SetDraggedItem(const wxTreeItemId& item);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    // Whether the dragged item may be dropped on the item at (x, y) (tree coordinates); the
    // item under the point, if any, goes to `target`. Refused: a point beside the items or
    // right of a label, the dragged item itself, its sub-tree, its current parent, an item
    // whose element does not take that kind of child, or holds as many children as a sizer
    // keeps (StoredTreeWalk::kMaxChildren).
    bool CanDrop(wxCoord x, wxCoord y, wxTreeItemId& target) const;
    // Moves the dragged element under the element at (x, y) when CanDrop holds: detached
    // from its parent, re-parented, its items re-created as the target's last children.
    // wxDragMove when moved, else wxDragNone.
    wxDragResult Move(wxCoord x, wxCoord y);
    // Re-creates the items of `element`'s sub-tree under `parent`; returns the new item.
    wxTreeItemId AppendElement(const wxTreeItemId& parent, Element* element);

private:
    Element* ElementAt(const wxTreeItemId& item) const;

    wxTreeCtrl* m_tree;
};

}  // namespace ConfigurableWindow
