/*
 * Keeps a numbered list of owned callbacks and calls them in slot order, while allowing a callback
 * to register, unregister or even destroy the handler during the call. A trigger walks a snapshot
 * of the entries and checks each one against the live list by its registration number before
 * calling it. It also places the address of a local flag in m_running; destruction and assignment
 * set these flags, which tells the trigger not to touch the handler again. Failures are either
 * passed on at once or collected, with the first one reported at the end.
 */
#include "Utilities/Callback.h"

#include <exception>
#include <utility>

namespace {

// An exception_ptr does not reveal its type, so the exception is rethrown and caught again. Null
// is handled first because rethrowing a null pointer is undefined.
bool IsMyException(const std::exception_ptr& failure)
{
    if (failure == nullptr)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const MyException&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace

// The base is initialised before the member, so IsMyException sees the pointer before it is moved
// away.
CallbackHandler::ExceptionGenerated::ExceptionGenerated(const MyString& functionName, const MyString& description,
                                                        std::exception_ptr firstFailure)
    : MyException("CallbackHandler", functionName, description, !IsMyException(firstFailure)),
      m_firstFailure(std::move(firstFailure))
{
}

CallbackHandler::ExceptionGenerated::ExceptionGenerated(const ExceptionGenerated& other)
    : MyException(other.GetClassName(), other.GetFunctionName(), other.GetDescription(),
                  !IsMyException(other.m_firstFailure)),
      m_firstFailure(other.m_firstFailure)
{
}

CallbackHandler::CallbackHandler() : m_entries(50), m_running(50)
{
}

// The marks in m_running are not copied: they belong to triggers running on the other handler.
CallbackHandler::CallbackHandler(const CallbackHandler& other) : m_entries(50), m_running(50)
{
    CopyEntriesOf(other);
}

CallbackHandler& CallbackHandler::operator=(const CallbackHandler& other)
{
    if (this == &other)
        return *this;
    // Running triggers must be told to stop before their callbacks are deleted, since their
    // snapshots still hold the old pointers. If the copying below fails, this handler is left
    // empty.
    CancelRunningTriggers();
    DeleteCallbacks();
    m_entries.Clear();
    CopyEntriesOf(other);
    return *this;
}

CallbackHandler::~CallbackHandler()
{
    CancelRunningTriggers();
    DeleteCallbacks();
}

void CallbackHandler::CopyEntriesOf(const CallbackHandler& other)
{
    const MyArray<Entry_t>& source = other.m_entries;
    try {
        // Free slots are copied too, so that a callback keeps the same number in the copy.
        for (uint32_t i = 0; i < source.GetSize(); ++i) {
            Entry_t entry = source.GetElement(i);
            entry.callback = entry.callback != nullptr ? entry.callback->Clone() : nullptr;
            try {
                m_entries.AddElement(entry);
            } catch (...) {
                // The clone is not in the array yet, so the cleanup below would miss it.
                delete entry.callback;
                throw;
            }
        }
    } catch (...) {
        // Needed for the copy constructor as well: when it throws, the destructor does not run.
        DeleteCallbacks();
        m_entries.Clear();
        throw;
    }
    // Continuing the other's count keeps new registrations distinct from the copied ones.
    m_nextRegistration = other.m_nextRegistration;
}

// Each mark points to a local variable of a TriggerCallbacks call still on the stack. Clearing the
// list is safe because a cancelled trigger no longer withdraws its mark.
void CallbackHandler::CancelRunningTriggers()
{
    const MyArray<bool*>& running = m_running;
    for (uint32_t i = 0; i < running.GetSize(); ++i)
        *running.GetElement(i) = true;
    m_running.Clear();
}

void CallbackHandler::DeleteCallbacks()
{
    // Read through a const view: a trigger's snapshot may share the entries.
    const MyArray<Entry_t>& entries = m_entries;
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        delete entries.GetElement(i).callback;
}

uint32_t CallbackHandler::RegisterCallback(void (*function)(void* data, void* userData),
                                           void* userData)
{
    return Register(new StaticCallBack(function), userData);
}

// Takes ownership of the callback at once and deletes it if registering fails. The lowest free
// slot is reused: with slot 1 free among 0 to 2, the result is 1; with none free, it is 3.
uint32_t CallbackHandler::Register(GenericCallback* callback, void* userData)
{
    try {
        const MyArray<Entry_t>& entries = m_entries;
        const uint32_t count = entries.GetSize();
        uint32_t number = 0;
        while (number < count && !entries.GetElement(number).free)
            ++number;

        Entry_t filled;
        filled.free = false;
        filled.callback = callback;
        filled.userData = userData;
        filled.registration = m_nextRegistration;
        if (number < count) {
            Entry_t& slot = m_entries.GetElement(number);
            // The callback of an unregistered slot is deleted only when the slot is reused or the
            // whole list is dropped.
            delete slot.callback;
            slot = filled;
        } else {
            m_entries.AddElement(filled);
        }
        ++m_nextRegistration;
        return number;
    } catch (...) {
        delete callback;
        throw;
    }
}

void CallbackHandler::UnregisterCallback(uint32_t number)
{
    // Only marks the slot: the callback may be the one running now, and removing the entry would
    // shift the numbers of later ones.
    m_entries.GetElement(number).free = true;
}

bool CallbackHandler::HasCallbacks() const
{
    const MyArray<Entry_t>& current = m_entries;
    for (uint32_t i = 0; i < current.GetSize(); ++i)
        if (!current.GetElement(i).free)
            return true;
    return false;
}

// Compares registration numbers because a slot may have been refilled. If a callback replaces
// registration 4 in slot 1 by registration 7, the snapshot's entry 4 finds no match and its
// deleted callback is not called.
bool CallbackHandler::IsStillRegistered(const Entry_t& entry, uint32_t index) const
{
    const MyArray<Entry_t>& current = m_entries;
    const uint32_t count = current.GetSize();
    if (index < count) {
        const Entry_t& same = current.GetElement(index);
        if (!same.free && same.registration == entry.registration)
            return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Entry_t& other = current.GetElement(i);
        if (!other.free && other.registration == entry.registration)
            return true;
    }
    return false;
}

// Searches by address, since nested triggers can have several marks in the list at once.
void CallbackHandler::WithdrawMark(bool* mark)
{
    const MyArray<bool*>& running = m_running;
    for (uint32_t i = 0; i < running.GetSize(); ++i) {
        if (running.GetElement(i) == mark) {
            m_running.RemoveElement(i);
            return;
        }
    }
}

void CallbackHandler::TriggerCallbacks(void* data, bool passThrough)
{
    // Nothing was ever registered (or the slots were dropped): nothing to call or to report.
    if (m_entries.GetSize() == 0)
        return;
    // Set by the destruction or assignment of this handler while a callback runs.
    bool cancelled = false;
    m_running.AddElement(&cancelled);

    // A second reference to the entries of this moment; changes made by the callbacks copy
    // the handler's own array, not this one.
    const MyArray<Entry_t> snapshot(m_entries);
    std::exception_ptr firstFailure;
    // Callbacks registered during this loop are not in the snapshot and wait for the next trigger.
    for (uint32_t i = 0; i < snapshot.GetSize(); ++i) {
        const Entry_t entry = snapshot.GetElement(i);
        if (entry.free || !IsStillRegistered(entry, i))
            continue;
        try {
            (*entry.callback)(data, entry.userData);
        } catch (...) {
            if (passThrough) {
                // Once cancelled, the handler may no longer exist, so m_running must not be
                // touched.
                if (!cancelled)
                    WithdrawMark(&cancelled);
                throw;
            }
            // Each failure has written its own line to the exception log.
            if (firstFailure == nullptr)
                firstFailure = std::current_exception();
        }
        // Leaves before the next IsStillRegistered call, which would read members of a handler
        // that may be gone.
        if (cancelled)
            break;
    }
    if (!cancelled)
        WithdrawMark(&cancelled);
    // Reported even when the handler is gone: the caller asked to learn of failures.
    if (firstFailure != nullptr)
        throw ExceptionGenerated("TriggerCallbacks",
                                 "CallbackHandler::TriggerCallbacks : An exception was generated during the trigger of the callbacks",
                                 firstFailure);
}
