#pragma once

#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"

// A list of registered notifications. Each registration is a function (free, or a member
// function of an object) and a user-data pointer; a trigger calls every registered function
// with the trigger's data pointer and the registration's own user data, in registration
// number order. Numbers are indices and are reused: registering takes the lowest free slot.
//
// A trigger works on the registrations of the moment it starts: callbacks registered during
// it are not called by it, and callbacks unregistered during it are skipped. A callback may
// register, unregister, trigger again, assign or destroy its own handler; after an assignment
// or destruction the trigger calls nothing more and never touches the handler again.
//
// No lock: a handler shared between threads is guarded by its owner.
class CallbackHandler {
public:
    // What a handler stores for one registration.
    class GenericCallback {
    public:
        virtual ~GenericCallback() = default;
        virtual void Call(void* data, void* userData) = 0;
        virtual void operator()(void* data, void* userData) { Call(data, userData); }
        // A new heap copy.
        virtual GenericCallback* Clone() const = 0;

    protected:
        GenericCallback() = default;
        GenericCallback(const GenericCallback&) = default;
        GenericCallback& operator=(const GenericCallback&) = default;
    };

    class StaticCallBack : public GenericCallback {
    public:
        using Function = void (*)(void* data, void* userData);

        explicit StaticCallBack(Function function) : function(function) {}
        void Call(void* data, void* userData) override { function(data, userData); }
        GenericCallback* Clone() const override { return new StaticCallBack(*this); }

        Function function;
    };

    template <class C>
    class InstanceCallBack : public GenericCallback {
    public:
        using Method = void (C::*)(void* data, void* userData);

        InstanceCallBack(C* object, Method method) : object(object), method(method) {}
        void Call(void* data, void* userData) override { (object->*method)(data, userData); }
        GenericCallback* Clone() const override { return new InstanceCallBack(*this); }

        C* object;
        Method method;
    };

    // One registration slot. A free slot may still hold its former callback until the slot
    // is reused or the handler ends.
    struct Entry_t {
        bool free = true;
        GenericCallback* callback = nullptr;  // owned by the handler
        void* userData = nullptr;
        // Unique per registration within the handler, so that a trigger recognises the
        // registrations of its start even when a callback object's address is reused.
        uint64_t registration = 0;
    };

    // Kept by callers in place of a registration number while they hold none.
    static constexpr uint32_t INVALID_CALLBACK_ID = 0xFFFFFFFF;

    class ExceptionGenerated : public MyException {
    public:
        // Neither it nor its copies write a line of their own when `firstFailure` is a
        // MyException, whose line the log holds already; they do for any other failure, or none.
        ExceptionGenerated(const MyString& functionName, const MyString& description,
                           std::exception_ptr firstFailure = nullptr);
        ExceptionGenerated(const ExceptionGenerated& other);
        ExceptionGenerated& operator=(const ExceptionGenerated& other) = default;
        // What the first failing callback raised, so that a caller can pass that failure on
        // as itself; null when not known.
        const std::exception_ptr& GetFirstFailure() const { return m_firstFailure; }

    private:
        std::exception_ptr m_firstFailure;
    };

    CallbackHandler();
    // Every entry of `other` in order, with a clone of its callback; no running trigger.
    CallbackHandler(const CallbackHandler& other);
    // Cancels the triggers running on this handler, then becomes a copy of `other`.
    CallbackHandler& operator=(const CallbackHandler& other);
    // Cancels the triggers running on this handler.
    ~CallbackHandler();

    // Registers `function`; returns the registration number.
    uint32_t RegisterCallback(void (*function)(void* data, void* userData), void* userData);
    template <class C>
    uint32_t RegisterCallback(C* object, void (C::*method)(void* data, void* userData),
                              void* userData)
    {
        return Register(new InstanceCallBack<C>(object, method), userData);
    }
    // Frees the slot; freeing a free slot again is harmless. A number that is not a slot
    // raises MyArray's InvalidParameter ("GetElement").
    void UnregisterCallback(uint32_t number);
    // True when at least one callback is registered.
    bool HasCallbacks() const;

    // Calls every registered callback with `data`. With `passThrough` an exception from a
    // callback leaves at once and the remaining callbacks are not called; without it every
    // callback runs, and when any raised, ExceptionGenerated is raised at the end, holding what
    // the first of them raised.
    void TriggerCallbacks(void* data, bool passThrough);

private:
    // Takes ownership of `callback`, also when it raises.
    uint32_t Register(GenericCallback* callback, void* userData);
    void CopyEntriesOf(const CallbackHandler& other);
    void CancelRunningTriggers();
    void DeleteCallbacks();
    bool IsStillRegistered(const Entry_t& entry, uint32_t index) const;
    void WithdrawMark(bool* mark);

    MyArray<Entry_t> m_entries;
    // The cancellation marks of the triggers in progress on this handler.
    MyArray<bool*> m_running;
    uint64_t m_nextRegistration = 1;
};

// One typed callback held by value: a function or a member function, each optionally with
// user data stored in the callback, that receives a `const T&`. Copies own clones of the
// callable object. Calling an empty callback does nothing. The argument is not copied: the
// callee receives the caller's object.
template <class T>
class Callback {
public:
    class GenericCallback {
    public:
        virtual ~GenericCallback() = default;
        virtual void Call(const T& argument) = 0;
        virtual void operator()(const T& argument) { Call(argument); }
        // A new heap copy, user data included.
        virtual GenericCallback* Clone() const = 0;

    protected:
        GenericCallback() = default;
        GenericCallback(const GenericCallback&) = default;
        GenericCallback& operator=(const GenericCallback&) = default;
    };

    class StaticCallBack : public GenericCallback {
    public:
        using Function = void (*)(const T&);

        explicit StaticCallBack(Function function) : function(function) {}
        void Call(const T& argument) override { function(argument); }
        GenericCallback* Clone() const override { return new StaticCallBack(*this); }

        Function function;
    };

    // The function receives a reference to the callback's own copy of the user data.
    template <class U>
    class StaticCallBackWithUserData : public GenericCallback {
    public:
        using Function = void (*)(const T&, U&);

        StaticCallBackWithUserData(Function function, const U& userData)
            : function(function), userData(userData) {}
        void Call(const T& argument) override { function(argument, userData); }
        GenericCallback* Clone() const override { return new StaticCallBackWithUserData(*this); }

        Function function;
        U userData;
    };

    template <class C>
    class InstanceCallBack : public GenericCallback {
    public:
        using Method = void (C::*)(const T&);

        InstanceCallBack(C* object, Method method) : object(object), method(method) {}
        void Call(const T& argument) override { (object->*method)(argument); }
        GenericCallback* Clone() const override { return new InstanceCallBack(*this); }

        C* object;
        Method method;
    };

    template <class C, class U>
    class InstanceCallBackWithUserData : public GenericCallback {
    public:
        using Method = void (C::*)(const T&, U&);

        InstanceCallBackWithUserData(C* object, Method method, const U& userData)
            : object(object), method(method), userData(userData) {}
        void Call(const T& argument) override { (object->*method)(argument, userData); }
        GenericCallback* Clone() const override { return new InstanceCallBackWithUserData(*this); }

        C* object;
        Method method;
        U userData;
    };

    // Empty.
    Callback() = default;
    Callback(void (*function)(const T&)) : m_callable(new StaticCallBack(function)) {}
    // U is taken from the function alone, so a function on `const U&` stores a const copy.
    template <class U>
    Callback(void (*function)(const T&, U&), const std::type_identity_t<U>& userData)
        : m_callable(new StaticCallBackWithUserData<U>(function, userData)) {}
    template <class C>
    Callback(C* object, void (C::*method)(const T&))
        : m_callable(new InstanceCallBack<C>(object, method)) {}
    template <class C, class U>
    Callback(C* object, void (C::*method)(const T&, U&), const std::type_identity_t<U>& userData)
        : m_callable(new InstanceCallBackWithUserData<C, U>(object, method, userData)) {}
    // Holds a clone of `callable`; the caller keeps its own object.
    explicit Callback(const GenericCallback& callable) : m_callable(callable.Clone()) {}

    Callback(const Callback& other)
        : m_callable(other.m_callable != nullptr ? other.m_callable->Clone() : nullptr) {}
    Callback& operator=(const Callback& other)
    {
        // Clone first: `other` may be this very callback.
        GenericCallback* clone = other.m_callable != nullptr ? other.m_callable->Clone() : nullptr;
        delete m_callable;
        m_callable = clone;
        return *this;
    }
    // Takes the other's callable; the other is left empty.
    Callback(Callback&& other) noexcept : m_callable(std::exchange(other.m_callable, nullptr)) {}
    Callback& operator=(Callback&& other) noexcept
    {
        if (this != &other) {
            delete m_callable;
            m_callable = std::exchange(other.m_callable, nullptr);
        }
        return *this;
    }
    ~Callback() { delete m_callable; }

    // True for a callback that holds no function.
    bool IsEmpty() const { return m_callable == nullptr; }

    void operator()(const T& argument) const
    {
        if (m_callable != nullptr)
            (*m_callable)(argument);
    }

private:
    GenericCallback* m_callable = nullptr;
};
