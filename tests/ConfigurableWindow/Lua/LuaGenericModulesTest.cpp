/*
 * Calls the program's Lua functions for configurations, files and SQLite databases from short
 * scripts and compares what they return, or the error they raise, with expected text. Eval() is
 * the common path: it runs a script, turns global r or the error into a string, and clears r for
 * the next script. One interpreter serves a whole test, so the order of the scripts matters: an id
 * given by one is used by those after it. The last test lowers the memory bound to make the
 * functions fail midway, then checks that the same interpreter still works.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"

namespace {

class GenericModules : public SQLiteTest {
protected:
    void SetUp() override
    {
        SQLiteTest::SetUp();
        folder = DataDir().string();
        lua = std::make_unique<Lua>();
    }
    void TearDown() override
    {
        // The interpreter goes before the base class cleans up, because its end writes
        // configurations back to files. A test may have reset it already; a second reset does
        // nothing.
        lua.reset();
        SQLiteTest::TearDown();
    }
    // Runs `script` and returns global r as text, or the error without its chunk prefix.
    std::string Eval(const std::string& script)
    {
        try {
            // The script is passed as an argument to "%s", so a percent sign in it is not read as
            // a format.
            lua->RunScript(MyString("%s", script.c_str()));
        } catch (const Lua::ScriptError& error) {
            const std::string text = error.GetDescription().GetCString();
            // Only the text up to the first ": " is cut, which is the chunk name and line; a later
            // one, as in "Usage : [conf_id]", stays. A message without that mark is kept whole.
            const size_t colon = text.find(": ");
            return "error: " + (colon == std::string::npos ? text : text.substr(colon + 2));
        }
        lua_getglobal(lua->GetState(), "r");
        // lua_tostring turns a number into text but gives null for a boolean or nil, hence the
        // second look at the type. The result is read as a C string and so ends at the first zero
        // byte. It is copied before the pop, after which Lua may free it.
        const char* text = lua_tostring(lua->GetState(), -1);
        const std::string value = text != nullptr ? text
                                                  : (lua_isboolean(lua->GetState(), -1)
                                                         ? (lua_toboolean(lua->GetState(), -1) ? "true" : "false")
                                                         : "nil");
        lua_pop(lua->GetState(), 1);
        // A script that sets no r must give "nil" and not the value of the one before, as the call
        // that closes a database relies on.
        lua->RunScript(MyString("r = nil"));
        return value;
    }
    std::string folder;
    std::unique_ptr<Lua> lua;
};

TEST_F(GenericModules, Configurations)
{
    const std::string conf = folder + "/a.conf";
    std::ofstream(conf) << "[S]\nk=abc\nn=12\n";
    const std::string open = "c = ConfigurationManagerOpenConfiguration('" + conf + "', true)\n";
    // The rows run in order. The first two open the same file and get ids 0 and 1, and -1 is the
    // default configuration, so 2 and -2 are the nearest ids that must be refused.
    const struct {
        std::string script;
        std::string expected;
    } cases[] = {
        {open + "r = c", "0"},
        {"r = ConfigurationManagerOpenConfiguration('" + conf + "', true)", "1"},
        {"r = ConfigurationManagerGetDefaultConfiguration()", "-1"},
        {"r = ConfigurationManagerGetDefaultConfiguration(1)",
         "error: Invalid Usage\nUsage : [conf_id] = ConfigurationManagerGetDefaultConfiguration"},
        {"r = ConfigurationManagerReadString(0, 'S', 'k')", "abc"},
        {"r = ConfigurationManagerReadLong(0, 'S', 'n')", "12"},
        {"r = ConfigurationManagerReadLong(0, 'S', 'k')",
         "error: ConfigurationManagerReadLong : parameter is not a long"},
        {"r = ConfigurationManagerReadLong(0, 'S', 'zz')",
         "error: ConfigurationManagerReadLong : parameter does not exist"},
        {"r = ConfigurationManagerReadString(2, 'S', 'k')",
         "error: ConfigurationManagerReadString : Invalid configuration id"},
        {"r = ConfigurationManagerReadString(-2, 'S', 'k')",
         "error: ConfigurationManagerReadString : Invalid configuration id"},
        {"r = ConfigurationManagerKeyExists(0, 'S', 'zz')", "false"},
        {"ConfigurationManagerWriteLong(0, 'T', 'w', 7); r = ConfigurationManagerReadString(0, 'T', 'w')", "7"},
        {"r = ConfigurationManagerReadString(0, 'S')",
         "error: Invalid Usage.\nUsage : [value] = ConfigurationManagerReadString <conf_id> <path> <key>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.script), c.expected) << c.script;
    // Written back when the interpreter goes.
    lua.reset();
    std::ifstream in(conf);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("w=7"), std::string::npos) << content;
}

TEST_F(GenericModules, FileSystem)
{
    std::ofstream(folder + "/empty.txt");
    // The length is given because the literal holds a zero byte, which would otherwise end the
    // string after "ab".
    std::ofstream(folder + "/zero.bin", std::ios::binary) << std::string("ab\0cd", 5);
    // The opening quote is left unclosed here; each row adds the rest of its path and closes it.
    const std::string f = "'" + folder;
    // Later rows check what earlier ones did: zero.bin must still exist after the move that fails,
    // and the copy must exist before it is removed.
    const struct {
        std::string script;
        std::string expected;
    } cases[] = {
        {"r = MyFileSystemAccessLoadFile(" + f + "/empty.txt')", ""},
        {"r = MyFileSystemAccessLoadFile(" + f + "/zero.bin')", "ab"},
        {"r = MyFileSystemAccessIsFile(" + f + "')", "false"},
        {"r = MyFileSystemAccessIsDirectory(" + f + "')", "true"},
        {"r = MyFileSystemAccessGetFileSeparator()", "/"},
        {"MyFileSystemAccessMoveFile(" + f + "/zero.bin', " + f + "/none/x.bin')",
         "error: Unable to copy the file " + folder + "/zero.bin to " + folder + "/none/x.bin"},
        {"r = MyFileSystemAccessIsFile(" + f + "/zero.bin')", "true"},
        {"MyFileSystemAccessCopyFile(" + f + "/zero.bin', " + f + "/copy.bin'); r = MyFileSystemAccessIsFile(" + f +
             "/copy.bin')",
         "true"},
        {"MyFileSystemAccessRemoveFile(" + f + "/copy.bin'); r = MyFileSystemAccessIsFile(" + f + "/copy.bin')",
         "false"},
        {"r = MyFileSystemAccessIsFile()", "error: Invalid Usage.\nUsage : [bool] = MyFileSystemAccessIsFile <path>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.script), c.expected) << c.script;
}

TEST_F(GenericModules, SQLiteDatabases)
{
    const std::string db = folder + "/s.db3";
    const std::string open = "SQLiteDatabaseOpenDatabase('" + db + "')";
    EXPECT_EQ(Eval("r = " + open), "0");
    // Opening the same file again gives a new id, not the one already in use.
    EXPECT_EQ(Eval("r = " + open), "1");
    EXPECT_EQ(Eval("SQLiteDatabaseCloseDatabase(0)"), "nil");
    EXPECT_EQ(Eval("SQLiteDatabaseExecuteQuery(0, 'SELECT 1')"), "error: LuaSQLiteDatabaseModule : Invalid DB_id");
    // The id of the closed database is not given out again: after 0 and 1 the next is 2, though 0
    // is free.
    EXPECT_EQ(Eval("r = " + open), "2");
    // Results and columns count from 0, unlike Lua's own lists. The script writes the row count,
    // then for each row its column count and name=value pairs, so the first row (1, 'x') adds
    // ";2,a=1,bee=x". The name bee shows that the alias is used.
    const std::string query =
        "SQLiteDatabaseExecuteQuery(1, 'CREATE TABLE t (a, b)')\n"
        "SQLiteDatabaseExecuteQuery(1, \"INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z')\")\n"
        "local q = SQLiteDatabaseExecuteQuery(1, 'SELECT a, b AS bee FROM t ORDER BY a')\n"
        "r = q.nb_results\n"
        "for i = 0, q.nb_results - 1 do local row = q.results[i]\n"
        "  r = r .. ';' .. row.nb_columns\n"
        "  for j = 0, row.nb_columns - 1 do r = r .. ',' .. row.columns[j].name .. '=' .. row.columns[j].value end\n"
        "end";
    EXPECT_EQ(Eval(query), "3;2,a=1,bee=x;2,a=2,bee=y;2,a=3,bee=z");
    // A query that matches no row still returns a result table, with a count of 0.
    EXPECT_EQ(Eval("r = SQLiteDatabaseExecuteQuery(1, 'SELECT a FROM t WHERE a > 9').nb_results"), "0");
    // A second interpreter numbers its own databases.
    Lua other;
    other.RunScript(MyString("r = SQLiteDatabaseOpenDatabase('%s')", db.c_str()));
    lua_getglobal(other.GetState(), "r");
    EXPECT_EQ(lua_tointeger(other.GetState(), -1), 0);
}

// A Lua error met while a program function makes its results (the memory stop, a finalizer's
// error from a collection step) ends the script once the function's C++ objects are gone: the
// file's bytes, the query's rows. LeakSanitizer sees what a jump over them would leave.
TEST_F(GenericModules, ErrorsInsideProgramFunctionsLeaveNothingBehind)
{
    const std::string big = folder + "/big.bin";
    // 17 << 20 is 17825792 bytes, more than twice the bound of 8388608 set below.
    std::ofstream(big, std::ios::binary) << std::string(17 << 20, 'b');
    std::ofstream(folder + "/small.txt") << std::string(4096, 's');
    const std::string db = "SQLiteDatabaseOpenDatabase('" + folder + "/rows.db3')\n";
    // In the finalizer case the 100000 loads make the garbage that brings a collection step on
    // inside a call. Level 0 in error('late', 0) leaves out the position, so the expected text
    // holds no path.
    const struct {
        const char* what;
        std::string script;
        std::string expected;
    } cases[] = {
        {"a file past twice the bound", "r = #MyFileSystemAccessLoadFile('" + big + "')",
         "error: script stopped, its memory went past 8388608 bytes"},
        {"rows past twice the bound",
         db + "r = SQLiteDatabaseExecuteQuery(0, \"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
              "LIMIT 100000) SELECT x, 'a text of some length' AS t FROM c\").nb_results",
         "error: script stopped, its memory went past 8388608 bytes"},
        {"a finalizer's error in a collection step",
         "setmetatable({}, {__gc = function() error('late', 0) end})\n"
         "local ok, message = pcall(function() for i = 1, 100000 do MyFileSystemAccessLoadFile('" +
             folder + "/small.txt') end end)\nr = tostring(ok) .. ' ' .. tostring(message)",
         "false error in __gc metamethod (late)"},
    };
    for (const auto& c : cases) {
        // The setting lives for one pass of the loop. The interpreter was created earlier in
        // SetUp, so the bound also takes effect on one that already exists.
        const luatest::BoundSetting bound("MaxMemoryBytes", 8 << 20, 268435456);
        EXPECT_EQ(Eval(c.script), c.expected) << c.what;
#if defined(__SANITIZE_ADDRESS__)
        // Checking after each case ties a leak to the script that made it; this form of the check
        // reports and lets the process go on.
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << c.what;
#endif
    }
    // The interpreter goes on.
    EXPECT_EQ(Eval("r = #MyFileSystemAccessLoadFile('" + folder + "/small.txt')"), "4096");
}

}  // namespace
