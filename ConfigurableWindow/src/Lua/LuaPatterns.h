#pragma once

#include <lua5.3/lua.hpp>

// string.find, string.match, string.gmatch and string.gsub with the library's pattern rules
// and results, on a matcher that looks at the run's time bound as it goes (Lua::Checkpoint):
// the library's own matcher backtracks inside one C call, where no instruction hook reaches
// it, so a pattern such as ("a?"):rep(30) .. ("a"):rep(30) could hold the program for ever.
// Installed into `string` (and so into the strings' methods) of every interpreter.
namespace LuaPatterns {

// Replaces the four functions in the string table of `state`.
void Install(lua_State* state);

}  // namespace LuaPatterns
