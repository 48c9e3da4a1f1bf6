/*
 * Implements the geometry, drawing, hit testing and stored layouts of the diagram's shapes.
 * Positions are relative and resolve through the parent chain: a child asks its parent for an
 * anchor, which a box answers with its corner and a line with a point computed from its two ends.
 * Lines hold only the ids of their ends and look them up through the manager at each call, so they
 * follow moved boxes but have no points until both ends are found. Layouts are written from
 * GetProperties and read in two passes, CheckProperty on the whole document and then SetProperty,
 * so these overrides must agree on the property names.
 */
#include "ConfigurableWindow/src/Configurator/Diagram/DiagramShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "ConfigurableWindow/src/Configurator/Diagram/DiagramCanvas.h"
#include "Utilities/Xml/MyTiXmlAccess.h"

namespace ConfigurableWindow::Diagram {

// The point (1.5, -2) gives "1.500000,-2.000000"; digits past the sixth decimal are rounded away.
std::string FormatRealPoint(const wxRealPoint& point)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%.6f,%.6f", point.x, point.y);
    return text;
}

// Writes `point` only after both numbers have passed, so callers may parse straight into a member.
// "12.5,40" gives (12.5, 40); "1,2,3" is refused because text remains after the second number.
bool ParseRealPoint(const std::string& text, wxRealPoint& point)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double x = std::strtod(start, &end);
    if (end == start || *end != ',')
        return false;
    const char* second = end + 1;
    const double y = std::strtod(second, &end);
    // strtod also reads "inf" and "nan"; the finite check keeps them out of positions and sizes,
    // where they would spread through every calculation.
    if (end == second || *end != '\0' || !std::isfinite(x) || !std::isfinite(y))
        return false;
    point = {x, y};
    return true;
}

namespace {

// Collects into a local list so that one bad item leaves `points` as it was. An empty list
// succeeds and empties `points`.
bool ParsePointList(const std::vector<std::string>& items, std::vector<wxRealPoint>& points)
{
    std::vector<wxRealPoint> read;
    for (const std::string& item : items) {
        wxRealPoint point;
        if (!ParseRealPoint(item, point))
            return false;
        read.push_back(point);
    }
    points = read;
    return true;
}

double Distance(const wxRealPoint& a, const wxRealPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Projects p onto the line through a and b and limits the result to the segment. With a (0,0), b
// (10,0) and p (13,4), t is 1.3, limited to 1, and the distance is the 5 to b.
double DistanceToSegment(const wxRealPoint& p, const wxRealPoint& a, const wxRealPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Two equal ends have no direction, and the projection would divide by zero.
    if (length2 == 0)
        return Distance(p, a);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

// The one measuring context of the text shapes, so sizes do not depend on a window.
wxSize MeasureText(const wxString& text)
{
    // Created at the first call, so wxWidgets must be running by then. The bitmap is declared
    // first so that it is destroyed after the context that has it selected.
    static wxBitmap bitmap(1, 1);
    static wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    wxCoord width = 0;
    wxCoord height = 0;
    // An empty text is measured as one space, so an empty label keeps a line's height and can
    // still be hit.
    dc.GetMultiLineTextExtent(text.empty() ? wxString(" ") : text, &width, &height);
    // The 4 extra pixels are a margin of 2 on each side; TextShape::Draw offsets the text by the
    // same 2.
    return {width + 4, height + 4};
}

// Rounds to the nearest pixel, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
wxPoint Rounded(const wxRealPoint& point)
{
    return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
}

}  // namespace

// --- Shape ---

Shape::Shape() = default;

// The copy starts with id -1 and without parent, manager or children. Members of derived classes
// are copied by their own defaulted constructors, so a cloned line still carries the ids of its
// old ends until SetEnds changes them.
Shape::Shape(const Shape& other)
    : m_style(other.m_style),
      m_hAlign(other.m_hAlign),
      m_vAlign(other.m_vAlign),
      m_serialise(other.m_serialise),
      m_relativePosition(other.m_relativePosition),
      m_leftOut(other.m_leftOut),
      m_keepOnly(other.m_keepOnly),
      m_kept(other.m_kept)
{
}

Shape::~Shape() = default;

// Only the topmost shape's own pointer counts; children climb to it, so they need none set. Null
// when the topmost shape has no manager.
Manager* Shape::GetManager() const
{
    return m_parent ? m_parent->GetManager() : m_manager;
}

// Takes ownership; `child` must not be null. The returned pointer stays valid as the list grows,
// since the shapes themselves do not move. The child is not aligned here: that waits for Update.
Shape* Shape::AddChild(std::unique_ptr<Shape> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

wxRealPoint Shape::GetAbsolutePosition() const
{
    if (!m_parent)
        return m_relativePosition;
    // Recurses up to the top-level shape: in a box at (100, 50), a child at (10, 5) stands at
    // (110, 55).
    return m_parent->GetChildAnchor(*this) + m_relativePosition;
}

wxRealPoint Shape::GetChildAnchor(const Shape&) const
{
    return GetAbsolutePosition();
}

// A shape that does not override GetSize, such as a line, gets an empty box.
wxRect2DDouble Shape::GetBoundingBox() const
{
    const wxRealPoint position = GetAbsolutePosition();
    const wxRealPoint size = GetSize();
    return {position.x, position.y, size.x, size.y};
}

// All four edges belong to the box, so a point exactly on the border is a hit.
bool Shape::Contains(const wxRealPoint& point) const
{
    const wxRect2DDouble box = GetBoundingBox();
    return point.x >= box.m_x && point.y >= box.m_y && point.x <= box.m_x + box.m_width &&
           point.y <= box.m_y + box.m_height;
}

// Handles the axes independently and changes only the centred ones; another alignment keeps its
// coordinate. A child 30 wide in a box 100 wide gets x = 35, and a child wider than its parent
// gets a negative one.
void Shape::AlignChild(Shape& child) const
{
    const wxRealPoint size = GetSize();
    const wxRealPoint childSize = child.GetSize();
    wxRealPoint position = child.m_relativePosition;
    if (child.m_hAlign == ALIGN_CENTRE)
        position.x = (size.x - childSize.x) / 2;
    if (child.m_vAlign == ALIGN_CENTRE)
        position.y = (size.y - childSize.y) / 2;
    child.m_relativePosition = position;
}

// Places the descendants but not the shape itself. On a line AlignChild does nothing, so its
// labels keep their offsets while their own children are still placed.
void Shape::Update()
{
    for (const std::unique_ptr<Shape>& child : m_children) {
        AlignChild(*child);
        child->Update();
    }
}

// Later children cover earlier ones. The highlight and the selection marks are not passed down to
// them.
void Shape::DrawChildren(wxDC& dc) const
{
    for (const std::unique_ptr<Shape>& child : m_children)
        child->Draw(dc, false, false);
}

// Replaces the names of an earlier call; an empty set leaves no property to write. Only writing is
// restricted: ReadLayout does not consult these names.
void Shape::KeepOnlyProperties(const std::set<std::string>& names)
{
    m_keepOnly = true;
    m_kept = names;
}

void Shape::LeaveOutProperty(const std::string& name)
{
    m_leftOut.insert(name);
}

bool Shape::IsPropertyWritten(const std::string& name) const
{
    // A name left out stays out even when KeepOnlyProperties lists it.
    if (m_leftOut.count(name))
        return false;
    return !m_keepOnly || m_kept.count(name);
}

// Overrides call this first, so these four lead the document, and the order of the pushes is the
// order written.
void Shape::GetProperties(std::vector<Property_t>& properties) const
{
    properties.push_back({"relative_position", "realpoint", FormatRealPoint(m_relativePosition), {}, false});
    properties.push_back({"style", "long", std::to_string(m_style), {}, false});
    properties.push_back({"halign", "long", std::to_string(m_hAlign), {}, false});
    properties.push_back({"valign", "long", std::to_string(m_vAlign), {}, false});
}

bool Shape::CheckProperty(const Property_t& property) const
{
    wxRealPoint point;
    if (property.name == "relative_position")
        return !property.isList && ParseRealPoint(property.value, point);
    if (property.name == "style" || property.name == "halign" || property.name == "valign") {
        char* end = nullptr;
        // The whole text has to be a number: "12" passes and "12px" does not. The empty text needs
        // its own test, because there `end` stops at the terminator as well.
        std::strtol(property.value.c_str(), &end, 10);
        return !property.value.empty() && *end == '\0';
    }
    // Unknown names pass here and are ignored by SetProperty, so a layout with additional
    // properties still loads.
    return true;
}

// Relies on CheckProperty having accepted the value: an unreadable number would become 0 here
// without notice.
void Shape::SetProperty(const Property_t& property)
{
    if (property.name == "relative_position")
        ParseRealPoint(property.value, m_relativePosition);
    else if (property.name == "style")
        m_style = std::strtol(property.value.c_str(), nullptr, 10);
    else if (property.name == "halign")
        m_hAlign = static_cast<int>(std::strtol(property.value.c_str(), nullptr, 10));
    else if (property.name == "valign")
        m_vAlign = static_cast<int>(std::strtol(property.value.c_str(), nullptr, 10));
}

// The nodes are created with new and handed to their parent node, and the root to the document,
// which frees the whole tree.
MyString Shape::WriteLayout() const
{
    std::vector<Property_t> properties;
    GetProperties(properties);
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "object");
    root->AddAttribute("type", GetClassName());
    for (const Property_t& property : properties) {
        if (!IsPropertyWritten(property.name))
            continue;
        auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, "property");
        root->AddChild(node);
        node->AddAttribute("name", property.name);
        node->AddAttribute("type", property.type);
        if (property.isList) {
            for (const std::string& item : property.items) {
                auto* itemNode = new wxXmlNode(wxXML_ELEMENT_NODE, "item");
                node->AddChild(itemNode);
                itemNode->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "", wxString::FromUTF8(item)));
            }
        } else {
            node->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "", wxString::FromUTF8(property.value)));
        }
    }
    wxXmlDocument document;
    document.SetVersion("1.0");
    document.SetFileEncoding("UTF-8");
    document.SetRoot(root);
    wxString text;
    // Save produces UTF-8 bytes and the stream turns them back into text, so this converter has to
    // match the encoding set on the document.
    wxStringOutputStream stream(&text, wxConvUTF8);
    document.Save(stream, 2);
    return MyString(text);
}

bool Shape::ReadLayout(const MyString& text)
{
    if (text.IsEmpty())
        return true;
    const wxString wide(text);
    // The buffer may point into the string itself, so both are named and live until the parsing is
    // done.
    const wxScopedCharBuffer utf8 = wide.utf8_str();
    TiXmlDocument document;
    if (!MyTiXmlAccess::Parse(document, utf8.data(), utf8.length(), TIXML_ENCODING_UTF8))
        return false;
    const TiXmlElement* root = document.RootElement();
    if (!root || std::string(root->Value()) != "object")
        return false;
    std::vector<Property_t> read;
    for (const TiXmlElement* node = root->FirstChildElement("property"); node;
         node = node->NextSiblingElement("property")) {
        Property_t property;
        // A missing attribute becomes an empty string, as a std::string cannot be built from null.
        // A property without a name then counts as an unknown one.
        property.name = node->Attribute("name") ? node->Attribute("name") : "";
        property.type = node->Attribute("type") ? node->Attribute("type") : "";
        // The type prefix is needed for empty lists: a line without bend points is written with no
        // item at all, and reading it must still clear the points.
        property.isList = node->FirstChildElement("item") != nullptr || property.type.rfind("list", 0) == 0;
        if (property.isList) {
            for (const TiXmlElement* item = node->FirstChildElement("item"); item;
                 item = item->NextSiblingElement("item"))
                property.items.push_back(item->GetText() ? item->GetText() : "");
        } else {
            property.value = node->GetText() ? node->GetText() : "";
        }
        // Nothing is set until the last property has passed, which is what leaves the shape
        // unchanged on failure.
        if (!CheckProperty(property))
            return false;
        read.push_back(std::move(property));
    }
    // Applied in document order, so the last of two properties with the same name wins.
    for (const Property_t& property : read)
        SetProperty(property);
    return true;
}

// --- PolygonShape ---

void PolygonShape::SetVertices(const std::vector<wxRealPoint>& vertices)
{
    m_vertices = vertices;
    // Without vertices the size is kept, and Draw falls back to a plain rectangle.
    if (vertices.empty())
        return;
    // Only the extent is taken: vertices (-10,0), (30,0) and (10,20) give a size of 40 by 20. The
    // vertices keep their own origin, which the users of the list subtract.
    double left = vertices[0].x, right = vertices[0].x, top = vertices[0].y, bottom = vertices[0].y;
    for (const wxRealPoint& vertex : vertices) {
        left = std::min(left, vertex.x);
        right = std::max(right, vertex.x);
        top = std::min(top, vertex.y);
        bottom = std::max(bottom, vertex.y);
    }
    m_size = {right - left, bottom - top};
}

wxRealPoint PolygonShape::GetCentre() const
{
    return GetAbsolutePosition() + wxRealPoint(m_size.x / 2, m_size.y / 2);
}

wxRealPoint PolygonShape::GetBorderPoint(const wxRealPoint& towards) const
{
    const wxRealPoint centre = GetCentre();
    // Vertex mode: the vertices are shifted so that their left and top edges fall on the box's
    // corner, and the one closest to `towards` is chosen.
    if (m_connectToVertex && !m_vertices.empty()) {
        const wxRect2DDouble box = GetBoundingBox();
        double left = m_vertices[0].x, top = m_vertices[0].y;
        for (const wxRealPoint& vertex : m_vertices) {
            left = std::min(left, vertex.x);
            top = std::min(top, vertex.y);
        }
        wxRealPoint best;
        // -1 means that no vertex was tried yet. The comparison is strict, so the first of equally
        // near vertices wins.
        double bestDistance = -1;
        for (const wxRealPoint& vertex : m_vertices) {
            const wxRealPoint point(box.m_x + vertex.x - left, box.m_y + vertex.y - top);
            const double distance = Distance(point, towards);
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = point;
            }
        }
        return best;
    }
    const double dx = towards.x - centre.x;
    const double dy = towards.y - centre.y;
    // `towards` is the centre itself, so there is no direction to follow.
    if (dx == 0 && dy == 0)
        return centre;
    const double halfWidth = m_size.x / 2;
    const double halfHeight = m_size.y / 2;
    // Shrinks the way from the centre until it fits the box on both axes. For a 100 by 40 box
    // centred on (0,0) and `towards` (200,40), t is the least of 1, 50/200 and 20/40, so 0.25,
    // giving (50,10). As t starts at 1, a point inside the box is returned itself.
    double t = 1.0;
    if (dx != 0)
        t = std::min(t, halfWidth / std::abs(dx));
    if (dy != 0)
        t = std::min(t, halfHeight / std::abs(dy));
    return {centre.x + t * dx, centre.y + t * dy};
}

void PolygonShape::Draw(wxDC& dc, bool hovered, bool selected) const
{
    const wxRect2DDouble box = GetBoundingBox();
    dc.SetPen(hovered ? wxPen(wxColour(100, 100, 255), 2) : *wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    if (m_vertices.empty()) {
        dc.DrawRectangle(Rounded({box.m_x, box.m_y}), wxSize(std::lround(box.m_width), std::lround(box.m_height)));
    } else {
        double left = m_vertices[0].x, top = m_vertices[0].y, right = left, bottom = top;
        for (const wxRealPoint& v : m_vertices) {
            left = std::min(left, v.x);
            top = std::min(top, v.y);
            right = std::max(right, v.x);
            bottom = std::max(bottom, v.y);
        }
        // Stretches the vertices' extent to the current size: an extent 40 wide in a size of 100
        // gives 2.5, so a vertex 10 from the left is drawn at 25. A flat extent uses 1 instead of
        // dividing by zero.
        const double sx = right > left ? m_size.x / (right - left) : 1;
        const double sy = bottom > top ? m_size.y / (bottom - top) : 1;
        std::vector<wxPoint> points;
        points.reserve(m_vertices.size());
        for (const wxRealPoint& v : m_vertices)
            points.push_back(Rounded({box.m_x + (v.x - left) * sx, box.m_y + (v.y - top) * sy}));
        dc.DrawPolygon(static_cast<int>(points.size()), points.data());
    }
    // Marks of 7 by 7 pixels centred on the corners of the box, which need not be vertices.
    if (selected) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        for (const wxRealPoint& corner : {wxRealPoint(box.m_x, box.m_y), wxRealPoint(box.m_x + box.m_width, box.m_y),
                                          wxRealPoint(box.m_x, box.m_y + box.m_height),
                                          wxRealPoint(box.m_x + box.m_width, box.m_y + box.m_height)})
            dc.DrawRectangle(Rounded(corner) - wxPoint(3, 3), wxSize(7, 7));
    }
    // Drawn last, or the white fill would cover them.
    DrawChildren(dc);
}

void PolygonShape::GetProperties(std::vector<Property_t>& properties) const
{
    Shape::GetProperties(properties);
    properties.push_back({"size", "realpoint", FormatRealPoint(m_size), {}, false});
    Property_t vertices{"vertices", "listrealpoint", {}, {}, true};
    for (const wxRealPoint& vertex : m_vertices)
        vertices.items.push_back(FormatRealPoint(vertex));
    properties.push_back(vertices);
}

bool PolygonShape::CheckProperty(const Property_t& property) const
{
    wxRealPoint point;
    std::vector<wxRealPoint> points;
    // A size of zero is accepted, a negative one is not.
    if (property.name == "size")
        return !property.isList && ParseRealPoint(property.value, point) && point.x >= 0 && point.y >= 0;
    if (property.name == "vertices")
        return ParsePointList(property.items, points);
    return Shape::CheckProperty(property);
}

// Size and vertices are set independently. Unlike SetVertices, reading vertices does not recompute
// the size, so a polygon stretched to another size comes back as it was stored.
void PolygonShape::SetProperty(const Property_t& property)
{
    if (property.name == "size")
        ParseRealPoint(property.value, m_size);
    else if (property.name == "vertices")
        ParsePointList(property.items, m_vertices);
    else
        Shape::SetProperty(property);
}

// --- TextShape ---

void TextShape::SetText(const wxString& text)
{
    // Taken before the text changes, as the shift on a line needs the growth.
    const wxRealPoint before = GetSize();
    m_text = text;
    const wxSize measured = MeasureText(text);
    m_size = {static_cast<double>(measured.x), static_cast<double>(measured.y)};
    Shape* parent = GetParent();
    // Update would not move a label on a line, so half of the growth is subtracted here: from 20
    // to 50 wide, the label moves 15 to the left. In a box, the parent's Update realigns all its
    // children instead.
    if (parent && dynamic_cast<LineShape*>(parent))
        SetRelativePosition(GetRelativePosition() - wxRealPoint((m_size.x - before.x) / 2, (m_size.y - before.y) / 2));
    else if (parent)
        parent->Update();
}

// Measured by the last SetText; 0 by 0 by default.
wxRealPoint TextShape::GetSize() const
{
    return m_size;
}

// The selection has no mark of its own on a text, hence the unnamed parameter.
void TextShape::Draw(wxDC& dc, bool hovered, bool) const
{
    const wxRect2DDouble box = GetBoundingBox();
    if (hovered) {
        dc.SetPen(wxPen(wxColour(100, 100, 255)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(Rounded({box.m_x, box.m_y}), wxSize(std::lround(box.m_width), std::lround(box.m_height)));
    }
    dc.SetFont(*wxNORMAL_FONT);
    dc.SetTextForeground(m_colour);
    dc.DrawText(m_text, Rounded({box.m_x + 2, box.m_y + 2}));
    DrawChildren(dc);
}

void TextShape::GetProperties(std::vector<Property_t>& properties) const
{
    Shape::GetProperties(properties);
    properties.push_back({"text", "string", std::string(m_text.utf8_str()), {}, false});
}

// SetText may move the label, so its position is put back. A stored relative_position therefore
// holds whether it comes before or after the text; a centred label needs an Update to be centred
// for the new size.
void TextShape::SetProperty(const Property_t& property)
{
    if (property.name == "text") {
        const wxRealPoint position = GetRelativePosition();
        SetText(wxString::FromUTF8(property.value));
        SetRelativePosition(position);
    } else {
        Shape::SetProperty(property);
    }
}

// Does nothing for a shape without manager or a manager without canvas, as there is no window to
// hold the editor.
void EditTextShape::OnLeftDoubleClick(const wxPoint&)
{
    Manager* manager = GetManager();
    if (manager && manager->GetCanvas())
        manager->GetCanvas()->StartEditing(*this);
}

// --- LineShape ---

std::vector<wxRealPoint> LineShape::GetLinePoints() const
{
    const Manager* manager = GetManager();
    // An id that names no shape, or one that is not a PolygonShape, gives null, and the line then
    // has no points.
    const auto* source = manager ? dynamic_cast<const PolygonShape*>(manager->FindShape(m_sourceId)) : nullptr;
    const auto* target = manager ? dynamic_cast<const PolygonShape*>(manager->FindShape(m_targetId)) : nullptr;
    std::vector<wxRealPoint> points;
    if (!source || !target)
        return points;
    // Each end aims at its neighbour on the line: the source at the first bend point, the target
    // at the last one, or both at the other's centre when there is none.
    const wxRealPoint first = m_controlPoints.empty() ? target->GetCentre() : m_controlPoints.front();
    const wxRealPoint last = m_controlPoints.empty() ? source->GetCentre() : m_controlPoints.back();
    points.push_back(source->GetBorderPoint(first));
    points.insert(points.end(), m_controlPoints.begin(), m_controlPoints.end());
    points.push_back(target->GetBorderPoint(last));
    return points;
}

wxRealPoint LineShape::GetMiddlePoint() const
{
    const std::vector<wxRealPoint> points = GetLinePoints();
    if (points.empty())
        return {0, 0};
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += Distance(points[i - 1], points[i]);
    // Walks half the length along the segments. For (0,0), (10,0), (10,30) the length is 40; the
    // first segment uses 10 of the 20, and a third of the second gives (10,10).
    double remaining = length / 2;
    for (size_t i = 1; i < points.size(); ++i) {
        const double segment = Distance(points[i - 1], points[i]);
        // Segments of no length are passed over, as t would divide by zero.
        if (segment >= remaining && segment > 0) {
            const double t = remaining / segment;
            return {points[i - 1].x + t * (points[i].x - points[i - 1].x),
                    points[i - 1].y + t * (points[i].y - points[i - 1].y)};
        }
        remaining -= segment;
    }
    // Reached when all points coincide.
    return points.front();
}

// Computed anew at each call, so labels follow the line when an end or a bend moves. Any alignment
// other than start or end means the middle.
wxRealPoint LineShape::GetChildAnchor(const Shape& child) const
{
    const std::vector<wxRealPoint> points = GetLinePoints();
    if (points.empty())
        return {0, 0};
    if (child.GetHAlign() == ALIGN_LINE_START)
        return points.front();
    if (child.GetHAlign() == ALIGN_LINE_END)
        return points.back();
    return GetMiddlePoint();
}

bool LineShape::Contains(const wxRealPoint& point) const
{
    const std::vector<wxRealPoint> points = GetLinePoints();
    // A tolerance of 4 on either side makes the thin line easy to hit. A line without points is
    // never hit.
    for (size_t i = 1; i < points.size(); ++i)
        if (DistanceToSegment(point, points[i - 1], points[i]) <= 4)
            return true;
    return false;
}

void LineShape::Draw(wxDC& dc, bool hovered, bool selected) const
{
    const std::vector<wxRealPoint> points = GetLinePoints();
    // With an end missing, the labels are not drawn either.
    if (points.size() < 2)
        return;
    std::vector<wxPoint> rounded;
    rounded.reserve(points.size());
    for (const wxRealPoint& point : points)
        rounded.push_back(Rounded(point));
    dc.SetPen(hovered ? wxPen(wxColour(100, 100, 255), 2) : *wxBLACK_PEN);
    dc.DrawLines(static_cast<int>(rounded.size()), rounded.data());
    // Marks only the bend points, not the two ends, which are computed from the shapes.
    if (selected) {
        dc.SetBrush(*wxBLACK_BRUSH);
        for (const wxRealPoint& point : m_controlPoints)
            dc.DrawRectangle(Rounded(point) - wxPoint(3, 3), wxSize(7, 7));
    }
    DrawChildren(dc);
}

// The ids of the ends are not among the properties: a layout restores the bends, and SetEnds has
// to supply the ends.
void LineShape::GetProperties(std::vector<Property_t>& properties) const
{
    Shape::GetProperties(properties);
    // The bend points: a list of absolute real points, one <item> "%.6f,%.6f" each.
    Property_t points{"control_points", "listrealpoint", {}, {}, true};
    for (const wxRealPoint& point : m_controlPoints)
        points.items.push_back(FormatRealPoint(point));
    properties.push_back(points);
}

bool LineShape::CheckProperty(const Property_t& property) const
{
    std::vector<wxRealPoint> points;
    if (property.name == "control_points")
        return ParsePointList(property.items, points);
    return Shape::CheckProperty(property);
}

// The list read replaces all bend points, so an empty one makes the line straight.
void LineShape::SetProperty(const Property_t& property)
{
    if (property.name == "control_points")
        ParsePointList(property.items, m_controlPoints);
    else
        Shape::SetProperty(property);
}

}  // namespace ConfigurableWindow::Diagram
