/*
 * Tests a registry that builds singletons on first request, finds them by identifier and destroys
 * them when it goes away. Identifiers are drawn during static initialisation; the fixture then
 * creates a registry, and the tests reach it through static functions. Test types write their
 * construction and destruction to one shared journal, which is compared with an expected sequence
 * after the registry has been reset. Other tests cover concurrent requests, failed constructors
 * and identifiers drawn while a plugin loads. Misuse ends the process, so those cases run as death
 * tests.
 */
#include "Utilities/MyStaticInitialisator.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the registry did, in order: builds, destructions and pre-hooks.
std::vector<std::string>& Journal()
{
    // Being local to the function, the journal is built at the first call and does not depend on
    // the order of static initialisation.
    static std::vector<std::string> journal;
    return journal;
}

// Identifiers taken during static initialisation, as every singleton class does.
const uint32_t idA = MyStaticInitialisator::GetUniqueIdentifier();
const uint32_t idB = MyStaticInitialisator::GetUniqueIdentifier();
const uint32_t idC = MyStaticInitialisator::GetUniqueIdentifier();
const uint32_t idOuter = MyStaticInitialisator::GetUniqueIdentifier();
const uint32_t idInner = MyStaticInitialisator::GetUniqueIdentifier();
const uint32_t idSlow = MyStaticInitialisator::GetUniqueIdentifier();
const uint32_t idFailing = MyStaticInitialisator::GetUniqueIdentifier();
const uint32_t idSelf = MyStaticInitialisator::GetUniqueIdentifier();
const uint32_t idEarly = MyStaticInitialisator::GetUniqueIdentifier();
// The last identifier drawn here; the misuse cases add 1000 to it to get a number beyond the
// registry's count.
const uint32_t idLate = MyStaticInitialisator::GetUniqueIdentifier();

// The letter makes every instantiation a separate type with its own journal entries: Recorded<'A'>
// writes "build A" and "destroy A". Copying is deleted because a copy would add a destruction with
// no matching build.
template <char Name>
struct Recorded {
    Recorded() { Journal().push_back(std::string("build ") + Name); }
    ~Recorded() { Journal().push_back(std::string("destroy ") + Name); }
    Recorded(const Recorded&) = delete;
    Recorded& operator=(const Recorded&) = delete;
};

// Builds its inner singleton from its own constructor.
struct Inner : Recorded<'I'> {};
// Members are initialised in declaration order, so Inner is complete before record writes "build
// O". Swapping the two members would change the journal. Outer holds only a reference, so the
// registry alone destroys Inner.
struct Outer {
    Inner& inner = MyStaticInitialisator::GetContainer<Inner>(idInner, "Inner");
    Recorded<'O'> record;
};

// Slow to build, so that concurrent first requests overlap.
struct Slow {
    // Atomic, so that the count stays exact even if several threads were to run the constructor at
    // once.
    static inline std::atomic<int> constructions{0};
    Slow()
    {
        ++constructions;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

// Fails its first construction only.
struct Failing {
    // Static, so the count outlives the object whose constructor threw: the first attempt sees 1
    // and throws, the second sees 2 and completes.
    static inline int attempts = 0;
    Failing()
    {
        if (++attempts == 1)
            throw 42;
    }
};

// Requests itself from its own constructor.
struct SelfRequesting {
    SelfRequesting() { MyStaticInitialisator::GetContainer<SelfRequesting>(idSelf, "SelfRequesting"); }
};

// Built after Early; Early's destructor asks for it once it has been destroyed.
struct Late : Recorded<'L'> {};
// A derived destructor's body runs before the base destructor, so the request for Late is
// journalled before "destroy E".
struct Early : Recorded<'E'> {
    ~Early() { MyStaticInitialisator::GetContainer<Late>(idLate, "Late"); }
};

// The registry passes back the pointer given at registration. It must point to terminated text
// that is still alive at teardown, hence the static arrays in the test that uses it.
void RecordHook(void* data)
{
    Journal().push_back(std::string("hook ") + static_cast<const char*>(data));
}

// Gives a test its own registry. The pointer serves only to end the registry's life early;
// requests go through the static functions.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In this style the death test child runs the test binary anew instead of continuing from
        // a fork, which matters because tests here start threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The journal is static and would otherwise still hold the previous test's entries.
        Journal().clear();
        registry = std::make_unique<MyStaticInitialisator>();
    }
    // Resetting an empty pointer does nothing, so a test may already have destroyed the registry
    // itself.
    void TearDown() override { registry.reset(); }

    std::unique_ptr<MyStaticInitialisator> registry;
};

TEST_F(RegistryTest, SameObjectForConcurrentFirstRequests)
{
    Slow::constructions = 0;
    // Sized before the threads start and never resized, so every thread can write its own element
    // without a lock; the joins come before the elements are read.
    std::vector<Slow*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &MyStaticInitialisator::GetContainer<Slow>(idSlow, "Slow"); });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(Slow::constructions.load(), 1);
    for (Slow* object : seen)
        EXPECT_EQ(object, seen[0]);
    EXPECT_EQ(&MyStaticInitialisator::GetContainer<Slow>(idSlow, "Slow"), seen[0]);
}

// Hooks run in the order of registration and before the first destruction, even though they were
// registered between builds. The second request for A adds no entry and does not move A in the
// teardown order.
TEST_F(RegistryTest, TeardownRunsHooksThenDestroysInReverseOrder)
{
    static char first[] = "1";
    static char second[] = "2";
    MyStaticInitialisator::RegisterPreHook(&RecordHook, first);
    MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
    MyStaticInitialisator::RegisterPreHook(&RecordHook, second);
    MyStaticInitialisator::GetContainer<Recorded<'B'>>(idB, "B");
    MyStaticInitialisator::GetContainer<Recorded<'C'>>(idC, "C");
    MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");

    registry.reset();

    const std::vector<std::string> expected = {"build A", "build B", "build C", "hook 1",
                                               "hook 2", "destroy C", "destroy B", "destroy A"};
    EXPECT_EQ(Journal(), expected);
}

// Outer is requested first but Inner finishes first, so the order follows completed construction.
// Reversing it destroys Outer while the object it refers to still exists.
TEST_F(RegistryTest, SingletonBuiltByAnotherIsBuiltFirstAndDestroyedLast)
{
    Outer& outer = MyStaticInitialisator::GetContainer<Outer>(idOuter, "Outer");
    EXPECT_EQ(&outer.inner, &MyStaticInitialisator::GetContainer<Inner>(idInner, "Inner"));

    registry.reset();

    const std::vector<std::string> expected = {"build I", "build O", "destroy O", "destroy I"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(RegistryTest, IsBuiltBeforeSizingUnrequestedAndRequested)
{
    // A fresh registry is not sized until its first request.
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(idA));
    // Before the first request even a huge identifier just gives false; once the registry is
    // sized, one beyond the count ends the process, as the IsBuiltAtTheCount case shows.
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(0xFFFFFFF0));

    MyStaticInitialisator::GetContainer<Recorded<'B'>>(idB, "B");
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(idA));
    EXPECT_TRUE(MyStaticInitialisator::IsBuilt(idB));

    MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
    EXPECT_TRUE(MyStaticInitialisator::IsBuilt(idA));
}

TEST_F(RegistryTest, FailedConstructionLeavesSlotUnbuiltAndIsRetried)
{
    Failing::attempts = 0;
    // The constructor's own exception, an int, reaches the caller unchanged.
    EXPECT_THROW(MyStaticInitialisator::GetContainer<Failing>(idFailing, "Failing"), int);
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(idFailing));

    // The lock was given back: another thread can use the registry.
    std::thread other([] { MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A"); });
    // A second thread is needed because a recursive lock would still admit the thread that holds
    // it. If the lock had been kept, this join would never return.
    other.join();

    MyStaticInitialisator::GetContainer<Failing>(idFailing, "Failing");
    EXPECT_TRUE(MyStaticInitialisator::IsBuilt(idFailing));
    EXPECT_EQ(Failing::attempts, 2);
}

TEST_F(RegistryTest, PluginIdentifiersUsableAfterLoad)
{
    // This request sizes the registry, after which new identifiers are accepted only between the
    // start and the end of a plugin load.
    MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");

    MyStaticInitialisator::StartLoadPlugin();
    const uint32_t first = MyStaticInitialisator::GetUniqueIdentifier();
    const uint32_t second = MyStaticInitialisator::GetUniqueIdentifier();
    MyStaticInitialisator::EndLoadPlugin();

    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(first));
    // Requests the second new identifier and skips the first, to show that the new slots are
    // filled independently.
    MyStaticInitialisator::GetContainer<Recorded<'P'>>(second, "P");
    EXPECT_TRUE(MyStaticInitialisator::IsBuilt(second));
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(first));
    // Objects built before the load are kept.
    EXPECT_TRUE(MyStaticInitialisator::IsBuilt(idA));
}

TEST_F(RegistryTest, PluginLoadHoldsTheRegistryForOtherThreads)
{
    MyStaticInitialisator::StartLoadPlugin();
    std::atomic<bool> served{false};
    std::thread other([&served] {
        MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
        served = true;
    });
    // Gives the other thread time to reach the lock. If it starts late, served is still false, so
    // a slow machine cannot make this check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(served.load());

    // Only the loading thread may end the load.
    int raised = 0;
    std::thread intruder([&raised] {
        // The exception has to be caught inside the thread, because one that escapes a thread
        // function ends the program.
        try {
            MyStaticInitialisator::EndLoadPlugin();
        } catch (int value) {
            raised = value;
        }
    });
    intruder.join();
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(served.load());

    // Must come before the join: the other thread waits for the load to end, so joining first
    // would deadlock.
    MyStaticInitialisator::EndLoadPlugin();
    other.join();
    EXPECT_TRUE(served.load());
}

TEST_F(RegistryTest, ResetTearsDownAndKeepsIdentifiers)
{
    MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");

    MyStaticInitialisator::Reset();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"build A", "destroy A"}));
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(idA));

    MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
    EXPECT_TRUE(MyStaticInitialisator::IsBuilt(idA));
    // The fresh registry is sized to every identifier handed out so far.
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(idLate));
}

TEST_F(RegistryTest, DestructorAskingForDestroyedObjectGetsAFreshOne)
{
    MyStaticInitialisator::GetContainer<Early>(idEarly, "Early");
    MyStaticInitialisator::GetContainer<Late>(idLate, "Late");

    registry.reset();

    // Late is destroyed first; Early's destructor builds it again, and it goes next.
    const std::vector<std::string> expected = {"build E", "build L", "destroy L",
                                               "build L", "destroy E", "destroy L"};
    EXPECT_EQ(Journal(), expected);
}

// Every misuse ends the process with a failure status and the registry's message.
struct MisuseCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Receives the fixture's pointer so that a case can drop the registry before making its call.
    std::function<void(std::unique_ptr<MyStaticInitialisator>&)> misuse;
};

// Shown by its name in test listings.
void PrintTo(const MisuseCase& c, std::ostream* os)
{
    *os << c.name;
}

// Uses WithParamInterface because TestWithParam would bring in a second ::testing::Test base
// beside the one from RegistryTest.
class RegistryMisuseTest : public RegistryTest, public ::testing::WithParamInterface<MisuseCase> {};

// A regular expression matched against the child's error output, which is why the full stops are
// escaped.
const char kMisuseMessage[] =
    "Invalid usage of MyStaticInitialisator\nRTFM of this class and retry\\.\nBye\\.\\.\\.\n";

TEST_P(RegistryMisuseTest, EndsTheProcessWithFailure)
{
    // The misuse runs in the child process, so a reset there leaves the parent's registry for
    // TearDown.
    EXPECT_EXIT(GetParam().misuse(registry), ::testing::ExitedWithCode(EXIT_FAILURE), kMisuseMessage);
}

const MisuseCase kMisuseCases[] = {
    {"RequestWithoutRegistry",
     [](std::unique_ptr<MyStaticInitialisator>& registry) {
         registry.reset();
         MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
     }},
    {"IsBuiltWithoutRegistry",
     [](std::unique_ptr<MyStaticInitialisator>& registry) {
         registry.reset();
         MyStaticInitialisator::IsBuilt(idA);
     }},
    {"PreHookWithoutRegistry",
     [](std::unique_ptr<MyStaticInitialisator>& registry) {
         registry.reset();
         MyStaticInitialisator::RegisterPreHook(&RecordHook, nullptr);
     }},
    {"PluginLoadWithoutRegistry",
     [](std::unique_ptr<MyStaticInitialisator>& registry) {
         registry.reset();
         MyStaticInitialisator::StartLoadPlugin();
     }},
    {"SecondRegistry", [](std::unique_ptr<MyStaticInitialisator>&) { MyStaticInitialisator second; }},
    {"RequestAtTheCount",
     [](std::unique_ptr<MyStaticInitialisator>&) {
         // Sizes the registry first, so that the next identifier is judged against a fixed count.
         MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
         MyStaticInitialisator::GetContainer<Recorded<'B'>>(idLate + 1000, "B");
     }},
    {"IsBuiltAtTheCount",
     [](std::unique_ptr<MyStaticInitialisator>&) {
         MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
         MyStaticInitialisator::IsBuilt(idLate + 1000);
     }},
    {"IdentifierAfterFirstRequest",
     [](std::unique_ptr<MyStaticInitialisator>&) {
         MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
         MyStaticInitialisator::GetUniqueIdentifier();
     }},
    {"PluginIdentifierRequestedBeforeEndOfLoad",
     [](std::unique_ptr<MyStaticInitialisator>&) {
         MyStaticInitialisator::GetContainer<Recorded<'A'>>(idA, "A");
         MyStaticInitialisator::StartLoadPlugin();
         // Drawing the identifier is allowed during the load, but its slot can be requested only
         // after EndLoadPlugin, so the next line ends the process.
         const uint32_t id = MyStaticInitialisator::GetUniqueIdentifier();
         MyStaticInitialisator::GetContainer<Recorded<'P'>>(id, "P");
     }},
    {"ConstructorRequestingItself",
     [](std::unique_ptr<MyStaticInitialisator>&) {
         MyStaticInitialisator::GetContainer<SelfRequesting>(idSelf, "SelfRequesting");
     }},
};

INSTANTIATE_TEST_SUITE_P(Misuses, RegistryMisuseTest, ::testing::ValuesIn(kMisuseCases),
                         [](const ::testing::TestParamInfo<MisuseCase>& info) { return info.param.name; });

}  // namespace
