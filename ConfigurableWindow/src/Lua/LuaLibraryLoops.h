#pragma once

#include <lua5.3/lua.hpp>

// The standard library's functions whose C loop runs as long as a count the script gives (a
// range, a length a __len answers, a repetition) or longer than the text they read, on loops
// that look at the run's bound as they go (Lua::Checkpoint), with the library's arguments,
// results and messages: the instruction hook never fires inside one C call, so
// string.rep('', 1 << 40) or table.move({}, 1, 1 << 40, 2) would hold the program for ever. The
// loops over table accesses look only once a look was asked for (LuaWatchdog::LookWanted) or a
// hook is set, reading no clock otherwise; on a table with no metatable they move values with
// the raw accesses, which is what the library's accesses do there.
// What needs no loop is answered at once (an empty repetition). Everything here is plain C
// data on the Lua stack: a stop may jump over any frame.
//
// string.rep, table.concat, table.insert, table.remove, table.move and table.sort, answering as
// Lua 5.3.6's own do: the same checks in the same order, the same messages, lengths and positions
// computed as the library computes them (a __len of math.maxinteger plus one wraps round to
// math.mininteger, as the library's sum does; table.remove takes 5.3's position check, so a
// length below zero allows only that length itself). The pattern functions are LuaPatterns'. The
// other loops of the library (string.format, the utf8 functions, string.pack) run once over their
// texts, which the memory bound holds.
//
// table.sort is the library's quicksort (the same comparisons in the same order, so the same
// results, equal values included, and the same comparison errors) but where it differs on
// purpose:
// - no order function can make it read past the list, and it never raises "invalid order
//   function for sorting": an order function that is no order leaves the list a permutation;
// - after a bad split of 100 values or more the library picks its next pivots from the clock,
//   this sort from a fixed series, and such an interval still split badly past twice the depth
//   balanced splits take is heap sorted: on such lists values that compare equal may end in
//   another order;
// - it looks at the bound every 2048 comparisons (a long string's counting more), as well as
//   the watch's hook does in an order function's or an __lt's script code.
// Every write of the sort is half of an exchange of two places, the other half done at once:
// whatever raises, yields or is stopped by the watch inside a sort leaves a plain table holding
// exactly its values. (A proxy whose __newindex raises loses the value it refused, as it does
// with the library's sort.)
namespace LuaLibraryLoops {

// Replaces the functions in the string and table tables of `state`.
void Install(lua_State* state);

}  // namespace LuaLibraryLoops
