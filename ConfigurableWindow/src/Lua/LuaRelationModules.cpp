/*
 * Gives Lua scripts relation paths behind integer handles, and two deletions that keep no state. A
 * script gets a path from one of the Get functions, extends it in place with AddRelation or makes
 * a new one with Concatenate. The paths live in a handle list found through the Lua state, and C++
 * code reaches them with PushRelationPath and GetRelationPath. The deletions take an id as text
 * and hand it straight to TableRelation.
 */
#include "ConfigurableWindow/src/Lua/LuaRelationModules.h"

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"

namespace ConfigurableWindow {

using A = LuaArguments;

RelationPathModule::RelationPathModule(LuaManager& manager)
    : Module("RelationPath", manager, LuaManager::RelationPathModuleId, new Resource)
{
}

int32_t RelationPathModule::PushRelationPath(lua_State* state, const RelationPath& path)
{
    return Resource::Of(LuaManager::RelationPathModuleId, state).Push(path);
}

// Answers the stored path, not a copy: a change made through the reference is seen by each later
// use of the handle.
RelationPath& RelationPathModule::GetRelationPath(lua_State* state, int32_t handle)
{
    return Resource::Of(LuaManager::RelationPathModuleId, state).Get(handle);
}

namespace {

int PushNewPath(lua_State* state, const RelationPath& path)
{
    if (A::InvalidNbArgs(state, 0))
        A::PrintUsage(state, "");
    A::PushInt(state, RelationPathModule::PushRelationPath(state, path));
    return 1;
}

int GetEmpty(lua_State* state) { return PushNewPath(state, RelationPath()); }
// The root table's path is the empty one.
int GetRoot(lua_State* state) { return PushNewPath(state, RelationPath()); }
// The list keeps a copy, so AddRelation on this handle leaves the shared constant as it was.
int GetInvalid(lua_State* state) { return PushNewPath(state, RelationPath::INVALID_RELATION_PATH); }

int AddRelation(lua_State* state)
{
    if (A::InvalidNbArgs(state, 3) || A::NotInt(state, 1) || A::NotInt(state, 2) || A::NotBool(state, 3))
        A::PrintUsage(state, "");
    // The step goes onto the stored path itself and no new handle is made, so a script that also
    // needs the shorter path must build a second one.
    RelationPathModule::GetRelationPath(state, A::GetInt(state, 1))
        .AddElement(RelationPathStep_t(RelationId::From(A::GetInt(state, 2)), A::GetBool(state, 3)));
    return 0;
}

int Concatenate(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotInt(state, 2))
        A::PrintUsage(state, "");
    // The joined path is a value of its own, complete before the push: neither operand changes,
    // and no reference into the list is in use while the list grows.
    const RelationPath joined = RelationPathModule::GetRelationPath(state, A::GetInt(state, 1)) +
                                RelationPathModule::GetRelationPath(state, A::GetInt(state, 2));
    A::PushInt(state, RelationPathModule::PushRelationPath(state, joined));
    return 1;
}

const LuaManager::Module::Export_t kPathFunctions[] = {
    {"GetEmpty", "relation_path_id", "", &GetEmpty},
    {"GetRoot", "relation_path_id", "", &GetRoot},
    {"GetInvalid", "relation_path_id", "", &GetInvalid},
    {"AddRelation", "", "relation_path_id, relation_id, is_forward", &AddRelation},
    {"Concatenate", "relation_path_id", "relation_path_id_1, relation_path_id_2", &Concatenate},
};

// Checks and reads in one step, so both deletions have a converted id before they touch any
// record.
DbId EntryArgument(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::PrintUsage(state, "");
    return IdModule::FromLuaRepresentation(A::GetString(state, 1));
}

int SuppressTableEntry(lua_State* state)
{
    TableRelation::DeleteTableEntry(EntryArgument(state));
    return 0;
}

int SuppressRelationEntry(lua_State* state)
{
    TableRelation::DeleteRelation(EntryArgument(state));
    return 0;
}

const LuaManager::Module::Export_t kTableRelationFunctions[] = {
    {"SuppressTableEntry", "", "entry_id", &SuppressTableEntry},
    {"SuppressRelationEntry", "", "entry_id", &SuppressRelationEntry},
};

}  // namespace

void RelationPathModule::Initialise(lua_State* state) { ExportAll(kPathFunctions, state); }

// Nothing has to live between two calls, hence the null resource and the id for modules without
// one.
TableRelationModule::TableRelationModule(LuaManager& manager)
    : Module("TableRelation", manager, LuaManager::NoResourceModuleId, nullptr)
{
}

void TableRelationModule::Initialise(lua_State* state) { ExportAll(kTableRelationFunctions, state); }

}  // namespace ConfigurableWindow
