#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/event.h>
#include <wx/scrolwin.h>

#include "ConfigurableWindow/src/Configurator/Diagram/DiagramShapes.h"

class wxTextCtrl;

namespace ConfigurableWindow::Diagram {

class Canvas;

// Owns the diagram's shapes. Shapes are added by class name: a kind not accepted is refused.
class Manager {
public:
    Manager() = default;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void AcceptShape(const std::string& className) { m_accepted.insert(className); }
    bool IsShapeAccepted(const std::string& className) const { return m_accepted.count(className) != 0; }

    // Adds a top-level shape (or a child of `parent`) at `position`; wxDefaultPosition places a
    // shape without parent near the top-left corner. Gives it and its children their ids.
    // Null (the shape deleted) when its kind is not accepted.
    Shape* AddShape(std::unique_ptr<Shape> shape, Shape* parent, const wxPoint& position);
    // Adds the line between the shapes of those ids; null when its kind is not accepted or an
    // id names no shape.
    LineShape* CreateConnection(long sourceId, long targetId, std::unique_ptr<LineShape> line);
    // Removes the shape with its children and the lines that end on it; `refresh` repaints.
    void RemoveShape(Shape* shape, bool refresh);
    // Realigns every shape's children.
    void UpdateAll();

    Shape* FindShape(long id) const;
    const std::vector<std::unique_ptr<Shape>>& GetShapes() const { return m_shapes; }
    // The topmost shape at the point (children over parents, later over earlier); null when none.
    Shape* GetShapeAt(const wxRealPoint& point) const;
    // The bounding box of every shape; empty when there is none.
    wxRect2DDouble GetDiagramBox() const;
    // A place for a top-level box of `size` that overlaps no other top-level box (lines do not
    // count, nor `ignored`, which may be null) and keeps a gap to each: the first one free on a
    // grid of such boxes, row by row from the default corner, `perRow` to a row. `candidate`
    // is the first grid place tried and receives the one given; a caller placing several boxes
    // in a row passes it on, as places taken stay taken.
    wxRealPoint FindFreePlace(const wxRealPoint& size, const Shape* ignored, size_t& candidate,
                              size_t perRow = 6) const;

    void SetCanvas(Canvas* canvas) { m_canvas = canvas; }
    Canvas* GetCanvas() const { return m_canvas; }

private:
    void AssignIds(Shape& shape);
    void Forget(Shape& shape);

    std::set<std::string> m_accepted;
    std::vector<std::unique_ptr<Shape>> m_shapes;
    // The top-level shapes by id: lines look their ends up on every drawing and hit test.
    std::unordered_map<long, Shape*> m_byId;
    long m_nextId = 1;
    Canvas* m_canvas = nullptr;
};

// A shape mouse event (left down, double click, right down) or the text of a text shape after
// it was edited in place. Sent to the canvas's own handler; a left down whose handler skips it
// is then handled by the canvas (selection, dragging).
class ShapeEvent : public wxEvent {
public:
    ShapeEvent(wxEventType type, int id, Shape* shape, const wxPoint& position, const wxString& text = {})
        : wxEvent(id, type), m_shape(shape), m_position(position), m_text(text) {}
    wxEvent* Clone() const override { return new ShapeEvent(*this); }
    Shape* GetShape() const { return m_shape; }
    // In the diagram's coordinates.
    const wxPoint& GetPosition() const { return m_position; }
    const wxString& GetText() const { return m_text; }

private:
    Shape* m_shape;
    wxPoint m_position;
    wxString m_text;
};

wxDECLARE_EVENT(EVT_DIAGRAM_LEFT_DOWN, ShapeEvent);
wxDECLARE_EVENT(EVT_DIAGRAM_LEFT_DCLICK, ShapeEvent);
wxDECLARE_EVENT(EVT_DIAGRAM_RIGHT_DOWN, ShapeEvent);
wxDECLARE_EVENT(EVT_DIAGRAM_TEXT_CHANGE, ShapeEvent);

// The scrolling view of a manager's shapes, with a grid it may show and snap to.
class Canvas : public wxScrolledWindow {
public:
    enum CanvasStyle : long { SHOW_GRID = 1, USE_GRID = 2 };
    static constexpr long DEFAULT_CANVAS_STYLE = 0;
    static constexpr int GRID_SIZE = 10;

    Canvas(wxWindow* parent, Manager& manager, long canvasStyle = DEFAULT_CANVAS_STYLE);
    ~Canvas() override;

    Manager& GetManager() const { return m_manager; }
    long GetCanvasStyle() const { return m_canvasStyle; }
    // Grows the scrolled area to the diagram and repaints.
    void RefreshCanvas();
    // Draws the grid and every shape on `dc`, in the diagram's coordinates.
    void DrawContent(wxDC& dc) const;

    Shape* GetSelectedShape() const { return m_selected; }
    void SelectShape(Shape* shape);
    // Called by the manager before it deletes a shape.
    void ForgetShape(const Shape* shape);

    // In-place editing of a text shape; the editor commits on Enter or when it loses the
    // focus, and is cancelled by Escape. The editor exists only while a text is edited: GTK's
    // layer moves every child of a scrolled window as it scrolls, hidden ones too, and a
    // hidden widget given a place is a toolkit critical.
    void StartEditing(EditTextShape& shape);
    // Null while no text is edited.
    wxTextCtrl* GetTextEditor() const { return m_editor; }
    bool IsEditing() const { return m_editing != nullptr; }
    void CommitEditing();
    void CancelEditing();

    // Rounded to the grid when the canvas snaps to it.
    wxRealPoint Snap(const wxRealPoint& point) const;
    // The diagram's point under a device point, and back.
    wxPoint ToDiagram(const wxPoint& device) const;
    wxPoint ToDevice(const wxPoint& diagram) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnEditorKey(wxKeyEvent& event);
    // The editor hidden and deleted once the events under way are handled.
    void DropEditor();
    // True when a handler took the event (did not skip it).
    bool Report(wxEventType type, Shape* shape, const wxPoint& position);

    Manager& m_manager;
    long m_canvasStyle;
    Shape* m_selected = nullptr;
    Shape* m_hovered = nullptr;
    // The shape being dragged, or the line whose bend point is.
    Shape* m_dragged = nullptr;
    int m_draggedPoint = -1;
    wxRealPoint m_dragStart;
    wxRealPoint m_dragOrigin;
    wxTextCtrl* m_editor = nullptr;
    EditTextShape* m_editing = nullptr;
};

}  // namespace ConfigurableWindow::Diagram
