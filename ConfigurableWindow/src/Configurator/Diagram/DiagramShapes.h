#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/geometry.h>
#include <wx/string.h>

#include "Utilities/MyString.h"

class wxDC;
class TiXmlElement;

// A small diagram library on wxDC: shapes owned by a manager, lines between boxes, text labels,
// a scrolling canvas (DiagramCanvas.h). GUI thread only.
namespace ConfigurableWindow::Diagram {

class Manager;
class LineShape;

// Style bits of a shape; the values are those the stored diagrams and their callers use.
enum Style : long {
    POSITION_CHANGE = 2,       // the user may move it
    HOVERING = 8,              // highlighted under the mouse
    ALWAYS_INSIDE = 32,        // kept inside its parent box while dragged
    PROCESS_DELETE = 128,      // the shape handles the Delete key itself: the canvas never removes it
    EMIT_EVENTS = 2048,        // the canvas reports mouse events on it (ShapeEvent)
    PROPAGATE_DRAGGING = 4096, // dragging it drags its parent
    PROPAGATE_SELECTION = 8192 // clicking it selects (and reports) its parent
};
constexpr long DEFAULT_STYLE = POSITION_CHANGE | HOVERING | ALWAYS_INSIDE | PROPAGATE_DRAGGING;

// Where a child stands in its parent: centred in a box, or at a line's start, middle or end.
enum Alignment : int { ALIGN_NONE = 0, ALIGN_CENTRE = 2, ALIGN_LINE_START = 5, ALIGN_LINE_END = 6 };

// One property of a stored layout: a name, a type and either a text or a list of item texts.
struct Property_t {
    std::string name;
    std::string type;
    std::string value;
    std::vector<std::string> items;
    bool isList = false;
};

// "%.6f,%.6f"; and back, false unless the text is exactly two numbers around a comma.
std::string FormatRealPoint(const wxRealPoint& point);
bool ParseRealPoint(const std::string& text, wxRealPoint& point);

class Shape {
public:
    Shape();
    // Copies the settings, not the children nor the id (clones get theirs from the manager).
    Shape(const Shape& other);
    Shape& operator=(const Shape&) = delete;
    virtual ~Shape();

    // The type written in stored layouts (and the name the manager accepts shapes by).
    virtual const char* GetClassName() const = 0;
    virtual std::unique_ptr<Shape> Clone() const = 0;

    long GetId() const { return m_id; }
    Shape* GetParent() const { return m_parent; }
    Manager* GetManager() const;
    Shape* AddChild(std::unique_ptr<Shape> child);
    const std::vector<std::unique_ptr<Shape>>& GetChildren() const { return m_children; }

    long GetStyle() const { return m_style; }
    void SetStyle(long style) { m_style = style; }
    void AddStyle(long bits) { m_style |= bits; }
    void RemoveStyle(long bits) { m_style &= ~bits; }
    bool ContainsStyle(long bits) const { return (m_style & bits) == bits; }

    void SetAlignment(int horizontal, int vertical) { m_hAlign = horizontal; m_vAlign = vertical; }
    int GetHAlign() const { return m_hAlign; }
    int GetVAlign() const { return m_vAlign; }
    // Off: the shape is never written as a child of its parent's layout (it is written alone).
    void SetSerialise(bool on) { m_serialise = on; }
    bool IsSerialised() const { return m_serialise; }

    // A box's top-left corner relative to its parent box (absolute for a shape without
    // parent); a line child's top-left corner relative to its anchor point on the line.
    wxRealPoint GetRelativePosition() const { return m_relativePosition; }
    void SetRelativePosition(const wxRealPoint& position) { m_relativePosition = position; }
    wxRealPoint GetAbsolutePosition() const;
    virtual wxRealPoint GetSize() const { return {0, 0}; }
    wxRect2DDouble GetBoundingBox() const;
    virtual bool Contains(const wxRealPoint& point) const;

    // Places the children that have an alignment (recursively).
    void Update();
    virtual void Draw(wxDC& dc, bool hovered, bool selected) const = 0;

    // The user's double click; the canvas reports it afterwards when EMIT_EVENTS is set.
    virtual void OnLeftDoubleClick(const wxPoint&) {}

    // Stored layout: which properties are written. All are until restricted.
    void KeepOnlyProperties(const std::set<std::string>& names);
    void LeaveOutProperty(const std::string& name);
    bool IsPropertyWritten(const std::string& name) const;
    // The XML document of this shape alone: <object type="..."> with one <property name type>
    // per written property, indented by 2, declared version "1.0" and encoding "UTF-8".
    MyString WriteLayout() const;
    // Reads a document written by WriteLayout: the properties present replace the shape's
    // values. An empty text changes nothing and succeeds; a text that does not parse as such a
    // document, or holds a value that cannot be read, changes nothing and returns false.
    bool ReadLayout(const MyString& text);

protected:
    // Every property the shape knows, written or not.
    virtual void GetProperties(std::vector<Property_t>& properties) const;
    // Checks one read property, without changing the shape: false when the value is unreadable.
    virtual bool CheckProperty(const Property_t& property) const;
    virtual void SetProperty(const Property_t& property);
    // A child's anchor: for a box parent its top-left corner, for a line its start, middle or end.
    virtual wxRealPoint GetChildAnchor(const Shape& child) const;
    virtual void AlignChild(Shape& child) const;
    void DrawChildren(wxDC& dc) const;

private:
    friend class Manager;
    void SetManager(Manager* manager) { m_manager = manager; }

    long m_id = -1;
    Shape* m_parent = nullptr;
    Manager* m_manager = nullptr;
    std::vector<std::unique_ptr<Shape>> m_children;
    long m_style = DEFAULT_STYLE;
    int m_hAlign = ALIGN_NONE;
    int m_vAlign = ALIGN_NONE;
    bool m_serialise = true;
    wxRealPoint m_relativePosition{0, 0};
    std::set<std::string> m_leftOut;
    bool m_keepOnly = false;
    std::set<std::string> m_kept;
};

// A filled polygon; its vertices are scaled into the box of its size.
class PolygonShape : public Shape {
public:
    PolygonShape() = default;
    PolygonShape(const PolygonShape&) = default;
    const char* GetClassName() const override { return "wxSFPolygonShape"; }
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<PolygonShape>(*this); }

    // Sets the vertices; the size becomes their bounding box's.
    void SetVertices(const std::vector<wxRealPoint>& vertices);
    const std::vector<wxRealPoint>& GetVertices() const { return m_vertices; }
    wxRealPoint GetSize() const override { return m_size; }
    void SetSize(const wxRealPoint& size) { m_size = size; }
    // On: lines end on the nearest vertex; off: anywhere on the border.
    void SetConnectToVertex(bool on) { m_connectToVertex = on; }
    bool GetConnectToVertex() const { return m_connectToVertex; }
    // Where a line leaving the centre towards `towards` crosses the border.
    wxRealPoint GetBorderPoint(const wxRealPoint& towards) const;
    wxRealPoint GetCentre() const;

    void Draw(wxDC& dc, bool hovered, bool selected) const override;

protected:
    void GetProperties(std::vector<Property_t>& properties) const override;
    bool CheckProperty(const Property_t& property) const override;
    void SetProperty(const Property_t& property) override;

private:
    std::vector<wxRealPoint> m_vertices;
    wxRealPoint m_size{100, 100};
    bool m_connectToVertex = true;
};

// A text, sized to its content.
class TextShape : public Shape {
public:
    TextShape() = default;
    TextShape(const TextShape&) = default;
    const char* GetClassName() const override { return "wxSFTextShape"; }
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<TextShape>(*this); }

    // Sets the text and realigns the label in its parent; on a line, its centre stays put.
    void SetText(const wxString& text);
    const wxString& GetText() const { return m_text; }
    void SetTextColour(const wxColour& colour) { m_colour = colour; }
    const wxColour& GetTextColour() const { return m_colour; }
    wxRealPoint GetSize() const override;

    void Draw(wxDC& dc, bool hovered, bool selected) const override;

protected:
    void GetProperties(std::vector<Property_t>& properties) const override;
    void SetProperty(const Property_t& property) override;

private:
    wxString m_text;
    wxColour m_colour{*wxBLACK};
    wxRealPoint m_size{0, 0};
};

// A text the user edits in place with a double click; the canvas then reports the new text.
class EditTextShape : public TextShape {
public:
    EditTextShape() = default;
    EditTextShape(const EditTextShape&) = default;
    const char* GetClassName() const override { return "wxSFEditTextShape"; }
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<EditTextShape>(*this); }
    void OnLeftDoubleClick(const wxPoint& position) override;
};

// A line from a source shape to a target shape through bend points, ending on their borders.
class LineShape : public Shape {
public:
    LineShape() = default;
    LineShape(const LineShape&) = default;
    const char* GetClassName() const override { return "wxSFLineShape"; }
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<LineShape>(*this); }

    long GetSourceId() const { return m_sourceId; }
    long GetTargetId() const { return m_targetId; }
    void SetEnds(long sourceId, long targetId) { m_sourceId = sourceId; m_targetId = targetId; }
    // The bend points, absolute.
    std::vector<wxRealPoint>& GetControlPoints() { return m_controlPoints; }
    const std::vector<wxRealPoint>& GetControlPoints() const { return m_controlPoints; }
    // Start on the source's border, the bend points, end on the target's border.
    std::vector<wxRealPoint> GetLinePoints() const;
    wxRealPoint GetMiddlePoint() const;

    bool Contains(const wxRealPoint& point) const override;
    void Draw(wxDC& dc, bool hovered, bool selected) const override;

protected:
    void GetProperties(std::vector<Property_t>& properties) const override;
    bool CheckProperty(const Property_t& property) const override;
    void SetProperty(const Property_t& property) override;
    wxRealPoint GetChildAnchor(const Shape& child) const override;
    void AlignChild(Shape&) const override {}

private:
    long m_sourceId = -1;
    long m_targetId = -1;
    std::vector<wxRealPoint> m_controlPoints;
};

}  // namespace ConfigurableWindow::Diagram
