#pragma once

#include <lua5.3/lua.hpp>

// pcall, xpcall, coroutine.resume and coroutine.wrap with the library's arguments, results and
// messages, except that none of them lets a script go on past the end of its run: each looks
// at the run (Lua::AfterCaughtError, no clock read) as soon as the call it protects has failed,
// so a stop, a program exception or an exit caught there ends the run again in the thread that
// caught it, and a growth refused inside (an auxiliary buffer's) is decided at once. Without
// this a coroutine that caught a stop raised in another thread would run on, unhooked. A resume also tells
// the time watch which thread runs script code until it yields or returns (LuaWatchdog::Enter).
// (Plain C data on the Lua stack only: a stop may jump over any frame.)
namespace LuaProtectedCalls {

// Replaces the functions in the base and coroutine tables of `state`.
void Install(lua_State* state);

}  // namespace LuaProtectedCalls
