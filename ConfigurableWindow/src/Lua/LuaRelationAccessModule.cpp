/*
 * Lets Lua scripts create, edit, save and remove relation records through integer handles.
 * InitAccessor builds an accessor, appends it to the list kept for the Lua state and answers its
 * index; the other functions take that index as first argument, find the accessor through Access
 * and pass the call on. Arguments are checked before they are read, and record ids cross between
 * Lua and C++ as text, converted by IdModule. What a script sets stays in the accessor until it
 * calls Save.
 */
#include "ConfigurableWindow/src/Lua/LuaRelationAccessModule.h"

#include <memory>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"

namespace ConfigurableWindow {

using A = LuaArguments;

// The array holds plain pointers, so each accessor is deleted before Clear drops them. Indexes
// then start again at 0: a handle kept from before the reset would name whichever accessor is
// created next.
void RelationAccessModule::Resource::Reset()
{
    for (uint32_t i = 0; i < accessors.GetSize(); ++i)
        delete accessors.GetElement(i);
    accessors.Clear();
}

// List looks the resource up by this same id and casts it to Resource without a check, so the id
// and the type must change together.
RelationAccessModule::RelationAccessModule(LuaManager& manager)
    : Module("RelationAccess", manager, LuaManager::RelationAccessModuleId, new Resource)
{
}

namespace {

MyArray<ConfigurableWindowRelationDataAccess*>& List(lua_State* state)
{
    return static_cast<RelationAccessModule::Resource*>(
               LuaManager::GetResource(LuaManager::RelationAccessModuleId, state))
        ->accessors;
}

// Argument 1 serves as an index as it stands, so the caller checks first that it is an integer.
// The reference is to the accessor itself, not to its slot in the array, and stays good when the
// list grows.
ConfigurableWindowRelationDataAccess& Access(lua_State* state)
{
    return *List(state).GetElement(static_cast<uint32_t>(A::GetInt(state, 1)));
}

DbId IdArgument(lua_State* state) { return IdModule::FromLuaRepresentation(A::GetString(state, 2)); }
void PushId(lua_State* state, const DbId& id) { A::PushString(state, IdModule::GetLuaRepresentation(id)); }

void CheckHandle(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::WrongCall(state);
}
void CheckHandleAndId(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotString(state, 2))
        A::WrongCall(state);
}

int InitAccessor(lua_State* state)
{
    if (A::InvalidNbArgs(state, {0, 1}) || A::NotOptBool(state, 1))
        A::WrongCall(state);
    // The accessor starts on NEW_ID; ChangeEntry moves it to another id. Without an argument the
    // flag is false.
    auto access =
        std::make_unique<ConfigurableWindowRelationDataAccess>(DbId(DbId::NEW_ID), A::GetOptBool(state, 1, false));
    MyArray<ConfigurableWindowRelationDataAccess*>& list = List(state);
    // Append first, release second: if the append raises, the unique_ptr still deletes the
    // accessor.
    list.AddElement(access.get());
    access.release();
    // The first accessor brings the size to 1 and gets handle 0, the second gets 1. Accessors are
    // never taken out singly, so a handle keeps its meaning until the reset.
    A::PushInt(state, static_cast<int32_t>(list.GetSize()) - 1);
    return 1;
}

int ChangeEntry(lua_State* state)
{
    CheckHandleAndId(state);
    Access(state).ChangeEntry(IdArgument(state));
    return 0;
}

int GetId(lua_State* state)
{
    CheckHandle(state);
    PushId(state, Access(state).GetConfigurableWindowRelationDataID());
    return 1;
}

int Save(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotBool(state, 2))
        A::WrongCall(state);
    Access(state).Save(A::GetBool(state, 2));
    return 0;
}

int Remove(lua_State* state)
{
    CheckHandle(state);
    // The accessor stays in the list after its record is removed, so the other handles do not
    // shift.
    Access(state).Remove();
    return 0;
}

int SetTable1(lua_State* state)
{
    CheckHandleAndId(state);
    Access(state).SetTable1(IdArgument(state));
    return 0;
}

int GetTable1(lua_State* state)
{
    CheckHandle(state);
    PushId(state, Access(state).GetTable1());
    return 1;
}

int SetTable2(lua_State* state)
{
    CheckHandleAndId(state);
    Access(state).SetTable2(IdArgument(state));
    return 0;
}

int GetTable2(lua_State* state)
{
    CheckHandle(state);
    PushId(state, Access(state).GetTable2());
    return 1;
}

int SetRelationId(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotInt(state, 2))
        A::WrongCall(state);
    Access(state).SetRelationId(RelationId::From(A::GetInt(state, 2)));
    return 0;
}

int GetRelationId(lua_State* state)
{
    CheckHandle(state);
    A::PushInt(state, Access(state).GetRelationId().Val());
    return 1;
}

// The argument order written in a row must match the stack indexes its function reads: 1 for
// access_id, 2 for the value.
const LuaManager::Module::Export_t kFunctions[] = {
    {"InitAccessor", "accessor_id", "{shall_deactivate_callbacks}", &InitAccessor,
     "Invalid Usage.\nUsage : accessor_id = RelationAccessInitAccessor {shall_deactivate_callback}"},
    {"ChangeEntry", "", "access_id, new_id", &ChangeEntry,
     "Invalid Usage.\nUsage : RelationAccessChangeEntry <access_id> <new_id>"},
    {"GetId", "id", "access_id", &GetId, "Invalid Usage.\nUsage : [id] = RelationAccessGetId <access_id>"},
    {"Save", "", "access_id, shall force", &Save,
     "Invalid Usage.\nUsage : RelationAccessSave <access_id> <shall force>"},
    {"Remove", "", "access_id", &Remove, "Invalid Usage.\nUsage : RelationAccessRemove <access_id>"},
    {"SetTable1", "", "access_id, table_1_id", &SetTable1,
     "Invalid Usage.\nUsage : RelationAccessSetTable1 <access_id> <table_1_id>"},
    {"GetTable1", "table_1_id", "access_id", &GetTable1,
     "Invalid Usage.\nUsage : [table_1_id] = RelationAccessGetTable1 <access_id>"},
    {"SetTable2", "", "access_id, table_2_id", &SetTable2,
     "Invalid Usage.\nUsage : RelationAccessSetTable2 <access_id> <table_2_id>"},
    {"GetTable2", "table_2_id", "access_id", &GetTable2,
     "Invalid Usage.\nUsage : [table_2_id] = RelationAccessGetTable2 <access_id>"},
    {"SetRelationId", "", "access_id, relation_id", &SetRelationId,
     "Invalid Usage.\nUsage : RelationAccessSetRelationId <access_id> <relation_id>"},
    {"GetRelationId", "relation_id", "access_id", &GetRelationId,
     "Invalid Usage.\nUsage : [relation_id] = RelationAccessGetRelationId <access_id>"},
};

}  // namespace

void RelationAccessModule::Initialise(lua_State* state) { ExportAll(kFunctions, state); }

}  // namespace ConfigurableWindow
