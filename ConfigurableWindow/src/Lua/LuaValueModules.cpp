/*
 * Keeps buffers and texts in handle lists so that a script can refer to them by number. Both
 * modules delegate storage to their Resource, found through the module id and the Lua state. Only
 * texts have script functions; buffers are pushed and fetched by program code.
 */
#include "ConfigurableWindow/src/Lua/LuaValueModules.h"

namespace ConfigurableWindow {

BufferModule::BufferModule(LuaManager& manager) : Module("Buffer", manager, LuaManager::BufferModuleId, new Resource) {}

int32_t BufferModule::PushBuffer(lua_State* state, const Buffer& buffer)
{
    return Resource::Of(LuaManager::BufferModuleId, state).Push(buffer);
}

Buffer& BufferModule::GetBuffer(lua_State* state, int32_t handle)
{
    return Resource::Of(LuaManager::BufferModuleId, state).Get(handle);
}

StringModule::StringModule(LuaManager& manager) : Module("String", manager, LuaManager::StringModuleId, new Resource) {}

int32_t StringModule::PushStringValue(lua_State* state, const MyString& value)
{
    return Resource::Of(LuaManager::StringModuleId, state).Push(value);
}

// Returns the stored text itself, not a copy; WriteString depends on this to change it in place.
MyString& StringModule::GetStringValue(lua_State* state, int32_t handle)
{
    return Resource::Of(LuaManager::StringModuleId, state).Get(handle);
}

namespace {

// One or two arguments: scripts written for the system pass a second one, never read.
int CreateString(lua_State* state)
{
    // The count is wrong only if it is neither one nor two. The type test comes last and looks at
    // the first argument alone.
    if ((StringModule::InvalidNbArgs(state, 1) && StringModule::InvalidNbArgs(state, 2)) ||
        StringModule::NotString(state, 1))
        StringModule::PrintUsage(state, "");
    StringModule::PushInt(state, StringModule::PushStringValue(state, StringModule::GetString(state, 1)));
    return 1;
}

int ReadString(lua_State* state)
{
    if (StringModule::InvalidNbArgs(state, 1) || StringModule::NotInt(state, 1))
        StringModule::PrintUsage(state, "");
    StringModule::PushString(state, StringModule::GetStringValue(state, StringModule::GetInt(state, 1)));
    return 1;
}

int WriteString(lua_State* state)
{
    if (StringModule::InvalidNbArgs(state, 2) || StringModule::NotInt(state, 1) || StringModule::NotString(state, 2))
        StringModule::PrintUsage(state, "");
    // The new text is held in a local before the handle is resolved. The assignment then replaces
    // the stored text under the same handle, so later reads through that handle see the new value.
    const MyString value = StringModule::GetString(state, 2);
    StringModule::GetStringValue(state, StringModule::GetInt(state, 1)) = value;
    return 0;
}

const LuaManager::Module::Export_t kStringFunctions[] = {
    {"CreateString", "string_id", "value", &CreateString},
    {"ReadString", "value", "string_id", &ReadString},
    {"WriteString", "", "string_id, value", &WriteString},
};

}  // namespace

void StringModule::Initialise(lua_State* state) { ExportAll(kStringFunctions, state); }

}  // namespace ConfigurableWindow
