#pragma once

class wxWindow;

namespace ConfigurableWindow {

// The window and selector list editor, registered from above (DesignDialogs).
class SelectorConfigurator {
public:
    // Modal; returns once the dialog is closed. Shows nothing until the dialog is registered.
    static void EditSelectors(wxWindow* parent);

    // The dialog itself, defined with the design dialogs.
    class Dialog;

    SelectorConfigurator() = delete;
};

}  // namespace ConfigurableWindow
