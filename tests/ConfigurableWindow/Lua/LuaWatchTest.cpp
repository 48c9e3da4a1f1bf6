#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"
#include "tests/ConfigurableWindow/Lua/BusyBoxAnswer.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"

// Every lua_sethook of this program, the interpreter's included, comes here first: the watch's
// thread must never call into the library, whose state only the thread that runs it may touch.
namespace {
using SetHook_t = void (*)(lua_State*, lua_Hook, int, int);
// Found before any thread starts: the handler that calls it runs in a signal.
const SetHook_t g_realSetHook = reinterpret_cast<SetHook_t>(dlsym(RTLD_NEXT, "lua_sethook"));
const pthread_t g_mainThread = pthread_self();
std::atomic<int> g_setHooks{0};
std::atomic<int> g_setHooksElsewhere{0};
}  // namespace

extern "C" void lua_sethook(lua_State* state, lua_Hook hook, int mask, int count)
{
    g_setHooks.fetch_add(1, std::memory_order_relaxed);
    if (!pthread_equal(pthread_self(), g_mainThread))
        g_setHooksElsewhere.fetch_add(1, std::memory_order_relaxed);
    g_realSetHook(state, hook, mask, count);
}

namespace {

using namespace std::chrono;

int g_questions = 0;
// The script's `finalized` when the question came.
std::string g_finalizedAsked;
lua_State* g_asked = nullptr;

bool NoteAndStop(const MyString&)
{
    ++g_questions;
    if (g_asked != nullptr) {
        lua_getglobal(g_asked, "finalized");
        const char* text = lua_tostring(g_asked, -1);
        g_finalizedAsked = text != nullptr ? text : "nil";
        lua_pop(g_asked, 1);
    }
    return true;
}

bool g_worked = false;

// No while the program function works, Yes after it.
bool NoUntilWorked(const MyString&)
{
    ++g_questions;
    return g_worked;
}

// Work() busies the GUI thread past the bound, makes one protected step (a collection, whose
// finalizer runs a while, and the row it pushes), then works on past the watch's margin: a
// program function that builds its result row by row.
class WorkModule : public Lua::Module {
public:
    void Initialise(lua_State* state) override { ExportFunction(&Work, MyString("Work"), state); }

private:
    static void Busy(steady_clock::duration length)
    {
        const auto until = steady_clock::now() + length;
        while (steady_clock::now() < until) {
        }
    }
    static int Work(lua_State* state)
    {
        Busy(milliseconds(800));
        Lua::Protected(state, [](lua_State* inner) {
            lua_gc(inner, LUA_GCCOLLECT, 0);
            lua_pushliteral(inner, "row");
        });
        Busy(LuaWatchdog::kMargin + seconds(3));
        g_worked = true;
        return 1;
    }
};

// SetHooks() answers how many times lua_sethook was called so far; Pause() is a program function
// that works a while.
class HookCountModule : public Lua::Module {
public:
    void Initialise(lua_State* state) override
    {
        ExportFunction(&SetHooks, MyString("SetHooks"), state);
        ExportFunction(&Pause, MyString("Pause"), state);
    }

private:
    static int SetHooks(lua_State* state)
    {
        lua_pushinteger(state, g_setHooks.load());
        return 1;
    }
    static int Pause(lua_State*)
    {
        std::this_thread::sleep_for(milliseconds(50));
        return 0;
    }
};

lua_State* g_noteAsked = nullptr;

// Says No, and sets the global `asked` of `g_noteAsked`.
bool NoteAndSayNo(const MyString&)
{
    ++g_questions;
    if (g_noteAsked != nullptr) {
        lua_pushboolean(g_noteAsked, 1);
        lua_setglobal(g_noteAsked, "asked");
    }
    return false;
}

class LuaWatch : public SQLiteTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(g_setHooksElsewhere.load(), 0) << "lua_sethook called off the thread that runs the state";
        SQLiteTest::TearDown();
    }
    std::string Flag(const char* name) const { return (DataDir() / name).string(); }
    static std::string ErrorOf(Lua& lua, const std::string& script)
    {
        try {
            lua.RunScript(MyString("%s", script.c_str()));
        } catch (const Lua::ScriptError& error) {
            return error.GetDescription().GetCString();
        }
        return "no error";
    }
};

// The person waits (Attendre: Return, or Escape) for script code no hook reaches, a large
// collection whose first finalizer lasts until the box was answered: the run goes on, the box
// goes, and the question comes after the collection; at the close, the close goes on and ends.
TEST_F(LuaWatch, AttendreLetsCodeNoHookReachesGoOn)
{
    struct Case {
        const char* what;
        bool atClose;
        const char* key;
    };
    for (const Case& c : {Case{"a collection during a run", false, "Return"},
                          Case{"the finalizers of the close", true, "Escape"}}) {
        SCOPED_TRACE(c.what);
        const std::string flag = Flag(c.atClose ? "answered-close" : "answered-run");
        const std::string waits = "while not io.open('" + flag + "') do end";
        const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
        const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&NoteAndStop);
        g_questions = 0;
        g_finalizedAsked.clear();
        auto lua = std::make_unique<Lua>(false);
        g_asked = lua->GetState();
        busybox::Answered answered;
        std::thread person([&] {
            answered = busybox::Answer({c.key}, seconds(120));
            std::ofstream(flag) << "answered";
        });
        if (!c.atClose) {
            const std::string error = ErrorOf(
                *lua, "finalized = 0\n"
                      "local mt = {__gc = function()\n"
                      "  if finalized == 0 then " + waits + " end\n"
                      "  for j = 1, 2000 do end\n"
                      "  finalized = finalized + 1\n"
                      "end}\n"
                      "local t = {}\n"
                      "for i = 1, 100000 do t[i] = setmetatable({}, mt) end\n"
                      "t = nil\n"
                      "collectgarbage()\n"
                      "while true do end");
            EXPECT_NE(error.find("script stopped by the user"), std::string::npos) << error;
            EXPECT_EQ(g_questions, 1);
            EXPECT_EQ(g_finalizedAsked, "100000");
        } else {
            lua->RunScript(MyString("kept = setmetatable({}, {__gc = function() %s end})", waits.c_str()));
            lua.reset();
            EXPECT_EQ(g_questions, 0);
        }
        person.join();
        EXPECT_GT(answered.pid, 0) << "no box showed";
        EXPECT_EQ(answered.title, "Script occupé");
        EXPECT_TRUE(answered.gone);
        EXPECT_TRUE(busybox::Running().empty());
        g_asked = nullptr;
        lua.reset();
        Lua::SetRunawayPrompt(previous);
    }
}

// A finalizer that never ends, collected inside a program function's result push in a loop
// (the step, under the function's edge, is code no hook reaches), is the person's to end:
// Quitter ends the program with status 1 and the line, on the standard error and in the log;
// without a display, where no box can ask, the program ends so unasked.
TEST_F(LuaWatch, QuitterOrNoDisplayEndsTheProgramWithItsLine)
{
    // The child, a fresh run of this test program, writes where its parent reads.
    const char* inherited = std::getenv("KYL_LUA_WATCH_FOLDER");
    const std::string folder = inherited != nullptr ? inherited : DataDir().string();
    setenv("KYL_LUA_WATCH_FOLDER", folder.c_str(), 1);
    const std::string file = folder + "/large.bin";
    if (inherited == nullptr)
        std::ofstream(file, std::ios::binary) << std::string(1 << 20, 'x');
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        bool display;
        const char* why;
    };
    for (const Case& c : {Case{"Quitter", true, "the person chose to quit"},
                          Case{"no display", false, "no box can ask the person \\(its program ended with status 2\\)"}}) {
        SCOPED_TRACE(c.what);
        const std::string log = folder + "/watch-" + (c.display ? "box" : "none") + ".log";
        busybox::Answered answered;
        std::thread person;
        if (inherited == nullptr && c.display)
            person = std::thread([&] { answered = busybox::Answer({"Alt_L", "q"}, seconds(120)); });
        EXPECT_EXIT(
            {
                if (!c.display)
                    unsetenv("DISPLAY");
                MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::INFO);
                const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
                Lua lua;
                lua.RunScript(MyString("setmetatable({}, {__gc = function() while true do end end})\n"
                                       "while true do local d = MyFileSystemAccessLoadFile('%s') end",
                                       file.c_str()));
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1),
            std::string("Lua : the script Document_.* ms past its time bound where no hook reaches .*") + c.why +
                " : the program stops at once");
        if (person.joinable()) {
            person.join();
            EXPECT_EQ(answered.title, "Script occupé");
            EXPECT_TRUE(answered.gone);
        }
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Lua : the script Document_"), std::string::npos) << text;
        EXPECT_EQ(text.find("Lua : Lua :"), std::string::npos) << text;
    }
    unsetenv("KYL_LUA_WATCH_FOLDER");
}

// A program function that passes the bound, makes one protected step (where the question may
// come: the person says No while it works) and works on past the margin is never ended, and is
// asked again once it has returned. In a child, as a watch that ended it would end the process.
TEST_F(LuaWatch, AProgramFunctionThatStepsMidWayIsNeverEnded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
            Lua::SetRunawayPrompt(&NoUntilWorked);
            Lua lua(false);
            lua.InsertModule(new WorkModule);
            const std::string error =
                ErrorOf(lua, "kept = setmetatable({}, {__gc = function()\n"
                             "  local t = os.clock() while os.clock() - t < 0.5 do end\n"
                             "end})\n"
                             "kept = nil\n"
                             "row = Work()\n"
                             "while true do end");
            std::_Exit(g_worked && error.find("script stopped by the user") != std::string::npos &&
                               busybox::Running().empty()
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// Past the bound, the hook comes on the thread that runs script code, main state and coroutines
// alike, set there by the signal's handler.
TEST_F(LuaWatch, TheHookIsSetOnTheThreadThatRunsTheState)
{
    const luatest::BoundSetting bound("MaxRunMilliseconds", 300, 5000);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&NoteAndStop);
    for (const char* script : {"while true do end",
                               "local co = coroutine.wrap(function() while true do coroutine.yield() end end)\n"
                               "while true do co() end"}) {
        SCOPED_TRACE(script);
        g_questions = 0;
        const int before = g_setHooks.load();
        Lua lua(false);
        EXPECT_NE(ErrorOf(lua, script).find("script stopped by the user"), std::string::npos);
        EXPECT_EQ(g_questions, 1);
        EXPECT_GT(g_setHooks.load(), before);
        EXPECT_EQ(g_setHooksElsewhere.load(), 0);
    }
    Lua::SetRunawayPrompt(previous);
}

// While the bound is far no hook is armed on any thread: script code runs at the library's own
// speed, loops, calls, table stores and coroutine rounds setting no hook at all. A hook that came
// (a look at the memory, the bound passed and the person said No, in the main state or in a
// coroutine) goes again with its look. Run after run on one state.
TEST_F(LuaWatch, NoHookIsArmedWhileTheBoundIsFar)
{
    const luatest::BoundSetting memory("MaxMemoryBytes", 16 << 20, 268435456);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&NoteAndSayNo);
    struct Case {
        const char* what;
        const char* prelude;
        int32_t boundMs;
        int questions;
    };
    const Case cases[] = {
        {"a first run", "", 5000, 0},
        {"caught errors and a program function", "pcall(error, 'x') Pause()", 5000, 0},
        {"a look at the memory",
         "collectgarbage('stop') for i = 1, 64 do local s = ('x'):rep(1 << 20) end collectgarbage('restart')", 5000, 0},
        {"the bound passed in the main state and a No", "while not asked do end", 1000, 1},
        {"the bound passed in a coroutine and a No",
         "asked = nil local co = coroutine.wrap(function() while not asked do end coroutine.yield() end) co()", 1000, 1},
        {"the run after them", "", 5000, 0},
    };
    // Made before the loop, resumed in every round of it; whatever a round does, the bound is far.
    const char* loop = R"(
local before = SetHooks()
local co = coroutine.wrap(function()
  while true do assert(debug.gethook() == nil, 'a coroutine hooked') coroutine.yield() end
end)
local function twice(x) return x * 2 end
local t = {}
for i = 1, 20000 do t[i % 100 + 1] = twice(i) + #tostring(i) co() end
assert(debug.gethook() == nil, 'the main state hooked')
local set = SetHooks() - before
assert(set <= 1, 'the hook set ' .. set .. ' times while the bound was far')
)";
    Lua lua(false);
    lua.InsertModule(new HookCountModule);
    g_noteAsked = lua.GetState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const luatest::BoundSetting bound("MaxRunMilliseconds", c.boundMs, 5000);
        g_questions = 0;
        EXPECT_EQ(ErrorOf(lua, std::string(c.prelude) + loop), "no error");
        EXPECT_EQ(g_questions, c.questions);
    }
    g_noteAsked = nullptr;
    Lua::SetRunawayPrompt(previous);
}

}  // namespace
