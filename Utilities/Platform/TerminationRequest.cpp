#include "Utilities/Platform/TerminationRequest.h"

#include <atomic>

namespace Platform {
namespace {
// Lock-free, so a signal handler may store it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
using Listener = void (*)() noexcept;
std::atomic<Listener> listener{nullptr};
static_assert(std::atomic<Listener>::is_always_lock_free);
}  // namespace

void RequestTermination() noexcept
{
    requested.store(true, std::memory_order_relaxed);
    if (const Listener told = listener.load(std::memory_order_relaxed))
        told();
}

void SetTerminationListener(void (*told)() noexcept) noexcept { listener.store(told, std::memory_order_relaxed); }
bool TerminationRequested() noexcept { return requested.load(std::memory_order_relaxed); }
void ClearTerminationRequest() noexcept { requested.store(false, std::memory_order_relaxed); }

}  // namespace Platform
