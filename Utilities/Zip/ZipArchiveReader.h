#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <zip.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Zip/ZipCommon.h"

namespace zipdetail {

// One archive read through libzip, opened with its consistency checks.
class ArchiveReader {
public:
    // Opens the file `archive`. Raises InternalError (`function`, "Unable to open the archive
    // %s") when it cannot be read, and Damaged.
    ArchiveReader(const MyFileSystemAccess::FileName_t& archive, const char* function);

    // Opens the archive held in `bytes`, which must outlive the reader. Raises Damaged.
    ArchiveReader(const Buffer& bytes, const char* function);

    ~ArchiveReader() {
        if (m_zip != nullptr)
            zip_discard(m_zip);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const MyString& Name() const { return m_name; }
    uint64_t ArchiveSize() const { return m_size; }
    uint64_t Count() const { return static_cast<uint64_t>(zip_get_num_entries(m_zip, 0)); }
    std::string Comment() const {
        int length = 0;
        const char* comment = zip_get_archive_comment(m_zip, &length, ZIP_FL_ENC_RAW);
        return comment != nullptr && length > 0 ? std::string(comment, static_cast<size_t>(length)) : std::string();
    }

    // The entry `index` (below Count).
    MyZipUtility::EntryInfo_t Entry(uint64_t index) const;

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

    static zip_t* OpenBuffer(const Buffer& bytes, int flags, zip_error_t* error);

    // Refuses, as the opening, what libzip's checks leave to us; the archive is then released,
    // as the destructor of an object whose construction fails is not run.
    void CheckOpened();

    // libzip takes the end record that best fits the local headers among those it finds near
    // the end; one inside the archive's comment is for another reader the archive's own.
    void RefuseSecondEnd();

    // Raises what the opening with the checks failed on (`error`), `plain` being the same
    // archive opened without them, or null when that failed too; `plain` is released.
    // `localFirst`: the file starts as an archive does, with a local header.
    [[noreturn]] void Refuse(int error, zip_t* plain, bool localFirst) const;

    // The length of the file `fd` of `size` bytes without the zero bytes after its last end
    // record; `size` when there are none, or no end record ends in or before them.
    static uint64_t LengthBeforePadding(int fd, uint64_t size);

    MyString m_name;
    const char* m_function;
    uint64_t m_size = 0;
    bool m_firstPart = false;  // the file starts as the first part of a multi-part archive
    zip_t* m_zip = nullptr;
};

}  // namespace zipdetail
