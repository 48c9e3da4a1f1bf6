#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaChildProcesses.h"
#include "Utilities/Platform/ChildGroup.h"
#include "Utilities/Platform/EmbeddedResources.h"
#include "Utilities/Platform/ProcessTree.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"
#include "tests/ConfigurableWindow/Lua/LuaChunkAnswer.h"
#include "tests/ConfigurableWindow/Lua/ScriptProcesses.h"
#include "tests/ConfigurableWindow/Lua/TerminalSession.h"
#include "tests/Utilities/SwapAtOpen.h"
#include "tests/Utilities/wxWidgets/FreshProcess.h"


namespace {

using namespace std::chrono;

// The script a re-run of this program runs in its pseudo-terminal (see ScriptRunner).
const char kRunnerScript[] = "KYL_LUA_RUNNER_SCRIPT";

class ChildProcesses : public SQLiteTest {
protected:
    // `body` sets `out`; run by Lua::RunScript here and by stock lua5.3 (as a child of this
    // process, with its signal dispositions): {ours, theirs}.
    static std::pair<std::string, std::string> OursAndStocks(const std::string& body)
    {
        const std::string file = TemporaryFile("commands.lua");
        std::ofstream(file) << luatest::kShowResults << "\n" << body;
        std::string ours;
        try {
            Lua lua(false);
            lua.RunScript(MyString("dofile('%s')", file.c_str()));
            ours = luatest::Global(lua.GetState(), "out");
        } catch (const MyException& error) {
            ADD_FAILURE() << file << ": " << error.GetDescription().GetCString();
        }
        const std::string command = "lua5.3 -e \"dofile('" + file + "') io.write(out)\"";
        FILE* stock = popen(command.c_str(), "r");
        std::string theirs;
        if (stock != nullptr) {
            char piece[4096];
            for (size_t read; (read = std::fread(piece, 1, sizeof piece, stock)) > 0;)
                theirs.append(piece, read);
            pclose(stock);
        }
        return {ours, theirs};
    }

    static std::string TemporaryFile(const std::string& name)
    {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/kyl-children-" +
               std::to_string(getpid()) + "-" + name;
    }
};

// A field of the kernel's sum of the process's mappings (kB): "Private_Dirty" the memory it
// wrote that no other process shares, "Rss" all it has in memory; -1 when it is gone.
long MemoryKb(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

std::string CommandLine(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return text;
}

// The return values of os.execute, io.popen and a pipe's close, as stock Lua's on the C
// library's system, popen and pclose, with SIGPIPE at its default and ignored (as the program
// runs it); the commands' signal mask and ignored signals as those give them. A pipe into a
// command that ended is written to only where SIGPIPE is ignored: at its default it ends stock
// Lua and this test alike.
TEST_F(ChildProcesses, CommandsAnswerAsStockLuas)
{
    struct Case {
        const char* what;
        const char* body;
        bool writesIntoEnded;
    };
    const Case cases[] = {
        {"a shell is there", "out = show(os.execute())", false},
        {"exit 0", "out = show(os.execute('exit 0'))", false},
        {"exit 3", "out = show(os.execute('exit 3'))", false},
        {"exit 255", "out = show(os.execute('exit 255'))", false},
        {"SIGTERM", "out = show(os.execute('kill -TERM $$'))", false},
        {"SIGKILL", "out = show(os.execute('kill -KILL $$'))", false},
        {"no such command", "out = show(os.execute('no-such-command-anywhere 2>/dev/null'))", false},
        {"a pipeline of yes", "out = show(os.execute('yes | head -n 1 >/dev/null'))", false},
        {"a job left in the background", "out = show(os.execute('sleep 0.3 >/dev/null 2>&1 &'))", false},
        {"signals of a command",
         "local f = io.popen('grep -E \"^Sig(Blk|Ign)\" /proc/self/status') out = show(f:read('a'), f:close())", false},
        {"signals of a system command",
         "local file = os.tmpname() os.execute('grep -E \"^Sig(Blk|Ign)\" /proc/self/status > ' .. file) "
         "local f = io.open(file) out = show(f:read('a')) f:close() os.remove(file)",
         false},
        {"read", "local f = io.popen('echo hi; exit 5') out = show(f:read('a'), f:close())", false},
        {"read, killed", "local f = io.popen('kill -TERM $$') out = show(f:read('a'), f:close())", false},
        {"read, a job keeps the pipe",
         "local f = io.popen('(sleep 0.3; echo late) & echo early') out = show(f:read('a'), f:close())", false},
        {"read, closed early", "local f = io.popen('yes') out = show(f:read('l'), f:close())", false},
        {"write", "local f = io.popen('cat >/dev/null', 'w') out = show(f:write('x'), f:close())", false},
        {"write, exit 7", "local f = io.popen('cat >/dev/null; exit 7', 'w') f:write('x') out = show(f:close())", false},
        {"write after exit 6",
         "local f = io.popen('exit 6', 'w') os.execute('sleep 0.2') f:write('x') out = show(f:close())", true},
        {"write after exit 0",
         "local f = io.popen('exit 0', 'w') os.execute('sleep 0.2') f:write('x') out = show(f:close())", true},
        {"a large write after exit 0",
         "local f = io.popen('exit 0', 'w') os.execute('sleep 0.2') out = show(f:write(string.rep('x', 1 << 17)), "
         "f:close())",
         true},
        {"a wrong mode", "out = show(pcall(io.popen, 'true', 'rw'))", false},
        {"closed twice", "local f = io.popen('true') f:close() out = show(io.type(f), pcall(f.close, f))", false},
        {"a handle", "local f = io.popen('true') out = show(io.type(f)) f:close()", false},
    };
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
        struct sigaction pipe = {};
        pipe.sa_handler = ignored ? SIG_IGN : SIG_DFL;
        struct sigaction before = {};
        sigaction(SIGPIPE, &pipe, &before);
        for (const Case& c : cases) {
            if (c.writesIntoEnded && !ignored)
                continue;
            SCOPED_TRACE(c.what);
            const auto [ours, theirs] = OursAndStocks(c.body);
            EXPECT_FALSE(theirs.empty());
            EXPECT_EQ(ours, theirs);
        }
        sigaction(SIGPIPE, &before, nullptr);
    }
}

// A script that held 256 MB and dropped them after its first command: no process it started
// (a command waited for, a pipe's, a job left in the background, their guards) holds more than a
// few MB of private memory, however much the script held or holds.
TEST_F(ChildProcesses, NoProcessOfTheScriptHoldsTheProgramsMemory)
{
    const luatest::BoundSetting memory("MaxMemoryBytes", 1 << 30, 268435456);
    const luatest::BoundSetting time("MaxRunMilliseconds", 120000, 5000);
    Lua lua(false);
    lua.RunScript(MyString("big = {} for i = 1, 64 do big[i] = string.rep(string.char(64 + i), 4 << 20) end\n"
                           "os.execute('sleep 64.25 >/dev/null 2>&1 &')\n"
                           "big = nil collectgarbage()\n"
                           "again = {} for i = 1, 32 do again[i] = string.rep(string.char(32 + i), 4 << 20) end\n"
                           "pipe = io.popen('sleep 64.5')"));
    // The pipe's command starts a moment after its guard.
    std::vector<pid_t> started;
    size_t sleeps = 0;
    for (const auto deadline = steady_clock::now() + seconds(10); sleeps < 2 && steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(milliseconds(50));
        started = Platform::ProcessesBelow(getpid(), false);
        sleeps = 0;
        for (const pid_t pid : started)
            sleeps += CommandLine(pid).rfind("sleep ", 0) == 0 ? 1 : 0;
    }
    // Each sleep, and the guard of the commands.
    EXPECT_EQ(sleeps, 2u);
    EXPECT_GE(started.size(), 3u);
    for (const pid_t pid : started) {
        SCOPED_TRACE(CommandLine(pid));
        // A few MB; an instrumented build's guard holds its checker's tables (under 3 MB).
        EXPECT_LT(MemoryKb(pid, "Private_Dirty"), 8 * 1024);
        // Nor does any share what the script held: a copy of the program would, until the
        // program gave those pages back (an instrumented build keeps what was freed a while).
        EXPECT_LT(MemoryKb(pid, "Rss"), 64 * 1024);
    }
    for (const pid_t pid : started)
        if (CommandLine(pid).rfind("sleep ", 0) == 0)
            kill(pid, SIGKILL);
    lua.RunScript(MyString("again = nil pipe:close()"));
}

// Runs the script of kRunnerScript on Lua::RunScript in a re-run of this program, for the
// pseudo-terminal's cases, then ends the commands as the program's end does: skipped otherwise.
TEST_F(ChildProcesses, ScriptRunner)
{
    const char* script = std::getenv(kRunnerScript);
    if (script == nullptr)
        GTEST_SKIP() << "run only as the program of a pseudo-terminal";
    {
        Lua lua(false);
        lua.RunScript(MyString("%s", script));
        // As the program's exit: the commands end before the states close.
        Platform::EndChildGroup();
    }
    std::fflush(stdout);
    std::_Exit(0);
}

// `argv` in a terminal's session, `typed` typed once `ready` shows (and its command had half a
// second to start), its output read until "after" shows or 10 s passed: the output.
std::string RunInTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                          const std::string& ready, const std::string& typed)
{
    TerminalSession session(argv, environment);
    EXPECT_TRUE(session.Started());
    if (session.ReadUntil(ready, seconds(10))) {
        std::this_thread::sleep_for(milliseconds(500));
        EXPECT_TRUE(session.Type(typed));
        session.ReadUntil("after", seconds(10));
    }
    return session.Output();
}

// Started from a terminal, a command reads the terminal and gets its Ctrl+C as under stock Lua:
// `read` answers what was typed; the interrupted sleep answers nil, "signal", 2 at once and the
// script goes on.
TEST_F(ChildProcesses, CommandsReadTheTerminalAndTakeItsInterruptAsStockLuas)
{
    struct Case {
        const char* what;
        const char* script;
        const char* typed;
        const char* wanted;
    };
    const Case cases[] = {
        {"the terminal read", "print('ready') print(os.execute('read x < /dev/tty && test \"$x\" = typed')) print('after')",
         "typed\n", "true\texit\t0"},
        {"Ctrl+C", "print('ready') print(os.execute('sleep 8')) print('after')", "\x03", "nil\tsignal\t2"},
    };
    const std::string self = "/proc/self/exe";
    char program[4096] = {};
    ASSERT_GT(readlink(self.c_str(), program, sizeof program - 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stock = RunInTerminal({"/usr/bin/lua5.3", "-e", c.script}, {}, "ready\r\n", c.typed);
        const auto started = steady_clock::now();
        const std::string ours =
            RunInTerminal({program, "--gtest_filter=ChildProcesses.ScriptRunner"},
                          {std::string(kRunnerScript) + "=" + c.script}, "ready\r\n", c.typed);
        EXPECT_LT(steady_clock::now() - started, seconds(7)) << ours;
        EXPECT_NE(stock.find(c.wanted), std::string::npos) << stock;
        EXPECT_NE(ours.find(c.wanted), std::string::npos) << ours;
        EXPECT_NE(ours.find("after"), std::string::npos) << ours;
    }
}

// The parent of `pid` (its /proc stat), -1 when it is gone.
pid_t ParentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')');
    if (name == std::string::npos)
        return -1;
    char state = 0;
    int parent = -1;
    return std::sscanf(text.c_str() + name + 1, " %c %d", &state, &parent) == 2 ? parent : -1;
}

// The guard of a command killed (SIGKILL) while the command runs: os.execute and a pipe's close
// answer that the command was lost, at once, and nothing the command started is left 2 s after
// the program's end, whether the script closed the pipe or held it to the end. The guard's
// keeper killed instead ends the command at once. Both killed at once: the commands' control
// group ends what they leave (where the system lets the program make one).
TEST_F(ChildProcesses, ACommandWhoseGuardIsKilledIsLostAndEndedWithTheProgram)
{
    enum Killed { Guard, Keeper, Both };
    struct Case {
        const char* what;
        const char* script;
        const char* sleep;    // the length of the command's sleep, which finds it
        Killed killed;
        const char* answer;   // what the script prints once the guard is gone; null: nothing
        bool noGroup = false; // run where no commands' group can be made (its hierarchy covered)
    };
    const Case cases[] = {
        {"os.execute", "print('ready') print(os.execute('sleep 31.25; echo x')) print('after')", "31.25", Guard,
         "nil\tcommand lost"},
        {"a pipe closed", "f = io.popen('sleep 32.5; echo x') print('ready') io.read() print(f:close()) print('after')",
         "32.5", Guard, "nil\tcommand lost"},
        {"a pipe held to the end",
         "f = io.popen('sleep 33.75; echo x') print('ready') io.read() print('after') io.read()", "33.75", Guard,
         nullptr},
        {"os.execute, the keeper killed", "print('ready') print(os.execute('sleep 34.25; echo x')) print('after')",
         "34.25", Keeper, "nil\tsignal\t15"},
        // The hangup the terminal sends as its session's leader ends ignored, as it would be for a
        // program started without a terminal.
        {"os.execute, both killed",
         "print('ready') print(os.execute(\"trap '' HUP; sleep 35.5; echo x\")) print('after')", "35.5", Both,
         "nil\tcommand lost"},
        {"a pipe closed, both killed",
         "f = io.popen(\"trap '' HUP; sleep 36.5; echo x\") print('ready') io.read() print(f:close()) print('after')",
         "36.5", Both, "nil\tcommand lost"},
        {"a pipe held to the end, both killed",
         "f = io.popen(\"trap '' HUP; sleep 36.75; echo x\") print('ready') io.read() print('after') io.read()",
         "36.75", Both, nullptr},
        // A read waiting for the command returns at once, as os.execute does.
        {"a pipe read, both killed",
         "f = io.popen(\"trap '' HUP; sleep 37.75; echo x\") print('ready') print(f:read('a')) print(f:close()) "
         "print('after')",
         "37.75", Both, "nil\tNo child processes\t10\r\nnil\tcommand lost: its guard ended before it (what it started "},
        // Where no group can be made, what the command left runs on, and the script is told so.
        {"os.execute, both killed, no group",
         "print('ready') print(os.execute(\"trap '' HUP; sleep 38.25; echo x\")) print('after')", "38.25", Both,
         "nil\tcommand lost", true},
        {"a pipe read, both killed, no group",
         "f = io.popen(\"trap '' HUP; sleep 38.5; echo x\") print('ready') print(f:read('a')) print(f:close()) "
         "print('after')",
         "38.5", Both, "nil\tNo child processes\t10\r\nnil\tcommand lost", true},
        {"a job left in the background, both killed",
         "os.execute(\"trap '' HUP; sleep 37.25 &\") print('ready') io.read() print('after') io.read()", "37.25", Both,
         nullptr},
    };
    char program[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
    // The cgroup v2 hierarchy, covered by an empty file system in a mount namespace of the
    // program's own for the cases without a group.
    std::string hierarchy;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        const size_t separator = line.find(" - cgroup2 ");
        char point[4096] = {};
        if (separator != std::string::npos && std::sscanf(line.c_str(), "%*s %*s %*s %*s %4095s", point) == 1)
            hierarchy = point;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {program, "--gtest_filter=ChildProcesses.ScriptRunner"};
        if (c.noGroup && !hierarchy.empty())
            argv.insert(argv.begin(), {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                       "mount -t tmpfs none \"$1\" && shift && exec \"$@\"", "sh", hierarchy});
        TerminalSession session(argv, {std::string(kRunnerScript) + "=" + c.script});
        ASSERT_TRUE(session.Started());
        ASSERT_TRUE(session.ReadUntil("ready\r\n", seconds(20))) << session.Output();
        // The guard: the sleep's shell's parent, or the sleep's once its shell ended.
        std::vector<pid_t> sleeps;
        for (const auto deadline = steady_clock::now() + seconds(10);
             (sleeps = scriptprocesses::WithArgument(c.sleep)).empty() && steady_clock::now() < deadline;)
            std::this_thread::sleep_for(milliseconds(20));
        ASSERT_EQ(sleeps.size(), 1u);
        pid_t guard = ParentOf(sleeps.front());
        if (CommandLine(guard).find(LuaChildProcesses::kGuardProgram) == std::string::npos)
            guard = ParentOf(guard);
        ASSERT_GT(guard, 1);
        ASSERT_NE(CommandLine(guard).find(LuaChildProcesses::kGuardProgram), std::string::npos) << CommandLine(guard);
        const pid_t keeper = ParentOf(guard);
        ASSERT_NE(CommandLine(keeper).find(LuaChildProcesses::kGuardProgram), std::string::npos) << CommandLine(keeper);
        std::ifstream groupOf("/proc/" + std::to_string(sleeps.front()) + "/cgroup");
        const std::string group((std::istreambuf_iterator<char>(groupOf)), std::istreambuf_iterator<char>());
        const bool grouped = group.find("/kyl-commands-") != std::string::npos;
        if (c.noGroup) {
            EXPECT_FALSE(grouped) << group;
        }
        const auto killed = steady_clock::now();
        // Both at once: the keeper stopped first never sees the guard's end.
        if (c.killed == Both) {
            ASSERT_EQ(kill(keeper, SIGSTOP), 0);
        }
        if (c.killed != Keeper) {
            ASSERT_EQ(kill(guard, SIGKILL), 0);
        }
        if (c.killed != Guard) {
            ASSERT_EQ(kill(keeper, SIGKILL), 0);
        }
        EXPECT_TRUE(session.Type("\n"));
        EXPECT_TRUE(session.ReadUntil("after\r\n", seconds(10))) << session.Output();
        EXPECT_LT(steady_clock::now() - killed, seconds(5));
        if (c.answer != nullptr) {
            EXPECT_NE(session.Output().find(c.answer), std::string::npos) << session.Output();
            // Both killed, what the command started is ended only by the commands' group, where
            // the system let the program make one; elsewhere the script is told it may run on.
            if (c.killed == Both) {
                const char* told = grouped ? "(what it started was ended)" : "(what it started may still run)";
                EXPECT_NE(session.Output().find(told), std::string::npos) << session.Output();
            }
        }
        if (c.answer == nullptr) {
            // The pipe still held: with both guard processes gone, the command runs on below no
            // guard until the program ends.
            if (c.killed == Both) {
                EXPECT_EQ(scriptprocesses::WithArgument(c.sleep).size(), 1u);
            }
            EXPECT_TRUE(session.Type("\n"));
        }
        EXPECT_TRUE(session.Ended(seconds(10)));
        // Without a group nothing ends what both guard processes left: it runs on, as the
        // script was told (and is ended here).
        const std::vector<std::string> left = scriptprocesses::LeftAfter({c.sleep}, seconds(c.noGroup ? 0 : 2));
        if (c.noGroup)
            EXPECT_EQ(left.size(), 1u);
        else
            for (const std::string& argument : left)
                ADD_FAILURE() << "a process with " << argument << " was left";
    }
}

// An open pipe holds one descriptor of the program, as stock Lua's popen does: 64 pipes open at
// once add 64, and closing them gives them back.
TEST_F(ChildProcesses, AnOpenPipeHoldsOneDescriptor)
{
    const auto open = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    Lua lua(false);
    // The guard's socket, there from the first command on.
    lua.RunScript(MyString("os.execute('true')"));
    const auto before = open();
    lua.RunScript(MyString("pipes = {} for i = 1, 64 do pipes[i] = assert(io.popen('true')) end"));
    EXPECT_EQ(open() - before, 64);
    lua.RunScript(MyString("for i = 1, 64 do assert(pipes[i]:close()) end pipes = nil"));
    EXPECT_EQ(open(), before);
}

// 300 jobs left in the background at once: once they ended, no process the scripts started is
// left unreaped (none waits as a zombie), and only the guard and its keeper stay.
TEST_F(ChildProcesses, ManyJobsAtOnceLeaveNothingUnreaped)
{
    Lua lua(false);
    lua.RunScript(MyString("for i = 1, 300 do os.execute('sleep 1.125 >/dev/null 2>&1 &') end"));
    EXPECT_TRUE(scriptprocesses::LeftAfter({"1.125"}, seconds(30)).empty());
    size_t below = 0;
    size_t running = 0;
    for (const auto deadline = steady_clock::now() + seconds(5); steady_clock::now() < deadline;) {
        below = Platform::ProcessesBelow(getpid(), true).size();
        running = Platform::ProcessesBelow(getpid(), false).size();
        if (below == running && running <= 2)
            break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_EQ(below - running, 0u) << "processes waiting to be reaped";
    EXPECT_LE(running, 2u);
}

// A guard that cannot be run (missing, not executable) makes every command answer why, as the
// C library's errors read: a copy of this program beside a folder of helper programs that lacks
// it or holds it without the right to run it.
TEST_F(ChildProcesses, ACommandWithoutItsGuardAnswersWhy)
{
    struct Case {
        const char* what;
        bool present;
        const char* wanted;
    };
    const Case cases[] = {
        {"missing", false, "nil\tNo such file or directory\t2"},
        {"not executable", true, "nil\tPermission denied\t13"},
    };
    char program[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
    // The helper programs' folder, as the program finds it from its own.
    const std::string folder(program, std::string(program).rfind('/'));
    const std::string late = LateLibrary::Folder();
    ASSERT_EQ(late.rfind(folder + "/", 0), 0u) << late;
    const std::string fromProgram = late.substr(folder.size() + 1);
    const std::string guard = late + "/" + LuaChildProcesses::kGuardProgram;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = TemporaryFile(std::string("guardless-") + (c.present ? "1" : "0"));
        const std::string copyFolder = root + "/programs";
        const std::string lateFolder = copyFolder + "/" + fromProgram;
        ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + copyFolder + "' '" + lateFolder + "' && cp '" +
                               program + "' '" + copyFolder + "/runner'")
                                  .c_str()),
                  0);
        if (c.present) {
            ASSERT_EQ(std::system(("cp '" + guard + "' '" + lateFolder + "/' && chmod 0644 '" + lateFolder + "/" +
                                   LuaChildProcesses::kGuardProgram + "'")
                                      .c_str()),
                      0);
        }
        const std::string command = std::string(kRunnerScript) + "=\"print(os.execute('true'))\" '" + copyFolder +
                                    "/runner' --gtest_filter=ChildProcesses.ScriptRunner 2>&1";
        FILE* run = popen(command.c_str(), "r");
        ASSERT_NE(run, nullptr);
        std::string output;
        char piece[4096];
        for (size_t got; (got = std::fread(piece, 1, sizeof piece, run)) > 0;)
            output.append(piece, got);
        pclose(run);
        EXPECT_NE(output.find(c.wanted), std::string::npos) << output;
        std::system(("rm -rf '" + root + "'").c_str());
    }
}

// The guard is started from the file its stamp was read from: another build's guard put under
// the name once the file is first opened never runs a command (the shell's parent is the guard
// started). In a fresh process, where no guard runs yet, which runs this case again from its
// start: the names hold no process id, so that the files it makes are those removed here.
TEST_F(ChildProcesses, AGuardReplacedAfterItsCheckIsNotStarted)
{
    namespace fs = std::filesystem;
    const fs::path late = LateLibrary::Folder();
    const fs::path checked = late / "KylGuardChecked";
    const fs::path other = late / "KylGuardReplacement";
    const fs::path answer = TemporaryFile("guard-inode");
    for (const fs::path& copy : {checked, other})
        fs::copy_file(late / LuaChildProcesses::kGuardProgram, copy, fs::copy_options::overwrite_existing);
    const std::string otherStamp = "Tulvo 2020-01-01T00:00:00Z 0123456789abcdef";
    ASSERT_TRUE(Platform::WriteModuleResource(other.string(), Platform::kResourceTypeRawData, KYL_LATE_STAMP_RESOURCE,
                                              reinterpret_cast<const uint8_t*>(otherStamp.data()), otherStamp.size()));
    struct stat status {};
    ASSERT_EQ(::stat(checked.c_str(), &status), 0);
    const ino_t checkedFile = status.st_ino;
    bool watching = false;
    {
        // Whether this system gives fanotify's permission events at all.
        const testfiles::SwapAtOpen probe(checked, other, 1000);
        watching = probe.Watching();
    }
    if (watching) {
        KYL_EXPECT_IN_FRESH_PROCESS({
            wxString error;
            Platform::ProgramFile guard;
            {
                testfiles::SwapAtOpen swap(checked, other, 1);
                guard = LateLibrary::HelperProgram(checked.filename().c_str(), error);
            }
            ASSERT_TRUE(guard.Ok()) << error.utf8_string();
            const std::string command = "stat -L -c %i /proc/$PPID/exe > '" + answer.string() + "'";
            EXPECT_EQ(Platform::RunGuardedShell(guard, command.c_str()), 0);
            std::ifstream in(answer);
            ino_t ran = 0;
            in >> ran;
            EXPECT_EQ(ran, checkedFile) << "the guard started is not the one checked";
            Platform::EndChildGroup(Platform::kChildGraceMilliseconds);
        });
    }
    std::error_code ignored;
    fs::remove(checked, ignored);
    fs::remove(other, ignored);
    fs::remove(answer, ignored);
    if (!watching)
        GTEST_SKIP() << "no fanotify permission events here";
}

}  // namespace
