#pragma once

#include <string>
#include <string_view>

#include "Utilities/MyString.h"

// File names as the system takes them. The program's texts are Windows-1252 bytes; Linux
// file names are UTF-8 bytes. Every path that goes to or comes from a system call passes
// through these two, never through the C library's locale.
namespace Platform {

// The UTF-8 bytes of a path text, read as a C string (up to its first zero byte), as every
// system call reads it.
std::string ToSystemPath(const MyString& path);

// A name or path read from the system (a directory entry, an environment variable, the
// working folder) into `path`. False, with `path` untouched, when the bytes are not UTF-8
// or hold a character that Windows-1252 cannot represent: such a name cannot be named by
// the program's texts.
bool FromSystemPath(std::string_view bytes, MyString& path);

}  // namespace Platform
