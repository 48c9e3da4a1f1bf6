#pragma once

#include <lua5.3/lua.hpp>

// coroutine.resume and coroutine.wrap as Lua 5.3.6's own (the same checks, messages and results),
// but every resume tells the time watch which thread runs script code until it returns
// (LuaWatchdog::Enter), so that the bound's hook is set on the coroutine that runs, however
// few instructions each coroutine counts of its own. Plain C data on the Lua stack only.
namespace LuaCoroutines {

// Replaces the two functions in the coroutine table of `state`.
void Install(lua_State* state);

// lua_resume of `thread` from `from` with `nargs` arguments, with the watch told.
int Resume(lua_State* thread, lua_State* from, int nargs);

}  // namespace LuaCoroutines
