#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MySemaphore.h"
#include "Utilities/MyString.h"

// The one door through which the program touches files and folders. Every operation is
// static; the class is never instantiated.
//
// A file is named by a `FileName_t` {name, path}; its full name is path, the separator "/",
// then name (the separator is put in even when path is empty). Paths given as one text are
// split at the last '/' or '\\', whichever comes later, so paths written by the Windows
// program still split. Texts are Windows-1252; they reach the system as UTF-8 (see
// Platform/SystemPath.h), and directory entries that cannot be named in Windows-1252 are
// not listed.
//
// Listings leave out entries whose name starts with '.' (the hidden entries of this
// platform), and the existence tests answer from listings, so hidden entries are never
// found. Names are compared with case, as the file system does.
//
// Plug-in libraries can watch or veto what is done on disk with hooks (a function of
// (data, userData)): see the Register...Hook functions. A hook's exception leaves the
// operation at once: from a pre-hook it prevents the operation, from a post-hook it arrives
// after it. Triggers of hooks are serialised inside the process.
//
// Temporary files live in the per-user private folder (mode 0700, see
// Platform/PrivateTemporaryFolder.h). It is emptied by the first process of the program that
// builds this layer's state, unless that process called SkipTempDirCleanup() first; the
// numbers of "Document_%d.%s" names come from a counter shared by all the user's processes of
// the program.
class MyFileSystemAccess {
public:
    struct FileName_t {
        MyString name;  // the last component, without any separator
        MyString path;  // the folder holding it, without a trailing separator; may be empty
    };

    // What a list hook receives for each entry: clearing `keep` hides the entry from the
    // listing and so from every existence test and from RemoveDirectoryW.
    struct ListHookData_t {
        bool keep = true;
        FileName_t entry;  // path: the folder text the listing was given, unchanged
    };

    using Hook_t = void (*)(void* data, void* userData);

    // Class "MyFileSystemAccess".
    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("MyFileSystemAccess", functionName, description) {}
    };
    // A write refused for want of room (the disk or the user's quota is full): class
    // "MyFileSystemAccess". Raised by SaveFileFrom.
    class NoSpace : public InternalError {
    public:
        using InternalError::InternalError;
    };
    // Class "MyFileSystemAccess"; raised by CreateDirectoryW only, with parameter index 2.
    class InvalidArgument : public InvalidParameterError {
    public:
        InvalidArgument(const MyString& functionName, const MyString& description,
                        uint32_t invalidParameterIndex)
            : InvalidParameterError("MyFileSystemAccess", functionName, description,
                                    invalidParameterIndex) {}
    };

    // The process-wide state, kept in the registry under "MyFileSystemAccess::Builder" and
    // built at the first use of an operation that registers or triggers hooks, or of
    // GetTemporaryFileName. Building it opens the shared temporary-number counter and, in the
    // first process of the program, empties the temporary folder.
    class Builder {
    public:
        Builder();
        ~Builder() = default;
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

        CallbackHandler fileCreationPre;
        CallbackHandler fileCreationPost;
        CallbackHandler directoryCreationPre;
        CallbackHandler directoryCreationPost;
        CallbackHandler fileDeletionPre;
        CallbackHandler fileDeletionPost;
        CallbackHandler directoryDeletionPre;
        CallbackHandler directoryDeletionPost;
        CallbackHandler fileList;
        CallbackHandler directoryList;
        // Serialises GetTemporaryFileName inside the process.
        MySemaphore temporaryNameLock;
        // Serialises the use of the handlers above: triggers come from any thread, and a
        // handler keeps per-trigger state. Recursive, so that hooks may use this class.
        std::recursive_mutex hooksLock;

        static const uint32_t id;
    };

    MyFileSystemAccess() = delete;

    // --- Paths and names ------------------------------------------------------------------

    // Always "/".
    static MyString GetFileSeparator();
    // Splits at the last separator ('/' or '\\'): {text after it, text before it}; without
    // one, {the whole text, empty}.
    static FileName_t GetFileName(const MyString& text);
    // path "/" name.
    static MyString GetFullName(const FileName_t& file);
    static MyString GetFullName(const MyString& name, const MyString& path);
    // A form for comparing paths only: made absolute against the working folder, '\\' read
    // as '/', runs of separators collapsed, trailing separators removed. "." and ".." are
    // not resolved.
    static MyString NormalizeFileName(const MyString& text);
    static MyString NormalizeFileName(const FileName_t& file);
    // The two normalised full names are equal.
    static bool CompareFilePath(const FileName_t& a, const FileName_t& b);
    // The process's working folder.
    static MyString GetCurrentDirectoryW();
    // Raises InternalError ("ChangeCurrentDirectory",
    // "Unable to change current directory : %s").
    static void ChangeCurrentDirectory(const MyString& path);

    // --- Existence tests (from listings, so list hooks apply) ------------------------------

    static bool IsFile(const FileName_t& file);
    static bool IsFile(const MyString& name, const MyString& path);
    static bool FileExists(const FileName_t& file);
    static bool FileExists(const MyString& name, const MyString& path);
    static bool IsDirectory(const FileName_t& folder);
    static bool IsDirectory(const MyString& name, const MyString& path);
    static bool DirectoryExists(const FileName_t& folder);
    static bool DirectoryExists(const MyString& name, const MyString& path);

    // --- Listings: names directly in `path`, hidden entries left out ----------------------

    // Everything that is not a folder. A folder that cannot be opened gives an empty list.
    static MyArray<MyString> ListFiles(const MyString& path);
    // The sub-folders (a symbolic link to a folder is listed as one).
    static MyArray<MyString> ListDirectories(const MyString& path);

    // --- Files ----------------------------------------------------------------------------

    // The whole content. Raises InternalError ("LoadFile", "Unable to open the file %s"),
    // or ("LoadFile", "Unable to read the file %s") when reading fails part-way.
    static Buffer LoadFile(const FileName_t& file);
    static Buffer LoadFile(const MyString& name, const MyString& path);
    // Creates or truncates the file (mode 0666 less the umask) and writes the bytes. Raises
    // InternalError ("SaveFile", "Unable to create the file %s") or ("SaveFile",
    // "Unable to write the file (nb_bytes_written : %d, buffer size : %d)").
    static void SaveFile(const Buffer& data, const FileName_t& file);
    static void SaveFile(const Buffer& data, const MyString& name, const MyString& path);
    // Streams into `file` what `source` yields: it fills up to `capacity` bytes of `chunk` and
    // gives their count, 0 at the end. The bytes go to a new hidden file of a short name of its
    // own beside `file` (mode 0666 less the umask; any name `file` may have fits), which
    // replaces `file` once complete. When `source` raises, or a write fails (InternalError
    // ("SaveFile", "Unable to write the file %s"); NoSpace ("SaveFile", "Unable to write the
    // file %s : the disk is full") when there is no room), the new file is removed, `file` is
    // as it was, and the exception passes on. Hooks as SaveFile.
    using ChunkSource_t = std::function<size_t(void* chunk, size_t capacity)>;
    static void SaveFileFrom(const FileName_t& file, const ChunkSource_t& source);
    // Copies, overwriting the destination, which gets the source's permissions. Raises
    // InternalError ("CopyFile", "Unable to copy the file %s to %s"), also when both name
    // the same file.
    static void CopyFileW(const FileName_t& from, const FileName_t& to);
    static void CopyFileW(const MyString& from, const MyString& to);
    // Deletes one file (a symbolic link itself, not its target). Raises InternalError
    // ("SuppressFile", "Unable to delete file %s (result : 0)").
    static void SuppressFile(const FileName_t& file);
    static void SuppressFile(const MyString& name, const MyString& path);

    // --- Folders --------------------------------------------------------------------------

    // Creates the one folder `name` in `path` (in the working folder when path is empty);
    // the parent must exist. Raises InvalidArgument (index 2): ("CreateDirectory",
    // "path : %s, diectory %s : File already exists") or ("CreateDirectory",
    // "path %s, directory %s : invalid path").
    static void CreateDirectoryW(const FileName_t& folder);
    static void CreateDirectoryW(const MyString& name, const MyString& path);
    // Deletes a folder with everything listed in it, depth first, through SuppressFile and
    // itself (hooks included). Symbolic links are deleted themselves and never followed,
    // also when `folder` is one. Raises InternalError ("RemoveDirectory",
    // "Unable to remove directory %s") when the emptied folder cannot be removed (a hidden
    // entry left in it, for instance); the deletion post-hooks then do not run.
    static void RemoveDirectoryW(const FileName_t& folder);
    static void RemoveDirectoryW(const MyString& name, const MyString& path);

    // --- Temporary files ------------------------------------------------------------------

    // The private temporary folder, created when missing. Raises InternalError
    // ("GetTemporaryDirectory", ...) when it cannot be created or is not private.
    static MyString GetTemporaryDirectory();
    // {name, temporary folder}, after making that file a new empty private file (an existing
    // entry of that name is deleted first). `name` must be one component (no separator, not
    // "." or ".."). Raises InternalError ("GetTemporaryFile", ...) on failure.
    static FileName_t GetTemporaryFile(const MyString& name);
    // A new empty private file "Document_%d.%s" (number, extension) in the temporary folder,
    // under a name that no file of the folder had (compared without regard to ASCII case).
    // Callers pass the extension without its dot. Raises InternalError
    // ("GetTemporaryFileName", ...) when no file can be created.
    static FileName_t GetTemporaryFileName(const MyString& extension);
    // Keeps this process from emptying the temporary folder. Effective only before the
    // Builder is first built; worker processes of another instance call it first.
    static void SkipTempDirCleanup();

    // --- Hooks: registered for the life of the process ------------------------------------

    // data: the FileName_t written (a copy's destination). SaveFile, CopyFileW.
    static void RegisterFileCreationPreHook(Hook_t hook, void* userData);
    static void RegisterFileCreationPostHook(Hook_t hook, void* userData);
    // data: the folder's FileName_t. CreateDirectoryW.
    static void RegisterDirectoryCreationPreHook(Hook_t hook, void* userData);
    static void RegisterDirectoryCreationPostHook(Hook_t hook, void* userData);
    // data: the file's FileName_t. SuppressFile.
    static void RegisterFileDeletionPreHook(Hook_t hook, void* userData);
    static void RegisterFileDeletionPostHook(Hook_t hook, void* userData);
    // data: the folder's FileName_t. RemoveDirectoryW.
    static void RegisterDirectoryDeletionPreHook(Hook_t hook, void* userData);
    static void RegisterDirectoryDeletionPostHook(Hook_t hook, void* userData);
    // data: one ListHookData_t per entry. ListFiles / ListDirectories and all that use them.
    static void RegisterFileListHook(Hook_t hook, void* userData);
    static void RegisterDirectoryListHook(Hook_t hook, void* userData);

private:
    // The working folder when `path` is empty, else `path`.
    static MyString GetFullPath(const MyString& path);
    static Builder& GetBuilder();
    static void Trigger(CallbackHandler Builder::*handler, void* data);
    static void Register(CallbackHandler Builder::*handler, Hook_t hook, void* userData);
    static MyArray<MyString> List(const MyString& path, bool directories);
};
