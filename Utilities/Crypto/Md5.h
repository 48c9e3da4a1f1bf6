#pragma once

#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

// MD5 (RFC 1321) of a file's contents, streamed through a fixed 16384-byte buffer so files
// of any size take constant memory. Raises nothing; any thread.
class Md5 {
public:
    Md5() = delete;

    // The digest of the file at `path` (a path, not the text to digest) as 32 lower-case
    // hexadecimal digits. The empty text stands for no digest: when the file cannot be opened
    // (the line md5 : fopen of "<path>" has failed is then written to the standard output),
    // or when reading it fails part-way.
    static MyString ComputeMd5(const MyString& path);
    // The same for the file's full name.
    static MyString ComputeMd5(const MyFileSystemAccess::FileName_t& file);
};
