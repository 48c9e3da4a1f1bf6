#pragma once

#include <functional>

class wxWindow;

namespace ConfigurableWindow {

class ConfigurableWindow;

// The save of `window` for a command outside a save path (a button, a menu action, a dialog's
// OK): ConfigurableWindow::Save(force), a failure it lets out (a read before its transaction)
// reported over `parent` in the box of a save's own failure, with "Reessayer" running it again
// where that may help, and a refused statement as TellRefusedWrite says it; nothing of it
// raises. Exactly one box per failure: one the save showed itself is not shown again. True when
// the record was stored. Callers that report a save's failures themselves call Save. GUI thread.
// Defined with ConfigurableWindow's other failure boxes.
bool SaveTellingFailures(wxWindow* parent, ConfigurableWindow& window, bool force);
// The same for any other save of a record outside a save path (`save` answers whether the
// record was stored): a record saved apart, a window's record made to exist before a link.
// Without `resendable` (a new record's insert), a COMMIT whose answer was lost is reported
// without the retry, which could store the record twice.
bool SaveTellingFailures(wxWindow* parent, const std::function<bool()>& save, bool resendable = true);

}  // namespace ConfigurableWindow
