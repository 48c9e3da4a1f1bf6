#include "ConfigurableWindow/src/Lua/LuaRelationAccessModule.h"

#include <memory>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"

namespace ConfigurableWindow {

using A = LuaArguments;

void RelationAccessModule::Resource::Reset()
{
    for (uint32_t i = 0; i < accessors.GetSize(); ++i)
        delete accessors.GetElement(i);
    accessors.Clear();
}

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

ConfigurableWindowRelationDataAccess& Access(lua_State* state)
{
    return *List(state).GetElement(static_cast<uint32_t>(A::GetInt(state, 1)));
}

DbId IdArgument(lua_State* state) { return IdModule::FromLuaRepresentation(A::GetString(state, 2)); }
void PushId(lua_State* state, const DbId& id) { A::PushString(state, IdModule::GetLuaRepresentation(id)); }

void CheckHandle(lua_State* state, const char* usage)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::Usage(usage);
}
void CheckHandleAndId(lua_State* state, const char* usage)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotString(state, 2))
        A::Usage(usage);
}

int InitAccessor(lua_State* state)
{
    if (A::InvalidNbArgs(state, {0, 1}) || A::NotOptBool(state, 1))
        A::Usage("Invalid Usage.\nUsage : accessor_id = RelationAccessInitAccessor {shall_deactivate_callback}");
    auto access = std::make_unique<ConfigurableWindowRelationDataAccess>(DbId(DbId::NEW_ID), A::GetOptBool(state, 1, false));
    MyArray<ConfigurableWindowRelationDataAccess*>& list = List(state);
    list.AddElement(access.get());
    access.release();
    A::PushInt(state, static_cast<int32_t>(list.GetSize()) - 1);
    return 1;
}

int ChangeEntry(lua_State* state)
{
    CheckHandleAndId(state, "Invalid Usage.\nUsage : RelationAccessChangeEntry <access_id> <new_id>");
    Access(state).ChangeEntry(IdArgument(state));
    return 0;
}

int GetId(lua_State* state)
{
    CheckHandle(state, "Invalid Usage.\nUsage : [id] = RelationAccessGetId <access_id>");
    PushId(state, Access(state).GetConfigurableWindowRelationDataID());
    return 1;
}

int Save(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotBool(state, 2))
        A::Usage("Invalid Usage.\nUsage : RelationAccessSave <access_id> <shall force>");
    Access(state).Save(A::GetBool(state, 2));
    return 0;
}

int Remove(lua_State* state)
{
    CheckHandle(state, "Invalid Usage.\nUsage : RelationAccessRemove <access_id>");
    Access(state).Remove();
    return 0;
}

int SetTable1(lua_State* state)
{
    CheckHandleAndId(state, "Invalid Usage.\nUsage : RelationAccessSetTable1 <access_id> <table_1_id>");
    Access(state).SetTable1(IdArgument(state));
    return 0;
}

int GetTable1(lua_State* state)
{
    CheckHandle(state, "Invalid Usage.\nUsage : [table_1_id] = RelationAccessGetTable1 <access_id>");
    PushId(state, Access(state).GetTable1());
    return 1;
}

int SetTable2(lua_State* state)
{
    CheckHandleAndId(state, "Invalid Usage.\nUsage : RelationAccessSetTable2 <access_id> <table_2_id>");
    Access(state).SetTable2(IdArgument(state));
    return 0;
}

int GetTable2(lua_State* state)
{
    CheckHandle(state, "Invalid Usage.\nUsage : [table_2_id] = RelationAccessGetTable2 <access_id>");
    PushId(state, Access(state).GetTable2());
    return 1;
}

int SetRelationId(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotInt(state, 2))
        A::Usage("Invalid Usage.\nUsage : RelationAccessSetRelationId <access_id> <relation_id>");
    Access(state).SetRelationId(RelationId::From(A::GetInt(state, 2)));
    return 0;
}

int GetRelationId(lua_State* state)
{
    CheckHandle(state, "Invalid Usage.\nUsage : [relation_id] = RelationAccessGetRelationId <access_id>");
    A::PushInt(state, Access(state).GetRelationId().Val());
    return 1;
}

const LuaManager::Module::Export_t kFunctions[] = {
    {"InitAccessor", "accessor_id", "{shall_deactivate_callbacks}", &InitAccessor},
    {"ChangeEntry", "", "access_id, new_id", &ChangeEntry},
    {"GetId", "id", "access_id", &GetId},
    {"Save", "", "access_id, shall force", &Save},
    {"Remove", "", "access_id", &Remove},
    {"SetTable1", "", "access_id, table_1_id", &SetTable1},
    {"GetTable1", "table_1_id", "access_id", &GetTable1},
    {"SetTable2", "", "access_id, table_2_id", &SetTable2},
    {"GetTable2", "table_2_id", "access_id", &GetTable2},
    {"SetRelationId", "", "access_id, relation_id", &SetRelationId},
    {"GetRelationId", "relation_id", "access_id", &GetRelationId},
};

}  // namespace

void RelationAccessModule::Initialise(lua_State* state) { ExportAll(kFunctions, state); }

}  // namespace ConfigurableWindow
