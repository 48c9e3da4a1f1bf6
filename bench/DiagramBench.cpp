// The tables and relations diagram beside the toolkit used directly, in one run (needs a
// display: xvfb-run): a diagram of 500 tables and 1,000 relations built on the diagram canvas
// (boxes with their names, lines with their three labels) and painted once, beside drawing the
// same grid, boxes, lines and texts on a memory DC of the same size directly; and the same
// diagram built from the stored layouts of its tables and relations (XML and Base64 read).

#include <cmath>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "ConfigurableWindow/src/Configurator/Diagram/DiagramCanvas.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesDiagramShapes.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "bench/GuiBenchSupport.h"

namespace {

using namespace ConfigurableWindow;

// Three benchmarks draw the same arrangement of 25 columns by 20 rows, with two relations starting
// at each table. Place, Ends and Name supply positions, links and texts to the canvas and to the
// direct drawing alike, so a change there reaches both. BuildAndPaint serves two of the
// benchmarks, its flag choosing between given positions and stored layouts. All painting goes to a
// memory bitmap, without waiting for a paint event.
constexpr int kTables = 500;
constexpr int kRelations = 1000;
constexpr int kColumns = 25;
// Boxes are 100 pixels wide in the direct drawing, which leaves a gap of 50 between neighbours.
constexpr int kSpacing = 150;

wxPoint Place(int table)
{
    // Table 27 is in column 2 of row 1, so it lands at (320, 170).
    return {20 + (table % kColumns) * kSpacing, 20 + (table / kColumns) * kSpacing};
}

// The relation's two tables: each table to its right-hand and its lower neighbour.
std::pair<int, int> Ends(int relation)
{
    const int from = relation / 2;
    // Relations 0 and 1 join table 0 to tables 1 and 25. The modulo keeps the last ones in range:
    // 998 joins 499 to 0, and 999 joins 499 to 24. At the end of a row the "right-hand" table is
    // the first of the next row, so that line crosses the whole diagram.
    const int to = relation % 2 == 0 ? (from + 1) % kTables : (from + kColumns) % kTables;
    return {from, to};
}

std::string Name(int table)
{
    return "Table " + std::to_string(table);
}

struct Fixture {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Diagramme", wxDefaultPosition, wxSize(800, 600));
    // 3770 by 3020 pixels, room for the whole grid and not just the frame's 800 by 600. It has to
    // stay declared before the bitmap, whose initialiser reads it.
    wxSize size{20 + kColumns * kSpacing, 20 + (kTables / kColumns) * kSpacing};
    wxBitmap bitmap{size.x, size.y};
    ~Fixture() { frame->Destroy(); }
};

// The stored layouts of every table and relation, as a diagram closed with that arrangement
// wrote them.
struct Layouts {
    // Indexed by table number, as the other list is by relation number.
    std::vector<MyString> tables;
    std::vector<MyString> relations;
};

const Layouts& StoredLayouts()
{
    // Made on the first call only. BuildAndPaint makes that call ahead of its loop, so writing the
    // layouts is never timed.
    static const Layouts layouts = [] {
        Layouts made;
        for (int table = 0; table < kTables; ++table) {
            TableShape box;
            box.SetRelativePosition({static_cast<double>(Place(table).x), static_cast<double>(Place(table).y)});
            made.tables.push_back(box.WriteLayout());
        }
        for (int relation = 0; relation < kRelations; ++relation) {
            RelationShape line(nullptr, false);
            line.GetNameLabel().SetRelativePosition({-42, -18});
            made.relations.push_back(line.WriteRelationLayout());
        }
        return made;
    }();
    return layouts;
}

// With `fromLayouts` every shape also reads its stored layout, as the diagram's opening does.
void BuildAndPaint(benchmark::State& state, bool fromLayouts)
{
    Fixture fixture;
    const Layouts& layouts = StoredLayouts();
    for (auto _ : state) {
        // Manager and canvas are new in each iteration, so creating and destroying them is part of
        // the measured time.
        Diagram::Manager manager;
        manager.AcceptShape("TableShape");
        manager.AcceptShape("RelationShape");
        auto* canvas = new Diagram::Canvas(fixture.frame, manager, Diagram::Canvas::SHOW_GRID | Diagram::Canvas::USE_GRID);
        std::vector<TableShape*> boxes;
        for (int table = 0; table < kTables; ++table) {
            // The manager receives the shape itself, and the pointer kept here only serves to set
            // it up and connect it. With layouts the position is left at the default, because
            // ReadLayout supplies it.
            auto* box = static_cast<TableShape*>(
                manager.AddShape(std::make_unique<TableShape>(), nullptr, fromLayouts ? wxDefaultPosition : Place(table)));
            if (fromLayouts)
                box->ReadLayout(layouts.tables[table]);
            box->SetTableName(MyString("%s", Name(table).c_str()));
            box->Update();
            boxes.push_back(box);
        }
        for (int relation = 0; relation < kRelations; ++relation) {
            const auto [from, to] = Ends(relation);
            // Connections are made from shape ids, so every box has to exist before this loop
            // starts.
            auto* line = static_cast<RelationShape*>(manager.CreateConnection(
                boxes[from]->GetId(), boxes[to]->GetId(), std::make_unique<RelationShape>(nullptr, false)));
            line->SetRelationName(MyString("%s /\n%s", Name(from).c_str(), Name(to).c_str()));
            line->SetEndLabels(TableRelation::OneToMany);
            // The layout is read against the absolute position of the first table, which must
            // therefore be in place already.
            if (fromLayouts)
                line->ReadRelationLayout(layouts.relations[relation], boxes[from]->GetAbsolutePosition());
        }
        manager.UpdateAll();
        canvas->RefreshCanvas();
        wxMemoryDC dc(fixture.bitmap);
        canvas->DrawContent(dc);
        dc.SelectObject(wxNullBitmap);
        // The canvas was given the manager by reference, so it goes while the manager is still
        // alive. A child window is deleted at once by Destroy, so canvases do not pile up on the
        // frame.
        canvas->Destroy();
        benchmark::DoNotOptimize(manager.GetShapes().size());
    }
}

void BM_DiagramBuildAndPaint(benchmark::State& state)
{
    BuildAndPaint(state, false);
}

void BM_DiagramBuildFromLayoutsAndPaint(benchmark::State& state)
{
    BuildAndPaint(state, true);
}

void BM_RawDrawing(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        wxMemoryDC dc(fixture.bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(230, 230, 230)));
        for (int x = 0; x < fixture.size.x; x += 50)
            dc.DrawLine(x, 0, x, fixture.size.y);
        for (int y = 0; y < fixture.size.y; y += 50)
            dc.DrawLine(0, y, fixture.size.x, y);
        dc.SetFont(*wxNORMAL_FONT);
        for (int table = 0; table < kTables; ++table) {
            const wxPoint at = Place(table);
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxWHITE_BRUSH);
            // Four corners are enough, since DrawPolygon closes the outline. The white brush also
            // covers the grid lines under the box.
            const wxPoint square[] = {at, {at.x, at.y + 100}, {at.x + 100, at.y + 100}, {at.x + 100, at.y}};
            dc.DrawPolygon(4, square);
            const wxString name = Name(table);
            const wxSize extent = dc.GetTextExtent(name);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(name, at.x + (100 - extent.x) / 2, at.y + (100 - extent.y) / 2);
        }
        for (int relation = 0; relation < kRelations; ++relation) {
            const auto [from, to] = Ends(relation);
            const wxPoint a = Place(from) + wxPoint(50, 50);
            const wxPoint b = Place(to) + wxPoint(50, 50);
            // Ends on the borders, as the canvas draws them.
            const auto border = [](const wxPoint& centre, const wxPoint& towards) {
                // Finds the fraction t of the way to the other centre at which the line leaves the
                // box, whose sides are 50 from its centre. For a right-hand neighbour dx is 150
                // and dy is 0, so t is 1/3 and the point lies 50 pixels to the right. A zero
                // component is skipped to avoid dividing by it.
                const double dx = towards.x - centre.x, dy = towards.y - centre.y;
                double t = 1.0;
                if (dx != 0)
                    t = std::min(t, 50 / std::abs(dx));
                if (dy != 0)
                    t = std::min(t, 50 / std::abs(dy));
                return wxPoint(static_cast<int>(centre.x + t * dx), static_cast<int>(centre.y + t * dy));
            };
            const wxPoint start = border(a, b);
            const wxPoint end = border(b, a);
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(start, end);
            const wxString name = Name(from) + " /\n" + Name(to);
            wxCoord width = 0, height = 0;
            // The name holds a line feed, so it needs the multi-line measure to be centred on the
            // middle of the line.
            dc.GetMultiLineTextExtent(name, &width, &height);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(name, (start.x + end.x - width) / 2, (start.y + end.y - height) / 2);
            dc.SetTextForeground(*wxRED);
            dc.DrawText("1", start);
            dc.DrawText("*", end);
        }
        dc.SelectObject(wxNullBitmap);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DiagramBuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramBuildFromLayoutsAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDrawing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
