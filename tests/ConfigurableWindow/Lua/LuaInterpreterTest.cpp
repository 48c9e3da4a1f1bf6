#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaArguments.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

std::vector<std::string> g_events;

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
    std::string m_name;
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
    static std::string Global(Lua& lua, const char* name)
    {
        lua_getglobal(lua.GetState(), name);
        const char* text = lua_tostring(lua.GetState(), -1);
        std::string value = text != nullptr ? text : "nil";
        lua_pop(lua.GetState(), 1);
        return value;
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
    EXPECT_NE(ErrorOf(lua, "dofile('" + binary + "')").find("binary chunk"), std::string::npos);
    EXPECT_THROW(lua.RunScript(MyFileSystemAccess::GetFileName(MyString("%s", binary.c_str()))), Lua::ScriptError);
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
