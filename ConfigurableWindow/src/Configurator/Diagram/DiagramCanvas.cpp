/*
 * Stores a diagram's shapes and lets the user select, drag, rename and delete them on a scrolled
 * canvas. The Manager owns the top-level shapes and each shape owns its children, while the Canvas
 * keeps plain pointers to the selected, hovered, dragged and edited ones. Mouse positions are
 * converted to diagram coordinates, hit-tested by the Manager, and then turned into a selection, a
 * drag or a ShapeEvent. Before a shape is destroyed, the Manager has the Canvas forget it and its
 * children. The Canvas refers to its Manager until its own destructor, so the Manager must outlive
 * it.
 */
#include "ConfigurableWindow/src/Configurator/Diagram/DiagramCanvas.h"

#include <algorithm>
#include <cmath>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/textctrl.h>

#include "Utilities/wxWidgets/Widgets/ScrollBars.h"

namespace ConfigurableWindow::Diagram {

wxDEFINE_EVENT(EVT_DIAGRAM_LEFT_DOWN, ShapeEvent);
wxDEFINE_EVENT(EVT_DIAGRAM_LEFT_DCLICK, ShapeEvent);
wxDEFINE_EVENT(EVT_DIAGRAM_RIGHT_DOWN, ShapeEvent);
wxDEFINE_EVENT(EVT_DIAGRAM_TEXT_CHANGE, ShapeEvent);

namespace {

// Where a shape without a given position goes: inside the canvas's first view.
constexpr double kDefaultPlace = 20;
// Half the side of the square that catches a bend point: one at (100, 50) answers from 96 to 104
// across and from 46 to 54 down.
constexpr int kHandleReach = 4;

Shape* TopmostAt(const std::vector<std::unique_ptr<Shape>>& shapes, const wxRealPoint& point)
{
    // Walks backwards because DrawContent paints forwards, so the last shape lies on top. Children
    // are asked before their parent, and are therefore found even where they stick out of it.
    for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape) {
        if (Shape* child = TopmostAt((*shape)->GetChildren(), point))
            return child;
        if ((*shape)->Contains(point))
            return shape->get();
    }
    return nullptr;
}

// Grows box around a shape and its descendants. While any is false, box holds nothing yet and is
// replaced instead of united, otherwise the caller's zero box would pull the origin into every
// result.
void Unite(const Shape& shape, wxRect2DDouble& box, bool& any)
{
    const wxRect2DDouble own = shape.GetBoundingBox();
    if (const auto* line = dynamic_cast<const LineShape*>(&shape)) {
        // A line counts by its points, each taken as a rectangle of no size.
        for (const wxRealPoint& point : line->GetLinePoints()) {
            const wxRect2DDouble dot(point.x, point.y, 0, 0);
            if (any)
                box.Union(dot);
            else
                box = dot, any = true;
        }
    } else if (any) {
        box.Union(own);
    } else {
        box = own;
        any = true;
    }
    for (const std::unique_ptr<Shape>& child : shape.GetChildren())
        Unite(*child, box, any);
}

}  // namespace

// --- Manager ---

void Manager::AssignIds(Shape& shape)
{
    // Numbers a shape before its children: with m_nextId at 5, a shape with two childless children
    // gets 5, and they get 6 and 7.
    shape.m_id = m_nextId++;
    for (const std::unique_ptr<Shape>& child : shape.GetChildren())
        AssignIds(*child);
}

Shape* Manager::AddShape(std::unique_ptr<Shape> shape, Shape* parent, const wxPoint& position)
{
    // The shape was passed by value as a unique_ptr, so a refused one is destroyed on return.
    if (!shape || !IsShapeAccepted(shape->GetClassName()))
        return nullptr;
    // A child added without a position keeps the relative position it already has; only a
    // top-level shape gets the default place.
    if (position != wxDefaultPosition)
        shape->SetRelativePosition({static_cast<double>(position.x), static_cast<double>(position.y)});
    else if (!parent)
        shape->SetRelativePosition({kDefaultPlace, kDefaultPlace});
    // Has to come before the insertion below, which uses the id as the key of m_byId.
    AssignIds(*shape);
    Shape* added = nullptr;
    if (parent) {
        added = parent->AddChild(std::move(shape));
    } else {
        shape->SetManager(this);
        m_shapes.push_back(std::move(shape));
        // The pointer outlives a growing vector, because that moves the unique_ptrs and not the
        // shapes.
        added = m_shapes.back().get();
        m_byId[added->GetId()] = added;
    }
    added->Update();
    return added;
}

// Tries the cells of a grid row by row, starting at candidate, which is left at the cell found so
// that a later call can go on from there. With size 100 x 50, perRow 3 and candidate 4, the cell
// is column 1, row 1, and the place is (150, 100).
wxRealPoint Manager::FindFreePlace(const wxRealPoint& size, const Shape* ignored, size_t& candidate, size_t perRow) const
{
    constexpr double kGap = 30;
    std::vector<wxRect2DDouble> taken;
    // Lines and the ignored shape do not block a place.
    for (const std::unique_ptr<Shape>& shape : m_shapes)
        if (shape.get() != ignored && dynamic_cast<const LineShape*>(shape.get()) == nullptr)
            taken.push_back(shape->GetBoundingBox());
    // Zero would divide by zero below.
    perRow = std::max<size_t>(perRow, 1);
    const double stepX = size.x + kGap;
    const double stepY = size.y + kGap;
    // Ends: the boxes are finite, every row below them is free.
    for (;; ++candidate) {
        const wxRealPoint place(kDefaultPlace + static_cast<double>(candidate % perRow) * stepX,
                                kDefaultPlace + static_cast<double>(candidate / perRow) * stepY);
        // Widened by half the gap on each side, so a free place keeps at least 15 units from every
        // box taken into account. The strict comparisons below let boxes touch.
        const wxRect2DDouble box(place.x - kGap / 2, place.y - kGap / 2, size.x + kGap, size.y + kGap);
        const bool free = std::none_of(taken.begin(), taken.end(), [&box](const wxRect2DDouble& other) {
            return box.m_x < other.m_x + other.m_width && other.m_x < box.m_x + box.m_width &&
                   box.m_y < other.m_y + other.m_height && other.m_y < box.m_y + box.m_height;
        });
        if (free)
            return place;
    }
}

LineShape* Manager::CreateConnection(long sourceId, long targetId, std::unique_ptr<LineShape> line)
{
    // Both ends must be top-level shapes, as FindShape knows no others.
    if (!line || !FindShape(sourceId) || !FindShape(targetId))
        return nullptr;
    line->SetEnds(sourceId, targetId);
    // The explicit (0, 0) keeps AddShape from moving the line to the default place. A refused line
    // comes back as null, which the cast preserves.
    return static_cast<LineShape*>(AddShape(std::move(line), nullptr, wxPoint(0, 0)));
}

void Manager::Forget(Shape& shape)
{
    if (m_canvas)
        m_canvas->ForgetShape(&shape);
    // The canvas may point at a child, which dies with its parent.
    for (const std::unique_ptr<Shape>& child : shape.GetChildren())
        Forget(*child);
}

void Manager::RemoveShape(Shape* shape, bool refresh)
{
    if (!shape)
        return;
    // The lines attached to the shape go with it. They are collected first, because erasing from
    // m_shapes while looping over it would invalidate the iterators.
    std::vector<Shape*> gone{shape};
    for (const std::unique_ptr<Shape>& other : m_shapes)
        if (const auto* line = dynamic_cast<const LineShape*>(other.get()))
            if (line != shape && (line->GetSourceId() == shape->GetId() || line->GetTargetId() == shape->GetId()))
                gone.push_back(other.get());
    for (Shape* removed : gone) {
        // Must precede the erase, which destroys the shape while the canvas might still point to
        // it.
        Forget(*removed);
        if (Shape* parent = removed->GetParent()) {
            auto& siblings = parent->m_children;
            siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                          [removed](const std::unique_ptr<Shape>& s) { return s.get() == removed; }),
                           siblings.end());
        } else {
            // The id is read here, before the next statement destroys the shape.
            m_byId.erase(removed->GetId());
            m_shapes.erase(std::remove_if(m_shapes.begin(), m_shapes.end(),
                                          [removed](const std::unique_ptr<Shape>& s) { return s.get() == removed; }),
                           m_shapes.end());
        }
    }
    if (refresh && m_canvas)
        m_canvas->RefreshCanvas();
}

void Manager::UpdateAll()
{
    for (const std::unique_ptr<Shape>& shape : m_shapes)
        shape->Update();
}

Shape* Manager::FindShape(long id) const
{
    // Top-level shapes only: lines connect top-level boxes.
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

Shape* Manager::GetShapeAt(const wxRealPoint& point) const
{
    return TopmostAt(m_shapes, point);
}

wxRect2DDouble Manager::GetDiagramBox() const
{
    wxRect2DDouble box(0, 0, 0, 0);
    bool any = false;
    for (const std::unique_ptr<Shape>& shape : m_shapes)
        Unite(*shape, box, any);
    return box;
}

// --- Canvas ---

Canvas::Canvas(wxWindow* parent, Manager& manager, long canvasStyle)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      m_manager(manager),
      m_canvasStyle(canvasStyle)
{
    // wxAutoBufferedPaintDC requires this style; the background is then painted by DrawContent
    // alone.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(GRID_SIZE, GRID_SIZE);
    // A diagram larger than the canvas shows its bars, not boxes cut at the border.
    ShowScrollBarsWhenScrollable(*this);
    m_manager.SetCanvas(this);
    Bind(wxEVT_PAINT, &Canvas::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &Canvas::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &Canvas::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &Canvas::OnLeftDClick, this);
    Bind(wxEVT_RIGHT_DOWN, &Canvas::OnRightDown, this);
    Bind(wxEVT_MOTION, &Canvas::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &Canvas::OnKeyDown, this);
    RefreshCanvas();
}

Canvas::~Canvas()
{
    // With no shape being edited, CommitEditing returns at once.
    m_editing = nullptr;
    // If another canvas has registered with the manager since, its registration stays.
    if (m_manager.GetCanvas() == this)
        m_manager.SetCanvas(nullptr);
}

void Canvas::RefreshCanvas()
{
    const wxRect2DDouble box = m_manager.GetDiagramBox();
    // Leaves 100 units beyond the last shape: a right edge at 340.2 gives 341 + 100 = 441. An
    // empty diagram gives 100 x 100.
    const int width = static_cast<int>(std::ceil(box.m_x + box.m_width)) + 100;
    const int height = static_cast<int>(std::ceil(box.m_y + box.m_height)) + 100;
    // Shapes lying far enough in the negative range could make a size zero or less.
    SetVirtualSize(std::max(width, 1), std::max(height, 1));
    Refresh(false);
}

wxRealPoint Canvas::Snap(const wxRealPoint& point) const
{
    if (!(m_canvasStyle & USE_GRID))
        return point;
    // Rounds to the nearest grid point; if GRID_SIZE were 10, 47 would become 50 and 44 would
    // become 40.
    return {std::round(point.x / GRID_SIZE) * GRID_SIZE, std::round(point.y / GRID_SIZE) * GRID_SIZE};
}

wxPoint Canvas::ToDiagram(const wxPoint& device) const
{
    return CalcUnscrolledPosition(device);
}

wxPoint Canvas::ToDevice(const wxPoint& diagram) const
{
    return CalcScrolledPosition(diagram);
}

void Canvas::DrawContent(wxDC& dc) const
{
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (m_canvasStyle & SHOW_GRID) {
        const wxSize size = GetVirtualSize();
        dc.SetPen(wxPen(wxColour(230, 230, 230)));
        for (int x = 0; x < size.x; x += GRID_SIZE * 5)
            dc.DrawLine(x, 0, x, size.y);
        for (int y = 0; y < size.y; y += GRID_SIZE * 5)
            dc.DrawLine(0, y, size.x, y);
    }
    for (const std::unique_ptr<Shape>& shape : m_manager.GetShapes())
        shape->Draw(dc, shape.get() == m_hovered && shape->ContainsStyle(HOVERING), shape.get() == m_selected);
    // A hovered or selected child is drawn again over its parent's drawing.
    if (m_hovered && m_hovered->GetParent() && m_hovered->ContainsStyle(HOVERING))
        m_hovered->Draw(dc, true, m_hovered == m_selected);
}

void Canvas::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scroll position, so DrawContent can work in diagram coordinates.
    DoPrepareDC(dc);
    DrawContent(dc);
}

void Canvas::SelectShape(Shape* shape)
{
    m_selected = shape;
    Refresh(false);
}

void Canvas::ForgetShape(const Shape* shape)
{
    if (m_selected == shape)
        m_selected = nullptr;
    if (m_hovered == shape)
        m_hovered = nullptr;
    // The mouse capture is left alone here; OnLeftUp releases it whether or not a shape is still
    // being dragged.
    if (m_dragged == shape)
        m_dragged = nullptr, m_draggedPoint = -1;
    if (m_editing == shape) {
        // Cleared before the editor goes, so the typed text is discarded and not written to a
        // shape about to be destroyed.
        m_editing = nullptr;
        DropEditor();
    }
}

bool Canvas::Report(wxEventType type, Shape* shape, const wxPoint& position)
{
    ShapeEvent event(type, GetId(), shape, position);
    event.SetEventObject(this);
    // The handlers run before this returns, and the result is true when one handled the event
    // without skipping it.
    return GetEventHandler()->SafelyProcessEvent(event);
}

void Canvas::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    // The editor's own commit on losing the focus is deferred, so the text is committed here,
    // before the click is evaluated. The deferred call then finds no editor.
    if (IsEditing())
        CommitEditing();
    const wxPoint point = ToDiagram(event.GetPosition());
    const wxRealPoint real(point.x, point.y);
    // A bend point of the selected line first.
    if (auto* line = dynamic_cast<LineShape*>(m_selected)) {
        auto& points = line->GetControlPoints();
        for (size_t i = 0; i < points.size(); ++i) {
            if (std::abs(points[i].x - real.x) <= kHandleReach && std::abs(points[i].y - real.y) <= kHandleReach) {
                m_dragged = line;
                m_draggedPoint = static_cast<int>(i);
                CaptureMouse();
                return;
            }
        }
    }
    Shape* hit = m_manager.GetShapeAt(real);
    if (!hit) {
        SelectShape(nullptr);
        return;
    }
    Shape* target = hit;
    // Climbs to the first ancestor that keeps the selection for itself, or to the top-level shape.
    while (target->ContainsStyle(PROPAGATE_SELECTION) && target->GetParent())
        target = target->GetParent();
    // A listener that handles the event prevents both the selection and the drag.
    if (target->ContainsStyle(EMIT_EVENTS) && Report(EVT_DIAGRAM_LEFT_DOWN, target, point))
        return;
    SelectShape(target);
    // Starts again from the shape hit, since selection and dragging climb by different styles and
    // may end at different shapes.
    Shape* dragged = hit;
    while (dragged->ContainsStyle(PROPAGATE_DRAGGING) && dragged->GetParent())
        dragged = dragged->GetParent();
    // A line is never dragged as a whole, only by its bend points.
    if (dragged->ContainsStyle(POSITION_CHANGE) && !dynamic_cast<LineShape*>(dragged)) {
        m_dragged = dragged;
        // -1 marks a drag of the whole shape; OnMotion tells the two kinds apart by it.
        m_draggedPoint = -1;
        m_dragStart = real;
        m_dragOrigin = dragged->GetRelativePosition();
        CaptureMouse();
    }
}

void Canvas::OnLeftUp(wxMouseEvent&)
{
    // wxWidgets asserts when the mouse is released without being captured, and a click that
    // started no drag captured nothing.
    if (HasCapture())
        ReleaseMouse();
    // The scrollable area is recomputed once, at the end of the drag; during it OnMotion only
    // repaints.
    if (m_dragged)
        RefreshCanvas();
    m_dragged = nullptr;
    m_draggedPoint = -1;
}

void Canvas::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = ToDiagram(event.GetPosition());
    const wxRealPoint real(point.x, point.y);
    if (m_dragged && event.LeftIsDown()) {
        if (m_draggedPoint >= 0) {
            auto& points = static_cast<LineShape*>(m_dragged)->GetControlPoints();
            // The index was taken at the mouse press, so it is checked against the current number
            // of points.
            if (m_draggedPoint < static_cast<int>(points.size()))
                points[m_draggedPoint] = Snap(real);
        } else {
            // Computed from the start of the drag and not from the last motion, so snapping and
            // clamping errors do not add up. A box at (100, 60) pressed at (120, 80) is at (137,
            // 60) when the pointer reaches (157, 80), before snapping.
            wxRealPoint position = m_dragOrigin + (real - m_dragStart);
            Shape* parent = m_dragged->GetParent();
            if (!parent) {
                position = Snap(position);
                position.x = std::max(position.x, 0.0);
                position.y = std::max(position.y, 0.0);
            } else if (m_dragged->ContainsStyle(ALWAYS_INSIDE) && !dynamic_cast<LineShape*>(parent)) {
                // A child 60 wide in a parent 200 wide may move from 0 to 140. If the child is the
                // larger one, room is negative and the upper limit becomes 0, because std::clamp
                // needs a low bound not above the high one.
                const wxRealPoint room = parent->GetSize() - m_dragged->GetSize();
                position.x = std::clamp(position.x, 0.0, std::max(room.x, 0.0));
                position.y = std::clamp(position.y, 0.0, std::max(room.y, 0.0));
            }
            m_dragged->SetRelativePosition(position);
        }
        Refresh(false);
        return;
    }
    Shape* hovered = m_manager.GetShapeAt(real);
    if (hovered != m_hovered) {
        m_hovered = hovered;
        Refresh(false);
    }
}

void Canvas::OnLeftDClick(wxMouseEvent& event)
{
    const wxPoint point = ToDiagram(event.GetPosition());
    Shape* hit = m_manager.GetShapeAt({static_cast<double>(point.x), static_cast<double>(point.y)});
    if (!hit)
        return;
    const bool emits = hit->ContainsStyle(EMIT_EVENTS);
    hit->OnLeftDoubleClick(point);
    if (emits)
        Report(EVT_DIAGRAM_LEFT_DCLICK, hit, point);
}

void Canvas::OnRightDown(wxMouseEvent& event)
{
    const wxPoint point = ToDiagram(event.GetPosition());
    Shape* hit = m_manager.GetShapeAt({static_cast<double>(point.x), static_cast<double>(point.y)});
    // Climbs as for the left button, but leaves the selection unchanged.
    while (hit && hit->ContainsStyle(PROPAGATE_SELECTION) && hit->GetParent())
        hit = hit->GetParent();
    if (hit && hit->ContainsStyle(EMIT_EVENTS))
        Report(EVT_DIAGRAM_RIGHT_DOWN, hit, point);
}

void Canvas::OnKeyDown(wxKeyEvent& event)
{
    // Children cannot be deleted by key, and PROCESS_DELETE exempts a shape. Other keys are
    // skipped so that their default handling goes on.
    if (event.GetKeyCode() == WXK_DELETE && m_selected && !m_selected->ContainsStyle(PROCESS_DELETE) &&
        !m_selected->GetParent()) {
        m_manager.RemoveShape(m_selected, true);
        return;
    }
    event.Skip();
}

void Canvas::StartEditing(EditTextShape& shape)
{
    // There is one editor at a time; the text of the former one is kept.
    if (IsEditing())
        CommitEditing();
    m_editing = &shape;
    m_editor = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_PROCESS_ENTER | wxTE_CENTRE);
    m_editor->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { CommitEditing(); });
    m_editor->Bind(wxEVT_KEY_DOWN, &Canvas::OnEditorKey, this);
    m_editor->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // After the focus change: committing drops the control that is losing the focus.
        CallAfter([this] {
            if (m_editor != nullptr && wxWindow::FindFocus() != m_editor)
                CommitEditing();
        });
    });
    const wxRect2DDouble box = shape.GetBoundingBox();
    // The editor is 20 wider than the text's box and at least 80: a box of 30 gives 80, a box of
    // 100 gives 120.
    const int width = std::max(static_cast<int>(box.m_width) + 20, 80);
    // Child windows are placed in device coordinates, so the scroll position has to be taken into
    // account.
    const wxPoint centre = ToDevice(wxPoint(static_cast<int>(box.m_x + box.m_width / 2), static_cast<int>(box.m_y)));
    // Unlike SetValue, ChangeValue sends no text event.
    m_editor->ChangeValue(shape.GetText());
    m_editor->SetSize(centre.x - width / 2, centre.y - 2, width, -1);
    m_editor->Show();
    m_editor->SetFocus();
    m_editor->SelectAll();
}

void Canvas::CommitEditing()
{
    EditTextShape* shape = m_editing;
    if (!shape)
        return;
    // Cleared first, so that a nested call returns at once. The text must be read before
    // DropEditor, which resets m_editor.
    m_editing = nullptr;
    const wxString text = m_editor->GetValue();
    DropEditor();
    // Unchanged text ends the edit without an event.
    if (text == shape->GetText())
        return;
    // Set before the event is sent, so listeners already see the new text in the shape.
    shape->SetText(text);
    Refresh(false);
    ShapeEvent event(EVT_DIAGRAM_TEXT_CHANGE, GetId(), shape, wxDefaultPosition, text);
    event.SetEventObject(this);
    GetEventHandler()->SafelyProcessEvent(event);
}

void Canvas::CancelEditing()
{
    m_editing = nullptr;
    DropEditor();
}

void Canvas::DropEditor()
{
    if (m_editor == nullptr)
        return;
    // It may be the window whose event is being handled.
    m_editor->Hide();
    // Deletion waits until pending events are done, while the pointer is reset immediately so that
    // the deferred focus handler does not use the old control.
    wxTheApp->ScheduleForDestruction(m_editor);
    m_editor = nullptr;
}

void Canvas::OnEditorKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        CancelEditing();
    else
        event.Skip();
}

}  // namespace ConfigurableWindow::Diagram
