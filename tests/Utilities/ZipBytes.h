#pragma once

// Zip archives written byte by byte, for tests that control both headers of every entry,
// the central directories and the end records: what tools never write and a forger does.
// Entries are stored (no compression) unless they give their method and stored bytes.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zipbytes {

inline uint32_t Crc32(std::string_view data)
{
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// `value` little-endian in `bytes` bytes.
inline void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct Entry {
    std::string name;                   // as the local header stores it
    std::string data;
    const char* centralName = nullptr;  // the central record's name, when not `name`
    bool badChecksum = false;           // both headers carry a wrong checksum
    bool descriptor = false;            // checksum and sizes after the data, zero in the local header
    uint64_t localSize = 0;             // with `descriptor`: the unpacked size the local header gives (0: none)
    bool descriptorLies = false;        // with `descriptor`: its checksum is not the central record's
    bool zip64 = false;                 // sizes (and offset) in the 64-bit extra field, 32-bit fields full
    uint16_t method = 0;                // the compression method both headers give
    std::optional<std::string> stored = {};  // the bytes as stored, when not `data` (compressed, encrypted)
    uint64_t announced = UINT64_MAX;    // the unpacked size both headers give, when not `data`'s
    uint16_t flags = 0;                 // general-purpose flags besides the data descriptor's
    std::string extra = {};             // an extra field in both headers
    uint8_t host = 3;                   // the system the central record says made it: 3 Unix, 0 DOS and Windows
    uint8_t version = 0x1E;             // the format version its writer follows, as the central record says (zip 30, libzip 63)
    std::string comment = {};           // the entry's comment in the central record
    uint32_t mode = 0;                  // the Unix mode the central record gives (0: a file's, or a folder's by its name)
};

// `data` as a deflate stream of stored blocks: deflated without compressing.
inline std::string DeflateStored(std::string_view data)
{
    std::string out;
    do {
        const size_t size = std::min<size_t>(data.size(), 65535);
        out += static_cast<char>(size == data.size() ? 1 : 0);  // the last block, or not; stored
        Put(out, size, 2);
        Put(out, ~size & 0xFFFF, 2);
        out += data.substr(0, size);
        data.remove_prefix(size);
    } while (!data.empty());
    return out;
}

// One central record: the local header it points to and the name it gives.
struct Record {
    size_t local;
    std::string name;
};

// A central directory as written.
struct Directory {
    uint64_t offset = 0;  // as the records count offsets
    uint64_t size = 0;
    uint64_t count = 0;
};

// The end of an archive after its directory.
struct End {
    bool zip64 = false;      // a 64-bit end record and its locator before the 32-bit one
    bool full = false;       // with zip64: the 32-bit record's fields full, as when they overflow
    std::string comment;
    uint64_t commentLength = UINT64_MAX;  // the length the record announces, when not the comment's
    // The 32-bit record's fields, when not the directory's.
    uint64_t count = UINT64_MAX, size = UINT64_MAX, offset = UINT64_MAX;
};

class Archive {
public:
    // `prefix` comes before the archive; its offsets count it only when `adjusted`, as
    // self-extracting stubs and appending writers do.
    explicit Archive(std::string prefix = {}, bool adjusted = true)
        : m_bytes(std::move(prefix)), m_base(adjusted ? 0 : m_bytes.size())
    {
    }

    // Appends the local header and data of `entry`.
    Archive& Add(const Entry& entry)
    {
        Local local{entry, Position(), Crc32(entry.data) ^ (entry.badChecksum ? 0x5A5A5A5Au : 0)};
        const uint64_t size = Announced(entry);
        const std::string& stored = Stored(entry);
        Put(m_bytes, 0x04034B50, 4);
        Put(m_bytes, entry.zip64 ? 45 : 20, 2);
        Put(m_bytes, (entry.descriptor ? 0x0008 : 0) | entry.flags, 2);
        Put(m_bytes, entry.method, 2);
        Put(m_bytes, 0, 2);
        Put(m_bytes, 0x21, 2);  // 1980-01-01
        Put(m_bytes, entry.descriptor ? 0 : local.crc, 4);
        const uint64_t small = entry.descriptor ? 0 : entry.zip64 ? 0xFFFFFFFF : size;
        const uint64_t smallStored = entry.descriptor ? 0 : entry.zip64 ? 0xFFFFFFFF : stored.size();
        Put(m_bytes, smallStored, 4);
        Put(m_bytes, entry.descriptor ? entry.localSize : small, 4);
        Put(m_bytes, entry.name.size(), 2);
        Put(m_bytes, (entry.zip64 ? 20 : 0) + entry.extra.size(), 2);
        m_bytes += entry.name;
        if (entry.zip64) {
            Put(m_bytes, 0x0001, 2);
            Put(m_bytes, 16, 2);
            Put(m_bytes, entry.descriptor ? 0 : size, 8);
            Put(m_bytes, entry.descriptor ? 0 : stored.size(), 8);
        }
        m_bytes += entry.extra;
        m_bytes += stored;
        if (entry.descriptor) {
            Put(m_bytes, 0x08074B50, 4);
            Put(m_bytes, local.crc ^ (entry.descriptorLies ? 1u : 0u), 4);
            Put(m_bytes, stored.size(), entry.zip64 ? 8 : 4);
            Put(m_bytes, size, entry.zip64 ? 8 : 4);
        }
        m_locals.push_back(local);
        return *this;
    }

    // A central directory of every entry added, under its central name.
    Directory AddDirectory()
    {
        std::vector<Record> records;
        for (size_t i = 0; i < m_locals.size(); ++i)
            records.push_back({i, m_locals[i].entry.centralName != nullptr ? m_locals[i].entry.centralName
                                                                            : m_locals[i].entry.name});
        return AddDirectory(records);
    }
    // A central directory of `records`.
    Directory AddDirectory(const std::vector<Record>& records)
    {
        Directory directory{Position(), 0, records.size()};
        const size_t start = m_bytes.size();
        for (const Record& record : records) {
            const Local& local = m_locals.at(record.local);
            const bool zip64 = local.entry.zip64;
            const uint64_t size = Announced(local.entry);
            const uint64_t storedSize = Stored(local.entry).size();
            Put(m_bytes, 0x02014B50, 4);
            Put(m_bytes, local.entry.host << 8 | local.entry.version, 2);
            Put(m_bytes, zip64 ? 45 : 20, 2);
            Put(m_bytes, (local.entry.descriptor ? 0x0008 : 0) | local.entry.flags, 2);
            Put(m_bytes, local.entry.method, 2);
            Put(m_bytes, 0, 2);
            Put(m_bytes, 0x21, 2);
            Put(m_bytes, local.crc, 4);
            Put(m_bytes, zip64 ? 0xFFFFFFFF : storedSize, 4);
            Put(m_bytes, zip64 ? 0xFFFFFFFF : size, 4);
            Put(m_bytes, record.name.size(), 2);
            Put(m_bytes, (zip64 ? 28 : 0) + local.entry.extra.size(), 2);
            Put(m_bytes, local.entry.comment.size(), 2);
            Put(m_bytes, 0, 2);
            Put(m_bytes, 0, 2);
            const bool folder = !record.name.empty() && record.name.back() == '/';
            const uint32_t mode = local.entry.mode != 0 ? local.entry.mode : folder ? 040755u : 0100644u;
            Put(m_bytes, mode << 16 | (folder ? 0x10 : 0), 4);
            Put(m_bytes, zip64 ? 0xFFFFFFFF : local.offset, 4);
            m_bytes += record.name;
            if (zip64) {
                Put(m_bytes, 0x0001, 2);
                Put(m_bytes, 24, 2);
                Put(m_bytes, size, 8);
                Put(m_bytes, storedSize, 8);
                Put(m_bytes, local.offset, 8);
            }
            m_bytes += local.entry.extra;
            m_bytes += local.entry.comment;
        }
        directory.size = m_bytes.size() - start;
        return directory;
    }

    // Appends the end records of `directory`.
    Archive& AddEnd(const Directory& directory, const End& end = {})
    {
        if (end.zip64)
            m_bytes += Zip64End(directory, Position());
        const bool full = end.zip64 && end.full;
        const uint64_t count = end.count != UINT64_MAX ? end.count : full ? 0xFFFF : directory.count;
        m_bytes += EndRecord(count, end.size != UINT64_MAX ? end.size : full ? 0xFFFFFFFF : directory.size,
                             end.offset != UINT64_MAX ? end.offset : full ? 0xFFFFFFFF : directory.offset,
                             end.commentLength != UINT64_MAX ? end.commentLength : end.comment.size());
        m_bytes += end.comment;
        return *this;
    }

    // A 32-bit end record, its comment left to follow.
    static std::string EndRecord(uint64_t count, uint64_t size, uint64_t offset, uint64_t commentLength)
    {
        std::string out;
        Put(out, 0x06054B50, 4);
        Put(out, 0, 2);
        Put(out, 0, 2);
        Put(out, count, 2);
        Put(out, count, 2);
        Put(out, size, 4);
        Put(out, offset, 4);
        Put(out, commentLength, 2);
        return out;
    }
    // A 64-bit end record of `directory` at `position`, and its locator.
    static std::string Zip64End(const Directory& directory, uint64_t position)
    {
        std::string out;
        Put(out, 0x06064B50, 4);
        Put(out, 44, 8);
        Put(out, 45, 2);
        Put(out, 45, 2);
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, directory.count, 8);
        Put(out, directory.count, 8);
        Put(out, directory.size, 8);
        Put(out, directory.offset, 8);
        Put(out, 0x07064B50, 4);
        Put(out, 0, 4);
        Put(out, position, 8);
        Put(out, 1, 4);
        return out;
    }
    static constexpr uint64_t kEndSize = 22, kZip64EndSize = 56 + 20;

    // Where the next byte lands, as offsets count it.
    uint64_t Position() const { return m_bytes.size() - m_base; }
    const std::string& Bytes() const { return m_bytes; }

private:
    static uint64_t Announced(const Entry& entry)
    {
        return entry.announced != UINT64_MAX ? entry.announced : entry.data.size();
    }
    static const std::string& Stored(const Entry& entry) { return entry.stored ? *entry.stored : entry.data; }

    struct Local {
        Entry entry;
        uint64_t offset;
        uint32_t crc;
    };

    std::string m_bytes;
    uint64_t m_base;
    std::vector<Local> m_locals;
};

// A whole archive of `entries`, one directory, ended as `end` says.
inline std::string Build(const std::vector<Entry>& entries, const End& end = {})
{
    Archive archive;
    for (const Entry& entry : entries)
        archive.Add(entry);
    const Directory directory = archive.AddDirectory();
    return archive.AddEnd(directory, end).Bytes();
}

// Archives of two central directories: one names the entries as their local headers do, and
// a reader that finds it judges them sound; the other, which a reader that follows the 64-bit
// end record finds, names them otherwise (a local "notes.txt" as "Tulvo.db3", a local
// "evil.txt" as "/evil.txt", a local "../evil.txt" as "evil.txt"). The 64-bit end record
// stands before the end record, or in its comment with a second end record after it.
struct Decoy {
    std::string name;
    std::string bytes;
};
inline std::vector<Decoy> Decoys()
{
    struct Names {
        const char* what;
        std::vector<Entry> locals;
        std::vector<std::string> listed;  // the other directory's names
    };
    const Names variants[] = {
        {"a local notes.txt listed as Tulvo.db3", {{"notes.txt", "notes"}}, {"Tulvo.db3"}},
        {"a local evil.txt listed as /evil.txt", {{"Tulvo.db3", "db"}, {"evil.txt", "e"}}, {"Tulvo.db3", "/evil.txt"}},
        {"a local ../evil.txt listed as evil.txt", {{"Tulvo.db3", "db"}, {"../evil.txt", "e"}}, {"Tulvo.db3", "evil.txt"}},
    };
    std::vector<Decoy> decoys;
    for (const Names& variant : variants) {
        for (const bool inComment : {false, true}) {
            Archive archive;
            std::vector<Record> sound, other;
            for (size_t i = 0; i < variant.locals.size(); ++i) {
                archive.Add(variant.locals[i]);
                sound.push_back({i, variant.locals[i].name});
                other.push_back({i, variant.listed[i]});
            }
            const uint64_t count = variant.locals.size();
            if (!inComment) {
                const Directory matching = archive.AddDirectory(sound);
                const Directory listed = archive.AddDirectory(other);
                // The end record's own fields reach back over both to the matching one.
                const uint64_t endAt = archive.Position() + Archive::kZip64EndSize;
                End end;
                end.zip64 = true;
                end.count = count;
                end.offset = matching.offset;
                end.size = endAt - matching.offset;
                archive.AddEnd(listed, end);
            } else {
                const Directory listed = archive.AddDirectory(other);
                const Directory matching = archive.AddDirectory(sound);
                const uint64_t commentAt = archive.Position() + Archive::kEndSize;
                const uint64_t secondEndAt = commentAt + Archive::kZip64EndSize;
                End end;
                end.comment = Archive::Zip64End(listed, commentAt) +
                              Archive::EndRecord(count, secondEndAt - matching.offset, matching.offset, 0);
                archive.AddEnd(matching, end);
            }
            decoys.push_back({std::string(variant.what) + (inComment ? ", the 64-bit end in the comment" : ""),
                              archive.Bytes()});
        }
    }
    return decoys;
}

// Writes to `path` the stored entries `entries` (their names and data alone), made on Unix, each
// central record with a comment of `commentLength` zero bytes left as a hole in the file: a
// sparse archive whose directory is far larger than what it takes on the disk. Without 64-bit
// records: fewer than 65,535 entries, a directory below 4 GiB. False when it cannot be written.
inline bool WriteWithHoledComments(const std::string& path, const std::vector<Entry>& entries, uint16_t commentLength)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = true;
    uint64_t at = 0;
    const auto write = [&](const std::string& bytes) {
        written = written && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(bytes.size());
        at += bytes.size();
    };
    std::vector<uint64_t> offsets;
    for (const Entry& entry : entries) {
        offsets.push_back(at);
        std::string local;
        Put(local, 0x04034B50, 4);
        Put(local, 20, 2);
        Put(local, 0, 2);
        Put(local, 0, 2);
        Put(local, 0, 2);
        Put(local, 0x21, 2);
        Put(local, Crc32(entry.data), 4);
        Put(local, entry.data.size(), 4);
        Put(local, entry.data.size(), 4);
        Put(local, entry.name.size(), 2);
        Put(local, 0, 2);
        write(local + entry.name + entry.data);
    }
    const uint64_t directory = at;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        std::string record;
        Put(record, 0x02014B50, 4);
        Put(record, (3 << 8) | 30, 2);
        Put(record, 20, 2);
        Put(record, 0, 2);
        Put(record, 0, 2);
        Put(record, 0, 2);
        Put(record, 0x21, 2);
        Put(record, Crc32(entry.data), 4);
        Put(record, entry.data.size(), 4);
        Put(record, entry.data.size(), 4);
        Put(record, entry.name.size(), 2);
        Put(record, 0, 2);
        Put(record, commentLength, 2);
        Put(record, 0, 2);
        Put(record, 0, 2);
        Put(record, uint64_t(0100644) << 16, 4);
        Put(record, offsets[i], 4);
        write(record + entry.name);
        at += commentLength;
    }
    std::string end;
    Put(end, 0x06054B50, 4);
    Put(end, 0, 4);
    Put(end, entries.size(), 2);
    Put(end, entries.size(), 2);
    Put(end, at - directory, 4);
    Put(end, directory, 4);
    Put(end, 0, 2);
    write(end);
    return ::close(fd) == 0 && written;
}

}  // namespace zipbytes
