#include "ConfigurableWindow/src/Lua/LuaManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Lua/LuaDataAccessModule.h"
#include "ConfigurableWindow/src/Lua/LuaDatabaseModule.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaDefaultScripts.h"
#include "ConfigurableWindow/src/Lua/LuaPool.h"
#include "ConfigurableWindow/src/Lua/LuaRelationAccessModule.h"
#include "ConfigurableWindow/src/Lua/LuaRelationModules.h"
#include "ConfigurableWindow/src/Lua/LuaSearchCriterionModule.h"
#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"
#include "ConfigurableWindow/src/Lua/LuaUIModule.h"
#include "ConfigurableWindow/src/Lua/LuaValueModules.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "Utilities/CodePage.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

namespace {

LuaManager::ModuleFactory_t g_placeFactories[LuaManager::NbModulePlaces] = {};
LuaManager::ParentResolver_t g_parentResolver = nullptr;

bool AskYesNo(const MyString& caption, const MyString& text)
{
    // No is the default: Return must not end the program.
    return MyMessageDialog::Box(wxString(text), wxString(caption), wxYES_NO | wxNO_DEFAULT | wxICON_ERROR) == wxYES;
}

LuaManager::ErrorPrompt_t g_errorPrompt = &AskYesNo;

void ShowFailure(wxWindow* parent, const MyString& caption, const MyString& text)
{
    MyMessageDialog::Box(wxString(text), wxString(caption), wxOK | wxICON_ERROR, parent);
}

LuaManager::FailureReport_t g_failureReport = &ShowFailure;

MyString WithoutBlanks(const MyString& text)
{
    MyString copy = text;
    copy.Replace(MyString(" "), MyString());
    return copy;
}

MyArray<MyString> Sorted(MyArray<MyString> names)
{
    std::vector<MyString> sorted;
    for (uint32_t i = 0; i < names.GetSize(); ++i)
        sorted.push_back(names.GetElement(i));
    std::stable_sort(sorted.begin(), sorted.end());
    MyArray<MyString> result(static_cast<uint32_t>(sorted.size()));
    for (const MyString& name : sorted)
        result.AddElement(name);
    return result;
}

template <class M>
LuaManager::Module* Make(LuaManager& manager)
{
    return new M(manager);
}

}  // namespace

LuaManager::ModuleFactory_t LuaManager::SetModuleFactory(ModulePlace_t place, ModuleFactory_t factory)
{
    const ModuleFactory_t previous = g_placeFactories[place];
    g_placeFactories[place] = factory;
    return previous;
}

LuaManager::ParentResolver_t LuaManager::SetParentResolver(ParentResolver_t resolver)
{
    const ParentResolver_t previous = g_parentResolver;
    g_parentResolver = resolver;
    return previous;
}

LuaManager::ErrorPrompt_t LuaManager::SetErrorPrompt(ErrorPrompt_t prompt)
{
    const ErrorPrompt_t previous = g_errorPrompt;
    g_errorPrompt = prompt != nullptr ? prompt : &AskYesNo;
    return previous;
}

LuaManager::LuaManager() : Lua(false), m_modules(50)
{
    SetUserData(this);
    try {
        m_defaultModule = new DefaultModule;
        InsertModule(m_defaultModule);
        // The fixed order; a place without a factory is left out.
        const ModuleFactory_t order[] = {
            g_placeFactories[ConfigurableWindowPlace] != nullptr ? g_placeFactories[ConfigurableWindowPlace]
                                                                 : &Make<ConfigurableWindowModule>,
            &Make<DataAccessModule>,
            &Make<DateModule>,
            &Make<IdModule>,
            g_placeFactories[InfoPlace],
            &Make<RelationAccessModule>,
            &Make<RelationPathModule>,
            g_placeFactories[SelectionDialogPlace],
            g_placeFactories[TargetWindowPlace],
            &Make<DatabaseModule>,
            &Make<SearchCriterionModule>,
            &Make<UIModule>,
            &Make<TableRelationModule>,
            g_placeFactories[ElementPlace] != nullptr ? g_placeFactories[ElementPlace] : &Make<ElementModule>,
            &Make<wxWindowModule>,
            &Make<wxSizerModule>,
            &Make<BufferModule>,
            &Make<StringModule>,
            g_placeFactories[ElementHtmlWindowPlace],
        };
        for (ModuleFactory_t factory : order)
            if (factory != nullptr)
                RegisterModule(factory(*this));
    } catch (...) {
        Close();
        throw;
    }
}

LuaManager::~LuaManager()
{
    Close();
    delete m_log;
}

void LuaManager::RegisterModule(Module* module)
{
    InsertModule(module);
    m_modules.AddElement(module);
}

void LuaManager::RegisterModule(ModuleFactory_t factory) { Pool::Get().AddFactory(factory); }

void LuaManager::ResetResources()
{
    const MyArray<int32_t> ids = m_resources.GetAllKeys();
    for (uint32_t i = 0; i < ids.GetSize(); ++i)
        m_resources.Get(ids.GetElement(i))->Reset();
}

void LuaManager::OnReopen()
{
    m_help = MyDictionary<MyString, MyDictionary<MyString, Args_t>>();
    ResetResources();
}

void LuaManager::OnReopened()
{
    const MyArray<LuaDefaultScripts::ScriptEntry_t> scripts = LuaDefaultScripts::GetScripts();
    for (uint32_t i = 0; i < scripts.GetSize(); ++i) {
        try {
            ExecuteDefaultScript(scripts.GetElement(i).name, scripts.GetElement(i).script);
        } catch (const MyException&) {
            // Logged when raised: the others still run, and the failed run's error is the one
            // its caller hears.
        }
    }
}

void LuaManager::ClearContext()
{
    m_window = nullptr;
    m_element = nullptr;
    m_parent = nullptr;
    delete m_log;
    m_log = nullptr;
    m_printToLog = false;
}

void LuaManager::RegisterResource(ModuleId_t id, Ressource* resource) { m_resources.Insert(id, resource); }

LuaManager::Ressource* LuaManager::GetResource(ModuleId_t id, lua_State* state)
{
    const auto* entry = GetManager(state).m_resources.Find(id);
    return entry != nullptr ? entry->value : nullptr;
}

ConfigurableWindow* LuaManager::GetConfigurableWindow() const
{
    if (m_window == nullptr)
        throw MyException("LuaManager", "GetConfigurableWindow", "No configurable window available from context");
    return m_window;
}

wxWindow* LuaManager::GetParent() const
{
    if (m_parent != nullptr)
        return m_parent;
    if ((m_element != nullptr || m_window != nullptr) && g_parentResolver != nullptr)
        return g_parentResolver(m_window, m_element);
    return nullptr;
}

void LuaManager::Log(const MyString& text)
{
    if (m_log != nullptr)
        (*m_log)(text);
}

void LuaManager::RunWithPrompt(const MyString& script, const char* format, const MyString* name, const char* traceLine)
{
    try {
        RunScript(script);
    } catch (const MyException& error) {
        if (Application::InAdminMode()) {
            const char* className = error.GetClassName().GetCString();
            const char* function = error.GetFunctionName().GetCString();
            const char* description = error.GetDescription().GetCString();
            const MyString text = name != nullptr
                                      ? MyString(format, name->GetCString(), className, function, description)
                                      : MyString(format, className, function, description);
            if (!g_errorPrompt(TranslatedString("Erreur d'execution"), text))
                return;
        }
        error.AddDebugInformation(traceLine);
        throw;
    }
}

void LuaManager::TriggerScript(ConfigurableWindow* window, Element* element, wxWindow* parent, const MyString& script,
                               Callback<MyString> log)
{
    m_window = window;
    m_element = element;
    m_parent = parent;
    delete m_log;
    m_log = log.IsEmpty() ? nullptr : new Callback<MyString>(log);
    RunWithPrompt(script,
                  KYL_GET_TRANSLATION("Une erreur est survenue pendant l'execution du script !\nDetail de l'erreur : "
                                      "%s::%s -> %s\n\nVoulez-vous arreter le programme ?"),
                  nullptr, "In LuaManager::TriggerScript");
}

LuaManager::FailureReport_t LuaManager::SetFailureReport(FailureReport_t report)
{
    const FailureReport_t previous = g_failureReport;
    g_failureReport = report != nullptr ? report : &ShowFailure;
    return previous;
}

void LuaManager::ReportFailure(const MyException& error, wxWindow* parent) noexcept
{
    try {
        if (Application::InAdminMode()) {
            Application::RequestOrderlyExit(EXIT_FAILURE);
            return;
        }
        const MyString text(KYL_GET_TRANSLATION("Une erreur est survenue pendant l'execution du script !\nDetail de "
                                                "l'erreur : %s::%s -> %s"),
                            error.GetClassName().GetCString(), error.GetFunctionName().GetCString(),
                            error.GetDescription().GetCString());
        g_failureReport(parent, TranslatedString("Erreur d'execution"), text);
    } catch (...) {
        // The error is in the exception log already.
    }
}

void LuaManager::ExecuteDefaultScript(const MyString& name, const MyString& script)
{
    RunWithPrompt(script,
                  KYL_GET_TRANSLATION("Une erreur est survenue pendant l'execution du script par default %s !\n"
                                      "Detail de l'erreur : %s::%s -> %s\n\nVoulez-vous arreter le programme ?"),
                  &name, "In LuaManager::ExecuteDefaultScript");
}

// --- Help registry ------------------------------------------------------------------------

void LuaManager::RegisterHelpFunction(const MyString& module, const MyString& function, const MyString& results,
                                      const MyString& arguments)
{
    if (!m_help.Exists(module))
        m_help.Insert(module, MyDictionary<MyString, Args_t>());
    m_help.Get(module).Insert(function, Args_t{results, arguments});
}

MyString LuaManager::GetUsage(const MyString& module, const MyString& function) const
{
    const Args_t& args = m_help.Get(module).Get(function);
    if (args.results.IsEmpty())
        return MyString("%s%s(%s)", module.GetCString(), function.GetCString(), args.arguments.GetCString());
    return MyString("%s = %s%s(%s)", args.results.GetCString(), module.GetCString(), function.GetCString(),
                    args.arguments.GetCString());
}

MyArray<MyString> LuaManager::GetModuleNames() const { return Sorted(m_help.GetAllKeys()); }

MyArray<MyString> LuaManager::GetFunctionNames(const MyString& module) const
{
    return Sorted(m_help.Get(module).GetAllKeys());
}

MyArray<MyString> LuaManager::GetRegisteredFunctions() const
{
    MyArray<MyString> entries(50);
    const MyArray<MyString> modules = GetModuleNames();
    for (uint32_t i = 0; i < modules.GetSize(); ++i) {
        const MyString& module = modules.GetElement(i);
        const MyArray<MyString> functions = GetFunctionNames(module);
        for (uint32_t j = 0; j < functions.GetSize(); ++j) {
            const Args_t& args = m_help.Get(module).Get(functions.GetElement(j));
            entries.AddElement(MyString("%s%s(%s)", module.GetCString(),
                                        WithoutBlanks(functions.GetElement(j)).GetCString(),
                                        WithoutBlanks(args.arguments).GetCString()));
        }
    }
    return entries;
}

// --- Module base --------------------------------------------------------------------------

LuaManager::Module::Module(const MyString& name, LuaManager& manager, ModuleId_t id, Ressource* resource)
    : m_manager(manager), m_name(name), m_resource(resource)
{
    if (resource != nullptr) {
        try {
            manager.RegisterResource(id, resource);
        } catch (...) {
            delete resource;
            throw;
        }
    }
}

LuaManager::Module::~Module()
{
    if (m_resource != nullptr) {
        m_resource->Reset();
        delete m_resource;
    }
}

void LuaManager::Module::Export(lua_CFunction function, const MyString& functionName, const MyString& results,
                                const MyString& arguments, lua_State* state, const char* usage)
{
    ExportFunction(function, MyString("%s%s", m_name.GetCString(), functionName.GetCString()), state, usage);
    m_manager.RegisterHelpFunction(m_name, functionName, results, arguments);
}

// --- Default module -----------------------------------------------------------------------

namespace {

int LogFunction(lua_State* state)
{
    if (LuaArguments::InvalidNbArgs(state, 1) || LuaArguments::NotString(state, 1))
        LuaArguments::WrongCall(state);
    LuaManager::GetManager(state).Log(LuaArguments::GetString(state, 1));
    return 0;
}

int HelpFunction(lua_State* state)
{
    const int count = LuaArguments::NbArgs(state);
    if (count > 1 || (count == 1 && LuaArguments::NotString(state, 1)))
        LuaArguments::WrongCall(state);
    LuaManager& manager = LuaManager::GetManager(state);
    if (count == 0) {
        manager.Log("Modules disponibles :\n");
        const MyArray<MyString> modules = manager.GetModuleNames();
        for (uint32_t i = 0; i < modules.GetSize(); ++i)
            manager.Log(MyString("   - %s\n", modules.GetElement(i).GetCString()));
        return 0;
    }
    const MyString module = LuaArguments::GetString(state, 1);
    if (!manager.HasHelpModule(module)) {
        manager.Log(MyString("Le module %s n'existe pas !\n", module.GetCString()));
        return 0;
    }
    manager.Log("fonctions disponibles :\n");
    const MyArray<MyString> functions = manager.GetFunctionNames(module);
    for (uint32_t i = 0; i < functions.GetSize(); ++i)
        manager.Log(MyString("   - %s\n", manager.GetUsage(module, functions.GetElement(i)).GetCString()));
    return 0;
}

// Lua's print, whose line goes to the log receiver when the manager says so (upvalue: the
// guarded "Log"). Only library calls here: nothing of C++ for the library to jump over.
int PrintFunction(lua_State* state)
{
    const int count = lua_gettop(state);
    luaL_checkstack(state, 2 * count + 3, "too many values to print");
    lua_getglobal(state, "tostring");
    const int tostring = lua_gettop(state);
    int pieces = 0;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) {
            lua_pushliteral(state, "\t");
            ++pieces;
        }
        lua_pushvalue(state, tostring);
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        if (lua_tostring(state, -1) == nullptr)
            return luaL_error(state, "'tostring' must return a string to 'print'");
        ++pieces;
    }
    lua_pushliteral(state, "\n");
    lua_concat(state, pieces + 1);
    if (LuaManager::GetManager(state).PrintsToLog()) {
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, -2);
        lua_call(state, 1, 0);
        return 0;
    }
    size_t length = 0;
    const char* line = lua_tolstring(state, -1, &length);
    // No library call past this one: the converted text is never jumped over. Scripts hold the
    // program's Windows-1252 texts; the terminal reads UTF-8.
    const std::string utf8 = CodePage::ToUtf8(std::string_view(line, length));
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

void LuaManager::DefaultModule::Initialise(lua_State* state)
{
    ExportFunction(&LogFunction, "Log", state, "Invalid Usage.\nUsage : Log <string>");
    ExportFunction(&HelpFunction, "help", state, "Invalid Usage.\nUsage : help {<module_name>}?");
    lua_getglobal(state, "Log");
    lua_pushcclosure(state, &PrintFunction, 1);
    lua_setglobal(state, "print");
}

// --- Pool helper --------------------------------------------------------------------------

LuaManager::PoolHelper::PoolHelper() : m_manager(Pool::Get().GetManagerFromPool()) {}

LuaManager::PoolHelper::~PoolHelper() { Pool::Get().FreeManager(m_manager); }

}  // namespace ConfigurableWindow
