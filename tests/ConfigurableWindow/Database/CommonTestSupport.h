#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Database/ReadyMadeConfiguration.h"
#include "tests/Utilities/TestFolders.h"


// Makes "<temporary folder>/<prefix>.XXXXXX" (testfolders::Make: removed at the end of the
// test process at the latest) and points the per-user folders of the process (settings, private
// temporary folder, data home) into it; empty on failure. The libraries that put sockets in the
// process's TMPDIR or runtime folder (GLib's D-Bus server, which the web view starts, names
// its socket "dbus-" and ten letters) need room below it: with a long TMPDIR the root is made
// under /tmp.
inline std::filesystem::path MakePrivateFolders(const std::string& prefix)
{
    // "/XDG_RUNTIME_DIR", the longest of the folders below, and a socket's name.
    const std::filesystem::path root = testfolders::Make(prefix, {.socketRoom = 16 + 32});
    if (root.empty())
        return {};
    for (const char* variable : {"KYL_HOME", "HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
        const std::filesystem::path folder = root / variable;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        setenv(variable, folder.c_str(), 1);
    }
    return root;
}

// One private temporary root per test program: the per-user folders (settings, private
// temporary folder) point into it, so that parallel test programs never meet, and the
// singleton registry lives from SetUp() to TearDown(). The root goes again at the end.
class PrivateFoldersEnvironment : public ::testing::Environment {
public:
    // The root is "<temporary folder>/<prefix>.XXXXXX" (MakePrivateFolders); `subfolders` are
    // made in it before the registry.
    explicit PrivateFoldersEnvironment(std::string prefix, std::vector<std::string> subfolders = {})
        : m_prefix(std::move(prefix)), m_subfolders(std::move(subfolders))
    {
    }

    void SetUp() override
    {
        m_root = MakePrivateFolders(m_prefix);
        ASSERT_FALSE(m_root.empty());
        for (const std::string& subfolder : m_subfolders) {
            std::filesystem::create_directories(m_root / subfolder);
        }
        m_registry = std::make_unique<MyStaticInitialisator>();
    }
    void TearDown() override
    {
        m_registry.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Empty until SetUp().
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::string m_prefix;
    std::vector<std::string> m_subfolders;
    std::filesystem::path m_root;
    std::unique_ptr<MyStaticInitialisator> m_registry;
};

// Runs `statement` and expects the exception `E` with the given function name and description.
template <class E, class F>
void ExpectRaises(F&& statement, const char* functionName, const char* description)
{
    try {
        statement();
        ADD_FAILURE() << "no exception, expected: " << description;
    } catch (const E& e) {
        EXPECT_STREQ(e.GetFunctionName().GetCString(), functionName);
        EXPECT_STREQ(e.GetDescription().GetCString(), description);
    }
}

// Runs `work` on another thread (its exceptions are swallowed) and says whether it ended within
// `limit`. A thread that does not end means a hang, an engine waiting for ever or a lock left
// taken: the test fails and the process is ended, since nothing can clean up after it.
inline bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([work, done] {
        try {
            work();
        } catch (...) {
        }
        done->set_value();
    }).detach();
    if (finished.wait_for(limit) == std::future_status::ready) {
        return true;
    }
    ADD_FAILURE() << "the operation did not end within " << limit.count() << " ms";
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}
