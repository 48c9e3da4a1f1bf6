/*
 * Walks names one UTF-8 character at a time, to show them as program text and to fold their case,
 * and asks the file system itself whether it folds case. EntryText and FoldedCase both step
 * through NextCharacter and, where it returns 0, go on by one byte, so malformed names still reach
 * the end. The rest is system work that keeps no state: finding an existing folder, writing in
 * full, closing an owned descriptor.
 */
#include "Utilities/Zip/ZipCommon.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Utilities/CodePage.h"
#include "Utilities/ShownName.h"

namespace zipdetail {

MyString FullName(const MyFileSystemAccess::FileName_t& file) { return MyFileSystemAccess::GetFullName(file); }

size_t NextCharacter(std::string_view text, size_t at, char32_t& codePoint) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // C0, C1 and F5 upwards start no well-formed character, and neither do the continuation bytes
    // 80 to BF.
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size() || !CodePage::IsUtf8(text.substr(at, length)))
        return 0;
    // Drops the length marks of the lead byte: for C3 A9, C3 & 1F is 3, then 3 << 6 | 29 gives E9.
    codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        codePoint = codePoint << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return length;
}

MyString EntryText(const std::string& name) {
    const std::string shown = ShownName(name);
    std::string bytes;
    char32_t codePoint = 0;
    for (size_t at = 0; at < shown.size();) {
        const size_t length = NextCharacter(shown, at, codePoint);
        unsigned char byte = '?';
        CodePage::FromUnicode(codePoint, byte);
        bytes += static_cast<char>(byte);
        at += length == 0 ? 1 : length;
    }
    return MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string FoldedCase(const std::string& name) {
    std::string folded;
    char32_t c = 0;
    for (size_t at = 0; at < name.size();) {
        const size_t length = NextCharacter(name, at, c);
        if (length == 0) {
            // A byte outside UTF-8 is kept as it is, so such names still compare byte by byte.
            folded += name[at++];
            continue;
        }
        at += length;
        // 0xD7, the multiplication sign, sits among the capitals but has no small form. Further
        // on, pairs lie side by side with the capital on even numbers (0x100, 0x101) or on odd
        // ones (0x139, 0x13A).
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
            (c >= 0x410 && c <= 0x42F))
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
        else if (c == 0x178)
            c = 0xFF;
        else if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0)
            c += 1;
        else if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1)
            c += 1;
        CodePage::AppendUtf8(c, folded);
    }
    return folded;
}

bool FoldsCase(const std::string& folder) {
    std::string probe = folder + "/.case-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    std::string swapped = probe;
    for (size_t i = folder.size() + 1; i < swapped.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(swapped[i]);
        if (c >= 'a' && c <= 'z')
            swapped[i] = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            swapped[i] = static_cast<char>(c + 32);
    }
    struct stat made, other;
    // One device and inode behind both names means the swapped name reached the probe itself, not
    // another file.
    const bool folds = ::stat(probe.c_str(), &made) == 0 && ::stat(swapped.c_str(), &other) == 0 &&
                       made.st_dev == other.st_dev && made.st_ino == other.st_ino;
    ::unlink(probe.c_str());
    return folds;
}

std::string ExistingFolder(std::string path) {
    struct stat status;
    // /a/b/c, with just /a there, goes to /a/b and then /a; a file on the way is climbed past as
    // well.
    while (!path.empty() && (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))) {
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
        // Both are their own parent here, so without the break a failing stat would loop for ever.
        if (path == "." || path == "/")
            break;
    }
    return path.empty() ? std::string(".") : path;
}

uint64_t Little(const unsigned char* bytes, size_t size) {
    uint64_t value = 0;
    // From the last byte down: 34 12 gives 0x12, then 0x1234.
    for (size_t i = size; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

bool WriteAll(int fd, const char* bytes, size_t size, int64_t offset) {
    for (size_t done = 0; done < size;) {
        const ssize_t count = offset < 0 ? ::write(fd, bytes + done, size - done)
                                         : ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(count);
    }
    return true;
}

Descriptor::~Descriptor() {
    // A negative fd owns nothing; Unpacker::Write sets it to -1 to hand a descriptor on.
    if (fd >= 0)
        ::close(fd);
}

}  // namespace zipdetail
