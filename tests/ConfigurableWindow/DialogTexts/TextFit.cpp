#include "tests/ConfigurableWindow/DialogTexts/TextFit.h"

#include <algorithm>
#include <sstream>

#include <cstdio>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace textfit {

namespace {

// What a grid or list header and a cell draw around their text (the toolkit's margins).
constexpr int kHeaderMargin = 8;
constexpr int kCellMargin = 4;

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

std::string Name(wxWindow& window)
{
    std::string name = Text(window.GetClassInfo()->GetClassName());
    if (!window.GetName().empty())
        name += " \"" + Text(window.GetName()) + "\"";
    return name;
}

// The widest line of `text` in `window`'s font.
int WidthIn(wxWindow& window, const wxFont& font, const wxString& text)
{
    int widest = 0;
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        int width = 0;
        int height = 0;
        window.GetTextExtent(lines.GetNextToken(), &width, &height, nullptr, nullptr, &font);
        widest = std::max(widest, width);
    }
    return widest;
}

bool Scrolls(wxWindow& window)
{
    return dynamic_cast<wxScrollHelperBase*>(&window) != nullptr;
}

// The width of `window` that is on screen: its own, narrowed by every ancestor up to the
// top-level one (that clips it without being able to scroll to the rest, unless `throughScrolled`).
int VisibleWidth(wxWindow& window, bool throughScrolled = false)
{
    wxRect shown(window.GetScreenPosition(), window.GetSize());
    for (wxWindow* parent = window.GetParent(); parent != nullptr; parent = parent->GetParent()) {
        if (Scrolls(*parent) && !throughScrolled)
            break;
        const wxRect area(parent->ClientToScreen(wxPoint(0, 0)), parent->GetClientSize());
        shown.Intersect(area);
        if (shown.IsEmpty() || parent->IsTopLevel())
            break;
    }
    return shown.IsEmpty() ? 0 : shown.GetWidth();
}

void Check(std::vector<Cut>& cuts, const std::string& where, const wxString& text, int needs, int has)
{
    if (needs > has)
        cuts.push_back({where, Text(text), needs, has});
}

void CheckGrid(std::vector<Cut>& cuts, wxGrid& grid)
{
    // A column counts with the part of it the grid shows at its scroll position: the grid's right
    // edge cuts a column that runs past it as a narrow column would.
    wxWindow& cells = *grid.GetGridWindow();
    const int shown = std::min(cells.GetClientSize().x, VisibleWidth(cells, true));
    int start = 0, unit = 0;
    grid.GetViewStart(&start, nullptr);
    grid.GetScrollPixelsPerUnit(&unit, nullptr);
    const int offset = start * unit;
    for (int c = 0; c < grid.GetNumberCols(); ++c) {
        if (grid.GetColSize(c) <= 0)
            continue;
        int left = -offset;
        for (int p = 0; p < grid.GetColPos(c); ++p)
            left += grid.GetColSize(grid.GetColAt(p));
        const int width = std::max(0, std::min(left + grid.GetColSize(c), shown) - std::max(left, 0));
        if (width <= 0)
            continue;  // scrolled out of view, wholly
        const std::string where = Name(grid) + " column " + std::to_string(c);
        const wxString label = grid.GetColLabelValue(c);
        if (grid.GetColLabelSize() > 0)
            Check(cuts, where + " header", label, WidthIn(grid, grid.GetLabelFont(), label) + kHeaderMargin, width);
        for (int r = 0; r < grid.GetNumberRows(); ++r) {
            const wxString value = grid.GetCellValue(r, c);
            if (value.empty())
                continue;
            Check(cuts, where + " row " + std::to_string(r), value,
                  WidthIn(grid, grid.GetCellFont(r, c), value) + kCellMargin, width);
        }
    }
}

void CheckList(std::vector<Cut>& cuts, wxListCtrl& list)
{
    if (!list.InReportView())
        return;
    for (int c = 0; c < list.GetColumnCount(); ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(c, column);
        Check(cuts, Name(list) + " column " + std::to_string(c) + " header", column.GetText(),
              WidthIn(list, list.GetFont(), column.GetText()) + kHeaderMargin, list.GetColumnWidth(c));
        // The rows' texts too, the first screenfuls of them.
        for (long row = 0; row < std::min(list.GetItemCount(), 100); ++row) {
            const wxString text = list.GetItemText(row, c);
            if (!text.empty())
                Check(cuts, Name(list) + " column " + std::to_string(c) + " row " + std::to_string(row), text,
                      WidthIn(list, list.GetFont(), text) + kCellMargin, list.GetColumnWidth(c));
        }
    }
}

void CheckTree(std::vector<Cut>& cuts, wxWindow& window)
{
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShownOnScreen())
            continue;
        const int visible = VisibleWidth(*child);
        if (auto* grid = dynamic_cast<wxGrid*>(child)) {
            CheckGrid(cuts, *grid);
            continue;  // its own windows draw the texts checked above
        }
        if (auto* list = dynamic_cast<wxListCtrl*>(child)) {
            CheckList(cuts, *list);
            continue;
        }
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            const wxString text = label->GetLabelText();
            if (!text.empty())
                Check(cuts, Name(*child), text, WidthIn(*child, child->GetFont(), text),
                      std::min(child->GetClientSize().x, visible));
        } else if (dynamic_cast<wxButton*>(child) != nullptr || dynamic_cast<wxCheckBox*>(child) != nullptr ||
                   dynamic_cast<wxRadioButton*>(child) != nullptr) {
            // The control's best width holds its text with the toolkit's own padding.
            const auto* control = static_cast<wxControl*>(child);
            if (!control->GetLabelText().empty())
                Check(cuts, Name(*child), control->GetLabelText(), child->GetBestSize().x,
                      std::min(child->GetSize().x, visible));
        } else if (auto* field = dynamic_cast<wxTextCtrl*>(child);
                   field != nullptr && !field->IsMultiLine() && !field->IsEditable() && !field->GetValue().empty()) {
            Check(cuts, Name(*child), field->GetValue(),
                  field->GetSizeFromTextSize(WidthIn(*child, child->GetFont(), field->GetValue())).x,
                  std::min(child->GetSize().x, visible));
        }
        CheckTree(cuts, *child);
    }
}

// What the window manager's title bar gives besides the title, as openbox lays out its default
// theme ("NLIMC", padding 3, border 1): the window's icon, iconify, maximise and close buttons,
// each square and as high as the title's text, padding and border beside each and at both ends.
// All four count: a dialog is not informed which ones the window manager leaves out.
int TitleBarButtons(wxWindow& window, const wxFont& bold)
{
    constexpr int kButtons = 4;
    constexpr int kBeside = 3 + 1;
    int height = 0;
    window.GetTextExtent("Ag", nullptr, &height, nullptr, nullptr, &bold);
    return kButtons * (height + kBeside) + 2 * kBeside;
}

}  // namespace

int ShownWidth(wxWindow& window)
{
    return VisibleWidth(window, true);
}

std::vector<Cut> CutTexts(wxTopLevelWindow& window)
{
    std::vector<Cut> cuts;
    const wxString title = window.GetTitle();
    if (!title.empty()) {
        const wxFont bold = window.GetFont().Bold();
        Check(cuts, "title", title, WidthIn(window, bold, title) + TitleBarButtons(window, bold), window.GetSize().x);
    }
    CheckTree(cuts, window);
    return cuts;
}

std::string Describe(const std::vector<Cut>& cuts)
{
    std::ostringstream text;
    for (const Cut& cut : cuts)
        text << "\n  " << cut.where << ": \"" << cut.text << "\" needs " << cut.needs << " px, has " << cut.has;
    return text.str();
}

std::vector<Cut> Inspect(wxTopLevelWindow& window, const std::string& name)
{
    const bool wasShown = window.IsShown();
    if (!wasShown)
        window.Show();
    // GTK sizes a new window late: wait until it is on screen and its size holds still.
    wxSize size;
    int still = 0;
    guitest::WaitUntil([&] {
        if (!window.IsShownOnScreen())
            return false;
        still = window.GetSize() == size ? still + 1 : 0;
        size = window.GetSize();
        return still >= 5;
    });
    window.Layout();
    guitest::ProcessPendingEvents();
    window.Update();
    const wxSize client = window.GetClientSize();
    if (client.x > 0 && client.y > 0) {
        wxClientDC screen(&window);
        wxBitmap shot(client);
        {
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, client.x, client.y, &screen, 0, 0);
        }
        shot.SaveFile(wxString::FromUTF8(guitest::OutputFolder() + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
    }
    std::vector<Cut> cuts = CutTexts(window);
    if (!wasShown)
        window.Hide();
    return cuts;
}

ToolkitCriticals::ToolkitCriticals()
{
    ::testing::internal::CaptureStderr();
}

ToolkitCriticals::~ToolkitCriticals()
{
    if (m_capturing)
        Take();
}

std::vector<std::string> ToolkitCriticals::Take()
{
    m_capturing = false;
    const std::string captured = ::testing::internal::GetCapturedStderr();
    std::fputs(captured.c_str(), stderr);
    std::vector<std::string> found;
    std::istringstream lines(captured);
    for (std::string line; std::getline(lines, line);)
        if (line.find("-CRITICAL **") != std::string::npos || line.find("-WARNING **") != std::string::npos)
            found.push_back(line);
    return found;
}

}  // namespace textfit
