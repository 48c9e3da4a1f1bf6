#pragma once

// What the scripting benchmarks share: the 20-line script they run and its bare counterpart,
// luaL_loadbufferx and lua_pcall of the same text on a state with only the standard libraries.
#include <benchmark/benchmark.h>
#include <lua5.3/lua.hpp>

namespace luabench {

inline constexpr char kTwentyLineScript[] =
    "local total = 0\n"
    "for i = 1, 20 do\n"
    "  total = total + i * 2\n"
    "end\n"
    "local name = 'patient'\n"
    "local upper = string.upper(name)\n"
    "local parts = {}\n"
    "for word in string.gmatch('a b c d', '%a') do\n"
    "  parts[#parts + 1] = word\n"
    "end\n"
    "local joined = table.concat(parts, ',')\n"
    "local t = { x = 1, y = 2 }\n"
    "t.z = t.x + t.y\n"
    "if t.z > 2 then\n"
    "  result = upper .. joined .. total\n"
    "else\n"
    "  result = nil\n"
    "end\n"
    "local f = function(a) return a + 1 end\n"
    "result_n = f(total)\n";

// One load and call of the script per iteration.
inline void BareLoadAndCall(benchmark::State& state)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    for (auto _ : state) {
        if (luaL_loadbufferx(lua, kTwentyLineScript, sizeof kTwentyLineScript - 1, "@Document_1.lua", "t") != LUA_OK ||
            lua_pcall(lua, 0, LUA_MULTRET, 0) != LUA_OK)
            state.SkipWithError("script failed");
        lua_settop(lua, 0);
    }
    lua_close(lua);
}

}  // namespace luabench
