#pragma once

#include <cstdint>

#include "Utilities/Buffer.h"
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

    // --- Loading the plug-ins the program carries (PluginLoading.cpp) ----------------------
    //
    // The container is a zip archive compiled into the program as its raw-data resource
    // PLUGIN_CONTAINER_RESOURCE. Each plug-in is a top-level entry "NAME.so" beside its
    // detached signature "NAME.so.sig": the RSASSA-PKCS1-v1_5 signature over SHA-1 of the
    // library's bytes (Rsa::CheckSignature), raw. A library is loaded only when its signature
    // passes under the plug-in key, and from exactly the bytes that were checked (a sealed
    // memory file, else an exclusive private file removed once loaded). Entries in folders,
    // libraries without a signature or with a failing one are refused and logged. Loaded
    // libraries stay loaded until the process ends. GUI thread, at start-up.

    static constexpr uint32_t PLUGIN_CONTAINER_RESOURCE = 5003;
    // The build-time default of the plug-in key (CMake: KYL_PLUGIN_PUBLIC_KEY).
    static constexpr uint32_t PLUGIN_PUBLIC_KEY_RESOURCE = 5004;

    // The plug-in key, a PEM "PUBLIC KEY": the file named by the setting
    // "General"/"PluginPublicKey" when it is set (a relative path from the configuration's
    // folder), else the one compiled into the program. False, `key` untouched, when there is
    // none or the configured file cannot be read (logged); the compiled one is then not used.
    static bool GetPluginPublicKey(Buffer& key);

    // Loads the plug-ins of the program's container under GetPluginPublicKey; none without a
    // container, none (logged) without a key. Returns how many libraries were loaded now.
    static uint32_t LoadEmbeddedPlugins();
    // The same for the container `container` under `publicKey`. A plug-in whose name was
    // loaded before is not loaded again. A damaged archive loads nothing. Returns how many
    // libraries were loaded now.
    static uint32_t LoadPlugins(const Buffer& container, const Buffer& publicKey);
    // Calls ActivatePlugin (PluginInterface.h) once per loaded library, those of earlier
    // calls excepted, and registers as running those that accept under the identifier they
    // give; a library without the entry, one that refuses and one whose identifier already
    // runs stay stopped (logged). Returns how many started now.
    static uint32_t ActivatePlugins();
};

}  // namespace ConfigurableWindow
