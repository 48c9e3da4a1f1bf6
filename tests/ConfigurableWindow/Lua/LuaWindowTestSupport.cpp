/*
 * Runs Lua scripts in the tests' window world and turns each run into an Outcome whose log and
 * error a test compares with expected text. SetUp prepares the scripting and the backup identity
 * before it starts the world, and TearDown takes these down in reverse. Script borrows a manager
 * from the pool and gathers log lines through a callback, and ExpectCases drives it over a table.
 * InsideModal is separate: it hands queued steps to modal dialogs as they open.
 */
#include "tests/ConfigurableWindow/Lua/LuaWindowTestSupport.h"

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/WindowScripting.h"
#include "tests/ConfigurableWindow/Element/FormulaTestSupport.h"

namespace luawindowtest {

namespace {

// "ProbeEvaluate(formula)": the text of a formula evaluated without a window.
int Evaluate(lua_State* state)
{
    const MyString text = LuaArguments::GetString(state, 1);
    CW::MathFormula formula{Buffer()};
    const CW::MathFormulaParser parser(text);
    const CW::MathFormulaParser::VariableTable_t variables(7, 1.0f);
    const auto value = parser.EvaluateExpression(variables, nullptr, FormulaTestSupport::NoHelper(), formula);
    LuaArguments::PushString(state, value.text);
    // Tells Lua that one value, the text just pushed, is the call's result.
    return 1;
}

class ProbeModule : public CW::LuaManager::Module {
public:
    explicit ProbeModule(CW::LuaManager& manager) : Module("Probe", manager, CW::LuaManager::NoResourceModuleId, nullptr)
    {
    }
    void Initialise(lua_State* state) override { Export(&Evaluate, "Evaluate", "text", "formula", state); }
};

CW::LuaManager::Module* MakeProbe(CW::LuaManager& manager) { return new ProbeModule(manager); }

}  // namespace

std::string Outcome::Joined() const
{
    std::string all;
    for (const std::string& line : log)
        all += line;
    return all;
}

void LuaWindowTest::SetUp()
{
    FacadeTest::SetUp();
    // The pool is made afresh for every test: the probe joins each new one.
    CW::InstallWindowScripting();
    CW::LuaManager::RegisterModule(&MakeProbe);
    // As a synchronisation gives it: every definition row made from now on carries it.
    TulvoSynchronize::Instance().CheckSyncInfo(MyString("Cabinet"), Int64(kWideBackupVersion), Int64(42));
    UseRemoteDatabase = 0;
    Application::SetAdminMode(false);
    // Last, so that the rows the world makes carry the identity set above.
    StartWorld();
}

void LuaWindowTest::TearDown()
{
    StopWorld();
    FacadeTest::TearDown();
}

Outcome LuaWindowTest::Script(const std::string& script, CW::ConfigurableWindow* window, CW::Element* element)
{
    // Declared outside the try, so lines logged before an error are still returned.
    Outcome outcome;
    auto log = [](const MyString& text, std::vector<std::string>*& lines) { lines->push_back(text.GetCString()); };
    try {
        CW::LuaManager::PoolHelper pooled;
        // The script goes in as an argument of "%s": a percent sign inside it is not read as a
        // format.
        pooled.GetManager().TriggerScript(window, element, nullptr, MyString("%s", script.c_str()),
                                          Callback<MyString>(+log, &outcome.log));
    } catch (const Lua::ScriptError& error) {
        // "path:line: message": the message.
        const std::string text = error.GetDescription().GetCString();
        // In "probe:3: bad: x" the first ": " follows the 3, which leaves "bad: x".
        const size_t colon = text.find(": ");
        outcome.error = colon == std::string::npos ? text : text.substr(colon + 2);
    } catch (const MyException& error) {
        outcome.error = error.GetDescription().GetCString();
    }
    return outcome;
}

void LuaWindowTest::ExpectCases(const std::vector<Case>& cases, CW::ConfigurableWindow* window, CW::Element* element)
{
    for (const Case& c : cases) {
        const Outcome outcome = Script(c.script, window, element);
        EXPECT_EQ(outcome.Joined(), c.log) << c.script;
        EXPECT_EQ(outcome.error, c.error) << c.script;
    }
}

int32_t LuaWindowTest::EntryIdOf(const DbId& guiEntryRow)
{
    return ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK(guiEntryRow).GetLocalId();
}

int InsideModal::Enter(wxDialog* dialog)
{
    if (next < steps.size()) {
        // The index moves on before the step runs, so a dialog opened from inside a step takes the
        // following one. CallAfter delays the step until the dialog's own event loop is running.
        std::function<void(wxDialog*)> step = steps[next++];
        dialog->CallAfter([step, dialog] { step(dialog); });
    }
    // wxID_NONE lets the dialog be shown as usual, also when no step is left for it.
    return wxID_NONE;
}

}  // namespace luawindowtest
