#include "ConfigurableWindow/src/Database/DataBase.h"

#include <mutex>

#include "Utilities/Callback.h"
#include "Utilities/MyStaticInitialisator.h"

class DataBase::DataBaseFactory : public CallbackHandler {};

namespace {

const uint32_t kDataBaseFactoryId = MyStaticInitialisator::GetUniqueIdentifier();

// The handler has no lock of its own; registrations can come from any thread that builds a
// remote table state while another flushes.
std::recursive_mutex& FlushListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

DataBase::DataBaseFactory& DataBase::GetDefaultFactory()
{
    return MyStaticInitialisator::GetContainer<DataBaseFactory>(kDataBaseFactoryId,
                                                                "DataBase::DataBaseFactory");
}

void DataBase::Flush()
{
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    GetDefaultFactory().TriggerCallbacks(nullptr, false);
}

uint32_t DataBase::RegisterFlushCallback(void (*function)(void* data, void* userData),
                                         void* userData)
{
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    return GetDefaultFactory().RegisterCallback(function, userData);
}

void DataBase::UnregisterFlushCallback(uint32_t number)
{
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    GetDefaultFactory().UnregisterCallback(number);
}
