#pragma once

#include <functional>

class wxWindow;

namespace ConfigurableWindow {

// Runs `remove`, a deletion of records (a window's record, a list's line), its failure reported
// over `parent` as ConfigurableWindow::RunTellingFailures reports a write's, in boxes that say
// the deletion was not made ("Suppression impossible", with "Reessayer" running it again where
// that may help and nothing can have been stored, so never after a COMMIT whose answer was
// lost; "Suppression refusee" for the user's own No); nothing of it raises. True when
// it ran to its end. GUI thread. Defined with ConfigurableWindow's other failure boxes.
bool RemoveTellingFailures(wxWindow* parent, const std::function<void()>& remove);

}  // namespace ConfigurableWindow
