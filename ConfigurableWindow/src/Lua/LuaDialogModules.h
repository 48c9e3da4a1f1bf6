#pragma once

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"

namespace ConfigurableWindow {

// "TargetWindow" (module 8): scripts build target windows and the lists they are shown with,
// then show them on a record. A dialog's call returns when it closes; while it is open, the
// global functions the script named hear of the main record's addition and removal. GUI
// thread only; every handle is a position in its own list of the manager's resource.
class TargetWindowModule : public LuaManager::Module {
public:
    // Owns the target windows (deleted by Reset); the other lists hold values.
    class Resource : public LuaManager::Ressource {
    public:
        ~Resource() override { Reset(); }
        void Reset() override;

        LuaHandleList<TargetWindow*> windows;
        LuaHandleList<MyArray<FieldSelector::AdditionalTableInfo_t>> additionalTables;
        LuaHandleList<MyArray<TableRelation::LinkedTableInfo_t>> linkedTables;
        LuaHandleList<MyArray<ConfigurableString::ParentTableInfo_t>> parentTables;
        LuaHandleList<MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>> defaultValues;
    };

    // What a script callback calls: the global function and the interpreter it lives in.
    struct CallbackUserData_t {
        MyString functionName;
        lua_State* state = nullptr;
    };

    explicit TargetWindowModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    // Calls the named global function with the entry's script id text and a new handle of the
    // handler's window, in protected mode: it runs inside the modal dialog, so an error (a
    // name that names no function included) goes to the run's log and unwinds nothing.
    static void OnCallback(const ConfigurableWindowDataHandler::AddCallbackData_t& data,
                           const CallbackUserData_t& userData);
};

// "SelectionDialog" (module 7): the program's selection dialog, with lists of default
// search values and filtering descriptions behind handles (neither can be filled from a
// script). GUI thread only.
class SelectionDialogModule : public LuaManager::Module {
public:
    class Resource : public LuaManager::Ressource {
    public:
        void Reset() override
        {
            defaultValues.Reset();
            filters.Reset();
        }

        LuaHandleList<MyArray<SelectionDialog::DefaultSearchValue_t>> defaultValues;
        LuaHandleList<SelectionDialog::FilteringData> filters;
    };

    explicit SelectionDialogModule(LuaManager& manager);
    void Initialise(lua_State* state) override;
};

}  // namespace ConfigurableWindow
