/*
 * Edits a private copy of a stored menu tree in a modal dialog and mirrors it in a tree control.
 * The editing handlers find their node through the selected item's data, change `m_menu`, then
 * have the whole control rebuilt, because items hold a raw parent pointer and an index that an
 * edit can make stale. The caller's Buffer is written after the dialog closes with OK. Copy and
 * paste carry the same stored form as Base64 text.
 */
#include "ConfigurableWindow/src/TopLevelWindow/MenuEditor.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/treectrl.h>

#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "Utilities/Base64.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

using MenuAndToolBar::MenuEntry;

const int MenuEditor::ID_ADD_SUBMENU = wxNewId();
const int MenuEditor::ID_ADD_ACTION = wxNewId();
const int MenuEditor::ID_ADD_SPACER = wxNewId();
const int MenuEditor::ID_UP = wxNewId();
const int MenuEditor::ID_DOWN = wxNewId();
const int MenuEditor::ID_SUPPRESS = wxNewId();
const int MenuEditor::ID_COPY = wxNewId();
const int MenuEditor::ID_PASTE = wxNewId();

bool MenuEditor::Edit(wxWindow* parent, Buffer& menu)
{
    MenuEditor editor(parent, menu);
    if (editor.ShowModal() != wxID_OK)
        return false;
    menu = editor.m_menu.Serialise();
    return true;
}

MenuEditor::MenuEditor(wxWindow* parent, const Buffer& menu) : EditorDialog(parent, "Edition du menu", "MenuEditorDlg")
{
    // Deserialise starts at the read position, so a Buffer that was read before must be rewound
    // first.
    menu.ResetSeekPosition();
    m_menu = MenuEntry::Deserialise(menu);
    m_tree = new wxTreeCtrl(panel, wxID_ANY);
    LayOut({{ID_ADD_SUBMENU, wxART_NEW_DIR, 22, "tool", "Ajouter un sous-menu"},
            {ID_ADD_ACTION, wxART_EXECUTABLE_FILE, 22, "tool", "Ajouter une action"},
            {ID_ADD_SPACER, wxART_MINUS, 22, "tool", "Ajouter un espaceur"},
            {0, {}, 0},
            {ID_UP, wxART_GO_UP, 16, "tool", "Monter"},
            {ID_DOWN, wxART_GO_DOWN, 16, "tool", "Descendre"},
            {0, {}, 0},
            {ID_SUPPRESS, wxART_DELETE, 16, "tool", "Supprimer"},
            {0, {}, 0},
            {ID_COPY, wxART_COPY, 16, "tool", "Copier le menu"},
            {ID_PASTE, wxART_PASTE, 16, "tool", "Coller le menu"}},
           m_tree, wxEXPAND | wxALL);
    Bind(wxEVT_TOOL, &MenuEditor::OnAddSubMenu, this, ID_ADD_SUBMENU);
    Bind(wxEVT_TOOL, &MenuEditor::OnAddAction, this, ID_ADD_ACTION);
    Bind(wxEVT_TOOL, &MenuEditor::OnAddSpacer, this, ID_ADD_SPACER);
    Bind(wxEVT_TOOL, &MenuEditor::OnUp, this, ID_UP);
    Bind(wxEVT_TOOL, &MenuEditor::OnDown, this, ID_DOWN);
    Bind(wxEVT_TOOL, &MenuEditor::OnSuppress, this, ID_SUPPRESS);
    Bind(wxEVT_TOOL, &MenuEditor::OnCopy, this, ID_COPY);
    Bind(wxEVT_TOOL, &MenuEditor::OnPaste, this, ID_PASTE);
    ReconstructContent();
}

MenuEditor::~MenuEditor()
{
    // The items point into the edited tree: they go first.
    m_tree->DeleteAllItems();
}

void MenuEditor::ReconstructContent()
{
    // Deleting the items also frees their NodeData, so a handler must not use its `data` pointer
    // after this call.
    m_tree->DeleteAllItems();
    // The root gets no item data: when it is the selection, GetSelection gives null and Target
    // falls back to `m_menu`.
    const wxTreeItemId root = m_tree->AddRoot("Menu");
    AppendChildren(root, &m_menu);
    m_tree->ExpandAll();
    // The toolkit's own tree makes a new root its current item: no entry stays selected.
    m_tree->UnselectAll();
}

void MenuEditor::AppendChildren(const wxTreeItemId& item, MenuEntry* node)
{
    for (uint32_t i = 0; i < node->GetChildCount(); ++i) {
        MenuEntry& child = node->GetChild(i);
        // The recorded index counts all children, including one of unknown kind that gets no item.
        // With an action, an unknown node and a spacer, the two items shown carry indexes 0 and 2.
        switch (child.GetKind()) {
        case MenuEntry::SubMenuKind: {
            const wxTreeItemId sub = m_tree->AppendItem(item, MyString("Sous-Menu : %s", child.GetLabel().GetCString()),
                                                        -1, -1, NodeData::Get(node, i));
            AppendChildren(sub, &child);
            break;
        }
        case MenuEntry::SpacerKind:
            m_tree->AppendItem(item, "Espaceur", -1, -1, NodeData::Get(node, i));
            break;
        case MenuEntry::ActionKind:
            m_tree->AppendItem(item, MyString("Action : %s", child.GetLabel().GetCString()), -1, -1,
                               NodeData::Get(node, i));
            break;
        default:
            break;
        }
    }
}

MenuEditor::NodeData* MenuEditor::GetSelection() const
{
    const wxTreeItemId selected = m_tree->GetSelection();
    if (!selected.IsOk())
        return nullptr;
    return static_cast<NodeData*>(m_tree->GetItemData(selected));
}

MenuEntry& MenuEditor::Target()
{
    NodeData* data = GetSelection();
    // A new child goes into the selected entry itself, not beside it; without an entry selected it
    // goes to the top level.
    return data != nullptr ? data->parent->GetChild(data->index) : m_menu;
}

void MenuEditor::OnAddSubMenu(wxCommandEvent&)
{
    Target().AddSubMenu(this);
    ReconstructContent();
}

void MenuEditor::OnAddAction(wxCommandEvent&)
{
    Target().AddAction(this);
    ReconstructContent();
}

void MenuEditor::OnAddSpacer(wxCommandEvent&)
{
    Target().AddSpacer();
    ReconstructContent();
}

void MenuEditor::OnUp(wxCommandEvent&)
{
    NodeData* data = GetSelection();
    if (data == nullptr)
        return;
    if (data->index != 0) {
        // Copied by value first, since RemoveChild destroys the stored node. With index 2, the
        // entry is removed and inserted at 1, and the former entry 1 becomes entry 2.
        const MenuEntry moved = data->parent->GetChild(data->index);
        data->parent->RemoveChild(data->index);
        data->parent->InsertChild(moved, data->index - 1);
    }
    ReconstructContent();
}

void MenuEditor::OnDown(wxCommandEvent&)
{
    NodeData* data = GetSelection();
    if (data == nullptr)
        return;
    // Moves the following sibling up past the selected entry. With index 1 of 3, child 2 is
    // removed and inserted at 1, which leaves the selected entry at 2; the last entry has no
    // follower and stays.
    if (data->index + 1 < data->parent->GetChildCount()) {
        const MenuEntry moved = data->parent->GetChild(data->index + 1);
        data->parent->RemoveChild(data->index + 1);
        data->parent->InsertChild(moved, data->index);
    }
    ReconstructContent();
}

void MenuEditor::OnSuppress(wxCommandEvent&)
{
    NodeData* data = GetSelection();
    if (data == nullptr)
        return;
    data->parent->RemoveChild(data->index);
    ReconstructContent();
}

void MenuEditor::OnCopy(wxCommandEvent&)
{
    wxClipboardLocker clipboard;
    if (!clipboard)
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(Base64::Encode(m_menu.Serialise())));
}

void MenuEditor::OnPaste(wxCommandEvent&)
{
    wxClipboardLocker clipboard;
    if (!clipboard || !wxTheClipboard->IsSupported(wxDF_TEXT))
        return;
    wxTextDataObject text;
    if (!wxTheClipboard->GetData(text))
        return;
    try {
        const Buffer form = Base64::Decode(MyString(text.GetText()));
        // Text that is not a copied menu leaves the edited one as it is.
        if (!MenuAndToolBar::ActionHandlerManager::ReadOpeningWord(form))
            return;
        // Deserialise checks the opening word itself and so needs the form from its start again.
        form.ResetSeekPosition();
        // The form is read completely before the old children are replaced, so an error raised
        // while reading leaves the tree and its items matched. Paste replaces the whole tree,
        // whatever is selected.
        m_menu.CopyChildren(MenuEntry::Deserialise(form));
    } catch (const DeserialiseError&) {
        return;
    } catch (const Buffer::InvalidIndex&) {
        return;
    }
    ReconstructContent();
}

}  // namespace ConfigurableWindow
