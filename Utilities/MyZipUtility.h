#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

// Zip archives (deflate, through the toolkit's zip streams), opened on one archive in one
// mode. In write mode files are added one by one into a new file beside the archive, which
// replaces the archive only when it is complete (Close, or the destructor of an object
// left normally); until then an earlier archive of that name is untouched. In read mode single entries are extracted.
// Entry names are stored as UTF-8 with the format's UTF-8 flag; names without the flag are
// read as UTF-8 when they are well-formed and as code page 437 otherwise.
//
// Not thread-safe: one thread uses an object at a time. Non-copyable.
class MyZipUtility {
public:
    enum Mode_t { ReadMode = 0, WriteMode = 1 };

    // Misuse of the mode: class "MyZipUtility".
    class InvalidMode : public MyException {
    public:
        InvalidMode(const MyString& functionName, const MyString& description)
            : MyException("MyZipUtility", functionName, description) {}
    };
    // An archive that cannot be read or written, a damaged archive, a missing entry:
    // class "MyZipUtility".
    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("MyZipUtility", functionName, description) {}
    };

    // What an archive may unpack to, all entries read together: at most `totalBytes`, and,
    // once past `graceBytes`, at most `ratio` times the archive file's size (0: no ratio).
    struct InflateLimit_t {
        uint64_t totalBytes = UINT64_MAX;
        uint64_t ratio = 0;
        uint64_t graceBytes = 0;

        // The bound for an archive of `archiveSize` bytes.
        uint64_t For(uint64_t archiveSize) const;
    };
    // An archive that unpacks past its InflateLimit_t: class "MyZipUtility", description
    // "The archive %s unpacks to more than %llu bytes".
    class TooLarge : public InternalError {
    public:
        using InternalError::InternalError;
    };

    // ReadMode: the archive must exist, else InvalidMode ("Constructor",
    // "Mode id ReadMode and file %s does not exist"). WriteMode: creates the new file beside
    // the archive, or raises InternalError ("Constructor", "Unable to create the archive %s").
    // Another mode raises InvalidMode ("Constructor", "Mode id %d is invalid").
    MyZipUtility(const MyFileSystemAccess::FileName_t& archive, Mode_t mode);
    // In write mode, completes the archive as Close does; a failure then leaves the earlier
    // archive in place and is recorded in the exception log only. Call Close to learn of it.
    // Reached while an exception raised after the construction unwinds, it drops the
    // unfinished archive instead: the caller was interrupted, so entries may be missing.
    ~MyZipUtility();
    MyZipUtility(const MyZipUtility&) = delete;
    MyZipUtility& operator=(const MyZipUtility&) = delete;

    // Adds the whole content of `file` as the entry `name`, dated now. In the name, '\\'
    // becomes '/' (entries in folders) and each of * ? : " < > | becomes '.'. Returns false
    // when the entry could not be written completely; the archive is then incomplete and
    // Close refuses it. Raises InvalidMode ("AddToZip", "Cannot add to zip in mode %d")
    // outside write mode or after Close; the loading errors of MyFileSystemAccess pass on.
    bool AddToZip(const MyString& name, const MyFileSystemAccess::FileName_t& file);

    // Writes the data of the first entry named exactly `name` (with case; '\\' read as '/')
    // to `target`, replacing it once complete; the data is streamed, never held whole. Raises InvalidMode ("ExtractFromZip",
    // "Cannot extract from zip in mode %d") outside read mode, and InternalError when the
    // archive cannot be opened, the entry is damaged or not in the archive; `target` is then
    // left as it was. Saving errors of MyFileSystemAccess pass on.
    void ExtractFromZip(const MyString& name, const MyFileSystemAccess::FileName_t& target);

    // Completes a write-mode archive: writes the central directory, flushes the new file to
    // the disk and renames it over the archive. Raises InternalError ("Close",
    // "Unable to write the archive %s") when an entry failed or any of this fails; the new
    // file is then removed and an earlier archive stays. Nothing happens in read mode or
    // when already closed.
    void Close();

    // One entry as the archive lists it, for a caller that judges an archive before unpacking.
    struct EntryInfo_t {
        std::string name;          // the internal name, '/'-separated, UTF-8
        bool storedAbsolute;       // a stored name starts at the root (the zip streams drop that)
        bool namesDiffer;          // the local header and the central directory name it otherwise,
                                   // or either cannot be read
        bool isFolder;
        int64_t announcedSize;     // as the headers say, -1 when unknown
    };
    // Calls `visit` with each entry in archive order until it returns false. Raises
    // InternalError ("ListEntries") when the archive cannot be opened or read to its end.
    static void ListEntries(const MyFileSystemAccess::FileName_t& archive,
                            const std::function<bool(const EntryInfo_t&)>& visit);

    // Unpacks every entry under `folder` (created when missing; its parent must exist),
    // creating sub-folders, replacing files of the same names. Refused, and skipped, are the
    // entries that would not land inside `folder`: absolute names (in either header), drive
    // letters, a ".." component (either separator counts), a path through a symbolic link or
    // onto one, and names that Windows-1252 cannot hold; and the entries whose local header and
    // central directory give two names. Raises InternalError when the archive cannot be
    // opened, or after the entries before the damage when it is damaged; an entry is written
    // only once complete, so a damaged one leaves its file as it was. Entries are streamed to
    // the disk; past `limit`, TooLarge is raised and the entry being read is not written.
    static void ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                  const InflateLimit_t& limit);
    // Without a limit.
    static void ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder);

private:
    struct Output;

    MyFileSystemAccess::FileName_t m_archive;
    Mode_t m_mode;
    std::unique_ptr<Output> m_output;  // write mode until closed
    int m_uncaughtAtConstruction;      // std::uncaught_exceptions() then
};
