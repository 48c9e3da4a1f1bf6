#pragma once

#include <cstdint>
#include <initializer_list>

#include "ConfigurableWindow/src/Lua/Lua.h"

// The argument checks, reads and result pushes every script function uses. An index is the
// library's stack index, the first argument being 1. None of them raises a Lua error itself:
// PrintUsage and the text reads throw Lua::UsageError, which the exception edge turns into
// the script error once the function's temporaries are gone; what makes a new string (a text
// pushed, a number read as a text) runs through Lua::Protected, whose Lua::Raised passes the
// same way.
class LuaArguments {
public:
    static int NbArgs(lua_State* state) { return lua_gettop(state); }
    static bool InvalidNbArgs(lua_State* state, int count) { return lua_gettop(state) != count; }
    // True when the count is none of `counts` (always for an empty array).
    static bool InvalidNbArgs(lua_State* state, const MyArray<int>& counts)
    {
        const int count = lua_gettop(state);
        for (uint32_t i = 0; i < counts.GetSize(); ++i)
            if (counts.GetElement(i) == count)
                return false;
        return true;
    }
    static bool InvalidNbArgs(lua_State* state, std::initializer_list<int> counts)
    {
        MyArray<int> list(static_cast<uint32_t>(counts.size()));
        for (int count : counts)
            list.AddElement(count);
        return InvalidNbArgs(state, list);
    }
    // Numbers and numeric strings pass; a fraction passes NotInt too.
    static bool NotInt(lua_State* state, int index) { return lua_isnumber(state, index) == 0; }
    static bool NotFloat(lua_State* state, int index) { return lua_isnumber(state, index) == 0; }
    static bool NotBool(lua_State* state, int index) { return lua_type(state, index) != LUA_TBOOLEAN; }
    // Strings and numbers pass.
    static bool NotString(lua_State* state, int index) { return lua_isstring(state, index) == 0; }
    // False when the optional argument is absent.
    static bool NotOptInt(lua_State* state, int index) { return index <= lua_gettop(state) && NotInt(state, index); }
    static bool NotOptFloat(lua_State* state, int index)
    {
        return index <= lua_gettop(state) && NotFloat(state, index);
    }
    static bool NotOptBool(lua_State* state, int index) { return index <= lua_gettop(state) && NotBool(state, index); }
    static bool NotOptString(lua_State* state, int index)
    {
        return index <= lua_gettop(state) && NotString(state, index);
    }

    // The low 32 bits of the integer; 0 for a value that is not an integral number.
    static int32_t GetInt(lua_State* state, int index)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(lua_tointegerx(state, index, nullptr)));
    }
    // The whole 64-bit integer (identities' backup versions and client ids).
    static int64_t GetInt64(lua_State* state, int index) { return lua_tointegerx(state, index, nullptr); }
    static double GetFloat(lua_State* state, int index) { return lua_tonumberx(state, index, nullptr); }
    static bool GetBool(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }
    static bool GetOptBool(lua_State* state, int index, bool defaultValue)
    {
        return index > lua_gettop(state) ? defaultValue : GetBool(state, index);
    }
    // The text of a string or number, up to its first zero byte. Any other value (a table, a
    // boolean, nil) raises the bare usage error instead of reading a null text.
    static MyString GetString(lua_State* state, int index)
    {
        const char* text = Lua::ToString(state, index);
        if (text == nullptr)
            PrintUsage(state);
        return MyString("%s", text);
    }

    static void PushInt(lua_State* state, int32_t value) { lua_pushinteger(state, value); }
    static void PushInt64(lua_State* state, int64_t value) { lua_pushinteger(state, value); }
    static void PushFloat(lua_State* state, double value) { lua_pushnumber(state, value); }
    static void PushBool(lua_State* state, bool value) { lua_pushboolean(state, value ? 1 : 0); }
    // The text's bytes up to its first zero.
    static void PushString(lua_State* state, const MyString& value)
    {
        Lua::Protected(state, [&value](lua_State* inner) { lua_pushstring(inner, value.GetCString()); });
    }

    // Ends the script function with the usage error "Invalid Usage.\n"; `text` is not part of
    // the message.
    [[noreturn]] static void PrintUsage(lua_State* state, const char* text = "")
    {
        Lua::RaiseUsage("Invalid Usage.\n");
    }
    // Ends the script function with its own usage text (the one it was exported with), or
    // with "Invalid Usage.\n" when it has none.
    [[noreturn]] static void WrongCall(lua_State* state)
    {
        const char* usage = Lua::CurrentUsage(state);
        Lua::RaiseUsage(usage != nullptr ? usage : "Invalid Usage.\n");
    }
    // Ends the script function with the usage error `text`.
    [[noreturn]] static void Usage(const char* text) { Lua::RaiseUsage(text); }
    // Ends the script function with the Lua error `text` (the calling line's position in
    // front), for a call the program refused: the script may catch it with pcall and go on.
    [[noreturn]] static void Fail(const MyString& text) { Lua::RaiseUsage(text); }
};
