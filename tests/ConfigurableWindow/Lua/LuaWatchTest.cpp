#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/TerminationSignals.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"
#include "tests/ConfigurableWindow/Lua/BusyBoxAnswer.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"
#include "tests/ConfigurableWindow/Lua/ScriptProcesses.h"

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
// At the question: whether the program function had returned, and whether a box showed.
bool g_workedAsked = false;
bool g_boxAsked = false;

bool NoteWorkedAndStop(const MyString&)
{
    ++g_questions;
    g_workedAsked = g_worked;
    g_boxAsked = !busybox::Running().empty();
    return true;
}

// Program functions that build their result as they work, past the bound but within the watch's
// margin. Work() busies the GUI thread past the bound, makes one protected step (a collection,
// whose finalizer runs a while, and the row it pushes), then works on. Push() makes a protected
// step (a new string) every 0.2 ms for 7 s.
class WorkModule : public Lua::Module {
public:
    void Initialise(lua_State* state) override
    {
        ExportFunction(&Work, MyString("Work"), state);
        ExportFunction(&Push, MyString("Push"), state);
    }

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
        Busy(LuaWatchdog::kMargin - seconds(4));
        g_worked = true;
        return 1;
    }
    static int Push(lua_State* state)
    {
        const auto until = steady_clock::now() + LuaWatchdog::kMargin - seconds(3);
        int pushed = 0;
        while (steady_clock::now() < until) {
            Busy(microseconds(200));
            Lua::Protected(state, [pushed](lua_State* inner) { lua_pushfstring(inner, "row %d", pushed); });
            lua_pop(state, 1);
            ++pushed;
        }
        Lua::Protected(state, [pushed](lua_State* inner) { lua_pushinteger(inner, pushed); });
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

// NanoSleep(ms): a program function that waits in the system.
class WaitModule : public Lua::Module {
public:
    void Initialise(lua_State* state) override { ExportFunction(&NanoSleep, MyString("NanoSleep"), state); }

private:
    static int NanoSleep(lua_State* state)
    {
        const lua_Integer ms = lua_tointeger(state, 1);
        struct timespec left = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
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

// The parent of process `pid` (the fourth field of its stat); -1 when it cannot be read.
pid_t Parent(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return -1;
    const size_t name = text.rfind(')');
    if (name == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(name + 1));
    std::string state;
    pid_t parent = -1;
    fields >> state >> parent;
    return parent;
}

// When process `pid` started, on the steady clock (its start in the kernel's ticks since boot,
// set against the boot clock now); the epoch when it cannot be read.
steady_clock::time_point StartedAt(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
        return steady_clock::time_point();
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    // From the third field, the state, to the 22nd, the start.
    std::string field;
    for (int i = 3; i < 22; ++i)
        fields >> field;
    unsigned long long ticks = 0;
    fields >> ticks;
    struct timespec boot = {};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const auto sinceBoot = seconds(boot.tv_sec) + nanoseconds(boot.tv_nsec);
    const auto started = duration<double>(static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    return steady_clock::now() - (sinceBoot - duration_cast<nanoseconds>(started));
}

// Waits up to `limit` for `times` occurrences of `text` in the file `path`.
bool AwaitText(const std::string& path, const std::string& text, steady_clock::duration limit, int times = 1)
{
    const auto deadline = steady_clock::now() + limit;
    do {
        std::ifstream in(path);
        const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int found = 0;
        for (size_t at = read.find(text); at != std::string::npos; at = read.find(text, at + 1))
            ++found;
        if (found >= times)
            return true;
        std::this_thread::sleep_for(milliseconds(50));
    } while (steady_clock::now() < deadline);
    return false;
}

// A user who answers the watch's box Attendre, waits for it to come again and then answers
// Quitter, on a thread of its own while the test runs the script.
class AttendreThenQuitter {
public:
    void Start()
    {
        user_ = std::thread([this] {
            shown = busybox::Await(seconds(120));
            shownAt = StartedAt(shown.pid);
            waited = busybox::Answer({"Return"}, seconds(60));
            answered = steady_clock::now();
            busybox::Await(seconds(120));
            again = steady_clock::now();
            quit = busybox::Answer({"Alt_L", "q"}, seconds(60));
        });
    }
    // False where no user was started (the child of a death test).
    bool Join()
    {
        if (!user_.joinable())
            return false;
        user_.join();
        return true;
    }
    void ExpectAskedAgainAfterAttendre() const
    {
        EXPECT_EQ(waited.title, "Script occupé");
        EXPECT_TRUE(waited.gone);
        EXPECT_GT(quit.pid, 0) << "not asked again after Attendre";
        EXPECT_NE(quit.pid, waited.pid);
        EXPECT_GE(again - answered, LuaWatchdog::kMargin - milliseconds(500));
        EXPECT_TRUE(quit.gone);
    }

    busybox::Shown shown;
    steady_clock::time_point shownAt;
    busybox::Answered waited;
    busybox::Answered quit;

private:
    steady_clock::time_point answered;
    steady_clock::time_point again;
    std::thread user_;
};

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

// The user waits (Attendre: Return, or Escape) for script code no hook reaches, a large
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
// (the step, under the function's edge, is code no hook reaches), is the user's to end:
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
    for (const Case& c : {Case{"Quitter", true, "the user chose to quit"},
                          Case{"no display", false, "no box can ask the user \\(its program ended with status 2\\)"}}) {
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

// A program function that passes the bound and makes protected steps as it works (where the hook
// may come) is never asked half-done, nor shown the box within the margin: it runs to its end,
// and the question comes once it has returned, for the loop after it.
TEST_F(LuaWatch, AProgramFunctionThatStepsMidWayIsAskedOnlyAfterItReturns)
{
    const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&NoteWorkedAndStop);
    struct Case {
        const char* what;
        const char* script;
    };
    for (const Case& c : {Case{"one step with a collection",
                               "kept = setmetatable({}, {__gc = function()\n"
                               "  local t = os.clock() while os.clock() - t < 0.5 do end\n"
                               "end})\n"
                               "kept = nil\n"
                               "row = Work()\n"
                               "while true do end"},
                          Case{"a step every 0.2 ms", "count = Push()\nwhile true do end"}}) {
        SCOPED_TRACE(c.what);
        g_questions = 0;
        g_worked = false;
        g_workedAsked = false;
        g_boxAsked = true;
        Lua lua(false);
        lua.InsertModule(new WorkModule);
        const std::string error = ErrorOf(lua, c.script);
        EXPECT_NE(error.find("script stopped by the user"), std::string::npos) << error;
        EXPECT_EQ(g_questions, 1);
        EXPECT_TRUE(g_workedAsked) << "asked before the function returned";
        EXPECT_FALSE(g_boxAsked);
    }
    Lua::SetRunawayPrompt(previous);
}

// A finalizer that waits in the system (for a command that sleeps, again and again, or on the
// pipe of one) is code no hook reaches like one that works: past the bound and the margin the
// box asks, during a run and at the close. Attendre (Return) has it asked again after another
// margin, where Quitter ends the program with status 1 and its line. In a child, which Quitter
// ends.
TEST_F(LuaWatch, AWaitingFinalizerIsAskedAttendreThenQuitter)
{
    const bool child = std::getenv("KYL_LUA_WATCH_CHILD") != nullptr;
    setenv("KYL_LUA_WATCH_CHILD", "1", 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char kChild[] = "os.execute('sleep 1')";
    const char kPipe[] = "local f = io.popen('sleep 1') f:read('a') f:close()";
    struct Case {
        const char* what;
        const char* waits;
        bool atClose;
    };
    for (const Case& c : {Case{"on a child during a run", kChild, false}, Case{"on a child at the close", kChild, true},
                          Case{"on a pipe during a run", kPipe, false}}) {
        SCOPED_TRACE(c.what);
        AttendreThenQuitter user;
        if (!child)
            user.Start();
        EXPECT_EXIT(
            {
                const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
                auto lua = std::make_unique<Lua>(false);
                lua->RunScript(MyString("kept = setmetatable({}, {__gc = function() while true do %s end end})\n%s",
                                        c.waits, c.atClose ? "" : "kept = nil\ncollectgarbage()"));
                lua.reset();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1),
            "Lua : the script Document_.* ms past its time bound where no hook reaches .*the user chose to quit : "
            "the program stops at once");
        if (!user.Join())
            continue;
        user.ExpectAskedAgainAfterAttendre();
    }
    unsetenv("KYL_LUA_WATCH_CHILD");
}

// A box that ends without the user's answer (killed by a signal, or its X connection closed,
// where the toolkit ends its program with status 1) is no answer: the program goes on and the box
// comes again after another margin, until Attendre lets the waiting finalizer see its flag; the
// run then goes on to its question.
TEST_F(LuaWatch, ABoxThatEndsUnansweredIsShownAgain)
{
    const std::string flag = Flag("shown-again");
    const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&NoteAndStop);
    g_questions = 0;
    g_finalizedAsked.clear();
    Lua lua(false);
    g_asked = lua.GetState();
    struct End {
        const char* what;
        void (*end)(const busybox::Shown&);
    };
    const End ends[] = {
        {"killed by a signal", [](const busybox::Shown& box) { kill(box.pid, SIGTERM); }},
        {"its X connection closed", [](const busybox::Shown& box) { busybox::CloseConnection(box.window.id); }},
    };
    std::vector<busybox::Shown> shown;
    std::vector<bool> gone;
    std::vector<steady_clock::time_point> ended;
    std::vector<steady_clock::time_point> came;
    busybox::Answered waited;
    std::thread person([&] {
        for (const End& end : ends) {
            shown.push_back(busybox::Await(seconds(120)));
            came.push_back(steady_clock::now());
            if (shown.back().pid < 0)
                break;
            end.end(shown.back());
            gone.push_back(busybox::Gone(shown.back().pid, seconds(10)));
            ended.push_back(steady_clock::now());
        }
        waited = busybox::Answer({"Return"}, seconds(120));
        came.push_back(steady_clock::now());
        std::ofstream(flag) << "answered";
    });
    const std::string error = ErrorOf(lua, "finalized = 'no'\n"
                                           "kept = setmetatable({}, {__gc = function()\n"
                                           "  while not io.open('" + flag + "') do os.execute('sleep 1') end\n"
                                           "  finalized = 'yes'\n"
                                           "end})\n"
                                           "kept = nil\n"
                                           "collectgarbage()\n"
                                           "while true do end");
    person.join();
    EXPECT_NE(error.find("script stopped by the user"), std::string::npos) << error;
    EXPECT_EQ(g_questions, 1);
    EXPECT_EQ(g_finalizedAsked, "yes");
    ASSERT_EQ(shown.size(), std::size(ends));
    for (size_t i = 0; i < std::size(ends); ++i) {
        SCOPED_TRACE(ends[i].what);
        EXPECT_GT(shown[i].pid, 0);
        EXPECT_EQ(shown[i].window.title, "Script occupé");
        ASSERT_EQ(gone.size(), std::size(ends));
        EXPECT_TRUE(gone[i]);
        // Shown again after another margin.
        EXPECT_GE(came[i + 1] - ended[i], LuaWatchdog::kMargin - milliseconds(500));
    }
    EXPECT_GT(waited.pid, 0);
    EXPECT_TRUE(waited.gone);
    EXPECT_TRUE(busybox::Running().empty());
    g_asked = nullptr;
    Lua::SetRunawayPrompt(previous);
}

// The box goes with its program however the program ends while it shows: on a second termination
// signal (the program's own path, which ends the process at once from the signals' thread), on
// SIGKILL, and at the program's own end right after the run, within the watch's tick.
TEST_F(LuaWatch, TheBoxGoesWithItsProgram)
{
    const char* inherited = std::getenv("KYL_LUA_WATCH_FOLDER");
    const std::string folder = inherited != nullptr ? inherited : DataDir().string();
    setenv("KYL_LUA_WATCH_FOLDER", folder.c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum class Way { TwoSignals, Kill, OwnEnd };
    struct Case {
        const char* what;
        Way way;
        std::function<bool(int)> ended;
    };
    for (const Case& c : {Case{"two termination signals", Way::TwoSignals, ::testing::ExitedWithCode(1)},
                          Case{"SIGKILL", Way::Kill, ::testing::KilledBySignal(SIGKILL)},
                          Case{"its own end at once", Way::OwnEnd, ::testing::ExitedWithCode(0)}}) {
        SCOPED_TRACE(c.what);
        const std::string log = folder + "/goes-" + std::to_string(static_cast<int>(c.way)) + ".log";
        const std::string flag = folder + "/goes-" + std::to_string(static_cast<int>(c.way)) + ".flag";
        busybox::Shown box;
        bool gone = false;
        std::thread person;
        if (inherited == nullptr) {
            person = std::thread([&] {
                box = busybox::Await(seconds(120));
                if (box.pid < 0)
                    return;
                const pid_t program = Parent(box.pid);
                switch (c.way) {
                case Way::TwoSignals:
                    kill(program, SIGTERM);
                    // The second once the first was taken (the log says so).
                    AwaitText(log, "signal 15, the program ends", seconds(10));
                    kill(program, SIGTERM);
                    break;
                case Way::Kill:
                    kill(program, SIGKILL);
                    break;
                case Way::OwnEnd:
                    std::ofstream(flag) << "go";
                    break;
                }
                gone = busybox::Gone(box.pid, seconds(5));
            });
        }
        EXPECT_EXIT(
            {
                MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::INFO);
                Application::WatchTerminationSignals([] { return false; });
                const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
                Lua lua(false);
                lua.RunScript(MyString("kept = setmetatable({}, {__gc = function()\n"
                                       "  while not io.open('%s') do os.execute('sleep 1') end\n"
                                       "end})\n"
                                       "kept = nil\n"
                                       "collectgarbage()",
                                       flag.c_str()));
                std::_Exit(0);
            },
            c.ended, "");
        if (!person.joinable())
            continue;
        person.join();
        EXPECT_GT(box.pid, 0) << "no box showed";
        EXPECT_TRUE(gone) << "the box outlived its program";
        EXPECT_TRUE(busybox::Running().empty());
    }
    unsetenv("KYL_LUA_WATCH_FOLDER");
}

// Where no box can ask: without the box's program (a copy of this program with no helper beside
// it) the program ends at the margin with its line, as without a display, never waiting for
// good; a display that refuses the box (one no server answers) is logged once and tried
// again after each margin, the program not ended, and its run goes on to its question once the
// finalizer is done.
TEST_F(LuaWatch, WhereNoBoxCanAskTheProgramEndsOrAsksAgain)
{
    if (const char* alone = std::getenv("KYL_LUA_WATCH_ALONE")) {
        MyException::ReconfigureLogFile(MyString("%s/watch.log", alone), MyException::INFO);
        if (const char* display = std::getenv("KYL_LUA_WATCH_SHOWN_ON"))
            setenv("DISPLAY", display, 1);
        const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
        Lua::SetRunawayPrompt(&NoteAndStop);
        Lua lua(false);
        const std::string error = ErrorOf(lua, "kept = setmetatable({}, {__gc = function()\n"
                                               "  while not io.open('" + std::string(alone) + "/go') do\n"
                                               "    os.execute('sleep 1')\n"
                                               "  end\n"
                                               "end})\n"
                                               "kept = nil\n"
                                               "collectgarbage()\n"
                                               "while true do end");
        std::_Exit(error.find("script stopped by the user") != std::string::npos && g_questions == 1 ? 0 : 2);
    }
    struct Case {
        const char* what;
        bool copied;
        const char* display;
        const char* told;
    };
    for (const Case& c : {Case{"the box's program missing", true, nullptr, "no box can ask the user ("},
                          Case{"a display that refuses the box", false, ":4242", "the display refused the box"}}) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = DataDir() / (c.copied ? "alone" : "refused");
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
        if (c.copied) {
            const std::filesystem::path copy = folder / "bin" / "LuaWatchTests";
            std::error_code linked;
            std::filesystem::create_hard_link("/proc/self/exe", copy, linked);
            if (linked)
                std::filesystem::copy_file(program, copy);
            program = copy;
        }
        const std::string filter = "--gtest_filter=LuaWatch.WhereNoBoxCanAskTheProgramEndsOrAsksAgain";
        setenv("KYL_LUA_WATCH_ALONE", folder.c_str(), 1);
        if (c.display != nullptr)
            setenv("KYL_LUA_WATCH_SHOWN_ON", c.display, 1);
        const pid_t child = fork();
        if (child == 0) {
            execl(program.c_str(), program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        unsetenv("KYL_LUA_WATCH_ALONE");
        unsetenv("KYL_LUA_WATCH_SHOWN_ON");
        ASSERT_GT(child, 0);
        const std::string log = (folder / "watch.log").string();
        EXPECT_TRUE(AwaitText(log, c.told, seconds(60))) << "not told";
        int status = 0;
        if (c.copied) {
            // Ends by itself, with its line.
            const auto deadline = steady_clock::now() + seconds(10);
            pid_t ended = 0;
            while ((ended = waitpid(child, &status, WNOHANG)) == 0 && steady_clock::now() < deadline)
                std::this_thread::sleep_for(milliseconds(50));
            if (ended == 0) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "the program waits for good";
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
            EXPECT_TRUE(AwaitText(log, "the program stops at once", seconds(1)));
            std::ifstream in(log);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("KylScriptBusyBox"), std::string::npos) << text;
            continue;
        }
        // Past the next try, the program still runs, and the reason was not logged again.
        EXPECT_FALSE(AwaitText(log, "asked again in", LuaWatchdog::kMargin + seconds(3), 2));
        EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the program ended unasked";
        std::ofstream(folder / "go") << "go";
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("the program stops at once"), std::string::npos) << text;
    }
}


// A program function that waits in the system past the bound is the user's wait like script
// code no hook reaches: a read of a FIFO no one writes, a sleep, and a finalizer collected inside
// a program function that loops over a waiting program function (in and out of program functions
// again and again). The box is started within the bound and the margin (and 2 s), Attendre has it
// asked again after another margin, and Quitter ends the program with status 1 and its line. In a
// child, which Quitter ends.
TEST_F(LuaWatch, AProgramFunctionThatWaitsIsAskedAttendreThenQuitter)
{
    const char* inherited = std::getenv("KYL_LUA_WATCH_FOLDER");
    const std::string folder = inherited != nullptr ? inherited : DataDir().string();
    setenv("KYL_LUA_WATCH_FOLDER", folder.c_str(), 1);
    const std::string fifo = folder + "/no-writer";
    const std::string file = folder + "/large.bin";
    if (inherited == nullptr) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::ofstream(file, std::ios::binary) << std::string(1 << 20, 'x');
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::string script;
        const char* where;
    };
    const Case cases[] = {
        {"a read of a FIFO with no writer", "local d = MyFileSystemAccessLoadFile('" + fifo + "')",
         "in a program function"},
        {"a sleep past the bound", "NanoSleep(600000)", "in a program function"},
        {"a finalizer in a program function's step, over a waiting program function",
         "setmetatable({}, {__gc = function() while true do NanoSleep(200) end end})\n"
         "while true do local d = MyFileSystemAccessLoadFile('" + file + "') end",
         "in (a program function|the library's work for a program function)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string started = folder + "/started-" + std::to_string(i);
        AttendreThenQuitter user;
        if (inherited == nullptr)
            user.Start();
        EXPECT_EXIT(
            {
                const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
                Lua lua;
                lua.InsertModule(new WaitModule);
                std::ofstream(started) << steady_clock::now().time_since_epoch().count();
                lua.RunScript(MyString("%s", c.script.c_str()));
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1),
            std::string("Lua : the script Document_.* ms past its time bound where no hook reaches \\(") + c.where +
                "\\), the user chose to quit : the program stops at once");
        if (!user.Join())
            continue;
        std::ifstream in(started);
        steady_clock::rep ticks = 0;
        in >> ticks;
        ASSERT_GT(user.shown.pid, 0) << "no box showed";
        EXPECT_LE(user.shownAt - steady_clock::time_point(steady_clock::duration(ticks)),
                  milliseconds(500) + LuaWatchdog::kMargin + seconds(2));
        user.ExpectAskedAgainAfterAttendre();
    }
    unsetenv("KYL_LUA_WATCH_FOLDER");
}

// The runaway question, which must not come once the user chose to quit: it leaves a file.
std::string g_askedFile;
bool NoteAskedAndStop(const MyString&)
{
    std::ofstream(g_askedFile) << "asked";
    return true;
}

// Quitter ends what the script started, with the program: a command os.execute waits for, a
// pipe's, a shell's child in the background, a job in a session of its own, a double fork's
// orphan, and the commands a finalizer starts in a loop while the program ends. No process of
// theirs runs a second after the program's end, and nothing is asked after Quitter. In a child,
// which Quitter ends.
TEST_F(LuaWatch, QuitterEndsTheChildrenOfTheScript)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool child = std::getenv("KYL_LUA_WATCH_CHILD") != nullptr;
    setenv("KYL_LUA_WATCH_CHILD", "1", 1);
    struct Case {
        const char* what;
        const char* script;
        const char* argument;
    };
    for (const Case& c :
         {Case{"os.execute", "os.execute('sleep 61.25')", "61.25"},
          Case{"io.popen", "local f = io.popen('sleep 61.5') f:read('a')", "61.5"},
          Case{"a shell's child in the background", "os.execute('sleep 61.75 & wait')", "61.75"},
          Case{"a session of its own", "os.execute('setsid sleep 61.8 >/dev/null 2>&1 </dev/null &') os.execute('sleep 70')",
               "61.8"},
          Case{"a double fork", "os.execute('(sleep 61.85 >/dev/null 2>&1 &)') os.execute('sleep 70')", "61.85"},
          Case{"a finalizer's loop while the program ends",
               "setmetatable({}, {__gc = function() while true do os.execute('sleep 61.9 >/dev/null 2>&1 &') "
               "os.execute('sleep 0.05') end end}) collectgarbage()",
               "61.9"}}) {
        SCOPED_TRACE(c.what);
        // The same for the child, which this process starts.
        g_askedFile = "/tmp/kyl-quitter-asked-" + std::to_string(child ? getppid() : getpid());
        if (!child)
            std::remove(g_askedFile.c_str());
        busybox::Answered quit;
        std::thread person;
        if (!child)
            person = std::thread([&] { quit = busybox::Answer({"Alt_L", "q"}, seconds(120)); });
        EXPECT_EXIT(
            {
                const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
                Lua::SetRunawayPrompt(&NoteAskedAndStop);
                Lua lua(false);
                lua.RunScript(MyString("%s", c.script));
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), "the user chose to quit : the program stops at once");
        if (!person.joinable())
            continue;
        person.join();
        EXPECT_GT(quit.pid, 0) << "no box showed";
        EXPECT_FALSE(std::ifstream(g_askedFile).good()) << "asked after Quitter";
        EXPECT_TRUE(scriptprocesses::LeftAfter({c.argument}, seconds(1)).empty()) << "a process of the script left";
    }
    unsetenv("KYL_LUA_WATCH_CHILD");
}

// The standard error stream made a pipe that is full and that no one reads (its reader kept open).
void StandardErrorToAFullPipe()
{
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0)
        std::_Exit(3);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const char chunk[4096] = {};
    while (write(ends[1], chunk, sizeof chunk) > 0) {
    }
    fcntl(ends[1], F_SETFL, 0);
    dup2(ends[1], STDERR_FILENO);
}

// The end that Quitter asks does not wait for what the GUI thread holds: with the standard error
// stream a full pipe that the script is writing to, the program is gone within 2 s of the keys.
TEST_F(LuaWatch, QuitterEndsTheProgramWhileItsStandardErrorIsFull)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool child = std::getenv("KYL_LUA_WATCH_CHILD") != nullptr;
    busybox::Shown shown;
    busybox::Answered quit;
    steady_clock::time_point typed;
    std::thread person;
    if (!child) {
        person = std::thread([&] {
            shown = busybox::Await(seconds(120));
            typed = steady_clock::now();
            quit = busybox::Answer({"Alt_L", "q"}, seconds(10));
        });
    }
    setenv("KYL_LUA_WATCH_CHILD", "1", 1);
    EXPECT_EXIT(
        {
            StandardErrorToAFullPipe();
            const luatest::BoundSetting bound("MaxRunMilliseconds", 500, 5000);
            Lua lua(false);
            lua.RunScript(MyString("io.stderr:write(string.rep('x', 1 << 16))"));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    const steady_clock::time_point ended = steady_clock::now();
    unsetenv("KYL_LUA_WATCH_CHILD");
    if (!person.joinable())
        return;
    person.join();
    ASSERT_GT(shown.pid, 0) << "no box showed";
    EXPECT_EQ(quit.pid, shown.pid);
    EXPECT_LT(ended - typed, seconds(2));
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
// (a look at the memory, the bound passed and the user answered No, in the main state or in a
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
