// The test program's entry. Started with KYL_FILES_TEST_CHILD set, it is instead a second
// process of the program for the cross-process rules of the temporary folder:
//   "draw:N"       draws N temporary file names and prints one per line;
//   "skip-draw:N"  the same after SkipTempDirCleanup();
//   "folders:return", "folders:exit"  the owner of the test folders (TestFoldersTest.cpp): makes
//                  one, and one that it removes and makes again, starts "folders-child", forks
//                  a child that ends through exit(), prints "made PATH" for each folder, then
//                  "child-left 1" when the child's folder outlived it and "kept 1" when the
//                  forked child left its own, and ends by returning from main() or by exit(1);
//   "folders-child"  makes a scratch tree, prints "made PATH" and ends without removing it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/TestFolders.h"

namespace {

int RunFolderOwner(bool exits)
{
    const std::filesystem::path own = testfolders::Make("folders-owner");
    // Removed early, then made again by someone that still used it (a helper writing below it).
    const std::filesystem::path again = testfolders::Make("folders-again");
    if (own.empty() || again.empty())
        return 2;
    // Moved aside until the new one is made: not the same folder, whatever the disk reuses.
    const std::filesystem::path aside = again.string() + ".aside";
    std::filesystem::rename(again, aside);
    std::filesystem::create_directories(again / "storage");
    std::filesystem::remove_all(aside);
    std::printf("made %s\n", again.c_str());
    std::string made;
    if (ChildProcess("folders-child").Finish(made) != 0)
        return 3;
    const std::string childFolder = made.substr(made.find(' ') + 1, made.find('\n') - made.find(' ') - 1);
    std::printf("made %s\n%schild-left %d\n", own.c_str(), made.c_str(),
                static_cast<int>(std::filesystem::is_directory(childFolder)));
    std::fflush(stdout);
    const pid_t forked = fork();
    if (forked == 0)
        std::exit(0);
    int status = 0;
    if (forked < 0 || waitpid(forked, &status, 0) != forked)
        return 4;
    std::printf("kept %d\n", static_cast<int>(std::filesystem::is_directory(own)));
    std::fflush(stdout);
    if (exits)
        std::exit(1);
    return 0;
}

int RunChild(const std::string& mode)
{
    if (mode == "folders:return" || mode == "folders:exit")
        return RunFolderOwner(mode == "folders:exit");
    if (mode == "folders-child") {
        ScratchEnvironment* const left = new ScratchEnvironment;
        std::printf("made %s\n", left->Root().c_str());
        std::fflush(stdout);
        std::_Exit(0);
    }
    wxInitializer toolkit;
    MyStaticInitialisator registry;
    const size_t colon = mode.find(':');
    const std::string action = mode.substr(0, colon);
    const int count = colon == std::string::npos ? 0 : std::atoi(mode.c_str() + colon + 1);
    if (action == "skip-draw")
        MyFileSystemAccess::SkipTempDirCleanup();
    else if (action != "draw")
        return 2;
    try {
        for (int i = 0; i < count; ++i)
            std::printf("%s\n", MyFileSystemAccess::GetTemporaryFileName("dat").name.GetCString());
    } catch (const MyException&) {
        return 3;
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* mode = std::getenv("KYL_FILES_TEST_CHILD"))
        return RunChild(mode);
    // Makes this thread the toolkit's main (GUI) thread.
    wxInitializer toolkit;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
