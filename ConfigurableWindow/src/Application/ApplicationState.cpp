/*
 * Holds the administrator flag and the exit hook in plain variables without a lock.
 */
#include "ConfigurableWindow/src/Application/ApplicationState.h"

namespace Application {

namespace {
bool adminModeFlag = false;
OrderlyExitHook_t orderlyExitHook = nullptr;
}  // namespace

bool InAdminMode() { return adminModeFlag; }

void SetAdminMode(bool adminMode) { adminModeFlag = adminMode; }

// The previous hook is returned so that a caller can put it back later.
OrderlyExitHook_t SetOrderlyExitHook(OrderlyExitHook_t hook)
{
    OrderlyExitHook_t previous = orderlyExitHook;
    orderlyExitHook = hook;
    return previous;
}

bool RequestOrderlyExit(int status)
{
    if (orderlyExitHook == nullptr) {
        return false;
    }
    orderlyExitHook(status);
    return true;
}

}  // namespace Application
