#pragma once

#include <functional>

#include "ConfigurableWindow/src/Configurator/Diagram/DiagramShapes.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

class RelationShape;

// The box of one table: a 100 x 100 square, wider when its name needs it, with its name edited
// in place. Its stored layout holds only "relative_position" and "size".
class TableShape : public Diagram::PolygonShape {
public:
    TableShape();
    TableShape(const TableShape& other);
    const char* GetClassName() const override { return "TableShape"; }
    std::unique_ptr<Diagram::Shape> Clone() const override { return std::make_unique<TableShape>(*this); }

    // Sets the name and widens the box to hold it (FitName).
    void SetTableName(const MyString& name);
    // Widens the box to its name's width and margins; never narrows it.
    void FitName();
    Diagram::EditTextShape& GetNameLabel() const { return *m_name; }

private:
    Diagram::EditTextShape* m_name = nullptr;
};

// The middle label of a relation line; a double click asks for the relation's two names.
class RelationName : public Diagram::TextShape {
public:
    using Rename_t = std::function<void(RelationShape*)>;
    RelationName(Rename_t rename, RelationShape* line) : m_rename(std::move(rename)), m_line(line) {}
    RelationName(const RelationName&) = default;
    std::unique_ptr<Diagram::Shape> Clone() const override { return std::make_unique<RelationName>(*this); }
    void OnLeftDoubleClick(const wxPoint&) override;
    void SetLine(RelationShape* line) { m_line = line; }

private:
    Rename_t m_rename;
    RelationShape* m_line;
};

// The line of one relation with its name in the middle and the cardinality at each end.
class RelationShape : public Diagram::LineShape {
public:
    // `rename` is called with the line when its name label is double-clicked.
    RelationShape(RelationName::Rename_t rename, bool selfRelation);
    RelationShape(const RelationShape& other);
    const char* GetClassName() const override { return "RelationShape"; }
    std::unique_ptr<Diagram::Shape> Clone() const override { return std::make_unique<RelationShape>(*this); }

    bool IsSelfRelation() const { return m_selfRelation; }
    void SetRelationName(const MyString& name);
    // "0..1"/"*", "1"/"*", "*"/"*", "1"/"0..1" for the four types; other values change nothing.
    void SetEndLabels(const RelationType& type);
    RelationName& GetNameLabel() const { return *m_name; }
    Diagram::TextShape& GetFromLabel() const { return *m_from; }
    Diagram::TextShape& GetToLabel() const { return *m_to; }

    // The line and its three labels, in that order, as four documents in a serialised array,
    // Base64-encoded.
    MyString WriteRelationLayout() const;
    // Reads a text written by WriteRelationLayout; elements past the fourth are ignored,
    // missing ones leave their objects as they are. A text that does not decode to such an
    // array, or one of whose documents does not read, restores nothing and returns false.
    // Then a self relation without bend points gets one at (origin.x - 20, origin.y), where
    // `origin` is the origin table's absolute position.
    bool ReadRelationLayout(const MyString& text, const wxRealPoint& origin);

private:
    bool m_selfRelation;
    RelationName* m_name = nullptr;
    Diagram::TextShape* m_from = nullptr;
    Diagram::TextShape* m_to = nullptr;
};

}  // namespace ConfigurableWindow
