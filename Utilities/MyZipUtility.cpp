/*
 * Reads zip archives: finds and saves one entry, lists entries, unpacks a whole archive into a
 * folder, or hands entries over in memory. Each public call opens an ArchiveReader on a path, a
 * descriptor or a buffer and walks its entries by index. Unpacking goes over the same reader
 * several times, first to let the caller judge, then to add up announced sizes, then to write, so
 * that refusals come before the disk is touched. A bound computed once from the archive's size and
 * a running count of inflated bytes go with the entries as they are read.
 */
#include "Utilities/MyZipUtility.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <zip.h>

#include "Utilities/CodePage.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Zip/ZipArchiveReader.h"
#include "Utilities/Zip/ZipCommon.h"
#include "Utilities/Zip/ZipUnpacker.h"

using namespace zipdetail;

void MyZipUtility::ExtractFromZip(const MyString& name, const MyFileSystemAccess::FileName_t& target) {
    if (m_mode != ReadMode)
        throw InvalidMode("ExtractFromZip", MyString("Cannot extract from zip in mode %d", static_cast<int>(m_mode)));
    ArchiveReader reader(m_archive, "ExtractFromZip");
    // The wanted name is brought to UTF-8 and both names to '/', so that "sub\a" finds an entry
    // stored as "sub/a". The names are compared whole, not through EntryPath: "./a" does not find
    // "a".
    std::string wanted = CodePage::ToUtf8(std::string_view(name.GetCString(), name.Size()));
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    for (uint64_t i = 0, count = reader.Count(); i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i);
        std::string entryName = info.name;
        std::replace(entryName.begin(), entryName.end(), '\\', '/');
        if (info.isFolder || entryName != wanted)
            continue;
        uint64_t inflated = 0;
        // One entry is saved and no limit applies, so the bound is the largest value and the count
        // starts at zero.
        reader.Save(i, info, target, UINT64_MAX, inflated);
        return;
    }
    throw InternalError("ExtractFromZip", MyString("The entry %s is not in the archive %s", name.GetCString(),
                                                   FullName(m_archive).GetCString()));
}

// With ratio 100 and graceBytes 50,000, an archive of 1,000 bytes may unpack to 100,000 bytes,
// while one of 200 bytes gets the grace of 50,000 instead of 20,000. totalBytes caps both results.
uint64_t MyZipUtility::InflateLimit_t::For(uint64_t archiveSize) const {
    if (ratio == 0)
        return totalBytes;
    // Dividing first detects a product past 64 bits, which then counts as no proportional limit
    // instead of wrapping to a small one.
    const uint64_t proportional = archiveSize > UINT64_MAX / ratio ? UINT64_MAX : archiveSize * ratio;
    return std::min(totalBytes, std::max(graceBytes, proportional));
}

// Builds the path component by component: "sub//./a" becomes "sub/a". `path` is emptied first and
// again on a refusal, so an earlier value never survives in it.
MyZipUtility::Placement_t MyZipUtility::EntryPath(const std::string& name, std::string& path, bool backslashSeparates) {
    path.clear();
    const char* separators = backslashSeparates ? "/\\" : "/";
    const auto separator = [&](char c) { return c == '/' || (backslashSeparates && c == '\\'); };
    // Drives are Windows's: on Unix "C:" is a name like another.
    const bool drive = backslashSeparates && name.size() >= 2 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                       name[1] == ':' && (name.size() == 2 || separator(name[2]));
    if (name.empty() || separator(name[0]) || drive)
        return Placement_t::Outside;
    // The bound includes name.size() so that a final separator gives one last empty component,
    // which is dropped; `end + 1` then passes the size and ends the loop.
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find_first_of(separators, start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view component(name.data() + start, end - start);
        // A ".." is refused, not resolved: "a/../b" is Outside although it would come back under
        // the folder.
        if (component == "..") {
            path.clear();
            return Placement_t::Outside;
        }
        if (!component.empty() && component != ".") {
            if (!path.empty())
                path += '/';
            path += component;
        }
        start = end + 1;
    }
    // Names such as "." or "./" have no component left and would otherwise stand for the target
    // folder itself.
    if (path.empty())
        return Placement_t::Outside;
    if (path.find('\0') != std::string::npos) {
        path.clear();
        return Placement_t::Unnamed;
    }
    return Placement_t::Inside;
}

// Encryption is reported first, whatever the method. For the rest libzip decides, the 0 asking
// about decompression, so the answer depends on the methods the libzip in use was built with.
std::string MyZipUtility::Unreadable(const EntryInfo_t& entry) {
    if (entry.encrypted)
        return "encrypted";
    if (zip_compression_method_supported(static_cast<zip_int32_t>(entry.method), 0) != 0)
        return std::string();
    // The table serves the message alone and does not decide what can be read. A number absent
    // from it is shown as it is, for example "method 7".
    static const std::pair<uint16_t, const char*> kNames[] = {
        {1, "Shrink"},     {2, "Reduce"},    {3, "Reduce"},   {4, "Reduce"},        {5, "Reduce"},
        {6, "Implode"},    {8, "Deflate"},   {9, "Deflate64"}, {10, "PKWARE DCL Implode"}, {12, "BZIP2"},
        {14, "LZMA"},      {16, "IBM z/OS CMPSC"}, {18, "IBM TERSE"}, {19, "IBM LZ77"}, {20, "Zstandard"},
        {93, "Zstandard"}, {94, "MP3"},      {95, "XZ"},      {96, "JPEG"},         {97, "WavPack"},
        {98, "PPMd"},      {99, "AES"},
    };
    std::string name = "method " + std::to_string(entry.method);
    for (const auto& [method, text] : kNames)
        if (method == entry.method)
            name = text;
    return "compressed by a method the program does not read (" + name + ")";
}

std::string MyZipUtility::ArchiveComment(const MyFileSystemAccess::FileName_t& archive) {
    return ArchiveReader::CommentOf(archive, "ListEntries");
}

std::string MyZipUtility::ArchiveComment(int descriptor, const MyFileSystemAccess::FileName_t& archive) {
    return ArchiveReader::CommentOf(descriptor, FullName(archive), "ListEntries");
}

namespace {

void VisitEntries(const ArchiveReader& reader, const std::function<bool(const MyZipUtility::EntryInfo_t&)>& visit,
                  bool withComments) {
    for (uint64_t i = 0, count = reader.Count(); i < count; ++i)
        if (!visit(reader.Entry(i, withComments)))
            return;
}

}  // namespace

void MyZipUtility::ListEntries(const MyFileSystemAccess::FileName_t& archive,
                               const std::function<bool(const EntryInfo_t&)>& visit) {
    // The temporary reader lives until the end of this statement, so the archive stays open
    // through all the visits.
    VisitEntries(ArchiveReader(archive, "ListEntries"), visit, true);
}

void MyZipUtility::ListEntries(int descriptor, const MyFileSystemAccess::FileName_t& archive,
                               const std::function<bool(const EntryInfo_t&)>& visit, bool withComments) {
    VisitEntries(ArchiveReader(descriptor, FullName(archive), "ListEntries"), visit, withComments);
}

namespace {

// ExtractZipArchive of the archive `reader` opened.
bool Extract(ArchiveReader& reader, const MyString& folder, const MyZipUtility::InflateLimit_t& limit,
             const std::function<MyZipUtility::Admission_t(const MyZipUtility::EntryInfo_t&)>& admit, bool withComments) {
    using EntryInfo_t = MyZipUtility::EntryInfo_t;
    using Admission_t = MyZipUtility::Admission_t;
    using Placement_t = MyZipUtility::Placement_t;
    using InternalError = MyZipUtility::InternalError;
    const uint64_t count = reader.Count();
    // Holds the caller's verdicts by entry index; the later passes use the same indexes on the
    // same reader. Without `admit` nothing is left out.
    std::vector<bool> leftOut(count, false);
    if (admit)
        for (uint64_t i = 0; i < count; ++i) {
            const Admission_t admission = admit(reader.Entry(i, withComments));
            if (admission == Admission_t::Refuse)
                return false;
            leftOut[i] = admission == Admission_t::LeaveOut;
        }
    uint64_t announced = 0;
    const uint64_t bound = limit.For(reader.ArchiveSize());
    for (uint64_t i = 0; i < count; ++i) {
        // The comments went to `admit` if wanted; from here on they are not needed and not read.
        const EntryInfo_t info = reader.Entry(i, false);
        if (leftOut[i])
            continue;
        reader.RefuseUnreadable(info);
        // `announced` never exceeds `bound`, so the subtraction cannot wrap, while adding first
        // could overflow. With a bound of 100 and 70 announced, an entry of 40 is refused because
        // 30 are left. Entries that are not Inside count here too, although they are not written.
        if (!info.isFolder && info.announcedSize > bound - announced)
            reader.RaiseTooLarge(bound);
        announced += info.isFolder ? 0 : info.announcedSize;
    }
    const std::string root = Platform::ToSystemPath(folder);
    // Asked before the folder is made, so that a refusal for paths differing only by case leaves
    // nothing behind.
    if (FoldsCase(ExistingFolder(root)))
        reader.RefuseRepeatedPaths(true);
    uint64_t inflated = 0;

    // An existing folder is accepted. EEXIST also comes back for a plain file of that name, which
    // the open with O_DIRECTORY below then rejects.
    if (::mkdir(root.c_str(), 0777) != 0 && errno != EEXIST)
        throw InternalError("ExtractZipArchive", MyString("Unable to extract into %s", folder.GetCString()));
    const Descriptor rootFolder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFolder.fd < 0)
        throw InternalError("ExtractZipArchive", MyString("Unable to extract into %s", folder.GetCString()));
    Unpacker unpacker(reader, rootFolder.fd, root);
    for (uint64_t i = 0; i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i, false);
        // Entries without a place under the folder are passed over silently here; they do not fail
        // the unpacking.
        if (info.placement == Placement_t::Inside && !leftOut[i])
            unpacker.Write(i, info, bound, inflated);
    }
    // Must follow the last write: creating or renaming a file in a folder changes that folder's
    // modification time.
    unpacker.DateFolders();
    // Files and folders on the disk before the caller moves them into place.
    if (::syncfs(rootFolder.fd) != 0)
        throw InternalError("ExtractZipArchive", MyString("Unable to extract into %s : %s", folder.GetCString(), std::strerror(errno)));
    return true;
}

}  // namespace

void MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder) {
    // The default limit has ratio 0 and the largest total, so its bound is UINT64_MAX; the null
    // `admit` skips the judging pass.
    ExtractZipArchive(archive, folder, InflateLimit_t(), nullptr);
}

void MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                     const InflateLimit_t& limit) {
    ExtractZipArchive(archive, folder, limit, nullptr);
}

bool MyZipUtility::ExtractZipArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                     const InflateLimit_t& limit, const std::function<Admission_t(const EntryInfo_t&)>& admit) {
    ArchiveReader reader(archive, "ExtractZipArchive");
    return Extract(reader, folder, limit, admit, true);
}

bool MyZipUtility::ExtractZipArchive(int descriptor, const MyFileSystemAccess::FileName_t& archive, const MyString& folder,
                                     const InflateLimit_t& limit, const std::function<Admission_t(const EntryInfo_t&)>& admit,
                                     bool withComments) {
    ArchiveReader reader(descriptor, FullName(archive), "ExtractZipArchive");
    return Extract(reader, folder, limit, admit, withComments);
}

void MyZipUtility::ReadEntries(const Buffer& archive, uint64_t largestEntry,
                               const std::function<bool(const EntryInfo_t&, Buffer& data)>& visit) {
    ReadEntries(archive, largestEntry, InflateLimit_t(), visit);
}

// Entries are read one at a time, each just before its visit. A failure in the third entry is
// therefore raised after two visits have taken place, and a caller that needs all or nothing must
// hold back its own effects until the return.
void MyZipUtility::ReadEntries(const Buffer& archive, uint64_t largestEntry, const InflateLimit_t& total,
                               const std::function<bool(const EntryInfo_t&, Buffer& data)>& visit) {
    ArchiveReader reader(archive, "ReadEntries");
    const uint64_t bound = total.For(reader.ArchiveSize());
    // Judged on the announced sizes before the loop, so an archive over the total is refused with
    // no visit made.
    reader.RefuseAnnouncedPast(bound);
    uint64_t inflated = 0;
    for (uint64_t i = 0, count = reader.Count(); i < count; ++i) {
        const EntryInfo_t info = reader.Entry(i);
        // Two bounds apply: `largestEntry` to this entry alone, `bound` to the entries together
        // through `inflated`. The buffer is made anew for each entry and passed as non-const, so
        // `visit` may change it or take its contents.
        Buffer data = info.isFolder ? Buffer() : reader.ReadWhole(i, info, largestEntry, bound, inflated);
        if (!visit(info, data))
            return;
    }
}
