// The walks that climb the one-to-many relations from a table (or a record) to its parents:
// from a relation's to table to its from table, through each table's toRelations in order,
// depth first and pre-order. The registry holds no cycle of these relations, so the walks
// end; a table reached by two paths is visited once per path.

#include <wx/log.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configuration/TableRelationBuilder.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

using Table = TableRelation::Builder::TableInfo_t;
using Relation = TableRelation::Builder::RelationInfo_t;

// Works on a copy, so each relation in a caller's loop extends the same untouched prefix: [3] with
// relation 5 gives [3, 5], and [3] stays as it was.
RelationPath Extended(const RelationPath& path, const RelationId& relation)
{
    RelationPath longer = path;
    longer.AddElement(RelationPathStep_t(relation, false));
    return longer;
}

// Gives the path of the child from that of its parent. The path must hold at least one step, which
// its caller guarantees by passing one built by Extended.
RelationPath WithoutLast(const RelationPath& path)
{
    RelationPath shorter = path;
    shorter.RemoveLast();
    return shorter;
}

// The relations a walk follows from `table`, as the list stands now.
MyArray<const Relation*> Followed(const Table& table)
{
    // A separate list, so a change to toRelations during the walk does not shift the caller's
    // loop. The pointers still lead to the registry's own records.
    MyArray<const Relation*> followed(table.toRelations.GetSize());
    for (uint32_t i = 0; i < table.toRelations.GetSize(); ++i) {
        const Relation* relation = table.toRelations.GetElement(i);
        if (TableRelation::Builder::IsOneToManyFamily(relation->type))
            followed.AddElement(relation);
    }
    return followed;
}

}  // namespace

// The first element is `table` itself, with an empty path.
MyArray<TableRelation::TableInfo_t> TableRelation::GetLinkedTables(const TableId& table)
{
    MyArray<TableInfo_t> result;
    AppendLinkedTables(RelationPath(), table, result);
    return result;
}

// If C is the to table of relation 2 from B, and B that of relation 1 from A, starting at C gives
// C with [], B with [2] and A with [2, 1]. Virtual tables are listed and climbed through here,
// unlike in the record overload.
void TableRelation::AppendLinkedTables(const RelationPath& path, const TableId& table, MyArray<TableInfo_t>& result)
{
    const Table& info = GetInstance().GetTable(table);
    result.AddElement(TableInfo_t{path, table, info.name, DbId(DbId::NEW_ID)});
    const auto followed = Followed(info);
    for (uint32_t i = 0; i < followed.GetSize(); ++i) {
        const Relation* relation = followed.GetElement(i);
        AppendLinkedTables(Extended(path, relation->id), relation->fromTable->id, result);
    }
}

// Lists the start record and its ancestors in `info`, and returns the first-level relations along
// which `entry` has neither a known parent nor a stored link. With `isNew` no link is read and the
// returned list is empty.
MyArray<RelationId> TableRelation::GetLinkedTables(const TableId& table, const DbId& entry,
                                                   const MyArray<LinkedTableInfo_t>& known, LinkedTablesInfo_t& info,
                                                   bool isNew)
{
    MyArray<RelationId> missing;
    const Table& start = GetInstance().GetTable(table);
    info.tables.AddElement(TableInfo_t{RelationPath(), table, start.name, isNew ? DbId(DbId::NEW_ID) : entry});
    const auto followed = Followed(start);
    for (uint32_t i = 0; i < followed.GetSize(); ++i) {
        const Relation* relation = followed.GetElement(i);
        AppendLinkedTables(Extended(RelationPath(), relation->id), relation->fromTable->id, relation->id, entry, known,
                           true, info, isNew, missing);
    }
    return missing;
}

// Finds the parent of `child` along `relation`, appends it, then climbs from that parent.
// `firstLevel` is true only for the direct parents of the start record: only they are matched
// against `known` or reported in `missing`.
void TableRelation::AppendLinkedTables(const RelationPath& path, const TableId& table, const RelationId& relation,
                                       const DbId& child, const MyArray<LinkedTableInfo_t>& known, bool firstLevel,
                                       LinkedTablesInfo_t& info, bool isNew, MyArray<RelationId>& missing)
{
    const Table& parentTable = GetInstance().GetTable(table);
    // Ends this branch: neither the virtual table nor anything above it is appended.
    if (parentTable.isVirtual)
        return;
    DbId parent(DbId::NEW_ID);
    if (isNew) {
        info.tables.AddElement(TableInfo_t{path, table, parentTable.name, parent});
    } else if (firstLevel) {
        const LinkedTableInfo_t* found = nullptr;
        // Both table and path must match, since two relations may lead to the same table and only
        // the path tells them apart.
        for (uint32_t i = 0; i < known.GetSize() && found == nullptr; ++i)
            if (known.GetElement(i).table == table && known.GetElement(i).path == path)
                found = &known.GetElement(i);
        if (found != nullptr) {
            if (found->entry == DbId(DbId::NEW_ID)) {
                // A parent that is itself still to be created is not handled: nothing is
                // appended for this table or above it.
                wxLogMessage("To implement...");
                return;
            }
            parent = found->entry;
            info.tables.AddElement(TableInfo_t{path, table, parentTable.name, parent});
            // A child still to be created has no stored link, so the one to write is noted here.
            // At this level the shortened path is empty, which designates the start record.
            if (child == DbId(DbId::NEW_ID))
                info.newAssociations.AddElement(NewAssociationInfo_t{WithoutLast(path), relation, true, parent});
        } else {
            const auto links = ConfigurableWindowRelationDataAccess::GetByTable2(relation, child);
            if (links.GetSize() != 0) {
                parent = links.GetElement(0).Table1;
            } else {
                // Reported to the caller, while the table is still listed with INVALID_ID.
                missing.AddElement(relation);
                parent = DbId(DbId::INVALID_ID);
            }
            info.tables.AddElement(TableInfo_t{path, table, parentTable.name, parent});
        }
    } else {
        const auto links = ConfigurableWindowRelationDataAccess::GetByTable2(relation, child);
        // Above the first level exactly one link is required: none or several give INVALID_ID, and
        // nothing is added to `missing`.
        parent = links.GetSize() == 1 ? links.GetElement(0).Table1 : DbId(DbId::INVALID_ID);
        info.tables.AddElement(TableInfo_t{path, table, parentTable.name, parent});
    }
    // The climb goes on even when `parent` is INVALID_ID, so the tables above still appear in the
    // result.
    const auto followed = Followed(parentTable);
    for (uint32_t i = 0; i < followed.GetSize(); ++i) {
        const Relation* next = followed.GetElement(i);
        AppendLinkedTables(Extended(path, next->id), next->fromTable->id, next->id, parent, known, false, info, isNew,
                           missing);
    }
}

TableRelation::DependencyGraph_t TableRelation::GetOneToManyDependencyGraph(const TableId& table)
{
    DependencyGraph_t graph;
    // The start table must be a node before the walk, which adds edges from it and only appends
    // the tables it reaches.
    graph.AppendNode(table);
    ComputeOneToManyDependencyGraph(table, graph);
    return graph;
}

// Visits each table once, unlike AppendLinkedTables. If D has parents B and C, in that order, and
// both have parent A, the edges are D-B, B-A and D-C: A is already a node when C is walked.
void TableRelation::ComputeOneToManyDependencyGraph(const TableId& table, DependencyGraph_t& graph)
{
    const auto followed = Followed(GetInstance().GetTable(table));
    for (uint32_t i = 0; i < followed.GetSize(); ++i) {
        const Relation* relation = followed.GetElement(i);
        const TableId other = relation->fromTable->id;
        if (graph.NodeExists(other))
            continue;
        // Added before the edge that ends at it and before the recursion, whose NodeExists test
        // must see it.
        graph.AppendNode(other);
        graph.AppendEdge(relation->id, table, other);
        ComputeOneToManyDependencyGraph(other, graph);
    }
}

// Joins the to names of the path's relations, from the start table upwards: two steps whose to
// names are "x" and "y" give "x -> y". An empty path means the start table and gets a fixed label.
MyString TableRelation::GetPathDisplayName(const RelationPath& path)
{
    if (path.GetNbElements() == 0)
        return TranslatedString("Table principale");
    Builder& builder = GetInstance();
    MyString name;
    for (uint32_t i = 0; i < path.GetNbElements(); ++i) {
        if (i != 0)
            name << " -> ";
        // An id that is no longer registered raises InvalidRelation, so a path kept by a caller
        // must not outlive its relations.
        name << builder.GetRelation(path.GetElement(i).relationId).toName;
    }
    return name;
}

}  // namespace ConfigurableWindow
