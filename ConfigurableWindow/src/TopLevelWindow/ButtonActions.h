#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {
namespace MenuAndToolBar {

// The button action (-4): one of the standard window commands, optionally behind a Yes/No
// question whose caption and text are configurable strings evaluated at every trigger.
// Handler data: u32 VERSION, u32 kind, u8 confirmation (non-zero counts as set), the title's
// and the text's string configurations as nested Buffers (empty without confirmation). Bad
// data shows the invalid-configuration message.
struct ButtonActionTraits {
    static constexpr uint32_t VERSION = 9249;
    static constexpr const char* INVALID_CAPTION = "Bouton";

    // The stored kinds; a value above KIND_NEW does nothing.
    enum Kind_t : uint32_t {
        KIND_OK = 0,
        KIND_CANCEL = 1,
        KIND_SAVE = 2,
        KIND_REMOVE_AND_NEW = 3,
        KIND_FORWARD = 4,
        KIND_BACKWARD = 5,
        KIND_REMOVE_AND_CLOSE = 6,
        KIND_NEW = 7,
    };

    struct Config_t {
        uint32_t kind = KIND_OK;
        bool confirmation = false;
        Buffer title{100};
        Buffer text{100};
    };

    static const ActionHandlerId& Id() { return ActionHandlerManager::ButtonHandlerId; }
    static MyString Label();
    // The kind (listed 0, 1, 2, 3, 6, 4, 5, 7), then whether to confirm; cancelling a string
    // dialog leaves the action without confirmation. False only when the kind is not chosen.
    static bool Create(wxWindow* parent, Config_t& config);
    static void Write(Buffer& target, const Config_t& config);
    static void Read(const Buffer& source, Config_t& config);
    // Asks the question when configured (anything but Yes stops), then sends the kind's
    // command to the hosting top-level window or its configurable window; without the window a
    // kind needs, nothing happens.
    static void Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config);
};
using ButtonAction = BuiltInActionType<ButtonActionTraits>;

// The synchronise action (-2), without configuration: one synchronisation through the main
// window's manager over the action's parent window. Raises when no main window exists.
struct SynchroniseActionTraits {
    static const ActionHandlerId& Id() { return ActionHandlerManager::SyncHandlerId; }
    static MyString Label() { return MyString("%s", "Synchroniser"); }
    static void Run(const TopLevelWindow::ActionCallbackData_t& data);
};
using SynchroniseAction = BuiltInActionType<SynchroniseActionTraits>;

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
