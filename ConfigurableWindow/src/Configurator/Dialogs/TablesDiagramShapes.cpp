/*
 * Builds the boxes and lines of the tables diagram and turns a relation's layout into text and
 * back. Each shape creates its text labels as children, hands their ownership over through
 * AddChild and keeps plain pointers to them, so the copy constructors must point those at the
 * copy's own children. Labels are left out of serialisation; a relation instead packs its own
 * layout and those of its three labels into one Base64 string. Reading that string relies on the
 * copy constructor, because the documents are first tried on a copy.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesDiagramShapes.h"

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "Utilities/Base64.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

using namespace Diagram;

namespace {

constexpr long kLabelStyle = POSITION_CHANGE | HOVERING | ALWAYS_INSIDE | PROCESS_DELETE;

}  // namespace

// --- TableShape ---

TableShape::TableShape()
{
    SetVertices({{-50, -50}, {-50, 50}, {50, 50}, {50, -50}});
    SetConnectToVertex(false);
    AddStyle(PROCESS_DELETE | EMIT_EVENTS);
    auto name = std::make_unique<EditTextShape>();
    name->SetAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    name->SetStyle(HOVERING | ALWAYS_INSIDE | PROCESS_DELETE | PROPAGATE_DRAGGING | PROPAGATE_SELECTION);
    name->SetSerialise(false);
    m_name = static_cast<EditTextShape*>(AddChild(std::move(name)));
    KeepOnlyProperties({"relative_position", "size"});
}

TableShape::TableShape(const TableShape& other) : PolygonShape(other)
{
    m_name = static_cast<EditTextShape*>(AddChild(other.m_name->Clone()));
}

void TableShape::SetTableName(const MyString& name)
{
    m_name->SetText(wxString(name));
    FitName();
}

// Only ever widens the box: a name 120 wide needs 126 with both margins, so a box 100 wide grows
// to 126, while a wider one keeps its size and a shorter name later does not shrink it.
void TableShape::FitName()
{
    constexpr double kMargin = 3;
    const double needed = m_name->GetSize().x + 2 * kMargin;
    if (GetSize().x < needed) {
        SetSize({needed, GetSize().y});
        Update();
    }
}

// --- RelationName ---

void RelationName::OnLeftDoubleClick(const wxPoint&)
{
    // Without a callback a double click does nothing.
    if (m_rename)
        m_rename(m_line);
}

// --- RelationShape ---

RelationShape::RelationShape(RelationName::Rename_t rename, bool selfRelation) : m_selfRelation(selfRelation)
{
    RemoveStyle(PROPAGATE_DRAGGING);
    AddStyle(PROCESS_DELETE | EMIT_EVENTS);
    auto name = std::make_unique<RelationName>(std::move(rename), this);
    name->SetAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    name->SetStyle(kLabelStyle);
    name->SetSerialise(false);
    name->KeepOnlyProperties({"relative_position"});
    m_name = static_cast<RelationName*>(AddChild(std::move(name)));
    for (int end : {ALIGN_LINE_START, ALIGN_LINE_END}) {
        auto label = std::make_unique<TextShape>();
        label->SetTextColour(*wxRED);
        label->SetAlignment(end, end);
        label->SetStyle(kLabelStyle);
        label->SetSerialise(false);
        label->KeepOnlyProperties({"relative_position"});
        (end == ALIGN_LINE_START ? m_from : m_to) = static_cast<TextShape*>(AddChild(std::move(label)));
    }
    // Names and end texts are not part of the kept layout; they come from SetRelationName and
    // SetEndLabels.
    KeepOnlyProperties({"relative_position", "control_points"});
}

RelationShape::RelationShape(const RelationShape& other) : LineShape(other), m_selfRelation(other.m_selfRelation)
{
    auto name = std::make_unique<RelationName>(*other.m_name);
    // The copied label still refers to the other shape's line; without this a double click on the
    // copy would rename through the wrong line.
    name->SetLine(this);
    m_name = static_cast<RelationName*>(AddChild(std::move(name)));
    m_from = static_cast<TextShape*>(AddChild(other.m_from->Clone()));
    m_to = static_cast<TextShape*>(AddChild(other.m_to->Clone()));
}

void RelationShape::SetRelationName(const MyString& name)
{
    m_name->SetText(wxString(name));
}

// A type that matches none of the four leaves both labels as they were. OneToZeroOrOne, for
// example, puts "1" at the start and "0..1" at the end.
void RelationShape::SetEndLabels(const RelationType& type)
{
    const char* from = nullptr;
    const char* to = nullptr;
    if (type == TableRelation::ZeroOrOneToMany)
        from = "0..1", to = "*";
    else if (type == TableRelation::OneToMany)
        from = "1", to = "*";
    else if (type == TableRelation::ManyToMany)
        from = "*", to = "*";
    else if (type == TableRelation::OneToZeroOrOne)
        from = "1", to = "0..1";
    else
        return;
    m_from->SetText(from);
    m_to->SetText(to);
}

// The order line, name, from, to is the format: ReadRelationLayout matches documents to shapes by
// position alone.
MyString RelationShape::WriteRelationLayout() const
{
    MyArray<MyString> documents(4);
    documents.AddElement(WriteLayout());
    documents.AddElement(m_name->WriteLayout());
    documents.AddElement(m_from->WriteLayout());
    documents.AddElement(m_to->WriteLayout());
    Buffer buffer(100);
    documents.Serialise(buffer);
    return Base64::Encode(buffer);
}

// Empty text counts as read and restores nothing; false means the text was damaged and has been
// logged.
bool RelationShape::ReadRelationLayout(const MyString& text, const wxRealPoint& origin)
{
    bool read = true;
    if (!text.IsEmpty()) {
        MyArray<MyString> documents;
        try {
            const Buffer buffer = Base64::Decode(text);
            documents.Deserialise(buffer);
        } catch (const MyException&) {
            read = false;
        }
        // Every document is tried on a copy first, so a damaged one restores nothing at all.
        Shape* targets[] = {this, m_name, m_from, m_to};
        // Fewer than four documents restore just the leading shapes, and extra ones are ignored.
        const uint32_t count = read ? std::min<uint32_t>(documents.GetSize(), 4) : 0;
        if (read) {
            RelationShape trial(*this);
            Shape* trials[] = {&trial, &trial.GetNameLabel(), &trial.GetFromLabel(), &trial.GetToLabel()};
            for (uint32_t i = 0; i < count && read; ++i)
                read = trials[i]->ReadLayout(documents.GetElement(i));
        }
        if (read) {
            for (uint32_t i = 0; i < count; ++i)
                targets[i]->ReadLayout(documents.GetElement(i));
        } else {
            MyException::Log("RelationShape", MyException::ERROR,
                             MyString("Unreadable relation layout ignored: %s", text.GetCString()));
        }
    }
    // Runs after the layout is restored, so stored bends win. A self relation without any gets one
    // point 20 left of the origin: (100, 50) gives (80, 50). This also covers empty and damaged
    // text.
    if (m_selfRelation && GetControlPoints().empty())
        GetControlPoints().push_back({origin.x - 20, origin.y});
    return read;
}

}  // namespace ConfigurableWindow
