#pragma once

#include <cstdint>

#include "Utilities/ConfigurationIds.h"

namespace ConfigurableWindow {

// The plug-ins running in the process, each with the function through which it hands out its
// entry points by number. The loader registers a plug-in once it runs and removes it when it
// stops; the program asks for an entry point only while the plug-in runs. Safe to call from
// any thread.
class PluginManager {
public:
    // The entry point of a plug-in's operation `number`, or null when it has none of that
    // number. What an entry point takes and returns is fixed per number by the plug-in interface.
    using SymbolGetter_t = void* (*)(uint32_t number);

    // Records plug-in `id` as running, with its symbol getter (null: it offers none). A plug-in
    // registered again replaces its getter.
    static void RegisterRunningPlugin(const PluginId& id, SymbolGetter_t getter);
    // Records plug-in `id` as stopped; nothing when it does not run.
    static void UnregisterRunningPlugin(const PluginId& id);

    // True when plug-in `id` runs.
    static bool IsPluginRunning(const PluginId& id);
    // What the symbol getter of plug-in `id` gives for `number`; null when the plug-in does not
    // run or registered no getter.
    static void* GetPluginSymbol(const PluginId& id, uint32_t number);

    // The start-up registration of the program's built-in components, before any plug-in is
    // activated and before the main window builds its menus. It opens no record (the history
    // layer fixes its change user at the first one, which must come after the plug-ins).
    // Defined in the GUI library (ConfigurableWindowGui), whose components it registers; the
    // facades' errors pass on.
    static void RegisterAllPlugins();
};

}  // namespace ConfigurableWindow
