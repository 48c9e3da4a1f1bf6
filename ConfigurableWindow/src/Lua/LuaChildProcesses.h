#pragma once

#include <lua5.3/lua.hpp>

// os.execute and io.popen with the library's arguments, results and messages (5.3.6, loslib.c
// and liolib.c), except that the shell they start joins the script runs' process group
// (Platform/ChildGroup.h) while a run is watched, so that the user's Quitter ends it and its
// children with the program. io.popen answers a file handle of the io library (luaL_Stream),
// whose close waits for the shell and answers as os.execute does.
namespace LuaChildProcesses {

// Replaces the functions in the os and io tables of `state`.
void Install(lua_State* state);

}  // namespace LuaChildProcesses
