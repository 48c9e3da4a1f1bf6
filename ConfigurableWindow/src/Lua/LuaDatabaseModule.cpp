#include "ConfigurableWindow/src/Lua/LuaDatabaseModule.h"

#include "ConfigurableWindow/src/Database/Facades/EngineTransaction.h"
#include "ConfigurableWindow/src/Lua/LuaSearchCriterionModule.h"

namespace ConfigurableWindow {

namespace {

using A = LuaArguments;

int PerformQuery(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotInt(state, 2))
        A::PrintUsage(state, "");
    const MyString statement = A::GetString(state, 1);
    MyArray<MyArray<MyString>>& result = SearchCriterionModule::GetSearchResult(state, A::GetInt(state, 2));
    // Its BEGIN, COMMIT or ROLLBACK is the facades' transaction: what waits for its end
    // follows it.
    const MyArray<MyArray<DataBase::result_t>> rows = EngineTransaction::Execute(statement);
    // Only now: a refused statement leaves the result as it was.
    result.Clear();
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const MyArray<DataBase::result_t>& row = rows.GetElement(i);
        MyArray<MyString> texts(50);
        for (uint32_t j = 0; j < row.GetSize(); ++j)
            texts.AddElement(row.GetElement(j).value);
        result.AddElement(texts);
    }
    return 0;
}

const LuaManager::Module::Export_t kFunctions[] = {
    {"PerformQuery", "", "sql_str, search_result_id", &PerformQuery},
};

}  // namespace

DatabaseModule::DatabaseModule(LuaManager& manager)
    : Module("Database", manager, LuaManager::NoResourceModuleId, nullptr)
{
}

void DatabaseModule::Initialise(lua_State* state) { ExportAll(kFunctions, state); }

}  // namespace ConfigurableWindow
