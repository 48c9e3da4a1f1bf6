#include "ConfigurableWindow/src/Database/Facades/DefinitionChanges.h"

#include <atomic>
#include <mutex>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

template <class Facade>
std::atomic<uint32_t>& Changes()
{
    static std::atomic<uint32_t> changes{0};
    return changes;
}

// Whether the listener stands in the class listeners of the current registry's builder of
// the facade. The builder goes with the registry, the listener with it.
template <class Facade>
std::atomic<bool>& Listening()
{
    static std::atomic<bool> listening{false};
    return listening;
}

std::mutex& RegistrationLock()
{
    static std::mutex lock;
    return lock;
}

template <class Facade>
void CountChange(void*, void*)
{
    Changes<Facade>().fetch_add(1);
}

// At the start of the registry's teardown. The next registry's databases may hold other
// definitions: what was kept under this one counts as changed, and the next call registers
// the listener again.
template <class Facade>
void ForgetListener(void*)
{
    Listening<Facade>().store(false);
    Changes<Facade>().fetch_add(1);
}

}  // namespace

template <class Facade>
uint32_t DefinitionChangeCount()
{
    // Not during a teardown: the builder a destructor would rebuild is destroyed after the
    // pre-hooks have run, so nothing would forget a listener registered with it.
    if (!Listening<Facade>().load() && MyStaticInitialisator::IsAvailable()) {
        const std::lock_guard<std::mutex> guard(RegistrationLock());
        if (!Listening<Facade>().load()) {
            // The listener keeps no pointer to anything: it outlives nothing it touches. A
            // failed registration raises and is tried again at the next call.
            const uint32_t number = Facade::RegisterClassCallback(&CountChange<Facade>, nullptr);
            try {
                MyStaticInitialisator::RegisterPreHook(&ForgetListener<Facade>, nullptr);
            } catch (...) {
                Facade::UnregisterClassCallback(number);
                throw;
            }
            Listening<Facade>().store(true);
        }
    }
    return Changes<Facade>().load();
}

template uint32_t DefinitionChangeCount<ConfigurableWindowTableTypeAccess>();
template uint32_t DefinitionChangeCount<ConfigurableWindowTableTypeTextAccess>();
template uint32_t DefinitionChangeCount<ConfigurableWindowTableTypePhoneticTextAccess>();
template uint32_t DefinitionChangeCount<ConfigurableWindowTableTypeTableAccess>();
template uint32_t DefinitionChangeCount<ConfigurableWindowTableTypeBufferAccess>();

uint32_t TableTypeChangeCount()
{
    return DefinitionChangeCount<ConfigurableWindowTableTypeAccess>() +
           DefinitionChangeCount<ConfigurableWindowTableTypeTextAccess>() +
           DefinitionChangeCount<ConfigurableWindowTableTypePhoneticTextAccess>() +
           DefinitionChangeCount<ConfigurableWindowTableTypeTableAccess>() +
           DefinitionChangeCount<ConfigurableWindowTableTypeBufferAccess>();
}
