#pragma once

class wxWindow;

namespace ConfigurableWindow {

// The window and selector list editor, registered from above (DesignDialogs).
class SelectorConfigurator {
public:
    // Modal; returns once the dialog is closed. Shows nothing until the dialog is registered.
    static void EditSelectors(wxWindow* parent);

    SelectorConfigurator() = delete;
};

}  // namespace ConfigurableWindow
