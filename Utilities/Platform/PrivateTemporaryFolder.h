#pragma once

#include <string>

// The per-user private temporary folder and the files made in it.
//
// The folder is "<base>/<prefix><uid>", where base is $XDG_RUNTIME_DIR, else $TMPDIR, else
// "/tmp" (each only when it is an absolute path of an existing folder). It is created with
// mode 0700 when missing. An existing one is used only when it is a real folder (not a
// symbolic link) owned by the user; group and other permissions found on it are removed.
// Other local users therefore can neither read its files nor plant names in it.
namespace Platform {

// The folder's path into `folder`, creating it when needed. False with `error` set (a
// sentence naming the path and the reason) when no candidate base gives a safe folder.
bool GetPrivateTemporaryFolder(const std::string& prefix, std::string& folder,
                               std::string& error);

// Creates `path` as a new empty file of mode 0600, never following a symbolic link and never
// opening an existing file (O_CREAT | O_EXCL | O_NOFOLLOW). Returns the open descriptor (the
// caller closes it), or -1 with errno set; EEXIST when the name is taken.
int CreatePrivateFile(const std::string& path);

}  // namespace Platform
