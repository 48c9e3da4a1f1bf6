#pragma once

namespace ConfigurableWindow {

// The design dialogs' library.
class ConfiguratorDialogs {
public:
    // The start-up call (the shell's; tests make it in their set-up): registers this library's
    // dialogs behind the entry points of DesignDialogs. Entry points this library has no dialog
    // for keep what was registered before. Idempotent; GUI thread.
    static void Install();

    ConfiguratorDialogs() = delete;
};

}  // namespace ConfigurableWindow
