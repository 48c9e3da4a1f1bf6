#pragma once

#include <cstddef>
#include <functional>

// What readers do about a removed record (a window leaving it) while a deletion of the record
// access runs on this thread waits for the deletion's end: run when it went through, dropped
// when it failed, its transaction rolled back and the record stored again. Defined with
// ConfigurableWindowDataAccess, whose RemoveGivingUpLiveChanges holds them.
namespace RemovalNotices {

// Runs `act` now, or when the deletion running on this thread ends well. `owner` names who
// asked, for Forget.
void Defer(const void* owner, std::function<void()> act);
// Drops what `owner` left waiting (an owner going away). Raises nothing.
void Forget(const void* owner) noexcept;

// Held across one deletion (nested ones join the outermost): Done once it went through runs
// what waited when it is the outermost; without Done what waited since it began is dropped.
class Hold {
public:
    Hold() noexcept;
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    void Done() noexcept;

private:
    std::size_t mark;
    bool done = false;
};

}  // namespace RemovalNotices
