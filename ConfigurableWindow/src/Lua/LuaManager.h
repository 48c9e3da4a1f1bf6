#pragma once

#include <cinttypes>
#include <cstdint>

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaArguments.h"
#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

class ConfigurableWindow;
class Element;

// The program's script interpreter: a Lua state holding every binding module, the context of
// the current run (window, element, parent, log receiver), the help registry of the exported
// functions and the modules' per-interpreter resources. Managers come only from the pool
// (PoolHelper), which reuses them: globals and the stored default scripts' effects persist
// between runs. GUI thread only; nothing is locked.
//
// The GUI library above this layer reaches in through hooks installed at start-up: the
// factories of the fixed module places it fills (SetModuleFactory), the resolver of GetParent
// and the administrator's error prompt.
class LuaManager : private Lua {
public:
    // Identifier of a module's per-interpreter resource.
    enum ModuleId_t : int32_t {
        ConfigurableWindowModuleId = 0,
        DataAccessModuleId = 1,
        RelationAccessModuleId = 5,
        RelationPathModuleId = 6,
        SelectionDialogModuleId = 7,
        TargetWindowModuleId = 8,
        SearchCriterionModuleId = 10,
        ElementModuleId = 13,
        wxWindowModuleId = 14,
        wxSizerModuleId = 15,
        BufferModuleId = 16,
        StringModuleId = 17,
        NoResourceModuleId = -1,
    };

    // What a module keeps for its interpreter's scripts; Reset forgets it all (handles,
    // objects made for scripts). Must not raise.
    class Ressource {
    public:
        virtual ~Ressource() = default;
        virtual void Reset() = 0;
    };

    // The help texts of one exported function.
    struct Args_t {
        MyString results;
        MyString arguments;
    };

    class Module;
    class DefaultModule;
    class Pool;

    // Holds one manager of the pool for its lifetime. Construction raises what preparing a
    // new manager raises (a stored default script that fails); the manager is then back in
    // the pool, reset.
    class PoolHelper {
    public:
        PoolHelper();
        ~PoolHelper();
        PoolHelper(const PoolHelper&) = delete;
        PoolHelper& operator=(const PoolHelper&) = delete;
        LuaManager& GetManager() { return *m_manager; }

    private:
        LuaManager* m_manager;
    };

    using ModuleFactory_t = Module* (*)(LuaManager& manager);

    // The places of the fixed module order that a higher layer fills with its module (or its
    // derivation of the handle-list module this layer keeps there).
    enum ModulePlace_t {
        ConfigurableWindowPlace,
        InfoPlace,
        SelectionDialogPlace,
        TargetWindowPlace,
        ElementPlace,
        ElementHtmlWindowPlace,
        NbModulePlaces
    };
    // Installs the factory of a place for managers created from now on; null restores this
    // layer's own module (the handle lists of places ConfigurableWindow and Element, nothing
    // elsewhere). Returns the previous factory.
    static ModuleFactory_t SetModuleFactory(ModulePlace_t place, ModuleFactory_t factory);

    // The toolkit window of an element or of a window's root element, which the element tree
    // knows: GetParent's fallback when the run has no parent. Installed by the GUI library.
    using ParentResolver_t = wxWindow* (*)(ConfigurableWindow* window, Element* element);
    static ParentResolver_t SetParentResolver(ParentResolver_t resolver);

    // Shows the administrator the failed run (caption, text) and answers true for Yes (stop
    // the program: the error passes on) and false for No (the error is dropped). The default
    // shows a Yes/No box whose default is No (Return must not end the program); tests install
    // their own.
    using ErrorPrompt_t = bool (*)(const MyString& caption, const MyString& text);
    static ErrorPrompt_t SetErrorPrompt(ErrorPrompt_t prompt);

    // Runs `script` with the context. A MyException (a script error included) is shown to the
    // administrator in administrator mode, where No makes this return normally; otherwise it
    // passes on with the trace line "In LuaManager::TriggerScript". The context stays set
    // until the next run or until the manager goes back to the pool.
    void TriggerScript(ConfigurableWindow* window, Element* element, wxWindow* parent, const MyString& script,
                       Callback<MyString> log);
    // For a caller that nothing above could hand a failed run to (an event handler, a change
    // notification): in administrator mode the run's own box has asked already, and its Yes
    // (stop the program) goes to the orderly exit; otherwise the error is shown to the user
    // (caption, text) by the report, a box over `parent` unless tests install their own.
    // Never raises.
    static void ReportFailure(const MyException& error, wxWindow* parent) noexcept;
    using FailureReport_t = void (*)(wxWindow* parent, const MyString& caption, const MyString& text);
    // Null restores the box. Returns the previous report.
    static FailureReport_t SetFailureReport(FailureReport_t report);
    // Runs a stored default script; the context is not touched.
    void ExecuteDefaultScript(const MyString& name, const MyString& script);

    // The manager whose state (or coroutine of it) this is.
    static LuaManager& GetManager(lua_State* state) { return *static_cast<LuaManager*>(GetUserData(state)); }
    // Raises MyException ("LuaManager", "GetConfigurableWindow", "No configurable window
    // available from context") when the run has none.
    ConfigurableWindow* GetConfigurableWindow() const;
    bool HasConfigurableWindow() const { return m_window != nullptr; }
    Element* GetElement() const { return m_element; }
    // The run's parent; else what the resolver finds for the element or window; else null.
    wxWindow* GetParent() const;
    // Hands `text` to the run's log receiver, if any.
    void Log(const MyString& text);
    // With true, the script function print writes its line (Lua's form: the values' texts
    // tab-separated, a line feed) to the log receiver instead of the standard output. Part of
    // the context: off again once the manager is back in the pool.
    void SetPrintToLog(bool toLog) { m_printToLog = toLog; }
    bool PrintsToLog() const { return m_printToLog && m_log != nullptr; }

    // The resource registered under `id` in the state's manager, or null.
    static Ressource* GetResource(ModuleId_t id, lua_State* state);
    // Raises MyDictionary's AlreadyExists for an identifier already registered.
    void RegisterResource(ModuleId_t id, Ressource* resource);
    void ResetInterpreter() { ResetResources(); }

    // Adds a plug-in's module factory; only managers created afterwards receive the module.
    static void RegisterModule(ModuleFactory_t factory);

    // Help registry. RegisterHelpFunction raises MyDictionary's AlreadyExists for a function
    // already registered in the module; GetUsage raises its NotFound for an unknown module or
    // function.
    void RegisterHelpFunction(const MyString& module, const MyString& function, const MyString& results,
                              const MyString& arguments);
    MyString GetUsage(const MyString& module, const MyString& function) const;
    // "ModuleFunction(args)" per function, modules then functions in ascending order, blanks
    // removed from function names and arguments.
    MyArray<MyString> GetRegisteredFunctions() const;
    // Module names in ascending order; the functions of one module in ascending order.
    MyArray<MyString> GetModuleNames() const;
    MyArray<MyString> GetFunctionNames(const MyString& module) const;
    bool HasHelpModule(const MyString& module) const { return m_help.Exists(module); }

    lua_State* GetState() const { return Lua::GetState(); }

private:
    friend class Pool;
    LuaManager();
    ~LuaManager() override;

    void RegisterModule(Module* module);
    // A run stopped by a bound: the new state gets the modules' exports and help again, the
    // resources forget their handles and the stored default scripts run again.
    void OnReopen() override;
    void OnReopened() override;
    void ResetResources();
    void ClearContext();
    void RunWithPrompt(const MyString& script, const char* format, const MyString* name, const char* traceLine);

    ConfigurableWindow* m_window = nullptr;
    Element* m_element = nullptr;
    wxWindow* m_parent = nullptr;
    MyArray<Module*> m_modules;
    Callback<MyString>* m_log = nullptr;
    bool m_printToLog = false;
    Lua::Module* m_defaultModule = nullptr;
    MyDictionary<MyString, MyDictionary<MyString, Args_t>> m_help;
    // Not owned. A dozen at most: the walk of every script function's lookup stays short.
    MyDictionary<int32_t, Ressource*> m_resources;
};

// Base of the program's binding modules: a name (the prefix of its script functions), its
// manager and its resource, owned (reset and deleted with the module).
class LuaManager::Module : public Lua::Module, public LuaArguments {
public:
    // Registers `resource` (may be null) under `id` with the manager.
    Module(const MyString& name, LuaManager& manager, ModuleId_t id, Ressource* resource);
    ~Module() override;

    // Registers the global "<name><function>" behind the exception edge and its help texts.
    // `usage` is the function's own usage text (static), null for the bare one.
    void Export(lua_CFunction function, const MyString& functionName, const MyString& results,
                const MyString& arguments, lua_State* state, const char* usage = nullptr);

    const MyString& GetName() const { return m_name; }
    LuaManager& GetManager() const { return m_manager; }
    Ressource* GetResource() const { return m_resource; }

    // One row of a module's export table: the call and, when it has one, its own usage
    // text (else a wrong call raises the bare "Invalid Usage.\n").
    struct Export_t {
        const char* name;
        const char* results;
        const char* arguments;
        lua_CFunction function;
        const char* usage = nullptr;
    };
    // Exports every row, in order.
    template <size_t N>
    void ExportAll(const Export_t (&rows)[N], lua_State* state)
    {
        for (const Export_t& row : rows)
            Export(row.function, row.name, row.results, row.arguments, state, row.usage);
    }

private:
    LuaManager& m_manager;
    MyString m_name;
    Ressource* m_resource;
};

// "Log", "help" and print, without prefix and without help entries.
class LuaManager::DefaultModule : public Lua::Module {
public:
    void Initialise(lua_State* state) override;
};

// A per-interpreter list of values behind script handles: 0-based positions, appended only,
// emptied by Reset. Get raises the array's InvalidParameter ("GetElement", "Invalid id : %d
// (nb_elements : %d)") for a handle outside the list.
template <class T>
class LuaHandleList : public LuaManager::Ressource {
public:
    void Reset() override { m_items.Clear(); }
    int32_t Push(const T& value)
    {
        m_items.AddElement(value);
        return static_cast<int32_t>(m_items.GetSize()) - 1;
    }
    T& Get(int32_t handle) { return m_items.GetElement(static_cast<uint32_t>(handle)); }
    uint32_t GetSize() const { return m_items.GetSize(); }
    MyArray<T>& Items() { return m_items; }

    // The list of `id` in the state's manager.
    static LuaHandleList& Of(LuaManager::ModuleId_t id, lua_State* state)
    {
        return *static_cast<LuaHandleList*>(LuaManager::GetResource(id, state));
    }

private:
    MyArray<T> m_items = MyArray<T>(50);
};

// A handle list of objects that live elsewhere and tell it when they go (Forget, called by
// their owner on destruction): a handle of a forgotten object raises the list's
// InvalidParameter ("GetElement", "Invalid id : %d (object destroyed)") instead of reaching
// freed memory. Every live list of every manager is reached by Forget.
template <class T>
class LuaTrackedHandleList : public LuaHandleList<T*> {
public:
    LuaTrackedHandleList() { Registry().AddElement(this); }
    ~LuaTrackedHandleList() override
    {
        MyArray<LuaTrackedHandleList*>& lists = Registry();
        for (uint32_t i = 0; i < lists.GetSize(); ++i)
            if (lists.GetElement(i) == this) {
                lists.RemoveElement(i);
                break;
            }
    }
    // The list of `id` in the state's manager, which must be a tracked list of T.
    static LuaTrackedHandleList& Of(LuaManager::ModuleId_t id, lua_State* state)
    {
        return static_cast<LuaTrackedHandleList&>(LuaHandleList<T*>::Of(id, state));
    }
    T* GetLive(int32_t handle)
    {
        T* object = this->Get(handle);
        if (object == nullptr)
            throw typename MyArray<T*>::InvalidParameter(
                "GetElement", MyString("Invalid id : %" PRId32 " (object destroyed)", handle));
        return object;
    }
    // Every handle of `object`, in every list, stops naming it.
    static void Forget(const T* object)
    {
        MyArray<LuaTrackedHandleList*>& lists = Registry();
        for (uint32_t i = 0; i < lists.GetSize(); ++i) {
            MyArray<T*>& items = lists.GetElement(i)->Items();
            for (uint32_t j = 0; j < items.GetSize(); ++j)
                if (items.GetElement(j) == object)
                    items.GetElement(j) = nullptr;
        }
    }

    // Calls `visit` with every entry of every list.
    template <class Visit>
    static void ForEach(Visit visit)
    {
        MyArray<LuaTrackedHandleList*>& lists = Registry();
        for (uint32_t i = 0; i < lists.GetSize(); ++i) {
            MyArray<T*>& items = lists.GetElement(i)->Items();
            for (uint32_t j = 0; j < items.GetSize(); ++j)
                visit(items.GetElement(j));
        }
    }

private:
    static MyArray<LuaTrackedHandleList*>& Registry()
    {
        static MyArray<LuaTrackedHandleList*> lists(50);
        return lists;
    }
};

}  // namespace ConfigurableWindow
