#pragma once

#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"

class wxWindow;

namespace ConfigurableWindow {

// -9 "Historique": opens the history viewer on the record of the window where it is
// triggered. No settings: its handler data is an empty Buffer that is never read. GUI thread
// only.

// Registers the type (no editing function); a second call raises the registry's "Element
// already exists" from "Insert". The main window's constructor calls it after its other
// types.
void RegisterShowHistoryAction();
// A callback running ShowHistoryAction; `parameters` is ignored.
Callback<TopLevelWindow::ActionCallbackData_t> GetShowHistoryCallback(const Buffer& parameters);
// Sets `parameters` to an empty Buffer and returns true; asks nothing.
bool CreateShowHistoryParameters(wxWindow* parent, Buffer& parameters);
// Shows the history of the record that the triggering window's data handler holds for its
// main table at the root, modally, over the data's parent window. Without a window or a data
// handler it logs and does nothing. A handler without that table raises its lookup error
// before anything is shown.
void ShowHistoryAction(const TopLevelWindow::ActionCallbackData_t& data);

}  // namespace ConfigurableWindow
