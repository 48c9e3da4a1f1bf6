/*
 * Lets the user edit a serialised tool bar in a modal dialog. The constructor decodes the buffer
 * into m_toolbar, the button handlers change that copy, and Edit writes it back to the caller's
 * buffer only when the dialog ends with OK. The grid is a display rebuilt from m_toolbar after
 * changes, with row i standing for entry i; the handlers rely on this to use a selected row as an
 * entry index.
 */
#include "ConfigurableWindow/src/TopLevelWindow/ToolBarEditor.h"


#include "ConfigurableWindow/src/Element/Grid.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

using MenuAndToolBar::Toolbar;

const int ToolBarEditor::ID_ADD_ACTION = wxNewId();
const int ToolBarEditor::ID_ADD_SPACER = wxNewId();
const int ToolBarEditor::ID_UP = wxNewId();
const int ToolBarEditor::ID_DOWN = wxNewId();
const int ToolBarEditor::ID_SUPPRESS = wxNewId();

// When the dialog ends any other way, the buffer keeps its bytes and false is returned.
bool ToolBarEditor::Edit(wxWindow* parent, Buffer& toolbar)
{
    ToolBarEditor editor(parent, toolbar);
    if (editor.ShowModal() != wxID_OK)
        return false;
    toolbar = editor.m_toolbar.Serialise();
    return true;
}

ToolBarEditor::ToolBarEditor(wxWindow* parent, const Buffer& toolbar)
    : EditorDialog(parent, "Edition de la barre d'outils", "ToolBarEditorDlg")
{
    // Decoding starts at the read position, which an earlier reader may have left further on.
    toolbar.ResetSeekPosition();
    m_toolbar = Toolbar::Deserialise(toolbar);
    MyArray<MyString> labels;
    labels.AddElement(MyString("Nom"));
    m_grid = new Grid(panel, labels, MyString("ToolBarEditor"), 0, MyArray<int32_t>());
    // GetSelection asks for selected rows, so a click has to select a whole row rather than a
    // cell.
    m_grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    LayOut({{ID_ADD_ACTION, wxART_EXECUTABLE_FILE, 22, "tool", "Ajouter une action"},
            {ID_ADD_SPACER, wxART_MINUS, 22, "tool", "Ajouter un espaceur"},
            {0, {}, 0},
            {ID_UP, wxART_GO_UP, 16, "tool", "Monter"},
            {ID_DOWN, wxART_GO_DOWN, 16, "tool", "Descendre"},
            {0, {}, 0},
            {ID_SUPPRESS, wxART_DELETE, 16, "tool", "Supprimer"}},
           m_grid, wxALL);
    Bind(wxEVT_TOOL, &ToolBarEditor::OnAddAction, this, ID_ADD_ACTION);
    Bind(wxEVT_TOOL, &ToolBarEditor::OnAddSpacer, this, ID_ADD_SPACER);
    Bind(wxEVT_TOOL, &ToolBarEditor::OnUp, this, ID_UP);
    Bind(wxEVT_TOOL, &ToolBarEditor::OnDown, this, ID_DOWN);
    Bind(wxEVT_TOOL, &ToolBarEditor::OnSuppress, this, ID_SUPPRESS);
    // Needs both the decoded tool bar and the grid, so it comes after them.
    ReconstructContent();
}

void ToolBarEditor::ReconstructContent()
{
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    for (uint32_t i = 0; i < m_toolbar.entries.GetSize(); ++i) {
        const Toolbar::Entry_t& entry = m_toolbar.entries.GetElement(i);
        m_grid->AppendRows(1);
        // An entry of another kind gets a row with empty text: skipping it would shift the later
        // rows away from their entries.
        MyString text;
        if (entry.kind == Toolbar::ActionKind)
            text = MyString("Action : %s", entry.label.GetCString());
        else if (entry.kind == Toolbar::SpacerKind)
            text = MyString("Espaceur");
        m_grid->SetCellValue(static_cast<int>(i), 0, text);
    }
    m_grid->FitColumnsToTexts();
    // No row stays selected after a rebuild, so moving an entry two places means selecting it
    // again in between.
    m_grid->ClearSelection();
}

// Gives -1 when no row or several rows are selected; the callers then do nothing.
int ToolBarEditor::GetSelection() const
{
    const wxArrayInt rows = m_grid->GetSelectedRows();
    return rows.GetCount() == 1 ? rows[0] : -1;
}

// Exchanges entries `first` and `first + 1`, which must both exist. With A, B, C and first = 1, C
// is taken out and put back at 1, giving A, C, B.
void ToolBarEditor::SwapEntries(uint32_t first)
{
    const Toolbar::Entry_t moved = m_toolbar.entries.RemoveElement(first + 1);
    m_toolbar.entries.InsertElement(moved, first);
}

void ToolBarEditor::OnAddAction(wxCommandEvent&)
{
    m_toolbar.AddAction(this);
    ReconstructContent();
}

void ToolBarEditor::OnAddSpacer(wxCommandEvent&)
{
    m_toolbar.AddSpacer();
    ReconstructContent();
}

void ToolBarEditor::OnUp(wxCommandEvent&)
{
    const int row = GetSelection();
    if (row < 0)
        return;
    // The top row has nothing above it, and row - 1 would wrap to a huge index.
    if (row > 0)
        SwapEntries(static_cast<uint32_t>(row - 1));
    ReconstructContent();
}

void ToolBarEditor::OnDown(wxCommandEvent&)
{
    const int row = GetSelection();
    if (row < 0)
        return;
    // Moving down is the same swap seen from the upper entry. With three entries, row 1 passes (2
    // < 3) and row 2, the last, stays put.
    if (static_cast<uint32_t>(row) + 1 < m_toolbar.entries.GetSize())
        SwapEntries(static_cast<uint32_t>(row));
    ReconstructContent();
}

void ToolBarEditor::OnSuppress(wxCommandEvent&)
{
    const int row = GetSelection();
    if (row < 0)
        return;
    // Only the editor's copy loses the entry, so cancelling the dialog still keeps it.
    m_toolbar.entries.RemoveElement(static_cast<uint32_t>(row));
    ReconstructContent();
}

}  // namespace ConfigurableWindow
