#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {
namespace MenuAndToolBar {

// The search-screen action (-3): opens one of the windows marked as search windows, blocking
// or not. Handler data: u32 VERSION, the window (4 bytes), its main table (4 bytes), u8
// blocking (any non-zero byte counts as set). Bad data shows the invalid-configuration message.
struct SearchScreenActionTraits {
    static constexpr uint32_t VERSION = 91273;
    static constexpr const char* INVALID_CAPTION = "Ecran de recherche";

    struct Config_t {
        WindowId window;
        TableId table;
        bool blocking = false;
    };

    static const ActionHandlerId& Id() { return ActionHandlerManager::SearchHandlerId; }
    static MyString Label();
    // Offers the search windows in the database's order, then asks whether the window blocks.
    // False when there is none to offer or the choice is cancelled.
    static bool Create(wxWindow* parent, Config_t& config);
    static void Write(Buffer& target, const Config_t& config);
    static void Read(const Buffer& source, Config_t& config);
    // Shows the search window on a new record over the action's parent window.
    static void Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config);
};
using SearchScreenAction = BuiltInActionType<SearchScreenActionTraits>;

// The target-window action (-5): opens a chosen window of a chosen table, record or search
// window, blocking or not, under a configurable title. Handler data: u32 VERSION, the table (4
// bytes), u8 search flag (non-zero counts as set), u32 type (TargetWindow::DIALOG_TYPE or
// FRAME_TYPE), the window (4 bytes), the title entries in array form (u32 1, u32 count, the
// entries). Bad data does nothing.
struct TargetWindowActionTraits {
    static constexpr uint32_t VERSION = 1283123;

    struct Config_t {
        TableId table;
        bool forSearch = false;
        uint32_t type = 1;
        WindowId window;
        MyArray<ConfigurableStringConfiguration::Entry_t> title;
    };

    static const ActionHandlerId& Id() { return ActionHandlerManager::TargetWindowHandlerId; }
    static MyString Label();
    // Table, search flag, blocking flag, window, title, with every other top-level window
    // disabled meanwhile; false as soon as one step is cancelled.
    static bool Create(wxWindow* parent, Config_t& config);
    static void Write(Buffer& target, const Config_t& config);
    static void Read(const Buffer& source, Config_t& config);
    // Shows the window with no record displayed, read-only when the hosting top-level window's
    // parent is.
    static void Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config);
};
using TargetWindowAction = BuiltInActionType<TargetWindowActionTraits>;

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
