#pragma once

// What the handler's two source files share: the record a monitoring registration hands
// its bank callback.

#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"

namespace ConfigurableWindow {

struct ConfigurableWindowDataHandler::Registration_t {
    CallbackUserData_t user;
    ConfigurableWindowDataHandler* handler;
};

}  // namespace ConfigurableWindow
