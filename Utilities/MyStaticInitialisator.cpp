#include "Utilities/MyStaticInitialisator.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>

// Constant-initialised, so identifiers can be taken by any unit's static initialisers
// whatever the order in which the units are initialised.
constinit MyStaticInitialisator::Builder* MyStaticInitialisator::builder = nullptr;
constinit uint32_t MyStaticInitialisator::identifierCounter = 0;
constinit bool MyStaticInitialisator::numberingOpen = true;

void MyStaticInitialisator::MisuseExit()
{
    std::fputs("Invalid usage of MyStaticInitialisator\nRTFM of this class and retry.\nBye...\n",
               stderr);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // No static destructors: they may reach the registry again.
    std::_Exit(EXIT_FAILURE);
}

// --- numbering --------------------------------------------------------------------------

uint32_t MyStaticInitialisator::GetUniqueIdentifier()
{
    return GetUniqueIdentifier(false, false);
}

uint32_t MyStaticInitialisator::GetUniqueIdentifier(bool closeNumbering, bool reopenNumbering)
{
    if (reopenNumbering) {
        numberingOpen = true;
        return identifierCounter;
    }
    if (closeNumbering) {
        numberingOpen = false;
        return identifierCounter;
    }
    if (!numberingOpen)
        MisuseExit();
    return identifierCounter++;
}

// --- life of the registry ---------------------------------------------------------------

MyStaticInitialisator::MyStaticInitialisator()
{
    Create();
}

MyStaticInitialisator::~MyStaticInitialisator()
{
    Destroy();
}

void MyStaticInitialisator::Create()
{
    if (builder != nullptr)
        MisuseExit();
    try {
        builder = new Builder();
    } catch (...) {
        std::fputs("Error during initialisation of MyStaticInitialisator.\nProgram will exit.\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

void MyStaticInitialisator::Destroy()
{
    // The pointer stays set during the teardown: destructors may still ask for objects.
    delete builder;
    builder = nullptr;
}

void MyStaticInitialisator::Reset()
{
    Destroy();
    Create();
}

MyStaticInitialisator::Builder::Builder()
{
    preHooks.reserve(10);
}

MyStaticInitialisator::Builder::~Builder()
{
    destroying = true;

    // By index: a hook may register another one, which then runs too.
    for (size_t i = 0; i < preHooks.size(); ++i)
        preHooks[i].first(preHooks[i].second);
    preHooks.clear();

    // An object that a destructor rebuilds joins the end of the order and goes next.
    while (!buildingOrder.empty()) {
        const uint32_t id = buildingOrder.back();
        buildingOrder.pop_back();
        Container* container = instances[id];
        instances[id] = nullptr;
        built[id] = 0;
        --builtCount;
        delete container;
    }
    marker = 0;
}

// --- the lock ---------------------------------------------------------------------------

void MyStaticInitialisator::Builder::TakeSem()
{
    if (destroying)
        return;
    try {
        lock.lock();
    } catch (const std::system_error&) {
        throw 1;
    }
    if (lockDepth++ == 0)
        lockOwner.store(std::this_thread::get_id());
}

void MyStaticInitialisator::Builder::ReleaseSem()
{
    if (destroying)
        return;
    // A default id never equals a running thread's, so this also refuses a lock nobody holds.
    if (lockOwner.load() != std::this_thread::get_id())
        throw 1;
    if (--lockDepth == 0)
        lockOwner.store(std::thread::id());
    lock.unlock();
}

// --- objects ----------------------------------------------------------------------------

MyStaticInitialisator::Builder& MyStaticInitialisator::Builder::Checked()
{
    if (builder == nullptr || builder->marker != VALID_MARKER)
        MisuseExit();
    return *builder;
}

void MyStaticInitialisator::Builder::Resize(uint32_t newCount)
{
    instances.resize(newCount, nullptr);
    built.resize(newCount, 0);
    building.resize(newCount, 0);
    rebuilt.resize(newCount, 0);
    // Filing a built object must not fail after its constructor succeeded.
    buildingOrder.reserve(newCount);
    count = newCount;
}

MyStaticInitialisator::Container* MyStaticInitialisator::Builder::Lookup(uint32_t id)
{
    if (count == 0) {
        const uint32_t identifiers = GetUniqueIdentifier(true, false);
        if (identifiers == 0)
            MisuseExit();
        Resize(identifiers);
        builtCount = 0;
    }
    if (id >= count)
        MisuseExit();
    if (built[id])
        return instances[id];
    if (building[id])
        MisuseExit();
    if (destroying) {
        if (rebuilt[id])
            MisuseExit();
        rebuilt[id] = 1;
    }
    building[id] = 1;
    return nullptr;
}

void MyStaticInitialisator::Builder::Store(uint32_t id, Container* container)
{
    building[id] = 0;
    instances[id] = container;
    built[id] = 1;
    buildingOrder.push_back(id);
    ++builtCount;
}

void MyStaticInitialisator::Builder::Abandon(uint32_t id)
{
    building[id] = 0;
}

bool MyStaticInitialisator::IsBuilt(uint32_t id)
{
    Builder& registry = Builder::Checked();
    registry.TakeSem();
    bool answer = false;
    if (registry.count != 0) {
        if (id >= registry.count)
            MisuseExit();
        answer = registry.built[id] != 0;
    }
    registry.ReleaseSem();
    return answer;
}

bool MyStaticInitialisator::IsAvailable()
{
    const Builder* registry = builder;
    return registry != nullptr && registry->marker == Builder::VALID_MARKER && !registry->destroying;
}

// --- plug-ins and hooks -----------------------------------------------------------------

void MyStaticInitialisator::StartLoadPlugin()
{
    Builder& registry = Builder::Checked();
    registry.TakeSem();
    GetUniqueIdentifier(false, true);
}

void MyStaticInitialisator::EndLoadPlugin()
{
    Builder& registry = Builder::Checked();
    // Only the loading thread may close the load; anyone else would change the sizes while
    // that thread still holds the lock.
    if (!registry.destroying && registry.lockOwner.load() != std::this_thread::get_id())
        throw 1;
    const uint32_t identifiers = GetUniqueIdentifier(true, false);
    try {
        registry.Resize(identifiers);
    } catch (...) {
        registry.ReleaseSem();
        throw;
    }
    registry.ReleaseSem();
}

void* MyStaticInitialisator::OpenPluginLibrary(const std::string& path, std::string& error)
{
    const bool registry = IsAvailable();
    if (registry)
        StartLoadPlugin();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = reason != nullptr ? reason : "unknown dlopen failure";
    }
    if (registry)
        EndLoadPlugin();
    return handle;
}

void MyStaticInitialisator::RegisterPreHook(void (*hook)(void*), void* data)
{
    Builder& registry = Builder::Checked();
    registry.TakeSem();
    try {
        if (registry.preHooks.size() == registry.preHooks.capacity())
            registry.preHooks.reserve(registry.preHooks.capacity() * 2);
        registry.preHooks.emplace_back(hook, data);
    } catch (...) {
        registry.ReleaseSem();
        throw;
    }
    registry.ReleaseSem();
}
