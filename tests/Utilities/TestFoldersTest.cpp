// The test programs' temporary folders (TestFolders.h): where they are made, and that they go
// when the test process that owns them ends, with those its children left.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// An owner of its own (FilesTestMain.cpp's "folders:" modes): each folder it and its child
// printed is gone once it ended, by the end of main() and by exit() alike, one made again after
// an early removal too; the child's outlived the child, and the child forked from the owner
// left the owner's in place.
TEST(TestFolders, GoWithTheirOwnerWithWhatItsChildrenLeft)
{
    for (const auto& [mode, status] : {std::pair<const char*, int>{"folders:return", 0}, {"folders:exit", 1}}) {
        SCOPED_TRACE(mode);
        ChildProcess owner({}, {std::string("KYL_FILES_TEST_CHILD=") + mode, "KYL_TEST_FOLDER_LIST="}, true);
        std::string output;
        ASSERT_EQ(owner.Finish(output), status) << output;
        std::vector<std::string> made;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("made ", 0) == 0)
                made.push_back(line.substr(5));
        }
        ASSERT_EQ(made.size(), 3u) << output;
        EXPECT_NE(output.find("child-left 1\n"), std::string::npos) << output;
        EXPECT_NE(output.find("kept 1\n"), std::string::npos) << output;
        for (const std::string& folder : made)
            EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

// Where a new folder goes: under TMPDIR unless a socket below it would not fit, another user
// must reach it and cannot, or TMPDIR names no folder; /tmp then.
TEST(TestFolders, FollowTheTemporaryFolderWhereItCanHoldThem)
{
    const char* saved = std::getenv("TMPDIR");
    const std::optional<std::string> before = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    // Short enough for a socket's name below a folder of its own.
    const fs::path scratch = testfolders::Make("folders-case", {.socketRoom = 64});
    ASSERT_FALSE(scratch.empty());
    const fs::path longer = scratch / std::string(60, 'l');
    const fs::path closed = scratch / "closed";
    fs::create_directories(longer);
    fs::create_directories(closed);
    fs::permissions(closed, fs::perms::owner_all);
    const struct {
        const char* name;
        fs::path temporary;
        testfolders::Needs needs;
        bool followed;
    } cases[] = {
        {"a short TMPDIR", scratch, {}, true},
        {"a socket that fits", scratch, {.socketRoom = 32}, true},
        {"a long TMPDIR", longer, {}, true},
        {"a socket past 107 bytes", longer, {.socketRoom = 32}, false},
        {"a folder others cannot reach, for nobody else", closed, {}, true},
        {"a folder others cannot reach, for another user", closed, {.otherUsers = true}, false},
        {"no such folder", scratch / "gone", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("TMPDIR", c.temporary.c_str(), 1);
        const fs::path made = testfolders::Make("x", c.needs);
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.parent_path(), c.followed ? c.temporary : fs::path("/tmp"));
        struct stat status{};
        ASSERT_EQ(::stat(made.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        std::error_code ignored;
        fs::remove_all(made, ignored);
    }
    if (before)
        setenv("TMPDIR", before->c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

}  // namespace
