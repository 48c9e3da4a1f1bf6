#pragma once

// The global settings file between the tests of one process. A registry's reset writes the last
// test's settings there (a list's column widths and sort, a sash, under ids the next database
// gives again), and the next default configuration reads them: a fixture that resets the
// registry at a test's start and end calls ResetRegistry, so that each test starts as the
// process's first one. A reset within a test stands for the program started again, which reads
// what the last run wrote: it keeps the file. Only where the per-user folders are the program's
// own (MakePrivateFolders in CommonTestSupport.h, the GUI test main's data folder).

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Platform/UserDataFolder.h"

namespace globalsettings {

inline void Forget()
{
    if (const std::optional<std::string> home = Platform::UserDataFolder()) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(*home) / ".Tulvo", ignored);
    }
}

// A fresh registry, without the file the teardown of the last one wrote.
inline void ResetRegistry()
{
    MyStaticInitialisator::Reset();
    Forget();
}

}  // namespace globalsettings
