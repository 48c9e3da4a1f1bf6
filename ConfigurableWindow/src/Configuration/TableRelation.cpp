/*
 * Keeps an in-memory registry of the tables and the relations between them, and answers the static
 * TableRelation calls from it. The Builder loads the stored type rows once, tables before
 * relations, then follows additions and removals through callbacks from the facades. Setters
 * change both the registry and the row; removals go through the row and reach the registry as a
 * callback. Stored one-to-many relations are kept free of cycles by an order number on each table,
 * which FitsOrder rearranges when needed. Relations and tables point at each other's entries, so a
 * relation has to be forgotten before either of its tables.
 */
#include "ConfigurableWindow/src/Configuration/TableRelation.h"

#include <algorithm>
#include <vector>

#include "ConfigurableWindow/src/Configuration/TableRelationBuilder.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();

using Table = TableRelation::Builder::TableInfo_t;
using Relation = TableRelation::Builder::RelationInfo_t;

// Stops at the first match, which is enough because a relation is added once to each list it
// belongs to. A pointer that is not in the list changes nothing.
void RemovePointer(MyArray<Relation*>& list, const Relation* relation)
{
    for (uint32_t i = 0; i < list.GetSize(); ++i) {
        if (list.GetElement(i) == relation) {
            list.RemoveElement(i);
            return;
        }
    }
}

// Copies the ids out, so that a caller can walk them while removals shrink the list and destroy
// the relations it points at.
MyArray<RelationId> IdsOf(const MyArray<Relation*>& list)
{
    MyArray<RelationId> ids(list.GetSize());
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        ids.AddElement(list.GetElement(i)->id);
    return ids;
}

// Removes every record of the table through the record access, each in a transaction of
// its own.
void RemoveRecordsOfTable(const TableId& table, const MyArray<CacheConfigurableWindowTableDataAccess::GetAllResult_t>& records)
{
    // A failure partway leaves the earlier records removed, since no transaction spans the loop.
    for (uint32_t i = 0; i < records.GetSize(); ++i) {
        ConfigurableWindowDataAccess record(table, records.GetElement(i).Id, false);
        record.Remove(false);
    }
}

}  // namespace

// --- the builder ----------------------------------------------------------------------------

TableRelation::Builder::Builder()
    : tableTypeCallback(CallbackHandler::INVALID_CALLBACK_ID),
      relationTypeCallback(CallbackHandler::INVALID_CALLBACK_ID),
      relationDataCallback(CallbackHandler::INVALID_CALLBACK_ID)
{
    try {
        // Registered before the rows are read, so that a row stored meanwhile is announced rather
        // than missed. One that is both announced and read is ignored the second time by the
        // duplicate tests.
        tableTypeCallback = ConfigurableWindowTableTypeAccess::RegisterClassCallback(&OnTableType, this);
        relationTypeCallback = ConfigurableWindowRelationTypeAccess::RegisterClassCallback(&OnRelationType, this);
        relationDataCallback = ConfigurableWindowRelationDataAccess::RegisterClassCallback(&OnRelationData, this);

        // The rows' own columns: a facade opened per row would read each row again.
        const auto tableRows = ConfigurableWindowTableTypeAccess::GetAll();
        // Tables come first: RegisterStoredRelation leaves out a relation whose two tables are not
        // registered yet.
        for (uint32_t i = 0; i < tableRows.GetSize(); ++i) {
            const auto& row = tableRows.GetElement(i);
            RegisterStoredTable(row.TableId, row.Name, row.Id);
        }
        const auto relationRows = ConfigurableWindowRelationTypeAccess::GetAll();
        for (uint32_t i = 0; i < relationRows.GetSize(); ++i) {
            const auto& row = relationRows.GetElement(i);
            RegisterStoredRelation(row.RelationFromName, row.RelationToName, row.RelationId, row.Id, row.RelationType,
                                   row.Table1Id, row.Table2Id);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the callbacks
        // registered so far, which hold `this`, have to be withdrawn here. Those not reached still
        // carry the invalid id and are skipped.
        Unregister();
        throw;
    }
}

TableRelation::Builder::~Builder()
{
    Unregister();
}

void TableRelation::Builder::Unregister() noexcept
{
    // Each callback has its own try block, so a failure on one does not keep the others
    // registered. Nothing may escape, because the function is noexcept and also runs from the
    // destructor.
    try {
        if (tableTypeCallback != CallbackHandler::INVALID_CALLBACK_ID)
            ConfigurableWindowTableTypeAccess::UnregisterClassCallback(tableTypeCallback);
    } catch (...) {
    }
    try {
        if (relationTypeCallback != CallbackHandler::INVALID_CALLBACK_ID)
            ConfigurableWindowRelationTypeAccess::UnregisterClassCallback(relationTypeCallback);
    } catch (...) {
    }
    try {
        if (relationDataCallback != CallbackHandler::INVALID_CALLBACK_ID)
            ConfigurableWindowRelationDataAccess::UnregisterClassCallback(relationDataCallback);
    } catch (...) {
    }
    // With the ids invalid again, a repeated call does nothing.
    tableTypeCallback = relationTypeCallback = relationDataCallback = CallbackHandler::INVALID_CALLBACK_ID;
}

// Returns a reference into the registry's own entry, so changes made through it are seen by every
// later call. It must not be used after the relation is forgotten.
TableRelation::Builder::RelationInfo_t& TableRelation::Builder::GetRelation(const RelationId& relation)
{
    typename decltype(relations)::Node** node = nullptr;
    if (!relations.Find(relation, node))
        throw InvalidRelation("GetRelation", "Invalid relation id");
    return (*node)->value;
}

bool TableRelation::Builder::RegisterStoredTable(const TableId& id, const MyString& name, const DbId& rowId)
{
    // Done before the duplicate test, so the next id stays above each stored id met, in whatever
    // order the rows arrive: with 5 as the next id, a row with id 7 makes it 8 and a row with id 3
    // leaves it alone.
    if (nextTableId <= id)
        nextTableId = id + TableId::One();
    if (tables.Exists(id)) {
        MyException::Log("TableRelation", MyException::ERROR,
                         MyString("Table %d : a second row for this id is ignored", static_cast<int>(id.Val())));
        return false;
    }
    // A new table takes the last place in the order. That is free to choose, as it has no
    // relations yet. Its visit mark starts at 0, a value NextStamp never returns.
    tables.Insert(id, Table{false, id, rowId, name, MyArray<Relation*>(), MyArray<Relation*>(), 0, nextOrder++});
    return true;
}

void TableRelation::Builder::RegisterVirtualTable(const TableId& id, const MyString& name)
{
    // There is no row behind a virtual table, hence the invalid row id. Unlike a stored duplicate,
    // which is logged and ignored, an id already present makes Insert throw, and the order number
    // is then not used up.
    tables.Insert(id, Table{true, id, DbId(DbId::INVALID_ID), name, MyArray<Relation*>(), MyArray<Relation*>(), 0, nextOrder});
    ++nextOrder;
}

void TableRelation::Builder::LeaveOut(const RelationId& relation, const char* why)
{
    // The id is remembered so that a second row with it is refused, and so that the later removal
    // of the row is accepted by RelationTypeChanged although the registry has no such relation.
    leftOut.insert(relation.Val());
    MyException::Log("TableRelation", MyException::ERROR,
                     MyString("Relation %d is left out of the registry : %s", static_cast<int>(relation.Val()), why));
}

bool TableRelation::Builder::RegisterStoredRelation(const MyString& fromName, const MyString& toName, const RelationId& id,
                                                    const DbId& rowId, const RelationType& type, const TableId& fromTable,
                                                    const TableId& toTable)
{
    // Counted even when the row is refused below, because its id is taken in the store all the
    // same.
    if (nextRelationId <= id)
        nextRelationId = id + RelationId::One();
    if (relations.Exists(id) || (!leftOut.empty() && leftOut.count(id.Val()) != 0)) {
        MyException::Log("TableRelation", MyException::ERROR,
                         MyString("Relation %d : a second row for this id is ignored", static_cast<int>(id.Val())));
        return false;
    }
    typename decltype(tables)::Node** fromNode = nullptr;
    typename decltype(tables)::Node** toNode = nullptr;
    if (!tables.Find(fromTable, fromNode) || !tables.Find(toTable, toNode)) {
        LeaveOut(id, "source or destination table does not exist");
        return false;
    }
    Table& from = (*fromNode)->value;
    Table& to = (*toNode)->value;
    // Comes after the other refusals because FitsOrder may renumber tables when it accepts.
    // Relations outside the one-to-many family are not ordered and may form loops.
    if (IsOneToManyFamily(type) && !FitsOrder(from, to)) {
        LeaveOut(id, "it would close a cycle of one-to-many relations");
        return false;
    }
    // The relation keeps the addresses of both table entries, and their lists keep the address of
    // the relation's entry. The registry therefore depends on hash table nodes staying where they
    // are while the tables grow.
    Relation& relation = relations.Insert(id, Relation{fromName, toName, id, rowId, type, &from, &to});
    // A relation from a table to itself ends up in both lists of that table.
    from.fromRelations.AddElement(&relation);
    to.toRelations.AddElement(&relation);
    return true;
}

// Gives a mark that no table carries, so a walk starts with every table unvisited without clearing
// anything. When the counter wraps to 0, old marks could match new ones, so all are reset to 0 and
// counting resumes at 1.
uint32_t TableRelation::Builder::NextStamp()
{
    if (++visitStamp == 0) {
        const auto all = tables.GetAllKeys();
        for (uint32_t i = 0; i < all.GetSize(); ++i)
            tables.Get(all.GetElement(i)).visited = 0;
        visitStamp = 1;
    }
    return visitStamp;
}

// Keeps the rule that each registered one-to-many relation runs from a lower `order` to a higher
// one, which rules out cycles. A relation that runs against the order is refused if `to` already
// leads to `from`; otherwise the tables concerned swap places until it fits. Tables are renumbered
// only when the result is true.
bool TableRelation::Builder::FitsOrder(Table& from, Table& to)
{
    // A table pointing at itself needs its own test: the walks below follow registered relations
    // only and would not see the new one.
    if (&from == &to)
        return false;
    // The usual case, settled without a walk: since every registered relation goes upward, no path
    // can lead from a higher place back to a lower one.
    if (from.order < to.order)
        return true;
    // Any path from `to` back to `from` runs through tables placed between the two.
    const uint32_t stamp = NextStamp();
    // Work lists kept between calls: a registry reads thousands of relations at once.
    std::vector<Table*>& forward = search.forward;
    std::vector<Table*>& backward = search.backward;
    std::vector<Table*>& pending = search.pending;
    std::vector<uint32_t>& places = search.places;
    forward.clear();
    backward.clear();
    places.clear();
    pending.assign(1, &to);
    to.visited = stamp;
    while (!pending.empty()) {
        Table* table = pending.back();
        pending.pop_back();
        forward.push_back(table);
        for (uint32_t i = 0; i < table->fromRelations.GetSize(); ++i) {
            const Relation* relation = table->fromRelations.GetElement(i);
            if (!IsOneToManyFamily(relation->type))
                continue;
            Table* next = relation->toTable;
            // `to` already leads to `from`, so the new relation would close the ring. No place has
            // been changed at this point.
            if (next == &from)
                return false;
            // Tables placed after `from` are not followed, as paths only go upward and could not
            // come back to it.
            if (next->visited != stamp && next->order < from.order) {
                next->visited = stamp;
                pending.push_back(next);
            }
        }
    }
    // The second walk can share the stamp of the first. A table that leads to `from` cannot have
    // been marked from `to`, or the first walk would have met `from` and returned; the two groups
    // therefore have no table in common.
    pending.assign(1, &from);
    from.visited = stamp;
    while (!pending.empty()) {
        Table* table = pending.back();
        pending.pop_back();
        backward.push_back(table);
        for (uint32_t i = 0; i < table->toRelations.GetSize(); ++i) {
            const Relation* relation = table->toRelations.GetElement(i);
            Table* previous = relation->fromTable;
            // The mirror of the bound above: a table placed before `to` already precedes
            // everything that will move, so it can stay.
            if (IsOneToManyFamily(relation->type) && previous->visited != stamp && previous->order > to.order) {
                previous->visited = stamp;
                pending.push_back(previous);
            }
        }
    }
    // The tables that lead to `from` take the first places of the affected ones, those
    // reached from `to` the last, each group keeping its own order.
    const auto byOrder = [](const Table* a, const Table* b) { return a->order < b->order; };
    std::sort(backward.begin(), backward.end(), byOrder);
    std::sort(forward.begin(), forward.end(), byOrder);
    for (const Table* table : backward)
        places.push_back(table->order);
    for (const Table* table : forward)
        places.push_back(table->order);
    // Only places these tables already held are dealt out again, so all other tables keep theirs.
    // Take a new relation from A (5) to B (2), with B leading to C (3) and D (4) leading to A.
    // Backward is D, A and forward is B, C; the places 2, 3, 4, 5 go to D, A, B, C in that order,
    // and all three relations now run upward.
    std::sort(places.begin(), places.end());
    size_t next = 0;
    for (Table* table : backward)
        table->order = places[next++];
    for (Table* table : forward)
        table->order = places[next++];
    return true;
}

// Vets a relation about to be added and throws at the first rule it breaks: both tables known, no
// cycle, then the type restrictions of each end. It registers nothing; only visit marks change. It
// is stricter than FitsOrder: if `to` leads to C and D, and both lead to E, the relation is
// refused here, while the same relation read from a stored row is accepted.
void TableRelation::Builder::CheckNewDependency(const Dependency_t& dependency)
{
    typename decltype(tables)::Node** fromNode = nullptr;
    typename decltype(tables)::Node** toNode = nullptr;
    if (!tables.Find(dependency.fromTable, fromNode) || !tables.Find(dependency.toTable, toNode))
        throw MyException("TableRelation::Builder", "CheckNewDependency", "Source or destination table does not exist !");
    Table& from = (*fromNode)->value;
    Table& to = (*toNode)->value;

    if (IsOneToManyFamily(dependency.type)) {
        // The designer's walk: marks are never cleared during it, so a table reached by two
        // paths below the new relation's to table is refused as well.
        const uint32_t stamp = NextStamp();
        // Marked before the walk, so that coming back to `from` counts as a second visit. This
        // also catches a relation from a table to itself, on the first step.
        from.visited = stamp;
        struct Step {
            Table* table;
            MyString path;
        };
        // Each step carries the names walked so far, for the message. With a new relation from A
        // to B, and B already leading to A, the text grows from "A" to "A -> B" and then "A -> B
        // -> A", where the mark on A raises the error.
        std::vector<Step> pending{{&to, from.name}};
        while (!pending.empty()) {
            // Taken as a copy, because the element is popped at once and the pushes below may move
            // the vector's storage.
            Step step = pending.back();
            pending.pop_back();
            const MyString path("%s -> %s", step.path.GetCString(), step.table->name.GetCString());
            if (step.table->visited == stamp)
                throw InvalidDependancy(
                    "AddDependency",
                    TranslatedString("La relation que vous ajoutez cree un cycle dans les relations existantes"),
                    MyString(KYL_GET_TRANSLATION("En ajoutant la relation demandee, un cycle dans les relations est cree (%s)"),
                             path.GetCString()));
            step.table->visited = stamp;
            // Pushed in reverse so that the relations are visited in list order.
            const auto& next = step.table->fromRelations;
            // The test reads `i` before lowering it, so an empty list is skipped and the unsigned
            // index never serves as a wrapped value: a size of 2 visits 1, then 0.
            for (uint32_t i = next.GetSize(); i-- > 0;) {
                const Relation* relation = next.GetElement(i);
                if (IsOneToManyFamily(relation->type))
                    pending.push_back(Step{relation->toTable, path});
            }
        }
    }

    typename Restrictions_t::Node** restriction = nullptr;
    // A table without an entry takes relations of every type. Once it has one, only the listed
    // types pass.
    if (fromRestrictions.Find(dependency.fromTable, restriction) && !(*restriction)->value.Exists(dependency.type))
        throw InvalidDependancy(
            "AddDependency", TranslatedString("Vous ne pouvez pas ajouter de relation de ce type depuis cette table !"),
            MyString(KYL_GET_TRANSLATION("Vous essayez d'ajouter une relation de type \"%s\" depuis la table %s.\n\n"
                                         "Cette table ne supporte pas ce type de relation !"),
                     GetRelationTypeLabel(dependency.type), from.name.GetCString()));
    if (toRestrictions.Find(dependency.toTable, restriction) && !(*restriction)->value.Exists(dependency.type))
        throw InvalidDependancy(
            "AddDependency", TranslatedString("Vous ne pouvez pas ajouter de relation de ce type vers cette table !"),
            MyString(KYL_GET_TRANSLATION("Vous essayez d'ajouter une relation de type \"%s\" vers la table %s.\n\n"
                                         "Cette table ne supporte pas ce type de relation !"),
                     GetRelationTypeLabel(dependency.type), to.name.GetCString()));
}

// Takes the relation out of both tables' lists before destroying its entry, since the lists hold
// bare pointers to it. The reference passed in is dead when this returns.
void TableRelation::Builder::Forget(Relation& relation)
{
    RemovePointer(relation.fromTable->fromRelations, &relation);
    RemovePointer(relation.toTable->toRelations, &relation);
    relations.Remove(relation.id);
}

void TableRelation::Builder::OnTableType(void* data, void* builder)
{
    // The second argument is the `this` given at registration, so the callbacks have to be
    // withdrawn before the Builder dies.
    const auto& record = *static_cast<const ConfigurableWindowTableTypeAccess::CallbackData_t*>(data);
    static_cast<Builder*>(builder)->TableTypeChanged(record.Kind, record.Id, record.TableId);
}

void TableRelation::Builder::OnRelationType(void* data, void* builder)
{
    const auto& record = *static_cast<const ConfigurableWindowRelationTypeAccess::CallbackData_t*>(data);
    static_cast<Builder*>(builder)->RelationTypeChanged(record.Kind, record.Id, record.RelationId);
}

void TableRelation::Builder::TableTypeChanged(uint32_t kind, const DbId& rowId, const TableId& table)
{
    // Kind 0 registers the row and kind 3 forgets the table; any other kind leaves the registry as
    // it is.
    if (kind == 0) {
        const DbId id = rowId;
        RegisterStoredTable(ConfigurableWindowTableTypeAccess::GetTableId(id),
                            ConfigurableWindowTableTypeAccess::GetName(id), DbId(rowId));
        return;
    }
    if (kind != 3)
        return;
    typename decltype(tables)::Node** node = nullptr;
    // A removal announced for a table the registry does not know is an error, not ignored.
    if (!tables.Find(table, node))
        throw typename decltype(tables)::InvalidParameter("Remove", "Element not found");
    Table& info = (*node)->value;
    // The removal of a second row with a registered id (one the registry ignored) leaves the
    // registered table alone.
    if (!info.isVirtual && info.rowId.HasNormal() && rowId.HasNormal() && info.rowId.GetId() != rowId.GetId())
        return;
    // A table removed before its relations (as a synchronisation applies the server's
    // removals, tables first) takes them out of the registry with it: nothing may point at a
    // forgotten table.
    const MyArray<RelationId> attached = [&info] {
        // The ids are gathered before anything is forgotten, because Forget edits these very
        // lists. A relation from the table to itself is taken once; a second lookup after Forget
        // would fail.
        MyArray<RelationId> ids = IdsOf(info.fromRelations);
        const MyArray<RelationId> to = IdsOf(info.toRelations);
        for (uint32_t i = 0; i < to.GetSize(); ++i)
            if (!ids.Exists(to.GetElement(i)))
                ids.AddElement(to.GetElement(i));
        return ids;
    }();
    for (uint32_t i = 0; i < attached.GetSize(); ++i) {
        Forget(relations.Get(attached.GetElement(i)));
        // Keeps the id as left out, so that the removal of the relation's own row, announced
        // later, is not taken for an error.
        LeaveOut(attached.GetElement(i), "its table was removed first");
    }
    // Last, since forgetting a relation still reaches into this table's lists. `info` is dead from
    // here on.
    tables.Remove(table);
}

void TableRelation::Builder::RelationTypeChanged(uint32_t kind, const DbId& rowId, const RelationId& relation)
{
    if (kind == 0) {
        const DbId id = rowId;
        RegisterStoredRelation(ConfigurableWindowRelationTypeAccess::GetRelationFromName(id),
                               ConfigurableWindowRelationTypeAccess::GetRelationToName(id),
                               ConfigurableWindowRelationTypeAccess::GetRelationId(id), DbId(rowId),
                               ConfigurableWindowRelationTypeAccess::GetRelationType(id),
                               ConfigurableWindowRelationTypeAccess::GetTable1Id(id),
                               ConfigurableWindowRelationTypeAccess::GetTable2Id(id));
        return;
    }
    if (kind != 3)
        return;
    typename decltype(relations)::Node** node = nullptr;
    if (!relations.Find(relation, node)) {
        // A left-out relation has no entry to forget; dropping the mark is all there is to do, and
        // its id can then be registered again. An id known in neither place throws.
        if (leftOut.erase(relation.Val()) != 0)
            return;
        throw typename decltype(relations)::InvalidParameter("Remove", "Element not found");
    }
    Relation& info = (*node)->value;
    // As for tables: removing a second row with the same id must not take out the relation
    // registered from the first.
    if (info.rowId.HasNormal() && rowId.HasNormal() && info.rowId.GetId() != rowId.GetId())
        return;
    Forget(info);
}

// --- TableRelation ---------------------------------------------------------------------------

TableRelation::Builder& TableRelation::GetInstance()
{
    return MyStaticInitialisator::GetContainer<Builder>(kBuilderId, "TableRelation::Builder");
}

const char* TableRelation::GetRelationTypeLabel(const RelationType& type)
{
    if (type == OneToMany)
        return "1 -> *";
    if (type == ZeroOrOneToMany)
        return "0..1 -> *";
    if (type == OneToZeroOrOne)
        return "1 -> 0..1";
    // Whatever is none of the three types above gets this label.
    return "* -> *";
}

bool TableRelation::CheckTableExists(const TableId& table)
{
    return GetInstance().tables.Exists(table);
}

// The reference leads into the registry: it shows a later RenameTable and ends with the table's
// removal.
const MyString& TableRelation::GetTableName(const TableId& table)
{
    return GetInstance().GetTable(table).name;
}

bool TableRelation::GetTableIsVirtual(const TableId& table)
{
    return GetInstance().GetTable(table).isVirtual;
}

void TableRelation::RenameTable(const TableId& table, const MyString& name)
{
    Table& info = GetInstance().GetTable(table);
    info.name = name;
    // A virtual table has no row to write, so its new name lives in the registry alone.
    if (info.isVirtual)
        return;
    ConfigurableWindowTableTypeAccess row(info.rowId);
    row.SetName(name);
    row.Save(true);
}

MyString TableRelation::GetTableXmlDisplayData(const TableId& table)
{
    const Table& info = GetInstance().GetTable(table);
    // Display data is not held in the registry; it is read from the row at each call, and a
    // virtual table, having none, gives an empty text.
    if (info.isVirtual)
        return MyString();
    return ConfigurableWindowTableTypeAccess(info.rowId).GetXmlDisplayData();
}

void TableRelation::SetTableXmlDisplayData(const TableId& table, const MyString& data)
{
    const Table& info = GetInstance().GetTable(table);
    // For a virtual table the data is dropped without an error.
    if (info.isVirtual)
        return;
    ConfigurableWindowTableTypeAccess row(info.rowId);
    row.SetXmlDisplayData(data);
    row.Save(true);
}

MyArray<TableRelation::RegisteredTable_t> TableRelation::GetAllRegisteredTables()
{
    Builder& builder = GetInstance();
    // The result follows the hash table's own order, not that of registration or `order`.
    const MyArray<TableId> ids = builder.tables.GetAllKeys();
    MyArray<RegisteredTable_t> result(ids.GetSize());
    for (uint32_t i = 0; i < ids.GetSize(); ++i) {
        const Table& info = builder.GetTable(ids.GetElement(i));
        result.AddElement(RegisteredTable_t{info.id, info.name, info.isVirtual});
    }
    return result;
}

MyArray<RelationId> TableRelation::GetAllRelationsOfTable(const TableId& table)
{
    const Table& info = GetInstance().GetTable(table);
    MyArray<RelationId> ids = IdsOf(info.fromRelations);
    for (uint32_t i = 0; i < info.toRelations.GetSize(); ++i) {
        const RelationId& id = info.toRelations.GetElement(i)->id;
        // A relation from the table to itself is in both lists but reported once. Relations
        // leaving the table come first.
        if (!ids.Exists(id))
            ids.AddElement(id);
    }
    return ids;
}

MyArray<RelationId> TableRelation::GetAllFromDependencies(const TableId& table)
{
    // In the order the relations were registered.
    return IdsOf(GetInstance().GetTable(table).fromRelations);
}

MyArray<RelationId> TableRelation::GetAllToDependencies(const TableId& table)
{
    return IdsOf(GetInstance().GetTable(table).toRelations);
}

bool TableRelation::CheckDependencyExists(const RelationId& relation)
{
    return GetInstance().relations.Exists(relation);
}

const MyString& TableRelation::GetDependencyFromName(const RelationId& relation)
{
    return GetInstance().GetRelation(relation).fromName;
}

const MyString& TableRelation::GetDependencyToName(const RelationId& relation)
{
    return GetInstance().GetRelation(relation).toName;
}

void TableRelation::SetDependencyFromName(const RelationId& relation, const MyString& name)
{
    Relation& info = GetInstance().GetRelation(relation);
    // The registry has to be changed here: the callback reacts to added and removed rows only, so
    // saving the row would not bring the new name in.
    info.fromName = name;
    ConfigurableWindowRelationTypeAccess row(info.rowId);
    row.SetRelationFromName(name);
    row.Save(true);
}

void TableRelation::SetDependencyToName(const RelationId& relation, const MyString& name)
{
    Relation& info = GetInstance().GetRelation(relation);
    info.toName = name;
    ConfigurableWindowRelationTypeAccess row(info.rowId);
    row.SetRelationToName(name);
    row.Save(true);
}

TableId TableRelation::GetDependencyFromTable(const RelationId& relation)
{
    return GetInstance().GetRelation(relation).fromTable->id;
}

TableId TableRelation::GetDependencyToTable(const RelationId& relation)
{
    return GetInstance().GetRelation(relation).toTable->id;
}

RelationType TableRelation::GetDependencyType(const RelationId& relation)
{
    return GetInstance().GetRelation(relation).type;
}

MyString TableRelation::GetDependencyXmlDisplayData(const RelationId& relation)
{
    // Read from the row each time, like a table's display data.
    return ConfigurableWindowRelationTypeAccess(GetInstance().GetRelation(relation).rowId).GetXmlDisplayData();
}

void TableRelation::SetDependencyXmlDisplayData(const RelationId& relation, const MyString& data)
{
    ConfigurableWindowRelationTypeAccess row(GetInstance().GetRelation(relation).rowId);
    row.SetXmlDisplayData(data);
    row.Save(true);
}

// Removes the relation's links, then its type row. With links present and no `force` it returns
// false and changes nothing.
bool TableRelation::SuppressDependency(const RelationId& relation, bool force)
{
    // Copied, because the registry entry it comes from goes away once the row's removal is
    // announced.
    const DbId rowId = GetInstance().GetRelation(relation).rowId;
    const auto links = ConfigurableWindowRelationDataAccess::GetAll(relation);
    if (links.GetSize() != 0 && !force)
        return false;
    // Links go before the type row, so a failure on the way never leaves links whose relation type
    // is gone.
    for (uint32_t i = 0; i < links.GetSize(); ++i) {
        ConfigurableWindowRelationDataAccess link(links.GetElement(i).Id);
        link.Remove();
    }
    // The registry forgets the relation when the removal is announced.
    ConfigurableWindowRelationTypeAccess row(rowId);
    row.Remove();
    return true;
}

// Removes the records, then the relations, then the type row. It returns false, with nothing
// changed, for a virtual table or for one that has records when `force` is not set. `force`
// protects records only: the relations of an empty table are removed either way.
bool TableRelation::SuppressTable(const TableId& table, bool force)
{
    Builder& builder = GetInstance();
    const Table& info = builder.GetTable(table);
    if (info.isVirtual)
        return false;
    const auto records = ConfigurableWindowTableDataAccess::GetAll(table);
    if (records.GetSize() != 0) {
        if (!force)
            return false;
        RemoveRecordsOfTable(table, records);
    }
    // A relation from the table to itself is in both lists: suppressed once.
    const MyArray<RelationId> attached = GetAllRelationsOfTable(table);
    // Runs over a copy of the ids, as each removal shortens the table's lists through the
    // callback.
    for (uint32_t i = 0; i < attached.GetSize(); ++i)
        SuppressDependency(attached.GetElement(i), true);
    // Looked up again to see what the callbacks left. If a relation were still attached, removing
    // the type row would make TableTypeChanged forget it while its own row stayed stored.
    const Table& after = builder.GetTable(table);
    if (after.fromRelations.GetSize() != 0 || after.toRelations.GetSize() != 0)
        throw MyException("ConfigurableWindow::TableRelation::Builder", "SuppressTable",
                          "Table has still from or to relations !");
    ConfigurableWindowTableTypeAccess row(after.rowId);
    // The announcement of this removal takes the table out of the registry, so `after` must not be
    // used beyond it.
    row.Remove();
    return true;
}

// --- extension points ------------------------------------------------------------------------

void TableRelation::AddDependencyFromTableRestriction(const TableId& table, const MyArray<RelationType>& types)
{
    // One list per table: a second call for the same table makes Insert throw instead of merging
    // or replacing the types.
    GetInstance().fromRestrictions.Insert(table, types);
}

void TableRelation::AddDependencyToTableRestriction(const TableId& table, const MyArray<RelationType>& types)
{
    GetInstance().toRestrictions.Insert(table, types);
}

namespace {

// Files the extension under its table, then under the relation type. Without `replace`, a pair
// that is already taken makes Insert throw; with it, a pair not yet present is simply added.
void AddExtension(TableRelation::Builder::Extensions_t& extensions, const TableId& table, const RelationType& type,
                  TableRelation::SelectorExtension_t extension, bool replace)
{
    if (!extensions.Exists(table))
        extensions.Insert(table, TableRelation::Builder::ExtensionsByType_t());
    auto& byType = extensions.Get(table);
    if (replace && byType.Exists(type))
        byType.Get(type) = extension;
    else
        byType.Insert(type, extension);
}

// Uses Find at both levels because having no extension is an ordinary answer, not an error.
// `extension` is written only on a match and otherwise keeps the caller's value.
bool FindExtension(TableRelation::Builder::Extensions_t& extensions, const TableId& table, const RelationType& type,
                   TableRelation::SelectorExtension_t& extension)
{
    typename TableRelation::Builder::Extensions_t::Node** node = nullptr;
    if (!extensions.Find(table, node))
        return false;
    typename TableRelation::Builder::ExtensionsByType_t::Node** entry = nullptr;
    if (!(*node)->value.Find(type, entry))
        return false;
    extension = (*entry)->value;
    return true;
}

}  // namespace

void TableRelation::AddTableRelationSelectorExtensionForFromTableForFromRelation(const TableId& table, const RelationType& type,
                                                                                 SelectorExtension_t extension, bool replace)
{
    // The four registrations fill separate maps. The table part of the key says which end of the
    // relation the table must be, and the relation part which of the two Check methods looks
    // there.
    AddExtension(GetInstance().ExtensionTable(Builder::kFromTableFromRelation), table, type, extension, replace);
}

void TableRelation::AddTableRelationSelectorExtensionForToTableForFromRelation(const TableId& table, const RelationType& type,
                                                                               SelectorExtension_t extension, bool replace)
{
    AddExtension(GetInstance().ExtensionTable(Builder::kToTableFromRelation), table, type, extension, replace);
}

void TableRelation::AddTableRelationSelectorExtensionForFromTableForToRelation(const TableId& table, const RelationType& type,
                                                                               SelectorExtension_t extension, bool replace)
{
    AddExtension(GetInstance().ExtensionTable(Builder::kFromTableToRelation), table, type, extension, replace);
}

void TableRelation::AddTableRelationSelectorExtensionForToTableForToRelation(const TableId& table, const RelationType& type,
                                                                             SelectorExtension_t extension, bool replace)
{
    AddExtension(GetInstance().ExtensionTable(Builder::kToTableToRelation), table, type, extension, replace);
}

bool TableRelation::CheckTableRelationExceptionForFromRelation(const RelationId& relation, SelectorExtension_t& extension)
{
    Builder& builder = GetInstance();
    const Relation& info = builder.GetRelation(relation);
    // The from table's extension wins; the to table's is looked up only when the first has none
    // for this type.
    return FindExtension(builder.ExtensionTable(Builder::kFromTableFromRelation), info.fromTable->id, info.type, extension) ||
           FindExtension(builder.ExtensionTable(Builder::kToTableFromRelation), info.toTable->id, info.type, extension);
}

bool TableRelation::CheckTableRelationExceptionForToRelation(const RelationId& relation, SelectorExtension_t& extension)
{
    Builder& builder = GetInstance();
    const Relation& info = builder.GetRelation(relation);
    // The same precedence, over the two maps kept for the to side of a relation.
    return FindExtension(builder.ExtensionTable(Builder::kFromTableToRelation), info.fromTable->id, info.type, extension) ||
           FindExtension(builder.ExtensionTable(Builder::kToTableToRelation), info.toTable->id, info.type, extension);
}

MyArray<TableId> TableRelation::GetDependenciesOfTAbles(const TableId&, bool)
{
    throw MyException("ConfigurableWindow::TableRelation", "GetDependenciesOfTAbles", "Not implemented");
}

MyArray<TableId> TableRelation::GetTablesWithNoDependency()
{
    throw MyException("ConfigurableWindow::TableRelation", "GetTablesWithNoDependency", "Not implemented");
}

}  // namespace ConfigurableWindow
