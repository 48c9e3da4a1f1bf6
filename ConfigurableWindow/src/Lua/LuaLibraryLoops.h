#pragma once

#include <lua5.3/lua.hpp>

// The standard library's functions whose C loop runs as long as a count the script gives (a
// range, a length a __len answers, a repetition) or longer than the text they read, on loops
// that look at the run's bound as they go (Lua::Checkpoint), with the library's arguments,
// results and messages: the instruction hook never fires inside one C call, so
// string.rep('', 1 << 40) or table.move({}, 1, 1 << 40, 2) would hold the program for ever.
// What needs no loop is answered at once (an empty repetition). Everything here is plain C
// data on the Lua stack: a stop may jump over any frame.
//
// string.rep, table.concat, table.insert, table.remove, table.move and table.sort (a heap
// sort: no order function can make it read past the list, and it never answers "invalid order
// function for sorting"). The pattern functions are LuaPatterns'. The other loops of the
// library (string.format, the utf8 functions, string.pack) run once over their texts, which
// the memory bound holds.
namespace LuaLibraryLoops {

// Replaces the functions in the string and table tables of `state`.
void Install(lua_State* state);

}  // namespace LuaLibraryLoops
