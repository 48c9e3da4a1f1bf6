/*
 * Moves an element and its sub-tree to another parent by dragging its item inside the layout
 * editor's tree. The dragged item is kept in one static value, which must be set before the
 * toolkit asks about a drop. OnDragOver, OnDrop and Move all put the question to CanDrop, so the
 * cursor shown during the drag and the final move follow the same rule. Move changes the element
 * tree first, then rebuilds the tree items to match.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/ElementDropTarget.h"

#include <wx/treectrl.h>

#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"

namespace ConfigurableWindow {

namespace {

wxTreeItemId& DraggedItem()
{
    static wxTreeItemId item;
    return item;
}

}  // namespace

Dnd::Dnd() : wxCustomDataObject(wxDataFormat(wxString("Kyl_View_Configurator")))
{
    // GTK refuses a drop whose data is empty before the target reads it: one byte stands for
    // the dragged item, which travels beside.
    const char marker = 1;
    SetData(sizeof marker, &marker);
}

DropTarget::DropTarget(wxTreeCtrl* tree) : wxDropTarget(nullptr), m_tree(tree)
{
    // wxDropTarget takes ownership of the data object, so nothing here deletes it.
    SetDataObject(new Dnd());
}

const wxTreeItemId& DropTarget::GetDraggedItem()
{
    return DraggedItem();
}

void DropTarget::SetDraggedItem(const wxTreeItemId& item)
{
    DraggedItem() = item;
}

Element* DropTarget::ElementAt(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    // The cast gives null for an item without data or with data of another kind, so callers get
    // nullptr for it, as for an invalid item.
    auto* node = dynamic_cast<ViewConfigurator::NodeData*>(m_tree->GetItemData(item));
    return node != nullptr ? node->GetElement() : nullptr;
}

bool DropTarget::CanDrop(wxCoord x, wxCoord y, wxTreeItemId& target) const
{
    const wxTreeItemId dragged = GetDraggedItem();
    Element* element = ElementAt(dragged);
    if (element == nullptr)
        return false;
    int flags = 0;
    target = m_tree->HitTest(wxPoint(x, y), flags);
    if (!target.IsOk())
        return false;
    if ((flags & (wxTREE_HITTEST_ONITEMBUTTON | wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMINDENT |
                  wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON)) == 0)
        return false;
    // Climbs from the target to the root. Where A holds B and B holds C, dragging A onto C visits
    // C, B, then A and refuses; otherwise A would end up inside its own sub-tree.
    for (wxTreeItemId up = target; up.IsOk(); up = m_tree->GetItemParent(up))
        if (up == dragged)
            return false;
    if (target == m_tree->GetItemParent(dragged))
        return false;
    Element* host = ElementAt(target);
    if (host == nullptr)
        return false;
    // A sizer at the bound on its children would lose the moved element at the next opening.
    if (host->GetNbChildren() >= StoredTreeWalk::kMaxChildren)
        return false;
    // The host is asked a different question for each kind of element: any type but 0 needs room
    // for a GUI child, while type 0 is treated as a sizer, with or without a window for its
    // parent.
    if (element->GetType() != 0)
        return host->CanHaveGuiChildren();
    if (element->GetWindowPtrForParent() != nullptr)
        return host->CanHaveSizerChildrenWithWindow();
    return host->CanHaveSizerChildrenWithSizer();
}

wxDragResult DropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult)
{
    wxTreeItemId target;
    return CanDrop(x, y, target) ? wxDragMove : wxDragNone;
}

bool DropTarget::OnDrop(wxCoord x, wxCoord y)
{
    wxTreeItemId target;
    return CanDrop(x, y, target);
}

wxDragResult DropTarget::OnData(wxCoord x, wxCoord y, wxDragResult)
{
    // Fetches the dropped data into the Dnd object; its content is not read, as Move takes the
    // item from GetDraggedItem.
    GetData();
    return Move(x, y);
}

wxDragResult DropTarget::Move(wxCoord x, wxCoord y)
{
    wxTreeItemId target;
    // Asked again here because this call also finds the target, and Move is public and can be
    // called without OnDrop before it.
    if (!CanDrop(x, y, target))
        return wxDragNone;
    const wxTreeItemId dragged = GetDraggedItem();
    Element* element = ElementAt(dragged);
    // The elements are moved while the dragged item still exists, since both the element and its
    // old parent are found through that item.
    ElementAt(m_tree->GetItemParent(dragged))->RemoveChild(element, false);
    ElementAt(target)->ReparentChild(element);
    // The tree deletes the item data together with the items, so AppendElement must give every
    // moved element a fresh node.
    m_tree->Delete(dragged);
    const wxTreeItemId moved = AppendElement(target, element);
    m_tree->EnsureVisible(moved);
    return wxDragMove;
}

wxTreeItemId DropTarget::AppendElement(const wxTreeItemId& parent, Element* element)
{
    // The tree owns the node once it is appended, while the element keeps a pointer to it; both
    // links are renewed together.
    auto* node = new ViewConfigurator::NodeData(element);
    element->SetNodeData(node);
    const wxTreeItemId item = m_tree->AppendItem(parent, wxString(element->GetName()), -1, -1, node);
    // Children follow in index order, each with its own sub-tree, so the items mirror the order of
    // the elements. An element without children ends the recursion.
    for (uint32_t c = 0; c < element->GetNbChildren(); ++c)
        AppendElement(item, element->GetChild(c));
    return item;
}

}  // namespace ConfigurableWindow
