#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// The stored default scripts: records of the system table "Scripts Lua" (entry 0 of text
// sub-table -1 the name, entry 1 the text), which every new interpreter runs first.
class LuaDefaultScripts {
public:
    static inline const TableId TABLE_ID = TableId::From(-1023);

    struct ScriptEntry_t {
        DbId id = DbId(DbId::NEW_ID);
        MyString name;
        MyString script;
    };

    // Creates the table when the database has none; raises MyException
    // ("ConfigurableWindow::LuaDefaultScripts", "CheckAndCreateTables", "Multiple tables
    // defined !") when it has several.
    static void CheckAndCreateTables();
    // Every stored script, in the order of the search.
    static MyArray<ScriptEntry_t> GetScripts();
    // Stores the text of a script: a new record for a new id (with the name), else entry 1
    // of that record. The save's change callbacks run the stored scripts again and may raise
    // after the record is stored.
    static void StoreScript(const DbId& id, const MyString& name, const MyString& script);

    // The editor's stored-script tools: pick a stored script and edit it in a nested editor
    // (without these tools), or name a new one and write it. Nothing is stored when a dialog
    // or the editor is cancelled; a save's re-run failure raises after the record is stored.
    static void EditScript(wxWindow* parent);
    static void AddScript(wxWindow* parent);
};

}  // namespace ConfigurableWindow
