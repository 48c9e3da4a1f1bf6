#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Platform/ProgramFile.h"

namespace {

namespace fs = std::filesystem;

// What a child wrote on its standard output, once it ended, and its wait status.
std::string OutputOf(pid_t pid, int reading, int& status)
{
    std::string output;
    char piece[512];
    for (ssize_t got; (got = ::read(reading, piece, sizeof piece)) > 0;)
        output.append(piece, static_cast<size_t>(got));
    ::close(reading);
    status = -1;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

// Started from the open file: the exec's own error comes back (a script cannot run from a
// close-on-exec descriptor, a file without the execute right is refused), and the child holds
// the descriptors it is given and no other, neither the program's nor this process's.
TEST(ProgramFile, StartsFromTheOpenFileWithOnlyTheDescriptorsGiven)
{
    const fs::path folder = fs::temp_directory_path() / ("program-file-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path script = folder / "script";
    const fs::path plain = folder / "plain";
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    std::ofstream(plain) << "\x7f" "ELF";
    fs::permissions(script, fs::perms::owner_all);
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        const char* what;
        fs::path program;
        int error;
    } refused[] = {
        {"a script", script, ENOENT},
        {"no execute right", plain, EACCES},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const Platform::ProgramFile program(c.program.string());
        ASSERT_TRUE(program.Ok()) << std::strerror(errno);
        int error = 0;
        EXPECT_EQ(Platform::StartProgramFile(program, {}, environ, {}, 3, error), -1);
        EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    const Platform::ProgramFile missing((folder / "missing").string());
    EXPECT_FALSE(missing.Ok());
    int error = 0;
    EXPECT_EQ(Platform::StartProgramFile(missing, {}, environ, {}, 3, error), -1);
    EXPECT_EQ(error, EBADF);

    // This process's other descriptors, close-on-exec or not, stay here.
    const int inherited = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 0);
    int output[2] = {-1, -1};
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    const Platform::ProgramFile shell("/bin/sh");
    ASSERT_TRUE(shell.Ok());
    const pid_t pid = Platform::StartProgramFile(
        shell, {"-c", "cd /proc/self/fd && echo $0 * >&3"}, environ,
        {{STDIN_FILENO, -1, O_RDONLY}, {STDOUT_FILENO, -1, O_WRONLY}, {STDERR_FILENO, -1, O_WRONLY}, {3, output[1]}},
        4, error);
    ::close(output[1]);
    ::close(inherited);
    ASSERT_GT(pid, 0) << std::strerror(error);
    int status = 0;
    // The shell's own: the folder it reads (its next free descriptor) beside the four given.
    const std::string listed = OutputOf(pid, output[0], status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(listed.rfind("/bin/sh 0 1 2 3", 0), 0u) << listed;
    EXPECT_LE(listed.size(), std::string("/bin/sh 0 1 2 3 4\n").size()) << listed;
    fs::remove_all(folder);
}

}  // namespace
