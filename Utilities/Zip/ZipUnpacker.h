#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "Utilities/MyZipUtility.h"
#include "Utilities/Zip/ZipArchiveReader.h"

namespace zipdetail {

// Writes the entries of one unpacking under the folder open as `root`, by descriptors only:
// each folder on the way is opened without following a link, so nothing outside is reached
// whatever is swapped in meanwhile, and names go to the system as their bytes.
class Unpacker {
public:
    Unpacker(ArchiveReader& reader, int root, const std::string& folder)
        : m_reader(reader), m_root(root), m_folder(folder), m_umask(CurrentUmask()) {}
    ~Unpacker() {
        if (m_parentFd >= 0)
            ::close(m_parentFd);
    }
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    // Writes the entry `index` (Inside), counted against `bound`.
    void Write(uint64_t index, const MyZipUtility::EntryInfo_t& info, uint64_t bound, uint64_t& inflated);

    // Dates the folders of the folder entries written and gives them their permission bits,
    // as the archive holds them: once the files inside are written, which changed their dates
    // and needed their folders writable; the deepest first. Folders are reached as Write
    // reaches them, following no link.
    void DateFolders() const;

private:
    static constexpr mode_t kNoMode = static_cast<mode_t>(-1);

    // Dates the file or folder open as `fd` (the entry `path`); a date its file system cannot
    // hold is logged, the entry kept.
    void SetDate(int fd, const std::string& path, int64_t modified) const;

    static mode_t CurrentUmask();

    // Whether the link text `text`, from a folder `depth` folders under the root, stays
    // under it whatever the names it descends through are: only ".." components first (no
    // more than `depth`), then plain names. The folders up to the link are real ones (the
    // unpacking follows no link), and every link it makes is held to the same rule.
    static bool StaysInside(const std::string& text, size_t depth);

    void WriteLink(uint64_t index, const MyZipUtility::EntryInfo_t& info, int folder, const std::string& name,
                   size_t depth, bool exists, uint64_t bound, uint64_t& inflated);

    [[noreturn]] void Fail(const MyZipUtility::EntryInfo_t& info, int error) const;

    ArchiveReader& m_reader;
    int m_root;
    std::string m_folder;
    // The files an unpacking made, 16 bytes each: a sorted run and a short unsorted tail,
    // merged into the run when it grows.
    class FileSet {
    public:
        using File = std::pair<dev_t, ino_t>;
        void Add(const File& file) {
            m_tail.push_back(file);
            if (m_tail.size() < 4096)
                return;
            std::sort(m_tail.begin(), m_tail.end());
            const size_t middle = m_sorted.size();
            m_sorted.insert(m_sorted.end(), m_tail.begin(), m_tail.end());
            std::inplace_merge(m_sorted.begin(), m_sorted.begin() + static_cast<std::ptrdiff_t>(middle), m_sorted.end());
            m_tail.clear();
        }
        bool Holds(const File& file) const {
            return std::binary_search(m_sorted.begin(), m_sorted.end(), file) ||
                   std::find(m_tail.begin(), m_tail.end(), file) != m_tail.end();
        }

    private:
        std::vector<File> m_sorted, m_tail;
    };
    FileSet m_written;
    std::string m_parentPath;  // the folder m_parentFd is open on, under the root
    int m_parentFd = -1;
    // The folders of the folder entries, each path followed by a zero byte, and their dates
    // and permission bits.
    struct FolderDate {
        uint64_t path;  // offset in m_folderPaths
        int64_t modified;
        mode_t mode;    // kNoMode: none given
    };
    std::string m_folderPaths;
    std::vector<FolderDate> m_folderDates;
    mode_t m_umask;
};

}  // namespace zipdetail
