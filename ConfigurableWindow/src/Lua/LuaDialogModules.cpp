/*
 * Lets scripts open the program's target windows and selection dialogs. Lua cannot hold the C++
 * lists these need, so a script first creates empty lists and gets integer handles, fills some of
 * them through the append functions, then passes the handles to the call that opens the window.
 * Lists and windows live in the module's Resource until its Reset. Control can also come back the
 * other way: a window shown as a dialog may call a named script function through OnCallback while
 * it is in use.
 */
#include "ConfigurableWindow/src/Lua/LuaDialogModules.h"

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaRelationModules.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"

namespace ConfigurableWindow {

using A = LuaArguments;

namespace {

// The cast is unchecked. It holds because the TargetWindowModule constructor registers its own
// Resource under this same id; change both together.
TargetWindowModule::Resource& TargetLists(lua_State* state)
{
    return *static_cast<TargetWindowModule::Resource*>(
        LuaManager::GetResource(LuaManager::TargetWindowModuleId, state));
}

SelectionDialogModule::Resource& SelectionLists(lua_State* state)
{
    return *static_cast<SelectionDialogModule::Resource*>(
        LuaManager::GetResource(LuaManager::SelectionDialogModuleId, state));
}

// Checks the count and the kinds: 'n' number, 's' string or number, 'b' boolean.
void CheckKinds(lua_State* state, const char* kinds)
{
    // The length of the string is the number of arguments expected, so "nsn" asks for three and ""
    // for none.
    const int count = static_cast<int>(std::char_traits<char>::length(kinds));
    if (A::InvalidNbArgs(state, count))
        A::WrongCall(state);
    for (int i = 0; i < count; ++i) {
        // Lua counts arguments from 1, the kinds string from 0. A letter other than 'n' or 's' is
        // tested as a boolean.
        const int index = i + 1;
        const bool bad = kinds[i] == 'n' ? A::NotInt(state, index)
                         : kinds[i] == 's' ? A::NotString(state, index)
                                           : A::NotBool(state, index);
        if (bad)
            A::WrongCall(state);
    }
}

// Adds an empty array to the given list and returns its handle to the script. The element type is
// taken from what Get returns; Get(0) stands inside decltype and is not run, so handle 0 need not
// exist. It fits only lists whose elements can be built from a size.
template <class List>
int NewList(lua_State* state, List& list)
{
    CheckKinds(state, "");
    A::PushInt(state, list.Push(typename std::remove_reference_t<decltype(list.Get(0))>(50u)));
    return 1;
}

int InitAdditionalTables(lua_State* state) { return NewList(state, TargetLists(state).additionalTables); }
int InitLinkedTables(lua_State* state) { return NewList(state, TargetLists(state).linkedTables); }
int InitParentTables(lua_State* state) { return NewList(state, TargetLists(state).parentTables); }
int InitDefaultValues(lua_State* state) { return NewList(state, TargetLists(state).defaultValues); }

int AppendAdditionalTable(lua_State* state)
{
    CheckKinds(state, "nsn");
    // Bound by reference, so that the new element goes into the stored list; a copy here would
    // lose it at return.
    auto& list = TargetLists(state).additionalTables.Get(A::GetInt(state, 1));
    list.AddElement(FieldSelector::AdditionalTableInfo_t(A::GetString(state, 2), TableId::From(A::GetInt(state, 3))));
    return 0;
}

int AppendLinkedTable(lua_State* state)
{
    CheckKinds(state, "nnns");
    auto& list = TargetLists(state).linkedTables.Get(A::GetInt(state, 1));
    // The second argument is a handle of the relation path module, not a path. The path itself is
    // put in the entry, not the script's handle.
    const RelationPath path = RelationPathModule::GetRelationPath(state, A::GetInt(state, 2));
    list.AddElement(TableRelation::LinkedTableInfo_t{path, TableId::From(A::GetInt(state, 3)),
                                                     IdModule::FromLuaRepresentation(A::GetString(state, 4))});
    return 0;
}

int AppendParentTable(lua_State* state)
{
    CheckKinds(state, "nns");
    auto& list = TargetLists(state).parentTables.Get(A::GetInt(state, 1));
    list.AddElement(ConfigurableString::ParentTableInfo_t{TableId::From(A::GetInt(state, 2)),
                                                          IdModule::FromLuaRepresentation(A::GetString(state, 3))});
    return 0;
}

int CreateTargetWindow(lua_State* state)
{
    // The seven letters follow the exported argument order: table id, two flags, additional tables
    // handle, dialog flag, view window id, title. The numbers in the GetInt, GetBool and GetString
    // calls below are positions in that order.
    CheckKinds(state, "nbbnbns");
    TargetWindowModule::Resource& lists = TargetLists(state);
    // Taken by value, so the script should append its additional tables before it creates the
    // window.
    const MyArray<FieldSelector::AdditionalTableInfo_t> additional = lists.additionalTables.Get(A::GetInt(state, 4));
    MyArray<ConfigurableStringConfiguration::Entry_t> title(1u);
    title.AddElement(ConfigurableStringConfiguration::Entry_t::OfText(A::GetString(state, 7)));
    const uint32_t type = A::GetBool(state, 5) ? TargetWindow::DIALOG_TYPE : TargetWindow::FRAME_TYPE;
    // The list stores the bare pointer, and Resource::Reset deletes the window.
    auto* target = new TargetWindow(MyString(), TableId::From(A::GetInt(state, 1)), A::GetBool(state, 2),
                                    A::GetBool(state, 3), additional, type, WindowId::From(A::GetInt(state, 6)), title);
    try {
        A::PushInt(state, lists.windows.Push(target));
    } catch (...) {
        delete target;
        throw;
    }
    return 1;
}

using ScriptCallback_t = TargetWindow::AddCallback_t;

// Empty for no name; a name for a target that is no dialog is refused with the log line.
ScriptCallback_t CallbackNamed(lua_State* state, const TargetWindow& target, const MyString& name)
{
    // An empty name is accepted for both window types; the dialog rule below applies only to a
    // real name.
    if (name.Size() == 0)
        return ScriptCallback_t();
    if (target.GetType() != TargetWindow::DIALOG_TYPE) {
        LuaManager::GetManager(state).Log(MyString("%s", "Cannot register callback on non-dialog. Use empty string "
                                                         "for null callback or switch to dialog..."));
        A::PrintUsage(state, "");
    }
    // The Lua state is stored with the name, since OnCallback has no other way to find the
    // interpreter. That state must therefore outlive the window's use of the callback.
    return ScriptCallback_t(&TargetWindowModule::OnCallback, TargetWindowModule::CallbackUserData_t{name, state});
}

int Show(lua_State* state)
{
    CheckKinds(state, "nsnnssnb");
    TargetWindowModule::Resource& lists = TargetLists(state);
    // A reference suffices here: the list holds pointers, so adding other windows does not move
    // this one.
    TargetWindow& target = *lists.windows.Get(A::GetInt(state, 1));
    const DbId displayed = IdModule::FromLuaRepresentation(A::GetString(state, 2));
    // The lists are copied because a callback may run script code during Show, and that code can
    // append to these lists or create new ones. References into the resource could then change or
    // move under the window.
    const MyArray<TableRelation::LinkedTableInfo_t> linked = lists.linkedTables.Get(A::GetInt(state, 3));
    const MyArray<ConfigurableString::ParentTableInfo_t> parents = lists.parentTables.Get(A::GetInt(state, 4));
    const MyString addName = A::GetString(state, 5);
    const MyString suppressName = A::GetString(state, 6);
    const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t> defaults =
        lists.defaultValues.Get(A::GetInt(state, 7));
    const bool forceDefault = A::GetBool(state, 8);
    // Both names are checked before Show, so a refused callback raises its error with no window
    // opened.
    ScriptCallback_t add = CallbackNamed(state, target, addName);
    ScriptCallback_t suppress = CallbackNamed(state, target, suppressName);
    // Starts as the invalid id, which is what the script receives if Show sets no other.
    DbId result(DbId::INVALID_ID);
    const TargetWindow::ShowStatus_t status =
        target.Show(result, LuaManager::GetManager(state).GetParent(), false, displayed, linked, parents,
                    std::move(add), std::move(suppress), defaults, forceDefault);
    // The status is pushed first and the id second, matching the order in which a script assigns
    // the two results.
    A::PushInt(state, static_cast<int32_t>(status));
    A::PushString(state, IdModule::GetLuaRepresentation(result));
    return 2;
}

// One function per status, made from the constant itself, so scripts compare Show's first result
// with a named value and hold no numbers of their own.
template <int32_t Status>
int GetStatus(lua_State* state)
{
    CheckKinds(state, "");
    A::PushInt(state, Status);
    return 1;
}

const LuaManager::Module::Export_t kTargetFunctions[] = {
    {"CreateTargetWindow", "handle",
     "table_id, is_for_search, force_type, additional_tables_id, is_dialog, view_window_id, title",
     &CreateTargetWindow},
    {"Show", "status,result_entry_id",
     "handle, displayed_entry_id, linked_tables_info_id, parent_tables_id, add_callback, suppress_callback, "
     "default_values_id, force_default",
     &Show},
    {"InitAdditionalTables", "additional_tables_id", "", &InitAdditionalTables},
    {"AppendAdditionalTable", "", "additional_tables_id, table_name, table_id", &AppendAdditionalTable},
    {"InitLinkedTables", "linked_tables_id", "", &InitLinkedTables},
    {"AppendLinkedTable", "", "linked_tables_id, relation_path_id, table_id, entry_id", &AppendLinkedTable},
    {"InitParentTables", "parent_tables_id", "", &InitParentTables},
    {"AppendParentTable", "", "parent_tables_id, table_id, table_db_id", &AppendParentTable},
    {"InitDefaultValues", "default_values_id", "", &InitDefaultValues},
    {"GetOkStatus", "status", "", &GetStatus<TargetWindow::STATUS_OK>},
    {"GetCancelStatus", "status", "", &GetStatus<TargetWindow::STATUS_CANCEL>},
    {"GetForwardStatus", "status", "", &GetStatus<TargetWindow::STATUS_FORWARD>},
    {"GetBackwardStatus", "status", "", &GetStatus<TargetWindow::STATUS_BACKWARD>},
};

int InitialiseDefaultSearchParameters(lua_State* state) { return NewList(state, SelectionLists(state).defaultValues); }

int InitialiseFilteringData(lua_State* state)
{
    CheckKinds(state, "");
    // Not made through NewList, because FilteringData is built without a size.
    A::PushInt(state, SelectionLists(state).filters.Push(SelectionDialog::FilteringData()));
    return 1;
}

int PerformSingleSelect(lua_State* state)
{
    CheckKinds(state, "nsbnn");
    const WindowId view = WindowId::From(A::GetInt(state, 1));
    const MyString title = A::GetString(state, 2);
    const bool canDissociate = A::GetBool(state, 3);
    SelectionDialogModule::Resource& lists = SelectionLists(state);
    // Copies again, so the dialog does not depend on the stored lists while it is open.
    const MyArray<SelectionDialog::DefaultSearchValue_t> defaults = lists.defaultValues.Get(A::GetInt(state, 4));
    const SelectionDialog::FilteringData filter = lists.filters.Get(A::GetInt(state, 5));
    MyArray<DbId> selection(50u);
    const bool chosen = SelectionDialog::Select(LuaManager::GetManager(state).GetParent(), view, title, selection,
                                                canDissociate, defaults, filter);
    // The texts are made before the protected call, which leaves only the filling of the table to
    // run inside it.
    MyArray<MyString> ids(selection.GetSize());
    for (uint32_t i = 0; i < selection.GetSize(); ++i)
        ids.AddElement(IdModule::GetLuaRepresentation(selection.GetElement(i)));
    // Pushed before the table, so it is the first result. The table follows in every case and is
    // empty when nothing was selected.
    A::PushBool(state, chosen);
    Lua::Protected(state, [&ids](lua_State* inner) {
        // Keys start at 0, not at Lua's usual 1. Two ids land at 0 and 1, where the # operator
        // gives 1 and ipairs skips the first, so scripts must read from index 0.
        lua_createtable(inner, 0, static_cast<int>(ids.GetSize()));
        for (uint32_t i = 0; i < ids.GetSize(); ++i) {
            lua_pushstring(inner, ids.GetElement(i).GetCString());
            // After the push the string is on top and the table just below it, hence -2. The call
            // pops the string, which leaves the table on top for the next turn and, at the end, as
            // the second result.
            lua_rawseti(inner, -2, static_cast<lua_Integer>(i));
        }
    });
    return 2;
}

const LuaManager::Module::Export_t kSelectionFunctions[] = {
    {"InitialiseDefaultSearchParameters", "search_param_id", "", &InitialiseDefaultSearchParameters,
     "Invalid Usage.\nUsage : [search_param_id] = SelectionDialogInitialiseDefaultSearchParameters"},
    {"InitialiseFilteringData", "filtering_data_id", "", &InitialiseFilteringData,
     "Invalid Usage.\nUsage : [filtering_data_id] = SelectionDialogInitialiseFilteringData"},
    {"PerformSingleSelect", "success, id_array",
     "window_id, title, can_dissociate, default_values_id, filtering_data_id", &PerformSingleSelect,
     "Invalid Usage.\nUsage : [success], [id_array] = SelectionDialogPerformSingleSelect <window_id> <title> "
     "<can_dissociate> <default_values_id> <filtering_data_id>"},
};

}  // namespace

// The windows are deleted while the list still holds their pointers, for after windows.Reset()
// nothing here could reach them. Handles a script kept from before no longer name them.
void TargetWindowModule::Resource::Reset()
{
    MyArray<TargetWindow*>& targets = windows.Items();
    for (uint32_t i = 0; i < targets.GetSize(); ++i)
        delete targets.GetElement(i);
    windows.Reset();
    additionalTables.Reset();
    linkedTables.Reset();
    parentTables.Reset();
    defaultValues.Reset();
}

TargetWindowModule::TargetWindowModule(LuaManager& manager)
    : Module("TargetWindow", manager, LuaManager::TargetWindowModuleId, new Resource)
{
}

void TargetWindowModule::Initialise(lua_State* state) { ExportAll(kTargetFunctions, state); }

namespace {

// Holds references only, so it must not outlive the OnCallback call that builds it on its stack.
struct CallbackCall_t {
    const ConfigurableWindowDataHandler::AddCallbackData_t& data;
    const TargetWindowModule::CallbackUserData_t& userData;
};

// The name and arguments of the callback, pushed inside the protected call like its lookup
// (an environment may refuse undefined globals) and its run.
int PushCallback(lua_State* state)
{
    const auto& call = *static_cast<const CallbackCall_t*>(lua_touserdata(state, 1));
    // The call data is read first, since clearing the stack removes the userdata from it. What
    // remains afterwards is just the three values pushed below.
    lua_settop(state, 0);
    A::PushString(state, call.userData.functionName);
    A::PushString(state, IdModule::GetLuaRepresentation(call.data.entryId));
    // A callback without a handler passes on a null window.
    ConfigurableWindow* window =
        call.data.handler != nullptr ? call.data.handler->GetHandledConfigurationWindow() : nullptr;
    A::PushInt(state, ConfigurableWindowModule::PushConfigurableWindow(state, window));
    // The function name plus its two arguments. For a callback named "OnAdd" the script function
    // is called as OnAdd(entry_id, window_handle).
    return 3;
}

}  // namespace

// A script error ends here: it is written to the manager's log under the callback's name and is
// not passed on to the window that made the call. Values returned by the script function are not
// used.
void TargetWindowModule::OnCallback(const ConfigurableWindowDataHandler::AddCallbackData_t& data,
                                    const CallbackUserData_t& userData)
{
    CallbackCall_t call{data, userData};
    MyString message;
    if (Lua::CallGlobal(userData.state, &PushCallback, &call, message) != LUA_OK)
        LuaManager::GetManager(userData.state)
            .Log(MyString("Callback %s : %s\n", userData.functionName.GetCString(), message.GetCString()));
}

// SelectionLists looks up this id and casts to this Resource type, so the two must stay in step.
SelectionDialogModule::SelectionDialogModule(LuaManager& manager)
    : Module("SelectionDialog", manager, LuaManager::SelectionDialogModuleId, new Resource)
{
}

void SelectionDialogModule::Initialise(lua_State* state) { ExportAll(kSelectionFunctions, state); }

}  // namespace ConfigurableWindow
