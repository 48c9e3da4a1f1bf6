#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Graph.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class wxWindow;

namespace ConfigurableWindow {

// The in-memory registry of the configured tables and of the relations ("dependencies")
// between them, mirroring the rows of ConfigurableWindowTableType and
// ConfigurableWindowRelationType, plus the virtual tables and the restrictions and selector
// extensions that plug-ins register.
//
// Every operation is static and reaches one Builder, a singleton of the MyStaticInitialisator
// registry ("TableRelation::Builder") made by the first call of any operation: it reads every
// table-type and relation-type row through the facades (local cache, or the PostgreSQL
// database in remote mode) and then follows the facades' notifications of added (kind 0) and
// removed (kind 3) rows; a modified row (kind 1) changes nothing in memory. A construction
// that raised is not kept: the next call tries again.
//
// The registry also keeps the links of records (ConfigurableWindowRelationData rows) within
// their relation's rules: a link added or changed (kinds 0 and 1) is kept, and the other links
// its rules no longer allow are removed: those with the same relation, from and to record
// (every type); with the same relation and to record (all but * -> *); with the same
// relation and from record (1 -> 0..1). The ends are read from the notified row itself.
//
// A relation read from the database or announced by a notification is never refused: one
// whose table is not registered, or that would close a cycle through the one-to-many
// relations, is logged and left out of the registry (its row is left as it is); a second row
// with an id already registered is logged and ignored (the first row read wins).
//
// GUI thread only, no lock. A table id that is not registered raises MyHashTable's
// InvalidParameter ("Get", "Element not found"); a relation id that is not registered raises
// InvalidRelation. The facades' failures pass through.
class TableRelation {
public:
    class Builder;

    // The relation types, with the labels the program shows for them.
    static inline const RelationType ZeroOrOneToMany = RelationType::From(0);  // "0..1 -> *"
    static inline const RelationType OneToMany = RelationType::From(1);        // "1 -> *"
    static inline const RelationType ManyToMany = RelationType::From(2);       // "* -> *"
    static inline const RelationType OneToZeroOrOne = RelationType::From(3);   // "1 -> 0..1"

    // A plug-in's choice of the table-link entry offered for a relation: true when it chose
    // one (written to `type`).
    using SelectorExtension_t = bool (*)(wxWindow* parent, TableLinkEntryType& type);

    // A relation as read from its row or handed to AddDependency.
    struct Dependency_t {
        MyString fromName;
        MyString toName;
        RelationId relationId;
        DbId rowId;
        RelationType type;
        TableId fromTable;
        TableId toTable;
    };
    struct RegisteredTable_t {
        TableId id;
        MyString name;
        bool isVirtual = false;
    };

    // One table reached by the linked-tables walks.
    struct TableInfo_t {
        RelationPath path;  // relations from the starting table to this one
        TableId table;
        MyString name;
        DbId entry;         // the record reached; NEW_ID to be created, INVALID_ID none found
    };
    // A record the caller already knows for a table reached by a path.
    struct LinkedTableInfo_t {
        RelationPath path;
        TableId table;
        DbId entry;
    };
    // A link a new record needs.
    struct NewAssociationInfo_t {
        RelationPath path;  // of the table whose record is to be linked
        RelationId relation;
        bool flag = false;
        DbId entry;         // the parent record
    };
    struct LinkedTablesInfo_t {
        MyArray<TableInfo_t> tables;
        MyArray<NewAssociationInfo_t> newAssociations;
    };

    using DependencyGraph_t = Graph<TableId, RelationId, &TableId::HashFunction, &RelationId::HashFunction>;

    // Class "TableRelation".
    class InvalidRelation : public MyException {
    public:
        InvalidRelation(const MyString& functionName, const MyString& description)
            : MyException("TableRelation", functionName, description) {}
    };
    // A refused design change: class "ConfigurableWindow::TableRelation", and the text shown
    // to the designer.
    class InvalidDependancy : public MyException {
    public:
        InvalidDependancy(const MyString& functionName, const MyString& description, const MyString& userMessage)
            : MyException("ConfigurableWindow::TableRelation", functionName, description), userMessage(userMessage) {}
        const MyString& GetUserMessage() const { return userMessage; }

    private:
        MyString userMessage;
    };

    TableRelation() = default;
    // The class has no data: assignments copy nothing.
    TableRelation(const TableRelation&) = default;
    TableRelation& operator=(const TableRelation&) = default;
    TableRelation& operator=(TableRelation&&) = default;

    // --- tables ---
    static bool CheckTableExists(const TableId& table);
    static const MyString& GetTableName(const TableId& table);
    static bool GetTableIsVirtual(const TableId& table);
    // Sets the name in memory, then (not for a virtual table) stores it in the table's row.
    static void RenameTable(const TableId& table, const MyString& name);
    // The row's XmlDisplayData; the empty text for a virtual table.
    static MyString GetTableXmlDisplayData(const TableId& table);
    // Stores it in the row; nothing for a virtual table.
    static void SetTableXmlDisplayData(const TableId& table, const MyString& data);
    // In the tables hash table's order: by id modulo the bucket count, then insertion order.
    static MyArray<RegisteredTable_t> GetAllRegisteredTables();
    // The relations leaving the table, then those reaching it not listed already.
    static MyArray<RelationId> GetAllRelationsOfTable(const TableId& table);
    static MyArray<RelationId> GetAllFromDependencies(const TableId& table);
    static MyArray<RelationId> GetAllToDependencies(const TableId& table);
    // False for a virtual table, and (without `force`) for a table with records; otherwise
    // removes each record through the record access, each in a transaction of its own (not
    // the cascade of DeleteTableEntry: the links go with the relations), then suppresses every
    // relation of the table and removes its row. The registry forgets the table when the
    // removal is announced. A failing removal (a veto, kind 2, included) raises with the
    // records before it removed and the relations untouched; the caller must not be inside a
    // transaction. Raises MyException ("ConfigurableWindow::TableRelation::Builder",
    // "SuppressTable", "Table has still from or to relations !") when relations are left.
    static bool SuppressTable(const TableId& table, bool force);

    // --- relations ---
    static bool CheckDependencyExists(const RelationId& relation);
    static const MyString& GetDependencyFromName(const RelationId& relation);
    static const MyString& GetDependencyToName(const RelationId& relation);
    // Set the name in memory, then store it in the relation's row.
    static void SetDependencyFromName(const RelationId& relation, const MyString& name);
    static void SetDependencyToName(const RelationId& relation, const MyString& name);
    static TableId GetDependencyFromTable(const RelationId& relation);
    static TableId GetDependencyToTable(const RelationId& relation);
    static RelationType GetDependencyType(const RelationId& relation);
    static MyString GetDependencyXmlDisplayData(const RelationId& relation);
    static void SetDependencyXmlDisplayData(const RelationId& relation, const MyString& data);
    // False (nothing changed) when the relation has links and `force` is false; otherwise
    // removes every link and the relation's row. The registry forgets the relation when the
    // removal is announced.
    static bool SuppressDependency(const RelationId& relation, bool force);

    // --- plug-in extension points ---
    // The only relation types that may leave (reach) the table; the array is shared, not
    // copied. A second restriction for a table raises MyHashTable's InvalidParameter
    // ("Insert", "Element already exists").
    static void AddDependencyFromTableRestriction(const TableId& table, const MyArray<RelationType>& types);
    static void AddDependencyToTableRestriction(const TableId& table, const MyArray<RelationType>& types);
    // Registers an extension for (table, type) in the table of the same name; an extension
    // already there is replaced with `replace`, else raises InvalidParameter ("Insert",
    // "Element already exists").
    static void AddTableRelationSelectorExtensionForFromTableForFromRelation(const TableId& table, const RelationType& type,
                                                                             SelectorExtension_t extension, bool replace);
    static void AddTableRelationSelectorExtensionForToTableForFromRelation(const TableId& table, const RelationType& type,
                                                                           SelectorExtension_t extension, bool replace);
    static void AddTableRelationSelectorExtensionForFromTableForToRelation(const TableId& table, const RelationType& type,
                                                                           SelectorExtension_t extension, bool replace);
    static void AddTableRelationSelectorExtensionForToTableForToRelation(const TableId& table, const RelationType& type,
                                                                         SelectorExtension_t extension, bool replace);
    // True with `extension` set when one applies to the relation: the one registered for its
    // from table first, then for its to table.
    static bool CheckTableRelationExceptionForFromRelation(const RelationId& relation, SelectorExtension_t& extension);
    static bool CheckTableRelationExceptionForToRelation(const RelationId& relation, SelectorExtension_t& extension);

    // Always raise MyException ("ConfigurableWindow::TableRelation", <name>, "Not implemented").
    static MyArray<TableId> GetDependenciesOfTAbles(const TableId& table, bool recursive);
    static MyArray<TableId> GetTablesWithNoDependency();

    // --- adding ---
    // A new table: the next table id (returned), display order that id plus 1, no sub-table;
    // its row is written and registered before this returns.
    static TableId AddTable(const MyString& name);
    // A table in memory only, with the caller's id; an id already registered raises
    // MyHashTable's InvalidParameter ("Insert", "Element already exists").
    static void AddVirtualTable(const MyString& name, const TableId& table);
    // A new relation from the designer: fromName, toName, type, fromTable and toTable are
    // used, rowId must be DbId::NEW_ID. Runs the checks of a new relation (see
    // CheckNewDependency in the builder). A one-to-many relation whose to table already holds
    // records needs a parent record for all of them, chosen through the parent chooser; a
    // 1 -> 0..1 relation whose to table holds more than one record is refused (one parent
    // cannot keep them all). Writes the relation row and the links in one transaction, rolled
    // back when a step fails (the error passes on); returns the new id, registered by then.
    // A refusal raises InvalidDependancy ("AddDependency") and writes nothing.
    static RelationId AddDependency(const Dependency_t& dependency);

    // --- records along the relations ---
    // Deletes `record` and, depth first, every record that depends on it through the 1 -> *
    // and 1 -> 0..1 relations (from their from side to their to side), with every link that
    // touches a deleted record; a 0..1 -> * or * -> * link only goes. One transaction of the
    // TableData facade: when a step fails (a record's class callback vetoing its removal, kind
    // 2, included) it is rolled back, nothing is removed and the error passes on. Nothing at
    // all, no transaction either, for DbId::NEW_ID and DbId::INVALID_ID; an id with neither
    // part raises DbId::InvalidData ("operator=="). A link whose relation is not registered
    // raises InvalidRelation, a relation type other than the four MyException ("TableRelation",
    // "DeleteTableEntryInternal", "Unknown relation type"). The caller must not be inside a
    // transaction (the facade raises "Already in transaction"). The changes that open windows
    // hold on `record` are given up before (never written into it); when the deletion fails
    // they, and every other live record's, are pending again as they were
    // (ConfigurableWindowDataAccess::RemoveGivingUpLiveChanges).
    static void DeleteTableEntry(const DbId& record);
    // Removes the link (a ConfigurableWindowRelationData row) and, for a 1 -> * or 1 -> 0..1
    // relation, its to record with everything depending on it, in one transaction as
    // DeleteTableEntry, a failure keeping every live record's changes as it does; an unknown
    // type raises MyException ("TableRelation", "DeleteRelation", "Unknown relation type").
    static void DeleteRelation(const DbId& link);

    // A search window the designer may pick a parent record in.
    struct SearchWindow_t {
        MyString name;
        WindowId window;
    };
    // The two choices of AddDependency, asked of the designer by the window layer, which
    // installs the chooser (the model cannot show dialogs): one of `windows` (shown with
    // `caption` and `message`), then a record in it (a selection titled `title`). True with
    // `parent` set when a record was chosen; false when either choice was cancelled.
    using ParentChooser_t = bool (*)(const MyString& caption, const MyString& message,
                                     const MyArray<SearchWindow_t>& windows, const MyString& title, DbId& parent);
    // Installs the chooser (none: every assignment is refused as a cancelled one).
    static void SetParentChooser(ParentChooser_t chooser);

    // --- walks over the one-to-many relations, climbing from a table to its parents ---
    // The table itself (root path, entry NEW_ID), then every table reached, depth first,
    // pre-order, a table reached by two paths listed once per path.
    static MyArray<TableInfo_t> GetLinkedTables(const TableId& table);
    // The same for one record (`entry`, or a record to be created with `isNew`), appended to
    // info.tables with the parent records found; `known` gives records the caller knows for
    // the starting table's parents. Returns the first-level relations for which the record
    // has no parent. A virtual parent table is neither listed nor climbed past.
    static MyArray<RelationId> GetLinkedTables(const TableId& table, const DbId& entry,
                                               const MyArray<LinkedTableInfo_t>& known, LinkedTablesInfo_t& info,
                                               bool isNew);
    // The tree of the table's one-to-many dependencies: each edge from a table to the table
    // it depends on; a table reached again gets no second edge.
    static DependencyGraph_t GetOneToManyDependencyGraph(const TableId& table);
    // "Table principale" (translated) for the empty path, else the to names of the steps'
    // relations joined by " -> ".
    static MyString GetPathDisplayName(const RelationPath& path);

    // The label the program shows for a relation type ("* -> *" for any unknown value).
    static const char* GetRelationTypeLabel(const RelationType& type);

private:
    static Builder& GetInstance();
    // What one deletion has done so far: the links removed (the arrays of links read before a
    // dependant went may still name them) and the records reached.
    struct RemovedLinks;
    // Deletes `record` as DeleteTableEntry does, inside its transaction, leaving alone the
    // links in `leaveAlone` (the one its caller reached it by, which the caller removes);
    // nothing for a record this deletion has reached already.
    static void DeleteTableEntryInternal(const DbId& record, const MyArray<DbId>& leaveAlone, RemovedLinks& removed);
    // The parent record that the existing records of the new relation's to table are linked
    // to, DbId::INVALID_ID when the table has none; `records` gets them.
    static DbId AssignExistingRecords(const Dependency_t& dependency, MyArray<DbId>& records);
    static void AppendLinkedTables(const RelationPath& path, const TableId& table, MyArray<TableInfo_t>& result);
    static void AppendLinkedTables(const RelationPath& path, const TableId& table, const RelationId& relation,
                                   const DbId& child, const MyArray<LinkedTableInfo_t>& known, bool firstLevel,
                                   LinkedTablesInfo_t& info, bool isNew, MyArray<RelationId>& missing);
    static void ComputeOneToManyDependencyGraph(const TableId& table, DependencyGraph_t& graph);
};

}  // namespace ConfigurableWindow
