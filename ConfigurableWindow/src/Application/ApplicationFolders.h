#pragma once

#include <string>

#include "ConfigurableWindow/src/Application/ApplicationPackage.h"

class wxWindow;

namespace Application {

// The folders of the applications, under "Applications" of the per-user data folder
// ($KYL_HOME, which the start-up has set). A new or restored application is made in a fresh
// hidden folder beside its final place and moved there only when complete, so a failure or
// a crash never leaves a half-made application under its name. GUI thread.

// "<KYL_HOME>/Applications", created (mode 0700) when missing; empty with `error` when
// KYL_HOME is unset or the folder cannot be made.
std::string ApplicationsFolder(std::string& error);

// Makes the local database `file` from `script`: the script runs in one transaction on a new
// private file beside it, which is renamed to `file` once complete. An existing `file` is
// never replaced (false then). False with `error` on any failure, leaving no file behind.
bool CreateLocalDatabase(const std::string& script, const std::string& file, std::string& error);

// Whether the zip `archive` is an application backup that can be restored: it reads as one
// sound archive (MyZipUtility: one central directory agreeing with every local header, no
// path twice, no file that is also a folder, no second end of archive in its comment, not
// one part of a multi-part archive), every entry's path (MyZipUtility::EntryPath) lies
// inside the archive's root, its names fit the disk (a name, and a path under its folder, as
// long as the system takes), no entry is encrypted or compressed by a method the program does
// not read, "Tulvo.db3" is among them as a file, not a folder, and what the entries announce
// stays within "MaxRestoreMegabytes" (16 GiB unless set). False with `error`, which says what
// is wrong (entry names shown by MyZipUtility::ShownName), otherwise.
bool CheckBackupArchive(const std::string& archive, std::string& error);

// Both hold the application's lock (Platform::SingleInstanceLock of `target`'s name) while
// they make `target`, refusing when another process holds it, and first remove the hidden
// folders that a killed making or restore of `target` left beside it. The complete folder is
// moved to `target` without replacing one (Platform::MoveNoReplace).
//
// A new application in `target` (which must not exist), its database made from `script`.
bool CreateNewApplication(const std::string& script, const std::string& target, std::string& error);
// The backup `archive` restored into `target` (which must not exist); the restored
// configuration's data folder becomes the application's folder (a "config.txt" that is a
// link to a file inside the application becomes a copy of that file first, so that only the
// restored application reads the rewrite; a "Tulvo.db3" that is such a link is taken for the
// database). What killed backups of this
// user's processes left (temporary archives, database copies) is removed first, by the record
// of the files the program writes (Platform::RemoveAbandonedWrittenFiles), and nothing else. The rules of CheckBackupArchive are applied to the very reading that is
// unpacked, before anything is written, with the room on `target`'s disk (what the entries
// announce against its free bytes), and two paths that differ only by case are refused where
// the file system of `target` takes them for one; the room on the disk counts whole blocks
// per file (none to a folder where its file system gives none) and an inode per entry. SQLite's side files ("-journal", "-wal", "-shm") are left
// out, each with a line in the log, only beside a database the program's own backup holds as
// a consistent copy, recognised by the program's mark alone (the archive's comment and the copy's
// entry comment, BackupActionTraits::kArchiveMark and kCopyMark); every other archive, another
// libzip writer's included, restores whole, so that SQLite recovers a folder zipped
// after a crash. Files get their dates and permission bits, links their place where they
// stay inside the application, and everything is flushed before the move into place. The
// entries are then streamed to the disk and counted as they unpack: past an entry's
// announced size, on a write the disk refuses (a full disk, no inode left, a quota: the error
// says which and names `target` and the entry) or when the configuration cannot be rewritten,
// the restore stops with `error`, and nothing is left behind.
bool RestoreApplication(const std::string& archive, const std::string& target, std::string& error);

enum class FolderChoice_t { Ready, Cancelled, Failed };

// The folder of the package's application into `folder`, once what a killed restore or
// backup left in the applications' folder is removed (when no other process holds the
// application's lock): when it exists, at once; otherwise
// the wizard offers a new application or a backup's restore (a failure is shown over
// `parent` and the wizard offered again), and the choice is made. Cancelled when the user
// cancels the wizard; Failed with `error` when the applications' folder cannot be made.
FolderChoice_t PrepareApplicationFolder(const EmbeddedPackage& package, wxWindow* parent, std::string& folder,
                                        std::string& error);

}  // namespace Application
