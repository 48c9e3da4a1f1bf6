#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/treectrl.h>

// Shared by the editor tests.
namespace editortest {

// Sends the tool `id`'s event to `dialog`, as a click on the tool does.
inline void Tool(wxDialog* dialog, int id)
{
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(event);
}

// The texts of `item`'s subtree, children in brackets.
inline std::string Describe(const wxTreeCtrl* tree, const wxTreeItemId& item)
{
    std::string text = tree->GetItemText(item).ToStdString();
    wxTreeItemIdValue cookie;
    std::string children;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        children += (children.empty() ? "" : ", ") + Describe(tree, child);
    return children.empty() ? text : text + "[" + children + "]";
}

// The item whose text is `text`, searched depth first under `item`.
inline wxTreeItemId Find(const wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& text)
{
    if (tree->GetItemText(item).ToStdString() == text)
        return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie)) {
        const wxTreeItemId found = Find(tree, child, text);
        if (found.IsOk())
            return found;
    }
    return wxTreeItemId();
}

}  // namespace editortest
