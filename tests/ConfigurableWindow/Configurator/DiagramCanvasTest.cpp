// The diagram canvas on its own: line ends on box borders, label places, the stored XML form,
// and mouse events sent to the canvas at shape positions under the test command's X server.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Configurator/Diagram/DiagramCanvas.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow::Diagram;

// Tests the diagram at three levels: geometry through a Manager without a window, the XML text of
// single shapes, and a Canvas in a real frame. The canvas tests turn diagram points into mouse
// events with Send and Drag; the canvas then changes the shapes and raises shape events, which the
// fixture records as strings in heard. Many expectations rest on the same square box, 100 units
// wide, and compare positions as text with one decimal.
std::unique_ptr<PolygonShape> Box(long style = DEFAULT_STYLE)
{
    auto box = std::make_unique<PolygonShape>();
    // The vertices are centred on the origin, but a shape's position is its top left corner: a box
    // placed at (0, 0) covers 0 to 100 on both axes and has its centre at (50, 50).
    box->SetVertices({{-50, -50}, {-50, 50}, {50, 50}, {50, -50}});
    // Line ends then fall where the line crosses the border, such as (100, 50), and not on one of
    // the four corners.
    box->SetConnectToVertex(false);
    box->SetStyle(style);
    return box;
}

// One decimal hides floating-point noise and gives readable failure messages. A wxPoint is
// accepted too, through its conversion to wxRealPoint.
std::string Point(const wxRealPoint& point)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%.1f, %.1f)", point.x, point.y);
    return text;
}

wxRealPoint Halfway(const wxRealPoint& a, const wxRealPoint& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Working from the bounding box makes the result independent of the text's width, which varies
// with the font.
wxRealPoint Centre(const Shape& shape)
{
    const wxRect2DDouble box = shape.GetBoundingBox();
    return {box.m_x + box.m_width / 2, box.m_y + box.m_height / 2};
}

class DiagramGeometryTest : public ::testing::Test {
protected:
    DiagramGeometryTest()
    {
        // These are the type names found in the stored XML. The text kind is not accepted here,
        // yet the tests can still attach texts, because AddChild on a shape does not go through
        // AddShape.
        manager.AcceptShape("wxSFPolygonShape");
        manager.AcceptShape("wxSFLineShape");
    }
    Manager manager;
};

TEST_F(DiagramGeometryTest, LinesEndOnTheBoxBordersTowardsTheirNextPoint)
{
    struct Case {
        wxPoint source, target;
        std::vector<wxRealPoint> bends;
        std::string start, end;
    };
    // Each end lies where the ray from the box centre to the next point crosses the border. With
    // the bend at (150, 0), the source centre (50, 150) gives (100, -150), which meets the top a
    // third of the way along, at x = 83.3. The target centre (350, 150) gives (-200, -150), which
    // meets the left side after a quarter, at y = 112.5.
    const Case cases[] = {
        {{0, 0}, {300, 0}, {}, "(100.0, 50.0)", "(300.0, 50.0)"},
        {{300, 0}, {0, 0}, {}, "(300.0, 50.0)", "(100.0, 50.0)"},
        {{0, 0}, {0, 300}, {}, "(50.0, 100.0)", "(50.0, 300.0)"},
        {{0, 0}, {300, 300}, {}, "(100.0, 100.0)", "(300.0, 300.0)"},
        // Through a bend point: each end aims at its nearest bend, not at the other box.
        {{0, 100}, {300, 100}, {{150, 0}}, "(83.3, 100.0)", "(300.0, 112.5)"},
        // A line from a box to itself through one point beside it leaves and comes back on the
        // same border.
        {{100, 100}, {100, 100}, {{80, 100}}, "(100.0, 114.3)", "(100.0, 114.3)"},
    };
    for (const Case& c : cases) {
        Shape* source = manager.AddShape(Box(), nullptr, c.source);
        // Equal positions in a case stand for a line from a box to itself, so one shape serves as
        // both ends.
        Shape* target = c.source == c.target ? source : manager.AddShape(Box(), nullptr, c.target);
        auto line = std::make_unique<LineShape>();
        // The bends are set before the line is handed over, since the manager takes ownership of
        // it.
        line->GetControlPoints() = c.bends;
        LineShape* added = manager.CreateConnection(source->GetId(), target->GetId(), std::move(line));
        ASSERT_NE(added, nullptr);
        const std::vector<wxRealPoint> points = added->GetLinePoints();
        // The points are the two border ends with the bends between them.
        ASSERT_EQ(points.size(), c.bends.size() + 2);
        EXPECT_EQ(Point(points.front()), c.start) << Point(c.source) << " -> " << Point(c.target);
        EXPECT_EQ(Point(points.back()), c.end) << Point(c.source) << " -> " << Point(c.target);
        manager.RemoveShape(source, false);
        // For a line from a box to itself the shape is already gone, and removing it twice would
        // use a dead pointer.
        if (target != source)
            manager.RemoveShape(target, false);
        // The line went with its box.
        EXPECT_TRUE(manager.GetShapes().empty());
    }
}

TEST_F(DiagramGeometryTest, LabelsStandCentredOnTheirAnchor)
{
    Shape* source = manager.AddShape(Box(), nullptr, wxPoint(0, 0));
    Shape* target = manager.AddShape(Box(), nullptr, wxPoint(300, 0));
    auto* name = static_cast<TextShape*>(source->AddChild(std::make_unique<TextShape>()));
    name->SetAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    name->SetText("Patients");
    LineShape* line = manager.CreateConnection(source->GetId(), target->GetId(), std::make_unique<LineShape>());
    std::vector<TextShape*> labels;
    // Along the line from (100, 50) to (300, 50) the three alignments anchor a label at the
    // middle, the start and the end, in that order.
    for (int align : {ALIGN_CENTRE, ALIGN_LINE_START, ALIGN_LINE_END}) {
        auto* label = static_cast<TextShape*>(line->AddChild(std::make_unique<TextShape>()));
        label->SetAlignment(align, align);
        label->SetText("1");
        labels.push_back(label);
    }
    // Labels and line ends are laid out again here, once all texts and alignments are set.
    manager.UpdateAll();
    EXPECT_EQ(Point(Centre(*name)), "(50.0, 50.0)");
    const std::string expected[] = {"(200.0, 50.0)", "(100.0, 50.0)", "(300.0, 50.0)"};
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(Point(Centre(*labels[i])), expected[i]) << i;

    // A longer text keeps a line label's centre where it was, also after it was moved.
    labels[0]->SetRelativePosition(labels[0]->GetRelativePosition() + wxRealPoint(20, -10));
    labels[0]->SetText("Patients /\nConsultations");
    // The centre was (200, 50) and the move added (20, -10). Had the top left corner been kept
    // instead, the wider two-line text would have shifted the centre.
    EXPECT_EQ(Point(Centre(*labels[0])), "(220.0, 40.0)");
    // A box follows its table: the name stays centred when the box moves.
    source->SetRelativePosition({40, 60});
    manager.UpdateAll();
    EXPECT_EQ(Point(Centre(*name)), "(90.0, 110.0)");
    // The box centre is now (90, 110) and the other one (350, 50). The line reaches the right
    // side, x = 140, after 50/260 of the way, so y = 110 - 11.5 = 98.5.
    EXPECT_EQ(Point(line->GetLinePoints().front()), "(140.0, 98.5)");
}

TEST_F(DiagramGeometryTest, OnlyAcceptedKindsAreAdded)
{
    EXPECT_EQ(manager.AddShape(std::make_unique<TextShape>(), nullptr, wxDefaultPosition), nullptr);
    Shape* box = manager.AddShape(Box(), nullptr, wxDefaultPosition);
    ASSERT_NE(box, nullptr);
    // Without a position a box stands inside the first view.
    EXPECT_EQ(Point(box->GetAbsolutePosition()), "(20.0, 20.0)");
    // The line kind is accepted, so the null result comes from the target id 999, which belongs to
    // no shape.
    EXPECT_EQ(manager.CreateConnection(box->GetId(), 999, std::make_unique<LineShape>()), nullptr);
}

// --- the stored form ---------------------------------------------------------------------------

TEST(DiagramStoredFormTest, AShapeWritesOnlyItsKeptPropertiesAndReadsThemBack)
{
    auto box = Box();
    box->SetRelativePosition({746, 555});
    // Only the properties named here are written, which is why the vertices do not appear in the
    // expected text.
    box->KeepOnlyProperties({"relative_position", "size"});
    const MyString written = box->WriteLayout();
    // The whole text is compared, so indentation, property order and the six decimals all count as
    // part of the stored form.
    EXPECT_EQ(std::string(written.GetCString()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<object type=\"wxSFPolygonShape\">\n"
              "  <property name=\"relative_position\" type=\"realpoint\">746.000000,555.000000</property>\n"
              "  <property name=\"size\" type=\"realpoint\">100.000000,100.000000</property>\n"
              "</object>\n");
    auto other = Box();
    EXPECT_TRUE(other->ReadLayout(written));
    EXPECT_EQ(Point(other->GetRelativePosition()), "(746.0, 555.0)");

    LineShape line;
    line.GetControlPoints() = {{1.5, 2}, {-3, 4.25}};
    line.KeepOnlyProperties({"relative_position", "control_points"});
    LineShape copy;
    EXPECT_TRUE(copy.ReadLayout(line.WriteLayout()));
    ASSERT_EQ(copy.GetControlPoints().size(), 2u);
    // 4.25 is exactly representable and printed with one decimal it becomes 4.2, so this check
    // alone cannot show the full value; the next one looks for all six decimals in the text.
    EXPECT_EQ(Point(copy.GetControlPoints()[1]), "(-3.0, 4.2)");
    EXPECT_NE(std::string(line.WriteLayout().GetCString()).find("<item>-3.000000,4.250000</item>"), std::string::npos);
}

TEST(DiagramStoredFormTest, AnUnreadableDocumentChangesNothing)
{
    // The cases cover text that is not XML, a document cut short, a root other than "object", an
    // unreadable value after a readable one, a wrong separator, and a bad item in a list.
    const char* const texts[] = {
        "not xml at all",
        "<?xml version=\"1.0\"?><object type=\"x\"><property name=\"size\"",
        "<?xml version=\"1.0\"?><shape><property name=\"size\" type=\"realpoint\">1,1</property></shape>",
        // One value unreadable: the readable one before it is not applied either.
        "<object><property name=\"relative_position\" type=\"realpoint\">5,5</property>"
        "<property name=\"size\" type=\"realpoint\">wide,high</property></object>",
        "<object><property name=\"relative_position\" type=\"realpoint\">5;5</property></object>",
        "<object><property name=\"vertices\" type=\"listrealpoint\"><item>1,x</item></property></object>",
    };
    for (const char* text : texts) {
        // A new box for each text, placed at (7, 8), so that a partly applied 5,5 or 1,1 would
        // show in the position or size.
        auto box = Box();
        box->SetRelativePosition({7, 8});
        EXPECT_FALSE(box->ReadLayout(MyString("%s", text))) << text;
        EXPECT_EQ(Point(box->GetRelativePosition()), "(7.0, 8.0)") << text;
        EXPECT_EQ(Point(box->GetSize()), "(100.0, 100.0)") << text;
    }
    auto box = Box();
    EXPECT_TRUE(box->ReadLayout(MyString("")));
}

// --- mouse events on the canvas -----------------------------------------------------------------

class DiagramCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without these calls AddShape and CreateConnection would return null for boxes and lines.
        manager.AcceptShape("wxSFPolygonShape");
        manager.AcceptShape("wxSFLineShape");
        frame = new wxFrame(nullptr, wxID_ANY, "Diagramme", wxDefaultPosition, wxSize(700, 500));
        canvas = new Canvas(frame, manager, Canvas::SHOW_GRID | Canvas::USE_GRID);
        // A fatal failure in SetUp keeps the test body from running, so no mouse event goes to a
        // canvas that was not shown.
        ASSERT_TRUE(guitest::ShowAndWait(*frame));
        // One handler serves the four event types; each binding captures its own type by value for
        // the log.
        for (auto type : {EVT_DIAGRAM_LEFT_DOWN, EVT_DIAGRAM_LEFT_DCLICK, EVT_DIAGRAM_RIGHT_DOWN, EVT_DIAGRAM_TEXT_CHANGE})
            canvas->Bind(type, [this, type](ShapeEvent& event) {
                // An entry is the event's short name and the shape's id, with the text added when
                // there is one, as in "text 5 Malades" for an id of 5.
                heard.push_back(Name(type) + " " + std::to_string(event.GetShape()->GetId()) +
                                (event.GetText().empty() ? "" : " " + event.GetText().ToStdString()));
                // Skipping lets the canvas go on with its own handling of the click; otherwise the
                // click counts as taken.
                if (skip)
                    event.Skip();
            });
    }
    void TearDown() override
    {
        frame->Destroy();
        // Destroy only schedules the frame's deletion. Handling it now removes the canvas while
        // the manager it refers to still exists.
        guitest::ProcessPendingEvents();
    }
    static std::string Name(wxEventType type)
    {
        if (type == EVT_DIAGRAM_LEFT_DOWN)
            return "left";
        if (type == EVT_DIAGRAM_LEFT_DCLICK)
            return "double";
        if (type == EVT_DIAGRAM_RIGHT_DOWN)
            return "right";
        return "text";
    }
    // A mouse event at a point of the diagram.
    void Send(wxEventType type, const wxRealPoint& at, bool leftDown = false)
    {
        wxMouseEvent event(type);
        // Callers think in diagram coordinates, while a mouse event carries window coordinates in
        // whole pixels.
        event.SetPosition(canvas->ToDevice(wxPoint(std::lround(at.x), std::lround(at.y))));
        // A synthetic event has no button state of its own, so a motion counts as a drag only if
        // this is set by hand.
        event.m_leftDown = leftDown;
        event.SetEventObject(canvas);
        // The event is handled before the call returns, so results can be checked straight after
        // Send.
        canvas->GetEventHandler()->ProcessEvent(event);
    }
    void Drag(const wxRealPoint& from, const wxRealPoint& to)
    {
        Send(wxEVT_LEFT_DOWN, from, true);
        Send(wxEVT_MOTION, to, true);
        Send(wxEVT_LEFT_UP, to);
    }

    Manager manager;
    // The frame is deleted through Destroy and takes the canvas with it, so both are plain
    // pointers.
    wxFrame* frame = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> heard;
    // Read by the handler at each event, so a test can change it between two clicks.
    bool skip = false;
};

TEST_F(DiagramCanvasTest, DraggingMovesBoxesOnTheGridAndLabelsAndBendPointsFreely)
{
    Shape* box = manager.AddShape(Box(), nullptr, wxPoint(0, 0));
    Shape* other = manager.AddShape(Box(), nullptr, wxPoint(300, 0));
    auto line = std::make_unique<LineShape>();
    line->RemoveStyle(PROPAGATE_DRAGGING);
    line->GetControlPoints() = {{200, 200}};
    LineShape* added = manager.CreateConnection(box->GetId(), other->GetId(), std::move(line));
    auto* label = static_cast<TextShape*>(added->AddChild(std::make_unique<TextShape>()));
    // With this style alone, dragging the label changes its own offset from the line.
    label->SetStyle(POSITION_CHANGE);
    label->SetAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    label->SetText("1 -> *");
    manager.UpdateAll();
    canvas->RefreshCanvas();

    Drag({50, 50}, {83, 97});
    // The box was dragged by (33, 47) and its position went to the nearest multiple of ten on each
    // axis, giving (30, 50).
    EXPECT_EQ(Point(box->GetAbsolutePosition()), "(30.0, 50.0)");
    EXPECT_EQ(canvas->GetSelectedShape(), box);

    const wxRealPoint before = label->GetRelativePosition();
    const wxRealPoint centre = Centre(*label);
    Drag(centre, centre + wxRealPoint(15, -5));
    // The label keeps the exact offset of (15, -5), with no rounding to the grid.
    EXPECT_EQ(Point(label->GetRelativePosition() - before), "(15.0, -5.0)");

    // A bend point drags once its line is selected.
    const wxRealPoint onLine = Halfway(added->GetLinePoints()[1], added->GetLinePoints()[2]);
    Send(wxEVT_LEFT_DOWN, onLine, true);
    Send(wxEVT_LEFT_UP, onLine);
    // Fatal on failure, because the next drag depends on this selection.
    ASSERT_EQ(canvas->GetSelectedShape(), added);
    Drag({200, 200}, {243, 178});
    // The bend point also ends on multiples of ten: (243, 178) becomes (240, 180).
    EXPECT_EQ(Point(added->GetControlPoints()[0]), "(240.0, 180.0)");
    // Neither box asks for events with EMIT_EVENTS, so moving and selecting leave the log empty.
    EXPECT_TRUE(heard.empty());

    // An empty spot deselects and reports nothing.
    Drag({600, 400}, {610, 410});
    EXPECT_EQ(canvas->GetSelectedShape(), nullptr);
    EXPECT_TRUE(heard.empty());
}

TEST_F(DiagramCanvasTest, ShapesThatAskForEventsReportThemAndKeepTheClickUnlessSkipped)
{
    Shape* box = manager.AddShape(Box(DEFAULT_STYLE | EMIT_EVENTS), nullptr, wxPoint(100, 100));
    auto* name = static_cast<TextShape*>(box->AddChild(std::make_unique<TextShape>()));
    // The name passes selection and dragging on to its box, so a click on the text is reported
    // with the box's id.
    name->SetStyle(PROPAGATE_SELECTION | PROPAGATE_DRAGGING);
    name->SetAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    name->SetText("Patients");
    Shape* quiet = manager.AddShape(Box(), nullptr, wxPoint(300, 100));
    manager.UpdateAll();
    const std::string id = std::to_string(box->GetId());

    struct Case {
        const char* what;
        wxEventType type;
        wxRealPoint at;
        bool skip;
        std::vector<std::string> heard;
        bool moved;
    };
    // The first two rows differ only in skip: a click the handler takes starts no drag, while a
    // skipped one lets the box move. The moved column is about the first box alone, so the row for
    // the quiet box says nothing about whether that one moves.
    const Case cases[] = {
        {"click taken", wxEVT_LEFT_DOWN, {110, 110}, false, {"left " + id}, false},
        {"click skipped", wxEVT_LEFT_DOWN, {110, 110}, true, {"left " + id}, true},
        {"click on the name reports the box", wxEVT_LEFT_DOWN, Centre(*name), false, {"left " + id}, false},
        {"right click on the name", wxEVT_RIGHT_DOWN, Centre(*name), false, {"right " + id}, false},
        {"double click", wxEVT_LEFT_DCLICK, {110, 110}, false, {"double " + id}, false},
        {"a box that asks for none", wxEVT_LEFT_DOWN, {310, 110}, false, {}, false},
        {"empty canvas", wxEVT_RIGHT_DOWN, {600, 50}, false, {}, false},
    };
    for (const Case& c : cases) {
        heard.clear();
        skip = c.skip;
        // The skipped click moves the box, and the later rows aim at places worked out for a box
        // at (100, 100).
        box->SetRelativePosition({100, 100});
        const wxRealPoint start = box->GetAbsolutePosition();
        Send(c.type, c.at, c.type == wxEVT_LEFT_DOWN);
        if (c.type == wxEVT_LEFT_DOWN) {
            // The drag is attempted even for clicks that should be taken, to show that no move
            // follows.
            Send(wxEVT_MOTION, c.at + wxRealPoint(40, 40), true);
            Send(wxEVT_LEFT_UP, c.at + wxRealPoint(40, 40));
        }
        EXPECT_EQ(heard, c.heard) << c.what;
        EXPECT_EQ(box->GetAbsolutePosition() != start, c.moved) << c.what;
    }
    (void)quiet;
}

TEST_F(DiagramCanvasTest, ADoubleClickedTextIsEditedInPlace)
{
    Shape* box = manager.AddShape(Box(), nullptr, wxPoint(100, 100));
    auto* name = static_cast<EditTextShape*>(box->AddChild(std::make_unique<EditTextShape>()));
    name->SetAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    name->SetStyle(PROPAGATE_DRAGGING | PROPAGATE_SELECTION);
    name->SetText("Patients");
    manager.UpdateAll();
    const std::string id = std::to_string(name->GetId());

    struct Case {
        const char* typed;
        int key;  // Enter commits, Escape cancels
        std::string shown;
        std::vector<std::string> heard;
    };
    // The rows build on each other: the cancelled edit must still show "Malades" from the first
    // row, and the last row types that same text again.
    const Case cases[] = {
        {"Malades", WXK_RETURN, "Malades", {"text " + id + " Malades"}},
        {"Autre chose", WXK_ESCAPE, "Malades", {}},
        // The same text again is no change.
        {"Malades", WXK_RETURN, "Malades", {}},
    };
    for (const Case& c : cases) {
        heard.clear();
        // The centre is worked out again for each row, since the text may have changed since the
        // last one.
        Send(wxEVT_LEFT_DCLICK, Centre(*name));
        wxTextCtrl* editor = canvas->GetTextEditor();
        ASSERT_TRUE(canvas->IsEditing()) << c.typed;
        EXPECT_TRUE(editor->IsShown());
        // ChangeValue sets the text without sending a text event, so only the key that follows
        // ends the edit.
        editor->ChangeValue(c.typed);
        if (c.key == WXK_RETURN) {
            // Enter reaches the editor as a command event and Escape as a key press, so the two
            // ways of ending an edit are sent differently.
            wxCommandEvent enter(wxEVT_TEXT_ENTER, editor->GetId());
            enter.SetEventObject(editor);
            editor->GetEventHandler()->ProcessEvent(enter);
        } else {
            wxKeyEvent escape(wxEVT_KEY_DOWN);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(editor);
            editor->GetEventHandler()->ProcessEvent(escape);
        }
        EXPECT_FALSE(canvas->IsEditing()) << c.typed;
        EXPECT_FALSE(editor->IsShown()) << c.typed;
        EXPECT_EQ(name->GetText().ToStdString(), c.shown) << c.typed;
        // The committed change is reported although neither the box nor the text has EMIT_EVENTS;
        // that style governs the click events.
        EXPECT_EQ(heard, c.heard) << c.typed;
        // The box covers 100 to 200 on both axes, so the text must be centred at (150, 150)
        // whatever its length.
        EXPECT_EQ(Point(Centre(*name)), "(150.0, 150.0)") << c.typed;
    }
}

}  // namespace
