/*
 * Implements the script functions for windows, elements and HTML window elements, and exports them
 * through three tables. A function first checks the count and types of its arguments, then
 * resolves handles to objects, makes one call on the object and pushes its results, whose number
 * it returns to Lua. Objects a script may use further go back as handles in the list of their own
 * module. Functions that can find nothing push a flag and a handle, with -1 for the handle when
 * the flag is false.
 */
#include "ConfigurableWindow/src/Lua/LuaWindowModules.h"

#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/HtmlWindowElement.h"
#include "ConfigurableWindow/src/Lua/LuaDataAccessModule.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaRelationModules.h"
#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

using A = LuaArguments;

namespace {

// Reads argument 1 without checking it, so a caller must have tested its type before. A negative
// number gives the run's own window.
ConfigurableWindow* WindowArgument(lua_State* state)
{
    return ConfigurableWindowModule::ResolveConfigurableWindow(state, A::GetInt(state, 1));
}

// The three-number calls (handle, relation-path handle, table id): checks them and hands the
// window, the path and the table to `call`.
template <class Call>
int WithWindowPathAndTable(lua_State* state, Call call)
{
    // The count is tested first, then each type, and only afterwards is an argument read. The path
    // is resolved after the window, so a call with two bad handles reports the window's.
    if (A::InvalidNbArgs(state, 3) || A::NotInt(state, 1) || A::NotInt(state, 2) || A::NotInt(state, 3))
        A::PrintUsage(state, "");
    ConfigurableWindow* window = WindowArgument(state);
    const RelationPath& path = RelationPathModule::GetRelationPath(state, A::GetInt(state, 2));
    return call(*window, path, TableId::From(A::GetInt(state, 3)));
}

// Takes no argument and looks nothing up: -1 is the handle that ResolveConfigurableWindow turns
// into the run's window each time it is used.
int GetParentHandler(lua_State* state)
{
    if (A::InvalidNbArgs(state, 0))
        A::PrintUsage(state, "");
    A::PushInt(state, -1);
    return 1;
}

int TableIsHandled(lua_State* state)
{
    return WithWindowPathAndTable(state, [state](ConfigurableWindow& window, const RelationPath& path, TableId table) {
        A::PushBool(state, window.TableIsHandled(path, table));
        return 1;
    });
}

int TableIsCurrentlyAvailable(lua_State* state)
{
    return WithWindowPathAndTable(state, [state](ConfigurableWindow& window, const RelationPath& path, TableId table) {
        A::PushBool(state, window.TableIsCurrentlyAvailable(path, table));
        return 1;
    });
}

int GetDataHandler(lua_State* state)
{
    return WithWindowPathAndTable(state, [state](ConfigurableWindow& window, const RelationPath& path, TableId table) {
        // The accessor is put in the data access module's handle list, and the script receives its
        // number there; the other path-and-table calls push a plain truth value.
        A::PushInt(state, DataAccessModule::PushDataAccessHandler(state, window.GetDataAccessor(path, table)));
        return 1;
    });
}

// The window's answer: false when it refused, so that a script never goes on as if saved.
int Save(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotBool(state, 2))
        A::PrintUsage(state, "");
    A::PushBool(state, WindowArgument(state)->Save(A::GetBool(state, 2)));
    return 1;
}

int Remove(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::PrintUsage(state, "");
    WindowArgument(state)->Remove();
    return 0;
}

int EnsureExists(lua_State* state)
{
    return WithWindowPathAndTable(state, [state](ConfigurableWindow& window, const RelationPath& path, TableId table) {
        A::PushBool(state, window.EnsuresExists(path, table, false));
        return 1;
    });
}

// Backup version and client id are read whole: they are 64-bit, and scripts get them as
// whole integers from the listings and the id texts.
int GetChildElementById(lua_State* state)
{
    if (A::InvalidNbArgs(state, 5))
        A::PrintUsage(state, "");
    // The types are tested one by one after the count, so the reads below find five integers.
    for (int index = 1; index <= 5; ++index)
        if (A::NotInt(state, index))
            A::PrintUsage(state, "");
    ConfigurableWindow* window = WindowArgument(state);
    const auto kind = static_cast<Element::Type_t>(static_cast<uint32_t>(A::GetInt(state, 2)));
    // Arguments 3, 4 and 5 are the backup version, the client id and the last number of the
    // identity. Only the first two are read as 64-bit; the leading three values of the identity
    // are fixed.
    const DbId id(false, 0, 0, A::GetInt64(state, 3), A::GetInt64(state, 4), A::GetInt(state, 5));
    // A window may have no selected-entry window; the search is then skipped and the script gets
    // false and -1, the same answer as for an element that is not found.
    SelectedEntryWindow* root = window->GetSelectedEntryWindow();
    Element* found = root != nullptr ? static_cast<Element*>(root)->GetElementById(kind, id) : nullptr;
    A::PushBool(state, found != nullptr);
    // Both results are pushed in either case, flag first, so that a script can always take two
    // values. An element enters the handle list only when it was found.
    A::PushInt(state, found != nullptr ? ElementModule::PushElement(state, found) : -1);
    return 2;
}

int TriggerEditDataId(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotString(state, 2))
        A::PrintUsage(state, "");
    ConfigurableWindow* window = WindowArgument(state);
    // The callbacks receive a single id, rebuilt from its Lua text. Nothing is written into the
    // buffer here.
    ConfigurableWindow::EditData_t data{MyArray<DbId>(1u), Buffer(100u)};
    data.ids.AddElement(IdModule::FromLuaRepresentation(A::GetString(state, 2)));
    window->TriggerEditCallbacks(data);
    return 0;
}

// Each row holds the script name, the names of the results, the names of the arguments and the
// function. The two name texts must follow the function: "handler, shall_force" stands for the two
// arguments that Save checks, and "success, element_id" for the two values that
// GetChildElementById returns.
const LuaManager::Module::Export_t kWindowFunctions[] = {
    {"GetParentHandler", "handler", "", &GetParentHandler},
    {"TableIsHandled", "is_handled", "handler, relation_path_id, table_id", &TableIsHandled},
    {"TableIsCurrentlyAvailable", "is_available", "handler, relation_path_id, table_id", &TableIsCurrentlyAvailable},
    {"GetDataHandler", "accessor_id", "handler, relation_path_id, table_id", &GetDataHandler},
    {"Save", "saved", "handler, shall_force", &Save},
    {"Remove", "", "handler", &Remove},
    {"EnsureExists", "exists", "handler, relation_path_id, table_id", &EnsureExists},
    {"GetChildElementById", "success, element_id", "handler, element_type, element_BV, element_CID, element_CEID",
     &GetChildElementById},
    {"TriggerEditDataId", "", "handler, id", &TriggerEditDataId},
};

// Insists on exactly one argument, so it serves only functions whose sole argument is the element.
// SetHtml takes two and checks them itself.
Element* ElementArgument(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::PrintUsage(state, "");
    return ElementModule::GetElement(state, A::GetInt(state, 1));
}

// Shared ending of the two window functions: pushes the flag and then the toolkit window's handle,
// and returns the 2 that Lua expects as the number of results.
int PushWindow(lua_State* state, wxWindow* window)
{
    A::PushBool(state, window != nullptr);
    A::PushInt(state, window != nullptr ? wxWindowModule::PushwxWindow(state, window) : -1);
    return 2;
}

int GetWindowForParent(lua_State* state) { return PushWindow(state, ElementArgument(state)->GetWindowPtrForParent()); }

int GetWindowForChild(lua_State* state) { return PushWindow(state, ElementArgument(state)->GetWindowPtrForChildren()); }

// Same pair of results as PushWindow, but the handle belongs to the sizer list and means nothing
// to functions that take a window handle.
int GetSizerForParent(lua_State* state)
{
    wxSizer* sizer = ElementArgument(state)->GetSizerPtrForParent();
    A::PushBool(state, sizer != nullptr);
    A::PushInt(state, sizer != nullptr ? wxSizerModule::PushwxSizer(state, sizer) : -1);
    return 2;
}

// An element whose content is no date raises the buffer's or the date's reading error.
int GetDateContent(lua_State* state)
{
    const Buffer content = ElementArgument(state)->GetContent();
    MyDate date;
    date.Deserialise(content);
    A::PushString(state, DateModule::GetLuaRepresentation(date));
    return 1;
}

const LuaManager::Module::Export_t kElementFunctions[] = {
    {"GetWindowForParent", "exists, wx_window_id", "element_id", &GetWindowForParent},
    {"GetWindowForChild", "exists, wx_window_id", "element_id", &GetWindowForChild},
    {"GetSizerForParent", "exists, wxsizer_id", "element_id", &GetSizerForParent},
    {"GetDateContent", "date", "element_id", &GetDateContent},
};

int SetHtml(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotString(state, 2))
        A::PrintUsage(state, "");
    // The handle comes from the element module's list, as this module has none. The element's kind
    // is not tested here; SetHtml's answer goes to the script as it is.
    Element* element = ElementModule::GetElement(state, A::GetInt(state, 1));
    A::PushBool(state, HtmlWindowElement::SetHtml(element, A::GetString(state, 2)));
    return 1;
}

const LuaManager::Module::Export_t kHtmlWindowFunctions[] = {
    {"SetHtml", "result", "element_id, html", &SetHtml},
};

}  // namespace

void ConfigurableWindowScriptModule::Initialise(lua_State* state) { ExportAll(kWindowFunctions, state); }

void ElementScriptModule::Initialise(lua_State* state) { ExportAll(kElementFunctions, state); }

// The null resource goes with NoResourceModuleId: nothing can be pushed for this module.
ElementHtmlWindowModule::ElementHtmlWindowModule(LuaManager& manager)
    : Module("ElementHtmlWindow", manager, LuaManager::NoResourceModuleId, nullptr)
{
}

void ElementHtmlWindowModule::Initialise(lua_State* state) { ExportAll(kHtmlWindowFunctions, state); }

}  // namespace ConfigurableWindow
