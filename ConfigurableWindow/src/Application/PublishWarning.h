#pragma once

#include <functional>

#include "Utilities/MyString.h"

class wxWindow;

namespace Application {

// What sends a warning to the maker's server: the online services install it once they are
// set up. It sends `subject` and `text` and waits for the answer (under a wait dialog on
// `parent`, or on no window when it is null); its exceptions pass to PublishWarning's caller.
using WarningPublisher_t = std::function<void(wxWindow* parent, const MyString& subject, const MyString& text)>;

// Installs `publisher` (an empty one removes it) and returns the one it replaces. GUI thread.
WarningPublisher_t SetWarningPublisher(WarningPublisher_t publisher);

// Hands the warning to the installed publisher when online services are configured (key
// "Configured" of section "OnlineService" reads 1) or the program runs in remote mode;
// otherwise, or while no publisher is installed, does nothing. A configuration that cannot be
// read counts as not configured. GUI thread.
void PublishWarning(wxWindow* parent, const MyString& subject, const MyString& text);

}  // namespace Application
