#pragma once

// The global settings file between the tests of one process. A registry's reset writes the last
// test's settings there (a list's column widths and sort, a sash, under ids the next database
// gives again), and the next default configuration reads them: a fixture that resets the
// registry calls this after the reset, so that each test starts as the process's first one.
// Only under the private folders of PrivateFoldersEnvironment (CommonTestSupport.h).

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "Utilities/Platform/UserDataFolder.h"

namespace globalsettings {

inline void Forget()
{
    if (const std::optional<std::string> home = Platform::UserDataFolder()) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(*home) / ".Tulvo", ignored);
    }
}

}  // namespace globalsettings
