// Scripts, in one run, on the local cache "Tulvo.db3" made by the packaged creation script:
// - a 20-line script through TriggerScript on a pooled manager, beside luaL_loadbufferx and
//   lua_pcall of the same text on a bare state;
// - 100,000 DataAccessGetTextEntries from a Lua loop, beside the same GetTextEntries calls
//   from C++;
// - a script reading one text of each of N stored records (N = 1,000 and 2,000) through an
//   access per record kept to the end, through an access per record released after its read
//   (DataAccessReleaseAccessor), and through one access moved along (DataAccessChangeEntry);
// - a new manager that runs ten stored default scripts (reported, no counterpart);
// - table.sort of 100,000 numbers and of 100,000 strings on an interpreter (the sort that looks
//   at the run's bound), beside the library's on a bare state, and lists of other shapes (in
//   order, the other way round, few distinct values; numbers and strings; with and without an
//   order function) on each;
// - ordinary scripts (small functions called many times; library calls over a table of names;
//   a generator resumed many times) on an interpreter, beside a bare state with an empty count
//   hook every 10,000 instructions: the interpreter's watch should cost no more than that hook;
// - the library functions the interpreter replaces (failed pcalls, the pattern functions,
//   string.rep; the coroutine rounds above) on each, beside the same count-hooked bare state.
// - in turns, each beside a bare state with no hook at all (the library's own allocator): a loop
//   of arithmetic, calls and table stores; library calls; coroutine rounds; 450,000 finalizers in
//   one collection, and the same past the run's bound (the watch's hook set for a look that
//   cannot come); a list used as a queue of 100 values (table.insert and table.remove); each turn after both states' garbage is collected, untimed. The counters
//   "ratio" and "cpu_ratio" are the interpreter's over the bare state's; under callgrind each
//   side is its own function (RunOnTheInterpreter, RunOnTheBareState), whose inclusive costs
//   compare. The library seeds its string hashes afresh in every process, so the instructions of
//   a round of table lookups vary a little from one process to the next: compare several;
// - 1,000 os.execute("true") and 1,000 io.popen("echo x"):read("a") on an interpreter, beside a
//   bare state (the C library's system and popen), in turns.
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaDataAccessModule.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaDefaultScripts.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Lua/LuaPool.h"
#include "Utilities/ConfigurationManager.h"
#include "bench/BenchSupport.h"
#include "bench/InTurnsBenchSupport.h"
#include "bench/LuaBenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/TableTypeBenchSupport.h"
#include "Utilities/Bool.h"

#ifndef KYL_TULVO_SCHEMA_SCRIPT
#error "KYL_TULVO_SCHEMA_SCRIPT must name the packaged creation script"
#endif

namespace {

using namespace ConfigurableWindow;

const TableId kTable = TableId::From(2000);
constexpr int kCalls = 100000;
constexpr int kMostRecords = 2000;


class Setting {
public:
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    ConfigurableWindowDataAccess& Record() { return *m_record; }
    // The ids of kMostRecords stored records, as a Lua table constructor.
    const std::string& RecordIds() const { return m_ids; }

private:
    Setting() : m_folders("lua-bench", true)
    {
        const std::string file = (m_folders.DataDir() / "Tulvo.db3").string();
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, file);
        StoreTableType(kTable, MyString("%s", "Patients"), 0, 1);
        StoreDefinitionRows<ConfigurableWindowTableTypeTextAccess>(kTable, 0, 1, [](auto& row, int32_t) {
            row.SetTextEntriesUsed(Bool(true), SubTableIndex::From(0));
            row.SetTextEntriesTypes(Configuration::TextFieldType, SubTableIndex::From(0));
        });
        m_record = std::make_unique<ConfigurableWindowDataAccess>(kTable, DbId(DbId::NEW_ID), true);
        m_record->SetTextEntries("Dupont", SubTableId::From(0), SubTableIndex::From(0));
        m_record->Save(true, false);
        m_ids = "{";
        InFacadeTransaction<ConfigurableWindowTableDataAccess>("LuaBench", [&] {
            for (int i = 0; i < kMostRecords; ++i) {
                ConfigurableWindowDataAccess access(kTable, DbId(DbId::NEW_ID), true);
                access.SetTextEntries(MyString("Dupont %d", i), SubTableId::From(0), SubTableIndex::From(0));
                access.Save(true, true);
                m_ids += std::string("'") + IdModule::GetLuaRepresentation(access.GetConfigurableWindowData()).GetCString() +
                         "',";
            }
        });
        m_ids += "}";
        ConfigurableWindowTableDataAccess::FlushAll();
        // A first manager now: the registry of its tracked handles is then made before this
        // setting, so it outlives the managers the setting's registry releases at exit.
        LuaManager::PoolHelper helper;
        helper.GetManager();
    }
    BenchFolders m_folders;
    std::unique_ptr<ConfigurableWindowDataAccess> m_record;
    std::string m_ids;
};

void TriggerScript(benchmark::State& state)
{
    Setting::Get();
    LuaManager::PoolHelper helper;
    const MyString script("%s", luabench::kTwentyLineScript);
    for (auto _ : state)
        helper.GetManager().TriggerScript(nullptr, nullptr, nullptr, script, Callback<MyString>());
}
BENCHMARK(TriggerScript)->Unit(benchmark::kMicrosecond);

BENCHMARK(luabench::BareLoadAndCall)->Name("BareLoadAndCall")->Unit(benchmark::kMicrosecond);

void GetTextEntriesFromLua(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    LuaManager::PoolHelper helper;
    const MyString script(
        "local n = 0\nfor i = 1, %d do\n  if DataAccessGetTextEntries(access, 0, 0) then n = n + 1 end\nend", kCalls);
    for (auto _ : state) {
        state.PauseTiming();
        helper.GetManager().ResetInterpreter();
        const int32_t handle =
            DataAccessModule::PushDataAccessHandler(helper.GetManager().GetState(), setting.Record());
        const MyString run("access = %d\n%s", handle, script.GetCString());
        state.ResumeTiming();
        helper.GetManager().TriggerScript(nullptr, nullptr, nullptr, run, Callback<MyString>());
    }
}
BENCHMARK(GetTextEntriesFromLua)->Unit(benchmark::kMillisecond);

void GetTextEntriesFromCpp(benchmark::State& state)
{
    ConfigurableWindowDataAccess& record = Setting::Get().Record();
    for (auto _ : state) {
        int n = 0;
        for (int i = 0; i < kCalls; ++i) {
            const MyString value = record.GetTextEntries(SubTableId::From(0), SubTableIndex::From(0));
            n += value.IsEmpty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(GetTextEntriesFromCpp)->Unit(benchmark::kMillisecond);

// `body` run for each of the first N records (`id` its id), after `before`.
void ReadRecordsFromLua(benchmark::State& state, const char* before, const char* body)
{
    Setting& setting = Setting::Get();
    LuaManager::PoolHelper helper;
    const MyString run("local ids = %s\nlocal n = 0\n%s\nfor i = 1, %d do\n  local id = ids[i]\n%s\nend",
                       setting.RecordIds().c_str(), before, static_cast<int>(state.range(0)), body);
    for (auto _ : state) {
        helper.GetManager().TriggerScript(nullptr, nullptr, nullptr, run, Callback<MyString>());
        state.PauseTiming();
        helper.GetManager().ResetInterpreter();
        state.ResumeTiming();
    }
}
void AccessPerRecordFromLua(benchmark::State& state)
{
    ReadRecordsFromLua(state, "",
                       "local a = DataAccessInitAccessor(2000, true); DataAccessChangeEntry(a, id)\n"
                       "n = n + #DataAccessGetTextEntries(a, 0, 0)");
}
BENCHMARK(AccessPerRecordFromLua)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
void ReleasedAccessPerRecordFromLua(benchmark::State& state)
{
    ReadRecordsFromLua(state, "",
                       "local a = DataAccessInitAccessor(2000, true); DataAccessChangeEntry(a, id)\n"
                       "n = n + #DataAccessGetTextEntries(a, 0, 0); DataAccessReleaseAccessor(a)");
}
BENCHMARK(ReleasedAccessPerRecordFromLua)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
void OneAccessMovedFromLua(benchmark::State& state)
{
    ReadRecordsFromLua(state, "local a = DataAccessInitAccessor(2000, true)",
                       "DataAccessChangeEntry(a, id); n = n + #DataAccessGetTextEntries(a, 0, 0)");
}
BENCHMARK(OneAccessMovedFromLua)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void NewManagerWithTenStoredScripts(benchmark::State& state)
{
    Setting::Get();
    {
        LuaManager::PoolHelper first;
    }
    for (int i = 0; i < 10; ++i)
        LuaDefaultScripts::StoreScript(
            DbId(DbId::NEW_ID), MyString("s%d", i),
            MyString("function helper%d(a) return a * %d end\nvalue%d = helper%d(3)", i, i, i, i));
    // Every manager of the pool held first (none is in use here), so each iteration builds one.
    std::vector<std::unique_ptr<LuaManager::PoolHelper>> held;
    const uint32_t before = LuaManager::Pool::Get().GetNbManagers();
    for (uint32_t i = 0; i < before; ++i)
        held.push_back(std::make_unique<LuaManager::PoolHelper>());
    for (auto _ : state)
        held.push_back(std::make_unique<LuaManager::PoolHelper>());
    state.counters["managers_created"] = static_cast<double>(LuaManager::Pool::Get().GetNbManagers() - before);
}
BENCHMARK(NewManagerWithTenStoredScripts)->Unit(benchmark::kMillisecond)->Iterations(20);

constexpr char kSortScript[] =
    "local numbers, words = {}, {}\n"
    "for i = 1, 100000 do numbers[i] = (i * 7919) % 100003; words[i] = tostring(numbers[i]) end\n"
    "table.sort(numbers)\ntable.sort(words)\ntable.sort(numbers, function(a, b) return a > b end)";

void SortOnAnInterpreter(benchmark::State& state)
{
    Setting::Get();
    Lua lua(false);
    const MyString script("%s", kSortScript);
    for (auto _ : state)
        lua.RunScript(script);
}
BENCHMARK(SortOnAnInterpreter)->Unit(benchmark::kMillisecond);

void SortOnABareState(benchmark::State& state)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    for (auto _ : state) {
        if (luaL_loadbufferx(lua, kSortScript, sizeof kSortScript - 1, "=sort", "t") != LUA_OK ||
            lua_pcall(lua, 0, 0, 0) != LUA_OK)
            state.SkipWithError("script failed");
    }
    lua_close(lua);
}
BENCHMARK(SortOnABareState)->Unit(benchmark::kMillisecond);

// Lists of other shapes, each sorted as it comes and with an order function: numbers and
// strings, in order, the other way round, and of eight distinct values.
#define KYL_SORT_SHAPE(make)                                                                        \
    "local n, make = 100000, " make "\n"                                                            \
    "local a, b = {}, {}\n"                                                                         \
    "for i = 1, n do a[i] = make(i, n); b[i] = a[i] end\n"                                          \
    "table.sort(a)\ntable.sort(b, function(x, y) return x < y end)"
constexpr char kSortedScript[] = KYL_SORT_SHAPE("function(i) return i end");
constexpr char kReversedScript[] = KYL_SORT_SHAPE("function(i, n) return n - i end");
constexpr char kFewKeysScript[] = KYL_SORT_SHAPE("function(i) return i % 8 end");
constexpr char kSortedWordsScript[] = KYL_SORT_SHAPE("function(i) return string.format('%06d', i) end");
constexpr char kReversedWordsScript[] = KYL_SORT_SHAPE("function(i, n) return string.format('%06d', n - i) end");
constexpr char kFewWordsScript[] = KYL_SORT_SHAPE("function(i) return tostring(i % 8) end");
#undef KYL_SORT_SHAPE

void SortShapeOnABareState(benchmark::State& state, const char* script)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    for (auto _ : state) {
        if (luaL_loadbufferx(lua, script, std::char_traits<char>::length(script), "=sort", "t") != LUA_OK ||
            lua_pcall(lua, 0, 0, 0) != LUA_OK)
            state.SkipWithError("script failed");
    }
    lua_close(lua);
}
BENCHMARK_CAPTURE(SortShapeOnABareState, Sorted, kSortedScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortShapeOnABareState, Reversed, kReversedScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortShapeOnABareState, FewKeys, kFewKeysScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortShapeOnABareState, SortedWords, kSortedWordsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortShapeOnABareState, ReversedWords, kReversedWordsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortShapeOnABareState, FewWords, kFewWordsScript)->Unit(benchmark::kMillisecond);

constexpr char kCallsScript[] =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "result = fib(24)";
constexpr char kLibraryScript[] =
    "local names, total = {}, 0\n"
    "for i = 1, 20000 do names[i] = string.format('patient %d', i):upper() end\n"
    "for i, name in ipairs(names) do total = total + #name:sub(2, 5) + string.byte(name, 1) end\n"
    "for i = 1, 50000 do local p = {x = i, y = i * 2} total = total + p.x + p.y + math.max(i, 3) end\n"
    "result = total";
constexpr char kCoroutinesScript[] =
    "local function numbers(n) return coroutine.wrap(function() for i = 1, n do coroutine.yield(i) end end) end\n"
    "local total = 0\n"
    "for i in numbers(200000) do total = total + i end\n"
    "local co = coroutine.create(function(a) while true do a = coroutine.yield(a * 2) end end)\n"
    "for i = 1, 100000 do local _, v = coroutine.resume(co, i) total = total + v end\n"
    "result = total";

// The library functions the interpreter replaces (LuaProtectedCalls.h, LuaPatterns.h,
// LuaLibraryLoops.h), each on its own script.
constexpr char kFailedPcallsScript[] =
    "local failed, fail = 0, function() error('no') end\n"
    "for i = 1, 500000 do if not pcall(fail) then failed = failed + 1 end end\n"
    "result = failed";
constexpr char kFindScript[] =
    "local line, total = 'Dupont Jean, 12 rue des Lilas, 75011 Paris', 0\n"
    "for i = 1, 100000 do\n"
    "  total = total + line:find('Paris') + line:find('(%d+) rue') + (line:find('%d%d%d%d%d', 1) or 0)\n"
    "  total = total + line:find(',', 1, true) + (line:find('^%a+') or 0)\n"
    "end\n"
    "result = total";
constexpr char kMatchScript[] =
    "local line, total = 'Dupont Jean, 12 rue des Lilas, 75011 Paris', 0\n"
    "for i = 1, 100000 do\n"
    "  local name, first = line:match('^(%a+) (%a+)')\n"
    "  local code, town = line:match('(%d%d%d%d%d) (%w+)$')\n"
    "  local street = line:match(',%s*(.-),')\n"
    "  total = total + #name + #first + #code + #town + #street\n"
    "end\n"
    "result = total";
constexpr char kGsubScript[] =
    "local line, total = 'Dupont Jean, 12 rue des Lilas, 75011 Paris', 0\n"
    "local names = {Dupont = 'DUPONT', Paris = 'PARIS'}\n"
    "for i = 1, 30000 do\n"
    "  total = total + #line:gsub('%s+', ' ') + #line:gsub('(%a+)', '<%1>') + #line:gsub('%a+', names)\n"
    "  total = total + #line:gsub('%d', function(d) return d + 1 end)\n"
    "end\n"
    "result = total";
constexpr char kGmatchScript[] =
    "local line, total = 'Dupont Jean, 12 rue des Lilas, 75011 Paris', 0\n"
    "for i = 1, 50000 do\n"
    "  for word in line:gmatch('%a+') do total = total + #word end\n"
    "end\n"
    "result = total";
constexpr char kRepScript[] =
    "local total = 0\n"
    "for i = 1, 200000 do total = total + #('-'):rep(40) + #('ab'):rep(i % 16, ', ') end\n"
    "for i = 1, 200 do total = total + #('0123456789'):rep(10000) end\n"
    "result = total";
constexpr char kTableFunctionsScript[] =
    "local total = 0\n"
    "for i = 1, 2000 do\n"
    "  local list = {}\n"
    "  for j = 1, 50 do table.insert(list, 'v' .. j) end\n"
    "  table.insert(list, 1, 'first')\n"
    "  total = total + #table.concat(list, ', ') + #table.remove(list, 1) + #table.remove(list)\n"
    "  total = total + #table.move(list, 1, 20, 5, {})\n"
    "end\n"
    "result = total";

void OrdinaryScriptOnAnInterpreter(benchmark::State& state, const char* script)
{
    Setting::Get();
    Lua lua(false);
    const MyString text("%s", script);
    for (auto _ : state)
        lua.RunScript(text);
}
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, Calls, kCallsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, LibraryCalls, kLibraryScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, Coroutines, kCoroutinesScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, FailedPcalls, kFailedPcallsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, Find, kFindScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, Match, kMatchScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, Gsub, kGsubScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, Gmatch, kGmatchScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, Rep, kRepScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, TableFunctions, kTableFunctionsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, SortSorted, kSortedScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, SortReversed, kReversedScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, SortFewKeys, kFewKeysScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, SortSortedWords, kSortedWordsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, SortReversedWords, kReversedWordsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnAnInterpreter, SortFewWords, kFewWordsScript)->Unit(benchmark::kMillisecond);

// Under the chunk name an interpreter's run gets, which error messages carry (a name past the
// library's short strings makes every message a new string).
void OrdinaryScriptOnACountHookedState(benchmark::State& state, const char* script)
{
    std::string chunkName;
    {
        Setting::Get();
        Lua probe(false);
        probe.RunScript(MyString("chunk = debug.getinfo(1, 'S').source"));
        lua_getglobal(probe.GetState(), "chunk");
        chunkName = lua_tostring(probe.GetState(), -1);
    }
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_sethook(lua, [](lua_State*, lua_Debug*) {}, LUA_MASKCOUNT, 10000);
    for (auto _ : state) {
        if (luaL_loadbufferx(lua, script, std::char_traits<char>::length(script), chunkName.c_str(), "t") != LUA_OK ||
            lua_pcall(lua, 0, 0, 0) != LUA_OK)
            state.SkipWithError("script failed");
    }
    lua_close(lua);
}
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, Calls, kCallsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, LibraryCalls, kLibraryScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, Coroutines, kCoroutinesScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, FailedPcalls, kFailedPcallsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, Find, kFindScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, Match, kMatchScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, Gsub, kGsubScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, Gmatch, kGmatchScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, Rep, kRepScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, TableFunctions, kTableFunctionsScript)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, Sort, kSortScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, SortSorted, kSortedScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, SortReversed, kReversedScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, SortFewKeys, kFewKeysScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, SortSortedWords, kSortedWordsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, SortReversedWords, kReversedWordsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrdinaryScriptOnACountHookedState, SortFewWords, kFewWordsScript)->Unit(benchmark::kMillisecond);

constexpr char kArithmeticScript[] =
    "local function step(a, b) return (a * 3 + b) % 1000 end\n"
    "local t, total = {}, 0\n"
    "for i = 1, 1000000 do\n"
    "  local v = step(i, total)\n"
    "  t[i % 512 + 1] = v\n"
    "  total = total + v / 2 - (i & 7)\n"
    "end\n"
    "result = total";
// A list used as a queue of 100 values, at both ends: each move of table.insert and table.remove
// is a look at the bound that a bare state does not make.
constexpr char kQueueScript[] =
    "local q, total = {}, 0\n"
    "for i = 1, 100 do q[i] = i end\n"
    "for i = 1, 100000 do\n"
    "  table.insert(q, 1, i)\n"
    "  total = total + table.remove(q)\n"
    "  table.insert(q, i)\n"
    "  total = total + table.remove(q, 1)\n"
    "end\n"
    "result = total";
constexpr char kFinalizersScript[] =
    "local count = 0\n"
    "local mt = {__gc = function(o) count = count + o[1] end}\n"
    "collectgarbage('stop')\n"
    "for i = 1, 450000 do setmetatable({1}, mt) end\n"
    "collectgarbage()\n"
    "collectgarbage('restart')\n"
    "result = count";

// The chunk name an interpreter's run gets, which its error messages carry.
std::string InterpreterChunkName()
{
    Lua probe(false);
    probe.RunScript(MyString("chunk = debug.getinfo(1, 'S').source"));
    lua_getglobal(probe.GetState(), "chunk");
    return lua_tostring(probe.GetState(), -1);
}

std::string Result(lua_State* state)
{
    lua_getglobal(state, "result");
    const char* text = lua_tostring(state, -1);
    std::string value = text != nullptr ? text : "nil";
    lua_pop(state, 1);
    return value;
}

[[gnu::noinline]] bool RunOnTheInterpreter(Lua& lua, const MyString& script)
{
    lua.RunScript(script);
    return true;
}

[[gnu::noinline]] bool RunOnTheBareState(lua_State* bare, const char* script, const std::string& chunkName)
{
    return luaL_loadbufferx(bare, script, std::char_traits<char>::length(script), chunkName.c_str(), "t") == LUA_OK &&
           lua_pcall(bare, 0, 0, 0) == LUA_OK;
}

// `script` on an interpreter beside a bare state, in turns. `collectBetween`: what a run leaves to
// collect (450,000 finalized objects) would otherwise be freed among the other state's
// allocations, and slow whichever state the heap's layout disfavours; what was freed is given
// back, so that each side allocates from the same heap whichever ran before.
void ScriptBesideABareState(benchmark::State& state, const char* script, bool collectBetween = true,
                            const char* error = "script failed")
{
    Setting::Get();
    const std::string chunkName = InterpreterChunkName();
    Lua lua(false);
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    const MyString text("%s", script);
    const auto collectBoth = [&] {
        if (!collectBetween)
            return;
        lua_gc(lua.GetState(), LUA_GCCOLLECT, 0);
        lua_gc(bare, LUA_GCCOLLECT, 0);
        malloc_trim(0);
    };
    inturns::RunInTurnsEachAfter(
        state, collectBoth, [&] { return RunOnTheInterpreter(lua, text); },
        [&] { return RunOnTheBareState(bare, script, chunkName); }, error);
    if (Result(lua.GetState()) != Result(bare))
        state.SkipWithError("the interpreter and the bare state disagree");
    lua_close(bare);
}
BENCHMARK_CAPTURE(ScriptBesideABareState, Arithmetic, kArithmeticScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptBesideABareState, LibraryCalls, kLibraryScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptBesideABareState, Coroutines, kCoroutinesScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptBesideABareState, Finalizers, kFinalizersScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptBesideABareState, Queue, kQueueScript)->Unit(benchmark::kMillisecond);

// The same collection once the run is past its bound (1 ms; the user's No lets it go on), where
// the watch's hook is set for a look that cannot come inside the finalizers: beside the bare state.
void FinalizersPastTheBoundBesideABareState(benchmark::State& state)
{
    Setting::Get();
    ConfigurationManager::WriteLong("Lua", "MaxRunMilliseconds", 1);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt([](const MyString&) { return false; });
    ScriptBesideABareState(state, kFinalizersScript);
    Lua::SetRunawayPrompt(previous);
    ConfigurationManager::WriteLong("Lua", "MaxRunMilliseconds", 5000);
}
BENCHMARK(FinalizersPastTheBoundBesideABareState)->Unit(benchmark::kMillisecond);

// 1,000 commands from a script on an interpreter (each under the command guard) beside the same
// script on a bare state (the library's own, on the C library's system and popen), in turns.
const char kExecuteScript[] = "for i = 1, 1000 do assert(os.execute('true')) end";
const char kPopenScript[] =
    "for i = 1, 1000 do local f = io.popen('echo x') assert(f:read('a') == 'x\\n') assert(f:close()) end";

void CommandsBesideABareState(benchmark::State& state, const char* script)
{
    ScriptBesideABareState(state, script, false, "a command failed");
}
BENCHMARK_CAPTURE(CommandsBesideABareState, Execute, kExecuteScript)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(CommandsBesideABareState, Popen, kPopenScript)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
