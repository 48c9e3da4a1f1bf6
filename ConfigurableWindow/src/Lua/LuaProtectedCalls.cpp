#include "ConfigurableWindow/src/Lua/LuaProtectedCalls.h"

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"

// Each function follows the library's (5.3.6, lbaselib.c and lcorolib.c) step by step: the same
// checks, the same stack, the same messages.
namespace LuaProtectedCalls {

namespace {

bool Failed(int status) { return status != LUA_OK && status != LUA_YIELD; }

// Also the continuation of a pcall or xpcall whose function yielded.
int FinishProtectedCall(lua_State* state, int status, lua_KContext extra)
{
    if (Failed(status)) {
        Lua::AfterCaughtError(state);
        lua_pushboolean(state, 0);
        lua_pushvalue(state, -2);
        return 2;
    }
    return lua_gettop(state) - static_cast<int>(extra);
}

int ProtectedCall(lua_State* state)
{
    luaL_checkany(state, 1);
    lua_pushboolean(state, 1);
    lua_insert(state, 1);
    const int status = lua_pcallk(state, lua_gettop(state) - 2, LUA_MULTRET, 0, 0, &FinishProtectedCall);
    return FinishProtectedCall(state, status, 0);
}

int ProtectedCallWithHandler(lua_State* state)
{
    const int count = lua_gettop(state);
    luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_pushboolean(state, 1);
    lua_pushvalue(state, 1);
    lua_rotate(state, 3, 2);
    const int status = lua_pcallk(state, count - 2, LUA_MULTRET, 2, 2, &FinishProtectedCall);
    return FinishProtectedCall(state, status, 2);
}

// Resumes `thread` with the `count` values on top of the stack: answers the count of values it
// yielded or returned, moved onto the stack, or -1 with the error object on top.
int Resume(lua_State* state, lua_State* thread, int count)
{
    if (!lua_checkstack(thread, count)) {
        lua_pushliteral(state, "too many arguments to resume");
        return -1;
    }
    if (lua_status(thread) == LUA_OK && lua_gettop(thread) == 0) {
        lua_pushliteral(state, "cannot resume dead coroutine");
        return -1;
    }
    lua_xmove(state, thread, count);
    // The watch sets the bound's hook on the thread that runs script code: this one, until it
    // yields or returns.
    const LuaWatchdog::Place outer = LuaWatchdog::Enter(thread);
    const int status = lua_resume(thread, state, count);
    LuaWatchdog::Leave(outer);
    if (Failed(status)) {
        lua_xmove(thread, state, 1);
        Lua::AfterCaughtError(state);
        return -1;
    }
    const int results = lua_gettop(thread);
    if (!lua_checkstack(state, results + 1)) {
        lua_pop(thread, results);
        lua_pushliteral(state, "too many results to resume");
        return -1;
    }
    lua_xmove(thread, state, results);
    return results;
}

int CoroutineResume(lua_State* state)
{
    lua_State* thread = lua_tothread(state, 1);
    luaL_argcheck(state, thread != nullptr, 1, "thread expected");
    const int results = Resume(state, thread, lua_gettop(state) - 1);
    if (results < 0) {
        lua_pushboolean(state, 0);
        lua_insert(state, -2);
        return 2;
    }
    lua_pushboolean(state, 1);
    lua_insert(state, -(results + 1));
    return results + 1;
}

// The function coroutine.wrap makes (upvalue 1: its coroutine).
int Wrapped(lua_State* state)
{
    lua_State* thread = lua_tothread(state, lua_upvalueindex(1));
    const int results = Resume(state, thread, lua_gettop(state));
    if (results < 0) {
        if (lua_type(state, -1) == LUA_TSTRING) {
            luaL_where(state, 1);
            lua_insert(state, -2);
            lua_concat(state, 2);
        }
        return lua_error(state);
    }
    return results;
}

int CoroutineWrap(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_State* thread = lua_newthread(state);
    lua_pushvalue(state, 1);
    lua_xmove(state, thread, 1);
    lua_pushcclosure(state, &Wrapped, 1);
    return 1;
}

}  // namespace

void Install(lua_State* state)
{
    lua_pushcfunction(state, &ProtectedCall);
    lua_setglobal(state, "pcall");
    lua_pushcfunction(state, &ProtectedCallWithHandler);
    lua_setglobal(state, "xpcall");
    lua_getglobal(state, "coroutine");
    const luaL_Reg functions[] = {{"resume", &CoroutineResume}, {"wrap", &CoroutineWrap}, {nullptr, nullptr}};
    luaL_setfuncs(state, functions, 0);
    lua_pop(state, 1);
}

}  // namespace LuaProtectedCalls
