#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Utilities/MyString.h"

// The process-wide registry of singletons and static tables.
//
// Every singleton class takes a numeric identifier with GetUniqueIdentifier() while static
// variables are initialised (a plug-in's classes between StartLoadPlugin() and
// EndLoadPlugin()), and its static getter asks GetContainer<T>() for the object of that
// identifier. Objects are built on their first request and destroyed when the registry is torn
// down, in the reverse order of building, after the pre-hooks have run.
//
// The registry exists while one MyStaticInitialisator object lives (a member of the
// application object, constructed before its other members). Any misuse (no registry, an
// identifier at or above the count, an identifier requested after the numbering closed, a
// second registry) writes "Invalid usage of MyStaticInitialisator\nRTFM of this class and
// retry.\nBye...\n" to the standard error stream and ends the process with EXIT_FAILURE.
//
// One recursive lock guards every registry operation except the numbering, which runs during
// static initialisation and plug-in loading on the GUI thread only. A T is constructed while
// the lock is held, so its constructor may request other objects on the same thread.
class MyStaticInitialisator {
public:
    // Base of the stored objects.
    class Container {
    public:
        virtual ~Container() = default;
        Container(const Container&) = delete;
        Container& operator=(const Container&) = delete;

    protected:
        Container() = default;
    };

    // One stored object and the name under which it was first requested.
    template <class T>
    class ContainerInstance : public Container {
    public:
        // Builds the T by its default constructor, then copies the name.
        explicit ContainerInstance(const MyString& name) : object(), name(name) {}

        T object;
        MyString name;
    };

    // The registry itself; there is at most one, reached through the static operations.
    class Builder {
    public:
        // Take and give back the registry's recursive lock. Both do nothing once the teardown
        // has started. Failing to take it, or a release by a thread that does not hold it,
        // raises the plain integer 1 (not a MyException).
        void TakeSem();
        void ReleaseSem();

        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

    private:
        friend class MyStaticInitialisator;

        static constexpr uint32_t VALID_MARKER = 0xFEA45CB8;

        Builder();
        // The teardown: pre-hooks in registration order, then the built objects in the
        // reverse order of building.
        ~Builder();

        // The registry, or the misuse exit when there is none.
        static Builder& Checked();
        // Under the lock: sizes the registry on first use, checks `id`, and returns the built
        // object or null when it must be built now (the slot is then marked as being built).
        Container* Lookup(uint32_t id);
        // Under the lock: files a newly built object, or gives the slot up after its
        // constructor raised.
        void Store(uint32_t id, Container* container);
        void Abandon(uint32_t id);
        // Enlarges the arrays to `newCount` identifiers, new slots unbuilt.
        void Resize(uint32_t newCount);

        std::vector<Container*> instances;
        std::vector<uint8_t> built;
        uint32_t count = 0;
        uint32_t builtCount = 0;
        std::vector<uint32_t> buildingOrder;
        std::vector<std::pair<void (*)(void*), void*>> preHooks;
        uint32_t marker = VALID_MARKER;
        bool destroying = false;
        std::recursive_mutex lock;

        // Who holds `lock` and how often, so that a release by another thread is refused
        // rather than undefined.
        std::atomic<std::thread::id> lockOwner{};
        uint32_t lockDepth = 0;
        // A slot whose T is being constructed: a request for it from its own constructor
        // would recurse without end, so it is a misuse.
        std::vector<uint8_t> building;
        // Slots rebuilt during the teardown (an object asked for by a destructor after it was
        // destroyed); a second rebuild of the same slot is a misuse, so the teardown ends.
        std::vector<uint8_t> rebuilt;
    };

    // Creates the registry; a registry that already exists is a misuse.
    MyStaticInitialisator();
    // Tears the registry down.
    ~MyStaticInitialisator();
    MyStaticInitialisator(const MyStaticInitialisator&) = delete;
    MyStaticInitialisator& operator=(const MyStaticInitialisator&) = delete;

    // The next identifier. Only while the numbering is open: during static initialisation
    // until the first request, and between StartLoadPlugin() and EndLoadPlugin().
    static uint32_t GetUniqueIdentifier();

    // The registry's T of identifier `id`, built by T's default constructor on the first
    // request and kept with `name`. The reference stays valid until the teardown. An
    // exception from T's constructor passes to the caller and leaves the slot unbuilt, so
    // the next request tries again. During the teardown an object that has already been
    // destroyed is built afresh and destroyed in its turn.
    template <class T>
    static T& GetContainer(uint32_t id, const MyString& name);

    // Whether the object of `id` has been built; false while the registry is not sized.
    static bool IsBuilt(uint32_t id);

    // Whether a registry exists and is not being torn down. Never ends the process: for code
    // that must not reach the registry then (the exception log's line writer).
    static bool IsAvailable();

    // Bracket the loading of one plug-in library. The calling thread holds the registry's
    // lock from StartLoadPlugin() to EndLoadPlugin(); the library's static initialisers take
    // their identifiers in between, usable after EndLoadPlugin().
    static void StartLoadPlugin();
    static void EndLoadPlugin();

    // dlopen of the library at `path` (RTLD_NOW | RTLD_LOCAL) inside that bracket when a
    // registry exists. Null, with `error` saying why, when it cannot be loaded.
    static void* OpenPluginLibrary(const std::string& path, std::string& error);

    // Adds `hook`, called with `data` at the start of the teardown (in registration order).
    static void RegisterPreHook(void (*hook)(void*), void* data);

    // Tears the current registry down, if any, and creates a fresh one. The identifiers and
    // the numbering stay as they are.
    static void Reset();

private:
    // `closeNumbering` closes the numbering, `reopenNumbering` (tested first) reopens it;
    // either returns the counter unchanged. With both false, as the public form.
    static uint32_t GetUniqueIdentifier(bool closeNumbering, bool reopenNumbering);

    [[noreturn]] static void MisuseExit();
    static void Create();
    static void Destroy();

    static Builder* builder;
    static uint32_t identifierCounter;
    static bool numberingOpen;
};

template <class T>
T& MyStaticInitialisator::GetContainer(uint32_t id, const MyString& name)
{
    Builder& registry = Builder::Checked();
    registry.TakeSem();
    Container* container;
    try {
        container = registry.Lookup(id);
        if (container == nullptr) {
            ContainerInstance<T>* instance;
            try {
                instance = new ContainerInstance<T>(name);
            } catch (...) {
                registry.Abandon(id);
                throw;
            }
            registry.Store(id, instance);
            container = instance;
        }
    } catch (...) {
        registry.ReleaseSem();
        throw;
    }
    registry.ReleaseSem();
    return static_cast<ContainerInstance<T>*>(container)->object;
}
