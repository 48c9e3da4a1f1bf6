#include "tests/ConfigurableWindow/Lua/LuaTestSupport.h"

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Lua/Lua.h"

using namespace ConfigurableWindow;

void LuaTest::SetUp()
{
    FacadeTest::SetUp();
    Application::SetAdminMode(false);
    LuaManager::SetErrorPrompt(&LuaTest::Prompt);
    LuaManager::SetFailureReport(&LuaTest::Report);
    // These lists are static, so entries from an earlier test would otherwise still be there.
    prompts.clear();
    reports.clear();
    promptAnswer = false;
}

void LuaTest::TearDown()
{
    // The handlers are set on the manager class and would stay in place for later tests.
    LuaManager::SetErrorPrompt(nullptr);
    LuaManager::SetFailureReport(nullptr);
    Application::SetAdminMode(false);
    FacadeTest::TearDown();
}

bool LuaTest::Prompt(const MyString& caption, const MyString& text)
{
    prompts.push_back(std::string(caption.GetCString()) + "|" + text.GetCString());
    return promptAnswer;
}

void LuaTest::Report(wxWindow*, const MyString& caption, const MyString& text)
{
    reports.push_back(std::string(caption.GetCString()) + "|" + text.GetCString());
}

void LuaTest::Run(const std::string& script, ConfigurableWindow::ConfigurableWindow* window, Element* element)
{
    LuaManager::PoolHelper helper;
    // Passed through "%s" so that a percent sign in the script is not read as a format.
    helper.GetManager().TriggerScript(window, element, nullptr, MyString("%s", script.c_str()), Logger());
}

std::string LuaTest::ErrorOf(const std::string& script)
{
    try {
        Run(script);
    } catch (const Lua::ScriptError& error) {
        const std::string text = error.GetDescription().GetCString();
        // "@path:line: message": drop the chunk and line.
        const size_t colon = text.find(": ");
        // "@a:3: Usage : x" becomes "Usage : x"; only the first ": " is cut at.
        return colon == std::string::npos ? text : text.substr(colon + 2);
    }
    return "no error";
}

std::string LuaTest::ValueOf(const std::string& script, const std::string& name)
{
    logged.clear();
    Run(script + "\nLog(tostring(" + name + "))");
    return logged.empty() ? "" : logged.back();
}
