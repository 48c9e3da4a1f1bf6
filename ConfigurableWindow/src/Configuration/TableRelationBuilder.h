#pragma once

// The registry behind TableRelation's static operations; private to the Configuration layer.

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "Utilities/MyHashTable.h"

namespace ConfigurableWindow {

class TableRelation::Builder {
public:
    struct RelationInfo_t;
    struct TableInfo_t {
        bool isVirtual = false;
        TableId id;
        DbId rowId;  // DbId::INVALID_ID for a virtual table
        MyString name;
        // In registration order; a relation from a table to itself is in both lists.
        MyArray<RelationInfo_t*> fromRelations;
        MyArray<RelationInfo_t*> toRelations;
        // The searches' visit stamp (see NextStamp).
        uint32_t visited = 0;
        // The table's place in an order of the tables in which every registered one-to-many
        // relation goes from an earlier table to a later one (see FitsOrder).
        uint32_t order = 0;
    };
    struct RelationInfo_t {
        MyString fromName;
        MyString toName;
        RelationId id;
        DbId rowId;
        RelationType type;
        TableInfo_t* fromTable = nullptr;
        TableInfo_t* toTable = nullptr;
    };
    using ExtensionsByType_t = MyHashTable<RelationType, SelectorExtension_t, &RelationType::HashFunction>;
    using Extensions_t = MyHashTable<TableId, ExtensionsByType_t, &TableId::HashFunction>;
    using Restrictions_t = MyHashTable<TableId, MyArray<RelationType>, &TableId::HashFunction>;

    // Registers with the facades' builders, then reads every table-type and relation-type
    // row. Raises the facades' failures, registered nothing then.
    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    TableInfo_t& GetTable(const TableId& table) { return tables.Get(table); }
    // Raises InvalidRelation ("GetRelation", "Invalid relation id").
    RelationInfo_t& GetRelation(const RelationId& relation);

    // OneToMany and OneToZeroOrOne: the relations the walks and the cycle checks follow.
    static bool IsOneToManyFamily(const RelationType& type)
    {
        return type == TableRelation::OneToMany || type == TableRelation::OneToZeroOrOne;
    }

    // The checks a new relation passes at design time: both tables registered, no cycle
    // through the one-to-many relations (the designer's walk: a table reached twice below the
    // new relation's to table counts too), the restrictions of both tables. Raises
    // MyException ("TableRelation::Builder", "CheckNewDependency", "Source or destination
    // table does not exist !") or InvalidDependancy ("AddDependency", ...).
    void CheckNewDependency(const Dependency_t& dependency);

    // The tables and relations as stored rows give them: a table row already registered by
    // id, or a relation row, is ignored as TableRelation's comment says. True when the row was
    // registered.
    bool RegisterStoredTable(const TableId& id, const MyString& name, const DbId& rowId);
    bool RegisterStoredRelation(const MyString& fromName, const MyString& toName, const RelationId& id, const DbId& rowId,
                                const RelationType& type, const TableId& fromTable, const TableId& toTable);
    // Registers a virtual table; an id already registered raises InvalidParameter ("Insert",
    // "Element already exists").
    void RegisterVirtualTable(const TableId& id, const MyString& name);

    // Forgets relation `relation` if registered (a row announced inside a transaction that was
    // then rolled back).
    void ForgetRolledBack(const RelationId& relation)
    {
        typename decltype(relations)::Node** node = nullptr;
        if (relations.Find(relation, node))
            Forget((*node)->value);
    }

    Extensions_t& ExtensionTable(int which) { return extensions[which]; }

    MyHashTable<TableId, TableInfo_t, &TableId::HashFunction> tables;
    MyHashTable<RelationId, RelationInfo_t, &RelationId::HashFunction> relations;
    Restrictions_t fromRestrictions;
    Restrictions_t toRestrictions;
    TableId nextTableId = TableId::One();
    RelationId nextRelationId = RelationId::One();

    // The four extension tables, in the order ForFromTableForFromRelation,
    // ForToTableForFromRelation, ForFromTableForToRelation, ForToTableForToRelation.
    enum { kFromTableFromRelation, kToTableFromRelation, kFromTableToRelation, kToTableToRelation };

private:
    static void OnTableType(void* data, void* builder);
    static void OnRelationType(void* data, void* builder);
    static void OnRelationData(void* data, void* builder);
    void TableTypeChanged(uint32_t kind, const DbId& rowId, const TableId& table);
    void RelationTypeChanged(uint32_t kind, const DbId& rowId, const RelationId& relation);
    // The link upkeep (see TableRelation). A link whose relation is not registered (one left
    // out, or a link that a synchronisation brings before its relation) loses only its
    // duplicates: failing would fail the write that announced it.
    void RelationDataChanged(uint32_t kind, const DbId& rowId);
    void Unregister() noexcept;

    // Whether a one-to-many relation from `from` to `to` can be registered without closing a
    // cycle (`from` reachable from `to`, itself included, through one-to-many relations);
    // when it can, the order of the tables is mended so that `from` comes before `to`. The
    // search is confined to the tables placed between the two, so a relation that already
    // agrees with the order costs nothing (an incremental topological order).
    bool FitsOrder(TableInfo_t& from, TableInfo_t& to);
    // A fresh visit stamp (the marks of earlier searches need no clearing).
    uint32_t NextStamp();
    // Forgets a registered relation (its two list entries and its record).
    void Forget(RelationInfo_t& relation);
    void LeaveOut(const RelationId& relation, const char* why);

    Extensions_t extensions[4];
    uint32_t tableTypeCallback;
    uint32_t relationTypeCallback;
    uint32_t relationDataCallback;
    uint32_t visitStamp = 0;
    uint32_t nextOrder = 0;
    struct OrderSearch {
        std::vector<TableInfo_t*> forward, backward, pending;
        std::vector<uint32_t> places;
    } search;
    // Relations whose rows exist but that the registry left out; their removal is no error.
    std::unordered_set<int32_t> leftOut;
};

// The registry's operations run their steps through this, logging under its class.
template <class Facade, class Work, class Undone>
void InTransaction(Work&& work, Undone&& undone)
{
    InFacadeTransaction<Facade>("TableRelation", std::forward<Work>(work), std::forward<Undone>(undone));
}

}  // namespace ConfigurableWindow
