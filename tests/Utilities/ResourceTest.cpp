#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "SystemTestSupport.h"
#include "Utilities/MySystem.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "Utilities/Resource.h"

KYL_TEST_REGISTRY_ENVIRONMENT();

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::ToBuffer;
using testsupport::ToBytes;
using testsupport::WriteBytes;

// This program is built with two raw-data resources (tests/Utilities/CMakeLists.txt).
constexpr uint32_t kAllBytes = 7001;
constexpr uint32_t kNote = 7002;

std::string SourceFile(const std::string& name) {
    const char* root = std::getenv("KYL_TEST_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/Utilities/Resources/" + name;
}

std::string OwnProgram() { return fs::read_symlink("/proc/self/exe").string(); }

class ResourceTest : public testing::Test {
protected:
    MyFileSystemAccess::FileName_t File(const std::string& path) {
        return MyFileSystemAccess::GetFileName(MyString("%s", path.c_str()));
    }
    testsupport::TemporaryFolder m_folder;
};

TEST_F(ResourceTest, CompiledInResourcesAreReadFromTheProgram) {
    Buffer out;
    ASSERT_TRUE(Resource::LoadResource(kAllBytes, out));
    EXPECT_EQ(ToBytes(out), ReadBytes(SourceFile("all-bytes.bin")));
    ASSERT_TRUE(Resource::LoadResource(kNote, out));
    EXPECT_EQ(ToBytes(out), "compiled-in note\n");

    Buffer untouched = ToBuffer("untouched");
    EXPECT_FALSE(Resource::LoadResource(9999, untouched));
    EXPECT_EQ(ToBytes(untouched), "untouched");

    // Read from the program file as from any module: nothing of it is loaded.
    Resource program(File(OwnProgram()));
    ASSERT_TRUE(program.GetResource(kNote, out));
    EXPECT_EQ(ToBytes(out), "compiled-in note\n");
}

TEST_F(ResourceTest, FilesThatAreNoModuleHoldNoResource) {
    WriteBytes(m_folder / "text.txt", "plain text");
    const std::string cases[] = {m_folder / "text.txt", m_folder / "missing", m_folder.Path()};
    for (const std::string& path : cases) {
        Buffer untouched = ToBuffer("untouched");
        EXPECT_FALSE(Resource(File(path)).GetResource(1, untouched)) << path;
        EXPECT_EQ(ToBytes(untouched), "untouched") << path;
        EXPECT_FALSE(Resource(File(path)).PushResource(1, ToBuffer("x"))) << path;
    }
    EXPECT_EQ(ReadBytes(m_folder / "text.txt"), "plain text");
    Buffer out;
    EXPECT_FALSE(Resource(File("/bin/true")).GetResource(1, out));  // a module without resources
}

TEST_F(ResourceTest, PushedResourcesAreKeptReplacedAndTheProgramStillRuns) {
    const std::string copy = m_folder / "packed program";
    fs::copy_file("/bin/true", copy);
    ::chmod(copy.c_str(), 0751);
    Resource module(File(copy));

    ASSERT_TRUE(module.PushResource(5, ToBuffer("first")));
    ASSERT_TRUE(module.PushResource(6, ToBuffer(std::string("\0\1\2", 3))));
    ASSERT_TRUE(module.PushResource(5, ToBuffer("replaced")));
    ASSERT_TRUE(module.PushResource(7, Buffer()));
    ASSERT_TRUE(module.PushIcon(ToBuffer("icon bytes")));

    const struct {
        uint32_t number;
        std::string bytes;
    } expected[] = {{5, "replaced"}, {6, std::string("\0\1\2", 3)}, {7, ""}};
    for (const auto& c : expected) {
        Buffer out;
        ASSERT_TRUE(module.GetResource(c.number, out)) << c.number;
        EXPECT_EQ(ToBytes(out), c.bytes) << c.number;
    }
    Buffer out;
    EXPECT_FALSE(module.GetResource(1, out));  // the icon is not a raw-data resource

    struct stat status;
    ASSERT_EQ(::stat(copy.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0751u);
    EXPECT_EQ(MySystem::ExecuteCommand(MyString("%s", copy.c_str()), "", true, false), 0);
    EXPECT_EQ(fs::directory_entry(m_folder.Path()).exists(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(ResourceTest, PushedResourceHidesTheCompiledInOneOfACopy) {
    const std::string copy = m_folder / "copy";
    fs::copy_file(OwnProgram(), copy);
    Resource module(File(copy));
    Buffer out;
    ASSERT_TRUE(module.GetResource(kNote, out));
    EXPECT_EQ(ToBytes(out), "compiled-in note\n");
    ASSERT_TRUE(module.PushResource(kNote, ToBuffer("pushed note")));
    ASSERT_TRUE(module.GetResource(kNote, out));
    EXPECT_EQ(ToBytes(out), "pushed note");
    ASSERT_TRUE(module.GetResource(kAllBytes, out));
    EXPECT_EQ(ToBytes(out), ReadBytes(SourceFile("all-bytes.bin")));
}

TEST_F(ResourceTest, RunningProgramIsLeftAsItWas) {
    const std::string running = m_folder / "sleeper";
    fs::copy_file("/bin/sleep", running);
    const std::string before = ReadBytes(running);
    ASSERT_TRUE(Platform::StartProcess({running, "2"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Resource(File(running)).PushResource(1, ToBuffer("x")));
    EXPECT_EQ(ReadBytes(running), before);
}

TEST_F(ResourceTest, ReadOnlyProgramIsLeftAsItWas) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    const std::string readOnly = m_folder / "read-only";
    fs::copy_file("/bin/true", readOnly);
    ::chmod(readOnly.c_str(), 0555);
    EXPECT_FALSE(Resource(File(readOnly)).PushResource(1, ToBuffer("x")));
    EXPECT_EQ(ReadBytes(readOnly), ReadBytes("/bin/true"));
}

}  // namespace
