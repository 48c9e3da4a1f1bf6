#include "Utilities/Callback.h"

#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One registration's user data: its name in the call log, what it does while it is called
// (run once), and whether it then raises.
struct Probe {
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> action;
    bool raises = false;
};

void Record(void* data, void* userData)
{
    Probe& probe = *static_cast<Probe*>(userData);
    probe.log->push_back(data != nullptr ? probe.name + ":" + *static_cast<std::string*>(data) : probe.name);
    if (probe.action) {
        std::function<void()> action = std::move(probe.action);
        probe.action = nullptr;
        action();
    }
    if (probe.raises)
        throw MyException("Probe", "Record", probe.name.c_str());
}

class CallbackHandlerTest : public ::testing::Test {
protected:
    Probe& MakeProbe(const std::string& name)
    {
        probes.push_back(std::make_unique<Probe>());
        probes.back()->name = name;
        probes.back()->log = &log;
        return *probes.back();
    }
    uint32_t Register(CallbackHandler& handler, const std::string& name)
    {
        return handler.RegisterCallback(&Record, &MakeProbe(name));
    }

    std::vector<std::string> log;
    std::vector<std::unique_ptr<Probe>> probes;
};

using Log = std::vector<std::string>;

TEST_F(CallbackHandlerTest, FreedNumbersAreReusedInOrder)
{
    CallbackHandler handler;
    EXPECT_EQ(Register(handler, "A"), 0u);
    EXPECT_EQ(Register(handler, "B"), 1u);
    EXPECT_EQ(Register(handler, "C"), 2u);
    handler.UnregisterCallback(1);
    handler.UnregisterCallback(1);  // harmless
    EXPECT_EQ(Register(handler, "D"), 1u);
    EXPECT_EQ(Register(handler, "E"), 3u);

    std::string data = "x";
    handler.TriggerCallbacks(&data, true);
    EXPECT_EQ(log, (Log{"A:x", "D:x", "C:x", "E:x"}));
}

TEST_F(CallbackHandlerTest, TriggerWithoutRegistrationsCallsNothing)
{
    CallbackHandler handler;
    EXPECT_FALSE(handler.HasCallbacks());
    handler.TriggerCallbacks(nullptr, false);
    handler.TriggerCallbacks(nullptr, true);
    Register(handler, "A");
    Register(handler, "B");
    EXPECT_TRUE(handler.HasCallbacks());
    handler.UnregisterCallback(0);
    EXPECT_TRUE(handler.HasCallbacks());
    handler.UnregisterCallback(1);
    EXPECT_FALSE(handler.HasCallbacks());
    handler.TriggerCallbacks(nullptr, false);
    EXPECT_TRUE(log.empty());
}

TEST_F(CallbackHandlerTest, CallbackUnregisteringALaterOne)
{
    CallbackHandler handler;
    Probe& a = MakeProbe("A");
    handler.RegisterCallback(&Record, &a);
    Register(handler, "B");
    const uint32_t c = Register(handler, "C");
    a.action = [&] { handler.UnregisterCallback(c); };

    handler.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "B"}));
}

TEST_F(CallbackHandlerTest, CallbackRegisteringANewOneCallsItFromTheNextTrigger)
{
    CallbackHandler handler;
    Probe& a = MakeProbe("A");
    handler.RegisterCallback(&Record, &a);
    Register(handler, "B");
    a.action = [&] { Register(handler, "N"); };

    handler.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "B"}));
    log.clear();
    handler.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "B", "N"}));
}

TEST_F(CallbackHandlerTest, SlotReregisteredDuringTriggerIsNotCalledByIt)
{
    // The same function and user data registered again in the slot just freed is a new
    // registration, whatever address its callback object gets.
    CallbackHandler handler;
    Probe& a = MakeProbe("A");
    Probe& b = MakeProbe("B");
    handler.RegisterCallback(&Record, &a);
    const uint32_t slot = handler.RegisterCallback(&Record, &b);
    Register(handler, "C");
    a.action = [&] {
        handler.UnregisterCallback(slot);
        EXPECT_EQ(handler.RegisterCallback(&Record, &b), slot);
    };

    handler.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "C"}));
    log.clear();
    handler.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "B", "C"}));
}

TEST_F(CallbackHandlerTest, NestedTriggersHaveTheirOwnSnapshots)
{
    CallbackHandler handler;
    Probe& a = MakeProbe("A");
    handler.RegisterCallback(&Record, &a);
    Register(handler, "B");
    a.action = [&] {
        Register(handler, "N");  // seen by the inner trigger, not by the outer one
        handler.TriggerCallbacks(nullptr, true);
    };

    handler.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "A", "B", "N", "B"}));
}

TEST_F(CallbackHandlerTest, DestroyingTheHandlerStopsTheTrigger)
{
    auto* handler = new CallbackHandler;
    Register(*handler, "A");
    Probe& b = MakeProbe("B");
    handler->RegisterCallback(&Record, &b);
    Register(*handler, "C");
    b.action = [&] { delete handler; };

    EXPECT_NO_THROW(handler->TriggerCallbacks(nullptr, false));
    EXPECT_EQ(log, (Log{"A", "B"}));
}

TEST_F(CallbackHandlerTest, DestroyingTheHandlerInANestedTriggerStopsBoth)
{
    auto* handler = new CallbackHandler;
    Probe& a = MakeProbe("A");
    handler->RegisterCallback(&Record, &a);
    Probe& b = MakeProbe("B");
    handler->RegisterCallback(&Record, &b);
    Register(*handler, "C");
    a.action = [&] { handler->TriggerCallbacks(nullptr, true); };
    b.action = [&] { delete handler; };

    handler->TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "A", "B"}));
}

TEST_F(CallbackHandlerTest, AssigningTheHandlerStopsTheTrigger)
{
    CallbackHandler handler;
    CallbackHandler replacement;
    Register(replacement, "R");
    Register(handler, "A");
    Probe& b = MakeProbe("B");
    handler.RegisterCallback(&Record, &b);
    Register(handler, "C");
    b.action = [&] { handler = replacement; };

    handler.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "B"}));
    log.clear();
    handler.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"R"}));
}

// Which of A, B, C raise, whether exceptions pass through, and what the trigger does.
struct ExceptionCase {
    const char* name;
    bool passThrough;
    std::set<std::string> raising;
    Log called;
    const char* raisedClass;  // class name of what leaves the trigger, null for nothing
};

// Shown by its name in test listings.
void PrintTo(const ExceptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CallbackHandlerExceptionTest : public CallbackHandlerTest,
                                     public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(CallbackHandlerExceptionTest, TriggerReportsCallbackFailures)
{
    const ExceptionCase& c = GetParam();
    CallbackHandler handler;
    for (const char* name : {"A", "B", "C"}) {
        Probe& probe = MakeProbe(name);
        probe.raises = c.raising.count(name) != 0;
        handler.RegisterCallback(&Record, &probe);
    }

    try {
        handler.TriggerCallbacks(nullptr, c.passThrough);
        EXPECT_EQ(c.raisedClass, nullptr) << "nothing raised";
    } catch (const CallbackHandler::ExceptionGenerated& error) {
        ASSERT_NE(c.raisedClass, nullptr);
        EXPECT_EQ(error.GetClassName(), c.raisedClass);
        EXPECT_EQ(error.GetFunctionName(), "TriggerCallbacks");
        EXPECT_EQ(error.GetDescription(),
                  "CallbackHandler::TriggerCallbacks : An exception was generated during the trigger of the callbacks");
        // The first failure is kept as it was raised, for a caller that passes it on.
        ASSERT_NE(error.GetFirstFailure(), nullptr);
        try {
            std::rethrow_exception(error.GetFirstFailure());
        } catch (const MyException& first) {
            EXPECT_EQ(first.GetClassName(), "Probe");
            EXPECT_EQ(std::string(first.GetDescription().GetCString()), *c.raising.begin());
        }
    } catch (const MyException& error) {
        ASSERT_NE(c.raisedClass, nullptr);
        EXPECT_EQ(error.GetClassName(), c.raisedClass);
    }
    EXPECT_EQ(log, c.called);

    // No stale state: the next trigger runs every callback again.
    for (const std::unique_ptr<Probe>& probe : probes)
        probe->raises = false;
    log.clear();
    handler.TriggerCallbacks(nullptr, c.passThrough);
    EXPECT_EQ(log, (Log{"A", "B", "C"}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CallbackHandlerExceptionTest,
    ::testing::Values(
        ExceptionCase{"CollectTwoFailures", false, {"A", "C"}, {"A", "B", "C"}, "CallbackHandler"},
        ExceptionCase{"CollectNoFailure", false, {}, {"A", "B", "C"}, nullptr},
        ExceptionCase{"PassThroughStopsAtFirst", true, {"B", "C"}, {"A", "B"}, "Probe"},
        ExceptionCase{"PassThroughNoFailure", true, {}, {"A", "B", "C"}, nullptr}),
    [](const ::testing::TestParamInfo<ExceptionCase>& info) { return info.param.name; });

TEST_F(CallbackHandlerTest, FailureBeforeTheHandlerIsDestroyedIsStillReported)
{
    auto* handler = new CallbackHandler;
    MakeProbe("A").raises = true;
    handler->RegisterCallback(&Record, probes.back().get());
    Probe& b = MakeProbe("B");
    handler->RegisterCallback(&Record, &b);
    Register(*handler, "C");
    b.action = [&] { delete handler; };

    EXPECT_THROW(handler->TriggerCallbacks(nullptr, false), CallbackHandler::ExceptionGenerated);
    EXPECT_EQ(log, (Log{"A", "B"}));
}

TEST_F(CallbackHandlerTest, PassingExceptionAfterDestructionLeavesTheHandlerAlone)
{
    auto* handler = new CallbackHandler;
    Probe& a = MakeProbe("A");
    a.raises = true;
    handler->RegisterCallback(&Record, &a);
    Register(*handler, "B");
    a.action = [&] { delete handler; };

    EXPECT_THROW(handler->TriggerCallbacks(nullptr, true), MyException);
    EXPECT_EQ(log, (Log{"A"}));
}

TEST_F(CallbackHandlerTest, CopyOwnsItsOwnRegistrations)
{
    auto original = std::make_unique<CallbackHandler>();
    Register(*original, "A");
    Register(*original, "B");
    Register(*original, "C");
    original->UnregisterCallback(2);

    CallbackHandler copy(*original);
    copy.UnregisterCallback(0);
    original->TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"A", "B"}));

    // The copy's callback objects are its own: they survive the original.
    original.reset();
    log.clear();
    copy.TriggerCallbacks(nullptr, true);
    EXPECT_EQ(log, (Log{"B"}));
    // Free slots are copied as free, so numbering goes on from them.
    EXPECT_EQ(Register(copy, "D"), 0u);
    EXPECT_EQ(Register(copy, "E"), 2u);
}

TEST_F(CallbackHandlerTest, UnregisteringAnUnknownNumberRaises)
{
    struct UnknownCase {
        uint32_t registered;
        uint32_t number;
        const char* description;
    };
    const UnknownCase cases[] = {
        {0, 0, "Invalid id : 0 (nb_elements : 0)"},
        {2, 2, "Invalid id : 2 (nb_elements : 2)"},
        {2, 7, "Invalid id : 7 (nb_elements : 2)"},
    };
    for (const UnknownCase& c : cases) {
        CallbackHandler handler;
        for (uint32_t i = 0; i < c.registered; ++i)
            Register(handler, "R");
        try {
            handler.UnregisterCallback(c.number);
            ADD_FAILURE() << c.description << ": no exception";
        } catch (const MyArray<CallbackHandler::Entry_t>::InvalidParameter& error) {
            EXPECT_EQ(error.GetFunctionName(), "GetElement");
            EXPECT_EQ(error.GetDescription(), c.description);
        }
    }
}

struct Listener {
    std::vector<std::string> heard;
    void OnEvent(void* data, void* userData)
    {
        heard.push_back(*static_cast<std::string*>(data) + "/" + static_cast<const char*>(userData));
    }
};

TEST(CallbackHandlerInstanceTest, MemberFunctionReceivesDataAndUserData)
{
    Listener listener;
    CallbackHandler handler;
    static char tag[] = "tag";
    handler.RegisterCallback(&listener, &Listener::OnEvent, tag);
    std::string data = "event";
    handler.TriggerCallbacks(&data, true);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"event/tag"}));
}

// --- Callback<T> ---------------------------------------------------------------------------

struct Argument {
    int value = 0;
};

struct Calls {
    std::vector<const Argument*> seen;
};
Calls g_calls;

void Plain(const Argument& a)
{
    g_calls.seen.push_back(&a);
}

// Counts in its own copy of the user data.
void Counting(const Argument& a, int& count)
{
    g_calls.seen.push_back(&a);
    ++count;
}

int g_lastCount = 0;
void ReportCount(const Argument&, const int& count)
{
    g_lastCount = count;
}

struct Receiver {
    std::vector<const Argument*> seen;
    int lastCount = 0;
    void On(const Argument& a) { seen.push_back(&a); }
    void OnCounting(const Argument& a, int& count)
    {
        seen.push_back(&a);
        lastCount = ++count;
    }
};

TEST(CallbackTest, EveryKindReceivesTheCallersObject)
{
    g_calls.seen.clear();
    Receiver receiver;
    const Argument argument{7};

    (Callback<Argument>(&Plain))(argument);
    (Callback<Argument>(&Counting, 0))(argument);
    (Callback<Argument>(&receiver, &Receiver::On))(argument);
    (Callback<Argument>(&receiver, &Receiver::OnCounting, 0))(argument);

    EXPECT_EQ(g_calls.seen, (std::vector<const Argument*>{&argument, &argument}));
    EXPECT_EQ(receiver.seen, (std::vector<const Argument*>{&argument, &argument}));
}

TEST(CallbackTest, UserDataIsOwnedAndClonedWithTheCallback)
{
    Receiver receiver;
    const Argument argument;
    Callback<Argument> first(&receiver, &Receiver::OnCounting, 10);
    first(argument);
    first(argument);
    EXPECT_EQ(receiver.lastCount, 12);

    Callback<Argument> copy(first);
    copy(argument);
    EXPECT_EQ(receiver.lastCount, 13);
    first(argument);
    EXPECT_EQ(receiver.lastCount, 13);  // the first one counts in its own copy: 12 -> 13

    Callback<Argument> constData(&ReportCount, 5);
    constData(argument);
    EXPECT_EQ(g_lastCount, 5);
}

TEST(CallbackTest, EmptyCallbackDoesNothing)
{
    Callback<Argument> empty;
    empty(Argument{});
    Callback<Argument> copy(empty);
    copy(Argument{});
    Callback<Argument> assigned(&Plain);
    assigned = empty;
    g_calls.seen.clear();
    assigned(Argument{});
    EXPECT_TRUE(g_calls.seen.empty());
}

TEST(CallbackTest, CopySurvivesTheOriginal)
{
    g_calls.seen.clear();
    auto original = std::make_unique<Callback<Argument>>(&Counting, 0);
    Callback<Argument> copy(*original);
    Callback<Argument> assigned;
    assigned = *original;
    original.reset();

    const Argument argument;
    copy(argument);
    assigned(argument);
    assigned = assigned;
    assigned(argument);
    EXPECT_EQ(g_calls.seen.size(), 3u);
}

// A move takes the callable with its user data (no clone) and leaves the source empty.
TEST(CallbackTest, MoveTakesTheCallableAndEmptiesTheSource)
{
    Receiver receiver;
    const Argument argument;
    Callback<Argument> source(&receiver, &Receiver::OnCounting, 10);
    source(argument);
    Callback<Argument> moved(std::move(source));
    EXPECT_TRUE(source.IsEmpty());
    source(argument);  // empty: nothing happens
    moved(argument);
    EXPECT_EQ(receiver.lastCount, 12);  // the same user data went along

    Callback<Argument> assigned(&Plain);
    assigned = std::move(moved);
    EXPECT_TRUE(moved.IsEmpty());
    assigned(argument);
    EXPECT_EQ(receiver.lastCount, 13);
    Callback<Argument>& self = assigned;
    assigned = std::move(self);
    EXPECT_FALSE(assigned.IsEmpty());
    assigned(argument);
    EXPECT_EQ(receiver.lastCount, 14);
}

TEST(CallbackTest, HoldsACloneOfAGivenCallableObject)
{
    g_calls.seen.clear();
    const Argument argument;
    Callback<Argument>* callback;
    {
        Callback<Argument>::StaticCallBackWithUserData<int> callable(&Counting, 0);
        callback = new Callback<Argument>(callable);
    }
    (*callback)(argument);
    delete callback;
    EXPECT_EQ(g_calls.seen, (std::vector<const Argument*>{&argument}));
}

}  // namespace
