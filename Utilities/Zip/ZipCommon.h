#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <zip.h>

#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"
#include "Utilities/MyZipUtility.h"

// What the archive writer, the reader and the unpacker of MyZipUtility share: names as the
// archive holds them, the format's constants, and writes and descriptors of the system.
namespace zipdetail {

using Damaged = MyZipUtility::Damaged;

MyString FullName(const MyFileSystemAccess::FileName_t& file);

constexpr char kLocalHeader[] = "PK\x03\x04";

// The extended timestamp extra field ("UT"), as zip tools write it.
constexpr zip_uint16_t kTimestampField = 0x5455;
// The NTFS times extra field, in 64 bits.
constexpr zip_uint16_t kNtfsTimesField = 0x000A;

// The character that starts `text` at `at` into `codePoint`, and its length; 0 when the bytes
// there are not one well-formed UTF-8 character.
size_t NextCharacter(std::string_view text, size_t at, char32_t& codePoint);
// An entry name as program text: shown as ShownName (Utilities/ShownName.h) gives it, each character Windows-1252
// cannot hold as '?'.
MyString EntryText(const std::string& name);
// The form under which a case-folding file system takes two names for one: the letters of the
// Latin, Greek and Cyrillic alphabets with their small forms. A fold this misses is caught
// where the file is written (a path written twice).
std::string FoldedCase(const std::string& name);
// Whether the file system under `folder` takes names that differ only by case for one: a new
// file is looked for under its name with the case of its letters swapped.
bool FoldsCase(const std::string& folder);
// The nearest folder of `path` that exists: `path` itself, or one of its parents.
std::string ExistingFolder(std::string path);

// Reads `size` bytes at `at` of an archive; false past its end.
using ArchiveBytes = std::function<bool(uint64_t at, void* into, size_t size)>;
// The little-endian number of `size` bytes at `bytes`.
uint64_t Little(const unsigned char* bytes, size_t size);

// Writes all `size` bytes to `fd`, at `offset` or, when it is negative, where the file stands;
// false with errno set where the system refuses (ENOSPC for a write that makes no progress).
bool WriteAll(int fd, const char* bytes, size_t size, int64_t offset = -1);

// A descriptor owned until destroyed.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

}  // namespace zipdetail
