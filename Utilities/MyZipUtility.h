#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

// Zip archives, opened on one archive in one mode. In write mode files are added one by one
// and written by libzip when the archive is closed, each read from its file on the disk then
// and deflated (level 6): a file up to 1 MiB read whole and deflated ahead in worker threads
// (a bounded number and size of them held at once), a larger one streamed, never held whole;
// an entry costs a few bytes of its own beside libzip's record of it; in 64-bit records where sizes or offsets pass
// 4 GiB, into a new file beside the archive (".<8 hex digits>.tmp"), which replaces the
// archive only when it is complete (Close, or the destructor of an object left normally);
// until then an earlier archive of that name is untouched. Entry names are stored as UTF-8,
// unchanged, with the format's UTF-8 flag where they are not ASCII, made on Unix, dated by
// their files.
//
// Every reading checks one central directory first, record by record: the file's last end
// record (and its 64-bit form, which must name the same directory), then each central record
// compared with its entry's local header (name, method, date, checksum and sizes, the zip64
// extra field's or a data descriptor's where the writer left them there), the entries lying
// one after another before the directory; libzip then reads that directory and no other. An
// archive whose two headers of an entry disagree, whose directory is damaged, which holds one
// name twice, whose comment holds another end of archive (which a reader searching from the
// end takes for the archive's) or whose 64-bit end names another directory is refused whole
// (Damaged), so that what a caller lists and judges is what is unpacked. Memory follows the
// records read, never what an end record announces; a record's comment is read from the file
// where an entry is asked for with it, never held for all. Names are read from the stored
// bytes, up to their first zero byte as other readers end them: UTF-8 when flagged so or
// well-formed; otherwise the bytes as they are when the entry was made on Unix (a file name's own bytes there), code page 437 when made
// elsewhere. Each name has one path (EntryPath), and an archive whose entries give one path
// twice is refused whole too. Zero bytes after the end record (padding, as a copy to a device
// leaves) are not part of the archive. Every
// entry's data is counted as it is read: more or fewer bytes than its headers announce is a
// damaged entry, whatever its compression.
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
    // An archive that cannot be read or written, a damaged entry, a missing entry:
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
    // A file that cannot be read as one sound archive: class "MyZipUtility", and why.
    class Damaged : public InternalError {
    public:
        enum Kind_t {
            NotAZip,           // "The file %s is not a zip archive"
            DamagedDirectory,  // "The central directory of the archive %s is damaged"
            HeadersDisagree,   // "The central directory of the archive %s disagrees with the local headers of its entries or with its end record"
            // "The archive %s holds the name %s twice": two entries of one path (EntryPath),
            // or, where the target folder's file system takes names that differ only by case
            // for one, two paths that differ only so.
            RepeatedName,
            SecondEnd,         // "The archive %s holds a second end of archive in its comment"
            // "The archive %s holds %s both as a file and as a folder": a file whose path is
            // also the folder of another entry.
            FileAndFolder,
            // "The archive %s is one part of an archive split into several (a multi-part
            // archive), which the program does not read"
            MultiPart,
        };
        Damaged(const MyString& functionName, const MyString& description, Kind_t kind, std::string entry = {})
            : InternalError(functionName, description), m_kind(kind), m_entry(std::move(entry)) {}
        Kind_t GetKind() const { return m_kind; }
        // The path held twice, or as a file and a folder (the entry's bytes); empty for the
        // other kinds.
        const std::string& GetEntry() const { return m_entry; }

    private:
        Kind_t m_kind;
        std::string m_entry;
    };

    // ReadMode: the archive must exist, else InvalidMode ("Constructor",
    // "Mode id ReadMode and file %s does not exist"). WriteMode: creates the new file beside
    // the archive, or raises InternalError ("Constructor", "Unable to create the archive %s").
    // Another mode raises InvalidMode ("Constructor", "Mode id %d is invalid").
    // With `ownerOnly`, the archive is readable and writable by its owner alone (0600), even
    // where it replaces one; otherwise a new archive is made as the umask allows and a
    // replaced one keeps its permissions. The creation's failure names the system's reason.
    MyZipUtility(const MyFileSystemAccess::FileName_t& archive, Mode_t mode, bool ownerOnly = false);
    // In write mode, completes the archive as Close does; a failure then leaves the earlier
    // archive in place and is recorded in the exception log only. Call Close to learn of it.
    // Reached while an exception raised after the construction unwinds, it drops the
    // unfinished archive instead: the caller was interrupted, so entries may be missing.
    ~MyZipUtility();
    MyZipUtility(const MyZipUtility&) = delete;
    MyZipUtility& operator=(const MyZipUtility&) = delete;

    // A file that cannot be read to be archived (its system path, as the system names it):
    // class "MyZipUtility".
    class Unreadable_t : public InternalError {
    public:
        Unreadable_t(const MyString& functionName, const MyString& description, std::string file)
            : InternalError(functionName, description), m_file(std::move(file)) {}
        const std::string& GetFile() const { return m_file; }

    private:
        std::string m_file;
    };

    // Adds `file` as the entry `name`. In the name (the program's text), '\\' becomes '/'
    // (entries in folders); no other character changes. Returns and raises as AddFile does,
    // InvalidMode with "AddToZip".
    bool AddToZip(const MyString& name, const MyFileSystemAccess::FileName_t& file);
    // Adds the folder entry `name` ("name/", unpacked as an empty folder), the name made as
    // AddToZip makes it. Returns and raises as AddFolder does.
    bool AddFolderToZip(const MyString& name);
    // Adds the file at the system path `file` as the entry `name` (UTF-8, stored as given;
    // '/' separates folders). The file is opened now, so that one missing or unreadable
    // raises Unreadable_t ("AddToZip", "Unable to read the file %s") before anything is
    // written; its data is read by Close. Returns false when the entry is refused (a name
    // that is not StorableName, or already in the archive); the archive is then incomplete
    // and Close refuses it. Raises InvalidMode ("AddToZip", "Cannot add to zip in mode %d")
    // outside write mode or after Close.
    // A `comment` is stored as the entry's comment in the central directory.
    bool AddFile(const std::string& name, const std::string& file, const std::string& comment = std::string());
    // Adds the symbolic link `name` pointing to `target` (stored as its text, as zip tools
    // store links). Returns and raises as AddFolder does.
    bool AddLink(const std::string& name, const std::string& target);
    // Sets the archive's comment (at most 65,535 bytes, no end of archive in it); false when
    // refused.
    bool SetComment(const std::string& comment);
    // After Close: the system paths of the added files that were gone when the archive was
    // written; their entries are left out, the rest written.
    const std::vector<std::string>& LeftOut() const { return m_leftOut; }
    // A date an entry does not give.
    static constexpr int64_t kUnknownDate = INT64_MIN;
    // Adds the folder entry `name` (UTF-8, without the final '/'), dated `modified` (seconds
    // since 1970, negative before) unless it is kUnknownDate, with the permission bits and
    // the sticky bit of `permissions`. Returns and raises as AddFile does.
    bool AddFolder(const std::string& name, int64_t modified = kUnknownDate, uint32_t permissions = 0755);
    // Whether `name` can be stored as an entry name as it is and read back as that name:
    // not empty, well-formed UTF-8 (other bytes would be read back as another name), no
    // control character but tab, line feed and carriage return (libzip refuses the others
    // in a name flagged UTF-8).
    static bool StorableName(const std::string& name);

    // Writes the data of the entry named exactly `name` (with case; '\\' read as '/') to
    // `target`, replacing it once complete; the data is streamed, never held whole. Raises
    // InvalidMode ("ExtractFromZip", "Cannot extract from zip in mode %d") outside read mode;
    // InternalError when the file cannot be read ("Unable to open the archive %s"), the entry
    // is damaged ("The entry %s of the archive %s is damaged"), cannot be read ("The entry %s
    // of the archive %s is " and Unreadable) or is not in the archive ("The entry %s is not in
    // the archive %s"); Damaged. `target` is then left as it was. Saving
    // errors of MyFileSystemAccess pass on.
    void ExtractFromZip(const MyString& name, const MyFileSystemAccess::FileName_t& target);

    // Completes a write-mode archive: writes every entry, reading each file then (a file gone
    // by then is left out, see LeftOut), and the central directory, flushes the new file to the disk and renames it over the archive.
    // Raises, the new file removed and an earlier archive kept: Unreadable_t ("Close",
    // "Unable to read the file %s to write the archive %s") for a file that can no longer be
    // read; InternalError ("Close") naming the archive, where it was being written, for its
    // own failures: "Unable to write the archive %s : the disk is full" (no room or quota
    // left), "Unable to write the archive %s : " and the system's reason for another failed
    // write, "Unable to write the archive %s" for an entry refused; a failed rename into place
    // gives the system's reason too.
    // Nothing happens in read mode or when already closed.
    void Close();

    // Where an entry name lands under a target folder.
    enum class Placement_t {
        Inside,   // under the folder, at its path
        Outside,  // absolute (a separator first), a drive where '\\' separates ("X:" first,
                  // then a separator or nothing), a ".." component, or nothing left
        Unnamed,  // a zero byte, which no file name holds
    };
    // The one path of the entry name `name` (the name's bytes): its components split at '/'
    // and, with `backslashSeparates` (archives written on Windows separate so), at '\\' too,
    // the empty and "." ones dropped, joined by '/'. Judging and unpacking both use it, so
    // that "a", "./a" and "sub//a" and "sub/a" are each one path. Every other byte is part of
    // a name as it stands: "a:b" is a file of that name, a decomposed accent stays decomposed.
    // `path` is set only for Inside.
    static Placement_t EntryPath(const std::string& name, std::string& path, bool backslashSeparates = true);

    // One entry as the archive lists it, for a caller that judges an archive before unpacking.
    struct EntryInfo_t {
        std::string name;        // as read (see the class): separators, a leading '/' and ".." kept
        bool storedAbsolute;     // the stored name starts at the root ('/', or '\\' where it separates)
        bool isFolder;           // the name ends with '/'
        uint64_t announcedSize;  // the unpacked size the headers announce
        Placement_t placement;   // EntryPath of the name
        std::string path;        // EntryPath of the name; empty unless Inside
        bool encrypted;          // the data is encrypted (traditional or AES)
        uint16_t method;         // the compression method (for AES entries, the one under the encryption)
        uint32_t unixMode;       // the Unix mode (type and permission bits) where made on Unix; 0 otherwise
        bool isLink;             // a symbolic link made on Unix: its data is the link's text
        int64_t modified;        // seconds since 1970 (UTC), negative before: the NTFS or extended timestamp, else the DOS date; kUnknownDate unknown
        bool extraFields;        // either header carries an extra field
        std::string comment;     // the entry's comment in the central directory, as stored
    };
    // The comment of the archive (the bytes stored), read from its end records alone: the
    // entries are not checked. Raises InternalError when the file cannot be read, Damaged
    // when it has no end record that holds together.
    static std::string ArchiveComment(const MyFileSystemAccess::FileName_t& archive);
    // The same of the archive open as `descriptor` (left open), named `archive` in errors: a
    // caller that checked the file's start reads the comment of that same file.
    static std::string ArchiveComment(int descriptor, const MyFileSystemAccess::FileName_t& archive);
    // Why the program cannot read the data of `entry`, to follow "is": "encrypted", or
    // "compressed by a method the program does not read (LZMA)" (with the method's name); empty
    // when it can.
    static std::string Unreadable(const EntryInfo_t& entry);
    // Calls `visit` with each entry in archive order until it returns false. Raises
    // InternalError ("ListEntries", "Unable to open the archive %s") when the file cannot be
    // read, and Damaged.
    static void ListEntries(const MyFileSystemAccess::FileName_t& archive,
                            const std::function<bool(const EntryInfo_t&)>& visit);
    // The same of the archive open as `descriptor` (left open), named `archive` in errors;
    // without `withComments`, every entry's comment empty (none is read).
    static void ListEntries(int descriptor, const MyFileSystemAccess::FileName_t& archive,
                            const std::function<bool(const EntryInfo_t&)>& visit, bool withComments = true);

    // An entry whose data is not what its headers announce: class "MyZipUtility", description
    // "The entry %s of the archive %s is damaged".
    class EntryDamaged : public InternalError {
    public:
        EntryDamaged(const MyString& functionName, const MyString& description, std::string entry)
            : InternalError(functionName, description), m_entry(std::move(entry)) {}
        // The entry's name (EntryInfo_t::name).
        const std::string& GetEntry() const { return m_entry; }

    private:
        std::string m_entry;
    };
    // A file or folder of an entry that the system refused to make: class "MyZipUtility",
    // description "Unable to write the entry %s of the archive %s into %s : " and the
    // system's reason. Errno() is the system's error (ENOSPC, EDQUOT, ENAMETOOLONG...).
    class WriteFailed : public InternalError {
    public:
        WriteFailed(const MyString& functionName, const MyString& description, int error, std::string entry)
            : InternalError(functionName, description), m_errno(error), m_entry(std::move(entry)) {}
        int Errno() const { return m_errno; }
        // The entry's path (EntryPath).
        const std::string& GetEntry() const { return m_entry; }

    private:
        int m_errno;
        std::string m_entry;
    };

    // What a caller of the unpacking does with an entry it is shown.
    enum class Admission_t { Unpack, LeaveOut, Refuse };

    // Unpacks every entry under `folder` (created when missing; its parent must exist) at its
    // EntryPath, creating sub-folders, replacing files of the same names; names are written
    // as their bytes, whatever the program's code page holds. A file gets its modification
    // time and, where made on Unix, its permission bits as the umask allows (never setuid,
    // setgid or sticky); the folder of a folder entry its modification time, once every entry
    // is written. A link entry is made as a link only where its text is relative and
    // stays inside `folder` (judged on the text, without following anything); otherwise it is
    // left out, as is a link whose text is longer than a path can be, each with a line in the
    // log. Once every entry is written the file system is flushed (syncfs), so that a
    // caller moving `folder` into place moves what is on the disk. Skipped are the entries that
    // are not Inside, and those whose path goes through a symbolic link or onto one (folders
    // are opened without following links, so none is followed even if one is swapped in).
    // Raised before anything is written: InternalError ("ExtractZipArchive", "Unable to
    // open the archive %s"), Damaged (RepeatedName also for two paths that differ only by
    // case where the file system of `folder` folds case), InternalError ("The entry %s of the
    // archive %s is " and Unreadable) and TooLarge when what the entries announce passes
    // `limit`. Raised after the entries before it: InternalError ("The entry %s of the
    // archive %s is damaged"), WriteFailed, and Damaged (RepeatedName) for two paths the file
    // system took for one file. An entry is written only once complete, so a damaged one
    // leaves its file as it was. Entries are streamed to the disk and counted: past `limit`,
    // TooLarge is raised and the entry being read is not written.
    static void ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                  const InflateLimit_t& limit);
    // Without a limit.
    static void ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder);
    // As above, once `admit` has accepted every entry, shown to it in archive order from the
    // very reading that is then unpacked; the entries it leaves out are not written (nor
    // counted against `limit`). When it refuses one, nothing is written, not even `folder`,
    // and false is returned.
    static bool ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                  const InflateLimit_t& limit, const std::function<Admission_t(const EntryInfo_t&)>& admit);
    // The same of the archive open as `descriptor` (left open), named `archive` in errors and
    // in the log: a caller that checked that file unpacks that same file. Without
    // `withComments`, `admit` sees every entry's comment empty (none is read).
    static bool ExtractZipArchive(int descriptor, const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                  const InflateLimit_t& limit, const std::function<Admission_t(const EntryInfo_t&)>& admit,
                                  bool withComments = true);

    // Calls `visit` with each entry of the archive held in `archive` ("in memory" in the
    // texts), in archive order, with its whole data (empty for a folder), until it returns
    // false. Raises Damaged, InternalError ("ReadEntries", "The entry %s of the archive %s is
    // damaged", or "is " and Unreadable), TooLarge ("The entry %s of the archive %s unpacks
    // to more than %llu bytes") for an entry past `largestEntry`, and TooLarge ("The archive
    // %s unpacks to more than %llu bytes") when the entries together pass `total`: before any
    // visit when what they announce passes it. An empty `archive` holds no entry.
    static void ReadEntries(const Buffer& archive, uint64_t largestEntry, const InflateLimit_t& total,
                            const std::function<bool(const EntryInfo_t&, Buffer& data)>& visit);
    // Without a bound on all entries together.
    static void ReadEntries(const Buffer& archive, uint64_t largestEntry,
                            const std::function<bool(const EntryInfo_t&, Buffer& data)>& visit);

private:
    struct Output;

    // Marks the archive being written failed; false.
    bool Refused();

    MyFileSystemAccess::FileName_t m_archive;
    Mode_t m_mode;
    std::unique_ptr<Output> m_output;  // write mode until closed
    int m_uncaughtAtConstruction;      // std::uncaught_exceptions() then
    std::vector<std::string> m_leftOut;
};
