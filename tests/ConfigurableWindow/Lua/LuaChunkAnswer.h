#pragma once

#include <string>

#include <gtest/gtest.h>
#include <lua5.3/lua.hpp>

namespace luatest {

// A chunk's opening: show(...) as its values in a text, each "type:value" (a table's value
// left out, its address differs from state to state), separated by commas.
inline const std::string kShowResults = R"(
        local function show(...)
          local t = table.pack(...)
          local out = {}
          for i = 1, t.n do out[#out + 1] = type(t[i]) .. ':' .. (type(t[i]) == 'table' and '' or tostring(t[i])) end
          return table.concat(out, ',')
        end)";

// What `chunk` returns (a text) on `state`, after the chunk's arguments `args`, called straight
// on the state; a failure of the chunk itself fails the test.
inline std::string Answer(lua_State* state, const std::string& chunk, const std::string& args = "")
{
    const std::string script = "return (function(...) " + chunk + " end)(" + args + ")";
    EXPECT_EQ(luaL_loadstring(state, script.c_str()), LUA_OK) << args;
    EXPECT_EQ(lua_pcall(state, 0, 1, 0), LUA_OK) << args << ": " << lua_tostring(state, -1);
    const char* text = lua_tostring(state, -1);
    const std::string answer = text != nullptr ? text : "";
    lua_settop(state, 0);
    return answer;
}

// The global `name` of `state` as a text; "nil" when it is none.
inline std::string Global(lua_State* state, const char* name)
{
    lua_getglobal(state, name);
    const char* text = lua_tostring(state, -1);
    std::string value = text != nullptr ? text : "nil";
    lua_pop(state, 1);
    return value;
}

}  // namespace luatest
