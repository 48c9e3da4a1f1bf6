// The window scripting, in one run, on a local cache "Tulvo.db3" made by the packaged creation
// script. Needs a display (xvfb-run).
// - FormulaLua: the formula lua(...) of a 20-line script, evaluated 10,000 times, beside
//   BareLoadAndCall: luaL_loadbufferx and lua_pcall of the same text on a bare state;
// - TableIsHandledFromLua: 100,000 ConfigurableWindowTableIsHandled from a Lua loop on a
//   window whose data handler handles 20 tables (a main table and 19 tables it links to), beside
//   TableIsHandledFromCpp: the same ConfigurableWindow::TableIsHandled calls from C++;
// - InfoGetAllTables on 500 registered tables (reported, no counterpart).
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaParser.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/Lua/WindowScripting.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "bench/BenchSupport.h"
#include "bench/LuaBenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

#ifndef KYL_TULVO_SCHEMA_SCRIPT
#error "KYL_TULVO_SCHEMA_SCRIPT must name the packaged creation script"
#endif

namespace {

using namespace ConfigurableWindow;

constexpr int kHandledTables = 20;
constexpr int kRegisteredTables = 500;
constexpr int kCalls = 100000;


// A configurable window on the main table whose data handler is made directly (no view).
class HandlingWindow : public ConfigurableWindow::ConfigurableWindow {
public:
    explicit HandlingWindow(ConfigurableWindowDataHandlerHelper* helper) : helper(helper) {}
    ConfigurableWindowDataHandlerHelper* GetDataHandlerHelper() const override { return helper; }

private:
    ConfigurableWindowDataHandlerHelper* helper;
};

class Setting {
public:
    static Setting& Get()
    {
        if (!instance)
            instance.reset(new Setting);
        return *instance;
    }
    // Before the process's static objects go: the window tells the script handle lists.
    static void Release() { instance.reset(); }
    ConfigurableWindow::ConfigurableWindow& Window() { return *window; }
    const TableId& LastLinked() const { return lastLinked; }
    const RelationPath& LastPath() const { return lastPath; }
    uint32_t HandledCount() const { return handledCount; }

private:
    Setting() : folders("lua-window-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (folders.DataDir() / "Tulvo.db3").string());
        InstallWindowScripting();
        const ConfiguredTableTypes::Layout layout{{0, 1}, {0, 0}, {0, 0}, {0, 0}};
        const std::vector<ConfiguredTableTypes::Field> fields{
            {Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}};
        for (int t = 1; t <= kRegisteredTables; ++t)
            ConfiguredTableTypes::Store(t, ("Table " + std::to_string(t)).c_str(), layout, fields);
        // Each record of the main table links to one record of each of the 19 others.
        for (int t = 2; t <= kHandledTables; ++t)
            TableRelation::AddDependency(TableRelation::Dependency_t{
                MyString("lien %d", t), MyString("retour %d", t), RelationId::Zero(), DbId(DbId::NEW_ID),
                TableRelation::OneToZeroOrOne, TableId::From(t), TableId::From(1)});
        handler = std::make_unique<ConfigurableWindowDataHandler>(
            TableId::From(1), DbId(DbId::NEW_ID), false, MyArray<TableRelation::LinkedTableInfo_t>(), nullptr,
            Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
            Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
            MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>());
        helper = std::make_unique<ConfigurableWindowDataHandlerHelper>(*handler, RelationPath(), TableId::From(1),
                                                                       false);
        window = std::make_unique<HandlingWindow>(helper.get());
        // The last linked table and the path the handler reaches it by.
        const MyArray<TableRelation::TableInfo_t>& linked = handler->GetLinkedTablesInfo().tables;
        for (uint32_t i = 0; i < linked.GetSize(); ++i)
            if (linked.GetElement(i).table == TableId::From(kHandledTables)) {
                lastLinked = linked.GetElement(i).table;
                lastPath = linked.GetElement(i).path;
            }
        handledCount = handler->GetHandledTables().GetSize();
    }

    static inline std::unique_ptr<Setting> instance;
    BenchFolders folders;
    std::unique_ptr<ConfigurableWindowDataHandler> handler;
    std::unique_ptr<ConfigurableWindowDataHandlerHelper> helper;
    std::unique_ptr<HandlingWindow> window;
    TableId lastLinked = Configuration::INVALID_TABLE_ID;
    RelationPath lastPath;
    uint32_t handledCount = 0;
};

void FormulaLua(benchmark::State& state)
{
    Setting::Get();
    const MathFormulaParser parser(MyString("lua(\"%s\")", luabench::kTwentyLineScript));
    const MathFormulaParser::VariableTable_t variables(7, 1.0f);
    MathFormula formula{Buffer()};
    alignas(16) static unsigned char noHelper[16];
    auto& helper = *reinterpret_cast<ConfigurableWindowDataHandlerHelper*>(noHelper);
    for (auto _ : state) {
        const MathFormulaParser::VariableValue_t value = parser.EvaluateExpression(variables, nullptr, helper, formula);
        if (value.type != MathFormulaParser::VariableValue_t::TEXT)
            state.SkipWithError("lua failed");
    }
}
BENCHMARK(FormulaLua)->Iterations(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK(luabench::BareLoadAndCall)->Name("BareLoadAndCall")->Iterations(10000)->Unit(benchmark::kMicrosecond);

void TableIsHandledFromLua(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    if (setting.HandledCount() != kHandledTables || setting.LastPath().GetNbElements() != 1 ||
        !setting.Window().TableIsHandled(setting.LastPath(), setting.LastLinked())) {
        state.SkipWithError("the window does not handle its 20 tables");
        return;
    }
    LuaManager::PoolHelper pooled;
    // The last linked table through its relation from the main table.
    const RelationPathStep_t& step = setting.LastPath().GetElement(0);
    const MyString script(
        "local p = RelationPathGetEmpty()\n"
        "RelationPathAddRelation(p, %d, %s)\n"
        "local n = 0\nfor i = 1, %d do\n  if ConfigurableWindowTableIsHandled(-1, p, %d) then n = n + 1 end\nend\n"
        "if n ~= %d then error('not handled') end",
        step.relationId.Val(), step.direction ? "true" : "false", kCalls, setting.LastLinked().Val(), kCalls);
    for (auto _ : state)
        pooled.GetManager().TriggerScript(&setting.Window(), nullptr, nullptr, script, Callback<MyString>());
}
BENCHMARK(TableIsHandledFromLua)->Unit(benchmark::kMillisecond);

void TableIsHandledFromCpp(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    const RelationPath path = setting.LastPath();
    for (auto _ : state) {
        int n = 0;
        for (int i = 0; i < kCalls; ++i)
            n += setting.Window().TableIsHandled(path, setting.LastLinked()) ? 1 : 0;
        if (n != kCalls)
            state.SkipWithError("not handled");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(TableIsHandledFromCpp)->Unit(benchmark::kMillisecond);

void InfoGetAllTables(benchmark::State& state)
{
    Setting::Get();
    LuaManager::PoolHelper pooled;
    size_t lines = 0;
    const Callback<MyString> count(+[](const MyString&, size_t*& counted) { ++*counted; }, &lines);
    for (auto _ : state) {
        lines = 0;
        pooled.GetManager().TriggerScript(nullptr, nullptr, nullptr, MyString("InfoGetAllTables()"), count);
        if (lines < kRegisteredTables + 1)
            state.SkipWithError("tables missing");
    }
}
BENCHMARK(InfoGetAllTables)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv, &Setting::Release); }
