#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Lua/LuaDefaultScripts.h"
#include "ConfigurableWindow/src/Lua/LuaPool.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "tests/ConfigurableWindow/Lua/LuaTestSupport.h"
#include "Utilities/Callback.h"
#include "Utilities/MyStaticInitialisator.h"

using namespace ConfigurableWindow;

namespace {

using Manager = LuaManager;

class PluginModule : public LuaManager::Module {
public:
    explicit PluginModule(LuaManager& manager) : Module("Plugin", manager, LuaManager::NoResourceModuleId, nullptr) {}
    void Initialise(lua_State* state) override { Export(&Answer, "Answer", "n", "", state); }
    static int Answer(lua_State* state)
    {
        PushInt(state, 42);
        return 1;
    }
};
LuaManager::Module* MakePlugin(LuaManager& manager) { return new PluginModule(manager); }

// Stand-ins: the layer only stores and compares these pointers.
ConfigurableWindow::ConfigurableWindow* FakeWindow(uintptr_t n)
{
    return reinterpret_cast<ConfigurableWindow::ConfigurableWindow*>(n * 16);
}

TEST_F(LuaTest, ThePoolReusesManagersAndNestsRuns)
{
    LuaManager* first = nullptr;
    {
        LuaManager::PoolHelper outer;
        first = &outer.GetManager();
        outer.GetManager().TriggerScript(nullptr, nullptr, nullptr, "kept = 'outer'", Callback<MyString>());
        LuaManager::PoolHelper inner;
        EXPECT_NE(&inner.GetManager(), first);
        EXPECT_EQ(LuaManager::Pool::Get().GetNbManagers(), 2u);
    }
    LuaManager::PoolHelper again;
    EXPECT_EQ(&again.GetManager(), first);
    again.GetManager().TriggerScript(nullptr, nullptr, nullptr, "Log(kept)", Logger());
    EXPECT_EQ(logged, (std::vector<std::string>{"outer"}));
}

TEST_F(LuaTest, AGivenBackManagerKeepsNoContext)
{
    LuaManager* manager = nullptr;
    {
        LuaManager::PoolHelper helper;
        manager = &helper.GetManager();
        helper.GetManager().TriggerScript(FakeWindow(1), nullptr, nullptr, "", Callback<MyString>());
        EXPECT_EQ(helper.GetManager().GetConfigurableWindow(), FakeWindow(1));
    }
    ExpectRaises<MyException>([&] { manager->GetConfigurableWindow(); }, "GetConfigurableWindow",
                              "No configurable window available from context");
    // Without a log receiver Log writes nothing and fails nothing.
    LuaManager::PoolHelper helper;
    helper.GetManager().TriggerScript(nullptr, nullptr, nullptr, "Log('x'); help()", Callback<MyString>());
}

TEST_F(LuaTest, PluginModulesReachOnlyLaterManagers)
{
    LuaManager::PoolHelper existing;
    LuaManager::RegisterModule(&MakePlugin);
    LuaManager::PoolHelper later;
    EXPECT_THROW(
        existing.GetManager().TriggerScript(nullptr, nullptr, nullptr, "r = PluginAnswer()", Callback<MyString>()),
        Lua::ScriptError);
    later.GetManager().TriggerScript(nullptr, nullptr, nullptr, "Log(PluginAnswer())", Logger());
    EXPECT_EQ(logged, (std::vector<std::string>{"42"}));
}

TEST_F(LuaTest, FailuresReachTheCallerUnlessTheAdministratorGoesOn)
{
    EXPECT_THROW(Run("error('boom')"), Lua::ScriptError);
    EXPECT_TRUE(prompts.empty());

    Application::SetAdminMode(true);
    promptAnswer = false;
    Run("error('boom')");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("Erreur d'execution|Une erreur est survenue pendant l'execution du script !\n"
                               "Detail de l'erreur : Lua::RunScript -> ",
                               0),
              0u)
        << prompts[0];
    EXPECT_NE(prompts[0].find(": boom\n\nVoulez-vous arreter le programme ?"), std::string::npos) << prompts[0];
    promptAnswer = true;
    EXPECT_THROW(Run("error('boom')"), Lua::ScriptError);
}

TEST_F(LuaTest, HelpAndLog)
{
    Run("help('Date')");
    EXPECT_EQ(logged.front(), "fonctions disponibles :\n");
    EXPECT_NE(std::find(logged.begin(), logged.end(), "   - date = DateGetToday()\n"), logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "   - date = DateGetNewDate(day, month, year)\n"), logged.end());
    logged.clear();
    Run("help('Nothing')");
    EXPECT_EQ(logged, (std::vector<std::string>{"Le module Nothing n'existe pas !\n"}));
    logged.clear();
    Run("help()");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "Modules disponibles :\n");
    // Sorted, and modules without functions (Buffer, wxSizer, the default one) are not listed.
    EXPECT_TRUE(std::is_sorted(logged.begin() + 1, logged.end()));
    EXPECT_EQ(std::find(logged.begin(), logged.end(), "   - Buffer\n"), logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "   - SearchCriterion\n"), logged.end());

    const struct {
        const char* script;
        const char* error;
    } usages[] = {
        {"help('a', 'b')", "Invalid Usage.\nUsage : help {<module_name>}?"},
        {"help({})", "Invalid Usage.\nUsage : help {<module_name>}?"},
        {"Log()", "Invalid Usage.\nUsage : Log <string>"},
        {"Log(nil)", "Invalid Usage.\nUsage : Log <string>"},
    };
    for (const auto& u : usages)
        EXPECT_EQ(ErrorOf(u.script), u.error) << u.script;
    EXPECT_EQ(ValueOf("r = 12"), "12");
}

TEST_F(LuaTest, RegisteredFunctionsAreSortedWithoutBlanks)
{
    LuaManager::PoolHelper helper;
    const MyArray<MyString> entries = helper.GetManager().GetRegisteredFunctions();
    std::vector<std::string> all;
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        all.push_back(entries.GetElement(i).GetCString());
    EXPECT_NE(std::find(all.begin(), all.end(), "DateGetNewDate(day,month,year)"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "DataAccessSave(access_id,shallforce,{already_in_transaction})"),
              all.end());
    EXPECT_LT(std::find(all.begin(), all.end(), "DataAccessGetId(access_id)"),
              std::find(all.begin(), all.end(), "DateGetToday()"));
    EXPECT_EQ(helper.GetManager().GetUsage("Date", "GetToday"), "date = DateGetToday()");
    EXPECT_EQ(helper.GetManager().GetUsage("RelationPath", "AddRelation"),
              "RelationPathAddRelation(relation_path_id, relation_id, is_forward)");
    ExpectRaises<MyDictionary<MyString, LuaManager::Args_t>::NotFound>(
        [&] { helper.GetManager().GetUsage("Date", "Nothing"); }, "Get", "MyDictionary::Get : element does not exist");
    ExpectRaises<MyDictionary<int32_t, LuaManager::Ressource*>::AlreadyExists>(
        [&] { helper.GetManager().RegisterResource(LuaManager::StringModuleId, nullptr); }, "Insert",
        "MyDictionary::Insert : element already exists");
}

// The argument reads, seen from a script function.
int Probe(lua_State* state)
{
    MyString text("%d %d %d %d %d", LuaArguments::GetInt(state, 1), LuaArguments::GetInt(state, 2),
                  LuaArguments::NotOptBool(state, 3) ? 1 : 0,
                  LuaArguments::InvalidNbArgs(state, MyArray<int>()) ? 1 : 0, LuaArguments::NotInt(state, 1) ? 1 : 0);
    LuaManager::GetManager(state).Log(text);
    return 0;
}
class ProbeModule : public LuaManager::Module {
public:
    explicit ProbeModule(LuaManager& manager) : Module("Probe", manager, LuaManager::NoResourceModuleId, nullptr) {}
    void Initialise(lua_State* state) override { Export(&Probe, "", "", "", state); }
};

TEST_F(LuaTest, ArgumentReads)
{
    LuaManager::RegisterModule([](LuaManager& manager) -> LuaManager::Module* { return new ProbeModule(manager); });
    Run("Probe(2.5, '12')\nProbe(7, 5000000000, true)\nProbe('x', -1, 3)");
    EXPECT_EQ(logged, (std::vector<std::string>{"0 12 0 1 0", "7 705032704 0 1 0", "0 -1 1 1 1"}));
}

TEST_F(LuaTest, HandlesOfDestroyedWindowsAndElementsFail)
{
    LuaManager::PoolHelper helper;
    lua_State* state = helper.GetManager().GetState();
    EXPECT_EQ(ConfigurableWindowModule::PushConfigurableWindow(state, FakeWindow(1)), 0);
    EXPECT_EQ(ConfigurableWindowModule::PushConfigurableWindow(state, FakeWindow(1)), 1);
    EXPECT_EQ(ConfigurableWindowModule::PushConfigurableWindow(state, FakeWindow(2)), 2);
    EXPECT_EQ(ConfigurableWindowModule::GetConfigurableWindow(state, 1), FakeWindow(1));
    ConfigurableWindowModule::Forget(FakeWindow(1));
    ExpectRaises<MyArray<ConfigurableWindow::ConfigurableWindow*>::InvalidParameter>(
        [&] { ConfigurableWindowModule::GetConfigurableWindow(state, 0); }, "GetElement",
        "Invalid id : 0 (object destroyed)");
    EXPECT_EQ(ConfigurableWindowModule::GetConfigurableWindow(state, 2), FakeWindow(2));
    ExpectRaises<MyArray<ConfigurableWindow::ConfigurableWindow*>::InvalidParameter>(
        [&] { ConfigurableWindowModule::GetConfigurableWindow(state, -1); }, "GetElement",
        "Invalid id : -1 (nb_elements : 3)");
    ExpectRaises<MyException>([&] { ConfigurableWindowModule::ResolveConfigurableWindow(state, -1); },
                              "GetConfigurableWindow", "No configurable window available from context");

    auto* element = reinterpret_cast<Element*>(0x40);
    EXPECT_EQ(ElementModule::PushElement(state, element), 0);
    ElementModule::Forget(element);
    EXPECT_THROW(ElementModule::GetElement(state, 0), MyArray<Element*>::InvalidParameter);
    helper.GetManager().ResetInterpreter();
    EXPECT_EQ(ConfigurableWindowModule::PushConfigurableWindow(state, FakeWindow(3)), 0);
}

wxWindow* ResolveParent(ConfigurableWindow::ConfigurableWindow* window, Element*)
{
    return reinterpret_cast<wxWindow*>(window);
}

TEST_F(LuaTest, TheParentFallsBackToTheResolver)
{
    LuaManager::PoolHelper helper;
    LuaManager& manager = helper.GetManager();
    const LuaManager::ParentResolver_t previous = LuaManager::SetParentResolver(&ResolveParent);
    manager.TriggerScript(FakeWindow(5), nullptr, nullptr, "", Callback<MyString>());
    EXPECT_EQ(manager.GetParent(), reinterpret_cast<wxWindow*>(FakeWindow(5)));
    auto* parent = reinterpret_cast<wxWindow*>(0x80);
    manager.TriggerScript(FakeWindow(5), nullptr, parent, "", Callback<MyString>());
    EXPECT_EQ(manager.GetParent(), parent);
    manager.TriggerScript(nullptr, nullptr, nullptr, "", Callback<MyString>());
    EXPECT_EQ(manager.GetParent(), nullptr);
    LuaManager::SetParentResolver(previous);
}

// --- Stored default scripts -------------------------------------------------------------

TEST_F(LuaTest, TheScriptsTableIsMadeOnceAndMasked)
{
    const std::string count = "SELECT COUNT(*) FROM ConfigurableWindowTableType WHERE TableId = -1023";
    EXPECT_EQ(One(count), "0");
    {
        LuaManager::PoolHelper helper;
    }
    EXPECT_EQ(One(count), "1");
    EXPECT_TRUE(TablesConfigurator::IsMaskedTable(LuaDefaultScripts::TABLE_ID));
    EXPECT_EQ(One("SELECT Name || '/' || DisplayOrder || '/' || NbReadOnlyTextTables FROM ConfigurableWindowTableType "
                  "WHERE TableId = -1023"),
              "Scripts Lua/1000/1");
    EXPECT_EQ(One("SELECT TextEntriesLabels_0 || '/' || TextEntriesLabels_1 || '/' || TextEntriesTypes_1 FROM "
                  "ConfigurableWindowTableTypeText WHERE TableId = -1023 AND SubTableId = -1"),
              "Nom/Script/-1");
    MyStaticInitialisator::Reset();
    {
        LuaManager::PoolHelper helper;
    }
    EXPECT_EQ(One(count), "1");
}

TEST_F(LuaTest, StoredScriptsRunInNewManagersAndAgainOnEverySave)
{
    LuaDefaultScripts::CheckAndCreateTables();
    LuaDefaultScripts::StoreScript(DbId(DbId::NEW_ID), "a", "runs = (runs or 0) + 1");
    LuaDefaultScripts::StoreScript(DbId(DbId::NEW_ID), "a", "twin = true");
    ASSERT_EQ(LuaDefaultScripts::GetScripts().GetSize(), 2u);
    {
        LuaManager::PoolHelper first;
        LuaManager::PoolHelper second;  // held, as an open editor holds its manager
        for (LuaManager* manager : {&first.GetManager(), &second.GetManager()}) {
            logged.clear();
            manager->TriggerScript(nullptr, nullptr, nullptr, "Log(runs .. tostring(twin))", Logger());
            EXPECT_EQ(logged, (std::vector<std::string>{"1true"}));
        }
        LuaDefaultScripts::StoreScript(DbId(DbId::NEW_ID), "b", "seen = runs");
        for (LuaManager* manager : {&first.GetManager(), &second.GetManager()}) {
            logged.clear();
            manager->TriggerScript(nullptr, nullptr, nullptr, "Log(runs .. '/' .. seen)", Logger());
            EXPECT_EQ(logged, (std::vector<std::string>{"2/2"}));
        }
    }
    // A reused manager does not run them again by itself.
    EXPECT_EQ(ValueOf("", "runs"), "2");
}

// The record is stored before the scripts run again: a failure is reported, never raised from
// the save that stored it.
TEST_F(LuaTest, AFailingStoredScriptIsReportedAfterTheRecordIsStored)
{
    LuaManager::PoolHelper held;
    LuaDefaultScripts::StoreScript(DbId(DbId::NEW_ID), "bad", "error('stored')");
    EXPECT_EQ(LuaDefaultScripts::GetScripts().GetSize(), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Erreur d'execution|Une erreur est survenue pendant l'execution du script !\n"
                               "Detail de l'erreur : Lua::RunScript -> ",
                               0),
              0u)
        << reports[0];
    EXPECT_NE(reports[0].find("stored"), std::string::npos) << reports[0];
}

TEST_F(LuaTest, ANewManagerWhosePreparationFailsGoesBackToThePool)
{
    {
        LuaManager::PoolHelper helper;
    }
    // Stored while every manager is free: the re-run fails in the existing one (reported).
    LuaDefaultScripts::StoreScript(DbId(DbId::NEW_ID), "bad", "if not allowed then error('prepare') end");
    EXPECT_EQ(reports.size(), 1u);
    LuaManager::PoolHelper holder;  // takes the existing manager
    EXPECT_THROW(LuaManager::PoolHelper(), Lua::ScriptError);
    EXPECT_EQ(LuaManager::Pool::Get().GetNbManagers(), 2u);
    // The failed one is free again and serves the next helper.
    LuaManager::PoolHelper next;
    EXPECT_EQ(&next.GetManager(), &LuaManager::Pool::Get().GetManagerAt(1));
    next.GetManager().TriggerScript(nullptr, nullptr, nullptr, "Log('works')", Logger());
    EXPECT_EQ(logged, (std::vector<std::string>{"works"}));
}

}  // namespace
