/*
 * Runs the same Lua script in the program's interpreter and in the lua5.3 command and expects both
 * to treat __gc finalizers alike. Run() writes the script once, lets each interpreter execute it
 * with LUA_ANSWER naming a different output file, then reads both files back. A script only has to
 * leave its result in the global answer; the lines Run() appends do the writing. The first test
 * compares the answers as exact text, the second compares memory figures within margins and then
 * runs once more under a lowered memory bound. The lua5.3 command has to be reachable from the
 * shell.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"

namespace {

// The interpreter's finalizers against stock lua5.3's: the same script file run by both, through
// Lua::RunScript and through the lua5.3 command, each writing its answer to the file that
// LUA_ANSWER names.
class Finalizers : public SQLiteTest {
protected:
    struct Answers {
        std::string stock;
        std::string ours;
    };

    Answers Run(const std::string& name, const std::string& body)
    {
        // Both interpreters get the same path, because some answers carry it (short_src, the
        // position in front of an error message) and are compared letter by letter.
        const std::string script = (DataDir() / (name + ".lua")).string();
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the command starts. The body must leave a string or a number in answer, the
        // two kinds out:write takes.
        std::ofstream(script) << body
                              << "\nlocal out = assert(io.open(os.getenv('LUA_ANSWER'), 'w'))\n"
                                 "out:write(answer)\nout:close()\n";
        Answers answers;
        const std::string stockFile = (DataDir() / (name + ".stock")).string();
        // The command inherits the variable from this process, while the program's interpreter
        // reads it in place, so it is set again before the second run.
        setenv("LUA_ANSWER", stockFile.c_str(), 1);
        EXPECT_EQ(std::system(("lua5.3 '" + script + "'").c_str()), 0) << name;
        answers.stock = Read(stockFile);
        const std::string oursFile = (DataDir() / (name + ".ours")).string();
        setenv("LUA_ANSWER", oursFile.c_str(), 1);
        try {
            Lua lua(false);
            lua.RunScript(MyFileSystemAccess::GetFileName(MyString("%s", script.c_str())));
        } catch (const MyException& error) {
            ADD_FAILURE() << name << ": " << error.GetDescription().GetCString();
        }
        answers.ours = Read(oursFile);
        unsetenv("LUA_ANSWER");
        return answers;
    }

    // A file that cannot be opened reads as an empty string, not as an error.
    static std::string Read(const std::string& file)
    {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// A finalizer that looks at its own thread (collected from the main thread, then from a
// coroutine) and one collection nested in another as far as the C stack lets it.
const char kThreadSeen[] = R"(
local function seen()
  local co, main = coroutine.running()
  local info = debug.getinfo(2, 'nSl')
  return table.concat({type(co), tostring(main), tostring(coroutine.isyieldable()), tostring(info.what),
                       tostring(info.name), tostring(info.currentline), tostring(info.short_src),
                       tostring(select(2, pcall(coroutine.yield, 1)))}, ' ')
end
local log = {}
setmetatable({}, {__gc = function() log[#log + 1] = seen() end})
collectgarbage()
coroutine.wrap(function()
  setmetatable({}, {__gc = function() log[#log + 1] = seen() end})
  collectgarbage()
end)()
answer = table.concat(log, '\n'))";

// Each finalizer starts a full collection that can call the next finalizer inside it; deepest
// keeps the largest number active at once. With 150 objects neither count can reach 190, so both
// flags are false; 250 objects are enough to meet Lua 5.3's limit of 200 nested C calls.
std::string Nested(int count)
{
    return "local depth, deepest, ran = 0, 0, 0\n"
           "local mt = {__gc = function()\n"
           "  ran = ran + 1 depth = depth + 1 deepest = math.max(deepest, depth)\n"
           "  collectgarbage()\n"
           "  depth = depth - 1\n"
           "end}\n"
           "for i = 1, " +
           std::to_string(count) +
           " do setmetatable({}, mt) end\n"
           "local ok, message = pcall(collectgarbage)\n"
           // The interpreter's run is one protected call less deep than the command's chunk, so
           // its deepest nesting may be one more.
           "answer = table.concat({tostring(ok), tostring(message), tostring(deepest >= 190), tostring(ran >= 190)}, ' ')";
}

TEST_F(Finalizers, EachCaseAnswersAsStockLua)
{
    // The bodies vary how an object gets its finalizer: one metatable shared by 200000 tables, a
    // file whose metatable is replaced twice, and an object whose finalizer gives it another one,
    // which takes further collections to run.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"shared",
         "local n, mt = 0, {}\nmt.__gc = function() n = n + 1 end\n"
         "for i = 1, 200000 do setmetatable({}, mt) end\ncollectgarbage() collectgarbage()\nanswer = n"},
        {"file",
         "local runs, f = 0, io.tmpfile()\ndebug.setmetatable(f, {})\n"
         "debug.setmetatable(f, {__gc = function() runs = runs + 1 end})\n"
         "f = nil collectgarbage() collectgarbage()\nanswer = runs"},
        {"remarked",
         "local runs = {}\nlocal o = setmetatable({}, {__gc = function(o) runs[#runs + 1] = 'first' "
         "setmetatable(o, {__gc = function() runs[#runs + 1] = 'again' end}) end})\n"
         "o = nil for i = 1, 4 do collectgarbage() end\nanswer = table.concat(runs, ' ')"},
        {"nested150", Nested(150)},
        {"nested250", Nested(250)},
        {"error",
         "setmetatable({}, {__gc = function() error('boom') end})\n"
         "local ok, message = pcall(collectgarbage)\nanswer = tostring(ok) .. ' ' .. message"},
        {"thread", kThreadSeen},
    };
    for (const auto& c : cases) {
        const Answers answers = Run(c.name, c.body);
        // Without this check, two runs that both wrote nothing would compare equal.
        EXPECT_FALSE(answers.stock.empty()) << c.name;
        EXPECT_EQ(answers.ours, answers.stock) << c.name;
    }
}

// What finalizable objects take, and what stays once they are collected, measured by the
// script itself (collectgarbage('count')) in both; a bound twice what they take holds them.
TEST_F(Finalizers, TheirMemoryIsStocksAndAllOfItGoes)
{
    // The collections come in pairs because an object with a finalizer survives the collection
    // that calls it and is freed by a later one. The figures are in kilobytes, and the kept table
    // counts in the first.
    const std::string measure =
        "collectgarbage() collectgarbage()\n"
        "local base, kept, mt = collectgarbage('count'), {}, {__gc = function() end}\n"
        "for i = 1, 100000 do kept[i] = setmetatable({}, mt) end\n"
        "local made = collectgarbage('count') - base\n"
        "kept = nil collectgarbage() collectgarbage()\n"
        "answer = string.format('%d %d', math.floor(made), math.floor(collectgarbage('count') - base))";
    const Answers answers = Run("memory", measure);
    long stockMade = 0, stockLeft = 0, oursMade = 0, oursLeft = 0;
    ASSERT_TRUE(std::istringstream(answers.stock) >> stockMade >> stockLeft) << answers.stock;
    ASSERT_TRUE(std::istringstream(answers.ours) >> oursMade >> oursLeft) << answers.ours;
    EXPECT_GT(stockMade, 1000);
    // Ours may differ by a tenth: against 10000 for stock, 9000 to 11000 passes.
    EXPECT_LE(std::labs(oursMade - stockMade) * 10, stockMade) << answers.ours << " / " << answers.stock;
    EXPECT_LE(oursLeft, stockLeft + 1) << answers.ours << " / " << answers.stock;

    // 16 << 20 is 16777216 bytes. The setting is declared before the interpreter, so it also
    // outlasts it.
    const luatest::BoundSetting bound("MaxMemoryBytes", 16 << 20, 268435456);
    Lua lua(false);
    lua.RunScript(MyString("local n, kept, mt = 0, {}, {}\nmt.__gc = function() n = n + 1 end\n"
                           "for i = 1, 110000 do kept[i] = setmetatable({}, mt) end\n"
                           "kept = nil collectgarbage() collectgarbage()\nfinalized = n"));
    lua_getglobal(lua.GetState(), "finalized");
    // Equality shows that no finalizer was lost and none ran twice.
    EXPECT_EQ(lua_tointeger(lua.GetState(), -1), 110000);
    lua_pop(lua.GetState(), 1);
}

}  // namespace
