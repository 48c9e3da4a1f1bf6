// The program installed by `cmake --install` to a temporary prefix and run from there with the
// build tree out of reach: each run is a process in a mount namespace of its own in which an
// empty folder is mounted over the build tree, so nothing of the tree can be read.

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/Utilities/TestFolders.h"

extern char** environ;

namespace shellinstalltest {

namespace fs = std::filesystem;
using namespace shelltest;

// The exit status of a child that could not hide the build tree (no mount namespace here).
constexpr int kCannotHide = 77;

// A file of the tree that a run still reads: a copy of it shows at its place in the hidden tree.
struct Kept_t {
    std::string copy;
    std::string place;
    std::vector<std::string> folders;  // from the tree's root down to the file's folder
};

Kept_t Keep(const fs::path& file, const fs::path& copies)
{
    Kept_t kept{(copies / file.filename()).string(), file.string(), {}};
    fs::copy_file(file, kept.copy, fs::copy_options::overwrite_existing);
    for (fs::path folder = file.parent_path(); folder != fs::path(KYL_BUILD_TREE); folder = folder.parent_path())
        kept.folders.insert(kept.folders.begin(), folder.string());
    return kept;
}

// `arguments` started, with this process's environment and `added`, in a mount namespace where
// the build tree is an empty read-only folder (but for the `kept` files), in the folder of
// `console`; -1 when it could not be started.
pid_t StartWithoutTheTree(const std::vector<std::string>& arguments, const fs::path& console,
                          const std::vector<std::string>& added, const std::vector<Kept_t>& kept)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    for (const std::string& entry : added)
        environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
    const std::string consolePath = console.string();
    const std::string folder = console.parent_path().string();
    const pid_t child = fork();
    if (child != 0)
        return child;
    // Only system calls from here to exec: the parent has threads.
    const int out = ::open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", KYL_BUILD_TREE, "tmpfs", 0, "size=64k") != 0)
        _exit(kCannotHide);
    for (const Kept_t& file : kept) {
        for (const std::string& folder : file.folders)
            mkdir(folder.c_str(), 0755);
        const int place = ::open(file.place.c_str(), O_WRONLY | O_CREAT, 0644);
        if (place < 0 || close(place) != 0 || mount(file.copy.c_str(), file.place.c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(126);
    }
    if (mount(nullptr, KYL_BUILD_TREE, nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        _exit(126);
    // The test's working folder may lie in the tree.
    if (chdir(folder.c_str()) != 0)
        _exit(127);
    execve(argv[0], argv.data(), environment.data());
    _exit(127);
}

std::string Text(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ShellInstall : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_prefix = testfolders::Make("kyl-install");
        ASSERT_FALSE(m_prefix.empty());
    }
    void TearDown() override
    {
        for (pid_t child : m_children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(m_prefix, ignored);
        ShellTest::TearDown();
    }

    // Waits until `child` ended (its wait status in `status`) or `limit` passed.
    bool AwaitEnd(pid_t child, int& status, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) {
                std::erase(m_children, child);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    pid_t Start(const std::vector<std::string>& arguments, const fs::path& console,
                const std::vector<std::string>& added = {}, const std::vector<Kept_t>& kept = {})
    {
        const pid_t child = StartWithoutTheTree(arguments, console, added, kept);
        if (child > 0)
            m_children.push_back(child);
        return child;
    }

    fs::path m_prefix;
    xtest::Display_t m_display;
    std::vector<pid_t> m_children;
};

// The install (stripped) lays out the program, its late libraries and its data; from there,
// with the build tree out of reach, the late libraries load (a web page, the script editor) and
// the program shows its main window and ends on SIGTERM with status 0.
TEST_F(ShellInstall, TheInstalledProgramRunsWithTheBuildTreeOutOfReach)
{
    // Stripped, as the README installs it: the late libraries keep their build's stamp.
    const std::string install = std::string(KYL_CMAKE) + " --install " KYL_BUILD_TREE " --prefix " + m_prefix.string() +
                                " --strip > " + (m_prefix / "install.log").string() + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << Text(m_prefix / "install.log");
    for (const char* file : {"bin/Tulvo", "lib/Tulvo/libKylRichText.so", "lib/Tulvo/libKylFormattedText.so",
                             "lib/Tulvo/libKylScriptText.so", "lib/Tulvo/libKylWebView.so", "lib/Tulvo/DicomDirToXml",
                             "lib/Tulvo/kyl-picture-reader", "lib/Tulvo/KylCommandGuard",
                             "share/Tulvo/TulvoRemote.sql",
                             "share/Tulvo/java/be/kylvarentics/CppInterface/CppInvoker.class",
                             "share/icons/hicolor/scalable/apps/tulvo.svg"})
        EXPECT_TRUE(fs::is_regular_file(m_prefix / file)) << file;
    const std::string entry = Text(m_prefix / "share/applications/tulvo.desktop");
    // The installed program by its full path: <prefix>/bin need not be on PATH.
    EXPECT_NE(entry.find("\nExec=\"" + (m_prefix / "bin/Tulvo").string() + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=tulvo\n"), std::string::npos) << entry;
    // Accented as the program's own French texts are (a desktop entry is UTF-8).
    EXPECT_NE(entry.find("\nComment=Base de donn\xc3\xa9" "es de bureau\n"), std::string::npos) << entry;
    EXPECT_NE(Text(m_prefix / "share/Tulvo/TulvoRemote.sql").find("CREATE TABLE"), std::string::npos);

    // In the runs below the tree is out of reach.
    int status = 0;
    pid_t child = Start({"/bin/sh", "-c", "test ! -e " KYL_BUILD_TREE "/CMakeCache.txt"}, m_prefix / "hidden.log");
    ASSERT_GT(child, 0);
    ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30)));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotHide)
        GTEST_SKIP() << "this machine gives no mount namespace (it needs root): the build tree cannot be put out of "
                        "reach";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the build tree is still in reach";

    // The late libraries' test program beside the installed one, as a program of the install. A
    // copy keeps the build's run path: in a shared build it is given where the install's layers are.
    const fs::path probe = m_prefix / "bin" / fs::path(KYL_LATE_LIBRARY_TESTS).filename();
    fs::copy_file(KYL_LATE_LIBRARY_TESTS, probe);
    const fs::path probeConsole = m_prefix / "late.log";
    std::vector<std::string> probeEnvironment;
#ifdef KYL_SHARED_LAYERS
    probeEnvironment.push_back("LD_LIBRARY_PATH=" + (m_prefix / "lib/Tulvo").string());
#endif
    child = Start({probe.string(), "--gtest_filter=LateLibraryTest.*"}, probeConsole, probeEnvironment);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(120))) << "the late libraries' cases did not end";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Text(probeConsole);
    EXPECT_NE(Text(probeConsole).find("[  PASSED  ]"), std::string::npos) << Text(probeConsole);
    EXPECT_EQ(Text(probeConsole).find("[  FAILED  ]"), std::string::npos) << Text(probeConsole);

    // The formatted-text entry's test program the same way, in a window on the packaged local
    // script, the one file of the tree it still reads: the formatted text and the script editor
    // in both orders, as the program opens them. The library path (a folder of links to the
    // install's libraries) gives what the test program links (a shared build's layers, the late
    // libraries a test links) but the two late libraries the case loads: the formatted text
    // needs the rich text, which it then finds only through the loader, as in the program.
    const fs::path layers = m_prefix / "layers";
    fs::create_directory(layers);
    for (const fs::directory_entry& file : fs::directory_iterator(m_prefix / "lib/Tulvo"))
        if (file.path().filename() != "libKylRichText.so" && file.path().filename() != "libKylFormattedText.so")
            fs::create_symlink(file.path(), layers / file.path().filename());
    const fs::path entryProbe = m_prefix / "bin" / fs::path(KYL_LATE_FORMATTED_TEXT_TESTS).filename();
    fs::copy_file(KYL_LATE_FORMATTED_TEXT_TESTS, entryProbe);
    const fs::path entryConsole = m_prefix / "entry.log";
    child = Start({entryProbe.string(), "--gtest_filter=LateFormattedTextTest.*"}, entryConsole,
                  {"LD_LIBRARY_PATH=" + layers.string()},
                  {Keep(KYL_TULVO_SCHEMA_SCRIPT, m_prefix)});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(120))) << "the formatted-text cases did not end";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Text(entryConsole);
    EXPECT_NE(Text(entryConsole).find("[  PASSED  ] 2 tests."), std::string::npos) << Text(entryConsole);

    Install();
    const fs::path console = m_prefix / "console.log";
    child = Start({(m_prefix / "bin/Tulvo").string()}, console);
    ASSERT_GT(child, 0);
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!shown && std::chrono::steady_clock::now() < deadline && waitpid(child, &status, WNOHANG) == 0) {
        for (const xtest::Shown_t& window : m_display.ShownWindows(child))
            shown = shown || (window.title == "Zorvane" && window.width == 800 && window.height == 500);
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(shown) << "no main window; " << Text(console);
    kill(child, SIGTERM);
    ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << Text(console);
    EXPECT_EQ(WEXITSTATUS(status), 0) << Text(console);
}

}  // namespace shellinstalltest
