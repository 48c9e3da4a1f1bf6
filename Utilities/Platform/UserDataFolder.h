#pragma once

#include <optional>
#include <string>

// The per-user data folder: the root of the global configuration and of the applications'
// folders.
namespace Platform {

// $KYL_HOME when it is set and not empty, taken as it is. Otherwise the default folder
// "$XDG_DATA_HOME/Zorvane" (XDG_DATA_HOME only when it is an absolute path), else
// "$HOME/.local/share/Zorvane" (HOME likewise); the default folder and its missing parents
// are created with mode 0700 (a failure there shows when a file in it is read or written).
// Empty when KYL_HOME is unset and neither variable names a folder. Never sets KYL_HOME.
std::optional<std::string> UserDataFolder();

// Creates `path` and its missing parents, each mode 0700; what exists is left as it is.
// Failures are left to show when a file in it is read or written.
void CreatePrivateFolders(const std::string& path);

}  // namespace Platform
