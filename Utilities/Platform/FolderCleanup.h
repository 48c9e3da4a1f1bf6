#pragma once

#include <string>

namespace Platform {

// Empties `folder` as the start-up cleanup of the temporary folder does: every entry whose
// name does not start with '.' is removed, sub-folders with their content (again sparing
// entries that start with '.'), except lock files (a regular file whose name ends in ".lock",
// never opened here) and a file that a process holds a flock on (a live lock keeps its name,
// whichever process took it, this one included). A symbolic link is removed itself and never followed, so
// nothing outside `folder` is touched even if links are swapped in while it runs. Failures
// are skipped: whatever cannot be removed stays.
void EmptyFolder(const std::string& folder);

}  // namespace Platform
