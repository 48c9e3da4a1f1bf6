#pragma once

#include <cstdint>

#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"

// What the date panel needs of a main window that sizes it (supplied by plug-ins): callback
// registries by index, of which the panel's is notified with a SizeChange_t whenever the area
// given to the panel changes.
class AgendaMainWindow {
public:
    // The data of a size notification.
    struct SizeChange_t {
        uint32_t width = 0;
        uint32_t height = 0;
    };

    virtual ~AgendaMainWindow() = default;

    // The registries; entry i must stay alive while a panel registered at index i lives.
    MyArray<CallbackHandler*> callbackHandlers;
};
