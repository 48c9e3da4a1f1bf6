/*
 * Edits the layout of one window on a live instance of it, beside a tree of its elements and a
 * grid of the selected element's parameters. A structural change is made both in the elements and
 * in the tree control, whose nodes are re-created when an element moves; Refresh then measures and
 * lays out the preview again. A grid edit goes to the selected element, and the grid is refilled
 * from what the element then reports. OK walks the tree control and writes the window, its
 * elements and the queued deletions in one transaction; Cancel only ends the dialog.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/ViewConfiguratorDialog.h"

#include <algorithm>
#include <array>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ElementDropTarget.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ParameterGrid.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

// The elements' view of the tree: the layer's node keeping, with names shown through the node
// an element holds now (the editor re-creates nodes when it moves an element).
class ViewConfiguratorDialog::Tree : public ViewConfigurator {
public:
    using ViewConfigurator::ViewConfigurator;

    // Item ids die when a node is deleted, so the id is read from the element at each call and
    // never kept. An element with no node, or with one whose id is not set, is left to the base
    // class.
    void ReloadElemenName(Element* element, const MyString& name) override
    {
        if (element != nullptr && element->GetNodeData() != nullptr && element->GetNodeData()->GetId().IsOk())
            GetTree()->SetItemText(element->GetNodeData()->GetId(), wxString(name));
        else
            ViewConfigurator::ReloadElemenName(element, name);
    }
};

namespace {

// The tree and grid pane's width when nothing wider is asked for.
constexpr int kDefaultSash = 411;
// The tree's height above the grid when none is stored.
constexpr int kDefaultTreeHeight = 150;

// The editor's size with no stored geometry: as tall as the display's work area allows, less
// the window manager's title bar, so that the grid shows every parameter of the longest
// elements (a result list's, a tabbed search's) without scrolling; wide enough for the grid
// beside a preview.
wxSize DefaultEditorSize(const wxWindow* parent)
{
    constexpr int kWidest = 1200;
    constexpr int kTallest = 1000;
    constexpr int kTitleBarRoom = 48;
    const wxRect area = wxDisplay(parent).GetClientArea();
    // A work area of 1366 x 728 gives 1200 x 680, and one of 1920 x 1040 gives 1200 x 992; from a
    // height of 1048 on, the limit of 1000 applies.
    return wxSize(std::min(kWidest, area.width), std::min(kTallest, area.height - kTitleBarRoom));
}

const char* const kAddTitle = "Ajout d'un element";
const char* const kMoveTitle = "Deplacement d'un element";
const char* const kSuppressTitle = "Suppression d'un element";
const char* const kNoSelection = "Aucun element n'est selectionne !\n\nVeuillez selectionner un element !";

// Every element below `element`, as the window's walk counts them when it builds.
uint32_t ElementsBelow(Element& element)
{
    // The element itself is not counted: a sizer holding two fields gives 2, and an element
    // holding only that sizer gives 1 + 2 = 3.
    uint32_t count = 0;
    for (uint32_t c = 0; c < element.GetNbChildren(); ++c)
        count += 1 + ElementsBelow(*element.GetChild(c));
    return count;
}

// Window id 12 gives "ViewConfiguratorDlg_12". The base class receives this name and both sash
// positions are stored under it, so the editor of each window keeps its own.
MyString LayoutSection(const WindowId& windowId)
{
    return MyString("ViewConfiguratorDlg_%d", static_cast<int>(windowId.Val()));
}

// Either ability is enough. Add receives this test, or TakesGui, together with the matching
// Element method, so the two must be paired correctly by the caller.
bool TakesSizer(const Element& element)
{
    return element.CanHaveSizerChildrenWithSizer() || element.CanHaveSizerChildrenWithWindow();
}

bool TakesGui(const Element& element)
{
    return element.CanHaveGuiChildren();
}

// Drops the sizes measured before a change in `window` and every window below it that holds
// others: what they hold changed. A control's own measure stays: the toolkit measures an entry
// already laid out taller than it first did, so each new measure would let it grow.
void ForgetBestSizes(wxWindow& window)
{
    if (window.GetSizer() == nullptr && window.GetChildren().empty())
        return;
    window.InvalidateBestSize();
    // Top-level children, such as dialogs, have a size of their own and take no place in the
    // preview.
    for (wxWindow* child : window.GetChildren())
        if (!child->IsTopLevel())
            ForgetBestSizes(*child);
}

// Lays the preview out from the top, so that every window has its new size before its own
// children are placed in it (a window whose size did not change would keep its old layout).
void LayOutDown(wxWindow& window)
{
    if (wxSizer* sizer = window.GetSizer()) {
        // FitInside updates the scrolled window's virtual size; Layout alone would place the
        // children but leave the scrolling range as it was.
        if (dynamic_cast<wxScrolledWindow*>(&window) != nullptr)
            sizer->FitInside(&window);
        window.Layout();
    }
    for (wxWindow* child : window.GetChildren())
        if (!child->IsTopLevel())
            LayOutDown(*child);
}

// The common end of Create and Copy. The id is read only after OK, when SaveAll has set it; any
// other ending writes INVALID_ID, so the caller's variable is set on both paths.
bool RunNew(ViewConfiguratorDialog& dialog, DbId& newEntryId)
{
    if (dialog.ShowModal() == wxID_OK) {
        newEntryId = dialog.GetSavedEntryId();
        return true;
    }
    newEntryId = DbId(DbId::INVALID_ID);
    return false;
}

}  // namespace

int ViewConfiguratorDialog::ToolId(Tool_t tool)
{
    // The lambda runs once, on the first call. Every later dialog gets the same ids, which the
    // toolbar and the Bind calls must share.
    static const std::array<int, TOOL_COUNT> ids = [] {
        std::array<int, TOOL_COUNT> made{};
        for (int& id : made)
            id = wxWindow::NewControlId();
        return made;
    }();
    // `at` raises std::out_of_range for a value that is no tool, TOOL_COUNT included.
    return ids.at(tool);
}

bool ViewConfiguratorDialog::Create(wxWindow* parent, const WindowId& windowId, DbId& newEntryId)
{
    ViewConfiguratorDialog dialog(parent, MyString("%s", KYL_GET_TRANSLATION("Creation d'une nouvelle fenetre")),
                                  windowId, false, DbId(DbId::NEW_ID));
    return RunNew(dialog, newEntryId);
}

bool ViewConfiguratorDialog::Copy(wxWindow* parent, const WindowId& windowId, const DbId& sourceEntryId,
                                  DbId& newEntryId)
{
    // The source's id is passed as the entry while `copy` is true: the live window is then built
    // under NEW_ID with the source's id beside it, and SaveEntry writes new rows.
    ViewConfiguratorDialog dialog(parent, MyString("%s", KYL_GET_TRANSLATION("Creation d'une nouvelle fenetre")),
                                  windowId, true, sourceEntryId);
    return RunNew(dialog, newEntryId);
}

void ViewConfiguratorDialog::Edit(wxWindow* parent, const WindowId& windowId, const DbId& entryId)
{
    ViewConfiguratorDialog dialog(parent, MyString("%s", KYL_GET_TRANSLATION("Edition d'une fenetre")), windowId,
                                  false, entryId);
    // The result is dropped, so the caller does not learn whether the designer pressed OK or
    // cancelled.
    dialog.ShowModal();
}

// The order of construction matters. The tree comes before the configurator and the configurator
// before the live window, whose elements register in it. The handlers are bound once the nodes
// exist, and the first selection comes last, when the grid and the sash positions are ready for
// it.
ViewConfiguratorDialog::ViewConfiguratorDialog(wxWindow* parent, const MyString& title, const WindowId& windowId,
                                               bool copy, const DbId& entryId)
    : RegisteringDialog(parent, title, LayoutSection(windowId), wxCAPTION | wxRESIZE_BORDER),
      entryId(entryId),
      copy(copy),
      savedEntryId(DbId::NEW_ID),
      windowId(windowId)
{
    const wxSize size = DefaultEditorSize(parent);
    Fit(size.x, size.y);
    auto* panel = new wxPanel(this, wxID_ANY);
    toolBar = MakeEditorToolBar(this, {{ToolId(TOOL_ADD_SIZER), wxART_NEW_DIR, 16, "&Positionneur",
                                                "Ajouter un positionneur"},
                                               {ToolId(TOOL_ADD_ELEMENT), wxART_NEW, 16, "&Champ", "Ajouter un champ"},
                                               {ToolId(TOOL_ADD_TABLE_LINK), wxART_LIST_VIEW, 16, "&Table liee",
                                                "Ajouter un lien vers une table"},
                                               {ToolId(TOOL_ADD_SPECIAL), wxART_EXECUTABLE_FILE, 16, "&Avance",
                                                "Ajouter un champ special"},
                                               {0, wxART_MISSING_IMAGE, 0},
                                               {ToolId(TOOL_MOVE_UP), wxART_GO_UP, 16, "&Haut", "Monter"},
                                               {ToolId(TOOL_MOVE_DOWN), wxART_GO_DOWN, 16, "&Bas", "Descendre"},
                                               {0, wxART_MISSING_IMAGE, 0},
                                               {ToolId(TOOL_SUPPRESS), wxART_DELETE, 16, "&Supprimer"},
                                               {0, wxART_MISSING_IMAGE, 0},
                                               {ToolId(TOOL_EDIT_MENU), wxART_HELP_BOOK, 22, "&Editer le menu"},
                                               {ToolId(TOOL_EDIT_TOOLBAR), wxART_REPORT_VIEW, 22,
                                                "&Editer la barre d'outils"},
                                               {ToolId(TOOL_EDIT_ICON), wxART_TIP, 22, "&Editer l'icone"},
                                               {ToolId(TOOL_EDIT_LABEL), wxART_EDIT, 16, "&Editer le titre"}});

    mainSplitter = new wxSplitterWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3DSASH,
                                        wxString("splitter"));
    auto* left = new wxPanel(mainSplitter, wxID_ANY);
    leftSplitter = new wxSplitterWindow(left, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, wxString("splitter"));
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftSizer->Add(leftSplitter, 1, wxEXPAND);
    left->SetSizer(leftSizer);

    auto* top = new wxPanel(leftSplitter, wxID_ANY);
    tree = new wxTreeCtrl(top, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    auto* topSizer = new wxBoxSizer(wxVERTICAL);
    topSizer->Add(tree, 1, wxEXPAND | wxALL, 5);
    top->SetSizer(topSizer);

    auto* bottom = new wxPanel(leftSplitter, wxID_ANY);
    grid = new Grid(bottom, DialogShell::Labels({"Parametre", "Valeur"}, true),
                    MyString("ViewConfigurator_%d", static_cast<int>(windowId.Val())), 0,
                    DialogShell::Widths({160, 220}));
    grid->EnableEditing(true);
    // The pane is shorter than the rows: the grid takes the pane's height and scrolls, rather
    // than asking for every row's height and running past the pane.
    grid->SetMinSize(wxSize(100, 100));
    auto* bottomSizer = new wxBoxSizer(wxVERTICAL);
    bottomSizer->Add(grid, 1, wxEXPAND | wxALL, 5);
    bottom->SetSizer(bottomSizer);
    // This height is provisional: the stored or default position set further down replaces it.
    leftSplitter->SplitHorizontally(top, bottom, 132);

    ok = new wxButton(panel, wxID_ANY, wxString(TranslatedString("OK")));
    cancel = new wxButton(panel, wxID_ANY, wxString(TranslatedString("Annuler")));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);

    // The live window gets a raw pointer to this object, so it has to outlive the window; the
    // destructor destroys the window in its body, before the members go.
    configurator = std::make_unique<Tree>(tree);
    // Building the window builds every element, and each registers its node in the tree.
    liveWindow = ConfigurableWindow::GetInstance(
        nullptr, false, mainSplitter, windowId, configurator.get(), copy ? DbId(DbId::NEW_ID) : entryId, true, entryId,
        DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>(), ConfigurableWindow::AddCallback_t(),
        ConfigurableWindow::AddCallback_t(), nullptr, RelationPath(),
        MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    // A splitter shows only its own children, which is why the live window was created with
    // `mainSplitter` as its parent.
    mainSplitter->SplitVertically(left, liveWindow, kDefaultSash);

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(mainSplitter, 1, wxEXPAND);
    panelSizer->Add(buttons, 0, wxALIGN_CENTER);
    panel->SetSizer(panelSizer);
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->Add(toolBar, 0, wxEXPAND);
    dialogSizer->Add(panel, 1, wxEXPAND);
    SetSizer(dialogSizer);
    Layout();
    Centre(wxBOTH);

    Bind(wxEVT_TOOL, &ViewConfiguratorDialog::OnAddSizer, this, ToolId(TOOL_ADD_SIZER));
    Bind(wxEVT_TOOL, &ViewConfiguratorDialog::OnAddElement, this, ToolId(TOOL_ADD_ELEMENT));
    Bind(wxEVT_TOOL, &ViewConfiguratorDialog::OnAddTableLink, this, ToolId(TOOL_ADD_TABLE_LINK));
    Bind(wxEVT_TOOL, &ViewConfiguratorDialog::OnAddSpecialElement, this, ToolId(TOOL_ADD_SPECIAL));
    Bind(wxEVT_TOOL, &ViewConfiguratorDialog::OnMoveUp, this, ToolId(TOOL_MOVE_UP));
    Bind(wxEVT_TOOL, &ViewConfiguratorDialog::OnMoveDown, this, ToolId(TOOL_MOVE_DOWN));
    Bind(wxEVT_TOOL, &ViewConfiguratorDialog::OnSuppressElement, this, ToolId(TOOL_SUPPRESS));
    // These four commands go straight to the root, whatever is selected: the menu, toolbar, icon
    // and title are those of the whole window.
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GetRoot()->EditMenu(); }, ToolId(TOOL_EDIT_MENU));
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GetRoot()->EditToolBar(); }, ToolId(TOOL_EDIT_TOOLBAR));
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GetRoot()->EditIcon(); }, ToolId(TOOL_EDIT_ICON));
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GetRoot()->EditLabel(); }, ToolId(TOOL_EDIT_LABEL));
    tree->Bind(wxEVT_TREE_SEL_CHANGED, &ViewConfiguratorDialog::OnSelectedEltChanged, this);
    grid->Bind(wxEVT_GRID_CELL_CHANGED, &ViewConfiguratorDialog::OnPropertyChanged, this);
    grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &ViewConfiguratorDialog::OnCellLeftClick, this);
    ok->Bind(wxEVT_BUTTON, &ViewConfiguratorDialog::OnOK, this);
    cancel->Bind(wxEVT_BUTTON, &ViewConfiguratorDialog::OnCancel, this);
    tree->Bind(wxEVT_TREE_BEGIN_DRAG, &ViewConfiguratorDialog::OnBeginDrag, this);
    // The tree control owns the target once it is set. The pointer is kept because RestoreElement
    // uses its AppendElement to rebuild branches.
    dropTarget = new DropTarget(tree);
    tree->SetDropTarget(dropTarget);

    const MyString section = LayoutSection(windowId);
    // Remembered apart from the splitter, whose own position cannot be relied on before it has a
    // size; GiveGridRoom reads this value until then.
    sashAskedFor = kDefaultSash;
    if (ConfigurationManager::KeyExists(section, MyString("%s", "SashPosition"))) {
        sashAskedFor = static_cast<int>(
            ConfigurationManager::ReadLongOr(section, MyString("%s", "SashPosition"), kDefaultSash));
        mainSplitter->SetSashPosition(sashAskedFor);
    }
    leftSplitter->SetSashPosition(
        ConfigurationManager::ReadLongOr(section, MyString("%s", "LeftSashPosition"), kDefaultTreeHeight));

    if (tree->GetRootItem().IsOk())
        tree->SelectItem(tree->GetRootItem());
    // Called directly as well, so that the grid is filled even if selecting the root raised no
    // event.
    RefreshPropertiesContent();
    // A stored or default position narrower than the grid's names grows to them.
    GiveGridRoom();
    Refresh();
}

// Moves the main sash to the right when the grid's two columns do not fit. It never moves it back,
// so a wider pane chosen by the designer stays.
void ViewConfiguratorDialog::GiveGridRoom()
{
    // The names' and the values' columns whole, inside the grid's border and its scroll bar,
    // plus the pane's margins around the grid.
    constexpr int kMargins = 2 * 5 + 6;
    // With no row labels, columns of 160 and 220 and a scroll bar of 17, this is 0 + 160 + 220 +
    // 17 + 16 = 413, so the default sash of 411 would move to 413.
    const int needed = grid->GetRowLabelSize() + grid->GetColSize(0) + grid->GetColSize(1) +
                       wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + kMargins;
    // The preview keeps a place of its own.
    constexpr int kPreviewRoom = 280;
    // A client width of 1200 lets the sash go to 920 at most. At 280 or less nothing is left to
    // share and the grid's need is taken whole.
    const int widest = GetClientSize().x - kPreviewRoom;
    const int wanted = widest > 0 ? std::min(needed, widest) : needed;
    // Until the splitter is laid out, its position is the one asked for.
    const int current = mainSplitter->GetSize().x > 0 ? mainSplitter->GetSashPosition() : sashAskedFor;
    if (current < wanted) {
        sashAskedFor = wanted;
        mainSplitter->SetSashPosition(wanted);
    }
}

ViewConfiguratorDialog::~ViewConfiguratorDialog()
{
    // A failure to store the positions is only logged: it must neither leave the destructor nor
    // stop the clean-up below.
    try {
        const MyString section = LayoutSection(windowId);
        ConfigurationManager::WriteLong(section, MyString("%s", "SashPosition"), mainSplitter->GetSashPosition());
        ConfigurationManager::WriteLong(section, MyString("%s", "LeftSashPosition"), leftSplitter->GetSashPosition());
    } catch (const MyException& error) {
        MyException::Log("ViewConfigurator", MyException::ERROR,
                         MyString("The sash positions could not be stored : %s", error.GetDescription().GetCString()));
    }
    // The live window's elements call back into the tree while they go: take it first.
    tree->Unbind(wxEVT_TREE_SEL_CHANGED, &ViewConfiguratorDialog::OnSelectedEltChanged, this);
    // A child window is deleted at once by Destroy. Left to the base class, it would go after
    // `configurator`, which its elements were given.
    if (liveWindow != nullptr)
        liveWindow->Destroy();
    // GetRoot and Refresh test this pointer, so from here on they find no window.
    liveWindow = nullptr;
}

SelectedEntryWindow* ViewConfiguratorDialog::GetRoot() const
{
    return liveWindow != nullptr ? liveWindow->GetSelectedEntryWindow() : nullptr;
}

// The step from a tree item to its element. An invalid item, such as an empty selection or the
// root's parent, and an item without NodeData both give null, so callers may pass an unchecked
// item and test the result alone.
Element* ViewConfiguratorDialog::ElementOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    auto* node = dynamic_cast<ViewConfigurator::NodeData*>(tree->GetItemData(item));
    return node != nullptr ? node->GetElement() : nullptr;
}

// Adds a child with the method `add`, provided that `accepted` agrees. It first settles the
// receiving element, then refuses if there is none, if it takes no such child or if a bound is
// reached; only then does it add, place and select the new node.
void ViewConfiguratorDialog::Add(bool (*accepted)(const Element&), void (Element::*add)())
{
    const wxTreeItemId selection = tree->GetSelection();
    Element* element = ElementOf(selection);
    // A field holds nothing: what is added while one is selected goes beside it, into its
    // sizer right after it.
    wxTreeItemId into = selection;
    wxTreeItemId after;
    // Only one level up is tried, and only from an element that is not a sizer. A selected sizer
    // that cannot take the child gets the refusal instead, so nothing lands outside it unasked.
    if (element != nullptr && !accepted(*element) && element->GetType() != Element::SIZER_ELEMENT) {
        const wxTreeItemId up = tree->GetItemParent(selection);
        if (Element* sizer = ElementOf(up); sizer != nullptr && accepted(*sizer)) {
            element = sizer;
            into = up;
            after = selection;
        }
    }
    if (element == nullptr) {
        DialogShell::Tell(this, "Aucun element n'est selectionne !\n\nVeuillez selectionner un element", kAddTitle, wxOK);
    } else if (!accepted(*element)) {
        DialogShell::Tell(this, "Cet element ne peut pas avoir d'enfant de ce type !\n\nVeuillez selectionner un autre element",
                          kAddTitle, wxOK);
    } else if (!RefusedPastABound(*element)) {
        // `add` returns nothing, so the number of direct children tells whether it added an
        // element: an unchanged count leaves the selection where it was.
        const size_t before = tree->GetChildrenCount(into, false);
        (element->*add)();
        // The element added (its node is appended last), selected so that its parameters show.
        if (tree->GetChildrenCount(into, false) == before + 1) {
            wxTreeItemId added = tree->GetLastChild(into);
            if (after.IsOk()) {
                // The new node climbs one place at a time until the selected field is just before
                // it. With A, B, C and A selected, a new D gives A, B, D, C and then A, D, B, C.
                // Each move re-creates the node, so `added` must take the id returned before its
                // previous sibling is read.
                for (wxTreeItemId previous = tree->GetPrevSibling(added); previous.IsOk() && previous != after;
                     previous = tree->GetPrevSibling(added))
                    added = PerformMoveUp(into, added, previous);
            }
            tree->SelectItem(added);
        }
    }
    RefreshPropertiesContent();
    Refresh();
}

// Keeps the edited window within the limits of the stored tree's walk. The sizer's own limit is
// tested first, so its message is the one shown when both are reached. The window's count leaves
// out the root itself. True means that the refusal has been shown and nothing may be added.
bool ViewConfiguratorDialog::RefusedPastABound(Element& sizer)
{
    const char* refusal = nullptr;
    uint32_t bound = 0;
    if (sizer.GetNbChildren() >= StoredTreeWalk::kMaxChildren) {
        refusal = "Ce positionneur contient deja %u elements : il ne peut pas en recevoir d'autre !";
        bound = StoredTreeWalk::kMaxChildren;
    } else if (GetRoot() != nullptr && ElementsBelow(*GetRoot()) >= StoredTreeWalk::kMaxElements) {
        refusal = "Cette fenetre contient deja %u elements : elle ne peut pas en recevoir d'autre !";
        bound = StoredTreeWalk::kMaxElements;
    }
    if (refusal == nullptr)
        return false;
    // The text is translated with its %u still in it and filled in afterwards, so the translation
    // must keep that placeholder.
    const MyString text(KYL_GET_TRANSLATION(refusal), bound);
    wxMessageDialog(this, wxString(text), wxString(TranslatedString(kAddTitle)), wxOK).ShowModal();
    return true;
}

void ViewConfiguratorDialog::OnAddSizer(wxCommandEvent&)
{
    Add(&TakesSizer, &Element::AddSizerElement);
}

void ViewConfiguratorDialog::OnAddElement(wxCommandEvent&)
{
    Add(&TakesGui, &Element::AddGuiElement);
}

// Links and special fields are accepted wherever an ordinary field is, so the same test serves all
// three commands.
void ViewConfiguratorDialog::OnAddTableLink(wxCommandEvent&)
{
    Add(&TakesGui, &Element::AddTableLinkElement);
}

void ViewConfiguratorDialog::OnAddSpecialElement(wxCommandEvent&)
{
    Add(&TakesGui, &Element::AddGuiSpecialElement);
}

void ViewConfiguratorDialog::OnMoveUp(wxCommandEvent&)
{
    const wxTreeItemId selection = tree->GetSelection();
    if (ElementOf(selection) == nullptr) {
        DialogShell::Tell(this, kNoSelection, kMoveTitle, wxOK);
        return;
    }
    const wxTreeItemId previous = tree->GetPrevSibling(selection);
    const wxTreeItemId parent = tree->GetItemParent(selection);
    // A first child has no previous sibling and the root has no parent; in both cases nothing
    // moves. The selected item is deleted by the move, so the id it returns is selected in its
    // place.
    if (previous.IsOk() && parent.IsOk())
        tree->SelectItem(PerformMoveUp(parent, selection, previous));
    Refresh();
}

void ViewConfiguratorDialog::OnMoveDown(wxCommandEvent&)
{
    const wxTreeItemId selection = tree->GetSelection();
    if (ElementOf(selection) == nullptr) {
        DialogShell::Tell(this, kNoSelection, kMoveTitle, wxOK);
        return;
    }
    const wxTreeItemId next = tree->GetNextSibling(selection);
    const wxTreeItemId parent = tree->GetItemParent(selection);
    if (next.IsOk() && parent.IsOk()) {
        // Moving down is moving the next sibling up past the selection: with A, B, C and B
        // selected, C moves and gives A, C, B. Only the sibling's node is re-created, so the id in
        // `selection` stays valid for the line below.
        PerformMoveUp(parent, next, selection);
        tree->SelectItem(selection);
    }
    Refresh();
}

// Moves an element up one place in its parent, then does the same to its node. `before` must be
// the item's direct previous sibling, or the elements and the tree would end in different orders.
// `item` is invalid afterwards; callers go on with the id returned.
wxTreeItemId ViewConfiguratorDialog::PerformMoveUp(const wxTreeItemId& parent, const wxTreeItemId& item,
                                                   const wxTreeItemId& before)
{
    Element* element = ElementOf(item);
    ElementOf(parent)->MoveChildUp(element);
    // This also deletes the nodes below the item and their data, which is why `element` was
    // fetched first and why the whole branch is rebuilt next.
    tree->Delete(item);
    return RestoreElement(parent, element, before);
}

// Builds new nodes for `element` and what it holds, just ahead of `before`, or at the end of
// `parent` when `before` is not a valid item.
wxTreeItemId ViewConfiguratorDialog::RestoreElement(const wxTreeItemId& parent, Element* element,
                                                    const wxTreeItemId& before)
{
    if (!before.IsOk())
        return dropTarget->AppendElement(parent, element);
    auto* node = new ViewConfigurator::NodeData(element);
    // The element must point to its new node at once, as the former one went with the deleted
    // item. The tree control owns `node` after the insertion.
    element->SetNodeData(node);
    const wxString label(element->GetName());
    // InsertItem places the new item after the one it is given, so the sibling ahead of `before`
    // is needed. When `before` is the first child there is none, and the new item goes to the
    // front.
    const wxTreeItemId previous = tree->GetPrevSibling(before);
    const wxTreeItemId item = previous.IsOk() ? tree->InsertItem(parent, previous, label, -1, -1, node)
                                              : tree->PrependItem(parent, label, -1, -1, node);
    for (uint32_t c = 0; c < element->GetNbChildren(); ++c)
        dropTarget->AppendElement(item, element->GetChild(c));
    return item;
}

void ViewConfiguratorDialog::OnSuppressElement(wxCommandEvent&)
{
    const wxTreeItemId selection = tree->GetSelection();
    Element* element = ElementOf(selection);
    if (element == nullptr) {
        DialogShell::Tell(this, kNoSelection, kSuppressTitle, wxOK);
        return;
    }
    // The root stands for the window itself and has no parent element to be removed from.
    if (selection == tree->GetRootItem()) {
        DialogShell::Tell(this, "Vous ne pouvez pas supprimer cet element !", kSuppressTitle, wxOK);
        return;
    }
    if (DialogShell::AskBeforeDiscarding(this, "Voulez-vous vraiment supprimer cet element ?", kSuppressTitle)) {
        // Marking the branch and looking up the parent both need the element and its item alive,
        // so they come before the two removals.
        MarkNodeForDeletion(element);
        Element* parent = ElementOf(tree->GetItemParent(selection));
        // The item goes before the element, whose destruction no longer reaches the tree.
        tree->Delete(selection);
        parent->RemoveChild(element, true);
    }
    Refresh();
}

// Every element below is marked as well, because each one is saved as an entry of its own: a sizer
// with two fields gives three marks.
void ViewConfiguratorDialog::MarkNodeForDeletion(Element* element)
{
    element->MarkNodeForDeletion();
    for (uint32_t c = 0; c < element->GetNbChildren(); ++c)
        MarkNodeForDeletion(element->GetChild(c));
}

void ViewConfiguratorDialog::OnBeginDrag(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    // Selecting the item first makes the parameter grid follow what is being dragged.
    tree->SelectItem(item);
    // The root is shown as selected but cannot be dragged, as it has no parent to leave.
    if (item == tree->GetRootItem())
        return;
    Dnd data;
    // The item must be known to the drop target before DoDragDrop, which returns only when the
    // drag is over; `data` and `source` can therefore live on the stack.
    DropTarget::SetDraggedItem(item);
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_AllowMove);
}

// SelectItem raises this event as a click does, so code that selects an item normally gets its
// parameters shown as well.
void ViewConfiguratorDialog::OnSelectedEltChanged(wxTreeEvent&)
{
    RefreshPropertiesContent();
    Refresh();
}

// Measures, lays out and repaints the preview, then repaints the dialog through the wxWindow
// method that this name hides. The old sizes must be forgotten before the layout, which would
// otherwise use them again.
void ViewConfiguratorDialog::Refresh()
{
    if (liveWindow != nullptr) {
        // An element added, moved or removed anywhere in the tree changes the sizes above it.
        ForgetBestSizes(*liveWindow);
        LayOutDown(*liveWindow);
        liveWindow->Refresh(true);
    }
    wxWindow::Refresh(true);
}

// Saves an item before its children, since each child needs the id its parent was saved under.
// Positions count from 0 among siblings in tree order: three children are saved at 0, 1 and 2,
// whatever their parent's position.
void ViewConfiguratorDialog::SaveEntry(const wxTreeItemId& item, const DbId& parentId, const DbId& windowEntryId,
                                       uint32_t position)
{
    Element* element = ElementOf(item);
    // In a copy the elements come from the source's entry; asking for a new row each time keeps
    // the source's rows from being overwritten.
    const DbId row = copy ? DbId(DbId::NEW_ID) : element->GetHandledId();
    const DbId saved = element->SaveConfigToDb(row, parentId, windowEntryId, position);
    wxTreeItemIdValue cookie;
    uint32_t childPosition = 0;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        SaveEntry(child, saved, windowEntryId, childPosition++);
}

// Hands InFacadeTransaction the work to do and `undone`, which restores what the work changed in
// memory: the saved id and the four deletion queues. A failure leaves here as an exception, which
// OnOK shows.
void ViewConfiguratorDialog::SaveAll()
{
    SelectedEntryWindow* root = GetRoot();
    // CleanupSuppressedElements empties each queue it has gone through; when the transaction is
    // rolled back afterwards, the rows are still there and a new try must delete them again.
    const MyArray<DbId> entries = root->GetNormalGuiElementsForDeletion();
    const MyArray<DbId> specials = root->GetSpecialGuiElementsForDeletion();
    const MyArray<DbId> sizers = root->GetSizersForDeletion();
    const MyArray<DbId> links = root->GetTableLinkElementsForDeletion();
    // Puts back only the ids no longer queued, so a failure before or halfway through the clean-up
    // gives no duplicates: with 3 and 7 queued before and 7 still there, only 3 is appended.
    const auto requeue = [root](const MyArray<DbId>& before, const MyArray<DbId>& now,
                                void (SelectedEntryWindow::*append)(const DbId&)) {
        for (uint32_t i = 0; i < before.GetSize(); ++i) {
            bool queued = false;
            for (uint32_t j = 0; j < now.GetSize() && !queued; ++j)
                queued = now.GetElement(j) == before.GetElement(i);
            if (!queued)
                (root->*append)(before.GetElement(i));
        }
    };
    // The present queues are read when this runs, not when it is defined, because only then is it
    // known how far the clean-up got.
    const auto undone = [&] {
        savedEntryId = DbId(DbId::NEW_ID);
        requeue(entries, root->GetNormalGuiElementsForDeletion(), &SelectedEntryWindow::AppendNormalGuiElementForDeletion);
        requeue(specials, root->GetSpecialGuiElementsForDeletion(),
                &SelectedEntryWindow::AppendSpecialGuiElementForDeletion);
        requeue(sizers, root->GetSizersForDeletion(), &SelectedEntryWindow::AppendSizerElementForDeletion);
        requeue(links, root->GetTableLinkElementsForDeletion(), &SelectedEntryWindow::AppendTableLinkElementForDeletion);
    };
    InFacadeTransaction<ConfigurableWindowWindowEntryAccess>("ViewConfigurator", [&] {
        const DbId none(DbId::NEW_ID);
        // The window's own entry is saved first, because its id is passed on to every element
        // saved below it.
        const DbId saved = root->SaveConfigToDb(none, none, none, 0);
        // The root has been saved already, so the walk starts at its children. They get `none` as
        // their parent id and are tied to the window by `saved` alone.
        const wxTreeItemId top = tree->GetRootItem();
        wxTreeItemIdValue cookie;
        uint32_t position = 0;
        for (wxTreeItemId child = tree->GetFirstChild(top, cookie); child.IsOk();
             child = tree->GetNextChild(top, cookie))
            SaveEntry(child, none, saved, position++);
        // The rows queued in a copy are the source's: the source stays as it was.
        if (!copy)
            root->CleanupSuppressedElements();
        // Set as the last step, when all rows have been written; `undone` puts NEW_ID back if the
        // save is rolled back.
        savedEntryId = saved;
    }, undone);
}

void ViewConfiguratorDialog::OnOK(wxCommandEvent&)
{
    try {
        SaveAll();
    } catch (const MyException& error) {
        // Rolled back: nothing of this save is stored; the designer may try again or cancel.
        MyException::Log("ViewConfigurator", MyException::ERROR,
                         MyString("The window could not be saved : %s", error.GetDescription().GetCString()));
        MyMessageDialog::Box(wxString(error.GetDescription()), wxString(TranslatedString("Erreur")), wxOK, this);
        return;
    }
    // Reached only when SaveAll has returned, so an OK result means that GetSavedEntryId gives the
    // id of this save.
    EndModal(wxID_OK);
}

// No save is made: the edited elements belong to the live window, which the destructor destroys.
void ViewConfiguratorDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

// --- the parameter grid -------------------------------------------------------------------------

void ViewConfiguratorDialog::RefreshPropertiesContent()
{
    Element* element = ElementOf(tree->GetSelection());
    // With no element selected, the grid keeps what it last showed.
    if (element == nullptr)
        return;
    // Read again from the element each time, as a change to one parameter can alter what the
    // element reports for the others.
    parameters = element->GetParameters();
    ParameterGrid::Show(*grid, parameters, GetRoot());
    // The parameters' names shown whole: the names' column widens to its longest one and the
    // pane widens with it.
    const int before = grid->GetColSize(0);
    grid->FitColumnToTexts(0);
    // Only a wider names' column asks for more room; otherwise the sash stays where the designer
    // left it.
    if (grid->GetColSize(0) > before)
        GiveGridRoom();
}

// The grid row serves directly as the parameter's index, so the rows must stay in the order in
// which GetParameters gave them.
void ViewConfiguratorDialog::ApplyParameter(uint32_t row, const ViewConfigurator::ParameterValue_t& value)
{
    if (Element* element = ElementOf(tree->GetSelection()); element != nullptr)
        element->SetParameter(row, value);
}

void ViewConfiguratorDialog::OnPropertyChanged(wxGridEvent& event)
{
    // A change event that arrives while the element or the refill is still at work is dropped, so
    // this handler never runs inside itself.
    if (refreshing)
        return;
    refreshing = true;
    // Cleared on every path, a raising conversion or element included.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{refreshing};
    const int row = event.GetRow();
    ViewConfigurator::ParameterValue_t value;
    // When ValueOf gives no value, nothing is applied and the refill below puts the element's own
    // value back into the cell.
    if (row >= 0 && ElementOf(tree->GetSelection()) != nullptr &&
        ParameterGrid::ValueOf(*grid, row, value))
        ApplyParameter(static_cast<uint32_t>(row), value);
    RefreshPropertiesContent();
    // Lowered before the preview is laid out, so the flag covers only the change and the refill;
    // `clear` setting it to false again at the end changes nothing.
    refreshing = false;
    Refresh();
}

// A boolean value toggles on a single click, without opening a cell editor. Clicks on the names'
// column and on other kinds of value go on to the grid.
void ViewConfiguratorDialog::OnCellLeftClick(wxGridEvent& event)
{
    if (event.GetCol() == 1 && ParameterGrid::KindOf(*grid, event.GetRow()) == ViewConfigurator::PARAMETER_BOOLEAN) {
        const int row = event.GetRow();
        // "1" becomes "0"; any other text, an empty one included, becomes "1".
        grid->SetCellValue(row, 1, grid->GetCellValue(row, 1) == "1" ? "0" : "1");
        // SetCellValue raises no change event, so the handler is called directly. The click's
        // event will do, because only its row is read there.
        OnPropertyChanged(event);
        // The click is taken here, not by the grid: the cell clicked becomes the current one
        // as any other click makes it, or the frame stays where the last one left it.
        if (row < grid->GetNumberRows())
            grid->SetGridCursor(row, 1);
        return;
    }
    // Skipping lets the grid handle the click as usual, moving its cursor to the cell.
    event.Skip();
}

}  // namespace ConfigurableWindow
