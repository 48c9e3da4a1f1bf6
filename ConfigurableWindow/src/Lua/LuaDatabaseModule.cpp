#include "ConfigurableWindow/src/Lua/LuaDatabaseModule.h"

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/EngineTransaction.h"
#include "ConfigurableWindow/src/Database/UserStop.h"
#include "ConfigurableWindow/src/Lua/LuaSearchCriterionModule.h"
#include "Utilities/MyString.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

using A = LuaArguments;

// What a script is told of its query's failure, in the words the program's boxes use.
MyString QueryFailureText(const DataBase::Failure& failure)
{
    if (UserStop::Ended(failure))
        return TranslatedString("La requete a ete interrompue a votre demande");
    MyString text("%s : %s", TranslatedString("La requete a echoue").GetCString(),
                  TranslatedString(DataBase::Failure::WordsFor(failure.GetKind()).cause).GetCString());
    if (!failure.GetReason().IsEmpty())
        text.Append("\n%s", failure.GetReason().GetCString());
    return text;
}

int PerformQuery(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotInt(state, 2))
        A::PrintUsage(state, "");
    const MyString statement = A::GetString(state, 1);
    MyArray<MyArray<MyString>>& result = SearchCriterionModule::GetSearchResult(state, A::GetInt(state, 2));
    // Its BEGIN, COMMIT or ROLLBACK is the facades' transaction: what waits for its end
    // follows it.
    MyArray<MyArray<DataBase::result_t>> rows;
    try {
        rows = EngineTransaction::Execute(statement);
    } catch (const DataBase::Failure& failure) {
        // The script's own failure, which it may catch with pcall; the log has the whole text.
        A::Fail(QueryFailureText(failure));
    }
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
