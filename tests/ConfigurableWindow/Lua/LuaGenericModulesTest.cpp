#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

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
        lua.reset();
        SQLiteTest::TearDown();
    }
    // Runs `script` and returns global r as text, or the error without its chunk prefix.
    std::string Eval(const std::string& script)
    {
        try {
            lua->RunScript(MyString("%s", script.c_str()));
        } catch (const Lua::ScriptError& error) {
            const std::string text = error.GetDescription().GetCString();
            const size_t colon = text.find(": ");
            return "error: " + (colon == std::string::npos ? text : text.substr(colon + 2));
        }
        lua_getglobal(lua->GetState(), "r");
        const char* text = lua_tostring(lua->GetState(), -1);
        const std::string value = text != nullptr ? text
                                                  : (lua_isboolean(lua->GetState(), -1)
                                                         ? (lua_toboolean(lua->GetState(), -1) ? "true" : "false")
                                                         : "nil");
        lua_pop(lua->GetState(), 1);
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
    std::ofstream(folder + "/zero.bin", std::ios::binary) << std::string("ab\0cd", 5);
    const std::string f = "'" + folder;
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
    EXPECT_EQ(Eval("r = " + open), "1");
    EXPECT_EQ(Eval("SQLiteDatabaseCloseDatabase(0)"), "nil");
    EXPECT_EQ(Eval("SQLiteDatabaseExecuteQuery(0, 'SELECT 1')"), "error: LuaSQLiteDatabaseModule : Invalid DB_id");
    EXPECT_EQ(Eval("r = " + open), "2");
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
    EXPECT_EQ(Eval("r = SQLiteDatabaseExecuteQuery(1, 'SELECT a FROM t WHERE a > 9').nb_results"), "0");
    // A second interpreter numbers its own databases.
    Lua other;
    other.RunScript(MyString("r = SQLiteDatabaseOpenDatabase('%s')", db.c_str()));
    lua_getglobal(other.GetState(), "r");
    EXPECT_EQ(lua_tointeger(other.GetState(), -1), 0);
}

}  // namespace
