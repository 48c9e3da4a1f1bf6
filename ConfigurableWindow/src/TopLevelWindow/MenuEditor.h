#pragma once

#include <cstdint>

#include <wx/treebase.h>

#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"

class wxCommandEvent;
class wxTreeCtrl;

namespace ConfigurableWindow {

// The modal editor of a configured window's menu tree ("MenuEditorDlg"): a tree control under
// a tool bar that adds sub-menus, actions and spacers, moves and removes entries, and copies
// or pastes the whole tree through the clipboard as Base64 text. It works on a copy, rebuilt
// into the tree control after every change; the caller's Buffer changes only on OK.
class MenuEditor : public EditorDialog {
public:
    // The item data of a tree item: the node that holds the entry and the entry's index there.
    class NodeData : public wxTreeItemData {
    public:
        static NodeData* Get(MenuAndToolBar::MenuEntry* parent, uint32_t index) { return new NodeData(parent, index); }
        NodeData(const NodeData&) = default;
        NodeData(NodeData&&) = default;

        MenuAndToolBar::MenuEntry* parent;
        uint32_t index;

    private:
        NodeData(MenuAndToolBar::MenuEntry* parent, uint32_t index) : parent(parent), index(index) {}
    };

    // Shows the editor on the stored menu tree in `menu` (an unreadable one opens empty); on
    // OK `menu` holds the edited tree's stored form and the result is true.
    static bool Edit(wxWindow* parent, Buffer& menu);

    // The tools' ids, fixed at program start.
    static const int ID_ADD_SUBMENU;
    static const int ID_ADD_ACTION;
    static const int ID_ADD_SPACER;
    static const int ID_UP;
    static const int ID_DOWN;
    static const int ID_SUPPRESS;
    static const int ID_COPY;
    static const int ID_PASTE;

    MenuEditor(wxWindow* parent, const Buffer& menu);
    ~MenuEditor() override;

    wxTreeCtrl* GetTree() const { return m_tree; }
    const MenuAndToolBar::MenuEntry& GetEditedMenu() const { return m_menu; }

private:
    void AppendChildren(const wxTreeItemId& item, MenuAndToolBar::MenuEntry* node);
    NodeData* GetSelection() const;
    MenuAndToolBar::MenuEntry& Target();
    void ReconstructContent();

    void OnAddSubMenu(wxCommandEvent& event);
    void OnAddAction(wxCommandEvent& event);
    void OnAddSpacer(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnSuppress(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);

    wxTreeCtrl* m_tree = nullptr;
    MenuAndToolBar::MenuEntry m_menu;
};

}  // namespace ConfigurableWindow
