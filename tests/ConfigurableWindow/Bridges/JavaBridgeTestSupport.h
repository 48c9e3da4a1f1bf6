#pragma once

// Shared by the Java bridge's tests: a scratch environment for the whole program (helpers
// inherit it), free port pairs, the compiled Java classes, a fake helper that speaks the
// wire on a thread of the test, and a log file read back.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConfigurableWindow/src/Bridges/JVMServer.h"
#include "ConfigurableWindow/src/Bridges/JVMWire.h"
#include "Utilities/Json/JSONElement.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

namespace bridgetest {

// The class path of the bridge's own classes and of the tests' Samples class.
MyArray<MyString> ClassPath();
// A port P such that P (TCP) and P+1 (UDP) are free on 127.0.0.1 now.
unsigned long FreePortPair();
// The bridge's time limits shortened for tests (connection 3 s, sockets 20 s, keep-alive an
// hour unless asked); restored by the destructor.
class ShortTimeLimits {
public:
    explicit ShortTimeLimits(std::chrono::milliseconds connection = std::chrono::milliseconds(3000),
                             std::chrono::milliseconds keepAlive = std::chrono::hours(1));
    ~ShortTimeLimits();
};

// One end of a bridge connection in a test: the fake helper's, or the main side facing a real helper.
class Peer {
public:
    explicit Peer(int descriptor) : connection(descriptor) {}
    // The next message, decoded; an invalid element when the read failed (peer closed).
    JSON::Element Read();
    bool ReadFails();
    void Send(const MyString& payload);
    void SendRaw(const std::string& payload);
    // Reads "init" and answers "OK".
    void AcceptInit();
    JVMWire::Connection connection;
};

// Replaces the helper launcher while it lives: each start runs `script` on a new thread
// against a connection made to the bridge's port, after the token message (unless
// `sendToken` is false). `launches` counts the starts; `refuse` makes the launcher fail.
// What a script writes may be read only after Finish (or the destructor).
class FakeHelper {
public:
    using Script_t = std::function<void(Peer& end)>;
    explicit FakeHelper(Script_t script, bool connect = true, bool sendToken = true);
    // Finish, then the launcher is the bridge's own again.
    ~FakeHelper();

    // Waits until the scripts of every start so far have returned. Called once no start can
    // come any more (the bridge is gone or shut down, so that a script reading on sees its end).
    void Finish();

    std::atomic<int> launches{0};
    std::atomic<bool> refuse{false};
    // The token the last start received through the environment, and its arguments.
    std::string token;
    std::vector<std::string> arguments;

private:
    Script_t script;
    bool connect;
    bool sendToken;
    std::vector<std::thread> threads;
};

// The text of MyException's log, which the fixture sends to a file of its own.
std::string LogText();
void SendLogToFile();

// The main side of the real helper without JVMServer: listens on `port`, starts this program
// in its helper mode with the token, and returns the authenticated connection (null when the
// helper did not come).
std::unique_ptr<Peer> StartRealHelper(unsigned long port);

}  // namespace bridgetest
