// The record of written files on a private KYL_HOME: what a killed writer left is removed,
// with the names SQLite and a copy make beside it; a live writer's file, a file no record
// names and a line of another machine stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sched.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Utilities/Platform/WrittenFileRecord.h"
#include "tests/Utilities/TestFolders.h"

namespace {

namespace fs = std::filesystem;

class WrittenFileRecordTest : public testing::Test {
protected:
    void SetUp() override {
        m_home = testfolders::Make("written-record");
        ASSERT_FALSE(m_home.empty());
        const char* previous = std::getenv("KYL_HOME");
        m_previous = previous != nullptr ? previous : "";
        m_hadPrevious = previous != nullptr;
        ::setenv("KYL_HOME", m_home.c_str(), 1);
    }
    void TearDown() override {
        if (m_hadPrevious)
            ::setenv("KYL_HOME", m_previous.c_str(), 1);
        else
            ::unsetenv("KYL_HOME");
        fs::remove_all(m_home);
    }
    fs::path Made(const std::string& name) const {
        std::ofstream(m_home / name) << name;
        return m_home / name;
    }
    std::vector<std::string> Removed() const {
        std::vector<std::string> removed;
        Platform::RemoveAbandonedWrittenFiles([&](const std::string& path) { removed.push_back(fs::path(path).filename()); });
        std::sort(removed.begin(), removed.end());
        return removed;
    }
    // Records `path` in a child process killed while it writes.
    static void RecordedByAKilledWriter(const fs::path& path) {
        const pid_t child = ::fork();
        if (child == 0) {
            Platform::WrittenFile written(path.string());
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }

    fs::path m_home;
    std::string m_previous;
    bool m_hadPrevious = false;
};

TEST_F(WrittenFileRecordTest, OnlyWhatAGoneWriterRecordedIsRemoved) {
    const fs::path killed = Made(".backup-copy-aaaaaa");
    Made(".backup-copy-aaaaaa-journal");
    Made(".backup-copy-aaaaaa.Xy12Zq");  // a copy made beside it
    Made(".backup-copy-aaaaaa.Xy12Zq-journal");  // and SQLite's journal of that copy
    Made(".backup-copy-aaaaaa.longer-than-six");
    RecordedByAKilledWriter(killed);
    const fs::path unrecorded = Made(".0badf00d.tmp");
    const fs::path live = Made(".live.tmp");
    {
        Platform::WrittenFile written(live.string());
        // Another machine's writer sharing the home: it cannot be judged from here.
        std::ofstream(m_home / ".written-files", std::ios::app)
            << "0123456789abcdef0123456789abcdef boot pid:[1] 1 1 " << "2f6e6f77686572652e746d70\n";
        EXPECT_EQ(Removed(), (std::vector<std::string>{".backup-copy-aaaaaa", ".backup-copy-aaaaaa-journal",
                                                       ".backup-copy-aaaaaa.Xy12Zq", ".backup-copy-aaaaaa.Xy12Zq-journal"}));
        EXPECT_TRUE(fs::exists(live));
    }
    EXPECT_TRUE(fs::exists(unrecorded));
    EXPECT_TRUE(fs::exists(m_home / ".backup-copy-aaaaaa.longer-than-six"));
    // Removed once: the record no longer names it; the other machine's line stays.
    EXPECT_TRUE(Removed().empty());
    std::ifstream record(m_home / ".written-files");
    const std::string text((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0123456789abcdef0123456789abcdef boot pid:[1] 1 1 2f6e6f77686572652e746d70\n");
}

// A writer is judged by the lock it holds while it writes: a clean-up run beside it, in this
// process or in a process namespace of its own that sees none of the writer's ids, leaves its
// file; once the writer is killed, the next clean-up removes it and its lock file.
TEST_F(WrittenFileRecordTest, ALiveWriterIsToldByItsLockInAnyNamespace) {
    const fs::path written = Made(".a1b2c3d4.tmp");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        Platform::WrittenFile file(written.string());
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        for (;;)
            ::pause();
    }
    ASSERT_GT(writer, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(Removed().empty());
    // The clean-up as pid 1 of a new namespace, whose /proc still shows the outer one.
    const pid_t outer = ::fork();
    if (outer == 0) {
        if (::unshare(CLONE_NEWPID) != 0)
            ::_exit(2);
        const pid_t inner = ::fork();
        if (inner == 0) {
            bool any = false;
            Platform::RemoveAbandonedWrittenFiles([&](const std::string&) { any = true; });
            ::_exit(any ? 1 : 0);
        }
        int status = 0;
        ::waitpid(inner, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        std::printf("skipped: the clean-up in a process namespace of its own (unshare refused here)\n");
    else
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the namespaced clean-up removed a live writer's file";
    EXPECT_TRUE(fs::exists(written));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(Removed(), std::vector<std::string>{".a1b2c3d4.tmp"});
    for (const auto& entry : fs::directory_iterator(m_home))
        EXPECT_EQ(entry.path().filename().string().rfind(".written-lock-", 0), std::string::npos) << entry.path();
}

TEST_F(WrittenFileRecordTest, AnEmptiedRecordIsRemoved) {
    { Platform::WrittenFile written(Made("a.tmp").string()); }
    EXPECT_FALSE(fs::exists(m_home / ".written-files"));
    EXPECT_TRUE(Removed().empty());
    EXPECT_FALSE(fs::exists(m_home / ".written-files"));
}

}  // namespace
