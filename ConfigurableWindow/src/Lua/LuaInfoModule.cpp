#include "ConfigurableWindow/src/Lua/LuaInfoModule.h"

#include <cinttypes>
#include <cstdlib>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

namespace ConfigurableWindow {

using A = LuaArguments;

namespace {

void Log(lua_State* state, const MyString& line) { LuaManager::GetManager(state).Log(line); }

// The view-name part of a table or sub-table id: "M" for a negative one, then its absolute
// value (CW_12, CW_M3).
const char* SignOf(int32_t id) { return id < 0 ? "M" : ""; }
int64_t Magnitude(int32_t id) { return std::llabs(static_cast<int64_t>(id)); }

void CheckNumbers(lua_State* state, int count)
{
    if (A::InvalidNbArgs(state, count))
        A::PrintUsage(state, "");
    for (int index = 1; index <= count; ++index)
        if (A::NotInt(state, index))
            A::PrintUsage(state, "");
}

const char* Text(const MyString& text) { return text.GetCString(); }

int GetAllTables(lua_State* state)
{
    CheckNumbers(state, 0);
    const MyArray<TableRelation::RegisteredTable_t> tables = TableRelation::GetAllRegisteredTables();
    Log(state, MyString("%s", "Registered tables :\n"));
    for (uint32_t i = 0; i < tables.GetSize(); ++i) {
        const TableRelation::RegisteredTable_t& table = tables.GetElement(i);
        const int32_t id = table.id.Val();
        Log(state, MyString(" - %s (%" PRId32 ")%s (DB view : CW_%s%" PRId64 ")\n", Text(table.name), id,
                            table.isVirtual ? " (virtual)" : "", SignOf(id), Magnitude(id)));
    }
    return 0;
}

const char* RelationTypeText(const RelationType& type)
{
    if (type == TableRelation::ZeroOrOneToMany)
        return "0..1->*";
    if (type == TableRelation::OneToMany)
        return "1->*";
    if (type == TableRelation::OneToZeroOrOne)
        return "1->0..1";
    return "*->*";
}

// One line per relation of `relations`: its name seen from `table`'s side, the table on the
// other side, its type.
void LogRelations(lua_State* state, const MyArray<RelationId>& relations, bool from)
{
    const char* format = from ? "      - %s (%" PRId32 ") (to table %s (%" PRId32 ")), type %s (%" PRId32 ")\n"
                              : "      - %s (%" PRId32 ") (from table %s (%" PRId32 ")), type %s (%" PRId32 ")\n";
    for (uint32_t i = 0; i < relations.GetSize(); ++i) {
        const RelationId& relation = relations.GetElement(i);
        const TableId other = from ? TableRelation::GetDependencyToTable(relation)
                                   : TableRelation::GetDependencyFromTable(relation);
        const MyString& name = from ? TableRelation::GetDependencyFromName(relation)
                                    : TableRelation::GetDependencyToName(relation);
        const RelationType type = TableRelation::GetDependencyType(relation);
        Log(state, MyString(format, Text(name), relation.Val(), Text(TableRelation::GetTableName(other)), other.Val(),
                            RelationTypeText(type), type.Val()));
    }
}

int GetAllRelations(lua_State* state)
{
    CheckNumbers(state, 1);
    const TableId table = TableId::From(A::GetInt(state, 1));
    Log(state, MyString("Table %s (%" PRId32 "):\n   - from :\n", Text(TableRelation::GetTableName(table)), table.Val()));
    LogRelations(state, TableRelation::GetAllFromDependencies(table), true);
    Log(state, MyString("%s", "   - to :\n"));
    LogRelations(state, TableRelation::GetAllToDependencies(table), false);
    return 0;
}

struct NamedFieldType_t {
    const FieldType* type;
    const char* name;
};

// The built-in types in the order they are compared (the date-and-time type is not listed).
const NamedFieldType_t kFieldTypeNames[] = {
    {&Configuration::TextFieldType, "TextFieldType"},
    {&Configuration::PhoneticTextFieldType, "PhoneticTextFieldType"},
    {&Configuration::MultilineTextFieldType, "MultilineTextFieldType"},
    {&Configuration::FormattedTextFieldType, "FormattedTextFieldType"},
    {&Configuration::EMailFieldType, "EMailFieldType"},
    {&Configuration::PhoneFieldType, "PhoneFieldType"},
    {&Configuration::BoolFieldType, "BoolFieldType"},
    {&Configuration::DateFieldType, "DateFieldType"},
    {&Configuration::TimeFieldType, "TimeFieldType"},
    {&Configuration::TableFieldType, "TableFieldType"},
    {&Configuration::OptionalDateFieldType, "OptionalDateFieldType"},
    {&Configuration::FaxFieldType, "FaxFieldType"},
    {&Configuration::ImageFieldType, "ImageFieldType"},
    {&Configuration::IntegerFieldType, "IntegerFieldType"},
    {&Configuration::FloatFieldType, "FloatFieldType"},
    {&Configuration::BitwiseBoolFieltType, "BitwiseBoolFieltType"},
};

// FieldType's equality ignores the save-history flag.
const char* FieldTypeName(const FieldType& type)
{
    for (const NamedFieldType_t& entry : kFieldTypeNames)
        if (*entry.type == type)
            return entry.name;
    return "?";
}

struct Storage_t {
    const char* name;
    const char* prefix;
};

Storage_t StorageOf(const DbStorageType& storage)
{
    if (storage == Configuration::NoStorageType)
        return {"NoStorageType", "?"};
    if (storage == Configuration::TextStorageType)
        return {"TextStorageType", "T"};
    if (storage == Configuration::PhoneticTextStorageType)
        return {"PhoneticTextStorageType", "P"};
    if (storage == Configuration::TableStorageType)
        return {"TableStorageType", "TB"};
    if (storage == Configuration::BufferStorageType)
        return {"BufferStorageType", "B"};
    return {"?", "?"};
}

int GetAllFieldsOfTable(lua_State* state)
{
    CheckNumbers(state, 1);
    const TableId table = TableId::From(A::GetInt(state, 1));
    const int32_t id = table.Val();
    Log(state, MyString("Registered fields of table %s (%" PRId32 ") (DB view : CW_%s%" PRId64 "):\n",
                        Text(TableRelation::GetTableName(table)), id, SignOf(id), Magnitude(id)));
    const MyArray<Configuration::TypeInfo_t> fields = Configuration::GetAllFieldsOfTAble(table);
    for (uint32_t i = 0; i < fields.GetSize(); ++i) {
        const Configuration::TypeInfo_t& field = fields.GetElement(i);
        const DbStorageType storage = Configuration::GetFielTypeInfoById(field.type).storageType;
        const Storage_t named = StorageOf(storage);
        const int32_t sub = field.subTableId.Val();
        const uint32_t index = field.subTableIndex.Val();
        Log(state, MyString("   - %s (%" PRId32 ", %" PRIu32 "), type %s (%" PRId32 "), storage %s (%" PRId32
                            ") (DB view %s_%s%" PRId64 "_%" PRIu32 ")\n",
                            Text(field.label), sub, index, FieldTypeName(field.type), field.type.RawVal(), named.name,
                            storage.Val(), named.prefix, SignOf(sub), Magnitude(sub), index));
    }
    return 0;
}

int GetAllViews(lua_State* state)
{
    CheckNumbers(state, 0);
    const auto types = ConfigurableWindowWindowTypeAccess::GetAll();
    Log(state, MyString("%s", "Registered views :\n"));
    for (uint32_t i = 0; i < types.GetSize(); ++i) {
        const auto& type = types.GetElement(i);
        const MyString table = type.MainTableId == Configuration::INVALID_TABLE_ID
                                   ? MyString("%s", "None")
                                   : TableRelation::GetTableName(type.MainTableId);
        Log(state, MyString("   - %s (%" PRId32 ") : %s of table %s (%" PRId32 ")\n", Text(type.Name),
                            type.WindowId.Val(), type.IsForSearch.GetValue() ? "search" : "view", Text(table),
                            type.MainTableId.Val()));
    }
    return 0;
}

int GetConfigurableWindows(lua_State* state)
{
    CheckNumbers(state, 0);
    const LuaManager& manager = LuaManager::GetManager(state);
    const WindowId current = manager.HasConfigurableWindow()
                                 ? manager.GetConfigurableWindow()->GetConfigurableWindowTypeID()
                                 : Configuration::INVALID_WINDOW_ID;
    const auto types = ConfigurableWindowWindowTypeAccess::GetAll();
    Log(state, MyString("%s", "Existing configurable windows :\n"));
    for (uint32_t i = 0; i < types.GetSize(); ++i) {
        const auto& type = types.GetElement(i);
        Log(state, MyString("   - %s (id %" PRId32 ") - %s - linked to table %" PRId32 "%s)\n", Text(type.Name),
                            type.WindowId.Val(), type.IsForSearch.GetValue() ? "for search" : "normal",
                            type.MainTableId.Val(), type.WindowId == current ? " (Current)" : ""));
    }
    return 0;
}

int GetSelectedEntriesOfWindow(lua_State* state)
{
    CheckNumbers(state, 1);
    Log(state, MyString("%s", "Existing entry windows :\n"));
    const auto entries = ConfigurableWindowWindowEntryAccess::GetByWindowId(WindowId::From(A::GetInt(state, 1)));
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const auto& entry = entries.GetElement(i);
        const DbId identity = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(entry.Id);
        Log(state, MyString("   - %s (BV %" PRId64 ", CID %" PRId64 ", CEID %" PRId32 ")\n",
                            Text(Element::ExtractNameFromConfiguration(entry.DisplayData)),
                            identity.GetBackupVersion(), identity.GetClientID(), identity.GetLocalId()));
    }
    return 0;
}

const char* const kElementLines[] = {
    "%s- %s (sizer, type %" PRIu32 ") (BV %" PRId64 ", CID %" PRId64 ", CIED %" PRId32 ")\n",
    "%s- %s (normal GUI element, type %" PRIu32 ") (BV %" PRId64 ", CID %" PRId64 ", CIED %" PRId32 ")\n",
    "%s- %s (special GUI element, type %" PRIu32 ") (BV %" PRId64 ", CID %" PRId64 ", CIED %" PRId32 ")\n",
    "%s- %s (table link element, type %" PRIu32 ") (BV %" PRId64 ", CID %" PRId64 ", CIED %" PRId32 ")\n",
};

void LogLine(lua_State* state, const char* format, const MyString& indent, const Buffer& displayData, uint32_t kind,
             const DbId& identity)
{
    Log(state, MyString(format, Text(indent), Text(Element::ExtractNameFromConfiguration(displayData)), kind,
                        identity.GetBackupVersion(), identity.GetClientID(), identity.GetLocalId()));
}

// The children of `sizer`, each sizer's own right below it. An explicit stack: a tree of any
// depth lists without deep recursion. A sizer row whose identity is the top level's or one met
// before is listed without its children: they are another sizer's, listed there (or an
// ancestor's, which would list without end).
void ListElements(lua_State* state, const DbId& entryWindow)
{
    // A sizer's children come before its next sibling: the rest of a level waits below the
    // sizer's own level on the stack.
    struct Level_t {
        SizerChildrenCache::Rows_t rows;
        MyArray<SizerChildrenCache::Rows_t::Entry_t> order;
        uint32_t next = 0;
        MyString indent;
    };
    std::vector<Level_t> levels;
    PlacedSizers placed;
    auto open = [&](const DbId& sizer, const MyString& indent) {
        Level_t level;
        level.rows = SizerChildrenCache::GetChildren(entryWindow, sizer);
        level.order = level.rows.InDisplayOrder();
        level.indent = indent;
        levels.push_back(std::move(level));
    };
    open(DbId(DbId::NEW_ID), MyString("%s", "   "));
    while (!levels.empty()) {
        Level_t& level = levels.back();
        if (level.next >= level.order.GetSize()) {
            levels.pop_back();
            continue;
        }
        const SizerChildrenCache::Rows_t::Entry_t entry = level.order.GetElement(level.next++);
        const MyString indent = level.indent;
        switch (entry.kind) {
        case 0: {
            const auto& row = level.rows.sizers.GetElement(entry.position);
            const DbId rowId = row.Id;
            const DbId identity = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(rowId);
            LogLine(state, kElementLines[0], indent, row.DisplayData, 0, identity);
            if (!placed.Place(identity))
                break;
            MyString deeper = indent;
            deeper.Append("%s", "   ");
            open(rowId, deeper);
            break;
        }
        case 1: {
            const auto& row = level.rows.guis.GetElement(entry.position);
            LogLine(state, kElementLines[1], indent, row.DisplayData, 1,
                    ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK(row.Id));
            break;
        }
        case 2: {
            const auto& row = level.rows.specials.GetElement(entry.position);
            LogLine(state, kElementLines[2], indent, row.DisplayData, 2,
                    ConfigurableWindowGUISpecialEntryAccess::GetConfigurableWindowGUISpecialEntryFK(row.Id));
            break;
        }
        default: {
            const auto& row = level.rows.links.GetElement(entry.position);
            LogLine(state, kElementLines[3], indent, row.DisplayData, 3,
                    ConfigurableWindowTableLinkEntryAccess::GetConfigurableWindowTableLinkEntryFK(row.Id));
            break;
        }
        }
    }
}

// Backup version and client id are taken whole (64-bit).
int GetElementsOfConfigurableWindow(lua_State* state)
{
    CheckNumbers(state, 3);
    const DbId entryWindow(false, 0, 0, A::GetInt64(state, 1), A::GetInt64(state, 2), A::GetInt(state, 3));
    Log(state, MyString("%s", "Content of selected window :\n"));
    ListElements(state, entryWindow);
    return 0;
}

int GetTableChoices(lua_State* state)
{
    CheckNumbers(state, 3);
    const auto choices = ConfigurableWindowTableContentAccess::GetAll(
        TableId::From(A::GetInt(state, 1)), SubTableId::From(A::GetInt(state, 2)),
        SubTableIndex::From(static_cast<uint32_t>(A::GetInt(state, 3))));
    Log(state, MyString("%s", "Possible choices :\n"));
    for (uint32_t i = 0; i < choices.GetSize(); ++i) {
        const auto& choice = choices.GetElement(i);
        const DbId identity = ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(choice.Id);
        Log(state, MyString("   - %s : %" PRId64 " %" PRId64 " %" PRId32 "\n", Text(choice.Name),
                            identity.GetBackupVersion(), identity.GetClientID(), identity.GetLocalId()));
    }
    return 0;
}

int GetTableValues(lua_State* state)
{
    CheckNumbers(state, 3);
    const TableId table = TableId::From(A::GetInt(state, 1));
    const SubTableId sub = SubTableId::From(A::GetInt(state, 2));
    const SubTableIndex index = SubTableIndex::From(static_cast<uint32_t>(A::GetInt(state, 3)));
    const auto definitions = ConfigurableWindowTableTypeTableAccess::GetByTableId(table, sub);
    const ConfigurableWindowTableTypeTableAccess definition(definitions.GetElement(0).Id, false);
    const uint32_t count = definition.GetAssociatedNbValues(index).Val();
    Log(state, MyString("%s", "Possible values :\n"));
    for (uint32_t value = 0; value < count; ++value) {
        const auto rows = ConfigurableWindowTableTypeTableValueAccess::GetByTableEntry(table, sub, index,
                                                                                        TableValueId::From(value));
        const auto& row = rows.GetElement(0);
        Log(state, MyString("   - %s -> %" PRId32 "\n", Text(row.Name), static_cast<int32_t>(row.ValueId.Val())));
    }
    return 0;
}

int GetTableValue(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotInt(state, 2))
        A::PrintUsage(state, "");
    const DbId record = IdModule::FromLuaRepresentation(A::GetString(state, 1));
    const auto values = ConfigurableWindowTableDataTableValueAccess::GetByTableEntry(
        TableValueId::From(static_cast<uint32_t>(A::GetInt(state, 2))), record);
    A::PushString(state, values.GetSize() > 0 ? values.GetElement(0).Value : MyString("%s", "N/A"));
    return 1;
}

const LuaManager::Module::Export_t kInfoFunctions[] = {
    {"GetAllRelations", "", "table_id", &GetAllRelations},
    {"GetAllTables", "", "", &GetAllTables},
    {"GetAllFieldsOfTable", "", "table_id", &GetAllFieldsOfTable},
    {"GetAllViews", "", "", &GetAllViews},
    {"GetTableChoices", "", "table_id, field_table_id, field_table_index", &GetTableChoices},
    {"GetTableValues", "", "table_id, field_table_id, field_table_index", &GetTableValues},
    {"GetTableValue", "value_str", "table_entry_id, value_id", &GetTableValue},
    {"GetConfigurableWindows", "", "", &GetConfigurableWindows},
    {"GetSelectedEntriesOfWindow", "", "WindowId", &GetSelectedEntriesOfWindow},
    {"GetElementsOfConfigurableWindow", "", "selected_entry_BV, selected_entry_CID, selected_entry_CEID",
     &GetElementsOfConfigurableWindow},
};

}  // namespace

InfoModule::InfoModule(LuaManager& manager) : Module("Info", manager, LuaManager::NoResourceModuleId, nullptr) {}

void InfoModule::Initialise(lua_State* state) { ExportAll(kInfoFunctions, state); }

}  // namespace ConfigurableWindow
