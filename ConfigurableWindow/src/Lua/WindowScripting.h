#pragma once

#include "ConfigurableWindow/src/Element/Formula/MathFormulaParser.h"

namespace ConfigurableWindow {

// The scripting of the windows, installed once at start-up before the first script manager
// is made (a manager made before lacks these modules for its life: the pool keeps managers):
// puts the configurable-window, information, selection-dialog, target-window, element and
// HTML-window element modules in their places of the managers' fixed module order, installs
// the resolver behind LuaManager::GetParent (the element's window for its parent, else the
// window's root element's window for its children) and registers the formula function "lua"
// after the built-in ones. A further call installs the same again (the function only where the
// registry lacks it). GUI thread only.
void InstallWindowScripting();

// The formula function "lua": one text, a script, run for the formula's window with the
// prelude "configurable_window_id = %d\nparent_window_id = %d\n" (the window's handles in the
// configurable-window and toolkit-window lists, -1 without a window); the result is the text the script hands to
// "Log", each call collecting its own (a nested call leaves the outer call's text alone).
// Anything but one text gives the invalid value; the run's errors pass through.
MathFormulaParser::VariableValue_t LuaFormulaFunction(const MyArray<MathFormulaParser::VariableValue_t>& arguments,
                                                      ConfigurableWindow* window,
                                                      ConfigurableWindowDataHandlerHelper& helper,
                                                      MathFormula& formula);

}  // namespace ConfigurableWindow
