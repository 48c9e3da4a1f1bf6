#pragma once

#include <lua5.3/lua.hpp>

// os.execute and io.popen with the library's arguments, results and messages (5.3.6, loslib.c
// and liolib.c, on the C library's system, popen and pclose), except that each command runs
// under its guard (Platform/ChildGroup.h), so that it and every process it starts end with the
// program. io.popen answers a file handle of the io library (luaL_Stream), whose close waits for
// the shell and answers as pclose does: the command's status, or the failed flush's error when
// the command ended with 0.
namespace LuaChildProcesses {

// The guard's program, beside the running program.
inline constexpr char kGuardProgram[] = "KylCommandGuard";

// Replaces the functions in the os and io tables of `state`.
void Install(lua_State* state);

}  // namespace LuaChildProcesses
