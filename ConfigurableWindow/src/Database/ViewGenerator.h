#pragma once

#include <cstdint>
#include <vector>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowRelationTypeAccess.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// The readable views of the local cache: per configured table one row per record with a named
// column per used field ("CW_<n>_<name>"), three technical views ("CW_<n>_I1", "_I2", "_NI"),
// views of the 0..1 -> * and * -> * relations ("CW_A_..."), the integrity warnings view
// "CW_Warnings", and "Tulvo.xml" in the data directory ("Data_Dir" of section "General")
// describing the tables and columns.
//
// Names come from user texts (table names, field labels, relation names) by the identifier
// rule below; every such name, and every view name read back from the database, is written
// double-quoted in the statements, so a label that is an SQL keyword or a foreign view's
// name cannot change what a statement does.
//
// GUI thread, no lock of its own. Failures pass through: a refused statement raises the
// database's exception (views dropped and created so far stay, the file is not written); a
// file that cannot be written raises MyFileSystemAccess's error after every view exists.
class ViewGenerator {
public:
    // The names already given in one scope.
    using NameSet_t = MyHashTable<MyString, bool, &MyString::Hash>;
    using RelationRows_t = MyArray<CacheConfigurableWindowRelationTypeAccess::GetAllResult_t>;

    // Local mode: drops every view whose name begins with "CW_", creates the warnings view,
    // the views of every configured table (one Execute per table) and writes "Tulvo.xml".
    // Remote mode: nothing at all.
    static void GenerateViews();
    // As GenerateViews, but only when what it would make differs from what is there: the
    // "CW_" views of the cache with the same statements, one each, and "Tulvo.xml" with the same
    // bytes. A start that changes no definition then writes nothing (no statement, no commit,
    // no file); when the views stand and only the file differs, only the file is written.
    // Whether it wrote anything; raises as GenerateViews does, and what the check reads raises
    // the database's or MyFileSystemAccess's error. Remote mode: nothing, false.
    static bool GenerateViewsWhenChanged();

    // The identifier rule: "_" in front of a text not starting with an ASCII letter or "_"
    // (the empty text gives "_"), every byte other than an ASCII letter, digit or "_" turned
    // into "_", then the first of name, name_a, ..., name_z, name_aa, ... not in `names`,
    // which is added to `names` and returned.
    static MyString MakeIdentifier(const MyString& text, NameSet_t& names);
    // `name` between double quotes, its own double quotes doubled.
    static MyString Quote(const MyString& name);
    // The query of the warnings view over the given relation rows.
    static MyString WarningsQuery(const RelationRows_t& relations);

private:
    // Each statement ends with ';'.
    using Statements_t = std::vector<MyString>;

    ViewGenerator();

    void DropViews();
    MyString WarningsStatement();
    // The statements of one table type row, in their order.
    Statements_t TableStatements(const DbId& rowId, const TableId& table, const MyString& viewName);
    // Runs `each` on the statements of every table type row in order, the description
    // built beside them.
    template <class Each>
    void ForEachTable(Each each);

    DataBase& database;
    NameSet_t viewNames;
    RelationRows_t relations;
    MyString xml;
};

}  // namespace ConfigurableWindow
