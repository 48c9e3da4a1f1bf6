#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaArguments.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"
#include "Utilities/Platform/TerminationRequest.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"
#include "tests/ConfigurableWindow/Lua/LuaChunkAnswer.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

std::vector<std::string> g_events;
// When each of g_events came.
std::vector<std::chrono::steady_clock::time_point> g_eventTimes;

// Script functions that fail while they hold heap objects, so that LeakSanitizer sees any
// destructor the failure would skip.
class FailingModule : public Lua::Module {
public:
    explicit FailingModule(std::string name) : m_name(std::move(name)) {}
    void Initialise(lua_State* state) override
    {
        g_events.push_back("init " + m_name);
        ExportFunction(&Throw, MyString("%sThrow", m_name.c_str()), state);
        ExportFunction(&Misuse, MyString("%sMisuse", m_name.c_str()), state);
        ExportFunction(&Pause, MyString("%sPause", m_name.c_str()), state);
    }
    void Cleanup(lua_State*) override { g_events.push_back("cleanup " + m_name); }

private:
    static int Throw(lua_State*)
    {
        const std::vector<std::string> held(8, std::string(200, 'x'));
        const MyString text("%s", held.front().c_str());
        throw MyException("Binding", "Throw", "program failure");
    }
    static int Misuse(lua_State* state)
    {
        const std::vector<std::string> held(8, std::string(200, 'y'));
        if (LuaArguments::InvalidNbArgs(state, 1))
            LuaArguments::Usage("Invalid Usage.\nUsage : Misuse <x>");
        return 0;
    }
    // The program busy for a while, as a modal dialog keeps it.
    static int Pause(lua_State*)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return 0;
    }
    std::string m_name;
};

// What a script did, seen from outside the state (a stopped run's state is replaced):
// Note(text) records its text; Fill(v) fills the stack with v until it cannot grow, then fails.
class ProbeModule : public Lua::Module {
public:
    void Initialise(lua_State* state) override
    {
        ExportFunction(&Note, MyString("Note"), state);
        ExportFunction(&Fill, MyString("Fill"), state);
    }

private:
    static int Note(lua_State* state)
    {
        g_events.push_back(luaL_optstring(state, 1, ""));
        g_eventTimes.push_back(std::chrono::steady_clock::now());
        return 0;
    }
    static int Fill(lua_State* state)
    {
        while (lua_checkstack(state, 1))
            lua_pushvalue(state, 1);
        throw MyException("Binding", "Fill", "stack full");
    }
};

class Interpreter : public SQLiteTest {
protected:
    // The description of the script error, without the chunk name; "no error" on success.
    static std::string ErrorOf(Lua& lua, const std::string& script)
    {
        try {
            lua.RunScript(MyString("%s", script.c_str()));
        } catch (const Lua::ScriptError& error) {
            EXPECT_STREQ(error.GetClassName().GetCString(), "Lua");
            EXPECT_STREQ(error.GetFunctionName().GetCString(), "RunScript");
            const std::string text = error.GetDescription().GetCString();
            const size_t colon = text.find(": ");
            return colon == std::string::npos ? text : text.substr(colon + 2);
        }
        return "no error";
    }
    // What `chunk` returns (a text) on `state`, after the chunk's arguments `args`; a failure
    // of the chunk itself fails the test.
    static std::string Answer(lua_State* state, const std::string& chunk, const std::string& args = "")
    {
        return luatest::Answer(state, chunk, args);
    }
    static std::string Global(Lua& lua, const char* name) { return luatest::Global(lua.GetState(), name); }
    // The global `out` that the script file `file` (luatest::kShowResults before `body`) leaves,
    // run through Lua::RunScript and through stock lua5.3: {ours, theirs}.
    static std::pair<std::string, std::string> OursAndStocks(const std::string& file, const std::string& body)
    {
        std::ofstream(file) << luatest::kShowResults << "\n" << body;
        std::string ours;
        try {
            Lua lua(false);
            lua.RunScript(MyFileSystemAccess::GetFileName(MyString("%s", file.c_str())));
            ours = Global(lua, "out");
        } catch (const MyException& error) {
            ADD_FAILURE() << file << ": " << error.GetDescription().GetCString();
        }
        const std::string command = "lua5.3 -e \"dofile('" + file + "') io.write(out)\"";
        FILE* stock = popen(command.c_str(), "r");
        EXPECT_NE(stock, nullptr) << command;
        std::string theirs;
        if (stock != nullptr) {
            char piece[4096];
            for (size_t read; (read = std::fread(piece, 1, sizeof piece, stock)) > 0;)
                theirs.append(piece, read);
            EXPECT_EQ(pclose(stock), 0) << command;
        }
        return {ours, theirs};
    }
};

TEST_F(Interpreter, RunsTextsAndKeepsGlobalsBetweenRuns)
{
    Lua lua(false);
    lua.RunScript(MyString());
    lua.RunScript(MyString("x = 41\nreturn 1, 2"));
    lua.RunScript(MyString("x = x + 1"));
    EXPECT_EQ(Global(lua, "x"), "42");
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(Interpreter, ErrorsNameTheTemporaryFileAndTheLine)
{
    Lua lua(false);
    try {
        lua.RunScript(MyString("\nerror('boom')"));
        FAIL();
    } catch (const Lua::ScriptError& error) {
        const std::string text = error.GetDescription().GetCString();
        // The library shortens long chunk names from the left.
        EXPECT_NE(text.find("/Document_"), std::string::npos) << text;
        EXPECT_NE(text.find(".lua:2: boom"), std::string::npos) << text;
    }
    // Nothing of the script reaches the disk.
    const MyArray<MyString> files = MyFileSystemAccess::ListFiles(MyFileSystemAccess::GetTemporaryDirectory());
    for (uint32_t i = 0; i < files.GetSize(); ++i)
        EXPECT_FALSE(files.GetElement(i).EndsWith(MyString(".lua"))) << files.GetElement(i).GetCString();
    // A syntax error stops the chunk before any of it runs.
    EXPECT_NE(ErrorOf(lua, "y = 1\nif then"), "no error");
    EXPECT_EQ(Global(lua, "y"), "nil");
    EXPECT_EQ(ErrorOf(lua, "error({})"), "(error object is a table value)");
}

TEST_F(Interpreter, OnlyTextChunksLoad)
{
    Lua lua(false);
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"local f = load(string.dump(function() return 1 end)); r = tostring(f)", "nil"},
        {"local f = load(string.dump(function() return 1 end), 'x', 'b'); r = tostring(f)", "nil"},
        // Whatever mode is asked, a precompiled chunk hears what it hears under "t".
        {"r = select(2, load(string.dump(function() return 1 end), 'x', 'b'))",
         "attempt to load a binary chunk (mode is 't')"},
        {"r = select(2, load(string.dump(function() return 1 end), 'x', 'x'))",
         "attempt to load a binary chunk (mode is 't')"},
        {"local f, e = load('return 5'); r = f()", "5"},
        {"local f = load('return v', 'c', 't', {v = 7}); r = f()", "7"},
        {"r = tostring(package.loadlib)", "nil"},
        {"r = #package.searchers", "2"},
    };
    for (const auto& c : cases) {
        lua.RunScript(MyString("%s", c.script));
        EXPECT_EQ(Global(lua, "r"), c.expected) << c.script;
    }
    // A file holding precompiled code is refused by loadfile, dofile and RunScript alike.
    const std::string binary = (DataDir() / "chunk.luac").string();
    lua.RunScript(MyString("local f = io.open('%s', 'wb'); f:write(string.dump(function() return 1 end)); f:close()",
                           binary.c_str()));
    lua.RunScript(MyString("r = tostring(loadfile('%s'))", binary.c_str()));
    EXPECT_EQ(Global(lua, "r"), "nil");
    lua.RunScript(MyString("r = select(2, loadfile('%s', 'b'))", binary.c_str()));
    EXPECT_EQ(Global(lua, "r"), "attempt to load a binary chunk (mode is 't')");
    EXPECT_NE(ErrorOf(lua, "dofile('" + binary + "')").find("binary chunk"), std::string::npos);
    EXPECT_THROW(lua.RunScript(MyFileSystemAccess::GetFileName(MyString("%s", binary.c_str()))), Lua::ScriptError);
}

// Every path by which a script can reach a loader: the precompiled chunk would set `ran`.
TEST_F(Interpreter, EveryPathRefusesPrecompiledChunks)
{
    Lua lua(false);
    const std::string folder = DataDir().string();
    lua.RunScript(MyString("folder = '%s'\nchunk = string.dump(function() ran = true end)\n"
                           "for _, name in ipairs({'chunk.luac', 'crafted.lua'}) do\n"
                           "  local f = io.open(folder .. '/' .. name, 'wb'); f:write(chunk); f:close()\n"
                           "end\n"
                           "file = folder .. '/chunk.luac'\npackage.path = folder .. '/?.lua'",
                           folder.c_str()));
    const char* ways[] = {
        "return load(chunk)",
        "return load(chunk, 'c', 'b')",
        "return load(chunk, 'c', 'bt', {})",
        "local given = false\n"
        "return load(function() if given then return nil end given = true return chunk end, 'c', 'b')",
        "return loadfile(file)",
        "return loadfile(file, 'b')",
        "return dofile(file)",
        "return require('crafted')",
        "return package.searchers[2]('crafted')",
        // Whatever the loaders and the searchers keep as upvalues is tried as a loader too.
        "for _, loader in ipairs({load, loadfile, dofile, require, package.searchers[1], package.searchers[2]}) do\n"
        "  for i = 1, 10 do\n"
        "    local _, value = debug.getupvalue(loader, i)\n"
        "    if type(value) == 'function' then\n"
        "      for _, f in ipairs({select(2, pcall(value, chunk)), select(2, pcall(value, chunk, 'c', 'b')),\n"
        "                          select(2, pcall(value, file))}) do\n"
        "        if type(f) == 'function' then f() end\n"
        "      end\n"
        "    end\n"
        "  end\n"
        "end",
    };
    for (const char* way : ways) {
        const std::string script = std::string("ran = nil\nlocal ok, f = pcall(function()\n") + way +
                                   "\nend)\nif type(f) == 'function' then f() end";
        lua.RunScript(MyString("%s", script.c_str()));
        EXPECT_EQ(Global(lua, "ran"), "nil") << way;
    }
    // Nor can a script put something else in the place of the program's C function.
    EXPECT_NE(ErrorOf(lua, "debug.setupvalue(os.exit, 1, nil)").find("Lua function expected"), std::string::npos);
    EXPECT_NE(ErrorOf(lua, "os.exit(3)").find("orderly exit"), std::string::npos);
    EXPECT_EQ(ErrorOf(lua, "local up = 1\nlocal function f() return up end\n"
                           "assert(debug.setupvalue(f, 1, 2) == 'up' and f() == 2)"),
              "no error");
    // Text chunks still go every way.
    lua.RunScript(MyString("local f = io.open(folder .. '/text.lua', 'w'); f:write('return 7'); f:close()\n"
                           "r = require('text') + dofile(folder .. '/text.lua') + loadfile(folder .. '/text.lua')()"));
    EXPECT_EQ(Global(lua, "r"), "21");
}

// The bounded pattern functions give what the library's own give: results, captures, positions
// and error messages, for every kind of pattern item.
TEST_F(Interpreter, PatternFunctionsAnswerAsTheLibrarysOwn)
{
    const char* cases[] = {
        "'hello world', 'o'", "'hello world', '(o)(r)'", "'hello world', '^h'", "'hello world', 'd$'",
        "'hello world', '%a+'", "'hello world', '%w-o'", "'  trim  ', '^%s*(.-)%s*$'",
        "'key = value', '(%w+)%s*=%s*(%w+)'", "'abc', ''", "'abc', '()'", "'abc', '%w*'", "'abc', 'x*'",
        "'THE (quick) fox', '%((%a+)%)'", "'f(a(b)c)d', '%b()'", "'f(a(b)c', '%b()'",
        "'THE (quick) fox', '%f[%a]%a+'", "'hello', '(l)%1'", "'a.b', '.'", "'a.b', '%.'", "'x]y', '[]]'",
        "'a-b', '[a-]'", "'a-z', '[%a-]+'", "'abc', '[^b]'", "'abc123', '[%d]+'", "'abc', '[a-c]+'",
        "'abc', '[^%a]'", "'aaa', 'a?a?a?aaa'", "'aaa', 'a-b'", "'a+b', 'a+b'", "'a+b', 'a%+b'",
        "'a\\0b', '\\0'", "'a\\0b', '%z'", "'a\\0b', '[\\0]'", "'hello', '$'", "'hello', '^'", "'x$y', '$y'",
        "'x^y', 'x^'", "'\\xe1\\xe9', '%a'", "'abc', '^(a)(b)(c)$'", "'one two three', '(%a+) (%a+)'",
        "'a,b,,c', '([^,]*)'", "'%d', '%%d'", "'abc', '%'", "'abc', '[a'", "'abc', '[a%'", "'abc', '(a'",
        "'abc', 'a)'", "'abc', '%b'", "'abc', '%bx'", "'abc', '%fa'", "'abc', '%2'", "'abc', '(a)%2'",
        "'abc', '%0'", "'ABC', '%u%l*'", "'Tab\\tEnd', '%c'", "'x = 1', '%p'", "'0x1F', '%x+'",
        "'abc', '.-'", "'abc', '.-$'", "'aXb', '%U'", "'aXb', '[%U]'",
    };
    // Every function on the case, each result as "type:value", errors as pcall gives them.
    const char* probe = R"(
        local function show(...)
          local t = table.pack(...)
          local out = {}
          for i = 1, t.n do out[#out + 1] = type(t[i]) .. ':' .. tostring(t[i]) end
          return table.concat(out, ',')
        end
        local function try(f, ...) return show(pcall(f, ...)) end
        local s, p = ...
        local r = {
          try(string.find, s, p), try(string.find, s, p, 3), try(string.find, s, p, -2),
          try(string.find, s, p, 10), try(string.find, s, p, 1, true), try(string.match, s, p),
          try(string.match, s, p, 2), try(s.match, s, p, -1),
          try(function()
            local all = {}
            for a, b in s:gmatch(p) do all[#all + 1] = tostring(a) .. '|' .. tostring(b) end
            return table.concat(all, ';')
          end),
          try(string.gsub, s, p, '<%0>'), try(string.gsub, s, p, '%1'), try(string.gsub, s, p, '%%'),
          try(string.gsub, s, p, '%x'), try(string.gsub, s, p, '<%0>', 1),
          try(string.gsub, s, p, function(a, b) return b and (a .. b) or nil end),
          try(string.gsub, s, p, {a = 'A', o = 7, l = false}), try(string.gsub, s, p, 5),
          try(string.gsub, s, p, true),
        }
        return table.concat(r, '\n')
    )";
    Lua lua(false);
    lua_State* library = luaL_newstate();
    luaL_openlibs(library);
    for (const char* c : cases)
        EXPECT_EQ(Answer(lua.GetState(), probe, c), Answer(library, probe, c)) << c;
    lua_close(library);
}

// The library functions that loop on a look at the bound give what the library's own give:
// results, the lists they leave, error messages; and so does finalization, the library's own.
TEST_F(Interpreter, LoopingLibraryFunctionsAnswerAsTheLibrarysOwn)
{
    const char* cases[] = {
        "('ab'):rep(3)", "('ab'):rep(3, ', ')", "('ab'):rep(1, ', ')", "('ab'):rep(0)", "('ab'):rep(-1, 'x')",
        "(''):rep(5)", "(''):rep(5, '')", "(''):rep(3, 'ab')", "('x'):rep(1 << 31)", "('ab'):rep(1 << 30, 'c')",
        "('abc'):rep(1000, '-'):sub(-9)", "#('abc'):rep(100001, '--')", "string.rep()", "string.rep('x')",
        "string.rep({}, 2)", "string.rep('x', 2.5)", "string.rep(12, 2, 3)",
        "table.concat({1, 2, 3}, ', ')", "table.concat({'a', 'b', 'c'}, '', 2)", "table.concat({'a', 'b'}, '-', 2, 1)",
        "table.concat({'a', 'b'}, '-', 1, 3)", "table.concat({1, {}, 3})", "table.concat({})", "table.concat(nil)",
        "table.concat({'a'}, {})", "table.concat(proxy, '+')", "table.concat(setmetatable({}, {__index = table.concat}), '', 1, 3)",
        "table.insert(list, 1, 0)", "table.insert(list, 9)", "table.insert(list, 4, 9)", "table.insert(list, 5, 9)",
        "table.insert(list, 0, 9)", "table.insert(list)", "table.insert(list, 1, 2, 3)", "table.insert(nil, 1)",
        "table.insert(list, 'x', 1)", "table.insert(proxy, 1, 'z')", "table.insert(1, 1)",
        "table.remove(list)", "table.remove(list, 1)", "table.remove(list, 3)", "table.remove(list, 4)",
        "table.remove(list, 5)", "table.remove(list, 0)", "table.remove({})", "table.remove({}, 0)", "table.remove({}, 1)",
        "table.remove({}, -1)", "table.remove(proxy, 1)", "table.remove(true)",
        "table.move(list, 1, 3, 2)", "table.move(list, 2, 3, 1)", "table.move(list, 1, 3, 1, {})",
        "table.move(list, 1, 3, 3, list)", "table.move(list, 3, 1, 1)", "table.move(list, 1, 2, 2, {9})",
        "table.move({}, -1, math.maxinteger, 1)", "table.move({}, 1, 2, math.maxinteger)", "table.move({}, 1)",
        "table.move(list, 1, 3, 1, 7)", "table.move(proxy, 1, 2, 3)",
        "table.sort(list)", "table.sort(numbers)", "table.sort(numbers, function(a, b) return a > b end)",
        "table.sort(words)", "table.sort(words, function(a, b) return #a < #b end)", "table.sort({3, 'a', 1})",
        "table.sort(numbers, 3)", "table.sort({})", "table.sort({1})", "table.sort(proxy)", "table.sort(nil)",
        "table.sort(setmetatable({}, {__len = function() return math.maxinteger end}))",
        "setmetatable({}, 1)", "setmetatable(1, {})", "setmetatable(setmetatable({}, {__metatable = 0}), {})",
        "getmetatable(setmetatable({}, {__index = 5})).__index", "debug.setmetatable(1, 2)",
        "getmetatable(debug.setmetatable(10, {__index = {x = 4}})).__index.x", "debug.setmetatable(1, nil)",
        "setmetatable({}, {__gc = function(o) log[#log + 1] = tostring(getmetatable(o).x) end, x = 'gc'}) "
        "collectgarbage() return table.unpack(log)",
        "debug.setmetatable({}, {__gc = function() log[#log + 1] = 'debug' end}) collectgarbage() return log[1]",
        "setmetatable({}, {__gc = function() error('boom') end}) return collectgarbage()",
        "setmetatable({}, {__gc = function() error({}) end}) return collectgarbage()",
        "return coroutine.wrap(function() setmetatable({}, {__gc = function() coroutine.yield(1) end}) "
        "return collectgarbage() end)()",
        "local mt = {} setmetatable({}, mt) mt.__gc = function() log[1] = 'late' end collectgarbage() return log[1]",
        // The script reads back the finalizer it set; finalization follows the metatable the
        // object has when it is collected, once per marking, latest marked first.
        "local mt = {__gc = print} setmetatable({}, mt) return rawequal(mt.__gc, print), rawequal(rawget(mt, '__gc'), print)",
        "local f = function() end local mt = {__gc = f} debug.setmetatable({}, mt) "
        "return rawequal(mt.__gc, f), (next(mt)), rawequal(select(2, next(mt)), f)",
        "local mt = {__gc = true} setmetatable({}, mt) mt.__gc = function() log[1] = 'late' end collectgarbage() "
        "return log[1], mt.__gc ~= true",
        "local o = setmetatable({}, {__gc = function() log[1] = 'first' end}) "
        "setmetatable(o, {__gc = function() log[1] = 'second' end}) o = nil collectgarbage() return log[1]",
        "local o = setmetatable({}, {__gc = function() log[1] = 'gc' end}) setmetatable(o, nil) o = nil "
        "collectgarbage() return log[1]",
        "setmetatable({}, {__gc = function() log[#log + 1] = 'a' end}) "
        "setmetatable({}, {__gc = function() log[#log + 1] = 'b' end}) collectgarbage() return table.concat(log, ' ')",
        "local n, mt = 0, {} mt.__gc = function(o) n = n + 1 if n < 3 then setmetatable(o, mt) end end "
        "setmetatable({}, mt) for i = 1, 5 do collectgarbage() end return n",
        "local weak = setmetatable({}, {__mode = 'k'}) local o = setmetatable({}, {__gc = function(o) "
        "log[1] = tostring(weak[o]) end}) weak[o] = 'kept' o = nil collectgarbage() return log[1]",
    };
    // Each case a statement or an expression on fresh lists; its results as "type:value", the
    // lists after it.
    const std::string probe = luatest::kShowResults + R"(
        local function contents(t)
          local out = {}
          for i = 1, 6 do out[i] = tostring(rawget(t, i)) end
          return table.concat(out, ' ')
        end
        local code = ...
        list, numbers, words, log = {1, 2, 3}, {5, 3, 8, 1, 9, 2, 7}, {'pear', 'fig', 'apple', 'kiwi'}, {}
        local store = {'p', 'q', 'r'}
        proxy = setmetatable({}, {__index = store, __newindex = store, __len = function() return 3 end})
        local f = load(code:find('return') and code or 'return ' .. code)
        return table.concat({show(pcall(f)), contents(list), contents(numbers), contents(words), contents(store)}, '|')
    )";
    Lua lua(false);
    lua_State* library = luaL_newstate();
    luaL_openlibs(library);
    for (const char* c : cases) {
        const std::string literal = Lua::ToStringLiteral(MyString("%s", c)).GetCString();
        EXPECT_EQ(Answer(lua.GetState(), probe, literal), Answer(library, probe, literal)) << c;
    }
    lua_close(library);
    // A comparison that is no order cannot take the sort off the list.
    EXPECT_EQ(Answer(lua.GetState(), "local t = {4, 2, 3, 1, 5} table.sort(t, function() return true end) "
                                     "table.sort(t) return table.concat(t, ' ') .. ' ' .. tostring(t[6])"),
              "1 2 3 4 5 nil");
}

// pcall, xpcall, coroutine.resume and coroutine.wrap, which look at the run when they catch an
// error, give what the library's own give: results, yields across them, error messages.
TEST_F(Interpreter, ProtectedCallsAnswerAsTheLibrarysOwn)
{
    const char* cases[] = {
        "pcall()", "pcall(error, 'x')", "pcall(error, {})", "pcall(error)", "pcall(function(...) return ... end, 1, nil, 3)",
        "pcall(pcall, error, 'e')", "pcall(1)", "pcall(coroutine.resume, 1)", "pcall(xpcall, print)",
        "xpcall(error, function(m) return 'h:' .. m end, 'e')", "xpcall(function() end)",
        "xpcall(function(a, b) return a + b end, print, 1, 2)", "xpcall(error, error, 'e')",
        "xpcall(function() local t = nil return t.x end, function(m) return 'got ' .. m end)",
        "coroutine.resume(1)", "coroutine.resume()", "coroutine.resume(coroutine.create(function(...) return ... end), 1, 2)",
        "local co = coroutine.create(function() end) coroutine.resume(co) return coroutine.resume(co)",
        "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) error('x' .. b) end) "
        "return show(coroutine.resume(co, 1)), show(coroutine.resume(co, 2)), show(coroutine.resume(co))",
        "return coroutine.resume(coroutine.running())",
        "return coroutine.resume(coroutine.create(function() return coroutine.resume(coroutine.running()) end))",
        "coroutine.wrap(1)", "coroutine.wrap(function() error('w') end)()", "coroutine.wrap(function() error({}) end)()",
        "coroutine.wrap(function() error('w', 0) end)()", "coroutine.wrap(function() error() end)()",
        "local f = coroutine.wrap(function() end) f() return f()",
        "local f = coroutine.wrap(function(...) while true do coroutine.yield(...) end end) return f(1, 2), f(3)",
        "return coroutine.wrap(function() return pcall(coroutine.yield, 5) end)()",
        "local f = coroutine.wrap(function() return pcall(function() coroutine.yield(1) error('after') end) end) "
        "return f(), f()",
        "local f = coroutine.wrap(function() return xpcall(function() coroutine.yield(1) error('e') end, "
        "function(m) return 'handled ' .. m end) end) return f(), f()",
        "local f = coroutine.wrap(function() return select('#', pcall(coroutine.yield)) end) f() return f(1, 2, 3)",
        "return pcall(string.rep)", "return select('#', pcall(function() return table.unpack({}, 1, 200) end))",
    };
    const std::string probe = luatest::kShowResults + R"(
        local f = load(...)
        return show(pcall(f))
    )";
    Lua lua(false);
    lua_State* library = luaL_newstate();
    luaL_openlibs(library);
    for (const char* c : cases) {
        const std::string code = std::string(c).find("return") == 0 || std::string(c).find("local") == 0
                                     ? luatest::kShowResults + "\n" + c
                                     : luatest::kShowResults + "\nreturn " + c;
        const std::string literal = Lua::ToStringLiteral(MyString("%s", code.c_str())).GetCString();
        EXPECT_EQ(Answer(lua.GetState(), probe, literal), Answer(library, probe, literal)) << c;
    }
    lua_close(library);
}

std::vector<std::string> g_questions;
size_t g_noes = 0;

// Says No `g_noes` times, then Yes.
bool AnswerRunaway(const MyString& question)
{
    g_questions.push_back(question.GetCString());
    return g_questions.size() > g_noes;
}

TEST_F(Interpreter, RunawayScriptsStopOnTheUsersYesAndTheNextRunHasANewState)
{
    const luatest::BoundSetting bound("MaxRunMilliseconds", 150, 5000);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&AnswerRunaway);
    Lua lua(false);
    lua.InsertModule(new FailingModule("M"));
    const char* scripts[] = {
        "while true do end",
        "coroutine.wrap(function() while true do end end)()",
        // Neither pcall nor a coroutine left behind keeps it going.
        "while true do pcall(function() while true do end end) end",
        "co = coroutine.create(function() while true do coroutine.yield() end end)\n"
        "while true do coroutine.resume(co) end",
        // Nor a message handler, called for the stop or for an error of the script.
        "xpcall(function() while true do end end, function(m) while true do end end)",
        "xpcall(error, function(m) while true do end end)",
        "while true do xpcall(function() while true do end end, function(m) while true do end end) end",
        // Nor a finalizer, which the collector calls with the hooks off, where it looks at the
        // bound (a program function, a library loop), nor a message handler in one.
        "setmetatable({}, {__gc = function() while true do MPause() end end}) collectgarbage()",
        "debug.setmetatable({}, {__gc = function() xpcall(error, function() while true do MPause() end end) end}) "
        "collectgarbage()",
        "local t = {} for i = 1, 64 do t[i] = 'x' end\n"
        "setmetatable({}, {__gc = function() while true do pcall(table.concat, t) end end}) collectgarbage()",
        // Whatever the field holds at the collection, once the object was marked with one.
        "local mt = {__gc = true} local o = setmetatable({}, mt) mt.__gc = function() while true do MPause() end end "
        "o = nil collectgarbage()",
        // A program function's time is the run's.
        "while true do MPause() end",
        // Library functions that loop in C, never leaving the call.
        "return ('a'):rep(40):find(('a?'):rep(40) .. ('a'):rep(40) .. 'b')",
        "table.move({}, 1, 1 << 40, 2)",
        "table.concat(setmetatable({}, {__index = table.concat}), '', 1, 1 << 40)",
        "table.insert(setmetatable({}, {__len = function() return 1 << 40 end}), 1, 0)",
        "table.remove(setmetatable({}, {__len = function() return 1 << 40 end}), 1)",
        "local long, t = ('x'):rep(1 << 22), {}\nfor i = 1, 1000 do t[i] = long end\ntable.sort(t)",
        "local t = {}\nfor i = 1, 1 << 20 do t[i] = i end\nwhile true do table.sort(t, rawequal) end",
        // Coroutines made before the first bound and resumed after it, made after it, or running
        // when it passes and left for the main state: each runs unhooked until the bound.
        "local co = coroutine.create(function() while true do end end)\nMPause()\ncoroutine.resume(co)",
        "MPause()\ncoroutine.wrap(function() while true do end end)()",
        "local co = coroutine.wrap(function()\n"
        "  local t = os.clock() while os.clock() - t < 0.3 do end coroutine.yield()\n"
        "end)\nco()\nwhile true do end",
    };
    for (const char* script : scripts) {
        lua.RunScript(MyString("kept = 1"));
        g_questions.clear();
        g_noes = 1;
        const std::string error = ErrorOf(lua, script);
        EXPECT_NE(error.find("script stopped by the user after running longer than 150 ms"), std::string::npos)
            << script << ": " << error;
        ASSERT_EQ(g_questions.size(), 2u) << script;
        EXPECT_EQ(g_questions[0].rfind("le script Document_", 0), 0u) << g_questions[0];
        EXPECT_NE(g_questions[0].find(".lua ne repond pas : l'arreter ?"), std::string::npos) << g_questions[0];
        // A new state, with the modules in it again.
        EXPECT_EQ(Global(lua, "kept"), "nil") << script;
        EXPECT_EQ(ErrorOf(lua, "assert(type(MThrow) == 'function')"), "no error");
    }
    // A run within its bound asks nothing, and what needs no loop is answered within it (a run
    // past its bound is asked about at its next instruction): an empty repetition, a plain search
    // of a long text for a long pattern that is not in it, which a loop would take hours for. The
    // texts are made beforehand, in a run of its own.
    {
        const luatest::BoundSetting within("MaxRunMilliseconds", 1000, 150);
        lua.RunScript(MyString("subject, pattern = ('a'):rep(8 << 20), ('a'):rep(4 << 20) .. 'b'"));
        g_questions.clear();
        lua.RunScript(
            MyString("for i = 1, 1000 do end\nempty = string.rep('', 1 << 40) .. ('x'):rep(0, ('y'):rep(9))"));
        lua.RunScript(MyString("found = tostring(subject:find(pattern)) .. tostring(subject:find(pattern, 1, true))\n"
                               "subject, pattern = nil"));
    }
    EXPECT_TRUE(g_questions.empty());
    EXPECT_EQ(Global(lua, "empty"), "");
    EXPECT_EQ(Global(lua, "found"), "nilnil");
    // Nor can a script take the watch away before it loops.
    for (const char* script : {"debug.sethook() while true do end",
                               "debug.sethook(function() end, '', 0) while true do end",
                               "coroutine.wrap(function() debug.sethook(coroutine.running()) while true do end end)()"}) {
        g_questions.clear();
        EXPECT_NE(ErrorOf(lua, script).find("debug.sethook : the run's own watch cannot be replaced"), std::string::npos)
            << script;
        EXPECT_TRUE(g_questions.empty()) << script;
    }
    Lua::SetRunawayPrompt(previous);
}

TEST_F(Interpreter, RunawayMemoryEndsTheRunWithAScriptError)
{
    const luatest::BoundSetting bound("MaxMemoryBytes", 16 << 20, 268435456);
    // A run the memory bound missed meets the time bound instead, and says so.
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&AnswerRunaway);
    g_noes = 0;
    Lua lua(false);
    const char* scripts[] = {
        "t = {}\nwhile true do t[#t + 1] = string.rep('x', 1 << 16) .. #t end",
        "t = string.rep('x', 1 << 30)",
        "t = {}\nwhile true do pcall(function() t[#t + 1] = string.rep('y', 1 << 16) .. #t end) end",
        // Past the bound, within twice it, then no more growth: the look comes all the same, in
        // whichever thread grew.
        "t = {}\nfor i = 1, 300 do t[i] = ('x'):rep(1 << 16) .. i end\nwhile true do end",
        "coroutine.wrap(function()\n"
        "  t = {} for i = 1, 300 do t[i] = ('x'):rep(1 << 16) .. i end while true do end\n"
        "end)()",
    };
    for (const char* script : scripts) {
        const std::string error = ErrorOf(lua, script);
        EXPECT_NE(error.find("script stopped, its memory went past 16777216 bytes"), std::string::npos)
            << script << ": " << error;
        EXPECT_EQ(Global(lua, "t"), "nil") << script;
        lua.RunScript(MyString("small = string.rep('z', 1 << 16)"));
    }
    // Garbage is collected before anything is refused: loops that keep nothing run to their
    // end, however late the collector would come by itself.
    const char* garbage[] = {
        "for i = 1, 64 do local s = string.rep('x', 1 << 20) end",
        "collectgarbage('setpause', 1000)\nfor i = 1, 64 do local s = string.rep('x', 1 << 20) .. i end",
        "collectgarbage('stop')\nfor i = 1, 2000 do local t = {} for j = 1, 1000 do t[j] = j end end",
        "collectgarbage('stop')\nfor i = 1, 64 do local t = {('x'):rep(1 << 20, i)} end",
        // The auxiliary library's buffers grow past the bound while garbage would make room.
        "collectgarbage('stop')\nlocal y = ('y'):rep(2 << 20)\ncollectgarbage()\n"
        "for i = 1, 5 do local s = ('x'):rep(1 << 20) end\nassert(#table.concat({y, y}) == 4 << 20)",
        "collectgarbage('stop')\nlocal y = ('y'):rep(2 << 20)\ncollectgarbage()\n"
        "for i = 1, 5 do local s = ('x'):rep(1 << 20) end\nassert(#string.format('%s%s', y, y) == 4 << 20)",
        "collectgarbage('stop')\nlocal y = ('y'):rep(2 << 20)\ncollectgarbage()\n"
        "for i = 1, 5 do local s = ('x'):rep(1 << 20) end\nassert(#y:gsub('y', 'yy') == 4 << 20)",
    };
    for (const char* script : garbage) {
        EXPECT_EQ(ErrorOf(lua, std::string(script) + "\ncollectgarbage('restart') collectgarbage('setpause', 200)"),
                  "no error")
            << script;
    }
    Lua::SetRunawayPrompt(previous);
}

// Past the memory bound the run ends whichever path allocated, the core's (string.rep, ..) or
// the auxiliary library's buffers (table.concat, string.format, gsub), and neither pcall nor
// an xpcall handler lets the script go on.
TEST_F(Interpreter, TheMemoryBoundHoldsOnEveryPathUnderPcallAndXpcall)
{
    Lua lua(false);
    lua.InsertModule(new ProbeModule);
    const char* ways[] = {"table.concat({big})", "string.format('%s', big)", "big:gsub('x', 'yy')",
                           "big:upper()",        "string.pack('c40000000', '')", "string.rep(big, 2)",
                           "big .. big"};
    const char* catches[] = {"pcall(function() return %s end)",
                             "xpcall(function() return %s end, function() Note('handler') end)",
                             "xpcall(function() return %s end, Note)"};
    for (const char* way : ways) {
        for (const char* catcher : catches) {
            {
                const luatest::BoundSetting roomy("MaxMemoryBytes", 64 << 20, 268435456);
                lua.RunScript(MyString("big = ('x'):rep(10 << 20)"));
            }
            const luatest::BoundSetting bound("MaxMemoryBytes", 16 << 20, 268435456);
            std::string caught = catcher;
            caught.replace(caught.find("%s"), 2, way);
            const std::string script = "local results = {" + caught + "}\nNote('after')";
            g_events.clear();
            const std::string error = ErrorOf(lua, script);
            EXPECT_NE(error.find("script stopped, its memory went past 16777216 bytes"), std::string::npos)
                << script << ": " << error;
            EXPECT_TRUE(g_events.empty()) << script << ": " << (g_events.empty() ? "" : g_events[0]);
            EXPECT_TRUE(Global(lua, "big") == "nil") << script << ": the state was kept";
        }
    }
}

// Whichever thread catches the memory stop (a pcall, an xpcall, a resume or a load in a
// coroutine), no script code runs after it: the lines `after` would write stay unwritten. A
// buffer refused at the run's last statement is a stop like any other, and the next run has a
// new state.
TEST_F(Interpreter, TheMemoryStopHoldsInEveryThreadAndAtTheLastStatement)
{
    const luatest::BoundSetting bound("MaxMemoryBytes", 16 << 20, 268435456);
    const std::string lines = (DataDir() / "after.txt").string();
    const std::string prelude = "local f = assert(io.open(" +
                                std::string(Lua::ToStringLiteral(MyString("%s", lines.c_str())).GetCString()) +
                                ", 'w'))\n"
                                "local function after() for i = 1, 2000 do f:write('after\\n') end end\n"
                                "local function grow() local t = {} while true do t[#t + 1] = ('x'):rep(1 << 16) .. #t end end\n";
    const char* scripts[] = {
        "coroutine.wrap(function() pcall(grow) after() end)()",
        "coroutine.wrap(function() xpcall(grow, function() return 'handled' end) after() end)()",
        "coroutine.wrap(function() pcall(coroutine.wrap(grow)) after() end)()",
        "coroutine.wrap(function() coroutine.resume(coroutine.create(grow)) after() end)()",
        "coroutine.wrap(function() load(function() grow() end) after() end)()",
        "coroutine.resume(coroutine.create(function() coroutine.wrap(function() pcall(grow) after() end)() after() end))\n"
        "after()",
        "big = ('x'):rep(6 << 20)\nlocal s = table.concat({big, big, big, big, big, big})",
    };
    Lua lua(false);
    for (const char* script : scripts) {
        const std::string error = ErrorOf(lua, prelude + script);
        EXPECT_NE(error.find("script stopped, its memory went past 16777216 bytes"), std::string::npos)
            << script << ": " << error;
        EXPECT_EQ(Global(lua, "big"), "nil") << script << ": the state was kept";
        std::ifstream in(lines);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written.find("after"), std::string::npos) << script << ": written after the stop";
    }
}

// A stop met where the stack cannot grow (a program function filled it, then failed) raises
// no error through the script's message handler: the handler here would remove a file.
TEST_F(Interpreter, AStopOnAFullStackCallsNoMessageHandler)
{
    Lua lua(false);
    lua.InsertModule(new ProbeModule);
    const MyString folder = MyFileSystemAccess::GetTemporaryDirectory();
    const MyString file = MyFileSystemAccess::GetFullName(MyString("kept.txt"), folder);
    for (const char* script : {"xpcall(Fill, os.remove, ...)", "local ok, e = pcall(Fill, ...) os.remove(e)"}) {
        std::FILE* made = std::fopen(file.GetCString(), "w");
        ASSERT_NE(made, nullptr);
        std::fclose(made);
        const std::string chunk = std::string("return (function(...) ") + script + " end)(" +
                                  Lua::ToStringLiteral(file).GetCString() + ")";
        try {
            lua.RunScript(MyString("%s", chunk.c_str()));
            ADD_FAILURE() << script << ": ran to its end";
        } catch (const Lua::ScriptError& error) {
            ADD_FAILURE() << script << ": " << error.GetDescription().GetCString();
        } catch (const MyException& error) {
            EXPECT_STREQ(error.GetDescription().GetCString(), "stack full") << script;
        }
        EXPECT_TRUE(MyFileSystemAccess::FileExists(MyString("kept.txt"), folder)) << script;
        lua.RunScript(MyString("assert(select('#', 1, 2) == 2)"));
    }
    std::remove(file.GetCString());
}

// The finalizers a close runs are bounded like a run: one past the time bound is stopped
// without a question where it looks at the bound (a library loop, the memory), and the close
// ends. (One that never looks is LuaWatchdog's: AFinalizerNoHookSeesEndsTheProgramPastTheBound.)
TEST_F(Interpreter, TheCloseStopsALoopingFinalizerUnasked)
{
    const luatest::BoundSetting time("MaxRunMilliseconds", 150, 5000);
    const luatest::BoundSetting memory("MaxMemoryBytes", 16 << 20, 268435456);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&AnswerRunaway);
    const char* scripts[] = {
        "setmetatable({}, {__gc = function() while true do table.concat(t) end end})",
        "debug.setmetatable({}, {__gc = function() while true do table.concat(t) end end})",
        "setmetatable({}, {__gc = function() xpcall(function() while true do table.concat(t) end end, "
        "function() while true do table.concat(t) end end) end})",
        "setmetatable({}, {__gc = function() local t = {} while true do t[#t + 1] = ('x'):rep(1 << 16) .. #t end end})",
        "setmetatable({}, {__gc = function() while true do pcall(function() while true do table.concat(t) end end) end end})",
        "for i = 1, 100 do setmetatable({}, {__gc = function() while true do table.concat(t) end end}) end",
        "local mt = {__gc = true} kept = setmetatable({}, mt) mt.__gc = function() while true do table.concat(t) end end",
    };
    for (const char* script : scripts) {
        g_questions.clear();
        auto lua = std::make_unique<Lua>(false);
        lua->RunScript(MyString("local t = {} for i = 1, 64 do t[i] = 'x' end\n%s", script));
        const auto closing = std::chrono::steady_clock::now();
        lua.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(2)) << script;
        EXPECT_TRUE(g_questions.empty()) << script;
    }
    Lua::SetRunawayPrompt(previous);
}

TEST_F(Interpreter, ProgramExceptionsPassUnchangedAndUsageErrorsBecomeScriptErrors)
{
    Lua lua(false);
    lua.InsertModule(new FailingModule("M"));
    try {
        lua.RunScript(MyString("MThrow()"));
        FAIL();
    } catch (const Lua::ScriptError&) {
        FAIL() << "turned into a script error";
    } catch (const MyException& error) {
        EXPECT_STREQ(error.GetClassName().GetCString(), "Binding");
        EXPECT_STREQ(error.GetDescription().GetCString(), "program failure");
    }
    // A script catching it with pcall does not stop it.
    EXPECT_THROW(lua.RunScript(MyString("pcall(MThrow); after = 1")), MyException);
    EXPECT_EQ(Global(lua, "after"), "nil");
    // The usage error carries the calling line.
    try {
        lua.RunScript(MyString("\n\nMMisuse()"));
        FAIL();
    } catch (const Lua::ScriptError& error) {
        const std::string text = error.GetDescription().GetCString();
        EXPECT_NE(text.find(".lua:3: Invalid Usage.\nUsage : Misuse <x>"), std::string::npos) << text;
    }
    // The state stays usable.
    lua.RunScript(MyString("ok = tostring(pcall(MMisuse))"));
    EXPECT_EQ(Global(lua, "ok"), "false");
}

TEST_F(Interpreter, ModulesAreInitialisedAtOnceAndCleanedUpInReverse)
{
    g_events.clear();
    {
        Lua lua(false);
        lua.RunScript(MyString("before = 1"));
        lua.InsertModule(new FailingModule("A"));
        lua.InsertModule(new FailingModule("B"));
        lua.RunScript(MyString("r = type(BThrow)"));
        EXPECT_EQ(Global(lua, "r"), "function");
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"init A", "init B", "cleanup B", "cleanup A"}));
}

TEST_F(Interpreter, GenericModulesOnlyWithTheDefaultFlag)
{
    Lua plain(false), full;
    for (const char* name :
         {"ConfigurationManagerReadString", "MyFileSystemAccessLoadFile", "SQLiteDatabaseExecuteQuery"}) {
        EXPECT_EQ(ErrorOf(plain, std::string("assert(") + name + " == nil)"), "no error") << name;
        EXPECT_EQ(ErrorOf(full, std::string("assert(type(") + name + ") == 'function')"), "no error") << name;
    }
}

void ExitHook(int status) { g_events.push_back("exit " + std::to_string(status)); }

TEST_F(Interpreter, OsExitGoesThroughTheShell)
{
    Lua lua(false);
    Application::SetOrderlyExitHook(nullptr);
    EXPECT_NE(ErrorOf(lua, "os.exit(3)").find("orderly exit"), std::string::npos);
    g_events.clear();
    Application::SetOrderlyExitHook(&ExitHook);
    lua.RunScript(MyString("os.exit(3); after = 1"));
    lua.RunScript(MyString("os.exit(false)"));
    Application::SetOrderlyExitHook(nullptr);
    EXPECT_EQ(Global(lua, "after"), "nil");
    EXPECT_EQ(g_events, (std::vector<std::string>{"exit 3", "exit 1"}));
}

size_t g_terminationQuestions = 0;
bool g_requestOnQuestion = false;

// Counts the questions. The first one, when the case wants it, is closed by a termination
// request (its answer then the close box's, No); any other is answered Yes, which ends the run
// in any case.
bool AnswerTerminationQuestion(const MyString&)
{
    ++g_terminationQuestions;
    if (g_requestOnQuestion && g_terminationQuestions == 1) {
        Platform::RequestTermination();
        return false;
    }
    return true;
}

// A program asked to end (a signal) stops a busy script as the user's Yes does: unasked and
// before the bound, at the next look at the clock, when the request comes before or while it
// runs; on the No of the question the request closed. The error says why it stopped.
TEST_F(Interpreter, ATerminationRequestStopsTheRunAsTheUsersYes)
{
    using namespace std::chrono;
    struct Case {
        const char* what;
        int32_t boundMs;
        int requestAfterMs;  // from another thread; -1: none
        bool requestOnQuestion;
        size_t questions;
        const char* script = "while true do end";
    };
    const Case cases[] = {
        {"a request while it runs", 3000, 200, false, 0},
        {"a request before it runs", 3000, 0, false, 0},
        {"the question closed by the request", 150, -1, true, 1},
        {"a request while a coroutine runs", 3000, 200, false, 0, "coroutine.wrap(function() while true do end end)()"},
        {"a request while threads take turns", 3000, 200, false, 0,
         "local co = coroutine.wrap(function() while true do coroutine.yield() end end)\nwhile true do co() end"},
        {"a request before a coroutine runs", 3000, 0, false, 0, "coroutine.wrap(function() while true do end end)()"},
    };
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&AnswerTerminationQuestion);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const luatest::BoundSetting bound("MaxRunMilliseconds", c.boundMs, 5000);
        g_terminationQuestions = 0;
        g_requestOnQuestion = c.requestOnQuestion;
        Lua lua(false);
        std::thread requester;
        if (c.requestAfterMs == 0)
            Platform::RequestTermination();
        else if (c.requestAfterMs > 0)
            requester = std::thread([&c] {
                std::this_thread::sleep_for(milliseconds(c.requestAfterMs));
                Platform::RequestTermination();
            });
        const auto began = steady_clock::now();
        const std::string error = ErrorOf(lua, c.script);
        const auto took = steady_clock::now() - began;
        if (requester.joinable())
            requester.join();
        Platform::ClearTerminationRequest();
        // It names the program's end, not a bound it did not reach.
        EXPECT_NE(error.find("script stopped as the program ends, after running "), std::string::npos) << error;
        EXPECT_EQ(error.find("longer than"), std::string::npos) << error;
        EXPECT_EQ(g_terminationQuestions, c.questions);
        EXPECT_LT(took, seconds(2));
    }
    Lua::SetRunawayPrompt(previous);
}

std::chrono::steady_clock::time_point g_firstQuestion;
size_t g_heavyQuestions = 0;

bool StopAtTheFirstQuestion(const MyString&)
{
    if (g_heavyQuestions++ == 0)
        g_firstQuestion = std::chrono::steady_clock::now();
    return true;
}

// A loop around one heavy library call runs only a few instructions between two calls: it is
// asked within the bound plus 2 s all the same, whichever function it calls. Sizes keep one step
// well within the bound on the sanitized build.
TEST_F(Interpreter, LoopsOfHeavyLibraryCallsAreAskedInTime)
{
    using namespace std::chrono;
    const luatest::BoundSetting bound("MaxRunMilliseconds", 1000, 5000);
    const luatest::BoundSetting memory("MaxMemoryBytes", 512 << 20, 268435456);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&StopAtTheFirstQuestion);
    const char* scripts[] = {
        "while true do local s = string.rep('x', 63 << 20) end",
        "while true do local s = ('x'):rep(10 << 20) end",
        "local s = ('x'):rep(20 << 20)\nwhile true do local u = s:upper() end",
        "while true do local p = string.pack('c30000000', '') end",
        "local t = {}\nfor i = 1, 500000 do t[i] = {} end\nwhile true do collectgarbage() end",
        "local f = ('i4'):rep(2 << 20)\nwhile true do local n = string.packsize(f) end",
    };
    for (const char* script : scripts) {
        g_heavyQuestions = 0;
        Lua lua(false);
        const auto began = steady_clock::now();
        const std::string error = ErrorOf(lua, script);
        EXPECT_NE(error.find("script stopped by the user after running longer than 1000 ms"), std::string::npos)
            << script << ": " << error;
        ASSERT_EQ(g_heavyQuestions, 1u) << script;
        EXPECT_LT(g_firstQuestion - began, milliseconds(1000) + seconds(2)) << script;
    }
    Lua::SetRunawayPrompt(previous);
}

// The watch's hook comes at the next instruction, call or return once the bound passed, on the
// thread that runs: a loop is asked within one step of its slowest single call, however seldom
// its thread counts 10,000 instructions, and nothing of it ends the program.
TEST_F(Interpreter, EveryLoopShapeIsAskedWithinOneStepOfTheBound)
{
    using namespace std::chrono;
    const luatest::BoundSetting bound("MaxRunMilliseconds", 1000, 5000);
    const luatest::BoundSetting memory("MaxMemoryBytes", 512 << 20, 268435456);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&StopAtTheFirstQuestion);
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        // One instruction of some milliseconds: 10,000 of them take a minute.
        {"long-string compares without calls",
         "local a, b = ('x'):rep(40 << 20) .. 'a', ('x'):rep(40 << 20) .. 'b'\nwhile true do local c = a < b end"},
        {"a quick phase, then four small calls and a heavy one",
         "local s, q = ('x'):rep(16 << 20), 'q'\nfor i = 1, 31000 do local u = q:upper() end\n"
         "while true do q:upper() q:upper() q:upper() q:upper() local u = s:upper() end"},
        {"the same around utf8.len",
         "local s, q = ('a'):rep(60 << 20), 'q'\nfor i = 1, 31000 do local u = q:upper() end\n"
         "while true do q:upper() q:upper() q:upper() q:upper() local n = utf8.len(s) end"},
        // Each coroutine counts its own instructions, fewer than 10,000, and so does the main
        // state between two of its rounds.
        {"coroutines nested three deep",
         "local a, b = ('x'):rep(32 << 20) .. 'a', ('x'):rep(32 << 20) .. 'b'\n"
         "local function work() for i = 1, 2000 do local c = a < b end end\n"
         "while true do\n"
         "  coroutine.wrap(function()\n"
         "    local inner = coroutine.create(function() coroutine.wrap(work)() work() end)\n"
         "    coroutine.resume(inner)\n"
         "    work()\n"
         "  end)()\n"
         "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_heavyQuestions = 0;
        Lua lua(false);
        const auto began = steady_clock::now();
        const std::string error = ErrorOf(lua, c.script);
        EXPECT_NE(error.find("script stopped by the user after running longer than 1000 ms"), std::string::npos)
            << error;
        ASSERT_EQ(g_heavyQuestions, 1u);
        EXPECT_LT(g_firstQuestion - began, milliseconds(1000) + seconds(2));
    }
    Lua::SetRunawayPrompt(previous);
}

// One collectgarbage() that runs many finalizers, each of fewer than 10,000 instructions, on
// threads of their own: each finalizer is a step, and the question comes within one of them.
// Where the library runs them itself, with its hooks off, the whole collection is one step:
// the question comes at its end, which here is well within the watchdog's margin.
TEST_F(Interpreter, ACollectionOfManyFinalizersIsAskedWithinOneStep)
{
    using namespace std::chrono;
    const luatest::BoundSetting bound("MaxRunMilliseconds", 1000, 5000);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&StopAtTheFirstQuestion);
    g_heavyQuestions = 0;
    g_events.clear();
    g_eventTimes.clear();
    Lua lua(false);
    lua.InsertModule(new ProbeModule);
    const auto began = steady_clock::now();
    // The first finalizer notes whether it runs on the main state, the last that the collection
    // is over: on a busy machine the collection itself may outlast the bound, and the question
    // then comes at the last finalizer's note or at the first instruction after the collection.
    const std::string error =
        ErrorOf(lua,
                "local first, count = true, 0\n"
                "local mt = {__gc = function()\n"
                "  if first then first = false Note(select(2, coroutine.running()) and 'main' or 'own') end\n"
                "  for j = 1, 3000 do end\n"
                "  count = count + 1\n"
                "  if count == 100000 then Note('collected') end\n"
                "end}\n"
                "local t = {}\n"
                "for i = 1, 100000 do t[i] = setmetatable({}, mt) end\n"
                "t = nil\n"
                "collectgarbage()\n"
                "while true do end");
    EXPECT_NE(error.find("script stopped by the user after running longer than 1000 ms"), std::string::npos)
        << error;
    ASSERT_EQ(g_heavyQuestions, 1u);
    ASSERT_FALSE(g_events.empty());
    if (g_events[0] == "own") {
        EXPECT_LT(g_firstQuestion - began, milliseconds(1000) + seconds(2));
    } else {
        ASSERT_EQ(g_events.size(), 2u);
        EXPECT_EQ(g_events[1], "collected");
        EXPECT_LT(g_firstQuestion - std::max(began + milliseconds(1000), g_eventTimes[1]), seconds(2));
    }
    Lua::SetRunawayPrompt(previous);
}

std::vector<std::chrono::steady_clock::time_point> g_questionTimes;

bool AnswerNoOnceThenYes(const MyString&)
{
    g_questionTimes.push_back(std::chrono::steady_clock::now());
    return g_questionTimes.size() > 1;
}

// A program function runs to its end however long it works (here a recursive query of the
// script's own database, past the bound by more than the minute the watchdog once gave a program
// function), and the question comes right after it: the program never ends inside one.
TEST_F(Interpreter, AProgramFunctionRunsToItsEndAndIsAskedAfterIt)
{
    using namespace std::chrono;
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&AnswerNoOnceThenYes);
    const std::string file = DbFile("long").string();
    const auto count = [](int64_t rows) {
        return "SQLiteDatabaseExecuteQuery(db, 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
               "WHERE x < " +
               std::to_string(rows) + ") SELECT count(*) AS n FROM c')";
    };
    Lua lua;
    lua.InsertModule(new ProbeModule);
    lua.RunScript(MyString("db = SQLiteDatabaseOpenDatabase('%s')", file.c_str()));
    // The rows for 110 s at the quickest of three short samples, which the long query outruns by
    // about a third: well past the minute, however busy the machine is.
    const int64_t sample = 1000000;
    double perRow = 1.0;
    for (int i = 0; i < 3; ++i) {
        const auto sampled = steady_clock::now();
        lua.RunScript(MyString("%s", count(sample).c_str()));
        perRow = std::min(perRow, duration<double>(steady_clock::now() - sampled).count() / sample);
    }
    const int64_t rows = static_cast<int64_t>(110.0 / perRow);
    const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
    g_questionTimes.clear();
    g_events.clear();
    g_eventTimes.clear();
    const auto began = steady_clock::now();
    const std::string error =
        ErrorOf(lua, "local q = " + count(rows) + "\nNote(tostring(q.results[0].columns[0].value))\nwhile true do end");
    EXPECT_NE(error.find("script stopped by the user after running longer than 500 ms"), std::string::npos)
        << error;
    // The first question came once the query had returned all of its count, the second for the
    // loop after it.
    ASSERT_EQ(g_questionTimes.size(), 2u);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], std::to_string(rows));
    EXPECT_GT(g_questionTimes[0] - began, milliseconds(500) + LuaWatchdog::kMargin);
    EXPECT_LT(g_eventTimes[0] - g_questionTimes[0], seconds(1));
    Lua::SetRunawayPrompt(previous);
}

// A finalizer put in place of the one the library gave an open file runs with the library's
// hooks off, where no watch of the interpreter can stop it, and a call that waits in the system
// is no more within its reach: past the bound plus the margin, with no display for the watch's
// box, the program ends with status 1, its log naming the script, during a run and at the
// interpreter's close.
TEST_F(Interpreter, AFinalizerNoHookSeesEndsTheProgramPastTheBound)
{
    using namespace std::chrono;
    const char kLooping[] = "kept = debug.setmetatable(io.tmpfile(), {__gc = function() while true do end end})\n";
    struct Case {
        const char* what;
        std::string script;
        bool atClose;
    };
    const Case cases[] = {
        {"during a run", std::string(kLooping) + "kept = nil\ncollectgarbage()", false},
        {"at the close", kLooping, true},
        {"a call waiting in the system", "os.execute('sleep " + std::to_string(LuaWatchdog::kMargin.count() + 5) + "')",
         false},
    };
    // The child, a fresh run of this test program, writes where its parent reads.
    const char* inherited = std::getenv("KYL_LUA_WATCHDOG_LOG");
    const std::string log =
        inherited != nullptr ? inherited
                             : (std::filesystem::temp_directory_path() / ("lua-watchdog-" + std::to_string(getpid())))
                                   .string();
    setenv("KYL_LUA_WATCHDOG_LOG", log.c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = log + "-" + std::to_string(&c - cases) + ".log";
        std::filesystem::remove(file);
        const auto began = steady_clock::now();
        EXPECT_EXIT(
            {
                unsetenv("DISPLAY");
                MyException::ReconfigureLogFile(MyString("%s", file.c_str()), MyException::INFO);
                const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
                auto lua = std::make_unique<Lua>(false);
                lua->RunScript(MyString("%s", c.script.c_str()));
                lua.reset();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), "");
        // The bound and the margin, and the child's start.
        EXPECT_LT(steady_clock::now() - began, milliseconds(500) + LuaWatchdog::kMargin + seconds(20));
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Lua : the script Document_"), std::string::npos) << text;
        EXPECT_EQ(text.find("Lua : Lua :"), std::string::npos) << text;
        EXPECT_NE(text.find("the program stops at once"), std::string::npos) << text;
        std::filesystem::remove(file);
    }
}

// coroutine.resume and coroutine.wrap are the interpreter's own, so that the watch knows the
// thread that runs; they answer as stock Lua 5.3's: the same script file, run by both.
TEST_F(Interpreter, CoroutineFunctionsAnswerAsTheLibrarysOwn)
{
    const std::string file = (DataDir() / "coroutines.lua").string();
    const auto [ours, theirs] = OursAndStocks(file, R"(
        local lines = {}
        local function add(...) lines[#lines + 1] = show(...) end
        add(coroutine.resume(coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end), 1, 2))
        local co = coroutine.create(function(...) local x = coroutine.yield(...) return x, select('#', ...) end)
        add(coroutine.resume(co, 1, nil, 3))
        add(coroutine.resume(co, 'back'))
        add(coroutine.resume(co))
        add(coroutine.status(co))
        add(pcall(coroutine.resume, 1))
        add(pcall(coroutine.resume))
        add(pcall(coroutine.wrap, 1))
        add(coroutine.resume(coroutine.running()))
        add(coroutine.resume(coroutine.create(function() error('x') end)))
        add(coroutine.resume(coroutine.create(function() error({}) end)))
        add(coroutine.resume(coroutine.create(function() local t = nil return t.x end)))
        add(pcall(coroutine.wrap(function() error('boom') end)))
        add(pcall(coroutine.wrap(function() error('boom', 0) end)))
        add(pcall(coroutine.wrap(function() error(42) end)))
        add(pcall(function() coroutine.wrap(function() error('where') end)() end))
        add(pcall(function() local w = coroutine.wrap(function() end) w() w() end))
        local w = coroutine.wrap(function(...)
          local a = coroutine.yield(select('#', ...)) return a, coroutine.isyieldable()
        end)
        add(w(1, 2, 3))
        add(w('two'))
        add(pcall(w))
        local outer
        outer = coroutine.create(function() return coroutine.resume(outer) end)
        add(coroutine.resume(outer))
        add(coroutine.resume(coroutine.create(function()
          return coroutine.isyieldable(), select(2, coroutine.running())
        end)))
        local upper = coroutine.wrap(function(c) while true do c = coroutine.yield(c:upper()) end end)
        add(pcall(string.gsub, 'abc', '%w', upper))
        add(coroutine.resume(coroutine.create(function() return pcall(coroutine.yield, 'inside') end)))
        local nested = coroutine.wrap(function()
          local inner = coroutine.wrap(function() coroutine.yield('inner') return 'inner done' end)
          coroutine.yield(inner()) coroutine.yield(inner()) return 'outer done'
        end)
        add(nested(), nested(), nested())
        add(select('#', coroutine.resume(coroutine.create(function() end))))
        add(debug.getinfo(coroutine.wrap(print)).what, debug.getinfo(coroutine.resume).what)
        out = table.concat(lines, '\n')
        )");
    EXPECT_EQ(ours, theirs);
    EXPECT_NE(ours.find("cannot resume dead coroutine"), std::string::npos) << ours;
}

// load, loadfile and dofile are the interpreter's own (text chunks only); on text they answer as
// stock Lua 5.3's: dofile yields through the library's continuation, a mode without "t" refuses
// text with the library's message. The same script file, run by both.
TEST_F(Interpreter, LoadersAnswerAsTheLibrarysOwn)
{
    const std::string folder = DataDir().string();
    const auto [ours, theirs] = OursAndStocks(folder + "/loaders.lua", "local folder = '" + folder + "'\n" + R"(
        local lines = {}
        local function add(...) lines[#lines + 1] = show(...) end
        local function write(name, text)
          local f = assert(io.open(folder .. '/' .. name, 'w')) f:write(text) f:close()
          return folder .. '/' .. name
        end
        local yields = write('yields.lua', 'return coroutine.yield(1) * 2')
        local several = write('several.lua', 'return 1, nil, 3')
        local shebang = write('shebang.lua', '#!/usr/bin/lua5.3\nreturn 8')
        local broken = write('broken.lua', 'return +')
        local failing = write('failing.lua', 'error("inside")')
        local missing = folder .. '/missing.lua'
        local w = coroutine.wrap(function() return dofile(yields) end)
        add(w())
        add(w(21))
        local co = coroutine.create(function() return pcall(dofile, yields) end)
        add(coroutine.resume(co))
        add(coroutine.resume(co, 5))
        add(coroutine.resume(coroutine.create(function() return select('#', dofile(several)), dofile(several) end)))
        add(dofile(several))
        add(pcall(dofile, yields))
        add(pcall(dofile, missing))
        add(pcall(dofile, broken))
        add(pcall(dofile, failing))
        add(dofile(shebang))
        -- A loaded chunk shows as what it returns (a function's address differs from run to run).
        local function ran(f, ...) if type(f) == 'function' then return 'ran', f() end return f, ... end
        for _, mode in ipairs({'b', 't', 'bt', 'tb', 'x', ''}) do
          add(mode, ran(load('return 1', 'x', mode)))
          add(mode, ran(load('', '=empty', mode)))
          add(mode, ran(load('return +', '=broken', mode)))
          add(mode, ran(load('return v', 'c', mode, {v = 7})))
          local given = false
          add(mode, ran(load(function() if given then return nil end given = true return 'return 2' end, 'r', mode)))
          add(mode, ran(load(function() return nil end, 'r', mode)))
          add(mode, ran(loadfile(several, mode)))
          add(mode, ran(loadfile(shebang, mode)))
          add(mode, ran(loadfile(broken, mode)))
          add(mode, ran(loadfile(missing, mode)))
        end
        add(pcall(load, 'return 1', 'x', {}))
        add(pcall(loadfile, several, {}))
        add(ran(load('return 3', 'x', nil)))
        add(ran(loadfile(several, nil)))
        out = table.concat(lines, '\n')
        )");
    EXPECT_EQ(ours, theirs);
    EXPECT_NE(ours.find("attempt to load a text chunk (mode is 'b')"), std::string::npos) << ours;
}

TEST_F(Interpreter, TextsBecomeLiteralsThatReadBackUnchanged)
{
    Lua lua(false);
    const char* texts[] = {
        "plain",
        "",
        "it's",
        "say \"hi\"",
        "back\\slash\\",
        "two\nlines\r\n",
        "tab\tbell\a",
        "\x01"
        "9 digits after",
        "http://x/?a='b'\"c\\d\ne=os.exit(1)--",
        "caf\xE9",
    };
    for (const char* text : texts) {
        const MyString literal = Lua::ToStringLiteral(MyString("%s", text));
        lua.RunScript(MyString("url = %s\nshall_block_str_id = 3\n", literal.GetCString()));
        EXPECT_EQ(Global(lua, "url"), text) << literal.GetCString();
    }
}

}  // namespace
