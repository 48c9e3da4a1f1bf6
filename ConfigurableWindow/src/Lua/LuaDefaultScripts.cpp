/*
 * Keeps the default Lua scripts as ordinary records of a system table, one record per script with
 * a name and a text. CheckAndCreateTables has to have run once on a database before the other two
 * methods can find the table. GetScripts then reads the records through a search, and StoreScript
 * writes one back by the id that GetScripts returned, or adds one for a new id.
 */
#include "ConfigurableWindow/src/Lua/LuaDefaultScripts.h"

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/SystemTableType.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "Utilities/Bool.h"

namespace ConfigurableWindow {

namespace {
// Creation, search and storing all use these same positions. Changing one would put the scripts
// already saved out of reach.
const SubTableId kScriptTexts = SubTableId::From(-1);
const SubTableIndex kName = SubTableIndex::From(0);
const SubTableIndex kText = SubTableIndex::From(1);
}  // namespace

void LuaDefaultScripts::CheckAndCreateTables()
{
    const auto types = ConfigurableWindowTableTypeAccess::GetByTableId(TABLE_ID);
    if (types.GetSize() > 1)
        throw MyException("ConfigurableWindow::LuaDefaultScripts", "CheckAndCreateTables", "Multiple tables defined !");
    // One table means an earlier run created it, so a second call changes nothing.
    if (types.GetSize() == 1)
        return;
    StoreSystemTableType(TABLE_ID, MyString("%s", "Scripts Lua"));
    ConfigurableWindowTableTypeTextAccess text;
    text.SetTableId(TABLE_ID);
    text.SetSubTableId(kScriptTexts);
    // Both entries need all three settings: used, label and type.
    text.SetTextEntriesUsed(Bool(true), kName);
    text.SetTextEntriesUsed(Bool(true), kText);
    text.SetTextEntriesLabels(MyString("Nom"), kName);
    text.SetTextEntriesLabels(MyString("Script"), kText);
    text.SetTextEntriesTypes(Configuration::TextFieldType, kName);
    text.SetTextEntriesTypes(Configuration::TextFieldType, kText);
    text.Save(true);
}

MyArray<LuaDefaultScripts::ScriptEntry_t> LuaDefaultScripts::GetScripts()
{
    SearchCriterions search(TABLE_ID);
    // The order of these two calls fixes the columns read below: each row holds the record's id at
    // 0, the name at 1 and the text at 2.
    search.AddResult(RelationPath(), TABLE_ID, Configuration::TextStorageType, kScriptTexts, kName);
    search.AddResult(RelationPath(), TABLE_ID, Configuration::TextStorageType, kScriptTexts, kText);
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(true);
    MyArray<ScriptEntry_t> scripts(50);
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const MyArray<MyString>& row = rows.GetElement(i);
        scripts.AddElement(
            ScriptEntry_t{SearchCriterions::ExtractID(row.GetElement(0)), row.GetElement(1), row.GetElement(2)});
    }
    return scripts;
}

void LuaDefaultScripts::StoreScript(const DbId& id, const MyString& name, const MyString& script)
{
    ConfigurableWindowDataAccess record(TABLE_ID, id, false);
    // The name is written only when the record is created. For an existing id the name argument is
    // ignored, so this method cannot rename a script.
    if (id == DbId::NEW_ID)
        record.SetTextEntries(name, kScriptTexts, kName);
    record.SetTextEntries(script, kScriptTexts, kText);
    record.Save(true, false);
}

}  // namespace ConfigurableWindow
