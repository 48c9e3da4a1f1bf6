#pragma once

namespace ConfigurableWindow {

// A configured window shown on a record. Only the process-wide operations exist so far.
class ConfigurableWindow {
public:
    // Rebuilds every open configurable window from its stored definition, after the
    // configuration changed (icons, menus, windows). With no window open it does nothing.
    // GUI thread only.
    static void ReloadAll();
};

}  // namespace ConfigurableWindow
