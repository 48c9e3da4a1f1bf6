#include "ConfigurableWindow/src/Database/Facades/DefinitionChanges.h"

#include <atomic>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"

namespace {

template <class Facade>
std::atomic<uint32_t>& Changes()
{
    static std::atomic<uint32_t> changes{0};
    return changes;
}

template <class Facade>
void CountChange(void*, void*)
{
    Changes<Facade>().fetch_add(1);
}

}  // namespace

template <class Facade>
uint32_t DefinitionChangeCount()
{
    // The listener keeps no pointer to anything: it outlives nothing it touches. A failed
    // registration raises and is tried again at the next call.
    static const bool listening = (Facade::RegisterClassCallback(&CountChange<Facade>, nullptr), true);
    (void)listening;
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
