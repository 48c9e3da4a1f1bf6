#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// The two action types registered with the plug-ins: the HTML display (-1019 "Afficheur
// Html") and the Lua script (-1026 "Script Lua", the one built-in type that can be edited).
// GUI thread only.
class DefaultActionHandlers {
public:
    // Registers both types, in that order; called once by PluginManager::RegisterAllPlugins. A
    // second call raises what the registry raises for a known id.
    static void Register();

    static const ActionHandlerId& HtmlDisplayHandlerId();
    static const ActionHandlerId& LuaScriptHandlerId();

    // The text a new script starts from: comments naming the variables the run defines.
    static const char* const DefaultScript;

    // The text a run gives the interpreter: the four variables (the handles of the window and
    // of the parent, then the record and relation identities as Lua string literals), then
    // `script`.
    static MyString ScriptWithPrologue(int32_t windowHandle, int32_t parentHandle, const DbId& element,
                                       const DbId& relation, const MyString& script);

    // Handler data after the version word: the title, then the page (MyString forms).
    struct HtmlDisplayTraits {
        static constexpr uint32_t VERSION = 81236;
        struct Config_t {
            MyString title;
            MyString page;
        };
        static const ActionHandlerId& Id() { return HtmlDisplayHandlerId(); }
        static MyString Label();
        static bool Create(wxWindow* parent, Config_t& config);
        static void Write(Buffer& target, const Config_t& config);
        static void Read(const Buffer& source, Config_t& config);
        static void Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config);
    };

    // Handler data after the version word: the script (MyString form).
    struct LuaScriptTraits {
        static constexpr uint32_t VERSION = 671293;
        struct Config_t {
            MyString script;
        };
        static const ActionHandlerId& Id() { return LuaScriptHandlerId(); }
        static MyString Label();
        // Both open the script editor with the main window's configurable window, which must
        // exist (MainWindow::GetInstance raises otherwise).
        static bool Create(wxWindow* parent, Config_t& config);
        static bool Edit(wxWindow* parent, Config_t& config);
        static void Write(Buffer& target, const Config_t& config);
        static void Read(const Buffer& source, Config_t& config);
        // Script errors pass on as the interpreter reports them.
        static void Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config);
    };

    using HtmlDisplayActionHandler = MenuAndToolBar::BuiltInActionType<HtmlDisplayTraits>;
    using LuaScriptActionHandler = MenuAndToolBar::BuiltInActionType<LuaScriptTraits>;

    DefaultActionHandlers() = delete;
};

}  // namespace ConfigurableWindow
