#include "Utilities/PartsOnThreads.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Parts 1 and on on threads started for this call, part 0 here; a part whose thread cannot be
// started runs here.
void OnNewThreads(uint32_t parts, const std::function<void(uint32_t)>& work)
{
    std::vector<std::thread> threads;
    for (uint32_t part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(work, part);
        } catch (const std::system_error&) {
            work(part);
        }
    }
    work(0);
    for (std::thread& thread : threads)
        thread.join();
}

// The kept threads. Thread i serves part i + 1 of each round; the caller that holds `busy`
// starts a round and waits for its end, so a round's work and parts stay put while it runs.
class KeptThreads {
public:
    static KeptThreads& Get()
    {
        static KeptThreads kept;
        return kept;
    }
    ~KeptThreads()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }
    KeptThreads(const KeptThreads&) = delete;
    KeptThreads& operator=(const KeptThreads&) = delete;

    // False, running nothing, while another caller holds the threads.
    bool TryRun(uint32_t parts, const std::function<void(uint32_t)>& work)
    {
        std::unique_lock<std::mutex> hold(busy, std::try_to_lock);
        if (!hold.owns_lock())
            return false;
        // Only the holder of `busy` changes the round, so a new thread starts from this one.
        while (threads.size() + 1 < parts) {
            try {
                threads.emplace_back(&KeptThreads::Serve, this, static_cast<uint32_t>(threads.size()), round);
            } catch (...) {
                break;
            }
        }
        const uint32_t served = std::min<uint32_t>(static_cast<uint32_t>(threads.size()), parts - 1);
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = &work;
            partCount = parts;
            left = served;
            ++round;
        }
        wake.notify_all();
        for (uint32_t part = served + 1; part < parts; ++part)
            work(part);
        work(0);
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return left == 0; });
        current = nullptr;
        return true;
    }

private:
    KeptThreads() = default;

    void Serve(uint32_t index, uint64_t seen)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this, seen] { return stop || round != seen; });
            if (stop)
                return;
            seen = round;
            const uint32_t part = index + 1;
            if (part >= partCount)
                continue;
            const std::function<void(uint32_t)>& work = *current;
            lock.unlock();
            work(part);
            lock.lock();
            if (--left == 0)
                done.notify_one();
        }
    }

    std::mutex busy;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    // Under `mutex`.
    uint64_t round = 0;
    uint32_t partCount = 0;
    uint32_t left = 0;
    const std::function<void(uint32_t)>* current = nullptr;
    bool stop = false;
    // Changed by the holder of `busy` alone.
    std::vector<std::thread> threads;
};

}  // namespace

void RunInParts(uint32_t parts, const std::function<void(uint32_t)>& work)
{
    if (parts == 0)
        return;
    if (parts > 1 && KeptThreads::Get().TryRun(parts, work))
        return;
    OnNewThreads(parts, work);
}
