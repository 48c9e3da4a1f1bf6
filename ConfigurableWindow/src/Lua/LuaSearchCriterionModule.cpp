/*
 * Lets Lua scripts build a database search, run it and read or edit its rows, all through integer
 * handles. A script creates a criterion set and separate criterion values, then ties each value to
 * a field with AddCriterion and asks for output fields with AddResult. PerformSearch stores the
 * rows as a new result list, which the row and entry functions work on. Handles are indexes into
 * the arrays of one resource per Lua state, and relation paths come from the handles of
 * RelationPathModule. C++ code can also lend its own sets and results to a script, so the resource
 * records which objects it has to delete.
 */
#include "ConfigurableWindow/src/Lua/LuaSearchCriterionModule.h"

#include <memory>

#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaRelationModules.h"

namespace ConfigurableWindow {

using A = LuaArguments;

// Deletes just the sets and results marked as owned; the others belong to the C++ code that pushed
// them. The flags are read by index beside the pointers, so the arrays are cleared only after both
// loops. Criteria are held by value and need no delete.
void SearchCriterionModule::Resource::Reset()
{
    for (uint32_t i = 0; i < sets.GetSize(); ++i)
        if (setOwned.GetElement(i))
            delete sets.GetElement(i);
    for (uint32_t i = 0; i < results.GetSize(); ++i)
        if (resultOwned.GetElement(i))
            delete results.GetElement(i);
    sets.Clear();
    setOwned.Clear();
    criteria.Clear();
    results.Clear();
    resultOwned.Clear();
}

SearchCriterionModule::SearchCriterionModule(LuaManager& manager)
    : Module("SearchCriterion", manager, LuaManager::SearchCriterionModuleId, new Resource)
{
}

namespace {

using Resource = SearchCriterionModule::Resource;
using SearchResult_t = SearchCriterionModule::SearchResult_t;

// The cast relies on the constructor having registered a Resource under this same id.
Resource& List(lua_State* state)
{
    return *static_cast<Resource*>(LuaManager::GetResource(LuaManager::SearchCriterionModuleId, state));
}

// Pointer and flag are appended together, because Reset pairs them by index. The handle is the
// index of the new entry: the first set gets 0, the second 1.
int32_t AddSet(lua_State* state, SearchCriterions* set, bool owned)
{
    Resource& list = List(state);
    list.sets.AddElement(set);
    list.setOwned.AddElement(owned);
    return static_cast<int32_t>(list.sets.GetSize()) - 1;
}

// Works as AddSet does, on arrays of its own, so set 0 and result 0 can exist side by side and a
// handle does not tell which sort it is.
int32_t AddResultList(lua_State* state, SearchResult_t* result, bool owned)
{
    Resource& list = List(state);
    list.results.AddElement(result);
    list.resultOwned.AddElement(owned);
    return static_cast<int32_t>(list.results.GetSize()) - 1;
}

// A set or result the list owns from the moment it is appended.
template <class T>
int32_t AddOwned(lua_State* state, std::unique_ptr<T> object, int32_t (*add)(lua_State*, T*, bool))
{
    // The unique_ptr lets go only after the add has returned; an exception raised while appending
    // still deletes the object.
    const int32_t handle = add(state, object.get(), true);
    object.release();
    return handle;
}

// The one SQL literal the search takes for a text operand.
MyString TextOperand(const MyString& text)
{
    // The dialect is chosen when the criterion is made, not when the search runs: PostgreSQL if
    // the database is remote at that moment, else SQLite.
    return text.ToDbSearchString(IsRemoteDatabase() ? POSTGRESQL_STATEMENT : SQLITE_STATEMENT, true, true);
}

// Stores a copy, since the callers pass a local variable that ends with the call.
int32_t AddCriterionValue(lua_State* state, const SearchCriterions::Criterion& criterion)
{
    Resource& list = List(state);
    list.criteria.AddElement(criterion);
    return static_cast<int32_t>(list.criteria.GetSize()) - 1;
}

// For functions that take nothing but integers; those with a text, boolean or table argument make
// their own check. The loop starts at 1 because Lua counts stack positions from 1.
void CheckCount(lua_State* state, int count)
{
    if (A::InvalidNbArgs(state, count))
        A::PrintUsage(state, "");
    for (int i = 1; i <= count; ++i)
        if (A::NotInt(state, i))
            A::PrintUsage(state, "");
}

int InitSearchCriterion(lua_State* state)
{
    CheckCount(state, 1);
    A::PushInt(state, AddOwned(state, std::make_unique<SearchCriterions>(TableId::From(A::GetInt(state, 1))), &AddSet));
    return 1;
}

// Each kind gets its own instance with the constant built in, so scripts ask for the number by
// name and need not write it themselves.
template <int Kind>
int GetCriterionType(lua_State* state)
{
    CheckCount(state, 0);
    A::PushInt(state, Kind);
    return 1;
}

// The flag chooses what argument 2 must be: a Lua table for the array criteria, a text for the
// single ones. TableTexts depends on this check, as it walks position 2 without looking at its
// type.
void CheckKindAndValue(lua_State* state, bool table)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) ||
        (table ? lua_type(state, 2) != LUA_TTABLE : A::NotString(state, 2)))
        A::PrintUsage(state, "");
}

int GetStringCriterion(lua_State* state)
{
    CheckKindAndValue(state, false);
    SearchCriterions::Criterion criterion(A::GetInt(state, 1), TextOperand(A::GetString(state, 2)));
    A::PushInt(state, AddCriterionValue(state, criterion));
    return 1;
}

int GetIdCriterion(lua_State* state)
{
    CheckKindAndValue(state, false);
    // The id goes into its own field instead of the text operand, so it does not pass through
    // TextOperand.
    SearchCriterions::Criterion criterion(A::GetInt(state, 1));
    criterion.Id = IdModule::FromLuaRepresentation(A::GetString(state, 2));
    A::PushInt(state, AddCriterionValue(state, criterion));
    return 1;
}

// The texts of the table's values in traversal order; a value that is neither a string
// nor a number raises the usage error.
MyArray<MyString> TableTexts(lua_State* state)
{
    // Needs the table at stack position 2. The nil is the start key for lua_next, which replaces
    // the key by the next key and value, and at the end removes the key and pushes nothing, so the
    // stack is left as it was found.
    MyArray<MyString> texts(50);
    lua_pushnil(state);
    while (lua_next(state, 2) != 0) {
        if (lua_type(state, -1) != LUA_TSTRING && lua_type(state, -1) != LUA_TNUMBER) {
            // Takes the value and the key off before the error is raised.
            lua_pop(state, 2);
            A::PrintUsage(state, "");
        }
        // A copy converts a number without changing the key lua_next walks by.
        lua_pushvalue(state, -1);
        texts.AddElement(A::GetString(state, -1));
        // Removes the copy and the value but keeps the key. With two arguments the key is at 3,
        // the value at 4 and the copy at 5, so popping 2 leaves the key on top for the next step.
        lua_pop(state, 2);
    }
    return texts;
}

int GetArrayStringCriterion(lua_State* state)
{
    CheckKindAndValue(state, true);
    SearchCriterions::Criterion criterion(A::GetInt(state, 1));
    // All texts are collected before the operands are built, so a bad value in the table ends the
    // call before any criterion is stored. An empty table gives a criterion without values.
    const MyArray<MyString> texts = TableTexts(state);
    for (uint32_t i = 0; i < texts.GetSize(); ++i)
        criterion.Values.AddElement(TextOperand(texts.GetElement(i)));
    A::PushInt(state, AddCriterionValue(state, criterion));
    return 1;
}

int GetArrayIdCriterion(lua_State* state)
{
    CheckKindAndValue(state, true);
    SearchCriterions::Criterion criterion(A::GetInt(state, 1));
    const MyArray<MyString> texts = TableTexts(state);
    // Each id is wrapped in a NormalDbId here, while GetIdCriterion keeps the DbId it has
    // converted.
    for (uint32_t i = 0; i < texts.GetSize(); ++i)
        criterion.Ids.AddElement(NormalDbId(IdModule::FromLuaRepresentation(texts.GetElement(i))));
    A::PushInt(state, AddCriterionValue(state, criterion));
    return 1;
}

// The field description that AddCriterion and AddResult share. The path is held by value, so it
// does not depend on the handle list once it has been read.
struct Field_t {
    RelationPath path;
    TableId table;
    DbStorageType storage;
    SubTableId subTable;
    SubTableIndex index;
};

// Reads arguments 2 to 6, which have the same meaning in both callers; argument 1 is the set in
// each. The caller must have checked the types.
Field_t FieldArguments(lua_State* state)
{
    return Field_t{RelationPathModule::GetRelationPath(state, A::GetInt(state, 2)), TableId::From(A::GetInt(state, 3)),
                   DbStorageType::From(A::GetInt(state, 4)), SubTableId::From(A::GetInt(state, 5)),
                   SubTableIndex::From(static_cast<uint32_t>(A::GetInt(state, 6)))};
}

// Argument 1 is the set, 2 to 6 the field and 7 the criterion. The criterion stays in the list, so
// one handle can be used for several fields or sets.
int AddCriterion(lua_State* state)
{
    CheckCount(state, 7);
    SearchCriterions& set = SearchCriterionModule::GetSearchCriterion(state, A::GetInt(state, 1));
    const Field_t field = FieldArguments(state);
    const SearchCriterions::Criterion& criterion =
        List(state).criteria.GetElement(static_cast<uint32_t>(A::GetInt(state, 7)));
    set.AddCriterion(field.path, field.table, field.storage, field.subTable, field.index, criterion);
    return 0;
}

int AddResult(lua_State* state)
{
    CheckCount(state, 6);
    SearchCriterions& set = SearchCriterionModule::GetSearchCriterion(state, A::GetInt(state, 1));
    const Field_t field = FieldArguments(state);
    A::PushInt64(state, set.AddResult(field.path, field.table, field.storage, field.subTable, field.index));
    return 1;
}

// Starts without rows, for scripts that fill a result themselves: AddSearchResultRow adds an empty
// row and SetSearchResultEntry puts values into it.
int InitSearchResult(lua_State* state)
{
    CheckCount(state, 0);
    A::PushInt(state, AddOwned(state, std::make_unique<SearchResult_t>(50), &AddResultList));
    return 1;
}

int PerformSearch(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotBool(state, 2))
        A::PrintUsage(state, "");
    const SearchCriterions& set = SearchCriterionModule::GetSearchCriterion(state, A::GetInt(state, 1));
    // The rows move to the heap because the handle outlives this call. Each search appends a new
    // result, so running one set twice gives two handles, and a search that raises leaves the list
    // unchanged.
    auto rows = std::make_unique<SearchResult_t>(set.PerformSearch(A::GetBool(state, 2)));
    A::PushInt(state, AddOwned(state, std::move(rows), &AddResultList));
    return 1;
}

SearchResult_t& ResultArgument(lua_State* state)
{
    return SearchCriterionModule::GetSearchResult(state, A::GetInt(state, 1));
}

int GetSearchResultNbColumns(lua_State* state)
{
    CheckCount(state, 1);
    const SearchResult_t& result = ResultArgument(state);
    // The first row stands for all of them, and no rows means 0 columns. Rows can differ in length
    // after edits: with rows of 3 and 4 values the answer is 3.
    A::PushInt64(state, result.GetSize() == 0 ? 0 : result.GetElement(0).GetSize());
    return 1;
}

int GetSearchResultNbRows(lua_State* state)
{
    CheckCount(state, 1);
    A::PushInt64(state, ResultArgument(state).GetSize());
    return 1;
}

// Row and column count from 0, unlike the usual Lua tables, so the last row is the number of rows
// minus 1.
int GetSearchResultEntry(lua_State* state)
{
    CheckCount(state, 3);
    const SearchResult_t& result = ResultArgument(state);
    A::PushString(state, result.GetElement(static_cast<uint32_t>(A::GetInt(state, 2)))
                             .GetElement(static_cast<uint32_t>(A::GetInt(state, 3))));
    return 1;
}

int SetSearchResultEntry(lua_State* state)
{
    if (A::InvalidNbArgs(state, 4) || A::NotInt(state, 1) || A::NotInt(state, 2) || A::NotInt(state, 3) ||
        A::NotString(state, 4))
        A::PrintUsage(state, "");
    const MyString value = A::GetString(state, 4);
    // A reference, so the edit reaches the stored row, and also the caller's own object when the
    // result was pushed from C++.
    MyArray<MyString>& row = ResultArgument(state).GetElement(static_cast<uint32_t>(A::GetInt(state, 2)));
    // With 2 values in the row, column 1 replaces the second one, while column 5 appends at index
    // 2. Filling a new row therefore has to go in column order.
    const int32_t column = A::GetInt(state, 3);
    // Past the end the value is appended, not padded to the column.
    if (column >= static_cast<int32_t>(row.GetSize()))
        row.AddElement(value);
    else
        row.ReplaceElement(value, static_cast<uint32_t>(column));
    return 0;
}

// With 3 rows, row 1 puts an empty row before the old row 1, which becomes row 2; row 3 or higher
// appends it at the end as row 3.
int AddSearchResultRow(lua_State* state)
{
    CheckCount(state, 2);
    SearchResult_t& result = ResultArgument(state);
    const int32_t row = A::GetInt(state, 2);
    if (row >= static_cast<int32_t>(result.GetSize()))
        result.AddElement(MyArray<MyString>(50));
    else
        result.InsertElement(MyArray<MyString>(50), static_cast<uint32_t>(row));
    return 0;
}

int SuppressSearchResultRow(lua_State* state)
{
    CheckCount(state, 2);
    // The rows behind the removed one move up by one, so a script that removes several should go
    // from the last to the first.
    ResultArgument(state).RemoveElement(static_cast<uint32_t>(A::GetInt(state, 2)));
    return 0;
}

int IdToSerachResultRepresentation(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::PrintUsage(state, "");
    A::PushString(state, SearchCriterionModule::ToSearchResultRepresentation(
                             IdModule::FromLuaRepresentation(A::GetString(state, 1))));
    return 1;
}

int IdFromSerachResultRepresentation(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::PrintUsage(state, "");
    // Goes from the text of a result cell to the text form the other Lua functions take as an id.
    A::PushString(state, IdModule::GetLuaRepresentation(SearchCriterions::ExtractID(A::GetString(state, 1))));
    return 1;
}

// Scripts depend on these names exactly as spelled, so renaming a row breaks its callers. The
// argument order in a row must match the stack indexes the function reads.
const LuaManager::Module::Export_t kFunctions[] = {
    {"InitSearchCriterion", "search_criterion_id", "base_table_id", &InitSearchCriterion},
    {"GetCriterionTypeLike", "criterion_type", "", &GetCriterionType<SearchCriterions::Like>},
    {"GetCriterionTypeEquals", "criterion_type", "", &GetCriterionType<SearchCriterions::Equals>},
    {"GetCriterionTypePhonetic", "criterion_type", "", &GetCriterionType<SearchCriterions::Phonetic>},
    {"GetCriterionTypeIdEquals", "criterion_type", "", &GetCriterionType<SearchCriterions::IdEquals>},
    {"GetCriterionTypeIdIn", "criterion_type", "", &GetCriterionType<SearchCriterions::IdIn>},
    {"GetCriterionTypeStringIn", "criterion_type", "", &GetCriterionType<SearchCriterions::StringIn>},
    {"GetCriterionTypeGreater", "criterion_type", "", &GetCriterionType<SearchCriterions::Greater>},
    {"GetCriterionTypeGreaterOrEquals", "criterion_type", "", &GetCriterionType<SearchCriterions::GreaterOrEquals>},
    {"GetCriterionTypeLesser", "criterion_type", "", &GetCriterionType<SearchCriterions::Lesser>},
    {"GetCriterionTypeLesserOrEquals", "criterion_type", "", &GetCriterionType<SearchCriterions::LesserOrEquals>},
    {"GetStringCriterion", "criterion_id", "criterion_type, value", &GetStringCriterion},
    {"GetIdCriterion", "criterion_id", "criterion_type, value", &GetIdCriterion},
    {"GetArrayStringCriterion", "criterion_id", "criterion_type, value", &GetArrayStringCriterion},
    {"GetArrayIdCriterion", "criterion_id", "criterion_type, value", &GetArrayIdCriterion},
    {"AddCriterion", "",
     "search_criterion_id, relation_path_id, table_id, storage_id, sub_table_id, sub_table_index, criterion_id",
     &AddCriterion},
    {"AddResult", "result_id",
     "search_criterion_id, relation_path_id, table_id, storage_id, sub_table_id, sub_table_index", &AddResult},
    {"InitSearchResult", "search_result_id", "", &InitSearchResult},
    {"PerformSearch", "search_result_id", "search_criterion_id, perform_if_empty", &PerformSearch},
    {"GetSearchResultNbColumns", "nb_columns", "search_result_id", &GetSearchResultNbColumns},
    {"GetSearchResultNbRows", "nb_rows", "search_result_id", &GetSearchResultNbRows},
    {"GetSearchResultEntry", "value", "search_result_id, row, column", &GetSearchResultEntry},
    {"SetSearchResultEntry", "", "search_result_id, row, column, value", &SetSearchResultEntry},
    {"AddSearchResultRow", "", "search_result_id, row", &AddSearchResultRow},
    {"SuppressSearchResultRow", "", "search_result_id, row", &SuppressSearchResultRow},
    {"IdToSerachResultRepresentation", "str", "db_id", &IdToSerachResultRepresentation},
    {"IdFromSerachResultRepresentation", "db_id", "str", &IdFromSerachResultRepresentation},
};

}  // namespace

void SearchCriterionModule::Initialise(lua_State* state) { ExportAll(kFunctions, state); }

// The list keeps only the address and never deletes the set: the caller must keep it alive until
// the resource is reset or no script uses the handle any more.
int32_t SearchCriterionModule::PushSearchCriterions(lua_State* state, SearchCriterions& set)
{
    return AddSet(state, &set, false);
}

// The result is lent in the same way, so rows a script adds, changes or removes are changed in the
// caller's object.
int32_t SearchCriterionModule::PushSearchResult(lua_State* state, SearchResult_t& result)
{
    return AddResultList(state, &result, false);
}

// The reference is to the set itself, so it stays valid when later pushes grow the list, but for
// an owned set it ends with Reset.
SearchCriterions& SearchCriterionModule::GetSearchCriterion(lua_State* state, int32_t handle)
{
    return *List(state).sets.GetElement(static_cast<uint32_t>(handle));
}

SearchCriterionModule::SearchResult_t& SearchCriterionModule::GetSearchResult(lua_State* state, int32_t handle)
{
    return *List(state).results.GetElement(static_cast<uint32_t>(handle));
}

// Writes the parts the id has, joined by bars. With backup version 1, client 2, local id 3 and id
// 7, an id with both parts gives 1|2|3|7, one with only the synchronised part 1|2|3, and one with
// only the normal part 7. The number of fields, 4, 3 or 1, tells the forms apart.
MyString SearchCriterionModule::ToSearchResultRepresentation(const DbId& id)
{
    const bool normal = id.HasNormal(), synchronised = id.HasDbSyncFK();
    if (normal && synchronised)
        return MyString("%" PRId64 "|%" PRId64 "|%" PRId32 "|%" PRId32, id.GetBackupVersion(), id.GetClientID(),
                        id.GetLocalId(), id.GetId());
    if (normal)
        return MyString("%" PRId32, id.GetId());
    if (synchronised)
        return MyString("%" PRId64 "|%" PRId64 "|%" PRId32, id.GetBackupVersion(), id.GetClientID(), id.GetLocalId());
    // An id with neither part still gives a text, so the result cell is not left empty.
    return MyString("-2");
}

}  // namespace ConfigurableWindow
