#include "ConfigurableWindow/src/Database/Facades/FacadeBuilderBase.h"

FacadeBuilderBase::~FacadeBuilderBase() = default;

uint32_t FacadeBuilderBase::RegisterClassCallback(void (*function)(void* data, void* userData), void* userData)
{
    return classCallbacks.RegisterCallback(function, userData);
}

void FacadeBuilderBase::UnregisterClassCallback(uint32_t number)
{
    classCallbacks.UnregisterCallback(number);
}

void FacadeBuilderBase::TriggerClassCallbacks(void* record)
{
    classCallbacks.TriggerCallbacks(record, true);
}
