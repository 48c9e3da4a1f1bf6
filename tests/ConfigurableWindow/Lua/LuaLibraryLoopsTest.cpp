#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"
#include "tests/ConfigurableWindow/Lua/LuaChunkAnswer.h"

// The library functions that loop on a look at the bound, set against the library's own: a
// plain state with only the standard libraries beside the program's interpreter.
namespace {

class LibraryLoops : public SQLiteTest {
protected:
    void SetUp() override
    {
        SQLiteTest::SetUp();
        library = luaL_newstate();
        luaL_openlibs(library);
    }
    void TearDown() override
    {
        lua_close(library);
        SQLiteTest::TearDown();
    }

    // What `chunk` returns (a text) after the chunk's arguments `args`: through RunScript on
    // the program's interpreter, or on a plain state. A failure of the chunk itself fails the test.
    static std::string Through(Lua& lua, const std::string& chunk, const std::string& args = "")
    {
        const std::string script = "answer = (function(...) " + chunk + " end)(" + args + ")";
        try {
            lua.RunScript(MyString("%s", script.c_str()));
        } catch (const Lua::ScriptError& error) {
            ADD_FAILURE() << args << ": " << error.GetDescription().GetCString();
        }
        lua_getglobal(lua.GetState(), "answer");
        const char* text = lua_tostring(lua.GetState(), -1);
        const std::string answer = text != nullptr ? text : "";
        lua_pop(lua.GetState(), 1);
        return answer;
    }
    static std::string Through(lua_State* state, const std::string& chunk, const std::string& args = "")
    {
        return luatest::Answer(state, chunk, args);
    }
    static std::string Literal(const std::string& text) { return Lua::ToStringLiteral(MyString("%s", text.c_str())).GetCString(); }
    // Line by line, `ours` is the library's `librarys`, of more than `atLeast` lines.
    static void ExpectSameLines(const std::string& ours, const std::string& librarys, size_t atLeast)
    {
        std::istringstream oursLines(ours), librarysLines(librarys);
        std::string our, their;
        size_t count = 0, differing = 0;
        while (std::getline(librarysLines, their)) {
            ++count;
            if (!std::getline(oursLines, our))
                our = "(missing)";
            if (our != their && ++differing <= 10)
                ADD_FAILURE() << "ours: " << our << "\nthe library's: " << their;
        }
        EXPECT_EQ(differing, 0u) << "of " << count;
        EXPECT_GT(count, atLeast);
    }

    lua_State* library = nullptr;
};

// Lengths a __len answers at the integer edges (and what the library takes for one), positions
// and counts at the edges: each stand-in gives the library's results, messages and the writes it
// leaves in the table behind the proxy.
TEST_F(LibraryLoops, LengthsAndPositionsAtTheIntegerEdgesAnswerAsTheLibrarysOwn)
{
    const char* lengths[] = {"math.maxinteger", "math.mininteger", "-1", "0", "'3'", "2.0^63", "1.5"};
    const char* cases[] = {
        "table.insert(p, 'x')", "table.insert(p, 1, 'x')", "table.insert(p, 0, 'x')", "table.insert(p, -1, 'x')",
        "table.insert(p, math.maxinteger, 'x')", "table.insert(p, math.mininteger, 'x')",
        "table.remove(p)", "table.remove(p, 1)", "table.remove(p, 0)", "table.remove(p, -1)",
        "table.remove(p, math.maxinteger)", "table.remove(p, math.mininteger)",
        "table.concat(p)", "table.concat(p, '', math.maxinteger)", "table.concat(p, '', math.mininteger, math.mininteger)",
        "table.concat(p, '-', math.maxinteger - 1, math.maxinteger)", "table.concat(p, '', -1, 1)",
        "table.sort(p)", "table.sort(p, function(a, b) return a > b end)",
        "table.move(p, math.mininteger, -1, 1)", "table.move(p, 1, math.maxinteger, 2)", "table.move(p, 0, math.maxinteger - 1, 2)",
        "table.move(p, math.maxinteger, math.maxinteger, math.maxinteger)", "table.move(p, math.mininteger, math.mininteger, 1)",
        "table.move(p, 1, 3, math.maxinteger - 1)", "table.move(p, 1, 3, math.maxinteger - 2)",
        "table.move(p, math.maxinteger - 1, math.maxinteger, math.mininteger)", "table.move(p, 1, 2, math.mininteger, {})",
        "('x'):rep(math.maxinteger)", "(''):rep(math.maxinteger, 'ab')",
        "('x'):rep(math.mininteger)", "('x'):rep(-1, 'ab')", "('x'):rep(0)", "('ab'):rep(1, math.maxinteger)",
        "('x'):rep(math.maxinteger // 2, '')", "('x'):rep(2.0^63)", "('x'):rep(2, '.'):rep(3, ',')",
    };
    // The case on a proxy whose __len answers the length; its results as "type:value", then
    // every key the store behind the proxy holds, in a fixed order, and their count.
    const std::string probe = luatest::kShowResults + R"(
        local code, length = ...
        length = load('return ' .. length)()
        local store = {'a', 'b', 'c'}
        local p = setmetatable({}, {__len = function() return length end, __index = store, __newindex = store})
        local results = show(pcall(load('local p = ... return ' .. code), p))
        local keys = {math.mininteger, math.mininteger + 1, -1, 0, 1, 2, 3, 4, math.maxinteger - 2,
                      math.maxinteger - 1, math.maxinteger}
        local out, count = {}, 0
        for _, k in ipairs(keys) do
          if rawget(store, k) ~= nil then out[#out + 1] = tostring(k) .. '=' .. tostring(rawget(store, k)) end
        end
        for _ in pairs(store) do count = count + 1 end
        return results .. '|' .. table.concat(out, ' ') .. '|' .. count
    )";
    Lua lua(false);
    for (const char* length : lengths) {
        for (const char* c : cases) {
            const std::string args = Literal(c) + ", " + Literal(length);
            EXPECT_EQ(Through(lua, probe, args), Through(library, probe, args)) << c << " with a length of " << length;
        }
    }
}

// Every combination of small lists (plain and behind a proxy), positions around them and at the
// integer edges, and ranges: one line per call, the results and the list after it.
TEST_F(LibraryLoops, GeneratedCallsOnSmallListsAnswerAsTheLibrarysOwn)
{
    const char* chunk = R"(
        local function show(...)
          local t = table.pack(...)
          local out = {}
          -- The chunk's name differs: an error's position keeps its line only.
          for i = 1, t.n do out[#out + 1] = (tostring(t[i]):gsub('^.-:(%d+): ', '%1: ')) end
          return table.concat(out, ',')
        end
        local lines = {}
        for n = 0, 4 do
          for _, proxied in ipairs({false, true}) do
            local store
            local function fresh()
              store = {}
              for i = 1, n do store[i] = 'v' .. i end
              if not proxied then return store end
              return setmetatable({}, {__index = store, __newindex = store, __len = function() return n end})
            end
            local edges = {math.mininteger, -2, -1, 0, 1, 2, n, n + 1, n + 2, math.maxinteger}
            local near = {-1, 0, 1, 2, n, n + 1}
            local calls = {}
            local function add(name, f) calls[#calls + 1] = {name, f} end
            add('insert', function(t) return table.insert(t, 'x') end)
            add('remove', function(t) return table.remove(t) end)
            add('concat', function(t) return table.concat(t, '+') end)
            for _, p in ipairs(edges) do
              add('insert ' .. p, function(t) return table.insert(t, p, 'x') end)
              add('remove ' .. p, function(t) return table.remove(t, p) end)
              add('concat from ' .. p, function(t) return table.concat(t, '+', p) end)
              for _, q in ipairs(edges) do
                add('concat ' .. p .. ' ' .. q, function(t) return table.concat(t, '', p, q) end)
              end
            end
            for _, f in ipairs(near) do
              for _, e in ipairs(near) do
                for _, d in ipairs(near) do
                  add('move ' .. f .. ' ' .. e .. ' ' .. d, function(t) return table.move(t, f, e, d) == t end)
                  add('move out ' .. f .. ' ' .. e .. ' ' .. d, function(t)
                    local out = table.move(t, f, e, d, {})
                    return #out, out[-1], out[0], out[1], out[2], out[n + 1]
                  end)
                end
              end
            end
            for _, call in ipairs(calls) do
              local t = fresh()
              local answer = show(pcall(call[2], t))
              local after = {}
              for i = -2, n + 3 do after[#after + 1] = tostring(rawget(store, i)) end
              lines[#lines + 1] = n .. (proxied and ' proxy ' or ' ') .. call[1] .. ': ' .. answer .. ' | ' ..
                                  table.concat(after, ' ')
            end
          end
        end
        -- Every order of five distinct values, each way round.
        local function orders(done, rest)
          if #rest == 0 then
            for _, order in ipairs({false, true}) do
              local t = table.move(done, 1, #done, 1, {})
              table.sort(t, order and function(a, b) return a > b end or nil)
              lines[#lines + 1] = 'sort ' .. table.concat(done, '') .. (order and ' down: ' or ': ') .. table.concat(t, '')
            end
          end
          for i = 1, #rest do
            local d, r = table.move(done, 1, #done, 1, {}), table.move(rest, 1, #rest, 1, {})
            d[#d + 1] = table.remove(r, i)
            orders(d, r)
          end
        end
        orders({}, {1, 2, 3, 4, 5})
        return table.concat(lines, '\n')
    )";
    Lua lua(false);
    ExpectSameLines(Through(lua, chunk), Through(library, chunk), 2000);
}

// Below the length where the library picks pivots from the clock, every comparison the sort
// makes, through an order function and through __lt, in the library's order, and the order it
// leaves values that compare equal in; long lists of numbers and of strings end as the
// library's; a comparison error names the library's pair.
TEST_F(LibraryLoops, TheSortMakesTheLibrarysComparisons)
{
    const char* chunk = R"(
        local lines, log = {}, {}
        local mt = {__lt = function(a, b) log[#log + 1] = a.v .. '<' .. b.v return a.k < b.k end}
        local function arrangements(n)
          return {
            {'ascending', function(i) return i end}, {'descending', function(i) return n + 1 - i end},
            {'twins', function(i) return i % 2 end}, {'five', function(i) return (i * 7) % 5 end},
            {'zigzag', function(i) return (i * 37) % (n + 3) end}, {'organ', function(i) return math.min(i, n + 1 - i) end},
            {'same', function() return 0 end},
          }
        end
        for n = 1, 99 do
          for _, arrangement in ipairs(arrangements(n)) do
            for _, ordered in ipairs({true, false}) do
              local t = {}
              for i = 1, n do t[i] = setmetatable({k = arrangement[2](i), v = i}, mt) end
              log = {}
              table.sort(t, ordered and function(a, b) log[#log + 1] = a.v .. '<' .. b.v return a.k < b.k end or nil)
              local out = {}
              for i = 1, n do out[i] = t[i].v end
              lines[#lines + 1] = n .. ' ' .. arrangement[1] .. (ordered and ' order: ' or ' __lt: ') ..
                                  table.concat(out, ' ') .. ' | ' .. table.concat(log, ' ')
            end
          end
        end
        local n = 30000
        for _, arrangement in ipairs(arrangements(n)) do
          for _, kind in ipairs({'number', 'string'}) do
            for _, order in ipairs({false, true}) do
              local t = {}
              for i = 1, n do
                local v = (arrangement[2](i) * 7919) % 100003
                t[i] = kind == 'string' and tostring(v) or v
              end
              table.sort(t, order and function(a, b) return a > b end or nil)
              local h = 0
              for i = 1, n do h = (h * 31 + tonumber(t[i])) % 2147483647 end
              lines[#lines + 1] = n .. ' ' .. arrangement[1] .. ' ' .. kind .. (order and ' down ' or ' ') .. h
            end
          end
        end
        for _, t in ipairs({{1, 'a'}, {'a', 1}, {1, 2, {}}, {{}, 'x', 3, 4}, {1, 2, 3, 4, 5, 6, 7, nil, 9}}) do
          lines[#lines + 1] = select(2, pcall(table.sort, t))
        end
        return table.concat(lines, '\n')
    )";
    Lua lua(false);
    ExpectSameLines(Through(lua, chunk), Through(library, chunk), 1400);
}

// Orders that are no order (always, never, at random, or-equal), on lists of a few to thousands
// of values, equal or not, behind a proxy that notes every key read or written past the list:
// the sort raises nothing, touches nothing past the list and leaves it a permutation, where the
// library raises "invalid order function for sorting".
TEST_F(LibraryLoops, AnOrderThatIsNoOrderLeavesTheListAPermutation)
{
    const char* chunk = R"(
        local seed = 1
        local orders = {
          {'always', function() return true end}, {'never', function() return false end},
          {'or equal', function(a, b) return a <= b end},
          {'at random', function() seed = (seed * 1103515245 + 12345) % 2147483648 return seed % 3 == 0 end},
        }
        local lines = {}
        for _, n in ipairs({2, 3, 5, 20, 150, 3000}) do
          for _, equal in ipairs({false, true}) do
            for _, order in ipairs(orders) do
              local store, past, counts = {}, 0, {}
              for i = 1, n do
                store[i] = equal and 1 or (i * 37) % n + 1
                counts[store[i]] = (counts[store[i]] or 0) + 1
              end
              local inside = function(i) if math.type(i) ~= 'integer' or i < 1 or i > n then past = past + 1 end end
              local p = setmetatable({}, {__len = function() return n end,
                                          __index = function(_, i) inside(i) return store[i] end,
                                          __newindex = function(_, i, v) inside(i) store[i] = v end})
              local ok, message = pcall(table.sort, p, order[2])
              local kept = rawlen(store) == n
              for i = 1, n do counts[store[i]] = (counts[store[i]] or 0) - 1 end
              for _, c in pairs(counts) do kept = kept and c == 0 end
              lines[#lines + 1] = string.format('%d %s %s: %s %s past %d kept %s', n, equal and 'equal' or 'distinct',
                                                order[1], tostring(ok), tostring(message), past, tostring(kept))
            end
          end
        end
        return table.concat(lines, '\n')
    )";
    Lua lua(false);
    std::istringstream ours(Through(lua, chunk));
    size_t count = 0;
    for (std::string line; std::getline(ours, line); ++count)
        EXPECT_NE(line.find(": true nil past 0 kept true"), std::string::npos) << line;
    EXPECT_EQ(count, 48u);
    EXPECT_NE(Through(library, chunk).find("invalid order function for sorting"), std::string::npos);
}

// An order function or a comparison that raises, or yields where no yield can go, at every one
// of its calls in turn: the list keeps exactly its values, one for one.
TEST_F(LibraryLoops, ASortThatRaisesPartWayKeepsTheListsValues)
{
    const char* script = R"(
        local calls, stopAt, stop = 0, 0, nil
        local function counted()
          calls = calls + 1
          if calls == stopAt then stop() end
        end
        local ways = {
          error = function() error('stop', 0) end,
          table = function() error({}) end,
          yield = function() coroutine.yield() end,
        }
        local wrapped = {__lt = function(a, b) counted() return a.v < b.v end}
        local kinds = {
          order = function(v) return v, function(a, b) counted() return a < b end end,
          inverse = function(v) return v, function(a, b) counted() return a > b end end,
          nonsense = function(v) return v, function(a, b) counted() return true end end,
          compare = function(v) return setmetatable({v = v}, wrapped), nil end,
        }
        local arrangements = {
          ascending = function(i, n) return i end, descending = function(i, n) return n + 1 - i end,
          twins = function(i, n) return i % 2 end, zigzag = function(i, n) return (i * 3) % n end,
        }
        local function sort(n, arrange, kind)
          local list, order = {}, nil
          for i = 1, n do list[i], order = kind(arrange(i, n)) end
          local counts = {}
          for i = 1, n do counts[list[i]] = (counts[list[i]] or 0) + 1 end
          calls = 0
          local ok = coroutine.wrap(function() return pcall(table.sort, list, order) end)()
          for i = 1, n do counts[list[i]] = (counts[list[i]] or 0) - 1 end
          local kept = rawlen(list) == n
          for _, c in pairs(counts) do kept = kept and c == 0 end
          local shown = {}
          for i = 1, n do shown[i] = tostring(type(list[i]) == 'table' and list[i].v or list[i]) end
          return ok, kept, table.concat(shown, ' ')
        end
        local failures = {}
        -- Every call of the short lists; on the long ones (random pivots, the heap sort of a
        -- nonsense order) every 97th.
        for _, n in ipairs({2, 3, 4, 5, 6, 300}) do
          for arrangement, arrange in pairs(arrangements) do
            for kind, make in pairs(kinds) do
              stopAt = -1
              sort(n, arrange, make)
              local total = calls
              for way, raise in pairs(ways) do
                stop = raise
                for k = 1, total, n > 6 and 97 or 1 do
                  stopAt = k
                  local ok, kept, shown = sort(n, arrange, make)
                  if ok or not kept then
                    failures[#failures + 1] = string.format('%d %s %s %s at call %d: %s %s', n, arrangement,
                                                            kind, way, k, tostring(ok), shown)
                  end
                end
              end
            end
          end
        end
        kept = table.concat(failures, '\n')
    )";
    Lua lua(false);
    lua.RunScript(MyString("%s", script));
    lua_getglobal(lua.GetState(), "kept");
    EXPECT_STREQ(lua_tostring(lua.GetState(), -1), "");
    lua_pop(lua.GetState(), 1);
}

// Keeps the values of the global `list` when its state goes (a run's stop reopens the state).
class ListKeeper : public Lua::Module {
public:
    explicit ListKeeper(std::vector<lua_Integer>& kept) : m_kept(kept) {}
    void Cleanup(lua_State* state) override
    {
        if (lua_getglobal(state, "list") == LUA_TTABLE) {
            m_kept.clear();
            const lua_Integer size = static_cast<lua_Integer>(lua_rawlen(state, -1));
            for (lua_Integer i = 1; i <= size; ++i) {
                lua_rawgeti(state, -1, i);
                m_kept.push_back(lua_tointeger(state, -1));
                lua_pop(state, 1);
            }
        }
        lua_pop(state, 1);
    }

private:
    std::vector<lua_Integer>& m_kept;
};

bool StopAtOnce(const MyString&) { return true; }

// The watch stops a long sort part way, in the order function or between two comparisons of
// its own: the list the stopped state holds is still a permutation of its values.
TEST_F(LibraryLoops, ASortTheWatchStopsKeepsTheListsValues)
{
    // The library's own comparisons sort a million values in about a third of a second in the
    // sanitized build, too near the bound for a faster machine: four million take well past it.
    const lua_Integer size = 1 << 22;
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&StopAtOnce);
    for (const char* sort : {"table.sort(list, function(a, b) return a < b end)", "table.sort(list)"}) {
        std::vector<lua_Integer> kept;
        Lua lua(false);
        lua.InsertModule(new ListKeeper(kept));
        lua.RunScript(MyString("list = {} for i = 1, %lld do list[i] = (i * 7919) %% %lld + 1 end",
                               static_cast<long long>(size), static_cast<long long>(size)));
        const luatest::BoundSetting bound("MaxRunMilliseconds", 150, 5000);
        try {
            lua.RunScript(MyString("%s", sort));
            ADD_FAILURE() << sort << " ran to its end";
        } catch (const Lua::ScriptError& error) {
            EXPECT_NE(std::string(error.GetDescription().GetCString()).find("script stopped by the user"),
                      std::string::npos)
                << error.GetDescription().GetCString();
        }
        if (kept.size() != static_cast<size_t>(size)) {
            ADD_FAILURE() << sort << " left " << kept.size() << " values";
            continue;
        }
        // Stopped part way, and nothing lost.
        EXPECT_FALSE(std::is_sorted(kept.begin(), kept.end())) << sort;
        std::sort(kept.begin(), kept.end());
        for (lua_Integer i = 0; i < size; ++i) {
            if (kept[static_cast<size_t>(i)] != i + 1) {
                ADD_FAILURE() << sort << ": " << i + 1 << " lost, " << kept[static_cast<size_t>(i)] << " in its place";
                break;
            }
        }
    }
    Lua::SetRunawayPrompt(previous);
}

}  // namespace

namespace {

// os.execute and io.popen, which the interpreter starts in the runs' process group, answer as
// the library's own: exit statuses and signals, a shell asked for, the handle's type, reads and
// writes through the pipe, its close (twice), a bad mode, and a handle left to the collector.
TEST_F(LibraryLoops, CommandsAndPipesAnswerAsTheLibrarysOwn)
{
    const std::string written = (DataDir() / "piped.txt").string();
    const std::string cases[] = {
        "return show(os.execute())",
        "return show(os.execute('true'))",
        "return show(os.execute('exit 3'))",
        "return show(os.execute('kill -TERM $$'))",
        "return show(os.execute('exit 300'))",
        "local f = io.popen('printf \"a\\\\nb\"') return show(io.type(f), f:read('l'), f:read('a'), f:close())",
        "local f = io.popen('exit 5') return show(f:read('a'), f:close())",
        "local f = io.popen('kill -KILL $$') f:read('a') return show(f:close())",
        "local f = io.popen('cat > " + written + "', 'w') f:write('one ', 2) local c = table.pack(f:close()) "
        "local r = io.open('" + written + "'):read('a') return show(table.unpack(c, 1, c.n)) .. '|' .. r",
        "local f = io.popen('true') f:close() return show(pcall(f.read, f, 'a'))",
        "local f = io.popen('true') f:close() return show(io.type(f), pcall(f.close, f))",
        "return show(pcall(io.popen, 'true', 'rw'))",
        "return show(pcall(io.popen))",
        "for i = 1, 20 do io.popen('true') end collectgarbage() collectgarbage() return 'collected'",
        "local f = io.popen('echo x') local s = tostring(f) f:close() return s:match('^file %(') and 'file' or s",
    };
    Lua lua(false);
    for (const std::string& c : cases) {
        const std::string chunk = luatest::kShowResults + "\n" + c;
        EXPECT_EQ(Through(lua, chunk), Through(library, chunk)) << c;
    }
}

}  // namespace
