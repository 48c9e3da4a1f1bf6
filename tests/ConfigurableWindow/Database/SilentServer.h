#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"

// The relay silent for ten seconds at most, so that a key whose handling waits for the server
// shows as late rather than holding the test; back to relaying when it ends.
class SilentServer {
public:
    explicit SilentServer(LoopbackProxy& proxy) : proxy(proxy)
    {
        proxy.SetSilent(true);
        thread = std::thread([this] {
            for (int i = 0; i < 100 && !ending; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            this->proxy.SetSilent(false);
            answered = true;
        });
    }
    ~SilentServer()
    {
        ending = true;
        thread.join();
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    // Whether the server answers again already.
    bool Answered() const { return answered; }

private:
    LoopbackProxy& proxy;
    std::atomic<bool> ending{false};
    std::atomic<bool> answered{false};
    std::thread thread;
};
