/*
 * Sends coroutine.resume and the functions made by coroutine.wrap down one path: ResumeFrom moves
 * the arguments in and the results or the error out, and calls Resume, which puts the watch's
 * Enter and Leave around lua_resume. The two differ in how they report failure: the first returns
 * false and the error, the second raises it.
 */
#include "ConfigurableWindow/src/Lua/LuaCoroutines.h"

#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"

namespace LuaCoroutines {

namespace {

// The library's: the results moved to `state` and their count, or -1 with the error on top.
int ResumeFrom(lua_State* state, lua_State* thread, int nargs)
{
    if (!lua_checkstack(thread, nargs)) {
        lua_pushliteral(state, "too many arguments to resume");
        return -1;
    }
    // Tested before the arguments are moved in: a coroutine not yet started still holds its
    // function, so LUA_OK with an empty stack means nothing is left to run.
    if (lua_status(thread) == LUA_OK && lua_gettop(thread) == 0) {
        lua_pushliteral(state, "cannot resume dead coroutine");
        return -1;
    }
    lua_xmove(state, thread, nargs);
    const int status = Resume(thread, state, nargs);
    if (status == LUA_OK || status == LUA_YIELD) {
        const int results = lua_gettop(thread);
        // The extra slot is for the boolean that CoroutineResume adds.
        if (!lua_checkstack(state, results + 1)) {
            lua_pop(thread, results);
            lua_pushliteral(state, "too many results to resume");
            return -1;
        }
        lua_xmove(thread, state, results);
        return results;
    }
    lua_xmove(thread, state, 1);
    return -1;
}

int CoroutineResume(lua_State* state)
{
    lua_State* thread = lua_tothread(state, 1);
    luaL_argcheck(state, thread != nullptr, 1, "thread expected");
    const int results = ResumeFrom(state, thread, lua_gettop(state) - 1);
    if (results < 0) {
        lua_pushboolean(state, 0);
        lua_insert(state, -2);
        return 2;
    }
    lua_pushboolean(state, 1);
    // With two results, `co, a, b, true` becomes `co, true, a, b` by inserting at -3, and 3 is
    // returned.
    lua_insert(state, -(results + 1));
    return results + 1;
}

int Wrapped(lua_State* state)
{
    lua_State* thread = lua_tothread(state, lua_upvalueindex(1));
    const int results = ResumeFrom(state, thread, lua_gettop(state));
    if (results < 0) {
        // Only a string gets the caller's position in front; another error value is raised
        // unchanged.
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

int Resume(lua_State* thread, lua_State* from, int nargs)
{
    // Resumes can nest, so the previous place is kept and handed back. lua_resume reports a script
    // error as its status, so Leave runs then too.
    const LuaWatchdog::Place outer = LuaWatchdog::Enter(thread);
    const int status = lua_resume(thread, from, nargs);
    LuaWatchdog::Leave(outer);
    return status;
}

void Install(lua_State* state)
{
    lua_getglobal(state, "coroutine");
    lua_pushcfunction(state, &CoroutineResume);
    lua_setfield(state, -2, "resume");
    lua_pushcfunction(state, &CoroutineWrap);
    lua_setfield(state, -2, "wrap");
    lua_pop(state, 1);
}

}  // namespace LuaCoroutines
