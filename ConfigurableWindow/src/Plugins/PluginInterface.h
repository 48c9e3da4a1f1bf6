#pragma once

// What a plug-in library exports for the loader (PluginManager::LoadEmbeddedPlugins), by these
// C names. A plug-in is built against the program's headers and uses its exported classes and
// functions; its static initialisers run while the loader holds the registry's numbering open
// (MyStaticInitialisator::StartLoadPlugin), so its registry objects get identifiers then.

#include <cstdint>

#include "Utilities/ConfigurationIds.h"

extern "C" {

// Called once per process, after every plug-in of the container is loaded, with `request` 1.
// The plug-in fills `*id` with its identifier and `*word` with its answer: 0 when it now runs
// (the loader then registers it under `*id`), any other value when it refuses to run (the
// value is logged). `*word` starts as 0xFFFFFFFF, so a plug-in that answers nothing stays
// stopped. Runs on the GUI thread.
using ActivatePlugin_t = void (*)(int32_t request, ConfigurableWindow::PluginId* id, uint32_t* word);

// Optional: the plug-in's entry point of operation `number`, or null when it has none (see
// PluginManager::GetPluginSymbol). Without it the plug-in runs with no entry points.
using GetPluginSymbol_t = void* (*)(uint32_t number);

}

namespace ConfigurableWindow {

// The exported names of the two entries above.
inline constexpr const char* ACTIVATE_PLUGIN_SYMBOL = "ActivatePlugin";
inline constexpr const char* GET_PLUGIN_SYMBOL_SYMBOL = "GetPluginSymbol";
// The request value of ActivatePlugin.
inline constexpr int32_t ACTIVATE_PLUGIN_REQUEST = 1;

}  // namespace ConfigurableWindow
