#pragma once

#include <cstdint>

#include "Utilities/Callback.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MyString.h"

// What every facade's nested Builder holds whatever its table: the table's synchronisation
// number and the class-wide listener registry of the facade (the listeners that hear about
// every row of the table). A facade's Builder is a singleton in the MyStaticInitialisator
// registry ("Tulvo::<Facade>::Builder"), built on first use by the facade's GetBuilder and
// kept until the registry's teardown.
//
// The class listeners are called on the thread that changed the row (the relays run inside
// the row classes' notifications); registration is made from the GUI thread. Like every
// CallbackHandler the registry has no lock of its own.
class FacadeBuilderBase {
public:
    explicit FacadeBuilderBase(int32_t tableNumber) : tableNumber(tableNumber) {}
    FacadeBuilderBase(const FacadeBuilderBase&) = delete;
    FacadeBuilderBase& operator=(const FacadeBuilderBase&) = delete;
    virtual ~FacadeBuilderBase();

    // The synchronisation table number of the facade's table.
    int32_t GetTableNumber() const { return tableNumber; }

    uint32_t RegisterClassCallback(void (*function)(void* data, void* userData), void* userData);
    void UnregisterClassCallback(uint32_t number);
    // Hands `record` (the facade's CallbackData_t) to every class listener.
    void TriggerClassCallbacks(void* record);
    bool HasClassCallbacks() const { return classCallbacks.HasCallbacks(); }

protected:
    // The numbers of the two relays registered with the row classes' class-wide registries;
    // CallbackHandler::INVALID_CALLBACK_ID while not registered.
    uint32_t staticCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
    uint32_t pgStaticCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;

private:
    const int32_t tableNumber;
    CallbackHandler classCallbacks;
};

// The class-callback half of the Builder of `Facade`: at construction it registers the
// facade's StaticCallback with the local row class's class-wide registry of the default
// cache database (under that table's mutex) and PgStaticCallback with the remote row class's
// registry of the empty database name, whatever the mode; both stay until destruction.
// Registering with the remote class opens no connection. Registering with the local class
// opens the local cache database (its Table), as every facade does.
template <class Facade>
class FacadeBuilder : public FacadeBuilderBase {
public:
    using Cache = typename Facade::Cache;
    using Pg = typename Facade::Pg;

    explicit FacadeBuilder(int32_t tableNumber) : FacadeBuilderBase(tableNumber)
    {
        {
            auto& table = Cache::GetTable(Cache::DefaultDbPath);
            MyMutexAutoLock lock(table.mutex, true);
            staticCallbackNumber = Cache::RegisterClassCallback(&Facade::StaticCallback, Self(), Cache::DefaultDbPath);
        }
        try {
            pgStaticCallbackNumber = Pg::RegisterClassCallback(&Facade::PgStaticCallback, Self(), MyString());
        } catch (...) {
            Unregister();
            throw;
        }
    }
    ~FacadeBuilder() override { Unregister(); }

private:
    // The relays' user data: the builder whose class listeners they serve, so a relay needs no
    // registry lookup and skips its work while the class has no listener.
    FacadeBuilderBase* Self() { return this; }
    void Unregister()
    {
        // The row classes' registries are built before this builder, so they still exist.
        try {
            if (staticCallbackNumber != CallbackHandler::INVALID_CALLBACK_ID) {
                auto& table = Cache::GetTable(Cache::DefaultDbPath);
                MyMutexAutoLock lock(table.mutex, true);
                Cache::UnregisterClassCallback(staticCallbackNumber, Cache::DefaultDbPath);
            }
        } catch (...) {
            // Nothing leaves a destructor.
        }
        staticCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
        try {
            if (pgStaticCallbackNumber != CallbackHandler::INVALID_CALLBACK_ID)
                Pg::UnregisterClassCallback(pgStaticCallbackNumber, MyString());
        } catch (...) {
        }
        pgStaticCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
    }
};
