#pragma once

#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"

namespace ConfigurableWindow {

// Searches behind handles ("SearchCriterion", module 10): criteria sets, criteria (values)
// and search results. Sets and results a script creates belong to the list and die at its
// reset; those the program pushes are never deleted here, and a script's changes to a
// pushed result reach the program's array.
class SearchCriterionModule : public LuaManager::Module {
public:
    using SearchResult_t = MyArray<MyArray<MyString>>;

    class Resource : public LuaManager::Ressource {
    public:
        void Reset() override;

        MyArray<SearchCriterions*> sets = MyArray<SearchCriterions*>(50);
        MyArray<bool> setOwned = MyArray<bool>(50);
        MyArray<SearchCriterions::Criterion> criteria = MyArray<SearchCriterions::Criterion>(50);
        MyArray<SearchResult_t*> results = MyArray<SearchResult_t*>(50);
        MyArray<bool> resultOwned = MyArray<bool>(50);
    };

    explicit SearchCriterionModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    static int32_t PushSearchCriterions(lua_State* state, SearchCriterions& set);
    static int32_t PushSearchResult(lua_State* state, SearchResult_t& result);
    static SearchCriterions& GetSearchCriterion(lua_State* state, int32_t handle);
    static SearchResult_t& GetSearchResult(lua_State* state, int32_t handle);

    // The text with which search results carry `id`: "bv|cid|ceid|localId", "localId",
    // "bv|cid|ceid" or "-2", every number whole (64-bit backup version and client id).
    static MyString ToSearchResultRepresentation(const DbId& id);
};

}  // namespace ConfigurableWindow
