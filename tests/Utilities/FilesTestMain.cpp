// The test program's entry. Started with KYL_FILES_TEST_CHILD set, it is instead a second
// process of the program for the cross-process rules of the temporary folder:
//   "draw:N"       draws N temporary file names and prints one per line;
//   "skip-draw:N"  the same after SkipTempDirCleanup().
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

int RunChild(const std::string& mode)
{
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
