#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <zip.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Zip/ZipCommon.h"

namespace zipdetail {

// One archive read through libzip, on one central directory that the reader has checked
// record by record first: the last end record of the file (zero bytes after it are padding),
// its 64-bit form agreeing with it, and every entry's local header, data descriptor and data
// lying one after another before the directory and agreeing with its central record. libzip
// is then opened on a view of the file that ends with that directory and an end record of the
// reader's own, so that it can take no other, and its entries are compared with the checked
// records. Memory follows the records read, never a size or count an end record announces.
class ArchiveReader {
public:
    // Opens the file `archive`. Raises InternalError (`function`, "Unable to open the archive
    // %s") when it cannot be read, and Damaged.
    ArchiveReader(const MyFileSystemAccess::FileName_t& archive, const char* function);

    // Opens the archive open as `descriptor` (left open for the caller), named `name` in
    // errors and the log. Raises as the constructor above does.
    ArchiveReader(int descriptor, const MyString& name, const char* function);

    // Opens the archive held in `bytes`, which must outlive the reader. Raises Damaged.
    ArchiveReader(const Buffer& bytes, const char* function);

    ~ArchiveReader() { Release(); }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The comment of the archive `archive`, read from its end records alone: what the entries
    // hold is not read. Raises as the constructor does, Damaged only for the end.
    static std::string CommentOf(const MyFileSystemAccess::FileName_t& archive, const char* function);
    // The same of the archive open as `descriptor` (left open for the caller), named `name`
    // in errors.
    static std::string CommentOf(int descriptor, const MyString& name, const char* function);

    const MyString& Name() const { return m_name; }
    uint64_t ArchiveSize() const { return m_size; }
    uint64_t Count() const { return static_cast<uint64_t>(zip_get_num_entries(m_zip, 0)); }
    const std::string& Comment() const { return m_comment; }

    // The entry `index` (below Count); its comment read from the file unless `withComment`
    // is false (then empty). Raises Damaged, and std::bad_alloc when libzip's memory ran out.
    MyZipUtility::EntryInfo_t Entry(uint64_t index, bool withComment = true) const;

    // The modification time of the entry `index`, whose DOS date libzip reads as `dos`: the
    // NTFS times' 64-bit one where the archive holds it; else the extended timestamp, in UTC
    // and to the second where the DOS date is local and to two. That one is 32 bits, signed
    // for dates before 1970 and unsigned for those from 2038 on as writers store them: read
    // signed unless the unsigned reading is the DOS date's day (which holds 1980 to 2107).
    int64_t Modified(uint64_t index, int64_t dos) const;

    // Raises Damaged (RepeatedName) when two entries give one path, or a file's path is the
    // folder of another entry; with `foldCase`, paths are compared as a case-folding file
    // system compares them.
    void RefuseRepeatedPaths(bool foldCase) const;

    // Raises TooLarge when the announced sizes of the entries together pass `bound`.
    void RefuseAnnouncedPast(uint64_t bound) const;

    // Raises InternalError (`m_function`, "The entry %s of the archive %s is " and
    // MyZipUtility::Unreadable) for an entry whose data the program cannot read.
    void RefuseUnreadable(const MyZipUtility::EntryInfo_t& info) const;

    [[noreturn]] void RaiseTooLarge(uint64_t bound) const {
        throw MyZipUtility::TooLarge(m_function, MyString("The archive %s unpacks to more than %llu bytes", m_name.GetCString(),
                                                          static_cast<unsigned long long>(bound)));
    }

    // Streams the data of the entry `index` into `file`, which is replaced only once the whole
    // entry has been read intact: its announced size and (libzip) its checksum. `inflated`
    // counts the bytes unpacked so far against `bound`. Raises InternalError ("The entry %s of
    // the archive %s is damaged") and TooLarge past the bound.
    void Save(uint64_t index, const MyZipUtility::EntryInfo_t& info, const MyFileSystemAccess::FileName_t& file,
              uint64_t bound, uint64_t& inflated);

    // Calls `sink` with each piece of the data of the entry `index`, counted against `bound`
    // as Save counts; raises as Save does, and what `sink` raises.
    void Stream(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t bound, uint64_t& inflated,
                const std::function<void(const void*, size_t)>& sink);

    // The whole data of the entry `index`, at most `largest` bytes, else TooLarge; `inflated`
    // counts the bytes unpacked so far against `bound`, else TooLarge.
    Buffer ReadWhole(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t largest, uint64_t bound,
                     uint64_t& inflated);

private:
    // An entry opened for reading its unpacked data.
    class EntryFile {
    public:
        EntryFile(const ArchiveReader& reader, uint64_t index, const MyZipUtility::EntryInfo_t& info)
            : m_reader(reader), m_info(info) {
            reader.RefuseUnreadable(info);
            m_file = zip_fopen_index(reader.m_zip, index, 0);
            if (m_file == nullptr)
                Fail();
        }
        ~EntryFile() {
            if (m_file != nullptr)
                zip_fclose(m_file);
        }
        EntryFile(const EntryFile&) = delete;
        EntryFile& operator=(const EntryFile&) = delete;

        // Up to `capacity` bytes, 0 at the end. The bytes are counted against the announced
        // size: libzip holds stored entries to it, not compressed ones.
        size_t Read(void* chunk, size_t capacity) {
            const uint64_t left = m_info.announcedSize - m_read;
            // One byte past the announced size is enough to know it is passed.
            const size_t wanted = left < capacity ? static_cast<size_t>(left) + 1 : capacity;
            const zip_int64_t count = zip_fread(m_file, chunk, wanted);
            if (count < 0 || static_cast<uint64_t>(count) > left || (count == 0 && left != 0))
                Fail();
            m_read += static_cast<uint64_t>(count);
            return static_cast<size_t>(count);
        }

    private:
        [[noreturn]] void Fail() const {
            throw MyZipUtility::EntryDamaged(m_reader.m_function,
                                             MyString("The entry %s of the archive %s is damaged",
                                                      EntryText(m_info.name).GetCString(), m_reader.m_name.GetCString()),
                                             m_info.name);
        }

        const ArchiveReader& m_reader;
        const MyZipUtility::EntryInfo_t& m_info;
        zip_file_t* m_file = nullptr;
        uint64_t m_read = 0;
    };

    // The end of the archive as the check found it.
    struct End {
        uint64_t at = 0;              // the 32-bit end record
        uint64_t length = 0;          // the archive, its comment included, without padding
        uint64_t directory = 0;       // the central directory's offset
        uint64_t directorySize = 0;
        uint64_t count = 0;           // as the end records give it (the 32-bit one modulo 65,536)
        bool zip64 = false;           // the count is the 64-bit end record's
        std::string comment;
    };

    struct EndOnly {};
    // Opens the file `archive` and reads nothing yet; raises InternalError.
    ArchiveReader(const MyFileSystemAccess::FileName_t& archive, const char* function, EndOnly);
    // Reads a copy of `descriptor` and nothing yet; raises InternalError.
    ArchiveReader(int descriptor, const MyString& name, const char* function, EndOnly);

    // Opens the descriptor of the file `m_name`; raises InternalError.
    void OpenFile();
    // Reads the archive through `fd`, which the reader then owns; raises InternalError.
    void ReadFrom(int fd);
    // Checks and opens the file read (ReadFrom); released on failure. Raises as the
    // constructor does.
    void OpenRead();

    // The end record of the archive: the last one in the file, ending at its end or before
    // zero bytes only, its 64-bit form (if any) naming the same directory. Raises Damaged.
    End FindEnd(bool localFirst) const;
    // The comment of FindEnd's record; raises as FindEnd does.
    std::string EndComment() const;

    // Checks the records of the directory of `end`, with their entries, and opens libzip on
    // them; raises Damaged, and InternalError where the archive cannot be read.
    void OpenChecked(const End& end, bool localFirst);

    // Calls `visit` with each central record of the directory of `end` (46 bytes and what
    // follow them), its index and its offset, read a window at a time; the number of records.
    // Raises Damaged.
    uint64_t WalkRecords(const End& end, const std::function<void(const unsigned char*, uint64_t, uint64_t)>& visit) const;

    // Raises std::bad_alloc when libzip's last failure was its memory's, else Damaged
    // (DamagedDirectory).
    [[noreturn]] void FailLibzip() const;

    // Raises Damaged of `kind` with its usual description.
    [[noreturn]] void Fail(Damaged::Kind_t kind) const;

    void Release();

    MyString m_name;
    const char* m_function;
    uint64_t m_size = 0;
    bool m_firstPart = false;  // the file starts as the first part of a multi-part archive
    int m_fd = -1;
    const Buffer* m_bytes = nullptr;
    ArchiveBytes m_read;
    std::string m_comment;
    // Where each record's comment lies in the file: libzip is handed none of them.
    struct RecordComment {
        uint64_t at;
        uint32_t length;
    };
    std::vector<RecordComment> m_comments;
    zip_t* m_zip = nullptr;
};

}  // namespace zipdetail
