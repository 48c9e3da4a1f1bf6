/*
 * Connects the script managers with the windows and lets formulas run scripts. Installation stores
 * factories, from which managers later make their modules, and a resolver for the parent window of
 * a script's dialogs. A formula call then borrows a manager from the pool, pushes its window into
 * that manager's lists, runs the script with the handles set as globals, and returns the text it
 * collected.
 */
#include "ConfigurableWindow/src/Lua/WindowScripting.h"

#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Lua/LuaDialogModules.h"
#include "ConfigurableWindow/src/Lua/LuaInfoModule.h"
#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"
#include "ConfigurableWindow/src/Lua/LuaWindowModules.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

namespace {

// Gives each module class a plain function of the one type the factories have.
template <class M>
LuaManager::Module* MakeModule(LuaManager& manager)
{
    return new M(manager);
}

// An element without a window for its parent does not end the search: the window's root element is
// tried next. Null comes back when neither offers one.
wxWindow* ResolveParent(ConfigurableWindow* window, Element* element)
{
    if (element != nullptr)
        if (wxWindow* parent = element->GetWindowPtrForParent())
            return parent;
    if (window != nullptr)
        if (SelectedEntryWindow* root = window->GetSelectedEntryWindow())
            return static_cast<Element*>(root)->GetWindowPtrForChildren();
    return nullptr;
}

// Receives each logged text and adds it to the string whose address was given with the callback.
void AppendOutput(const MyString& text, MyString*& output) { output->Append(text); }

}  // namespace

void InstallWindowScripting()
{
    LuaManager::SetModuleFactory(LuaManager::ConfigurableWindowPlace, &MakeModule<ConfigurableWindowScriptModule>);
    LuaManager::SetModuleFactory(LuaManager::InfoPlace, &MakeModule<InfoModule>);
    LuaManager::SetModuleFactory(LuaManager::SelectionDialogPlace, &MakeModule<SelectionDialogModule>);
    LuaManager::SetModuleFactory(LuaManager::TargetWindowPlace, &MakeModule<TargetWindowModule>);
    LuaManager::SetModuleFactory(LuaManager::ElementPlace, &MakeModule<ElementScriptModule>);
    LuaManager::SetModuleFactory(LuaManager::ElementHtmlWindowPlace, &MakeModule<ElementHtmlWindowModule>);
    LuaManager::SetParentResolver(&ResolveParent);
    try {
        MathFormulaParser::RegisterFunction(MyString("%s", "lua"), &LuaFormulaFunction);
    } catch (const MyHashTable<MyString, MathFormulaParser::Function_t, &MyString::Hash>::InvalidParameter&) {
        // Registered by an earlier call: the function registry outlives it.
    }
}

MathFormulaParser::VariableValue_t LuaFormulaFunction(const MyArray<MathFormulaParser::VariableValue_t>& arguments,
                                                      ConfigurableWindow* window, ConfigurableWindowDataHandlerHelper&,
                                                      MathFormula&)
{
    using Value_t = MathFormulaParser::VariableValue_t;
    // A default-made value is the invalid one. The type is read only once the size is known to be
    // 1.
    if (arguments.GetSize() != 1 || arguments.GetElement(0).type != Value_t::TEXT)
        return Value_t();
    LuaManager::PoolHelper pooled;
    LuaManager& manager = pooled.GetManager();
    // The handles must be pushed into the lists of this very state, since the script will look
    // them up there.
    lua_State* state = manager.GetState();
    // Without a window both are -1: the configurable-window functions then name the run's
    // (absent) context window and say so.
    const int32_t windowHandle = window != nullptr ? ConfigurableWindowModule::PushConfigurableWindow(state, window) : -1;
    const int32_t parentHandle = window != nullptr ? wxWindowModule::PushwxWindow(state, window) : -1;
    const MyString script("configurable_window_id = %" PRId32 "\nparent_window_id = %" PRId32 "\n%s", windowHandle,
                          parentHandle, arguments.GetElement(0).text.GetCString());
    // This call's own text: a formula evaluated by the script may run "lua" again.
    MyString output;
    // The callback holds the address of a local, which is read right after the run.
    manager.TriggerScript(window, nullptr, window, script, Callback<MyString>(&AppendOutput, &output));
    return Value_t(output);
}

}  // namespace ConfigurableWindow
