#pragma once

#include <string>

namespace Platform {

// Moves the file or folder `from` to `to`, never over an existing `to`. 0 when moved, else the
// system's error (EEXIST when `to` exists). renameat2 with RENAME_NOREPLACE where the file
// system takes it; where it refuses the flag (EINVAL or ENOSYS, as FUSE, NFS and CIFS homes
// may), `to` is checked to be absent, then renamed to: that promise holds against the
// program's own writers only, so the caller must hold the lock that keeps them out (the
// application's SingleInstanceLock, for an application's folder).
int MoveNoReplace(const std::string& from, const std::string& to);

// Tests only: with `refuse`, the flag is refused (EINVAL) as such a file system refuses it.
void RefuseNoReplaceForTests(bool refuse);

// Whether a process of this user holds the file or folder `path` open (its descriptors, as
// /proc shows them); false when `path` is missing. The processes of other users are not
// seen.
bool HeldOpen(const std::string& path);

}  // namespace Platform
